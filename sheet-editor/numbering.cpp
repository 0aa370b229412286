// Instance names: NUMerotate INSTance appends a running count or the object
// id to the INST value of every selected instance, DENumerotate INSTance
// strips the trailing digits again, so that several instances of one symbol
// get names of their own.
#include <string>
#include <vector>

#include "objects.h"
#include "handlers.h"
#include "symbols.h"
#include "properties.h"

namespace {

using kv_objects::in_range;

tm_file_index_t edit_file() {
  return static_cast<tm_file_index_t>(tm_vext.file_id_edit);
}

// The instance's own INST property (the first live one of its body property
// family, name compared without regard to case), or 0.
INTEGER16 inst_property(tm_file_index_t f, INTEGER16 inst) {
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
  if (!in_range(f, bpf) || tm_object_deleted(f, bpf, status)) return 0;
  tm_string_record_t name;
  tm_copy_const("INST", &name);
  INTEGER16 id = 0;
  bool found = false;
  tm_find_property_name(f, bpf, &name, &id, &found);
  return found ? id : 0;
}

tm_string_record_t value_of(tm_file_index_t f, INTEGER16 prop) {
  tm_string_record_t v = {};
  kv_value_text(&reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, prop, status))->nvalue,
                &v);
  return v;
}

// Every live instance of the edited sheet, in family order.
std::vector<INTEGER16> instances(tm_file_index_t f) {
  std::vector<INTEGER16> out;
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(f, &fam, &inst, status);
  for (; in_range(f, inst); kv_inq_next_inst_id(f, &inst, status))
    if (!tm_object_deleted(f, inst, status)) out.push_back(inst);
  return out;
}

}  // namespace

void kv_num_inst_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# NUMerotate INSTance ";
  if (n != 2 && n != 3) {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  bool by_id = false;
  if (n == 3) {
    const char c = kw[2].len > 0 ? kw[2].char_[0] : ' ';
    if (c != 'S' && c != 's' && c != 'I' && c != 'i') {
      tm_interp_echo(head, n, kw, 2);
      tm_interp_show("# !! Error : 3rd parameter Invalid (should be \"S\" or \"I\") ? ");
      return;
    }
    by_id = c == 'I' || c == 'i';
  }
  const tm_file_index_t f = edit_file();
  // The step is opened before the walk: a command that numbers nothing
  // leaves it empty.
  tm_undo_define_new_step();
  INTEGER32 count = 0;
  for (INTEGER16 inst : instances(f)) {
    bool selected = false;
    tm_inq_object_selected(f, inst, &selected, status);
    if (!selected) continue;
    const INTEGER16 prop = inst_property(f, inst);
    if (prop == 0) continue;
    tm_string_record_t value = value_of(f, prop);
    const std::string number = std::to_string(by_id ? inst : count + 1);
    // A value the number would push past what a value holds keeps its name.
    if (value.len + static_cast<INTEGER32>(number.size()) > kv_prop_value_max) {
      kv_show("# !! Warning : INST value too long to be numbered : I_" + std::to_string(inst) +
              " ");
      continue;
    }
    ++count;
    tm_concat_astr(number.c_str(), static_cast<INTEGER32>(number.size()), &value);
    kv_set_prop_value(f, prop, value);
    kv_compute_set_new_inst_bounds(f, inst, status);
  }
  if (count > 0) {
    tm_interp_echo(" NUMerotate INSTance ", n, kw, 2);
    kv_update_current_page();
  } else {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show("# !! Nothing selected VALID for NUMerotate INSTance ? ");
    tm_interp_show("# !! Instance should have 1 property \"INST\" on body ");
  }
}

void kv_denum_inst_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# DENumerotate INSTance ";
  if (n != 2 && n != 3) {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  const tm_file_index_t f = edit_file();
  tm_undo_define_new_step();
  bool any = false;
  for (INTEGER16 inst : instances(f)) {
    const INTEGER16 prop = inst_property(f, inst);
    if (prop == 0) continue;
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, prop, status));
    if (n == 3 && !tm_string_equal_value(&kw[2], &p->nvalue)) continue;
    any = true;
    tm_string_record_t value = value_of(f, prop);
    if (value.len > kv_prop_value_max) value.len = kv_prop_value_max;
    while (value.len > 1 && value.char_[value.len - 1] >= '0' && value.char_[value.len - 1] <= '9')
      --value.len;
    value.char_[value.len] = '\0';
    kv_set_prop_value(f, prop, value);
    kv_select_inst_prim(f, inst);
    tm_set_object_selected(f, inst, true, status);
    kv_compute_set_new_inst_bounds(f, inst, status);
  }
  if (any) {
    tm_interp_echo(" DENumerotate INSTance ", n, kw, 2);
    kv_update_current_page();
  } else {
    tm_interp_echo(head, n, kw, 2);
    tm_interp_show("# !! Nothing selected VALID for DENumerotate INSTance ? ");
    tm_interp_show("# !! Instance should have 1 property \"INST\" on body ");
  }
}
