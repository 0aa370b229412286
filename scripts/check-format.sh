#!/usr/bin/env bash
# Fails when a C or C++ source of the project is not formatted by clang-format.
# The files are checked in parallel, one clang-format per file.
set -u
cf=${1:-clang-format}
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' '*.hpp' '*.c' '*.cc' 2>/dev/null |
  grep -z -v -E '(^|/)(fixtures|golden)/' |
  xargs -0 -r -n 16 -P "$(nproc)" sh -c '
    cf=$1; shift; bad=0
    for f; do
      "$cf" --dry-run --Werror "$f" >/dev/null 2>&1 || { echo "not formatted: $f"; bad=1; }
    done
    exit $bad' sh "$cf"
