/*
 * Builds the tables that the searches in the class read. Patterns are split by length into one
 * byte, two or three bytes, and four or more, and each kind is grouped by a key taken from its
 * first bytes. The lookups derive the same keys from the text, so a key changed here must change
 * there too.
 */
#include "convert/pattern_index.h"

#include <algorithm>

namespace henkan {

PatternIndex::PatternIndex(const std::vector<std::string_view>& patterns, bool few_starts, bool eight_at_a_time,
                           std::size_t key_byte)
    : count_(patterns.size()), filter_(patterns, eight_at_a_time, key_byte) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> singles;
  std::vector<std::pair<std::uint32_t, Entry>> shorts;
  std::vector<std::pair<std::uint32_t, Entry>> longs;
  for (std::uint32_t i = 0; i < patterns.size(); ++i) {
    std::string_view pattern = patterns[i];
    auto first = static_cast<unsigned char>(pattern[0]);
    if (pattern.size() == 1) {
      singles.emplace_back(first, i);
      // The byte after a one-byte pattern can be anything, so all 256 pairs that begin with it are
      // marked.
      for (unsigned second = 0; second < 256; ++second) {
        starts_[pair_of(first, static_cast<unsigned char>(second))] |= single_start;
      }
      continue;
    }
    unsigned pair = pair_at(pattern, 0);
    starts_[pair] |= pattern.size() < 4 ? short_start : long_start;
    Entry entry{0, 0, 0, 0, pattern.size(), pattern.data(), i};
    // Byte order as the text is loaded.
    unsigned char mask[16] = {};
    // Bytes past the pattern's end stay zero in both head and mask. For three bytes the mask is FF
    // FF FF and then zeros, so whatever text follows is ignored.
    std::size_t compared = std::min<std::size_t>(pattern.size(), 16);
    std::fill(mask, mask + compared, 0xFF);
    unsigned char head[16] = {};
    std::memcpy(head, pattern.data(), compared);
    std::memcpy(&entry.head, head, 8);
    std::memcpy(&entry.tail, head + 8, 8);
    std::memcpy(&entry.mask, mask, 8);
    std::memcpy(&entry.tail_mask, mask + 8, 8);
    if (pattern.size() < 4) {
      shorts.emplace_back(bucket_of(pair), entry);
    } else {
      unsigned quad = quad_hash(reinterpret_cast<const unsigned char*>(pattern.data()));
      // The upper ten bits of the 16-bit hash pick the word, the lower six the bit in it.
      long_filter_[quad >> 6] |= std::uint64_t{1} << (quad & 63);
      longs.emplace_back(quad >> (quad_bits - bucket_bits), entry);
    }
  }
  std::vector<unsigned> firsts;
  std::vector<unsigned> pairs_in_use;
  for (const auto& [first, index] : singles) {
    firsts.push_back(first);
  }
  for (const auto* keyed : {&shorts, &longs}) {
    for (const auto& [bucket, entry] : *keyed) {
      pairs_in_use.push_back(pair_of(entry.data[0], entry.data[1]));
    }
  }
  // Patterns may share a start, and only distinct ones should count towards the limit of 16.
  for (std::vector<unsigned>* list : {&firsts, &pairs_in_use}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  few_starts_ = few_starts && simd::available && firsts.size() + pairs_in_use.size() <= most_simd_starts;
  for (unsigned first : firsts) {
    simd_singles_.push_back(simd::Block::filled(static_cast<char>(first)));
  }
  for (unsigned pair : pairs_in_use) {
    simd_pairs_.emplace_back(simd::Block::filled(static_cast<char>(pair >> 8)),
                             simd::Block::filled(static_cast<char>(pair & 0xFF)));
  }

  group_by_key(256, singles, single_start_, singles_);
  group_by_key(std::size_t{1} << bucket_bits, shorts, short_start_, shorts_);
  group_by_key(std::size_t{1} << bucket_bits, longs, long_start_, longs_);
  // Buckets are read two entries at a time: the last is followed by one
  // that never matches.
  const Entry never{0, 0, 0, 0, static_cast<std::size_t>(-1), nullptr, 0};
  // Its zero masks agree with any bytes. It is the size, larger than any text left, that rejects
  // it before its null data is read.
  shorts_.push_back(never);
  longs_.push_back(never);
  HENKAN_ASSERT(short_start_.back() + 1 == shorts_.size() && long_start_.back() + 1 == longs_.size());
}

}  // namespace henkan
