// What the drawers of both user-interface flavours draw with, free of any
// display: the built-in stroke font, the dash lists of the line styles, the
// turns of an offset by an instance's rotation and flip, and the arithmetic of
// views, grids, thick lines, arcs, property text and segment ends.
#pragma once

#include <cstdint>

#include "tm_objects.h"
#include "tm_records.h"
#include "tm_vext.h"

// The stroke font: the characters 33 to 126 as open polylines in font units
// (baseline y = 0, cell top y = 1000, descenders to -400, advance 1200).
struct tm_font_stroke_t {
  INTEGER16 npoint;
  INTEGER16 pt[11][2];
};
struct tm_font_glyph_t {
  INTEGER16 nstroke;
  tm_font_stroke_t stroke[tm_max_poly_string];
};
extern const tm_font_glyph_t tm_stroke_font[tm_font_glyphs];

// Dash lists (pixels on, off, ...) of the line styles 0 (solid) to 4.
struct tm_dash_list_t {
  int n;
  char d[6];
};
extern const tm_dash_list_t tm_line_dashes[5];
// Dash lists of the rectangle borders, styles 0 to 4 (style 2 differs).
extern const tm_dash_list_t tm_border_dashes[5];

// Whether `style` is one of the line and border styles 0 to 4 the drawers
// know (those with a dash list).
inline bool tm_line_style_valid(INTEGER16 style) {
  return style >= 0 && style <= 4;
}

// The turns of an offset by an instance's rotation (0 to 3) and flip: from
// the symbol's orientation to the sheet's, and back.
tm_pointreal_t tm_turn_symbol_to_sheet(INTEGER32 rotate, bool fliph, tm_pointreal_t d);
tm_pointreal_t tm_turn_sheet_to_symbol(INTEGER32 rotate, bool fliph, tm_pointreal_t t);

// ---- View arithmetic both flavours share ----

// The design coordinate shown at `pixel` on an axis whose pixel `pixel_min`
// shows `window_min`, `scale` design units a pixel: window_min + (pixel -
// pixel_min) * scale, exact; a point that 32 bits cannot hold (a view of a
// page near the limits of the range) is held at the nearest end of the range.
INTEGER32 tm_pixel_to_design(INTEGER32 pixel, INTEGER32 pixel_min, INTEGER32 scale,
                             INTEGER32 window_min);

// The pixels of design points are held within +-tm_pixel_limit on each axis.
constexpr INTEGER32 tm_pixel_limit = 20000;

// One coordinate of a design point in pixels, on an axis whose pixel
// `pixel_min` shows `window_min`, `scale` (at least 1) design units a pixel:
// the coordinate and the window's minimum are each divided by the scale
// (truncated toward zero), and their difference is taken from pixel_min; the
// result is held within +-tm_pixel_limit, and a coordinate not beyond the
// window's minimum whose quotient lies below -tm_pixel_limit is held at
// -tm_pixel_limit.
INTEGER32 tm_design_to_pixel(INTEGER32 v, INTEGER32 window_min, INTEGER32 scale,
                             INTEGER32 pixel_min);

// The pixel ends of the line between design points a and b, whose ends
// tm_design_to_pixel turned into pa and pb on a view of `window` at `scale`
// design units a pixel with the window's corner at pixel `corner`. Where
// neither end was held at the limit, these are pa and pb. Where one was, the
// line is cut where it leaves the box of +-tm_pixel_limit, along its own
// path, so that what is drawn of it lies where the line lies (holding an end
// on each axis alone would turn a slanted line); an end inside the box stays
// where it is. False: no part of the line lies in the box.
bool tm_line_to_pixels(tm_pointreal_t a, tm_pointreal_t b, tm_point16_t pa, tm_point16_t pb,
                       const tm_boundsreal_t& window, INTEGER32 scale, tm_point16_t corner,
                       INTEGER32* x1, INTEGER32* y1, INTEGER32* x2, INTEGER32* y2);

// The scale (design units per pixel) and the window of design space that show
// box b in a pixel area w by h: the larger of the two ratios (integer
// quotients) plus a twentieth of it, 1 when that is not positive; the window
// is w * scale by h * scale, centred on the middle of b. An end of the window
// that 32 bits cannot hold (a page near the limits of the range) is held at
// the nearest end of the range, so that the window is never reversed.
void tm_fit_view(const tm_boundsreal_t& b, int64_t w, int64_t h, INTEGER32* scale,
                 tm_boundsreal_t* window);

// The window `w` moved by dx, dy design units (the pan of a view): exact
// where it fits; a shift that would take an end past the range is held so
// that the window reaches the end of the range with its size kept.
tm_boundsreal_t tm_shifted_window(const tm_boundsreal_t& w, int64_t dx, int64_t dy);

// The pan of a page: its window moved as tm_shifted_window moves it, and the
// cursor point `cursor` by the same distance (held within the range).
void tm_pan_window(tm_boundsreal_t* window, tm_pointreal_t* cursor, int64_t dx, int64_t dy);

// Whether a grid shows no dots in a view: switched off, or more than 40 of
// its steps across the shorter side of the window. A step of 0 is the
// caller's to refuse.
bool tm_grid_dots_hidden(INTEGER32 step, const tm_boundsreal_t& window, bool grid_on);

// The dots of a grid of `step` design units over a view (window `window`,
// `scale` units per pixel, whose corner window.xmin, window.ymin lies at
// pixel `corner`). Dots are walked column by column in thousandths of a
// pixel; a column or a row ends at `limit`'s maximum or at the grid's far
// corner `far` (capped at 10000), and a dot is handed to `dot` (x, y) only
// when it lies beyond `limit`'s minimum and beyond the grid's near corner
// `near`.
template <typename DOT>
void tm_grid_dot_walk(INTEGER32 step, const tm_boundsreal_t& window, INTEGER32 scale,
                      tm_point16_t corner, const tm_boundsreal_t& limit, tm_point16_t near,
                      tm_point16_t far, DOT dot) {
  if (step == 0) return;
  const int64_t s = scale >= 1 ? scale : 1;
  const int64_t xs = (int64_t{window.xmin} / step) * step;
  const int64_t ys = (int64_t{window.ymin} / step) * step;
  int64_t xe = (int64_t{window.xmax} / step + 1) * step;
  int64_t ye = (int64_t{window.ymax} / step + 1) * step;
  int64_t nx = (xe - xs) / step, ny = (ye - ys) / step;
  if (nx == 0) {
    nx = 1;
    xe = xs + step;
  }
  if (ny == 0) {
    ny = 1;
    ye = ys + step;
  }
  const int64_t px0 = (xs - window.xmin) / s, py0 = (ys - window.ymin) / s;
  int64_t dxm = (((xe - window.xmin) / s - px0) * 1000) / nx;
  int64_t dym = (((ye - window.ymin) / s - py0) * 1000) / ny;
  if (dxm < 1) dxm = 1;
  if (dym < 1) dym = 1;
  const int64_t X0 = px0 + corner.x, Y0 = py0 + corner.y;
  const int64_t fx = far.x > 10000 ? 10000 : far.x;
  const int64_t fy = far.y > 10000 ? 10000 : far.y;
  for (int64_t i = 1; i <= nx; ++i) {
    const int64_t x = (1000 * X0 + (i - 1) * dxm) / 1000;
    if (x >= limit.xmax || x >= fx) break;
    if (!(x > limit.xmin && x > near.x)) continue;
    for (int64_t j = 1; j <= ny; ++j) {
      const int64_t y = (1000 * Y0 + (j - 1) * dym) / 1000;
      if (y >= limit.ymax || y >= fy) break;
      if (y > limit.ymin && y > near.y) dot(static_cast<int>(x), static_cast<int>(y));
    }
  }
}

// The number of parallel lines that draw a line of `width` pixels whose ends
// lie dx and dy pixels apart: a thick line grows with its slope.
INTEGER32 tm_line_grown_width(INTEGER32 width, INTEGER32 dx, INTEGER32 dy);

// A stored arc angle (1/64 degree) brought back under two full turns: an
// angle whose quotient by a full turn is above 1 or below 0 keeps only its
// remainder.
INTEGER32 tm_arc_angle_reduce(INTEGER32 angle);

// The text direction of a property of rotation `prop_rotate` drawn through
// instance `inst` (none: its own rotation): the two rotations added modulo 4,
// directions 1 and 3 exchanged when the instance is flipped.
INTEGER16 tm_property_direction(INTEGER16 prop_rotate, const tm_object_instance_rec_t* inst);

// One end of a net segment: where it lies (a vertex's origin or a pin's
// absolute position), whether it carries a junction dot and whether it is
// selected.
struct tm_segment_end_t {
  tm_pointreal_t point;
  bool dotted;
  bool selected;
};
tm_segment_end_t tm_segment_end(tm_file_index_t file_index, INTEGER16 end_id, STATUS_T* status);

// The check both drawers make of a net segment before drawing it: each end
// is an id in 1..highest and not deleted; otherwise the debug log names the
// end and the program ends with status 43.
void tm_check_segment_ends(tm_file_index_t file_index, INTEGER16 net_id,
                           const tm_object_segment_rec_t* seg, INTEGER16 seg_id, INTEGER16 highest,
                           STATUS_T* status);
