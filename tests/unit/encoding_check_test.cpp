#include "text/encoding_check.h"

#include <gtest/gtest.h>

#include "run/reading/text_file.h"
#include "support/memory_text.h"

#include <string>
#include <vector>

namespace henkan {
namespace {

using namespace std::string_literals;

// The verdict on `text`, fed in pieces of `piece` bytes, with or without
// the sixteen-at-a-time path; broken bytes counted where it is broken in
// both encodings, in the same pieces.
Verdict verdict(const std::string& text, Encoding expected, std::size_t piece, bool ascii_blocks) {
  EncodingCheck check(expected, ascii_blocks);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    check.add(std::string_view(text).substr(at, piece));
  }
  if (check.finish() != Verdict::broken_in_both) {
    return check.finish();
  }
  BrokenBytes broken;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    broken.add(std::string_view(text).substr(at, piece));
  }
  return broken.choose(expected);
}

// 日本語のメモ and 日本語のテキストです。 in both encodings.
const std::string memo_utf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\xA1\xE3\x83\xA2";
const std::string text_sjis =
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xC5\x82\xB7\x81\x42";
const std::string text_utf8 =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x81\xA7"
    "\xE3\x81\x99\xE3\x80\x82";

struct Case {
  const char* what;
  std::string text;
  Verdict expecting_sjis;
  Verdict expecting_utf8;
};

const Verdict sjis = Verdict::shift_jis;
const Verdict utf8 = Verdict::utf8;
const Verdict euc = Verdict::euc_jp;

// 会議のお知らせ。 and 議事録 in EUC-JP: valid Shift-JIS too, but with kana
// (A4 xx) and, read as Shift-JIS, a user-defined code (F6 CF).
const std::string notice_euc = "\xB2\xF1\xB5\xC4\xA4\xCE\xA4\xAA\xC3\xCE\xA4\xE9\xA4\xBB\xA1\xA3";
const std::string minutes_euc = "\xB5\xC4\xBB\xF6\xCF\xBF";

// お知らせ in UTF-8 is valid Shift-JIS too.
const std::string notice_utf8 = "\xE3\x81\x8A\xE7\x9F\xA5\xE3\x82\x89\xE3\x81\x9B";

std::vector<Case> cases() {
  const std::string megabyte_of_ascii(1 << 20, 'a');
  return {
      {"empty", "", sjis, utf8},
      {"ASCII only", "plain text\r\nand more\r\n", sjis, utf8},
      {"Shift-JIS", text_sjis + "\r\n" + text_sjis + "\r\n", sjis, sjis},
      {"UTF-8", text_utf8 + "\r\n" + text_utf8 + "\r\n", utf8, utf8},
      {"UTF-8 that is also valid Shift-JIS", memo_utf8 + "\n", utf8, utf8},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + text_utf8 + "\r\n", utf8, utf8},
      {"a UTF-8 mark alone", "\xEF\xBB\xBF", utf8, utf8},
      // Expecting UTF-8 the mark is no text, and the rest decides.
      {"UTF-8 with a mark and Shift-JIS after it", "\xEF\xBB\xBF" + text_sjis, utf8, sjis},
      {"UTF-16 LE with a mark", "\xFF\xFEh\0i\0\r\0\n\0"s, Verdict::utf16, Verdict::utf16},
      {"UTF-16 BE with a mark", "\xFE\xFF\0h\0i\0\r\0\n"s, Verdict::utf16, Verdict::utf16},
      {"half-width kana only: valid Shift-JIS, not UTF-8", "\xB1\xB2\xB3\r\n", sjis, sjis},
      // ﾃｽﾄｱ reads as UTF-8 ýı: ı is no Latin-1 character
      {"half-width kana that form UTF-8 beyond Latin-1", "\xC3\xBD\xC4\xB1\r\n", sjis, sjis},
      // Café 25°C is valid Shift-JIS too, as ﾃｩ and ﾂｰ
      {"UTF-8 of Latin-1 characters", "Caf\xC3\xA9 25\xC2\xB0" "C\r\n", utf8, utf8},
      // U+0081 and @, or ﾂ and a full-width blank
      {"UTF-8 of a C1 control, valid Shift-JIS", "a\xC2\x81\x40\r\n", sjis, sjis},
      // ß and a line end: 9F pairs with no second byte
      {"UTF-8 of two-byte characters, not Shift-JIS", "Stra\xC3\x9F\n", utf8, utf8},
      {"Shift-JIS with an invalid UTF-8 byte only", "\x82\xA0\r\n", sjis, sjis},
      {"Shift-JIS with a broken pair", text_sjis + "\x82\x7F\r\n" + text_sjis, sjis, sjis},
      {"Shift-JIS cut inside its last character", text_sjis.substr(0, text_sjis.size() - 1), sjis, sjis},
      {"Shift-JIS with a first byte before a line end", text_sjis + "\x81\r\n", sjis, sjis},
      {"UTF-8 with one stray byte", text_utf8 + "\xFF\r\n" + text_utf8, utf8, utf8},
      // Both broken once, by the FF: UTF-8 holds characters of three bytes
      {"UTF-8 valid as Shift-JIS, then a stray byte", notice_utf8 + "\xFF\r\n", utf8, utf8},
      {"UTF-8 cut inside its last character", text_utf8 + "\n" + text_utf8.substr(0, text_utf8.size() - 1),
       utf8, utf8},
      {"UTF-8 with a surrogate", "a\xED\xA0\x80" + text_utf8, utf8, utf8},
      // Both broken once, and no character of three bytes: the run's own
      {"one byte broken in both", "a\xFF" "b", sjis, utf8},
      // An unassigned Shift-JIS pair breaks it once, as 85 breaks UTF-8 and EUC-JP once: the run's own
      {"an unassigned Shift-JIS pair", "x\x85\x40y", sjis, utf8},
      {"UTF-8 whose first character of three bytes comes after 1 MB", megabyte_of_ascii + text_utf8, utf8, utf8},
      {"Shift-JIS whose first double-byte character comes after 1 MB", megabyte_of_ascii + text_sjis, sjis, sjis},
      {"UTF-8 broken after 1 MB", text_utf8 + megabyte_of_ascii + "\xFF", utf8, utf8},
      {"Shift-JIS broken after 1 MB", text_sjis + megabyte_of_ascii + "\x85\x40", sjis, sjis},
      {"EUC-JP with kana, valid Shift-JIS too", notice_euc + "\r\n", euc, euc},
      {"EUC-JP of kanji only that reads as a user-defined Shift-JIS code", minutes_euc + "\r\n", euc, euc},
      {"EUC-JP with half-width katakana after 8E", notice_euc + "\x8E\xB1\x8E\xB2\r\n", euc, euc},
      {"EUC-JP with a JIS X 0212 character", notice_euc + "\x8F\xB0\xA1\r\n", euc, euc},
      // FF breaks both once: the kana decide
      {"EUC-JP with a stray byte", notice_euc + "\xFF\r\n", euc, euc},
      {"EUC-JP whose first kana comes after 1 MB", megabyte_of_ascii + minutes_euc + notice_euc, euc, euc},
      {"Shift-JIS that is no EUC-JP: its kana", text_sjis + notice_euc, sjis, sjis},
  };
}

TEST(EncodingCheck, NamesTextPlainlyInAnotherEncoding) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check_encoding(c.text, Encoding::shift_jis), c.expecting_sjis);
    EXPECT_EQ(check_encoding(c.text, Encoding::utf8), c.expecting_utf8);
  }
}

TEST(EncodingCheck, GivesTheSameVerdictWhereverTheTextIsCutAndWhicheverPathItTakes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    std::vector<std::size_t> pieces = {1, 2, 3, 7, 16, 17, 4096};
    if (c.text.size() > 100'000) {
      pieces = {3, 4096};  // the megabyte cases
    }
    for (std::size_t piece : pieces) {
      for (bool ascii_blocks : {true, false}) {
        EXPECT_EQ(verdict(c.text, Encoding::shift_jis, piece, ascii_blocks), c.expecting_sjis) << piece;
        EXPECT_EQ(verdict(c.text, Encoding::utf8, piece, ascii_blocks), c.expecting_utf8) << piece;
      }
    }
  }
}

// The check's own verdict on `text` in pieces of `piece` bytes, broken
// texts not told apart by their broken bytes.
Verdict check_verdict(const std::string& text, std::size_t piece, bool ascii_blocks) {
  EncodingCheck check(Encoding::shift_jis, ascii_blocks);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    check.add(std::string_view(text).substr(at, piece));
  }
  return check.finish();
}

// Every pair of bytes after a first byte, at every place of a block of 64
// bytes and across its end, among Japanese text of every kind of row: the
// path that takes the text 64 bytes at a time (where the processor has
// AVX2) and 16, and the byte at a time path agree, on the whole text and
// cut in pieces.
TEST(EncodingCheck, TellsEveryPairOfShiftJisAlikeWhereverItStands) {
  // あ (82 A0, which no UTF-8 or EUC-JP text begins with), then kanji of
  // full rows, 一 (88 EA), 、 (81 41), カ (83 4A), ASCII and ｱ.
  const std::string start = "\x82\xA0\x8A\xBF\x8E\x9A\x88\xEA\x81\x41\x83\x4A" "ab\xB1";
  const std::string filler = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xC5\x82\xB7";
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned trail = 0x00; trail <= 0xFF; ++trail) {
      // Places around the first block's end and the second's start.
      for (std::size_t place : {std::size_t{50}, std::size_t{61}, std::size_t{62}, std::size_t{63}, std::size_t{64},
                                std::size_t{65}, std::size_t{127}}) {
        std::string text = start;
        while (text.size() < place) {
          text += text.size() + 2 <= place ? filler.substr(0, 2) : "a";
        }
        text += static_cast<char>(lead);
        text += static_cast<char>(trail);
        while (text.size() < 200) {
          text += filler;
        }
        for (std::size_t piece : {text.size(), std::size_t{70}}) {
          ASSERT_EQ(check_verdict(text, piece, true), check_verdict(text, piece, false))
              << std::hex << lead << " " << trail << " at " << std::dec << place << ", pieces of " << piece;
        }
      }
    }
  }
}

TEST(EncodingCheck, StopsLookingOnceTheVerdictCannotChange) {
  EncodingCheck marked(Encoding::shift_jis);
  marked.add("\xFF\xFE");
  EXPECT_TRUE(marked.decided());

  EncodingCheck broken_in_both(Encoding::utf8);
  broken_in_both.add(text_utf8 + "\xFF" + text_sjis);
  EXPECT_TRUE(broken_in_both.decided());
  EXPECT_EQ(broken_in_both.finish(), Verdict::broken_in_both);

  // Shift-JIS that is not UTF-8 may still break: it is looked at to its end.
  EncodingCheck valid_so_far(Encoding::shift_jis);
  valid_so_far.add(text_sjis);
  EXPECT_FALSE(valid_so_far.decided());
  EXPECT_FALSE(valid_so_far.decided_unless_broken());

  // UTF-8 expecting Shift-JIS stays UTF-8 unless it breaks, which
  // converting it shows.
  EncodingCheck other_encoding(Encoding::shift_jis);
  other_encoding.add(text_utf8);
  EXPECT_FALSE(other_encoding.decided());
  EXPECT_TRUE(other_encoding.decided_unless_broken());
}

// Counted left to right, each encoding on its own.
TEST(BrokenBytes, CountsEachEncodingsBrokenBytes) {
  const struct {
    const char* what;
    std::string text;
    std::uint64_t utf8;
    std::uint64_t shift_jis;
  } cases[] = {
      {"none", "plain\r\n", 0, 0},
      {"single bytes no encoding has", "\x80\xA0\xFD\xFE\xFF", 5, 5},
      {"a first byte whose next byte is no second byte", "\x82\x7F", 1, 1},
      // 85 begins no character; 40 is read afresh, as ASCII
      {"an unassigned double-byte code", "x\x85\x40y", 1, 1},
      {"a first byte at the end", "a\x82", 1, 1},
      {"a UTF-8 character cut by the end", "\xE3\x81", 2, 0},
      {"a UTF-8 character cut by ASCII", "\xE3\x81" "A", 2, 0},
      {"a UTF-8 character cut by the end, four bytes", "\xF0\x9F\x98", 3, 1},
      {"a surrogate: each byte afresh", "\xED\xA0\x80", 3, 1},
      {"an overlong form", "\xC0\xAF", 2, 0},
      {"UTF-8 Japanese as Shift-JIS", text_utf8, 0, 4},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
      BrokenBytes broken;
      for (std::size_t at = 0; at < c.text.size(); at += piece) {
        broken.add(std::string_view(c.text).substr(at, piece));
      }
      EXPECT_EQ(broken.utf8(), c.utf8) << c.what << ", in pieces of " << piece;
      EXPECT_EQ(broken.shift_jis(), c.shift_jis) << c.what << ", in pieces of " << piece;
    }
  }
}

// In EUC-JP every byte 80 or above that begins no character counts 1, and
// the walk goes on at the byte after it.
TEST(BrokenBytes, CountsEucJpsBrokenBytesAByteAtATime) {
  const struct {
    const char* what;
    std::string text;
    std::uint64_t euc_jp;
  } cases[] = {
      {"none", "plain\r\n" + notice_euc + "\x8E\xB1\x8F\xB0\xA1", 0},
      {"a byte no pair begins with", "x\x85\x40y", 1},
      {"a first byte before ASCII", "\xA4" "a", 1},
      {"8E before a byte past DF, which is a first byte at the end", "\x8E\xE0", 2},
      // JIS row 9 has no character: A9 counts, and A1 alone at the end too
      {"an unassigned pair", "\xA9\xA1", 2},
      {"8F cut by the end", "\x8F\xB0", 1},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
      BrokenBytes broken;
      for (std::size_t at = 0; at < c.text.size(); at += piece) {
        broken.add(std::string_view(c.text).substr(at, piece));
      }
      EXPECT_EQ(broken.euc_jp(), c.euc_jp) << c.what << ", in pieces of " << piece;
    }
  }
}

// 上不」《＊－会 and CR LF, without a mark: each of its characters but
// the last holds a byte 0A or 0D, and 会 a 1A.
const std::string wide_utf16le = "\x0A\x4E\x0D\x4E\x0D\x30\x0A\x30\x0A\xFF\x0D\xFF\x1A\x4F\x0D\x00\x0A\x00"s;
const std::string wide_utf16be = "\x4E\x0A\x4E\x0D\x30\x0D\x30\x0A\xFF\x0A\xFF\x0D\x4F\x1A\x00\x0D\x00\x0A"s;

TEST(WideCheck, TellsUtf16AndUtf32WithoutAMarkFromBytesWithAStrayZero) {
  using Found = WideCheck::Found;
  auto utf32 = [](const std::string& utf16le, bool little) {
    std::string text;
    for (std::size_t i = 0; i + 1 < utf16le.size(); i += 2) {
      text += little ? utf16le.substr(i, 2) + "\0\0"s : "\0\0"s + utf16le[i + 1] + utf16le[i];
    }
    return text;
  };
  const struct {
    const char* what;
    std::string bytes;
    Found found;
  } cases[] = {
      {"UTF-16 LE, CR LF", wide_utf16le + wide_utf16le, Found::utf16le},
      {"UTF-16 BE, CR LF", wide_utf16be + wide_utf16be, Found::utf16be},
      {"UTF-16 LE, LF only", "a\0b\0\n\0c\0\n\0"s, Found::utf16le},
      {"UTF-32 LE", utf32(wide_utf16le, true), Found::utf32le},
      {"UTF-32 BE", utf32(wide_utf16le, false), Found::utf32be},
      {"UTF-32 past U+10FFFF", "a\0\0\0\0\0\x11\0"s, Found::none},
      // U+0000 is no text; one zero byte is not enough to tell
      {"UTF-16 LE holding U+0000", "a\0\0\0b\0"s, Found::none},
      // Each would pass but for the rule its row names.
      {"a byte text's CR LF puts a byte 0A at an odd offset", "\x82\xA0\r\na\0b\0"s, Found::none},
      {"zero bytes beside Shift-JIS lead bytes make C1 controls", "\x82\x00\x82\x00\n\x00"s, Found::none},
      {"one stray zero byte is not enough", "abc\0de"s, Found::none},
      {"a ZIP's signature: no line end", "PK\x03\x04\x14\x00\x06\x00\x08\x00"s, Found::none},
      {"UTF-16 LE with a lone surrogate", "a\0\x00\xD8\r\0\n\0"s, Found::none},
      {"an odd length", "a\0b\0c"s, Found::none},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      WideCheck check;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        check.add(std::string_view(c.bytes).substr(at, piece));
      }
      EXPECT_EQ(check.finish(), c.found) << c.what << ", in pieces of " << piece;
    }
  }
}

// ISO-2022-JP's escapes are found however the reads cut them, and only
// the three that begin its Japanese.
TEST(JisEscapes, FindsAnEscapeWhereverTheReadsCutIt) {
  const struct {
    std::string bytes;
    bool seen;
  } cases[] = {
      {"ab\x1B$Bcd", true},
      {"\x1B$@", true},
      {"x\x1B(I1", true},
      {"\x1B(B plain \x1B(J text", false},  // ASCII and JIS-Roman only: no Japanese
      {"\x1B$\x1B$", false},
      {"\x1B\x1B$B", true},
      {"\x1B$", false},
  };
  for (const auto& c : cases) {
    // Every way of cutting the bytes in three.
    for (std::size_t first = 0; first <= c.bytes.size(); ++first) {
      for (std::size_t second = first; second <= c.bytes.size(); ++second) {
        JisEscapes escapes;
        escapes.add(std::string_view(c.bytes).substr(0, first));
        escapes.add(std::string_view(c.bytes).substr(first, second - first));
        escapes.add(std::string_view(c.bytes).substr(second));
        EXPECT_EQ(escapes.seen(), c.seen) << c.bytes << " cut at " << first << " and " << second;
      }
    }
  }
}

// A UTF-8 mark is dropped only where asked, however the reads cut it.
TEST(MarkDroppingSource, DropsTheMarkAtTheStartOnly) {
  const struct {
    const char* name;
    std::string file;
    bool drop_mark;
    std::string text;
  } cases[] = {
      {"a mark dropped", "\xEF\xBB\xBF" + text_utf8, true, text_utf8},
      {"a mark kept", "\xEF\xBB\xBF" + text_utf8, false, "\xEF\xBB\xBF" + text_utf8},
      {"a mark alone", "\xEF\xBB\xBF", true, ""},
      {"a mark later is text", "a\xEF\xBB\xBF", true, "a\xEF\xBB\xBF"},
      {"no mark", text_sjis, true, text_sjis},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{3}, std::size_t{4096}}) {
      StringSource bytes(c.file, {piece});
      MarkDroppingSource source(bytes, c.drop_mark);
      TextReader reader(source);
      std::string text;
      std::string_view line;
      while (*reader.next_line(line)) {
        text += line;
      }
      EXPECT_EQ(text, c.text) << c.name << ", in pieces of " << piece;
    }
  }
}

// The bytes left out are gone whatever size the reads are and however
// the source cuts them; the rest comes as it was.
TEST(SkippingSource, LeavesOutItsBytesHoweverTheReadsCutThem) {
  const std::string text = "title\r\nbody\r\nmore\r\n";
  const struct {
    TextRange left_out;
    std::string rest;
  } cases[] = {
      {{0, 7}, "body\r\nmore\r\n"},
      {{7, 13}, "title\r\nmore\r\n"},
      {{13, 19}, "title\r\nbody\r\n"},
      {{0, 0}, text},
      {{5, 100}, "title"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      for (std::size_t asked : {std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
        StringSource bytes(text, {piece});
        SkippingSource source(bytes, c.left_out);
        std::string got;
        char buffer[64];
        for (;;) {
          Result<std::size_t> read = source.read(buffer, asked);
          ASSERT_TRUE(read.ok());
          if (*read == 0) {
            break;
          }
          got.append(buffer, *read);
        }
        EXPECT_EQ(got, c.rest) << c.left_out.from << "-" << c.left_out.to << ", pieces of " << piece << ", reads of "
                               << asked;
      }
    }
  }
}

}  // namespace
}  // namespace henkan
