// Bytes in one block of memory that the caller fills.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace henkan {

inline constexpr std::size_t text_buffer_size = 256 * 1024;

// Storage for bytes about to be overwritten: never filled with zeros first,
// which for a run over many small files would cost more than their text.
// It grows in place where the system can, so a line of hundreds of
// megabytes needs about its own size, not that and a copy.
class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t size = text_buffer_size) : data_(allocate(size)), size_(size) {}
  ~ByteBuffer() { std::free(data_); }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Grows to `size`, keeping the bytes.
  void grow(std::size_t size) {
    void* larger = std::realloc(data_, size);
    if (larger == nullptr) {
      throw std::bad_alloc();
    }
    data_ = static_cast<char*>(larger);
    size_ = size;
  }
  // Gives back what a long line made it take, keeping no bytes.
  void shrink(std::size_t size) {
    if (size < size_) {
      if (void* smaller = std::realloc(data_, size > 0 ? size : 1)) {
        data_ = static_cast<char*>(smaller);
        size_ = size;
      }
    }
  }

 private:
  static char* allocate(std::size_t size) {
    void* data = std::malloc(size > 0 ? size : 1);
    if (data == nullptr) {
      throw std::bad_alloc();
    }
    return static_cast<char*>(data);
  }

  char* data_;
  std::size_t size_;
};

}  // namespace henkan
