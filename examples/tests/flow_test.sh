#!/usr/bin/env bash
# The designer's flow (examples/steps/80-designer-flow.sh) run as a user
# would, with every hand-over checked:
#   brim -> kolv    a fresh kolv activates and places each symbol brim saved;
#   kolv -> disk    a fresh kolv reads the saved version of each sheet back
#                   (the toolkit's reader) with its instances and names;
#   pevrank -> ngspice  the netlist simulates to the operating point worked
#                   out by hand (IN 8 V, MID 4 V, EN 5 V, OUT 0 V) and the
#                   transient follows EN;
#   fuln -> reader  design_fu is read by the flat design reader (through
#                   gish, which reads it with it): every instance, no error;
#   lusp            its list file, every change of A, B and Y, equals the
#                   changes Icarus Verilog prints for the same gates written
#                   by hand (flow_gates.v);
#   gish            the HILO netlist equals the golden;
#   kolv PLOt       hp2xx renders both plot files to PNG pictures;
#   damaged inputs  the demo's step 85 on the flow's design: a damaged
#                   design_fu refused by lusp and gish, a sheet placed inside
#                   itself refused by pevrank and fuln's RUN (the step checks
#                   each refusal and its status itself).
# Usage: flow_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(readlink -f "$1")
src=$(readlink -f "$2")
here="$src/examples"
work=$(mktemp -d "${TMPDIR:-/tmp}/flow-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
find_prog() { readlink -f "$(find "$build" -type f -not -path "*/xlib/*" -name "$1" -perm -u+x | head -1)"; }

"$here/steps/80-designer-flow.sh" "$build" "$here" "$work" >"$work/flow.out" 2>&1 ||
  { cat "$work/flow.out"; echo "FAIL: the flow step failed"; exit 1; }
design="$work/flow/design"
kolv=$(find_prog kolv)
gish=$(find_prog gish)
xrun() { xvfb-run -a -s "-screen 0 1280x1024x24" setsid "$@"; }
export VELUMORA="$work/root"

# brim -> kolv: each saved symbol is activated and placed on an empty sheet.
cp -r "$here/sheets/empty" "$work/place"
for s in symbols/res symbols/nand2 symbols/inv symbols/portin symbols/portout gates; do
  printf 'ACTivate SYMbol %s/%s\nINStantiate SYMbol 4 4\nQUIT\n' "$design" "$s" >"$work/place.cmd"
  (cd "$work" && xrun "$kolv" place place.cmd >/dev/null 2>&1)
  grep -q '^ INStantiate SYMbol 4.00 4.00 $' "$work/place/current_session" ||
    { fail "kolv did not place brim's symbol $s"; sed 's/^/  /' "$work/place/current_session"; }
done

# kolv -> disk: the link file names version 1 and a fresh kolv reads it back
# with every instance (plus the initial instance of each symbol it uses) and
# the names NUMerotate INSTance gave.
printf 'LIST OBJ\nQUIT\n' >"$design/list.cmd"
check_sheet() {
  local sheet=$1 instances=$2
  shift 2
  [ "$(tr -d ' \n' <"$design/$sheet/sheet.tm")" = "_1" ] || fail "$sheet/sheet.tm does not name _1"
  rm -f "$design/$sheet/list_obj_file"
  (cd "$design" && xrun "$kolv" "$sheet" list.cmd >/dev/null 2>&1)
  local dump="$design/$sheet/list_obj_file"
  local n s
  n=$(grep -c 'object_type : *instance' "$dump" 2>/dev/null)
  s=$(grep -c 'object_type : *symbol' "$dump" 2>/dev/null)
  [ -n "$n" ] && [ "$n" -eq $((instances + s)) ] ||
    fail "a fresh kolv reads ${n:-no} instances and ${s:-no} symbols in $sheet, not $instances placed"
  for v in "$@"; do
    grep -q "^ *value : \"$v\"\$" "$dump" || fail "$sheet read back without the value $v"
  done
}
check_sheet gates 6 XU1 XU2 XU3 PI1 PI2 PO1 A B Y NAND2 INV
check_sheet top 3 R1 R2 X1 10k IN MID EN OUT 0 GATES

# pevrank -> ngspice: the operating point and the transient, within 1 uV.
if command -v ngspice >/dev/null; then
  for want in 'v(in) 8' 'v(mid) 4' 'v(en) 5' 'v(out) 0' 'v(en)[2] 5' 'v(out)[2] 0' \
    'v(en)[6] 0' 'v(out)[6] 5' 'v(en)[9] 5' 'v(out)[9] 0'; do
    set -- $want
    awk -v name="$1" -v want="$2" '
      $1 == name && $2 == "=" { found = 1; d = $3 - want; if (d < 0) d = -d; if (d > 1e-6) bad = 1 }
      END { exit !(found && !bad) }' "$design/ngspice.out" ||
      fail "ngspice: $1 is not $2 V: $(grep -F "$1 = " "$design/ngspice.out")"
  done
fi

# fuln -> the flat design reader
(cd "$design" && "$gish" gates types.ctl check.hilo check.xref >gish-check.out 2>&1) ||
  fail "gish could not read fuln's design_fu"
grep -q 'All 3 instances have been processed' "$design/gish-check.out" ||
  fail "design_fu: not all 3 instances read"
grep -q 'Execution complete...0 error' "$design/gish-check.out" || fail "design_fu read with errors"

# lusp against Icarus Verilog: both as "time A B Y" at every change, the
# time in ns, a value that is neither 0 nor 1 as x.
if command -v iverilog >/dev/null; then
  iverilog -o "$work/gates.vvp" "$here/tests/flow_gates.v" &&
    vvp -n "$work/gates.vvp" | awk 'NF == 4 { print $1 + 0, $2, $3, $4 }' >"$work/iverilog.out"
  awk 'function v(s) { s = substr(s, 1, 1); return (s == "0" || s == "1") ? s : "x" }
       NF == 4 && $1 ~ /^[0-9.]+$/ {
         now = v($2) " " v($3) " " v($4)
         if (now != last) print $1 + 0, now
         last = now }' "$design/gates/flow.lst" >"$work/lusp.out"
  [ -s "$work/iverilog.out" ] || fail "iverilog printed nothing"
  diff "$work/iverilog.out" "$work/lusp.out" >"$work/lusp.diff" ||
    { fail "lusp's list file differs from iverilog (< iverilog, > lusp)"; cat "$work/lusp.diff"; }
fi

# gish -> golden HILO netlist
cmp -s "$design/gates.hilo" "$here/tests/golden/gates.hilo" ||
  { fail "HILO netlist differs from the golden"; diff "$here/tests/golden/gates.hilo" "$design/gates.hilo"; }

# kolv PLOt -> hp2xx
if command -v hp2xx >/dev/null; then
  for s in gates top; do
    [ "$(head -c 4 "$design/$s.png" | tail -c 3)" = "PNG" ] || fail "no PNG of $s from hp2xx"
  done
fi

# The damaged copies of the flow's design, refused.
"$here/steps/85-damaged-inputs.sh" "$build" "$here" "$work" >"$work/damaged.out" 2>&1 ||
  { fail "the damaged inputs step failed"; cat "$work/damaged.out"; }
grep -q '^    !! Error : Sheet contains itself : gates -> gates' "$work/damaged.out" ||
  { fail "the damaged inputs step did not show pevrank's refusal"; cat "$work/damaged.out"; }

if [ "$failures" -ne 0 ]; then
  echo "--- flow output"
  cat "$work/flow.out"
  exit 1
fi
echo "designer flow: every hand-over checked"
