// Assertions of the invariants the code relies on without testing them.
//
// HENKAN_ASSERT is cheap and stays on in every build: a broken invariant
// ends the run with a message before it can cost a byte of output.
// HENKAN_DEBUG_ASSERT may cost time on the hot paths: it is on in debug
// builds and in the sanitizer and fuzz builds (HENKAN_DEBUG_ASSERTIONS),
// and compiles to nothing elsewhere, its condition unevaluated.
#pragma once

namespace henkan {

[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);

}  // namespace henkan

#define HENKAN_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::henkan::assertion_failed(#condition, __FILE__, __LINE__))

#if !defined(NDEBUG) && !defined(HENKAN_DEBUG_ASSERTIONS)
#define HENKAN_DEBUG_ASSERTIONS 1
#endif

#ifdef HENKAN_DEBUG_ASSERTIONS
#define HENKAN_DEBUG_ASSERT(condition) HENKAN_ASSERT(condition)
#else
#define HENKAN_DEBUG_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
