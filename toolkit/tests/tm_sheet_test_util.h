// A small sheet for the navigation, selection, point-on-net, check and bus
// tests, built object by object, saved with the file slots and opened again
// into slot 1 of a fresh toolkit (the slot whose vertex lists are kept).
#pragma once

#include <string>
#include <unistd.h>
#include <vector>

#include "tm_files_test_util.h"

namespace tmsheet {

using namespace tmfiles;

struct Pin {
  INTEGER16 pin;          // the symbol's pin
  std::string pin_value;  // its PIN property, "" for none
};

// Ids of the sheet.
struct Ids {
  INTEGER16 main, page, grid, symfam, symbol, body, body_gr, body_line, body_pf, model_prop,
      ref_default, sym_pinfam, pin1, pin1_prop, pin2, pin2_prop, init, init_bpf, init_ref,
      init_pinfam, init_ppf1, init_ppf2, framefam, frame, frame_gr, frame_rect, frame_pf,
      frame_prop, instfam, i1, i1_bpf, i1_ref, i1_pinfam, i1_ppf1, i1_ppf2, i2, i2_bpf, i2_ref,
      i2_pinfam, i2_ppf1, i2_ppf2, vertfam, v1, v2, v3, v4, netfam, n1, n1_gr, n1_seg1, n1_seg2,
      n1_pf, n1_name, n2, n2_gr, n2_seg1, n2_seg2, n2_pf;
};

class Builder {
 public:
  INTEGER16 open(INTEGER16 type, void (*ctor)(INTEGER16*, STATUS_T*), tm_pointreal_t at = {0, 0}) {
    return make_open(type, at, ctor);
  }
  void close(INTEGER16 id) { close_obj(id); }
  INTEGER16 prop(const std::string& name, const std::string& value, tm_pointreal_t at = {0, 0}) {
    return add_prop(name, value, at);
  }
  INTEGER16 vertex(tm_pointreal_t at) { return add_vertex(at); }
  INTEGER16 segment(INTEGER16 a, INTEGER16 b) { return add_segment(a, b, 0, 1, 1); }
  INTEGER16 instance(INTEGER16 symbol, tm_pointreal_t at) { return add_instance(symbol, at); }
};

// main / page (grid 400000 x 300000); symbol family / symbol (body: graphics
// with a line, property family with MODEL=and2 and REF=U?; pin family: two
// pins with PIN A[0:3] and B[7]; initial instance with REF=U? and two pin
// property families); frame family / frame (graphics with a rectangle,
// property family with TITLE=top); instance family / I1 at (100000, 50000),
// I2 at (200000, 50000), each with REF and two pin property families;
// vertex family / v1 (50000, 50000), v2 (50000, 100000), v3 (150000, 0),
// v4 (150000, 100000); net family / N1 named DATA[0:3] (v1-I1 pin 1, v1-v2),
// N2 unnamed (I1 pin 2 - v3, v3 - v4). The pins of I2 are on N1 and N2 too.
inline Ids build_sheet_in_memory() {
  Ids s{};
  Builder b;
  STATUS_T st{};
  INTEGER16 cid;
  s.main = b.open(tm_type_main, tm_main);
  s.page = b.open(tm_type_page, tm_page);
  const tm_pointreal_t o{0, 0}, opp{400000, 300000};
  s.grid = leaf_ctor(tm_type_grid_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
    tm_grid_real(&o, &opp, 5000, 5000, true, true, id, bx, t);
  });
  b.close(s.page);

  s.symfam = b.open(tm_type_symbol_family, tm_symbol_family);
  tm_string_record_t path = tmtest::rec("/lib/and2/symbol.tm_3");
  tm_object_create(tm_vext.cur_file, tm_type_symbol, {0, 0}, &s.symbol, &st);
  tm_symbol(&path, &cid, &st);
  s.body = b.open(tm_type_body, tm_body);
  s.body_gr = b.open(tm_type_graphics, tm_graphics);
  const tm_pointreal_t l1{-5000, 0}, l2{5000, 0};
  s.body_line =
      leaf_ctor(tm_type_line_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
        tm_line_2dreal(0, 3, 1, &l1, &l2, id, bx, t);
      });
  b.close(s.body_gr);
  s.body_pf = b.open(tm_type_property_family, tm_property_family);
  s.model_prop = b.prop("MODEL", "and2");
  s.ref_default = b.prop("REF", "U?");
  b.close(s.body_pf);
  b.close(s.body);
  s.sym_pinfam = b.open(tm_type_pin_family, tm_pin_family);
  s.pin1 = b.open(tm_type_pin, tm_pin, {-5000, 0});
  s.pin1_prop = b.prop("PIN", "A[0:3]");
  b.close(s.pin1);
  s.pin2 = b.open(tm_type_pin, tm_pin, {5000, 0});
  s.pin2_prop = b.prop("PIN", "B[7]");
  b.close(s.pin2);
  b.close(s.sym_pinfam);
  s.init = b.instance(s.symbol, {0, 0});
  s.init_bpf = b.open(tm_type_bodpropfam, tm_bodpropfam);
  s.init_ref = b.prop("REF", "U?");
  b.close(s.init_bpf);
  s.init_pinfam = b.open(tm_type_pin_family, tm_pin_family);
  s.init_ppf1 = b.open(tm_type_pinpropfam, tm_pinpropfam, {-5000, 0});
  b.close(s.init_ppf1);
  s.init_ppf2 = b.open(tm_type_pinpropfam, tm_pinpropfam, {5000, 0});
  b.close(s.init_ppf2);
  b.close(s.init_pinfam);
  b.close(s.init);
  b.close(s.symbol);
  b.close(s.symfam);

  s.framefam = b.open(tm_type_frame_family, tm_frame_family);
  s.frame = b.open(tm_type_frame, tm_frame);
  s.frame_gr = b.open(tm_type_graphics, tm_graphics);
  const tm_pointreal_t r1{0, 0}, r2{400000, 300000};
  s.frame_rect =
      leaf_ctor(tm_type_rectangle_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
        tm_rectangle_2dreal(0, 7, &r1, &r2, false, 0, id, bx, t);
      });
  b.close(s.frame_gr);
  s.frame_pf = b.open(tm_type_property_family, tm_property_family);
  s.frame_prop = b.prop("TITLE", "top");
  b.close(s.frame_pf);
  b.close(s.frame);
  b.close(s.framefam);

  s.instfam = b.open(tm_type_instance_family, tm_instance_family);
  auto place = [&](tm_pointreal_t at, const char* ref, INTEGER16* inst, INTEGER16* bpf,
                   INTEGER16* refp, INTEGER16* pinfam, INTEGER16* p1, INTEGER16* p2) {
    *inst = b.instance(s.symbol, at);
    *bpf = b.open(tm_type_bodpropfam, tm_bodpropfam);
    *refp = b.prop("REF", ref);
    b.close(*bpf);
    *pinfam = b.open(tm_type_pin_family, tm_pin_family);
    *p1 = b.open(tm_type_pinpropfam, tm_pinpropfam, {-5000, 0});
    b.close(*p1);
    *p2 = b.open(tm_type_pinpropfam, tm_pinpropfam, {5000, 0});
    b.close(*p2);
    b.close(*pinfam);
    b.close(*inst);
  };
  place({100000, 50000}, "U1", &s.i1, &s.i1_bpf, &s.i1_ref, &s.i1_pinfam, &s.i1_ppf1, &s.i1_ppf2);
  place({200000, 50000}, "U2", &s.i2, &s.i2_bpf, &s.i2_ref, &s.i2_pinfam, &s.i2_ppf1, &s.i2_ppf2);
  b.close(s.instfam);

  s.vertfam = b.open(tm_type_vertex_family, tm_vertex_family);
  s.v1 = b.vertex({50000, 50000});
  s.v2 = b.vertex({50000, 100000});
  s.v3 = b.vertex({150000, 0});
  s.v4 = b.vertex({150000, 100000});
  b.close(s.vertfam);

  s.netfam = b.open(tm_type_net_family, tm_net_family);
  s.n1 = b.open(tm_type_net, tm_net);
  s.n1_gr = b.open(tm_type_graphics, tm_graphics);
  s.n1_seg1 = b.segment(s.v1, s.i1_ppf1);
  s.n1_seg2 = b.segment(s.v1, s.v2);
  b.close(s.n1_gr);
  s.n1_pf = b.open(tm_type_property_family, tm_property_family);
  s.n1_name = b.prop("NET", "DATA[0:3]");
  b.close(s.n1_pf);
  b.close(s.n1);
  s.n2 = b.open(tm_type_net, tm_net);
  s.n2_gr = b.open(tm_type_graphics, tm_graphics);
  s.n2_seg1 = b.segment(s.i1_ppf2, s.v3);
  s.n2_seg2 = b.segment(s.v3, s.v4);
  b.close(s.n2_gr);
  s.n2_pf = b.open(tm_type_property_family, tm_property_family);
  b.close(s.n2_pf);
  b.close(s.n2);
  b.close(s.netfam);
  b.close(s.main);

  // Links the editing commands keep: nets of vertices and pins, the chain of
  // placed instances.
  for (INTEGER16 v : {s.v1, s.v2}) rec_of<tm_object_vertex_rec_t>(v)->net = s.n1;
  for (INTEGER16 v : {s.v3, s.v4}) rec_of<tm_object_vertex_rec_t>(v)->net = s.n2;
  for (INTEGER16 p : {s.i1_ppf1, s.i2_ppf1}) rec_of<tm_object_pinpropfam_rec_t>(p)->net = s.n1;
  for (INTEGER16 p : {s.i1_ppf2, s.i2_ppf2}) rec_of<tm_object_pinpropfam_rec_t>(p)->net = s.n2;
  rec_of<tm_object_symbol_rec_t>(s.symbol)->instance = s.i1;
  rec_of<tm_object_instance_rec_t>(s.i1)->following_inst = s.i2;
  rec_of<tm_object_instance_rec_t>(s.i2)->previous_inst = s.i1;
  rec_of<tm_object_instance_rec_t>(s.init)->previous_inst = s.i2;
  return s;
}

// Builds the sheet in `dir`, saves it as version 1 and opens it again into
// slot 1 of a fresh toolkit with its vertex lists; the ids are those of the
// saved file (the same, since nothing was deleted).
inline Ids saved_sheet(const std::string& dir) {
  empty_toolkit();
  unlink((dir + "/sheet.tm").c_str());  // always a new design, with the same ids
  open_dir(dir);
  Ids s = build_sheet_in_memory();
  testing::internal::CaptureStdout();
  save(1);
  testing::internal::GetCapturedStdout();
  empty_toolkit();
  open_dir(dir);
  tm_vext.vertex_list_to_do = true;
  tm_empty_vertex_segment_list();
  STATUS_T st{};
  tm_init_vertex_segment_list(1, &st);
  return s;
}

}  // namespace tmsheet
