#include "run/sources.h"

namespace henkan {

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

SourceText::SourceText(SourceKind kind, Encoding run_encoding, bool checking)
    : kind_(kind), encoding_(row_of(kind).in_run_encoding ? run_encoding : Encoding::shift_jis) {
  if (checking) {
    check_.emplace(encoding_);
  }
}

Status SourceText::open(const std::string& path, ByteBuffer* buffer) {
  HENKAN_ASSERT(!file_);
  Result<platform::File> file = platform::File::open(path, platform::File::Mode::read);
  if (!file.ok()) {
    return file.error();
  }
  file_.emplace(std::move(*file));
  bytes_.emplace(*file_);
  bool drop_mark = row().drops_utf8_mark && encoding_ == Encoding::utf8;
  checked_.emplace(*bytes_, check_ ? &*check_ : nullptr, drop_mark);
  if (buffer) {
    reader_.emplace(*checked_, *buffer);
  } else {
    reader_.emplace(*checked_);
  }
  return {};
}

Status SourceText::encoding_verdict() const { return check_ ? as_status(check_->finish()) : Status(); }

}  // namespace henkan
