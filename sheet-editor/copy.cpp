// COPy: the selected instances, wiring and frames of the edited sheet or of
// the sheet shown on the CONTEXT page, copied into the edited sheet so that
// the base point lands on the target point; the copies are joined to the
// wiring they land on. One undo step holds the whole copy.
#include "objects.h"
#include "copy.h"

#include <map>
#include <string>
#include <vector>

#include "handlers.h"
#include "selection_engine.h"
#include "symbols.h"
#include "nets.h"
#include "net_joins.h"
#include "tm_geometry.h"
#include "tm_undo.h"

namespace {

using kv_objects::at;
using kv_objects::gene;
using kv_objects::id_max;
using kv_objects::in_range;

// The range test comes first, so an id of 0, which the records use for "none", counts as not live
// and never reaches tm_object_deleted.
bool live(tm_file_index_t f, INTEGER16 id) {
  return in_range(f, id) && !tm_object_deleted(f, id, status);
}

// Reads the record straight through `at` with no range test of its own, so callers pass an id they
// have already found to lie in the file.
bool flag(tm_file_index_t f, INTEGER16 id, INTEGER16 bit) {
  return (at(f, id)->status & bit) != 0;
}

bool selected(tm_file_index_t f, INTEGER16 id) {
  return flag(f, id, tm_status_selected);
}

bool picked(tm_file_index_t f, INTEGER16 id) {
  return flag(f, id, tm_status_picked);
}

// Writes only on a change of state, so the completion passes can select the same segment or end
// again and again without a further write.
void select(tm_file_index_t f, INTEGER16 id, bool on) {
  if (selected(f, id) != on) tm_set_object_selected(f, id, on, status);
}

void pick(tm_file_index_t f, INTEGER16 id, bool on = true) {
  tm_set_object_picked(f, id, on, status);
}

// For broken data, not for user errors, which go through `refuse`. The code handed over must be
// one on which tm_set_status does not return: running on past it is undefined behaviour, and the
// callers carry on as if the bad id could not occur.
[[noreturn]] void fatal(INTEGER16 code) {
  tm_set_status(code, status);
  __builtin_unreachable();
}

// The cast checks nothing. The caller must know the object's type, or test object_type first as
// check_and_complete does for nets.
template <typename R>
R* as(tm_file_index_t f, INTEGER16 id) {
  return reinterpret_cast<R*>(at(f, id));
}

void clear_picked(tm_file_index_t f) {
  const INTEGER16 n = id_max(f);
  // An INTEGER16 counter cannot step past INT16_MAX: with n = 32767 the test `id <= n` would hold
  // for every id, so the loop leaves before the increment can wrap.
  for (INTEGER16 id = 1; id >= 1 && id <= n; ++id) {
    if (picked(f, id)) pick(f, id, false);
    if (id == INT16_MAX) break;
  }
}

void open_obj(tm_file_index_t f, INTEGER16 id) {
  INTEGER16 type = 0;
  tm_object_open(f, id, &type, status);
}

void close_obj(tm_file_index_t f, INTEGER16 id) {
  tm_object_close(f, id, status);
}

// Copies object `id` of slot fs as the last child of `father` (slot ft).
INTEGER16 copy_under(tm_file_index_t fs, INTEGER16 id, tm_file_index_t ft, INTEGER16 father,
                     tm_pointreal_t origin) {
  // The father has to be open while the copy is made, since that is what places the new object
  // below it; it is closed again before the new id is returned.
  open_obj(ft, father);
  INTEGER16 made = 0;
  tm_object_copy(fs, id, origin, ft, &made, status);
  close_obj(ft, father);
  return made;
}

// Lists of the families' members, taken before the walk changes them.
template <typename First, typename Next>
std::vector<INTEGER16> members(tm_file_index_t f, First first, Next next) {
  // The ids are gathered in chain order and include deleted objects, so each caller tests `live`
  // itself. Working from this list lets the caller create or delete members without disturbing its
  // own loop. An empty family gives an empty list.
  std::vector<INTEGER16> out;
  INTEGER16 fam = 0, id = 0;
  first(f, &fam, &id, status);
  for (; in_range(f, id); next(f, &id, status)) out.push_back(id);
  return out;
}

std::vector<INTEGER16> instances(tm_file_index_t f) {
  return members(f, kv_inq_first_inst_id, kv_inq_next_inst_id);
}
std::vector<INTEGER16> nets(tm_file_index_t f) {
  return members(f, kv_inq_first_net_id, kv_inq_next_net_id);
}
std::vector<INTEGER16> vertices(tm_file_index_t f) {
  return members(f, kv_inq_first_vertex_id, kv_inq_next_vertex_id);
}
std::vector<INTEGER16> frames(tm_file_index_t f) {
  return members(f, kv_inq_first_frame_id, kv_inq_next_frame_id);
}

std::vector<INTEGER16> live_segments(tm_file_index_t f, INTEGER16 net) {
  std::vector<INTEGER16> out;
  INTEGER16 s = 0;
  tm_inq_first_net_segment_id(f, net, &s, status);
  for (; in_range(f, s); tm_inq_next_net_segment_id(f, &s, status))
    if (live(f, s)) out.push_back(s);
  return out;
}

tm_object_segment_rec_t* seg(tm_file_index_t f, INTEGER16 id) {
  return as<tm_object_segment_rec_t>(f, id);
}

bool is_pin(tm_file_index_t f, INTEGER16 id) {
  return at(f, id)->object_type == tm_type_pinpropfam;
}

bool is_vertex(tm_file_index_t f, INTEGER16 id) {
  return at(f, id)->object_type == tm_type_vertex_2d;
}

// An end of a segment, checked to lie in the file.
INTEGER16 end_checked(tm_file_index_t f, INTEGER16 e, const char* which) {
  // Tests the range only. A deleted end passes, and callers that care test `live` as well.
  if (!in_range(f, e)) {
    tm_debug(" KV_COPY_CMD : segment end %s outside of file : %d\n", which, e);
    fatal(tm_code_object_id_invalid);
  }
  return e;
}

// The pin connections of an instance paired with its symbol's pins.
std::vector<INTEGER16> pin_connections(tm_file_index_t f, INTEGER16 inst) {
  std::vector<INTEGER16> out;
  // Pin and connection advance together, and the walk stops when either chain runs out. Deleted
  // connections are listed too, which copy_instance relies on to keep the pairing.
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
  for (; in_range(f, pin) && in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status))
    out.push_back(ppf);
  return out;
}

// An instance without a live symbol has neither body nor pins to work with, so this ends the
// command instead of returning 0.
INTEGER16 symbol_of(tm_file_index_t f, INTEGER16 inst) {
  const INTEGER16 s = as<tm_object_instance_rec_t>(f, inst)->symbol;
  if (!live(f, s)) {
    tm_debug(" KV_COPY_CMD : symbol_id : %d   obj_inst_id : %d\n", s, inst);
    fatal(tm_code_object_id_invalid);
  }
  return s;
}

// The body graphics of an instance's symbol; 0 when it has none.
INTEGER16 body_graphics(tm_file_index_t f, INTEGER16 inst) {
  // All ids start at 0, so when the symbol has no body the second inquiry is skipped and the
  // result falls through to 0.
  INTEGER16 body = 0, pinfam = 0, init = 0, graphics = 0, propfam = 0;
  kv_inq_symbol_child_id(f, symbol_of(f, inst), &body, &pinfam, &init, status);
  if (in_range(f, body)) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
  return in_range(f, graphics) ? graphics : 0;
}

tm_boundsreal_t moved(const tm_boundsreal_t& b, tm_pointreal_t d) {
  return {b.xmin + d.x, b.ymin + d.y, b.xmax + d.x, b.ymax + d.y};
}

// Strict comparison: a box of a single point, with equal sides, is not empty. inst_boxes depends
// on this to add pins as point boxes.
bool empty(const tm_boundsreal_t& b) {
  return b.xmin > b.xmax || b.ymin > b.ymax;
}

void widen(tm_boundsreal_t* b, const tm_boundsreal_t& c) {
  // An empty box has its sides reversed, and merging them would spoil a good box, so it is passed
  // over.
  if (empty(c)) return;
  if (c.xmin < b->xmin) b->xmin = c.xmin;
  if (c.ymin < b->ymin) b->ymin = c.ymin;
  if (c.xmax > b->xmax) b->xmax = c.xmax;
  if (c.ymax > b->ymax) b->ymax = c.ymax;
}

// Start value for `widen`: the minimum sides have to lie above real coordinates and the maximum
// sides below them, so that the first box merged in replaces all four.
constexpr tm_boundsreal_t empty_box = {tm_bounds_empty_min, tm_bounds_empty_min,
                                       tm_bounds_empty_max, tm_bounds_empty_max};

// Where the copy of an instance lies: its symbol's body box, and the
// footprint that also holds every pin and the symbol's pin family seen
// through the instance (a pin off the page would get a stub net there).
struct InstBoxes {
  tm_boundsreal_t body = empty_box;
  tm_boundsreal_t footprint = empty_box;
};

// Both boxes are in sheet coordinates at the source place; check_and_complete adds the
// displacement. A symbol without body graphics leaves `body` empty while its pins can still fill
// `footprint`.
InstBoxes inst_boxes(tm_file_index_t f, INTEGER16 inst) {
  InstBoxes b;
  tm_pointreal_t o{0, 0};
  const INTEGER16 g = body_graphics(f, inst);
  if (g != 0 && !empty(at(f, g)->bounds)) {
    tm_object_abs_origin_bounds(f, g, inst, &o, &b.body, status);
    widen(&b.footprint, b.body);
  }
  INTEGER16 body = 0, pinfam = 0, init = 0;
  kv_inq_symbol_child_id(f, symbol_of(f, inst), &body, &pinfam, &init, status);
  // The pin family belongs to the symbol, so its bounds are taken as seen through this instance
  // before they join the footprint.
  if (in_range(f, pinfam) && !empty(at(f, pinfam)->bounds)) {
    tm_boundsreal_t pb = empty_box;
    tm_object_abs_origin_bounds(f, pinfam, inst, &o, &pb, status);
    widen(&b.footprint, pb);
  }
  for (INTEGER16 p : pin_connections(f, inst)) {
    if (!live(f, p)) continue;
    tm_pointreal_t q{0, 0};
    tm_pin_abs_origin(f, p, &q, status);
    // A pin enters as a box of no size: a pin at (40, 70) widens a footprint ending at x = 30 to x
    // = 40.
    widen(&b.footprint, {q.x, q.y, q.x, q.y});
  }
  return b;
}

bool box_outside(const tm_boundsreal_t& b, tm_pointreal_t page) {
  // An empty footprint has nothing that could leave the page and counts as inside. The page edges
  // belong to the page: with page.x = 1000 a box ending at 1000 is accepted and one ending at 1001
  // is not.
  if (b.xmin > b.xmax) return false;
  return b.xmax > page.x || b.ymax > page.y || b.xmin < 0 || b.ymin < 0;
}

bool point_outside(tm_pointreal_t p, tm_pointreal_t page) {
  return p.x < 0 || p.y < 0 || p.x > page.x || p.y > page.y;
}

void set_aperture(const tm_boundsreal_t& b) {
  // The aperture is given as centre and half extent: a box from x = 100 to x = 300 becomes centre
  // 200 and size 100. It stays set after the call, and the frame test at the end of
  // check_and_complete uses what the last call left.
  tm_pick_set_center({(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2}, status);
  tm_pick_set_size({(b.xmax - b.xmin) / 2, (b.ymax - b.ymin) / 2}, status);
}

std::string text_of(const tm_string_record_t& r) {
  // The length field rules, not a terminator; a negative length is read as an empty text.
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

std::string words_from(INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string s;
  // Each word is followed by a blank, so the result can be glued behind a message head. With
  // nothing after the verb it is empty.
  for (int i = from; i < n; ++i) s += text_of(kw[i]) + " ";
  return s;
}

std::string point_text(tm_pointreal_t p) {
  tm_string_record_t line = {};
  kv_append_real(&line, p.x);
  kv_append_real(&line, p.y);
  return text_of(line);
}

// One copy in progress: the slots, the displacement and the messages.
struct Copy {
  // `src` may equal `edit`, and several steps branch on that: the symbol is then reused, and a
  // copy may land on its own source wiring.
  tm_file_index_t edit;
  tm_file_index_t src;
  // Target minus base point, added to the origins of instances, frames, vertices and selected net
  // properties. Children of a copied instance or frame keep their own origins, because they move
  // with their father.
  tm_pointreal_t dif;
  tm_pointreal_t page;
  std::string sheet_word;  // " Edit " or " Context "
  std::string point;       // the target point, "x y "
  std::string words;       // the words after the verb
  // Set once a live selected instance is met. Until then no aperture has been set for this copy.
  bool any_instance = false;
  // Filled by copy_instance and emptied by join_free_pins, which goes through it to find the pins
  // still without a net.
  std::map<INTEGER16, INTEGER16> inst_copy;  // source instance -> copy
  // Filled by copy_instance and read by copy_net, so instances must be copied before nets. Deleted
  // pin connections get no entry.
  std::map<INTEGER16, INTEGER16> pin_copy;   // source pin connection -> copy

  // Shows the two lines and no more; the caller still has to return false.
  void refuse(const char* head, const char* msg) const {
    kv_show(head);
    kv_show(msg);
  }

  // Checks and completion of the selection; false after a refusal.
  bool check_and_complete();
  void group_wiring_per_net();
  // The copy itself; false when nothing was copied.
  bool place();
  void copy_instance(INTEGER16 inst);
  void copy_net(INTEGER16 net);
  void join_free_pins();
  void copy_frame(INTEGER16 frame);
};

// Tests the instances, then the wires, then the frames, and selects the missing wire pieces in the
// source on the way. The edited sheet gets no new object here, so a refusal leaves nothing to take
// back. `outside` collects the page faults of all three passes for one message at the end.
bool Copy::check_and_complete() {
  bool outside = false;
  for (INTEGER16 i : instances(src)) {
    if (!live(src, i) || !selected(src, i)) continue;
    any_instance = true;
    const InstBoxes b = inst_boxes(src, i);
    tm_debug(" KV_COPY_CMD : obj_inst_id : %d  body %d %d %d %d  footprint %d %d %d %d\n", i,
             b.body.xmin, b.body.ymin, b.body.xmax, b.body.ymax, b.footprint.xmin, b.footprint.ymin,
             b.footprint.xmax, b.footprint.ymax);
    // The whole footprint is held against the page, since a pin beyond the edge would need a
    // vertex there.
    if (box_outside(moved(b.footprint, dif), page)) {
      outside = true;
      break;
    }
    // The overlap test uses the body alone, so pins of the copy may touch another instance.
    set_aperture(moved(b.body, dif));
    // When the edited sheet is its own source, the list includes the source instance itself, so a
    // displacement too small to clear its body is refused as well.
    for (INTEGER16 other : instances(edit)) {
      if (!live(edit, other)) continue;
      const INTEGER16 g = body_graphics(edit, other);
      if (g != 0 && tm_obj_intersect_pick_aperture(edit, g, other, status)) {
        refuse(("# COPy " + point).c_str(),
               "# !! Error ?: a Selected Instance(s) would Overlap with other ? ");
        return false;
      }
    }
    // The wire pieces that touch the instance's pins come along.
    for (INTEGER16 p : pin_connections(src, i)) {
      if (!live(src, p)) continue;
      const INTEGER16 net = as<tm_object_pinpropfam_rec_t>(src, p)->net;
      // Even an unconnected pin is expected to have a net, the stub net that join_free_pins gives
      // it. A live pin without a live net therefore means damaged data and stops the command.
      if (!live(src, net) || at(src, net)->object_type != tm_type_net) {
        tm_debug(" KV_COPY_CMD : net_id : %d   pinpropfam_id : %d\n", net, p);
        fatal(tm_code_object_id_invalid);
      }
      for (INTEGER16 s : live_segments(src, net)) {
        const INTEGER16 e1 = end_checked(src, seg(src, s)->vertex1, "1");
        const INTEGER16 e2 = end_checked(src, seg(src, s)->vertex2, "2");
        if (e1 != p && e2 != p) continue;
        // The far end is selected too, even when it is a pin of an instance that stays behind.
        // group_wiring_per_net later drops such a segment.
        select(src, s, true);
        select(src, e1, true);
        select(src, e2, true);
      }
    }
  }
  // Once something lies outside the page the refusal is certain, so the list is replaced by an
  // empty one and the pass is skipped.
  for (INTEGER16 net : outside ? std::vector<INTEGER16>{} : nets(src)) {
    if (!live(src, net)) continue;
    for (INTEGER16 s : live_segments(src, net)) {
      const INTEGER16 e1 = end_checked(src, seg(src, s)->vertex1, "1");
      const INTEGER16 e2 = end_checked(src, seg(src, s)->vertex2, "2");
      // A segment chosen by itself brings its vertices along, but not its pins: a pin comes only
      // with its instance.
      if (selected(src, s)) {
        for (INTEGER16 e : {e1, e2})
          if (live(src, e) && is_vertex(src, e)) select(src, e, true);
      } else if (live(src, e1) && live(src, e2) && selected(src, e1) && selected(src, e2)) {
        // A wire between two selected ends belongs to the copy even if it was not picked out
        // itself, for example the one joining two selected instances.
        select(src, s, true);
      } else {
        continue;
      }
      for (INTEGER16 e : {e1, e2}) {
        // Pins are passed over because the footprint test has covered those of copied instances,
        // and segments to other pins are dropped afterwards.
        if (!is_vertex(src, e)) continue;
        const tm_pointreal_t o = at(src, e)->origin;
        if (point_outside({o.x + dif.x, o.y + dif.y}, page)) outside = true;
      }
    }
    if (outside) break;
  }
  for (INTEGER16 fr : outside ? std::vector<INTEGER16>{} : frames(src)) {
    if (!live(src, fr) || !selected(src, fr)) continue;
    const tm_pointreal_t o = at(src, fr)->origin;
    if (tm_object_out_page(src, fr, {o.x + dif.x, o.y + dif.y}, page)) {
      outside = true;
      break;
    }
  }
  if (outside) {
    refuse(("# COPy " + sheet_word + point).c_str(),
           "# !! Error : Object(s) would be outside of Page ? ");
    return false;
  }
  // Runs after both wiring passes because it thins out what they selected, and after the page test
  // because a refused copy needs no grouping.
  group_wiring_per_net();
  // The frames of the edited sheet against the last instance's new body
  // box; without a selected instance the aperture holds nothing of this
  // copy and the test is left out.
  if (any_instance) {
    for (INTEGER16 fr : frames(edit)) {
      if (!live(edit, fr)) continue;
      INTEGER16 graphics = 0, propfam = 0;
      kv_inq_graphics_property_id(edit, fr, &graphics, &propfam, status);
      if (!in_range(edit, graphics)) continue;
      if (tm_obj_intersect_pick_aperture(edit, graphics, 0, status)) {
        refuse(("# COPy " + sheet_word + point).c_str(), "# !! Error : Frame(s) would overlap ? ");
        return false;
      }
    }
  }
  return true;
}

// Each net keeps one connected group of selected segments, the one holding
// its first selected segment, and no segment that leads to a pin of an
// instance that is not copied.
void Copy::group_wiring_per_net() {
  for (INTEGER16 net : nets(src)) {
    if (!live(src, net)) continue;
    const std::vector<INTEGER16> segs = live_segments(src, net);
    // The first selected segment in chain order decides which group survives. A net without one is
    // left alone.
    INTEGER16 seed = 0;
    for (INTEGER16 s : segs)
      if (selected(src, s)) {
        seed = s;
        break;
      }
    if (seed == 0) continue;
    // The picked flag marks the ends reached so far. This relies on kv_copy_cmd having cleared the
    // flags of the source slot, or old marks would join the group.
    for (INTEGER16 e : {seg(src, seed)->vertex1, seg(src, seed)->vertex2})
      if (live(src, e)) pick(src, e);
    // Repeats until a pass adds nothing, since the chain order need not follow the wire. With seed
    // 1-2 followed by 3-4 and 2-3, the first pass reaches 3 through the last segment, the second
    // reaches 4, and the third finds no change and ends the loop.
    for (bool changed = true; changed;) {
      changed = false;
      for (INTEGER16 s : segs) {
        if (!live(src, s) || !selected(src, s)) continue;
        // The ends are used without a range test: check_and_complete has put the ends of every
        // live segment of every live net through end_checked before calling this.
        const INTEGER16 e1 = seg(src, s)->vertex1, e2 = seg(src, s)->vertex2;
        if (picked(src, e1) && !picked(src, e2)) {
          pick(src, e2);
          changed = true;
        } else if (picked(src, e2) && !picked(src, e1)) {
          pick(src, e1);
          changed = true;
        }
      }
    }
    for (INTEGER16 s : segs) {
      if (s == seed || !live(src, s) || !selected(src, s)) continue;
      const INTEGER16 e1 = seg(src, s)->vertex1, e2 = seg(src, s)->vertex2;
      if (picked(src, e1) && picked(src, e2)) continue;
      // After the spreading, a selected segment has both ends picked or neither, so clearing the
      // two ends here cannot take a vertex away from the group that is kept.
      select(src, s, false);
      select(src, e1, false);
      select(src, e2, false);
    }
    // A pin whose instance stays behind has no entry in pin_copy, and copy_net would stop with a
    // fatal status on such a segment. The seed is not exempt, so a net can lose its last selected
    // segment here and is then not copied.
    for (INTEGER16 s : segs) {
      if (!live(src, s) || !selected(src, s)) continue;
      for (INTEGER16 e : {seg(src, s)->vertex1, seg(src, s)->vertex2}) {
        if (!live(src, e) || !is_pin(src, e)) continue;
        INTEGER16 owner = 0;
        kv_instance_of_pin_id(src, e, &owner, status);
        if (in_range(src, owner) && selected(src, owner)) continue;
        select(src, s, false);
        break;
      }
    }
  }
}

void Copy::copy_instance(INTEGER16 inst) {
  // The symbol of the copy: the source's own, one of the edited sheet with
  // the same path, or a copy of the source's symbol.
  const INTEGER16 src_symbol = symbol_of(src, inst);
  INTEGER16 symbol = src_symbol;
  bool created = false;
  // Within one sheet the copy shares the source's symbol. Between sheets a symbol with the same
  // path is looked up first, so repeated copies do not pile up equal symbols.
  if (src != edit) {
    const tm_string_record_t path = as<tm_object_symbol_rec_t>(src, src_symbol)->path;
    bool found = false;
    kv_check_new_symbol(edit, &path, &found, &symbol, status);
    if (!found) {
      INTEGER16 init = 0;
      kv_create_symbol_fromsymbol(src, src_symbol, &path, edit, &symbol, &init, status);
      created = true;
    }
  }
  auto* sy = as<tm_object_symbol_rec_t>(edit, symbol);
  // The symbol holds the head of its chain of instances, which must be 0 or an id in the file. A
  // symbol made just now can have no instances yet, so anything but 0 is an error there.
  if (sy->instance < 0 || sy->instance > id_max(edit) || (created && sy->instance != 0)) {
    tm_debug(" KV_COPY_CMD : symbol_id : %d   instance : %d\n", symbol, sy->instance);
    fatal(tm_code_object_id_invalid);
  }
  INTEGER16 body = 0, pinfam = 0, init = 0;
  kv_inq_symbol_child_id(edit, symbol, &body, &pinfam, &init, status);

  INTEGER16 fam = 0, first = 0;
  kv_inq_first_inst_id(edit, &fam, &first, status);
  const tm_pointreal_t o = at(src, inst)->origin;
  const INTEGER16 copy = copy_under(src, inst, edit, fam, {o.x + dif.x, o.y + dif.y});
  // The copied record still names the symbol by its id in the source slot. It is set to the edited
  // sheet's symbol before the instance is linked into that symbol's chain.
  as<tm_object_instance_rec_t>(edit, copy)->symbol = symbol;
  kv_link_inst_in_chain(edit, symbol, init, copy);

  // The pin family and body-property family, then their live children.
  INTEGER16 bpf = 0, ipf = 0;
  kv_inq_inst_child_id(src, inst, &bpf, &ipf, status);
  INTEGER16 new_bpf = 0, new_ipf = 0;
  // The source's own child order is followed, and copy_under appends, so the two families stand in
  // the same order in the copy. Other children are left out.
  for (INTEGER16 c = at(src, inst)->child1; in_range(src, c); c = at(src, c)->following) {
    if (c != bpf && c != ipf) continue;
    const INTEGER16 made = copy_under(src, c, edit, copy, at(src, c)->origin);
    (c == bpf ? new_bpf : new_ipf) = made;
  }
  // Marks the new instance, so that `place` recomputes its bounds at the end.
  pick(edit, copy);
  if (new_bpf != 0) kv_copy_live_children(src, bpf, edit, new_bpf, false);
  if (new_ipf != 0) {
    // Deleted connections are copied as well and marked deleted at once: leaving one out would
    // shift all later connections against the symbol's pins.
    for (INTEGER16 p : pin_connections(src, inst)) {
      const INTEGER16 np = copy_under(src, p, edit, new_ipf, at(src, p)->origin);
      // The copied record still names the source's net. Zero means "not wired yet", and
      // join_free_pins picks out its pins by that value.
      as<tm_object_pinpropfam_rec_t>(edit, np)->net = 0;
      if (!live(src, p)) {
        tm_set_object_deleted(edit, np, true, status);
        continue;
      }
      kv_copy_live_children(src, p, edit, np, false);
      pin_copy[p] = np;
    }
  }
  inst_copy[inst] = copy;
}

void Copy::copy_net(INTEGER16 net) {
  INTEGER16 fam = 0, first = 0;
  kv_inq_first_net_id(edit, &fam, &first, status);
  // The net object keeps the source's origin. The displacement goes into each new vertex and each
  // selected property instead, so adding it here too would move them twice.
  const INTEGER16 copy = copy_under(src, net, edit, fam, at(src, net)->origin);
  const INTEGER16 graphics = kv_net_graphics_id(src, net);
  const INTEGER16 propfam = kv_net_propfam_id(src, net);
  INTEGER16 new_propfam = 0;
  for (INTEGER16 c = at(src, net)->child1; in_range(src, c); c = at(src, c)->following) {
    if (c != graphics && c != propfam) continue;
    const INTEGER16 made = copy_under(src, c, edit, copy, at(src, c)->origin);
    if (c == propfam) new_propfam = made;
  }
  // `place` cleans the nets that carry this mark once all the wiring is there.
  pick(edit, copy);

  // Selected properties move with the copy.
  if (new_propfam != 0) {
    // Net properties are copied only when selected themselves; selecting a segment does not bring
    // the net's properties along.
    for (INTEGER16 p = at(src, propfam)->child1; in_range(src, p); p = at(src, p)->following) {
      if (!live(src, p) || !selected(src, p)) continue;
      const tm_pointreal_t po = at(src, p)->origin;
      const INTEGER16 made = copy_under(src, p, edit, new_propfam, {po.x + dif.x, po.y + dif.y});
      if (at(edit, made)->object_type == tm_type_property_2d &&
          !as<tm_object_property_rec_t>(edit, made)->visible)
        tm_set_object_unvisible(edit, made, true, status);
    }
  }

  bool merge_source = false;
  // Gives the end in the edited sheet that stands for source end `e`: the copied pin, a vertex
  // already at the target place, or a new vertex. It returns 0 for a pin that was not copied,
  // which the segment loop treats as fatal.
  auto map_end = [&](INTEGER16 e) -> INTEGER16 {
    if (is_pin(src, e)) {
      const auto it = pin_copy.find(e);
      return it == pin_copy.end() ? 0 : it->second;
    }
    const tm_pointreal_t o = at(src, e)->origin;
    const tm_pointreal_t p{o.x + dif.x, o.y + dif.y};
    INTEGER16 m = 0, v = 0;
    bool found = false;
    kv_find_vertex_at_pt1(edit, p, &m, &v, &found, status);
    if (found && live(edit, v)) {
      // The copy touches the very net it is taken from. Joining the two waits until the loop below
      // is done, because that loop still reads the segments of the source net.
      if (src == edit && m == net)
        merge_source = true;
      else if (m != copy && live(edit, m))
        kv_copy_segmentprop_fromnettonet(edit, m, copy, status);
      return v;
    }
    kv_create_new_vertex(edit, copy, p.x, p.y, &v, status);
    // Picked vertices are the new ones, and `place` derives the box for merging vertices from
    // them.
    pick(edit, v);
    return v;
  };
  for (INTEGER16 s : live_segments(src, net)) {
    if (!selected(src, s)) continue;
    const INTEGER16 a = map_end(end_checked(src, seg(src, s)->vertex1, "1"));
    const INTEGER16 b = map_end(end_checked(src, seg(src, s)->vertex2, "2"));
    if (a == 0 || b == 0) {
      tm_debug(" KV_COPY_CMD : segment_id : %d  mapped ends : %d %d\n", s, a, b);
      fatal(tm_code_object_id_invalid);
    }
    // Both ends may land on one existing vertex; a segment of no length is not made.
    if (a == b) continue;
    INTEGER16 made = 0;
    kv_create_new_segment(edit, copy, a, b, &made, status);
    if (made != 0) seg(edit, made)->line_width = seg(src, s)->line_width;
  }
  if (merge_source && live(edit, net)) kv_copy_segmentprop_fromnettonet(edit, net, copy, status);
  // When no segment came about, the net object made above would stay without wiring, so it is
  // removed.
  if (live_segments(edit, copy).empty()) kv_delete_net(edit, copy);
}

// Pins of the copies that no copied wire reached are joined to the wiring
// at their place, or get a stub net of their own.
void Copy::join_free_pins() {
  // Must run after all nets are copied, since a pin counts as free only while its net field is
  // still 0.
  for (const auto& [inst, copy] : inst_copy) {
    for (INTEGER16 p : pin_connections(edit, copy)) {
      if (!live(edit, p) || as<tm_object_pinpropfam_rec_t>(edit, p)->net != 0) continue;
      tm_pointreal_t q{0, 0};
      tm_pin_abs_origin(edit, p, &q, status);
      INTEGER16 net = 0, s = 0, v = 0;
      // Three cases: nothing at the pin, so a new net with one vertex is made; a segment passing
      // through, reported with v = 0; or an existing vertex, which is used as it is.
      if (!kv_find_segment_atpt1(edit, q, &net, &s, &v)) {
        kv_create_new_net(edit, &net, status);
        kv_create_new_vertex(edit, net, q.x, q.y, &v, status);
      } else if (v == 0) {
        // The passing segment is split at the pin. The ends are read before it is deleted: a wire
        // from x = 0 to x = 100 with the pin at x = 40 becomes 0-40 and 40-100, meeting in the new
        // vertex.
        const INTEGER16 e1 = seg(edit, s)->vertex1, e2 = seg(edit, s)->vertex2;
        tm_set_object_deleted(edit, s, true, status);
        kv_create_new_vertex(edit, net, q.x, q.y, &v, status);
        INTEGER16 made = 0;
        kv_create_new_segment(edit, net, e1, v, &made, status);
        kv_create_new_segment(edit, net, e2, v, &made, status);
      }
      INTEGER16 made = 0;
      // Pin and vertex lie at the same place but are separate objects, so a segment is needed to
      // connect them.
      kv_create_new_segment(edit, net, p, v, &made, status);
      pick(edit, net);
    }
  }
  inst_copy.clear();
}

void Copy::copy_frame(INTEGER16 frame) {
  INTEGER16 fam = 0, first = 0;
  kv_inq_first_frame_id(edit, &fam, &first, status);
  const tm_pointreal_t o = at(src, frame)->origin;
  const INTEGER16 copy = copy_under(src, frame, edit, fam, {o.x + dif.x, o.y + dif.y});
  INTEGER16 graphics = 0, propfam = 0;
  kv_inq_graphics_property_id(src, frame, &graphics, &propfam, status);
  // The graphics and the properties are copied below the new frame with their own origins, as the
  // frame's origin already carries the displacement. The bounds are computed last, when the
  // contents are there.
  for (INTEGER16 c = at(src, frame)->child1; in_range(src, c); c = at(src, c)->following) {
    if (c != graphics && c != propfam) continue;
    const INTEGER16 made = copy_under(src, c, edit, copy, at(src, c)->origin);
    kv_copy_live_children(src, c, edit, made, c == graphics);
  }
  kv_compute_set_new_frame_bounds(edit, copy, status);
}

// The order matters: instances fill the pin table that the nets need, nets must be done before
// free pins can be told, and merging and cleaning need all the new wiring in place.
bool Copy::place() {
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(edit, status);
  // group_wiring_per_net leaves its marks on source vertices. From here on a picked vertex means a
  // new one, and within one sheet the old marks would stretch the merge box over the source
  // wiring.
  for (tm_file_index_t f : {src, edit})
    for (INTEGER16 v : vertices(f))
      if (picked(f, v)) pick(f, v, false);

  bool any = false;
  for (INTEGER16 i : instances(src)) {
    if (!live(src, i) || !selected(src, i)) continue;
    copy_instance(i);
    any = true;
  }
  for (INTEGER16 net : nets(src)) {
    if (!live(src, net)) continue;
    bool has = false;
    // Grouping may have taken every segment of a net out of the selection, so the test is made
    // afresh here.
    for (INTEGER16 s : live_segments(src, net)) has = has || selected(src, s);
    if (!has) continue;
    copy_net(net);
    any = true;
  }
  join_free_pins();
  for (INTEGER16 fr : frames(src)) {
    if (!live(src, fr) || !selected(src, fr)) continue;
    copy_frame(fr);
    any = true;
  }
  if (!any) {
    for (INTEGER16 net : nets(edit)) pick(edit, net, false);
    for (INTEGER16 v : vertices(edit)) pick(edit, v, false);
    kv_show("# COPy " + words);
    kv_show("# !! Warning : Nothing Valid Selected for  COPy  ? ");
    return false;
  }

  // Coincident vertices fuse, wires through a new vertex split there.
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(edit, status);
  bool ok = false;
  tm_boundsreal_t box{0, 0, 0, 0};
  // `ok` stays false when no picked vertex is found, as when the copied wires landed wholly on
  // existing vertices; there is then no box to merge in.
  kv_find_bounds_pickedvert(edit, &ok, &box);
  if (ok) kv_merge_vertices_in_box(edit, box);

  for (INTEGER16 net : nets(edit))
    if (live(edit, net) && selected(edit, net)) select(edit, net, false);
  // The net list is taken afresh because merging may have changed the nets; live nets marked as
  // copied or joined are cleaned.
  for (INTEGER16 net : nets(edit))
    if (live(edit, net) && picked(edit, net)) kv_clean_picked_net(edit, net);
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(edit, status);
  // In the edited sheet only the new instances carry the mark, so the others keep their bounds.
  for (INTEGER16 i : instances(edit))
    if (live(edit, i) && picked(edit, i)) kv_compute_set_new_inst_bounds(edit, i, status);
  return true;
}

}  // namespace

void kv_copy_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string words = words_from(n, kw, 1);
  // The verb counts as a word: 1 is the verb alone, 2 adds the viewport, 4 adds the viewport and
  // both coordinates. Three words would give a point with one coordinate missing.
  if (n != 1 && n != 2 && n != 4) {
    kv_show("# COPy " + words);
    kv_show(nb_par_invalid);
    return;
  }
  const char* not_here = "# !! Error : You should not COPY from this viewport ? ";
  const bool context_ok = kv_pext.view_sheet_done && tm_vext.file_id_views != 0;
  int page = -1;
  if (n == 1) {
    // Without a viewport word the current page decides, where 0 is the edited sheet and 1 the
    // context.
    if (tm_vext.numpage == 0) {
      page = 0;
    } else if (tm_vext.numpage == 1) {
      if (!context_ok) {
        kv_show("# COPy  Context ");
        kv_show(not_here);
        return;
      }
      page = 1;
    } else {
      kv_show("# COPy ");
      kv_show(not_here);
      return;
    }
  } else {
    page = kv_page_of_word(kw[1]);
    if (page < 0) {
      kv_show("# COPy " + words);
      kv_show("# !! Error : Viewport Invalid : should be Edit or Context ? ");
      return;
    }
    if (page == 1 && !context_ok) {
      kv_show("# COPy Context ");
      kv_show(not_here);
      return;
    }
    kv_set_page(page);
  }
  const INTEGER32 source = page == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context;
  // The context slot may show something other than the edited sheet or the viewed sheet, and that
  // is no valid source.
  if (source != tm_vext.file_id_edit && source != tm_vext.file_id_views) {
    kv_show("# COPy " + words);
    kv_show("# !! Error : you should not copy this symbol ? ");
    return;
  }

  Copy c;
  c.edit = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  c.src = static_cast<tm_file_index_t>(source);
  c.sheet_word = source == tm_vext.file_id_edit ? " Edit " : " Context ";
  c.words = words;
  tm_pointreal_t raw = tm_vext.obj_pos, t{0, 0};
  bool bad = false;
  // Typed coordinates replace the current position. If either cannot be read, the command still
  // echoes the point and then refuses it.
  if (n == 4) {
    bool ex = false, ey = false;
    tm_string_to_real(&kw[2], &raw.x, &ex);
    tm_string_to_real(&kw[3], &raw.y, &ey);
    bad = ex || ey;
  }
  // Rounding comes before the page test, so the point tested is the one that will be used.
  tm_round_snap(raw, &t);
  bool inside = false;
  tm_check_point_inpage(c.edit, t, &inside);
  c.point = point_text(t);
  const std::string note = "# COPy " + c.sheet_word + c.point;
  if (bad || !inside) {
    kv_show(note);
    kv_show("# !! Error : Invalid point (outside of page ...)  ? ");
    return;
  }
  // With base point (100, 100) and target (350, 80) this is (250, -20), and a vertex at (120, 90)
  // is copied to (370, 70).
  c.dif = {t.x - tm_vext.base_point.x, t.y - tm_vext.base_point.y};
  kv_show(note);
  tm_debug("%s\n", note.c_str());
  tm_debug(" KV_COPY_CMD : point %d %d  base point %d %d  dif %d %d\n", t.x, t.y,
           tm_vext.base_point.x, tm_vext.base_point.y, c.dif.x, c.dif.y);
  tm_inq_page_dim(c.edit, &c.page, status);

  // The step is opened once the arguments are accepted and before the first status flag is
  // changed.
  tm_undo_define_new_step();
  // Marks left by an earlier command would pass for reached wire ends or for new copies, so both
  // slots start without any.
  clear_picked(c.edit);
  if (c.src != c.edit) clear_picked(c.src);
  // `place` must not run after a refusal, which the short circuit ensures; both show their own
  // message when they return false.
  if (c.check_and_complete() && c.place()) kv_show(" COPy " + c.sheet_word + c.point);
  clear_picked(c.edit);
  if (tm_vext.file_id_context != tm_vext.file_id_edit && tm_vext.file_id_context > 0)
    clear_picked(static_cast<tm_file_index_t>(tm_vext.file_id_context));
  if (c.src != c.edit) clear_picked(c.src);
  kv_update_current_page();
}

// The wiring of every pin of the placed instances (named procedure
// "kv_check_pin_wiring" for DODIRectbin): each pin connection stands where
// its symbol's pin stands, names a live net in which a live segment ends on
// it, and every vertex of that net lying on the pin is joined to it. Shows
// "# pin wiring : ok " or one "# !! pin off its wiring : " line a fault.
void kv_check_pin_wiring(INTEGER16*, tm_string_record_t*) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  int faults = 0;
  // Counts as well as shows, so one pin can give several lines, and the closing "ok" depends on
  // the count.
  auto report = [&](const char* what, INTEGER16 id) {
    kv_show("# !! pin off its wiring : " + std::string(what) + " : " + std::to_string(id) + " ");
    ++faults;
  };
  for (INTEGER16 inst : instances(f)) {
    if (!live(f, inst)) continue;
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
    for (; in_range(f, pin) && in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (!live(f, ppf)) continue;
      // Both origins are relative to their own family, so they are compared directly, without the
      // instance's position.
      const tm_pointreal_t po = at(f, pin)->origin, qo = at(f, ppf)->origin;
      if (po.x != qo.x || po.y != qo.y) report("not at its symbol pin", ppf);
      const INTEGER16 net = as<tm_object_pinpropfam_rec_t>(f, ppf)->net;
      if (!live(f, net) || at(f, net)->object_type != tm_type_net) {
        report("no live net", ppf);
        // The remaining tests need the net, so the next pin is taken.
        continue;
      }
      tm_pointreal_t q{0, 0};
      tm_pin_abs_origin(f, ppf, &q, status);
      bool wired = false;
      std::vector<INTEGER16> joined;
      for (INTEGER16 s : live_segments(f, net)) {
        const INTEGER16 e1 = seg(f, s)->vertex1, e2 = seg(f, s)->vertex2;
        if (e1 != ppf && e2 != ppf) continue;
        wired = true;
        // Keeps the far end of each segment on this pin, to be compared with the vertices below.
        joined.push_back(e1 == ppf ? e2 : e1);
      }
      if (!wired) report("no segment", ppf);
      for (INTEGER16 v : vertices(f)) {
        // A vertex origin is in sheet coordinates, so it is compared with the pin's absolute
        // position rather than with its origin in the family.
        if (!live(f, v) || as<tm_object_vertex_rec_t>(f, v)->net != net) continue;
        const tm_pointreal_t o = at(f, v)->origin;
        if (o.x != q.x || o.y != q.y) continue;
        bool found = false;
        for (INTEGER16 j : joined) found = found || j == v;
        if (!found) report("vertex on the pin not joined", ppf);
      }
    }
  }
  if (faults == 0) kv_show("# pin wiring : ok ");
}
