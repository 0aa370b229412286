// The view arithmetic both flavours' drawers share: fitting a box into a
// pixel area, the dense-grid rule, the grid dot walk, thick-line widths, arc
// angles and the text direction of a property drawn through an instance.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tm_draw_common.h"

namespace {

TEST(ViewFit, LargerRatioPlusATwentiethCentred) {
  INTEGER32 scale = 0;
  tm_boundsreal_t w{};
  // A rectangle 10000 by 5000 in 500 by 500 pixels: 20 + 1, 10500 square.
  tm_fit_view({0, 0, 10000, 5000}, 500, 500, &scale, &w);
  EXPECT_EQ(scale, 21);
  EXPECT_EQ(w.xmin, 5000 - 5250);
  EXPECT_EQ(w.xmax, 5000 + 5250);
  EXPECT_EQ(w.ymin, 2500 - 5250);
  EXPECT_EQ(w.ymax, 2500 + 5250);
  // A box smaller than the area still gets a scale of 1.
  tm_fit_view({100, 100, 110, 110}, 500, 400, &scale, &w);
  EXPECT_EQ(scale, 1);
  EXPECT_EQ(w.xmin, 105 - 250);
  EXPECT_EQ(w.ymax, 105 + 200);
}

// A page near the limits of the range: the window's ends that 32 bits
// cannot hold are held at the ends of the range, the scale and the ends that
// fit are those of the rule (a wrapped end would reverse the window).
TEST(ViewFit, AWindowBeyondTheRangeIsHeldAtItsEnds) {
  INTEGER32 scale = 0;
  tm_boundsreal_t w{};
  // 2147400000 square in 1230 by 687 pixels: 3125764 + 156288 a pixel.
  tm_fit_view({0, 0, 2147400000, 2147400000}, 1230, 687, &scale, &w);
  EXPECT_EQ(scale, 3282052);
  EXPECT_EQ(w.xmin, 1073700000 - 2018461980);
  EXPECT_EQ(w.xmax, INT32_MAX);
  EXPECT_EQ(w.ymin, 1073700000 - 1127384862);
  EXPECT_EQ(w.ymax, INT32_MAX);
  tm_fit_view({-2147400000, -2147400000, 0, 0}, 1230, 687, &scale, &w);
  EXPECT_EQ(w.xmin, INT32_MIN);
  EXPECT_EQ(w.xmax, -1073700000 + 2018461980);
}

// A window moved by a pan: exact while it fits, held at an end of the range
// with its size kept.
TEST(ViewFit, AShiftedWindowStaysWithinTheRange) {
  const tm_boundsreal_t w{-1000, 2000, 3000, 4000};
  const tm_boundsreal_t a = tm_shifted_window(w, 500, -250);
  EXPECT_EQ(a.xmin, -500);
  EXPECT_EQ(a.ymin, 1750);
  EXPECT_EQ(a.xmax, 3500);
  EXPECT_EQ(a.ymax, 3750);
  // A pan past an end of the range stops there with the window's size
  // kept, so that panning back shows what was shown.
  const tm_boundsreal_t b =
      tm_shifted_window({10, INT32_MIN + 5, INT32_MAX - 5, 20}, 400000, -400000);
  EXPECT_EQ(b.xmin, 15);
  EXPECT_EQ(b.xmax, INT32_MAX);
  EXPECT_EQ(b.ymin, INT32_MIN);
  EXPECT_EQ(b.ymax, 15);
  const tm_boundsreal_t c = tm_shifted_window(b, -5, 5);
  EXPECT_EQ(c.xmin, 10);
  EXPECT_EQ(c.xmax, INT32_MAX - 5);
  EXPECT_EQ(c.ymin, INT32_MIN + 5);
  EXPECT_EQ(c.ymax, 20);
  // The page's cursor point moves as far as the window did.
  tm_boundsreal_t win{INT32_MAX - 100, 0, INT32_MAX - 50, 50};
  tm_pointreal_t cursor{INT32_MAX - 60, 25};
  tm_pan_window(&win, &cursor, 200, -30);
  EXPECT_EQ(win.xmin, INT32_MAX - 50);
  EXPECT_EQ(win.xmax, INT32_MAX);
  EXPECT_EQ(win.ymin, -30);
  EXPECT_EQ(cursor.x, INT32_MAX - 10);
  EXPECT_EQ(cursor.y, -5);
}

TEST(GridDots, HiddenBeyondFortyStepsOrWhenOff) {
  EXPECT_FALSE(tm_grid_dots_hidden(5000, {0, 0, 300000, 200000}, true));   // 40 steps
  EXPECT_TRUE(tm_grid_dots_hidden(5000, {0, 0, 300000, 205000}, true));    // 41
  EXPECT_FALSE(tm_grid_dots_hidden(-5000, {0, 0, 300000, 200000}, true));  // |step|
  EXPECT_TRUE(tm_grid_dots_hidden(5000, {0, 0, 10000, 10000}, false));
}

TEST(GridDots, WalkStepsInThousandthsAndStaysBeyondTheNearCorner) {
  std::vector<std::pair<int, int>> dots;
  // Window 0..20000 by 0..10000 at 100 units per pixel, corner at pixel
  // (10, 20): a dot every 50 pixels, none on the near corner's row/column.
  tm_grid_dot_walk(5000, {0, 0, 20000, 10000}, 100, {10, 20}, {0, 0, 1000, 1000}, {10, 20},
                   {1000, 1000}, [&](int x, int y) { dots.emplace_back(x, y); });
  ASSERT_FALSE(dots.empty());
  EXPECT_EQ(dots.front(), std::make_pair(60, 70));
  for (const auto& d : dots) {
    EXPECT_EQ((d.first - 10) % 50, 0);
    EXPECT_EQ((d.second - 20) % 50, 0);
  }
  // The far corner ends the columns and rows.
  dots.clear();
  tm_grid_dot_walk(5000, {0, 0, 20000, 10000}, 100, {10, 20}, {0, 0, 1000, 1000}, {10, 20},
                   {110, 120}, [&](int x, int y) { dots.emplace_back(x, y); });
  EXPECT_EQ(dots, (std::vector<std::pair<int, int>>{{60, 70}}));
}

TEST(ThickLines, WidthGrowsWithTheSlope) {
  EXPECT_EQ(tm_line_grown_width(1, 10, 10), 1);
  EXPECT_EQ(tm_line_grown_width(3, 100, 0), 3);
  EXPECT_EQ(tm_line_grown_width(2, 10, 10), 2);  // 45 degrees: neither flatter nor steeper
  EXPECT_EQ(tm_line_grown_width(5, 100, 50), 5 + (50 * 5 * 4) / (100 * 10));
  EXPECT_EQ(tm_line_grown_width(5, 50, 100), 5 + (50 * 5 * 4) / (100 * 10));
}

TEST(ArcAngles, KeptBelowTwoTurnsAndAboveMinusOne) {
  EXPECT_EQ(tm_arc_angle_reduce(0), 0);
  EXPECT_EQ(tm_arc_angle_reduce(23040 + 5), 23040 + 5);
  EXPECT_EQ(tm_arc_angle_reduce(2 * 23040 + 5), 5);
  EXPECT_EQ(tm_arc_angle_reduce(-100), -100);
  EXPECT_EQ(tm_arc_angle_reduce(-23041), -1);
}

TEST(PropertyText, DirectionThroughAnInstance) {
  tm_object_instance_rec_t inst{};
  EXPECT_EQ(tm_property_direction(2, nullptr), 2);
  inst.rotate = 1;
  EXPECT_EQ(tm_property_direction(0, &inst), 1);
  inst.fliph = true;
  EXPECT_EQ(tm_property_direction(0, &inst), 3);
  inst.rotate = 3;
  EXPECT_EQ(tm_property_direction(2, &inst), 3);  // 5 mod 4 = 1, flipped to 3
  EXPECT_EQ(tm_property_direction(3, &inst), 2);  // 6 mod 4 = 2, not flipped
}

// A line whose end the conversion holds at the pixel limit is cut where it
// leaves the box of +-20000 pixels, along its own path; a line that lies
// within keeps the pixels of its ends, one that lies wholly outside is not
// drawn. At scale 1 with the window's corner at the origin a design point is
// its own pixel.
TEST(PixelLimit, LinesAreCutAlongTheirPath) {
  struct Case {
    const char* what;
    tm_pointreal_t a, b;
    bool drawn;
    INTEGER32 x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"within", {10, 20}, {19999, -20000}, true, 10, 20, 19999, -20000},
      {"45 degrees, far end held", {-100, 0}, {30000, 30100}, true, -100, 0, 19900, 20000},
      {"the same given the other way", {30000, 30100}, {-100, 0}, true, 19900, 20000, -100, 0},
      {"horizontal, both ends held", {-30000, 35}, {30000, 35}, true, -20000, 35, 20000, 35},
      {"both ends held, crossing",
       {-40000, -20000},
       {40000, 20000},
       true,
       -20000,
       -10000,
       20000,
       10000},
      {"shallow, its end rounded", {0, 0}, {60000, 1}, true, 0, 0, 20000, 0},
      {"beyond the right edge", {25000, 0}, {30000, 25000}, false, 0, 0, 0, 0},
      {"past the corner", {15000, 30000}, {30000, 15000}, false, 0, 0, 0, 0},
  };
  const tm_boundsreal_t window{0, 0, 800, 600};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pix = [&](tm_pointreal_t p) {
      return tm_point16_t{static_cast<INTEGER16>(tm_design_to_pixel(p.x, 0, 1, 0)),
                          static_cast<INTEGER16>(tm_design_to_pixel(p.y, 0, 1, 0))};
    };
    INTEGER32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(
        tm_line_to_pixels(c.a, c.b, pix(c.a), pix(c.b), window, 1, {0, 0}, &x1, &y1, &x2, &y2),
        c.drawn);
    if (c.drawn) {
      EXPECT_EQ((std::vector<INTEGER32>{x1, y1, x2, y2}),
                (std::vector<INTEGER32>{c.x1, c.y1, c.x2, c.y2}));
    }
  }
}

// The conversion's other hold: a point left of a window far below zero whose
// quotient lies below -20000 is held at -20000 though its pixel is near; a
// line to it is drawn to where it lies. Ends the conversion did not work out
// (left at 0) are taken as they are.
TEST(PixelLimit, HeldBelowAWindowAndEndsNotWorkedOut) {
  const tm_boundsreal_t window{-30000, 0, -29200, 600};
  EXPECT_EQ(tm_design_to_pixel(-35000, window.xmin, 1, 0), -20000);
  INTEGER32 x1, y1, x2, y2;
  ASSERT_TRUE(tm_line_to_pixels({-35000, 0}, {-29900, 100}, {-20000, 0}, {100, 100}, window, 1,
                                {0, 0}, &x1, &y1, &x2, &y2));
  EXPECT_EQ((std::vector<INTEGER32>{x1, y1, x2, y2}), (std::vector<INTEGER32>{-5000, 0, 100, 100}));
  ASSERT_TRUE(tm_line_to_pixels({90000, 0}, {0, 90000}, {0, 0}, {0, 0}, {0, 0, 800, 600}, 1, {0, 0},
                                &x1, &y1, &x2, &y2));
  EXPECT_EQ((std::vector<INTEGER32>{x1, y1, x2, y2}), (std::vector<INTEGER32>{0, 0, 0, 0}));
}

}  // namespace
