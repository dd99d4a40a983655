#include "run/text_file.h"

namespace henkan {

Status finish_writing(TextWriter& writer, platform::File& file) {
  Status written = writer.flush();
  Status closed = file.close();
  return written.ok() ? closed : written;
}

}  // namespace henkan
