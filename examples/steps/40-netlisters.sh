#!/usr/bin/env bash
# The netlisters on the example hierarchy in examples/netlist: the top sheet
# drives two instances of the block `amp` (a divider by two, 1 kohm and
# 1 kohm) from 8 V. pevrank writes the SPICE3 netlist, wovel the PSTAR one;
# when ngspice is there it simulates the SPICE3 netlist.
set -uo pipefail
build=$1
here=$2
work=$3
pevrank=$(find "$build" -type f -not -path "*/xlib/*" -name pevrank -perm -u+x 2>/dev/null | head -1)
[ -n "$pevrank" ] && pevrank=$(readlink -f "$pevrank")
wovel=$(find "$build" -type f -not -path "*/xlib/*" -name wovel -perm -u+x 2>/dev/null | head -1)
[ -n "$wovel" ] && wovel=$(readlink -f "$wovel")
if [ -z "$pevrank" ] || [ -z "$wovel" ]; then
  echo "pevrank or wovel not built"
  exit 0
fi
cp -r "$here/netlist" "$work/netlist"
cd "$work/netlist" || exit 1
"$pevrank" top >pevrank.out || { cat pevrank.out; exit 1; }
tail -1 pevrank.out | sed 's/^ *//'
echo "spice3file:"
sed 's/^/  /' top/spice3file
"$wovel" top >wovel.out || { cat wovel.out; exit 1; }
tail -1 wovel.out | sed 's/^ *//'
echo "panafile: $(wc -l <top/panafile) lines"
if command -v ngspice >/dev/null 2>&1; then
  printf 'example\n.include top/spice3file\n.op\n.control\nrun\nprint v(in) v(mid) v(out)\n.endc\n.end\n' >deck.cir
  ngspice -b deck.cir >ngspice.out 2>&1 || { cat ngspice.out; exit 1; }
  echo "ngspice operating point:"
  grep -E '^v\((in|mid|out)\) = ' ngspice.out | sed 's/^/  /'
  echo "  (by hand: in 8 V, mid 3.2 V, out 1.6 V)"
else
  echo "ngspice not installed: the netlist is not simulated"
fi
