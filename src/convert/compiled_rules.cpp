#include "convert/compiled_rules.h"

#include <algorithm>
#include <cstring>

#include "convert/chunk_copy.h"

namespace henkan {

namespace {

std::vector<std::string_view> patterns_of(const std::vector<Rule>& rules) {
  std::vector<std::string_view> patterns;
  patterns.reserve(rules.size());
  for (const Rule& rule : rules) {
    patterns.push_back(rule.pattern);
  }
  return patterns;
}

PairInPattern pair_in_pattern(std::string_view pattern, std::uint32_t rule, std::size_t offset) {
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

}  // namespace

CompiledRules::CompiledRules(std::vector<Rule> rules, const Switches& switches, Encoding encoding)
    : switches_(switches),
      encoding_(encoding),
      own_rules_(std::move(rules)),
      // In UTF-8 text the fourth byte is mostly the first of a character.
      index_(patterns_of(own_rules_), switches.few_starts, switches.eight_at_a_time,
             encoding == Encoding::utf8 ? 5 : 3),
      trace_budget_(switches.trace_budget),
      edge_budget_(switches.edge_budget) {
  const unsigned stands_alone_below = encoding == Encoding::utf8 ? 0x80 : 0x40;
  for (unsigned b = 0; b < stands_alone_below; ++b) {
    line_cuts_[b] = b != '\n' && b != '\r';
  }
  for (const Rule& rule : own_rules_) {
    for (char c : rule.pattern) {
      line_cuts_[static_cast<unsigned char>(c)] = false;
    }
    if (!rule.pattern.empty()) {
      pattern_starts_[static_cast<unsigned char>(rule.pattern[0])] = true;
    }
  }
  rules_.reserve(own_rules_.size());
  for (std::uint32_t r = 0; r < own_rules_.size(); ++r) {
    const Rule& rule = own_rules_[r];
    bool utf8 = encoding == Encoding::utf8;
    // In UTF-8, lines and rules of whole characters are as text without
    // characters of two bytes: nothing is pending anywhere.
    bool pattern_ends_pending = !utf8 && sjis::pending_after(rule.pattern, false);
    std::array<bool, 2> replacement_ends_pending = {!utf8 && sjis::pending_after(rule.replacement, false),
                                                    !utf8 && sjis::pending_after(rule.replacement, true)};
    rules_.push_back({rule.pattern, rule.replacement, utf8, pattern_ends_pending, replacement_ends_pending,
                      !pattern_ends_pending && !replacement_ends_pending[0], r, rule.replacement, false, false});
    if (utf8 && !(utf8::has_whole_characters(rule.pattern) && utf8::has_whole_characters(rule.replacement))) {
      whole_characters_ = false;
    }
    if (is_newline_rule(rule) && !line_end_) {
      line_end_ = rule.replacement + "\r\n";
    }
    if (rule.pattern.find('\r') != std::string::npos || rule.replacement.find('\r') != std::string::npos) {
      takes_crlf_ = false;
    }
  }
  index_pattern_pairs();
  find_rules_inside_replacements();
  versions_.resize(rules_.size());
  for (std::uint32_t r = 0; r < rules_.size(); ++r) {
    CompiledRule& rule = rules_[r];
    if (rule.simple && later_inside_[r]) {
      rule.simple = trace_replacement(r);
      if (rule.simple) {
        rule.settled = versions_[r].back().after;
        rule.final_replacement = versions_[r].back().text;
      }
    }
  }
  edge_bytes_.resize(rules_.size());
  versions_edge_bytes_.resize(rules_.size());
  for (std::uint32_t r = 0; r < rules_.size(); ++r) {
    if (rules_[r].simple) {
      close_edges(r);
    }
  }
  pad_final_replacements();
  lay_out_segments();
}

void CompiledRules::lay_out_segments() {
  segments_start_.reserve(rules_.size());
  for (std::uint32_t rule = 0; rule < rules_.size(); ++rule) {
    segments_start_.push_back(static_cast<std::uint32_t>(segments_.size()));
    segments_.push_back({rules_[rule].pattern, rule, nullptr});
    const std::vector<Version>& versions = versions_[rule];
    if (versions.empty()) {
      segments_.push_back({rules_[rule].replacement, Segment::no_rule, &edge_bytes_[rule]});
      continue;
    }
    for (std::size_t v = 0; v < versions.size(); ++v) {
      segments_.push_back({versions[v].text, v + 1 < versions.size() ? versions[v + 1].after : Segment::no_rule,
                           &versions[v].edge_bytes});
    }
  }
}

// Moves the final replacements into one block followed by a copy chunk
// of padding: the rewriting copies them a chunk at a time, reading on into
// the ones after. Packed, they stay in the nearest cache.
void CompiledRules::pad_final_replacements() {
  std::size_t size = copy_chunk;
  for (const CompiledRule& rule : rules_) {
    size += rule.final_replacement.size();
  }
  final_replacements_.assign(size, '\0');
  std::size_t at = 0;
  for (CompiledRule& rule : rules_) {
    final_replacements_.replace(at, rule.final_replacement.size(), rule.final_replacement);
    rule.final_replacement = std::string_view(final_replacements_).substr(at, rule.final_replacement.size());
    at += rule.final_replacement.size();
  }
}

void CompiledRules::close_edges(std::uint32_t rule) {
  CompiledRule& compiled = rules_[rule];
  for (Version& version : versions_[rule]) {
    version.edge_bytes = edge_bytes_of(version.text, version.after);
  }
  EdgeBytes& edges = edge_bytes_[rule];
  edges = versions_[rule].empty() ? edge_bytes_of(compiled.final_replacement, compiled.settled)
                                  : versions_[rule].back().edge_bytes;
  compiled.closed_start = edges.before_start.empty();
  compiled.closed_end = edges.after_end.empty();
  if (versions_[rule].empty()) {
    versions_edge_bytes_[rule] = edges;
    return;
  }
  EdgeBytes& any = versions_edge_bytes_[rule];
  any = {ByteSet{}, ByteSet{}};
  for (const Version& version : versions_[rule]) {
    any.before_start.add(version.edge_bytes.before_start);
    any.after_end.add(version.edge_bytes.after_end);
  }
}

EdgeBytes CompiledRules::edge_bytes_of(std::string_view text, std::uint32_t after) {
  // An empty replacement joins what lies on its sides.
  if (text.empty()) {
    return {};
  }
  return {bytes_meeting_start(text, after), bytes_meeting_end(text, after)};
}

// The bytes after which a pattern of a rule after `after` may start before
// `text` and go on into it, agreeing with its bytes. Bytes alone decide:
// where the text starts a character, and where one starts in it, may
// change while a rule runs, as its own replacements to the left that leave
// a character open shift the reading (see the design document, section 7).
ByteSet CompiledRules::bytes_meeting_start(std::string_view text, std::uint32_t after) {
  ByteSet bytes;
  for (unsigned before = 0; before < 256; ++before) {
    for (const PairInPattern& entry : pairs_after(pair_of(static_cast<char>(before), text.front()), after)) {
      if (edge_budget_ == 0) {
        bytes.add(static_cast<unsigned char>(before));
        break;
      }
      --edge_budget_;
      std::string_view pattern = rules_[entry.rule].pattern;
      std::string_view inside = pattern.substr(entry.offset + 1);
      std::size_t common = std::min(inside.size(), text.size());
      if (inside.substr(0, common) == text.substr(0, common)) {
        bytes.add(static_cast<unsigned char>(before));
        break;
      }
    }
  }
  return bytes;
}

// The bytes before which a pattern of a rule after `after` may begin in
// `text` (or before it) and end after it, agreeing with its bytes, bytes
// alone deciding (as above).
ByteSet CompiledRules::bytes_meeting_end(std::string_view text, std::uint32_t after) {
  ByteSet bytes;
  for (unsigned beyond = 0; beyond < 256; ++beyond) {
    for (const PairInPattern& entry : pairs_after(pair_of(text.back(), static_cast<char>(beyond)), after)) {
      if (edge_budget_ == 0) {
        bytes.add(static_cast<unsigned char>(beyond));
        break;
      }
      --edge_budget_;
      std::string_view pattern = rules_[entry.rule].pattern;
      std::string_view inside = pattern.substr(0, entry.offset + 1);
      std::size_t common = std::min(inside.size(), text.size());
      if (inside.substr(inside.size() - common) == text.substr(text.size() - common)) {
        bytes.add(static_cast<unsigned char>(beyond));
        break;
      }
    }
  }
  return bytes;
}

void CompiledRules::index_pattern_pairs() {
  std::vector<std::pair<std::uint32_t, PairInPattern>> keyed;
  for (std::uint32_t r = 0; r < rules_.size(); ++r) {
    std::string_view pattern = rules_[r].pattern;
    for (std::size_t k = 0; k + 1 < pattern.size(); ++k) {
      keyed.emplace_back(pair_at(pattern, k), pair_in_pattern(pattern, r, k));
    }
  }
  group_by_key(65536, keyed, pair_start_, pairs_);
}

void CompiledRules::find_rules_inside_replacements() {
  later_inside_.resize(rules_.size());
  for (std::uint32_t r = 0; r < rules_.size(); ++r) {
    std::string_view replacement = rules_[r].replacement;
    bool found = false;
    for (std::size_t pos = 0; pos < replacement.size() && !found; ++pos) {
      index_.for_each_at(replacement, pos, [&](std::uint32_t later) { found = found || later > r; });
    }
    later_inside_[r] = found;
  }
}

// Rewrites the rule's replacement alone by the later rules, as they would
// rewrite it inside a line where nothing crosses its edges. False where the
// versions would leave a character open, grow past a bound or keep
// changing: such a rule is left to the rule-by-rule rewriting.
bool CompiledRules::trace_replacement(std::uint32_t rule) {
  constexpr std::size_t longest = 4096;
  constexpr std::size_t most_steps = 256;
  std::vector<Version>& versions = versions_[rule];
  versions.push_back({std::string(rules_[rule].replacement), rule, {}});
  std::uint32_t after = rule;
  std::string out;
  for (std::size_t step = 0; step < most_steps; ++step) {
    const std::string& text = versions.back().text;
    LaterRule later = first_later_rule_in(text, after);
    if (later.kind == LaterRule::Kind::none) {
      return true;
    }
    if (later.kind == LaterRule::Kind::unknown) {
      return false;  // the budget ran out before the text was looked at whole
    }
    std::uint32_t next = later.rule;
    if (apply_rule(rules_[next], text, out, [](std::size_t, std::size_t) {})) {
      // Once empty it stays so: no pattern is empty.
      if (out.size() > longest || (encoding_ == Encoding::shift_jis && sjis::pending_after(out, false))) {
        return false;
      }
      versions.push_back({out, next, {}});
      trace_budget_ -= std::min(trace_budget_, out.size());
    }
    after = next;
  }
  return false;
}

// The first rule after `after` whose pattern occurs in `text`. Looking at
// each place, and each pattern found there, costs a unit of the trace
// budget; where the budget runs out before the whole text is looked at,
// the answer is unknown.
CompiledRules::LaterRule CompiledRules::first_later_rule_in(std::string_view text, std::uint32_t after) {
  std::uint32_t next = size();
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (trace_budget_ == 0) {
      return {LaterRule::Kind::unknown, 0};
    }
    --trace_budget_;
    index_.for_each_at(text, pos, [&](std::uint32_t later) {
      trace_budget_ -= std::min<std::size_t>(trace_budget_, 1);
      if (later > after && later < next) {
        next = later;
      }
    });
  }
  if (next == size()) {
    return {LaterRule::Kind::none, 0};
  }
  return {LaterRule::Kind::found, next};
}

}  // namespace henkan
