/*
 * Pins down how Shift-JIS text is read by character where a byte alone says too little: 5C is a
 * backslash on its own but also the second byte of characters such as 表. One table checks the
 * folder part of paths, the other whether a position falls between two characters. The checks
 * after it hand the scan a starting state directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/sjis.h"

namespace henkan {
namespace {

std::string directory(const std::string& path) { return path.substr(0, sjis::directory_length(path)); }

// Bytes pair from the left. 81 81 81 5C reads as (81 81)(81 5C), so its 5C is no separator and the
// folder is empty, while in 81 81 5C the 5C stands alone and ends the folder.
TEST(DirectorySplit, EndsAtTheLastSeparatorThatIsACharacterOfItsOwn) {
  const struct {
    const char* name;
    std::string path;
    std::string directory;
  } cases[] = {
      {"a file in a folder", "C:\\d\\a.txt", "C:\\d\\"},
      {"a bare name", "a.txt", ""},
      {"a folder", "C:\\d\\", "C:\\d\\"},
      {"a share", "\\\\server\\share\\a.txt", "\\\\server\\share\\"},
      {"ソ.txt", "C:\\d\\\x83\x5C.txt", "C:\\d\\"},
      {"表", "C:\\d\\\x95\x5C", "C:\\d\\"},
      {"folder 表", "C:\\\x95\x5C\\a.txt", "C:\\\x95\x5C\\"},
      {"ソ表\\能.txt", "C:\\\x83\x5C\x95\x5C\\\x94\x5C.txt", "C:\\\x83\x5C\x95\x5C\\"},
      {"ソ alone", "\x83\x5C", ""},
      {"a first byte with nothing after it", "C:\\d\\\x83", "C:\\d\\"},
      {"half-width katakana is one byte", "\xA0\\a", "\xA0\\"},
      {"a first byte before a byte that cannot follow it", "\x83\x0A\\a", "\x83\x0A\\"},
      {"a double-byte character whose second byte looks like a first", "\x81\x81\\a", "\x81\x81\\"},
      {"and a first byte after it, whose second byte is 5C", "\x81\x81\x81\\a", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directory(c.path), c.directory) << c.name;
  }
}

// A byte that cannot be a first byte ends a character however it is read, so only the run of
// first-byte values right before the position matters. An odd run, as in 81 81 81 before 41,
// leaves a character open; an even one does not. The byte at the position must also fit as a
// second byte, so 83 before LF is still a boundary.
TEST(CharacterBoundary, CountsOnlyTheFirstByteRunBeforeThePosition) {
  const struct {
    const char* name;
    std::string text;
    std::size_t pos;
    bool boundary;
  } cases[] = {
      {"ア: 41 is its second byte", "\x83\x41", 1, false},
      {"between two single bytes", "A\x41", 1, true},
      {"inside ソ", "\x83\x5C\x5C", 1, false},
      {"after ソ, before a backslash", "\x83\x5C\x5C", 2, true},
      {"inside the second of (81 81)(81 41)", "\x81\x81\x81\x41", 3, false},
      {"after (81 81), before A", "\x81\x81\x41", 2, true},
      {"LF is never a second byte", "\x83\x0A", 1, true},
      {"the end", "\x83", 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sjis::is_boundary(c.text, c.pos), c.boundary) << c.name;
  }
  // The look back stops at a known state: read from a boundary at 1,
  // "81 81 41" is 81 (81 41); read from a pending state at 1, (81 81) 41.
  EXPECT_TRUE(sjis::pending_before("\x81\x81\x41", 1, false, 2));
  EXPECT_FALSE(sjis::pending_before("\x81\x81\x41", 1, true, 2));
  EXPECT_TRUE(sjis::pending_after("\x41\x83", false));
  EXPECT_FALSE(sjis::pending_after("\x83\x41", false));
  EXPECT_FALSE(sjis::pending_after("\x41", true));   // pairs with the byte before
  // 0A cannot complete the open character, so it counts by itself and the 83 after it opens a new
  // one.
  EXPECT_TRUE(sjis::pending_after("\x0A\x83", true));
  // An empty piece passes the state on unchanged.
  EXPECT_TRUE(sjis::pending_after("", true));
}

}  // namespace
}  // namespace henkan
