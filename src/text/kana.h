// Kana followed by a combining voiced or semi-voiced mark (U+3099,
// U+309A), as macOS writes names and PDFs give copied text, and the one
// character Unicode composes of the two (カ and U+3099 are ガ), which is the
// one Shift-JIS has.
#pragma once

#include <string>
#include <string_view>

namespace henkan {

constexpr bool is_combining_kana_mark(char32_t c) { return c == 0x3099 || c == 0x309A; }

// The character a kana and a combining mark stand for, where Unicode
// composes them; 0 where it does not.
char32_t composed_kana(char32_t base, char32_t mark);

// The text with every kana and mark that compose written as their one
// character, the rest as it is (a byte of UTF-8 that is no character, or
// a lone surrogate, too).
std::string with_kana_composed(std::string_view utf8);
std::u16string with_kana_composed(std::u16string_view utf16);

}  // namespace henkan
