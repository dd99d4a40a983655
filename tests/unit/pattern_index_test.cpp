#include "convert/pattern_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/random_text.h"

namespace henkan {
namespace {

using Occurrences = std::vector<std::pair<std::size_t, std::uint32_t>>;

// What collect() writes, by position and, at one position, by pattern.
Occurrences collected(const PatternIndex& index, std::string_view text, std::size_t most, std::size_t* stopped) {
  std::vector<PatternIndex::Found> out(most + index.size());
  std::size_t count = index.collect(text, 0, text.size(), out.data(), out.size(), most, *stopped);
  Occurrences found;
  for (std::size_t k = 0; k < count; ++k) {
    found.emplace_back(out[k].at, out[k].pattern);
  }
  std::sort(found.begin(), found.end());
  return found;
}

Occurrences occurrences(const std::vector<std::string>& patterns, std::string_view text) {
  Occurrences found;
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (std::uint32_t i = 0; i < patterns.size(); ++i) {
      if (text.substr(at).starts_with(patterns[i])) {
        found.emplace_back(at, i);
      }
    }
  }
  return found;
}

// Every occurrence of every pattern is collected once: patterns of every
// length, many sharing their first bytes (buckets of several), longer
// than the bytes compared in place, and at the text's last bytes; both
// with few distinct starts and with many. Where it stops, it has collected
// the occurrences up to and including the place where the count is reached.
TEST(PatternIndex, CollectsEveryOccurrenceAndStopsAtAPlace) {
  struct Mix {
    const char* name;
    std::string alphabet;
    std::size_t longest_pattern;
    int most_patterns;
  };
  const Mix mixes[] = {
      {"few starts", "ab", 3, 4},
      {"shared prefixes, long patterns", "ab", 24, 60},
      {"every length", "abcd\x82\x83\xA0", 20, 300},
      {"zero bytes", std::string("\0\x01\xFF\x80 xyz", 8), 18, 600},
  };
  std::mt19937 random(1213);
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    for (int round = 0; round < 150; ++round) {
      std::vector<std::string> patterns;
      int count = std::uniform_int_distribution<int>(1, mix.most_patterns)(random);
      for (int i = 0; i < count; ++i) {
        patterns.push_back(random_text(random, mix.alphabet, 1, mix.longest_pattern));
      }
      std::vector<std::string_view> views(patterns.begin(), patterns.end());
      std::string text = random_text(random, mix.alphabet, 0, round % 10 == 0 ? 9000 : 120);
      Occurrences expected = occurrences(patterns, text);
      std::size_t most = expected.empty() ? 1 : 1 + random() % expected.size();
      // Every search: blocks against few starts, eight places at a time,
      // and the portable one.
      for (auto [few_starts, eight_at_a_time] : {std::pair{true, true}, {false, true}, {false, false}}) {
        PatternIndex index(views, few_starts, eight_at_a_time);
        std::size_t stopped = 0;
        EXPECT_EQ(collected(index, text, expected.size() + 1, &stopped), expected) << testing::PrintToString(text);
        EXPECT_EQ(stopped, PatternIndex::none);

        if (!expected.empty()) {
          std::size_t place = expected[most - 1].first;
          Occurrences upto;
          for (const auto& occurrence : expected) {
            if (occurrence.first <= place) {
              upto.push_back(occurrence);
            }
          }
          EXPECT_EQ(collected(index, text, most, &stopped), upto) << testing::PrintToString(text);
          EXPECT_EQ(stopped, place);
        }
      }
      if (HasFailure()) {
        return;
      }
    }
  }
}

}  // namespace
}  // namespace henkan
