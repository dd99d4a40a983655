#!/usr/bin/env bash
# bench/components.sh [--size MB] [--rules "10 100 1000"] [--rounds N]
# What each of the body conversion's faster ways buys: converts the
# benchmark's corpus in memory (no files) with each way switched off in
# turn, against the program as built, at each rule count, in one
# interleaved run, and counts which way the lines with occurrences took.
# A few minutes at the default 20 MB.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

size=20
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
rules="10 100 1000"
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[i]}" = --rules ] && rules=${args[i + 1]}
done

dpkg-query -W -f='${Status}' manpages-ja 2>/dev/null | grep -q 'ok installed' ||
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends manpages-ja >/dev/null; }

cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHENKAN_BUILD_TESTS=OFF \
  -DHENKAN_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build/bench" --target henkan_components >/dev/null
data=${BENCH_DATA:-/tmp/henkan-bench}
mkdir -p "$data"
corpus=$data/corpus$size.txt
[ -s "$corpus" ] || "$here/make_corpus.sh" "$corpus" "$size"
for n in $rules; do
  [ -s "$data/rules$n.rules" ] || /usr/bin/python3 "$here/make_rules.py" "$n" "$data/base.cp932" "$data/rules$n"
done
exec "$root/build/bench/bench/henkan_components" "$corpus" "$data/rules" "${args[@]}"
