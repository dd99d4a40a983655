// Any bytes as a rules file: the reader never fails on them, reads the same
// whatever the sizes of its reads, gives only usable rules, and the rules
// it reads, written back as a rules file, read back the same.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "run/reading/rules_file.h"
#include "check.h"
#include "support/memory_text.h"
#include "support/rules_text.h"

namespace henkan {
namespace {

RulesFile read(const std::string& bytes, std::size_t fill_size, std::vector<std::size_t> pieces) {
  StringSource source(bytes, std::move(pieces));
  TextReader reader(source, fill_size);
  Result<RulesFile> file = read_rules(reader);
  FUZZ_CHECK(file.ok());
  return *file;
}

bool same_rules(const std::vector<Rule>& a, const std::vector<Rule>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Rule& x, const Rule& y) {
    return x.pattern == y.pattern && x.replacement == y.replacement;
  });
}

bool same_problem(const std::optional<RuleProblem>& a, const std::optional<RuleProblem>& b) {
  if (!a || !b) {
    return !a && !b;
  }
  return a->kind == b->kind && a->rule_number == b->rule_number && a->line_number == b->line_number;
}

bool is_marker(const std::string& value) { return value == "@BEFORE" || value == "@AFTER" || value == "@END"; }

std::string written_back(const std::vector<Rule>& rules) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Rule& rule : rules) {
    pairs.emplace_back(rule.pattern, rule.replacement);
  }
  return rules_file_text(pairs);
}

}  // namespace
}  // namespace henkan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace henkan;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  RulesFile whole = read(bytes, text_buffer_size, {});
  RulesFile pieces = read(bytes, 1 + size % 7, {1 + size % 5, 2, 9});
  FUZZ_CHECK(same_rules(whole.rules, pieces.rules));
  FUZZ_CHECK(same_problem(whole.problem, pieces.problem));

  bool has_marker = false;
  for (const Rule& rule : whole.rules) {
    FUZZ_CHECK(!rule.pattern.empty());
    for (const std::string* value : {&rule.pattern, &rule.replacement}) {
      FUZZ_CHECK(value->find_first_of(std::string("\n\x1A", 2)) == std::string::npos);
      has_marker = has_marker || is_marker(*value);
    }
  }
  if (whole.problem) {
    FUZZ_CHECK(whole.problem->rule_number == whole.rules.size() + 1);
    FUZZ_CHECK(whole.problem->line_number >= 1);
    FUZZ_CHECK(whole.problem->line_number <= split_lines(read_as_text(bytes)).size());
  } else if (!has_marker) {
    // A value that is a marker word is read as that marker too, so only
    // rules without one survive the trip.
    RulesFile again = read(written_back(whole.rules), text_buffer_size, {});
    FUZZ_CHECK(!again.problem);
    FUZZ_CHECK(same_rules(again.rules, whole.rules));
  }
  return 0;
}
