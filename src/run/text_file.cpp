#include "run/text_file.h"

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

Status finish_writing(TextWriter& writer, platform::File& file) {
  Status written = writer.flush();
  Status closed = file.close();
  return written.ok() ? closed : written;
}

}  // namespace henkan
