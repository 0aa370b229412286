#!/usr/bin/env bash
# ---------------------------------------------------------------------------
# The symbol editor brim draws the example's symbols from command files
# (examples/symbols/*.brim), each into a new symbol directory, and saves them
# with BYE. It needs an X display; without one it runs under xvfb-run.
# ---------------------------------------------------------------------------
set -uo pipefail
build=$1
here=$2
work=$3
brim=$(find "$build" -type f -not -path "*/xlib/*" -name brim -perm -u+x 2>/dev/null | head -1)
if [ -z "$brim" ]; then
  echo "brim not built"
  exit 0
fi
run() {
  if [ -n "${DISPLAY:-}" ]; then
    setsid "$@"
  elif command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" setsid "$@"
  else
    echo "no X display and no xvfb-run: symbols not drawn"
    return 0
  fi
}
mkdir -p "$work/symbols"
for cmds in "$here"/symbols/*.brim; do
  name=$(basename "$cmds" .brim)
  mkdir -p "$work/symbols/$name"
  cp "$cmds" "$work/symbols/$name.cmd"
  (cd "$work/symbols" && run "$brim" "$name" "$name.cmd" >"$name.out" 2>&1)
  if [ ! -f "$work/symbols/$name/symbol.tm_1" ]; then
    echo "brim did not save $name"; sed 's/^/  /' "$work/symbols/$name/current_session" 2>/dev/null
    exit 1
  fi
  objects=$(grep -c '^\*\*\*' "$work/symbols/$name/list_obj_file")
  echo "symbol $name: saved as symbol.tm$(tr -d ' \n' <"$work/symbols/$name/symbol.tm"), $objects objects"
  grep -v '^# "' "$work/symbols/$name/current_session" | grep -E '^ [A-Z]|# GROw|!!' | sed 's/^/  /'
done
