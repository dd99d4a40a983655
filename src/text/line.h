// Tests on one line as TextReader::next_line hands it out: with its LF,
// unless it is the last line of a text that has none.
#pragma once

#include <string_view>

namespace henkan {

// Whether `line` is exactly `text` and a line end.
inline bool is_line_of(std::string_view line, std::string_view text) {
  return line.size() == text.size() + 1 && line.back() == '\n' && line.substr(0, text.size()) == text;
}

inline std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace henkan
