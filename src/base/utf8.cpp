#include "base/utf8.h"

#include <bit>
#include <cstdint>

#include "base/hex.h"
#include "base/simd.h"

#if !defined(HENKAN_NO_SIMD) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HENKAN_UTF8_AVX2 1
#endif

namespace henkan::utf8 {

namespace {

// The continuation bytes a first byte announces; -1 for a continuation
// byte itself.
int announced(unsigned char b) {
  if (b < 0x80) {
    return 0;
  }
  if (b < 0xC0) {
    return -1;
  }
  if (b < 0xE0) {
    return 1;
  }
  if (b < 0xF0) {
    return 2;
  }
  return b < 0xF8 ? 3 : -1;
}

}  // namespace

bool has_whole_characters_plainly(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    int more = announced(static_cast<unsigned char>(*p++));
    if (more < 0 || end - p < more) {
      return false;
    }
    for (; more > 0; --more) {
      if (!is_continuation(static_cast<unsigned char>(*p++))) {
        return false;
      }
    }
  }
  return true;
}

#ifdef HENKAN_UTF8_AVX2
namespace {

// The same as the sixteen-byte loop below, thirty-two bytes at a time where
// the processor has AVX2; leaves `p` and `owed` where it stopped.
__attribute__((target("avx2"))) bool whole_32_at_a_time(const char*& p, const char* end, unsigned& owed) {
  for (; end - p >= 32; p += 32) {
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    std::uint64_t high = static_cast<std::uint32_t>(_mm256_movemask_epi8(block));
    if ((high | owed) == 0) {
      continue;
    }
    // As in the sixteen-byte loop: signed bytes above -65, -33, -17, -9.
    std::uint64_t first2 =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(-65)))) & high;
    std::uint64_t first3 =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(-33)))) & high;
    std::uint64_t first4 =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(-17)))) & high;
    std::uint64_t never =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(-9)))) & high;
    std::uint64_t continuation = high & ~first2;
    std::uint64_t claimed = owed | (first2 << 1) | (first3 << 2) | (first4 << 3);
    if (never != 0 || (claimed & 0xFFFFFFFF) != continuation) {
      return false;
    }
    owed = static_cast<unsigned>(claimed >> 32);
  }
  return true;
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace
#endif

// Sixteen bytes at a time, as bit masks: the places where a continuation
// byte must stand, from the first bytes one, two and three places before,
// must be exactly those where one stands. `owed` carries the places a
// block's first bytes claim in the next.
bool has_whole_characters(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  unsigned owed = 0;
#ifdef HENKAN_UTF8_AVX2
  if (has_avx2() && !whole_32_at_a_time(p, end, owed)) {
    return false;
  }
#endif
  for (; end - p >= static_cast<std::ptrdiff_t>(simd::width); p += simd::width) {
    simd::Block block = simd::Block::load(p);
    unsigned high = block.mask();
    if ((high | owed) == 0) {
      continue;  // ASCII
    }
    // As signed bytes: C0-FF are greater than -65, E0-FF than -33, F0-FF
    // than -17, F8-FF than -9; ASCII, greater than all, has no high bit.
    unsigned first2 = block.where_greater(-65) & high;
    unsigned first3 = block.where_greater(-33) & high;
    unsigned first4 = block.where_greater(-17) & high;
    unsigned never = block.where_greater(-9) & high;
    unsigned continuation = high & ~first2;
    unsigned claimed = owed | (first2 << 1) | (first3 << 2) | (first4 << 3);
    if (never != 0 || (claimed & 0xFFFF) != continuation) {
      return false;
    }
    owed = claimed >> 16;
  }
  // The continuation bytes the last block owes (a run from its end, as the
  // block's own places all agreed), then the rest byte by byte.
  auto owed_count = static_cast<std::ptrdiff_t>(std::bit_width(owed));
  if (end - p < owed_count) {
    return false;
  }
  for (std::ptrdiff_t i = 0; i < owed_count; ++i) {
    if (!is_continuation(static_cast<unsigned char>(p[i]))) {
      return false;
    }
  }
  p += owed_count;
  return has_whole_characters_plainly(std::string_view(p, static_cast<std::size_t>(end - p)));
}

Decoded decode_at(std::string_view text, std::size_t at) {
  auto b = static_cast<unsigned char>(text[at]);
  std::size_t length = b < 0x80                ? 1
                       : b >= 0xC2 && b <= 0xDF ? 2
                       : b >= 0xE0 && b <= 0xEF ? 3
                       : b >= 0xF0 && b <= 0xF4 ? 4
                                                : 0;
  if (length == 0) {
    return {not_a_character, 1};
  }
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  // The second byte's range rules out overlong forms, surrogates and code
  // points past U+10FFFF.
  unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
  unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) {
      return {not_a_character, 1};
    }
    auto next = static_cast<unsigned char>(text[at + k]);
    if (next < low || next > high) {
      return {not_a_character, 1};
    }
    low = 0x80;
    high = 0xBF;
    c = c << 6 | (next & 0x3F);
  }
  return {c, length};
}

std::u16string to_utf16(std::string_view text) {
  std::u16string units;
  for (std::size_t i = 0; i < text.size();) {
    Decoded d = decode_at(text, i);
    i += d.size;
    if (d.c == not_a_character) {
      units += u'\xFFFD';
    } else if (d.c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((d.c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((d.c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(d.c);
    }
  }
  return units;
}

std::string shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Decoded d = decode_at(text, i);
    if (d.c == not_a_character) {
      shown += "\\x" + hex_pair(static_cast<unsigned char>(text[i]));
    } else {
      shown.append(text, i, d.size);
    }
    i += d.size;
  }
  return shown;
}

}  // namespace henkan::utf8
