/*
 * Checks that converting text by a list of rules gives what applying the rules one after the other
 * would give, along each way the conversion can take. Tables of small cases come with their
 * results written out; random rules and texts are compared with the plain reading in the support
 * headers. The parameterized tests take their switches from the way under test, and most build a
 * new converter for each text. The tests of blocks keep one converter over several writes, where
 * finish must come before the writer is flushed. Results are compared with LF line ends except
 * where a test is about CR LF.
 */
#include "convert/body_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "support/memory_text.h"
#include "support/conversion_ways.h"
#include "support/plain_links.h"
#include "support/plain_rules.h"
#include "support/random_text.h"
#include "text/cp932.h"
#include "text/encoding_check.h"

namespace henkan {
namespace {

using namespace std::string_literals;

// One conversion with its expected result. The order of the rules is part of the case, as a later
// rule also sees what an earlier one wrote.
struct Case {
  const char* name;
  std::vector<Rule> rules;
  // A std::string so that it can hold NUL. A row with a NUL needs the s suffix on its literal,
  // because a plain literal would be cut off at the NUL when it is made into a string.
  std::string lines;
  std::string result;
};

// Every test runs through every way the conversion can take.
class BodyConverterWays : public testing::TestWithParam<ConversionWay> {
 protected:
  // Refers to the test's parameter, which stays as it is; a test that needs other switches changes
  // a copy, as the one for shared blocks does.
  const Switches& switches() const { return GetParam().switches; }
  std::string convert(const std::vector<Rule>& rules, const std::string& lines,
                      Encoding encoding = Encoding::shift_jis) const {
    // Builds a new converter for each call, so no row can depend on what an earlier one left
    // behind. The text is finished, flushed and turned back from CR LF to LF, which is why the
    // expected results have LF.
    return converted(rules, lines, switches(), encoding);
  }
  // Compares the conversion with the plain reading, and shows the rules
  // where they differ.
  void expect_plain_reading(const std::vector<Rule>& rules, const std::string& text, Encoding encoding) const;
};

// The newline rule works twice. Its pattern, a backslash and an n, is replaced where it stands as
// text, in its turn among the rules; its replacement also goes before the line end after all rules
// are done. So x to y, newline to ; and y to z turn "xx" into "yy", then "zz", and last "zz;". A
// last line without a line end gets no replacement there, but with a newline rule it does get a
// line end, so "a" emptied by a rule becomes "\n".
TEST_P(BodyConverterWays, AppliesRulesInOrderLeftToRightWithoutOverlap) {
  const std::vector<Case> cases = {
      {"later rules rewrite earlier replacements", {{"cat", "dog"}, {"dog", "bird"}}, "cat dog\n", "bird bird\n"},
      {"a replacement is not searched again", {{"a", "aa"}}, "banana\n", "baanaanaa\n"},
      {"occurrences do not overlap", {{"aa", "X"}}, "aaa\n", "Xa\n"},
      {"newline rule before the line end", {{"\\n", "[br]"}}, "one\n", "one[br]\n"},
      {"a last line without line end gets no newline rule", {{"\\n", "[br]"}}, "last line without line end", "last line without line end\n"},
      {"newline rule after every other rule", {{"x", "y"}, {"\\n", ";"}, {"y", "z"}}, "xx\n", "zz;\n"},
      {"newline rule also replaces the text \\n", {{"\\n", ";"}}, "a\\nb\n", "a;b;\n"},
      {"no rules", {}, "any line\n", "any line\n"},
      {"empty replacement deletes", {{"ab", ""}}, "xabyab\n", "xy\n"},
      {"replacements at both ends", {{"ab", "X"}}, "abcab\n", "XcX\n"},
      {"a last line emptied by a rule, without line end", {{"a", ""}, {"\\n", "<br>"}}, "a", "\n"},
      {"no case folding", {{"ABC", "x"}}, "abc\n", "abc\n"},
      {"two newline rules: the first one's replacement goes before line ends", {{"\\n", "1"}, {"\\N", "2"}}, "a\\nb\\Nc\n", "a1b2c1\n"},
      {"whole lines of several at once, NUL as text", {{"\\n", "<br>"}, {"&", "&amp;"}}, "a&b\nc\0d\n\n"s, "a&amp;b<br>\nc\0d<br>\n<br>\n"s},
      {"a NUL pattern", {{"\0"s, "NUL"}}, "a\0b\n"s, "aNULb\n"},
  };
  for (const Case& c : cases) {
    // EXPECT and not ASSERT, so one wrong row does not hide those after it.
    EXPECT_EQ(convert(c.rules, c.lines), c.result) << c.name;
  }
}

// Looks at the rules as well as the line, since a replacement can bring in a byte that the two
// encodings read differently even when the line is plain ASCII.
bool is_ascii(const Case& c) {
  auto ascii = [](std::string_view text) {
    // The cast matters where char is signed: there the byte 83 is -125, which is below 0x80 and
    // would pass for ASCII.
    return std::all_of(text.begin(), text.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
  };
  return ascii(c.lines) && std::all_of(c.rules.begin(), c.rules.end(), [&](const Rule& rule) {
           return ascii(rule.pattern) && ascii(rule.replacement);
         });
}

// A line is rewritten in one pass only where that gives what the rules one
// after the other give: each row is a way in which replacements meet.
TEST_P(BodyConverterWays, RewritesWhatEarlierRulesWroteAsTheRulesInOrderWould) {
  // Rows that differ little show that the order decides. With a to x, xb to Z and b to y, "ab"
  // becomes "xb" and then "Z"; with the last two rules swapped it becomes "xb" and then "xy", and
  // xb is gone before its rule comes. With a to 1, 1b2 to Z and c to 2, "abc" ends as "1b2",
  // because the 2 is written after the rule that wanted it has passed.
  const Case cases[] = {
      {"a replacement is a later pattern", {{"a", "b"}, {"b", "c"}}, "ab\n", "cc\n"},
      {"a replacement holds a later pattern", {{"a", "xbcx"}, {"bc", "Y"}}, "a\n", "xYx\n"},
      {"made across the start", {{"a", "c"}, {"bc", "Z"}}, "ba\n", "Z\n"},
      {"made across the end", {{"a", "b"}, {"bc", "Z"}}, "ac\n", "Z\n"},
      {"touching, the later one not yet made", {{"a", "x"}, {"xb", "Z"}, {"b", "y"}}, "ab\n", "Z\n"},
      {"touching, both made", {{"a", "x"}, {"b", "y"}, {"xb", "Z"}}, "ab\n", "xy\n"},
      {"touching, of one rule", {{"a", "x"}, {"xx", "Y"}}, "aa\n", "Y\n"},
      {"an earlier rule takes part of it", {{"bc", "X"}, {"abc", "Y"}}, "abc\n", "aX\n"},
      {"an empty replacement joins", {{"x", ""}, {"ab", "Z"}}, "axb\n", "Z\n"},
      {"a replacement emptied later joins", {{"x", "q"}, {"q", ""}, {"ab", "Z"}}, "axb\n", "Z\n"},
      {"made before the replacement changes", {{"a", "b"}, {"cb", "X"}, {"b", "d"}}, "ca\n", "X\n"},
      {"made by two replacements", {{"a", "1"}, {"b", "2"}, {"1c2", "Z"}}, "acb\n", "Z\n"},
      {"made by two replacements, of which one comes too late", {{"a", "1"}, {"1b2", "Z"}, {"c", "2"}}, "abc\n", "1b2\n"},
      {"made before a later replacement", {{"a", "1"}, {"1bc", "Z"}, {"c", "2"}}, "abc\n", "Z\n"},
      {"made by an empty replacement", {{"x", ""}, {"ay", "Z"}, {"y", "b"}}, "axy\n", "Z\n"},
      {"made by an empty replacement, with the text before it", {{"x", ""}, {"by", "Z"}, {"y", "q"}}, "bxyc\n", "Zc\n"},
      {"made by an empty replacement, with the text after it", {{"x", ""}, {"yc", "Z"}, {"y", "b"}}, "yxc\n", "Z\n"},
      {"made by an empty replacement, and a replacement before that", {{"x", ""}, {"bab", ""}, {"b", " "}}, "baxb\n", "\n"},
      {"made by an empty replacement, and a replacement after that", {{"x", ""}, {"bab", ""}, {"b", " "}}, "bxab\n", "\n"},
      {"made by an empty replacement, not making it", {{"x", ""}, {"by", "Z"}, {"y", "q"}}, "bcxy\n", "bcq\n"},
      {"apart, nothing meets", {{"a", "1"}, {"b", "2"}}, "a b a\n", "1 2 1\n"},
      {"overlapping occurrences", {{"ab", "X"}, {"bc", "Y"}}, "abcbc\n", "XcY\n"},
      {"overlapping occurrences, two within one", {{"abcdefg", "X"}, {"bc", "Y"}, {"ef", "Z"}}, "abcdefg\n", "X\n"},
      {"across the end, from a second byte", {{"a", "\x83v"}, {"vb", "Z"}}, "ab\n", "\x83vb\n"},
      {"across the end, from the character after a second byte", {{"a", "\x83vv"}, {"vb", "Z"}}, "ab\n", "\x83vZ\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.rules, c.lines), c.result) << c.name;
    // Text of single bytes reads the same in UTF-8.
    if (is_ascii(c)) {
      // Rows with the byte 83 are left out here: in Shift-JIS it makes one character with the v
      // after it, while in UTF-8 it is a continuation byte, so the expected results would not
      // hold.
      EXPECT_EQ(convert(c.rules, c.lines, Encoding::utf8), c.result) << "UTF-8 " << c.name;
    }
  }
}

// A byte's role depends on the bytes before it. In 81 81 41 the first two make a character and 41
// is a letter of its own, so it is replaced; with one more 81 in front, the third 81 takes 41 as
// its second byte and nothing is replaced. A replacement can shift these roles: after the first X
// of "XX" has become 83, the second X is that byte's second half and stays.
TEST_P(BodyConverterWays, MatchesOnlyAtShiftJisCharacterBoundaries) {
  const std::vector<Case> cases = {
      {"5C as the second byte of ソ (83 5C) and 表 (95 5C) is no backslash", {{"\x5C", "\x2F"}}, "\x83\x5C\x95\x5C\x5C\n", "\x83\x5C\x95\x5C\x2F\n"},
      {"A inside ア (83 41)", {{"A", "B"}}, "\x83\x41" "A\n", "\x83\x41" "B\n"},
      {"[ inside ー (81 5B)", {{"[", "("}}, "\x81\x5B[\n", "\x81\x5B(\n"},
      {"a double-byte pattern at a boundary", {{"\x83\x41", "a"}}, "\x83\x41\x83\x41\n", "aa\n"},
      {"a pattern across two characters", {{"\x41\x83", "?"}}, "\x83\x41\x83\x42\n", "\x83\x41\x83\x42\n"},
      {"81 81 81 41 is (81 81)(81 41)", {{"A", "B"}}, "\x81\x81\x81\x41\n", "\x81\x81\x81\x41\n"},
      {"81 81 41 is (81 81) 41", {{"A", "B"}}, "\x81\x81\x41\n", "\x81\x81\x42\n"},
      {"a pattern ending in a lone first byte does not end inside a character", {{"\x83", "Q"}}, "\x83\x41\x83\n", "\x83\x41Q\n"},
      {"a replacement ending in a first byte makes a character with the next byte", {{"X", "\x83"}}, "XX\n", "\x83X\n"},
      {"a replacement ending in a first byte takes a later rule's byte", {{" ", "\x83"}, {"A", "B"}}, " A\n", "\x83\x41\n"},
      {"a replacement completes a first byte left alone before it", {{" ", "A"}, {"A", "B"}}, "\x83 \n", "\x83\x41\n"},
      {"the line end always starts a new character", {{"A", "B"}}, "\x83\nA\n", "\x83\nB\n"},
      // Rule 3 replaces @@@ 9F 9F inside rule 1's replacement with five
      // first bytes, the last of which pairs with the 9F that follows: the
      // @@@ at the end of that replacement then starts at a boundary, and
      // with rule 2's replacement after it, stands across their seam.
      {"a rule's own replacement to the left moves the boundaries at a seam",
       {{"\xA0", "\x9F\x9F@\x9F\x9F"}, {"\x9F\x9F", "\x9F\x9F\x9F@@@"}, {"@@@\x9F\x9F", "\x9F\x9F\x9F\x9F\x9F"}},
       "\xA0\x9F\x9F\n", "\x9F\x9F\x9F@" + std::string(12, '\x9F') + "@@@\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.rules, c.lines), c.result) << c.name;
  }
}

// あ is E3 81 82, ア E3 82 A2, é C3 A9.
TEST_P(BodyConverterWays, MatchesOnlyAtUtf8CharacterBoundariesInUtf8Mode) {
  // A match must neither start on a continuation byte nor end right before one, as the line stands
  // when the rule comes. In "axy" the first rule removes x and the second turns y into 82, so a
  // now stands before a continuation byte and its rule finds nothing. In "ax\x82" the x stands
  // before 82 and is kept, so a still ends at a boundary and becomes Z.
  const std::vector<Case> cases = {
      {"whole characters", {{"\xE3\x81\x82", "a"}}, "\xE3\x81\x82\xE3\x81\x82\n", "aa\n"},
      {"the end of one character and the start of another", {{"\x82\xE3", "?"}}, "\xE3\x81\x82\xE3\x82\xA2\n", "\xE3\x81\x82\xE3\x82\xA2\n"},
      {"the end of a character", {{"\x81\x82", "?"}}, "\xE3\x81\x82\n", "\xE3\x81\x82\n"},
      {"the start of a character", {{"\xE3\x81", "?"}}, "\xE3\x81\x82\n", "\xE3\x81\x82\n"},
      {"the first byte of a two-byte character", {{"\xC3", "?"}}, "caf\xC3\xA9\n", "caf\xC3\xA9\n"},
      {"broken text: no match ends right before a continuation byte", {{"a", "X"}, {"b", "Y"}}, "a\x82" "b\n", "a\x82Y\n"},
      {"broken text: no match starts on a continuation byte", {{"\x82", "Z"}}, "a\x82" "b\n", "a\x82" "b\n"},
      {"a replacement puts a continuation byte after a match", {{"x", "\x82"}, {"a", "Z"}}, "ax\n", "a\x82\n"},
      {"an empty replacement leaves x ending before a continuation byte", {{"x", ""}, {"a", "Z"}}, "ax\x82\n", "Zx\x82\n"},
      {"an empty replacement brings a replacement's continuation byte next to a match", {{"x", ""}, {"y", "\x82"}, {"a", "Z"}}, "axy\n", "a\x82\n"},
      {"two replacements make one character", {{"x", "\xE3"}, {"y", "\x81\x82"}, {"\xE3\x81\x82", "A"}}, "xy\n", "A\n"},
      {"replaced characters stay whole", {{"\xE3\x82\xA2", "\xE3\x81\x82"}, {"\x82\xE3", "?"}}, "\xE3\x82\xA2\xE3\x82\xA2\n",
       "\xE3\x81\x82\xE3\x81\x82\n"},
      {"the separator's byte and ASCII letters are never inside a character", {{"\\", "/"}, {"A", "B"}}, "\xE3\x82\xA2\\A\n", "\xE3\x82\xA2/B\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.rules, c.lines, Encoding::utf8), c.result) << c.name;
  }
}

// Covers a match far into a line, a line that doubles in length and a line with very many matches,
// where positions found earlier no longer fit the rewritten text.
TEST_P(BodyConverterWays, HandlesLinesOfAnyLength) {
  // A pattern across byte 1023, and a newline rule on a line longer than that.
  std::string line = std::string(1022, 'x') + "ab" + std::string(5000, 'y') + "\n";
  // With 1022 letters before it, the a is byte 1022 and the b byte 1023, counted from zero; the
  // two become one Z, so everything after them moves by one byte.
  std::string expected = std::string(1022, 'x') + "Z" + std::string(5000, 'y') + "<br>\n";
  EXPECT_EQ(convert({{"ab", "Z"}, {"\\n", "<br>"}}, line), expected);

  std::string doubled;
  for (int i = 0; i < 100000; ++i) {
    doubled += "bc";
  }
  // The line grows from 100000 to 200000 bytes before its line end, and the b and c written must
  // not be searched again by the same rule.
  EXPECT_EQ(convert({{"a", "bc"}}, std::string(100000, 'a') + "\n"), doubled + "\n");

  // So many matches in one line that later rules are looked for in the
  // whole rewritten line: they still find what the replacements made,
  // inside them and across their edges, and nothing else.
  std::string many;
  std::string rewritten;
  for (int i = 0; i < 100000; ++i) {
    // Each "ab " goes through "cdb ", where db lies across the end of a replacement, and "cX ",
    // made wholly of replaced text, to "Y ". No b is left by the time the last rule comes, so a
    // "never" in the result means that a rule saw an older state of the line.
    many += "ab ";
    rewritten += "Y ";
  }
  EXPECT_EQ(convert({{"a", "cd"}, {"db", "X"}, {"cX", "Y"}, {"b", "never"}}, many + "\n"), rewritten + "\n");
}

// Every rule rewrites what each rule before it wrote, thousands of times
// over.
TEST_P(BodyConverterWays, TakesRulesThatRewriteEveryReplacementAgain) {
  // The x survives each rule and gains one y right after it, so the y count equals the number of
  // rules: after two rules "axb" is "axyyb". A rule skipped or applied twice changes the length of
  // the result.
  std::vector<Rule> rules(3000, Rule{"x", "xy"});
  EXPECT_EQ(convert(rules, "axb\n"), "ax" + std::string(3000, 'y') + "b\n");
}

// One converter takes three texts, and written calls finish after each of them, so a converter
// must be ready for new text once it has finished.
TEST_P(BodyConverterWays, ConvertsBlockAfterBlockWithTheSameRules) {
  BodyConverter converter({{"&", "&amp;"}, {"\\n", "<br>"}}, switches());
  EXPECT_EQ(written(converter, "a&\n"), "a&amp;<br>\n");
  EXPECT_EQ(written(converter, "plain\n"), "plain<br>\n");
  // Both signs are replaced and the line end is added, but without <br>, as the text's last line
  // had no line end of its own.
  EXPECT_EQ(written(converter, "&&"), "&amp;&amp;\n");
}

// Every block of more than one line is split between the threads; the
// second thread's part of a block is written before the next block, and
// the last by `finish`, each line whole and in order.
TEST_P(BodyConverterWays, SharesBlocksWithASecondThreadInOrder) {
  const std::vector<Rule> rules = {{"&", "&amp;"}, {"\\n", "<br>"}, {"ab", "X"}};
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"a&\nb&\n", "a&amp;<br>\nb&amp;<br>\n"},
      {"ab\nab\nab", "X<br>\nX<br>\nX\n"},
      {"one line & no line end", "one line &amp; no line end\n"},
      {"\n\n\n&\n", "<br>\n<br>\n<br>\n&amp;<br>\n"},
      {std::string(5000, 'a') + "b\n" + std::string(3, 'b') + "\n", std::string(4999, 'a') + "X<br>\nbbb<br>\n"},
  };
  // A copy, so that the way's other switches stay as they are and only the size from which blocks
  // are shared changes.
  Switches every_block = switches();
  every_block.shared_from = 1;
  BodyConverter converter(rules, every_block);
  // The texts go through one converter, with a finish after each, so a part left over from one
  // text would show up in the next. They include a single line, empty lines, and a first line far
  // longer than the second, where the split cannot come near the middle.
  for (const auto& [text, expected] : texts) {
    EXPECT_EQ(written(converter, text), expected) << testing::PrintToString(text);
  }

  // One text in blocks: each block's end is still being rewritten while
  // the next one comes.
  StringSink sink;
  TextWriter writer(sink);
  std::string expected;
  // The order matters: texts[1] ends without a line end, which only the end of a whole text may
  // lack, so it comes last. texts[2] is left out, as it lacks one too.
  for (const auto& [block, rewritten] : {texts[0], texts[3], texts[4], texts[1]}) {
    converter.write(block, writer);
    expected += rewritten;
  }
  // Must come before the flush: the part of the last block that the second thread rewrites is
  // handed to the writer here, and without it the text would stop short.
  converter.finish(writer);
  ASSERT_TRUE(writer.flush().ok());
  EXPECT_EQ(read_as_text(sink.bytes), expected);

  StringSink crlf_sink;
  TextWriter crlf_writer(crlf_sink);
  // These lines bring their own CR LF, and the sink's bytes are compared as written, so a <br>
  // between CR and LF, or a CR written twice, would be seen.
  converter.write(Lines{"a&\r\nab\r\n", true}, crlf_writer);
  converter.finish(crlf_writer);
  ASSERT_TRUE(crlf_writer.flush().ok());
  EXPECT_EQ(crlf_sink.bytes, "a&amp;<br>\r\nX<br>\r\n");
}

// The plain reading takes no switches, so its result is the same for each way under test, and two
// ways that disagree cannot both pass.
void BodyConverterWays::expect_plain_reading(const std::vector<Rule>& rules, const std::string& text,
                                             Encoding encoding) const {
  EXPECT_EQ(convert(rules, text, encoding), plainly_converted(rules, text, encoding))
      << (encoding == Encoding::utf8 ? "UTF-8 " : "") << "text " << testing::PrintToString(text);
  // HasFailure stays true for the rest of the test once something has failed, so a caller that
  // went on after a failure would get the rules printed for each later text as well. The callers
  // therefore return at the first one.
  if (testing::Test::HasFailure()) {
    for (const Rule& rule : rules) {
      std::cerr << testing::PrintToString(rule.pattern) << " -> " << testing::PrintToString(rule.replacement) << "\n";
    }
  }
}

// Bounds for random rules and text. A small alphabet with short patterns makes rules meet often; a
// larger one with many rules is closer to real use.
struct Mix {
  const char* name;
  std::string alphabet;  // of patterns and replacements; the text also has LF
  int most_rules;
  std::size_t longest_pattern;
};

TEST_P(BodyConverterWays, AgreesWithThePlainReadingOfTheRules) {
  const Mix mixes[] = {
      {"few bytes, many matches: replacements making and breaking characters, and text for later rules",
       "ab\\nN\x83\x5C\x41\x81\x40 ", 6, 3},
      {"many rules, as in a real rules file", "abcdefgh\x82\x83\x88\x89\x40\x41\xA0\xCC\x5C", 300, 6},
  };
  // Created inside the test, so each way gets the same rules and texts. They are drawn from one
  // sequence: adding a draw or changing a count changes everything that comes after it.
  std::mt19937 random(20261213);
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    for (Encoding encoding : {Encoding::shift_jis, Encoding::utf8}) {
      for (int round = 0; round < 400; ++round) {
        std::vector<Rule> rules;
        int count = std::uniform_int_distribution<int>(1, mix.most_rules)(random);
        for (int r = 0; r < count; ++r) {
          // About one rule in eight is a newline rule, so a list can hold several. Other patterns
          // have at least one byte; an empty one would be found over and over at the same place in
          // plainly_rewritten, which would then never end.
          std::string pattern =
              random() % 8 == 0 ? "\\n" : random_text(random, mix.alphabet, 1, mix.longest_pattern);
          // A replacement may be empty, which brings the text on its two sides together and lets
          // later patterns arise there.
          rules.push_back({pattern, random_text(random, mix.alphabet, 0, 4)});
        }
        // Adding LF twice makes lines short: the first alphabet has 11 bytes, so 2 draws in 13 end
        // a line. The text often ends without a line end, and it may be empty.
        std::string text = random_text(random, mix.alphabet + "\n\n", 0, 400);
        expect_plain_reading(rules, text, encoding);
        if (HasFailure()) {
          return;
        }
      }
    }
  }
}

// UTF-8 text and rules of whole characters, which take the faster ways, and
// text with broken characters among them, which does not.
TEST_P(BodyConverterWays, AgreesWithThePlainReadingOfTheRulesInUtf8) {
  const std::vector<std::string> characters = {"a", "b", " ", "\xE3\x81\x82", "\xE3\x82\xA2", "\xE3\x81\x84",
                                               "\xC3\xA9", "\xF0\x9F\x98\x80"};
  const std::vector<std::string> broken = {"\xE3", "\x81", "\x82", "\xA2"};
  std::mt19937 random(20261214);
  for (int round = 0; round < 800; ++round) {
    std::vector<Rule> rules;
    // Even rounds have up to 6 rules and odd ones up to 200, and the broken bytes below fall in
    // odd rounds. Even rounds therefore hold whole characters throughout.
    int count = std::uniform_int_distribution<int>(1, round % 2 == 0 ? 6 : 200)(random);
    for (int r = 0; r < count; ++r) {
      std::string pattern = random() % 8 == 0 ? "\\n" : random_characters(random, characters, 1, 3);
      rules.push_back({pattern, random_characters(random, characters, 0, 3)});
    }
    if (round % 4 == 1) {
      // The text of these rounds is whole, so this rule must change nothing: 81, 82 and A2 are
      // continuation bytes, where no match may start, and E3 stands before one, where no match may
      // end.
      rules.push_back({broken[random() % broken.size()], random_characters(random, characters, 0, 2)});
    }
    std::string text;
    for (int line = 0; line < 8; ++line) {
      text += random_characters(random, characters, 0, 40);
      if (round % 4 == 3) {
        // The broken byte comes right before the line end. A lone E3 is cut off there, while 81,
        // 82 or A2 follows the last character, which may then no longer match, as its end is not a
        // boundary.
        text += broken[random() % broken.size()];
      }
      text += "\n";
    }
    expect_plain_reading(rules, text, Encoding::utf8);
    if (HasFailure()) {
      return;
    }
  }
}

TEST_P(BodyConverterWays, MakesLinksOfAddressesAndKeepsTheRulesOffTheirEdges) {
  const std::vector<Rule> escapes = {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\\n", "<br>"}};
  const struct {
    const char* name;
    std::vector<Rule> rules;
    std::string lines;  // UTF-8 in the source
    std::string result;
  } rows[] = {
      {"an address's text is rewritten, its target never", escapes, "see https://a.jp/?a=1&b=<2> now\n",
       "see <a href=\"https://a.jp/?a=1&amp;b=\">https://a.jp/?a=1&amp;b=</a>&lt;2&gt; now<br>\n"},
      {"without the & rule, the target still writes &amp;", {}, "https://a.jp/?a=1&b=2\n",
       "<a href=\"https://a.jp/?a=1&amp;b=2\">https://a.jp/?a=1&b=2</a>\n"},
      {"a rule changes the text and not where it points", {{"example", "EXAMPLE"}},
       "mail soumu@example.co.jp or https://example.jp/\n",
       "mail <a href=\"mailto:soumu@example.co.jp\">soumu@EXAMPLE.co.jp</a> or "
       "<a href=\"https://example.jp/\">https://EXAMPLE.jp/</a>\n"},
      {"the template's own text is never rewritten", {{"a", "b"}}, "a http://a.jp a\n",
       "b <a href=\"http://a.jp\">http://b.jp</a> b\n"},
      {"no rule acts across an address's edge", {{"\xE3\x80\x8Ch", "X"}, {"x\xE3\x80\x8D", "Y"}},
       "\xE3\x80\x8Chttps://a.jp/x\xE3\x80\x8D \xE3\x80\x8Chello\n",
       "\xE3\x80\x8C<a href=\"https://a.jp/x\">https://a.jp/x</a>\xE3\x80\x8D Xello\n"},
      {"a rule inside an address", {{"jp/x", "JP"}}, "https://a.jp/x y\n",
       "<a href=\"https://a.jp/x\">https://a.JP</a> y\n"},
      {"the newline rule after an address, and on a last line without one", {{"\\n", "<br>"}},
       "https://a.jp\nhttps://b.jp", "<a href=\"https://a.jp\">https://a.jp</a><br>\n"
                                     "<a href=\"https://b.jp\">https://b.jp</a>\n"},
      {"lines without addresses around one", escapes, "a&b\nx@y.jp\n<c>\n",
       "a&amp;b<br>\n<a href=\"mailto:x@y.jp\">x@y.jp</a><br>\n&lt;c&gt;<br>\n"},
      {"a share path with a Japanese folder", {}, "\\\\srv\\\xE5\x85\xB1\xE6\x9C\x89\xE3\x80\x82\n",
       "<a href=\"file://srv/%E5%85%B1%E6%9C%89\">\\\\srv\\\xE5\x85\xB1\xE6\x9C\x89</a>\xE3\x80\x82\n"},
      {"two addresses, then a sign that is none", {{"@", "(at)"}}, "a@b.jp,ftp://c.jp/d @ x\n",
       "<a href=\"mailto:a@b.jp\">a(at)b.jp</a>,<a href=\"ftp://c.jp/d\">ftp://c.jp/d</a> (at) x\n"},
  };
  for (Encoding encoding : {Encoding::shift_jis, Encoding::utf8}) {
    // Rules need this as much as the lines do: a pattern holding 「 in UTF-8 bytes would find
    // nothing in Shift-JIS text, and the row about edges would pass for the wrong reason.
    auto in = [&](const std::string& utf8) {
      return encoding == Encoding::utf8 ? utf8 : cp932::sjis_shown(utf8);
    };
    for (const auto& row : rows) {
      std::vector<Rule> rules;
      for (const Rule& rule : row.rules) {
        rules.push_back({in(rule.pattern), in(rule.replacement)});
      }
      const std::string lines = in(row.lines);
      EXPECT_EQ(plain::linked(rules, lines, switches(), encoding), in(row.result))
          << row.name << (encoding == Encoding::utf8 ? " (UTF-8)" : "");
      // Holds the plain reading to the same written results, since the random test of links
      // measures the converter by it.
      EXPECT_EQ(plain::converted_with_links(rules, lines, plain::anchor_link(), encoding), in(row.result))
          << row.name << ", plainly" << (encoding == Encoding::utf8 ? " (UTF-8)" : "");
    }
  }
}

TEST_P(BodyConverterWays, MakesLinksAsThePlainReadingDoes) {
  const std::vector<std::string> pieces = {
      "http://", "https://", "@", "\\\\", "\\", "a", "b", "h", "t", ".", "/", ":", "(", ")", "&", " ",
      "x.jp",    "\x83\x58", "\x83\x5C", "\x81\x75", "\x81\x76", "\xE3\x80\x8D", "\xE3\x81\x82", "\n", "\n"};
  // Mostly bytes that addresses are made of, so that rules often match inside an address or across
  // its edge. The bytes 83 and 81 can also turn the byte after them into half of a character.
  const std::string rule_alphabet = "abht.:/@&()\x83\x5C\x58\x81";
  std::mt19937 random(20270106);
  for (Encoding encoding : {Encoding::shift_jis, Encoding::utf8}) {
    for (int round = 0; round < 300; ++round) {
      std::vector<Rule> rules;
      // Zero rules are drawn too: then the links are the only change, apart from nothing being
      // done to the text around them.
      int count = std::uniform_int_distribution<int>(0, 6)(random);
      for (int r = 0; r < count; ++r) {
        std::string pattern = random() % 8 == 0 ? "\\n" : random_text(random, rule_alphabet, 1, 3);
        rules.push_back({pattern, random_text(random, rule_alphabet, 0, 4)});
      }
      const std::string text = random_characters(random, pieces, 0, 300);
      // Stops at the first difference and shows the text, but not the rules, which come from the
      // fixed seed.
      ASSERT_EQ(plain::linked(rules, text, switches(), encoding),
                plain::converted_with_links(rules, text, plain::anchor_link(), encoding))
          << (encoding == Encoding::utf8 ? "UTF-8 " : "") << "text " << testing::PrintToString(text);
    }
  }
}

TEST(BodyConverter, MakesLinksInLinesThatComeWithTheirCrLf) {
  BodyConverter converter({{"a", "A"}}, {}, Encoding::shift_jis, plain::anchor_link());
  // Checked first because the lines below bring CR LF with them, which is meant for a converter
  // that says it takes them so.
  ASSERT_TRUE(converter.takes_crlf());
  StringSink sink;
  TextWriter writer(sink);
  converter.write(Lines{"a http://a.jp\r\nb a@b.jp\r\n", true}, writer);
  converter.finish(writer);
  ASSERT_TRUE(writer.flush().ok());
  // The rule turns a into A in the text and in what the links show, while both targets keep the
  // small letter. Each CR LF stays whole after its line and outside the link.
  EXPECT_EQ(sink.bytes, "A <a href=\"http://a.jp\">http://A.jp</a>\r\nb <a href=\"mailto:a@b.jp\">A@b.jp</a>\r\n");
}

// Without this the TEST_P tests would not run at all. The name becomes the end of each test's
// name, so GoogleTest needs it to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(EveryWay, BodyConverterWays, testing::ValuesIn(conversion_ways()),
                         [](const testing::TestParamInfo<ConversionWay>& way) { return way.param.name; });

}  // namespace
}  // namespace henkan
