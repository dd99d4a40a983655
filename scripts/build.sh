#!/usr/bin/env bash
# Builds the Windows program (build/windows) and the native one with every
# test (build/linux). Extra arguments go to the native configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHENKAN_WERROR=ON >/dev/null
cmake --build build/windows
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DHENKAN_WINDOWS_BUILD="$PWD/build/windows" -DHENKAN_WERROR=ON -DHENKAN_BUILD_BENCH=ON "$@" >/dev/null
cmake --build build/linux
