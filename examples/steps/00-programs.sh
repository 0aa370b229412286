#!/usr/bin/env bash
# Lists the programs and plug-ins of the suite that this build holds.
build=$1
found=0
for p in kolv brim fuln lusp gish pevrank wovel zeltpp zelt4th tarvo mibsel; do
  f=$(find "$build" -type f -not -path "*/xlib/*" -name "$p" -perm -u+x 2>/dev/null | head -1)
  if [ -n "$f" ]; then echo "built: $p"; found=$((found + 1)); fi
done
for p in lanvo wesk pelmor quelmor; do
  f=$(find "$build" -type f -not -path "*/xlib/*" -name "lib$p.so" -o -type f -name "$p.so" 2>/dev/null | head -1)
  if [ -n "$f" ]; then echo "built: $p (plug-in)"; found=$((found + 1)); fi
done
echo "$found deliverable(s) built so far."
