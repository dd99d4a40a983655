#!/usr/bin/env bash
# Converts the bundled samples with the bundled settings, with @文字コード
# set to UTF-8 (as they come) and to Shift_JIS (nothing else changed), and
# opens each page in headless Chromium: the text the browser shows (its
# DOM, as it decoded the page, its links' tags aside) must be the input's
# text decoded from Shift-JIS, and its title the text's first line, so
# that the declared encoding, the escaping, the line breaks and the
# markers are checked by a real browser. The index must list every page by
# its title, every link to a page must lead to a file that is there, and
# every address in a text must be a link to where it points. The pages
# checked in as the expected output hold the inputs' text the same way.
# The W3C's checker (vnu) must find no error and no warning in the UTF-8
# pages, and HTML Tidy no warning in either's.
#   browser-test.sh <program> [<screenshot.png>]
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
vnu_jar=$source_dir/build/tools/node_modules/vnu-jar/build/dist/vnu.jar
for tool in chromium java tidy; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
[ -f "$vnu_jar" ] || { echo "$vnu_jar is missing: run scripts/install-deps.sh" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/henkan-browser-XXXXXX")
trap 'rm -rf "$work"' EXIT

# As a machine without a network and without a desktop needs it.
chromium_flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/profile")

# The text a page shows in its <pre> (links' tags aside), against its
# input's: the program's pages, and those checked in as expected.
cat >"$work/same_text.py" <<'PY'
import html, re, sys
def shown_text(page):
    shown = re.search(r"<pre>(.*?)</pre>", page, re.S)
    return shown and html.unescape(re.sub(r"</?a\b[^>]*>", "", shown.group(1)))
def check(input_path, page, where):
    text = open(input_path, "rb").read().decode("cp932").replace("\r\n", "\n")
    shown = shown_text(page)
    if shown is None:
        sys.exit("no <pre> in " + where)
    # A line end right after <pre> is no part of its text, as HTML reads
    # it (and a browser writes one there where the text begins with one).
    shown = shown.replace("\r\n", "\n")
    if shown.startswith("\n"):
        shown = shown[1:]
    # The page holds the text, then the line end the program writes after it.
    if shown != text + "\n":
        sys.exit("%s shows other text than %s:\n%r\n%r" % (where, input_path, shown, text))
if __name__ == "__main__":
    samples, expected = sys.argv[1], sys.argv[2]
    import glob, os
    for input_path in sorted(glob.glob(os.path.join(samples, "*.txt"))):
        page = os.path.join(expected, os.path.basename(input_path)[:-4] + ".html")
        check(input_path, open(page, encoding="utf-8").read(), page)
PY
python3 "$work/same_text.py" "$source_dir/samples" "$source_dir/tests/e2e/expected"

for encoding in UTF-8 Shift_JIS; do
  rm -rf "$work/prog" "$work/data"
  mkdir -p "$work/prog" "$work/data"
  cp "$program" "$work/prog/"
  cp -r "$source_dir/設定" "$work/prog/"
  python3 - "$work/prog/設定/基本設定.ini" "$encoding" <<'PY'
import re, sys
path, encoding = sys.argv[1], sys.argv[2]
text = open(path, "rb").read()
key = "@文字コード".encode("cp932")
assert text.count(b"\r\n" + key + b"\r\n") == 1
open(path, "wb").write(re.sub(re.escape(b"\r\n" + key + b"\r\n") + b"[^\r]*", lambda m: b"\r\n" + key + b"\r\n" + encoding.encode(), text))
PY
  cp "$source_dir"/samples/*.txt "$work/data/"
  (cd "$work/data" && "$work/prog/$(basename "$program")" *.txt)

  for input in "$work"/data/*.txt; do
    name=$(basename "$input" .txt)
    chromium "${chromium_flags[@]}" --dump-dom "file://$work/data/出力/$name.html" 2>/dev/null >"$work/$name.dom"
    python3 - "$input" "$work/$name.dom" "$encoding" "$work" <<'PY'
import html, re, sys, urllib.parse
sys.path.insert(0, sys.argv[4])
from same_text import check
dom = open(sys.argv[2], encoding="utf-8").read()
where = "the page of %s (%s) as the browser shows it" % (sys.argv[1], sys.argv[3])
check(sys.argv[1], dom, where)
text = open(sys.argv[1], "rb").read().decode("cp932")
title = re.search(r"<title>(.*?)</title>", dom, re.S)
first = next(line.strip(" \t\u3000\r") for line in text.split("\n") if line.strip(" \t\u3000\r"))[:100]
if not title or html.unescape(title.group(1)) != first:
    sys.exit("%s has the title %r, not %r" % (where, title and title.group(1), first))
# Each address in the text is a link to where it points.
pre = re.search(r"<pre>(.*?)</pre>", dom, re.S).group(1)
for href, shown in re.findall(r'<a href="([^"]*)">(.*?)</a>', pre, re.S):
    address = html.unescape(shown)
    if address.startswith("\\\\"):
        target = "file://" + urllib.parse.quote(address[2:].replace("\\", "/"))
    elif "@" in address and "://" not in address:
        target = "mailto:" + address
    else:
        target = address
    if urllib.parse.unquote(html.unescape(href)) != urllib.parse.unquote(target):
        sys.exit("%s links %r to %r" % (where, address, href))
# ... and none is left as text.
linked = "".join(html.unescape(shown) for shown in re.findall(r'<a href="[^"]*">(.*?)</a>', pre, re.S))
for sign in ("://", "@", "\\\\"):
    if text.count(sign) != linked.count(sign):
        sys.exit("%s leaves an address holding %r as text" % (where, sign))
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
        if re.match(r"[a-z]+:", href):
            continue  # an address in a text, checked above
        target = os.path.join(out, urllib.parse.unquote(html.unescape(href)))
        if not href or not os.path.isfile(target):
            sys.exit("the link %r of %s (%s) leads nowhere" % (href, name, encoding))
PY
  if [ "$encoding" = UTF-8 ]; then
    java -jar "$vnu_jar" --Werror "$work"/data/出力/*.html
    # A tree of two levels, as the sample settings enter sub-folders: the
    # samples, and one again in a sub-folder. Every link followed from the
    # top index leads to a file, and reaches every page and index written.
    rm -rf "$work/tree"
    mkdir -p "$work/tree/サンプル/2026年度"
    cp "$source_dir"/samples/*.txt "$work/tree/サンプル/"
    cp "$source_dir/samples/予定表.txt" "$work/tree/サンプル/2026年度/"
    (cd "$work/tree" && "$work/prog/$(basename "$program")" サンプル)
    python3 - "$work/tree" <<'PY'
import html, os, re, sys, urllib.parse
tree = sys.argv[1]
written = {os.path.join(folder, name) for folder, _, names in os.walk(tree) for name in names if name.endswith(".html")}
top = os.path.join(tree, "サンプル", "出力", "index.html")
reached, todo = {top}, [top]
while todo:
    page = todo.pop()
    for href in re.findall(r'href="([^"]*)"', open(page, encoding="utf-8").read()):
        if re.match(r"[a-z]+:", href):
            continue  # an address in a text
        target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(html.unescape(href))))
        if not os.path.isfile(target):
            sys.exit("the link %r of %s leads nowhere" % (href, page))
        if target not in reached:
            reached.add(target)
            todo.append(target)
if reached != written:
    sys.exit("from the top index, %s cannot be reached" % sorted(written - reached))
sub = open(os.path.join(tree, "サンプル", "2026年度", "出力", "index.html"), encoding="utf-8").read()
if 'href="../../%E5%87%BA%E5%8A%9B/index.html"' not in sub:
    sys.exit("the sub-folder's index does not link up to the top's")
PY
    java -jar "$vnu_jar" --Werror "$work"/tree/サンプル/出力/*.html "$work"/tree/サンプル/2026年度/出力/*.html
    for page in "$work"/tree/サンプル/出力/*.html "$work"/tree/サンプル/2026年度/出力/*.html; do
      if ! tidy -q -e -utf8 "$page" 2>"$work/tidy.log" || [ -s "$work/tidy.log" ]; then
        echo "HTML Tidy warns of $page (the tree):" >&2
        cat "$work/tidy.log" >&2
        exit 1
      fi
    done
  fi
  tidy_encoding=$([ "$encoding" = UTF-8 ] && echo -utf8 || echo -shiftjis)
  for page in "$work"/data/出力/*.html; do
    if ! tidy -q -e "$tidy_encoding" "$page" 2>"$work/tidy.log" || [ -s "$work/tidy.log" ]; then
      echo "HTML Tidy warns of $(basename "$page") ($encoding):" >&2
      cat "$work/tidy.log" >&2
      exit 1
    fi
  done
  if [ $# -ge 2 ] && [ "$encoding" = UTF-8 ]; then
    chromium "${chromium_flags[@]}" --hide-scrollbars --window-size=900,640 --screenshot="$2" \
      "file://$work/data/出力/予定表.html" 2>/dev/null
  fi
done
echo "the browser shows every sample's text and title as they are, the index lists them all, every link leads to a page or where its address points, in UTF-8 and in Shift-JIS; a two-level tree's links reach every page from its top index; the checker and Tidy accept the pages"
