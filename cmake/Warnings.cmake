# Warnings every target of ours is built with; linked as an INTERFACE target
# so that third-party code (GoogleTest) keeps its own flags.
add_library(henkan_warnings INTERFACE)
if(MSVC)
  target_compile_options(henkan_warnings INTERFACE /W4 /permissive-)
else()
  target_compile_options(henkan_warnings INTERFACE -Wall -Wextra -Wpedantic
    -Wshadow -Wconversion -Wno-sign-conversion)
endif()
option(HENKAN_WERROR "Treat warnings as errors" OFF)
if(HENKAN_WERROR)
  if(MSVC)
    target_compile_options(henkan_warnings INTERFACE /WX)
  else()
    target_compile_options(henkan_warnings INTERFACE -Werror)
  endif()
endif()
