#!/usr/bin/env bash
# The sheet editor's check, save and plot on the top sheet of the example
# hierarchy (examples/netlist) under a virtual X server. First the ground
# symbol's link names a later version than the one the sheet uses: the check
# reports each instance of it as out of date and SAVe refuses. With the link
# put back the check is clean, SAVe writes the next version and runs pevrank,
# GENerate DATa lists the sheet, and PLOt writes a plot file that hp2xx
# renders to a PNG picture.
set -uo pipefail
build=$1
here=$2
work=$3
kolv=$(find "$build" -type f -not -path "*/xlib/*" -name kolv -perm -u+x 2>/dev/null | head -1)
pevrank=$(find "$build" -type f -not -path "*/xlib/*" -name pevrank -perm -u+x 2>/dev/null | head -1)
if [ -z "$kolv" ] || [ -z "$pevrank" ] || ! command -v xvfb-run >/dev/null; then
  echo "kolv, pevrank or xvfb-run not available"
  exit 0
fi
kolv=$(readlink -f "$kolv")
pevrank_dir=$(dirname "$(readlink -f "$pevrank")")
dir="$work/kolv-check"
cp -r "$here/netlist" "$dir"
cd "$dir" || exit 1
run_kolv() {
  printf '%s\n' "$@" >cmds.cmd
  rm -f top/current_session
  VELUMORA="$work/root" PATH="$pevrank_dir:$PATH" TMPDIR="$dir" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$kolv" top cmds.cmd >kolv.out 2>&1
  grep -v '^# "' top/current_session | sed -n '/CHEck\|SAVE\|GENerate\|PLOt\|!!/p' | sed 's/^/  /'
}

echo "the ground symbol's link now names version 2:"
cp lib/gnd/symbol.tm gnd.link
printf '_2\n' >lib/gnd/symbol.tm
run_kolv "CHEck SHEet" "SAVe" "QUIT"
echo "reference report top/sheet.tm_1.ref:"
sed 's/^/  /' top/sheet.tm_1.ref
[ ! -f top/sheet.tm_2 ] || { echo "SAVe wrote a version in spite of the errors"; exit 1; }

echo "with the link put back:"
cp gnd.link lib/gnd/symbol.tm
rm -f top/spice3file
run_kolv "SAVe" "GENerate DATa" "PLOt Norotate top.plt" "QUIT"
[ -f top/sheet.tm_2 ] || { echo "SAVe did not write version 2"; exit 1; }
[ -f top/spice3file ] || { echo "SAVe did not run pevrank"; exit 1; }
echo "versions of the sheet now: $(cd top && ls sheet.tm_* | tr '\n' ' ')"
echo "top/sheet_data: $(wc -l <top/sheet_data) lines, $(grep -c '\$INSTANCE_[0-9]' top/sheet_data) instances"
if command -v hp2xx >/dev/null; then
  # hp2xx reads the HP-GL/2 inside the PCL envelope.
  sed -n '/IN;/,$p' top.plt | sed '$d' >top.hpgl
  if hp2xx -q -m png -f top.png top.hpgl >hp2xx.out 2>&1 && [ -s top.png ]; then
    echo "PLOt rendered by hp2xx: top.png, $(wc -c <top.png) bytes"
  else
    cat hp2xx.out
    exit 1
  fi
else
  echo "hp2xx not installed: the plot is not rendered"
fi
