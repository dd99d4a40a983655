#include "run/reading/sources.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/threads.h"

namespace henkan {

namespace {

constexpr std::uint64_t convert_ahead_from = std::uint64_t{4} << 20;
constexpr std::uint64_t check_ahead_from = std::uint64_t{4} << 20;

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

std::optional<Encoding> as_read(SavedEncoding saved) {
  switch (saved) {
    case SavedEncoding::shift_jis:
      return Encoding::shift_jis;
    case SavedEncoding::utf8:
      return Encoding::utf8;
    case SavedEncoding::utf16le:
    case SavedEncoding::utf16be:
    case SavedEncoding::iso2022jp:
    case SavedEncoding::euc_jp:
    case SavedEncoding::utf32le:
    case SavedEncoding::utf32be:
      break;
  }
  return std::nullopt;
}

Status SourceText::open(const std::string& path, const platform::FileStamp* judged) {
  HENKAN_ASSERT(!file_);
  path_ = path;
  Result<platform::File> file = platform::File::open(path, platform::File::Mode::read);
  if (!file.ok()) {
    return file.error();
  }
  file_.emplace(std::move(*file));
  if (judged) {
    judged_ = *judged;
    return check_unchanged();
  }
  return {};
}

Status SourceText::check_unchanged() {
  if (!judged_) {
    return {};
  }
  Result<platform::FileStamp> now = file_->stamp();
  if (!now.ok()) {
    return now.error();
  }
  return *now == *judged_ ? Status() : Status(IoError{ErrorKind::changed_while_converting, 0});
}

namespace {

// What a verdict says the text is saved in; UTF-16 by its mark.
SavedEncoding saved_encoding_of(Verdict verdict, std::string_view first_bytes) {
  switch (verdict) {
    case Verdict::utf8:
      return SavedEncoding::utf8;
    case Verdict::euc_jp:
      return SavedEncoding::euc_jp;
    case Verdict::shift_jis:
    case Verdict::broken_in_both:
      break;
    case Verdict::utf16:
      return first_bytes.starts_with("\xFF\xFE") ? SavedEncoding::utf16le : SavedEncoding::utf16be;
  }
  return SavedEncoding::shift_jis;
}

bool starts_with_a_utf32_mark(std::string_view first_bytes) {
  return first_bytes == std::string_view("\0\0\xFE\xFF", 4) || first_bytes == std::string_view("\xFF\xFE\0\0", 4);
}

// The second read of a text broken in both encodings: which has fewer
// broken bytes. Where zero bytes are refused, the file is looked at to its
// very end for one.
Result<Verdict> count_broken_bytes(platform::File& file, ByteBuffer& buffer, Encoding expected, bool refuses_zero) {
  if (Status rewound = file.seek_to_start(); !rewound.ok()) {
    return rewound.error();
  }
  BrokenBytes broken;
  bool text_ended = false;
  for (;;) {
    Result<std::size_t> got = file.read(buffer.data(), buffer.size());
    if (!got.ok()) {
      return got.error();
    }
    if (*got == 0) {
      break;
    }
    std::string_view bytes(buffer.data(), *got);
    if (refuses_zero && holds_zero_byte(bytes)) {
      return IoError{ErrorKind::not_a_text_file, 0};
    }
    if (!text_ended) {
      std::size_t end = bytes.find('\x1A');
      broken.add(bytes.substr(0, end));
      text_ended = end != std::string_view::npos;
    }
    if (text_ended && !refuses_zero) {
      break;
    }
  }
  return broken.choose(expected);
}

}  // namespace

// The check of a long text's whole, on a thread of its own, while the text
// is read as its start showed: reads the file again through a handle of
// its own, from the start.
class SourceText::CheckAhead {
 public:
  CheckAhead(const std::string& path, Encoding expected, const std::optional<platform::FileStamp>& judged)
      : path_(path), expected_(expected), judged_(judged) {
    // Where no thread is to be had, the check runs when its result is
    // asked for.
    thread_ = start_thread([this] { result_ = check(); });
  }
  ~CheckAhead() {
    stop_ = true;
    if (thread_) {
      thread_->join();
    }
  }
  CheckAhead(const CheckAhead&) = delete;
  CheckAhead& operator=(const CheckAhead&) = delete;

  // What the whole text is saved in, once the check is done.
  Result<SavedEncoding> wait() {
    if (thread_) {
      thread_->join();
      thread_.reset();
    } else {
      result_ = check();
    }
    return result_;
  }

 private:
  Result<SavedEncoding> check() {
    try {
      ByteBuffer buffer(text_buffer_size);
      return whole_text_verdict(path_, expected_, buffer, &stop_, judged_ ? &*judged_ : nullptr);
    } catch (const std::bad_alloc&) {
      return IoError{ErrorKind::out_of_memory, 0};  // on its thread, nothing else could hear of it
    }
  }

  std::string path_;
  Encoding expected_;
  std::optional<platform::FileStamp> judged_;  // the file it checks must be the one read
  std::atomic<bool> stop_ = false;
  Result<SavedEncoding> result_ = IoError{ErrorKind::other, 0};
  std::optional<std::thread> thread_;
};

SourceText::~SourceText() = default;

Result<SavedEncoding> whole_text_verdict(const std::string& path, Encoding run_encoding, ByteBuffer& buffer,
                                         const std::atomic<bool>* stop, const platform::FileStamp* judged) {
  SourceText source(SourceKind::input, run_encoding);
  if (Status opened = source.open(path, judged); !opened.ok()) {
    return opened.error();
  }
  Result<SourceText::Found> found = source.find_saved_encoding(buffer, false, stop);
  if (!found.ok()) {
    return found.error();
  }
  return found->saved;
}

Result<SourceText::Found> SourceText::find_saved_encoding(ByteBuffer& buffer, bool provisional,
                                                          const std::atomic<bool>* stop) {
  const bool refuses_zero = kind_ == SourceKind::input;
  // A long input whose start is valid in the run's encoding only is read
  // as it is while the rest is checked on the other core.
  bool may_check_ahead = false;
  if (provisional && refuses_zero) {
    Result<std::uint64_t> size = file_->size();
    may_check_ahead = size.ok() && *size >= check_ahead_from;
  }
  EncodingCheck check(encoding_);
  JisEscapes escapes;
  std::string first_bytes;
  bool text_ended = false;
  bool stopped_early = false;
  for (;;) {
    if (stop && *stop) {
      return IoError{ErrorKind::other, 0};
    }
    Result<std::size_t> got = file_->read(buffer.data(), buffer.size());
    if (!got.ok()) {
      return got.error();
    }
    if (*got == 0) {
      break;
    }
    std::string_view bytes(buffer.data(), *got);
    if (first_bytes.size() < 4) {
      first_bytes += bytes.substr(0, 4 - first_bytes.size());
    }
    if (!text_ended) {
      // Text mode ends the text at the first 0x1A: what follows is no text.
      std::size_t end = bytes.find('\x1A');
      check.add(bytes.substr(0, end));
      escapes.add(bytes.substr(0, end));
      text_ended = end != std::string_view::npos;
    }
    if (check.decided() && check.finish() == Verdict::utf16) {
      break;  // its zero bytes are text: its units are looked at as it is converted
    }
    if (refuses_zero && holds_zero_byte(bytes) && !starts_with_a_utf32_mark(first_bytes)) {
      return wide_text_or_none(buffer);
    }
    if (check.decided()) {
      break;
    }
    if (provisional && (check.decided_unless_broken() || (may_check_ahead && check.valid_as_expected_only()))) {
      stopped_early = true;
      break;
    }
    if (text_ended && !refuses_zero) {
      break;
    }
  }
  // A UTF-32 mark decides as the others do: 00 00 FE FF is UTF-32 BE's
  // alone; FF FE 00 00 is UTF-32 LE's where the file's length is one of
  // UTF-32, else UTF-16 LE's mark and a U+0000. A unit that is no
  // character is then named by its bytes as the text is converted.
  const bool utf32_be_mark = first_bytes == std::string("\0\0\xFE\xFF", 4);
  const bool utf32_le_mark = first_bytes == std::string("\xFF\xFE\0\0", 4);
  if (utf32_be_mark || utf32_le_mark) {
    Result<std::uint64_t> size = file_->size();
    if (!size.ok()) {
      return size.error();
    }
    if (utf32_be_mark || *size % 4 == 0) {
      if (Status rewound = file_->seek_to_start(); !rewound.ok()) {
        return rewound.error();
      }
      return Found{utf32_be_mark ? SavedEncoding::utf32be : SavedEncoding::utf32le, false};
    }
  }
  Verdict verdict = stopped_early ? check.verdict_so_far() : check.finish();
  if (verdict == Verdict::broken_in_both) {
    Result<Verdict> counted = count_broken_bytes(*file_, buffer, encoding_, refuses_zero);
    if (!counted.ok()) {
      return counted.error().kind == ErrorKind::not_a_text_file ? wide_text_or_none(buffer)
                                                                 : Result<Found>(counted.error());
    }
    verdict = *counted;
  }
  if (Status rewound = file_->seek_to_start(); !rewound.ok()) {
    return rewound.error();
  }
  // A byte order mark decides before escapes do.
  bool marked = verdict == Verdict::utf16 || first_bytes.starts_with(utf8_byte_order_mark);
  if (escapes.seen() && !marked) {
    return Found{SavedEncoding::iso2022jp, false};
  }
  return Found{saved_encoding_of(verdict, first_bytes), stopped_early && verdict != Verdict::utf16};
}

Result<SourceText::Found> SourceText::wide_text_or_none(ByteBuffer& buffer) {
  if (Status rewound = file_->seek_to_start(); !rewound.ok()) {
    return rewound.error();
  }
  WideCheck check;
  for (;;) {
    Result<std::size_t> got = file_->read(buffer.data(), buffer.size());
    if (!got.ok()) {
      return got.error();
    }
    if (*got == 0) {
      break;
    }
    check.add(std::string_view(buffer.data(), *got));
  }
  if (Status rewound = file_->seek_to_start(); !rewound.ok()) {
    return rewound.error();
  }
  switch (check.finish()) {
    case WideCheck::Found::utf32le:
      return Found{SavedEncoding::utf32le, false};
    case WideCheck::Found::utf32be:
      return Found{SavedEncoding::utf32be, false};
    case WideCheck::Found::utf16le:
      return Found{SavedEncoding::utf16le, false};
    case WideCheck::Found::utf16be:
      return Found{SavedEncoding::utf16be, false};
    case WideCheck::Found::none:
      break;
  }
  return IoError{ErrorKind::not_a_text_file, 0};
}

void SourceText::start_reading(SavedEncoding saved, ByteBuffer* buffer, bool provisional, const TextRange* left_out) {
  HENKAN_ASSERT(file_ && !reader_);
  saved_ = saved;
  bytes_.emplace(*file_);
  ByteSource* text = &*bytes_;
  if (as_read(saved) == encoding_) {
    if (provisional) {
      check_ahead_ = std::make_unique<CheckAhead>(path_, encoding_, judged_);
    }
    bool drop_mark = row().drops_utf8_mark && encoding_ == Encoding::utf8;
    unmarked_.emplace(*bytes_, drop_mark);
    text = &*unmarked_;
  } else {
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
    if (on_problem == ConvertingSource::OnProblem::stop && size.ok() && *size >= convert_ahead_from) {
      converting_->convert_ahead();
    }
  }
  if (left_out) {
    skipping_.emplace(*text, *left_out);
    text = &*skipping_;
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

Status SourceText::finish_reading() {
  if (!check_ahead_) {
    return {};
  }
  Result<SavedEncoding> whole = check_ahead_->wait();
  if (!whole.ok()) {
    return whole.error();
  }
  if (*whole != saved_) {
    return IoError{ErrorKind::encoding_changed, 0};
  }
  return {};
}

const std::vector<ConversionProblem>& SourceText::noted_problems() const {
  static const std::vector<ConversionProblem> none;
  return converting_ ? converting_->problems() : none;
}

}  // namespace henkan
