#!/usr/bin/env bash
# Lays the program out as a user gets it and converts the bundled samples
# with it, from a folder of their own, as a drop onto the program would:
#   package-test.sh install <build folder>       cmake --install (native)
#   package-test.sh zip <build folder> <wine>    cpack's ZIP, unzipped (Windows)
set -euo pipefail
kind=$1
build=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/henkan-package-XXXXXX")

if [ "$kind" = install ]; then
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  # Found through PATH by its bare name, from a folder without settings.
  export PATH="$work/prefix/bin:$PATH"
  program=(henkan)
  settings="$work/prefix/libexec/henkan/設定/基本設定.ini"
  [ -L "$work/prefix/bin/henkan" ] || { echo "no link to the program on PATH"; exit 1; }
else
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
  zip=$(ls "$work"/package/henkan-*.zip)
  unzip -q "$zip" -d "$work/unzipped"
  mv "$work"/unzipped/henkan-* "$work/henkan"
  program=("$3" "$work/henkan/henkan.exe")
  settings="$work/henkan/設定/基本設定.ini"
  for file in 使い方.txt LICENSE.txt サンプル/はじめに.txt サンプル/表.txt; do
    [ -f "$work/henkan/$file" ] || { echo "the ZIP lacks $file"; exit 1; }
  done
fi

[ -f "$settings" ] || { echo "no settings file beside the program"; exit 1; }
mkdir "$work/data"
cp "$source_dir"/samples/* "$work/data/"
(cd "$work/data" && "${program[@]}" *.txt)
for page in "$source_dir"/tests/e2e/expected/*; do
  cmp "$page" "$work/data/出力/$(basename "$page")"
done
rm -rf "$work"
echo "the unpacked program converts the samples as expected"
