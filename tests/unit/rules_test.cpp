/*
 * Feeds small in-memory rule files to read_rules and compares each outcome with one expected
 * string. rules_of turns either the rules or the reported problem into text, so a single table
 * covers good and bad files alike. Each call builds its own source and reader, so no row depends
 * on another.
 */
#include "run/reading/rules_file.h"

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
    // No row expects this text, so a failed read shows up as a failed row.
    return "read error";
  }
  // A problem is looked at before the rules, so rules read ahead of the bad block are not shown:
  // the row "second rule unusable" expects only its problem.
  if (const std::optional<RuleProblem>& problem = rules->problem) {
    // Indexed by the numeric value of the problem's kind, so these seven texts must stay in the
    // order of the enumerators; a kind added there needs its text here.
    const char* kinds[] = {"no pattern",        "empty pattern", "no replacement",     "pattern twice",
                           "replacement twice", "not ended",     "blank after marker"};
    std::string shown = std::string(kinds[static_cast<int>(problem->kind)]) + ": rule " +
                        std::to_string(problem->rule_number) + ", line " + std::to_string(problem->line_number);
    if (!problem->text.empty()) {
      shown += " holding \"" + problem->text + "\"";
    }
    // Lines count from 1, so 0 can stand for no earlier line. In the table below only the two
    // "twice" problems name one.
    if (problem->earlier_line != 0) {
      shown += " after line " + std::to_string(problem->earlier_line);
    }
    return shown;
  }
  std::string shown;
  for (const Rule& rule : rules->rules) {
    // The ">" is added even for an empty replacement, so after the first rule `shown` is never
    // empty and the separator is right.
    shown += (shown.empty() ? "" : " | ") + rule.pattern + ">" + rule.replacement;
  }
  return shown;
}

struct RulesCase {
  const char* name;
  // A std::string rather than a char pointer, so that a row can hold a NUL; such rows need the s
  // suffix to keep the bytes after it.
  std::string file;
  std::string rules;  // as rules_of shows them
};

TEST(RulesReader, ReadsBlocksInOrderAndSkipsEverythingElse) {
  // The line after a marker is a value even if it reads like a marker, and may count as both. In
  // "@BEFORE\n@AFTER\n@END\n", @AFTER is the pattern and also opens the replacement, then @END is
  // the replacement and also ends the rule, giving "@AFTER>@END". A second @BEFORE after "@AFTER"
  // is only the replacement, so that rule has no pattern.
  const RulesCase cases[] = {
      {"one rule", "@BEFORE\r\n&\r\n@AFTER\r\n&amp;\r\n@END\r\n", "&>&amp;"},
      {"comments around and between blocks", "note\n@BEFORE\na\n@AFTER\nb\n@END\nnote\n\n@BEFORE\nc\n@AFTER\nd\n@END\n",
       "a>b | c>d"},
      {"empty file", "", ""},
      {"comments only", "only comments\n", ""},
      {"replacement before pattern", "@AFTER\nb\n@BEFORE\na\n@END\n", "a>b"},
      {"empty replacement deletes", "@BEFORE\na\n@AFTER\n\n@END\n", "a>"},
      {"values keep blanks", "@BEFORE\na \n@AFTER\n b\n@END\n", "a > b"},
      {"values keep NUL", "@BEFORE\na\0b\n@AFTER\nc\n@END\n"s, "a\0b>c"s},
      {"values keep long lines", "@BEFORE\n" + std::string(3000, 'p') + "\n@AFTER\nr\n@END\n",
       std::string(3000, 'p') + ">r"},
      {"end marker as last line without LF", "@BEFORE\na\n@AFTER\nb\n@END", "a>b"},
      {"value as last line without LF, after the end", "@BEFORE\na\n@END\n@AFTER\nlast", "no replacement: rule 1, line 3"},
      {"pattern line reading @AFTER is the after-marker too", "@BEFORE\n@AFTER\nx\n@END\n", "@AFTER>x"},
      {"replacement @END without LF ends the rule", "@BEFORE\na\n@AFTER\n@END", "a>@END"},
      {"replacement @END ends the rule", "@BEFORE\na\n@AFTER\n@END\n", "a>@END"},
      // A marker meant as one, and read as an ordinary line, would lose its
      // rule without a word.
      {"@BEFORE as the last line without LF", "@BEFORE", "not ended: rule 1, line 1"},
      {"@AFTER as the last line without LF", "@BEFORE\na\n@AFTER\nb\n@END\n@AFTER", "not ended: rule 2, line 6"},
      {"a marker with a blank after it", "@BEFORE \na\n@AFTER\nb\n@END\n", "blank after marker: rule 1, line 1 holding \"@BEFORE \""},
      {"a marker with a tab after it, in rule 2", "@BEFORE\na\n@AFTER\nb\n@END\n@AFTER\t\r\n",
       "blank after marker: rule 2, line 6 holding \"@AFTER\t\""},
      {"a marker with a full-width blank after it", "@BEFORE\na\n@AFTER\nb\n@END\x81\x40\n",
       "blank after marker: rule 1, line 5 holding \"@END\x81\x40\""},
      {"a value with a blank after a marker's text is a value", "@BEFORE\n@END \n@AFTER\nx\n@END\n", "@END >x"},
      {"markers are whole lines", " @BEFORE\na\n@AFTER\nb\n@END\n", "no pattern: rule 1, line 5"},
      {"end marker alone", "@END\n", "no pattern: rule 1, line 1"},
      {"markers only, read as values", "@BEFORE\n@AFTER\n@END\n", "@AFTER>@END"},
      {"@BEFORE as a replacement is not a marker again", "@AFTER\n@BEFORE\n@END\n", "no pattern: rule 1, line 3"},
      {"end markers only", "@END\n@END\n@END\n", "no pattern: rule 1, line 1"},
      {"empty pattern", "@BEFORE\n\n@AFTER\nx\n@END\n", "empty pattern: rule 1, line 5"},
      {"no replacement", "@BEFORE\na\n@END\n", "no replacement: rule 1, line 3"},
      {"@END as a pattern", "@BEFORE\n@END\n@AFTER\nx\n@END\n", "no replacement: rule 1, line 2"},
      {"second rule unusable", "@BEFORE\na\n@AFTER\nb\n@END\r\n\r\n@BEFORE\r\n@END\r\n", "no replacement: rule 2, line 8"},
      // A value set twice, or a block the file ends inside, would lose a
      // rule without a word.
      {"pattern set twice", "@AFTER\nb\n@BEFORE\na\n@BEFORE\nA\n@END\n", "pattern twice: rule 1, line 5 after line 3"},
      {"a rule without @END before the next", "@BEFORE\n<\n@AFTER\n&lt;\n@BEFORE\n>\n@AFTER\n&gt;\n@END\n",
       "pattern twice: rule 1, line 5 after line 1"},
      {"replacement set twice in rule 2", "@BEFORE\na\n@AFTER\nb\n@END\n@AFTER\nc\n@BEFORE\nd\n@AFTER\ne\n@END\n",
       "replacement twice: rule 2, line 10 after line 6"},
      {"block without end marker", "@BEFORE\na\n@AFTER\nb\n", "not ended: rule 1, line 1"},
      {"@BEFORE as the last line", "@BEFORE\n", "not ended: rule 1, line 1"},
      {"open block after a rule", "@BEFORE\na\n@AFTER\nb\n@END\nnote\n@AFTER\nc\n@BEFORE\n", "not ended: rule 2, line 7"},
  };
  for (const RulesCase& c : cases) {
    // PrintToString escapes control bytes, so a NUL, CR or tab in a failing file can be seen.
    EXPECT_EQ(rules_of(c.file), c.rules) << c.name << ": " << testing::PrintToString(c.file);
  }
}

}  // namespace
}  // namespace henkan
