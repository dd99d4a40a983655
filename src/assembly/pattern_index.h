// Finds where any of many literal patterns occurs, in one pass over the
// text whatever the number of patterns: a table of the byte pairs that
// patterns start with marks the places worth a closer look, and only the
// patterns that start with that pair are compared there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace henkan {

class PatternIndex {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // Patterns must not be empty.
  explicit PatternIndex(const std::vector<std::string_view>& patterns);

  bool empty() const { return patterns_.empty(); }
  std::size_t longest() const { return longest_; }

  // The first position in [from, to) where a pattern may start, or none.
  // Every position where one starts is found; some found may have none.
  std::size_t next_candidate(std::string_view text, std::size_t from, std::size_t to) const {
    if (from >= to) {
      return none;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t last_pair = to < text.size() ? to : text.size() - 1;
    for (std::size_t i = from; i < last_pair; ++i) {
      unsigned pair = static_cast<unsigned>(bytes[i]) << 8 | bytes[i + 1];
      if (pairs_[pair >> 6] >> (pair & 63) & 1) {
        return i;
      }
    }
    if (to == text.size() && from < to && single_start_[bytes[to - 1]] != single_start_[bytes[to - 1] + 1]) {
      return to - 1;
    }
    return none;
  }

  // Calls found(i) for every pattern i that occurs at `pos`.
  template <class Found>
  void for_each_at(std::string_view text, std::size_t pos, Found found) const {
    auto first = static_cast<unsigned char>(text[pos]);
    for (std::uint32_t k = single_start_[first]; k < single_start_[first + 1]; ++k) {
      found(single_[k]);
    }
    if (pos + 1 >= text.size()) {
      return;
    }
    unsigned pair = static_cast<unsigned>(first) << 8 | static_cast<unsigned char>(text[pos + 1]);
    std::size_t room = text.size() - pos;
    for (std::uint32_t k = pair_start_[pair]; k < pair_start_[pair + 1]; ++k) {
      std::uint32_t i = by_pair_[k];
      std::string_view pattern = patterns_[i];
      if (pattern.size() <= room && std::memcmp(pattern.data() + 2, text.data() + pos + 2, pattern.size() - 2) == 0) {
        found(i);
      }
    }
  }

 private:
  std::vector<std::string_view> patterns_;
  std::size_t longest_ = 0;
  std::array<std::uint64_t, 1024> pairs_{};  // bit a << 8 | b: a pattern starts with a, b
  // One-byte patterns by their byte, and longer ones by their first two
  // bytes, each group a range of the list after it.
  std::vector<std::uint32_t> single_start_;
  std::vector<std::uint32_t> single_;
  std::vector<std::uint32_t> pair_start_;
  std::vector<std::uint32_t> by_pair_;
};

}  // namespace henkan
