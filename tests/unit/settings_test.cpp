/*
 * Checks how read_settings finds keys and their values in a settings file, and how near_miss_of
 * describes a line that is almost a key. Files are put together in memory from the real entries of
 * setting_keys, and values_of turns the result into one short line to compare. A separate test
 * fixes the bytes of the keys themselves. The last tests cover mistyped keys, first as a plain
 * comparison of two strings and then through the whole reader.
 */
#include "run/reading/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_text.h"

namespace henkan {
namespace {

using namespace std::string_literals;

// Each index here is also the index of that key's entry in Settings::values and near_misses, so
// the order of the table matters to every expected string below.
const std::string ext = std::string(setting_keys[0]);
const std::string head = std::string(setting_keys[1]);
const std::string foot = std::string(setting_keys[2]);
const std::string rules = std::string(setting_keys[3]);
const std::string out = std::string(setting_keys[4]);
const std::string encoding = std::string(setting_keys[5]);

// The values as one line: absent ones as "-", the others in brackets; the
// encoding, which may be left out, only when it is there.
std::string values_of(const std::string& file) {
  StringSource source(file);
  TextReader reader(source);
  Result<Settings> settings = read_settings(reader);
  if (!settings.ok()) {
    return "read error";
  }
  std::string shown;
  for (std::size_t k = 0; k < setting_count; ++k) {
    const std::optional<std::string>& value = settings->values[k];
    // Positions below required_setting_count are shown even when absent, so a value's place tells
    // its key: "[txt]----" is the first of five. Later ones appear only when set.
    if (k < required_setting_count || value) {
      // The brackets keep an empty value, "[]", apart from an absent one, "-".
      shown += value ? "[" + *value + "]" : "-";
    }
  }
  return shown;
}

// Ends every line, the last included, with `line_end`. A row that needs a last line without an end
// adds it to the result with +.
std::string pairs(std::initializer_list<std::string> lines, const char* line_end = "\r\n") {
  std::string file;
  for (const std::string& line : lines) {
    file += line + line_end;
  }
  return file;
}

TEST(SettingsReader, ReadsKeysAndTheirValueLines) {
  const std::string all = pairs({"a note", ext, "html", head, "h\\head.txt", foot, "f.txt", rules, "r.txt", out,
                                 "out\\"});
  // A value line that is itself a key counts as that key only if the key comes later in
  // setting_keys. With head, foot, "f", the line `foot` is the value of head and then takes "f" as
  // its own. With foot, head, "h", the line `head` is only a value and "h" sets nothing.
  const struct {
    const char* name;
    std::string file;
    std::string values;  // as values_of shows them
  } cases[] = {
      {"every key, CR LF", all, "[html][h\\head.txt][f.txt][r.txt][out\\]"},
      {"every key, LF", pairs({ext, "html", head, "h", foot, "f", rules, "r", out, "o"}, "\n"), "[html][h][f][r][o]"},
      {"empty", "", "-----"},
      {"the last value keeps its last byte without a line end", pairs({ext}) + "NOCHANGE", "[NOCHANGE]----"},
      {"the last value ends in a backslash", pairs({out}) + "out\\", "----[out\\]"},
      {"a key on the last line sets nothing", pairs({ext}), "-----"},
      {"a key on the last line keeps an earlier value", pairs({ext, "html", ext}), "[html]----"},
      {"a later key wins", pairs({ext, "html", ext, "txt"}), "[txt]----"},
      {"a value line that is a later key is that key too", pairs({head, foot, "f"}), "-[" + foot + "][f]--"},
      {"a value line that is an earlier key is only a value", pairs({foot, head, "h"}), "--[" + head + "]--"},
      {"keys match as whole lines only, their value lines skipped", pairs({ext + " ", "html", " " + ext, "htm"}),
       "-----"},
      {"an empty value", pairs({ext, ""}), "[]----"},
      {"values keep NUL and long lines", pairs({ext, "a\0b"s, head, std::string(3000, 'x')}),
       "[a\0b]["s + std::string(3000, 'x') + "]---"},
      {"values keep a lone CR", pairs({ext, "x\ry"}), "[x\ry]----"},
      {"the encoding, after the others in the order", pairs({encoding, "UTF-8", ext, "html"}), "[html]----[UTF-8]"},
      {"the encoding as a value line", pairs({out, encoding, "Shift_JIS"}), "----[" + encoding + "][Shift_JIS]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(values_of(c.file), c.values) << c.name;
  }
}

// The other tests build their files from setting_keys, so a wrong byte in a key would pass there
// unnoticed. Here the keys are compared with bytes written out in full.
TEST(SettingsReader, KeysAreTheBytesFilesInTheFieldHold) {
  EXPECT_EQ(setting_keys[0],
            "\x40\x8A\x67\x92\xA3\x8E\x71\x28\x96\xB3\x95\xCF\x8A\xB7\x82\xCC\x8F\xEA\x8D\x87\x82\xCD\xA2\x4E\x4F\x43"
            "\x48\x41\x4E\x47\x45\xA3\x29");
  EXPECT_EQ(setting_keys[1], "\x40\x83\x77\x83\x62\x83\x5E\x81\x5B\x83\x70\x83\x58");
  EXPECT_EQ(setting_keys[2], "\x40\x83\x74\x83\x62\x83\x5E\x81\x5B\x83\x70\x83\x58");
  EXPECT_EQ(setting_keys[3], "\x40\x95\xCF\x8A\xB7\x83\x70\x83\x58");
  EXPECT_EQ(setting_keys[4], "\x40\x8F\x6F\x97\xCD\x83\x74\x83\x48\x83\x8B\x83\x5F");
  EXPECT_EQ(setting_keys[5], "\x40\x95\xB6\x8E\x9A\x83\x52\x81\x5B\x83\x68");  // @文字コード
  EXPECT_EQ(setting_keys[6], "\x40\x96\xDA\x8E\x9F\x83\x70\x83\x58");  // @目次パス
  EXPECT_EQ(setting_keys[static_cast<std::size_t>(Setting::link)], "\x40\x83\x8A\x83\x93\x83\x4E");  // @リンク
  EXPECT_EQ(settings_file_name, "\x90\xDD\x92\xE8\x5C\x8A\xEE\x96\x7B\x90\xDD\x92\xE8\x2E\x69\x6E\x69");
}

}  // namespace
}  // namespace henkan

namespace henkan {
namespace {

// ダ, タ, 「, 」 in Shift-JIS; ｢ and ｣ are single bytes.
const std::string da = "\x83\x5F";
const std::string ta = "\x83\x5E";

TEST(SettingsReader, FindsALineThatIsNearlyAKey) {
  const std::string header_key(setting_keys[1]);
  const std::string extension_key(setting_keys[0]);
  using Characters = std::vector<std::string>;
  const struct {
    const char* name;
    std::string line;
    std::string key;
    // First the characters only the line has, then those only the key has. Up to two characters
    // may differ; three, or none at all, give nullopt.
    std::optional<Difference> difference;
  } rows[] = {
      {"ダ for タ", "@\x83\x77\x83\x62" + da + "\x81\x5B\x83\x70\x83\x58", header_key, Difference{{da}, {ta}}},
      {"full-width brackets for half-width",
       "@\x8A\x67\x92\xA3\x8E\x71(\x96\xB3\x95\xCF\x8A\xB7\x82\xCC\x8F\xEA\x8D\x87\x82\xCD\x81\x75NOCHANGE\x81\x76)",
       extension_key, Difference{{"\x81\x75", "\x81\x76"}, {"\xA2", "\xA3"}}},
      {"a blank after it", header_key + " ", header_key, Difference{{" "}, {}}},
      {"no @", header_key.substr(1), header_key, Difference{{}, {"@"}}},
      {"one changed, one left out", "@\x83\x77\x83\x62" + da + "\x83\x70\x83\x58", header_key,
       Difference{{da}, Characters{ta, "\x81\x5B"}}},
      {"the key itself", header_key, header_key, std::nullopt},
      {"three characters off", "@\x83\x77" + da + da + "\x81\x5B\x83\x70", header_key, std::nullopt},
      {"a value", "html", header_key, std::nullopt},
  };
  // The comparison has to go by characters, not bytes: ダ is 83 5F and タ is 83 5E, so a comparison
  // of bytes would report half a character.
  for (const auto& row : rows) {
    EXPECT_EQ(near_miss_of(row.line, row.key), row.difference) << row.name;
  }
}

TEST(SettingsReader, NotesTheFirstNearLineOfEachKeyButNeverAnotherKey) {
  // @フッターパス is one character from @ヘッターパス, and a key of its own.
  const std::string near_header = "@\x83\x77\x83\x62" + da + "\x81\x5B\x83\x70\x83\x58";
  StringSource source("comment\r\n" + foot + "\r\nf.html\r\n" + near_header + "\r\nh.html\r\n" + near_header + "\r\n");
  TextReader reader(source);
  Result<Settings> settings = read_settings(reader);
  ASSERT_TRUE(settings.ok());
  // A near miss is only reported: the line after it does not become the value.
  EXPECT_FALSE(settings->values[1].has_value());
  // An ASSERT, since the lines below read through the optional.
  ASSERT_TRUE(settings->near_misses[1].has_value());
  EXPECT_EQ(settings->near_misses[1]->line, 4u);
  EXPECT_EQ(settings->near_misses[1]->text, near_header);
}

}  // namespace
}  // namespace henkan
