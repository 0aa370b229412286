// The logic simulator's Motif front-end: the hooks the shell builds the
// window from, the drawing-page and command-entry callbacks.
#include <algorithm>
#include <cstring>

#include <X11/keysym.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "command_table.h"
#include "front_end.h"
#include "lusp8.h"
#include "lusp_cmd.h"
#include "lusp_context.h"
#include "tm_interp.h"
#include "tm_motif.h"
#include "tm_platform.h"
#include "tm_shell.h"

// While a co-process prints nothing the program keeps looking at the keys:
// Ctrl+A or Ctrl+S ends the co-process (its further output is not read),
// Ctrl+B tells that the program waits for it.
bool dk_exec_wait() {
  if (tm_vext.dpy == nullptr) return false;
  XFlush(tm_vext.dpy);
  if (XEventsQueued(tm_vext.dpy, QueuedAfterReading) == 0) return false;
  if (tm_find_event(KeyPress, 'a', ControlMask) || tm_find_event(KeyPress, 's', ControlMask)) {
    tm_interp_show("# !! Exec BREAKED Request : the command's output is not read further ");
    return true;
  }
  if (tm_find_event(KeyPress, 'b', ControlMask))
    tm_interp_show("# !! Exec STATUS : waiting for the command's output ");
  return false;
}

// Co-process lines act at the base point.
void dk_exec_at_base_point() {
  tm_vext.obj_pos = tm_vext.base_point;
}

namespace {

void run_line(const char* text) {
  tm_string_record_t line = {};
  const size_t n = strnlen(text, tm_string_max_len);
  memcpy(line.char_, text, n);
  line.len = static_cast<INTEGER32>(n);
  dk_process_command(&line, dk_ext.ext_arg, dk_ext.top_var);
}

}  // namespace

// The menus the shell builds no menu for (the others: menus.cpp).
#define DK_EMPTY_MENU(NN)                             \
  INTEGER32 tm_nmenu_items##NN = 0;                   \
  OpenMotif_RefMenuItem* tm_menu_items##NN = nullptr; \
  const char* tm_Menu##NN##_tooltip = "";             \
  void menu##NN##_path_cb(Widget, XtPointer, XtPointer) {}
DK_EMPTY_MENU(04)
DK_EMPTY_MENU(05)
DK_EMPTY_MENU(21)
DK_EMPTY_MENU(22)
DK_EMPTY_MENU(23)
DK_EMPTY_MENU(24)
DK_EMPTY_MENU(25)
DK_EMPTY_MENU(26)
DK_EMPTY_MENU(27)
DK_EMPTY_MENU(28)
DK_EMPTY_MENU(29)
DK_EMPTY_MENU(30)
DK_EMPTY_MENU(31)
DK_EMPTY_MENU(32)
DK_EMPTY_MENU(33)
#undef DK_EMPTY_MENU

// A page shows its pixmap again (the CONTEXT page draws its sheet at its
// first expose); keys typed over a page reach the input handler.
void drawing_area_callback_expose(Widget, XtPointer, XtPointer) {
  const int page = tm_darea_event_page();
  if (page < 0 || tm_vext.dpy == nullptr) return;
  Widget w = tm_vext.drawarea[page];
  if (w == nullptr || !XtIsRealized(w)) return;
  XSync(tm_vext.dpy, False);
  tm_vext.numpage = page;
  tm_vext.curdrawarea = w;
  XGrabKey(tm_vext.dpy, AnyKey, AnyModifier, XtWindow(w), True, GrabModeAsync, GrabModeAsync);
  XEvent ev;
  while (XCheckTypedWindowEvent(tm_vext.dpy, XtWindow(w), Expose, &ev)) {
  }
  if (page == 1) {
    tm_vext.curdrareapixmap = dk_context_pixmap();
    return dk_expose_context(w);
  }
  tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  tm_darea_copy_page(w, tm_vext.drareapixmap[0], width, height, false);
}

void dk_copy_page_in_view() {
  const int page = tm_vext.numpage;
  if ((page != 0 && page != 1) || tm_vext.dpy == nullptr || !tm_vext.init_done) return;
  Widget w = tm_vext.drawarea[page];
  if (w == nullptr || !XtIsRealized(w)) return;
  // The pixmap of the sheet now on the CONTEXT page (a command may have
  // changed it), or the result page's.
  tm_vext.curdrawarea = w;
  tm_vext.curdrareapixmap = page == 1 ? dk_context_pixmap() : &tm_vext.drareapixmap[0];
  if (*tm_vext.curdrareapixmap == 0) return;
  tm_darea_copy_page(w, *tm_vext.curdrareapixmap, 0, 0, true);
}

// New pixmaps of the new size; the following expose draws.
void drawing_area_callback_resize(Widget, XtPointer, XtPointer) {
  const int page = tm_darea_event_page();
  if (page < 0 || tm_vext.dpy == nullptr) return;
  tm_vext.numpage = page;
  if (!tm_darea_resize_pixmaps(page)) return;
  if (page == 1) tm_vext.curdrareapixmap = dk_context_pixmap();
  tm_darea_pointer_position(tm_vext.drawarea[page], nullptr);
}

void run_binding(const tm_string_record_t& b) {
  if (b.len <= 0) return;
  tm_string_record_t line = b;
  dk_process_command(&line, dk_ext.ext_arg, dk_ext.top_var);
}

int modifier_index(unsigned int state) {
  const unsigned int m = state & 0x8D;
  if (m == 0) return 0;
  if (m == ShiftMask) return 1;
  if (m == ControlMask) return 2;
  if (m == Mod1Mask || m == Mod5Mask) return 3;
  return -1;
}

// Takes the key events still queued out of the queue; true when there was one.
bool drop_queued_keys() {
  bool any = false;
  XEvent ev;
  while (XCheckMaskEvent(tm_vext.dpy, KeyPressMask | KeyReleaseMask, &ev)) any = true;
  return any;
}

// Buttons, keys and pointer motion on a drawing page: the buttons, arrows,
// function keys and Ctrl letters run their bindings, Ctrl+C runs BYE and
// Ctrl+D QUIT, PageUp and PageDown run the menu and key co-processes; while
// a rectangle is marked the rubber band follows the pointer.
void drawing_area_callback_input(Widget w, XtPointer, XEvent* event, char*) {
  if (event == nullptr || tm_vext.dpy == nullptr) return;
  const int page = tm_darea_event_page();
  if (page < 0) return;
  tm_vext.curdrawarea = w;
  tm_vext.curdrareapixmap = page == 1 ? dk_context_pixmap() : &tm_vext.drareapixmap[0];
  tm_darea_pointer_position(w, "dk_drawing_area_callback_input");
  switch (event->type) {
    case ButtonPress:
    case ButtonRelease: {
      const unsigned int b = event->xbutton.button;
      const bool press = event->type == ButtonPress;
      if (b < 1 || b > 3)
        tm_debug(press
                     ? "Debug : dk_drawing_area_callback_input :  ButtonPress N0 button = %ld \n"
                     : "Debug : dk_drawing_area_callback_input : ButtonRelease  N0 button = %ld \n",
                 static_cast<long>(b));
      // b1, b1u, b2, b2u, b3, b3u; any other button (a wheel step) runs b3.
      const int idx = b >= 1 && b <= 3 ? static_cast<int>(b - 1) * 2 + (press ? 0 : 1) : 4;
      run_binding(tm_vext.action_but[idx]);
      break;
    }
    case MotionNotify:
      if (tm_vext.pixel_pos.x != dk_ext.last_pixel_pos.x ||
          tm_vext.pixel_pos.y != dk_ext.last_pixel_pos.y) {
        dk_ext.last_pixel_pos = tm_vext.pixel_pos;
        if (dk_ext.mark_rect_done) {
          tm_rectangle_action();
          Dimension width = 0, height = 0;
          XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
          tm_darea_copy_page(w, *tm_vext.curdrareapixmap, width, height, false);
          XSync(tm_vext.dpy, False);
        }
      }
      break;
    case KeyPress:
    case KeyRelease: {
      const bool press = event->type == KeyPress;
      const KeySym sym = XLookupKeysym(&event->xkey, 0);
      const unsigned int state = event->xkey.state & 0x8D;
      tm_vext.keysym = static_cast<INTEGER32>(sym);
      tm_vext.state = static_cast<INTEGER32>(state);
      const int mod = modifier_index(state);
      const bool ctrl_alone = state == ControlMask;
      const bool letter_nz = (sym >= XK_n && sym <= XK_z) || (sym >= XK_N && sym <= XK_Z);
      const bool letter_cd = sym == XK_c || sym == XK_C || sym == XK_d || sym == XK_D;
      if (sym == XK_Caps_Lock) {
        CapsLockState = static_cast<INTEGER32>(event->xkey.state);
        break;
      }
      if (sym == XK_Shift_L || sym == XK_Shift_R || sym == XK_Control_L || sym == XK_Control_R ||
          sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R ||
          sym == XK_Num_Lock || sym == XK_Mode_switch)
        break;
      if (sym == XK_Return) {
        if (press) cmd_activate_cb(tm_vext.entrycmd, nullptr, nullptr);
        break;
      }
      if (sym == XK_Up || sym == XK_Left || sym == XK_Down || sym == XK_Right) {
        if (mod < 0) break;
        const int k = sym == XK_Up ? 0 : sym == XK_Left ? 1 : sym == XK_Down ? 2 : 3;
        tm_string_record_t* tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                         tm_vext.action_aa};
        run_binding(tables[mod][k]);
        break;
      }
      const bool fkey = sym >= XK_F1 && sym <= XK_F12;
      if (fkey || sym == XK_Escape || sym == XK_Prior || sym == XK_Next ||
          (ctrl_alone && (letter_nz || letter_cd))) {
        if (press) {
          xdelayms(80);
          XSync(tm_vext.dpy, False);
          if (ctrl_alone && letter_nz) {
            const KeySym lower = sym >= XK_N && sym <= XK_Z ? sym + (XK_n - XK_N) : sym;
            run_binding(tm_vext.action_ck[lower - XK_n]);
          } else if (ctrl_alone && (sym == XK_c || sym == XK_C)) {
            run_line("BYE");
          } else if (ctrl_alone && (sym == XK_d || sym == XK_D)) {
            run_line("QUIT");
          } else if (sym == XK_Prior || sym == XK_Next) {
            // The menu and key scripts run as co-processes whose printed
            // lines run as commands.
            char text[16];
            snprintf(text, sizeof text, "%s", sym == XK_Prior ? "luspMenuDB" : "luspKeysDB");
            tm_interp_exec_cmd(text);
          } else if (fkey && mod >= 0) {
            tm_string_record_t* down[4] = {tm_vext.action_f, tm_vext.action_fs, tm_vext.action_fc,
                                           tm_vext.action_fa};
            run_binding(down[mod][sym - XK_F1]);
          }
        } else {
          xdelayms(5);
          XSync(tm_vext.dpy, False);
          if (!drop_queued_keys() && fkey && mod >= 0) {
            tm_string_record_t* up[4] = {tm_vext.action_fup, tm_vext.action_fsup,
                                         tm_vext.action_fcup, tm_vext.action_faup};
            run_binding(up[mod][sym - XK_F1]);
          }
        }
        break;
      }
      XAutoRepeatOn(tm_vext.dpy);
      break;
    }
    default:
      break;
  }
  XSync(tm_vext.dpy, False);
}

void cmd_activate_cb(Widget, XtPointer, XtPointer) {
  tm_motif_command_activate(dk_expand_cmd, dk_process_command, dk_ext.ext_arg, dk_ext.top_var);
}
