// Finds where any of many literal patterns occurs, in one pass over the
// text whatever the number of patterns. With few distinct starts, blocks of
// text are compared with each; otherwise the start filter (eight places at
// a time), or a table of the byte pairs that patterns start with and one of
// the first four bytes of the longer patterns (a place at a time), rules
// out most places before any pattern is compared, and only the patterns
// that share a place's first bytes are compared.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/check.h"
#include "base/hash.h"
#include "base/simd.h"
#include "convert/start_filter.h"

namespace henkan {

// Lays out keyed values grouped by key, for lookups by key without a map:
// group g is members[starts[g] .. starts[g + 1]), in the order of `keyed`.
template <class T>
void group_by_key(std::size_t key_count, const std::vector<std::pair<std::uint32_t, T>>& keyed,
                  std::vector<std::uint32_t>& starts, std::vector<T>& members) {
  starts.assign(key_count + 1, 0);
  for (const auto& entry : keyed) {
    ++starts[entry.first];
  }
  std::partial_sum(starts.begin(), starts.end(), starts.begin());  // where each group ends
  // Filled from the back, each group's end moves to its start.
  members.resize(keyed.size());
  for (auto entry = keyed.rbegin(); entry != keyed.rend(); ++entry) {
    members[--starts[entry->first]] = entry->second;
  }
}

class PatternIndex {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // Patterns must not be empty. The switches allow the faster searches
  // where the processor has what they need.
  // `key_byte` is the start filter's (see there).
  explicit PatternIndex(const std::vector<std::string_view>& patterns, bool few_starts = true,
                        bool eight_at_a_time = true, std::size_t key_byte = 3);

  bool empty() const { return count_ == 0; }

  // The first position in [from, to) where a pattern may start, or none.
  // Every position where one starts is found; some found may have none.
  std::size_t next_candidate(std::string_view text, std::size_t from, std::size_t to) const {
    if (from >= to) {
      return none;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t last_pair = to < text.size() ? to : text.size() - 1;
    std::size_t i = from;
    if (few_starts_) {
      // Each block needs the byte after it too.
      for (; i + 2 * simd::width < text.size() && i + 2 * simd::width <= to; i += 2 * simd::width) {
        if (unsigned found = starts_in_blocks(text.data() + i)) {
          return i + static_cast<std::size_t>(simd::first(found));
        }
      }
      for (; i + simd::width < text.size() && i + simd::width <= to; i += simd::width) {
        if (unsigned found = starts_in_block(text.data() + i)) {
          return i + static_cast<std::size_t>(simd::first(found));
        }
      }
    }
    for (; i < last_pair; ++i) {
      unsigned starts = starts_[pair_at(bytes + i)];
      // Where only longer patterns start with the pair, their first four
      // bytes decide, here rather than in a call for every pair.
      if (starts != 0 && (starts != long_start || i + 4 > text.size() || may_start_long(bytes + i))) {
        return i;
      }
    }
    if (to == text.size() && !singles_of(bytes[to - 1]).empty()) {
      return to - 1;
    }
    return none;
  }

  // An occurrence of pattern `pattern` at `at`.
  struct Found {
    std::size_t at;
    std::uint32_t pattern;
  };

  // Writes the occurrences at the positions in [from, to) to `out`, by
  // position, until `most` or more are written: those at the position where
  // that happens are all written, and the position is stored in `stopped`,
  // which is none otherwise. `out` holds `room` occurrences, at least
  // `most` + size(): the last position can add one for every pattern, and
  // each position stores one more than it finds. Returns how many it wrote.
  std::size_t collect(std::string_view text, std::size_t from, std::size_t to, Found* out, std::size_t room,
                      std::size_t most, std::size_t& stopped) const {
    HENKAN_ASSERT(room >= most + size());
    std::size_t count = 0;
    stopped = none;
    if (few_starts_) {
      for (std::size_t at = next_candidate(text, from, to); at != none; at = next_candidate(text, at + 1, to)) {
        count = collect_at(text, at, out, count);
        if (count >= most) {
          stopped = at;
          return count;
        }
      }
      return count;
    }
    std::array<std::uint16_t, StartFilter::window> passing;
    for (std::size_t start = from; start < to; start += StartFilter::window) {
      std::size_t passed = filter_.passing(text, start, std::min(to, start + StartFilter::window), passing.data());
      for (std::size_t k = 0; k < passed; ++k) {
        std::size_t at = start + passing[k];
        count = collect_at(text, at, out, count);
        if (count >= most) {
          stopped = at;
          return count;
        }
      }
    }
    return count;
  }

  std::size_t size() const { return count_; }

  // Calls found(i) for every pattern i that occurs at `pos`.
  template <class Found>
  void for_each_at(std::string_view text, std::size_t pos, Found found) const {
    visit_at<false>(text, pos, [&](bool hit, std::uint32_t i) {
      if (hit) {
        found(i);
      }
    });
  }

 private:
  struct Entry {
    static constexpr std::size_t compared = 16;  // bytes compared in place
    std::uint64_t head;  // the first bytes, up to 8
    std::uint64_t mask;  // which bytes of `head` count
    std::uint64_t tail;  // the next bytes, up to 8
    std::uint64_t tail_mask;
    std::size_t size;
    const char* data;
    std::uint32_t index;
  };

  // Whether the entry's pattern starts at `bytes`, which are at least
  // `compared` long and go on for `room`: without a branch unless the
  // pattern is longer than the bytes compared in place.
  static bool matches_in_place(const Entry& entry, const unsigned char* bytes, std::size_t room) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, bytes, 8);
    std::memcpy(&tail, bytes + 8, 8);
    bool same = (((head & entry.mask) ^ entry.head) | ((tail & entry.tail_mask) ^ entry.tail)) == 0;
    // Whether the bytes agree is the text's to say, and unpredictable:
    // the branch is on the entry's size, which rarely goes past them.
    if (entry.size > Entry::compared) {
      return same && entry.size <= room &&
             std::memcmp(entry.data + Entry::compared, bytes + Entry::compared, entry.size - Entry::compared) == 0;
    }
    return same;
  }

  // Reports, for each entry of a bucket, whether its pattern starts at
  // `bytes`. Where the text goes on for a comparison in place (`Roomy`: at
  // least `Entry::compared` bytes), two entries at a time, as most buckets
  // hold one or two: the entry after a bucket always exists and never
  // matches here. It starts another bucket, whose patterns start with
  // other bytes, or it is the one that never matches.
  template <bool Roomy, class Report>
  [[gnu::always_inline]] static void visit_bucket(const Entry* first, const Entry* last, const unsigned char* bytes,
                                                  std::size_t room, Report report) {
    if (!Roomy) {
      for (const Entry* entry = first; entry < last; ++entry) {
        report(entry->size <= room && std::memcmp(entry->data, bytes, entry->size) == 0, entry->index);
      }
      return;
    }
    for (const Entry* entry = first; entry < last; entry += 2) {
      bool one = matches_in_place(entry[0], bytes, room);
      bool two = matches_in_place(entry[1], bytes, room);
      HENKAN_DEBUG_ASSERT(!two || entry + 1 < last);
      report(one, entry[0].index);
      report(two, entry[1].index);
    }
  }

  // Calls report(hit, i) for the patterns i that may start at `pos`, hit
  // telling whether pattern i does; every pattern that starts there is
  // reported with hit. `Roomy` where the text goes on for at least
  // `Entry::compared` bytes, which spares the tests of its length. Inlined,
  // so that collect() stores each report without a branch: it runs at
  // every place the filter lets pass.
  template <bool Roomy, class Report>
  [[gnu::always_inline]] void visit_at(std::string_view text, std::size_t pos, Report report) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    const std::size_t room = text.size() - pos;
    HENKAN_DEBUG_ASSERT(!Roomy || room >= Entry::compared);
    if (!Roomy && room < 2) {
      for (std::uint32_t i : singles_of(bytes[0])) {
        report(true, i);
      }
      return;
    }
    unsigned pair = pair_at(bytes);
    unsigned starts = starts_[pair];
    if (starts & single_start) {
      for (std::uint32_t i : singles_of(bytes[0])) {
        report(true, i);
      }
    }
    if (starts & short_start) {
      unsigned bucket = bucket_of(pair);
      visit_bucket<Roomy>(shorts_.data() + short_start_[bucket], shorts_.data() + short_start_[bucket + 1], bytes,
                          room, report);
    }
    if ((starts & long_start) && (Roomy || room >= 4)) {
      unsigned quad = quad_hash(bytes);
      if (long_filter_[quad >> 6] >> (quad & 63) & 1) {
        unsigned bucket = quad >> (quad_bits - bucket_bits);
        visit_bucket<Roomy>(longs_.data() + long_start_[bucket], longs_.data() + long_start_[bucket + 1], bytes, room,
                            report);
      }
    }
  }

  // Writes the occurrences at `at` to `out` from `count` on; returns the
  // new count.
  [[gnu::always_inline]] std::size_t collect_at(std::string_view text, std::size_t at, Found* out,
                                                std::size_t count) const {
    auto store = [&](bool hit, std::uint32_t i) {
      out[count] = {at, i};
      count += hit ? 1 : 0;
    };
    if (text.size() - at >= Entry::compared) {
      visit_at<true>(text, at, store);
    } else {
      visit_at<false>(text, at, store);
    }
    return count;
  }

  static constexpr unsigned quad_bits = 16;
  // Patterns are grouped in this many buckets by their first bytes, small
  // enough for the tables to stay in the cache; a bucket's patterns are
  // compared with the text.
  static constexpr unsigned bucket_bits = 12;
  static unsigned bucket_of(unsigned pair) { return hash_top(pair, bucket_bits); }
  // What starts with a byte pair: a pattern of one byte, of two or three,
  // or a longer one.
  static constexpr unsigned char short_start = 1;
  static constexpr unsigned char long_start = 2;
  static constexpr unsigned char single_start = 4;

  bool may_start_long(const unsigned char* bytes) const {
    unsigned quad = quad_hash(bytes);
    return long_filter_[quad >> 6] >> (quad & 63) & 1;
  }

  static unsigned quad_hash(const unsigned char* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return hash_top(value, quad_bits);
  }

  // Bit i set where a pattern starts with the bytes at i and i + 1.
  unsigned starts_in_block(const char* p) const {
    simd::Block here = simd::Block::load(p);
    simd::Block next = simd::Block::load(p + 1);
    simd::Block found = simd::Block::zero();
    for (const simd::Block& single : simd_singles_) {
      found = found | here.equals(single);
    }
    for (const auto& [first, second] : simd_pairs_) {
      found = found | (here.equals(first) & next.equals(second));
    }
    return found.mask();
  }

  // The same for two blocks at once, the second in the high 16 bits.
  unsigned starts_in_blocks(const char* p) const {
    simd::Block here1 = simd::Block::load(p);
    simd::Block next1 = simd::Block::load(p + 1);
    simd::Block here2 = simd::Block::load(p + simd::width);
    simd::Block next2 = simd::Block::load(p + simd::width + 1);
    simd::Block found1 = simd::Block::zero();
    simd::Block found2 = simd::Block::zero();
    for (const simd::Block& single : simd_singles_) {
      found1 = found1 | here1.equals(single);
      found2 = found2 | here2.equals(single);
    }
    for (const auto& [first, second] : simd_pairs_) {
      found1 = found1 | (here1.equals(first) & next1.equals(second));
      found2 = found2 | (here2.equals(first) & next2.equals(second));
    }
    return found1.mask() | found2.mask() << simd::width;
  }

  struct Range {
    const std::uint32_t* first;
    const std::uint32_t* last;
    const std::uint32_t* begin() const { return first; }
    const std::uint32_t* end() const { return last; }
    bool empty() const { return first == last; }
  };
  Range singles_of(unsigned char b) const {
    return {singles_.data() + single_start_[b], singles_.data() + single_start_[b + 1]};
  }

  // With few distinct starts, blocks of text are compared with each.
  static constexpr std::size_t most_simd_starts = 16;
  bool few_starts_ = false;
  std::vector<simd::Block> simd_singles_;
  std::vector<std::pair<simd::Block, simd::Block>> simd_pairs_;

  std::size_t count_ = 0;
  StartFilter filter_;
  std::array<unsigned char, 65536> starts_{};  // single_start | short_start | long_start by byte pair
  std::vector<std::uint32_t> single_start_;  // one-byte patterns by their byte
  std::vector<std::uint32_t> singles_;
  std::vector<std::uint32_t> short_start_;  // two- and three-byte patterns by their first pair's bucket
  std::vector<Entry> shorts_;
  std::array<std::uint64_t, (1u << quad_bits) / 64> long_filter_{};
  std::vector<std::uint32_t> long_start_;  // longer patterns by their first four bytes' bucket
  std::vector<Entry> longs_;
};

}  // namespace henkan
