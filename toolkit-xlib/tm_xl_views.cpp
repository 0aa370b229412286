// Whole redraws of the edit and context viewports, the fitting of a sheet or
// of a rectangle of it into a viewport and the base-point marker (the sheet
// walks into a viewport are tm_xl_walks.cpp).
#include "tm_interp.h"
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_primitives.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_sheet.h"

namespace {

// Keeps the ghost switch, clears it and marks the screen free of ghosts for
// the length of one redraw.
struct GhostSuspension {
  bool kept = kv_pext.ghost_to_do;
  GhostSuspension() {
    kv_ghost_start = true;
    kv_pext.ghost_to_do = false;
  }
  ~GhostSuspension() { kv_pext.ghost_to_do = kept; }
  GhostSuspension(const GhostSuspension&) = delete;
  GhostSuspension& operator=(const GhostSuspension&) = delete;
};

INTEGER16 grid_of(tm_file_index_t f) {
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(f, &grid, status);
  return grid;
}

bool grid_valid(tm_file_index_t f, INTEGER16 grid) {
  return grid >= 1 && grid <= tm_header_id_max(f, status);
}

void redraw_edit(const char* name, bool fit) {
  if (!tm_vext.display_on) return;
  GhostSuspension ghost;
  const char v = tm_vext.viewport_edit;
  const tm_file_index_t f = tm_xo::file_shown(v);
  if (f == 0 || f != tm_vext.file_id_edit) {
    tm_debug(" %s : file index invalid \n", name);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  tm_viewport_select(v, status);
  const INTEGER16 grid = grid_of(f);
  if (!grid_valid(f, grid)) {
    tm_debug(" %s  : grid_id invalid  \n", name);
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  kv_display_sheet_viewport(v, f, grid, !fit);
}

void redraw_context(const char* name, bool fit) {
  if (!tm_vext.display_on) return;
  const char v = tm_vext.viewport_context;
  const tm_file_index_t f = tm_xo::file_shown(v);
  if (f == 0 || f != tm_vext.file_id_context) {
    tm_debug(" %s : file index : %12d\n", name, f);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  tm_viewport_select(v, status);
  if (f == tm_vext.file_id_act) {
    INTEGER16 primary = 0;
    tm_file_inq_primary_object(f, &primary, status);
    const INTEGER16 n = tm_header_id_max(f, status);
    if (primary < 1 || primary > n) tm_set_status(tm_xl_code_object_id_invalid, status);
    kv_display_symbol_viewport(v, f, primary, !fit);
    return;
  }
  const INTEGER16 grid = grid_of(f);
  if (!grid_valid(f, grid)) {
    tm_debug(" %s  : grid_id invalid  \n", name);
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  kv_display_sheet_viewport(v, f, grid, !fit);
}

// The two picture functions: checks, fit to `box` (the grid's bounds when
// none is given), sheet picture.
void picture(const char* name, char vpid, tm_file_index_t f, const tm_boundsreal_t* box) {
  if (!tm_vext.display_on) return;
  if (f != tm_vext.file_id_edit && f != tm_vext.file_id_context) {
    tm_debug(" %s : file index (invalid) : %12d\n", name, f);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  GhostSuspension ghost;
  tm_viewport_select(vpid, status);
  const INTEGER16 grid = grid_of(f);
  if (!grid_valid(f, grid)) {
    tm_debug(" %s : grid_id (invalid) : %12d\n", name, grid);
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  // The fit holds a window that 32 bits cannot hold at the ends of the
  // range, so that a grid at the limits of the range is shown whole.
  tm_viewport_fit(vpid, box != nullptr ? *box : tm_object_at(f, grid, status)->bounds);
  tm_set_grid_visibility(f, vpid, status);
  tm_iext.pick_ap_new = true;
  kv_display_sheet_viewport(vpid, f, grid, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole redraws.

void kv_update_viewport_edit() {
  redraw_edit("KV_UPDATE_VIEWPORT_EDIT", false);
}

void kv_expose_viewport_edit() {
  redraw_edit("KV_EXPOSE_VIEWPORT_EDIT", true);
}

void kv_update_viewport_context() {
  redraw_context("KV_UPDATE_VIEWPORT_CONTEXT", false);
}

void kv_expose_viewport_context() {
  redraw_context("KV_EXPOSE_VIEWPORT_CONTEXT", true);
}

void kv_update_basept_edit_cmd() {
  if (!tm_vext.display_on) return;
  GhostSuspension ghost;
  // Marks on top of the viewports: each waits for an owed redraw of its
  // viewport.
  tm_interp_draw_on_top(
      [e = tm_vext.viewport_edit, c = tm_vext.viewport_context, p = tm_vext.base_point] {
        tm_viewport_select(e, status);
        tm_display_half_cross(e, p, status);
        tm_viewport_select(c, status);
        tm_display_half_cross(c, p, status);
      });
}

void kv_display_picture_all(char vpid, tm_file_index_t file_index) {
  picture("KV_DISPLAY_PICTURE_ALL", vpid, file_index, nullptr);
}

void kv_display_picture_area(char vpid, tm_file_index_t file_index, tm_pointreal_t ptx1,
                             tm_pointreal_t ptx2) {
  if (ptx1.x == ptx2.x) ptx2.x = ptx1.x + 5000;
  if (ptx1.y == ptx2.y) ptx2.y = ptx1.y + 5000;
  const tm_boundsreal_t box{ptx1.x < ptx2.x ? ptx1.x : ptx2.x, ptx1.y < ptx2.y ? ptx1.y : ptx2.y,
                            ptx1.x > ptx2.x ? ptx1.x : ptx2.x, ptx1.y > ptx2.y ? ptx1.y : ptx2.y};
  picture("KV_DISPLAY_PICTURE_AREA", vpid, file_index, &box);
}
