// Whole runs of the program: the files it writes, byte for byte, and what
// it says when it refuses or skips something.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

using namespace std::string_literals;

// The four inputs differ in how they end and in how they are named. The rule for \n turns a line
// end into <br>, so text without a last line end gets no <br> there, though the page still breaks
// the line.
TEST_F(Run, WritesHeaderConvertedBodyAndFooterForEveryInput) {
  write("data/a.txt", dos("a < b & c\nnext line\n"));
  write("data/表.txt", dos("ソ表 > x"));  // no line end at the end
  // A file named on the command line need not end in .txt. With no extension to replace, README
  // becomes README.html.
  write("data/README", dos("readme\n"));
  write("data/empty.txt", "");

  RunResult result = run({"data/a.txt", "data/表.txt", "data/README", "data/empty.txt"});

  expect_success(result);
  EXPECT_EQ(list("data/out"), (std::vector<std::string>{"README.html", "a.html", "empty.html", "表.html"}));
  EXPECT_EQ(read("data/out/a.html"), page("a &lt; b &amp; c<br>\nnext line<br>\n"));
  EXPECT_EQ(read("data/out/表.html"), page("ソ表 &gt; x\n"));
  EXPECT_EQ(read("data/out/README.html"), page("readme<br>\n"));
  // An empty input still gives a page: header and footer with an empty line between them.
  EXPECT_EQ(read("data/out/empty.html"), page(""));
  EXPECT_EQ(read("data/a.txt"), dos("a < b & c\nnext line\n"));
}

// Long lines and stray control bytes are where reading through a buffer of fixed size, or as C
// text, would lose or split something.
TEST_F(Run, KeepsEveryByteOfLongLines) {
  // A pattern across byte 1023 of a long line, a control character inside
  // a line, a lone CR, and 0x1A ending the text.
  std::string line = std::string(1022, 'x') + "&" + std::string(2000, 'y');
  // The x's fill offsets 0 to 1021, so '&' is the 1023rd byte of a line of 3023. The literals are
  // split after \x01 and \x1A because the letter that follows is a hex digit and would be read as
  // part of the escape.
  write("data/long.txt", line + "\r\nab\x01" "c\r\nd\re\r\n\x1A" "after the end"s);

  RunResult result = run({"data/long.txt"});

  expect_success(result);
  // The \x01 stays, and the lone CR ends no line, so d and e share one <br>. The text stops at
  // 0x1A: neither that byte nor what follows it reaches the page.
  std::string body = std::string(1022, 'x') + "&amp;" + std::string(2000, 'y') + "<br>\r\nab\x01" "c<br>\r\nd\re<br>\r\n"s;
  // The body has its CRLF line ends already, so it is joined between the template parts and not
  // passed through page(), which puts its whole text through dos().
  EXPECT_EQ(read("data/out/long.html"), dos("<html>\n<body>\n") + body + dos("\n</body>\n</html>\n"));
}

// One way to spoil a run. arrange changes a freshly set up sandbox, and message gives the text to
// expect without the leading "henkan: " and the line end. Both take the fixture, as the paths hang
// on its root and on the platform.
struct Refusal {
  std::string what;
  std::function<void(Run&)> arrange;
  std::function<std::string(Run&)> message;
};

// Begins with a comma because it is joined to the sentence naming the two files that would be one.
const std::string overwrite_advice =
    ", so nothing was converted; check @出力フォルダ and @拡張子 in the settings file";

// Settings text with every key but `missing`.
std::string settings_without(std::size_t missing) {
  // Index for index with settings_keys, which the loop runs over: 0 is the extension, 1 the
  // header, 2 the footer, 3 the rules and 4 the output folder. A key added there needs a value
  // here.
  const std::vector<std::string> values = {"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "out\\"};
  std::string text;
  for (std::size_t k = 0; k < settings_keys.size(); ++k) {
    // Key and value go together, so no stray value is left to be read under the key before it.
    if (k != missing) {
      text += settings_keys[k] + "\n" + values[k] + "\n";
    }
  }
  return text;
}

// For each refusal the status, the message and the contents of data/ are checked. The message is
// compared whole, so a second complaint, or a warning beside it, fails the test.
TEST_F(Run, RefusesBeforeCreatingAnythingWhenTheRunCannotBeDone) {
  const std::vector<Refusal> refusals = {
      {"no settings file", [](Run& r) { std::filesystem::remove(r.root_ + "/prog/設定/基本設定.ini"); },
       [](Run& r) { return "cannot read the settings file " + r.shown("prog/設定/基本設定.ini") + ": no such file or folder"; }},
      {"no extension key", [](Run& r) { r.write_settings_text(settings_without(0)); },
       [](Run& r) { return "the settings file " + r.shown("prog/設定/基本設定.ini") + " has no line \"" + settings_keys[0] + "\"; write the key exactly as shown"; }},
      {"no output folder key", [](Run& r) { r.write_settings_text(settings_without(4)); },
       [](Run& r) { return "the settings file " + r.shown("prog/設定/基本設定.ini") + " has no line \"" + settings_keys[4] + "\"; write the key exactly as shown"; }},
      {"a key without a value line", [](Run& r) { r.write_settings_text(settings_without(1) + settings_keys[1] + "\n"); },
       [](Run& r) { return "the settings file " + r.shown("prog/設定/基本設定.ini") + " has no line \"" + settings_keys[1] + "\"; write the key exactly as shown"; }},
      {"no header template", [](Run& r) { std::filesystem::remove(r.root_ + "/prog/設定/head.txt"); },
       [](Run& r) { return "cannot read the header file " + r.shown("prog/設定/head.txt") + ": no such file or folder"; }},
      {"no footer template", [](Run& r) { std::filesystem::remove(r.root_ + "/prog/設定/foot.txt"); },
       [](Run& r) { return "cannot read the footer file " + r.shown("prog/設定/foot.txt") + ": no such file or folder"; }},
      {"a folder for a template", [](Run& r) { r.write_settings({"html", "設定", "設定\\foot.txt", "設定\\rules.txt", "out\\"}); },
       [](Run& r) { return "cannot read the header file " + r.shown("prog/設定") + ": it is a folder"; }},
      {"no rules file", [](Run& r) { std::filesystem::remove(r.root_ + "/prog/設定/rules.txt"); },
       [](Run& r) { return "cannot read the rules file " + r.shown("prog/設定/rules.txt") + ": no such file or folder"; }},
      {"a rule with an empty pattern",
       [](Run& r) { r.write("prog/設定/rules.txt", html_rules() + "comment\r\n@BEFORE\r\n\r\n@AFTER\r\nx\r\n@END\r\n"); },
       [](Run& r) { return "the rules file " + r.shown("prog/設定/rules.txt") + ", line 26: rule 5 has empty text to replace"; }},
      {"a rule without a pattern", [](Run& r) { r.write("prog/設定/rules.txt", "@AFTER\r\nx\r\n@END\r\n"); },
       [](Run& r) { return "the rules file " + r.shown("prog/設定/rules.txt") + ", line 3: there is no @BEFORE before this @END"; }},
      {"a rule without a replacement", [](Run& r) { r.write("prog/設定/rules.txt", "@BEFORE\r\nx\r\n@END"); },
       [](Run& r) { return "the rules file " + r.shown("prog/設定/rules.txt") + ", line 3: there is no @AFTER before this @END"; }},
      {"a marker with a blank after it", [](Run& r) { r.write("prog/設定/rules.txt", html_rules() + "@BEFORE \r\nx\r\n@AFTER\r\ny\r\n@END\r\n"); },
       [](Run& r) { return "the rules file " + r.shown("prog/設定/rules.txt") + ", line 21: \"@BEFORE \" marks no rule, as it has a blank after it"; }},
      {"@BEFORE as the last line, without a line end", [](Run& r) { r.write("prog/設定/rules.txt", html_rules() + "@BEFORE"); },
       [](Run& r) { return "the rules file " + r.shown("prog/設定/rules.txt") + ", line 21: rule 5, begun here, has no @END before the file ends"; }},
      {"a rule without its @END before the next rule",
       [](Run& r) { r.write("prog/設定/rules.txt", crlf("@BEFORE\n<\n@AFTER\n&lt;\n@BEFORE\n>\n@AFTER\n&gt;\n@END\n")); },
       [](Run& r) { return "the rules file " + r.shown("prog/設定/rules.txt") + ", line 5: rule 1 sets its text to replace twice before its @END (@BEFORE on lines 1 and 5)"; }},
      {"a rule the file ends inside",
       [](Run& r) { r.write("prog/設定/rules.txt", html_rules() + crlf("@BEFORE\n\"\n@AFTER\n&quot;\n")); },
       [](Run& r) { return "the rules file " + r.shown("prog/設定/rules.txt") + ", line 21: rule 5, begun here, has no @END before the file ends"; }},
      {"an output file that is its input",
       [](Run& r) { r.write_settings({"NOCHANGE", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", ""}); },
       [](Run& r) { return "the output file " + r.shown("data/a.txt") + " would be the same file as " + r.shown("data/a.txt") + overwrite_advice; }},
      {"an output file that is its input, spelt otherwise",
       [](Run& r) { r.write_settings({"NOCHANGE", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "..\\data\\"}); },
       [](Run& r) { return "the output file " + r.shown("data/../data/a.txt") + " would be the same file as " + r.shown("data/a.txt") + overwrite_advice; }},
      {"an output file that is the header template",
       [](Run& r) {
         // With the extension txt and this folder, data/head.c would be written to
         // data/../prog/設定/head.txt, the header template under another spelling.
         r.write_settings({"txt", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "..\\prog\\設定\\"});
         // The input that causes the clash: a.txt alone would go to a.txt in the settings folder,
         // where no file of the run has that name.
         r.write("data/head.c", "int x;\n");
       },
       [](Run& r) { return "the output file " + r.shown("data/../prog/設定/head.txt") + " would be the same file as " + r.shown("prog/設定/head.txt") + overwrite_advice; }},
      {"an output folder that is a file", [](Run& r) { r.write("data/out", "a file"); },
       [](Run& r) {
         // Here the settings are sound and the trouble is on disk, so the message tells of the
         // folder and of the one page that was lost, without the advice about the settings.
         return "cannot create the output folder " + r.shown("data/out/") +
                ": a file or device of that name is there; the output file " + r.shown("data/out/a.html") +
                " was neither created nor changed";
       }},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    TearDown();
    SetUp();
    // Written before arrange, so that a case can add to data/ or change what is there.
    write("data/a.txt", dos("a\n"));
    refusal.arrange(*this);
    // Taken after arrange, whose own files, such as data/head.c or a file named out, must not
    // count as made by the run.
    std::vector<std::string> before = list("data");

    std::vector<std::string> inputs = {"data/a.txt"};
    // Just one of the cases writes head.c; its presence is what adds the second input, so the
    // table needs no field for it.
    if (exists("data/head.c")) {
      inputs.push_back("data/head.c");
    }
    RunResult result = run(inputs);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "henkan: " + refusal.message(*this) + "\n");
    EXPECT_EQ(list("data"), before);
    // The list above compares names, which would not show an input overwritten in place; its bytes
    // are compared here.
    EXPECT_EQ(read("data/a.txt"), dos("a\n"));
    if (HasFailure()) {
      return;
    }
  }
}

// The inputs that cannot be used stand between ones that can, so b.txt, the last, shows that the
// run goes on past them.
TEST_F(Run, SkipsAnInputItCannotUseAndConvertsTheOthers) {
  write("data/a.txt", dos("a\n"));
  write("data/b.txt", dos("b\n"));
  // In a folder apart from the others, so its page must go to other/out and not join those in
  // data/out.
  write("other/c.txt", dos("c\n"));
  // Its name looks like a text file's, but it is treated as a folder, and the message is that of a
  // folder with nothing to convert.
  make_folder("data/folder.txt");

  RunResult result = run({"data/a.txt", "other/c.txt", "data/missing.txt", "data/folder.txt", "data/b.txt"});

  // Each input's problems in the order of the inputs.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: cannot read the input " + shown("data/missing.txt") + ": no such file or folder\n" +
                               "henkan: the folder " + shown("data/folder.txt") + " holds no .txt files\n");
  // The whole folder is compared, so a page begun for missing.txt or folder.txt would show as an
  // extra entry.
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", page("a<br>\n")}, {"b.html", page("b<br>\n")}}));
  EXPECT_EQ(files("other/out"), (Sandbox::Files{{"c.html", page("c<br>\n")}}));
}

// In Shift-JIS ソ is 83 5C, 能 is 94 5C and 表 is 95 5C, and 5C alone is the backslash. Cut by bytes,
// ソ.txt would come apart into a folder and a file named .txt.
TEST_F(Run, SplitsFoldersAtCharacterBoundaries) {
  // ソ and 表 end in the byte of the separator; 能 in a folder name too.
  make_folder("data/能");
  write("data/能/ソ.txt", dos("so\n"));
  write("data/能/表.txt", dos("hyo\n"));

  RunResult result = run({"data/能/ソ.txt", "data/能/表.txt"});

  expect_success(result);
  EXPECT_EQ(list("data/能/out"), (std::vector<std::string>{"ソ.html", "表.html"}));
  // The two inputs hold different words, so this also shows that the page was made from the input
  // of the same name.
  EXPECT_EQ(read("data/能/out/表.html"), page("hyo<br>\n"));
}

// The short limit on Windows is 260 characters. Ten levels of 11 and twenty of 12 make 350, and
// with "data" the folder alone has 354.
TEST_F(Run, HandlesPathsLongerThanTheSystemsShortLimit) {
  std::string folder = "data";
  for (int i = 0; i < 30; ++i) {
    folder += "/長いフォルダの名前" + std::to_string(i);  // 11 or 12 characters a level
  }
  make_folder(folder);
  write(folder + "/a.txt", dos("deep\n"));

  RunResult result = run({folder + "/a.txt"});

  expect_success(result);
  // The output lies one level deeper than the input, so making the folder and writing the page
  // must cope with the length as well as reading does.
  EXPECT_EQ(read(folder + "/out/a.html"), page("deep<br>\n"));
}

// A name Shift-JIS cannot spell is said as the user sees it, every
// character as it is, with the first one Shift-JIS lacks and its code
// point; under Wine, standard error is a file and gets Shift-JIS, '?' for
// each such character. Bytes that are no UTF-8 (a Linux name only) are
// shown as \xFF, never raw.
TEST_F(Run, ReportsAnArgumentWithoutAShiftJisForm) {
  // Where a name has more than one fault, the reason tells of the first: FF for the two bytes FF
  // FE, though both are shown. E8 opens a character of three bytes, and as the '.' comes after
  // two, E8 is the byte reported.
  const struct {
    const char* what;
    std::string name;
    std::string shown;  // as the native program shows it
    std::string reason;
    std::string shown_under_wine;  // empty where Wine cannot make such a name
    std::string reason_under_wine;
  } cases[] = {
      {"an emoji", "data/😀.txt", "data/😀.txt", "the 😀 (U+1F600) in its name has no Shift-JIS form",
       "data\\?.txt", "the ? (U+1F600) in its name has no Shift-JIS form"},
      {"a character beyond the first plane, after one Shift-JIS has", "data/𠮷野家.txt", "data/𠮷野家.txt",
       "the 𠮷 (U+20BB7) in its name has no Shift-JIS form", "data\\?野家.txt",
       "the ? (U+20BB7) in its name has no Shift-JIS form"},
      {"a Latin letter, never shown as its look-alike", "data/Café_メニュー.txt", "data/Café_メニュー.txt",
       "the é (U+00E9) in its name has no Shift-JIS form", "data\\Caf?_メニュー.txt",
       "the ? (U+00E9) in its name has no Shift-JIS form"},
      {"not UTF-8 at all", "data/\xFF\xFE.txt", "data/\\xFF\\xFE.txt", "the byte FF in its name is no UTF-8 character",
       "", ""},
      {"a UTF-8 character cut short", "data/a\xE8\xA8.txt", "data/a\\xE8\\xA8.txt",
       "the byte E8 in its name is no UTF-8 character", "", ""},
      {"a backslash, which Windows names cannot hold", "data/a\\b.txt", "data/a\\b.txt",
       "its name holds a \\, which Windows takes for a separator", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Skipped before the sandbox is renewed or anything is written, as the file itself could not
    // be made under such a name.
    if (under_wine() && c.shown_under_wine.empty()) {
      continue;
    }
    TearDown();
    SetUp();
    write("data/a.txt", dos("a\n"));
    write(c.name, dos("x\n"));

    // The name that cannot be used comes first, so the page for a.txt shows that the run went on.
    RunResult result = run({c.name, "data/a.txt"});

    EXPECT_EQ(result.status, 1);
    // Under Wine the expected name already has its backslash and its '?', so it is joined to the
    // shown root and not passed through shown() like the native one.
    const std::string shown_name = under_wine() ? shown("") + c.shown_under_wine : shown(c.shown);
    EXPECT_EQ(result.errors,
              "henkan: skipped " + shown_name + ": " + (under_wine() ? c.reason_under_wine : c.reason) + "; rename it\n");
    EXPECT_EQ(list("data/out"), std::vector<std::string>{"a.html"});
    EXPECT_EQ(read("data/out/a.html"), page("a<br>\n"));
    if (HasFailure()) {
      return;
    }
  }
}

}  // namespace
}  // namespace henkan::e2e

namespace henkan::e2e {
namespace {

// The bundled sample settings and inputs, as a user unpacks them, give the
// pages checked in beside this test.
TEST_F(Sandbox, ConvertsTheBundledSamples) {
  // The environment must name the source folder, the one holding 設定, samples and
  // tests/e2e/expected.
  const std::filesystem::path source = std::getenv("HENKAN_SOURCE_DIR");
  // The plain Sandbox has none of the settings files that Run writes, so the bundled folder
  // arrives whole and unmixed; copy() would fail on a file already there.
  std::filesystem::copy(source / "設定", std::filesystem::path(root_) / "prog" / "設定");
  std::vector<std::string> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(source / "samples")) {
    std::filesystem::path copy = std::filesystem::path(root_) / "data" / entry.path().filename();
    std::filesystem::copy(entry.path(), copy);
    // The index shows each page's date: noon UTC is 1 December in every
    // time zone of the world but the farthest.
    timespec times[2] = {{1796126400, 0}, {1796126400, 0}};
    // Set on the copy, after copying, so the source tree keeps its own times. As this stands in
    // the test's own body, a failure ends the test.
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    inputs.push_back("data/" + entry.path().filename().string());
  }
  // A directory iterator gives names in no set order; sorting makes the command line the same on
  // each machine.
  std::sort(inputs.begin(), inputs.end());

  RunResult result = run(inputs);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  const std::filesystem::path expected = source / "tests" / "e2e" / "expected";
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(expected)) {
    pages.push_back(entry.path().filename().string());
  }
  std::sort(pages.begin(), pages.end());
  // The record names each page with its note, in the index's order (that
  // of the names, here also the order of their bytes).
  std::vector<std::pair<std::string, std::string>> recorded;
  for (const std::string& page : pages) {
    if (page != "index.html") {
      // Cuts at the last dot, so a.b.html is recorded as made from a.b.txt. This holds as long as
      // each sample is a .txt file.
      recorded.emplace_back(page, page.substr(0, page.rfind('.')) + ".txt");
    }
  }
  // The record is not among the checked-in pages, so its name is added by hand. It goes in front
  // because '.' (0x2E) sorts before digits, letters and kana, and the lists are compared in order.
  pages.insert(pages.begin(), ".henkan-outputs");
  ASSERT_EQ(list("data/出力"), pages);
  // The bytes of the record are built from the names of the pages, so a sample added with its
  // expected page needs no change here.
  EXPECT_EQ(files("data/出力")[".henkan-outputs"], Run::output_record(recorded));
  // Taken out again, since the loop below opens each name in the expected folder, which has no
  // such file.
  pages.erase(pages.begin());
  for (const std::string& page : pages) {
    // Opened as binary so that CRLF line ends reach the comparison unchanged on any platform.
    std::ifstream file(expected / page, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // An EXPECT with the page's name, so one run reports all the pages that differ and not just
    // the first.
    EXPECT_EQ(read("data/出力/" + page), bytes.str()) << page;
  }
}

}  // namespace
}  // namespace henkan::e2e
