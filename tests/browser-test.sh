#!/usr/bin/env bash
# Converts the bundled samples with the bundled settings, as they come and
# with @文字コード switched to UTF-8 (nothing else changed), and opens each
# page in headless Chromium: the text the browser shows (its DOM, as it
# decoded the page) must be the input's text decoded from Shift-JIS, and
# its title the input's name, so that the declared encoding, the escaping,
# the line breaks and the markers are checked by a real browser.
#   browser-test.sh <program> [<screenshot.png>]
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/henkan-browser-XXXXXX")
trap 'rm -rf "$work"' EXIT

# As a machine without a network and without a desktop needs it.
chromium_flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/profile")

for encoding in Shift_JIS UTF-8; do
  rm -rf "$work/prog" "$work/data"
  mkdir -p "$work/prog" "$work/data"
  cp "$program" "$work/prog/"
  cp -r "$source_dir/設定" "$work/prog/"
  if [ "$encoding" = UTF-8 ]; then
    # The sample's own way to switch: drop the ';' before the key.
    python3 - "$work/prog/設定/基本設定.ini" <<'PY'
import sys
path = sys.argv[1]
text = open(path, "rb").read()
key = "@文字コード".encode("cp932")
assert b"\r\n;" + key in text
open(path, "wb").write(text.replace(b"\r\n;" + key, b"\r\n" + key))
PY
  fi
  cp "$source_dir"/samples/*.txt "$work/data/"
  (cd "$work/data" && "$work/prog/$(basename "$program")" *.txt)

  for input in "$work"/data/*.txt; do
    name=$(basename "$input" .txt)
    chromium "${chromium_flags[@]}" --dump-dom "file://$work/data/出力/$name.html" 2>/dev/null >"$work/$name.dom"
    python3 - "$input" "$work/$name.dom" "$name" "$encoding" <<'PY'
import html, re, sys
text = open(sys.argv[1], "rb").read().decode("cp932").replace("\r\n", "\n")
dom = open(sys.argv[2], encoding="utf-8").read()
where = "%s (%s)" % (sys.argv[1], sys.argv[4])
shown = re.search(r"<pre>(.*?)</pre>", dom, re.S)
if not shown:
    sys.exit("no <pre> in the page as the browser read it: " + where)
# The page holds the text, then the line end the program writes after it.
if html.unescape(shown.group(1)) != text + "\n":
    sys.exit("the browser shows other text than %s:\n%r\n%r" % (where, html.unescape(shown.group(1)), text))
title = re.search(r"<title>(.*?)</title>", dom, re.S)
if not title or html.unescape(title.group(1)) != sys.argv[3]:
    sys.exit("the page of %s has the title %r" % (where, title and title.group(1)))
PY
  done
  if [ $# -ge 2 ] && [ "$encoding" = Shift_JIS ]; then
    chromium "${chromium_flags[@]}" --hide-scrollbars --window-size=900,640 --screenshot="$2" \
      "file://$work/data/出力/予定表.html" 2>/dev/null
  fi
done
echo "the browser shows every sample's text and name as they are, in Shift-JIS and in UTF-8"
