#include "run/reading/text_file.h"

#include <algorithm>
#include <cstring>

namespace henkan {

Result<std::size_t> MarkDroppingSource::read(char* buffer, std::size_t size) {
  Result<std::size_t> got = source_.read(buffer, size);
  if (!got.ok() || *got == 0 || !at_start_) {
    return got;
  }
  // A file's first read holds its first bytes whole, unless the file is
  // shorter than the mark.
  at_start_ = false;
  if (drop_utf8_mark_ && std::string_view(buffer, *got).starts_with(utf8_byte_order_mark)) {
    *got -= utf8_byte_order_mark.size();
    if (*got == 0) {
      return read(buffer, size);  // a read of the mark alone is not the end
    }
    std::memmove(buffer, buffer + utf8_byte_order_mark.size(), *got);
  }
  return got;
}

Result<std::size_t> SkippingSource::read(char* buffer, std::size_t size) {
  for (;;) {
    // The bytes left out are read into the buffer and dropped.
    const bool in_left_out = at_ >= left_out_.from && at_ < left_out_.to;
    std::uint64_t limit = size;
    if (in_left_out) {
      limit = std::min<std::uint64_t>(size, left_out_.to - at_);
    } else if (at_ < left_out_.from) {
      limit = std::min<std::uint64_t>(size, left_out_.from - at_);
    }
    Result<std::size_t> got = source_.read(buffer, static_cast<std::size_t>(limit));
    if (!got.ok() || *got == 0) {
      return got;
    }
    at_ += *got;
    if (!in_left_out) {
      return got;
    }
  }
}

Status finish_writing(TextWriter& writer, platform::File& file) {
  Status written = writer.flush();
  Status closed = file.close();
  return written.ok() ? closed : written;
}

}  // namespace henkan
