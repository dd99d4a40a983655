// A 64-bit digest of a sequence of values: two sequences that differ in
// any value, or in where one value ends and the next begins, give
// different digests but for a chance of one in 2^64. It tells whether
// what an output was made from is still what it would be made from now;
// nobody gains by forging one, so no cryptographic hash is needed.
#pragma once

#include <cstdint>
#include <string_view>

namespace henkan {

class Digest {
 public:
  Digest& add(std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) {
      mix_byte(static_cast<unsigned char>(value >> shift));
    }
    return *this;
  }
  Digest& add(std::int64_t value) { return add(static_cast<std::uint64_t>(value)); }
  Digest& add(bool value) { return add(std::uint64_t{value ? 1u : 0u}); }
  // The length first, so that ("ab", "c") and ("a", "bc") differ.
  Digest& add(std::string_view bytes) {
    add(std::uint64_t{bytes.size()});
    for (char byte : bytes) {
      mix_byte(static_cast<unsigned char>(byte));
    }
    return *this;
  }

  // FNV-1a's state, its bits spread once more (a murmur3 finalizer), so
  // that values differing in a last byte differ in every part.
  std::uint64_t value() const {
    std::uint64_t v = state_;
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    v *= 0xC4CEB9FE1A85EC53ull;
    v ^= v >> 33;
    return v;
  }

 private:
  void mix_byte(unsigned char byte) {
    state_ ^= byte;
    state_ *= 0x100000001B3ull;
  }
  std::uint64_t state_ = 0xCBF29CE484222325ull;
};

}  // namespace henkan
