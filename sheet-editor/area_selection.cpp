// Area selection: the objects of one kind that a rectangle meets are marked
// (or cleared) through the selected bit, which the undo log records.
#include "selection_engine.h"

#include <cstdlib>

#include "kolv5.h"

void kv_base_candidates_t::add(tm_pointreal_t p) {
  const int64_t sum = static_cast<int64_t>(p.x) + p.y;
  const int64_t cur = static_cast<int64_t>(tm_vext.base_point.x) + tm_vext.base_point.y;
  if (any && sum >= cur) return;
  tm_round_snap(p, &tm_vext.base_point);
  any = true;
}

bool kv_property_visible(tm_file_index_t f, INTEGER16 prop_id) {
  return (tm_object_at(f, prop_id, status)->status & tm_status_unvisible) == 0;
}

void kv_unselect_frame_prim(tm_file_index_t f, INTEGER16 frame_id) {
  INTEGER16 graphics = 0, propfam = 0;
  kv_inq_graphics_property_id(f, frame_id, &graphics, &propfam, status);
  const INTEGER16 n = tm_header_id_max(f, status);
  if (graphics >= 1 && graphics <= n) tm_set_child_unselected(f, graphics, status);
  if (propfam >= 1 && propfam <= n) tm_set_child_unselected(f, propfam, status);
  tm_set_child_unselected(f, frame_id, status);
  tm_set_object_selected(f, frame_id, false, status);
}

namespace {

// One call of the area walk. `sel` tells select from unselect; everything the
// two share lives here, the differences are spelled out at their steps.
class AreaWalk {
 public:
  AreaWalk(char kind, tm_file_index_t f, bool sel)
      : kind_(kind), f_(f), sel_(sel), n_(tm_header_id_max(f, status)) {}

  bool run(tm_pointreal_t p1, tm_pointreal_t p2) {
    set_aperture(p1, p2);
    walk_instances();
    if (!stop_) walk_nets();
    if (!stop_) walk_frames();
    return ok_;
  }

 private:
  bool is(char k) const { return kind_ == k; }
  bool first() const { return kind_ == '7'; }
  bool in_range(INTEGER16 id) const { return id >= 1 && id <= n_; }
  bool deleted(INTEGER16 id) const { return tm_object_deleted(f_, id, status); }
  bool meets(INTEGER16 id, INTEGER16 inst) const {
    return tm_obj_intersect_pick_aperture(f_, id, inst, status);
  }
  tm_pointreal_t origin(INTEGER16 id, INTEGER16 inst) const {
    tm_pointreal_t o{0, 0};
    tm_object_abs_origin(f_, id, inst, &o, status);
    return o;
  }
  void candidate(INTEGER16 id, INTEGER16 inst) {
    if (sel_) base_.add(origin(id, inst));
  }
  void mark(INTEGER16 id) { tm_set_object_selected(f_, id, sel_, status); }
  void mark_children(INTEGER16 id) {
    if (sel_)
      tm_set_child_selected(f_, id, status);
    else
      tm_set_child_unselected(f_, id, status);
  }
  // A child property qualifies when it meets and is not deleted; to be
  // selected it must also be visible.
  bool qualifies(INTEGER16 prop, INTEGER16 inst) const {
    if (deleted(prop) || !meets(prop, inst)) return false;
    return !sel_ || kv_property_visible(f_, prop);
  }
  INTEGER16 first_qualifying(INTEGER16 fam, INTEGER16 inst) const {
    for (INTEGER16 c = tm_object_at(f_, fam, status)->child1; in_range(c);
         c = tm_object_at(f_, c, status)->following)
      if (qualifies(c, inst)) return c;
    return 0;
  }
  // Marks every qualifying child of a property family; with FIrst the walk
  // stops at the first. Answers whether any child qualified.
  bool each_qualifying(INTEGER16 fam, INTEGER16 inst, bool first_stops) {
    bool any = false;
    for (INTEGER16 c = tm_object_at(f_, fam, status)->child1; in_range(c);
         c = tm_object_at(f_, c, status)->following) {
      if (!qualifies(c, inst)) continue;
      any = true;
      ok_ = true;
      mark(c);
      candidate(c, inst);
      if (first_stops && first()) {
        stop_ = true;
        return true;
      }
    }
    return any;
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
  void whole_frame(INTEGER16 frame) {
    if (sel_)
      kv_select_frame_prim(f_, frame);
    else
      kv_unselect_frame_prim(f_, frame);
  }
  // A pin of an instance: its pin-property family and that family's children.
  void pin_mark(INTEGER16 ppf) {
    mark_children(ppf);
    mark(ppf);
  }
  void met() { ok_ = true; }
  bool stop_here() {
    if (first()) stop_ = true;
    return stop_;
  }

  void set_aperture(tm_pointreal_t p1, tm_pointreal_t p2) {
    const tm_pointreal_t c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    const INTEGER32 margin = sel_ ? 2 * tm_vext.dim_pin : 0;
    const tm_pointreal_t s{std::abs(p1.x - p2.x) / 2 + margin, std::abs(p1.y - p2.y) / 2 + margin};
    tm_pick_set_center(c, status);
    tm_check(status);
    tm_pick_set_size(s, status);
    tm_check(status);
  }

  void walk_instances() {
    INTEGER16 fam = 0, inst = 0;
    kv_inq_first_inst_id(f_, &fam, &inst, status);
    while (in_range(inst) && !stop_) {
      if (!deleted(inst)) one_instance(inst);
      if (stop_) return;
      kv_inq_next_inst_id(f_, &inst, status);
    }
  }

  // Steps A to D for one instance.
  void one_instance(INTEGER16 inst) {
    auto* ir = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f_, inst, status));
    const INTEGER16 symb = ir->symbol;
    if (!in_range(symb)) {
      tm_debug(
          sel_ ? " KV_SELECT_AREA  : symbol_id : %d\n" : " KV_UNSELECT_AREA  : symbol_id : %d\n",
          symb);
      tm_set_status(tm_code_object_id_invalid, status);
    }
    INTEGER16 body = 0, spinfam = 0, init = 0;
    kv_inq_symbol_child_id(f_, symb, &body, &spinfam, &init, status);
    INTEGER16 graphics = 0, propfam = 0;
    if (in_range(body)) kv_inq_graphics_property_id(f_, body, &graphics, &propfam, status);
    const bool smash = kv_pext.smash_done;
    const bool body_kinds = is('1') || is('2') || is('7');
    const bool prop_kinds = body_kinds || is('6');

    // A: the body.
    if (body_kinds && in_range(graphics) && !deleted(graphics) && meets(graphics, inst)) {
      met();
      candidate(graphics, inst);
      if (!smash) {
        whole_inst(inst);
        stop_here();
        return;
      }
      INTEGER16 bpf = 0, ipinfam = 0;
      kv_inq_inst_child_id(f_, inst, &bpf, &ipinfam, status);
      mark(inst);
      if (in_range(bpf)) {
        mark(bpf);
        mark_children(bpf);
      }
    }

    // B: the symbol's own properties.
    if (prop_kinds && in_range(propfam) && !deleted(propfam) && meets(propfam, inst)) {
      if (smash) {
        each_qualifying(propfam, inst, true);
        if (stop_) return;
      } else if (first_qualifying(propfam, inst) != 0) {
        met();
        whole_inst(inst);
        candidate(graphics, inst);
        stop_here();
        return;
      }
    }

    // C: the instance's own properties.
    INTEGER16 bpf = 0, ipinfam = 0;
    kv_inq_inst_child_id(f_, inst, &bpf, &ipinfam, status);
    if (prop_kinds && in_range(bpf) && !deleted(bpf) && meets(bpf, 0)) {
      if (smash) {
        each_qualifying(bpf, 0, true);
        if (stop_) return;
      } else if (first_qualifying(bpf, 0) != 0) {
        met();
        mark_children(bpf);
        mark(bpf);
        if (sel_) mark(inst);
        candidate(bpf, 0);
        if (stop_here()) return;
      }
    }

    // D: the pins.
    if (!(is('1') || is('4') || is('6') || is('7'))) return;
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f_, inst, &pin, &ppf, status);
    while (in_range(ppf) && in_range(pin)) {
      if (!deleted(ppf)) {
        one_pin(inst, pin, ppf, smash);
        if (stop_) return;
      }
      kv_inq_inst_next_pin_id(f_, &pin, &ppf, status);
    }
  }

  void one_pin(INTEGER16 inst, INTEGER16 pin, INTEGER16 ppf, bool smash) {
    bool marked = false;
    // D1: the symbol pin seen through the instance.
    if (!is('6') && meets(pin, inst)) {
      met();
      pin_mark(ppf);
      if (!sel_) {
        mark_children(pin);
        mark(pin);
        stop_here();
        return;
      }
      candidate(ppf, inst);
      if (stop_here()) return;
      marked = true;
    }
    // D2: the symbol pin's own properties.
    if (smash) {
      each_qualifying(pin, inst, true);
      if (stop_) return;
    } else if (INTEGER16 c = first_qualifying(pin, inst); c != 0) {
      met();
      if (sel_) {
        if (!marked) pin_mark(ppf);
        candidate(c, inst);
      } else {
        mark_children(pin);
        mark(pin);
      }
      stop_here();
      return;
    }
    // D3: the pin-property family's properties.
    if (smash) {
      each_qualifying(ppf, 0, true);
    } else if (INTEGER16 c = first_qualifying(ppf, 0); c != 0 && !marked) {
      met();
      pin_mark(ppf);
      candidate(c, 0);
      stop_here();
    }
  }

  void walk_nets() {
    if (!(is('1') || is('3') || is('4') || is('6') || is('7'))) return;
    INTEGER16 fam = 0, net = 0;
    kv_inq_first_net_id(f_, &fam, &net, status);
    while (in_range(net) && !stop_) {
      if (!deleted(net)) one_net(net);
      if (stop_) return;
      kv_inq_next_net_id(f_, &net, status);
    }
  }

  void one_net(INTEGER16 net) {
    const bool smash = kv_pext.smash_done;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f_, net, &graphics, &propfam, status);
    // E1: vertices.
    if (!is('6') && in_range(graphics) && !deleted(graphics) && meets(graphics, 0)) {
      for (INTEGER16 s = tm_object_at(f_, graphics, status)->child1; in_range(s);
           s = tm_object_at(f_, s, status)->following) {
        if (deleted(s)) continue;
        auto* seg = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f_, s, status));
        if (!in_range(seg->vertex1) || deleted(seg->vertex1)) continue;
        if (vertex_hit(net, seg->vertex1)) return;
        if (!in_range(seg->vertex2)) {
          tm_debug(" TM_SELECT : vertex2  invalid : %d\n", seg->vertex2);
          continue;
        }
        if (vertex_hit(net, seg->vertex2)) return;
      }
    }
    // E2: the net's properties.
    INTEGER16 prop = 0;
    tm_inq_first_net_property_id(f_, net, &prop, status);
    for (; in_range(prop); tm_inq_next_net_property_id(f_, &prop, status)) {
      if (!qualifies(prop, 0)) continue;
      met();
      candidate(prop, 0);
      if (!smash) {
        whole_net(net);
        if (sel_) stop_here();
        return;
      }
      mark(prop);
      if (sel_ && stop_here()) return;
    }
  }

  // One end of a segment; answers whether the walk leaves the net.
  bool vertex_hit(INTEGER16 net, INTEGER16 end) {
    tm_object_gene_rec_t* g = tm_object_at(f_, end, status);
    if (tm_gene_deleted(g) || g->object_type != tm_type_vertex_2d || !meets(end, 0)) return false;
    met();
    candidate(end, 0);
    if (is('1') || is('3')) {
      whole_net(net);
      return true;
    }
    mark(end);
    if (!sel_) tm_set_object_selected(f_, net, false, status);
    return false;
  }

  void walk_frames() {
    if (!(is('1') || is('5') || is('6') || is('7'))) return;
    INTEGER16 fam = 0, frame = 0;
    kv_inq_first_frame_id(f_, &fam, &frame, status);
    while (in_range(frame) && !stop_) {
      if (!deleted(frame)) one_frame(frame);
      if (stop_) return;
      kv_inq_next_frame_id(f_, &frame, status);
    }
  }

  void one_frame(INTEGER16 frame) {
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f_, frame, &graphics, &propfam, status);
    // F1: the drawing of the frame.
    if (!is('6') && in_range(graphics) && !deleted(graphics) && meets(graphics, 0)) {
      bool child_meets = false;
      for (INTEGER16 c = tm_object_at(f_, graphics, status)->child1; in_range(c) && !child_meets;
           c = tm_object_at(f_, c, status)->following)
        child_meets = !deleted(c) && meets(c, 0);
      if (child_meets) {
        met();
        whole_frame(frame);
        candidate(graphics, 0);
        stop_here();
        return;
      }
    }
    // F2: the frame's properties.
    if (in_range(propfam) && !deleted(propfam) && meets(propfam, 0)) {
      if (kv_pext.smash_done) {
        each_qualifying(propfam, 0, true);
      } else if (first_qualifying(propfam, 0) != 0) {
        met();
        whole_frame(frame);
        if (in_range(graphics)) candidate(graphics, 0);
        stop_here();
      }
    }
  }

  char kind_;
  tm_file_index_t f_;
  bool sel_;
  INTEGER16 n_;
  bool ok_ = false;
  bool stop_ = false;
  kv_base_candidates_t base_;
};

bool valid_kind(char k) {
  return k >= '1' && k <= '7';
}

}  // namespace

void kv_select_area(char ftype, tm_file_index_t f, tm_pointreal_t ptaux1, tm_pointreal_t ptaux2,
                    bool* select_ok) {
  *select_ok = false;
  if (!valid_kind(ftype)) return;
  AreaWalk walk(ftype, f, true);
  *select_ok = walk.run(ptaux1, ptaux2);
}

void kv_unselect_area(char ftype, tm_file_index_t f, tm_pointreal_t ptaux1, tm_pointreal_t ptaux2,
                      bool* unselect_ok) {
  *unselect_ok = false;
  if (!valid_kind(ftype)) return;
  AreaWalk walk(ftype, f, false);
  *unselect_ok = walk.run(ptaux1, ptaux2);
}
