#include <gtest/gtest.h>

#include <string>

#include "base/sjis.h"

namespace henkan {
namespace {

std::string directory(const std::string& path) { return path.substr(0, sjis::directory_length(path)); }

TEST(DirectorySplit, EndsAtTheLastSeparatorThatIsACharacterOfItsOwn) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\d\\a.txt", "C:\\d\\"},
      {"a.txt", ""},
      {"C:\\d\\", "C:\\d\\"},
      {"\\\\server\\share\\a.txt", "\\\\server\\share\\"},
      {"C:\\d\\\x83\x5C.txt", "C:\\d\\"},                     // ソ.txt
      {"C:\\d\\\x95\x5C", "C:\\d\\"},                         // 表
      {"C:\\\x95\x5C\\a.txt", "C:\\\x95\x5C\\"},              // folder 表
      {"C:\\\x83\x5C\x95\x5C\\\x94\x5C.txt", "C:\\\x83\x5C\x95\x5C\\"},  // ソ表\能.txt
      {"\x83\x5C", ""},
      {"C:\\d\\\x83", "C:\\d\\"},      // a first byte with nothing after it
      {"\xA0\\a", "\xA0\\"},           // half-width katakana is one byte
      {"\x83\x0A\\a", "\x83\x0A\\"},   // a first byte before a byte that cannot follow it
      {"\x81\x81\\a", "\x81\x81\\"},   // a double-byte character whose second byte looks like a first
      {"\x81\x81\x81\\a", ""},         // ... and a first byte after it, whose second byte is 5C
  };
  for (const auto& [path, dir] : cases) {
    EXPECT_EQ(directory(path), dir) << testing::PrintToString(path);
  }
}

TEST(CharacterBoundary, CountsOnlyTheFirstByteRunBeforeThePosition) {
  // text, position, boundary?
  const struct {
    std::string text;
    std::size_t pos;
    bool boundary;
  } cases[] = {
      {"\x83\x41", 1, false},          // ア: 41 is its second byte
      {"A\x41", 1, true},
      {"\x83\x5C\x5C", 1, false},      // ソ then a backslash
      {"\x83\x5C\x5C", 2, true},
      {"\x81\x81\x81\x41", 3, false},  // (81 81)(81 41)
      {"\x81\x81\x41", 2, true},       // (81 81) A
      {"\x83\x0A", 1, true},           // LF never is a second byte
      {"\x83", 1, true},               // the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sjis::is_boundary(c.text, c.pos), c.boundary) << testing::PrintToString(c.text) << " @" << c.pos;
  }
  // The look back stops at a known state: read from a boundary at 1,
  // "81 81 41" is 81 (81 41); read from a pending state at 1, (81 81) 41.
  EXPECT_TRUE(sjis::pending_before("\x81\x81\x41", 1, false, 2));
  EXPECT_FALSE(sjis::pending_before("\x81\x81\x41", 1, true, 2));
  EXPECT_TRUE(sjis::pending_after("\x41\x83", false));
  EXPECT_FALSE(sjis::pending_after("\x83\x41", false));
  EXPECT_FALSE(sjis::pending_after("\x41", true));   // pairs with the byte before
  EXPECT_TRUE(sjis::pending_after("\x0A\x83", true));
  EXPECT_TRUE(sjis::pending_after("", true));
}

}  // namespace
}  // namespace henkan
