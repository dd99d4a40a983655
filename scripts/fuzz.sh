#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs each for a bounded
# time, two at a time, starting from the seed inputs in tests/fuzz/corpus.
# A finding stops the script with its input kept under build/fuzz/findings.
#   scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHENKAN_FUZZ=ON -DHENKAN_BUILD_TESTS=OFF -DHENKAN_WERROR=ON >/dev/null
cmake --build build/fuzz

run_target() {
  local target=$1
  local work=build/fuzz/corpus/$target
  local findings=build/fuzz/findings/$target
  mkdir -p "$work" "$findings"
  # New inputs go to the work folder; the seeds in the repository stay as
  # they are.
  if build/fuzz/tests/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "tests/fuzz/corpus/$target" \
      >"build/fuzz/$target.log" 2>&1; then
    echo "$target: $(grep -m1 'stat::number_of_executed_units' "build/fuzz/$target.log" | awk '{print $2}') inputs, no finding"
  else
    echo "$target: FINDING (log: build/fuzz/$target.log)"
    tail -40 "build/fuzz/$target.log"
    return 1
  fi
}

targets=(settings_fuzz rules_fuzz text_reader_fuzz body_converter_fuzz transcode_fuzz page_parts_fuzz)
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for target in "${targets[@]:i:2}"; do
    run_target "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
done
exit $status
