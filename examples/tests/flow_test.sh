#!/usr/bin/env bash
# The designer's flow (examples/steps/80-designer-flow.sh) run as a user
# would, with every hand-over checked:
#   brim -> kolv    a fresh kolv activates and places each symbol brim saved;
#   kolv -> disk    a fresh kolv reads the saved version 2 of the top sheet;
#   pevrank -> ngspice  the netlist simulates to the operating point worked
#                   out by hand (in 8 V, mid 3.2 V, out 1.6 V);
#   fuln -> reader  design_fu is read by the flat design reader (through
#                   gish, which reads it with it), no error, all instances;
#   lusp            its list file agrees with Icarus Verilog on the same gate
#                   circuit (flow_and.v) at every sample time;
#   gish            the HILO netlist equals the golden;
#   kolv PLOt       hp2xx renders the plot file to a PNG.
# Usage: flow_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(readlink -f "$1")
src=$(readlink -f "$2")
here="$src/examples"
work=$(mktemp -d "${TMPDIR:-/tmp}/flow-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
find_prog() { readlink -f "$(find "$build" -type f -name "$1" -perm -u+x | head -1)"; }

"$here/steps/80-designer-flow.sh" "$build" "$here" "$work" >"$work/flow.out" 2>&1 ||
  { cat "$work/flow.out"; echo "FAIL: the flow step failed"; exit 1; }
flow="$work/flow"
kolv=$(find_prog kolv)
gish=$(find_prog gish)
xrun() { xvfb-run -a -s "-screen 0 1280x1024x24" setsid "$@"; }

# brim -> kolv: each saved symbol is activated and placed on an empty sheet.
cp -r "$here/sheets/empty" "$work/place"
for s in and2 inv res; do
  printf 'ACTivate SYMbol %s/symbols/%s\nINStantiate SYMbol 4 4\nQUIT\n' "$flow" "$s" >"$work/place.cmd"
  (cd "$work" && VELUMORA="$work/root" xrun "$kolv" place place.cmd >/dev/null 2>&1)
  grep -q '^ INStantiate SYMbol 4.00 4.00 $' "$work/place/current_session" ||
    { fail "kolv did not place brim's symbol $s"; sed 's/^/  /' "$work/place/current_session"; }
done

# kolv -> disk: the link names version 2; a fresh kolv reads version 2 back
# and lists as many instances as it lists in version 1.
[ "$(tr -d ' \n' <"$flow/analog/top/sheet.tm")" = "_2" ] || fail "top/sheet.tm does not name _2"
printf 'LIST OBJ\nQUIT\n' >"$flow/analog/list.cmd"
mkdir -p "$flow/analog/top1"
cp "$flow/analog/top/sheet.tm_1" "$flow/analog/top1/"
printf '_1\n' >"$flow/analog/top1/sheet.tm"
rm -f "$flow/analog/top/list_obj_file"
for s in top top1; do
  (cd "$flow/analog" && VELUMORA="$work/root" xrun "$kolv" "$s" list.cmd >/dev/null 2>&1)
done
count() { grep -c 'object_type : *instance' "$flow/analog/$1/list_obj_file" 2>/dev/null; }
n2=$(count top)
n1=$(count top1)
if [ -z "$n2" ] || [ "$n2" -eq 0 ]; then
  fail "a fresh kolv could not read version 2 of the top sheet"
elif [ "$n2" != "$n1" ]; then
  fail "version 2 lists $n2 instances, version 1 $n1"
fi

# pevrank -> ngspice
if command -v ngspice >/dev/null; then
  for want in 'v(in) = 8.000000e+00' 'v(mid) = 3.200000e+00' 'v(out) = 1.600000e+00' \
    'v(out)[4] = 1.600000e+00'; do
    grep -qF "$want" "$flow/analog/ngspice.out" || fail "ngspice: no '$want'"
  done
fi

# fuln -> the flat design reader
(cd "$flow/analog" && "$gish" top "$here/hilo/types.ctl" top.hilo top.xref >gish-top.out 2>&1) ||
  fail "gish could not read fuln's design_fu"
grep -q 'All 5 instances have been processed' "$flow/analog/gish-top.out" ||
  fail "design_fu: not all 5 instances read"
grep -q 'Execution complete...0 error' "$flow/analog/gish-top.out" || fail "design_fu read with errors"

# lusp against Icarus Verilog, sampled between the events.
if command -v iverilog >/dev/null; then
  iverilog -o "$work/and.vvp" "$src/examples/tests/flow_and.v" && vvp -n "$work/and.vvp" >"$work/iverilog.out"
  awk 'NR == FNR {
         if ($1 ~ /^[0-9.]+$/ && NF == 4) { n++; t[n] = $1; a[n] = $2; b[n] = $3; y[n] = $4 }
         next }
       { at = $1; last = 0
         for (i = 1; i <= n; i++) if (t[i] + 0 <= at + 0) last = i
         v = substr(a[last], 1, 1) " " substr(b[last], 1, 1) " " substr(y[last], 1, 1)
         gsub(/[iU]/, "x", v)
         print at " " v }' "$flow/logic/flow.lst" "$work/iverilog.out" >"$work/lusp.samples"
  diff "$work/iverilog.out" "$work/lusp.samples" >"$work/lusp.diff" ||
    { fail "lusp's list file differs from iverilog"; cat "$work/lusp.diff"; }
fi

# gish -> golden HILO netlist
cmp -s "$flow/gates/adder.hilo" "$here/tests/golden/adder.hilo" ||
  { fail "HILO netlist differs from the golden"; diff "$here/tests/golden/adder.hilo" "$flow/gates/adder.hilo"; }

# kolv PLOt -> hp2xx
if command -v hp2xx >/dev/null; then
  [ "$(head -c 4 "$flow/analog/top.png" | tail -c 3)" = "PNG" ] || fail "no PNG from hp2xx"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- flow output"
  cat "$work/flow.out"
  exit 1
fi
echo "designer flow: every hand-over checked"
