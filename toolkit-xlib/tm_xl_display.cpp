// Drawers of design objects in the viewports: the primitives, the pin
// diamond, nets with their junction dots, marks and probe label, the walk of
// an object tree with the fitting of the viewport, the grid visibility, and
// refresh and pan of a viewport.
//
// disp_on true draws an object in its own colours, false in the viewport's
// background colour (erasing it); force_sel draws it as selected whatever its
// bit says. Every line is cut to the viewport's clip window before it is
// drawn; filled shapes, dots and marks are drawn whole or not at all.
#include <cstdlib>

#include "tm_draw_common.h"
#include "tm_geometry.h"
#include "tm_interp.h"
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_primitives.h"
#include "tm_strings.h"
#include "tm_buckets.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_picture.h"

namespace {

constexpr INTEGER32 colour_red = 1;
constexpr INTEGER32 colour_green = 2;
constexpr INTEGER32 colour_magenta = 6;
constexpr INTEGER32 colour_white = 7;

using tm_xo::vp;

// The look of a primitive: erasing takes the viewport's background; a
// selected object the selection colour (and, for dashed kinds, style 3).
struct Look {
  INTEGER32 color;
  INTEGER16 style;
};

Look look_of(char vpid, bool disp_on, bool selected, INTEGER32 color, INTEGER16 style) {
  if (!disp_on) return {vp(vpid).border.background_color, style};
  if (selected) return {tm_vext.color_obj_selected, 3};
  return {color, style};
}

void check_style(INTEGER16 style, STATUS_T* st) {
  if (style < 0 || style > 4) tm_set_status(tm_xl_code_invalid_style, st);
}

const tm_object_instance_rec_t* instance_of(tm_file_index_t file_index, INTEGER16 inst_id,
                                            STATUS_T* st) {
  if (inst_id <= 0) return nullptr;
  tm_object_gene_rec_t* g = tm_object_at(file_index, inst_id, st);
  if (g->object_type != tm_type_instance) return nullptr;
  return reinterpret_cast<const tm_object_instance_rec_t*>(g);
}

// A line of `width` pixels between the clipped ends a and b; dx and dy are
// the spans of the unclipped ends. The parallel lines are moved in y when
// the line is flatter than steep, in x otherwise.
void thick_line(tm_point16_t a, tm_point16_t b, INTEGER32 width, INTEGER32 dx, INTEGER32 dy) {
  const INTEGER32 w = tm_line_grown_width(width, dx, dy);
  const INTEGER32 s = w < 2 ? 1 : w / 2 + 1;
  const bool flat = dy < dx;
  for (INTEGER32 k = 1; k <= w; ++k) {
    const int m = k - s;
    if (flat)
      tm_xo::line(a.x, a.y + m, b.x, b.y + m);
    else
      tm_xo::line(a.x + m, a.y, b.x + m, b.y);
  }
}

// The viewport must be valid and current; the two lines of `op` go to the
// debug log before status 24.
void check_current(const char* op, const char* max_name, tm_file_index_t file_index, char vpid,
                   INTEGER16 id, const char* id_name, STATUS_T* st) {
  if (tm_xo::is_current(vpid)) return;
  tm_debug(" %s  :  file_index : %d      vpid : %d    %s : %d\n", op, file_index, vpid, id_name,
           id);
  tm_debug(" %s  :  viewport_id_max  : %d viewport_current  : %d    %s  : %d\n", op,
           tm_vext.viewport_id_max, tm_vext.viewport_current, max_name, tm_max_viewports);
  tm_set_status(tm_xl_code_viewport_id_invalid, st);
}

bool in_view(char vpid, tm_file_index_t file_index, INTEGER16 id, INTEGER16 inst_id, STATUS_T* st) {
  return tm_part_object_inside_vp_bounds(&vpid, &file_index, &id, &inst_id, st);
}

// The grid: outline always, dots unless hidden.
void draw_grid(char vpid, tm_object_gene_rec_t* g, tm_pointreal_t O, tm_point16_t p1, bool disp_on,
               STATUS_T* st) {
  auto* gr = reinterpret_cast<tm_object_grid_rec_t*>(g);
  const tm_point16_t g2 = tm_xo::pix(vpid, {O.x + gr->opposite_pt.x, O.y + gr->opposite_pt.y}, st);
  tm_set_line_dashed(0, colour_magenta, st);
  tm_xo::clipped_line(vpid, p1.x, p1.y, g2.x, p1.y);
  tm_xo::clipped_line(vpid, g2.x, p1.y, g2.x, g2.y);
  tm_xo::clipped_line(vpid, g2.x, g2.y, p1.x, g2.y);
  tm_xo::clipped_line(vpid, p1.x, g2.y, p1.x, p1.y);
  if ((g->status & tm_status_unvisible) != 0 || !gr->grid_on) return;
  const tm_viewport_rec_t& v = vp(vpid);
  tm_xo::set_fg(disp_on ? colour_white : v.border.background_color);
  const tm_boundsreal_t limit{v.clip_wind.xmin, v.clip_wind.ymin, v.clip_wind.xmax,
                              v.clip_wind.ymax};
  tm_xo::PointBatch dots;
  tm_grid_dot_walk(gr->step_point, v.bounds_part, v.object_scale,
                   {v.pixel_bounds.xmin, v.pixel_bounds.ymin}, limit, p1, g2,
                   [&](int x, int y) { dots.add(x, y); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Primitives.

void tm_display_prim(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                     bool disp_on, bool force_sel, STATUS_T* st) {
  check_current("tm_display_prim", "tm_max_viewport", file_index, vpid, obj_in_id, "obj_id", st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_xl_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_in_id, st);
  const INTEGER16 type = g->object_type;
  if (type == tm_type_tag) return;
  if (g->status & tm_status_deleted) return;
  if ((g->status & tm_status_unvisible) && type != tm_type_grid_2d) return;
  const bool selected = force_sel || (g->status & tm_status_selected) != 0;
  if (type < tm_type_arc3p_2d || type > tm_type_property_2d) {
    tm_debug(
        "DEbug  :  tm_display_prim  :  STEP1 :  file_index=%d   "
        "obj_id=%d(%d)type=%d(%s)(a:%d,p:%d) "
        "\n",
        file_index, obj_in_id, inst_id, type, tm_type_name(type), tm_type_arc3p_2d,
        tm_type_property_2d);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (vp(vpid).vp_blocked) return;
  if (type != tm_type_grid_2d && !in_view(vpid, file_index, obj_in_id, inst_id, st)) return;

  tm_pointreal_t O{0, 0};
  tm_object_abs_origin(file_index, obj_in_id, inst_id, &O, st);
  const tm_point16_t p1 = tm_xo::pix(vpid, O, st);
  auto through = [&](tm_pointreal_t d) {
    tm_pointreal_t p;
    tm_viewport_dpt_obj2d_inst(file_index, inst_id, O, d, &p, st);
    return tm_xo::pix(vpid, p, st);
  };
  const tm_bounds16_t& W = vp(vpid).clip_wind;

  switch (type) {
    case tm_type_arc3p_2d: {
      auto* a = reinterpret_cast<tm_object_arc_rec_t*>(g);
      const tm_point16_t p2 = through(a->pt2), p3 = through(a->pt3);
      bool ok = false;
      tm_arc_clipping(vpid, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, &ok);
      if (!ok) break;
      const tm_point16_t c = through(a->center);
      const INTEGER16 r = tm_xo::pix_len(vpid, a->rad, st);
      tm_set_line_dashed(0, look_of(vpid, disp_on, selected, a->border_color, 0).color, st);
      tm_xo::arc3p(file_index, inst_id, a, p1, p2, p3, c, r, st);
      break;
    }
    case tm_type_circle_2d: {
      auto* c = reinterpret_cast<tm_object_circle_rec_t*>(g);
      const INTEGER16 r = tm_xo::pix_len(vpid, c->rad, st);
      if (p1.x + r < W.xmin || p1.x - r > W.xmax || p1.y + r < W.ymin || p1.y - r > W.ymax) break;
      if (!(disp_on && selected)) check_style(c->border_style, st);
      tm_set_line_dashed(0, look_of(vpid, disp_on, selected, c->border_color, 0).color, st);
      if (r > 5)
        tm_xo::arc(p1.x - r, p1.y - r, 2 * r, 2 * r, 0, tm_full_turn);
      else
        tm_xo::diamond(p1, r);
      break;
    }
    case tm_type_grid_2d:
      draw_grid(vpid, g, O, p1, disp_on, st);
      break;
    case tm_type_line_2d: {
      auto* l = reinterpret_cast<tm_object_line_rec_t*>(g);
      const tm_point16_t p2 = through(l->pt2);
      INTEGER32 x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
      bool ok = false;
      tm_line_clipping(vpid, &x1, &y1, &x2, &y2, &ok);
      if (!ok) break;
      const Look lk = look_of(vpid, disp_on, selected, l->line_color, l->line_style);
      if (l->line_width < 1) tm_set_status(tm_code_invalid_line_2d, st);
      tm_set_line_dashed(lk.style, lk.color, st);
      thick_line(tm_xo::P(x1, y1), tm_xo::P(x2, y2), l->line_width, std::abs(p2.x - p1.x),
                 std::abs(p2.y - p1.y));
      break;
    }
    case tm_type_polyline5_2d:
    case tm_type_polyline_2d: {
      const bool five = type == tm_type_polyline5_2d;
      INTEGER16 n;
      const tm_pointreal_t* pts;
      Look lk;
      if (five) {
        auto* p = reinterpret_cast<tm_object_polyline5_rec_t*>(g);
        n = p->n_points > 5 ? 5 : p->n_points;
        pts = p->points;
        lk = look_of(vpid, disp_on, selected, p->line_color, 0);
        lk.style = 0;
      } else {
        auto* p = reinterpret_cast<tm_object_polyline_rec_t*>(g);
        n = p->n_points > 16 ? 16 : p->n_points;
        pts = p->points;
        lk = look_of(vpid, disp_on, selected, p->line_color, p->line_style);
      }
      if (n < 2) break;
      tm_set_line_dashed(lk.style, lk.color, st);
      tm_point16_t prev = p1;
      for (int i = 2; i <= n; ++i) {
        const tm_point16_t q = through(pts[i - 1]);
        tm_xo::clipped_line(vpid, prev.x, prev.y, q.x, q.y);
        prev = q;
      }
      break;
    }
    case tm_type_rectangle_2d: {
      auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(g);
      const tm_point16_t p2 = through(r->pt2);
      const Look lk = look_of(vpid, disp_on, selected, r->line_color, r->line_style);
      if (r->filled) {
        INTEGER32 x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
        bool ok = false;
        tm_filled_rectangle_clipping(vpid, &x1, &y1, &x2, &y2, &ok);
        if (!ok) break;
        tm_xo::set_fg(lk.color);
        tm_xo::fill(p1.x < p2.x ? p1.x : p2.x, p1.y < p2.y ? p1.y : p2.y, std::abs(p2.x - p1.x),
                    std::abs(p2.y - p1.y));
      } else {
        tm_set_line_dashed(lk.style, lk.color, st);
        tm_xo::clipped_line(vpid, p1.x, p1.y, p2.x, p1.y);
        tm_xo::clipped_line(vpid, p2.x, p1.y, p2.x, p2.y);
        tm_xo::clipped_line(vpid, p2.x, p2.y, p1.x, p2.y);
        tm_xo::clipped_line(vpid, p1.x, p2.y, p1.x, p1.y);
      }
      break;
    }
    case tm_type_property_2d: {
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
      const INTEGER32 color = look_of(vpid, disp_on, selected, p->line_color, 0).color;
      const INTEGER16 h = tm_xo::pix_len(vpid, p->height, st);
      const INTEGER16 dir = tm_property_direction(
          p->rotate, inst_id < 2 ? nullptr : instance_of(file_index, inst_id, st));
      tm_string_record_t text;
      kv_value_text(&p->nvalue, &text);
      tm_text(vpid, &text, p->nvalue.len, p1.x, p1.y, h, dir, static_cast<char>(color),
              vp(vpid).border.background_color, false, st);
      break;
    }
    default:
      break;
  }
  st->all = tm_operation_ok;
}

void tm_display_pin(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                    bool disp_on, bool force_sel, STATUS_T* st) {
  check_current("tm_display_pin", "tm_max_viewport", file_index, vpid, obj_in_id, "obj_id", st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_xl_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_in_id, st);
  if (g->object_type != tm_type_pin) {
    tm_debug(" tm_display_pin  :  file_index : %d    obj_id : %d", file_index, obj_in_id);
    tm_debug("  type : %15s\n", tm_type_name(g->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (g->status & (tm_status_deleted | tm_status_unvisible)) return;
  const bool selected = force_sel || (g->status & tm_status_selected) != 0;
  if (vp(vpid).vp_blocked) return;
  if (!in_view(vpid, file_index, obj_in_id, inst_id, st)) return;
  const INTEGER32 color = !disp_on   ? vp(vpid).border.background_color
                          : selected ? tm_vext.color_obj_selected
                                     : colour_red;
  tm_set_line_dashed(0, color, st);
  tm_pointreal_t O{0, 0};
  tm_object_abs_origin(file_index, obj_in_id, inst_id, &O, st);
  const INTEGER32 d = tm_vext.dim_pin;
  const tm_pointreal_t offs[5] = {{-d, 0}, {0, d}, {d, 0}, {0, -d}, {-d, 0}};
  tm_point16_t q[5];
  for (int i = 0; i < 5; ++i) {
    tm_pointreal_t p;
    tm_viewport_dpt_obj2d_inst(file_index, inst_id, O, offs[i], &p, st);
    q[i] = tm_xo::pix(vpid, p, st);
  }
  for (int i = 0; i < 4; ++i) tm_xo::clipped_line(vpid, q[i].x, q[i].y, q[i + 1].x, q[i + 1].y);
  st->all = tm_operation_ok;
}

// ---------------------------------------------------------------------------
// Nets, their marks and labels.

void tm_display_net(char vpid, tm_file_index_t file_index, INTEGER16 net_id, bool disp_on,
                    STATUS_T* st) {
  if (!tm_xo::is_current(vpid)) {
    tm_debug(" tm_display_net  :  file_index : %d      vpid : %d   net_id : %d\n", file_index, vpid,
             net_id);
    tm_debug(
        " tm_display_net  :  viewport_id_max  : %d  viewport_current  : %d    tm_max_viewport  : "
        "%d\n",
        tm_vext.viewport_id_max, tm_vext.viewport_current, tm_max_viewports);
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  }
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(net_id, highest, st,
              [&] { tm_debug(" tm_display_net : net_id invalid !! :%d\n", net_id); });
  auto* net = reinterpret_cast<tm_object_net_rec_t*>(tm_object_at(file_index, net_id, st));
  if (net->gene.object_type != tm_type_net) {
    tm_debug(" tm_display_net : object_type invalid !! : %15s\n",
             tm_type_name(net->gene.object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (net->gene.status & (tm_status_deleted | tm_status_unvisible)) return;
  if (!tm_vext.display_on || vp(vpid).vp_blocked) return;
  if (!in_view(vpid, file_index, net_id, 0, st)) return;
  const bool net_selected = (net->gene.status & tm_status_selected) != 0;
  if (net->ptrto_probe != nullptr) tm_display_probe(vpid, file_index, net->ptrto_probe, st);

  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  const INTEGER16 dot_w = tm_xo::pix_len(vpid, h->U1.dot_width, st);

  bool connected = false;
  INTEGER16 prop = 0;
  tm_inq_first_net_property_id(file_index, net_id, &prop, st);
  while (prop >= 1 && prop <= highest) {
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(file_index, prop, st));
    if ((p->gene.status & tm_status_deleted) == 0) {
      tm_display_prim(vpid, file_index, prop, 0, disp_on, false, st);
      if (tm_const_iden_name("NET", &p->name)) connected = true;
    }
    tm_inq_next_net_property_id(file_index, &prop, st);
  }
  INTEGER16 seg = 0;
  if (!connected) {
    int live = 0;
    tm_inq_first_net_segment_id(file_index, net_id, &seg, st);
    while (seg >= 1 && seg <= highest && live < 2) {
      if (!tm_object_deleted(file_index, seg, st)) ++live;
      tm_inq_next_net_segment_id(file_index, &seg, st);
    }
    connected = live >= 2;
  }

  tm_inq_first_net_segment_id(file_index, net_id, &seg, st);
  for (; seg >= 1 && seg <= highest; tm_inq_next_net_segment_id(file_index, &seg, st)) {
    auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(file_index, seg, st));
    if (s->gene.status & tm_status_deleted) continue;
    tm_check_segment_ends(file_index, net_id, s, seg, highest, st);
    const INTEGER16 ends[2] = {s->vertex1, s->vertex2};
    const tm_segment_end_t e[2] = {tm_segment_end(file_index, s->vertex1, st),
                                   tm_segment_end(file_index, s->vertex2, st)};
    const bool seg_selected = net_selected || (e[0].selected && e[1].selected);
    const Look lk = look_of(vpid, disp_on, seg_selected, s->line_color, s->line_style);
    for (int k = 0; k < 2; ++k) {
      const bool at_pin = tm_object_at(file_index, ends[k], st)->object_type == tm_type_pinpropfam;
      if (k == 0 && at_pin && !connected) tm_display_pin_nocon(vpid, e[k].point, st);
      if (e[k].selected && !seg_selected) tm_display_selvertex(vpid, e[k].point, st);
      if (e[k].dotted)
        tm_display_dot(vpid, tm_xo::pix(vpid, e[k].point, st), dot_w,
                       e[k].selected ? tm_vext.color_obj_selected : s->line_color);
    }
    if (s->line_width < 1) {
      tm_debug(" tm_display_net : line_width  invalid !! : %d     net_id : %d   segment_id :%d\n",
               s->line_width, net_id, seg);
      tm_set_status(tm_code_invalid_line_2d, st);
    }
    const tm_point16_t p1 = tm_xo::pix(vpid, e[0].point, st), p2 = tm_xo::pix(vpid, e[1].point, st);
    INTEGER32 x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    bool ok = false;
    tm_line_clipping(vpid, &x1, &y1, &x2, &y2, &ok);
    if (!ok) continue;
    if (lk.style < 0 || lk.style > 4) {
      tm_debug(" tm_display_net : line style invalid !! :    net_id : %d   segment_id :%d\n",
               net_id, seg);
      tm_set_status(tm_xl_code_invalid_style, st);
    }
    tm_set_line_dashed(lk.style, lk.color, st);
    thick_line(tm_xo::P(x1, y1), tm_xo::P(x2, y2), s->line_width, std::abs(p2.x - p1.x),
               std::abs(p2.y - p1.y));
  }
  st->all = tm_operation_ok;
}

void tm_display_probe(char vpid, tm_file_index_t file_index, const tm_display_probe_rec_t* probe,
                      STATUS_T* st) {
  if (!tm_xo::is_current(vpid)) {
    tm_debug(" tm_display_probe : viewport_current : %d", tm_vext.viewport_current);
    tm_debug(" vpid  : %d\n", vpid);
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  }
  if (vpid != tm_vext.viewport_edit && vpid != tm_vext.viewport_context) return;
  const INTEGER32 n = probe->name.len;
  if (n > 200) {
    tm_debug(" tm_display_probe : name len : %d", n);
    tm_debug(" name(5) : \"%.5s\"\n", probe->name.char_);
    tm_set_status(tm_xl_code_invalid_string, st);
  }
  if (n <= 0 || !tm_vext.display_on) return;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(probe->vertex, highest, st,
              [&] { tm_debug(" tm_display_probe : vertex_id :%d\n", probe->vertex); });
  tm_object_gene_rec_t* g = tm_object_at(file_index, probe->vertex, st);
  if (g->object_type != tm_type_vertex_2d && g->object_type != tm_type_pinpropfam) {
    tm_debug(" tm_display_probe : object_type : %15s\n", tm_type_name(g->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (g->status & tm_status_deleted) return;
  tm_pointreal_t P = g->origin;
  if (g->object_type == tm_type_pinpropfam) tm_pin_abs_origin(file_index, probe->vertex, &P, st);
  const tm_pointreal_t B{P.x + 5000, P.y + 5000};
  const tm_pointreal_t C{P.x + 6250 * n + 10000, P.y + 15000};
  const tm_point16_t p = tm_xo::pix(vpid, P, st), b = tm_xo::pix(vpid, B, st);
  if (!tm_xo::inside_by(vpid, p, 3) || !tm_xo::inside_by(vpid, b, 3)) return;
  const tm_point16_t c = tm_xo::pix(vpid, C, st);
  if (!tm_xo::inside_by(vpid, c, 3)) {
    tm_debug("  tm_display_probe : point_pt2_outside  : \n");
    return;
  }
  tm_set_line_dashed(0, colour_white, st);
  tm_xo::line(p.x, p.y, b.x, b.y);
  const XPoint box[5] = {{b.x, b.y}, {b.x, c.y}, {c.x, c.y}, {c.x, b.y}, {b.x, b.y}};
  tm_xo::lines(box, 5);
  const tm_point16_t t = tm_xo::pix(vpid, {P.x + 7500, P.y + 7500}, st);
  tm_string_record_t name = probe->name;
  tm_text(vpid, &name, n, t.x, t.y, tm_xo::pix_len(vpid, 5000, st), 0, colour_white,
          vp(vpid).border.background_color, false, st);
  st->all = tm_operation_ok;
}

void tm_display_dot(char vpid, tm_point16_t pix_pt1, INTEGER16 dot_w, INTEGER32 prim_value) {
  if (dot_w <= 0) return;
  INTEGER32 x1 = pix_pt1.x - dot_w, y1 = pix_pt1.y - dot_w;
  INTEGER32 x2 = pix_pt1.x + dot_w, y2 = pix_pt1.y + dot_w;
  bool ok = false;
  tm_filled_rectangle_clipping(vpid, &x1, &y1, &x2, &y2, &ok);
  if (!ok) return;
  tm_xo::set_fg(prim_value);
  tm_xo::fill(pix_pt1.x - dot_w, pix_pt1.y - dot_w, 2 * dot_w, 2 * dot_w);
}

void tm_display_selvertex(char vpid, tm_pointreal_t pt, STATUS_T* st) {
  if (!tm_xo::is_current(vpid)) tm_set_status(tm_xl_code_viewport_id_invalid, st);
  int d, m;
  if (vpid == tm_vext.viewport_edit) {
    d = 4;
    m = 8;
  } else if (vpid == tm_vext.viewport_context) {
    d = 2;
    m = 4;
  } else {
    return;
  }
  const tm_point16_t p = tm_xo::pix(vpid, pt, st);
  if (!tm_xo::inside_by(vpid, p, m + 1)) return;
  tm_set_line_dashed(0, colour_green, st);
  const int x = p.x, y = p.y;
  tm_point16_t pts[6] = {tm_xo::P(x, y),
                         tm_xo::P(x - 2 * d, y - d),
                         tm_xo::P(x - 2 * d, y + d),
                         tm_xo::P(x + 2 * d, y - d),
                         tm_xo::P(x + 2 * d, y + d),
                         tm_xo::P(x, y)};
  tm_polyline_2d16(6, pts, st);
}

void tm_display_pin_nocon(char vpid, tm_pointreal_t pt, STATUS_T* st) {
  if (!tm_xo::is_current(vpid)) {
    tm_debug(" tm_display_pin_nocon  : ");
    tm_debug(" viewport_current : %d\n", tm_vext.viewport_current);
    tm_debug(" vpid  : %d\n", vpid);
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  }
  int b;
  if (vpid == tm_vext.viewport_edit)
    b = 6;
  else if (vpid == tm_vext.viewport_context)
    b = 3;
  else
    return;
  const tm_point16_t p = tm_xo::pix(vpid, pt, st);
  if (!tm_xo::inside_by(vpid, p, b + 1)) return;
  tm_set_line_dashed(0, colour_white, st);
  const int x = p.x, y = p.y;
  for (int k = b; k <= b + 1; ++k) {
    tm_point16_t pts[5] = {tm_xo::P(x - k, y), tm_xo::P(x, y + k), tm_xo::P(x + k, y),
                           tm_xo::P(x, y - k), tm_xo::P(x - k, y)};
    tm_polyline_2d16(5, pts, st);
  }
}

// ---------------------------------------------------------------------------
// Grid visibility, walks, fitting, refresh and pan.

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
  auto* gr = reinterpret_cast<tm_object_grid_rec_t*>(g);
  if (gr->step_point == 0) {
    tm_debug("tm_set_grid_visibility : grid_step < 1 \n");
    tm_set_status(tm_code_page_obj_id_invalid, st);
  }
  const bool hidden = tm_grid_dots_hidden(gr->step_point, vp(viewport_id).bounds_part, gr->grid_on);
  tm_set_object_unvisible(file_index, grid, hidden, st);
  st->all = tm_operation_ok;
}

void tm_viewport_fit(char vpid, const tm_boundsreal_t& bounds) {
  tm_viewport_rec_t& v = vp(vpid);
  int64_t w = int64_t{v.pixel_bounds.xmax} - v.pixel_bounds.xmin;
  int64_t h = int64_t{v.pixel_bounds.ymax} - v.pixel_bounds.ymin;
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  tm_fit_view(bounds, w, h, &v.object_scale, &v.bounds_part);
}

namespace {

// The bookkeeping of a display: the viewport and the file header record
// what is shown where.
void record_display(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id, STATUS_T* st) {
  if (vpid < 1 || vpid > tm_max_viewports || vpid > tm_vext.viewport_id_max)
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_xl_code_object_id_invalid, st);
  vp(vpid).file_index = file_index;
  vp(vpid).object_id = obj_in_id;
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  h->U1.displayed = static_cast<int8_t>(vpid);
}

// Draws the root and its subtree into the (selected) viewport.
void walk(char vpid, tm_file_index_t file_index, INTEGER16 root, INTEGER16 inst_id, bool disp_on,
          bool force_sel, STATUS_T* st) {
  tm_walk_subtree(
      file_index, root,
      [&](INTEGER16 id) { tm_display_prim(vpid, file_index, id, inst_id, disp_on, force_sel, st); },
      [&](INTEGER16 id) { tm_display_pin(vpid, file_index, id, inst_id, disp_on, force_sel, st); },
      [&](INTEGER16 id) { tm_display_net(vpid, file_index, id, disp_on, st); }, st);
}

// Steps 6 and 7 of a display: the root drawn with its subtree, `op` naming
// the display in the line of a blocked viewport.
void draw_root(const char* op, char vpid, tm_file_index_t file_index, INTEGER16 root,
               INTEGER16 inst_id, bool disp_on, bool force_sel, STATUS_T* st) {
  const bool grid = tm_object_at(file_index, root, st)->object_type == tm_type_grid_2d;
  if (!grid && !in_view(vpid, file_index, root, inst_id, st)) return;
  if (vp(vpid).vp_blocked) {
    tm_debug(" %s  : view port blocked : %d\n", op, vpid);
    tm_set_status(tm_xl_code_viewport_blocked, st);
  }
  tm_viewport_select(vpid, st);
  walk(vpid, file_index, root, inst_id, disp_on, force_sel, st);
}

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

void tm_display_object(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                       INTEGER16 inst_id, bool refresh_only, bool disp_on, bool force_sel,
                       STATUS_T* st) {
  record_display(vpid, file_index, obj_in_id, st);
  if (!refresh_only) tm_viewport_fit(vpid, tm_object_at(file_index, obj_in_id, st)->bounds);
  tm_set_grid_visibility(file_index, vpid, st);
  if (!tm_vext.display_on) return;
  tm_iext.pick_ap_new = true;
  draw_root("tm_display_object", vpid, file_index, obj_in_id, inst_id, disp_on, force_sel, st);
  st->all = tm_operation_ok;
}

void tm_display_object_part(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                            tm_boundsreal_t bounds, INTEGER16 inst_id, bool disp_on, bool force_sel,
                            STATUS_T* st) {
  record_display(vpid, file_index, obj_in_id, st);
  tm_viewport_fit(vpid, bounds);
  tm_iext.pick_ap_new = true;
  if (!tm_vext.display_on) return;
  tm_set_grid_visibility(file_index, vpid, st);
  draw_root("tm_display_object_part", vpid, file_index, obj_in_id, inst_id, disp_on, force_sel, st);
  st->all = tm_operation_ok;
}

void tm_viewport_refresh(char vpid, bool force_sel, STATUS_T* st) {
  refresh(vpid, true, force_sel, st);
}

void tm_viewport_refresh_partial(char vpid, bool force_sel, STATUS_T* st) {
  refresh(vpid, false, force_sel, st);
}

void tm_viewport_translate(char vpid, INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step,
                           STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_xl_code_init_or_open_file_not_done, st);
  if (vpid < 1 || vpid > tm_max_viewports || vpid > tm_vext.viewport_id_max)
    tm_set_status(tm_xl_code_viewport_id_invalid, st);
  tm_boundsreal_t& w = vp(vpid).bounds_part;
  const INTEGER32 dx = step * right_left, dy = step * high_low;
  w = {w.xmin + dx, w.ymin + dy, w.xmax + dx, w.ymax + dy};
  st->all = tm_operation_ok;
}
