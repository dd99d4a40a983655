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

namespace henkan {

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
