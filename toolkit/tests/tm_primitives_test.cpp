// Hit tests and the pick aperture, the leaf constructors of the primitives
// and properties, and the page, grid and snap settings.
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "tm_objects_test_util.h"

using namespace tmobj;

namespace {

// The corners come out as xmin, ymin, xmax, ymax, so one string comparison checks a whole box and
// a failure prints all four values.
std::string box_text(const tm_boundsreal_t& b) {
  return std::to_string(b.xmin) + " " + std::to_string(b.ymin) + " " + std::to_string(b.xmax) +
         " " + std::to_string(b.ymax);
}

// Ids are handed out from 1 in each fresh toolkit, and several tests count on that: object 2 is
// the page in the settings test, and log texts name ids such as 5. Creating an object earlier in
// such a test shifts these numbers.
class Primitives : public ::testing::Test {
 protected:
  void SetUp() override { fresh_toolkit(); }

  // Creates an object of a leaf type under the open object, runs its
  // constructor and closes it; returns its id.
  INTEGER16 leaf_with(INTEGER16 type, const std::function<void(INTEGER16*)>& ctor) {
    // The constructor fills the object that is open at that moment and reports its id through its
    // own out-parameter, so the two ids must agree. Closing the object afterwards makes its father
    // the open object again, which lets calls follow one another as siblings.
    INTEGER16 id = 0, cid = 0;
    tm_object_create(1, type, {0, 0}, &id, &st);
    ctor(&cid);
    EXPECT_EQ(cid, id);
    close_obj(id);
    return id;
  }

  // main / page / grid (page 800000 x 600000, step 10000, grid on, snap off).
  INTEGER16 sheet_with_grid(tm_pointreal_t page = {800000, 600000}) {
    // Main stays open on return, so objects made afterwards become its children. In a fresh
    // toolkit main, page and grid take the ids 1, 2 and 3.
    INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
    INTEGER16 pg = make_open(tm_type_page, {0, 0}, tm_page);
    const tm_pointreal_t origin{0, 0};
    leaf_with(tm_type_grid_2d, [&](INTEGER16* id) {
      tm_grid_real(&origin, &page, 10000, 5000, true, false, id, &box, &st);
    });
    close_obj(pg);
    return main;
  }

  // Both are shared by the constructor calls of a test. The box holds what the last constructor
  // wrote to it, in the father's coordinates and not in the object's own.
  STATUS_T st{};
  tm_boundsreal_t box{};
};

TEST_F(Primitives, LineWidensEveryFatherUpToTheRoot) {
  // The fathers sit at different offsets, so each level of the widening gives different numbers:
  // the frame is at (10, 10) in its family, and the family at (100, 100) in main.
  INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
  INTEGER16 ff = make_open(tm_type_frame_family, {100, 100}, tm_frame_family);
  INTEGER16 frame = make_open(tm_type_frame, {10, 10}, tm_frame);
  // These starting boxes each reach past the line on some side, which shows that the old box is
  // joined with the new one and not replaced by it.
  obj(main)->bounds = {-50, -50, 50, 50};
  obj(ff)->bounds = {0, 0, 20, 20};
  obj(frame)->bounds = {-7000, 0, 0, 1};
  const tm_pointreal_t p1{1000, 2000}, p2{0, 5000};
  INTEGER16 line = leaf_with(
      tm_type_line_2d, [&](INTEGER16* id) { tm_line_2dreal(3, 4, 2, &p1, &p2, id, &box, &st); });
  tm_object_line_rec_t* l;
  tm_line_info_ptr(1, line, &l, &st);
  EXPECT_EQ(l->gene.origin.x, 1000);
  EXPECT_EQ(l->gene.origin.y, 2000);
  // The second point is kept relative to the first: (0, 5000) minus (1000, 2000) gives (-1000,
  // 3000). The object's own bounds use the same relative frame, while the returned box is in the
  // father's.
  EXPECT_EQ(l->pt2.x, -1000);
  EXPECT_EQ(l->pt2.y, 3000);
  EXPECT_EQ(l->line_style, 3);
  EXPECT_EQ(l->line_width, 2);
  EXPECT_EQ(l->fin, -10);
  EXPECT_EQ(box_text(l->gene.bounds), "-1000 0 0 3000");
  EXPECT_EQ(box_text(box), "0 2000 1000 5000");
  // Each father holds its old box and the child's box in its frame.
  EXPECT_EQ(box_text(obj(frame)->bounds), "-7000 0 1000 5000");
  // The frame's box moved by (10, 10) is (-6990, 10) to (1010, 5010). Joined with the old (0, 0)
  // to (20, 20), only ymin still comes from the old box.
  EXPECT_EQ(box_text(obj(ff)->bounds), "-6990 0 1010 5010");
  // The same step once more, moved by (100, 100): (-6890, 100) to (1110, 5110), joined with (-50,
  // -50) to (50, 50), keeps the old ymin of -50.
  EXPECT_EQ(box_text(obj(main)->bounds), "-6890 -50 1110 5110");
  EXPECT_TRUE(tm_vext.filear[0].file_updated);
  close_obj(frame);
  close_obj(ff);
  close_obj(main);
}

TEST_F(Primitives, ArcsKeepTheBoxOfTheirPoints) {
  // Angles are in 1/64 degree, so 23040 is a full turn and -11520 half a turn backwards. Where two
  // of the three points coincide the result is a full circle whose diameter joins the two distinct
  // points: (100, 100) and (100, 3100) give radius 1500 and, relative to p1, centre (0, 1500).
  // Only the case with p1 equal to p3 returns the box of the whole circle; the other two circles
  // keep the box of their points, which is flat.
  struct Case {
    tm_pointreal_t p1, p2, p3;
    std::string box, center;
    INTEGER32 rad, a1, a2;
  } cases[] = {
      {{0, 0}, {2000, 0}, {0, 0}, "0 -1000 2000 1000", "1000 0", 1000, 0, 23040},
      {{0, 0}, {1000, 1000}, {2000, 0}, "0 0 2000 1000", "1000 0", 1000, 0, -11520},
      {{100, 100}, {2100, 100}, {2100, 100}, "100 100 2100 100", "1000 0", 1000, 0, 23040},
      {{100, 100}, {100, 100}, {100, 3100}, "100 100 100 3100", "0 1500", 1500, 0, 23040},
  };
  // Main is left open, so the arcs of all the cases gather under it. The returned box still
  // belongs to the single arc just built.
  make_open(tm_type_main, {0, 0}, tm_main);
  for (const Case& c : cases) {
    INTEGER16 arc = leaf_with(tm_type_arc3p_2d, [&](INTEGER16* id) {
      tm_arc3p_2dreal(1, 6, &c.p1, &c.p2, &c.p3, id, &box, &st);
    });
    tm_object_arc_rec_t* a;
    tm_arc_info_ptr(1, arc, &a, &st);
    EXPECT_EQ(box_text(box), c.box);
    EXPECT_EQ(std::to_string(a->center.x) + " " + std::to_string(a->center.y), c.center);
    EXPECT_EQ(a->rad, c.rad);
    EXPECT_EQ(a->angle1, c.a1);
    EXPECT_EQ(a->angle2, c.a2);
    EXPECT_EQ(a->gene.origin.x, c.p1.x);
    // Like the centre, the second point is stored as an offset from p1, which serves as the
    // object's origin.
    EXPECT_EQ(a->pt2.x, c.p2.x - c.p1.x);
    EXPECT_EQ(a->border_color, 6);
  }
}

TEST_F(Primitives, OtherConstructorsBoxesAndFields) {
  INTEGER16 main = make_open(tm_type_main, {0, 0}, tm_main);
  const tm_pointreal_t c{500, 600}, a{10, 20}, b{-30, 70};
  INTEGER16 circle = leaf_with(
      tm_type_circle_2d, [&](INTEGER16* id) { tm_circle_real(2, 3, 4, &c, 50, id, &box, &st); });
  EXPECT_EQ(box_text(box), "450 550 550 650");
  // The object's own box is centred on its origin, so it depends on the radius alone: 50 gives -50
  // to 50 wherever the circle lies.
  EXPECT_EQ(box_text(obj(circle)->bounds), "-50 -50 50 50");
  EXPECT_FALSE(reinterpret_cast<tm_object_circle_rec_t*>(obj(circle))->filled);

  // The corners are given right to left. The box is put in order, while pt2 keeps its sign: -30 -
  // 10 = -40.
  INTEGER16 rect = leaf_with(tm_type_rectangle_2d, [&](INTEGER16* id) {
    tm_rectangle_2dreal(1, 2, &a, &b, true, 5, id, &box, &st);
  });
  EXPECT_EQ(box_text(box), "-30 20 10 70");
  auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(obj(rect));
  EXPECT_EQ(r->pt2.x, -40);
  EXPECT_TRUE(r->filled);

  // The fourth point lies far out on purpose: with a count of 3 it would show up in the box if it
  // were read.
  const tm_pointreal_t pts[16] = {{0, 0}, {100, -100}, {-300, 50}, {9999, 9999}};
  INTEGER16 poly = leaf_with(
      tm_type_polyline_2d, [&](INTEGER16* id) { tm_polyline_2dreal(1, 2, 3, pts, id, &box, &st); });
  EXPECT_EQ(box_text(box), "-300 -100 100 50");
  auto* p = reinterpret_cast<tm_object_polyline_rec_t*>(obj(poly));
  EXPECT_EQ(p->n_points, 3);
  EXPECT_EQ(p->points[2].x, -300);
  EXPECT_EQ(p->points[3].x, 0);  // beyond n: not written
  // A single point still takes the box of the first two entries.
  INTEGER16 poly1 = leaf_with(tm_type_polyline5_2d, [&](INTEGER16* id) {
    tm_polyline5_2dreal(1, 2, 1, pts, id, &box, &st);
  });
  EXPECT_EQ(box_text(box), "0 -100 100 0");
  EXPECT_EQ(reinterpret_cast<tm_object_polyline5_rec_t*>(obj(poly1))->n_points, 1);

  tm_string_record_t name = tmtest::rec("REF"), value = tmtest::rec("U17");
  INTEGER16 prop = leaf_with(tm_type_property_2d, [&](INTEGER16* id) {
    tm_property_2dreal(&name, &value, true, true, 1, 100, 7, {1000, 1000}, id, &box, &st);
  });
  // With rotate 1 the text runs along Y, so the box is taller (360) than it is wide (150).
  EXPECT_EQ(box_text(box), "900 640 1050 1000");
  auto* pr = reinterpret_cast<tm_object_property_rec_t*>(obj(prop));
  // The string is rebuilt from its stored length and does not rely on a terminator.
  EXPECT_EQ(std::string(pr->nvalue.char_, static_cast<size_t>(pr->nvalue.len)), "U17");
  EXPECT_EQ(pr->rotate, 1);

  // The vertex constructor leaves the caller's box as it was, so recognisable values go in and
  // must come out unchanged. Main is widened to the vertex's position all the same.
  tm_boundsreal_t untouched{1, 2, 3, 4};
  INTEGER16 vertex = leaf_with(tm_type_vertex_2d, [&](INTEGER16* id) {
    tm_vertex_2dreal({7000, 8000}, id, &untouched, &st);
  });
  EXPECT_EQ(box_text(untouched), "1 2 3 4");
  EXPECT_EQ(obj(vertex)->origin.x, 7000);
  // The joined box of all the leaves so far: the minimum comes from the three-point polyline, the
  // maximum from the vertex.
  EXPECT_EQ(box_text(obj(main)->bounds), "-300 -100 7000 8000");

  // A tag widens nothing and leaves the file's updated flag alone.
  tm_vext.filear[0].file_updated = false;
  // A negative length is not fatal for a tag: it is logged and the value is stored with length 0.
  tm_string_record_t neg = tmtest::rec("x");
  neg.len = -1;
  testsupport::TempDir dir("tm-tag");
  tm_vext.debugfile = fopen(dir.file("debug").c_str(), "w");
  INTEGER16 tag = leaf_with(tm_type_tag, [&](INTEGER16* id) { tm_tag(&name, &neg, id, &st); });
  // The log must be closed before it is read back, or the buffered text may not be in the file
  // yet. The pointer is then cleared so that later logging does not use a closed stream.
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  EXPECT_EQ(testsupport::read_file(dir.file("debug")), " !!! error in tm_tag ( value.len < 0 ) \n");
  auto* t = reinterpret_cast<tm_object_tag_rec_t*>(obj(tag));
  EXPECT_EQ(t->name.len, 3);
  EXPECT_EQ(t->nvalue.len, 0);
  EXPECT_FALSE(tm_vext.filear[0].file_updated);
  EXPECT_EQ(box_text(obj(main)->bounds), "-300 -100 7000 8000");

  // A property on a pin leaves the pin's box as it is.
  INTEGER16 pin = make_open(tm_type_pin, {0, 0}, tm_pin);
  // Text of height 5000 would reach well beyond the pin's box of -1000 to 1000, so any widening
  // would show.
  leaf_with(tm_type_property_2d, [&](INTEGER16* id) {
    tm_property_2dreal(&name, &value, false, true, 0, 5000, 1, {0, 0}, id, &box, &st);
  });
  close_obj(pin);
  EXPECT_EQ(box_text(obj(pin)->bounds), "-1000 -1000 1000 1000");
}

TEST_F(Primitives, ConstructorFailures) {
  make_open(tm_type_main, {0, 0}, tm_main);
  const tm_pointreal_t p{0, 0};
  // Only seven points are listed; the other entries are zero. A count of 17 is one more than this
  // array holds, so it has to be refused before the points are read.
  const tm_pointreal_t pts[16] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {50, 10}, {60, 0}};
  tm_string_record_t long_name = tmtest::rec(std::string(70, 'N'));
  tm_string_record_t v = tmtest::rec("1");
  struct Case {
    const char* what;
    INTEGER16 type;
    std::function<void(INTEGER16*, tm_boundsreal_t*, STATUS_T*)> ctor;
    int code;
    std::string log = "";
  } cases[] = {
      {"vertex on a line", tm_type_line_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) { tm_vertex_2dreal(p, id, b, s); }, 48},
      {"segment to nowhere", tm_type_segment,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) { tm_segment(0, 0, 0, 1, 9, id, b, s); },
       19},
      {"arc on a circle", tm_type_circle_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         tm_arc3p_2dreal(0, 0, &p, &p, &p, id, b, s);
       },
       60},
      {"circle on an arc", tm_type_arc3p_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         tm_circle_real(0, 0, 0, &p, 1, id, b, s);
       },
       61},
      {"grid on a line", tm_type_line_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         tm_grid_real(&p, &p, 0, 0, false, false, id, b, s);
       },
       62},
      {"line on a grid", tm_type_grid_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         tm_line_2dreal(0, 0, 0, &p, &p, id, b, s);
       },
       63},
      {"polyline of 17", tm_type_polyline_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         tm_polyline_2dreal(0, 0, 17, pts, id, b, s);
       },
       64},
      {"polyline5 of 7", tm_type_polyline5_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         tm_polyline5_2dreal(0, 0, 7, pts, id, b, s);
       },
       65},
      {"rectangle on a tag", tm_type_tag,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         tm_rectangle_2dreal(0, 0, &p, &p, false, 0, id, b, s);
       },
       66},
      {"tag named with 70 characters", tm_type_tag,
       [&](INTEGER16* id, tm_boundsreal_t*, STATUS_T* s) { tm_tag(&long_name, &v, id, s); }, 67},
      {"property named with 70 characters", tm_type_property_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         tm_property_2dreal(&long_name, &v, false, true, 0, 100, 1, p, id, b, s);
       },
       68},
      // Points farther apart than 32-bit coordinates hold (a damaged file's
      // origins): refused, never wrapped.
      {"line across more than the coordinates hold", tm_type_line_2d,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         // The second point is stored as a difference, here 2147483647 - (-2147483648) =
         // 4294967295. Wrapped to 32 bits that would become -1, a short line that looks valid.
         const tm_pointreal_t a{INT32_MIN, 0}, z{INT32_MAX, 0};
         tm_line_2dreal(0, 0, 0, &a, &z, id, b, s);
       },
       37, " !! error : point difference : coordinate overflow \n"},
      {"segment from an end far out", tm_type_segment,
       [&](INTEGER16* id, tm_boundsreal_t* b, STATUS_T* s) {
         // Main serves as the first end and the new segment itself, created at (0, 0), as the
         // second. Their X distance is 2147483648, one more than INT32_MAX.
         obj(1)->origin = {INT32_MIN, 0};
         tm_segment(0, 0, 0, 1, *id, id, b, s);
       },
       37, " !! error : segment : coordinate overflow : obj_id : 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the body does to the toolkit does not carry over to the next case. Each one starts with
    // main alone, so the new object has id 2 every time, as the last expected log shows.
    Death d = die([&] {
      INTEGER16 id;
      STATUS_T s{};
      tm_boundsreal_t b;
      // The object is created with the type of the case, and the constructor that follows may be
      // for another type. That mismatch is what many of the cases provoke.
      tm_object_create(1, c.type, {0, 0}, &id, &s);
      c.ctor(&id, &b, &s);
    });
    EXPECT_EQ(d.out, fatal(c.code));
    // Most refusals write nothing to the debug log; only the overflow cases name their cause
    // there.
    EXPECT_EQ(d.log, c.log);
  }
}

TEST_F(Primitives, StrictAndInclusiveBoxTests) {
  const tm_boundsreal_t b{0, 0, 100, 50};
  // The points cover the interior, edges, a corner and the outside. Edges and corners are where
  // the two tests differ: (0, 25) lies on the left edge, so the strict test refuses it and the
  // inclusive one takes it.
  struct Case {
    INTEGER32 x, y;
    bool strict, inclusive;
  } cases[] = {{50, 25, true, true}, {0, 25, false, true},    {100, 50, false, true},
               {50, 0, false, true}, {101, 25, false, false}, {-1, -1, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(tm_point_inside_boundsreal(&b, c.x, c.y, &st), c.strict) << c.x << "," << c.y;
    EXPECT_EQ(tm_point_insideon_boundsreal(&b, c.x, c.y, &st), c.inclusive) << c.x << "," << c.y;
    const tm_bounds16_t b16{0, 0, 100, 50};
    // The 16-bit test follows the strict rule. The casts lose nothing because the coordinates here
    // are small.
    EXPECT_EQ(tm_point_inside_bounds16(&b16, static_cast<INTEGER16>(c.x),
                                       static_cast<INTEGER16>(c.y), &st),
              c.strict);
  }
  // A box of zero width is valid, since only a minimum above its maximum is fatal. It has no
  // interior, so the strict test can never succeed on it.
  const tm_boundsreal_t flat{10, 0, 10, 50};
  EXPECT_FALSE(tm_point_inside_boundsreal(&flat, 10, 25, &st));
  EXPECT_TRUE(tm_point_insideon_boundsreal(&flat, 10, 25, &st));
  // Touching counts as outside: the second box reaches xmax 100, exactly the edge of the outer
  // one.
  const tm_boundsreal_t inner{10, 10, 90, 40}, poking{10, 10, 100, 40};
  EXPECT_FALSE(tm_part_object_outside_bounds(&inner, &b, &st));
  EXPECT_TRUE(tm_part_object_outside_bounds(&poking, &b, &st));
}

TEST_F(Primitives, InvertedBoxesAreFatal) {
  FatalCase cases[] = {
      {"strict, x",
       [] {
         const tm_boundsreal_t b{5, 0, 4, 9};
         STATUS_T s{};
         tm_point_inside_boundsreal(&b, 0, 0, &s);
       },
       25,
       " point_inside_boundsreal : bounds x invalid \n point_inside_boundsreal : bounds x :     "
       "       5              4\n"},
      {"strict, y",
       [] {
         const tm_boundsreal_t b{0, 9, 4, 8};
         STATUS_T s{};
         tm_point_inside_boundsreal(&b, 0, 0, &s);
       },
       25, " point_inside_boundsreal : bounds y invalid \n"},
      {"inclusive, y",
       [] {
         const tm_boundsreal_t b{0, 9, 4, 8};
         STATUS_T s{};
         tm_point_insideon_boundsreal(&b, 0, 0, &s);
       },
       25,
       " point_insideon_boundsreal : bounds y invalid \n point_insideon_boundsreal : bounds :    "
       "    0         4       9         8\n"},
      {"pixels, x",
       [] {
         const tm_bounds16_t b{3, 0, 2, 0};
         STATUS_T s{};
         tm_point_inside_bounds16(&b, 0, 0, &s);
       },
       25, " point_inside_bounds16 : bounds x invalid \n"},
      {"pixels, y",
       [] {
         // An inverted Y in the 16-bit test ends with status 83, unlike the 25 of the other
         // inverted boxes.
         const tm_bounds16_t b{0, 3, 2, 0};
         STATUS_T s{};
         tm_point_inside_bounds16(&b, 0, 0, &s);
       },
       83, " point_inside_bounds16 : bounds y invalid \n"},
      {"father with empty bounds",
       [] {
         // The helper attaches the vertex without widening main, so main keeps its initial
         // inverted box of 1000000000 to -1000000000. The vertex gets a valid box so that the
         // father's is the one refused.
         INTEGER16 m = make_open(tm_type_main, {0, 0}, tm_main);
         INTEGER16 v = leaf(tm_type_vertex_2d);
         obj(v)->bounds = {0, 0, 0, 0};
         tm_boundsreal_t b;
         STATUS_T s{};
         tm_part_object_outside_father_bounds(1, v, m, &b, &s);
       },
       25,
       " point_inside_boundsreal : bounds x invalid \n point_inside_boundsreal : bounds x :   "
       "1000000000    -1000000000\n"},
  };
  expect_fatal_cases(cases);
}

TEST_F(Primitives, PickAperture) {
  Sheet s = build_sheet();
  tm_pick_set_center({12000, 7000}, &st);
  // The size is a half-width: 100 around the centre (12000, 7000) gives 11900 to 12100 and 6900 to
  // 7100.
  tm_pick_set_size({100, 100}, &st);
  EXPECT_EQ(box_text(tm_vext.pick_ap_bounds), "11900 6900 12100 7100");
  // An instance whose absolute box is (9000, 4000) to (9500, 4600) is hit:
  // both boxes round to the single point (10000, 5000).
  obj(s.inst)->origin = {9000, 4000};
  obj(s.inst)->bounds = {0, 0, 500, 600};
  // In exact coordinates the boxes are apart, as the instance ends at X 9500 and the aperture
  // starts at 11900. The hit comes from the rounding alone, which moves 9500 up and 11900 down to
  // 10000.
  EXPECT_TRUE(tm_obj_intersect_pick_aperture(1, s.inst, 0, &st));
  // A line with the same box is not.
  reopen(s.net_graphics);
  const tm_pointreal_t a{9000, 4000}, b{9500, 4600};
  INTEGER16 line = 0, cid;
  tm_object_create(1, tm_type_line_2d, {0, 0}, &line, &st);
  tm_boundsreal_t box;
  tm_line_2dreal(0, 0, 0, &a, &b, &cid, &box, &st);
  close_obj(line);
  close_obj(s.net_graphics);
  // Lines are compared without that rounding, so the gap of 2400 in X counts.
  EXPECT_FALSE(tm_obj_intersect_pick_aperture(1, line, 0, &st));
  // A net without children never intersects; a segment always is tested.
  obj(s.inst)->child1 = 0;
  // The instance keeps the box that was hit above; clearing its first child is the only change.
  EXPECT_FALSE(tm_obj_intersect_pick_aperture(1, s.inst, 0, &st));
  obj(s.seg)->bounds = {11000, 6000, 13000, 6000};
  EXPECT_TRUE(tm_obj_intersect_pick_aperture(1, s.seg, 0, &st));

  // In the two crossing cases neither box has a corner inside the other, so a test of corners
  // alone would miss them.
  struct Case {
    tm_boundsreal_t obj;
    bool hit;
  } cases[] = {
      {{12100, 7000, 13000, 8000}, true},   // touches along an edge
      {{11000, 6000, 13000, 8000}, true},   // aperture wholly inside
      {{11000, 6950, 13000, 7050}, true},   // crossing like a plus sign
      {{11950, 6000, 12050, 8000}, true},   // the other crossing
      {{12101, 7000, 13000, 8000}, false},  // just beside
      {{12000, 7000, 12000, 7000}, true},   // a single point at the centre
  };
  for (const Case& c : cases) {
    // With a zero origin the bounds can be written in the same coordinates as the aperture.
    obj(line)->origin = {0, 0};
    obj(line)->bounds = c.obj;
    EXPECT_EQ(tm_obj_intersect_pick_aperture(1, line, 0, &st), c.hit) << box_text(c.obj);
  }
  // A size of (0, 0) makes the aperture a point; moving the centre keeps it.
  tm_pick_set_size({0, 0}, &st);
  tm_pick_set_center({5, 6}, &st);
  EXPECT_EQ(box_text(tm_vext.pick_ap_bounds), "5 6 5 6");
  tm_pointreal_t got;
  tm_pick_inq_center(&got, &st);
  EXPECT_EQ(got.x, 5);
  tm_pick_inq_size(&got, &st);
  EXPECT_EQ(got.x, 0);

  // The instance pin: its box at the pin's absolute position.
  obj(s.inst)->child1 = s.inst_bpf;
  // The aperture is still a single point here, so the pin's own box decides: it spans 3900 to 4100
  // in both directions, and Y 4201 lies beyond it.
  obj(s.inst_ppf)->bounds = {-100, -100, 100, 100};
  tm_pick_set_center({4000, 4000}, &st);  // pin at (9000 - 5000, 4000)
  EXPECT_TRUE(tm_pin_intersect_pick_aperture(1, s.inst_ppf, &st));
  tm_pick_set_center({4000, 4201}, &st);
  EXPECT_FALSE(tm_pin_intersect_pick_aperture(1, s.inst_ppf, &st));

  Death d = die([] {
    STATUS_T x{};
    tm_pick_set_size({-1, 0}, &x);
  });
  EXPECT_EQ(d.out, fatal(75));
  d = die([] {
    // These changes stay inside this body: the next one sets the aperture normally without
    // restoring them.
    tm_vext.init_done = false;
    tm_vext.num_file_open = 0;
    STATUS_T x{};
    tm_pick_set_center({0, 0}, &x);
  });
  EXPECT_EQ(d.out, fatal(8));
  d = die([&] {
    STATUS_T x{};
    // The aperture has to be set again because the size was left at (0, 0). Its four values then
    // appear in the expected log in the order xmin, xmax, ymin, ymax, which differs from box_text.
    tm_pick_set_center({12000, 7000}, &x);
    tm_pick_set_size({100, 100}, &x);
    obj(s.vertex)->bounds = {10, 10, 0, 0};
    tm_obj_intersect_pick_aperture(1, s.vertex, 0, &x);
  });
  EXPECT_EQ(d.out, fatal(19));
  EXPECT_EQ(d.log,
            " tm_obj_intersect_pick_aperture : error in bounds : obj_id : 20    : type :       "
            "vertex_2d\n"
            "tm_obj_intersect_pick_aperture    :  p_bounds :    11900     12100      6900      "
            "7100\n"
            "tm_obj_intersect_pick_aperture    :  abs_bounds :    50010     50000     50010     "
            "50000\n");
}

TEST_F(Primitives, PointInsideAnObjectsAbsoluteBox) {
  Sheet s = build_sheet();
  obj(s.vertex)->bounds = {-100, -100, 100, 100};  // at (50000, 50000)
  struct Case {
    tm_pointreal_t pt;
    // The box spans 49900 to 50100 and the test is strict: 50099 is inside, 50100 on the edge is
    // not.
    bool inside;
  } cases[] = {{{50000, 50000}, true}, {{50099, 49901}, true}, {{50100, 50000}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(tm_point_inside_obj_absbounds(1, s.vertex, 0, &c.pt, &st), c.inside) << c.pt.x;
  // A holder without children contains nothing, whatever its box.
  obj(s.net_propfam)->bounds = {-10, -10, 10, 10};
  const tm_pointreal_t origin{0, 0};
  EXPECT_FALSE(tm_point_inside_obj_absbounds(1, s.net_propfam, 0, &origin, &st));
  // Seen through the instance: the instance pin at (100000 - 5000, 50000).
  obj(s.inst_ppf)->bounds = {-50, -50, 50, 50};
  // The family needs a child first, since a holder without children contains nothing. The box
  // around the pin then spans 94950 to 95050 in X and takes 95010.
  reopen(s.inst_ppf);
  leaf(tm_type_vertex_2d);
  close_obj(s.inst_ppf);
  const tm_pointreal_t pin{95010, 50010};
  EXPECT_TRUE(tm_point_inside_obj_absbounds(1, s.inst_ppf, s.inst, &pin, &st));

  Death d = die([&] {
    STATUS_T x{};
    // Only Y is inverted (5 above 4). The flat X range of 0 to 0 is valid.
    obj(s.vertex)->bounds = {0, 5, 0, 4};
    tm_point_inside_obj_absbounds(1, s.vertex, 0, &origin, &x);
  });
  EXPECT_EQ(d.out, fatal(19));
  EXPECT_EQ(d.log,
            "  tm_point_inside_obj_absbounds : error in bounds : obj_id : 20    : type :       "
            "vertex_2d\n"
            " tm_point_inside_obj_absbounds  :  abs_bounds :    50000     50000     50005     "
            "50004\n");
  d = die([&] {
    STATUS_T x{};
    tm_point_inside_obj_absbounds(1, 99, 0, &origin, &x);
  });
  EXPECT_EQ(d.out, fatal(43));
  EXPECT_EQ(d.log, "");
  d = die([&] {
    STATUS_T x{};
    // Father id 0 is refused with status 43, the same status as for the object id 99 above.
    tm_compute_new_object_bounds(1, s.vertex, 0, &x);
  });
  EXPECT_EQ(d.out, fatal(43));
  // A box beyond what 32-bit coordinates hold (an origin far out in a
  // damaged file) is refused, never wrapped into the father's bounds.
  d = die([&] {
    STATUS_T x{};
    // The right edge would be 2147483647 + 18000, beyond 32 bits.
    obj(s.vertex)->origin = {INT32_MAX, 0};
    obj(s.vertex)->bounds = {0, 0, 18000, 0};
    tm_compute_new_object_bounds(1, s.vertex, s.inst, &x);
  });
  EXPECT_EQ(d.out, fatal(37));
  EXPECT_EQ(d.log, " !! error : tm_compute_new_object_bounds : coordinate overflow : obj_id : " +
                       std::to_string(s.vertex) + "\n");
}

TEST_F(Primitives, PageTests) {
  INTEGER16 main = sheet_with_grid({100000, 70000});
  // Points must keep 500 units from each page edge, with the limit itself allowed: on a width of
  // 100000, 500 and 99500 pass while 499 and 99501 fail.
  struct Case {
    tm_pointreal_t pt;
    bool ok;
  } cases[] = {{{500, 500}, true},
               {{99500, 69500}, true},
               {{499, 500}, false},
               {{99501, 500}, false},
               {{500, 69501}, false}};
  for (const Case& c : cases) {
    // The flag starts with the wrong answer, so the check passes only if the function writes it.
    bool ok = !c.ok;
    tm_check_point_inpage(1, c.pt, &ok);
    EXPECT_EQ(ok, c.ok) << c.pt.x << "," << c.pt.y;
  }
  INTEGER16 v = leaf(tm_type_vertex_2d);
  obj(v)->bounds = {-100, -100, 100, 100};
  // The position is an argument and the object's own origin plays no part. With bounds of -100 to
  // 100, position 101 puts the edge at 1, inside the page; 100 puts it at 0, and touching the page
  // edge counts as out.
  EXPECT_FALSE(tm_object_out_page(1, v, {101, 101}, {100000, 70000}));
  EXPECT_TRUE(tm_object_out_page(1, v, {100, 101}, {100000, 70000}));
  EXPECT_TRUE(tm_object_out_page(1, v, {99900, 101}, {100000, 70000}));
  tm_boundsreal_t ob{1, 2, 3, 4};
  // Father id 0 means there is nothing to compare with: the answer is false and the caller's box
  // is left unwritten.
  EXPECT_FALSE(tm_part_object_outside_father_bounds(1, v, 0, &ob, &st));
  EXPECT_EQ(box_text(ob), "1 2 3 4");
  obj(v)->origin = {1000, 1000};
  EXPECT_FALSE(tm_part_object_outside_father_bounds(1, v, main, &ob, &st));
  EXPECT_EQ(box_text(ob), "900 900 1100 1100");
  // The box now runs from -101 to 99 in X and so leaves main's box at the left.
  obj(v)->origin = {-1, 0};
  EXPECT_TRUE(tm_part_object_outside_father_bounds(1, v, main, &ob, &st));
  // The vertex is object 4, after main, page and grid, so the next id does not exist and the log
  // names 5.
  Death d = die([v] { tm_object_out_page(1, static_cast<INTEGER16>(v + 1), {0, 0}, {9, 9}); });
  EXPECT_EQ(d.out, fatal(43));
  EXPECT_EQ(d.log, " tm_object_out_page  : obj_id  :            5\n");
}

TEST_F(Primitives, PageGridAndSnapSettings) {
  INTEGER16 main = sheet_with_grid();
  // Main starts out larger than any page used here. Ending at exactly the new page size shows that
  // the bounds are replaced, since widening could never shrink them.
  obj(main)->bounds = {-5, -5, 2000000, 2000000};
  tm_pointreal_t page{};
  tm_inq_page_dim(1, &page, &st);
  EXPECT_EQ(page.x, 800000);
  tm_set_page_dim(1, {1000000, 700000}, &st);
  tm_inq_page_dim(1, &page, &st);
  EXPECT_EQ(page.x, 1000000);
  EXPECT_EQ(page.y, 700000);
  EXPECT_EQ(box_text(obj(2)->bounds), "0 0 1000000 700000");
  EXPECT_EQ(box_text(obj(main)->bounds), "0 0 1000000 700000");

  // The step is stored as its absolute value.
  tm_set_grid_step(1, -40000, &st);
  INTEGER32 step = 0;
  tm_inq_grid_step(1, &step, &st);
  EXPECT_EQ(step, 40000);
  // The absolute value of INT32_MIN does not fit in 32 bits, so the step becomes INT32_MAX.
  tm_set_grid_step(1, INT32_MIN, &st);
  tm_inq_grid_step(1, &step, &st);
  EXPECT_EQ(step, INT32_MAX);
  bool on = false;
  tm_inq_grid_state(1, &on, &st);
  EXPECT_TRUE(on);
  // The sheet starts with the grid on and snap off, so each setter has to change the value for its
  // check to pass.
  tm_set_grid_state(1, false, &st);
  tm_inq_grid_state(1, &on, &st);
  EXPECT_FALSE(on);
  tm_set_snap_state(1, true, &st);
  tm_inq_snap_state(1, &on, &st);
  EXPECT_TRUE(on);
  // None of these settings leaves an undo record.
  EXPECT_EQ(tm_vext.ptrto_undo_start, nullptr);
}

TEST_F(Primitives, FileWithoutGridLeavesEverythingAlone) {
  make_open(tm_type_main, {0, 0}, tm_main);
  // Unlikely starting values tell an output left alone from one overwritten with a default such as
  // 0.
  tm_pointreal_t page{-7, -8};
  INTEGER32 step = -9;
  bool on = true;
  // A non-zero status goes in, so the check after the first call proves that the status is cleared
  // even when there is no grid.
  st.all = 5;
  tm_inq_page_dim(1, &page, &st);
  EXPECT_EQ(st.all, 0);
  tm_set_page_dim(1, {1, 1}, &st);
  tm_inq_grid_step(1, &step, &st);
  tm_set_grid_state(1, false, &st);
  tm_inq_grid_state(1, &on, &st);
  EXPECT_EQ(page.x, -7);
  EXPECT_EQ(step, -9);
  EXPECT_TRUE(on);
  EXPECT_EQ(st.all, 0);
  Death d = die([] {
    // The header now names object 1, which is main and not a grid. Unlike a file with no grid at
    // all, this is fatal.
    header().grid_obj_id = 1;
    tm_pointreal_t p;
    STATUS_T x{};
    tm_inq_page_dim(1, &p, &x);
  });
  EXPECT_EQ(d.out, fatal(44));
  EXPECT_EQ(d.log, "");
}

}  // namespace
