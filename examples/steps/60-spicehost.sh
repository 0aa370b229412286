#!/usr/bin/env bash
# The SPICE3 host layer: spicehost loads the hand-written test device
# plug-in rcta (a resistor r from a to an internal node, a capacitor c from
# there to b) and runs an operating point, a step response and an AC sweep.
set -uo pipefail
build=$1
work=$3
spicehost=$(find "$build" -type f -not -path "*/xlib/*" -name spicehost -perm -u+x 2>/dev/null | head -1)
plugin=$(find "$build" -type f -not -path "*/xlib/*" -name librcta.so 2>/dev/null | head -1)
if [ -z "$spicehost" ] || [ -z "$plugin" ]; then
  echo "spicehost or the test plug-in not built"
  exit 0
fi
cat >"$work/rc.cir" <<NET
RC divider and step through the plug-in rcta
.load $plugin
.model m rcta g=1m
V1 in 0 DC 2 AC 1 PULSE(0 2 1u 1n 1n 1 2)
R1 in a 1k
N1 a 0 m r=1k c=1n
.print V(a) V(N1#ncNode) @N1[Ia]
.op
.tran 1u 4u
.ac dec 1 1k 1meg
.end
NET
echo "netlist: 2 V, 1 kohm to a, then the device (1 kohm to its node nc, 1 nF and 1 mS to ground)"
"$spicehost" "$work/rc.cir" >"$work/rc.out" || { cat "$work/rc.out"; exit 1; }
sed -n '1,4p' "$work/rc.out" | sed 's/^/  /'
echo "  (by hand: V(a) = 4/3 V, V(nc) = 2/3 V, I = 2/3 mA)"
echo "transient, last line (t = 4 us, 3 us after the 2 V step):"
awk '/^Transient/ {t=1; next} /^AC/ {t=0} t && $1 ~ /^[0-9]/ {last=$0} END {print "  " last}' "$work/rc.out"
echo "AC response at 1 kHz, 10 kHz, 100 kHz and 1 MHz (real, imaginary parts):"
awk '/^AC/ {a=1; next} a && $1 ~ /^[0-9]/ {print "  " $0}' "$work/rc.out"
