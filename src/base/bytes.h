// Byte values as sets, and pairs of adjacent bytes as keys of tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace henkan {

// A set of byte values.
struct ByteSet {
  std::array<std::uint64_t, 4> words{};
  void add(unsigned char b) { words[b >> 6] |= std::uint64_t{1} << (b & 63); }
  bool has(char b) const {
    auto byte = static_cast<unsigned char>(b);
    return (words[byte >> 6] >> (byte & 63) & 1) != 0;
  }
  bool empty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
  void add(const ByteSet& other) {
    for (std::size_t w = 0; w < words.size(); ++w) {
      words[w] |= other.words[w];
    }
  }
  static ByteSet every() { return {{~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}}}; }
};

// The key of a pair of adjacent bytes: the first in the high byte.
inline unsigned pair_of(unsigned char first, unsigned char second) { return unsigned{first} << 8 | second; }
inline unsigned pair_of(char first, char second) {
  return pair_of(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
}
inline unsigned pair_at(const unsigned char* bytes) { return pair_of(bytes[0], bytes[1]); }
inline unsigned pair_at(std::string_view text, std::size_t pos) { return pair_of(text[pos], text[pos + 1]); }

}  // namespace henkan
