// The link to a running SPICE simulator: one request line through the pipe
// of the top sheet's directory, SENd, and GIVe, which asks for a plot of
// the selected nets and pins under the names the last RUN gave them.
#include <cerrno>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fu_expand_util.h"
#include "fuln.h"

namespace {

std::string flat_text(int32_t string_index) {
  tm_string_record_t r{};
  if (string_index < 1 || string_index > fu_sext.max_string_cur) return "";
  fu_copy_string_fu_tm(string_index, &r);
  return fu_text(r);
}

bool same(const std::string& a, const std::string& b) {
  return fu_same_blind(a, b);
}

// The topmost father of a flat net, following the index fields.
int32_t topmost(int32_t n) {
  for (int guard = 0; guard <= fu_sext.max_net_cur && n >= 1; ++guard) {
    const fu_net_record_t* r = fu_ptrto_net_rec(n);
    if (r->net_type == fu_net_bus || r->net.father_net <= 0) return n;
    n = r->net.father_net;
  }
  return n;
}

// The name the simulator knows a flat name under: "/X1/OUT" is "1:OUT",
// "/OUT" is "OUT".
std::string spice_name(std::string name) {
  if (name.empty() || name[0] != '/') return name;
  if (name.find('/', 1) == std::string::npos) return name.substr(1);
  for (size_t k = 0; k + 1 < name.size(); ++k)
    if (name[k] == '/') name[k] = ':';
  return name.substr(2);
}

}  // namespace

void fu_send_request(char* text) {
  size_t len = strnlen(text, tm_interp_request_max + 1);
  if (len == 0) return;
  if (len > static_cast<size_t>(tm_interp_request_max)) len = tm_interp_request_max;
  text[len] = '\0';
  const INTEGER32 top = fu_pext.arrayof_file[0].file_index;
  const char* dir = top > 0 ? tm_slot_dirname(top) : nullptr;
  // The pipe's service waits and syncs before its open and reports a
  // simulator that is not ready.
  tm_request_send(dir, text, &FulnSpice_fifo_fd, "fu_send_request");
}

void fu_send_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  if (n < 2 || n > 17) {
    fu_show(fu_words("# SEND ", n, kw, 1));
    fu_show(fu_nb_par_invalid);
    fu_show(n < 2 ? "# SEND : at least 1 Keyword per Request ..."
                  : "# SEND : limited to 16 Keywords per Request ...");
    return;
  }
  std::string text;
  for (int i = 1; i < n && text.size() <= static_cast<size_t>(tm_interp_request_max); ++i)
    text += fu_text(kw[i]) + " ";
  if (text.size() > static_cast<size_t>(tm_interp_request_max)) text.resize(tm_interp_request_max);
  char buf[tm_interp_request_max + 2] = {};
  memcpy(buf, text.data(), text.size());
  fu_send_request(buf);
  fu_front_pause_sync();
  fu_show(fu_words(" SENd ", n, kw, 1));
  fu_front_pause_sync();
}

INTEGER16 fu_find_net_rel(tm_string_record_t net_name, fu_net_record_t** net) {
  *net = nullptr;
  const std::string name = fu_text(net_name);
  const std::string path = fu_text(fu_pext.cur_sim_path);
  if (name.empty() || name.size() > 200 || path.empty() || path.size() + name.size() + 1 > 200) {
    tm_debug(" fu_find_net_rel : name or path invalid : \"%s\" \"%s\"\n", path.c_str(),
             name.c_str());
    return 0;
  }
  const std::string target = path + name;
  for (int32_t i = 1; i <= fu_sext.max_net_cur; ++i) {
    const fu_net_record_t* r = fu_ptrto_net_rec(i);
    bool hit = same(flat_text(r->sim_path), target) || same(flat_text(r->name), target);
    for (int32_t c = 1; !hit && c <= r->nb_of_child; ++c) {
      const fu_net_child_record_t* ch = fu_net_ptrto_net_child_rec(i, c);
      hit = same(flat_text(ch->name), target) || same(flat_text(ch->sim_path), target);
    }
    if (!hit && r->net_type != fu_net_bus) {
      for (int pass = 0; pass < 2 && !hit; ++pass) {
        const int32_t count = pass == 0 ? r->nb_pin_in : r->nb_pin_out;
        for (int32_t k = 1; k <= count && !hit; ++k) {
          const fu_pin_record_t* p =
              pass == 0 ? fu_net_ptrto_pin_in_rec(i, k) : fu_net_ptrto_pin_out_rec(i, k);
          if (p->net_ind >= 1 && p->net_ind <= fu_sext.max_net_cur &&
              fu_ptrto_net_rec(p->net_ind)->net_type == fu_net_bus) {
            if (p->net_ind != r->net.bus) {
              tm_debug(" fu_find_net_rel : bus of pin %d is not the bus of net %d\n", p->self, i);
              tm_set_status(tm_code_file_data_invalid, status);
            }
            const int32_t start = fu_ptrto_net_rec(p->net_ind)->bus.netind_start;
            const bool in_range = p->pin_end == 0
                                      ? start + p->pin_start + p->pin_net_start == i
                                      : (i - start - p->pin_net_start) >= p->pin_start &&
                                            (i - start - p->pin_net_start) <= p->pin_end;
            hit = in_range && same(flat_text(p->sim_path), target);
          } else {
            hit = same(flat_text(p->sim_path), target);
          }
        }
      }
    }
    if (hit) {
      *net = fu_ptrto_net_rec(topmost(i));
      return 2;
    }
  }
  return 0;
}

bool fu_find_pin_rel(tm_string_record_t inst_name, tm_string_record_t pin_name,
                     fu_pin_record_t** pin) {
  *pin = nullptr;
  const std::string inst = fu_text(inst_name), name = fu_text(pin_name);
  const std::string path = fu_text(fu_pext.cur_sim_path);
  if (inst.empty() || inst.size() > 200 || name.empty() || name.size() > 200 || path.empty() ||
      path.size() + name.size() + 1 > 200) {
    tm_debug(" fu_find_pin_rel : name or path invalid \n");
    return false;
  }
  const std::string target = path + inst + "/" + name;
  for (int32_t i = 1; i <= fu_sext.max_pin_cur; ++i) {
    fu_pin_record_t* p = fu_ptrto_pin_rec(i);
    if (same(flat_text(p->sim_path), target)) {
      *pin = p;
      return true;
    }
  }
  return false;
}

namespace {

// Whether a net counts as selected for GIVe: the net itself, or a selected
// plain vertex that is not the stub between a selected pin and its wire.
bool net_selected(tm_file_index_t f, INTEGER16 net, INTEGER16 id_max) {
  bool sel = false;
  tm_inq_object_selected(f, net, &sel, status);
  if (sel) return true;
  INTEGER16 graphics = 0, propfam = 0;
  kv_inq_graphics_property_id(f, net, &graphics, &propfam, status);
  if (graphics < 1 || graphics > id_max) return false;
  bool deleted = false;
  tm_inq_object_deleted(f, graphics, &deleted, status);
  if (deleted) return false;
  auto usable = [&](INTEGER16 v) {
    if (v < 1 || v > id_max) return false;
    bool d = false;
    tm_inq_object_deleted(f, v, &d, status);
    return !d;
  };
  auto selected = [&](INTEGER16 v) {
    bool s = false;
    tm_inq_object_selected(f, v, &s, status);
    return s;
  };
  std::vector<std::pair<INTEGER16, INTEGER16>> segs;
  for (INTEGER16 c = tm_object_at(f, graphics, status)->child1; c > 0 && c <= id_max;
       c = tm_object_at(f, c, status)->following) {
    auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, c, status));
    if (tm_gene_deleted(&sg->gene)) continue;
    segs.push_back({usable(sg->vertex1) ? sg->vertex1 : 0, usable(sg->vertex2) ? sg->vertex2 : 0});
  }
  std::set<INTEGER16> picked;
  auto is_pin = [&](INTEGER16 v) {
    return v > 0 && tm_object_at(f, v, status)->object_type != tm_type_vertex_2d;
  };
  for (const auto& [a, b] : segs) {
    for (INTEGER16 v : {a, b})
      if (v > 0 && selected(v) && is_pin(v)) picked.insert(v);
    if (a > 0 && b > 0 && selected(a) && selected(b) && (is_pin(a) || is_pin(b))) {
      picked.insert(a);
      picked.insert(b);
    }
  }
  for (const auto& [a, b] : segs) {
    for (INTEGER16 v : {a, b})
      if (v > 0 && selected(v) && picked.count(v) == 0) return true;
  }
  return false;
}

// The device name of a pin path for the current-plot entries.
std::string device_name(const std::string& pin_path, const std::string& inst) {
  if (!pin_path.empty() && (pin_path[0] == 'X' || pin_path[0] == 'x')) {
    if (pin_path.find('/', 1) == std::string::npos) return pin_path;
    std::string s = pin_path.substr(0, pin_path.rfind('/'));
    s = s.substr(0, s.rfind('/'));
    std::string body = s.substr(1);
    for (char& c : body)
      if (c == '/') c = ':';
    return std::string(1, inst[0]) + ":" + body + ":" + inst.substr(1);
  }
  return inst;
}

std::string macro_path(const std::string& pin_path, const std::string& inst) {
  std::string q = pin_path;
  if (q.find('/', 1) == std::string::npos) return q;
  q = q.substr(0, q.rfind('/'));
  if (q.find('/', 1) != std::string::npos) q = q.substr(0, q.rfind('/'));
  for (char& c : q)
    if (c == '/') c = ':';
  return q + ":" + inst.substr(1);
}

}  // namespace

void fu_give_cmd(INTEGER16* nkeyword, tm_string_record_t* kw) {
  const INTEGER16 n = *nkeyword;
  const std::string words = fu_words("", n, kw, 1);
  if (n != 1 && n != 2) {
    fu_show("# GIVE " + words);
    fu_show(fu_nb_par_invalid);
    return;
  }
  const std::string fn = n == 2 ? fu_text(kw[1]) : "";
  auto entry = [&](const std::string& e) { return fn.empty() ? e + " " : fn + "(" + e + ")  "; };
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  if (!fu_slot_ok(f)) return;
  const INTEGER16 id_max = tm_header_id_max(f, status);
  tm_debug(" fu_give_cmd : file_id_edit : %d  level slot : %d\n", f,
           fu_pext.arrayof_file[fu_pext.file_level_cur - 1].file_index);
  std::string request = "plot ";
  // The request goes in one line of at most 504 characters: a selection
  // whose names do not fit is refused as a whole, never cut or overrun.
  auto add = [&](const std::string& e) {
    if (request.size() + e.size() > static_cast<size_t>(tm_interp_request_max)) return false;
    request += e;
    return true;
  };
  auto too_long = [&]() {
    fu_show("# Give " + words);
    fu_show("# !! Error : Too many objects selected for one request ? ");
  };

  INTEGER16 fam = 0, net = 0;
  for (kv_inq_first_net_id(f, &fam, &net, status); net > 0 && net <= id_max;
       kv_inq_next_net_id(f, &net, status)) {
    bool deleted = false;
    tm_inq_object_deleted(f, net, &deleted, status);
    if (deleted || !net_selected(f, net, id_max)) continue;
    const std::string rel = "N_" + std::to_string(net);
    fu_net_record_t* r = nullptr;
    if (fu_find_net_rel(fu_rec(rel), &r) != 2 || r == nullptr) {
      fu_show("# Give " + words);
      fu_show("# !! Error : Net NOT FOUND ? ");
      fu_show("# Net : \"" + rel + "\" ");
      return;
    }
    std::string name;
    if (r->net_type == fu_net_bus) {
      name = flat_text(fu_ptrto_net_rec(topmost(r->bus.netind_start))->name) + "_0";
    } else {
      name = flat_text(r->name);
      if (same(name, "/GROUND")) name = "0";
    }
    if (!add(entry(spice_name(name)))) return too_long();
  }

  INTEGER16 inst = 0;
  for (kv_inq_first_inst_id(f, &fam, &inst, status); inst > 0 && inst <= id_max;
       kv_inq_next_inst_id(f, &inst, status)) {
    bool deleted = false;
    tm_inq_object_deleted(f, inst, &deleted, status);
    if (deleted) continue;
    const std::optional<std::string> iname = fu_prop_inst(f, inst, "INST");
    if (!iname || iname->empty()) continue;
    const char first = tm_upper_case((*iname)[0]);
    INTEGER16 pin = 0, ppf = 0;
    for (kv_inq_inst_first_pin_id(f, inst, &pin, &ppf, status); ppf >= 1 && ppf <= id_max;
         kv_inq_inst_next_pin_id(f, &pin, &ppf, status)) {
      bool sel = false;
      tm_inq_object_deleted(f, ppf, &deleted, status);
      tm_inq_object_selected(f, ppf, &sel, status);
      if (deleted || !sel) continue;
      std::optional<std::string> pname = fu_prop_pinpropfam(f, ppf, "PIN");
      if (!pname) pname = fu_prop_pin(f, pin, "PIN");
      if (!pname) {
        fu_show("# Give " + words);
        fu_show("# !! Error : Property 'PIN' NOT FOUND on pin selected ? ");
        fu_show("# INST : \"" + *iname + "\"  Pin selected : \"P_" + std::to_string(ppf) + "\" ");
        return;
      }
      fu_pin_record_t* p = nullptr;
      if (!fu_find_pin_rel(fu_rec(*iname), fu_rec(*pname), &p)) {
        fu_show("# Give " + words);
        fu_show("# !! Error :  Pin NOT FOUND in Data Base? ");
        fu_show("# INST : \"" + *iname + "\"  PIN : \"" + *pname + "\" ");
        return;
      }
      std::string ppath = flat_text(p->sim_path);
      if (!ppath.empty() && ppath[0] == '/') ppath = ppath.substr(1);
      if (std::string("ACEFGHILNRSVW").find(first) != std::string::npos) {
        if (!add(entry("I(" + device_name(ppath, *iname) + ")"))) return too_long();
        break;  // one entry per instance
      }
      if (first == 'M' || first == 'Q') {
        const char pc = pname->empty() ? ' ' : (*pname)[0];
        if (!add(entry(std::string("I") + pc + "(" + device_name(ppath, *iname) + ")")))
          return too_long();
        continue;
      }
      if (first == 'X') {
        std::optional<std::string> imac = fu_prop_pinpropfam(f, ppf, "IMAC");
        if (!imac) imac = fu_prop_pin(f, pin, "IMAC");
        if (!imac) {
          fu_show("# !! Warning : No Valid Property IMAC on selected pin(s) of INSTance '" +
                  *iname + "'  PIN : '" + *pname + "' ?");
          tm_debug(" fu_give_cmd : no IMAC on %s %s\n", iname->c_str(), pname->c_str());
          continue;
        }
        std::string v = *imac;
        if (v.size() >= 2 &&
            ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
          v = v.substr(1, v.size() - 2);
        const std::string q = macro_path(ppath, *iname).substr(1);
        std::string m;
        for (char c : v) m += c == '*' ? q : std::string(1, c);
        if (!add(entry(m))) return too_long();
      }
    }
  }
  tm_debug(" fu_give_cmd : request : \"%s\"\n", request.c_str());
  char buf[tm_interp_request_max + 2] = {};
  memcpy(buf, request.data(), request.size());
  fu_send_request(buf);
  fu_show(" GIVE " + words);
}

// ---------------------------------------------------------------------------
// A new SPICE analysis of the sheet.

namespace {

void launch_message(const std::string& text) {
  snprintf(fu_error_message, sizeof fu_error_message, "%s", text.c_str());
  fu_set_quick_message();
}

}  // namespace

void fu_new_spice_analysis() {
  char buf[1024];
  const INTEGER32 edit = tm_vext.file_id_edit;
  if (edit <= 0) {
    snprintf(buf, sizeof buf,
             "  !! Internal Error : Doing_New_Spice_Analysis_cb : Invalid  file_id_edit=%d ???\n",
             edit);
    return launch_message(buf);
  }
  const int level = fu_pext.file_level_cur;
  if (level < 1 || level > fu_max_levels) {
    snprintf(buf, sizeof buf,
             "  !! Internal Error : Doing_New_Spice_Analysis_cb : Invalid  file_level_cur=%d ???\n",
             level);
    return launch_message(buf);
  }
  const tm_file_index_t f =
      static_cast<tm_file_index_t>(level > 1 ? fu_pext.arrayof_file[0].file_index : edit);
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, status);
  const INTEGER16 id_max = tm_header_id_max(f, status);
  if (static_cast<uint16_t>(primary) > static_cast<uint16_t>(id_max) || primary == 0) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!  Internal Error :( Doing_New_Spice_Analysis_cb ) INVALID FILE : primary \n");
    snprintf(buf, sizeof buf,
             primary == 0 ? "  !! Internal Error : Doing_New_Spice_Analysis_cb : Invalid  "
                            "file_id_edit=%d  segid_prim_edit=%d  object_id_max=%d ??\n"
                          : "  !! Internal Error : Doing_New_Spice_Analysis_cb : Invalid   "
                            "file_index=%d  segid_prim_edit=%d  object_id_max=%d ??\n",
             f, primary, id_max);
    printf("%s", buf);
    return launch_message(buf);
  }
  fu_run_line(" CHECK SHEET ");
  if (tm_vext.num_errors > 0) {
    tm_debug("!!! ( Doing_New_Spice_Analysis_cb ) Found %d Error(s) \n", tm_vext.num_errors);
    snprintf(buf, sizeof buf,
             "!! CHECK SHEET : Found %d Error(s) in Edit Schematic ?? \n!! Please , you should "
             "correct the Schematic Errrors before doing SPICE ...\n",
             tm_vext.num_errors);
    return launch_message(buf);
  }
  const char* d = tm_slot_dirname(f);
  // The simulator: the shell runs the script named spice with its fixed
  // options on the circuit file.
  tm_spice_launch(d != nullptr ? d : ".", {"sh", "spice", "-x", "-w"}, launch_message, syserr,
                  "/bin/sh");
}

void fu_new_spice_analysis_proc(INTEGER16*, tm_string_record_t*) {
  fu_new_spice_analysis();
}
