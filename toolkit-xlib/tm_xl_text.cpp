// Stroke text of the Xlib flavour: object text at any height and in three
// directions kept inside a viewport, and the fixed-size text of the command
// line, the message list and the menus from a glyph table scaled once per
// window size.
#include <algorithm>

#include "tm_xlib_internal.h"
#include "tm_strings.h"

using tm_xl::vp;

// Draws one stroke of a character whose origin is (x_in, y_in). Font coordinates are divided by
// the integer c, so at height 20 c is 50 and a font value of 500 becomes 10 pixels. A height of 0
// or less takes c = 1000.
void tm_polyline_char_2d16(char vpid, INTEGER16 x_in, INTEGER16 y_in, INTEGER16 height,
                           INTEGER16 rotate, INTEGER16 n_points, tm_point16_t* points,
                           STATUS_T* st) {
  INTEGER32 c = height > 0 ? 1000 / height : 1000;
  // Heights above 1000 make the quotient 0. A divisor of 1 avoids the division by zero and is the
  // largest scale a glyph can reach.
  if (c == 0) c = 1;
  if (n_points < 0 || n_points > tm_polyline32_size)
    tm_set_status(tm_xl_code_invalid_polyline_2d, st);
  st->all = tm_operation_ok;
  if (n_points == 0) return;
  const tm_bounds16_t& w = vp(vpid).clip_wind;
  // The window limits are kept as offsets from the character origin, so the clamp below works on
  // 32-bit offsets before the cast to short. With xmin 100 and x_in 130, dxmin is -30.
  const INTEGER32 dxmin = w.xmin - x_in, dxmax = w.xmax - x_in;
  const INTEGER32 dymin = w.ymin - y_in, dymax = w.ymax - y_in;
  XPoint pts[tm_polyline32_size];
  for (int i = 0; i < n_points; ++i) {
    const INTEGER32 px = points[i].x, py = points[i].y;
    INTEGER32 dx, dy;
    // Pixel y grows downwards while font y grows upwards. Direction 1 runs up the screen with the
    // glyph tops to the left, direction 3 runs down with the tops to the right, and other values
    // run left to right.
    if (rotate == 1) {
      dx = -(py / c);
      dy = -(px / c);
    } else if (rotate == 3) {
      dx = py / c;
      dy = px / c;
    } else {
      dx = px / c;
      dy = -(py / c);
    }
    // A point outside the window is pulled to its edge, not dropped, so the stroke keeps its point
    // count. The inner max keeps the lower limit from exceeding the upper one, which std::clamp
    // requires.
    dx = std::clamp(dx, dxmin, std::max(dxmin, dxmax));
    dy = std::clamp(dy, dymin, std::max(dymin, dymax));
    pts[i] = {static_cast<short>(x_in + dx), static_cast<short>(y_in + dy)};
  }
  tm_xl::draw_lines(pts, n_points);
}

// Here (x_coord, y_coord) lies on the baseline of the first character. A text taller than the
// window, or whose count times height exceeds the window width, is not drawn at all and still
// reports success.
void tm_text(char vpid, tm_string_record_t* str, int len, INTEGER16 x_coord, INTEGER16 y_coord,
             INTEGER16 height, INTEGER16 rotate, char text_color, char /*background_color*/,
             bool clear_bounds, STATUS_T* st) {
  tm_check_string(str);
  st->all = tm_operation_ok;
  const INTEGER32 ex = tm_xl::ext_x(), ey = tm_xl::ext_y();
  if (height > ey) return;
  const INTEGER32 n = std::min(len, 60);
  if (n * height > ex) return;
  INTEGER32 h, c, half, band;
  if (height <= 0) {
    h = 1;
    c = 1000;
    half = 0;
    band = 1;
  } else {
    h = height;
    c = 1000 / h;
    if (c == 0) c = 1;
    half = h / 2;
    band = h + h / 2;
  }
  const INTEGER32 x = std::min<INTEGER32>(x_coord, ex);
  const INTEGER32 y = std::min<INTEGER32>(y_coord, ey);
  // The advance is 1.2 times the height: at height 20 c is 50 and each character takes 24 pixels.
  // Multiplying by n before dividing makes L slightly longer than n rounded steps: height 30 and
  // 10 characters give 363, not 360.
  const INTEGER32 L = n * 1200 / c;
  const tm_bounds16_t& W = vp(vpid).clip_wind;
  INTEGER32 left, top, width, hgt;
  // The box holds h on the side of the glyph tops and half of h on the other side for descenders.
  // Direction 1 runs towards smaller y, so its top is y - L.
  if (rotate == 1) {
    left = x - h;
    top = y - L;
    width = band;
    hgt = L;
  } else if (rotate == 3) {
    left = x - half;
    top = y;
    width = band;
    hgt = L;
  } else {
    left = x;
    top = y - h;
    width = L;
    hgt = band;
  }
  // At one or two pixels strokes would be unreadable, so a filled bar stands for the text. It is
  // drawn whole or not at all, depending on whether the box lies strictly inside the clip window.
  if (h <= 2) {
    const INTEGER32 right = left + width, bottom = top + hgt;
    if (W.xmin < left && left < W.xmax && W.xmin < right && right < W.xmax && W.ymin < top &&
        top < W.ymax && W.ymin < bottom && bottom < W.ymax) {
      tm_xl::set_foreground(text_color);
      if (width > 0 && hgt > 0 && tm_xl::may_draw())
        XFillRectangle(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, left, top,
                       static_cast<unsigned>(width), static_cast<unsigned>(hgt));
    }
    return;
  }
  const INTEGER32 step = 1200 / c;
  INTEGER32 sx = step, sy = 0;
  if (rotate == 1) {
    sx = 0;
    sy = -step;
  } else if (rotate == 3) {
    sx = 0;
    sy = step;
  }
  if (clear_bounds) {
    // XClearArea takes no graphics context and so ignores its clip rectangle; the area is
    // therefore limited to the window by hand.
    const INTEGER32 l2 = std::max<INTEGER32>(left, W.xmin);
    const INTEGER32 t2 = std::max<INTEGER32>(top, W.ymin);
    const INTEGER32 w2 = std::min<INTEGER32>(W.xmax - l2, width);
    const INTEGER32 h2 = std::min<INTEGER32>(W.ymax - t2, hgt);
    tm_xl::clear_area(l2, t2, w2, h2);
  }
  tm_xl::thin_solid();
  tm_xl::set_foreground(text_color);
  INTEGER32 ox = x, oy = y;
  for (INTEGER32 k = 0; k < n; ++k, ox += sx, oy += sy) {
    const unsigned char ch = static_cast<unsigned char>(str->char_[k]);
    if (ch == ' ') continue;
    // The test is on the character's origin: outside or on the window edge the whole character is
    // skipped, while one that starts inside has its points clamped by tm_polyline_char_2d16.
    if (!(W.xmin < ox && ox < W.xmax && W.ymin < oy && oy < W.ymax)) continue;
    if (ch < tm_font_first_char || ch >= tm_font_first_char + tm_font_glyphs) continue;
    const tm_font_glyph_t& g = tm_stroke_font[ch - tm_font_first_char];
    for (int s = 0; s < g.nstroke; ++s) {
      tm_point16_t pts[11];
      const int np = g.stroke[s].npoint;
      for (int i = 0; i < np; ++i) pts[i] = {g.stroke[s].pt[i][0], g.stroke[s].pt[i][1]};
      tm_polyline_char_2d16(vpid, static_cast<INTEGER16>(ox), static_cast<INTEGER16>(oy), height,
                            rotate, static_cast<INTEGER16>(np), pts, st);
    }
  }
  st->all = tm_operation_ok;
}

// Must run again whenever cmd_height or cmd_step changes, because tm_hortext draws from the stored
// pixels. With a step of 12, coef_chars is 100 and a font x of 600 is stored as 6.
void tm_setarray_hortext() {
  if (tm_vext.cmd_height == 0 || tm_vext.cmd_step == 0) return;
  tm_vext.coef_charh = 1000 / tm_vext.cmd_height;
  tm_vext.coef_chars = 1200 / tm_vext.cmd_step;
  if (tm_vext.coef_charh == 0) tm_vext.coef_charh = 1;
  if (tm_vext.coef_chars == 0) tm_vext.coef_chars = 1;
  // Clearing all entries first makes one that the font does not fill read as having no strokes.
  for (tm_strpoly_rec_t& e : tm_vext.strpt) e.npoly = 0;
  for (int k = 0; k < tm_font_glyphs; ++k) {
    const tm_font_glyph_t& g = tm_stroke_font[k];
    tm_strpoly_rec_t& e = tm_vext.strpt[k];
    e.npoly = g.nstroke;
    for (int s = 0; s < g.nstroke; ++s) {
      e.poly[s].npoint = g.stroke[s].npoint;
      for (int i = 0; i < g.stroke[s].npoint; ++i) {
        e.poly[s].x[i] = g.stroke[s].pt[i][0] / tm_vext.coef_chars;
        e.poly[s].y[i] = g.stroke[s].pt[i][1] / tm_vext.coef_charh;
      }
    }
  }
}

void tm_hortext(char /*vpid*/, tm_string_record_t* str, INTEGER16 istart, INTEGER16 x_coord,
                INTEGER16 y_coord, bool clear_all, char text_color, STATUS_T* st) {
  tm_check_string(str);
  st->all = tm_operation_ok;
  // A window too small for text (a character height or advance of 0) shows
  // none; the glyph table may never have been built then.
  if (tm_vext.cmd_height <= 0 || tm_vext.cmd_step <= 0) return;
  // istart is the 1-based first character shown: length 10 and istart 4 leave 7 characters. When
  // istart is past the end the count is 0 or less and nothing is drawn.
  const INTEGER32 count = str->len - istart + 1;
  const INTEGER32 ex = tm_xl::ext_x(), ey = tm_xl::ext_y();
  const INTEGER32 X0 = std::clamp<INTEGER32>(x_coord, 0, std::max(ex, 0));
  const INTEGER32 Y = std::clamp<INTEGER32>(y_coord, 0, std::max(ey, 0));
  const INTEGER32 h = tm_vext.cmd_height, s = tm_vext.cmd_step;
  INTEGER32 width;
  // Without clear_all one cell beyond the text is cleared too, up to 60 cells: 10 characters at a
  // step of 8 clear 90 pixels.
  if (clear_all)
    width = 60 * s + 1;
  else if (count <= 59)
    width = (count + 1) * s + 2;
  else
    width = 60 * s + 2;
  tm_xl::clear_area(X0 - 1, Y - 1, width, h + h / 2 + 2);
  tm_xl::thin_solid();
  tm_xl::set_foreground(text_color);
  // y_coord is the top of the line, unlike in tm_text, so the baseline lies one character height
  // below it.
  const INTEGER32 B = Y + h;
  INTEGER32 X = X0;
  for (INTEGER32 k = 1; k <= count && k <= 60; ++k, X += s) {
    const INTEGER32 pos = istart + k - 1;  // 1-based
    // With istart below 1 the positions before the string are left blank, yet X still advances
    // past them.
    if (pos < 1) continue;
    const unsigned char ch = static_cast<unsigned char>(str->char_[pos - 1]);
    if (ch == ' ') continue;
    // A byte the stroke font has no glyph for (past 126) is a blank.
    if (ch < tm_font_first_char || ch >= tm_font_first_char + tm_font_glyphs) continue;
    const tm_strpoly_rec_t& e = tm_vext.strpt[ch - tm_font_first_char];
    if (e.npoly < 1 || e.npoly > tm_max_poly_string) {
      tm_debug("!!! invalid_string npoly :  string : \"%.*s\" \n", str->len, str->char_);
      tm_debug(" max_poly_string  = %d\n", tm_max_poly_string);
      tm_debug(" npoly            = %d\n", e.npoly);
      tm_debug(" charv            = \"%c\"\n", ch);
      tm_set_status(tm_xl_code_invalid_string, st);
    }
    for (int j = 0; j < e.npoly; ++j) {
      const tm_strcoord_rec_t& p = e.poly[j];
      // The count is compared with the size of pts before the points are copied into it.
      if (p.npoint > tm_polyline32_size) {
        tm_debug("!!! invalid_string npoint :  string : \"%.*s\" \n", str->len, str->char_);
        tm_debug(" max_array_size = %d\n", tm_polyline32_size);
        tm_debug(" j              = %d\n", j + 1);
        tm_debug(" npoly          = %d\n", e.npoly);
        tm_debug(" npoint         = %d\n", p.npoint);
        tm_debug(" charind        = %d\n", ch);
        tm_debug(" charv          = \"%c\"\n", ch);
        tm_set_status(tm_xl_code_invalid_polyline_2d, st);
      }
      XPoint pts[tm_polyline32_size];
      for (int i = 0; i < p.npoint; ++i)
        pts[i] = {static_cast<short>(X + p.x[i]), static_cast<short>(B - p.y[i])};
      tm_xl::draw_lines(pts, p.npoint);
    }
  }
  st->all = tm_operation_ok;
}
