// What a run says in a console of its own (started from Explorer), and
// that it waits there, but never in a shell's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/driver.h"
#include "run/reading/settings.h"
#include "support/recording_terminal.h"
#include "text/cp932.h"
#include "support/run_folder.h"

namespace henkan {
namespace {

using platform::Language;

class Console : public test::RunFolder {
 public:
  // Expected messages go through the same display function as the program's, so the tests hold
  // wherever the run folder lies and however the platform writes its paths.
  std::string shown(std::string_view relative) const { return platform::display_name(program_path(relative)); }

  // The settings of the fixture with another extension and, where `index`
  // is not empty, an index template of that name.
  void write_settings_with(const std::string& extension, const std::string& index) const {
    write_settings(extension, "out\\", index);
    // With an empty `index` no template is written, and one left by an earlier call stays on disk,
    // but the settings just written no longer name it.
    if (!index.empty()) {
      // The same marker opens and, with a slash, closes a block around the list item. It is
      // spelled as bytes because this source is UTF-8 and the template is not.
      put("prog/設定/" + index,
          "<ul>\r\n{{\x8A\x65\x83\x79\x81\x5B\x83\x57}}\r\n<li>\r\n{{/\x8A\x65\x83\x79\x81\x5B\x83\x57}}\r\n");
    }
  }

 protected:
  int run(const std::vector<std::string>& inputs, test::RecordingTerminal& terminal,
          Language language = Language::english) const {
    std::vector<platform::Argument> arguments = {test::argument_of(program_path("prog/henkan"))};
    for (const std::string& input : inputs) {
      arguments.push_back(test::argument_of(program_path(input)));
    }
    return run_program(arguments, terminal, language);
  }
};

// {path} as the program shows it in full; [path] as it shows a path in
// data/ from there, as in a window where every input lies in data/.
std::string with_paths(const Console& console, std::string text) {
  // Every opening mark needs its closing one, and marks cannot nest: the search takes the first
  // closer after the opener. Text without marks comes back unchanged.
  for (std::size_t open = 0; (open = text.find_first_of("{[", open)) != std::string::npos;) {
    bool beneath_data = text[open] == '[';
    std::size_t close = text.find(beneath_data ? ']' : '}', open);
    std::string relative = text.substr(open + 1, close - open - 1);
    // The relative form is cut from the full one, so its separators are those of the display. If
    // data/ shows as /tmp/x/data/ (12 characters), [out/] becomes what follows them in
    // /tmp/x/data/out/, which is out/.
    std::string path = beneath_data ? console.shown("data/" + relative).substr(console.shown("data/").size())
                                    : console.shown(relative);
    text.replace(open, close - open + 1, path);
    // Goes on after the inserted path, so a brace or bracket in the path itself is not taken for
    // another mark.
    open += path.size();
  }
  return text;
}

// `text` with every {path} in it as the program shows that path.
std::string with_paths(const Console& console, std::string text);

TEST_F(Console, OfItsOwnShowsWhatCameOfTheRunAndOpensTheResultOnEnter) {
  using platform::Key;
  const std::string enter = "Enter: open the output folder   any other key: close\n";
  const std::string enter_page = "Enter: open the page   any other key: close\n";
  const struct {
    const char* what;
    std::vector<std::string> inputs;
    Language language;
    Key key;
    int status;
    std::string errors;  // {path} is the path in full
    std::string output;
    std::vector<std::string> opened;
  } cases[] = {
      {"all converted, in one folder", {"data/a.txt", "data/b.txt"}, Language::english, Key::enter, 0, "",
       "\nfolder: {data/}\n[out/]: 2 converted\nevery file converted (2)\n" + enter, {"data/out/"}},
      {"another key", {"data/a.txt", "data/b.txt"}, Language::english, Key::other, 0, "",
       "\nfolder: {data/}\n[out/]: 2 converted\nevery file converted (2)\n" + enter, {}},
      {"one missing, named from the folder; the one page opens", {"data/a.txt", "data/missing.txt"}, Language::english,
       Key::enter, 1, "cannot read the input missing.txt: no such file or folder\n",
       "\nfolder: {data/}\n[out/]: 1 converted\n1 of 2 files converted\nproblems: 1; see the messages above\n" +
           enter_page,
       {"data/out/a.html"}},
      {"nothing converted: nothing to open", {"data/missing.txt"}, Language::english, Key::enter, 1,
       "cannot read the input missing.txt: no such file or folder\n",
       "\nfolder: {data/}\nno file was converted\nproblems: 1; see the messages above\nPress any key to close.\n", {}},
      {"two folders, named in full; the first opens", {"data/a.txt", "other/c.txt", "data/missing.txt"},
       Language::english, Key::enter, 1, "cannot read the input {data/missing.txt}: no such file or folder\n",
       "\n{data/out/}: 1 converted\n{other/out/}: 1 converted\n2 of 3 files converted\n"
       "problems: 1; see the messages above\n" + enter,
       {"data/out/"}},
      {"in Japanese", {"data/a.txt", "data/missing.txt"}, Language::japanese, Key::other, 1,
       "入力ファイル missing.txt を読み込めません: ファイルまたはフォルダーが見つかりません\n",
       "\nフォルダー: {data/}\n[out/]: 1 個\n2 個中 1 個のファイルを変換しました\n"
       "問題が 1 件ありました。上のメッセージを確認してください。\nEnter キー: ページを開く　ほかのキー: 閉じる\n",
       {}},
  };
  std::filesystem::create_directories(native_path("other"));
  std::ofstream(native_path("other/c.txt"), std::ios::binary) << "c\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::RecordingTerminal terminal(true, c.key);
    EXPECT_EQ(run(c.inputs, terminal, c.language), c.status);
    EXPECT_EQ(terminal.errors, with_paths(*this, c.errors));
    EXPECT_EQ(terminal.output, with_paths(*this, c.output));
    EXPECT_EQ(terminal.waits, 1);
    std::vector<std::string> opened;
    for (const std::string& folder : c.opened) {
      opened.push_back(program_path(folder));
    }
    EXPECT_EQ(terminal.opened, opened);
    std::filesystem::remove_all(native_path("data/out"));
    std::filesystem::remove_all(native_path("other/out"));
    for (const char* out : {"tree/out", "tree/x/out", "tree/y/out"}) {
      std::filesystem::remove_all(native_path(out));
    }
  }
}

TEST_F(Console, OfItsOwnShowsHowFarTheRunHasComeAndTakesItAwayBeforeTheSummary) {
  test::RecordingTerminal terminal(true);
  EXPECT_EQ(run({"data/a.txt", "data/b.txt"}, terminal), 0);
  // Header, body and footer take up each input in turn.
  // At once what it does, then the inputs converted, labelled.
  EXPECT_EQ(terminal.progress,
            (std::vector<std::string>{"checking the files (2)…", "converting 0 / 2", "converting 0 / 2", "converting 1 / 2",
                                      "converting 1 / 2", "converting 1 / 2", "converting 2 / 2"}));
  EXPECT_FALSE(terminal.progress_shown_at_output);

  test::RecordingTerminal shell(false);
  EXPECT_EQ(run({"data/a.txt", "data/b.txt"}, shell), 0);
  EXPECT_TRUE(shell.progress.empty());
}

// A drop of a big folder: the window says at once that it checks the
// files (it cannot count a folder's before reading it), then how far it
// has come, labelled; a name Shift-JIS cannot spell is said with its very
// characters, without the prefix a shell's lines carry.
TEST_F(Console, OfItsOwnSaysWhatItDoesThroughoutADropOfAFolderOfThousands) {
#ifdef _WIN32
  // Under Wine each file takes a hundred times as long to make and convert;
  // the lines are the same.
  constexpr int files = 500;
#else
  constexpr int files = 5000;
#endif
  const std::string total = std::to_string(files - 1);
  std::filesystem::create_directories(native_path("drop"));
  for (int i = 0; i < files - 1; ++i) {
    std::ofstream(native_path("drop/" + std::to_string(i) + ".txt"), std::ios::binary) << i << "\r\n";
  }
  std::ofstream(native_path("drop/𠮷野家.txt"), std::ios::binary) << "x\r\n";
  test::RecordingTerminal terminal(true);

  EXPECT_EQ(run({"drop"}, terminal, Language::japanese), 1);

  ASSERT_FALSE(terminal.progress.empty());
  EXPECT_EQ(terminal.progress.front(), "ファイルを確認しています…");
  // The counter counts the files to convert: the one skipped is not.
  EXPECT_EQ(terminal.progress.back(), "変換中 " + total + " / " + total);
  auto labelled = [&](const std::string& line) { return line.starts_with("変換中 ") && line.ends_with(" / " + total); };
  EXPECT_TRUE(std::all_of(terminal.progress.begin() + 1, terminal.progress.end(), labelled));
  EXPECT_EQ(terminal.errors, "𠮷野家.txt はスキップしました: 名前の 𠮷（U+20BB7）は Shift-JIS にない文字です。名前を変えてください\n");
  EXPECT_NE(terminal.output.find(std::to_string(files) + " 個中 " + total + " 個のファイルを変換しました"), std::string::npos)
      << terminal.output;
  EXPECT_FALSE(terminal.progress_shown_at_output);
}

TEST_F(Console, NamesASettingsFileChosenOnTheCommandLineInTheSummaryAndTheUsage) {
  // Relative paths in it would be taken from the test program's folder:
  // these name the files from the root.
  std::string settings;
  const std::string values[] = {"htm", program_path("prog/設定/head.txt"), program_path("prog/設定/foot.txt"),
                                program_path("prog/設定/rules.txt"), "out\\"};
  for (std::size_t k = 0; k < required_setting_count; ++k) {
    settings += std::string(setting_keys[k]) + "\r\n" + values[k] + "\r\n";
  }
  put("prog/設定/blog.ini", settings);
  const std::vector<platform::Argument> chosen = {test::argument_of(program_path("prog/henkan")),
                                                  test::argument_of("--settings"),
                                                  test::argument_of(program_path("prog/設定/blog.ini"))};
  std::vector<platform::Argument> arguments = chosen;
  arguments.push_back(test::argument_of(program_path("data/a.txt")));
  test::RecordingTerminal terminal(true);
  EXPECT_EQ(run_program(arguments, terminal, Language::english), 0);
  EXPECT_EQ(terminal.output, "\nsettings file: " + shown("prog/設定/blog.ini") + "\nfolder: " + shown("data/") + "\n" +
                                 shown("data/out/").substr(shown("data/").size()) +
                                 ": 1 converted\nevery file converted (1)\n"
                                 "Enter: open the page   any other key: close\n");
  EXPECT_TRUE(std::filesystem::exists(native_path("data/out/a.htm")));

  test::RecordingTerminal without_inputs(false);
  EXPECT_EQ(run_program(chosen, without_inputs, Language::english), 2);
  EXPECT_NE(without_inputs.errors.find("The settings file is " + shown("prog/設定/blog.ini") + ".\n"), std::string::npos)
      << without_inputs.errors;
}

TEST_F(Console, OpensTheIndexOnEnterAndCountsWhatItWroteAndKept) {
  const std::string enter_index = "Enter: open the index   any other key: close\n";
  const struct {
    const char* what;
    std::string extension;
    std::string index;
    std::vector<std::string> earlier;  // a run before, whose window is not looked at
    std::vector<std::string> inputs;
    std::string output;
    std::string opened;
    bool tree = false;  // with @サブフォルダ 含める, and an index that lists sub-folders
  } cases[] = {
      {"the index of the one folder", "html", "list.html", {}, {"data/a.txt", "data/b.txt"},
       "\nfolder: {data/}\n[out/]: 2 converted\nevery file converted (2)\n" + enter_index, "data/out/list.html"},
      // No index yet: the one page is all there is to list.
      {"one file of two dropped first", "html", "list.html", {}, {"data/a.txt"},
       "\nfolder: {data/}\n[out/]: 1 converted\nevery file converted (1)\n" + enter_index, "data/out/list.html"},
      // The folder is a site now: its other text file is converted along,
      // and neither page had changed.
      {"one file of a site dropped again", "html", "list.html", {"data"}, {"data/a.txt"},
       "\nfolder: {data/}\n[out/]: 2 converted\n2 converted (1 of them named, 2 unchanged and not rewritten)\n" +
           enter_index,
       "data/out/list.html"},
      {"the same files again without an index", "html", "", {"data/a.txt"}, {"data/a.txt"},
       "\nfolder: {data/}\n[out/]: 1 converted\n1 converted (1 of them named, 1 unchanged and not rewritten)\n"
       "Enter: open the page   any other key: close\n",
       "data/out/a.html"},
      {"the index of the folder with the most pages", "html", "list.html", {},
       {"data/a.txt", "other/c.txt", "other/d.txt"},
       "\n{data/out/}: 1 converted\n{other/out/}: 2 converted\nevery file converted (3)\n" + enter_index,
       "other/out/list.html"},
      {"a tie goes to the first folder", "html", "list.html", {}, {"other/c.txt", "data/a.txt"},
       "\n{other/out/}: 1 converted\n{data/out/}: 1 converted\nevery file converted (2)\n" + enter_index,
       "other/out/list.html"},
      {"one page of another extension is never opened", "bat", "", {}, {"data/a.txt"},
       "\nfolder: {data/}\n[out/]: 1 converted\nevery file converted (1)\n"
       "Enter: open the output folder   any other key: close\n",
       "data/out/"},
      // The system would run it: a command made of the inputs' words.
      {"an index of another extension is never opened, and the window says why", "html", "list.cmd", {},
       {"data/a.txt", "data/b.txt"},
       "\nfolder: {data/}\n[out/]: 2 converted\n"
       "the index list.cmd is not named as a web page (.html, .htm), so Enter does not open it: rename the index "
       "template\nevery file converted (2)\nEnter: open the output folder   any other key: close\n",
       "data/out/"},
      {"an index named in capitals is a web page", "html", "LIST.HTM", {}, {"data/a.txt", "data/b.txt"},
       "\nfolder: {data/}\n[out/]: 2 converted\nevery file converted (2)\n" + enter_index, "data/out/LIST.HTM"},

      // One line for a tree, from its top, whose index Enter opens: here
      // one with pages only below it.
      {"a tree", "html", "list.html", {}, {"tree"},
       "\n{tree/out/} and the 2 folders below it: 3 converted\nevery file converted (3)\n" + enter_index,
       "tree/out/list.html", true},
  };
  std::filesystem::create_directories(native_path("other"));
  put("other/c.txt", "c\r\n");
  put("other/d.txt", "d\r\n");
  std::filesystem::create_directories(native_path("tree/x"));
  std::filesystem::create_directories(native_path("tree/y"));
  put("tree/x/c.txt", "c\r\n");
  put("tree/y/d.txt", "d\r\n");
  put("tree/y/e.txt", "e\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_settings_with(c.extension, c.index);
    if (c.tree) {
      std::ofstream(native_path("prog/設定/基本設定.ini"), std::ios::app | std::ios::binary)
          << cp932::sjis_shown("@サブフォルダ\r\n含める\r\n");
      put("prog/設定/" + c.index, cp932::sjis_shown("{{各フォルダー}}\r\n{{/各フォルダー}}\r\n{{各ページ}}\r\n{{/各ページ}}\r\n"));
    }
    if (!c.earlier.empty()) {
      test::RecordingTerminal earlier(false);
      ASSERT_EQ(run(c.earlier, earlier), 0) << earlier.errors;
    }
    test::RecordingTerminal terminal(true, platform::Key::enter);
    EXPECT_EQ(run(c.inputs, terminal), 0);
    EXPECT_EQ(terminal.errors, "");
    EXPECT_EQ(terminal.output, with_paths(*this, c.output));
    EXPECT_EQ(terminal.opened, std::vector<std::string>{program_path(c.opened)});
    std::filesystem::remove_all(native_path("data/out"));
    std::filesystem::remove_all(native_path("other/out"));
  }
}

// A page whose note is gone is named in the window on every run until it
// is removed; a shell hears nothing of it.
TEST_F(Console, NamesAPageWhoseNoteIsGone) {
  write_settings_with("html", "list.html");
  test::RecordingTerminal first(false);
  ASSERT_EQ(run({"data/a.txt", "data/b.txt"}, first), 0) << first.errors;
  std::filesystem::remove(native_path("data/b.txt"));
  const std::string gone_line = "[out/]b.html: its note is gone, so the index no longer lists it\n";
  for (int run_number = 1; run_number <= 2; ++run_number) {
    test::RecordingTerminal terminal(true, platform::Key::enter);
    EXPECT_EQ(run({"data/a.txt"}, terminal), 0);
    EXPECT_NE(terminal.output.find(with_paths(*this, gone_line)), std::string::npos) << terminal.output;
    EXPECT_EQ(terminal.errors, "");
  }
  test::RecordingTerminal shell(false);
  EXPECT_EQ(run({"data/a.txt"}, shell), 0);
  EXPECT_EQ(shell.errors, "");
  std::filesystem::remove(native_path("data/out/b.html"));
  test::RecordingTerminal after(true, platform::Key::enter);
  EXPECT_EQ(run({"data/a.txt"}, after), 0);
  EXPECT_EQ(after.output.find("its note is gone"), std::string::npos) << after.output;
  std::filesystem::remove_all(native_path("data/out"));
}

TEST_F(Console, OfItsOwnStaysOpenOnARefusedRunToo) {
  // The settings still name this file, so the run is refused before any page is made, although its
  // input is there.
  std::filesystem::remove(native_path("prog/設定/rules.txt"));
  test::RecordingTerminal terminal(true);
  EXPECT_EQ(run({"data/a.txt"}, terminal), 1);
  // The window is the program's own: its lines need no name before them.
  EXPECT_EQ(terminal.errors, "cannot read the rules file " + shown("prog/設定/rules.txt") + ": no such file or folder\n");
  // No folder line comes before the summary here, unlike in a run where only an input fails.
  EXPECT_EQ(terminal.output,
            "\nno file was converted\nproblems: 1; see the messages above\nPress any key to close.\n");
  EXPECT_EQ(terminal.waits, 1);
  // A refused run must not leave an empty output folder behind.
  EXPECT_FALSE(std::filesystem::exists(native_path("data/out")));
}

TEST_F(Console, OfItsOwnWaitsForAKeyAfterAUsageError) {
  test::RecordingTerminal terminal(true);
  std::vector<platform::Argument> arguments = {test::argument_of(program_path("prog/henkan")),
                                               test::argument_of(std::string("--setting")),
                                               test::argument_of(program_path("data/a.txt"))};
  EXPECT_EQ(run_program(arguments, terminal, Language::english), 2);
  EXPECT_TRUE(terminal.errors.starts_with("there is no option --setting\nUsage: henkan")) << terminal.errors;
  EXPECT_EQ(terminal.waits, 1);
  EXPECT_FALSE(std::filesystem::exists(native_path("data/out")));
}

TEST_F(Console, OfAShellHearsNothingOfASuccessAndIsNeverHeldUp) {
  test::RecordingTerminal terminal(false);
  // One of the two files is converted, but the shell hears only of the failure, with the program's
  // name in front and the path in full. A console of its own would say just missing.txt.
  EXPECT_EQ(run({"data/a.txt", "data/missing.txt"}, terminal), 1);
  EXPECT_EQ(terminal.output, "");
  EXPECT_EQ(terminal.errors, "henkan: cannot read the input " + shown("data/missing.txt") + ": no such file or folder\n");
  EXPECT_EQ(terminal.waits, 0);

  // A fresh recorder, as the first one still holds the error message.
  test::RecordingTerminal quiet(false);
  EXPECT_EQ(run({"data/a.txt"}, quiet), 0);
  EXPECT_EQ(quiet.output + quiet.errors, "");
}

TEST_F(Console, ShowsTheUsageWithoutInputsAndCreatesNothing) {
  const std::string usage = "Usage: henkan [--settings SETTINGS] FILE_OR_FOLDER...\n";
  const std::string drop =
      "To convert files, select them (or their folders) in Explorer and drop them onto henkan.exe.\n";
  for (bool owns : {false, true}) {
    SCOPED_TRACE(owns ? "a console of its own" : "a shell");
    test::RecordingTerminal terminal(owns);
    EXPECT_EQ(run({}, terminal), 2);
    // A double-click leads with what to do; a shell user reads the usage,
    // and on Windows how to drop files after it.
    EXPECT_TRUE(terminal.errors.starts_with(owns ? drop + "\n" + usage : usage)) << terminal.errors;
    EXPECT_EQ(terminal.errors.ends_with(drop), !owns && platform::takes_dropped_files()) << terminal.errors;
    EXPECT_NE(terminal.errors.find(shown("prog/設定/") + "基本設定.ini"), std::string::npos) << terminal.errors;
    EXPECT_EQ(terminal.output, owns ? "\nPress any key to close.\n" : "");
    EXPECT_EQ(terminal.waits, owns ? 1 : 0);
    EXPECT_FALSE(std::filesystem::exists(native_path("data/out")));
  }
}

TEST_F(Console, SaysPlainlyOnADoubleClickThatTheSettingsFileIsNotThere) {
  std::filesystem::remove(native_path("prog/設定/基本設定.ini"));
  for (Language language : {Language::english, Language::japanese}) {
    test::RecordingTerminal terminal(true);
    EXPECT_EQ(run({}, terminal, language), 2);
    const std::string settings = shown("prog/設定/") + "基本設定.ini";
    std::string missing = language == Language::english ? "The settings file " + settings + " is not there.\n"
                                                        : "設定ファイル " + settings + " が見つかりません。\n";
    std::size_t first_line_end = terminal.errors.find('\n');
    EXPECT_EQ(terminal.errors.substr(first_line_end + 1, missing.size()), missing) << terminal.errors;
  }
}

}  // namespace
}  // namespace henkan
