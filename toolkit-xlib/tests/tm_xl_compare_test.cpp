// The Xlib flavour draws a sheet as the Motif flavour does. The example
// gate-level sheet (examples/flow/hier: a NAND gate and two inverters drawn by
// brim, placed and wired by kolv: instances, nets, net names, instance and pin
// names, an arc of a large radius and the small arcs of the bubbles) is drawn
// at a fixed view, the same scale and the same design point at the top-left
// pixel, by both flavours under one Xvfb server:
//   - the Xlib flavour into the EDIT viewport of the sheet editor's layout
//     (tm_xl_sheet_testprog DIR view), the 800 x 600 pixels from the
//     viewport's top-left corner;
//   - the Motif flavour into the EDIT page's backing pixmap of 800 x 600
//     (tm_draw_testprog DIR view).
// Both draw the frames, instances and nets through the toolkit core's sheet
// walks, without the grid (its dots are laid out differently by design) and
// without the base-point marker. Both programs write every pixel as the
// colour index it has (the colours map to the same eight indices), so the
// two PNGs are compared pixel for pixel, except where the two flavours
// legitimately differ:
//   - outside the Xlib viewport's clip window (grey in its PNG) and on the
//     clip window's first row and column, which carry the viewport's border
//     and which the Xlib flavour's software clipping never draws into (its
//     lines are held inside the clip window less one pixel);
//   - the net segments of no length (the stubs at pin connections): the
//     Motif flavour draws each as a point, the Xlib flavour's clipping
//     leaves a line of no length out. The Motif program prints their pixels
//     ("point X Y"); only those pixels may differ, and only by the Motif
//     flavour's point.
// Everything else, lines, arcs, stroke text, pin and connection marks and
// widths, must agree to the pixel.
//
// Both flavours also draw a slanted line whose end lies far beyond the
// pixels a design point may take (a long wire and a symbol's line seen at a
// high zoom) where it lies: its pixels keep to the line's own path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"
#include "tm_png_io.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

constexpr int page_w = 800, page_h = 600;

// Sheets drawn by brim and kolv from command files, then drawn at a fixed
// view by each flavour's test program.
class DrawnSheet : public ::testing::Test {
 protected:
  testsupport::RunOptions options() {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.file("root");
    o.env["TMPDIR"] = dir_.path();
    o.env["PATH"] = testsupport::path_with(
        {fs::path(testsupport::built_program("netlisters/pevrank")).parent_path().string()});
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    return o;
  }

  // Draws the symbol `name` (under ./symbols) with brim from its commands.
  void draw_symbol(const std::string& name, const std::string& commands) {
    fs::create_directories(dir_.file("symbols/" + name));
    write_file(dir_.file("symbols/" + name + ".cmd"), commands);
    testsupport::RunOptions o = options();
    o.cwd = dir_.file("symbols");
    testsupport::run({testsupport::built_program("symbol-editor/brim"), name, name + ".cmd"}, o);
    ASSERT_NE(read_file(dir_.file("symbols/" + name + "/current_session"))
                  .find("# CHEck  SYMbol > nb_error    = 0 "),
              std::string::npos)
        << name;
  }

  // Draws the sheet `name` with kolv from its commands.
  void draw_sheet(const std::string& name, const std::string& commands) {
    fs::create_directories(dir_.file(name));
    write_file(dir_.file(name + ".cmd"), commands);
    testsupport::run({testsupport::built_program("sheet-editor/kolv"), name, name + ".cmd"},
                     options());
    ASSERT_TRUE(testsupport::file_exists(dir_.file(name + "/sheet.tm_1")))
        << read_file(dir_.file(name + "/current_session"));
  }

  // Draws the sheet with one flavour at the view (then `more` words of the
  // view's command); the program's output.
  std::string draw(const std::string& program, const std::string& sheet, const std::string& png,
                   int scale, int x0, int y0, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {testsupport::built_program(program),
                                     sheet,
                                     "view",
                                     dir_.file(png),
                                     std::to_string(scale),
                                     std::to_string(x0),
                                     std::to_string(y0)};
    args.insert(args.end(), more.begin(), more.end());
    const testsupport::RunResult r = testsupport::run(args, options());
    EXPECT_EQ(r.exit_code, 0) << program << "\n" << r.out << r.err;
    return r.out;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"tm-xl-compare"};
};

class XlibMotifCompare : public DrawnSheet {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "Xvfb did not start";
    // The symbols by brim, the sheet by kolv, as the example's scripts draw
    // them (symbols under ./symbols, the sheet in ./gates).
    const std::string ex = TM_XL_EXAMPLE_FLOW;
    for (const char* s : {"nand2", "inv"}) draw_symbol(s, read_file(ex + "/" + s + ".brim"));
    draw_sheet("gates", read_file(ex + "/kolv-gates.cmd"));
  }
};

// The colour index of an RGB pixel as both programs write it; 8 for grey
// (outside the Xlib viewport's clip window, or no index).
int index_of(const tmpng::Image& img, int x, int y) {
  static const uint8_t rgb[9][3] = {{0, 0, 0},     {255, 0, 0},     {0, 255, 0},
                                    {0, 0, 255},   {0, 255, 255},   {255, 255, 0},
                                    {255, 0, 255}, {255, 255, 255}, {128, 128, 128}};
  const uint8_t* p = &img.rgb[static_cast<size_t>((y * img.width + x) * 3)];
  for (int k = 0; k < 9; ++k)
    if (p[0] == rgb[k][0] && p[1] == rgb[k][1] && p[2] == rgb[k][2]) return k;
  return 8;
}

TEST_F(XlibMotifCompare, TheExampleSheetDrawnAlike) {
  struct View {
    int scale, x0, y0;
  };
  // The whole sheet's circuit; the NAND gate and the first inverter closer
  // in, the nets leaving the view on the right.
  for (const View v : {View{500, 130000, 150000}, View{250, 120000, 220000}}) {
    SCOPED_TRACE("scale " + std::to_string(v.scale));
    const std::string tag = std::to_string(v.scale);
    draw("toolkit-xlib/tests/tm_xl_sheet_testprog", "gates", "xlib-" + tag + ".png", v.scale, v.x0,
         v.y0);
    const std::string motif_out = draw("toolkit/motif/tests/tm_draw_testprog", "gates",
                                       "motif-" + tag + ".png", v.scale, v.x0, v.y0);
    EXPECT_NE(motif_out.find("unknown pixels 0\n"), std::string::npos) << motif_out;
    std::set<std::pair<int, int>> points;  // the Motif flavour's zero-length segments
    std::istringstream in(motif_out);
    for (std::string word; in >> word;)
      if (word == "point") {
        int x = 0, y = 0;
        in >> x >> y;
        points.insert({x, y});
      }
    EXPECT_FALSE(points.empty()) << motif_out;  // the stubs at the gates' pins

    tmpng::Image xl, mo;
    ASSERT_TRUE(tmpng::read_png(dir_.file("xlib-" + tag + ".png"), &xl));
    ASSERT_TRUE(tmpng::read_png(dir_.file("motif-" + tag + ".png"), &mo));
    ASSERT_EQ(xl.width, page_w);
    ASSERT_EQ(xl.height, page_h);
    ASSERT_EQ(mo.width, page_w);
    ASSERT_EQ(mo.height, page_h);

    size_t compared = 0, drawn = 0, differ = 0;
    int colours[9] = {};
    std::string first;
    for (int y = 1; y < page_h; ++y)
      for (int x = 1; x < page_w; ++x) {
        const int a = index_of(xl, x, y), b = index_of(mo, x, y);
        if (a == 8 || index_of(xl, x, y - 1) == 8 || index_of(xl, x - 1, y) == 8) continue;
        ++compared;
        if (b != 0) ++drawn;
        ++colours[b];
        if (a == b) continue;
        if (points.count({x, y}) != 0 && b != 0) continue;  // the Motif point of a stub
        if (++differ <= 10)
          first += "(" + std::to_string(x) + "," + std::to_string(y) + "): xlib " +
                   std::to_string(a) + " motif " + std::to_string(b) + "\n";
      }
    EXPECT_EQ(differ, 0u) << first;
    EXPECT_GT(compared, static_cast<size_t>(page_w - 10) * (page_h - 10));
    // Not a blank page: nets (yellow), symbols and names (cyan), pins and
    // pin names (red) are all there.
    EXPECT_GT(drawn, 1000u);
    for (int c : {1, 4, 5}) EXPECT_GT(colours[c], 20) << "colour " << c;
    if (differ != 0)
      for (const char* f : {"xlib-", "motif-"})
        fs::copy_file(dir_.file(f + tag + ".png"),
                      testsupport::golden_actual_path(std::string("compare-") + f + tag + ".png"),
                      fs::copy_options::overwrite_existing);
  }
}

// A 45-degree wire from (1, 1) to (3, 3) and an instance at (1, 4) of a
// symbol whose line runs from (0.2, 0.1) to (0.8, 0.4) of its pin, drawn at
// views where one end of each lies beyond the pixels a point may take.
class LinesPastThePixelLimit : public DrawnSheet {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "Xvfb did not start";
    draw_symbol("slant",
                "line start 3.2 3.1\nline continue 3.8 3.4\nunselect all\n"
                "check symbol\nbye\n");
    draw_sheet("wire",
               "ACTivate SYMbol symbols/slant\nINStantiate SYMbol 1 4\nNET STArt 1 1\n"
               "NET CONtinue 3 3\nUNSelect ALl\nSAVe\nQUIT\n");
  }

  // The pixels of colour index `colour` one flavour draws at a view.
  std::set<std::pair<int, int>> drawn(const std::string& program, const std::string& png, int scale,
                                      int x0, int y0, int colour) {
    draw(program, "wire", png, scale, x0, y0);
    tmpng::Image img;
    std::set<std::pair<int, int>> r;
    EXPECT_TRUE(tmpng::read_png(dir_.file(png), &img)) << png;
    if (img.width != page_w || img.height != page_h) return r;
    for (int y = 0; y < page_h; ++y)
      for (int x = 0; x < page_w; ++x)
        if (index_of(img, x, y) == colour) r.insert({x, y});
    return r;
  }

  // The pixels the Xlib flavour's ghost of the whole sheet changes at a
  // view, the pointer (gx, gy) pixels from the base point.
  std::set<std::pair<int, int>> ghost(const std::string& png, int scale, int x0, int y0, int gx,
                                      int gy) {
    const std::string program = "toolkit-xlib/tests/tm_xl_sheet_testprog";
    draw(program, "wire", png + "-page.png", scale, x0, y0);
    draw(program, "wire", png + "-ghost.png", scale, x0, y0,
         {std::to_string(gx), std::to_string(gy)});
    tmpng::Image page, with;
    std::set<std::pair<int, int>> r;
    EXPECT_TRUE(tmpng::read_png(dir_.file(png + "-page.png"), &page)) << png;
    EXPECT_TRUE(tmpng::read_png(dir_.file(png + "-ghost.png"), &with)) << png;
    if (page.width != page_w || page.height != page_h || with.width != page_w ||
        with.height != page_h)
      return r;
    for (int y = 0; y < page_h; ++y)
      for (int x = 0; x < page_w; ++x)
        if (index_of(page, x, y) != index_of(with, x, y)) r.insert({x, y});
    return r;
  }

  // The pixels that lie off the path `on` accepts, the first few named.
  template <typename ON>
  static std::string off_path(const std::set<std::pair<int, int>>& pixels, ON on) {
    size_t n = 0;
    std::string first;
    for (const auto& [x, y] : pixels)
      if (!on(x, y) && ++n <= 5) first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return n == 0 ? "" : std::to_string(n) + " off the line:" + first;
  }
};

TEST_F(LinesPastThePixelLimit, SlantedLinesKeepToTheirPath) {
  constexpr int yellow = 5, cyan = 4;
  for (const char* program :
       {"toolkit/motif/tests/tm_draw_testprog", "toolkit-xlib/tests/tm_xl_sheet_testprog"}) {
    SCOPED_TRACE(program);
    const std::string tag = fs::path(program).filename().string();
    // The wire at 6 units a pixel: its far end 21334 pixels right of the
    // page's corner, then the same view moved 5000 pixels along the wire,
    // where both ends lie within reach. Either way the wire crosses the page
    // 300 pixels below its diagonal.
    const auto held = drawn(program, tag + "-far.png", 6, 172000, 170200, yellow);
    const auto near = drawn(program, tag + "-near.png", 6, 202000, 200200, yellow);
    EXPECT_EQ(held, near);
    EXPECT_GE(near.size(), 290u);
    EXPECT_EQ(off_path(held, [](int x, int y) { return y == x + 300; }), "");
    // The symbol's line at 1 unit a pixel, its far end 50000 pixels right of
    // the page's corner: y = 100 + x / 2 across the page.
    const auto line = drawn(program, tag + "-symbol.png", 1, 130000, 414900, cyan);
    EXPECT_GE(line.size(), 790u);
    EXPECT_EQ(off_path(line, [](int x, int y) { return std::abs(2 * y - 200 - x) <= 2; }), "");
  }
}

// The ghost of the selected sheet, its wire and symbol line seen at the same
// views, with the pointer 60 pixels below the base point: each line's ghost
// lies on the line's own path moved 60 pixels down, where one end lies beyond
// the pixel limit as where both lie within.
TEST_F(LinesPastThePixelLimit, GhostsKeepToTheirPath) {
  struct Case {
    const char* what;
    int scale, x0, y0;
    size_t at_least;
    bool (*on)(int x, int y);
  };
  const Case cases[] = {
      {"wire, far end held", 6, 172000, 170200, 230, [](int x, int y) { return y == x + 360; }},
      {"wire, both ends within", 6, 202000, 200200, 230, [](int x, int y) { return y == x + 360; }},
      {"symbol line, far end held", 1, 130000, 414900, 790,
       [](int x, int y) { return std::abs(2 * y - 320 - x) <= 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto g =
        ghost(std::string("ghost-") + std::to_string(&c - cases), c.scale, c.x0, c.y0, 0, 60);
    EXPECT_GE(g.size(), c.at_least);
    EXPECT_EQ(off_path(g, c.on), "");
  }
}

}  // namespace
