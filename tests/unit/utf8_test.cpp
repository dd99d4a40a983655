/*
 * Checks the UTF-8 helpers on fixed tables of byte strings and on random text. Two implementations
 * of the whole-character test are held to the same answers, first against known results and then
 * against each other. Decoding, conversion to UTF-16 and the display of stray bytes are checked
 * apart from that, and each table row carries a name that is printed when it fails.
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
  // Literals such as "a\x82" "b" are split because a hex escape would take the following b as
  // another digit. Fifteen x's put E3 at index 15, so its continuation bytes land at 16 and 17, in
  // the next block.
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
  // Order matters: the first five pieces are whole characters, the last three are not.
  const std::vector<std::string> pieces = {"a", " ", "\xE3\x81\x82", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x82",
                                           "\xE3", "\xFF"};
  std::mt19937 random(1214);
  for (int round = 0; round < 20000; ++round) {
    // Mostly whole characters, sometimes a broken one.
    std::vector<std::string> from(pieces.begin(), pieces.begin() + (round % 3 == 0 ? 8 : 5));
    std::string text = random_characters(random, from, 0, 40);
    // Only agreement is checked, since broken pieces can join into a whole character: E3, 82, 82
    // in a row is one.
    ASSERT_EQ(utf8::has_whole_characters(text), utf8::has_whole_characters_plainly(text))
        << testing::PrintToString(text);
  }
}

TEST(Utf8, DecodesOnlyWellFormedCharacters) {
  const struct {
    const char* name;
    std::string text;
    char32_t c;
    std::size_t size;
  } cases[] = {
      {"ASCII", "a", U'a', 1},
      {"two bytes", "\xC3\xA9", U'\u00E9', 2},
      {"three bytes", "\xE3\x81\x82", U'\u3042', 3},
      {"four bytes", "\xF0\xA0\xAE\xB7", U'\U00020BB7', 4},
      {"a continuation byte", "\x82", utf8::not_a_character, 1},
      {"an overlong form", "\xC0\xAF", utf8::not_a_character, 1},
      {"an overlong three-byte form", "\xE0\x80\xAF", utf8::not_a_character, 1},
      {"a surrogate", "\xED\xA0\x80", utf8::not_a_character, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", utf8::not_a_character, 1},
      {"cut short", "\xE3\x81", utf8::not_a_character, 1},
  };
  // A failed decode reports size 1, however many bytes looked related.
  for (const auto& c : cases) {
    utf8::Decoded d = utf8::decode_at(c.text, 0);
    EXPECT_EQ(d.c, c.c) << c.name;
    EXPECT_EQ(d.size, c.size) << c.name;
  }
  // U+20BB7 becomes the surrogate pair D842 DFB7, and the lone FF becomes U+FFFD.
  EXPECT_EQ(utf8::to_utf16("a\xF0\xA0\xAE\xB7\xFF"), u"a\U00020BB7\uFFFD");
}

TEST(Utf8, ShowsBytesThatAreNoCharacterInHexadecimal) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"characters as they are", "/data/Café_𠮷.txt", "/data/Café_𠮷.txt"},
      {"a byte of Latin-1", "Caf\xE9.txt", "Caf\\xE9.txt"},
      {"a character cut short, each byte", "a\xE8\xA8.txt", "a\\xE8\\xA8.txt"},
      {"a continuation byte alone", "\x82", "\\x82"},
  };
  // The doubled backslashes expect a literal \x followed by two uppercase digits.
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::shown(c.text), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace henkan
