// The rules file: blocks of "@BEFORE", pattern, "@AFTER", replacement,
// "@END", each a line of its own; every other line is a comment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "convert/rule.h"
#include "text/text_io.h"

namespace henkan {

// Why a counted rule cannot be used.
struct RuleProblem {
  enum class Kind { no_pattern, empty_pattern, no_replacement };
  Kind kind;
  std::size_t rule_number;  // from 1
  std::size_t line_number;  // of the rule's end marker, from 1
};

struct RulesFile {
  std::vector<Rule> rules;
  std::optional<RuleProblem> problem;  // the first unusable rule, if any
};

Result<RulesFile> read_rules(TextReader& reader);

}  // namespace henkan
