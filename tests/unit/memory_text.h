// Text readers and writers over bytes in memory, for tests without a disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "run/text_io.h"

namespace henkan {

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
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

}  // namespace henkan
