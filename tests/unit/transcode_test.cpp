// Text read from one encoding as another, in pieces of every size, so that
// characters are cut at every place by the reads.
#include "text/transcode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/memory_text.h"

namespace henkan {
namespace {

using namespace std::string_literals;

// Each character is given in the encodings it is tested in, so that input and expected text are
// built from the same pieces.
const std::string mark8 = "\xEF\xBB\xBF";
const std::string a_sjis = "\x82\xA0";        // あ
const std::string a_utf8 = "\xE3\x81\x82";
const std::string kana_sjis = "\xB1";         // ｱ, half-width
const std::string kana_utf8 = "\xEF\xBD\xB1";
const std::string kyu_sjis = "\x8B\x89";      // 級, 7D1A: 1A 7D in UTF-16 LE
const std::string smile_utf8 = "\xF0\x9F\x98\x80";

// What reading `bytes` gives: the text, or the problem that stopped it as
// "no form U+XXXX line N" or "not text XX line N".
std::string converted(const std::string& bytes, SavedEncoding from, Encoding to, std::size_t piece,
                      bool ahead = false) {
  // `piece` sets the size of the reads from the source, which decides where characters are cut on
  // the way in.
  StringSource source(bytes, {piece});
  ConvertingSource converting(source, from, to, ConvertingSource::OnProblem::stop);
  if (ahead) {
    // Asked for before the first read. The loop below is the same either way, so both ways of
    // converting must give the same bytes and the same problems.
    converting.convert_ahead();
  }
  std::string text;
  // Seven is no multiple of two, three or four, so converted characters are also cut on the way
  // out, and the converter must keep the rest for the next read.
  char buffer[7];
  for (;;) {
    Result<std::size_t> got = converting.read(buffer, sizeof buffer);
    if (!got.ok()) {
      // The code is printed in hex without padding, so its length shows what was refused: "A0" is
      // one byte, "8540" a double-byte code, "1F600" a code point.
      char shown[64];
      std::snprintf(shown, sizeof shown, "%s%X line %llu",
                    got.error().kind == ErrorKind::no_shift_jis_form     ? "no form U+"
                    : got.error().kind == ErrorKind::supplementary_kanji ? "supplementary kanji "
                                                                         : "not text ",
                    static_cast<unsigned>(got.error().code), static_cast<unsigned long long>(got.error().line));
      // Text converted before the problem is dropped here, so a row with a problem checks only its
      // kind, code and line.
      return shown;
    }
    // A read of zero bytes is the end of the text, not a pause.
    if (*got == 0) {
      return text;
    }
    text.append(buffer, *got);
  }
}

struct ConversionCase {
  const char* name;
  // Rows with NUL bytes, as UTF-16 and UTF-32 have them, carry the s suffix; a plain literal would
  // end at the first NUL.
  std::string bytes;
  SavedEncoding from;
  Encoding to;
  std::string expected;
};

TEST(ConvertingSource, ReadsEachEncodingAsTheOtherWhereverTheReadsCut) {
  // Some literals are split in two, as in "\xA0" "b", because a hex escape takes every hex digit
  // that follows and would swallow the letter. The EUC-JP rows repeat JIS codes of the ISO-2022-JP
  // rows with 80 added to each byte: 21 41 becomes A1 C1, and 79 21 becomes F9 A1.
  const ConversionCase cases[] = {
      {"Shift-JIS into UTF-8", a_sjis + "a\r\n" + kana_sjis, SavedEncoding::shift_jis, Encoding::utf8,
       a_utf8 + "a\r\n" + kana_utf8},
      {"UTF-8 into Shift-JIS", a_utf8 + "a\r\n" + kana_utf8, SavedEncoding::utf8, Encoding::shift_jis,
       a_sjis + "a\r\n" + kana_sjis},
      {"UTF-8 with a mark into Shift-JIS, the mark gone", mark8 + a_utf8, SavedEncoding::utf8, Encoding::shift_jis,
       a_sjis},
      {"UTF-16 LE with a mark into Shift-JIS", "\xFF\xFE\x42\x30\n\0"s, SavedEncoding::utf16le, Encoding::shift_jis,
       a_sjis + "\n"},
      {"UTF-16 BE with a mark into UTF-8", "\xFE\xFF\x30\x42\0\r\0\n"s, SavedEncoding::utf16be, Encoding::utf8,
       a_utf8 + "\r\n"},
      {"UTF-16 LE: 級 is 1A 7D, no end of text", "\xFF\xFE\x1A\x7D"s, SavedEncoding::utf16le, Encoding::shift_jis,
       kyu_sjis},
      {"UTF-16 LE: U+001A is the byte 1A", "\xFF\xFE\x1A\0"s, SavedEncoding::utf16le, Encoding::shift_jis, "\x1A"},
      {"a surrogate pair into UTF-8", "\xFF\xFE\x3D\xD8\x00\xDE"s, SavedEncoding::utf16le, Encoding::utf8, smile_utf8},
      {"wave dash one way", "\xE3\x80\x9C", SavedEncoding::utf8, Encoding::shift_jis, "\x81\x60"},
      {"no-break space as a space", "a\xC2\xA0" "b", SavedEncoding::utf8, Encoding::shift_jis, "a b"},
      {"user-defined rows to the private use area", "\xF0\x40", SavedEncoding::shift_jis, Encoding::utf8,
       "\xEE\x80\x80"},
      {"NUL and ASCII as they are", "a\0b\\~"s, SavedEncoding::shift_jis, Encoding::utf8, "a\0b\\~"s},
      {"empty", "", SavedEncoding::utf8, Encoding::shift_jis, ""},
      {"a mark alone", mark8, SavedEncoding::utf8, Encoding::shift_jis, ""},
      // Never a guess, never dropped.
      {"an emoji has no Shift-JIS form", "a\n\n" + smile_utf8, SavedEncoding::utf8, Encoding::shift_jis,
       "no form U+1F600 line 3"},
      {"a mark after the start is a character", "a" + mark8, SavedEncoding::utf8, Encoding::shift_jis,
       "no form U+FEFF line 1"},
      {"𠮷 from UTF-16", "\xFF\xFE\x42\xD8\xB7\xDF"s, SavedEncoding::utf16le, Encoding::shift_jis,
       "no form U+20BB7 line 1"},
      {"Shift-JIS byte 80", "a\n\x80", SavedEncoding::shift_jis, Encoding::utf8, "not text 80 line 2"},
      {"Shift-JIS byte A0", "\xA0", SavedEncoding::shift_jis, Encoding::utf8, "not text A0 line 1"},
      {"Shift-JIS byte FD", "\xFD", SavedEncoding::shift_jis, Encoding::utf8, "not text FD line 1"},
      {"an unassigned double-byte code", "\x85\x40", SavedEncoding::shift_jis, Encoding::utf8, "not text 8540 line 1"},
      {"a lead byte at the end", "a\x82", SavedEncoding::shift_jis, Encoding::utf8, "not text 82 line 1"},
      {"a lead byte before a line end", "\x82\n", SavedEncoding::shift_jis, Encoding::utf8, "not text 82 line 1"},
      {"UTF-8 cut at the end", a_utf8.substr(0, 2), SavedEncoding::utf8, Encoding::shift_jis, "not text E3 line 1"},
      {"a UTF-8 continuation byte alone", "\x81", SavedEncoding::utf8, Encoding::shift_jis, "not text 81 line 1"},
      {"a UTF-8 surrogate", "\xED\xA0\x80", SavedEncoding::utf8, Encoding::shift_jis, "not text ED line 1"},
      {"a lone low surrogate", "\xFF\xFE\x00\xDC"s, SavedEncoding::utf16le, Encoding::utf8, "not text DC00 line 1"},
      {"a high surrogate at the end", "\xFF\xFE\x3D\xD8"s, SavedEncoding::utf16le, Encoding::utf8,
       "not text D83D line 1"},
      {"an odd byte at the end of UTF-16", "\xFF\xFE\x41\0\x41"s, SavedEncoding::utf16le, Encoding::utf8,
       "not text 41 line 1"},
      // A kana and a combining mark (macOS, text copied from PDFs) are the
      // one character Shift-JIS has: カ゛ is ガ, は゜ ぱ, ウ゛ ヴ.
      {"decomposed kana from UTF-8", "\xE3\x82\xAB\xE3\x82\x99\xE3\x81\xAF\xE3\x82\x9A\xE3\x82\xA6\xE3\x82\x99",
       SavedEncoding::utf8, Encoding::shift_jis, "\x83\x4B\x82\xCF\x83\x94"},
      {"decomposed kana from UTF-16", "\xFF\xFE\xAB\x30\x99\x30\x6F\x30\x9A\x30"s, SavedEncoding::utf16le,
       Encoding::shift_jis, "\x83\x4B\x82\xCF"},
      {"decomposed kana from UTF-32", "\xAB\x30\0\0\x99\x30\0\0"s, SavedEncoding::utf32le, Encoding::shift_jis,
       "\x83\x4B"},
      {"decomposed kana into UTF-8 stay as they are", "\xE3\x82\xAB\xE3\x82\x99", SavedEncoding::utf8,
       Encoding::utf8, "\xE3\x82\xAB\xE3\x82\x99"},
      {"a combining mark after no kana", "a\xE3\x82\x99", SavedEncoding::utf8, Encoding::shift_jis,
       "no form U+3099 line 1"},
      {"a combining mark after a kana that takes none", "\xE3\x81\x82\xE3\x82\x99", SavedEncoding::utf8,
       Encoding::shift_jis, "no form U+3099 line 1"},
      // ISO-2022-JP, as Windows reads it: JIS X 0208's row and cell are
      // code page 932's (あ is 24 22 there, 82 A0 here).
      {"ISO-2022-JP into Shift-JIS", "\x1B$B\x24\x22\x1B(Ba\r\n", SavedEncoding::iso2022jp, Encoding::shift_jis,
       a_sjis + "a\r\n"},
      {"ISO-2022-JP into UTF-8", "\x1B$B\x24\x22\x1B(Ba\r\n", SavedEncoding::iso2022jp, Encoding::utf8,
       a_utf8 + "a\r\n"},
      {"ISO-2022-JP: ESC $ @ as ESC $ B", "\x1B$@\x24\x22", SavedEncoding::iso2022jp, Encoding::shift_jis, a_sjis},
      {"ISO-2022-JP: ESC ( J as ASCII", "\x1B(Jab\\~", SavedEncoding::iso2022jp, Encoding::shift_jis, "ab\\~"},
      {"ISO-2022-JP: ESC ( I, half-width katakana", "\x1B(I\x31\x1B(Ba", SavedEncoding::iso2022jp,
       Encoding::utf8, kana_utf8 + "a"},
      {"ISO-2022-JP: SO and SI, half-width katakana", "\x0E\x31\x0F" "a", SavedEncoding::iso2022jp,
       Encoding::shift_jis, kana_sjis + "a"},
      {"ISO-2022-JP: row 1 cell 33 is U+FF5E", "\x1B$B\x21\x41", SavedEncoding::iso2022jp, Encoding::utf8,
       "\xEF\xBD\x9E"},
      {"ISO-2022-JP: NEC's row 13", "\x1B$B\x2D\x21", SavedEncoding::iso2022jp, Encoding::utf8, "\xE2\x91\xA0"},
      {"ISO-2022-JP: IBM's kanji in row 89", "\x1B$B\x79\x21", SavedEncoding::iso2022jp, Encoding::utf8,
       "\xE7\xBA\x8A"},
      {"ISO-2022-JP: a line end leaves the set as it is", "\x1B$B\x24\x22\r\n\x24\x22", SavedEncoding::iso2022jp,
       Encoding::shift_jis, a_sjis + "\r\n" + a_sjis},
      {"ISO-2022-JP: ESC & @ changes nothing", "\x1B&@\x1B$B\x24\x22", SavedEncoding::iso2022jp,
       Encoding::shift_jis, a_sjis},
      {"ISO-2022-JP: a byte 80 or above", "a\n\x1B$B\xA4\xA2", SavedEncoding::iso2022jp, Encoding::shift_jis,
       "not text A4 line 2"},
      {"ISO-2022-JP: an escape it does not know", "\x1B$(O\x24\x22", SavedEncoding::iso2022jp, Encoding::utf8,
       "not text 1B24 line 1"},
      {"ISO-2022-JP: an escape cut by the end", "a\x1B$", SavedEncoding::iso2022jp, Encoding::utf8,
       "not text 1B24 line 1"},
      {"ISO-2022-JP: a pair cut by a line end", "\x1B$B\x24\n", SavedEncoding::iso2022jp, Encoding::utf8,
       "not text 24 line 1"},
      {"ISO-2022-JP: 60-7E among half-width katakana", "\x1B(I\x60", SavedEncoding::iso2022jp, Encoding::utf8,
       "not text 60 line 1"},
      // EUC-JP, as Windows reads it: A4 A2 is JIS 24 22, あ.
      {"EUC-JP into Shift-JIS", "\xA4\xA2" "a\r\n\x8E\xB1", SavedEncoding::euc_jp, Encoding::shift_jis,
       a_sjis + "a\r\n" + kana_sjis},
      {"EUC-JP into UTF-8", "\xA4\xA2" "a\r\n\x8E\xB1", SavedEncoding::euc_jp, Encoding::utf8,
       a_utf8 + "a\r\n" + kana_utf8},
      {"EUC-JP: row 1 cell 33 is U+FF5E", "\xA1\xC1", SavedEncoding::euc_jp, Encoding::utf8, "\xEF\xBD\x9E"},
      {"EUC-JP: NEC's row 13", "\xAD\xA1", SavedEncoding::euc_jp, Encoding::utf8, "\xE2\x91\xA0"},
      {"EUC-JP: IBM's kanji in row 89", "\xF9\xA1", SavedEncoding::euc_jp, Encoding::utf8, "\xE7\xBA\x8A"},
      {"EUC-JP: JIS X 0212 has no code page 932 character", "a\n\x8F\xB0\xA1", SavedEncoding::euc_jp,
       Encoding::utf8, "supplementary kanji 8FB0A1 line 2"},
      // As glibc's EUC-JP writes U+FF5E: code page 932's 81 60.
      {"EUC-JP: JIS X 0212's tilde into UTF-8", "a\x8F\xA2\xB7", SavedEncoding::euc_jp, Encoding::utf8,
       "a\xEF\xBD\x9E"},
      {"EUC-JP: JIS X 0212's tilde into Shift-JIS", "a\x8F\xA2\xB7", SavedEncoding::euc_jp, Encoding::shift_jis,
       "a\x81\x60"},
      {"EUC-JP: JIS X 0212 beside its tilde", "\x8F\xA2\xB8", SavedEncoding::euc_jp, Encoding::utf8,
       "supplementary kanji 8FA2B8 line 1"},
      // The first and the last of the table, and an IBM kanji between.
      {"EUC-JP: JIS X 0212's №", "\x8F\xA2\xF1", SavedEncoding::euc_jp, Encoding::shift_jis, "\x87\x82"},
      {"EUC-JP: JIS X 0212's IBM kanji", "\x8F\xB0\xA9", SavedEncoding::euc_jp, Encoding::shift_jis, "\xFA\x68"},
      {"EUC-JP: a byte that begins no character", "\xA4\xA2\xFF", SavedEncoding::euc_jp, Encoding::shift_jis,
       "not text FF line 1"},
      {"EUC-JP: a first byte at the end", "\xA4\xA2\xA4", SavedEncoding::euc_jp, Encoding::shift_jis,
       "not text A4 line 1"},
      {"EUC-JP: an unassigned row", "\xA9\xA1", SavedEncoding::euc_jp, Encoding::shift_jis, "not text A9A1 line 1"},
      {"ISO-2022-JP: JIS X 0212 has no code page 932 character", "\x1B$(D\x30\x21", SavedEncoding::iso2022jp,
       Encoding::utf8, "supplementary kanji 3021 line 1"},
      {"ISO-2022-JP: JIS X 0212's tilde", "\x1B$(D\x22\x37\x1B(B", SavedEncoding::iso2022jp, Encoding::shift_jis,
       "\x81\x60"},
  };
  for (const ConversionCase& c : cases) {
    // Pieces of one byte cut inside every longer character; 2, 3 and 5 move the cuts against
    // characters of two to four bytes; 4096 is longer than any row, so nothing is cut.
    for (std::size_t piece : {1, 2, 3, 5, 4096}) {
      EXPECT_EQ(converted(c.bytes, c.from, c.to, piece), c.expected) << c.name << ", in pieces of " << piece;
      EXPECT_EQ(converted(c.bytes, c.from, c.to, piece, true), c.expected)
          << c.name << ", in pieces of " << piece << ", converted ahead";
    }
  }
}

TEST(ConvertingSource, NotesEveryProblemWithItsLineWhereAskedToGoOn) {
  StringSource source("a\n" + smile_utf8 + "\nb" + smile_utf8 + "\n");
  // With `note` a character without a form becomes "?" and reading goes on, where `stop` would end
  // it with an error.
  ConvertingSource converting(source, SavedEncoding::utf8, Encoding::shift_jis, ConvertingSource::OnProblem::note);
  std::string text;
  char buffer[64];
  for (Result<std::size_t> got = converting.read(buffer, sizeof buffer); got.ok() && *got > 0;
       got = converting.read(buffer, sizeof buffer)) {
    text.append(buffer, *got);
  }
  EXPECT_EQ(text, "a\n?\nb?\n");
  // An ASSERT, since the entries are read by index below.
  ASSERT_EQ(converting.problems().size(), 2u);
  EXPECT_EQ(converting.problems()[0].line, 2u);
  EXPECT_EQ(converting.problems()[1].line, 3u);
  // The value is the code point itself, not the four bytes it had in the file.
  EXPECT_EQ(converting.problems()[1].value, 0x1F600u);
}

// Long text in every encoding, cut by reads of every size around the
// buffer's edge, converts as the whole does.
TEST(ConvertingSource, KeepsCharactersWholeAcrossItsOwnBuffer) {
  // A line is 8 bytes in UTF-8 and 5 in Shift-JIS, so the texts are 240,000 and 150,000 bytes,
  // longer than the largest piece below.
  std::string utf8_text;
  std::string sjis_text;
  for (int i = 0; i < 30000; ++i) {
    utf8_text += a_utf8 + "x" + kana_utf8 + "\n";
    sjis_text += a_sjis + "x" + kana_sjis + "\n";
  }
  // The sizes fall differently in the two texts. Byte 65536 is the end of a line in the UTF-8
  // text, as 8 divides it, but in the Shift-JIS text it leaves a remainder of 1 by 5, which is
  // between the two bytes of あ.
  for (std::size_t piece : {4093, 65535, 65536, 100000}) {
    for (bool ahead : {false, true}) {
      EXPECT_EQ(converted(utf8_text, SavedEncoding::utf8, Encoding::shift_jis, piece, ahead), sjis_text) << piece;
      EXPECT_EQ(converted(sjis_text, SavedEncoding::shift_jis, Encoding::utf8, piece, ahead), utf8_text) << piece;
    }
  }
}

// A reader that stops early, as one whose output failed does, leaves the
// thread converting ahead to end with it.
TEST(ConvertingSource, StopsConvertingAheadWithTheReader) {
  std::string utf8_text;
  for (int i = 0; i < 100000; ++i) {
    utf8_text += a_utf8 + "x\n";
  }
  // Nothing read, a single read, and about three quarters of the 400,000 bytes that the text gives
  // in Shift-JIS. In each case much is left unread when the converter is destroyed.
  for (std::size_t taken : {0, 1, 300000}) {
    // Declared before the converter and so destroyed after it: the thread converting ahead may
    // still be reading from this source until the converter has ended it.
    StringSource source(utf8_text, {4096});
    ConvertingSource converting(source, SavedEncoding::utf8, Encoding::shift_jis, ConvertingSource::OnProblem::stop);
    converting.convert_ahead();
    std::string text;
    char buffer[4096];
    // With `taken` 0 the loop is never entered, so the converter is destroyed without a single
    // read.
    while (text.size() < taken) {
      Result<std::size_t> got = converting.read(buffer, sizeof buffer);
      ASSERT_TRUE(got.ok());
      text.append(buffer, *got);
    }
    std::string expected;
    // Builds whole lines of 4 bytes until they cover what was read. The comparison then cuts them
    // to length, as a read may stop inside a line.
    while (expected.size() < text.size()) {
      expected += a_sjis + "x\n";
    }
    EXPECT_EQ(text, expected.substr(0, text.size())) << "after " << taken << " bytes";
  }
}

// The plain reading: text as characters, each written in the encoding
// the file is saved in by itself, and the bytes expected of each in the
// run's encoding; the converter must give their concatenation whatever the
// mix and wherever the reads cut.
struct Character {
  char32_t c;
  std::string shift_jis;  // its code, or empty where none
};

// Written out here rather than taken from the library, so that the converter is not checked
// against itself. It expects a Unicode scalar value, that is, no surrogate and nothing above
// 10FFFF.
std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  } else if (c < 0x10000) {
    // For U+3042 the top four bits give E3, the middle six give 81 and the last six give 82.
    // Shifts bind tighter than & and |, so c >> 6 & 0x3F shifts first. The casts are needed, as a
    // braced list does not allow narrowing to char.
    out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
  } else {
    out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
            static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return out;
}

std::string utf16le_of(char32_t c) {
  std::string out;
  // Appends one 16-bit unit, low byte first.
  auto unit = [&out](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  if (c < 0x10000) {
    unit(c);
  } else {
    // A surrogate pair carries the 20 bits left after taking off 0x10000, ten in each unit. For
    // U+1F600 that leaves F600: the upper ten bits are 3D, giving D83D, and the lower ten are 200,
    // giving DE00.
    unit(0xD800 + ((c - 0x10000) >> 10));
    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
  return out;
}

TEST(ConvertingSource, AgreesWithThePlainReadingOnRandomText) {
  // Each character must convert to its code and back to itself, since the test goes both ways.
  // Code page 932 has more than one code for ≒ and 纊, so the one listed has to be the one that
  // converting from Unicode gives. Several are chosen for their bytes: 5C, the second byte of ソ
  // and 纊, is also the ASCII backslash, and 級 has a 1A byte in UTF-16.
  const std::vector<Character> characters = {
      {'a', "a"},         {'\n', "\n"},          {' ', " "},        {0x3042, a_sjis},  // あ
      {0xFF71, kana_sjis}, {0x7D1A, kyu_sjis},   {0x2252, "\x81\xE0"},                // ≒
      {0x7E8A, "\xFA\x5C"},                                                          // 纊
      {0x30BD, "\x83\x5C"},                                                          // ソ, second byte 5C
      {0xE000, "\xF0\x40"},                                                          // user-defined
  };
  // A fixed seed, so every run tests the same texts and a failing round can be repeated by its
  // number.
  std::mt19937 random(20261214);
  for (int round = 0; round < 300; ++round) {
    std::string sjis;
    std::string utf8;
    // Starts with the little-endian mark, which the converter drops; the expected texts therefore
    // have none.
    std::string utf16 = "\xFF\xFE";
    // From 0 to 199 characters, so a text may be empty, its UTF-16 form then being the mark alone.
    std::size_t count = random() % 200;
    for (std::size_t k = 0; k < count; ++k) {
      const Character& c = characters[random() % characters.size()];
      sjis += c.shift_jis;
      utf8 += utf8_of(c.c);
      utf16 += utf16le_of(c.c);
    }
    std::size_t piece = 1 + random() % 9;
    // Only this direction alternates: odd rounds convert ahead, even ones as the reads ask for it.
    // An ASSERT ends the test at the first differing round, as its text is enough to look into.
    ASSERT_EQ(converted(sjis, SavedEncoding::shift_jis, Encoding::utf8, piece, round % 2 == 1), utf8)
        << "round " << round;
    ASSERT_EQ(converted(utf8, SavedEncoding::utf8, Encoding::shift_jis, piece), sjis) << "round " << round;
    ASSERT_EQ(converted(utf16, SavedEncoding::utf16le, Encoding::shift_jis, piece), sjis) << "round " << round;
    ASSERT_EQ(converted(utf16, SavedEncoding::utf16le, Encoding::utf8, piece), utf8) << "round " << round;
  }
}

}  // namespace
}  // namespace henkan
