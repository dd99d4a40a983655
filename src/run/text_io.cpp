/*
 * Turns raw bytes into text mode and back through buffers. The reader fills its buffer, translates
 * it in place and hands out views of whole lines, so a view lasts only until the next call moves
 * or refills the buffer. The writer expands line ends into its own buffer and keeps the first
 * write error until flush() reports it.
 */
#include "run/text_io.h"

#include <algorithm>
#include <cstring>

namespace henkan {

namespace {
constexpr char end_of_file_marker = '\x1A';
}

// `out` never passes `in`, as the text can only shrink, so working in place is sound: the six
// bytes "a\r\nb\rc" become the five of "a\nb\rc". A CR in the last byte is kept, since its LF
// could only come in a later block.
std::size_t translate_crlf(char* data, std::size_t size) {
  char* out = data;
  const char* in = data;
  const char* const end = data + size;
  while (in < end) {
    const char* cr = static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    const char* stop = cr ? cr : end;
    std::size_t length = static_cast<std::size_t>(stop - in);
    if (out != in) {
      std::memmove(out, in, length);
    }
    out += length;
    if (!cr) {
      break;
    }
    if (cr + 1 < end && cr[1] == '\n') {
      *out++ = '\n';
      in = cr + 2;
    } else {
      *out++ = '\r';
      in = cr + 1;
    }
  }
  return static_cast<std::size_t>(out - data);
}

// A fill size of 0 becomes 1, because a read of no bytes would look like the end of the source.
TextReader::TextReader(ByteSource& source, std::size_t fill_size)
    : source_(source), fill_size_(std::max<std::size_t>(fill_size, 1)), buffer_(fill_size_ + 1) {}

Status TextReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    line_end_ -= begin_;
    begin_ = 0;
  }
  // The extra byte is room for a CR held back by the previous fill.
  std::size_t needed = end_ + 1 + fill_size_;
  if (buffer_.size() < needed) {
    buffer_.resize(std::max(needed, buffer_.size() * 2));
  }
  std::size_t start = end_;
  std::size_t raw = start;
  if (held_cr_) {
    buffer_[raw++] = '\r';
    held_cr_ = false;
  }
  Result<std::size_t> got = source_.read(buffer_.data() + raw, fill_size_);
  if (!got.ok()) {
    end_ = start;  // the held CR is not delivered after a failure
    return got.error();
  }
  std::size_t count = *got;
  // No early return here: at the end a held CR is still text and has to be delivered below.
  if (count == 0) {
    source_done_ = true;
  }
  if (const void* marker = std::memchr(buffer_.data() + raw, end_of_file_marker, count)) {
    count = static_cast<std::size_t>(static_cast<const char*>(marker) - (buffer_.data() + raw));
    source_done_ = true;
  }
  std::size_t translated = translate_crlf(buffer_.data() + start, raw - start + count);
  end_ = start + translated;
  // With "a\r" read first and "\nb" next, the first fill delivers "a" and the second joins the
  // held CR to its LF, giving "\nb". Once the source is done nothing can follow, so the CR stays.
  if (!source_done_ && end_ > start && buffer_[end_ - 1] == '\r') {
    held_cr_ = true;
    --end_;
  }
  return {};
}

// `scanned` skips bytes already searched, so a line spanning many fills is not searched from its
// start each time.
Result<bool> TextReader::buffer_a_line() {
  std::size_t scanned = begin_;
  for (;;) {
    if (const void* lf = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned)) {
      line_end_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
      return true;
    }
    if (source_done_) {
      line_end_ = end_;
      return end_ > begin_;
    }
    scanned = end_ - begin_;  // fill() moves the untaken bytes to the front
    if (Status status = fill(); !status.ok()) {
      return status.error();
    }
  }
}

Result<bool> TextReader::next_line(std::string_view& line) {
  Result<bool> found = buffer_a_line();
  if (!found.ok() || !*found) {
    return found;
  }
  line = std::string_view(buffer_.data() + begin_, line_end_ - begin_);
  begin_ = line_end_;
  return true;
}

Result<bool> TextReader::next_lines(std::string_view& lines) {
  Result<bool> found = buffer_a_line();
  if (!found.ok() || !*found) {
    return found;
  }
  // Extends the line found to the last LF in the buffer: "a\nb\nc" hands out "a\nb\n" and keeps
  // "c" for the next fill.
  std::string_view rest(buffer_.data() + line_end_, end_ - line_end_);
  std::size_t last_lf = rest.rfind('\n');
  std::size_t stop = last_lf == std::string_view::npos ? line_end_ : line_end_ + last_lf + 1;
  lines = std::string_view(buffer_.data() + begin_, stop - begin_);
  begin_ = stop;
  return true;
}

TextWriter::TextWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink), buffer_(std::max<std::size_t>(buffer_size, 2)) {}

void TextWriter::write_buffer() {
  // After a failure nothing more reaches the sink, but the buffer is still emptied, so append()
  // always finds room and ends.
  if (used_ > 0 && error_.ok()) {
    error_ = sink_.write(buffer_.data(), used_);
  }
  used_ = 0;
}

void TextWriter::append(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == buffer_.size()) {
      write_buffer();
    }
    std::size_t n = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
  }
}

void TextWriter::write_lines(std::string_view text, std::string_view line_end) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!lf) {
      append(p, static_cast<std::size_t>(end - p));
      return;
    }
    append(p, static_cast<std::size_t>(lf - p));
    append(line_end.data(), line_end.size());
    p = lf + 1;
  }
}

Status TextWriter::flush() {
  write_buffer();
  return error_;
}

Status copy_text(TextReader& reader, TextWriter& writer) {
  std::string_view lines;
  for (;;) {
    Result<bool> more = reader.next_lines(lines);
    if (!more.ok()) {
      return more.error();
    }
    if (!*more) {
      return {};
    }
    // The text is copied or written out before the next next_lines() call overwrites it.
    writer.write(lines);
  }
}

}  // namespace henkan
