#!/usr/bin/env bash
# The long run of the fuzz target flat_run_fuzz (the flat design file through
# the reader, lusp's set-up and runs, and gish; see
# flat-design/fuzz/flat_run_fuzz.cpp), which CI runs for a fixed number of
# inputs from a fixed seed (scripts/fuzz.sh).
#
#   bench/flat_fuzz.sh [MINUTES [JOBS]]      default 30 minutes, 2 jobs
#
# The corpus grows in build/fuzz-corpus/flat (kept between runs, seeded from
# the example designs and the target's own designs); every finding is kept in
# build/fuzz-long (crash-*, timeout-*, oom-*) and the run goes on. The report
# gives the number of inputs executed and the findings.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
minutes=${1:-30}
jobs=${2:-2}
corpus=$top/build/fuzz-corpus
out=$top/build/fuzz-long
mkdir -p "$corpus" "$out"
bash scripts/fuzz.sh --prepare "$corpus"

export ASAN_OPTIONS=detect_leaks=0
log=$out/flat_run_fuzz.log
echo "flat_fuzz: ${minutes} minutes, ${jobs} jobs, log $log"
status=0
# An absolute path: the target works in a directory of its own, and the fork
# mode starts its jobs by the path it was started by.
fuzzer=$(cd "${FUZZ_BUILD:-build/fuzz}" && pwd)/flat-design/fuzz/flat_run_fuzz
"$fuzzer" -detect_leaks=0 -timeout=30 \
  -rss_limit_mb=4096 -max_total_time=$((minutes * 60)) -fork="$jobs" -ignore_crashes=1 \
  -ignore_timeouts=1 -ignore_ooms=1 -artifact_prefix="$out/" "$corpus/flat" >"$log" 2>&1 ||
  status=$?

# The last status line of the fork mode: "#N: cov: ... oom/timeout/crash: a/b/c ...".
last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)
executed=${last%%:*}
counts=$(sed -E 's|.*oom/timeout/crash: ([0-9]+/[0-9]+/[0-9]+).*|\1|' <<<"$last")
echo "flat_fuzz: ${executed#\#} inputs executed; oom/timeout/crash ${counts:-?}"
findings=$(find "$out" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
echo "flat_fuzz: $findings finding(s) kept in $out; libFuzzer's exit status $status"
[ "$status" -eq 0 ] && [ "$findings" -eq 0 ] && [ "${counts:-x}" = 0/0/0 ]
