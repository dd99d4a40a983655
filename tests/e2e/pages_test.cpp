// A page per file: the templates' markers filled in for each input,
// folders among the inputs, every input's output beneath its own folder,
// and a settings file chosen per run. Each test compares whole folders.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

namespace fs = std::filesystem;

// 00:30 on 1 March 2026 in Japan, still 28 February in UTC: a date taken
// in UTC would show.
constexpr time_t early_on_1_march_in_japan = 1772292600;
// POSIX writes the offset with its sign turned round, so JST-9 is a zone nine hours ahead of UTC.
const std::vector<std::string> in_japan = {"TZ=JST-9"};

// Sets the access and the modification time alike, to a whole second. A failed ASSERT leaves this
// helper alone, not the test that called it, so the caller runs on with the failure recorded.
void set_modified(const std::string& path, time_t when) {
  timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Pairs values with settings_keys by position: the first value goes under the first key, and there
// must be no more values than keys. Line ends are a bare \n; the encoding of the file is the
// caller's matter.
std::string settings_text(const std::vector<std::string>& values, const std::string& encoding = "") {
  std::string text = "設定ファイル\n";
  for (std::size_t k = 0; k < values.size(); ++k) {
    text += settings_keys[k] + "\n" + values[k] + "\n";
  }
  // With no encoding the key itself is left out, not written above a blank value, so the run meets
  // a settings file that never mentions it.
  if (!encoding.empty()) {
    text += "@文字コード\n" + encoding + "\n";
  }
  return text;
}

// Converts four inputs in one run, once for each encoding. A value kept over from one input to the
// next would show in that input's page, as each has its own names.
TEST_F(Run, FillsTheMarkersOfBothTemplatesForEachInput) {
  // The last line tries what is not to be filled in: an unknown marker, single braces, and a name
  // broken by a line end. In the triple braces the inner pairs are the marker, so for 表.txt
  // {{{ファイル名}}} becomes {表}.
  const std::string header =
      "<title>{{ファイル名}}</title>\n"
      "<meta charset=\"{{文字コード}}\">\n"
      "{{入力ファイル}}|{{出力ファイル}}|{{更新日}}\n"
      "{{x}} {ファイル名} {{{ファイル名}}} {{ファイル\n名}}";
  const std::string footer = "{{出力ファイル}} {{更新日}}\n";
  const struct {
    const char* what;
    std::string input;  // holding "本文"
    std::string output;
    std::string base;
  } inputs[] = {
      {"a name with dots", "議事録.2026.txt", "議事録.html", "議事録"},
      {"a name ending in the separator byte", "表.txt", "表.html", "表"},
      {"a name of kanji whose second byte is the separator", "ソ能.txt", "ソ能.html", "ソ能"},
      {"a name with an ampersand, rewritten by the rules as text", "a&b.txt", "a&b.html", "a&b"},
  };
  for (const std::string encoding : {"Shift_JIS", "UTF-8"}) {
    SCOPED_TRACE(encoding);
    // Each turn gets a new sandbox, so pages from the Shift_JIS turn cannot stand in for those of
    // the UTF-8 turn. The framework has already called SetUp once and calls TearDown at the end,
    // so the pair goes in this order.
    TearDown();
    SetUp();
    write_settings_text(settings_text({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "out\\"}, encoding));
    // Templates and inputs go through dos() in both turns; the encoding setting changes what is
    // expected of the output alone.
    write("prog/設定/head.txt", dos(header));
    write("prog/設定/foot.txt", dos(footer));
    std::vector<std::string> arguments;
    for (const auto& input : inputs) {
      write("data/" + input.input, dos("本文\n"));
      // Must follow the write, which would itself set the time to now.
      set_modified(root_ + "/data/" + input.input, early_on_1_march_in_japan);
      arguments.push_back("data/" + input.input);
    }
    RunOptions options;
    options.environment = in_japan;

    RunResult result = run(arguments, options);

    expect_success(result);
    Sandbox::Files expected;
    // The sample rules the sandbox has make '&' "&amp;".
    auto as_text = [](std::string value) {
      // The step of 5 passes over the "&amp;" just put in, which begins with '&' itself; without
      // it the loop would find the same place for ever. In "a&b" the match is at 1, and the search
      // goes on from 6, the 'b'.
      for (std::size_t at = 0; (at = value.find('&', at)) != std::string::npos; at += 5) {
        value.replace(at, 1, "&amp;");
      }
      return value;
    };
    for (const auto& input : inputs) {
      // File names pass through the rules before they are filled in, so a&b.txt gives the title
      // a&amp;b, while the date and the encoding name go in as they are. A line end stands between
      // header and body and another between body and footer, which makes the empty line after
      // "本文<br>".
      std::string text = "<title>" + as_text(input.base) + "</title>\n<meta charset=\"" + encoding + "\">\n" +
                         as_text(input.input) + "|" + as_text(input.output) + "|2026-03-01\n{{x}} {ファイル名} {" +
                         as_text(input.base) + "} {{ファイル\n名}}\n" + "本文<br>\n\n" + as_text(input.output) +
                         " 2026-03-01\n";
      // The key is the plain name: the file on disk is a&b.html, though the page's text says
      // a&amp;b.html.
      expected[input.output] = encoding == "UTF-8" ? crlf(text) : dos(text);
    }
    EXPECT_EQ(files("data/out"), expected);
    // HasFailure stays true once anything in the test has failed, so later turns could not be told
    // apart from the failed one; the test ends here instead.
    if (HasFailure()) {
      return;
    }
  }
}

TEST_F(Run, ConvertsTheTextFilesDirectlyInAFolderInTheOrderWindowsKeepsNames) {
  // Made in an order unlike name order, and more than a few, so that the
  // order the disk lists them in cannot give name order by chance. In name
  // order, letters upper-cased: x.a.txt before x._.txt ('A' is 0x41, '_'
  // 0x5F), though not byte by byte, so it wins their one output; m😀.txt,
  // whose name Shift-JIS cannot spell, after B.TXT and before the files
  // that are no text, each said in its place.
  const std::string unspellable = "m😀.txt";
  // Listed in name order, which is the order their messages must come in, while the loop below
  // writes them from n5 down to n1.
  const std::vector<std::string> not_text = {"n1.txt", "n2.txt", "n3.txt", "n4.txt", "n5.txt"};
  for (const std::string name : {"x._.txt", "x.a.txt", "n5.txt", "n4.txt", "n3.txt", "n2.txt", "n1.txt", "m😀.txt",
                                 "c.csv", "b.txt", "A.TXT", ".hidden.txt", "sub/d.txt"}) {
    bool zero = name.starts_with("n");
    // The n files hold a single zero byte, which makes them no text. The emoji file cannot hold
    // its own name as the others do, since dos() text must have a Shift-JIS form. The .csv file,
    // the hidden one and the one in sub/ are to be passed over without a message.
    write("data/docs/" + name, zero ? std::string(1, '\0') : name == unspellable ? crlf("x\n") : dos(name + "\n"));
  }
  // A folder whose name ends in .txt: it must be neither read as a text file nor reported.
  make_folder("data/docs/folder.txt");
  Sandbox::Files before = files("data/docs");

  RunResult result = run({"data/docs"});

  // One skipped file is enough for status 1, though three pages are still written.
  EXPECT_EQ(result.status, 1);
  std::string errors = "henkan: skipped " + (under_wine() ? shown("data/docs") + "\\m?.txt" : shown("data/docs/" + unspellable)) +
                       ": the " + (under_wine() ? "?" : "😀") + " (U+1F600) in its name has no Shift-JIS form; rename it\n";
  for (const std::string& name : not_text) {
    errors += with_paths_shown("henkan: skipped {data/docs/" + name + "}: not a text file (it holds a zero byte)\n");
  }
  // The message names the loser first and then the file that kept the name. Compared byte by byte,
  // '_' (0x5F) would come before 'a' (0x61) and the two would change places.
  errors += with_paths_shown("henkan: skipped {data/docs/x._.txt}: its output file name ({data/docs/out/x.html}) would "
                             "be that of {data/docs/x.a.txt}; rename one of them\n");
  EXPECT_EQ(result.errors, errors);
  Sandbox::Files expected = before;
  // A folder's entry in Files has "/" in place of bytes, and its name has no slash at the end.
  expected["out"] = "/";
  expected["out/A.html"] = page("A.TXT<br>\n");
  expected["out/b.html"] = page("b.txt<br>\n");
  expected["out/x.html"] = page("x.a.txt<br>\n");
  // The map began as a copy of the folder before the run, so this also shows that the inputs were
  // left as they were.
  EXPECT_EQ(files("data/docs"), expected);
}

TEST_F(Run, PassesOverItsOwnOutputFolderAndSaysWhenAFolderHoldsNothing) {
  const Sandbox::Files a_and_b = {{"docs/out/a.html", page("a<br>\n")}, {"docs/out/b.html", page("b<br>\n")}};
  const struct {
    const char* what;
    std::string folder_value;
    std::vector<std::string> arguments;
    int status;
    std::string errors;
    Sandbox::Files written;  // beneath data/, beyond what was there
  } cases[] = {
      {"the output folder of the files beside it", "out\\", {"data/docs/a.txt", "data/docs/out", "data/docs/b.txt"}, 0,
       "", a_and_b},
      {"the output folder of a folder beside it", "out\\", {"data/docs/out", "data/docs"}, 0, "", a_and_b},
      {"an output folder by its identity alone", "..\\pages\\", {"data/docs/a.txt", "data/pages"}, 0, "",
       {{"pages/a.html", page("a<br>\n")}}},
      {"a folder named as the output folder", "out\\", {"data/elsewhere/out"}, 1, "henkan: no files to convert\n", {}},
      {"a folder without text files", "out\\", {"data/docs/a.txt", "data/empty"}, 1,
       "henkan: the folder {data/empty} holds no .txt files\n", {{"docs/out/a.html", page("a<br>\n")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", c.folder_value});
    write("data/docs/a.txt", dos("a\n"));
    write("data/docs/b.txt", dos("b\n"));
    write("data/docs/out/a.html", "earlier");
    // Stands where a run would pick it up if the output folder were read as input; a page for
    // old.txt would then appear beneath docs/out/out and fail the comparison. p.txt in data/pages
    // does the same for the third case.
    write("data/docs/out/old.txt", dos("an earlier run's\n"));
    write("data/pages/p.txt", dos("an earlier run's\n"));
    write("data/elsewhere/out/t.txt", dos("t\n"));
    // The folder is "empty" as far as .txt files go, yet holds a file, so the message must rest on
    // the extension and not on a bare folder.
    write("data/empty/notes.csv", "1,2\n");
    Sandbox::Files expected = files("data");

    RunResult result = run(c.arguments);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, with_paths_shown(c.errors));
    // Assigning replaces an entry already there: in the cases that write docs/out/a.html, the page
    // takes the place of "earlier", and in the others "earlier" must survive.
    for (const auto& [path, bytes] : c.written) {
      expected[path] = bytes;
    }
    EXPECT_EQ(files("data"), expected);
    if (HasFailure()) {
      return;
    }
  }
}

// The folder goes in as one argument, so the number of files does not lengthen the command line.
TEST_F(Run, ConvertsAFolderOfFiveThousandFiles) {
  constexpr int count = 5000;
  for (int i = 0; i < count; ++i) {
    write("data/many/" + std::to_string(i) + ".txt", dos(std::to_string(i) + "\n"));
  }

  RunResult result = run({"data/many"});

  expect_success(result);
  Sandbox::Files outputs = files("data/many/out");
  // The size is compared before the loop below, whose operator[] would add an empty entry for a
  // missing page. Such an entry then differs from the page, so a lost file is still reported by
  // its number.
  EXPECT_EQ(outputs.size(), static_cast<std::size_t>(count));
  for (int i : {0, 1234, count - 1}) {
    EXPECT_EQ(outputs[std::to_string(i) + ".html"], page(std::to_string(i) + "<br>\n")) << i;
  }
}

TEST_F(Run, WritesEachInputsOutputBeneathItsOwnFolder) {
  write("data/one/a.txt", dos("a\n"));
  write("data/two/b.txt", dos("b\n"));
  // The folder's name ends in the separator byte, so a cut made by bytes would put out/ in the
  // wrong place.
  write("data/表/c.txt", dos("c\n"));
  write("data/two/d.txt", dos("d\n"));
  Sandbox::Files before = files("data");

  // Files and a folder are mixed here: data/two is given whole, and both its files must land in
  // two/out.
  RunResult result = run({"data/one/a.txt", "data/two", "data/表/c.txt"});

  expect_success(result);
  Sandbox::Files expected = before;
  for (const std::string folder : {"one/out", "two/out", "表/out"}) {
    expected[folder] = "/";
  }
  expected["one/out/a.html"] = page("a<br>\n");
  expected["two/out/b.html"] = page("b<br>\n");
  expected["two/out/d.html"] = page("d<br>\n");
  expected["表/out/c.html"] = page("c<br>\n");
  EXPECT_EQ(files("data"), expected);
}

TEST_F(Run, FailsOnlyTheInputsOfAnOutputFolderItCannotMake) {
  write("data/one/a.txt", dos("a\n"));
  write("data/two/b.txt", dos("b\n"));
  write("data/two/out", "a file of that name");
  Sandbox::Files expected = files("data");

  // The input that must fail comes first, so the page for one/a.txt shows that the run went on
  // after it.
  RunResult result = run({"data/two/b.txt", "data/one/a.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: cannot create the output folder {data/two/out/}: a file or device "
                                            "of that name is there; the output file {data/two/out/b.html} was neither "
                                            "created nor changed\n"));
  expected["one/out"] = "/";
  expected["one/out/a.html"] = page("a<br>\n");
  EXPECT_EQ(files("data"), expected);
}

TEST_F(Run, GivesTwoSpellingsOfOneInputOneOutputBeforeItsFolderExists) {
  write("data/one/a.txt", dos("a\n"));
  // The system looks up data/two before it follows the "..", so this folder must exist for the
  // second spelling to reach a.txt.
  make_folder("data/two");
  Sandbox::Files expected = files("data");

  // No one/out exists yet, so there is no file on disk by which the two outputs could be found to
  // be one. The first spelling is converted, the second is reported as given, and the status is 1.
  RunResult result = run({"data/one/a.txt", "data/two/../one/a.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: skipped {data/two/../one/a.txt}: it was given twice\n"));
  expected["one/out"] = "/";
  expected["one/out/a.html"] = page("a<br>\n");
  EXPECT_EQ(files("data"), expected);
}

TEST_F(Run, TakesAnOutputFolderValueWithoutItsSeparatorAsTheFolder) {
  const struct {
    const char* what;
    std::string value;
    std::string folder;  // beneath data/, where the page goes
  } cases[] = {
      {"a plain name", "out", "out/"},
      {"a name ending in the separator byte", "出力表", "出力表/"},
      {"a kana ending in the separator byte", "ソ", "ソ/"},
      {"a forward slash", "out/", "out/"},
      {"the separator", "out\\", "out/"},
      {"empty: the inputs' own folder", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", c.value});
    write("data/a.txt", dos("a\n"));
    Sandbox::Files expected = files("data");

    RunResult result = run({"data/a.txt"});

    expect_success(result);
    // The entry for the folder drops the slash, "out/" becoming "out". For an empty value size() -
    // 1 would wrap round and add an entry with an empty name, which no run would make.
    if (!c.folder.empty()) {
      expected[c.folder.substr(0, c.folder.size() - 1)] = "/";
    }
    expected[c.folder + "a.html"] = page("a<br>\n");
    EXPECT_EQ(files("data"), expected);
    if (HasFailure()) {
      return;
    }
  }
}

TEST_F(Run, ReadsTheSettingsFileNamedFirstOnTheCommandLine) {
  // The blog's settings: their own extension, output folder and templates
  // (one named from the root), and the standard rules.
  const struct {
    const char* what;
    std::string settings_at;  // beneath the sandbox
    // A '|' stands for the separator of the platform, and a path in braces for its form as the
    // program is given it; the loop below puts both in.
    std::vector<std::string> first_words;
    std::string passed_over_at = {};  // another file of that name, which must not be read
  } cases[] = {
      {"in the working folder", "data/ブログ.ini", {"--settings", "ブログ.ini"}},
      {"in one word", "data/ブログ.ini", {"--settings=ブログ.ini"}},
      {"beside the program, as a shortcut names it", "prog/設定/ブログ.ini", {"--settings", "設定|ブログ.ini"}},
      {"by its whole path", "other/ブログ.ini", {"--settings", "{other/ブログ.ini}"}},
      {"in the working folder and beside the program: the working folder's", "data/ブログ.ini",
       {"--settings", "ブログ.ini"}, "prog/ブログ.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // A whole path, in contrast to the other templates, which are found from the program's folder.
    const std::string head = shown("tpl") + (under_wine() ? "\\" : "/") + "head.txt";
    write(c.settings_at,
          dos(settings_text({"htm", head, "設定\\blog_foot.txt", "設定\\rules.txt", "blog\\"})));
    if (!c.passed_over_at.empty()) {
      // Were this file read, its extension and folder would show in the name of the page. The
      // standard settings from SetUp are still in place too, and would give out/a.html.
      write(c.passed_over_at, dos(settings_text({"wrong", head, "設定\\blog_foot.txt", "設定\\rules.txt", "wrong\\"})));
    }
    write("tpl/head.txt", dos("<blog>"));
    write("prog/設定/blog_foot.txt", dos("</blog>\n"));
    write("data/a.txt", dos("a\n"));
    // Taken after the settings are written, since in some cases they lie in data/ themselves.
    Sandbox::Files expected = files("data");
    RunOptions options;
    // A copy of the word, as the table is const and the next line changes it in place.
    for (std::string word : c.first_words) {
      std::replace(word.begin(), word.end(), '|', under_wine() ? '\\' : '/');
      options.first_words.push_back(with_paths_shown(word));
    }

    RunResult result = run({"data/a.txt"}, options);

    expect_success(result);
    expected["blog"] = "/";
    expected["blog/a.htm"] = dos("<blog>\na<br>\n\n</blog>\n");
    EXPECT_EQ(files("data"), expected);
    if (HasFailure()) {
      return;
    }
  }
}

}  // namespace
}  // namespace henkan::e2e
