/*
 * Prints the broken condition and its place to stderr, then aborts, so callers never resume.
 */
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

namespace henkan {

void assertion_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "henkan: internal error: %s:%d: %s does not hold\n", file, line, condition);
  std::abort();
}

}  // namespace henkan
