// Boxes of the selection: where the selected objects lie, or would lie after
// a move, a mirror or a quarter turn about the base point. Each query leaves
// its box in the pick aperture, against which the commands then test other
// objects.
#include <cstdlib>
#include <initializer_list>

#include "selection_engine.h"
#include "kolv5.h"

namespace {

// A running union of boxes.
struct Union {
  // Read ok before using this box: until a non-empty box is added, it holds the empty limits and
  // no real place on the sheet.
  tm_boundsreal_t box{tm_bounds_empty_min, tm_bounds_empty_min, tm_bounds_empty_max,
                      tm_bounds_empty_max};
  // Set by the first box that is not empty and never cleared again. The queries test it to tell an
  // empty selection from a box of zero size.
  bool ok = false;
  // The test for emptiness is strict, so a box of zero width or height still counts: {5, 5, 5, 5}
  // sets ok, while {6, 5, 5, 5} changes nothing. A flat segment or a single vertex therefore
  // contributes.
  void add(const tm_boundsreal_t& b) {
    if (b.xmin > b.xmax || b.ymin > b.ymax) return;  // an empty box adds nothing
    box.xmin = tm_minr(box.xmin, b.xmin);
    box.ymin = tm_minr(box.ymin, b.ymin);
    box.xmax = tm_maxr(box.xmax, b.xmax);
    box.ymax = tm_maxr(box.ymax, b.ymax);
    ok = true;
  }
  void add(tm_pointreal_t p) { add(tm_boundsreal_t{p.x, p.y, p.x, p.y}); }
};

// The pick aperture is set by its centre and half its size, so 10..50 by 20..40 gives {20, 10}.
// The absolute value keeps the size positive if the sides come in reverse.
tm_pointreal_t half_size(const tm_boundsreal_t& b) {
  return {std::abs(b.xmax - b.xmin) / 2, std::abs(b.ymax - b.ymin) / 2};
}

tm_pointreal_t centre(const tm_boundsreal_t& b) {
  return {(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2};
}

// The centre and the size are separate settings of the shared aperture. Change them together, or
// the aperture mixes the new place with the size of an earlier query.
void set_aperture(tm_pointreal_t c, tm_pointreal_t s) {
  tm_pick_set_center(c, status);
  tm_pick_set_size(s, status);
}

void set_aperture_box(const tm_boundsreal_t& b) {
  set_aperture(centre(b), half_size(b));
}

// The answer when nothing contributed.
void nothing(bool* bounds_ok, tm_boundsreal_t* bounds) {
  *bounds_ok = false;
  *bounds = {0, 0, 0, 0};
  // The aperture is reset too, so that a command which goes on after a failed query does not test
  // against the box of an earlier one.
  set_aperture({0, 0}, {0, 0});
}

// The origin is asked for because the call gives both, and is then dropped. Callers pass the
// instance for graphics that belong to a symbol, and 0 for objects that lie on the sheet itself.
tm_boundsreal_t abs_box(tm_file_index_t f, INTEGER16 id, INTEGER16 inst) {
  tm_pointreal_t o;
  tm_boundsreal_t b;
  tm_object_abs_origin_bounds(f, id, inst, &o, &b, status);
  return b;
}

// Both bits are needed: a record marked deleted is refused even if it still carries the selected
// mark.
bool live_selected(tm_file_index_t f, INTEGER16 id) {
  const INTEGER16 s = tm_object_at(f, id, status)->status;
  return (s & tm_status_selected) != 0 && (s & tm_status_deleted) == 0;
}

// Instances: the box of the body's drawing of every selected live one; with
// `pin_nets` the nets on its pins become selected whole; with `trace_each`
// every instance taken goes to the debug log.
void add_instances(tm_file_index_t f, Union* u, bool pin_nets, const char* trace,
                   bool trace_each = false) {
  // Object ids run from 1 to this maximum. Every id read from a record or given by a walk is
  // compared with it before it is used to reach an object.
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; inst >= 1 && inst <= n; kv_inq_next_inst_id(f, &inst, status)) {
    if (!live_selected(f, inst)) continue;
    const INTEGER16 symb =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
    // A selected live instance has to name a live symbol. Anything else is logged under the name
    // of the calling query and raised as an invalid object id.
    if (symb < 1 || symb > n || tm_object_deleted(f, symb, status)) {
      tm_debug(" %s : symbol_id : %d\n", trace, symb);
      tm_set_status(tm_code_object_id_invalid, status);
    }
    if (trace_each) tm_debug(" %s : inst_id : %d\n", trace, inst);
    // Zero fails the range tests below, so a lookup that leaves its result untouched makes the
    // instance add nothing.
    INTEGER16 body = 0, pinfam = 0, init = 0, graphics = 0, propfam = 0;
    kv_inq_symbol_child_id(f, symb, &body, &pinfam, &init, status);
    if (body >= 1 && body <= n) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
    // The drawing belongs to the symbol and is shared by its instances. Passing inst is what
    // places it: without it, two instances of one symbol would give the same box.
    if (graphics >= 1 && graphics <= n) u->add(abs_box(f, graphics, inst));
    if (!pin_nets) continue;
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    for (; ppf >= 1 && ppf <= n && pin >= 1; kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (tm_object_deleted(f, ppf, status)) continue;
      const INTEGER16 net =
          reinterpret_cast<tm_object_pinpropfam_rec_t*>(tm_object_at(f, ppf, status))->net;
      // A live pin must carry a net id in range; 0 is refused as well, so an unconnected pin still
      // needs a net of its own.
      if (net < 1 || net > n) {
        tm_debug(" %s : net_id : %d\n", trace, net);
        tm_set_status(tm_code_object_id_invalid, status);
      }
      // This changes the selection and lasts after the query. add_nets must run after
      // add_instances, since it is what counts the segments of the nets selected here.
      kv_select_net(f, net);
    }
  }
}

// Segments of live nets (with `select_ends`, a live segment whose two ends
// are selected becomes selected first) and, with `props`, the selected
// properties of live nets.
void add_nets(tm_file_index_t f, Union* u, bool select_ends, bool props) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; net >= 1 && net <= n; kv_inq_next_net_id(f, &net, status)) {
    if (tm_object_deleted(f, net, status)) continue;
    INTEGER16 seg = 0;
    tm_inq_first_net_segment_id(f, net, &seg, status);
    for (; seg >= 1 && seg <= n; tm_inq_next_net_segment_id(f, &seg, status)) {
      if (tm_object_deleted(f, seg, status)) continue;
      if (select_ends) {
        auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
        // An end whose id is out of range leaves its flag false, so the segment is not selected on
        // the strength of one end.
        bool s1 = false, s2 = false;
        if (s->vertex1 >= 1 && s->vertex1 <= n) tm_inq_object_selected(f, s->vertex1, &s1, status);
        if (s->vertex2 >= 1 && s->vertex2 <= n) tm_inq_object_selected(f, s->vertex2, &s2, status);
        if (s1 && s2) tm_set_object_selected(f, seg, true, status);
      }
      // Tested after the step above, so a segment selected there is already in the box. Instance 0
      // is passed because segments lie on the sheet.
      if (live_selected(f, seg)) u->add(abs_box(f, seg, 0));
    }
    if (!props) continue;
    INTEGER16 prop = 0;
    tm_inq_first_net_property_id(f, net, &prop, status);
    for (; prop >= 1 && prop <= n; tm_inq_next_net_property_id(f, &prop, status))
      if (live_selected(f, prop)) u->add(abs_box(f, prop, 0));
  }
}

// Called for the move alone; the mirror and the quarter turn leave frames out of their boxes.
void add_frames(tm_file_index_t f, Union* u) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; frame >= 1 && frame <= n; kv_inq_next_frame_id(f, &frame, status))
    if (live_selected(f, frame)) u->add(abs_box(f, frame, 0));
}

// The image of a box whose corners each go through `map`.
template <typename MAP>
tm_boundsreal_t map_box(const tm_boundsreal_t& b, MAP map) {
  // A map can exchange the low and high sides, so the mapped corners are gathered afresh. A half
  // turn about (0, 0) sends x 10..50 to -10 and -50, and the union puts them back in order as
  // -50..-10.
  Union u;
  for (tm_pointreal_t p : {tm_pointreal_t{b.xmin, b.ymin}, tm_pointreal_t{b.xmax, b.ymin},
                           tm_pointreal_t{b.xmin, b.ymax}, tm_pointreal_t{b.xmax, b.ymax}})
    u.add(map(p));
  return u.box;
}

}  // namespace

// The two results differ: bounds receives the box where the selection lies now, and the aperture
// the box after the move. With a box of 0..100 in x and a shift of 50, bounds stays 0..100 while
// the aperture is centred on 100 with half size 50.
void kv_find_bounds_selobject_trans(tm_file_index_t f, tm_pointreal_t dif_origin, bool* bounds_ok,
                                    tm_boundsreal_t* bounds) {
  Union u;
  add_instances(f, &u, false, "KV_FIND_BOUNDS_SELOBJECT_TRANS");
  // Segments with both ends selected are selected first, as they travel with their ends and must
  // be in the box.
  add_nets(f, &u, true, false);
  add_frames(f, &u);
  if (!u.ok) return nothing(bounds_ok, bounds);
  *bounds_ok = true;
  *bounds = u.box;
  const tm_pointreal_t c = centre(u.box);
  set_aperture({c.x + dif_origin.x, c.y + dif_origin.y}, half_size(u.box));
}

// Here the shift goes into bounds as well, so bounds and the aperture describe the same moved box.
// Nets and frames are not looked at.
void kv_find_bounds_selinst(tm_file_index_t f, tm_pointreal_t dif_origin, bool* bounds_ok,
                            tm_boundsreal_t* bounds) {
  Union u;
  add_instances(f, &u, false, "KV_FIND_BOUNDS_SELINST");
  if (!u.ok) return nothing(bounds_ok, bounds);
  *bounds_ok = true;
  *bounds = {u.box.xmin + dif_origin.x, u.box.ymin + dif_origin.y, u.box.xmax + dif_origin.x,
             u.box.ymax + dif_origin.y};
  set_aperture_box(*bounds);
}

void kv_find_bounds_selobject_flip(tm_file_index_t f, tm_pointreal_t base_point, bool flip_vert,
                                   bool* bounds_ok, tm_boundsreal_t* bounds) {
  Union u;
  add_instances(f, &u, true, "KV_FIND_BOUNDS_SELOBJECT_FLIP");
  add_nets(f, &u, false, true);
  if (!u.ok) return nothing(bounds_ok, bounds);
  // A mirror keeps the size, so only the centre has to move. With flip_vert the x coordinate is
  // mirrored: a centre at 30 and a base point at 100 give 2 * 100 - 30 = 170.
  const tm_pointreal_t h = half_size(u.box);
  tm_pointreal_t c = centre(u.box);
  if (flip_vert)
    c.x = 2 * base_point.x - c.x;
  else
    c.y = 2 * base_point.y - c.y;
  *bounds_ok = true;
  *bounds = {c.x - h.x, c.y - h.y, c.x + h.x, c.y + h.y};
  set_aperture_box(*bounds);
}

void kv_find_bounds_selobject_rot(tm_file_index_t f, tm_pointreal_t base_point, INTEGER16 rotate,
                                  bool* bounds_ok, tm_boundsreal_t* bounds) {
  Union u;
  add_instances(f, &u, true, "KV_FIND_BOUNDS_SELOBJECT_ROT", true);
  add_nets(f, &u, false, true);
  if (!u.ok) return nothing(bounds_ok, bounds);
  // The turn works on offsets from the base point, which is why it is subtracted first and added
  // back after.
  const INTEGER32 bx = base_point.x, by = base_point.y;
  // A code other than 1, 2 or 3 leaves the box where it is.
  *bounds = map_box(u.box, [&](tm_pointreal_t p) -> tm_pointreal_t {
    // Codes 1 and 3 are opposite quarter turns and code 2 is a half turn. About (0, 0), the point
    // (10, 0) goes to (0, -10), (-10, 0) and (0, 10) for codes 1, 2 and 3.
    switch (rotate) {
      case 1:
        return {bx + (p.y - by), by - (p.x - bx)};
      case 2:
        return {2 * bx - p.x, 2 * by - p.y};
      case 3:
        return {bx - (p.y - by), by + (p.x - bx)};
      default:
        return p;
    }
  });
  *bounds_ok = true;
  set_aperture_box(*bounds);
}

// Works from the picked mark, not the selected one, and counts each vertex as a point. A single
// picked vertex gives a box of zero size with bounds_ok true.
void kv_find_bounds_pickedvert(tm_file_index_t f, bool* bounds_ok, tm_boundsreal_t* bounds) {
  if (f < 1 || f > tm_max_file_slots) {
    tm_debug(" KV_FIND_BOUNDS_PICKEDVERT : file_index : %d\n", f);
    tm_set_status(16, status);
  }
  const INTEGER16 n = tm_header_id_max(f, status);
  Union u;
  INTEGER16 fam = 0, v = 0;
  kv_inq_first_vertex_id(f, &fam, &v, status);
  for (; v >= 1 && v <= n; kv_inq_next_vertex_id(f, &v, status)) {
    auto* vr = reinterpret_cast<tm_object_vertex_rec_t*>(tm_object_at(f, v, status));
    if (tm_gene_deleted(&vr->gene) || (vr->gene.status & tm_status_picked) == 0) continue;
    // The vertex must also belong to a live net; one left under a deleted net is passed over
    // without an error.
    if (vr->net < 1 || vr->net > n || tm_object_deleted(f, vr->net, status)) continue;
    tm_pointreal_t o;
    tm_object_abs_origin(f, v, 0, &o, status);
    u.add(o);
  }
  if (!u.ok) return nothing(bounds_ok, bounds);
  *bounds_ok = true;
  *bounds = u.box;
  set_aperture_box(u.box);
}
