#!/usr/bin/env bash
# Compiles the example diode model with the Verilog-A compiler's first pass
# in the scratch directory and lists the files it produced.
set -uo pipefail
build=$1
examples=$2
scratch=$3
zeltpp="$build/verilog-a-compiler/first-pass/zeltpp"
model="$examples/../verilog-a-compiler/examples/diode.va"
if [ ! -x "$zeltpp" ]; then
  echo "zeltpp is not built"
  exit 0
fi
work="$scratch/zeltpp"
mkdir -p "$work"
cp "$model" "$work/"
cd "$work" || exit 1
if ! command -v zelt4th >/dev/null 2>&1 && [ -x "$build/verilog-a-compiler/second-pass/zelt4th" ]; then
  PATH="$build/verilog-a-compiler/second-pass:$PATH"
fi
if command -v zelt4th >/dev/null 2>&1; then
  echo "second pass: $(command -v zelt4th)"
  second=yes
else
  echo "second pass: not built; the chain stops after the preprocessor"
  second=no
fi
"$zeltpp" diode.va 2>zeltpp.err
status=$?
grep -v "^!! Warning" zeltpp.err | grep -v "Can not run 'zelt4th'" >&2
echo "zeltpp diode.va: exit status $status"
for f in diode.va.zeltcpp diode.deriv diodefunc.c diodeeq.cpp diodeeq.c; do
  [ -f "$f" ] && echo "  produced $f ($(wc -l <"$f") lines)"
done
# The derivative file: the ports, then the count and names of the signals.
echo "  electrical signals: $(awk 'NR == 1 { p = $1 } NR == p + 2 { n = $1 }
  NR > p + 2 && NR <= p + 2 + n { printf "%s ", $1 }' diode.deriv)"
if [ "$second" = yes ]; then
  [ "$status" -eq 0 ] || exit 1
else
  [ -f diodeeq.cpp ] || exit 1
fi
exit 0
