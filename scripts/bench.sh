#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizers) and runs them all.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/bootstrap.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMORA_SANITIZE=OFF \
      -DVELUMORA_TESTS=OFF -DVELUMORA_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
bench/gui_lines_bench.sh "$build"
bench/spicehost_ladder.sh "$build"
