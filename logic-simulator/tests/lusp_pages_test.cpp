// The result page of the logic simulator, both flavours, while a command
// file or a co-process runs: nothing is drawn whole between two of its
// lines (the X request counter sees the pages cleared as often for 3 lines
// as for 30), and the page the user sees once the program waits (after the
// file, at a co-process's PAUSE line, at READln where it waits) is the page
// a redraw draws, for the LIST and the TRACE page alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "page_shots.h"
#include "testsupport.h"

namespace {

using testsupport::PageWait;

bool is_xlib(const std::string& program) {
  return program.find("xlib") != std::string::npos;
}

class LuspPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.ok()); }

  // A fresh folder with the example design for the program `which`.
  testsupport::PageProgram program(const std::string& which, const std::string& name) {
    const std::string cwd = dir_.path() + "/" + name + (is_xlib(which) ? "-xlib" : "");
    std::filesystem::create_directories(cwd);
    std::filesystem::copy_file(std::string(DK_EXAMPLES) + "/lusp/design_fu", cwd + "/design_fu",
                               std::filesystem::copy_options::overwrite_existing);
    testsupport::PageProgram p;
    p.program = testsupport::built_program(which);
    p.args = {".", "TYp", "@CMD@", "design_fu"};
    p.cwd = cwd;
    p.design = ".";
    p.xlib = is_xlib(which);
    p.window = p.xlib ? "^lusp   " : "Velumora Editor";
    // The lines draw the result page; the context page shows no sheet.
    p.context_too = false;
    p.env["VELUMORA"] = testsupport::fixture_install_root();
    p.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    return p;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"lusp-pages"};
};

const std::vector<std::string> lusps = testsupport::flavours("logic-simulator/lusp", "xlib/lusp");

std::string repeated(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

const std::vector<std::string> list_lines = {"LISt Bin /a /b /y",  "FORCe Abs /a 1 0",
                                             "FORCe Abs /b 1 30",  "RUN 120",
                                             "FORCe Abs /a 0 150", "RUN 200 Abs"};

TEST_F(LuspPages, NothingIsDrawnWholeBetweenTheLinesOfAFile) {
  for (const std::string& l : lusps) {
    const int few =
        testsupport::page_clears(program(l, "few"), repeated("DISplay ON\n", 3) + "QUIT\n", xvfb_);
    const int many = testsupport::page_clears(program(l, "many"),
                                              repeated("DISplay ON\n", 30) + "QUIT\n", xvfb_);
    EXPECT_GT(few, 0) << l;
    EXPECT_EQ(many, few) << l;
    const int waits = testsupport::page_clears(
        program(l, "waits"), repeated("DISplay ON\nSYSTem true\n", 10) + "QUIT\n", xvfb_);
    EXPECT_GE(waits, few + 9) << l;
  }
}

TEST_F(LuspPages, ThePagesAfterACommandFileAreThePagesARedrawDraws) {
  std::vector<std::string> trace_lines = list_lines;
  trace_lines.insert(trace_lines.begin(), "TRACe /a /b /y");
  for (const std::string& l : lusps) {
    testsupport::expect_pages_as_redrawn(program(l, "list"), list_lines, PageWait::end_of_file,
                                         xvfb_, l + " list");
    testsupport::expect_pages_as_redrawn(program(l, "trace"), trace_lines, PageWait::end_of_file,
                                         xvfb_, l + " trace");
  }
}

TEST_F(LuspPages, APauseOfACoProcessShowsThePagesAsTheyStand) {
  for (const std::string& l : lusps)
    testsupport::expect_pages_as_redrawn(program(l, "pause"), list_lines, PageWait::pause, xvfb_,
                                         l + " pause");
}

// READln waits for the user's line in the Xlib flavour.
TEST_F(LuspPages, ReadlnShowsThePagesAsTheyStand) {
  for (const std::string& l : lusps)
    if (is_xlib(l))
      testsupport::expect_pages_as_redrawn(program(l, "readln"), list_lines, PageWait::readln,
                                           xvfb_, l + " readln");
}

}  // namespace
