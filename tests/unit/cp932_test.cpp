// Code page 932 as this program decodes and encodes it, against the
// system's own: Windows' MultiByteToWideChar and WideCharToMultiByte (no
// best fit) under Windows and Wine, glibc's iconv CP932, which makes
// Windows' choices, elsewhere. Every code and every character of the first
// plane. Listed exceptions: the one-way codes, and the single bytes 80,
// A0 and FD-FF, which Windows maps to U+0080 and U+F8F0-F8F3 (Windows'
// private use) and this program takes for no Shift-JIS text at all, so
// that a file holding them is reported rather than turned into characters
// no font shows.
#include "base/utf8.h"
#include "text/cp932.h"
#include "text/kana.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace henkan {
namespace {

// The system's decoding of `code` (one or two bytes): its one character,
// or no_character where the system refuses it.
char32_t system_decode(const std::string& code);
// The system's encoding of `c`, or nothing where it has no code for it.
std::optional<std::string> system_encode(char32_t c);

#ifdef _WIN32
char32_t system_decode(const std::string& code) {
  wchar_t wide[4];
  // MB_ERR_INVALID_CHARS makes the call return 0 for bytes it cannot decode, where it would
  // otherwise put a substitute character. The room for four lets a code read as two characters
  // show itself as a count of 2, which is refused as well.
  int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, code.data(), static_cast<int>(code.size()), wide, 4);
  if (n != 1) {
    return cp932::no_character;
  }
  return static_cast<char32_t>(wide[0]);
}

std::optional<std::string> system_encode(char32_t c) {
  // wchar_t has 16 bits on Windows, so c must lie below 0x10000; a higher character would lose its
  // upper bits here and be looked up as another one.
  wchar_t wide = static_cast<wchar_t>(c);
  char bytes[4];
  BOOL used_default = FALSE;
  int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, 4, nullptr, &used_default);
  if (n <= 0 || used_default) {
    return std::nullopt;
  }
  return std::string(bytes, static_cast<std::size_t>(n));
}
#else
// Converts the whole of `in` with a converter opened for this call, so no shift state passes from
// one code to the next. The text is taken by value because iconv wants a pointer to non-const
// bytes and moves it along.
std::optional<std::string> iconv_once(const char* to, const char* from, std::string in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  char out[16];
  char* in_p = in.data();
  char* out_p = out;
  std::size_t in_left = in.size();
  std::size_t out_left = sizeof out;
  std::size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  // iconv returns -1 for an invalid or cut sequence, and also when the 16 bytes of `out` are too
  // few. A count of 0 or more means the input was converted.
  if (done == static_cast<std::size_t>(-1) || in_left != 0) {
    return std::nullopt;
  }
  // iconv lowers out_left by what it writes: 4 bytes written leave 12, and 16 - 12 gives the
  // length. The length is passed along because UTF-32 text holds zero bytes.
  return std::string(out, sizeof out - out_left);
}

char32_t system_decode(const std::string& code) {
  std::optional<std::string> utf32 = iconv_once("UTF-32LE", "CP932", code);
  // Four bytes are exactly one UTF-32 character. Naming the byte order in "UTF-32LE" keeps iconv
  // from writing a byte order mark, which would make it eight.
  if (!utf32 || utf32->size() != 4) {
    return cp932::no_character;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(utf32->data());
  // 42 30 00 00 gives U+3042. The bytes are read as unsigned so that one of 80 or above does not
  // spread its sign over the upper bits, and the last is widened before its shift to keep it out
  // of an int's sign bit.
  return static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<char32_t>(b[3]) << 24);
}

std::optional<std::string> system_encode(char32_t c) {
  // U+3042 becomes 42 30 00 00. The upper two bytes are fixed at zero, so c must lie below
  // 0x10000. The braces keep the zero bytes, at which a C string would end.
  std::string utf32 = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF), 0, 0};
  return iconv_once("CP932", "UTF-32LE", utf32);
}
#endif

std::string hex(const std::string& bytes) {
  std::string shown;
  // The unsigned loop variable matters: a signed 95 would be widened to FFFFFF95 and no longer fit
  // the three characters and terminator of `two`.
  for (unsigned char b : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X ", b);
    shown += two;
  }
  return shown;
}

// Takes a code of one or two bytes, never an empty one. A first byte standing alone gives
// no_character without asking decode_single.
char32_t our_decode(const std::string& code) {
  auto b0 = static_cast<unsigned char>(code[0]);
  return code.size() == 1 ? (cp932::lead_index(b0) < 0 ? cp932::decode_single(b0) : cp932::no_character)
                          : cp932::decode_double(b0, static_cast<unsigned char>(code[1]));
}

std::optional<std::string> our_encode(char32_t c) {
  cp932::Code code = cp932::encode(c);
  if (code.size == 0) {
    return std::nullopt;
  }
  if (code.size == 1) {
    return std::string(1, static_cast<char>(code.bytes));
  }
  // A pair is packed with its first byte in the upper eight bits: 0x955C comes out as 95 5C, the
  // order in which text holds it.
  return std::string{static_cast<char>(code.bytes >> 8), static_cast<char>(code.bytes & 0xFF)};
}

// The bytes Windows decodes and this program does not, and the characters
// Windows gives them.
bool is_windows_only_byte(const std::string& code) {
  // The range needs the cast: where char is signed, FD is -3 and would compare below 0xFD. The two
  // equalities compare char with char and hold either way.
  return code.size() == 1 && (code[0] == '\x80' || code[0] == '\xA0' || static_cast<unsigned char>(code[0]) >= 0xFD);
}
bool is_windows_only_character(char32_t c) { return c == 0x80 || (c >= 0xF8F0 && c <= 0xF8F3); }

bool is_one_way(char32_t c) {
  for (const cp932::OneWay& entry : cp932::one_way) {
    if (entry.from == c) {
      return true;
    }
  }
  return false;
}

TEST(CodePage932, DecodesEveryCodeAsTheSystemDoes) {
  int differences = 0;
  for (unsigned first = 0; first < 0x100; ++first) {
    std::vector<std::string> codes;
    // lead_index alone decides whether a byte is tried by itself or with all 256 second bytes,
    // valid or not, so the refusal of impossible pairs is compared too.
    if (cp932::lead_index(static_cast<unsigned char>(first)) < 0) {
      codes.push_back(std::string(1, static_cast<char>(first)));
    } else {
      for (unsigned second = 0; second < 0x100; ++second) {
        codes.push_back(std::string{static_cast<char>(first), static_cast<char>(second)});
      }
    }
    for (const std::string& code : codes) {
      char32_t ours = our_decode(code);
      char32_t theirs = system_decode(code);
      // Both conditions must hold. Should the system give one of these bytes some other character,
      // the difference is still reported; where it refuses the byte, `theirs` is no_character
      // already.
      if (is_windows_only_byte(code) && is_windows_only_character(theirs)) {
        theirs = cp932::no_character;
      }
      // The increment runs for every difference, but the first 20 alone are printed. The total
      // checked after the loops therefore counts the unprinted ones as well.
      if (ours != theirs && ++differences <= 20) {
        ADD_FAILURE() << hex(code) << ": ours U+" << std::hex << static_cast<unsigned>(ours) << ", the system's U+"
                      << static_cast<unsigned>(theirs) << " (FFFFFFFF: none)";
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

#ifndef _WIN32
// glibc's EUC-JP writes the characters of code page 932 that JIS X 0208
// lacks in JIS X 0212 where it has them; every other JIS X 0212 code is
// no character of a run.
TEST(CodePage932, ReadsJisX0212AsLinuxsEucJpWritesIt) {
  int differences = 0;
  for (unsigned first = 0xA1; first <= 0xFE; ++first) {
    for (unsigned second = 0xA1; second <= 0xFE; ++second) {
      const std::string code = {'\x8F', static_cast<char>(first), static_cast<char>(second)};
      char32_t theirs = cp932::no_character;
      if (std::optional<std::string> utf32 = iconv_once("UTF-32LE", "EUC-JP", code); utf32 && utf32->size() == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(utf32->data());
        const auto c = static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<char32_t>(b[3]) << 24);
        // A character that code page 932 cannot encode is expected as no_character, even though
        // EUC-JP has a code for it.
        theirs = system_encode(c) ? c : cp932::no_character;
      }
      // The decoder takes the row and cell bytes without their high bit: A1-FE less 80 is 21-7E.
      char32_t ours = cp932::decode_jis_x0212(static_cast<unsigned char>(first - 0x80),
                                              static_cast<unsigned char>(second - 0x80));
      if (ours != theirs && ++differences <= 20) {
        ADD_FAILURE() << hex(code) << ": ours U+" << std::hex << static_cast<unsigned>(ours) << ", the system's U+"
                      << static_cast<unsigned>(theirs) << " (FFFFFFFF: none)";
      }
    }
  }
  EXPECT_EQ(differences, 0);
}
#endif

TEST(CodePage932, EncodesEveryCharacterAsTheSystemDoesBarTheOneWayCodes) {
  int differences = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    // Surrogates are halves of UTF-16 pairs and no characters by themselves, so there is no code
    // to compare.
    if ((c >= 0xD800 && c <= 0xDFFF) || is_one_way(c) || is_windows_only_character(c)) {
      continue;
    }
    std::optional<std::string> ours = our_encode(c);
    std::optional<std::string> theirs = system_encode(c);
    // Two empty optionals are equal, so a character that neither side can encode passes; one that
    // a single side encodes counts as a difference.
    if (ours != theirs && ++differences <= 20) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": ours " << (ours ? hex(*ours) : "none")
                    << ", the system's " << (theirs ? hex(*theirs) : "none");
    }
  }
  EXPECT_EQ(differences, 0);
}

// The expected bytes are written out here, not asked of the system, so these choices are checked
// alike on every platform. The last two rows hold characters with more than one code and fix which
// of them encode picks.
TEST(CodePage932, TakesTheOneWayCharactersToTheCodesThatDisplayTheSame) {
  const struct {
    const char* name;
    char32_t c;
    std::string code;
  } cases[] = {
      {"wave dash 〜", 0x301C, "\x81\x60"},   {"double vertical line ‖", 0x2016, "\x81\x61"},
      {"minus sign −", 0x2212, "\x81\x7C"},   {"cent sign ¢", 0x00A2, "\x81\x91"},
      {"pound sign £", 0x00A3, "\x81\x92"},   {"not sign ¬", 0x00AC, "\x81\xCA"},
      {"em dash —", 0x2014, "\x81\x5C"},      {"yen sign ¥", 0x00A5, "\x81\x8F"},
      {"overline ‾", 0x203E, "\x81\x50"},     {"no-break space", 0x00A0, " "},
      {"纊, IBM row before NEC-selected", 0x7E8A, "\xFA\x5C"}, {"≒, row 2 before NEC row 13", 0x2252, "\x81\xE0"},
  };
  for (const auto& c : cases) {
    // An empty optional equals no string, so a character left without a code fails here too.
    EXPECT_EQ(our_encode(c.c), c.code) << c.name;
  }
}

}  // namespace
}  // namespace henkan

namespace henkan {
namespace {

// A byte that cannot be read becomes one U+FFFD (EF BF BD) and reading goes on at the very next
// byte: 95 20 gives the mark and then the space, which is not swallowed as a second byte.
TEST(CodePage932, TurnsNamesIntoUtf8) {
  const struct {
    const char* name;
    std::string sjis;
    std::string utf8;
  } rows[] = {
      {"ASCII", "a&b.txt", "a&b.txt"},
      {"kanji ending in the separator byte", "\x95\x5C.txt", "表.txt"},
      {"half-width katakana", "\xB1", "ｱ"},
      {"a byte that is no character", "\x80", "\xEF\xBF\xBD"},
      {"a first byte at the end", "a\x95", "a\xEF\xBF\xBD"},
      {"a first byte before one that cannot follow it", "\x95\x20", "\xEF\xBF\xBD "},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cp932::utf8_from_sjis(row.sjis), row.utf8) << row.name;
  }
}

}  // namespace
}  // namespace henkan

namespace henkan {
namespace {

// A byte 5C is a separator only where it stands alone; as the second byte of 83 5C it belongs to ソ
// and stays. An unreadable byte is written as \x and its hex digits, with a backslash whatever the
// separator, and the byte after it is read afresh: 85 40 shows as \x85@.
TEST(CodePage932, ShowsNamesInMessagesAsUtf8) {
  const struct {
    const char* name;
    std::string sjis;
    char separator;
    std::string shown;
  } rows[] = {
      {"a path, separators as Windows writes them", "C:\\data\\\x95\x5C.txt", '\\', "C:\\data\\表.txt"},
      {"a path, separators as POSIX writes them", "\\data\\\x83\x5C.txt", '/', "/data/ソ.txt"},
      {"a byte that is no character", "a\x80.txt", '/', "a\\x80.txt"},
      {"a first byte at the end", "a\x95", '/', "a\\x95"},
      {"a first byte before one that cannot follow it", "\x95\x20", '/', "\\x95 "},
      {"an unassigned double-byte code", "\x85\x40", '/', "\\x85@"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cp932::shown(row.sjis, row.separator), row.shown) << row.name;
  }
}

// What a redirected stream gets: never a look-alike of a character.
TEST(CodePage932, ShowsMessagesToAStreamWithoutUnicode) {
  // Unlike encode, which takes ¥ to 81 8F, sjis_shown gives a question mark for it. A valid
  // character costs one mark however long it is, so the four bytes of 𠮷 give one, while broken
  // UTF-8 costs one for each byte: FF E3 81 gives three.
  const struct {
    const char* name;
    std::string utf8;
    std::string sjis;
  } rows[] = {
      {"ASCII and Japanese", "a.txt: 表とｱ", "a.txt: \x95\x5C\x82\xC6\xB1"},
      {"a Latin letter", "Café", "Caf?"},
      {"a character beyond the first plane: one mark", "𠮷野家", "?\x96\xEC\x89\xC6"},
      {"an emoji", "😀.txt", "?.txt"},
      {"a yen sign, which has only a look-alike", "¥100", "?100"},
      {"a wave dash, which has only a look-alike", "〜", "?"},
      {"a no-break space, which has only a look-alike", "a\xC2\xA0" "b", "a?b"},
      {"bytes that are no UTF-8", "a\xFF\xE3\x81", "a???"},
      {"line ends as they are", "a\r\nb\n", "a\r\nb\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cp932::sjis_shown(row.utf8), row.sjis) << row.name;
  }
}

}  // namespace
}  // namespace henkan

namespace henkan {
namespace {

// The rows' text as UTF-8: characters of the first plane only.
std::string as_utf8(std::u16string_view text) {
  std::string utf8;
  for (char16_t unit : text) {
    // Each unit is encoded by itself, so a surrogate pair would arrive as two halves and not as
    // its character.
    utf8 += utf8::of(unit);
  }
  return utf8;
}

// A mark joins the kana directly before it, and once: in 3099 30AB 3099 3099 the first mark has
// nothing to join, the second makes 30AC, and the third stays because 30AC takes no further mark.
TEST(Kana, ComposesAKanaAndItsMarkAndLeavesTheRestAsItIs) {
  const struct {
    const char* name;
    std::u16string text;
    std::u16string composed;
  } rows[] = {
      {"voiced katakana and hiragana", u"\u30AB\u3099\u304B\u3099", u"\u30AC\u304C"},
      {"semi-voiced", u"\u30CF\u309A\u306F\u309A", u"\u30D1\u3071"},
      {"ウ, ゝ and ワ voiced", u"\u30A6\u3099\u309D\u3099\u30EF\u3099", u"\u30F4\u309E\u30F7"},
      {"a mark after what takes none stays", u"a\u3099\u30A2\u3099\u30AB\u309A", u"a\u3099\u30A2\u3099\u30AB\u309A"},
      {"a mark at the start, two marks", u"\u3099\u30AB\u3099\u3099", u"\u3099\u30AC\u3099"},
      {"composed text stays", u"\u30AC\u30A4\u30C9", u"\u30AC\u30A4\u30C9"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(with_kana_composed(std::u16string_view(row.text)), row.composed) << row.name;
    // The UTF-8 overload must give the same result as the UTF-16 one, so both run on the same
    // rows.
    EXPECT_EQ(with_kana_composed(std::string_view(as_utf8(row.text))), as_utf8(row.composed)) << row.name;
  }
  // Without the FF these bytes are カ and U+3099, which would compose to ガ (E3 82 AC). With it the
  // mark no longer follows the kana directly, and the text must come back byte for byte, the FF
  // included.
  const std::string broken = "\xE3\x82\xAB\xFF\xE3\x82\x99";  // a byte that is no character between them
  EXPECT_EQ(with_kana_composed(std::string_view(broken)), broken);
}

}  // namespace
}  // namespace henkan
