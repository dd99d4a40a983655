// Rewritten text, built piece by piece. Pieces are stored through a
// pointer into room made for them, and the room always reaches
// `copy_slack` bytes past the end, so that a short piece can be copied a
// whole chunk at a time, past its own end, without a branch on its size.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "text/byte_buffer.h"
#include "convert/chunk_copy.h"

namespace henkan {

class TextBuilder {
 public:
  static constexpr std::size_t copy_slack = copy_chunk;
  // A chunk copy writes less than a chunk past its piece's end.
  static_assert(copy_slack >= copy_chunk);

  TextBuilder() : buffer_(initial_size) {}

  std::size_t size() const { return size_; }
  std::string_view view() const { return {buffer_.data(), size_}; }
  void clear() { size_ = 0; }
  // Drops what follows the first `size` bytes.
  void shrink(std::size_t size) { size_ = size; }

  // Room for `count` more bytes, which the caller fills; until it does
  // they are undefined.
  char* extend(std::size_t count) {
    if (buffer_.size() - size_ < count + copy_slack) {
      grow(count);
    }
    char* room = buffer_.data() + size_;
    size_ += count;
    return room;
  }

  // Appends `count` bytes from `from`, which may be read on for
  // `readable` bytes: short pieces with room after them are copied by
  // chunks.
  void append_piece(const char* from, std::size_t count, std::size_t readable) {
    copy_piece(extend(count), from, count, readable);
  }

  void append(std::string_view text) {
    if (!text.empty()) {
      std::memcpy(extend(text.size()), text.data(), text.size());
    }
  }

 private:
  static constexpr std::size_t initial_size = 64 * 1024;
  void grow(std::size_t count) {
    std::size_t needed = size_ + count + copy_slack;
    std::size_t doubled = buffer_.size() * 2;
    buffer_.grow(needed > doubled ? needed : doubled);
  }

  ByteBuffer buffer_;
  std::size_t size_ = 0;
};

}  // namespace henkan
