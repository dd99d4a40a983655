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

// Whether `pos` starts a character in `text`, given that `known_boundary`
// (<= pos) is known to start one. Bytes that can only be first bytes come in
// pairs after any other byte, so only the run of first-byte values just
// before `pos` needs looking at, never the whole text.
bool is_boundary(std::string_view text, std::size_t known_boundary, std::size_t pos);

// Whether `text`, read from its start, ends in a first byte without its
// second byte.
bool ends_with_lone_first_byte(std::string_view text);

// Length of the directory part of `path`: up to and including its last
// separator that stands at a character boundary; 0 when there is none.
std::size_t directory_length(std::string_view path);

}  // namespace henkan::sjis
