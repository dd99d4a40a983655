#include "run/settings.h"

#include "text/line.h"

namespace henkan {

Result<Settings> read_settings(TextReader& reader) {
  Settings settings;
  std::string_view line;
  for (;;) {
    Result<bool> more = reader.next_line(line);
    if (!more.ok()) {
      return more.error();
    }
    if (!*more) {
      return settings;
    }
    for (std::size_t k = 0; k < setting_count; ++k) {
      if (!is_line_of(line, setting_keys[k])) {
        continue;
      }
      std::string_view value;
      Result<bool> has_value = reader.next_line(value);
      if (!has_value.ok()) {
        return has_value.error();
      }
      if (!*has_value) {
        return settings;
      }
      settings.values[k] = std::string(without_line_end(value));
      line = value;
    }
  }
}

}  // namespace henkan
