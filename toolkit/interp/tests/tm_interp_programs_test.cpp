// The start-up every interactive program shares, run through the programs
// themselves: fixed-name outputs never written through a symbolic link, and
// refusals that end with a line naming what failed and a failing status.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// How a run must end: with exit status 1, or on the fatal path (SIGABRT).
enum class End { kExit1, kFatal };

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_.path() + "/work";
    root_ = dir_.path() + "/root";
    fs::create_directories(work_ + "/s");
    fs::create_directories(root_);
  }

  // Runs `program` (a built program's path under the build tree) in the
  // working directory, on the display when `display`.
  testsupport::RunResult start(const std::string& program, const std::vector<std::string>& args,
                               bool display) {
    std::vector<std::string> argv = {testsupport::built_program(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::RunOptions o;
    o.cwd = work_;
    o.env["VELUMORA"] = root_;
    o.env["VELUMORA_SAVE_CONTEXT"] = "/bin/true";
    if (display) {
      if (!xvfb_) xvfb_ = std::make_unique<testsupport::Xvfb>();
      o.env["DISPLAY"] = xvfb_->display();
    } else {
      o.unset_env.push_back("DISPLAY");
    }
    o.timeout_seconds = 180;
    return testsupport::run(argv, o);
  }

  static void expect_end(const testsupport::RunResult& r, End end, const std::string& trace) {
    if (end == End::kExit1)
      EXPECT_EQ(r.exit_code, 1) << trace << r.out << r.err;
    else
      EXPECT_EQ(r.signal, SIGABRT) << trace << r.out << r.err;
  }

  testsupport::TempDir dir_{"tm-interp-programs"};
  std::unique_ptr<testsupport::Xvfb> xvfb_;
  std::string work_, root_;
};

// A symbolic link planted at a debug log, the journal or the object dump is
// refused with a line naming it, the run fails, and the link's target keeps
// its contents.
TEST_F(Programs, FixedNameOutputsRefuseASymbolicLink) {
  struct Row {
    const char* program;
    std::vector<std::string> args;
    const char* link;     // under the working directory
    const char* command;  // the start command file, when the run needs one
    bool display;
    End end;
    const char* line;  // what standard output says
  };
  const Row rows[] = {
      {"sheet-editor/kolv",
       {"s"},
       "s/debug_kolv",
       "",
       false,
       End::kExit1,
       "/s/debug_kolv\" is a symbolic link : the debug log is not written through it"},
      {"xlib/kolv",
       {"s"},
       "s/debug_kolv",
       "",
       false,
       End::kExit1,
       "/s/debug_kolv\" is a symbolic link : the debug log is not written through it"},
      {"symbol-editor/brim",
       {"s"},
       "s/debug_brim",
       "",
       false,
       End::kExit1,
       "\"s/debug_brim\" is a symbolic link : the debug log is not written through it"},
      {"expand-editor/fuln",
       {"s"},
       "s/debug_fuln",
       "",
       false,
       End::kExit1,
       "\"s/debug_fuln\" is a symbolic link : the debug log is not written through it"},
      {"xlib/fuln",
       {"s"},
       "s/debug_fuln",
       "",
       false,
       End::kExit1,
       "\"s/debug_fuln\" is a symbolic link : the debug log is not written through it"},
      {"logic-simulator/lusp",
       {"s"},
       "s/debug_lusp",
       "",
       false,
       End::kExit1,
       "\"s/debug_lusp\" is a symbolic link : the debug log is not written through it"},
      {"xlib/lusp",
       {"s"},
       "debug_lusp2",
       "",
       false,
       End::kFatal,
       "\"debug_lusp2\" is a symbolic link : the debug log is not written through it"},
      {"netlisters/gish",
       {"s", "ctl", "s.hilo", "s.xref"},
       "debug_fudfi",
       "",
       false,
       End::kExit1,
       "\"debug_fudfi\" is a symbolic link : the debug log is not written through it"},
      {"sheet-editor/kolv",
       {"s", "start.cmd"},
       "s/current_session",
       "BYE\n",
       true,
       End::kFatal,
       "/s/current_session\" is a symbolic link"},
      {"sheet-editor/kolv",
       {"s", "start.cmd"},
       "s/list_obj_file",
       "LIST OBJ\nBYE\n",
       true,
       End::kFatal,
       "/s/list_obj_file\" is a symbolic link : the object list is not written through it"},
  };
  const std::string target = dir_.file("target");
  write_file(work_ + "/ctl", "");
  for (const Row& row : rows) {
    const std::string trace = std::string(row.program) + " " + row.link + "\n";
    write_file(target, "kept\n");
    const std::string link = work_ + "/" + row.link;
    fs::create_symlink(target, link);
    if (*row.command != '\0') write_file(work_ + "/start.cmd", row.command);
    const testsupport::RunResult r = start(row.program, row.args, row.display);
    expect_end(r, row.end, trace);
    EXPECT_NE(r.out.find(row.line), std::string::npos) << trace << r.out;
    EXPECT_EQ(read_file(target), "kept\n") << trace;
    fs::remove(link);
  }
}

}  // namespace
