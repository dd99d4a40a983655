#include "assembly/body_converter.h"

#include <algorithm>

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

unsigned pair_at(std::string_view text, std::size_t pos) {
  return static_cast<unsigned>(static_cast<unsigned char>(text[pos])) << 8 | static_cast<unsigned char>(text[pos + 1]);
}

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

bool is_newline_rule(const Rule& rule) { return rule.pattern == "\\n" || rule.pattern == "\\N"; }

BodyConverter::BodyConverter(std::vector<Rule> rules)
    : own_rules_(std::move(rules)), index_(patterns_of(own_rules_)) {
  rules_.reserve(own_rules_.size());
  for (const Rule& rule : own_rules_) {
    rules_.push_back({rule.pattern, rule.replacement, sjis::pending_after(rule.pattern, false),
                      {sjis::pending_after(rule.replacement, false), sjis::pending_after(rule.replacement, true)}});
    if (is_newline_rule(rule) && !line_end_) {
      line_end_ = rule.replacement + "\r\n";
    }
    if (rule.pattern.find('\r') != std::string::npos || rule.replacement.find('\r') != std::string::npos) {
      takes_crlf_ = false;
    }
  }

  index_pattern_pairs(own_rules_);
  find_rules_inside_replacements(own_rules_);
}

void BodyConverter::index_pattern_pairs(const std::vector<Rule>& rules) {
  std::vector<std::pair<std::uint32_t, PairInPattern>> keyed;
  for (std::uint32_t r = 0; r < rules.size(); ++r) {
    for (std::size_t k = 0; k + 1 < rules[r].pattern.size(); ++k) {
      keyed.emplace_back(pair_at(rules[r].pattern, k), PairInPattern{r, static_cast<std::uint32_t>(k)});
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
    const PairInPattern& entry = *first;
    if (seam - 1 < entry.offset) {
      continue;
    }
    std::size_t start = seam - 1 - entry.offset;
    std::string_view pattern = rules_[entry.rule].pattern;
    if (text.compare(start, pattern.size(), pattern) == 0) {
      add_candidate(entry.rule);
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

std::string_view BodyConverter::apply_rules(std::string_view lines) {
  if (index_.empty()) {
    return lines;
  }
  bool changed = false;
  std::size_t copied = 0;
  std::size_t floor = 0;  // the start of the line that `pos` is in, or before it
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = index_.next_candidate(lines, pos, lines.size());
    if (hit == PatternIndex::none) {
      break;
    }
    candidates_.clear();
    add_candidates_at(lines, hit);
    if (candidates_.empty()) {
      pos = hit + 1;
      continue;
    }
    std::size_t line_start = start_of_line(lines, floor, hit);
    std::size_t line_end = end_of_line(lines, hit);
    for (std::size_t at = index_.next_candidate(lines, hit + 1, line_end); at != PatternIndex::none;
         at = index_.next_candidate(lines, at + 1, line_end)) {
      add_candidates_at(lines, at);
    }
    std::string_view converted;
    if (convert_line(lines.substr(line_start, line_end - line_start), converted)) {
      if (line_start == 0 && line_end == lines.size()) {
        return converted;  // a block of one line, which may be huge: no copy
      }
      if (!changed) {
        lines_out_.clear();
        changed = true;
      }
      lines_out_.append(lines.data() + copied, line_start - copied);
      lines_out_.append(converted);
      copied = line_end;
    }
    pos = floor = line_end;
  }
  if (!changed) {
    return lines;
  }
  lines_out_.append(lines.data() + copied, lines.size() - copied);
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
