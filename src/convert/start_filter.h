// Rules out, many positions at a time, the places where no pattern can
// start. A position passes when its first two bytes are those of a one- or
// two-byte pattern (a pattern of one byte takes every second byte), or when
// the word of the head table for a hash of its first three bytes has one of
// two bits: in its low half the bit for its fourth byte, which patterns of
// four bytes and more set, or in its high half the bit for a second hash of
// the three bytes, which patterns of three bytes set. Every place where a
// pattern starts passes; a few others do too, and are ruled out by
// comparing.
//
// Where the processor has AVX2, eight positions are looked up at once, one
// lookup for the patterns of three bytes and more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace henkan {

class StartFilter {
 public:
  // With `eight_at_a_time` off, one position at a time on any processor.
  // `key_byte` is the byte that keys the low half of a head word: the
  // fourth, or in UTF-8 text the sixth, where the fourth is mostly the
  // first byte of a character and tells little (E3 starts every kana).
  // Patterns of three bytes up to `key_byte` set the high half's bit.
  StartFilter(const std::vector<std::string_view>& patterns, bool eight_at_a_time = true,
              std::size_t key_byte = 3);

  // The most positions `passing` looks at in one call.
  static constexpr std::size_t window = 4096;
  static_assert(window <= 65536, "positions in a window are written in 16 bits");

  // Writes the positions in [from, to) that pass, less `from` and
  // ascending, to `out`; returns how many. `to - from` is at most `window`.
  std::size_t passing(std::string_view text, std::size_t from, std::size_t to, std::uint16_t* out) const;

  // The same one position at a time, on any processor.
  std::size_t passing_one_by_one(std::string_view text, std::size_t from, std::size_t to, std::uint16_t* out) const;

  // Whether `passing` looks at eight positions at once here.
  static bool vectorized();

 private:
  // Bit `key` of a bit set of 32-bit words.
  static std::uint32_t bit(const std::vector<std::uint32_t>& bits, std::uint32_t key) {
    return bits[key >> 5] >> (key & 31) & 1;
  }

  bool passes(std::uint32_t four_bytes, unsigned key) const;
  // The key byte of the place `at`, or 0 past the text's end, where no
  // pattern long enough to have one can start.
  unsigned key_at(std::string_view text, std::size_t at) const {
    return at + key_byte_ < text.size() ? static_cast<unsigned char>(text[at + key_byte_]) : 0;
  }

  std::size_t passing_one_by_one(std::string_view text, std::size_t base, std::size_t from, std::size_t to,
                                 std::uint16_t* out) const;
  // Built where the processor may have AVX2, and called where it does.
  std::size_t passing_eight_at_a_time(std::string_view text, std::size_t from, std::size_t to,
                                      std::uint16_t* out) const;

  // Keyed by the first bytes read as a little-endian number.
  std::vector<std::uint32_t> pairs_;
  std::vector<std::uint32_t> heads_;
  bool has_pairs_ = false;
  // One-byte patterns' bytes, compared in place of looking their pairs up
  // when there are few and no two-byte patterns.
  static constexpr std::size_t most_compared_singles = 4;
  std::vector<unsigned char> singles_;
  bool has_two_byte_ = false;
  bool has_heads_ = false;
  bool eight_at_a_time_ = true;
  std::size_t key_byte_ = 3;
};

}  // namespace henkan
