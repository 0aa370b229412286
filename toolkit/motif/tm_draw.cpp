// Drawing primitives of the drawing pages: polylines, line styles and the
// drawing function, segments, dot grids, rectangles, cursors, the base-point
// and cross markers, and the rubber-band rectangle.
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include <Xm/Xm.h>

#include "tm_draw_common.h"
#include "tm_motif_internal.h"
#include "tm_page_target.h"
#include "tm_status.h"

namespace {

// Dash lists of rectangle borders (lines take tm_line_dashes).
using Dashes = tm_dash_list_t;
// Both tables are indexed by the style number itself; apply_style reads entries 1 to 4 of them and
// treats every other style as solid.
const Dashes* const line_dashes = tm_line_dashes;
const Dashes* const border_dashes = tm_border_dashes;

// Setting up the graphics context needs a display alone, but a drawing request also needs a
// drawable, so this test stands before the X drawing calls and not before the colour and style
// changes.
bool can_draw() {
  return tm_page_target.display() != nullptr && tm_page_target.drawable() != None;
}

// Accepts either a finished initialisation or at least one open file, which makes it weaker than
// initialised(), where an open file does not help.
void started(STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
}

void initialised(STATUS_T* st) {
  if (!tm_vext.init_done) tm_set_status(tm_ui_code_init_not_done, st);
}

// Applies a style of one table to our_gc: dashes for 1 to 4, then the line
// attributes.
void apply_style(const Dashes* table, INTEGER16 style) {
  const bool dashed = style >= 1 && style <= 4;
  if (dashed) {
    const Dashes& ds = table[style];
    // The style is recorded in tm_vext as well as sent to the server, and the record is updated
    // even when there is no display yet.
    tm_vext.list_length = static_cast<uint32_t>(ds.n);
    tm_vext.dash_offset = 0;
    for (int i = 0; i < ds.n; ++i) tm_vext.dash_list[i] = ds.d[i];
  }
  // Width 0 asks X for its thin line, one pixel wide and drawn by the server's fastest method.
  tm_vext.line_width = 0;
  tm_vext.line_style = dashed ? LineOnOffDash : LineSolid;
  tm_vext.cap_style = CapButt;
  tm_vext.join_style = JoinMiter;
  if (tm_page_target.display() == nullptr) return;
  // LineOnOffDash paints the dashes and leaves the gaps untouched, so whatever lies under a dashed
  // line shows through. The dash list is needed for styles 1 to 4 alone.
  if (dashed)
    XSetDashes(tm_page_target.display(), tm_page_target.gc(), 0, table[style].d, table[style].n);
  XSetLineAttributes(tm_page_target.display(), tm_page_target.gc(), 0,
                     dashed ? LineOnOffDash : LineSolid, CapButt, JoinMiter);
}

void set_foreground(INTEGER32 color) {
  if (tm_page_target.display() != nullptr)
    XSetForeground(tm_page_target.display(), tm_page_target.gc(), tm_page_target.pixel(color));
}

// Does no check of its own: the caller must have passed can_draw() and must give positive sizes,
// since a negative one would turn into a huge unsigned value.
void fill(int x, int y, int w, int h) {
  XFillRectangle(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), x, y,
                 static_cast<unsigned>(w), static_cast<unsigned>(h));
}

// The end points count from the page's pixel origin: with the origin at (10, 20), the point (5, 5)
// lands on (15, 25). Style and colour are set before the drawable test and stay in the graphics
// context for whatever is drawn next.
void draw_line_relative(tm_point16_t p1, tm_point16_t p2, INTEGER32 color, INTEGER16 style) {
  apply_style(line_dashes, style);
  set_foreground(color);
  if (!can_draw()) return;
  const int ox = tm_page_target.pixel_bounds().xmin;
  const int oy = tm_page_target.pixel_bounds().ymin;
  XDrawLine(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), ox + p1.x,
            oy + p1.y, ox + p2.x, oy + p2.y);
}

void check_style(INTEGER16 style, STATUS_T* st) {
  if (!tm_line_style_valid(style)) tm_set_status(tm_ui_code_invalid_style, st);
}

// The dots of a grid, (first_x, first_y) in thousandths of a pixel.
void grid_dots(INTEGER32 first_x, INTEGER32 first_y, tm_point16_t p1, tm_point16_t p2, INTEGER16 nx,
               INTEGER16 ny, INTEGER32 color, const char* name, STATUS_T* st) {
  if (!tm_vext.init_done) {
    tm_debug(" %s  : init not done : \n", name);
    tm_set_status(tm_ui_code_init_not_done, st);
  }
  if (nx < 2 || nx > 50 || ny < 2 || ny > 50) {
    tm_debug(" %s  : invalid nstep : %d  %d  %d\n", name, nx, ny, 50);
    tm_set_status(tm_ui_code_viewport_id_invalid, st);
  }
  set_foreground(color);
  if (!can_draw()) return;
  // Steps are kept in thousandths so that rounding does not add up across the grid. With p1.x = 0,
  // p2.x = 100 and nx = 4 the step is 33333, and from first_x = 0 the dots fall on 0, 33, 66 and
  // 99; truncation can leave the last dot one pixel short. Both ends carry a dot, hence the
  // division by one less than the count.
  const INTEGER32 dxm = (p2.x - p1.x) * 1000 / (nx - 1);
  const INTEGER32 dym = (p2.y - p1.y) * 1000 / (ny - 1);
  for (int i = 0; i < ny; ++i) {
    for (int j = 0; j < nx; ++j) {
      const INTEGER32 X = (first_x + j * dxm) / 1000;
      const INTEGER32 Y = (first_y + i * dym) / 1000;
      // Columns 0, 5, 10 and so on get a 2 by 2 dot, shifted one pixel left, as a visual count;
      // rows get no such emphasis.
      if (j % 5 == 0)
        fill(X - 1, Y, 2, 2);
      else
        fill(X, Y, 1, 1);
    }
  }
}

// The cursor entry shown now: the busy cursor while a command runs.
const tm_xcursor_rec_t& shown_cursor() {
  // cursor_ind_cur counts from 1 and the array from 0, so cursor 3 is entry 2. The index is not
  // checked here; callers test the range first.
  const int idx = tm_vext.cmd_executing ? 8 : tm_vext.cursor_ind_cur - 1;
  return tm_vext.cursor_array[idx];
}

// The line argument is a printf format that must take exactly one integer, the current cursor
// index.
void check_pattern(const char* line, STATUS_T* st) {
  if (tm_vext.cursor_ind_cur < 1 || tm_vext.cursor_ind_cur > tm_max_cursors) {
    tm_debug(line, tm_vext.cursor_ind_cur);
    tm_set_status(tm_ui_code_draw_cursor_invalid, st);
  }
}

// Gives the shown cursor its own foreground colour over colour 0; colour numbers from 8 up use
// entry 7. The id is returned even when it is 0, which X reads as None, meaning the parent
// window's cursor.
Cursor recolour_shown() {
  const tm_xcursor_rec_t& c = shown_cursor();
  if (tm_vext.dpy != nullptr && c.cursid != 0)
    XRecolorCursor(tm_vext.dpy, c.cursid, &tm_vext.colorrec[c.color < 8 ? c.color : 7],
                   &tm_vext.colorrec[0]);
  return c.cursid;
}

// The cursor last defined on the EDIT page's window (None: its parent's).
Cursor edit_page_cursor = None;

void define_on_edit_page() {
  if (tm_vext.dpy == nullptr || tm_vext.drawarea[0] == nullptr) return;
  Cursor c = recolour_shown();
  XDefineCursor(tm_vext.dpy, XtWindow(tm_vext.drawarea[0]), c);
  // tm_cursor_shown_is_current compares against this copy, so code that changes the EDIT window's
  // cursor has to update it too.
  edit_page_cursor = c;
  XSync(tm_vext.dpy, False);
}

// Draws the marker as one unbroken polyline that returns to its centre. The arms reach 2 * c
// pixels, which is 8 on page 0 and 4 on other pages.
void marker(const tm_pointreal_t* pt, bool full, STATUS_T* st) {
  const int c = tm_vext.numpage == 0 ? 4 : 2;
  tm_set_thin_solid_line();
  set_foreground(7);
  tm_point16_t p{0, 0};
  tm_page_target.to_pixel(pt, &p, st);
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  const int m = 2 * c + 1;
  // A marker too close to the border is dropped whole, because tm_polyline_2d16 would push its
  // outer points back inside and bend the shape. On page 0 the margin is 9 pixels, one more than
  // the arm length.
  if (!(b.xmin + m < p.x && p.x < b.xmax - m && b.ymin + m < p.y && p.y < b.ymax - m)) return;
  const INTEGER16 x = p.x, y = p.y;
  auto P = [](int px, int py) {
    return tm_point16_t{static_cast<INTEGER16>(px), static_cast<INTEGER16>(py)};
  };
  // With c = 4 the full form runs centre, (-8, 4), (-4, 8), through the centre to (4, -8), (8, -4)
  // and back, then repeats this mirrored top to bottom, giving four narrow triangles on the
  // diagonals.
  if (full) {
    const tm_point16_t pts[11] = {
        P(x, y), P(x - 2 * c, y + c), P(x - c, y + 2 * c), P(x + c, y - 2 * c), P(x + 2 * c, y - c),
        P(x, y), P(x - 2 * c, y - c), P(x - c, y - 2 * c), P(x + c, y + 2 * c), P(x + 2 * c, y + c),
        P(x, y)};
    tm_polyline_2d16(11, pts, st);
  } else {
    // The half form is an hourglass: one triangle below the centre and one above, joined by the
    // stroke from (c, 2c) to (-c, -2c), which passes through the centre.
    const tm_point16_t pts[6] = {
        P(x, y), P(x - c, y + 2 * c), P(x + c, y + 2 * c), P(x - c, y - 2 * c), P(x + c, y - 2 * c),
        P(x, y)};
    tm_polyline_2d16(6, pts, st);
  }
}

}  // namespace

unsigned long tm_color_pixel(INTEGER32 color) {
  // Indices 0 to 7 name the allocated colours; any other draws white.
  if (color < 0 || color > 7) color = 7;
  return tm_vext.colorrec[color].pixel;
}

// Style 0 lies outside the dashed range, so this resets the line attributes to thin and solid.
// Colour and drawing function stay as they were.
void tm_set_thin_solid_line() {
  apply_style(line_dashes, 0);
}

// Points are absolute pixels, with no page origin added, unlike the segment functions. Each vertex
// is moved inside the bitmap separately, so a line that crosses the border changes its slope
// instead of being clipped. The upper bounds are exclusive: with xmax = 500, x = 600 becomes 499.
void tm_polyline_2d16(INTEGER16 n_points, const tm_point16_t* points, STATUS_T* st) {
  if (n_points > tm_polyline_buffer) tm_set_status(tm_ui_code_invalid_polyline_2d, st);
  if (n_points <= 0 || !can_draw()) return;
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  XPoint pts[tm_polyline_buffer];
  for (int i = 0; i < n_points; ++i) {
    INTEGER32 x = points[i].x, y = points[i].y;
    if (x < b.xmin) x = b.xmin;
    if (x > b.xmax - 1) x = b.xmax - 1;
    if (y < b.ymin) y = b.ymin;
    if (y > b.ymax - 1) y = b.ymax - 1;
    pts[i].x = static_cast<short>(x);
    pts[i].y = static_cast<short>(y);
  }
  XDrawLines(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), pts,
             n_points, CoordModeOrigin);
}

// Draws nothing; it leaves style and colour in the graphics context for the calls that follow.
void tm_set_line_dashed(INTEGER16 border_style, INTEGER32 border_color, STATUS_T* st) {
  started(st);
  if (border_style < 0 || border_style > 4) tm_set_status(tm_ui_code_invalid_style, st);
  apply_style(line_dashes, border_style);
  set_foreground(border_color);
}

void tm_pixel_op_replace(STATUS_T* st) {
  started(st);
  if (tm_vext.dpy != nullptr) XSetFunction(tm_vext.dpy, tm_vext.our_gc, GXcopy);
}

// Under XOR, drawing the same figure twice restores the pixels beneath it. The mode lasts until
// tm_pixel_op_replace, so the two calls belong in pairs.
void tm_pixel_op_xor(STATUS_T* st) {
  started(st);
  if (tm_vext.dpy != nullptr) XSetFunction(tm_vext.dpy, tm_vext.our_gc, GXxor);
}

// Draws only if both page guards agree; when either refuses, it returns before the style is
// checked or the graphics context touched.
void tm_draw_segment(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER32 segm_color,
                     INTEGER16 segm_style, STATUS_T* st) {
  static constexpr const char* op = "tm_draw_segment";
  initialised(st);
  if (!tm_darea_page_guard(op)) return;
  if (!tm_darea_page_shows_file(op, false, true, st)) return;
  check_style(segm_style, st);
  draw_line_relative(pixelpos1, pixelpos2, segm_color, segm_style);
}

// Draws the same line as tm_draw_segment but without asking the page guards.
void tm_curdarea_draw_segment(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER32 segm_color,
                              INTEGER16 segm_style, STATUS_T* st) {
  initialised(st);
  check_style(segm_style, st);
  draw_line_relative(pixelpos1, pixelpos2, segm_color, segm_style);
}

// Debug output from this function carries the name tm_viewport_draw_grid, which is the text to
// search for in a trace.
void tm_curdarea_draw_grid(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER16 nstep_x,
                           INTEGER16 nstep_y, INTEGER32 grid_color, STATUS_T* st) {
  grid_dots((tm_page_target.pixel_bounds().xmin + pixelpos1.x) * 1000,
            (tm_page_target.pixel_bounds().ymin + pixelpos1.y) * 1000, pixelpos1, pixelpos2,
            nstep_x, nstep_y, grid_color, "tm_viewport_draw_grid", st);
}

void tm_draw_grid(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER16 nstep_x,
                  INTEGER16 nstep_y, INTEGER32 grid_color, STATUS_T* st) {
  // The same dots as tm_curdarea_draw_grid, from the page origin plus pixelpos1.
  grid_dots((tm_page_target.pixel_bounds().xmin + pixelpos1.x) * 1000,
            (tm_page_target.pixel_bounds().ymin + pixelpos1.y) * 1000, pixelpos1, pixelpos2,
            nstep_x, nstep_y, grid_color, "tm_drawing_area_draw_grid", st);
}

// The corners may come in any order and are absolute pixels. A border width of zero or less still
// sets style and colour but draws no outline.
void tm_display_rectangle(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER16 border_style,
                          INTEGER32 border_color, int8_t border_width, STATUS_T* st) {
  initialised(st);
  if (border_style < 0 || border_style > 4) tm_set_status(tm_ui_code_invalid_style, st);
  apply_style(border_dashes, border_style);
  set_foreground(border_color);
  if (!can_draw()) return;
  const int xmin = std::min(pixelpos1.x, pixelpos2.x), xmax = std::max(pixelpos1.x, pixelpos2.x);
  const int ymin = std::min(pixelpos1.y, pixelpos2.y), ymax = std::max(pixelpos1.y, pixelpos2.y);
  const int dx = xmax - xmin, dy = ymax - ymin;
  for (int i = 0; i < border_width; ++i) {
    // Further outlines move inward at the left and right but outward at the top and bottom. For
    // corners (10, 10) and (50, 30), the pass with i = 1 starts at (11, 9) and is 38 wide and 22
    // high. After the first point, the coordinates are offsets from the previous one, as
    // CoordModePrevious demands.
    const int w = dx - 2 * i, h = dy + 2 * i;
    XPoint pts[5] = {{static_cast<short>(xmin + i), static_cast<short>(ymin - i)},
                     {static_cast<short>(w), 0},
                     {0, static_cast<short>(h)},
                     {static_cast<short>(-w), 0},
                     {0, static_cast<short>(-h)}};
    XDrawLines(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), pts, 5,
               CoordModePrevious);
  }
}

void tm_display_rectangle_dot(tm_point16_t pixelpos1, tm_point16_t pixelpos2,
                              INTEGER32 border_color, int8_t border_width, STATUS_T* st) {
  initialised(st);
  set_foreground(border_color);
  if (!can_draw()) return;
  const int xmin = std::min(pixelpos1.x, pixelpos2.x), xmax = std::max(pixelpos1.x, pixelpos2.x);
  const int ymin = std::min(pixelpos1.y, pixelpos2.y), ymax = std::max(pixelpos1.y, pixelpos2.y);
  const int dx = xmax - xmin, dy = ymax - ymin;
  const bool horizontal_longer = dx > dy;
  const int bw = border_width;
  // The given point is the dot's top left pixel, so dots extend right and down from the edge line.
  auto dot = [bw](int x, int y) {
    if (bw > 0) fill(x, y, bw, bw);
  };
  // One edge pair: dots along [lo, lo + d] at the fixed coordinates a and b.
  auto edge_pair = [&](int lo, int d, bool longer, bool along_x, int a, int b) {
    // Dots sit about 9 pixels apart. For d = 100, n is 10 and the step 100000 / 11 = 9090
    // thousandths, so the offsets are 0, 9, 18 and on to 99. A side under 18 pixels gives n <= 0
    // and gets no dots.
    const int n = d / 9 - 1;
    if (n <= 0) return;
    int64_t s = static_cast<int64_t>(d) * 1000 / (n + 1);
    if (s < 1) s = 1;
    // Only the longer pair of edges draws the corner dots. If both pairs did, the XOR mode used by
    // tm_rectangle_action would cancel them at the corners. In a square the vertical pair counts
    // as the longer.
    const int k0 = longer ? 0 : 1;
    const int k1 = longer ? n + 1 : n;
    for (int k = k0; k <= k1; ++k) {
      const int v = static_cast<int>((static_cast<int64_t>(lo) * 1000 + k * s) / 1000);
      if (along_x) {
        dot(v, a);
        dot(v, b);
      } else {
        dot(a, v);
        dot(b, v);
      }
    }
  };
  edge_pair(xmin, dx, horizontal_longer, true, ymin, ymax);
  edge_pair(ymin, dy, !horizontal_longer, false, xmin, xmax);
}

// The window falls back to its parent's cursor, while cursor_ind_cur is kept so that
// tm_cursor_active can bring the cursor back.
void tm_cursor_erase(STATUS_T* st) {
  started(st);
  if (tm_vext.dpy == nullptr || tm_vext.drawarea[0] == nullptr) return;
  XUndefineCursor(tm_vext.dpy, XtWindow(tm_vext.drawarea[0]));
  edit_page_cursor = None;
}

// Also turns false when cmd_executing changes after the last definition, if the busy cursor and
// the chosen one have different ids.
bool tm_cursor_shown_is_current() {
  if (tm_vext.cursor_ind_cur < 1 || tm_vext.cursor_ind_cur > tm_max_cursors) return false;
  return shown_cursor().cursid == edit_page_cursor;
}

void tm_cursor_set_pattern(INTEGER32 pattern, STATUS_T* st) {
  started(st);
  if (pattern < 1 || pattern > tm_max_cursors) {
    tm_debug(" !! error : tm_cursor_set_pattern : ind_curs  : %2d\n", pattern);
    tm_set_status(tm_ui_code_draw_cursor_invalid, st);
  }
  // Must be stored before the call below, which looks the cursor up through this index. While a
  // command runs, the new choice is remembered but the busy cursor stays on show.
  tm_vext.cursor_ind_cur = static_cast<INTEGER16>(pattern);
  define_on_edit_page();
}

void tm_cursor_active(STATUS_T* st) {
  started(st);
  check_pattern(" !! error : tm_cursor_active : ind_curs : %2d\n", st);
  define_on_edit_page();
}

void tm_cursor_set_position(tm_point16_t pixelpos, STATUS_T* st) {
  started(st);
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  INTEGER32 x = pixelpos.x, y = pixelpos.y;
  // Keeps the pointer at least 18 pixels from the border: with bounds 0 to 500, x = 5 becomes 18
  // and x = 495 becomes 482.
  if (x < b.xmin + 18)
    x = b.xmin + 18;
  else if (x > b.xmax - 18)
    x = b.xmax - 18;
  if (y < b.ymin + 18)
    y = b.ymin + 18;
  else if (y > b.ymax - 18)
    y = b.ymax - 18;
  check_pattern(" !! error : tm_cursor_set_position  : ind_curs : %2d\n", st);
  if (tm_page_target.display() == nullptr) return;
  Cursor c = recolour_shown();
  if (tm_vext.numpage == 0 || tm_vext.numpage == 1) {
    Window w = XtWindow(tm_vext.drawarea[tm_vext.numpage]);
    // Pages 0 and 1 also get a passive grab of all keys on their window. The warp below has no
    // source window, so the pointer jumps from wherever it is to (x, y) in w.
    XGrabKey(tm_vext.dpy, AnyKey, AnyModifier, w, True, GrabModeAsync, GrabModeAsync);
    XDefineCursor(tm_vext.dpy, w, c);
    if (tm_vext.numpage == 0) edit_page_cursor = c;
    XWarpPointer(tm_vext.dpy, None, w, 0, 0, 0, 0, x, y);
    XSync(tm_vext.dpy, False);
  }
  XSync(tm_vext.dpy, False);
}

void tm_display_half_cross(const tm_pointreal_t* pt, STATUS_T* st) {
  marker(pt, false, st);
}

void tm_display_cross(const tm_pointreal_t* pt, STATUS_T* st) {
  marker(pt, true, st);
}

// One step of the rubber band: pixel_ptr1 is the fixed corner, pixel_ptr2 the moving corner last
// drawn and pixel_pos the new position. Positions within 2 pixels of the border or of the last
// corner, or within 1 pixel of the fixed corner, are ignored, which spares needless redrawing.
void tm_rectangle_action() {
  const INTEGER32 x = tm_vext.pixel_pos.x, y = tm_vext.pixel_pos.y;
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  if (x - b.xmin < 2 || b.xmax - x < 2 || y - b.ymin < 2 || b.ymax - y < 2) return;
  if (std::abs(tm_vext.pixel_ptr2.x - x) <= 2 && std::abs(tm_vext.pixel_ptr2.y - y) <= 2) return;
  if (std::abs(tm_vext.pixel_ptr1.x - x) <= 1 && std::abs(tm_vext.pixel_ptr1.y - y) <= 1) return;
  tm_set_line_dashed(0, 7, status);
  tm_pixel_op_xor(status);
  // The flag means that a rectangle is on the screen. It is erased by drawing it again under XOR,
  // so this must happen before pixel_ptr2 changes, and with the same colour and width as the
  // drawing call below.
  if (tm_vext.display_rectangle_todo) {
    tm_display_rectangle_dot(tm_vext.pixel_ptr1, tm_vext.pixel_ptr2, 7, 3, status);
    tm_vext.display_rectangle_todo = false;
  }
  tm_vext.pixel_ptr2 = {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
  tm_display_rectangle_dot(tm_vext.pixel_ptr1, tm_vext.pixel_ptr2, 7, 3, status);
  tm_vext.display_rectangle_todo = true;
  // Back to plain copying, or later drawing would be combined with the pixels already there.
  tm_pixel_op_replace(status);
}
