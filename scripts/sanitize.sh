#!/usr/bin/env bash
# Builds the native program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/asan) and runs the unit and end-to-end
# tests there; any finding fails the test that made it.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHENKAN_SANITIZE=ON -DHENKAN_WERROR=ON >/dev/null
cmake --build build/asan
cd build/asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --parallel 2
