#include "assembly/body_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "run/sjis.h"

namespace henkan {

namespace {

bool is_second_byte_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && sjis::is_second_byte(static_cast<unsigned char>(text[pos]));
}

std::vector<std::string_view> patterns_of(const std::vector<Rule>& rules) {
  std::vector<std::string_view> patterns;
  patterns.reserve(rules.size());
  for (const Rule& rule : rules) {
    patterns.push_back(rule.pattern);
  }
  return patterns;
}

unsigned pair_of(char first, char second) {
  return static_cast<unsigned>(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second);
}

unsigned pair_at(std::string_view text, std::size_t pos) { return pair_of(text[pos], text[pos + 1]); }

std::size_t start_of_line(std::string_view text, std::size_t floor, std::size_t pos) {
  while (pos > floor && text[pos - 1] != '\n') {
    --pos;
  }
  return pos;
}

std::size_t end_of_line(std::string_view text, std::size_t pos) {
  std::size_t lf = text.find('\n', pos);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

}  // namespace

BodyConverter::PairInPattern BodyConverter::pair_in_pattern(std::string_view pattern, std::uint32_t rule,
                                                            std::size_t offset) {
  unsigned char around[8] = {};
  unsigned char mask[8] = {};
  for (std::size_t j = 0; j < 8; ++j) {
    std::size_t at = offset + j;  // three before the pair is j = 0
    if (at < 3 || at - 3 >= pattern.size()) {
      continue;
    }
    around[j] = static_cast<unsigned char>(pattern[at - 3]);
    mask[j] = 0xFF;
  }
  bool whole = offset <= 3 && pattern.size() <= offset + 5;
  PairInPattern entry{rule, static_cast<std::uint32_t>(offset), 0, 0, whole};
  std::memcpy(&entry.around, around, 8);
  std::memcpy(&entry.around_mask, mask, 8);
  return entry;
}

// Whether the entry's pattern stands in `text` with its pair of bytes at
// seam - 1 and seam.
bool BodyConverter::pattern_stands_across(std::string_view text, std::size_t seam, const PairInPattern& entry) const {
  if (seam - 1 < entry.offset) {
    return false;
  }
  std::size_t start = seam - 1 - entry.offset;
  std::string_view pattern = rules_[entry.rule].pattern;
  if (start + pattern.size() > text.size()) {
    return false;
  }
  if (seam >= 4 && seam + 4 <= text.size()) {
    std::uint64_t around;
    std::memcpy(&around, text.data() + seam - 4, 8);
    if ((around & entry.around_mask) != entry.around) {
      return false;
    }
    if (entry.around_whole) {
      return true;
    }
  }
  return text.compare(start, pattern.size(), pattern) == 0;
}

bool is_newline_rule(const Rule& rule) { return rule.pattern == "\\n" || rule.pattern == "\\N"; }

BodyConverter::BodyConverter(std::vector<Rule> rules)
    : own_rules_(std::move(rules)), index_(patterns_of(own_rules_)) {
  rules_.reserve(own_rules_.size());
  for (const Rule& rule : own_rules_) {
    rules_.push_back({rule.pattern, rule.replacement, sjis::pending_after(rule.pattern, false),
                      {sjis::pending_after(rule.replacement, false), sjis::pending_after(rule.replacement, true)},
                      false, 0, rule.replacement});
    if (is_newline_rule(rule) && !line_end_) {
      line_end_ = rule.replacement + "\r\n";
    }
    if (rule.pattern.find('\r') != std::string::npos || rule.replacement.find('\r') != std::string::npos) {
      takes_crlf_ = false;
    }
  }

  index_pattern_pairs(own_rules_);
  find_rules_inside_replacements(own_rules_);
  versions_.resize(rules_.size());
  for (std::uint32_t r = 0; r < rules_.size(); ++r) {
    CompiledRule& rule = rules_[r];
    rule.settled = r;
    rule.simple = !rule.pattern_ends_pending && !rule.replacement_ends_pending[0];
    if (rule.simple && !inside_replacement_[r].empty()) {
      rule.simple = trace_replacement(r, versions_[r]);
      if (rule.simple) {
        rule.settled = versions_[r].back().after;
        rule.final_replacement = versions_[r].back().text;
      }
    }
  }
}

// Rewrites the rule's replacement alone by the later rules, as they would
// rewrite it inside a line where nothing crosses its edges. False where the
// versions would leave a character open, grow past a bound or keep
// changing: such a rule is left to the rule-by-rule rewriting.
bool BodyConverter::trace_replacement(std::uint32_t rule, std::vector<Version>& versions) {
  constexpr std::size_t longest = 4096;
  constexpr std::size_t most_steps = 256;
  versions.push_back({std::string(rules_[rule].replacement), rule});
  std::uint32_t after = rule;
  std::string out;
  for (std::size_t step = 0; step < most_steps; ++step) {
    const std::string& text = versions.back().text;
    std::uint32_t next = static_cast<std::uint32_t>(rules_.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      index_.for_each_at(text, pos, [&](std::uint32_t later) {
        if (later > after && later < next) {
          next = later;
        }
      });
    }
    if (next == rules_.size()) {
      return true;
    }
    landings_.clear();
    if (apply(rules_[next], text, out)) {
      // Once empty it stays so: no pattern is empty.
      if (out.size() > longest || sjis::pending_after(out, false)) {
        return false;
      }
      versions.push_back({out, next});
    }
    after = next;
  }
  return false;
}

void BodyConverter::index_pattern_pairs(const std::vector<Rule>& rules) {
  std::vector<std::pair<std::uint32_t, PairInPattern>> keyed;
  for (std::uint32_t r = 0; r < rules.size(); ++r) {
    for (std::size_t k = 0; k + 1 < rules[r].pattern.size(); ++k) {
      keyed.emplace_back(pair_at(rules[r].pattern, k), pair_in_pattern(rules[r].pattern, r, k));
    }
  }
  group_by_key(65536, keyed, pair_start_, pairs_);
}

void BodyConverter::find_rules_inside_replacements(const std::vector<Rule>& rules) {
  inside_replacement_.resize(rules.size());
  for (std::uint32_t r = 0; r < rules.size(); ++r) {
    std::string_view replacement = rules[r].replacement;
    std::vector<std::uint32_t>& inside = inside_replacement_[r];
    for (std::size_t pos = 0; pos < replacement.size(); ++pos) {
      index_.for_each_at(replacement, pos, [&](std::uint32_t later) {
        if (later > r) {
          inside.push_back(later);
        }
      });
    }
    std::sort(inside.begin(), inside.end());
    inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
  }
}

// Finds each occurrence left to right and resumes after it, so matches never
// overlap and a replacement is never searched again by its own rule.
// Character boundaries are those of the text as rewritten so far: `known`
// is a position of `text` after the last replacement, and `known_pending`
// the reading state there, so a candidate needs no look further back.
bool BodyConverter::apply(const CompiledRule& rule, std::string_view text, std::string& out) {
  std::size_t search = 0;
  std::size_t copied = 0;
  std::size_t known = 0;
  bool known_pending = false;
  bool matched = false;
  for (;;) {
    std::size_t at = text.find(rule.pattern, search);
    if (at == std::string_view::npos) {
      break;
    }
    search = at + 1;
    bool pending = sjis::pending_before(text, known, known_pending, at);
    known = at;
    known_pending = pending;
    if (pending && is_second_byte_at(text, at)) {
      continue;  // starts on the second byte of a character
    }
    std::size_t end = at + rule.pattern.size();
    if (rule.pattern_ends_pending && is_second_byte_at(text, end)) {
      continue;  // ends on the first byte of a character
    }
    if (!matched) {
      out.clear();
      matched = true;
    }
    out.append(text.data() + copied, at - copied);
    if (landings_.size() < most_landings) {
      landings_.push_back({out.size(), rule.replacement.size()});
    } else {
      landings_left_out_ = true;
    }
    out.append(rule.replacement);
    copied = end;
    search = end;
    known = end;
    known_pending = rule.replacement_ends_pending[pending ? 1 : 0];
  }
  if (matched) {
    out.append(text.data() + copied, text.size() - copied);
  }
  return matched;
}

void BodyConverter::add_candidate(std::uint32_t rule) {
  auto place = std::lower_bound(candidates_.begin(), candidates_.end(), rule);
  if (place == candidates_.end() || *place != rule) {
    candidates_.insert(place, rule);
  }
}

void BodyConverter::add_candidates_at(std::string_view text, std::size_t pos) {
  index_.for_each_at(text, pos, [&](std::uint32_t rule) { add_candidate(rule); });
}

// A later pattern that occurs anew after a replacement lies inside the
// replacement, or holds the two bytes that meet at one of its edges. (An
// occurrence elsewhere was there before and is a candidate already.)
void BodyConverter::add_candidates_where_landed(std::string_view text, std::uint32_t rule) {
  for (std::uint32_t later : inside_replacement_[rule]) {
    add_candidate(later);
  }
  for (const Landing& landing : landings_) {
    add_candidates_across(text, landing.at, rule);
    if (landing.length > 0) {
      add_candidates_across(text, landing.at + landing.length, rule);
    }
  }
}

void BodyConverter::add_later_candidates_anywhere(std::string_view text, std::uint32_t rule) {
  for (std::size_t at = index_.next_candidate(text, 0, text.size()); at != PatternIndex::none;
       at = index_.next_candidate(text, at + 1, text.size())) {
    index_.for_each_at(text, at, [&](std::uint32_t later) {
      if (later > rule) {
        add_candidate(later);
      }
    });
  }
}

void BodyConverter::add_candidates_across(std::string_view text, std::size_t seam, std::uint32_t rule) {
  if (seam == 0 || seam >= text.size()) {
    return;
  }
  unsigned pair = pair_at(text, seam - 1);
  // Entries are in rule order: only those of later rules count.
  const PairInPattern* first = pairs_.data() + pair_start_[pair];
  const PairInPattern* last = pairs_.data() + pair_start_[pair + 1];
  first = std::upper_bound(first, last, rule, [](std::uint32_t r, const PairInPattern& e) { return r < e.rule; });
  for (; first != last; ++first) {
    if (pattern_stands_across(text, seam, *first)) {
      add_candidate(first->rule);
    }
  }
}

bool BodyConverter::convert_line(std::string_view line, std::string_view& converted) {
  std::string_view text = line;
  std::size_t current = 0;
  bool changed = false;
  for (std::size_t k = 0; k < candidates_.size(); ++k) {
    std::uint32_t rule = candidates_[k];
    std::string& out = line_buffers_[changed ? 1 - current : 0];
    landings_.clear();
    landings_left_out_ = false;
    if (!apply(rules_[rule], text, out)) {
      continue;
    }
    current = changed ? 1 - current : 0;
    changed = true;
    text = line_buffers_[current];
    if (landings_left_out_) {
      add_later_candidates_anywhere(text, rule);
    } else {
      add_candidates_where_landed(text, rule);
    }
  }
  converted = text;
  return changed;
}

namespace {

// Lines hold few occurrences: sorting them by insertion beats a general sort.
template <class T, class Less>
void sort_small(std::vector<T>& items, Less less) {
  if (items.size() > 32) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    T item = items[i];
    std::size_t j = i;
    for (; j > 0 && less(item, items[j - 1]); --j) {
      items[j] = items[j - 1];
    }
    items[j] = item;
  }
}

// Bits [start, end) of word `w` of a bit set.
std::uint64_t bits_in_word(std::size_t w, std::size_t start, std::size_t end) {
  std::size_t first = std::max(start, w * 64) - w * 64;
  std::size_t last = std::min(end, w * 64 + 64) - w * 64;
  std::uint64_t upto_last = last == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << last) - 1;
  return upto_last & ~((std::uint64_t{1} << first) - 1);
}

}  // namespace

// Takes the occurrences in rule order, as the rules would find them: one
// that overlaps a replacement made before it is gone, and of a rule's
// overlapping occurrences the leftmost wins. That holds only while every
// replacement leaves the boundaries elsewhere as they were; false when one
// may not.
bool BodyConverter::choose_regions(std::string_view line) {
  aligned_.clear();
  std::size_t known = 0;
  bool known_pending = false;
  for (Occurrence found : occurrences_) {
    std::size_t at = at_of(found);
    bool pending = sjis::pending_before(line, known, known_pending, at);
    known = at;
    known_pending = pending;
    if (pending && is_second_byte_at(line, at)) {
      continue;  // starts on the second byte of a character
    }
    if (pending || !rules_[rule_of(found)].simple) {
      return false;
    }
    aligned_.push_back(found);
  }
  sort_small(aligned_, std::less<>());
  covered_.assign(line.size() / 64 + 1, 0);
  regions_.clear();
  for (Occurrence found : aligned_) {
    std::uint32_t rule = rule_of(found);
    std::size_t start = at_of(found);
    std::size_t end = start + rules_[rule].pattern.size();
    if (!is_covered(start, end)) {
      cover(start, end);
      regions_.push_back({start, end, rule, 0, 0, rules_[rule].settled});
    }
  }
  sort_small(regions_, [](const Region& a, const Region& b) { return a.start < b.start; });
  return true;
}

bool BodyConverter::is_covered(std::size_t start, std::size_t end) const {
  for (std::size_t w = start / 64; w * 64 < end; ++w) {
    if (covered_[w] & bits_in_word(w, start, end)) {
      return true;
    }
  }
  return false;
}

void BodyConverter::cover(std::size_t start, std::size_t end) {
  for (std::size_t w = start / 64; w * 64 < end; ++w) {
    covered_[w] |= bits_in_word(w, start, end);
  }
}

// Appends the line with the regions replaced to `out`.
void BodyConverter::write_regions(std::string_view line, std::string& out) {
  std::size_t line_at = out.size();
  std::size_t copied = 0;
  for (Region& region : regions_) {
    out.append(line.data() + copied, region.start - copied);
    region.new_start = out.size() - line_at;
    out.append(rules_[region.rule].final_replacement);
    region.new_end = out.size() - line_at;
    copied = region.end;
  }
  out.append(line.data() + copied, line.size() - copied);
}

// Whether, when a later rule runs, its pattern might stand across the seam
// of the replacement `region` made. Around the seam the rewritten line is
// the text that rule sees, unless another replacement in reach is made by
// that rule or after it.
bool BodyConverter::may_create_across(std::string_view text, std::size_t seam, std::size_t region,
                                      std::uint32_t threshold) const {
  if (seam == 0 || seam >= text.size()) {
    return false;
  }
  unsigned pair = pair_at(text, seam - 1);
  const PairInPattern* first = pairs_.data() + pair_start_[pair];
  const PairInPattern* last = pairs_.data() + pair_start_[pair + 1];
  if (first == last || last[-1].rule <= threshold) {
    return false;  // entries are in rule order
  }
  first = std::upper_bound(first, last, threshold,
                           [](std::uint32_t r, const PairInPattern& e) { return r < e.rule; });
  // Windows between the neighbouring replacements hold no other.
  auto free_from = region > 0 ? static_cast<std::ptrdiff_t>(regions_[region - 1].new_end) : PTRDIFF_MIN;
  auto free_to = region + 1 < regions_.size() ? static_cast<std::ptrdiff_t>(regions_[region + 1].new_start) : PTRDIFF_MAX;
  for (; first != last; ++first) {
    if (pattern_stands_across(text, seam, *first)) {
      return true;
    }
    // The window may reach past the line's ends: the rule may see a longer
    // line, where replacements are still to be made.
    auto start = static_cast<std::ptrdiff_t>(seam) - 1 - static_cast<std::ptrdiff_t>(first->offset);
    auto end = start + static_cast<std::ptrdiff_t>(rules_[first->rule].pattern.size());
    if ((start < free_from || end > free_to) && window_holds_later_region(start, end, region, first->rule)) {
      return true;
    }
  }
  return false;
}

namespace {

constexpr std::uint32_t no_rule = static_cast<std::uint32_t>(-1);

}  // namespace

// The text on one side of a seam while the rules run, read from the seam
// away: segment i holds for the rules up to `until[i]`, each after the one
// before. Beyond the text lies the line's edge, or, where `open`, text
// that the rules may still change.
struct BodyConverter::SeamSide {
  static constexpr std::size_t most = 8;
  std::array<std::string_view, most> text;
  std::array<std::uint32_t, most> until;
  std::size_t count = 0;
  bool open = true;
  bool complete = true;  // false where the versions are too many to follow

  void add(std::string_view segment, std::uint32_t last) {
    if (count == most) {
      complete = false;
      return;
    }
    text[count] = segment;
    until[count] = last;
    ++count;
  }
};

BodyConverter::SeamSide BodyConverter::side_of(const Region& region, std::string_view line) const {
  SeamSide side;
  side.add(line.substr(region.start, region.end - region.start), region.rule);
  const std::vector<Version>& versions = versions_[region.rule];
  if (versions.empty()) {
    side.add(rules_[region.rule].replacement, no_rule);
    return side;
  }
  for (std::size_t v = 0; v < versions.size(); ++v) {
    side.add(versions[v].text, v + 1 < versions.size() ? versions[v + 1].after : no_rule);
  }
  return side;
}

BodyConverter::SeamSide BodyConverter::side_of(std::string_view text, bool open) {
  SeamSide side;
  side.add(text, no_rule);
  side.open = open;
  return side;
}

namespace {

// Whether `part` may stand at the seam end of `context`, at its end when
// `before` and at its start otherwise; where it reaches past the context,
// whether what lies beyond may still make it.
bool may_stand(std::string_view context, bool open, std::string_view part, bool before) {
  std::size_t common = std::min(context.size(), part.size());
  std::string_view ours = before ? context.substr(context.size() - common) : context.substr(0, common);
  std::string_view theirs = before ? part.substr(part.size() - common) : part.substr(0, common);
  if (ours != theirs) {
    return false;
  }
  return part.size() <= context.size() || open;
}

}  // namespace

// Whether a rule up to `threshold` might find its pattern across the seam
// between two sides after one of them has been replaced; after
// `threshold` the rewritten line shows the text around the seam, and it is
// looked at there.
bool BodyConverter::may_create_while_rewritten(const SeamSide& left, const SeamSide& right,
                                               std::uint32_t threshold) const {
  if (!left.complete || !right.complete) {
    return true;
  }
  // Both sides hold their first segments (the text as it was) until the
  // first replacement: nothing is made before.
  std::size_t l = 0;
  std::size_t r = 0;
  std::uint32_t from = 0;
  for (;;) {
    std::uint32_t until = std::min(left.until[l], right.until[r]);
    if ((l > 0 || r > 0) && may_create_between(left.text[l], left.open, right.text[r], right.open, from,
                                               std::min(until, threshold))) {
      return true;
    }
    if (until >= threshold) {
      return false;
    }
    from = until;
    l += left.until[l] == until ? 1 : 0;
    r += right.until[r] == until ? 1 : 0;
  }
}

// Whether a rule in (after, last] might find its pattern across a seam with
// `before` and `after` on its sides.
bool BodyConverter::may_create_between(std::string_view before, bool before_open, std::string_view after_text,
                                       bool after_open, std::uint32_t after, std::uint32_t last) const {
  if (last <= after) {
    return false;
  }
  if (before.empty() || after_text.empty()) {
    return true;  // an empty replacement joins what lies beyond
  }
  unsigned pair = pair_of(before.back(), after_text.front());
  const PairInPattern* first = pairs_.data() + pair_start_[pair];
  const PairInPattern* end = pairs_.data() + pair_start_[pair + 1];
  first = std::upper_bound(first, end, after, [](std::uint32_t r, const PairInPattern& e) { return r < e.rule; });
  for (; first != end && first->rule <= last; ++first) {
    std::string_view pattern = rules_[first->rule].pattern;
    if (may_stand(before, before_open, pattern.substr(0, first->offset + 1), true) &&
        may_stand(after_text, after_open, pattern.substr(first->offset + 1), false)) {
      return true;
    }
  }
  return false;
}

bool BodyConverter::window_holds_later_region(std::ptrdiff_t start, std::ptrdiff_t end, std::size_t region,
                                              std::uint32_t rule) const {
  auto intersects = [&](const Region& other) {
    auto other_start = static_cast<std::ptrdiff_t>(other.new_start);
    auto other_end = static_cast<std::ptrdiff_t>(other.new_end);
    return other_start == other_end ? start < other_start && other_start < end
                                    : start < other_end && other_start < end;
  };
  for (std::size_t k = region; k-- > 0 && static_cast<std::ptrdiff_t>(regions_[k].new_end) > start;) {
    if (regions_[k].settled >= rule && intersects(regions_[k])) {
      return true;
    }
  }
  for (std::size_t k = region + 1; k < regions_.size() && static_cast<std::ptrdiff_t>(regions_[k].new_start) < end;
       ++k) {
    if (regions_[k].settled >= rule && intersects(regions_[k])) {
      return true;
    }
  }
  return false;
}

// Appends the rewritten line to `out`, or leaves `out` as it was when the
// occurrences may interact.
BodyConverter::Outcome BodyConverter::convert_line_at_once(std::string_view line, std::string& out) {
  if (!choose_regions(line)) {
    return Outcome::undecided;
  }
  if (regions_.empty()) {
    return Outcome::unchanged;
  }
  std::size_t line_at = out.size();
  write_regions(line, out);
  if (may_create_at_seams(line, std::string_view(out).substr(line_at))) {
    out.resize(line_at);
    return Outcome::undecided;
  }
  return Outcome::changed;
}

// Whether a later rule may find its pattern across the edge of a
// replacement, where the rules one after the other would rewrite it.
bool BodyConverter::may_create_at_seams(std::string_view line, std::string_view rewritten) const {
  for (std::size_t k = 0; k < regions_.size(); ++k) {
    const Region& region = regions_[k];
    bool evolves = region.settled != region.rule;
    std::size_t before_start = k > 0 ? regions_[k - 1].end : 0;
    // Where two replacements touch, the seam is looked at once, after the first.
    if (region.start > before_start) {
      if (evolves && may_create_while_rewritten(side_of(line.substr(before_start, region.start - before_start), k > 0),
                                                side_of(region, line), region.settled)) {
        return true;
      }
      if (may_create_across(rewritten, region.new_start, k, region.settled)) {
        return true;
      }
    }
    if (region.end == line.size()) {
      continue;
    }
    std::size_t after_end = k + 1 < regions_.size() ? regions_[k + 1].start : line.size();
    bool touches = region.end == after_end;
    std::uint32_t threshold = touches ? std::max(region.settled, regions_[k + 1].settled) : region.settled;
    bool timeline = evolves || (touches && (regions_[k + 1].rule != region.rule || regions_[k + 1].settled != region.rule));
    if (timeline) {
      SeamSide right = touches ? side_of(regions_[k + 1], line)
                               : side_of(line.substr(region.end, after_end - region.end), k + 1 < regions_.size());
      if (may_create_while_rewritten(side_of(region, line), right, threshold)) {
        return true;
      }
    }
    if (may_create_across(rewritten, region.new_end, k, threshold)) {
      return true;
    }
  }
  return false;
}

bool BodyConverter::convert_line_rule_by_rule(std::string_view line, std::string_view& converted) {
  candidates_.clear();
  if (occurrences_left_out_) {
    for (std::size_t at = index_.next_candidate(line, 0, line.size()); at != PatternIndex::none;
         at = index_.next_candidate(line, at + 1, line.size())) {
      add_candidates_at(line, at);
    }
  } else {
    for (Occurrence found : occurrences_) {
      candidates_.push_back(rule_of(found));
    }
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
  }
  return convert_line(line, converted);
}

// Finds the occurrences in the lines of [from, to) but stops once there
// are many; returns where the lines whose occurrences are all found end.
std::size_t BodyConverter::find_occurrences(std::string_view lines, std::size_t from, std::size_t to) {
  found_.clear();
  std::size_t stopped = index_.for_each_occurrence(lines, from, to, [&](std::size_t at, std::uint32_t rule) {
    found_.push_back({at, rule});
    return found_.size() < most_found;
  });
  return stopped == PatternIndex::none ? to : start_of_line(lines, from, stopped);
}

// Rewrites the line [line_start, line_end) of `lines`, whose occurrences
// are those given (or when `occurrences_left_out_`, some of them), into
// `lines_out_`. Returns the rewritten line when it is a block of its own
// and a copy can be spared.
std::optional<std::string_view> BodyConverter::convert_line_found(std::string_view lines, std::size_t line_start,
                                                                  std::size_t line_end) {
  std::string_view line = lines.substr(line_start, line_end - line_start);
  if (!occurrences_left_out_ && occurrences_.size() <= most_occurrences) {
    std::size_t mark = lines_out_.size();
    lines_out_.append(lines.data() + copied_, line_start - copied_);
    switch (convert_line_at_once(line, lines_out_)) {
      case Outcome::changed:
        copied_ = line_end;
        return std::nullopt;
      case Outcome::unchanged:
        lines_out_.resize(mark);
        return std::nullopt;
      case Outcome::undecided:
        lines_out_.resize(mark);
        break;
    }
  }
  std::string_view converted;
  if (!convert_line_rule_by_rule(line, converted)) {
    return std::nullopt;
  }
  if (line_start == 0 && line_end == lines.size()) {
    return converted;  // a block of one line, which may be huge: no copy
  }
  lines_out_.append(lines.data() + copied_, line_start - copied_);
  lines_out_.append(converted);
  copied_ = line_end;
  return std::nullopt;
}

std::string_view BodyConverter::apply_rules(std::string_view lines) {
  if (index_.empty()) {
    return lines;
  }
  lines_out_.clear();
  copied_ = 0;
  std::size_t pos = 0;  // the start of a line
  while (pos < lines.size()) {
    std::size_t chunk_end = end_of_line(lines, std::min(lines.size(), pos + chunk_size) - 1);
    std::size_t complete_end = find_occurrences(lines, pos, chunk_end);
    std::size_t floor = pos;
    for (std::size_t k = 0; k < found_.size() && found_[k].at < complete_end;) {
      std::size_t line_start = start_of_line(lines, floor, found_[k].at);
      std::size_t line_end = end_of_line(lines, found_[k].at);
      occurrences_.clear();
      occurrences_left_out_ = line_end - line_start > 0xFFFFFFFF;  // positions are kept in 32 bits
      for (; k < found_.size() && found_[k].at < line_end; ++k) {
        occurrences_.push_back(occurrence(found_[k].rule, found_[k].at - line_start));
      }
      if (auto whole = convert_line_found(lines, line_start, line_end)) {
        return *whole;
      }
      floor = line_end;
    }
    pos = chunk_end;
    if (complete_end < chunk_end) {
      // A line with more occurrences than are kept at once.
      std::size_t line_end = end_of_line(lines, complete_end);
      occurrences_left_out_ = true;
      if (auto whole = convert_line_found(lines, complete_end, line_end)) {
        return *whole;
      }
      pos = line_end;
    }
  }
  if (copied_ == 0) {
    return lines;
  }
  lines_out_.append(lines.data() + copied_, lines.size() - copied_);
  return lines_out_;
}

void BodyConverter::write(const Lines& lines, TextWriter& writer) {
  std::string_view text = apply_rules(lines.text);
  if (!line_end_) {
    if (lines.crlf) {
      writer.write_raw(text);
    } else {
      writer.write(text);
    }
    return;
  }
  if (lines.crlf) {
    writer.write_crlf_lines(text, *line_end_);
  } else {
    writer.write_lines(text, *line_end_);
  }
  // The rules never add or take a line end, but may empty the last line.
  if (!lines.text.empty() && lines.text.back() != '\n') {
    writer.write("\n");
  }
}

}  // namespace henkan
