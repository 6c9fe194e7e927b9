#!/usr/bin/env bash
# Runs every benchmark program of a release build folder.
set -euo pipefail
BUILD="$1"
shopt -s nullglob
found=0
for b in "$BUILD"/bin/bench_*; do
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[ "$found" = 1 ] || echo "no benchmarks built"
