#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizers) and runs them all, one
# after the other: every bench_* program (arguments are passed on to each),
# then each benchmark script. A benchmark that fails is named at the end and
# the others still run; the exit status is then 1.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/bootstrap.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMORA_SANITIZE=OFF \
      -DVELUMORA_TESTS=OFF -DVELUMORA_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

failed=()
# run NAME COMMAND...: one benchmark, under a header line.
run() {
  local name=$1
  shift
  echo "== $name"
  "$@" || failed+=("$name")
}

for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  run "$(basename "$b")" "$b" "$@"
done
run flow_bench bench/flow_bench.sh "$build"
run gui_lines_bench bench/gui_lines_bench.sh "$build"
run redraw_bench bench/redraw_bench.sh "$build"
run spicehost_ladder bench/spicehost_ladder.sh "$build"

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
