// The pages of the symbol editor while a command file or a co-process runs:
// nothing is drawn whole between two of its lines (the X request counter
// sees the pages cleared as often for 3 lines as for 30, in the Motif
// program and in the Xlib flavour's handlers), and the pages the user sees
// once the program waits (after the file, at a co-process's PAUSE line) are
// the pages of the same lines each drawn at once (the marks the lines draw
// on top of a page stay beside those a redraw draws).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "page_shots.h"
#include "testsupport.h"

namespace {

using testsupport::PageWait;

class BrimPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.ok()); }

  // A fresh folder with a new symbol for `which` (the Motif brim or the
  // Xlib flavour's driver).
  testsupport::PageProgram program(const std::string& which, const std::string& name) {
    const std::string cwd = dir_.path() + "/" + name;
    std::filesystem::create_directories(cwd + "/sym");
    testsupport::PageProgram p;
    p.program = testsupport::built_program(which);
    p.args = {"sym", "@CMD@"};
    p.cwd = cwd;
    p.design = "sym";
    p.window = "Symbol Editor";
    p.env["VELUMORA"] = std::string(BRIM_FIXTURES_DIR) + "/velumora";
    p.env["PATH"] = testsupport::path_with({});
    return p;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"brim-pages"};
};

std::string repeated(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

const std::vector<std::string> lines = {"line start 3 3",
                                        "line continue 3.3 3",
                                        "line continue 3.3 3.3",
                                        "add pin 3 2.9",
                                        "grid off",
                                        "grid on",
                                        "select area all e 2.9 2.8 3.4 3.4",
                                        "line start 2 2",
                                        "line continue 2.5 2"};

// The Xlib flavour's driver has no SYSTem: a co-process is its wait.
TEST_F(BrimPages, NothingIsDrawnWholeBetweenTheLinesOfAFile) {
  const struct {
    const char* program;
    const char* wait;
  } programs[] = {{"symbol-editor/brim", "system true\n"},
                  {"symbol-editor/tests/xbrim_driver", "!true\n"}};
  for (const auto& b : programs) {
    const int few = testsupport::page_clears(program(b.program, "few"),
                                             repeated("display on\n", 3) + "quit\n", xvfb_);
    const int many = testsupport::page_clears(program(b.program, "many"),
                                              repeated("display on\n", 30) + "quit\n", xvfb_);
    EXPECT_GT(few, 0) << b.program;
    EXPECT_EQ(many, few) << b.program;
    const int waits = testsupport::page_clears(
        program(b.program, "waits"), repeated(std::string("display on\n") + b.wait, 10) + "quit\n",
        xvfb_);
    EXPECT_GE(waits, few + 9) << b.program;
  }
}

TEST_F(BrimPages, ThePagesAfterACommandFileAreThePagesOfTheLinesGivenByTheUser) {
  testsupport::expect_pages_as_given_by_keys(program("symbol-editor/brim", "file"), lines,
                                             PageWait::end_of_file, xvfb_, "brim file");
}

TEST_F(BrimPages, APauseOfACoProcessShowsThePagesAsTheyStand) {
  testsupport::expect_pages_as_given_by_keys(program("symbol-editor/brim", "pause"), lines,
                                             PageWait::pause, xvfb_, "brim pause");
}

// Marks and objects drawn on top of a page whose whole redraw is owed (the
// half cross of LINe STArt, a line just added) show once the program waits
// as when every line draws at once: given by the user through keys (the
// Motif program), or each line followed by a co-process, before which the
// owed pages are drawn (the Xlib flavour's driver, whose pixels by colour
// it prints once the file has ended).
TEST_F(BrimPages, MarksOnTopOfAnOwedPageShowAsWhenEveryLineDrawsAtOnce) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"line-start",
       {"line start 3 3", "line continue 3.3 3", "grid off", "grid on", "line start 2 2"}},
      {"new-line",
       {"grid off", "grid on", "line start 2 2", "line continue 2.5 2", "line start 3.2 2.2"}},
  };
  auto pixels = [&](const std::string& name, const std::string& commands) {
    const testsupport::PageProgram p = program("symbol-editor/tests/xbrim_driver", name);
    testsupport::write_file(p.cwd + "/cmdfile", commands);
    testsupport::RunOptions o;
    o.cwd = p.cwd;
    o.env = p.env;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["XBRIM_PIXELS"] = "1";
    o.timeout_seconds = 60;
    const testsupport::RunResult r = testsupport::run({p.program, "sym", "cmdfile"}, o);
    std::string out;
    for (size_t at = r.out.find("pixels "); at != std::string::npos;
         at = r.out.find("pixels ", at + 1))
      out += r.out.substr(at, r.out.find('\n', at) - at) + "\n";
    EXPECT_NE(out.find("pixels CONTEXT"), std::string::npos) << name << r.out << r.err;
    return out;
  };
  for (const auto& c : cases) {
    testsupport::expect_pages_as_given_by_keys(program("symbol-editor/brim", c.name), c.lines,
                                               PageWait::end_of_file, xvfb_,
                                               std::string("brim ") + c.name);
    std::string file, at_once;
    for (const std::string& l : c.lines) {
      file += l + "\n";
      at_once += l + "\n!true\n";
    }
    EXPECT_EQ(pixels(std::string(c.name) + "-xlib", file),
              pixels(std::string(c.name) + "-xlib-at-once", at_once))
        << c.name;
  }
}

}  // namespace
