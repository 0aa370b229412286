// The area walk: the instances (body, symbol properties, own properties,
// pins), the nets (vertices, properties) and the frames (drawing,
// properties) that meet the pick rectangle are marked or cleared, whole or,
// with SMAsh ON, part by part; FIrst ends the walk at the first unit taken.
#include "tm_area_walk.h"

#include <cstdlib>
#include <initializer_list>

#include "tm_buckets.h"
#include "tm_geometry.h"
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_primitives.h"

// Keeps the candidate with the smallest x + y as the base point. The first one is taken whatever
// its sum, while any is still false, and a tie keeps the earlier one. The sum to beat is read back
// from the stored point, so it is that of the snapped position. Where snapping changes nothing,
// (30,40) is taken with 70, (50,10) replaces it with 60, and (20,40), also 60, is passed over. The
// 64-bit sums keep two large coordinates from overflowing.
void tm_base_candidates_t::add(tm_pointreal_t p) {
  const int64_t sum = static_cast<int64_t>(p.x) + p.y;
  const int64_t cur = static_cast<int64_t>(tm_vext.base_point.x) + tm_vext.base_point.y;
  if (any && sum >= cur) return;
  tm_round_snap(p, &tm_vext.base_point);
  any = true;
}

namespace {

// One object serves one walk. The walk methods step through the file and hand each undeleted unit
// to its one_ method, which tests its parts against the pick aperture, so set_aperture must have
// run before. A part that is taken goes through met, a marking call and candidate; stop_ then ends
// the loops through stop_here. An id of 0 falls outside 1..n_, so a child that was not found fails
// live_meets without further tests.
class AreaWalk {
 public:
  AreaWalk(const tm_area_walk_t& w, tm_file_index_t f)
      : w_(w), kind_(w.kind), f_(f), sel_(w.select), n_(tm_header_id_max(f, status)) {}

  bool run(tm_pointreal_t p1, tm_pointreal_t p2) {
    set_aperture(p1, p2);
    // The pins come with their instance, so VErtex walks the instances too.
    if (is("12467") || w_.symbols_checked_for_every_kind) walk_instances();
    if (!stop_ && is("13467")) walk_nets();
    if (!stop_ && is("1567")) walk_frames();
    return ok_;
  }

 private:
  bool is(const char* kinds) const {
    for (const char* k = kinds; *k != '\0'; ++k)
      if (*k == kind_) return true;
    return false;
  }
  bool first() const { return kind_ == '7'; }
  bool in_range(INTEGER16 id) const { return id >= 1 && id <= n_; }
  bool deleted(INTEGER16 id) const { return tm_object_deleted(f_, id, status); }
  bool live(INTEGER16 id) const { return in_range(id) && !deleted(id); }
  bool meets(INTEGER16 id, INTEGER16 inst) const {
    return tm_obj_intersect_pick_aperture(f_, id, inst, status);
  }
  bool live_meets(INTEGER16 id, INTEGER16 inst) const { return live(id) && meets(id, inst); }
  bool visible(INTEGER16 id) const {
    return (tm_object_at(f_, id, status)->status & tm_status_unvisible) == 0;
  }
  // Clearing offers no candidates, so it leaves tm_vext.base_point as it was.
  void candidate(INTEGER16 id, INTEGER16 inst) {
    if (!sel_) return;
    tm_pointreal_t o{0, 0};
    tm_object_abs_origin(f_, id, inst, &o, status);
    base_.add(o);
  }
  void mark(INTEGER16 id) { tm_set_object_selected(f_, id, sel_, status); }
  void mark_children(INTEGER16 id) {
    if (sel_)
      tm_set_child_selected(f_, id, status);
    else
      tm_set_child_unselected(f_, id, status);
  }
  // A family: its children, then itself.
  void family(INTEGER16 fam) {
    mark_children(fam);
    mark(fam);
  }
  void met() { ok_ = true; }
  bool stop_here() {
    if (first()) stop_ = true;
    return stop_;
  }
  // A child property qualifies when it is live and meets; to be selected it
  // must also be visible.
  bool qualifies(INTEGER16 prop, INTEGER16 inst) const {
    if (deleted(prop) || !meets(prop, inst)) return false;
    return !sel_ || visible(prop);
  }
  INTEGER16 first_qualifying(INTEGER16 fam, INTEGER16 inst) const {
    for (INTEGER16 c = tm_object_at(f_, fam, status)->child1; in_range(c);
         c = tm_object_at(f_, c, status)->following)
      if (qualifies(c, inst)) return c;
    return 0;
  }
  // SMAsh ON: every qualifying child of a family on its own; FIrst stops at
  // the first.
  void each_qualifying(INTEGER16 fam, INTEGER16 inst) {
    for (INTEGER16 c = tm_object_at(f_, fam, status)->child1; in_range(c);
         c = tm_object_at(f_, c, status)->following) {
      if (!qualifies(c, inst)) continue;
      met();
      mark(c);
      candidate(c, inst);
      if (stop_here()) return;
    }
  }
  void whole_inst(INTEGER16 inst) {
    if (sel_)
      kv_select_inst_prim(f_, inst);
    else
      kv_unselect_inst_prim(f_, inst);
  }
  void whole_net(INTEGER16 net) {
    if (sel_)
      kv_select_net(f_, net);
    else
      kv_unselect_net(f_, net);
  }
  // Either family id may be 0 to leave that family alone; one_frame uses this to keep the
  // properties. The frame's own children are cleared every time, but selected only with
  // frame_select_own_children.
  void whole_frame(INTEGER16 frame, INTEGER16 graphics, INTEGER16 propfam) {
    if (in_range(graphics)) mark_children(graphics);
    if (in_range(propfam)) mark_children(propfam);
    if (!sel_ || w_.frame_select_own_children) mark_children(frame);
    mark(frame);
  }

  // The corners may come in either order. The size is half of each side plus the margin, which
  // applies only when selecting: corners (100,50) and (40,90) with dim_pin 5 give centre (70,70),
  // margin 10 and size (40,30).
  void set_aperture(tm_pointreal_t p1, tm_pointreal_t p2) {
    const tm_pointreal_t c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    const INTEGER32 margin = sel_ && w_.widen_by_pin ? 2 * tm_vext.dim_pin : 0;
    const tm_pointreal_t s{std::abs(p1.x - p2.x) / 2 + margin, std::abs(p1.y - p2.y) / 2 + margin};
    tm_pick_set_center(c, status);
    tm_check(status);
    tm_pick_set_size(s, status);
    tm_check(status);
  }

  void walk_instances() {
    INTEGER16 fam = 0, inst = 0;
    for (kv_inq_first_inst_id(f_, &fam, &inst, status); in_range(inst) && !stop_;
         kv_inq_next_inst_id(f_, &inst, status))
      if (!deleted(inst)) one_instance(inst);
  }

  void one_instance(INTEGER16 inst) {
    const bool smash = w_.smash;
    const INTEGER16 symb =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f_, inst, status))->symbol;
    // An instance with a bad symbol id is reported and skipped, and the walk goes on with the next
    // one.
    if (!in_range(symb)) {
      tm_debug(w_.bad_symbol_line, symb);
      tm_set_status(tm_code_object_id_invalid, status);
      return;
    }
    if (!is("12467")) return;
    INTEGER16 body = 0, spinfam = 0, init = 0, graphics = 0, propfam = 0;
    kv_inq_symbol_child_id(f_, symb, &body, &spinfam, &init, status);
    // When the symbol has no body, graphics and propfam stay 0, and the tests on them below fail.
    if (in_range(body)) kv_inq_graphics_property_id(f_, body, &graphics, &propfam, status);
    INTEGER16 bpf = 0, ipinfam = 0;
    kv_inq_inst_child_id(f_, inst, &bpf, &ipinfam, status);
    // The instance the instance's own properties are seen through.
    const INTEGER16 own = w_.own_props_through_instance ? inst : 0;

    if (is("1267")) {
      // The body drawn.
      if (is("127") && live_meets(graphics, inst)) {
        met();
        candidate(graphics, inst);
        // Without SMAsh the drawn body settles the instance, and its properties and pins are not
        // tested. With SMAsh only the instance and its own property family are marked here, and
        // the tests below still run.
        if (!smash) {
          whole_inst(inst);
          stop_here();
          return;
        }
        mark(inst);
        if (in_range(bpf)) {
          if (w_.smashed_body_family_first) {
            mark(bpf);
            mark_children(bpf);
          } else {
            family(bpf);
          }
        }
        // Without the flag stop_here is not called, so FIrst goes on to the properties and pins of
        // this same instance.
        if (w_.smashed_body_first_stops && stop_here()) return;
      }
      // The symbol's own properties.
      if (live_meets(propfam, inst)) {
        if (smash) {
          each_qualifying(propfam, inst);
          if (stop_) return;
        } else if (first_qualifying(propfam, inst) != 0) {
          met();
          whole_inst(inst);
          // The base point candidate is the body's drawing, not the property that was hit, as when
          // the body itself is hit.
          candidate(graphics, inst);
          stop_here();
          return;
        }
      }
      // The instance's own properties.
      if (live_meets(bpf, own)) {
        if (smash) {
          each_qualifying(bpf, own);
          if (stop_) return;
        } else if (first_qualifying(bpf, own) != 0) {
          // Unlike a symbol property, an own property takes just its family, plus the instance if
          // the flag asks for it. The pins are therefore still tested afterwards, unless FIrst
          // stops.
          met();
          family(bpf);
          if (sel_ && w_.own_props_select_instance) mark(inst);
          candidate(bpf, own);
          if (stop_here()) return;
        }
      }
    }

    // Kind '2' ends here; kind '4' skipped the block above and starts with the pins.
    if (!is("1467")) return;
    INTEGER16 pin = 0, ppf = 0;
    for (kv_inq_inst_first_pin_id(f_, inst, &pin, &ppf, status);
         in_range(ppf) && in_range(pin) && !stop_; kv_inq_inst_next_pin_id(f_, &pin, &ppf, status))
      if (!deleted(ppf)) one_pin(inst, pin, ppf, own);
  }

  // Here pin is the symbol's pin and ppf the property family this instance holds for it. Selecting
  // marks ppf and leaves the symbol pin unmarked unless SMAsh takes one of its properties.
  void one_pin(INTEGER16 inst, INTEGER16 pin, INTEGER16 ppf, INTEGER16 own) {
    const bool smash = w_.smash;
    bool marked = false;
    // The symbol pin drawn, seen through the instance (the pin walk refuses a
    // deleted symbol pin).
    if (!is("6") && meets(pin, inst)) {
      met();
      family(ppf);
      if (!sel_) {
        family(pin);
        stop_here();
        return;
      }
      candidate(ppf, inst);
      if (stop_here()) return;
      // Remembers that ppf is already selected, so that without SMAsh the steps below do not
      // select it again.
      marked = true;
    }
    // The symbol pin's own properties.
    if (!w_.pin_props_need_drawing || !is("6")) {
      if (smash) {
        each_qualifying(pin, inst);
        if (stop_) return;
      } else if (INTEGER16 c = first_qualifying(pin, inst); c != 0) {
        met();
        if (sel_) {
          if (!marked) family(ppf);
          if (w_.pin_base_from_family)
            candidate(ppf, inst);
          else
            candidate(c, inst);
        } else {
          family(pin);
        }
        stop_here();
        return;
      }
    }
    // The pin property family's properties.
    if (smash) {
      each_qualifying(ppf, own);
    } else if (INTEGER16 c = first_qualifying(ppf, own); c != 0 && !marked) {
      met();
      family(ppf);
      if (w_.pin_base_from_family)
        candidate(ppf, own);
      else
        candidate(c, own);
      stop_here();
    }
  }

  void walk_nets() {
    INTEGER16 fam = 0, net = 0;
    for (kv_inq_first_net_id(f_, &fam, &net, status); in_range(net) && !stop_;
         kv_inq_next_net_id(f_, &net, status))
      if (!deleted(net)) one_net(net);
  }

  void one_net(INTEGER16 net) {
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f_, net, &graphics, &propfam, status);
    // The vertices at the segments' ends.
    if (!is("6") && live_meets(graphics, 0)) {
      for (INTEGER16 s = tm_object_at(f_, graphics, status)->child1; in_range(s);
           s = tm_object_at(f_, s, status)->following) {
        if (deleted(s)) continue;
        const auto* seg =
            reinterpret_cast<const tm_object_segment_rec_t*>(tm_object_at(f_, s, status));
        // In pairs, a first vertex that is not live drops the whole segment, second end included.
        // Otherwise each end stands alone, and an id out of range is passed over silently.
        if (w_.segment_ends_in_pairs) {
          if (!live(seg->vertex1)) continue;
          if (vertex_end(net, seg->vertex1)) return;
          if (!in_range(seg->vertex2)) {
            tm_debug(" TM_SELECT : vertex2  invalid : %d\n", seg->vertex2);
            continue;
          }
          if (vertex_end(net, seg->vertex2)) return;
        } else {
          for (const INTEGER16 v : {seg->vertex1, seg->vertex2})
            if (in_range(v) && vertex_end(net, v)) return;
        }
      }
    }
    // The net's properties.
    const bool stops = sel_ || w_.net_props_unselect_first_stops;
    INTEGER16 c = 0;
    for (tm_inq_first_net_property_id(f_, net, &c, status); in_range(c);
         tm_inq_next_net_property_id(f_, &c, status)) {
      if (!qualifies(c, 0)) continue;
      met();
      candidate(c, 0);
      if (!w_.smash) {
        whole_net(net);
        if (stops) stop_here();
        return;
      }
      mark(c);
      if (stops && stop_here()) return;
    }
  }

  // One end of a segment; answers whether the walk leaves the net.
  bool vertex_end(INTEGER16 net, INTEGER16 end) {
    tm_object_gene_rec_t* g = tm_object_at(f_, end, status);
    // The type is checked because the segment holds a bare id, which could name another kind of
    // object.
    if (tm_gene_deleted(g) || g->object_type != tm_type_vertex_2d || !meets(end, 0)) return false;
    met();
    candidate(end, 0);
    // Kinds '1' and '3' take the whole net at the first vertex met, so the remaining segments and
    // the net's properties need no test. The other kinds mark the single vertex and carry on.
    if (is("13")) {
      whole_net(net);
      return true;
    }
    mark(end);
    if (!sel_ && w_.vertex_unselect_clears_net) tm_set_object_selected(f_, net, false, status);
    return false;
  }

  void walk_frames() {
    INTEGER16 fam = 0, frame = 0;
    for (kv_inq_first_frame_id(f_, &fam, &frame, status); in_range(frame) && !stop_;
         kv_inq_next_frame_id(f_, &frame, status))
      if (!deleted(frame)) one_frame(frame);
  }

  void one_frame(INTEGER16 frame) {
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f_, frame, &graphics, &propfam, status);
    // The frame drawn: one of its drawn parts must meet.
    if (!is("6") && live_meets(graphics, 0)) {
      bool child_meets = false;
      // The loop ends at the first drawn part that meets, since one is enough to take the frame.
      for (INTEGER16 c = tm_object_at(f_, graphics, status)->child1; in_range(c) && !child_meets;
           c = tm_object_at(f_, c, status)->following)
        child_meets = !deleted(c) && meets(c, 0);
      if (child_meets) {
        met();
        whole_frame(frame, graphics, propfam);
        candidate(graphics, 0);
        stop_here();
        return;
      }
    }
    // The frame's properties.
    if (!live_meets(propfam, 0)) return;
    if (w_.smash) {
      each_qualifying(propfam, 0);
    } else if (first_qualifying(propfam, 0) != 0) {
      met();
      const bool keep = !sel_ && w_.frame_props_unselect_keeps_props;
      // Passing 0 makes whole_frame skip the property family, so the properties stay selected
      // while the drawing, the frame's own children and the frame are cleared.
      whole_frame(frame, graphics, keep ? 0 : propfam);
      if (in_range(graphics)) candidate(graphics, 0);
      stop_here();
    }
  }

  const tm_area_walk_t& w_;
  char kind_;
  tm_file_index_t f_;
  bool sel_;
  // Highest object id, read once at construction; in_range relies on it to end the walks along the
  // following links.
  INTEGER16 n_;
  // Set once anything is taken, for clearing as well as selecting; it is the result of the walk.
  bool ok_ = false;
  bool stop_ = false;
  tm_base_candidates_t base_;
};

}  // namespace

bool tm_area_walk(const tm_area_walk_t* walk, tm_file_index_t file_index, tm_pointreal_t corner1,
                  tm_pointreal_t corner2) {
  // An unknown kind is refused before the pick aperture is changed.
  if (walk->kind < '1' || walk->kind > '7') return false;
  return AreaWalk(*walk, file_index).run(corner1, corner2);
}
