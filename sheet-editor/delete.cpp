// DELete: the selected instances, properties and frames of the edited sheet
// go in one undo step; the wires that reached a deleted instance stay and
// end on vertices where its pins were.
#include <string>
#include <vector>

#include "handlers.h"
#include "nets.h"
#include "symbols.h"

namespace {

tm_object_gene_rec_t* at(tm_file_index_t f, INTEGER16 id) {
  return tm_object_at(f, id, status);
}

// Has no range test, so the id must already be known to lie in the file.
bool live(tm_file_index_t f, INTEGER16 id) {
  return !tm_object_deleted(f, id, status);
}

bool selected(tm_file_index_t f, INTEGER16 id) {
  return (at(f, id)->status & tm_status_selected) != 0;
}

// Marks deleted the selected live properties among the children of a holder.
bool delete_selected_children(tm_file_index_t f, INTEGER16 holder) {
  const INTEGER16 n = tm_header_id_max(f, status);
  // A holder that does not exist, given as id 0, simply yields false, so callers can pass on the
  // result of an inquiry untested.
  if (holder < 1 || holder > n) return false;
  bool any = false;
  // Deleting sets a mark and leaves the chain in place, so `following` can still be read from a
  // child just deleted.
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
  if (tm_iext.file_id_cur != tm_vext.file_id_edit) {
    tm_interp_show("# DELete : !! you should not edit these data ? ");
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  const INTEGER16 nmax = tm_header_id_max(f, status);
  auto in_range = [&](INTEGER16 id) { return id >= 1 && id <= nmax; };
  tm_undo_define_new_step();
  bool any = false;
  // Decides what a selected body property stands for: without smash its whole instance goes, with
  // smash only the property does.
  const bool smash = kv_pext.smash_done;

  // Listed before anything is deleted, so the loop does not depend on a chain that
  // kv_delete_inst_prim may alter; the same list serves for the bounds at the end.
  std::vector<INTEGER16> insts;
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(inst); kv_inq_next_inst_id(f, &inst, status)) insts.push_back(inst);
  for (INTEGER16 i : insts) {
    if (!live(f, i)) continue;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, i, &bpf, &pinfam, status);
    if (!smash) {
      // The two branches exclude each other, so an instance is deleted once even if both it and
      // one of its properties are selected.
      if (selected(f, i)) {
        kv_delete_inst_prim(f, i);
        any = true;
      } else if (any_selected_child(f, bpf)) {
        kv_delete_inst_prim(f, i);
        tm_debug(" DELETE CMD : delete  ALL_B  : obj_inst_id :%d\n", i);
        any = true;
      }
      continue;
    }
    // With smash the instance itself stays, even when selected; only selected properties of its
    // body and of its live pins are deleted.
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
    // A frame counts as selected through the first child of its graphics, its outline, not through
    // its own flag.
    const INTEGER16 outline = in_range(graphics) ? at(f, graphics)->child1 : 0;
    if (in_range(outline) && selected(f, outline)) {
      // The contents of both families go first, then the families, then the frame, so no live
      // child is left below a deleted frame.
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
    // Instances that lost properties have a new extent; deleted ones are passed over.
    for (INTEGER16 i : insts)
      if (live(f, i)) kv_compute_set_new_inst_bounds(f, i, status);
    // The selection is dropped only after a deletion; when nothing valid was found it stays for
    // the user to correct.
    for (INTEGER16 id = 1; in_range(id); ++id) {
      tm_set_object_selected(f, id, false, status);
      // Leaves before the INTEGER16 counter would wrap at its largest value.
      if (id == INT16_MAX) break;
    }
    tm_empty_vertex_segment_list();
    tm_init_vertex_segment_list(f, status);
    tm_interp_show(" DELete ");
  } else {
    tm_interp_show("# !! Warning : Nothing Valid Selected for DELete ? ");
  }
  kv_update_current_page();
}
