// Multiplicative hashing: the top bits of a 32-bit value times an odd
// constant near 2^32 / phi spread keys that differ in any byte.
#pragma once

#include <cstdint>

namespace henkan {

inline constexpr std::uint32_t hash_factor = 2654435761u;

// The top `bits` bits of the hash of `value`.
inline std::uint32_t hash_top(std::uint32_t value, unsigned bits) { return (value * hash_factor) >> (32 - bits); }

}  // namespace henkan
