/*
 * Converts between code page 932 and Unicode, by character and by string. The reverse table behind
 * encode and codes is built from the decoding table on first use, then shared. Both Shift-JIS to
 * UTF-8 functions step through character_at and differ in how they write a byte that is no
 * character, while sjis_shown goes the other way through encode.
 */
#include "text/cp932.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "base/hex.h"
#include "base/utf8.h"

namespace henkan::cp932 {

namespace {

// Where a character has several codes, the one with the smaller key is
// Windows' choice.
std::uint32_t preference(std::uint16_t code) {
  bool nec_selected = code >= 0xED00 && code <= 0xEEFF;
  // The added 0x10000 ranks ED and EE codes after every other 16-bit code: ED40 becomes 1ED40 and
  // so loses to FA5C.
  return nec_selected ? code + 0x10000u : code;
}

struct EncodeTable {
  std::array<Code, 0x10000> codes{};

  EncodeTable() {
    for (unsigned byte = 0; byte < 0x100; ++byte) {
      if (lead_index(static_cast<unsigned char>(byte)) < 0) {
        char32_t c = decode_single(static_cast<unsigned char>(byte));
        if (c != no_character) {
          codes[c] = Code{static_cast<std::uint16_t>(byte), 1};
        }
      }
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      int row = lead_index(static_cast<unsigned char>(lead));
      if (row < 0) {
        continue;
      }
      for (std::size_t t = 0; t < trail_count; ++t) {
        std::uint16_t c = double_byte_table[row][t];
        auto code = static_cast<std::uint16_t>(lead << 8 | (first_trail + t));
        if (c == 0) {
          continue;
        }
        Code& best = codes[c];
        // A single-byte code has size 1 and fails both tests, so no double-byte code replaces it.
        if (best.size == 0 || (best.size == 2 && preference(code) < preference(best.bytes))) {
          best = Code{code, 2};
        }
      }
    }
    for (const OneWay& entry : one_way) {
      Code& code = codes[entry.from];
      // Runs after both passes over the real codes, so a one-way entry fills a gap and never
      // overrides a code that decodes back.
      if (code.size == 0) {
        code = Code{entry.code, static_cast<std::uint8_t>(entry.code > 0xFF ? 2 : 1)};
      }
    }
  }
};

const EncodeTable& encode_table() {
  // Built on the heap, as the table takes about 256 KiB; the static makes the first call build it
  // once, even with several threads.
  static const std::unique_ptr<EncodeTable> table = std::make_unique<EncodeTable>();
  return *table;
}

}  // namespace

Code encode(char32_t c) { return c < 0x10000 ? encode_table().codes[c] : Code{}; }

const Code* codes() { return encode_table().codes.data(); }

namespace {

// The character at byte `i` of `sjis`, `i` moved to its last byte;
// no_character for a byte that is none.
char32_t character_at(std::string_view sjis, std::size_t& i) {
  auto first = static_cast<unsigned char>(sjis[i]);
  if (lead_index(first) >= 0 && i + 1 < sjis.size()) {
    char32_t pair = decode_double(first, static_cast<unsigned char>(sjis[i + 1]));
    if (pair != no_character) {
      ++i;
      return pair;
    }
  }
  // A first byte without a valid partner gives no_character here and `i` stays on it, so in 82 20
  // the space is still read as itself.
  return decode_single(first);
}

}  // namespace

std::string utf8_from_sjis(std::string_view sjis) {
  std::string text;
  text.reserve(sjis.size() * 3 / 2);
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    char32_t c = character_at(sjis, i);
    text += utf8::of(c == no_character ? char32_t{0xFFFD} : c);
  }
  return text;
}

std::string shown(std::string_view sjis, char separator) {
  std::string text;
  text.reserve(sjis.size() * 3 / 2);
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    char32_t c = character_at(sjis, i);
    // Compares the decoded character, not the byte, so the 5C that ends 表 (95 5C) stays part of
    // it.
    if (c == 0x5C) {
      text += separator;
    } else if (c == no_character) {
      text += "\\x" + hex_pair(static_cast<unsigned char>(sjis[i]));
    } else {
      text += utf8::of(c);
    }
  }
  return text;
}

std::string sjis_shown(std::string_view utf8) {
  std::string sjis;
  sjis.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    utf8::Decoded d = utf8::decode_at(utf8, i);
    i += d.size;
    // encode alone would turn U+00A5 into 818F, a different character.
    bool look_alike =
        std::any_of(std::begin(one_way), std::end(one_way), [&](const OneWay& w) { return w.from == d.c; });
    Code code = d.c == utf8::not_a_character || look_alike ? Code{} : encode(d.c);
    if (code.size == 2) {
      sjis += static_cast<char>(code.bytes >> 8);
    }
    sjis += code.size == 0 ? '?' : static_cast<char>(code.bytes & 0xFF);
  }
  return sjis;
}

char32_t decode_jis_x0212(unsigned char first, unsigned char second) {
  const auto code = static_cast<std::uint16_t>(first << 8 | second);
  const JisX0212Character* end = jis_x0212_characters + jis_x0212_count;
  const JisX0212Character* found = std::lower_bound(
      jis_x0212_characters, end, code, [](const JisX0212Character& entry, std::uint16_t c) { return entry.code < c; });
  // lower_bound gives the first entry not below the code, which may be the end or a larger code.
  return found != end && found->code == code ? char32_t{found->character} : no_character;
}

}  // namespace henkan::cp932
