// Viewports: creation, deletion, selection, borders and clearing, the
// conversions between pixels and design units, the visibility tests, and
// text, segments and grids drawn at pixel offsets inside a viewport; with the
// guards and graphics-context settings the flavour's drawers share.
#include <cstdlib>

#include "tm_draw_common.h"
#include "tm_xlib_internal.h"
#include "tm_interp.h"
#include "tm_geometry.h"
#include "tm_lookup.h"
#include "tm_primitives.h"

// ---- Shared guards and settings ----

void tm_xl::need_init(STATUS_T* st) {
  // Leaves st untouched when initialisation is done, so the entry points call it first and set
  // their own result at the end.
  if (!tm_vext.init_done) tm_set_status(tm_xl_code_init_not_done, st);
}

// The weaker guard, for work such as layout and coordinate conversion that an open file makes
// possible even when initialisation has not been done.
void tm_xl::need_init_or_file(STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_xl_code_init_or_open_file_not_done, st);
}

// Valid ids run from 1 to viewport_id_max, within the fixed capacity. 0 is never a viewport;
// tm_viewport_pixel_to_vpid returns it for a position in none.
void tm_xl::need_vpid(int vpid, STATUS_T* st) {
  if (vpid < 1 || vpid > tm_max_viewports || vpid > tm_vext.viewport_id_max)
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
}

// Indexes the viewport table directly, so need_vpid has to come before it.
void tm_xl::need_unblocked(int vpid, STATUS_T* st) {
  if (vp(vpid).vp_blocked) tm_set_status(tm_xl_code_viewport_blocked, st);
}

// The colour table is read at 0 to 8, and any other value falls back to entry 0 so that the index
// stays in range.
unsigned long tm_xl::pixel(int color) {
  if (color < 0 || color > 8) color = 0;
  return tm_vext.colorrec[color].pixel;
}

void tm_xl::set_foreground(int color) {
  if (tm_vext.dpy != nullptr) XSetForeground(tm_vext.dpy, tm_vext.our_gc, pixel(color));
}

// Width 0 selects the thin line of X, drawn one pixel wide. The values are also stored in tm_vext,
// even without a display, so that the record and the graphics context agree. Text drawers call
// this to drop dashes left by set_dashes.
void tm_xl::thin_solid() {
  tm_vext.line_width = 0;
  tm_vext.line_style = LineSolid;
  tm_vext.cap_style = CapButt;
  tm_vext.join_style = JoinMiter;
  if (tm_vext.dpy != nullptr)
    XSetLineAttributes(tm_vext.dpy, tm_vext.our_gc, 0, LineSolid, CapButt, JoinMiter);
}

// Styles 1 to 4 index the table directly, so entry 0 is not read; any other style gives a solid
// line. In that case the previous dash list stays stored, but LineSolid ignores it.
void tm_xl::set_dashes(const tm_dash_list_t* table, int style) {
  const bool dashed = style >= 1 && style <= 4;
  if (dashed) {
    const tm_dash_list_t& d = table[style];
    tm_vext.list_length = static_cast<uint32_t>(d.n);
    tm_vext.dash_offset = 0;
    for (int i = 0; i < d.n; ++i) tm_vext.dash_list[i] = d.d[i];
    if (tm_vext.dpy != nullptr) XSetDashes(tm_vext.dpy, tm_vext.our_gc, 0, d.d, d.n);
  }
  tm_vext.line_width = 0;
  tm_vext.line_style = dashed ? LineOnOffDash : LineSolid;
  tm_vext.cap_style = CapButt;
  tm_vext.join_style = JoinMiter;
  if (tm_vext.dpy != nullptr)
    XSetLineAttributes(tm_vext.dpy, tm_vext.our_gc, 0, dashed ? LineOnOffDash : LineSolid, CapButt,
                       JoinMiter);
}

// Sizes of 0 or less must stop here: XClearArea takes a zero width or height to mean up to the
// window's edge, and a negative one would turn into a huge unsigned value. False asks for no
// expose events.
void tm_xl::clear_area(int x, int y, int w, int h) {
  if (!have_window() || w <= 0 || h <= 0) return;
  XClearArea(tm_vext.dpy, tm_vext.win, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
             False);
}

// The viewport whose drawing is under way, 0 until one is set. It has to change together with the
// clip rectangle, since may_draw and drawable ask the interpreter about this viewport.
char tm_xl::clipped_to = 0;

// Depends on clipped_to, so a drawer selects its viewport first and asks afterwards.
bool tm_xl::may_draw() {
  return have_window() && tm_interp_before_drawing(clipped_to);
}

// For calls that need a target, not a yes or no. When drawing is held back they get a one-pixel
// pixmap that swallows the output. It is created once and reused, with the screen's default depth
// because a graphics context works only with drawables of its own depth.
Drawable tm_xl::drawable() {
  if (!have_window() || tm_interp_before_drawing(clipped_to)) return tm_vext.win;
  static Pixmap nowhere = None;
  if (nowhere == None)
    nowhere = XCreatePixmap(tm_vext.dpy, tm_vext.win, 1, 1,
                            static_cast<unsigned>(DefaultDepth(tm_vext.dpy, tm_vext.scrid)));
  return nowhere;
}

// The cast is needed because the Xlib prototype takes a non-const pointer. CoordModeOrigin means
// that each point is absolute and not relative to the one before.
void tm_xl::draw_lines(const XPoint* pts, int n) {
  if (n <= 0 || !may_draw()) return;
  XDrawLines(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, const_cast<XPoint*>(pts), n,
             CoordModeOrigin);
}

// Negative sizes become 0, since -1 as an unsigned short would be 65535 and open the clip instead
// of closing it. A rectangle of size 0 lets nothing through.
void tm_xl::set_clip(int x, int y, int w, int h) {
  tm_vext.nclip_rect = 1;
  tm_vext.clip_rect[0] = {static_cast<short>(x), static_cast<short>(y),
                          static_cast<unsigned short>(w < 0 ? 0 : w),
                          static_cast<unsigned short>(h < 0 ? 0 : h)};
  if (tm_vext.dpy != nullptr)
    XSetClipRectangles(tm_vext.dpy, tm_vext.our_gc, 0, 0, tm_vext.clip_rect, 1, Unsorted);
}

using tm_xl::vp;

namespace {

// The pixel rectangle and clip window of a viewport from its layout bounds.
void lay_out(tm_viewport_rec_t& v) {
  // Layout bounds are in hundred-thousandths of the window: 25000 in a window 1200 wide gives
  // pixel 300. The product is taken in 64 bits because 100000 times a width above 21474 overflows
  // 32 bits.
  const INTEGER32 ex = tm_xl::ext_x(), ey = tm_xl::ext_y();
  v.pixel_bounds.xmin =
      static_cast<INTEGER16>(v.bounds_vp.xmin * static_cast<int64_t>(ex) / 100000);
  v.pixel_bounds.ymin =
      static_cast<INTEGER16>(v.bounds_vp.ymin * static_cast<int64_t>(ey) / 100000);
  v.pixel_bounds.xmax =
      static_cast<INTEGER16>(v.bounds_vp.xmax * static_cast<int64_t>(ex) / 100000);
  v.pixel_bounds.ymax =
      static_cast<INTEGER16>(v.bounds_vp.ymax * static_cast<int64_t>(ey) / 100000);
  tm_bounds_to_clipping_window(&v.bounds_vp, &v.border.pixel_width, &v.clip_wind);
}

// The border of a viewport in its border colour.
void draw_border(int vpid, STATUS_T* st) {
  // The border lies outside the normal clip window, so the clip is widened first: with pixel
  // bounds 100 to 200 it covers 99 to 200. The closing tm_viewport_select puts the normal clip
  // back and also leaves this viewport as the current one.
  tm_viewport_rec_t& v = vp(vpid);
  const tm_bounds16_t& p = v.pixel_bounds;
  tm_xl::clipped_to = static_cast<char>(vpid);
  tm_xl::set_clip(p.xmin - 1, p.ymin - 1, p.xmax - p.xmin + 2, p.ymax - p.ymin + 2);
  const tm_point16_t a = {v.clip_wind.xmin, v.clip_wind.ymin};
  const tm_point16_t b = {v.clip_wind.xmax, v.clip_wind.ymax};
  tm_display_rectangle(a, b, 0, v.border.border_color, v.border.pixel_width, st);
  tm_viewport_select(static_cast<char>(vpid), st);
}

}  // namespace

// ---- Management ----

void tm_viewport_create(tm_viewport_init_rec_t viewport, STATUS_T* st) {
  // The new viewport takes the id after the highest one in use. Older viewports that it overlaps,
  // by the test of tm_check_viewport_bounds, are marked blocked, and creation goes on.
  tm_xl::need_init_or_file(st);
  if (tm_vext.viewport_id_max >= tm_max_viewports) tm_set_status(tm_xl_code_too_many_viewports, st);
  for (int i = 1; i <= tm_vext.viewport_id_max; ++i) {
    bool bounds_ok = true;
    tm_check_viewport_bounds(&vp(i).bounds_vp, &viewport.bounds, &bounds_ok);
    if (!bounds_ok) {
      vp(i).vp_blocked = true;
      tm_debug("?????  tm_viewport_create \n");
      tm_debug(" ??? viewport %d is now under the new viewport\n", i);
      tm_debug(" \n");
    }
  }
  const int id = tm_vext.viewport_id_max + 1;
  tm_viewport_rec_t& v = vp(id);
  // A slot freed by tm_viewport_delete still holds old values, so it is reset before being filled.
  // A file_index of 0 means that no file is shown, which makes the coordinate conversions return
  // early.
  v = {};
  v.bounds_vp = viewport.bounds;
  v.file_index = 0;
  v.bounds_part = {0, 0, 0, 0};
  v.object_id = 0;
  v.border = viewport.border;
  v.vp_blocked = false;
  v.object_scale = 100;
  // The order matters: tm_clear_viewport needs the clip window computed here, and its id check
  // rejects the new viewport until viewport_id_max has been raised.
  lay_out(v);
  tm_vext.viewport_id_max = static_cast<char>(id);
  tm_clear_viewport(static_cast<char>(id), st);
  st->all = tm_operation_ok;
}

// Later viewports move down one slot to keep the ids contiguous: deleting 3 of 5 turns 4 into 3
// and 5 into 4. An id held elsewhere above the deleted one then names another viewport. Nothing is
// erased from the screen here.
void tm_viewport_delete(char* vpid, STATUS_T* st) {
  tm_xl::need_init(st);
  const int id = *vpid;
  tm_xl::need_vpid(id, st);
  for (int i = id; i < tm_vext.viewport_id_max; ++i) vp(i) = vp(i + 1);
  tm_vext.viewport_id_max = static_cast<char>(tm_vext.viewport_id_max - 1);
  st->all = tm_operation_ok;
}

// Recomputes the pixel rectangles from the stored layout bounds for the present window size. It
// draws nothing, so redrawing is up to the caller.
void tm_viewports_update(STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  for (int i = 1; i <= tm_vext.viewport_id_max; ++i) lay_out(vp(i));
  st->all = tm_operation_ok;
}

// Blocked viewports are accepted here; drawers that must refuse them call need_unblocked
// themselves.
void tm_viewport_select(char vpid, STATUS_T* st) {
  tm_xl::need_init(st);
  tm_xl::need_vpid(vpid, st);
  tm_vext.viewport_current = vpid;
  tm_xl::clipped_to = vpid;
  const tm_bounds16_t& w = vp(vpid).clip_wind;
  // Both ends of the clip window are included, hence the +1: 10 to 19 is 10 pixels wide.
  tm_xl::set_clip(w.xmin, w.ymin, w.xmax - w.xmin + 1, w.ymax - w.ymin + 1);
  st->all = tm_operation_ok;
}

namespace {

// The field page carries clipped_to, which restore_drawing reads back from it.
void keep_drawing(tm_drawing_state_t* state) {
  state->page = tm_xl::clipped_to;
  state->numpage = tm_vext.numpage;
  state->viewport = tm_vext.viewport_current;
  state->display_on = tm_vext.display_on;
  state->cur_file = tm_vext.cur_file;
  state->base_point = tm_vext.base_point;
  tm_keep_gc(state);
}

// The kept clip is set directly and not through tm_viewport_select, because the interrupted
// drawing may have been using another rectangle, such as the wider one of draw_border.
void restore_drawing(const tm_drawing_state_t& state) {
  tm_vext.numpage = state.numpage;
  tm_vext.viewport_current = state.viewport;
  tm_vext.display_on = state.display_on;
  tm_vext.cur_file = state.cur_file;
  tm_vext.base_point = state.base_point;
  tm_xl::clipped_to = static_cast<char>(state.page);
  if (state.nclip_rect > 0)
    tm_xl::set_clip(state.clip_rect.x, state.clip_rect.y, state.clip_rect.width,
                    state.clip_rect.height);
  tm_restore_gc(state);
}

// XSync returns once the server has processed the requests sent so far; False keeps the queued
// events for the program to read.
void wait_drawn() {
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

}  // namespace

// The three functions are local to this source, so the interpreter reaches them through these
// pointers.
void tm_xl_interp_hooks(tm_interp_program_t* program) {
  program->keep_drawing = keep_drawing;
  program->restore_drawing = restore_drawing;
  program->wait_drawn = wait_drawn;
}

void tm_draw_viewport_border(char vpid, STATUS_T* st) {
  tm_xl::need_init(st);
  tm_xl::need_vpid(vpid, st);
  if (vp(vpid).vp_blocked) {
    tm_debug(" draw_viewport_border : view port blocked : %d\n", vpid);
    tm_set_status(tm_xl_code_viewport_blocked, st);
  }
  draw_border(vpid, st);
  st->all = tm_operation_ok;
}

void tm_draw_new_viewport_border(char vpid, INTEGER16 border_size, char color, STATUS_T* st) {
  tm_xl::need_init(st);
  tm_xl::need_vpid(vpid, st);
  tm_xl::need_unblocked(vpid, st);
  tm_viewport_rec_t& v = vp(vpid);
  // The old border is painted over in the background colour while the old width is still stored.
  // Storing the new width first would leave pixels of a wider old border on the screen.
  v.border.border_color = v.border.background_color;
  draw_border(vpid, st);
  v.border.border_color = color;
  v.border.pixel_width = static_cast<char>(border_size);
  draw_border(vpid, st);
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  st->all = tm_operation_ok;
}

void tm_clear_viewport(char vpid, STATUS_T* st) {
  tm_xl::need_init(st);
  tm_xl::need_vpid(vpid, st);
  // The whole inside of the clip window, every pixel the line clipping lets a
  // drawer reach (clip_wind.min + 1 .. max - 1); the border is drawn again
  // after it.
  const tm_bounds16_t& w = vp(vpid).clip_wind;
  // An owed whole redraw of the viewport clears it again.
  const bool drawn = tm_interp_before_drawing(vpid);
  // Between clip limits 10 and 20 this clears 11 to 19, which is 9 pixels. The interpreter's
  // answer is taken once and used for both the area and the border, so neither is drawn when a
  // whole redraw is owed.
  if (drawn) tm_xl::clear_area(w.xmin + 1, w.ymin + 1, w.xmax - w.xmin - 1, w.ymax - w.ymin - 1);
  if (vp(vpid).vp_blocked) {
    tm_debug(" draw_viewport_border : view port blocked : %d\n", vpid);
    tm_set_status(tm_xl_code_draw_viewport_invalid, st);
  }
  if (drawn) draw_border(vpid, st);
  st->all = tm_operation_ok;
}

// Leaves a frame one pixel wide: in a window 800 wide it clears 1 to 798. Windows of 2 pixels or
// less are ignored by clear_area.
void tm_clear_window() {
  tm_xl::clear_area(1, 1, tm_xl::ext_x() - 2, tm_xl::ext_y() - 2);
}

// ---- Queries and conversions ----

void tm_viewport_inq_pixel_min(char vpid, tm_point16_t* pixel_min, STATUS_T* st) {
  // This corner is the origin to which the offset drawers below add their pixel arguments.
  tm_xl::need_init(st);
  tm_xl::need_vpid(vpid, st);
  *pixel_min = {vp(vpid).pixel_bounds.xmin, vp(vpid).pixel_bounds.ymin};
  st->all = tm_operation_ok;
}

// An id outside the table's capacity answers false without setting a status, so it can be used as
// a plain test.
bool tm_inq_file_disp_vpn(tm_file_index_t* file_index, char* vpid) {
  if (*vpid < 1 || *vpid > tm_max_viewports) return false;
  return vp(*vpid).file_index == *file_index;
}

void tm_viewport_pixel_to_vpid(tm_point16_t pixel_pos, char* vpid, STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  *vpid = 0;
  // The lowest matching id wins. Blocked viewports are passed over so that the one lying on top is
  // found, and the strict comparisons leave pixels on the clip limits to no viewport.
  for (int i = 1; i <= tm_vext.viewport_id_max; ++i) {
    const tm_viewport_rec_t& v = vp(i);
    if (v.vp_blocked) continue;
    const tm_bounds16_t& w = v.clip_wind;
    if (w.xmin < pixel_pos.x && pixel_pos.x < w.xmax && w.ymin < pixel_pos.y &&
        pixel_pos.y < w.ymax) {
      *vpid = static_cast<char>(i);
      break;
    }
  }
  st->all = tm_operation_ok;
}

// The viewport found is returned even when the position is not converted. obj_pos stays (0, 0)
// outside the edit, context and active viewports or when no file is shown, and since that can also
// be a real design point, callers should not read it as a failure mark.
void tm_viewport_pixel_to_obj2d(tm_point16_t pixel_pos, char* vpid, tm_pointreal_t* obj_pos,
                                STATUS_T* st) {
  tm_viewport_pixel_to_vpid(pixel_pos, vpid, st);
  *obj_pos = {0, 0};
  const int id = *vpid;
  if (id == 0) return;
  if (id != tm_vext.viewport_edit && id != tm_vext.viewport_context && id != tm_vext.viewport_activ)
    return;
  const tm_viewport_rec_t& v = vp(id);
  if (v.file_index < 1 || v.file_index > tm_max_file_slots) return;
  // The minimum corner of pixel_bounds corresponds to that of bounds_part, the same pairing as in
  // tm_viewport_pt_real_to_pixel for the opposite direction.
  obj_pos->x =
      tm_pixel_to_design(pixel_pos.x, v.pixel_bounds.xmin, v.object_scale, v.bounds_part.xmin);
  obj_pos->y =
      tm_pixel_to_design(pixel_pos.y, v.pixel_bounds.ymin, v.object_scale, v.bounds_part.ymin);
}

void tm_viewport_pt_real_to_pixel(char vpid, tm_pointreal_t pobj_in, tm_point16_t* pixel_out,
                                  STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  tm_xl::need_vpid(vpid, st);
  *pixel_out = {0, 0};
  // Success is set before the file test, so a viewport without a file yields (0, 0) with an ok
  // status.
  st->all = tm_operation_ok;
  const tm_viewport_rec_t& v = vp(vpid);
  if (v.file_index < 1 || v.file_index > tm_vext.num_file_open) return;
  // A scale of 0 or less is replaced by 1 so that it can serve as a divisor.
  const INTEGER32 s = v.object_scale > 0 ? v.object_scale : 1;
  pixel_out->x = static_cast<INTEGER16>(
      tm_design_to_pixel(pobj_in.x, v.bounds_part.xmin, s, v.pixel_bounds.xmin));
  pixel_out->y = static_cast<INTEGER16>(
      tm_design_to_pixel(pobj_in.y, v.bounds_part.ymin, s, v.pixel_bounds.ymin));
}

// Converts a length, not a position, so no origin is involved and the sign is dropped: -2500 at
// scale 100 gives 25. Without a file dim_pixel keeps the caller's value.
void tm_viewport_obj2d_to_pixel(char vpid, INTEGER32 dim_r, INTEGER16* dim_pixel, STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  if (vpid < 1 || vpid > tm_max_viewports) tm_set_status(tm_xl_code_viewport_id_invalid, st);
  st->all = tm_operation_ok;
  const tm_viewport_rec_t& v = vp(vpid);
  if (v.file_index < 1 || v.file_index > tm_max_file_slots) return;
  const INTEGER32 s = v.object_scale > 0 ? v.object_scale : 1;
  INTEGER32 d = std::abs(dim_r / s);
  // The cap is applied before the result is narrowed to 16 bits.
  if (d > tm_xl_pixel_limit) d = tm_xl_pixel_limit;
  *dim_pixel = static_cast<INTEGER16>(d);
}

// Adds the displacement dpobj_in to pt1, first turning it by the rotation and flip of the
// instance. With inst_id 0, or an object whose type is not 8, the result is the plain sum.
void tm_viewport_dpt_obj2d_inst(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t pt1,
                                tm_pointreal_t dpobj_in, tm_pointreal_t* pt2, STATUS_T* st) {
  tm_xl::need_init_or_file(st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  // Comparing as unsigned also rejects negative ids in one test, since -1 becomes 65535.
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_viewport_dpt_obj2d_inst : inst_id : %12d\n", inst_id);
    tm_set_status(tm_xl_code_object_id_invalid, st);
  }
  tm_pointreal_t d = dpobj_in;
  if (inst_id > 0) {
    tm_object_gene_rec_t* g = tm_object_at(file_index, inst_id, st);
    if (g->object_type == 8) {
      tm_object_instance_rec_t* inst;
      tm_instance_info_ptr(file_index, inst_id, &inst, st);
      if (inst->rotate < 0 || inst->rotate > 3) {
        tm_debug(" tm_viewport_dpt_obj2d_inst  ( instanced ) : inst.rotate invalid ?\n");
        tm_set_status(tm_xl_code_coordonate_conversion_overflow, st);
      }
      d = tm_turn_symbol_to_sheet(inst->rotate, inst->fliph, dpobj_in);
    }
  }
  *pt2 = {pt1.x + d.x, pt1.y + d.y};
  st->all = tm_operation_ok;
}

// ---- Visibility ----

bool tm_part_object_inside_vp_bounds(char* vpid, tm_file_index_t* file_index, INTEGER16* obj_id,
                                     INTEGER16* inst_id, STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(*file_index, st);
  if (*obj_id < 1 || *obj_id > highest ||
      static_cast<uint16_t>(*inst_id) > static_cast<uint16_t>(highest))
    tm_set_status(tm_xl_code_object_id_invalid, st);
  tm_xl::need_vpid(*vpid, st);
  // From here two rectangles are compared: the object's absolute bounds, with the instance taken
  // into account, and the part of the design that the viewport shows.
  tm_pointreal_t origin;
  tm_boundsreal_t a;
  tm_object_abs_origin_bounds(*file_index, *obj_id, *inst_id, &origin, &a, st);
  const tm_boundsreal_t& v = vp(*vpid).bounds_part;
  st->all = tm_operation_ok;
  // An object without extent (a family whose children, if any, have none
  // either) shows nothing in any view.
  if (a.xmin > a.xmax || a.ymin > a.ymax) return false;
  const tm_pointreal_t ac[4] = {
      {a.xmin, a.ymin}, {a.xmin, a.ymax}, {a.xmax, a.ymin}, {a.xmax, a.ymax}};
  const tm_pointreal_t vc[4] = {
      {v.xmin, v.ymin}, {v.xmin, v.ymax}, {v.xmax, v.ymin}, {v.xmax, v.ymax}};
  // Corners of the object in the view catch partial overlap and an object wholly inside; corners
  // of the view in the object catch a view wholly inside it.
  for (const tm_pointreal_t& c : ac)
    if (tm_point_inside_boundsreal(&v, c.x, c.y, st)) return true;
  for (const tm_pointreal_t& c : vc)
    if (tm_point_inside_boundsreal(&a, c.x, c.y, st)) return true;
  st->all = tm_operation_ok;
  auto within = [](INTEGER32 x, INTEGER32 lo, INTEGER32 hi) { return lo <= x && x <= hi; };
  // Two rectangles can cross with no corner of either inside the other. An object of x 40 to 60
  // and y 0 to 100 crosses a view of x 0 to 100 and y 20 to 80 this way; the next test handles the
  // wide, flat case.
  if (a.ymin <= v.ymin && a.ymax >= v.ymax &&
      (within(a.xmin, v.xmin, v.xmax) || within(a.xmax, v.xmin, v.xmax)))
    return true;
  if (a.xmin <= v.xmin && a.xmax >= v.xmax &&
      (within(a.ymin, v.ymin, v.ymax) || within(a.ymax, v.ymin, v.ymax)))
    return true;
  return false;
}

// The order of the arguments matters: the corners of bounds2 are looked for inside bounds1. The
// comparisons are strict, so viewports that merely share an edge do not conflict: one ending at
// 50000 and one starting there are both accepted.
void tm_check_viewport_bounds(tm_boundsreal_t* bounds1, tm_boundsreal_t* bounds2, bool* bounds_ok) {
  const tm_boundsreal_t& a = *bounds1;
  const tm_boundsreal_t& b = *bounds2;
  auto inside = [&a](INTEGER32 x, INTEGER32 y) {
    return a.xmin < x && x < a.xmax && a.ymin < y && y < a.ymax;
  };
  *bounds_ok = !(inside(b.xmin, b.ymin) || inside(b.xmin, b.ymax) || inside(b.xmax, b.ymin) ||
                 inside(b.xmax, b.ymax));
}

// ---- Drawing at pixel offsets ----

void tm_viewport_display_text(char vpid, tm_string_record_t* str, tm_point16_t pixelpos,
                              bool clear_all, char text_color, STATUS_T* st) {
  tm_xl::need_init(st);
  tm_xl::need_vpid(vpid, st);
  tm_xl::need_unblocked(vpid, st);
  tm_viewport_select(vpid, st);
  // The list and command viewports start at their stored first character, so a long line can be
  // shown from further along; other viewports start at character 1.
  INTEGER16 istart = 1;
  if (vpid == tm_vext.viewport_list)
    istart = tm_vext.istart_list;
  else if (vpid == tm_vext.viewport_cmd)
    istart = tm_vext.istart_cmd;
  const tm_viewport_rec_t& v = vp(vpid);
  tm_hortext(vpid, str, istart, static_cast<INTEGER16>(v.pixel_bounds.xmin + pixelpos.x),
             static_cast<INTEGER16>(v.pixel_bounds.ymin + pixelpos.y), clear_all, text_color, st);
  st->all = tm_operation_ok;
}

void tm_viewport_draw_segment(char vpid, tm_point16_t pixelpos1, tm_point16_t pixelpos2,
                              char segm_color, INTEGER16 segm_style, STATUS_T* st) {
  tm_xl::need_init(st);
  tm_xl::need_vpid(vpid, st);
  tm_xl::need_unblocked(vpid, st);
  if (!tm_line_style_valid(segm_style)) tm_set_status(tm_xl_code_invalid_style, st);
  // Selecting comes before may_draw, which asks about the selected viewport, and sets the clip
  // that cuts the line at the viewport's limits.
  tm_viewport_select(vpid, st);
  tm_xl::set_dashes(tm_line_dashes, segm_style);
  tm_xl::set_foreground(segm_color);
  const tm_viewport_rec_t& v = vp(vpid);
  if (tm_xl::may_draw())
    XDrawLine(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, v.pixel_bounds.xmin + pixelpos1.x,
              v.pixel_bounds.ymin + pixelpos1.y, v.pixel_bounds.xmin + pixelpos2.x,
              v.pixel_bounds.ymin + pixelpos2.y);
  st->all = tm_operation_ok;
}

// nstep_x and nstep_y count points, not intervals, with both ends included. The minimum of 2 keeps
// the divisions by nstep - 1 from dividing by zero.
void tm_viewport_draw_grid(char vpid, tm_point16_t pixelpos1, tm_point16_t pixelpos2,
                           INTEGER16 nstep_x, INTEGER16 nstep_y, char grid_color, STATUS_T* st) {
  if (!tm_vext.init_done) {
    tm_debug(" tm_viewport_draw_grid  : init not done : \n");
    tm_set_status(tm_xl_code_init_not_done, st);
  }
  if (vpid < 1 || vpid > tm_max_viewports || vpid > tm_vext.viewport_id_max) {
    tm_debug(" tm_viewport_draw_grid  : invalid view port : %d\n", vpid);
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  }
  tm_xl::need_unblocked(vpid, st);
  if (nstep_x < 2 || nstep_x > 50 || nstep_y < 2 || nstep_y > 50) {
    tm_debug(" tm_viewport_draw_grid  : invalid nstep : %d  %d  %d\n", nstep_x, nstep_y, 50);
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  }
  tm_viewport_select(vpid, st);
  tm_xl::set_foreground(grid_color);
  const tm_viewport_rec_t& v = vp(vpid);
  // Steps are kept in thousandths of a pixel so that rounding does not add up. For 8 points over
  // 100 pixels the step is 14285 and the last point falls at 99; whole steps of 14 would end at
  // 98.
  const INTEGER32 dxm = (pixelpos2.x - pixelpos1.x) * 1000 / (nstep_x - 1);
  const INTEGER32 dym = (pixelpos2.y - pixelpos1.y) * 1000 / (nstep_y - 1);
  const INTEGER32 x0 = (v.pixel_bounds.xmin + pixelpos1.x) * 1000;
  const INTEGER32 y0 = (v.pixel_bounds.ymin + pixelpos1.y) * 1000;
  if (tm_xl::may_draw()) {
    for (int i = 0; i < nstep_y; ++i) {
      const int y = (y0 + i * dym) / 1000;
      for (int j = 0; j < nstep_x; ++j) {
        const int x = (x0 + j * dxm) / 1000;
        // Columns 0, 5, 10 and so on get a dot of 2 by 2 pixels, starting one pixel to the left,
        // which makes the columns easy to count.
        if (j % 5 == 0)
          XFillRectangle(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, x - 1, y, 2, 2);
        else
          XFillRectangle(tm_vext.dpy, tm_vext.win, tm_vext.our_gc, x, y, 1, 1);
      }
    }
  }
  st->all = tm_operation_ok;
}
