// Sixteen bytes at a time where the processor has SSE2 (every x86-64
// processor); elsewhere, and in the portable build (HENKAN_NO_SIMD), the
// same operations byte by byte.
#pragma once

#if !defined(HENKAN_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define HENKAN_SSE2 1
#endif

#include <bit>
#include <cstddef>
#include <cstring>

namespace henkan::simd {

#ifdef HENKAN_SSE2
struct Block {
  __m128i bytes;

  static Block load(const char* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
  void store(char* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes); }
  // Bit i set where byte i equals c.
  unsigned where(char c) const { return equals(c).mask(); }

  // 0xFF where byte i equals c, 0 elsewhere.
  Block equals(char c) const { return equals(filled(c)); }
  Block equals(Block other) const { return {_mm_cmpeq_epi8(bytes, other.bytes)}; }
  static Block filled(char c) { return {_mm_set1_epi8(c)}; }
  static Block zero() { return {_mm_setzero_si128()}; }
  Block operator&(Block other) const { return {_mm_and_si128(bytes, other.bytes)}; }
  Block operator|(Block other) const { return {_mm_or_si128(bytes, other.bytes)}; }
  // Bit i set where byte i has its high bit.
  unsigned mask() const { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
  // Bit i set where byte i, as a signed number, is greater than c.
  unsigned where_greater(signed char c) const {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(c))));
  }
};
inline constexpr bool available = true;
#else
struct Block {
  char bytes[16];
  static Block load(const char* p) {
    Block b;
    std::memcpy(b.bytes, p, 16);
    return b;
  }
  void store(char* p) const { std::memcpy(p, bytes, 16); }
  unsigned where(char c) const { return equals(c).mask(); }

  Block equals(char c) const { return equals(filled(c)); }
  Block equals(Block other) const {
    Block b;
    for (int i = 0; i < 16; ++i) {
      b.bytes[i] = bytes[i] == other.bytes[i] ? '\xFF' : '\0';
    }
    return b;
  }
  static Block filled(char c) {
    Block b;
    std::memset(b.bytes, c, 16);
    return b;
  }
  static Block zero() { return Block{}; }
  Block operator&(Block other) const {
    Block b;
    for (int i = 0; i < 16; ++i) {
      b.bytes[i] = static_cast<char>(bytes[i] & other.bytes[i]);
    }
    return b;
  }
  Block operator|(Block other) const {
    Block b;
    for (int i = 0; i < 16; ++i) {
      b.bytes[i] = static_cast<char>(bytes[i] | other.bytes[i]);
    }
    return b;
  }
  unsigned mask() const {
    unsigned m = 0;
    for (int i = 0; i < 16; ++i) {
      m |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i]) >> 7) << i;
    }
    return m;
  }
  unsigned where_greater(signed char c) const {
    unsigned m = 0;
    for (int i = 0; i < 16; ++i) {
      m |= static_cast<unsigned>(static_cast<signed char>(bytes[i]) > c) << i;
    }
    return m;
  }
};
inline constexpr bool available = false;
#endif

inline constexpr std::size_t width = 16;

inline int first(unsigned mask) { return std::countr_zero(mask); }

}  // namespace henkan::simd
