#include "run/reading/folder_value.h"

#include "base/sjis.h"
#include "platform/platform.h"
#include "run/reading/input_folders.h"

namespace henkan {

namespace {

bool is_separator_at(std::string_view text, std::size_t i) {
  return text[i] == '/' || text[i] == sjis::separator;
}

// The path without its final separator, which may be the second byte of
// a character only where it is no separator.
std::string_view without_final_separator(std::string_view path) {
  if (!path.empty() && (path.back() == '/' || sjis::directory_length(path) == path.size())) {
    path.remove_suffix(1);
  }
  return path;
}

}  // namespace

FolderValue read_folder_value(std::string_view setting) {
  FolderValue value;
  value.text = as_folder(setting);
  value.absolute = platform::is_absolute_folder(value.text);
  if (value.absolute) {
    return value;
  }
  const std::string_view text = value.text;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (sjis::is_first_byte(b) && sjis::is_second_byte_at(text, i + 1)) {
      ++i;
      continue;
    }
    if (!is_separator_at(text, i)) {
      continue;
    }
    const std::string_view name = text.substr(start, i - start);
    start = i + 1;
    if (name == "..") {
      value.climbs = true;
      value.levels.clear();
      value.names.clear();
      return value;
    }
    if (!name.empty() && name != ".") {
      value.levels.emplace_back(text.substr(0, i + 1));
      value.names.emplace_back(name);
    }
  }
  // as_folder ends every value but the empty one in a separator.
  return value;
}

std::vector<std::string> FolderValue::folders_of_every_level(const std::string& input_folder) const {
  if (levels.empty()) {
    return {for_folder(input_folder)};
  }
  std::vector<std::string> folders;
  for (const std::string& level : levels) {
    folders.push_back(input_folder + level);
  }
  return folders;
}

bool FolderValue::is_last_name_of(std::string_view folder) const {
  const std::string_view value = without_final_separator(text);
  if (absolute || names.size() != 1 || value != names.front()) {
    return false;  // a value of several folders is no one folder's name
  }
  const std::string_view path = without_final_separator(folder);
  const std::string_view name = path.substr(sjis::directory_length(path));
  return platform::name_key(name) == platform::name_key(value);
}

}  // namespace henkan
