#!/usr/bin/env bash
# The designer's flow, step by step, on generated designs 1, 10 and 100 times
# the bundled example flow (examples/flow, examples/steps/80-designer-flow.sh):
#   kolv    loads the top sheet, checks it and saves it (SAVe runs pevrank);
#   plot    kolv loads the top sheet and writes its plot file (PLOt);
#   fuln    expands the hierarchy with RUN into the flat design design_fu;
#   lusp    simulates the gate-level design and writes its list file;
#   gish    writes the HILO netlist of the gate-level design.
# Each step is one whole run of the program (start-up included), timed by the
# wall clock, best of REPEAT runs. The report gives the times per scale and,
# per step, the ratio of the 100x time to the 10x time: a step linear in size
# (once its start-up is paid) shows about 10; the verdict says "linear" up to
# 15 and "NOT linear" beyond.
#
# Usage: bench/flow_bench.sh [BUILD_DIR] [SCALES...]
#   BUILD_DIR defaults to build/release (scripts/bench.sh builds it); SCALES
#   default to 1 10 100. REPEAT (environment) defaults to 3. Without a
#   DISPLAY the script starts its own Xvfb. Not run in CI.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
shift || true
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(1 10 100)
repeat=${REPEAT:-3}

find_prog() {
  local p
  p=$(find "$build" -type f -name "$1" -perm -u+x 2>/dev/null | head -1)
  [ -n "$p" ] && readlink -f "$p"
}
for p in flow_gen kolv pevrank fuln lusp gish; do
  v=$(find_prog "$p")
  if [ -z "$v" ]; then
    echo "flow_bench: $p is not built in $build (build with -DVELUMORA_BENCHMARKS=ON)" >&2
    exit 1
  fi
  printf -v "$p" '%s' "$v"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velumora-flow-bench-XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    sleep 1
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      break
    fi
    xvfb_pid=
  done
  [ -n "${DISPLAY:-}" ] || { echo "flow_bench: no X display could be started" >&2; exit 1; }
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export VELUMORA="$work/root"
mkdir -p "$VELUMORA"

now() { date +%s.%N; }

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

steps=(kolv plot fuln lusp gish)
for s in "${scales[@]}"; do
  "$flow_gen" "$work/s$s" "$s" >/dev/null || { echo "flow_bench: flow_gen failed at ${s}x" >&2; exit 1; }
  echo "-- ${s}x: $((2 * s)) blocks on the top sheet, $((5 * s)) gates"
  timed kolv "$s" . top/spice3file env PATH="$(dirname "$pevrank"):$PATH" \
    TMPDIR="$work/run" "$kolv" top kolv.cmd
  timed plot "$s" . top.plt "$kolv" top plot.cmd
  timed fuln "$s" . top/design_fu "$fuln" top fuln.cmd
  timed lusp "$s" gates gates/flow.lst "$lusp" . TYp lusp.cmd design_fu
  timed gish "$s" . ha.hilo "$gish" gates gates/types.ctl ha.hilo ha.xref
  for st in "${steps[@]}"; do printf '   %-5s %8s s\n' "$st" "${times[$st,$s]}"; done
done

echo
printf '%-6s' step
for s in "${scales[@]}"; do printf '%12s' "${s}x (s)"; done
printf '%10s  %s\n' ratio verdict
first=${scales[0]}
last=${scales[${#scales[@]} - 1]}
prev=$first
[ ${#scales[@]} -ge 2 ] && prev=${scales[${#scales[@]} - 2]}
for st in "${steps[@]}"; do
  printf '%-6s' "$st"
  for s in "${scales[@]}"; do printf '%12s' "${times[$st,$s]}"; done
  a=${times[$st,$prev]}
  b=${times[$st,$last]}
  if [ "$a" = fail ] || [ "$b" = fail ] || [ "$prev" = "$last" ]; then
    printf '%10s  %s\n' - -
    continue
  fi
  ratio=$(echo "$b / $a" | bc -l)
  size=$(echo "$last / $prev" | bc -l)
  verdict=linear
  [ "$(echo "$ratio > 1.5 * $size" | bc -l)" = 1 ] && verdict="NOT linear"
  printf '%10.2f  %s (size x%s)\n' "$ratio" "$verdict" "$(printf '%g' "$size")"
done
