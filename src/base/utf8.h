// UTF-8 character boundaries, as the rules see them in UTF-8 mode.
//
// A character is a first byte followed by as many continuation bytes
// (0x80-0xBF) as it announces: none for 0x00-0x7F, one for 0xC0-0xDF, two
// for 0xE0-0xEF, three for 0xF0-0xF7. Unlike Shift-JIS, whether a place
// starts a character depends on its own byte alone: it does unless the
// byte is a continuation byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace henkan::utf8 {

constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Whether byte `pos` of `text` exists and is a continuation byte: a match
// may neither start on one nor end right before one.
inline bool is_continuation_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && is_continuation(static_cast<unsigned char>(text[pos]));
}

// Whether every first byte of `text` is followed by the continuation bytes
// it announces, and no continuation byte stands anywhere else. In such a
// text, a pattern of such characters matches only at character
// boundaries, and replacing it with such characters keeps the text so:
// every place is then as good as a boundary, whatever the rules do. (Which
// code points the characters are, overlong forms and the like, does not
// matter for that.)
bool has_whole_characters(std::string_view text);
// The same a byte at a time: the plain twin, for the tests.
bool has_whole_characters_plainly(std::string_view text);

// Writes `c` (a code point, below 0x110000) as UTF-8 at `out`, which it
// moves past it: one to four bytes.
inline void put(char*& out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | c >> 6);
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | c >> 12);
    *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | c >> 18);
    *out++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
}

// `c` as UTF-8.
inline std::string of(char32_t c) {
  char bytes[4];
  char* end = bytes;
  put(end, c);
  return std::string(bytes, static_cast<std::size_t>(end - bytes));
}

// The well-formed character that starts at byte `at` of `text` (no
// overlong form, no surrogate, nothing past U+10FFFF) and its size in
// bytes; `not_a_character` and size 1 where none starts there.
inline constexpr char32_t not_a_character = 0xFFFFFFFF;
struct Decoded {
  char32_t c;
  std::size_t size;
};
Decoded decode_at(std::string_view text, std::size_t at);

// `text` as UTF-16 code units, a byte that is no part of a well-formed
// character as U+FFFD: to order and match names the system gave as UTF-8.
std::u16string to_utf16(std::string_view text);

// `text` with its well-formed characters as they are and every other byte
// written as \xFF: a name the system gave, shown without bytes a terminal
// would garble.
std::string shown(std::string_view text);

}  // namespace henkan::utf8
