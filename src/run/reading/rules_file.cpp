#include "run/reading/rules_file.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "text/line.h"

namespace henkan {

namespace {

constexpr std::string_view markers[] = {"@BEFORE", "@AFTER", "@END"};

// A marker may also be the file's last line without a line end.
bool is_marker_line(std::string_view line, std::string_view marker) {
  return is_line_of(line, marker) || line == marker;
}

bool is_end_marker(std::string_view line) { return is_marker_line(line, "@END"); }

// Blanks as a user may type them: space, tab, and the full-width space in
// either encoding a rules file is read as.
bool is_blanks(std::string_view text) {
  while (!text.empty()) {
    if (text.front() == ' ' || text.front() == '\t' || text.front() == '\r') {
      text.remove_prefix(1);
    } else if (text.starts_with("\x81\x40")) {
      text.remove_prefix(2);
    } else if (text.starts_with("\xE3\x80\x80")) {
      text.remove_prefix(3);
    } else {
      return false;
    }
  }
  return true;
}

// A marker with blanks after it: meant as a marker, read as an ordinary
// line, it would lose its rule without a word.
bool is_marker_with_blanks(std::string_view line) {
  line = without_line_end(line);
  for (std::string_view marker : markers) {
    if (line.size() > marker.size() && line.starts_with(marker) && is_blanks(line.substr(marker.size()))) {
      return true;
    }
  }
  return false;
}

// One value of the block being read, and the line of the marker that set it.
struct BlockValue {
  std::optional<std::string> text;
  std::size_t marker_line = 0;
};

// The block between one end marker and the next.
struct Block {
  BlockValue pattern;
  BlockValue replacement;

  bool begun() const { return pattern.marker_line != 0 || replacement.marker_line != 0; }
  std::size_t first_line() const {
    if (pattern.marker_line == 0 || replacement.marker_line == 0) {
      return pattern.marker_line + replacement.marker_line;
    }
    return std::min(pattern.marker_line, replacement.marker_line);
  }
};

std::optional<RuleProblem::Kind> problem_of(const Block& block) {
  if (!block.pattern.text) {
    return RuleProblem::Kind::no_pattern;
  }
  if (block.pattern.text->empty()) {
    return RuleProblem::Kind::empty_pattern;
  }
  if (!block.replacement.text) {
    return RuleProblem::Kind::no_replacement;
  }
  return std::nullopt;
}

}  // namespace

bool RulesFile::is_value_line(std::size_t line) const {
  return std::binary_search(value_lines.begin(), value_lines.end(), line);
}

Result<RulesFile> read_rules(TextReader& reader) {
  RulesFile file;
  Block block;
  std::size_t line_number = 0;
  std::string_view line;
  auto refuse = [&](RuleProblem::Kind kind, std::size_t at, std::size_t earlier = 0) {
    file.problem = RuleProblem{kind, file.rules.size() + 1, at, earlier};
    return file;
  };

  // Reads the value line after a marker into `value`, refusing a value the
  // block has set already; false when the file ends first.
  auto read_value = [&](BlockValue& value, RuleProblem::Kind twice) -> Result<bool> {
    if (value.marker_line != 0) {
      refuse(twice, line_number, value.marker_line);
      return false;
    }
    value.marker_line = line_number;
    std::string_view next;
    Result<bool> more = reader.next_line(next);
    if (!more.ok() || !*more) {
      return more;
    }
    ++line_number;
    value.text = std::string(without_line_end(next));
    line = next;
    return true;
  };

  for (;;) {
    Result<bool> more = reader.next_line(line);
    if (!more.ok()) {
      return more.error();
    }
    if (!*more) {
      return block.begun() ? refuse(RuleProblem::Kind::not_ended, block.first_line()) : file;
    }
    ++line_number;
    if (is_marker_with_blanks(line)) {
      file.problem = RuleProblem{RuleProblem::Kind::blank_after_marker, file.rules.size() + 1, line_number, 0,
                                 std::string(without_line_end(line))};
      return file;
    }
    // The tests run one after the other on the current line, so a value
    // line is itself taken as any marker tested after its own.
    for (auto [marker, value, twice] : {std::tuple{"@BEFORE", &block.pattern, RuleProblem::Kind::pattern_twice},
                                        std::tuple{"@AFTER", &block.replacement, RuleProblem::Kind::replacement_twice}}) {
      if (!is_marker_line(line, marker)) {
        continue;
      }
      Result<bool> got = read_value(*value, twice);
      if (!got.ok()) {
        return got.error();
      }
      if (!*got) {
        return file.problem ? file : refuse(RuleProblem::Kind::not_ended, block.first_line());
      }
    }
    if (is_end_marker(line)) {
      if (std::optional<RuleProblem::Kind> kind = problem_of(block)) {
        return refuse(*kind, line_number);
      }
      file.value_lines.push_back(std::min(block.pattern.marker_line, block.replacement.marker_line) + 1);
      file.value_lines.push_back(std::max(block.pattern.marker_line, block.replacement.marker_line) + 1);
      file.rules.push_back({std::move(*block.pattern.text), std::move(*block.replacement.text)});
      block = Block{};
    }
  }
}

}  // namespace henkan
