/*
 * Reads a byte source as whole lines with LF ends, and collects output for a byte sink. The reader
 * keeps its untaken bytes between begin_ and end_: buffer_a_line looks for an LF there and calls
 * fill for more, and next_line or next_lines then hands out views into the buffer. A later call
 * may move, overwrite or reallocate those bytes, so a view must be used before the next one. The
 * writer keeps the first sink error, drops what follows it and reports it from flush.
 */
#include "text/text_io.h"

#include "base/simd.h"

#include <algorithm>
#include <cstring>

namespace henkan {

namespace {
constexpr char end_of_file_marker = '\x1A';
}

// Closes the gaps in place, `out` never passing `in`, and returns the new size; a CR without an LF
// stays. "a\r\nb" goes from 4 bytes to 3.
std::size_t translate_crlf(char* data, std::size_t size) {
  char* out = data;
  const char* in = data;
  const char* const end = data + size;
  while (end - in >= static_cast<std::ptrdiff_t>(simd::width)) {
    simd::Block block = simd::Block::load(in);
    unsigned crs = block.where('\r');
    if (crs == 0) {
      // The block is already loaded, so storing it loses no unread byte however small the gap is.
      // Until a CR has been dropped there is nothing to move.
      if (out != in) {
        block.store(out);
      }
      out += simd::width;
      in += simd::width;
      continue;
    }
    int before = simd::first(crs);
    // Only the bytes before the CR are consumed here, but a whole block is stored. With a smaller
    // gap that would overwrite bytes from the CR on, which are still to be read, so they are
    // copied singly.
    if (in - out >= static_cast<std::ptrdiff_t>(simd::width)) {
      block.store(out);  // clear of the bytes not read yet
      out += before;
      in += before;
    } else {
      for (int i = 0; i < before; ++i) {
        *out++ = *in++;
      }
    }
    if (in + 1 < end && in[1] == '\n') {
      *out++ = '\n';
      in += 2;
    } else {
      *out++ = '\r';
      in += 1;
    }
  }
  while (in < end) {
    if (*in == '\r' && in + 1 < end && in[1] == '\n') {
      ++in;
    }
    *out++ = *in++;
  }
  return static_cast<std::size_t>(out - data);
}

// True where each CR is followed by an LF and each LF follows a CR, so also for text without line
// ends.
bool has_only_crlf_line_ends(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  unsigned carry = 0;  // a CR ended the block before
  for (; end - p >= static_cast<std::ptrdiff_t>(simd::width); p += simd::width) {
    simd::Block block = simd::Block::load(p);
    unsigned crs = block.where('\r');
    unsigned lfs = block.where('\n');
    // A CR at bit 3 calls for an LF at bit 4, and one at bit 15 for an LF at bit 0 of the next
    // block, which `carry` brings over.
    if ((((crs << 1) | carry) & 0xFFFF) != lfs) {
      return false;
    }
    carry = crs >> (simd::width - 1);
  }
  bool after_cr = carry != 0;
  for (; p < end; ++p) {
    if ((*p == '\n') != after_cr) {
      return false;
    }
    after_cr = *p == '\r';
  }
  // A CR as the last byte has no LF after it.
  return !after_cr;
}

// At least 1, since a read of no bytes is taken as the end of the source.
TextReader::TextReader(ByteSource& source, std::size_t fill_size)
    : source_(source), fill_size_(std::max<std::size_t>(fill_size, 1)), own_(fill_size_), buffer_(own_) {}

TextReader::TextReader(ByteSource& source, ByteBuffer& storage)
    : source_(source), fill_size_(storage.size()), own_(0), buffer_(storage) {}

// Appends one read to the untaken bytes, after moving them to the front to make room.
Status TextReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    line_end_ -= begin_;
    begin_ = 0;
  }
  // Only a line longer than the buffer makes it grow: storage shared by
  // many readers must not grow with each of them.
  if (end_ == buffer_.size()) {
    // Doubling alone would leave an empty buffer empty.
    buffer_.grow(std::max<std::size_t>(buffer_.size() * 2, 1));
  }
  Result<std::size_t> got = source_.read(buffer_.data() + end_, std::min(fill_size_, buffer_.size() - end_));
  if (!got.ok()) {
    return got.error();
  }
  std::size_t count = *got;
  if (count == 0) {
    source_done_ = true;
  }
  // The marker ends the text: it and the bytes after it are dropped, and the source is not read
  // again. Of "ab\x1Acd" 2 bytes count.
  if (const void* marker = std::memchr(buffer_.data() + end_, end_of_file_marker, count)) {
    count = static_cast<std::size_t>(static_cast<const char*>(marker) - (buffer_.data() + end_));
    source_done_ = true;
  }
  end_ += count;
  return {};
}

// Lines are translated only when handed out, whole, so a CR LF pair that
// two reads split is still one line end.
Result<bool> TextReader::buffer_a_line() {
  std::size_t scanned = begin_;
  for (;;) {
    if (const void* lf = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned)) {
      line_end_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
      return true;
    }
    // What is left without an LF is the last line; false means that nothing is left.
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

// begin_ goes to the end of the untranslated bytes, not of the view: "a\r\n" at 0 gives a view of
// 2 bytes and begin_ 3.
std::string_view TextReader::take_translated(std::size_t stop) {
  std::size_t size = translate_crlf(buffer_.data() + begin_, stop - begin_);
  std::string_view text(buffer_.data() + begin_, size);
  begin_ = stop;
  return text;
}

Result<bool> TextReader::next_line(std::string_view& line) {
  Result<bool> found = buffer_a_line();
  if (!found.ok() || !*found) {
    return found;
  }
  line = take_translated(line_end_);
  return true;
}

// Hands out all the whole lines in the buffer at once. From "a\nb\nc" it takes the first 4 bytes
// and leaves "c", which may still be incomplete, for the next call.
Result<bool> TextReader::next_lines(Lines& lines, bool keep_crlf) {
  Result<bool> found = buffer_a_line();
  if (!found.ok() || !*found) {
    return found;
  }
  std::string_view rest(buffer_.data() + line_end_, end_ - line_end_);
  std::size_t last_lf = rest.rfind('\n');
  std::size_t stop = last_lf == std::string_view::npos ? line_end_ : line_end_ + last_lf + 1;
  std::string_view raw(buffer_.data() + begin_, stop - begin_);
  // These lines are handed out untouched; mixed or plain LF ends take the translation.
  if (keep_crlf && has_only_crlf_line_ends(raw)) {
    lines = {raw, true};
    begin_ = stop;
  } else {
    lines = {take_translated(stop), false};
  }
  return true;
}

TextWriter::TextWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink), own_(std::max<std::size_t>(buffer_size, 2)), buffer_(own_) {}

TextWriter::TextWriter(ByteSink& sink, ByteBuffer& storage) : sink_(sink), own_(0), buffer_(storage) {}

// Empties the buffer even after an error, so that callers can go on appending without checking.
void TextWriter::write_buffer() {
  if (used_ > 0 && error_.ok()) {
    error_ = sink_.write(buffer_.data(), used_);
  }
  used_ = 0;
}

void TextWriter::append(const char* data, std::size_t size) {
  // A long piece, such as a rewritten block, goes to the sink as it is:
  // copying it through the buffer would cost a pass over its bytes.
  if (size >= buffer_.size() / 4 && size > 0) {
    // The bytes collected earlier must reach the sink first.
    write_buffer();
    if (error_.ok()) {
      error_ = sink_.write(data, size);
    }
    return;
  }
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

// Writes `text` with `line_end` in place of the `mark_size` bytes that start at each `mark`.
void TextWriter::write_lines(std::string_view text, char mark, std::size_t mark_size, std::string_view line_end) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Whole blocks go straight into the buffer while there is room for a
  // block and a line end; what is left goes the plain way.
  const std::size_t reserve = simd::width + line_end.size();
  while (end - p >= static_cast<std::ptrdiff_t>(simd::width)) {
    if (buffer_.size() - used_ < reserve) {
      // Even when emptied, such a buffer could not hold a block and a line end.
      if (buffer_.size() < reserve) {
        break;
      }
      write_buffer();
    }
    simd::Block block = simd::Block::load(p);
    char* out = buffer_.data() + used_;
    block.store(out);
    unsigned lfs = block.where(mark);
    if (lfs == 0) {
      used_ += simd::width;
      p += simd::width;
      continue;
    }
    // The line end overwrites the stored block from the mark on, and used_ counts only what is
    // kept. With the mark at byte 5 and a line end of 2 bytes, used_ grows by 7.
    int before = simd::first(lfs);
    std::memcpy(out + before, line_end.data(), line_end.size());
    used_ += static_cast<std::size_t>(before) + line_end.size();
    p += static_cast<std::ptrdiff_t>(before) + static_cast<std::ptrdiff_t>(mark_size);
  }
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, mark, static_cast<std::size_t>(end - p)));
    if (!lf) {
      append(p, static_cast<std::size_t>(end - p));
      return;
    }
    append(p, static_cast<std::size_t>(lf - p));
    append(line_end.data(), line_end.size());
    p = lf + mark_size;
  }
}

// The error may come from any earlier write, not just this last one.
Status TextWriter::flush() {
  write_buffer();
  return error_;
}

Status copy_text(TextReader& reader, TextWriter& writer) {
  return for_each_block(reader, true, writer, [&writer](const Lines& lines) {
    // Text flagged crlf still has its CRs, so it is kept apart from text translated to LF.
    if (lines.crlf) {
      writer.write_raw(lines.text);
    } else {
      writer.write(lines.text);
    }
  });
}

}  // namespace henkan
