#include "text/encoding_check.h"

#include <gtest/gtest.h>

#include "run/text_file.h"
#include "support/memory_text.h"

#include <string>
#include <vector>

namespace henkan {
namespace {

using namespace std::string_literals;

// The verdict on `text`, fed in pieces of `piece` bytes, with or without
// the sixteen-at-a-time path.
Verdict verdict(const std::string& text, Encoding expected, std::size_t piece, bool ascii_blocks) {
  EncodingCheck check(expected, ascii_blocks);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    check.add(std::string_view(text).substr(at, piece));
  }
  return check.finish();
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

std::vector<Case> cases() {
  const std::string megabyte_of_ascii(1 << 20, 'a');
  return {
      {"empty", "", Verdict::as_expected, Verdict::as_expected},
      {"ASCII only", "plain text\r\nand more\r\n", Verdict::as_expected, Verdict::as_expected},
      {"Shift-JIS", text_sjis + "\r\n" + text_sjis + "\r\n", Verdict::as_expected, Verdict::shift_jis},
      {"UTF-8", text_utf8 + "\r\n" + text_utf8 + "\r\n", Verdict::utf8, Verdict::as_expected},
      {"UTF-8 that is also valid Shift-JIS", memo_utf8 + "\n", Verdict::utf8, Verdict::as_expected},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + text_utf8 + "\r\n", Verdict::utf8, Verdict::as_expected},
      {"a UTF-8 mark alone", "\xEF\xBB\xBF", Verdict::utf8, Verdict::as_expected},
      {"UTF-8 with a mark and Shift-JIS after it", "\xEF\xBB\xBF" + text_sjis, Verdict::utf8, Verdict::shift_jis},
      {"UTF-16 LE with a mark", "\xFF\xFEh\0i\0\r\0\n\0"s, Verdict::utf16, Verdict::utf16},
      {"UTF-16 BE with a mark", "\xFE\xFF\0h\0i\0\r\0\n"s, Verdict::utf16, Verdict::utf16},
      // C3 83 41: valid UTF-8 of a two-byte character, and valid Shift-JIS
      {"Shift-JIS half-width kana that form UTF-8", "\xC3\x83\x41\r\n", Verdict::as_expected, Verdict::as_expected},
      // ß and a line end: 9F pairs with no second byte
      {"UTF-8 of two-byte characters, not Shift-JIS", "Stra\xC3\x9F\n", Verdict::utf8, Verdict::as_expected},
      {"Shift-JIS with a broken byte", text_sjis + "\x81\r\n", Verdict::as_expected, Verdict::as_expected},
      {"Shift-JIS with an invalid UTF-8 byte only", "\x82\xA0\r\n", Verdict::as_expected, Verdict::shift_jis},
      {"UTF-8 cut inside its last character", text_utf8 + "\n" + text_utf8.substr(0, text_utf8.size() - 1),
       Verdict::as_expected, Verdict::as_expected},
      {"UTF-8 with a surrogate", "a\xED\xA0\x80" + text_utf8, Verdict::as_expected, Verdict::as_expected},
      {"UTF-8 whose first character of three bytes comes after 1 MB", megabyte_of_ascii + text_utf8,
       Verdict::utf8, Verdict::as_expected},
      {"Shift-JIS whose first double-byte character comes after 1 MB", megabyte_of_ascii + text_sjis,
       Verdict::as_expected, Verdict::shift_jis},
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

TEST(EncodingCheck, StopsLookingOnceTheVerdictCannotChange) {
  EncodingCheck expecting_sjis(Encoding::shift_jis);
  expecting_sjis.add(text_sjis.substr(0, 4));
  EXPECT_TRUE(expecting_sjis.decided());

  EncodingCheck expecting_utf8(Encoding::utf8);
  expecting_utf8.add(text_utf8 + "\n" + text_utf8 + " 1\n");
  EXPECT_TRUE(expecting_utf8.decided());
  EXPECT_EQ(expecting_utf8.finish(), Verdict::as_expected);

  EncodingCheck valid_so_far(Encoding::shift_jis);
  valid_so_far.add(text_utf8);
  EXPECT_FALSE(valid_so_far.decided());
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

}  // namespace
}  // namespace henkan
