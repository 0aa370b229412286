// Redrawing the drawing pages from the design, fitting the page or a
// rectangle, and the cursor and view moves of the arrow keys.
#include <string>

#include "handlers.h"
#include "motif_front.h"
#include "tm_draw_common.h"
#include "tm_picture.h"

// Set to true by every GhostPause and, unlike the ghost flag, not put back when the redraw ends.
bool kv_ghost_start = true;

namespace {

// The sheet of a slot in drawing order: page and grid, frames, instances,
// nets, then the base-point marker.
void draw_sheet(tm_file_index_t f, INTEGER16 grid_id) {
  tm_display_sheet_page(f, grid_id, true, status);
}

// The id starts at 0, so an inquiry that leaves it untouched yields a value grid_valid refuses.
INTEGER16 grid_of(tm_file_index_t f) {
  INTEGER16 grid_id = 0;
  tm_object_inq_grid_id(f, &grid_id, status);
  return grid_id;
}

// Object ids count from 1 up to the header's highest id; 0 means no grid. Check this before the id
// is used to reach an object.
bool grid_valid(tm_file_index_t f, INTEGER16 grid_id) {
  return grid_id >= 1 && grid_id <= tm_header_id_max(f, status);
}

// Saves and clears the ghost flag for one redraw.
struct GhostPause {
  // The flag as it stood before the redraw; the destructor puts it back on every way out of the
  // scope, so a pause inside another one restores the outer state.
  bool saved;
  GhostPause() : saved(kv_pext.ghost_to_do) {
    kv_pext.ghost_to_do = false;
    kv_ghost_start = true;
  }
  ~GhostPause() { kv_pext.ghost_to_do = saved; }
};

// Draws with the scale and window already stored for the page; nothing is fitted here. The file
// index is tested while still a signed 32-bit value, before the cast to the index type could hide
// a negative one.
void redraw_edit(const char* name) {
  const INTEGER32 fid = tm_vext.file_id_edit;
  if (fid <= 0) {
    tm_debug(" %s : file index invalid \n", name);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(fid);
  const INTEGER16 grid_id = grid_of(f);
  if (!grid_valid(f, grid_id)) {
    tm_debug(" %s  : grid_id invalid  \n", name);
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  GhostPause ghost;
  draw_sheet(f, grid_id);
}

void redraw_context(const char* name) {
  const INTEGER32 fid = tm_vext.file_id_context;
  if (fid <= 0) {
    tm_debug(" %s : file index : %d\n", name, fid);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(fid);
  // A context page that shows the active symbol has no sheet grid to look up: it is drawn from the
  // file's primary object, whose id must lie in 1 to the header's maximum.
  if (fid == tm_vext.file_id_act) {
    INTEGER16 primary = 0;
    tm_file_inq_primary_object(f, &primary, status);
    if (primary < 1 || primary > tm_header_id_max(f, status))
      tm_set_status(tm_code_object_id_invalid, status);
    tm_display_symbol_page(f, primary, true, status);
    return;
  }
  const INTEGER16 grid_id = grid_of(f);
  if (!grid_valid(f, grid_id)) {
    tm_debug(" %s  : grid_id invalid  \n", name);
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  draw_sheet(f, grid_id);
}

// Checks of the two fits; answers the grid id.
INTEGER16 fit_checks(INTEGER32 file_index, const char* upper, const char* lower) {
  if (file_index != tm_vext.file_id_edit && file_index != tm_vext.file_id_context) {
    tm_debug(" %s : file index (invalid) : %d\n", upper, file_index);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    tm_debug("DEbug  : %s :  Invalid numpage=%d(allowed:0,1) \n", lower, tm_vext.numpage);
    tm_set_status(27, status);
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(file_index);
  const INTEGER16 grid_id = grid_of(f);
  if (!grid_valid(f, grid_id)) {
    tm_debug(" %s : grid_id (invalid) : %d\n", upper, grid_id);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  return grid_id;
}

// Scale and window of the current page for a box: the larger of the two
// ratios plus a twentieth.
void fit(const tm_boundsreal_t& box, INTEGER32 dx, INTEGER32 dy) {
  const tm_boundsreal_t& px = tm_vext.curdarea_pixel_bounds;
  // A page narrower than 10 pixels counts as 10, which also keeps the divisions below from
  // dividing by zero. 64 bits hold box differences and products that could overflow 32.
  const int64_t w = px.xmax - px.xmin < 10 ? 10 : px.xmax - px.xmin;
  const int64_t h = px.ymax - px.ymin < 10 ? 10 : px.ymax - px.ymin;
  int64_t sx = (static_cast<int64_t>(box.xmax) - box.xmin) / w;
  int64_t sy = (static_cast<int64_t>(box.ymax) - box.ymin) / h;
  int64_t s = sx > sy ? sx : sy;
  // Integer division: below 20 the added twentieth is 0.
  s = s + s / 20;
  // A scale of 0 would make kv_update_darea_edit and kv_update_darea_context skip the page.
  if (s < 1) s = 1;
  const int p = tm_vext.numpage;
  tm_vext.curdarea_object_scale[p] = static_cast<INTEGER32>(s);
  const int64_t cx = (static_cast<int64_t>(box.xmin) + box.xmax) / 2;
  const int64_t cy = (static_cast<int64_t>(box.ymin) + box.ymax) / 2;
  tm_boundsreal_t& win = tm_vext.curdarea_bounds_part[p];
  win.xmin = static_cast<INTEGER32>(cx - (w * s) / 2 - dx);
  win.xmax = static_cast<INTEGER32>(cx + (w * s) / 2 - dx);
  win.ymin = static_cast<INTEGER32>(cy - (h * s) / 2 - dy);
  win.ymax = static_cast<INTEGER32>(cy + (h * s) / 2 - dy);
}

// Call it after fit, since the sheet is drawn with the scale and window stored there.
void draw_fitted(tm_file_index_t f, INTEGER16 grid_id) {
  tm_set_grid_visibility(f, status);
  tm_iext.pick_ap_new = true;
  GhostPause ghost;
  draw_sheet(f, grid_id);
}

// The step is added to the snapped position, not to the raw one: from a snapped (10000, 20000),
// one step up gives (10000, 15000). Without a display the design position still moves, while the
// pixel position becomes (0, 0).
void cursor_move(INTEGER32 dx, INTEGER32 dy) {
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  tm_pointreal_t p;
  tm_round_snap(tm_vext.obj_pos, &p);
  p.x += dx;
  p.y += dy;
  tm_point16_t pix = {0, 0};
  if (tm_vext.dpy != nullptr) tm_darea_pt_real_to_pixel(&p, &pix, status);
  tm_vext.pixel_pos = pix;
  tm_vext.obj_pos = p;
  if (tm_vext.dpy != nullptr) tm_cursor_set_position(pix, status);
}

// The window changes even when the redraw that follows is skipped, for instance with the display
// off; the next redraw then shows the new window.
void view_move(INTEGER32 dx, INTEGER32 dy) {
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  tm_boundsreal_t& win = tm_vext.curdarea_bounds_part[tm_vext.numpage];
  tm_pan_window(&win, &tm_vext.obj_pos, dx, dy);
  kv_update_current_page();
}

}  // namespace

// Redraws only if the edit page is the current one and has a scale; kv_expose_darea_edit asks only
// that the display is on.
void kv_update_darea_edit() {
  if (tm_vext.numpage != 0 || tm_vext.curdarea_object_scale[0] == 0 || !tm_vext.display_on) return;
  redraw_edit("kv_update_darea_edit");
}

void kv_update_darea_context() {
  if (tm_vext.numpage != 1 || tm_vext.curdarea_object_scale[1] == 0 || !tm_vext.display_on) return;
  redraw_context("kv_update_darea_context");
}

void kv_expose_darea_edit() {
  if (!tm_vext.display_on) return;
  redraw_edit("kv_expose_darea_edit");
}

void kv_expose_darea_context() {
  if (!tm_vext.display_on) return;
  redraw_context("kv_expose_darea_context");
}

// Any page other than 1 goes to the edit redraw, which itself returns unless the page is 0, so a
// tab without a drawing page draws nothing.
void kv_update_current_page() {
  if (tm_vext.numpage == 1)
    kv_update_darea_context();
  else
    kv_update_darea_edit();
}

void kv_display_picture_all(INTEGER32 file_index) {
  if (!tm_vext.display_on) return;
  const INTEGER16 grid_id =
      fit_checks(file_index, "KV_DISPLAY_PICTURE_ALL", "kv_display_picture_all");
  const tm_file_index_t f = static_cast<tm_file_index_t>(file_index);
  tm_object_gene_rec_t* g = tm_object_at(f, grid_id, status);
  fit(g->bounds, 0, 0);
  draw_fitted(f, grid_id);
}

void kv_display_picture_area(INTEGER32 file_index, tm_pointreal_t ptx1, tm_pointreal_t ptx2) {
  if (!tm_vext.display_on) return;
  const INTEGER16 grid_id =
      fit_checks(file_index, "KV_DISPLAY_PICTURE_AREA", "kv_display_picture_area");
  // Two points on one vertical or horizontal line still span a box: x values 20000 and 20000
  // become 20000 to 25000. The corners may come in any order, as they are sorted next.
  if (ptx1.x == ptx2.x) ptx2.x = ptx1.x + 5000;
  if (ptx1.y == ptx2.y) ptx2.y = ptx1.y + 5000;
  tm_boundsreal_t box = {ptx1.x < ptx2.x ? ptx1.x : ptx2.x, ptx1.y < ptx2.y ? ptx1.y : ptx2.y,
                         ptx1.x < ptx2.x ? ptx2.x : ptx1.x, ptx1.y < ptx2.y ? ptx2.y : ptx1.y};
  fit(box, 5000, 10000);
  draw_fitted(static_cast<tm_file_index_t>(file_index), grid_id);
}

void kv_update_basept_edit_cmd() {
  if (!tm_vext.display_on) return;
  // The base point is captured by value, so a mark drawn later keeps the position it had at this
  // call.
  GhostPause ghost;
  // A mark on top of the page: it waits for an owed redraw of the page.
  tm_interp_draw_on_top([p = tm_vext.base_point] {
    // The HISTORY tab shows no drawing page: the marker comes with the
    // page's redraw when a drawing page is shown again.
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
    tm_display_half_cross(&p, status);
    tm_display_half_cross(&p, status);
  });
}

// One step is 5000 design units and y grows downwards, so up is negative; the 4st moves use 20000.
void kv_cursor_up_1st() {
  cursor_move(0, -5000);
}
void kv_cursor_left_1st() {
  cursor_move(-5000, 0);
}
void kv_cursor_down_1st() {
  cursor_move(0, 5000);
}
void kv_cursor_right_1st() {
  cursor_move(5000, 0);
}
void kv_cursor_up_4st() {
  cursor_move(0, -20000);
}
void kv_cursor_left_4st() {
  cursor_move(-20000, 0);
}
void kv_cursor_down_4st() {
  cursor_move(0, 20000);
}
void kv_cursor_right_4st() {
  cursor_move(20000, 0);
}
// The view moves pass the opposite sign to the cursor moves: up is positive here. 5, 20 and 80
// steps of 5000 give 25000, 100000 and 400000.
void kv_vptranslate_up_5st() {
  view_move(0, 25000);
}
void kv_vptranslate_left_5st() {
  view_move(25000, 0);
}
void kv_vptranslate_down_5st() {
  view_move(0, -25000);
}
void kv_vptranslate_right_5st() {
  view_move(-25000, 0);
}
void kv_vptranslate_up_20st() {
  view_move(0, 100000);
}
void kv_vptranslate_left_20st() {
  view_move(100000, 0);
}
void kv_vptranslate_down_20st() {
  view_move(0, -100000);
}
void kv_vptranslate_right_20st() {
  view_move(-100000, 0);
}
void kv_vptranslate_up_80st() {
  view_move(0, 400000);
}
void kv_vptranslate_left_80st() {
  view_move(400000, 0);
}
void kv_vptranslate_down_80st() {
  view_move(0, -400000);
}
void kv_vptranslate_right_80st() {
  view_move(-400000, 0);
}

// Set file_id_context before calling this with page 1, because the pixmap is chosen by what that
// page shows: 1 for the edit sheet, 2 for the active symbol, 3 for anything else. The page number
// is kept even when no drawing widgets exist.
void kv_set_page(int page) {
  tm_vext.numpage = page;
  if (tm_vext.drawarea[0] == nullptr) return;
  tm_vext.curdrawarea = tm_vext.drawarea[page];
  if (page == 0) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  } else if (tm_vext.file_id_context == tm_vext.file_id_edit) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[1];
  } else if (tm_vext.file_id_context == tm_vext.file_id_act) {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[2];
  } else {
    tm_vext.curdrareapixmap = &tm_vext.drareapixmap[3];
  }
}

// Answers (0, 0) when there is no display, no drawing page or no scale yet, so that result is not
// proof of a real position.
tm_point16_t kv_page_pixel_of(tm_pointreal_t p) {
  tm_point16_t q{0, 0};
  if (tm_vext.dpy != nullptr && (tm_vext.numpage == 0 || tm_vext.numpage == 1) &&
      tm_vext.curdarea_object_scale[tm_vext.numpage] != 0)
    tm_darea_pt_real_to_pixel(&p, &q, status);
  return q;
}

void kv_sync_display() {
  tm_motif_sync();
}

namespace {

void pop_show(const std::string& s) {
  kv_show(s);
}

std::string pop_words(INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s;
  for (int i = from; i < n; ++i)
    s += std::string(kw[i].char_, static_cast<size_t>(kw[i].len)) + " ";
  return s;
}

}  // namespace

// POP of the Motif flavour: only on the CONTEXT page.
void kv_pop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // The count includes the command word itself, so only a bare POP passes.
  if (n != 1) {
    pop_show("# POP " + pop_words(n, kw, 1));
    pop_show(nb_par_invalid);
    return;
  }
  if (tm_vext.numpage != 1) {
    pop_show("# !! Error :Only the Context Viewport can be POP ... ");
    return;
  }
  if (!kv_pext.view_sheet_done && !kv_pext.act_symb_done) {
    pop_show("# POP ");
    pop_show("# !! Error : NO window to pop ? ");
    return;
  }
  const INTEGER32 ctx = tm_vext.file_id_context, edit = tm_vext.file_id_edit;
  const INTEGER32 act = tm_vext.file_id_act, views = tm_vext.file_id_views;
  INTEGER32 next = ctx;
  bool line = true;
  // With edit 1, symbol 2 and viewed sheet 3 all open, repeated POPs show 1, 2, 3 and 1 again. A
  // window that is not open is passed over; if no successor is found, next stays at ctx and the
  // same file is fitted again.
  if (ctx == edit) {
    if (kv_pext.act_symb_done) {
      if (act > 0) next = act;
    } else if (kv_pext.view_sheet_done && views != 0) {
      if (views != edit) {
        next = views;
      } else {
        pop_show("# POP ");
        pop_show("# !! Error : NO window to pop ? ");
        return;
      }
    }
  } else if (act > 0 && ctx == act) {
    if (!kv_pext.view_sheet_done)
      next = edit;
    else if (views != 0)
      next = views;
  } else if (views > 0 && ctx == views) {
    next = edit;
  } else {
    // The context shows none of the three known files: the command ends silently and changes
    // nothing.
    line = false;
  }
  if (!line) return;
  // This comes first: kv_set_page picks the pixmap from it, and the fit below refuses a file that
  // is on neither page.
  tm_vext.file_id_context = next;
  kv_set_page(1);
  if ((tm_vext.file_id_act > 0 && next == tm_vext.file_id_act))
    tm_display_picture_all(static_cast<uint8_t>(next));
  else
    kv_display_picture_all(next);
  pop_show(" POP ");
}
