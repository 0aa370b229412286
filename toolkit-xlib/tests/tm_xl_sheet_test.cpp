// An example sheet drawn into the sheet editor's four viewports of the Xlib
// flavour under a private Xvfb server: the pictures are compared with
// reviewed checksums of the viewports' pixels (golden/*.txt; the test program
// writes the window as a PNG for review, kept in golden-actual/ when the
// checksums differ), the fitting, panning, ghost and steps by the values the
// program prints. VELUMORA_UPDATE_GOLDENS=1 renews the checksum files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

// The viewport EDIT of the sheet editor's layout in a window of 1240 x 924
// (a 1280 x 1024 screen): its pixel width and height.
constexpr long edit_w = 99600L * 1238 / 100000 - 400L * 1238 / 100000;
constexpr long edit_h = 74900L * 922 / 100000 - 500L * 922 / 100000;

// The view that shows box (x1, y1)-(x2, y2) in a w x h viewport.
std::string expected_view(long x1, long y1, long x2, long y2, long w, long h) {
  long s = std::max((x2 - x1) / w, (y2 - y1) / h);
  s += s / 20;
  if (s <= 0) s = 1;
  const long cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  std::ostringstream o;
  o << "scale " << s << " window " << cx - w * s / 2 << " " << cy - h * s / 2 << " "
    << cx + w * s / 2 << " " << cy + h * s / 2;
  return o.str();
}

// The integers after `prefix` on the line that starts with it.
std::vector<long> numbers(const std::string& out, const std::string& prefix) {
  std::vector<long> v;
  const size_t at = out.find("\n" + prefix);
  if (at == std::string::npos) return v;
  const size_t end = out.find('\n', at + 1);
  std::istringstream in(out.substr(at + 1 + prefix.size(), end - at - 1 - prefix.size()));
  std::string word;
  while (in >> word) {
    char* rest = nullptr;
    const long n = std::strtol(word.c_str(), &rest, 10);
    if (rest != word.c_str() && *rest == 0) v.push_back(n);
  }
  return v;
}

long number(const std::string& out, const std::string& prefix) {
  const std::vector<long> v = numbers(out, prefix);
  return v.empty() ? -1 : v.back();
}

class XlibSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "Xvfb did not start";
    for (const char* f : {"sheet.tm", "sheet.tm_1"})
      fs::copy_file(std::string(TM_XL_EXAMPLE_SHEET) + "/" + f, dir_.file(f));
  }

  std::string run(const std::string& scenario) {
    const testsupport::RunResult r = run_raw(scenario);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err << testsupport::read_file(dir_.file("debug_xl"));
    EXPECT_NE(r.out.find("\nend\n"), std::string::npos) << r.out;
    return "\n" + r.out;
  }

  testsupport::RunResult run_raw(const std::string& scenario) {
    testsupport::RunOptions opts;
    opts.env["DISPLAY"] = xvfb_.display();
    opts.timeout_seconds = 60;
    const testsupport::RunResult r =
        testsupport::run({testsupport::built_program("toolkit-xlib/tests/tm_xl_sheet_testprog"),
                          dir_.path(), scenario, dir_.file(scenario + ".png")},
                         opts);
    return r;
  }

  // The checksum lines compared with golden/<scenario>.txt; the window's
  // picture kept beside a differing result.
  void compare_checksums(const std::string& out, const std::string& scenario) {
    std::string lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
      if (l.rfind("checksum ", 0) == 0) lines += l + "\n";
    const std::string golden = std::string(TM_XL_GOLDEN_DIR) + "/" + scenario + ".txt";
    const bool same = testsupport::read_file(golden) == lines;
    testsupport::expect_golden(lines, golden);
    if (!same && fs::exists(dir_.file(scenario + ".png")))
      fs::copy_file(dir_.file(scenario + ".png"),
                    testsupport::golden_actual_path("xlib-" + scenario + ".png"),
                    fs::copy_options::overwrite_existing);
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"tm-xl-sheet"};
};

// The page fitted into EDIT and CONTEXT: grid, frames, instances, nets and
// the base point, nothing outside the clip windows.
TEST_F(XlibSheet, SheetPictureInTheViewports) {
  const std::string out = run("sheet");
  EXPECT_NE(out.find("\nsize 1238 922\n"), std::string::npos) << out;
  EXPECT_EQ(number(out, "outside edit "), 0) << out;
  const std::vector<long> edit = numbers(out, "edit scale ");
  ASSERT_EQ(edit.size(), 5u) << out;
  EXPECT_GT(edit[0], 1);
  compare_checksums(out, "sheet");
}

// A rectangle given by its corners in either order is fitted with the
// larger ratio plus a twentieth; a pan moves the window and the cursor by
// the step, and panning back restores every pixel.
TEST_F(XlibSheet, ZoomToAnAreaAndPan) {
  const std::string out = run("zoompan");
  const std::vector<long> a = numbers(out, "area ");
  ASSERT_EQ(a.size(), 4u) << out;
  EXPECT_NE(out.find("\nzoom " + expected_view(a[0], a[1], a[2], a[3], edit_w, edit_h) + "\n"),
            std::string::npos)
      << out;
  const std::vector<long> zoom = numbers(out, "zoom scale ");
  const std::vector<long> right = numbers(out, "pan right scale ");
  const std::vector<long> back = numbers(out, "pan back scale ");
  const std::vector<long> up = numbers(out, "pan up scale ");
  ASSERT_EQ(zoom.size(), 5u);
  ASSERT_EQ(right.size(), 5u);
  EXPECT_EQ(right[1], zoom[1] - 100000);
  EXPECT_EQ(right[3], zoom[3] - 100000);
  EXPECT_EQ(right[2], zoom[2]);
  EXPECT_EQ(back, zoom);
  ASSERT_EQ(up.size(), 5u);
  EXPECT_EQ(up[2], zoom[2] + 400000);
  EXPECT_EQ(numbers(out, "pan down scale "), zoom);
  const std::vector<long> c0 = numbers(out, "before pan obj ");
  const std::vector<long> c1 = numbers(out, "after pan obj ");
  ASSERT_EQ(c0.size(), 4u);
  ASSERT_EQ(c1.size(), 4u);
  EXPECT_EQ(c1[0], c0[0] - 100000);
  EXPECT_EQ(c1[1], c0[1]);
  EXPECT_GT(number(out, "pan changes "), 0);
  EXPECT_EQ(number(out, "pan back differs "), 0) << out;
  compare_checksums(out, "zoompan");
}

// The ghost: small moves draw nothing, a move draws it with exclusive-or,
// drawing the same ghost again restores the pixels exactly, a pointer that
// just entered or sits on the edge draws nothing, a redraw wipes it.
TEST_F(XlibSheet, GhostDrawAndErase) {
  const std::string out = run("ghost");
  EXPECT_GT(number(out, "selected instance "), 0) << out;
  EXPECT_EQ(number(out, "move of 2 pixels changes "), 0) << out;
  const std::vector<long> g = numbers(out, "ghost changes ");
  ASSERT_EQ(g.size(), 2u) << out;
  EXPECT_GT(g[0], 0);
  EXPECT_EQ(g[1], 0);  // kv_ghost_start cleared
  EXPECT_EQ(number(out, "second move of 2 pixels changes "), 0) << out;
  EXPECT_GT(number(out, "moved ghost differs from first "), 0) << out;
  EXPECT_EQ(number(out, "erase leaves "), 0) << out;
  EXPECT_EQ(number(out, "entering draws "), 0) << out;
  EXPECT_EQ(number(out, "edge draws "), 0) << out;
  EXPECT_NE(out.find("\nafter redraw start 1 ghost_to_do 1 differs 0 inside 0\n"),
            std::string::npos)
      << out;

  // A segment is ghosted when both its ends are selected, not for one end,
  // nor for its net's own bit.
  const std::string ends = run("ghostends");
  for (const char* l : {"\nghost nothing selected: 0 erased 0\n", "\nghost one end: 0 erased 0\n",
                        "\nghost the net alone: 0 erased 0\n"})
    EXPECT_NE(ends.find(l), std::string::npos) << l << ends;
  const std::vector<long> both = numbers(ends, "ghost both ends of one segment: ");
  ASSERT_EQ(both.size(), 2u) << ends;
  EXPECT_GT(both[0], 0);
  EXPECT_EQ(both[1], 0);
}

// Cursor steps snap first, stay 5 pixels inside the clip window, and the
// pans of one viewport leave the other alone; the command line recalls the
// ring's lines and shifts its columns within 1..140.
TEST_F(XlibSheet, StepCommands) {
  const std::string out = run("steps");
  auto from_to = [&](const std::string& name) {
    std::vector<long> v = numbers(out, name + " from ");
    EXPECT_EQ(v.size(), 6u) << name << out;
    v.resize(6);
    return v;
  };
  std::vector<long> s = from_to("CR1");  // the first: x on the grid + 2400
  const long x0 = s[0] - 2400;
  EXPECT_EQ(s[2], x0 + 5000);
  EXPECT_EQ(s[3], s[1]);
  EXPECT_NE(out.find("\nCR1 from " + std::to_string(x0 + 2600)), std::string::npos);
  const std::vector<long> s2 =
      numbers(out.substr(out.find("\nCR1 from " + std::to_string(x0 + 2600))), "CR1 from ");
  ASSERT_EQ(s2.size(), 6u);
  EXPECT_EQ(s2[2], x0 + 10000);
  s = from_to("CL4");
  EXPECT_EQ(s[2], x0 - 20000);
  s = from_to("CD1");
  EXPECT_EQ(s[3], s[1] + 5000);
  s = from_to("CU1 near top");
  EXPECT_EQ(s[2], s[0]);
  EXPECT_EQ(s[3], s[1]);  // the step would come within 5 pixels: stays
  s = from_to("CU1 two below top");
  EXPECT_EQ(s[3], s[1] - 5000);
  s = from_to("CU1 list");
  EXPECT_EQ(s[2], s[0]);
  EXPECT_EQ(s[3], s[1]);

  const std::vector<long> before = numbers(out, "context before obj ");
  const std::vector<long> after = numbers(out, "context after obj ");
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], before[0] - 400000);
  const size_t first_edit = out.find("\nedit scale ");
  const size_t second_edit = out.find("\nedit scale ", first_edit + 1);
  ASSERT_NE(second_edit, std::string::npos);
  EXPECT_EQ(numbers(out.substr(first_edit), "edit scale "),
            numbers(out.substr(second_edit), "edit scale "));
  const std::vector<long> c0 = numbers(out.substr(first_edit), "context scale ");
  const std::vector<long> c1 = numbers(out.substr(second_edit), "context scale ");
  ASSERT_EQ(c0.size(), 5u);
  ASSERT_EQ(c1.size(), 5u);
  EXPECT_EQ(c1[1], c0[1] - 400000);
  EXPECT_EQ(c1[3], c0[3] - 400000);
  const std::vector<long> up5 = numbers(out, "context up 5 scale ");
  ASSERT_EQ(up5.size(), 5u);
  EXPECT_EQ(up5[2], c1[2] + 25000);
  EXPECT_EQ(numbers(out, "context after command pan scale "), up5);

  EXPECT_NE(out.find("\nCU1 position -1 cmd 'line 9"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCU1 position -2 cmd 'line 8"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCD1 position -1 cmd 'line 9"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCD1 position 0 cmd 'line 10"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCU4 position 0 cmd 'line 10"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCL4 at 140 -> 140\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCR4 at 1 -> 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCL4 at 1 -> 2\n"), std::string::npos) << out;
  // The corner at 1238 * 50 / 1024 and 922 * 50 / 768; its outline one pixel out.
  EXPECT_NE(out.find("\nmenu drawn 1 level 1 at 59 59\n"), std::string::npos) << out;
  const std::vector<long> along = numbers(out, "CR1 in command moves ");
  ASSERT_EQ(along.size(), 2u) << out;
  EXPECT_EQ(along[0], along[1]);
}

// Markers keep off the edge of the clip window and show only in EDIT and
// CONTEXT; pictures of other viewports do nothing; a point or a flat
// rectangle is widened by one snap step before it is fitted.
TEST_F(XlibSheet, MarkersAndPictureFitting) {
  const std::string out = run("markers");
  EXPECT_NE(out.find("\nhalf cross at xmin+9 (pixel 0) draws 0\n"), std::string::npos) << out;
  const size_t at10 = out.find("\nhalf cross at xmin+10 (pixel 0) draws ");
  ASSERT_NE(at10, std::string::npos) << out;
  EXPECT_GT(number(out.substr(at10), "half cross at xmin+10 (pixel 0) draws "), 0);
  EXPECT_GT(number(out, "cross white "), 0);
  EXPECT_EQ(number(out, "half cross in command draws "), 0);
  EXPECT_EQ(number(out, "picture of list draws "), 0);
  EXPECT_NE(
      out.find("\narea point " + expected_view(10000, 20000, 15000, 25000, edit_w, edit_h) + "\n"),
      std::string::npos)
      << out;
  EXPECT_NE(
      out.find("\narea flat " + expected_view(10000, 5000, 30000, 10000, edit_w, edit_h) + "\n"),
      std::string::npos)
      << out;
}

// The marks keep 2d + 1 (bow tie) and b + 1 (diamonds) pixels off the clip
// window's edge, are smaller in CONTEXT and absent elsewhere; a junction dot
// past the edge is left out. The unconnected-pin mark shows at a pin that
// begins the net's only segment, not with a second segment, a property NET
// or the pin at the segment's other end; the selected-vertex mark shows when
// the other end is unselected, and both stay when the net is erased. A
// property through a turned instance runs upward, downward when flipped.
TEST_F(XlibSheet, MarksOfTheDrawers) {
  const std::string out = run("marks");
  const char* lines[] = {
      "selected vertex in edit at xmin+9: green 0 white 0\n",
      "selected vertex in edit at xmin+10: green 47 white 0\n",
      "unconnected pin in edit at xmin+7: green 0 white 0\n",
      "unconnected pin in edit at xmin+8: green 0 white 52\n",
      "selected vertex in context at xmin+5: green 0 white 0\n",
      "selected vertex in context at xmin+6: green 23 white 0\n",
      "unconnected pin in context at xmin+4: green 0 white 0\n",
      "unconnected pin in context at xmin+5: green 0 white 28\n",
      "marks in the list viewport change 0 ",
      "dots at the edge 16, past it 0\n",
      "net as saved: white at the pin 0\n",
      "net one segment from the pin: white at the pin 50\n",
      "net two segments: white at the pin 0\n",
      "net named: white at the pin 0\n",
      "net one segment to the pin: white at the pin 0\n",
      "tips green: one end selected 4, both 0; both ends selected: line green 5\n",
      "property turned: above 1 below 0\n",
      "property turned and flipped: above 0 below 1\n",
      " same pixel 0\n",
      "display off: changes 0, refitted 1, recorded 1\n",
  };
  for (const char* l : lines) EXPECT_NE(out.find(l), std::string::npos) << l << out;
  const std::vector<long> one = numbers(out, "one end selected: mark ");
  ASSERT_EQ(one.size(), 5u) << out;
  EXPECT_GT(one[0], 0);       // the bow tie
  EXPECT_GT(one[1], 0);       // the segment in its own colour
  EXPECT_EQ(one[2], one[0]);  // erased: the mark stays
  EXPECT_GT(one[3], 0);       // and the dot
  EXPECT_EQ(one[4], 0);       // the segment is gone
  const std::vector<long> link = numbers(out, "link one end in view ");
  ASSERT_EQ(link.size(), 2u) << out;
  EXPECT_GT(link[0], 0);
}

}  // namespace

namespace {

// Primitives at 100 design units per pixel: thick lines grow by whole rows,
// circles of 5 pixels or less are diamonds, fills reaching past the clip
// window are left out whole, an arc with no point inside is not drawn, a
// line is cut one pixel inside the border, selected polylines differ in
// dashes, and the grid hides its dots beyond 40 steps.
TEST_F(XlibSheet, PrimitivesAtTheClipWindow) {
  fs::remove(dir_.file("sheet.tm"));
  fs::remove(dir_.file("sheet.tm_1"));
  const std::string out = run("prims");
  EXPECT_NE(out.find("\nprims scale 100 "), std::string::npos) << out;
  EXPECT_NE(out.find("\nwidth 2 rows 0 5 5 0 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nwidth 3 rows 0 5 5 5 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nsmall circle 4 0 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ncircle 0 4 0\n"), std::string::npos) << out;
  const std::vector<long> edge = numbers(out, "edge row ");
  ASSERT_EQ(edge.size(), 3u) << out;
  EXPECT_EQ(edge[0], 3);  // the border
  EXPECT_EQ(edge[1], 5);
  EXPECT_NE(out.find("\nfills 10000 0 4100\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\narc 0\n"), std::string::npos) << out;
  const std::vector<long> poly = numbers(out, "selected polylines ");
  ASSERT_EQ(poly.size(), 2u);
  EXPECT_EQ(poly[0], 301);
  EXPECT_LT(poly[1], 250);
  EXPECT_GT(poly[1], 100);
  // A diagonal of width 2 is two lines side by side in x; arcs of 2 and 3
  // pixels are a diamond round the centre when their points line up in
  // pixels, two chords otherwise.
  EXPECT_NE(out.find("\ndiagonal width 2 row: -1 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nsmall arc diamond 3 3 3 3 centre 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nsmall arc chords 3 3 centre 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ngrid at 40 steps unvisible 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ngrid at 41 steps unvisible 1\n"), std::string::npos) << out;
  compare_checksums(out, "prims");
}

}  // namespace

namespace {

// The activated symbol in CONTEXT: its picture with a cross at each live
// component; the link line and the display switch.
TEST_F(XlibSheet, ActivatedSymbolLinkAndDisplaySwitch) {
  fs::create_directory(dir_.file("res"));
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    fs::copy_file(std::string(TM_XL_SYMBOL_DIR) + "/" + f, dir_.file(std::string("res/") + f));
  const std::string out = run("symbol");
  EXPECT_GT(number(out, "crosses white "), 0) << out;
  const std::vector<long> shown = numbers(out, "symbol scale ");
  ASSERT_EQ(shown.size(), 5u) << out;
  EXPECT_EQ(numbers(out, "symbol exposed scale "), shown);
  EXPECT_GT(number(out, "link draws "), 0) << out;
  EXPECT_EQ(number(out, "link outside draws "), 0) << out;
  EXPECT_NE(out.find("\ndisplay off changes 0 scale 60 60\n"), std::string::npos) << out;
  compare_checksums(out, "symbol");
}

// A marker asked for in a viewport that exists but is not the current one
// ends the program (status 24) after its debug lines.
TEST_F(XlibSheet, MarkerOutsideTheCurrentViewportIsFatal) {
  const testsupport::RunResult r = run_raw("badmarker");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.out.find("code : 24"), std::string::npos) << r.out;
  EXPECT_NE(testsupport::read_file(dir_.file("debug_xl"))
                .find(" tm_display_half_cross  :  viewport_current : 1\n vpid  : 4\n"),
            std::string::npos)
      << testsupport::read_file(dir_.file("debug_xl"));
}

// An instance whose symbol is deleted ends the program when it is drawn.
TEST_F(XlibSheet, DeletedSymbolIsFatal) {
  const testsupport::RunResult r = run_raw("badsym");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.out.find("object_id_invalid"), std::string::npos) << r.out;
  EXPECT_NE(testsupport::read_file(dir_.file("debug_xl"))
                .find(" KV_DISPLAY_ONE_INST : deleted: symbol_id "),
            std::string::npos);
}

}  // namespace
