// Files that go away while the program runs, after the checks found them:
// the run is reported as failed, never as a success, every output the
// loss does not touch is written whole, and no other is written at all. Another program deleting them is
// played by a test observing the program's opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/driver.h"
#include "support/recording_terminal.h"
#include "run/settings.h"
#include "support/test_folder.h"

namespace henkan {
namespace {

constexpr std::string_view settings_folder = "\x90\xDD\x92\xE8";  // 設定

class FilesThatVanish : public testing::Test {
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
    platform::observe_opens(nullptr);
    if (!HasFailure()) {
      std::filesystem::remove_all(folder_);
    }
  }

  // Paths relative to the test folder, in UTF-8 with '/'.
  std::filesystem::path native_path(std::string_view relative) const {
    return folder_ / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
  }
  // The same as the program spells it: Shift-JIS with 0x5C. The test's
  // names are ASCII but for the settings folder.
  std::string program_path(std::string_view relative) const {
    std::string path = folder_.generic_string() + "/" + std::string(relative);
    for (std::size_t at; (at = path.find("設定")) != std::string::npos;) {
      path.replace(at, std::string_view("設定").size(), settings_folder);
    }
    std::replace(path.begin(), path.end(), '/', '\x5C');
    return path;
  }

  void put(std::string_view relative, const std::string& bytes) const {
    std::ofstream(native_path(relative), std::ios::binary) << bytes;
  }
  std::map<std::string, std::string> outputs() const {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(native_path("data/out"))) {
      return files;  // a run that writes no output leaves no folder for it
    }
    for (const auto& entry : std::filesystem::directory_iterator(native_path("data/out"))) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      files[entry.path().filename().string()] = bytes.str();
    }
    return files;
  }

  std::filesystem::path folder_;
};

struct Vanishing {
  const char* what;
  std::string watched;  // the file whose opening the test waits for, UTF-8
  int opening;          // which of its openings, from 1
  std::string gone;     // the file deleted just before that opening, UTF-8
  std::string failure;  // the message, before the path of `gone`; none if empty
  std::string not_written;  // what the message says of the outputs, after the reason
  std::map<std::string, std::string> outputs;
};

TEST_F(FilesThatVanish, FailTheRunAndSpareTheOtherOutputs) {
  const std::vector<Vanishing> cases = {
      // the checks open each template once, its stage once more
      {"header template", "prog/設定/head.txt", 2, "prog/設定/head.txt", "cannot read the header template ",
       "; the output file data/out/a.html and 1 after it were not written", {}},
      {"header template, second input", "prog/設定/head.txt", 3, "prog/設定/head.txt",
       "cannot read the header template ", "; the output file data/out/b.html was not written",
       {{"a.html", "<head>\r\nay\r\n<foot>"}}},
      {"footer template", "prog/設定/foot.txt", 2, "prog/設定/foot.txt", "cannot read the footer template ",
       "; the output file data/out/a.html and 1 after it were not written", {}},
      // the rules are read whole during the checks
      {"rules file",
       "prog/設定/head.txt",
       2,
       "prog/設定/rules.txt",
       "",
       "",
       {{"a.html", "<head>\r\nay\r\n<foot>"}, {"b.html", "<head>\r\nby\r\n<foot>"}}},
      {"input", "data/b.txt", 2, "data/b.txt", "cannot read the input ",
       "; the output file data/out/b.html was not written", {{"a.html", "<head>\r\nay\r\n<foot>"}}},
  };
  // Each once into an empty folder, and once over an earlier run's outputs,
  // which those not written keep byte for byte.
  for (const auto& [c, earlier_run] : [&cases] {
         std::vector<std::pair<Vanishing, bool>> both;
         for (const Vanishing& c : cases) {
           both.emplace_back(c, false);
           both.emplace_back(c, true);
         }
         return both;
       }()) {
    SCOPED_TRACE(std::string(c.what) + (earlier_run ? ", over an earlier run's outputs" : ""));
    TearDown();
    SetUp();
    std::map<std::string, std::string> expected = c.outputs;
    if (earlier_run) {
      std::filesystem::create_directory(native_path("data/out"));
      for (const char* name : {"a.html", "b.html"}) {
        put(std::string("data/out/") + name, std::string("earlier ") + name);
        expected.emplace(name, std::string("earlier ") + name);  // where not written anew
      }
    }
    const std::string watched = program_path(c.watched);
    int openings = 0;
    platform::observe_opens([&](std::string_view path, platform::File::Mode) {
      if (path == watched && ++openings == c.opening) {
        std::filesystem::remove(native_path(c.gone));
      }
    });

    test::RecordingTerminal terminal;
    int status = run_program({{program_path("prog/henkan"), "", std::nullopt},
                              {program_path("data/a.txt"), "", std::nullopt},
                              {program_path("data/b.txt"), "", std::nullopt}},
                             terminal, platform::Language::english);
    const std::string& errors = terminal.errors;
    platform::observe_opens(nullptr);
    EXPECT_GE(openings, c.opening) << "the program did not open " << c.watched << " as often as expected";

    if (c.failure.empty()) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_EQ(status, 1);
      std::string not_written = c.not_written;
      if (std::size_t at = not_written.find("data/"); at != std::string::npos) {
        std::size_t end = not_written.find(' ', at);
        not_written.replace(at, end - at, platform::display_name(program_path(not_written.substr(at, end - at))));
      }
      EXPECT_EQ(errors, "henkan: " + c.failure + platform::display_name(program_path(c.gone)) +
                            ": no such file or folder" + not_written + "\n");
    }
    EXPECT_EQ(outputs(), expected);
    if (!earlier_run && expected.empty()) {
      EXPECT_FALSE(std::filesystem::exists(native_path("data/out"))) << "a run that writes nothing leaves no folder";
    }
    if (HasFailure()) {
      return;
    }
  }
}

}  // namespace
}  // namespace henkan
