// The rules as the converter reads them: each with what its pattern and
// replacement do to character boundaries, an index of the patterns, and
// what each replacement can make for the rules after it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/pattern_index.h"
#include "convert/rule.h"
#include "convert/switches.h"
#include "base/bytes.h"
#include "base/sjis.h"
#include "base/utf8.h"
#include "text/encoding.h"

namespace henkan {

struct CompiledRule {
  std::string_view pattern;
  std::string_view replacement;
  // The text is UTF-8: a match neither starts on a continuation byte nor
  // ends right before one. Otherwise Shift-JIS, read from a line's start.
  bool utf8;
  bool pattern_ends_pending;                     // read from a boundary
  std::array<bool, 2> replacement_ends_pending;  // read from a boundary, or pending
  // Neither pattern nor replacement leaves a character open, nor does the
  // replacement as later rules rewrite it: replacing changes no boundary
  // elsewhere.
  bool simple;
  // The last rule that rewrites the replacement standing alone; the rule's
  // own number when none does.
  std::uint32_t settled;
  // As it stands after `settled`; readable a copy chunk at a time.
  std::string_view final_replacement;
  // No pattern of a rule after `settled` can stand across the start, or
  // the end, of `final_replacement`, whatever meets it there: that edge
  // needs no looking at.
  bool closed_start;
  bool closed_end;
};

// The bytes that, meeting an edge of a replacement in a line, may begin or
// end a later pattern across it: all others close that edge.
struct EdgeBytes {
  ByteSet before_start = ByteSet::every();
  ByteSet after_end = ByteSet::every();
};

// A replacement as later rules rewrite it: `text` holds for the rules after
// `after`, up to the next version's.
struct Version {
  std::string text;
  std::uint32_t after;
  EdgeBytes edge_bytes;  // for the rules after `after`
};

// The text where a rule's pattern stood while the rules run: `text` for the
// rules up to `until`, after the segment before. First the pattern, up to
// the rule itself; then the replacement, or its versions, with the bytes
// that may meet their edges as part of a later pattern; the last holds for
// every rule after.
struct Segment {
  static constexpr std::uint32_t no_rule = static_cast<std::uint32_t>(-1);
  std::string_view text;
  std::uint32_t until;
  const EdgeBytes* edge_bytes;
};

// Where a pair of adjacent bytes stands in a pattern: the rule, and the
// pair's offset in its pattern.
struct PairInPattern {
  std::uint32_t rule;
  std::uint32_t offset;
  // The pattern's bytes from three before the pair to four after it, as
  // eight bytes of text loaded from one before the pair's; `around_mask`
  // keeps those the pattern has. Most entries are ruled out by them.
  std::uint64_t around;
  std::uint64_t around_mask;
  bool around_whole;  // whether those are all the pattern's bytes
};

class CompiledRules {
 public:
  // The rules must have non-empty patterns. In UTF-8 text, the rules take
  // every place as a character boundary but where a line is not made of
  // whole characters or a rule is not (`whole_characters` tells); there,
  // a line is rewritten rule by rule, each match at real boundaries.
  explicit CompiledRules(std::vector<Rule> rules, const Switches& switches = {},
                         Encoding encoding = Encoding::shift_jis);
  CompiledRules(const CompiledRules&) = delete;
  CompiledRules& operator=(const CompiledRules&) = delete;

  std::uint32_t size() const { return static_cast<std::uint32_t>(rules_.size()); }
  const CompiledRule& operator[](std::uint32_t rule) const { return rules_[rule]; }
  const PatternIndex& index() const { return index_; }
  const Switches& switches() const { return switches_; }
  Encoding encoding() const { return encoding_; }
  // UTF-8 only: every pattern and replacement is made of whole characters.
  bool whole_characters() const { return whole_characters_; }

  // Calls found(later) for each rule after `rule` whose pattern occurs
  // inside its replacement, once for each place.
  template <class Found>
  void for_each_later_inside(std::uint32_t rule, Found found) const {
    if (!later_inside_[rule]) {
      return;
    }
    std::string_view replacement = rules_[rule].replacement;
    for (std::size_t pos = 0; pos < replacement.size(); ++pos) {
      index_.for_each_at(replacement, pos, [&](std::uint32_t later) {
        if (later > rule) {
          found(later);
        }
      });
    }
  }

  // How far past the end of a final replacement its storage may be read.
  std::size_t readable_past(std::string_view final_replacement) const {
    return static_cast<std::size_t>(final_replacements_.data() + final_replacements_.size() -
                                    (final_replacement.data() + final_replacement.size()));
  }

  // What may meet the edges of the rule's final replacement.
  const EdgeBytes& edge_bytes(std::uint32_t rule) const { return edge_bytes_[rule]; }
  // What may meet the edges of any version of the rule's replacement: a
  // byte outside these closes that edge while the versions change.
  const EdgeBytes& versions_edge_bytes(std::uint32_t rule) const { return versions_edge_bytes_[rule]; }

  // The versions of the rule's replacement as later rules rewrite it;
  // empty where none does.
  const std::vector<Version>& versions(std::uint32_t rule) const { return versions_[rule]; }

  // The rule's segments, the last with `until` no_rule.
  const Segment* segments(std::uint32_t rule) const { return segments_.data() + segments_start_[rule]; }

  struct Pairs {
    const PairInPattern* first;
    const PairInPattern* last;
    const PairInPattern* begin() const { return first; }
    const PairInPattern* end() const { return last; }
  };
  // Where the pair of bytes with key `pair` stands in the patterns of
  // the rules after `after`, in rule order.
  Pairs pairs_after(unsigned pair, std::uint32_t after) const;

  // Whether the entry's pattern stands in `text` with its pair of bytes at
  // seam - 1 and seam.
  bool pattern_stands_across(std::string_view text, std::size_t seam, const PairInPattern& entry) const;

  // The first newline rule's replacement and CR LF, if there is one.
  const std::optional<std::string>& line_end() const { return line_end_; }

  // Whether a line may be cut right after the byte `b` and its two parts
  // rewritten each on its own, to the same bytes as the line whole: no
  // pattern holds `b`, so no occurrence at any time while the rules run
  // covers it and no rule ever changes it; and it is a character of its
  // own that leaves the reading at a boundary (below 0x40 in Shift-JIS,
  // no first or second byte; ASCII in UTF-8), as the start of a line is.
  bool cuts_a_line_after(unsigned char b) const { return line_cuts_[b]; }
  // Whether a pattern may occur in `text`: a byte of it begins one. Where
  // none does, every rule leaves the text as it is.
  bool may_occur_in(std::string_view text) const {
    for (char c : text) {
      if (pattern_starts_[static_cast<unsigned char>(c)]) {
        return true;
      }
    }
    return false;
  }
  // Whether no rule holds a CR, so that none can tell CR LF from LF.
  bool takes_crlf() const { return takes_crlf_; }

 private:
  void pad_final_replacements();
  void index_pattern_pairs();
  void find_rules_inside_replacements();
  bool trace_replacement(std::uint32_t rule);
  void close_edges(std::uint32_t rule);
  void lay_out_segments();
  EdgeBytes edge_bytes_of(std::string_view text, std::uint32_t after);
  ByteSet bytes_meeting_start(std::string_view text, std::uint32_t after);
  ByteSet bytes_meeting_end(std::string_view text, std::uint32_t after);
  // The first rule after a given one whose pattern occurs in a text.
  struct LaterRule {
    enum class Kind { found, none, unknown } kind;
    std::uint32_t rule;  // where found
  };
  LaterRule first_later_rule_in(std::string_view text, std::uint32_t after);


  Switches switches_;
  Encoding encoding_;
  bool whole_characters_ = true;
  std::array<bool, 256> line_cuts_ = {};
  std::vector<Rule> own_rules_;  // what the views point into
  std::string final_replacements_;  // and a copy chunk of padding
  std::vector<CompiledRule> rules_;
  PatternIndex index_;
  // Every pair of adjacent bytes in the patterns, grouped by pair: a new
  // occurrence across the edge of a replacement holds the pair of bytes
  // that meet there.
  std::vector<std::uint32_t> pair_start_;
  std::vector<PairInPattern> pairs_;
  // For each rule, whether a later rule's pattern occurs inside its
  // replacement.
  std::vector<bool> later_inside_;
  // What following the replacements through the later rules may still
  // cost, in bytes looked at and patterns found: a rules file where
  // many replacements are rewritten many times leaves the rest to the
  // rule-by-rule rewriting.
  std::size_t trace_budget_;
  // The same for closing the edges of replacements, in patterns compared:
  // the edges left open are looked at in each line.
  std::size_t edge_budget_;
  std::vector<std::vector<Version>> versions_;
  std::vector<EdgeBytes> edge_bytes_;
  std::vector<EdgeBytes> versions_edge_bytes_;
  std::vector<Segment> segments_;  // rule r's from segments_start_[r] on
  std::vector<std::uint32_t> segments_start_;
  std::optional<std::string> line_end_;
  bool takes_crlf_ = true;
  std::array<bool, 256> pattern_starts_{};
};

inline CompiledRules::Pairs CompiledRules::pairs_after(unsigned pair, std::uint32_t after) const {
  const PairInPattern* first = pairs_.data() + pair_start_[pair];
  const PairInPattern* last = pairs_.data() + pair_start_[pair + 1];
  if (first != last && last[-1].rule > after) {
    first = std::upper_bound(first, last, after, [](std::uint32_t r, const PairInPattern& e) { return r < e.rule; });
  } else {
    first = last;
  }
  return {first, last};
}

inline bool CompiledRules::pattern_stands_across(std::string_view text, std::size_t seam,
                                                 const PairInPattern& entry) const {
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

// Applies one rule to `text` into `out`, calling landed(at, length) for
// each replacement made; false when nothing matched (and `out` is left as
// it was). Finds each occurrence left to right and resumes after it, so
// matches never overlap and a replacement is never searched again by its
// own rule. Character boundaries are those of the text as rewritten so
// far: `known` is a position of `text` after the last replacement, and
// `known_pending` the reading state there, so a candidate needs no look
// further back.
template <class Landed>
bool apply_rule(const CompiledRule& rule, std::string_view text, std::string& out, Landed landed) {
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
    std::size_t end = at + rule.pattern.size();
    bool pending = false;
    if (rule.utf8) {
      if (utf8::is_continuation_at(text, at) || utf8::is_continuation_at(text, end)) {
        continue;  // starts or ends inside a character
      }
    } else {
      pending = sjis::pending_before(text, known, known_pending, at);
      known = at;
      known_pending = pending;
      if (pending && sjis::is_second_byte_at(text, at)) {
        continue;  // starts on the second byte of a character
      }
      if (rule.pattern_ends_pending && sjis::is_second_byte_at(text, end)) {
        continue;  // ends on the first byte of a character
      }
    }
    if (!matched) {
      out.clear();
      matched = true;
    }
    out.append(text.data() + copied, at - copied);
    landed(out.size(), rule.replacement.size());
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

}  // namespace henkan
