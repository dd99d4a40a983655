#include "convert/block_rewriter.h"


namespace henkan {

BlockRewriter::BlockRewriter(const CompiledRules& rules)
    : rules_(rules), one_pass_(rules), rule_by_rule_(rules), found_(most_found + rules.size()) {}

// Finds the occurrences in the lines of [from, to) but stops once there
// are many; returns where the lines whose occurrences are all found end.
std::size_t BlockRewriter::find_occurrences(std::string_view lines, std::size_t from, std::size_t to) {
  std::size_t stopped;
  found_count_ = rules_.index().collect(lines, from, to, found_.data(), found_.size(), most_found, stopped);
  return stopped == PatternIndex::none ? to : start_of_line(lines, from, stopped);
}

// Rewrites the line [line_start, line_end) of `lines` into `lines_out_`;
// `found` are all the occurrences in it, or null where they are not all
// known. Returns the rewritten line when it is a block of its own and a
// copy can be spared.
std::optional<std::string_view> BlockRewriter::rewrite_line(std::string_view lines, std::size_t line_start,
                                                            std::size_t line_end, const FoundSpan* found) {
  std::string_view line = lines.substr(line_start, line_end - line_start);
  if (found) {
    std::size_t mark = lines_out_.size();
    lines_out_.append_piece(lines.data() + copied_, line_start - copied_, lines.size() - copied_);
    switch (one_pass_.rewrite(lines, line_start, line_end, *found, lines_out_)) {
      case OnePass::Outcome::changed:
        copied_ = line_end;
        return std::nullopt;
      case OnePass::Outcome::unchanged:
        lines_out_.shrink(mark);
        return std::nullopt;
      case OnePass::Outcome::undecided:
        lines_out_.shrink(mark);
        break;
    }
  }
  std::string_view converted;
  bool changed;
  if (found) {
    found_rules_.clear();
    for (const PatternIndex::Found& occurrence : *found) {
      found_rules_.push_back(occurrence.pattern);
    }
    changed = rule_by_rule_.rewrite(line, found_rules_, converted);
  } else {
    changed = rule_by_rule_.rewrite_searching(line, converted);
  }
  if (!changed) {
    return std::nullopt;
  }
  if (line_start == 0 && line_end == lines.size()) {
    return converted;  // a block of one line, which may be huge: no copy
  }
  lines_out_.append(lines.substr(copied_, line_start - copied_));
  lines_out_.append(converted);
  copied_ = line_end;
  return std::nullopt;
}

std::string_view BlockRewriter::apply_rules(std::string_view lines) {
  if (rules_.index().empty()) {
    return lines;
  }
  lines_out_.clear();
  copied_ = 0;
  std::size_t pos = 0;  // the start of a line
  while (pos < lines.size()) {
    std::size_t marked_end = std::min(lines.size(), pos + chunk_size);
    std::size_t chunk_end = end_of_line(lines, marked_end - 1);
    std::size_t complete_end = find_occurrences(lines, pos, chunk_end);
    // Marking a chunk's line ends costs about what finding those of a few
    // hundred lines one by one does.
    if (found_count_ >= chunk_size / 128) {
      line_ends_.mark(lines, pos, marked_end);
    } else {
      marked_end = pos;
    }
    std::size_t floor = pos;
    for (std::size_t k = 0; k < found_count_ && found_[k].at < complete_end;) {
      std::size_t at = found_[k].at;
      // The last line of a chunk may go on past the bytes marked.
      std::size_t line_start = at < marked_end ? line_ends_.start_before(at, floor) : start_of_line(lines, floor, at);
      std::size_t line_end = at < marked_end ? line_ends_.end_after(at) : LineEnds::none;
      if (line_end == LineEnds::none) {
        line_end = end_of_line(lines, std::max(at, marked_end));
      }
      // Positions in a line are kept in 32 bits.
      bool all_found = line_end - line_start <= OnePass::longest_line;
      std::size_t first = k;
      while (k < found_count_ && found_[k].at < line_end) {
        ++k;
      }
      FoundSpan in_line = FoundSpan(found_).subspan(first, k - first);
      if (auto whole = rewrite_line(lines, line_start, line_end, all_found ? &in_line : nullptr)) {
        return *whole;
      }
      floor = line_end;
    }
    pos = chunk_end;
    if (complete_end < chunk_end) {
      // A line with more occurrences than are kept at once.
      std::size_t line_end = end_of_line(lines, complete_end);
      if (auto whole = rewrite_line(lines, complete_end, line_end, nullptr)) {
        return *whole;
      }
      pos = line_end;
    }
  }
  if (copied_ == 0) {
    return lines;
  }
  lines_out_.append(lines.substr(copied_));
  return lines_out_.view();
}

}  // namespace henkan
