#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, in a tree of their own) and runs each for a
# bounded number of inputs from a fixed random seed, seeded from the example
# designs and the tests' fixtures:
#   flat_run_fuzz        the flat design file through the reader, lusp's
#                        set-up and runs, and gish (FUZZ_RUNS, default 20000)
#   fu_reader_fuzz       the flat design reader alone (FUZZ_RUNS_OTHERS,
#   tm_file_reader_fuzz  the design database reader      default 20000 each)
# The same seed (FUZZ_SEED, default 1) and the same corpus give the same
# inputs wherever the compiler and libraries are the same, so a run that
# passes here passes in CI: a test run never fails on a fault it happened to
# draw that day. The open-ended search is
# bench/flat_fuzz.sh; what it finds is mended and kept as a test.
# A finding (crash, fatal stop, hang, sanitizer report) fails the script and
# leaves its input in the output directory (FUZZ_OUT, default build/fuzz-out).
# With --prepare DIR it only builds the targets and writes their seeds into
# DIR/flat, DIR/reader and DIR/files (bench/flat_fuzz.sh, the long run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build=${FUZZ_BUILD:-build/fuzz}
out=${FUZZ_OUT:-build/fuzz-out}
runs=${FUZZ_RUNS:-20000}
others=${FUZZ_RUNS_OTHERS:-20000}
seed=${FUZZ_SEED:-1}

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/bootstrap.sh installs it)" >&2
  exit 1
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELUMORA_TESTS=OFF \
  -DVELUMORA_FUZZERS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" \
  --target flat_run_fuzz fu_reader_fuzz tm_file_reader_fuzz

if [ "${1:-}" = --prepare ]; then
  corpus=$2
else
  corpus=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-corpus.XXXXXX")
  trap 'rm -rf "$corpus"' EXIT
fi

# Seeds: every flat design file of the examples and fixtures, and the
# designs the targets write themselves; every design database file.
mkdir -p "$corpus/flat" "$corpus/reader" "$corpus/files"
n=0
while IFS= read -r f; do
  n=$((n + 1))
  cp "$f" "$corpus/flat/example$n"
  cp "$f" "$corpus/reader/example$n"
done < <(find examples tests/fixtures -type f -name 'design_fu*')
n=0
while IFS= read -r f; do
  n=$((n + 1))
  cp "$f" "$corpus/files/file$n"
done < <(find examples tests/fixtures -type f -name '*.tm_[0-9]*')
# Absolute paths: the targets work in directories of their own.
build=$(cd "$build" && pwd)
fuzzers="$build/flat-design/fuzz"
FLAT_FUZZ_WRITE_SEEDS="$corpus/flat" "$fuzzers/flat_run_fuzz"
FU_FUZZ_WRITE_SEED="$corpus/reader/built" "$fuzzers/fu_reader_fuzz"
[ "${1:-}" = --prepare ] && exit 0

mkdir -p "$out"
out=$(cd "$out" && pwd)

# The sanitizers stop at the first report; the engine's records live as long
# as the process, so leaks are not findings here.
export ASAN_OPTIONS=detect_leaks=0
# Neither the corpus reloaded on a clock (-reload=0) nor the values the
# targets compare taken as words to try (-use_cmp=0: some are addresses,
# which differ from run to run) may steer the mutations: the same seed then
# draws the same inputs on every such machine.
common=(-detect_leaks=0 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 -seed="$seed"
  -reload=0 -use_cmp=0)
run() {
  local name=$1 runs=$2 dir=$3 program=$4
  echo "fuzz: $name, $runs inputs from seed $seed"
  if ! "$program" "${common[@]}" -runs="$runs" -artifact_prefix="$out/$name-" \
    "$dir" >"$out/$name.log" 2>&1; then
    echo "fuzz: $name found a fault; its input and log are in $out" >&2
    tail -n 40 "$out/$name.log" >&2
    return 1
  fi
  grep -E '^stat::number_of_executed_units' "$out/$name.log" || true
}
run flat_run_fuzz "$runs" "$corpus/flat" "$fuzzers/flat_run_fuzz"
run fu_reader_fuzz "$others" "$corpus/reader" "$fuzzers/fu_reader_fuzz"
run tm_file_reader_fuzz "$others" "$corpus/files" "$build/toolkit/fuzz/tm_file_reader_fuzz"
