// Text readers and writers over bytes in memory, for tests without a disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_io.h"

namespace henkan {

// Hands out its bytes as reads ask, or in pieces of the given sizes over
// and over; at the end, fails if asked to.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::vector<std::size_t> pieces = {}, bool fail_at_end = false)
      : bytes_(std::move(bytes)), pieces_(std::move(pieces)), fail_at_end_(fail_at_end) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    std::size_t piece = pieces_.empty() ? size : pieces_[next_++ % pieces_.size()];
    std::size_t n = std::min({size, piece, bytes_.size() - pos_});
    if (n == 0 && fail_at_end_) {
      return IoError{ErrorKind::other, 5};
    }
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> pieces_;
  bool fail_at_end_;
  std::size_t next_ = 0;
  std::size_t pos_ = 0;
};

class StringSink final : public ByteSink {
 public:
  Status write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return {};
  }
  std::string bytes;
};

// Text mode at its plainest: the file ends at the first 0x1A, and every
// CR LF is LF.
inline std::string read_as_text(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      text += bytes[i];
    }
  }
  return text;
}

// The lines of `text`, each with its LF; the last may have none.
inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

}  // namespace henkan
