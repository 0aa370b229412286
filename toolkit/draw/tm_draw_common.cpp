// The dash lists of the line styles and the turns of an instance's offsets.
#include "tm_draw_common.h"

const tm_dash_list_t tm_line_dashes[5] = {
    {0, {}}, {2, {6, 6}}, {2, {3, 6}}, {4, {12, 6, 3, 6}}, {6, {12, 6, 3, 6, 3, 6}}};
const tm_dash_list_t tm_border_dashes[5] = {
    {0, {}}, {2, {6, 6}}, {2, {3, 10}}, {4, {12, 6, 2, 6}}, {6, {12, 6, 2, 6, 2, 6}}};

tm_pointreal_t tm_turn_symbol_to_sheet(INTEGER32 rotate, bool fliph, tm_pointreal_t d) {
  tm_pointreal_t r = d;
  switch (rotate) {
    case 1:
      r = {d.y, -d.x};
      break;
    case 2:
      r = {-d.x, -d.y};
      break;
    case 3:
      r = {-d.y, d.x};
      break;
    default:
      break;
  }
  if (fliph) r.y = -r.y;
  return r;
}

tm_pointreal_t tm_turn_sheet_to_symbol(INTEGER32 rotate, bool fliph, tm_pointreal_t t) {
  if (fliph) t.y = -t.y;
  switch (rotate) {
    case 1:
      return {-t.y, t.x};
    case 2:
      return {-t.x, -t.y};
    case 3:
      return {t.y, -t.x};
    default:
      return t;
  }
}
