// Plot files in PCL 5 with HP-GL/2: the set-up and the epilogue byte for
// byte, each writer's commands on small sheets built in memory, the sheet
// plot of frames, instances and nets, the mended faults (a sheet of nets
// only, pages past 21474836 units, vertices met by a whole-file walk), and the
// plot read by hp2xx.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport.h"
#include "tm_objects_test_util.h"
#include "tm_navigation.h"
#include "tm_plot.h"

namespace {

using tmobj::close_obj;
using tmobj::make_open;
using tmobj::reopen;

const std::string setup_plain =
    "\x1b"
    "E\n\x1b%0B\nIN;\nIP0,0,7920,10920;\nSC0,1980,0,2730;\nSP1;\nPW 0.4;\n";
const std::string setup_rotated =
    "\x1b"
    "E\n\x1b%0B\nIN;\nRO90;\nIP0,0,10920,7920;\nSC0,2730,0,1980;\nSP1;\nPW 0.4;\n";
const std::string epilogue = "\x1b%0A\n";

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// A sheet: main / page / grid (the page size); symbol, frame, instance, net
// and vertex families, each closed, to be reopened by the builders below.
struct Sheet {
  INTEGER16 main = 0, syms = 0, frames = 0, insts = 0, nets = 0, verts = 0;
};

tm_boundsreal_t box;
STATUS_T st{};

Sheet new_sheet(tm_pointreal_t page) {
  tmobj::fresh_toolkit();
  tm_vext.lpplot_scale = 1;
  Sheet s;
  s.main = make_open(tm_type_main, {0, 0}, tm_main);
  INTEGER16 pg = make_open(tm_type_page, {0, 0}, tm_page);
  tmdesign::add_grid(page);
  close_obj(pg);
  s.syms = make_open(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  close_obj(s.syms);
  s.frames = make_open(tm_type_frame_family, {0, 0}, tm_frame_family);
  close_obj(s.frames);
  s.insts = make_open(tm_type_instance_family, {0, 0}, tm_instance_family);
  close_obj(s.insts);
  s.nets = make_open(tm_type_net_family, {0, 0}, tm_net_family);
  close_obj(s.nets);
  s.verts = make_open(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  close_obj(s.verts);
  close_obj(s.main);
  return s;
}

INTEGER16 create(INTEGER16 type) {
  INTEGER16 id = 0;
  tm_object_create(1, type, {0, 0}, &id, &st);
  return id;
}

INTEGER16 line(tm_pointreal_t a, tm_pointreal_t b, int8_t width) {
  INTEGER16 id = create(tm_type_line_2d), cid;
  tm_line_2dreal(0, 3, width, &a, &b, &cid, &box, &st);
  close_obj(id);
  return id;
}

INTEGER16 circle(tm_pointreal_t c, INTEGER32 r) {
  INTEGER16 id = create(tm_type_circle_2d), cid;
  tm_circle_real(0, 4, 0, &c, r, &cid, &box, &st);
  close_obj(id);
  return id;
}

INTEGER16 rectangle(tm_pointreal_t a, tm_pointreal_t b, bool filled) {
  INTEGER16 id = create(tm_type_rectangle_2d), cid;
  tm_rectangle_2dreal(0, 5, &a, &b, filled, 3, &cid, &box, &st);
  close_obj(id);
  return id;
}

INTEGER16 arc(tm_pointreal_t at, INTEGER32 rad, INTEGER32 a1, INTEGER32 a2) {
  INTEGER16 id = create(tm_type_arc3p_2d), cid;
  const tm_pointreal_t p2{at.x + 20000, at.y}, p3{at.x + 10000, at.y + 10000};
  tm_arc3p_2dreal(0, 6, &at, &p2, &p3, &cid, &box, &st);
  auto* r = reinterpret_cast<tm_object_arc_rec_t*>(tmobj::obj(id));
  r->center = {0, 0};
  r->rad = rad;
  r->angle1 = a1;
  r->angle2 = a2;
  close_obj(id);
  return id;
}

INTEGER16 property(const char* name, const char* value, tm_pointreal_t at, INTEGER16 rotate,
                   INTEGER32 height) {
  tm_string_record_t n = tmtest::rec(name), v = tmtest::rec(value);
  INTEGER16 id = create(tm_type_property_2d), cid;
  tm_property_2dreal(&n, &v, false, true, rotate, height, 5, at, &cid, &box, &st);
  close_obj(id);
  return id;
}

// A frame at the origin whose graphics object receives what `fill` makes.
template <typename F>
INTEGER16 frame(const Sheet& s, F fill) {
  reopen(s.frames);
  INTEGER16 fr = make_open(tm_type_frame, {0, 0}, tm_frame);
  INTEGER16 g = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  fill();
  close_obj(g);
  INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  close_obj(pf);
  close_obj(fr);
  close_obj(s.frames);
  return fr;
}

INTEGER16 vertex(const Sheet& s, tm_pointreal_t at, bool dotted) {
  reopen(s.verts);
  INTEGER16 id = create(tm_type_vertex_2d), cid;
  tm_vertex_2dreal(at, &cid, &box, &st);
  reinterpret_cast<tm_object_vertex_rec_t*>(tmobj::obj(id))->dotted = dotted;
  close_obj(id);
  close_obj(s.verts);
  return id;
}

// A net of one segment between two objects (vertices or pin-property
// families), with a property NAME.
INTEGER16 net(const Sheet& s, INTEGER16 v1, INTEGER16 v2, int8_t width) {
  reopen(s.nets);
  INTEGER16 n = make_open(tm_type_net, {0, 0}, tm_net);
  INTEGER16 g = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  INTEGER16 seg = create(tm_type_segment), cid;
  tm_segment(0, 3, width, v1, v2, &cid, &box, &st);
  close_obj(seg);
  close_obj(g);
  INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  close_obj(pf);
  close_obj(n);
  close_obj(s.nets);
  return n;
}

class Plot : public ::testing::Test {
 protected:
  void TearDown() override { tm_plotfile_end(); }
  tm_string_record_t path() { return tmtest::rec(dir_.file("plot")); }
  std::string contents() { return testsupport::read_file(dir_.file("plot")); }

  // Plots one object of slot 1 and returns the whole file.
  std::string plot_object(INTEGER16 id, bool rotate = false) {
    bool scaling_done = false, ok = true;
    tm_plotfile_object(path(), 1, id, 0, rotate, &scaling_done, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(scaling_done);
    tm_plotfile_end();
    return contents();
  }

  // The sheet plot in its calling order.
  std::string plot_sheet(bool rotate = false) {
    bool scaling_done = false, ok = true;
    kv_plotfile_all_frame(1, path(), rotate, &scaling_done, &ok);
    if (ok) kv_plotfile_all_inst(1, path(), rotate, &scaling_done, &ok);
    if (ok) kv_plotfile_all_net(1, path(), rotate, &scaling_done, &ok);
    if (ok) tm_plotfile_end();
    return contents();
  }

  testsupport::TempDir dir_{"tm-plot"};
};

TEST_F(Plot, SetUpScaleAndEpilogue) {
  Sheet s = new_sheet({100000, 80000});
  INTEGER16 fr = frame(s, [] { circle({50000, 40000}, 5302); });
  // f = max(1000000 div 198, 800000 div 273) = 5050, plus 5050 div 20: 5302.
  EXPECT_EQ(plot_object(fr), setup_plain + "PU943,754;\nPD943,754;\nCI100;\n" + epilogue);
  EXPECT_EQ(tm_vext.lpplot_scale, 5302);
  EXPECT_EQ(tm_fplo, nullptr);
  // Rotated: f = max(1000000 div 273, 800000 div 198) = 4040, plus 202.
  EXPECT_EQ(plot_object(fr, true), setup_rotated + "PU1178,942;\nPD1178,942;\nCI124;\n" + epilogue);
  EXPECT_EQ(tm_vext.lpplot_scale, 4242);
}

TEST_F(Plot, LinesAndTheirPenWidths) {
  Sheet s = new_sheet({100000, 80000});
  struct Case {
    tm_pointreal_t b;
    int8_t width;
    std::string out;
  };
  const Case cases[] = {
      // Long and horizontal, width 3: pen 1.2, both Y lowered by 1.
      {{60000, 20000}, 3, "PW 1.2;\nPU188,1130;\nPD1131,1130;\nPW 0.4;\n"},
      // Shorter than 5 widths (10 user units < 15): thin.
      {{10500, 20000}, 3, "PU188,1131;\nPD198,1131;\n"},
      // Width 30: no blank after PW.
      {{60000, 20000}, 30, "PW12.0;\nPU188,1116;\nPD1131,1116;\nPW 0.4;\n"},
      // Steep: shifted in X; width 4 grows by 4 * 94 * 4 div (943 * 10) = 0.
      {{15000, 70000}, 4, "PW 1.6;\nPU186,1131;\nPD280,188;\nPW 0.4;\n"},
      {{60000, 20000}, 1, "PU188,1131;\nPD1131,1131;\n"},
  };
  for (const Case& c : cases) {
    INTEGER16 fr = frame(s, [&] { line({10000, 20000}, c.b, c.width); });
    EXPECT_EQ(plot_object(fr), setup_plain + c.out + epilogue) << int{c.width};
  }
}

TEST_F(Plot, ArcsStartPointAndSweep) {
  Sheet s = new_sheet({100000, 80000});
  struct Case {
    INTEGER32 sweep;  // degrees
    INTEGER32 written;
  };
  for (const Case& c : {Case{400, 40}, Case{-400, -40}, Case{720, 0}, Case{360, 360}}) {
    // Radius 100 user units, start 30 degrees: centre + (87, 50).
    INTEGER16 fr = frame(s, [&] { arc({50000, 40000}, 5302, 30 * 64, (30 + c.sweep) * 64); });
    EXPECT_EQ(plot_object(fr), setup_plain + "PU1030,804;\nPD1030,804;\nAA943,754," +
                                   std::to_string(c.written) + ",10;\n" + epilogue)
        << c.sweep;
  }
}

TEST_F(Plot, PropertyDirectionAndSize) {
  Sheet s = new_sheet({100000, 80000});
  struct Case {
    INTEGER16 rotate;
    INTEGER32 height;
    std::string head;
  };
  const Case cases[] = {
      {0, 26510, "DI1,0;\nSI 3.846, 5.000;\n"},  // 5.0 cm at f = 5302
      {2, 26510, "DI1,0;\nSI 3.846, 5.000;\n"},
      {1, 26510, "DI0, 1;\nSI 3.846, 5.000;\n"},
      {3, 26510, "DI0,-1;\nSI 3.846, 5.000;\n"},
      {0, 60, "DI1,0;\nSI0.013,0.010;\n"},
      {0, 100000, "DI1,0;\nSI13,10;\n"},
      // The width h / 1.3 is divided in double precision: 3.9524999 (a
      // single-precision 1.3 would print 3.953).
      {0, 27243, "DI1,0;\nSI 3.952, 5.138;\n"},
  };
  for (const Case& c : cases) {
    INTEGER16 fr = frame(s, [&] { property("NAME", "R12", {50000, 40000}, c.rotate, c.height); });
    EXPECT_EQ(plot_object(fr), setup_plain + c.head + "PU943,754;\nLBR12\x03;\n" + epilogue)
        << c.rotate << " " << c.height;
  }
}

TEST_F(Plot, RectanglesGridAndFill) {
  Sheet s = new_sheet({100000, 80000});
  // Corners beyond 32767 design units: the outline closes at its start.
  for (bool filled : {false, true}) {
    INTEGER16 fr = frame(s, [&] { rectangle({40000, 40000}, {90000, 70000}, filled); });
    EXPECT_EQ(
        plot_object(fr),
        setup_plain + "PU754,754;\nPD1697,754;\nPD1697,188;\nPD754,188;\nPD754,754;\n" + epilogue);
  }
  // The page object holds only the grid, which writes nothing.
  const INTEGER16 page = tmobj::obj(s.main)->child1;
  EXPECT_EQ(plot_object(page), setup_plain + epilogue);
}

TEST_F(Plot, LargePagesDoNotOverflow) {
  // x * 100 exceeds 32 bits here: f = 2525252 + 126262.
  Sheet s = new_sheet({50000000, 40000000});
  INTEGER16 fr = frame(s, [] { circle({25000000, 20000000}, 2651514); });
  EXPECT_EQ(plot_object(fr), setup_plain + "PU942,754;\nPD942,754;\nCI100;\n" + epilogue);
  EXPECT_EQ(tm_vext.lpplot_scale, 2651514);
}

// A fatal stop while plotting leaves the plot file that was there before it,
// and no temporary file.
TEST_F(Plot, PageTooBigEndsAfterTheSetUp) {
  Sheet s = new_sheet({50000, 100000001});
  INTEGER16 fr = frame(s, [] { circle({5000, 5000}, 1000); });
  const std::string p = dir_.file("plot");
  testsupport::write_file(p, "an earlier plot");
  tmobj::Death d = tmobj::die([&] {
    bool scaling_done = false, ok = true;
    tm_plotfile_object(tmtest::rec(p), 1, fr, 0, false, &scaling_done, &ok);
  });
  EXPECT_EQ(contents(), "an earlier plot");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"plot"});
  EXPECT_NE(d.log.find(" tm_plotfile_object  :  too big page : 50000  100000001  1000\n"),
            std::string::npos)
      << d.log;
  EXPECT_NE(d.out.find(tmobj::fatal(43)), std::string::npos);
}

TEST_F(Plot, FileThatCannotBeOpened) {
  Sheet s = new_sheet({100000, 80000});
  frame(s, [] { circle({5000, 5000}, 1000); });
  frame(s, [] { circle({5000, 5000}, 1000); });
  const std::string bad = dir_.file("missing/plot");
  bool scaling_done = false, ok = true;
  tm_vext.num_errors = 0;
  kv_plotfile_all_frame(1, tmtest::rec(bad), false, &scaling_done, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(scaling_done);
  EXPECT_EQ(tm_vext.num_errors, 1);  // one attempt: no further frame is tried
  EXPECT_EQ(tm_fplo, nullptr);
  EXPECT_FALSE(testsupport::file_exists(bad));
}

TEST_F(Plot, SheetOfNetsOnlyOpensThePlot) {
  Sheet s = new_sheet({100000, 80000});
  tmobj::header().dot_width = 1000;
  INTEGER16 v1 = vertex(s, {10000, 20000}, true);
  INTEGER16 v2 = vertex(s, {10500, 20000}, false);
  net(s, v1, v2, 3);
  // A dot of side 2000 at the first end; the short segment keeps its width.
  EXPECT_EQ(plot_sheet(), setup_plain + "PU169,1150;\nRA207,1112;\n" +
                              "PW 1.2;\nPU188,1130;\nPD198,1130;\nPW 0.4;\n" + epilogue);
}

TEST_F(Plot, EmptySheetWritesNoFile) {
  new_sheet({100000, 80000});
  plot_sheet();
  EXPECT_FALSE(testsupport::file_exists(dir_.file("plot")));
}

// A symbol with a body line and one pin; an instance of it rotated by one
// quarter turn and mirrored, with a body property and its pin.
struct Placed {
  Sheet s;
  INTEGER16 symbol = 0, inst = 0;
};

Placed placed_sheet(INTEGER16 rotate, bool fliph) {
  Placed p;
  p.s = new_sheet({100000, 80000});
  reopen(p.s.syms);
  tm_string_record_t path = tmtest::rec("/lib/inv/symbol.tm_3");
  INTEGER16 cid;
  tm_object_create(1, tm_type_symbol, {0, 0}, &p.symbol, &st);
  tm_symbol(&path, &cid, &st);
  INTEGER16 body = make_open(tm_type_body, {0, 0}, tm_body);
  INTEGER16 g = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  line({0, 0}, {10000, 0}, 1);
  close_obj(g);
  INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  close_obj(pf);
  close_obj(body);
  INTEGER16 pins = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  INTEGER16 pin = make_open(tm_type_pin, {-5000, 0}, tm_pin);
  close_obj(pin);
  close_obj(pins);
  close_obj(p.symbol);
  close_obj(p.s.syms);

  reopen(p.s.insts);
  tm_object_create(1, tm_type_instance, {50000, 40000}, &p.inst, &st);
  tm_instance(p.symbol, rotate, fliph, &cid, &st);
  INTEGER16 bpf = make_open(tm_type_bodpropfam, {0, 0}, tm_bodpropfam);
  property("INST", "U1", {0, -5000}, 0, 26510);
  close_obj(bpf);
  INTEGER16 ipins = make_open(tm_type_pin_family, {0, 0}, tm_pin_family);
  INTEGER16 ppf = make_open(tm_type_pinpropfam, {-5000, 0}, tm_pinpropfam);
  close_obj(ppf);
  close_obj(ipins);
  close_obj(p.inst);
  close_obj(p.s.insts);
  return p;
}

TEST_F(Plot, InstanceSeenThroughItsTransform) {
  placed_sheet(1, true);
  tm_vext.dim_pin = 1000;
  const std::string out = plot_sheet();
  // The body line (0,0)-(10000,0) turned by rotate 1 and mirrored runs from
  // the instance origin to (50000, 50000): X 943, Y 754 down to 565.
  EXPECT_NE(out.find("PU943,754;\nPD943,565;\n"), std::string::npos) << out;
  // The property under rotate 1 with the mirror: direction 3.
  EXPECT_NE(out.find("DI0,-1;\n"), std::string::npos) << out;
  // The pin's diamond at the origin plus (0, -5000) turned: (50000, 35000).
  EXPECT_NE(out.find("PU943,867;\nPD961,848;\nPD943,829;\nPD924,848;\nPD943,867;\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.rfind(epilogue), out.size() - epilogue.size());
}

// The sheet plot walks the families and the pins with the sheet iterators:
// their own debug-log lines and fatal statuses.
TEST_F(Plot, SheetPlotWalksWithTheSheetIterators) {
  {
    // A main object without a frame family.
    tmobj::fresh_toolkit();
    INTEGER16 m = make_open(tm_type_main, {0, 0}, tm_main);
    INTEGER16 v = make_open(tm_type_vertex_family, {0, 0}, tm_vertex_family);
    close_obj(v);
    close_obj(m);
    tmobj::Death d = tmobj::die([&] { plot_sheet(); });
    EXPECT_NE(d.log.find("  KV_INQ_FIRST_FRAME_ID  : fam_frame_id             0\n"),
              std::string::npos)
        << d.log;
    EXPECT_NE(d.out.find(tmobj::fatal(43)), std::string::npos) << d.out;
  }
  {
    // A deleted pin-property family of a live instance: the pin walk refuses it.
    Placed p = placed_sheet(0, false);
    INTEGER16 bpf, ipins;
    kv_inq_inst_child_id(1, p.inst, &bpf, &ipins, &st);
    tmobj::obj(tmobj::obj(ipins)->child1)->status |= tm_status_deleted;
    tmobj::Death d = tmobj::die([&] { plot_sheet(); });
    EXPECT_NE(d.log.find(" KV_INQ_INST_FIRST_PIN_ID :  child_i : deleted \n"), std::string::npos)
        << d.log;
    EXPECT_NE(d.out.find(tmobj::fatal(19)), std::string::npos) << d.out;
  }
}

TEST_F(Plot, TwoFramesRotatedWriteTheSetUpOnce) {
  Sheet s = new_sheet({100000, 80000});
  frame(s, [] { circle({5000, 5000}, 1000); });
  frame(s, [] { circle({9000, 5000}, 1000); });
  const std::string out = plot_sheet(true);
  EXPECT_EQ(count(out, "RO90;"), 1u);
  EXPECT_EQ(count(out, "IN;"), 1u);
  EXPECT_EQ(count(out, "CI"), 2u);
  EXPECT_EQ(out.rfind(setup_rotated, 0), 0u);
}

TEST_F(Plot, WholeFileWalkPassesOverVertices) {
  Sheet s = new_sheet({100000, 80000});
  INTEGER16 v1 = vertex(s, {10000, 20000}, false);
  INTEGER16 v2 = vertex(s, {60000, 20000}, false);
  net(s, v1, v2, 1);
  frame(s, [] { circle({50000, 40000}, 5302); });
  const std::string out = plot_object(s.main);
  EXPECT_EQ(out, setup_plain + "PU943,754;\nPD943,754;\nCI100;\n" + "PU188,1131;\nPD1131,1131;\n" +
                     epilogue);
}

// The plot read by an independent reader: hp2xx renders the HP-GL/2 part
// (the PCL envelope stripped) to a PNG.
TEST_F(Plot, Hp2xxReadsThePlot) {
  Placed p = placed_sheet(0, false);
  frame(p.s, [] {
    rectangle({2000, 2000}, {98000, 78000}, false);
    circle({80000, 60000}, 8000);
    arc({30000, 60000}, 8000, 0, 180 * 64);
    line({60000, 10000}, {90000, 30000}, 5);
    property("TITLE", "VELUMORA", {10000, 10000}, 0, 4000);
  });
  INTEGER16 v1 = vertex(p.s, {20000, 40000}, true);
  INTEGER16 v2 = vertex(p.s, {45000, 40000}, false);
  net(p.s, v1, v2, 1);
  tmobj::header().dot_width = 700;
  const std::string out = plot_sheet();
  ASSERT_EQ(out.rfind(setup_plain, 0), 0u);
  ASSERT_EQ(out.rfind(epilogue), out.size() - epilogue.size());
  // Keep the HP-GL/2 lines: from "IN;" up to the epilogue.
  const std::string hpgl =
      out.substr(out.find("IN;"), out.size() - epilogue.size() - out.find("IN;"));
  testsupport::write_file(dir_.file("plot.hpgl"), hpgl);
  testsupport::RunResult r = testsupport::run(
      {"hp2xx", "-q", "-m", "png", "-f", dir_.file("plot.png"), dir_.file("plot.hpgl")});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string png = testsupport::read_file(dir_.file("plot.png"));
  ASSERT_GT(png.size(), 100u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  if (const char* keep = getenv("VELUMORA_KEEP_PLOT")) {
    testsupport::write_file(keep, png);
    testsupport::write_file(std::string(keep) + ".pcl", out);
  }
}

}  // namespace
