#!/usr/bin/env bash
# Builds the program and converts the sample inputs with the sample
# settings (設定/ beside the built program).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DHENKAN_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo >/dev/null

demo=build/demo/samples
rm -rf "$demo"
mkdir -p "$demo"
cp samples/*.txt "$demo/"
build/demo/src/henkan "$demo"/*.txt
echo "Converted the sample inputs in $demo:"
for page in "$demo"/出力/*; do
  echo "  $page"
done
echo "The settings used are in build/demo/src/設定/ (a copy of 設定/ in the repository)."
