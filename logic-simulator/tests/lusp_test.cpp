// The program lusp as a user runs it: under a private Xvfb, in a session of
// its own, on a flat design written by the flat module's writer, driven by
// a command file. Net states it reports are compared with the headless
// driver run on the same design with the same stimuli.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "dk_designs.h"
#include "dk_fixture.h"
#include "flat_mutations.h"
#include "testsupport.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

void expect_golden(const std::string& name, const std::string& actual) {
  testsupport::expect_golden(actual, std::string(DK_GOLDEN) + "/" + name);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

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
  // Writes the design built so far as design_fu in the scratch directory,
  // where the program runs; the test goes back to where it started.
  void write_design() {
    ASSERT_EQ(chdir(old_cwd_), 0);
    b_->write(dir_.file("design_fu"));
  }
  // An AND gate and a D flip-flop-free pipeline: y = a AND b.
  void design() { dkt::and_design(b()); }
  // The four-bit counter with its stimuli.
  void counter() { b_ = dkt::counter_design(); }
  static constexpr const char* counter_stimuli = dkt::counter_stimuli;
  std::string masked(const std::string& text) const {
    return replace_all(text, dir_.path(), "@DIR@");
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

// The state letters of the last row of a list file (the state at the
// simulation's present time), of the entry in LIST column `column`.
std::string last_state(const std::string& list, int column = 1) {
  std::string last;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 12 && line[11] != ' ') last = line;
  const size_t at = static_cast<size_t>(13 + column);
  return last.size() >= at + 2 ? last.substr(at, 2) : "";
}

// The models that keep a record write their steps to the debug log: each
// routine's start and end with the instance's index, the flip-flop's and
// the latch's scheduled outputs, the events STABLE and SMOS handle. A
// set-up that stops at a refused pin still writes its end.
TEST_F(Lusp, ModelsTraceTheirStepsInTheDebugLog) {
  b_ = std::make_unique<dkt::flat_builder>(1.0f);
  const INTEGER32 c = b().net("/c"), d = b().net("/d"), q = b().net("/q"), lq = b().net("/lq"),
                  sb = b().net("/sb");
  dkt::pin_spec clk = in("CLK", c, 1, 1), dd = in("D", d, 1, 1), en = in("E", c, 1, 1);
  clk.edge = "R";
  dd.edge = "X";
  en.edge = "R";
  b().inst("DFF", "/ff", {clk, dd, out("Q", q, 2, 3)});
  b().inst("LATCH", "/la", {en, dd, out("Q", lq, 4, 5)});
  b().inst("STABLE", "/st", {clk, dd});
  dkt::pin_spec pa = in("A", d, 1, 1), pb = in("B", sb, 1, 1);
  pa.io = pb.io = 4;
  b().inst("SMOS", "/sw", {en, pa, pb});
  write_design();
  write_file(dir_.file("run.cmd"),
             "FORCe Abs /d 1 0\nFORCe Abs /c 0 0\nFORCe Abs /c 1 10\nRUN 20\nBYE\n");
  auto r = start({".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string log = read_file(dir_.file("debug_lusp"));
  for (const char* line :
       {" DK_DFF_INIT START : 1\n DK_DFF_INIT END : 1\n",
        " DK_LATCH_INIT START : 2\n DK_LATCH_INIT END : 2\n",
        " DK_STABLE_INIT START : 3\n DK_STABLE_INIT END : 3\n",
        " DK_SMOS_INIT START : 4\n DK_SMOS_INIT END : 4\n",
        " DK_DFF_CLK_HDLER START : 1\n"
        " DK_DFF_CLK_HDLER : pin : \"/ff/Q\"  net : \"/q\"  state : 1S  value : 3  drive : 4  "
        "delay : 3\n DK_DFF_CLK_HDLER END : 1\n",
        " DK_LATCH_D_HDLER START : 2\n"
        " DK_LATCH_D_HDLER : pin : \"/la/Q\"  net : \"/lq\"  state : 1S  value : 3  drive : 4  "
        "delay : 5\n DK_LATCH_D_HDLER END : 2\n",
        " DK_STABLE_CLK_HDLER START : 3\n"
        " DK_STABLE_CLK_HDLER : pin : \"/st/CLK\"  net : \"/c\"  state : 1S  value : 3  drive : 4\n"
        " DK_STABLE_CLK_HDLER END : 3\n",
        " DK_STABLE_D_HDLER START : 3\n DK_STABLE_D_HDLER END : 3\n",
        " DK_SMOS_E_HDLER START : 4\n"
        " DK_SMOS_E_HDLER : pin : \"/sw/E\"  net : \"/c\"  state : 1S  value : 3  drive : 4\n",
        " DK_SMOS_D_HDLER START : 4\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // A flip-flop refused at its second pin.
  b_ = std::make_unique<dkt::flat_builder>(1.0f);
  const INTEGER32 c2 = b().net("/c"), d2 = b().net("/d"), q2 = b().net("/q");
  dkt::pin_spec da = in("DA", d2, 1, 1);
  da.edge = "X";
  b().inst("DFF", "/ff", {clk, da, out("Q", q2, 2, 3)});
  (void)c2;
  write_design();
  r = start({".", "TYp", "run.cmd", "design_fu"});
  EXPECT_NE(read_file(dir_.file("current_session"))
                .find("# !!! Error : Invalid Data Name (D) on pin : \n !! \"/ff/DA\" \n"),
            std::string::npos);
  EXPECT_NE(
      read_file(dir_.file("debug_lusp")).find(" DK_DFF_INIT START : 1\n DK_DFF_INIT END : 1\n"),
      std::string::npos);
}

TEST_F(Lusp, CommandFileForcesClocksRunsAndEnds) {
  design();
  write_design();
  // Each WRIte LISt ends with the state of /y at the present time.
  write_file(dir_.file("run.cmd"),
             "LISt Bin /y\n"
             "FORCe Abs /a 1 0\n"
             "CLOck PERiod 100\n"
             "FORCe Abs /b 1 0 Repeat\n"
             "FORCe Abs /b 0 50 Repeat\n"
             "RUN 120\n"
             "WRIte LISt y1.lst\n"
             "RUN 40 Current\n"
             "WRIte LISt y2.lst\n"
             "FORCe Current /a 0 0\n"
             "RUN 200 Abs\n"
             "WRIte LISt y3.lst\n"
             "FORCe Abs /nowhere 1 0\n"
             "FORCe Abs /a 2 0\n"
             "RUN\n"
             "BREAK /y 1\n"
             "FORCe Abs /a 1 250\n"
             "RUN 400 Abs\n"
             "WRIte LISt y4.lst\n"
             "RUN\n"
             "WRIte LISt y5.lst\n"
             "DOBin nothere\n"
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
  // The break record belongs to the test; it is taken off the net at the end.
  auto brk = std::make_unique<fu_break_signal_rec_t>();
  fu_net_record_t* brk_net = nullptr;
  {
    tm_string_record_t w = {};
    memcpy(w.char_, "/y", 2);
    w.len = 2;
    ASSERT_NE(dk_find_net(&w, &brk_net), 0);
    brk->net = brk_net;
    brk->state = dkt::state_code("1S");
    brk_net->net.break_signal = brk.get();
  }
  dkt::force("/a", "1S", t(250));
  EXPECT_FALSE(dkt::run(t(400)));
  expected += "/y " + dkt::state_of("/y") + "\n";
  dk_ext.start_time = dk_ext.cur_time;
  bool none = false;
  dk_ext.time_breaked = false;
  dk_exec_all_event(&none);
  expected += "/y " + dkt::state_of("/y") + "\n";
  brk_net->net.break_signal = nullptr;
  // The break stays armed: the continued run stops at the next rise.
  EXPECT_EQ(expected, "/y 1S\n/y 0S\n/y 0S\n/y 1S\n/y 1S\n");
  std::string ours;
  for (int k = 1; k <= 5; ++k)
    ours += "/y " + last_state(read_file(dir_.file("y" + std::to_string(k) + ".lst"))) + "\n";
  EXPECT_EQ(ours, expected) << journal;

  for (const char* line :
       {" FORCE Abs /a 1 0 ", " CLOck PERiod 100",
        "#  RUN -> time_start: ", "# FORCE Abs /nowhere 1 0 \n# !! Error : NET not found ",
        "# FORCE Abs /a 2 0 \n# !! Error : state invalid ( 3rd parameter ) ",
        "# RUN \n# !! Error : You should define the RUN TIME parameter ? ", " BYE "})
    EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
  EXPECT_NE(r.out.find(" -- LUSP  Execution complete..."), std::string::npos) << r.out;
  // The start-up logs the loaded design's time step.
  const std::string log = read_file(dir_.file("debug_lusp"));
  EXPECT_NE(log.find("# INITIALIZE : time_step : 0.1\n"), std::string::npos);
  EXPECT_NE(log.find("!!! DOBin Entry not found : \"nothere\" \n"), std::string::npos);
  EXPECT_NE(r.out.find("...1 error, 0 warning --"), std::string::npos) << r.out;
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
  // A named pipe as the design file: refused by name, never waited on.
  ASSERT_EQ(mkfifo(dir_.file("pipe_fu").c_str(), 0600), 0);
  r = start({".", "TYp", "", "pipe_fu"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_GT(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" !!! ERROR... './pipe_fu' : is a named pipe.\n"), std::string::npos)
      << r.out;
  // An invalid delay choice, and a journal that cannot be written: the
  // toolkit's fatal status (69, 19) ends the program.
  design();
  b_->write(dir_.file("design_fu"));
  r = start({".", "TX"});
  EXPECT_NE(r.signal, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"MIn\" or \"TYp\" or \"MAx\" \n ?? error in tm_package  code : 69\n"),
            std::string::npos)
      << r.out;
  std::filesystem::remove(dir_.file("current_session"));
  std::filesystem::create_directories(dir_.file("current_session"));
  r = start({".", "TYp"});
  EXPECT_NE(r.signal, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("!! ( INITIALIZE ) impossible to open current_session_file  : \""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" ?? error in tm_package  code : 19\n"), std::string::npos) << r.out;
  EXPECT_NE(read_file(dir_.file("debug_lusp")).find("impossible to open current_session_file"),
            std::string::npos);
  std::filesystem::remove(dir_.file("current_session"));
  // A debug log that cannot be created: status 1 for the one in the sheet
  // directory, the fatal status 19 for the second (in the working directory).
  for (const char* log : {"debug_lusp", "debug_lusp2"}) {
    std::filesystem::remove(dir_.file(log));
    std::filesystem::create_directories(dir_.file(log));
    r = start({".", "TYp"});
    const std::string said = "!!! ( lusp_root ) impossible to open debugfile  : \"" +
                             std::string(log == std::string("debug_lusp") ? "./" : "") + log +
                             "\" \n";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    if (log == std::string("debug_lusp"))
      EXPECT_EQ(r.exit_code, 1) << r.out;
    else
      EXPECT_NE(r.out.find(" ?? error in tm_package  code : 19\n", r.out.find(said)),
                std::string::npos)
          << r.out;
    std::filesystem::remove(dir_.file(log));
  }
  // Not a directory: the arguments are printed before the refusal.
  r = start({"nowhere", "TYp"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  const std::string said =
      " argument :  1\n   'nowhere' \n argument :  2\n   'TYp' \n"
      " !! Unrecoverable Error : the file :'nowhere' is not a  directory ? \n";
  EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" argument :  0\n"), 0u) << r.out;
}

// The example half adder with one field of one record changed: lusp ends its
// start-up with the reader's line naming the record and the field and exits
// with status 1 (a net that was its own sub-net used to hang the set-up,
// other cases ended it on the fatal path).
TEST_F(Lusp, DamagedDesignFilesAreRefusedAtStartUp) {
  ASSERT_EQ(chdir(old_cwd_), 0);
  const std::string good = flatmut::adder();
  for (const flatmut::Mutation& m : flatmut::adder_mutations()) {
    SCOPED_TRACE(m.what);
    write_file(dir_.file("design_fu"), flatmut::mutate(good, m));
    auto r = start({".", "TYp"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(flatmut::refusal_line(m, "./design_fu") +
                         " !!! ERROR...Design file open trouble.\n"),
              std::string::npos)
        << r.out;
  }
}

// The rows of a list file or of $monitor lines as "time values" with the
// values of the first `width` signals (i, x and z all read x), a row kept
// only when its values differ from the row before.
std::map<long, std::string> changes(const std::vector<std::pair<long, std::string>>& rows) {
  std::map<long, std::string> out;
  std::string last;
  for (const auto& [t, v] : rows) {
    if (v == last) continue;
    out[t] = v;
    last = v;
  }
  return out;
}

std::string as_x(std::string v) {
  for (char& c : v)
    if (c != '0' && c != '1') c = 'x';
  return v;
}

TEST_F(Lusp, CounterListFileAgainstGoldenAndIverilog) {
  counter();
  write_design();
  write_file(dir_.file("run.cmd"), std::string("SWItche LISt Value\n"
                                               "LISt Bin /clk /rn /c0 /c1 /c2 /c3\n"
                                               "DEFine BUS Comb CNT /c3 /c2 /c1 /c0\n"
                                               "DEFine BUS Nocomb LOW /c1 /c0\n"
                                               "LISt Hex CNT LOW\n") +
                                       counter_stimuli +
                                       "RUN 1000\n"
                                       "WRIte LISt counter.lst\n"
                                       "SWItche LISt State\n"
                                       "WRIte LISt states.lst 100 160\n"
                                       "STAtus BUS\n"
                                       "BYE\n");
  auto r = start({".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string list = read_file(dir_.file("counter.lst"));
  expect_golden("counter.lst", list);
  expect_golden("counter_states.lst", read_file(dir_.file("states.lst")));
  expect_golden("counter.journal", masked(read_file(dir_.file("current_session"))));

  // The same counter in Verilog; $monitor prints every change of the six signals.
  const std::string v =
      "`timescale 1ns/1ns\nmodule tb;\n"
      "reg clk, rn, one; reg c0, c1, c2, c3; wire t0, t1, t2, t3, k2, k3;\n"
      "xor #(2,2) (t0, c0, one); xor #(2,2) (t1, c1, c0); and #(2,2) (k2, c0, c1);\n"
      "xor #(2,2) (t2, c2, k2); and #(2,2) (k3, c0, c1, c2); xor #(2,2) (t3, c3, k3);\n"
      "always @(posedge clk or negedge rn) if (!rn) begin c0 <= #2 0; c1 <= #2 0; c2 <= #2 0;\n"
      "  c3 <= #2 0; end else begin c0 <= #2 t0; c1 <= #2 t1; c2 <= #2 t2; c3 <= #2 t3; end\n"
      "initial begin one = 1; rn = 0; clk = 0; #13 rn = 1; end\n"
      "always begin #5 clk = 1; #5 clk = 0; end\n"
      "initial begin $monitor(\"%0t %b%b%b%b%b%b\", $time, clk, rn, c0, c1, c2, c3);\n"
      "  #999 $finish; end\nendmodule\n";
  write_file(dir_.file("counter.v"), v);
  auto c =
      testsupport::run({IVERILOG_PROGRAM, "-o", dir_.file("counter.vvp"), dir_.file("counter.v")});
  ASSERT_EQ(c.exit_code, 0) << c.err;
  auto m = testsupport::run({VVP_PROGRAM, "-n", dir_.file("counter.vvp")});
  ASSERT_EQ(m.exit_code, 0) << m.err;
  std::vector<std::pair<long, std::string>> theirs, ours;
  std::istringstream mi(m.out);
  for (std::string line; std::getline(mi, line);) {
    std::istringstream l(line);
    long t = 0;
    std::string vals;
    if (l >> t >> vals) theirs.push_back({t, as_x(vals)});
  }
  // List rows: the time in columns 1 to 12, the six value letters at 15, 17, .. 25.
  std::istringstream li(list);
  for (std::string line; std::getline(li, line);) {
    if (line.size() < 25 || line[11] == ' ') continue;
    std::string vals;
    for (int k = 0; k < 6; ++k) vals += line[14 + 2 * k];
    ours.push_back({std::stol(line.substr(0, 12)), as_x(vals)});
  }
  ASSERT_GT(theirs.size(), 100u);
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(ours.back().first, 1000);  // the last row stands at the end of the run
  auto a = changes(ours), b = changes(theirs);
  a.erase(1000);
  EXPECT_EQ(a, b);
}

// A state saved halfway and restored in a fresh lusp continues to the
// same net states as the run that went on.
TEST_F(Lusp, SavedStateContinuesInAFreshProgram) {
  counter();
  write_design();
  write_file(dir_.file("first.cmd"), std::string(counter_stimuli) + "RUN 503\n" +
                                         "SAVe STAte half.sst\n"
                                         "RUN 244\n"
                                         "SAVe STAte end1.sst\n"
                                         "BREAK /c3 0\n"
                                         "RUN 500\n"
                                         "SAVe STAte stopped.sst\n"
                                         "BYE\n");
  auto r = start({".", "TYp", "first.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string first = read_file(dir_.file("current_session"));
  EXPECT_FALSE(testsupport::file_exists(dir_.file("stopped.sst")));
  EXPECT_NE(first.find("# SAVe STAte stopped.sst \n# !! Error"), std::string::npos) << first;

  write_file(dir_.file("second.cmd"), std::string(counter_stimuli) +
                                          "RESTore STAte nothere.sst\n"
                                          "REStore STAte half.sst\n"
                                          "RUN\n"
                                          "RUN 244\n"
                                          "SAVe STAte end2.sst\n"
                                          "BYE\n");
  r = start({".", "TYp", "second.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string second = read_file(dir_.file("current_session"));
  // Every net and pin state at time 747, byte for byte.
  const std::string end1 = read_file(dir_.file("end1.sst")),
                    end2 = read_file(dir_.file("end2.sst"));
  ASSERT_GT(end1.size(), 57u);
  EXPECT_EQ(end1, end2) << second;
  expect_golden("restore.journal", masked(second));
}

// The state, list and plot files on a full disk: lusp runs under a file
// size limit (SIGXFSZ ignored, so that a write past it fails) that its logs
// stay within and the three files each pass, and on /dev/full. Each write
// that failed is told, counted, and leaves the file it would have replaced
// as it was.
TEST_F(Lusp, WritesThatFailAreToldAndLeaveThePreviousFiles) {
  design();
  for (int i = 0; i < 8000; ++i) b().net("/n" + std::to_string(i));  // a state file of 16 KB
  write_design();
  // /dev/full reached from the sheet directory (and the working directory).
  std::string full;
  for (char c : dir_.path())
    if (c == '/') full += "../";
  full += "dev/full";
  if (!testsupport::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string before = "the previous file\n";
  for (const char* f : {"keep.sst", "keep.lst", "keep.plt"}) write_file(dir_.file(f), before);
  write_file(dir_.file("run.cmd"),
             "LISt Bin /a /b /y\n"
             "TRACe /a /b /y\n"
             "FORCe Abs /a 1 0\n"
             "CLOck PERiod 10\n"
             "FORCe Abs /b 1 0 Repeat\n"
             "FORCe Abs /b 0 5 Repeat\n"
             "RUN 400\n"
             "SCAle TRAce TIMe 20\n"
             "SWItche LISt Period\n"
             "PERiod LISt 0\n"
             "SAVe STAte keep.sst\n"
             "WRIte LISt keep.lst\n"
             "PLOt TRAce NOR keep.plt\n"
             "SAVe STAte " +
                 full +
                 "\n"
                 "WRIte LISt " +
                 full +
                 "\n"
                 "PLOt TRAce NOR " +
                 full + "\nSWItche LISt Change\nWRIte LISt small.lst\nBYE\n");
  testsupport::RunOptions o;
  o.env["DISPLAY"] = xvfb_.display();
  o.env["VELUMORA"] = testsupport::fixture_install_root();
  o.cwd = dir_.path();
  auto r = testsupport::run({"sh", "-c", "trap '' XFSZ && exec prlimit --fsize=12288 -- \"$@\"",
                             "sh", lusp(), ".", "TYp", "run.cmd", "design_fu"},
                            o);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string journal = read_file(dir_.file("current_session"));
  for (const char* f : {"keep.sst", "keep.lst", "keep.plt"}) {
    EXPECT_EQ(read_file(dir_.file(f)), before) << f;
    const std::string word = f + std::string(" \n");
    const bool plot = std::string(f).ends_with(".plt");
    const std::string said =
        plot
            ? "# PLOt TRAce NOR keep.plt \n# !! Error :  Plot TRAce Not Possible in \"keep.plt\" \n"
        : std::string(f).ends_with(".sst")
            ? "# SAVe STAte  keep.sst \n !! impossible to write : \n !! \"./keep.sst\" \n"
            : "# WRIte LISt  keep.lst \n !! impossible to write : \n !! \"./keep.lst\" \n";
    EXPECT_NE(journal.find(said), std::string::npos) << said << journal;
  }
  for (const std::string& said :
       {"# SAVe STAte  " + full + " \n !! impossible to write : \n !! \"./" + full + "\" \n",
        "# WRIte LISt  " + full + " \n !! impossible to write : \n !! \"./" + full + "\" \n",
        "# PLOt TRAce NOR " + full + " \n# !! Error :  Plot TRAce Not Possible in \"" + full +
            "\" \n"})
    EXPECT_NE(journal.find(said), std::string::npos) << said << journal;
  // A file within the limit is written; no temporary file stays behind.
  EXPECT_NE(journal.find(" WRIte LISt small.lst \n"), std::string::npos) << journal;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find(".vlmtmp-"), std::string::npos) << e.path();
  EXPECT_NE(r.out.find(" -- LUSP  Execution complete...6 errors, 0 warning --"), std::string::npos)
      << r.out;
}

// A named pipe (without a reader) or a file no one may write at the name of
// a state, list or plot file is refused as a write that cannot be done:
// told, counted, and what was there stays; nothing waits on the pipe. A
// device the user names there (/dev/null) is written in place.
TEST_F(Lusp, PipesAndProtectedFilesAtItsOutputsAreRefused) {
  design();
  write_design();
  std::string null_device;
  for (char c : dir_.path())
    if (c == '/') null_device += "../";
  null_device += "dev/null";
  for (const char* kind : {"named pipe", "protected file"}) {
    SCOPED_TRACE(kind);
    const bool pipe = std::string(kind) == "named pipe";
    for (const char* f : {"keep.sst", "keep.lst", "keep.plt"}) {
      std::filesystem::remove(dir_.file(f));
      ASSERT_TRUE(testsupport::plant_obstacle(dir_.file(f), kind, "", "the previous file\n"));
    }
    write_file(dir_.file("run.cmd"),
               "LISt Bin /a /b /y\nTRACe /a /b /y\nFORCe Abs /a 1 0\n"
               "RUN 40\nSAVe STAte keep.sst\nWRIte LISt keep.lst\n"
               "PLOt TRAce NOR keep.plt\nWRIte LISt " +
                   null_device + "\nBYE\n");
    auto r = start({".", "TYp", "run.cmd", "design_fu"});
    EXPECT_FALSE(r.timed_out);
    const std::string journal = read_file(dir_.file("current_session"));
    for (const std::string& said :
         {std::string("# SAVe STAte  keep.sst \n !! impossible to open : \n !! \"./keep.sst\" \n"),
          std::string("# WRIte LISt  keep.lst \n !! impossible to open : \n !! \"./keep.lst\" \n"),
          std::string("# PLOt TRAce NOR keep.plt \n# !! Error :  Plot TRAce Not Possible in "
                      "\"keep.plt\" \n"),
          " WRIte LISt " + null_device + " \n"})
      EXPECT_NE(journal.find(said), std::string::npos) << said << journal;
    const std::string why = testsupport::obstacle(kind).why;
    for (const char* f : {"keep.sst", "keep.lst", "keep.plt"}) {
      // The plot file is named as typed; the others under the design directory.
      const std::string shown = std::string(f).ends_with(".plt") ? f : std::string("./") + f;
      EXPECT_NE(r.out.find("?? tm_popen_file : not written : '" + shown + "' " + why),
                std::string::npos)
          << f << r.out;
      struct stat sb;
      ASSERT_EQ(lstat(dir_.file(f).c_str(), &sb), 0);
      if (pipe) {
        EXPECT_TRUE(S_ISFIFO(sb.st_mode)) << f;
      } else {
        EXPECT_EQ(read_file(dir_.file(f)), "the previous file\n") << f;
      }
    }
    EXPECT_NE(r.out.find(" -- LUSP  Execution complete...3 errors, 0 warning --"),
              std::string::npos)
        << r.out;
  }
}

// Ctrl+S typed during a long run stops it; the commands after it run. The
// key is typed while a SYSTem line holds the command file (xdotool ends only
// once the server has taken the press), so that it waits for the run however
// long the machine takes to start it.
TEST_F(Lusp, CtrlSStopsARun) {
  counter();
  write_design();
  write_file(dir_.file("keys.sh"), testsupport::xwait_prelude() +
                                       "exec 2>keys.log; set -x\n"
                                       "W=$(xwait_window 'Velumora Editor')\n"
                                       "xdotool mousemove --window $W 300 300\n"
                                       "xdotool key ctrl+s\n");
  write_file(dir_.file("run.cmd"), std::string("LISt Bin /rn\n") + counter_stimuli +
                                       "SYSTem 'sh keys.sh'\n"
                                       "RUN 2000000\n"
                                       "RUN 20\n"
                                       "WRIte LISt rn.lst\n"
                                       "BYE\n");
  auto r = start({".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = read_file(dir_.file("current_session"));
  const std::string breaked = "# !! Simulation BREAKED Request \n#    time : ";
  const size_t stop = j.find(breaked);
  ASSERT_NE(stop, std::string::npos) << j << read_file(dir_.file("keys.log"));
  // The run stopped before its end; a new window starts where it stopped.
  const size_t at = stop + breaked.size();
  const std::string when = j.substr(at, j.find('\n', at) - at);
  EXPECT_LT(std::stod(when), 2000000.0) << j;
  EXPECT_NE(j.find("#  RUN -> time_start: " + when + " ->time_end: ", at), std::string::npos) << j;
  EXPECT_EQ(last_state(read_file(dir_.file("rn.lst"))), "1S") << j;
}

// Page Up starts the menu script, whose RUN line runs; Ctrl+S breaks that
// run. The script then stays silent: the program keeps reading its keys,
// Ctrl+B answers that it waits and Ctrl+S ends the script. Page Down
// starts the key script.
TEST_F(Lusp, CoProcessesFromThePageKeysKeepTheKeysAlive) {
  counter();
  write_design();
  // The menu script's first line holds it until the driver has typed
  // Ctrl+S, so that the key waits for the run however long the machine
  // takes to start it.
  write_file(dir_.file("luspMenuDB.reply"), "SYSTem 'sh hold.sh'\nRUN 2000000\n");
  write_file(dir_.file("luspMenuDB.hold"), "");
  write_file(dir_.file("hold.sh"),
             "echo yes >held\ni=0\n"
             "while [ ! -f pressed ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n");
  write_file(dir_.file("keys.sh"),
             testsupport::xwait_prelude() +
                 "exec 2>keys.log; set -x\n"
                 "J=current_session\n"
                 "W=$(xwait_window 'Velumora Editor')\n"
                 "xdotool mousemove --window $W 600 500\n"
                 "xdotool key Prior\n"
                 "xwait_lines held yes\n"
                 "xdotool key ctrl+s\n"
                 "touch pressed\n"
                 "xwait_lines $J '# !! Simulation BREAKED Request'\n"
                 "xdotool key ctrl+b\n"
                 "xwait_lines $J '# !! Exec STATUS : waiting'\n"
                 "xdotool key ctrl+s\n"
                 // The line that started this script ended the first run.
                 "xwait_lines $J '# End of Exec' 2\n"
                 // A key released while a co-process ran takes every key
                 // event then queued with it out of the queue, so a key is
                 // typed only once a click sent behind those releases has run
                 // its binding.
                 "settle() { xdotool click 2; xwait_lines $J '# STAtus BREak' $1; }\n"
                 "settle 1\n"
                 "xdotool key Next\n"
                 "xwait_lines $J '# End of Exec' 3\n"
                 "settle 2\n"
                 "xdotool key ctrl+d\n");
  write_file(dir_.file("run.cmd"), std::string(counter_stimuli) +
                                       "DEFine KEY b2 'STAtus BREak'\n"
                                       "! sh keys.sh >/dev/null 2>&1 &\n");
  testsupport::RunOptions o;
  o.env["DISPLAY"] = xvfb_.display();
  o.env["VELUMORA"] = testsupport::fixture_install_root();
  o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
  o.cwd = dir_.path();
  o.timeout_seconds = 120;
  auto r = testsupport::run({lusp(), ".", "TYp", "run.cmd", "design_fu"}, o);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = read_file(dir_.file("current_session"));
  const size_t start = j.find("# luspMenuDB \n");
  ASSERT_NE(start, std::string::npos) << j << read_file(dir_.file("keys.log"));
  const size_t run = j.find("#  RUN -> time_start: 0.0 ->time_end: 2000000.000\n", start);
  const size_t stop = j.find("# !! Simulation BREAKED Request \n", run);
  const size_t status = j.find("# !! Exec STATUS : waiting for the command's output \n", stop);
  const size_t ended =
      j.find("# !! Exec BREAKED Request : the command's output is not read further \n", status);
  const size_t end = j.find("# End of Exec \n", ended);
  const size_t keys = j.find("# luspKeysDB \n", end);
  EXPECT_NE(run, std::string::npos) << j;
  EXPECT_NE(stop, std::string::npos) << j;
  EXPECT_NE(status, std::string::npos) << j;
  EXPECT_NE(ended, std::string::npos) << j;
  EXPECT_NE(end, std::string::npos) << j;
  ASSERT_NE(keys, std::string::npos) << j;
  EXPECT_NE(j.find("# luspKeysDB \n STAtus KEY \n# \n# button 1 : ", keys), std::string::npos) << j;
}

// Ctrl+A typed while a co-process prints nothing stays queued: the next
// line the co-process prints is skipped and reading goes on.
TEST_F(Lusp, CtrlAWhileACoProcessIsSilentSkipsItsNextLine) {
  design();
  write_design();
  write_file(dir_.file("silent.sh"),
             "i=0; while [ ! -f go ] && [ $i -lt 600 ]; do sleep 0.1;"
             " i=$((i+1)); done\n"
             "echo 'SCAle TRAce TIMe 11'\n"
             "echo 'SCAle TRAce TIMe 12'\n");
  write_file(dir_.file("keys.sh"), testsupport::xwait_prelude() +
                                       "W=$(xwait_window 'Velumora Editor')\n"
                                       "xdotool mousemove --window $W 600 500\n"
                                       "xwait_lines current_session '# sh silent.sh '\n"
                                       "xdotool key ctrl+a; touch go\n"
                                       "xwait_lines current_session ' SCAle TRAce TIMe 12'\n"
                                       "xdotool key ctrl+d\n");
  write_file(dir_.file("run.cmd"),
             "! sh keys.sh >/dev/null 2>&1 &\n"
             "! sh silent.sh\n");
  auto r = start({".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = read_file(dir_.file("current_session"));
  EXPECT_NE(j.find("# sh silent.sh \n SCAle TRAce TIMe 12.000 \n# End of Exec \n"),
            std::string::npos)
      << j;
}

// RUN leaves the Result page showing what it recorded: the page captured
// after a RUN of the command file, and after a RUN bound to a key, is the
// one UPDAte List draws for the same results.
TEST_F(Lusp, RunRedrawsTheResultPage) {
  design();
  write_design();
  write_file(dir_.file("shot.sh"),
             testsupport::xwait_prelude() +
                 "J=current_session\n"
                 "W=$(xwait_window 'Velumora Editor')\n"
                 "xwait_lines $J '# End of DO'\n"
                 "shot() { import -window root -crop 1177x819+12+106 $1.png; }\n"
                 "shot run\n"
                 "xdotool mousemove --window $W 600 500 key shift+F9\n"
                 "xwait_lines $J ' UPDAte  List'\n"
                 "shot update\n"
                 "xdotool key F5\n"
                 "xwait_lines $J ' RUN 50'\n"
                 "shot run2\n"
                 "xdotool key shift+F9\n"
                 "xwait_lines $J ' UPDAte  List' 2\n"
                 "shot update2\n"
                 "xdotool key ctrl+d\n");
  write_file(dir_.file("run.cmd"),
             "LISt Bin /a /b /y\n"
             "FORCe Abs /a 1 0\n"
             "FORCe Abs /b 1 0\n"
             "FORCe Abs /b 0 30\n"
             "FORCe Abs /b 1 120\n"
             "RUN 100\n"
             "DEFine KEY F5 'RUN 50'\n"
             "! sh shot.sh >/dev/null 2>&1 &\n");
  auto r = start({".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  for (const auto& [ran, updated] :
       {std::pair{"run.png", "update.png"}, {"run2.png", "update2.png"}}) {
    auto cmp =
        testsupport::run({"compare", "-metric", "AE", dir_.file(ran), dir_.file(updated), "null:"});
    EXPECT_EQ(cmp.exit_code, 0) << ran << " " << cmp.err;
  }
  // The first capture is not the page drawn before the run.
  EXPECT_NE(read_file(dir_.file("run.png")), read_file(dir_.file("run2.png")));
}

// After the main window changed size, an expose of the Result page shows the
// page drawn again in the new pixmaps: the capture after the window was
// unmapped and mapped again is the one UPDAte List draws. The new pixmaps
// used to be copied to the window black, until a command drew the page.
TEST_F(Lusp, AnExposeAfterAResizeRedrawsTheResultPage) {
  design();
  write_design();
  write_file(dir_.file("shot.sh"),
             testsupport::xwait_prelude() +
                 "J=current_session\n"
                 "W=$(xwait_window 'Velumora Editor')\n"
                 "xwait_lines $J '# End of DO'\n"
                 "shot() { import -window root -crop 900x560+12+106 $1.png; }\n"
                 "xdotool windowsize --sync $W 1000 820\n"
                 "xdotool windowunmap --sync $W windowmap --sync $W\n"
                 // A line run after the expose: once it is journalled, the
                 // expose has been handled.
                 "xdotool mousemove --window $W 600 400 key F5\n"
                 "xwait_lines $J ' STAtus KEY F5'\n"
                 "shot exposed\n"
                 "xdotool key shift+F9\n"
                 "xwait_lines $J ' UPDAte  List'\n"
                 "shot update\n"
                 "xdotool key ctrl+d\n");
  write_file(dir_.file("run.cmd"),
             "LISt Bin /a /b /y\n"
             "FORCe Abs /a 1 0\n"
             "FORCe Abs /b 1 0\n"
             "FORCe Abs /b 0 30\n"
             "RUN 100\n"
             "DEFine KEY F5 'STAtus KEY F5'\n"
             "! sh shot.sh >/dev/null 2>&1 &\n");
  auto r = start({".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  auto cmp = testsupport::run(
      {"compare", "-metric", "AE", dir_.file("exposed.png"), dir_.file("update.png"), "null:"});
  EXPECT_EQ(cmp.exit_code, 0) << cmp.err << read_file(dir_.file("current_session"));
}

// The TRACE page of the counter on the screen (the drawing area captured
// from the server) against a reviewed golden image, its plot file read by
// hp2xx, and the plot handed to the print command.
TEST_F(Lusp, TracePageAndPlot) {
  counter();
  write_design();
  write_file(dir_.file("run.cmd"), std::string("TRACe /clk /rn\n"
                                               "DEFine BUS Comb CNT /c3 /c2 /c1 /c0\n"
                                               "DEFine BUS Nocomb LOW /c1 /c0\n"
                                               "TRACe CNT LOW /t3\n") +
                                       counter_stimuli +
                                       "RUN 160\n"
                                       "SCAle TRAce TIMe 10\n"
                                       "VIEw WINdow Trace\n"
                                       "PLOt TRAce NORotate trace.plt\n"
                                       "PLOt TRAce\n"
                                       "PLOt TRAce Rxx\n"
                                       "DEFine KEY b1 'MARK'\n"
                                       "DEFine KEY b2 'STAtus BREak'\n"
                                       "DEFine KEY b3 'MOVe SIGnal Trace'\n"
                                       "! sh shot.sh >/dev/null 2>&1 &\n");
  // Once the program waits for the user, the page is captured and Ctrl+D
  // ends it. Each step waits for the journal lines of what it did; a click's
  // release runs its binding once the press has run its own and every event
  // before the click has been handled and drawn. The pointer stays where a
  // binding reads it until the binding has run.
  write_file(dir_.file("shot.sh"),
             testsupport::xwait_prelude() +
                 "exec 2>shot.log; set -x\n"
                 "J=current_session\n"
                 "W=$(xwait_window 'Velumora Editor')\n"
                 "xdotool mousemove --window $W 600 500 click 2\n"
                 "xwait_lines $J '# \"$XIM \" '\n"
                 "import -window root -crop 1177x819+12+106 trace.png\n"
                 // A click on the row of /c0 (the fifth), then one on the first row.
                 "xdotool mousemove 312 316 click 1\n"
                 "xwait_lines $J '# VIEw AREa'\n"
                 "xdotool mousemove 312 156 click 3\n"
                 "xwait_lines $J '# SELect AREa ALL'\n"
                 // Completion in the command entry, then the completed line
                 // run. A click gives the entry the keyboard, End and
                 // BackSpace empty it. The completed text reaches the
                 // journal with the next line run: the keys that follow it
                 // are taken in order.
                 "entry() { xdotool mousemove 250 15 click 1 key --delay 2 End $(yes BackSpace | "
                 "head -64); }\n"
                 "entry; xdotool type 'SPI MOD?'; xdotool key Return\n"
                 // Return moves the keyboard focus on: a click takes it back.
                 "xdotool click 1 key Return\n"
                 "xwait_lines $J ' SPIke MODel Indgene ' 2\n"
                 "xdotool click 1 type 'XYZ?'; xdotool key Return\n"
                 "xwait_lines $J '# cmd :  \"XYZ?\"'\n"
                 // The base point stands where the pointer started: (512, 290).
                 "entry; xdotool type 'BASE?'; xdotool key Return\n"
                 "xdotool mousemove --window $W 600 500 key ctrl+d\n");
  testsupport::RunOptions o;
  o.env["DISPLAY"] = xvfb_.display();
  o.env["VELUMORA"] = testsupport::fixture_install_root();
  o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
  o.env["TMPDIR"] = dir_.path();
  o.cwd = dir_.path();
  auto r = testsupport::run({lusp(), ".", "TYp", "run.cmd", "design_fu"}, o);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = read_file(dir_.file("current_session"));
  EXPECT_NE(j.find(" PLOt TRAce NORotate trace.plt \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# PLOt TRAce Rxx \n# !! Error : 3rd parameter invalid (ROTate or NORotate) ? "),
            std::string::npos)
      << j;

  // Net picking: the click marks the row of /c0, the second exchanges it with /clk.
  EXPECT_NE(j.find(" MARK \n# MARK (Trace Result) : position_1 = 5 \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# MOVe SIGnal Trace 5 1 \n"), std::string::npos) << j;
  // The completed text, then the echo of the line run.
  EXPECT_NE(j.find(" SPIke MODel Indgene \n SPIke MODel Indgene \n"), std::string::npos) << j;
  EXPECT_NE(j.find("\n BASEpoint Edit 0.01 0.00 \n"), std::string::npos) << j;
  EXPECT_NE(j.find("#  !! Unknown Command or not implemented for expand  ?? \n# cmd :  \"XYZ?\"\n"),
            std::string::npos)
      << j;

  // The screen: pixel for pixel as reviewed.
  const std::string golden = std::string(DK_GOLDEN) + "/trace.png";
  if (testsupport::update_goldens())
    std::filesystem::copy_file(dir_.file("trace.png"), golden,
                               std::filesystem::copy_options::overwrite_existing);
  auto cmp =
      testsupport::run({"compare", "-metric", "AE", golden, dir_.file("trace.png"), "null:"});
  EXPECT_EQ(cmp.exit_code, 0) << cmp.err;

  // The plot: upright frame lines, read by hp2xx once its PCL wrapper is taken off.
  const std::string plot = read_file(dir_.file("trace.plt"));
  EXPECT_EQ(
      plot.rfind("\033E\n\033%0B\nIN;\nIP0,0,7920,10920;\nSC0,1980,0,2730;\nSP1;\nPW 0.4;\n", 0),
      0u);
  EXPECT_EQ(plot.substr(plot.size() - 5), "\033%0A\n");
  EXPECT_NE(plot.find("LBCNT"), std::string::npos);
  std::string hpgl = plot.substr(plot.find("IN;"));
  hpgl = hpgl.substr(0, hpgl.find("\033%0A"));
  write_file(dir_.file("trace.hpgl"), hpgl);
  auto hp = testsupport::run(
      {"hp2xx", "-m", "png", "-f", dir_.file("trace_plot.png"), dir_.file("trace.hpgl")});
  EXPECT_EQ(hp.exit_code, 0) << hp.out << hp.err;
  EXPECT_TRUE(testsupport::file_exists(dir_.file("trace_plot.png")));
  // The turned plot went to the print command from a file of its own, removed afterwards.
  const std::string printed = read_file(dir_.file("printed.plt"));
  EXPECT_NE(printed.find("RO90;\nIP0,0,10920,7920;\nSC0,2730,0,1980;\n"), std::string::npos);
  // Its path was made unique under TMPDIR, not the fixed name in /tmp, and
  // still begins with that name.
  const std::string handed = read_file(dir_.file("lp_vomu.log"));
  EXPECT_EQ(handed.rfind(dir_.path() + "/luspplottemp", 0), 0u) << handed;
  EXPECT_EQ(std::count(handed.begin(), handed.end(), '\n'), 1) << handed;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().rfind("luspplot", 0), std::string::npos) << e.path();
}

// The shell commands, the page commands and the bindings in one session,
// with the install root's init_key changing one binding; the journal is
// kept as a reviewed golden.
TEST_F(Lusp, ShellAndPageCommandsSession) {
  design();
  write_design();
  const std::string root = dir_.file("root");
  std::filesystem::create_directories(root + "/lusp");
  write_file(root + "/lusp/init_key", "DEFine KEY f5 'POP Result'\n");
  // A co-process whose lines run with empty $ARG and $VAR tables: a line of
  // 300 characters is refused whole (never run cut into pieces), a tab reads
  // as a blank.
  write_file(dir_.file("co.sh"),
             "echo 'COMmand x$VAR3'\n"
             "echo 'SEArch /" +
                 std::string(190, 'x') + "SEArch /" + std::string(94, 'y') +
                 "'\n"
                 "printf 'SEArch\\t/t\\n'\necho pause\necho CONTINUE\n");
  write_file(dir_.file("run.cmd"),
             "ASSIgn $VAR3 top\n"
             "COMmand y$VAR3\n"
             "! sh co.sh\n"
             // Only a quote that opens a command protects a ";".
             "DEFine KEY f6 'SEArch /q;SEArch /r'\n"
             "'SEArch /s;x' ; SEArch /u\n"
             "SEArch /v; #SEArch /w\n"
             "STAtus KEY f3s\n"
             "STAtus KEY f5\n"
             "STAtus KEY f1us\n"
             "HARdcopy x\n"
             "SYSTem 'touch sys.done'\n"
             "SYSTem true x\n"
             // A "$VAR" word of another shape stores nothing, and is no refusal.
             "READln $VAR7x p v\n"
             "READln $VAR31 p v\n"
             "PLOt SHEet\n"
             "TRANScript OX\n"
             "TRANScript ON\n"
             "SEArch /\n"
             "DISPlay OFF\n"
             "DISPlay ON\n"
             "LISt Bin /a /y\n"
             "FORCe Abs /a 1 0\n"
             "FORCe Abs /b 1 0\n"
             "FORCe Abs /a 0 60\n"
             "RUN 100\n"
             "MARK Result 16 100\n"
             "MARK Result 300 100\n"
             "MARK RECT Context 1 1\n"
             "MARK RECTangle Result 17 100\n"
             "MARK RECT\n"
             "MARK RECT Result 16 100\n"
             "MARK RECT Xyz 20 20\n"
             "MARK RECT Result 20\n"
             "$vptl5\n"
             "$VPTU80\n"
             "$VPTU8\n"
             "STAtus NET\n"
             "STAtus OBJect 12\n"
             "STAtus PROperty x\n"
             "PROBe p1\n"
             "PROBe 1p\n"
             "PROBe p1 1 1\n"
             "LISt Bin\n"
             "VIEw TIMe List 50\n"
             "$CU1\n"
             "POP Result\n"
             "POP Result\n"
             "UPDAte List\n"
             "REGENerate\n"
             "HISTory 30\n"
             "REGENerate x\n"
             "SWItche LISt Value\n"
             "WRIte LISt\n"
             "RESet SIM TIMe\n"
             "RUN\n"
             "BYE\n");
  testsupport::RunOptions o;
  o.env["DISPLAY"] = xvfb_.display();
  o.env["VELUMORA"] = root;
  o.cwd = dir_.path();
  auto r = testsupport::run({lusp(), ".", "TYp", "run.cmd", "design_fu"}, o);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("session.journal", masked(read_file(dir_.file("current_session"))));
  EXPECT_TRUE(testsupport::file_exists(dir_.file("sys.done")));
  expect_golden("session.lst", read_file(dir_.file("lusp_list_result")));
}

}  // namespace
