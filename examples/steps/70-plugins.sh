#!/usr/bin/env bash
# Verilog-A to SPICE3 device plug-in: the compiler (zeltpp, then zelt4th)
# turns the example diode model into its 24 device sources, the C compiler
# makes them a plug-in, and spicehost solves a diode behind a resistor.
# Then the example plug-in lanvo, built from its Verilog-A source, charges
# its capacitor in a transient run.
set -uo pipefail
build=$1
examples=$2
scratch=$3
top="$examples/.."
zeltpp="$build/verilog-a-compiler/first-pass/zeltpp"
zelt4th_dir="$build/verilog-a-compiler/second-pass"
spicehost="$build/device-models/host/spicehost"
imports="$build/device-models/host"
if [ ! -x "$zeltpp" ] || [ ! -x "$zelt4th_dir/zelt4th" ] || [ ! -x "$spicehost" ] ||
  [ ! -f "$imports/libspice3imports.so" ]; then
  echo "the compiler or the SPICE3 host is not built"
  exit 0
fi
work="$scratch/plugins"
mkdir -p "$work"
cp "$top/verilog-a-compiler/examples/diode.va" "$work/"
cd "$work" || exit 1
PATH="$zelt4th_dir:$PATH" "$zeltpp" diode.va 2>zeltpp.err || { cat zeltpp.err; exit 1; }
sources=$(ls diode*.c | grep -v '^diodeeq\.c$')
echo "zeltpp diode.va: $(echo diodeeq.c $sources | wc -w) C sources and $(ls diode*.h | wc -l) headers"
inc="$top/device-models/host/include"
# shellcheck disable=SC2086
cc -std=gnu89 -shared -fPIC -o libdiode.so -I. -I"$inc" -I"$inc/spice3f5" diodeeq.c $sources \
  -L"$imports" -lspice3imports -lm -Wl,-rpath,"$imports" 2>cc.err || { cat cc.err; exit 1; }
echo "cc: libdiode.so"
cat >diode.cir <<NET
diode behind a resistor
.load $work/libdiode.so
.model dm diode is=1e-14 n=1 rs=10
V1 in 0 DC 5
R1 in a 1k
N1 a 0 dm
.print V(a) V(N1#aiNode) @N1[Ia]
.op
.end
NET
"$spicehost" diode.cir >diode.out || { cat diode.out; exit 1; }
sed 's/^/  /' diode.out
echo "  (by hand: about 4.3 mA through 1 kohm, 0.69 V on the junction, 43 mV on rs)"

lanvo="$build/device-models/lanvo/liblanvo.so"
[ -f "$lanvo" ] || exit 0
cat >lanvo.cir <<NET
LANVO charging its 1 nF through 1 kohm
.load $lanvo
.model lm lanvo
V1 in 0 DC 0 PULSE(0 1 0 1n 1n 1 2)
N1 in 0 lm r=1k c=1n
.print V(N1#ncNode) @N1[Ia]
.tran 0.5u 3u
.end
NET
"$spicehost" lanvo.cir >lanvo.out || { cat lanvo.out; exit 1; }
echo "lanvo, 1 V step at t = 0 (tau = 1 us):"
# The first time point at or after 1, 2 and 3 us.
awk 'NR <= 2 { print "  " $0; next } { t = $1 + 0 }
  t >= next_t * 1e-6 - 1e-12 && next_t <= 3 { print "  " $0; next_t++ }' next_t=1 lanvo.out
echo "  (by hand: V(nc) = 1 - exp(-t / 1 us) and Ia = 1 mA x exp(-t / 1 us) at each printed time)"
