// The drawing of a fixture sheet under a private Xvfb server: each scenario
// of the test program draws into the EDIT page's backing pixmap and writes it
// as a PNG, which must equal the reviewed PNG of golden/ pixel for pixel. A
// page that differs is kept in golden-actual/ of the build tree for review;
// VELUMORA_UPDATE_GOLDENS=1 writes the pages as the new golden files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport.h"
#include "tm_png_io.h"

namespace {

class DrawGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "Xvfb did not start";
  }

  // Runs a scenario; its page goes to <scenario>.png of the scratch folder.
  testsupport::RunResult run_scenario(const std::string& scenario) {
    testsupport::RunOptions opts;
    opts.env["DISPLAY"] = xvfb_.display();
    opts.timeout_seconds = 60;
    testsupport::RunResult r =
        testsupport::run({testsupport::built_program("toolkit/motif/tests/tm_draw_testprog"),
                          dir_.path(), scenario, dir_.file(scenario + ".png")},
                         opts);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err << testsupport::read_file(dir_.file("debug_draw"));
    EXPECT_NE(r.out.find("unknown pixels 0\n"), std::string::npos) << r.out;
    return r;
  }

  // Runs a scenario and compares its page with the golden PNG of that name
  // (or of the name given).
  std::string draw_and_compare(const std::string& scenario, std::string golden = "") {
    if (golden.empty()) golden = scenario;
    const std::string out = dir_.file(scenario + ".png");
    testsupport::RunResult r = run_scenario(scenario);
    tmpng::Image got, want;
    EXPECT_TRUE(tmpng::read_png(out, &got)) << out;
    const std::string golden_path = std::string(TM_GOLDEN_DIR) + "/" + golden + ".png";
    if (testsupport::update_goldens()) {
      std::filesystem::copy_file(out, golden_path,
                                 std::filesystem::copy_options::overwrite_existing);
      return r.out;
    }
    EXPECT_TRUE(tmpng::read_png(golden_path, &want));
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    size_t differing = 0;
    if (got.rgb.size() == want.rgb.size()) {
      for (size_t i = 0; i < got.rgb.size(); i += 3)
        if (got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] ||
            got.rgb[i + 2] != want.rgb[i + 2])
          ++differing;
    }
    EXPECT_EQ(differing, 0u) << scenario;
    if (differing != 0 || got.rgb.size() != want.rgb.size()) {
      std::filesystem::copy_file(out, testsupport::golden_actual_path(scenario + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return r.out;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"tm-draw"};
};

// Frames, instances through their transforms, nets with dots and marks, a
// selected instance and net, a probe label, the grid and the base point.
TEST_F(DrawGolden, SheetRedraw) {
  const std::string out = draw_and_compare("sheet");
  // Fitted to the main object: 800 x 600 pixels, scale 271 + 271 div 20.
  EXPECT_NE(out.find("scale 285 window -5000 -10500 223000 160500 grid shown\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("displayed 0 file_id_edit 1\n"), std::string::npos);
}

// The sheet walks of the core draw on the page through the hooks that the main
// window installs: the same page as the redraw above.
TEST_F(DrawGolden, SheetWalksDrawThroughThePage) {
  draw_and_compare("sheetwalk", "sheet");
}

// The whole-file picture walks into the vertex family: vertices are drawn by
// their nets and passed over by the walk.
TEST_F(DrawGolden, WholePictureWithVertices) {
  draw_and_compare("picture");
}

// Drawing with disp_on false erases the parts; the grid's frame and the net
// marks keep their colours.
TEST_F(DrawGolden, EraseLeavesTheMarks) {
  draw_and_compare("erase");
}

// The picture of a rectangle: fitted to it, then moved by -5000, -10000.
TEST_F(DrawGolden, PictureOfAnArea) {
  const std::string out = draw_and_compare("area");
  EXPECT_NE(out.find("scale 105 window 23000 28500 107000 91500 grid shown\n"), std::string::npos)
      << out;
}

// Wide lines are drawn as parallel thin lines: a line primitive of width 3
// covers the three rows below its own, a net segment of width 3 the rows
// around it; a line whose ends fall on one pixel draws nothing, a segment
// draws its band of points; a filled rectangle takes its line colour; a wide
// line whose ends lie 40000 pixels apart is drawn like any other.
TEST_F(DrawGolden, BandsOfWideLines) {
  const std::string out = run_scenario("bands").out;
  const std::string blank(90, '.');
  auto row = [](int from, int to, char c, std::string r) {
    for (int x = from; x <= to; ++x) r[static_cast<size_t>(x)] = c;
    return r;
  };
  std::string want = "dump\n";
  for (int y = 0; y < 40; ++y) {
    std::string r = blank;
    if (y >= 5 && y <= 14) r = row(70, 79, 'y', r);
    if (y >= 11 && y <= 13) r = row(10, 40, 'r', r);
    if (y == 20) r = row(10, 40, 'm', r);
    if (y >= 29 && y <= 31) r = row(10, 40, 'b', r);
    if (y == 30) r = row(59, 61, 'c', r);
    if (y >= 36 && y <= 38) r = row(0, 89, 'g', r);
    want += "| " + r + "\n";
  }
  EXPECT_NE(out.find(want), std::string::npos) << out;
}

}  // namespace
