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
#include "support/test_folder.h"

namespace henkan {
namespace {

using platform::Language;

constexpr std::string_view settings_folder = "\x90\xDD\x92\xE8";  // 設定

class Console : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fresh_test_folder();
    std::filesystem::create_directories(native_path("prog/設定"));
    std::filesystem::create_directories(native_path("data"));
    std::string settings;
    const char* values[] = {"html", "\\head.txt", "\\foot.txt", "\\rules.txt", "out\\"};
    for (std::size_t k = 0; k < required_setting_count; ++k) {
      std::string value = values[k];
      if (value[0] == '\\') {
        value = std::string(settings_folder) + value;
      }
      settings += std::string(setting_keys[k]) + "\r\n" + value + "\r\n";
    }
    put("prog/設定/基本設定.ini", settings);
    put("prog/設定/head.txt", "<head>");
    put("prog/設定/foot.txt", "<foot>");
    put("prog/設定/rules.txt", "@BEFORE\r\nx\r\n@AFTER\r\ny\r\n@END\r\n");
    put("data/a.txt", "ax");
    put("data/b.txt", "bx");
  }
  void TearDown() override {
    if (!HasFailure()) {
      std::filesystem::remove_all(folder_);
    }
  }

  std::filesystem::path native_path(std::string_view relative) const {
    return folder_ / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
  }
  // As the program spells it: Shift-JIS with 0x5C (the names are ASCII but
  // for the settings folder).
  std::string program_path(std::string_view relative) const {
    std::string path = folder_.generic_string() + "/" + std::string(relative);
    for (std::size_t at; (at = path.find("設定")) != std::string::npos;) {
      path.replace(at, std::string_view("設定").size(), settings_folder);
    }
    std::replace(path.begin(), path.end(), '/', '\x5C');
    return path;
  }
  std::string shown(std::string_view relative) const { return platform::display_name(program_path(relative)); }
  void put(std::string_view relative, const std::string& bytes) const {
    std::ofstream(native_path(relative), std::ios::binary) << bytes;
  }

  int run(const std::vector<std::string>& inputs, test::RecordingTerminal& terminal,
          Language language = Language::english) const {
    std::vector<platform::Argument> arguments = {{program_path("prog/henkan"), "", std::nullopt}};
    for (const std::string& input : inputs) {
      arguments.push_back({program_path(input), "", std::nullopt});
    }
    return run_program(arguments, terminal, language);
  }

  std::filesystem::path folder_;
};

std::string text(std::string_view utf8) { return platform::display_text(utf8); }

TEST_F(Console, OfItsOwnShowsWhatCameOfTheRunAndWaitsForAKey) {
  const struct {
    const char* what;
    std::vector<std::string> inputs;
    Language language;
    int status;
    std::string output;  // {out} is the output folder
  } cases[] = {
      {"all converted", {"data/a.txt", "data/b.txt"}, Language::english, 0,
       "\n2 of 2 files converted into {out}\nPress any key to close this window.\n"},
      {"one missing", {"data/a.txt", "data/missing.txt"}, Language::english, 1,
       "\n1 of 2 files converted into {out}\nproblems: 1, listed above\nPress any key to close this window.\n"},
      {"nothing converted", {"data/missing.txt"}, Language::english, 1,
       "\nno file was converted\nproblems: 1, listed above\nPress any key to close this window.\n"},
      {"in Japanese", {"data/a.txt", "data/missing.txt"}, Language::japanese, 1,
       "\n2 個のうち 1 個のファイルを変換しました。出力先: {out}\n問題: 1 件（上に表示）\n"
       "何かキーを押すと、このウィンドウを閉じます。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::RecordingTerminal terminal(true);
    EXPECT_EQ(run(c.inputs, terminal, c.language), c.status);
    std::string expected = text(c.output);
    if (std::size_t at = expected.find("{out}"); at != std::string::npos) {
      expected.replace(at, 5, shown("data/out/"));
    }
    EXPECT_EQ(terminal.output, expected);
    EXPECT_EQ(terminal.waits, 1);
    EXPECT_EQ(terminal.errors.empty(), c.status == 0) << terminal.errors;
  }
}

TEST_F(Console, OfItsOwnStaysOpenOnARefusedRunToo) {
  std::filesystem::remove(native_path("prog/設定/rules.txt"));
  test::RecordingTerminal terminal(true);
  EXPECT_EQ(run({"data/a.txt"}, terminal), 1);
  EXPECT_EQ(terminal.errors, "henkan: cannot read the rules file " + shown("prog/設定/rules.txt") +
                                 ": no such file or folder\n");
  EXPECT_EQ(terminal.output,
            "\nno file was converted\nproblems: 1, listed above\nPress any key to close this window.\n");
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
    EXPECT_TRUE(terminal.errors.starts_with("Usage: henkan FILE...\n")) << terminal.errors;
    EXPECT_NE(terminal.errors.find(shown("prog/設定/") + text("基本設定.ini")), std::string::npos) << terminal.errors;
    EXPECT_EQ(terminal.output, owns ? "\nPress any key to close this window.\n" : "");
    EXPECT_EQ(terminal.waits, owns ? 1 : 0);
    EXPECT_FALSE(std::filesystem::exists(native_path("data/out")));
  }
}

}  // namespace
}  // namespace henkan
