// Helpers of the design-database tests: a fresh toolkit with one empty slot,
// object creation in one call, the skeleton of a sheet, and death tests that
// capture the standard output and the debug log of the dying process.
#pragma once

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "testsupport.h"
#include "tm_geometry.h"
#include "tm_mod0.h"
#include "tm_test_util.h"

namespace tmobj {

// Forgets the whole state and takes slots 1 to `slots` as new empty designs;
// slot 1 is current.
inline void fresh_toolkit(int slots = 1) {
  tmtest::reset_vext();
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
  for (int i = 1; i <= slots; ++i) {
    tm_vext.num_file_open = static_cast<uint8_t>(i);
    tm_string_record_t path = tmtest::rec("/tmp/design/sheet.tm_1");
    STATUS_T st{};
    tm_file_create_new(&path, static_cast<tm_file_index_t>(i), &st);
  }
  tm_vext.cur_file = 1;
}

inline tm_object_gene_rec_t* obj(INTEGER16 id, tm_file_index_t f = 1) {
  tm_object_gene_rec_t* g;
  STATUS_T st{};
  tm_object_id_ptr(f, id, &g, &st);
  return g;
}

inline tm_file_gene_recf_t& header(tm_file_index_t f = 1) {
  tm_file_gene_rec_t* h;
  STATUS_T st{};
  tm_ptrto_gene_file_buf(f, &h, &st);
  return h->U1;
}

// Creates an object of a type under the open object, completes it with the
// given constructor (none for the leaf types) and leaves it open.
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

// Creates a bare object (no constructor) and closes it.
inline INTEGER16 leaf(INTEGER16 type, tm_pointreal_t origin = {0, 0}) {
  INTEGER16 id = 0;
  STATUS_T st{};
  tm_object_create(tm_vext.cur_file, type, origin, &id, &st);
  close_obj(id);
  return id;
}

inline void reopen(INTEGER16 id) {
  INTEGER16 type;
  STATUS_T st{};
  tm_object_open(tm_vext.cur_file, id, &type, &st);
}

// The skeleton of a sheet; the ids of its objects.
struct Sheet {
  INTEGER16 main, page, grid, symfam, symbol, sym_pinfam, sym_pin, sym_body, inst_fam, inst,
      inst_bpf, inst_pinfam, inst_ppf, net_fam, net, net_graphics, seg, net_propfam, vert_fam,
      vertex;
};

// Builds: main / page / grid; symbol family / symbol (pin family / pin, body);
// instance family / instance (rotate, fliph) at (100000, 50000) with its body
// property family and pin family / pin property family; net family / net
// (graphics / segment, property family); vertex family / vertex.
inline Sheet build_sheet(INTEGER16 rotate = 0, bool fliph = false) {
  Sheet s{};
  STATUS_T st{};
  INTEGER16 cid;
  s.main = make_open(tm_type_main, {0, 0}, tm_main);
  s.page = make_open(tm_type_page, {0, 0}, tm_page);
  s.grid = leaf(tm_type_grid_2d);
  close_obj(s.page);
  s.symfam = make_open(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  tm_string_record_t path = tmtest::rec("/lib/and2/symbol.tm_12");
  tm_object_create(1, tm_type_symbol, {0, 0}, &s.symbol, &st);
  tm_symbol(&path, &cid, &st);
  s.sym_pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  s.sym_pin = make_open(tm_type_pin, {-5000, 0}, tm_pin);
  close_obj(s.sym_pin);
  close_obj(s.sym_pinfam);
  s.sym_body = make_open(tm_type_body, {0, 0}, tm_body);
  close_obj(s.sym_body);
  close_obj(s.symbol);
  close_obj(s.symfam);
  s.inst_fam = make_open(tm_type_instance_family, {0, 0}, tm_instance_family);
  tm_object_create(1, tm_type_instance, {100000, 50000}, &s.inst, &st);
  tm_instance(s.symbol, rotate, fliph, &cid, &st);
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

// What a death test left behind.
struct Death {
  std::string out;  // standard output
  std::string log;  // the debug log
};

// Runs `body` in a death test with the standard output and the debug log sent
// to files; the process must end by SIGABRT (the fatal status path).
template <typename F>
Death die(F body) {
  testsupport::TempDir dir("tm-objects");
  const std::string out = dir.file("stdout");
  const std::string log = dir.file("debug");
  EXPECT_EXIT(
      {
        if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
        tm_vext.debugfile = fopen(log.c_str(), "w");
        body();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  return {testsupport::read_file(out), testsupport::read_file(log)};
}

inline std::string fatal(int code) {
  return tmtest::fatal_lines(code, error_array[code]);
}

}  // namespace tmobj
