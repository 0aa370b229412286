#!/usr/bin/env bash
# The cost of one command line in the GUI programs, X server included: each
# program runs a command file of N lines of a command that draws nothing,
# and the same file without those lines; the time per line is the
# difference divided by N (best of REPEAT runs of each):
#   kolv, fuln, brim  N lines "ASSIgn $VAR1 x" (one history line each)
#   lusp              N lines "FORCe Abs /a 1 <time>" on the bundled example
#                     design (one history line each)
# Both flavours where the program has two (xlib/kolv, xlib/fuln, xlib/lusp).
# Goals: kolv under 100 us a line, lusp FORCe lines under 20 us each.
#
# Usage: bench/gui_lines_bench.sh [BUILD_DIR] [N]
#   BUILD_DIR defaults to build/release (scripts/bench.sh builds it), N to
#   10000. REPEAT (environment) defaults to 3. Without a DISPLAY the script
#   starts its own Xvfb. Not run in CI.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
lines=${2:-10000}
repeat=${REPEAT:-3}

. "$top/bench/bench_lib.sh"

bench_start gui-lines
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}


# Command files: head.cmd, N lines of the command, then the last line.
write_cmds() {  # FILE COUNT KIND LAST
  local f=$1 count=$2 kind=$3 last=$4
  case $kind in
    assign) awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) print "ASSIgn $VAR1 x" }' ;;
    force) awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) print "FORCe Abs /a 1 " i }' ;;
  esac >"$f"
  echo "$last" >>"$f"
}


# One program: prepares $work/case with SETUP, times the runs with 0 and N
# lines and prints the time per line.
measure() {  # LABEL KIND LAST SETUP PROGRAM ARGS... (the word CMDS stands for the command file)
  local label=$1 kind=$2 last=$3 setup=$4
  shift 4
  [ -n "$1" ] || { printf '%-10s %10s\n' "$label" "-"; return; }
  rm -rf "$work/case"
  mkdir -p "$work/case"
  $setup "$work/case"
  write_cmds "$work/case/zero.cmd" 0 "$kind" "$last"
  write_cmds "$work/case/many.cmd" "$lines" "$kind" "$last"
  local a=() b=()
  for w in "$@"; do
    if [ "$w" = CMDS ]; then a+=(zero.cmd) b+=(many.cmd); else a+=("$w") b+=("$w"); fi
  done
  local t0 tn
  t0=$(best_of "${a[@]}")
  tn=$(best_of "${b[@]}")
  # A run that got to its last line journals it (lusp journals no QUIT) or
  # prints the closing summary.
  if ! grep -rqsw --include=current_session -- "$last" "$work/run" &&
    ! grep -qs 'Execution complete' "$work/run.out"; then
    printf '%-10s %10s  (the run did not finish, see below)\n' "$label" fail
    tail -5 "$work/run.out"
    return
  fi
  printf '%-10s %10.1f %10.3f %10.3f\n' "$label" "$(echo "($tn - $t0) * 1000000 / $lines" | bc -l)" \
    "$t0" "$tn"
}

sheet_dir() { mkdir -p "$1/sheet"; }
netlist_dir() { cp -r "$top/examples/netlist/." "$1/"; }
lusp_dir() { cp "$top/examples/lusp/design_fu" "$1/"; }

kolv=$(find_prog kolv)
kolv_x=$(find_prog kolv xlib)
fuln=$(find_prog fuln)
fuln_x=$(find_prog fuln xlib)
brim=$(find_prog brim)
lusp=$(find_prog lusp)
lusp_x=$(find_prog lusp xlib)

echo "$lines lines a run, best of $repeat runs"
printf '%-10s %10s %10s %10s\n' program "us/line" "0 lines s" "N lines s"
measure kolv assign QUIT sheet_dir "$kolv" sheet CMDS
measure xlib/kolv assign QUIT sheet_dir "$kolv_x" sheet CMDS
measure fuln assign QUIT netlist_dir "$fuln" top CMDS
measure xlib/fuln assign QUIT netlist_dir "$fuln_x" top CMDS
measure brim assign QUIT sheet_dir "$brim" sheet CMDS
measure lusp force QUIT lusp_dir "$lusp" . TYp CMDS design_fu
measure xlib/lusp force QUIT lusp_dir "$lusp_x" . TYp CMDS design_fu
