// What people see who drop files on the program or type its name: its
// usage, its version, messages in their language, settings found wherever
// it was started from, and Windows' own spellings of folders.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

namespace fs = std::filesystem;

std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST_F(Run, ExplainsItselfWithoutInputsOrWhenAsked) {
  write("data/a.txt", dos("a\n"));
  write("data/-y.txt", dos("y\n"));
  write("data/--", dos("never read\n"));
  const std::string usage = "Usage: henkan [--settings SETTINGS] FILE_OR_FOLDER...\n";
  const struct {
    const char* what;
    std::vector<std::string> words;
    int status;
    std::string output_start;
    std::string errors_start;
  } cases[] = {
      {"no inputs", {}, 2, "", usage},
      {"--help", {"--help"}, 0, usage, ""},
      {"--settings without a file", {"--settings"}, 2, "",
       "henkan: write the settings file after --settings\n" + usage},
      {"--settings= without a file", {"--settings=", "a.txt"}, 2, "",
       "henkan: write the settings file after --settings\n" + usage},
      {"--settings and a file, no inputs", {"--settings", "prog/設定/基本設定.ini"}, 2, "", usage},
      {"--settings later", {"a.txt", "--settings", "x.ini"}, 2, "",
       "henkan: --settings must come first, before the files\n" + usage},
      {"--version", {"--version"}, 0, "henkan " HENKAN_VERSION "\n", ""},
      {"among files, an option's name is a file's", {"--version", "--help"}, 1, "",
       "henkan: cannot read the input --version: no such file or folder\n"},
      // A near miss, a short option, and "-" alone: options the program
      // does not have, refused before anything is read.
      {"an option one letter short", {"--setting", "x.ini", "a.txt"}, 2, "",
       "henkan: there is no option --setting\n" + usage},
      {"a short option", {"-h"}, 2, "", "henkan: there is no option -h\n" + usage},
      {"a dash alone", {"-", "a.txt"}, 2, "", "henkan: there is no option -\n" + usage},
      // "--" ends the options: what follows is a name, whatever it looks like.
      {"a missing file after --", {"--", "-x"}, 1, "", "henkan: cannot read the input -x: no such file or folder\n"},
      {"an existing file named like an option", {"-y.txt"}, 0, "", ""},
      {"an existing file after --", {"--", "-y.txt"}, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox::Files before = files("data");
    RunOptions options;
    options.words = c.words;
    RunResult result = run({}, options);
    EXPECT_EQ(result.status, c.status);
    std::string output = without_cr(result.output);
    EXPECT_TRUE(output.starts_with(c.output_start) && (c.output_start.empty() == output.empty())) << output;
    EXPECT_TRUE(result.errors.starts_with(c.errors_start) && (c.errors_start.empty() == result.errors.empty()))
        << result.errors;
    // Only where it converts does it write, and then only beneath out/.
    Sandbox::Files after = files("data");
    std::erase_if(after, [](const auto& file) { return file.first.starts_with("out"); });
    EXPECT_EQ(after, before);
    fs::remove_all(root_ + "/data/out");
  }
}

TEST_F(Run, SpeaksJapaneseWhereTheUserDoes) {
  write("data/a.txt", dos("a\n"));
  const std::string english = "henkan: cannot read the input {data/missing.txt}: no such file or folder\n";
  const std::string japanese =
      "henkan: 入力ファイル {data/missing.txt} を読み込めません: ファイルまたはフォルダーが見つかりません\n";
  const struct {
    const char* what;
    std::vector<std::string> environment;
    const std::string& errors;
  } cases[] = {
      {"LC_ALL Japanese", {"LC_ALL=ja_JP.UTF-8"}, japanese},
      {"LC_ALL English", {"LC_ALL=C.UTF-8"}, english},
      {"LC_MESSAGES Japanese, LANG English", {"LC_ALL=", "LC_MESSAGES=ja_JP.UTF-8", "LANG=C"}, japanese},
      {"LANG Japanese in another encoding", {"LC_ALL=", "LC_MESSAGES=", "LANG=ja_JP.eucJP"}, japanese},
      {"LC_ALL English over LANG Japanese", {"LC_ALL=C", "LANG=ja_JP.UTF-8"}, english},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Wine sets the interface language from LC_ALL alone when it starts.
    if (under_wine() && c.environment.size() > 1) {
      continue;
    }
    RunOptions options;
    options.environment = c.environment;
    RunResult result = run({"data/a.txt", "data/missing.txt"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, with_paths_shown(c.errors));
    EXPECT_EQ(read("data/out/a.html"), page("a<br>\n"));
  }
}

TEST_F(Run, FindsItsSettingsBesideItsOwnFileWhereNoneAreBesideTheNameItWasStartedBy) {
  if (under_wine()) {
    GTEST_SKIP() << "Wine starts a program by its full name, never through PATH or a link";
  }
  write("data/a.txt", dos("a\n"));
  make_folder("bin");
  fs::create_symlink(root_ + "/prog/henkan", root_ + "/bin/henkan");
  make_folder("elsewhere");
  fs::create_symlink(root_ + "/bin/henkan", root_ + "/elsewhere/h");
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> environment;
  } cases[] = {
      {"through a link", root_ + "/bin/henkan", {}},
      {"through a link to a link", root_ + "/elsewhere/h", {}},
      {"by its bare name from PATH", "henkan", {"PATH=" + root_ + "/bin:/usr/bin:/bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ + "/data/out");
    RunOptions options;
    options.program = c.program;
    options.environment = c.environment;
    RunResult result = run({"data/a.txt"}, options);
    expect_success(result);
    EXPECT_EQ(read("data/out/a.html"), page("a<br>\n"));
  }

  // A settings folder in the working folder still serves a bare name.
  fs::remove_all(root_ + "/data/out");
  make_folder("data/設定");
  for (const char* name : {"基本設定.ini", "foot.txt", "rules.txt"}) {
    fs::copy_file(root_ + "/prog/設定/" + name, root_ + "/data/設定/" + name);
  }
  write("data/設定/head.txt", dos("<html>\n<body class=\"here\">"));
  RunOptions bare;
  bare.program = "henkan";
  bare.environment = {"PATH=" + root_ + "/bin:/usr/bin:/bin"};
  expect_success(run({"data/a.txt"}, bare));
  EXPECT_EQ(read("data/out/a.html"), dos("<html>\n<body class=\"here\">\na<br>\n\n</body>\n</html>\n"));
}

TEST_F(Run, TakesWindowsDrivesSharesAndForwardSlashesAsWindowsDoes) {
  write("data/a.txt", dos("a\n"));
  if (!under_wine()) {
    // Elsewhere a settings file means what it means on Windows, where such
    // a value is a folder beneath the inputs' folder, made whole.
    write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "C:\\公開\\"});
    expect_success(run({"data/a.txt"}));
    EXPECT_EQ(files("data/C:"), (Sandbox::Files{{"公開", "/"}, {"公開/a.html", page("a<br>\n")}}));
    return;
  }
  make_folder("pub");
  std::string pub = shown("pub") + "\\";
  write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", pub});
  expect_success(run({"data/a.txt"}));
  EXPECT_EQ(files("pub"), (Sandbox::Files{{"a.html", page("a<br>\n")}}));
  EXPECT_FALSE(exists("data/out"));

  // Forward slashes in an input's name separate folders, as in Windows.
  write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "out\\"});
  std::string forward = shown("data/a.txt");
  std::replace(forward.begin(), forward.end(), '\\', '/');
  RunOptions options;
  options.words = {forward};
  expect_success(run({}, options));
  EXPECT_EQ(files("data"), (Sandbox::Files{{"a.txt", dos("a\n")}, {"out", "/"}, {"out/a.html", page("a<br>\n")}}));
}


}  // namespace
}  // namespace henkan::e2e

namespace henkan::e2e {
namespace {

// A key retyped or "corrected" is reported missing with the line that is
// nearly it, so that the user sees the difference.
TEST_F(Run, NamesTheLineThatIsNearlyAKeyTheSettingsLack) {
  const std::vector<std::string> values = {"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "out\\"};
  const struct {
    const char* what;
    std::size_t key;
    std::string line;
    std::string differing;
    bool japanese;
  } cases[] = {
      {"ダ for タ", 1, "@ヘッダーパス", "ダ, not タ", false},
      {"full-width brackets", 0, "@拡張子(無変換の場合は「NOCHANGE」)", "「」, not ｢｣", false},
      {"a blank after it", 3, "@変換パス ", "an extra blank", false},
      {"no @", 4, "出力フォルダ", "@ missing", false},
      {"in Japanese", 1, "@ヘッダーパス", "ダ ではなく タ", true},
      {"full-width brackets, in Japanese", 0, "@拡張子(無変換の場合は「NOCHANGE」)", "「」 ではなく ｢｣", true},
      {"a full-width blank after it, in Japanese", 2, "@フッターパス　", "余分な 空白", true},
      {"no @, in Japanese", 4, "出力フォルダ", "@ がありません", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string settings = c.line + "\n" + values[c.key] + "\n";
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (k != c.key) {
        settings += settings_keys[k] + "\n" + values[k] + "\n";
      }
    }
    write_settings_text(settings);
    write("data/a.txt", dos("a\n"));
    RunOptions options;
    options.environment = {c.japanese ? "LC_ALL=ja_JP.UTF-8" : "LC_ALL=C.UTF-8"};

    RunResult result = run({"data/a.txt"}, options);

    const std::string& key = settings_keys[c.key];
    std::string expected =
        c.japanese ? "henkan: 設定ファイル {prog/設定/基本設定.ini} に「" + key +
                         "」の行がありません。キーは一字一句このとおりに書いてください。1 行目の「" + c.line + "」は「" +
                         key + "」（" + c.differing + "）と違います\n"
                   : "henkan: the settings file {prog/設定/基本設定.ini} has no line \"" + key +
                         "\"; write the key exactly as shown; line 1, \"" + c.line + "\", differs from it (" +
                         c.differing + ")\n";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, with_paths_shown(expected));
    EXPECT_FALSE(exists("data/out"));
  }
}


}  // namespace
}  // namespace henkan::e2e

namespace henkan::e2e {
namespace {

// cmd leaves wildcards to the program, and Windows programs take "/?" for
// help; a shell on Linux and macOS expands wildcards itself, and "/?" is a
// name there.
TEST_F(Run, FollowsWindowsConventionsOnlyOnWindows) {
  // .hidden.txt is hidden to Windows programs under Wine: a wildcard leaves
  // it out, as a folder drop does.
  for (const std::string name : {"b.txt", "a.TXT", "c.csv", "notes.txt.bak", "notes", ".hidden.txt"}) {
    write("data/" + name, dos(name + "\n"));
  }
  const struct {
    const char* what;
    std::vector<std::string> words;
    int status;
    std::string output_start;
    std::string errors;                 // under Wine; natively each is a file that is not there
    std::vector<std::string> outputs;   // under Wine
  } cases[] = {
      {"/? alone", {"/?"}, 0, "Usage: henkan", "", {}},
      {"a wildcard", {"*.txt"}, 0, "", "", {"a.html", "b.html"}},
      {"a wildcard that matches nothing", {"*.doc", "b.txt"}, 1, "", "henkan: no files match *.doc\n", {"b.html"}},
      // As Windows matches: '?' before a dot may match nothing; "*." is
      // the names without an extension.
      {"a question mark before the dot", {"b?.txt"}, 0, "", "", {"b.html"}},
      {"names without an extension", {"*."}, 0, "", "", {"notes.html"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ + "/data/out");
    RunOptions options;
    options.words = c.words;
    RunResult result = run({}, options);
    if (!under_wine()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(result.errors.starts_with("henkan: cannot read the input " + c.words[0] + ": no such file or folder\n"))
          << result.errors;
      continue;
    }
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(without_cr(result.output).starts_with(c.output_start)) << result.output;
    EXPECT_EQ(result.errors, c.errors);
    std::vector<std::string> outputs = exists("data/out") ? list("data/out") : std::vector<std::string>{};
    EXPECT_EQ(outputs, c.outputs);
  }
}

// On Windows '/' and a name is an option, as Windows programs take it; one
// the program does not have is a usage error, named as typed. A longer path
// that starts with '/' stays a path.
TEST_F(Run, TakesSlashOptionsAsWindowsProgramsDo) {
  if (!under_wine()) {
    GTEST_SKIP() << "NOTICE: '/' starts a path on Linux and macOS";
  }
  write("data/a.txt", dos("a\n"));
  const struct {
    const char* what;
    std::vector<std::string> words;
    int status;
    std::string errors_start;
  } cases[] = {
      {"an option the program does not have", {"/x"}, 2, "henkan: there is no option /x\nUsage: henkan"},
      {"/? among files", {"a.txt", "/?"}, 2, "henkan: there is no option /?\nUsage: henkan"},
      {"a path from the root", {"/data/gone.txt"}, 1, "henkan: cannot read the input \\data\\gone.txt: no such file or folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.words = c.words;
    RunResult result = run({}, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.errors.starts_with(c.errors_start)) << result.errors;
    EXPECT_FALSE(exists("data/out"));
  }
}

// A wildcard's match whose name Shift-JIS cannot spell is said, as in a
// folder, never left out without a word.
TEST_F(Run, SaysWhichWildcardMatchItCannotConvert) {
  if (!under_wine()) {
    GTEST_SKIP() << "NOTICE: a shell on Linux and macOS expands wildcards itself";
  }
  write("data/ok.txt", dos("ok\n"));
  write("data/😀.txt", crlf("x\n"));
  RunOptions options;
  options.words = {"*.txt"};

  RunResult result = run({}, options);

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: skipped ?.txt: the ? (U+1F600) in its name has no Shift-JIS form; rename it\n");
  EXPECT_EQ(list("data/out"), std::vector<std::string>{"ok.html"});
}


// Names written with decomposed kana (カ and U+3099, as macOS writes them,
// and as copies from its shares keep them): the composed name is the one
// Shift-JIS has, the file is opened by the name the system gave, and the
// pages of a folder so named go beneath it, not into a new folder of the
// composed name.
TEST_F(Run, ComposesTheDecomposedKanaOfNamesAndOpensEachFileByItsOwnName) {
  const std::string guide = "\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xA4\xE3\x83\x89";  // カ゛イド
  const std::string zabu = "\xE3\x82\xB5\xE3\x82\x99\xE3\x83\x96";              // サ゛ブ
  write("data/" + guide + ".txt", dos("ガイド\n"));
  make_folder("data/" + zabu);
  write("data/" + zabu + "/b.txt", dos("b\n"));

  RunResult result = run({"data/" + guide + ".txt", "data/" + zabu});

  expect_success(result);
  EXPECT_EQ(files("data"), (Files{{guide + ".txt", dos("ガイド\n")},
                                  {"out", "/"},
                                  {"out/ガイド.html", page("ガイド<br>\n")},
                                  {zabu, "/"},
                                  {zabu + "/b.txt", dos("b\n")},
                                  {zabu + "/out", "/"},
                                  {zabu + "/out/b.html", page("b<br>\n")}}));
}

// Beside a file of the composed name, the decomposed one has no Shift-JIS
// name of its own: it is reported, and never opened for the other.
TEST_F(Run, ReportsADecomposedNameBesideTheSameNameComposed) {
  const std::string guide = "\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xA4\xE3\x83\x89";  // カ゛イド
  write("data/" + guide + ".txt", dos("decomposed\n"));
  write("data/ガイド.txt", dos("composed\n"));

  RunResult result = run({"data"});

  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("U+3099"), std::string::npos) << result.errors;
  EXPECT_EQ(files("data/out"), (Files{{"ガイド.html", page("composed<br>\n")}}));
}

// Where a name still has no Shift-JIS form once its kana are composed,
// the message names what it lacks, not the mark that composing takes care
// of.
TEST_F(Run, NamesWhatANameLacksOnceItsKanaAreComposed) {
  write("data/\xE3\x82\xAB\xE3\x82\x99\xF0\x9F\x98\x80.txt", dos("a\n"));  // カ゛😀

  RunResult result = run({"data"});

  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("U+1F600"), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find("U+3099"), std::string::npos) << result.errors;
}

}  // namespace
}  // namespace henkan::e2e
