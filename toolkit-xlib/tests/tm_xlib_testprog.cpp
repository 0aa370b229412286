// Test program of the Xlib flavour: opens the window with a layout of four
// viewports (EDIT, CONTEXT, command line, message list), handles the first
// exposure, then runs one scenario:
//
//   draw   primitives and text crossing the viewport edges; writes the
//          window as a PNG and counts drawn pixels outside the clip boxes
//   pixels the edge cases of the dotted and outlined rectangles and of both
//          text drawers, read back pixel by pixel
//   events prints the toolkit events that xdotool's input produces
//   list   a small typing loop over the command line and the message list
//   menu   pop-up menus read from <dir>/init_menu, opened with button 3
//   fatal, term  F3 switches the auto-repeat off, then the program ends on
//          the fatal path, or by a signal
//
//   tm_xlib_testprog <dir> <scenario> [<png>]
//
// For the interactive scenarios the program starts "sh <dir>/drive.sh" once
// its window is ready; Escape ends them.
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tm_interp.h"
#include "tm_png_io.h"
#include "tm_xlib.h"

extern char** environ;

namespace {

std::string dir;
STATUS_T st;

tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  r.len = static_cast<INTEGER32>(s.size());
  memcpy(r.char_, s.data(), s.size());
  return r;
}

constexpr char EDIT = 1, CONTEXT = 2, CMD = 3, LIST = 4;

void open_window() {
  static tm_viewport_init_t layout = {
      {{0, 0, 70000, 75000}, {2, 0, 2, 0}},
      {{70000, 0, 100000, 75000}, {2, 0, 4, 0}},
      {{0, 75000, 100000, 80000}, {1, 0, 5, 0}},
      {{0, 80000, 100000, 100000}, {1, 0, 3, 0}},
  };
  tm_point16_t size;
  INTEGER32 planes = 0;
  tm_init(4, layout, "Velumora Xlib Test", &size, &planes, &st);
  tm_vext.viewport_edit = EDIT;
  tm_vext.viewport_context = CONTEXT;
  tm_vext.viewport_cmd = CMD;
  tm_vext.viewport_list = LIST;
  tm_vext.nb_list_line_max = 500;
  tm_vext.nb_line_in_listviewp = 7;
  tm_vext.cmd_xi = 0;
  tm_vext.cmd_yi = 12;
  tm_vext.listb_xi = 8;
  tm_vext.listb_yi = 6;
  printf("size %d %d cmd_height %d cmd_step %d list_step %d\n", size.x, size.y, tm_vext.cmd_height,
         tm_vext.cmd_step, tm_vext.list_step);
}

void redraw_all() {
  tm_clear_window();
  for (char v = 1; v <= tm_vext.viewport_id_max; ++v) tm_clear_viewport(v, &st);
  tm_regen_display_list();
  tm_display_cmd(&tm_iext.str_cmd);
  XSync(tm_vext.dpy, False);
}

struct Event {
  INTEGER16 kind;
  INTEGER32 keysym, state, x, y, time;
};

Event next_event() {
  // What the event does not report must come back as 0, not as it was.
  Event e{tm_ev_other, -1, -1, 0, 0, -1};
  tm_input_event_wait(&e.kind, &e.keysym, &e.state, &e.x, &e.y, &e.time, &st);
  return e;
}

void wait_expose() {
  for (;;) {
    const Event e = next_event();
    if (e.kind == tm_ev_expose) break;
  }
  printf("exposed extent %d %d cmd_x0 %d cmd_y0 %d listb_x0 %d listb_y0 %d\n",
         tm_vext.bitmap_size.xmax, tm_vext.bitmap_size.ymax, tm_vext.cmd_x0, tm_vext.cmd_y0,
         tm_vext.listb_x0, tm_vext.listb_y0);
  redraw_all();
}

// The window's pixels, as far as the window lies on the screen (its bottom
// rows and border reach below a 1280 x 1024 screen).
XImage* grab() {
  XSync(tm_vext.dpy, False);
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(tm_vext.dpy, tm_vext.win, tm_vext.root, 0, 0, &rx, &ry, &child);
  const int w =
      std::min(tm_vext.bitmap_size.xmax + 1, DisplayWidth(tm_vext.dpy, tm_vext.scrid) - rx);
  const int h =
      std::min(tm_vext.bitmap_size.ymax + 1, DisplayHeight(tm_vext.dpy, tm_vext.scrid) - ry);
  return XGetImage(tm_vext.dpy, tm_vext.win, 0, 0, static_cast<unsigned>(w),
                   static_cast<unsigned>(h), AllPlanes, ZPixmap);
}

void write_png(XImage* img, const std::string& path) {
  tmpng::Image out;
  out.width = img->width;
  out.height = img->height;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  size_t k = 0;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      out.rgb[k++] = static_cast<uint8_t>((p >> 16) & 0xff);
      out.rgb[k++] = static_cast<uint8_t>((p >> 8) & 0xff);
      out.rgb[k++] = static_cast<uint8_t>(p & 0xff);
    }
  tmpng::write_png(path, out);
}

void start_driver() {
  const std::string script = dir + "/drive.sh";
  pid_t pid;
  const char* argv[] = {"sh", script.c_str(), nullptr};
  posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  printf("ready\n");
  fflush(stdout);
}

// ---- draw ----

// Lines, circles, arcs and text crossing each edge of a viewport, clipped
// in software before they are drawn.
void draw_crossing(char vpid, int color) {
  const tm_viewport_rec_t& v = tm_vext.viewport[vpid - 1];
  const int x0 = v.clip_wind.xmin, y0 = v.clip_wind.ymin;
  const int x1 = v.clip_wind.xmax, y1 = v.clip_wind.ymax;
  const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  const int lines[][4] = {
      {x0 - 40, my - 30, x0 + 60, my - 30},   {x1 + 40, my - 20, x1 - 60, my - 20},
      {mx - 30, y0 - 40, mx - 30, y0 + 60},   {mx - 20, y1 + 40, mx - 20, y1 - 60},
      {x0 - 50, y0 + 20, x0 + 80, y0 + 90},   {x1 + 50, y0 + 30, x1 - 70, y0 + 100},
      {x0 + 30, y1 + 60, x0 + 110, y1 - 50},  {x1 - 30, y1 + 60, x1 - 120, y1 - 40},
      {x0 - 100, my + 40, x1 + 100, my + 80}, {mx + 40, y0 - 100, mx + 90, y1 + 100},
      {x0 - 10, y0 - 10, x1 + 10, y1 + 10},   {x0 + 1, y0 + 1, x0 + 1, y0 + 1},
      {x0, my + 10, x0 + 50, my + 10},        {x1, my + 15, x1 - 50, my + 15},
  };
  tm_viewport_select(vpid, &st);
  tm_set_line_dashed(0, color, &st);
  for (const auto& l : lines) {
    INTEGER32 a = l[0], b = l[1], c = l[2], d = l[3];
    bool ok = false;
    tm_line_clipping(vpid, &a, &b, &c, &d, &ok);
    printf("line %d %d %d %d -> %d", l[0], l[1], l[2], l[3], ok ? 1 : 0);
    if (ok) {
      printf(" %d %d %d %d", a, b, c, d);
      XDrawLine(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, a, b, c, d);
    }
    printf("\n");
  }
}

// Circles accepted or refused whole and text across each edge: they may
// reach the clip window's edge, never beyond it.
void draw_crossing_rest(char vpid) {
  const tm_viewport_rec_t& v = tm_vext.viewport[vpid - 1];
  const int x0 = v.clip_wind.xmin, y0 = v.clip_wind.ymin;
  const int x1 = v.clip_wind.xmax, y1 = v.clip_wind.ymax;
  const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  tm_viewport_select(vpid, &st);
  const int circles[][3] = {{x0 - 5, my, 20}, {x0 - 25, my + 60, 20}, {mx, y1 + 10, 15}};
  for (const auto& c : circles) {
    INTEGER32 a = c[0], b = c[1], r = c[2];
    bool ok = false;
    tm_circle_clipping(vpid, &a, &b, &r, &ok);
    printf("circle %d %d %d -> %d\n", c[0], c[1], c[2], ok ? 1 : 0);
    if (ok)
      XDrawArc(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, a - r, b - r, static_cast<unsigned>(2 * r),
               static_cast<unsigned>(2 * r), 0, 360 * 64);
  }
  // Text across each edge: left to right over the right edge, upward over
  // the top edge, downward over the bottom edge and from left of the clip
  // window; filled boxes of height 2, inside and over the edge.
  tm_string_record_t s = rec("EDGE TEXT 123");
  tm_text(vpid, &s, s.len, static_cast<INTEGER16>(x1 - 70), static_cast<INTEGER16>(my + 120), 14, 0,
          5, 0, false, &st);
  tm_text(vpid, &s, s.len, static_cast<INTEGER16>(mx + 150), static_cast<INTEGER16>(y0 + 60), 12, 1,
          6, 0, false, &st);
  tm_text(vpid, &s, s.len, static_cast<INTEGER16>(mx - 150), static_cast<INTEGER16>(y1 - 50), 12, 3,
          7, 0, false, &st);
  tm_text(vpid, &s, s.len, static_cast<INTEGER16>(x0 - 20), static_cast<INTEGER16>(my - 80), 16, 0,
          4, 0, false, &st);
  tm_text(vpid, &s, 4, static_cast<INTEGER16>(mx), static_cast<INTEGER16>(my - 120), 2, 0, 7, 0,
          false, &st);
  tm_text(vpid, &s, 4, static_cast<INTEGER16>(x1 - 3), static_cast<INTEGER16>(my - 120), 2, 0, 7, 0,
          false, &st);
}

// Draws the crossing primitives into a viewport and counts the pixels they
// changed outside the inner box of its clip window and inside it.
// The pixels changed between two images outside a box and inside it.
void count_changes(XImage* before, XImage* after, int E, int F, int G, int H, long* outside,
                   long* inside) {
  *outside = *inside = 0;
  for (int y = 0; y < after->height; ++y)
    for (int x = 0; x < after->width; ++x) {
      if (XGetPixel(before, x, y) == XGetPixel(after, x, y)) continue;
      if (E <= x && x <= G && F <= y && y <= H)
        ++*inside;
      else
        ++*outside;
    }
}

// Draws the crossing lines into a viewport and counts the pixels they
// changed outside the inner box of its clip window and inside it; then the
// circles and text, counted against the clip window itself.
void draw_and_count(char vpid, int color) {
  const tm_viewport_rec_t& v = tm_vext.viewport[vpid - 1];
  const tm_bounds16_t& w = v.clip_wind;
  XImage* before = grab();
  draw_crossing(vpid, color);
  XImage* after = grab();
  long outside, inside;
  count_changes(before, after, w.xmin + 1, w.ymin + 1, w.xmax - 1, w.ymax - 1, &outside, &inside);
  printf("viewport %d lines changed outside %ld inside %ld\n", vpid, outside, inside);
  draw_crossing_rest(vpid);
  XImage* last = grab();
  count_changes(after, last, w.xmin, w.ymin, w.xmax, w.ymax, &outside, &inside);
  printf("viewport %d text changed outside %ld inside %ld\n", vpid, outside, inside);
  XDestroyImage(before);
  XDestroyImage(after);
  XDestroyImage(last);
}

void scenario_draw(const std::string& png) {
  // The edit viewport: lines in red; the context viewport: lines in white.
  draw_and_count(EDIT, 1);
  draw_and_count(CONTEXT, 7);
  // A text box cleared from left of the clip window: the clearing starts on
  // the window's edge.
  tm_string_record_t edge = rec("CLEARED");
  const tm_viewport_rec_t& c = tm_vext.viewport[CONTEXT - 1];
  tm_text(CONTEXT, &edge, edge.len, static_cast<INTEGER16>(c.clip_wind.xmin - 20),
          static_cast<INTEGER16>(c.clip_wind.ymax - 100), 16, 0, 4, 0, true, &st);
  // Segments of the five styles and a grid at offsets in the edit viewport.
  for (INTEGER16 style = 0; style <= 4; ++style)
    tm_viewport_draw_segment(EDIT, {20, static_cast<INTEGER16>(30 + 8 * style)},
                             {300, static_cast<INTEGER16>(30 + 8 * style)}, 2, style, &st);
  tm_viewport_draw_grid(EDIT, {400, 40}, {600, 140}, 11, 6, 7, &st);
  // Texts that do not fit draw and clear nothing: taller than the window,
  // 60 characters of height 21 wider than it.
  tm_string_record_t wide = rec(std::string(60, 'W'));
  tm_text(EDIT, &wide, wide.len, 100, 300, 930, 0, 7, 0, true, &st);
  tm_text(EDIT, &wide, wide.len, 100, 300, 21, 0, 7, 0, true, &st);
  // The rubber band: drawn, not moved by a step of 2 pixels, moved (the old
  // one erased by drawing it again in exclusive-or).
  tm_vext.viewport_id = EDIT;
  tm_vext.viewport_id_start = EDIT;
  tm_vext.pixel_ptr1 = {500, 500};
  tm_vext.display_rectangle_todo = false;
  for (const tm_point16_t p :
       {tm_point16_t{600, 560}, tm_point16_t{602, 562}, tm_point16_t{660, 610}}) {
    tm_vext.pixel_pos = p;
    tm_rectangle_action();
    printf("rubber band to %d %d corner %d %d\n", p.x, p.y, tm_vext.pixel_ptr2.x,
           tm_vext.pixel_ptr2.y);
  }
  tm_viewport_select(EDIT, &st);
  tm_display_rectangle({60, 500}, {20, 470}, 3, 5, 3, &st);
  tm_display_rectangle_dot({100, 470}, {200, 520}, 6, 2, &st);
  tm_string_record_t s = rec("hortext at the window's corner");
  tm_viewport_display_text(EDIT, &s, {-5, -5}, false, 4, &st);
  tm_string_record_t list = rec("A message line in the list");
  tm_display_list(&list);
  tm_string_record_t cmd = rec("DRAW EVERYTHING");
  tm_display_cmd(&cmd);
  XImage* img = grab();
  write_png(img, png);
  XDestroyImage(img);

  // The pointer is warped no nearer than 18 pixels to the window's edges.
  for (const tm_point16_t p : {tm_point16_t{0, 0}, tm_point16_t{2000, 500}}) {
    tm_cursor_set_position(p, &st);
    Window r, c;
    int rx, ry, wx, wy;
    unsigned m;
    XQueryPointer(tm_vext.dpy, tm_vext.win, &r, &c, &rx, &ry, &wx, &wy, &m);
    printf("warp %d %d -> %d %d\n", p.x, p.y, wx, wy);
  }

  // Clearing the edit viewport leaves nothing of what was drawn inside its
  // border, up to the last pixels the line clipping lets through.
  tm_clear_viewport(EDIT, &st);
  XImage* cleared = grab();
  const tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
  const unsigned long black = tm_vext.colorrec[0].pixel;
  const unsigned long border = tm_vext.colorrec[static_cast<int>(v.border.border_color)].pixel;
  long leftover = 0;
  for (int y = v.clip_wind.ymin + 1; y <= v.clip_wind.ymax - 1; ++y)
    for (int x = v.clip_wind.xmin + 1; x <= v.clip_wind.xmax - 1; ++x) {
      const unsigned long p = XGetPixel(cleared, x, y);
      if (p != black && p != border) ++leftover;
    }
  printf("cleared leftover %ld\n", leftover);
  XDestroyImage(cleared);
}

// ---- pixels ----

// The colour index (0..7) of a pixel of an image of the window, 8 for none.
int colour_at(XImage* img, int x, int y) {
  const unsigned long p = XGetPixel(img, x, y);
  for (int c = 0; c < 8; ++c)
    if (tm_vext.colorrec[c].pixel == p) return c;
  return 8;
}

// The pixels of colour `c` in the box (x0, y0)-(x1, y1), row by row, as runs
// "y:a-b,c" relative to (ox, oy).
std::string runs(XImage* img, int c, int x0, int y0, int x1, int y1, int ox, int oy) {
  std::string out;
  for (int y = y0; y <= y1; ++y) {
    std::string row;
    for (int x = x0; x <= x1; ++x) {
      if (colour_at(img, x, y) != c) continue;
      int e = x;
      while (e + 1 <= x1 && colour_at(img, e + 1, y) == c) ++e;
      row += (row.empty() ? "" : ",") + std::to_string(x - ox) +
             (e > x ? "-" + std::to_string(e - ox) : "");
      x = e;
    }
    if (!row.empty()) out += " " + std::to_string(y - oy) + ":" + row;
  }
  return out;
}

long count_colour(XImage* img, int c, int x0, int y0, int x1, int y1) {
  long n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += colour_at(img, x, y) == c;
  return n;
}

// The box of the pixels of colour c in a region, "none" when there is none.
std::string extent(XImage* img, int c, int x0, int y0, int x1, int y1, int ox, int oy) {
  int a = x1 + 1, b = y1 + 1, d = x0 - 1, e = y0 - 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (colour_at(img, x, y) == c) {
        a = std::min(a, x);
        b = std::min(b, y);
        d = std::max(d, x);
        e = std::max(e, y);
      }
  if (d < a) return "none";
  return std::to_string(a - ox) + " " + std::to_string(b - oy) + " " + std::to_string(d - ox) +
         " " + std::to_string(e - oy);
}

void fill(int color, int x, int y, int w, int h) {
  XSetForeground(tm_vext.dpy, tm_vext.our_gc, tm_vext.colorrec[color].pixel);
  XFillRectangle(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h));
}

// The edge cases of the pixel primitives and of both text drawers, each
// drawn on a cleared edit viewport and read back pixel by pixel.
void scenario_pixels() {
  const tm_viewport_rec_t& e = tm_vext.viewport[EDIT - 1];
  const tm_bounds16_t W = e.clip_wind;
  auto fresh = [&]() {
    tm_clear_viewport(EDIT, &st);
    tm_viewport_select(EDIT, &st);
  };
  // Dotted rectangles of dot size 1 at (200, 200) + the corners.
  const int ox = 200, oy = 200;
  const int rects[][4] = {{10, 10, 50, 30}, {10, 10, 27, 26}, {0, 0, 100, 100}};
  for (const auto& r : rects) {
    fresh();
    tm_display_rectangle_dot({static_cast<INTEGER16>(ox + r[0]), static_cast<INTEGER16>(oy + r[1])},
                             {static_cast<INTEGER16>(ox + r[2]), static_cast<INTEGER16>(oy + r[3])},
                             7, 1, &st);
    XImage* img = grab();
    printf("dots %d %d %d %d: %ld%s\n", r[0], r[1], r[2], r[3],
           count_colour(img, 7, ox - 5, oy - 5, ox + 110, oy + 110),
           runs(img, 7, ox - 5, oy - 5, ox + 110, oy + 110, ox, oy).c_str());
    XDestroyImage(img);
  }
  // A rectangle outline of width 3 from (50, 40) to (10, 20).
  fresh();
  tm_display_rectangle({ox + 50, oy + 40}, {ox + 10, oy + 20}, 0, 5, 3, &st);
  {
    XImage* img = grab();
    printf("outline 3:%s\n", runs(img, 5, ox, oy, ox + 60, oy + 50, ox, oy).c_str());
    XDestroyImage(img);
  }

  // tm_text at small heights: a filled box, or nothing near the edge.
  tm_string_record_t abcd = rec("ABCD");
  for (const int h : {1, 2, 0, 3}) {
    fresh();
    tm_text(EDIT, &abcd, 4, 300, 300, static_cast<INTEGER16>(h), 0, 5, 0, false, &st);
    XImage* img = grab();
    printf("text height %d: %s %ld\n", h, extent(img, 5, 280, 280, 340, 320, 300, 300).c_str(),
           count_colour(img, 5, 280, 280, 340, 320));
    XDestroyImage(img);
  }
  fresh();
  tm_text(EDIT, &abcd, 4, static_cast<INTEGER16>(W.xmax - 5), 300, 2, 0, 5, 0, false, &st);
  {
    XImage* img = grab();
    printf("box over the edge: %ld\n", count_colour(img, 5, W.xmax - 10, 290, W.xmax, 310));
    XDestroyImage(img);
  }
  // 61 characters of height 10 over a white band, the box cleared: 60 drawn,
  // a box of 60 characters cleared.
  fresh();
  fill(7, 40, 280, 800, 30);
  tm_string_record_t many = rec(std::string(61, 'H'));
  tm_text(EDIT, &many, 61, 50, 300, 10, 0, 5, 0, true, &st);
  {
    XImage* img = grab();
    printf("61 characters: drawn %s cleared %s\n",
           extent(img, 5, 40, 280, 839, 309, 50, 300).c_str(),
           extent(img, 0, 40, 280, 839, 309, 50, 300).c_str());
    XDestroyImage(img);
  }
  // A character whose origin lies on the clip window's edge is left out; one
  // that reaches out of it is pulled onto the edge.
  fresh();
  tm_string_record_t two = rec("HH");
  tm_text(EDIT, &two, 2, W.xmin, 300, 10, 0, 5, 0, false, &st);
  tm_string_record_t w = rec("W");
  tm_text(EDIT, &w, 1, static_cast<INTEGER16>(W.xmax - 4), 300, 20, 0, 5, 0, false, &st);
  {
    XImage* img = grab();
    printf("origin on the edge: first %ld second %ld; reaching out: on the edge %ld\n",
           count_colour(img, 5, W.xmin, 280, W.xmin + 11, 310),
           count_colour(img, 5, W.xmin + 12, 280, W.xmin + 23, 310),
           count_colour(img, 5, W.xmax, 270, W.xmax, 310));
    XDestroyImage(img);
  }
  // Direction 2 draws left to right, as 0 does.
  fresh();
  tm_text(EDIT, &abcd, 4, 300, 300, 12, 0, 5, 0, false, &st);
  tm_text(EDIT, &abcd, 4, 300, 350, 12, 2, 5, 0, false, &st);
  {
    XImage* img = grab();
    printf("direction 2 as 0: %d\n", runs(img, 5, 290, 280, 360, 320, 300, 300) ==
                                         runs(img, 5, 290, 330, 360, 370, 300, 350));
    XDestroyImage(img);
  }

  // tm_hortext with a character 20 high and 15 wide, the whole window open.
  tm_vext.cmd_height = 20;
  tm_vext.cmd_step = 15;
  tm_setarray_hortext();
  XSetClipMask(tm_vext.dpy, tm_vext.our_gc, None);
  tm_clear_window();
  fill(7, 60, 20, 1100, 200);
  tm_string_record_t ab = rec("AB");
  tm_hortext(EDIT, &ab, 1, 100, 50, false, 5, &st);
  {
    XImage* img = grab();
    const int pts[][2] = {{100, 70}, {105, 50}, {110, 70}, {102, 60}, {107, 60}};
    std::string on;
    for (const auto& p : pts) on += " " + std::to_string(colour_at(img, p[0], p[1]));
    // The white left round the cleared band.
    printf("hortext A through%s; band %s; white at %d %d %d %d\n", on.c_str(),
           extent(img, 0, 60, 20, 1159, 219, 0, 0).c_str(), colour_at(img, 98, 49),
           colour_at(img, 146, 80), colour_at(img, 145, 81), colour_at(img, 99, 48));
    XDestroyImage(img);
  }
  fill(7, 60, 20, 1100, 200);
  tm_hortext(EDIT, &ab, 1, 100, 50, true, 5, &st);
  {
    XImage* img = grab();
    printf("hortext clear all: band %s\n", extent(img, 0, 60, 20, 1159, 219, 0, 0).c_str());
    XDestroyImage(img);
  }
  // 70 characters: 60 drawn.
  tm_clear_window();
  tm_string_record_t seventy = rec(std::string(70, 'H'));
  tm_hortext(EDIT, &seventy, 1, 20, 100, false, 5, &st);
  {
    XImage* img = grab();
    printf("hortext 70: drawn %s\n", extent(img, 5, 0, 90, 1200, 130, 0, 0).c_str());
    XDestroyImage(img);
  }
  // From the third character, and at a negative position (drawn from 0).
  tm_clear_window();
  tm_hortext(EDIT, &abcd, 3, 100, 100, false, 5, &st);
  tm_string_record_t cd = rec("CD");
  tm_hortext(EDIT, &cd, 1, 100, 150, false, 5, &st);
  tm_hortext(EDIT, &cd, 1, -30, -5, false, 5, &st);
  tm_hortext(EDIT, &cd, 1, 0, 200, false, 5, &st);
  {
    XImage* img = grab();
    printf("hortext from 3 as CD: %d; negative as 0: %d\n",
           runs(img, 5, 90, 95, 150, 130, 100, 100) == runs(img, 5, 90, 145, 150, 180, 100, 150),
           runs(img, 5, 0, 0, 60, 30, 0, 0) == runs(img, 5, 0, 200, 60, 230, 0, 200));
    XDestroyImage(img);
  }
}

// ---- events ----

void scenario_events() {
  start_driver();
  for (;;) {
    const Event e = next_event();
    const int vp = tm_vext.viewport_id;
    switch (e.kind) {
      case tm_ev_key_press:
      case tm_ev_key_release: {
        XKeyboardState ks;
        XGetKeyboardControl(tm_vext.dpy, &ks);
        printf("%s %s state %d at %d %d vp %d repeat %s\n",
               e.kind == tm_ev_key_press ? "press" : "release",
               XKeysymToString(static_cast<KeySym>(e.keysym)), e.state, e.x, e.y, vp,
               ks.global_auto_repeat == AutoRepeatModeOn ? "on" : "off");
        if (e.kind == tm_ev_key_press && e.keysym == XK_Escape) return;
        break;
      }
      case tm_ev_rest:
        printf("rest at %d %d vp %d pixel_pos %d %d\n", e.x, e.y, vp, tm_vext.pixel_pos.x,
               tm_vext.pixel_pos.y);
        break;
      case tm_ev_b1_press:
      case tm_ev_b1_release:
      case tm_ev_b2_press:
      case tm_ev_b2_release:
      case tm_ev_b3_press:
      case tm_ev_b3_release:
        printf("button kind %d state %d at %d %d vp %d\n", e.kind, e.state, e.x, e.y, vp);
        break;
      case tm_ev_modifier:
        printf("modifier %s\n", XKeysymToString(static_cast<KeySym>(e.keysym)));
        break;
      case tm_ev_other:
        printf("other at %d %d keysym %d state %d time %d\n", e.x, e.y, e.keysym, e.state, e.time);
        break;
      case tm_ev_expose:
        // Laid out again: redrawn with the new text size, 0 in a window too
        // low for text.
        printf("expose extent %d %d cmd_height %d cmd_step %d\n", tm_vext.bitmap_size.xmax,
               tm_vext.bitmap_size.ymax, tm_vext.cmd_height, tm_vext.cmd_step);
        redraw_all();
        {
          tm_string_record_t line = rec("a line after the exposure");
          tm_display_list(&line);
        }
        break;
      default:
        break;
    }
    fflush(stdout);
  }
}

// ---- ends with the auto-repeat off ----

// Waits for F3 (which switches the server's auto-repeat off), then ends on
// the fatal path ("fatal") or waits to be killed ("term").
void scenario_repeat(bool fatal) {
  start_driver();
  for (;;) {
    const Event e = next_event();
    if (e.kind == tm_ev_key_press && e.keysym == XK_F3) {
      XKeyboardState ks;
      XGetKeyboardControl(tm_vext.dpy, &ks);
      printf("F3 repeat %s\n", ks.global_auto_repeat == AutoRepeatModeOn ? "on" : "off");
      fflush(stdout);
      if (fatal) tm_cursor_set_pattern(13, &st);
    }
  }
}

// ---- list ----

void scenario_list(const std::string& png) {
  for (int i = 1; i <= 9; ++i) {
    tm_string_record_t line = rec("# message " + std::to_string(i));
    tm_display_list(&line);
  }
  start_driver();
  tm_string_record_t& cmd = tm_iext.str_cmd;
  for (;;) {
    const Event e = next_event();
    if (e.kind == tm_ev_expose) redraw_all();
    if (e.kind != tm_ev_key_press) continue;
    const char vp = tm_vext.viewport_id;
    const tm_point16_t at = tm_vext.pixel_pos;
    switch (e.keysym) {
      case XK_Escape: {
        printf("command '%.*s' disp %d end %d\n", cmd.len, cmd.char_, tm_vext.nlinlist_disp,
               tm_vext.nlinlist_end);
        XImage* img = grab();
        write_png(img, png);
        XDestroyImage(img);
        return;
      }
      case XK_Return: {
        printf("LINE '%.*s'\n", cmd.len, cmd.char_);
        tm_string_record_t line = cmd;
        tm_display_list(&line);
        cmd.len = 0;
        cmd.char_[0] = '\0';
        tm_display_cmd(&cmd);
        break;
      }
      case XK_Up:
        tm_upd_display_list(true);
        printf("disp %d\n", tm_vext.nlinlist_disp);
        break;
      case XK_Down:
        tm_upd_display_list(false);
        printf("disp %d\n", tm_vext.nlinlist_disp);
        break;
      case XK_BackSpace:
        tm_backsp_action(vp, at);
        printf("backspace at %d vp %d -> '%.*s'\n", at.x, vp, cmd.len, cmd.char_);
        break;
      case XK_Delete:
        tm_chardel_action(vp, at);
        printf("delete at %d vp %d -> '%.*s'\n", at.x, vp, cmd.len, cmd.char_);
        break;
      case XK_Insert:
        tm_again_action(vp, at);
        printf("insert at %d %d vp %d -> '%.*s'\n", at.x, at.y, vp, cmd.len, cmd.char_);
        break;
      default:
        if (e.keysym >= 32 && e.keysym <= 126 && cmd.len < tm_string_max_len) {
          const char c = static_cast<char>(e.keysym);
          tm_string_record_t piece = rec(std::string(1, c));
          tm_display_cmd_part(&piece);
          cmd.char_[cmd.len++] = c;
          cmd.char_[cmd.len] = '\0';
        }
        break;
    }
    fflush(stdout);
  }
}

// ---- menu ----

bool same_pixels(XImage* a, XImage* b) {
  for (int y = 0; y < a->height; ++y)
    for (int x = 0; x < a->width; ++x)
      if (XGetPixel(a, x, y) != XGetPixel(b, x, y)) return false;
  return true;
}

void select_deepest() {
  switch (tm_vext.menu_level) {
    case 1:
      tm_select_line_menu1(EDIT, &st);
      break;
    case 2:
      tm_select_line_menu2(EDIT, &st);
      break;
    case 3:
      tm_select_line_menu3(EDIT, &st);
      break;
    case 4:
      tm_select_line_menu4(EDIT, &st);
      break;
  }
}

void restore_deepest() {
  switch (tm_vext.menu_level) {
    case 1:
      tm_restore_menu1(EDIT, &st);
      break;
    case 2:
      tm_restore_menu2(EDIT, &st);
      break;
    case 3:
      tm_restore_menu3(EDIT, &st);
      break;
    case 4:
      tm_restore_menu4(EDIT, &st);
      break;
  }
}

// The entry under the highlighted lines of levels 1..level.
void entry_at(int level, tm_string_record_t* s, bool* on, tm_string_record_t* c) {
  const INTEGER32 l1 = tm_vext.menuline_lev1, l2 = tm_vext.menuline_lev2,
                  l3 = tm_vext.menuline_lev3, l4 = tm_vext.menuline_lev4;
  if (level == 1) tm_get_menu1_rec(l1, s, on, c, &st);
  if (level == 2) tm_get_menu2_rec(l1, l2, s, on, c, &st);
  if (level == 3) tm_get_menu3_rec(l1, l2, l3, s, on, c, &st);
  if (level == 4) tm_get_menu4_rec(l1, l2, l3, l4, s, on, c, &st);
}

void scenario_menu(const std::string& png) {
  tm_string_record_t file = rec(dir + "/init_menu");
  tm_read_menu(&file);
  // Something under the menus, so that their removal has pixels to restore.
  draw_crossing(EDIT, 1);
  draw_crossing_rest(EDIT);
  XImage* before = grab();
  start_driver();
  bool shot = false;
  for (;;) {
    const Event e = next_event();
    const int level = tm_vext.menu_level;
    switch (e.kind) {
      case tm_ev_key_press:
        if (e.keysym == XK_Escape) {
          while (tm_vext.menu_drawn) restore_deepest();
          XImage* after = grab();
          printf("restored equal %d\n", same_pixels(before, after) ? 1 : 0);
          XDestroyImage(after);
          XDestroyImage(before);
          return;
        }
        if (e.keysym == XK_m) {  // the level-1 menu asked for again
          tm_draw_menu1(EDIT, {190, 190}, &st);
          printf("menu 1 again at level %d\n", tm_vext.menu_level);
        }
        if (e.keysym == XK_p && !shot) {  // the menus as they stand
          XImage* img = grab();
          write_png(img, png);
          XDestroyImage(img);
          shot = true;
          printf("shot level %d\n", level);
        }
        break;
      case tm_ev_b3_press:
        if (!tm_vext.menu_drawn && tm_vext.viewport_id == EDIT) {
          const tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
          tm_draw_menu1(EDIT,
                        {static_cast<INTEGER16>(e.x - v.pixel_bounds.xmin),
                         static_cast<INTEGER16>(e.y - v.pixel_bounds.ymin)},
                        &st);
          printf("menu 1 at %d %d\n", e.x, e.y);
        }
        break;
      case tm_ev_menu_line:
        select_deepest();
        printf("line level %d line %d\n", level,
               level == 1 ? tm_vext.menuline_lev1
                          : (level == 2 ? tm_vext.menuline_lev2 : tm_vext.menuline_lev3));
        break;
      case tm_ev_menu_box: {
        tm_string_record_t s, c;
        bool on = false;
        entry_at(level, &s, &on, &c);
        if (!on && s.len > 0 && level < 4) {
          if (level == 1) tm_draw_menu2(EDIT, tm_vext.menuline_lev1, &st);
          if (level == 2) tm_draw_menu3(EDIT, tm_vext.menuline_lev1, tm_vext.menuline_lev2, &st);
          if (level == 3)
            tm_draw_menu4(EDIT, tm_vext.menuline_lev1, tm_vext.menuline_lev2, tm_vext.menuline_lev3,
                          &st);
          printf("open level %d under '%.*s'\n", level + 1, s.len, s.char_);
        }
        break;
      }
      case tm_ev_menu_out:
        if (level > 1) {
          restore_deepest();
          printf("closed level %d\n", level);
        }
        break;
      case tm_ev_b1_release:
        if (tm_vext.menu_drawn) {
          tm_string_record_t s, c;
          bool on = false;
          entry_at(level, &s, &on, &c);
          if (on) {
            printf("PICK '%.*s'\n", c.len, c.char_);
            while (tm_vext.menu_drawn) restore_deepest();
          }
        }
        break;
      default:
        break;
    }
    fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: tm_xlib_testprog <dir> <scenario> [<png>]\n");
    return 2;
  }
  dir = argv[1];
  const std::string scenario = argv[2];
  const std::string png = argc > 3 ? argv[3] : dir + "/" + scenario + ".png";
  tm_vext.debugfile = fopen((dir + "/debug_xlib").c_str(), "w");
  tm_vext.cursessfile = fopen((dir + "/current_session").c_str(), "w");
  open_window();
  wait_expose();
  if (scenario == "draw")
    scenario_draw(png);
  else if (scenario == "pixels")
    scenario_pixels();
  else if (scenario == "events")
    scenario_events();
  else if (scenario == "list")
    scenario_list(png);
  else if (scenario == "menu")
    scenario_menu(png);
  else if (scenario == "fatal" || scenario == "term")
    scenario_repeat(scenario == "fatal");
  fflush(stdout);
  tm_terminate(&st);
  fclose(tm_vext.cursessfile);
  tm_vext.cursessfile = nullptr;
  int status_code = 0;
  while (waitpid(-1, &status_code, 0) > 0) {
  }
  return 0;
}
