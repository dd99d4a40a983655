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
  for file in 使い方.txt LICENSE.txt サンプル/はじめに.txt サンプル/ソフト更新のお知らせ.txt; do
    [ -f "$work/henkan/$file" ] || { echo "the ZIP lacks $file"; exit 1; }
  done
  # Opened in Notepad: every line ends in CR LF.
  for file in "$work"/henkan/使い方.txt "$work"/henkan/LICENSE.txt "$work"/henkan/サンプル/*.txt \
    "$work"/henkan/設定/基本設定.ini "$work"/henkan/設定/変換.txt; do
    python3 - "$file" <<'PY' || { echo "$file has line ends other than CR LF"; exit 1; }
import sys
text = open(sys.argv[1], "rb").read()
sys.exit(0 if text.count(b"\n") == text.count(b"\r\n") == text.count(b"\r") > 0 else 1)
PY
  done
fi

[ -f "$settings" ] || { echo "no settings file beside the program"; exit 1; }
mkdir "$work/data"
cp "$source_dir"/samples/* "$work/data/"
# The index shows each page's date: noon UTC is 1 December in almost every
# time zone.
touch -d "2026-12-01 12:00 UTC" "$work"/data/*
(cd "$work/data" && "${program[@]}" *.txt)
for page in "$source_dir"/tests/e2e/expected/*; do
  cmp "$page" "$work/data/出力/$(basename "$page")"
done
rm -rf "$work"
echo "the unpacked program converts the samples as expected"
