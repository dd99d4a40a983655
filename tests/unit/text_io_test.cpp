/*
 * Checks the translation between bytes and lines of text: reading turns CR LF into LF and ends at
 * 0x1A, writing turns LF into CR LF. Sources and sinks in memory take the place of files, and very
 * small buffers make line ends fall across every kind of boundary. Line by line reading is checked
 * against written-out rows, and then serves as the reference for reading in blocks. Blocks may
 * also be handed out untranslated, with a flag that says so, and has_only_crlf_line_ends is the
 * condition such a block has to meet.
 */
#include "text/text_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/memory_text.h"

namespace henkan {
namespace {

using namespace std::string_literals;

// Collects what a TextWriter puts out and can be told to run full after a number of bytes.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::size_t fail_after = SIZE_MAX) : fail_after_(fail_after) {}
  Status write(const char* data, std::size_t size) override {
    // The limit is on the total, and a write that would pass it is refused whole, with nothing of
    // it kept. With the default limit this does not happen.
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

// Reads with a buffer of fill_size from a source that is given chunk as its piece size, so one
// text can be cut in many ways.
std::vector<std::string> lines_of(const std::string& bytes, std::size_t fill_size, std::size_t chunk) {
  StringSource source(bytes, {chunk});
  TextReader reader(source, fill_size);
  std::vector<std::string> lines;
  std::string_view line;
  // The result is used without asking ok(), which holds because this source is not told to fail.
  while (*reader.next_line(line)) {
    // The line is only a view, so it is copied before the next call can reuse the bytes behind it.
    lines.emplace_back(line);
  }
  return lines;
}

std::string lines_joined(const std::string& bytes) {
  std::string joined;
  for (const std::string& line : lines_of(bytes, 64 * 1024, 64 * 1024)) {
    joined += line;
  }
  return joined;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// Each row must read the same under all 20 pairs of sizes. With single bytes a CR arrives without
// its successor, so the reader has to wait for the next byte to know whether to drop it. In
// "a\r\r\nb" the first CR is followed by another CR and stays, and the second is dropped, which
// gives "a\r\n" and "b".
TEST(TextReader, TranslatesLikeTextModeWhateverTheBufferSizes) {
  // Longer than most of the buffers below, so reading it also tests that the buffer grows to hold
  // a whole line.
  const std::string long_line(5000, 'x');
  const std::vector<ReadCase> cases = {
      {"CR LF", "a\r\nb\r\n", {"a\n", "b\n"}},
      {"LF", "a\nb\n", {"a\n", "b\n"}},
      {"a lone CR", "a\rb\n", {"a\rb\n"}},
      {"CR before CR LF", "a\r\r\nb", {"a\r\n", "b"}},
      {"CR at the end", "a\r", {"a\r"}},
      {"empty lines", "\r\n\r\n", {"\n", "\n"}},
      {"0x1A ends the text, after a CR", "ab\r\x1A\r\ncd", {"ab\r"}},
      {"0x1A at the end", "ab\ncd\x1A", {"ab\n", "cd"}},
      {"0x1A first", "\x1A" "abc\n", {}},
      {"empty", "", {}},
      {"a last line without line end", "last line", {"last line"}},
      {"NUL as text", "a\0b\r\nc\0"s, {"a\0b\n"s, "c\0"s}},
      {"long lines", long_line + "\r\n" + long_line, {long_line + "\n", long_line}},
  };
  for (const ReadCase& c : cases) {
    for (std::size_t fill : {1, 2, 3, 7, 64 * 1024}) {
      for (std::size_t chunk : {1, 2, 5, 64 * 1024}) {
        EXPECT_EQ(lines_of(c.bytes, fill, chunk), c.lines)
            << c.name << ", fill " << fill << ", chunk " << chunk;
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
  StringSource source(bytes, {4096});
  TextReader reader(source, 4096);
  std::string joined;
  Lines lines;
  int blocks = 0;
  while (*reader.next_lines(lines, false)) {
    ++blocks;
    // Only the last block may lack a line end, and the tail must come as a block of its own, not
    // behind complete lines.
    EXPECT_TRUE(lines.text.back() == '\n' || lines.text == "tail");
    joined += lines.text;
  }
  std::string expected = bytes;
  // Erasing each CR is the right translation here because every CR in these bytes stands before an
  // LF.
  expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
  EXPECT_EQ(joined, expected);
  // The file has 9894 bytes, so pieces of 4096 need at least three blocks. A reader that gathered
  // everything into one block would fail here.
  EXPECT_GT(blocks, 2);
}

// A stage reads all its files through one buffer: a file must leave it no
// larger than its own longest line needed, however many files came before.
TEST(TextReader, LeavesSharedStorageAsLargeAsTheLongestLineNeeds) {
  ByteBuffer storage(64);
  for (int file = 0; file < 100; ++file) {
    StringSource source("line\nlast line without its end", {64});
    TextReader reader(source, storage);
    std::string_view line;
    while (*reader.next_line(line)) {
    }
  }
  // Both lines together take 30 bytes and fit in 64. A last line without an end must not make the
  // storage grow, as a hundred files would add that up.
  EXPECT_EQ(storage.size(), 64u);

  StringSource source(std::string(1000, 'x') + "\n", {64});
  TextReader reader(source, storage);
  std::string_view line;
  ASSERT_TRUE(*reader.next_line(line));
  EXPECT_EQ(line.size(), 1001u);
  EXPECT_GE(storage.size(), 1001u);
  // 1001 bytes are needed. The upper limit leaves room for growth by doubling: from 64 the first
  // size to hold the line is 1024, the next 2048.
  EXPECT_LE(storage.size(), 2048u);
}

// "two" has no line end, so the reader must ask for more and meets the failure. Giving "two" out
// as a last line would make a file cut short look complete.
TEST(TextReader, ReportsAReadFailureInsteadOfAnEnd) {
  StringSource source("one\ntwo", {64}, /*fail_at_end=*/true);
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
  // Has to come before sink.bytes is read, since the writer may still hold the last bytes.
  EXPECT_TRUE(writer.flush().ok());
  return sink.bytes;
}

// The writer does not look for a CR already there: "a\r\n" becomes "a\r\r\n", which the reader
// turns back into "a\r\n". A buffer of 2 has room for just one CR LF, and one of 3 can leave a
// single free byte when a pair comes.
TEST(TextWriter, WritesEveryLineEndAsCrLf) {
  const struct {
    const char* name;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"a line end alone", "\n", "\r\n"},
      {"no line end after the last line", "a\nb", "a\r\nb"},
      {"a CR before the line end stays", "a\r\n", "a\r\r\n"},
      {"a lone CR", "a\rb", "a\rb"},
      {"no format", "100%s %d\n", "100%s %d\r\n"},
      {"NUL as text", "x\0y\n"s, "x\0y\r\n"s},
      {"empty", "", ""},
      {"longer than the buffer", std::string(70000, 'z') + "\n\n", std::string(70000, 'z') + "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t buffer : {2, 3, 64 * 1024}) {
      EXPECT_EQ(written(c.text, buffer), c.bytes) << c.name << ", buffer " << buffer;
    }
  }
}

// Short pieces are buffered and long ones written as they are, in order.
TEST(TextWriter, WritesPiecesAsTheyAreInOrderWhateverTheirSize) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a long piece between short ones", {"ab", std::string(20, 'L'), "cd"}},
      {"long and short in turn", {std::string(20, 'L'), "x", std::string(9, 'M'), "y"}},
      {"short pieces past the buffer", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
  };
  for (const auto& c : cases) {
    MemorySink sink;
    // Against a buffer of 8, the pieces of 20 and 9 bytes are too long, and the nine single bytes
    // overrun it by one. Short bytes still waiting must go out before a long piece, or the order
    // would change.
    TextWriter writer(sink, 8);
    std::string all;
    for (const std::string& piece : c.pieces) {
      writer.write_raw(piece);
      all += piece;
    }
    ASSERT_TRUE(writer.flush().ok());
    EXPECT_EQ(sink.bytes, all) << c.name;
  }
}

// Translated, the text takes 18 bytes and the sink takes 10. The failure shows in failed() even
// before the flush, and flush must still report the sink's own error kind.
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

namespace henkan {
namespace {

// The rows are laid out for blocks of 16 bytes: after fifteen x the CR is the last byte of one
// block and its LF the first of the next. Forty y reach into the third block. A text without any
// CR or LF counts as true, and a CR at the very end as false because no LF follows it.
TEST(CrLfLineEnds, AreFoundWhateverBlockTheyStraddle) {
  const std::string fifteen(15, 'x');
  const struct {
    const char* name;
    std::string text;
    bool crlf;
  } cases[] = {
      {"empty", "", true},
      {"no line end", "a", true},
      {"one CR LF", "a\r\n", true},
      {"two CR LF", "\r\n\r\n", true},
      {"an LF alone", "a\n", false},
      {"a CR at the end", "a\r", false},
      {"a lone CR before a CR LF", "a\rb\r\n", false},
      {"CR CR LF", "a\r\r\n", false},
      {"CR at byte 15, LF at 16", fifteen + "\r\n" + fifteen + "\r\n", true},
      {"a lone CR at byte 15", fifteen + "\r" + fifteen + "\r\n", false},
      {"an LF alone at byte 16", fifteen + "x\n" + fifteen, false},
      {"CR LF in the third block", std::string(40, 'y') + "\r\n", true},
      {"an LF alone in the third block", std::string(40, 'y') + "\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_only_crlf_line_ends(c.text), c.crlf) << c.name;
  }
}

// Blocks handed out untranslated are exactly those whose translation would
// only drop the CR of each CR LF.
TEST(TextReader, HandsOutUntranslatedOnlyBlocksThatTranslationWouldNotChangeButForCrLf) {
  const std::vector<std::string> files = {
      "one\r\ntwo\r\n",
      "one\r\ntwo",
      "one\ntwo\r\n",
      "lone\rcr\r\nnext\r\n",
      "cr at end\r",
      std::string(100, 'z') + "\r\n" + std::string(100, 'w') + "\r\n",
  };
  for (const std::string& file : files) {
    for (std::size_t fill : {1, 3, 17, 64 * 1024}) {
      StringSource source(file, {64 * 1024});
      TextReader reader(source, fill);
      Lines lines;
      std::string translated;
      bool any_crlf = false;
      while (*reader.next_lines(lines, true)) {
        // A block without the flag is translated already and is joined as it is.
        if (lines.crlf) {
          any_crlf = true;
          EXPECT_TRUE(has_only_crlf_line_ends(lines.text));
          std::string text(lines.text);
          // Once the check above holds, each CR stands before an LF, so erasing them all is the
          // same as translating.
          text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
          translated += text;
        } else {
          translated += lines.text;
        }
      }
      EXPECT_EQ(translated, lines_joined(file)) << testing::PrintToString(file) << ", fill " << fill;
      // Without this, a reader that never hands out an untranslated block would pass too. The file
      // is 10 bytes long, so the fills of 17 and 64 KiB hold it whole.
      if (file == "one\r\ntwo\r\n" && fill > 10) {
        EXPECT_TRUE(any_crlf);
      }
    }
  }
}

}  // namespace
}  // namespace henkan
