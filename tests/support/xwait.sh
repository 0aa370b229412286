# Shell functions for the scripts that drive a program under Xvfb with
# xdotool (loaded by the line testsupport::xwait_prelude() gives): the script
# waits for what the program itself shows, however busy the machine is,
# instead of sleeping for a time that is long enough only on a quiet one.
# Every wait gives up after a minute; the script then goes on, and the test's
# own checks tell what is missing.
#
# A text field's text is selected by a key, not by a triple click: the
# field is clicked, then Ctrl+/ (the text widgets' select-all) selects its
# whole text, which what is typed next replaces. The server takes a triple click as one only when its clicks
# come close enough in time, which a busy machine may not let xdotool do.

# xwait_window NAME: the id of the first viewable window whose name matches
# NAME (the program has mapped it); nothing when none came within a minute.
xwait_window() {
  timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -1
}

# xwait_lines FILE TEXT [COUNT]: waits until FILE (a journal) holds at least
# COUNT (default 1) lines that contain TEXT, a fixed string.
xwait_lines() {
  _xw_n=0
  while [ $_xw_n -lt 600 ]; do
    _xw_c=$(grep -cF -- "$2" "$1" 2>/dev/null)
    [ "${_xw_c:-0}" -ge "${3:-1}" ] && return 0
    sleep 0.1
    _xw_n=$((_xw_n + 1))
  done
  echo "xwait_lines: no \"$2\" in $1 after a minute" >&2
  return 1
}

# filesb_cancel REPORT: waits for the newest file-selection dialog ("filesb")
# of the program and writes to REPORT the screen's size and the place and
# size of the dialog's window ("screen W H dialog X Y W H"); then presses,
# with the pointer, its Cancel button, the last of its bottom row (centred
# 44 pixels left of the window's right edge and 32 above its bottom), and
# adds "closed" once the dialog is gone, "open" when it is still there after
# a minute.
filesb_cancel() {
  _fc_w=$(timeout 60 xdotool search --sync --onlyvisible --name filesb | tail -1)
  if [ -z "$_fc_w" ]; then
    echo "no dialog" > "$1"
    return 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$_fc_w")"
  echo "screen $(xdotool getdisplaygeometry) dialog $X $Y $WIDTH $HEIGHT" > "$1"
  xdotool mousemove $((X + WIDTH - 44)) $((Y + HEIGHT - 32)) click 1
  _fc_n=0
  while xdotool search --onlyvisible --name filesb > /dev/null 2>&1; do
    _fc_n=$((_fc_n + 1))
    if [ $_fc_n -ge 600 ]; then
      echo open >> "$1"
      return 1
    fi
    sleep 0.1
  done
  echo closed >> "$1"
}
