// Fixture hierarchies for the expansion tests: symbol and sheet directories
// written through the toolkit's own object constructors and file slots, and
// a small driver that opens the top sheet the way the expand editor's
// start-up does and runs its settings commands and RUN without a display.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "fu_expand.h"
#include "tm_mod0.h"

namespace fufix {

using Props = std::vector<std::pair<std::string, std::string>>;

inline tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  r.len = static_cast<INTEGER32>(s.size());
  std::memcpy(r.char_, s.data(), s.size());
  return r;
}

// A symbol as a sheet uses it: where its files are, its body properties and
// its pins' properties.
struct Symbol {
  std::string dir;
  Props body;
  std::vector<Props> pins;
  tm_pointreal_t box{0, 0};              // a rectangle of that size drawn in the body, when not 0
  std::vector<tm_pointreal_t> pin_at{};  // the pins' places (all at the origin when empty)
  std::string data = "symbol.tm_1";      // the data file the sheet names
};

// A pin of a placed instance: the net (index into Sheet::nets, -1 for none),
// its bit range and offset, and the properties of its pin property family.
struct PinUse {
  int net = -1;
  int16_t pin_start = 0, pin_end = 0, pin_net_start = 0;
  Props props;
};

inline PinUse on(int net, Props props = {}) {
  PinUse u;
  u.net = net;
  u.props = std::move(props);
  return u;
}

struct Instance {
  int symbol;  // index into Sheet::symbols
  Props props;
  std::vector<PinUse> pins;
  tm_pointreal_t at{100000, 100000};
};

struct Net {
  Props props;
  bool is_bus = false;
  int16_t bus_start = 0, bus_end = 0;
};

inline Net named(const std::string& name) {
  Net n;
  n.props = {{"NET", name}};
  return n;
}

struct Sheet {
  std::vector<Symbol> symbols;
  std::vector<Instance> instances;
  std::vector<Net> nets;
  std::vector<int> deleted_symbols;  // symbols left in the file with the deleted mark
  int16_t check_done = 2;            // the check state and error count saved with it
  int16_t errors = 0;
};

// A toolkit with no slot taken.
inline void fresh_toolkit() {
  FILE* log = tm_vext.debugfile;
  tm_vext = tm_defref_var_rec_t{};
  Rstatus.all = 0;
  tm_vext.debugfile = log;
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
}

namespace detail {

inline INTEGER16 open_obj(INTEGER16 type, void (*ctor)(INTEGER16*, STATUS_T*),
                          tm_pointreal_t at = {0, 0}) {
  INTEGER16 id = 0, cid = 0;
  STATUS_T st{};
  tm_object_create(tm_vext.cur_file, type, at, &id, &st);
  if (ctor != nullptr) ctor(&cid, &st);
  return id;
}

inline void close_obj(INTEGER16 id) {
  STATUS_T st{};
  tm_object_close(tm_vext.cur_file, id, &st);
}

inline void prop(const std::string& name, const std::string& value) {
  tm_string_record_t n = rec(name), v = rec(value);
  INTEGER16 id = 0, cid = 0;
  STATUS_T st{};
  tm_object_create(tm_vext.cur_file, tm_type_property_2d, {0, 0}, &id, &st);
  tm_boundsreal_t box;
  // Pin names are fixed, as the symbol editor leaves them.
  tm_property_2dreal(&n, &v, name == "PIN", true, 0, 5000, 2, {0, 0}, &cid, &box, &st);
  close_obj(id);
}

inline void props(const Props& ps) {
  for (const auto& [n, v] : ps) prop(n, v);
}

inline INTEGER16 instance(INTEGER16 symbol, tm_pointreal_t at = {100000, 100000}) {
  INTEGER16 id = 0, cid = 0;
  STATUS_T st{};
  tm_object_create(tm_vext.cur_file, tm_type_instance, at, &id, &st);
  tm_instance(symbol, 0, false, &cid, &st);
  return id;
}

template <typename REC>
REC* rec_of(INTEGER16 id) {
  tm_object_gene_rec_t* g = nullptr;
  STATUS_T st{};
  tm_object_id_ptr(tm_vext.cur_file, id, &g, &st);
  return reinterpret_cast<REC*>(g);
}

inline tm_file_index_t open_dir(const std::string& dir, const char* type) {
  mkdir(dir.c_str(), 0775);
  tm_string_record_t d = rec(dir), t = rec(type);
  tm_file_index_t fi = 0;
  STATUS_T st{};
  tm_file_open(&d, &t, &fi, &st);
  return fi;
}

// Saves the slot as the next version, marked as checked without errors
// unless told otherwise.
inline void save(tm_file_index_t fi, int16_t check_done = 2, int16_t errors = 0) {
  tm_vext.check_data_done = check_done;
  tm_vext.num_errors = errors;
  STATUS_T st{};
  // The save's messages on the standard output are not the fixture's concern.
  fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  tm_file_close(fi, true, &st);
  fflush(stdout);
  dup2(saved, 1);
  close(null);
  close(saved);
}

}  // namespace detail

// A symbol design file (a main object) in `dir`.
inline void write_symbol_file(const std::string& dir) {
  using namespace detail;
  tm_file_index_t fi = open_dir(dir, "symbol");
  tm_vext.cur_file = fi;
  INTEGER16 main = open_obj(tm_type_main, tm_main);
  close_obj(main);
  save(fi);
}

// The sheet design file of `dir`.
inline void write_sheet(const std::string& dir, const Sheet& s) {
  using namespace detail;
  tm_file_index_t fi = open_dir(dir, "sheet");
  tm_vext.cur_file = fi;
  STATUS_T st{};
  INTEGER16 main = open_obj(tm_type_main, tm_main);
  INTEGER16 page = open_obj(tm_type_page, tm_page);
  const tm_pointreal_t o{0, 0}, opp{400000, 300000};
  INTEGER16 gid = 0, gc = 0;
  tm_object_create(fi, tm_type_grid_2d, {0, 0}, &gid, &st);
  tm_boundsreal_t box;
  tm_grid_real(&o, &opp, 5000, 5000, true, true, &gc, &box, &st);
  close_obj(gid);
  close_obj(page);

  std::vector<INTEGER16> symbol_ids, init_ids;
  INTEGER16 symfam = open_obj(tm_type_symbol_family, tm_symbol_family);
  for (const Symbol& sym : s.symbols) {
    tm_string_record_t path = rec(sym.dir + "/" + sym.data);
    INTEGER16 sid = 0, cid = 0;
    tm_object_create(fi, tm_type_symbol, {0, 0}, &sid, &st);
    tm_symbol(&path, &cid, &st);
    symbol_ids.push_back(sid);
    INTEGER16 body = open_obj(tm_type_body, tm_body);
    INTEGER16 graphics = open_obj(tm_type_graphics, tm_graphics);
    if (sym.box.x != 0 || sym.box.y != 0) {
      INTEGER16 rid = 0, rc = 0;
      tm_boundsreal_t rb;
      const tm_pointreal_t p0{0, 0};
      tm_object_create(fi, tm_type_rectangle_2d, {0, 0}, &rid, &st);
      tm_rectangle_2dreal(1, 1, &p0, &sym.box, false, 0, &rc, &rb, &st);
      close_obj(rid);
    }
    close_obj(graphics);
    INTEGER16 bpf = open_obj(tm_type_property_family, tm_property_family);
    props(sym.body);
    close_obj(bpf);
    close_obj(body);
    INTEGER16 pinfam = open_obj(tm_type_pin_family, tm_pin_family);
    for (size_t k = 0; k < sym.pins.size(); ++k) {
      const Props& p = sym.pins[k];
      INTEGER16 pin = open_obj(tm_type_pin, tm_pin,
                               k < sym.pin_at.size() ? sym.pin_at[k] : tm_pointreal_t{0, 0});
      props(p);
      close_obj(pin);
    }
    close_obj(pinfam);
    INTEGER16 init = instance(sid);
    close_obj(open_obj(tm_type_bodpropfam, tm_bodpropfam));
    INTEGER16 ipf = open_obj(tm_type_pin_family, tm_pin_family);
    for (size_t k = 0; k < sym.pins.size(); ++k)
      close_obj(open_obj(tm_type_pinpropfam, tm_pinpropfam));
    close_obj(ipf);
    close_obj(init);
    init_ids.push_back(init);
    close_obj(sid);
  }
  close_obj(symfam);

  struct Placed {
    INTEGER16 id;
    std::vector<INTEGER16> ppfs;
  };
  std::vector<Placed> placed;
  INTEGER16 instfam = open_obj(tm_type_instance_family, tm_instance_family);
  for (const Instance& in : s.instances) {
    Placed p{instance(symbol_ids[static_cast<size_t>(in.symbol)], in.at), {}};
    INTEGER16 bpf = open_obj(tm_type_bodpropfam, tm_bodpropfam);
    props(in.props);
    close_obj(bpf);
    INTEGER16 pinfam = open_obj(tm_type_pin_family, tm_pin_family);
    for (const PinUse& u : in.pins) {
      INTEGER16 ppf = open_obj(tm_type_pinpropfam, tm_pinpropfam);
      props(u.props);
      close_obj(ppf);
      p.ppfs.push_back(ppf);
    }
    close_obj(pinfam);
    close_obj(p.id);
    placed.push_back(p);
  }
  close_obj(instfam);
  close_obj(open_obj(tm_type_vertex_family, tm_vertex_family));
  close_obj(open_obj(tm_type_frame_family, tm_frame_family));

  std::vector<INTEGER16> net_ids;
  INTEGER16 netfam = open_obj(tm_type_net_family, tm_net_family);
  for (const Net& n : s.nets) {
    INTEGER16 id = open_obj(tm_type_net, tm_net);
    close_obj(open_obj(tm_type_graphics, tm_graphics));
    INTEGER16 pf = open_obj(tm_type_property_family, tm_property_family);
    props(n.props);
    close_obj(pf);
    close_obj(id);
    net_ids.push_back(id);
  }
  close_obj(netfam);
  close_obj(main);

  // The links the editing commands keep.
  for (size_t k = 0; k < s.nets.size(); ++k) {
    auto* r = rec_of<tm_object_net_rec_t>(net_ids[k]);
    r->is_bus = s.nets[k].is_bus;
    r->bus_start = s.nets[k].bus_start;
    r->bus_end = s.nets[k].bus_end;
  }
  std::map<size_t, std::vector<size_t>> by_symbol;
  for (size_t k = 0; k < s.instances.size(); ++k) {
    const Instance& in = s.instances[k];
    by_symbol[static_cast<size_t>(in.symbol)].push_back(k);
    for (size_t p = 0; p < in.pins.size(); ++p) {
      auto* r = rec_of<tm_object_pinpropfam_rec_t>(placed[k].ppfs[p]);
      const PinUse& u = in.pins[p];
      r->net = u.net >= 0 ? net_ids[static_cast<size_t>(u.net)] : 0;
      r->pin_start = u.pin_start;
      r->pin_end = u.pin_end;
      r->pin_net_start = u.pin_net_start;
    }
  }
  for (auto& [sym, list] : by_symbol) {
    rec_of<tm_object_symbol_rec_t>(symbol_ids[sym])->instance = placed[list.front()].id;
    for (size_t k = 0; k < list.size(); ++k) {
      auto* r = rec_of<tm_object_instance_rec_t>(placed[list[k]].id);
      if (k > 0) r->previous_inst = placed[list[k - 1]].id;
      if (k + 1 < list.size()) r->following_inst = placed[list[k + 1]].id;
    }
    rec_of<tm_object_instance_rec_t>(init_ids[sym])->previous_inst = placed[list.back()].id;
  }
  for (int d : s.deleted_symbols) {
    tm_set_object_deleted(fi, symbol_ids[static_cast<size_t>(d)], true, &st);
  }
  save(fi, s.check_done, s.errors);
}

// What the expand editor's start-up does for the flat design: the top sheet
// opened as level 1, design_fu created empty, the time step 0.1.
class Session {
 public:
  explicit Session(const std::string& top) : top_(top) {
    fresh_toolkit();
    fu_pext = fu_defref_var_rec_t{};
    fu_release_design();
    fu_sext.nbof_primitive = fu_sext.nbof_parameter = 0;
    fu_sext.nbof_property_instance = fu_sext.nbof_property_pin = fu_sext.nbof_property_net = 0;
    fu_sext.time_step = 0.1f;
    fu_num_warnings = 0;
    fu_runs_refused = 0;
    tm_vext.debugfile = fopen((top + "/debug_fuln").c_str(), "w");
    fu_debf = fopen((top + "/debug_fuln2").c_str(), "w");
    tm_vext.cursessfile = fopen((top + "/current_session").c_str(), "w");
    tm_file_index_t fi = detail::open_dir(top, "sheet");
    fu_pext.arrayof_file[0].file_index = fi;
    tm_vext.file_id_edit = fi;
    fu_pext.expand_level = 1;
    std::string design = top + "/design_fu";
    fu_sext.designfile = open(design.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0660);
  }
  ~Session() {
    if (fu_sext.designfile >= 0) close(fu_sext.designfile);
    fu_sext.designfile = -1;
  }
  // Runs one command line: the words, split at blanks.
  void run(const std::string& line) {
    std::vector<tm_string_record_t> w;
    size_t k = 0;
    while (k < line.size()) {
      while (k < line.size() && line[k] == ' ') ++k;
      size_t e = k;
      while (e < line.size() && line[e] != ' ') ++e;
      if (e > k) w.push_back(rec(line.substr(k, e - k)));
      k = e;
    }
    auto nb = static_cast<int16_t>(w.size());
    std::string v = line.substr(0, 5);
    for (char& c : v) c = static_cast<char>(toupper(c));
    std::string w2 = w.size() > 1 ? std::string(w[1].char_, 3) : "";
    for (char& c : w2) c = static_cast<char>(toupper(c));
    if (v.rfind("PARAM", 0) == 0)
      fu_parameter_cmd(nb, w.data());
    else if (v.rfind("PRIMI", 0) == 0)
      fu_primitive_cmd(nb, w.data());
    else if (v.rfind("PRO", 0) == 0 && w2 == "INS")
      fu_property_instance_cmd(nb, w.data());
    else if (v.rfind("PRO", 0) == 0 && w2 == "PIN")
      fu_property_pin_cmd(nb, w.data());
    else if (v.rfind("PRO", 0) == 0 && w2 == "NET")
      fu_property_net_cmd(nb, w.data());
    else if (v.rfind("TIM", 0) == 0)
      fu_time_step_cmd(nb, w.data());
    else if (v.rfind("GEN", 0) == 0)
      fu_generate_data_cmd(nb, w.data());
    else if (v.rfind("CHE", 0) == 0)
      fu_check_sheet_cmd(nb, w.data());
    else if (v.rfind("RUN", 0) == 0)
      fu_run_cmd(nb, w.data());
    else {
      fprintf(stderr, "no such command in the driver: %s\n", line.c_str());
      abort();
    }
  }
  // The history lines so far (the journal of a program without a display).
  std::string history() const {
    fflush(tm_vext.cursessfile);
    FILE* f = fopen((top_ + "/current_session").c_str(), "r");
    std::string text;
    if (f == nullptr) return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
  }

 private:
  std::string top_;
};

}  // namespace fufix
