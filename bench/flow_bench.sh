#!/usr/bin/env bash
# The designer's flow, step by step, on generated designs 1, 10 and 100 times
# the bundled example flow (examples/flow, examples/steps/80-designer-flow.sh):
#   kolv     loads the top sheet (the analogue part), checks it and saves it
#            (SAVe runs pevrank, which writes spice3file);
#   plot     kolv loads the top sheet and writes its plot file (PLOt);
#   hp2xx    renders that plot file to a PNG picture;
#   ngspice  simulates pevrank's netlist (operating point and transient);
#   fuln     expands the gate-level sheet with RUN into design_fu;
#   lusp     simulates fuln's design_fu and writes its list file;
#   gish     writes the HILO netlist of fuln's design_fu.
# Each step is one whole run of the program (start-up included), timed by the
# wall clock, best of REPEAT runs; each takes what the step before it wrote
# at the same scale. The report gives the times per scale and, per step, the
# ratio of the largest scale's time to the one before it: a step linear in
# size (once its start-up is paid) shows about the size ratio; the verdict
# says "NOT linear" beyond 1.5 times that.
#
# Usage: bench/flow_bench.sh [BUILD_DIR] [SCALES...]
#   BUILD_DIR defaults to build/release (scripts/bench.sh builds it); SCALES
#   default to 1 10 100. REPEAT (environment) defaults to 3. Without a
#   DISPLAY the script starts its own Xvfb. ngspice and hp2xx are skipped
#   when not installed. Not run in CI.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
shift || true
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(1 10 100)
repeat=${REPEAT:-3}

. "$top/bench/bench_lib.sh"
for p in flow_gen kolv pevrank fuln lusp gish; do
  v=$(find_prog "$p")
  if [ -z "$v" ]; then
    echo "flow_bench: $p is not built in $build (build with -DVELUMORA_BENCHMARKS=ON)" >&2
    exit 1
  fi
  printf -v "$p" '%s' "$v"
done

bench_start flow-bench


# Runs "$@" in directory $1 (after the name of a check file $2 that the run
# must leave behind) REPEAT times after a fresh copy of the design; prints
# the best wall time in seconds, or "fail".
declare -A times
timed() {
  local step=$1 scale=$2 dir=$3 want=$4
  shift 4
  local best=""
  for ((r = 0; r < repeat; r++)); do
    rm -rf "$work/run"
    cp -r "$work/s$scale" "$work/run"
    local t0 t1
    t0=$(now)
    # The GUI programs end by killing their own process group: keep the
    # shell's note of that out of the report.
    (cd "$work/run/$dir" && setsid "$@" >"$work/run/$step.out" 2>&1) 2>/dev/null
    t1=$(now)
    if [ ! -s "$work/run/$want" ]; then
      echo "flow_bench: $step at ${scale}x did not write $want" >&2
      tail -5 "$work/run/$step.out" >&2
      times[$step,$scale]=fail
      return
    fi
    local t
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  times[$step,$scale]=$(printf '%.3f' "$best")
}

steps=(kolv plot hp2xx ngspice fuln lusp gish)
have() { command -v "$1" >/dev/null 2>&1; }
for s in "${scales[@]}"; do
  "$flow_gen" "$work/s$s" "$s" >/dev/null || { echo "flow_bench: flow_gen failed at ${s}x" >&2; exit 1; }
  echo "-- ${s}x: $((2 * s)) blocks on the top sheet, $((3 * s)) gates"
  d="$work/s$s"
  timed kolv "$s" . top/spice3file env PATH="$(dirname "$pevrank"):$PATH" \
    TMPDIR="$work/run" "$kolv" top kolv.cmd
  cp "$work/run/top/spice3file" "$d/top/" 2>/dev/null
  timed plot "$s" . top.plt "$kolv" top plot.cmd
  # hp2xx reads the HP-GL/2 inside the PCL envelope.
  [ -f "$work/run/top.plt" ] && sed -n '/IN;/,$p' "$work/run/top.plt" | sed '$d' >"$d/top.hpgl"
  if have hp2xx; then
    timed hp2xx "$s" . top.png hp2xx -q -m png -f top.png top.hpgl
  else
    times[hp2xx,$s]=-
  fi
  if have ngspice; then
    timed ngspice "$s" . ngspice.out ngspice -b deck.cir
  else
    times[ngspice,$s]=-
  fi
  timed fuln "$s" . logic/design_fu "$fuln" logic fuln.cmd
  cp "$work/run/logic/design_fu" "$d/logic/" 2>/dev/null
  timed lusp "$s" logic logic/flow.lst "$lusp" . TYp lusp.cmd design_fu
  timed gish "$s" . logic.hilo "$gish" logic types.ctl logic.hilo logic.xref
  for st in "${steps[@]}"; do printf '   %-7s %8s s\n' "$st" "${times[$st,$s]}"; done
done

echo
printf '%-8s' step
for s in "${scales[@]}"; do printf '%12s' "${s}x (s)"; done
printf '%10s  %s\n' ratio verdict
first=${scales[0]}
last=${scales[${#scales[@]} - 1]}
prev=$first
[ ${#scales[@]} -ge 2 ] && prev=${scales[${#scales[@]} - 2]}
for st in "${steps[@]}"; do
  printf '%-8s' "$st"
  for s in "${scales[@]}"; do printf '%12s' "${times[$st,$s]}"; done
  a=${times[$st,$prev]}
  b=${times[$st,$last]}
  if [ "$a" = fail ] || [ "$b" = fail ] || [ "$a" = - ] || [ "$b" = - ] || [ "$prev" = "$last" ]; then
    printf '%10s  %s\n' - -
    continue
  fi
  ratio=$(echo "$b / $a" | bc -l)
  size=$(echo "$last / $prev" | bc -l)
  verdict=linear
  [ "$(echo "$ratio > 1.5 * $size" | bc -l)" = 1 ] && verdict="NOT linear"
  printf '%10.2f  %s (size x%s)\n' "$ratio" "$verdict" "$(printf '%g' "$size")"
done
