// What the drawers of both user-interface flavours draw with, free of any
// display: the built-in stroke font, the dash lists of the line styles and
// the turns of an offset by an instance's rotation and flip.
#pragma once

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

// The turns of an offset by an instance's rotation (0 to 3) and flip: from
// the symbol's orientation to the sheet's, and back.
tm_pointreal_t tm_turn_symbol_to_sheet(INTEGER32 rotate, bool fliph, tm_pointreal_t d);
tm_pointreal_t tm_turn_sheet_to_symbol(INTEGER32 rotate, bool fliph, tm_pointreal_t t);
