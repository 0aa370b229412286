// The two drawing pages: redrawing a sheet or the activated symbol at the
// page's mapping, fitting a sheet's page or a rectangle into the current
// page, the base-point marker, and the cursor and pan steps of the arrow keys.
#include <utility>

#include "fuln.h"
#include "tm_draw_common.h"
#include "tm_geometry.h"
#include "tm_motif.h"
#include "tm_picture.h"

namespace {

// refresh_only goes through unchanged: false lets the drawing fit the page itself, true keeps the
// mapping the page already has.
void draw_sheet(tm_file_index_t f, INTEGER16 grid_id, bool refresh_only) {
  tm_display_sheet_page(f, grid_id, refresh_only, status);
}

// The activated symbol on the current page, whole: its primary object
// (fitted unless refresh_only), a cross at the origin of every live
// component, the base-point marker.
void draw_symbol(tm_file_index_t f, bool refresh_only) {
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, status);
  // Valid primary ids run from 1 to the header's highest id; with a highest id of 12, both 0 and
  // 13 are refused.
  if (primary < 1 || primary > tm_header_id_max(f, status))
    tm_set_status(tm_code_object_id_invalid, status);
  tm_display_symbol_page(f, primary, refresh_only, status);
}

// Shared by the update and expose entry points; name only labels the debug lines. A sheet is drawn
// through its grid object, so the grid id is checked before it is used.
void draw_edit(const char* name, bool refresh_only) {
  const INTEGER32 fid = tm_vext.file_id_edit;
  // Slot numbers in use are positive. Zero or less means no sheet is open, which is logged and
  // otherwise ignored.
  if (fid <= 0) {
    tm_debug(" %s : INVALID file index  \n", name);
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(fid);
  const INTEGER16 grid_id = fu_grid_of(f);
  if (!fu_grid_valid(f, grid_id)) {
    tm_debug(" %s  : grid_id invalid  \n", name);
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  draw_sheet(f, grid_id, refresh_only);
}

void draw_context(const char* name, bool refresh_only) {
  const INTEGER32 fid = tm_vext.file_id_context;
  if (fid <= 0) {
    tm_debug(" %s : INVALID file index : %12d\n", name, fid);
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(fid);
  // The context page shows either a sheet or the activated symbol, and the slot number decides
  // which. An empty file_id_act of 0 cannot match here, since fid is already known to be positive.
  // A symbol is drawn from its primary object, so this branch comes before the grid check.
  if (fid == tm_vext.file_id_act) {
    draw_symbol(f, refresh_only);
    return;
  }
  const INTEGER16 grid_id = fu_grid_of(f);
  if (!fu_grid_valid(f, grid_id)) {
    tm_debug(" %s  : grid_id invalid  \n", name);
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  draw_sheet(f, grid_id, refresh_only);
}

// Common entry checks of the two fitting calls; returns the sheet's grid id. page_msg is used as a
// format string and must hold exactly one integer conversion, for numpage.
INTEGER16 fit_checks(uint8_t file_index, const char* name, const char* page_msg) {
  if (file_index != tm_vext.file_id_edit && file_index != tm_vext.file_id_context) {
    tm_debug(" %s : file index (invalid) : %12d\n", name, file_index);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    tm_debug(page_msg, tm_vext.numpage);
    tm_set_status(27, status);
  }
  const INTEGER16 grid_id = fu_grid_of(file_index);
  if (!fu_grid_valid(file_index, grid_id)) {
    tm_debug(" %s : grid_id (invalid) : %12d\n", name, grid_id);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  return grid_id;
}

void fit(INTEGER32 xmin, INTEGER32 ymin, INTEGER32 xmax, INTEGER32 ymax) {
  tm_darea_fit_bounds(tm_boundsreal_t{xmin, ymin, xmax, ymax});
}

// The step starts from the snapped position, not the raw one, so an off-grid cursor is first
// brought onto the snap grid. obj_pos moves even when the page has no scale yet; pixel_pos is then
// set to 0,0 and the pointer stays where it is.
void cursor_move(INTEGER32 dx, INTEGER32 dy) {
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  tm_pointreal_t p;
  tm_round_snap(tm_vext.obj_pos, &p);
  p.x += dx;
  p.y += dy;
  tm_point16_t pix = {0, 0};
  const bool mapped = tm_vext.dpy != nullptr && tm_vext.curdarea_object_scale[tm_vext.numpage] != 0;
  if (mapped) tm_darea_pt_real_to_pixel(&p, &pix, status);
  tm_vext.pixel_pos = pix;
  tm_vext.obj_pos = p;
  if (mapped) tm_cursor_set_position(pix, status);
}

// The window is panned first and then redrawn through the update calls, which keep the mapping; an
// expose call would fit the page again and lose the pan. With the display off the pan is still
// made, only the redraw is skipped.
void view_move(INTEGER32 dx, INTEGER32 dy) {
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  tm_boundsreal_t& win = tm_vext.curdarea_bounds_part[tm_vext.numpage];
  tm_pan_window(&win, &tm_vext.obj_pos, dx, dy);
  if (tm_vext.numpage == 0)
    fu_update_darea_edit();
  else
    fu_update_darea_context();
}

}  // namespace

// Draws only if the edit page is the current one and already has a scale, because a refresh reuses
// the existing mapping.
void fu_update_darea_edit() {
  if (tm_vext.numpage != 0 || tm_vext.curdarea_object_scale[0] == 0 || !tm_vext.display_on) return;
  draw_edit("fu_update_darea_EDIT", true);
}

void fu_update_darea_context() {
  if (tm_vext.numpage != 1 || tm_vext.curdarea_object_scale[1] == 0 || !tm_vext.display_on) return;
  draw_context("fu_update_darea_CONTEXT", true);
}

// Needs no scale beforehand, unlike the update call: passing false has the page fitted as part of
// the drawing.
void fu_expose_darea_edit() {
  if (!tm_vext.display_on) return;
  draw_edit("fu_expose_darea_EDIT", false);
}

void fu_expose_darea_context() {
  if (!tm_vext.display_on) return;
  draw_context("fu_expose_darea_CONTEXT", false);
}

// The lambda holds its own copy of the base point, so a mark that has to wait is drawn where the
// point was at the time of this call, even if base_point changes meanwhile.
void fu_update_basept_edit_cmd() {
  if (!tm_vext.display_on || tm_vext.dpy == nullptr) return;
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  if (tm_vext.curdarea_object_scale[tm_vext.numpage] == 0) return;
  // A mark on top of the page: it waits for an owed redraw of the page.
  tm_interp_draw_on_top([p = tm_vext.base_point] { tm_display_half_cross(&p, status); });
}

void fu_display_picture_all(uint8_t file_index) {
  if (!tm_vext.display_on) return;
  const INTEGER16 grid_id =
      fit_checks(file_index, "fu_display_picture_all",
                 "DEbug  : fu_display_picture_all :  Invalid numpage=%d(allowed:0,1) \n");
  // The grid object's bounds stand for the whole sheet. The page is fitted to them first, so the
  // drawing below passes true to keep that mapping.
  tm_object_gene_rec_t* g = tm_object_at(file_index, grid_id, status);
  fit(g->bounds.xmin, g->bounds.ymin, g->bounds.xmax, g->bounds.ymax);
  tm_set_grid_visibility(file_index, status);
  tm_iext.pick_ap_new = true;
  draw_sheet(file_index, grid_id, true);
}

void fu_display_picture_area(uint8_t file_index, INTEGER32 x1, INTEGER32 y1, INTEGER32 x2,
                             INTEGER32 y2) {
  if (!tm_vext.display_on) return;
  const INTEGER16 grid_id =
      fit_checks(file_index, "fu_display_picture_area",
                 "DEbug : fu_display_picture_area : Invalid numpage=%d(allowed:0,1) \n");
  // A side of zero length cannot be fitted, so it is widened by 5000: x1 = x2 = 12000 gives 12000
  // to 17000. The sum is made in 64 bits so that it cannot overflow before tm_held32 brings it
  // back to 32.
  if (x1 == x2) x2 = tm_held32(int64_t{x1} + 5000);
  if (y1 == y2) y2 = tm_held32(int64_t{y1} + 5000);
  // The corners may come in any order: (9000, 2000) and (3000, 8000) become 3000, 2000, 9000,
  // 8000.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  fit(x1, y1, x2, y2);
  tm_boundsreal_t& win = tm_vext.curdarea_bounds_part[tm_vext.numpage];
  // The offset is applied to the window the fit has just stored, so it must come after the fit and
  // before the drawing.
  win = tm_shifted_window(win, -5000, -10000);
  tm_set_grid_visibility(file_index, status);
  tm_iext.pick_ap_new = true;
  draw_sheet(file_index, grid_id, true);
}

// Each use defines one function without arguments that calls FN with a fixed step.
#define FU_STEP(NAME, FN, DX, DY) \
  void NAME() {                   \
    FN(DX, DY);                   \
  }
// The number in each name counts steps of 5000: 4 gives 20000, 20 gives 100000, 80 gives 400000.
// For the cursor, up is negative y; the view steps take the opposite signs.
FU_STEP(fu_cursor_up_1st, cursor_move, 0, -5000)
FU_STEP(fu_cursor_left_1st, cursor_move, -5000, 0)
FU_STEP(fu_cursor_down_1st, cursor_move, 0, 5000)
FU_STEP(fu_cursor_right_1st, cursor_move, 5000, 0)
FU_STEP(fu_cursor_up_4st, cursor_move, 0, -20000)
FU_STEP(fu_cursor_left_4st, cursor_move, -20000, 0)
FU_STEP(fu_cursor_down_4st, cursor_move, 0, 20000)
FU_STEP(fu_cursor_right_4st, cursor_move, 20000, 0)
FU_STEP(fu_vptranslate_up_5st, view_move, 0, 25000)
FU_STEP(fu_vptranslate_left_5st, view_move, 25000, 0)
FU_STEP(fu_vptranslate_down_5st, view_move, 0, -25000)
FU_STEP(fu_vptranslate_right_5st, view_move, -25000, 0)
FU_STEP(fu_vptranslate_up_20st, view_move, 0, 100000)
FU_STEP(fu_vptranslate_left_20st, view_move, 100000, 0)
FU_STEP(fu_vptranslate_down_20st, view_move, 0, -100000)
FU_STEP(fu_vptranslate_right_20st, view_move, -100000, 0)
FU_STEP(fu_vptranslate_up_80st, view_move, 0, 400000)
FU_STEP(fu_vptranslate_left_80st, view_move, 400000, 0)
FU_STEP(fu_vptranslate_down_80st, view_move, 0, -400000)
FU_STEP(fu_vptranslate_right_80st, view_move, -400000, 0)
#undef FU_STEP

// ---- What the command handlers draw through (fuln.h) ----

bool fu_front_can_draw() {
  return tm_vext.display_on && tm_vext.dpy != nullptr;
}

bool fu_front_every_page_shown() {
  return false;
}

bool fu_front_page_fitted(int page) {
  // The page range is tested before the scale is read, as page indexes the array.
  return tm_vext.dpy != nullptr && (page == 0 || page == 1) &&
         tm_vext.curdarea_object_scale[page] != 0;
}

void fu_front_picture_all(INTEGER32 slot) {
  if (fu_front_can_draw()) tm_display_picture_all(static_cast<uint8_t>(slot));
}

void fu_front_picture_area(INTEGER32 slot, tm_pointreal_t a, tm_pointreal_t b) {
  if (fu_front_can_draw()) tm_display_picture_area(static_cast<uint8_t>(slot), a, b);
}

void fu_front_cross(tm_pointreal_t pt) {
  tm_display_cross(&pt, status);
}

void fu_front_link(tm_file_index_t f, INTEGER16 owner, INTEGER16 prop, INTEGER16 inst) {
  tm_display_link(f, owner, prop, inst, status);
}

// Recomputes pixel_pos from obj_pos, then moves the pointer there; obj_pos itself is left alone.
void fu_front_pointer_to_cursor(int page) {
  if (!fu_front_page_fitted(page)) return;
  tm_darea_pt_real_to_pixel(&tm_vext.obj_pos, &tm_vext.pixel_pos, status);
  tm_cursor_set_position(tm_vext.pixel_pos, status);
}

void fu_front_pause_sync() {
  if (tm_vext.dpy == nullptr) return;
  xdelayms(100);
  // XSync waits until the server has handled the requests sent so far; False keeps the queued
  // events.
  XSync(tm_vext.dpy, False);
}
