// Rewrites a block of whole lines with the rules: literal patterns, applied
// one rule after the other, each matching only at Shift-JIS character
// boundaries.
//
// Most lines hold no pattern at all, and most rules occur in few lines, so
// the rewriter never runs every rule over every line: one pass over a
// chunk of lines finds every occurrence of every pattern, and only the lines
// with some are rewritten. Such a line is rewritten in one pass from its
// occurrences where they cannot interact, and otherwise by running the
// rules that occur in it one after the other.
//
// A rewriter keeps its working buffers between blocks; each thread that
// rewrites needs one of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/addresses.h"
#include "convert/compiled_rules.h"
#include "convert/link_template.h"
#include "convert/one_pass.h"
#include "convert/rule_by_rule.h"
#include "convert/line_ends.h"
#include "convert/text_builder.h"

namespace henkan {

// Which way the lines with occurrences took, counted for the component
// benchmark.
struct LinePaths {
  std::uint64_t one_pass = 0;      // rewritten, or left as they were, in one pass
  std::uint64_t rule_by_rule = 0;  // rule by rule, their occurrences known
  std::uint64_t searching = 0;     // rule by rule, searching as they were rewritten
  LinePaths& operator+=(const LinePaths& other) {
    one_pass += other.one_pass;
    rule_by_rule += other.rule_by_rule;
    searching += other.searching;
    return *this;
  }
};

class BlockRewriter {
 public:
  explicit BlockRewriter(const CompiledRules& rules);
  // The rewriters refer to the rules.
  BlockRewriter(const BlockRewriter&) = delete;
  BlockRewriter& operator=(const BlockRewriter&) = delete;

  // Rewrites whole lines by the rules: `lines` ends with LF unless it is the
  // last line of a text that has none. The result stays valid until the
  // next call and may be `lines` itself.
  std::string_view apply_rules(std::string_view lines);

  // The same, but stops after the line where the rewritten text reaches the
  // output limit: the result is the rewrite of lines [0, done), and the
  // rest is the caller's to pass again.
  std::string_view apply_rules(std::string_view lines, std::size_t& done);

  // The same with the addresses of the lines made links by `link`: those
  // of `addresses` (in order, none holding a line end) at `shift` and
  // after, each at its start less `shift` in `lines`. A line that holds
  // one is rewritten a part at a time, so that no rule acts across an
  // address's edge (doc/body-conversion.md, section 13).
  std::string_view apply_rules(std::string_view lines, std::size_t& done, const LinkTemplate& link,
                               std::span<const Address> addresses, std::size_t shift);

  const LinePaths& paths() const { return paths_; }

 private:
  // A chunk of whole lines, searched for every pattern at once:
  //
  //   start                          complete_end                   end
  //   |-- occurrences all known, up to ---|-- a line with more, and after --|
  //
  // `end` is one past the LF of the line that holds the chunk's last byte
  // (chunk_size bytes from `start`), or the end of the lines.
  // `complete_end` is the start of the line where collecting stopped,
  // having kept the most it keeps, and `end` where it did not stop.
  struct Chunk {
    std::size_t start;
    std::size_t complete_end;
    std::size_t end;
    // Shift-JIS, or UTF-8 where the rules and the chunk's lines are made
    // of whole characters: every place is as good as a boundary.
    bool whole_characters;
  };
  std::string_view rewrite(std::string_view lines, std::size_t& done);
  Chunk search_chunk(std::string_view lines, std::size_t start);
  std::optional<std::string_view> rewrite_lines_found(std::string_view lines, const Chunk& chunk);
  bool output_full() const { return lines_out_.size() >= output_limit_; }
  std::size_t find_occurrences(std::string_view lines, std::size_t from, std::size_t to);
  using FoundSpan = std::span<const PatternIndex::Found>;
  std::optional<std::string_view> rewrite_line(std::string_view lines, std::size_t line_start, std::size_t line_end,
                                               const FoundSpan* found);
  // The next address in the lines, before `end`: its start in them, or
  // npos.
  std::size_t next_address_before(std::size_t end) const;
  void rewrite_linked_line(std::string_view lines, std::size_t line_start, std::size_t line_end,
                           const FoundSpan* found, bool whole_characters);
  void rewrite_part(std::string_view lines, std::size_t start, std::size_t end, const FoundSpan* found,
                    bool whole_characters);
  std::string_view rewritten_address(std::string_view lines, std::size_t start, std::size_t end, const FoundSpan* found,
                                     bool whole_characters);

  const CompiledRules& rules_;
  OnePass one_pass_;
  RuleByRule rule_by_rule_;

  // The lines are searched for all patterns a chunk at a time, keeping at
  // most so many occurrences; a line with more is rewritten rule by rule.
  static constexpr std::size_t chunk_size = std::size_t{1} << 16;
  bool one_pass_allowed_;
  std::size_t most_found_;
  std::size_t output_limit_;
  // Sized for the most kept, and the patterns at the last place.
  std::vector<PatternIndex::Found> found_;
  std::size_t found_count_ = 0;
  std::vector<std::uint32_t> found_rules_;
  TextBuilder lines_out_;
  // The addresses of the lines being rewritten, and the next to link.
  const LinkTemplate* link_ = nullptr;
  std::span<const Address> addresses_;
  std::size_t shift_ = 0;
  std::size_t next_address_ = 0;
  std::string link_scratch_;
  std::vector<PatternIndex::Found> part_found_;
  std::size_t copied_ = 0;  // how much of the lines precedes `lines_out_`'s end
  LinePaths paths_;
};

}  // namespace henkan
