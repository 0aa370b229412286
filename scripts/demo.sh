#!/usr/bin/env bash
# Installs what is missing, builds the suite (Release) and runs the main job
# on the bundled example in examples/: every program on its own, the
# Verilog-A compiler and the device plug-ins, and the designer's flow end to
# end (examples/steps/80-designer-flow.sh), then damaged copies of its design
# refused (examples/steps/85-damaged-inputs.sh). The GUI programs run headless
# under Xvfb. What the steps write stays in build/demo (the flow's files,
# pictures included, in build/demo/flow/design).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/bootstrap.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMORA_SANITIZE=OFF -DVELUMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
# No window on the user's display: each step starts its own Xvfb.
exec env -u DISPLAY examples/run-example.sh "$top/$build" "$top/build/demo"
