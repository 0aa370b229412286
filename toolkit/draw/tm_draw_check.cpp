// The checks of a design read to be shown (on demand, or at start-up as the
// design to work on). Each states, object by object, what the drawers of
// both flavours (shell/tm_draw_objects.cpp) and the walks that hand them the
// objects ask of a design before they draw it, without the view: an object
// that one view leaves out is drawn in another, so every object a walk
// reaches must satisfy its drawer. The walks used are the drawing walks
// themselves (tm_walk_subtree, the sheet layer's kv_display_all_* through
// the drawing hooks) with checking drawers in the place of the flavour's;
// their guards and the geometry's take the fatal status path, which the
// reading's trap turns into a refusal.
#include "tm_draw_check.h"

#include <cstdint>

#include "tm_buckets.h"
#include "tm_draw_common.h"
#include "tm_files.h"
#include "tm_geometry.h"
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_primitives.h"
#include "tm_status.h"

namespace {

// The status of a line or border style the drawers do not know.
constexpr INTEGER16 code_invalid_style = 71;

void need_style(INTEGER16 style) {
  if (tm_line_style_valid(style)) return;
  tm_debug(" tm_check_drawable : line style invalid : %d\n", style);
  tm_set_status(code_invalid_style, status);
}

// The point `d` away from `o` as a drawer reaches it through instance
// inst_id (tm_page_target.through_instance): the instance id within the
// file, a rotation of 0 to 3, and a sum that 32 bits hold.
void need_through(tm_file_index_t fi, INTEGER16 inst_id, tm_pointreal_t o, tm_pointreal_t d) {
  const INTEGER16 highest = tm_header_id_max(fi, status);
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_check_drawable : inst_id : %d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  tm_point64_t t{d.x, d.y};
  if (inst_id > 0) {
    tm_object_gene_rec_t* g = tm_object_at(fi, inst_id, status);
    if (g->object_type == tm_type_instance) {
      auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(g);
      if (inst->rotate < 0 || inst->rotate > 3) {
        tm_debug(" tm_check_drawable : inst.rotate invalid : %d\n", inst->rotate);
        tm_set_status(tm_code_coordonate_conversion_overflow, status);
      }
      // As tm_turn_symbol_to_sheet turns it, in 64 bits.
      t = tm_turned64(d, inst->rotate, inst->fliph);
    }
  }
  const int64_t x = t.x, y = t.y;
  if (!tm_fits32(int64_t{o.x} + x) || !tm_fits32(int64_t{o.y} + y)) {
    tm_debug(" tm_check_drawable : point beyond 32 bits : %d %d + %lld %lld\n", o.x, o.y,
             static_cast<long long>(x), static_cast<long long>(y));
    tm_set_status(tm_code_coordonate_conversion_overflow, status);
  }
}

// What toolkit::drawers::prim asks of a primitive (the types 25 to 32; a
// tag draws nothing), seen through inst_id.
void need_prim(tm_file_index_t fi, INTEGER16 id, INTEGER16 inst_id) {
  const INTEGER16 highest = tm_header_id_max(fi, status);
  tm_check_id(id, highest, status, [&] { tm_debug(" tm_check_drawable : obj_id : %d\n", id); });
  tm_object_gene_rec_t* g = tm_object_at(fi, id, status);
  const INTEGER16 type = g->object_type;
  if (type == tm_type_tag || tm_gene_deleted(g)) return;
  if (type < tm_type_arc3p_2d || type > tm_type_property_2d) {
    tm_debug(" tm_check_drawable : obj_id : %d : type %d (%s) is not drawn\n", id, type,
             tm_type_name(type));
    tm_set_status(tm_code_object_type_invalid, status);
  }
  tm_pointreal_t o{0, 0};
  tm_boundsreal_t b;
  tm_object_abs_origin_bounds(fi, id, inst_id, &o, &b, status);
  switch (type) {
    case tm_type_arc3p_2d: {
      auto* a = reinterpret_cast<tm_object_arc_rec_t*>(g);
      for (const tm_pointreal_t& p : {a->pt2, a->pt3, a->center}) need_through(fi, inst_id, o, p);
      INTEGER32 a1 = tm_arc_angle_reduce(a->angle1), a2 = tm_arc_angle_reduce(a->angle2);
      tm_arc_abs_difang(fi, inst_id, &a1, &a2, status);
      break;
    }
    case tm_type_circle_2d:
      need_style(reinterpret_cast<tm_object_circle_rec_t*>(g)->border_style);
      break;
    case tm_type_grid_2d: {
      const tm_pointreal_t far = reinterpret_cast<tm_object_grid_rec_t*>(g)->opposite_pt;
      if (!tm_fits32(int64_t{o.x} + far.x) || !tm_fits32(int64_t{o.y} + far.y)) {
        tm_debug(" tm_check_drawable : grid corner beyond 32 bits : %d\n", id);
        tm_set_status(tm_code_coordonate_conversion_overflow, status);
      }
      break;
    }
    case tm_type_line_2d: {
      auto* l = reinterpret_cast<tm_object_line_rec_t*>(g);
      need_through(fi, inst_id, o, l->pt2);
      // A line without length is drawn at no scale.
      if (l->pt2.x == 0 && l->pt2.y == 0) break;
      need_style(l->line_style);
      if (l->line_width < 1) {
        tm_debug(" tm_check_drawable : line width invalid : %d : %d\n", id, l->line_width);
        tm_set_status(tm_code_invalid_line_2d, status);
      }
      break;
    }
    case tm_type_polyline5_2d: {
      auto* p = reinterpret_cast<tm_object_polyline5_rec_t*>(g);
      const int n = p->n_points > 5 ? 5 : p->n_points;
      for (int i = 2; i <= n; ++i) need_through(fi, inst_id, o, p->points[i - 1]);
      break;
    }
    case tm_type_polyline_2d: {
      auto* p = reinterpret_cast<tm_object_polyline_rec_t*>(g);
      need_style(p->line_style);
      const int n = p->n_points > 16 ? 16 : p->n_points;
      for (int i = 2; i <= n; ++i) need_through(fi, inst_id, o, p->points[i - 1]);
      break;
    }
    case tm_type_rectangle_2d: {
      auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(g);
      need_through(fi, inst_id, o, r->pt2);
      if (!r->filled) need_style(r->line_style);
      break;
    }
    default:
      break;
  }
}

// What toolkit::drawers::pin asks of a pin: its mark around its origin.
void need_pin(tm_file_index_t fi, INTEGER16 id, INTEGER16 inst_id) {
  const INTEGER16 highest = tm_header_id_max(fi, status);
  tm_check_id(id, highest, status, [&] { tm_debug(" tm_check_drawable : pin_id : %d\n", id); });
  tm_object_gene_rec_t* g = tm_object_of_type(fi, id, tm_type_pin, status);
  if (tm_gene_deleted(g)) return;
  tm_pointreal_t o{0, 0};
  tm_boundsreal_t b;
  tm_object_abs_origin_bounds(fi, id, inst_id, &o, &b, status);
  const INTEGER32 d = tm_vext.dim_pin;
  for (const tm_pointreal_t& p :
       {tm_pointreal_t{-d, 0}, tm_pointreal_t{0, d}, tm_pointreal_t{d, 0}, tm_pointreal_t{0, -d}})
    need_through(fi, inst_id, o, p);
}

// What toolkit::drawers::net asks of a net: its properties, and each live
// segment with its two ends, a width of at least 1 and a known style.
void need_net(tm_file_index_t fi, INTEGER16 net_id) {
  const INTEGER16 highest = tm_header_id_max(fi, status);
  tm_check_id(net_id, highest, status,
              [&] { tm_debug(" tm_check_drawable : net_id : %d\n", net_id); });
  tm_object_gene_rec_t* g = tm_object_of_type(fi, net_id, tm_type_net, status);
  if (tm_gene_deleted(g)) return;
  tm_pointreal_t o{0, 0};
  tm_boundsreal_t b;
  tm_object_abs_origin_bounds(fi, net_id, 0, &o, &b, status);
  INTEGER16 prop = 0;
  tm_inq_first_net_property_id(fi, net_id, &prop, status);
  for (; prop >= 1 && prop <= highest; tm_inq_next_net_property_id(fi, &prop, status))
    need_prim(fi, prop, 0);
  INTEGER16 seg = 0;
  tm_inq_first_net_segment_id(fi, net_id, &seg, status);
  for (; seg >= 1 && seg <= highest; tm_inq_next_net_segment_id(fi, &seg, status)) {
    auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(fi, seg, status));
    if (tm_gene_deleted(&s->gene)) continue;
    tm_check_segment_ends(fi, net_id, s, seg, highest, status);
    tm_segment_end(fi, s->vertex1, status);
    tm_segment_end(fi, s->vertex2, status);
    if (s->line_width < 1) {
      tm_debug(" tm_check_drawable : segment width invalid : %d : %d\n", seg, s->line_width);
      tm_set_status(tm_code_invalid_line_2d, status);
    }
    need_style(s->line_style);
  }
}

// The subtree of `root` as the flavours' displays walk it: the root's box
// seen through inst_id first (the Xlib display asks whether it is in view).
void need_subtree(tm_file_index_t fi, INTEGER16 root, INTEGER16 inst_id) {
  const INTEGER16 highest = tm_header_id_max(fi, status);
  tm_check_id(root, highest, status, [&] { tm_debug(" tm_check_drawable : root : %d\n", root); });
  tm_pointreal_t o{0, 0};
  tm_boundsreal_t b;
  tm_object_abs_origin_bounds(fi, root, inst_id, &o, &b, status);
  tm_walk_subtree(
      fi, root, [&](INTEGER16 id) { need_prim(fi, id, inst_id); },
      [&](INTEGER16 id) { need_pin(fi, id, inst_id); }, [&](INTEGER16 id) { need_net(fi, id); },
      status);
}

// Every live object's box placed at its origin, as the recomputations of
// the boxes of its fathers take it, holds in 32 bits.
void need_boxes(tm_file_index_t fi) {
  const INTEGER16 highest = tm_header_id_max(fi, status);
  for (int id = 1; id <= highest; ++id) {
    const tm_object_gene_rec_t* g = tm_object_at(fi, static_cast<INTEGER16>(id), status);
    if (tm_gene_deleted(g)) continue;
    const tm_pointreal_t o = g->origin;
    const tm_boundsreal_t& b = g->bounds;
    if (tm_fits32(int64_t{o.x} + b.xmin) && tm_fits32(int64_t{o.x} + b.xmax) &&
        tm_fits32(int64_t{o.y} + b.ymin) && tm_fits32(int64_t{o.y} + b.ymax))
      continue;
    tm_debug(" tm_check_drawable : box beyond 32 bits : %d\n", id);
    tm_set_status(tm_code_coordonate_conversion_overflow, status);
  }
}

// What tm_set_grid_visibility asks of the grid a header names (none: 0).
void need_grid_setting(tm_file_index_t fi) {
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(fi, &grid, status);
  if (grid == 0) return;
  tm_object_gene_rec_t* g = tm_object_at(fi, grid, status);
  if (g->object_type != tm_type_grid_2d ||
      reinterpret_cast<tm_object_grid_rec_t*>(g)->step_point == 0) {
    tm_debug(" tm_check_drawable : grid %d cannot be shown\n", grid);
    tm_set_status(tm_code_page_obj_id_invalid, status);
  }
}

INTEGER16 need_primary(tm_file_index_t fi) {
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(fi, &primary, status);
  if (primary >= 1 && primary <= tm_header_id_max(fi, status)) return primary;
  tm_say_design_unusable(fi, "its header names no primary object");
  tm_set_status(tm_code_object_id_invalid, status);
}

// Runs `walks`; a failure in them is said as the objects' shape.
template <typename WALKS>
void shape_walks(tm_file_index_t fi, WALKS walks) {
  try {
    walks();
  } catch (const toolkit::fatal::Trapped&) {
    tm_say_design_unusable(fi, "its objects do not have the shape the program needs");
    throw;
  }
}

// The drawing hooks of the sheet layer's walks, pointed at the checking
// drawers while a sheet is checked.
void need_hooked_object(tm_file_index_t fi, INTEGER16 obj_id, INTEGER16 inst_id, bool, bool, bool) {
  need_subtree(fi, obj_id, inst_id);
}

void need_hooked_net(tm_file_index_t fi, INTEGER16 net_id, bool) {
  need_net(fi, net_id);
}

class CheckingHooks {
 public:
  CheckingHooks() {
    tm_display_object_hook = need_hooked_object;
    tm_display_net_hook = need_hooked_net;
  }
  ~CheckingHooks() {
    tm_display_object_hook = object_;
    tm_display_net_hook = net_;
  }
  CheckingHooks(const CheckingHooks&) = delete;
  CheckingHooks& operator=(const CheckingHooks&) = delete;

 private:
  tm_display_object_hook_t object_ = tm_display_object_hook;
  tm_display_net_hook_t net_ = tm_display_net_hook;
};

}  // namespace

void tm_check_sheet_drawable(tm_file_index_t fi) {
  tm_file_check_sheet_grid(fi);
  need_primary(fi);
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(fi, &grid, status);
  shape_walks(fi, [&] {
    need_boxes(fi);
    need_grid_setting(fi);
    need_subtree(fi, grid, 0);
    const CheckingHooks hooks;
    kv_display_all_frame(fi, true, true, status);
    kv_display_all_inst(fi, true, true, status);
    kv_display_all_net(fi, true, true, status);
  });
}

void tm_check_sheet_editable(tm_file_index_t fi) {
  tm_check_sheet_drawable(fi);
  shape_walks(fi, [&] { kv_check_all_object(fi, status); });
}

void tm_check_symbol_drawable(tm_file_index_t fi) {
  const INTEGER16 primary = need_primary(fi);
  shape_walks(fi, [&] {
    need_boxes(fi);
    need_grid_setting(fi);
    need_subtree(fi, primary, 0);
    const INTEGER16 highest = tm_header_id_max(fi, status);
    auto valid = [&](INTEGER16 id) { return id >= 1 && id <= highest; };
    INTEGER16 fam = 0, comp = 0;
    bm_inq_first_comp_id_or_none(fi, &fam, &comp, status);
    for (int guard = 0; valid(comp) && guard <= highest;
         ++guard, bm_inq_next_comp_id(fi, &comp, status)) {
      tm_pointreal_t o{0, 0};
      tm_boundsreal_t b;
      tm_object_abs_origin_bounds(fi, comp, 0, &o, &b, status);
      INTEGER16 body = 0, pinfam = 0, symfam = 0, frame = 0, graphics = 0, props = 0;
      bm_inq_comp_child_id(fi, comp, &body, &pinfam, &symfam, &frame, status);
      if (valid(body)) bm_inq_graphics_property_id(fi, body, &graphics, &props, status);
      if (valid(frame)) bm_inq_graphics_property_id(fi, frame, &graphics, &props, status);
      // The pins, as a placing copies them.
      INTEGER16 pin = 0;
      if (valid(pinfam)) bm_inq_comp_first_pin_id(fi, comp, &pin, status);
      for (int k = 0; valid(pin) && k <= highest; ++k) bm_inq_comp_next_pin_id(fi, &pin, status);
      if (!valid(symfam)) continue;
      INTEGER16 sym = 0;
      bm_inq_first_symbol_id(fi, comp, &sym, status);
      for (int k = 0; valid(sym) && k <= highest; ++k, bm_inq_next_symbol_id(fi, &sym, status)) {
        INTEGER16 sbody = 0, spins = 0;
        bm_inq_symbol_child_id(fi, sym, &sbody, &spins, status);
        if (valid(sbody)) bm_inq_graphics_property_id(fi, sbody, &graphics, &props, status);
        INTEGER16 spin = 0;
        if (valid(spins)) bm_inq_symbol_first_pin_id(fi, sym, &spin, status);
        for (int j = 0; valid(spin) && j <= highest; ++j)
          bm_inq_symbol_next_pin_id(fi, &spin, status);
      }
    }
  });
}
