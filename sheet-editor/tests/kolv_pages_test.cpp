// The pages of the sheet editor, both flavours, while a command file or a
// co-process runs: nothing is drawn whole between two of its lines (the X
// request counter sees the pages cleared as often for 3 lines as for 30),
// and the pages the user sees once the program waits (after the file, at a
// co-process's PAUSE line, at READln) are the pages of the same lines given
// by the user, each drawn at once (the marks the lines draw on top of a page
// stay beside those a redraw draws).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "page_shots.h"
#include "testsupport.h"

namespace {

using testsupport::PageWait;
using testsupport::read_file;

const std::string fixtures = KV_FIXTURES;

bool is_xlib(const std::string& program) {
  return program.find("xlib") != std::string::npos;
}

class KolvPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.ok()); }

  // A fresh folder with an empty sheet and the program's settings.
  testsupport::PageProgram program(const std::string& which, const std::string& name) {
    const std::string cwd = dir_.path() + "/" + name + (is_xlib(which) ? "-xlib" : "");
    std::filesystem::create_directories(cwd + "/sheet");
    std::filesystem::create_directories(cwd + "/root");
    testsupport::PageProgram p;
    p.program = testsupport::built_program(which);
    p.args = {"sheet", "@CMD@"};
    p.cwd = cwd;
    p.design = "sheet";
    p.xlib = is_xlib(which);
    p.window = p.xlib ? "^kolv  " : "Sheet Editor KOLV";
    p.env["VELUMORA"] = cwd + "/root";
    p.env["PATH"] = testsupport::path_with({fixtures + "/bin", testsupport::fixture_bin_dir()});
    return p;
  }

  // Whole-page clears of a run of `lines` and QUIT.
  int clears(const std::string& which, const std::string& name, const std::string& lines) {
    const testsupport::PageProgram p = program(which, name);
    const int n = testsupport::page_clears(p, lines + "QUIT\n", xvfb_);
    EXPECT_NE(read_file(p.cwd + "/sheet/current_session").find("\"QUIT\""), std::string::npos)
        << which << " " << name;
    return n;
  }

  void expect_pages_as_given_by_keys(const std::string& which, PageWait wait,
                                     const std::string& name) {
    const std::vector<std::string> lines = {
        "NET STArt 1 1", "NET CONtinue 3 1",   "NET CONtinue 3 2",
        "NET STArt 4 4", "NET CONtinue 5 4",   "GRID OFF",
        "GRID ON",       "BASEpoint Edit 2 2", "SELect AREa ALL Edit 0.5 0.5 3.5 2.5",
        "NET STArt 6 1", "NET CONtinue 6 3"};
    testsupport::expect_pages_as_given_by_keys(program(which, name), lines, wait, xvfb_,
                                               which + " " + name);
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-pages"};
};

const std::vector<std::string> kolvs = testsupport::flavours("sheet-editor/kolv", "xlib/kolv");

std::string repeated(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// 30 lines that each redraw the page clear it as often as 3 do; between
// lines that wait for an outside command the page is cleared each time (the
// counter sees the redraws).
TEST_F(KolvPages, NothingIsDrawnWholeBetweenTheLinesOfAFile) {
  for (const std::string& k : kolvs) {
    const int few = clears(k, "few", repeated("DISplay ON\n", 3));
    const int many = clears(k, "many", repeated("DISplay ON\n", 30));
    EXPECT_GT(few, 0) << k;
    EXPECT_EQ(many, few) << k;
    const int few_waits = clears(k, "few-waits", repeated("DISplay ON\nSYSTem true\n", 3));
    const int many_waits = clears(k, "many-waits", repeated("DISplay ON\nSYSTem true\n", 30));
    EXPECT_GE(many_waits, few_waits + 27) << k;
  }
}

TEST_F(KolvPages, ThePagesAfterACommandFileAreThePagesOfTheLinesGivenByTheUser) {
  for (const std::string& k : kolvs)
    expect_pages_as_given_by_keys(k, PageWait::end_of_file, "file");
}

TEST_F(KolvPages, APauseOfACoProcessShowsThePagesAsTheyStand) {
  for (const std::string& k : kolvs) expect_pages_as_given_by_keys(k, PageWait::pause, "pause");
}

// Marks drawn on top of a page whose whole redraw is owed (the base-point
// marker of NET STArt, the net of NET CONtinue) show once the program waits
// as when the user gives the same lines, each drawn at once: the marker the
// redraw draws where the base point stood when it was asked for (by GRID or
// BASEpoint) stays beside the new one.
TEST_F(KolvPages, MarksOnTopOfAnOwedPageShowAsWhenTheUserGivesTheLines) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"net-start", {"NET STArt 1 1", "NET CONtinue 3 1", "GRID OFF", "GRID ON", "NET STArt 4 4"}},
      {"base-point", {"NET STArt 1 1", "NET CONtinue 3 1", "BASEpoint Edit 2 2", "NET STArt 4 4"}},
      {"net-continue",
       {"GRID OFF", "GRID ON", "NET STArt 1 2", "NET CONtinue 3 2", "NET STArt 5 3"}},
  };
  for (const std::string& k : kolvs)
    for (const auto& c : cases)
      testsupport::expect_pages_as_given_by_keys(program(k, c.name), c.lines, PageWait::end_of_file,
                                                 xvfb_, k + " " + c.name);
}

// The Motif window made smaller, then larger and smaller again: the EDIT
// page shows the sheet after each change of size (a page that only shrinks
// gets no exposure from the server, and stayed black).
TEST_F(KolvPages, TheEditPageIsDrawnAfterTheWindowShrinks) {
  const testsupport::PageProgram p = program("sheet-editor/kolv", "shrink");
  testsupport::write_file(
      p.cwd + "/drive.sh",
      testsupport::xwait_prelude() +
          "W=$(xwait_window 'Sheet Editor KOLV')\n"
          "xwait_lines sheet/current_session '# End of DO'\n"
          // The colours of a part well inside the page, once it shows more
          // than black (or after a minute).
          "inside() { import -window $W w.png; convert w.png -crop 400x300+200+250 +repage"
          " -format '%k' info:; }\n"
          "drawn() { for i in $(seq 300); do [ \"$(inside)\" -gt 1 ] && break; sleep 0.2; done;"
          " echo \"$(inside)\" >> colours; }\n"
          // A line typed in the command entry is journalled once the
          // program has taken the new size.
          "typed() { xdotool mousemove --window $W 380 16 click 1 key ctrl+slash; xdotool type"
          " \"$1\"; xdotool key Return; }\n"
          "n=0; for s in '900 700' '1000 800' '900 700'; do n=$((n+1));"
          " xdotool windowsize --sync $W $s; typed 'HARDcopy resized';"
          " xwait_lines sheet/current_session ' HARDcopy resized' $n; drawn; done\n"
          "typed QUIT\n");
  testsupport::write_file(p.cwd + "/pages.cmd",
                          "VIEw ALl\nNET STArt 1 1\nNET CONtinue 3 1\n"
                          "SYSTem 'sh drive.sh >drive.log 2>&1 &'\n");
  testsupport::RunOptions o;
  o.cwd = p.cwd;
  o.env = p.env;
  o.env["DISPLAY"] = xvfb_.display();
  o.timeout_seconds = 240;
  testsupport::run({p.program, "sheet", "pages.cmd"}, o);
  const std::string colours = read_file(p.cwd + "/colours");
  std::istringstream in(colours);
  int shown = 0;
  for (int n = 0; in >> n;) {
    EXPECT_GT(n, 1) << "a blank page after a change of size:\n" << colours;
    ++shown;
  }
  EXPECT_EQ(shown, 3) << colours << read_file(p.cwd + "/drive.log");
}

// READln waits for the user's line in the Xlib flavour (the Motif one puts
// the prompt into the command entry and goes on).
TEST_F(KolvPages, ReadlnShowsThePagesAsTheyStand) {
  for (const std::string& k : kolvs)
    if (is_xlib(k)) expect_pages_as_given_by_keys(k, PageWait::readln, "readln");
}

}  // namespace
