/*
 * Turns a plain description of a sheet into toolkit objects, nested by opening a family, creating
 * its members and closing it again. Everything works on the current file slot and shares one
 * status record. The writers start from a fresh toolkit state, open a slot for the directory,
 * build, save and reset once more, while build_sheet alone expects the caller to have a slot
 * ready. Elements are made in the order in which they refer to each other: symbols, then
 * instances, then nets. The object ids are collected by the index of the description, so that
 * later steps and callers can find them.
 */
#include "nl_testdesign.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace nltest {

namespace {

STATUS_T st{};

tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  tm_copy_string(s.data(), static_cast<INTEGER32>(s.size()), &r);
  return r;
}

// Read anew at each call, because opening a directory or resetting the toolkit changes the current
// slot.
tm_file_index_t cur() {
  return tm_vext.cur_file;
}

// Gives direct access to an object's record for links set after its creation. The cast is
// unchecked, so REC must match the type the object was created with.
template <typename REC>
REC* rec_of(INTEGER16 id) {
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(cur(), id, &g, &st);
  return reinterpret_cast<REC*>(g);
}

// The object stays open, and what is created next goes inside it until close_obj is called with
// the returned id. The id that the constructor reports is not used.
INTEGER16 open_obj(INTEGER16 type, void (*ctor)(INTEGER16*, STATUS_T*),
                   tm_pointreal_t at = {0, 0}) {
  INTEGER16 id = 0, cid = 0;
  tm_object_create(cur(), type, at, &id, &st);
  ctor(&cid, &st);
  return id;
}

void close_obj(INTEGER16 id) {
  tm_object_close(cur(), id, &st);
}

// For objects without children: created, filled and closed in one go. The constructor's bounds are
// dropped.
template <typename F>
INTEGER16 leaf(INTEGER16 type, tm_pointreal_t at, F ctor) {
  INTEGER16 id = 0, cid = 0;
  tm_object_create(cur(), type, at, &id, &st);
  tm_boundsreal_t box;
  ctor(&cid, &box);
  close_obj(id);
  return id;
}

void prop(const Prop& p, bool fixed = false) {
  tm_string_record_t n = rec(p.name), v = rec(p.value);
  leaf(tm_type_property_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b) {
    tm_property_2dreal(&n, &v, fixed, true, 0, 5000, 2, {0, 0}, id, b, &st);
  });
}

void props(const Props& ps) {
  // Only PIN is stored as a fixed property; the others keep the default of prop.
  for (const Prop& p : ps) prop(p, p.name == "PIN");
}

void page() {
  INTEGER16 pg = open_obj(tm_type_page, tm_page);
  // The extent leaves room for the positions build_sheet hands out: vertices start at a height of
  // 2000000, above the rows of instances.
  const tm_pointreal_t o{0, 0}, opp{4000000, 3000000};
  leaf(tm_type_grid_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b) {
    tm_grid_real(&o, &opp, 5000, 5000, true, true, id, b, &st);
  });
  close_obj(pg);
}

// An instance's two families: body properties, then one pin property family
// per pin.
void inst_children(size_t npins, const Props& body, const std::vector<Props>* pin_props,
                   INTEGER16* bpf, std::vector<INTEGER16>* ppfs) {
  *bpf = open_obj(tm_type_bodpropfam, tm_bodpropfam);
  props(body);
  close_obj(*bpf);
  INTEGER16 pf = open_obj(tm_type_pin_family, tm_pin_family);
  for (size_t k = 0; k < npins; ++k) {
    INTEGER16 p =
        open_obj(tm_type_pinpropfam, tm_pinpropfam, {static_cast<INTEGER32>(5000 * k), 0});
    // The pin property list may be absent or shorter than the pin count; the remaining pins then
    // get an empty family. Families are appended in pin order, so entry k belongs to pin k as long
    // as the caller passes an empty vector.
    if (pin_props != nullptr && k < pin_props->size()) props((*pin_props)[k]);
    close_obj(p);
    ppfs->push_back(p);
  }
  close_obj(pf);
}

// Returned still open: the caller adds the two families with inst_children and then closes it.
INTEGER16 new_instance(INTEGER16 symbol, tm_pointreal_t at) {
  INTEGER16 id = 0, cid = 0;
  tm_object_create(cur(), tm_type_instance, at, &id, &st);
  tm_instance(symbol, 0, false, &cid, &st);
  return id;
}

void make_dir(const std::string& dir) {
  // The search starts at 1 to pass over a leading slash: "/a/b/c" makes "/a", then "/a/b", and the
  // last call makes the full path. Directories that exist already just make mkdir fail, which is
  // harmless here.
  for (size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1))
    mkdir(dir.substr(0, at).c_str(), 0775);
  mkdir(dir.c_str(), 0775);
}

// Saves slot `fi` as the next version and forgets the toolkit state.
void save_and_forget(tm_file_index_t fi) {
  // The reset drops all slots, so neither the slot index nor pointers from rec_of may be used
  // afterwards.
  tm_file_close(fi, true, &st);
  fresh_toolkit();
}

tm_file_index_t open_dir(const std::string& dir, const char* type) {
  make_dir(dir);
  // Always a new design: without its link file the directory's earlier
  // versions are not loaded (and the save takes the next free version).
  unlink((dir + "/" + type + ".tm").c_str());
  fresh_toolkit();
  tm_string_record_t d = rec(dir), t = rec(type);
  tm_file_index_t fi = 0;
  tm_file_open(&d, &t, &fi, &st);
  return fi;
}

}  // namespace

void fresh_toolkit() {
  // The log file is carried over the reset so that logging goes on in the same stream. The status
  // and the current families live outside tm_vext and are cleared separately.
  FILE* log = tm_vext.debugfile;
  tm_vext = tm_defref_var_rec_t{};
  tm_vext.debugfile = log;
  Rstatus.all = 0;
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
}

SheetIds build_sheet(const SheetSpec& spec) {
  SheetIds ids;
  ids.main = open_obj(tm_type_main, tm_main);
  page();

  INTEGER16 symfam = open_obj(tm_type_symbol_family, tm_symbol_family);
  std::vector<INTEGER16> inits;
  for (const SymbolSpec& s : spec.symbols) {
    tm_string_record_t path = rec(s.path);
    INTEGER16 sid = 0, cid = 0;
    tm_object_create(cur(), tm_type_symbol, {0, 0}, &sid, &st);
    tm_symbol(&path, &cid, &st);
    INTEGER16 body = open_obj(tm_type_body, tm_body);
    INTEGER16 gr = open_obj(tm_type_graphics, tm_graphics);
    const tm_pointreal_t l1{-5000, 0}, l2{5000, 0};
    leaf(tm_type_line_2d, {0, 0},
         [&](INTEGER16* id, tm_boundsreal_t* b) { tm_line_2dreal(0, 3, 1, &l1, &l2, id, b, &st); });
    close_obj(gr);
    INTEGER16 pf = open_obj(tm_type_property_family, tm_property_family);
    props(s.body);
    close_obj(pf);
    close_obj(body);
    INTEGER16 pinfam = open_obj(tm_type_pin_family, tm_pin_family);
    std::vector<INTEGER16> pins;
    for (size_t k = 0; k < s.pins.size(); ++k) {
      INTEGER16 p = open_obj(tm_type_pin, tm_pin, {static_cast<INTEGER32>(5000 * k), 0});
      props(s.pins[k]);
      close_obj(p);
      pins.push_back(p);
    }
    close_obj(pinfam);
    // Each symbol holds an initial instance of its own, created before the symbol is closed. It
    // has pins but no properties, and its id is kept to finish the chain of placed instances
    // below.
    INTEGER16 init = new_instance(sid, {0, 0});
    INTEGER16 bpf;
    std::vector<INTEGER16> ppfs;
    inst_children(s.pins.size(), {}, nullptr, &bpf, &ppfs);
    close_obj(init);
    close_obj(sid);
    ids.symbols.push_back(sid);
    ids.bodies.push_back(body);
    ids.sym_pins.push_back(pins);
    inits.push_back(init);
  }
  close_obj(symfam);

  INTEGER16 fframe = open_obj(tm_type_frame_family, tm_frame_family);
  for (const FrameSpec& f : spec.frames) {
    INTEGER16 fr = open_obj(tm_type_frame, tm_frame);
    INTEGER16 gr = open_obj(tm_type_graphics, tm_graphics);
    close_obj(gr);
    INTEGER16 pf = open_obj(tm_type_property_family, tm_property_family);
    props(f.props);
    close_obj(pf);
    close_obj(fr);
    ids.frames.push_back(fr);
  }
  close_obj(fframe);

  INTEGER16 instfam = open_obj(tm_type_instance_family, tm_instance_family);
  // The instance placed last for each symbol; 0 means none so far.
  std::vector<INTEGER16> last(spec.symbols.size(), 0);
  for (size_t i = 0; i < spec.insts.size(); ++i) {
    const InstSpec& in = spec.insts[i];
    // The checked access throws on an index outside the symbols, negative ones included, before
    // the unchecked accesses below use the same index.
    const INTEGER16 sid = ids.symbols.at(static_cast<size_t>(in.symbol));
    // Rows of 300 instances: number 301 has remainder 1 and quotient 1 and lands at (10000,
    // 10000).
    INTEGER16 id = new_instance(sid, {static_cast<INTEGER32>(10000 * (i % 300)),
                                      static_cast<INTEGER32>(10000 * (i / 300))});
    INTEGER16 bpf;
    std::vector<INTEGER16> ppfs;
    inst_children(spec.symbols[static_cast<size_t>(in.symbol)].pins.size(), in.props, &in.pin_props,
                  &bpf, &ppfs);
    close_obj(id);
    // The chain of the symbol's placed instances.
    INTEGER16& prev = last[static_cast<size_t>(in.symbol)];
    // For placed instances 7, 9 and 12 the symbol points to 7, the forward links run 7, 9, 12 and
    // the backward links 12, 9, 7.
    if (prev == 0) {
      rec_of<tm_object_symbol_rec_t>(sid)->instance = id;
    } else {
      rec_of<tm_object_instance_rec_t>(prev)->following_inst = id;
      rec_of<tm_object_instance_rec_t>(id)->previous_inst = prev;
    }
    prev = id;
    ids.insts.push_back(id);
    ids.inst_bpfs.push_back(bpf);
    ids.inst_ppfs.push_back(ppfs);
  }
  // The initial instance points back to the last placed one, so the chain can be entered from its
  // end. A symbol without placed instances keeps its initial instance unchanged.
  for (size_t s = 0; s < last.size(); ++s)
    if (last[s] != 0) rec_of<tm_object_instance_rec_t>(inits[s])->previous_inst = last[s];
  close_obj(instfam);

  // One vertex per net, where a net with a single pin ends.
  INTEGER16 vfam = open_obj(tm_type_vertex_family, tm_vertex_family);
  std::vector<INTEGER16> verts;
  for (size_t n = 0; n < spec.nets.size(); ++n) {
    // Rows of 500 vertices: net 501 lands at (5000, 2005000).
    const tm_pointreal_t at{static_cast<INTEGER32>(5000 * (n % 500)),
                            static_cast<INTEGER32>(2000000 + 5000 * (n / 500))};
    verts.push_back(leaf(tm_type_vertex_2d, at, [&](INTEGER16* id, tm_boundsreal_t* b) {
      tm_vertex_2dreal(at, id, b, &st);
    }));
  }
  close_obj(vfam);

  INTEGER16 netfam = open_obj(tm_type_net_family, tm_net_family);
  for (size_t n = 0; n < spec.nets.size(); ++n) {
    // Collects the pins wired to net n. An entry of -1 matches no net, and entries beyond the
    // instance's pins are ignored.
    std::vector<INTEGER16> ends;
    for (size_t i = 0; i < spec.insts.size(); ++i)
      for (size_t k = 0; k < spec.insts[i].nets.size() && k < ids.inst_ppfs[i].size(); ++k)
        if (spec.insts[i].nets[k] == static_cast<int>(n)) ends.push_back(ids.inst_ppfs[i][k]);
    INTEGER16 net = open_obj(tm_type_net, tm_net);
    INTEGER16 gr = open_obj(tm_type_graphics, tm_graphics);
    // Segments form a star from the net's vertex to each pin, so a net of two pins has two
    // segments and a net without pins has only its vertex.
    INTEGER16 from = verts[n];
    for (INTEGER16 e : ends) {
      leaf(tm_type_segment, {0, 0},
           [&](INTEGER16* id, tm_boundsreal_t* b) { tm_segment(0, 1, 1, from, e, id, b, &st); });
    }
    close_obj(gr);
    INTEGER16 pf = open_obj(tm_type_property_family, tm_property_family);
    props(spec.nets[n].props);
    close_obj(pf);
    close_obj(net);
    // Vertices and pin families were created before the net had an id, so their links back to it
    // are filled in here.
    rec_of<tm_object_vertex_rec_t>(verts[n])->net = net;
    for (INTEGER16 e : ends) rec_of<tm_object_pinpropfam_rec_t>(e)->net = net;
    if (spec.nets[n].bus) rec_of<tm_object_net_rec_t>(net)->is_bus = true;
    ids.nets.push_back(net);
  }
  close_obj(netfam);
  close_obj(ids.main);
  return ids;
}

SheetIds write_sheet(const std::string& dir, const SheetSpec& spec, bool checked,
                     int check_errors) {
  tm_file_index_t fi = open_dir(dir, "sheet");
  SheetIds ids = build_sheet(spec);
  // Set after the build and before the save: open_dir resets the toolkit, so values set any
  // earlier would be lost.
  tm_vext.check_data_done = checked ? 2 : 0;
  tm_vext.num_errors = static_cast<INTEGER16>(check_errors);
  save_and_forget(fi);
  return ids;
}

std::string write_symbol(const std::string& dir) {
  tm_file_index_t fi = open_dir(dir, "symbol");
  INTEGER16 m = open_obj(tm_type_main, tm_main);
  page();
  close_obj(m);
  save_and_forget(fi);
  tm_string_record_t d = rec(dir), t = rec("symbol"), path, link, value;
  // The version is looked up after the save, since the path depends on the number the new file was
  // given.
  INTEGER16 version = 0;
  bool found = false;
  tm_file_get_file_version(&d, &t, &version, &path, &link, &value, &found);
  return std::string(path.char_, static_cast<size_t>(path.len));
}

SymbolSpec symbol(const std::string& path, const std::vector<std::string>& pin_names, Props body) {
  SymbolSpec s;
  s.path = path;
  s.body = std::move(body);
  // Each pin starts with its PIN property alone; a caller who needs more adds them to the pin's
  // list in the result.
  for (const std::string& n : pin_names) s.pins.push_back({{"PIN", n}});
  return s;
}

// Net k of the list goes to pin k of the symbol. The pin property lists stay empty, and a caller
// can fill them in the result.
InstSpec inst(int symbol, Props props, std::vector<int> nets) {
  InstSpec i;
  i.symbol = symbol;
  i.props = std::move(props);
  i.nets = std::move(nets);
  return i;
}

}  // namespace nltest
