// The pages of the expand editor, both flavours, while a command file or a
// co-process runs: nothing is drawn whole between two of its lines (the X
// request counter sees the pages cleared as often for 3 lines as for 30),
// and the pages the user sees once the program waits (after the file, at a
// co-process's PAUSE line where PAUSE is one, at READln where it waits) are
// the pages a redraw draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuln_designs.h"
#include "page_shots.h"
#include "testsupport.h"

namespace {

using testsupport::PageWait;

bool is_xlib(const std::string& program) {
  return program.find("xlib") != std::string::npos;
}

class FulnPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.ok()); }

  // A fresh folder with the example hierarchy for the program `which`.
  testsupport::PageProgram program(const std::string& which, const std::string& name) {
    const std::string cwd = dir_.path() + "/" + name + (is_xlib(which) ? "-xlib" : "");
    fufix::build(cwd);
    std::filesystem::create_directories(cwd + "/root");
    testsupport::PageProgram p;
    p.program = testsupport::built_program(which);
    p.args = {"top", "@CMD@"};
    p.cwd = cwd;
    p.design = "top";
    p.xlib = is_xlib(which);
    p.window = p.xlib ? "^fuln " : "Expand Editor FULN";
    // The commands redraw the viewport of the page they work on.
    p.context_too = false;
    p.env["VELUMORA"] = cwd + "/root";
    p.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    return p;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"fuln-pages"};
};

const std::vector<std::string> fulns = testsupport::flavours("expand-editor/fuln", "xlib/fuln");

std::string repeated(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

const std::vector<std::string> lines = {
    "GRID OFF",           "GRID ON",      "SELect AREa ALL Edit 0.1 0.1 7.9 5.9",
    "BASEpoint Edit 2 2", "UNSelect ALl", "SELect AREa INst Edit 0.1 0.1 7.9 5.9",
    "BASEpoint Edit 3 2"};

TEST_F(FulnPages, NothingIsDrawnWholeBetweenTheLinesOfAFile) {
  for (const std::string& f : fulns) {
    const int few =
        testsupport::page_clears(program(f, "few"), repeated("DISplay ON\n", 3) + "QUIT\n", xvfb_);
    const int many = testsupport::page_clears(program(f, "many"),
                                              repeated("DISplay ON\n", 30) + "QUIT\n", xvfb_);
    EXPECT_GT(few, 0) << f;
    EXPECT_EQ(many, few) << f;
    const int waits = testsupport::page_clears(
        program(f, "waits"), repeated("DISplay ON\nSYSTem true\n", 10) + "QUIT\n", xvfb_);
    EXPECT_GE(waits, few + 9) << f;
  }
}

TEST_F(FulnPages, ThePagesAfterACommandFileAreThePagesARedrawDraws) {
  for (const std::string& f : fulns)
    testsupport::expect_pages_as_redrawn(program(f, "file"), lines, PageWait::end_of_file, xvfb_,
                                         f + " file");
}

// The base-point marker of MARK drawn on top of a page whose whole redraw is
// owed, and the marker that redraw draws where the base point stood when it
// was asked for, show once the program waits as when the user gives the
// same lines, each drawn at once.
TEST_F(FulnPages, MarksOnTopOfAnOwedPageShowAsWhenTheUserGivesTheLines) {
  const std::vector<std::string> marks = {"GRID OFF", "GRID ON", "BASEpoint Edit 2 2",
                                          "BASEpoint Context 1 1", "MARK Edit 3 2"};
  for (const std::string& f : fulns)
    testsupport::expect_pages_as_given_by_keys(program(f, "marks"), marks, PageWait::end_of_file,
                                               xvfb_, f + " marks");
}

// The Xlib flavour runs a co-process's PAUSE line as a command of its own.
TEST_F(FulnPages, APauseOfACoProcessShowsThePagesAsTheyStand) {
  for (const std::string& f : fulns)
    if (!is_xlib(f))
      testsupport::expect_pages_as_redrawn(program(f, "pause"), lines, PageWait::pause, xvfb_,
                                           f + " pause");
}

// READln waits for the user's line in the Xlib flavour.
TEST_F(FulnPages, ReadlnShowsThePagesAsTheyStand) {
  for (const std::string& f : fulns)
    if (is_xlib(f))
      testsupport::expect_pages_as_redrawn(program(f, "readln"), lines, PageWait::readln, xvfb_,
                                           f + " readln");
}

}  // namespace
