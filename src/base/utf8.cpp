#include "base/utf8.h"

#include <bit>

#include "base/simd.h"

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

// Sixteen bytes at a time, as bit masks: the places where a continuation
// byte must stand, from the first bytes one, two and three places before,
// must be exactly those where one stands. `owed` carries the places a
// block's first bytes claim in the next.
bool has_whole_characters(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  unsigned owed = 0;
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

}  // namespace henkan::utf8
