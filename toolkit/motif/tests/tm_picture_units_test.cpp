// The drawing operations that need no display: the instance offsets, the
// fitting of a page to an object or a rectangle, the grid's visibility rule,
// the pan, and the checks of the drawers and the walk (fatal statuses).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tm_objects_test_util.h"
#include "tm_picture.h"

namespace {

using tmobj::close_obj;
using tmobj::make_open;
using tmobj::reopen;

// Each test builds the same small sheet, calls drawing operations on it and reads the outcome from
// tm_vext, the object records or the output. Fatal paths run as closures through tmobj::die, which
// gives back the output and the debug log to search. Some tests overwrite record fields directly
// to reach values that the sheet was not created with. tm_vext carries settings from one step to
// the next, so the order of steps inside a test matters.
STATUS_T st{};
tm_boundsreal_t box;

struct Small {
  INTEGER16 main = 0, grid = 0, frame = 0, inst = 0, net = 0, vertex = 0, circle = 0, line = 0;
};

// main / page / grid (page 200000 x 150000, step 5000); a frame with a circle
// and a line; an instance; a net of one segment between two vertices.
Small small_sheet(INTEGER16 rotate = 1, bool fliph = true) {
  // The reset comes before the settings below, which describe one open file on page 0 in an area
  // of 800 x 600 pixels; the fit tests derive their scales from that size.
  tmobj::fresh_toolkit();
  tm_vext.num_file_open = 1;
  tm_vext.file_id_edit = 1;
  tm_vext.numpage = 0;
  tm_vext.curdarea_pixel_bounds = {0, 0, 800, 600};
  tm_vext.bitmap_size = {0, 0, 800, 600};
  tm_vext.curdarea_object_scale[0] = 1;
  tm_vext.display_on = true;
  Small s;
  s.main = make_open(tm_type_main, {0, 0}, tm_main);
  INTEGER16 page = make_open(tm_type_page, {0, 0}, tm_page);
  INTEGER16 cid;
  tm_object_create(1, tm_type_grid_2d, {0, 0}, &s.grid, &st);
  const tm_pointreal_t corner{0, 0}, far{200000, 150000};
  tm_grid_real(&corner, &far, 5000, 5000, true, true, &cid, &box, &st);
  close_obj(s.grid);
  close_obj(page);
  INTEGER16 frames = make_open(tm_type_frame_family, {0, 0}, tm_frame_family);
  s.frame = make_open(tm_type_frame, {0, 0}, tm_frame);
  INTEGER16 g = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  tm_object_create(1, tm_type_circle_2d, {0, 0}, &s.circle, &st);
  const tm_pointreal_t c{50000, 50000};
  tm_circle_real(0, 1, 0, &c, 10000, &cid, &box, &st);
  close_obj(s.circle);
  tm_object_create(1, tm_type_line_2d, {0, 0}, &s.line, &st);
  const tm_pointreal_t a{10000, 10000}, b{90000, 10000};
  tm_line_2dreal(0, 1, 2, &a, &b, &cid, &box, &st);
  close_obj(s.line);
  close_obj(g);
  INTEGER16 pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  close_obj(pf);
  close_obj(s.frame);
  close_obj(frames);
  INTEGER16 symfam = make_open(tm_type_symbol_family, {0, 0}, tm_symbol_family);
  INTEGER16 sym = 0;
  tm_string_record_t path = tmtest::rec("/lib/x/symbol.tm_1");
  tm_object_create(1, tm_type_symbol, {0, 0}, &sym, &st);
  tm_symbol(&path, &cid, &st);
  close_obj(sym);
  close_obj(symfam);
  INTEGER16 insts = make_open(tm_type_instance_family, {0, 0}, tm_instance_family);
  tm_object_create(1, tm_type_instance, {100, 200}, &s.inst, &st);
  tm_instance(sym, rotate, fliph, &cid, &st);
  close_obj(s.inst);
  close_obj(insts);
  INTEGER16 verts = make_open(tm_type_vertex_family, {0, 0}, tm_vertex_family);
  // The vertices are made before the net because its segment names them by id. They lie at (10000,
  // 80000) and (30000, 80000).
  INTEGER16 v[2];
  for (int i = 0; i < 2; ++i) {
    tm_object_create(1, tm_type_vertex_2d, {0, 0}, &v[i], &st);
    tm_vertex_2dreal({10000 + 20000 * i, 80000}, &cid, &box, &st);
    close_obj(v[i]);
  }
  s.vertex = v[0];
  close_obj(verts);
  INTEGER16 nets = make_open(tm_type_net_family, {0, 0}, tm_net_family);
  s.net = make_open(tm_type_net, {0, 0}, tm_net);
  g = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  INTEGER16 seg = 0;
  tm_object_create(1, tm_type_segment, {0, 0}, &seg, &st);
  tm_segment(0, 3, 1, v[0], v[1], &cid, &box, &st);
  close_obj(seg);
  close_obj(g);
  pf = make_open(tm_type_property_family, {0, 0}, tm_property_family);
  close_obj(pf);
  close_obj(s.net);
  close_obj(nets);
  close_obj(s.main);
  return s;
}

TEST(InstanceOffsets, TurnAndTurnBack) {
  Small s = small_sheet(1, true);
  tm_pointreal_t out{};
  // Rotation 1 with the flip turns (10, 20) into (20, 10), which is added to the base point: 100 +
  // 20 = 120 and 200 + 10 = 210.
  tm_darea_dpt_obj2d_inst(1, s.inst, {100, 200}, {10, 20}, &out, &st);
  EXPECT_EQ(out.x, 120);
  EXPECT_EQ(out.y, 210);
  tm_find_init_segm_inst(1, s.inst, {20, 10}, &out, &st);
  EXPECT_EQ(out.x, 10);
  EXPECT_EQ(out.y, 20);
  // An id that names no instance leaves the offset unchanged.
  tm_darea_dpt_obj2d_inst(1, s.net, {100, 200}, {10, 20}, &out, &st);
  // The net's id is in range but its type is not an instance, so the offset is added unturned: 100
  // + 10 and 200 + 20.
  EXPECT_EQ(out.x, 110);
  EXPECT_EQ(out.y, 220);
  tm_find_init_segm_inst(1, 0, {7, -3}, &out, &st);
  EXPECT_EQ(out.x, 7);
  EXPECT_EQ(out.y, -3);
  // Every rotation and flip: the second turn undoes the first.
  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(tmobj::obj(s.inst));
  for (int8_t r = 0; r < 4; ++r) {
    for (bool f : {false, true}) {
      inst->rotate = r;
      inst->fliph = f;
      tm_pointreal_t t{}, back{};
      // The parts of (3, 7) are unequal and nonzero, so a swapped axis or a lost sign shows in the
      // eight cases. The zero base point leaves t as the turned offset alone.
      tm_darea_dpt_obj2d_inst(1, s.inst, {0, 0}, {3, 7}, &t, &st);
      tm_find_init_segm_inst(1, s.inst, t, &back, &st);
      EXPECT_EQ(back.x, 3) << int{r} << f;
      EXPECT_EQ(back.y, 7) << int{r} << f;
    }
  }
}

TEST(InstanceOffsets, BadIdAndRotation) {
  Small s = small_sheet();
  tmobj::Death d = tmobj::die([] {
    tm_pointreal_t out;
    // 30000 lies above the highest id of this sheet, so the range check stops the call before the
    // object is looked up.
    tm_darea_dpt_obj2d_inst(1, 30000, {0, 0}, {1, 1}, &out, &st);
  });
  EXPECT_NE(d.log.find(" tm_darea_dpt_obj2d_inst : inst_id :        30000\n"), std::string::npos)
      << d.log;
  EXPECT_NE(d.out.find(tmobj::fatal(43)), std::string::npos);
  // Rotations run from 0 to 3. The id is valid here, so the call gets past the range check to the
  // rotation check.
  reinterpret_cast<tm_object_instance_rec_t*>(tmobj::obj(s.inst))->rotate = 4;
  d = tmobj::die([&] {
    tm_pointreal_t out;
    tm_find_init_segm_inst(1, s.inst, {0, 0}, &out, &st);
  });
  EXPECT_NE(d.log.find(" tm_find_init_segm_inst  ( instanced ) : inst.rotate invalid ?\n"),
            std::string::npos);
  EXPECT_NE(d.out.find(tmobj::fatal(37)), std::string::npos);
}

bool grid_hidden(INTEGER16 grid) {
  return (tmobj::obj(grid)->status & tm_status_unvisible) != 0;
}

TEST(GridVisibility, MoreThanFortyStepsAcrossTheNarrowerSide) {
  Small s = small_sheet();
  auto window = [](INTEGER32 w, INTEGER32 h) {
    tm_vext.curdarea_bounds_part[0] = {1000, 2000, 1000 + w, 2000 + h};
  };
  // 205000 div 5000 is 41 on both sides, one over the limit of 40.
  window(41 * 5000, 41 * 5000);
  tm_set_grid_visibility(1, &st);
  EXPECT_TRUE(grid_hidden(s.grid));
  // The height is now 204999, one unit short of 41 steps. Whole division gives 40, so the grid
  // shows although the width still spans 41.
  window(41 * 5000, 40 * 5000 + 4999);
  tm_set_grid_visibility(1, &st);
  EXPECT_FALSE(grid_hidden(s.grid));
  // Switched off, the grid stays hidden even in a window small enough to show it.
  tm_set_grid_state(1, false, &st);
  tm_set_grid_visibility(1, &st);
  EXPECT_TRUE(grid_hidden(s.grid));
  EXPECT_EQ(tm_vext.cur_file, 1);
  // No file on the page: a warning in the debug log, nothing changed.
  tm_vext.file_id_edit = 0;
  tm_set_grid_state(1, true, &st);
  tm_set_grid_visibility(1, &st);
  EXPECT_TRUE(grid_hidden(s.grid));
}

TEST(GridVisibility, StepBelowOneIsFatal) {
  Small s = small_sheet();
  reinterpret_cast<tm_object_grid_rec_t*>(tmobj::obj(s.grid))->step_point = 0;
  tmobj::Death d = tmobj::die([] { tm_set_grid_visibility(1, &st); });
  EXPECT_NE(d.log.find("tm_set_grid_visibility : grid_step < 1 \n"), std::string::npos);
  EXPECT_NE(d.out.find(tmobj::fatal(44)), std::string::npos);
}

TEST(PageFit, ObjectBoundsAndArea) {
  Small s = small_sheet();
  tm_vext.display_on = false;  // fit only
  // Cleared so that the later check of file_id_edit proves that the call put file 1 on the page.
  tm_vext.file_id_edit = 0;
  tm_display_object(1, s.circle, 0, false, true, false, &st);
  // The circle's stored box is (-10000, -10000, 10000, 10000) around its
  // origin: s = max(20000 div 800, 20000 div 600) = 33, plus 1.
  EXPECT_EQ(tm_vext.curdarea_object_scale[0], 34);
  // A reference, so the later checks through w read the window as the latest call left it.
  const tm_boundsreal_t& w = tm_vext.curdarea_bounds_part[0];
  // The window is centred on the circle's origin, and half of it is 400 x 34 = 13600 by 300 x 34 =
  // 10200.
  EXPECT_EQ(w.xmin, -13600);
  EXPECT_EQ(w.ymin, -10200);
  EXPECT_EQ(w.xmax, 13600);
  EXPECT_EQ(w.ymax, 10200);
  EXPECT_EQ(tm_vext.file_id_edit, 1);
  EXPECT_EQ(tmobj::header().displayed, 0);
  // A refresh keeps the scale and the window.
  tm_vext.curdarea_object_scale[0] = 7;
  tm_display_object(1, s.main, 0, true, true, false, &st);
  EXPECT_EQ(tm_vext.curdarea_object_scale[0], 7);

  // Two equal points: the 5000 x 5000 square from the point, then the shift.
  tm_display_picture_area(1, {20000, 30000}, {20000, 30000});
  EXPECT_EQ(tm_vext.curdarea_object_scale[0], 8);  // 5000 div 600 = 8, + 0
  // The square's centre is (22500, 32500) and half the window is 400 x 8 = 3200 by 300 x 8 = 2400.
  // The shift takes 5000 off x and 10000 off y, which gives 14300 to 20700 and 20100 to 24900.
  EXPECT_EQ(w.xmin, 22500 - 3200 - 5000);
  EXPECT_EQ(w.ymin, 32500 - 2400 - 10000);
  EXPECT_EQ(w.xmax, 22500 + 3200 - 5000);
  EXPECT_EQ(w.ymax, 32500 + 2400 - 10000);

  // The first count moves the window in y and the second in x: -1 x 5000 and 2 x 5000.
  tm_draw_drawing_translate(-1, 2, 5000, &st);
  EXPECT_EQ(w.xmin, 22500 - 3200 - 5000 + 10000);
  EXPECT_EQ(w.ymin, 32500 - 2400 - 10000 - 5000);

  // A page too small for the fit counts as 10 pixels.
  tm_vext.curdarea_pixel_bounds = {0, 0, 5, 5};
  tm_display_object(1, s.circle, 0, false, true, false, &st);
  // 20000 div 10 is 2000, and 100 is added. The three fitted scales agree with a margin of s div
  // 20: 33 adds 1, 8 adds 0 and 2000 adds 100.
  EXPECT_EQ(tm_vext.curdarea_object_scale[0], 2100);
}

TEST(PageFit, InvalidPage) {
  Small s = small_sheet();
  tm_vext.numpage = 2;
  tmobj::Death d = tmobj::die([&] { tm_display_object(1, s.main, 0, true, true, false, &st); });
  EXPECT_NE(d.log.find("DEbug  : tm_display_object  :  Invalid numpage=2(allowed:0,1) \n"),
            std::string::npos);
  EXPECT_NE(d.out.find(tmobj::fatal(27)), std::string::npos);
}

// The checks of the drawers run whether or not a display is there.
TEST(DrawerChecks, FatalStatuses) {
  Small s = small_sheet();
  // At the scale of 250 set next, the 200000 x 150000 page fills 800 x 600 pixels exactly, so the
  // sheet's circle and line lie inside the window.
  tm_vext.curdarea_bounds_part[0] = {0, 0, 200000, 150000};
  tm_vext.curdarea_object_scale[0] = 250;
  struct Case {
    const char* what;
    int code;
    std::function<void()> body;
    const char* line;
  };
  // A null line means that only the fatal status is checked, not the debug log.
  const Case cases[] = {
      {"vertex given to the primitive drawer", 48,
       [&] { tm_display_prim(1, s.vertex, 0, true, false, &st); }, "type=24(vertex_2d"},
      {"net as the root of a walk", 42,
       [&] { tm_display_object(1, s.net, 0, true, true, false, &st); }, nullptr},
      {"circle of border style 5", 71,
       [&] {
         reinterpret_cast<tm_object_circle_rec_t*>(tmobj::obj(s.circle))->border_style = 5;
         tm_display_prim(1, s.circle, 0, true, false, &st);
       },
       nullptr},
      {"line of width 0", 63,
       [&] {
         reinterpret_cast<tm_object_line_rec_t*>(tmobj::obj(s.line))->line_width = 0;
         tm_display_prim(1, s.line, 0, true, false, &st);
       },
       nullptr},
      {"probe name over 200 characters", 69,
       [&] {
         static tm_display_probe_rec_t probe{};
         probe.vertex = s.vertex;
         probe.name.len = 201;
         tm_display_probe(1, &probe, &st);
       },
       " tm_display_probe : name len : 201"},
      {"net drawer given a frame", 48, [&] { tm_display_net(1, s.frame, true, &st); },
       " tm_display_net : object_type invalid !! :           frame\n"},
  };
  for (const Case& c : cases) {
    tmobj::Death d = tmobj::die(c.body);
    EXPECT_NE(d.out.find(tmobj::fatal(c.code)), std::string::npos) << c.what << "\n" << d.out;
    if (c.line != nullptr) {
      EXPECT_NE(d.log.find(c.line), std::string::npos) << c.what << d.log;
    }
  }
}

// A whole picture walks into the vertex family without stopping; a deleted
// first object of a link line is reported and nothing is drawn.
TEST(DrawerChecks, WalkPassesVerticesAndLinkOfADeletedObject) {
  Small s = small_sheet();
  // The primitive drawer stops with status 48 when given a vertex, so a walk that handed it one
  // would not return here with an OK status.
  tm_display_object(1, s.main, 0, false, true, false, &st);
  EXPECT_EQ(st.all, tm_operation_ok);
  testsupport::TempDir dir("tm-picture");
  const std::string log = dir.file("debug");
  // Opened only after the walk, so the exact comparison below covers just the deletion and the
  // link.
  tm_vext.debugfile = fopen(log.c_str(), "w");
  tm_set_object_deleted(1, s.circle, true, &st);
  tm_display_link(1, s.circle, s.line, 0, &st);
  // Closed before the read so that the buffered line is in the file.
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  EXPECT_EQ(testsupport::read_file(log),
            " tm_display_link : deleted : obj_id1 : " + std::to_string(s.circle) + "\n");
}

}  // namespace
