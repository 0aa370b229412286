// EDIt INStance, EDIt NET and EDIt PIN: the properties of one selected
// object handed to the outside dialog kolvEDitDB, whose output lines run as
// commands; the dialog is started without a shell, so that every name and
// value reaches it as one argument, unchanged.
#include "objects.h"
#include "edit_dialog.h"

#include <string>
#include <vector>

#include "handlers.h"
#include "symbols.h"
#include "nets.h"
#include "tm_geometry.h"
#include "tm_undo.h"

namespace {

using kv_objects::at;
using kv_objects::gene;
using kv_objects::in_range;

bool live(tm_file_index_t f, INTEGER16 id) {
  return in_range(f, id) && !tm_object_deleted(f, id, status);
}

bool selected(tm_file_index_t f, INTEGER16 id) {
  return (at(f, id)->status & tm_status_selected) != 0;
}

// The live property children of a family, in order.
std::vector<INTEGER16> live_properties(tm_file_index_t f, INTEGER16 family) {
  std::vector<INTEGER16> out;
  if (!in_range(f, family)) return out;
  for (INTEGER16 c = at(f, family)->child1; in_range(f, c); c = at(f, c)->following)
    if (live(f, c) && at(f, c)->object_type == tm_type_property_2d) out.push_back(c);
  return out;
}

// What one of the three commands looks for and recomputes.
struct EditKind {
  const char* head;     // "# EDIt INStance "
  char handle;          // 'I', 'N' or 'P'
  const char* none;     // refusal: nothing selected
  const char* several;  // refusal: more than one selected
};

constexpr EditKind kInstance = {"# EDIt INStance ", 'I',
                                "# !! No INstance Selected for EDIt INStance ? ",
                                "# !! More than 1 INstances Selected for EDIt INStance ? "};
constexpr EditKind kNet = {"# EDIt NET ", 'N', "# !! No NET Selected for EDIt NET ? ",
                           "# !! More than 1 NET Selected for EDIt NET ? "};
constexpr EditKind kPin = {"# EDIt PIN ", 'P', "# !! No PIN Selected for EDIt PIN ? ",
                           "# !! More than 1 PIN Selected for EDIt PIN ? "};

void refuse(const EditKind& k, INTEGER16 n, const tm_string_record_t* kw, const char* msg) {
  tm_interp_echo(k.head, n, kw, 2);
  tm_interp_show(msg);
}

// One qualifying object: the handle's object, the property family passed,
// and the instance or net whose bounds follow.
struct Target {
  INTEGER16 object = 0, family = 0, owner = 0;
};

void run(const EditKind& k, INTEGER16 n, tm_string_record_t* kw) {
  if (n != 2) {
    refuse(k, n, kw, nb_par_invalid);
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  int count = 0;
  Target t;
  INTEGER16 fam = 0, id = 0;
  if (k.handle == 'N') {
    kv_inq_first_net_id(f, &fam, &id, status);
    for (; in_range(f, id); kv_inq_next_net_id(f, &id, status)) {
      if (!live(f, id) || !selected(f, id)) continue;
      ++count;
      t = {id, kv_net_propfam_id(f, id), id};
    }
  } else {
    kv_inq_first_inst_id(f, &fam, &id, status);
    for (; in_range(f, id); kv_inq_next_inst_id(f, &id, status)) {
      if (!live(f, id)) continue;
      if (k.handle == 'I') {
        if (!selected(f, id)) continue;
        ++count;
        INTEGER16 bpf = 0, pins = 0;
        kv_inq_inst_child_id(f, id, &bpf, &pins, status);
        t = {id, bpf, id};
        continue;
      }
      INTEGER16 pin = 0, ppf = 0;
      kv_inq_inst_first_pin_id(f, id, &pin, &ppf, status);
      for (; in_range(f, pin) && in_range(f, ppf); kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
        if (!live(f, ppf) || !selected(f, ppf)) continue;
        ++count;
        t = {ppf, ppf, id};
      }
    }
  }
  if (count == 0) {
    refuse(k, n, kw, k.none);
    return;
  }
  if (count > 1) {
    refuse(k, n, kw, k.several);
    return;
  }

  tm_undo_define_new_step();
  std::vector<std::string> args;
  args.push_back(std::string(1, k.handle) + "_" + std::to_string(t.object));
  for (INTEGER16 p : live_properties(f, t.family)) {
    auto* r = reinterpret_cast<tm_object_property_rec_t*>(at(f, p));
    const auto clamp = [](INTEGER32 len, int cap) {
      return static_cast<size_t>(len < 0 ? 0 : len > cap ? cap : len);
    };
    args.emplace_back(r->name.char_, clamp(r->name.len, tm_name_capacity));
    args.emplace_back(r->nvalue.char_, clamp(r->nvalue.len, tm_value_capacity));
  }
  kv_run_edit_dialog(args);

  // The dialog's commands may have changed, added or deleted properties.
  if (live(f, t.family))
    for (INTEGER16 p : live_properties(f, t.family))
      tm_property_compute_newbounds(at(f, p), reinterpret_cast<tm_object_property_rec_t*>(at(f, p)),
                                    status);
  if (live(f, t.owner)) {
    if (k.handle == 'N')
      kv_compute_set_new_net_bounds(f, t.owner, status);
    else
      kv_compute_set_new_inst_bounds(f, t.owner, status);
  }
  tm_interp_show(k.head);
  kv_update_current_page();
  kv_sync_display();
}

}  // namespace

void kv_run_edit_dialog(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  argv.push_back(kv_edit_dialog_program);
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  tm_interp_exec_argv(argv.data());
}

void kv_edit_instance_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  run(kInstance, *nkeyword, keyword);
}

void kv_edit_net_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  run(kNet, *nkeyword, keyword);
}

void kv_edit_pin_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  run(kPin, *nkeyword, keyword);
}
