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

// How the sheet editor draws its pages.
const tm_darea_drawers_t page_drawers = {
    &first_time_display_edit,
    &first_time_display_context,
    kv_display_picture_all,
    kv_update_darea_edit,
    kv_update_darea_context,
    true,
    true,
};

void drawing_area_callback_expose(Widget, XtPointer, XtPointer) {
  const int page = tm_darea_event_page();
  if (page < 0) return;
  XSync(tm_vext.dpy, False);
  Widget w = tm_vext.drawarea[page];
  XEvent ev;
  while (XCheckTypedWindowEvent(tm_vext.dpy, XtWindow(w), Expose, &ev)) {
  }
  tm_vext.curdrawarea = w;
  tm_darea_draw_exposed(page, page_drawers);
  XGrabKey(tm_vext.dpy, AnyKey, AnyModifier, XtWindow(w), True, GrabModeAsync, GrabModeAsync);
  copy_pixmap_to(w);
}

void drawing_area_callback_resize(Widget, XtPointer, XtPointer) {
  const int page = tm_darea_event_page();
  if (page < 0) return;
  Widget w = tm_vext.drawarea[page];
  if (!tm_darea_resize_pixmaps(page)) return;
  tm_darea_pointer_position(w, nullptr);
}

// What the sheet editor's pages do with buttons and keys of their own.
const tm_motif_page_input_t page_input = {
    kv_process_command,
    kv_pext.ext_arg,
    kv_pext.top_var,
    &kv_pext.last_pixel_pos,
    &kv_pext.mark_rect_done,
    " kv_drawing_area_callback_input : button %ld \n",
    " kv_drawing_area_callback_input : button %ld \n",
    [] { cmd_activate_cb(tm_vext.entrycmd, nullptr, nullptr); },
    kv_bye_cmd,
    kv_quit_cmd,
    kv_exec_cmd,
    "kolvMenuDB",
    "kolvKeysDB",
    false,
    false,
    true,
};

void drawing_area_callback_input(Widget, XtPointer, XEvent* event, Boolean*) {
  tm_motif_drawing_page_input(event, page_input, "kv_drawing_area_callback_input");
}

void cmd_activate_cb(Widget, XtPointer, XtPointer) {
  tm_motif_command_activate(kv_expand_cmd, kv_process_command, kv_pext.ext_arg, kv_pext.top_var);
}
