# Shared by the benchmark scripts; sourced after `build` (the build tree) is
# set.
#
# find_prog NAME [xlib]: the built program NAME (the Xlib flavour with
# "xlib"), as an absolute path; nothing when it is not built.
find_prog() {
  local p
  if [ "${2:-}" = xlib ]; then
    p=$(find "$build" -type f -path "*/xlib/$1" -perm -u+x 2>/dev/null | head -1)
  else
    p=$(find "$build" -type f -not -path "*/xlib/*" -name "$1" -perm -u+x 2>/dev/null | head -1)
  fi
  [ -n "$p" ] && readlink -f "$p"
}

# bench_start NAME: a scratch folder $work (velumora-NAME-XXXXXX under
# TMPDIR) removed however the script ends, an Xvfb of our own when there is
# no DISPLAY (stopped at the end), and an empty install root VELUMORA in the
# scratch folder.
bench_start() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/velumora-$1-XXXXXX")
  xvfb_pid=
  trap bench_cleanup EXIT
  if [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 150 199); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
      xvfb_pid=$!
      sleep 1
      if kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n"
        break
      fi
      xvfb_pid=
    done
    [ -n "${DISPLAY:-}" ] || { echo "$1: no X display could be started" >&2; exit 1; }
  fi
  export VELUMORA="$work/root"
  mkdir -p "$VELUMORA"
}

bench_cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

now() { date +%s.%N; }

# best_of COMMAND...: the best wall time of REPEAT ($repeat) runs of COMMAND,
# each in a fresh copy of $work/case (as $work/run, its output in
# $work/run.out).
best_of() {
  local best="" t0 t1 t
  for ((r = 0; r < repeat; r++)); do
    rm -rf "$work/run"
    cp -r "$work/case" "$work/run"
    t0=$(now)
    # The Motif programs end by killing their own process group.
    (cd "$work/run" && setsid -w "$@" >"$work/run.out" 2>&1) 2>/dev/null
    t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
