/*
 * Records line feeds as bits, then finds line boundaries by masking the word around a position and
 * scanning word by word from there. mark must run before either query, and positions count from
 * the start of the text, not of the stretch.
 */
#include "assembly/line_ends.h"

#include <algorithm>
#include <bit>

#include "run/simd.h"

namespace henkan {

void LineEnds::mark(std::string_view text, std::size_t from, std::size_t to) {
  from_ = from;
  to_ = to;
  std::size_t size = to - from;
  // The extra word keeps the position just past the stretch in range: for 128 bytes, offset 128
  // falls in the last of 3 words.
  bits_.assign(size / 64 + 1, 0);
  std::size_t i = 0;
  for (; i + simd::width <= size; i += simd::width) {
    std::uint64_t lf = simd::Block::load(text.data() + from + i).where('\n');
    bits_[i / 64] |= lf << (i % 64);
  }
  for (; i < size; ++i) {
    if (text[from + i] == '\n') {
      bits_[i / 64] |= std::uint64_t{1} << (i % 64);
    }
  }
}

std::size_t LineEnds::end_after(std::size_t pos) const {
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

std::size_t LineEnds::start_before(std::size_t pos, std::size_t floor) const {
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
  // The word may hold an LF before the floor: with one at 5 and a floor of 10, start is 6 and 10
  // is returned.
  return std::max(start, floor);
}

}  // namespace henkan
