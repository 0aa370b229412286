// Draws a fixture sheet, built in memory with the constructors, into the
// EDIT page's backing pixmap and writes the page as a PNG file:
//
//   tm_draw_testprog DIR SCENARIO OUT.png
//
// Scenarios:
//   sheet    the sheet editor's redraw: the page fitted to the sheet, the
//            grid, the frames, the instances through their transforms, the
//            nets, the base-point marker
//   picture  the whole-file picture of the sheet (its vertices included)
//   erase    the redraw, then every part drawn again with disp_on false
//   area     the whole-file picture of a rectangle of the sheet
//   bands    small objects at scale 1, printed as text
//   view     the sheet of DIR (opened from its files) drawn by the sheet
//            walks at a fixed view: tm_draw_testprog DIR view OUT.png SCALE
//            X Y puts design point (X, Y) at the page's top-left pixel,
//            SCALE design units a pixel; frames, instances and nets, no
//            grid and no base-point marker; prints "point X Y" for each net
//            segment whose two ends fall on one pixel, which this flavour
//            draws as a point and the Xlib flavour leaves out
//
// The page is 800 by 600 pixels whatever the window's size. Pixels are
// written in the colours of the eight colour indices; a pixel of no index
// comes out grey. A few values are printed, one per line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <Xm/Xm.h>

#include "tm_design_builder.h"
#include "tm_geometry.h"
#include "tm_motif.h"
#include "tm_picture.h"
#include "tm_png_io.h"

namespace {

constexpr int page_w = 800;
constexpr int page_h = 600;

STATUS_T st{};
tm_boundsreal_t box;

// The fixture is built in slot 1 with the design builder of tests/support.
using tmdesign::obj;
using tmdesign::rec;
using tmdesign::reopen;
constexpr auto& open_new = tmdesign::make_open<void (*)(INTEGER16*, STATUS_T*)>;
constexpr auto& done = tmdesign::close_obj;

INTEGER16 create(INTEGER16 type, tm_pointreal_t origin = {0, 0}) {
  INTEGER16 id = 0;
  tm_object_create(1, type, origin, &id, &st);
  return id;
}

void rect(tm_pointreal_t a, tm_pointreal_t b, int8_t color, bool filled, INTEGER16 style = 0) {
  INTEGER16 id = create(tm_type_rectangle_2d), cid;
  tm_rectangle_2dreal(style, color, &a, &b, filled, 0, &cid, &box, &st);
  done(id);
}

void line(tm_pointreal_t a, tm_pointreal_t b, int8_t color, int8_t width, INTEGER16 style = 0) {
  INTEGER16 id = create(tm_type_line_2d), cid;
  tm_line_2dreal(style, color, width, &a, &b, &cid, &box, &st);
  done(id);
}

void circle(tm_pointreal_t c, INTEGER32 r, int8_t color) {
  INTEGER16 id = create(tm_type_circle_2d), cid;
  tm_circle_real(0, color, 0, &c, r, &cid, &box, &st);
  done(id);
}

void arc(tm_pointreal_t a, tm_pointreal_t b, tm_pointreal_t c, int8_t color) {
  INTEGER16 id = create(tm_type_arc3p_2d), cid;
  tm_arc3p_2dreal(0, color, &a, &b, &c, &cid, &box, &st);
  done(id);
}

void polyline(std::initializer_list<tm_pointreal_t> pts, int8_t color, INTEGER16 style, bool five) {
  tm_pointreal_t p[16] = {};
  int n = 0;
  for (const tm_pointreal_t& q : pts) p[n++] = q;
  INTEGER16 id = create(five ? tm_type_polyline5_2d : tm_type_polyline_2d), cid;
  if (five)
    tm_polyline5_2dreal(style, color, static_cast<INTEGER16>(n), p, &cid, &box, &st);
  else
    tm_polyline_2dreal(style, color, static_cast<INTEGER16>(n), p, &cid, &box, &st);
  done(id);
}

void prop(const char* name, const char* value, tm_pointreal_t at, INTEGER16 rotate,
          INTEGER32 height, int8_t color) {
  tm_string_record_t n = rec(name), v = rec(value);
  INTEGER16 id = create(tm_type_property_2d), cid;
  tm_property_2dreal(&n, &v, false, true, rotate, height, color, at, &cid, &box, &st);
  done(id);
}

struct Fixture {
  INTEGER16 main = 0, grid = 0, frames = 0, insts = 0, nets = 0, verts = 0;
  INTEGER16 frame = 0, symbol = 0, body = 0, pins[3] = {}, inst[3] = {};
  INTEGER16 ppf[3][3] = {};
  INTEGER16 bpf[3] = {};
  INTEGER16 net_ids[8] = {};
  int n_nets = 0;
};

Fixture fx;
tm_display_probe_rec_t probe;

INTEGER16 vertex(tm_pointreal_t at, bool dotted) {
  reopen(fx.verts);
  INTEGER16 id = create(tm_type_vertex_2d), cid;
  tm_vertex_2dreal(at, &cid, &box, &st);
  reinterpret_cast<tm_object_vertex_rec_t*>(obj(id))->dotted = dotted;
  done(id);
  done(fx.verts);
  return id;
}

struct Seg {
  INTEGER16 v1, v2;
};

INTEGER16 net(std::initializer_list<Seg> segs, int8_t color, int8_t width, INTEGER16 style,
              const char* name, tm_pointreal_t name_at) {
  reopen(fx.nets);
  INTEGER16 n = open_new(tm_type_net, {0, 0}, tm_net);
  INTEGER16 g = open_new(tm_type_graphics, {0, 0}, tm_graphics);
  for (const Seg& s : segs) {
    INTEGER16 id = create(tm_type_segment), cid;
    tm_segment(style, color, width, s.v1, s.v2, &cid, &box, &st);
    done(id);
  }
  done(g);
  INTEGER16 pf = open_new(tm_type_property_family, {0, 0}, tm_property_family);
  if (name != nullptr)
    prop(name[0] == '!' ? "NAME" : "NET", name + (name[0] == '!'), name_at, 0, 3000, color);
  done(pf);
  done(n);
  done(fx.nets);
  fx.net_ids[fx.n_nets++] = n;
  return n;
}

INTEGER16 instance(tm_pointreal_t at, INTEGER16 rotate, bool fliph, const char* name, int k) {
  reopen(fx.insts);
  INTEGER16 id = create(tm_type_instance, at), cid;
  tm_instance(fx.symbol, rotate, fliph, &cid, &st);
  fx.bpf[k] = open_new(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
  prop("INST", name, {2000, -2000}, 0, 3000, 5);
  done(fx.bpf[k]);
  INTEGER16 pins = open_new(tm_type_pin_family, {0, 0}, tm_pin_family);
  const tm_pointreal_t at_pin[3] = {{0, 5000}, {0, 15000}, {25000, 10000}};
  for (int p = 0; p < 3; ++p) {
    fx.ppf[k][p] = open_new(tm_type_pinpropfam, at_pin[p], tm_pinpropfam);
    done(fx.ppf[k][p]);
  }
  done(pins);
  done(id);
  done(fx.insts);
  fx.inst[k] = id;
  return id;
}

void build_fixture() {
  tm_vext.num_file_open = 1;
  tm_string_record_t path = rec("/tmp/fixture/sheet.tm_1");
  tm_file_create_new(&path, 1, &st);
  tm_vext.cur_file = 1;

  fx.main = open_new(tm_type_main, {0, 0}, tm_main);
  INTEGER16 page = open_new(tm_type_page, {0, 0}, tm_page);
  fx.grid = create(tm_type_grid_2d);
  const tm_pointreal_t corner{0, 0}, far{200000, 150000};
  INTEGER16 cid;
  tm_grid_real(&corner, &far, 5000, 5000, true, true, &cid, &box, &st);
  done(fx.grid);
  done(page);

  // The symbol: a body of a box, a stub and its model name; three pins.
  INTEGER16 syms = open_new(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  tm_string_record_t spath = rec("/lib/nand2/symbol.tm_3");
  fx.symbol = create(tm_type_symbol);
  tm_symbol(&spath, &cid, &st);
  fx.body = open_new(tm_type_body, {0, 0}, tm_body);
  INTEGER16 g = open_new(tm_type_graphics, {0, 0}, tm_graphics);
  rect({0, 0}, {20000, 20000}, 5, false);
  line({20000, 10000}, {25000, 10000}, 5, 1);
  arc({4000, 16000}, {12000, 16000}, {8000, 12000}, 4);
  done(g);
  INTEGER16 pf = open_new(tm_type_property_family, {0, 0}, tm_property_family);
  prop("MODEL", "NAND", {3000, 9000}, 0, 3000, 6);
  done(pf);
  done(fx.body);
  INTEGER16 pins = open_new(tm_type_pin_family, {0, 0}, tm_pin_family);
  const tm_pointreal_t at_pin[3] = {{0, 5000}, {0, 15000}, {25000, 10000}};
  const char* pin_name[3] = {"A", "B", "Y"};
  for (int p = 0; p < 3; ++p) {
    fx.pins[p] = open_new(tm_type_pin, at_pin[p], tm_pin);
    prop("PIN", pin_name[p], {p == 2 ? -4000 : 1500, -500}, 0, 2500, 4);
    done(fx.pins[p]);
  }
  done(pins);
  done(fx.symbol);
  done(syms);

  // The frame: border, title block, and one of each drawn primitive.
  fx.frames = open_new(tm_type_frame_family, {0, 0}, tm_frame_family);
  fx.frame = open_new(tm_type_frame, {0, 0}, tm_frame);
  g = open_new(tm_type_graphics, {0, 0}, tm_graphics);
  rect({2000, 2000}, {198000, 148000}, 7, false);
  rect({150000, 130000}, {196000, 146000}, 3, true);
  polyline({{110000, 20000}, {120000, 40000}, {130000, 20000}, {140000, 40000}}, 4, 1, false);
  polyline({{150000, 20000}, {160000, 35000}, {170000, 20000}, {180000, 35000}}, 6, 2, true);
  arc({20000, 130000}, {40000, 130000}, {30000, 120000}, 5);
  circle({60000, 130000}, 8000, 1);
  circle({80000, 130000}, 1000, 1);
  line({100000, 120000}, {140000, 140000}, 4, 5);
  line({100000, 110000}, {140000, 110000}, 5, 1, 2);
  line({20000, 20000}, {60000, 20000}, 1, 3);
  done(g);
  pf = open_new(tm_type_property_family, {0, 0}, tm_property_family);
  prop("TITLE", "ADDER SHEET", {152000, 141000}, 0, 5000, 7);
  prop("NOTE", "UP", {190000, 60000}, 1, 4000, 6);
  prop("NOTE", "DOWN", {194000, 60000}, 3, 4000, 6);
  done(pf);
  done(fx.frame);
  done(fx.frames);

  fx.insts = open_new(tm_type_instance_family, {0, 0}, tm_instance_family);
  done(fx.insts);
  fx.nets = open_new(tm_type_net_family, {0, 0}, tm_net_family);
  done(fx.nets);
  fx.verts = open_new(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  done(fx.verts);
  done(fx.main);

  instance({40000, 50000}, 0, false, "U1", 0);
  instance({110000, 70000}, 1, true, "U2", 1);
  instance({170000, 100000}, 2, false, "U3", 2);
  tm_set_object_selected(1, fx.inst[2], true, &st);

  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(1, &h, &st);
  h->U1.dot_width = 1000;

  // A named net from U1's output to a junction, branching twice.
  INTEGER16 v1 = vertex({85000, 60000}, true);
  INTEGER16 v2 = vertex({85000, 90000}, false);
  INTEGER16 v3 = vertex({100000, 60000}, false);
  INTEGER16 n2 = net({{fx.ppf[0][2], v1}, {v1, v2}, {v1, v3}}, 3, 3, 0, "N1", {70000, 57000});
  // One segment from U1's first input to a vertex, no NET property: the
  // unconnected-pin mark at the pin.
  INTEGER16 v4 = vertex({20000, 55000}, false);
  net({{fx.ppf[0][0], v4}}, 6, 1, 0, "!loose", {20000, 52000});
  // One segment from a vertex to U3's first input, no NET property: no
  // mark, the first end being no pin and the mark never at the second.
  INTEGER16 v11 = vertex({150000, 120000}, false);
  net({{v11, fx.ppf[2][0]}}, 6, 1, 0, nullptr, {});
  // A selected net: selection colour, dash style 3.
  INTEGER16 v5 = vertex({30000, 95000}, false);
  INTEGER16 v6 = vertex({70000, 95000}, false);
  INTEGER16 v7 = vertex({70000, 110000}, false);
  INTEGER16 n4 = net({{v5, v6}, {v6, v7}}, 4, 1, 0, nullptr, {});
  tm_set_object_selected(1, n4, true, &st);
  // A net with one selected end: the selected-end mark there; a vertical
  // segment of width 4.
  INTEGER16 v8 = vertex({120000, 100000}, false);
  INTEGER16 v9 = vertex({160000, 100000}, true);
  INTEGER16 v10 = vertex({160000, 80000}, false);
  net({{v8, v9}, {v9, v10}}, 5, 4, 0, "NET", {125000, 97000});
  tm_set_object_selected(1, v8, true, &st);
  // A probe label on the first net.
  probe.vertex = v2;
  tm_copy_const("CLK", &probe.name);
  reinterpret_cast<tm_object_net_rec_t*>(obj(n2))->ptrto_probe = &probe;

  tm_vext.base_point = {100000, 75000};
}

// One placed instance as the sheet editor draws it: the symbol's body and
// pins through the instance, its pin-property families and body properties.
void draw_instance(INTEGER16 inst, int k, bool disp_on) {
  const bool sel = (obj(inst)->status & tm_status_selected) != 0;
  tm_display_object(1, fx.body, inst, true, disp_on, sel, &st);
  for (int p = 0; p < 3; ++p) {
    const bool psel = (obj(fx.ppf[k][p])->status & tm_status_selected) != 0;
    tm_display_object(1, fx.pins[p], inst, true, disp_on, psel, &st);
    tm_display_object(1, fx.ppf[k][p], inst, true, disp_on, psel, &st);
  }
  tm_display_object(1, fx.bpf[k], inst, true, disp_on, false, &st);
}

void redraw(bool disp_on) {
  tm_display_prim(1, fx.grid, 0, disp_on, false, &st);
  tm_display_object(1, fx.frame, 0, true, disp_on, false, &st);
  for (int k = 0; k < 3; ++k) draw_instance(fx.inst[k], k, disp_on);
  for (int n = 0; n < fx.n_nets; ++n) tm_display_net(1, fx.net_ids[n], disp_on, &st);
  tm_display_half_cross(&tm_vext.base_point, &st);
}

// The sheet editor's page fit: the page fitted to the main object with the
// drawing off, then the grid's visibility for that window.
void fit_to_sheet() {
  tm_vext.display_on = false;
  tm_display_object(1, fx.main, 0, false, true, false, &st);
  tm_vext.display_on = true;
}

void print_page() {
  const tm_boundsreal_t& w = tm_vext.curdarea_bounds_part[0];
  printf("scale %d window %d %d %d %d grid %s\n", tm_vext.curdarea_object_scale[0], w.xmin, w.ymin,
         w.xmax, w.ymax, (obj(fx.grid)->status & tm_status_unvisible) ? "hidden" : "shown");
}

bool write_page(const std::string& out) {
  XSync(tm_vext.dpy, False);
  XImage* img =
      XGetImage(tm_vext.dpy, *tm_vext.curdrareapixmap, 0, 0, page_w, page_h, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  static const uint8_t palette[8][3] = {{0, 0, 0},     {255, 0, 0},    {0, 255, 0},
                                        {0, 0, 255},   {0, 255, 255},  {255, 255, 0},
                                        {255, 0, 255}, {255, 255, 255}};
  tmpng::Image pi;
  pi.width = page_w;
  pi.height = page_h;
  pi.rgb.resize(static_cast<size_t>(page_w * page_h * 3));
  int unknown = 0;
  for (int y = 0; y < page_h; ++y) {
    for (int x = 0; x < page_w; ++x) {
      const unsigned long px = XGetPixel(img, x, y);
      const uint8_t* c = nullptr;
      for (int k = 0; k < 8 && c == nullptr; ++k)
        if (tm_vext.colorrec[k].pixel == px) c = palette[k];
      static const uint8_t grey[3] = {128, 128, 128};
      if (c == nullptr) {
        c = grey;
        ++unknown;
      }
      uint8_t* d = &pi.rgb[static_cast<size_t>((y * page_w + x) * 3)];
      d[0] = c[0];
      d[1] = c[1];
      d[2] = c[2];
    }
  }
  XDestroyImage(img);
  printf("unknown pixels %d\n", unknown);
  return tmpng::write_png(out, pi);
}

// Small objects at scale 1 from the origin: the bands of wide lines and
// segments, a line and a segment of zero length, a filled rectangle. Prints
// the region (0, 0)-(90, 40), one character a pixel.
void draw_bands() {
  reopen(fx.frames);
  INTEGER16 fr = open_new(tm_type_frame, {0, 0}, tm_frame);
  INTEGER16 g = open_new(tm_type_graphics, {0, 0}, tm_graphics);
  line({10, 10}, {40, 10}, 1, 3);  // rows 11 to 13
  line({60, 10}, {60, 10}, 1, 3);  // nothing
  line({10, 20}, {40, 20}, 6, 1);  // row 20
  // Its ends 40000 pixels apart (each clamped at 20000): rows 36 to 38.
  line({-30000, 35}, {30000, 35}, 2, 3);
  {
    INTEGER16 id = create(tm_type_rectangle_2d), cid;
    const tm_pointreal_t a{70, 5}, b{80, 15};
    tm_rectangle_2dreal(0, 5, &a, &b, true, 3, &cid, &box, &st);  // filled in yellow
    done(id);
  }
  done(g);
  INTEGER16 pf = open_new(tm_type_property_family, {0, 0}, tm_property_family);
  done(pf);
  done(fr);
  done(fx.frames);
  const INTEGER16 v1 = vertex({10, 30}, false), v2 = vertex({40, 30}, false);
  const INTEGER16 v3 = vertex({60, 30}, false);
  const INTEGER16 n1 = net({{v1, v2}, {v2, v1}}, 3, 3, 0, nullptr, {});  // rows 29 to 31
  const INTEGER16 n2 = net({{v3, v3}, {v3, v3}}, 4, 3, 0, nullptr, {});  // x 59 to 61

  tm_vext.curdarea_object_scale[0] = 1;
  tm_vext.curdarea_bounds_part[0] = {0, 0, page_w, page_h};
  tm_display_object(1, fr, 0, true, true, false, &st);
  tm_display_net(1, n1, true, &st);
  tm_display_net(1, n2, true, &st);
  XSync(tm_vext.dpy, False);
  XImage* img = XGetImage(tm_vext.dpy, *tm_vext.curdrareapixmap, 0, 0, 90, 40, AllPlanes, ZPixmap);
  static const char letters[8] = {'.', 'r', 'g', 'b', 'c', 'y', 'm', '#'};
  printf("dump\n");
  for (int y = 0; y < 40; ++y) {
    std::string row;
    for (int x = 0; x < 90; ++x) {
      const unsigned long px = XGetPixel(img, x, y);
      char c = '?';
      for (int k = 0; k < 8; ++k)
        if (tm_vext.colorrec[k].pixel == px) c = letters[k];
      row += c;
    }
    printf("| %s\n", row.c_str());
  }
  XDestroyImage(img);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s DIR SCENARIO OUT.png\n", argv[0]);
    return 2;
  }
  tm_store_arg(argc, argv);
  tm_vext.argc_main = argc;
  tm_vext.argv_main = argv;
  tm_vext.debugfile = fopen((std::string(argv[1]) + "/debug_draw").c_str(), "w");
  const std::string scenario = argv[2];

  tm_point16_t size{0, 0};
  INTEGER32 nplanes = 0;
  tm_init("tdraw", &size, &nplanes, status);
  // A page of a fixed size inside the backing pixmap.
  tm_vext.curdarea_pixel_bounds = {0, 0, page_w, page_h};
  tm_vext.bitmap_size = {0, 0, page_w, page_h};
  tm_vext.numpage = 0;
  tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  tm_vext.display_on = true;
  if (scenario == "view") {
    if (argc < 7) {
      fprintf(stderr, "usage: %s DIR view OUT.png SCALE X Y\n", argv[0]);
      return 2;
    }
    tm_string_record_t d = rec(argv[1]), type = rec("sheet");
    tm_file_index_t f = 0;
    tm_file_open(&d, &type, &f, &st);
    if (st.all != tm_operation_ok || f == 0) {
      fprintf(stderr, "cannot open %s\n", argv[1]);
      return 1;
    }
    tm_vext.file_id_edit = f;
    tm_clear_darea(status);
    const INTEGER32 scale = atoi(argv[4]), x0 = atoi(argv[5]), y0 = atoi(argv[6]);
    tm_vext.curdarea_object_scale[0] = scale;
    tm_vext.curdarea_bounds_part[0] = {x0, y0, x0 + page_w * scale, y0 + page_h * scale};
    kv_display_all_frame(f, true, true, &st);
    kv_display_all_inst(f, true, true, &st);
    kv_display_all_net(f, true, true, &st);
    const INTEGER16 n = tm_header_id_max(f, &st);
    INTEGER16 fam = 0, net = 0;
    for (kv_inq_first_net_id(f, &fam, &net, &st); net >= 1 && net <= n;
         kv_inq_next_net_id(f, &net, &st)) {
      if (tm_object_deleted(f, net, &st)) continue;
      INTEGER16 seg = 0;
      for (tm_inq_first_net_segment_id(f, net, &seg, &st); seg >= 1 && seg <= n;
           tm_inq_next_net_segment_id(f, &seg, &st)) {
        if (tm_object_deleted(f, seg, &st)) continue;
        const auto* sr = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(f, seg, &st));
        tm_pointreal_t e1 = tm_segment_end(f, sr->vertex1, &st).point;
        tm_pointreal_t e2 = tm_segment_end(f, sr->vertex2, &st).point;
        tm_point16_t p1, p2;
        tm_darea_pt_real_to_pixel(&e1, &p1, &st);
        tm_darea_pt_real_to_pixel(&e2, &p2, &st);
        if (p1.x == p2.x && p1.y == p2.y) printf("point %d %d\n", p1.x, p1.y);
      }
    }
    const bool ok = write_page(argv[3]);
    printf("%s\n", ok ? "written" : "not written");
    fflush(stdout);
    _exit(ok ? 0 : 1);
  }
  build_fixture();
  tm_vext.file_id_edit = 1;
  tm_clear_darea(status);

  if (scenario == "sheet") {
    fit_to_sheet();
    print_page();
    redraw(true);
  } else if (scenario == "picture") {
    tm_display_picture_all(1);
    print_page();
  } else if (scenario == "erase") {
    fit_to_sheet();
    redraw(true);
    redraw(false);
  } else if (scenario == "area") {
    tm_display_picture_area(1, {30000, 40000}, {110000, 100000});
    print_page();
  } else if (scenario == "sheetwalk") {
    // The same redraw through the core's sheet walks, which draw on the page
    // through the hooks the main window installs.
    fit_to_sheet();
    tm_display_prim(1, fx.grid, 0, true, false, &st);
    kv_display_all_frame(1, true, true, &st);
    kv_display_all_inst(1, true, true, &st);
    kv_display_all_net(1, true, true, &st);
    tm_display_half_cross(&tm_vext.base_point, &st);
  } else if (scenario == "bands") {
    draw_bands();
  } else {
    fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  printf("displayed %d file_id_edit %d\n",
         static_cast<int>(tm_vext.filear[0].start_buf_ptr->U1.displayed), tm_vext.file_id_edit);
  const bool ok = write_page(argv[3]);
  printf("%s\n", ok ? "written" : "not written");
  fflush(stdout);
  if (tm_vext.debugfile != nullptr) fclose(tm_vext.debugfile);
  // Design records live until the process ends: leave without the exit-time
  // leak report of the sanitizers.
  _exit(ok ? 0 : 1);
}
