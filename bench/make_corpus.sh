#!/usr/bin/env bash
# make_corpus.sh OUT SIZE_MB
# Real Japanese text for the benchmark: every page of Debian's manpages-ja,
# decompressed, converted UTF-8 to CP932, with CR LF line ends, repeated to
# SIZE_MB million bytes and cut at a line end. The base text is kept in
# $BENCH_DATA (default /tmp/henkan-bench) between runs.
set -euo pipefail
export LC_ALL=C

out=$1
size_mb=$2
data=${BENCH_DATA:-/tmp/henkan-bench}
mkdir -p "$data"
base=$data/base.cp932

if [ ! -s "$base" ]; then
  if ! dpkg-query -W -f='${Status}' manpages-ja 2>/dev/null | grep -q 'ok installed'; then
    echo "make_corpus: manpages-ja is not installed (apt-get install manpages-ja)" >&2
    exit 1
  fi
  # Regular files only, in a fixed order; NUL, CR and 0x1A taken out (0x1A
  # would end a text file), characters CP932 lacks dropped by iconv -c.
  dpkg -L manpages-ja | grep '^/usr/share/man/ja/.*\.gz$' | sort |
    while IFS= read -r page; do
      if [ -f "$page" ] && [ ! -L "$page" ]; then zcat -- "$page"; fi
    done |
    tr -d '\000\r\032' |
    iconv -c -f UTF-8 -t CP932 |
    sed 's/$/\r/' > "$base.tmp"
  mv "$base.tmp" "$base"
fi

base_size=$(stat -c %s "$base")
target=$((size_mb * 1000000))
{
  written=0
  while [ $((written + base_size)) -le "$target" ]; do
    cat "$base"
    written=$((written + base_size))
  done
  rest=$((target - written))
  if [ "$rest" -gt 0 ]; then
    head -c "$rest" "$base" | sed -n '$!p;$s/.*\r$/&/p'
  fi
} > "$out.tmp"
mv "$out.tmp" "$out"
