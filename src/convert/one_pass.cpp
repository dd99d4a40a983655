#include "convert/one_pass.h"

#include <algorithm>
#include <cstdint>

namespace henkan {

namespace {

constexpr std::uint32_t no_rule = Segment::no_rule;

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

// What meets a seam on one side: text, beyond which text that the rules
// may still change lies where `open`, and the bytes that may meet it as
// part of a later pattern where it is a replacement.
struct OnePass::AtSeam {
  std::string_view text;
  bool open;
  const EdgeBytes* edge_bytes;
};

// The text on one side of a seam while the rules run, read from the seam
// away: a region's segments, or the line's own text that no rule changes.
// Beyond the text lies the line's edge, or, where `open`, text that the
// rules may still change.
struct OnePass::SeamSide {
  const Segment* segments = nullptr;  // none for the line's own text
  std::string_view own_text;
  bool open = true;
  // Past a region, the line's own text up to the next region (or to the
  // line's edge, where not `beyond_open`): while the region's replacement
  // is empty, that text meets the seam. Empty where the next one touches.
  std::string_view beyond;
  bool beyond_open = true;

  std::uint32_t until(std::size_t i) const { return segments ? segments[i].until : no_rule; }

  // What meets the seam while segment i holds.
  AtSeam at_seam(std::size_t i) const {
    if (!segments) {
      return {own_text, open, nullptr};
    }
    if (segments[i].text.empty()) {
      return {beyond, beyond_open, nullptr};
    }
    return {segments[i].text, open, segments[i].edge_bytes};
  }
};

// Appends the rewritten line to `out`, or leaves `out` as it was when the
// occurrences may interact.
OnePass::Outcome OnePass::rewrite(std::string_view text, std::size_t line_start, std::size_t line_end,
                                  std::span<const PatternIndex::Found> found, TextBuilder& out) {
  std::string_view line = text.substr(line_start, line_end - line_start);
  HENKAN_ASSERT(line.size() <= longest_line);
  if (!choose_regions(line, found, line_start)) {
    return Outcome::undecided;
  }
  if (regions_.empty()) {
    return Outcome::unchanged;
  }
  std::size_t line_at = out.size();
  write_regions(line, text.size() - line_start, out);
  if (may_create_at_seams(line, out.view().substr(line_at))) {
    out.shrink(line_at);
    return Outcome::undecided;
  }
  return Outcome::changed;
}

// The seam between region k and the line's own text before it.
// Inline, as may_create_at_end: they run for every region.
[[gnu::always_inline]] inline bool OnePass::may_create_at_start(std::size_t k, std::string_view line,
                                                                std::string_view rewritten,
                                                                std::size_t before_start) const {
  const Region& region = regions_[k];
  // The line's own byte before stays as it is; it closes the edge of
  // every version, or of the final replacement, that it cannot meet as
  // part of a later pattern.
  char byte_before = line[region.start - 1];
  bool evolves = region.settled != region.rule;
  if (evolves && rules_.versions_edge_bytes(region.rule).before_start.has(byte_before) &&
      may_create_while_rewritten(side_of(line.substr(before_start, region.start - before_start), k > 0),
                                 side_of(k, line, false), region.settled)) {
    return true;
  }
  bool closed = !rules_.edge_bytes(region.rule).before_start.has(byte_before);
  return !closed && may_create_across(rewritten, region.new_start, k, region.settled);
}

// The seam after region k: with the line's own text after it, or with the
// next region where they touch.
[[gnu::always_inline]] inline bool OnePass::may_create_at_end(std::size_t k, std::string_view line,
                                                              std::string_view rewritten) const {
  const Region& region = regions_[k];
  std::size_t after_end = k + 1 < regions_.size() ? regions_[k + 1].start : line.size();
  if (region.end < after_end) {
    char byte_after = line[region.end];
    bool evolves = region.settled != region.rule;
    if (evolves && rules_.versions_edge_bytes(region.rule).after_end.has(byte_after) &&
        may_create_while_rewritten(side_of(k, line, true),
                                   side_of(line.substr(region.end, after_end - region.end), k + 1 < regions_.size()),
                                   region.settled)) {
      return true;
    }
    bool closed = !rules_.edge_bytes(region.rule).after_end.has(byte_after);
    return !closed && may_create_across(rewritten, region.new_end, k, region.settled);
  }
  // Two replacements touch. They meet as they change, and between the
  // rules that make them, unless one rule makes both and neither changes.
  const Region& next = regions_[k + 1];
  std::uint32_t threshold = std::max(region.settled, next.settled);
  bool made_at_once = next.rule == region.rule && region.settled == region.rule && next.settled == next.rule;
  if (!made_at_once && may_create_while_rewritten(side_of(k, line, true), side_of(k + 1, line, false), threshold)) {
    return true;
  }
  // A pattern across the seam would stand across the edge of each side.
  bool closed = rules_[region.rule].closed_end || rules_[next.rule].closed_start;
  return !closed && may_create_across(rewritten, region.new_end, k, threshold);
}

// Whether a later rule may find its pattern across the edge of a
// replacement, where the rules one after the other would rewrite it. Each
// seam is looked at twice: while the rules up to its threshold run (the
// timeline, where the replacements on its sides change), and in the
// rewritten line for the rules after.
bool OnePass::may_create_at_seams(std::string_view line, std::string_view rewritten) const {
  for (std::size_t k = 0; k < regions_.size(); ++k) {
    const Region& region = regions_[k];
    std::size_t before_start = k > 0 ? regions_[k - 1].end : 0;
    // Where two replacements touch, the seam is looked at once, as the
    // end seam of the first.
    if (region.start > before_start && may_create_at_start(k, line, rewritten, before_start)) {
      return true;
    }
    if (region.end < line.size() && may_create_at_end(k, line, rewritten)) {
      return true;
    }
  }
  return false;
}

// Takes the occurrences in rule order, as the rules would find them: one
// that overlaps a replacement made before it is gone, and of a rule's
// overlapping occurrences the leftmost wins. That holds only while every
// replacement leaves the boundaries elsewhere as they were; false when one
// may not.
bool OnePass::choose_regions(std::string_view line, std::span<const PatternIndex::Found> found,
                             std::size_t line_start) {
  // Room for the line's regions, so that taking an occurrence is a store.
  regions_.make_room(found.size());
  std::size_t growth = 0;
  std::size_t taken = 0;
  std::size_t known = 0;
  bool known_pending = false;
  std::size_t reach = 0;  // the end of the occurrences so far
  bool overlapping = false;
  for (const PatternIndex::Found& occurrence : found) {
    std::size_t at = occurrence.at - line_start;
    const CompiledRule& rule = rules_[occurrence.pattern];
    // A UTF-8 line comes here only when it and the rules are of whole
    // characters, where every place is a boundary.
    bool pending = !rule.utf8 && sjis::pending_before(line, known, known_pending, at);
    known = at;
    known_pending = pending;
    if (pending && sjis::is_second_byte_at(line, at)) {
      continue;  // starts on the second byte of a character
    }
    if (pending || !rule.simple) {
      regions_.set_size(0);
      return false;
    }
    std::size_t end = at + rule.pattern.size();
    overlapping = overlapping || at < reach;
    reach = std::max(reach, end);
    regions_[taken++] = Region(at, end, occurrence.pattern, rule.settled);
    growth += rule.final_replacement.size() - rule.pattern.size();
  }
  regions_.set_size(taken);
  growth_ = growth;
  if (overlapping) {
    take_in_rule_order();
  }
  HENKAN_DEBUG_ASSERT(regions_apart_in_order(line.size()));
  return true;
}

// Whether the regions stand by position, none overlapping another, all
// inside the line: what writing them and checking their seams rely on.
bool OnePass::regions_apart_in_order(std::size_t line_size) const {
  std::size_t reach = 0;
  for (const Region& region : regions_) {
    if (region.start < reach || region.end < region.start || region.end > line_size) {
      return false;
    }
    reach = region.end;
  }
  return true;
}

// Keeps, of the regions by position, those that the rules would replace
// one after the other, by position. A region that overlaps none stays;
// each run of regions chained by overlaps is decided on its own.
void OnePass::take_in_rule_order() {
  std::size_t kept = 0;
  for (std::size_t first = 0; first < regions_.size();) {
    std::size_t last = first + 1;
    std::size_t reach = regions_[first].end;
    for (; last < regions_.size() && regions_[last].start < reach; ++last) {
      reach = std::max(reach, regions_[last].end);
    }
    if (last - first == 1) {
      regions_[kept++] = regions_[first];
    } else {
      kept = take_overlapping(first, last, kept);
    }
    first = last;
  }
  regions_.set_size(kept);
  growth_ = 0;
  for (const Region& region : regions_) {
    growth_ += rules_[region.rule].final_replacement.size() - (region.end - region.start);
  }
}

// Takes the overlapping regions [first, last) in rule order: one that
// overlaps a region taken before is gone. Stores those taken from `kept`
// on, by position, and returns where they end.
std::size_t OnePass::take_overlapping(std::size_t first, std::size_t last, std::size_t kept) {
  std::size_t base = regions_[first].start;
  in_rule_order_.clear();
  std::size_t reach = base;
  for (std::size_t k = first; k < last; ++k) {
    in_rule_order_.push_back(occurrence(regions_[k].rule, regions_[k].start - base));
    reach = std::max(reach, regions_[k].end);
  }
  sort_small(in_rule_order_, std::less<>());
  covered_.assign((reach - base) / 64 + 1, 0);
  taken_.clear();
  for (Occurrence found : in_rule_order_) {
    std::uint32_t rule = rule_of(found);
    std::size_t start = at_of(found);
    std::size_t end = start + rules_[rule].pattern.size();
    if (!is_covered(start, end)) {
      cover(start, end);
      taken_.emplace_back(base + start, base + end, rule, rules_[rule].settled);
    }
  }
  sort_small(taken_, [](const Region& a, const Region& b) { return a.start < b.start; });
  std::copy(taken_.begin(), taken_.end(), regions_.begin() + static_cast<std::ptrdiff_t>(kept));
  return kept + taken_.size();
}

bool OnePass::is_covered(std::size_t start, std::size_t end) const {
  for (std::size_t w = start / 64; w * 64 < end; ++w) {
    if (covered_[w] & bits_in_word(w, start, end)) {
      return true;
    }
  }
  return false;
}

void OnePass::cover(std::size_t start, std::size_t end) {
  for (std::size_t w = start / 64; w * 64 < end; ++w) {
    covered_[w] |= bits_in_word(w, start, end);
  }
}

// Appends the line with the regions replaced to `out`. Most pieces are
// short: they are copied a chunk at a time, where the text goes on far
// enough past them (`readable` bytes from the line's start) to read a
// whole chunk.
void OnePass::write_regions(std::string_view line, std::size_t readable, TextBuilder& out) {
  char* const start = out.extend(line.size() + growth_);
  char* to = start;
  std::size_t copied = 0;
  auto copy_line_upto = [&](std::size_t end) {
    copy_piece(to, line.data() + copied, end - copied, readable - copied);
    to += end - copied;
  };
  for (Region& region : regions_) {
    copy_line_upto(region.start);
    region.new_start = static_cast<std::size_t>(to - start);
    std::string_view replacement = rules_[region.rule].final_replacement;
    // Read past its end, into the replacements after it and their padding.
    HENKAN_DEBUG_ASSERT(rules_.readable_past(replacement) >= copy_chunk);
    copy_in_chunks(to, replacement.data(), replacement.size());
    to += replacement.size();
    region.new_end = static_cast<std::size_t>(to - start);
    copied = region.end;
  }
  copy_line_upto(line.size());
  // The room was made for the length summed as the regions were chosen.
  HENKAN_DEBUG_ASSERT(static_cast<std::size_t>(to - start) == line.size() + growth_);
}

// Whether, when a later rule runs, its pattern might stand across the seam
// of the replacement `region` made. Around the seam the rewritten line is
// the text that rule sees, up to the nearest replacement on either side
// that is made by that rule or after it.
bool OnePass::may_create_across(std::string_view text, std::size_t seam, std::size_t region,
                                std::uint32_t threshold) const {
  if (seam == 0 || seam >= text.size()) {
    return false;
  }
  CompiledRules::Pairs later = rules_.pairs_after(pair_at(text, seam - 1), threshold);
  for (const PairInPattern& entry : later) {
    if (rules_.pattern_stands_across(text, seam, entry)) {
      return true;
    }
    // The pattern's window, where it would stand across the seam. It may
    // reach past the line's ends, where the rule sees a longer line while
    // replacements are still to be made in it.
    std::string_view pattern = rules_[entry.rule].pattern;
    auto start = static_cast<std::ptrdiff_t>(seam) - 1 - static_cast<std::ptrdiff_t>(entry.offset);
    auto end = start + static_cast<std::ptrdiff_t>(pattern.size());
    bool reaches_before = region > 0 && start < static_cast<std::ptrdiff_t>(regions_[region - 1].new_end);
    bool reaches_after =
        region + 1 < regions_.size() && end > static_cast<std::ptrdiff_t>(regions_[region + 1].new_start);
    if (!reaches_before && !reaches_after) {
      continue;
    }
    // Past a replacement still to be made, the rule sees other text, of
    // another length; up to it, the rewritten line. A byte there that is
    // not the pattern's rules the pattern out.
    Span seen = span_the_rule_sees(start, end, region, entry.rule);
    if (seen.start == start && seen.end == end) {
      continue;  // that was compared in full above
    }
    seen.start = std::max<std::ptrdiff_t>(seen.start, 0);
    seen.end = std::min(seen.end, static_cast<std::ptrdiff_t>(text.size()));
    auto from = static_cast<std::size_t>(seen.start);
    auto size = static_cast<std::size_t>(seen.end - seen.start);
    if (text.substr(from, size) == pattern.substr(static_cast<std::size_t>(seen.start - start), size)) {
      return true;
    }
  }
  return false;
}

// The side of a seam that region k stands on, the seam's left when
// `on_left`. Its first segment is the rule's pattern, which is what the
// line holds there.
OnePass::SeamSide OnePass::side_of(std::size_t k, std::string_view line, bool on_left) const {
  const Region& region = regions_[k];
  SeamSide side;
  side.segments = rules_.segments(region.rule);
  if (on_left) {
    std::size_t from = k > 0 ? regions_[k - 1].end : 0;
    side.beyond = line.substr(from, region.start - from);
    side.beyond_open = k > 0;
  } else {
    std::size_t to = k + 1 < regions_.size() ? regions_[k + 1].start : line.size();
    side.beyond = line.substr(region.end, to - region.end);
    side.beyond_open = k + 1 < regions_.size();
  }
  return side;
}

OnePass::SeamSide OnePass::side_of(std::string_view text, bool open) {
  SeamSide side;
  side.own_text = text;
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
bool OnePass::may_create_while_rewritten(const SeamSide& left, const SeamSide& right, std::uint32_t threshold) const {
  // Both sides hold their first segments (the text as it was) until the
  // first replacement: nothing is made before.
  std::size_t l = 0;
  std::size_t r = 0;
  std::uint32_t from = 0;
  for (;;) {
    std::uint32_t until = std::min(left.until(l), right.until(r));
    AtSeam before = left.at_seam(l);
    AtSeam after = right.at_seam(r);
    if ((l > 0 || r > 0) && !edges_closed(before, after) &&
        may_create_between(before.text, before.open, after.text, after.open, from, std::min(until, threshold))) {
      return true;
    }
    if (until >= threshold) {
      return false;
    }
    from = until;
    l += left.until(l) == until ? 1 : 0;
    r += right.until(r) == until ? 1 : 0;
  }
}

// Whether the bytes that meet at the seam close it for the rules the
// replacements there hold for.
bool OnePass::edges_closed(const AtSeam& before, const AtSeam& after) {
  if (before.text.empty() || after.text.empty()) {
    return false;
  }
  return (before.edge_bytes && !before.edge_bytes->after_end.has(after.text.front())) ||
         (after.edge_bytes && !after.edge_bytes->before_start.has(before.text.back()));
}

// Whether a rule in (after, last] might find its pattern across a seam with
// `before` and `after` on its sides.
bool OnePass::may_create_between(std::string_view before, bool before_open, std::string_view after_text,
                                 bool after_open, std::uint32_t after, std::uint32_t last) const {
  if (last <= after) {
    return false;
  }
  if (before.empty() || after_text.empty()) {
    return true;  // an empty replacement joins replacements that touch it
  }
  for (const PairInPattern& entry : rules_.pairs_after(pair_of(before.back(), after_text.front()), after)) {
    if (entry.rule > last) {
      break;
    }
    std::string_view pattern = rules_[entry.rule].pattern;
    if (may_stand(before, before_open, pattern.substr(0, entry.offset + 1), true) &&
        may_stand(after_text, after_open, pattern.substr(entry.offset + 1), false)) {
      return true;
    }
  }
  return false;
}

// The part of the window [start, end) around region's seam in which the
// rewritten line is what `rule` sees: it ends at the nearest replacement on
// either side that `rule` or a later one makes (at an empty one, where the
// rule still sees text, before it).
OnePass::Span OnePass::span_the_rule_sees(std::ptrdiff_t start, std::ptrdiff_t end, std::size_t region,
                                          std::uint32_t rule) const {
  Span seen{start, end};
  for (std::size_t k = region; k-- > 0 && static_cast<std::ptrdiff_t>(regions_[k].new_end) > start;) {
    if (regions_[k].settled >= rule) {
      seen.start = static_cast<std::ptrdiff_t>(regions_[k].new_end);
      break;
    }
  }
  for (std::size_t k = region + 1; k < regions_.size() && static_cast<std::ptrdiff_t>(regions_[k].new_start) < end;
       ++k) {
    if (regions_[k].settled >= rule) {
      seen.end = static_cast<std::ptrdiff_t>(regions_[k].new_start);
      break;
    }
  }
  HENKAN_DEBUG_ASSERT(seen.start < seen.end);
  return seen;
}

}  // namespace henkan
