#!/usr/bin/env bash
# Installs what is missing, builds the suite (Release) and runs the main job
# on the bundled example in examples/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/bootstrap.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMORA_SANITIZE=OFF -DVELUMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exec examples/run-example.sh "$top/$build"
