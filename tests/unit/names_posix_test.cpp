#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/names_posix.h"

namespace henkan::platform {
namespace {

TEST(PosixNames, FileSystemNamesBecomeShiftJisWithBackslashes) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/tmp/a.txt", "\\tmp\\a.txt"},
      {"rel/a", "rel\\a"},
      {"/d/ソ表.txt", "\\d\\\x83\x5C\x95\x5C.txt"},
      {"設定/基本設定.ini", "\x90\xDD\x92\xE8\\\x8A\xEE\x96\x7B\x90\xDD\x92\xE8.ini"},
      {"ｱ", "\xB1"},
      {"a\\b", std::nullopt},       // a backslash would read as a separator
      {"😀.txt", std::nullopt},     // no Shift-JIS form
      {"\xFF.txt", std::nullopt},   // not UTF-8
      {"\xE3\x81", std::nullopt},   // cut short
      {"¥100", std::nullopt},       // converts only to a look-alike
      {"‾", std::nullopt},
  };
  for (const auto& [native, sjis] : cases) {
    EXPECT_EQ(sjis_from_native(native), sjis) << native;
  }
}

TEST(PosixNames, ShiftJisNamesBecomeFileSystemNames) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"\\tmp\\a.txt", "/tmp/a.txt"},
      {"\\d\\\x83\x5C\x95\x5C.txt", "/d/ソ表.txt"},
      {"\x83\x5C\\\x83\x5C", "ソ/ソ"},
      {"", ""},
      {std::string("a\0b", 3), std::nullopt},  // would name another file
      {"\x83", std::nullopt},                  // a first byte alone
      {"\xA0", std::nullopt},                  // no character
  };
  for (const auto& [sjis, native] : cases) {
    EXPECT_EQ(native_from_sjis(sjis), native) << testing::PrintToString(sjis);
  }
}

}  // namespace
}  // namespace henkan::platform
