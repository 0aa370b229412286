// The logic simulator's Motif front-end: the hooks the shell builds the
// window from, the drawing-page and command-entry callbacks.
#include <cstring>

#include <X11/keysym.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "lusp8.h"
#include "tm_interp.h"
#include "tm_motif.h"
#include "tm_shell.h"

void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);

namespace {

void run_line(const char* text) {
  tm_string_record_t line = {};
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

void tm_save_edit_window_cb(Widget, XtPointer, XtPointer) {
  run_line(" BYE ");
}

void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {
  run_line(" QUIT ");
}

// The Result page shows its pixmap again.
void drawing_area_callback_expose(Widget w, XtPointer, XtPointer) {
  if (w == nullptr || w != tm_vext.drawarea[0] || !XtIsRealized(w) || tm_vext.dpy == nullptr)
    return;
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  XCopyArea(tm_vext.dpy, tm_vext.drareapixmap[0], XtWindow(w), tm_vext.our_gc, 0, 0, width, height,
            0, 0);
}
void drawing_area_callback_resize(Widget, XtPointer, XtPointer) {}

// Ctrl+C runs BYE and Ctrl+D runs QUIT.
void drawing_area_callback_input(Widget, XtPointer, XEvent* event, char*) {
  if (event == nullptr || event->type != KeyPress) return;
  const KeySym ks = XLookupKeysym(&event->xkey, 0);
  if ((event->xkey.state & ControlMask) == 0) return;
  if (ks == XK_c || ks == XK_C) run_line("BYE");
  if (ks == XK_d || ks == XK_D) run_line("QUIT");
}

void cmd_activate_cb(Widget, XtPointer, XtPointer) {
  XSync(tm_vext.dpy, False);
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
    if (c < 32 || c > 126) line.char_[i] = ' ';
  }
  dk_process_command(&line, dk_ext.ext_arg, dk_ext.top_var);
  XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(""));
  XSync(tm_vext.dpy, False);
}
