#include "run/sources.h"

namespace henkan {

namespace {

constexpr std::uint64_t convert_ahead_from = std::uint64_t{4} << 20;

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
  EncodingCheck check(encoding_);
  std::string first_bytes;
  bool stopped_early = false;
  for (;;) {
    Result<std::size_t> got = file_->read(buffer.data(), buffer.size());
    if (!got.ok()) {
      return got.error();
    }
    std::string_view bytes(buffer.data(), *got);
    if (first_bytes.size() < 2) {
      first_bytes += bytes.substr(0, 2 - first_bytes.size());
    }
    // Text mode ends the text at the first 0x1A: what follows is no text.
    std::size_t end = bytes.find('\x1A');
    check.add(bytes.substr(0, end));
    if (*got == 0 || end != std::string_view::npos || check.decided()) {
      break;
    }
    if (provisional && check.decided_unless_broken()) {
      stopped_early = true;
      break;
    }
  }
  if (Status rewound = file_->seek_to_start(); !rewound.ok()) {
    return rewound.error();
  }
  bool is_provisional = stopped_early;
  switch (stopped_early ? check.verdict_so_far() : check.finish()) {
    case Verdict::as_expected:
      break;
    case Verdict::utf8:
      return Found{SavedEncoding::utf8, is_provisional};
    case Verdict::shift_jis:
      return Found{SavedEncoding::shift_jis, is_provisional};
    case Verdict::utf16:
      return Found{first_bytes == "\xFF\xFE" ? SavedEncoding::utf16le : SavedEncoding::utf16be, false};
  }
  return Found{encoding_ == Encoding::utf8 ? SavedEncoding::utf8 : SavedEncoding::shift_jis, false};
}

void SourceText::start_reading(SavedEncoding saved, ByteBuffer* buffer, bool provisional) {
  HENKAN_ASSERT(file_ && !reader_);
  bytes_.emplace(*file_);
  ByteSource* text = &*bytes_;
  if (as_read(saved) == encoding_) {
    bool drop_mark = row().drops_utf8_mark && encoding_ == Encoding::utf8;
    unmarked_.emplace(*bytes_, drop_mark);
    text = &*unmarked_;
  } else {
    auto on_problem = row().matters == TextThatMatters::all ? ConvertingSource::OnProblem::stop
                                                            : ConvertingSource::OnProblem::note;
    converting_.emplace(*bytes_, saved, encoding_, on_problem, provisional);
    text = &*converting_;
    // A long text is converted ahead of the reader, on the other core; a
    // short one is not worth a thread.
    Result<std::uint64_t> size = file_->size();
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
  static const std::vector<ConversionProblem> none;
  return converting_ ? converting_->problems() : none;
}

}  // namespace henkan
