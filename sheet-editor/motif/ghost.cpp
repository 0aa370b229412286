// The ghost of the selection: the selected frames, instances and wires drawn
// displaced by the pointer minus the base point, with the XOR function, so
// that drawing the same ghost again erases it.
#include <cstdlib>
#include <initializer_list>

#include "selection_engine.h"
#include "motif_front.h"
#include "nets.h"
#include "tm_draw_common.h"
#include "tm_page_target.h"
#include "tm_picture.h"

// Draws and moves the ghost while the pointer moves. kv_display_ghost_all is the entry: it drops
// small moves, switches to XOR, draws the ghost at the remembered position to erase it, remembers
// the new position and draws again. Each of these two passes goes through
// kv_display_ghost_picture_all, which walks frames, instances and nets, and ends in
// kv_display_ghost_prim or kv_display_ghost_net. The erasing pass works only if selection, base
// point and view are the same as when the ghost was drawn. The displacement dpt is handed down in
// design units and turned into pixels just before drawing.
tm_point16_t kv_pix_ptgh_prev = {0, 0};
// The design position belonging to kv_pix_ptgh_prev, and the two are set together. The pixel one
// serves the test for small moves, this one rebuilds the displacement of the ghost on the screen,
// so setting one alone would leave traces.
tm_pointreal_t kv_pt_ptgh_prev = {0, 0};

namespace {

// Without a display or drawable the drawing calls are skipped quietly, while ids, styles and
// positions are still worked out and checked.
bool can_draw() {
  return tm_page_target.display() != nullptr && tm_page_target.drawable() != None;
}

tm_point16_t pix(tm_pointreal_t p) {
  tm_point16_t q{0, 0};
  tm_darea_pt_real_to_pixel(&p, &q, status);
  return q;
}

// Used to add dpt to a position in design units; adding before the conversion keeps rounding to
// pixels as the last step.
tm_pointreal_t plus(tm_pointreal_t a, tm_pointreal_t b) {
  return {a.x + b.x, a.y + b.y};
}

void line(tm_point16_t a, tm_point16_t b) {
  if (can_draw())
    XDrawLine(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), a.x, a.y,
              b.x, b.y);
}

// The line between design points a and b, which pix turned into pa and pb:
// cut along its own path where the conversion held an end at its limit.
void line(tm_pointreal_t a, tm_pointreal_t b, tm_point16_t pa, tm_point16_t pb) {
  // The pixel ends are 16 bits wide, so a far end may no longer lie in the true direction of the
  // line. The design points go along with them so that the slope can be kept, and nothing is drawn
  // when tm_line_to_pixels returns false.
  const tm_boundsreal_t& area = tm_page_target.pixel_bounds();
  const tm_point16_t corner{static_cast<INTEGER16>(area.xmin), static_cast<INTEGER16>(area.ymin)};
  INTEGER32 x1, y1, x2, y2;
  if (tm_line_to_pixels(a, b, pa, pb, tm_page_target.view(), tm_page_target.view_scale(), corner,
                        &x1, &y1, &x2, &y2) &&
      can_draw())
    XDrawLine(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), x1, y1, x2,
              y2);
}

// The diamond of a circle too small to draw.
void diamond(tm_point16_t c, INTEGER16 r) {
  // Goes round left, bottom, right, top and back to the left, as y grows downwards in X. With c at
  // (50,50) and r = 3 the corners are (47,50), (50,53), (53,50) and (50,47).
  line({static_cast<INTEGER16>(c.x - r), c.y}, {c.x, static_cast<INTEGER16>(c.y + r)});
  line({c.x, static_cast<INTEGER16>(c.y + r)}, {static_cast<INTEGER16>(c.x + r), c.y});
  line({static_cast<INTEGER16>(c.x + r), c.y}, {c.x, static_cast<INTEGER16>(c.y - r)});
  line({c.x, static_cast<INTEGER16>(c.y - r)}, {static_cast<INTEGER16>(c.x - r), c.y});
}

// Accepts styles 0 to 4; any other value is reported with status 71. Shapes without a style of
// their own bypass this and ask for style 0 directly.
void style(INTEGER16 s, INTEGER32 color) {
  if (s < 0 || s > 4) {
    tm_debug(" KV_DISPLAY_GHOST_PRIM : line_style invalid : %d\n", s);
    tm_set_status(71, status);
  }
  tm_set_line_dashed(s, color, status);
}

// Converts a length, not a position, so the place of the view does not enter; used for radii.
INTEGER16 pix_len(INTEGER32 d) {
  INTEGER16 r = 0;
  tm_darea_obj2d_to_pixel(d, &r, status);
  return r;
}

}  // namespace

// Draws one primitive displaced by dpt. Tags and deleted or invisible objects draw nothing.
// inst_id names the instance through which the primitive is seen; frames pass 0. The origin is
// found first, and the other points are then placed from it.
void kv_display_ghost_prim(tm_file_index_t f, INTEGER16 obj_in_id, INTEGER16 inst_id,
                           INTEGER32 color, tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  if (obj_in_id < 1 || obj_in_id > n) {
    tm_debug(" KV_DISPLAY_GHOST_PRIM : obj_id : %d\n", obj_in_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  tm_object_gene_rec_t* g = tm_object_at(f, obj_in_id, status);
  if (g->object_type == tm_type_tag) return;
  if (g->status & (tm_status_deleted | tm_status_unvisible)) return;
  tm_pointreal_t O{0, 0};
  tm_object_abs_origin(f, obj_in_id, inst_id, &O, status);
  // dpt is added here and nowhere else in this method: the other points are computed from the
  // displaced O, so adding it to them too would move them twice.
  O = plus(O, dpt);
  const tm_point16_t o = pix(O);
  // Gives the design position of a point stored with the primitive, taking account of the
  // instance. The design value is kept beside the pixel value because the cutting version of line
  // needs both.
  auto through_pt = [&](tm_pointreal_t d) {
    tm_pointreal_t p;
    tm_darea_dpt_obj2d_inst(f, inst_id, O, d, &p, status);
    return p;
  };
  auto through = [&](tm_pointreal_t d) { return pix(through_pt(d)); };
  switch (g->object_type) {
    case tm_type_arc3p_2d: {
      auto* a = reinterpret_cast<tm_object_arc_rec_t*>(g);
      const tm_pointreal_t P2 = through_pt(a->pt2), P3 = through_pt(a->pt3);
      const tm_point16_t p2 = pix(P2), p3 = pix(P3), c = through(a->center);
      const INTEGER16 r = pix_len(a->rad);
      tm_set_line_dashed(0, color, status);
      // Up to 5 pixels of radius a true arc is replaced by a few straight lines; from 6 on it is
      // drawn by X.
      if (r > 5) {
        // Takes whole turns off an angle, but leaves one between one and two turns as it is. The
        // division cuts towards zero: 2.5 turns give k = 2 and become 0.5, 1.5 turns give k = 1
        // and stay, -1.5 turns give k = -1 and become -0.5.
        auto reduce = [](INTEGER32 angle) {
          const INTEGER32 k = angle / tm_full_turn;
          return (k > 1 || k < 0) ? angle - k * tm_full_turn : angle;
        };
        INTEGER32 a1 = reduce(a->angle1), a2 = reduce(a->angle2);
        // The instance may change both angles, so this must come before the difference a2 - a1 is
        // taken: XDrawArc wants a start and an extent, not an end angle.
        tm_arc_abs_difang(f, inst_id, &a1, &a2, status);
        if (can_draw())
          XDrawArc(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(),
                   c.x - r, c.y - r, static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r), a1,
                   a2 - a1);
      } else if ((o.x != p2.x && o.y != p2.y) || (p2.x != p3.x && p2.y != p3.y)) {
        line(O, P2, o, p2);
        line(P2, P3, p2, p3);
      } else {
        diamond(c, r);
      }
      break;
    }
    case tm_type_circle_2d: {
      auto* c = reinterpret_cast<tm_object_circle_rec_t*>(g);
      const INTEGER16 r = pix_len(c->rad);
      tm_set_line_dashed(0, color, status);
      if (r > 5) {
        // X takes the upper left corner and the size of the enclosing square, hence the centre
        // minus r and twice r. For a circle the origin of the object is its centre.
        if (can_draw())
          XDrawArc(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(),
                   o.x - r, o.y - r, static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r), 0,
                   tm_full_turn);
      } else {
        diamond(o, r);
      }
      break;
    }
    case tm_type_line_2d: {
      auto* l = reinterpret_cast<tm_object_line_rec_t*>(g);
      if (l->line_width < 1) {
        tm_debug(" KV_DISPLAY_GHOST_PRIM : line_width invalid : %d\n", l->line_width);
        tm_set_status(tm_code_invalid_line_2d, status);
      }
      style(l->line_style, color);
      const tm_pointreal_t P2 = through_pt(l->pt2);
      line(O, P2, o, pix(P2));
      break;
    }
    case tm_type_polyline5_2d:
    case tm_type_polyline_2d: {
      const bool five = g->object_type == tm_type_polyline5_2d;
      INTEGER16 np = 0;
      const tm_pointreal_t* pts = nullptr;
      if (five) {
        auto* p = reinterpret_cast<tm_object_polyline5_rec_t*>(g);
        // Whatever n_points holds, no more than 5 points are used here, and no more than 16 for
        // the longer kind below.
        np = p->n_points > 5 ? 5 : p->n_points;
        pts = p->points;
        tm_set_line_dashed(0, color, status);
      } else {
        auto* p = reinterpret_cast<tm_object_polyline_rec_t*>(g);
        np = p->n_points > 16 ? 16 : p->n_points;
        pts = p->points;
        style(p->line_style, color);
      }
      tm_pointreal_t prev_pt = O;
      tm_point16_t prev = o;
      // The first point is the origin O, so pts[0] is not read and the loop starts with pts[1].
      // With np = 3 it draws O to pts[1] and pts[1] to pts[2]; with np of 0 or 1 it draws nothing.
      for (int i = 2; i <= np; ++i) {
        const tm_pointreal_t Q = through_pt(pts[i - 1]);
        const tm_point16_t q = pix(Q);
        line(prev_pt, Q, prev, q);
        prev_pt = Q;
        prev = q;
      }
      break;
    }
    case tm_type_rectangle_2d: {
      auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(g);
      const tm_point16_t p2 = through(r->pt2);
      if (r->filled) {
        tm_set_line_dashed(0, color, status);
        // pt2 may lie on any side of the origin, but X needs the upper left corner and positive
        // sizes. Corners (40,10) and (25,30) give the position (25,10), width 15 and height 20.
        if (can_draw())
          XFillRectangle(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(),
                         o.x < p2.x ? o.x : p2.x, o.y < p2.y ? o.y : p2.y,
                         static_cast<unsigned>(std::abs(o.x - p2.x)),
                         static_cast<unsigned>(std::abs(o.y - p2.y)));
      } else {
        style(r->line_style, color);
        // The two opposite corners give the other two by exchanging x and y, so the sides stay
        // parallel to the axes.
        line(o, {p2.x, o.y});
        line({p2.x, o.y}, p2);
        line(p2, {o.x, p2.y});
        line({o.x, p2.y}, o);
      }
      break;
    }
    default:
      tm_debug(" KV_DISPLAY_GHOST_PRIM : object type invalid : %d\n", g->object_type);
      tm_set_status(tm_code_object_type_invalid, status);
  }
}

// Draws the segments of one net whose two ends are both selected; a segment with just one selected
// end is left out. The selection of the net itself is not looked at.
void kv_display_ghost_net(tm_file_index_t f, INTEGER16 net_id, INTEGER32 color,
                          tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  tm_object_gene_rec_t* net = tm_object_of_type(f, net_id, tm_type_net, status, [&](const char* t) {
    tm_debug(" KV_DISPLAY_GHOST_NET : net_id : %d  type : %s\n", net_id, t);
  });
  if (net->status & (tm_status_deleted | tm_status_unvisible)) return;
  if (!tm_vext.display_on) return;
  INTEGER16 seg = 0;
  tm_inq_first_net_segment_id(f, net_id, &seg, status);
  for (; seg >= 1 && seg <= n; tm_inq_next_net_segment_id(f, &seg, status)) {
    auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
    // Leaving by continue still runs the step of the loop, so the walk goes on from the deleted
    // segment. An id outside 1 to n ends it.
    if (tm_gene_deleted(&s->gene)) continue;
    bool both = true;
    for (INTEGER16 e : {s->vertex1, s->vertex2}) {
      if (e < 1 || e > n || tm_object_deleted(f, e, status)) {
        tm_debug(" KV_DISPLAY_GHOST_NET : vertex_id : %d\n", e);
        tm_set_status(tm_code_object_id_invalid, status);
      }
      both = both && (tm_object_at(f, e, status)->status & tm_status_selected) != 0;
    }
    if (!both) continue;
    if (s->line_width <= 0) {
      tm_debug(" KV_DISPLAY_GHOST_NET : line_width invalid : %d\n", s->line_width);
      tm_set_status(tm_code_invalid_line_2d, status);
    }
    style(s->line_style, color);
    const tm_pointreal_t a = plus(kv_end_position(f, s->vertex1), dpt),
                         b = plus(kv_end_position(f, s->vertex2), dpt);
    line(a, b, pix(a), pix(b));
  }
}

// Draws all that hangs below one object: a primitive directly, otherwise its tree. A net as root
// is refused with a status, though nets met below the root are drawn.
void kv_display_ghost_object(tm_file_index_t f, INTEGER16 obj_in_id, INTEGER16 inst_id,
                             INTEGER32 color, tm_pointreal_t dpt) {
  tm_file_gene_rec_t* h = nullptr;
  tm_ptrto_gene_file_buf(f, &h, status);
  // Set before the test of display_on, so the file is marked with the current page even when
  // nothing is drawn.
  h->U1.displayed = static_cast<int8_t>(tm_vext.numpage);
  if (!tm_vext.display_on) return;
  tm_iext.pick_ap_new = true;
  const INTEGER16 n = tm_header_id_max(f, status);
  auto is_prim = [](INTEGER16 t) {
    return t == tm_type_arc3p_2d || t == tm_type_circle_2d || t == tm_type_line_2d ||
           t == tm_type_polyline5_2d || t == tm_type_polyline_2d || t == tm_type_rectangle_2d;
  };
  tm_object_gene_rec_t* root = tm_object_at(f, obj_in_id, status);
  if (is_prim(root->object_type)) return kv_display_ghost_prim(f, obj_in_id, inst_id, color, dpt);
  if (root->object_type == tm_type_net) {
    tm_debug(" KV_DISPLAY_GHOST_OBJECT : net_id : %d\n", obj_in_id);
    tm_set_status(tm_code_invalid_level, status);
  }
  // Depth first under the root: children before following siblings.
  INTEGER16 id = root->child1;
  while (id >= 1 && id <= n) {
    tm_object_gene_rec_t* g = tm_object_at(f, id, status);
    bool enter = false;
    if (g->object_type == tm_type_net)
      kv_display_ghost_net(f, id, color, dpt);
    else if (is_prim(g->object_type))
      kv_display_ghost_prim(f, id, inst_id, color, dpt);
    else
      enter = g->object_type < tm_type_tag && g->child1 >= 1;
    if (enter) {
      id = g->child1;
      continue;
    }
    // The next sibling, or the next sibling of the nearest father below the root.
    while (id != obj_in_id) {
      tm_object_gene_rec_t* c = tm_object_at(f, id, status);
      if (c->following >= 1 && c->following <= n) {
        id = c->following;
        break;
      }
      id = c->father;
    }
    if (id == obj_in_id) break;
  }
}

// The shapes belong to the body of the symbol, which several instances can share; passing
// obj_inst_id down is what puts them at this instance. An instance that is not selected returns at
// once, and a symbol without a body draws nothing.
void kv_display_ghost_one_inst(tm_file_index_t f, INTEGER16 obj_inst_id, INTEGER32 color,
                               tm_pointreal_t dpt) {
  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, obj_inst_id, status));
  if ((inst->gene.status & tm_status_selected) == 0) return;
  const INTEGER16 n = tm_header_id_max(f, status);
  if (inst->symbol < 1 || inst->symbol > n || tm_object_deleted(f, inst->symbol, status)) {
    tm_debug(" KV_DISPLAY_GHOST_ONE_INST : symbol_id : %d\n", inst->symbol);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  INTEGER16 body = 0, pinfam = 0, init = 0;
  kv_inq_symbol_child_id(f, inst->symbol, &body, &pinfam, &init, status);
  if (body >= 1 && body <= n) kv_display_ghost_object(f, body, obj_inst_id, color, dpt);
}

void kv_display_ghost_all_inst(tm_file_index_t f, INTEGER32 color, tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; inst >= 1 && inst <= n; kv_inq_next_inst_id(f, &inst, status))
    if (!tm_object_deleted(f, inst, status)) kv_display_ghost_one_inst(f, inst, color, dpt);
}

void kv_display_ghost_all_frame(tm_file_index_t f, INTEGER32 color, tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; frame >= 1 && frame <= n; kv_inq_next_frame_id(f, &frame, status)) {
    const INTEGER16 s = tm_object_at(f, frame, status)->status;
    // Frames are drawn in place, not through an instance, hence the 0 for inst_id.
    if ((s & tm_status_deleted) == 0 && (s & tm_status_selected) != 0)
      kv_display_ghost_object(f, frame, 0, color, dpt);
  }
}

void kv_display_ghost_all_net(tm_file_index_t f, INTEGER32 color, tm_pointreal_t dpt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; net >= 1 && net <= n; kv_inq_next_net_id(f, &net, status))
    if (!tm_object_deleted(f, net, status)) kv_display_ghost_net(f, net, color, dpt);
}

void kv_display_ghost_picture_all(INTEGER32 color, tm_pointreal_t dpt) {
  if (!tm_vext.display_on) return;
  const INTEGER32 fid = tm_vext.file_id_edit;
  INTEGER16 grid = 0;
  // The grid id is not used for drawing; it is asked for only as a check that the file holds a
  // picture, and only once fid is known to be positive.
  if (fid > 0) tm_object_inq_grid_id(static_cast<tm_file_index_t>(fid), &grid, status);
  if (fid <= 0 || grid <= 0) {
    tm_debug(" KV_DISPLAY_GHOST_PICTURE_ALL : file index : %d  grid_id : %d\n", fid, grid);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(fid);
  kv_display_ghost_all_frame(f, color, dpt);
  kv_display_ghost_all_inst(f, color, dpt);
  kv_display_ghost_all_net(f, color, dpt);
}

void kv_display_ghost_all() {
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    tm_debug(" KV_DISPLAY_GHOST_ALL : numpage invalid : %d\n", tm_vext.numpage);
    tm_set_status(27, status);
  }
  // Both axes must be within 2 pixels for the move to be dropped: from (100,100) the pointer at
  // (102,98) changes nothing, at (103,100) it redraws. The return comes before the graphics
  // context is touched, so there is nothing to put back.
  if (std::abs(tm_vext.pixel_pos.x - kv_pix_ptgh_prev.x) <= 2 &&
      std::abs(tm_vext.pixel_pos.y - kv_pix_ptgh_prev.y) <= 2)
    return;
  if (tm_page_target.display() != nullptr)
    XSetLineAttributes(tm_page_target.display(), tm_page_target.gc(), 1, LineSolid, CapButt,
                       JoinMiter);
  tm_set_line_dashed(0, 7, status);
  tm_pixel_op_xor(status);
  const tm_pointreal_t base = tm_vext.base_point;
  // Erases the old ghost; skipped while kv_ghost_start is true, because with XOR an erasing pass
  // without a ghost would draw one. Colour 7 must be the same in both passes.
  if (!kv_ghost_start)
    kv_display_ghost_picture_all(7, {kv_pt_ptgh_prev.x - base.x, kv_pt_ptgh_prev.y - base.y});
  kv_pix_ptgh_prev = tm_vext.pixel_pos;
  kv_pt_ptgh_prev = tm_vext.obj_pos;
  // With the base point at (1000,2000) and the pointer at (1300,1900) the selection appears moved
  // by (300,-100).
  kv_display_ghost_picture_all(7, {tm_vext.obj_pos.x - base.x, tm_vext.obj_pos.y - base.y});
  kv_ghost_start = false;
  // Back to plain drawing, otherwise whatever is drawn next would be combined with the picture
  // instead of replacing it.
  tm_pixel_op_replace(status);
}
