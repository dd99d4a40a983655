// Rewrites text with the rules: literal patterns, applied one rule after the
// other, each matching only at Shift-JIS character boundaries.
//
// Most lines hold no pattern at all, and most rules occur in few lines, so
// the converter never runs every rule over every line: one pass over the
// text finds the lines where some pattern occurs and which rules those are,
// and only those rules run, in order, on only those lines. A replacement
// can make text that a later rule matches, so later rules are looked for
// where each replacement landed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/pattern_index.h"
#include "assembly/rules.h"
#include "run/text_io.h"

namespace henkan {

// A rule whose pattern is \n (or \N) also puts its replacement before
// every line end.
bool is_newline_rule(const Rule& rule);

class BodyConverter {
 public:
  // The rules must have non-empty patterns.
  explicit BodyConverter(std::vector<Rule> rules);

  // Rewrites whole lines by the rules: `lines` ends with LF unless it is the
  // last line of a text that has none. The result stays valid until the
  // next call and may be `lines` itself.
  std::string_view apply_rules(std::string_view lines);

  // Rewrites `lines` and writes them, with the first newline rule's
  // replacement before every line end; a last line without LF gets one.
  void write(std::string_view lines, TextWriter& writer) { write(Lines{lines, false}, writer); }
  void write(const Lines& lines, TextWriter& writer);

  // Whether lines may come with their CR LF line ends: no rule holds a CR,
  // so none can tell the difference.
  bool takes_crlf() const { return takes_crlf_; }

 private:
  // Where one pattern occurs inside another text: the pattern's number, and
  // where in it a pair of bytes stands.
  struct PairInPattern {
    std::uint32_t rule;
    std::uint32_t offset;
    // The pattern's bytes from three before the pair to four after it, as
    // eight bytes of text loaded from one before the pair's; `around_mask`
    // keeps those the pattern has. Most entries are ruled out by them.
    std::uint64_t around;
    std::uint64_t around_mask;
    bool around_whole;  // whether those are all the pattern's bytes
  };

  struct CompiledRule {
    std::string_view pattern;
    std::string_view replacement;
    bool pattern_ends_pending;                     // read from a boundary
    std::array<bool, 2> replacement_ends_pending;  // read from a boundary, or pending
    // Neither pattern nor replacement leaves a character open, nor does
    // the replacement as later rules rewrite it: replacing changes no
    // boundary elsewhere.
    bool simple;
    // The last rule that rewrites the replacement, standing alone; the
    // rule's own number when none does.
    std::uint32_t settled;
    std::string_view final_replacement;  // as it stands after `settled`
  };

  // A replacement as later rules rewrite it: `text` holds for the rules
  // after `after`, up to the next version's.
  struct Version {
    std::string text;
    std::uint32_t after;
  };

  // A pattern's occurrence in the line being converted, at any byte: the
  // rule's number in the high half, the position in the low, so that
  // occurrences sort in the order the rules find them.
  using Occurrence = std::uint64_t;
  static Occurrence occurrence(std::uint32_t rule, std::size_t at) { return std::uint64_t{rule} << 32 | at; }
  static std::uint32_t rule_of(Occurrence o) { return static_cast<std::uint32_t>(o >> 32); }
  static std::size_t at_of(Occurrence o) { return static_cast<std::size_t>(o & 0xFFFFFFFF); }

  // An occurrence that its rule replaces: where it was, and where its
  // replacement stands in the rewritten line.
  struct Region {
    std::size_t start;
    std::size_t end;
    std::uint32_t rule;
    std::size_t new_start;
    std::size_t new_end;
    std::uint32_t settled;
  };

  enum class Outcome { unchanged, changed, undecided };

  // Where a replacement landed in the rewritten text.
  struct Landing {
    std::size_t at;
    std::size_t length;
  };

  void index_pattern_pairs(const std::vector<Rule>& rules);
  void find_rules_inside_replacements(const std::vector<Rule>& rules);
  bool trace_replacement(std::uint32_t rule, std::vector<Version>& versions);
  // Applies one rule to `text` into `out`; false when nothing matched.
  bool apply(const CompiledRule& rule, std::string_view text, std::string& out);
  // Runs the candidate rules on one line; false when nothing changed.
  bool convert_line(std::string_view line, std::string_view& converted);
  // Rewrites one line in a single pass from the occurrences found in it,
  // where they cannot interact; undecided where they might.
  Outcome convert_line_at_once(std::string_view line, std::string& out);
  bool may_create_at_seams(std::string_view line, std::string_view rewritten) const;
  bool choose_regions(std::string_view line);
  bool is_covered(std::size_t start, std::size_t end) const;
  void cover(std::size_t start, std::size_t end);
  void write_regions(std::string_view line, std::string& out);
  struct SeamSide;
  SeamSide side_of(const Region& region, std::string_view line) const;
  static SeamSide side_of(std::string_view text, bool open);
  bool may_create_while_rewritten(const SeamSide& left, const SeamSide& right, std::uint32_t threshold) const;
  bool may_create_between(std::string_view before, bool before_open, std::string_view after_text, bool after_open,
                          std::uint32_t after, std::uint32_t last) const;
  bool may_create_across(std::string_view text, std::size_t seam, std::size_t region, std::uint32_t threshold) const;
  bool window_holds_later_region(std::ptrdiff_t start, std::ptrdiff_t end, std::size_t region,
                                 std::uint32_t rule) const;
  bool pattern_stands_across(std::string_view text, std::size_t seam, const PairInPattern& entry) const;
  bool convert_line_rule_by_rule(std::string_view line, std::string_view& converted);
  std::size_t find_occurrences(std::string_view lines, std::size_t from, std::size_t to);
  std::optional<std::string_view> convert_line_found(std::string_view lines, std::size_t line_start,
                                                     std::size_t line_end);
  void add_candidate(std::uint32_t rule);
  void add_candidates_at(std::string_view text, std::size_t pos);
  void add_candidates_where_landed(std::string_view text, std::uint32_t rule);
  void add_later_candidates_anywhere(std::string_view text, std::uint32_t rule);
  void add_candidates_across(std::string_view text, std::size_t seam, std::uint32_t rule);

  static PairInPattern pair_in_pattern(std::string_view pattern, std::uint32_t rule, std::size_t offset);

  std::vector<Rule> own_rules_;  // what the views below point into
  std::vector<CompiledRule> rules_;
  PatternIndex index_;
  // Every pair of adjacent bytes in the patterns, grouped by pair: a new
  // occurrence across the edge of a replacement holds the pair of bytes
  // that meet there.
  std::vector<std::uint32_t> pair_start_;
  std::vector<PairInPattern> pairs_;
  // For each rule, the later rules whose patterns occur inside its
  // replacement.
  std::vector<std::vector<std::uint32_t>> inside_replacement_;
  // For each rule whose replacement later rules rewrite, its versions; an
  // empty list for the others.
  std::vector<std::vector<Version>> versions_;
  std::optional<std::string> line_end_;  // the newline replacement and CR LF
  bool takes_crlf_ = true;

  std::vector<std::uint32_t> candidates_;  // rule numbers, ascending
  // Past this many occurrences in one line, the line is rewritten rule by
  // rule, so that memory stays bounded by the line's text.
  static constexpr std::size_t most_occurrences = 4096;
  std::vector<Occurrence> occurrences_;
  // The lines are searched for all patterns a chunk at a time, keeping at
  // most so many occurrences.
  static constexpr std::size_t chunk_size = std::size_t{1} << 16;
  static constexpr std::size_t most_found = std::size_t{1} << 14;
  struct Found {
    std::size_t at;
    std::uint32_t rule;
  };
  std::vector<Found> found_;
  std::size_t copied_ = 0;  // how much of the lines precedes `lines_out_`'s end
  bool occurrences_left_out_ = false;
  std::vector<Occurrence> aligned_;
  std::vector<Region> regions_;
  std::vector<std::uint64_t> covered_;  // bytes of the line that regions take
  // Past this many landings in one line, later rules are looked for in the
  // whole line instead, so that a huge line full of matches costs no more
  // memory than its text.
  static constexpr std::size_t most_landings = std::size_t{1} << 16;
  std::vector<Landing> landings_;
  bool landings_left_out_ = false;
  std::string lines_out_;
  std::array<std::string, 2> line_buffers_;
};

}  // namespace henkan
