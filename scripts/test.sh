#!/usr/bin/env bash
# Installs what is missing, builds the Debug configuration (AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/bootstrap.sh

jobs=$(nproc)
build=build/debug
# The benchmarks are built too, so that they keep building; they run from
# scripts/bench.sh, never here.
# Both configurations are built with warnings as errors, tests and
# benchmarks included: a new warning fails the run. The Release tree is only
# built (its optimiser finds warnings the Debug one does not); the tests run
# in the Debug tree.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELUMORA_TESTS=ON -DVELUMORA_BENCHMARKS=ON \
  -DVELUMORA_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
cmake -S . -B build/release-check -DCMAKE_BUILD_TYPE=Release -DVELUMORA_TESTS=ON -DVELUMORA_BENCHMARKS=ON \
  -DVELUMORA_WERROR=ON >/dev/null
cmake --build build/release-check -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1
cd "$build"
ctest -j "$jobs" --output-on-failure --timeout 600

# The fuzz targets, built with clang, each for a fixed number of inputs.
bash "$top/scripts/fuzz.sh"
