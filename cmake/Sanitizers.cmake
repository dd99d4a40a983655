# HENKAN_SANITIZE=ON builds everything of ours with AddressSanitizer and
# UndefinedBehaviorSanitizer; any finding aborts the test that made it.
# HENKAN_FUZZ=ON (clang only) adds libFuzzer's coverage to the same and
# builds the fuzz targets.
add_library(henkan_sanitizers INTERFACE)
option(HENKAN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HENKAN_FUZZ "Build the fuzz targets, with the sanitizers (clang)" OFF)
if(HENKAN_SANITIZE OR HENKAN_FUZZ)
  set(_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(henkan_sanitizers INTERFACE ${_flags})
  target_link_options(henkan_sanitizers INTERFACE ${_flags})
  # The sanitizers' allocator never grows memory in place: tests of memory
  # use skip their figures. The costly assertions are on too, and assert()
  # of the standard library, whatever the build type says.
  target_compile_definitions(henkan_sanitizers INTERFACE HENKAN_SANITIZED HENKAN_DEBUG_ASSERTIONS)
  target_compile_options(henkan_sanitizers INTERFACE -UNDEBUG)
endif()
if(HENKAN_FUZZ)
  target_compile_options(henkan_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()
