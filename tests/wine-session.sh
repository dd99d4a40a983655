#!/bin/sh
# Starts or stops the Wine session the Windows tests run in: a prefix of the
# build's own, made on first use, and a wine server kept alive between runs
# so that each run of the program starts fast.
set -eu
case "${1:-}" in
  start)
    : "${WINEPREFIX:?must name the prefix}"
    mkdir -p "$WINEPREFIX"
    wineserver --kill 2>/dev/null || true
    # The server outlives this script: it must not hold the test's output open.
    wineserver --persistent </dev/null >/dev/null 2>&1
    wineboot --init </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver --kill || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
