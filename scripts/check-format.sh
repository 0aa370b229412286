#!/usr/bin/env bash
# Fails when a C or C++ source of the project is not formatted by clang-format.
set -u
cf=${1:-clang-format}
cd "$(dirname "$0")/.."
bad=0
while IFS= read -r f; do
  if ! "$cf" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.c' '*.cc' 2>/dev/null | grep -v -E '(^|/)(fixtures|golden)/')
exit $bad
