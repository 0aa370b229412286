// The ghost of the selection in the edit viewport: the selected frames, the
// bodies of the selected instances and the segments whose two ends are
// selected, drawn displaced by the pointer minus the base point in one-pixel
// outlines with the exclusive-or function, so that the same ghost drawn again
// erases it.
#include <cstdlib>

#include "tm_draw_common.h"
#include "tm_geometry.h"
#include "tm_interp.h"
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_primitives.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_sheet.h"

// True while no ghost is on screen, which makes kv_display_ghost_all skip its erasing pass. If it
// were false with nothing drawn, that pass would leave a stray outline instead of removing one.
bool kv_ghost_start = true;
// Model position of the pointer for the ghost now on screen. The erasing pass rebuilds its
// displacement from this, so it may change only together with a redraw.
tm_pointreal_t kv_pt_ptgh_prev = {0, 0};
// Pixel position belonging to the same ghost, used only to decide whether the pointer has moved
// far enough to redraw.
tm_point16_t kv_pix_ptgh_prev = {0, 0};

namespace {

using tm_xo::vp;

// The types kv_display_ghost_prim has a case for. The subtree walk uses it to pass over other
// types silently, while the primitive routine reports them as errors, so a type added here also
// needs a case in that switch.
bool ghosted_type(INTEGER16 t) {
  return t == tm_type_arc3p_2d || t == tm_type_circle_2d || t == tm_type_line_2d ||
         t == tm_type_polyline5_2d || t == tm_type_polyline_2d || t == tm_type_rectangle_2d;
}

void ghost_style(INTEGER16 style, INTEGER32 color, STATUS_T* st) {
  if (!tm_line_style_valid(style)) tm_set_status(tm_xl_code_invalid_style, st);
  tm_set_line_dashed(style, color, st);
}

tm_pointreal_t plus(tm_pointreal_t a, tm_pointreal_t b) {
  return {a.x + b.x, a.y + b.y};
}

}  // namespace

// Draws one primitive displaced by dpt, in model units. Only the origin is shifted; the other
// points are derived from the shifted origin, so dpt must not be added to them again. An inst_id
// of 0 is what frames pass, as they are not placed through an instance.
void kv_display_ghost_prim(char vpid, tm_file_index_t f, INTEGER16 obj_in_id, INTEGER16 inst_id,
                           INTEGER32 color, tm_pointreal_t dpt) {
  if (!tm_xo::is_current(vpid)) {
    tm_debug(" KV_DISPLAY_GHOST_PRIM  :  file_index : %d      vpid : %d    obj_id : %d\n", f, vpid,
             obj_in_id);
    tm_debug(
        " KV_DISPLAY_GHOST_PRIM  :  viewport_id_max  : %d viewport_current  : %d    "
        "TM_MAX_VIEWPORT  : %d\n",
        tm_vext.viewport_id_max, tm_vext.viewport_current, tm_max_viewports);
    tm_set_status(tm_xl_code_viewport_id_invalid, status);
  }
  const INTEGER16 n = tm_header_id_max(f, status);
  if (obj_in_id < 1 || obj_in_id > n) tm_set_status(tm_xl_code_object_id_invalid, status);
  tm_object_gene_rec_t* g = tm_object_at(f, obj_in_id, status);
  const INTEGER16 type = g->object_type;
  // Tags and deleted objects leave before the type check, so they are not reported as invalid
  // types.
  if (type == tm_type_tag || (g->status & tm_status_deleted)) return;
  if ((g->status & tm_status_unvisible) && type != tm_type_grid_2d) return;
  if (!ghosted_type(type)) {
    tm_debug("!!! ERROR : KV_DISPLAY_GHOST_PRIM : object_type_invalid \n");
    tm_debug("!!! ERROR : KV_DISPLAY_GHOST_PRIM : obj_id      : %d\n", obj_in_id);
    tm_debug("!!! ERROR : KV_DISPLAY_GHOST_PRIM : object_type : %15s\n", tm_type_name(type));
    tm_set_status(tm_code_object_type_invalid, status);
  }
  if (vp(vpid).vp_blocked) return;
  {
    // The bounds test takes pointers, so it gets copies and the ids used below stay as passed. It
    // is not given dpt, so its answer does not depend on the displacement.
    tm_file_index_t fi = f;
    INTEGER16 id = obj_in_id, via = inst_id;
    if (!tm_part_object_inside_vp_bounds(&vpid, &fi, &id, &via, status)) return;
  }
  tm_pointreal_t O{0, 0};
  tm_object_abs_origin(f, obj_in_id, inst_id, &O, status);
  // The one place where the displacement enters: an origin of (10, 20) with dpt (3, -5) becomes
  // (13, 15). The lambdas below capture O by reference and must run after this.
  O = plus(O, dpt);
  const tm_point16_t p1 = tm_xo::pix(vpid, O, status);
  auto through_pt = [&](tm_pointreal_t d) {
    tm_pointreal_t p;
    tm_viewport_dpt_obj2d_inst(f, inst_id, O, d, &p, status);
    return p;
  };
  auto through = [&](tm_pointreal_t d) { return tm_xo::pix(vpid, through_pt(d), status); };
  switch (type) {
    case tm_type_arc3p_2d: {
      auto* a = reinterpret_cast<tm_object_arc_rec_t*>(g);
      const tm_pointreal_t P2 = through_pt(a->pt2), P3 = through_pt(a->pt3);
      const tm_point16_t p2 = tm_xo::pix(vpid, P2, status), p3 = tm_xo::pix(vpid, P3, status);
      bool ok = false;
      // The pixel points are const, so clipping can only accept or reject the arc; an accepted arc
      // is drawn from its full, uncut points.
      tm_arc_clipping(vpid, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, &ok);
      if (!ok) break;
      const tm_point16_t c = through(a->center);
      const INTEGER16 r = tm_xo::pix_len(vpid, a->rad, status);
      tm_set_line_dashed(0, color, status);
      tm_xo::arc3p(vpid, f, inst_id, a, O, P2, P3, p1, p2, p3, c, r, status);
      break;
    }
    case tm_type_circle_2d: {
      auto* c = reinterpret_cast<tm_object_circle_rec_t*>(g);
      INTEGER32 xc = p1.x, yc = p1.y, rd = tm_xo::pix_len(vpid, c->rad, status);
      bool ok = false;
      tm_circle_clipping(vpid, &xc, &yc, &rd, &ok);
      if (!ok) break;
      ghost_style(c->border_style, color, status);
      // Style 0 replaces the one just set, so the call above matters for its validity check and
      // not for the look of the outline.
      tm_set_line_dashed(0, color, status);
      // Above 5 pixels the circle is a full arc in its bounding box: centre (100, 80) and radius
      // 20 give a 40 by 40 box with its corner at (80, 60). Smaller circles become a diamond.
      if (rd > 5)
        tm_xo::arc(p1.x - rd, p1.y - rd, 2 * rd, 2 * rd, 0, tm_full_turn);
      else
        tm_xo::diamond(p1, rd);
      break;
    }
    case tm_type_line_2d: {
      auto* l = reinterpret_cast<tm_object_line_rec_t*>(g);
      const tm_pointreal_t P2 = through_pt(l->pt2);
      const tm_point16_t p2 = tm_xo::pix(vpid, P2, status);
      if (l->line_width < 1) tm_set_status(tm_code_invalid_line_2d, status);
      INTEGER32 x1, y1, x2, y2;
      // A line can be dropped twice: here, or by the clipping, which works in place on the ends
      // written by this call.
      if (!tm_xo::line_ends(vpid, O, P2, p1, p2, &x1, &y1, &x2, &y2)) break;
      bool ok = false;
      tm_line_clipping(vpid, &x1, &y1, &x2, &y2, &ok);
      if (!ok) break;
      ghost_style(l->line_style, color, status);
      tm_xo::line(x1, y1, x2, y2);
      break;
    }
    case tm_type_polyline5_2d:
    case tm_type_polyline_2d: {
      INTEGER16 np;
      const tm_pointreal_t* pts;
      if (type == tm_type_polyline5_2d) {
        auto* p = reinterpret_cast<tm_object_polyline5_rec_t*>(g);
        // The cap keeps the loop below within pts[4] even when the stored count is larger, say 7.
        // The other polyline type is capped at 16 in the same way.
        np = p->n_points > 5 ? 5 : p->n_points;
        pts = p->points;
        tm_set_line_dashed(0, color, status);
      } else {
        auto* p = reinterpret_cast<tm_object_polyline_rec_t*>(g);
        np = p->n_points > 16 ? 16 : p->n_points;
        pts = p->points;
        ghost_style(p->line_style, color, status);
      }
      // The first vertex is the displaced origin, not pts[0], so the loop starts at 2 and reads
      // pts[1]. A count of 3 gives two segments, and a count below 2 draws nothing.
      tm_pointreal_t prev_pt = O;
      tm_point16_t prev = p1;
      for (int i = 2; i <= np; ++i) {
        const tm_pointreal_t Q = through_pt(pts[i - 1]);
        const tm_point16_t q = tm_xo::pix(vpid, Q, status);
        INTEGER32 x1, y1, x2, y2;
        if (tm_xo::line_ends(vpid, prev_pt, Q, prev, q, &x1, &y1, &x2, &y2))
          tm_xo::clipped_line(vpid, x1, y1, x2, y2);
        // Advanced even when the segment was not drawn, so the next one still starts at its true
        // vertex.
        prev_pt = Q;
        prev = q;
      }
      break;
    }
    case tm_type_rectangle_2d: {
      auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(g);
      const tm_point16_t p2 = through(r->pt2);
      if (r->filled) {
        // Clipping works on copies and only its verdict is used; the fill takes the full corners.
        INTEGER32 x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
        bool ok = false;
        tm_filled_rectangle_clipping(vpid, &x1, &y1, &x2, &y2, &ok);
        if (!ok) break;
        tm_xo::set_fg(color);
        // The corners may come in any order, so the fill is given the smaller coordinates and
        // absolute sizes: (50, 40) and (20, 70) become corner (20, 40), 30 wide and 30 high.
        tm_xo::fill(p1.x < p2.x ? p1.x : p2.x, p1.y < p2.y ? p1.y : p2.y, std::abs(p2.x - p1.x),
                    std::abs(p2.y - p1.y));
      } else {
        ghost_style(r->line_style, color, status);
        // Each side is clipped by itself, so a rectangle partly outside the viewport keeps its
        // visible sides.
        tm_xo::clipped_line(vpid, p1.x, p1.y, p2.x, p1.y);
        tm_xo::clipped_line(vpid, p2.x, p1.y, p2.x, p2.y);
        tm_xo::clipped_line(vpid, p2.x, p2.y, p1.x, p2.y);
        tm_xo::clipped_line(vpid, p1.x, p2.y, p1.x, p1.y);
      }
      break;
    }
    default:
      break;
  }
}

// Draws those segments of one net whose two vertices are both selected. A segment with a single
// selected end gets no ghost, because it would stretch rather than move as a whole.
void kv_display_ghost_net(char vpid, tm_file_index_t f, INTEGER16 net_id, INTEGER32 color,
                          tm_pointreal_t dpt) {
  if (!tm_xo::is_current(vpid)) {
    tm_debug(" KV_DISPLAY_GHOST_NET  :  file_index : %d      vpid : %d   net_id : %d\n", f, vpid,
             net_id);
    tm_debug(
        " KV_DISPLAY_GHOST_NET  :  viewport_id_max  : %d  viewport_current  : %d    "
        "TM_MAX_VIEWPORT  : %d\n",
        tm_vext.viewport_id_max, tm_vext.viewport_current, tm_max_viewports);
    tm_set_status(tm_xl_code_viewport_id_invalid, status);
  }
  const INTEGER16 n = tm_header_id_max(f, status);
  tm_check_id(net_id, n, status,
              [&] { tm_debug(" KV_DISPLAY_GHOST_NET : net_id INVALID !! :%d\n", net_id); });
  tm_object_gene_rec_t* net = tm_object_of_type(f, net_id, tm_type_net, status, [](const char* t) {
    tm_debug(" KV_DISPLAY_GHOST_NET : object_type INVALID !! : %15s\n", t);
  });
  if (net->status & (tm_status_deleted | tm_status_unvisible)) return;
  if (!tm_vext.display_on || vp(vpid).vp_blocked) return;
  {
    tm_file_index_t fi = f;
    INTEGER16 id = net_id, via = 0;
    if (!tm_part_object_inside_vp_bounds(&vpid, &fi, &id, &via, status)) return;
  }
  INTEGER16 seg = 0;
  tm_inq_first_net_segment_id(f, net_id, &seg, status);
  // The walk ends when the next id falls outside 1 to n. Stepping is done in the loop header, so
  // each continue below still moves on to the next segment.
  for (; seg >= 1 && seg <= n; tm_inq_next_net_segment_id(f, &seg, status)) {
    auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
    // Tested before the vertices are looked at, so the ends of a deleted segment are not reported
    // as invalid.
    if (tm_gene_deleted(&s->gene)) continue;
    const INTEGER16 ends[2] = {s->vertex1, s->vertex2};
    const char* which[2] = {"vertex1", "vertex2"};
    bool both = true;
    // Stops at the first unselected end, so vertex2 is neither looked up nor checked when vertex1
    // is not selected.
    for (int k = 0; k < 2 && both; ++k) {
      // The name serves only the messages below. The range test keeps an invalid id from being
      // looked up and uses type 0 for it.
      const char* type = tm_type_name(
          ends[k] >= 1 && ends[k] <= n ? tm_object_at(f, ends[k], status)->object_type : 0);
      if (ends[k] < 1 || ends[k] > n) {
        tm_debug(
            " KV_DISPLAY_GHOST_NET : %s_id INVALID !! : %d  %15s   net_id : %d   segment_id :%d\n",
            which[k], ends[k], type, net_id, seg);
        tm_set_status(tm_xl_code_object_id_invalid, status);
      }
      tm_object_gene_rec_t* e = tm_object_at(f, ends[k], status);
      if (tm_gene_deleted(e)) {
        tm_debug(
            " KV_DISPLAY_GHOST_NET : %s_id DELETED !! : %d  %15s   net_id : %d   segment_id :%d\n",
            which[k], ends[k], type, net_id, seg);
        tm_set_status(tm_xl_code_object_id_invalid, status);
      }
      both = (e->status & tm_status_selected) != 0;
    }
    if (!both) continue;
    // Both ends receive the same displacement, so the segment keeps its length and direction.
    const tm_pointreal_t a = plus(tm_segment_end(f, ends[0], status).point, dpt);
    const tm_pointreal_t b = plus(tm_segment_end(f, ends[1], status).point, dpt);
    const tm_point16_t p1 = tm_xo::pix(vpid, a, status), p2 = tm_xo::pix(vpid, b, status);
    if (s->line_width < 1) {
      tm_debug(
          " KV_DISPLAY_GHOST_NET : line_width  INVALID !! : %d     net_id : %d   segment_id :%d\n",
          s->line_width, net_id, seg);
      tm_set_status(tm_code_invalid_line_2d, status);
    }
    INTEGER32 x1, y1, x2, y2;
    if (!tm_xo::line_ends(vpid, a, b, p1, p2, &x1, &y1, &x2, &y2)) continue;
    bool ok = false;
    tm_line_clipping(vpid, &x1, &y1, &x2, &y2, &ok);
    if (!ok) continue;
    // Checked here rather than through ghost_style so that the message can name the net and the
    // segment.
    if (!tm_line_style_valid(s->line_style)) {
      tm_debug(" KV_DISPLAY_GHOST_NET : line STYLE INVALID !! :    net_id : %d   segment_id :%d\n",
               net_id, seg);
      tm_set_status(tm_xl_code_invalid_style, status);
    }
    tm_set_line_dashed(s->line_style, color, status);
    tm_xo::line(x1, y1, x2, y2);
  }
}

// Ghosts the whole subtree under a frame, with inst_id 0, or under a symbol body, with the id of
// the instance that places it. Selection is not tested here; callers must do that first.
void kv_display_ghost_object(char vpid, tm_file_index_t f, INTEGER16 obj_in_id, INTEGER16 inst_id,
                             INTEGER32 color, tm_pointreal_t dpt) {
  if (vpid < 1 || vpid > tm_max_viewports || vpid > tm_vext.viewport_id_max)
    tm_set_status(tm_xl_code_viewport_id_invalid, status);
  const INTEGER16 n = tm_header_id_max(f, status);
  if (obj_in_id < 1 || obj_in_id > n) tm_set_status(tm_xl_code_object_id_invalid, status);
  // These marks are made before display_on is looked at, so they change even when nothing is
  // drawn. After several objects, object_id holds the last one handed in.
  vp(vpid).file_index = f;
  vp(vpid).object_id = obj_in_id;
  tm_file_gene_rec_t* h = nullptr;
  tm_ptrto_gene_file_buf(f, &h, status);
  h->U1.displayed = static_cast<int8_t>(vpid);
  if (!tm_vext.display_on) return;
  tm_iext.pick_ap_new = true;
  const INTEGER16 rt = tm_object_at(f, obj_in_id, status)->object_type;
  {
    tm_file_index_t fi = f;
    INTEGER16 id = obj_in_id, via = inst_id;
    if (rt != tm_type_grid_2d && !tm_part_object_inside_vp_bounds(&vpid, &fi, &id, &via, status))
      return;
  }
  // A blocked viewport is an error here, whereas the primitive and net routines just return.
  // Objects outside the bounds have already left without reaching this report.
  if (vp(vpid).vp_blocked) {
    tm_debug(" KV_DISPLAY_GHOST_OBJECT  : view port blocked : %d\n", vpid);
    tm_set_status(tm_xl_code_viewport_blocked, status);
  }
  tm_viewport_select(vpid, status);
  // The first callback draws the ghostable types, the second does nothing, and the third hands
  // nets to their own routine, which takes no instance.
  tm_walk_subtree(
      f, obj_in_id,
      [&](INTEGER16 id) {
        if (ghosted_type(tm_object_at(f, id, status)->object_type))
          kv_display_ghost_prim(vpid, f, id, inst_id, color, dpt);
      },
      [](INTEGER16) {}, [&](INTEGER16 id) { kv_display_ghost_net(vpid, f, id, color, dpt); },
      status);
}

// Ghosts an instance by drawing the body of its symbol, placed through the instance id. The symbol
// link is checked before the selection, so a bad link is reported for unselected instances too.
void kv_display_ghost_one_inst(char vpid, tm_file_index_t f, INTEGER16 obj_inst_id, INTEGER32 color,
                               tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  tm_check_id(obj_inst_id, n, status,
              [&] { tm_debug(" KV_DISPLAY_GHOST_ONE_INST : obj_inst_id : %d\n", obj_inst_id); });
  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_of_type(
      f, obj_inst_id, tm_type_instance, status,
      [](const char* t) { tm_debug(" KV_DISPLAY_GHOST_ONE_INST : instance : type : %15s\n", t); }));
  const INTEGER16 symbol = inst->symbol;
  tm_check_id(symbol, n, status,
              [&] { tm_debug(" KV_DISPLAY_GHOST_ONE_INST : symbol_id %d\n", symbol); });
  tm_object_gene_rec_t* sym = tm_object_of_type(
      f, symbol, tm_type_symbol, status,
      [](const char* t) { tm_debug(" KV_DISPLAY_GHOST_ONE_INST : symbol : type : %15s\n", t); });
  if (tm_gene_deleted(sym)) {
    tm_debug(" KV_DISPLAY_GHOST_ONE_INST : deleted: symbol_id %d\n", symbol);
    tm_set_status(tm_xl_code_object_id_invalid, status);
  }
  if ((inst->gene.status & tm_status_selected) == 0) return;
  // The query fills three ids, but only the body is drawn.
  INTEGER16 body = 0, pinfam = 0, init = 0;
  kv_inq_symbol_child_id(f, symbol, &body, &pinfam, &init, status);
  kv_display_ghost_object(vpid, f, body, obj_inst_id, color, dpt);
}

void kv_display_ghost_all_inst(char vpid, tm_file_index_t f, INTEGER32 color, tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  // Only deleted instances are filtered here; unselected ones are turned away by
  // kv_display_ghost_one_inst.
  for (; inst >= 1 && inst <= n; kv_inq_next_inst_id(f, &inst, status))
    if (!tm_object_deleted(f, inst, status)) kv_display_ghost_one_inst(vpid, f, inst, color, dpt);
}

void kv_display_ghost_all_frame(char vpid, tm_file_index_t f, INTEGER32 color, tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; frame >= 1 && frame <= n; kv_inq_next_frame_id(f, &frame, status)) {
    const INTEGER16 s = tm_object_at(f, frame, status)->status;
    // Frames go straight to kv_display_ghost_object, which does not look at the selection, so it
    // has to be tested here.
    if ((s & tm_status_deleted) == 0 && (s & tm_status_selected) != 0)
      kv_display_ghost_object(vpid, f, frame, 0, color, dpt);
  }
}

void kv_display_ghost_all_net(char vpid, tm_file_index_t f, INTEGER32 color, tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  // The selection of the net itself is not consulted; the choice is made for each segment from its
  // two vertices.
  for (; net >= 1 && net <= n; kv_inq_next_net_id(f, &net, status))
    if (!tm_object_deleted(f, net, status)) kv_display_ghost_net(vpid, f, net, color, dpt);
}

// Makes one complete pass over the selection in the edit viewport, which must be showing the file
// being edited. The same call serves for drawing and erasing, so the selection must not change
// between the two.
void kv_display_ghost_picture_all(INTEGER32 color, tm_pointreal_t dpt) {
  if (!tm_vext.display_on) return;
  const char v = tm_vext.viewport_edit;
  const tm_file_index_t f = tm_xo::file_shown(v);
  if (f == 0 || f != tm_vext.file_id_edit) {
    tm_debug(" KV_DISPLAY_GHOST_PICTURE_ALL : file index invalid \n");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  tm_viewport_select(v, status);
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(f, &grid, status);
  if (grid < 1 || grid > tm_header_id_max(f, status)) {
    tm_debug(" KV_DISPLAY_GHOST_PICTURE_ALL  : grid_id invalid  \n");
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  // Under exclusive-or the order of these three does not affect the final pixels.
  kv_display_ghost_all_frame(v, f, color, dpt);
  kv_display_ghost_all_inst(v, f, color, dpt);
  kv_display_ghost_all_net(v, f, color, dpt);
}

// Moves the ghost to the current pointer position: erase at the saved position, save the new one,
// draw there. An early return changes nothing, so the old ghost stays and its saved position
// remains valid for the next erase.
void kv_display_ghost_all() {
  const char v = tm_vext.viewport_id;
  if (!tm_xo::exists(v) || v != kv_pext.prev_viewport_id || v != tm_vext.viewport_edit) return;
  const tm_bounds16_t& w = vp(v).clip_wind;
  const tm_point16_t p = tm_vext.pixel_pos;
  // The pointer must be at least 2 pixels inside the clip window: with xmin 100 and xmax 300, x
  // from 102 to 298 passes.
  if (!(p.x - w.xmin > 1 && w.xmax - p.x > 1 && p.y - w.ymin > 1 && w.ymax - p.y > 1)) return;
  // Small movements are ignored: from (200, 150), a move to (202, 148) does nothing, while (203,
  // 150) redraws.
  if (std::abs(kv_pix_ptgh_prev.x - p.x) <= 2 && std::abs(kv_pix_ptgh_prev.y - p.y) <= 2) return;
  tm_viewport_select(v, status);
  if (tm_vext.dpy != nullptr)
    XSetLineAttributes(tm_vext.dpy, tm_vext.our_gc, 1, LineSolid, CapButt, JoinMiter);
  tm_xo::set_fg(7);
  // Both passes must use the same colour, as exclusive-or undoes itself only with an equal value:
  // a pixel of 5 combined with 7 gives 2, and 2 with 7 gives 5 again.
  tm_pixel_op_xor(status);
  const tm_pointreal_t base = tm_vext.base_point;
  // With base (10, 10), a ghost drawn at (14, 12) is erased with displacement (4, 2), and a
  // pointer now at (17, 12) draws with (7, 2). The base point must be the one used for the
  // previous drawing, or the erase misses the old outline.
  if (!kv_ghost_start)
    kv_display_ghost_picture_all(7, {kv_pt_ptgh_prev.x - base.x, kv_pt_ptgh_prev.y - base.y});
  // Saved only after the erase, which still needs the old values.
  kv_pt_ptgh_prev = tm_vext.obj_pos;
  kv_pix_ptgh_prev = p;
  kv_display_ghost_picture_all(7, {tm_vext.obj_pos.x - base.x, tm_vext.obj_pos.y - base.y});
  kv_ghost_start = false;
  // Restores plain drawing, so that later output overwrites pixels instead of inverting them.
  tm_pixel_op_replace(status);
}
