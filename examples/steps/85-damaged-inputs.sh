#!/usr/bin/env bash
# Damaged and mistaken designs, taken from the designer's flow (step 80) in
# a copy of its own ($work/damaged), are refused with a message, never run:
#   design_fu with one field changed (net 1 made its own sub-net, four
#            bytes): lusp and gish refuse it at load with the reader's line
#            naming the record and the field, and end with status 1;
#   the sheet gates placed inside itself (kolv ACTivate SYMbol gates,
#            INStantiate SYMbol, SAVe): SAVe says the netlister failed,
#            pevrank names the sheets and ends with status 1, and fuln's RUN
#            refuses it, leaves design_fu empty and goes on;
#   the top sheet's saved version with its header's grid id cleared (two
#            bytes): kolv and fuln refuse it at start, before any command,
#            with the line naming the file, end with a failing status and
#            leave the version as it was, no new version written.
set -uo pipefail
build=$1
work=$3
flow="$work/flow/design"
# shellcheck source=examples/steps/common.sh
. "$(dirname "$0")/common.sh"
kolv=$(find_prog kolv)
pevrank=$(find_prog pevrank)
fuln=$(find_prog fuln)
lusp=$(find_prog lusp)
gish=$(find_prog gish)
# The flow ran to its end only with every one of these built.
if [ ! -s "$flow/gates/design_fu" ]; then
  echo "the designer's flow did not run: no design to damage"
  exit 0
fi
# refused PROGRAM STATUS OUTPUT TEXT: the program ended with status 1 and
# its output holds TEXT.
refused() {
  [ "$2" -eq 1 ] || fail "$1 ended with status $2, not 1"
  grep -q -- "$4" "$3" || fail "$1 did not say: $4"
}
export VELUMORA="$work/root"
design="$work/damaged/design"
rm -rf "$work/damaged"
mkdir -p "$work/damaged"
cp -r "$flow" "$design"
cd "$design" || exit 1

echo "-- design_fu with net 1 made its own sub-net (four bytes changed)"
# The net records follow the header, the 416-byte name records, the string
# text and the string, property, instance and pin records; first_sub_net
# lies 136 bytes into a net record.
f=gates/design_fu
count() { od -An -t d4 -j "$1" -N4 "$f" | tr -d ' '; }
net1=$((68 + 416 * ($(count 12) + $(count 16) + $(count 20)) + $(count 24) + 12 * $(count 28) +
  16 * $(count 32) + 44 * $(count 36) + 120 * $(count 40)))
printf '\001\000\000\000' | dd of="$f" bs=1 seek=$((net1 + 136)) conv=notrunc status=none
(cd gates && gui "$lusp" . TYp lusp.cmd design_fu >lusp-damaged.out 2>&1)
status=$?
echo "  lusp ends with status $status:"
grep -a 'invalid file' gates/lusp-damaged.out | sed 's/^ */    /'
refused lusp "$status" gates/lusp-damaged.out 'first_sub_net refers to itself'
"$gish" gates types.ctl damaged.hilo damaged.xref >gish-damaged.out 2>&1
status=$?
echo "  gish ends with status $status:"
grep -a 'invalid file' gish-damaged.out | sed 's/^ */    /'
refused gish "$status" gish-damaged.out 'first_sub_net refers to itself'

echo "-- the sheet gates placed inside itself"
printf 'ACTivate SYMbol %s/gates\nINStantiate SYMbol 3 1\nCHEck SHEet\nSAVe\nQUIT\n' \
  "$design" >kolv-self.cmd
PATH="$(dirname "$pevrank"):$PATH" TMPDIR="$design" \
  gui "$kolv" gates kolv-self.cmd >kolv-self.out 2>&1
grep -q '^ INStantiate SYMbol 3.00 1.00 $' gates/current_session || fail "kolv did not place gates"
echo "  kolv's SAVe:"
grep -a '# !! SAVE' gates/current_session | sed 's/^/    /'
"$pevrank" gates >pevrank-self.out 2>&1
status=$?
echo "  pevrank ends with status $status:"
grep -a '^!! ' pevrank-self.out | head -2 | sed 's/^/    /'
refused pevrank "$status" pevrank-self.out 'Sheet contains itself : gates -> gates'
gui "$fuln" gates fuln-gates.cmd >fuln-self.out 2>&1
echo "  fuln's RUN:"
grep -a '^# !! ' gates/current_session | tail -3 | sed 's/^/    /'
grep -q '^# !! Error : RUN stopped : a sheet contains itself' gates/current_session ||
  fail "fuln's RUN did not refuse the sheet that contains itself"
[ ! -s gates/design_fu ] || fail "fuln's RUN left a design_fu"
grep -q '^ QUIT' gates/current_session || fail "fuln did not go on after RUN"

echo "-- the top sheet's saved version naming no grid (two bytes changed)"
version=$(ls top/sheet.tm_[0-9]* | grep -v '\.ref$' | sort -t_ -k2 -n | tail -1)
# The header's grid id lies 20 bytes into the file, big-endian.
printf '\000\000' | dd of="$version" bs=1 seek=20 conv=notrunc status=none
cp "$version" damaged-version
versions_before=$(ls top | grep -c '^sheet\.tm_[0-9]*$')
printf 'BYE\n' >bye.cmd
for prog in "$kolv" "$fuln"; do
  name=$(basename "$prog")
  gui "$prog" top bye.cmd >"$name-nogrid.out" 2>&1
  status=$?
  echo "  $name ends with status $status:"
  grep -a 'cannot use the design file' "$name-nogrid.out" | sed 's/^/    /'
  [ "$status" -ne 0 ] || fail "$name took the damaged sheet (status 0)"
  grep -q 'its header names no grid' "$name-nogrid.out" || fail "$name did not name the damage"
  ! grep -q '^ BYE' top/current_session || fail "$name ran a command on the damaged sheet"
  cmp -s "$version" damaged-version || fail "$name changed the damaged version"
  [ "$(ls top | grep -c '^sheet\.tm_[0-9]*$')" -eq "$versions_before" ] ||
    fail "$name wrote a new version of the damaged sheet"
done
