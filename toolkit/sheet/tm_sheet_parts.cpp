// Whole parts of a sheet: the walks that draw all frames, one or all
// instances and all nets (through the drawing hooks), the selection of an
// instance, a frame or a net with the parts that light up with it, and the
// deletion of an unused symbol with everything below it.
#include <initializer_list>

#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_navigation.h"

// Both hooks start null and are tested before they are called, so the walks below run to their end
// without a drawer installed and draw nothing.
tm_display_object_hook_t tm_display_object_hook = nullptr;
tm_display_net_hook_t tm_display_net_hook = nullptr;

namespace {

// Looks the record up with the shared status, not the st of the calling walk, so a failing lookup
// is reported there.
bool is_selected(tm_file_index_t fi, INTEGER16 id) {
  return (tm_object_at(fi, id, status)->status & tm_status_selected) != 0;
}

// An inst_id of 0 stands for an object drawn outside an instance, as the frame walk passes it.
void draw_object(tm_file_index_t fi, INTEGER16 obj_id, INTEGER16 inst_id, bool refresh_only,
                 bool disp_on, bool force_sel) {
  if (tm_display_object_hook != nullptr)
    tm_display_object_hook(fi, obj_id, inst_id, refresh_only, disp_on, force_sel);
}

}  // namespace

// ---- Drawing walks ----

void kv_display_all_frame(tm_file_index_t fi, bool refresh_only, bool disp_on, STATUS_T* st) {
  // The largest id bounds the walk: it ends at the first id outside 1..n, so a list whose first id
  // is 0 is not entered.
  const INTEGER16 n = tm_id_max_of(fi, st);
  INTEGER16 fam, id;
  kv_inq_first_frame_id(fi, &fam, &id, st);
  while (id >= 1 && id <= n) {
    // A deleted frame stays in the list and is passed over. The step to the next id lies outside
    // this test, so the walk still moves on from it.
    if (!tm_object_deleted(fi, id, status)) draw_object(fi, id, 0, refresh_only, disp_on, false);
    kv_inq_next_frame_id(fi, &id, st);
  }
  // Overwrites whatever the inquiries and the hook left in st, so a caller cannot learn from st
  // that a single frame failed to draw.
  st->all = tm_operation_ok;
}

// Draws the body of the symbol behind the instance, then its live pins, then the instance's own
// bpf. The instance id goes along with each part, because the body is stored once under the symbol
// and does not say which instance is meant.
void kv_display_one_inst(tm_file_index_t fi, INTEGER16 obj_inst_id, bool refresh_only, bool disp_on,
                         STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  if (obj_inst_id < 1 || obj_inst_id > n) {
    tm_debug(" KV_DISPLAY_ONE_INST : obj_inst_id : %d\n", obj_inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, obj_inst_id, st));
  // The type is tested before the symbol field is read, since that field has a meaning only in an
  // instance record and the cast checks nothing.
  if (inst->gene.object_type != tm_type_instance) {
    tm_debug(" KV_DISPLAY_ONE_INST : instance : type : %15s\n",
             tm_type_name(inst->gene.object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  const INTEGER16 symbol = inst->symbol;
  if (symbol < 1 || symbol > n) {
    tm_debug(" KV_DISPLAY_ONE_INST : symbol_id %d\n", symbol);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* sym = tm_object_at(fi, symbol, st);
  if (sym->object_type != tm_type_symbol) {
    tm_debug(" KV_DISPLAY_ONE_INST : symbol : type : %15s\n", tm_type_name(sym->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  // A deleted symbol counts as an error here, unlike the deleted objects which the walks pass
  // over. kv_delete_symbol_prim sets this bit, so an instance must not outlive its symbol.
  if (sym->status & tm_status_deleted) {
    tm_debug(" KV_DISPLAY_ONE_INST : deleted: symbol_id %d\n", symbol);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  INTEGER16 body, pinfam, init;
  kv_inq_symbol_child_id(fi, symbol, &body, &pinfam, &init, st);
  // The selection is taken from the instance and forced on the body: the body's own bit belongs to
  // the symbol and says nothing about this instance.
  draw_object(fi, body, obj_inst_id, refresh_only, disp_on, is_selected(fi, obj_inst_id));
  INTEGER16 pin, ppf;
  kv_inq_inst_first_pin_id(fi, obj_inst_id, &pin, &ppf, st);
  // The walk runs on pin, but the deleted and selected bits are read from ppf, its partner for
  // this instance. Both are drawn with the same selection, so a pin and its ppf change colour
  // together.
  while (pin >= 1 && pin <= n) {
    if (!tm_object_deleted(fi, ppf, status)) {
      const bool sel = is_selected(fi, ppf);
      draw_object(fi, pin, obj_inst_id, refresh_only, disp_on, sel);
      draw_object(fi, ppf, obj_inst_id, refresh_only, disp_on, sel);
    }
    kv_inq_inst_next_pin_id(fi, &pin, &ppf, st);
  }
  INTEGER16 bpf, ipinfam;
  kv_inq_inst_child_id(fi, obj_inst_id, &bpf, &ipinfam, st);
  draw_object(fi, bpf, obj_inst_id, refresh_only, disp_on, false);
  st->all = tm_operation_ok;
}

void kv_display_all_inst(tm_file_index_t fi, bool refresh_only, bool disp_on, STATUS_T* st) {
  const INTEGER16 n = tm_id_max_of(fi, st);
  INTEGER16 fam, id;
  kv_inq_first_inst_id(fi, &fam, &id, st);
  while (id >= 1 && id <= n) {
    // The deleted test has to be made here: kv_display_one_inst checks the deleted bit of the
    // symbol but not that of the instance.
    if (!tm_object_deleted(fi, id, status)) kv_display_one_inst(fi, id, refresh_only, disp_on, st);
    kv_inq_next_inst_id(fi, &id, st);
  }
  st->all = tm_operation_ok;
}

void kv_display_all_net(tm_file_index_t fi, bool refresh_only, bool disp_on, STATUS_T* st) {
  (void)refresh_only;  // the net drawer has no refresh_only
  const INTEGER16 n = tm_id_max_of(fi, st);
  INTEGER16 fam, id;
  kv_inq_first_net_id(fi, &fam, &id, st);
  while (id >= 1 && id <= n) {
    // The net hook takes no force_sel either, so a net's selection must already be in its status
    // bits when this walk runs.
    if (!tm_object_deleted(fi, id, status) && tm_display_net_hook != nullptr)
      tm_display_net_hook(fi, id, disp_on);
    kv_inq_next_net_id(fi, &id, st);
  }
  st->all = tm_operation_ok;
}

// ---- Selection ----

namespace {

// Serves both directions, so that selecting and unselecting reach the same objects. The name goes
// into the debug message alone, and errors go to the shared status, as there is no st parameter.
void select_inst(tm_file_index_t fi, INTEGER16 inst_id, bool flag, const char* name) {
  const INTEGER16 n = tm_id_max_of(fi, status);
  if (inst_id < 1 || inst_id > n) {
    tm_debug(" %s : inst_id invalid : %12d\n", name, inst_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  INTEGER16 bpf, pinfam;
  kv_inq_inst_child_id(fi, inst_id, &bpf, &pinfam, status);
  tm_set_object_selected(fi, inst_id, flag, status);
  // The choice is made once for the whole function. A new part added below through children is
  // therefore set and cleared alike.
  auto children = flag ? tm_set_child_selected : tm_set_child_unselected;
  children(fi, inst_id, status);
  children(fi, bpf, status);
  children(fi, pinfam, status);
  INTEGER16 pin, ppf;
  kv_inq_inst_first_pin_id(fi, inst_id, &pin, &ppf, status);
  // Here the walk is bounded by ppf, not by pin as in the drawing walk, because pin is not
  // touched: the selection lies with the instance's ppf, where kv_display_one_inst reads it.
  while (ppf >= 1 && ppf <= n) {
    if (!tm_object_deleted(fi, ppf, status)) children(fi, ppf, status);
    kv_inq_inst_next_pin_id(fi, &pin, &ppf, status);
  }
  status->all = tm_operation_ok;
}

void select_net(tm_file_index_t fi, INTEGER16 net_id, bool flag, const char* name) {
  const INTEGER16 n = tm_id_max_of(fi, status);
  if (net_id < 1 || net_id > n) {
    tm_debug(" %s : net_id invalid : %12d\n", name, net_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  if (tm_object_at(fi, net_id, status)->object_type != tm_type_net) {
    tm_debug(" %s : net_id type : %12d\n", name, net_id);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  INTEGER16 graphics, propfam;
  kv_inq_graphics_property_id(fi, net_id, &graphics, &propfam, status);
  // Starts at 0, which is outside 1..n, so the walk is skipped if the inquiry writes no id.
  INTEGER16 seg = 0;
  tm_inq_first_net_segment_id(fi, net_id, &seg, status);
  while (seg >= 1 && seg <= n) {
    if (!tm_object_deleted(fi, seg, status)) {
      auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(fi, seg, status));
      // The bits go to the ends of a segment. An end shared by two segments is set twice with the
      // same flag, which changes nothing. An end id out of range or deleted is passed over without
      // an error.
      for (INTEGER16 end : {s->vertex1, s->vertex2})
        if (end >= 1 && end <= n && !tm_object_deleted(fi, end, status))
          tm_set_object_selected(fi, end, flag, status);
    }
    tm_inq_next_net_segment_id(fi, &seg, status);
  }
  auto children = flag ? tm_set_child_selected : tm_set_child_unselected;
  children(fi, graphics, status);
  children(fi, propfam, status);
  children(fi, net_id, status);
  tm_set_object_selected(fi, net_id, flag, status);
  status->all = tm_operation_ok;
}

}  // namespace

void kv_select_inst_prim(tm_file_index_t fi, INTEGER16 inst_id) {
  select_inst(fi, inst_id, true, "KV_SELECT_INST_PRIM");
}

void kv_unselect_inst_prim(tm_file_index_t fi, INTEGER16 inst_id) {
  select_inst(fi, inst_id, false, "KV_UNSELECT_INST_PRIM");
}

void kv_select_frame_prim(tm_file_index_t fi, INTEGER16 frame_id) {
  const INTEGER16 n = tm_id_max_of(fi, status);
  if (frame_id < 1 || frame_id > n) {
    tm_debug(" KV_SELECT_FRAME_PRIM : frame_id invalid : %12d\n", frame_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  INTEGER16 graphics, propfam;
  kv_inq_graphics_property_id(fi, frame_id, &graphics, &propfam, status);
  // The children of both families are marked first and the frame's own bit last; marking the
  // children alone would leave the frame itself unselected.
  tm_set_child_selected(fi, graphics, status);
  tm_set_child_selected(fi, propfam, status);
  tm_set_object_selected(fi, frame_id, true, status);
  status->all = tm_operation_ok;
}

void kv_select_net(tm_file_index_t fi, INTEGER16 net_id) {
  select_net(fi, net_id, true, "KV_SELECT_NET");
}

void kv_unselect_net(tm_file_index_t fi, INTEGER16 net_id) {
  select_net(fi, net_id, false, "KV_UNSELECT_NET");
}

// ---- Deletion of an unused symbol ----

void kv_delete_symbol_prim(tm_file_index_t fi, INTEGER16 symbol_id) {
  // Whether instances still refer to the symbol is not tested here. The caller must know that it
  // is unused, since drawing an instance of a deleted symbol ends in an error status.
  const INTEGER16 n = tm_id_max_of(fi, status);
  if (symbol_id < 1 || symbol_id > n) {
    tm_debug(" KV_DELETE_SYMBOL_PRIM : symbol_id invalid : %12d\n", symbol_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  INTEGER16 pin, ppf;
  kv_inq_symbol_first_pin_id(fi, symbol_id, &pin, &ppf, status);
  // The children of a pin go before the pin, and the next pin is looked up from one already
  // marked. The walk therefore relies on deletion being a status bit that leaves the links in
  // place.
  while (pin >= 1 && pin <= n) {
    if (!tm_object_deleted(fi, pin, status)) {
      tm_set_child_deleted(fi, pin, status);
      tm_set_object_deleted(fi, pin, true, status);
      tm_set_child_deleted(fi, ppf, status);
      tm_set_object_deleted(fi, ppf, true, status);
    }
    kv_inq_symbol_next_pin_id(fi, &pin, &ppf, status);
  }
  // graphics and propfam start at 0 because they are looked up only when body is a valid id;
  // otherwise the calls below receive 0 instead of an undefined value.
  INTEGER16 body, pinfam, init, bpf, ipinfam, graphics = 0, propfam = 0;
  kv_inq_symbol_child_id(fi, symbol_id, &body, &pinfam, &init, status);
  // init is itself used as an instance id here, which gives the bpf that belongs to it. These ids
  // are collected before the deletions below begin.
  kv_inq_inst_child_id(fi, init, &bpf, &ipinfam, status);
  if (body >= 1 && body <= n) kv_inq_graphics_property_id(fi, body, &graphics, &propfam, status);
  // Deletion goes from the lowest parts up to the symbol, whose own bit is set last, after
  // everything found through it has been handled.
  tm_set_child_deleted(fi, bpf, status);
  tm_set_child_deleted(fi, init, status);
  tm_set_child_deleted(fi, graphics, status);
  tm_set_child_deleted(fi, propfam, status);
  tm_set_child_deleted(fi, body, status);
  tm_set_child_deleted(fi, symbol_id, status);
  tm_set_object_deleted(fi, symbol_id, true, status);
  status->all = tm_operation_ok;
}
