#!/usr/bin/env bash
# The second pass of the Verilog-A compiler on the example RC module lanvo:
# translates its preprocessed equation text (with its derivative file) into
# the equation source of a SPICE3 device.
set -euo pipefail
build=$1 examples=$2 work=$3
prog=$(find "$build" -type f -not -path "*/xlib/*" -name zelt4th -perm -u+x 2>/dev/null | head -1)
if [ -z "$prog" ]; then
  echo "zelt4th is not built yet"
  exit 0
fi
prog="$(cd "$(dirname "$prog")" && pwd)/zelt4th"
fixtures="$examples/../verilog-a-compiler/second-pass/tests/fixtures"
dir="$work/zelt4th"
mkdir -p "$dir"
cp "$fixtures/lanvo/lanvoeq.cpp" "$fixtures/lanvo/lanvo.deriv" "$dir/"
cd "$dir"
"$prog" lanvoeq.cpp lanvoeq.c
echo "zelt4th: lanvoeq.c has $(wc -l < lanvoeq.c) lines;" \
  "$(grep -c 'Matrix loading' lanvoeq.c) matrix-loading blocks in LANVOevaluate"
grep -E '^ +I_(a_nc|nc_b)\.(val|D_nc|Qval|QD_nc) \+= \(' lanvoeq.c | sed 's/^ */  /'
