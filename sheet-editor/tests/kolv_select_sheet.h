// The sheet of the selection tests, built with the design builder and saved
// as version 1 of a sheet directory: one symbol (a body box with a MODEL
// property, pins A and B), instances U1 and U2 of it (U2 with an invisible
// property), three nets (N1 from a vertex to a pin of U1 and on to a second
// vertex, named DATA; N2 from U1 to U2 through a vertex; N3 a bus wire named
// BUS[0:3] in a corner), and a small frame with a TITLE property.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "tm_design_builder.h"
#include "tm_mod0.h"

namespace kvsel {

using namespace tmdesign;

// Object ids in the built sheet. The tests paste them into commands as handles such as I_ or F_
// plus the number, so they must still hold after the save. They follow from the build order: the
// symbol is object 5, U1 is 28 and U2 is 34, numbers that one test also expects literally in an
// object dump. Adding or reordering objects shifts the ids after them.
struct Ids {
  INTEGER16 symbol, body_gr, model, pin_a, pin_a_prop, pin_b, u1, u1_bpf, u1_inst, u1_ppf_a,
      u1_ppf_b, u2, u2_bpf, u2_inst, u2_hidden, u2_ppf_a, u2_ppf_b, v1, v2, v3, v4, v5, v6, n1,
      n1_name, n2, n3, n3_name, n4, frame, frame_title;
};

// The lambda captures n, v and the position by reference, so it has to run before this function
// returns. The returned id is the new property's.
inline INTEGER16 prop_at(const std::string& name, const std::string& value, tm_pointreal_t at,
                         bool visible = true) {
  tm_string_record_t n = rec(name), v = rec(value);
  return leaf_ctor(tm_type_property_2d, at, [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* t) {
    tm_property_2dreal(&n, &v, false, visible, 0, 5000, 2, at, id, b, t);
  });
}

inline INTEGER16 rect_at(tm_pointreal_t a, tm_pointreal_t b) {
  return leaf_ctor(tm_type_rectangle_2d, {0, 0},
                   [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
                     tm_rectangle_2dreal(0, 7, &a, &b, false, 0, id, bx, t);
                   });
}

// Builds the sheet into slot 1 (opened on `dir`) and saves it.
inline Ids build_and_save(const std::string& dir) {
  // The builder's state is global and outlives a call, while each test builds the sheet anew in
  // the same process. Clearing it first keeps one build from starting on what the last one left.
  reset_vext();
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
  tm_string_record_t d = rec(dir), type = rec("sheet");
  tm_file_index_t fi = 0;
  STATUS_T st{};
  tm_file_open(&d, &type, &fi, &st);

  Ids s{};
  // Objects nest by open and close: whatever is made before the matching close_obj becomes a
  // descendant, so main stays open until every family is in.
  const INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
  const INTEGER16 page = make_open(tm_type_page, {0, 0}, tm_page);
  // One unit in an editor command is 100000 here, which makes the page 8 by 6; positions such as 9
  // 1 in the tests lie off it.
  add_grid({800000, 600000});
  close_obj(page);

  const INTEGER16 symfam = make_open(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  s.symbol = add_symbol("/lib/and2");
  const INTEGER16 body = make_open(tm_type_body, {0, 0}, tm_body);
  s.body_gr = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  rect_at({-10000, -10000}, {10000, 10000});
  close_obj(s.body_gr);
  const INTEGER16 body_pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  s.model = prop_at("MODEL", "and2", {-5000, -20000});
  close_obj(body_pf);
  close_obj(body);
  const INTEGER16 spinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  s.pin_a = make_open(tm_type_pin, {-15000, 0}, tm_pin);
  s.pin_a_prop = prop_at("PIN", "A", {0, 0});
  close_obj(s.pin_a);
  s.pin_b = make_open(tm_type_pin, {15000, 0}, tm_pin);
  prop_at("PIN", "B", {0, 0});
  close_obj(s.pin_b);
  close_obj(spinfam);
  // An instance of the symbol inside the symbol itself, made while the symbol is still open. It
  // carries no properties, but its two pin entries repeat the offsets of pins A and B, -15000 and
  // 15000.
  const INTEGER16 init = add_instance(s.symbol, {0, 0});
  const INTEGER16 init_bpf = make_open(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
  close_obj(init_bpf);
  const INTEGER16 init_pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  close_obj(make_open(tm_type_pinpropfam, {-15000, 0}, tm_pinpropfam));
  close_obj(make_open(tm_type_pinpropfam, {15000, 0}, tm_pinpropfam));
  close_obj(init_pinfam);
  close_obj(init);
  close_obj(s.symbol);
  close_obj(symfam);

  const INTEGER16 framefam = make_open(tm_type_frame_family, {0, 0}, tm_frame_family);
  s.frame = make_open(tm_type_frame, {0, 0}, tm_frame);
  const INTEGER16 frame_gr = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  rect_at({650000, 450000}, {750000, 550000});
  close_obj(frame_gr);
  const INTEGER16 frame_pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  s.frame_title = prop_at("TITLE", "top", {660000, 530000});
  close_obj(frame_pf);
  close_obj(s.frame);
  close_obj(framefam);

  const INTEGER16 instfam = make_open(tm_type_instance_family, {0, 0}, tm_instance_family);
  // Places one instance with its name and pins. Property and pin positions are relative to the
  // instance, so the same offsets serve both: pin A of U1 lands at 85000 and that of U2 at 285000.
  // A null `hidden` leaves the invisible property out.
  auto place = [&](tm_pointreal_t at, const char* name, INTEGER16* inst, INTEGER16* bpf,
                   INTEGER16* inst_prop, INTEGER16* hidden, INTEGER16* pa, INTEGER16* pb) {
    *inst = add_instance(s.symbol, at);
    *bpf = make_open(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
    *inst_prop = prop_at("INST", name, {-5000, 15000});
    if (hidden != nullptr) *hidden = prop_at("HIDDEN", "x", {0, -45000}, false);
    close_obj(*bpf);
    const INTEGER16 pinfam = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
    *pa = make_open(tm_type_pinpropfam, {-15000, 0}, tm_pinpropfam);
    close_obj(*pa);
    *pb = make_open(tm_type_pinpropfam, {15000, 0}, tm_pinpropfam);
    close_obj(*pb);
    close_obj(pinfam);
    close_obj(*inst);
  };
  place({100000, 100000}, "U1", &s.u1, &s.u1_bpf, &s.u1_inst, nullptr, &s.u1_ppf_a, &s.u1_ppf_b);
  place({300000, 100000}, "U2", &s.u2, &s.u2_bpf, &s.u2_inst, &s.u2_hidden, &s.u2_ppf_a,
        &s.u2_ppf_b);
  close_obj(instfam);

  const INTEGER16 vertfam = make_open(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  s.v1 = add_vertex({50000, 100000});
  s.v2 = add_vertex({50000, 200000});
  s.v3 = add_vertex({200000, 100000});
  s.v4 = add_vertex({500000, 300000});
  s.v5 = add_vertex({600000, 300000});
  // Exactly on pin B of U2: 300000 + 15000 = 315000.
  s.v6 = add_vertex({315000, 100000});
  close_obj(vertfam);

  const INTEGER16 netfam = make_open(tm_type_net_family, {0, 0}, tm_net_family);
  // Makes a net from pairs of ends, each a vertex or an instance's pin entry, so both families
  // must exist already. `name_id` may be null when `name` is.
  auto net = [&](std::initializer_list<std::pair<INTEGER16, INTEGER16>> segs, const char* name,
                 tm_pointreal_t name_at, INTEGER16* name_id) {
    const INTEGER16 id = make_open(tm_type_net, {0, 0}, tm_net);
    const INTEGER16 gr = make_open(tm_type_graphics, {0, 0}, tm_graphics);
    for (const auto& sg : segs) add_segment(sg.first, sg.second, 0, 1, 1);
    close_obj(gr);
    // Made for unnamed nets too, and after the graphics: the box pass below finds the graphics as
    // the net's first child and this family as the next sibling.
    const INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
    if (name != nullptr) *name_id = prop_at("NET", name, name_at);
    close_obj(pf);
    close_obj(id);
    return id;
  };
  s.n1 = net({{s.v1, s.u1_ppf_a}, {s.v1, s.v2}}, "DATA", {20000, 210000}, &s.n1_name);
  s.n2 = net({{s.u1_ppf_b, s.v3}, {s.v3, s.u2_ppf_a}}, nullptr, {0, 0}, nullptr);
  s.n3 = net({{s.v4, s.v5}}, "BUS[0:3]", {520000, 310000}, &s.n3_name);
  // U2's pin B keeps a stub net of its own: a zero-length wire to a vertex.
  s.n4 = net({{s.u2_ppf_b, s.v6}}, nullptr, {0, 0}, nullptr);
  close_obj(netfam);
  close_obj(main);

  // Vertices and pins point back to their net. The links are set only now because the nets get
  // their ids after the objects they join.
  for (INTEGER16 v : {s.v1, s.v2}) rec_of<tm_object_vertex_rec_t>(v)->net = s.n1;
  rec_of<tm_object_vertex_rec_t>(s.v3)->net = s.n2;
  for (INTEGER16 v : {s.v4, s.v5}) rec_of<tm_object_vertex_rec_t>(v)->net = s.n3;
  rec_of<tm_object_vertex_rec_t>(s.v6)->net = s.n4;
  rec_of<tm_object_pinpropfam_rec_t>(s.u1_ppf_a)->net = s.n1;
  rec_of<tm_object_pinpropfam_rec_t>(s.u1_ppf_b)->net = s.n2;
  rec_of<tm_object_pinpropfam_rec_t>(s.u2_ppf_a)->net = s.n2;
  auto* n3 = rec_of<tm_object_net_rec_t>(s.n3);
  // Must agree with the range in the name BUS[0:3] given above.
  n3->is_bus = true;
  n3->bus_start = 0;
  n3->bus_end = 3;
  rec_of<tm_object_pinpropfam_rec_t>(s.u2_ppf_b)->net = s.n4;
  // The instance chain runs from the symbol to U1 and on to U2, whose following_inst stays 0. The
  // symbol's inner instance points back to the last one, U2, so a further instance would have to
  // move that link as well.
  rec_of<tm_object_symbol_rec_t>(s.symbol)->instance = s.u1;
  rec_of<tm_object_instance_rec_t>(s.u1)->following_inst = s.u2;
  rec_of<tm_object_instance_rec_t>(s.u2)->previous_inst = s.u1;
  rec_of<tm_object_instance_rec_t>(init)->previous_inst = s.u2;

  // Segment boxes from the absolute positions of their ends (the builder's
  // segments take a pin's position relative to its instance), and the boxes
  // of the nets and their family from them.
  auto end_at = [&](INTEGER16 e) {
    tm_object_gene_rec_t* g = obj(e);
    if (g->object_type != tm_type_pinpropfam) return g->origin;
    // A pin entry's father is the pin family, and that one's father is the instance. For pin A of
    // U1: 100000 - 15000 = 85000.
    const tm_object_gene_rec_t* inst = obj(obj(g->father)->father);
    return tm_pointreal_t{inst->origin.x + g->origin.x, inst->origin.y + g->origin.y};
  };
  const tm_boundsreal_t empty{tm_bounds_empty_min, tm_bounds_empty_min, tm_bounds_empty_max,
                              tm_bounds_empty_max};
  // Widening only grows a box, so the old ones are emptied first; otherwise extents from the
  // relative pin positions would remain.
  obj(netfam)->bounds = empty;
  for (INTEGER16 n : {s.n1, s.n2, s.n3, s.n4}) {
    obj(n)->bounds = empty;
    obj(obj(n)->child1)->bounds = empty;
  }
  for (INTEGER16 n : {s.n1, s.n2, s.n3, s.n4}) {
    const INTEGER16 gr = obj(n)->child1;
    for (INTEGER16 sg = obj(gr)->child1; sg > 0; sg = obj(sg)->following) {
      auto* seg = rec_of<tm_object_segment_rec_t>(sg);
      const tm_pointreal_t a = end_at(seg->vertex1), b = end_at(seg->vertex2);
      const INTEGER32 dx = b.x - a.x, dy = b.y - a.y;
      seg->gene.origin = a;
      // The box is relative to the segment's origin, its first end. The wire from v1 at 50000 to
      // pin A at 85000 gives {0, 0, 35000, 0}; the zero-length stub of N4 gives all zeros.
      seg->gene.bounds = {dx < 0 ? dx : 0, dy < 0 ? dy : 0, dx > 0 ? dx : 0, dy > 0 ? dy : 0};
      tm_widen_fathers(fi, sg, &st);
    }
    const INTEGER16 pf = obj(gr)->following;
    // A name can lie outside its wires: DATA at (20000, 210000) is left of and above N1. Unnamed
    // nets have no child here and are skipped.
    if (obj(pf)->child1 > 0) tm_widen_fathers(fi, obj(pf)->child1, &st);
  }

  // The editor runs as a separate process and reads the saved directory, so every correction to
  // the records has to come before this call.
  tm_file_close(fi, true, &st);
  return s;
}

}  // namespace kvsel
