// What the viewport drawing of this flavour shares among its sources (the
// page target of the viewports, the display walks, the markers and the
// ghost): the viewport record of an id, the current-viewport test, design
// points and lengths in pixels, and the X requests on the window with the
// graphics context as the drawer has set it.
#pragma once

#include <X11/Xlib.h>

#include "tm_draw_common.h"
#include "tm_geometry.h"
#include "tm_xlib_defs.h"
#include "tm_xlib_internal.h"

namespace tm_xo {

inline tm_viewport_rec_t& vp(char vpid) {
  return tm_vext.viewport[vpid - 1];
}

// vpid names a viewport that exists.
inline bool exists(char vpid) {
  return vpid >= 1 && vpid <= tm_max_viewports && vpid <= tm_vext.viewport_id_max;
}

// The design file a viewport shows, 0 for none (or no such viewport).
inline tm_file_index_t file_shown(char vpid) {
  return exists(vpid) ? vp(vpid).file_index : 0;
}

// vpid names a viewport that exists and is the current one.
inline bool is_current(char vpid) {
  return vpid >= 1 && vpid <= tm_max_viewports && vpid <= tm_vext.viewport_id_max &&
         vpid == tm_vext.viewport_current;
}

inline tm_point16_t P(int x, int y) {
  return {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
}

inline tm_point16_t pix(char vpid, tm_pointreal_t p, STATUS_T* st) {
  tm_point16_t r{0, 0};
  tm_viewport_pt_real_to_pixel(vpid, p, &r, st);
  return r;
}

inline INTEGER16 pix_len(char vpid, INTEGER32 d, STATUS_T* st) {
  INTEGER16 r = 0;
  tm_viewport_obj2d_to_pixel(vpid, d, &r, st);
  return r;
}

// p lies more than `margin` pixels inside the viewport's clip window.
inline bool inside_by(char vpid, tm_point16_t p, int margin) {
  const tm_bounds16_t& w = vp(vpid).clip_wind;
  return w.xmin + margin < p.x && p.x < w.xmax - margin && w.ymin + margin < p.y &&
         p.y < w.ymax - margin;
}

inline bool can_draw() {
  return tm_vext.dpy != nullptr;
}

// A drawing request goes to the window (tm_xl::may_draw).
inline bool drawing() {
  return can_draw() && tm_xl::may_draw();
}

inline void set_fg(INTEGER32 color) {
  if (can_draw()) XSetForeground(tm_vext.dpy, tm_vext.our_gc, tm_vext.colorrec[color & 7].pixel);
}

inline void line(int x1, int y1, int x2, int y2) {
  if (drawing()) XDrawLine(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, x1, y1, x2, y2);
}

inline void lines(const XPoint* pts, int n) {
  if (drawing())
    XDrawLines(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, const_cast<XPoint*>(pts), n,
               CoordModeOrigin);
}

inline void fill(int x, int y, int w, int h) {
  if (w > 0 && h > 0 && drawing())
    XFillRectangle(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, x, y, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
}

inline void arc(int x, int y, int w, int h, int a1, int a2) {
  if (drawing())
    XDrawArc(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, x, y, static_cast<unsigned>(w),
             static_cast<unsigned>(h), a1, a2);
}

// The diamond of radius r around c, as one connected line (a circle or an
// arc too small to draw).
inline void diamond(tm_point16_t c, int r) {
  const XPoint pts[5] = {{static_cast<short>(c.x - r), c.y},
                         {c.x, static_cast<short>(c.y + r)},
                         {static_cast<short>(c.x + r), c.y},
                         {c.x, static_cast<short>(c.y - r)},
                         {static_cast<short>(c.x - r), c.y}};
  lines(pts, 5);
}

// An arc of radius r > 5 around c from angle a1 to a2, drawn with the clip
// rectangle narrowed to the arc's square (one pixel to spare) within the
// viewport's clip window; the clip list is set back afterwards.
inline void arc_in_box(tm_point16_t c, int r, INTEGER32 a1, INTEGER32 a2) {
  // Asked before the clip list changes: an owed redraw drawn first sets the
  // viewport's clip list.
  if (!drawing()) return;
  const XRectangle& w = tm_vext.clip_rect[0];
  int x0 = c.x - r - 1, y0 = c.y - r - 1, x1 = x0 + 2 * r + 2, y1 = y0 + 2 * r + 2;
  if (x0 < w.x) x0 = w.x;
  if (y0 < w.y) y0 = w.y;
  if (x1 > w.x + w.width) x1 = w.x + w.width;
  if (y1 > w.y + w.height) y1 = w.y + w.height;
  XRectangle box{static_cast<short>(x0), static_cast<short>(y0),
                 static_cast<unsigned short>(x1 > x0 ? x1 - x0 : 0),
                 static_cast<unsigned short>(y1 > y0 ? y1 - y0 : 0)};
  XSetClipRectangles(tm_vext.dpy, tm_vext.our_gc, 0, 0, &box, 1, Unsorted);
  arc(c.x - r, c.y - r, 2 * r, 2 * r, a1, a2 - a1);
  XSetClipRectangles(tm_vext.dpy, tm_vext.our_gc, 0, 0, tm_vext.clip_rect,
                     static_cast<int>(tm_vext.nclip_rect), Unsorted);
}

// The pixel ends of the line between design points a and b, which pix
// turned into pa and pb in the viewport: cut along the line's own path where
// the conversion held an end at its limit. False: none of the line is drawn.
inline bool line_ends(char vpid, tm_pointreal_t a, tm_pointreal_t b, tm_point16_t pa,
                      tm_point16_t pb, INTEGER32* x1, INTEGER32* y1, INTEGER32* x2, INTEGER32* y2) {
  const tm_viewport_rec_t& v = vp(vpid);
  return tm_line_to_pixels(a, b, pa, pb, v.bounds_part, v.object_scale,
                           P(v.pixel_bounds.xmin, v.pixel_bounds.ymin), x1, y1, x2, y2);
}

// The line between design points a and b (pixels pa and pb), not cut to
// the viewport.
inline void design_line(char vpid, tm_pointreal_t a, tm_pointreal_t b, tm_point16_t pa,
                        tm_point16_t pb) {
  INTEGER32 x1, y1, x2, y2;
  if (line_ends(vpid, a, b, pa, pb, &x1, &y1, &x2, &y2)) line(x1, y1, x2, y2);
}

// An arc through design points q1, q2, q3 (pixels p1, p2, p3, already found
// visible) around c of radius r in pixels: the arc itself past 5 pixels,
// with its angles turned as the instance turns it; smaller, its two chords
// when they are not straight, else a diamond.
inline void arc3p(char vpid, tm_file_index_t f, INTEGER16 inst_id, const tm_object_arc_rec_t* a,
                  tm_pointreal_t q1, tm_pointreal_t q2, tm_pointreal_t q3, tm_point16_t p1,
                  tm_point16_t p2, tm_point16_t p3, tm_point16_t c, INTEGER16 r, STATUS_T* st) {
  if (r > 5) {
    INTEGER32 a1 = tm_arc_angle_reduce(a->angle1), a2 = tm_arc_angle_reduce(a->angle2);
    tm_arc_abs_difang(f, inst_id, &a1, &a2, st);
    arc_in_box(c, r, a1, a2);
  } else if ((p1.x != p2.x && p1.y != p2.y) || (p2.x != p3.x && p2.y != p3.y)) {
    design_line(vpid, q1, q2, p1, p2);
    design_line(vpid, q2, q3, p2, p3);
  } else {
    diamond(c, r);
  }
}

// A line cut to the viewport; nothing when no part of it is visible.
inline bool clipped_line(char vpid, INTEGER32 x1, INTEGER32 y1, INTEGER32 x2, INTEGER32 y2) {
  bool ok = false;
  tm_line_clipping(vpid, &x1, &y1, &x2, &y2, &ok);
  if (ok) line(x1, y1, x2, y2);
  return ok;
}

}  // namespace tm_xo
