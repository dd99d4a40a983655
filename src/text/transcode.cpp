#include "text/transcode.h"

#include <algorithm>
#include <cstring>

#include "base/simd.h"
#include "text/cp932.h"

namespace henkan {

namespace {

constexpr std::size_t raw_size = 64 * 1024;
constexpr char32_t byte_order_mark = 0xFEFF;

// How many bytes of ASCII `data` starts with, sixteen at a time.
std::size_t ascii_prefix(const char* data, std::size_t size) {
  std::size_t i = 0;
  while (size - i >= simd::width) {
    unsigned high = simd::Block::load(data + i).mask();
    if (high != 0) {
      return i + static_cast<std::size_t>(simd::first(high));
    }
    i += simd::width;
  }
  while (i < size && static_cast<unsigned char>(data[i]) < 0x80) {
    ++i;
  }
  return i;
}

void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

IoError as_error(const ConversionProblem& problem) {
  ErrorKind kind =
      problem.kind == ConversionProblem::Kind::no_shift_jis_form ? ErrorKind::no_shift_jis_form : ErrorKind::not_text;
  return IoError{kind, static_cast<int>(problem.value), problem.line};
}

ConvertingSource::ConvertingSource(ByteSource& source, SavedEncoding from, Encoding to, OnProblem on_problem)
    : source_(source), from_(from), to_(to), on_problem_(on_problem), raw_(raw_size) {}

Result<std::size_t> ConvertingSource::read(char* buffer, std::size_t size) {
  while (out_begin_ == out_.size()) {
    if (stopped_) {
      return as_error(*stopped_);
    }
    if (source_ended_ && raw_begin_ == raw_end_) {
      return std::size_t{0};
    }
    out_.clear();
    out_begin_ = 0;
    if (Status filled = fill(); !filled.ok()) {
      return filled.error();
    }
    if (Status converted = convert(source_ended_); !converted.ok()) {
      return converted.error();
    }
  }
  std::size_t n = std::min(size, out_.size() - out_begin_);
  std::memcpy(buffer, out_.data() + out_begin_, n);
  out_begin_ += n;
  return n;
}

// Moves what is left of a cut character to the front and reads on after
// it. A cut character is at most three bytes: there is always room.
Status ConvertingSource::fill() {
  std::size_t left = raw_end_ - raw_begin_;
  std::memmove(raw_.data(), raw_.data() + raw_begin_, left);
  raw_begin_ = 0;
  raw_end_ = left;
  Result<std::size_t> got = source_.read(raw_.data() + raw_end_, raw_size - raw_end_);
  if (!got.ok()) {
    return got.error();
  }
  source_ended_ = *got == 0;
  raw_end_ += *got;
  return {};
}

Status ConvertingSource::convert(bool at_end) {
  switch (from_) {
    case SavedEncoding::shift_jis:
      decode_shift_jis(at_end);
      break;
    case SavedEncoding::utf8:
      decode_utf8(at_end);
      break;
    case SavedEncoding::utf16le:
    case SavedEncoding::utf16be:
      decode_utf16(at_end);
      break;
  }
  if (stopped_ && out_begin_ == out_.size()) {
    return as_error(*stopped_);
  }
  return {};
}

void ConvertingSource::problem(ConversionProblem::Kind kind, std::uint32_t value) {
  ConversionProblem found{kind, value, line_};
  if (on_problem_ == OnProblem::stop) {
    stopped_ = found;
    return;
  }
  problems_.push_back(found);
  out_ += '?';
}

void ConvertingSource::put(char32_t c) {
  if (at_start_) {
    at_start_ = false;
    if (c == byte_order_mark) {
      return;
    }
  }
  if (c == '\n') {
    ++line_;
  }
  if (to_ == Encoding::utf8) {
    put_utf8(out_, c);
    return;
  }
  cp932::Code code = cp932::encode(c);
  if (code.size == 0) {
    problem(ConversionProblem::Kind::no_shift_jis_form, static_cast<std::uint32_t>(c));
  } else if (code.size == 1) {
    out_ += static_cast<char>(code.bytes);
  } else {
    out_ += static_cast<char>(code.bytes >> 8);
    out_ += static_cast<char>(code.bytes & 0xFF);
  }
}

void ConvertingSource::decode_shift_jis(bool at_end) {
  const char* raw = raw_.data();
  std::size_t i = raw_begin_;
  while (i < raw_end_ && !stopped_) {
    std::size_t ascii = ascii_prefix(raw + i, raw_end_ - i);
    if (ascii > 0) {
      line_ += static_cast<std::uint64_t>(std::count(raw + i, raw + i + ascii, '\n'));
      out_.append(raw + i, ascii);
      at_start_ = false;
      i += ascii;
      continue;
    }
    auto b = static_cast<unsigned char>(raw[i]);
    if (cp932::lead_index(b) < 0) {
      char32_t c = cp932::decode_single(b);
      if (c == cp932::no_character) {
        problem(ConversionProblem::Kind::not_text, b);
      } else {
        put(c);
      }
      ++i;
      continue;
    }
    if (i + 1 == raw_end_) {
      if (at_end) {
        problem(ConversionProblem::Kind::not_text, b);
        ++i;
      }
      break;
    }
    auto trail = static_cast<unsigned char>(raw[i + 1]);
    char32_t c = cp932::decode_double(b, trail);
    if (c == cp932::no_character) {
      // A byte that cannot follow a lead byte starts a character of its own.
      bool pair = trail >= cp932::first_trail && trail <= 0xFC && trail != 0x7F;
      problem(ConversionProblem::Kind::not_text, pair ? (static_cast<std::uint32_t>(b) << 8 | trail) : b);
      i += pair ? 2 : 1;
      continue;
    }
    put(c);
    i += 2;
  }
  raw_begin_ = i;
}

void ConvertingSource::decode_utf8(bool at_end) {
  const char* raw = raw_.data();
  std::size_t i = raw_begin_;
  while (i < raw_end_ && !stopped_) {
    std::size_t ascii = ascii_prefix(raw + i, raw_end_ - i);
    if (ascii > 0) {
      line_ += static_cast<std::uint64_t>(std::count(raw + i, raw + i + ascii, '\n'));
      out_.append(raw + i, ascii);
      at_start_ = false;
      i += ascii;
      continue;
    }
    auto b = static_cast<unsigned char>(raw[i]);
    std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    if (length == 0) {
      problem(ConversionProblem::Kind::not_text, b);
      ++i;
      continue;
    }
    if (raw_end_ - i < length && !at_end) {
      break;
    }
    char32_t c = b & (0x7F >> length);
    unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    std::size_t k = 1;
    for (; k < length && i + k < raw_end_; ++k) {
      auto next = static_cast<unsigned char>(raw[i + k]);
      if (next < low || next > high) {
        break;
      }
      low = 0x80;
      high = 0xBF;
      c = c << 6 | (next & 0x3F);
    }
    if (k < length) {
      problem(ConversionProblem::Kind::not_text, b);
      ++i;
      continue;
    }
    put(c);
    i += length;
  }
  raw_begin_ = i;
}

void ConvertingSource::decode_utf16(bool at_end) {
  const auto* raw = reinterpret_cast<const unsigned char*>(raw_.data());
  const bool little = from_ == SavedEncoding::utf16le;
  auto unit_at = [&](std::size_t at) -> char32_t {
    return little ? raw[at] | raw[at + 1] << 8 : raw[at] << 8 | raw[at + 1];
  };
  std::size_t i = raw_begin_;
  while (raw_end_ - i >= 2 && !stopped_) {
    char32_t unit = unit_at(i);
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      problem(ConversionProblem::Kind::not_text, unit);
      i += 2;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (raw_end_ - i < 4) {
        if (!at_end) {
          break;
        }
        problem(ConversionProblem::Kind::not_text, unit);
        i += 2;
        continue;
      }
      char32_t low = unit_at(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) {
        problem(ConversionProblem::Kind::not_text, unit);
        i += 2;
        continue;
      }
      put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      i += 4;
      continue;
    }
    put(unit);
    i += 2;
  }
  if (at_end && raw_end_ - i == 1 && !stopped_) {
    problem(ConversionProblem::Kind::not_text, raw[i]);
    ++i;
  }
  raw_begin_ = i;
}

}  // namespace henkan
