// DELete: the selected instances, properties and frames of the edited sheet
// go in one undo step; the wires that reached a deleted instance stay and
// end on vertices where its pins were.
#include <string>
#include <vector>

#include "kolv1_select.h"
#include "kolv5_net.h"
#include "kolv5_selnet.h"

namespace {

// The result is dereferenced without a null test throughout this code, so an id must be
// range-checked before it comes here.
tm_object_gene_rec_t* at(tm_file_index_t f, INTEGER16 id) {
  return tm_object_at(f, id, status);
}

// No range check is made here, unlike the function of the same name used for frames; callers test
// the id first.
bool live(tm_file_index_t f, INTEGER16 id) {
  return !tm_object_deleted(f, id, status);
}

bool selected(tm_file_index_t f, INTEGER16 id) {
  return (at(f, id)->status & tm_status_selected) != 0;
}

// The comparison is exact, with no tolerance: a wire end one unit away from a pin does not count
// as being on it.
bool same(tm_pointreal_t a, tm_pointreal_t b) {
  return a.x == b.x && a.y == b.y;
}

void fatal(INTEGER16 code) {
  tm_set_status(code, status);
}

// Deletes an instance: its wiring keeps its geometry and ends on vertices at
// the former pin positions; the stub nets of its unwired pins go with it.
void delete_instance(tm_file_index_t f, INTEGER16 inst) {
  const INTEGER16 n = tm_header_id_max(f, status);
  if (inst < 1 || inst > n) {
    tm_debug(" KV_DELETE_INST_PRIM : inst_id invalid : %d\n", inst);
    fatal(tm_code_object_id_invalid);
  }
  auto in_range = [&](INTEGER16 id) { return id >= 1 && id <= n; };
  // The ids kept are those of the second output, the records that hold the pin's net. They are
  // gathered before any wiring is touched, and both passes below walk this same list.
  std::vector<INTEGER16> pins;
  INTEGER16 pin = 0, k = 0;
  kv_inq_inst_first_pin_id(f, inst, &pin, &k, status);
  for (; in_range(k) && in_range(pin); kv_inq_inst_next_pin_id(f, &pin, &k, status))
    pins.push_back(k);

  for (INTEGER16 pc : pins) {
    if (!live(f, pc)) continue;
    // The picked flag serves as a marker between the two passes: set here, it is cleared once a
    // wire is found at the pin. A pin still picked in the second pass is one that no wire reached.
    tm_set_object_picked(f, pc, true, status);
    const tm_pointreal_t P = kv_end_position(f, pc);
    const INTEGER16 net = reinterpret_cast<tm_object_pinpropfam_rec_t*>(at(f, pc))->net;
    if (!in_range(net)) {
      tm_debug(" KV_DELETE_INST_PRIM : net_id invalid : %12d   : inst_id  : %12d\n", net, inst);
      fatal(tm_code_object_id_invalid);
    }
    if (!live(f, net)) {
      tm_debug(" KV_DELETE_INST_PRIM : net_id already deleted : %12d\n", net);
      fatal(tm_code_file_data_invalid);
    }
    INTEGER16 w = 0;
    bool qualified = false;
    INTEGER16 s = 0;
    tm_inq_first_net_segment_id(f, net, &s, status);
    for (; in_range(s); tm_inq_next_net_segment_id(f, &s, status)) {
      if (!live(f, s)) continue;
      auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(at(f, s));
      const INTEGER16 x1 = sg->vertex1, x2 = sg->vertex2;
      if (!in_range(x1) || !in_range(x2)) {
        tm_debug(" KV_DELETE_INST_PRIM :vertex_id1 : %12d\n", x1);
        fatal(tm_code_object_id_invalid);
      }
      if (!live(f, x1) || !live(f, x2)) {
        tm_debug(" KV_DELETE_INST_PRIM :DEL: vertex_id1 : %12d\n", x1);
        fatal(tm_code_object_type_invalid);
      }
      const tm_pointreal_t p1 = kv_end_position(f, x1), p2 = kv_end_position(f, x2);
      auto is_vertex = [&](INTEGER16 e) { return at(f, e)->object_type == tm_type_vertex_2d; };
      // An end at P that is neither this record nor a vertex is taken as another pin touching this
      // one. It lets a segment of zero length count as a real connection.
      const bool other_pin = (x1 != pc && same(p1, P) && !is_vertex(x1)) ||
                             (x2 != pc && same(p2, P) && !is_vertex(x2));
      // A vertex already lying at P is reused, with the second end tried first; 0 means there is
      // none and one must be created.
      INTEGER16 vertex_here = 0;
      if (x2 != pc && is_vertex(x2) && same(p2, P))
        vertex_here = x2;
      else if (x1 != pc && is_vertex(x1) && same(p1, P))
        vertex_here = x1;
      // The segment must touch P and either have length or join another pin. With P = (100, 100),
      // a segment to (300, 100) qualifies. One from (100, 100) to (100, 100) qualifies between two
      // pins, but not between this pin and a vertex: that is the stub of an unwired pin.
      if ((same(p1, P) || same(p2, P)) && (!same(p1, p2) || other_pin)) {
        qualified = true;
        w = vertex_here;
        tm_set_object_picked(f, pc, false, status);
        break;
      }
    }
    // The pin stays picked, which leaves its stub net to the second pass.
    if (!qualified) continue;
    if (w == 0) kv_create_new_vertex(f, net, P.x, P.y, &w, status);
    INTEGER32 count = 0;
    // The pin's place in the net is handed to vertex w; a nonzero answer names an object that must
    // be deleted as well.
    const INTEGER16 joining = kv_sel_repl_pin_by_vertex(f, net, pc, w, &count);
    if (joining != 0) tm_set_object_deleted(f, joining, true, status);
    kv_update_net_vertex_dotted(f, net, status);
  }

  for (INTEGER16 pc : pins) {
    if (!live(f, pc)) continue;
    if ((at(f, pc)->status & tm_status_picked) != 0) {
      const INTEGER16 net = reinterpret_cast<tm_object_pinpropfam_rec_t*>(at(f, pc))->net;
      if (!in_range(net)) {
        tm_debug(" KV_DELETE_INST_PRIM : net_id invalid : %12d   : inst_id  : %12d\n", net, inst);
        fatal(tm_code_object_id_invalid);
      }
      // A net that is already deleted is passed over, so its tree is not deleted a second time.
      if (live(f, net)) {
        INTEGER16 v = 0;
        bool found = false;
        // A stub net is expected to have a vertex under its pin; finding none is treated as
        // corrupt data, not as an empty case.
        kv_find_vertex_under_pin(f, net, pc, &v, &found, status);
        if (!found) {
          tm_debug(" KV_DELETE_INST_PRIM :DEL: vertex_id : %12d\n", v);
          fatal(tm_code_object_type_invalid);
        }
        tm_set_object_deleted(f, v, true, status);
        kv_delete_net_tree(f, net);
      }
    }
    // The marker is cleared on wired and unwired pins alike, so that no picked flag outlasts the
    // command on them.
    tm_set_object_picked(f, pc, false, status);
    tm_set_child_deleted(f, pc, status);
  }

  // What hangs below the instance is marked before the instance itself, which needs its own call
  // because the child call is given only the parent.
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
  if (in_range(bpf)) tm_set_child_deleted(f, bpf, status);
  if (in_range(pinfam)) tm_set_child_deleted(f, pinfam, status);
  tm_set_child_deleted(f, inst, status);
  tm_set_object_deleted(f, inst, true, status);
}

// Marks deleted the selected live properties among the children of a holder.
bool delete_selected_children(tm_file_index_t f, INTEGER16 holder) {
  const INTEGER16 n = tm_header_id_max(f, status);
  // A holder id of 0 or out of range simply yields false, so callers may pass a family id that was
  // not found.
  if (holder < 1 || holder > n) return false;
  bool any = false;
  // The next link is read from a child after it may have been marked deleted, so the walk relies
  // on marking to leave `following` intact.
  for (INTEGER16 c = at(f, holder)->child1; c >= 1 && c <= n; c = at(f, c)->following) {
    if (!live(f, c) || !selected(f, c)) continue;
    tm_set_object_deleted(f, c, true, status);
    any = true;
  }
  return any;
}

bool any_selected_child(tm_file_index_t f, INTEGER16 holder) {
  const INTEGER16 n = tm_header_id_max(f, status);
  if (holder < 1 || holder > n) return false;
  for (INTEGER16 c = at(f, holder)->child1; c >= 1 && c <= n; c = at(f, c)->following)
    if (live(f, c) && selected(f, c)) return true;
  return false;
}

}  // namespace

void kv_delete_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n != 1) {
    tm_interp_echo("# DELete ", n, kw, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  // This test comes before the undo step is opened, so a refused command adds no step.
  if (tm_iext.file_id_cur != tm_vext.file_id_edit) {
    tm_interp_show("# DELete : !! you should not edit these data ? ");
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  const INTEGER16 nmax = tm_header_id_max(f, status);
  auto in_range = [&](INTEGER16 id) { return id >= 1 && id <= nmax; };
  tm_undo_define_new_step();
  bool any = false;
  // Smash decides what a selection means. Off, a selected instance, or one with a selected child
  // in its first family, goes whole. On, only the selected properties of the instance and its pins
  // go, and the instance stays even if selected itself.
  const bool smash = kv_pext.smash_done;

  // The ids are collected first because deleting an instance changes wiring and marks objects
  // while the list would still be being walked.
  std::vector<INTEGER16> insts;
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status)) insts.push_back(inst);
  for (INTEGER16 i : insts) {
    if (!live(f, i)) continue;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, i, &bpf, &pinfam, status);
    if (!smash) {
      if (selected(f, i)) {
        delete_instance(f, i);
        any = true;
      } else if (any_selected_child(f, bpf)) {
        delete_instance(f, i);
        tm_debug(" DELETE CMD : delete  ALL_B  : obj_inst_id :%d\n", i);
        any = true;
      }
      continue;
    }
    if (delete_selected_children(f, bpf)) any = true;
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(f, i, &pin, &ppf, status);
    for (; in_range(pin) && in_range(ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status))
      if (live(f, ppf) && delete_selected_children(f, ppf)) any = true;
  }

  INTEGER16 net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; in_range(net); kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net)) continue;
    // The net's box follows its properties.
    if (delete_selected_children(f, kv_net_propfam_id(f, net))) {
      kv_compute_set_new_net_bounds(f, net, status);
      any = true;
    }
  }

  INTEGER16 frame = 0;
  kv_inq_first_frame_id(f, &fam, &frame, status);
  for (; in_range(frame); kv_inq_next_frame_id(f, &frame, status)) {
    if (!live(f, frame)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, frame, &graphics, &propfam, status);
    // The first child of the graphics stands for the whole frame: if it is selected, rectangles,
    // properties and frame all go. Otherwise only selected properties do, so a frame with just its
    // FREXP selected loses that text and keeps its rectangles.
    const INTEGER16 outline = in_range(graphics) ? at(f, graphics)->child1 : 0;
    if (in_range(outline) && selected(f, outline)) {
      tm_set_child_deleted(f, graphics, status);
      if (in_range(propfam)) tm_set_child_deleted(f, propfam, status);
      tm_set_child_deleted(f, frame, status);
      tm_set_object_deleted(f, frame, true, status);
      any = true;
    } else if (delete_selected_children(f, propfam)) {
      any = true;
    }
  }

  if (any) {
    // The sweep covers deleted objects too, so none of these ids remains selected.
    for (INTEGER16 id = 1; in_range(id); ++id) {
      tm_set_object_selected(f, id, false, status);
      // When nmax is 32767, the increment would pass the largest value an INTEGER16 holds, so the
      // loop leaves before it.
      if (id == INT16_MAX) break;
    }
    // Segments and vertices may have gone or been added, so the list is emptied and built again
    // from the file.
    tm_empty_vertex_segment_list();
    tm_init_vertex_segment_list(f, status);
    tm_interp_show(" DELete ");
  } else {
    tm_interp_show("# !! Warning : Nothing Valid Selected for DELete ? ");
  }
  // The page is redrawn even when nothing was deleted; only the two early refusals skip it.
  kv_update_current_page();
}
