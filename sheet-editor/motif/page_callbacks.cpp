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

// The page an event came from, or -1 when the HISTORY tab is shown.
int event_page() {
  return tm_darea_event_page();
}

void pointer_position(Widget w, bool report) {
  tm_darea_pointer_position(w, report ? "kv_drawing_area_callback_input" : nullptr);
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
  const int page = event_page();
  if (page < 0) return;
  Widget w = tm_vext.drawarea[page];
  XSync(tm_vext.dpy, False);
  pointer_position(w, true);

  tm_motif_page_input(w, event, page_input);
  XSync(tm_vext.dpy, False);
}

void cmd_activate_cb(Widget, XtPointer, XtPointer) {
  tm_motif_command_activate(kv_expand_cmd, kv_process_command, kv_pext.ext_arg, kv_pext.top_var);
}
