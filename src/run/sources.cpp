/*
 * Opens a file, works out which encoding it is saved in, and stacks readers on it so that its text
 * comes out in the encoding the run expects. The order is fixed: open, then find_saved_encoding,
 * which goes back to the start of the file, then start_reading, which builds the stack once.
 * open_and_start does all three in turn.
 */
#include "run/sources.h"

#include <cstring>

namespace henkan {

namespace {

// 4 * 1048576 = 4194304 bytes; a file of exactly this size already counts as long.
constexpr std::uint64_t convert_ahead_from = std::uint64_t{4} << 20;

bool holds_zero_byte(std::string_view bytes) { return std::memchr(bytes.data(), 0, bytes.size()) != nullptr; }

}  // namespace

// The table is looked up by kind.
static_assert([] {
  for (std::size_t i = 0; i < source_kinds.size(); ++i) {
    if (static_cast<std::size_t>(source_kinds[i].kind) != i) {
      return false;
    }
  }
  return true;
}());

std::optional<SourceKind> source_kind_of(FailedStep step) {
  for (const SourceKindRow& row : source_kinds) {
    if (row.failed_step == step) {
      return row.kind;
    }
  }
  return std::nullopt;
}

SourceText::SourceText(SourceKind kind, Encoding run_encoding)
    : kind_(kind), encoding_(row_of(kind).in_run_encoding ? run_encoding : Encoding::shift_jis) {}

// UTF-16 has no Encoding to map to, so the nullopt never equals the run's encoding and
// start_reading sends such a text through the converter.
std::optional<Encoding> as_read(SavedEncoding saved) {
  switch (saved) {
    case SavedEncoding::shift_jis:
      return Encoding::shift_jis;
    case SavedEncoding::utf8:
      return Encoding::utf8;
    case SavedEncoding::utf16le:
    case SavedEncoding::utf16be:
      break;
  }
  return std::nullopt;
}

Status SourceText::open(const std::string& path) {
  HENKAN_ASSERT(!file_);
  Result<platform::File> file = platform::File::open(path, platform::File::Mode::read);
  if (!file.ok()) {
    return file.error();
  }
  file_.emplace(std::move(*file));
  return {};
}

Result<SourceText::Found> SourceText::find_saved_encoding(ByteBuffer& buffer, bool provisional) {
  const bool refuses_zero = kind_ == SourceKind::input;
  EncodingCheck check(encoding_);
  std::string first_bytes;
  bool text_ended = false;
  bool stopped_early = false;
  for (;;) {
    Result<std::size_t> got = file_->read(buffer.data(), buffer.size());
    if (!got.ok()) {
      return got.error();
    }
    if (*got == 0) {
      break;
    }
    std::string_view bytes(buffer.data(), *got);
    // A read may give a single byte, so the first two are gathered across reads: after FF alone,
    // the next read adds one byte more. They tell the two UTF-16 byte orders apart at the end.
    if (first_bytes.size() < 2) {
      first_bytes += bytes.substr(0, 2 - first_bytes.size());
    }
    if (!text_ended) {
      // Text mode ends the text at the first 0x1A: what follows is no text.
      std::size_t end = bytes.find('\x1A');
      // Without a 0x1A, `end` is npos and the whole block goes to the check.
      check.add(bytes.substr(0, end));
      text_ended = end != std::string_view::npos;
    }
    // This has to come before the zero byte test: in UTF-16 a plain "A" is 41 00, and the input
    // would be refused as no text file.
    if (check.decided() && check.finish() == Verdict::utf16) {
      break;  // its zero bytes are text: its units are looked at as it is converted
    }
    if (refuses_zero && holds_zero_byte(bytes)) {
      return IoError{ErrorKind::not_a_text_file, 0};
    }
    if (check.decided()) {
      break;
    }
    if (provisional && check.decided_unless_broken()) {
      stopped_early = true;
      break;
    }
    // An input still undecided is read on past its 0x1A, because a zero byte there refuses it too;
    // other kinds have nothing more to learn.
    if (text_ended && !refuses_zero) {
      break;
    }
  }
  // Both the count of broken bytes and the later conversion read from the first byte.
  if (Status rewound = file_->seek_to_start(); !rewound.ok()) {
    return rewound.error();
  }
  Verdict verdict = stopped_early ? check.verdict_so_far() : check.finish();
  if (verdict == Verdict::broken_in_both) {
    Result<Verdict> counted = count_broken_bytes(buffer);
    if (!counted.ok()) {
      return counted.error();
    }
    verdict = *counted;
  }
  switch (verdict) {
    case Verdict::utf8:
      return Found{SavedEncoding::utf8, stopped_early};
    case Verdict::shift_jis:
    // A text still broken in both after the count is read as Shift-JIS.
    case Verdict::broken_in_both:
      return Found{SavedEncoding::shift_jis, stopped_early};
    case Verdict::utf16:
      break;
  }
  return Found{first_bytes == "\xFF\xFE" ? SavedEncoding::utf16le : SavedEncoding::utf16be, false};
}

// The second read of a text broken in both encodings: which has fewer
// broken bytes. An input is looked at to its very end for a zero byte.
Result<Verdict> SourceText::count_broken_bytes(ByteBuffer& buffer) {
  BrokenBytes broken;
  bool text_ended = false;
  for (;;) {
    Result<std::size_t> got = file_->read(buffer.data(), buffer.size());
    if (!got.ok()) {
      return got.error();
    }
    if (*got == 0) {
      break;
    }
    std::string_view bytes(buffer.data(), *got);
    if (kind_ == SourceKind::input && holds_zero_byte(bytes)) {
      return IoError{ErrorKind::not_a_text_file, 0};
    }
    if (!text_ended) {
      std::size_t end = bytes.find('\x1A');
      broken.add(bytes.substr(0, end));
      text_ended = end != std::string_view::npos;
    }
    if (text_ended && kind_ != SourceKind::input) {
      break;
    }
  }
  if (Status rewound = file_->seek_to_start(); !rewound.ok()) {
    return rewound.error();
  }
  // The file is at its start again here, as the caller's start_reading needs it.
  return broken.choose(encoding_);
}

void SourceText::start_reading(SavedEncoding saved, ByteBuffer* buffer, bool provisional) {
  HENKAN_ASSERT(file_ && !reader_);
  saved_ = saved;
  bytes_.emplace(*file_);
  ByteSource* text = &*bytes_;
  // A text saved in the encoding it must be in is passed on unconverted, at most losing its mark;
  // any other goes through the converter.
  if (as_read(saved) == encoding_) {
    bool drop_mark = row().drops_utf8_mark && encoding_ == Encoding::utf8;
    unmarked_.emplace(*bytes_, drop_mark);
    text = &*unmarked_;
  } else {
    // Where all of the text matters, the first problem ends the reading with an error; otherwise
    // problems are collected for noted_problems.
    auto on_problem = row().matters == TextThatMatters::all ? ConvertingSource::OnProblem::stop
                                                            : ConvertingSource::OnProblem::note;
    converting_.emplace(*bytes_, saved, encoding_, on_problem, provisional);
    if (kind_ == SourceKind::input) {
      converting_->refuse_zero_bytes();
    }
    text = &*converting_;
    // A long text is converted ahead of the reader, on the other core; a
    // short one is not worth a thread.
    Result<std::uint64_t> size = file_->size();
    // A size that cannot be had is no failure here: the text is converted without the head start.
    if (on_problem == ConvertingSource::OnProblem::stop && size.ok() && *size >= convert_ahead_from) {
      converting_->convert_ahead();
    }
  }
  text_ = text;
  if (buffer) {
    reader_.emplace(*text, *buffer);
  } else {
    reader_.emplace(*text);
  }
}

Status SourceText::open_and_start(const std::string& path, ByteBuffer& buffer) {
  if (Status opened = open(path); !opened.ok()) {
    return opened;
  }
  Result<Found> found = find_saved_encoding(buffer);
  if (!found.ok()) {
    return found.error();
  }
  start_reading(found->saved, &buffer);
  return {};
}

const std::vector<ConversionProblem>& SourceText::noted_problems() const {
  // The result is a reference, so a text that was never converted needs an empty list that
  // outlives the call.
  static const std::vector<ConversionProblem> none;
  return converting_ ? converting_->problems() : none;
}

}  // namespace henkan
