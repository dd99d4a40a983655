#include "base/utf8.h"

#include "base/simd.h"

namespace henkan::utf8 {

namespace {

// The continuation bytes a first byte announces; -1 for a continuation
// byte itself.
int announced(unsigned char b) {
  if (b < 0x80) {
    return 0;
  }
  if (b < 0xC0) {
    return -1;
  }
  if (b < 0xE0) {
    return 1;
  }
  if (b < 0xF0) {
    return 2;
  }
  return b < 0xF8 ? 3 : -1;
}

}  // namespace

bool has_whole_characters(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Runs of ASCII sixteen bytes at a time.
    while (end - p >= static_cast<std::ptrdiff_t>(simd::width) && simd::Block::load(p).mask() == 0) {
      p += simd::width;
    }
    if (p == end) {
      break;
    }
    int more = announced(static_cast<unsigned char>(*p++));
    if (more < 0 || end - p < more) {
      return false;
    }
    for (; more > 0; --more) {
      if (!is_continuation(static_cast<unsigned char>(*p++))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace henkan::utf8
