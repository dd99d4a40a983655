// Where the line around a position of a text starts and ends. Lines are a
// few dozen bytes: their ends are looked for sixteen bytes at a time, the
// last block of a search taken whole and its bytes beyond the search
// masked off, so that no byte-by-byte loop ends it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string_view>

#include "base/simd.h"

namespace henkan {

// The start of the line around `pos`: one past the last LF before it, but
// not before `floor`. Inline, as end_of_line: both run for every line with
// occurrences.
inline std::size_t start_of_line(std::string_view text, std::size_t floor, std::size_t pos) {
  if (text.size() < simd::width) {
    while (pos > floor && text[pos - 1] != '\n') {
      --pos;
    }
    return pos;
  }
  while (pos > floor) {
    std::size_t from = pos >= simd::width ? pos - simd::width : 0;
    unsigned lf = simd::Block::load(text.data() + from).where('\n');
    lf &= (1u << (pos - from)) - 1;  // before pos
    std::size_t low = std::max(from, floor);
    lf &= ~((1u << (low - from)) - 1);  // from floor on
    if (lf != 0) {
      return from + static_cast<std::size_t>(std::bit_width(lf));
    }
    pos = low;
  }
  return pos;
}

// One past the first LF at or after `pos`, or the text's end.
inline std::size_t end_of_line(std::string_view text, std::size_t pos) {
  for (; pos + simd::width <= text.size(); pos += simd::width) {
    if (unsigned lf = simd::Block::load(text.data() + pos).where('\n')) {
      return pos + static_cast<std::size_t>(simd::first(lf)) + 1;
    }
  }
  std::size_t lf = text.find('\n', pos);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

}  // namespace henkan
