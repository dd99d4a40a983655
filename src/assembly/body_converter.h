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
  struct CompiledRule {
    std::string_view pattern;
    std::string_view replacement;
    bool pattern_ends_pending;                     // read from a boundary
    std::array<bool, 2> replacement_ends_pending;  // read from a boundary, or pending
  };

  // Where a replacement landed in the rewritten text.
  struct Landing {
    std::size_t at;
    std::size_t length;
  };

  void index_pattern_pairs(const std::vector<Rule>& rules);
  void find_rules_inside_replacements(const std::vector<Rule>& rules);
  // Applies one rule to `text` into `out`; false when nothing matched.
  bool apply(const CompiledRule& rule, std::string_view text, std::string& out);
  // Runs the candidate rules on one line; false when nothing changed.
  bool convert_line(std::string_view line, std::string_view& converted);
  void add_candidate(std::uint32_t rule);
  void add_candidates_at(std::string_view text, std::size_t pos);
  void add_candidates_where_landed(std::string_view text, std::uint32_t rule);
  void add_later_candidates_anywhere(std::string_view text, std::uint32_t rule);
  void add_candidates_across(std::string_view text, std::size_t seam, std::uint32_t rule);

  // Where one pattern occurs inside another text: the pattern's number, and
  // where in it a pair of bytes stands.
  struct PairInPattern {
    std::uint32_t rule;
    std::uint32_t offset;
  };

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
  std::optional<std::string> line_end_;  // the newline replacement and CR LF
  bool takes_crlf_ = true;

  std::vector<std::uint32_t> candidates_;  // rule numbers, ascending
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
