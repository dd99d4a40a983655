// Runs the system holds short: no thread to be had (a process limit, as in
// a container), little address space. The program converts as it would
// have, or says what it lacked and exits with status 1; it never aborts
// and never leaves a temporary file.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

// Lines of Japanese text with characters the rules rewrite, `count` of them.
std::string notes(std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count; ++k) {
    text += "第" + std::to_string(k) + "項 <お知らせ> & 予定\n";
  }
  return text;
}

// The sanitizers need address space and threads of their own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

class Limits : public Run {
 protected:
  void SetUp() override {
    Run::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    if (sanitized) {
      GTEST_SKIP() << "NOTICE: not run under the sanitizers, which need threads and address space of their own";
    }
    // A short note, one that takes the second thread, and one long enough
    // for its whole text to be checked, or converted, ahead.
    write("data/a.txt", dos("短い\n"));
    write("data/b.txt", dos(notes(10'000)));
    write("data/c.txt", dos(notes(200'000)));
    std::string utf8_notes = notes(200'000);
    write("data/d.txt", utf8_notes);
  }

  const std::vector<std::string> inputs = {"data/a.txt", "data/b.txt", "data/c.txt", "data/d.txt"};

  // The output folder of an unlimited run, which every run is compared with.
  Files expected_outputs() {
    RunResult result = run(inputs);
    EXPECT_EQ(result.status, 0) << result.errors;
    Files outputs = files("data/out");
    remove_folder("data/out");
    return outputs;
  }

  void remove_folder(const std::string& folder) { std::filesystem::remove_all(root_ + "/" + folder); }
};

TEST_F(Limits, ConvertsAsUsualWhereTheSystemGivesNoThread) {
  if (under_wine()) {
    GTEST_SKIP() << "NOTICE: not run: Windows has no limit on a process's threads";
  }
  Files expected = expected_outputs();
  if (!run_as_ordinary_user()) {
    GTEST_SKIP() << "NOTICE: not run: a process limit binds no one but an ordinary user";
  }

  RunResult result = run(inputs, {.processes = 1});

  expect_success(result);
  Files outputs = files("data/out");
  EXPECT_EQ(summary(outputs), summary(expected));
  for (const auto& [name, bytes] : expected) {
    EXPECT_TRUE(same_bytes(outputs[name], bytes)) << name;
  }
}

// From the least address space in which the program can say its version,
// upward until a run converts everything: each run converts as usual or
// ends with a message and status 1, and every output is whole or absent.
TEST_F(Limits, ConvertsOrSaysWhatItLackedInAnyAddressSpace) {
  if (under_wine()) {
    GTEST_SKIP() << "NOTICE: not run: Wine needs more address space than the program";
  }
  Files expected = expected_outputs();
  long low = 1 << 20;
  long high = 1L << 32;
  while (high - low > (1 << 20)) {
    long middle = low + (high - low) / 2;
    RunResult version = run({}, {.address_space = middle, .words = {"--version"}});
    (version.status == 0 ? high : low) = middle;
  }
  int converted_whole = 0;
  for (long limit = high; converted_whole < 2 && limit < (1L << 34); limit += limit / 8) {
    SCOPED_TRACE("address space " + std::to_string(limit >> 20) + " MiB");
    remove_folder("data/out");
    RunResult result = run(inputs, {.address_space = limit});
    ASSERT_EQ(result.signal, 0) << result.errors;
    Files outputs = files("data/out");
    for (const auto& [name, bytes] : outputs) {
      EXPECT_FALSE(name.starts_with(".henkan\xE2\x8C\x9B")) << "a temporary file is left: " << name;
      EXPECT_TRUE(expected.count(name) && expected.at(name) == bytes) << name << " is not whole";
    }
    if (result.status == 0) {
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(outputs.size(), expected.size());
      ++converted_whole;
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.errors.find("henkan: "), std::string::npos) << "no message of the program's own";
    }
    if (HasFailure()) {
      return;
    }
  }
  EXPECT_EQ(converted_whole, 2) << "no limit let the run convert everything";
}

}  // namespace
}  // namespace henkan::e2e
