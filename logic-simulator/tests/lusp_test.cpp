// The program lusp as a user runs it: under a private Xvfb, in a session of
// its own, on a flat design written by the flat module's writer, driven by
// a command file. Net states it reports are compared with the headless
// driver run on the same design with the same stimuli.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "dk_fixture.h"
#include "testsupport.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

std::string lusp() {
  return testsupport::built_program("logic-simulator/lusp");
}

class Lusp : public DkDesign {
 protected:
  testsupport::RunResult start(const std::vector<std::string>& args) {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = testsupport::fixture_install_root();
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    std::vector<std::string> argv = {lusp()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
  }
  // An AND gate and a D flip-flop-free pipeline: y = a AND b.
  void design() {
    const INTEGER32 a = b().net("/a"), c = b().net("/b");
    const INTEGER32 y = b().net("/y", 0, dkt::T(1), dkt::T(5));
    b().inst("AND", "/g1", {in("A", a, 2, 7), in("B", c, 2, 7), out("Y", y, 3, 4)});
  }
  testsupport::Xvfb xvfb_;
};

// A time in user units as the engine counts it (the commands read times so).
INTEGER32 t(int user) {
  const std::string text = std::to_string(user);
  tm_string_record_t w = {};
  memcpy(w.char_, text.data(), text.size());
  w.len = static_cast<INTEGER32>(text.size());
  INTEGER32 v = 0;
  bool error = false;
  dk_string_to_time(&w, &v, &error);
  return v;
}

// The "# net state" lines of the journal, in order.
std::string states_in(const std::string& journal) {
  std::string out;
  size_t p = 0;
  while (p < journal.size()) {
    size_t e = journal.find('\n', p);
    if (e == std::string::npos) e = journal.size();
    const std::string line = journal.substr(p, e - p);
    if (line.rfind("# /", 0) == 0) out += line.substr(2) + "\n";
    p = e + 1;
  }
  return out;
}

TEST_F(Lusp, CommandFileForcesClocksRunsAndEnds) {
  design();
  ASSERT_EQ(chdir(old_cwd_), 0);
  b_->write(dir_.file("design_fu"));
  write_file(dir_.file("run.cmd"),
             "FORCe Abs /a 1 0\n"
             "CLOck PERiod 100\n"
             "FORCe Abs /b 1 0 Repeat\n"
             "FORCe Abs /b 0 50 Repeat\n"
             "RUN 120\n"
             "STAtus NET /y\n"
             "RUN 40 Current\n"
             "STAtus NET /y\n"
             "FORCe Current /a 0 0\n"
             "RUN 200 Abs\n"
             "STAtus NET /y\n"
             "FORCe Abs /nowhere 1 0\n"
             "FORCe Abs /a 2 0\n"
             "RUN\n"
             "BREAK /y 1\n"
             "FORCe Abs /a 1 250\n"
             "RUN 400 Abs\n"
             "STAtus NET /y\n"
             "RUN\n"
             "STAtus NET /y\n"
             "BYE\n");
  auto r = start({".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;  // the quit ends its whole process group
  const std::string journal = read_file(dir_.file("current_session"));

  // The same stimuli through the headless driver.
  dkt::load(dir_.path());
  dkt::force("/a", "1S", 0);
  dkt::clock("/b", t(100), 0, {{0, "1S"}, {t(50), "0S"}});
  std::string expected;
  ASSERT_TRUE(dkt::run(t(120)));
  expected += "/y " + dkt::state_of("/y") + "\n";
  ASSERT_TRUE(dkt::run(t(160)));
  expected += "/y " + dkt::state_of("/y") + "\n";
  dkt::force("/a", "0S", t(160));
  ASSERT_TRUE(dkt::run(t(200)));
  expected += "/y " + dkt::state_of("/y") + "\n";
  // A break on /y at 1 stops the next run when /y rises; a plain RUN ends it.
  dk_ext.break_signal = nullptr;
  {
    tm_string_record_t w = {};
    memcpy(w.char_, "/y", 2);
    w.len = 2;
    fu_net_record_t* net = nullptr;
    ASSERT_NE(dk_find_net(&w, &net), 0);
    auto* brk = new fu_break_signal_rec_t{};
    brk->net = net;
    brk->state = dkt::state_code("1S");
    net->net.break_signal = brk;
  }
  dkt::force("/a", "1S", t(250));
  EXPECT_FALSE(dkt::run(t(400)));
  expected += "/y " + dkt::state_of("/y") + "\n";
  dk_ext.start_time = dk_ext.cur_time;
  bool none = false;
  dk_ext.time_breaked = false;
  dk_exec_all_event(&none);
  expected += "/y " + dkt::state_of("/y") + "\n";
  // The break stays armed: the continued run stops at the next rise.
  EXPECT_EQ(expected, "/y 1S\n/y 0S\n/y 0S\n/y 1S\n/y 1S\n");
  EXPECT_EQ(states_in(journal), expected) << journal;

  for (const char* line :
       {" FORCE Abs /a 1 0 ", " CLOck PERiod 100",
        "#  RUN -> time_start: ", "# FORCE Abs /nowhere 1 0 \n# !! Error : NET not found ",
        "# FORCE Abs /a 2 0 \n# !! Error : state invalid ( 3rd parameter ) ",
        "# RUN \n# !! Error : You should define the RUN TIME parameter ? ", " BYE "})
    EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
  EXPECT_NE(r.out.find(" -- LUSP  Execution complete..."), std::string::npos) << r.out;
}

TEST_F(Lusp, StartUpFailuresExitNonZero) {
  ASSERT_EQ(chdir(old_cwd_), 0);
  // No design file.
  auto r = start({".", "TYp", "", "design_fu"});
  EXPECT_GT(r.exit_code, 0) << r.out << r.err;
  // A design file that is not one.
  write_file(dir_.file("bad_fu"), "not a flat design\n");
  r = start({".", "MAx", "", "bad_fu"});
  EXPECT_GT(r.exit_code, 0) << r.out << r.err;
  // An invalid delay choice.
  design();
  b_->write(dir_.file("design_fu"));
  r = start({".", "TX"});
  EXPECT_GT(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"MIn\" or \"TYp\" or \"MAx\""), std::string::npos) << r.out;
  // Not a directory.
  r = start({"nowhere"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
}

}  // namespace
