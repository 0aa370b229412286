#!/usr/bin/env bash
# The HILO translator on the flat design of a half adder (examples/hilo):
# five gates of the block HA1, NAND2 and INV as the control file names them.
set -uo pipefail
build=$1
here=$2
work=$3
gish=$(find "$build" -type f -not -path "*/xlib/*" -name gish -perm -u+x 2>/dev/null | head -1)
if [ -z "$gish" ]; then
  echo "gish not built"
  exit 0
fi
gish=$(readlink -f "$gish")
cp -r "$here/hilo" "$work/hilo"
cd "$work/hilo" || exit 1
"$gish" adder types.ctl adder.hilo adder.xref >gish.out || { cat gish.out; exit 1; }
tail -1 gish.out | sed 's/^ *//'
echo "adder.hilo:"
sed 's/^/  /' adder.hilo
echo "adder.xref:"
sed 's/^/  /' adder.xref
