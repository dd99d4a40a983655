// Shift-JIS (code page 932) character boundaries.
//
// A character is a first byte 0x81-0x9F or 0xE0-0xFC followed by a second
// byte 0x40-0x7E or 0x80-0xFC; every other byte is a character of its own.
// 0x5C can be the second byte of a character (ソ is 83 5C), so no search for
// a separator or a pattern may look at bytes alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace henkan::sjis {

constexpr bool is_first_byte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool is_second_byte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

inline constexpr char separator = '\x5C';

// Reading text as characters, the state between two bytes is either "at a
// boundary" or "pending": the byte before was a first byte that pairs with
// the next byte if that is a valid second byte. A position p is inside a
// character exactly when the state before it is pending and byte p is a
// valid second byte.

// The state after reading `text` from `pending`.
bool pending_after(std::string_view text, bool pending);

// The state before `pos`, given the state `known_pending` before
// `known` (<= pos). Every byte that can be a first byte can also be a second
// byte, so only the run of such bytes just before `pos` decides; the look
// back stops at the first other byte and never goes beyond `known`.
// Inline: it runs for every occurrence of a pattern.
inline bool pending_before(std::string_view text, std::size_t known, bool known_pending, std::size_t pos) {
  std::size_t i = pos;
  while (i > known && is_first_byte(static_cast<unsigned char>(text[i - 1]))) {
    --i;
  }
  std::size_t run = pos - i;
  if (i == known && known_pending) {
    ++run;
  }
  return run % 2 == 1;
}

// Whether byte `pos` of `text` exists and can be a second byte.
inline bool is_second_byte_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && is_second_byte(static_cast<unsigned char>(text[pos]));
}

// Whether `pos` starts a character of `text`, read from its start.
bool is_boundary(std::string_view text, std::size_t pos);

// Length of the directory part of `path`: up to and including its last
// separator that stands at a character boundary; 0 when there is none.
std::size_t directory_length(std::string_view path);

}  // namespace henkan::sjis
