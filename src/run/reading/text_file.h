// Files as text: the platform's binary files under the program's text mode.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "text/encoding.h"
#include "text/text_io.h"

namespace henkan {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::File& file) : file_(file) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override { return file_.read(buffer, size); }

 private:
  platform::File& file_;
};

// A file's bytes, with `drop_utf8_mark` without the UTF-8 byte order mark
// at its start, which is no text.
class MarkDroppingSource final : public ByteSource {
 public:
  MarkDroppingSource(ByteSource& source, bool drop_utf8_mark) : source_(source), drop_utf8_mark_(drop_utf8_mark) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override;

 private:
  ByteSource& source_;
  bool drop_utf8_mark_;
  bool at_start_ = true;
};

// Bytes of a text, from `from` up to `to`, counted from its start.
struct TextRange {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

// A text without the bytes of `left_out`: a line a page leaves out of its
// body.
class SkippingSource final : public ByteSource {
 public:
  SkippingSource(ByteSource& source, TextRange left_out) : source_(source), left_out_(left_out) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override;

 private:
  ByteSource& source_;
  TextRange left_out_;
  std::uint64_t at_ = 0;  // of the next byte the source gives
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(platform::File& file) : file_(file) {}
  Status write(const char* data, std::size_t size) override { return file_.write(data, size); }

 private:
  platform::File& file_;
};

// Flushes `writer` and closes `file`, reporting the first failure of either.
Status finish_writing(TextWriter& writer, platform::File& file);

}  // namespace henkan
