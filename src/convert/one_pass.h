// Rewrites a line in one pass from the occurrences of all patterns in it,
// where that gives what the rules one after the other give.
//
// Taken in rule order, an occurrence is replaced unless an earlier
// replacement took part of it, or an earlier occurrence of its own rule
// did. That is what the rules do as long as no replacement changes
// character boundaries elsewhere, and no later pattern is made inside a
// replacement or across its edge. Replacements that later rules rewrite
// are followed through their versions; at each edge, the text that meets
// there is checked for later patterns while the replacements change, and
// in the rewritten line after. Where any of that cannot be ruled out the
// line is left undecided, for rewriting rule by rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/check.h"
#include "convert/compiled_rules.h"
#include "convert/text_builder.h"

namespace henkan {

class OnePass {
 public:
  explicit OnePass(const CompiledRules& rules) : rules_(rules) {}

  // The longest line it rewrites: positions in a run of overlapping
  // occurrences are kept in 32 bits.
  static constexpr std::size_t longest_line = 0xFFFFFFFF;

  enum class Outcome { unchanged, changed, undecided };

  // Appends the line [line_start, line_end) of `text`, rewritten, to `out`
  // when it changes; `found`, by position, are all the occurrences in it.
  Outcome rewrite(std::string_view text, std::size_t line_start, std::size_t line_end,
                  std::span<const PatternIndex::Found> found, TextBuilder& out);

 private:
  // An occurrence that its rule replaces: where it was, and where its
  // replacement stands in the rewritten line.
  struct Region {
    // Left as it is, not zeroed: room for a line's regions is made for
    // each line.
    Region() {}
    Region(std::size_t from, std::size_t to, std::uint32_t of_rule, std::uint32_t settled_by)
        : start(from), end(to), rule(of_rule), settled(settled_by) {}

    std::size_t start;
    std::size_t end;
    std::uint32_t rule;
    std::uint32_t settled;
    // Set as the line is written.
    std::size_t new_start;
    std::size_t new_end;
  };
  struct AtSeam;
  struct SeamSide;

  // The regions of a line, in room that only grows: sizing it for a line
  // is a store, not a resize and its branches.
  class Regions {
   public:
    void make_room(std::size_t count) {
      if (room_.size() < count) {
        room_.resize(count);
      }
    }
    void set_size(std::size_t count) { size_ = count; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Region& operator[](std::size_t k) { return room_[k]; }
    const Region& operator[](std::size_t k) const { return room_[k]; }
    Region* begin() { return room_.data(); }
    Region* end() { return room_.data() + size_; }
    const Region* begin() const { return room_.data(); }
    const Region* end() const { return room_.data() + size_; }

   private:
    std::vector<Region> room_;
    std::size_t size_ = 0;
  };

  // An occurrence in a run of overlapping regions: the rule's number in the
  // high half, the position from the run's start in the low, so that
  // occurrences sort in the order the rules find them.
  using Occurrence = std::uint64_t;
  static Occurrence occurrence(std::uint32_t rule, std::size_t at) {
    HENKAN_DEBUG_ASSERT(at <= longest_line);
    return std::uint64_t{rule} << 32 | at;
  }
  static std::uint32_t rule_of(Occurrence o) { return static_cast<std::uint32_t>(o >> 32); }
  static std::size_t at_of(Occurrence o) { return static_cast<std::size_t>(o & 0xFFFFFFFF); }

  bool choose_regions(std::string_view line, std::span<const PatternIndex::Found> found, std::size_t line_start);
  void take_in_rule_order();
  std::size_t take_overlapping(std::size_t first, std::size_t last, std::size_t kept);
  bool regions_apart_in_order(std::size_t line_size) const;
  bool is_covered(std::size_t start, std::size_t end) const;
  void cover(std::size_t start, std::size_t end);
  void write_regions(std::string_view line, std::size_t readable, TextBuilder& out);
  bool may_create_at_seams(std::string_view line, std::string_view rewritten) const;
  bool may_create_at_start(std::size_t k, std::string_view line, std::string_view rewritten,
                           std::size_t before_start) const;
  bool may_create_at_end(std::size_t k, std::string_view line, std::string_view rewritten) const;
  SeamSide side_of(std::size_t k, std::string_view line, bool on_left) const;
  static SeamSide side_of(std::string_view text, bool open);
  bool may_create_while_rewritten(const SeamSide& left, const SeamSide& right, std::uint32_t threshold) const;
  static bool edges_closed(const AtSeam& before, const AtSeam& after);
  bool may_create_between(std::string_view before, bool before_open, std::string_view after_text, bool after_open,
                          std::uint32_t after, std::uint32_t last) const;
  bool may_create_across(std::string_view text, std::size_t seam, std::size_t region, std::uint32_t threshold) const;
  struct Span {
    std::ptrdiff_t start;
    std::ptrdiff_t end;
  };
  Span span_the_rule_sees(std::ptrdiff_t start, std::ptrdiff_t end, std::size_t region, std::uint32_t rule) const;

  const CompiledRules& rules_;
  std::vector<Occurrence> in_rule_order_;  // a run of overlapping regions
  Regions regions_;
  // How much longer the line is with its regions replaced (wrapping
  // where it is shorter).
  std::size_t growth_ = 0;
  std::vector<Region> taken_;  // of a run of overlapping regions
  std::vector<std::uint64_t> covered_;  // bytes of a run of overlapping regions that regions take
};

}  // namespace henkan
