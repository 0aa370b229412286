// The tab stack's pages: page changes, clearing, taking one key event out of
// the queue, the short wait, the Motif quit, and the page and pointer
// position of a drawing-page event.
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <Xm/MessageB.h>
#include <Xm/TabStack.h>
#include <Xm/Xm.h>

#include "tm_files.h"
#include "tm_interp.h"
#include "tm_motif_internal.h"
#include "tm_status.h"
#include "tm_platform.h"
#include "tm_output.h"

// The title is the prefix in top_window_title followed directly by the slot's directory, cut at
// 1023 characters. Without a slot above 0, a directory or a prefix it returns false and the old
// title stays.
bool tm_motif_title_from_slot(INTEGER32 file_id) {
  if (file_id <= 0) return false;
  const char* dir = tm_slot_dirname(file_id);
  if (dir == nullptr || dir[0] == '\0' || top_window_title[0] == '\0') return false;
  char title[1024];
  snprintf(title, sizeof title, "%s%s", top_window_title, dir);
  XtVaSetValues(tm_vext.top_window, XmNtitle, title, nullptr);
  return true;
}

// Whatever is not one of the two drawing areas counts as page 2, also when no tab is selected. The
// HISTORY tab's child is the scrolled window around textsession, so comparing with textsession
// itself would not match.
INTEGER32 motif_tabStack_get_current_page(Widget tab_stack) {
  Widget sel = XmTabStackGetSelectedTab(tab_stack);
  if (sel != nullptr && sel == tm_vext.drawarea[0]) return 0;
  if (sel != nullptr && sel == tm_vext.drawarea[1]) return 1;
  return 2;
}

// Makes tm_vext follow the tab the user chose: page number, labels, and for a drawing page its
// widget, pixmap and window title. On HISTORY the current drawing area and pixmap stay those of
// the last drawing page.
void cb_tabstack_page_change(Widget w, XtPointer, XtPointer) {
  if (w == nullptr) return;
  INTEGER32 page = motif_tabStack_get_current_page(w);
  XSync(tm_vext.dpy, False);
  xdelayms(50);
  tm_vext.numpage = page;
  tm_darea_forget_shown();
  // Lines may have been waiting while another page was shown; they go into the text now that it
  // can be seen.
  if (page == 2) tm_motif_history_insert();
  for (int p = 0; p < 2; ++p) {
    const TabStackLabel& lab = p == page ? tabstacklabsel[p] : tabstacklab[p];
    XtVaSetValues(tm_vext.drawarea[p], XmNtabLabelString, lab.xstr, nullptr);
    XtManageChild(tm_vext.drawarea[p]);
  }
  INTEGER32 file_id = 0;
  if (page == 0) {
    tm_vext.curdrawarea = tm_vext.drawarea[0];
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
    file_id = tm_vext.file_id_edit;
  } else if (page == 1) {
    tm_vext.curdrawarea = tm_vext.drawarea[1];
    file_id = tm_vext.file_id_context;
    // The first match decides: if the CONTEXT file is 3 and both file_id_edit and file_id_act are
    // 3, pixmap 1 is taken and pixmap 2 is not considered.
    if (file_id == tm_vext.file_id_edit)
      tm_vext.curdrareapixmap = &tm_vext.drareapixmap[1];
    else if (file_id == tm_vext.file_id_act)
      tm_vext.curdrareapixmap = &tm_vext.drareapixmap[2];
    else if (file_id == tm_vext.file_id_views)
      tm_vext.curdrareapixmap = &tm_vext.drareapixmap[3];
  } else {
    // HISTORY has no file of its own, so the title stays as it is.
    return;
  }
  tm_motif_title_from_slot(file_id);
  XSync(tm_vext.dpy, False);
  xdelayms(50);
}

// Blackens the current page's pixmap over the present size of its widget. Only the pixmap changes
// here; the window shows it after the next copy. With the display off or HISTORY selected it
// returns without drawing.
void tm_clear_darea(STATUS_T* st) {
  if (!tm_vext.init_done) tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (!tm_vext.display_on || (tm_vext.numpage != 0 && tm_vext.numpage != 1)) return;
  if (tm_vext.dpy == nullptr) return;
  // A false answer means this drawing is not to be done, so the test has to stand before the
  // pixmap is touched.
  if (!tm_interp_before_drawing(static_cast<long>(*tm_vext.curdrareapixmap))) return;
  Dimension w = 0, h = 0;
  XtVaGetValues(tm_vext.drawarea[tm_vext.numpage], XmNwidth, &w, XmNheight, &h, nullptr);
  // Leaves our_gc with a black foreground, so whatever draws next has to set its own colour.
  XSetForeground(tm_vext.dpy, tm_vext.our_gc, BlackPixel(tm_vext.dpy, tm_vext.scrid));
  tm_darea_note_drawn(*tm_vext.curdrareapixmap);
  XFillRectangle(tm_vext.dpy, *tm_vext.curdrareapixmap, tm_vext.our_gc, 0, 0, w, h);
  XSync(tm_vext.dpy, False);
}

// Clears the inside of bitmap_size and spares a rim of one pixel. It takes the area from those
// bounds, not from the widget as tm_clear_darea does.
void tm_clear_window() {
  if (!tm_vext.init_done || tm_vext.dpy == nullptr || tm_vext.curdrareapixmap == nullptr) return;
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  // For bounds 0 to 1766 this gives 1764, and filling from 1 covers columns 1 to 1764, so columns
  // 0 and 1765 are kept.
  int w = b.xmax - 1 - (b.xmin + 1);
  int h = b.ymax - 1 - (b.ymin + 1);
  // A negative size must stop here, since the cast to unsigned below would turn it into a huge
  // one.
  if (w <= 0 || h <= 0) return;
  if (!tm_interp_before_drawing(static_cast<long>(*tm_vext.curdrareapixmap))) return;
  XSetForeground(tm_vext.dpy, tm_vext.our_gc, tm_vext.colorrec[0].pixel);
  tm_darea_note_drawn(*tm_vext.curdrareapixmap);
  XFillRectangle(tm_vext.dpy, *tm_vext.curdrareapixmap, tm_vext.our_gc, b.xmin + 1, b.ymin + 1,
                 static_cast<unsigned>(w), static_cast<unsigned>(h));
}

// The test XCheckIfEvent applies to each queued event; argx points to three values in the order
// type, keysym, state, as tm_take_key_event lays them out. A result of 0 leaves the event in the
// queue for others.
int tm_good_event(Display*, XEvent* event, XPointer argx) {
  if (argx == nullptr) return 0;
  const INTEGER32* block = reinterpret_cast<const INTEGER32*>(argx);
  const INTEGER32 type = block[0];
  if (type != KeyPress && type != KeyRelease) return 0;
  // Only after this is the event known to be a key event, which makes reading its xkey member
  // valid.
  if (event->type != type) return 0;
  XKeyEvent key = event->xkey;  // the lookup simplifies the state of its copy
  const unsigned int real_state = key.state;
  char buf[20];
  uint32_t sym = 0;
  int len = xlookupstring(&key, buf, sizeof buf, &sym, nullptr);
  if (len > 20) {
    tm_debug(" !!! error tm_good_event  buflen : %2d \n", len);
    tm_set_status(tm_ui_code_input_event_type_invalid, status);
  }
  // The state must match exactly: Ctrl alone is 4, but with Caps Lock engaged it is 6 and a search
  // for 4 finds nothing.
  return (static_cast<INTEGER32>(sym) == block[1] && static_cast<INTEGER32>(real_state) == block[2])
             ? 1
             : 0;
}

// The round trip first brings in events the server has already sent, so a key pressed just now is
// found. The events stay queued, because XSync is told not to discard them.
bool tm_find_event(INTEGER32 evtype, INTEGER32 keysym, INTEGER32 state) {
  if (tm_vext.dpy == nullptr) return false;
  XSync(tm_vext.dpy, False);
  if (XEventsQueued(tm_vext.dpy, QueuedAfterReading) == 0) return false;
  return tm_take_key_event(evtype, keysym, state);
}

// Does not wait: it removes the first matching event and reports true, or returns false at once.
// The event's content is dropped, and events that do not match keep their place.
bool tm_take_key_event(INTEGER32 evtype, INTEGER32 keysym, INTEGER32 state) {
  if (tm_vext.dpy == nullptr) return false;
  INTEGER32 block[3] = {evtype, keysym, state};
  XEvent ev;
  return XCheckIfEvent(tm_vext.dpy, &ev, tm_good_event, reinterpret_cast<XPointer>(block)) == True;
}

void tm_wait_sync() {
  xdelayms(100);
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

// A callback whose client data is the line to print; that string must stay valid as long as the
// callback is connected. Null prints an empty line.
void put_string(Widget, XtPointer client, XtPointer) {
  printf("%s\n", client != nullptr ? static_cast<const char*>(client) : "");
}

// Ends the program and does not return. The order counts: finalize may still write, so the flushes
// follow it, then the display is closed, and the kill comes last because nothing can run after it.
void motif_main_quit() {
  finalize();

  // Nothing the user saw may be lost: standard output, the journal and the
  // debug log reach their files before the group is ended.
  fflush(stdout);
  if (tm_vext.cursessfile != nullptr) fflush(tm_vext.cursessfile);
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);

  if (tm_vext.init_done && tm_vext.dpy != nullptr) {
    xdelayms(100);
    XSync(tm_vext.dpy, False);
    XSetCloseDownMode(tm_vext.dpy, DestroyAll);
    XSync(tm_vext.dpy, False);
    XCloseDisplay(tm_vext.dpy);
    // Functions that test dpy for null then leave the closed connection alone.
    tm_vext.dpy = nullptr;
  }

  // The whole group goes, co-processes included; only when the program leads
  // its own group, so that the shell or script that started it stays. The
  // kill runs no handler: a file still being written loses its temporary
  // file first.
  toolkit::output::discard_all();
  // Signal target 0 is the caller's whole group, this process included, so exit is reached only
  // when the program does not lead its group.
  if (getpgrp() == getpid()) kill(0, SIGKILL);
  exit(0);
}

// Also stores the page in numpage, which tm_darea_pointer_position uses to pick the scale. The -1
// for HISTORY must be tested before it is used as an index into drawarea.
int tm_darea_event_page() {
  const INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) {
    XSync(tm_vext.dpy, False);
    return -1;
  }
  tm_vext.numpage = page;
  return page;
}

// Asks the server where the pointer is now instead of taking the coordinates of the event. If the
// pointer is on another screen the query fails and both stored positions keep their old values.
void tm_darea_pointer_position(Widget w, const char* report_as) {
  Window root_ret = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(tm_vext.dpy, XtWindow(w), &root_ret, &child, &rx, &ry, &wx, &wy, &mask)) {
    if (report_as != nullptr) printf("!!! Error XQueryPointer  : %s \n", report_as);
    return;
  }
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  // The pointer can lie outside the page, for example while a button is held. With a width of 800,
  // -5 becomes 0 and 812 becomes 800.
  if (wx < 0) wx = 0;
  if (wy < 0) wy = 0;
  if (wx > width) wx = width;
  if (wy > height) wy = height;
  tm_vext.pixel_pos = {static_cast<INTEGER16>(wx), static_cast<INTEGER16>(wy)};
  if (tm_vext.curdarea_object_scale[tm_vext.numpage] != 0)
    tm_darea_pixel_to_obj2d(&tm_vext.pixel_pos, &tm_vext.obj_pos, status);
}

// Shows the text in a dialog with only an OK button and returns at once, without waiting for the
// user. A null text is shown as an empty one.
void tm_quick_message(const char* text) {
  // The debug log keeps every message shown.
  tm_debug(" Quick_Message : \"%s\"\n", text != nullptr ? text : "");
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  Widget d =
      XmCreateInformationDialog(tm_vext.top_window, const_cast<char*>("Quick_Message"), nullptr, 0);
  XmString xs = XmStringCreateLtoR(const_cast<char*>(text != nullptr ? text : ""),
                                   const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
  XtVaSetValues(d, XmNmessageString, xs, XmNdefaultButtonType, XmDIALOG_OK_BUTTON, nullptr);
  // The dialog keeps its own copy of the string, so this one can be freed.
  XmStringFree(xs);
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  XtManageChild(d);
  XtPopup(XtParent(d), XtGrabNone);
}

// Shrinks a dialog that asks for more room than the screen has and leaves a smaller one as it is.
// Call it once the children exist, since the wanted size is computed from them.
void tm_motif_fit_dialog_to_screen(Widget dialog) {
  // The room left around the dialog for a window manager's frame.
  constexpr int frame = 32;
  // A box whose resize policy is none answers a query with the size it has
  // (none yet): the size its children ask for is asked under another policy.
  unsigned char policy = XmRESIZE_NONE;
  XtVaGetValues(dialog, XmNresizePolicy, &policy, nullptr);
  XtVaSetValues(dialog, XmNresizePolicy, XmRESIZE_ANY, nullptr);
  XtWidgetGeometry wanted = {};
  XtQueryGeometry(dialog, nullptr, &wanted);
  XtVaSetValues(dialog, XmNresizePolicy, policy, nullptr);
  Screen* screen = XtScreen(dialog);
  Dimension border_width = 0;
  XtVaGetValues(dialog, XmNborderWidth, &border_width, nullptr);
  const int border = 2 * border_width;
  // On a screen 1080 high with a border of 1, the height may reach 1080 - 32 - 2 = 1046. The lower
  // limit of 1 avoids a size of zero, which Xt does not accept.
  const int max_width = std::max(1, WidthOfScreen(screen) - frame - border);
  const int max_height = std::max(1, HeightOfScreen(screen) - frame - border);
  // A size in the answer counts only when its bit in request_mode is set.
  if ((wanted.request_mode & CWWidth) != 0 && wanted.width > max_width)
    XtVaSetValues(dialog, XmNwidth, static_cast<Dimension>(max_width), nullptr);
  if ((wanted.request_mode & CWHeight) != 0 && wanted.height > max_height)
    XtVaSetValues(dialog, XmNheight, static_cast<Dimension>(max_height), nullptr);
}

// Only builds the message for a choice that tm_motif_chosen_directory refused; showing it is left
// to the caller. A name of up to 150 characters appears whole, a longer one is cut there and
// marked with dots.
std::string tm_motif_chosen_directory_refusal(const std::string& selected) {
  const std::string shown = selected.size() > 150 ? selected.substr(0, 150) + " ..." : selected;
  return " !! Error ... '" + shown +
         "' : the directory can not be found or its path is longer than 504 characters : "
         "nothing is run \n\n";
}

// Drops the last component of the selection and splits the directory that remains: "/work/a/b.dat"
// gives dir "/work/a", parent "/work" and name "a". The root directory has no name and is refused.
// A false result may still have changed the outputs, so they count only on true.
bool tm_motif_chosen_directory(const std::string& selected, std::string* dir, std::string* parent,
                               std::string* name) {
  const size_t slash = selected.rfind('/');
  std::string d = slash == std::string::npos ? std::string(".") : selected.substr(0, slash);
  // A selection such as "/b.dat" has its only slash in front, which leaves nothing before it; the
  // directory meant is the root.
  if (d.empty()) d = "/";
  // A relative directory is resolved against the working directory and must exist; an absolute one
  // is kept as written, without a look at the disk.
  if (d[0] != '/') {
    char abs[PATH_MAX];
    if (realpath(d.c_str(), abs) == nullptr) return false;
    d = abs;
  }
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  // The path is absolute by now, so a slash is always found. Position 0 means a directory directly
  // under the root, such as "/work", whose parent is "/".
  const size_t s2 = d.rfind('/');
  *parent = s2 == 0 ? std::string("/") : d.substr(0, s2);
  *name = d.substr(s2 + 1);
  *dir = d;
  return !name->empty() && d.size() <= 504;
}
