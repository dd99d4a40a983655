// Any bytes as a text file, read with buffers and reads of any size: line
// by line and block by block, the text is that of reading the whole file at
// once in text mode, every line whole.
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "text/text_io.h"
#include "support/memory_text.h"

namespace henkan {
namespace {

struct Sizes {
  std::size_t fill;
  std::vector<std::size_t> pieces;
};

// The fuzzer's first bytes choose the sizes; the rest is the file.
Sizes take_sizes(std::string& bytes) {
  Sizes sizes{text_buffer_size, {}};
  if (bytes.size() < 3) {
    return sizes;
  }
  sizes.fill = 1 + static_cast<unsigned char>(bytes[0]) % 64;
  sizes.pieces = {1 + static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])),
                  1 + static_cast<std::size_t>(static_cast<unsigned char>(bytes[2]) % 8)};
  bytes.erase(0, 3);
  return sizes;
}

std::string read_by_lines(const std::string& bytes, const Sizes& sizes) {
  StringSource source(bytes, sizes.pieces);
  TextReader reader(source, sizes.fill);
  std::string text;
  std::string_view line;
  bool had_last = false;
  for (;;) {
    Result<bool> more = reader.next_line(line);
    FUZZ_CHECK(more.ok());
    if (!*more) {
      break;
    }
    FUZZ_CHECK(!had_last);
    FUZZ_CHECK(!line.empty());
    std::size_t lf = line.find('\n');
    FUZZ_CHECK(lf == std::string_view::npos || lf + 1 == line.size());
    had_last = lf == std::string_view::npos;
    text += line;
  }
  return text;
}

std::string read_by_blocks(const std::string& bytes, const Sizes& sizes, bool keep_crlf) {
  StringSource source(bytes, sizes.pieces);
  TextReader reader(source, sizes.fill);
  std::string text;
  Lines lines;
  bool had_last = false;
  for (;;) {
    Result<bool> more = reader.next_lines(lines, keep_crlf);
    FUZZ_CHECK(more.ok());
    if (!*more) {
      break;
    }
    FUZZ_CHECK(!had_last);
    FUZZ_CHECK(!lines.text.empty());
    had_last = lines.text.back() != '\n';
    if (lines.crlf) {
      FUZZ_CHECK(keep_crlf);
      FUZZ_CHECK(has_only_crlf_line_ends(lines.text));
      text += read_as_text(lines.text);
    } else {
      text += lines.text;
    }
  }
  return text;
}

}  // namespace
}  // namespace henkan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace henkan;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Sizes sizes = take_sizes(bytes);
  std::string expected = read_as_text(bytes);
  FUZZ_CHECK(read_by_lines(bytes, sizes) == expected);
  FUZZ_CHECK(read_by_blocks(bytes, sizes, false) == expected);
  FUZZ_CHECK(read_by_blocks(bytes, sizes, true) == expected);
  return 0;
}
