// Property values of sheet objects. Each lookup empties its outputs, checks
// the slot, the id, the deleted mark and the type of the object, then looks
// the name up among the children of the object's property holder.
#include "fu_sheetprops.h"

namespace {

// The object kinds: the lookup's name in the log, the id's name in the four
// failure lines (slot, id range, deleted, type) and the required type.
struct kind_t {
  const char* routine;
  const char* bad_slot;
  const char* bad_id;
  const char* deleted;
  // Has no line end, unlike the other three texts, because the object's type name follows and
  // closes the line.
  const char* bad_type;
  INTEGER16 type;
};

constexpr kind_t symb_kind{"FU_GET_VALUEOF_PROP_SYMB", "   : symbol_id : %d\n",
                           "  :   symbol_id : %d\n",   "  : symbol_id : %d\n",
                           "   : symbol_id : %d",      tm_type_symbol};
constexpr kind_t inst_kind{"FU_GET_VALUEOF_PROP_INST", "   : obj_inst_id : %d\n",
                           "  : obj_inst_id : %d\n",   "  : obj_inst_id : %d\n",
                           "   : obj_inst_id : %d",    tm_type_instance};
constexpr kind_t pin_kind{"FU_GET_VALUEOF_PROP_PIN", "   :  pin_id : %d\n", "  : pin_id : %d\n",
                          "  : pin_id : %d\n",       "   : pin_id : %d",    tm_type_pin};
constexpr kind_t ppf_kind{"FU_GET_VALUEOF_PROP_PINPROPFAM", "   : pinpropfam_id : %d\n",
                          "  : pinpropfam_id : %d\n",       "  : pinpropfam_id  : %d\n",
                          "   : pinpropfam_id : %d",        tm_type_pinpropfam};
constexpr kind_t net_kind{"FU_GET_VALUEOF_PROP_NET", "   :  net_id : %d\n", "  : net_id : %d\n",
                          "  : net_id : %d\n",       "   : net_id : %d",    tm_type_net};
constexpr kind_t frame_kind{"FU_GET_VALUEOF_PROP_FRAME", "   :  frame_id : %d\n",
                            "  : frame_id : %d\n",       "  : frame_id : %d\n",
                            "   : frame_id : %d",        tm_type_frame};

// Starts a failure line without ending it; the caller's next tm_debug adds the id.
void first_part(const kind_t& k, tm_file_index_t fi) {
  tm_debug(" %s  : file_index : %d", k.routine, fi);
}

// The outputs emptied (not found, an empty value), then the object checked,
// each failure fatal with its line: the slot is one of the file slots, the id
// lies between 1 and the sheet's highest id, the object is not deleted, and
// it is of the kind's type. Answers the highest id.
INTEGER16 checked_object(const kind_t& k, tm_file_index_t fi, INTEGER16 id,
                         tm_string_record_t* value, bool* found) {
  *found = false;
  // Emptied before any check, and value_under writes them only on a hit, so a name that is not
  // found leaves false and length 0.
  value->len = 0;
  value->char_[0] = ' ';
  // The order matters: the slot must be good before its header is read for the highest id, and the
  // id must be in range before the object is fetched.
  if (fi < 1 || fi > tm_max_file_slots) {
    first_part(k, fi);
    tm_debug(k.bad_slot, id);
    // No return follows this or the later failures: the code below relies on the fatal status
    // routine not coming back.
    tm_set_status(tm_code_file_index_invalid, status);
  }
  const INTEGER16 highest = tm_header_id_max(fi, status);
  if (id < 1 || id > highest) {
    first_part(k, fi);
    tm_debug(k.bad_id, id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  tm_object_gene_rec_t* g = tm_object_at(fi, id, status);
  if (tm_gene_deleted(g)) {
    first_part(k, fi);
    tm_debug(k.deleted, id);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  // Callers read the object as a record of its kind afterwards, as the instance lookup does for
  // its symbol field, so the type has to be settled here.
  if (g->object_type != k.type) {
    first_part(k, fi);
    tm_debug(k.bad_type, id);
    tm_debug("   :  type : %14s\n", tm_type_name(g->object_type));
    tm_set_status(tm_code_object_type_invalid, status);
  }
  // The instance lookup uses this to check the symbol id it reads from the instance.
  return highest;
}

// The name looked up among the properties under one holder; when it is
// there, its value text becomes the value and the lookup answers true.
bool value_under(tm_file_index_t fi, INTEGER16 holder, const tm_string_record_t& name,
                 tm_string_record_t* value, bool* found) {
  INTEGER16 prop = 0;
  bool there = false;
  tm_find_property_name(fi, holder, &name, &prop, &there);
  // The outputs stay untouched on a miss, which lets the instance lookup try a second holder with
  // the same arguments.
  if (!there) return false;
  kv_value_text(
      &reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(fi, prop, status))->nvalue, value);
  *found = true;
  return true;
}

// The property family of a symbol's body, or of a net's or frame's graphics.
INTEGER16 body_family(tm_file_index_t fi, INTEGER16 symbol_id) {
  // Two steps lead to the family: the symbol gives its body, and the body gives its property
  // family. The other ids are filled by the calls but not used.
  INTEGER16 body = 0, pinfam = 0, init = 0, graphics = 0, propfam = 0;
  kv_inq_symbol_child_id(fi, symbol_id, &body, &pinfam, &init, status);
  kv_inq_graphics_property_id(fi, body, &graphics, &propfam, status);
  return propfam;
}

// A net or frame has no body in between, so its own id goes straight to the graphics inquiry.
INTEGER16 graphics_family(tm_file_index_t fi, INTEGER16 id) {
  INTEGER16 graphics = 0, propfam = 0;
  kv_inq_graphics_property_id(fi, id, &graphics, &propfam, status);
  return propfam;
}

}  // namespace

void fu_get_valueof_prop_symb(tm_file_index_t fi, INTEGER16 symbol_id, tm_string_record_t prop_name,
                              tm_string_record_t* prop_value, bool* value_found) {
  checked_object(symb_kind, fi, symbol_id, prop_value, value_found);
  value_under(fi, body_family(fi, symbol_id), prop_name, prop_value, value_found);
}

void fu_get_valueof_prop_inst(tm_file_index_t fi, INTEGER16 obj_inst_id,
                              tm_string_record_t prop_name, tm_string_record_t* prop_value,
                              bool* value_found) {
  const INTEGER16 highest = checked_object(inst_kind, fi, obj_inst_id, prop_value, value_found);
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(fi, obj_inst_id, &bpf, &pinfam, status);
  // The instance's own property wins over the symbol's. Being present is what counts: an own
  // property with an empty value still ends the search, and the symbol's value is not used.
  if (value_under(fi, bpf, prop_name, prop_value, value_found)) return;
  const INTEGER16 symbol =
      reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, obj_inst_id, status))->symbol;
  // This id comes from the sheet's data and not from the caller, so it gets its own range check
  // before the symbol's children are asked for.
  if (symbol < 1 || symbol > highest) {
    first_part(inst_kind, fi);
    tm_debug("  : obj_inst_id : %d", obj_inst_id);
    tm_debug("  : symbol_id  : %d\n", symbol);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  value_under(fi, body_family(fi, symbol), prop_name, prop_value, value_found);
}

void fu_get_valueof_prop_pin(tm_file_index_t fi, INTEGER16 pin_id, tm_string_record_t prop_name,
                             tm_string_record_t* prop_value, bool* value_found) {
  checked_object(pin_kind, fi, pin_id, prop_value, value_found);
  // The properties hang directly under the pin, so the pin itself is the holder and no family has
  // to be found first.
  value_under(fi, pin_id, prop_name, prop_value, value_found);
}

void fu_get_valueof_prop_pinpropfam(tm_file_index_t fi, INTEGER16 pinpropfam_id,
                                    tm_string_record_t prop_name, tm_string_record_t* prop_value,
                                    bool* value_found) {
  checked_object(ppf_kind, fi, pinpropfam_id, prop_value, value_found);
  value_under(fi, pinpropfam_id, prop_name, prop_value, value_found);
}

void fu_get_valueof_prop_net(tm_file_index_t fi, INTEGER16 net_id, tm_string_record_t prop_name,
                             tm_string_record_t* prop_value, bool* value_found) {
  checked_object(net_kind, fi, net_id, prop_value, value_found);
  // The properties are not under the net itself but in the family beside its graphics.
  value_under(fi, graphics_family(fi, net_id), prop_name, prop_value, value_found);
}

void fu_get_valueof_prop_frame(tm_file_index_t fi, INTEGER16 frame_id, tm_string_record_t prop_name,
                               tm_string_record_t* prop_value, bool* value_found) {
  checked_object(frame_kind, fi, frame_id, prop_value, value_found);
  value_under(fi, graphics_family(fi, frame_id), prop_name, prop_value, value_found);
}

// ---------------------------------------------------------------------------
// The visibility pass after a sheet is loaded.

namespace {

// The live properties of a family whose visible switch is off.
void hide_family(tm_file_index_t f, INTEGER16 holder, INTEGER16 id_max) {
  if (holder < 1 || holder > id_max) return;
  // Follows the sibling chain from the first child until a link is 0 or out of range. A skipped
  // child still supplies the link to the next one.
  for (INTEGER16 c = tm_object_at(f, holder, status)->child1; c >= 1 && c <= id_max;
       c = tm_object_at(f, c, status)->following) {
    tm_object_gene_rec_t* g = tm_object_at(f, c, status);
    // The type test has to come before the cast below, since the visible switch belongs to the
    // property record. A property whose switch is on is left as it is; the pass never clears the
    // invisible bit.
    if (tm_gene_deleted(g) || g->object_type != tm_type_property_2d) continue;
    if (!reinterpret_cast<tm_object_property_rec_t*>(g)->visible)
      tm_set_object_unvisible(f, c, true, status);
  }
}

}  // namespace

void fu_post_init_file_Index_cmd(INTEGER32 file_index) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(file_index);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  // The range is tested first, so the deleted mark is read only for an id the sheet can hold. An
  // id of 0, as the child variables start out, counts as not live.
  auto live = [&](INTEGER16 id) {
    return id >= 1 && id <= id_max && !tm_object_deleted(f, id, status);
  };
  INTEGER16 fam = 0, id = 0;
  // The walk may stop on deleted symbols; they are skipped, but the next id is still asked for
  // from them.
  for (kv_inq_first_symbol_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_symbol_id(f, &id, status)) {
    if (!live(id)) continue;
    // Set back to 0 for each symbol, so an id left from the symbol before cannot be taken for this
    // one's.
    INTEGER16 body = 0, pinfam = 0, init = 0, graphics = 0, propfam = 0;
    kv_inq_symbol_child_id(f, id, &body, &pinfam, &init, status);
    if (live(body)) {
      kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
      if (live(propfam)) hide_family(f, propfam, id_max);
    }
    if (live(pinfam)) {
      // Each child of the pin family is a pin that holds its properties directly, so it is passed
      // as the holder itself.
      for (INTEGER16 p = tm_object_at(f, pinfam, status)->child1; p >= 1 && p <= id_max;
           p = tm_object_at(f, p, status)->following)
        if (live(p)) hide_family(f, p, id_max);
    }
  }
  for (kv_inq_first_inst_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_inst_id(f, &id, status)) {
    if (!live(id)) continue;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, id, &bpf, &pinfam, status);
    // Only the instance's own properties are handled here; those of its symbol's body were covered
    // by the symbol loop above.
    if (live(bpf)) hide_family(f, bpf, id_max);
    if (live(pinfam)) {
      // The children here are the instance's pin property families, one level above the
      // properties, as the pins are in the symbol loop.
      for (INTEGER16 p = tm_object_at(f, pinfam, status)->child1; p >= 1 && p <= id_max;
           p = tm_object_at(f, p, status)->following)
        if (live(p)) hide_family(f, p, id_max);
    }
  }
  for (kv_inq_first_net_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_net_id(f, &id, status)) {
    INTEGER16 graphics = 0, propfam = 0;
    if (!live(id)) continue;
    // A net has one family to treat and no pins, so a single inquiry is enough; the frame loop
    // below works the same way.
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    if (live(propfam)) hide_family(f, propfam, id_max);
  }
  // fam and id are shared by the four walks; each first-id call sets id anew before its loop
  // condition reads it.
  for (kv_inq_first_frame_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_frame_id(f, &id, status)) {
    INTEGER16 graphics = 0, propfam = 0;
    if (!live(id)) continue;
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    if (live(propfam)) hide_family(f, propfam, id_max);
  }
}
