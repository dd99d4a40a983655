#!/usr/bin/env bash
# Builds the native program and its tests without SIMD (build/portable),
# as on processors without SSE2 or AVX2, and runs the unit and end-to-end
# tests there.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/portable -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DHENKAN_PORTABLE=ON -DHENKAN_WERROR=ON >/dev/null
cmake --build build/portable
cd build/portable
ctest --output-on-failure --parallel 2
