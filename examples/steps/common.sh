# Sourced by the steps that run several programs (not a step itself: it is
# not executable, so examples/run-example.sh passes it by).
# find_prog NAME: the absolute path of the Motif program NAME in $build, or
# nothing (and status 1) when it is not built.
find_prog() {
  local p
  p=$(find "$build" -type f -not -path "*/xlib/*" -name "$1" -perm -u+x 2>/dev/null | head -1)
  [ -n "$p" ] && readlink -f "$p"
}
# gui COMMAND..: a GUI program on the user's display, or under xvfb-run when
# there is none; in a session of its own either way.
gui() {
  if [ -n "${DISPLAY:-}" ]; then
    setsid "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" setsid "$@"
  fi
}
# fail TEXT..: says what went wrong and ends the step with status 1.
fail() {
  echo "$*"
  exit 1
}
