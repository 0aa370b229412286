// A small Motif program for the shell's tests: it defines every program hook
// with test values, builds the main window and then runs a script of test
// commands, one per line, each after the previous one has been handled:
//
//   widget PATH           print whether XtNameToWidget finds PATH
//   title                 print the shell's title
//   children PATH         print the names of the widget's children in order
//                         (of a cascade: the children of its menu)
//   findevent KEYS        press KEYS, then take a queued Ctrl+A out of the queue
//   click PATH [BUTTON]   click the widget's centre with xdotool
//   key KEYS              press keys with xdotool over the EDIT page
//   wait MS               let the main loop run MS milliseconds (for what
//                         the toolkit itself does on a timer)
//
// The input that click, key and type make with xdotool has been handled
// when the command ends: the program waits for a mark it sends itself
// after the input (the server keeps the order) and handles every event
// before it, so that a script never depends on how fast the machine is.
//   say TEXT              one history line
//   cmd TEXT              put TEXT into the command entry
//   bind NAME TEXT        DEFine KEY: NAME runs the command TEXT
//   keys                  list the bindings
//   tab N                 select tab page N
//   file N DIR            page N shows file slot N, whose directory is DIR
//   draw WHAT             draw a test picture into the current page's pixmap
//   clear                 fill the current page's pixmap with black
//   refresh               copy the current page's pixmap to its window
//   display 0|1           turn the drawing of designs off or on
//   dump X Y W H          print that part of the pixmap, one character a pixel
//   warp X Y              set the cursor position and print where the pointer is
//   style N               set line style N
//   grid N                draw a dot grid of N x 5 dots
//   entry                 print the command entry's text
//   history               print the HISTORY text
//   pattern N             select cursor pattern N
//   shown C A V           set the files shown on CONTEXT, the active and the viewed file
//   pixmap                print which backing pixmap is current
//   type TEXT             type TEXT and Return into the command entry
//   show PATH             show a text file in the history
//   coproc                start a co-process (sleep) and print its pid
//   fatal                 raise a fatal status
//   quit                  the Motif quit
//
// Everything the program reports goes to standard output, one line each.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/keysym.h>
#include <Xm/CascadeBG.h>
#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/TabStack.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>
#include <Xm/Xm.h>

#include "tm_motif.h"

namespace {

void item_cb(Widget w, XtPointer client, XtPointer call);

OpenMotif_RefMenuItem menu01[] = {
    {"/File/Open Sheet", &xmPushButtonGadgetClass, 'O', nullptr, nullptr, item_cb, {}},
    {"/File/_sep1", &xmSeparatorGadgetClass, 0, nullptr, nullptr, nullptr, {}},
    {"/File/Quit", &xmPushButtonGadgetClass, 'Q', nullptr, nullptr, item_cb, {}},
};

OpenMotif_RefMenuItem menu11[] = {
    {"/Help/About",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     item_cb,
     {const_cast<char*>("help"), const_cast<char*>("about"), nullptr}},
    {"/Help/_sep1", &xmSeparatorGadgetClass, 0, nullptr, nullptr, nullptr, {}},
    {"/Help/Basic Help/Doing/Wire",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     item_cb,
     {const_cast<char*>("help/doing"), const_cast<char*>("wire"), nullptr}},
    {"/Help/basic help/Doing/Local Substrat Connection",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     item_cb,
     {const_cast<char*>("help/doing"), const_cast<char*>("substrat"), nullptr}},
    {"/Help/Show Grid",
     &xmToggleButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     item_cb,
     {nullptr, nullptr, const_cast<char*>("grid")}},
};

// A path of 40 levels: the builder keeps 31.
std::string deep_path() {
  std::string p = "/Deep";
  for (int i = 1; i < 40; ++i) p += "/L" + std::to_string(i);
  return p;
}
const std::string deep = deep_path();
OpenMotif_RefMenuItem menu12[] = {
    {deep.c_str(),
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     item_cb,
     {nullptr, const_cast<char*>("deep"), nullptr}},
};

OpenMotif_RefMenuItem menu21[] = {
    {"/Lib/Resistor",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     item_cb,
     {const_cast<char*>("$VELUMORA/lib/analog"), const_cast<char*>("res"), nullptr}},
    {"/Lib/Capacitor",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     item_cb,
     {const_cast<char*>("$VELUMORA/lib/analog"), const_cast<char*>("cap"), nullptr}},
};

struct TableName {
  OpenMotif_RefMenuItem* table;
  int count;
  const char* name;
};
const TableName tables[] = {
    {menu01, 3, "01"}, {menu11, 5, "11"}, {menu12, 1, "12"}, {menu21, 2, "21"}};

void item_cb(Widget w, XtPointer client, XtPointer) {
  auto* cd = static_cast<OpenMotif_InstClientData*>(client);
  for (const TableName& t : tables) {
    for (int k = 0; k < t.count; ++k) {
      if (&t.table[k].client_data == cd) {
        printf(
            "item menu %s item %d \"%s\" widget \"%s\" lib_path \"%s\" symb_name \"%s\" "
            "prop_val \"%s\"\n",
            t.name, k, t.table[k].path, XtName(w), cd->lib_path ? cd->lib_path : "",
            cd->symb_name ? cd->symb_name : "", cd->prop_val ? cd->prop_val : "");
        fflush(stdout);
        return;
      }
    }
  }
  printf("item with unknown client data\n");
  fflush(stdout);
}

}  // namespace

// ---------------------------------------------------------------------------
// The program hooks.

INTEGER32 tm_nmenu_items01 = 3;
OpenMotif_RefMenuItem* tm_menu_items01 = menu01;
INTEGER32 tm_nmenu_items11 = 5;
OpenMotif_RefMenuItem* tm_menu_items11 = menu11;
INTEGER32 tm_nmenu_items12 = 1;
OpenMotif_RefMenuItem* tm_menu_items12 = menu12;
INTEGER32 tm_nmenu_items21 = 2;
OpenMotif_RefMenuItem* tm_menu_items21 = menu21;

#define EMPTY_MENU(NN)              \
  INTEGER32 tm_nmenu_items##NN = 0; \
  OpenMotif_RefMenuItem* tm_menu_items##NN = nullptr;
EMPTY_MENU(02)
EMPTY_MENU(03)
EMPTY_MENU(04)
EMPTY_MENU(05)
EMPTY_MENU(13)
EMPTY_MENU(14)
EMPTY_MENU(15)
EMPTY_MENU(16)
EMPTY_MENU(17)
EMPTY_MENU(18)
EMPTY_MENU(19)
EMPTY_MENU(22)
EMPTY_MENU(23)
EMPTY_MENU(24)
EMPTY_MENU(25)
EMPTY_MENU(26)
EMPTY_MENU(27)
EMPTY_MENU(28)
EMPTY_MENU(29)
EMPTY_MENU(30)
EMPTY_MENU(31)
EMPTY_MENU(32)
EMPTY_MENU(33)

#define MENU_HOOK_REST(NN)                                       \
  const char* tm_Menu##NN##_tooltip = " test menu " #NN;         \
  void menu##NN##_path_cb(Widget, XtPointer client, XtPointer) { \
    printf("menu button %ld\n", reinterpret_cast<long>(client)); \
    fflush(stdout);                                              \
  }
TM_MOTIF_FOR_EACH_MENU(MENU_HOOK_REST)

char tm_button02_label[] = "SAVE";
const char* tm_button02_tooltip = "Quit & Save Test";
char top_window_title[512] = "Test Editor TMOT  ";

void tm_open_edit_window_cb(Widget, XtPointer, XtPointer) {
  printf("open button\n");
  fflush(stdout);
}
void tm_save_edit_window_cb(Widget, XtPointer, XtPointer) {
  printf("save button\n");
  fflush(stdout);
}
void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {
  printf("quit button\n");
  motif_main_quit();
}

namespace {

std::vector<std::string> script;
size_t next_step = 0;
std::string slot_dir[3];
void run_command(const std::string& line);

// Runs a binding's command line.
void run_binding(const tm_string_record_t& b, const char* what) {
  printf("binding %s : \"%.*s\"\n", what, b.len, b.char_);
  fflush(stdout);
  if (b.len > 0) run_command(std::string(b.char_, static_cast<size_t>(b.len)));
}

}  // namespace

const char* testprog_slot_dirname(INTEGER32 file_id) {
  if (file_id < 1 || file_id > 2) return nullptr;
  return slot_dir[file_id].c_str();
}

void cmd_activate_cb(Widget w, XtPointer, XtPointer) {
  char* text = XmTextFieldGetString(w);
  printf("command entry : \"%s\"\n", text);
  fflush(stdout);
  XtFree(text);
}

void drawing_area_callback_expose(Widget, XtPointer, XtPointer) {
  INTEGER32 page = motif_tabStack_get_current_page(tm_vext.tabStack);
  if (page != 0 && page != 1) return;
  tm_vext.numpage = page;
  // The CONTEXT page's pixmap is chosen by the page change; keep EDIT's here.
  if (page == 0) tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  Widget da = tm_vext.drawarea[page];
  Dimension w = 0, h = 0;
  XtVaGetValues(da, XmNwidth, &w, XmNheight, &h, nullptr);
  XCopyArea(tm_vext.dpy, *tm_vext.curdrareapixmap, XtWindow(da), tm_vext.our_gc, 0, 0, w, h, 0, 0);
}

void drawing_area_callback_resize(Widget, XtPointer, XtPointer) {}

void drawing_area_callback_input(Widget, XtPointer, XEvent* ev, Boolean*) {
  if (ev->type == MotionNotify) {
    tm_vext.pixel_pos = {static_cast<INTEGER16>(ev->xmotion.x),
                         static_cast<INTEGER16>(ev->xmotion.y)};
    return;
  }
  if (ev->type == ButtonPress || ev->type == ButtonRelease) {
    const int b = static_cast<int>(ev->xbutton.button);
    if (b < 1 || b > 3) return;
    const int idx = 2 * (b - 1) + (ev->type == ButtonRelease ? 1 : 0);
    tm_vext.pixel_pos = {static_cast<INTEGER16>(ev->xbutton.x),
                         static_cast<INTEGER16>(ev->xbutton.y)};
    run_binding(tm_vext.action_but[idx], "button");
    return;
  }
  if (ev->type != KeyPress && ev->type != KeyRelease) return;
  KeySym sym = XLookupKeysym(&ev->xkey, 0);
  const unsigned st = ev->xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod5Mask);
  tm_vext.keysym = sym;
  tm_vext.state = st;
  const bool press = ev->type == KeyPress;
  if (sym >= XK_F1 && sym <= XK_F12) {
    const int k = static_cast<int>(sym - XK_F1);
    tm_string_record_t* table = nullptr;
    if (st == 0) table = press ? tm_vext.action_f : tm_vext.action_fup;
    if (st == ShiftMask) table = press ? tm_vext.action_fs : tm_vext.action_fsup;
    if (st == ControlMask) table = press ? tm_vext.action_fc : tm_vext.action_fcup;
    if (st == Mod1Mask || st == Mod5Mask) table = press ? tm_vext.action_fa : tm_vext.action_faup;
    if (table != nullptr) run_binding(table[k], "function key");
    return;
  }
  if (press && st == ControlMask && sym >= XK_n && sym <= XK_z) {
    run_binding(tm_vext.action_ck[sym - XK_n], "control key");
  }
}

void finalize() {
  printf("finalize\n");
  fflush(stdout);
  if (tm_vext.debugfile != nullptr) {
    fclose(tm_vext.debugfile);
    tm_vext.debugfile = nullptr;
  }
}

namespace {

void say(const std::string& text) {
  tm_string_record_t line;
  tm_copy_string(text.c_str(), static_cast<INTEGER32>(text.size()), &line);
  tm_display_list(&line);
}

// The mark the program sends itself behind the input xdotool made.
Atom mark_atom() {
  static const Atom atom = XInternAtom(tm_vext.dpy, "TMOT_INPUT_MARK", False);
  return atom;
}

Bool is_mark(Display*, XEvent* e, XPointer) {
  return e->type == ClientMessage && e->xclient.message_type == mark_atom() ? True : False;
}

// Sends the mark to the top window and waits until it is in the queue: every
// event the server made before it (the input of an xdotool run that has
// ended) is then queued too.
void queue_mark() {
  XEvent mark = {};
  mark.xclient.type = ClientMessage;
  mark.xclient.window = XtWindow(tm_vext.top_window);
  mark.xclient.message_type = mark_atom();
  mark.xclient.format = 32;
  XSendEvent(tm_vext.dpy, mark.xclient.window, False, NoEventMask, &mark);
  XSync(tm_vext.dpy, False);
}

// Runs xdotool once what the program asked of the server is done (a menu
// it mapped is there to be clicked), then handles every event up to the
// mark, and waits until what that handling asked of the server is done.
void xdotool(const std::string& args) {
  XSync(tm_vext.dpy, False);
  std::string cmd = "xdotool " + args;
  int rc = system(cmd.c_str());
  if (rc != 0) printf("xdotool failed : %s\n", args.c_str());
  queue_mark();
  for (;;) {
    XEvent e;
    XtAppNextEvent(tm_vext.app, &e);
    if (is_mark(tm_vext.dpy, &e, nullptr)) break;
    XtDispatchEvent(&e);
  }
  XSync(tm_vext.dpy, False);
}

// Runs xdotool and leaves its input in the queue, unhandled, up to the mark
// (which is taken out).
void xdotool_queued(const std::string& args) {
  XSync(tm_vext.dpy, False);
  std::string cmd = "xdotool " + args;
  int rc = system(cmd.c_str());
  if (rc != 0) printf("xdotool failed : %s\n", args.c_str());
  queue_mark();
}

void drop_mark() {
  XEvent e;
  while (XCheckIfEvent(tm_vext.dpy, &e, is_mark, nullptr)) {
  }
}

void print_dump(int x, int y, int w, int h) {
  XImage* img = XGetImage(tm_vext.dpy, *tm_vext.curdrareapixmap, x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (img == nullptr) {
    printf("dump failed\n");
    return;
  }
  printf("dump %d %d %d %d\n", x, y, w, h);
  static const char letters[8] = {'.', 'r', 'g', 'b', 'c', 'y', 'm', '#'};
  for (int j = 0; j < h; ++j) {
    std::string row;
    for (int i = 0; i < w; ++i) {
      unsigned long px = XGetPixel(img, i, j);
      char c = '?';
      for (int k = 0; k < 8; ++k)
        if (tm_vext.colorrec[k].pixel == px) c = letters[k];
      row += c;
    }
    printf("| %s\n", row.c_str());
  }
  XDestroyImage(img);
}

void draw(const std::string& what) {
  tm_string_record_t s;
  if (what == "glyph") {  // "A" at height 10 at (100, 50)
    tm_copy_const("A", &s);
    tm_text(&s, 1, 100, 50, 10, 0, 7, 0, false, status);
  } else if (what == "glyph_up") {
    tm_copy_const("A", &s);
    tm_text(&s, 1, 100, 50, 10, 1, 7, 0, false, status);
  } else if (what == "glyph_down") {
    tm_copy_const("A", &s);
    tm_text(&s, 1, 100, 50, 10, 3, 7, 0, false, status);
  } else if (what == "guards") {
    // Each of these would leave the page: nothing is drawn.
    tm_copy_const("AB", &s);
    const INTEGER16 right = static_cast<INTEGER16>(tm_vext.bitmap_size.xmax - 1);
    tm_text(&s, 2, right, 100, 10, 0, 7, 0, false, status);
    tm_text(&s, 2, 200, 5, 10, 0, 7, 0, false, status);
    tm_text(&s, 2, 200, 5000, 10, 0, 7, 0, false, status);
  } else if (what == "dashes") {  // style 2 of a line and of a border
    tm_curdarea_draw_segment({10, 5}, {60, 5}, 7, 2, status);
    tm_display_rectangle({10, 10}, {60, 20}, 2, 7, 1, status);
  } else if (what == "small") {  // 5 characters at height 2 and 1
    tm_copy_const("ABCDE", &s);
    tm_text(&s, 5, 10, 50, 2, 0, 7, 0, false, status);
    tm_text(&s, 5, 10, 60, 1, 0, 1, 0, false, status);
  } else if (what == "hortext") {
    tm_copy_const("A.b", &s);
    tm_vext.background_color = 3;
    tm_hortext(&s, {5, 20}, false, 7, status);
    tm_vext.background_color = 0;
  } else if (what == "markers") {
    tm_pointreal_t a{20, 20}, b{50, 20};
    tm_display_half_cross(&a, status);
    tm_display_cross(&b, status);
  } else if (what == "edge_markers") {  // 6 pixels from the left edge
    tm_pointreal_t a{6, 40};
    tm_display_cross(&a, status);
  } else if (what == "dots") {
    tm_display_rectangle_dot({0, 0}, {100, 20}, 7, 1, status);
  } else if (what == "grid") {
    tm_curdarea_draw_grid({0, 0}, {90, 40}, 10, 5, 5, status);
  } else if (what == "clamp") {
    tm_set_line_dashed(0, 7, status);
    const tm_point16_t pts[2] = {{10, 10}, {5000, 10}};
    tm_polyline_2d16(2, pts, status);
  } else if (what == "rubber") {
    tm_vext.pixel_ptr1 = {10, 10};
    tm_vext.pixel_ptr2 = {10, 10};
    tm_vext.display_rectangle_todo = false;
    tm_vext.pixel_pos = {40, 30};
    tm_rectangle_action();
    tm_vext.pixel_pos = {42, 31};  // within 2 pixels: nothing
    tm_rectangle_action();
    tm_vext.pixel_pos = {50, 33};  // erases the first, draws the second
    tm_rectangle_action();
  } else {
    printf("unknown picture %s\n", what.c_str());
  }
  XSync(tm_vext.dpy, False);
}

void schedule(unsigned long ms);

void run_command(const std::string& line) {
  const size_t sp = line.find(' ');
  const std::string verb = line.substr(0, sp);
  const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
  if (verb == "widget") {
    Widget w = XtNameToWidget(tm_vext.top_window, rest.c_str());
    printf("widget \"%s\" %s\n", rest.c_str(), w != nullptr ? "found" : "missing");
  } else if (verb == "children") {
    Widget w = XtNameToWidget(tm_vext.top_window, rest.c_str());
    if (w != nullptr && XmIsCascadeButtonGadget(w)) {  // the items of its menu
      Widget menu = nullptr;
      XtVaGetValues(w, XmNsubMenuId, &menu, nullptr);
      w = menu;
    }
    WidgetList kids = nullptr;
    Cardinal n = 0;
    if (w != nullptr) XtVaGetValues(w, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    printf("children \"%s\" :", rest.c_str());
    for (Cardinal i = 0; i < n; ++i) printf(" [%s]", XtName(kids[i]));
    printf("\n");
  } else if (verb == "findevent") {
    Position rx = 0, ry = 0;
    XtTranslateCoords(tm_vext.drawarea[0], 0, 0, &rx, &ry);
    xdotool_queued("mousemove " + std::to_string(rx + 300) + " " + std::to_string(ry + 300) +
                   " key " + rest);
    const int before = XEventsQueued(tm_vext.dpy, QueuedAlready);
    const bool found = tm_find_event(2, 97, 4);
    const int after = XEventsQueued(tm_vext.dpy, QueuedAlready);
    drop_mark();
    printf("findevent %s %s removed %d\n", rest.c_str(), found ? "true" : "false", before - after);
  } else if (verb == "title") {
    char* t = nullptr;
    XtVaGetValues(tm_vext.top_window, XmNtitle, &t, nullptr);
    printf("title \"%s\"\n", t != nullptr ? t : "");
  } else if (verb == "click") {
    std::string path = rest;
    std::string button = "1";
    const size_t bar = rest.rfind('|');
    if (bar != std::string::npos) {
      path = rest.substr(0, bar);
      button = rest.substr(bar + 1);
    }
    Widget w = XtNameToWidget(tm_vext.top_window, path.c_str());
    if (w == nullptr) {
      printf("click: no widget \"%s\"\n", path.c_str());
    } else {
      Dimension ww = 0, hh = 0;
      XtVaGetValues(w, XmNwidth, &ww, XmNheight, &hh, nullptr);
      Position rx = 0, ry = 0;
      XtTranslateCoords(XtIsWidget(w) ? w : XtParent(w), 0, 0, &rx, &ry);
      if (!XtIsWidget(w)) {  // a gadget sits inside its parent's window
        Position gx = 0, gy = 0;
        XtVaGetValues(w, XmNx, &gx, XmNy, &gy, nullptr);
        rx = static_cast<Position>(rx + gx);
        ry = static_cast<Position>(ry + gy);
      }
      xdotool("mousemove " + std::to_string(rx + ww / 2) + " " + std::to_string(ry + hh / 2) +
              " click " + button);
    }
  } else if (verb == "key") {
    Position rx = 0, ry = 0;
    XtTranslateCoords(tm_vext.drawarea[0], 0, 0, &rx, &ry);
    xdotool("mousemove " + std::to_string(rx + 300) + " " + std::to_string(ry + 300) + " key " +
            rest);
  } else if (verb == "wait") {
    schedule(static_cast<unsigned long>(atol(rest.c_str())));
    return;
  } else if (verb == "say") {
    say(rest);
  } else if (verb == "cmd") {
    tm_string_record_t l;
    tm_copy_string(rest.c_str(), static_cast<INTEGER32>(rest.size()), &l);
    tm_display_cmd(&l);
  } else if (verb == "bind") {
    const size_t sp2 = rest.find(' ');
    tm_string_record_t name, action;
    tm_copy_string(rest.c_str(), static_cast<INTEGER32>(rest.substr(0, sp2).size()), &name);
    const std::string a = sp2 == std::string::npos ? "" : rest.substr(sp2 + 1);
    tm_copy_string(a.c_str(), static_cast<INTEGER32>(a.size()), &action);
    bool ok = false;
    tm_set_key_action(&name, &action, &ok);
    printf("bind %s %s\n", rest.substr(0, sp2).c_str(), ok ? "ok" : "refused");
  } else if (verb == "keys") {
    tm_status_key_all();
  } else if (verb == "tab") {
    const int n = atoi(rest.c_str());
    Widget child = n == 0   ? tm_vext.drawarea[0]
                   : n == 1 ? tm_vext.drawarea[1]
                            : XtParent(tm_vext.textsession);
    XmTabStackSelectTab(child, True);
    printf("page %d\n", tm_vext.numpage);
  } else if (verb == "file") {
    const int n = atoi(rest.c_str());
    const std::string dir = rest.substr(rest.find(' ') + 1);
    if (n == 1 || n == 2) slot_dir[n] = dir;
    if (n == 1) tm_vext.file_id_edit = 1;
    if (n == 2) tm_vext.file_id_context = 2;
  } else if (verb == "draw") {
    draw(rest);
  } else if (verb == "warp") {
    tm_point16_t p{0, 0};
    int x = 0, y = 0;
    if (sscanf(rest.c_str(), "%d %d", &x, &y) == 2)
      p = {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
    tm_cursor_set_position(p, status);
    Window r, c;
    int rx, ry, wx = -1, wy = -1;
    unsigned int mask;
    XQueryPointer(tm_vext.dpy, XtWindow(tm_vext.drawarea[tm_vext.numpage]), &r, &c, &rx, &ry, &wx,
                  &wy, &mask);
    printf("pointer %d %d\n", wx, wy);
  } else if (verb == "style") {
    tm_set_line_dashed(static_cast<INTEGER16>(atoi(rest.c_str())), 7, status);
    printf("style set\n");
  } else if (verb == "grid") {
    const INTEGER16 n = static_cast<INTEGER16>(atoi(rest.c_str()));
    tm_curdarea_draw_grid({0, 0}, {90, 40}, n, 5, 5, status);
    printf("grid drawn\n");
  } else if (verb == "entry") {
    char* text = XmTextFieldGetString(tm_vext.entrycmd);
    printf("entry \"%s\"\n", text);
    XtFree(text);
  } else if (verb == "type") {
    Widget w = tm_vext.entrycmd;
    Position rx = 0, ry = 0;
    XtTranslateCoords(w, 5, 5, &rx, &ry);
    xdotool("mousemove " + std::to_string(rx) + " " + std::to_string(ry) + " click 1");
    xdotool("key Home shift+End Delete");
    xdotool("type --delay 20 '" + rest + "'");
    xdotool("key Return");
  } else if (verb == "history") {
    char* text = XmTextGetString(tm_vext.textsession);
    printf("history begin\n%shistory end\n", text);
    XtFree(text);
  } else if (verb == "pattern") {
    tm_cursor_set_pattern(atoi(rest.c_str()), status);
    printf("pattern %d\n", tm_vext.cursor_ind_cur);
  } else if (verb == "shown") {  // file_id_context, file_id_act, file_id_views
    sscanf(rest.c_str(), "%d %d %d", &tm_vext.file_id_context, &tm_vext.file_id_act,
           &tm_vext.file_id_views);
  } else if (verb == "pixmap") {
    printf("pixmap %d\n", static_cast<int>(tm_vext.curdrareapixmap - tm_vext.drareapixmap));
  } else if (verb == "display") {
    tm_vext.display_on = atoi(rest.c_str()) != 0;
  } else if (verb == "refresh") {
    drawing_area_callback_expose(nullptr, nullptr, nullptr);
    XSync(tm_vext.dpy, False);
  } else if (verb == "clear") {
    tm_clear_darea(status);
  } else if (verb == "dump") {
    int x = 0, y = 0, w = 0, h = 0;
    if (sscanf(rest.c_str(), "%d %d %d %d", &x, &y, &w, &h) == 4) print_dump(x, y, w, h);
  } else if (verb == "show") {
    tm_string_record_t name;
    tm_copy_string(rest.c_str(), static_cast<INTEGER32>(rest.size()), &name);
    bool ok = false;
    tm_display_file_invplist(&name, &ok);
    printf("show %s\n", ok ? "ok" : "refused");
  } else if (verb == "coproc") {
    pid_t pid = fork();
    if (pid == 0) {
      execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
      _exit(127);
    }
    printf("coproc %d\n", static_cast<int>(pid));
  } else if (verb == "fatal") {
    tm_set_status(tm_ui_code_invalid_style, status);
  } else if (verb == "quit") {
    motif_main_quit();
  } else {
    printf("unknown command \"%s\"\n", line.c_str());
  }
  fflush(stdout);
}

void step(XtPointer, XtIntervalId*) {
  if (next_step >= script.size()) {
    printf("script done\n");
    fflush(stdout);
    return;
  }
  const std::string line = script[next_step++];
  // The journal records each command line the program receives.
  std::string j = "# \"" + line + "\"";
  tm_journal_line(j.c_str(), static_cast<INTEGER32>(j.size()), true);
  run_command(line);
  if (line.rfind("wait", 0) != 0) schedule(50);
}

void schedule(unsigned long ms) {
  XtAppAddTimeOut(tm_vext.app, ms, step, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s DIRECTORY SCRIPT\n", argv[0]);
    return 2;
  }
  tm_store_arg(argc, argv);
  tm_slot_dirname_hook = testprog_slot_dirname;
  tm_vext.argc_main = argc;
  tm_vext.argv_main = argv;
  const std::string dir = argv[1];
  tm_vext.debugfile = fopen((dir + "/debug_tmot").c_str(), "w");
  FILE* sf = fopen(argv[2], "r");
  if (sf == nullptr) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  char buf[512];
  while (fgets(buf, sizeof buf, sf) != nullptr) {
    std::string l = buf;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (!l.empty() && l[0] != ';') script.push_back(l);
  }
  fclose(sf);

  // With TMOT_ONLY_FILE set the program has no menu but 01.
  if (getenv("TMOT_ONLY_FILE") != nullptr) {
    tm_nmenu_items11 = 0;
    tm_nmenu_items12 = 0;
    tm_nmenu_items21 = 0;
  }

  tm_point16_t size{0, 0};
  INTEGER32 nplanes = 0;
  tm_init("tmot", &size, &nplanes, status);
  printf("size %d %d\n", size.x, size.y);
  printf("group leader %s\n", getpgrp() == getpid() ? "yes" : "no");
  const std::string journal = dir + "/current_session";
  tm_copy_string(journal.c_str(), static_cast<INTEGER32>(journal.size()), &tm_vext.cursessname);
  tm_vext.cursessfile = fopen(journal.c_str(), "w");

  // Test values of the page model: one file open, shown on both pages at
  // scale 1 from the origin.
  tm_vext.display_on = true;
  tm_vext.num_file_open = 1;
  tm_vext.cur_file = 1;
  tm_clear_darea(status);
  fflush(stdout);

  schedule(300);
  XtAppMainLoop(tm_vext.app);
  return 0;
}
