/*
 * Inverts double_byte_table into an array of codes indexed by character, and turns Shift-JIS bytes
 * into UTF-8. encode and codes share that one array, built when either is first called.
 * utf8_from_sjis does without it and decodes straight from the bytes.
 */
#include "text/cp932.h"

#include <array>
#include <memory>

#include "base/utf8.h"

namespace henkan::cp932 {

namespace {

// Where a character has several codes, the one with the smaller key is
// Windows' choice.
std::uint32_t preference(std::uint16_t code) {
  // Moves rows ED-EE behind all others: ED40 gets the key 1ED40, above FA40.
  bool nec_selected = code >= 0xED00 && code <= 0xEEFF;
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
        // A single-byte code from the first loop stays; among double-byte codes the smaller key
        // wins.
        if (best.size == 0 || (best.size == 2 && preference(code) < preference(best.bytes))) {
          best = Code{code, 2};
        }
      }
    }
    // Comes last, so that a one-way code fills only characters still without one.
    for (const OneWay& entry : one_way) {
      Code& code = codes[entry.from];
      if (code.size == 0) {
        code = Code{entry.code, static_cast<std::uint8_t>(entry.code > 0xFF ? 2 : 1)};
      }
    }
  }
};

const EncodeTable& encode_table() {
  // Built once, even when several threads get here first together, so the address codes() returns
  // stays the same.
  static const std::unique_ptr<EncodeTable> table = std::make_unique<EncodeTable>();
  return *table;
}

}  // namespace

Code encode(char32_t c) { return c < 0x10000 ? encode_table().codes[c] : Code{}; }

const Code* codes() { return encode_table().codes.data(); }

std::string utf8_from_sjis(std::string_view sjis) {
  std::string text;
  text.reserve(sjis.size() * 3 / 2);
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    auto first = static_cast<unsigned char>(sjis[i]);
    char32_t c = decode_single(first);
    // A first byte without a valid second becomes U+FFFD alone and the next byte is read afresh:
    // 81 0A gives U+FFFD and a line feed.
    if (lead_index(first) >= 0 && i + 1 < sjis.size()) {
      char32_t pair = decode_double(first, static_cast<unsigned char>(sjis[i + 1]));
      if (pair != no_character) {
        c = pair;
        ++i;
      }
    }
    text += utf8::of(c == no_character ? char32_t{0xFFFD} : c);
  }
  return text;
}

}  // namespace henkan::cp932
