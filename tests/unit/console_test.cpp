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
#include "run/settings.h"
#include "support/recording_terminal.h"
#include "support/run_folder.h"

namespace henkan {
namespace {

using platform::Language;

class Console : public test::RunFolder {
 protected:
  std::string shown(std::string_view relative) const { return platform::display_name(program_path(relative)); }
  int run(const std::vector<std::string>& inputs, test::RecordingTerminal& terminal,
          Language language = Language::english) const {
    std::vector<platform::Argument> arguments = {{program_path("prog/henkan"), "", std::nullopt}};
    for (const std::string& input : inputs) {
      arguments.push_back({program_path(input), "", std::nullopt});
    }
    return run_program(arguments, terminal, language);
  }
};

std::string text(std::string_view utf8) { return platform::display_text(utf8); }

TEST_F(Console, OfItsOwnShowsWhatCameOfTheRunAndWaitsForAKey) {
  const struct {
    const char* what;
    std::vector<std::string> inputs;
    Language language;
    int status;
    std::string output;  // {out} and {other} are the output folders
  } cases[] = {
      {"all converted", {"data/a.txt", "data/b.txt"}, Language::english, 0,
       "\n{out}: 2 converted\nevery file converted (2)\nPress any key to close this window.\n"},
      {"one missing", {"data/a.txt", "data/missing.txt"}, Language::english, 1,
       "\n{out}: 1 converted\n1 of 2 files converted\nproblems: 1; see the messages above\n"
       "Press any key to close this window.\n"},
      {"nothing converted", {"data/missing.txt"}, Language::english, 1,
       "\nno file was converted\nproblems: 1; see the messages above\n"
       "Press any key to close this window.\n"},
      {"two folders", {"data/a.txt", "other/c.txt", "data/b.txt"}, Language::english, 0,
       "\n{out}: 2 converted\n{other}: 1 converted\nevery file converted (3)\nPress any key to close this window.\n"},
      {"in Japanese", {"data/a.txt", "data/missing.txt"}, Language::japanese, 1,
       "\n{out}: 1 個\n2 個中 1 個のファイルを変換しました\n問題が 1 件ありました。上のメッセージを確認してください。\n"
       "何かキーを押すと、このウィンドウを閉じます。\n"},
  };
  std::filesystem::create_directories(native_path("other"));
  std::ofstream(native_path("other/c.txt"), std::ios::binary) << "c\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::RecordingTerminal terminal(true);
    EXPECT_EQ(run(c.inputs, terminal, c.language), c.status);
    std::string expected = text(c.output);
    for (auto [placeholder, folder] : {std::pair{"{out}", "data/out/"}, std::pair{"{other}", "other/out/"}}) {
      if (std::size_t at = expected.find(placeholder); at != std::string::npos) {
        expected.replace(at, std::string_view(placeholder).size(), shown(folder));
      }
    }
    EXPECT_EQ(terminal.output, expected);
    EXPECT_EQ(terminal.waits, 1);
    EXPECT_EQ(terminal.errors.empty(), c.status == 0) << terminal.errors;
  }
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
  const std::vector<platform::Argument> chosen = {{program_path("prog/henkan"), "", std::nullopt},
                                                  {"--settings", "", std::nullopt},
                                                  {program_path("prog/設定/blog.ini"), "", std::nullopt}};
  std::vector<platform::Argument> arguments = chosen;
  arguments.push_back({program_path("data/a.txt"), "", std::nullopt});
  test::RecordingTerminal terminal(true);
  EXPECT_EQ(run_program(arguments, terminal, Language::english), 0);
  EXPECT_EQ(terminal.output, "\nsettings file: " + shown("prog/設定/blog.ini") + "\n" + shown("data/out/") +
                                 ": 1 converted\nevery file converted (1)\nPress any key to close this window.\n");
  EXPECT_TRUE(std::filesystem::exists(native_path("data/out/a.htm")));

  test::RecordingTerminal without_inputs(false);
  EXPECT_EQ(run_program(chosen, without_inputs, Language::english), 2);
  EXPECT_NE(without_inputs.errors.find("The settings file is " + shown("prog/設定/blog.ini") + ".\n"), std::string::npos)
      << without_inputs.errors;
}

TEST_F(Console, OfItsOwnStaysOpenOnARefusedRunToo) {
  std::filesystem::remove(native_path("prog/設定/rules.txt"));
  test::RecordingTerminal terminal(true);
  EXPECT_EQ(run({"data/a.txt"}, terminal), 1);
  EXPECT_EQ(terminal.errors, "henkan: cannot read the rules file " + shown("prog/設定/rules.txt") +
                                 ": no such file or folder\n");
  EXPECT_EQ(terminal.output,
            "\nno file was converted\nproblems: 1; see the messages above\nPress any key to close this window.\n");
  EXPECT_EQ(terminal.waits, 1);
  EXPECT_FALSE(std::filesystem::exists(native_path("data/out")));
}

TEST_F(Console, OfAShellHearsNothingOfASuccessAndIsNeverHeldUp) {
  test::RecordingTerminal terminal(false);
  EXPECT_EQ(run({"data/a.txt", "data/missing.txt"}, terminal), 1);
  EXPECT_EQ(terminal.output, "");
  EXPECT_EQ(terminal.errors, "henkan: cannot read the input " + shown("data/missing.txt") + ": no such file or folder\n");
  EXPECT_EQ(terminal.waits, 0);

  test::RecordingTerminal quiet(false);
  EXPECT_EQ(run({"data/a.txt"}, quiet), 0);
  EXPECT_EQ(quiet.output + quiet.errors, "");
}

TEST_F(Console, ShowsTheUsageWithoutInputsAndCreatesNothing) {
  for (bool owns : {false, true}) {
    SCOPED_TRACE(owns ? "a console of its own" : "a shell");
    test::RecordingTerminal terminal(owns);
    EXPECT_EQ(run({}, terminal), 2);
    EXPECT_TRUE(terminal.errors.starts_with("Usage: henkan [--settings SETTINGS] FILE_OR_FOLDER...\n"))
        << terminal.errors;
    EXPECT_NE(terminal.errors.find(shown("prog/設定/") + text("基本設定.ini")), std::string::npos) << terminal.errors;
    EXPECT_EQ(terminal.output, owns ? "\nPress any key to close this window.\n" : "");
    EXPECT_EQ(terminal.waits, owns ? 1 : 0);
    EXPECT_FALSE(std::filesystem::exists(native_path("data/out")));
  }
}

}  // namespace
}  // namespace henkan
