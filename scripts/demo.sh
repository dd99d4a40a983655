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
pages=$(cd "$demo/出力" && pwd)
echo "Converted the sample inputs in $demo into pages in $pages:"
for page in "$pages"/*; do
  echo "  file://$page"
done
echo "Open one in a web browser: paste its address into the address bar, or run"
echo "  xdg-open \"$pages/予定表.html\"    (open on macOS)"
echo "The settings used are in build/demo/src/設定/ (a copy of 設定/ in the repository)."
