#!/usr/bin/env bash
# Installs what is missing, builds both programs and runs every test: the
# unit tests natively and under Wine, and the end-to-end tests against the
# native program and against henkan.exe under Wine; then the same native
# tests without SIMD, and under the sanitizers, and every fuzz target for a
# minute.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
(cd build/linux && ctest --output-on-failure --parallel 2)
scripts/portable.sh
scripts/sanitize.sh
scripts/fuzz.sh "${HENKAN_FUZZ_SECONDS:-60}"
