#include "assembly/body_converter.h"

#include "run/sjis.h"

namespace henkan {

bool is_newline_rule(const Rule& rule) { return rule.pattern == "\\n" || rule.pattern == "\\N"; }

BodyConverter::BodyConverter(const std::vector<Rule>& rules) {
  rules_.reserve(rules.size());
  for (const Rule& rule : rules) {
    rules_.push_back({rule.pattern, rule.replacement, sjis::pending_after(rule.pattern, false),
                      {sjis::pending_after(rule.replacement, false), sjis::pending_after(rule.replacement, true)}});
    if (is_newline_rule(rule) && !newline_replacement_) {
      newline_replacement_ = rule.replacement;
    }
  }
}

namespace {
bool is_second_byte_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && sjis::is_second_byte(static_cast<unsigned char>(text[pos]));
}
}  // namespace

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

void BodyConverter::add_newline_replacement(std::string_view text, std::string& out) const {
  out.clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      break;
    }
    out.append(text.data() + start, lf - start);
    out.append(*newline_replacement_);
    out += '\n';
    start = lf + 1;
  }
  if (start < text.size()) {
    out.append(text.data() + start, text.size() - start);
    out += '\n';
  }
}

std::string_view BodyConverter::convert(std::string_view lines) {
  std::string_view text = lines;
  for (const CompiledRule& rule : rules_) {
    if (apply(rule, text, next_)) {
      current_.swap(next_);
      text = current_;
    }
  }
  if (newline_replacement_) {
    add_newline_replacement(text, next_);
    current_.swap(next_);
    text = current_;
  }
  return text;
}

}  // namespace henkan
