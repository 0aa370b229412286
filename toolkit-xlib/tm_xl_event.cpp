// Event input of the Xlib flavour: one X event of the window becomes one
// toolkit event (kind, keysym, modifier state, position, time). On the way the
// pointer's viewport and positions are kept, a pointer at rest is found by
// re-posting motion to ourselves, the key auto-repeat is off while a function
// key is held, the keyboard is grabbed while the window has the focus, the
// pointer is followed through the pop-up menus and the window is laid out
// again when exposed. Also the look-ahead for a queued key, the event mask
// and the cursors.
#include <X11/keysym.h>
#include <sys/time.h>

#include <array>

#include "tm_xlib_internal.h"
#include "tm_interp.h"
#include "tm_objects.h"
#include "tm_platform.h"
#include "tm_strings.h"

INTEGER32 tmXautoRepeatOn = 1;
INTEGER32 CapsLockState = 1;
INTEGER32 last_motputb = 0;

using tm_xl::vp;

namespace {

// The UTF-8 text of the character the last key press typed, when it lies
// outside ASCII.
char key_text[8] = "";

void key_text_of(const XKeyEvent& event) {
  key_text[0] = '\0';
  XKeyEvent copy = event;
  char bytes[16];
  KeySym full = NoSymbol;
  XLookupString(&copy, bytes, sizeof bytes, &full, nullptr);
  uint32_t cp = 0;
  if (full >= 0xA0 && full <= 0xFF)
    cp = static_cast<uint32_t>(full);  // Latin-1 key symbols are their code points
  else if ((full & 0xFF000000) == 0x01000000)
    cp = static_cast<uint32_t>(full & 0x00FFFFFF);  // Unicode key symbols
  if (cp < 0xA0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
  char* o = key_text;
  if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  *o = '\0';
}

}  // namespace

const char* tm_xl_key_text() {
  return key_text;
}

namespace {

constexpr int rest_ms = 500;
constexpr int repost_ms = 40;

bool query_pointer(INTEGER32* x, INTEGER32* y);

// Keys are taken where the pointer was when they were pressed, so that a key
// still queued when the pointer moves on keeps its place. The program moves
// the pointer itself while it handles keys, though (each character typed on
// the command line moves it on by a cell, a cursor step by a step): a key
// pressed while the pointer stood still since the last key, or stood where
// such a move had put it, follows the program's later moves, however far the
// handling lags behind the typing. A motion from the server to a place the
// program did not warp to means the user moved the pointer: the next key
// starts afresh.
struct key_spot {
  bool known = false;
  int x = 0, y = 0;          // where the server saw the pointer
  INTEGER32 px = 0, py = 0;  // the position the key was given
};
key_spot last_key;

using warp_ring = std::array<tm_point16_t, 16>;
struct warp_log {
  warp_ring all{};  // the targets of the last warps, whatever made them
  size_t all_next = 0;
  warp_ring by_key{};  // the targets of the last warps made handling a key
  size_t by_key_next = 0;
  bool pending = false;    // a warp handling a key since the last key event
  INTEGER32 x = 0, y = 0;  // the last of those warps
};
warp_log warps;
bool handling_key = false;  // the last event handed out was a key

bool in_ring(const warp_ring& r, int x, int y) {
  for (const tm_point16_t& w : r)
    if (w.x == x && w.y == y) return true;
  return false;
}

void remember(warp_ring& r, size_t& next, INTEGER32 x, INTEGER32 y) {
  r[next] = {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
  next = (next + 1) % r.size();
}

bool key_position(const XKeyEvent& key, INTEGER32* x, INTEGER32* y) {
  if (!key.same_screen) return query_pointer(x, y);
  const bool still = last_key.known && last_key.x == key.x && last_key.y == key.y;
  if (in_ring(warps.by_key, key.x, key.y) || (still && warps.pending)) {
    *x = warps.x;
    *y = warps.y;
  } else if (still) {
    *x = last_key.px;
    *y = last_key.py;
  } else {
    *x = key.x;
    *y = key.y;
  }
  warps.pending = false;
  last_key = {true, key.x, key.y, *x, *y};
  return true;
}

void note_warp(INTEGER32 x, INTEGER32 y) {
  remember(warps.all, warps.all_next, x, y);
  if (!handling_key) return;
  remember(warps.by_key, warps.by_key_next, x, y);
  warps.pending = true;
  warps.x = x;
  warps.y = y;
}

void note_server_motion(int x, int y) {
  if (in_ring(warps.all, x, y)) return;
  last_key.known = false;
  warps.pending = false;
}

long ms_since(const struct timeval& t) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return (now.tv_sec - t.tv_sec) * 1000L + (now.tv_usec - t.tv_usec) / 1000L;
}

void restart_rest_timer() {
  gettimeofday(&tm_vext.lasttime, nullptr);
}

INTEGER32 clamp_x(INTEGER32 x) {
  if (x < 0) return 1;
  if (x > tm_xl::ext_x()) return tm_xl::ext_x() - 1;
  return x;
}
INTEGER32 clamp_y(INTEGER32 y) {
  if (y < 0) return 1;
  if (y > tm_xl::ext_y()) return tm_xl::ext_y() - 1;
  return y;
}

tm_point16_t pt16(INTEGER32 x, INTEGER32 y) {
  return {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
}

// The viewport under (x, y) becomes viewport_id.
char find_viewport(INTEGER32 x, INTEGER32 y) {
  char id = 0;
  tm_viewport_pixel_to_vpid(pt16(x, y), &id, status);
  tm_vext.viewport_id = id;
  return id;
}

bool shows_file(char id) {
  return id >= 1 && id <= tm_max_viewports && vp(id).file_index >= 1 &&
         vp(id).file_index <= tm_max_file_slots;
}

// pixel_pos and, in a viewport showing a file, obj_pos follow (x, y).
void follow_pointer(INTEGER32 x, INTEGER32 y) {
  tm_vext.pixel_pos = pt16(x, y);
  const char id = find_viewport(x, y);
  if (shows_file(id)) {
    char id2 = 0;
    tm_pointreal_t obj;
    tm_viewport_pixel_to_obj2d(tm_vext.pixel_pos, &id2, &obj, status);
    tm_vext.obj_pos = obj;
  }
}

// The pointer's position in the window; false when it is on another screen.
bool query_pointer(INTEGER32* x, INTEGER32* y) {
  Window root_ret, child_ret;
  int rx, ry, wx, wy;
  unsigned int mask;
  if (!XQueryPointer(tm_vext.dpy, tm_vext.win, &root_ret, &child_ret, &rx, &ry, &wx, &wy, &mask))
    return false;
  *x = wx;
  *y = wy;
  return true;
}

// Drops the motion events we posted ourselves. A motion from the server that
// arrived meanwhile (the pointer moved on while we took it for resting) goes
// back to the queue, so that the move is not lost.
void discard_own_motion() {
  XEvent ev, real;
  bool moved = false;
  while (XCheckWindowEvent(tm_vext.dpy, tm_vext.win, PointerMotionMask, &ev)) {
    if (ev.type == MotionNotify &&
        static_cast<uint32_t>(ev.xmotion.time) > static_cast<uint32_t>(last_motputb)) {
      real = ev;
      moved = true;
    }
  }
  if (moved) XPutBackEvent(tm_vext.dpy, &real);
}

// Drops the motion events queued behind the one being handled over a menu,
// but a later position goes back to the queue: when the pointer moved on
// while the menu was drawn, the line under it is the one the release picks.
void discard_passed_motion(INTEGER32 x, INTEGER32 y) {
  XEvent ev, last;
  bool later = false;
  while (XCheckWindowEvent(tm_vext.dpy, tm_vext.win, PointerMotionMask, &ev)) {
    if (ev.type != MotionNotify) continue;
    last = ev;
    later = ev.xmotion.x != x || ev.xmotion.y != y;
  }
  if (later) XPutBackEvent(tm_vext.dpy, &last);
}

void discard_type(int type) {
  XEvent ev;
  while (XCheckTypedWindowEvent(tm_vext.dpy, tm_vext.win, type, &ev)) {
  }
}

INTEGER32* menuline(int level) {
  INTEGER32* m[4] = {&tm_vext.menuline_lev1, &tm_vext.menuline_lev2, &tm_vext.menuline_lev3,
                     &tm_vext.menuline_lev4};
  return m[level - 1];
}
INTEGER32* prelinsel(int level) {
  INTEGER32* p[4] = {&tm_vext.prelinsel_lev1, &tm_vext.prelinsel_lev2, &tm_vext.prelinsel_lev3,
                     &tm_vext.prelinsel_lev4};
  return p[level - 1];
}

bool strictly_inside(const tm_bounds16_t& b, INTEGER32 x, INTEGER32 y) {
  return b.xmin < x && x < b.xmax && b.ymin < y && y < b.ymax;
}

const char* event_name(int type) {
  static constexpr const char* names[] = {"",
                                          "",
                                          "KeyPress",
                                          "KeyRelease",
                                          "ButtonPress",
                                          "ButtonRelease",
                                          "MotionNotify",
                                          "EnterNotify",
                                          "LeaveNotify",
                                          "FocusIn",
                                          "FocusOut",
                                          "KeymapNotify",
                                          "Expose",
                                          "GraphicsExpose",
                                          "NoExpose",
                                          "VisibilityNotify",
                                          "CreateNotify",
                                          "DestroyNotify",
                                          "UnmapNotify",
                                          "MapNotify",
                                          "MapRequest",
                                          "ReparentNotify",
                                          "ConfigureNotify",
                                          "ConfigureRequest",
                                          "GravityNotify",
                                          "ResizeRequest",
                                          "CirculateNotify",
                                          "CirculateRequest",
                                          "PropertyNotify",
                                          "SelectionClear",
                                          "SelectionRequest",
                                          "SelectionNotify",
                                          "ColormapNotify",
                                          "ClientMessage",
                                          "MappingNotify",
                                          "GenericEvent"};
  if (type < 0 || type > 35) return "Unknown??";
  return names[type];
}

// Lays the window out again after an exposure.
void relayout(int w, int h) {
  tm_vext.bitmap_size = {0, 0, w - 1, h - 1};
  tm_vext.pixel_pos = pt16(w / 2, h / 2);
  tm_vext.listb_x0 = static_cast<INTEGER16>(tm_vext.listb_xi * (w - 1) / 1024);
  tm_vext.listb_y0 = static_cast<INTEGER16>(tm_vext.listb_yi * (h - 1) / 768);
  tm_vext.cmd_x0 = static_cast<INTEGER16>(tm_vext.cmd_xi * (w - 1) / 1024);
  tm_vext.cmd_y0 = static_cast<INTEGER16>(tm_vext.cmd_yi * (h - 1) / 768);
  tm_vext.cmd_height = static_cast<INTEGER16>(h * 10 / 768);
  tm_vext.list_height = tm_vext.cmd_height;
  tm_vext.list_step = static_cast<INTEGER16>(h * 10 / 384);
  tm_vext.cmd_step = static_cast<INTEGER16>(w * 12 / 1024);
  tm_setarray_hortext();
  tm_viewports_update(status);
}

void switch_auto_repeat(bool on) {
  if (on) {
    XAutoRepeatOn(tm_vext.dpy);
    XSync(tm_vext.dpy, False);
    tmXautoRepeatOn = 1;
  } else {
    XAutoRepeatOff(tm_vext.dpy);
    XSync(tm_vext.dpy, False);
    tmXautoRepeatOn = 0;
  }
}

}  // namespace

void tm_input_event_wait(INTEGER16* evtype, INTEGER32* keysym, INTEGER32* state, INTEGER32* loc_x,
                         INTEGER32* loc_y, INTEGER32* time, STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  st->all = tm_operation_ok;
  *evtype = tm_ev_other;
  // What an event kind does not report is 0 (focus, mapping and the other
  // events of kind 15 carry no keysym, state or time).
  *keysym = 0;
  *state = 0;
  *time = 0;
  handling_key = false;
  xdelayms(1);
  Display* dpy = tm_vext.dpy;
  XEvent ev;
  XNextEvent(dpy, &ev);
  if (ev.type == MotionNotify) {
    // Only the last of the queued motions counts; but when that is one we
    // posted ourselves, a move from the server among them wins, so that the
    // move is seen as a move and not lost in our own re-posting.
    const auto from_server = [](const XEvent& e) {
      return static_cast<uint32_t>(e.xmotion.time) > static_cast<uint32_t>(last_motputb);
    };
    XEvent later, real = ev;
    bool moved = from_server(ev);
    while (XCheckTypedWindowEvent(dpy, tm_vext.win, MotionNotify, &later)) {
      ev = later;
      if (from_server(later)) {
        real = later;
        moved = true;
      }
    }
    if (moved && !from_server(ev)) ev = real;
  }

  switch (ev.type) {
    case KeyPress:
    case KeyRelease: {
      const bool press = ev.type == KeyPress;
      handling_key = true;
      char buf[21];
      uint32_t sym = 0;
      XKeyEvent key = ev.xkey;
      if (press) key_text_of(key);
      const int len = xlookupstring(&key, buf, 20, &sym, nullptr);
      if (len > 20) {
        tm_debug(" !!! error event_wait buflen : %2d \n", len);
        *keysym = 0;
        tm_set_status(tm_xl_code_input_event_type_invalid, st);
      }
      *keysym = static_cast<INTEGER32>(sym);
      INTEGER32 px, py;
      if (key_position(key, &px, &py)) {
        *loc_x = clamp_x(px);
        *loc_y = clamp_y(py);
        follow_pointer(*loc_x, *loc_y);
      }
      *state = static_cast<INTEGER32>(key.state);
      *time = static_cast<INTEGER32>(key.time);
      if (sym == XK_Caps_Lock) {
        *evtype = tm_ev_modifier;
        // The state of the press tells whether the lock was off before it;
        // the release (with the lock on) must not hide that again.
        if (press) CapsLockState = *state;
        if (press && *state == 0) {
          tm_string_record_t line;
          tm_copy_const("!! Warning : Your Caps Lock Key in ON , So RELEASE IT PLEASE !! ", &line);
          tm_display_list(&line);
        }
      } else if (sym == XK_Shift_L || sym == XK_Shift_R || sym == XK_Control_L ||
                 sym == XK_Control_R || sym == XK_Meta_L || sym == XK_Meta_R || sym == XK_Alt_L ||
                 sym == XK_Alt_R || sym == XK_Mode_switch || sym == XK_Num_Lock) {
        *evtype = tm_ev_modifier;
      } else if ((sym >= XK_F1 && sym <= XK_F12) || sym == XK_Prior || sym == XK_Next ||
                 sym == XK_Escape) {
        tm_vext.key_state = key.state;
        if (press) {
          if (tmXautoRepeatOn != 0) switch_auto_repeat(false);
          tm_vext.keyf_down = true;
          *evtype = tm_ev_key_press;
        } else {
          tm_vext.keyf_down = false;
          *evtype = tm_ev_key_release;
        }
      } else {
        tm_vext.keyf_down = false;
        tm_vext.key_state = key.state;
        if (press) {
          *evtype = tm_ev_key_press;
          if (tmXautoRepeatOn == 0) switch_auto_repeat(true);
        } else {
          *evtype = tm_ev_key_release;
        }
      }
      return;
    }

    case ButtonPress: {
      tm_vext.keyf_down = false;
      tm_vext.key_state = 0;
      XSync(dpy, False);
      INTEGER32 px, py;
      if (!query_pointer(&px, &py)) return;
      *state = static_cast<INTEGER32>(ev.xbutton.state & 15);
      switch (ev.xbutton.button) {
        case 1:
          *evtype = tm_ev_b1_press;
          break;
        case 2:
          *evtype = tm_ev_b2_press;
          break;
        case 3:
          *evtype = tm_ev_b3_press;
          break;
        case 4:
        case 5:
          *evtype = tm_ev_motion;
          break;
        default:
          tm_debug(" event_wait : button DOWN not ok = %ld \n",
                   static_cast<long>(ev.xbutton.button));
          tm_set_status(tm_xl_code_input_event_type_invalid, st);
      }
      *keysym = 0;
      *loc_x = px;
      *loc_y = py;
      *time = static_cast<INTEGER32>(ev.xbutton.time);
      return;
    }

    case ButtonRelease: {
      XSync(dpy, False);
      INTEGER32 px, py;
      if (!query_pointer(&px, &py)) return;
      *state = static_cast<INTEGER32>(ev.xbutton.state & 15);
      const INTEGER32 cx = clamp_x(px), cy = clamp_y(py);
      tm_vext.pixel_pos = pt16(cx, cy);
      find_viewport(cx, cy);
      *loc_x = cx;
      *loc_y = cy;
      switch (ev.xbutton.button) {
        case 1:
          *evtype = tm_ev_b1_release;
          break;
        case 2:
          *evtype = tm_ev_b2_release;
          break;
        case 3:
          *evtype = tm_ev_b3_release;
          break;
        case 4:
        case 5:
          *evtype = tm_ev_motion;
          *loc_x = px;
          *loc_y = py;
          break;
        default:
          tm_debug(" event_wait : button UP not ok = %ld \n", static_cast<long>(ev.xbutton.button));
          tm_set_status(tm_xl_code_input_event_type_invalid, st);
      }
      *keysym = 0;
      *time = static_cast<INTEGER32>(ev.xbutton.time);
      return;
    }

    case MotionNotify: {
      const XMotionEvent& m = ev.xmotion;
      if (tm_vext.menu_drawn) {
        note_server_motion(m.x, m.y);
        INTEGER32 x = m.x, y = m.y;
        if (x < 0) x = 1;
        if (x > tm_xl::ext_x()) x = tm_xl::ext_x() - 1;
        if (y < 0) y = 1;
        if (y > tm_xl::ext_y()) *keysym = 0;
        *state = static_cast<INTEGER32>(m.state);
        *loc_x = x;
        *loc_y = y;
        *time = static_cast<INTEGER32>(m.time);
        tm_vext.pixel_pos = pt16(x, y);
        find_viewport(x, y);
        const int level = tm_vext.menu_level;
        const bool in_box = strictly_inside(tm_vext.menu_boxbounds, x, y);
        const bool in_menu = !in_box && strictly_inside(tm_vext.menu_extbounds, x, y);
        if ((in_box || in_menu) && (level < 1 || level > 4)) {
          tm_debug(" event_wait : menu level not ok = %d\n", level);
          *keysym = 0;
          tm_set_status(tm_xl_code_input_event_type_invalid, st);
        }
        if (in_box) {
          *evtype = tm_ev_menu_box;
          discard_passed_motion(m.x, m.y);
          for (int l = level + 1; l <= 4; ++l) *menuline(l) = *prelinsel(l) = 0;
          *keysym = level;
        } else if (in_menu) {
          *evtype = tm_ev_menu_line;
          discard_passed_motion(m.x, m.y);
          const INTEGER32 h = tm_vext.cmd_height;
          const INTEGER32 d = 2 * h + (2 * h) / 4 + 1;
          INTEGER32 line = d > 0 ? (y - tm_vext.menu1_extbounds.ymin) / d + 1 : 1;
          if (line < 1) line = 1;
          if (line > 12) line = 12;
          *prelinsel(level) = *menuline(level);
          *menuline(level) = line;
          for (int l = level + 1; l <= 4; ++l) *menuline(l) = 0;
          *keysym = level;
        } else {
          *evtype = tm_ev_menu_out;
        }
        return;
      }

      INTEGER32 px, py;
      if (!query_pointer(&px, &py)) return;
      bool at_rest = false;
      const INTEGER32 t = static_cast<INTEGER32>(m.time);
      if (static_cast<uint32_t>(t) > static_cast<uint32_t>(last_motputb)) {
        last_motputb = t;
        note_server_motion(m.x, m.y);
        restart_rest_timer();
      } else if (ms_since(tm_vext.lasttime) > rest_ms) {
        at_rest = true;
      }
      const INTEGER32 cx = clamp_x(px), cy = clamp_y(py);
      *keysym = 0;
      *state = static_cast<INTEGER32>(m.state);
      *time = t;
      const char id = find_viewport(cx, cy);
      if (!at_rest) {
        xdelayms(repost_ms);
        XEvent copy = ev;
        XSendEvent(dpy, tm_vext.win, True, PointerMotionMask, &copy);
        XSync(dpy, False);
        *evtype = tm_ev_motion;
        *loc_x = cx;
        *loc_y = cy;
        if (id != 0 && id == tm_vext.viewport_cmd) {
          tm_vext.pixel_pos = pt16(cx, (vp(id).pixel_bounds.ymin + vp(id).pixel_bounds.ymax) / 2);
        } else if (id != 0) {
          follow_pointer(cx, cy);
        }
        return;
      }

      // The pointer is at rest.
      restart_rest_timer();
      *evtype = tm_ev_rest;
      *loc_x = cx;
      *loc_y = cy;
      if (id != 0 && id == tm_vext.viewport_cmd) {
        const INTEGER32 mid = (vp(id).pixel_bounds.ymin + vp(id).pixel_bounds.ymax) / 2;
        tm_vext.pixel_pos = pt16(cx, mid);
        *loc_y = mid;
      } else {
        tm_vext.pixel_pos = pt16(cx, cy);
        if (tm_iext.snap_state && id != 0 &&
            (id == tm_vext.viewport_edit || id == tm_vext.viewport_context ||
             id == tm_vext.viewport_activ) &&
            shows_file(id)) {
          char id2 = 0;
          tm_pointreal_t obj, snapped;
          tm_viewport_pixel_to_obj2d(pt16(cx, cy), &id2, &obj, st);
          tm_round_snap(obj, &snapped);
          tm_point16_t pix;
          tm_viewport_pt_real_to_pixel(id, snapped, &pix, st);
          *loc_x = pix.x;
          *loc_y = pix.y;
          if (0 < pix.x && pix.x < tm_xl::ext_x() && 0 < pix.y && pix.y < tm_xl::ext_y()) {
            tm_vext.pixel_pos = pix;
            tm_vext.obj_pos = snapped;
          }
        } else if (shows_file(id)) {
          follow_pointer(cx, cy);
        }
      }
      XSync(dpy, False);
      discard_own_motion();
      st->all = tm_operation_ok;
      return;
    }

    case FocusIn:
      restart_rest_timer();
      *loc_x = *loc_y = 1;
      XGrabKey(dpy, AnyKey, AnyModifier, tm_vext.win, True, GrabModeAsync, GrabModeAsync);
      XSync(dpy, False);
      return;

    case FocusOut:
      restart_rest_timer();
      *loc_x = *loc_y = 0;
      XUngrabKey(dpy, AnyKey, AnyModifier, tm_vext.win);
      XSync(dpy, False);
      return;

    case Expose: {
      if (ev.xexpose.window != tm_vext.win) {
        *loc_x = *loc_y = 1;
        return;
      }
      XSync(dpy, False);
      tm_vext.keyf_down = false;
      tm_vext.key_state = 0;
      discard_type(VisibilityNotify);
      discard_type(Expose);
      *evtype = tm_ev_expose;
      *loc_x = *loc_y = 1;
      *keysym = *state = *time = 0;
      tm_vext.viewport_id = 1;
      Window groot;
      int gx, gy;
      unsigned gw, gh, gb, gd;
      if (XGetGeometry(dpy, tm_vext.win, &groot, &gx, &gy, &gw, &gh, &gb, &gd) == 0) return;
      relayout(static_cast<int>(gw), static_cast<int>(gh));
      st->all = tm_operation_ok;
      return;
    }

    case VisibilityNotify:
      restart_rest_timer();
      *loc_x = *loc_y = 1;
      tm_debug(" !!!  TM_INPUT_EVENT_WAIT   ==>  VisibilityNotify  !! \n");
      return;

    case MappingNotify:
      XRefreshKeyboardMapping(&ev.xmapping);
      XSync(dpy, False);
      *loc_x = *loc_y = 0;
      return;

    default:
      tm_debug(" !!!  TM_INPUT_EVENT_WAIT   ==>   Other events  !!  kind:%d  event_name:'%s' \n",
               ev.type, event_name(ev.type));
      *loc_x = *loc_y = 1;
      return;
  }
}

bool tm_find_event(INTEGER16 evtype, INTEGER32 keysym, INTEGER32 state, STATUS_T* st) {
  st->all = tm_operation_ok;
  if (evtype != 0 && evtype != 1) return false;
  if (tm_vext.dpy == nullptr) return false;
  XSync(tm_vext.dpy, False);
  if (XEventsQueued(tm_vext.dpy, QueuedAfterReading) == 0) return false;
  return tm_take_key_event(evtype, keysym, state);
}

bool tm_take_key_event(INTEGER16 evtype, INTEGER32 keysym, INTEGER32 state) {
  if (evtype != 0 && evtype != 1) return false;
  if (tm_vext.dpy == nullptr) return false;
  const int type = evtype == 0 ? KeyPress : KeyRelease;
  struct Want {
    int type;
    INTEGER32 keysym, state;
  } want = {type, keysym, state};
  auto match = [](Display*, XEvent* e, XPointer arg) -> Bool {
    const Want* w = reinterpret_cast<const Want*>(arg);
    if (e->type != w->type) return False;
    XKeyEvent key = e->xkey;
    char buf[21];
    uint32_t sym = 0;
    const int len = xlookupstring(&key, buf, 20, &sym, nullptr);
    if (len > 20) {
      tm_debug(" !!! error tm_good_event  buflen : %2d \n", len);
      tm_set_status(tm_xl_code_input_event_type_invalid, status);
    }
    return (static_cast<INTEGER32>(sym) == w->keysym &&
            static_cast<INTEGER32>(key.state) == w->state)
               ? True
               : False;
  };
  XEvent ev;
  return XCheckIfEvent(tm_vext.dpy, &ev, match, reinterpret_cast<XPointer>(&want)) == True;
}

void tm_input_enable(long evmsk, STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  if (tm_xl::have_window()) {
    XSelectInput(tm_vext.dpy, tm_vext.win, evmsk);
    XSync(tm_vext.dpy, False);
  }
  st->all = tm_operation_ok;
}

namespace {

// The cursor last defined on the window (None: its parent's).
Cursor window_cursor = None;

// The cursor entry shown for a pattern: the busy cursor while a command runs.
const tm_xcursor_rec_t& cursor_for(int pattern) {
  return tm_vext.cursor_array[(tm_vext.cmd_executing ? 9 : pattern) - 1];
}

void show_cursor(int pattern) {
  if (!tm_xl::have_window()) return;
  const tm_xcursor_rec_t& c = cursor_for(pattern);
  if (c.cursid == 0) return;
  XRecolorCursor(tm_vext.dpy, c.cursid, &tm_vext.colorrec[c.color], &tm_vext.colorrec[0]);
  XDefineCursor(tm_vext.dpy, tm_vext.win, c.cursid);
  window_cursor = c.cursid;
  XSync(tm_vext.dpy, False);
}

}  // namespace

bool tm_cursor_shown_is_current() {
  const int p = tm_vext.cursor_ind_cur;
  if (p < 1 || p > tm_max_cursors) return false;
  const Cursor c = cursor_for(p).cursid;
  return c == 0 || c == window_cursor;
}

void tm_cursor_set_pattern(INTEGER32 pattern, STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  if (pattern < 1 || pattern > tm_max_cursors) {
    tm_debug(" !! error : tm_cursor_set_pattern : ind_curs  : %2d\n", pattern);
    tm_set_status(tm_xl_code_draw_cursor_invalid, st);
  }
  tm_vext.cursor_ind_cur = static_cast<INTEGER16>(pattern);
  show_cursor(pattern);
  st->all = tm_operation_ok;
}

void tm_cursor_active(STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  const int p = tm_vext.cursor_ind_cur;
  if (p < 1 || p > tm_max_cursors) {
    tm_debug(" !! error : tm_cursor_active : ind_curs : %2d\n", p);
    tm_set_status(tm_xl_code_draw_cursor_invalid, st);
  }
  show_cursor(p);
  st->all = tm_operation_ok;
}

void tm_cursor_set_position(tm_point16_t pixelpos, STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  INTEGER32 x = pixelpos.x, y = pixelpos.y;
  if (x < 18) x = 18;
  if (x > tm_xl::ext_x() - 18) x = tm_xl::ext_x() - 18;
  if (y < 18) y = 18;
  if (y > tm_xl::ext_y() - 18) y = tm_xl::ext_y() - 18;
  const int p = tm_vext.cursor_ind_cur;
  if (p < 1 || p > tm_max_cursors) {
    tm_debug(" !! error : tm_cursor_set_position  : ind_curs : %2d\n", p);
    tm_set_status(tm_xl_code_draw_cursor_invalid, st);
  }
  show_cursor(p);
  // A warp to where the pointer already stands would only make some servers
  // report a motion, and a pointer at rest on the command line would then
  // never come to rest.
  note_warp(x, y);
  INTEGER32 px = -1, py = -1;
  if (tm_xl::have_window() && !(query_pointer(&px, &py) && px == x && py == y)) {
    XWarpPointer(tm_vext.dpy, None, tm_vext.win, 0, 0, 0, 0, x, y);
    XSync(tm_vext.dpy, False);
  }
  st->all = tm_operation_ok;
}

void tm_cursor_erase(STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  if (tm_xl::have_window()) XUndefineCursor(tm_vext.dpy, tm_vext.win);
  window_cursor = None;
  st->all = tm_operation_ok;
}
