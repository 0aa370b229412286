#!/usr/bin/env bash
# The designer's flow end to end in one folder ($work/flow), each program
# taking what the one before it wrote:
#   brim     draws the symbols from command files (examples/symbols/*.brim);
#   kolv     checks the analogue two-level hierarchy (top drives two `amp`
#            blocks, examples/netlist), saves it (SAVe runs pevrank, which
#            writes spice3file), lists it and plots it (examples/flow/kolv-top.cmd);
#   ngspice  simulates spice3file: operating point and a few transient values;
#   fuln     expands the saved hierarchy with RUN into the flat design design_fu;
#   gish     writes the HILO netlist of the gate-level part (the half adder of
#            examples/hilo);
#   lusp     simulates the gate-level AND gate of examples/lusp and writes its
#            list file (examples/flow/lusp.cmd);
#   hp2xx    renders kolv's plot file to a PNG picture.
# GUI programs run under xvfb-run when there is no X display.
set -uo pipefail
build=$1
here=$2
work=$3
find_prog() {
  local p
  p=$(find "$build" -type f -name "$1" -perm -u+x 2>/dev/null | head -1)
  [ -n "$p" ] && readlink -f "$p"
}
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
gui() {
  if [ -n "${DISPLAY:-}" ]; then
    setsid "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" setsid "$@"
  fi
}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export VELUMORA="$work/root"
flow="$work/flow"
mkdir -p "$flow"
cd "$flow" || exit 1

echo "-- brim draws the symbols"
mkdir -p symbols
for cmds in "$here"/symbols/*.brim; do
  name=$(basename "$cmds" .brim)
  mkdir -p "symbols/$name"
  cp "$cmds" "symbols/$name.cmd"
  (cd symbols && gui "$brim" "$name" "$name.cmd" >"$name.out" 2>&1)
  [ -f "symbols/$name/symbol.tm_1" ] || { echo "brim did not save $name"; exit 1; }
  echo "  symbol $name: $(grep -c '^\*\*\*' "symbols/$name/list_obj_file") objects," \
    "saved as symbols/$name/symbol.tm_1"
done

echo "-- kolv checks, saves and plots the analogue hierarchy"
cp -r "$here/netlist" analog
cp "$here/flow/kolv-top.cmd" analog/kolv-top.cmd
(cd analog && PATH="$(dirname "$pevrank"):$PATH" TMPDIR="$flow/analog" \
  gui "$kolv" top kolv-top.cmd >kolv.out 2>&1)
grep -E '^ [A-Z]|nb_error|nb_warnings' analog/top/current_session | sed 's/^/  /'
[ -f analog/top/sheet.tm_2 ] || { echo "SAVe did not write version 2"; exit 1; }
[ -f analog/top/spice3file ] || { echo "SAVe did not run pevrank"; exit 1; }
echo "  versions of the top sheet: $(cd analog/top && ls sheet.tm_* | tr '\n' ' ')"
echo "  spice3file written by pevrank:"
grep -v '^\*' analog/top/spice3file | sed 's/^/    /'

if command -v ngspice >/dev/null 2>&1; then
  echo "-- ngspice simulates the analogue netlist"
  cp "$here/flow/deck.cir" analog/deck.cir
  # ngspice -b ends with 1 when the deck has no .print line: its output says
  # whether it simulated.
  (cd analog && ngspice -b deck.cir >ngspice.out 2>&1)
  grep -q '^v(out) = ' analog/ngspice.out || { cat analog/ngspice.out; exit 1; }
  echo "  operating point:"
  grep -E '^v\((in|mid|out)\) = ' analog/ngspice.out | sed 's/^/    /'
  echo "  transient from 0 to 5 ms, its samples 0, 2 and 4:"
  grep -E '^v\(out\)\[[0-9]+\] = ' analog/ngspice.out | sed 's/^/    /'
else
  echo "-- ngspice not installed: the netlist is not simulated"
fi

echo "-- fuln expands the saved hierarchy with RUN"
cp "$here/fuln-demo.cmd" analog/fuln.cmd
(cd analog && gui "$fuln" top fuln.cmd >fuln.out 2>&1)
[ -s analog/top/design_fu ] || { echo "fuln did not write design_fu"; exit 1; }
echo "  analog/top/design_fu: $(wc -c <analog/top/design_fu) bytes"
grep -E '^ nbof_(instance|net|macro) ' analog/top/fuln_data | sed 's/^/    /'

echo "-- gish writes the HILO netlist of the half adder"
cp -r "$here/hilo" gates
(cd gates && "$gish" adder types.ctl adder.hilo adder.xref >gish.out 2>&1) ||
  { cat gates/gish.out; exit 1; }
tail -1 gates/gish.out | sed 's/^ */  /'
sed 's/^/    /' gates/adder.hilo

echo "-- lusp simulates the AND gate and writes its list file"
mkdir -p logic
cp "$here/lusp/design_fu" "$here/flow/lusp.cmd" logic/
(cd logic && gui "$lusp" . TYp lusp.cmd design_fu >lusp.out 2>&1)
[ -f logic/flow.lst ] || { echo "lusp did not write flow.lst"; exit 1; }
echo "  first lines of logic/flow.lst:"
head -16 logic/flow.lst | sed 's/^/    /'

if command -v hp2xx >/dev/null; then
  echo "-- hp2xx renders kolv's plot"
  # hp2xx reads the HP-GL/2 inside the PCL envelope.
  sed -n '/IN;/,$p' analog/top.plt | sed '$d' >analog/top.hpgl
  if hp2xx -q -m png -f analog/top.png analog/top.hpgl >analog/hp2xx.out 2>&1 &&
    [ -s analog/top.png ]; then
    echo "  picture: $flow/analog/top.png"
  else
    cat analog/hp2xx.out
    exit 1
  fi
else
  echo "-- hp2xx not installed: the plot is not rendered"
fi
echo "the flow's files are in $flow"
