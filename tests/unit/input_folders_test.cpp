// Folders among the inputs: which names are text files, the order Windows
// keeps names in, and the output folder value read as a folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/reading/folder_value.h"
#include "run/reading/input_folders.h"

namespace henkan {
namespace {

TEST(InputFolders, TakeNamesEndingInTxtAsTextFiles) {
  const struct {
    const char* name;
    std::string file;
    bool text;
  } rows[] = {
      {"lower case", "a.txt", true},      {"upper case", "A.TXT", true},     {"mixed case", "a.TxT", true},
      {"only the extension", ".txt", true}, {"another extension", "a.csv", false}, {"txt without a dot", "atxt", false},
      {"a later extension", "a.txt.bak", false}, {"a kanji name", "\x95\x5C.txt", true},  // 表.txt
  };
  for (const auto& row : rows) {
    EXPECT_EQ(is_text_file_name(row.file), row.text) << row.name;
  }
}

// Names compare by their UTF-16 code units after upper-casing. In x.a.txt the a (61) becomes A
// (41) and so goes before _ (5F), which it would follow as it stands. Digits have no value as
// numbers: v10 goes before v2 because 1 is less than 2, and after v1 because the dot (2E) is less
// than 0 (30).
TEST(InputFolders, OrderNamesAsWindowsKeepsThem) {
  const struct {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> ordered;
  } rows[] = {
      {"letters upper-cased, so before '_' ", {"x._.txt", "x.a.txt"}, {"x.a.txt", "x._.txt"}},
      {"letter case ignored", {"b.txt", "A.txt", "C.txt"}, {"A.txt", "b.txt", "C.txt"}},
      {"versions", {"report.v2.txt", "report.v10.txt", "report.v1.txt"},
       {"report.v1.txt", "report.v10.txt", "report.v2.txt"}},
      // α (83 BF, U+03B1) before ア (83 41, U+30A2): code units, not bytes.
      {"UTF-16 code units, not Shift-JIS bytes", {"\x83\x41.txt", "\x83\xBF.txt"}, {"\x83\xBF.txt", "\x83\x41.txt"}},
      // ｂ (82 82) and Ａ (82 60) full width; β (83 C0) and Α (83 9F).
      {"full-width letters upper-cased", {"\x82\x82.txt", "\x82\x60.txt"}, {"\x82\x60.txt", "\x82\x82.txt"}},
      {"Greek upper-cased", {"\x83\xC0.txt", "\x83\x9F.txt"}, {"\x83\x9F.txt", "\x83\xC0.txt"}},
      {"equal keys keep their order", {"a.txt", "A.txt"}, {"a.txt", "A.txt"}},
  };
  for (const auto& row : rows) {
    // The sort works in place and the row is const, so it gets a copy. For a.txt and A.txt, whose
    // keys are equal, the order given is the order expected, which takes a stable sort.
    std::vector<std::string> names = row.given;
    sort_in_name_order(names);
    EXPECT_EQ(names, row.ordered) << row.name;
  }
}

// A backslash is added unless the value already ends in a separator, and a forward slash is kept
// as it is. The end has to be found by characters, not bytes: 95 5C is one character, so it still
// gets a separator, while 95 5C 5C already has one. An empty value stays empty, as a lone
// separator would name a root.
TEST(InputFolders, ReadTheOutputFolderValueAsAFolder) {
  const struct {
    const char* name;
    std::string value;
    std::string folder;
  } rows[] = {
      {"with its separator", "out\\", "out\\"},
      {"without", "out", "out\\"},
      {"with a forward slash", "out/", "out/"},
      {"ending in a character whose second byte is the separator", "\x8F\x6F\x97\xCD\x95\x5C", "\x8F\x6F\x97\xCD\x95\x5C\\"},
      {"that character and a separator", "\x95\x5C\\", "\x95\x5C\\"},
      {"a kana ending in the separator byte", "\x83\x5C", "\x83\x5C\\"},
      {"a folder beside", "..\\pages", "..\\pages\\"},
      {"empty: the inputs' own folder", "", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(as_folder(row.value), row.folder) << row.name;
  }
}

// The folder's last name must equal the value's single name as a whole, so outs is not out. A
// value of two levels, pages\out\, does not name docs\out, though the last names agree. A
// separator at the end of the folder makes no difference, and the second byte of 95 5C is not
// taken for one.
TEST(InputFolders, KnowAFolderNamedAsTheOutputFolder) {
  const struct {
    const char* name;
    std::string folder;
    std::string value;
    bool named;
  } rows[] = {
      {"its name", "C:\\docs\\out", "out\\", true},
      {"with a separator", "docs\\out\\", "out\\", true},
      {"another name", "docs\\outs", "out\\", false},
      {"a value of two folders", "docs\\out", "pages\\out\\", false},
      {"an empty value", "docs", "", false},
      {"a name ending in the separator byte", "docs\\\x95\x5C", "\x95\x5C\\", true},
      {"the folder itself ends in that byte", "\x95\x5C", "\x95\x5C\\", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(read_folder_value(row.value).is_last_name_of(row.folder), row.named) << row.name;
  }
}

}  // namespace
}  // namespace henkan

namespace henkan {
namespace {

// A question mark may match nothing only before a dot or at the end of the pattern: a?.txt takes
// a.txt, but a?c refuses ac. A star before a dot reaches no further than the name's last dot: with
// *.txt it takes a.b of a.b.txt, while in a.txt.bak what is left is .bak and fails. A dot in the
// pattern can also match the end of a name, so *. takes README.
TEST(InputFolders, MatchWildcardsAsWindowsDoes) {
  const struct {
    const char* name;
    std::string file;
    std::string pattern;
    bool matches;
  } rows[] = {
      {"a star", "report.txt", "*.txt", true},
      {"letter case ignored", "REPORT.TXT", "*.txt", true},
      {"another extension", "report.csv", "*.txt", false},
      {"a longer extension", "report.txtx", "*.txt", false},
      {"a question mark is one character", "a1.txt", "a?.txt", true},
      {"not two", "a12.txt", "a?.txt", false},
      {"or none before a dot", "a.txt", "a?.txt", true},
      {"question marks before a dot, fewer used", "ab.txt", "a???.txt", true},
      {"or none at the end", "memo", "memo??", true},
      {"not none inside a name", "ac", "a?c", false},
      {"star dot: a name without an extension", "README", "*.", true},
      {"star dot: not one with an extension", "a.txt", "*.", false},
      {"a star before a dot stops at the last dot", "a.b.txt", "*.txt", true},
      {"a star before a dot, not past the last", "a.txt.bak", "*.txt", false},
      // 議事録.2026.txt and 議事*.txt
      {"a star after kanji", "\x8B\x63\x8E\x96\x98\x5E.2026.txt", "\x8B\x63\x8E\x96*.txt", true},
      {"kanji before", "\x95\x5C.txt", "*.txt", true},  // 表.txt
      {"star dot star matches a name without a dot", "README", "*.*", true},
      {"dot star matches the name without it", "memo", "memo.*", true},
      {"two stars", "a.b.c", "*.*.*", true},
      {"fewer characters at the end", "ab", "???", true},
      {"at most as many as there are", "abcd", "???", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(matches_wildcard(row.file, row.pattern), row.matches) << row.name;
  }
}

TEST(InputFolders, ReadTheOutputFolderValueOnce) {
  const struct {
    const char* what;
    std::string value;
    std::vector<std::string> levels;
    std::vector<std::string> names;
    bool climbs = false;
  } rows[] = {
      {"one level", "out\\", {"out\\"}, {"out"}},
      {"one level without its separator", "out", {"out\\"}, {"out"}},
      {"two levels", "out\\html\\", {"out\\", "out\\html\\"}, {"out", "html"}},
      {"forward slashes", "out/html/", {"out/", "out/html/"}, {"out", "html"}},
      // 出力\表\ (表 ends in the separator's byte)
      {"a name ending in the separator's byte", "\x8F\x6F\x97\xCD\\\x95\x5C\\",
       {"\x8F\x6F\x97\xCD\\", "\x8F\x6F\x97\xCD\\\x95\x5C\\"}, {"\x8F\x6F\x97\xCD", "\x95\x5C"}},
      {"a dot level", ".\\out\\", {".\\out\\"}, {"out"}},
      {"climbing out of the input's folder", "..\\pages\\", {}, {}, true},
      {"climbing back in", "out\\..\\pages\\", {}, {}, true},
      {"the input's own folder", "", {}, {}},
  };
  for (const auto& row : rows) {
    const FolderValue value = read_folder_value(row.value);
    EXPECT_EQ(value.levels, row.levels) << row.what;
    EXPECT_EQ(value.names, row.names) << row.what;
    EXPECT_EQ(value.climbs, row.climbs) << row.what;
    EXPECT_FALSE(value.absolute) << row.what;
    EXPECT_EQ(value.mirrors_folders(), !row.climbs) << row.what;
    // Where an input's pages go, and every level above them there.
    EXPECT_EQ(value.for_folder("in\\"), "in\\" + as_folder(row.value)) << row.what;
    std::vector<std::string> every_level;
    for (const std::string& level : row.levels) {
      every_level.push_back("in\\" + level);
    }
    if (every_level.empty()) {
      every_level.push_back("in\\" + as_folder(row.value));
    }
    EXPECT_EQ(value.folders_of_every_level("in\\"), every_level) << row.what;
  }
  // On Windows a drive or a share is a folder of its own, for every input.
  const FolderValue share = read_folder_value("\\\\server\\share\\");
  // Elsewhere than on Windows the same value is not absolute, so the checks below, which expect
  // the input's folder to be left out of the result, run only where it is.
  EXPECT_EQ(share.absolute, platform::windows_conventions());
  if (share.absolute) {
    EXPECT_EQ(share.for_folder("in\\"), "\\\\server\\share\\");
    EXPECT_TRUE(share.levels.empty() && share.names.empty() && !share.mirrors_folders());
  }
}

}  // namespace
}  // namespace henkan
