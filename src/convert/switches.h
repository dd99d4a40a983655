// Which of the body conversion's faster ways it may take, and its budgets.
// The program converts with the defaults. Every way gives the bytes of the
// plain reading of the rules; the tests force each one on and off to show
// it, and the component benchmark switches each off to measure what it buys
// (doc/body-conversion.md names them all).
#pragma once

#include <cstddef>

namespace henkan {

struct Switches {
  // Lines with occurrences are rewritten in one pass where that is sound;
  // off, every such line is rewritten rule by rule.
  bool one_pass = true;

  // Candidate places: with few distinct starts, sixteen bytes at a time
  // against each; and the start filter's eight places at a time where the
  // processor has AVX2. Both off is the portable search, one place at a
  // time through the tables.
  bool few_starts = true;
  bool eight_at_a_time = true;

  // What following replacements through later rules (trace, in bytes
  // looked at and patterns found) and closing their edges (edge, in
  // patterns compared) may cost while the rules are compiled; the rest is
  // left to the cautious answer.
  std::size_t trace_budget = std::size_t{1} << 24;
  std::size_t edge_budget = std::size_t{1} << 22;

  // The occurrences kept from one chunk at a time: a line with more is
  // rewritten rule by rule, searching as it goes.
  std::size_t most_found = std::size_t{1} << 14;

  // A block's rewritten lines are handed on to be written once they hold
  // this many bytes, so that rules that make text longer cannot make
  // memory grow with the block: it stays near this and the longest line's
  // rewrite.
  std::size_t output_limit = std::size_t{1} << 20;

  // Blocks this long and longer are split with a second thread (1: every
  // block of two lines or more; the largest size_t: none).
  std::size_t shared_from = std::size_t{64} << 10;

  // A line this long and longer is rewritten a piece of about `line_piece`
  // bytes at a time, cut after a byte no pattern holds (the largest
  // size_t: never), so that its rewrite is not held whole.
  std::size_t long_line_from = std::size_t{1} << 20;
  std::size_t line_piece = std::size_t{8} << 10;
};

}  // namespace henkan
