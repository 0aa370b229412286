// Pixel primitives drawn straight into the window (polylines, rectangle
// outlines, dotted rectangles), the clip window of a viewport, the software
// clipping every drawer applies before an X request, and the line style and
// drawing function of the graphics context.
#include <algorithm>

#include "tm_draw_common.h"
#include "tm_xlib_internal.h"
#include "tm_primitives.h"

using tm_xl::vp;

// Draws the points in order as one connected line. An empty list reports success without touching
// the window.
void tm_polyline_2d16(INTEGER16 n_points, const tm_point16_t* points, STATUS_T* st) {
  if (n_points < 0 || n_points > tm_polyline32_size)
    tm_set_status(tm_xl_code_invalid_polyline_2d, st);
  st->all = tm_operation_ok;
  if (n_points == 0) return;
  const INTEGER32 ex = tm_xl::ext_x(), ey = tm_xl::ext_y();
  XPoint pts[tm_polyline32_size];
  // Each point is pulled on its own to at least one pixel inside the window: with ex = 1000, x =
  // -20 becomes 1 and x = 1000 becomes 999. A line with one end outside therefore changes its
  // slope instead of being cut, so callers that need the true line clip it first.
  for (int i = 0; i < n_points; ++i) {
    INTEGER32 x = points[i].x, y = points[i].y;
    if (x <= 0) x = 1;
    if (x >= ex) x = ex - 1;
    if (y <= 0) y = 1;
    if (y >= ey) y = ey - 1;
    pts[i] = {static_cast<short>(x), static_cast<short>(y)};
  }
  tm_xl::draw_lines(pts, n_points);
}

// The two corners may be any opposite pair, since they are sorted before drawing. A border_width
// of zero or less draws nothing and still reports success.
void tm_display_rectangle(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER16 border_style,
                          char border_color, char border_width, STATUS_T* st) {
  tm_xl::need_init(st);
  if (!tm_line_style_valid(border_style)) tm_set_status(tm_xl_code_invalid_style, st);
  tm_xl::set_dashes(tm_border_dashes, border_style);
  tm_xl::set_foreground(border_color);
  const int xmin = std::min(pixelpos1.x, pixelpos2.x), xmax = std::max(pixelpos1.x, pixelpos2.x);
  const int ymin = std::min(pixelpos1.y, pixelpos2.y), ymax = std::max(pixelpos1.y, pixelpos2.y);
  const int dx = xmax - xmin, dy = ymax - ymin;
  if (tm_xl::may_draw()) {
    for (int i = 0; i < border_width; ++i) {
      // With CoordModePrevious only the first point is absolute and the other four are offsets.
      // They must sum to zero in x and y, or the outline does not close.
      XPoint p[5] = {{static_cast<short>(xmin + i), static_cast<short>(ymin - i)},
                     {static_cast<short>(dx - 2 * i), 0},
                     {0, static_cast<short>(dy + 2 * i)},
                     {static_cast<short>(-(dx - 2 * i)), 0},
                     {0, static_cast<short>(-(dy + 2 * i))}};
      XDrawLines(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, p, 5, CoordModePrevious);
    }
  }
  st->all = tm_operation_ok;
}

void tm_display_rectangle_dot(tm_point16_t pixelpos1, tm_point16_t pixelpos2, char border_color,
                              char border_width, STATUS_T* st) {
  tm_xl::need_init(st);
  tm_xl::set_foreground(border_color);
  const INTEGER32 xmin = std::min(pixelpos1.x, pixelpos2.x);
  const INTEGER32 xmax = std::max(pixelpos1.x, pixelpos2.x);
  const INTEGER32 ymin = std::min(pixelpos1.y, pixelpos2.y);
  const INTEGER32 ymax = std::max(pixelpos1.y, pixelpos2.y);
  const INTEGER32 dx0 = xmax - xmin, dy0 = ymax - ymin;
  // Steps of about nine pixels along each side. A side shorter than 18 pixels gives fewer than two
  // steps and is left out, which also keeps the divisions by nx and ny below from dividing by
  // zero.
  const INTEGER32 nx = dx0 / 9, ny = dy0 / 9;
  const unsigned side = border_width > 0 ? static_cast<unsigned>(border_width) : 0;
  auto dot = [side](INTEGER32 x, INTEGER32 y) {
    if (side > 0 && tm_xl::may_draw())
      XFillRectangle(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, x, y, side, side);
  };
  // Dots along one pair of opposite sides at k = first..last.
  auto along_x = [&](INTEGER32 first, INTEGER32 last) {
    // The step is kept in thousandths of a pixel so that the rounding does not add up along the
    // side: for dx0 = 100, nx is 11 and sx 9090, and the last dot lands at xmin + 99.
    const INTEGER32 sx = std::max(dx0 * 1000 / nx, 1);
    for (INTEGER32 k = first; k <= last; ++k) dot((xmin * 1000 + k * sx) / 1000, ymin);
    for (INTEGER32 k = first; k <= last; ++k) dot((xmin * 1000 + k * sx) / 1000, ymax);
  };
  auto along_y = [&](INTEGER32 first, INTEGER32 last) {
    const INTEGER32 sy = std::max(dy0 * 1000 / ny, 1);
    for (INTEGER32 k = first; k <= last; ++k) dot(xmin, (ymin * 1000 + k * sy) / 1000);
    for (INTEGER32 k = first; k <= last; ++k) dot(xmax, (ymin * 1000 + k * sy) / 1000);
  };
  // The longer pair of sides takes the corners (0..n) and the shorter pair leaves them out
  // (1..n-1). A corner dot drawn twice would vanish while the graphics context is in exclusive-or
  // mode.
  if (dx0 > dy0) {
    if (nx > 1) along_x(0, nx);
    if (ny > 1) along_y(1, ny - 1);
  } else {
    if (ny > 1) along_y(0, ny);
    if (nx > 1) along_x(1, nx - 1);
  }
  st->all = tm_operation_ok;
}

// Bounds are fractions of the window in 1/100000, and the result lies inside the border. With ex =
// 1000, a width of 2 and x bounds of 25000 and 75000, the edges 250 and 750 become 251 and 749; a
// width of 1 leaves them as they are.
void tm_bounds_to_clipping_window(tm_boundsreal_t* bounds, char* pixel_width,
                                  tm_bounds16_t* window) {
  const int64_t ex = tm_xl::ext_x(), ey = tm_xl::ext_y();
  const INTEGER32 pw = *pixel_width;
  const INTEGER32 xmin = static_cast<INTEGER32>(ex * bounds->xmin / 100000);
  const INTEGER32 ymin = static_cast<INTEGER32>(ey * bounds->ymin / 100000);
  const INTEGER32 xmax = static_cast<INTEGER32>(ex * bounds->xmax / 100000);
  const INTEGER32 ymax = static_cast<INTEGER32>(ey * bounds->ymax / 100000);
  window->xmin = static_cast<INTEGER16>(xmin + pw - 1);
  window->ymin = static_cast<INTEGER16>(ymin + pw - 1);
  window->xmax = static_cast<INTEGER16>(xmax - pw + 1);
  window->ymax = static_cast<INTEGER16>(ymax - pw + 1);
}

// Cuts a line to the clip window through its own arguments, which are changed only when line_ok
// comes back true. A cut line may come back with its ends exchanged, so callers must not rely on
// its direction.
void tm_line_clipping(char vpid, INTEGER32* xr1, INTEGER32* yr1, INTEGER32* x2, INTEGER32* y2,
                      bool* line_ok) {
  *line_ok = false;
  if (*xr1 == *x2 && *yr1 == *y2) return;
  if (vpid < 1 || vpid > tm_max_viewports) return;
  const tm_viewport_rec_t& v = vp(vpid);
  if (v.vp_blocked) return;
  // The box used for lines is one pixel smaller on each side than the clip window.
  const INTEGER32 E = v.clip_wind.xmin + 1, F = v.clip_wind.ymin + 1;
  const INTEGER32 G = v.clip_wind.xmax - 1, H = v.clip_wind.ymax - 1;
  auto in_box = [&](INTEGER32 x, INTEGER32 y) { return E <= x && x <= G && F <= y && y <= H; };
  if (in_box(*xr1, *yr1) && in_box(*x2, *y2)) {
    *line_ok = true;
    return;
  }
  // Both ends beyond the same side means that the line cannot cross the box.
  if ((*xr1 < E && *x2 < E) || (*yr1 < F && *y2 < F) || (*xr1 > G && *x2 > G) ||
      (*yr1 > H && *y2 > H))
    return;

  // Level and upright lines are settled here, because the slanted case divides by both dx and dy.
  if (*yr1 == *y2) {
    const INTEGER32 a = std::min(*xr1, *x2), b = std::max(*xr1, *x2), y = *yr1;
    if (a < G && b > E && F < y && y < H) {
      *xr1 = std::max(a, E);
      *x2 = std::min(b, G);
      *line_ok = true;
    }
    return;
  }
  if (*xr1 == *x2) {
    const INTEGER32 a = std::min(*yr1, *y2), b = std::max(*yr1, *y2), x = *xr1;
    if (a < H && b > F && E < x && x < G) {
      *yr1 = std::max(a, F);
      *y2 = std::min(b, H);
      *line_ok = true;
    }
    return;
  }

  INTEGER32 xa = *xr1, ya = *yr1, xb = *x2, yb = *y2;
  if (xb < xa) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const INTEGER32 dx = xb - xa, dy = yb - ya;
  struct Pt {
    INTEGER32 x, y;
  };
  // The endless line through both ends is met with the left, top, right and bottom edges in turn,
  // and the first two hits are kept. For a box of 10..110 both ways, (0,20)-(60,80) hits (10,30)
  // and (90,110); only the start lies outside, so the result is (10,30)-(60,80).
  Pt found[2];
  int n = 0;
  {
    const INTEGER32 y = ya + dy * (E - xa) / dx;
    if (F <= y && y <= H) found[n++] = {E, y};
  }
  {
    const INTEGER32 x = xa + dx * (F - ya) / dy;
    if (E <= x && x <= G && n < 2) found[n++] = {x, F};
  }
  if (n < 2) {
    const INTEGER32 y = ya + dy * (G - xa) / dx;
    if (F <= y && y <= H) found[n++] = {G, y};
  }
  if (n < 2) {
    const INTEGER32 x = xa + dx * (H - ya) / dy;
    if (E <= x && x <= G) found[n++] = {x, H};
  }
  if (n < 2) return;
  Pt P = found[0], Q = found[1];
  if (Q.x < P.x) std::swap(P, Q);
  // The hits belong to the endless line, so the segment itself may still stop short of the first
  // or begin past the second.
  if (xb < P.x || Q.x < xa) return;
  // The equal-x case serves steep lines, where x alone cannot tell that an end is outside: in the
  // same box, (50,0)-(51,200) meets the top at x = 50, its own starting x, yet starts above the
  // box.
  if (xa < P.x || (xa == P.x && !(F < ya && ya < H))) {
    xa = P.x;
    ya = P.y;
  }
  if (xb > Q.x || (xb == Q.x && !(F < yb && yb < H))) {
    xb = Q.x;
    yb = Q.y;
  }
  *xr1 = xa;
  *yr1 = ya;
  *x2 = xb;
  *y2 = yb;
  *line_ok = true;
}

// Tests the square around the circle, so a circle just past a corner of the window can still pass.
// Centre and radius are not changed, and vp_blocked is not looked at here.
void tm_circle_clipping(char vpid, INTEGER32* xc, INTEGER32* yc, INTEGER32* rd, bool* circle_ok) {
  if (vpid < 1 || vpid > tm_max_viewports) {
    *circle_ok = false;
    return;
  }
  const tm_bounds16_t& w = vp(vpid).clip_wind;
  *circle_ok =
      !(*xc + *rd < w.xmin || *xc - *rd > w.xmax || *yc + *rd < w.ymin || *yc - *rd > w.ymax);
}

// Two opposite corners inside, edges included, put the whole rectangle inside; otherwise it is
// refused, not cut.
void tm_filled_rectangle_clipping(char vpid, INTEGER32* xr1, INTEGER32* yr1, INTEGER32* x2,
                                  INTEGER32* y2, bool* rectangle_ok) {
  if (vpid < 1 || vpid > tm_max_viewports) {
    *rectangle_ok = false;
    return;
  }
  const tm_bounds16_t& w = vp(vpid).clip_wind;
  auto in = [&w](INTEGER32 x, INTEGER32 y) {
    return w.xmin <= x && x <= w.xmax && w.ymin <= y && y <= w.ymax;
  };
  *rectangle_ok = in(*xr1, *yr1) && in(*x2, *y2);
}

// One of the three points inside is enough. An arc that crosses the window between them, with all
// three outside, is refused.
void tm_arc_clipping(char vpid, INTEGER32 xr1, INTEGER32 yr1, INTEGER32 x2, INTEGER32 y2,
                     INTEGER32 x3, INTEGER32 y3, bool* arc_ok) {
  *arc_ok = false;
  if (vpid < 1 || vpid > tm_max_viewports) return;
  const tm_viewport_rec_t& v = vp(vpid);
  if (v.vp_blocked) return;
  // Points beyond the 16-bit range are outside every clip window.
  auto inside = [&v](INTEGER32 x, INTEGER32 y) {
    // Tested before the narrowing casts, which would otherwise wrap a far point back into view:
    // 65546 would become 10.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return false;
    return tm_point_inside_bounds16(&v.clip_wind, static_cast<INTEGER16>(x),
                                    static_cast<INTEGER16>(y), status);
  };
  *arc_ok = inside(xr1, yr1) || inside(x2, y2) || inside(x3, y3);
}

void tm_set_line_dashed(INTEGER16 border_style, INTEGER32 border_color, STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  if (!tm_line_style_valid(border_style)) tm_set_status(tm_xl_code_invalid_style, st);
  tm_xl::set_dashes(tm_line_dashes, border_style);
  tm_xl::set_foreground(border_color);
  st->all = tm_operation_ok;
}

// The drawing function stays set in the shared graphics context, so everything drawn through it is
// combined with the pixels below until tm_pixel_op_replace is called. Drawing the same shape twice
// restores the picture.
void tm_pixel_op_xor(STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  if (tm_vext.dpy != nullptr) XSetFunction(tm_vext.dpy, tm_vext.our_gc, GXxor);
  st->all = tm_operation_ok;
}

void tm_pixel_op_replace(STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  // GXcopy makes later drawing overwrite the pixels again. Without a display nothing is set, and
  // success is still reported.
  if (tm_vext.dpy != nullptr) XSetFunction(tm_vext.dpy, tm_vext.our_gc, GXcopy);
  st->all = tm_operation_ok;
}
