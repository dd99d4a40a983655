/*
 * Checks that two ways of telling whether a text consists of whole UTF-8 characters give the same
 * answer. A table of small texts fixes the right answer for both, with some characters placed
 * across the sixteenth byte. Random texts then compare the two with each other, without knowing
 * which answer is right.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/random_text.h"

namespace henkan {
namespace {

TEST(Utf8, TellsTextOfWholeCharacters) {
  const std::string a = "\xE3\x81\x82";  // あ
  // Fifteen x put the E3 of the next character in the last byte of the first sixteen, and its
  // other two bytes in the next block.
  const struct {
    const char* name;
    std::string text;
    bool whole;
  } cases[] = {
      {"empty", "", true},
      {"plain ASCII", "plain ASCII text", true},
      {"characters of every length", a + a + "a\xC3\xA9\xF0\x9F\x98\x80", true},
      {"cut short", a.substr(0, 2), false},
      {"starts inside a character", a.substr(1), false},
      {"a continuation byte alone", "a\x82" "b", false},
      {"a first byte without its continuation", "\xC3" "a", false},
      {"no first byte announces five", "\xF8\x80\x80\x80\x80", false},
      {"across two blocks of sixteen", std::string(15, 'x') + a, true},
      {"cut short across two blocks", std::string(15, 'x') + a.substr(0, 2), false},
      {"four bytes across two blocks", std::string(14, 'x') + "\xF0\x9F\x98\x80" + std::string(20, 'y'), true},
      {"a continuation byte alone after a block", std::string(16, 'x') + "\x82", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::has_whole_characters(c.text), c.whole) << c.name;
    EXPECT_EQ(utf8::has_whole_characters_plainly(c.text), c.whole) << c.name << ", plainly";
  }
}

TEST(Utf8, SixteenAtATimeAgreesWithThePlainReading) {
  // The order matters: the first five are whole characters and the last three are broken by
  // themselves. Every third round draws from all eight, the others from the first five.
  const std::vector<std::string> pieces = {"a", " ", "\xE3\x81\x82", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x82",
                                           "\xE3", "\xFF"};
  std::mt19937 random(1214);
  for (int round = 0; round < 20000; ++round) {
    // Mostly whole characters, sometimes a broken one.
    std::vector<std::string> from(pieces.begin(), pieces.begin() + (round % 3 == 0 ? 8 : 5));
    std::string text = random_characters(random, from, 0, 40);
    ASSERT_EQ(utf8::has_whole_characters(text), utf8::has_whole_characters_plainly(text))
        << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace henkan
