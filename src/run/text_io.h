// Text mode, the same on every platform: CR LF reads as LF, a lone CR stays
// a CR, the first 0x1A ends the file, and every LF is written as CR LF.
// Lines come whole however long they are, and NUL is an ordinary byte.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "run/result.h"

namespace henkan {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; 0 means the end.
  virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes or fails.
  virtual Status write(const char* data, std::size_t size) = 0;
};

inline constexpr std::size_t text_buffer_size = 64 * 1024;

class TextReader {
 public:
  explicit TextReader(ByteSource& source, std::size_t fill_size = text_buffer_size);

  // The next line with its LF (a last line may lack one). False at the end.
  // The view stays valid until the next call.
  Result<bool> next_line(std::string_view& line);

  // Every whole line that is already buffered, at least one, or the last
  // line when it has no LF. False at the end. The view stays valid until
  // the next call.
  Result<bool> next_lines(std::string_view& lines);

 private:
  Result<bool> buffer_a_line();
  Status fill();

  ByteSource& source_;
  std::size_t fill_size_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // translated bytes not yet handed out: [begin_, end_)
  std::size_t end_ = 0;
  std::size_t line_end_ = 0;  // one past the LF found by buffer_a_line, or end_
  bool held_cr_ = false;      // a CR read last whose meaning depends on the next byte
  bool source_done_ = false;
};

class TextWriter {
 public:
  explicit TextWriter(ByteSink& sink, std::size_t buffer_size = text_buffer_size);

  // Buffers `text`, every LF as CR LF. A failure is kept for flush().
  void write(std::string_view text) { write_lines(text, "\r\n"); }

  // Buffers `text` with every LF written as `line_end`.
  void write_lines(std::string_view text, std::string_view line_end);

  // Writes out what is buffered; reports the first failure of any write.
  Status flush();

  bool failed() const { return !error_.ok(); }

 private:
  void append(const char* data, std::size_t size);
  void write_buffer();

  ByteSink& sink_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  Status error_;
};

// Copies all text of `reader` to `writer`; a read failure is returned, a
// write failure is left in the writer.
Status copy_text(TextReader& reader, TextWriter& writer);

// Turns every CR LF in data[0, size) into LF, in place; returns the new size.
std::size_t translate_crlf(char* data, std::size_t size);

}  // namespace henkan
