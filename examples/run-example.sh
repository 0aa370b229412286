#!/usr/bin/env bash
# The main job on the bundled example, given the build tree. It runs every
# program of the suite that is built so far on the examples and says what it did.
set -uo pipefail
build=${1:?usage: run-example.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velumora-example-XXXXXX")
trap 'rm -rf "$work"' EXIT
ran=0
echo "velumora example run in $work"
for step in "$here"/steps/*.sh; do
  [ -x "$step" ] || continue
  echo "== $(basename "$step" .sh)"
  "$step" "$build" "$here" "$work" || { echo "example step failed: $(basename "$step")"; exit 1; }
  ran=$((ran + 1))
done
echo "$ran example step(s) ran."
