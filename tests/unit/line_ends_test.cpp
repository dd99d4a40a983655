#include "text/line_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "support/random_text.h"

namespace henkan {
namespace {

// The line around `pos` as marked and as a plain search finds it, within
// text[from, to): its start not before `floor`, and its end, or none where
// no LF follows in the stretch.
std::pair<std::size_t, std::size_t> marked_line(std::string_view text, std::size_t from, std::size_t to,
                                                std::size_t pos, std::size_t floor) {
  LineEnds ends;
  ends.mark(text, from, to);
  return {ends.start_before(pos, floor), ends.end_after(pos)};
}

std::pair<std::size_t, std::size_t> plain_line(std::string_view text, std::size_t from, std::size_t to,
                                               std::size_t pos, std::size_t floor) {
  std::string_view stretch = text.substr(0, to);
  std::size_t lf_before = pos == 0 ? std::string_view::npos : stretch.rfind('\n', pos - 1);
  std::size_t start = lf_before == std::string_view::npos || lf_before < from ? floor : std::max(lf_before + 1, floor);
  std::size_t lf_after = stretch.find('\n', pos);
  return {start, lf_after == std::string_view::npos ? LineEnds::none : lf_after + 1};
}

TEST(LineEnds, FindsTheLineAroundAPlace) {
  const std::string long_line(150, 'a');
  const std::string text = "ab\ncd\n" + long_line + "\nx";
  const std::size_t long_start = 6;
  const std::size_t long_end = long_start + long_line.size() + 1;
  struct Case {
    std::size_t from, to, pos, floor;
    std::pair<std::size_t, std::size_t> line;
  };
  const Case cases[] = {
      {0, text.size(), 0, 0, {0, 3}},                             // the first line
      {0, text.size(), 2, 0, {0, 3}},                             // ... at its LF
      {0, text.size(), 3, 0, {3, 6}},                             // the next
      {0, text.size(), long_start + 140, 0, {long_start, long_end}},  // a line across words
      {0, text.size(), long_end, 0, {long_end, LineEnds::none}},  // no LF after
      {0, text.size(), 4, 4, {4, 6}},                             // the floor holds
      {3, text.size(), 100, 3, {long_start, long_end}},           // a stretch from within
      {3, 40, 20, 3, {long_start, LineEnds::none}},               // ... ending inside a line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marked_line(text, c.from, c.to, c.pos, c.floor), c.line) << c.from << " " << c.pos;
  }
}

TEST(LineEnds, AgreesWithAPlainSearch) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 200; ++round) {
    std::string text = random_text(random, round % 2 ? "ab\n" : "abcdefghijklmnopqrstuvwxyz \n", 1, 600);
    std::size_t from = random() % text.size();
    std::size_t to = from + 1 + random() % (text.size() - from);
    for (std::size_t pos = from; pos < to; ++pos) {
      std::size_t floor = from + random() % (pos - from + 1);
      ASSERT_EQ(marked_line(text, from, to, pos, floor), plain_line(text, from, to, pos, floor))
          << testing::PrintToString(text) << " from " << from << " to " << to << " pos " << pos << " floor " << floor;
    }
  }
}

}  // namespace
}  // namespace henkan
