// The sheet editor's Motif front-end: the drawing-page and command-entry
// callbacks.
#include <cstring>

#include <X11/keysym.h>
#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "motif_front.h"
#include "tm_picture.h"

extern int first_time_display_edit;
extern int first_time_display_context;

namespace {

void run_binding(const tm_string_record_t& b) {
  if (b.len <= 0) return;
  tm_string_record_t line = b;
  kv_process_command(&line, kv_pext.ext_arg, kv_pext.top_var);
}

// The page an event came from, or -1 when the HISTORY tab is shown.
int event_page() {
  return tm_darea_event_page();
}

void pointer_position(Widget w, bool report) {
  tm_darea_pointer_position(w, report ? "kv_drawing_area_callback_input" : nullptr);
}

// Shift 1, Control 4, Mod1 8, Mod5 128; Lock and the rest are ignored.
unsigned masked_state(unsigned state) {
  return state & (ShiftMask | ControlMask | Mod1Mask | Mod5Mask);
}

// 0 plain, 1 Shift, 2 Ctrl, 3 Alt; -1 any other combination.
int modifier_index(unsigned m) {
  if (m == 0) return 0;
  if (m == ShiftMask) return 1;
  if (m == ControlMask) return 2;
  if (m == Mod1Mask || m == Mod5Mask) return 3;
  return -1;
}

void copy_pixmap_to(Widget w) {
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  if (tm_vext.curdrareapixmap != nullptr)
    tm_darea_copy_page(w, *tm_vext.curdrareapixmap, width, height, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks of the shell.

// The menus, their tool-bar buttons and the Open, SAVE and Quit buttons are
// in menus.cpp.

// ---------------------------------------------------------------------------
// Drawing pages and command entry.

void drawing_area_callback_expose(Widget, XtPointer, XtPointer) {
  const int page = event_page();
  if (page < 0) return;
  XSync(tm_vext.dpy, False);
  Widget w = tm_vext.drawarea[page];
  XEvent ev;
  while (XCheckTypedWindowEvent(tm_vext.dpy, XtWindow(w), Expose, &ev)) {
  }
  tm_vext.curdrawarea = w;
  if (page == 1 && tm_vext.file_id_context > 0) {
    if (first_time_display_context) {
      if (tm_vext.file_id_context == tm_vext.file_id_act)
        tm_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_act));
      else
        kv_display_picture_all(tm_vext.file_id_context);
      first_time_display_context = 0;
      if (tm_vext.curdarea_object_scale[0] == 0 || first_time_display_edit) {
        tm_vext.curdarea_object_scale[0] = tm_vext.curdarea_object_scale[1];
        tm_vext.curdarea_bounds_part[0] = tm_vext.curdarea_bounds_part[1];
      }
    } else if (tm_vext.file_id_context == tm_vext.file_id_act) {
      tm_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_act));
    } else {
      kv_update_darea_context();
    }
  } else if (page == 0 && tm_vext.file_id_edit > 0) {
    if (first_time_display_edit) {
      kv_display_picture_all(tm_vext.file_id_edit);
      first_time_display_edit = 0;
      if (first_time_display_context) {
        tm_vext.curdarea_object_scale[1] = tm_vext.curdarea_object_scale[0];
        tm_vext.curdarea_bounds_part[1] = tm_vext.curdarea_bounds_part[0];
      }
    } else {
      kv_update_darea_edit();
    }
  }
  XGrabKey(tm_vext.dpy, AnyKey, AnyModifier, XtWindow(w), True, GrabModeAsync, GrabModeAsync);
  copy_pixmap_to(w);
}

void drawing_area_callback_resize(Widget, XtPointer, XtPointer) {
  const int page = event_page();
  if (page < 0) return;
  Widget w = tm_vext.drawarea[page];
  if (!tm_darea_resize_pixmaps(page)) return;
  pointer_position(w, false);
}

void drawing_area_callback_input(Widget, XtPointer, XEvent* event, Boolean*) {
  const int page = event_page();
  if (page < 0) return;
  Widget w = tm_vext.drawarea[page];
  XSync(tm_vext.dpy, False);
  pointer_position(w, true);

  switch (event->type) {
    case ButtonPress: {
      const unsigned b = event->xbutton.button;
      if (b >= 1 && b <= 3) {
        run_binding(tm_vext.action_but[2 * (b - 1)]);
      } else {
        tm_debug(" kv_drawing_area_callback_input : button %u \n", b);
        run_binding(tm_vext.action_but[4]);
      }
      break;
    }
    case ButtonRelease: {
      const unsigned b = event->xbutton.button;
      if (b >= 1 && b <= 3) {
        run_binding(tm_vext.action_but[2 * (b - 1) + 1]);
      } else {
        tm_debug(" kv_drawing_area_callback_input : button %u \n", b);
        run_binding(tm_vext.action_but[4]);
      }
      break;
    }
    case MotionNotify: {
      if (tm_vext.pixel_pos.x != kv_pext.last_pixel_pos.x ||
          tm_vext.pixel_pos.y != kv_pext.last_pixel_pos.y) {
        kv_pext.last_pixel_pos = tm_vext.pixel_pos;
        if (kv_pext.mark_rect_done) {
          tm_rectangle_action();
          copy_pixmap_to(w);
          XSync(tm_vext.dpy, False);
        }
      }
      break;
    }
    case KeyPress:
    case KeyRelease: {
      const bool press = event->type == KeyPress;
      char text[504];
      KeySym ks = NoSymbol;
      XKeyEvent key = event->xkey;
      XLookupString(&key, text, sizeof text - 1, &ks, nullptr);
      const unsigned m = masked_state(event->xkey.state);
      tm_vext.keysym = ks;
      tm_vext.state = m;
      if (ks == XK_Caps_Lock) {
        CapsLockState = static_cast<INTEGER32>(event->xkey.state);
        break;
      }
      if (ks == XK_Shift_L || ks == XK_Shift_R || ks == XK_Control_L || ks == XK_Control_R ||
          ks == XK_Num_Lock || ks == XK_Alt_L || ks == XK_Alt_R || ks == XK_Meta_L ||
          ks == XK_Meta_R || ks == XK_Mode_switch)
        break;
      if (ks == XK_Return) {
        if (press) cmd_activate_cb(tm_vext.entrycmd, nullptr, nullptr);
        break;
      }
      const int mod = modifier_index(m);
      if (ks == XK_Up || ks == XK_Left || ks == XK_Down || ks == XK_Right) {
        tm_string_record_t* tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                         tm_vext.action_aa};
        const int k = ks == XK_Up ? 0 : ks == XK_Left ? 1 : ks == XK_Down ? 2 : 3;
        if (mod >= 0) run_binding(tables[mod][k]);
        break;
      }
      const KeySym lower = (ks >= XK_A && ks <= XK_Z) ? ks + (XK_a - XK_A) : ks;
      const bool ctrl_letter = m == ControlMask && lower >= XK_n && lower <= XK_z;
      const bool ctrl_cd = m == ControlMask && (lower == XK_c || lower == XK_d);
      const bool fkey = ks >= XK_F1 && ks <= XK_F12;
      const bool special =
          fkey || ks == XK_Escape || ks == XK_Prior || ks == XK_Next || ctrl_letter || ctrl_cd;
      if (!special) {
        XAutoRepeatOn(tm_vext.dpy);
        XSync(tm_vext.dpy, False);
        break;
      }
      if (press) {
        xdelayms(80);
        XSync(tm_vext.dpy, False);
        if (ctrl_letter) {
          run_binding(tm_vext.action_ck[lower - XK_n]);
        } else if (ks == XK_Prior) {
          char cmd[tm_interp_exec_max_text + 1] = "kolvMenuDB";
          kv_exec_cmd(cmd);
        } else if (ks == XK_Next) {
          char cmd[tm_interp_exec_max_text + 1] = "kolvKeysDB";
          kv_exec_cmd(cmd);
        } else if (ctrl_cd && lower == XK_c) {
          tm_array_keyword_t kw;
          INTEGER16 n = 1;
          tm_copy_const("BYE", &kw[0]);
          kv_bye_cmd(&n, kw);
        } else if (ctrl_cd) {
          tm_array_keyword_t kw;
          INTEGER16 n = 1;
          tm_copy_const("QUIT", &kw[0]);
          kv_quit_cmd(&n, kw);
        } else if (fkey && mod >= 0) {
          tm_string_record_t* tables[4] = {tm_vext.action_f, tm_vext.action_fs, tm_vext.action_fc,
                                           tm_vext.action_fa};
          run_binding(tables[mod][ks - XK_F1]);
        }
      } else {
        xdelayms(5);
        XSync(tm_vext.dpy, False);
        int queued = 0;
        XEvent drop;
        while (XCheckTypedEvent(tm_vext.dpy, KeyPress, &drop)) ++queued;
        while (XCheckTypedEvent(tm_vext.dpy, KeyRelease, &drop)) ++queued;
        if (queued == 0 && fkey && mod >= 0) {
          tm_string_record_t* tables[4] = {tm_vext.action_fup, tm_vext.action_fsup,
                                           tm_vext.action_fcup, tm_vext.action_faup};
          run_binding(tables[mod][ks - XK_F1]);
        }
      }
      break;
    }
    default:
      break;
  }
  XSync(tm_vext.dpy, False);
}

void cmd_activate_cb(Widget, XtPointer, XtPointer) {
  tm_motif_command_activate(kv_expand_cmd, kv_process_command, kv_pext.ext_arg, kv_pext.top_var);
}
