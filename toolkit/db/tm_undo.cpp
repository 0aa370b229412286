// The undo and redo log.
#include <cstdio>
#include <cmath>
#include <cstring>

#include "tm_geometry.h"
#include "tm_strings.h"
#include "tm_undo.h"

namespace {

// Elements dropped from the log (the undone steps behind a reused element),
// chained through `following`; appends take them before allocating.
tm_undo_objet_rec_t* spare_elements = nullptr;

// How many times the log was started.
int logs_started = 0;

// Appends an element after the current one, reusing the element that an undo
// left behind it; whatever lay beyond is dropped from the log.
tm_undo_objet_rec_t* append_element() {
  // Needs a started log, because the current element is dereferenced at once; the callers test
  // ptrto_undo_start first.
  tm_undo_objet_rec_t* cur = tm_vext.ptrto_undo_cur;
  tm_undo_objet_rec_t* e = cur->following;
  if (e != nullptr && e->following != nullptr) {
    // With cur followed by B, C and D, B is kept for reuse while C and D go to the front of the
    // spare list, D linking to its former head. Redo of the dropped steps is no longer possible.
    tm_undo_objet_rec_t* last = e->following;
    while (last->following != nullptr) last = last->following;
    last->following = spare_elements;
    spare_elements = e->following;
  }
  if (e == nullptr && spare_elements != nullptr) {
    e = spare_elements;
    spare_elements = e->following;
  }
  if (e == nullptr) {
    e = static_cast<tm_undo_objet_rec_t*>(tm_alloc_forever(sizeof(tm_undo_objet_rec_t)));
  }
  // The text block outlives the wipe, so that an element reused for another value change does not
  // need a second block.
  tm_string_record_t* texts = e->texts;
  std::memset(static_cast<void*>(e), 0, sizeof(*e));
  e->texts = texts;
  e->previous = cur;
  e->following = nullptr;
  cur->following = e;
  e->parity = tm_undo_parity;
  tm_vext.ptrto_undo_cur = e;
  return e;
}

// An unchecked cast: the caller must already know the record type, from the logged operation or
// from object_type.
template <typename REC>
REC* as(tm_object_gene_rec_t* g) {
  return reinterpret_cast<REC*>(g);
}

// The first point is the object's origin, so the box is relative to it and includes (0,0). For pt2
// = (30,-20) it becomes {0,-20,30,0}.
void line_bounds(tm_object_line_rec_t* line) {
  const tm_pointreal_t p = line->pt2;
  line->gene.bounds = {p.x < 0 ? p.x : 0, p.y < 0 ? p.y : 0, p.x > 0 ? p.x : 0, p.y > 0 ? p.y : 0};
}

void arc_geometry(tm_object_arc_rec_t* arc) {
  const tm_pointreal_t p2 = arc->pt2;
  const tm_pointreal_t p3 = arc->pt3;
  tm_circle_param(p2.x, p2.y, p3.x, p3.y, &arc->center.x, &arc->center.y, &arc->rad, &arc->angle1,
                  &arc->angle2);
  // A pt3 other than (0,0) means a true three-point arc, and the box spans the origin, pt2 and
  // pt3.
  if (p3.x != 0 || p3.y != 0) {
    auto lo = [](INTEGER32 a, INTEGER32 b) { return a < b ? a : b; };
    auto hi = [](INTEGER32 a, INTEGER32 b) { return a > b ? a : b; };
    arc->gene.bounds = {lo(0, lo(p2.x, p3.x)), lo(0, lo(p2.y, p3.y)), hi(0, hi(p2.x, p3.x)),
                        hi(0, hi(p2.y, p3.y))};
  } else {
    // Full circle: pt2 is the far end of a diameter from the origin. For pt2 = (60,80) the centre
    // is (30,40), the radius 50 and the box {-20,-10,80,90}.
    const INTEGER32 cx = p2.x / 2;
    const INTEGER32 cy = p2.y / 2;
    // The squares are taken in double because 32-bit products of large coordinates could overflow;
    // adding 0.5 then rounds the root to the nearest integer.
    const double sq = static_cast<double>(cx) * cx + static_cast<double>(cy) * cy;
    const INTEGER32 r = static_cast<INTEGER32>(std::sqrt(sq) + 0.5);
    arc->gene.bounds = {cx - r, cy - r, cx + r, cy + r};
  }
}

// Resizes the two rectangles named in child1 and child2, moving only the maximum corner. The
// second is 10000 larger both ways: a corner of (200000,150000) gives it (210000,160000). Ids of 1
// or less are skipped.
void frame_size(tm_file_index_t f, const tm_undo_objet_rec_t* e, tm_pointreal_t corner) {
  const INTEGER16 rects[2] = {e->UU.U1.child1, e->UU.U1.child2};
  for (int i = 0; i < 2; ++i) {
    if (rects[i] <= 1) continue;
    tm_object_rectangle_rec_t* r;
    tm_rectangle_info_ptr(f, rects[i], &r, status);
    r->pt2 = i == 0 ? corner : tm_pointreal_t{corner.x + 10000, corner.y + 10000};
    r->gene.bounds.xmax = r->pt2.x;
    r->gene.bounds.ymax = r->pt2.y;
  }
}

// Puts a logged value text back into a property. A value read from a file may
// fill the record's whole array, one character more than a new value may
// take; such a value is restored whole, so that undoing a change of it gives
// back what the file held. Other texts take the value copy and its checks.
void restore_value(const tm_string_record_t* text, tm_value_record_t* value) {
  if (text->len != tm_value_capacity) {
    tm_copy_value(text, value);
    return;
  }
  tm_check_string(text);
  std::memcpy(value->char_, text->char_, tm_value_capacity);
  value->len = tm_value_capacity;
  tm_check_value(value);
}

// Height, rotation and value each affect the space a property takes, so those three cases end
// here, after the new value is in the record.
void property_bounds(tm_object_gene_rec_t* g) {
  tm_property_compute_newbounds(g, as<tm_object_property_rec_t>(g), status);
}

// Carries the grid's bounds up the tree (page size).
void carry_bounds_up(tm_file_index_t f, INTEGER16 grid) {
  INTEGER16 highest;
  tm_file_inq_max_object_id(f, &highest, status);
  INTEGER16 child = grid;
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(f, child, &g, status);
  INTEGER16 father = g->father;
  // Works from the bottom up, so each father is updated after the child below it. The walk ends at
  // the first father id outside 1 to highest, which is how the top of the tree is recognised.
  while (child >= 1 && child <= highest && father >= 1 && father <= highest) {
    tm_update_father_bounds(f, child, father, status);
    child = father;
    tm_object_id_ptr(f, child, &g, status);
    father = g->father;
  }
}

// Applies an element's change: the old values when `undo`, else the new ones.
// Returns false for an operation outside 2 to 23.
bool apply(const tm_undo_objet_rec_t* e, bool undo) {
  // Elements hold a file index and an object id rather than a pointer, so the record is looked up
  // afresh for each change.
  const tm_file_index_t f = e->file_index;
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(f, e->object_id, &g, status);
  auto set_status_bit = [&](INTEGER16 bit, bool on) {
    g->status = static_cast<INTEGER16>(on ? (g->status | bit) : (g->status & ~bit));
  };
  const bool is_dot_holder =
      g->object_type == tm_type_vertex_2d || g->object_type == tm_type_pinpropfam;
  switch (e->operation) {
    // Deletion is only a status bit; the record stays in place, which is what lets an undo bring
    // the object back by clearing it.
    case tm_undo_deleted:
      set_status_bit(tm_status_deleted, !undo);
      break;
    case tm_undo_undeleted:
      set_status_bit(tm_status_deleted, undo);
      break;
    case tm_undo_selected:
      set_status_bit(tm_status_selected, !undo);
      break;
    case tm_undo_unselected:
      set_status_bit(tm_status_selected, undo);
      break;
    // Undoing a creation marks the object deleted instead of removing it, so its id stays valid
    // for a later redo.
    case tm_undo_created:
      set_status_bit(tm_status_deleted, undo);
      break;
    case tm_undo_frame_size:
      frame_size(f, e, undo ? e->UU.U1.old_point : e->UU.U1.new_point);
      break;
    case tm_undo_line: {
      auto* line = as<tm_object_line_rec_t>(g);
      // The first point lives in the object's origin, and the box is derived again from pt2
      // instead of being logged.
      g->origin = undo ? e->UU.U4.old_pt1 : e->UU.U4.new_pt1;
      line->pt2 = undo ? e->UU.U4.old_pt2 : e->UU.U4.new_pt2;
      line_bounds(line);
      break;
    }
    case tm_undo_arc: {
      auto* arc = as<tm_object_arc_rec_t>(g);
      g->origin = undo ? e->UU.U4.old_pt1 : e->UU.U4.new_pt1;
      arc->pt2 = undo ? e->UU.U4.old_pt2 : e->UU.U4.new_pt2;
      arc->pt3 = undo ? e->UU.U4.old_pt3 : e->UU.U4.new_pt3;
      arc_geometry(arc);
      break;
    }
    case tm_undo_prop_height:
      as<tm_object_property_rec_t>(g)->height = undo ? e->UU.U3.old_dim : e->UU.U3.new_dim;
      property_bounds(g);
      break;
    case tm_undo_prop_rotate:
      as<tm_object_property_rec_t>(g)->rotate =
          static_cast<int8_t>(undo ? e->UU.U1.old_rotate : e->UU.U1.new_rotate);
      property_bounds(g);
      break;
    case tm_undo_prop_switches: {
      auto* p = as<tm_object_property_rec_t>(g);
      p->fixed = undo ? e->UU.U1.old_fixed : e->UU.U1.new_fixed;
      p->visible = undo ? e->UU.U1.old_visible : e->UU.U1.new_visible;
      // The status bit follows the visible switch only when the element asks for it; otherwise
      // just the two switches are restored.
      if (e->UU.U1.set_unvisible) set_status_bit(tm_status_unvisible, !p->visible);
      break;
    }
    case tm_undo_prop_value: {
      const tm_string_record_t* text = undo ? e->UU.U3.ptrto_oldstr : e->UU.U3.ptrto_newstr;
      // The pointers stay null until tm_undo_put_texts fills them; an element without texts leaves
      // the value untouched.
      if (text != nullptr) restore_value(text, &as<tm_object_property_rec_t>(g)->nvalue);
      property_bounds(g);
      break;
    }
    case tm_undo_moved:
      g->origin = undo ? e->UU.U1.old_point : e->UU.U1.new_point;
      break;
    case tm_undo_edit_comp:
      // This changes the shared edit state, not the object: undo returns to the id in child1, redo
      // to the element's own object.
      tm_vext.edit_comp_id = undo ? e->UU.U1.child1 : e->object_id;
      break;
    case tm_undo_page_size: {
      auto* grid = as<tm_object_grid_rec_t>(g);
      const tm_pointreal_t p = undo ? e->UU.U1.old_point : e->UU.U1.new_point;
      // The grid's own box must be set before the walk upwards, since the fathers are updated from
      // it.
      g->bounds.xmax = p.x;
      g->bounds.ymax = p.y;
      grid->opposite_pt = p;
      carry_bounds_up(f, e->object_id);
      break;
    }
    case tm_undo_dot_set:
    case tm_undo_dot_cleared: {
      // Undo inverts the operation: a logged set gives true on redo and false on undo, a logged
      // clear the reverse.
      const bool dotted = (e->operation == tm_undo_dot_set) != undo;
      if (g->object_type == tm_type_vertex_2d) as<tm_object_vertex_rec_t>(g)->dotted = dotted;
      if (g->object_type == tm_type_pinpropfam) as<tm_object_pinpropfam_rec_t>(g)->dotted = dotted;
      break;
    }
    case tm_undo_net: {
      // Only vertices and pinpropfams carry a net here; for another type the element is passed
      // over and still counts as applied.
      if (!is_dot_holder) break;
      const INTEGER16 net = undo ? e->UU.U1.child1 : e->UU.U1.child2;
      if (g->object_type == tm_type_vertex_2d)
        as<tm_object_vertex_rec_t>(g)->net = net;
      else
        as<tm_object_pinpropfam_rec_t>(g)->net = net;
      break;
    }
    case tm_undo_inst_rotate: {
      auto* inst = as<tm_object_instance_rec_t>(g);
      inst->rotate = static_cast<int8_t>(undo ? e->UU.U1.old_rotate : e->UU.U1.new_rotate);
      // The flip has no fields of its own in the element; it travels in old_fixed and new_fixed,
      // so whoever logs a rotation must fill those.
      inst->fliph = undo ? e->UU.U1.old_fixed : e->UU.U1.new_fixed;
      g->origin = undo ? e->UU.U1.old_point : e->UU.U1.new_point;
      break;
    }
    case tm_undo_bounds:
      g->bounds = undo ? e->UU.U2.old_bounds : e->UU.U2.new_bounds;
      break;
    case tm_undo_seg_width:
      as<tm_object_segment_rec_t>(g)->line_width =
          static_cast<int8_t>(undo ? e->UU.U3.old_dim : e->UU.U3.new_dim);
      break;
    case tm_undo_bus_range: {
      auto* net = as<tm_object_net_rec_t>(g);
      net->is_bus = undo ? e->UU.U5.old_is_bus : e->UU.U5.new_is_bus;
      net->bus_start = undo ? e->UU.U5.old_bus_start : e->UU.U5.new_bus_start;
      net->bus_end = undo ? e->UU.U5.old_bus_end : e->UU.U5.new_bus_end;
      break;
    }
    default:
      return false;
  }
  return true;
}

// The element check of the undo and redo walks.
bool element_valid(const tm_undo_objet_rec_t* e) {
  // The file index is tested before the header lookup that uses it. Step markers keep a zero file
  // index and so fail this check, which is why the walks must handle them before calling it.
  if (e->file_index < 1) return false;
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(e->file_index, &h, status);
  return e->object_id >= 1 && e->object_id <= h->U1.object_id_max && e->parity == tm_undo_parity &&
         e->operation != 0;
}

void report_bad_element(const char* who, const tm_undo_objet_rec_t* e) {
  tm_debug("\n# %s : file_id or obj_id or codes invalid\n", who);
  tm_debug(" %s  : file_index : %d\n", who, e->file_index);
  tm_debug(" %s  : obj_id : %d\n", who, e->object_id);
  tm_debug(" %s  : parity  : %d\n", who, e->parity);
  tm_debug(" %s  : operation : %d\n", who, e->operation);
}

}  // namespace

void tm_undo_init(tm_file_index_t file_index) {
  // With an index outside the open files the log is still started, but the check flag and error
  // count keep their previous values.
  if (file_index >= 1 && file_index <= tm_vext.num_file_open) {
    tm_file_gene_rec_t* h;
    tm_ptrto_gene_file_buf(file_index, &h, status);
    tm_vext.check_data_done = h->U1.check_data_done;
    tm_vext.num_errors = h->U1.num_errors;
  }
  // A log started again abandons the old one; its elements serve later appends.
  if (tm_vext.ptrto_undo_start != nullptr) {
    // The whole old chain goes in front of the spares, so its first element becomes the start of
    // the new log, at the same address as before.
    tm_undo_objet_rec_t* last = tm_vext.ptrto_undo_start;
    while (last->following != nullptr) last = last->following;
    last->following = spare_elements;
    spare_elements = tm_vext.ptrto_undo_start;
  }
  tm_undo_objet_rec_t* e = spare_elements;
  if (e != nullptr) {
    spare_elements = e->following;
    tm_string_record_t* texts = e->texts;
    std::memset(static_cast<void*>(e), 0, sizeof(*e));
    e->texts = texts;
  } else {
    e = static_cast<tm_undo_objet_rec_t*>(tm_alloc_forever(sizeof(tm_undo_objet_rec_t)));
  }
  e->parity = tm_undo_parity;
  // The first element carries no change. It anchors the chain, and a current pointer equal to it
  // means there is nothing to undo.
  e->UU.U1.old_point = tm_vext.base_point;
  tm_vext.ptrto_undo_start = e;
  tm_vext.ptrto_undo_cur = e;
  // Since element addresses are reused, this count is what tells a mark taken in an earlier log
  // from one in the present log.
  ++logs_started;
}

// Call this before logging a command's changes: the marker precedes them, as in start, M1, a, b,
// M2, c. The check flag is set and the debug file flushed even when no log is running.
void tm_undo_define_new_step() {
  tm_vext.check_data_done = 1;
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  if (tm_vext.ptrto_undo_start == nullptr) return;
  tm_undo_objet_rec_t* e = append_element();
  e->operation = tm_undo_new_step;
  e->new_step = true;
  // Keeps the base point as it was when the step began, for undo to put back.
  e->UU.U1.old_point = tm_vext.base_point;
}

// Records only which object changed and how. The old and new values are still zero on return and
// must be filled in through ptrto_undo_cur before another element is appended.
void tm_undo_put_object(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 operation) {
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, obj_id, &g, status);
  if (tm_vext.ptrto_undo_start == nullptr) return;
  tm_undo_objet_rec_t* e = append_element();
  e->file_index = file_index;
  e->object_id = obj_id;
  e->operation = operation;
}

// Writes into the current element, so it must directly follow the tm_undo_put_object call for the
// same change. Both texts are copied, and the element points at its own copies.
void tm_undo_put_texts(const tm_string_record_t* oldstr, const tm_string_record_t* newstr) {
  tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur;
  if (tm_vext.ptrto_undo_start == nullptr || e == nullptr) return;
  if (e->texts == nullptr)
    e->texts = static_cast<tm_string_record_t*>(tm_alloc_forever(2 * sizeof(tm_string_record_t)));
  tm_copy_line(oldstr, &e->texts[0]);
  tm_copy_line(newstr, &e->texts[1]);
  e->UU.U3.ptrto_oldstr = &e->texts[0];
  e->UU.U3.ptrto_newstr = &e->texts[1];
}

void tm_undo_restore_one_step(bool* undo_ok) {
  *undo_ok = true;
  if (tm_vext.ptrto_undo_start == nullptr) {
    tm_debug("# tm_undo_restore_one_step : start_ptr = nil \n");
    *undo_ok = false;
    tm_set_status(tm_code_file_data_invalid, status);
  }
  tm_undo_objet_rec_t* cur = tm_vext.ptrto_undo_cur;
  if (cur == nullptr || cur->parity != tm_undo_parity) {
    tm_debug("## error in tm_undo_restore_one_step : operation 1 invalid\n");
    *undo_ok = false;
    tm_set_status(tm_code_file_data_invalid, status);
  }
  // Being at the start is an ordinary outcome: undo_ok turns false, but no error status is set.
  if (cur == tm_vext.ptrto_undo_start) {
    tm_debug("#tm_undo_restore_one_step : starting_step \n");
    *undo_ok = false;
    return;
  }
  bool undone = false;
  // Newest change first, back to the marker that opened the step. In start, M1, a, b, M2, c this
  // reverts c and stops at M2.
  while (!cur->new_step) {
    // Changes logged before the first step end at the log's first element,
    // which cannot be undone: the walk stops there.
    if (cur == tm_vext.ptrto_undo_start) {
      tm_debug("#tm_undo_restore_one_step : starting_step \n");
      tm_vext.ptrto_undo_cur = cur;
      *undo_ok = undone;
      return;
    }
    if (!element_valid(cur)) {
      report_bad_element("tm_undo_restore_one_step", cur);
      *undo_ok = false;
      tm_set_status(tm_code_file_data_invalid, status);
    }
    if (!apply(cur, true)) {
      tm_debug("## error in tm_undo_restore_one_step : operation 2 invalid\n");
      tm_set_status(tm_code_object_id_invalid, status);
    }
    undone = true;
    cur = cur->previous;
    // Moved after each change, so the log position matches the objects even if the walk ends
    // early.
    tm_vext.ptrto_undo_cur = cur;
  }
  // A marker with no changes after it reports false, yet is still stepped over below, so the next
  // undo reaches the step before it.
  if (!undone) *undo_ok = false;
  tm_vext.base_point = cur->UU.U1.old_point;
  // The current element ends up in front of the marker, leaving the marker as the first thing a
  // redo meets.
  tm_vext.ptrto_undo_cur = cur->previous;
}

void tm_redo_restore_one_step(bool* redo_ok) {
  *redo_ok = true;
  if (tm_vext.ptrto_undo_start == nullptr) return;
  tm_undo_objet_rec_t* cur = tm_vext.ptrto_undo_cur;
  if (cur == nullptr || cur->parity != tm_undo_parity) {
    tm_debug("## error in tm_redo_restore_one_step : ptr_cur = nil \n");
    *redo_ok = false;
    tm_set_status(tm_code_file_data_invalid, status);
  }
  if (cur->following == nullptr) {
    tm_debug("#tm_redo_restore_one_step : ptr_cur.following = nil nothing to do 1\n");
    *redo_ok = false;
    return;
  }
  cur = cur->following;
  tm_vext.ptrto_undo_cur = cur;
  // Passes over the step's marker, and over empty steps too. If the log ends on a marker there is
  // nothing to redo, and the current element stays on it.
  while (cur->new_step) {
    if (cur->following == nullptr) {
      tm_debug("# tm_redo_restore_one_step : nothing to redo 2 \n");
      *redo_ok = false;
      return;
    }
    tm_vext.base_point = cur->UU.U1.old_point;
    cur = cur->following;
    tm_vext.ptrto_undo_cur = cur;
  }
  bool redone = false;
  for (;;) {
    if (!element_valid(cur)) {
      report_bad_element("tm_redo_restore_one_step", cur);
      *redo_ok = false;
      tm_set_status(tm_code_file_data_invalid, status);
    }
    if (!apply(cur, false)) {
      tm_debug("## error in tm_redo_restore_one_step : operation 4 invalid\n");
      tm_set_status(tm_code_object_id_invalid, status);
    }
    redone = true;
    // Stops on the last change of the step, with the next marker still ahead, so one call redoes
    // one step.
    if (cur->following != nullptr && !cur->following->new_step) {
      cur = cur->following;
      tm_vext.ptrto_undo_cur = cur;
    } else {
      break;
    }
  }
  if (!redone) *redo_ok = false;
}

// Take the mark before a command starts logging. Without a log the element is null, and
// tm_undo_take_back then does nothing.
tm_undo_mark_t tm_undo_inq_mark() {
  return {logs_started, tm_vext.ptrto_undo_start != nullptr ? tm_vext.ptrto_undo_cur : nullptr};
}

int tm_undo_take_back(const tm_undo_mark_t& at, void (*on_step)(tm_undo_objet_rec_t* marker)) {
  tm_undo_objet_rec_t* const mark = at.element;
  if (mark == nullptr || at.log != logs_started || tm_vext.ptrto_undo_start == nullptr) return 0;
  tm_undo_objet_rec_t* const cur = tm_vext.ptrto_undo_cur;
  if (cur == mark) return 0;
  // `mark` must lie behind the current element.
  const tm_undo_objet_rec_t* e = cur;
  while (e != nullptr && e != mark) e = e->previous;
  // The mark is no longer behind the current element when undo has gone back past it; nothing is
  // taken back then.
  if (e == nullptr) return 0;
  int taken = 0;
  // The reverse order matters when an object changed twice: a width logged as 1 to 2 and then 2 to
  // 3 goes back to 2, then to 1.
  for (tm_undo_objet_rec_t* k = cur; k != mark; k = k->previous) {
    if (k->operation == tm_undo_new_step) {
      // The base point is not restored here; the callback receives the marker holding it, while
      // the marker is still in the log.
      if (on_step != nullptr) on_step(k);
    } else if (element_valid(k) && apply(k, true)) {
      ++taken;
    }
  }
  // What followed `mark` is the taken-back command's own: it serves later
  // appends.
  tm_undo_objet_rec_t* dropped = mark->following;
  tm_undo_objet_rec_t* last = dropped;
  while (last->following != nullptr) last = last->following;
  last->following = spare_elements;
  spare_elements = dropped;
  mark->following = nullptr;
  tm_vext.ptrto_undo_cur = mark;
  tm_debug(" tm_undo_take_back : %d changes taken back\n", taken);
  return taken;
}
