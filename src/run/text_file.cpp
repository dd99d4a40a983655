#include "run/text_file.h"

namespace henkan {

Result<platform::File> open_for_appending(std::string_view sjis_path) {
  Result<platform::File> file = platform::File::open(sjis_path, platform::File::Mode::update);
  if (!file.ok()) {
    return file;
  }
  Result<std::uint64_t> size = file->size();
  if (!size.ok()) {
    return size.error();
  }
  if (*size > 0) {
    char last = 0;
    Result<std::size_t> got = file->read_at(*size - 1, &last, 1);
    if (!got.ok()) {
      return got.error();
    }
    if (*got == 1 && last == '\x1A') {
      if (Status cut = file->truncate(*size - 1); !cut.ok()) {
        return cut.error();
      }
    }
  }
  if (Status moved = file->seek_to_end(); !moved.ok()) {
    return moved.error();
  }
  return file;
}

Status finish_writing(TextWriter& writer, platform::File& file) {
  Status written = writer.flush();
  Status closed = file.close();
  return written.ok() ? closed : written;
}

}  // namespace henkan
