// Rewrites a line by running its candidate rules one after the other, as
// the rules read: any line, whatever its replacements make. A replacement
// can make text that a later rule matches, so later rules are looked for
// where each replacement landed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/compiled_rules.h"

namespace henkan {

class RuleByRule {
 public:
  explicit RuleByRule(const CompiledRules& rules) : rules_(rules) {}

  // Rewrites `line`, where the patterns of `found` (rule numbers, in any
  // order and repeated) are all that occur. False when nothing changed;
  // `converted` stays valid until the next call.
  bool rewrite(std::string_view line, const std::vector<std::uint32_t>& found, std::string_view& converted);

  // The same where the line's occurrences are not known.
  bool rewrite_searching(std::string_view line, std::string_view& converted);

 private:
  // Where a replacement landed in the rewritten text.
  struct Landing {
    std::size_t at;
    std::size_t length;
  };

  bool rewrite_with_candidates(std::string_view line, std::string_view& converted);
  void add_candidate(std::uint32_t rule);
  void add_candidates_where_landed(std::string_view text, std::uint32_t rule);
  void add_candidates_anywhere(std::string_view text, std::uint32_t first);
  void add_candidates_across(std::string_view text, std::size_t seam, std::uint32_t rule);

  const CompiledRules& rules_;
  std::vector<std::uint32_t> candidates_;  // rule numbers, ascending
  static constexpr std::size_t no_running = static_cast<std::size_t>(-1);
  std::size_t running_ = no_running;  // the index in candidates_ of the rule running
  // Past this many landings in one line, later rules are looked for in the
  // whole line instead, so that a huge line full of matches costs no more
  // memory than its text.
  static constexpr std::size_t most_landings = std::size_t{1} << 16;
  std::vector<Landing> landings_;
  bool landings_left_out_ = false;
  std::array<std::string, 2> line_buffers_;
};

}  // namespace henkan
