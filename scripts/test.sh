#!/usr/bin/env bash
# Installs what is missing, builds both programs and runs every test: the
# unit tests natively and under Wine, and the end-to-end tests against the
# native program and against henkan.exe under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
cd build/linux
ctest --output-on-failure --parallel 2
