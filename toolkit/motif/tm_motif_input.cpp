// Buttons, keys and pointer motion on a drawing page of the Motif shell: the
// bindings they run, the keys with a meaning of their own (Return, the
// arrows, the function keys, Ctrl letters, PageUp and PageDown) and the
// rubber band of a rectangle being marked, the same in every program but
// for what tm_motif_page_input_t says.
#include <cstdio>

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>

#include "tm_motif_defs.h"
#include "tm_platform.h"
#include "tm_status.h"
#include "tm_strings.h"

namespace {

void run_binding(const tm_string_record_t& b, const tm_motif_page_input_t& in) {
  if (b.len <= 0) return;
  tm_string_record_t line = b;
  in.process(&line, in.arg, in.var);
}

// 0 plain, 1 Shift, 2 Ctrl, 3 Alt (Mod1 or Mod5 alone); -1 any other
// combination. Lock and Num Lock do not count.
int modifier_index(unsigned state) {
  const unsigned m = state & (ShiftMask | ControlMask | Mod1Mask | Mod5Mask);
  if (m == 0) return 0;
  if (m == ShiftMask) return 1;
  if (m == ControlMask) return 2;
  if (m == Mod1Mask || m == Mod5Mask) return 3;
  return -1;
}

bool modifier_key(KeySym ks) {
  return ks == XK_Shift_L || ks == XK_Shift_R || ks == XK_Control_L || ks == XK_Control_R ||
         ks == XK_Num_Lock || ks == XK_Alt_L || ks == XK_Alt_R || ks == XK_Meta_L ||
         ks == XK_Meta_R || ks == XK_Mode_switch;
}

// Takes the key events still queued out of the queue; true when there was one.
bool drop_queued_keys() {
  bool any = false;
  XEvent drop;
  while (XCheckMaskEvent(tm_vext.dpy, KeyPressMask | KeyReleaseMask, &drop)) any = true;
  return any;
}

void page_button(const XEvent* event, const tm_motif_page_input_t& in) {
  const bool press = event->type == ButtonPress;
  const unsigned b = event->xbutton.button;
  if (b >= 1 && b <= 3) {
    // b1, b1u, b2, b2u, b3, b3u.
    run_binding(tm_vext.action_but[2 * (b - 1) + (press ? 0 : 1)], in);
    return;
  }
  // Any other button (a wheel step) runs b3.
  tm_debug(press ? in.other_button_press : in.other_button_release, static_cast<long>(b));
  run_binding(tm_vext.action_but[4], in);
}

void page_motion(Widget w, const tm_motif_page_input_t& in) {
  const tm_point16_t p = tm_vext.pixel_pos;
  if (p.x == in.last_pixel_pos->x && p.y == in.last_pixel_pos->y) return;
  *in.last_pixel_pos = p;
  if (!*in.mark_rect_done) return;
  tm_rectangle_action();
  if (tm_vext.curdrareapixmap != nullptr) {
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    tm_darea_copy_page(w, *tm_vext.curdrareapixmap, width, height, false);
  }
  XSync(tm_vext.dpy, False);
}

void page_key(const XEvent* event, const tm_motif_page_input_t& in) {
  const bool press = event->type == KeyPress;
  KeySym ks = NoSymbol;
  XKeyEvent key = event->xkey;
  if (in.unshifted_keysym) {
    ks = XLookupKeysym(&key, 0);
  } else {
    char text[504];
    XLookupString(&key, text, sizeof text - 1, &ks, nullptr);
  }
  const unsigned whole = event->xkey.state;
  const unsigned m =
      in.whole_state ? whole : whole & (ShiftMask | ControlMask | Mod1Mask | Mod5Mask);
  tm_vext.keysym = ks;
  tm_vext.state = static_cast<INTEGER32>(m);
  if (ks == XK_Caps_Lock) {
    if (in.keep_caps_lock) CapsLockState = static_cast<INTEGER32>(whole);
    return;
  }
  if (modifier_key(ks)) return;
  if (ks == XK_Return) {
    if (press) in.on_return();
    return;
  }
  const int mod = modifier_index(m);
  if (ks == XK_Up || ks == XK_Left || ks == XK_Down || ks == XK_Right) {
    tm_string_record_t* tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                     tm_vext.action_aa};
    const int k = ks == XK_Up ? 0 : ks == XK_Left ? 1 : ks == XK_Down ? 2 : 3;
    if (mod >= 0) run_binding(tables[mod][k], in);
    return;
  }
  // A Ctrl combination takes the state as the program keeps it: with the
  // whole state, Caps Lock or Num Lock engaged adds a bit and runs nothing.
  const KeySym lower = (ks >= XK_A && ks <= XK_Z) ? ks + (XK_a - XK_A) : ks;
  const bool ctrl_letter = m == ControlMask && lower >= XK_n && lower <= XK_z;
  const bool ctrl_cd = m == ControlMask && (lower == XK_c || lower == XK_d);
  const bool fkey = ks >= XK_F1 && ks <= XK_F12;
  const bool special =
      fkey || ks == XK_Escape || ks == XK_Prior || ks == XK_Next || ctrl_letter || ctrl_cd;
  if (!special) {
    XAutoRepeatOn(tm_vext.dpy);
    return;
  }
  if (press) {
    xdelayms(80);
    XSync(tm_vext.dpy, False);
    if (ctrl_letter) {
      run_binding(tm_vext.action_ck[lower - XK_n], in);
    } else if (ks == XK_Prior || ks == XK_Next) {
      // The menu and key scripts run as co-processes whose printed lines run
      // as commands; the text may be rewritten in place.
      char text[512] = {};
      snprintf(text, sizeof text, "%s", ks == XK_Prior ? in.menu_script : in.keys_script);
      in.exec(text);
    } else if (ctrl_cd) {
      // A keyword list as the handlers take it (a command's words), holding one.
      tm_string_record_t kw[30] = {};
      INTEGER16 n = 1;
      tm_copy_const(lower == XK_c ? "BYE" : "QUIT", &kw[0]);
      (lower == XK_c ? in.bye : in.quit)(&n, kw);
    } else if (fkey && mod >= 0) {
      tm_string_record_t* tables[4] = {tm_vext.action_f, tm_vext.action_fs, tm_vext.action_fc,
                                       tm_vext.action_fa};
      run_binding(tables[mod][ks - XK_F1], in);
    }
    return;
  }
  // A release: with auto-repeat the next press is queued already, and the
  // function key's release binding waits for the key's last release.
  xdelayms(5);
  XSync(tm_vext.dpy, False);
  if (!drop_queued_keys() && fkey && mod >= 0) {
    tm_string_record_t* tables[4] = {tm_vext.action_fup, tm_vext.action_fsup, tm_vext.action_fcup,
                                     tm_vext.action_faup};
    run_binding(tables[mod][ks - XK_F1], in);
  }
}

}  // namespace

void tm_motif_page_input(Widget w, const XEvent* event, const tm_motif_page_input_t& in) {
  switch (event->type) {
    case ButtonPress:
    case ButtonRelease:
      page_button(event, in);
      break;
    case MotionNotify:
      page_motion(w, in);
      break;
    case KeyPress:
    case KeyRelease:
      page_key(event, in);
      break;
    default:
      break;
  }
}

void tm_motif_drawing_page_input(const XEvent* event, const tm_motif_page_input_t& in,
                                 const char* report_as) {
  const int page = tm_darea_event_page();
  if (page < 0) return;
  Widget w = tm_vext.drawarea[page];
  XSync(tm_vext.dpy, False);
  tm_darea_pointer_position(w, report_as);
  tm_motif_page_input(w, event, in);
  XSync(tm_vext.dpy, False);
}
