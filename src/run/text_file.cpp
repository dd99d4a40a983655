#include "run/text_file.h"

#include <cstring>

namespace henkan {

Result<std::size_t> CheckedSource::read(char* buffer, std::size_t size) {
  Result<std::size_t> got = source_.read(buffer, size);
  if (!got.ok() || *got == 0) {
    return got;
  }
  // A file's first read holds its first bytes whole, unless the file is
  // shorter than the mark.
  if (at_start_ && drop_utf8_mark_ && std::string_view(buffer, *got).starts_with(utf8_byte_order_mark)) {
    at_start_ = false;
    *got -= utf8_byte_order_mark.size();
    if (*got == 0) {
      return read(buffer, size);  // a read of the mark alone is not the end
    }
    std::memmove(buffer, buffer + utf8_byte_order_mark.size(), *got);
  }
  at_start_ = false;
  // Text mode ends the text at the first 0x1A: what follows is no text.
  if (check_ && !check_->decided() && !text_ended_) {
    std::string_view bytes(buffer, *got);
    std::size_t end = bytes.find('\x1A');
    text_ended_ = end != std::string_view::npos;
    check_->add(bytes.substr(0, end));
  }
  return got;
}

Status as_status(Verdict verdict) {
  switch (verdict) {
    case Verdict::as_expected:
      break;
    case Verdict::utf8:
      return IoError{ErrorKind::utf8_text, 0};
    case Verdict::utf16:
      return IoError{ErrorKind::utf16_text, 0};
    case Verdict::shift_jis:
      return IoError{ErrorKind::shift_jis_text, 0};
  }
  return {};
}

Status finish_writing(TextWriter& writer, platform::File& file) {
  Status written = writer.flush();
  Status closed = file.close();
  return written.ok() ? closed : written;
}

}  // namespace henkan
