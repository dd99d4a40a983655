// Text is read from whatever encoding it is saved in, and written in the
// run's; a character the run's encoding lacks is named, never guessed.
#include <algorithm>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

using namespace std::string_literals;

const std::string mark = "\xEF\xBB\xBF";

class Utf8Run : public Run {
 protected:
  void SetUp() override {
    Run::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    write_settings_text(settings_text("UTF-8"));
    write("prog/設定/head.txt", mark + crlf("<html>\n<body>"));
    write("prog/設定/foot.txt", mark + crlf("</body>\n</html>\n"));
    write("prog/設定/rules.txt", mark + crlf("@BEFORE\n&\n@AFTER\n&amp;\n@END\n@BEFORE\nあ\n@AFTER\nア\n@END\n"
                                             "@BEFORE\n\\n\n@AFTER\n<br>\n@END\n"));
  }

  static std::string settings_text(const std::string& encoding) {
    const std::vector<std::string> values = {"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "out\\"};
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
      text += settings_keys[k] + "\n" + values[k] + "\n";
    }
    return text + "@文字コード\n" + encoding + "\n";
  }

  // The page around `body`: the header's mark stays, the footer's goes.
  static std::string utf8_page(const std::string& body) {
    return mark + crlf("<html>\n<body>\n" + body + "\n</body>\n</html>\n");
  }
};

TEST_F(Utf8Run, ConvertsUtf8TextWithOrWithoutAByteOrderMark) {
  write("data/a.txt", mark + crlf("あ & b\n"));
  write("data/b.txt", crlf("いあ\nはい\n"));

  RunResult result = run({"data/a.txt", "data/b.txt"});

  expect_success(result);
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", utf8_page("ア &amp; b<br>\n")},
                                               {"b.html", utf8_page("いア<br>\nはい<br>\n")}}));
}

TEST_F(Utf8Run, ConvertsShiftJisInputsIntoUtf8) {
  write("data/a.txt", crlf("あ\n"));
  write("data/s.txt", dos("シフトJISのあ\n"));

  RunResult result = run({"data/a.txt", "data/s.txt"});

  expect_success(result);
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", utf8_page("ア<br>\n")},
                                               {"s.html", utf8_page("シフトJISのア<br>\n")}}));
}

TEST_F(Utf8Run, ReportsShiftJisBytesThatAreNoText) {
  write("data/a.txt", crlf("あ\n"));
  write("data/s.txt", dos("シフトJIS\n") + "\x80\r\n");

  RunResult result = run({"data/a.txt", "data/s.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the input {data/s.txt}, line 2: the bytes 80 are no Shift-JIS "
                                            "character; the output file {data/out/s.html} was neither created nor "
                                            "changed\n"));
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", utf8_page("ア<br>\n")}}));
}

TEST_F(Utf8Run, ReportsShiftJisThatBreaksLate) {
  std::string sjis_lines;
  for (int i = 0; i < 40000; ++i) {
    sjis_lines += sjis("シフトJISのテキスト\n");
  }
  // A first byte before a byte that cannot follow it: broken as Shift-JIS
  // once, as UTF-8 at every kana, so Shift-JIS with a broken byte, which is
  // never written into a UTF-8 page.
  write("prog/設定/rules.txt", rules_file({}));
  write("data/b.txt", sjis_lines + "\x82\x20\n");
  write("data/out/b.html", "earlier");

  RunResult result = run({"data/b.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the input {data/b.txt}, line 40001: the bytes 82 are no "
                                            "Shift-JIS character; the output file {data/out/b.html} was neither "
                                            "created nor changed\n"));
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"b.html", "earlier"}}));
}

TEST_F(Utf8Run, TakesTheEncodingsNameInAnyForm) {
  for (std::string name : {"utf8", "Utf-8", "UTF_8"}) {
    SCOPED_TRACE(name);
    write_settings_text(settings_text(name));
    write("data/a.txt", crlf("あ\n"));

    RunResult result = run({"data/a.txt"});

    expect_success(result);
    EXPECT_EQ(read("data/out/a.html"), utf8_page("ア<br>\n"));
  }
}

TEST_F(Utf8Run, RefusesAnEncodingItDoesNotKnow) {
  write_settings_text(settings_text("EUC-JP"));
  write("data/a.txt", crlf("あ\n"));

  RunResult result = run({"data/a.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the settings file {prog/設定/基本設定.ini} sets @文字コード to "
                                            "EUC-JP: it takes UTF-8 or Shift_JIS\n"));
  EXPECT_EQ(files("data"), (Sandbox::Files{{"a.txt", crlf("あ\n")}}));
}

struct SavedOtherwise {
  const char* what;
  std::string file;   // in the sandbox
  std::string bytes;  // written there
};

// A Shift-JIS run reads every file from whatever it is saved in, and writes
// the bytes it writes for the same text saved as Shift-JIS.
TEST_F(Run, ReadsFilesSavedInAnyEncoding) {
  auto utf16le = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  auto utf16be = [](const std::u16string& text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) {
      bytes += static_cast<char>(unit >> 8);
      bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
  };
  const std::vector<SavedOtherwise> cases = {
      {"a UTF-8 input", "data/b.txt", crlf("日本語 <b>\n")},
      {"a UTF-8 input with a mark", "data/b.txt", mark + crlf("日本語 <b>\n")},
      {"a UTF-16 LE input", "data/b.txt", utf16le(u"日本語 <b>\r\n")},
      {"a UTF-16 BE input", "data/b.txt", utf16be(u"日本語 <b>\r\n")},
      {"a UTF-8 header template", "prog/設定/head.txt", crlf("<html>\n<body>")},
      {"a UTF-16 footer template", "prog/設定/foot.txt", utf16le(u"</body>\r\n</html>\r\n")},
      {"a UTF-16 rules file", "prog/設定/rules.txt",
       utf16le(u"@BEFORE\r\n&\r\n@AFTER\r\n&amp;\r\n@END\r\n@BEFORE\r\n<\r\n@AFTER\r\n&lt;\r\n@END\r\n"
               u"@BEFORE\r\n>\r\n@AFTER\r\n&gt;\r\n@END\r\n@BEFORE\r\n\\n\r\n@AFTER\r\n<br>\r\n@END\r\n")},
      {"a UTF-8 settings file with a mark", "prog/設定/基本設定.ini",
       mark + crlf(settings_keys[0] + "\nhtml\n" + settings_keys[1] + "\n設定\\head.txt\n" + settings_keys[2] +
                   "\n設定\\foot.txt\n" + settings_keys[3] + "\n設定\\rules.txt\n" + settings_keys[4] + "\nout\\\n")},
  };
  for (const SavedOtherwise& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write("data/a.txt", dos("a\n"));
    write("data/b.txt", dos("日本語 <b>\n"));
    write(c.file, c.bytes);

    RunResult result = run({"data/a.txt", "data/b.txt"});

    expect_success(result);
    EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", page("a<br>\n")}, {"b.html", page("日本語 &lt;b&gt;<br>\n")}}));
    if (HasFailure()) {
      return;
    }
  }
}

// The verdict on what a file is saved in is taken on the whole text,
// however late the text shows it: an output depends only on the whole
// file, not on where the reading looked first.
TEST_F(Run, TakesTheWholeTextsVerdictHoweverLateItComes) {
  std::string utf8_lines;
  std::string ascii_lines;
  // Over 4 MiB, so that the text is converted ahead on a thread of its own.
  for (int i = 0; i < 160000; ++i) {
    utf8_lines += "日本語のテキスト " + std::to_string(i) + "\n";
    ascii_lines += "plain text " + std::to_string(i) + "\n";
  }
  const struct {
    const char* what;
    std::string bytes;  // data/b.txt
    std::string body;   // its page's body, UTF-8 text before the run's rules; empty: the bytes as they are
    std::string errors;  // empty: converted
  } cases[] = {
      {"UTF-8 after megabytes of ASCII is converted", crlf(ascii_lines + "あ\n"), ascii_lines + "あ\n", ""},
      // Its reads cut characters (byte 262144 is inside one).
      {"UTF-8 for megabytes is converted", crlf(utf8_lines), utf8_lines, ""},
      // Broken in both, but far less as UTF-8: never written as Shift-JIS.
      {"UTF-8 for megabytes, then a Shift-JIS kana: skipped", crlf(utf8_lines) + sjis("あ") + "\r\n", "",
       "henkan: the input {data/b.txt}, line 160001: the bytes 82 are no UTF-8 character; the output file "
       "{data/out/b.html} was neither created nor changed\n"},
      // The emoji, which Shift-JIS lacks, is met before the text shows
      // itself as Shift-JIS: broken bytes of the run's own encoding, kept.
      {"UTF-8 with an emoji, then Shift-JIS after megabytes: Shift-JIS as it is",
       crlf("😀\n" + ascii_lines) + sjis("あいう") + "\r\n", "", ""},
      // Read as it is while the whole is checked on the side.
      {"Shift-JIS at the start, megabytes of UTF-8 after it: skipped",
       sjis("あ") + "\r\n" + crlf(ascii_lines + utf8_lines), "",
       "henkan: the input {data/b.txt}, line 1: the bytes 82 are no UTF-8 character; the output file "
       "{data/out/b.html} was neither created nor changed\n"},
      // ISO-2022-JP's escapes are valid in every byte encoding: one late
      // in the text makes it ISO-2022-JP, and its other bytes broken.
      {"UTF-8 for megabytes, then an ISO-2022-JP escape: skipped", crlf(utf8_lines) + "\x1B$B2q5D\x1B(B\r\n", "",
       "henkan: the input {data/b.txt}, line 1: the bytes E6 are no ISO-2022-JP character; the output file "
       "{data/out/b.html} was neither created nor changed\n"},
      {"Shift-JIS, megabytes of ASCII, then an ISO-2022-JP escape: skipped",
       sjis("あ") + "\r\n" + crlf(ascii_lines + ascii_lines) + "\x1B$B2q5D\x1B(B\r\n", "",
       "henkan: the input {data/b.txt}, line 1: the bytes 82 are no ISO-2022-JP character; the output file "
       "{data/out/b.html} was neither created nor changed\n"},
      {"a zero byte after megabytes of Shift-JIS: skipped", sjis("あ") + "\r\n" + crlf(ascii_lines + ascii_lines) + "\0"s,
       "", "henkan: skipped {data/b.txt}: not a text file (it holds a zero byte)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write("prog/設定/rules.txt", rules_file({{"\\n", "<br>"}}));
    write("data/b.txt", c.bytes);

    RunResult result = run({"data/b.txt"});

    if (!c.errors.empty()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.errors, with_paths_shown(c.errors));
      EXPECT_FALSE(exists("data/out/b.html"));
      continue;
    }
    expect_success(result);
    std::string body = c.body.empty() ? c.bytes : dos(c.body);
    // The newline rule's <br> before every line end, and one line end after
    // the text.
    std::string with_breaks;
    for (std::size_t from = 0, at; from < body.size(); from = at + 2) {
      at = body.find("\r\n", from);
      if (at == std::string::npos) {
        with_breaks += body.substr(from);
        break;
      }
      with_breaks += body.substr(from, at - from) + "<br>\r\n";
    }
    // Compared whole, shown only in part: the texts are megabytes.
    std::string expected = dos("<html>\n<body>\n") + with_breaks + dos("\n</body>\n</html>\n");
    EXPECT_TRUE(same_bytes(read("data/out/b.html"), expected));
    if (HasFailure()) {
      return;
    }
  }
}

// Each text is converted from what it is, or skipped with why: never a
// page of garbled bytes or of another encoding's bytes, in either run.
TEST_F(Utf8Run, ReadsEachTextAsWhatItIsOrSaysWhyNot) {
  const std::string notice = "お知らせ";  // valid Shift-JIS too, as UTF-8
  const std::string text = "テキスト";
  const std::string no_text_file = "skipped {data/b.txt}: not a text file (it holds a zero byte)\n";
  auto utf8_bytes = [](std::string line) { return "the bytes " + line + " are no UTF-8 character"; };
  auto sjis_bytes = [](std::string line) { return "the bytes " + line + " are no Shift-JIS character"; };
  // A page's body in the run's encoding, or what its one message says.
  struct Outcome {
    std::string body;
    std::string error = {};  // part of the message; empty: converted
  };
  const struct {
    const char* what;
    std::string bytes;
    Outcome shift_jis_run;
    Outcome utf8_run;
  } cases[] = {
      {"UTF-8 with one stray byte", crlf(notice + "です\n") + "\xFF\r\n",
       {"", "line 2: " + utf8_bytes("FF")}, {crlf(notice + "です<br>\n") + "\xFF<br>\r\n"}},
      {"UTF-8 that is valid Shift-JIS too", crlf(notice + "\n"),
       {dos(notice + "<br>\n")}, {crlf(notice + "<br>\n")}},
      {"UTF-8 valid as Shift-JIS, then a stray byte", notice + "\xFF\r\n",
       {"", "line 1: " + utf8_bytes("FF")}, {notice + "\xFF<br>\r\n"}},
      {"Shift-JIS cut inside its last character", dos(text + "\n") + "\x83",
       {dos(text + "<br>\n") + "\x83\r\n"}, {"", "line 2: " + sjis_bytes("83")}},
      {"Shift-JIS with a broken pair", sjis(text) + "\x82\x7F\r\n",
       {sjis(text) + "\x82\x7F<br>\r\n"}, {"", "line 1: " + sjis_bytes("82")}},
      {"half-width kana only", "\xB1\xB2\xB3\r\n", {"\xB1\xB2\xB3<br>\r\n"}, {crlf("ｱｲｳ<br>\n")}},
      {"half-width kana that read as UTF-8 beyond Latin-1", "\xC3\xBD\xC4\xB1\r\n",
       {"\xC3\xBD\xC4\xB1<br>\r\n"}, {crlf("ﾃｽﾄｱ<br>\n")}},
      {"UTF-8 of Latin-1 characters", crlf("Café 25°C\n"),
       {"", "line 1: "}, {crlf("Café 25°C<br>\n")}},
      {"UTF-16 with its mark", "\xFF\xFE" "a\0b\0\r\0\n\0"s, {dos("ab<br>\n")}, {crlf("ab<br>\n")}},
      {"PDF", "%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj\r\nstream\r\nx\x9C\x00\x01\r\n"s,
       {"", no_text_file}, {"", no_text_file}},
      {"ZIP: a spreadsheet", "PK\x03\x04\x14\x00\x06\x00\x08\x00"s, {"", no_text_file}, {"", no_text_file}},
      {"OLE: a 0x1A before the first zero", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00"s,
       {"", no_text_file}, {"", no_text_file}},
      {"PNG", "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s, {"", no_text_file}, {"", no_text_file}},
      {"a zero byte after the 0x1A that ends a text", "text\r\n\x1A\x00"s, {"", no_text_file}, {"", no_text_file}},
      {"UTF-16 with a U+0000", "\xFF\xFE" "a\0\0\0b\0"s, {"", no_text_file}, {"", no_text_file}},
      // A lone surrogate is named by its bytes as the file holds them.
      {"UTF-16 LE with a lone surrogate", "\xFF\xFE" "a\0\r\0\n\0\x00\xD8" "b\0"s,
       {"", "line 2: the bytes 00 D8 are no UTF-16 LE character"},
       {"", "line 2: the bytes 00 D8 are no UTF-16 LE character"}},
      {"UTF-16 BE with a lone surrogate", "\xFE\xFF" "\0a\xDC\x01\0b"s,
       {"", "line 1: the bytes DC 01 are no UTF-16 BE character"},
       {"", "line 1: the bytes DC 01 are no UTF-16 BE character"}},
      // Mail saved as text: 会議のお知らせ (ESC $ B … ESC ( B), ﾒｰﾙ as
      // ESC ( I and as SO … SI, ～ (row 1 cell 33) and ① (NEC's row 13).
      {"ISO-2022-JP",
       "\x1B$B2q5D$N$*CN$i$;\x1B(B <R&D>\r\n\x1B(I\x52\x30\x59\x1B(B \x0E\x52\x30\x59\x0F\r\n"
       "\x1B$B\x21\x41\x2D\x21\x1B(B\r\n",
       {dos("会議のお知らせ &lt;R&amp;D&gt;<br>\nﾒｰﾙ ﾒｰﾙ<br>\n～①<br>\n")},
       {crlf("会議のお知らせ &lt;R&amp;D&gt;<br>\nﾒｰﾙ ﾒｰﾙ<br>\n～①<br>\n")}},
      // Written by tools without a mark: 上不」《＊－会 and CR LF, whose bytes
      // hold 0A, 0D and 1A; a zero byte no longer means no text there.
      {"UTF-16 LE without a mark", "\x0A\x4E\x0D\x4E\x0D\x30\x0A\x30\x0A\xFF\x0D\xFF\x1A\x4F\x0D\x00\x0A\x00"s,
       {dos("上不」《＊－会<br>\n")}, {crlf("上不」《＊－会<br>\n")}},
      {"UTF-16 BE without a mark", "\x4E\x0A\x4E\x0D\x30\x0D\x30\x0A\xFF\x0A\xFF\x0D\x4F\x1A\x00\x0D\x00\x0A"s,
       {dos("上不」《＊－会<br>\n")}, {crlf("上不」《＊－会<br>\n")}},
      {"UTF-32 LE with its mark", "\xFF\xFE\0\0\x0A\x4E\0\0\x1A\x4F\0\0\r\0\0\0\n\0\0\0"s,
       {dos("上会<br>\n")}, {crlf("上会<br>\n")}},
      {"UTF-32 BE without a mark", "\0\0\x4E\x0A\0\0\x4F\x1A\0\0\0\r\0\0\0\n"s, {dos("上会<br>\n")},
       {crlf("上会<br>\n")}},
      {"UTF-32 BE with its mark and a surrogate", "\0\0\xFE\xFF\0\0\x4E\x0A\0\0\xD8\x00\0\0\0\n"s,
       {"", "line 1: the bytes 00 00 D8 00 are no UTF-32 BE character"},
       {"", "line 1: the bytes 00 00 D8 00 are no UTF-32 BE character"}},
      {"UTF-32 LE with a character Shift-JIS lacks", "\x0A\x4E\0\0\xB7\x0B\x02\0\r\0\0\0\n\0\0\0"s,
       // Named by its code point: a redirected Windows stream shows 𠮷 as '?'.
       {"", "(U+20BB7) has no Shift-JIS form"}, {crlf("上𠮷<br>\n")}},
      {"a Shift-JIS text with one stray zero byte", sjis(text) + "\r\n\0"s + sjis(text) + "\r\n",
       {"", no_text_file}, {"", no_text_file}},
      // Kana and combining marks, as macOS writes them: ガイドブック, composed
      // where the run is Shift-JIS.
      {"decomposed kana", "\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xA4\xE3\x83\x88\xE3\x82\x99\xE3\x83\x95\xE3\x82\x99"
                          "\xE3\x83\x83\xE3\x82\xAF\r\n",
       {dos("ガイドブック<br>\n")},
       {"\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xA4\xE3\x83\x88\xE3\x82\x99\xE3\x83\x95\xE3\x82\x99"
        "\xE3\x83\x83\xE3\x82\xAF<br>\r\n"}},
      // From a Linux server: 会議のお知らせ。 and 議事録 in EUC-JP, which read
      // as valid Shift-JIS too, and ﾒｰﾙ after 8E.
      {"EUC-JP", "\xB2\xF1\xB5\xC4\xA4\xCE\xA4\xAA\xC3\xCE\xA4\xE9\xA4\xBB\xA1\xA3 <R&D>\n"
                 "\xB5\xC4\xBB\xF6\xCF\xBF \x8E\xD2\x8E\xB0\x8E\xD9 \xA1\xC1\xAD\xA1\n",
       {dos("会議のお知らせ。 &lt;R&amp;D&gt;<br>\n議事録 ﾒｰﾙ ～①<br>\n")},
       {crlf("会議のお知らせ。 &lt;R&amp;D&gt;<br>\n議事録 ﾒｰﾙ ～①<br>\n")}},
      {"EUC-JP of kanji only", "\xB5\xC4\xBB\xF6\xCF\xBF\n", {dos("議事録<br>\n")}, {crlf("議事録<br>\n")}},
      // The known limits the README names: 漢字 in UTF-16 LE without a mark
      // holds no zero byte and reads as the bytes "oW[; 速達 in EUC-JP is
      // valid UTF-8 of Latin-1, ®ã.
      {"one line of UTF-16 without a zero byte, read as bytes", "\x22\x6F\x57\x5B",
       {"\"oW[\r\n"}, {"\"oW[\r\n"}},
      {"EUC-JP that is valid UTF-8, read as UTF-8", "\xC2\xAE\xC3\xA3\n",
       {"", "(U+00AE) has no Shift-JIS form"}, {crlf("®ã<br>\n")}},
      // glibc's EUC-JP, as Linux servers save it, writes ～ (U+FF5E) in
      // JIS X 0212: 9時～17時.
      {"EUC-JP with the tilde of JIS X 0212", "9\xBB\xFE\x8F\xA2\xB7" "17\xBB\xFE\n",
       {dos("9時～17時<br>\n")}, {crlf("9時～17時<br>\n")}},
      {"EUC-JP with a JIS X 0212 character", "\xA4\xA2\n\x8F\xB0\xA1\n",
       {"", "line 2: the supplementary kanji (JIS X 0212) 8F B0 A1 cannot be read"},
       {"", "line 2: the supplementary kanji (JIS X 0212) 8F B0 A1 cannot be read"}},
      {"ISO-2022-JP with a byte of eight bits", "\x1B$B2q5D\x1B(B\r\nab\xE9\r\n",
       {"", "line 2: the bytes E9 are no ISO-2022-JP character"},
       {"", "line 2: the bytes E9 are no ISO-2022-JP character"}},
      {"ISO-2022-JP with an escape it does not know", "\x1B$B2q5D\x1B(B\r\n\x1B$(Q\x21\x21\r\n",
       {"", "line 2: the bytes 1B 24 are no ISO-2022-JP character"},
       {"", "line 2: the bytes 1B 24 are no ISO-2022-JP character"}},
  };
  for (const auto& c : cases) {
    for (bool utf8_run : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (utf8_run ? ", UTF-8 run" : ", Shift-JIS run"));
      TearDown();
      SetUp();
      write_settings_text(settings_text(utf8_run ? "UTF-8" : "Shift_JIS"));
      write("prog/設定/head.txt", crlf("<html>\n<body>"));
      write("prog/設定/foot.txt", crlf("</body>\n</html>\n"));
      write("prog/設定/rules.txt", html_rules());
      write("data/b.txt", c.bytes);
      write("data/out/b.html", "earlier");
      const Outcome& outcome = utf8_run ? c.utf8_run : c.shift_jis_run;

      RunResult result = run({"data/b.txt"});

      if (outcome.error.empty()) {
        expect_success(result);
        EXPECT_EQ(files("data/out"),
                  (Sandbox::Files{{"b.html", crlf("<html>\n<body>\n") + outcome.body + crlf("\n</body>\n</html>\n")}}));
      } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.errors.find(with_paths_shown(outcome.error)), std::string::npos) << result.errors;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        EXPECT_EQ(files("data/out"), (Sandbox::Files{{"b.html", "earlier"}}));
      }
    }
  }
}

struct LacksShiftJis {
  const char* what;
  std::string file;   // in the sandbox
  std::string bytes;  // written there, UTF-8
  std::string errors;  // empty: converts
};

// A character with no Shift-JIS form is never guessed or dropped: an
// input is skipped, a template or a value of the settings or rules refuses
// the run; comments do not matter.
TEST_F(Run, NamesACharacterShiftJisLacks) {
  const std::string cat = "\xF0\x9F\x90\x88";  // 🐈
  const std::string rules = "@BEFORE\n&\n@AFTER\n&amp;\n@END\n@BEFORE\n\\n\n@AFTER\n<br>\n@END\n";
  const std::string settings = settings_keys[0] + "\nhtml\n" + settings_keys[1] + "\n設定\\head.txt\n" +
                               settings_keys[2] + "\n設定\\foot.txt\n" + settings_keys[3] + "\n設定\\rules.txt\n" +
                               settings_keys[4] + "\nout\\\n";
  const std::string advice = " has no Shift-JIS form; set @文字コード to UTF-8 in the settings file to write every "
                             "character as it is";
  const std::vector<LacksShiftJis> cases = {
      {"in an input", "data/b.txt", crlf("日本語\nねこ" + cat + "\n"),
       "henkan: the input {data/b.txt}, line 2: {cat} (U+1F408)" + advice +
           "; the output file {data/out/b.html} was neither created nor changed\n"},
      {"in the header template", "prog/設定/head.txt", crlf("<html>\n<body>" + cat),
       "henkan: the header file {prog/設定/head.txt}, line 2: {cat} (U+1F408)" + advice + "\n"},
      {"in a rule", "prog/設定/rules.txt", crlf(rules + "@BEFORE\n" + cat + "\n@AFTER\nねこ\n@END\n"),
       "henkan: the rules file {prog/設定/rules.txt}, line 12: {cat} (U+1F408)" + advice + "\n"},
      {"in a comment of the rules", "prog/設定/rules.txt", crlf("ねこ" + cat + "\n" + rules), ""},
      {"in a settings value", "prog/設定/基本設定.ini", crlf(settings + settings_keys[0] + "\nhtml" + cat + "\n"),
       "henkan: the settings file {prog/設定/基本設定.ini}, line 12: {cat} (U+1F408) has no Shift-JIS form, in which "
       "the settings are read\n"},
      {"in a comment of the settings", "prog/設定/基本設定.ini", crlf(cat + "\n" + settings), ""},
      // Broken bytes of another encoding than the run's refuse the run as
      // such a character does, where they matter.
      {"a stray byte in a UTF-8 header template", "prog/設定/head.txt", crlf("<html>\n<body>お知らせ") + "\xFF\r\n",
       "henkan: the header file {prog/設定/head.txt}, line 2: the bytes FF are no UTF-8 character\n"},
      {"a stray byte in a UTF-8 rule", "prog/設定/rules.txt", crlf(rules + "@BEFORE\nねこ\xFF\n@AFTER\nx\n@END\n"),
       "henkan: the rules file {prog/設定/rules.txt}, line 12: the bytes FF are no UTF-8 character\n"},
      {"a stray byte in a comment of UTF-8 rules", "prog/設定/rules.txt", crlf("ねこ\xFF\n" + rules), ""},
  };
  for (const LacksShiftJis& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write("data/a.txt", dos("a\n"));
    write("data/b.txt", dos("b\n"));
    write(c.file, c.bytes);
    Sandbox::Files before = files("data");
    std::string errors = c.errors;
    // Standard error redirected on Windows gets Shift-JIS, with one
    // question mark for each character it lacks.
    for (std::size_t at; (at = errors.find("{cat}")) != std::string::npos;) {
      errors.replace(at, 5, under_wine() ? "?" : cat);
    }

    RunResult result = run({"data/a.txt", "data/b.txt"});

    if (errors.empty()) {
      expect_success(result);
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, with_paths_shown(errors));
    if (c.file.starts_with("data/")) {
      EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", page("a<br>\n")}}));
    } else {
      EXPECT_EQ(files("data"), before);  // refused before anything was created
    }
    if (HasFailure()) {
      return;
    }
  }
}

}  // namespace
}  // namespace henkan::e2e

namespace henkan::e2e {
namespace {

// Whichever step finds them (the checks before anything is written, or
// the stage that converts the text), each input's problems are said in the
// order of the inputs.
TEST_F(Run, SaysEachInputsProblemsInTheOrderOfTheInputs) {
  const std::string hangul = "한";  // U+D55C, which Shift-JIS lacks
  write("data/a.txt", crlf(hangul + "\n"));
  write("data/c.txt", crlf(hangul + "\n"));
  write("data/d.txt", dos("d\n"));
  const std::string shown_hangul = under_wine() ? "?" : hangul;
  const std::string lacks = " (U+D55C) has no Shift-JIS form; set @文字コード to UTF-8 in the settings file to write "
                            "every character as it is; the output file ";

  RunResult result = run({"data/a.txt", "data/missing.txt", "data/c.txt", "data/d.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors,
            with_paths_shown("henkan: the input {data/a.txt}, line 1: " + shown_hangul + lacks +
                             "{data/out/a.html} was neither created nor changed\n"
                             "henkan: cannot read the input {data/missing.txt}: no such file or folder\n"
                             "henkan: the input {data/c.txt}, line 1: " +
                             shown_hangul + lacks + "{data/out/c.html} was neither created nor changed\n"));
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"d.html", page("d<br>\n")}}));
}

}  // namespace
}  // namespace henkan::e2e
