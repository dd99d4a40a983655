/*
 * Builds the lookup tables of the pattern search: each pattern is keyed by its first byte or first
 * two bytes, marked in a bit filter, then grouped by key. The views are stored, not their text, so
 * the pattern bytes must outlive the index.
 */
#include "assembly/pattern_index.h"

#include <algorithm>

namespace henkan {

namespace {

// Lists `count` groups as ranges: starts[g] .. starts[g + 1] in `members`.
void group(std::size_t count, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& keyed,
           std::vector<std::uint32_t>& starts, std::vector<std::uint32_t>& members) {
  // A counting sort, with counts kept one slot up so that summing yields start positions: keys 2,
  // 0, 2 with three groups give 0, 1, 1, 3. Members keep their input order within a group.
  starts.assign(count + 1, 0);
  for (const auto& [key, index] : keyed) {
    ++starts[key + 1];
  }
  for (std::size_t g = 0; g < count; ++g) {
    starts[g + 1] += starts[g];
  }
  members.resize(keyed.size());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (const auto& [key, index] : keyed) {
    members[next[key]++] = index;
  }
}

}  // namespace

PatternIndex::PatternIndex(const std::vector<std::string_view>& patterns) : patterns_(patterns) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> singles;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (std::uint32_t i = 0; i < patterns_.size(); ++i) {
    std::string_view pattern = patterns_[i];
    longest_ = std::max(longest_, pattern.size());
    auto first = static_cast<unsigned char>(pattern[0]);
    if (pattern.size() == 1) {
      singles.emplace_back(first, i);
      // Any byte may follow a one-byte pattern, so all 256 pairs that begin with it must pass the
      // filter.
      for (unsigned second = 0; second < 256; ++second) {
        unsigned pair = first << 8 | second;
        pairs_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
      }
    } else {
      unsigned pair = first << 8 | static_cast<unsigned char>(pattern[1]);
      pairs.emplace_back(pair, i);
      pairs_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
    }
  }
  group(256, singles, single_start_, single_);
  group(65536, pairs, pair_start_, by_pair_);
}

}  // namespace henkan
