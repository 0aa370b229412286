// Markers of the edit and context viewports (the base-point half cross and
// the cross), and the whole-file and rectangle pictures of a viewport.
#include "tm_geometry.h"
#include "tm_interp.h"
#include "tm_lookup.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_picture.h"

namespace {

constexpr INTEGER32 colour_white = 7;

using tm_xo::P;

// Half height d and margin m of the markers in the viewport; false in a
// viewport that shows no markers.
bool marker_size(char vpid, int* d, int* m) {
  if (vpid == tm_vext.viewport_edit) {
    *d = 4;
    *m = 8;
    return true;
  }
  if (vpid == tm_vext.viewport_context) {
    *d = 2;
    *m = 4;
    return true;
  }
  return false;
}

// The marker's polyline through the offsets (in units of d) from the
// point's pixel, when the point lies far enough inside the clip window.
template <int N>
void marker(char vpid, tm_pointreal_t pt, const int (&offs)[N][2], STATUS_T* st) {
  int d = 0, m = 0;
  if (!marker_size(vpid, &d, &m)) return;
  tm_set_line_dashed(0, colour_white, st);
  const tm_point16_t p = tm_xo::pix(vpid, pt, st);
  if (!tm_xo::inside_by(vpid, p, m + 1)) return;
  tm_point16_t pts[N];
  for (int i = 0; i < N; ++i) pts[i] = P(p.x + offs[i][0] * d, p.y + offs[i][1] * d);
  tm_polyline_2d16(N, pts, st);
}

bool picture_viewport(char vpid) {
  return vpid >= 1 && (vpid == tm_vext.viewport_context || vpid == tm_vext.viewport_edit ||
                       vpid == tm_vext.viewport_activ);
}

INTEGER16 checked_primary(tm_file_index_t fileid) {
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(fileid, &primary, status);
  if (primary < 1 || primary > tm_header_id_max(fileid, status))
    tm_set_status(tm_xl_code_object_id_invalid, status);
  return primary;
}

}  // namespace

void tm_display_half_cross(char vpid, tm_pointreal_t pt, STATUS_T* st) {
  st->all = tm_operation_ok;
  if (!tm_xo::is_current(vpid)) {
    tm_debug(" tm_display_half_cross  : ");
    tm_debug(" viewport_current : %d\n", tm_vext.viewport_current);
    tm_debug(" vpid  : %d\n", vpid);
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  }
  static constexpr int hourglass[6][2] = {{0, 0}, {-1, 2}, {1, 2}, {-1, -2}, {1, -2}, {0, 0}};
  marker(vpid, pt, hourglass, st);
}

void tm_display_cross(char vpid, tm_pointreal_t pt, STATUS_T* st) {
  st->all = tm_operation_ok;
  if (!tm_xo::is_current(vpid)) tm_set_status(tm_xl_code_viewport_id_invalid, st);
  static constexpr int bars[11][2] = {{0, 0},   {-2, 1},  {-1, 2}, {1, -2}, {2, -1}, {0, 0},
                                      {-2, -1}, {-1, -2}, {1, 2},  {2, 1},  {0, 0}};
  marker(vpid, pt, bars, st);
}

namespace {

// The rectangle of the picture owed in each viewport.
tm_boundsreal_t owed_area[tm_max_viewports + 1];

// The owed drawings of the two pictures: the whole file at the view fitted
// when the picture was asked for, or the rectangle fitted again.
void owed_picture(long arg, bool area) {
  const char vpid = tm_viewport_arg_vpid(arg);
  const tm_file_index_t f = tm_viewport_arg_file(arg);
  const INTEGER16 primary = tm_viewport_arg_id(arg);
  tm_viewport_select(vpid, status);
  tm_clear_viewport(vpid, status);
  tm_vext.cur_file = f;
  if (area)
    tm_display_object_part(vpid, f, primary, owed_area[static_cast<int>(vpid)], 0, true, false,
                           status);
  else
    tm_display_object(vpid, f, primary, 0, true, true, false, status);
  tm_display_half_cross(vpid, tm_vext.base_point, status);
}

void owed_picture_all(long arg) {
  owed_picture(arg, false);
}

void owed_picture_area(long arg) {
  owed_picture(arg, true);
}

}  // namespace

void tm_display_picture_all(char vpid, char fileid) {
  if (!picture_viewport(vpid)) return;
  tm_viewport_select(vpid, status);
  const tm_file_index_t f = static_cast<tm_file_index_t>(fileid);
  tm_vext.cur_file = f;
  const INTEGER16 primary = checked_primary(f);
  if (tm_viewport_owe(vpid, f, primary, false, owed_picture_all,
                      tm_viewport_page_arg(vpid, f, primary)))
    return;
  tm_clear_viewport(vpid, status);
  tm_display_object(vpid, f, primary, 0, false, true, false, status);
  tm_display_half_cross(vpid, tm_vext.base_point, status);
}

void tm_display_picture_area(char vpid, char fileid, tm_pointreal_t ptx1, tm_pointreal_t ptx2) {
  if (!picture_viewport(vpid)) return;
  tm_viewport_select(vpid, status);
  if (ptx1.x == ptx2.x) ptx2.x = ptx1.x + 5000;
  if (ptx1.y == ptx2.y) ptx2.y = ptx1.y + 5000;
  const tm_boundsreal_t area{ptx1.x < ptx2.x ? ptx1.x : ptx2.x, ptx1.y < ptx2.y ? ptx1.y : ptx2.y,
                             ptx1.x > ptx2.x ? ptx1.x : ptx2.x, ptx1.y > ptx2.y ? ptx1.y : ptx2.y};
  const tm_file_index_t f = static_cast<tm_file_index_t>(fileid);
  tm_vext.cur_file = f;
  const INTEGER16 primary = checked_primary(f);
  if (tm_vext.display_on &&
      tm_interp_owe_redraw(owed_picture_area, tm_viewport_page_arg(vpid, f, primary))) {
    owed_area[static_cast<int>(vpid)] = area;
    tm_display_object_part_state(vpid, f, primary, area, status);
    return;
  }
  tm_clear_viewport(vpid, status);
  tm_display_object_part(vpid, f, primary, area, 0, true, false, status);
  tm_display_half_cross(vpid, tm_vext.base_point, status);
}
