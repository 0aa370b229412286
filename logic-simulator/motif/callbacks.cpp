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
// Ctrl+S ends the co-process (its further output is not read), Ctrl+B
// tells that the program waits for it. A Ctrl+A stays queued: it skips the
// next line the co-process prints, and reading goes on.
bool dk_exec_wait() {
  if (tm_vext.dpy == nullptr) return false;
  XFlush(tm_vext.dpy);
  if (XEventsQueued(tm_vext.dpy, QueuedAfterReading) == 0) return false;
  if (tm_find_event(KeyPress, 's', ControlMask)) {
    tm_interp_show("# !! Exec BREAKED Request : the command's output is not read further ");
    return true;
  }
  if (tm_find_event(KeyPress, 'b', ControlMask))
    tm_interp_show("# !! Exec STATUS : waiting for the command's output ");
  return false;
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
TM_MOTIF_EMPTY_MENU(04)
TM_MOTIF_EMPTY_MENU(05)
TM_MOTIF_EMPTY_MENU(21)
TM_MOTIF_EMPTY_MENU(22)
TM_MOTIF_EMPTY_MENU(23)
TM_MOTIF_EMPTY_MENU(24)
TM_MOTIF_EMPTY_MENU(25)
TM_MOTIF_EMPTY_MENU(26)
TM_MOTIF_EMPTY_MENU(27)
TM_MOTIF_EMPTY_MENU(28)
TM_MOTIF_EMPTY_MENU(29)
TM_MOTIF_EMPTY_MENU(30)
TM_MOTIF_EMPTY_MENU(31)
TM_MOTIF_EMPTY_MENU(32)
TM_MOTIF_EMPTY_MENU(33)

// A page is drawn again into its pixmap and shown (the CONTEXT page draws
// its sheet whole at its first expose), so that an expose after a resize
// shows the page in the new pixmaps; keys typed over a page reach the input
// handler.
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
  dk_update_darea_edit();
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

// What the simulator's pages do with buttons and keys of their own: Ctrl+C
// and Ctrl+D run BYE and QUIT as command lines.
const tm_motif_page_input_t page_input = {
    dk_process_command,
    dk_ext.ext_arg,
    dk_ext.top_var,
    &dk_ext.last_pixel_pos,
    &dk_ext.mark_rect_done,
    "Debug : dk_drawing_area_callback_input :  ButtonPress N0 button = %ld \n",
    "Debug : dk_drawing_area_callback_input : ButtonRelease  N0 button = %ld \n",
    [] { cmd_activate_cb(tm_vext.entrycmd, nullptr, nullptr); },
    [](INTEGER16*, tm_string_record_t*) { run_line("BYE"); },
    [](INTEGER16*, tm_string_record_t*) { run_line("QUIT"); },
    tm_interp_exec_cmd,
    "luspMenuDB",
    "luspKeysDB",
    true,
    false,
    true,
};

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
  tm_motif_page_input(w, event, page_input);
  XSync(tm_vext.dpy, False);
}

void cmd_activate_cb(Widget, XtPointer, XtPointer) {
  tm_motif_command_activate(dk_expand_cmd, dk_process_command, dk_ext.ext_arg, dk_ext.top_var);
}
