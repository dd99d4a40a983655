// Output names, and opening an output file to append to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/stages.h"
#include "run/text_file.h"
#include "support/test_folder.h"

namespace henkan {
namespace {

TEST(OutputName, ReplacesEverythingFromTheFirstDot) {
  const struct {
    const char* input;
    const char* extension;
    const char* output;
  } cases[] = {
      {"a.txt", "html", "a.html"},
      {"report.final.txt", "html", "report.html"},
      {".profile", "html", ".html"},
      {"README", "html", "README.html"},
      {"a.txt", "NOCHANGE", "a.txt"},
      {"README", "NOCHANGE", "README"},
      {"a.txt", "nochange", "a.nochange"},
      {"a.txt", "NOCHANGE ", "a.NOCHANGE "},
      {"a.txt", ".html", "a..html"},
      {"a.txt", "", "a."},
      {"\x95\x5C.txt", "html", "\x95\x5C.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output_name(c.input, c.extension), c.output) << c.input << " with " << c.extension;
  }
}

class AppendTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fresh_test_folder();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The file's name as the program spells it: Shift-JIS with 0x5C.
  std::string program_name(const std::string& name) const {
    std::string path = (folder_ / name).string();
    for (char& c : path) {
      if (c == '/') {
        c = '\x5C';
      }
    }
    return path;
  }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) {
    std::ifstream file(folder_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  std::filesystem::path folder_;
};

TEST_F(AppendTest, CutsOneTrailingEndOfFileMarkerAndWritesAtTheEnd) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "x\r\n"},
      {"ab", "abx\r\n"},
      {"ab\x1A", "abx\r\n"},
      {"ab\x1A\x1A", "ab\x1Ax\r\n"},
      {"a\x1A" "b", "a\x1A" "bx\r\n"},
      {"\x1A", "x\r\n"},
  };
  for (const auto& [before, after] : cases) {
    put("out.txt", before);
    Result<platform::File> file = open_for_appending(program_name("out.txt"));
    ASSERT_TRUE(file.ok());
    FileSink sink(*file);
    TextWriter writer(sink);
    writer.write("x\n");
    ASSERT_TRUE(finish_writing(writer, *file).ok());
    EXPECT_EQ(get("out.txt"), after) << testing::PrintToString(std::string(before));
  }
}

TEST_F(AppendTest, CreatesAMissingFile) {
  Result<platform::File> file = open_for_appending(program_name("new.txt"));
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "new.txt"));
}

TEST_F(AppendTest, ReportsAMissingFolder) {
  Result<platform::File> file = open_for_appending(program_name("missing/new.txt"));
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().kind, ErrorKind::not_found);
}

}  // namespace
}  // namespace henkan
