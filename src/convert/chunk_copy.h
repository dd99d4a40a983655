// Short pieces of text copied a whole chunk at a time, past their own end,
// without a branch on their size: both sides must have room for it.
#pragma once

#include <cstddef>
#include <cstring>

namespace henkan {

// Copies `size` bytes in chunks of `copy_chunk`: reads and writes at least
// one chunk, and up to the next multiple of it, which both sides must have
// room for. Most pieces take one chunk whatever their size, empty ones
// too, so the loop rarely goes round.
inline constexpr std::size_t copy_chunk = 64;
inline void copy_in_chunks(char* to, const char* from, std::size_t size) {
  std::size_t done = 0;
  do {
    std::memcpy(to + done, from + done, copy_chunk);
    done += copy_chunk;
  } while (done < size);
}

// Copies `count` bytes from `from`, which may be read on for `readable`
// bytes, to `to`, which has room for a chunk past them: a short piece with
// room after it by chunks, any other as it is.
inline void copy_piece(char* to, const char* from, std::size_t count, std::size_t readable) {
  if (count <= 4 * copy_chunk && readable >= count + copy_chunk) {
    copy_in_chunks(to, from, count);
  } else if (count > 0) {
    std::memcpy(to, from, count);
  }
}

}  // namespace henkan
