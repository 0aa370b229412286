// The hierarchy walk: one call per sheet groups the sheet's nets (names,
// ports, globals), gives each group its flat net and joins the ports of a
// sub-sheet to its father's nets, then saves the primitive instances and the
// macros, walking the sub-sheet of each macro depth first.
#include <cstring>
#include <string>
#include <vector>

#include "fu_expand_util.h"
#include "fu_internal.h"

// State shared by the commands and the walk. arrayof_file is the link between them: entry level -
// 1 names the slot and the sheet path of a level, and both VIEw DOWn and the walk fill and reuse
// it.
fu_defref_var_rec_t fu_pext{};
INTEGER16 fu_num_warnings = 0;

namespace {

STATUS_T wst{};  // status of the toolkit calls of the walk (failures are fatal there)

// The file slot of the sheet being walked (0 outside a walk).
uint8_t walk_slot = 0;

// A state of the walk that no sound sheet reaches, met on the sheet in slot
// `fi`: says on the standard output which design file cannot be used and
// why (`line`, "!! " and the fault), then takes the fatal path.
[[noreturn]] void broken_in(uint8_t fi, const std::string& line) {
  // The leading "!! " is wanted in the debug line but not inside the sentence for the user, so it
  // is cut only when the text starts with it.
  const std::string fault = line.rfind("!! ", 0) == 0 ? line.substr(3) : line;
  tm_say_design_unusable(fi, ("a link of the sheet is broken (" + fault + ")").c_str());
  tm_debug("%s\n", line.c_str());
  fu_count_error();
  tm_set_status(tm_code_file_data_invalid, &wst);
}

// The same, for the sheet being walked.
[[noreturn]] void broken(const std::string& line) {
  broken_in(walk_slot, line);
}

// More than 30 errors, or a reason for RUN to refuse the design, end the
// walk of every sheet at its next element.
bool stop_on_errors() {
  return tm_vext.num_errors > 30 || !fu_walk_stop.empty();
}

// "D[0:7]" becomes "D" and "CLK" stays as it is. A text that starts with the bracket becomes
// empty, and the passes below do not match empty names.
std::string cut_at_bracket(const std::string& s) {
  size_t k = s.find('[');
  return k == std::string::npos ? s : s.substr(0, k);
}

tm_object_net_rec_t* net_rec(uint8_t fi, int16_t id) {
  tm_object_net_rec_t* n = nullptr;
  tm_net_info_ptr(fi, id, &n, &wst);
  return n;
}

tm_object_pinpropfam_rec_t* ppf_rec(uint8_t fi, int16_t id) {
  tm_object_pinpropfam_rec_t* p = nullptr;
  tm_pinpropfam_info_ptr(fi, id, &p, &wst);
  return p;
}

// The record hangs on the net only between prepare_nets and end_of_walk. Asking for it at another
// time, or for a net outside the sheet's net family, ends in the fatal path.
tm_display_probe_rec_t* probe(uint8_t fi, int16_t net) {
  tm_display_probe_rec_t* p = net_rec(fi, net)->ptrto_probe;
  if (p == nullptr) broken_in(fi, "!! net without walk record : " + std::to_string(net));
  return p;
}

std::string group_name(uint8_t fi, int16_t net) {
  return fu_text(probe(fi, net)->name);
}

// The name belongs to the group, so callers pass the master net; a name set on another member
// would not be found by group_name on the master.
void set_group_name(uint8_t fi, int16_t net, const std::string& name) {
  probe(fi, net)->name = fu_rec(name);
}

bool deleted(uint8_t fi, int16_t id) {
  bool d = false;
  tm_inq_object_deleted(fi, id, &d, &wst);
  return d;
}

// During a walk the picked mark means "already dealt with". Ports and globals are picked by their
// passes, which keeps instance_pass from saving them, and net_saving_pass uses the mark to tell
// the first net of a group from the later ones.
bool picked(uint8_t fi, int16_t id) {
  bool p = false;
  tm_inq_object_picked(fi, id, &p, &wst);
  return p;
}

void set_picked(uint8_t fi, int16_t id, bool on) {
  tm_set_object_picked(fi, id, on, &wst);
}

// The ids are collected before the caller starts its work, so a pass can change marks and records
// without disturbing the toolkit's own iteration. Deleted nets are left out.
std::vector<int16_t> nets_of(uint8_t fi) {
  std::vector<int16_t> v;
  INTEGER16 fam = 0, id = 0, id_max = 0;
  tm_object_inq_object_id_max(fi, &id_max, &wst);
  kv_inq_first_net_id(fi, &fam, &id, &wst);
  for (; id >= 1 && id <= id_max; kv_inq_next_net_id(fi, &id, &wst)) {
    if (!deleted(fi, id)) v.push_back(id);
  }
  return v;
}

std::vector<int16_t> insts_of(uint8_t fi) {
  std::vector<int16_t> v;
  INTEGER16 fam = 0, id = 0, id_max = 0;
  tm_object_inq_object_id_max(fi, &id_max, &wst);
  kv_inq_first_inst_id(fi, &fam, &id, &wst);
  for (; id >= 1 && id <= id_max; kv_inq_next_inst_id(fi, &id, &wst)) {
    if (!deleted(fi, id)) v.push_back(id);
  }
  return v;
}

int16_t symbol_of(uint8_t fi, int16_t inst) {
  tm_object_instance_rec_t* r = nullptr;
  tm_instance_info_ptr(fi, inst, &r, &wst);
  return r->symbol;
}

// Both ids stay 0 when nothing is found. ppf is the property family of the pin, the record that
// holds its net and its bit range.
struct FirstPin {
  INTEGER16 pin = 0, ppf = 0;
};
FirstPin first_pin(uint8_t fi, int16_t inst) {
  FirstPin f;
  kv_inq_inst_first_pin_id(fi, inst, &f.pin, &f.ppf, &wst);
  return f;
}

// The property family is asked first and the pin itself second, so a value on the family wins when
// both have one.
std::optional<std::string> pin_prop(uint8_t fi, const FirstPin& p, const char* name) {
  std::optional<std::string> v = fu_prop_pinpropfam(fi, p.ppf, name);
  return v ? v : fu_prop_pin(fi, p.pin, name);
}

// Saves a name or path whole; one longer than the file's strings allow ends
// the walk (the saver says which).
int32_t save_str(const std::string& s) {
  int32_t idx = 0;
  fu_string_record_t* r = nullptr;
  fu_save_string(fu_rec(s), &idx, &r);
  return idx;
}

// Names are stored as 1-based indexes into the string pool. An index below 1 means that the flat
// net has no name.
std::string flat_name(int32_t net_index) {
  int32_t n = fu_ptrto_net_rec(net_index)->name;
  if (n < 1) return "";
  tm_string_record_t r{};
  fu_copy_string_fu_tm(n, &r);
  return fu_text(r);
}

// Attaches flat net S under F, at the end of F's sub-nets.
void attach(int32_t s, int32_t f) {
  fu_net_record_t* sr = fu_ptrto_net_rec(s);
  sr->net.father_net = f;
  sr->net.father_net_ptr = fu_ptrto_net_rec(f);
  sr->net_type = fu_net_sub;
  fu_net_record_t* fr = fu_ptrto_net_rec(f);
  if (fr->net.first_sub_net <= 0) {
    fr->net.first_sub_net = s;
    fr->net.first_sub_net_ptr = sr;
    return;
  }
  int32_t k = fr->net.first_sub_net;
  // A sound chain cannot have more members than there are flat nets. Running past that count means
  // the chain loops, and the walk stops there instead of hanging.
  for (int guard = 0; guard <= fu_sext.max_net_cur; ++guard) {
    fu_net_record_t* kr = fu_ptrto_net_rec(k);
    if (kr->net.next_sub_net <= 0) {
      kr->net.next_sub_net = s;
      kr->net.next_sub_net_ptr = sr;
      return;
    }
    k = kr->net.next_sub_net;
  }
  broken("!! sub-net chain without end under flat net " + std::to_string(f));
}

// Follows the father links to the net at the top of the hierarchy. Global names and INIT states
// are written there, as that net stands for all those joined below it.
int32_t topmost(int32_t n) {
  for (int guard = 0; guard <= fu_sext.max_net_cur; ++guard) {
    int32_t f = fu_ptrto_net_rec(n)->net.father_net;
    if (f <= 0) return n;
    n = f;
  }
  broken("!! father chain without end from flat net " + std::to_string(n));
}

// Initial, current and old state receive the same value. The fixed flag is kept in the current and
// old state only.
void set_initial_state(int32_t n, uint8_t state, bool fixed) {
  fu_net_record_t* r = fu_ptrto_net_rec(n);
  r->net.state_init = static_cast<int8_t>(state);
  r->net.cur_state = fu_signal_state_rec{static_cast<int8_t>(state), 0, fixed};
  r->net.old_state = fu_signal_state_rec{static_cast<int8_t>(state), 0, fixed};
}

// Decodes an INIT value; on a bad one the lines of `head` are shown and one
// error counted.
bool init_state(const std::string& value, const std::vector<std::string>& head, uint8_t* state,
                bool* fixed) {
  // An INIT value has one to three characters. Others are refused before the decoder sees them,
  // and the value line is printed only for a text of acceptable length.
  bool bad = value.empty() || value.size() > 3;
  if (!bad) fu_statechar_state(fu_rec(value), state, fixed, &bad);
  if (!bad) return true;
  fu_count_error();
  for (const std::string& l : head) fu_show(l);
  if (!value.empty() && value.size() <= 3) fu_show("# !! INIT value  : \"" + value + "\" ");
  return false;
}

// Accepts "PORTIN" (6 characters) and "PORTOUT" (7) in any case. Only the length and the first
// four letters are tested here; port_join_pass reads the direction from the fifth.
bool is_port_class(const std::optional<std::string>& c) {
  return c && (c->size() == 6 || c->size() == 7) && fu_same_blind(c->substr(0, 4), "port");
}

struct NameRec {
  std::string name;
  int16_t net_id;
};

struct Global {
  std::string name;
  int32_t net_ind;
};

// The bits a pin takes and its net, as a damaged sheet's fault names them.
std::string bits_on(const tm_object_pinpropfam_rec_t* pf, const tm_object_net_rec_t* net) {
  return "bits " + std::to_string(pf->pin_start) + " to " + std::to_string(pf->pin_end) + " on " +
         (net->is_bus ? "bus" : "the one-bit net") + " N_" + std::to_string(pf->net);
}

// One sheet's walk.
struct Walk {
  // Slot of the sheet being walked. The ids used by the passes are valid in this slot, except
  // where a pass looks into the sheet above through its own slot.
  uint8_t fi = 0;
  int16_t level = 0;
  // Id of the instance this sheet stands behind. It belongs to the sheet one level up, so it must
  // be used with that sheet's slot.
  int16_t father_inst = 0;
  std::string path;
  INTEGER16 id_max = 0;
  std::vector<NameRec> locals, ports;  // newest last
  fu_global_net_record_t* globals = nullptr;

  void path_line() { fu_show("#!!       \"" + path); }

  fu_global_net_record_t* find_global(const std::string& name) {
    fu_global_net_record_t* g = nullptr;
    bool found = false;
    fu_ptrto_global_net_record(fu_rec(name), &g, &found);
    return g;
  }

  // Appends at the tail, so the list keeps the order in which the globals were met. The record is
  // owned by the list and freed by the next prepare_nets.
  fu_global_net_record_t* add_global(const std::string& name) {
    auto* g = new fu_global_net_record_t{};
    g->nvalue = fu_rec(name);
    if (fu_sext.ptrto_first_global_net == nullptr) {
      fu_sext.ptrto_first_global_net = g;
    } else {
      fu_sext.ptrto_cur_global_net->ptrto_next_rec = g;
    }
    fu_sext.ptrto_cur_global_net = g;
    return g;
  }

  bool fields_sound();
  void damaged(const std::string& what, uint8_t slot = 0);
  bool prepare_nets();
  bool local_pass();
  bool port_pass();
  bool port_check();
  bool global_pass();
  bool global_check();
  bool port_join_pass();
  bool net_saving_pass();
  void index_copy();
  bool instance_pass(int8_t father_timing);
  bool room_below(const tm_string_record_t& dir, const std::string& ipath);
  void end_of_walk();
};

// The sheet's fields the passes and the savers read as links: every pin of
// a live instance on a live net of the sheet's net family (the nets the walk
// gives its records), every bus at least two bits wide, every bit a pin
// takes of a bus within that bus, no last bit of a pin below 0. Below the
// top, the pins a port joins are one-bit pins where their net is one bit:
// the pin of each port of the sheet and each pin of the instance above. A
// sheet that fails is damaged: the first fault is shown, with the directory
// of the sheet that holds it, and the walk ends there (RUN refuses the
// design).
bool Walk::fields_sound() {
  // Null stands for an id out of range, an object that is no net, or a deleted net, so each caller
  // needs a single test. The range comes first because the object is fetched by id.
  auto live_net = [&](int16_t id) -> tm_object_net_rec_t* {
    if (id < 1 || id > id_max) return nullptr;
    tm_object_gene_rec_t* g = tm_object_at(fi, id, &wst);
    if (g->object_type != tm_type_net || tm_gene_deleted(g)) return nullptr;
    return reinterpret_cast<tm_object_net_rec_t*>(g);
  };
  // Indexed by object id, hence one more entry than id_max. It remembers which nets prepare_nets
  // will reach, because a live net outside the family would later have no walk record.
  std::vector<bool> walked(static_cast<size_t>(id_max > 0 ? id_max : 0) + 1, false);
  for (int16_t n : nets_of(fi)) {
    tm_object_net_rec_t* r = live_net(n);
    if (r == nullptr) {
      damaged("net N_" + std::to_string(n) + " is no net");
      return false;
    }
    walked[static_cast<size_t>(n)] = true;
    // Bus limits are inclusive, so 0 to 7 is eight bits and a difference below 1 means fewer than
    // two.
    if (r->is_bus && r->bus_end - r->bus_start < 1) {
      damaged("bus N_" + std::to_string(n) + " from bit " + std::to_string(r->bus_start) +
              " to bit " + std::to_string(r->bus_end));
      return false;
    }
  }
  for (int16_t inst : insts_of(fi)) {
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(fi, inst, &pin, &ppf, &wst);
    for (; pin >= 1 && pin <= id_max; kv_inq_inst_next_pin_id(fi, &pin, &ppf, &wst)) {
      if (deleted(fi, pin)) continue;
      const tm_object_pinpropfam_rec_t* pf = ppf_rec(fi, ppf);
      std::optional<std::string> iname = fu_prop_inst(fi, inst, "INST");
      std::string name = iname && !iname->empty() ? *iname : "I_" + std::to_string(inst);
      std::optional<std::string> pname = pin_prop(fi, FirstPin{pin, ppf}, "PIN");
      std::string where = "pin \"" + path + "/" + name + "/" +
                          (pname && !pname->empty() ? *pname : "P_" + std::to_string(ppf)) +
                          "\" : ";
      const tm_object_net_rec_t* net = live_net(pf->net);
      if (net == nullptr) {
        damaged(where + "net " + std::to_string(pf->net) + " is no net of the sheet");
        return false;
      }
      if (!walked[static_cast<size_t>(pf->net)]) {
        damaged(where + "net N_" + std::to_string(pf->net) + " is outside the sheet's net family");
        return false;
      }
      const bool joined = level >= 2 && is_port_class(fu_prop_inst(fi, inst, "CLASS"));
      if (pf->pin_end < 0 || (joined && !net->is_bus && pf->pin_end != 0)) {
        damaged(where + bits_on(pf, net));
        return false;
      }
      if (!net->is_bus) continue;
      const int32_t width = net->bus_end - net->bus_start;
      // A pin_end of 1 or more gives a range of bits; otherwise the pin takes the single bit
      // pin_start.
      const int32_t last = pf->pin_end >= 1 ? pf->pin_end : pf->pin_start;
      for (int32_t k = pf->pin_start; k <= last; ++k) {
        // On a bus 0 to 7 (width value 7) a pin with pin_net_start 4 and bits 0 to 3 takes bus
        // bits 4 to 7 and passes. With a last bit of 4 it would reach bit 8 and the sheet is
        // damaged. The flat index arithmetic of the later passes relies on this limit.
        const int32_t bit = pf->pin_net_start + k;
        if (bit < 0 || bit > width) {
          damaged(where + "bit " + std::to_string(bit) + " outside bus N_" +
                  std::to_string(pf->net));
          return false;
        }
      }
    }
  }
  if (level < 2) return true;
  // The pins of the instance above, in the sheet above (whose own check
  // found their nets live).
  const uint8_t ffi = fu_pext.arrayof_file[level - 2].file_index;
  INTEGER16 f_max = 0;
  tm_object_inq_object_id_max(ffi, &f_max, &wst);
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(ffi, father_inst, &pin, &ppf, &wst);
  for (; pin >= 1 && pin <= f_max; kv_inq_inst_next_pin_id(ffi, &pin, &ppf, &wst)) {
    if (deleted(ffi, pin)) continue;
    const tm_object_pinpropfam_rec_t* pf = ppf_rec(ffi, ppf);
    // A one-bit pin is always acceptable here. A net id out of range is left to port_join_pass,
    // which reports it for the pin it actually needs.
    if (pf->net < 1 || pf->net > f_max || pf->pin_end == 0) continue;
    const tm_object_net_rec_t* net = net_rec(ffi, pf->net);
    if (net->is_bus) continue;
    std::optional<std::string> pname = pin_prop(ffi, FirstPin{pin, ppf}, "PIN");
    damaged("pin \"" + path + "/" +
                (pname && !pname->empty() ? *pname : "P_" + std::to_string(ppf)) +
                "\" : " + bits_on(pf, net),
            ffi);
    return false;
  }
  return true;
}

void Walk::damaged(const std::string& what, uint8_t slot) {
  // filear counts from 0 and slots from 1. A slot of 0 stands for the sheet being walked; the
  // check of the instance above passes the father's slot so that the right directory is named.
  const std::string dir = fu_text(tm_vext.filear[(slot != 0 ? slot : fi) - 1].dirname);
  tm_debug(" FU_PROCESS_INST_OF_SHEET : damaged sheet : \"%s\" : %s\n", dir.c_str(), what.c_str());
  fu_count_error();
  fu_show("# !! Error : Damaged sheet : " + what + " ? ");
  fu_show("# !! : \"" + dir + "\" ");
  fu_stop_walk("# !! Error : RUN stopped : a sheet is damaged, design_fu left empty ");
}

// Gives each net of the sheet a fresh walk record (reusing the one a walk
// that stopped on errors left behind) and empties the list of globals, which
// the walk of each sheet builds anew.
bool Walk::prepare_nets() {
  for (int16_t n : nets_of(fi)) {
    tm_object_net_rec_t* r = net_rec(fi, n);
    // An index of 0 means "no flat net yet", and the later passes choose between creating and
    // joining by it. A value left from an earlier walk would join this sheet to the wrong flat
    // net.
    r->net_index = 0;
    if (r->ptrto_probe == nullptr)
      r->ptrto_probe = new tm_display_probe_rec_t{};
    else
      *r->ptrto_probe = tm_display_probe_rec_t{};
  }
  for (fu_global_net_record_t* g = fu_sext.ptrto_first_global_net; g != nullptr;) {
    // The next pointer is read before its record is freed.
    fu_global_net_record_t* next = g->ptrto_next_rec;
    delete g;
    g = next;
  }
  fu_sext.ptrto_first_global_net = nullptr;
  fu_sext.ptrto_cur_global_net = nullptr;
  return true;
}

// Forms the first groups: nets with the same NET name share a master, reached through the vertex
// field. If nets 5 and 9 are both called "CLK", net 5 points to itself and net 9 points to 5.
// fu_master_net follows these links.
bool Walk::local_pass() {
  for (int16_t n : nets_of(fi)) {
    if (stop_on_errors()) return false;
    tm_display_probe_rec_t* p = probe(fi, n);
    std::optional<std::string> v = fu_prop_net(fi, n, "NET");
    std::string name;
    if (!v) {
      // A net without a NET property is its own master and is named after its id, such as "N_12".
      // It is not entered in the list, so no other net can join it by name.
      p->vertex = n;
      name = "N_" + std::to_string(n);
    } else {
      // A bus is grouped by its name without the bit range, so differently written ranges of one
      // bus still meet.
      name = net_rec(fi, n)->is_bus ? cut_at_bracket(*v) : *v;
      const NameRec* found = nullptr;
      for (auto it = locals.rbegin(); it != locals.rend() && !name.empty(); ++it) {
        if (fu_same_blind(it->name, name)) {
          found = &*it;
          break;
        }
      }
      if (found != nullptr) {
        p->vertex = found->net_id;
      } else {
        // The first net of a name becomes the master and points to itself, which is how
        // fu_master_net recognises the end of the links.
        p->vertex = n;
        locals.push_back({name, n});
      }
    }
    p->name = fu_rec(name);
  }
  return true;
}

// Adds the port names to the grouping. Ports with the same name merge their net groups, and the
// first port of each name is marked temporary so that port_join_pass handles the name once. Needs
// the links made by local_pass.
bool Walk::port_pass() {
  for (int16_t inst : insts_of(fi)) {
    if (stop_on_errors()) return false;
    if (!is_port_class(fu_prop_inst(fi, inst, "CLASS"))) continue;
    // Picking both the instance and its symbol keeps the port out of global_pass and
    // instance_pass.
    set_picked(fi, inst, true);
    set_picked(fi, symbol_of(fi, inst), true);
    FirstPin fp = first_pin(fi, inst);
    std::optional<std::string> name = pin_prop(fi, fp, "NET");
    if (!name) {
      fu_count_error();
      fu_show("# !! Error : PORT without property NET : I_" + std::to_string(inst));
      path_line();
      tm_debug("!! PORT without property NET : obj_inst_id  : %d\n", inst);
      return false;
    }
    tm_object_pinpropfam_rec_t* pf = ppf_rec(fi, fp.ppf);
    if (pf->net < 1 || pf->net > id_max) broken("!! port pin on net " + std::to_string(pf->net));
    // Only a pin of several bits has a bit range to drop; the name on a one-bit pin is kept whole.
    std::string root = pf->pin_end >= 1 ? cut_at_bracket(*name) : *name;
    // All merging is done on masters. Linking a plain member instead would move that net alone and
    // leave the rest of its group behind.
    int16_t m = fu_master_net(fi, pf->net);
    const NameRec* found = nullptr;
    for (auto it = ports.rbegin(); it != ports.rend() && !root.empty(); ++it) {
      if (fu_same_blind(it->name, root)) {
        found = &*it;
        break;
      }
    }
    if (found != nullptr) {
      if (found->net_id < 1 || found->net_id > id_max) broken("!! port record net");
      int16_t other = fu_master_net(fi, found->net_id);
      if (other != m) {
        // The group of this port is hung under the group of the earlier port with the same name.
        // Its members still point to m, which now leads one step further.
        probe(fi, m)->vertex = other;
        set_group_name(fi, m, root);
      }
    } else {
      ports.push_back({root, m});
      tm_object_net_rec_t* mr = net_rec(fi, m);
      // The port names the whole group only if it covers it: a one-bit pin, or a pin as wide as
      // the master bus. A port on 4 bits of an 8-bit bus leaves the bus its own name.
      if (pf->pin_end < 1 || pf->pin_end - pf->pin_start == mr->bus_end - mr->bus_start) {
        set_group_name(fi, m, root);
      }
      tm_set_object_temporary(fi, inst, true, &wst);
    }
  }
  return true;
}

// Two port names must not end on one group. This runs after port_pass has finished, because a
// later port can still merge groups that looked separate before.
bool Walk::port_check() {
  for (size_t p = ports.size(); p-- > 0;) {
    if (ports[p].net_id < 1 || ports[p].net_id > id_max) broken("!! port record net");
    int16_t mp = fu_master_net(fi, ports[p].net_id);
    // Looking only at lower positions compares each pair once.
    for (size_t a = p; a-- > 0;) {
      if (ports[a].net_id < 1 || ports[a].net_id > id_max) broken("!! port record net");
      if (fu_master_net(fi, ports[a].net_id) == mp) {
        fu_count_error();
        fu_show("# !! Error :2 differents ports connected on same equipot: N_" +
                std::to_string(mp) + " \"" + ports[p].name + "\" \"" + ports[a].name + "\" ");
        path_line();
        return false;
      }
    }
  }
  return true;
}

// Connects one-bit global pins to one flat net per global name on the sheet. The first use of a
// name creates the entry in the list and later uses join it. A bit of a bus cannot share a record
// with its global, so it keeps its own record and is attached.
bool Walk::global_pass() {
  for (int16_t inst : insts_of(fi)) {
    if (stop_on_errors()) return false;
    if (picked(fi, inst)) continue;
    std::optional<std::string> cls = fu_prop_inst(fi, inst, "CLASS");
    if (!cls || cls->size() != 1 || ((*cls)[0] != 'G' && (*cls)[0] != 'g')) continue;
    std::optional<std::string> gname = fu_prop_inst(fi, inst, "GLOBAL");
    // Without a GLOBAL property nothing is picked, so the instance reaches instance_pass like an
    // ordinary one.
    if (!gname) continue;
    set_picked(fi, inst, true);
    set_picked(fi, symbol_of(fi, inst), true);
    FirstPin fp = first_pin(fi, inst);
    tm_object_pinpropfam_rec_t* pf = ppf_rec(fi, fp.ppf);
    if (pf->pin_end != 0) {
      fu_count_error();
      fu_show("# !! Error : pin bus used for global : P_" + std::to_string(fp.ppf) + "  \"" +
              *gname + "\" ");
      path_line();
      return false;
    }
    if (pf->net < 1 || pf->net > id_max) broken("!! global pin on net " + std::to_string(pf->net));
    std::string net_path = path + "/N_" + std::to_string(pf->net);
    std::string name_path = "/" + *gname;
    int16_t m = fu_master_net(fi, pf->net);
    tm_object_net_rec_t* mr = net_rec(fi, m);
    tm_display_probe_rec_t* mp = probe(fi, m);
    // The flat net already carries a global. Its stored name may be "/VCC" or plain "VCC",
    // depending on whether it was saved for a one-bit net or for a bus bit, so both spellings are
    // accepted.
    auto compare = [&](int32_t flat) {
      std::string other = flat_name(flat);
      std::string mine = name_path;
      if (!fu_same_blind(other, mine) && !fu_same_blind(other, *gname)) {
        fu_count_error();
        fu_show("# !! Error Different Globals connected --> ");
        fu_show("# !! 1rst Global name:\"" + *gname + "\" ");
        fu_show("# !! 2nd  Global name:\"" + other + "\" ");
        path_line();
      }
    };
    int32_t flat = 0;
    fu_global_net_record_t* r = find_global(*gname);
    if (r != nullptr) {
      if (r->net_ind < 1 || r->net_ind > fu_sext.max_net_cur) broken("!! global record net");
      if (!mr->is_bus) {
        // A one-bit group without a flat net simply takes over the global's flat net and is
        // recorded as its child. No new flat net is counted.
        if (mr->net_index == 0) {
          int32_t s = save_str(name_path);
          mr->net_index = r->net_ind;
          fu_save_net_child(r->net_ind, fu_rec(net_path), pf->net, s, fu_kind_global);
          flat = r->net_ind;
        } else {
          compare(mr->net_index);
          flat = mr->net_index;
        }
      } else {
        if (mr->net_index == 0) {
          int32_t i = ++fu_sext.max_net_cur;
          mr->net_index = i;
          fu_save_bus(fi, m, mr, i, fu_rec(net_path), mp->name);
        }
        // The flat record of a bus comes first and its bits follow, bit 0 at index + 1. With the
        // bus at 40, pin_net_start 2 and pin_start 0 the result is 43, the record of bit 2.
        int32_t b = mr->net_index + pf->pin_net_start + pf->pin_start + 1;
        fu_net_record_t* br = fu_ptrto_net_rec(b);
        if (br->net_kind == fu_kind_global) {
          compare(b);
        } else {
          // A bit that was local until now becomes global, takes the global's name and goes under
          // its flat net.
          br->net_kind = fu_kind_global;
          br->name = fu_ptrto_net_rec(r->net_ind)->name;
          attach(b, r->net_ind);
        }
        flat = b;
      }
    } else {
      r = add_global(*gname);
      mp->name = fu_rec(*gname);
      if (!mr->is_bus) {
        // Mark 1 is a one-bit group with a global, mark 2 a bus with at least one global bit.
        // port_join_pass reads the mark to check why a port's net already has a flat index.
        mp->net_type = 1;
        int32_t i = ++fu_sext.max_net_cur;
        r->net_ind = i;
        mr->net_index = i;
        fu_save_net(fi, pf->net, mr, i, fu_rec(net_path), fu_rec(name_path));
        fu_ptrto_net_rec(i)->net_kind = fu_kind_global;
        flat = i;
      } else {
        if (mp->net_type == 1) broken("!! bus global on a scalar global group");
        mp->net_type = 2;
        if (mr->net_index == 0) {
          int32_t i = ++fu_sext.max_net_cur;
          mr->net_index = i;
          // The bus record is created once, by whichever global meets it first; further globals on
          // other bits find net_index set and go straight to their bit.
          fu_save_bus(fi, m, mr, i, fu_rec(net_path), mp->name);
        }
        int32_t b = mr->net_index + pf->pin_net_start + pf->pin_start + 1;
        fu_net_record_t* br = fu_ptrto_net_rec(b);
        r->net_ind = b;
        if (br->net_kind == fu_kind_global) {
          compare(b);
        } else {
          br->net_kind = fu_kind_global;
          br->name = save_str(*gname);
        }
        flat = b;
      }
    }
    // INIT is applied last because only now is the flat net of this pin known: the shared net, the
    // new one or the bus bit.
    std::optional<std::string> init = pin_prop(fi, fp, "INIT");
    if (init) {
      uint8_t state = 0;
      bool fixed = false;
      if (init_state(*init,
                     {"# !! INIT property on PIN of GLOBAL Invalid ",
                      "# !! Global name  : \"" + *gname + "\" "},
                     &state, &fixed)) {
        set_initial_state(flat, state, fixed);
      }
    }
  }
  return true;
}

// Compares each pair of list entries once. Two entries on the same flat net mean that two globals
// are shorted, which global_pass cannot see while the list is still being built.
bool Walk::global_check() {
  int n = 0;
  for (fu_global_net_record_t* g = fu_sext.ptrto_first_global_net; g != nullptr && n < 30000;
       g = g->ptrto_next_rec, ++n) {
    int k = 0;
    for (fu_global_net_record_t* a = g->ptrto_next_rec; a != nullptr && k < 30000;
         a = a->ptrto_next_rec, ++k) {
      if (g->net_ind < 1 || g->net_ind > fu_sext.max_net_cur || a->net_ind < 1 ||
          a->net_ind > fu_sext.max_net_cur) {
        broken("!! global record net");
      }
      if (g->net_ind == a->net_ind || tm_string_iden_string(&g->nvalue, &a->nvalue)) {
        fu_count_error();
        fu_show("# !! Error :2 differents globals connected on same equipot: N_" +
                std::to_string(g->net_ind) + " \"" + fu_text(g->nvalue) + "\" \"" +
                fu_text(a->nvalue) + "\" ");
        path_line();
        return false;
      }
    }
  }
  return true;
}

// Gives each port name its flat net. At level 1 a port becomes a top net. Below that it is matched
// by name with a pin of the instance above and joined to that pin's flat net, which the sheet
// above has already assigned.
bool Walk::port_join_pass() {
  for (int16_t inst : insts_of(fi)) {
    if (stop_on_errors()) return false;
    bool temp = false;
    tm_inq_object_temporary(fi, inst, &temp, &wst);
    // Only the first port of each name carries this mark; the others were merged into its group by
    // port_pass.
    if (!temp) continue;
    std::optional<std::string> cls = fu_prop_inst(fi, inst, "CLASS");
    if (!cls || cls->size() < 4 || cls->size() > 9 || !fu_same_blind(cls->substr(0, 4), "port")) {
      broken("!! temporary mark on an instance that is no port : " + std::to_string(inst));
    }
    bool input = cls->size() >= 5 && ((*cls)[4] == 'I' || (*cls)[4] == 'i');
    int16_t kind_top = input ? fu_kind_top_in : fu_kind_top_out;
    int16_t kind_sub = input ? fu_kind_sub_in : fu_kind_sub_out;
    FirstPin fp = first_pin(fi, inst);
    tm_object_pinpropfam_rec_t* pf = ppf_rec(fi, fp.ppf);
    if (pf->net < 1 || pf->net > id_max) {
      tm_say_design_unusable(
          fi, ("a link of the sheet is broken (port pin on net " + std::to_string(pf->net) + ")")
                  .c_str());
      tm_debug(" FU_PORT_JOIN : invalid net : %d\n", pf->net);
      fu_error_stop();
    }
    std::string pname = pin_prop(fi, fp, "NET").value_or("");
    bool bus_pin = pf->pin_end >= 1;
    std::string root = bus_pin ? cut_at_bracket(pname) : pname;
    std::optional<std::string> init = fu_prop_net(fi, pf->net, "INIT");
    set_picked(fi, fp.pin, true);
    int16_t m = fu_master_net(fi, pf->net);
    const NameRec* rec = nullptr;
    for (const NameRec& r : ports) {
      if (fu_same_blind(r.name, root)) rec = &r;
    }
    // The port must still lead to the same master as its list entry. Anything else means that the
    // links made by the earlier passes are inconsistent.
    if (rec == nullptr || fu_master_net(fi, rec->net_id) != m) broken("!! port record of " + root);
    tm_object_net_rec_t* mr = net_rec(fi, m);
    tm_display_probe_rec_t* mp = probe(fi, m);
    std::string gname = fu_text(mp->name);
    std::string net_path = path + "/N_" + std::to_string(m);
    std::string name_path = path + "/" + (gname.empty() ? root : gname);
    // The list holds positions on the pin, not on the net; pin_net_start is added when a flat
    // index is formed.
    std::vector<int16_t> bits;  // the pin's bit positions
    if (bus_pin) {
      for (int16_t k = pf->pin_start; k <= pf->pin_end; ++k) bits.push_back(k);
    } else {
      bits.push_back(pf->pin_start);
    }
    std::vector<int32_t> init_targets;
    std::vector<std::string> init_head = {"# !! INIT property on NET of PORT Invalid ",
                                          "# !! Port name  : \"" + net_path + "\" "};
    if (level == 1) {
      if (mr->net_index == 0) {
        int32_t i = ++fu_sext.max_net_cur;
        mr->net_index = i;
        if (!mr->is_bus) {
          fu_save_net(fi, pf->net, mr, i, fu_rec(net_path), fu_rec(name_path));
          fu_ptrto_net_rec(i)->net_kind = kind_top;
          init_targets.push_back(i);
        } else {
          fu_save_bus(fi, pf->net, mr, i, fu_rec(net_path), fu_rec(name_path));
          for (int16_t k : bits) {
            // With the bus record at 20, pin_net_start 4 and k from 0 to 3, the flat nets 25 to 28
            // become top ports. Those are bus bits 4 to 7.
            int32_t b = i + pf->pin_net_start + k + 1;
            fu_ptrto_net_rec(b)->net_kind = kind_top;
            init_targets.push_back(b);
          }
        }
      } else {
        int32_t i = mr->net_index;
        // At this point an existing flat index can come only from global_pass, so the group must
        // carry one of its marks.
        if (mp->net_type != 1 && mp->net_type != 2) broken("!! port group without global mark");
        if ((mp->net_type == 1 && mr->is_bus) || (!mr->is_bus && bus_pin) ||
            (!mr->is_bus && fu_ptrto_net_rec(i)->net_kind != fu_kind_global)) {
          broken("!! port on a global group of another width");
        }
        if (!mr->is_bus) {
          init_targets.push_back(i);
        } else {
          // A port narrower than its bus lends its own name to the bits it takes. Global bits keep
          // their kind and name.
          bool widths_differ = (pf->pin_end - pf->pin_start) != (mr->bus_end - mr->bus_start);
          int32_t s = widths_differ ? save_str(root) : 0;
          for (int16_t k : bits) {
            int32_t b = i + pf->pin_net_start + k + 1;
            fu_net_record_t* br = fu_ptrto_net_rec(b);
            if (br->net_kind != fu_kind_global) {
              br->net_kind = kind_top;
              if (widths_differ) br->name = s;
            }
            init_targets.push_back(b);
          }
        }
      }
    } else {
      // The pin of the father instance with the port's name.
      uint8_t ffi = fu_pext.arrayof_file[level - 2].file_index;
      INTEGER16 f_max = 0;
      tm_object_inq_object_id_max(ffi, &f_max, &wst);
      FirstPin match;
      INTEGER16 pin = 0, ppf = 0;
      kv_inq_inst_first_pin_id(ffi, father_inst, &pin, &ppf, &wst);
      for (; pin >= 1 && pin <= f_max; kv_inq_inst_next_pin_id(ffi, &pin, &ppf, &wst)) {
        if (deleted(ffi, pin)) continue;
        // Here the pin is asked before its property family, the reverse of pin_prop. The first pin
        // whose name matches wins.
        std::optional<std::string> n = fu_prop_pin(ffi, pin, "PIN");
        if (!n) n = fu_prop_pinpropfam(ffi, ppf, "PIN");
        std::string nm = n.value_or("");
        // The pin above may carry a bit range of its own: "D[0:3]" there matches the port "D"
        // here.
        if (bus_pin) nm = cut_at_bracket(nm);
        if (!root.empty() && fu_same_blind(nm, root)) {
          match.pin = pin;
          match.ppf = ppf;
          break;
        }
      }
      // No pin above carries the port's name, so there is nothing to join. The error ends the walk
      // of this sheet, and end_of_walk still runs.
      if (match.pin == 0) {
        fu_count_error();
        fu_show("# !! Pin of INStance : \"" + root + "\"    : " + path + "  not found ? ");
        return false;
      }
      tm_object_pinpropfam_rec_t* fpf = ppf_rec(ffi, match.ppf);
      const std::string incompatible = "# !! Pin of INStance : \"" + root + "\"    : " + path +
                                       "  not compatible at level -1 ? ";
      // A difference in the last bit is reported but is not yet a reason to stop; the loop over
      // the bits below decides that. The flag keeps the same message from being shown and counted
      // twice.
      const bool shown = fpf->pin_end != pf->pin_end;
      if (shown) {
        fu_count_error();
        fu_show(incompatible);
      }
      if (fpf->net < 1 || fpf->net > f_max) {
        tm_say_design_unusable(ffi,
                               ("a link of the sheet is broken (pin \"" + root +
                                "\" of the instance above on net " + std::to_string(fpf->net) + ")")
                                   .c_str());
        tm_debug(" FU_PORT_JOIN : invalid father net : %d\n", fpf->net);
        fu_error_stop();
      }
      tm_object_net_rec_t* fnet = net_rec(ffi, fpf->net);
      // Set by index_copy of the sheet above, which runs before that sheet descends into its
      // instances. A value below 1 therefore means broken data.
      int32_t f = fnet->net_index;
      if (f < 1) broken_in(ffi, "!! father net without flat net : " + std::to_string(fpf->net));
      auto target = [&](int16_t k) -> int32_t {
        if (!bus_pin) {
          return fnet->is_bus ? f + fpf->pin_net_start + fpf->pin_start + 1 : f;
        }
        // Maps a bit of the port to a bit of the father's bus. With f = 100, father pin_net_start
        // 2 and both pin_start 0, k = 3 gives 106, which is bus bit 5, as bit 0 lies at 101.
        return f + fpf->pin_net_start + (fpf->pin_start + k - pf->pin_start) + 1;
      };
      // Every bit of the port joins a bit of the father's net: a port wider
      // than its father pin, or a bus port under a pin on a one-bit net, has
      // no father for some bit. The sheet is then not joined at all (as a
      // port without its pin), never to the flat records of other nets.
      for (int16_t k : bits) {
        const int32_t t = target(k);
        // Bits of a bus lie from f + 1 up to f + 1 plus the width difference. A one-bit father net
        // has only f itself, so a bus port on it fails at once.
        const bool in_father =
            fnet->is_bus ? t >= f + 1 && t <= f + 1 + (fnet->bus_end - fnet->bus_start) : t == f;
        if (in_father) continue;
        if (!shown) {
          fu_count_error();
          fu_show(incompatible);
        }
        return false;
      }
      // Joins a flat net of this sheet under the father's and carries a global upwards: if the
      // topmost net is not global yet, it takes over the kind and the name. If it is already
      // global under another name, two globals are connected and an error is counted.
      auto join_global = [&](int32_t b, int32_t t) {
        attach(b, t);
        int32_t r = topmost(t);
        fu_net_record_t* rr = fu_ptrto_net_rec(r);
        fu_net_record_t* br = fu_ptrto_net_rec(b);
        if (br->net_kind != fu_kind_global) return;
        if (rr->net_kind == fu_kind_global) {
          std::string top = flat_name(r), child = flat_name(b);
          if (!fu_same_blind(top, child)) {
            fu_count_error();
            fu_show("# !! Error Different Globals connected --> ");
            fu_show("# !!   Top Global name:\"" + top + "\" ");
            fu_show("# !! child Global name:\"" + child + "\" ");
            path_line();
          }
        } else {
          rr->net_kind = fu_kind_global;
          rr->name = br->name;
        }
      };
      // No global has claimed this group. A bus gets a record of its own with the port's bits
      // attached one by one, while a one-bit net needs none and uses the father's flat net
      // directly.
      if (mr->net_index == 0) {
        if (mp->net_type != 0) broken("!! global mark on a port group without flat net");
        if (mr->is_bus) {
          int32_t i = ++fu_sext.max_net_cur;
          mr->net_index = i;
          fu_save_bus(fi, pf->net, mr, i, fu_rec(net_path), fu_rec(name_path));
          // Only the bits the port covers are joined to the sheet above. The remaining bits of the
          // bus stay local.
          for (int16_t k : bits) {
            int32_t b = i + pf->pin_net_start + k + 1;
            fu_ptrto_net_rec(b)->net_kind = kind_sub;
            attach(b, target(k));
          }
        } else {
          if (bus_pin) broken("!! scalar port net on a bus pin");
          if (fpf->pin_end != 0)
            broken_in(ffi, "!! bus pin of the instance above on the scalar port net of " + root);
          int32_t t = target(pf->pin_start);
          mr->net_index = t;
          int32_t s = save_str(name_path);
          fu_save_net_child(t, fu_rec(net_path), pf->net, s, kind_sub);
        }
      } else {
        if (mp->net_type == 0) broken("!! port group with flat net but no global mark");
        int32_t i = mr->net_index;
        if (mr->is_bus) {
          int32_t s = save_str(root);
          for (int16_t k : bits) {
            int32_t b = i + pf->pin_net_start + k + 1;
            fu_net_record_t* br = fu_ptrto_net_rec(b);
            // Bits claimed by a global keep their name, because join_global passes it up to the
            // topmost net.
            if (br->net_kind != fu_kind_global) {
              br->name = s;
              br->net_kind = kind_sub;
            }
            join_global(b, target(k));
          }
        } else {
          if (bus_pin) broken("!! scalar global group on a bus port pin");
          if (fu_ptrto_net_rec(i)->net_kind != fu_kind_global) broken("!! global flat net kind");
          join_global(i, target(pf->pin_start));
        }
      }
      if (fpf->pin_end < 1) {
        // INIT of a port goes to the topmost net, since the port's own flat net is now a sub-net
        // of it or the very same record.
        init_targets.push_back(topmost(target(pf->pin_start)));
      } else {
        for (int16_t k = fpf->pin_start; k <= fpf->pin_end; ++k) {
          init_targets.push_back(topmost(f + fpf->pin_net_start + k + 1));
        }
      }
    }
    if (init) {
      uint8_t state = 0;
      bool fixed = false;
      if (init_state(*init, init_head, &state, &fixed)) {
        // One INIT value is written to all the bits collected above.
        for (int32_t t : init_targets) set_initial_state(t, state, fixed);
      }
    }
  }
  return true;
}

// Saves whatever is left. The first net met of each group opens the flat net, unless a port or a
// global has done so, and the other nets are recorded as its children. Afterwards each master has
// a flat index, which index_copy requires.
bool Walk::net_saving_pass() {
  for (int16_t n : nets_of(fi)) {
    if (stop_on_errors()) return false;
    int16_t m = fu_master_net(fi, n);
    if (m < 1) broken("!! net without master : " + std::to_string(n));
    tm_object_net_rec_t* mr = net_rec(fi, m);
    std::string net_path = path + "/N_" + std::to_string(n);
    std::string name_path = path + "/" + group_name(fi, m);
    auto child = [&]() {
      int32_t s = save_str(net_path);
      fu_save_net_child(mr->net_index, fu_rec(name_path), n, s, fu_kind_local);
    };
    // A picked master means that another net of the group was here before. Only a child is saved,
    // and INIT is not looked at again.
    if (picked(fi, m)) {
      child();
      continue;
    }
    set_picked(fi, n, true);
    // The master is marked even when n is another net of the group, so that the master itself is
    // saved as a child when its turn comes.
    set_picked(fi, m, true);
    if (mr->net_index == 0) {
      int32_t i = ++fu_sext.max_net_cur;
      mr->net_index = i;
      if (mr->is_bus) {
        fu_save_bus(fi, n, mr, i, fu_rec(net_path), fu_rec(name_path));
      } else {
        fu_save_net(fi, n, mr, i, fu_rec(net_path), fu_rec(name_path));
      }
    } else {
      child();
    }
    std::optional<std::string> init = fu_prop_net(fi, n, "INIT");
    if (init) {
      uint8_t state = 0;
      bool fixed = false;
      if (init_state(*init,
                     {"# !! INIT property on Local NET Invalid ",
                      "# !! NET name  : \"" + net_path + "\" "},
                     &state, &fixed)) {
        int32_t i = mr->net_index;
        tm_object_net_rec_t* nr = net_rec(fi, n);
        // A bus has one state per bit, and the bits follow the bus record. A bus 0 to 7 at flat
        // index 50 sets 51 to 58 and leaves 50 itself alone.
        if (nr->is_bus && fu_ptrto_net_rec(i)->net_type == fu_net_bus) {
          for (int32_t k = 0; k <= nr->bus_end - nr->bus_start; ++k) {
            set_initial_state(i + 1 + k, state, fixed);
          }
        } else {
          set_initial_state(i, state, fixed);
        }
      }
    }
  }
  return true;
}

// Copies the master's flat index to each net of its group. From then on the net's own field is
// enough, without following links, and the port join of a sub-sheet reads the father's net that
// way.
void Walk::index_copy() {
  for (int16_t n : nets_of(fi)) {
    int16_t m = fu_master_net(fi, n);
    int32_t mi = net_rec(fi, m)->net_index;
    tm_object_net_rec_t* r = net_rec(fi, n);
    // A net may be without an index or already have the right one. A different index would mean
    // that it was saved into another group.
    if (mi < 1 || (r->net_index != 0 && r->net_index != mi)) {
      broken("!! net " + std::to_string(n) + " flat index " + std::to_string(r->net_index) +
             " master " + std::to_string(mi));
    }
    r->net_index = mi;
  }
}

// Goes symbol by symbol and, within each, instance by instance, so that the symbol file is looked
// up once for all its instances. Primitives are saved and finished; other instances are saved as
// macros and their sheet is walked at once. Needs the indexes set by index_copy.
bool Walk::instance_pass(int8_t father_timing) {
  int8_t timing = father_timing;
  // The walk of a sub-sheet sets the shared level and macro numbers to its own. They are kept here
  // to be put back after each return.
  const int32_t macro_at_entry = fu_pext.macro_level;
  INTEGER16 fam = 0, symb = 0;
  kv_inq_first_symbol_id(fi, &fam, &symb, &wst);
  for (; symb >= 1 && symb <= id_max; kv_inq_next_symbol_id(fi, &symb, &wst)) {
    if (stop_on_errors()) return false;
    // Picked symbols are those of ports and globals, which the net passes have already turned into
    // connections.
    if (deleted(fi, symb) || picked(fi, symb)) continue;
    tm_object_symbol_rec_t* sr = nullptr;
    tm_symbol_info_ptr(fi, symb, &sr, &wst);
    tm_string_record_t dir{}, ftype{};
    INTEGER16 version = 0;
    bool bad_version = false;
    tm_get_path_n0version(&sr->path, &dir, &ftype, &version, &bad_version);
    std::string dirname = fu_text(dir);
    if (bad_version) {
      fu_count_error();
      fu_show("# !! Error : Invalid Version in pathname of : ");
      fu_show("# !! : \"" + dirname + "\" ");
      fu_show("# !! using old symbol version  ");
    }
    tm_string_record_t symbol_type = fu_rec("symbol"), data_path{}, link_path{}, link_value{};
    INTEGER16 current = 0;
    bool found = false;
    tm_file_get_file_version(&dir, &symbol_type, &current, &data_path, &link_path, &link_value,
                             &found);
    // Without the symbol file there is no data path to save, so all instances of this symbol are
    // passed over and the walk continues with the next symbol.
    if (!found) {
      fu_count_error();
      fu_show("# !! Error : Symbol of : \"" + dirname + "\"  not found ? ");
      continue;
    }
    // An instance drawn with another version than the current one is only reported. It is not
    // counted as an error and the instance is still saved.
    if (!bad_version && current != version) {
      fu_show("# !! Error on Version (not the current) of : ");
      fu_show("# !! : \"" + dirname + "\" ");
      fu_show("# !! using old symbol version  ");
    }
    INTEGER16 inst = 0;
    kv_inq_first_inst_ofsymb_id(fi, symb, &inst, &wst);
    for (; inst >= 1 && inst <= id_max; kv_inq_next_inst_ofsymb_id(fi, symb, &inst, &wst)) {
      if (stop_on_errors()) return false;
      if (deleted(fi, inst) || picked(fi, inst)) continue;
      // Marked before the work starts, so the instance cannot be taken a second time.
      set_picked(fi, inst, true);
      std::optional<std::string> iname = fu_prop_inst(fi, inst, "INST");
      // An instance without a usable INST name is called after its id, for example "I_7". The path
      // built here becomes the path of the whole sub-sheet.
      std::string ipath =
          path + "/" + (iname && !iname->empty() ? *iname : "I_" + std::to_string(inst));
      std::optional<std::string> tim = fu_prop_inst(fi, inst, "TIMIND");
      if (tim) {
        INTEGER32 t = 0;
        bool bad = false;
        tm_string_record_t tr = fu_rec(*tim);
        tm_string_to_int32(&tr, &t, &bad);
        // The leading sign is tested as well as the value, because "-0" converts to 0 and would
        // otherwise pass.
        bad = bad || t < 0 || tim->empty() || (*tim)[0] == '-';
        if (bad) {
          fu_count_error();
          fu_show("# !! Error on Timing Index : \"" + *tim + "\" ");
          fu_show("# !! : \"" + ipath + "\" ");
        } else if (t > 120) {
          fu_count_error();
          fu_show("# !! Error on Timing Index : \"" + *tim + "\" ");
          fu_show("# !! : \"" + ipath + "\" ");
          fu_show("# !! Max value for Timing Index : \"120\" ");
          timing = 0;
        } else {
          // The limit of 120 tested above keeps the value within the signed 8-bit type it is
          // stored in.
          timing = static_cast<int8_t>(t);
        }
      }
      // The primitive table decides whether the hierarchy ends here. Flat indexes are counted up
      // separately for primitives and for macros.
      if (fu_found_primitive(fi, inst)) {
        int32_t index = ++fu_sext.max_inst_cur;
        if (level == 1) fu_show("# Processing : \"" + ipath + "\" ");
        fu_save_inst(fi, inst, fu_rec(ipath), data_path, timing, index);
      } else {
        int32_t index = ++fu_sext.max_macro_cur;
        fu_save_macro(fi, inst, fu_rec(ipath), data_path, timing, index);
        // A pool that its save found full: the walk ends before going down.
        if (!fu_walk_stop.empty() || !room_below(dir, ipath)) return false;
        uint8_t sub = 0;
        bool sheet = false;
        // Loads the sheet into the slot of the next level. The slot of this level must stay
        // untouched, because the sub-sheet's port join reads this sheet's nets.
        fu_get_sheet_for_expand(data_path, static_cast<int16_t>(level + 1), &sub, &sheet);
        if (sheet) {
          // Depth first: the whole hierarchy below this instance is finished before the next
          // instance is looked at. The timing index is handed down as the default there.
          fu_process_inst_of_sheet(inst, static_cast<int16_t>(level + 1), timing, fu_rec(ipath),
                                   &wst);
          fu_pext.expand_level = level;
          fu_pext.macro_level = macro_at_entry;
        } else {
          // The lookup has already said what was missing; this adds the macro's directory, and the
          // loop goes on with the next instance.
          fu_count_error();
          fu_show("# !! Error no sheet found for : ");
          fu_show("# !! : \"" + dirname + "\" ");
        }
      }
    }
  }
  return true;
}

// Whether the sheet of directory `dir`, behind the instance of path `ipath`,
// can be walked one level down: it must not be a sheet the walk is in (the
// hierarchy would contain itself) nor lie below the deepest level. Else the
// error is shown and counted, and the walk ends.
bool Walk::room_below(const tm_string_record_t& dir, const std::string& ipath) {
  // Collects the directories of the sheets from the top down to this one. These are the sheets
  // still being walked, so meeting one of them again would never end.
  std::vector<tm_string_record_t> on_path;
  for (int16_t k = 0; k < level; ++k) {
    uint8_t slot = fu_pext.arrayof_file[k].file_index;
    if (slot >= 1 && slot <= 32) on_path.push_back(tm_vext.filear[slot - 1].dirname);
  }
  std::string chain;
  if (tm_sheet_on_walk_path(on_path, dir, &chain)) {
    fu_count_error();
    fu_show("# !! Error : Sheet contains itself : " + chain + " ? ");
    fu_show("# !! : \"" + ipath + "\" ");
    fu_stop_walk("# !! Error : RUN stopped : a sheet contains itself, design_fu left empty ");
    return false;
  }
  // Must be refused before going down, since the next level would have no entry in arrayof_file.
  if (level >= fu_max_levels) {
    fu_count_error();
    fu_show("# !! Error : Hierarchy deeper than " + std::to_string(fu_max_levels) + " levels ? ");
    fu_show("# !! : \"" + ipath + "\" ");
    fu_stop_walk("# !! Error : RUN stopped : hierarchy deeper than " +
                 std::to_string(fu_max_levels) + " levels, design_fu left empty ");
    return false;
  }
  return true;
}

// Puts the sheet back as the editor expects it. It has to wait until the sub-sheets are done,
// because they read the net indexes and the walk records of this sheet.
void Walk::end_of_walk() {
  fu_setinst_notpicked_nottempo(static_cast<int8_t>(fi), &wst);
  for (int16_t n : nets_of(fi)) {
    tm_object_net_rec_t* r = net_rec(fi, n);
    // Only the unvisible and fixed bits are kept; the picked and temporary marks of the walk go
    // away with the rest.
    r->gene.status =
        static_cast<INTEGER16>(r->gene.status & (tm_status_unvisible | tm_status_fixed));
    r->net_index = 0;
    delete r->ptrto_probe;
    // Cleared after the delete, so that the next prepare_nets allocates a new record instead of
    // writing into a freed one.
    r->ptrto_probe = nullptr;
  }
}

}  // namespace

// Walks one sheet and, through instance_pass, all the sheets below it. The caller must have loaded
// the sheet into the slot of this level. obj_inst_id_1 is the instance above it, and matters only
// from level 2 on.
void fu_process_inst_of_sheet(int16_t obj_inst_id_1, int16_t level, int8_t father_timing_index,
                              tm_string_record_t sim_path, STATUS_T* status) {
  (void)status;
  std::string path = fu_text(sim_path);
  if (level < 1 || level > fu_max_levels) {
    tm_debug(" FU_PROCESS_INST_OF_SHEET : level : %d\n sim_path : \"%s\"\n", level, path.c_str());
    fu_count_error();
    printf("!! Invalid level = %d\n", level);
    fu_error_stop();
  }
  uint8_t fi = fu_pext.arrayof_file[level - 1].file_index;
  fu_pext.expand_level = level;
  // The macro saved last is the one this sheet belongs to, because instance_pass saves the macro
  // just before it descends.
  fu_pext.macro_level = fu_sext.max_macro_cur;
  if (fi < 1 || fi > 32) {
    tm_debug(" FU_PROCESS_INST_OF_SHEET : file_index : %d\n", fi);
    fu_count_error();
    printf("!! Invalid file_index  = %d\n", fi);
    fu_error_stop();
  }
  if (level <= 2) fu_show("# Processing : \"" + path + "\" ");
  // The walk is recursive, so the slot of the sheet above is kept and put back at the end.
  // Otherwise a later fault in that sheet would be reported against this one.
  const uint8_t slot_above = walk_slot;
  walk_slot = fi;
  Walk w;
  w.fi = fi;
  w.level = level;
  w.father_inst = obj_inst_id_1;
  w.path = path;
  tm_object_inq_object_id_max(fi, &w.id_max, &wst);
  // Deleted objects (a sheet check drops unused symbols) are no part of the
  // design: they are passed over here and in every step below.
  for (INTEGER16 id = 1; id <= w.id_max; ++id) {
    tm_object_gene_rec_t* g = tm_object_at(fi, id, &wst);
    if (tm_gene_deleted(g)) continue;
    // Marks left by editing or by an earlier walk are cleared first; a picked instance would
    // otherwise be taken as already handled and be missing from the design.
    g->status = static_cast<INTEGER16>(g->status & (tm_status_unvisible | tm_status_fixed));
  }
  // The order matters: fields are checked before they are used as links, names group the nets,
  // ports and then globals refine the groups, and only then are flat nets shared out and the rest
  // saved. The first pass that returns false skips all those after it, including the instances.
  if (w.fields_sound() && w.prepare_nets() && w.local_pass() && w.port_pass() && w.port_check() &&
      w.global_pass() && w.global_check() && w.port_join_pass() && w.net_saving_pass()) {
    w.index_copy();
    w.instance_pass(father_timing_index);
  }
  // Also after a walk that ended early: the walk records left on the nets
  // would be drawn as probes by the next redraw of the sheet.
  w.end_of_walk();
  walk_slot = slot_above;
}

// Follows the vertex links from a net to the master of its group, the net that points to itself.
// With links 9 to 5, 5 to 2 and 2 to 2, the call for 9 returns 2 in the third round. It needs the
// links made by local_pass.
int16_t fu_master_net(uint8_t fi, int16_t net_id) {
  INTEGER16 id_max = 0;
  tm_object_inq_object_id_max(fi, &id_max, &wst);
  auto bad = [&](const std::string& line) {
    tm_debug(" FU_MASTER_NET \n");
    broken_in(fi, line);
  };
  if (net_id < 1 || net_id > id_max) bad("!! Invalid net = " + std::to_string(net_id));
  int16_t cur = net_id;
  // At most three hops are allowed. If the fourth record still does not point to itself, the links
  // are taken as broken, which also catches a ring.
  for (int step = 0; step <= 3; ++step) {
    int16_t link = probe(fi, cur)->vertex;
    if (link < 1 || link > id_max) {
      bad("!! Invalid net(index_" + std::to_string(step + 1) + ") = " + std::to_string(link) +
          "  master_net_id:" + std::to_string(cur));
    }
    if (link == cur) return cur;
    if (step == 3) break;
    cur = link;
  }
  bad("!! Invalid net(index_4) = " + std::to_string(cur) +
      "  master_net_id:" + std::to_string(net_id));
  return 0;
}

// An instance is a primitive if it has one of the listed properties. An entry with a value needs
// that value, case aside, while an entry with an empty value accepts the property whatever it
// holds.
bool fu_found_primitive(uint8_t fi, int16_t obj_inst_id) {
  STATUS_T st{};
  if (fi < 1 || fi > 32) {
    tm_debug(" FU_FOUND_PRIMITIVE  : file_index : %d  : obj_inst_id : %d\n", fi, obj_inst_id);
    tm_set_status(tm_code_file_index_invalid, &st);
  }
  INTEGER16 id_max = tm_header_id_max(fi, &st);
  if (obj_inst_id < 1 || obj_inst_id > id_max) {
    tm_debug(" FU_FOUND_PRIMITIVE  : file_index : %d  : obj_inst_id : %d\n", fi, obj_inst_id);
    tm_set_status(tm_code_object_id_invalid, &st);
  }
  tm_object_gene_rec_t* g = tm_object_at(fi, obj_inst_id, &st);
  if (tm_gene_deleted(g)) {
    tm_debug(" FU_FOUND_PRIMITIVE  : file_index : %d  : obj_inst_id : %d\n", fi, obj_inst_id);
    tm_set_status(tm_code_file_data_invalid, &st);
  }
  if (g->object_type != tm_type_instance) {
    tm_debug(" FU_FOUND_PRIMITIVE  : file_index : %d  : obj_inst_id : %d  :  type : %14s\n", fi,
             obj_inst_id, tm_type_name(g->object_type));
    tm_set_status(tm_code_object_type_invalid, &st);
  }
  // Bounded by the size of the table as well as by the stored count, so a wrong count cannot lead
  // past the last entry.
  for (int32_t k = 0; k < fu_sext.nbof_primitive && k < fu_max_prop_type; ++k) {
    const fu_prim_in_record_t& e = fu_sext.primitive[k];
    std::optional<std::string> v = fu_prop_inst(fi, obj_inst_id, fu_text(e.name));
    if (!v) continue;
    if (e.nvalue.len <= 0 || fu_same_blind(*v, fu_text(e.nvalue))) return true;
  }
  return false;
}

// Copies a string of the pool into a toolkit string. Indexes run from 1 to max_string_cur; an
// index outside that range, a negative length, or a length without text is reported in the debug
// file, if one is open, and set as an error status.
void fu_copy_string_fu_tm(int32_t str_index, tm_string_record_t* str_out) {
  STATUS_T st{};
  if (str_index < 1 || str_index > fu_sext.max_string_cur) {
    if (fu_debf != nullptr) {
      fprintf(fu_debf, " !!! ERROR in FU_COPY_STRING_FU_TM : str_index : invalid : %d   0,%d\n",
              str_index, fu_sext.general_info.nbof_string);
    }
    tm_set_status(tm_code_invalid_string, &st);
  }
  const fu_string_record_t* s = fu_ptrto_string_rec(str_index);
  if (s->len < 0 || (s->len > 0 && s->charp == nullptr)) {
    if (fu_debf != nullptr) {
      fprintf(fu_debf, " !!! ERROR in FU_COPY_STRING_FU_TM : REC_IN : invalid  : %d  %d\n", s->len,
              200);
    }
    tm_set_status(tm_code_invalid_string, &st);
  }
  *str_out = tm_string_record_t{};
  // The length travels with the text, and an empty string skips the copy because its text pointer
  // may be null.
  str_out->len = s->len;
  if (s->len > 0) std::memcpy(str_out->char_, s->charp, static_cast<size_t>(s->len));
}

// Finds the sheet that belongs to a symbol file and makes sure it sits in the slot of the given
// level. Both outputs are set to "nothing" first, so the early returns need no further care. When
// the level already holds that very sheet, it is not read again.
void fu_get_sheet_for_expand(tm_string_record_t file_path, int16_t level, uint8_t* file_index,
                             bool* sheet_found) {
  *file_index = 0;
  *sheet_found = false;
  std::string fp = fu_text(file_path);
  if (level < 1 || level > fu_max_levels) {
    tm_debug(" FU_GET_SHEET_FOR_EXPAND : level : %d\n file_path : \"%s\"\n", level, fp.c_str());
    fu_error_stop();
  }
  tm_debug(" FU_GET_SHEET_FOR_EXPAND \n file_path : \"%s\"\n", fp.c_str());
  // For "/lib/nand/symbol_3" the directory is "/lib/nand" and the version text is "3", the part
  // after the last underscore.
  size_t slash = fp.rfind('/');
  std::string dirname = slash == std::string::npos ? "" : fp.substr(0, slash);
  size_t us = fp.rfind('_');
  std::string vtext = us == std::string::npos ? "" : fp.substr(us + 1);
  tm_string_record_t dir = fu_rec(dirname), symbol = fu_rec("symbol"), sheet = fu_rec("sheet");
  tm_string_record_t data{}, link{}, value{};
  INTEGER16 current = 0;
  bool found = false;
  tm_file_get_file_version(&dir, &symbol, &current, &data, &link, &value, &found);
  tm_debug(" file_pathname : 1  #%s#\n", fu_text(data).c_str());
  if (!found) {
    fu_count_error();
    fu_show("!! Error : Symbol of Symbol  \"" + dirname + "\"   not found ? ");
    return;
  }
  INTEGER16 version = 0;
  bool bad = false;
  tm_string_record_t vr = fu_rec(vtext);
  tm_string_to_int16(&vr, &version, &bad);
  // A version that cannot be read is reported, but the search goes on, since the sheet is found by
  // directory and not by this number.
  if (bad || vtext.empty()) {
    tm_debug(" ERROR version   : #%s#\n", vtext.c_str());
    version = 0;
    fu_show("!! Error : Symbol File Version of \"" + dirname + "\"  Invalid ? ");
  } else if (version != current) {
    fu_count_warning();
    fu_show("!! Warning : using old version of : \"" + fu_text(data) + "\" ");
  }
  tm_string_record_t sdata{};
  tm_file_get_file_version(&dir, &sheet, &current, &sdata, &link, &value, &found);
  if (!found) {
    fu_count_error();
    fu_show("!! Error : Sheet of INStance  \"" + dirname + "\"  not found ? ");
    return;
  }
  fu_file_record_t& lv = fu_pext.arrayof_file[level - 1];
  tm_debug(" file_index  OLD : %d\n", lv.file_index);
  STATUS_T st{};
  // A sheet that cannot be read is one not found (the toolkit has named it
  // and counted it): the level keeps the sheet it held, and the walk goes
  // on.
  if (lv.file_index >= 1 && lv.file_index <= 32) {
    // Compares the path recorded for the level with the one just looked up. This is why VIEw DOWn
    // stores the path of the sheet it loads, and why VIEw SHEet blanks it after putting another
    // sheet into that slot.
    if (tm_string_iden_string(&lv.file_path, &sdata)) {
      *file_index = lv.file_index;
      *sheet_found = true;
      return;
    }
    bool version_found = false;
    // Another sheet is read into the slot this level already owns, so a design with many macros
    // does not take a new slot for each of them.
    if (!tm_file_reopen_on_demand(lv.file_index, &dir, &sheet, &version_found)) {
      fu_show("!! Error : Sheet of INStance " + dirname + "  not found ? ");
      return;
    }
    // The level names the sheet it holds: a reopen that found no version
    // kept the one before.
    if (!version_found) {
      fu_count_error();
      fu_show("!! Error : Sheet of INStance " + dirname + "  not found ? ");
      return;
    }
    // Recorded only after the reopen has succeeded; recorded earlier, a failed read would make the
    // old sheet pass for the new one.
    lv.file_path = sdata;
  } else {
    // First use of this level: the open chooses a slot, and the level keeps it for later sheets.
    tm_file_index_t fi = 0;
    const bool read = tm_file_open_on_demand(&dir, &sheet, &fi);
    tm_debug(" file_index  NEW : %d\n", fi);
    lv.file_index = fi;
    lv.file_path = sdata;
    if (!read) {
      fu_show("!! Error : Sheet of INStance " + dirname + "  not found ? ");
      return;
    }
  }
  *file_index = lv.file_index;
  INTEGER16 primary = 0;
  st.all = 0;
  tm_file_inq_primary_object(lv.file_index, &primary, &st);
  // Leaves with sheet_found still false. The caller then counts the error and names the directory.
  if (st.all != 0) return;
  if (primary < 1) {
    // The level holds no sheet to walk: another instance of that sheet is
    // refused again instead of being taken for one already read.
    lv.file_path = fu_rec("");
    fu_count_error();
    fu_show("!! Error : Sheet of INStance " + dirname + "  Invalid ? ");
    return;
  }
  *sheet_found = true;
  tm_file_gene_rec_t* h = nullptr;
  tm_ptrto_gene_file_buf(lv.file_index, &h, &st);
  // These two faults are counted and shown, but sheet_found stays true, so the sheet is still
  // walked and its other errors come out in the same run.
  if (h->U1.check_data_done != 2) {
    fu_count_error();
    fu_show("#  !! Error : Sheet of INStance " + dirname + "  NOT CHECKED ? ");
  } else if (h->U1.num_errors > 0) {
    fu_count_error();
    fu_show("#  !! Error : Sheet of INStance " + dirname + "  WITH Error(s) ? ");
  }
}
