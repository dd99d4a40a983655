/*
 * Checks a filter that narrows a text down to the places where one of many patterns may start. It
 * may let through places where none does, but it must not miss a real start. Random patterns and
 * texts are run through its two ways of looking, which must agree, and through a plain search that
 * gives the places it has to include. A last test limits how many wrong places get through. The
 * position lists are built in ascending order, which std::includes relies on.
 */
#include "convert/start_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/random_text.h"

namespace henkan {
namespace {

// Takes the text window by window, as the filter writes at most one entry for each place and the
// buffer holds one window.
std::vector<std::size_t> passing(const StartFilter& filter, std::string_view text, bool one_by_one) {
  std::vector<std::size_t> positions;
  std::vector<std::uint16_t> found(StartFilter::window);
  for (std::size_t from = 0; from < text.size(); from += StartFilter::window) {
    std::size_t to = std::min(text.size(), from + StartFilter::window);
    // The whole text goes in along with the bounds, so a pattern that starts in the last bytes of
    // a window can be compared with the bytes after it.
    std::size_t count = one_by_one ? filter.passing_one_by_one(text, from, to, found.data())
                                   : filter.passing(text, from, to, found.data());
    for (std::size_t k = 0; k < count; ++k) {
      // Entries are 16-bit offsets from the start of the window, not positions in the text.
      positions.push_back(from + found[k]);
    }
  }
  return positions;
}

std::vector<std::size_t> starts(const std::vector<std::string>& patterns, const std::string& text) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (const std::string& pattern : patterns) {
      // Near the end compare takes only the bytes that are left, so a pattern longer than the rest
      // does not match.
      if (text.compare(i, pattern.size(), pattern) == 0) {
        positions.push_back(i);
        // A place counts once however many patterns start there.
        break;
      }
    }
  }
  return positions;
}

// Every place where a pattern starts passes, also in the last bytes of the
// text and of each window, and both ways of looking give the same places.
TEST(StartFilter, PassesEveryStartAndAgreesWithItself) {
  struct Mix {
    const char* name;
    std::string alphabet;
    std::size_t longest_pattern;
    int most_patterns;
  };
  // The last alphabet gives its length of 8 because its first byte is NUL, which would otherwise
  // end the string at once.
  const Mix mixes[] = {
      {"one to three bytes, dense", "ab", 3, 4},
      {"every length", "abcd\x82\x83\xA0", 6, 40},
      {"hashed lengths, zero bytes", std::string("\0\x01\xFF\x80 xyz", 8), 12, 300},
  };
  std::mt19937 random(1213);
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    for (int round = 0; round < 200; ++round) {
      std::vector<std::string> patterns;
      int count = std::uniform_int_distribution<int>(1, mix.most_patterns)(random);
      for (int i = 0; i < count; ++i) {
        patterns.push_back(random_text(random, mix.alphabet, 1, mix.longest_pattern));
      }
      // These views point into the strings of patterns, which must therefore stay unchanged while
      // they are in use.
      std::vector<std::string_view> views(patterns.begin(), patterns.end());
      // Every tenth round allows up to 9000 bytes, the others up to 100. An empty text can occur
      // too.
      std::string text = random_text(random, mix.alphabet, 0, round % 10 == 0 ? 9000 : 100);
      std::vector<std::size_t> expected = starts(patterns, text);
      // Keyed by the fourth byte, and by the sixth as for UTF-8 text.
      for (std::size_t key_byte : {3, 5}) {
        StartFilter filter(views, true, key_byte);
        std::vector<std::size_t> found = passing(filter, text, false);
        EXPECT_EQ(found, passing(filter, text, true)) << key_byte;
        EXPECT_TRUE(std::includes(found.begin(), found.end(), expected.begin(), expected.end()))
            << "key byte " << key_byte << ", text " << testing::PrintToString(text);
      }
      // Stops after the first failing round, so that one text is printed and not hundreds.
      if (HasFailure()) {
        return;
      }
    }
  }
}

// Long patterns are told apart by their first four bytes: text that shares
// fewer with every pattern mostly does not pass.
TEST(StartFilter, RulesOutMostPlacesWhereNoPatternStarts) {
  // Gives words such as "w1000x", so the patterns differ from each other only in their digits.
  auto word = [](char first, int number, const char* last) {
    std::string text(1, first);
    text += std::to_string(number);
    text += last;
    return text;
  };
  std::vector<std::string> patterns;
  for (int i = 0; i < 1000; ++i) {
    patterns.push_back(word('w', 1000 + i, "x"));
  }
  std::vector<std::string_view> views(patterns.begin(), patterns.end());
  StartFilter filter(views);
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += word('v', 1000 + i, "x ");
  }
  // No w occurs in the text, so each place that passes is a wrong one. The text is 2000 words of 7
  // bytes, 14000 in all, so fewer than 700 may pass.
  EXPECT_LT(passing(filter, text, false).size(), text.size() / 20);
}

}  // namespace
}  // namespace henkan
