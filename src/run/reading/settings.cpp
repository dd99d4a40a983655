/*
 * Reads a settings file into values by key, and works out how a mistyped key differs from the real
 * one. One forward pass drives it: a line at the top of the loop is compared with the keys for
 * near misses, then tested as a key, and a match pulls in the next line as its value. Values, near
 * misses and line numbers share the index of the key table, so their order must agree. Separate
 * lookups turn a value's text into an encoding or a word's place.
 */
#include "run/reading/settings.h"

#include <algorithm>

#include "base/sjis.h"
#include "text/line.h"

namespace henkan {

namespace {

// The pieces point into `text`, which must outlive them. A first byte with no valid second byte
// after it counts as a character of its own, so broken text is still split to its end.
std::vector<std::string_view> characters_of(std::string_view text) {
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t size =
        sjis::is_first_byte(static_cast<unsigned char>(text[i])) && sjis::is_second_byte_at(text, i + 1) ? 2 : 1;
    characters.push_back(text.substr(i, size));
    i += size;
  }
  return characters;
}

bool is_a_key(std::string_view line) {
  return std::find(setting_keys.begin(), setting_keys.end(), line) != setting_keys.end();
}

// Notes, for each key, the first line that is nearly it.
void note_near_misses(std::string_view line, std::size_t line_number, Settings& settings) {
  // The header and footer path keys differ in one character; without this, each correct key would
  // be noted as a near miss of the other.
  if (is_a_key(line)) {
    return;
  }
  for (std::size_t k = 0; k < setting_count; ++k) {
    // An optional key after a ';' is put out of use on purpose, as the
    // sample settings do; a required one so is said with its key.
    if (settings.near_misses[k] || (k >= required_setting_count && line.starts_with(';'))) {
      continue;
    }
    if (std::optional<Difference> difference = near_miss_of(line, setting_keys[k])) {
      settings.near_misses[k] = NearMiss{line_number, std::string(line), std::move(*difference)};
    }
  }
}

}  // namespace

std::optional<Difference> near_miss_of(std::string_view line, std::string_view key) {
  // A character is one or two bytes: a line this long has too many.
  if (line.size() > 2 * (key.size() + near_miss_distance)) {
    return std::nullopt;
  }
  std::vector<std::string_view> a = characters_of(key);
  std::vector<std::string_view> b = characters_of(line);
  std::size_t longer = std::max(a.size(), b.size());
  // Each surplus character costs at least one edit, so the table need not be built.
  if (longer - std::min(a.size(), b.size()) > near_miss_distance) {
    return std::nullopt;
  }
  // Edit distance by characters, and back from its end which characters
  // of the key the line changed or left out, and which it has instead or
  // adds.
  std::vector<std::vector<std::size_t>> cost(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    for (std::size_t j = 0; j <= b.size(); ++j) {
      if (i == 0 || j == 0) {
        cost[i][j] = i + j;
        continue;
      }
      std::size_t change = cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cost[i][j] = std::min({change, cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    }
  }
  std::size_t distance = cost[a.size()][b.size()];
  if (distance == 0 || distance > near_miss_distance) {
    return std::nullopt;
  }
  Difference difference;
  std::vector<std::string>& of_key = difference.key_has;
  std::vector<std::string>& of_line = difference.line_has;
  for (std::size_t i = a.size(), j = b.size(); i > 0 || j > 0;) {
    // Walks back along a cheapest path. For key "abc" and line "axcd", 'd' is an addition, 'c'
    // matches, 'b' became 'x': the key has "b", the line "x" and "d" once reversed.
    if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)) {
      if (a[i - 1] != b[j - 1]) {
        of_key.emplace_back(a[i - 1]);
        of_line.emplace_back(b[j - 1]);
      }
      --i;
      --j;
    } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
      of_key.emplace_back(a[--i]);
    } else {
      of_line.emplace_back(b[--j]);
    }
  }
  std::reverse(of_key.begin(), of_key.end());
  std::reverse(of_line.begin(), of_line.end());
  return difference;
}

std::optional<Encoding> encoding_named(std::string_view value) {
  std::string folded;
  for (char c : value) {
    // "Shift-JIS" folds to "shiftjis", "UTF_8" to "utf8".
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

std::optional<std::size_t> word_of(const WordSetting& row, std::string_view value) {
  for (std::size_t k = 0; k < row.words.size(); ++k) {
    // Unused places in a row are empty words; an empty value must not match one.
    if (!row.words[k].empty() && row.words[k] == value) {
      return k;
    }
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
    note_near_misses(without_line_end(line), line_number, settings);
    for (std::size_t k = 0; k < setting_count; ++k) {
      if (!is_line_of(line, setting_keys[k])) {
        continue;
      }
      std::string_view value;
      Result<bool> has_value = reader.next_line(value);
      if (!has_value.ok()) {
        return has_value.error();
      }
      // An earlier value of the same key stays.
      if (!*has_value) {
        return settings;
      }
      ++line_number;
      settings.values[k] = std::string(without_line_end(value));
      settings.value_lines[k] = line_number;
      line = value;
    }
  }
}

}  // namespace henkan
