#include "convert/start_filter.h"

#include <algorithm>

#include "base/check.h"
#include "base/hash.h"

#if !defined(HENKAN_NO_SIMD) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HENKAN_AVX2_DISPATCH 1
#endif

namespace henkan {

namespace {

std::uint32_t little_endian(const unsigned char* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  }
  return value;
}

void set_bit(std::vector<std::uint32_t>& bits, std::uint32_t key) { bits[key >> 5] |= std::uint32_t{1} << (key & 31); }

// The head table: a word for each hash of a place's first three bytes.
constexpr unsigned head_bits = 14;
std::uint32_t head_hash(std::uint32_t four_bytes) { return (four_bytes & 0xFFFFFF) * hash_factor; }
std::uint32_t head_word(std::uint32_t four_bytes) { return head_hash(four_bytes) >> (32 - head_bits); }
// In the word's low half, the bit for the key byte (the fourth, or the
// sixth); in its high half, the bit for a second hash of the three.
std::uint32_t key_bit(unsigned key) { return key & 15; }
std::uint32_t three_bit(std::uint32_t four_bytes) { return 16 | (head_hash(four_bytes) >> (28 - head_bits) & 15); }

}  // namespace

StartFilter::StartFilter(const std::vector<std::string_view>& patterns, bool eight_at_a_time, std::size_t key_byte)
    : pairs_(65536 / 32),
      heads_(std::size_t{1} << head_bits),
      eight_at_a_time_(eight_at_a_time && vectorized()),
      key_byte_(key_byte) {
  HENKAN_ASSERT(key_byte >= 3 && key_byte <= 5);  // within the bytes the eight lanes are spread from
  for (std::string_view pattern : patterns) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(pattern.data());
    if (pattern.size() == 1) {
      for (std::uint32_t second = 0; second < 256; ++second) {
        set_bit(pairs_, bytes[0] | second << 8);
      }
      has_pairs_ = true;
      if (std::find(singles_.begin(), singles_.end(), bytes[0]) == singles_.end()) {
        singles_.push_back(bytes[0]);
      }
    } else if (pattern.size() == 2) {
      set_bit(pairs_, little_endian(bytes, 2));
      has_pairs_ = true;
      has_two_byte_ = true;
    } else if (pattern.size() <= key_byte) {
      std::uint32_t three_bytes = little_endian(bytes, 3);
      heads_[head_word(three_bytes)] |= std::uint32_t{1} << three_bit(three_bytes);
      has_heads_ = true;
    } else {
      std::uint32_t three_bytes = little_endian(bytes, 3);
      heads_[head_word(three_bytes)] |= std::uint32_t{1} << key_bit(bytes[key_byte]);
      has_heads_ = true;
    }
  }
}

bool StartFilter::passes(std::uint32_t four_bytes, unsigned key) const {
  std::uint32_t head = heads_[head_word(four_bytes)];
  return (bit(pairs_, four_bytes & 0xFFFF) | ((head >> key_bit(key) | head >> three_bit(four_bytes)) & 1)) != 0;
}

std::size_t StartFilter::passing_one_by_one(std::string_view text, std::size_t from, std::size_t to,
                                            std::uint16_t* out) const {
  return passing_one_by_one(text, from, from, to, out);
}

// Positions are written less `base`.
std::size_t StartFilter::passing_one_by_one(std::string_view text, std::size_t base, std::size_t from, std::size_t to,
                                            std::uint16_t* out) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t count = 0;
  std::size_t i = from;
  for (; i < to && i + 4 <= text.size(); ++i) {
    out[count] = static_cast<std::uint16_t>(i - base);
    count += passes(little_endian(bytes + i, 4), key_at(text, i));
  }
  // Near the end the missing bytes read as zero: only patterns that fit
  // can start there, and their bytes are all present.
  for (; i < to; ++i) {
    out[count] = static_cast<std::uint16_t>(i - base);
    count += passes(little_endian(bytes + i, text.size() - i), key_at(text, i));
  }
  return count;
}

#ifdef HENKAN_AVX2_DISPATCH

bool StartFilter::vectorized() {
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  return has_avx2;
}

namespace {

// For each set of eight lanes, the numbers of those in it, lowest first:
// positions are written eight at a time, without a branch for each.
struct LaneNumbers {
  alignas(16) std::uint16_t of[256][8];
  LaneNumbers() : of{} {
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned k = 0;
      for (std::uint16_t lane = 0; lane < 8; ++lane) {
        if (mask >> lane & 1) {
          of[mask][k++] = lane;
        }
      }
    }
  }
};
const LaneNumbers lane_numbers;

// Bit `keys` of the bit set `words`, in bit 0 of each lane.
__attribute__((target("avx2"))) __m256i look_up(const int* words, __m256i keys) {
  __m256i found = _mm256_i32gather_epi32(words, _mm256_srli_epi32(keys, 5), 4);
  return _mm256_srlv_epi32(found, _mm256_and_si256(keys, _mm256_set1_epi32(31)));
}

// What the eight-at-a-time loop looks up. Which lookups a set of patterns
// needs is fixed for its lifetime: the loop is made for each combination,
// without a test in it, and with its constants in registers.
struct Lookups {
  __m256i single[4];
  __m256i key_spread;
  const int* pair_words;
  const int* head_words;
};

template <bool CompareSingles, bool LookUpPairs, bool LookUpHeads>
__attribute__((target("avx2"))) std::size_t eight_at_a_time(const Lookups& lookups, std::string_view text,
                                                             std::size_t from, std::size_t to, std::uint16_t* out,
                                                             std::size_t& done) {
  // Lane j holds bytes j to j + 3 of the sixteen loaded.
  const __m256i spread =
      _mm256_setr_epi8(0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6, 4, 5, 6, 7, 5, 6, 7, 8, 6, 7, 8, 9, 7, 8, 9, 10);
  const __m256i low_one = _mm256_set1_epi32(0xFF);
  const __m256i low_two = _mm256_set1_epi32(0xFFFF);
  const __m256i low_three = _mm256_set1_epi32(0xFFFFFF);
  const __m256i low_four = _mm256_set1_epi32(15);
  const __m256i key_spread = lookups.key_spread;
  const __m256i high_half = _mm256_set1_epi32(16);
  const __m256i head_multiplier = _mm256_set1_epi32(static_cast<int>(hash_factor));
  // Copied: the stores to `out` may alias anything, which would have the
  // loop load them again each time round.
  const __m256i single0 = lookups.single[0];
  const __m256i single1 = lookups.single[1];
  const __m256i single2 = lookups.single[2];
  const __m256i single3 = lookups.single[3];
  const int* const pair_words = lookups.pair_words;
  const int* const head_words = lookups.head_words;
  const __m128i eight = _mm_set1_epi16(8);
  __m128i position = _mm_setzero_si128();  // of the first of the eight, less `from`

  std::size_t count = 0;
  std::size_t i = from;
  for (; i + 8 <= to && i + 16 <= text.size(); i += 8) {
    __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    __m256i four_bytes = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(loaded), spread);
    __m256i bits = _mm256_setzero_si256();
    if constexpr (CompareSingles) {
      __m256i first = _mm256_and_si256(four_bytes, low_one);
      bits = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(first, single0), _mm256_cmpeq_epi32(first, single1)),
                             _mm256_or_si256(_mm256_cmpeq_epi32(first, single2), _mm256_cmpeq_epi32(first, single3)));
    }
    if constexpr (LookUpPairs) {
      bits = _mm256_or_si256(bits, look_up(pair_words, _mm256_and_si256(four_bytes, low_two)));
    }
    if constexpr (LookUpHeads) {
      // head_word, fourth_bit and three_bit, eight at a time
      __m256i hash = _mm256_mullo_epi32(_mm256_and_si256(four_bytes, low_three), head_multiplier);
      __m256i head = _mm256_i32gather_epi32(head_words, _mm256_srli_epi32(hash, 32 - head_bits), 4);
      __m256i key = _mm256_and_si256(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(loaded), key_spread), low_four);
      __m256i three = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(hash, 28 - head_bits), low_four), high_half);
      bits = _mm256_or_si256(bits, _mm256_or_si256(_mm256_srlv_epi32(head, key), _mm256_srlv_epi32(head, three)));
    }
    auto mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(bits, 31))));
    // Fewer have passed than were looked at, so all eight fit in `out`.
    __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(lane_numbers.of[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), _mm_add_epi16(lanes, position));
    position = _mm_add_epi16(position, eight);
    count += static_cast<std::size_t>(__builtin_popcount(mask));
  }
  done = i;
  return count;
}

}  // namespace

__attribute__((target("avx2"))) std::size_t StartFilter::passing_eight_at_a_time(std::string_view text,
                                                                                 std::size_t from, std::size_t to,
                                                                                 std::uint16_t* out) const {
  Lookups lookups{};
  // The singles compared, repeated to fill the four: no loop in the loop.
  for (std::size_t k = 0; k < most_compared_singles; ++k) {
    lookups.single[k] = _mm256_set1_epi32(singles_.empty() ? -1 : singles_[k % singles_.size()]);
  }
  // Lane j's key byte, byte j + key_byte_ of the sixteen loaded, alone in
  // the lane (-1 makes a zero byte).
  alignas(32) char spread[32];
  for (int lane = 0; lane < 8; ++lane) {
    spread[lane * 4] = static_cast<char>(lane + static_cast<int>(key_byte_));
    spread[lane * 4 + 1] = spread[lane * 4 + 2] = spread[lane * 4 + 3] = -1;
  }
  lookups.key_spread = _mm256_load_si256(reinterpret_cast<const __m256i*>(spread));
  lookups.pair_words = reinterpret_cast<const int*>(pairs_.data());
  lookups.head_words = reinterpret_cast<const int*>(heads_.data());
  const bool compare_singles = !has_two_byte_ && singles_.size() <= most_compared_singles;
  const bool pairs = has_pairs_ && !compare_singles;
  std::size_t done = from;
  std::size_t count;
  if (has_heads_) {
    count = compare_singles ? eight_at_a_time<true, false, true>(lookups, text, from, to, out, done)
            : pairs         ? eight_at_a_time<false, true, true>(lookups, text, from, to, out, done)
                            : eight_at_a_time<false, false, true>(lookups, text, from, to, out, done);
  } else {
    count = compare_singles ? eight_at_a_time<true, false, false>(lookups, text, from, to, out, done)
            : pairs         ? eight_at_a_time<false, true, false>(lookups, text, from, to, out, done)
                            : eight_at_a_time<false, false, false>(lookups, text, from, to, out, done);
  }
  return count + passing_one_by_one(text, from, done, to, out + count);
}

std::size_t StartFilter::passing(std::string_view text, std::size_t from, std::size_t to, std::uint16_t* out) const {
  HENKAN_ASSERT(from <= to && to - from <= window && to <= text.size());
  return eight_at_a_time_ ? passing_eight_at_a_time(text, from, to, out) : passing_one_by_one(text, from, to, out);
}

#else

bool StartFilter::vectorized() { return false; }

std::size_t StartFilter::passing(std::string_view text, std::size_t from, std::size_t to, std::uint16_t* out) const {
  HENKAN_ASSERT(from <= to && to - from <= window && to <= text.size());
  return passing_one_by_one(text, from, to, out);
}

#endif

}  // namespace henkan
