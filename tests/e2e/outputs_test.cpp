// Every output is either whole or as it was, whatever happens during the
// run, and no file the user named is ever written: each test compares the
// whole folder afterwards.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

namespace fs = std::filesystem;

// The bytes are spelled out, so the match does not depend on how this source is saved. Only the
// start of the name counts; what follows it may differ from file to file.
bool is_temporary(const std::string& name) { return name.starts_with(".henkan\xE2\x8C\x9B"); }  // .henkan⌛

// A text of many lines, so that converting it takes a while.
std::string many_lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "line " + std::to_string(i) + " <b>\n";
  }
  return text;
}

// One case of two inputs whose pages would land in the same file. The first is converted and the
// second skipped, unless folds_case says that the system decides.
struct SharedOutput {
  std::string what;
  std::vector<std::string> inputs;  // in data/, each holding its own name as text
  // Runs after the inputs are written and before the program starts, to put earlier outputs or
  // links in place.
  std::function<void(Run&)> arrange;
  bool folds_case = false;  // the outputs share a name only where letter case does not count
  Sandbox::Files outputs;   // data/out afterwards, beyond the first input's page
  // Names for the expected message: the input that wins, the one skipped, and the output they
  // share. Equal earlier and later select the "given twice" message.
  std::string earlier, later, output;
};

TEST_F(Run, ConvertsTheFirstOfInputsThatShareAnOutputAndSkipsTheOthers) {
  auto nothing = [](Run&) {};
  const std::vector<SharedOutput> cases = {
      {"another extension", {"a.txt", "a.csv"}, nothing, false, {}, "a.txt", "a.csv", "a.html"},
      {"two versions", {"report.v1.txt", "report.v2.txt"}, nothing, false, {}, "report.v1.txt", "report.v2.txt", "report.html"},
      {"a backup", {"memo.txt", "memo.txt.bak"}, nothing, false, {}, "memo.txt", "memo.txt.bak", "memo.html"},
      {"the same input twice", {"a.txt", "a.txt"}, nothing, false, {}, "a.txt", "a.txt", "a.html"},
      {"letter case", {"A.txt", "a.TXT"}, nothing, true, {}, "A.txt", "a.TXT", "a.html"},
      {"a hard link",
       {"a.txt", "b.txt"},
       [](Run& r) {
         r.write("data/out/a.html", "old");
         // Both names are now one file. Afterwards a.html holds the new page while b.html still
         // holds "old", so the page must take over the name a.html and not be written into the
         // shared file.
         fs::create_hard_link(r.root_ + "/data/out/a.html", r.root_ + "/data/out/b.html");
       },
       false, {{"b.html", "old"}}, "a.txt", "b.txt", "b.html"},
      {"a symbolic link",
       {"a.txt", "b.txt"},
       [](Run& r) {
         r.write("data/out/a.html", "old");
         // files() records a link as "-> " and its target, so the expected entry proves that
         // b.html is still a link.
         fs::create_symlink("a.html", r.root_ + "/data/out/b.html");
       },
       false, {{"b.html", "-> a.html"}}, "a.txt", "b.txt", "b.html"},
  };
  for (const SharedOutput& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<std::string> arguments;
    for (const std::string& input : c.inputs) {
      // Each input holds its own name, so the page shows which of the two was converted.
      write("data/" + input, dos(input + "\n"));
      arguments.push_back("data/" + input);
    }
    c.arrange(*this);

    RunResult result = run(arguments);

    // The output's name ends at the first dot of the input's: report.v1.txt gives report.html, and
    // memo.txt.bak gives memo.html.
    const std::string first = c.inputs[0].substr(0, c.inputs[0].find('.')) + ".html";
    Sandbox::Files outputs = c.outputs;
    outputs[first] = page(c.inputs[0] + "<br>\n");
    // Where letter case counts, A.html and a.html are two files and nothing is skipped; under Wine
    // they are one, and the second input is refused like the others.
    if (c.folds_case && !under_wine()) {
      // Two files here: both converted.
      expect_success(result);
      outputs[c.output] = page(c.inputs[1] + "<br>\n");
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.errors, c.earlier == c.later
                                   ? "henkan: skipped " + shown("data/" + c.later) + ": it was given twice\n"
                                   : "henkan: skipped " + shown("data/" + c.later) + ": its output file name (" +
                                         shown("data/out/" + c.output) + ") would be that of " +
                                         shown("data/" + c.earlier) + "; rename one of them\n");
    }
    EXPECT_EQ(files("data/out"), outputs);
    // Ends at the first failing case, so that the failures shown all belong to one trace.
    if (HasFailure()) {
      return;
    }
  }
}

TEST_F(Run, CreatesNothingWhenNoInputCanBeConverted) {
  const struct {
    const char* what;
    std::vector<std::string> inputs;
    int status;
    // Paths stand in braces and are replaced by with_paths_shown once the sandbox exists, since
    // its place is not known when the table is built.
    std::string errors;
  } cases[] = {
      {"a missing input", {"data/missing.txt"}, 1,
       "henkan: cannot read the input {data/missing.txt}: no such file or folder\n"},
      {"a folder without text files and a missing input", {"data/folder.txt", "data/missing.txt"}, 1,
       "henkan: the folder {data/folder.txt} holds no .txt files\n"
       "henkan: cannot read the input {data/missing.txt}: no such file or folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write("data/a.txt", dos("a\n"));
    // A folder whose name looks like a text file: it must be treated by what it is, not by its
    // extension.
    make_folder("data/folder.txt");
    // Taken before data/out exists, so the comparison at the end also fails if the run creates an
    // empty output folder.
    Sandbox::Files before = files("data");

    RunResult result = run(c.inputs);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, with_paths_shown(c.errors));
    EXPECT_EQ(files("data"), before);
    if (HasFailure()) {
      return;
    }
  }
}

TEST_F(Run, ReportsAndSkipsInputsThatAreNotFiles) {
  write("data/a.txt", dos("a\n"));
  write("data/b.txt", dos("b\n"));
  // Reading /dev/zero never comes to an end, so the program has to look at the kind of file before
  // it reads.
  fs::create_symlink("/dev/zero", root_ + "/data/zero.txt");
  std::vector<std::string> inputs = {"data/a.txt", "data/zero.txt"};
  std::string errors = "henkan: cannot read the input " + shown("data/zero.txt") +
                       ": it is not a regular file (a device or the like)\n";
  if (!under_wine()) {
    // Wine would wait for a writer before the program could look at it.
    ASSERT_EQ(::mkfifo((root_ + "/data/fifo.txt").c_str(), 0600), 0);
    inputs.push_back("data/fifo.txt");
    // The messages are gathered in the order of the inputs, which is the order the program must
    // report them in.
    errors += "henkan: cannot read the input " + shown("data/fifo.txt") +
              ": it is not a regular file (a device or the like)\n";
  }
  // Comes last on purpose: its page shows that the run goes on past the inputs it refused.
  inputs.push_back("data/b.txt");

  RunResult result = run(inputs);

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, errors);
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", page("a<br>\n")}, {"b.html", page("b<br>\n")}}));
}

TEST_F(Run, WritesTheFileAnOutputsSymbolicLinkPointsToAndKeepsTheLink) {
  if (under_wine()) {
    GTEST_SKIP() << "NOTICE: Wine shows programs a Unix symbolic link as the file itself, not as a link";
  }
  write("data/a.txt", dos("a\n"));
  write("pages/a.html", "old");
  make_folder("data/out");
  // The target is relative to the link's own folder, data/out, and so names pages/a.html beside
  // data.
  fs::create_symlink("../../pages/a.html", root_ + "/data/out/a.html");

  RunResult result = run({"data/a.txt"});

  expect_success(result);
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", "-> ../../pages/a.html"}}));
  // The folder is compared whole, so a temporary file left beside the link's target would fail
  // here too.
  EXPECT_EQ(files("pages"), (Sandbox::Files{{"a.html", page("a<br>\n")}}));
}

TEST_F(Run, NeverMakesAMissingFileTheUserNamedThroughADanglingLink) {
  if (under_wine()) {
    GTEST_SKIP() << "NOTICE: Wine shows programs a Unix symbolic link as the file itself, not as a link";
  }
  write("data/a.txt", dos("a\n"));
  make_folder("data/out");
  // Points to data/missing.txt, which is also the second input. Writing through the link would
  // create the very file the user named.
  fs::create_symlink("../missing.txt", root_ + "/data/out/a.html");
  Sandbox::Files before = files("data");

  RunResult result = run({"data/a.txt", "data/missing.txt"});

  EXPECT_EQ(result.status, 1);
  // The refusal comes first and the unreadable input second, although a.txt alone could have been
  // converted.
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the output file {data/out/a.html} would be the same file as {data/missing.txt}, so nothing was converted; check @出力フォルダ and @拡張子 in the settings file\n"
                                            "henkan: cannot read the input {data/missing.txt}: no such file or folder\n"));
  EXPECT_EQ(files("data"), before);
}

// A missing name typed with a final separator is the same name.
TEST_F(Run, NeverMakesAMissingFileTheUserNamedWithAFinalSeparator) {
  write("data/a.txt", dos("a\n"));
  make_folder("data/out");
  Sandbox::Files before = files("data");

  // The second input is the output path of a.txt with a slash added. No such file exists, so the
  // two can only be matched by name, with the slash left out of account.
  RunResult result = run({"data/a.txt", "data/out/a.html/"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the output file {data/out/a.html} would be the same file as "
                                            "{data/out/a.html/}, so nothing was converted; check @出力フォルダ and "
                                            "@拡張子 in the settings file\n"
                                            "henkan: cannot read the input {data/out/a.html/}: no such file or folder\n"));
  EXPECT_EQ(files("data"), before);
}

TEST_F(Run, RefusesAReadOnlyOutputAndLeavesItAsItWas) {
  write("data/a.txt", dos("a\n"));
  write("data/b.txt", dos("b\n"));
  write("data/out/a.html", "earlier a");
  // Wine takes a file without write permission as read-only even for root.
  if (!under_wine() && !run_as_ordinary_user()) {
    GTEST_SKIP() << "NOTICE: not run as root, whom permissions do not stop";
  }
  // Only the file loses its write permission. The folder stays writable, so renaming a new file
  // over this one would succeed; the program has to check the old file itself.
  fs::permissions(root_ + "/data/out/a.html", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  RunResult result = run({"data/a.txt", "data/b.txt"});

  // Restored before the checks, so that the file is writable again even when one of them fails.
  fs::permissions(root_ + "/data/out/a.html", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: could not write the output file {data/out/a.html}: it is read-only (the earlier output is as it was)\n"));
  // The refusal concerns one output only: b.txt is still converted.
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", "earlier a"}, {"b.html", page("b<br>\n")}}));
}

TEST_F(Run, NeverWritesAFileTheUserNamed) {
  const struct {
    const char* what;
    // Taken from the folder of the input, which is data/in: "..\\out\\" leads to data/in/../out,
    // and the message shows the path in that unshortened form.
    std::string output_folder;
    std::string extension;
    // The first input is the one to convert; the second is the file its output would overwrite.
    // The permissions and the extra message below rely on that order.
    std::vector<std::string> inputs;
    std::string errors;  // after the sandbox's paths are put in
  } cases[] = {
      {"an input in another folder", "..\\out\\", "html", {"data/in/a.txt", "data/out/a.html"},
       "henkan: the output file {data/in/../out/a.html} would be the same file as {data/out/a.html}, so nothing was converted; check @出力フォルダ and @拡張子 in the settings file\n"},
      {"a write-only input", ".\\", "csv", {"data/in/a.txt", "data/in/a.csv"},
       "henkan: the output file {data/in/./a.csv} would be the same file as {data/in/a.csv}, so nothing was converted; check @出力フォルダ and @拡張子 in the settings file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write_settings({c.extension, "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", c.output_folder});
    for (const std::string& input : c.inputs) {
      write(input, "the user's " + input);
    }
    // Replaces all permissions with write-only in both cases, so the clash must be found without
    // reading the file.
    fs::permissions(root_ + "/" + c.inputs[1], fs::perms::owner_write, fs::perm_options::replace);
    // The run must leave this unchanged: both inputs as they were, and nothing new beside them.
    Sandbox::Files before = files("data");
    std::string errors = c.errors;
    // Write-only means unreadable only where permissions stop the program;
    // the refusal of the run comes first.
    if (run_as_ordinary_user()) {
      // Expected only when the program runs as a user whom permissions stop; otherwise the file
      // can be read and the refusal stands alone.
      errors += "henkan: cannot read the input {" + c.inputs[1] + "}: permission denied\n";
    }
    errors = with_paths_shown(errors);

    RunResult result = run(c.inputs);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, errors);
    EXPECT_EQ(files("data"), before);
    if (HasFailure()) {
      return;
    }
  }
}

// Until the footer stage, every output is a temporary file: a run stopped
// during the body of the second input has put none in place.
class StoppedRun : public Run {
 protected:
  // Both outputs exist beforehand with known text, so a test can tell an untouched file from a
  // replaced one. The page of the tiny a.txt is finished long before the stop, yet it must not be
  // in place either.
  void SetUp() override {
    Run::SetUp();
    write("data/a.txt", dos("a\n"));
    // About 35 MB, built once and kept, because the test of the signals calls SetUp again for each
    // of them.
    static const std::string big = dos(many_lines(2'000'000));
    write("data/big.txt", big);
    write("data/out/a.html", "earlier a");
    write("data/out/big.html", "earlier big");
  }

  // Windows removes a file deleted while open when its last handle closes, as
  // the process ends; Wine's server closes a dead program's handles a moment
  // after the program is seen to end.
  void wait_for_wines_deferred_deletes() const {
    if (!under_wine()) {
      return;
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reports nothing when the ten seconds run out: a file still there then fails the caller's
    // comparison.
    while (std::chrono::steady_clock::now() < give_up && any_temporary_file()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  bool any_temporary_file() const {
    std::error_code error;
    // With the error code a missing folder gives an empty walk instead of an exception, and so
    // counts as holding no temporary file.
    for (const auto& entry : fs::directory_iterator(root_ + "/data/out", error)) {
      if (is_temporary(entry.path().filename().string())) {
        return true;
      }
    }
    return false;
  }

  // Starts a run and waits until it is writing the big input's body.
  Running start_and_wait_for_the_body(const RunOptions& options = {}) {
    // The order matters: a.txt is done with by the time the big input's body grows.
    Running running = start({"data/a.txt", "data/big.txt"}, options);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(root_ + "/data/out", error)) {
        // The page of a.txt is far smaller than this, so only the big input's file can pass the
        // mark. Its page comes to about 55 MB, so at 1 MB most of the body is still to be written.
        if (is_temporary(entry.path().filename().string()) && entry.file_size(error) > 1'000'000) {
          return running;
        }
      }
      // A short pause, so that the growing file is noticed early in the body and not after it.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Does not end the test: the caller still gets the process, to stop it and wait for its end.
    ADD_FAILURE() << "the run never got to the big input's body";
    return running;
  }
};

TEST_F(StoppedRun, KilledLeavesEveryOutputAsItWas) {
  Running running = start_and_wait_for_the_body();
  ::kill(running.pid, SIGKILL);
  // Waits for the process to be gone before the folder is read; how it ended is already known.
  finish(running);

  Sandbox::Files outputs = files("data/out");
  // SIGKILL cannot be caught, so the program has no chance to clean up. Its temporary files are
  // allowed here, and only the outputs are compared.
  std::erase_if(outputs, [](const auto& file) { return is_temporary(file.first); });
  // Only one side goes through summary, which relies on its leaving texts as short as these
  // unchanged.
  EXPECT_EQ(summary(outputs), (Sandbox::Files{{"a.html", "earlier a"}, {"big.html", "earlier big"}}));
}

TEST_F(StoppedRun, InterruptedLeavesEveryOutputAsItWasAndNoTemporaryFile) {
  // Wine passes SIGINT on to the program as Ctrl+C; Windows has nothing
  // like the others.
  std::vector<int> signals = {SIGINT};
  if (!under_wine()) {
    // Each of these ends a program by default, without cleaning up, so the program must take every
    // one of them itself. With SIGINT that makes seven runs.
    signals.insert(signals.end(), {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM});
  }
  for (int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    TearDown();
    SetUp();
    Running running = start_and_wait_for_the_body();
    stop(running, signal_number);
    RunResult result = finish(running);

    // Ended by the signal; under Wine, the low byte of Windows' status for
    // a program ended by Ctrl+C.
    EXPECT_EQ(result.status, under_wine() ? 0x3A : -1);
    // The program has to end by the signal itself, not by an ordinary exit after cleaning up, so
    // that whoever started it sees what stopped it.
    EXPECT_EQ(result.signal, under_wine() ? 0 : signal_number);
    wait_for_wines_deferred_deletes();
    // Nothing is filtered out here, unlike after SIGKILL: one temporary file left behind makes the
    // folders differ.
    EXPECT_EQ(summary(files("data/out")), (Sandbox::Files{{"a.html", "earlier a"}, {"big.html", "earlier big"}}));
    if (HasFailure()) {
      return;
    }
  }
}

// Where the system gives the program no thread to wait for the signals
// on, each read or write takes them in its turn.
TEST_F(StoppedRun, InterruptedWithoutAThreadToBeHadLeavesNoTemporaryFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "NOTICE: not run under the sanitizers, which need threads of their own";
#endif
  // Has to come before the start below, since the limit on processes does not hold for root.
  if (!run_as_ordinary_user()) {
    GTEST_SKIP() << "NOTICE: not run: a process limit binds no one under Wine, nor root";
  }
  // Threads count towards the limit on processes, so a limit of one leaves room for the program's
  // first thread and no other.
  Running running = start_and_wait_for_the_body({.processes = 1});
  stop(running, SIGINT);
  RunResult result = finish(running);

  EXPECT_EQ(result.signal, SIGINT) << result.errors;
  EXPECT_EQ(summary(files("data/out")), (Sandbox::Files{{"a.html", "earlier a"}, {"big.html", "earlier big"}}));
}

TEST_F(Run, ReportsAnOutputPastTheFileSizeLimitAndConvertsTheOthers) {
  if (under_wine()) {
    GTEST_SKIP() << "NOTICE: Windows has no limit on the size of a process's files";
  }
  write("data/a.txt", dos("a\n"));
  // About 1.6 MB of input and 2.6 MB of page, well past the limit of 1,048,576 bytes set below;
  // the pages of a.txt and c.txt stay far under it.
  write("data/big.txt", dos(many_lines(100'000)));
  write("data/c.txt", dos("c\n"));
  write("data/out/big.html", "earlier big");

  // Going past this limit raises a signal that ends a program by default. The message and the page
  // of c.txt show that the run outlives it.
  RunResult result = run({"data/a.txt", "data/big.txt", "data/c.txt"}, {.file_size = 1 << 20});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: could not write the output file " + shown("data/out/big.html") +
                               ": it would be larger than the system allows (the earlier output is as it was)\n");
  EXPECT_EQ(summary(files("data/out")),
            summary({{"a.html", page("a<br>\n")}, {"big.html", "earlier big"}, {"c.html", page("c<br>\n")}}));
}

TEST_F(Run, TwoRunsAtOnceLeaveEveryOutputWhole) {
  write("data/a.txt", dos("a\n"));
  std::string big = many_lines(1'000'000);
  write("data/big.txt", dos(big));
  write("data/c.txt", dos("c\n"));
  std::vector<std::string> inputs = {"data/a.txt", "data/big.txt", "data/c.txt"};

  Running first = start(inputs);
  // Started before the first is waited for, so both work on the same three outputs at the same
  // time.
  Running second = start(inputs);
  RunResult first_result = finish(first);
  RunResult second_result = finish(second);

  // Neither run may fail because of the other, for instance over a temporary file of the same
  // name.
  expect_success(first_result);
  expect_success(second_result);
  std::string big_body;
  for (std::size_t i = 0; i < 1'000'000; ++i) {
    big_body += "line " + std::to_string(i) + " &lt;b&gt;<br>\n";
  }
  // Both runs write the same pages, so it does not matter which finishes last; a mixed page or a
  // leftover file would show.
  EXPECT_EQ(summary(files("data/out")), summary({{"a.html", page("a<br>\n")},
                                                 {"big.html", page(big_body)},
                                                 {"c.html", page("c<br>\n")}}));
}

#ifndef HENKAN_SANITIZED
TEST_F(Run, ReportsAnInputTooBigForMemoryAndConvertsTheOthers) {
  if (under_wine()) {
    GTEST_SKIP() << "NOTICE: the limit is set on the native program only";
  }
  write("data/a.txt", dos("a\n"));
  write_filled("data/big.txt", 200'000'000, 'b');  // one line
  write("data/c.txt", dos("c\n"));
  write("data/out/big.html", "earlier big");

  // The line alone takes 200,000,000 of the 250,000,000 allowed, which leaves too little for the
  // program to hold the line and work on it.
  RunResult result = run({"data/a.txt", "data/big.txt", "data/c.txt"}, RunOptions{250'000'000});

  EXPECT_EQ(result.status, 1);
  // The message is checked in two parts, because the number between them depends on how far the
  // program had read when memory ran out.
  const std::string start = "henkan: not enough memory for " + shown("data/big.txt") + " (it holds a line of ";
  const std::string end = " bytes or more); the output file " + shown("data/out/big.html") + " was neither created nor changed\n";
  EXPECT_TRUE(result.errors.starts_with(start) && result.errors.ends_with(end)) << result.errors;
  // The input after the big one is converted, so the memory taken for the long line must have been
  // given back.
  EXPECT_EQ(files("data/out"), (Sandbox::Files{{"a.html", page("a<br>\n")},
                                               {"big.html", "earlier big"},
                                               {"c.html", page("c<br>\n")}}));
}

TEST_F(Run, KeepsMemoryNearTheLongestLineWhateverTheRulesWrite) {
  if (under_wine()) {
    GTEST_SKIP() << "NOTICE: the memory is measured for the native program only";
  }
  const std::string many_z(100'000, 'Z');
  // Replaces the sandbox's rules, the newline rule among them, so the lines of this page end
  // without <br>.
  write("prog/設定/rules.txt", rules_file({{"a", many_z}}));
  std::string text;
  for (int i = 0; i < 100; ++i) {
    // Ten letters, each rewritten to 100,000 bytes: 11 bytes of input become a line of 1,000,000.
    text += "aaaaaaaaaa\n";
  }
  write("data/a.txt", dos(text));

  RunResult result = run({"data/a.txt"});

  expect_success(result);
  // 100 MB written: a line's rewrite is 1 MB.
  EXPECT_LT(result.peak_kib, 24 * 1024) << "peak KiB";
  const std::string head = dos("<html>\n<body>\n");
  const std::string tail = dos("\n</body>\n</html>\n");
  // Each of the 100 lines is 10 * 100,000 bytes and a CRLF, in all 100,000,200 between head and
  // tail. Checking the size alone keeps the test from loading the page.
  EXPECT_EQ(fs::file_size(root_ + "/data/out/a.html"), head.size() + 100 * (10 * many_z.size() + 2) + tail.size());
}
#endif

}  // namespace
}  // namespace henkan::e2e
