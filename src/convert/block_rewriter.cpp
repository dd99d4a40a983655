#include "convert/block_rewriter.h"

#include <algorithm>

#include "base/check.h"
#include "base/utf8.h"


namespace henkan {

BlockRewriter::BlockRewriter(const CompiledRules& rules)
    : rules_(rules),
      one_pass_(rules),
      rule_by_rule_(rules),
      one_pass_allowed_(rules.switches().one_pass),
      most_found_(std::max<std::size_t>(rules.switches().most_found, 1)),
      output_limit_(std::max<std::size_t>(rules.switches().output_limit, 1)),
      found_(most_found_ + rules.size()) {}

// Finds the occurrences in the lines of [from, to) but stops once there
// are many; returns where the lines whose occurrences are all found end.
std::size_t BlockRewriter::find_occurrences(std::string_view lines, std::size_t from, std::size_t to) {
  std::size_t stopped;
  found_count_ = rules_.index().collect(lines, from, to, found_.data(), found_.size(), most_found_, stopped);
  return stopped == PatternIndex::none ? to : start_of_line(lines, from, stopped);
}

// Rewrites the line [line_start, line_end) of `lines` into `lines_out_`;
// `found` are all the occurrences in it, or null where they are not all
// known. Returns the rewritten line when it is a block of its own and a
// copy can be spared.
std::optional<std::string_view> BlockRewriter::rewrite_line(std::string_view lines, std::size_t line_start,
                                                            std::size_t line_end, const FoundSpan* found) {
  std::string_view line = lines.substr(line_start, line_end - line_start);
  if (found && one_pass_allowed_) {
    std::size_t mark = lines_out_.size();
    lines_out_.append_piece(lines.data() + copied_, line_start - copied_, lines.size() - copied_);
    switch (one_pass_.rewrite(lines, line_start, line_end, *found, lines_out_)) {
      case OnePass::Outcome::changed:
        ++paths_.one_pass;
        copied_ = line_end;
        return std::nullopt;
      case OnePass::Outcome::unchanged:
        ++paths_.one_pass;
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
    ++paths_.rule_by_rule;
    found_rules_.clear();
    for (const PatternIndex::Found& occurrence : *found) {
      found_rules_.push_back(occurrence.pattern);
    }
    changed = rule_by_rule_.rewrite(line, found_rules_, converted);
  } else {
    ++paths_.searching;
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

// Searches the chunk of whole lines that starts at `start` for every
// pattern.
BlockRewriter::Chunk BlockRewriter::search_chunk(std::string_view lines, std::size_t start) {
  Chunk chunk;
  chunk.start = start;
  chunk.end = end_of_line(lines, std::min(lines.size(), start + chunk_size) - 1);
  found_count_ = 0;
  chunk.complete_end = rules_.index().empty() ? chunk.end : find_occurrences(lines, start, chunk.end);
  chunk.whole_characters = rules_.encoding() == Encoding::shift_jis ||
                           (rules_.whole_characters() && found_count_ > 0 &&
                            utf8::has_whole_characters(lines.substr(start, chunk.end - start)));
  return chunk;
}

std::size_t BlockRewriter::next_address_before(std::size_t end) const {
  if (next_address_ < addresses_.size()) {
    std::size_t at = addresses_[next_address_].start - shift_;
    if (at < end) {
      return at;
    }
  }
  return std::string_view::npos;
}

// The address [start, end) of `lines`, rewritten as a line of its own: by
// the occurrences of the line's `found` that lie wholly in it, where they
// are all known (most addresses hold none, and stand as they are);
// otherwise rule by rule, searching (it is short). Valid until the rules
// rewrite the next part.
std::string_view BlockRewriter::rewritten_address(std::string_view lines, std::size_t start, std::size_t end,
                                                  const FoundSpan* found, bool whole_characters) {
  const std::string_view address = lines.substr(start, end - start);
  std::string_view converted;
  const bool all_found =
      found && (whole_characters || (rules_.whole_characters() && utf8::has_whole_characters(address)));
  if (!all_found) {
    return rules_.may_occur_in(address) && rule_by_rule_.rewrite_searching(address, converted) ? converted : address;
  }
  found_rules_.clear();
  for (const PatternIndex::Found& occurrence : *found) {
    if (occurrence.at >= start && occurrence.at + rules_[occurrence.pattern].pattern.size() <= end) {
      found_rules_.push_back(occurrence.pattern);
    }
  }
  return !found_rules_.empty() && rule_by_rule_.rewrite(address, found_rules_, converted) ? converted : address;
}

// The part [start, end) of a line with addresses, rewritten as a line of
// its own, down the road any line takes: its occurrences are those of the
// line's `found` (null where they are not all known) that lie wholly in
// it. Like rewrite_line, it leaves what is unchanged to be copied later.
void BlockRewriter::rewrite_part(std::string_view lines, std::size_t start, std::size_t end, const FoundSpan* found,
                                 bool whole_characters) {
  if (start == end) {
    return;
  }
  if (!found) {
    rewrite_line(lines, start, end, nullptr);
    return;
  }
  part_found_.clear();
  for (const PatternIndex::Found& occurrence : *found) {
    if (occurrence.at >= start && occurrence.at + rules_[occurrence.pattern].pattern.size() <= end) {
      part_found_.push_back(occurrence);
    }
  }
  if (part_found_.empty()) {
    return;  // no pattern occurs in it: it stays as it is
  }
  const FoundSpan in_part(part_found_);
  const bool all_found = end - start <= OnePass::longest_line &&
                         (whole_characters || (rules_.whole_characters() &&
                                               utf8::has_whole_characters(lines.substr(start, end - start))));
  rewrite_line(lines, start, end, all_found ? &in_part : nullptr);
}

// A line with addresses, a part at a time: the part before an address ends
// where the address begins, at a character boundary, and the address and
// what follows it begin at one, so each part is rewritten as a line of its
// own would be. The link's text and target are the address's own.
void BlockRewriter::rewrite_linked_line(std::string_view lines, std::size_t line_start, std::size_t line_end,
                                        const FoundSpan* found, bool whole_characters) {
  std::size_t part = line_start;
  for (std::size_t at; (at = next_address_before(line_end)) != std::string_view::npos; ++next_address_) {
    const Address& address = addresses_[next_address_];
    const std::size_t end = address.end - shift_;
    rewrite_part(lines, part, at, found, whole_characters);
    lines_out_.append(lines.substr(copied_, at - copied_));
    const std::string_view text = lines.substr(at, end - at);
    const std::string_view rewritten = rewritten_address(lines, at, end, found, whole_characters);
    for (const LinkPiece& piece : link_->pieces) {
      switch (piece.kind) {
        case LinkPiece::Kind::text:
          lines_out_.append(piece.text);
          break;
        case LinkPiece::Kind::address:
          lines_out_.append(rewritten);
          break;
        case LinkPiece::Kind::target:
          link_scratch_.clear();
          append_address_target(text, address.kind, rules_.encoding(), link_scratch_);
          lines_out_.append(link_scratch_);
          break;
      }
    }
    copied_ = end;
    part = end;
  }
  rewrite_part(lines, part, line_end, found, whole_characters);
  lines_out_.append(lines.substr(copied_, line_end - copied_));
  copied_ = line_end;
}

// Rewrites each line of the chunk that holds occurrences or an address, up
// to `complete_end`. Returns the rewritten line when it is the whole block.
std::optional<std::string_view> BlockRewriter::rewrite_lines_found(std::string_view lines, const Chunk& chunk) {
  std::size_t floor = chunk.start;  // the end of the line rewritten before, where the next may start
  std::size_t k = 0;
  for (;;) {
    std::size_t at = k < found_count_ && found_[k].at < chunk.complete_end ? found_[k].at : std::string_view::npos;
    at = std::min(at, next_address_before(chunk.complete_end));
    if (at == std::string_view::npos) {
      break;
    }
    std::size_t line_start = start_of_line(lines, floor, at);
    std::size_t line_end = end_of_line(lines, at);
    std::size_t first = k;
    while (k < found_count_ && found_[k].at < line_end) {
      ++k;
    }
    FoundSpan in_line = FoundSpan(found_).subspan(first, k - first);
    if (next_address_before(line_end) != std::string_view::npos) {
      rewrite_linked_line(lines, line_start, line_end, &in_line, chunk.whole_characters);
    } else {
      // Positions in a line are kept in 32 bits: a longer one is searched
      // again as it is rewritten. So is a UTF-8 line where a place may not
      // be a boundary.
      bool all_found = line_end - line_start <= OnePass::longest_line &&
                       (chunk.whole_characters ||
                        (rules_.whole_characters() &&
                         utf8::has_whole_characters(lines.substr(line_start, line_end - line_start))));
      if (auto whole = rewrite_line(lines, line_start, line_end, all_found ? &in_line : nullptr)) {
        return whole;
      }
    }
    if (output_full()) {
      break;
    }
    floor = line_end;
  }
  return std::nullopt;
}

std::string_view BlockRewriter::apply_rules(std::string_view lines) {
  std::size_t done = 0;
  std::string_view rewritten = apply_rules(lines, done);
  if (done == lines.size()) {
    return rewritten;
  }
  // Held whole for the caller: the limit does not apply.
  std::string whole(rewritten);
  while (done < lines.size()) {
    std::size_t more = 0;
    whole += apply_rules(lines.substr(done), more);
    done += more;
  }
  lines_out_.clear();
  lines_out_.append(whole);
  return lines_out_.view();
}

std::string_view BlockRewriter::apply_rules(std::string_view lines, std::size_t& done) {
  link_ = nullptr;
  addresses_ = {};
  next_address_ = 0;
  return rewrite(lines, done);
}

std::string_view BlockRewriter::apply_rules(std::string_view lines, std::size_t& done, const LinkTemplate& link,
                                            std::span<const Address> addresses, std::size_t shift) {
  link_ = &link;
  shift_ = shift;
  // Those before the lines were linked before.
  next_address_ = 0;
  addresses_ = addresses.subspan(addresses_before(addresses, shift));
  return rewrite(lines, done);
}

std::string_view BlockRewriter::rewrite(std::string_view lines, std::size_t& done) {
  done = lines.size();
  if (rules_.index().empty() && addresses_.empty()) {
    return lines;
  }
  lines_out_.clear();
  copied_ = 0;
  for (std::size_t start = 0; start < lines.size();) {
    Chunk chunk = search_chunk(lines, start);
    if (auto whole = rewrite_lines_found(lines, chunk)) {
      return *whole;
    }
    start = chunk.end;
    if (!output_full() && chunk.complete_end < chunk.end) {
      // The line where collecting stopped, with more occurrences than are
      // kept, is rewritten searching as it goes; the chunk's lines after
      // it are searched again as the next chunk.
      std::size_t line_end = end_of_line(lines, chunk.complete_end);
      if (next_address_before(line_end) != std::string_view::npos) {
        rewrite_linked_line(lines, chunk.complete_end, line_end, nullptr, false);
      } else if (auto whole = rewrite_line(lines, chunk.complete_end, line_end, nullptr)) {
        return *whole;
      }
      start = line_end;
    }
    if (output_full()) {
      // Only lines that changed fill the output, so what it holds ends
      // with the last of them.
      HENKAN_ASSERT(copied_ > 0);
      done = copied_;
      return lines_out_.view();
    }
  }
  if (copied_ == 0) {
    return lines;
  }
  lines_out_.append(lines.substr(copied_));
  return lines_out_.view();
}

}  // namespace henkan
