#include "run/text_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace henkan {
namespace {

using namespace std::string_literals;

// Hands out its bytes at most `chunk` at a time, then fails if asked to.
class MemorySource final : public ByteSource {
 public:
  MemorySource(std::string bytes, std::size_t chunk, bool fail_at_end = false)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_end_(fail_at_end) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
    if (n == 0 && fail_at_end_) {
      return IoError{ErrorKind::other, 5};
    }
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  bool fail_at_end_;
  std::size_t pos_ = 0;
};

class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::size_t fail_after = SIZE_MAX) : fail_after_(fail_after) {}
  Status write(const char* data, std::size_t size) override {
    if (bytes.size() + size > fail_after_) {
      return IoError{ErrorKind::no_space, 28};
    }
    bytes.append(data, size);
    return {};
  }
  std::string bytes;

 private:
  std::size_t fail_after_;
};

std::vector<std::string> lines_of(const std::string& bytes, std::size_t fill_size, std::size_t chunk) {
  MemorySource source(bytes, chunk);
  TextReader reader(source, fill_size);
  std::vector<std::string> lines;
  std::string_view line;
  while (*reader.next_line(line)) {
    lines.emplace_back(line);
  }
  return lines;
}

struct ReadCase {
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextReader, TranslatesLikeTextModeWhateverTheBufferSizes) {
  const std::string long_line(5000, 'x');
  const std::vector<ReadCase> cases = {
      {"a\r\nb\r\n", {"a\n", "b\n"}},
      {"a\nb\n", {"a\n", "b\n"}},
      {"a\rb\n", {"a\rb\n"}},
      {"a\r\r\nb", {"a\r\n", "b"}},
      {"a\r", {"a\r"}},
      {"\r\n\r\n", {"\n", "\n"}},
      {"ab\r\x1A\r\ncd", {"ab\r"}},
      {"ab\ncd\x1A", {"ab\n", "cd"}},
      {"\x1A" "abc\n", {}},
      {"", {}},
      {"last line", {"last line"}},
      {"a\0b\r\nc\0"s, {"a\0b\n"s, "c\0"s}},
      {long_line + "\r\n" + long_line, {long_line + "\n", long_line}},
  };
  for (const ReadCase& c : cases) {
    for (std::size_t fill : {1, 2, 3, 7, 64 * 1024}) {
      for (std::size_t chunk : {1, 2, 5, 64 * 1024}) {
        EXPECT_EQ(lines_of(c.bytes, fill, chunk), c.lines)
            << "bytes " << testing::PrintToString(c.bytes) << ", fill " << fill << ", chunk " << chunk;
      }
    }
  }
}

TEST(TextReader, BlocksOfLinesEndAtALineEnd) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) {
    bytes += "line " + std::to_string(i) + "\r\n";
  }
  bytes += "tail";
  MemorySource source(bytes, 4096);
  TextReader reader(source, 4096);
  std::string joined;
  std::string_view lines;
  int blocks = 0;
  while (*reader.next_lines(lines)) {
    ++blocks;
    EXPECT_TRUE(lines.back() == '\n' || lines == "tail");
    joined += lines;
  }
  std::string expected = bytes;
  expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
  EXPECT_EQ(joined, expected);
  EXPECT_GT(blocks, 2);
}

TEST(TextReader, ReportsAReadFailureInsteadOfAnEnd) {
  MemorySource source("one\ntwo", 64, /*fail_at_end=*/true);
  TextReader reader(source);
  std::string_view line;
  Result<bool> first = reader.next_line(line);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(line, "one\n");
  Result<bool> second = reader.next_line(line);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().code, 5);
}

std::string written(const std::string& text, std::size_t buffer_size) {
  MemorySink sink;
  TextWriter writer(sink, buffer_size);
  writer.write(text);
  EXPECT_TRUE(writer.flush().ok());
  return sink.bytes;
}

TEST(TextWriter, WritesEveryLineEndAsCrLf) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\n", "\r\n"},
      {"a\nb", "a\r\nb"},
      {"a\r\n", "a\r\r\n"},
      {"a\rb", "a\rb"},
      {"100%s %d\n", "100%s %d\r\n"},
      {"x\0y\n"s, "x\0y\r\n"s},
      {"", ""},
      {std::string(70000, 'z') + "\n\n", std::string(70000, 'z') + "\r\n\r\n"},
  };
  for (const auto& [text, bytes] : cases) {
    for (std::size_t buffer : {2, 3, 64 * 1024}) {
      EXPECT_EQ(written(text, buffer), bytes) << testing::PrintToString(text) << ", buffer " << buffer;
    }
  }
}

TEST(TextWriter, ReportsAFailedWriteAtFlush) {
  MemorySink sink(/*fail_after=*/10);
  TextWriter writer(sink, 4);
  writer.write("0123456789abcdef\n");
  EXPECT_TRUE(writer.failed());
  Status status = writer.flush();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::no_space);
}

}  // namespace
}  // namespace henkan
