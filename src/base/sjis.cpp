/*
 * Reads Shift-JIS from a known state, so that a 5C inside a character never passes for a
 * separator.
 */
#include "base/sjis.h"

namespace henkan::sjis {

namespace {
unsigned char byte_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}
}  // namespace

bool pending_after(std::string_view text, bool pending) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // A byte that completes a pair starts none, though it could: 83 83 from false ends at false.
    pending = pending && is_second_byte(b) ? false : is_first_byte(b);
  }
  return pending;
}

bool is_boundary(std::string_view text, std::size_t pos) {
  return pos >= text.size() || !pending_before(text, 0, false, pos) || !is_second_byte(byte_at(text, pos));
}

std::size_t directory_length(std::string_view path) {
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < path.size()) {
    unsigned char b = byte_at(path, i);
    // 83 5C is skipped whole; a first byte with no valid second byte counts alone.
    if (is_first_byte(b) && i + 1 < path.size() && is_second_byte(byte_at(path, i + 1))) {
      i += 2;
      continue;
    }
    ++i;
    if (b == static_cast<unsigned char>(separator)) {
      length = i;
    }
  }
  return length;
}

}  // namespace henkan::sjis
