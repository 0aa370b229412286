// The Xlib window and the toolkit's set-up and shut-down: display, window,
// graphics context, colours, cursors, menu pixmaps, text metrics and the
// viewports of the program's layout table; the bounded copy of the flavour,
// tm_strncpy.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include "tm_xlib_internal.h"
#include "tm_interp.h"
#include "tm_platform.h"
#include "tm_strings.h"
#include "tm_files.h"
#include "tm_output.h"

namespace {

constexpr const char* color_names[8] = {"black", "red",    "green",   "blue",
                                        "cyan",  "yellow", "magenta", "white"};
constexpr unsigned cursor_glyphs[9] = {XC_X_cursor,      XC_crosshair,      XC_sb_down_arrow,
                                       XC_sb_left_arrow, XC_sb_right_arrow, XC_sb_up_arrow,
                                       XC_tcross,        XC_xterm,          XC_watch};

// The display was opened by tm_init (tm_init_nograph opens none).
bool display_opened = false;

[[noreturn]] void fail_logged(const char* line) {
  tm_debug("%s", line);
  tm_set_status(tm_xl_code_init_not_done, status);
}

// Closes the display at tm_terminate: the server destroys what the program
// made, the auto-repeat is back on.
void close_display() {
  if (!display_opened || tm_vext.dpy == nullptr) return;
  tm_restore_auto_repeat();
  XSetCloseDownMode(tm_vext.dpy, DestroyAll);
  xdelayms(100);
  XSync(tm_vext.dpy, False);
  XCloseDisplay(tm_vext.dpy);
  tm_vext.dpy = nullptr;
  tm_vext.win = 0;
  display_opened = false;
}

void restore_at_exit() {
  tm_restore_auto_repeat();
}

// A signal that ends the program: the auto-repeat goes back on before the
// default action runs (an action of the toolkit's handler of the ending
// signals, which first removes the temporary files of the files being
// written). The signal may come while Xlib is in the middle of a
// call, so the handler does not go through Xlib: it writes the one request
// (ChangeKeyboardControl with the auto-repeat mode on, in the client's own
// byte order) straight onto the connection and closes its sending half. The
// server handles the request, sees the end and closes; until then the
// handler reads and drops what the server still sends (for at most a second
// of silence), since a connection that ends with unread data is reset, and
// the server drops a reset connection's requests unhandled. write, shutdown,
// poll and read may all be called in a signal handler.
void restore_on_signal(int /*sig*/) {
  if (tmXautoRepeatOn == 0 && tm_vext.dpy != nullptr) {
    struct {
      uint8_t opcode = X_ChangeKeyboardControl;
      uint8_t unused = 0;
      uint16_t length = 3;  // in 4-byte units: the header, the mask, one value
      uint32_t mask = KBAutoRepeatMode;
      uint32_t mode = AutoRepeatModeOn;
    } request;
    static_assert(sizeof request == 12);
    const int fd = ConnectionNumber(tm_vext.dpy);
    if (write(fd, &request, sizeof request) == static_cast<ssize_t>(sizeof request)) {
      tmXautoRepeatOn = 1;
      shutdown(fd, SHUT_WR);
      char drop[4096];
      for (int silent_ms = 0; silent_ms < 1000;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready > 0) {
          if (read(fd, drop, sizeof drop) <= 0) break;
        } else if (ready == 0) {
          silent_ms += 100;
        } else if (errno != EINTR) {
          break;
        }
      }
    }
  }
}

}  // namespace

void tm_xl::install_exit_guards() {
  tm_display_closing_hook = tm_restore_auto_repeat;
  tm_terminate_display_hook = close_display;
  static bool installed = false;
  if (installed) return;
  installed = true;
  atexit(restore_at_exit);
  // One handler for every signal that ends the program, whoever installs it
  // first: the files being written lose their temporary files, then the
  // auto-repeat goes back on.
  toolkit::output::add_ending_signal_action(restore_on_signal);
}

void tm_restore_auto_repeat() {
  if (tmXautoRepeatOn != 0 || tm_vext.dpy == nullptr) return;
  // A round trip, not a flush: a program that ends with events still unread
  // has its connection reset, and the server would drop the request.
  XAutoRepeatOn(tm_vext.dpy);
  XSync(tm_vext.dpy, False);
  tmXautoRepeatOn = 1;
}

void tm_init(INTEGER16 nb_of_viewport, tm_viewport_init_rec_t* viewport, const char* windowname,
             tm_point16_t* size, INTEGER32* /*nplanes*/, STATUS_T* st) {
  tm_debug(" tm_init :  start \n");
  tm_debug_test();
  if (tm_vext.init_done) tm_set_status(tm_xl_code_already_initialized, st);
  if (nb_of_viewport < 1 || nb_of_viewport > tm_max_viewports)
    tm_set_status(tm_xl_code_nb_of_viewport_invalid, st);

  // The state of a fresh start.
  tm_vext.num_file_open = 0;
  tm_vext.cur_file = 0;
  tm_reset_object_state();
  tm_connect_shell_history();
  tm_reset_window_members();
  tm_iext.pick_ap_new = true;
  tm_iext.viewport_back_color = 0;
  tm_vext.base_point = {0, 0};
  tm_vext.obj_pos = {0, 0};
  tm_vext.pixel_ptr1 = {0, 0};
  tm_vext.pixel_ptr2 = {0, 0};
  tm_vext.origin_page_x = 0;
  tm_vext.origin_page_y = 0;
  tm_vext.color_max_cur = 1;
  tm_vext.lpplot_scale = 1;
  tm_vext.dim_pin = 1000;
  tm_vext.color_obj_selected = 2;
  tm_vext.display_rectangle_todo = false;
  tm_vext.cmd_executing = false;
  tm_vext.transcript_state = true;
  tm_empty_key_bindings();

  // The display.
  const char* name = getenv("DISPLAY");
  if (name == nullptr) name = getenv("display");
  if (name == nullptr) {
    printf(" !! Xerror : Can't get the X  environment variable 'DISPLAY' or 'display' ? \n");
    printf(" !!        : You Should set the 'DISPLAY' environment variable to locate X server. \n");
    printf(" !!        : See 'man X'  and  'man XOpenDisplay'. \n");
    fflush(stdout);
    exit(1);
  }
  tm_debug(" tm_init :  display : '%s'\n", name);
  Display* dpy = XOpenDisplay(name);
  if (dpy == nullptr) {
    printf(" !! Xerror : Can't open X display : '%s'? \n", name);
    printf(" !!        : INVALID 'DISPLAY' environment variable ... Can't locate X server. \n");
    printf(" !!        : See 'man X'  and  'man XOpenDisplay'. \n");
    fflush(stdout);
    exit(1);
  }
  display_opened = true;
  tm_vext.dpy = dpy;
  tm_xl::install_exit_guards();
  const int scr = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, scr);
  {
    Window groot;
    int gx, gy;
    unsigned gw, gh, gb, gd;
    if (XGetGeometry(dpy, root, &groot, &gx, &gy, &gw, &gh, &gb, &gd) == 0)
      fail_logged(" !! xerror :  cannot  get display geometry ? \n");
    tm_debug(" tm_init :  root : %d %d %u %u\n", gx, gy, gw, gh);
    if (gx != 0 || gy != 0) {
      tm_debug(" !! xerror : root window origin invalid ? : %2d  %2d\n", gx, gy);
      tm_set_status(tm_xl_code_init_not_done, st);
    }
    if (static_cast<int>(gw) != DisplayWidth(dpy, scr) ||
        static_cast<int>(gh) != DisplayHeight(dpy, scr)) {
      tm_debug(" !! xerror : root window dimension invalid ? : %d  %d\n", gw, gh);
      tm_set_status(tm_xl_code_init_not_done, st);
    }
  }
  const int screen_w = DisplayWidth(dpy, scr);
  const int screen_h = DisplayHeight(dpy, scr);
  const Colormap cmap = DefaultColormap(dpy, scr);

  // The eight colours.
  for (int i = 0; i < 8; ++i) {
    const char* cname = color_names[i];
    if (strlen(cname) > 10) {
      tm_debug(" !! color : '%s' \n", cname);
      tm_set_status(tm_xl_code_init_not_done, st);
    }
    XColor exact;
    if (XAllocNamedColor(dpy, cmap, cname, &tm_vext.colorrec[i], &exact) == 0) {
      tm_debug(" !! xerror :  cannot allocate x color  ? \n");
      tm_debug(" !! color :  '%s' , %d\n", cname, static_cast<int>(strlen(cname)));
      tm_set_status(tm_xl_code_init_not_done, st);
    }
    tm_debug(" tm_init :  color %d '%s' pixel %lu\n", i, cname, tm_vext.colorrec[i].pixel);
  }

  // The window.
  const int x0 = 40, y0 = 100;
  const int w0 = screen_w - 40, h0 = screen_h - 100;
  XSetWindowAttributes attr{};
  attr.background_pixel = tm_vext.colorrec[0].pixel;
  attr.border_pixel = tm_vext.colorrec[6].pixel;
  attr.bit_gravity = NorthWestGravity;
  attr.do_not_propagate_mask = 0;
  attr.colormap = cmap;
  const Window win = XCreateWindow(
      dpy, root, x0, y0, static_cast<unsigned>(w0), static_cast<unsigned>(h0), 1,
      DefaultDepth(dpy, scr), InputOutput, DefaultVisual(dpy, scr),
      CWBackPixel | CWBorderPixel | CWBitGravity | CWDontPropagate | CWColormap, &attr);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x0;
  hints.y = y0;
  hints.width = w0;
  hints.height = h0;
  XSetNormalHints(dpy, win, &hints);
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  XSetWMHints(dpy, win, &wm);
  XStoreName(dpy, win, windowname);
  XSetIconName(dpy, win, windowname);
  tm_debug(" tm_init :  window : %d %d %d %d '%s'\n", x0, y0, w0, h0, windowname);

  int W = 0, H = 0;
  {
    Window groot;
    int gx, gy;
    unsigned gw, gh, gb, gd;
    if (XGetGeometry(dpy, win, &groot, &gx, &gy, &gw, &gh, &gb, &gd) == 0)
      fail_logged(" !! xerror : cannot get new window geometry ? \n");
    W = static_cast<int>(gw) - static_cast<int>(gb);
    H = static_cast<int>(gh) - static_cast<int>(gb);
    tm_debug(" tm_init :  window geometry : %u %u border %u : W %d H %d\n", gw, gh, gb, W, H);
  }

  constexpr long input_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | ExposureMask | FocusChangeMask;
  XSelectInput(dpy, win, input_mask);

  // The graphics context.
  XGCValues gcv{};
  gcv.foreground = tm_vext.colorrec[5].pixel;
  gcv.background = tm_vext.colorrec[0].pixel;
  gcv.function = GXcopy;
  gcv.line_width = 0;
  gcv.line_style = LineSolid;
  gcv.cap_style = CapButt;
  gcv.join_style = JoinMiter;
  gcv.fill_style = FillSolid;
  gcv.plane_mask = AllPlanes;
  const GC gc = XCreateGC(dpy, win,
                          GCForeground | GCBackground | GCFunction | GCLineWidth | GCLineStyle |
                              GCCapStyle | GCJoinStyle | GCFillStyle | GCPlaneMask,
                          &gcv);
  const char dashes[2] = {6, 6};
  XSetDashes(dpy, gc, 0, dashes, 2);
  // Copies between the window and the menu pixmaps ask for no exposure events.
  XSetGraphicsExposures(dpy, gc, False);
  tm_vext.nclip_rect = 1;
  tm_vext.clip_rect[0] = {0, 0, static_cast<unsigned short>(W), static_cast<unsigned short>(H)};
  XSetClipRectangles(dpy, gc, 0, 0, tm_vext.clip_rect, 1, Unsorted);

  // The pixmaps that keep the pixels under the menus.
  const unsigned pw = static_cast<unsigned>(W * 297 / 1024);
  const unsigned ph = static_cast<unsigned>(H * 330 / 768 + H * 330 / 3072);
  Pixmap* pix[4] = {&tm_vext.menu1_pixid, &tm_vext.menu2_pixid, &tm_vext.menu3_pixid,
                    &tm_vext.menu4_pixid};
  for (int i = 0; i < 4; ++i) {
    *pix[i] = XCreatePixmap(dpy, win, pw, ph, static_cast<unsigned>(DefaultDepth(dpy, scr)));
    if (*pix[i] == 0) {
      printf(" !! xerror :  cannot create pixmap menu%d ? \n", i + 1);
      fflush(stdout);
      tm_set_status(tm_xl_code_init_not_done, st);
    }
  }
  tm_debug(" tm_init :  menu pixmaps : %u x %u\n", pw, ph);

  // The cursors.
  for (int i = 0; i < tm_max_cursors; ++i) tm_vext.cursor_array[i] = {0, 0, 7};
  for (int i = 0; i < 9; ++i) {
    tm_vext.cursor_array[i].shape = cursor_glyphs[i];
    tm_vext.cursor_array[i].cursid =
        static_cast<uint32_t>(XCreateFontCursor(dpy, cursor_glyphs[i]));
    tm_vext.cursor_array[i].color = 7;
  }
  tm_vext.cursor_ind_cur = 1;
  XRecolorCursor(dpy, tm_vext.cursor_array[0].cursid, &tm_vext.colorrec[7], &tm_vext.colorrec[0]);
  XDefineCursor(dpy, win, tm_vext.cursor_array[0].cursid);

  tm_vext.scrid = scr;
  tm_vext.root = root;
  tm_vext.win = win;
  tm_vext.our_gc = gc;
  tm_reset_drawing_style();
  tm_vext.backgrpixel = static_cast<uint32_t>(tm_vext.colorrec[0].pixel);
  tm_vext.foregrpixel = static_cast<uint32_t>(tm_vext.colorrec[5].pixel);

  tm_vext.bitmap_size = {0, 0, W - 1, H - 1};
  *size = {static_cast<INTEGER16>(W - 1), static_cast<INTEGER16>(H - 1)};
  tm_vext.pixel_pos = {static_cast<INTEGER16>(W / 2), static_cast<INTEGER16>(H / 2)};

  // Text metrics; the first exposure places the command line and the list.
  tm_vext.cmd_height = static_cast<INTEGER16>(H * 10 / 768);
  tm_vext.cmd_step = static_cast<INTEGER16>(W * 12 / 1024);
  tm_vext.list_height = tm_vext.cmd_height;
  tm_vext.list_step = static_cast<INTEGER16>(H * 10 / 384);
  tm_vext.cmd_color = 1;
  tm_vext.list_color = 1;
  tm_vext.cmd_x0 = tm_vext.cmd_y0 = tm_vext.listb_x0 = tm_vext.listb_y0 = 0;
  tm_debug(" tm_init :  cmd_height  : %d\n", tm_vext.cmd_height);
  tm_debug(" tm_init :  cmd_step    : %d\n", tm_vext.cmd_step);
  tm_debug(" tm_init :  list_height : %d\n", tm_vext.list_height);
  tm_debug(" tm_init :  list_step   : %d\n", tm_vext.list_step);
  tm_setarray_hortext();

  tm_vext.pick_ap_bounds = {0, 0, 0, 0};
  for (auto& col : tm_vext.vertex_list_ar)
    for (auto& b : col) b = nullptr;
  for (auto& col : tm_vext.segment_list_ar)
    for (auto& b : col) b = nullptr;
  tm_vext.vertex_list_to_do = false;
  tm_vext.init_done = true;

  for (int i = 0; i < nb_of_viewport; ++i) {
    tm_debug(" tm_init :  viewport %d : %d %d %d %d border %d\n", i + 1, viewport[i].bounds.xmin,
             viewport[i].bounds.ymin, viewport[i].bounds.xmax, viewport[i].bounds.ymax,
             viewport[i].border.pixel_width);
    tm_viewport_create(viewport[i], st);
  }

  XSelectInput(dpy, win, input_mask);
  tm_vext.keyf_down = false;
  gettimeofday(&tm_vext.lasttime, nullptr);
  XClearWindow(dpy, win);
  XMapRaised(dpy, win);
  XFlush(dpy);
  tm_debug(" tm_init :  end \n");
  st->all = tm_operation_ok;
}

char* tm_strncpy(char* t, const char* s, size_t nbchar) {
  if (nbchar == 0) return t;
  size_t n = 0;
  while (n < nbchar) {
    t[n] = s[n];
    ++n;
    if (s[n - 1] == '\0') {
      --n;
      break;
    }
  }
  if (n > 16384) {
    printf("Debug :   txstrncpy :Warning:  len:%d(%d) \n", static_cast<int>(n), 16384);
    fflush(stdout);
    tm_set_status(tm_xl_code_invalid_string, status);
  }
  return t;
}
