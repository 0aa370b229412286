// The display of an object tree in a viewport: the grid visibility, the
// fitting of the viewport to an object or a rectangle, the walk that hands
// each object of the tree to the viewport's drawers (tm_xl_page_target.cpp),
// and refresh and pan of a viewport.
#include "tm_draw_common.h"
#include "tm_geometry.h"
#include "tm_interp.h"
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_picture.h"
#include "tm_xlib_internal.h"

namespace {

using tm_xo::vp;

bool in_view(char vpid, tm_file_index_t file_index, INTEGER16 id, INTEGER16 inst_id, STATUS_T* st) {
  return tm_part_object_inside_vp_bounds(&vpid, &file_index, &id, &inst_id, st);
}

}  // namespace

// The answer depends on the viewport's current bounds_part, so this has to run after the window
// has been fitted or moved. A file whose grid id is 0 has no grid, and the call returns with the
// status left by the inquiry.
void tm_set_grid_visibility(tm_file_index_t file_index, char viewport_id, STATUS_T* st) {
  if (!tm_xo::exists(viewport_id)) tm_set_status(tm_xl_code_viewport_id_invalid, st);
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(file_index, &grid, st);
  if (grid == 0) return;
  tm_object_gene_rec_t* g = tm_object_at(file_index, grid, st);
  if (g->object_type != tm_type_grid_2d) {
    tm_debug("tm_set_grid_visibility : object_type <> tm_tgrid_2d \n");
    tm_set_status(tm_code_page_obj_id_invalid, st);
  }
  // The cast holds only because the object type was compared with tm_type_grid_2d above.
  auto* gr = reinterpret_cast<tm_object_grid_rec_t*>(g);
  if (gr->step_point == 0) {
    tm_debug("tm_set_grid_visibility : grid_step < 1 \n");
    tm_set_status(tm_code_page_obj_id_invalid, st);
  }
  const bool hidden = tm_grid_dots_hidden(gr->step_point, vp(viewport_id).bounds_part, gr->grid_on);
  tm_set_object_unvisible(file_index, grid, hidden, st);
  st->all = tm_operation_ok;
}

// Scale and visible window are computed together from the pixel size and written straight into the
// viewport record; nothing is drawn.
void tm_viewport_fit(char vpid, const tm_boundsreal_t& bounds) {
  tm_viewport_rec_t& v = vp(vpid);
  int64_t w = int64_t{v.pixel_bounds.xmax} - v.pixel_bounds.xmin;
  int64_t h = int64_t{v.pixel_bounds.ymax} - v.pixel_bounds.ymin;
  // Equal pixel bounds give an extent of 0 (xmin 100, xmax 100), which is raised to 1 so that
  // tm_fit_view gets positive sizes.
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  tm_fit_view(bounds, w, h, &v.object_scale, &v.bounds_part);
}

namespace {

// The bookkeeping of a display: the viewport and the file header record
// what is shown where.
void record_display(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id, STATUS_T* st) {
  // Both limits count: tm_max_viewports is the fixed maximum, viewport_id_max the highest id in
  // use at run time.
  if (vpid < 1 || vpid > tm_max_viewports || vpid > tm_vext.viewport_id_max)
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_xl_code_object_id_invalid, st);
  vp(vpid).file_index = file_index;
  vp(vpid).object_id = obj_in_id;
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  // The header holds a single viewport id, so showing the same file in a second viewport replaces
  // the first one here, while each viewport record keeps its own file_index.
  h->U1.displayed = static_cast<int8_t>(vpid);
}

// Draws the root and its subtree into the (selected) viewport.
void walk(char vpid, tm_file_index_t file_index, INTEGER16 root, INTEGER16 inst_id, bool disp_on,
          bool force_sel, STATUS_T* st) {
  // Nets are drawn without inst_id and force_sel, unlike primitives and pins.
  tm_walk_subtree(
      file_index, root,
      [&](INTEGER16 id) { tm_display_prim(vpid, file_index, id, inst_id, disp_on, force_sel, st); },
      [&](INTEGER16 id) { tm_display_pin(vpid, file_index, id, inst_id, disp_on, force_sel, st); },
      [&](INTEGER16 id) { tm_display_net(vpid, file_index, id, disp_on, st); }, st);
}

// The root drawn with its subtree: nothing when a root other than a grid
// lies out of the viewport's view; a blocked viewport is fatal (status 34),
// `op` naming the display in the debug line first; then, for a display within
// bounds, the grid's visibility is set for the view; the viewport is selected
// before the walk.
void draw_root(const char* op, char vpid, tm_file_index_t file_index, INTEGER16 root,
               INTEGER16 inst_id, bool disp_on, bool force_sel, bool grid_visibility,
               STATUS_T* st) {
  const bool grid = tm_object_at(file_index, root, st)->object_type == tm_type_grid_2d;
  // This test comes before the blocked test, so a root out of view returns quietly even when the
  // viewport is blocked.
  if (!grid && !in_view(vpid, file_index, root, inst_id, st)) return;
  if (vp(vpid).vp_blocked) {
    tm_debug(" %s  : view port blocked : %d\n", op, vpid);
    tm_set_status(tm_xl_code_viewport_blocked, st);
  }
  if (grid_visibility) tm_set_grid_visibility(file_index, vpid, st);
  tm_viewport_select(vpid, st);
  walk(vpid, file_index, root, inst_id, disp_on, force_sel, st);
}

// The file comes from the viewport record, but the object drawn is that file's primary object, not
// the recorded object_id, which the display then overwrites. Passing refresh_only as true keeps
// the present scale and window.
void refresh(char vpid, bool clear, bool force_sel, STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_xl_code_init_or_open_file_not_done, st);
  if (vpid < 1 || vpid > tm_max_viewports || vpid > tm_vext.viewport_id_max)
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  if (clear)
    tm_clear_viewport(vpid, st);
  else
    tm_viewport_select(vpid, st);
  const tm_file_index_t f = vp(vpid).file_index;
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, st);
  if (primary < 1 || primary > tm_header_id_max(f, st))
    tm_set_status(tm_xl_code_object_id_invalid, st);
  tm_display_object(vpid, f, primary, 0, true, true, force_sel, st);
}

}  // namespace

// Does everything a display changes apart from drawing, so it also serves when the drawing is put
// off. The fit precedes the grid visibility, which is judged on the new window.
void tm_display_object_state(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                             bool refresh_only, STATUS_T* st) {
  record_display(vpid, file_index, obj_in_id, st);
  if (!refresh_only) tm_viewport_fit(vpid, tm_object_at(file_index, obj_in_id, st)->bounds);
  tm_set_grid_visibility(file_index, vpid, st);
  if (tm_vext.display_on) tm_iext.pick_ap_new = true;
}

// True means the drawing was left to tm_interp_owe_redraw and the viewport state is already up to
// date; false means nothing was deferred and the state was not touched, either because display is
// off or because the redraw was not taken on.
bool tm_viewport_owe(char vpid, tm_file_index_t file_index, INTEGER16 root, bool refresh_only,
                     void (*draw)(long arg), long arg) {
  if (!tm_vext.display_on) return false;
  tm_viewport_select(vpid, status);
  if (!tm_interp_owe_redraw(draw, arg)) return false;
  tm_display_object_state(vpid, file_index, root, refresh_only, status);
  return true;
}

// Packs three values into one long for a deferred draw: viewport from bit 24, file in bits 16 to
// 23, object id in the low 16. Viewport 2, file 3, id 5 give 0x02030005. The file index must fit
// in 8 bits, and the uint16_t cast stops a negative id from spreading its sign over the upper
// fields.
long tm_viewport_page_arg(char vpid, tm_file_index_t file_index, INTEGER16 id) {
  return (static_cast<long>(vpid) << 24) | (static_cast<long>(file_index) << 16) |
         static_cast<uint16_t>(id);
}

char tm_viewport_arg_vpid(long arg) {
  return static_cast<char>(arg >> 24);
}

tm_file_index_t tm_viewport_arg_file(long arg) {
  return static_cast<tm_file_index_t>((arg >> 16) & 0xff);
}

// Going through uint16_t restores the sign: 0xffff comes back as -1.
INTEGER16 tm_viewport_arg_id(long arg) {
  return static_cast<INTEGER16>(static_cast<uint16_t>(arg & 0xffff));
}

void tm_display_object(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                       INTEGER16 inst_id, bool refresh_only, bool disp_on, bool force_sel,
                       STATUS_T* st) {
  tm_display_object_state(vpid, file_index, obj_in_id, refresh_only, st);
  if (!tm_vext.display_on) return;
  // Grid visibility is passed as false because tm_display_object_state has already set it.
  draw_root("tm_display_object", vpid, file_index, obj_in_id, inst_id, disp_on, force_sel, false,
            st);
  st->all = tm_operation_ok;
}

// Unlike tm_display_object_state, this fits to the given bounds, leaves the grid visibility to
// draw_root and sets pick_ap_new even with display off.
void tm_display_object_part_state(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                                  tm_boundsreal_t bounds, STATUS_T* st) {
  record_display(vpid, file_index, obj_in_id, st);
  tm_viewport_fit(vpid, bounds);
  tm_iext.pick_ap_new = true;
}

void tm_display_object_part(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                            tm_boundsreal_t bounds, INTEGER16 inst_id, bool disp_on, bool force_sel,
                            STATUS_T* st) {
  tm_display_object_part_state(vpid, file_index, obj_in_id, bounds, st);
  if (!tm_vext.display_on) return;
  draw_root("tm_display_object_part", vpid, file_index, obj_in_id, inst_id, disp_on, force_sel,
            true, st);
  st->all = tm_operation_ok;
}

void tm_viewport_refresh(char vpid, bool force_sel, STATUS_T* st) {
  refresh(vpid, true, force_sel, st);
}

void tm_viewport_refresh_partial(char vpid, bool force_sel, STATUS_T* st) {
  refresh(vpid, false, force_sel, st);
}

// Keeps obj_pos at the same place relative to the window by adding the distance the window really
// moved, rather than step times direction. If xmin goes from 1000 to 1500, an obj_pos.x of 1200
// becomes 1700.
void tm_viewport_pan(char vpid, INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step,
                     STATUS_T* st) {
  const bool known = vpid >= 1 && vpid <= tm_max_viewports;
  // A copy is needed, since the translation changes bounds_part in place; the id is checked first
  // because this read comes before the translation's own check.
  const tm_boundsreal_t before = known ? vp(vpid).bounds_part : tm_boundsreal_t{};
  tm_viewport_translate(vpid, high_low, right_left, step, st);
  if (!known) return;
  const tm_boundsreal_t& after = vp(vpid).bounds_part;
  tm_vext.obj_pos.x = tm_held32(int64_t{tm_vext.obj_pos.x} + (int64_t{after.xmin} - before.xmin));
  tm_vext.obj_pos.y = tm_held32(int64_t{tm_vext.obj_pos.y} + (int64_t{after.ymin} - before.ymin));
}

// Moves the window without drawing, so the picture changes only at the next display. The products
// are formed in 64 bits, and right_left drives x while high_low drives y: step 100 with right_left
// -1 and high_low 0 asks for a shift of -100 in x.
void tm_viewport_translate(char vpid, INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step,
                           STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_xl_code_init_or_open_file_not_done, st);
  if (vpid < 1 || vpid > tm_max_viewports || vpid > tm_vext.viewport_id_max)
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  tm_boundsreal_t& w = vp(vpid).bounds_part;
  w = tm_shifted_window(w, int64_t{step} * right_left, int64_t{step} * high_low);
  st->all = tm_operation_ok;
}
