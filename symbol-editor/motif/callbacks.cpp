// The symbol editor's Motif callbacks: the command entry's (Return runs or
// completes its line) and the drawing pages' expose, resize and input (keys,
// buttons and pointer motion run their bindings).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <X11/keysym.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "brim6.h"
#include "front_end.h"
#include "tm_motif.h"
#include "tm_picture.h"

// The EDIT (CONTEXT) page has not been drawn by an expose yet.
int first_time_display_edit = 1;
int first_time_display_context = 1;

// ---------------------------------------------------------------------------
// Commands from the front-end.

namespace brim_motif {

void display_sync() {
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

void run_line(const char* text) {
  tm_interp_run_text(text, bm_process_command, bm_pext.ext_arg, bm_pext.top_var);
}

void one_word(const char* w, void (*handler)(INTEGER16*, bm_array_keyword_t)) {
  bm_array_keyword_t kw;
  tm_copy_const(w, &kw[0]);
  INTEGER16 n = 1;
  handler(&n, kw);
}

}  // namespace brim_motif

namespace {

using brim_motif::display_sync;
using brim_motif::one_word;

// The line of the command entry, for Return in the entry and on a page: the
// display is synchronised; the entry's text (traced on standard output when
// `trace`) is taken whole or refused (tm_interp_take_typed); a text ending in "?" is
// completed and put back into the entry, any other is run with the
// top-level tables and the entry emptied.
void entry_line(bool trace) {
  display_sync();
  char* text = XmTextFieldGetString(tm_vext.entrycmd);
  if (text == nullptr) return;
  if (trace) printf(" cmd_activate_cb :  New Brim Commande Entry contents: %s\n", text);
  // Used whole (a UTF-8 name included) or refused, naming it: a line
  // longer than 197 characters or holding a control character.
  tm_string_record_t line;
  const bool taken = tm_interp_take_typed(text, 197, &line);
  XtFree(text);
  if (!taken) {
    if (tm_vext.entrycmd != nullptr) XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(""));
  } else if (line.len > 0 && line.char_[line.len - 1] == '?') {
    bm_expand_cmd(&line);
    line.char_[line.len] = '\0';
    XmTextFieldSetString(tm_vext.entrycmd, line.char_);
  } else {
    bm_process_command(&line, bm_pext.ext_arg, bm_pext.top_var);
    if (tm_vext.entrycmd != nullptr) XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(""));
  }
}

}  // namespace

void bm_cmd_activate_cb(Widget w, XtPointer, XtPointer) {
  entry_line(true);
  XmProcessTraversal(w, XmTRAVERSE_NEXT_TAB_GROUP);
  display_sync();
  xdelayms(50);
}

void cmd_activate_cb(Widget w, XtPointer c, XtPointer d) {
  bm_cmd_activate_cb(w, c, d);
}

// ---------------------------------------------------------------------------
// Drawing pages.

namespace {

void copy_page_to_window() {
  if (tm_vext.curdrawarea == nullptr || tm_vext.curdrareapixmap == nullptr) return;
  if (!XtIsRealized(tm_vext.curdrawarea)) return;
  Dimension w = 0, h = 0;
  XtVaGetValues(tm_vext.curdrawarea, XmNwidth, &w, XmNheight, &h, nullptr);
  tm_darea_copy_page(tm_vext.curdrawarea, *tm_vext.curdrareapixmap, w, h, false);
}

}  // namespace

// How the symbol editor draws its pages: a symbol's picture with the
// crosses of its components.
const tm_darea_drawers_t page_drawers = {
    &first_time_display_edit,
    &first_time_display_context,
    [](INTEGER32 file_id) {
      tm_display_picture_all(static_cast<uint8_t>(file_id));
      bm_display_comp_crosses(static_cast<tm_file_index_t>(file_id));
    },
    bm_update_darea_edit,
    bm_update_darea_context,
    false,
    false,
};

void bm_drawing_area_callback_expose(Widget w, XtPointer, XtPointer) {
  display_sync();
  const INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) return;
  tm_vext.numpage = page;
  tm_darea_select_pixmap(page);
  XEvent ev;
  while (XCheckWindowEvent(tm_vext.dpy, XtWindow(w), ExposureMask, &ev)) {
  }
  tm_darea_draw_exposed(page, page_drawers);
  XGrabKey(tm_vext.dpy, AnyKey, AnyModifier, XtWindow(w), True, GrabModeAsync, GrabModeAsync);
  copy_page_to_window();
}

void drawing_area_callback_expose(Widget w, XtPointer c, XtPointer d) {
  bm_drawing_area_callback_expose(w, c, d);
}

namespace {

void pointer_to_cursor(Widget w) {
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask;
  if (!XQueryPointer(tm_vext.dpy, XtWindow(w), &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    printf("!!! Error XQueryPointer  : bm_drawing_area_callback_input \n");
    return;
  }
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  wx = std::max(0, std::min(wx, static_cast<int>(width)));
  wy = std::max(0, std::min(wy, static_cast<int>(height)));
  tm_vext.pixel_pos = {static_cast<INTEGER16>(wx), static_cast<INTEGER16>(wy)};
  tm_darea_pixel_to_obj2d(&tm_vext.pixel_pos, &tm_vext.obj_pos, &bm_status);
}

}  // namespace

void bm_drawing_area_callback_resize(Widget w, XtPointer, XtPointer) {
  display_sync();
  const INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) return;
  tm_vext.numpage = page;
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  if (width != tm_vext.bitmap_size.xmax || height != tm_vext.bitmap_size.ymax) {
    if (width > 0 && height > 0) {
      for (Pixmap& pm : tm_vext.drareapixmap) XFreePixmap(tm_vext.dpy, pm);
      tm_darea_forget_shown();
      XSetForeground(tm_vext.dpy, tm_vext.our_gc, BlackPixel(tm_vext.dpy, tm_vext.scrid));
      const unsigned depth = static_cast<unsigned>(DefaultDepth(tm_vext.dpy, tm_vext.scrid));
      for (Pixmap& pm : tm_vext.drareapixmap) {
        pm = XCreatePixmap(tm_vext.dpy, tm_vext.root, width, height, depth);
        XFillRectangle(tm_vext.dpy, pm, tm_vext.our_gc, 0, 0, width, height);
      }
      tm_darea_select_pixmap(page);
      tm_vext.curdarea_pixel_bounds = {0, 0, width, height};
      tm_vext.bitmap_size = {0, 0, width, height};
    }
  }
  if (XtIsRealized(w)) pointer_to_cursor(w);
}

void drawing_area_callback_resize(Widget w, XtPointer c, XtPointer d) {
  bm_drawing_area_callback_resize(w, c, d);
}

namespace {

// What the symbol editor's pages do with buttons and keys of their own:
// Return runs the entry's line without tracing it; a Ctrl combination takes
// the whole modifier state.
const tm_motif_page_input_t page_input = {
    bm_process_command,
    bm_pext.ext_arg,
    bm_pext.top_var,
    &bm_pext.last_pixel_pos,
    &bm_pext.mark_rect_done,
    "Debug : bm_drawing_area_callback_input :  ButtonPress N0 button = %ld \n",
    "Debug : bm_drawing_area_callback_input : ButtonRelease  N0 button = %ld \n",
    [] {
      entry_line(false);
      if (tm_vext.entrycmd != nullptr)
        XmProcessTraversal(tm_vext.entrycmd, XmTRAVERSE_NEXT_TAB_GROUP);
      display_sync();
      xdelayms(50);
    },
    bm_bye_cmd,
    bm_quit_cmd,
    [](char* text) { bm_exec_cmd(text); },
    "brimMenuDB",
    "brimKeysDB",
    true,
    true,
    true,
};

}  // namespace

void bm_drawing_area_callback_input(Widget w, XtPointer, XEvent* event, Boolean*) {
  const INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) {
    display_sync();
    return;
  }
  display_sync();
  tm_vext.numpage = page;
  tm_darea_select_pixmap(page);
  pointer_to_cursor(w);
  tm_motif_page_input(tm_vext.curdrawarea, event, page_input);
  display_sync();
}

void drawing_area_callback_input(Widget w, XtPointer c, XEvent* e, Boolean* cont) {
  bm_drawing_area_callback_input(w, c, e, cont);
}
