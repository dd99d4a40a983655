#include "run/rules_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_text.h"

namespace henkan {
namespace {

using namespace std::string_literals;

// The rules as "pattern>replacement" joined by " | ", or the problem.
std::string rules_of(const std::string& file) {
  StringSource source(file);
  TextReader reader(source);
  Result<RulesFile> rules = read_rules(reader);
  if (!rules.ok()) {
    return "read error";
  }
  if (rules->problem) {
    const char* kinds[] = {"no pattern", "empty pattern", "no replacement"};
    return std::string(kinds[static_cast<int>(rules->problem->kind)]) + ": rule " +
           std::to_string(rules->problem->rule_number) + ", line " + std::to_string(rules->problem->line_number);
  }
  std::string shown;
  for (const Rule& rule : rules->rules) {
    shown += (shown.empty() ? "" : " | ") + rule.pattern + ">" + rule.replacement;
  }
  return shown;
}

TEST(RulesReader, ReadsBlocksInOrderAndSkipsEverythingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"@BEFORE\r\n&\r\n@AFTER\r\n&amp;\r\n@END\r\n", "&>&amp;"},
      {"note\n@BEFORE\na\n@AFTER\nb\n@END\nnote\n\n@BEFORE\nc\n@AFTER\nd\n@END\n", "a>b | c>d"},
      {"", ""},
      {"only comments\n", ""},
      // the after-block may come first; the later of two values wins
      {"@AFTER\nb\n@BEFORE\na\n@BEFORE\nA\n@END\n", "A>b"},
      // an empty replacement deletes
      {"@BEFORE\na\n@AFTER\n\n@END\n", "a>"},
      // values keep blanks, NUL and long lines whole
      {"@BEFORE\na \n@AFTER\n b\n@END\n", "a > b"},
      {"@BEFORE\na\0b\n@AFTER\nc\n@END\n"s, "a\0b>c"s},
      {"@BEFORE\n" + std::string(3000, 'p') + "\n@AFTER\nr\n@END\n", std::string(3000, 'p') + ">r"},
      // the last line without a line end: a whole value, and an end marker
      {"@BEFORE\na\n@AFTER\nb\n@END", "a>b"},
      {"@BEFORE\na\n@END\n@AFTER\nlast", "no replacement: rule 1, line 3"},
      // a pattern line reading @AFTER is also the after-marker
      {"@BEFORE\n@AFTER\nx\n@END\n", "@AFTER>x"},
      // a replacement line reading @END (even without LF) ends the rule
      {"@BEFORE\na\n@AFTER\n@END", "a>@END"},
      {"@BEFORE\na\n@AFTER\n@END\n", "a>@END"},
      // a rule without its end marker is never counted
      {"@BEFORE\na\n@AFTER\nb\n", ""},
      {"@BEFORE\na\n@AFTER\nb\n@END \n", ""},
      {"@BEFORE", ""},
      {"@BEFORE\n", ""},
      // markers are whole lines
      {" @BEFORE\na\n@AFTER\nb\n@END\n", "no pattern: rule 1, line 5"},
      // counted rules that cannot be used
      {"@END\n", "no pattern: rule 1, line 1"},
      // files of markers only: a marker as a value is also read as itself
      {"@BEFORE\n@AFTER\n@END\n", "@AFTER>@END"},
      {"@AFTER\n@BEFORE\n@END\n", "no pattern: rule 1, line 3"},
      {"@END\n@END\n@END\n", "no pattern: rule 1, line 1"},
      {"@BEFORE\n\n@AFTER\nx\n@END\n", "empty pattern: rule 1, line 5"},
      {"@BEFORE\na\n@END\n", "no replacement: rule 1, line 3"},
      {"@BEFORE\n@END\n@AFTER\nx\n@END\n", "no replacement: rule 1, line 2"},
      {"@BEFORE\na\n@AFTER\nb\n@END\r\n\r\n@BEFORE\r\n@END\r\n", "no replacement: rule 2, line 8"},
  };
  for (const auto& [file, rules] : cases) {
    EXPECT_EQ(rules_of(file), rules) << testing::PrintToString(file);
  }
}

}  // namespace
}  // namespace henkan
