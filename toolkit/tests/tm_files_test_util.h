// Helpers of the file tests: a fresh toolkit without slots, a small design
// holding every kind of record, opening a directory, and the bytes of a file
// or of one object as the writer encodes it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tm_objects_test_util.h"

namespace tmfiles {

using namespace tmobj;

// A toolkit that is initialised and holds no slot yet (the debug log stays).
inline void empty_toolkit() {
  FILE* log = tm_vext.debugfile;
  tmtest::reset_vext();
  tm_vext.debugfile = log;
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
}

inline tm_file_index_t open_dir(const std::string& dir, const char* type = "sheet") {
  tm_string_record_t d = tmtest::rec(dir), t = tmtest::rec(type);
  tm_file_index_t fi = 0;
  STATUS_T st{};
  tm_file_open(&d, &t, &fi, &st);
  return fi;
}

inline void save(tm_file_index_t fi) {
  STATUS_T st{};
  tm_file_close(fi, true, &st);
}

// The bytes the writer gives one object.
inline std::string object_bytes(tm_file_index_t fi, INTEGER16 id) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  writerectype(f, obj(id, fi), obj(id, fi)->object_type);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

// The ids of the small design.
struct Small {
  INTEGER16 main, page, grid, symfam, symbol, sym_pinfam, sym_pin, body, arc, inst_fam, inst,
      inst_bpf, prop, inst_pinfam, ppf, net_fam, net, graphics, seg, propfam, tag, vert_fam, v1, v2,
      frame_fam, frame, poly5, circle, rect, line, poly16;
};

// A sheet with a symbol, an instance with a property and a pin property
// family, a bus net with a segment and a tag, two vertices, and a frame with
// one of each graphic primitive.
// (The vertices come before the net whose segment joins them.)
inline Small build_small() {
  Small s{};
  STATUS_T st{};
  INTEGER16 cid;
  s.main = make_open(tm_type_main, {0, 0}, tm_main);
  s.page = make_open(tm_type_page, {0, 0}, tm_page);
  s.grid = add_grid({400000, 300000});
  close_obj(s.page);
  s.symfam = make_open(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  tm_string_record_t path = tmtest::rec("/lib/and2/symbol.tm_12");
  tm_object_create(tm_vext.cur_file, tm_type_symbol, {0, 0}, &s.symbol, &st);
  tm_symbol(&path, &cid, &st);
  s.sym_pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  s.sym_pin = make_open(tm_type_pin, {-5000, 0}, tm_pin);
  close_obj(s.sym_pin);
  close_obj(s.sym_pinfam);
  s.body = make_open(tm_type_body, {0, 0}, tm_body);
  const tm_pointreal_t a1{0, 0}, a2{2000, 0}, a3{1000, 1000};
  s.arc = leaf_ctor(tm_type_arc3p_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
    tm_arc3p_2dreal(2, 3, &a1, &a2, &a3, id, b, t);
  });
  close_obj(s.body);
  close_obj(s.symbol);
  close_obj(s.symfam);
  s.inst_fam = make_open(tm_type_instance_family, {0, 0}, tm_instance_family);
  tm_object_create(tm_vext.cur_file, tm_type_instance, {100000, 50000}, &s.inst, &st);
  tm_instance(s.symbol, 1, true, &cid, &st);
  s.inst_bpf = make_open(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
  tm_string_record_t pname = tmtest::rec("REF"), pval = tmtest::rec("U1");
  s.prop =
      leaf_ctor(tm_type_property_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
        tm_property_2dreal(&pname, &pval, false, true, 0, 5000, 2, {1000, 2000}, id, b, t);
      });
  close_obj(s.inst_bpf);
  s.inst_pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  s.ppf = make_open(tm_type_pinpropfam, {-5000, 0}, tm_pinpropfam);
  close_obj(s.ppf);
  close_obj(s.inst_pinfam);
  close_obj(s.inst);
  close_obj(s.inst_fam);
  s.vert_fam = make_open(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  s.v1 = add_vertex({50000, 50000});
  s.v2 = add_vertex({60000, 50000});
  close_obj(s.vert_fam);
  s.net_fam = make_open(tm_type_net_family, {0, 0}, tm_net_family);
  s.net = make_open(tm_type_net, {0, 0}, tm_net);
  s.graphics = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  s.seg = leaf_ctor(tm_type_segment, {50000, 50000},
                    [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
                      tm_segment(0, 1, 2, s.v1, s.v2, id, b, t);
                    });
  close_obj(s.graphics);
  s.propfam = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  tm_string_record_t empty = tmtest::rec(""), clk = tmtest::rec("clk");
  s.tag = leaf_ctor(tm_type_tag, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t*, STATUS_T* t) {
    tm_tag(&empty, &clk, id, t);
  });
  close_obj(s.propfam);
  close_obj(s.net);
  close_obj(s.net_fam);
  s.frame_fam = make_open(tm_type_frame_family, {0, 0}, tm_frame_family);
  s.frame = make_open(tm_type_frame, {10000, 10000}, tm_frame);
  const tm_pointreal_t pts[16] = {{0, 0}, {5000, -5000}, {-3000, 500}};
  s.poly5 =
      leaf_ctor(tm_type_polyline5_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
        tm_polyline5_2dreal(1, 4, 2, pts, id, b, t);
      });
  const tm_pointreal_t cc{3000, 3000};
  s.circle =
      leaf_ctor(tm_type_circle_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
        tm_circle_real(1, 5, 6, &cc, 1500, id, b, t);
      });
  const tm_pointreal_t r1{0, 0}, r2{4000, 2000};
  s.rect =
      leaf_ctor(tm_type_rectangle_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
        tm_rectangle_2dreal(0, 7, &r1, &r2, true, 1, id, b, t);
      });
  const tm_pointreal_t l1{0, 0}, l2{-2000, 7000};
  s.line = leaf_ctor(tm_type_line_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
    tm_line_2dreal(2, 3, 1, &l1, &l2, id, b, t);
  });
  s.poly16 =
      leaf_ctor(tm_type_polyline_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
        tm_polyline_2dreal(0, 2, 3, pts, id, b, t);
      });
  close_obj(s.frame);
  close_obj(s.frame_fam);
  close_obj(s.main);

  // Links and fields that the constructors leave to the editing commands.
  reinterpret_cast<tm_object_vertex_rec_t*>(obj(s.v1))->net = s.net;
  reinterpret_cast<tm_object_vertex_rec_t*>(obj(s.v2))->net = s.net;
  reinterpret_cast<tm_object_vertex_rec_t*>(obj(s.v2))->dotted = true;
  auto* ppf = reinterpret_cast<tm_object_pinpropfam_rec_t*>(obj(s.ppf));
  ppf->net = s.net;
  ppf->pin_start = 5;
  ppf->pin_end = 5;
  ppf->pin_net_start = 1;
  auto* net = reinterpret_cast<tm_object_net_rec_t*>(obj(s.net));
  net->net_index = 7;
  net->is_bus = true;
  net->bus_start = 0;
  net->bus_end = 3;
  reinterpret_cast<tm_object_symbol_rec_t*>(obj(s.symbol))->instance = 0;
  tm_vext.filear[tm_vext.cur_file - 1].start_buf_ptr->U1.dot_width = 1200;
  return s;
}

}  // namespace tmfiles
