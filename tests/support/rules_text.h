// A rules file's text: one block of five lines a rule, with CR LF line
// ends, as a user's editor saves it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace henkan {

inline std::string rules_file_text(const std::vector<std::pair<std::string, std::string>>& rules) {
  std::string text;
  for (const auto& [pattern, replacement] : rules) {
    text += "@BEFORE\r\n" + pattern + "\r\n@AFTER\r\n" + replacement + "\r\n@END\r\n";
  }
  return text;
}

}  // namespace henkan
