#include "run/rules_file.h"

#include <string_view>

#include "text/line.h"

namespace henkan {

namespace {

// The end marker may also be the file's last line without a line end.
bool is_end_marker(std::string_view line) { return is_line_of(line, "@END") || line == "@END"; }

std::optional<RuleProblem::Kind> problem_of(const std::optional<std::string>& pattern,
                                            const std::optional<std::string>& replacement) {
  if (!pattern) {
    return RuleProblem::Kind::no_pattern;
  }
  if (pattern->empty()) {
    return RuleProblem::Kind::empty_pattern;
  }
  if (!replacement) {
    return RuleProblem::Kind::no_replacement;
  }
  return std::nullopt;
}

}  // namespace

Result<RulesFile> read_rules(TextReader& reader) {
  RulesFile file;
  std::optional<std::string> pattern;
  std::optional<std::string> replacement;
  std::size_t line_number = 0;
  std::string_view line;

  // Reads the value line after a marker into `value`; false at the end.
  auto read_value = [&](std::optional<std::string>& value) -> Result<bool> {
    std::string_view next;
    Result<bool> more = reader.next_line(next);
    if (!more.ok() || !*more) {
      return more;
    }
    ++line_number;
    value = std::string(without_line_end(next));
    line = next;
    return true;
  };

  for (;;) {
    Result<bool> more = reader.next_line(line);
    if (!more.ok()) {
      return more.error();
    }
    if (!*more) {
      return file;
    }
    ++line_number;
    // The tests run one after the other on the current line, so a value
    // line is itself taken as any marker tested after its own.
    if (is_line_of(line, "@BEFORE")) {
      Result<bool> got = read_value(pattern);
      if (!got.ok()) {
        return got.error();
      }
      if (!*got) {
        return file;
      }
    }
    if (is_line_of(line, "@AFTER")) {
      Result<bool> got = read_value(replacement);
      if (!got.ok()) {
        return got.error();
      }
      if (!*got) {
        return file;
      }
    }
    if (is_end_marker(line)) {
      if (std::optional<RuleProblem::Kind> kind = problem_of(pattern, replacement)) {
        file.problem = RuleProblem{*kind, file.rules.size() + 1, line_number};
        return file;
      }
      file.rules.push_back({std::move(*pattern), std::move(*replacement)});
      pattern.reset();
      replacement.reset();
    }
  }
}

}  // namespace henkan
