#!/usr/bin/env bash
# Converts the bundled samples with the bundled settings, as they come and
# with @文字コード switched to UTF-8 (nothing else changed), and opens each
# page in headless Chromium: the text the browser shows (its DOM, as it
# decoded the page) must be the input's text decoded from Shift-JIS, and
# its title the text's first line, so that the declared encoding, the
# escaping, the line breaks and the markers are checked by a real browser.
# The index must list every page by its title, and every link of every
# page must lead to a file that is there.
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
first = next(line.strip(" \t\u3000") for line in text.split("\n") if line.strip(" \t\u3000"))[:100]
if not title or html.unescape(title.group(1)) != first:
    sys.exit("the page of %s has the title %r, not %r" % (where, title and title.group(1), first))
PY
  done
  chromium "${chromium_flags[@]}" --dump-dom "file://$work/data/出力/index.html" 2>/dev/null >"$work/index.dom"
  python3 - "$work/data" "$encoding" <<'PY'
import glob, html, os, re, sys, urllib.parse
data, encoding = sys.argv[1], sys.argv[2]
out = os.path.join(data, "出力")
dom = open(os.path.join(os.path.dirname(data), "index.dom"), encoding="utf-8").read()
listed = {urllib.parse.unquote(href): html.unescape(title)
          for href, title in re.findall(r'<a href="([^"]*)">(.*?)</a>', dom, re.S)}
for input in sorted(glob.glob(os.path.join(data, "*.txt"))):
    text = open(input, "rb").read().decode("cp932")
    first = next(line.strip(" \t\u3000\r") for line in text.split("\n") if line.strip(" \t\u3000\r"))[:100]
    page = os.path.basename(input)[:-4] + ".html"
    if listed.get(page) != first:
        sys.exit("the index (%s) lists %s as %r, not %r" % (encoding, page, listed.get(page), first))
# Every link of every page, as the files hold them, leads to a file.
for name in os.listdir(out):
    if name.startswith("."):
        continue  # the record of what the program wrote there: no page
    page = open(os.path.join(out, name), "rb").read().decode("cp932" if encoding == "Shift_JIS" else "utf-8")
    for href in re.findall(r'href="([^"]*)"', page):
        target = os.path.join(out, urllib.parse.unquote(html.unescape(href)))
        if not href or not os.path.isfile(target):
            sys.exit("the link %r of %s (%s) leads nowhere" % (href, name, encoding))
PY
  if [ $# -ge 2 ] && [ "$encoding" = Shift_JIS ]; then
    chromium "${chromium_flags[@]}" --hide-scrollbars --window-size=900,640 --screenshot="$2" \
      "file://$work/data/出力/予定表.html" 2>/dev/null
  fi
done
echo "the browser shows every sample's text and title as they are, the index lists them all and every link leads to a page, in Shift-JIS and in UTF-8"
