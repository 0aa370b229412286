#!/usr/bin/env bash
# The designer's flow end to end on one two-level design in $work/flow/design,
# each program taking what the one before it wrote (command files in
# examples/flow/hier and examples/flow):
#   brim     draws the symbols: a resistor, a NAND gate, an inverter, the
#            input and output ports, and the symbol of the gate-level block;
#   kolv     draws the block's sheet `gates` (a NAND and two inverters between
#            ports) and the top sheet `top` (the analogue part, a divider,
#            driving the block), checks and saves each (SAVe runs pevrank,
#            which writes spice3file) and plots each;
#   ngspice  simulates the top sheet's netlist: operating point and a few
#            transient values;
#   fuln     expands the gate-level block with RUN into design_fu;
#   lusp     simulates it and writes its list file;
#   gish     writes its HILO netlist;
#   hp2xx    renders kolv's plot files to PNG pictures.
# GUI programs run under xvfb-run when there is no X display.
set -uo pipefail
build=$1
here=$2
work=$3
# shellcheck source=examples/steps/common.sh
. "$(dirname "$0")/common.sh"
brim=$(find_prog brim)
kolv=$(find_prog kolv)
pevrank=$(find_prog pevrank)
fuln=$(find_prog fuln)
lusp=$(find_prog lusp)
gish=$(find_prog gish)
for p in brim kolv pevrank fuln lusp gish; do
  if [ -z "${!p}" ]; then
    echo "$p not built: the designer's flow is not run"
    exit 0
  fi
done
if [ -z "${DISPLAY:-}" ] && ! command -v xvfb-run >/dev/null; then
  echo "no X display and no xvfb-run: the designer's flow is not run"
  exit 0
fi
export VELUMORA="$work/root"
mkdir -p "$VELUMORA"
design="$work/flow/design"
mkdir -p "$design/symbols"
cd "$design" || exit 1
hier="$here/flow/hier"

echo "-- brim draws the symbols"
# The block's symbol lives in the directory of its sheet.
for name in res nand2 inv portin portout gates; do
  where=symbols
  [ "$name" = gates ] && where=.
  mkdir -p "$where/$name"
  cp "$hier/$name.brim" "$where/$name.cmd"
  (cd "$where" && gui "$brim" "$name" "$name.cmd" >"$name.out" 2>&1)
  saved=$name/symbol.tm_1
  [ "$where" = symbols ] && saved=symbols/$saved
  [ -f "$saved" ] || fail "brim did not save $name"
  grep -q '# CHEck  SYMbol > nb_error    = 0 ' "${saved%/*}/current_session" ||
    fail "brim's check of $name found errors"
  echo "  symbol $name: checked, saved as $saved"
done

# kolv on a sheet: draws it from its command file, checks it, saves it (SAVe
# runs pevrank, found on PATH) and plots it.
draw_sheet() {
  local sheet=$1
  mkdir -p "$sheet"
  cp "$hier/kolv-$sheet.cmd" .
  PATH="$(dirname "$pevrank"):$PATH" TMPDIR="$design" \
    gui "$kolv" "$sheet" "kolv-$sheet.cmd" >"kolv-$sheet.out" 2>&1
  grep -E '^# CHEck  SHEet > nb_|^ SAVE |^# !!' "$sheet/current_session" | awk '!seen[$0]++' | sed 's/^/  /'
  [ -f "$sheet/sheet.tm_1" ] || fail "kolv did not save $sheet"
  ! grep -q '^# !!' "$sheet/current_session" || fail "kolv refused a command on $sheet"
  [ -f "$sheet/spice3file" ] || fail "SAVe did not run pevrank on $sheet"
  echo "  saved as $sheet/$(cd "$sheet" && ls sheet.tm_* | grep -v '\.ref$' | tr '\n' ' ')" \
    "and plotted to $sheet.plt"
}
echo "-- kolv draws, checks, saves and plots the gate-level sheet gates"
draw_sheet gates
echo "-- kolv draws, checks, saves and plots the top sheet (the analogue part)"
draw_sheet top
echo "  top/spice3file written by pevrank:"
grep -v '^\*' top/spice3file | sed 's/^/    /'

if command -v ngspice >/dev/null 2>&1; then
  echo "-- ngspice simulates the netlist of the top sheet"
  cp "$here/flow/deck.cir" deck.cir
  # ngspice -b ends with 1 when the deck has no .print line: its output says
  # whether it simulated.
  ngspice -b deck.cir >ngspice.out 2>&1
  grep -q '^v(out) = ' ngspice.out || { cat ngspice.out; fail "ngspice did not simulate"; }
  echo "  operating point (IN 8 V, EN 5 V):"
  grep -E '^v\((in|mid|en|out)\) = ' ngspice.out | sed 's/^/    /'
  echo "  transient, EN low from 2 ms to 4 ms; samples at 1, 3 and 4.5 ms:"
  grep -E '^v\((en|out)\)\[[0-9]+\] = ' ngspice.out | paste - - | sed 's/^/    /'
else
  echo "-- ngspice not installed: the netlist is not simulated"
fi

echo "-- fuln expands the gate-level sheet with RUN"
cp "$here/flow/fuln-gates.cmd" .
gui "$fuln" gates fuln-gates.cmd >fuln.out 2>&1
[ -s gates/design_fu ] || fail "fuln did not write design_fu"
grep -q '^ RUN $' gates/current_session || fail "fuln refused RUN"
echo "  gates/design_fu: $(wc -c <gates/design_fu) bytes; its dump gates/fuln_data counts"
grep -E '^ nbof_(instance|pin|net|macro) |^ num_(errors|warnings) ' gates/fuln_data |
  sed 's/^ */    /'

echo "-- lusp simulates the gate-level design and writes its list file"
cp "$here/flow/lusp.cmd" gates/
(cd gates && gui "$lusp" . TYp lusp.cmd design_fu >lusp.out 2>&1)
[ -f gates/flow.lst ] || fail "lusp did not write gates/flow.lst"
echo "  first lines of gates/flow.lst (time in ns, then A, B and Y):"
head -14 gates/flow.lst | sed 's/^/    /'

echo "-- gish writes the HILO netlist of the gate-level design"
cp "$here/flow/types.ctl" .
"$gish" gates types.ctl gates.hilo gates.xref >gish.out 2>&1 || { cat gish.out; fail "gish failed"; }
tail -1 gish.out | sed 's/^ */  /'
sed 's/^/    /' gates.hilo

if command -v hp2xx >/dev/null; then
  echo "-- hp2xx renders kolv's plots"
  for sheet in gates top; do
    # hp2xx reads the HP-GL/2 inside the PCL envelope.
    sed -n '/IN;/,$p' "$sheet.plt" | sed '$d' >"$sheet.hpgl"
    if hp2xx -q -m png -f "$sheet.png" "$sheet.hpgl" >"hp2xx-$sheet.out" 2>&1 && [ -s "$sheet.png" ]; then
      echo "  picture of $sheet: $design/$sheet.png"
    else
      cat "hp2xx-$sheet.out"
      fail "hp2xx could not render $sheet.plt"
    fi
  done
else
  echo "-- hp2xx not installed: the plots are not rendered"
fi
echo "the flow's files are in $design"
