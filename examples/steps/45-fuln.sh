#!/usr/bin/env bash
# The expand editor on the example hierarchy in examples/netlist under a
# virtual X server: a command file sets the primitives and the properties to
# keep and runs RUN, which writes the flat design design_fu (and its text
# dump fuln_data) into the top sheet's directory.
set -uo pipefail
build=$1
here=$2
work=$3
fuln=$(find "$build" -type f -not -path "*/xlib/*" -name fuln -perm -u+x 2>/dev/null | head -1)
if [ -z "$fuln" ] || ! command -v xvfb-run >/dev/null; then
  echo "fuln or xvfb-run not available"
  exit 0
fi
fuln="$(cd "$(dirname "$fuln")" && pwd)/fuln"
cp -r "$here/netlist" "$work/expand"
cp "$here/fuln-demo.cmd" "$work/expand/demo.cmd"
(cd "$work/expand" && VELUMORA="$work/root" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$fuln" top demo.cmd) 2>&1 | grep -v '^Killed\|^ argument\|^   '"'" | sed 's/^/  /'
echo "journal current_session of the run:"
sed 's/^/  /' "$work/expand/top/current_session"
echo "design_fu: $(wc -c <"$work/expand/top/design_fu") bytes"
grep -E '^ nbof_(instance|net|macro) ' "$work/expand/top/fuln_data" | sed 's/^/  /'
[ -s "$work/expand/top/design_fu" ]
