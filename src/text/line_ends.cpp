/*
 * Fills the bits that end_after and start_before search; bit n stands for the byte at from + n.
 */
#include "text/line_ends.h"

#include "base/simd.h"

namespace henkan {

void LineEnds::mark(std::string_view text, std::size_t from, std::size_t to) {
  from_ = from;
  std::size_t size = to - from;
  // The extra word lets start_before take the position `to` itself when the size is a multiple of
  // 64.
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

}  // namespace henkan
