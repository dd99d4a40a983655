// Code page 932 (Shift-JIS as Windows defines it), decoded and encoded the
// same way on every system, from one committed table (cp932_table.cpp,
// made by make_cp932_table.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace henkan::cp932 {

inline constexpr std::size_t lead_count = 60;    // 81-9F and E0-FC
inline constexpr std::size_t trail_count = 189;  // 40-FC, 7F among them (never a trail byte)
inline constexpr unsigned char first_trail = 0x40;

// The character of each double-byte code, 0 where the code has none.
extern const std::uint16_t double_byte_table[lead_count][trail_count];

inline constexpr char32_t no_character = 0xFFFFFFFF;

// Where a lead byte's row is in the table; -1 for a byte that leads no
// double-byte code.
constexpr int lead_index(unsigned char byte) {
  if (byte >= 0x81 && byte <= 0x9F) {
    return byte - 0x81;
  }
  if (byte >= 0xE0 && byte <= 0xFC) {
    return byte - 0xE0 + 31;
  }
  return -1;
}

// The character of a byte that leads no double-byte code: ASCII and the
// half-width katakana A1-DF; no_character for 80, A0 and FD-FF.
constexpr char32_t decode_single(unsigned char byte) {
  if (byte < 0x80) {
    return byte;
  }
  if (byte >= 0xA1 && byte <= 0xDF) {
    return 0xFF61 + (byte - 0xA1);
  }
  return no_character;
}

// The character of a double-byte code; no_character where none is
// assigned, the user-defined rows F0-F9 to the private use area as
// Windows decodes them.
inline char32_t decode_double(unsigned char lead, unsigned char trail) {
  int row = lead_index(lead);
  if (row < 0 || trail < first_trail || trail > 0xFC) {
    return no_character;
  }
  std::uint16_t c = double_byte_table[row][trail - first_trail];
  return c == 0 ? no_character : c;
}

// The character of JIS X 0208's row and cell, given as the bytes 21-7E
// that ISO-2022-JP writes them as (EUC-JP's less 0x80): the code page 932
// character of the same row and cell, by the standard arithmetic for
// every row (NEC's row 13 and the IBM kanji of rows 89-92 as Windows reads
// them); no_character where code page 932 assigns none there.
inline char32_t decode_jis(unsigned char first, unsigned char second) {
  if (first < 0x21 || first > 0x7E || second < 0x21 || second > 0x7E) {
    return no_character;
  }
  const unsigned row = first - 0x20u;
  const unsigned cell = second - 0x20u;
  const auto lead = static_cast<unsigned char>((row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0));
  const auto trail = static_cast<unsigned char>(row % 2 == 1 ? cell + (cell < 64 ? 0x3F : 0x40) : cell + 0x9E);
  return decode_double(lead, trail);
}

// JIS X 0212 has no place in code page 932, but glibc's EUC-JP (what
// Linux servers write) saves in it the characters of code page 932 that
// JIS X 0208 lacks and it has: ～ (2237), № (2271), the IBM kanji.
struct JisX0212Character {
  std::uint16_t code;       // row and cell as the bytes 21-7E, the first high
  std::uint16_t character;  // the code page 932 character it is
};
inline constexpr std::size_t jis_x0212_count = 281;
extern const JisX0212Character jis_x0212_characters[jis_x0212_count];  // by code

// The code page 932 character of JIS X 0212's row and cell, given as the
// bytes 21-7E; no_character where code page 932 has none.
char32_t decode_jis_x0212(unsigned char first, unsigned char second);

// A character's code: `size` bytes (1 or 2), the first in the high byte of
// `bytes` for two; size 0 where code page 932 has none.
struct Code {
  std::uint16_t bytes = 0;
  std::uint8_t size = 0;
};

// Characters that text from Macs and from tools using the JIS mapping
// writes under another code point than code page 932 does, taken one way
// to the code of the character that displays the same; and the no-break
// space of web pages and office documents, taken as a space.
struct OneWay {
  char32_t from;
  std::uint16_t code;
};
inline constexpr OneWay one_way[] = {
    {0x301C, 0x8160},  // 〜 WAVE DASH
    {0x2016, 0x8161},  // ‖ DOUBLE VERTICAL LINE
    {0x2212, 0x817C},  // − MINUS SIGN
    {0x00A2, 0x8191},  // ¢
    {0x00A3, 0x8192},  // £
    {0x00AC, 0x81CA},  // ¬
    {0x2014, 0x815C},  // — EM DASH
    {0x00A5, 0x818F},  // ¥ as ￥
    {0x203E, 0x8150},  // ‾ as ￣
    {0x00A0, 0x0020},  // no-break space
};

// The code Windows writes for `c` (WideCharToMultiByte without best fit):
// where a character has several codes, the IBM extension rows FA-FC before
// the NEC-selected rows ED-EE, and otherwise the lowest (JIS row 2 before
// NEC row 13: ≒ is 81 E0); and the one-way codes above.
Code encode(char32_t c);

// The codes of the first plane's characters, as encode gives them, for
// loops that look up many: codes()[c] for c below 0x10000.
const Code* codes();

// Shift-JIS text (names, which the system has converted) as UTF-8; a byte
// that is no character becomes U+FFFD.
std::string utf8_from_sjis(std::string_view sjis);

// A Shift-JIS name as messages show it: UTF-8, the byte 5C as
// `separator`, and each byte that is no character as \xFF, so that a
// message still points at it.
std::string shown(std::string_view sjis, char separator);

// UTF-8 text (messages) as Shift-JIS, for a stream that takes no Unicode:
// '?' for each character code page 932 lacks, for each it has only a
// look-alike of (the one-way codes above), and for each byte that is no
// part of a character, so that nothing is ever shown as something else.
std::string sjis_shown(std::string_view utf8);

}  // namespace henkan::cp932
