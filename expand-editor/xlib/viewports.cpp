// The Xlib expand editor's viewports: the redraws of the edit viewport (the
// edited sheet) and the context viewport (a sheet of the hierarchy or the
// activated symbol), the fitting of a page or a rectangle, the cursor and
// pan steps of the arrow keys, and the front-end routines the shared command
// handlers draw through (fuln.h). Page 0 of the handlers is the edit
// viewport, page 1 the context viewport.
#include <algorithm>

#include "front_end.h"
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_primitives.h"

namespace {

// The file slot a viewport last showed.
INTEGER32 shown(char vpid) {
  return tm_vext.viewport[vpid - 1].file_index;
}

// The sheet drawn whole: grid (fitted to the page unless refresh_only),
// frames, instances, nets, base-point marker.
void draw_sheet(char v, tm_file_index_t f, const char* name, bool refresh_only) {
  const INTEGER16 grid_id = fu_grid_of(f);
  if (!fu_grid_valid(f, grid_id)) {
    tm_debug(" %s  : grid_id invalid  \n", name);
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  kv_display_sheet_viewport(v, f, grid_id, refresh_only);
}

void redraw_edit(const char* name, bool refresh_only) {
  if (!tm_vext.display_on) return;
  const char v = tm_vext.viewport_edit;
  const INTEGER32 fid = shown(v);
  if (fid != tm_vext.file_id_edit || fid <= 0) {
    tm_debug(" %s : INVALID file index  \n", name);
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(fid);
  tm_viewport_select(v, status);
  tm_header_id_max(f, status);
  draw_sheet(v, f, name, refresh_only);
}

void redraw_context(const char* name, bool refresh_only) {
  if (!tm_vext.display_on) return;
  const char v = tm_vext.viewport_context;
  const INTEGER32 fid = shown(v);
  if (fid != tm_vext.file_id_context || fid <= 0) {
    tm_debug(" %s : INVALID file index : %12d\n", name, fid);
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(fid);
  tm_viewport_select(v, status);
  const INTEGER16 n = tm_header_id_max(f, status);
  if (fid == tm_vext.file_id_act) {
    INTEGER16 primary = 0;
    tm_file_inq_primary_object(f, &primary, status);
    if (primary < 1 || primary > n) tm_set_status(tm_xl_code_object_id_invalid, status);
    kv_display_symbol_viewport(v, f, primary, refresh_only);
  } else {
    draw_sheet(v, f, name, refresh_only);
  }
}

// The fitted picture of a sheet's page, or of a box of it.
void picture(char v, uint8_t file_index, const char* name, const tm_boundsreal_t* box) {
  if (!tm_vext.display_on) return;
  if (file_index != tm_vext.file_id_edit && file_index != tm_vext.file_id_context) {
    tm_debug(" %s : file index (invalid) : %12d\n", name, file_index);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  const INTEGER16 grid_id = fu_grid_of(file_index);
  if (!fu_grid_valid(file_index, grid_id)) {
    tm_debug(" %s : grid_id (invalid) : %12d\n", name, grid_id);
    tm_say_design_unusable(file_index, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  tm_viewport_select(v, status);
  tm_viewport_fit(v, box != nullptr ? *box : tm_object_at(file_index, grid_id, status)->bounds);
  tm_set_grid_visibility(file_index, v, status);
  tm_iext.pick_ap_new = true;
  kv_display_sheet_viewport(v, file_index, grid_id, true);
}

// The pan of the viewport under the pointer (edit or context only).
void pan(INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step) {
  const char v = tm_vext.viewport_id;
  if (v != tm_vext.viewport_edit && v != tm_vext.viewport_context) return;
  tm_viewport_pan(v, high_low, right_left, step, status);
  if (v == tm_vext.viewport_edit)
    fu_update_viewport_edit();
  else
    fu_update_viewport_context();
}

}  // namespace

char fu_page_viewport(int page) {
  return page == 1 ? tm_vext.viewport_context : tm_vext.viewport_edit;
}

// ---- The four redraws ----

void fu_update_viewport_edit() {
  redraw_edit("FU_UPDATE_VIEWPORT_EDIT", true);
}
void fu_expose_viewport_edit() {
  redraw_edit("FU_EXPOSE_VIEWPORT_EDIT", false);
}
void fu_update_viewport_context() {
  redraw_context("FU_UPDATE_VIEWPORT_CONTEXT", true);
}
void fu_expose_viewport_context() {
  redraw_context("FU_EXPOSE_VIEWPORT_CONTEXT", false);
}

void fu_display_picture_all(char vpid, uint8_t file_index) {
  picture(vpid, file_index, "fu_display_picture_all", nullptr);
}

// The rectangle between the corners, taken in any order, as it is: one of no
// width or height is not widened, and a single point is shown at scale 1 in
// the middle of the viewport.
void fu_display_picture_area(char vpid, uint8_t file_index, tm_pointreal_t a, tm_pointreal_t b) {
  const tm_boundsreal_t box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                            std::max(a.y, b.y)};
  picture(vpid, file_index, "fu_display_picture_area", &box);
}

// ---- What the command handlers call (fuln.h), on the current page ----

void fu_update_darea_edit() {
  fu_update_viewport_edit();
}
void fu_update_darea_context() {
  fu_update_viewport_context();
}
void fu_expose_darea_edit() {
  fu_expose_viewport_edit();
}
void fu_expose_darea_context() {
  fu_expose_viewport_context();
}

void fu_update_basept_edit_cmd() {
  if (!fu_front_can_draw()) return;
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  const char v = fu_page_viewport(tm_vext.numpage);
  if (shown(v) <= 0) return;
  // A mark on top of the viewport: it waits for an owed redraw of it.
  tm_interp_draw_on_top([v, p = tm_vext.base_point] {
    tm_viewport_select(v, status);
    tm_display_half_cross(v, p, status);
  });
}

void fu_display_picture_all(uint8_t file_index) {
  fu_display_picture_all(fu_page_viewport(tm_vext.numpage), file_index);
}

void fu_display_picture_area(uint8_t file_index, INTEGER32 x1, INTEGER32 y1, INTEGER32 x2,
                             INTEGER32 y2) {
  fu_display_picture_area(fu_page_viewport(tm_vext.numpage), file_index, {x1, y1}, {x2, y2});
}

bool fu_front_can_draw() {
  return tm_vext.display_on && tm_vext.dpy != nullptr;
}

bool fu_front_every_page_shown() {
  return true;
}

bool fu_front_page_fitted(int page) {
  return tm_vext.dpy != nullptr && (page == 0 || page == 1) &&
         tm_vext.viewport[fu_page_viewport(page) - 1].object_scale != 0 &&
         shown(fu_page_viewport(page)) > 0;
}

void fu_front_picture_all(INTEGER32 slot) {
  if (fu_front_can_draw())
    tm_display_picture_all(fu_page_viewport(tm_vext.numpage), static_cast<char>(slot));
}

void fu_front_picture_area(INTEGER32 slot, tm_pointreal_t a, tm_pointreal_t b) {
  if (fu_front_can_draw())
    tm_display_picture_area(fu_page_viewport(tm_vext.numpage), static_cast<char>(slot), a, b);
}

void fu_front_cross(tm_pointreal_t pt) {
  const char v = fu_page_viewport(tm_vext.numpage);
  tm_viewport_select(v, status);
  tm_display_cross(v, pt, status);
}

void fu_front_link(tm_file_index_t f, INTEGER16 owner, INTEGER16 prop, INTEGER16 inst) {
  const char v = fu_page_viewport(tm_vext.numpage);
  tm_viewport_select(v, status);
  tm_display_link(v, f, owner, prop, inst, status);
}

void fu_front_pointer_to_cursor(int page) {
  if (!fu_front_page_fitted(page)) return;
  tm_viewport_pt_real_to_pixel(fu_page_viewport(page), tm_vext.obj_pos, &tm_vext.pixel_pos, status);
  tm_cursor_set_position(tm_vext.pixel_pos, status);
}

void fu_front_pause_sync() {
  if (tm_vext.dpy == nullptr) return;
  xdelayms(100);
  XSync(tm_vext.dpy, False);
}

// ---- Cursor and pan steps ----
// The cursor steps are the sheet editor's Xlib steps (the edit and the
// context viewport alike); only Down in the command line differs: it recalls
// nothing here.

void fu_cursor_up_1st() {
  kv_cursor_up_1st();
}
void fu_cursor_left_1st() {
  kv_cursor_left_1st();
}
void fu_cursor_down_1st() {
  if (tm_vext.viewport_id == tm_vext.viewport_cmd) return;
  kv_cursor_down_1st();
}
void fu_cursor_right_1st() {
  kv_cursor_right_1st();
}
void fu_cursor_up_4st() {
  kv_cursor_up_4st();
}
void fu_cursor_left_4st() {
  kv_cursor_left_4st();
}
void fu_cursor_down_4st() {
  kv_cursor_down_4st();
}
void fu_cursor_right_4st() {
  kv_cursor_right_4st();
}

#define FU_PAN(NAME, HL, RL, STEP) \
  void NAME() {                    \
    pan(HL, RL, STEP);             \
  }
FU_PAN(fu_vptranslate_up_5st, 1, 0, 25000)
FU_PAN(fu_vptranslate_left_5st, 0, 1, 25000)
FU_PAN(fu_vptranslate_down_5st, -1, 0, 25000)
FU_PAN(fu_vptranslate_right_5st, 0, -1, 25000)
FU_PAN(fu_vptranslate_up_20st, 1, 0, 100000)
FU_PAN(fu_vptranslate_left_20st, 0, 1, 100000)
FU_PAN(fu_vptranslate_down_20st, -1, 0, 100000)
FU_PAN(fu_vptranslate_right_20st, 0, -1, 100000)
FU_PAN(fu_vptranslate_up_80st, 1, 0, 400000)
FU_PAN(fu_vptranslate_left_80st, 0, 1, 400000)
FU_PAN(fu_vptranslate_down_80st, -1, 0, 400000)
FU_PAN(fu_vptranslate_right_80st, 0, -1, 400000)
#undef FU_PAN
