// Text in another encoding than the run expects is named, never garbled,
// and the UTF-8 mode converts UTF-8 text.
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

TEST_F(Utf8Run, SkipsShiftJisInputsAndConvertsTheOthers) {
  write("data/a.txt", crlf("あ\n"));
  write("data/s.txt", dos("シフトJISのテキスト\n"));

  RunResult result = run({"data/a.txt", "data/s.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the input {data/s.txt} is saved as Shift-JIS, not UTF-8: save it "
                                            "as UTF-8, or take @文字コード out of the settings file; the output file "
                                            "{data/out/s.html} was not written\n"));
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", utf8_page("ア<br>\n")}}));
}

TEST_F(Utf8Run, RefusesAnEncodingItDoesNotKnow) {
  write_settings_text(settings_text("UTF8"));
  write("data/a.txt", crlf("あ\n"));

  RunResult result = run({"data/a.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the settings file {prog/設定/基本設定.ini} sets @文字コード to "
                                            "UTF8: it takes UTF-8 or Shift_JIS\n"));
  EXPECT_EQ(files("data"), (Sandbox::Files{{"a.txt", crlf("あ\n")}}));
}

struct WrongEncoding {
  const char* what;
  std::string file;   // in the sandbox
  std::string bytes;  // written there
  std::string errors;
};

TEST_F(Run, NamesFilesThatAreNotShiftJis) {
  const std::string utf8_text = crlf("日本語のテキスト\n");
  const std::string utf16_text = "\xFF\xFE\xE5\x65\x2C\x67\r\0\n\0"s;
  const std::string advice = ", not Shift-JIS: save it as Shift-JIS (ANSI in Notepad)";
  const std::vector<WrongEncoding> cases = {
      {"a UTF-8 input", "data/b.txt", utf8_text,
       "henkan: the input {data/b.txt} is saved as UTF-8" + advice +
           ", or set @文字コード to UTF-8 in the settings file; the output file {data/out/b.html} was not written\n"},
      {"a UTF-8 input with a mark", "data/b.txt", mark + "<b>\r\n",
       "henkan: the input {data/b.txt} is saved as UTF-8" + advice +
           ", or set @文字コード to UTF-8 in the settings file; the output file {data/out/b.html} was not written\n"},
      {"a UTF-16 input", "data/b.txt", utf16_text,
       "henkan: the input {data/b.txt} is saved as UTF-16: save it as Shift-JIS (ANSI in Notepad); the output file "
       "{data/out/b.html} was not written\n"},
      {"a UTF-8 header template", "prog/設定/head.txt", utf8_text,
       "henkan: the header template {prog/設定/head.txt} is saved as UTF-8" + advice +
           ", or set @文字コード to UTF-8 in the settings file\n"},
      {"a UTF-16 rules file", "prog/設定/rules.txt", utf16_text,
       "henkan: the rules file {prog/設定/rules.txt} is saved as UTF-16: save it as Shift-JIS (ANSI in Notepad)\n"},
      {"a UTF-8 settings file", "prog/設定/基本設定.ini",
       crlf(settings_keys[0] + "\nhtml\n" + settings_keys[1] + "\n設定\\head.txt\n" + settings_keys[2] +
            "\n設定\\foot.txt\n" + settings_keys[3] + "\n設定\\rules.txt\n" + settings_keys[4] + "\nout\\\n"),
       "henkan: the settings file {prog/設定/基本設定.ini} is saved as UTF-8" + advice + "\n"},
  };
  for (const WrongEncoding& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write("data/a.txt", dos("a\n"));
    write("data/b.txt", dos("b\n"));
    write(c.file, c.bytes);
    Sandbox::Files before = files("data");

    RunResult result = run({"data/a.txt", "data/b.txt"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, with_paths_shown(c.errors));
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
