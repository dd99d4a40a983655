/*
 * Rewrites a line by applying rules one after the other, trying only those whose patterns may
 * occur in it. The candidates are kept sorted and without duplicates, and the list grows while it
 * is run, as replacements bring about patterns of later rules. The result is a view of the line
 * itself or of one of the line buffers, so it lasts only until the next rewrite.
 */
#include "convert/rule_by_rule.h"

#include <algorithm>

#include "base/check.h"

namespace henkan {

bool RuleByRule::rewrite(std::string_view line, const std::vector<std::uint32_t>& found, std::string_view& converted) {
  candidates_ = found;
  std::sort(candidates_.begin(), candidates_.end());
  candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
  return rewrite_with_candidates(line, converted);
}

bool RuleByRule::rewrite_searching(std::string_view line, std::string_view& converted) {
  candidates_.clear();
  // Set before the list is filled, since add_candidate checks new places against the running one.
  running_ = no_running;
  add_candidates_anywhere(line, 0);
  return rewrite_with_candidates(line, converted);
}

bool RuleByRule::rewrite_with_candidates(std::string_view line, std::string_view& converted) {
  std::string_view text = line;
  std::size_t current = 0;
  bool changed = false;
  auto landed = [&](std::size_t at, std::size_t length) {
    if (landings_.size() < most_landings) {
      landings_.push_back({at, length});
    } else {
      landings_left_out_ = true;
    }
  };
  // Goes by index, as insertions may move the list's storage; they land after k, so k stays right.
  for (std::size_t k = 0; k < candidates_.size(); ++k) {
    std::uint32_t rule = candidates_[k];
    running_ = k;
    // Never the buffer that `text` views. The first change goes to buffer 0, the next to 1, then 0
    // again; a rule that changes nothing leaves its buffer to the next.
    std::string& out = line_buffers_[changed ? 1 - current : 0];
    landings_.clear();
    landings_left_out_ = false;
    if (!apply_rule(rules_[rule], text, out, landed)) {
      continue;
    }
    current = changed ? 1 - current : 0;
    changed = true;
    text = line_buffers_[current];
    // With some landings unrecorded, their edges cannot be checked, so the whole text is searched
    // for later rules.
    if (landings_left_out_) {
      add_candidates_anywhere(text, rule + 1);
    } else {
      add_candidates_where_landed(text, rule);
    }
  }
  running_ = no_running;
  converted = text;
  return changed;
}

void RuleByRule::add_candidate(std::uint32_t rule) {
  auto place = std::lower_bound(candidates_.begin(), candidates_.end(), rule);
  // Candidates are added while they are run: only after the running one.
  HENKAN_DEBUG_ASSERT(running_ == no_running || static_cast<std::size_t>(place - candidates_.begin()) > running_);
  if (place == candidates_.end() || *place != rule) {
    candidates_.insert(place, rule);
  }
}

// A later pattern that occurs anew after a replacement lies inside the
// replacement, or holds the two bytes that meet at one of its edges. (An
// occurrence elsewhere was there before and is a candidate already.)
void RuleByRule::add_candidates_where_landed(std::string_view text, std::uint32_t rule) {
  rules_.for_each_later_inside(rule, [&](std::uint32_t later) { add_candidate(later); });
  for (const Landing& landing : landings_) {
    add_candidates_across(text, landing.at, rule);
    // An empty replacement has one edge, not two. One of length 3 at 5 has edges at 5 and 8.
    if (landing.length > 0) {
      add_candidates_across(text, landing.at + landing.length, rule);
    }
  }
}

// Adds the rules from `first` on whose patterns occur anywhere in `text`.
void RuleByRule::add_candidates_anywhere(std::string_view text, std::uint32_t first) {
  const PatternIndex& index = rules_.index();
  for (std::size_t at = index.next_candidate(text, 0, text.size()); at != PatternIndex::none;
       at = index.next_candidate(text, at + 1, text.size())) {
    // A candidate position may hold no pattern, so the patterns are compared here.
    index.for_each_at(text, at, [&](std::uint32_t rule) {
      if (rule >= first) {
        add_candidate(rule);
      }
    });
  }
}

void RuleByRule::add_candidates_across(std::string_view text, std::size_t seam, std::uint32_t rule) {
  // At either end of the text no two bytes meet.
  if (seam == 0 || seam >= text.size()) {
    return;
  }
  for (const PairInPattern& entry : rules_.pairs_after(pair_at(text, seam - 1), rule)) {
    if (rules_.pattern_stands_across(text, seam, entry)) {
      add_candidate(entry.rule);
    }
  }
}

}  // namespace henkan
