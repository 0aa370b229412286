// Drawers of single design objects on the current drawing page: the seven
// drawn primitive types, the pin mark, the net with its segments, junction
// dots, probe label and marks; the instance offsets and the link line.
//
// disp_on true draws an object in its own colours, false in the background
// colour (erasing it); force_sel draws it as selected whatever its bit says.
// Everything goes to the page through the flavour's page target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tm_geometry.h"
#include "tm_picture.h"
#include "tm_page_target.h"
#include "tm_strings.h"
#include "tm_primitives.h"
#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_navigation.h"

namespace {

constexpr INTEGER32 colour_magenta = 6;
constexpr INTEGER32 colour_white = 7;
constexpr INTEGER32 colour_green = 2;
constexpr INTEGER32 colour_red = 1;

bool can_draw() {
  return tm_page_target.display() != nullptr && tm_page_target.drawable() != None;
}

void set_fg(INTEGER32 color) {
  if (tm_page_target.display() != nullptr)
    XSetForeground(tm_page_target.display(), tm_page_target.gc(), tm_page_target.pixel(color));
}

void xline(int x1, int y1, int x2, int y2) {
  if (!can_draw()) return;
  if (x1 == x2 && y1 == y2)
    XDrawPoint(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), x1, y1);
  else
    XDrawLine(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), x1, y1, x2,
              y2);
}

void xline(tm_point16_t a, tm_point16_t b) {
  xline(a.x, a.y, b.x, b.y);
}

void xlines(const XPoint* pts, int n) {
  if (!can_draw()) return;
  XDrawLines(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(),
             const_cast<XPoint*>(pts), n, CoordModeOrigin);
}

void xfill(int x, int y, int w, int h) {
  if (!can_draw() || w <= 0 || h <= 0) return;
  XFillRectangle(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), x, y,
                 static_cast<unsigned>(w), static_cast<unsigned>(h));
}

tm_point16_t pix(tm_pointreal_t p, STATUS_T* st) {
  tm_point16_t r{0, 0};
  tm_page_target.to_pixel(&p, &r, st);
  return r;
}

INTEGER16 pix_len(INTEGER32 d, STATUS_T* st) {
  INTEGER16 r = 0;
  tm_page_target.length_to_pixel(d, &r, st);
  return r;
}

tm_point16_t P(int x, int y) {
  return {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
}

bool style_valid(INTEGER16 style) {
  return style >= 0 && style <= 4;
}

// The colour rule: erasing takes the background; a selected object the
// selection colour and dash style 3; any other its own colour and style.
struct Look {
  INTEGER32 color;
  INTEGER16 style;
};

Look look_of(bool disp_on, bool selected, INTEGER32 color, INTEGER16 style) {
  if (!disp_on) return {tm_vext.background_color, style};
  if (selected) return {tm_vext.color_obj_selected, 3};
  return {color, style};
}

// The instance record named by inst_id, or none.
const tm_object_instance_rec_t* instance_of(tm_file_index_t file_index, INTEGER16 inst_id,
                                            STATUS_T* st) {
  if (inst_id <= 0) return nullptr;
  tm_object_gene_rec_t* g = tm_object_at(file_index, inst_id, st);
  if (g->object_type != tm_type_instance) return nullptr;
  return reinterpret_cast<const tm_object_instance_rec_t*>(g);
}

// w parallel thin lines from a to b, the i-th shifted by i - d across the
// line (in y when the line is flatter than steep, else in x).
void draw_band(tm_point16_t a, tm_point16_t b, INTEGER32 w, INTEGER32 d, bool flat) {
  for (INTEGER32 i = 1; i <= w; ++i) {
    const int s = i - d;
    if (flat)
      xline(a.x, a.y + s, b.x, b.y + s);
    else
      xline(a.x + s, a.y, b.x + s, b.y);
  }
}

// The small diamond drawn in place of a tiny circle or arc.
void small_diamond(tm_point16_t c, INTEGER16 r) {
  const XPoint pts[5] = {{static_cast<short>(c.x - r), c.y},
                         {c.x, static_cast<short>(c.y + r)},
                         {static_cast<short>(c.x + r), c.y},
                         {c.x, static_cast<short>(c.y - r)},
                         {static_cast<short>(c.x - r), c.y}};
  xlines(pts, 5);
}

// The checks before a primitive is drawn. False: draw nothing.
bool prelude(const char* op, tm_file_index_t file_index, STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (tm_vext.num_file_open <= 0) {
    tm_debug("DEbug  : WARNING : %s :  num_file_open=%d\n", op, tm_vext.num_file_open);
    return false;
  }
  if (tm_vext.numpage == 0) {
    if (tm_vext.file_id_edit <= 0) {
      tm_debug("DEbug  : WARNING : %s :  file_id_edit =%d\n", op, tm_vext.file_id_edit);
      return false;
    }
  } else if (tm_vext.numpage == 1) {
    if (tm_vext.file_id_context <= 0) {
      tm_debug("DEbug  : WARNING : %s :   file_id_context=%d\n", op, tm_vext.file_id_context);
      return false;
    }
  } else {
    tm_debug("DEbug  : ERROR : %s :  INVALID numpage=%d\n", op, tm_vext.numpage);
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  tm_vext.cur_file = file_index;
  st->all = tm_operation_ok;
  return file_index > 0;
}

// The dots of a grid over the current page's window.
void grid_dots(const tm_object_grid_rec_t* grid, tm_point16_t o, tm_point16_t g2, INTEGER32 color) {
  const tm_boundsreal_t& area = tm_page_target.pixel_bounds();
  set_fg(color);
  if (!can_draw()) return;
  XPoint buf[512];
  int nbuf = 0;
  auto flush = [&]() {
    if (nbuf > 0)
      XDrawPoints(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), buf,
                  nbuf, CoordModeOrigin);
    nbuf = 0;
  };
  tm_grid_dot_walk(grid->step_point, tm_vext.curdarea_bounds_part[tm_vext.numpage],
                   tm_vext.curdarea_object_scale[tm_vext.numpage], P(area.xmin, area.ymin), area, o,
                   g2, [&](int x, int y) {
                     buf[nbuf++] = {static_cast<short>(x), static_cast<short>(y)};
                     if (nbuf == 512) flush();
                   });
  flush();
}

bool strictly_inside(tm_point16_t p, int margin) {
  const tm_boundsreal_t& a = tm_page_target.pixel_bounds();
  return a.xmin + margin < p.x && p.x < a.xmax - margin && a.ymin + margin < p.y &&
         p.y < a.ymax - margin;
}

}  // namespace

// ---------------------------------------------------------------------------
// Instance offsets and the link line.

void tm_darea_dpt_obj2d_inst(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t pt1,
                             tm_pointreal_t dpobj_in, tm_pointreal_t* pt2, STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  *pt2 = {0, 0};
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_darea_dpt_obj2d_inst : inst_id : %12d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const tm_object_instance_rec_t* inst = instance_of(file_index, inst_id, st);
  tm_pointreal_t d = dpobj_in;
  if (inst != nullptr) {
    if (inst->rotate < 0 || inst->rotate > 3) {
      tm_debug(" tm_darea_dpt_obj2d_inst  ( instanced ) : inst.rotate invalid ?\n");
      tm_set_status(tm_ui_code_coordonate_conversion_overflow, st);
    }
    d = tm_turn_symbol_to_sheet(inst->rotate, inst->fliph, dpobj_in);
  }
  *pt2 = {pt1.x + d.x, pt1.y + d.y};
  st->all = tm_operation_ok;
}

void tm_find_init_segm_inst(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t segment_t,
                            tm_pointreal_t* segment_s, STATUS_T* st) {
  *segment_s = {0, 0};
  if (tm_vext.num_file_open == 0 && !tm_vext.init_done) {
    tm_debug(" tm_find_init_segm_inst : num_file_open  : %d\n", tm_vext.num_file_open);
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  if (file_index <= 0 || file_index > tm_vext.num_file_open) {
    tm_debug(" tm_find_init_segm_inst : file_index : %d\n", file_index);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_find_init_segm_inst : inst_id : %12d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const tm_object_instance_rec_t* inst = instance_of(file_index, inst_id, st);
  if (inst == nullptr) {
    *segment_s = segment_t;
  } else {
    if (inst->rotate < 0 || inst->rotate > 3) {
      tm_debug(" tm_find_init_segm_inst  ( instanced ) : inst.rotate invalid ?\n");
      tm_set_status(tm_ui_code_coordonate_conversion_overflow, st);
    }
    *segment_s = tm_turn_sheet_to_symbol(inst->rotate, inst->fliph, segment_t);
  }
  st->all = tm_operation_ok;
}

void tm_display_link(tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2,
                     INTEGER16 inst_id, STATUS_T* st) {
  tm_vext.cur_file = file_index;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(obj_id1, highest, st, [&] { tm_debug(" tm_display_link : obj_id1 :%d\n", obj_id1); });
  tm_check_id(obj_id2, highest, st, [&] { tm_debug(" tm_display_link : obj_id2 :%d\n", obj_id2); });
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_display_link : inst_id :%d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (tm_object_deleted(file_index, obj_id1, st)) {
    tm_debug(" tm_display_link : deleted : obj_id1 : %d\n", obj_id1);
    return;
  }
  if (tm_object_deleted(file_index, obj_id2, st)) {
    tm_debug(" tm_display_link : deleted : obj_id2 : %d\n", obj_id2);
    return;
  }
  const INTEGER16 via = inst_id > 0 ? inst_id : 0;
  tm_pointreal_t a{0, 0}, b{0, 0};
  tm_object_abs_origin(file_index, obj_id1, via, &a, st);
  tm_object_abs_origin(file_index, obj_id2, via, &b, st);
  const tm_point16_t pa = pix(a, st), pb = pix(b, st);
  tm_page_target.thin_solid_line();
  set_fg(colour_white);
  if (can_draw())
    XDrawLine(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(), pa.x, pa.y,
              pb.x, pb.y);
  st->all = tm_operation_ok;
}

// ---------------------------------------------------------------------------
// Primitives.

void tm_display_prim(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                     bool disp_on, bool force_sel, STATUS_T* st) {
  if (!prelude("tm_display_prim", file_index, st)) return;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_code_object_id_invalid, st);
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
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  tm_pointreal_t O{0, 0};
  tm_object_abs_origin(file_index, obj_in_id, inst_id, &O, st);
  const tm_point16_t o = pix(O, st);
  auto through = [&](tm_pointreal_t d) {
    tm_pointreal_t p;
    tm_darea_dpt_obj2d_inst(file_index, inst_id, O, d, &p, st);
    return pix(p, st);
  };

  switch (type) {
    case tm_type_arc3p_2d: {
      auto* a = reinterpret_cast<tm_object_arc_rec_t*>(g);
      const tm_point16_t p2 = through(a->pt2), p3 = through(a->pt3), c = through(a->center);
      const INTEGER16 r = pix_len(a->rad, st);
      const Look lk = look_of(disp_on, selected, a->border_color, 0);
      tm_set_line_dashed(0, lk.color, st);
      if (r > 5) {
        INTEGER32 a1 = tm_arc_angle_reduce(a->angle1), a2 = tm_arc_angle_reduce(a->angle2);
        tm_arc_abs_difang(file_index, inst_id, &a1, &a2, st);
        if (can_draw())
          XDrawArc(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(),
                   c.x - r, c.y - r, static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r), a1,
                   a2 - a1);
      } else if ((o.x != p2.x && o.y != p2.y) || (p2.x != p3.x && p2.y != p3.y)) {
        xline(o, p2);
        xline(p2, p3);
      } else {
        small_diamond(c, r);
      }
      break;
    }
    case tm_type_circle_2d: {
      auto* c = reinterpret_cast<tm_object_circle_rec_t*>(g);
      const INTEGER16 r = pix_len(c->rad, st);
      if (!style_valid(c->border_style)) tm_set_status(tm_ui_code_invalid_style, st);
      const Look lk = look_of(disp_on, selected, c->border_color, 0);
      tm_set_line_dashed(0, lk.color, st);
      if (r > 5) {
        if (can_draw())
          XDrawArc(tm_page_target.display(), tm_page_target.drawable(), tm_page_target.gc(),
                   o.x - r, o.y - r, static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r), 0,
                   tm_full_turn);
      } else {
        small_diamond(o, r);
      }
      break;
    }
    case tm_type_grid_2d: {
      auto* gr = reinterpret_cast<tm_object_grid_rec_t*>(g);
      const tm_point16_t g2 = pix({O.x + gr->opposite_pt.x, O.y + gr->opposite_pt.y}, st);
      tm_set_line_dashed(0, colour_magenta, st);
      xline(o.x, o.y, g2.x, o.y);
      xline(g2.x, o.y, g2.x, g2.y);
      xline(g2.x, g2.y, o.x, g2.y);
      xline(o.x, g2.y, o.x, o.y);
      if ((g->status & tm_status_unvisible) == 0 && gr->grid_on)
        grid_dots(gr, o, g2, disp_on ? colour_white : tm_vext.background_color);
      break;
    }
    case tm_type_line_2d: {
      auto* l = reinterpret_cast<tm_object_line_rec_t*>(g);
      const tm_point16_t p2 = through(l->pt2);
      const INTEGER32 deltx = static_cast<INTEGER16>(std::abs(p2.x - o.x));
      const INTEGER32 delty = static_cast<INTEGER16>(std::abs(p2.y - o.y));
      if (deltx == 0 && delty == 0) break;
      const Look lk = look_of(disp_on, selected, l->line_color, l->line_style);
      if (!style_valid(lk.style)) tm_set_status(tm_ui_code_invalid_style, st);
      tm_set_line_dashed(lk.style, lk.color, st);
      INTEGER32 w = l->line_width;
      if (w < 1) tm_set_status(tm_code_invalid_line_2d, st);
      w = tm_line_grown_width(w, deltx, delty);
      const INTEGER32 d = w < 2 ? 1 : w / 2 - 1;
      draw_band(o, p2, w, d, deltx > delty);
      break;
    }
    case tm_type_polyline5_2d:
    case tm_type_polyline_2d: {
      INTEGER16 n;
      const tm_pointreal_t* pts;
      INTEGER32 color;
      INTEGER16 style = 0;
      if (type == tm_type_polyline5_2d) {
        auto* p = reinterpret_cast<tm_object_polyline5_rec_t*>(g);
        n = p->n_points > 5 ? 5 : p->n_points;
        pts = p->points;
        color = p->line_color;
      } else {
        auto* p = reinterpret_cast<tm_object_polyline_rec_t*>(g);
        n = p->n_points > 16 ? 16 : p->n_points;
        pts = p->points;
        color = p->line_color;
        style = p->line_style;
      }
      Look lk = look_of(disp_on, selected, color, style);
      if (type == tm_type_polyline5_2d) {
        lk.style = 0;
      } else if (!style_valid(lk.style)) {
        tm_set_status(tm_ui_code_invalid_style, st);
      }
      tm_set_line_dashed(lk.style, lk.color, st);
      tm_point16_t prev = o;
      for (int i = 2; i <= n; ++i) {
        const tm_point16_t q = through(pts[i - 1]);
        xline(prev, q);
        prev = q;
      }
      break;
    }
    case tm_type_rectangle_2d: {
      auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(g);
      const Look lk = look_of(disp_on, selected, r->line_color, r->line_style);
      set_fg(lk.color);
      const tm_point16_t p2 = through(r->pt2);
      if (r->filled) {
        xfill(o.x < p2.x ? o.x : p2.x, o.y < p2.y ? o.y : p2.y, std::abs(o.x - p2.x),
              std::abs(o.y - p2.y));
      } else {
        if (!style_valid(lk.style)) tm_set_status(tm_ui_code_invalid_style, st);
        tm_set_line_dashed(lk.style, lk.color, st);
        xline(o.x, o.y, p2.x, o.y);
        xline(p2.x, o.y, p2.x, p2.y);
        xline(p2.x, p2.y, o.x, p2.y);
        xline(o.x, p2.y, o.x, o.y);
      }
      break;
    }
    case tm_type_property_2d: {
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
      const INTEGER32 color = !disp_on   ? tm_vext.background_color
                              : selected ? tm_vext.color_obj_selected
                                         : p->line_color;
      const INTEGER16 h = pix_len(p->height, st);
      const INTEGER16 c = tm_property_direction(
          p->rotate, inst_id > 1 ? instance_of(file_index, inst_id, st) : nullptr);
      tm_string_record_t text;
      kv_value_text(&p->nvalue, &text);
      tm_text(&text, p->nvalue.len, o.x, o.y, h, c, color, tm_vext.background_color, false, st);
      break;
    }
    default:
      break;
  }
}

void tm_display_pin(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                    bool disp_on, bool force_sel, STATUS_T* st) {
  tm_vext.cur_file = file_index;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g =
      tm_object_of_type(file_index, obj_in_id, tm_type_pin, st, [&](const char* found) {
        tm_debug(" tm_display_pin  :  file_index : %d    obj_id : %d", file_index, obj_in_id);
        tm_debug("  type : %15s\n", found);
      });
  if (g->status & (tm_status_deleted | tm_status_unvisible)) return;
  const bool selected = force_sel || (g->status & tm_status_selected) != 0;
  const INTEGER32 color = !disp_on   ? tm_vext.background_color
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
    tm_darea_dpt_obj2d_inst(file_index, inst_id, O, offs[i], &p, st);
    q[i] = pix(p, st);
  }
  for (int i = 0; i < 4; ++i) xline(q[i], q[i + 1]);
}

// ---------------------------------------------------------------------------
// Nets.

void tm_display_net(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on, STATUS_T* st) {
  tm_vext.cur_file = file_index;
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
  if (!tm_vext.display_on) return;
  const bool net_selected = (net->gene.status & tm_status_selected) != 0;
  if (net->ptrto_probe != nullptr) tm_display_probe(file_index, net->ptrto_probe, st);

  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  const INTEGER16 dot_w = pix_len(h->U1.dot_width, st);

  bool connected = false;
  INTEGER16 prop = 0;
  tm_inq_first_net_property_id(file_index, net_id, &prop, st);
  while (prop >= 1 && prop <= highest) {
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(file_index, prop, st));
    if ((p->gene.status & tm_status_deleted) == 0) {
      tm_display_prim(file_index, prop, 0, disp_on, false, st);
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
  while (seg >= 1 && seg <= highest) {
    auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(file_index, seg, st));
    if ((s->gene.status & tm_status_deleted) == 0) {
      tm_check_segment_ends(file_index, net_id, s, seg, highest, st);
      const tm_segment_end_t e[2] = {tm_segment_end(file_index, s->vertex1, st),
                                     tm_segment_end(file_index, s->vertex2, st)};
      const bool seg_selected = net_selected || (e[0].selected && e[1].selected);
      const Look lk = look_of(disp_on, seg_selected, s->line_color, s->line_style);
      const INTEGER16 ends[2] = {s->vertex1, s->vertex2};
      for (int k = 0; k < 2; ++k) {
        // The unconnected-pin mark belongs to a pin: a first end that is a
        // vertex gets none.
        const bool at_pin =
            tm_object_at(file_index, ends[k], st)->object_type == tm_type_pinpropfam;
        if (k == 0 && at_pin && !connected) tm_display_pin_nocon(e[k].point, st);
        if (e[k].selected && !seg_selected) tm_display_selvertex(e[k].point, st);
        if (e[k].dotted)
          tm_display_dot(pix(e[k].point, st), dot_w,
                         e[k].selected ? tm_vext.color_obj_selected : s->line_color);
      }
      if (s->line_width < 1) {
        tm_debug(" tm_display_net : line_width  invalid !! : %d     net_id : %d   segment_id :%d\n",
                 s->line_width, net_id, seg);
        tm_set_status(tm_code_invalid_line_2d, st);
      }
      if (!style_valid(lk.style)) {
        tm_debug(" tm_display_net : line style invalid !! :    net_id : %d   segment_id :%d\n",
                 net_id, seg);
        tm_set_status(tm_ui_code_invalid_style, st);
      }
      tm_set_line_dashed(lk.style, lk.color, st);
      const tm_point16_t p1 = pix(e[0].point, st), p2 = pix(e[1].point, st);
      const INTEGER32 deltx = std::abs(p2.x - p1.x), delty = std::abs(p2.y - p1.y);
      const INTEGER32 w = tm_line_grown_width(s->line_width, deltx, delty);
      const INTEGER32 d = w < 2 ? 1 : w / 2 + 1;
      draw_band(p1, p2, w, d, deltx > delty);
    }
    tm_inq_next_net_segment_id(file_index, &seg, st);
  }
}

void tm_display_probe(tm_file_index_t file_index, const tm_display_probe_rec_t* probe,
                      STATUS_T* st) {
  const INTEGER16 n = static_cast<INTEGER16>(probe->name.len & 0xffff);
  if (static_cast<uint16_t>(n) > 200) {
    tm_debug(" tm_display_probe : name len : %d", n);
    tm_debug(" name(5) : \"%.5s\"\n", probe->name.char_);
    tm_set_status(tm_code_invalid_string, st);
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
  tm_pointreal_t V = g->origin;
  if (g->object_type == tm_type_pinpropfam) tm_pin_abs_origin(file_index, probe->vertex, &V, st);

  const tm_point16_t v = pix(V, st);
  if (!strictly_inside(v, 3)) return;
  const tm_pointreal_t P1{V.x + 5000, V.y + 5000};
  const tm_point16_t p1 = pix(P1, st);
  if (!strictly_inside(p1, 3)) return;
  const tm_pointreal_t P2{P1.x + 5000 + n * 6250, P1.y + 10000};
  const tm_point16_t p2 = pix(P2, st);
  if (!strictly_inside(p2, 3)) {
    tm_debug("  tm_display_probe : point_pt2_outside  : \n");
    return;
  }
  tm_set_line_dashed(0, colour_white, st);
  const tm_point16_t stem[2] = {v, p1};
  tm_polyline_2d16(2, stem, st);
  const tm_point16_t box[5] = {p1, P(p1.x, p2.y), p2, P(p2.x, p1.y), p1};
  tm_polyline_2d16(5, box, st);
  const tm_point16_t t = pix({V.x + 7500, V.y + 7500}, st);
  tm_text(&probe->name, n, t.x, t.y, pix_len(5000, st), 0, colour_white, tm_vext.background_color,
          false, st);
}

void tm_display_dot(tm_point16_t pix_pt1, INTEGER16 dot_w, INTEGER32 prim_value) {
  if (dot_w <= 0) return;
  set_fg(prim_value);
  xfill(pix_pt1.x - dot_w, pix_pt1.y - dot_w, 2 * dot_w, 2 * dot_w);
}

void tm_display_selvertex(tm_pointreal_t pt, STATUS_T* st) {
  constexpr int d = 4;
  const tm_point16_t p = pix(pt, st);
  if (!strictly_inside(p, 2 * d + 1)) return;
  tm_set_line_dashed(0, colour_green, st);
  const int x = p.x, y = p.y;
  const tm_point16_t pts[6] = {
      P(x, y), P(x - 2 * d, y - d), P(x - 2 * d, y + d), P(x + 2 * d, y - d), P(x + 2 * d, y + d),
      P(x, y)};
  tm_polyline_2d16(6, pts, st);
}

void tm_display_pin_nocon(tm_pointreal_t pt, STATUS_T* st) {
  st->all = tm_operation_ok;
  const int d = tm_vext.numpage == 0 ? 6 : 3;
  const tm_point16_t p = pix(pt, st);
  if (!strictly_inside(p, d + 1)) return;
  tm_set_line_dashed(0, colour_white, st);
  const int x = p.x, y = p.y;
  for (int k = d; k <= d + 1; ++k) {
    const tm_point16_t pts[5] = {P(x - k, y), P(x, y + k), P(x + k, y), P(x, y - k), P(x - k, y)};
    tm_polyline_2d16(5, pts, st);
  }
}
