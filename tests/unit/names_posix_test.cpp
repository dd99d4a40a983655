/*
 * Converts file names between the file system's UTF-8 with slashes and Shift-JIS with backslashes,
 * one table for either direction, and checks what is reported of a name that will not convert.
 * sjis_from_native and native_from_sjis answer std::nullopt instead of an approximate name, so
 * that a result leads to the same file. fault_of takes such a native name and points at the first
 * character or byte in the way.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/names_posix.h"

namespace henkan::platform {
namespace {

TEST(PosixNames, FileSystemNamesBecomeShiftJisWithBackslashes) {
  const struct {
    const char* name;
    std::string native;
    std::optional<std::string> sjis;
  } cases[] = {
      {"an absolute path", "/tmp/a.txt", "\\tmp\\a.txt"},
      {"a relative path", "rel/a", "rel\\a"},
      {"ソ表, whose second bytes are 5C", "/d/ソ表.txt", "\\d\\\x83\x5C\x95\x5C.txt"},
      {"the settings file", "設定/基本設定.ini", "\x90\xDD\x92\xE8\\\x8A\xEE\x96\x7B\x90\xDD\x92\xE8.ini"},
      {"half-width katakana", "ｱ", "\xB1"},
      {"a backslash would read as a separator", "a\\b", std::nullopt},
      {"no Shift-JIS form", "😀.txt", std::nullopt},
      {"not UTF-8", "\xFF.txt", std::nullopt},
      {"cut short", "\xE3\x81", std::nullopt},
      {"¥ converts only to a look-alike", "¥100", std::nullopt},
      {"‾ converts only to a look-alike", "‾", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sjis_from_native(c.native), c.sjis) << c.name;
  }
}

TEST(PosixNames, ShiftJisNamesBecomeFileSystemNames) {
  const struct {
    const char* name;
    // A NUL inside needs the length given, since a string built from the literal alone would end
    // before it: std::string("a\0b", 3) holds three bytes, not one.
    std::string sjis;
    std::optional<std::string> native;
  } cases[] = {
      {"an absolute path", "\\tmp\\a.txt", "/tmp/a.txt"},
      {"ソ表, whose second bytes are 5C", "\\d\\\x83\x5C\x95\x5C.txt", "/d/ソ表.txt"},
      {"a folder ソ", "\x83\x5C\\\x83\x5C", "ソ/ソ"},
      {"empty", "", ""},
      {"a NUL would name another file", std::string("a\0b", 3), std::nullopt},
      {"a first byte alone", "\x83", std::nullopt},
      {"no character", "\xA0", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(native_from_sjis(c.sjis), c.native) << c.name;
  }
}

// What a message says of a name without a Shift-JIS form.
TEST(PosixNames, FindWhyANameHasNoShiftJisForm) {
  const struct {
    const char* name;
    std::string native;
    // Holds either a character with its code point or, for bytes that are no UTF-8, the first such
    // byte in hex: E8 A8 before a dot gives E8 alone.
    NameFault fault;
  } cases[] = {
      {"a character beyond the first plane", "data/𠮷野家.txt", {"𠮷", 0x20BB7, ""}},
      {"the first of two", "Café_😀.txt", {"é", 0xE9, ""}},
      {"a look-alike is no form", "¥100.txt", {"¥", 0xA5, ""}},
      {"bytes that are no UTF-8", "a\xFF\xFE.txt", {"", 0, "FF"}},
      {"a character cut short", "\xE8\xA8.txt", {"", 0, "E8"}},
      {"a backslash, the separator of Shift-JIS names", "a\\b.txt", {"\\", 0x5C, ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fault_of(c.native), c.fault) << c.name;
  }
}

}  // namespace
}  // namespace henkan::platform
