#!/usr/bin/env bash
# Converts the bundled samples with the bundled settings and opens each page
# in headless Chromium: the text the browser shows (its DOM, as it decoded
# the page) must be the input's text decoded from Shift-JIS, so that the
# declared encoding, the escaping and the line breaks are checked by a real
# browser.
#   browser-test.sh <program> [<screenshot.png>]
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/henkan-browser-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/prog" "$work/data"
cp "$program" "$work/prog/"
cp -r "$source_dir/設定" "$work/prog/"
cp "$source_dir"/samples/*.txt "$work/data/"
(cd "$work/data" && "$work/prog/$(basename "$program")" *.txt)

# As a machine without a network and without a desktop needs it.
chromium_flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/profile")
for input in "$work"/data/*.txt; do
  name=$(basename "$input" .txt)
  chromium "${chromium_flags[@]}" --dump-dom "file://$work/data/出力/$name.html" 2>/dev/null >"$work/$name.dom"
  python3 - "$input" "$work/$name.dom" <<'PY'
import html, re, sys
text = open(sys.argv[1], "rb").read().decode("cp932").replace("\r\n", "\n")
dom = open(sys.argv[2], encoding="utf-8").read()
shown = re.search(r"<pre>(.*?)</pre>", dom, re.S)
if not shown:
    sys.exit("no <pre> in the page as the browser read it: " + sys.argv[2])
# The page holds the text, then the line end the program writes after it.
if html.unescape(shown.group(1)) != text + "\n":
    sys.exit("the browser shows other text than %s:\n%r\n%r" % (sys.argv[1], html.unescape(shown.group(1)), text))
PY
done
if [ $# -ge 2 ]; then
  chromium "${chromium_flags[@]}" --hide-scrollbars --window-size=900,640 --screenshot="$2" \
    "file://$work/data/出力/予定表.html" 2>/dev/null
fi
echo "the browser shows every sample's text as it is"
