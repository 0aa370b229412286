// The logic simulator's Motif front-end: the hooks the shell builds the
// window from, the drawing-page and command-entry callbacks.
#include <algorithm>
#include <cstring>

#include <X11/keysym.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "lusp8.h"
#include "tm_interp.h"
#include "tm_motif.h"
#include "tm_shell.h"

// The last two arguments are arrays, not single records: the callers below pass dk_ext.ext_arg and
// dk_ext.top_var, each of dk_max_param entries.
void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);

void dk_expand_cmd(tm_string_record_t* loc_str_cmd);

// While a co-process prints nothing the program keeps looking at the keys:
// Ctrl+A or Ctrl+S ends the co-process (its further output is not read),
// Ctrl+B tells that the program waits for it.
bool dk_exec_wait() {
  // Without a display there are no keys to look at, so the co-process is never ended from here.
  if (tm_vext.dpy == nullptr) return false;
  XFlush(tm_vext.dpy);
  // QueuedAfterReading takes in what has already arrived without blocking, and it does not flush,
  // which is why XFlush comes first. With nothing queued the key searches are skipped.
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
  // Text longer than tm_string_max_len is cut, not refused; the length travels in len.
  const size_t n = strnlen(text, tm_string_max_len);
  memcpy(line.char_, text, n);
  line.len = static_cast<INTEGER32>(n);
  dk_process_command(&line, dk_ext.ext_arg, dk_ext.top_var);
}

}  // namespace

// The menus of this build are empty.
#define DK_EMPTY_MENU(NN)                             \
  INTEGER32 tm_nmenu_items##NN = 0;                   \
  OpenMotif_RefMenuItem* tm_menu_items##NN = nullptr; \
  const char* tm_Menu##NN##_tooltip = "";             \
  void menu##NN##_path_cb(Widget, XtPointer, XtPointer) {}
// Token pasting keeps the leading zero, so 01 yields tm_nmenu_items01, tm_menu_items01,
// tm_Menu01_tooltip and menu01_path_cb. Numbers 06 to 10 and 20 are not defined here.
DK_EMPTY_MENU(01)
DK_EMPTY_MENU(02)
DK_EMPTY_MENU(03)
DK_EMPTY_MENU(04)
DK_EMPTY_MENU(05)
DK_EMPTY_MENU(11)
DK_EMPTY_MENU(12)
DK_EMPTY_MENU(13)
DK_EMPTY_MENU(14)
DK_EMPTY_MENU(15)
DK_EMPTY_MENU(16)
DK_EMPTY_MENU(17)
DK_EMPTY_MENU(18)
DK_EMPTY_MENU(19)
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

void tm_open_edit_window_cb(Widget, XtPointer, XtPointer) {}

// Saving and quitting go through the command interpreter, so they take the same route as Ctrl+C
// and Ctrl+D on a drawing page.
void tm_save_edit_window_cb(Widget, XtPointer, XtPointer) {
  run_line(" BYE ");
}

void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {
  run_line(" QUIT ");
}

// The Result page shows its pixmap again.
void drawing_area_callback_expose(Widget w, XtPointer, XtPointer) {
  // XtWindow gives no usable window until the widget is realized, so an early expose is dropped.
  if (w == nullptr || w != tm_vext.drawarea[0] || !XtIsRealized(w) || tm_vext.dpy == nullptr)
    return;
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  // The whole visible area is copied from the pixmap's top-left corner, whichever part was
  // exposed.
  XCopyArea(tm_vext.dpy, tm_vext.drareapixmap[0], XtWindow(w), tm_vext.our_gc, 0, 0, width, height,
            0, 0);
}
void drawing_area_callback_resize(Widget, XtPointer, XtPointer) {}

void run_binding(const tm_string_record_t& b) {
  if (b.len <= 0) return;
  // The interpreter takes a modifiable record, so it gets a copy and the stored binding stays
  // intact for the next press.
  tm_string_record_t line = b;
  dk_process_command(&line, dk_ext.ext_arg, dk_ext.top_var);
}

void pointer_to_cursor(Widget w) {
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask;
  // The position is asked of the server now, not taken from the event. When the pointer is on
  // another screen the call returns False and pixel_pos keeps its old value.
  if (!XQueryPointer(tm_vext.dpy, XtWindow(w), &root, &child, &rx, &ry, &wx, &wy, &mask)) return;
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  // A pointer outside the widget is pulled back to its border: -5 becomes 0.
  wx = std::max(0, std::min(wx, static_cast<int>(width)));
  wy = std::max(0, std::min(wy, static_cast<int>(height)));
  tm_vext.pixel_pos = {static_cast<INTEGER16>(wx), static_cast<INTEGER16>(wy)};
}

int modifier_index(unsigned int state) {
  // The mask 0x8D keeps Shift (1), Control (4), Mod1 (8) and Mod5 (0x80), so Caps Lock and Mod2,
  // usually Num Lock, do not matter: state 0x14 gives 4, hence index 2.
  const unsigned int m = state & 0x8D;
  if (m == 0) return 0;
  if (m == ShiftMask) return 1;
  if (m == ControlMask) return 2;
  if (m == Mod1Mask || m == Mod5Mask) return 3;
  // Mixed modifiers have no table: Ctrl+Shift leaves 0x05 and ends here, and callers must test for
  // -1 before indexing.
  return -1;
}

// Buttons and keys on a drawing page run their bindings; Ctrl+C runs BYE
// and Ctrl+D QUIT.
void drawing_area_callback_input(Widget w, XtPointer, XEvent* event, char*) {
  if (event == nullptr || tm_vext.dpy == nullptr) return;
  const INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) return;
  // Page and pointer position are stored before any binding runs, so that its command finds them
  // up to date.
  tm_vext.numpage = page;
  pointer_to_cursor(w);
  switch (event->type) {
    case ButtonPress:
    case ButtonRelease: {
      const unsigned int b = event->xbutton.button;
      // Press and release slots alternate: button 1 uses 0 and 1, button 2 uses 2 and 3, button 3
      // uses 4 and 5. Any other button shares button 3's pair.
      const int idx = b >= 1 && b <= 3 ? static_cast<int>(b - 1) * 2 : 4;
      run_binding(tm_vext.action_but[idx + (event->type == ButtonPress ? 0 : 1)]);
      break;
    }
    case KeyPress:
    case KeyRelease: {
      const bool press = event->type == KeyPress;
      // Index 0 asks for the unshifted symbol, so Shift+F1 still arrives as XK_F1 and the modifier
      // is judged separately from state.
      const KeySym sym = XLookupKeysym(&event->xkey, 0);
      const unsigned int state = event->xkey.state;
      const int mod = modifier_index(state);
      const bool ctrl_alone = (state & 0x8D) == ControlMask;
      if (sym == XK_Up || sym == XK_Left || sym == XK_Down || sym == XK_Right) {
        if (!press || mod < 0) break;
        const int k = sym == XK_Up ? 0 : sym == XK_Left ? 1 : sym == XK_Down ? 2 : 3;
        tm_string_record_t* tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                         tm_vext.action_aa};
        run_binding(tables[mod][k]);
        break;
      }
      // Page Up and Page Down start the menu and key scripts, whose
      // printed lines run as commands.
      if (press && (sym == XK_Prior || sym == XK_Next)) {
        xdelayms(80);
        XFlush(tm_vext.dpy);
        char text[16];
        snprintf(text, sizeof text, "%s", sym == XK_Prior ? "luspMenuDB" : "luspKeysDB");
        tm_interp_exec_cmd(text);
        break;
      }
      if (sym >= XK_F1 && sym <= XK_F12) {
        if (mod < 0) break;
        const int fn = static_cast<int>(sym - XK_F1);
        tm_string_record_t* down[4] = {tm_vext.action_f, tm_vext.action_fs, tm_vext.action_fc,
                                       tm_vext.action_fa};
        tm_string_record_t* up[4] = {tm_vext.action_fup, tm_vext.action_fsup, tm_vext.action_fcup,
                                     tm_vext.action_faup};
        // The modifier is read again at release: if Shift is let go before F1, the press ran
        // action_fs[0] but the release runs action_fup[0], not action_fsup[0].
        run_binding((press ? down : up)[mod][fn]);
        break;
      }
      if (!press || !ctrl_alone) break;
      if (sym == XK_c || sym == XK_C) {
        run_line("BYE");
      } else if (sym == XK_d || sym == XK_D) {
        run_line("QUIT");
      } else if (sym >= XK_n && sym <= XK_z) {
        // Control with n to z maps to entries 0 to 12, so Ctrl+S runs entry 5. Control with
        // another letter, apart from c and d, does nothing.
        run_binding(tm_vext.action_ck[sym - XK_n]);
      }
      break;
    }
    default:
      break;
  }
  XSync(tm_vext.dpy, False);
}

void cmd_activate_cb(Widget, XtPointer, XtPointer) {
  XSync(tm_vext.dpy, False);
  // Motif returns an allocated copy, which must be released with XtFree once its text is in the
  // record.
  char* text = XmTextFieldGetString(tm_vext.entrycmd);
  tm_string_record_t line = {};
  if (text != nullptr) {
    const size_t n = strnlen(text, 197);
    memcpy(line.char_, text, n);
    line.len = static_cast<INTEGER32>(n);
    XtFree(text);
  }
  for (int i = 0; i < line.len; ++i) {
    const unsigned char c = static_cast<unsigned char>(line.char_[i]);
    // Tabs, control codes and bytes above 126 become blanks one for one, so the length is
    // unchanged; a two-byte UTF-8 letter turns into two blanks.
    if (c < 32 || c > 126) line.char_[i] = ' ';
  }
  // The question mark must be the very last character; with a blank after it the line is run as a
  // command.
  if (line.len > 0 && line.char_[line.len - 1] == '?') {
    // A setting command completed with its present value, left for editing.
    dk_expand_cmd(&line);
    // The text field needs a terminated string. A line that fills the record gives up its last
    // character for the terminator.
    line.char_[line.len < tm_string_max_len ? line.len : tm_string_max_len - 1] = '\0';
    XmTextFieldSetString(tm_vext.entrycmd, line.char_);
  } else {
    // An empty entry is passed on too, with length 0. The field is cleared only after the command
    // returns.
    dk_process_command(&line, dk_ext.ext_arg, dk_ext.top_var);
    XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(""));
  }
  XSync(tm_vext.dpy, False);
}
