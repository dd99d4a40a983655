// A find-and-replace rule as the rules file gives it: literal bytes.
#pragma once

#include <string>

namespace henkan {

struct Rule {
  std::string pattern;
  std::string replacement;
};

// A rule whose pattern is \n (or \N) also puts its replacement before
// every line end.
inline bool is_newline_rule(const Rule& rule) { return rule.pattern == "\\n" || rule.pattern == "\\N"; }

}  // namespace henkan
