// The symbol editor's Motif front-end: the hooks the shell reads (title,
// buttons, menus), start-up and shut-down, the command entry, the drawing
// pages' expose, resize and input, the file dialogs and the quick message.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/keysym.h>
#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "brim6.h"
#include "tm_motif.h"
#include "tm_picture.h"

// ---------------------------------------------------------------------------
// State of the front-end.

char top_window_title[512] = "Symbol Editor BRIM  ";
// Together with bm_cur_symbol_name this holds the last pick in the file dialog: for
// /lib/nand/symbol.tm, file_ok puts /lib here and nand in the name. Both are written before the
// access checks, so they change even when the pick is then refused.
char bm_cur_dir[512] = ".";
char bm_cur_symbol_name[512] = "NewSh";
// Shared text buffer of the quick message: a caller fills it first, then calls
// bm_set_quick_message, which takes no argument and shows whatever stands here.
char bm_error_message[2048] = "";
// Stays 1 until the expose handler has drawn the edit page once with a file open. That first
// drawing shows the whole picture; later exposes repaint at the scale already set.
int first_time_display_edit = 1;
int first_time_display_context = 1;
tm_string_record_t init_do_file;

// Declared ahead because the menu tables below take the addresses of these callbacks before their
// bodies appear.
void OpenFileSelExistingSymbol_cb(Widget w, XtPointer client, XtPointer call);
void bm_ActivateFileSelExistingSymbol_cb(Widget w, XtPointer client, XtPointer call);
void bm_SaveExistingSymbol_cb(Widget w, XtPointer client, XtPointer call);
void CheckSymbol_cb(Widget w, XtPointer client, XtPointer call);
void OnAbout_cb(Widget w, XtPointer client, XtPointer call);
void OnHelpQo(Widget w, XtPointer client, XtPointer call);
void bm_set_quick_message();

namespace {

void quit_cb(Widget, XtPointer, XtPointer) {
  motif_main_quit();
}

// Entries of the File menu in display order, closed by an all-null entry. The count in
// tm_nmenu_items01 leaves that last entry out, so adding or removing an item here means changing
// the count as well.
OpenMotif_RefMenuItem bm_menu_items01[] = {
    {"/File/Open Symb",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     OpenFileSelExistingSymbol_cb,
     {nullptr, nullptr, nullptr}},
    {"/File/_sep1",
     &xmSeparatorGadgetClass,
     0,
     nullptr,
     nullptr,
     nullptr,
     {nullptr, nullptr, nullptr}},
    {"/File/Get Symb",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     bm_ActivateFileSelExistingSymbol_cb,
     {nullptr, nullptr, nullptr}},
    {"/File/_sep1",
     &xmSeparatorGadgetClass,
     0,
     nullptr,
     nullptr,
     nullptr,
     {nullptr, nullptr, nullptr}},
    {"/File/Save",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     bm_SaveExistingSymbol_cb,
     {nullptr, nullptr, nullptr}},
    {"/File/_sep2",
     &xmSeparatorGadgetClass,
     0,
     nullptr,
     nullptr,
     nullptr,
     {nullptr, nullptr, nullptr}},
    {"/File/Quit",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     quit_cb,
     {nullptr, nullptr, nullptr}},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr}},
};
// One item and the null entry; tm_nmenu_items02 must stay equal to the number of real items.
OpenMotif_RefMenuItem bm_menu_items02[] = {
    {"/Options/Check Symbol",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     CheckSymbol_cb,
     {nullptr, nullptr, nullptr}},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr}},
};
// Two buttons and a separator, which is why tm_nmenu_items03 is 3: separators count as items, the
// null entry does not.
OpenMotif_RefMenuItem bm_menu_items03[] = {
    {"/Help/About",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     OnAbout_cb,
     {nullptr, nullptr, nullptr}},
    {"/Help/_sep1",
     &xmSeparatorGadgetClass,
     0,
     nullptr,
     nullptr,
     nullptr,
     {nullptr, nullptr, nullptr}},
    {"/Help/Help",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     OnHelpQo,
     {nullptr, nullptr, nullptr}},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr}},
};

// Only traces to standard output which menu was touched; the items do their work through their own
// callbacks in the tables.
void menu_path_trace(int nn, Widget w) {
  printf("\nDebug : bm_menu%02d_path_cb  Widget :%p   \n", nn, static_cast<void*>(w));
}

}  // namespace

void bm_menu01_path_cb(Widget w, XtPointer, XtPointer) {
  menu_path_trace(1, w);
}
void bm_menu02_path_cb(Widget w, XtPointer, XtPointer) {
  menu_path_trace(2, w);
}
void bm_menu03_path_cb(Widget w, XtPointer, XtPointer) {
  menu_path_trace(3, w);
}

// The shell's hooks.
INTEGER32 tm_nmenu_items01 = 7;
// The shell reaches each menu through a set of names that differ only in the two-digit number:
// count, table, tooltip and path callback.
OpenMotif_RefMenuItem* tm_menu_items01 = bm_menu_items01;
const char* tm_Menu01_tooltip = " Menu to Load Symbol , to Save, To Quit ...";
void menu01_path_cb(Widget w, XtPointer c, XtPointer d) {
  bm_menu01_path_cb(w, c, d);
}
INTEGER32 tm_nmenu_items02 = 1;
OpenMotif_RefMenuItem* tm_menu_items02 = bm_menu_items02;
const char* tm_Menu02_tooltip = " Menu to Check Symbol   ...";
void menu02_path_cb(Widget w, XtPointer c, XtPointer d) {
  bm_menu02_path_cb(w, c, d);
}
INTEGER32 tm_nmenu_items03 = 3;
OpenMotif_RefMenuItem* tm_menu_items03 = bm_menu_items03;
const char* tm_Menu03_tooltip = " Menu to Help    ...";
void menu03_path_cb(Widget w, XtPointer c, XtPointer d) {
  bm_menu03_path_cb(w, c, d);
}

// Defines the four hooks of a menu without items: count 0, null table, empty tooltip and a
// callback that does nothing. The number is pasted into the names as text, so 04 must keep its
// leading zero to give tm_nmenu_items04.
#define BM_EMPTY_MENU(NN)                             \
  INTEGER32 tm_nmenu_items##NN = 0;                   \
  OpenMotif_RefMenuItem* tm_menu_items##NN = nullptr; \
  const char* tm_Menu##NN##_tooltip = "";             \
  void menu##NN##_path_cb(Widget, XtPointer, XtPointer) {}
BM_EMPTY_MENU(04)
BM_EMPTY_MENU(05)
BM_EMPTY_MENU(11)
BM_EMPTY_MENU(12)
BM_EMPTY_MENU(13)
BM_EMPTY_MENU(14)
BM_EMPTY_MENU(15)
BM_EMPTY_MENU(16)
BM_EMPTY_MENU(17)
BM_EMPTY_MENU(18)
BM_EMPTY_MENU(19)
BM_EMPTY_MENU(21)
BM_EMPTY_MENU(22)
BM_EMPTY_MENU(23)
BM_EMPTY_MENU(24)
BM_EMPTY_MENU(25)
BM_EMPTY_MENU(26)
BM_EMPTY_MENU(27)
BM_EMPTY_MENU(28)
BM_EMPTY_MENU(29)
BM_EMPTY_MENU(30)
BM_EMPTY_MENU(31)
BM_EMPTY_MENU(32)
BM_EMPTY_MENU(33)
#undef BM_EMPTY_MENU

char tm_button02_label[] = "SAVE";
const char* tm_button02_tooltip = "Quit & Save Edit  Symbol";

// The toolbar button and the File menu share one path, so a change to the open dialog reaches
// both.
void tm_open_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  OpenFileSelExistingSymbol_cb(w, c, d);
}
// Ends in the BYE command through bm_SaveExistingSymbol_cb, exactly as File/Save does.
void tm_save_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  bm_SaveExistingSymbol_cb(w, c, d);
}
void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {
  motif_main_quit();
}

// ---------------------------------------------------------------------------
// Commands from the front-end.

namespace {

// Sends a text through the full command interpreter, as if it had been typed, with the start-up
// arguments and top-level variables in reach.
void run_line(const char* text) {
  bm_line line(text);
  bm_process_command(&line.r, bm_pext.ext_arg, bm_pext.top_var);
}

// Runs the command bound to a key or button. An empty record means nothing is bound and is
// skipped. The interpreter takes a pointer it may write through, so it gets a copy and the stored
// binding stays as it was.
void run_binding(const tm_string_record_t& b) {
  if (b.len <= 0) return;
  tm_string_record_t line = b;
  bm_process_command(&line, bm_pext.ext_arg, bm_pext.top_var);
}

// Flushes the requests and waits until the server has handled them. False keeps the queued events,
// so no input is lost. Without an open display it does nothing.
void display_sync() {
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

// Calls a command handler directly, past the interpreter. Only kw[0] is filled and the count is 1,
// so a handler called this way must not read further keywords.
void one_word(const char* w, void (*handler)(INTEGER16*, bm_array_keyword_t)) {
  bm_array_keyword_t kw;
  tm_copy_const(w, &kw[0]);
  INTEGER16 n = 1;
  handler(&n, kw);
}

// Steps 1 to 3 of the command entry.
void entry_line(bool trace) {
  // Shared by the entry field's own callback and by Return pressed on a drawing page; trace only
  // controls the line printed to the output.
  display_sync();
  char* text = XmTextFieldGetString(tm_vext.entrycmd);
  if (text == nullptr) return;
  if (trace) printf(" cmd_activate_cb :  New Brim Commande Entry contents: %s\n", text);
  tm_string_record_t line;
  // At most 197 characters are taken over into the fixed-size record; a longer entry is cut there,
  // not refused.
  tm_copy_string(text, static_cast<INTEGER32>(std::min<size_t>(std::strlen(text), 197)), &line);
  tm_rest_string(&line);
  // Motif hands out an allocated copy of the field, which the caller must free; the record holds
  // its own characters by now.
  XtFree(text);
  // A trailing question mark asks for expansion instead of execution: the expanded line goes back
  // into the field for the user to go on with, and nothing is run.
  if (line.len > 0 && line.char_[line.len - 1] == '?') {
    bm_expand_cmd(&line);
    // The record carries a length, while the Motif call needs a terminated string, so the zero is
    // set at the new length after the expansion.
    line.char_[line.len] = '\0';
    XmTextFieldSetString(tm_vext.entrycmd, line.char_);
  } else {
    bm_process_command(&line, bm_pext.ext_arg, bm_pext.top_var);
    // The field is cleared only after the command has run, and the widget pointer is tested again
    // because the command ran in between.
    if (tm_vext.entrycmd != nullptr) XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(""));
  }
}

}  // namespace

void bm_cmd_activate_cb(Widget w, XtPointer, XtPointer) {
  // The command runs before the focus moves on to the next tab group; the sync and the short pause
  // then let the server catch up.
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

// Copies the current page's pixmap to its window, at the window's present size. The early returns
// cover the time before a page has been selected and before the widget has a window to copy to.
void copy_page_to_window() {
  if (tm_vext.curdrawarea == nullptr || tm_vext.curdrareapixmap == nullptr) return;
  if (!XtIsRealized(tm_vext.curdrawarea)) return;
  Dimension w = 0, h = 0;
  XtVaGetValues(tm_vext.curdrawarea, XmNwidth, &w, XmNheight, &h, nullptr);
  tm_darea_copy_page(tm_vext.curdrawarea, *tm_vext.curdrareapixmap, w, h, false);
}

// Points the current drawing area and pixmap at a page. Pixmap 0 belongs to the edit page; the
// context page uses 1, 2 or 3 depending on whether its file is the edited, the activated or the
// viewed one. If no slot matches, the former pixmap stays selected.
void select_pixmap(int page) {
  tm_vext.curdrawarea = tm_vext.drawarea[page];
  if (page == 0) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  } else if (tm_vext.file_id_context == tm_vext.file_id_edit) {
    // This test comes first, so it wins when several slots hold the same number. After start-up
    // the edit and context slots are equal, and the context page therefore begins with pixmap 1.
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[1];
  } else if (tm_vext.file_id_context == tm_vext.file_id_act) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[2];
  } else if (tm_vext.file_id_context == tm_vext.file_id_views) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[3];
  }
}

}  // namespace

// Draws the visible page into its pixmap and then copies it to the window. The first expose of a
// page shows the whole picture; later ones go through repaint and keep the scale. Tabs other than
// 0 and 1 are not drawing pages and are left alone.
void bm_drawing_area_callback_expose(Widget w, XtPointer, XtPointer) {
  display_sync();
  const INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) return;
  tm_vext.numpage = page;
  select_pixmap(page);
  XEvent ev;
  // Takes the remaining expose events of this window off the queue: the whole page is redrawn
  // below, so one pass serves them all.
  while (XCheckWindowEvent(tm_vext.dpy, XtWindow(w), ExposureMask, &ev)) {
  }
  if (page == 0 && tm_vext.file_id_edit > 0) {
    if (first_time_display_edit) {
      tm_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_edit));
      bm_display_comp_crosses(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
      first_time_display_edit = 0;
      // If the context page has not been drawn yet, it inherits the scale and bounds just worked
      // out, so it does not keep an unset scale. repaint refuses to draw a page whose scale is 0.
      if (first_time_display_context) {
        tm_vext.curdarea_object_scale[1] = tm_vext.curdarea_object_scale[0];
        tm_vext.curdarea_bounds_part[1] = tm_vext.curdarea_bounds_part[0];
      }
    } else {
      bm_update_darea_edit();
    }
  } else if (page == 1 && tm_vext.file_id_context > 0) {
    // Mirror of the edit branch: whichever page is shown first passes its scale and bounds to the
    // other.
    if (first_time_display_context) {
      tm_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_context));
      bm_display_comp_crosses(static_cast<tm_file_index_t>(tm_vext.file_id_context));
      first_time_display_context = 0;
      if (first_time_display_edit) {
        tm_vext.curdarea_object_scale[0] = tm_vext.curdarea_object_scale[1];
        tm_vext.curdarea_bounds_part[0] = tm_vext.curdarea_bounds_part[1];
      }
    } else {
      bm_update_darea_context();
    }
  }
  // Passive grab of every key with any modifiers on the drawing window. It needs an existing
  // window, which an expose guarantees, and the asynchronous modes keep pointer and keyboard
  // events flowing during the grab.
  XGrabKey(tm_vext.dpy, AnyKey, AnyModifier, XtWindow(w), True, GrabModeAsync, GrabModeAsync);
  // Comes last because the drawing above goes to the pixmap; the window shows it only after this
  // copy.
  copy_page_to_window();
}

void drawing_area_callback_expose(Widget w, XtPointer c, XtPointer d) {
  bm_drawing_area_callback_expose(w, c, d);
}

namespace {

// Sets pixel_pos from the real pointer position and derives obj_pos, the same point in drawing
// coordinates. When the query fails, as it does with the pointer on another screen, both keep
// their former values.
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
  // The pointer may lie outside the widget, for instance during a drag. With a width of 800, -5
  // becomes 0 and 900 becomes 800.
  wx = std::max(0, std::min(wx, static_cast<int>(width)));
  wy = std::max(0, std::min(wy, static_cast<int>(height)));
  tm_vext.pixel_pos = {static_cast<INTEGER16>(wx), static_cast<INTEGER16>(wy)};
  tm_darea_pixel_to_obj2d(&tm_vext.pixel_pos, &tm_vext.obj_pos, &bm_status);
}

}  // namespace

// Replaces all the page pixmaps when the drawing area changes size. The new ones are only filled
// with black here; the picture comes back with a later repaint.
void bm_drawing_area_callback_resize(Widget w, XtPointer, XtPointer) {
  display_sync();
  const INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) return;
  tm_vext.numpage = page;
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  if (width != tm_vext.bitmap_size.xmax || height != tm_vext.bitmap_size.ymax) {
    // The X server rejects a pixmap of zero width or height, so in that case the old pixmaps and
    // the old bitmap_size are kept.
    if (width > 0 && height > 0) {
      // Every pixmap is replaced, not just the visible one, because all pages share the single
      // bitmap_size recorded below.
      for (Pixmap& pm : tm_vext.drareapixmap) XFreePixmap(tm_vext.dpy, pm);
      tm_darea_forget_shown();
      XSetForeground(tm_vext.dpy, tm_vext.our_gc, BlackPixel(tm_vext.dpy, tm_vext.scrid));
      const unsigned depth = static_cast<unsigned>(DefaultDepth(tm_vext.dpy, tm_vext.scrid));
      for (Pixmap& pm : tm_vext.drareapixmap) {
        pm = XCreatePixmap(tm_vext.dpy, tm_vext.root, width, height, depth);
        XFillRectangle(tm_vext.dpy, pm, tm_vext.our_gc, 0, 0, width, height);
      }
      // Selected again after the new pixmaps exist, so that drawing goes to the one that belongs
      // to the visible page.
      select_pixmap(page);
      tm_vext.curdarea_pixel_bounds = {0, 0, width, height};
      // Recorded last; the comparison at the top uses it to skip a resize that changes nothing.
      tm_vext.bitmap_size = {0, 0, width, height};
    }
  }
  if (XtIsRealized(w)) pointer_to_cursor(w);
}

void drawing_area_callback_resize(Widget w, XtPointer c, XtPointer d) {
  bm_drawing_area_callback_resize(w, c, d);
}

namespace {

// Drops the queued key events; answers how many there were.
int drop_queued_keys() {
  // XCheckMaskEvent takes an event off the queue if there is one and does not wait, so the loop
  // ends as soon as no key event is left. The events dropped here never reach the input handler.
  int n = 0;
  XEvent ev;
  while (XCheckMaskEvent(tm_vext.dpy, KeyPressMask | KeyReleaseMask, &ev)) ++n;
  return n;
}

// Turns the modifier state into an index for the binding tables: 0 plain, 1 Shift, 2 Ctrl, 3 Alt
// (Mod1 or Mod5), and -1 for a combination. Callers must test for -1 before indexing.
int modifier_index(unsigned int state) {
  // The mask keeps Shift (1), Ctrl (4), Mod1 (8) and Mod5 (0x80) and drops the rest, so Caps Lock
  // does not disturb a binding. Shift with Mod2 is 0x11, which masks to 1 and gives Shift; Ctrl
  // with Shift is 5 and gives -1.
  const unsigned int m = state & 0x8D;
  if (m == 0) return 0;
  if (m == ShiftMask) return 1;
  if (m == ControlMask) return 2;
  if (m == Mod1Mask || m == Mod5Mask) return 3;
  return -1;
}

}  // namespace

// Turns mouse and key events on a drawing page into commands. Page, pixmap and cursor position are
// brought up to date before the event is looked at, because the commands it starts work from that
// shared state.
void bm_drawing_area_callback_input(Widget w, XtPointer, XEvent* event, Boolean*) {
  const INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) {
    display_sync();
    return;
  }
  display_sync();
  tm_vext.numpage = page;
  select_pixmap(page);
  pointer_to_cursor(w);
  switch (event->type) {
    case ButtonPress:
    case ButtonRelease: {
      const bool press = event->type == ButtonPress;
      const unsigned int b = event->xbutton.button;
      int idx = 4;  // button 3
      if (b >= 1 && b <= 3) {
        // Each button has two neighbouring slots, press then release: button 2 gives 2, so its
        // press runs action_but[2] and its release action_but[3]. Numbers outside 1 to 3 keep the
        // preset 4, the pair of button 3.
        idx = static_cast<int>(b - 1) * 2;
      } else {
        tm_debug(press
                     ? "Debug : bm_drawing_area_callback_input :  ButtonPress N0 button = %ld \n"
                     : "Debug : bm_drawing_area_callback_input : ButtonRelease  N0 button = %ld \n",
                 static_cast<long>(b));
      }
      run_binding(tm_vext.action_but[idx + (press ? 0 : 1)]);
      break;
    }
    case MotionNotify: {
      const tm_point16_t p = tm_vext.pixel_pos;
      // Motion events that stay on the same pixel are ignored, which spares needless redrawing of
      // the rectangle.
      if (p.x != bm_pext.last_pixel_pos.x || p.y != bm_pext.last_pixel_pos.y) {
        bm_pext.last_pixel_pos = p;
        if (bm_pext.mark_rect_done) {
          tm_rectangle_action();
          // The rectangle step is followed at once by a copy to the window, so that the user sees
          // it follow the pointer.
          copy_page_to_window();
          display_sync();
        }
      }
      break;
    }
    case KeyPress:
    case KeyRelease: {
      const bool press = event->type == KeyPress;
      // Index 0 asks for the unshifted symbol, so a letter key arrives as lower case whatever the
      // Shift state; the modifiers are judged separately from the state.
      const KeySym sym = XLookupKeysym(&event->xkey, 0);
      const unsigned int state = event->xkey.state;
      tm_vext.keysym = sym;
      tm_vext.state = state;
      const int mod = modifier_index(state);
      // A Ctrl combination takes the whole state: with Caps Lock or Num Lock
      // engaged it carries one more bit and runs nothing.
      const bool ctrl_alone = state == ControlMask;
      if (sym == XK_Caps_Lock) {
        CapsLockState = static_cast<INTEGER32>(state);
        break;
      }
      // A modifier key on its own runs nothing; it only counts through the state of the key
      // pressed with it.
      if (sym == XK_Shift_L || sym == XK_Shift_R || sym == XK_Control_L || sym == XK_Control_R ||
          sym == XK_Num_Lock || sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L ||
          sym == XK_Meta_R || sym == XK_Mode_switch)
        break;
      if (press && sym == XK_Return) {
        // Return on the drawing page runs what stands in the command entry, so the user need not
        // move the focus there first.
        entry_line(false);
        if (tm_vext.entrycmd != nullptr)
          XmProcessTraversal(tm_vext.entrycmd, XmTRAVERSE_NEXT_TAB_GROUP);
        display_sync();
        xdelayms(50);
        break;
      }
      if (sym == XK_Up || sym == XK_Left || sym == XK_Down || sym == XK_Right) {
        // Fixed order of the arrow tables: Up 0, Left 1, Down 2, Right 3. Shift with Left thus
        // reads action_as[1].
        const int k = sym == XK_Up ? 0 : sym == XK_Left ? 1 : sym == XK_Down ? 2 : 3;
        tm_string_record_t* tables[4] = {tm_vext.action_a, tm_vext.action_as, tm_vext.action_ac,
                                         tm_vext.action_aa};
        if (mod >= 0) run_binding(tables[mod][k]);
        break;
      }
      const bool fkey = sym >= XK_F1 && sym <= XK_F12;
      // The function key symbols are consecutive, so F1 gives 0 and F5 gives 4; the tables are
      // indexed from 0.
      const int fn = fkey ? static_cast<int>(sym - XK_F1) : 0;
      const bool letter = (sym >= XK_a && sym <= XK_z);
      // Stays 0 for anything but a letter, so none of the Ctrl comparisons below can match by
      // accident.
      const char upper = letter ? static_cast<char>('A' + (sym - XK_a)) : 0;
      if (press) {
        if (fkey) {
          xdelayms(80);
          display_sync();
          tm_string_record_t* tables[4] = {tm_vext.action_f, tm_vext.action_fs, tm_vext.action_fc,
                                           tm_vext.action_fa};
          // The modifier picks the table and the key picks the slot: Ctrl with F3 runs
          // action_fc[2]. A modifier combination gives -1 and runs nothing.
          if (mod >= 0) run_binding(tables[mod][fn]);
        } else if (ctrl_alone && upper == 'C') {
          xdelayms(80);
          // Calls the handler directly, so Ctrl-C does the same as File/Save.
          one_word("BYE", bm_bye_cmd);
        } else if (ctrl_alone && upper == 'D') {
          xdelayms(80);
          one_word("QUIT", bm_quit_cmd);
        } else if (ctrl_alone && upper >= 'N' && upper <= 'Z') {
          xdelayms(80);
          display_sync();
          // Only N to Z can be bound with Ctrl, and the table starts at N: Ctrl-P is slot 2. C and
          // D lie outside this range and keep their fixed commands.
          run_binding(tm_vext.action_ck[upper - 'N']);
        } else if (sym == XK_Prior) {
          xdelayms(80);
          bm_exec_cmd("brimMenuDB");
        } else if (sym == XK_Next) {
          xdelayms(80);
          bm_exec_cmd("brimKeysDB");
        } else if (sym == XK_Escape) {
          xdelayms(80);
        } else {
          XAutoRepeatOn(tm_vext.dpy);
        }
      } else {
        // The keys whose press was handled above. Their release clears the key events that piled
        // up meanwhile; any other key only has auto-repeat switched on.
        const bool filtered = fkey || sym == XK_Escape || sym == XK_Prior || sym == XK_Next ||
                              (ctrl_alone && upper >= 'N' && upper <= 'Z') ||
                              (ctrl_alone && (upper == 'C' || upper == 'D'));
        if (sym == XK_Return) break;
        if (filtered) {
          xdelayms(5);
          display_sync();
          // A key held down sends release and press in pairs, so a release with more key events
          // behind it is taken as a repeat. Holding F5 leaves a press in the queue and nothing
          // runs; the final release finds the queue empty and runs action_fup[4].
          const int queued = drop_queued_keys();
          if (fkey && queued == 0) {
            tm_string_record_t* tables[4] = {tm_vext.action_fup, tm_vext.action_fsup,
                                             tm_vext.action_fcup, tm_vext.action_faup};
            if (mod >= 0) run_binding(tables[mod][fn]);
          }
        } else {
          XAutoRepeatOn(tm_vext.dpy);
        }
      }
      break;
    }
    default:
      break;
  }
  display_sync();
}

void drawing_area_callback_input(Widget w, XtPointer c, XEvent* e, Boolean* cont) {
  bm_drawing_area_callback_input(w, c, e, cont);
}

// ---------------------------------------------------------------------------
// Menus and dialogs.

void bm_set_quick_message() {
  Arg args[2];
  XmString msg = XmStringCreateLocalized(bm_error_message);
  XtSetArg(args[0], XmNmessageString, msg);
  XtSetArg(args[1], XmNdefaultButtonType, XmDIALOG_OK_BUTTON);
  Widget d =
      XmCreateInformationDialog(tm_vext.top_window, const_cast<char*>("Quick_Message"), args, 2);
  // The dialog keeps its own copy of the compound string, so this one is freed right after
  // creation.
  XmStringFree(msg);
  // The message only informs, so Cancel and Help are taken out and OK is left as the single
  // answer.
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  XtManageChild(d);
  // Pops up the shell around the message box without a grab, so the rest of the editor stays
  // usable while the message is shown.
  XtPopup(XtParent(d), XtGrabNone);
}

void CheckSymbol_cb(Widget, XtPointer, XtPointer) {
  // Goes through the interpreter as a typed command would, unlike Save, which calls its handler
  // directly.
  run_line(" CHECK SYMbol ");
}

void OnAbout_cb(Widget, XtPointer, XtPointer) {
  snprintf(bm_error_message, sizeof bm_error_message, " BRIM : the symbol editor of VELUMORA \n\n");
  bm_set_quick_message();
}

void OnHelpQo(Widget, XtPointer, XtPointer) {
  tm_string_record_t cmd;
  tm_copy_const("qo", &cmd);
  tm_system(&cmd);
}

void bm_SaveExistingSymbol_cb(Widget, XtPointer, XtPointer) {
  one_word("BYE", bm_bye_cmd);
}

namespace {

// Common end of both file dialogs. It splits the chosen path into symbol directory, parent and
// name, checks the rights, and then runs a view command or, with activate set, an activation. Each
// refusal shows a quick message and runs no command.
void file_ok(Widget, XtPointer client, XtPointer call, bool activate) {
  (void)client;
  display_sync();
  auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
  char* path = nullptr;
  // A selection that cannot be turned into plain text is dropped without a message.
  if (cbs == nullptr || !XmStringGetLtoR(cbs->value, XmFONTLIST_DEFAULT_TAG, &path) ||
      path == nullptr)
    return;
  char cwd[512] = "";
  if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
  printf(" current dir : %s\n selected : %s\n", cwd, path);
  std::string sel(path);
  XtFree(path);
  // The symbol directory, made absolute; the working directory is not
  // changed, so that the edit file and every path given before keep their
  // meaning (a relative edit directory would otherwise be saved elsewhere).
  const size_t slash = sel.rfind('/');
  // The symbol is the directory that holds the chosen file: /lib/nand/symbol.tm gives /lib/nand,
  // and a name without a slash gives the working directory.
  std::string dir = slash == std::string::npos ? std::string(".") : sel.substr(0, slash);
  // A file directly under the root, such as /symbol.tm, leaves an empty string before its slash,
  // which has to mean the root itself.
  if (dir.empty()) dir = "/";
  if (dir[0] != '/') {
    char abs[PATH_MAX];
    // If the path cannot be resolved, the relative form is kept and the checks below decide about
    // it.
    if (realpath(dir.c_str(), abs) != nullptr) dir = abs;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const size_t s2 = dir.rfind('/');
  // Three cases: no slash gives the working directory, a slash at position 0 gives the root, and
  // otherwise the part before the last slash, so /lib/nand gives /lib.
  const std::string parent = s2 == std::string::npos ? std::string(".")
                             : s2 == 0               ? std::string("/")
                                                     : dir.substr(0, s2);
  const std::string name = s2 == std::string::npos ? dir : dir.substr(s2 + 1);
  // The precision cuts the text to 504 characters, which fits the 512-byte buffer with its closing
  // zero.
  snprintf(bm_cur_dir, sizeof bm_cur_dir, "%.504s", parent.c_str());
  snprintf(bm_cur_symbol_name, sizeof bm_cur_symbol_name, "%.504s", name.c_str());
  auto fail = [&](const char* msg) {
    snprintf(bm_error_message, sizeof bm_error_message, "%s", msg);
    bm_set_quick_message();
    display_sync();
  };
  char msg[2048];
  // Viewing asks for write permission on the parent and on the symbol directory; activating only
  // needs to read and search the parent.
  const int rights = activate ? (R_OK | X_OK) : (R_OK | W_OK | X_OK);
  if (access(parent.c_str(), rights) != 0 || (!activate && access(dir.c_str(), rights) != 0)) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on '%s'...you can not  edit the Symbol '%s' "
             "\n\n",
             parent.c_str(), name.c_str());
    return fail(msg);
  }
  const std::string link = dir + "/symbol.tm";
  // Existence is tested apart from the permissions below, so that a directory that is no symbol
  // gets its own message.
  if (access(link.c_str(), F_OK) != 0) {
    snprintf(msg, sizeof msg, " !! Error ... '%s' is Not a Symbol '%s' \n\n", parent.c_str(),
             name.c_str());
    return fail(msg);
  }
  if (access(link.c_str(), R_OK | W_OK) != 0) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on files under  '%s'... Please Unprotec all "
             "files + dir \n\n",
             name.c_str());
    return fail(msg);
  }
  printf(" Open an Existing    Directory +  Symbol    Schem Path=%s, basename=%s\n\n\n",
         parent.c_str(), name.c_str());
  if (!activate) {
    // The page in use when the dialog is confirmed decides where the symbol opens: page 0 as the
    // edited symbol, otherwise in the context page.
    run_line(
        (std::string(tm_vext.numpage == 0 ? " VIEw SYMbol Edit " : " VIEw SYMBol Context ") + dir)
            .c_str());
  } else if (tm_vext.numpage == 1) {
    // Activation is accepted only with the context page current; on another page the user is told
    // to switch.
    run_line(("Activate Symb  " + dir).c_str());
  } else {
    fail(" !! Error ... Invalid Page ...\n   please Switch to Context Page ...\n\n");
  }
  display_sync();
  xdelayms(50);
}

void OpenOKExistingSymbol_cb(Widget w, XtPointer c, XtPointer d) {
  file_ok(w, c, d, false);
}

void ActivateOKExistingSymbol_cb(Widget w, XtPointer c, XtPointer d) {
  file_ok(w, c, d, true);
}

// Builds a new file dialog on each call; the two users differ only in the callback they attach to
// OK.
void file_dialog(XtCallbackProc ok) {
  Arg args[2];
  XmString pattern = XmStringCreateLocalized(const_cast<char*>("*/symbol.tm"));
  XtSetArg(args[0], XmNpattern, pattern);
  XtSetArg(args[1], XmNresizePolicy, XmRESIZE_NONE);
  Widget d = XmCreateFileSelectionDialog(tm_vext.top_window, const_cast<char*>("filesb"), args, 2);
  XmStringFree(pattern);
  XtUnmanageChild(XmFileSelectionBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  // Greys out the filter field, so the user cannot type over the pattern set above.
  XtSetSensitive(XmFileSelectionBoxGetChild(d, XmDIALOG_FILTER_TEXT), False);
  XtAddCallback(d, XmNokCallback, ok, nullptr);
  // Makes the dialog disappear by itself when a button such as OK is used, so the callback need
  // not close it.
  XtVaSetValues(d, XmNautoUnmanage, True, nullptr);
  XtManageChild(d);
}

}  // namespace

void OpenFileSelExistingSymbol_cb(Widget, XtPointer, XtPointer) {
  file_dialog(OpenOKExistingSymbol_cb);
}

void bm_ActivateFileSelExistingSymbol_cb(Widget, XtPointer, XtPointer) {
  file_dialog(ActivateOKExistingSymbol_cb);
}

// ---------------------------------------------------------------------------
// Start-up and shut-down.

void initialize() {
  tm_debug("######   BRIM  version OpenMotif 3.04  20avril 2014   ###### \n");
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  tm_string_record_t dir;
  // Argument 2 is the symbol directory; it names the window, the session file and the file opened
  // below.
  tm_get_arg(2, &dir, status);
  tm_interp_empty_params(bm_pext.ext_arg);
  tm_interp_empty_params(bm_pext.top_var);
  // The start values of the arguments and file slots.
  bm_pext.obj_ptr1 = {0, 0};
  bm_pext.obj_ptr2 = {0, 0};
  bm_pext.nb_of_ext_arg = 0;
  tm_iext.do_ind = 0;
  tm_vext.file_id_edit = 0;
  tm_vext.file_id_context = 0;
  tm_vext.file_id_act = 0;
  tm_vext.file_id_views = 0;
  tm_iext.file_id_cur = 0;

  std::string window_name = "brim  " + std::string(dir.char_, static_cast<size_t>(dir.len));
  tm_point16_t size;
  INTEGER32 planes = 0;
  STATUS_T st{};
  tm_init(window_name.c_str(), &size, &planes, &st);
  // The failure is added to num_errors, which finalize prints at the end of the run.
  if (st.all != tm_operation_ok) {
    ++tm_vext.num_errors;
    tm_debug("!!!  init tm package impossible \n");
    tm_set_status(tm_code_file_data_invalid, &st);
  }

  // The session file lies inside the symbol directory: its name is that directory followed by
  // /current_session.
  tm_copy_line(&dir, &tm_vext.cursessname);
  tm_concat_const("/current_session", &tm_vext.cursessname);
  bool ok = false;
  tm_popen_file(&tm_vext.cursessname, 'w', false, &tm_vext.cursessfile, &ok);
  if (!ok) {
    ++tm_vext.num_errors;
    printf("!!! ( initialize ) impossible to open current_session_file  : \"%.*s\"\n",
           tm_vext.cursessname.len, tm_vext.cursessname.char_);
    tm_debug("!!! ( initialize ) impossible to open current_session_file  : \"%.*s\"\n",
             tm_vext.cursessname.len, tm_vext.cursessname.char_);
    tm_set_status(tm_code_file_data_invalid, &st);
  }

  // The symbol first, so that the key-binding file and the initial command
  // file find it open.
  tm_string_record_t type;
  tm_copy_const("symbol", &type);
  tm_file_index_t slot = 0;
  tm_file_open(&dir, &type, &slot, &st);
  tm_check(&st);
  tm_vext.file_id_edit = slot;
  tm_iext.file_id_cur = slot;
  // Both pages start on the same file slot, so the context page shows the edited symbol until
  // another one is put there.
  tm_vext.file_id_context = slot;
  bm_pext.disp_pic_area = false;
  bm_pext.pt_pic_area1 = {0, 0};
  bm_pext.pt_pic_area2 = {0, 0};
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(slot, &primary, &st);
  // No primary object means the file has no drawing yet, so a new one is set up; an existing
  // drawing only has its fixed bits set.
  if (primary == 0) {
    bm_setup_new_apfile(&st);
  } else {
    bm_set_fixed_bits(slot);
  }

  bm_init_menu_action();

  // Argument 3 names the initial command file. What follows it, arguments 4 to 33, becomes its
  // parameters: k = 1 reads argument 4 into ext_arg[0].
  tm_get_arg(3, &init_do_file, status);
  bm_pext.nb_of_ext_arg = 0;
  if (init_do_file.len > 0) {
    for (int k = 1; k <= 30; ++k) {
      tm_string_record_t a;
      tm_get_arg(static_cast<INTEGER16>(3 + k), &a, status);
      // The first empty argument ends the list, so nb_of_ext_arg counts an unbroken run from slot
      // 0.
      if (a.len <= 0) break;
      bm_pext.ext_arg[k - 1] = a;
      ++bm_pext.nb_of_ext_arg;
    }
  }

  INTEGER16 comp = 0, fam = 0;
  bm_inq_first_comp_id(slot, &fam, &comp, &bm_status);
  // An id outside 1 to the file's highest means there is no component to edit; the origin then
  // falls back to a fixed point, and edit_comp_id 0 marks the absence.
  if (comp < 1 || comp > bm_id_max(slot)) {
    tm_vext.edit_comp_id = 0;
    bm_pext.object_cur_origin = {100000, 100000};
  } else {
    tm_vext.edit_comp_id = comp;
    tm_inq_object_origin(slot, comp, &bm_pext.object_cur_origin);
  }
  // The cursor position starts at the chosen origin, so there is a defined point before the first
  // pointer event.
  tm_vext.obj_pos = bm_pext.object_cur_origin;
  tm_inq_snap_state(slot, &tm_iext.snap_state, &bm_status);
  tm_cursor_set_pattern(1, &bm_status);
  const char* dname = tm_slot_dirname(slot);
  // The title names the directory of the opened slot; when none is known, the title is left as it
  // was.
  if (dname != nullptr && dname[0] != '\0') {
    char title[1100];
    snprintf(title, sizeof title, "%s%s", top_window_title, dname);
    XtVaSetValues(tm_vext.top_window, XmNtitle, title, nullptr);
    display_sync();
  }
}

void finalize() {
  tm_debug(" finalize : end of run \n");
  printf("\n\n  finalize   !!!!  \n");
  STATUS_T st{};
  // The edited file is closed first and by the file layer, which is told through save_to_do
  // whether to save. The loop below must then skip its slot.
  if (tm_vext.file_id_edit > 0)
    tm_file_close(static_cast<tm_file_index_t>(tm_vext.file_id_edit), bm_pext.save_to_do, &st);
  const int used = tm_vext.num_file_open;
  // Slot numbers run from 1 while filear is indexed from 0, so slot k is filear[k - 1]. A count
  // outside 1 to 31 skips the loop.
  if (used >= 1 && used <= 31) {
    for (int k = 1; k <= used; ++k) {
      if (k == tm_vext.file_id_edit) continue;
      tm_file_io_rec_t& s = tm_vext.filear[k - 1];
      tm_debug(" finalize : slot %d version_found %d\n", k, s.version_found ? 1 : 0);
      if (s.version_found && s.file_io_id != nullptr) {
        fflush(s.file_io_id);
        fclose(s.file_io_id);
        // Cleared so that later code cannot use or close the stream again.
        s.file_io_id = nullptr;
      }
    }
  }
  tm_terminate(&st);
  // The debug file is closed after tm_terminate, so it is still open for anything written during
  // that call.
  if (tm_vext.debugfile != nullptr) {
    fflush(tm_vext.debugfile);
    fclose(tm_vext.debugfile);
    tm_vext.debugfile = nullptr;
  }
  printf("\n -- brim  execution complete...");
  printf(tm_vext.num_errors <= 1 ? "%d error, " : "%d errors, ", tm_vext.num_errors);
  printf(tm_iext.num_warnings <= 1 ? "%d warning --\n" : "%d warnings --\n", tm_iext.num_warnings);
  printf(tm_vext.check_data_done == 2 ? "          check data done . "
                                      : "          check data not done . ");
  printf("\n\n");
  // The totals reach the output before the process group is ended.
  fflush(stdout);
}

// ---------------------------------------------------------------------------
// Page repaint: the flavour hooks of the shared commands in this flavour.

void bm_display_comp_crosses(tm_file_index_t f) {
  // Draws a cross at the absolute origin of each live component. An unused slot or a file without
  // a primary object draws nothing, so callers need not test first.
  if (f < 1) return;
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, &bm_status);
  if (primary < 1) return;
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const tm_pointreal_t o = bm_abs_origin(f, comp);
    tm_display_cross(&o, &bm_status);
  });
}

namespace {

// Redraws the current page from a file slot: clears it, draws the primary object, then the
// component crosses on top. With refit unset the page must already have a scale. It draws on the
// current page, so numpage must match the file passed in.
void repaint(INTEGER32 file_id, bool refit) {
  // A scale of 0 means the page has not been displayed yet; its first expose sets the scale, and
  // until then a plain repaint has nothing to go by.
  if (!refit && tm_vext.curdarea_object_scale[tm_vext.numpage == 1 ? 1 : 0] == 0) return;
  if (!tm_vext.display_on || !tm_vext.init_done) return;
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  if (file_id < 1) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(file_id);
  tm_clear_darea(&bm_status);
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, &bm_status);
  if (primary < 1 || primary > bm_id_max(f)) tm_set_status(tm_code_object_id_invalid, &bm_status);
  tm_display_object(f, primary, 0, !refit, true, false, &bm_status);
  tm_display_half_cross(&tm_vext.base_point, &bm_status);
  bm_display_comp_crosses(f);
  tm_display_half_cross(&tm_vext.base_point, &bm_status);
}

}  // namespace

// Repaints whichever drawing page is current, at its present scale; other pages are left alone.
void bm_repaint_current() {
  if (tm_vext.numpage == 0)
    bm_update_darea_edit();
  else if (tm_vext.numpage == 1)
    bm_update_darea_context();
}

void bm_update_darea_edit() {
  repaint(tm_vext.file_id_edit, false);
}

void bm_update_darea_context() {
  repaint(tm_vext.file_id_context, false);
}

// Same file as bm_update_darea_edit, but with refit set, so it also works on a page that has no
// scale yet.
void bm_expose_darea_edit() {
  repaint(tm_vext.file_id_edit, true);
}

void bm_expose_darea_context() {
  repaint(tm_vext.file_id_context, true);
}

void bm_update_basept_edit_cmd() {
  if (!tm_vext.display_on) return;
  tm_display_half_cross(&tm_vext.base_point, &bm_status);
  tm_display_half_cross(&tm_vext.base_point, &bm_status);
}

// Moves the pointer to a drawing position. pixel_pos is updated on the way, so the stored cursor
// and the pointer on the screen agree.
void bm_warp_pointer(tm_pointreal_t p) {
  if (!tm_vext.init_done || tm_vext.dpy == nullptr) return;
  tm_darea_pt_real_to_pixel(&p, &tm_vext.pixel_pos, &bm_status);
  tm_cursor_set_position(tm_vext.pixel_pos, &bm_status);
}

void bm_draw_half_cross(tm_pointreal_t p) {
  if (tm_vext.display_on) tm_display_half_cross(&p, &bm_status);
}

// Adds one new object to the edit page without clearing it. On the context page, or before the
// edit page has a scale, nothing is drawn.
void bm_draw_new_object(tm_file_index_t f, INTEGER16 id) {
  if (tm_vext.numpage == 0 && tm_vext.display_on && tm_vext.curdarea_object_scale[0] != 0)
    tm_display_object(f, id, 0, true, true, false, &bm_status);
}

void bm_draw_picture(tm_file_index_t f, const tm_boundsreal_t* area) {
  if (!tm_vext.init_done || tm_vext.dpy == nullptr) return;
  // A null area asks for the whole picture; otherwise the two opposite corners of the area bound
  // what is shown.
  if (area == nullptr)
    tm_display_picture_all(static_cast<uint8_t>(f));
  else
    tm_display_picture_area(static_cast<uint8_t>(f), {area->xmin, area->ymin},
                            {area->xmax, area->ymax});
}

void bm_draw_link(tm_file_index_t f, INTEGER16 owner, INTEGER16 prop) {
  if (tm_vext.init_done && tm_vext.dpy != nullptr) tm_display_link(f, owner, prop, 0, &bm_status);
}

void bm_end_main_loop() {
  motif_main_quit();
}

// Fixed answer of this flavour to a question of the shared commands; it depends on no state.
bool bm_page_word_any_case() {
  return false;
}

// ---------------------------------------------------------------------------
// The handlers of this flavour whose bodies are shared.

#define BM_SHARED(NAME)                                              \
  void bm_##NAME##_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) { \
    bm_##NAME##_run(nkeyword, kw);                                   \
  }
// Each entry defines bm_NAME_cmd as a plain forward to bm_NAME_run, so a change of behaviour
// belongs in the shared body. A command with its own form in this flavour must be left out of the
// list, or it would be defined twice.
BM_SHARED(line_start)
BM_SHARED(line_continue)
BM_SHARED(arc_continue)
BM_SHARED(arc_stop)
BM_SHARED(add_pin)
BM_SHARED(mark)
BM_SHARED(mark_rectangle)
BM_SHARED(move)
BM_SHARED(copy)
BM_SHARED(delete)
BM_SHARED(base_point)
BM_SHARED(origin)
BM_SHARED(add_frame)
BM_SHARED(change_frame_dimension)
BM_SHARED(create_component)
BM_SHARED(edit_component)
BM_SHARED(grid_state)
BM_SHARED(grid_step)
BM_SHARED(grow_symbol)
BM_SHARED(bye)
BM_SHARED(pop)
BM_SHARED(display)
BM_SHARED(add_property)
BM_SHARED(change_prop_height)
BM_SHARED(change_prop_orientation)
BM_SHARED(change_prop_position)
BM_SHARED(change_prop_value)
BM_SHARED(edit_property)
BM_SHARED(activate_symbol)
BM_SHARED(instantiate_symbol)
BM_SHARED(change_symb_search_path)
BM_SHARED(check_symbol)
#undef BM_SHARED
