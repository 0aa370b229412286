// Object geometry: instance transforms, absolute origins and bounds, arc
// angles, property boxes, the arc tangent and the three-point circle.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "tm_objects_test_util.h"

using namespace tmobj;

namespace {

// Checks the toolkit's absolute positions, boxes and angles against fixed tables. Each test starts
// from a fresh toolkit; build then lays out one small sheet, and the tests that loop over
// placements renew the toolkit and the sheet for each row, so no record of the row before is left.
// Records are changed in place through obj or an info pointer and the result is asked for
// afterwards, so an edit has to come before the call it is meant to affect.
class Geometry : public ::testing::Test {
 protected:
  void SetUp() override { fresh_toolkit(); }

  // The sheet with the symbol at (0, 0) holding a body at (200, 0) with a
  // graphics child at (100, 0) whose box is (-10, -20, 30, 40), seen through
  // an instance at (1000, 2000).
  void build(INTEGER16 rotate, bool fliph) {
    s = build_sheet(rotate, fliph);
    obj(s.inst)->origin = {1000, 2000};
    obj(s.inst)->bounds = {-10, -20, 30, 40};
    // The child goes under a body that build_sheet has already closed, so the body is opened again
    // around its creation.
    reopen(s.sym_body);
    gfx = leaf(tm_type_graphics, {100, 0});
    close_obj(s.sym_body);
    // Origins are relative to the father: the child lies 200 + 100 = 300 from the symbol, and it
    // is this offset (300, 0) that the placements turn about the instance's origin.
    obj(s.sym_body)->origin = {200, 0};
    obj(gfx)->bounds = {-10, -20, 30, 40};
  }

  Sheet s{};
  INTEGER16 gfx = 0;
  STATUS_T st{};
};

TEST_F(Geometry, SymbolObjectSeenThroughTheEightPlacements) {
  // With (x, y) as the offset from the instance, rotate 1 gives (y, -x), 2 gives (-x, -y) and 3
  // gives (-y, x); fliph then negates the resulting y. For rotate 1 without flip, (300, 0) becomes
  // (0, -300), hence the origin (1000, 1700). The box turns the same way about that origin: x runs
  // from -20 to 40 and y from -30 to 10, which is {980, 1670, 1040, 1710}.
  struct Case {
    INTEGER16 rotate;
    bool fliph;
    tm_pointreal_t origin;
    tm_boundsreal_t bounds;  // image of (-10, -20, 30, 40) at the origin
  } cases[] = {
      {0, false, {1300, 2000}, {1290, 1980, 1330, 2040}},
      {0, true, {1300, 2000}, {1290, 1960, 1330, 2020}},
      {1, false, {1000, 1700}, {980, 1670, 1040, 1710}},
      {1, true, {1000, 2300}, {980, 2290, 1040, 2330}},
      {2, false, {700, 2000}, {670, 1960, 710, 2020}},
      {2, true, {700, 2000}, {670, 1980, 710, 2040}},
      {3, false, {1000, 2300}, {960, 2290, 1020, 2330}},
      {3, true, {1000, 1700}, {960, 1670, 1020, 1710}},
  };
  for (const Case& c : cases) {
    fresh_toolkit();
    build(c.rotate, c.fliph);
    tm_pointreal_t o;
    tm_boundsreal_t b;
    tm_object_abs_origin_bounds(1, gfx, s.inst, &o, &b, &st);
    SCOPED_TRACE(testing::Message() << "rotate " << c.rotate << " fliph " << c.fliph);
    EXPECT_EQ(o.x, c.origin.x);
    EXPECT_EQ(o.y, c.origin.y);
    // A turn can exchange the low and the high side, so the box has to be put in order again:
    // under rotate 2 the x range -10 to 30 becomes -30 to 10, not 10 to -30.
    EXPECT_EQ(b.xmin, c.bounds.xmin);
    EXPECT_EQ(b.ymin, c.bounds.ymin);
    EXPECT_EQ(b.xmax, c.bounds.xmax);
    EXPECT_EQ(b.ymax, c.bounds.ymax);
    // The same through tm_object_abs_bounds with the symbol's absolute origin.
    tm_pointreal_t o2;
    tm_boundsreal_t b2;
    // The second point is the object's position before any turn, 1000 + 300, and it stays the same
    // for all eight rows. The call itself turns its distance from the first point, the instance's
    // origin.
    tm_object_abs_bounds(1, gfx, {1000, 2000}, {1300, 2000}, c.rotate, c.fliph, &o2, &b2, &st);
    EXPECT_EQ(o2.x, o.x);
    EXPECT_EQ(o2.y, o.y);
    EXPECT_EQ(b2.xmin, b.xmin);
    EXPECT_EQ(b2.ymax, b.ymax);
  }
}

TEST_F(Geometry, PlainSumsInstancesAndPins) {
  build(2, false);
  tm_pointreal_t o;
  tm_boundsreal_t b;
  // Without an instance: the sum of the origins up to the root.
  tm_object_abs_origin_bounds(1, gfx, 0, &o, &b, &st);
  // 0 + 200 + 100: the instance at 1000 plays no part when no instance is given.
  EXPECT_EQ(o.x, 300);
  EXPECT_EQ(b.xmin, 290);
  EXPECT_EQ(b.ymax, 40);
  // An instance itself: its box turned half round about its origin.
  tm_object_abs_origin_bounds(1, s.inst, 0, &o, &b, &st);
  EXPECT_EQ(o.x, 1000);
  EXPECT_EQ(o.y, 2000);
  // Half a turn negates both ranges: x from -10 to 30 becomes -30 to 10, so 1000 - 30 = 970 and
  // 1000 + 10 = 1010; y from -20 to 40 becomes -40 to 20 about 2000.
  EXPECT_EQ(b.xmin, 970);
  EXPECT_EQ(b.ymin, 1960);
  EXPECT_EQ(b.xmax, 1010);
  EXPECT_EQ(b.ymax, 2020);
  // Seen through an object that is not an instance: its origin is added.
  tm_object_abs_origin(1, s.vertex, s.page, &o, &st);
  EXPECT_EQ(o.x, 50000);
  // The instance pin at (-5000, 0) under the instance, turned half round.
  tm_pin_abs_origin(1, s.inst_ppf, &o, &st);
  // The pin's offset of -5000 turns into +5000, which is added to the instance's 1000.
  EXPECT_EQ(o.x, 6000);
  EXPECT_EQ(o.y, 2000);
}

// The empty box of an object without extent, far out, stays empty and
// within the range: it is no place, so it is not refused.
TEST_F(Geometry, AnEmptyBoxFarOutStaysEmpty) {
  build(0, false);
  // The child's x of 2100000000 + 100 is still below the 32-bit limit of 2147483647, so the origin
  // fits and the answer depends on the box alone.
  obj(s.sym_body)->origin = {2100000000, -2100000000};
  obj(gfx)->bounds = {tm_bounds_empty_min, tm_bounds_empty_min, tm_bounds_empty_max,
                      tm_bounds_empty_max};
  tm_pointreal_t o;
  tm_boundsreal_t b;
  tm_object_abs_origin_bounds(1, gfx, 0, &o, &b, &st);
  EXPECT_EQ(o.x, 2100000100);
  // A box is empty when its minimum lies above its maximum. The test asks only for that order, not
  // for particular corner values.
  EXPECT_GT(b.xmin, b.xmax);
  EXPECT_GT(b.ymin, b.ymax);
  EXPECT_TRUE(tm_object_abs_fits(1, gfx, 0, &st));
  // With a real extent the right edge would be 2100000100 + 100000000 = 2200000100, beyond 32
  // bits, so the same place no longer fits.
  obj(gfx)->bounds = {0, 0, 100000000, 0};
  EXPECT_FALSE(tm_object_abs_fits(1, gfx, 0, &st));
}

// A family without children keeps the empty box of its creation; seen
// through an instance of any placement, and as the box of an instance whose
// symbol draws nothing, it stays empty instead of spanning the whole range
// between its reversed corners (which every hit test would meet).
TEST_F(Geometry, AnEmptyBoxStaysEmptyInEveryPlacement) {
  const tm_boundsreal_t empty{tm_bounds_empty_min, tm_bounds_empty_min, tm_bounds_empty_max,
                              tm_bounds_empty_max};
  for (INTEGER16 r = 0; r < 4; ++r)
    for (bool fliph : {false, true}) {
      SCOPED_TRACE(testing::Message() << "rotate " << r << " fliph " << fliph);
      fresh_toolkit();
      build(r, fliph);
      obj(gfx)->bounds = empty;
      obj(s.inst)->bounds = empty;
      tm_pointreal_t o;
      tm_boundsreal_t b;
      // The first entry reads the box emptied above, the two families keep the one they were
      // created with, and the last entry asks for the instance's own box without looking through
      // anything.
      std::vector<std::pair<INTEGER16, INTEGER16>> seen = {
          {gfx, s.inst}, {s.inst_ppf, s.inst}, {s.inst_bpf, s.inst}, {s.inst, 0}};
      for (auto [id, inst] : seen) {
        tm_object_abs_origin_bounds(1, id, inst, &o, &b, &st);
        EXPECT_GT(b.xmin, b.xmax) << "object " << id;
        EXPECT_GT(b.ymin, b.ymax) << "object " << id;
      }
      tm_object_abs_bounds(1, gfx, {1000, 2000}, {1300, 2000}, r, fliph, &o, &b, &st);
      EXPECT_GT(b.xmin, b.xmax);
      EXPECT_GT(b.ymin, b.ymax);
      b = tm_transform_bounds(empty, {5000, -5000}, r, fliph);
      EXPECT_GT(b.xmin, b.xmax);
      EXPECT_GT(b.ymin, b.ymax);
    }
}

TEST_F(Geometry, PropertyAnchorIsMirroredInsideItsBox) {
  struct Case {
    INTEGER16 inst_rotate;
    bool fliph;
    // Mirroring moves the anchor to the opposite side of the box along that axis, to min + max -
    // anchor, and leaves the box where it is.
    bool mirror_x, mirror_y;
  } cases[] = {{1, false, true, true},
               {1, true, true, false},
               {0, false, false, false},
               {3, true, false, true}};
  for (const Case& c : cases) {
    fresh_toolkit();
    s = build_sheet(c.inst_rotate, c.fliph);
    reopen(s.inst_bpf);
    INTEGER16 prop = leaf(tm_type_property_2d, {300, 100});
    close_obj(s.inst_bpf);
    tm_object_property_rec_t* p;
    tm_property_info_ptr(1, prop, &p, &st);
    p->rotate = 1;
    p->gene.bounds = {0, 0, 1000, 50};
    tm_pointreal_t o;
    tm_boundsreal_t b;
    tm_object_abs_origin_bounds(1, prop, s.inst, &o, &b, &st);
    // For rotate 1 without flip, (300, 100) turns into (100, -300), and with the instance at
    // (100000, 50000) t is (100100, 49700). The box becomes {100100, 48700, 100150, 49700}, and
    // mirroring on both axes puts the anchor at (100150, 48700).
    tm_pointreal_t t = tm_transform_point({300, 100}, c.inst_rotate, c.fliph);
    t = {t.x + 100000, t.y + 50000};
    tm_boundsreal_t box = tm_transform_bounds({0, 0, 1000, 50}, t, c.inst_rotate, c.fliph);
    SCOPED_TRACE(testing::Message() << "rotate " << c.inst_rotate << " fliph " << c.fliph);
    EXPECT_EQ(o.x, c.mirror_x ? box.xmin + box.xmax - t.x : t.x);
    EXPECT_EQ(o.y, c.mirror_y ? box.ymin + box.ymax - t.y : t.y);
  }
}

TEST_F(Geometry, ArcAnglesUnderAnInstance) {
  struct Case {
    INTEGER16 rotate;
    bool fliph;
    // Angles count 5760 to a quarter turn. Without flip the placement adds to both angles, so
    // rotate 1 makes 0 and 5760 into 5760 and 11520. With flip they are subtracted, 5760 - a for
    // rotate 3 and -11520 - a for rotate 2, so the arc runs the other way. The results are neither
    // sorted nor brought back into one turn.
    INTEGER32 a1, a2;
  } cases[] = {
      {3, true, 5760, 0}, {1, false, 5760, 11520}, {2, true, -11520, -17280}, {0, false, 0, 5760}};
  for (const Case& c : cases) {
    fresh_toolkit();
    s = build_sheet(c.rotate, c.fliph);
    INTEGER32 a1 = 0, a2 = 5760;
    tm_arc_abs_difang(1, s.inst, &a1, &a2, &st);
    EXPECT_EQ(a1, c.a1) << c.rotate;
    EXPECT_EQ(a2, c.a2) << c.rotate;
  }
  // Instance 0 and an object that is not an instance leave both angles as they were.
  INTEGER32 a1 = 0, a2 = 5760;
  tm_arc_abs_difang(1, 0, &a1, &a2, &st);
  tm_arc_abs_difang(1, s.net, &a1, &a2, &st);
  EXPECT_EQ(a1, 0);
  EXPECT_EQ(a2, 5760);
}

TEST_F(Geometry, PropertyBoxes) {
  struct Case {
    int8_t rotate;
    INTEGER32 height, n;
    // The box is relative to the property's own origin, so (12345, -777) does not show in it.
    // Unturned it reaches one height up, half a height down and 1.2 heights per character to the
    // right: 5 characters of 100 give 600. Fractions are dropped, as 333 gives 399 and 166. Rotate
    // 1 and 3 turn the box; 2 and 7 give the same box as 0.
    tm_boundsreal_t b;
  } cases[] = {{0, 100, 5, {0, -100, 600, 50}},  {2, 100, 5, {0, -100, 600, 50}},
               {1, 100, 5, {-100, -600, 50, 0}}, {3, 100, 5, {-50, 0, 100, 600}},
               {0, 333, 1, {0, -333, 399, 166}}, {7, 10, 0, {0, -10, 0, 5}}};
  s = build_sheet();
  reopen(s.net_propfam);
  INTEGER16 prop = leaf(tm_type_property_2d, {12345, -777});
  close_obj(s.net_propfam);
  tm_object_property_rec_t* p;
  tm_property_info_ptr(1, prop, &p, &st);
  for (const Case& c : cases) {
    p->rotate = c.rotate;
    p->height = c.height;
    p->nvalue.len = c.n;
    tm_property_compute_newbounds(&p->gene, p, &st);
    // The cast prints the 8-bit rotate as a number instead of a character.
    EXPECT_EQ(p->gene.bounds.xmin, c.b.xmin) << int(c.rotate);
    EXPECT_EQ(p->gene.bounds.ymin, c.b.ymin) << int(c.rotate);
    EXPECT_EQ(p->gene.bounds.xmax, c.b.xmax) << int(c.rotate);
    EXPECT_EQ(p->gene.bounds.ymax, c.b.ymax) << int(c.rotate);
  }
}

TEST(Atan, Directions) {
  struct Case {
    // The arguments are dy before dx, and results are rounded: (100, 173) is about 30.03 degrees,
    // or 1921.9 at 64 to the degree, so 1922. A direction just below the positive x axis rounds up
    // to a full 23040 and is not wrapped to 0. The zero vector gives 17280, the same as straight
    // down in dy.
    INTEGER32 dy, dx, angle;
  } cases[] = {{0, 0, 17280},  {-1, 100000, 23040}, {1, -1, 8640},   {5, 0, 5760},
               {-5, 0, 17280}, {0, 7, 0},           {0, -7, 11520},  {1, 1, 2880},
               {-1, 1, 20160}, {-1, -1, 14400},     {100, 173, 1922}};
  for (const Case& c : cases) EXPECT_EQ(tm_atan(c.dy, c.dx), c.angle) << c.dy << "," << c.dx;
}

TEST(CircleParam, ThreePointTable) {
  struct Case {
    // P1 is the point (0, 0), and P2 and P3 are given relative to it. a1 is the angle of P3 and a2
    // that of P1, taken with y pointing down and reached by way of P2. In the last row P3 lies at
    // 45 degrees and P1 at 225, hence 2880 and 14400. With P2 on the lower side the sweep goes
    // negative, as in 0 to -11520.
    INTEGER32 x2, y2, x3, y3;
    INTEGER32 cx, cy, r, a1, a2;
  } cases[] = {
      {100, 0, 200, 0, 0, 0, 0, 0, 23040},        // collinear
      {200, 0, 0, 0, 100, 0, 100, 0, 23040},      // P3 = P1: diameter P1 P2
      {200, 0, 200, 0, 100, 0, 100, 0, 23040},    // P3 = P2
      {0, 0, 0, 301, 0, 150, 150, 0, 23040},      // P2 = P1: diameter P1 P3
      {-201, -3, 0, 0, -100, -1, 100, 0, 23040},  // halves truncate toward zero
      {1000, -1000, 2000, 0, 1000, 0, 1000, 0, 11520},
      {1000, 1000, 2000, 0, 1000, 0, 1000, 0, -11520},
      {3, 4, 8, 0, 4, 0, 4, 0, 0},  // radius 9 or less: no angles
      {0, -2000, 2000, -2000, 1000, -1000, 1414, 2880, 14400},
  };
  for (const Case& c : cases) {
    INTEGER32 cx, cy, r, a1, a2;
    tm_circle_param(c.x2, c.y2, c.x3, c.y3, &cx, &cy, &r, &a1, &a2);
    SCOPED_TRACE(testing::Message() << c.x2 << "," << c.y2 << " " << c.x3 << "," << c.y3);
    EXPECT_EQ(cx, c.cx);
    EXPECT_EQ(cy, c.cy);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(a1, c.a1);
    EXPECT_EQ(a2, c.a2);
  }
}

TEST_F(Geometry, FailuresAreFatalWithTheirLines) {
  build(0, false);
  // Several expected lines hold literal ids, such as 10 for the instance and 5 for its symbol, so
  // an object created earlier in build_sheet shifts them. Some bodies also spoil records, for
  // example with rotate 4, while the later lines still expect the sheet as build left it.
  FatalCase cases[] = {
      {"object beyond the file",
       [] {
         tm_pointreal_t o;
         tm_boundsreal_t b;
         STATUS_T x{};
         tm_object_abs_origin_bounds(1, 99, 0, &o, &b, &x);
       },
       43, " !! error : tm_object_abs_origin_bounds : obj_id  : 99\n"},
      {"negative instance",
       [] {
         tm_pointreal_t o;
         tm_boundsreal_t b;
         STATUS_T x{};
         tm_object_abs_origin_bounds(1, 1, -2, &o, &b, &x);
       },
       43, " !! error : tm_object_abs_origin_bounds : inst_id : -2\n"},
      {"instance through an instance",
       [this] {
         tm_pointreal_t o;
         tm_boundsreal_t b;
         STATUS_T x{};
         tm_object_abs_origin_bounds(1, s.inst, s.inst, &o, &b, &x);
       },
       43, " !! error : tm_object_abs_origin_bounds : obj_id & inst_id : 10        10\n"},
      {"net object through an instance",
       [this] {
         tm_pointreal_t o;
         tm_boundsreal_t b;
         STATUS_T x{};
         // The segment's chain of fathers leads to 15 and not to the instance's symbol 5, so it
         // cannot be seen through that instance.
         tm_object_abs_origin_bounds(1, s.seg, s.inst, &o, &b, &x);
       },
       43, " tm_object_abs_origin_bounds : symbol<>father:            5              15\n"},
      {"instance rotate 4",
       [this] {
         tm_object_instance_rec_t* i;
         STATUS_T x{};
         tm_instance_info_ptr(1, s.inst, &i, &x);
         i->rotate = 4;
         tm_pointreal_t o;
         tm_boundsreal_t b;
         tm_object_abs_origin_bounds(1, gfx, s.inst, &o, &b, &x);
       },
       37, " tm_object_abs_origin_bounds ( instanced ) : inst.rotate invalid ?\n"},
      {"absolute origin beyond 32 bits",
       [this] {
         // 0x7fff0000 is 2147418112, and 100000 more passes 2147483647 by 34465. Each origin is
         // valid alone; the sum is refused.
         obj(s.sym_body)->origin = {0x7fff0000, 0};
         obj(gfx)->origin = {100000, 0};
         tm_pointreal_t o;
         tm_boundsreal_t b;
         STATUS_T x{};
         tm_object_abs_origin_bounds(1, gfx, 0, &o, &b, &x);
       },
       37,
       " !! error : tm_object_abs_origin_bounds : coordinate overflow : obj_id : " +
           std::to_string(gfx) + "\n"},
      {"box through an instance beyond 32 bits",
       [this] {
         // The origin (1300, 2000) fits, but the top of the box, 2147483392 + 2000, does not, so
         // the box alone is enough for a refusal.
         obj(gfx)->bounds = {-10, -20, 30, 0x7fffff00};
         tm_pointreal_t o;
         tm_boundsreal_t b;
         STATUS_T x{};
         tm_object_abs_origin_bounds(1, gfx, s.inst, &o, &b, &x);
       },
       37,
       " !! error : tm_object_abs_origin_bounds : coordinate overflow : obj_id : " +
           std::to_string(gfx) + "\n"},
      {"abs_bounds rotate -1",
       [this] {
         tm_pointreal_t o;
         tm_boundsreal_t b;
         STATUS_T x{};
         tm_object_abs_bounds(1, gfx, {0, 0}, {0, 0}, -1, false, &o, &b, &x);
       },
       37, " tm_object_abs_bounds  : rotate invalid ?\n"},
      {"arc angles through 99",
       [] {
         INTEGER32 a = 0, b = 0;
         STATUS_T x{};
         tm_arc_abs_difang(1, 99, &a, &b, &x);
       },
       43, " !! error : tm_arc_abs_difang  : inst_id : 99\n"},
      {"pin of a vertex",
       [this] {
         tm_pointreal_t o;
         STATUS_T x{};
         tm_pin_abs_origin(1, s.vertex, &o, &x);
       },
       48, " tm_pin_abs_origin : pinpropfam_id:20   type:      vertex_2d\n"},
      {"deleted pin",
       [this] {
         tm_pointreal_t o;
         STATUS_T x{};
         tm_set_object_deleted(1, s.inst_ppf, true, &x);
         tm_pin_abs_origin(1, s.inst_ppf, &o, &x);
       },
       19, " tm_pin_abs_origin : pinpropfam_id : 13\n"},
      {"property box of a property family",
       [this] {
         STATUS_T x{};
         tm_object_property_rec_t* p;
         tm_property_info_ptr(1, s.net_propfam, &p, &x);
         tm_property_compute_newbounds(&p->gene, p, &x);
       },
       68, ""},
  };
  expect_fatal_cases(cases);
  // A pin property family outside an instance: the line goes to both streams.
  reopen(s.sym_pinfam);
  // This family sits under the symbol's pin family, so the search for its owner meets a symbol
  // where an instance is needed.
  INTEGER16 ppf = make_open(tm_type_pinpropfam, {0, 0}, tm_pinpropfam);
  close_obj(ppf);
  close_obj(s.sym_pinfam);
  Death d = die([ppf] {
    tm_pointreal_t o;
    STATUS_T x{};
    tm_pin_abs_origin(1, ppf, &o, &x);
  });
  const std::string line =
      " tm_pin_abs_origin : pinpropfam_id:22    obj_inst_id:5 type:         symbol\n";
  EXPECT_EQ(d.out, line + fatal(48));
  EXPECT_EQ(d.log, line);
}

}  // namespace
