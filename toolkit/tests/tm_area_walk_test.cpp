// The area walk on the small sheet: the kinds, FIrst, the base point, and
// each way a program's walk may differ, set and unset on the same sheet.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tm_area_walk.h"
#include "tm_sheet_test_util.h"

using namespace tmsheet;

namespace {

// Sets one status bit of each object.
void set(void (*setter)(tm_file_index_t, INTEGER16, bool, STATUS_T*),
         std::initializer_list<INTEGER16> ids) {
  STATUS_T st{};
  for (INTEGER16 id : ids) setter(1, id, true, &st);
}

class AreaWalk : public ::testing::Test {
 protected:
  void SetUp() override { s = saved_sheet(dir.path()); }
  bool selected(INTEGER16 id) { return (obj(id)->status & tm_status_selected) != 0; }
  bool walk(const tm_area_walk_t& w, tm_pointreal_t a, tm_pointreal_t b) {
    return tm_area_walk(&w, 1, a, b);
  }

  testsupport::TempDir dir{"tm-area"};
  Ids s{};
  STATUS_T st{};
};

TEST_F(AreaWalk, KindsFirstAndTheBasePoint) {
  tm_area_walk_t w;
  // An unknown kind changes nothing.
  w.kind = '8';
  tm_vext.base_point = {5000, 5000};
  EXPECT_FALSE(walk(w, {0, 0}, {400000, 300000}));
  EXPECT_FALSE(selected(s.i1));
  // VErtex over both vertices of N1: each alone, the base point on the
  // lower one; corners in either order.
  w.kind = '4';
  EXPECT_TRUE(walk(w, {55000, 105000}, {45000, 45000}));
  EXPECT_TRUE(selected(s.v1));
  EXPECT_TRUE(selected(s.v2));
  EXPECT_FALSE(selected(s.n1));
  EXPECT_EQ(tm_vext.base_point.x, 50000);
  EXPECT_EQ(tm_vext.base_point.y, 50000);
  // Unselecting leaves the base point alone.
  w.select = false;
  EXPECT_TRUE(walk(w, {45000, 45000}, {55000, 55000}));
  EXPECT_FALSE(selected(s.v1));
  EXPECT_TRUE(selected(s.v2));
  EXPECT_EQ(tm_vext.base_point.x, 50000);
  // FIrst over both instance bodies takes the first instance only.
  w = tm_area_walk_t{};
  w.kind = '7';
  EXPECT_TRUE(walk(w, {90000, 45000}, {210000, 55000}));
  EXPECT_TRUE(selected(s.i1));
  EXPECT_FALSE(selected(s.i2));
  // NEt over v2 takes the whole net.
  w.kind = '3';
  EXPECT_TRUE(walk(w, {45000, 95000}, {55000, 105000}));
  EXPECT_TRUE(selected(s.n1));
  EXPECT_TRUE(selected(s.n1_name));
}

// An instance naming no valid symbol is fatal where the instances are
// walked; NEt walks them only when asked to check every symbol id.
TEST_F(AreaWalk, ABadSymbolIdIsFatalWhereInstancesAreWalked) {
  rec_of<tm_object_instance_rec_t>(s.i1)->symbol = 999;
  tm_area_walk_t w;
  w.kind = '3';
  EXPECT_TRUE(walk(w, {45000, 95000}, {55000, 105000}));
  EXPECT_TRUE(selected(s.n1));
  w.symbols_checked_for_every_kind = true;
  EXPECT_DEATH(walk(w, {45000, 95000}, {55000, 105000}), "");
  w.symbols_checked_for_every_kind = false;
  w.kind = '2';
  EXPECT_DEATH(walk(w, {45000, 95000}, {55000, 105000}), "");
}

// One way of the record, with what it changes: `on` and `off` are the ids
// selected after the walk with the field set and unset.
struct FieldCase {
  const char* name;
  std::function<void(tm_area_walk_t&, bool)> field;
  std::function<void(const Ids&)> before;
  char kind;
  bool select;
  tm_pointreal_t a, b;
  std::function<INTEGER16(const Ids&)> watched;
  bool on, off;
};

}  // namespace

class AreaWalkFields : public AreaWalk {
 public:
  void run(const FieldCase& c) {
    for (const bool value : {true, false}) {
      SetUp();
      c.before(s);
      tm_area_walk_t w;
      w.kind = c.kind;
      w.select = c.select;
      c.field(w, value);
      walk(w, c.a, c.b);
      EXPECT_EQ(selected(c.watched(s)), value ? c.on : c.off) << c.name << " set " << value;
    }
  }
};

TEST_F(AreaWalkFields, EachFieldChangesOnlyItsStep) {
  auto none = [](const Ids&) {};
  const std::vector<FieldCase> cases = {
      {"selecting widens by the pin size",
       [](tm_area_walk_t& w, bool v) { w.widen_by_pin = v; },
       none,
       '4',
       true,
       {151500, 101500},
       {160000, 110000},
       [](const Ids& s) { return s.v4; },
       true,
       false},
      {"unselecting a vertex clears its net",
       [](tm_area_walk_t& w, bool v) { w.vertex_unselect_clears_net = v; },
       [](const Ids& s) { kv_select_net(1, s.n2); },
       '4',
       false,
       {145000, 95000},
       {155000, 105000},
       [](const Ids& s) { return s.n2; },
       false,
       true},
      {"a deleted first end hides the second",
       [](tm_area_walk_t& w, bool v) { w.segment_ends_in_pairs = v; },
       [](const Ids& s) { set(tm_set_object_deleted, {s.v3}); },
       '4',
       true,
       {145000, 95000},
       {155000, 105000},
       [](const Ids& s) { return s.v4; },
       false,
       true},
      {"own properties mark the instance",
       [](tm_area_walk_t& w, bool v) { w.own_props_select_instance = v; },
       [](const Ids& s) {
         set(tm_set_object_unvisible, {s.model_prop, s.ref_default, s.pin1_prop, s.pin2_prop});
       },
       '6',
       true,
       {99000, 49000},
       {101000, 51000},
       [](const Ids& s) { return s.i1; },
       true,
       false},
      {"symbol pin properties need the drawing kinds",
       [](tm_area_walk_t& w, bool v) { w.pin_props_need_drawing = v; },
       [](const Ids& s) {
         set(tm_set_object_unvisible, {s.model_prop, s.ref_default, s.i1_ref});
       },
       '6',
       true,
       {94000, 49000},
       {96000, 51000},
       [](const Ids& s) { return s.i1_ppf1; },
       false,
       true},
      {"FIrst stops at a smashed body",
       [](tm_area_walk_t& w, bool v) {
         w.smash = true;
         w.smashed_body_first_stops = v;
       },
       none,
       '7',
       true,
       {99000, 49000},
       {101000, 51000},
       [](const Ids& s) { return s.model_prop; },
       false,
       true},
      {"FIrst stops at an unselected net property",
       [](tm_area_walk_t& w, bool v) { w.net_props_unselect_first_stops = v; },
       [](const Ids& s) {
         kv_select_frame_prim(1, s.frame);
         kv_select_net(1, s.n1);
       },
       '7',
       false,
       {-1000, -1000},
       {1000, 1000},
       [](const Ids& s) { return s.frame; },
       true,
       false},
      {"a frame selected whole marks its own children",
       [](tm_area_walk_t& w, bool v) { w.frame_select_own_children = v; },
       none,
       '5',
       true,
       {300000, 200000},
       {310000, 210000},
       [](const Ids& s) { return s.frame_gr; },
       true,
       false},
      {"a frame unselected through its properties keeps them",
       [](tm_area_walk_t& w, bool v) { w.frame_props_unselect_keeps_props = v; },
       [](const Ids& s) { kv_select_frame_prim(1, s.frame); },
       '6',
       false,
       {-1000, -1000},
       {1000, 1000},
       [](const Ids& s) { return s.frame_prop; },
       true,
       false},
  };
  for (const FieldCase& c : cases) run(c);
}
