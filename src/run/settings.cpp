/*
 * Reads settings as pairs of lines, a key line and then its value line, and turns an encoding's
 * written name into the encoding.
 */
#include "run/settings.h"

#include "text/line.h"

namespace henkan {

// Case, hyphens and underscores do not count: "Shift_JIS" folds to "shiftjis" and is found, while
// an empty or unknown name gives nullopt.
std::optional<Encoding> encoding_named(std::string_view value) {
  std::string folded;
  for (char c : value) {
    if (c == '-' || c == '_') {
      continue;
    }
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (folded == "utf8") {
    return Encoding::utf8;
  }
  if (folded == "shiftjis" || folded == "sjis") {
    return Encoding::shift_jis;
  }
  return std::nullopt;
}

Result<Settings> read_settings(TextReader& reader) {
  Settings settings;
  std::string_view line;
  std::size_t line_number = 0;
  for (;;) {
    Result<bool> more = reader.next_line(line);
    if (!more.ok()) {
      return more.error();
    }
    if (!*more) {
      return settings;
    }
    ++line_number;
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
      ++line_number;
      settings.values[k] = std::string(without_line_end(value));
      settings.value_lines[k] = line_number;
      // The remaining keys are now tested against the value line, so a value that is itself a
      // later key also takes the line after it as that key's value.
      line = value;
    }
  }
}

}  // namespace henkan
