#!/usr/bin/env bash
# The logic simulator under a virtual X server on a small flat design (an
# AND gate of the nets /a and /b into /y): it forces /a, clocks /b, runs,
# shows the state of /y after each run, stops on a break and goes on, saves
# the state, writes the LIST page as a list file and the TRACE page as a plot
# file, and ends with BYE.
set -uo pipefail
build=$1
here=$2
work=$3
lusp=$(find "$build" -type f -not -path "*/xlib/*" -name lusp -perm -u+x 2>/dev/null | head -1)
if [ -z "$lusp" ] || ! command -v xvfb-run >/dev/null; then
  echo "lusp or xvfb-run not available"
  exit 0
fi
lusp="$(cd "$(dirname "$lusp")" && pwd)/lusp"
mkdir -p "$work/lusp"
cp "$here/lusp/design_fu" "$here/lusp/demo.cmd" "$work/lusp/"
(cd "$work/lusp" && VELUMORA="$work/root" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$lusp" . TYp demo.cmd design_fu) 2>&1 | grep -v '^Killed' | sed 's/^/  /'
echo "journal current_session of the run:"
sed 's/^/  /' "$work/lusp/current_session"
echo "list file demo.lst:"
sed 's/^/  /' "$work/lusp/demo.lst"
echo "plot file demo.plt: $(wc -c <"$work/lusp/demo.plt") bytes, saved state demo.sst: $(wc -c <"$work/lusp/demo.sst") bytes"
# STAtus NET answers only with a sheet in the context page: the run is
# judged by its break and its list file.
grep -q '^#    time: 200.600' "$work/lusp/current_session" &&
  grep -q ' WRIte LISt demo.lst' "$work/lusp/current_session" &&
  grep -q '^ *400.000  1S 0S 0S' "$work/lusp/demo.lst"
