#!/usr/bin/env bash
# Our SPICE3 host side by side with ngspice on the diode ladder: N sections
# of 100 ohm in series from a 1 V pulse, each node with the example diode
# plug-in to ground (ngspice: its own diode of the same parameters, at the
# temperature where its thermal voltage is the plug-in's), .tran 1n 1u.
# The two programs run alternately, REPEAT times per size; the table gives
# the median CPU time (user + system) of each, their ratio, and for each
# size after the first how much each time grew against the size before it
# (a program linear in N grows by about the size ratio, shown beside it).
#
# Usage: bench/spicehost_ladder.sh [BUILD_DIR] [SIZES...]
#   BUILD_DIR defaults to build/release (scripts/bench.sh builds it, with
#   spicehost and the diode plug-in); SIZES default to 1000 3000 6000;
#   REPEAT (environment) defaults to 5.  Skipped without ngspice.  Not run
#   in CI.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 3000 6000)
repeat=${REPEAT:-5}

host=$build/device-models/host/spicehost
diode=$build/device-models/tests/libdiode.so
for f in "$host" "$diode"; do
  if [ ! -e "$f" ]; then
    echo "spicehost_ladder: $f is not built (build spicehost and diode in $build)" >&2
    exit 1
  fi
done
if ! command -v ngspice >/dev/null; then
  echo "spicehost_ladder: ngspice is not installed; skipped" >&2
  exit 0
fi
host=$(readlink -f "$host")
diode=$(readlink -f "$diode")

work=$(mktemp -d "${TMPDIR:-/tmp}/spicehost-ladder-XXXXXX")
trap 'rm -rf "$work"' EXIT

# ladder N: writes host<N>.cir and ngspice<N>.cir into the work directory.
ladder() {
  local n=$1
  awk -v n="$n" -v plugin="$diode" -v dir="$work" 'BEGIN {
    src = "V1 n0 0 PULSE(0 1 10n 10n 10n 400n 1u)"
    h = dir "/host" n ".cir"; r = dir "/ngspice" n ".cir"
    print "ladder\n.load " plugin "\n.model dm diode\n" src > h
    print "ladder\n.model dm D(is=1e-14 n=1 rs=10 cjo=2p vj=0.75 m=0.5 fc=0.5 tt=5n)\n" src > r
    for (i = 1; i <= n; ++i) {
      card = "R" i " n" (i - 1) " n" i " 100"
      print card > h; print card > r
    }
    for (i = 1; i <= n; ++i) { print "ND" i " n" i " 0 dm" > h; print "D" i " n" i " 0 dm" > r }
    print ".print V(n" n ")\n.tran 1n 1u\n.end" > h
    print ".options temp=26.99152147385081 tnom=26.99152147385081" > r
    print ".print tran v(n" n ")\n.tran 1n 1u\n.end" > r
  }'
}

# cpu_time PROGRAM ARGS...: prints the child's user + system seconds; fails
# when the program does.
cpu_time() {
  local t status
  TIMEFORMAT='%3U %3S'
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  status=$?
  [ $status -eq 0 ] || return $status
  awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%.3f\n", p[1] + p[2] }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "diode ladder, .tran 1n 1u; median CPU seconds of $repeat alternating runs"
printf "%8s %12s %12s %8s %14s %14s %10s\n" N spicehost ngspice ratio host_growth ngspice_growth size_ratio
prev_n="" prev_h="" prev_r=""
for n in "${sizes[@]}"; do
  ladder "$n"
  : >"$work/h.times"
  : >"$work/r.times"
  for ((k = 0; k < repeat; ++k)); do
    if ! cpu_time "$host" "$work/host$n.cir" >>"$work/h.times"; then
      echo "spicehost_ladder: spicehost failed on N = $n" >&2
      exit 1
    fi
    if ! cpu_time ngspice -b "$work/ngspice$n.cir" >>"$work/r.times"; then
      echo "spicehost_ladder: ngspice failed on N = $n" >&2
      exit 1
    fi
  done
  h=$(median <"$work/h.times")
  r=$(median <"$work/r.times")
  if [ -n "$prev_n" ]; then
    growth=$(awk -v h="$h" -v r="$r" -v ph="$prev_h" -v pr="$prev_r" -v n="$n" -v pn="$prev_n" \
      'BEGIN { printf "%14.2f %14.2f %10.2f", h / ph, r / pr, n / pn }')
  else
    growth=$(printf "%14s %14s %10s" - - -)
  fi
  awk -v n="$n" -v h="$h" -v r="$r" -v g="$growth" \
    'BEGIN { printf "%8d %12.3f %12.3f %8.2f %s\n", n, h, r, h / r, g }'
  prev_n=$n prev_h=$h prev_r=$r
done
