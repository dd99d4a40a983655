/*
 * Checks the search for the line around a position, given as a half-open range: from just after
 * the previous LF, or from the floor if that is later, to just past the LF that ends the line. A
 * table fixes known answers, and random texts are then compared at each position with a
 * byte-by-byte search.
 */
#include "convert/line_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "support/random_text.h"

namespace henkan {
namespace {

// The line around `pos`, its start not before `floor`, as the fast search
// and as a plain one find it.
std::pair<std::size_t, std::size_t> found_line(std::string_view text, std::size_t pos, std::size_t floor) {
  return {start_of_line(text, floor, pos), end_of_line(text, pos)};
}

std::pair<std::size_t, std::size_t> plain_line(std::string_view text, std::size_t pos, std::size_t floor) {
  std::size_t start = pos;
  // The floor is tested first, so text[start - 1] is not read when start is 0.
  while (start > floor && text[start - 1] != '\n') {
    --start;
  }
  std::size_t lf = text.find('\n', pos);
  // The LF belongs to its line, hence the + 1; a last line without one runs to the end of the
  // text.
  return {start, lf == std::string_view::npos ? text.size() : lf + 1};
}

TEST(LineEnds, FindsTheLineAroundAPlace) {
  const std::string long_line(150, 'a');
  const std::string text = "ab\ncd\n" + long_line + "\nx";
  // "ab\ncd\n" takes 6 bytes. The end is 6 + 150 + 1 = 157, past the LF and at the final x.
  const std::size_t long_start = 6;
  const std::size_t long_end = long_start + long_line.size() + 1;
  struct Case {
    const char* name;
    std::size_t pos, floor;
    std::pair<std::size_t, std::size_t> line;
  };
  const Case cases[] = {
      {"the first line", 0, 0, {0, 3}},
      {"the first line, at its LF", 2, 0, {0, 3}},
      {"the next line", 3, 0, {3, 6}},
      {"a line across blocks", long_start + 140, 0, {long_start, long_end}},
      {"no LF after", long_end, 0, {long_end, text.size()}},
      {"the floor holds", 4, 4, {4, 6}},
      {"the floor holds inside a long line", long_start + 140, 100, {100, long_end}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(found_line(text, c.pos, c.floor), c.line) << c.name;
  }
  EXPECT_EQ(found_line("a\nb", 2, 0), std::make_pair(std::size_t{2}, std::size_t{3}));  // shorter than a block
}

TEST(LineEnds, AgreesWithAPlainSearch) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 200; ++round) {
    std::string text = random_text(random, round % 2 ? "ab\n" : "abcdefghijklmnopqrstuvwxyz \n", 1, 600);
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      // The + 1 avoids a remainder by 0 at position 0 and lets the floor equal pos, but never pass
      // it.
      std::size_t floor = random() % (pos + 1);
      ASSERT_EQ(found_line(text, pos, floor), plain_line(text, pos, floor))
          << testing::PrintToString(text) << " pos " << pos << " floor " << floor;
    }
  }
}

}  // namespace
}  // namespace henkan
