/*
 * Finds character boundaries in Shift-JIS text, either by looking back from a position or by
 * walking forward from the start.
 */
#include "run/sjis.h"

namespace henkan::sjis {

namespace {
unsigned char byte_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}
}  // namespace

bool is_boundary(std::string_view text, std::size_t known_boundary, std::size_t pos) {
  if (pos >= text.size() || !is_second_byte(byte_at(text, pos))) {
    return true;
  }
  // In 83 5C the run before 5C is 1, so 5C is a second byte; in 83 83 5C it is 2, so 5C stands
  // alone.
  std::size_t run = 0;
  for (std::size_t i = pos; i > known_boundary && is_first_byte(byte_at(text, i - 1)); --i) {
    ++run;
  }
  return run % 2 == 0;
}

bool ends_with_lone_first_byte(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_first_byte(byte_at(text, i)) && i + 1 < text.size() &&
        is_second_byte(byte_at(text, i + 1))) {
      i += 2;
    } else if (is_first_byte(byte_at(text, i)) && i + 1 == text.size()) {
      return true;
    } else {
      i += 1;
    }
  }
  return false;
}

std::size_t directory_length(std::string_view path) {
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < path.size()) {
    unsigned char b = byte_at(path, i);
    if (is_first_byte(b) && i + 1 < path.size() && is_second_byte(byte_at(path, i + 1))) {
      i += 2;
      continue;
    }
    // For 83 5C 5C 61 the first 5C is skipped within its pair and the second gives length 3.
    ++i;
    if (b == static_cast<unsigned char>(separator)) {
      length = i;
    }
  }
  return length;
}

}  // namespace henkan::sjis
