// Selection by name: SELect OBJect (a handle I_, F_ or N_ and an object
// id), SELect PIN (instance and pin names, "*" ending a prefix), and
// UNSelect ALL.
#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_geometry.h"

namespace {

// Carries out the selection commands on the sheet shown in the edit or context window. A command
// first rebuilds its own text as a head line, then checks its words; a fault shows that head and a
// message and ends the command. The two select commands get their file slot from named_page, which
// also makes the window current, while the unselect command picks its slots itself. The undo step
// is opened after the word checks and before the first selection mark changes. A command that
// succeeds shows its text and updates the current page last.
const char* const no_sheet = "# !! Error :  No sheet available in window ? ";
const char* const act_symbol = "# !! You Cannot SELECT the activate symbol ?  ";

void refuse(const std::string& head, const char* msg) {
  fu_show(head);
  fu_show(msg);
}

// Only the first letter counts, in either case: "edit" and "E" give 0, "Context" gives 1, and an
// empty or other word gives -1. The 0 and 1 are the values stored in tm_vext.numpage.
int window_word(const tm_string_record_t& w) {
  if (w.len < 1) return -1;
  const char c = tm_upper_case(w.char_[0]);
  return c == 'E' ? 0 : c == 'C' ? 1 : -1;
}

INTEGER32 page_slot(int page) {
  return page == 0 ? tm_vext.file_id_edit : tm_vext.file_id_context;
}

// A name pattern: a word ending in "*" is a prefix, any other the whole
// value; letters compare ignoring case.
bool matches(const tm_string_record_t& word, const std::string& value) {
  std::string w = fu_text(word);
  if (!w.empty() && w.back() == '*') {
    w.pop_back();
    return value.size() >= w.size() && fu_same_blind(value.substr(0, w.size()), w);
  }
  return fu_same_blind(value, w);
}

// The value of the property `name` in a property family, when there is one.
std::optional<std::string> family_value(tm_file_index_t f, INTEGER16 fam, const char* name) {
  // No family means no value, so the pin command passes over an instance without one.
  if (fam < 1) return std::nullopt;
  tm_string_record_t n = fu_rec(name);
  INTEGER16 id = 0;
  bool found = false;
  tm_find_property_name(f, fam, &n, &id, &found);
  if (!found || id < 1) return std::nullopt;
  auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, id, status));
  return std::string(p->nvalue.char_, static_cast<size_t>(p->nvalue.len < 0 ? 0 : p->nvalue.len));
}

// The base point after a selection: the first of a command sets it to the
// snapped reference point, a later one only moves it towards the lower left.
struct BasePoint {
  // Holds for one command only, since the pin command makes a new BasePoint at each call.
  bool first = true;
  void take(tm_pointreal_t ref) {
    if (first) {
      tm_round_snap(ref, &tm_vext.base_point);
      first = false;
    } else if (ref.x + ref.y < tm_vext.base_point.x + tm_vext.base_point.y) {
      // The sums of the coordinates decide: with the base at (10, 10), a point (4, 12) has 16
      // against 20 and replaces it, while (15, 5) has 20 and does not.
      tm_vext.base_point = ref;
    }
  }
};

// The page named by word 3 becomes current; answers its slot, or 0 after a
// refusal.
INTEGER32 named_page(const std::string& head, const tm_string_record_t& word,
                     const char* bad_word) {
  const int p = window_word(word);
  if (p < 0) {
    refuse(head, bad_word);
    return 0;
  }
  // Set before the slot is tested, so the named window stays current even when the sheet is then
  // refused.
  tm_vext.numpage = p;
  const INTEGER32 slot = page_slot(p);
  if (!fu_slot_ok(slot)) {
    refuse(head, no_sheet);
    return 0;
  }
  if (slot == tm_vext.file_id_act) {
    refuse(head, act_symbol);
    return 0;
  }
  return slot;
}

}  // namespace

void fu_select_object_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# SELect OBJect ", n, kw, 2);
  if (n != 4) return refuse(head, fu_nb_par_invalid);
  if (window_word(kw[2]) < 0)
    return refuse(head, "# !! Error : 3rd parameter incorrect (should be Edit/Context) ? ");
  const std::string h = fu_text(kw[3]);
  const char letter = h.empty() ? ' ' : tm_upper_case(h[0]);
  if (h.size() < 2 || (letter != 'I' && letter != 'F' && letter != 'N') || h[1] != '_')
    return refuse(head, "# !! Error : 4th parameter incorrect (I_ , F_ or N_) ? ");
  for (size_t k = 2; k < h.size(); ++k) {
    if (h[k] < '0' || h[k] > '9')
      return refuse(head, "# !! Error : 4th parameter incorrect ? (invalid number)");
  }
  // The window word has passed its check above, so the message for a bad one is not needed here.
  const INTEGER32 slot = named_page(head, kw[2], "");
  if (slot == 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  // One to six digits are converted, which std::stol takes without overflow: "N_0012" gives 12. A
  // bare "I_" or a longer number gives 0, which the range test below refuses.
  const long id = h.size() > 2 && h.size() < 9 ? std::stol(h.substr(2)) : 0;
  if (id < 1 || id > id_max)
    return refuse(head, "# !! Error : 4th parameter incorrect ( handle Invalid) ? ");
  // Narrowing loses nothing, because id is at most id_max, itself an INTEGER16.
  const INTEGER16 obj = static_cast<INTEGER16>(id);
  const int type = tm_object_at(f, obj, status)->object_type;
  // The letter has to agree with the object's real type: "F_7" is refused when object 7 is an
  // instance.
  const int want = letter == 'I' ? tm_type_instance : letter == 'F' ? tm_type_frame : tm_type_net;
  if (type != want)
    return refuse(head, "# !! Error : 4th parameter incorrect (type/handle Invalid) ? ");
  // Opened only after the last check, so a refused command adds no undo step.
  tm_undo_define_new_step();
  if (letter == 'I')
    kv_select_inst_prim(f, obj);
  else if (letter == 'F')
    kv_select_frame_prim(f, obj);
  else
    kv_select_net(f, obj);
  tm_pointreal_t o{};
  tm_object_abs_origin(f, obj, 0, &o, status);
  tm_round_snap(o, &tm_vext.base_point);
  fu_show(std::string(" SELect OBJect ") + (tm_vext.numpage == 1 ? " Context " : " Edit ") + h +
          " ");
  fu_update_current_page();
}

void fu_select_pin_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# SELect PIN ", n, kw, 2);
  if (n != 5) return refuse(head, fu_nb_par_invalid);
  const INTEGER32 slot = named_page(
      head, kw[2], "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
  if (slot == 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  tm_undo_define_new_step();
  BasePoint bp;
  bool any = false;
  INTEGER16 fam = 0, inst = 0;
  // An id of 0 or one beyond the sheet's highest ends the walk, which keeps such an id away from
  // the object calls in the body.
  for (kv_inq_first_inst_id(f, &fam, &inst, status); inst > 0 && inst <= id_max;
       kv_inq_next_inst_id(f, &inst, status)) {
    bool deleted = false;
    tm_inq_object_deleted(f, inst, &deleted, status);
    if (deleted) continue;
    INTEGER16 bodpropfam = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bodpropfam, &pinfam, status);
    const std::optional<std::string> iname = family_value(f, bodpropfam, "INST");
    if (!iname || !matches(kw[3], *iname)) continue;
    INTEGER16 pin = 0, ppf = 0;
    // pin and ppf advance as a pair: the name is read from the symbol pin, while the selection
    // marks go on the property family this instance has for it.
    for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
         pin > 0 && ppf > 0 && pin <= id_max && ppf <= id_max;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      tm_inq_object_deleted(f, pin, &deleted, status);
      if (deleted) continue;
      tm_string_record_t pname = fu_rec("PIN");
      INTEGER16 pid = 0;
      bool found = false;
      tm_find_property_name(f, pin, &pname, &pid, &found);
      if (!found || pid < 1) continue;
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, pid, status));
      const std::string value(p->nvalue.char_,
                              static_cast<size_t>(p->nvalue.len < 0 ? 0 : p->nvalue.len));
      if (!matches(kw[4], value)) continue;
      tm_set_child_selected(f, ppf, status);
      tm_set_object_selected(f, ppf, true, status);
      tm_pointreal_t o{};
      tm_object_abs_origin(f, ppf, inst, &o, status);
      bp.take(o);
      any = true;
      // Unless smash_done is set, the first matching pin selects its whole instance and ends that
      // instance's pin loop; otherwise every matching pin is marked and the instance is not.
      if (!fu_pext.smash_done) {
        kv_select_inst_prim(f, inst);
        break;
      }
    }
  }
  if (!any) return refuse(head, "# !! Nothing Selected  ? ");
  fu_show(fu_words(" SELect PIN ", n, kw, 2));
  fu_update_current_page();
}

void fu_unselect_all_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# UNSelect ALL ", n, kw, 2);
  if (n != 2 && n != 3) return refuse(head, fu_nb_par_invalid);
  if (n == 3 && window_word(kw[2]) < 0)
    return refuse(head, "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
  tm_undo_define_new_step();
  auto clear = [](INTEGER32 slot) {
    // A window without a usable slot is passed over silently, so clearing both windows works with
    // one sheet open.
    if (slot <= 0 || slot > 32) return;
    const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
    const INTEGER16 id_max = tm_header_id_max(f, status);
    for (INTEGER16 id = 1; id >= 1 && id <= id_max; ++id) {
      bool selected = false;
      tm_inq_object_selected(f, id, &selected, status);
      if (selected) tm_set_object_selected(f, id, false, status);
      // Leaves before ++id could go past the largest INTEGER16; with id_max at 32767 the loop
      // condition alone would never become false.
      if (id == INT16_MAX) break;
    }
  };
  if (n == 2) {
    clear(tm_vext.file_id_edit);
    // With the same sheet in both windows, one pass is enough.
    if (tm_vext.file_id_context != tm_vext.file_id_edit) clear(tm_vext.file_id_context);
  } else {
    tm_vext.numpage = window_word(kw[2]);
    clear(page_slot(tm_vext.numpage));
  }
  fu_show(fu_words(" UNSelect ALL ", n, kw, 2));
  fu_update_current_page();
}
