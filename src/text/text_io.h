// Text mode, the same on every platform: CR LF reads as LF, a lone CR stays
// a CR, the first 0x1A ends the file, and every LF is written as CR LF.
// Lines come whole however long they are, and NUL is an ordinary byte.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "text/byte_buffer.h"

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

// Lines as the reader hands them out.
struct Lines {
  std::string_view text;
  // The text as the file has it, every line end CR LF and no other CR:
  // reading and writing it back in text mode changes nothing, so it needs
  // no translation either way.
  bool crlf = false;
};

class TextReader {
 public:
  explicit TextReader(ByteSource& source, std::size_t fill_size = text_buffer_size);
  // Reads through `storage`, which outlives the reader so that a run over
  // many files reuses one buffer.
  TextReader(ByteSource& source, ByteBuffer& storage);

  // The next line with its LF (a last line may lack one). False at the end.
  // The view stays valid until the next call.
  Result<bool> next_line(std::string_view& line);

  // Every whole line that is already buffered, at least one, or the last
  // line when it has no LF, translated to LF line ends; with `keep_crlf`,
  // lines whose only CRs are those of their CR LF line ends come
  // untranslated, marked crlf. False at the end. The view stays valid until
  // the next call.
  Result<bool> next_lines(Lines& lines, bool keep_crlf);

  // The bytes read and not handed out yet: after a failure to make room,
  // the part of the line that did not fit.
  std::size_t unfinished() const { return end_ - begin_; }

 private:
  Result<bool> buffer_a_line();
  Status fill();
  std::string_view take_translated(std::size_t stop);

  ByteSource& source_;
  std::size_t fill_size_;
  ByteBuffer own_;
  ByteBuffer& buffer_;
  std::size_t begin_ = 0;  // bytes read and not yet handed out: [begin_, end_)
  std::size_t end_ = 0;
  std::size_t line_end_ = 0;  // one past the LF found by buffer_a_line, or end_
  bool source_done_ = false;
};

// Whether every CR of `text` is followed by LF and every LF preceded by CR.
bool has_only_crlf_line_ends(std::string_view text);

class TextWriter {
 public:
  explicit TextWriter(ByteSink& sink, std::size_t buffer_size = text_buffer_size);
  TextWriter(ByteSink& sink, ByteBuffer& storage);

  // Buffers `text`, every LF as CR LF. A failure is kept for flush().
  void write(std::string_view text) { write_lines(text, "\r\n"); }

  // Buffers `text` with every LF written as `line_end`.
  void write_lines(std::string_view text, std::string_view line_end) { write_lines(text, '\n', 1, line_end); }

  // Buffers `text` as it is.
  void write_raw(std::string_view text) { append(text.data(), text.size()); }

  // Buffers text whose line ends are CR LF with each written as `line_end`.
  void write_crlf_lines(std::string_view text, std::string_view line_end) { write_lines(text, '\r', 2, line_end); }

  // Writes out what is buffered; reports the first failure of any write.
  Status flush();

  bool failed() const { return !error_.ok(); }

 private:
  // Writes `text` with each line end, which starts with `mark` and is
  // `mark_size` bytes long, replaced by `line_end`.
  void write_lines(std::string_view text, char mark, std::size_t mark_size, std::string_view line_end);
  void append(const char* data, std::size_t size);
  void write_buffer();

  ByteSink& sink_;
  ByteBuffer own_;
  ByteBuffer& buffer_;
  std::size_t used_ = 0;
  Status error_;
};

// Hands every block of lines of `reader` to `consume`, until the end, a
// read failure (returned) or a failure of `writer` (left in it).
template <class Consume>
Status for_each_block(TextReader& reader, bool keep_crlf, const TextWriter& writer, Consume consume) {
  Lines lines;
  while (!writer.failed()) {
    Result<bool> more = reader.next_lines(lines, keep_crlf);
    if (!more.ok()) {
      return more.error();
    }
    if (!*more) {
      break;
    }
    consume(lines);
  }
  return {};
}

// Copies all text of `reader` to `writer`, as text mode reads and writes it.
Status copy_text(TextReader& reader, TextWriter& writer);

// Turns every CR LF in data[0, size) into LF, in place; returns the new size.
std::size_t translate_crlf(char* data, std::size_t size);

}  // namespace henkan
