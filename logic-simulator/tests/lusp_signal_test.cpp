// lusp ended by a signal in the middle of each command that writes a file:
// a design and a run large enough that the write lasts, the program stopped
// as soon as the output's temporary file appears, then signalled. Whichever
// way the race goes, no temporary file is left and the output holds the
// previous file or the new one whole; each row tells whether the signal
// landed during the write, and fails when it never did.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "dk_fixture.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::write_file;

class LuspSignal : public DkDesign {
 protected:
  void SetUp() override {
    DkDesign::SetUp();
    ASSERT_TRUE(xvfb_.ok());
    // A clocked gate, whose long run gives a long list and trace.
    b_ = std::make_unique<dkt::flat_builder>(1.0f);
    INTEGER32 one = b_->net("/one"), clk = b_->net("/clk"), y = b_->net("/y");
    b_->inst("AND", "/g", {in("A", clk, 1, 1), in("B", one, 1, 1), out("Y", y, 1, 1)});
    ASSERT_EQ(chdir(old_cwd_), 0);
    fs::create_directories(dir_.file("clocked"));
    b_->write(dir_.file("clocked/design_fu"));
    // A chain of gates, whose states make a large saved state.
    b_ = std::make_unique<dkt::flat_builder>(1.0f);
    one = b_->net("/one");
    INTEGER32 from = one;
    for (int k = 0; k < 5000; ++k) {
      const INTEGER32 to = b_->net("/n" + std::to_string(k));
      b_->inst("AND", "/c" + std::to_string(k),
               {in("A", from, 1, 1), in("B", one, 1, 1), out("Y", to, 1, 1)});
      from = to;
    }
    fs::create_directories(dir_.file("chain"));
    b_->write(dir_.file("chain/design_fu"));
    fs::create_directories(dir_.file("bin"));
    fs::create_directories(dir_.file("tmp"));
    // The print command: reads the file it is given.
    write_file(dir_.file("bin/lp_vomu"), "#!/bin/sh\ncat \"$1\" > /dev/null\n", true);
  }

  // The design `name` as built, with each of `previous` holding an earlier
  // output.
  void fresh_design(const std::string& name, const std::vector<std::string>& previous) {
    fs::remove_all(sheet());
    fs::copy(dir_.file(name), sheet(), fs::copy_options::recursive);
    for (const std::string& f : previous)
      if (!fs::exists(f)) write_file(f, "an earlier output\n");
  }

  std::string sheet() const { return dir_.file("sim"); }

  testsupport::Xvfb xvfb_;
};

// Every writing command of lusp, in both flavours: the list file of WRIte
// LISt, the saved state of SAVe STAte, and the plot file of PLOt TRAce
// (named, or handed to the print command from $TMPDIR).
TEST_F(LuspSignal, NoTemporaryIsLeftAndThePreviousOutputStays) {
  // A long run of the clocked gate for the list and the trace; a short one
  // of the chain for the saved state, which holds every net and pin.
  const std::string clocked =
      "LISt Bin /clk /y\n"
      "TRAce /clk /y\n"
      "FORCe Abs /one 1 0\n"
      "CLOck PERiod 10\n"
      "FORCe Abs /clk 0 0 Repeat\n"
      "FORCe Abs /clk 1 5 Repeat\n"
      "RUN 20000\n";
  const std::string brief = "FORCe Abs /one 1 0\nRUN 10\n";
  struct Row {
    const char* design;
    const std::string& stimuli;
    const char* command;
    const char* marker;
    int signal;
    const char* output;  // in the design's directory; none: printed
  };
  const Row rows[] = {
      {"clocked", clocked, "WRIte LISt run.lst", "run.lst.vlmtmp-", SIGHUP, "run.lst"},
      {"chain", brief, "SAVe STAte end.sst", "end.sst.vlmtmp-", SIGTERM, "end.sst"},
      {"clocked", clocked, "PLOt TRAce Rot @S/trace.plt", "trace.plt.vlmtmp-", SIGHUP, "trace.plt"},
      {"clocked", clocked, "PLOt TRAce", ".vlmtmp-", SIGINT, ""},
  };
  testsupport::RunOptions o;
  o.cwd = dir_.path();
  o.env["DISPLAY"] = xvfb_.display();
  o.env["VELUMORA"] = testsupport::fixture_install_root();
  o.env["PATH"] = testsupport::path_with({dir_.file("bin")});
  o.env["TMPDIR"] = dir_.file("tmp");
  o.timeout_seconds = 300;
  for (const std::string& program : testsupport::flavours("logic-simulator/lusp", "xlib/lusp")) {
    for (const Row& row : rows) {
      std::string command = row.command;
      if (const size_t at = command.find("@S"); at != std::string::npos)
        command.replace(at, 2, sheet());
      write_file(dir_.file("run.cmd"), row.stimuli + command + "\nBYE\n");
      testsupport::SignalRow r;
      r.what = program + " " + row.command;
      r.argv = {testsupport::built_program(program), "sim", "TYp", dir_.file("run.cmd"),
                "design_fu"};
      r.dirs = {*row.output != '\0' ? sheet() : dir_.file("tmp")};
      r.marker = row.marker;
      r.signal = row.signal;
      if (*row.output != '\0') r.outputs = {sheet() + "/" + row.output};
      r.leftovers = {"luspplottemp"};
      testsupport::expect_outputs_survive_signal(r, o,
                                                 [&] { fresh_design(row.design, r.outputs); });
    }
  }
}

}  // namespace
