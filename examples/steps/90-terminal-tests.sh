#!/usr/bin/env bash
# The terminal test programs on input that is not a terminal: mibsel shows
# the bytes that an up-arrow key and Enter send, tarvo edits a line from a
# recorded key file and prints it at q.
set -uo pipefail
build=$1
work=$3
mibsel=$(find "$build" -type f -not -path "*/xlib/*" -name mibsel -perm -u+x 2>/dev/null | head -1)
tarvo=$(find "$build" -type f -not -path "*/xlib/*" -name tarvo -perm -u+x 2>/dev/null | head -1)
if [ -z "$mibsel" ] || [ -z "$tarvo" ]; then
  echo "terminal test programs not built"
  exit 0
fi

printf '\033[A\n' >"$work/keys"
echo "mibsel on a file holding the bytes of an up arrow and a line feed:"
"$mibsel" "$work/keys" 2>&1 | sed 's/^/  /'
st=${PIPESTATUS[0]}
echo "mibsel ended with status $st at the end of the file"

echo "tarvo on the typed keys 'hello' then q:"
printf 'helloq' | "$tarvo" 2>&1 | tr '\r' '|' | sed 's/^/  /'
st=${PIPESTATUS[1]}
echo
echo "tarvo ended with status $st (each | is a carriage return: the line drawn over itself)"
