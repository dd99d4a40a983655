// What the system may refuse a run: a thread (a process limit), memory. A
// refused thread costs nothing: its work is done on the calling thread and
// the run writes the same bytes. A refused allocation ends the run, or the
// input, with a message and exit status 1, never with an abort; every
// output is then whole, old or new, and no temporary file is left.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "base/threads.h"
#include "run/driver.h"
#include "support/record_text.h"
#include "support/recording_terminal.h"
#include "support/run_folder.h"
#include "text/cp932.h"

// The n-th allocation from now can be made to fail, as the system would
// fail it; every other allocation of the test program goes to malloc.
namespace {

std::atomic<long> allocations_before_failure{-1};  // below 0: none fails
std::atomic<long> allocations_failed{0};

void* allocate(std::size_t size) {
  if (allocations_before_failure.load(std::memory_order_relaxed) >= 0 &&
      allocations_before_failure.fetch_sub(1) == 0) {
    allocations_before_failure = -1;  // once: the run's own handling of it is to be seen
    ++allocations_failed;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}

}  // namespace

// Every form that the library pairs with these deletes, so that no block
// of another allocator comes to free().
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace henkan {
namespace {

using Files = std::map<std::string, std::string>;

class SystemRefusals : public test::RunFolder {
 protected:
  void TearDown() override {
    thread_starts::refuse_for_test(0);
    allocations_before_failure = -1;
    RunFolder::TearDown();
  }

  // Every file under data/, by its path there.
  Files files() const {
    Files found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(native_path("data"))) {
      if (entry.is_regular_file()) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        found[std::filesystem::relative(entry.path(), native_path("data")).generic_string()] =
            entry.path().filename() == ".henkan-outputs" ? test::record_without_stamps(entry.path(), bytes.str(), cp932::utf8_from_sjis)
                                                         : bytes.str();
      }
    }
    return found;
  }

  // Where `failing_allocation` is given, that allocation of the run (from
  // 0) fails.
  void refuse_each_allocation_in_turn();
  bool index_memory_said_ = false;

  int run(const std::vector<std::string>& inputs, test::RecordingTerminal& terminal,
          long failing_allocation = -1) const {
    std::vector<platform::Argument> arguments = {test::argument_of(program_path("prog/henkan"))};
    for (const std::string& input : inputs) {
      arguments.push_back(test::argument_of(program_path(input)));
    }
    terminal.errors.reserve(4096);
    allocations_failed = 0;
    allocations_before_failure = failing_allocation;
    int status = run_program(arguments, terminal, platform::Language::english);
    allocations_before_failure = -1;
    return status;
  }
};

// `lines` lines of Shift-JIS text with rule matches, in `encoding`'s bytes.
std::string text_of_lines(std::size_t lines, bool utf8) {
  const std::string line = utf8 ? "x \xE6\x97\xA5\xE6\x9C\xAC axb \xE6\x96\x87\xE5\xAD\x97 x\n"
                                : "x \x93\xFA\x96\x7B axb \x95\xB6\x8E\x9A x\n";
  std::string text;
  text.reserve(lines * line.size());
  for (std::size_t k = 0; k < lines; ++k) {
    text += line;
  }
  return text;
}

struct Input {
  const char* name;
  std::string bytes;
};

TEST_F(SystemRefusals, ARefusedThreadIsWorkDoneOnTheCallingThreadToTheSameBytes) {
  // Small: no thread; 300 KB: the second rewriting thread; 6 MB: that and
  // the check of the whole text (Shift-JIS) or the conversion ahead (UTF-8).
  const std::vector<Input> inputs = {
      {"small", "ax"},
      {"300 KB Shift-JIS", text_of_lines(300'000 / 22, false)},
      {"6 MB Shift-JIS", text_of_lines(6'000'000 / 22, false)},
      {"6 MB UTF-8", text_of_lines(6'000'000 / 28, true)},
  };
  struct Refusal {
    const char* name;
    unsigned first;
    unsigned count;  // 0: every one from the first on
  };
  const std::vector<Refusal> refusals = {
      {"the first thread", 1, 1},
      {"the second thread", 2, 1},
      {"the third thread", 3, 1},
      {"every thread", 1, 0},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    put("data/a.txt", input.bytes);
    test::RecordingTerminal reference_terminal;
    ASSERT_EQ(run({"data/a.txt", "data/b.txt"}, reference_terminal), 0) << reference_terminal.errors;
    const Files expected = files();
    ASSERT_EQ(expected.size(), 4u);
    for (const Refusal& refusal : refusals) {
      SCOPED_TRACE(refusal.name);
      std::filesystem::remove_all(native_path("data/out"));
      thread_starts::refuse_for_test(refusal.first, refusal.count);
      test::RecordingTerminal terminal;
      int status = run({"data/a.txt", "data/b.txt"}, terminal);
      unsigned refused = thread_starts::refused_so_far();
      thread_starts::refuse_for_test(0);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(terminal.errors, "");
      // Compared by size first: a difference in megabytes stays readable.
      Files written = files();
      ASSERT_EQ(written.size(), expected.size());
      for (const auto& [path, bytes] : expected) {
        EXPECT_EQ(written[path].size(), bytes.size()) << path;
        EXPECT_TRUE(written[path] == bytes) << path;
      }
      if (input.bytes.size() > 100'000 && refusal.count == 0) {
        EXPECT_GT(refused, 0u) << "the run asked for no thread, so this row shows nothing";
      }
    }
  }
}

// Each allocation of a small run in turn fails, once over an earlier run's
// outputs: the run ends with a message and exit status 1, or copes and
// writes what it would have; every output is whole, the old one or the
// new, and no temporary file is left.
TEST_F(SystemRefusals, ARefusedAllocationEndsTheRunWithAMessageAndCostsNoOutput) {
  for (bool with_index : {false, true}) {
    SCOPED_TRACE(with_index ? "with an index and titles" : "pages alone");
    TearDown();
    SetUp();
    if (with_index) {
      write_settings("html", "out\\", "index.txt");
      // {{各ページ}} … {{/各ページ}}, and {{見出し}} in the header.
      put("prog/設定/index.txt",
          "<ul>\r\n{{\x8A\x65\x83\x79\x81\x5B\x83\x57}}\r\n<li>{{\x8C\xA9\x8F\x6F\x82\xB5}}\r\n"
          "{{/\x8A\x65\x83\x79\x81\x5B\x83\x57}}\r\n");
      put("prog/設定/head.txt", "<head>{{\x8C\xA9\x8F\x6F\x82\xB5}}");
    }
    index_memory_said_ = false;
    refuse_each_allocation_in_turn();
    if (HasFailure()) {
      return;
    }
    // Some allocation is the index's own: said as such, the pages written.
    EXPECT_EQ(index_memory_said_, with_index);
  }
}

void SystemRefusals::refuse_each_allocation_in_turn() {
  test::RecordingTerminal reference_terminal;
  ASSERT_EQ(run({"data/a.txt", "data/b.txt"}, reference_terminal), 0);
  const Files fresh = files();
  Files earlier = fresh;
  for (auto& [path, bytes] : earlier) {
    if (path.starts_with("out/")) {
      bytes = "earlier " + path;
    }
  }
  long failing = 0;
  for (bool over_earlier : {false, true}) {
    SCOPED_TRACE(over_earlier ? "over an earlier run's outputs" : "into no output folder");
    for (long n = 0;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n + 1) + " fails");
      std::filesystem::remove_all(native_path("data/out"));
      if (over_earlier) {
        std::filesystem::create_directory(native_path("data/out"));
        for (const auto& [path, bytes] : earlier) {
          if (path.starts_with("out/")) {
            put("data/" + path, bytes);
          }
        }
      }
      test::RecordingTerminal terminal;
      int status = run({"data/a.txt", "data/b.txt"}, terminal, n);
      if (allocations_failed == 0) {
        EXPECT_EQ(status, 0);
        failing = std::max(failing, n);
        break;  // the run made fewer allocations than n: every one has failed once
      }
      Files written = files();
      // An index lists the pages this run put in place: the full one
      // without the lines of the others.
      // So does the record, which names them with their notes.
      std::string index_of_written = fresh.count("out/index.txt") ? fresh.at("out/index.txt") : "";
      std::string record_of_written = fresh.count("out/.henkan-outputs") ? fresh.at("out/.henkan-outputs") : "";
      for (const char* page : {"a", "b"}) {
        std::string path = std::string("out/") + page + ".html";
        auto page_written = written.find(path);
        if (page_written == written.end() || page_written->second != fresh.at(path)) {
          for (std::string* text : {&index_of_written, &record_of_written}) {
            std::string line = text == &index_of_written ? std::string("<li>") + page + "y\r\n"
                                                         : std::string(page) + ".html/" + page + ".txt\r\n";
            if (std::size_t at = text->find(line); at != std::string::npos) {
              text->erase(at, line.size());
            }
          }
        }
      }
      const std::string pages_heading = "pages/the notes they were made from:\r\n";
      if (record_of_written.ends_with(pages_heading)) {
        record_of_written.resize(record_of_written.size() - pages_heading.size());
      }
      for (const auto& [path, bytes] : written) {
        EXPECT_TRUE(path.find(".henkan\xE2\x8C\x9B") == std::string::npos) << "a temporary file is left: " << path;
        if (path.starts_with("out/")) {
          bool old = over_earlier && earlier.count(path) && earlier.at(path) == bytes;
          bool fresh_one = fresh.count(path) && fresh.at(path) == bytes;
          bool index = path == "out/index.txt" && bytes == index_of_written;
          bool record = path == "out/.henkan-outputs" && bytes == record_of_written;
          EXPECT_TRUE(old || fresh_one || index || record) << path << " holds " << bytes;
        }
      }
      if (status == 0) {
        EXPECT_EQ(written, fresh);
        EXPECT_EQ(terminal.errors, "");
      } else {
        EXPECT_EQ(status, 1);
        EXPECT_NE(terminal.errors.find("memory"), std::string::npos) << terminal.errors;
        if (terminal.errors.find("henkan: not enough memory for the index " +
                                 platform::display_name(program_path("data/out/index.txt")) +
                                 " (the earlier index is as it was)\n") != std::string::npos &&
            written.count("out/a.html") && written.at("out/a.html") == fresh.at("out/a.html")) {
          index_memory_said_ = true;
        }
      }
      if (HasFailure()) {
        return;
      }
    }
  }
  EXPECT_GT(failing, 100) << "so few allocations: the counting is broken";
}

}  // namespace
}  // namespace henkan
