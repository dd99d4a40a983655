# HENKAN_SANITIZE=ON builds everything of ours with AddressSanitizer and
# UndefinedBehaviorSanitizer; any finding aborts the test that made it.
add_library(henkan_sanitizers INTERFACE)
option(HENKAN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(HENKAN_SANITIZE)
  set(_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(henkan_sanitizers INTERFACE ${_flags})
  target_link_options(henkan_sanitizers INTERFACE ${_flags})
endif()
