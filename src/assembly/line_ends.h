// Where the lines of a stretch of text end: a bit for each byte, set at
// each LF, marked in one pass sixteen bytes at a time. The start and end of
// the line around a position are then found a word of 64 bytes at a time,
// where a search byte by byte, or block by block, would stop at a branch
// it cannot foresee for most lines.
#pragma once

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
  std::size_t to_ = 0;
};

}  // namespace henkan
