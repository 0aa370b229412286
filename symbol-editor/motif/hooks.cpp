// The symbol editor's Motif flavour hooks: the page repaints and the
// drawing of the shared command bodies on the current page (EDIT or
// CONTEXT), and this flavour's handlers, which are the shared bodies
// themselves.
#include "brim6.h"
#include "tm_motif.h"
#include "tm_picture.h"

// ---------------------------------------------------------------------------
// Page repaint: the flavour hooks of the shared commands in this flavour.

void bm_display_comp_crosses(tm_file_index_t f) {
  if (f < 1) return;
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, &bm_status);
  if (primary < 1) return;
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const tm_pointreal_t o = bm_abs_origin(f, comp);
    tm_display_cross(&o, &bm_status);
  });
}

namespace {

// The symbol of a slot on the current page, whole: its tree (the view
// fitted to it unless refresh_only), the base-point mark, the crosses of
// the components, the base-point mark again.
void draw_symbol(tm_file_index_t f, INTEGER16 primary, bool refresh_only) {
  tm_clear_darea(&bm_status);
  tm_display_object(f, primary, 0, refresh_only, true, false, &bm_status);
  tm_display_half_cross(&tm_vext.base_point, &bm_status);
  bm_display_comp_crosses(f);
  tm_display_half_cross(&tm_vext.base_point, &bm_status);
}

void owed_symbol(long arg) {
  draw_symbol(tm_darea_arg_file(arg), tm_darea_arg_id(arg), true);
}

void repaint(INTEGER32 file_id, bool refit) {
  if (!refit && tm_vext.curdarea_object_scale[tm_vext.numpage == 1 ? 1 : 0] == 0) return;
  if (!tm_vext.display_on || !tm_vext.init_done) return;
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  if (file_id < 1) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(file_id);
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, &bm_status);
  if (primary < 1 || primary > bm_id_max(f)) tm_set_status(tm_code_object_id_invalid, &bm_status);
  if (tm_darea_owe_page(f, primary, !refit, owed_symbol, tm_darea_page_arg(f, primary))) return;
  draw_symbol(f, primary, !refit);
}

}  // namespace

void bm_repaint_current() {
  if (tm_vext.numpage == 0)
    bm_update_darea_edit();
  else if (tm_vext.numpage == 1)
    bm_update_darea_context();
}

void bm_update_darea_edit() {
  repaint(tm_vext.file_id_edit, false);
}

void bm_update_darea_context() {
  repaint(tm_vext.file_id_context, false);
}

void bm_expose_darea_edit() {
  repaint(tm_vext.file_id_edit, true);
}

void bm_expose_darea_context() {
  repaint(tm_vext.file_id_context, true);
}

void bm_update_basept_edit_cmd() {
  if (!tm_vext.display_on) return;
  // A mark on top of the page: it waits for an owed redraw of the page.
  tm_interp_draw_on_top([p = tm_vext.base_point] {
    tm_display_half_cross(&p, &bm_status);
    tm_display_half_cross(&p, &bm_status);
  });
}

void bm_warp_pointer(tm_pointreal_t p) {
  if (!tm_vext.init_done || tm_vext.dpy == nullptr) return;
  tm_darea_pt_real_to_pixel(&p, &tm_vext.pixel_pos, &bm_status);
  tm_cursor_set_position(tm_vext.pixel_pos, &bm_status);
}

void bm_draw_half_cross(tm_pointreal_t p) {
  // A mark of the command on top of the page: it waits for an owed redraw
  // of the page.
  if (tm_vext.display_on) tm_interp_draw_on_top([p] { tm_display_half_cross(&p, &bm_status); });
}

void bm_draw_new_object(tm_file_index_t f, INTEGER16 id) {
  // The new object on top of the page: it waits for an owed redraw of the
  // page.
  if (tm_vext.numpage == 0 && tm_vext.display_on && tm_vext.curdarea_object_scale[0] != 0)
    tm_interp_draw_on_top([f, id] { tm_display_object(f, id, 0, true, true, false, &bm_status); });
}

void bm_draw_picture(tm_file_index_t f, const tm_boundsreal_t* area) {
  if (!tm_vext.init_done || tm_vext.dpy == nullptr) return;
  if (area == nullptr)
    tm_display_picture_all(static_cast<uint8_t>(f));
  else
    tm_display_picture_area(static_cast<uint8_t>(f), {area->xmin, area->ymin},
                            {area->xmax, area->ymax});
}

void bm_draw_link(tm_file_index_t f, INTEGER16 owner, INTEGER16 prop) {
  if (tm_vext.init_done && tm_vext.dpy != nullptr) tm_display_link(f, owner, prop, 0, &bm_status);
}

void bm_end_main_loop() {
  motif_main_quit();
}

bool bm_page_word_any_case() {
  return false;
}

bool bm_arc_stop_takes_point_first() {
  return false;
}

// ---------------------------------------------------------------------------
// The handlers of this flavour whose bodies are shared.

#define BM_SHARED(NAME)                                              \
  void bm_##NAME##_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) { \
    bm_##NAME##_run(nkeyword, kw);                                   \
  }
BM_SHARED(line_start)
BM_SHARED(line_continue)
BM_SHARED(arc_continue)
BM_SHARED(arc_stop)
BM_SHARED(add_pin)
BM_SHARED(mark)
BM_SHARED(mark_rectangle)
BM_SHARED(move)
BM_SHARED(copy)
BM_SHARED(delete)
BM_SHARED(base_point)
BM_SHARED(origin)
BM_SHARED(add_frame)
BM_SHARED(change_frame_dimension)
BM_SHARED(create_component)
BM_SHARED(edit_component)
BM_SHARED(grid_state)
BM_SHARED(grid_step)
BM_SHARED(grow_symbol)
BM_SHARED(bye)
BM_SHARED(pop)
BM_SHARED(display)
BM_SHARED(add_property)
BM_SHARED(change_prop_height)
BM_SHARED(change_prop_orientation)
BM_SHARED(change_prop_position)
BM_SHARED(change_prop_value)
BM_SHARED(edit_property)
BM_SHARED(activate_symbol)
BM_SHARED(instantiate_symbol)
BM_SHARED(change_symb_search_path)
BM_SHARED(check_symbol)
#undef BM_SHARED
