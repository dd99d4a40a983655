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
#include "run/reading/settings.h"
#include "support/run_folder.h"

namespace henkan {
namespace {

class FilesThatVanish : public test::RunFolder {
 protected:
  void TearDown() override {
    platform::observe_opens(nullptr);
    RunFolder::TearDown();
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
      {"header template", "prog/設定/head.txt", 2, "prog/設定/head.txt", "cannot read the header file ",
       "; the output file data/out/a.html and 1 more due after it were neither created nor changed", {}},
      {"header template, second input", "prog/設定/head.txt", 3, "prog/設定/head.txt",
       "cannot read the header file ", "; the output file data/out/b.html was neither created nor changed",
       {{"a.html", "<head>\r\nay\r\n<foot>"}}},
      {"footer template", "prog/設定/foot.txt", 2, "prog/設定/foot.txt", "cannot read the footer file ",
       "; the output file data/out/a.html and 1 more due after it were neither created nor changed", {}},
      // the rules are read whole during the checks
      {"rules file",
       "prog/設定/head.txt",
       2,
       "prog/設定/rules.txt",
       "",
       "",
       {{"a.html", "<head>\r\nay\r\n<foot>"}, {"b.html", "<head>\r\nby\r\n<foot>"}}},
      {"input", "data/b.txt", 2, "data/b.txt", "cannot read the input ",
       "; the output file data/out/b.html was neither created nor changed", {{"a.html", "<head>\r\nay\r\n<foot>"}}},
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
    int status = run_program({test::argument_of(program_path("prog/henkan")),
                              test::argument_of(program_path("data/a.txt")),
                              test::argument_of(program_path("data/b.txt"))},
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

// Another program replaces an input after the checks judged it (an editor
// saving by a rename, a sync tool) or rewrites it in place, before its
// body is read or while it is: the page would be of another text than the
// one judged, under its title and verdict. The input is reported, its
// page not written; the others are.
TEST_F(FilesThatVanish, AnInputChangedAfterItWasJudgedIsReportedAndItsPageNotWritten) {
  std::string big;
  for (int i = 0; i < 500'000; ++i) {  // long enough for its whole to be checked on the side
    big += "x \x93\xFA\x96\x7B\x8C\xEA\r\n";  // x 日本語
  }
  const struct {
    const char* what;
    bool titles;
    std::string text;
    int opening;  // of data/a.txt, from 1: the checks, the title, the body, the check of the whole
    bool by_rename;
  } cases[] = {
      {"replaced by a rename before its body is read", true, "ax\r\n", 3, true},
      {"rewritten in place before its body is read", true, "ax\r\n", 3, false},
      {"replaced by a rename while its body is read", false, big, 3, true},
      {"rewritten in place while its body is read", false, big, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.titles) {
      put("prog/設定/head.txt", "<head>{{\x8C\xA9\x8F\x6F\x82\xB5}}");  // {{見出し}}
    }
    put("data/a.txt", c.text);
    const std::string watched = program_path("data/a.txt");
    int openings = 0;
    bool changed = true;
    platform::observe_opens([&](std::string_view path, platform::File::Mode) {
      if (path != watched || ++openings != c.opening) {
        return;
      }
      if (c.by_rename) {
        put("data/a.new", "\xE6\x96\xB0\r\n");  // 新, in UTF-8
        // Windows keeps the name of a file open for reading (the body's)
        // from being replaced: the run reads the file it judged.
        std::error_code error;
        std::filesystem::rename(native_path("data/a.new"), native_path("data/a.txt"), error);
        changed = !error;
#ifndef _WIN32
        EXPECT_FALSE(error) << "could not replace the input: " << error.message();
#endif
      } else {
        put("data/a.txt", "\xE6\x96\xB0\r\n");
      }
    });

    test::RecordingTerminal terminal;
    int status = run_program({test::argument_of(program_path("prog/henkan")), test::argument_of(watched),
                              test::argument_of(program_path("data/b.txt"))},
                             terminal, platform::Language::english);
    platform::observe_opens(nullptr);

    EXPECT_GE(openings, c.opening) << "the program did not open the input as often as expected";
    if (!changed) {
      EXPECT_EQ(status, 0) << terminal.errors;
      EXPECT_EQ(outputs().count("a.html"), 1u);
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(terminal.errors, "henkan: the input " + platform::display_name(watched) +
                                   " was changed while it was being converted (another program replaced or rewrote "
                                   "it); convert it again; the output file " +
                                   platform::display_name(program_path("data/out/a.html")) +
                                   " was neither created nor changed\n");
    std::map<std::string, std::string> written = outputs();
    EXPECT_EQ(written.count("a.html"), 0u);
    EXPECT_EQ(written.count("b.html"), 1u);
    if (HasFailure()) {
      return;
    }
  }
}

// Another program replaces an output the run has put in place, and the
// file system hands the old file's identity to the next output's name (as
// ext4 reuses a freed inode number; here a hard link to the old file plays
// it): that name is not the first output's any more.
TEST_F(FilesThatVanish, AnOutputReplacedByAnotherProgramIsNoLongerAnyInputsOutput) {
  const std::string footer = program_path("prog/設定/foot.txt");
  int openings = 0;
  platform::observe_opens([&](std::string_view path, platform::File::Mode) {
    // The checks open the footer once, its stage once for each input.
    if (path == footer && ++openings == 3) {
      std::filesystem::create_hard_link(native_path("data/out/a.html"), native_path("data/kept"));
      std::filesystem::remove(native_path("data/out/a.html"));
      put("data/out/a.html", "another program's a");
      std::filesystem::create_hard_link(native_path("data/kept"), native_path("data/out/b.html"));
    }
  });

  test::RecordingTerminal terminal;
  int status = run_program({test::argument_of(program_path("prog/henkan")),
                            test::argument_of(program_path("data/a.txt")),
                            test::argument_of(program_path("data/b.txt"))},
                           terminal, platform::Language::english);
  platform::observe_opens(nullptr);

  EXPECT_EQ(openings, 3);
  EXPECT_EQ(terminal.errors, "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(outputs(), (std::map<std::string, std::string>{{"a.html", "another program's a"},
                                                           {"b.html", "<head>\r\nby\r\n<foot>"}}));
}

}  // namespace
}  // namespace henkan
