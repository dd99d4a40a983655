/*
 * Replaces a kana and the combining mark after it with one character, in UTF-8 or UTF-16. Both
 * text functions walk once from left to right, look one character ahead and ask the same pair
 * lookup, whose 0 means the base is copied unchanged.
 */
#include "text/kana.h"

#include "base/utf8.h"

namespace henkan {

char32_t composed_kana(char32_t base, char32_t mark) {
  // か-こ, さ-そ, た-と (っ is 3063, つ 3064), は-ほ, and their katakana.
  static constexpr char32_t voiced[] = {0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x3057,
                                        0x3059, 0x305B, 0x305D, 0x305F, 0x3061, 0x3064, 0x3066,
                                        0x3068, 0x306F, 0x3072, 0x3075, 0x3078, 0x307B};
  static constexpr char32_t semi_voiced[] = {0x306F, 0x3072, 0x3075, 0x3078, 0x307B};
  // Katakana is folded onto hiragana so one list serves both, but the result is built from base: カ
  // 30AB matches 304B and gives 30AC, ガ.
  const char32_t hiragana = base >= 0x30A0 && base < 0x3100 ? base - 0x60 : base;
  if (mark == 0x3099) {
    for (char32_t c : voiced) {
      if (hiragana == c) {
        return base + 1;
      }
    }
    // Matched on base itself, since distances differ by script: う 3046 gives 3094, while ワ 30EF
    // gives 30F7.
    switch (base) {
      case 0x3046: return 0x3094;  // う
      case 0x30A6: return 0x30F4;  // ウ
      case 0x309D: return 0x309E;  // ゝ
      case 0x30FD: return 0x30FE;  // ヽ
      case 0x30EF: return 0x30F7;  // ワ
      case 0x30F0: return 0x30F8;
      case 0x30F1: return 0x30F9;
      case 0x30F2: return 0x30FA;  // ヲ
      default: return 0;
    }
  }
  // Every mark but U+3099 lands here, so callers check the mark first. ハ 30CF matches 306F and
  // gives 30D1, パ.
  for (char32_t c : semi_voiced) {
    if (hiragana == c) {
      return base + 2;
    }
  }
  return 0;
}

std::string with_kana_composed(std::string_view utf8_text) {
  std::string out;
  out.reserve(utf8_text.size());
  std::size_t i = 0;
  while (i < utf8_text.size()) {
    utf8::Decoded c = utf8::decode_at(utf8_text, i);
    if (c.c != utf8::not_a_character && i + c.size < utf8_text.size()) {
      utf8::Decoded next = utf8::decode_at(utf8_text, i + c.size);
      if (is_combining_kana_mark(next.c)) {
        if (char32_t composed = composed_kana(c.c, next.c)) {
          out += utf8::of(composed);
          i += c.size + next.size;
          continue;
        }
      }
    }
    // Copies the source bytes instead of encoding c.c again, which keeps malformed bytes as they
    // were.
    out.append(utf8_text, i, c.size);
    i += c.size;
  }
  return out;
}

std::u16string with_kana_composed(std::u16string_view utf16) {
  std::u16string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    // Kana and the marks are all in the first plane: one unit each.
    if (i + 1 < utf16.size() && is_combining_kana_mark(utf16[i + 1])) {
      if (char32_t composed = composed_kana(utf16[i], utf16[i + 1])) {
        out += static_cast<char16_t>(composed);
        // Skips the mark; the loop's own increment skips the base.
        ++i;
        continue;
      }
    }
    out += utf16[i];
  }
  return out;
}

}  // namespace henkan
