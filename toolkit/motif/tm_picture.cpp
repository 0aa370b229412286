// The walk that draws an object subtree on the current page, the fitting of
// the page's scale and window to an object or a rectangle, the rule that hides
// a dense grid, refresh and pan of a page, and the whole-file pictures.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tm_interp.h"
#include "tm_motif_internal.h"
#include "tm_draw_common.h"
#include "tm_picture.h"
#include "tm_primitives.h"
#include "tm_lookup.h"
#include "tm_navigation.h"

namespace {

// Shows objects and whole files on the current drawing page, in two stages: first the state
// (current file, file of the page, scale, window, grid flag), then the pixels, by walking the
// object's subtree with the drawers. The page pictures first offer their drawing to
// tm_interp_owe_redraw; if it is taken, only the state changes now and a callback draws later at
// the view already fitted. The stages share tm_vext, where numpage selects the scale and window in
// use. With display_on false the state still changes but the walk is left out.
constexpr INTEGER16 code_draw_viewport_invalid = 27;

// The reference points into the file's own record, so assigning to a member, as is done with
// displayed, changes that record.
tm_file_gene_recf_t& header_of(tm_file_index_t file_index, STATUS_T* st) {
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  return h->U1;
}

// Records the file shown on the current page; any page but EDIT and CONTEXT
// is refused with the line of the calling operation.
void record_page_file(tm_file_index_t file_index, const char* op, STATUS_T* st) {
  if (tm_vext.numpage == 0) {
    tm_vext.file_id_edit = file_index;
  } else if (tm_vext.numpage == 1) {
    tm_vext.file_id_context = file_index;
  } else {
    tm_debug("DEbug  : %s  :  Invalid numpage=%d(allowed:0,1) \n", op, tm_vext.numpage);
    tm_set_status(code_draw_viewport_invalid, st);
  }
}

// The walk of a subtree with the drawers; vertices are drawn by their nets
// (as dots).
void walk(tm_file_index_t file_index, INTEGER16 root, INTEGER16 inst_id, bool disp_on,
          bool force_sel, STATUS_T* st) {
  // The lambdas capture by reference, so they are valid only while this call runs. Nets get
  // neither inst_id nor force_sel.
  tm_walk_subtree(
      file_index, root,
      [&](INTEGER16 id) { tm_display_prim(file_index, id, inst_id, disp_on, force_sel, st); },
      [&](INTEGER16 id) { tm_display_pin(file_index, id, inst_id, disp_on, force_sel, st); },
      [&](INTEGER16 id) { tm_display_net(file_index, id, disp_on, st); }, st);
}

// Valid ids run from 1 to the highest id in the file header. An id of 0, which callers use as the
// starting value before asking for the primary object, is refused.
void check_object(tm_file_index_t file_index, INTEGER16 obj_in_id, STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_code_object_id_invalid, st);
}

// The file shown on the current page, for the refreshes.
tm_file_index_t page_file(STATUS_T* st) {
  if (tm_vext.numpage == 0) return static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  if (tm_vext.numpage == 1) return static_cast<tm_file_index_t>(tm_vext.file_id_context);
  tm_debug("DEbug  : tm_display_object  :  Invalid numpage=%d(allowed:0,1) \n", tm_vext.numpage);
  // No return follows, so the function counts on this call not coming back.
  tm_set_status(code_draw_viewport_invalid, st);
}

// The stored number before its conversion to tm_file_index_t, so that refresh can test it for zero
// or below. Any page but 0 reads the CONTEXT file here; refresh calls page_file first, which deals
// with other page numbers.
INTEGER32 page_file_raw() {
  return tm_vext.numpage == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context;
}

// Redraws the page's file from its primary object at the present scale and window, since
// refresh_only is passed as true. Without `clear` the objects are painted over what the pixmap
// already holds.
void refresh(bool clear, bool force_sel, STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  const tm_file_index_t f = page_file(st);
  if (clear && page_file_raw() <= 0) tm_set_status(tm_code_init_or_open_file_not_done, st);
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, st);
  check_object(f, primary, st);
  // Cleared only after the file and its primary object have been checked, so that a refused
  // refresh leaves the old picture standing.
  if (clear) tm_clear_darea(st);
  tm_display_object(f, primary, 0, true, true, force_sel, st);
}

}  // namespace

// Works out from the current page's window whether the grid's dots are to be hidden, and stores
// the answer in the grid object. The flag belongs to the object and not to the page, so it has to
// be worked out again after a change of window or page.
void tm_set_grid_visibility(tm_file_index_t file_index, STATUS_T* st) {
  if (!tm_darea_page_ready("tm_set_grid_visibility", file_index, st)) return;

  INTEGER16 grid = 0;
  tm_object_inq_grid_id(file_index, &grid, st);
  // A file without a grid has nothing to hide.
  if (grid <= 0) return;
  tm_object_gene_rec_t* g = tm_object_at(file_index, grid, st);
  // The type must be confirmed before the record is read as a grid below.
  if (g->object_type != tm_type_grid_2d) {
    tm_debug("tm_set_grid_visibility : object_type <> tm_tgrid_2d \n");
    tm_set_status(tm_code_page_obj_id_invalid, st);
  }
  auto* gr = reinterpret_cast<tm_object_grid_rec_t*>(g);
  // Widened before the sign is dropped, because the lowest 32-bit value has no positive 32-bit
  // counterpart. A negative step counts by its size, so only a step of 0 is refused.
  const int64_t step = std::llabs(static_cast<int64_t>(gr->step_point));
  if (step < 1) {
    tm_debug("tm_set_grid_visibility : grid_step < 1 \n");
    tm_set_status(tm_code_page_obj_id_invalid, st);
  }
  const bool invisible = tm_grid_dots_hidden(
      gr->step_point, tm_vext.curdarea_bounds_part[tm_vext.numpage], gr->grid_on);
  tm_set_object_unvisible(file_index, grid, invisible, st);
  st->all = tm_operation_ok;
}

void tm_display_object_state(tm_file_index_t file_index, INTEGER16 obj_in_id, bool refresh_only,
                             STATUS_T* st) {
  if (!tm_vext.init_done) tm_set_status(tm_code_init_or_open_file_not_done, st);
  st->all = tm_operation_ok;
  tm_vext.cur_file = file_index;
  check_object(file_index, obj_in_id, st);
  // This also makes sure that numpage is 0 or 1 before it indexes the scale and window arrays
  // further on.
  record_page_file(file_index, "tm_display_object", st);
  header_of(file_index, st).displayed = static_cast<int8_t>(tm_vext.numpage);
  if (!refresh_only) tm_darea_fit_bounds(tm_object_at(file_index, obj_in_id, st)->bounds);
  // Must follow the fit, because the decision reads the window the fit has just set.
  tm_set_grid_visibility(file_index, st);
}

void tm_display_object(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                       bool refresh_only, bool disp_on, bool force_sel, STATUS_T* st) {
  tm_display_object_state(file_index, obj_in_id, refresh_only, st);
  // The state above has changed even so, and a later refresh draws with the view fitted here.
  if (!tm_vext.display_on) return;
  walk(file_index, obj_in_id, inst_id, disp_on, force_sel, st);
}

namespace {

// What tm_display_object_part changes besides the pixels.
void object_part_state(tm_file_index_t file_index, INTEGER16 obj_in_id, tm_boundsreal_t bounds,
                       STATUS_T* st) {
  // Fits the page to the caller's box and not to the object's bounds, and leaves the grid's flag
  // as it was.
  if (!tm_vext.init_done) tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_vext.cur_file = file_index;
  check_object(file_index, obj_in_id, st);
  record_page_file(file_index, "tm_display_object_part", st);
  header_of(file_index, st).displayed = static_cast<int8_t>(tm_vext.numpage);
  tm_darea_fit_bounds(bounds);
  tm_boundsreal_t& w = tm_vext.curdarea_bounds_part[tm_vext.numpage];
  // The window moves as a whole, so its size still agrees with the scale: x from 0 to 20000
  // becomes -5000 to 15000, and y from 0 to 20000 becomes -10000 to 10000.
  w = {w.xmin - 5000, w.ymin - 10000, w.xmax - 5000, w.ymax - 10000};
}

}  // namespace

void tm_display_object_part(tm_file_index_t file_index, INTEGER16 obj_in_id, tm_boundsreal_t bounds,
                            INTEGER16 inst_id, bool disp_on, bool force_sel, STATUS_T* st) {
  object_part_state(file_index, obj_in_id, bounds, st);
  if (!tm_vext.display_on) return;
  walk(file_index, obj_in_id, inst_id, disp_on, force_sel, st);
}

bool tm_darea_owe_page(tm_file_index_t file_index, INTEGER16 root, bool refresh_only,
                       void (*draw)(long arg), long arg) {
  // display_on is tested first so that nothing is owed while drawing is off. On false no page
  // state has been changed here, and the caller does the whole work itself.
  if (!tm_vext.display_on || !tm_interp_owe_redraw(draw, arg)) return false;
  tm_display_object_state(file_index, root, refresh_only, status);
  return true;
}

// The file goes above bit 16 and the id into the low 16 bits: file 3 with id 258 gives 3 * 65536 +
// 258 = 196866. The id passes through uint16_t because a negative one would otherwise spread its
// sign bits over the file number.
long tm_darea_page_arg(tm_file_index_t file_index, INTEGER16 id) {
  return (static_cast<long>(file_index) << 16) | static_cast<uint16_t>(id);
}

tm_file_index_t tm_darea_arg_file(long arg) {
  return static_cast<tm_file_index_t>(arg >> 16);
}

// Going back through 16 bits restores the sign as well: 0xffff becomes -1 again.
INTEGER16 tm_darea_arg_id(long arg) {
  return static_cast<INTEGER16>(static_cast<uint16_t>(arg & 0xffff));
}

void tm_draw_drawing_refresh(bool force_sel, STATUS_T* st) {
  refresh(true, force_sel, st);
}

void tm_draw_drawing_refresh_partial(bool force_sel, STATUS_T* st) {
  refresh(false, force_sel, st);
}

// Moves only the window; nothing is drawn until the caller refreshes the page, and the refresh
// keeps the moved window.
void tm_draw_drawing_translate(INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step,
                               STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  // Other pages have no window to move, so the call does nothing for them.
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  tm_boundsreal_t& w = tm_vext.curdarea_bounds_part[tm_vext.numpage];
  // Widened before multiplying: 3 steps of 1000000000 would already exceed 32 bits.
  w = tm_shifted_window(w, int64_t{right_left} * step, int64_t{high_low} * step);
  st->all = tm_operation_ok;
}

namespace {

// The whole-file picture of a symbol file at the page's present view: the
// owed drawing of tm_display_picture_all and tm_display_picture_area (the
// view fitted when they were asked for).
void picture_at_view(tm_file_index_t fileid, INTEGER16 primary, bool grid_visibility) {
  tm_clear_darea(status);
  // refresh_only is true so that the view fitted at the time of asking is kept. The area picture
  // walks directly instead, which leaves the grid's flag alone just as tm_display_object_part
  // does.
  if (grid_visibility)
    tm_display_object(fileid, primary, 0, true, true, false, status);
  else
    walk(fileid, primary, 0, true, false, status);
  tm_display_half_cross(&tm_vext.base_point, status);
}

void owed_picture_all(long arg) {
  picture_at_view(tm_darea_arg_file(arg), tm_darea_arg_id(arg), true);
}

void owed_picture_area(long arg) {
  picture_at_view(tm_darea_arg_file(arg), tm_darea_arg_id(arg), false);
}

}  // namespace

void tm_display_picture_all(uint8_t fileid) {
  record_page_file(fileid, "tm_display_object", status);
  tm_debug("DEbug  :  tm_display_picture_all : start :  numpage=%d    fileid=%d\n", tm_vext.numpage,
           fileid);
  // fileid is unsigned, so this catches 0 alone.
  if (fileid <= 0) {
    printf("!! Internal Error : tm_display_picture_all :  numpage=%d   fileid=%d\n",
           tm_vext.numpage, fileid);
    fflush(stdout);
    tm_set_status(code_draw_viewport_invalid, status);
  }
  tm_vext.cur_file = fileid;
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(fileid, &primary, status);
  check_object(fileid, primary, status);
  // Passing false for refresh_only fits the page to the primary object now, though the pixels come
  // later.
  if (tm_darea_owe_page(fileid, primary, false, owed_picture_all,
                        tm_darea_page_arg(fileid, primary))) {
    tm_debug("DEbug  :  tm_display_picture_all :  END :  fileid=%d\n", fileid);
    return;
  }
  tm_clear_darea(status);
  header_of(fileid, status).displayed = static_cast<int8_t>(tm_vext.numpage);
  tm_display_object(fileid, primary, 0, false, true, false, status);
  // With drawing off only the view is fitted: the base point's mark would
  // land on the pixmap in use, whatever page it shows.
  if (tm_vext.display_on) tm_display_half_cross(&tm_vext.base_point, status);
  tm_debug("DEbug  :  tm_display_picture_all :  END :  fileid=%d\n", fileid);
}

void tm_display_picture_area(uint8_t fileid, tm_pointreal_t ptx1, tm_pointreal_t ptx2) {
  record_page_file(fileid, "tm_display_object", status);
  // A box without width or height gets a side of 5000 units: both x at 1200 gives 1200 to 6200.
  if (ptx1.x == ptx2.x) ptx2.x = ptx1.x + 5000;
  if (ptx1.y == ptx2.y) ptx2.y = ptx1.y + 5000;
  // Sorting the coordinates lets the caller give any two opposite corners.
  const tm_boundsreal_t area{ptx1.x < ptx2.x ? ptx1.x : ptx2.x, ptx1.y < ptx2.y ? ptx1.y : ptx2.y,
                             ptx1.x > ptx2.x ? ptx1.x : ptx2.x, ptx1.y > ptx2.y ? ptx1.y : ptx2.y};
  tm_vext.cur_file = fileid;
  header_of(fileid, status).displayed = static_cast<int8_t>(tm_vext.numpage);
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(fileid, &primary, status);
  check_object(fileid, primary, status);
  // tm_darea_owe_page does not serve here, as it would fit the page to the primary object's
  // bounds; object_part_state fits it to the area.
  if (tm_vext.display_on &&
      tm_interp_owe_redraw(owed_picture_area, tm_darea_page_arg(fileid, primary))) {
    object_part_state(fileid, primary, area, status);
    return;
  }
  tm_clear_darea(status);
  tm_display_object_part(fileid, primary, area, 0, true, false, status);
  if (tm_vext.display_on) tm_display_half_cross(&tm_vext.base_point, status);
}

void tm_darea_fit_bounds(const tm_boundsreal_t& b) {
  const tm_boundsreal_t& area = tm_vext.curdarea_pixel_bounds;
  int64_t wx = int64_t{area.xmax} - area.xmin;
  int64_t wy = int64_t{area.ymax} - area.ymin;
  // An unsized page would otherwise give a side of 0 as the divisor for the scale.
  if (wx <= 9) wx = 10;
  if (wy <= 9) wy = 10;
  const int p = tm_vext.numpage;
  tm_fit_view(b, wx, wy, &tm_vext.curdarea_object_scale[p], &tm_vext.curdarea_bounds_part[p]);
}

namespace {

// Passes refresh_only as true because the view was fitted when the page was owed. The call goes
// through tm_darea_owe_page again, so tm_interp_owe_redraw has to decline while an owed drawing is
// being carried out, or it would merely be owed once more.
void owed_sheet_page(long arg) {
  tm_display_sheet_page(tm_darea_arg_file(arg), tm_darea_arg_id(arg), true, status);
}

void owed_symbol_page(long arg) {
  tm_display_symbol_page(tm_darea_arg_file(arg), tm_darea_arg_id(arg), true, status);
}

}  // namespace

void tm_display_sheet_page(tm_file_index_t file_index, INTEGER16 grid_id, bool refresh_only,
                           STATUS_T* st) {
  if (tm_darea_owe_page(file_index, grid_id, refresh_only, owed_sheet_page,
                        tm_darea_page_arg(file_index, grid_id)))
    return;
  tm_clear_darea(st);
  // This call comes before the others also because it sets the current file and the view with
  // which frames, instances and nets are then drawn.
  tm_display_object(file_index, grid_id, 0, refresh_only, true, false, st);
  kv_display_all_frame(file_index, true, true, st);
  kv_display_all_inst(file_index, true, true, st);
  kv_display_all_net(file_index, true, true, st);
  tm_display_half_cross(&tm_vext.base_point, st);
}

void tm_display_symbol_page(tm_file_index_t file_index, INTEGER16 primary, bool refresh_only,
                            STATUS_T* st) {
  if (tm_darea_owe_page(file_index, primary, refresh_only, owed_symbol_page,
                        tm_darea_page_arg(file_index, primary)))
    return;
  tm_clear_darea(st);
  tm_display_object(file_index, primary, 0, refresh_only, true, false, st);
  INTEGER16 fam = 0;
  INTEGER16 comp = 0;
  bm_inq_first_comp_id_or_none(file_index, &fam, &comp, st);
  // An id of 0 or below ends the chain, so a file without components gets no crosses. Deleted
  // components are passed over but still lead on to the next one.
  while (comp > 0) {
    bool deleted = false;
    tm_inq_object_deleted(file_index, comp, &deleted, st);
    if (!deleted) {
      tm_pointreal_t o;
      tm_inq_object_origin(file_index, comp, &o);
      tm_display_cross(&o, st);
    }
    bm_inq_next_comp_id(file_index, &comp, st);
  }
  tm_display_half_cross(&tm_vext.base_point, st);
}

// A page without a file draws nothing and keeps its first-time flag, so the whole picture is still
// due once it shows one.
void tm_darea_draw_exposed(int page, const tm_darea_drawers_t& d) {
  if (page == 0 && tm_vext.file_id_edit > 0) {
    if (!*d.first_edit) {
      d.update_edit();
      return;
    }
    d.draw_all(tm_vext.file_id_edit);
    *d.first_edit = 0;
    // The CONTEXT page starts out with the view just fitted on EDIT; once it has been drawn it
    // keeps its own.
    if (*d.first_context) {
      tm_vext.curdarea_object_scale[1] = tm_vext.curdarea_object_scale[0];
      tm_vext.curdarea_bounds_part[1] = tm_vext.curdarea_bounds_part[0];
    }
  } else if (page == 1 && tm_vext.file_id_context > 0) {
    const bool symbol = d.symbol_in_context && tm_vext.file_id_context == tm_vext.file_id_act;
    if (!*d.first_context) {
      if (symbol)
        tm_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_act));
      else
        d.update_context();
      return;
    }
    if (symbol)
      tm_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_act));
    else
      d.draw_all(tm_vext.file_id_context);
    *d.first_context = 0;
    // A scale of 0 marks an EDIT page that has not been fitted yet; a program can ask for it to be
    // filled even when the page's flag is already cleared.
    if (*d.first_edit || (d.scale_unscaled_edit && tm_vext.curdarea_object_scale[0] == 0)) {
      tm_vext.curdarea_object_scale[0] = tm_vext.curdarea_object_scale[1];
      tm_vext.curdarea_bounds_part[0] = tm_vext.curdarea_bounds_part[1];
    }
  }
}
