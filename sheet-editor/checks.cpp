// CHEck SHEet: the repairs of pins and wires, the property rules of nets,
// instances, pins, ports and frames, the reference report beside the data
// file, and the counts that SAVe and the analysis launch read.
#include <cstring>
#include <string>
#include <vector>

#include "symbols.h"
#include "nets.h"
#include "outputs.h"

using namespace kolv;

namespace {

// The limit holds for each Table on its own and for the list of ports: with 999 entries held, the
// next one is refused and counted as an error.
constexpr size_t table_max = 999;

// One table of names or values of the rules; entries compare ignoring case.
struct Table {
  std::vector<std::string> e;
  // Nothing in the table enforces the limit. Whoever adds an entry must ask full() first and
  // report the refusal with the wording of its own rule.
  bool full() const { return e.size() >= table_max; }
  void clear() { e.clear(); }
  // For each entry i, the first later entry equal to it is one finding.
  template <typename Finding>
  void duplicates(Finding finding) const {
    // A group of n equal entries gives n - 1 findings. With A, a, A, the first entry meets the
    // second and the second meets the third, so two errors are counted for the three names.
    for (size_t i = 0; i < e.size(); ++i)
      for (size_t j = i + 1; j < e.size(); ++j)
        if (same_text(e[i], e[j])) {
          finding(e[i]);
          break;
        }
  }
};

// The index is the net_index that net_rules gave the port's net, not always that net's own id. It
// is 0 when the pin has no net in range.
struct Port {
  std::string name;
  INTEGER32 net_index;
};

// The state of one run.
struct Run {
  tm_file_index_t f = 0;
  INTEGER16 nb_error = 0;
  INTEGER16 nb_warning = 0;
  Table net_name;
  // Runs parallel to net_name: entry i is the id of the first net that carried the name
  // net_name.e[i]. The two must grow together, or nets take the index of a wrong net.
  std::vector<INTEGER16> net_netid;
  std::vector<Port> ports;
  Table inst_name;
  Table frame_name;

  void error() { tm_count_add(&nb_error); }
  void warning() { tm_count_add(&nb_warning); }
  void select(INTEGER16 id) { tm_set_object_selected(f, id, true, status); }
  // An id out of range is passed over, so the rules can hand on a child id from a lookup without
  // testing it first.
  void select_children(INTEGER16 id) {
    if (in_range(f, id)) tm_set_child_selected(f, id, status);
  }
  // The instance, its children and the pin property families of its pins.
  void select_instance(INTEGER16 inst) {
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
    select(inst);
    select_children(inst);
    select_children(pinfam);
  }
};

bool is_name(const tm_object_property_rec_t* p, const char* constant) {
  return tm_const_iden_name(constant, &p->name);
}

// Called on each property before a rule reads its name or value.
void validate(const tm_object_property_rec_t* p) {
  tm_check_name(&p->name);
  tm_check_value(&p->nvalue);
}

// Only the first four characters count, in either case: PORTIN and portout are ports, while POR is
// too short. The length test keeps shorter values away from the comparison.
bool is_port_value(const std::string& v) {
  return v.size() >= 4 && same_text(v.substr(0, 4), "PORT");
}

// ---- Repairs ----

[[noreturn]] void fatal(INTEGER16 code) {
  // The callers count on this call not coming back: after it they go on to use the very id that
  // was just refused, as an index or as a record of the expected type.
  tm_set_status(code, status);
}

// Leaves each live pin with a vertex of its net under it and a segment from the pin to that
// vertex. What is missing is created; an id that cannot be right ends the check through fatal().
void repair_pins(Run& r, const std::string& ref_path) {
  const tm_file_index_t f = r.f;
  each_live_inst(f, [&](INTEGER16 inst) {
    each_pin_pair(f, inst, [&](INTEGER16, INTEGER16 ppf) {
      // Leaves only this pin; the walk goes on with the next one.
      if (tm_gene_deleted(at(f, ppf))) return;
      const INTEGER16 net = rec<tm_object_pinpropfam_rec_t>(f, ppf)->net;
      if (!in_range(f, net)) {
        tm_debug(" KV_CHECK_SHEET_CMD : net_id(pinpropfam): %d\n", net);
        tm_debug(" KV_CHECK_SHEET_CMD :  pinpropfam_id : %d\n", ppf);
        fatal(tm_code_object_id_invalid);
      }
      INTEGER16 vertex = 0;
      bool found = false;
      kv_find_vertex_under_pin(f, net, ppf, &vertex, &found, status);
      // A search that reports success but gives id 0 contradicts itself, so the check stops here.
      // A plain miss is different and is repaired below.
      if (found && vertex == 0) {
        tm_debug(
            " KV_CHECK_SHEET_CMD :Invalid vertex_id_aux :A:   net_id : %d  object_id_max : %d    "
            "vertex_id_aux : %d\n",
            net, id_max(f), vertex);
        fatal(tm_code_object_id_invalid);
      }
      if (!found) {
        tm_debug("!! WARNING :  CHECK_SHEET : No vertex UNDER pin ?? \"%.*s\" \n",
                 static_cast<int>(ref_path.size()), ref_path.c_str());
        // The repair is shown to the user but not added to the warnings of the run.
        show("# !! No vertex UNDER pin : P_%d ", ppf);
        tm_pointreal_t p{};
        tm_pin_abs_origin(f, ppf, &p, status);
        // The new vertex lies at the absolute origin of the pin. It must exist before the next
        // step, which works on `vertex` whether it was found or made.
        kv_create_new_vertex(f, net, p.x, p.y, &vertex, status);
      }
      INTEGER16 joining = 0;
      bool replaced = false;
      INTEGER32 nb_valid = 0;
      // Two results steer what follows: a count of valid segments below 1 stops the check, and
      // `joining` left at 0 means that the pin still has to be wired to the vertex. `replaced`
      // only goes into the trace.
      kv_repl_pinprop_by_vertex_in_net(f, net, ppf, vertex, &joining, &replaced, &nb_valid, status);
      if (nb_valid < 1) {
        if (found)
          tm_debug(
              " CHECK_SHEET_CMD : pinpropfam_id: %d   !!! net_id NOT VALID :B: %d  "
              "nb_segment_valid : %d  vertex_found : %6s\n",
              ppf, net, nb_valid, replaced ? "TRUE" : "FALSE");
        else
          tm_debug(
              " CHECK_SHEET_CMD : pinpropfam_id: %d   !!! net_id NOT VALID : %d  "
              "nb_segment_valid : %d  vertex_found :A: %6s\n",
              ppf, net, nb_valid, replaced ? "TRUE" : "FALSE");
        fatal(tm_code_object_id_invalid);
      }
      if (joining == 0) {
        INTEGER16 s = 0;
        kv_create_new_segment(f, net, ppf, vertex, &s, status);
      }
    });
  });
}

// The end `e` of a segment must be an id in range (43) and live (48).
void need_end(tm_file_index_t f, INTEGER16 e, int which) {
  // The range must be tested first, because the deleted test below already reads the object.
  // `which` serves only the trace, to tell the two ends apart.
  if (!in_range(f, e)) {
    tm_debug("  CHECK_SHEET_CMD :PP%d:vertex_id%d : %d\n", which, which, e);
    fatal(tm_code_object_id_invalid);
  }
  if (tm_gene_deleted(at(f, e))) {
    tm_debug("  CHECK_SHEET_CMD:DEL:PP%d: vertex_id%d : %d\n", which, which, e);
    fatal(tm_code_object_type_invalid);
  }
}

// The live segments of a net's graphics, those created during the walk too.
template <typename Visit>
void each_segment(tm_file_index_t f, INTEGER16 net, Visit visit) {
  const INTEGER16 g = kv_net_graphics_id(f, net);
  if (!in_range(f, g)) return;
  // `following` is read after the visit, which is how segments chained during it are reached. The
  // visit may delete segments, so a deleted one must keep its link for the walk to go on.
  for (INTEGER16 k = at(f, g)->child1; in_range(f, k); k = at(f, k)->following)
    if (!tm_gene_deleted(at(f, k))) visit(k);
}

// Works net by net in two passes, and their order matters: cutting can make a segment that exists
// already. With a-b passing over vertex e and a wire a-e present, the first pass makes a-e and
// e-b, and the second removes one of the two a-e.
void repair_wires(Run& r) {
  const tm_file_index_t f = r.f;
  each_live_net(f, [&](INTEGER16 net) {
    each_segment(f, net, [&](INTEGER16 s) {
      for (int which = 1; which <= 2; ++which) {
        // Tested again for each end, since the repair at the first end changes the net before the
        // second end is looked at.
        if (tm_gene_deleted(at(f, s))) return;
        auto* sr = rec<tm_object_segment_rec_t>(f, s);
        const INTEGER16 e = which == 1 ? sr->vertex1 : sr->vertex2;
        need_end(f, e, which);
        // An end can also be the property family of a pin, as repair_pins creates them. Segments
        // are cut only at true vertices, so such an end is skipped and the other one still
        // examined.
        if (at(f, e)->object_type != tm_type_vertex_2d) continue;
        INTEGER16 other = 0, a = 0, b = 0;
        // Looks for a segment of the net that passes through the point of `e`, with `a` and `b` as
        // its ends. The segment being visited can be the answer itself, and then there is nothing
        // to cut.
        if (kv_find_segnet_betvert_atpt1(f, at(f, e)->origin, net, &other, &a, &b) && other != s) {
          INTEGER16 n1 = 0, n2 = 0;
          const int8_t width = rec<tm_object_segment_rec_t>(f, other)->line_width;
          const char keep = kv_pext.cur_net_width;
          // The current width belongs to the session and is only lent here, so that both halves
          // get the width of the segment they replace. It must be put back, or the user's next
          // wires would take that width.
          kv_pext.cur_net_width = width;
          kv_create_new_segment(f, net, a, e, &n1, status);
          kv_create_new_segment(f, net, e, b, &n2, status);
          kv_pext.cur_net_width = keep;
          // The long segment goes only after both halves exist, so the connection from `a` to `b`
          // is replaced rather than just removed.
          tm_set_object_deleted(f, other, true, status);
        }
      }
    });
    each_segment(f, net, [&](INTEGER16 s) {
      if (tm_gene_deleted(at(f, s))) return;
      INTEGER16 twin = 0;
      // The visited segment stays and its equal goes. When the walk comes to the deleted one,
      // each_segment passes over it, so the pair is not lost altogether.
      if (kv_find_eqsegment_in_net(f, net, s, &twin, status) && !tm_gene_deleted(at(f, twin))) {
        tm_set_object_deleted(f, twin, true, status);
      }
    });
    // Bounds and junction dots depend on which segments are left, so they are computed after both
    // passes.
    kv_compute_set_new_net_bounds(f, net, status);
    kv_update_net_vertex_dotted(f, net, status);
  });
}

// ---- Rules ----

void same_name_line(const std::string& name) {
  show("#    properties with same name : \"%s\" ", name.c_str());
}

// Besides its own rules, this gives each live net the net_index by which instance_rules compares
// ports. It must therefore run before that function.
void net_rules(Run& r) {
  const tm_file_index_t f = r.f;
  each_live_net(f, [&](INTEGER16 net) {
    Table props;
    bool net_seen = false;
    auto* nr = rec<tm_object_net_rec_t>(f, net);
    // A net stands for itself until its name proves to be taken, so an unnamed net keeps its own
    // id.
    nr->net_index = net;
    const INTEGER16 pf = kv_net_propfam_id(f, net);
    each_live_child(f, pf, [&](INTEGER16 pid) {
      const auto* p = prop(f, pid);
      validate(p);
      bool err = false;
      if (is_name(p, "NET")) {
        if (net_seen) {
          show("# !! Error : more than 1 property \"NET\" on the net : N_%d ", net);
          r.select(pid);
          r.error();
          err = true;
        } else if (r.net_name.full()) {
          show("# !! Error : Too many nets : ");
          r.error();
          err = true;
        } else {
          const std::string v = value_of(p);
          size_t i = 0;
          while (i < r.net_name.e.size() && !same_text(r.net_name.e[i], v)) ++i;
          if (i < r.net_name.e.size()) {
            // Nets of the same name count as one net. If N_12 is named clk and N_40 comes later as
            // CLK, N_40 gets index 12, and ports on the two are treated as connected.
            nr->net_index = r.net_netid[i];
          } else {
            r.net_name.e.push_back(v);
            r.net_netid.push_back(net);
          }
        }
        if (!err) net_seen = true;
      }
      // A property refused above stays out of `props`. A second NET is thus counted once, and not
      // again as a name used twice.
      if (!err) {
        if (props.full()) {
          show("# !! Error : Too many properties on Net : ");
          r.error();
        } else {
          props.e.push_back(name_of(p));
        }
      }
    });
    if (in_range(f, pf) && in_range(f, at(f, pf)->child1)) {
      props.duplicates([&](const std::string& name) {
        show("# !! Error : properties with same name on the net :N_%d ", net);
        same_name_line(name);
        kv_select_net(f, net);
        r.error();
      });
    }
    INTEGER16 bus_errors = 0;
    bool bus_ok = true;
    kv_check_bus_net(f, net, &bus_errors, &bus_ok);
    // One bus net can bring several errors, so the count it reports is added, not just one.
    if (!bus_ok) tm_count_add(&r.nb_error, bus_errors);
  });
}

// What has been seen on one instance. The same state goes through the instance's own properties,
// those of its symbol's body and all its pins, so a clash between instance and symbol is found as
// well.
struct InstState {
  Table body;
  Table pin_name;
  bool inst_seen = false;
  bool class_seen = false;
  std::string class_value;
};

// Called for the instance's own properties first and for those of the symbol's body afterwards, on
// the same state. `on_symbol` tells which of the two `pid` comes from.
void body_property(Run& r, INTEGER16 inst, InstState& s, INTEGER16 pid, bool on_symbol,
                   INTEGER16 symbol) {
  const tm_file_index_t f = r.f;
  const auto* p = prop(f, pid);
  validate(p);
  if (is_name(p, "CLASS")) {
    if (s.class_seen) {
      show("# !! Error : more than 1 property \"CLASS\" on the body : ");
      show("## !! : I_%d ", inst);
      r.select(pid);
      r.error();
    } else {
      s.class_seen = true;
      // Only the first CLASS is kept. instance_rules reads it again later to decide whether a
      // missing INST matters.
      s.class_value = value_of(p);
      if (is_port_value(s.class_value)) {
        if (r.ports.size() >= table_max) {
          show("# !! Error : Too many PORTS ");
          r.error();
        } else {
          INTEGER16 pin = 0, ppf = 0;
          kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status);
          tm_string_record_t net_word;
          tm_copy_const("NET", &net_word);
          INTEGER16 found_id = 0;
          bool found = false;
          // The port's name is the NET property on its first pin. The property family is searched
          // first and the pin itself only if that gives nothing, so a name on the family wins.
          if (in_range(f, ppf)) tm_find_property_name(f, ppf, &net_word, &found_id, &found);
          if (!found && in_range(f, pin))
            tm_find_property_name(f, pin, &net_word, &found_id, &found);
          if (found) {
            INTEGER32 index = 0;
            const INTEGER16 net = rec<tm_object_pinpropfam_rec_t>(f, ppf)->net;
            // Takes the shared index set by net_rules, so ports on two nets of one name compare as
            // being on the same net.
            if (in_range(f, net)) index = rec<tm_object_net_rec_t>(f, net)->net_index;
            r.ports.push_back({value_of(prop(f, found_id)), index});
          } else {
            // A port without a name is not entered in the list, and so takes no part in the
            // comparison of ports.
            show("# !! Error : PORT without name ( --> property NET ) ");
            r.select_instance(inst);
            r.error();
          }
        }
      }
    }
  }
  if (is_name(p, "INST")) {
    if (s.inst_seen) {
      show("# !! Error : more than 1 property \"INST\" on the body : ");
      show("## !! : I_%d ", inst);
      r.select(pid);
      r.error();
    } else {
      // Set even if the table turns out to be full, so that the instance is not reported as
      // lacking INST too.
      s.inst_seen = true;
      if (r.inst_name.full()) {
        show("# !! Error : Too many INSTANCES ");
        r.error();
      } else {
        r.inst_name.e.push_back(value_of(p));
      }
      // Reached only if the instance has no INST of its own. If both have one, the symbol's comes
      // second and is counted above as an error instead of this warning.
      if (on_symbol) {
        show("# !! Warning : property \"INST\" found on symbol: ");
        show("## !! : S_%d of instance: I_%d ", symbol, inst);
        r.select(pid);
        r.warning();
      }
    }
  }
  if (s.body.full()) {
    show("# !! Error : Too many properties on the body : ");
    r.error();
  } else {
    // The name is entered even if the property was refused above. Two CLASS properties therefore
    // give two errors: one for the second CLASS and one for the name used twice.
    s.body.e.push_back(name_of(p));
  }
}

// Treats the properties of the property family and of the pin as one set: a PINTYPE on each of
// them counts as more than one. A pair with either part deleted is left out.
void pin_rules(Run& r, InstState& s, INTEGER16 pin, INTEGER16 ppf) {
  const tm_file_index_t f = r.f;
  Table props;
  bool pin_seen = false, pintype_seen = false;
  if (tm_gene_deleted(at(f, ppf)) || tm_gene_deleted(at(f, pin))) return;
  auto one = [&](INTEGER16 pid) {
    const auto* p = prop(f, pid);
    validate(p);
    bool err = false;
    if (is_name(p, "PINTYPE")) {
      if (pintype_seen) {
        show("# !! Error : more than 1 property \"PINTYPE\" on the pin : ");
        show("## !! : P_%d ", ppf);
        r.select(pid);
        r.error();
        err = true;
      } else {
        pintype_seen = true;
      }
    }
    if (is_name(p, "PIN")) {
      if (pin_seen) {
        show("# !! Error : more than 1 property \"PIN\" on the pin : ");
        show("## !! : P_%d ", ppf);
        r.select(pid);
        r.error();
        err = true;
      } else if (s.pin_name.full()) {
        show("# !! Error : Too many pins : ");
        r.error();
        err = true;
      } else {
        pin_seen = true;
        // Entered before the test of `fixed`, so a PIN that is not fixed still counts when the pin
        // names of the instance are compared.
        s.pin_name.e.push_back(value_of(p));
        if (!p->fixed) {
          show("# !! Error : property \"PIN\" NOFIXED on the pin : ");
          show("## !! : P_%d ", ppf);
          r.select(pid);
          r.error();
          err = true;
        }
      }
    }
    if (!err) {
      if (props.full()) {
        show("# !! Error : Too many properties on pins : ");
        r.error();
      } else {
        props.e.push_back(name_of(p));
      }
    }
  };
  // Both walks feed the same flags and the same table. The pin's properties come second, so on a
  // clash it is the pin's property that gets selected.
  each_live_child(f, ppf, one);
  each_live_child(f, pin, one);
  // A missing PINTYPE is only a warning, while a missing PIN below is an error.
  if (!pintype_seen) {
    show("# !! Warning : no property \"PINTYPE\" found on the pin : ");
    show("## !! : P_%d ", ppf);
    r.select_children(ppf);
    r.warning();
  }
  if (!pin_seen) {
    show("# !! Error : no property \"PIN\" found on the pin : ");
    show("## !! : P_%d ", ppf);
    r.select_children(ppf);
    r.error();
  }
  const INTEGER16 net = rec<tm_object_pinpropfam_rec_t>(f, ppf)->net;
  if (!in_range(f, net)) {
    tm_debug(" KV_CHECK_SHEET_CMD : net_id(pinpropfam): %d\n", net);
    tm_debug(" KV_CHECK_SHEET_CMD :  pinpropfam_id : %d\n", ppf);
    fatal(tm_code_object_id_invalid);
  }
  props.duplicates([&](const std::string& name) {
    show("# !! Error : properties with same name on the pin :");
    show("## !! : P_%d ", ppf);
    same_name_line(name);
    r.select_children(ppf);
    r.error();
  });
}

// The links of an instance: its symbol, and its neighbours in the chain.
void instance_links(tm_file_index_t f, INTEGER16 inst) {
  // Any broken link stops the check, so instance_rules can use the symbol's id afterwards without
  // testing it again.
  const auto* ir = rec<tm_object_instance_rec_t>(f, inst);
  const INTEGER16 symbol = ir->symbol;
  if (!in_range(f, symbol)) {
    tm_debug(" KV_CHECK_SHEET_CMD :  symbol_id :%d\n", symbol);
    tm_debug("   : obj_type : %15s\n", tm_type_name(at(f, inst)->object_type));
    fatal(tm_code_object_id_invalid);
  }
  if (tm_gene_deleted(at(f, symbol))) {
    tm_debug(" KV_CHECK_SHEET_CMD : Deleted ? symbol_id :%d\n", symbol);
    tm_debug("   : obj_type : %15s\n", tm_type_name(at(f, symbol)->object_type));
    fatal(tm_code_object_id_invalid);
  }
  const INTEGER16 next[2] = {ir->previous_inst, ir->following_inst};
  for (int k = 0; k < 2; ++k) {
    const INTEGER16 n = next[k];
    // A neighbour out of range is the end of the chain, not a fault.
    if (!in_range(f, n)) continue;
    // The type must be known before the neighbour is read as an instance record on the way to its
    // symbol.
    if (at(f, n)->object_type != tm_type_instance) {
      tm_debug(
          k == 0 ? " KV_CHECK_SHEET_CMD : previous %d\n" : " KV_CHECK_SHEET_CMD : following %d\n",
          n);
      tm_debug("   : obj_type : %15s\n", tm_type_name(at(f, n)->object_type));
      fatal(tm_code_object_id_invalid);
    }
    const INTEGER16 other = rec<tm_object_instance_rec_t>(f, n)->symbol;
    if (other != symbol) {
      tm_debug(
          k == 0 ? " KV_CHECK_SHEET_CMD : previous : %d\n" : " KV_CHECK_SHEET_CMD : following %d\n",
          n);
      tm_debug("   : symbol_id : %d  %d\n", symbol, other);
      fatal(tm_code_object_id_invalid);
    }
  }
}

void write_ref_line(INTEGER16 symbol, INTEGER16 inst, const tm_string_record_t& path) {
  if (kv_fcsh == nullptr) return;
  // Number and blanks together fill six places, which keeps the columns of the report aligned: 7
  // is followed by five blanks, 1234 by two. A 16-bit id has at most five digits, so at least one
  // blank remains.
  auto pad = [](INTEGER16 id) {
    int digits = 1;
    for (int v = id; v >= 10; v /= 10) ++digits;
    return digits >= 6 ? 1 : 6 - digits;
  };
  fprintf(kv_fcsh, " S_%d%*c I_%d%*c \"%.*s\" \n", symbol, pad(symbol), ' ', inst, pad(inst), ' ',
          path.len, path.char_);
}

// Checks one instance at a time with a fresh InstState, and compares instance names and ports only
// when all instances have been read. The links come first, since everything after them reads the
// symbol.
void instance_rules(Run& r) {
  const tm_file_index_t f = r.f;
  each_live_inst(f, [&](INTEGER16 inst) {
    InstState s;
    instance_links(f, inst);
    const INTEGER16 symbol = rec<tm_object_instance_rec_t>(f, inst)->symbol;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(f, inst, &bpf, &pinfam, status);
    each_live_child(f, bpf, [&](INTEGER16 pid) { body_property(r, inst, s, pid, false, symbol); });

    INTEGER16 body = 0, spinfam = 0, init = 0;
    kv_inq_symbol_child_id(f, symbol, &body, &spinfam, &init, status);
    INTEGER16 body_gr = 0, body_pf = 0;
    // Without a body in range, `body_gr` and `body_pf` stay 0 and no property of the symbol is
    // looked at.
    if (in_range(f, body)) kv_inq_graphics_property_id(f, body, &body_gr, &body_pf, status);
    each_live_child(f, body_pf,
                    [&](INTEGER16 pid) { body_property(r, inst, s, pid, true, symbol); });

    const auto* sr = rec<tm_object_symbol_rec_t>(f, symbol);
    tm_string_record_t dir;
    bool found = false, up_to_date = false;
    tm_check_tm_link(&sr->path, &dir, &found, &up_to_date);
    // The report lists only instances whose symbol was found and is up to date. The others are
    // shown and counted as errors instead.
    if (found && up_to_date) {
      write_ref_line(symbol, inst, sr->path);
    } else {
      if (found) {
        show("# !! Error : Out Of Date  reference for : S_%d ", symbol);
        show("# !! Existing Symbol path  : ");
      } else {
        show("# !! Error : invalid Symbol reference for : S_%d ", symbol);
        show("# !! Error :  Symbol path  : ");
      }
      show("# !! \"%.*s\" ", sr->path.len, sr->path.char_);
      r.select_children(body_gr);
      r.select_instance(inst);
      r.error();
    }

    each_pin_pair(f, inst, [&](INTEGER16 pin, INTEGER16 ppf) { pin_rules(r, s, pin, ppf); });

    s.pin_name.duplicates([&](const std::string& name) {
      show("# !! Error : pin with same name on the Instance :");
      show("## !! : I_%d ", inst);
      show("#    Pin with same name : \"%s\" ", name.c_str());
      r.select_children(bpf);
      r.error();
    });
    s.body.duplicates([&](const std::string& name) {
      show("# !! Error : properties with same name on the body :");
      show("## !! : I_%d ", inst);
      same_name_line(name);
      r.select_children(bpf);
      r.error();
    });
    if (!s.inst_seen) {
      if (!s.class_seen) {
        show("# !! Error : no property \"INST\" found on the component : ");
        show("## !! : I_%d ", inst);
        r.select_children(bpf);
        r.error();
      } else {
        const char c = s.class_value.empty() ? '\0' : s.class_value[0];
        // Only the first letter of CLASS decides. PORTIN or GROUND needs no INST and passes in
        // silence; any other value, an empty one included, gives a warning. With neither INST nor
        // CLASS it is an error.
        if (c != 'P' && c != 'p' && c != 'G' && c != 'g') {
          show("# !! Warning : no property \"INST\" found on the component : ");
          show("## !! : I_%d ", inst);
          show("# !! found property \"CLASS\" instead : \"%s\" ", s.class_value.c_str());
          r.select_children(bpf);
          r.warning();
        }
      }
    }
  });
  r.inst_name.duplicates([&](const std::string& name) {
    show("# !! Error : INSTANCE with same name  : \"%s\" ", name.c_str());
    r.error();
  });
  // Different names on one net are an error, one name on different nets is a warning, and the
  // other two cases are fine. With A and B both on N_5, the first pair already gives the error.
  // Each port gives at most one finding against those after it.
  for (size_t i = 0; i < r.ports.size(); ++i) {
    for (size_t j = i + 1; j < r.ports.size(); ++j) {
      const Port& a = r.ports[i];
      const Port& b = r.ports[j];
      const bool same = same_text(a.name, b.name);
      if (!same && a.net_index == b.net_index) {
        show("# !! Error : 2 Different PORTs on N_%d => \"%s\" \"%s\" ", a.net_index,
             a.name.c_str(), b.name.c_str());
        r.error();
        break;
      }
      if (same && a.net_index != b.net_index) {
        show("# !! Warning : PORT \"%s\" connects => N_%d and N_%d", b.name.c_str(), a.net_index,
             b.net_index);
        r.warning();
        break;
      }
    }
  }
}

// Follows the pattern of net_rules: a refused property stays out of `props`, so a second FREXP is
// counted once. Frame names are compared only after all the frames have been read.
void frame_rules(Run& r) {
  const tm_file_index_t f = r.f;
  each_live_frame(f, [&](INTEGER16 frame) {
    Table props;
    bool frexp_seen = false;
    INTEGER16 gr = 0, pf = 0;
    kv_inq_graphics_property_id(f, frame, &gr, &pf, status);
    each_live_child(f, pf, [&](INTEGER16 pid) {
      const auto* p = prop(f, pid);
      validate(p);
      bool err = false;
      if (is_name(p, "FREXP")) {
        if (frexp_seen) {
          show("# !! Error : more than 1 property \"FREXP\" on the frame : ");
          show("## !! : F_%d ", frame);
          r.select(pid);
          r.error();
          err = true;
        } else if (r.frame_name.full()) {
          show("# !! Error : Too many frames : ");
          r.error();
          err = true;
        } else {
          frexp_seen = true;
          r.frame_name.e.push_back(value_of(p));
        }
      }
      if (!err) {
        if (props.full()) {
          show("# !! Error : Too many properties on Frame : ");
          r.error();
        } else {
          props.e.push_back(name_of(p));
        }
      }
    });
    // A frame whose property chain is empty is not asked for a FREXP. The test looks at the head
    // of the chain, whether or not that property is deleted.
    if (in_range(f, pf) && in_range(f, at(f, pf)->child1)) {
      if (!frexp_seen) {
        show("# !! Warning : no property \"FREXP\" found on the frame : ");
        show("## !! : F_%d ", frame);
        r.select_children(gr);
        r.warning();
      }
      props.duplicates([&](const std::string& name) {
        show("# !! Error : properties with same name on the frame :");
        show("## !! : F_%d ", frame);
        same_name_line(name);
        r.select_children(gr);
        r.error();
      });
    }
  });
  r.frame_name.duplicates([&](const std::string& name) {
    show("# !! Warning : Frame with same name  : \"%s\" ", name.c_str());
    r.warning();
  });
}

// Deletes vertices whose net is out of range or deleted. However many there are, the user sees one
// line and one warning is counted.
void orphan_vertices(Run& r) {
  const tm_file_index_t f = r.f;
  bool any = false;
  each_live(f, kv_inq_first_vertex_id, kv_inq_next_vertex_id, [&](INTEGER16 v) {
    // The type is tested before the object is read as a vertex record, whose net would otherwise
    // be meaningless.
    if (at(f, v)->object_type != tm_type_vertex_2d) return;
    const INTEGER16 net = rec<tm_object_vertex_rec_t>(f, v)->net;
    if (!in_range(f, net) || tm_gene_deleted(at(f, net))) {
      tm_set_object_deleted(f, v, true, status);
      any = true;
    }
  });
  if (any) {
    show("# !! Warning : Invalid vertex found --> fixed .");
    r.warning();
  }
}

}  // namespace

void kv_check_sheet_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  // The check's counts take the place of the previous check's; the failures
  // of the session counted since are kept for the closing summary.
  tm_check_counts_begin(&tm_vext.num_warnings);
  if (*nkeyword != 2 && *nkeyword != 3) {
    tm_interp_echo("# CHEck  SHEet  ", *nkeyword, keyword, 2);
    tm_interp_show(nb_par_invalid);
    return;
  }
  Run r;
  r.f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  const tm_file_index_t f = r.f;
  kv_check_all_object(f, status);
  // The list is emptied and filled again from the sheet before any repair, so that the repairs do
  // not start from entries of an earlier state.
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(f, status);

  // File ids start at 1 and the array at 0, hence the shift.
  const tm_string_record_t& data = tm_vext.filear[f - 1].file_pathname;
  const std::string ref_path = std::string(data.char_, static_cast<size_t>(data.len)) + ".ref";
  kv_fcsh = open_for_writing(ref_path);
  if (kv_fcsh == nullptr) {
    tm_debug("!! ERROR :  CHECK_SHEET : file_ref_path not open : \"%.*s\" \n",
             static_cast<int>(ref_path.size()), ref_path.c_str());
    tm_interp_echo("# CHEck  SHEet  ", *nkeyword, keyword, 2);
    tm_interp_show(" !! impossible to open : ");
    show(" !! \"%s\" ", ref_path.c_str());
    // The sheet was not checked: SAVe and the analysis launch, which go on
    // only without errors, must not take it for a clean one.
    tm_vext.num_errors = 1;
    return;
  }
  fprintf(kv_fcsh, "#    \"%s\"\n", ref_path.c_str());
  tm_interp_echo("# CHEck  SHEet  ", *nkeyword, keyword, 2);

  // The check opens no undo step: its repairs and selections are recorded
  // in the step that is current.
  repair_pins(r, ref_path);
  // Follows the pins because their repair adds vertices and segments, which this pass must also
  // cut and compare. The rules come after both, so they judge the repaired sheet.
  repair_wires(r);
  net_rules(r);
  instance_rules(r);
  frame_rules(r);
  // The index is only a working value of the rules. It is cleared once the ports have been
  // compared, and must not be cleared before.
  each_live_net(f, [&](INTEGER16 net) { rec<tm_object_net_rec_t>(f, net)->net_index = 0; });
  orphan_vertices(r);

  // The totals are added only now, after orphan_vertices, whose warning belongs to them.
  tm_count_add(&tm_vext.num_errors, r.nb_error);
  tm_count_add(&tm_vext.num_warnings, r.nb_warning);
  tm_check_counts_stored(tm_vext.num_warnings);
  tm_vext.check_data_done = 2;
  show(r.nb_error < 2 ? "# CHEck  SHEet > nb_error    = %d " : "# CHEck  SHEet > nb_errors   = %d ",
       r.nb_error);
  show(r.nb_warning < 2 ? "# CHEck  SHEet > nb_warning  = %d "
                        : "# CHEck  SHEet > nb_warnings = %d ",
       r.nb_warning);
  tm_interp_echo(" CHEck  SHEet ", *nkeyword, keyword, 2);
  const bool written = tm_pclose_file(kv_fcsh);
  // Cleared because write_ref_line takes a null pointer to mean that no report is open; a closed
  // one must not be left there.
  kv_fcsh = nullptr;
  if (!written) {
    // The report could not be written whole: the previous one stays.
    tm_count_add(&tm_vext.num_errors);
    tm_interp_show(" !! impossible to write : ");
    show(" !! \"%s\" ", ref_path.c_str());
  }
  if (tm_vext.numpage != 0)
    kv_update_darea_context();
  else
    kv_update_darea_edit();
}
