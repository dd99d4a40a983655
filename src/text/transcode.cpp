#include "text/transcode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>

#include "base/simd.h"
#include "base/sjis.h"
#include "base/threads.h"
#include "base/utf8.h"
#include "text/kana.h"

namespace henkan {

namespace {

constexpr std::size_t raw_size = 256 * 1024;
// A raw byte becomes at most three (a half-width katakana byte of
// Shift-JIS in UTF-8); a '?' for a problem is never more than its bytes.
constexpr std::size_t out_size = 3 * raw_size + 16;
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

// Every Shift-JIS character in UTF-8, packed for common_run_into_utf8: its
// bytes from the lowest byte up, its length in the highest; 0 where a byte
// or code is no character.
struct ShiftJisAsUtf8 {
  std::uint32_t singles[256];
  std::uint32_t doubles[cp932::lead_count][cp932::trail_count];
};

std::uint32_t packed_utf8(char32_t c) {
  char bytes[4];
  char* end = bytes;
  utf8::put(end, c);
  std::uint32_t packed = static_cast<std::uint32_t>(end - bytes) << 24;
  for (int k = 0; k < end - bytes && k < 3; ++k) {
    packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
  }
  return packed;
}

const ShiftJisAsUtf8& shift_jis_as_utf8() {
  static const ShiftJisAsUtf8* const table = [] {
    auto* made = new ShiftJisAsUtf8{};
    for (unsigned b = 0x80; b < 256; ++b) {
      char32_t c = cp932::decode_single(static_cast<unsigned char>(b));
      if (cp932::lead_index(static_cast<unsigned char>(b)) < 0 && c != cp932::no_character) {
        made->singles[b] = packed_utf8(c);
      }
    }
    for (std::size_t row = 0; row < cp932::lead_count; ++row) {
      for (std::size_t t = 0; t < cp932::trail_count; ++t) {
        std::uint16_t c = cp932::double_byte_table[row][t];
        // Never more than three bytes: the table holds the first plane only.
        made->doubles[row][t] = c == 0 ? 0 : packed_utf8(c);
      }
    }
    return made;
  }();
  return *table;
}

// How many LFs data[0, size) holds, sixteen bytes at a time: each lane
// of a vector counts the LFs it meets, up to 255 blocks, then the lanes
// are added up (a count of each block's mask bits calls a library routine
// on processors the build does not assume POPCNT of).
std::uint64_t count_line_ends(const char* data, std::size_t size) {
  std::uint64_t count = 0;
  std::size_t i = 0;
#ifdef HENKAN_SSE2
  const __m128i lf = _mm_set1_epi8('\n');
  while (size - i >= simd::width) {
    __m128i lanes = _mm_setzero_si128();
    for (int blocks = 0; blocks < 255 && size - i >= simd::width; ++blocks, i += simd::width) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lf));  // a match is -1
    }
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < size; ++i) {
    count += data[i] == '\n' ? 1 : 0;
  }
  return count;
}

// Copies the run of ASCII that starts at `i`, as much of it as the next
// sixteen bytes hold (the whole block is stored, only the run counts): how
// many bytes it took; none for a 0x1A, which ends the text. Short runs
// between Japanese characters take one step, not one per byte.
inline std::size_t take_ascii(const unsigned char* raw, std::size_t i, std::size_t end, char*& out) {
  if (end - i >= simd::width) {
    simd::Block block = simd::Block::load(reinterpret_cast<const char*>(raw + i));
    unsigned stops = block.mask() | block.where('\x1A');
    block.store(out);
    std::size_t taken = stops == 0 ? simd::width : static_cast<std::size_t>(simd::first(stops));
    out += taken;
    return taken;
  }
  if (raw[i] == 0x1A) {
    return 0;
  }
  *out++ = static_cast<char>(raw[i]);
  return 1;
}

}  // namespace

IoError as_error(const ConversionProblem& problem) {
  ErrorKind kind = problem.kind == ConversionProblem::Kind::no_shift_jis_form ? ErrorKind::no_shift_jis_form
                   : problem.kind == ConversionProblem::Kind::supplementary_kanji ? ErrorKind::supplementary_kanji
                                                                                  : ErrorKind::not_text;
  return IoError{kind, static_cast<int>(problem.value), problem.line};
}

ConvertingSource::ConvertingSource(ByteSource& source, SavedEncoding from, Encoding to, OnProblem on_problem,
                                   bool provisional)
    : source_(source),
      from_(from),
      to_(to),
      on_problem_(on_problem),
      provisional_(provisional),
      codes_(cp932::codes()),
      raw_(raw_size),
      out_(out_size) {}

ConvertingSource::~ConvertingSource() {
  if (!ahead_) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  ahead_->join();
}

Result<std::size_t> ConvertingSource::produce(char* out) {
  for (;;) {
    if (encoding_changed_) {
      return IoError{ErrorKind::encoding_changed, 0};
    }
    if (zero_found_) {
      return IoError{ErrorKind::not_a_text_file, 0};
    }
    if (stopped_) {
      return as_error(*stopped_);
    }
    if (source_ended_ && raw_begin_ == raw_end_) {
      if (text_ended_ && refuse_zero_) {
        text_ended_ = false;
        if (Status looked = look_past_the_end_for_zero(); !looked.ok()) {
          return looked.error();
        }
        continue;
      }
      return std::size_t{0};
    }
    if (Status filled = fill(); !filled.ok()) {
      return filled.error();
    }
    if (zero_found_) {
      continue;
    }
    std::size_t size = convert(out, source_ended_);
    lines_before_ += count_line_ends(out, size);
    if (size > 0) {
      return size;
    }
  }
}

Result<std::size_t> ConvertingSource::read(char* buffer, std::size_t size) {
  if (ahead_) {
    return read_ahead(buffer, size);
  }
  if (out_begin_ == out_end_) {
    Result<std::size_t> produced = produce(out_.data());
    if (!produced.ok() || *produced == 0) {
      return produced;
    }
    out_begin_ = 0;
    out_end_ = *produced;
  }
  std::size_t n = std::min(size, out_end_ - out_begin_);
  std::memcpy(buffer, out_.data() + out_begin_, n);
  out_begin_ += n;
  return n;
}

void ConvertingSource::convert_ahead() {
  HENKAN_ASSERT(!ahead_ && on_problem_ == OnProblem::stop && out_begin_ == out_end_);
  for (Piece& piece : pieces_) {
    piece.text.grow(out_size);
  }
  // Where no thread is to be had, the reads convert as they go.
  ahead_ = start_thread([this] { convert_pieces_ahead(); });
}

void ConvertingSource::convert_pieces_ahead() {
  for (std::size_t k = 0;; k ^= 1) {
    Piece& piece = pieces_[k];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return quit_ || !piece.full; });
      if (quit_) {
        return;
      }
    }
    Result<std::size_t> produced = produce_or_say_out_of_memory(piece.text.data());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      piece.size = produced.ok() ? *produced : 0;
      piece.error = produced.ok() ? std::nullopt : std::optional<IoError>(produced.error());
      piece.last = !produced.ok() || *produced == 0;
      piece.full = true;
    }
    changed_.notify_all();
    if (piece.last) {
      return;
    }
  }
}

// On the converting thread, where a failed allocation (a problem noted)
// could reach no one: it ends the text with ErrorKind::out_of_memory.
Result<std::size_t> ConvertingSource::produce_or_say_out_of_memory(char* out) {
  try {
    return produce(out);
  } catch (const std::bad_alloc&) {
    return IoError{ErrorKind::out_of_memory, 0};
  }
}

Result<std::size_t> ConvertingSource::read_ahead(char* buffer, std::size_t size) {
  for (;;) {
    Piece& piece = pieces_[reading_piece_];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return piece.full; });
    }
    if (out_begin_ < piece.size) {
      std::size_t n = std::min(size, piece.size - out_begin_);
      std::memcpy(buffer, piece.text.data() + out_begin_, n);
      out_begin_ += n;
      return n;
    }
    if (piece.last) {
      // Read to its end: the end, or the error, every time it is asked.
      if (piece.error) {
        return *piece.error;
      }
      return std::size_t{0};
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      piece.full = false;
    }
    changed_.notify_all();
    out_begin_ = 0;
    reading_piece_ ^= 1;
  }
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
  watch_for_jis_escapes(std::string_view(raw_.data() + raw_end_, *got));
  raw_end_ += *got;
  // What is left over is a cut character: a UTF-16 unit starts there.
  zero_found_ = refuse_zero_ && holds_zero(0);
  return {};
}

void ConvertingSource::watch_for_jis_escapes(std::string_view bytes) {
  // A provisional verdict names a byte encoding that ISO-2022-JP's escapes
  // are valid in too: where the rest holds one, the whole text decides.
  if (!provisional_ || from_ == SavedEncoding::iso2022jp || unit_size(from_) != 1 || escapes_watched_to_end_) {
    return;
  }
  const std::size_t end = bytes.find('\x1A');
  escapes_.add(bytes.substr(0, end));
  escapes_watched_to_end_ = end != std::string_view::npos;
  encoding_changed_ = encoding_changed_ || escapes_.seen();
}

bool ConvertingSource::holds_zero(std::size_t from) const {
  const char* raw = raw_.data();
  const std::size_t unit = unit_size(from_);
  if (unit == 1) {
    return std::memchr(raw + from, 0, raw_end_ - from) != nullptr;
  }
  for (std::size_t i = from; i + unit <= raw_end_; i += unit) {
    bool zero = true;
    for (std::size_t k = 0; k < unit; ++k) {
      zero = zero && raw[i + k] == 0;
    }
    if (zero) {
      return true;
    }
  }
  return false;
}

Status ConvertingSource::look_past_the_end_for_zero() {
  // A unit may be cut by a read: its first bytes are kept in front.
  const std::size_t unit = unit_size(from_);
  std::size_t left = 0;
  for (;;) {
    Result<std::size_t> got = source_.read(raw_.data() + left, raw_size - left);
    if (!got.ok()) {
      return got.error();
    }
    if (*got == 0) {
      return {};
    }
    raw_end_ = left + *got;
    if (holds_zero(0)) {
      zero_found_ = true;
      raw_begin_ = raw_end_ = 0;
      return {};
    }
    left = raw_end_ % unit;
    std::memmove(raw_.data(), raw_.data() + raw_end_ - left, left);
    raw_begin_ = raw_end_ = 0;
  }
}

std::size_t ConvertingSource::convert(char* out, bool at_end) {
  char* w = out;
  piece_start_ = out;
  switch (from_) {
    case SavedEncoding::shift_jis:
      raw_begin_ = decode_shift_jis(raw_begin_, at_end, w);
      break;
    case SavedEncoding::utf8:
      raw_begin_ = decode_utf8(raw_begin_, at_end, w);
      break;
    case SavedEncoding::utf16le:
    case SavedEncoding::utf16be:
      raw_begin_ = decode_utf16(raw_begin_, at_end, w);
      break;
    case SavedEncoding::iso2022jp:
      raw_begin_ = decode_iso2022jp(raw_begin_, at_end, w);
      break;
    case SavedEncoding::euc_jp:
      raw_begin_ = decode_euc_jp(raw_begin_, at_end, w);
      break;
    case SavedEncoding::utf32le:
    case SavedEncoding::utf32be:
      raw_begin_ = decode_utf32(raw_begin_, at_end, w);
      break;
  }
  return static_cast<std::size_t>(w - out);
}

void ConvertingSource::problem(ConversionProblem::Kind kind, std::uint32_t value, char*& w) {
  auto line = lines_before_ + static_cast<std::uint64_t>(std::count(piece_start_, static_cast<const char*>(w), '\n')) + 1;
  ConversionProblem found{kind, value, line};
  if (on_problem_ == OnProblem::stop) {
    stopped_ = found;
    return;
  }
  problems_.push_back(found);
  *w++ = '?';
}

// Copies a run of ASCII; the text ends at its first 0x1A, as text mode has
// it, and nothing after that is converted. Returns where the run ends.
std::size_t ConvertingSource::copy_ascii(const char* run, std::size_t size, std::size_t at, char*& w) {
  at_start_ = false;
  const char* stop = nullptr;
  if (size < 32) {
    for (std::size_t k = 0; k < size; ++k) {
      w[k] = run[k];
      if (run[k] == '\x1A') {
        stop = run + k;
        break;
      }
    }
  } else {
    stop = static_cast<const char*>(std::memchr(run, '\x1A', size));
  }
  std::size_t taken = stop ? static_cast<std::size_t>(stop - run) + 1 : size;
  if (size >= 32) {
    std::memcpy(w, run, taken);
  }
  w += taken;
  if (stop) {
    end_text();
    return raw_end_;
  }
  return at + taken;
}

void ConvertingSource::end_text() {
  source_ended_ = true;
  text_ended_ = true;
  raw_begin_ = raw_end_;
}

void ConvertingSource::broken(std::uint32_t value, char*& w) {
  if (provisional_) {
    encoding_changed_ = true;
    return;
  }
  problem(ConversionProblem::Kind::not_text, value, w);
}


bool ConvertingSource::compose_with_previous(char32_t mark, char* w) {
  if (w - piece_start_ < 2) {
    return false;
  }
  // The piece's output starts at a character; only the run of bytes that
  // may be first bytes before the last two needs looking at.
  std::string_view written(piece_start_, static_cast<std::size_t>(w - piece_start_));
  std::size_t at = written.size() - 2;
  if (sjis::pending_before(written, 0, false, at)) {
    return false;
  }
  char32_t base = cp932::decode_double(static_cast<unsigned char>(written[at]), static_cast<unsigned char>(written[at + 1]));
  char32_t composed = base == cp932::no_character ? 0 : composed_kana(base, mark);
  cp932::Code code = composed != 0 ? codes_[composed] : cp932::Code{};
  if (code.size != 2) {
    return false;
  }
  w[-2] = static_cast<char>(code.bytes >> 8);
  w[-1] = static_cast<char>(code.bytes & 0xFF);
  return true;
}

void ConvertingSource::put(char32_t c, char*& w) {
  if (at_start_) {
    at_start_ = false;
    if (c == byte_order_mark) {
      return;
    }
  }
  if (to_ == Encoding::utf8) {
    utf8::put(w, c);
    return;
  }
  if ((c == 0x3099 || c == 0x309A) && compose_with_previous(c, w)) {
    return;
  }
  cp932::Code code = c < 0x10000 ? codes_[c] : cp932::Code{};
  if (code.size == 2) {
    *w++ = static_cast<char>(code.bytes >> 8);
    *w++ = static_cast<char>(code.bytes & 0xFF);
  } else if (code.size == 1) {
    *w++ = static_cast<char>(code.bytes);
  } else {
    problem(ConversionProblem::Kind::no_shift_jis_form, static_cast<std::uint32_t>(c), w);
  }
}

// The bulk of Japanese text in Shift-JIS: ASCII (up to a 0x1A, which ends
// the text), half-width katakana and double-byte characters whose code is
// assigned, converted into UTF-8 in one loop for as long as they follow
// each other. None of them is a byte order mark.
std::size_t ConvertingSource::common_run_into_utf8(const unsigned char* raw, std::size_t i, std::size_t end,
                                                  char*& w) const {
  char* out = w;
  while (i < end) {
    unsigned char b = raw[i];
    if (b < 0x80) {
      std::size_t taken = take_ascii(raw, i, end, out);
      if (taken == 0) {
        break;
      }
      i += taken;
      continue;
    }
    // The character's UTF-8, packed: three bytes are stored whatever its
    // length (there is room: no code is longer in UTF-8 than three bytes
    // for each of its own), and only its length counts.
    std::uint32_t packed;
    std::size_t taken;
    int row = cp932::lead_index(b);
    if (row < 0) {
      packed = shift_jis_as_utf8().singles[b];
      taken = 1;
    } else {
      if (end - i < 2) {
        break;
      }
      unsigned char trail = raw[i + 1];
      if (trail < cp932::first_trail || trail > 0xFC) {
        break;
      }
      packed = shift_jis_as_utf8().doubles[row][trail - cp932::first_trail];
      taken = 2;
    }
    if (packed == 0) {
      break;
    }
    out[0] = static_cast<char>(packed);
    out[1] = static_cast<char>(packed >> 8);
    out[2] = static_cast<char>(packed >> 16);
    out += packed >> 24;
    i += taken;
  }
  w = out;
  return i;
}

std::size_t ConvertingSource::decode_shift_jis(std::size_t i, bool at_end, char*& w) {
  const char* raw = raw_.data();
  const std::size_t end = raw_end_;
  while (i < end && !stopped_ && !encoding_changed_) {
    if (!at_start_ && to_ == Encoding::utf8) {
      std::size_t before = i;
      i = common_run_into_utf8(reinterpret_cast<const unsigned char*>(raw), i, end, w);
      if (i != before) {
        continue;
      }
    }
    std::size_t ascii = ascii_prefix(raw + i, end - i);
    if (ascii > 0) {
      i = copy_ascii(raw + i, ascii, i, w);
      continue;
    }
    auto b = static_cast<unsigned char>(raw[i]);
    if (cp932::lead_index(b) < 0) {
      char32_t c = cp932::decode_single(b);
      if (c == cp932::no_character) {
        problem(ConversionProblem::Kind::not_text, b, w);
      } else {
        put(c, w);
      }
      ++i;
      continue;
    }
    if (i + 1 == end) {
      if (at_end) {
        broken(b, w);
        ++i;
      }
      break;
    }
    auto trail = static_cast<unsigned char>(raw[i + 1]);
    char32_t c = cp932::decode_double(b, trail);
    if (c == cp932::no_character) {
      // A byte that cannot follow a lead byte starts a character of its own.
      bool pair = trail >= cp932::first_trail && trail <= 0xFC && trail != 0x7F;
      if (pair) {
        problem(ConversionProblem::Kind::not_text, static_cast<std::uint32_t>(b) << 8 | trail, w);
      } else {
        broken(b, w);
      }
      i += pair ? 2 : 1;
      continue;
    }
    put(c, w);
    i += 2;
  }
  return i;
}

// The bulk of Japanese text in UTF-8: ASCII (up to a 0x1A, which ends the
// text) and characters of three bytes (E1-EF but ED, the surrogates' lead)
// that have a double-byte code, converted in one loop for as long as they
// follow each other. Anything else is left to the general way.
std::size_t ConvertingSource::common_run_into_shift_jis(const unsigned char* raw, std::size_t i, std::size_t end,
                                                       char*& w) const {
  const cp932::Code* codes = codes_;
  char* out = w;
  const std::size_t kept = kept_for_a_mark(3);
  while (i < end) {
    unsigned char b = raw[i];
    if (b < 0x80) {
      std::size_t taken = take_ascii(raw, i, end, out);
      if (taken == 0) {
        break;
      }
      i += taken;
      continue;
    }
    if (end - i < 3 + kept) {
      break;
    }
    unsigned char b1 = raw[i + 1];
    unsigned char b2 = raw[i + 2];
    if (b < 0xE1 || b > 0xEF || b == 0xED || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) {
      break;
    }
    cp932::Code code = codes[(b & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)];
    if (code.size != 2) {
      break;
    }
    out[0] = static_cast<char>(code.bytes >> 8);
    out[1] = static_cast<char>(code.bytes & 0xFF);
    out += 2;
    i += 3;
  }
  w = out;
  return i;
}

std::size_t ConvertingSource::decode_utf8(std::size_t i, bool at_end, char*& w) {
  const auto* raw = reinterpret_cast<const unsigned char*>(raw_.data());
  const std::size_t end = raw_end_;
  while (i < end && !stopped_ && !encoding_changed_) {
    if (!at_start_ && to_ == Encoding::shift_jis) {
      std::size_t before = i;
      i = common_run_into_shift_jis(raw, i, end, w);
      if (i != before) {
        continue;
      }
    }
    std::size_t ascii = ascii_prefix(raw_.data() + i, end - i);
    if (ascii > 0) {
      i = copy_ascii(raw_.data() + i, ascii, i, w);
      continue;
    }
    unsigned char b = raw[i];
    std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    if (length == 0) {
      broken(b, w);
      ++i;
      continue;
    }
    if (end - i < length && !at_end) {
      break;
    }
    char32_t c = b & (0x7F >> length);
    unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    std::size_t k = 1;
    for (; k < length && i + k < end; ++k) {
      unsigned char next = raw[i + k];
      if (next < low || next > high) {
        break;
      }
      low = 0x80;
      high = 0xBF;
      c = c << 6 | (next & 0x3F);
    }
    if (k < length) {
      broken(b, w);
      ++i;
      continue;
    }
    if (!at_end && end - i < length + kept_for_a_mark(3) && !is_combining_kana_mark(c)) {
      break;  // converted with the character after it, which may be a mark
    }
    put(c, w);
    i += length;
  }
  return i;
}

std::size_t ConvertingSource::decode_utf16(std::size_t i, bool at_end, char*& w) {
  const auto* raw = reinterpret_cast<const unsigned char*>(raw_.data());
  const std::size_t end = raw_end_;
  const bool little = from_ == SavedEncoding::utf16le;
  auto unit_at = [&](std::size_t at) -> char32_t {
    return little ? raw[at] | raw[at + 1] << 8 : raw[at] << 8 | raw[at + 1];
  };
  const std::size_t kept = at_end ? 0 : kept_for_a_mark(2);
  while (end - i >= 2 && !stopped_) {
    char32_t unit = unit_at(i);
    if (end - i < 2 + kept && !is_combining_kana_mark(unit)) {
      break;  // converted with the unit after it, which may be a mark
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      problem(ConversionProblem::Kind::not_text, unit, w);
      i += 2;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (end - i < 4) {
        if (!at_end) {
          break;
        }
        problem(ConversionProblem::Kind::not_text, unit, w);
        i += 2;
        continue;
      }
      char32_t low = unit_at(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) {
        problem(ConversionProblem::Kind::not_text, unit, w);
        i += 2;
        continue;
      }
      put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), w);
      i += 4;
      continue;
    }
    put(unit, w);
    i += 2;
    if (unit == 0x1A) {
      end_text();
      return raw_end_;
    }
  }
  if (at_end && end - i == 1 && !stopped_) {
    problem(ConversionProblem::Kind::not_text, raw[i], w);
    ++i;
  }
  return i;
}

std::optional<std::size_t> ConvertingSource::take_escape(std::size_t i) {
  const char* raw = raw_.data();
  const std::size_t left = raw_end_ - i;
  struct Escape {
    std::string_view bytes;  // after ESC
    JisSet set;
  };
  // ESC & @ announces a revision of JIS X 0208 and changes nothing.
  static constexpr Escape escapes[] = {
      {"(B", JisSet::ascii},     {"(J", JisSet::ascii},     {"$@", JisSet::jis_x0208}, {"$B", JisSet::jis_x0208},
      {"(I", JisSet::katakana},  {"$(D", JisSet::jis_x0212}, {"&@", JisSet::jis_x0208},
  };
  std::string_view after(raw + i + 1, left - 1);
  bool may_be_longer = false;
  for (const Escape& escape : escapes) {
    if (after.starts_with(escape.bytes)) {
      if (escape.bytes != "&@") {
        jis_set_ = escape.set;
      }
      return 1 + escape.bytes.size();
    }
    may_be_longer = may_be_longer || escape.bytes.starts_with(after);
  }
  if (may_be_longer) {
    return std::nullopt;
  }
  return 0;
}

// ISO-2022-JP, as Windows reads it (code page 50222): a JIS X 0208 pair is
// the code page 932 character of the same row and cell; a byte 21-5F
// after ESC ( I or between SO and SI is half-width katakana; CR and LF are
// line ends whatever the set, and leave it as it is. Anything else (a byte
// 80 or above, an escape it does not know, a byte outside 21-7E inside a
// pair, a pair cut by a line end, 60-7E among katakana) is no text, and
// JIS X 0212's pairs have no code page 932 character.
std::size_t ConvertingSource::decode_iso2022jp(std::size_t i, bool at_end, char*& w) {
  const auto* raw = reinterpret_cast<const unsigned char*>(raw_.data());
  const std::size_t end = raw_end_;
  while (i < end && !stopped_) {
    const unsigned char b = raw[i];
    if (b == 0x1A) {
      end_text();  // text mode ends the text here
      return raw_end_;
    }
    if (b == '\r' || b == '\n') {
      *w++ = static_cast<char>(b);
      ++i;
      continue;
    }
    if (b >= 0x80) {
      problem(ConversionProblem::Kind::not_text, b, w);
      ++i;
      continue;
    }
    if (b == 0x1B) {
      std::optional<std::size_t> escape = take_escape(i);
      if (!escape) {
        if (!at_end) {
          break;  // the rest of it comes with the next bytes
        }
        escape = 0;
      }
      if (*escape == 0) {
        unsigned next = i + 1 < end ? raw[i + 1] : 0;
        problem(ConversionProblem::Kind::not_text, i + 1 < end ? 0x1B00u | next : 0x1Bu, w);
        ++i;
        continue;
      }
      i += *escape;
      continue;
    }
    if (b == 0x0E || b == 0x0F) {  // SO, SI
      shifted_out_ = b == 0x0E;
      ++i;
      continue;
    }
    if (shifted_out_ || jis_set_ == JisSet::katakana) {
      if (b >= 0x21 && b <= 0x5F) {
        put(cp932::decode_single(static_cast<unsigned char>(b + 0x80)), w);
      } else if (b > 0x5F) {
        problem(ConversionProblem::Kind::not_text, b, w);
      } else {
        *w++ = static_cast<char>(b);  // blanks and controls stand as they are
      }
      ++i;
      continue;
    }
    if (jis_set_ == JisSet::ascii) {
      *w++ = static_cast<char>(b);
      ++i;
      continue;
    }
    // A pair of JIS X 0208 (or 0212).
    if (i + 1 == end && !at_end) {
      break;
    }
    const unsigned char second = i + 1 < end ? raw[i + 1] : 0;
    if (b < 0x21 || b > 0x7E) {
      problem(ConversionProblem::Kind::not_text, b, w);
      ++i;
      continue;
    }
    if (second < 0x21 || second > 0x7E) {
      problem(ConversionProblem::Kind::not_text, b, w);  // cut by a line end, the text's end or a byte of no pair
      ++i;
      continue;
    }
    const std::uint32_t pair = static_cast<std::uint32_t>(b) << 8 | second;
    if (jis_set_ == JisSet::jis_x0212) {
      if (char32_t c = cp932::decode_jis_x0212(b, second); c != cp932::no_character) {
        put(c, w);
      } else {
        problem(ConversionProblem::Kind::supplementary_kanji, pair, w);
      }
      i += 2;
      continue;
    }
    char32_t c = cp932::decode_jis(b, second);
    if (c == cp932::no_character) {
      problem(ConversionProblem::Kind::not_text, pair, w);
    } else {
      put(c, w);
    }
    i += 2;
  }
  return i;
}

// EUC-JP, as Windows reads it (code page 51932): a pair A1-FE A1-FE is
// the code page 932 character of the same JIS X 0208 row and cell, 8E and
// A1-DF half-width katakana. JIS X 0212 (8F and a pair) has no place in
// code page 932, but glibc's EUC-JP writes the characters of code page 932
// that JIS X 0208 lacks in it (cp932::decode_jis_x0212); any other byte 80
// or above begins no character.
std::size_t ConvertingSource::decode_euc_jp(std::size_t i, bool at_end, char*& w) {
  const auto* raw = reinterpret_cast<const unsigned char*>(raw_.data());
  const std::size_t end = raw_end_;
  while (i < end && !stopped_ && !encoding_changed_) {
    std::size_t ascii = ascii_prefix(raw_.data() + i, end - i);
    if (ascii > 0) {
      i = copy_ascii(raw_.data() + i, ascii, i, w);
      continue;
    }
    const unsigned char b = raw[i];
    const std::size_t needed = b == 0x8F ? 3 : 2;
    if (end - i < needed && !at_end) {
      break;  // the rest of the character comes with the next bytes
    }
    const unsigned char second = i + 1 < end ? raw[i + 1] : 0;
    if (b == 0x8E && second >= 0xA1 && second <= 0xDF) {
      put(cp932::decode_single(second), w);
      i += 2;
      continue;
    }
    if (b == 0x8F && second >= 0xA1 && second <= 0xFE && i + 2 < end && raw[i + 2] >= 0xA1 && raw[i + 2] <= 0xFE) {
      const auto third = raw[i + 2];
      if (char32_t c = cp932::decode_jis_x0212(static_cast<unsigned char>(second - 0x80),
                                           static_cast<unsigned char>(third - 0x80));
          c != cp932::no_character) {
        put(c, w);
      } else {
        problem(ConversionProblem::Kind::supplementary_kanji, 0x8F0000u | second << 8 | third, w);
      }
      i += 3;
      continue;
    }
    if (b >= 0xA1 && b <= 0xFE && second >= 0xA1 && second <= 0xFE) {
      char32_t c = cp932::decode_jis(static_cast<unsigned char>(b - 0x80), static_cast<unsigned char>(second - 0x80));
      if (c == cp932::no_character) {
        problem(ConversionProblem::Kind::not_text, static_cast<std::uint32_t>(b) << 8 | second, w);
      } else {
        put(c, w);
      }
      i += 2;
      continue;
    }
    broken(b, w);  // begins no character: the walk goes on at the next byte
    ++i;
  }
  return i;
}

// UTF-32, a unit of four bytes a character: a unit past U+10FFFF or a
// surrogate is no text, and so are bytes left over at the end. The unit
// U+001A ends the text, never the byte (会 is 1A 4F).
std::size_t ConvertingSource::decode_utf32(std::size_t i, bool at_end, char*& w) {
  const auto* raw = reinterpret_cast<const unsigned char*>(raw_.data());
  const std::size_t end = raw_end_;
  const bool little = from_ == SavedEncoding::utf32le;
  const std::size_t kept = at_end ? 0 : kept_for_a_mark(4);
  while (end - i >= 4 && !stopped_) {
    const std::uint32_t unit = little ? raw[i] | raw[i + 1] << 8 | raw[i + 2] << 16 |
                                            static_cast<std::uint32_t>(raw[i + 3]) << 24
                                      : static_cast<std::uint32_t>(raw[i]) << 24 | raw[i + 1] << 16 |
                                            raw[i + 2] << 8 | raw[i + 3];
    if (end - i < 4 + kept && !is_combining_kana_mark(unit)) {
      break;  // converted with the unit after it, which may be a mark
    }
    i += 4;
    if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF)) {
      problem(ConversionProblem::Kind::not_text, unit, w);
      continue;
    }
    put(unit, w);
    if (unit == 0x1A) {
      end_text();
      return raw_end_;
    }
  }
  if (at_end && end > i && !stopped_) {
    problem(ConversionProblem::Kind::not_text, raw[i], w);
    i = end;
  }
  return i;
}

}  // namespace henkan
