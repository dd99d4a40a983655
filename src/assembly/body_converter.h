// Rewrites text with the rules: literal patterns, applied one rule after the
// other, each matching only at Shift-JIS character boundaries.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/rules.h"

namespace henkan {

// A rule whose pattern is \n (or \N) also puts its replacement before
// every line end.
bool is_newline_rule(const Rule& rule);

class BodyConverter {
 public:
  explicit BodyConverter(const std::vector<Rule>& rules);

  // Converts whole lines: `lines` ends with LF unless it is the last line
  // of a text that has none. The result stays valid until the next call.
  std::string_view convert(std::string_view lines);

 private:
  struct CompiledRule {
    std::string_view pattern;
    std::string_view replacement;
    bool pattern_ends_pending;  // read from a boundary
    std::array<bool, 2> replacement_ends_pending;  // read from a boundary, or pending
  };

  // Applies one rule to `text` into `out`; false when nothing matched.
  static bool apply(const CompiledRule& rule, std::string_view text, std::string& out);
  void add_newline_replacement(std::string_view text, std::string& out) const;

  std::vector<CompiledRule> rules_;
  std::optional<std::string_view> newline_replacement_;
  std::string current_;
  std::string next_;
};

}  // namespace henkan
