// Every way the body conversion can take, each forced by its switches: the
// tests of the conversion run through all of them, since each must give
// the bytes of the plain reading of the rules.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "convert/switches.h"

namespace henkan {

struct ConversionWay {
  std::string name;
  Switches switches;
};

// GoogleTest names the way of a failing test by this.
inline void PrintTo(const ConversionWay& way, std::ostream* out) { *out << way.name; }

inline std::vector<ConversionWay> conversion_ways() {
  std::vector<ConversionWay> ways;
  auto add = [&ways](std::string name, auto change) {
    Switches switches;
    change(switches);
    ways.push_back({std::move(name), switches});
  };
  add("AsBuilt", [](Switches&) {});
  add("RuleByRuleOnly", [](Switches& s) { s.one_pass = false; });
  add("FewStartsOff", [](Switches& s) { s.few_starts = false; });
  add("PortableSearch", [](Switches& s) {
    s.few_starts = false;
    s.eight_at_a_time = false;
  });
  // Budgets that run out while the rules are compiled, part way through
  // following a replacement or closing an edge.
  add("TinyBudgets", [](Switches& s) {
    s.trace_budget = 12;
    s.edge_budget = 40;
  });
  add("NoBudgets", [](Switches& s) {
    s.trace_budget = 0;
    s.edge_budget = 0;
  });
  add("FewOccurrencesKept", [](Switches& s) { s.most_found = 3; });
  add("SecondThreadEveryBlock", [](Switches& s) { s.shared_from = 1; });
  // Rewritten text handed on after every line that changes, on both
  // threads.
  add("TinyOutputLimit", [](Switches& s) {
    s.output_limit = 1;
    s.shared_from = 1;
  });
  // Every line of two bytes or more rewritten in pieces of a byte or
  // more, cut wherever the rules allow.
  add("LinesInPieces", [](Switches& s) {
    s.long_line_from = 2;
    s.line_piece = 1;
  });
  return ways;
}

}  // namespace henkan
