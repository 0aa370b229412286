// Listings of what is selected in the sheet of a page: STAtus NET (net
// vertices by net and segment), STAtus OBJect (objects, or one object by its
// handle with its owners) and STAtus PROperty (properties with their
// switches, names and values).
#include <functional>

#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_lookup.h"

namespace {

const char* const no_sheet = "# !! Error :  No sheet available in window ? ";
const char* const act_symbol = "# !! You Cannot Status the activate symbol ?  ";

void refuse(const std::string& head, const char* msg) {
  fu_show(head);
  fu_show(msg);
}

int window_word(const tm_string_record_t& w) {
  if (w.len < 1) return -1;
  const char c = tm_upper_case(w.char_[0]);
  return c == 'E' ? 0 : c == 'C' ? 1 : -1;
}

INTEGER32 page_slot(int page) {
  return page == 1 ? tm_vext.file_id_context : tm_vext.file_id_edit;
}

bool live(tm_file_index_t f, INTEGER16 id) {
  bool deleted = false;
  tm_inq_object_deleted(f, id, &deleted, status);
  return !deleted;
}

bool selected(tm_file_index_t f, INTEGER16 id) {
  bool s = false;
  tm_inq_object_selected(f, id, &s, status);
  return s;
}

// The slot to list, after the checks common to the three commands; 0 after
// a refusal.
INTEGER32 chosen_slot(const std::string& head, INTEGER32 slot) {
  if (slot == tm_vext.file_id_act && slot > 0) {
    refuse(head, act_symbol);
    return 0;
  }
  if (!fu_slot_ok(slot)) {
    refuse(head, no_sheet);
    return 0;
  }
  return slot;
}

const char* page_word(INTEGER32 slot) {
  return slot == tm_vext.file_id_edit ? " Edit " : " Context ";
}

void object_line(INTEGER16 id, const std::string& type) {
  fu_show("#  OBJect : Handle = " + std::to_string(id) + " ;  type = " + type);
}

// Each child of `fam` in order.
void children(tm_file_index_t f, INTEGER16 fam, INTEGER16 id_max,
              const std::function<void(INTEGER16)>& visit) {
  if (fam < 1 || fam > id_max) return;
  for (INTEGER16 c = tm_object_at(f, fam, status)->child1; c >= 1 && c <= id_max;
       c = tm_object_at(f, c, status)->following)
    visit(c);
}

}  // namespace

void fu_status_net_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# STAtus NET ", n, kw, 2);
  if (n != 2 && n != 3) return refuse(head, fu_nb_par_invalid);
  if (n == 3) {
    const int p = window_word(kw[2]);
    if (p < 0)
      return refuse(head, "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
    tm_vext.numpage = p;
  }
  const INTEGER32 slot = chosen_slot(head, page_slot(tm_vext.numpage));
  if (slot == 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  bool any = false;
  INTEGER16 fam = 0, net = 0;
  for (kv_inq_first_net_id(f, &fam, &net, status); net >= 1 && net <= id_max;
       kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net)) continue;
    bool net_listed = false;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, net, &graphics, &propfam, status);
    children(f, graphics, id_max, [&](INTEGER16 seg) {
      if (!live(f, seg)) return;
      auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, status));
      std::string line;
      int k = 0;
      for (INTEGER16 v : {sg->vertex1, sg->vertex2}) {
        ++k;
        if (v < 1 || v > id_max || !live(f, v) || !selected(f, v)) continue;
        if (!net_listed) {
          object_line(net, "NET  ");
          net_listed = true;
          any = true;
        }
        if (line.empty()) line = "# SEGMENT: " + std::to_string(seg) + " ; ";
        line += k == 1 ? " VERTEX1" : " VERTEX2";
        line += tm_object_at(f, v, status)->object_type == tm_type_pinpropfam ? "_P: " : "  : ";
        line += std::to_string(v) + " ; ";
      }
      if (!line.empty()) fu_show(line);
    });
  }
  if (!any) return refuse("# STAtus NET ", "# !! Error : No NET selected ? ");
  fu_show(std::string(" STAtus NET ") + page_word(slot));
}

void fu_status_object_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# STAtus OBJect ", n, kw, 2);
  if (n < 2 || n > 4) return refuse(head, fu_nb_par_invalid);
  if (n == 4) {
    const int p = window_word(kw[2]);
    std::string qhead = "# STAtus OBJect ";
    for (int i = 2; i < n; ++i) qhead += " \"" + fu_text(kw[i]) + "\" ";
    if (p < 0)
      return refuse(qhead, "# !! Error :  3 rd parameter incorrect (should be Edit/Context)  ? ");
    const std::string h = fu_text(kw[3]);
    for (size_t k = 2; k < h.size(); ++k)
      if (h[k] < '0' || h[k] > '9')
        return refuse(qhead, "# !! Error :  4 th  parameter incorrect ? ");
    tm_vext.numpage = p;
    const INTEGER32 slot = chosen_slot(qhead, page_slot(p));
    if (slot == 0) return;
    const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
    const INTEGER16 id_max = tm_header_id_max(f, status);
    INTEGER32 id = 0;
    bool bad = false;
    tm_string_to_int32(&kw[3], &id, &bad);
    if (bad || id < 1 || id > id_max)
      return refuse(qhead, "# !! Error :  4 th  parameter incorrect ( object handle Invalid ) ? ");
    INTEGER16 obj = static_cast<INTEGER16>(id);
    object_line(obj, std::string(tm_type_name(tm_object_at(f, obj, status)->object_type)) + " ");
    for (int guard = 0; guard < 64; ++guard) {
      obj = tm_object_at(f, obj, status)->father;
      if (obj < 1 || obj > id_max) break;
      const int t = tm_object_at(f, obj, status)->object_type;
      if (t == tm_type_pin || t == tm_type_symbol || t == tm_type_instance || t == tm_type_frame ||
          t == tm_type_net || t == tm_type_pinpropfam)
        object_line(obj, std::string(tm_type_name(static_cast<INTEGER16>(t))) + " ");
    }
    fu_show(std::string(" STAtus OBJect ") + page_word(slot) + h + " ");
    return;
  }
  if (n == 3) tm_vext.numpage = window_word(kw[2]) == 0 ? 0 : 1;
  const INTEGER32 slot = chosen_slot(head, page_slot(tm_vext.numpage));
  if (slot == 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  bool any = false;
  auto line = [&](INTEGER16 id, const char* type) {
    object_line(id, type);
    any = true;
  };
  INTEGER16 fam = 0, id = 0;
  if (fu_pext.smash_done) {
    for (kv_inq_first_symbol_id(f, &fam, &id, status); id >= 1 && id <= id_max;
         kv_inq_next_symbol_id(f, &id, status)) {
      if (!live(f, id)) continue;
      if (selected(f, id)) line(id, "SYMBOL  ");
      INTEGER16 pin = 0, init = 0;
      for (kv_inq_symbol_first_pin_id(f, id, &pin, &init, status); pin >= 1 && pin <= id_max;
           kv_inq_symbol_next_pin_id(f, &pin, &init, status))
        if (live(f, pin) && selected(f, pin)) line(pin, "PIN (of symbol) ");
    }
  }
  for (kv_inq_first_inst_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_inst_id(f, &id, status)) {
    if (!live(f, id)) continue;
    auto* ir = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, id, status));
    if (ir->symbol < 1 || ir->symbol > id_max) {
      tm_debug(" STATUS_OBJ_CMD  : symbol_id : %d\n", ir->symbol);
      tm_set_status(tm_code_object_id_invalid, status);
      return;
    }
    auto* sr = reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(f, ir->symbol, status));
    bool owner_listed = false;
    auto owner = [&]() {
      line(id, "INSTANCE  ");
      line(ir->symbol, "SYMBOL  ");
      fu_show("# path = \"" + fu_text(sr->path) + "\" ");
      owner_listed = true;
    };
    if (selected(f, id)) owner();
    INTEGER16 pin = 0, ppf = 0;
    for (kv_inq_inst_first_pin_id(f, id, &pin, &ppf, status); ppf >= 1 && ppf <= id_max;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (!live(f, ppf) || !selected(f, ppf)) continue;
      if (!owner_listed) owner();
      line(ppf, "PIN (of instance) ");
    }
  }
  for (kv_inq_first_net_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_net_id(f, &id, status))
    if (live(f, id) && selected(f, id)) line(id, "NET  ");
  for (kv_inq_first_frame_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_frame_id(f, &id, status))
    if (live(f, id) && selected(f, id)) line(id, "FRAME  ");
  if (!any) return refuse("# STAtus OBJect ", "# !! Error : No Valid Object selected ? ");
  fu_show(std::string(" STAtus OBJect ") + page_word(slot));
}

void fu_status_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string head = fu_words("# STAtus PROperty ", n, kw, 2);
  if (n != 2 && n != 3) return refuse(head, fu_nb_par_invalid);
  INTEGER32 slot = 0;
  if (n == 3) {
    const int p = window_word(kw[2]);
    if (p < 0)
      return refuse(head, "# !! Error : Invalid Viewport name ( should be Edit/Context) ? ");
    slot = page_slot(p);
  } else {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1)
      return refuse("# STAtus PROPerty ", "# !! Error : Viewport Invalid ? (cursor position) ");
    slot = page_slot(tm_vext.numpage);
  }
  slot = chosen_slot(head, slot);
  if (slot == 0) return;
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  bool any = false;
  // Lists the selected live properties of a family; `before` runs ahead of
  // the first one.
  auto list = [&](INTEGER16 fam, const std::string& heading, const char* owner, bool pin_sep,
                  const std::function<void()>& before) {
    bool first = true;
    children(f, fam, id_max, [&](INTEGER16 c) {
      if (!live(f, c) || !selected(f, c)) return;
      if (tm_object_at(f, c, status)->object_type != tm_type_property_2d) return;
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(f, c, status));
      if (first) before();
      first = false;
      any = true;
      const std::string name(p->name.char_, static_cast<size_t>(p->name.len < 0 ? 0 : p->name.len));
      const std::string value(p->nvalue.char_,
                              static_cast<size_t>(p->nvalue.len < 0 ? 0 : p->nvalue.len));
      fu_show(heading + owner + (p->fixed ? "  Fixed " : "NOFixed ") +
              (p->visible ? "  Visible \"" : "NOVisible \"") + name +
              (pin_sep ? "\"    \"" : "\"  \"") + value + "\" ");
    });
  };
  INTEGER16 fam = 0, id = 0;
  for (kv_inq_first_inst_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_inst_id(f, &id, status)) {
    if (!live(f, id)) continue;
    auto* ir = reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(f, id, status));
    const INTEGER16 sym = ir->symbol;
    const bool sym_ok = sym >= 1 && sym <= id_max && live(f, sym);
    const std::string path =
        sym_ok
            ? fu_text(reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(f, sym, status))->path)
            : "";
    bool inst_done = false, sym_done = false;
    auto inst_line = [&]() {
      if (!inst_done) fu_show("# I_" + std::to_string(id) + " INSTANCE : \"" + path + "\" ");
      inst_done = true;
    };
    if (sym_ok) {
      INTEGER16 body = 0, pinfam = 0, first_inst = 0;
      kv_inq_symbol_child_id(f, sym, &body, &pinfam, &first_inst, status);
      INTEGER16 graphics = 0, propfam = 0;
      if (body >= 1) kv_inq_graphics_property_id(f, body, &graphics, &propfam, status);
      list(propfam, "# S_" + std::to_string(sym), " S_BODY ", false, [&]() {
        inst_line();
        if (!sym_done) fu_show("# S_" + std::to_string(sym) + " SYMBOL  : ");
        sym_done = true;
      });
      INTEGER16 pin = 0, init = 0;
      for (kv_inq_symbol_first_pin_id(f, sym, &pin, &init, status); pin >= 1 && pin <= id_max;
           kv_inq_symbol_next_pin_id(f, &pin, &init, status)) {
        if (!live(f, pin)) continue;
        list(pin, "# P_" + std::to_string(pin), " PIN ", true, [&]() {
          inst_line();
          if (!sym_done) fu_show("# S_" + std::to_string(sym) + " SYMBOL : ");
          sym_done = true;
        });
      }
    }
    INTEGER16 bodpropfam = 0, pinfam = 0;
    kv_inq_inst_child_id(f, id, &bodpropfam, &pinfam, status);
    list(bodpropfam, "# I_" + std::to_string(id), " I_BODY ", false, inst_line);
    INTEGER16 pin = 0, ppf = 0;
    for (kv_inq_inst_first_pin_id(f, id, &pin, &ppf, status); ppf >= 1 && ppf <= id_max;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      if (!live(f, ppf)) continue;
      list(ppf, "# P_" + std::to_string(ppf), " PIN ", false, inst_line);
    }
  }
  for (kv_inq_first_net_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_net_id(f, &id, status)) {
    if (!live(f, id)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    list(propfam, "# N_" + std::to_string(id), " NET ", false,
         [&]() { fu_show("# N_" + std::to_string(id) + " NET : "); });
  }
  for (kv_inq_first_frame_id(f, &fam, &id, status); id >= 1 && id <= id_max;
       kv_inq_next_frame_id(f, &id, status)) {
    if (!live(f, id)) continue;
    INTEGER16 graphics = 0, propfam = 0;
    kv_inq_graphics_property_id(f, id, &graphics, &propfam, status);
    list(propfam, "# F_" + std::to_string(id), " FRAME ", false,
         [&]() { fu_show("# F_" + std::to_string(id) + " FRAME : "); });
  }
  fu_show("# Status of Fixed properties ONLY if selected after SMASH ");
  if (!any) {
    fu_show(std::string("# STAtus PROperty ") + page_word(slot));
    fu_show("# !! Warning : Nothing Valid Selected  ? ");
    return;
  }
  fu_show(std::string(" STAtus PROperty ") + page_word(slot));
}
