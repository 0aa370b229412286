// The design builder of the tests: records made byte by byte (so that invalid
// ones can be made too), a fresh toolkit with empty design slots, objects
// created in one call under the open object, the elements a sheet is made
// of (grid, vertex, segment, property, instance) and the skeleton of a sheet.
// Header only, on the toolkit's chief header; no test framework, so that test
// programs use it as well as the test suites. See README.md beside it.
#pragma once

#include <cstring>
#include <string>

#include "tm_mod0.h"

namespace tmdesign {

// ---- Records ----

inline tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  std::memcpy(r.char_, s.data(), s.size() < 203 ? s.size() : 203);
  r.len = static_cast<INTEGER32>(s.size());
  return r;
}

inline std::string text(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

inline tm_name_record_t name_rec(const std::string& s) {
  tm_name_record_t r{};
  std::memcpy(r.char_, s.data(), s.size() < 64 ? s.size() : 64);
  r.len = static_cast<INTEGER32>(s.size());
  return r;
}

inline tm_value_record_t value_rec(const std::string& s) {
  tm_value_record_t r{};
  std::memcpy(r.char_, s.data(), s.size() < 96 ? s.size() : 96);
  r.len = static_cast<INTEGER32>(s.size());
  return r;
}

// ---- The toolkit's state ----

// Forgets every member of tm_vext (without closing anything).
inline void reset_vext() {
  // The slots' object indexes go with the state (their records stay in the
  // toolkit's arena), so that the tests run clean under LeakSanitizer.
  for (int k = 1; k <= tm_max_file_slots; ++k)
    if (tm_vext.filear[k - 1].start_buf_ptr != nullptr)
      tm_object_index_release(static_cast<tm_file_index_t>(k));
  tm_vext = tm_defref_var_rec_t{};
  Rstatus.all = 0;
}

// Forgets the whole state and takes slots 1 to `slots` as new empty designs;
// slot 1 is current.
inline void fresh_toolkit(int slots = 1) {
  reset_vext();
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
  for (int i = 1; i <= slots; ++i) {
    tm_vext.num_file_open = static_cast<uint8_t>(i);
    tm_string_record_t path = rec("/tmp/design/sheet.tm_1");
    STATUS_T st{};
    tm_file_create_new(&path, static_cast<tm_file_index_t>(i), &st);
  }
  tm_vext.cur_file = 1;
}

// ---- Objects ----

inline tm_object_gene_rec_t* obj(INTEGER16 id, tm_file_index_t f = 1) {
  tm_object_gene_rec_t* g;
  STATUS_T st{};
  tm_object_id_ptr(f, id, &g, &st);
  return g;
}

template <typename REC>
REC* rec_of(INTEGER16 id, tm_file_index_t f = 1) {
  return reinterpret_cast<REC*>(obj(id, f));
}

inline tm_file_gene_recf_t& header(tm_file_index_t f = 1) {
  tm_file_gene_rec_t* h;
  STATUS_T st{};
  tm_ptrto_gene_file_buf(f, &h, &st);
  return h->U1;
}

// Creates an object of a type under the open object of the current slot,
// completes it with the given holder constructor and leaves it open.
template <typename Ctor>
INTEGER16 make_open(INTEGER16 type, tm_pointreal_t origin, Ctor ctor) {
  INTEGER16 id = 0, cid = 0;
  STATUS_T st{};
  tm_object_create(tm_vext.cur_file, type, origin, &id, &st);
  ctor(&cid, &st);
  return id;
}

inline void close_obj(INTEGER16 id) {
  STATUS_T st{};
  tm_object_close(tm_vext.cur_file, id, &st);
}

inline void reopen(INTEGER16 id) {
  INTEGER16 type;
  STATUS_T st{};
  tm_object_open(tm_vext.cur_file, id, &type, &st);
}

// Creates a bare object (no constructor) and closes it.
inline INTEGER16 leaf(INTEGER16 type, tm_pointreal_t origin = {0, 0}) {
  INTEGER16 id = 0;
  STATUS_T st{};
  tm_object_create(tm_vext.cur_file, type, origin, &id, &st);
  close_obj(id);
  return id;
}

// Creates one leaf object of `type` completed by its constructor (called as
// ctor(&id, &bounds, &status)) and closes it.
template <typename Ctor>
INTEGER16 leaf_ctor(INTEGER16 type, tm_pointreal_t origin, Ctor ctor) {
  INTEGER16 id = 0, cid = 0;
  STATUS_T st{};
  tm_object_create(tm_vext.cur_file, type, origin, &id, &st);
  tm_boundsreal_t box;
  ctor(&cid, &box, &st);
  close_obj(id);
  return id;
}

// ---- Elements of a sheet, each under the open object ----

// A grid from (0, 0) to `opposite`, steps 5000, shown and snapping.
inline INTEGER16 add_grid(tm_pointreal_t opposite) {
  const tm_pointreal_t corner{0, 0};
  return leaf_ctor(tm_type_grid_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
    tm_grid_real(&corner, &opposite, 5000, 5000, true, true, id, b, t);
  });
}

inline INTEGER16 add_vertex(tm_pointreal_t at) {
  return leaf_ctor(tm_type_vertex_2d, at, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
    tm_vertex_2dreal(at, id, b, t);
  });
}

// A segment from end `a` to end `b` (vertices or pin property families).
inline INTEGER16 add_segment(INTEGER16 a, INTEGER16 b, int8_t color = 0, int8_t style = 0,
                             int8_t width = 0) {
  return leaf_ctor(tm_type_segment, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
    tm_segment(color, style, width, a, b, id, bx, t);
  });
}

// A property NAME=value shown by value, height 5000, colour 2.
inline INTEGER16 add_prop(const std::string& name, const std::string& value,
                          tm_pointreal_t at = {0, 0}) {
  tm_string_record_t n = rec(name), v = rec(value);
  return leaf_ctor(tm_type_property_2d, at, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
    tm_property_2dreal(&n, &v, false, true, 0, 5000, 2, at, id, b, t);
  });
}

// An instance of `symbol`, left open for its property and pin families.
inline INTEGER16 add_instance(INTEGER16 symbol, tm_pointreal_t at, INTEGER16 rotate = 0,
                              bool fliph = false) {
  INTEGER16 id = 0, cid = 0;
  STATUS_T st{};
  tm_object_create(tm_vext.cur_file, tm_type_instance, at, &id, &st);
  tm_instance(symbol, rotate, fliph, &cid, &st);
  return id;
}

// A symbol of the library path, left open for its families.
inline INTEGER16 add_symbol(const std::string& path) {
  INTEGER16 id = 0, cid = 0;
  STATUS_T st{};
  tm_string_record_t p = rec(path);
  tm_object_create(tm_vext.cur_file, tm_type_symbol, {0, 0}, &id, &st);
  tm_symbol(&p, &cid, &st);
  return id;
}

// ---- The skeleton of a sheet ----

struct Sheet {
  INTEGER16 main, page, grid, symfam, symbol, sym_pinfam, sym_pin, sym_body, inst_fam, inst,
      inst_bpf, inst_pinfam, inst_ppf, net_fam, net, net_graphics, seg, net_propfam, vert_fam,
      vertex;
};

// Builds: main / page / grid; symbol family / symbol (pin family / pin, body);
// instance family / instance (rotate, fliph) at (100000, 50000) with its body
// property family and pin family / pin property family; net family / net
// (graphics / segment, property family); vertex family / vertex. The grid,
// segment and vertex are bare records (no constructor).
inline Sheet build_sheet(INTEGER16 rotate = 0, bool fliph = false) {
  Sheet s{};
  s.main = make_open(tm_type_main, {0, 0}, tm_main);
  s.page = make_open(tm_type_page, {0, 0}, tm_page);
  s.grid = leaf(tm_type_grid_2d);
  close_obj(s.page);
  s.symfam = make_open(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  s.symbol = add_symbol("/lib/and2/symbol.tm_12");
  s.sym_pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  s.sym_pin = make_open(tm_type_pin, {-5000, 0}, tm_pin);
  close_obj(s.sym_pin);
  close_obj(s.sym_pinfam);
  s.sym_body = make_open(tm_type_body, {0, 0}, tm_body);
  close_obj(s.sym_body);
  close_obj(s.symbol);
  close_obj(s.symfam);
  s.inst_fam = make_open(tm_type_instance_family, {0, 0}, tm_instance_family);
  s.inst = add_instance(s.symbol, {100000, 50000}, rotate, fliph);
  s.inst_bpf = make_open(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
  close_obj(s.inst_bpf);
  s.inst_pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  s.inst_ppf = make_open(tm_type_pinpropfam, {-5000, 0}, tm_pinpropfam);
  close_obj(s.inst_ppf);
  close_obj(s.inst_pinfam);
  close_obj(s.inst);
  close_obj(s.inst_fam);
  s.net_fam = make_open(tm_type_net_family, {0, 0}, tm_net_family);
  s.net = make_open(tm_type_net, {0, 0}, tm_net);
  s.net_graphics = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  s.seg = leaf(tm_type_segment);
  close_obj(s.net_graphics);
  s.net_propfam = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  close_obj(s.net_propfam);
  close_obj(s.net);
  close_obj(s.net_fam);
  s.vert_fam = make_open(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  s.vertex = leaf(tm_type_vertex_2d, {50000, 50000});
  close_obj(s.vert_fam);
  close_obj(s.main);
  return s;
}

}  // namespace tmdesign
