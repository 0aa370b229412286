#!/usr/bin/env bash
# A command file with the display on against the same file with the display
# off (its first line DISplay OFF), side by side in one run:
#   kolv, xlib/kolv  a sheet built from S copies of the designer's flow's gate
#                    block (the placing and wiring lines of
#                    examples/flow/hier/kolv-gates.cmd, each copy moved to a
#                    place of its own on a page made large enough, each
#                    symbol activated once), S = 30, 100, 300 by default;
#   brim             a symbol of N lines and pins (groups of two lines and a
#                    pin), N = 300, 1000, 4500 by default.
# Each file ends with SYSTem true and QUIT: the program draws its pages
# before it waits for the outside command, as it does before it waits for
# the user, so that the time includes the page drawn once.
# The report gives, per program and size, the best wall time of REPEAT runs
# (default 3) of each file, their ratio, and the time per unit of size
# between two sizes (start-up paid: a linear run keeps it level). Goals: at
# the largest size, display on at most 1.5 times display off.
#
# Usage: bench/redraw_bench.sh [BUILD_DIR [S1 S2 S3 [N1 N2 N3]]]
#   BUILD_DIR defaults to build/release (scripts/bench.sh builds it).
#   Without a DISPLAY the script starts its own Xvfb. Not run in CI.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
sheet_sizes=("${2:-30}" "${3:-100}" "${4:-300}")
symbol_sizes=("${5:-300}" "${6:-1000}" "${7:-4500}")
repeat=${REPEAT:-3}

. "$top/bench/bench_lib.sh"

bench_start redraw
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

kolv=$(find_prog kolv)
kolv_x=$(find_prog kolv xlib)
brim=$(find_prog brim)
pevrank=$(find_prog pevrank)
[ -n "$pevrank" ] && export PATH="$(dirname "$pevrank"):$PATH"


# The symbols the gate block places, drawn by brim from the flow's files.
make_symbols() {
  mkdir -p "$work/base/symbols"
  for name in nand2 inv portin portout; do
    mkdir -p "$work/base/symbols/$name"
    cp "$top/examples/flow/hier/$name.brim" "$work/base/symbols/$name.cmd"
    # brim ends by killing its own process group.
    (cd "$work/base/symbols" && setsid -w "$brim" "$name" "$name.cmd" >"$name.out" 2>&1) \
      2>/dev/null
    [ -f "$work/base/symbols/$name/symbol.tm_1" ] || {
      echo "redraw_bench: brim did not draw the symbol $name" >&2
      return 1
    }
  done
}

# S copies of the gate block: the lines of kolv-gates.cmd that place and
# wire it (its ACTivate, INStantiate and NET lines), every number moved by
# the copy's place (numbers alternate x and y). Each symbol is activated
# once and its instances of every copy placed after it (an ACTivate reads
# the symbol's files again, 10 ms or more each); then each copy's wires.
# 20 copies a row, 6 units apart; rows 1 unit apart. A copy is 97 objects:
# 300 copies stay within the 30000 objects of a design file.
gate_blocks() {  # S
  awk -v n="$1" '
    function moved(text, k,    m, w, j, t, axis, out) {
      m = split(text, w, " ")
      out = ""
      axis = 0
      for (j = 1; j <= m; j++) {
        t = w[j]
        if (t ~ /^[0-9]+(\.[0-9]+)?$/) {
          t = sprintf("%.2f", t + (axis == 0 ? (k % 20) * 6 : int(k / 20)))
          axis = 1 - axis
        }
        out = out (j > 1 ? " " : "") t
      }
      return out
    }
    /^ACTivate/ { act[na++] = $0; next }
    /^INStantiate/ { place[na - 1, np[na - 1]++] = $0; next }
    /^NET / { rest[nr++] = $0 }
    END {
      printf "TEMPlate PAge %d %d\n", 20 * 6 + 2, int((n + 19) / 20) + 5
      for (a = 0; a < na; a++) {
        print act[a]
        for (k = 0; k < n; k++)
          for (i = 0; i < np[a]; i++) print moved(place[a, i], k)
      }
      for (k = 0; k < n; k++)
        for (i = 0; i < nr; i++) print moved(rest[i], k)
    }' "$top/examples/flow/hier/kolv-gates.cmd"
}

# N lines and pins: groups of a line of two segments and a pin.
symbol_items() {  # N
  awk -v n="$1" 'BEGIN {
    for (g = 0; 3 * g < n; g++) {
      x = 0.2 + (g % 40) * 0.15
      y = 0.2 + int(g / 40) * 0.1
      printf "line start %.2f %.2f\n", x, y
      printf "line continue %.2f %.2f\n", x + 0.1, y
      printf "line continue %.2f %.2f\n", x + 0.1, y + 0.05
      printf "add pin %.2f %.2f\n", x, y + 0.05
    }
  }'
}


# One program at one size: the display-on and display-off files in
# $work/case, the times of both and their ratio; the display-on time is kept
# in $on_time for the per-unit column.
on_time=
measure() {  # LABEL SIZE DIR PROGRAM
  local label=$1 size=$2 dir=$3 prog=$4
  if [ -z "$prog" ]; then
    printf '%-10s %6s %10s\n' "$label" "$size" "-"
    on_time=
    return
  fi
  local ton toff
  ton=$(best_of "$prog" "$dir" on.cmd)
  # Every line ran, the last one too, and none was refused.
  if ! grep -qs '"SYSTem true"' "$work/run/$dir/current_session" ||
    grep -qs '^# !!' "$work/run/$dir/current_session"; then
    printf '%-10s %6s %10s  (the run did not finish or refused a line, see below)\n' "$label" \
      "$size" fail
    grep -m 3 -B 1 '^# !!' "$work/run/$dir/current_session"
    tail -3 "$work/run.out"
    on_time=
    return
  fi
  toff=$(best_of "$prog" "$dir" off.cmd)
  local per=""
  if [ -n "$on_time" ]; then
    per=$(printf '%10.2f' "$(echo "($ton - $on_time) * 1000 / ($size - $prev_size)" | bc -l)")
  fi
  printf '%-10s %6s %10.3f %10.3f %8.2f %s\n' "$label" "$size" "$ton" "$toff" \
    "$(echo "$ton / $toff" | bc -l)" "$per"
  on_time=$ton
  prev_size=$size
}

sheet_case() {  # S
  rm -rf "$work/case"
  mkdir -p "$work/case/sheet"
  cp -r "$work/base/symbols" "$work/case/"
  gate_blocks "$1" >"$work/case/body.cmd"
  { cat "$work/case/body.cmd"; printf 'SYSTem true\nQUIT\n'; } >"$work/case/on.cmd"
  { echo "DISplay OFF"; cat "$work/case/on.cmd"; } >"$work/case/off.cmd"
}

symbol_case() {  # N
  rm -rf "$work/case"
  mkdir -p "$work/case/symbol"
  { symbol_items "$1"; printf 'SYSTem true\nQUIT\n'; } >"$work/case/on.cmd"
  { echo "DISplay OFF"; cat "$work/case/on.cmd"; } >"$work/case/off.cmd"
}

echo "best of $repeat runs; times in s; per unit: ms for each added block or line and pin"
printf '%-10s %6s %10s %10s %8s %10s\n' program size "display on" "off" "on/off" "per unit"
if [ -n "$brim" ] && make_symbols; then
  for label in kolv xlib/kolv; do
    prog=$kolv
    [ "$label" = xlib/kolv ] && prog=$kolv_x
    on_time=
    for s in "${sheet_sizes[@]}"; do
      sheet_case "$s"
      measure "$label" "$s" sheet "$prog"
    done
  done
fi
on_time=
for n in "${symbol_sizes[@]}"; do
  symbol_case "$n"
  measure brim "$n" symbol "$brim"
done
