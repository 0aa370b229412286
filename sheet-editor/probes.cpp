// GIVe: the probe request of the selection (node voltages of the selected
// nets under the names the ports, globals and NET properties give them, and
// the currents through selected instance pins), sent to the simulator.
#include <string>
#include <vector>

#include "outputs.h"

using namespace kolv;

namespace {

// A negative length is read as zero; cast to size_t unchanged it would become a huge count.
std::string text_of(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

// Leaves *v as it was when the instance has no such property, so callers test the result before
// they read the text.
bool inst_value(tm_file_index_t f, INTEGER16 inst, const char* name, std::string* v) {
  tm_string_record_t n, out;
  tm_copy_const(name, &n);
  bool found = false;
  kv_get_valueof_prop_inst(f, inst, n, &out, &found);
  if (found) *v = text_of(out);
  return found;
}

// Empties *v when the net has no NET property. The grouping loop of kv_give_cmd ignores the result
// for the later nets and compares only the text, so a stale value must not stay there.
bool net_value(tm_file_index_t f, INTEGER16 net, std::string* v) {
  tm_string_record_t n, out;
  tm_copy_const("NET", &n);
  bool found = false;
  kv_get_valueof_prop_net(f, net, n, &out, &found);
  *v = found ? text_of(out) : "";
  return found;
}

// A property of a pin: the pin connection's first, then the symbol pin's.
bool pin_value(tm_file_index_t f, INTEGER16 pin, INTEGER16 ppf, const char* name, std::string* v) {
  tm_string_record_t n, out;
  tm_copy_const(name, &n);
  bool found = false;
  kv_get_valueof_prop_pinpropfam(f, ppf, n, &out, &found);
  if (!found && in_range(f, pin)) kv_get_valueof_prop_pin(f, pin, n, &out, &found);
  if (found) *v = text_of(out);
  return found;
}

tm_object_net_rec_t* net_rec(tm_file_index_t f, INTEGER16 net) {
  return rec<tm_object_net_rec_t>(f, net);
}

// The probe's `vertex` field is borrowed to hold the rank of the name: 1 for a made-up N_ name, 2
// for a NET property, 3 for a port, 4 for a global, 5 for ground, 0 for none yet. It works only
// while kv_give_cmd has ptrto_probe pointing at its own records.
void set_name(tm_object_net_rec_t* n, INTEGER16 rank, const std::string& name) {
  n->ptrto_probe->vertex = rank;
  tm_copy_const(name.c_str(), &n->ptrto_probe->name);
}

// The net of the first pin of a port or global instance; fatal when it is
// out of range.
INTEGER16 first_pin_net(tm_file_index_t f, INTEGER16 inst, INTEGER16* pin, INTEGER16* ppf) {
  kv_inq_inst_first_pin_id(f, inst, pin, ppf, status);
  // An instance without a usable pin is no error: the 0 returned here fails the live() test of the
  // callers, which then pass over the instance.
  if (!in_range(f, *ppf)) return 0;
  const INTEGER16 net = rec<tm_object_pinpropfam_rec_t>(f, *ppf)->net;
  if (!in_range(f, net)) {
    tm_debug(" kv_give_cmd  : obj_inst_id  :%d", inst);
    tm_debug("  pinpropfam_id :%d", *ppf);
    tm_debug("  invalid netid :%d\n", net);
    tm_count_add(&tm_vext.num_errors);
    printf("!! Invalid  NET Object id =%d ", net);
    printf("  obj_inst_id  :%d", inst);
    printf("  pinpropfam_id :%d \n", *ppf);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  return net;
}

bool selected(tm_file_index_t f, INTEGER16 id) {
  bool sel = false;
  tm_inq_object_selected(f, id, &sel, status);
  return sel;
}

// Whether a net that is not itself selected has a selected vertex that no
// segment joins to a selected pin connection.
bool probed_by_vertices(tm_file_index_t f, INTEGER16 net) {
  INTEGER16 gr = 0, pf = 0;
  kv_inq_graphics_property_id(f, net, &gr, &pf, status);
  if (!live(f, gr)) return false;
  std::vector<std::pair<INTEGER16, INTEGER16>> segs;
  each_live_child(f, gr, [&](INTEGER16 s) {
    const auto* sr = rec<tm_object_segment_rec_t>(f, s);
    // Segments with an end outside 1..highest are left out here, so the passes below can look up
    // both ends without another range check.
    if (in_range(f, sr->vertex1) && in_range(f, sr->vertex2))
      segs.emplace_back(sr->vertex1, sr->vertex2);
  });
  // The picked flag of the segment ends serves as scratch memory. It is cleared before the
  // marking, so that old marks don't count, and again at the end, so that none are left behind.
  auto unpick = [&] {
    for (auto [a, b] : segs) {
      tm_set_object_picked(f, a, false, status);
      tm_set_object_picked(f, b, false, status);
    }
  };
  auto is_sel = [&](INTEGER16 e) { return !tm_gene_deleted(at(f, e)) && selected(f, e); };
  auto is_pin = [&](INTEGER16 e) { return at(f, e)->object_type != tm_type_vertex_2d; };
  unpick();
  for (auto [a, b] : segs) {
    const bool sa = is_sel(a), sb = is_sel(b);
    if (sa && is_pin(a)) tm_set_object_picked(f, a, true, status);
    if (sb && is_pin(b)) tm_set_object_picked(f, b, true, status);
    // Only a direct segment to a selected pin excuses a vertex. With pin, v1 and v2 all selected
    // and the segments pin-v1 and v1-v2, v1 is picked but v2 is not, so the net is probed. With
    // only pin and v1 selected, both are picked and the net is not probed.
    if (sa && sb && (is_pin(a) || is_pin(b))) {
      tm_set_object_picked(f, a, true, status);
      tm_set_object_picked(f, b, true, status);
    }
  }
  bool probed = false;
  for (auto [a, b] : segs) {
    for (INTEGER16 e : {a, b}) {
      bool picked = false;
      tm_inq_object_picked(f, e, &picked, status);
      if (is_sel(e) && !picked) probed = true;
    }
  }
  unpick();
  return probed;
}

}  // namespace

// The naming passes depend on their order: ports take rank 3, nets with equal port names are
// grouped, globals then name the head of a group, and NET properties or made-up names fill what is
// left. Voltages are written from those names, the borrowed record fields are reset, and the
// currents follow.
void kv_give_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  const INTEGER16 n = *nkeyword;
  if (n != 1 && n != 2) {
    tm_interp_echo("# GIVE ", n, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  const std::string fn = n == 2 ? text_of(keyword[1]) : "";
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  std::vector<tm_display_probe_rec_t> probes;
  std::vector<INTEGER16> nets;
  each_live_net(f, [&](INTEGER16 net) { nets.push_back(net); });
  // Sized once before addresses are taken: growing the vector later would leave every ptrto_probe
  // pointing at freed memory.
  probes.resize(nets.size());
  for (size_t i = 0; i < nets.size(); ++i) {
    tm_object_net_rec_t* nr = net_rec(f, nets[i]);
    // While the command runs, 0 means that the net heads its own group, and a positive net_index
    // is the id of the head it has joined.
    nr->net_index = 0;
    probes[i] = tm_display_probe_rec_t{};
    nr->ptrto_probe = &probes[i];
  }
  auto rank = [&](INTEGER16 net) { return net_rec(f, net)->ptrto_probe->vertex; };
  auto name = [&](INTEGER16 net) { return text_of(net_rec(f, net)->ptrto_probe->name); };

  // Ports.
  each_live_inst(f, [&](INTEGER16 inst) {
    std::string cls;
    if (!inst_value(f, inst, "CLASS", &cls)) return;
    // The class must start with PORT and have six or seven characters: "PORTIN" passes, plain
    // "PORT" does not.
    if (cls.size() < 6 || cls.size() > 7 || !same_text(cls.substr(0, 4), "PORT")) return;
    INTEGER16 pin = 0, ppf = 0;
    const INTEGER16 net = first_pin_net(f, inst, &pin, &ppf);
    if (!live(f, net)) return;
    std::string port;
    // The rank test lets the first port visited name the net; further ports on the same net leave
    // that name alone.
    if (pin_value(f, pin, ppf, "NET", &port) && rank(net) == 0) set_name(net_rec(f, net), 3, port);
  });
  // Port groups.
  for (size_t i = 0; i < nets.size(); ++i) {
    tm_object_net_rec_t* h = net_rec(f, nets[i]);
    if (h->ptrto_probe->vertex != 3 || h->net_index != 0) continue;
    for (size_t j = i + 1; j < nets.size(); ++j) {
      tm_object_net_rec_t* m = net_rec(f, nets[j]);
      // With nets 4 and 9 both named OUT by ports, and 4 listed first, net 9 gets net_index 4.
      // Nets that already have a head are skipped, so port groups stay one level deep.
      if (m->ptrto_probe->vertex == 3 && m->net_index == 0 &&
          same_text(name(nets[i]), name(nets[j])))
        m->net_index = nets[i];
    }
  }
  // Globals.
  each_live_inst(f, [&](INTEGER16 inst) {
    std::string cls, global;
    if (!inst_value(f, inst, "CLASS", &cls) || !same_text(cls, "G")) return;
    if (!inst_value(f, inst, "GLOBAL", &global)) return;
    INTEGER16 pin = 0, ppf = 0;
    const INTEGER16 net = first_pin_net(f, inst, &pin, &ppf);
    if (!live(f, net)) return;
    // The global's name goes to the head of a port group, where it replaces the port name and is
    // found by all members of the group.
    INTEGER16 target = net_rec(f, net)->net_index > 0 ? net_rec(f, net)->net_index : net;
    if (same_text(global, "GROUND"))
      set_name(net_rec(f, target), 5, "0");
    else
      set_name(net_rec(f, target), 4, global);
  });
  // NET properties.
  for (size_t i = 0; i < nets.size(); ++i) {
    const INTEGER16 hid = nets[i];
    tm_object_net_rec_t* h = net_rec(f, hid);
    if (h->net_index != 0) continue;
    std::string v;
    if (net_value(f, hid, &v)) {
      // A NET property only names a net that has no port or global name yet.
      if (h->ptrto_probe->vertex == 0) set_name(h, 2, v);
      for (size_t j = i + 1; j < nets.size(); ++j) {
        tm_object_net_rec_t* m = net_rec(f, nets[j]);
        if (m->net_index != 0) continue;
        std::string mv;
        net_value(f, nets[j], &mv);
        if (!same_text(mv, v)) continue;
        m->net_index = hid;
        // A joined net that carries a stronger name passes it up. If the head has rank 2 with "A"
        // and the member is a port OUT whose NET property is also "A", the head becomes rank 3
        // with "OUT".
        if (m->ptrto_probe->vertex == 0)
          set_name(m, 2, mv);
        else if (h->ptrto_probe->vertex < m->ptrto_probe->vertex)
          set_name(h, m->ptrto_probe->vertex, name(nets[j]));
      }
    } else if (h->ptrto_probe->vertex == 0) {
      // Net 12 without any other name is called N_12.
      set_name(h, 1, "N_" + std::to_string(hid));
    }
  }

  std::string text = "plot ";
  auto add = [&](const std::string& probe) {
    // With the function word "db" a probe OUT is written as db(OUT); without one it stands bare.
    text += fn.empty() ? probe : fn + "(" + probe + ")";
    text += " ";
  };
  for (INTEGER16 net : nets) {
    const bool probed = selected(f, net) || probed_by_vertices(f, net);
    if (!probed) continue;
    const INTEGER32 head = net_rec(f, net)->net_index;
    if (head == 0) {
      add(name(net));
    } else {
      const INTEGER16 hid = static_cast<INTEGER16>(head);
      // On equal rank the head's name is taken, so that joined nets ask for the same node.
      add(rank(net) > rank(hid) ? name(net) : name(hid));
    }
  }
  // The probe records are local to this function, so the nets must let go of them before it
  // returns.
  for (INTEGER16 net : nets) {
    net_rec(f, net)->net_index = 0;
    net_rec(f, net)->ptrto_probe = nullptr;
  }

  // Currents.
  each_live_inst(f, [&](INTEGER16 inst) {
    std::string v;
    if (!inst_value(f, inst, "INST", &v) || v.empty()) return;
    const char c = tm_upper_case(v[0]);
    // These first letters give one current for the whole instance, however many pins are selected.
    // M, Q and X give one for each selected pin, and other letters give none.
    const std::string two = "ACEFGHILNRSVW";
    const bool whole = two.find(c) != std::string::npos;
    if (!whole && c != 'M' && c != 'Q' && c != 'X') return;
    bool done = false;
    each_pin_pair(f, inst, [&](INTEGER16 pin, INTEGER16 ppf) {
      // The pin walk can't be stopped from inside, so `done` makes the remaining calls return at
      // once.
      if (done || tm_gene_deleted(at(f, ppf)) || !selected(f, ppf)) return;
      if (whole) {
        add("I(" + v + ")");
        done = true;
        return;
      }
      if (c == 'M' || c == 'Q') {
        std::string p;
        if (!pin_value(f, pin, ppf, "PIN", &p) || p.empty()) {
          show("# !! Warning : No Valid Property Pin on selected pin(s) of the INSTance '%s' ?",
               v.c_str());
          tm_debug(
              " kv_give_cmd : No Valid Property Pin on selected pin : obj_inst_id:%d  pin_id:%d  "
              "pinpropfam_id:%d  \n",
              inst, pin, ppf);
          return;
        }
        // Only the first character of the PIN property is used: pin "D" of instance M1 gives
        // ID(M1).
        add(std::string("I") + p[0] + "(" + v + ")");
        return;
      }
      std::string imac;
      if (!pin_value(f, pin, ppf, "IMAC", &imac)) {
        show("# !! Warning : No Valid Property IMAC on selected pin(s) of INSTance '%s' ?",
             v.c_str());
        tm_debug(
            " kv_give_cmd : No Valid Property IMAC on selected pin : obj_inst_id:%d  pin_id:%d  "
            "pinpropfam_id:%d  \n",
            inst, pin, ppf);
        return;
      }
      // One pair of quotes is taken off, and only when the first and last characters are the same
      // quote.
      if (imac.size() >= 2 && (imac[0] == '"' || imac[0] == '\'') && imac.back() == imac[0])
        imac = imac.substr(1, imac.size() - 2);
      std::string out;
      const std::string tail = v.substr(1);
      // Each star stands for the instance name without its first letter: for X12, the text
      // "I(M1.*)" becomes "I(M1.12)".
      for (char ch : imac) {
        if (ch == '*')
          out += tail;
        else
          out += ch;
      }
      // An expansion longer than a string record holds would reach the
      // simulator as the name of another probe: the pin gives none.
      if (out.size() > 199) {
        show(
            "# !! Warning : IMAC probe longer than 199 characters on selected pin of INSTance "
            "'%s' ?",
            v.c_str());
        tm_debug(
            " kv_give_cmd : IMAC probe longer than 199 characters : obj_inst_id:%d  pin_id:%d  "
            "pinpropfam_id:%d  \n",
            inst, pin, ppf);
        return;
      }
      add(out);
    });
  });

  std::vector<char> buf(text.begin(), text.end());
  // The buffer always has room for a terminator at tm_interp_request_max, so a longer request is
  // cut at that length and a shorter one ends at its own.
  buf.resize(std::max<size_t>(buf.size(), tm_interp_request_max) + 2, '\0');
  if (buf.size() > text.size())
    buf[text.size() < static_cast<size_t>(tm_interp_request_max)
            ? text.size()
            : static_cast<size_t>(tm_interp_request_max)] = '\0';
  kv_send_request(buf.data());
  tm_interp_echo(" GIVE ", n, keyword, 1);
}
