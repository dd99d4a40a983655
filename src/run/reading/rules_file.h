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

// Why a counted rule cannot be used. A block that sets its pattern or its
// replacement twice, or that the file ends inside, is refused rather than
// read as some rule: either way a rule the user wrote would be lost
// without a word.
struct RuleProblem {
  enum class Kind {
    no_pattern,      // an @END with no @BEFORE before it in its block
    empty_pattern,
    no_replacement,  // an @END with no @AFTER before it in its block
    pattern_twice,
    replacement_twice,
    not_ended,
    blank_after_marker,  // a marker followed by blanks, which would make it an ordinary line
  };
  Kind kind;
  std::size_t rule_number;  // from 1
  // From 1: the rule's end marker; for a value set twice, the second
  // marker; for a block the file ends inside, the block's first marker.
  std::size_t line_number;
  std::size_t earlier_line = 0;  // a value set twice: the first marker's line
  std::string text = {};         // blank_after_marker: the line, without its line end
};

struct RulesFile {
  std::vector<Rule> rules;
  std::optional<RuleProblem> problem;  // the first unusable rule, if any
  // The lines the rules' patterns and replacements were taken from, in
  // ascending order: only those lines matter, the rest are comments.
  std::vector<std::size_t> value_lines;

  bool is_value_line(std::size_t line) const;
};

Result<RulesFile> read_rules(TextReader& reader);

}  // namespace henkan
