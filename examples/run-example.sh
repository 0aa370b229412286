#!/usr/bin/env bash
# The main job on the bundled example, given the build tree. It runs every
# program of the suite that is built so far on the examples and says what it did.
# With OUT_DIR the files every step wrote are kept there (emptied first);
# without it they go to a temporary folder removed at the end.
set -uo pipefail
build=${1:?usage: run-example.sh BUILD_DIR [OUT_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${2:-}" ]; then
  rm -rf "$2"
  mkdir -p "$2" || exit 1
  work=$(cd "$2" && pwd)
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/velumora-example-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
ran=0
echo "velumora example run in $work"
for step in "$here"/steps/*.sh; do
  [ -x "$step" ] || continue
  echo "== $(basename "$step" .sh)"
  "$step" "$build" "$here" "$work" || { echo "example step failed: $(basename "$step")"; exit 1; }
  ran=$((ran + 1))
done
echo "$ran example step(s) ran."
if [ -n "${2:-}" ]; then
  echo "the steps' files are in $work; the designer's flow is in $work/flow/design"
  for p in "$work"/flow/design/*.png; do
    [ -f "$p" ] && echo "  picture: $p"
  done
fi
