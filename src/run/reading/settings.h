// The settings file: Japanese keys, each a whole line, each followed by its
// value on the next line. Everything else in the file is ignored.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "text/encoding.h"
#include "text/text_io.h"

namespace henkan {

enum class Setting {
  extension,
  header_path,
  footer_path,
  rules_path,
  output_folder,
  encoding,
  index_path,
  index_order,
  title_line,
  sub_folders,
  link,
};

inline constexpr std::size_t setting_count = 11;
// The first five; the others may be left out.
inline constexpr std::size_t required_setting_count = 5;

// The keys as Shift-JIS bytes, in the order a line is tested against them.
inline constexpr std::array<std::string_view, setting_count> setting_keys = {
    // @拡張子(無変換の場合は｢NOCHANGE｣), with the half-width brackets A2 and A3
    "@\x8A\x67\x92\xA3\x8E\x71(\x96\xB3\x95\xCF\x8A\xB7\x82\xCC\x8F\xEA\x8D\x87\x82\xCD\xA2NOCHANGE\xA3)",
    // @ヘッターパス
    "@\x83\x77\x83\x62\x83\x5E\x81\x5B\x83\x70\x83\x58",
    // @フッターパス
    "@\x83\x74\x83\x62\x83\x5E\x81\x5B\x83\x70\x83\x58",
    // @変換パス
    "@\x95\xCF\x8A\xB7\x83\x70\x83\x58",
    // @出力フォルダ
    "@\x8F\x6F\x97\xCD\x83\x74\x83\x48\x83\x8B\x83\x5F",
    // @文字コード
    "@\x95\xB6\x8E\x9A\x83\x52\x81\x5B\x83\x68",
    // @目次パス
    "@\x96\xDA\x8E\x9F\x83\x70\x83\x58",
    // @目次の順
    "@\x96\xDA\x8E\x9F\x82\xCC\x8F\x87",
    // @見出しの行
    "@\x8C\xA9\x8Fo\x82\xB5\x82\xCC\x8Ds",
    // @サブフォルダ, spelled as @出力フォルダ is
    "@\x83T\x83u\x83t\x83H\x83\x8B\x83_",
    // @リンク: the template an address in the body becomes
    "@\x83\x8A\x83\x93\x83\x4E",
};

// The order an index lists its pages in, and 前/次 follow: @目次の順, in
// the order of its words below.
enum class IndexOrder {
  by_name,       // 名前順, the default: the order folders list names in
  newest_first,  // 新しい順: by the input's modification time, ties by name
};

// The optional keys whose value is one of a few words (Shift-JIS); a value
// is read as its place among them, and any other refuses the run.
struct WordSetting {
  Setting setting;
  std::array<std::string_view, 2> words;  // those it takes, the rest empty
};
inline constexpr std::array<WordSetting, 3> word_settings = {{
    // 名前順, 新しい順
    {Setting::index_order, {"\x96\xBC\x91O\x8F\x87", "\x90V\x82\xB5\x82\xA2\x8F\x87"}},
    // 本文に入れない: the title's line is left out of the body
    {Setting::title_line, {"\x96{\x95\xB6\x82\xC9\x93\xFC\x82\xEA\x82\xC8\x82\xA2"}},
    // 含める: a folder among the inputs stands for its sub-folders' text files too
    {Setting::sub_folders, {"\x8A\xDC\x82\xDF\x82\xE9"}},
}};

// The place of `value` among the words `row` takes; nothing for another.
std::optional<std::size_t> word_of(const WordSetting& row, std::string_view value);

// The encoding a value of @文字コード names, the encoding the run writes
// its outputs in (and matches its rules in): UTF-8 or Shift_JIS, in any
// letter case, with or without '-' or '_' (utf8, Shift-JIS, SJIS);
// nothing for any other value.
std::optional<Encoding> encoding_named(std::string_view value);

// The settings file's name under the program's folder: 設定\基本設定.ini
inline constexpr std::string_view settings_file_name = "\x90\xDD\x92\xE8\x5C\x8A\xEE\x96\x7B\x90\xDD\x92\xE8.ini";

// Where a line differs from a key, character by character: what the line
// has in the key's place (or adds), and what the key has there (or the
// line lacks); either may be empty, never both.
struct Difference {
  std::vector<std::string> line_has;
  std::vector<std::string> key_has;
  friend bool operator==(const Difference&, const Difference&) = default;
};

// A line that is nearly a key, but not quite: what a user who retyped or
// "corrected" a key wrote.
struct NearMiss {
  std::size_t line = 0;  // from 1
  std::string text;
  Difference difference;
};

// At most this many characters inserted, removed or changed make a line
// nearly a key.
inline constexpr std::size_t near_miss_distance = 2;

// How `line` differs from `key`, where it is nearly that key; nothing
// where it differs more (or not at all). Both Shift-JIS, compared by
// character.
std::optional<Difference> near_miss_of(std::string_view line, std::string_view key);

struct Settings {
  std::array<std::optional<std::string>, setting_count> values;
  // For each key, the first line that is nearly it and no key itself (for
  // an optional key, none that starts with ';', a key put out of use).
  std::array<std::optional<NearMiss>, setting_count> near_misses;
  // The line each value was taken from, from 1; 0 where none was.
  std::array<std::size_t, setting_count> value_lines{};

  // Whether line `line` holds a value that is used (a later one replaces
  // an earlier of the same key): only those lines matter.
  bool is_value_line(std::size_t line) const {
    for (std::size_t taken : value_lines) {
      if (taken == line) {
        return true;
      }
    }
    return false;
  }

  const std::optional<std::string>& operator[](Setting setting) const {
    return values[static_cast<std::size_t>(setting)];
  }
};

// Reads keys and values. A line that equals a key takes the next line as
// that key's value, and the value line is then tested against the keys
// after it in the order; a later occurrence of a key wins. A key on the
// last line, with no line after it, sets nothing.
Result<Settings> read_settings(TextReader& reader);

}  // namespace henkan
