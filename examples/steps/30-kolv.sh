#!/usr/bin/env bash
# The sheet editor on the bundled sheet under a virtual X server: it runs a
# command file and ends with BYE, which writes the next version of the sheet.
set -uo pipefail
build=$1
here=$2
work=$3
kolv=$(find "$build" -type f -not -path "*/xlib/*" -name kolv -perm -u+x 2>/dev/null | head -1)
if [ -z "$kolv" ] || ! command -v xvfb-run >/dev/null; then
  echo "kolv or xvfb-run not available"
  exit 0
fi
kolv="$(cd "$(dirname "$kolv")" && pwd)/kolv"
cp -r "$here/sheets/empty" "$work/sheet"
cp "$here/kolv-demo.cmd" "$work/demo.cmd"
(cd "$work" && VELUMORA="$work/root" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$kolv" sheet demo.cmd) 2>&1 | grep -v '^Killed\|^ argument\|^   '"'" | sed 's/^/  /'
echo "journal current_session of the run:"
sed 's/^/  /' "$work/sheet/current_session"
echo "versions of the sheet now: $(cd "$work/sheet" && ls sheet.tm_* | tr '\n' ' ')"
[ -f "$work/sheet/sheet.tm_2" ]
