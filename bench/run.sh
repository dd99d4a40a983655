#!/usr/bin/env bash
# bench/run.sh [--sizes "20 200"] [--rules "0 10 100 1000"] [--runs N] [--henkan-runs N]
# Builds henkan and measures it against sed, perl, python and a plain C
# text-mode copy on real Japanese text; writes bench/results.md and
# bench/throughput.png. Not part of the tests: it takes about an hour
# at 200 MB, most of it the peers' 1000-rule runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

need=()
for package in manpages-ja gnuplot-nox time perl python3 gcc; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || need+=("$package")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHENKAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/bench" >/dev/null
data=${BENCH_DATA:-/tmp/henkan-bench}
mkdir -p "$data"
gcc -O2 -o "$data/textcopy" "$here/textcopy.c"
exec /usr/bin/python3 "$here/run.py" --henkan "$root/build/bench/src/henkan" --data "$data" --out "$here" "$@"
