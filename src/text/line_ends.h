// Where the lines of a stretch of text end: a bit for each byte, set at
// each LF, marked in one pass sixteen bytes at a time. The start and end of
// the line around a position are then found a word of 64 bytes at a time,
// where a search byte by byte, or block by block, would stop at a branch
// it cannot foresee for most lines.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/simd.h"

namespace henkan {

// The start of the line around `pos`: one past the last LF before it, but
// not before `floor`. Lines are a few dozen bytes: their ends are looked
// for sixteen bytes at a time, the last block of a search taken whole and
// its bytes beyond the search masked off, so that no byte-by-byte loop ends
// it. Inline, as the methods below: they run for every line with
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

class LineEnds {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // Marks the LFs of text[from, to).
  void mark(std::string_view text, std::size_t from, std::size_t to);

  // One past the first LF marked at or after `pos` (in the stretch), or
  // none.
  std::size_t end_after(std::size_t pos) const;

  // One past the last LF marked before `pos` (in the stretch, or just
  // after it) and not before `floor`; `floor` where there is none.
  std::size_t start_before(std::size_t pos, std::size_t floor) const;

 private:
  std::vector<std::uint64_t> bits_;
  std::size_t from_ = 0;
};

// Inline: they run for every line with occurrences.
inline std::size_t LineEnds::end_after(std::size_t pos) const {
  std::size_t offset = pos - from_;
  std::size_t w = offset / 64;
  std::uint64_t word = bits_[w] & (~std::uint64_t{0} << (offset % 64));
  while (word == 0) {
    if (++w == bits_.size()) {
      return none;
    }
    word = bits_[w];
  }
  return from_ + w * 64 + static_cast<std::size_t>(std::countr_zero(word)) + 1;
}

inline std::size_t LineEnds::start_before(std::size_t pos, std::size_t floor) const {
  std::size_t offset = pos - from_;
  std::size_t w = offset / 64;
  std::uint64_t word = bits_[w] & ((std::uint64_t{1} << (offset % 64)) - 1);
  std::size_t floor_word = (std::max(floor, from_) - from_) / 64;
  while (word == 0) {
    if (w == floor_word) {
      return floor;
    }
    word = bits_[--w];
  }
  std::size_t start = from_ + w * 64 + static_cast<std::size_t>(63 - std::countl_zero(word)) + 1;
  return std::max(start, floor);
}

}  // namespace henkan
