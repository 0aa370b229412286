// Text with the built-in stroke font: tm_text at any height in three
// orientations, and fixed-size horizontal lines of text (tm_hortext) drawn
// from the glyph table in pixels.
#include <cstdio>

#include "tm_motif_internal.h"
#include "tm_page_target.h"
#include "tm_status.h"
#include "tm_strings.h"

namespace {

// Distance between characters in font units. At height 10 the divisor is 100, which makes it 12
// pixels.
constexpr INTEGER32 advance = 1200;

bool can_draw() {
  return tm_page_target.display() != nullptr && tm_page_target.drawable() != None;
}

}  // namespace

// Draws one glyph stroke, scaled and turned about the character's origin (x_in, y_in).
void tm_polyline_char_2d16(INTEGER16 x_in, INTEGER16 y_in, INTEGER16 height, INTEGER16 rotate,
                           INTEGER16 n_points, const tm_point16_t* points, STATUS_T* st) {
  if (n_points > tm_polyline_buffer) tm_set_status(tm_ui_code_invalid_polyline_2d, st);
  if (n_points <= 0) return;
  if (height <= 0) height = 1;
  // The scale is a whole divisor, so large sizes come in jumps: height 30 gives 33 and 1000 units
  // become 30 pixels, but heights 501 to 1000 all give 1 and look the same.
  INTEGER32 coef = 1000 / height;
  if (coef < 1) coef = 1;
  XPoint pts[tm_polyline_buffer];
  for (int i = 0; i < n_points; ++i) {
    const INTEGER32 gx = points[i].x / coef;
    const INTEGER32 gy = points[i].y / coef;
    // Font y grows upward and X's y downward, hence the minus sign in the default case. For an
    // origin of (100, 100) and a scaled point (6, 10), the result is (106, 90) level, (90, 94) for
    // rotation 1, which reads upward, and (110, 106) for rotation 3, which reads downward.
    switch (rotate) {
      case 1:
        pts[i].x = static_cast<short>(x_in - gy);
        pts[i].y = static_cast<short>(y_in - gx);
        break;
      case 3:
        pts[i].x = static_cast<short>(x_in + gy);
        pts[i].y = static_cast<short>(y_in + gx);
        break;
      default:
        pts[i].x = static_cast<short>(x_in + gx);
        pts[i].y = static_cast<short>(y_in - gy);
        break;
    }
  }
  if (!can_draw()) return;
  XDrawLines(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), pts,
             n_points, CoordModeOrigin);
}

// Here len is the number of character cells to draw, at most 100, and may exceed the string's own
// length. Text that fails one of the size or position tests is left out entirely, with no status
// set by those tests.
void tm_text(const tm_string_record_t* str, INTEGER32 len, INTEGER16 x_coord, INTEGER16 y_coord,
             INTEGER16 height, INTEGER16 rotate, INTEGER32 text_color, INTEGER32 background_color,
             bool clear_bounds, STATUS_T* st) {
  (void)background_color;
  tm_check_string(str);
  if (len > 100) len = 100;
  if (len < 0) len = 0;
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  if (height > b.ymax - b.ymin) return;
  if (len * height > b.xmax - b.xmin) return;
  if (height <= 0) height = 1;
  if (x_coord < b.xmin) return;
  if (x_coord + len > b.xmax) return;
  if (y_coord - height < b.ymin) return;
  if (y_coord > b.ymax) return;

  INTEGER32 coef = 1000 / height;
  if (coef < 1) coef = 1;
  // The box that holds the text: dlh along the writing direction, and half a height extra below
  // the baseline for descenders. Height 10 with 5 characters gives 60 by 15 pixels, starting 10
  // above y_coord when level.
  const INTEGER32 dlh = len * advance / coef;
  const INTEGER32 dlv2 = height / 2;
  INTEGER32 bx, by, bw, bh;
  if (rotate == 1) {
    bx = x_coord - height, by = y_coord - dlh, bw = height + dlv2, bh = dlh;
  } else if (rotate == 3) {
    bx = x_coord - dlv2, by = y_coord, bw = height + dlv2, bh = dlh;
  } else {
    bx = x_coord, by = y_coord - height, bw = dlh, bh = height + dlv2;
  }
  if (!can_draw()) return;
  Display* d = tm_page_target.display();
  // At one or two pixels high the strokes could not be told apart, so a solid bar in the text
  // colour stands for the text.
  if (height <= 2) {
    XSetForeground(d, tm_page_target.gc(), tm_page_target.pixel(text_color));
    if (bw > 0 && bh > 0)
      XFillRectangle(d, tm_page_target.drawable(), tm_page_target.gc(), bx, by,
                     static_cast<unsigned>(bw), static_cast<unsigned>(bh));
    return;
  }
  // Rounded per character, while dlh is rounded once for the whole text, so the box can be a
  // little longer: at height 30, ten characters advance 360 pixels and the box has 363.
  const INTEGER32 step = advance / coef;
  INTEGER32 dx = step, dy = 0;
  if (rotate == 1) dx = 0, dy = -step;
  if (rotate == 3) dx = 0, dy = step;
  if (clear_bounds && bw > 0 && bh > 0) {
    // Clearing uses the colour held in tm_vext. It shares the graphics context with the strokes,
    // so the text colour has to be set after the fill.
    XSetForeground(d, tm_page_target.gc(), tm_page_target.pixel(tm_vext.background_color));
    XFillRectangle(d, tm_page_target.drawable(), tm_page_target.gc(), bx, by,
                   static_cast<unsigned>(bw), static_cast<unsigned>(bh));
  }
  tm_set_thin_solid_line();
  XSetForeground(d, tm_page_target.gc(), tm_page_target.pixel(text_color));
  INTEGER16 px = x_coord, py = y_coord;
  for (INTEGER32 i = 0; i < len; ++i) {
    // Positions past the end of the text are blanks.
    const unsigned char c = i < str->len ? static_cast<unsigned char>(str->char_[i]) : ' ';
    // A character without a glyph draws nothing but still takes up its cell, because the position
    // advances outside this test.
    if (c >= tm_font_first_char && c < tm_font_first_char + tm_font_glyphs) {
      const tm_font_glyph_t& g = tm_stroke_font[c - tm_font_first_char];
      for (int s = 0; s < g.nstroke; ++s) {
        const tm_font_stroke_t& stroke = g.stroke[s];
        tm_point16_t pts[11];
        for (int k = 0; k < stroke.npoint; ++k) pts[k] = {stroke.pt[k][0], stroke.pt[k][1]};
        tm_polyline_char_2d16(px, py, height, rotate, stroke.npoint, pts, st);
      }
    }
    px = static_cast<INTEGER16>(px + dx);
    py = static_cast<INTEGER16>(py + dy);
  }
}

// Precomputes the glyphs in pixels for tm_hortext, which reads strpt and does no scaling itself,
// so this must run first. The divisor of 100 matches height 10 in tm_text: a font coordinate of
// 600 becomes 6.
void tm_setarray_hortext() {
  tm_vext.coef_charh = 100;
  tm_vext.coef_chars = 100;
  for (tm_strpoly_rec_t& e : tm_vext.strpt) e.npoly = 0;
  for (int c = 0; c < tm_font_glyphs; ++c) {
    const tm_font_glyph_t& g = tm_stroke_font[c];
    tm_strpoly_rec_t& e = tm_vext.strpt[c];
    e.npoly = g.nstroke;
    for (int s = 0; s < g.nstroke; ++s) {
      e.poly[s].npoint = g.stroke[s].npoint;
      for (int k = 0; k < g.stroke[s].npoint; ++k) {
        e.poly[s].x[k] = g.stroke[s].pt[k][0] / tm_vext.coef_chars;
        e.poly[s].y[k] = g.stroke[s].pt[k][1] / tm_vext.coef_charh;
      }
    }
  }
}

// Draws one line in fixed cells of 12 pixels. pixelpos is the top left of the line, not its
// baseline, and the background is cleared on every call; clear_all merely widens the cleared
// strip.
void tm_hortext(const tm_string_record_t* str, tm_point16_t pixelpos, bool clear_all,
                INTEGER32 text_color, STATUS_T* st) {
  tm_check_string(str);
  const INTEGER32 n = str->len;
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  INTEGER32 x = pixelpos.x;
  INTEGER32 y = pixelpos.y;
  if (x < 0) x = 0;
  if (x > b.xmax) x = b.xmax;
  if (y < 0) y = 0;
  if (y > b.ymax) y = b.ymax;
  // The strip covers one cell more than the text: 5 characters give 6 * 12 + 2 = 74 pixels. From
  // 100 characters on it stays at 1202, since the loop below stops after 100.
  const INTEGER32 width = clear_all ? 1201 : (n >= 100 ? 1202 : (n + 1) * 12 + 2);
  if (!can_draw()) return;
  Display* d = tm_page_target.display();
  XSetForeground(d, tm_page_target.gc(), tm_page_target.pixel(tm_vext.background_color));
  XFillRectangle(d, tm_page_target.drawable(), tm_page_target.gc(), x - 1, y - 1,
                 static_cast<unsigned>(width), 17);
  tm_set_thin_solid_line();
  XSetForeground(d, tm_page_target.gc(), tm_page_target.pixel(text_color));
  // The baseline lies 10 pixels below the top, and the 17-pixel strip, which begins at y - 1,
  // leaves 5 rows under it for descenders.
  const INTEGER32 base = y + 10;
  for (INTEGER32 i = 0; i < n && i < 100; ++i, x += 12) {
    const unsigned char c = static_cast<unsigned char>(str->char_[i]);
    // Skipping here still runs the loop's x += 12, so an unknown character leaves an empty cell.
    if (c < tm_font_first_char || c >= tm_font_first_char + tm_font_glyphs) continue;
    const tm_strpoly_rec_t& e = tm_vext.strpt[c - tm_font_first_char];
    if (e.npoly < 1 || e.npoly > tm_max_poly_string) {
      tm_debug("!!! invalid_string npoly :  string : \"%.*s\" \n", n, str->char_);
      tm_debug(" max_poly_string  = %d\n", tm_max_poly_string);
      tm_debug(" npoly            = %d\n", e.npoly);
      tm_debug(" charv            = \"%c\"\n", c);
      tm_set_status(tm_code_invalid_string, st);
    }
    for (int s = 0; s < e.npoly; ++s) {
      const tm_strcoord_rec_t& p = e.poly[s];
      if (p.npoint > tm_polyline_buffer) {
        tm_debug("!!! invalid_string npoint :  string : \"%.*s\" \n", n, str->char_);
        tm_debug(" max_array_size = %d\n", tm_polyline_buffer);
        tm_debug(" j              = %d\n", s + 1);
        tm_debug(" npoly          = %d\n", e.npoly);
        tm_debug(" npoint         = %d\n", p.npoint);
        tm_debug(" charind        = %d\n", c);
        tm_debug(" charv          = \"%c\"\n", c);
        tm_set_status(tm_ui_code_invalid_polyline_2d, st);
      }
      XPoint pts[tm_polyline_buffer];
      for (int k = 0; k < p.npoint; ++k) {
        pts[k].x = static_cast<short>(x + p.x[k]);
        pts[k].y = static_cast<short>(base - p.y[k]);
      }
      if (p.npoint > 0)
        XDrawLines(d, tm_page_target.drawable(), tm_page_target.gc(), pts, p.npoint,
                   CoordModeOrigin);
    }
  }
  // Reached only when there was something to draw on; the earlier return for a missing drawable
  // does not write this value.
  st->all = tm_operation_ok;
}
