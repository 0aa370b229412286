// The sheet check of CHEck SHEet: the property rules that the expansion and
// the netlisters rely on, run on the sheet of a file slot, with the report
// file beside the sheet's data file; unused symbols are dropped from the
// sheet in memory. The expand editor checks its EDIT sheet with it, the
// logic simulator the sheet on its CONTEXT page.
//
// For the check a port is an instance whose CLASS is the single letter P,
// in either case; its name is the NET property of its first pin's property
// family.
#include <string>
#include <vector>

#include <cstring>

#include "fu_expand_util.h"

namespace {

// Limit for each Table, and also tested by hand for port names.
constexpr size_t table_size = 999;

// Status shared by the calls below. The checks here go by the ids and pointers that come back and
// do not read it.
STATUS_T cst{};

// Running totals of one check, copied to the caller's counts at the end.
struct Counts {
  int16_t errors = 0, warnings = 0;
};

std::string words_from_third(int16_t n, const tm_string_record_t* w) {
  std::string t;
  for (int k = 3; k <= n; ++k) t += fu_text(w[k - 1]) + " ";
  return t;
}

std::string id_line(char letter, int16_t id) {
  return "## !! : " + std::string(1, letter) + "_" + std::to_string(id) + " ";
}

// The live properties under a holder, in sibling order.
std::vector<tm_object_property_rec_t*> properties_of(uint8_t fi, int16_t holder) {
  // Walks from the holder's first child along the `following` links. A holder below 1 gives an
  // empty list, so callers can pass an id that was not found. The pointers lead to the sheet's own
  // records, not to copies.
  std::vector<tm_object_property_rec_t*> v;
  if (holder < 1) return v;
  INTEGER16 id_max = tm_header_id_max(fi, &cst);
  tm_object_gene_rec_t* h = tm_object_at(fi, holder, &cst);
  // The size limit ends the walk if the links run in a ring through a live property.
  for (INTEGER16 c = h->child1; c >= 1 && c <= id_max && v.size() <= 30000;) {
    tm_object_gene_rec_t* g = tm_object_at(fi, c, &cst);
    // The type must be tested before the cast, since children of other kinds share the same chain.
    if (!tm_gene_deleted(g) && g->object_type == tm_type_property_2d) {
      v.push_back(reinterpret_cast<tm_object_property_rec_t*>(g));
    }
    // Read for deleted and foreign children too, otherwise the siblings after them would be lost.
    c = g->following;
  }
  return v;
}

std::string name_of(const tm_object_property_rec_t* p) {
  // A negative length counts as empty; converted to size_t it would become a huge one.
  return std::string(p->name.char_, static_cast<size_t>(p->name.len < 0 ? 0 : p->name.len));
}
std::string value_of(const tm_object_property_rec_t* p) {
  return std::string(p->nvalue.char_, static_cast<size_t>(p->nvalue.len < 0 ? 0 : p->nvalue.len));
}

bool is_port(const std::string& cls) {
  return fu_same_blind(cls, "P");
}

// A table of at most 999 entries; a full table refuses with its message.
struct Table {
  // Parallel lists: names[i] and values[i] belong to the same entry. Tables searched by value are
  // filled with empty names.
  std::vector<std::string> names, values;
  bool add(const std::string& name, const std::string& value, const char* full, Counts& c) {
    if (names.size() >= table_size) {
      fu_show(full);
      tm_count_add(&c.errors);
      return false;
    }
    names.push_back(name);
    values.push_back(value);
    return true;
  }
  // Entries with an equal text later in the table (case ignored).
  template <typename F>
  void each_repeated(bool by_value, F f) const {
    // Reports an entry when an equal one follows it, so n equal texts give n - 1 calls. For A, a,
    // B the callback runs once, with "A". The break keeps an entry from being reported once per
    // later match.
    const std::vector<std::string>& v = by_value ? values : names;
    for (size_t i = 0; i < v.size(); ++i) {
      for (size_t j = i + 1; j < v.size(); ++j) {
        if (fu_same_blind(v[i], v[j])) {
          f(v[i]);
          break;
        }
      }
    }
  }
};

void select(uint8_t fi, int16_t id) {
  tm_set_object_selected(fi, id, true, &cst);
}
void select_children(uint8_t fi, int16_t id) {
  // The guard lets callers pass 0 when no body or graphics was found.
  if (id >= 1) tm_set_child_selected(fi, id, &cst);
}

}  // namespace

// Returns true when the report was opened and closed properly, whatever errors the sheet has;
// those are in counts. If the report cannot be opened, counts stays zero and the sheet is neither
// checked nor stripped of symbols. The slot number fi starts at 1.
bool fu_check_sheet_file(int16_t nkeyword, tm_string_record_t* keyword, uint8_t fi,
                         fu_check_counts_t* counts) {
  *counts = {};
  std::string tail = words_from_third(nkeyword, keyword);
  tm_empty_vertex_segment_list();
  tm_init_vertex_segment_list(fi, &cst);

  std::string ref = fu_text(tm_vext.filear[fi - 1].file_pathname) + ".ref";
  // The path is used whole or refused, never cut or changed into another
  // file's name.
  FILE* report = nullptr;
  bool open_ok = false;
  // The length is tested before the copy so that the path fits the record. A longer path leaves
  // open_ok false and takes the same way out as a failed open.
  if (ref.size() <= static_cast<size_t>(tm_string_max_len)) {
    tm_string_record_t ref_rec = {};
    memcpy(ref_rec.char_, ref.data(), ref.size());
    ref_rec.len = static_cast<INTEGER32>(ref.size());
    tm_popen_file(&ref_rec, 'W', false, &report, &open_ok);
  }
  if (!open_ok || report == nullptr) {
    tm_debug("!! ERROR :  CHECK_SHEET : file_ref_path not open : \"%s\" \n", ref.c_str());
    fu_show("# CHEck  SHEet  " + tail);
    fu_show(" !! impossible to open : ");
    fu_show(" !! \"" + ref + "\" ");
    return false;
  }
  fprintf(report, "#    \"%s\"\n", ref.c_str());
  fu_show("# CHEck  SHEet  " + tail);

  Counts c;
  Table inst_names, port_names, net_names, frame_names;
  INTEGER16 id_max = tm_header_id_max(fi, &cst);
  // Tests the range before fetching the object, so an id of 0 or beyond id_max is never looked up.
  auto live = [&](int16_t id) {
    return id >= 1 && id <= id_max && !tm_gene_deleted(tm_object_at(fi, id, &cst));
  };
  // Indexed by object id, hence the extra element: ids run from 1 to id_max. Marks the symbols
  // that live instances refer to, for the removal at the end.
  std::vector<bool> used(static_cast<size_t>(id_max) + 1, false);

  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(fi, &fam, &inst, &cst);
  for (; inst >= 1 && inst <= id_max; kv_inq_next_inst_id(fi, &inst, &cst)) {
    if (!live(inst)) continue;
    // These two start afresh for each instance, while the instance, port, net and frame names are
    // gathered over the whole sheet.
    Table body, pin_names;
    bool class_seen = false, inst_seen = false;
    std::string cls;
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(fi, inst, &bpf, &pinfam, &cst);
    // Called for the instance's own body properties and then for those of its symbol. Both passes
    // share class_seen, inst_seen and body, so a CLASS on the instance and another on the symbol
    // count as two, and the instance's one is kept in cls.
    auto body_property = [&](tm_object_property_rec_t* p, bool on_symbol, int16_t symb) {
      std::string n = name_of(p);
      int16_t pid = p->gene.object_id;
      if (fu_same_blind(n, "CLASS")) {
        if (class_seen) {
          fu_show("# !! Error : more than 1 property \"CLASS\" on the body : ");
          fu_show(id_line('I', inst));
          tm_count_add(&c.errors);
          select(fi, pid);
        } else {
          class_seen = true;
          cls = value_of(p);
          if (is_port(cls)) {
            // Tested before the name is looked up, with a message of its own; this is why the add
            // below can pass an empty one.
            if (port_names.names.size() >= table_size) {
              fu_show("# !! Error : Too many PORTS ");
              tm_count_add(&c.errors);
            } else {
              INTEGER16 pin = 0, ppf = 0;
              kv_inq_inst_first_pin_id(fi, inst, &pin, &ppf, &cst);
              std::optional<std::string> name;
              // With no pin property family the name stays unset, which is reported as a port
              // without a name.
              if (ppf >= 1) name = fu_prop_pinpropfam(fi, ppf, "NET");
              if (name) {
                port_names.add("", *name, "", c);
              } else {
                fu_show("# !! Error : PORT without name ( --> property NET ) ");
                tm_count_add(&c.errors);
                select(fi, inst);
              }
            }
          }
        }
      } else if (fu_same_blind(n, "INST")) {
        if (inst_seen) {
          fu_show("# !! Error : more than 1 property \"INST\" on the body : ");
          fu_show(id_line('I', inst));
          tm_count_add(&c.errors);
          select(fi, pid);
        } else {
          inst_seen = true;
          inst_names.add("", value_of(p), "# !! Error : Too many INSTANCES ", c);
          if (on_symbol) {
            fu_show("# !! Warning : property \"INST\" found on symbol: ");
            fu_show("## !! : S_" + std::to_string(symb) + " of instance: I_" +
                    std::to_string(inst) + " ");
            tm_count_add(&c.warnings);
            select(fi, pid);
          }
        }
      }
      // A second CLASS or INST is added as well, so the search for repeated names further down
      // reports it again and counts another error.
      body.add(n, value_of(p), "# !! Error : Too many properties on the body : ", c);
    };
    for (tm_object_property_rec_t* p : properties_of(fi, bpf)) body_property(p, false, 0);

    tm_object_instance_rec_t* ir = nullptr;
    tm_instance_info_ptr(fi, inst, &ir, &cst);
    int16_t symb = ir->symbol;
    // Guards the index into `used` and the symbol lookups below. An instance without a live symbol
    // gets no pin checks.
    if (!live(symb)) continue;
    used[static_cast<size_t>(symb)] = true;
    INTEGER16 sbody = 0, spinfam = 0, sinit = 0, sgr = 0, spf = 0;
    kv_inq_symbol_child_id(fi, symb, &sbody, &spinfam, &sinit, &cst);
    // Without a symbol body spf stays 0, and properties_of then returns nothing.
    if (sbody >= 1) kv_inq_graphics_property_id(fi, sbody, &sgr, &spf, &cst);
    for (tm_object_property_rec_t* p : properties_of(fi, spf)) body_property(p, true, symb);

    tm_object_symbol_rec_t* sr = nullptr;
    tm_symbol_info_ptr(fi, symb, &sr, &cst);
    tm_string_record_t dir{};
    bool link_found = false, link_ok = false;
    // Three outcomes: found and valid goes into the report, found but not valid is out of date,
    // and not found is an invalid reference. The last two count as errors and mark the instance.
    tm_check_tm_link(&sr->path, &dir, &link_found, &link_ok);
    std::string spath = fu_text(sr->path);
    if (link_found && link_ok) {
      std::string id = std::to_string(symb);
      // Pads the id to five columns: id 7 gets a field of 4 blanks, id 1234 gets 1. The cap of 4
      // keeps at least one blank for a five-digit id.
      fprintf(report, " C_%s%*c\"%s\" \n", id.c_str(),
              static_cast<int>(5 - std::min<size_t>(id.size(), 4)), ' ', spath.c_str());
    } else {
      if (link_found) {
        fu_show("# !! Error : Out Of Date  reference for : S_" + std::to_string(symb) + " ");
        fu_show("# !! Existing Symbol path  : ");
      } else {
        fu_show("# !! Error : invalid Symbol reference for : S_" + std::to_string(symb) + " ");
        fu_show("# !! Error :  Symbol path  : ");
      }
      fu_show("# !! \"" + spath + "\" ");
      tm_count_add(&c.errors);
      select_children(fi, sgr);
      select(fi, inst);
    }

    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(fi, inst, &pin, &ppf, &cst);
    for (; pin >= 1 && pin <= id_max && ppf >= 1 && ppf <= id_max;
         kv_inq_inst_next_pin_id(fi, &pin, &ppf, &cst)) {
      if (!live(pin) || !live(ppf)) continue;
      Table pin_props;
      bool type_seen = false, name_seen = false;
      std::vector<tm_object_property_rec_t*> ps = properties_of(fi, ppf);
      // The properties directly on the pin join those of its family, so a name found once in each
      // place counts as repeated.
      for (tm_object_property_rec_t* p : properties_of(fi, pin)) ps.push_back(p);
      for (tm_object_property_rec_t* p : ps) {
        std::string n = name_of(p);
        bool error = false;
        if (fu_same_blind(n, "PINTYPE")) {
          if (type_seen) {
            fu_show("# !! Error : more than 1 property \"PINTYPE\" on the pin : ");
            fu_show(id_line('P', ppf));
            tm_count_add(&c.errors);
            select(fi, p->gene.object_id);
            error = true;
          }
          type_seen = true;
        } else if (fu_same_blind(n, "PIN")) {
          if (name_seen) {
            fu_show("# !! Error : more than 1 property \"PIN\" on the pin : ");
            fu_show(id_line('P', ppf));
            tm_count_add(&c.errors);
            select(fi, p->gene.object_id);
            error = true;
          } else {
            name_seen = true;
            pin_names.add("", value_of(p), "# !! Error : Too many pins : ", c);
            // A pin name must be a fixed property. The name has already entered pin_names, so it
            // still takes part in the search for equal pins.
            if (!p->fixed) {
              fu_show("# !! Error : property \"PIN\" NOFIXED on the pin : ");
              fu_show(id_line('P', ppf));
              tm_count_add(&c.errors);
              select(fi, p->gene.object_id);
              error = true;
            }
          }
        }
        // A PIN or PINTYPE already reported is left out, so that the search for repeated names
        // below does not count it a second time.
        if (!error) pin_props.add(n, value_of(p), "# !! Error : Too many properties on pins : ", c);
      }
      // A missing PINTYPE is a warning, while a missing PIN just below is an error.
      if (!type_seen) {
        fu_show("# !! Warning : no property \"PINTYPE\" found on the pin : ");
        fu_show(id_line('P', ppf));
        tm_count_add(&c.warnings);
        select_children(fi, ppf);
      }
      if (!name_seen) {
        fu_show("# !! Error : no property \"PIN\" found on the pin : ");
        fu_show(id_line('P', ppf));
        tm_count_add(&c.errors);
        select_children(fi, ppf);
      }
      pin_props.each_repeated(false, [&](const std::string& n) {
        fu_show("# !! Error : properties with same name on the pin :");
        fu_show(id_line('P', ppf));
        tm_count_add(&c.errors);
        select_children(fi, ppf);
        fu_show("#    properties with same name : \"" + n + "\" ");
      });
    }
    // Must wait until the pin loop is done, since it compares the names of all pins of this
    // instance.
    pin_names.each_repeated(true, [&](const std::string& n) {
      fu_show("# !! Error : pin with same name on the Instance :");
      fu_show(id_line('I', inst));
      tm_count_add(&c.errors);
      select_children(fi, bpf);
      fu_show("#    Pin with same name : \"" + n + "\" ");
    });
    body.each_repeated(false, [&](const std::string& n) {
      fu_show("# !! Error : properties with same name on the body :");
      fu_show(id_line('I', inst));
      tm_count_add(&c.errors);
      select_children(fi, bpf);
      fu_show("#    properties with same name : \"" + n + "\" ");
    });
    if (!inst_seen) {
      // Without INST the result depends on CLASS: a value starting with P or G passes silently,
      // another value, even an empty one, gives a warning, and no CLASS at all gives an error.
      // This looks at the first letter, whereas is_port wants the whole word.
      bool quiet =
          !cls.empty() && (cls[0] == 'p' || cls[0] == 'P' || cls[0] == 'g' || cls[0] == 'G');
      if (class_seen && !quiet) {
        fu_show("# !! Warning : no property \"INST\" found on the component : ");
        fu_show(id_line('I', inst));
        fu_show("# !! found property \"CLASS\" instead : \"" + cls + "\" ");
        tm_count_add(&c.warnings);
        select_children(fi, bpf);
      } else if (!class_seen) {
        fu_show("# !! Error : no property \"INST\" found on the component : ");
        fu_show(id_line('I', inst));
        tm_count_add(&c.errors);
        select_children(fi, bpf);
      }
    }
  }
  // Placed after the instance loop because it compares names across the sheet.
  inst_names.each_repeated(true, [&](const std::string& n) {
    fu_show("# !! Error : INSTANCE with same name  : \"" + n + "\" ");
    tm_count_add(&c.errors);
  });
  port_names.each_repeated(true, [&](const std::string& n) {
    fu_show("# !! Error : PORT with same name  : \"" + n + "\" ");
    tm_count_add(&c.errors);
  });

  // Nets and frames: one name property each.
  auto named_holder = [&](int16_t id, const char* pname, char letter, Table& names,
                          const char* full_names, const char* full_props, bool is_net) {
    // pf holds the properties and gr the graphics marked when a frame is at fault. For a net,
    // kv_select_net does the marking.
    INTEGER16 gr = 0, pf = 0;
    kv_inq_graphics_property_id(fi, id, &gr, &pf, &cst);
    Table props;
    bool seen = false;
    for (tm_object_property_rec_t* p : properties_of(fi, pf)) {
      std::string n = name_of(p);
      if (fu_same_blind(n, pname)) {
        if (seen) {
          std::string what = std::string("# !! Error : more than 1 property \"") + pname +
                             "\" on the " + (is_net ? "net" : "frame") + " : ";
          if (is_net) {
            fu_show(what + "N_" + std::to_string(id) + " ");
          } else {
            fu_show(what);
            fu_show(id_line(letter, id));
          }
          tm_count_add(&c.errors);
          select(fi, p->gene.object_id);
          // Skips props.add, so a second name property is reported once and not again as a
          // repeated name.
          continue;
        }
        seen = true;
        names.add("", value_of(p), full_names, c);
      }
      props.add(n, value_of(p), full_props, c);
    }
    // A net without a NET property passes without a message; a frame without FREXP gets a warning.
    if (!is_net && !seen) {
      fu_show("# !! Warning : no property \"FREXP\" found on the frame : ");
      fu_show(id_line(letter, id));
      tm_count_add(&c.warnings);
      select_children(fi, gr);
    }
    props.each_repeated(false, [&](const std::string& n) {
      if (is_net) {
        fu_show("# !! Error : properties with same name on the net :N_" + std::to_string(id) + " ");
        kv_select_net(fi, id);
      } else {
        fu_show("# !! Error : properties with same name on the frame :");
        fu_show(id_line(letter, id));
        select_children(fi, gr);
      }
      tm_count_add(&c.errors);
      fu_show("#    properties with same name : \"" + n + "\" ");
    });
  };
  INTEGER16 net = 0;
  kv_inq_first_net_id(fi, &fam, &net, &cst);
  for (; net >= 1 && net <= id_max; kv_inq_next_net_id(fi, &net, &cst)) {
    if (live(net)) {
      named_holder(net, "NET", 'N', net_names, "# !! Error : Too many nets : ",
                   "# !! Error : Too many properties on Net : ", true);
    }
  }
  INTEGER16 frame = 0;
  kv_inq_first_frame_id(fi, &fam, &frame, &cst);
  for (; frame >= 1 && frame <= id_max; kv_inq_next_frame_id(fi, &frame, &cst)) {
    if (live(frame)) {
      named_holder(frame, "FREXP", 'F', frame_names, "# !! Error : Too many frames : ",
                   "# !! Error : Too many properties on Frame : ", false);
    }
  }
  // A warning and not an error: as the message says, nets with equal names are connected.
  net_names.each_repeated(true, [&](const std::string& n) {
    fu_show("# !! warning : NETS connected by their name  : \"" + n + "\" ");
    tm_count_add(&c.warnings);
  });
  frame_names.each_repeated(true, [&](const std::string& n) {
    fu_show("# !! Error : Frame with same name  : \"" + n + "\" ");
    tm_count_add(&c.warnings);
  });

  // Symbols no live instance uses leave the sheet (in memory only).
  INTEGER16 symb = 0;
  kv_inq_first_symbol_id(fi, &fam, &symb, &cst);
  // The ids are collected first and deleted afterwards, because the walk asks for the symbol
  // following the current one and should not step from a deleted one. The instance loop must have
  // run by now, or symbols in use would be missing from `used`.
  std::vector<int16_t> unused;
  for (; symb >= 1 && symb <= id_max; kv_inq_next_symbol_id(fi, &symb, &cst)) {
    if (live(symb) && !used[static_cast<size_t>(symb)]) unused.push_back(symb);
  }
  for (int16_t s : unused) kv_delete_symbol_prim(fi, s);

  // Totals of 0 and 1 take the singular wording.
  fu_show(std::string(c.errors <= 1 ? "# CHEck  SHEet > nb_error    = "
                                    : "# CHEck  SHEet > nb_errors   = ") +
          std::to_string(c.errors) + " ");
  fu_show(std::string(c.warnings <= 1 ? "# CHEck  SHEet > nb_warning  = "
                                      : "# CHEck  SHEet > nb_warnings = ") +
          std::to_string(c.warnings) + " ");
  // Set before the report is closed, so the caller has the totals even when the close fails and
  // false is returned.
  counts->errors = c.errors;
  counts->warnings = c.warnings;
  if (!tm_pclose_file(report)) {
    // The report could not be written whole: the previous one stays.
    tm_debug("!! ERROR :  CHECK_SHEET : file_ref_path not written : \"%s\" \n", ref.c_str());
    fu_show(" !! impossible to write : ");
    fu_show(" !! \"" + ref + "\" ");
    return false;
  }
  fu_show(" CHEck  SHEet " + tail);
  return true;
}
