// MOVe: the selection of the edited sheet displaced so that the base point
// lands on the target; wires to what stays stretch, and the wiring that the
// moved parts land on is connected.
#include <string>
#include <vector>

#include "handlers.h"
#include "selection_engine.h"
#include "symbols.h"
#include "nets.h"
#include "net_joins.h"
#include "tm_undo.h"

namespace {

tm_object_gene_rec_t* at(tm_file_index_t f, INTEGER16 id) {
  return tm_object_at(f, id, status);
}

// Deleted objects keep their records and ids, so the walks below test each id with this before
// they use it.
bool live(tm_file_index_t f, INTEGER16 id) {
  return !tm_object_deleted(f, id, status);
}

// Reads the record without a null test, so the id has to name an existing object; ids taken from
// segment ends are range-tested first in the move's stretching pass.
bool flag(tm_file_index_t f, INTEGER16 id, INTEGER16 bit) {
  return (at(f, id)->status & bit) != 0;
}

// The picked mark is the move's work list: picked vertices define the box in which vertices are
// merged, and picked nets are the ones cleaned at the end.
void pick(tm_file_index_t f, INTEGER16 id) {
  tm_set_object_picked(f, id, true, status);
}

void clear_picked(tm_file_index_t f) {
  const INTEGER16 n = tm_header_id_max(f, status);
  for (INTEGER16 id = 1; id >= 1 && id <= n; ++id) {
    tm_set_object_picked(f, id, false, status);
    // Stops before the increment when the id is the largest 16-bit value, since the next one would
    // wrap to a negative id.
    if (id == INT16_MAX) break;
  }
}

// The list is emptied before it is filled again from the sheet. It has to be called after vertices
// or segments were moved, merged or split, so that searches by position do not work from old
// places.
void rebuild_buckets(tm_file_index_t f) {
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(f, status);
}

void displace(tm_file_index_t f, INTEGER16 id, tm_pointreal_t d) {
  tm_object_gene_rec_t* g = at(f, id);
  // The undo record is made while the object still has its old origin. The two points are then
  // written into the current record, so no other undo record may be put in between. Without an
  // undo log the object still moves, but no point is stored.
  tm_undo_put_object(f, id, tm_undo_moved);
  const tm_pointreal_t to{g->origin.x + d.x, g->origin.y + d.y};
  if (tm_vext.ptrto_undo_start != nullptr) tm_vext.ptrto_undo_cur->UU.U1.old_point = g->origin;
  g->origin = to;
  if (tm_vext.ptrto_undo_start != nullptr) tm_vext.ptrto_undo_cur->UU.U1.new_point = to;
}

INTEGER16 pin_net(tm_file_index_t f, INTEGER16 ppf) {
  return reinterpret_cast<tm_object_pinpropfam_rec_t*>(at(f, ppf))->net;
}

INTEGER16 vertex_net(tm_file_index_t f, INTEGER16 v) {
  return reinterpret_cast<tm_object_vertex_rec_t*>(at(f, v))->net;
}

// The live pin connections of an instance.
std::vector<INTEGER16> pins_of(tm_file_index_t f, INTEGER16 inst) {
  // The ids are gathered before the caller changes anything, so vertices and segments created
  // while it goes through the list do not disturb the walk.
  const INTEGER16 n = tm_header_id_max(f, status);
  std::vector<INTEGER16> pins;
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
  for (; pin >= 1 && pin <= n && ppf >= 1 && ppf <= n;
       kv_inq_inst_next_pin_id(f, &pin, &ppf, status))
    if (live(f, ppf)) pins.push_back(ppf);
  return pins;
}

// Re-points the wiring of pin P of net N to vertex V and makes sure one
// segment joins P and V.
void pin_to_vertex(tm_file_index_t f, INTEGER16 net, INTEGER16 p, INTEGER16 v) {
  INTEGER16 joining = 0;
  bool found = false;
  INTEGER32 count = 0;
  kv_repl_pinprop_by_vertex_in_net(f, net, p, v, &joining, &found, &count, status);
  // No segment joined P and V after the re-pointing, so one is made. A pin P wired to A and B thus
  // ends with V wired to A and B, and P wired to V.
  if (joining == 0) {
    INTEGER16 made = 0;
    kv_create_new_segment(f, net, p, v, &made, status);
  }
}

// Phase A: the pins of a moving instance end on vertices that move with it.
void detach_pins(tm_file_index_t f, INTEGER16 inst) {
  // A vertex already under the pin is reused, otherwise one is created there. Selecting it makes
  // it move with the instance, while its wires to unselected vertices stretch. This must run
  // before kv_move_cmd gathers the vertices, or the new ones would stay behind.
  for (INTEGER16 p : pins_of(f, inst)) {
    const INTEGER16 net = pin_net(f, p);
    pick(f, net);
    INTEGER16 v = 0;
    bool found = false;
    kv_find_vertex_under_pin(f, net, p, &v, &found, status);
    if (!found) {
      const tm_pointreal_t at_pin = kv_end_position(f, p);
      kv_create_new_vertex(f, net, at_pin.x, at_pin.y, &v, status);
    }
    pin_to_vertex(f, net, p, v);
    tm_set_object_selected(f, v, true, status);
    pick(f, v);
  }
}

// Phase B: the pins of an unmoved instance are joined to wiring lying on
// them.
void join_pins(tm_file_index_t f, INTEGER16 inst) {
  // Needs the moved vertices in place and the search list rebuilt, as it looks for wiring at the
  // pin's position. A pin with nothing on it gets a vertex of its own.
  for (INTEGER16 p : pins_of(f, inst)) {
    const INTEGER16 net = pin_net(f, p);
    const tm_pointreal_t pos = kv_end_position(f, p);
    INTEGER16 m = 0, v = 0;
    bool found = false;
    kv_find_vertex_at_pt1(f, pos, &m, &v, &found, status);
    if (!found) {
      kv_create_new_vertex(f, net, pos.x, pos.y, &v, status);
      pick(f, v);
      pin_to_vertex(f, net, p, v);
      pick(f, net);
      continue;
    }
    // Wiring of another net M lies on the pin: it is carried over into the pin's net, which is the
    // one that remains. This comes before the pin is joined, because the joining works within that
    // net.
    if (m != net) {
      pick(f, net);
      kv_copy_segmentprop_fromnettonet(f, m, net, status);
    }
    pin_to_vertex(f, net, p, v);
    if (flag(f, p, tm_status_selected)) pick(f, v);
  }
}

}  // namespace

// Phase C: vertices that came to coincide are merged, segments a vertex now
// lies in are split.
void kv_merge_vertices_in_box(tm_file_index_t f, const tm_boundsreal_t& box) {
  const INTEGER16 n = tm_header_id_max(f, status);
  std::vector<INTEGER16> vertices;
  INTEGER16 fam = 0, v = 0;
  kv_inq_first_vertex_id(f, &fam, &v, status);
  // Listed first because the loop below merges vertices away; those already gone when their turn
  // comes are skipped by the live test.
  for (; v >= 1 && v <= n; kv_inq_next_vertex_id(f, &v, status)) vertices.push_back(v);
  for (INTEGER16 vx : vertices) {
    if (!live(f, vx)) continue;
    const INTEGER16 net = vertex_net(f, vx);
    if (net < 1 || net > n || !live(f, net)) {
      tm_debug(" KV_MOVE_CMD : vertex_id : %d  net_id : %d\n", vx, net);
      tm_set_status(16, status);
    }
    // The mark is dropped for vertices outside the box too, so the box must have been computed
    // from the picked vertices before this function is called.
    tm_set_object_picked(f, vx, false, status);
    const tm_pointreal_t o = at(f, vx)->origin;
    // The limits are inclusive: in a box from 10 to 20 a vertex at 20 is handled and one at 21 is
    // left alone.
    if (o.x < box.xmin || o.x > box.xmax || o.y < box.ymin || o.y > box.ymax) continue;
    INTEGER16 m = 0, w = 0;
    bool found = false;
    kv_find_othervertex_at_pt1(f, vx, &m, &w, &found, status);
    if (found) {
      // When the two vertices belong to different nets, the wiring of this vertex's net goes over
      // to M first, since the replacement below is done within M. M is picked so that it is
      // cleaned afterwards.
      if (net != m) {
        pick(f, m);
        kv_copy_segmentprop_fromnettonet(f, net, m, status);
      }
      kv_sel_repl_vertex_by_vertex(f, m, w, vx);
      // Rebuilt at once, as the next vertex is searched for by position and must not meet the one
      // just merged away.
      rebuild_buckets(f);
      continue;
    }
    const INTEGER16 s = kv_sel_segment_between(f, o);
    if (s == 0) continue;
    auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(at(f, s));
    const INTEGER16 e1 = sg->vertex1, e2 = sg->vertex2;
    const int8_t width = sg->line_width;
    const INTEGER16 mnet =
        at(f, e1)->object_type == tm_type_pinpropfam ? pin_net(f, e1) : vertex_net(f, e1);
    // A segment from (0,0) to (10,0) with the vertex at (4,0) becomes two, one from each old end
    // to the vertex. Both keep the line width, and a half is selected only when both its ends are.
    // The old segment is deleted once its replacements exist.
    for (INTEGER16 e : {e1, e2}) {
      INTEGER16 made = 0;
      kv_create_new_segment(f, mnet, e, vx, &made, status);
      if (made == 0) continue;
      reinterpret_cast<tm_object_segment_rec_t*>(at(f, made))->line_width = width;
      if (flag(f, e, tm_status_selected) && flag(f, vx, tm_status_selected))
        tm_set_object_selected(f, made, true, status);
    }
    tm_set_object_deleted(f, s, true, status);
    pick(f, mnet);
    // The vertex now lies in the wiring of the segment's net, so its own net's wiring is carried
    // over there, unless that net is already gone.
    if (net != mnet && live(f, net)) kv_copy_segmentprop_fromnettonet(f, net, mnet, status);
    rebuild_buckets(f);
  }
}

// Phase D: a picked net is split at its own vertices, loses duplicate
// segments and gets its box and dots again.
void kv_clean_picked_net(tm_file_index_t f, INTEGER16 net) {
  const INTEGER16 n = tm_header_id_max(f, status);
  // Returns a fresh list at each call, because both loops below delete segments while they go
  // through it.
  auto live_segments = [&] {
    std::vector<INTEGER16> segs;
    INTEGER16 s = 0;
    tm_inq_first_net_segment_id(f, net, &s, status);
    for (; s >= 1 && s <= n; tm_inq_next_net_segment_id(f, &s, status))
      if (live(f, s)) segs.push_back(s);
    return segs;
  };
  for (INTEGER16 s : live_segments()) {
    if (!live(f, s)) continue;
    auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(at(f, s));
    const INTEGER16 ends[2] = {sg->vertex1, sg->vertex2};
    // A segment whose first end is a pin is passed over, and so is a pin at the second end: splits
    // are made at vertices only.
    if (at(f, ends[0])->object_type != tm_type_vertex_2d) continue;
    for (INTEGER16 e : ends) {
      if (at(f, e)->object_type != tm_type_vertex_2d) continue;
      INTEGER16 other = 0, a = 0, b = 0;
      // Looks for another segment of this net, from A to B, that passes through the end E. It is
      // replaced by A to E and E to B, so that the wires meet at a real vertex.
      if (!kv_find_segnet_betvert_atpt1(f, at(f, e)->origin, net, &other, &a, &b)) continue;
      INTEGER16 made = 0;
      kv_create_new_segment(f, net, a, e, &made, status);
      kv_create_new_segment(f, net, e, b, &made, status);
      tm_set_object_deleted(f, other, true, status);
      rebuild_buckets(f);
    }
  }
  for (INTEGER16 s : live_segments()) {
    if (!live(f, s)) continue;
    INTEGER16 dup = 0;
    // Each turn deletes the duplicate it found, so of three equal segments the first one listed
    // remains. Those deleted here are skipped when their own turn comes.
    while (kv_find_eqsegment_in_net(f, net, s, &dup, status))
      tm_set_object_deleted(f, dup, true, status);
  }
  // Box and dots depend on the final set of segments, so they are computed after the splits and
  // deletions. Removing the mark then takes the net off the work list.
  kv_compute_set_new_net_bounds(f, net, status);
  kv_update_net_vertex_dotted(f, net, status);
  tm_set_object_picked(f, net, false, status);
}

namespace {

std::string point_text(tm_pointreal_t p) {
  tm_string_record_t line = {};
  kv_append_real(&line, p.x);
  kv_append_real(&line, p.y);
  return std::string(line.char_, static_cast<size_t>(line.len));
}

void show(const std::string& s) {
  kv_show(s);
}

}  // namespace

// Works in two halves. The first checks properties, instances, vertices and frames against the
// page and refuses the move at the first misfit; the second displaces them and repairs the wiring.
// The pins of selected instances are already detached in the first half, so that their vertices
// are checked and moved with the rest.
void kv_move_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  // The count includes the command word: 1 means the target is the current position, 3 means that
  // x and y follow.
  if (n != 1 && n != 3) {
    tm_interp_echo("# MOVe ", n, kw, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  tm_pointreal_t raw = tm_vext.obj_pos;
  bool bad = false;
  if (n == 3) {
    bool ex = false, ey = false;
    tm_string_to_real(&kw[1], &raw.x, &ex);
    tm_string_to_real(&kw[2], &raw.y, &ey);
    bad = ex || ey;
  }
  tm_pointreal_t t{0, 0};
  // Snapped before the page test, so that the point tested is the one used for the move. A number
  // that could not be read is refused below together with a point off the page.
  tm_round_snap(raw, &t);
  bool inside = false;
  tm_check_point_inpage(f, t, &inside);
  const std::string note = "# MOVe " + point_text(t);
  if (bad || !inside) {
    show(note);
    show("# !! Error : Invalid point (outside of page ...)  ? ");
    return;
  }
  // One offset serves all objects: a base point of (100,100) and a target of (130,90) give
  // (30,-10).
  const tm_pointreal_t d{t.x - tm_vext.base_point.x, t.y - tm_vext.base_point.y};
  tm_debug(" KV_MOVE_CMD : target %d %d  base point %d %d  offset %d %d\n", t.x, t.y,
           tm_vext.base_point.x, tm_vext.base_point.y, d.x, d.y);
  show(note);
  tm_debug("%s\n", note.c_str());
  // The redraw flag is false for the net properties, which are checked before any object has been
  // picked or changed, and true for the later checks.
  auto refuse = [&](const char* msg, bool redraw) {
    show(note);
    show(msg);
    if (!redraw) return;
    clear_picked(f);
    kv_update_current_page();
  };

  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(f, &page, status);
  // Opened before the first change to the sheet, so that detached pins, displacements and joins
  // belong to the same step. Old picked marks are cleared next, as they would enlarge the merge
  // box and add nets to clean.
  tm_undo_define_new_step();
  clear_picked(f);
  // The bound is read at each test: the detached pins and joins below create
  // vertices and segments that the later walks must reach.
  auto in_range = [&](INTEGER16 id) { return id >= 1 && id <= tm_header_id_max(f, status); };
  INTEGER16 fam = 0;

  // Net properties stay inside the page.
  INTEGER16 net = 0;
  // This walk only checks; the properties are displaced later, once nothing can refuse the move
  // any more.
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(net); kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net)) continue;
    INTEGER16 prop = 0;
    tm_inq_first_net_property_id(f, net, &prop, status);
    for (; in_range(prop); tm_inq_next_net_property_id(f, &prop, status)) {
      if (!live(f, prop) || !flag(f, prop, tm_status_selected)) continue;
      const tm_pointreal_t o = at(f, prop)->origin;
      if (tm_object_out_page(f, prop, {o.x + d.x, o.y + d.y}, page))
        return refuse("# !! Error : net property would be outside of Page ? ", false);
    }
  }

  // Selected instances: inside the page, clear of the others; their pins
  // are detached.
  std::vector<INTEGER16> insts;
  INTEGER16 inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status)) insts.push_back(inst);
  // Follows instance, symbol and body down to the graphics and returns 0 when the body has none,
  // which the callers treat as nothing to test.
  auto body_graphics = [&](INTEGER16 i) -> INTEGER16 {
    const INTEGER16 symb = reinterpret_cast<tm_object_instance_rec_t*>(at(f, i))->symbol;
    if (!in_range(symb) || !live(f, symb)) {
      tm_debug(" KV_MOVE_CMD : symbol_id : %d\n", symb);
      tm_set_status(tm_code_object_id_invalid, status);
    }
    INTEGER16 body = 0, pinfam = 0, init = 0, graphics = 0, propfam = 0;
    kv_inq_symbol_child_id(f, symb, &body, &pinfam, &init, status);
    if (in_range(body)) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
    return in_range(graphics) ? graphics : 0;
  };
  for (INTEGER16 i : insts) {
    if (!live(f, i) || !flag(f, i, tm_status_selected)) continue;
    const INTEGER16 g = body_graphics(i);
    tm_pointreal_t o;
    // Starts as an inverted box, with the minimum above the maximum, so that an instance without
    // graphics fails the extent test below and skips the page and overlap checks.
    tm_boundsreal_t b{0, 0, -1, -1};
    if (g != 0) tm_object_abs_origin_bounds(f, g, i, &o, &b, status);
    // A body that draws nothing (no graphics, or one without extent) can
    // neither leave the page nor overlap another.
    if (b.xmin <= b.xmax && b.ymin <= b.ymax) {
      b = {b.xmin + d.x, b.ymin + d.y, b.xmax + d.x, b.ymax + d.y};
      if (b.xmin < 0 || b.ymin < 0 || b.xmax > page.x || b.ymax > page.y)
        return refuse("# !! Error : Instance(s) would be outside of Page ? ", true);
      // The shifted box becomes the pick aperture, given by centre and half size: 10 to 30 gives
      // centre 20 and half size 10. The overlap tests of the inner loop all use this shared
      // aperture.
      tm_pick_set_center({(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2}, status);
      tm_pick_set_size({(b.xmax - b.xmin) / 2, (b.ymax - b.ymin) / 2}, status);
      for (INTEGER16 other : insts) {
        // Other selected instances are left out because they move by the same offset, so their
        // position relative to this one does not change.
        if (other == i || !live(f, other) || flag(f, other, tm_status_selected)) continue;
        const INTEGER16 og = body_graphics(other);
        if (og != 0 && tm_obj_intersect_pick_aperture(f, og, other, status))
          return refuse("# !! Error ?: a Selected Instance(s) would Overlap with other ? ", true);
      }
    }
    detach_pins(f, i);
  }

  // Vertices: selected ones and those of selected nets.
  std::vector<INTEGER16> vertices;
  INTEGER16 v = 0;
  kv_inq_first_vertex_id(f, &fam, &v, status);
  // Gathered only now, so that the vertices just made under detached pins are in the list and are
  // checked and moved too.
  for (; in_range(v); kv_inq_next_vertex_id(f, &v, status)) vertices.push_back(v);
  for (INTEGER16 vx : vertices) {
    if (!live(f, vx)) continue;
    const INTEGER16 vn = vertex_net(f, vx);
    if (flag(f, vx, tm_status_selected)) {
      if (in_range(vn)) pick(f, vn);
      pick(f, vx);
    } else if (in_range(vn) && live(f, vn) && flag(f, vn, tm_status_selected)) {
      // A selected net takes all its vertices along. Marking them selected lets the stretching and
      // displacement passes look at the vertex alone.
      tm_set_object_selected(f, vx, true, status);
      pick(f, vx);
    } else {
      continue;
    }
    const tm_pointreal_t o = at(f, vx)->origin;
    if (o.x + d.x < 0 || o.x + d.x > page.x || o.y + d.y < 0 || o.y + d.y > page.y)
      return refuse("# !! Error : vertex (of net) would be outside of Page ? ", true);
  }

  // Frames stay inside the page.
  INTEGER16 frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; in_range(frame); kv_inq_next_frame_id(f, &frame, status)) {
    if (!live(f, frame) || !flag(f, frame, tm_status_selected)) continue;
    const tm_pointreal_t o = at(f, frame)->origin;
    if (tm_object_out_page(f, frame, {o.x + d.x, o.y + d.y}, page))
      return refuse("# !! Error : frame would be outside of Page ? ", true);
  }

  // No check refuses the move from here on. The flag records whether anything was really
  // displaced, which decides the closing message and the new base point.
  bool move_done = false;
  // Net properties move; segments from a moving end to a staying one
  // stretch.
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(net); kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net)) continue;
    INTEGER16 prop = 0;
    tm_inq_first_net_property_id(f, net, &prop, status);
    for (; in_range(prop); tm_inq_next_net_property_id(f, &prop, status)) {
      if (!live(f, prop) || !flag(f, prop, tm_status_selected)) continue;
      displace(f, prop, d);
      move_done = true;
      pick(f, net);
    }
    INTEGER16 s = 0;
    tm_inq_first_net_segment_id(f, net, &s, status);
    for (; in_range(s); tm_inq_next_net_segment_id(f, &s, status)) {
      if (!live(f, s) || flag(f, s, tm_status_selected)) continue;
      auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(at(f, s));
      const bool s1 = in_range(sg->vertex1) && flag(f, sg->vertex1, tm_status_selected);
      const bool s2 = in_range(sg->vertex2) && flag(f, sg->vertex2, tm_status_selected);
      if (!s1 && !s2) continue;
      // One moving end is enough to select the segment. Both ends are picked, the staying one
      // included, so the merge box also covers the far end of a stretched wire.
      tm_set_object_selected(f, s, true, status);
      pick(f, sg->vertex1);
      pick(f, sg->vertex2);
      pick(f, net);
    }
  }
  for (INTEGER16 vx : vertices) {
    if (!live(f, vx) || !flag(f, vx, tm_status_selected)) continue;
    const INTEGER16 vn = vertex_net(f, vx);
    if (!in_range(vn) || !live(f, vn)) continue;
    displace(f, vx, d);
    pick(f, vn);
    move_done = true;
  }
  // The vertices have moved, and the unselected instances below look for wiring at their pins, so
  // the list has to show the new positions first.
  rebuild_buckets(f);

  for (INTEGER16 i : insts) {
    if (!live(f, i)) continue;
    if (flag(f, i, tm_status_selected)) {
      displace(f, i, d);
      move_done = true;
    } else {
      // Done for every unselected live instance, since moved wiring may have come to lie on any of
      // their pins.
      join_pins(f, i);
    }
  }
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; in_range(frame); kv_inq_next_frame_id(f, &frame, status)) {
    if (!live(f, frame) || !flag(f, frame, tm_status_selected)) continue;
    displace(f, frame, d);
    move_done = true;
  }

  rebuild_buckets(f);
  bool ok = false;
  tm_boundsreal_t box{0, 0, 0, 0};
  kv_find_bounds_pickedvert(f, &ok, &box);
  // The box is valid only when some vertex is picked. Merging comes before the nets are cleaned,
  // because it picks further nets and can leave duplicate segments for the cleaning to remove.
  if (ok) kv_merge_vertices_in_box(f, box);

  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(net); kv_inq_next_net_id(f, &net, status))
    if (live(f, net) && flag(f, net, tm_status_picked)) kv_clean_picked_net(f, net);
  rebuild_buckets(f);

  if (move_done) {
    // The target becomes the base point, so the next move is measured from where this one ended.
    // When nothing was displaced, the old base point stays.
    tm_vext.base_point = t;
    show(" MOVe " + point_text(t));
  } else {
    show(note);
    show("# !! Error : Nothing Valid selected  ");
  }
  clear_picked(f);
  kv_update_current_page();
}
