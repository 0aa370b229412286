#!/usr/bin/env bash
# Builds the engine's benchmark in Release and runs it: every design is
# simulated by the engine and by Icarus Verilog (iverilog + vvp) in one run,
# and the table shows both times and their ratio. Pass --quick for a short run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/bootstrap.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMORA_SANITIZE=OFF \
      -DVELUMORA_TESTS=OFF -DVELUMORA_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j4 --target bench_lusp
"$build/bench/bench_lusp" "$@"
