// ROTate and FLIp: the selection of the edited sheet turned by quarter turns
// or mirrored about the base point, rigidly (nothing stretches or
// reconnects), refused when the result would leave the page or touch what
// stays.
#include <string>

#include "handlers.h"
#include "selection_engine.h"
#include "symbols.h"
#include "nets.h"
#include "tm_undo.h"

namespace {

// Forwards to kv_show, so the message texts of this unit leave through one place.
void show(const std::string& s) {
  kv_show(s);
}

// The bytes of a record carry their own length. A negative length is taken as 0 and gives an empty
// string instead of a huge size after the cast.
std::string text_of(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

// Joins the words from index `from` up to n - 1, a blank after each one, the last included. The
// heads built from it therefore end in a blank, and the result is empty when `from` is not below
// n.
std::string words(INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s;
  for (int i = from; i < n; ++i) s += text_of(kw[i]) + " ";
  return s;
}

// A prefix test that respects case: "90" and "90.0" both begin with "90". The length is compared
// first so that a shorter word is never read past its end.
bool begins(const tm_string_record_t& w, const char* text) {
  const std::string t = text;
  return static_cast<size_t>(w.len) >= t.size() && std::string(w.char_, t.size()) == t;
}

// One transform of the selection: a rotation code 1 to 3, or a mirror.
struct Transform {
  bool flip;
  int code;       // rotation code
  bool vertical;  // mirror about the vertical line
  tm_pointreal_t base;

  // Maps a point about the base without changing any distance. With base (10,10) and p (13,10),
  // code 1 gives (10,7), code 2 gives (7,10) and code 3 gives (10,13); a vertical mirror gives
  // (7,10), a horizontal one leaves p in place. A mirror or a half turn applied twice gives p
  // back, which is why transform must not move a shared vertex twice.
  tm_pointreal_t point(tm_pointreal_t p) const {
    const INTEGER32 bx = base.x, by = base.y;
    if (flip)
      return vertical ? tm_pointreal_t{2 * bx - p.x, p.y} : tm_pointreal_t{p.x, 2 * by - p.y};
    switch (code) {
      case 1:
        return {bx + (p.y - by), by - (p.x - bx)};
      case 2:
        return {2 * bx - p.x, 2 * by - p.y};
      default:
        return {bx - (p.y - by), by + (p.x - bx)};
    }
  }
};

// Lines of a refusal: the head and the message lines.
struct Refusal {
  std::string head1;    // "# ROTate " + words, or "# FLIp " + direction
  std::string head2;    // the same with two blanks after the verb
  std::string nothing;  // the head of "Nothing Valid Selected"
  void one(const std::string& msg) const {
    show(head1);
    show(msg);
  }
  void two(const std::string& msg) const {
    show(head2);
    show(msg);
  }
};

// Takes the picked mark off the objects with ids 1 to the highest id of the file, whether deleted
// or not. The break at INT16_MAX stops the loop before the 16-bit counter would be stepped past
// its range.
void clear_picked(tm_file_index_t f) {
  const INTEGER16 n = tm_header_id_max(f, status);
  for (INTEGER16 id = 1; id >= 1 && id <= n; ++id) {
    tm_set_object_picked(f, id, false, status);
    if (id == INT16_MAX) break;
  }
}

bool live(tm_file_index_t f, INTEGER16 id) {
  return !tm_object_deleted(f, id, status);
}

// Reads the status bits of the object directly, so callers test the id range and liveness first.
bool selected(tm_file_index_t f, INTEGER16 id) {
  return (tm_object_at(f, id, status)->status & tm_status_selected) != 0;
}

// Follows instance, symbol, body and graphics property by id. An id outside 1 to n ends the walk
// with 0, which the caller reads as nothing to collide with.
INTEGER16 body_graphics(tm_file_index_t f, INTEGER16 inst) {
  const INTEGER16 n = tm_header_id_max(f, status);
  const INTEGER16 symb =
      reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status))->symbol;
  if (symb < 1 || symb > n) return 0;
  INTEGER16 body = 0, pinfam = 0, init = 0, graphics = 0, propfam = 0;
  kv_inq_symbol_child_id(f, symb, &body, &pinfam, &init, status);
  if (body >= 1 && body <= n) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
  return graphics >= 1 && graphics <= n ? graphics : 0;
}

// The instance owning a pin connection.
INTEGER16 instance_of_pin(tm_file_index_t f, INTEGER16 ppf) {
  INTEGER16 inst = 0;
  kv_instance_of_pin_id(f, ppf, &inst, status);
  return inst;
}

// Whether the selection may turn: the turned box stays on the page, no
// unselected instance body meets it, every pin of a selected instance joins
// a selected net, no unselected net meets it, every selected net ends only
// at pins of selected instances, and no frame is selected. False after the
// refusal lines.
bool checks(tm_file_index_t f, const Refusal& r, const tm_boundsreal_t& box, bool rotate) {
  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(f, &page, status);
  // Touching the page edge is allowed; a box is refused only when it goes beyond 0 or the page
  // dimension.
  if (box.xmin < 0 || box.xmax > page.x || box.ymin < 0 || box.ymax > page.y) {
    r.two("# !! Error : Object(s) would be outside of Page ? ");
    return false;
  }
  const INTEGER16 nmax = tm_header_id_max(f, status);
  // Ids run from 1 to nmax. An id outside that range, such as 0, is how the walks below come to
  // their end.
  auto in_range = [&](INTEGER16 id) { return id >= 1 && id <= nmax; };
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status)) {
    if (!live(f, inst)) continue;
    // What stays in place is tested as an obstacle. An instance without body graphics has nothing
    // to meet and is passed over.
    if (!selected(f, inst)) {
      const INTEGER16 g = body_graphics(f, inst);
      if (g != 0 && tm_obj_intersect_pick_aperture(f, g, inst, status)) {
        r.two(rotate ? "# !! Error : Instance would Overlap with net or Instance "
                     : "# !! Error : Instance would Overlap with Net or Instance ");
        return false;
      }
      continue;
    }
    // From here the instance is a selected one. Its pins are walked by two ids that advance
    // together, the pin and the connection object that holds the net id.
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    for (; in_range(pin) && in_range(ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (!live(f, ppf)) continue;
      const INTEGER16 net =
          reinterpret_cast<tm_object_pinpropfam_rec_t*>(tm_object_at(f, ppf, status))->net;
      // A net id out of range counts like an unselected net and refuses the command as well.
      if (in_range(net) && selected(f, net)) continue;
      r.two("# !! Error : Object(s) would Overlap : because --> a pin ");
      show("# !! of a selected Instance is connected a NO-Selected net ");
      return false;
    }
  }
  INTEGER16 net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(net); kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net)) continue;
    const bool sel = selected(f, net);
    INTEGER16 seg = 0;
    tm_inq_first_net_segment_id(f, net, &seg, status);
    for (; in_range(seg); tm_inq_next_net_segment_id(f, &seg, status)) {
      if (!live(f, seg)) continue;
      // An unselected net is an obstacle, tested segment by segment. A selected one moves, so its
      // segments go on to the test of their ends instead.
      if (!sel) {
        if (tm_obj_intersect_pick_aperture(f, seg, 0, status)) {
          r.two("# !! Error : Net would Overlap with Net or Instance ");
          return false;
        }
        continue;
      }
      auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
      // An end is either a pin connection or another vertex, and only pin connections need an
      // owner. If the owner stayed while the net turned, the segment would come off its pin, so an
      // unselected or unknown owner refuses.
      for (INTEGER16 e : {s->vertex1, s->vertex2}) {
        if (!in_range(e) || tm_object_at(f, e, status)->object_type != tm_type_pinpropfam) continue;
        const INTEGER16 owner = instance_of_pin(f, e);
        if (in_range(owner) && selected(f, owner)) continue;
        r.two("# !! Error : Object(s) would Overlap : because --> a Selected net");
        show("# !! is connected to a pin of a NO selected Instance ");
        return false;
      }
    }
  }
  // transform walks instances and nets but no frames, so a selected frame would be left behind
  // while the rest turned.
  INTEGER16 frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; in_range(frame); kv_inq_next_frame_id(f, &frame, status)) {
    if (!live(f, frame) || !selected(f, frame)) continue;
    r.two(rotate ? "# !! Error : You should not ROTATE  a Frame . "
                 : "# !! Error : You should not Flip a Frame . ");
    return false;
  }
  return true;
}

// Logs the move, then makes it. The record just put is the current one of the log, and the old
// origin has to be copied into it before it is overwritten. With no log started the object still
// moves.
void move_origin(tm_file_index_t f, INTEGER16 id, tm_pointreal_t to) {
  tm_object_gene_rec_t* g = tm_object_at(f, id, status);
  tm_undo_put_object(f, id, tm_undo_moved);
  if (tm_vext.ptrto_undo_start != nullptr) {
    tm_vext.ptrto_undo_cur->UU.U1.old_point = g->origin;
    tm_vext.ptrto_undo_cur->UU.U1.new_point = to;
  }
  g->origin = to;
}

// Turns the selection: the selected instances (rotation, flip and origin),
// then the ends and properties of the selected nets, each step in the undo
// log; answers whether anything was transformed.
bool transform(tm_file_index_t f, const Transform& t) {
  const INTEGER16 nmax = tm_header_id_max(f, status);
  auto in_range = [&](INTEGER16 id) { return id >= 1 && id <= nmax; };
  bool done = false;
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status)) {
    if (!live(f, inst) || !selected(f, inst)) continue;
    auto* ir = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, inst, status));
    if (ir->rotate < 0 || ir->rotate > 3) {
      tm_debug(" KV_ROTATE_FLIP : inst rotate invalid : %d\n", ir->rotate);
      tm_set_status(tm_code_coordonate_conversion_overflow, status);
    }
    int rot = ir->rotate;
    bool fl = ir->fliph;
    if (!t.flip) {
      // A flipped instance acts as turned first and mirrored second, so a further turn of the
      // sheet counts backwards in its own rotation: rotation 0 with code 1 becomes 3 when flipped
      // and 1 when not. The 4 is added because % would keep a negative sign.
      rot = fl ? (rot - t.code + 4) % 4 : (rot + t.code) % 4;
    } else {
      // A vertical mirror equals a horizontal one plus a half turn. An unflipped instance at
      // rotation 1 becomes flipped at 3; the horizontal mirror keeps 1 and just toggles the flag.
      if (t.vertical) rot = (rot + 2) % 4;
      fl = !fl;
    }
    // Computed from the old origin, ahead of the undo record that needs both points and of the
    // writes that replace the old state.
    const tm_pointreal_t to = t.point(ir->gene.origin);
    tm_undo_put_object(f, inst, tm_undo_inst_rotate);
    if (tm_vext.ptrto_undo_start != nullptr) {
      auto& u = tm_vext.ptrto_undo_cur->UU.U1;
      u.old_rotate = ir->rotate;
      u.new_rotate = static_cast<INTEGER16>(rot);
      // The "fixed" pair of the record carries the flip flag here.
      u.old_fixed = ir->fliph;
      u.new_fixed = fl;
      u.old_point = ir->gene.origin;
      u.new_point = to;
    }
    ir->rotate = static_cast<int8_t>(rot);
    ir->fliph = fl;
    ir->gene.origin = to;
    done = true;
  }
  INTEGER16 net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(net); kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net) || !selected(f, net)) continue;
    // Visits the live ends of the live segments of this net. A vertex where several segments meet
    // is visited once for each of them, so `fn` has to cope with repeats.
    auto each_end = [&](auto fn) {
      INTEGER16 seg = 0;
      tm_inq_first_net_segment_id(f, net, &seg, status);
      for (; in_range(seg); tm_inq_next_net_segment_id(f, &seg, status)) {
        if (!live(f, seg)) continue;
        auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
        for (INTEGER16 e : {s->vertex1, s->vertex2})
          if (in_range(e) && live(f, e)) fn(e);
      }
    };
    // The picked flag serves as the "already moved" mark of the next pass, so marks left from
    // elsewhere must go first or their vertices would be skipped.
    each_end([&](INTEGER16 e) { tm_set_object_picked(f, e, false, status); });
    each_end([&](INTEGER16 e) {
      tm_object_gene_rec_t* g = tm_object_at(f, e, status);
      // Pin connections are left out, as their selected instance has been placed above. The mark
      // keeps a shared vertex from moving twice: mirrored about x = 10, a vertex at 13 would go to
      // 7 and then back to 13.
      if (g->object_type != tm_type_vertex_2d || (g->status & tm_status_picked) != 0) return;
      tm_set_object_picked(f, e, true, status);
      move_origin(f, e, t.point(g->origin));
    });
    INTEGER16 prop = 0;
    tm_inq_first_net_property_id(f, net, &prop, status);
    for (; in_range(prop); tm_inq_next_net_property_id(f, &prop, status)) {
      if (!live(f, prop)) continue;
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, prop, status));
      // A mirror changes the origin of a property and leaves its rotation alone. A turn adds the
      // code modulo 4, so 3 with code 2 gives 1, and puts two undo records: this one and that of
      // move_origin.
      if (!t.flip) {
        const INTEGER16 r = static_cast<INTEGER16>((p->rotate + t.code) % 4);
        tm_undo_put_object(f, prop, tm_undo_prop_rotate);
        if (tm_vext.ptrto_undo_start != nullptr) {
          tm_vext.ptrto_undo_cur->UU.U1.old_rotate = p->rotate;
          tm_vext.ptrto_undo_cur->UU.U1.new_rotate = r;
        }
        p->rotate = static_cast<int8_t>(r);
        tm_property_compute_newbounds(&p->gene, p, status);
      }
      move_origin(f, prop, t.point(p->gene.origin));
      // The earlier bounds were worked out at the old origin, so they are taken again after the
      // move.
      if (!t.flip) tm_property_compute_newbounds(&p->gene, p, status);
    }
    each_end([&](INTEGER16 e) { tm_set_object_picked(f, e, false, status); });
    // The net box depends on the vertices and properties just moved, so it is computed last.
    kv_compute_set_new_net_bounds(f, net, status);
    done = true;
  }
  if (t.flip) {
    // A second pass, as these bounds rest on the flags and origins written by the first one.
    kv_inq_first_inst_id(f, &fam, &inst, status);
    for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status))
      if (live(f, inst) && selected(f, inst)) kv_compute_set_new_inst_bounds(f, inst, status);
  }
  return done;
}

// Runs both commands in a fixed order: box query, checks, transform. The query comes first because
// it gives the turned box and sets the aperture that checks uses. Whatever the outcome, the picked
// marks are cleared and the page is refreshed at the end.
void run(INTEGER16 n, tm_string_record_t* kw, const Transform& t, const Refusal& r, bool rotate) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  // The step is opened before the outcome is known, so a refused command opens one too.
  // kv_unsaved_edits does not count step records as edits.
  tm_undo_define_new_step();
  clear_picked(f);
  bool ok = false;
  tm_boundsreal_t box{0, 0, 0, 0};
  if (rotate)
    kv_find_bounds_selobject_rot(f, t.base, static_cast<INTEGER16>(t.code), &ok, &box);
  else
    kv_find_bounds_selobject_flip(f, t.base, t.vertical, &ok, &box);
  bool success = false;
  if (!ok) {
    show(r.nothing);
    show("# !! Error : Nothing Valid Selected ? ");
  } else if (checks(f, r, box, rotate)) {
    if (transform(f, t)) {
      // The list of vertices and segments describes the places before the transform, so it is
      // emptied and built again from the file.
      tm_empty_vertex_segment_list();
      tm_init_vertex_segment_list(f, status);
      success = true;
    } else {
      r.one("# !! Error : Nothing Valid selected  ");
    }
  }
  // Accepted commands are echoed with a leading blank, refused ones with "#". For a flip, dropping
  // the first character turns "# FLIp  Vertically " into " FLIp  Vertically ".
  if (success) show(rotate ? " ROTATE  " + words(n, kw, 1) : r.head2.substr(1));
  clear_picked(f);
  kv_update_current_page();
}

}  // namespace

// Expects the verb and one angle, so n must be 2 before kw[1] is read. The angle is matched by its
// leading characters and not converted to a number.
void kv_rotate_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string w = words(n, kw, 1);
  if (n != 2) {
    show("# ROTate " + w);
    show(nb_par_invalid);
    return;
  }
  const tm_string_record_t& a = kw[1];
  const std::string quoted = "\"" + text_of(a) + "\" ";
  // 0 means that no angle was recognised, since the accepted ones give 1 to 3.
  int code = 0;
  if (begins(a, "0")) {
    show("# ROTate " + w);
    show("# !! Warning :  No-operation : --> orientation : " + quoted);
    return;
  }
  // The prefixes differ from their first character on, so the order of the tests does not matter.
  // "-90" and "270" are the same turn, code 3.
  if (begins(a, "90"))
    code = 1;
  else if (begins(a, "180"))
    code = 2;
  else if (begins(a, "270") || begins(a, "-90"))
    code = 3;
  if (code == 0) {
    show("# ROTate " + w);
    show("# !! Error : new orientation invalid : " + quoted);
    return;
  }
  run(n, kw, Transform{false, code, false, tm_vext.base_point},
      Refusal{"# ROTate " + w, "# ROTate  " + w, "# ROTate " + w}, true);
}

void kv_flip_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 2) {
    show("# FLIp " + words(n, kw, 1));
    show(nb_par_invalid);
    return;
  }
  // Only the first letter decides. A word that does not start with v or V, an empty one included,
  // gives the horizontal mirror.
  const bool vertical = kw[1].len > 0 && (kw[1].char_[0] == 'v' || kw[1].char_[0] == 'V');
  const std::string dir = vertical ? "Vertically " : "Horizontally ";
  run(n, kw, Transform{true, 0, vertical, tm_vext.base_point},
      Refusal{"# FLIp " + dir, "# FLIp  " + dir, "# FLIp  " + dir}, false);
}
