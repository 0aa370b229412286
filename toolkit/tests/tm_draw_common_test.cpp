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

}  // namespace
