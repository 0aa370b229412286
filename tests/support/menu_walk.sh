# Motif menus walked by xdotool without races. Sourced (". menu_walk.sh") by
# the xdotool scripts of the GUI tests; plain sh, DISPLAY set. Points are
# screen coordinates.
#
# A menu is walked with the right button held down: the press on a tool-bar
# button posts its pop-up menu under the pointer, a cascade item posts its
# menu while the pointer rests on it, and the release chooses the item under
# the pointer. Before the pointer goes to a point, the walk waits until a
# posted menu holds that point, so a cascade's menu is there before the
# pointer moves into it, however slow or fast the program answers. No
# button-1 click is ever sent, so a walk that goes wrong cannot land on
# whatever lies under the menus: the release off the menus closes them all.
#
#   menu BX BY X1 Y1 [X2 Y2 ..]
#       The menu of the tool-bar button at BX BY; each point an item of the
#       menu that the point before it posted, the last one chosen. Returns 0
#       when the item was chosen (every menu closed after the release), 1
#       when a menu did not come or stayed (every menu closed again).
#   menu_close
#       Closes every posted menu (Escape, one menu at a time).
#   menu_at X Y
#       True when a posted menu holds the point.
#   menu_wait CONDITION..
#       Runs the condition until it holds, at most MENU_WAIT seconds (60 by
#       default: a program busy on a loaded machine posts its menu late);
#       false when it never did.
#
# A posted menu is a mapped, unnamed child of the root window (the menu
# shells carry no name; every top-level window of the programs does). Tool
# tips are unnamed as well: turn them off in the tests (the programs'
# resource "?.toolTipEnable: False").

MENU_WAIT=${MENU_WAIT:-60}
MENU_ROOT=$(xwininfo -root | awk '/Window id:/ { print $4 }')
MENU_ROOT=$(printf '%d' "$MENU_ROOT")

# menu_list: the posted menus, one a line: X Y WIDTH HEIGHT.
menu_list() {
  for w in $(xdotool search --onlyvisible --maxdepth 1 --name '^$' 2> /dev/null); do
    [ "$w" = "$MENU_ROOT" ] && continue
    xdotool getwindowgeometry --shell "$w" 2> /dev/null | tr '\n' ' '
    echo
  done | awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    if (v["WIDTH"] != "") print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]; delete v }'
}

menu_at() {
  menu_list | awk -v x="$1" -v y="$2" '
    x >= $1 && y >= $2 && x < $1 + $3 && y < $2 + $4 { found = 1 }
    END { exit !found }'
}

menu_none() {
  [ -z "$(menu_list | awk '$1 >= 0 && $2 >= 0')" ]
}

# The same, kept out of a trace.
menu_none_q() {
  menu_wait_for 0 menu_none
}

# menu_wait_for SECONDS CONDITION..; the polling is kept out of a trace.
menu_wait_for() {
  case $- in *x*) _mw_trace=x; set +x ;; *) _mw_trace= ;; esac
  _mw_end=$(($(date +%s) + $1))
  shift
  _mw_rc=0
  while ! "$@"; do
    if [ "$(date +%s)" -ge "$_mw_end" ]; then
      _mw_rc=1
      break
    fi
    sleep 0.05
  done
  [ -n "$_mw_trace" ] && set -x
  return $_mw_rc
}

menu_wait() {
  menu_wait_for "$MENU_WAIT" "$@"
}

menu_close() {
  for _mw_i in 1 2 3 4 5 6 7 8; do
    menu_none_q && return 0
    xdotool key Escape
    menu_wait_for 2 menu_none && return 0
  done
  return 1
}

menu() {
  menu_none_q || menu_close
  xdotool mousemove --sync "$1" "$2" mousedown 3
  shift 2
  while [ $# -ge 2 ]; do
    if ! menu_wait menu_at "$1" "$2"; then
      echo "menu: no menu at $1 $2" >&2
      # Released where no menu lies, the button closes them all.
      xdotool mousemove --sync 1279 1023 mouseup 3
      menu_close
      return 1
    fi
    xdotool mousemove --sync "$1" "$2"
    shift 2
  done
  xdotool mouseup 3
  # A release on a cascade leaves its menu posted: not what was asked.
  if ! menu_wait menu_none; then
    echo "menu: the menus stayed posted" >&2
    menu_close
    return 1
  fi
}
