// The sheet both drawing benchmarks draw (about 10000 objects: frames,
// placed instances of a symbol with body, pins and properties, nets of
// segments between vertices with junction dots and properties), built in
// file slot 1 with the toolkit's object constructors; the display to draw
// on comes from x_display.h.
// Included by one source of each benchmark program.
#pragma once

#include <string>
#include <vector>

#include "tm_mod0.h"
#include "x_display.h"

namespace {

STATUS_T st{};
tm_boundsreal_t box;
using bench_x::ensure_display;

// Opens a new object in slot 1 and leaves it open. The constructors are not told which object to
// fill, so the matching one must run right after this, before another object is created; done()
// then closes the returned id.
INTEGER16 create(INTEGER16 type, tm_pointreal_t origin = {0, 0}) {
  INTEGER16 id = 0;
  tm_object_create(1, type, origin, &id, &st);
  return id;
}

// Serves the constructors that take just an id and a status; those with more arguments are called
// by hand after create(). The object stays open so that its children can be built before done().
template <typename Ctor>
INTEGER16 open_new(INTEGER16 type, tm_pointreal_t origin, Ctor ctor) {
  INTEGER16 id = create(type, origin), cid = 0;
  ctor(&cid, &st);
  return id;
}

void done(INTEGER16 id) {
  tm_object_close(1, id, &st);
}

// Opens a closed object again so that more children can be added; the type is fetched because the
// call returns it, and is then dropped.
void reopen(INTEGER16 id) {
  INTEGER16 type;
  tm_object_open(1, id, &type, &st);
}

// A complete leaf: created, filled and closed here, so the parent must be open at the call. The id
// to close is the one from create(), not the constructor's cid.
void prop(const char* name, const char* value, tm_pointreal_t at) {
  tm_string_record_t n, v;
  tm_copy_const(name, &n);
  tm_copy_const(value, &v);
  INTEGER16 id = create(tm_type_property_2d), cid;
  tm_property_2dreal(&n, &v, false, true, 0, 2500, 5, at, &cid, &box, &st);
  done(id);
}

void rect(tm_pointreal_t a, tm_pointreal_t b) {
  INTEGER16 id = create(tm_type_rectangle_2d), cid;
  tm_rectangle_2dreal(0, 5, &a, &b, false, 0, &cid, &box, &st);
  done(id);
}

void line(tm_pointreal_t a, tm_pointreal_t b, int8_t width) {
  INTEGER16 id = create(tm_type_line_2d), cid;
  tm_line_2dreal(0, 4, width, &a, &b, &cid, &box, &st);
  done(id);
}

// Ids that build_sheet records so that a redraw can reach the parts without walking the object
// tree.
struct Sheet {
  INTEGER16 main = 0, grid = 0, body = 0, pins[3] = {};
  std::vector<INTEGER16> frames, insts, nets;
};

Sheet sheet;

INTEGER16 highest() {
  return tm_vext.filear[0].start_buf_ptr->U1.object_id_max;
}

// Builds the fixed skeleton first, with the families left empty, then reopens those families in a
// loop until about n objects exist. Ids are INTEGER16, so n must stay within that type.
void build_sheet(int n) {
  tm_vext.num_file_open = 1;
  tm_string_record_t path;
  tm_copy_const("/tmp/bench/sheet.tm_1", &path);
  tm_file_create_new(&path, 1, &st);
  tm_vext.cur_file = 1;
  // Reached through the slot's start buffer, so the file has to be created first.
  tm_vext.filear[0].start_buf_ptr->U1.dot_width = 800;

  sheet.main = open_new(tm_type_main, {0, 0}, tm_main);
  INTEGER16 page = open_new(tm_type_page, {0, 0}, tm_page);
  sheet.grid = create(tm_type_grid_2d);
  const tm_pointreal_t corner{0, 0}, far{400000, 300000};
  INTEGER16 cid;
  tm_grid_real(&corner, &far, 5000, 5000, true, true, &cid, &box, &st);
  done(sheet.grid);
  done(page);
  INTEGER16 syms = open_new(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  tm_string_record_t spath;
  tm_copy_const("/lib/nand2/symbol.tm_3", &spath);
  // Stays open until the body and the pin family are closed, which makes both of them its
  // children.
  INTEGER16 symbol = create(tm_type_symbol);
  tm_symbol(&spath, &cid, &st);
  sheet.body = open_new(tm_type_body, {0, 0}, tm_body);
  INTEGER16 g = open_new(tm_type_graphics, {0, 0}, tm_graphics);
  rect({0, 0}, {6000, 6000});
  line({6000, 3000}, {7000, 3000}, 1);
  done(g);
  INTEGER16 pf = open_new(tm_type_property_family, {0, 0}, tm_property_family);
  prop("MODEL", "NAND", {500, 3500});
  done(pf);
  done(sheet.body);
  INTEGER16 pins = open_new(tm_type_pin_family, {0, 0}, tm_pin_family);
  // Two pins on the left edge and one at the free end of the line drawn from the rectangle. The
  // instances reuse these positions for their pin properties.
  const tm_pointreal_t at_pin[3] = {{0, 1000}, {0, 5000}, {7000, 3000}};
  for (int p = 0; p < 3; ++p) {
    sheet.pins[p] = open_new(tm_type_pin, at_pin[p], tm_pin);
    done(sheet.pins[p]);
  }
  done(pins);
  done(symbol);
  done(syms);
  INTEGER16 frames = open_new(tm_type_frame_family, {0, 0}, tm_frame_family);
  done(frames);
  INTEGER16 insts = open_new(tm_type_instance_family, {0, 0}, tm_instance_family);
  done(insts);
  INTEGER16 nets = open_new(tm_type_net_family, {0, 0}, tm_net_family);
  done(nets);
  INTEGER16 verts = open_new(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  done(verts);
  done(sheet.main);

  // Counting one id per create(), a pass adds 17 objects, or 23 with a frame. With n = 10000 the
  // last pass starts at 9975 or lower and so ends at 9998 or lower.
  for (int k = 0; highest() < n - 24; ++k) {
    // Thirty cells to a row, 13000 apart: k = 31 gives column 1, row 1, so x = y = 18000.
    const INTEGER32 x = 5000 + (k % 30) * 13000, y = 5000 + (k / 30) * 13000;
    // True at the first cell of every second row, so x is 5000 for each frame.
    if (k % 60 == 0) {
      reopen(frames);
      INTEGER16 fr = open_new(tm_type_frame, {0, 0}, tm_frame);
      g = open_new(tm_type_graphics, {0, 0}, tm_graphics);
      rect({x, y}, {x + 60000, y + 40000});
      line({x, y + 35000}, {x + 60000, y + 35000}, 3);
      done(g);
      pf = open_new(tm_type_property_family, {0, 0}, tm_property_family);
      prop("TITLE", "ADDER", {x + 1000, y + 39000});
      done(pf);
      done(fr);
      done(frames);
      sheet.frames.push_back(fr);
    }
    reopen(insts);
    INTEGER16 inst = create(tm_type_instance, {x, y});
    // The low three bits of k run through all eight combinations of the two arguments; k = 6
    // passes 2 and true.
    tm_instance(symbol, static_cast<INTEGER16>(k & 3), (k & 4) != 0, &cid, &st);
    // Must come before the pin family: the redraw takes the instance's first child as this object
    // and the one following it as the pin family.
    INTEGER16 bpf = open_new(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
    prop("INST", "U1", {500, -500});
    done(bpf);
    INTEGER16 ipins = open_new(tm_type_pin_family, {0, 0}, tm_pin_family);
    for (int p = 0; p < 3; ++p) done(open_new(tm_type_pinpropfam, at_pin[p], tm_pinpropfam));
    done(ipins);
    done(inst);
    done(insts);
    sheet.insts.push_back(inst);

    reopen(verts);
    INTEGER16 v[3];
    for (int i = 0; i < 3; ++i) {
      v[i] = create(tm_type_vertex_2d);
      // For k = 0 the three points are (14000, 8000), (17000, 8000) and (14000, 11000). They are
      // made before the net because segments refer to vertices by id.
      tm_vertex_2dreal({x + 9000 + (i == 2 ? 0 : 3000 * i), y + (i == 2 ? 6000 : 3000)}, &cid, &box,
                       &st);
      tm_object_gene_rec_t* vg;
      tm_object_id_ptr(1, v[i], &vg, &st);
      reinterpret_cast<tm_object_vertex_rec_t*>(vg)->dotted = i == 0;
      done(v[i]);
    }
    done(verts);
    reopen(nets);
    INTEGER16 net = open_new(tm_type_net, {0, 0}, tm_net);
    g = open_new(tm_type_graphics, {0, 0}, tm_graphics);
    // A closed triangle, so two segments meet at each vertex.
    const INTEGER16 ends[3][2] = {{v[0], v[1]}, {v[0], v[2]}, {v[1], v[2]}};
    for (const auto& e : ends) {
      INTEGER16 s = create(tm_type_segment);
      tm_segment(0, 3, 1, e[0], e[1], &cid, &box, &st);
      done(s);
    }
    done(g);
    pf = open_new(tm_type_property_family, {0, 0}, tm_property_family);
    prop("NET", "N1", {x + 9500, y + 2500});
    done(pf);
    done(net);
    done(nets);
    sheet.nets.push_back(net);
  }
}

}  // namespace
