// The Xlib lusp as a user runs it: under a private Xvfb, in a session of
// its own, on the flat designs of the Motif program's tests. The command
// files of those tests give the same list files, saved states and journals
// in both front-ends; the LIST and TRACE pages on the result viewport are
// compared with reviewed images; the pop-up menus and the keys are driven
// by xdotool, each step waiting (bounded) for the program's journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "dk_designs.h"
#include "dk_fixture.h"
#include "lusp_journal.h"
#include "flat_mutations.h"
#include "testsupport.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string xlib_lusp() {
  return testsupport::built_program("xlib/lusp");
}

std::string motif_lusp() {
  return testsupport::built_program("logic-simulator/lusp");
}

// The shell functions of the driver scripts: the window, and a bounded wait
// for a text in the journal or the debug log (the program writes every line
// it receives to its debug log at once, so a line there means every event
// before it has been handled).
const char* const driver_head =
    "W=$(xdotool search --sync --onlyvisible --name '^lusp   ' | head -1)\n"
    "wait_for() { i=0; while ! grep -qF -- \"$1\" current_session; do i=$((i+1));"
    " if [ $i -gt 1200 ]; then echo \"timeout: $1\" >> driver.log; xdotool key ctrl+d; exit 1; fi;"
    " sleep 0.05; done; }\n"
    // The same on the debug log: the lines received, the pop-up menu steps.
    "wait_dbg() { i=0; while ! grep -qF -- \"$1\" debug_lusp; do i=$((i+1));"
    " if [ $i -gt 1200 ]; then echo \"timeout: $1\" >> driver.log; xdotool key ctrl+d; exit 1; fi;"
    " sleep 0.05; done; }\n"
    "shot() { " XLUSP_SHOT
    " \"$1\" || echo \"shot failed: $1\" >> driver.log; }\n"
    // The pointer into the result viewport, then a line typed and run.
    "typed() { xdotool mousemove --window $W 600 400 type --delay 5 \"$1\"; xdotool key Return;"
    " wait_for \"$2\"; }\n";

class XLusp : public DkDesign {
 protected:
  testsupport::RunResult start(const std::string& program, const std::string& dir,
                               const std::vector<std::string>& args,
                               const std::string& root = testsupport::fixture_install_root()) {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = root;
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.env["TMPDIR"] = dir;
    o.cwd = dir;
    o.timeout_seconds = 120;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
  }
  // The Xlib lusp on the design_fu and run.cmd of `dir`, where run.cmd
  // starts the driver script: the program ends well and its driver waited
  // for nothing in vain.
  testsupport::RunResult driven(const std::string& dir,
                                const std::string& root = testsupport::fixture_install_root()) {
    auto r = start(xlib_lusp(), dir, {".", "TYp", "run.cmd", "design_fu"}, root);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir + "/driver.log"), "");
    return r;
  }
  // A directory of its own with the design written into it.
  std::string design_dir(const std::string& name) {
    const std::string d = dir_.file(name);
    std::filesystem::create_directories(d);
    b_->write(d + "/design_fu");
    return d;
  }
  void expect_png(const std::string& shot, const std::string& name) {
    const std::string golden = std::string(DK_GOLDEN) + "/" + name;
    ASSERT_TRUE(testsupport::file_exists(shot)) << shot;
    if (testsupport::update_goldens())
      std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    auto cmp = testsupport::run({"compare", "-metric", "AE", golden, shot, "null:"});
    EXPECT_EQ(cmp.exit_code, 0) << name << " differs: " << cmp.err;
    if (cmp.exit_code != 0)
      std::filesystem::copy_file(shot, testsupport::golden_actual_path(name),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  testsupport::Xvfb xvfb_;
};

// ---------------------------------------------------------------------------
// The command files of the Motif tests, run by both front-ends.

struct parity_case {
  const char* name;
  bool counter;                      // the counter, else the AND gate
  std::string commands;              // run.cmd
  std::vector<const char*> files;    // written by the commands, compared byte for byte
  std::vector<const char*> goldens;  // of those, the ones with a reviewed golden file
};

const std::vector<parity_case>& parity_cases() {
  static const std::vector<parity_case> cases = {
      {"forces, clocks, runs and a break",
       false,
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
       "STAtus NET /y\n"
       "RUN\n"
       "WRIte LISt y5.lst\n"
       "STAtus NET /y /a /b\n"
       "FORGet BR /y\n"
       "BYE\n",
       {"y1.lst", "y2.lst", "y3.lst", "y4.lst", "y5.lst"},
       {}},
      // Nets first shown after a run: their histories start at time 0 with
      // iU. The reset restarts the histories of every shown net.
      {"nets shown after a run",
       false,
       "FORCe Abs /a 1 0\n"
       "FORCe Abs /b 1 0\n"
       "FORCe Abs /b 0 60\n"
       "RUN 50\n"
       "LISt Bin /a /y\n"
       "TRACe /a /y\n"
       "DEFine BUS Nocomb B1 /b\n"
       "LISt Bin B1\n"
       "RUN 50 Current\n"
       "WRIte LISt after.lst\n"
       "RESet SIM TIMe\n"
       "RUN 100\n"
       "WRIte LISt reset.lst\n"
       "BYE\n",
       {"after.lst", "reset.lst"},
       {"after_run.lst", "after_run_reset.lst"}},
      {"the counter's list file",
       true,
       std::string("SWItche LISt Value\n"
                   "LISt Bin /clk /rn /c0 /c1 /c2 /c3\n"
                   "DEFine BUS Comb CNT /c3 /c2 /c1 /c0\n"
                   "DEFine BUS Nocomb LOW /c1 /c0\n"
                   "LISt Hex CNT LOW\n") +
           dkt::counter_stimuli +
           "RUN 1000\n"
           "WRIte LISt counter.lst\n"
           "SWItche LISt State\n"
           "WRIte LISt states.lst 100 160\n"
           "STAtus BUS\n"
           "BYE\n",
       {"counter.lst", "states.lst"},
       {"counter.lst", "counter_states.lst"}},
      {"saved state, timing and history",
       true,
       std::string(dkt::counter_stimuli) + "TIMing INDex 1 MAx\n"
                                           "HISTory 50\n"
                                           "RUN 503\n"
                                           "SAVe STAte half.sst\n"
                                           "RUN 244\n"
                                           "SAVe STAte end1.sst\n"

                                           "QUIT\n",
       {"half.sst", "end1.sst"},
       {}},
  };
  return cases;
}

// The closing summary counts the warnings the run showed: here the spikes
// of a pulse on an input shorter than the gate's delay. Both flavours.
TEST_F(XLusp, TheClosingSummaryCountsTheRunsWarnings) {
  ASSERT_TRUE(xvfb_.ok());
  b_ = std::make_unique<dkt::flat_builder>();
  dkt::and_design(b());
  const std::string m = design_dir("spike_motif");
  const std::string x = dir_.file("spike_xlib");
  std::filesystem::create_directories(x);
  std::filesystem::copy_file(m + "/design_fu", x + "/design_fu");
  const std::string commands =
      "FORCe Abs /b 1 0\nFORCe Abs /a 0 0\nFORCe Abs /a 1 10\nFORCe Abs /a 0 10.1\n"
      "FORCe Abs /a 1 20\nFORCe Abs /a 0 20.1\nRUN 100\nBYE\n";
  for (const std::string& d : {m, x}) {
    SCOPED_TRACE(d);
    write_file(d + "/run.cmd", commands);
    auto r = start(d == m ? motif_lusp() : xlib_lusp(), d, {".", "TYp", "run.cmd", "design_fu"});
    const std::string j = read_file(d + "/current_session");
    size_t shown = 0;
    for (const char* w : {"# !! SPIKE on pin", "WARNING", "Warning"})
      for (size_t p = j.find(w); p != std::string::npos; p = j.find(w, p + 1)) ++shown;
    EXPECT_GE(shown, 2u) << j;
    const std::string counted =
        std::to_string(shown) + (shown < 2 ? " warning --" : " warnings --");
    EXPECT_TRUE(has(r.out, " -- LUSP  Execution complete...0 error, " + counted)) << counted << "\n"
                                                                                  << r.out << "\n"
                                                                                  << j;
  }
}

// Ctrl+S and Ctrl+B during a run, in both flavours. The keys are pressed
// before the runs and wait in the queue: a run is looked into only after a
// force or clock edge, so the first run (only the gate's output pending) ends
// untouched with both keys still queued behind it; the next one stops at its
// first force on Ctrl+S, and the run that continues it shows its time on
// Ctrl+B and goes on to its end.
TEST_F(XLusp, CtrlSStopsAndCtrlBShowsARunAfterAForce) {
  ASSERT_TRUE(xvfb_.ok());
  b_ = std::make_unique<dkt::flat_builder>();
  dkt::and_design(b());
  const std::string m = design_dir("keys_motif");
  const std::string x = dir_.file("keys_xlib");
  std::filesystem::create_directories(x);
  std::filesystem::copy_file(m + "/design_fu", x + "/design_fu");
  const std::string press = testsupport::xwait_prelude() +
                            "W=$(xwait_window 'Velumora Editor|^lusp   ')\n"
                            "xdotool mousemove --window $W 300 300\n"
                            "xdotool key \"$1\"\n";
  const std::string commands =
      "LISt Bin /a /y\n"
      "FORCe Abs /a 1 0\nFORCe Abs /b 1 0\n"
      "RUN 0.1\n"
      "SYSTem 'sh press.sh ctrl+b'\n"
      "RUN 5 Abs\n"
      "SYSTem 'sh press.sh ctrl+s'\n"
      "FORCe Abs /a 0 6\n"
      "RUN 10 Abs\n"
      "RUN\n"
      "WRIte LISt keys.lst\n"
      "BYE\n";
  const std::string shown =
      "#  RUN -> time_start: 0.100 ->time_end: 5.000\n"
      " RUN 5 Abs \n"
      " SYSTem 'sh press.sh ctrl+s' \n"
      " FORCE Abs /a 0 6 \n"
      "#  RUN -> time_start: 5.000 ->time_end: 10.000\n"
      "# !! Simulation BREAKED Request \n"
      "#    time : 6.000\n"
      " RUN 10 Abs \n"
      "#  RUN -> time_start: 6.000 ->time_end: 10.000\n"
      "# !! Simulation STATUS : time = 6.000\n"
      " RUN \n";
  for (const std::string& d : {m, x}) {
    SCOPED_TRACE(d);
    write_file(d + "/press.sh", press);
    write_file(d + "/run.cmd", commands);
    start(d == m ? motif_lusp() : xlib_lusp(), d, {".", "TYp", "run.cmd", "design_fu"});
    const std::string j = read_file(d + "/current_session");
    EXPECT_TRUE(has(j, shown)) << j;
    // The stopped run went on to its end: /a low from 6 on, and a row at 10.
    const std::string list = read_file(d + "/keys.lst");
    EXPECT_TRUE(has(list, "       6.000  0S")) << list;
    EXPECT_TRUE(has(list, "      10.000  0S")) << list;
  }
}

TEST_F(XLusp, CommandFilesOfTheMotifTestsGiveTheSameResults) {
  ASSERT_TRUE(xvfb_.ok());
  for (const parity_case& c : parity_cases()) {
    SCOPED_TRACE(c.name);
    if (c.counter)
      b_ = dkt::counter_design();
    else {
      b_ = std::make_unique<dkt::flat_builder>();
      dkt::and_design(b());
    }
    const std::string m = design_dir(std::string("motif_") + (c.counter ? "c" : "a") +
                                     std::to_string(&c - parity_cases().data()));
    // The builder writes a design once: the other directory gets a copy.
    const std::string x = dir_.file(std::string("xlib_") + (c.counter ? "c" : "a") +
                                    std::to_string(&c - parity_cases().data()));
    std::filesystem::create_directories(x);
    std::filesystem::copy_file(m + "/design_fu", x + "/design_fu");
    write_file(m + "/run.cmd", c.commands);
    write_file(x + "/run.cmd", c.commands);
    auto rm = start(motif_lusp(), m, {".", "TYp", "run.cmd", "design_fu"});
    auto rx = start(xlib_lusp(), x, {".", "TYp", "run.cmd", "design_fu"});
    // The Xlib program ends normally after BYE or QUIT.
    ASSERT_EQ(rx.exit_code, 0) << rx.out << rx.err;
    EXPECT_TRUE(has(rx.out, " -- LUSP  Execution complete...0 error, 0 warning --")) << rx.out;
    for (const char* f : c.files) {
      const std::string theirs = read_file(m + "/" + f), ours = read_file(x + "/" + f);
      EXPECT_FALSE(ours.empty()) << f << rx.out << read_file(x + "/current_session");
      EXPECT_EQ(replace_all(ours, x, "@DIR@"), replace_all(theirs, m, "@DIR@")) << f;
    }
    for (size_t i = 0; i < c.goldens.size(); ++i)
      testsupport::expect_golden(read_file(x + "/" + c.files[i]),
                                 std::string(DK_GOLDEN) + "/" + c.goldens[i]);
    // The journals hold the same echoes, errors and net states up to the
    // last line, BYE or QUIT: the Motif program ends there at once, this one
    // echoes it and ends the command file first. This program journals no
    // line it receives.
    const std::string raw_x = replace_all(read_file(x + "/current_session"), x, "@DIR@");
    EXPECT_FALSE(has(raw_x, "# \"" + c.commands.substr(0, c.commands.find('\n')) + "\" ")) << raw_x;
    const std::string jx = dkt::journal_shown_lines(raw_x);
    const std::string jm = replace_all(read_file(m + "/current_session"), m, "@DIR@");
    const std::string head_x = dkt::journal_before_end(jx);
    EXPECT_EQ(head_x, dkt::journal_before_end(jm));
    const std::string last = jx.substr(head_x.size());
    EXPECT_TRUE(last == " BYE \n# End of DO \n" || last == " QUIT \n# End of DO \n") << last;
  }
}

// ---------------------------------------------------------------------------
// Start-up and the end of the run.

TEST_F(XLusp, StartUpFailuresExitNonZeroAndTheEndFlagEndsNormally) {
  ASSERT_EQ(chdir(old_cwd_), 0);
  struct failure {
    const char* what;
    std::vector<std::string> args;
    const char* said;
  };
  // No design file; a file that is not one; a named pipe, never waited on; a
  // bad delay choice; not a directory.
  write_file(dir_.file("bad_fu"), "not a flat design\n");
  ASSERT_EQ(mkfifo(dir_.file("pipe_fu").c_str(), 0600), 0);
  const std::vector<failure> failures = {
      {"no design file", {".", "TYp", "", "design_fu"}, ""},
      {"not a flat design", {".", "MAx", "", "bad_fu"}, ""},
      {"a named pipe",
       {".", "TYp", "", "pipe_fu"},
       " !!! ERROR... './pipe_fu' : is a named pipe.\n"},
      {"a delay choice of one letter", {".", "M"}, "\"MIn\" or \"TYp\" or \"MAx\""},
      {"not a directory", {"nowhere"}, "is not a  directory"},
  };
  b_->write(dir_.file("design_fu"));
  for (const failure& f : failures) {
    SCOPED_TRACE(f.what);
    std::vector<std::string> args = f.args;
    if (std::string(f.what) == "no design file")
      std::filesystem::rename(dir_.file("design_fu"), dir_.file("kept_fu"));
    auto r = start(xlib_lusp(), dir_.path(), args);
    if (std::string(f.what) == "no design file")
      std::filesystem::rename(dir_.file("kept_fu"), dir_.file("design_fu"));
    // A refused start exits with status 1; a fatal status aborts.
    EXPECT_TRUE(r.exit_code > 0 || r.signal != 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, f.said)) << r.out;
  }
  // A damaged design file: the reader's line and status 1, as in the Motif
  // program (which runs every case of the table).
  for (size_t k : {size_t{0}, size_t{1}}) {
    const flatmut::Mutation& m = flatmut::adder_mutations()[k];
    SCOPED_TRACE(m.what);
    write_file(dir_.file("damaged_fu"), flatmut::mutate(flatmut::adder(), m));
    auto r = start(xlib_lusp(), dir_.path(), {".", "TYp", "", "damaged_fu"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, flatmut::refusal_line(m, "./damaged_fu"))) << r.out;
  }
  // A journal that cannot be written.
  std::filesystem::remove(dir_.file("current_session"));
  std::filesystem::create_directories(dir_.file("current_session"));
  auto r = start(xlib_lusp(), dir_.path(), {".", "TYp"});
  EXPECT_TRUE(r.exit_code > 0 || r.signal != 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "impossible to open current_session_file")) << r.out;
  std::filesystem::remove(dir_.file("current_session"));

  // QUIT in the initial command file: its remaining lines still run, the
  // loop is never entered and the process ends with status 0. BYE with a
  // word more is refused and the program goes on.
  write_file(dir_.file("end.cmd"),
             "BYE now\n"
             "ASSIgn $VAR1 $ARG2\n"
             "SHOw FILe $VAR1\n"
             "TIMing INDex $ARG1 MIn MAx\n"
             "TIMing INDex 5 MIn XY TYp\n"
             "QUIT\n"
             "TIMing INDex 3 MAx\n");
  write_file(dir_.file("shown.txt"), "a line of the shown file\n");
  r = start(xlib_lusp(), dir_.path(), {".", "mINIMUM", "end.cmd", "design_fu", "119", "shown.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(dir_.file("current_session"));
  EXPECT_TRUE(has(j, "# BYE now \n# !! Error : parameter number invalid ? \n")) << j;
  EXPECT_TRUE(has(j, " QUIT \n")) << j;
  EXPECT_TRUE(has(j, "a line of the shown file")) << j;
  EXPECT_TRUE(has(j, " TIMing INDex 119 MIn MAx \n")) << j;
  // A refused range word: this flavour echoes the command before the error.
  EXPECT_TRUE(has(j, "# TIMing INDex 5 MIn XY TYp \n# !! Error : Invalid Timing Type : \"XY\" \n"))
      << j;
  EXPECT_TRUE(has(j, "TIMing INDex 3 MAx")) << j;
  EXPECT_TRUE(has(read_file(dir_.file("debug_lusp")), " DK_QUIT_CMD  : QUIT OK \n"));
}

// A line is cut into commands at ";" outside a quote only where a command
// opens with the quote: such a command runs to its closing quote, while a
// quote later in a command protects nothing. Both flavours.
TEST_F(XLusp, OnlyAQuoteThatOpensACommandHoldsASemicolon) {
  ASSERT_TRUE(xvfb_.ok());
  b_ = std::make_unique<dkt::flat_builder>();
  dkt::and_design(b());
  const std::string m = design_dir("split_motif");
  const std::string x = dir_.file("split_xlib");
  std::filesystem::create_directories(x);
  std::filesystem::copy_file(m + "/design_fu", x + "/design_fu");
  for (const std::string& d : {m, x}) {
    SCOPED_TRACE(d);
    write_file(d + "/run.cmd",
               "\"MARK;X\";SEArch after1\n"
               "'SEArch x;y';SEArch after2\n"
               "SEArch 'p;q'\n"
               "SEArch \"r;s\"\n"
               "QUIT\n");
    auto r = start(d == m ? motif_lusp() : xlib_lusp(), d, {".", "TYp", "run.cmd", "design_fu"});
    EXPECT_TRUE(has(r.out, " -- LUSP  Execution complete...")) << r.out;
    const std::string j = read_file(d + "/current_session");
    for (const char* line : {
             "#  !!! Unknown Command  ?? \n# \"\"MARK;X\"\" \n SEArch after1 \n",
             "#  !!! Unknown Command  ?? \n# \"'SEArch x;y'\" \n SEArch after2 \n",
             " SEArch 'p \n#  !!! Unknown Command  ?? \n# \"q'\" \n",
             " SEArch \"r \n#  !!! Unknown Command  ?? \n# \"s\"\" \n",
         })
      EXPECT_TRUE(has(j, line)) << line << "\n---\n" << j;
  }
}

// The interpreter's own commands in this flavour: ASSIgn's second word (one
// that names no variable by its shape does nothing), ASSIgn and SYSTem of a
// wrong word count also answered as unknown commands, READln's fourth-word
// form, a shell line whose program does not exist, a co-process line longer
// than 198 characters (refused whole, never run in pieces); ASSIgn's debug-log lines; no line
// received is journalled.
TEST_F(XLusp, AssignSystemAndReadlnOfTheInterpreter) {
  b_ = std::make_unique<dkt::flat_builder>();
  dkt::and_design(b());
  const std::string d = design_dir("interp");
  write_file(d + "/run.cmd",
             "ASSIgn $VAR2x y\n"
             "ASSIgn $VAR2 a b\n"
             "ASSIgn X y ; SEArch never\n"
             "ASSIgn $VAR12 zz\n"
             "SEArch $VAR12\n"
             "SYSTem date -u\n"
             "READln $VAR2x a b\n"
             "READln $VAR31 a b\n"
             "! nowhere_to_be_found\n"
             "! printf '%198s SEArch piece\\n' ''\n"
             "QUIT\n");
  auto r = start(xlib_lusp(), d, {".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // The program the shell did not find counts one error, the co-process
  // line too long to run whole another.
  EXPECT_TRUE(has(r.out, " -- LUSP  Execution complete...2 errors, 0 warning --")) << r.out;
  const std::string j = read_file(d + "/current_session");
  EXPECT_EQ(j,
            "# LUSP version 2.02\n"
            "# DO run.cmd \n"
            "# ASSIgn $VAR2 a b \n# !! Error : parameter number invalid ? \n"
            "#  !!! Unknown Command  ?? \n# \"ASSIgn $VAR2 a b\" \n"
            "# ASSIgn X y \n# !! Error :  2nd parameter incorrect ? \n"
            " ASSIgn $VAR12 zz \n"
            " SEArch zz \n"
            "# SYSTem date -u \n# !! Error : parameter number invalid ? \n"
            "#  !!! Unknown Command  ?? \n# \"SYSTem date -u\" \n"
            " READln $VAR2x a b \n"
            "# READln $VAR31 a b \n# !! Error :  2nd parameter incorrect ? \n"
            "# !!! Error :  Command not found or not executable ?? \n"
            "# !!!  \"nowhere_to_be_found\" \n"
            "!! Warning : Invalid command to exec ....\nnowhere_to_be_found\n"
            // A line of more than 198 characters runs in pieces: 198 blanks,
            // then the rest.
            "# printf '%198s SEArch piece\\n' '' \n"
            "# !! Error : co-process line longer than 198 characters, not run \n"
            "# !! \"\" \n"
            "# End of Exec \n"
            " QUIT \n"
            "# End of DO \n");
  const std::string g = read_file(d + "/debug_lusp");
  EXPECT_TRUE(has(g,
                  " PROCESS_COMMAND : ASSIGN 1 : keyword[2].len : 6\n"
                  " DK_PROCESS_COMMAND :  cmd :\"ASSIgn $VAR2 a b\"\n"
                  " DK_PROCESS_COMMAND :  cmd :\"ASSIgn X y ; SEArch never\"\n"
                  " PROCESS_COMMAND : ASSIGN 4 : \n"
                  " DK_PROCESS_COMMAND :  cmd :\"ASSIgn $VAR12 zz\"\n"
                  " PROCESS_COMMAND : ASSIGN 1 : keyword[2].len : 6\n"
                  " PROCESS_COMMAND : ASSIGN 3 : n0_arg  : 12\n"))
      << g;
}

// ---------------------------------------------------------------------------
// The result pages on the screen, the steps and the marks.

TEST_F(XLusp, ListAndTracePagesOnTheResultViewport) {
  b_ = dkt::counter_design();
  const std::string d = design_dir("pages");
  // /t3 has no recorded state before its first change: its cells stay blank.
  write_file(d + "/run.cmd", std::string("LISt Bin /clk /rn /c0 /c1 /c2 /c3 /t3\n"
                                         "DEFine BUS Comb CNT /c3 /c2 /c1 /c0\n"
                                         "LISt Hex CNT\n"
                                         "TRACe /clk /rn\n"
                                         "DEFine BUS Nocomb LOW /c1 /c0\n"
                                         "TRACe CNT LOW /t3\n") +
                                 dkt::counter_stimuli +
                                 "RUN 160\n"
                                 "SCAle TRAce TIMe 10\n"
                                 "SYSTem \"sh drive.sh &\"\n");
  write_file(d + "/drive.sh",
             std::string(driver_head) +
                 "typed 'SEArch /' ' SEArch / '\n"
                 "shot list.png\n"
                 // Ctrl+Down over the page: the next change, twice; the
                 // mark picks the third column.
                 "xdotool key ctrl+Down; xdotool key ctrl+Down; typed 'SEArch /a' ' SEArch /a '\n"
                 "shot list_next.png\n"
                 "typed 'MARK R 230 300' '# MARK (List Result)'\n"
                 // Ctrl+Up twice goes back to the first row, and once more stays.
                 "xdotool key ctrl+Up; xdotool key ctrl+Up; xdotool key ctrl+Up\n"
                 "typed 'VIEw WINdow Trace' ' VIEw WINdow Trace '\n"
                 // A command shows its line once it has drawn; a line typed
                 // after it has run once the program has waited for its
                 // keys, with what it drew sent to the server.
                 "typed 'ASSIgn $VAR9 drawn1' ' ASSIgn $VAR9 drawn1 '\n"
                 "shot trace.png\n"
                 "typed 'MARK R 300 300' '# MARK (Trace Result)'\n"
                 // Ctrl+Down on a LIST page past the present time, where no
                 // change follows: the page goes back to the present time.
                 "typed 'VIEw TIMe List 500' ' VIEw TIMe  List 500 '\n"
                 "typed 'ASSIgn $VAR9 drawn2' ' ASSIgn $VAR9 drawn2 '\n"
                 "shot past.png\n"
                 "xdotool key ctrl+Down; typed 'SEArch /c' ' SEArch /c '\n"
                 "shot back.png\n"
                 "typed 'VIEw TIMe List 160' ' VIEw TIMe  List 160 '\n"
                 "typed 'ASSIgn $VAR9 drawn3' ' ASSIgn $VAR9 drawn3 '\n"
                 "shot present.png\n"
                 "xdotool key ctrl+d\n");
  driven(d);
  const auto differ = [&](const char* a, const char* b) {
    return testsupport::run({"compare", "-metric", "AE", d + "/" + a, d + "/" + b, "null:"})
        .exit_code;
  };
  EXPECT_EQ(differ("back.png", "present.png"), 0);
  EXPECT_EQ(differ("back.png", "past.png"), 1);
  const std::string j = read_file(d + "/current_session");
  EXPECT_TRUE(has(j, "# MARK (List Result) : position_1 = ")) << j;
  EXPECT_TRUE(has(j, "# MARK (Trace Result) : position_1 = ")) << j;
  EXPECT_TRUE(has(j, " QUIT \n")) << j;
  // The TRACE page names each bus entry in the debug log as it draws it.
  const std::string g = read_file(d + "/debug_lusp");
  EXPECT_TRUE(has(g, " DK_TRACE_PLOT_SIGRESULT : name : BUS : \"CNT\"\n")) << g;
  EXPECT_TRUE(has(g, " DK_TRACE_PLOT_SIGRESULT : name : BUS : \"LOW\"\n")) << g;
  expect_png(d + "/list.png", "xlib_list.png");
  expect_png(d + "/list_next.png", "xlib_list_next.png");
  expect_png(d + "/trace.png", "xlib_trace.png");
}

// The LIST page shows 59 columns with drive letters, whatever the width of
// the window: in a window of 600 pixels (a character cell of 7) all nine
// signals are drawn, the ninth in columns 25 and 26. With an empty list the
// column assignment says so in the debug log.
TEST_F(XLusp, ListPageColumnsDoNotDependOnTheWindowWidth) {
  b_ = dkt::counter_design();
  const std::string d = design_dir("narrow");
  write_file(d + "/run.cmd", std::string("LISt Bin /clk /rn /one /c0 /c1 /c2 /c3 /t0 /t1\n") +
                                 dkt::counter_stimuli +
                                 "RUN 60\n"
                                 "SYSTem \"sh drive.sh &\"\n");
  write_file(d + "/drive.sh",
             std::string(driver_head) +
                 "typed 'SEArch /e' ' SEArch /e '\n"
                 "xdotool windowsize --sync $W 600 700 windowunmap --sync $W windowmap --sync $W\n"
                 "xdotool mousemove --window $W 300 200 type --delay 5 'SEArch /n'\n"
                 "xdotool key Return; wait_for ' SEArch /n '\n"
                 "shot narrow.png\n"
                 "xdotool key ctrl+d\n");
  driven(d);
  EXPECT_TRUE(has(read_file(d + "/debug_lusp"), " DK_UPDATE_COLUMN_LIST  :END (no signal): \n"));
  expect_png(d + "/narrow.png", "xlib_list_narrow.png");
}

// A bus without members (its only member word named nothing) draws nothing
// on the LIST and TRACE pages of either flavour; each writer of the pages
// says so in the debug log, naming the bus. An empty LIST page, drawn before
// anything is listed, says so too.
TEST_F(XLusp, ABusWithoutMembersIsNamedInTheDebugLog) {
  b_ = dkt::counter_design();
  for (const std::string& program : {xlib_lusp(), motif_lusp()}) {
    SCOPED_TRACE(program);
    const std::string d = design_dir(program == xlib_lusp() ? "xlib" : "motif");
    write_file(d + "/run.cmd",
               "VIEw WINdow List\nDEFine BUS C EMPTYB zz\nLISt Bin EMPTYB\nTRACe EMPTYB\n"
               "VIEw WINdow Trace\nBYE\n");
    start(program, d, {".", "TYp", "run.cmd", "design_fu"});
    EXPECT_TRUE(has(read_file(d + "/current_session"), " LIST Bin EMPTYB \n"));
    const std::string g = read_file(d + "/debug_lusp");
    EXPECT_TRUE(has(g,
                    " DK_UPDATE_COLUMN_LIST  :END (no signal): \n"
                    " DK_LIST_WRITE_SIGNAME   :END (no signal): \n"
                    " DK_LIST_WRITE_SIGRESULT   :END (no signal): \n"))
        << g;
    for (const char* line : {" DK_LIST_BUS_WRITE_SIGNAME   :END (no bus_signal): ",
                             " DK_LIST_WRITEBUSRESULT    :END (no bus_signal): ",
                             " DK_TRACE_BUS_WRITE_SIGNAME   :END (no bus_signal): ",
                             " DK_TRACE_PLOTBUSRESULT    :END (no bus_signal): "})
      EXPECT_TRUE(has(g, std::string("\n") + line + " : name : \"EMPTYB\"\n")) << line << "\n" << g;
  }
}

// The page steps of an empty LIST page in change mode find no change to go
// to: the queries say so in the debug log; the next change is the present
// time, the previous one takes the page back to time 0.
TEST_F(XLusp, PageStepsOfAnEmptyListNameTheMissingSignals) {
  b_ = dkt::counter_design();
  const std::string d = design_dir("emptysteps");
  write_file(d + "/run.cmd", "RUN 50\nSYSTem \"sh drive.sh &\"\n");
  write_file(d + "/drive.sh", std::string(driver_head) +
                                  "typed 'SEArch /' ' SEArch / '\n"
                                  "xdotool key ctrl+Down; xdotool key ctrl+Up\n"
                                  "typed 'SEArch /a' ' SEArch /a '\n"
                                  "xdotool key ctrl+d\n");
  driven(d);
  const std::string g = read_file(d + "/debug_lusp");
  EXPECT_TRUE(has(g,
                  " DK_PROCESS_COMMAND :  cmd :\"$CD4 \"\n"
                  " DK_LIST_GET_NEXTIME   :END ( NO signal in list): \n"))
      << g;
  EXPECT_TRUE(has(g,
                  " DK_PROCESS_COMMAND :  cmd :\"$CU4 \"\n"
                  " DK_LIST_GET_PREVTIME   :END ( NO signal in list): \n"))
      << g;
}

// An expose after the window changed size shows the Result page drawn
// again: the capture after the window was unmapped and mapped again is the
// one UPDAte List draws.
TEST_F(XLusp, AnExposeAfterAResizeRedrawsTheResultPage) {
  b_ = dkt::counter_design();
  const std::string d = design_dir("exposed");
  write_file(d + "/run.cmd", std::string("LISt Bin /clk /rn /c0 /c1\n") + dkt::counter_stimuli +
                                 "RUN 60\n"
                                 "SYSTem \"sh drive.sh &\"\n");
  write_file(d + "/drive.sh",
             std::string(driver_head) +
                 "typed 'ASSIgn $VAR9 a' ' ASSIgn $VAR9 a '\n"
                 "xdotool windowsize --sync $W 900 760 windowunmap --sync $W windowmap --sync $W\n"
                 "typed 'ASSIgn $VAR9 b' ' ASSIgn $VAR9 b '\n"
                 "shot exposed.png\n"
                 "typed 'UPDAte List' ' UPDAte  List'\n"
                 "shot update.png\n"
                 "xdotool key ctrl+d\n");
  driven(d);
  auto cmp = testsupport::run(
      {"compare", "-metric", "AE", d + "/exposed.png", d + "/update.png", "null:"});
  EXPECT_EQ(cmp.exit_code, 0) << cmp.err << read_file(d + "/current_session");
}

// A TRACE window that starts after the current simulation time: the time
// labels and the names stay, and no waveform and no grid are drawn (the
// first signal with a state ends the drawing). Without traced signals, and
// with a negative first time, the page says so in the debug log.
TEST_F(XLusp, TracePageOfAWindowNotSimulatedYet) {
  b_ = dkt::counter_design();
  const std::string d = design_dir("unsimulated");
  write_file(d + "/run.cmd", std::string("VIEw WINdow Trace\n"
                                         "TRACe /clk /rn /c0\n") +
                                 dkt::counter_stimuli +
                                 "RUN 60\n"
                                 "SCAle TRAce TIMe 10\n"
                                 "SYSTem \"sh drive.sh &\"\n");
  write_file(d + "/drive.sh",
             std::string(driver_head) +
                 "typed 'SEArch /a' ' SEArch /a '\n"
                 // Seven steps of the scale: the window starts at 70.
                 "xdotool key ctrl+Right ctrl+Right ctrl+Right ctrl+Right ctrl+Right"
                 " ctrl+Right ctrl+Right\n"
                 "typed 'SEArch /b' ' SEArch /b '\n"
                 "shot unsimulated.png\n"
                 "xdotool key ctrl+d\n");
  driven(d);
  const std::string g = read_file(d + "/debug_lusp");
  EXPECT_TRUE(has(g,
                  " DK_TRACE_WRITE_SIGNAME   :END (no signal): \n"
                  " DK_TRACE_PLOT_SIGRESULT   :END (no signal): \n"))
      << g;
  expect_png(d + "/unsimulated.png", "xlib_trace_unsimulated.png");
}

// CHEck SHEet without a sheet in the context viewport, and with too many
// words: the echo and the refusal, and no report.
TEST_F(XLusp, SheetCheckRefusals) {
  b_ = dkt::counter_design();
  const std::string d = design_dir("nosheet");
  write_file(d + "/run.cmd", "CHEck SHEet first\nCHEck SHEet a b\nBYE\n");
  auto r = start(xlib_lusp(), d, {".", "TYp", "run.cmd", "design_fu"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(d + "/current_session");
  EXPECT_TRUE(has(j,
                  "# CHEck  SHEet  first \n"
                  "# !! Error :  No sheet available in context window ? \n"
                  "# CHEck  SHEet  a b \n"
                  "# !! Error : parameter number invalid ? \n"))
      << j;
  for (const auto& e : std::filesystem::directory_iterator(d))
    EXPECT_NE(e.path().extension(), ".ref") << e.path();
}

// The arrow-key steps: on the TRACE page Control+Right moves the time window
// by its scale and Control+Down the first row; in the command line Up
// brings back an earlier line of the message list, which Return runs.
TEST_F(XLusp, ArrowStepsOnTheTracePageAndTheCommandLine) {
  b_ = dkt::counter_design();
  const std::string d = design_dir("steps");
  write_file(d + "/run.cmd", std::string("TRACe /clk /rn /c0 /c1 /c2 /c3\n") +
                                 dkt::counter_stimuli +
                                 "RUN 400\n"
                                 "SCAle TRAce TIMe 10\n"
                                 "VIEw WINdow Trace\n"
                                 "SYSTem \"sh drive.sh &\"\n");
  write_file(d + "/drive.sh", std::string(driver_head) +
                                  "typed 'SEArch /a' ' SEArch /a '\n"
                                  "xdotool key ctrl+Right ctrl+Right ctrl+Down\n"
                                  "typed 'SEArch /b' ' SEArch /b '\n"
                                  "shot trace_steps.png\n"
                                  // Up in the command line: the line before the last one.
                                  "xdotool mousemove --window $W 400 905; xdotool key Up Return;"
                                  " wait_dbg 'cmd :\" SEArch /a \"'\n"
                                  "xdotool key ctrl+d\n");
  driven(d);
  const std::string g = read_file(d + "/debug_lusp");
  EXPECT_TRUE(has(g,
                  "cmd :\"$CR4 \"\n DK_PROCESS_COMMAND :  cmd :\"$CR4 \"\n"
                  " DK_PROCESS_COMMAND :  cmd :\"$CD4 \"\n"))
      << g;
  expect_png(d + "/trace_steps.png", "xlib_trace_steps.png");
}

// ---------------------------------------------------------------------------
// Pop-up menus and menu commands.

TEST_F(XLusp, PopUpMenusAndMenuCommands) {
  b_ = std::make_unique<dkt::flat_builder>();
  dkt::and_design(b());
  const std::string d = design_dir("menus");
  const std::string root = dir_.file("root");
  std::filesystem::create_directories(root + "/lusp");
  write_file(root + "/lusp/introduction", "the introduction of lusp\n");
  write_file(d + "/run.cmd",
             "DEFine MENu Item \"MY OWN\" 5\n"
             "DEFine MENu Action \"STATUS\" \"STAtus BREak\" 5 1\n"
             "DEFine MENu Xtra lab 5\n"
             "DEFine MENu Action lab 5\n"
             "DEFine MENu Item \"A LABEL OF TWENTY\" 6\n"
             "DEFine MENu Item lab 13\n"
             "STAtus MENu 5\n"
             "STAtus MENu 5 1\n"
             "STAtus MENu 2 1 3\n"
             "STAtus MENu 9\n"
             "$PMENU menu.out\n"
             "SYSTem \"sh drive.sh &\"\n");
  write_file(
      d + "/drive.sh",
      std::string(driver_head) +
          "typed 'SEArch /' ' SEArch / '\n"
          // Button 2 opens the menu; the first line is chosen and
          // runs on the release.
          "xdotool mousemove --window $W 400 300 mousedown 2; wait_dbg 'cmd :\"$DM1 \"'\n"
          "xdotool mousemove --window $W 100 70; xdotool mouseup 2;"
          " wait_for 'the introduction of lusp'\n"
          // Leaving the menu without a line: nothing runs.
          "xdotool mousemove --window $W 400 300 mousedown 2; wait_dbg 'cmd :\"$DM1 \"'\n"
          "xdotool mousemove --window $W 900 600; xdotool mouseup 2; wait_dbg 'cmd :\"$XIM \"'\n"
          "typed 'SEArch /b' ' SEArch /b '\n"
          "xdotool key ctrl+c\n");
  driven(d, root);
  const std::string j = read_file(d + "/current_session");
  for (const char* line : {
           " DEFine MENu Item \"MY OWN\" 5 \n",
           " DEFine MENu Action \"STATUS\" \"STAtus BREak\" 5 1 \n",
           "# DEFine MENu Xtra lab 5 \n# !! Error : invalid parameter 3 (should begin by I or A) ? "
           "\n",
           "# DEFine MENu Actionlab 5 \n# !! Error : parameter number invalid ? \n",
           "# DEFine MENu Item \"A LABEL OF TWENTY\" 6 \n# !! Error : string size Invalid ? (>18) "
           "\n",
           "# DEFine MENu Item lab 13 \n# !! Error : Invalid parameter 5  ? \n",
           " STAtus MENu 5 \n# text : \"MY OWN \" \n",
           " STAtus MENu 5 1 \n# text : \"STATUS \" \n# cmd : \"STAtus BREak \" \n",
           " STAtus MENu 2 1 3 \n# text : \"NET \" \n# cmd : \" DEF KEY B1 \"mark rect\" ; DEF KEY "
           "B1U \"sel area net\" \" \n",
           " STAtus MENu 9 \n# text : \"\" \n",
           "# \"the introduction of lusp\" \n",
           " BYE \n",
       })
    EXPECT_TRUE(has(j, line)) << line << "\n" << j;
  // The menu left without a chosen line ran nothing: the introduction is
  // followed by the next typed line.
  EXPECT_TRUE(has(j, " SHOw FILe $VELUMORA/lusp/introduction \n SEArch /b \n")) << j;
  // The menu tree as a menu file.
  const std::string menu = read_file(d + "/menu.out");
  EXPECT_TRUE(has(menu, "1 'INTRODUCTION '  'SHOW FILE  $VELUMORA/lusp/introduction ' \n")) << menu;
  EXPECT_TRUE(has(menu, "1 'MY OWN ' \n2   'STATUS '  'STAtus BREak ' \n")) << menu;
}

// The install root's menu file replaces the whole built-in tree; a heading
// opens its submenu when the pointer enters the menu's box, and the line
// chosen there runs on the release of button 2.
TEST_F(XLusp, MenuFileAndSubmenuByThePointer) {
  b_ = std::make_unique<dkt::flat_builder>();
  dkt::and_design(b());
  const std::string d = design_dir("menufile");
  const std::string root = dir_.file("root");
  std::filesystem::create_directories(root + "/lusp");
  write_file(root + "/lusp/init_menu",
             "# the menus of the test\n"
             "1 'RUNS'\n"
             "2 'RUN 100' 'RUN 100'\n"
             "2 'RUN 200' 'RUN 200'\n"
             "1 'BREAKS' 'STAtus BREak'\n");
  write_file(root + "/lusp/init_key", "DEFine KEY f5 'TIMing INDex 7 MAx'\n");
  write_file(d + "/run.cmd",
             "STAtus MENu 1\n"
             "STAtus MENu 2\n"
             "STAtus MENu 3\n"
             "FORCe Abs /a 1 0\n"
             "SYSTem \"sh drive.sh &\"\n");
  write_file(
      d + "/drive.sh",
      std::string(driver_head) +
          "typed 'SEArch /' ' SEArch / '\n"
          "xdotool key F5; wait_for ' TIMing INDex 7 MAx '\n"
          "xdotool mousemove --window $W 400 300 mousedown 2; wait_dbg 'cmd :\"$DM1 \"'\n"
          "xdotool mousemove --window $W 100 70; wait_dbg 'menu level 1 line 1 '\n"
          "xdotool mousemove --window $W 165 70; wait_dbg 'menu 2 drawn'\n"
          "xdotool mousemove --window $W 200 70; xdotool mouseup 2; wait_dbg 'cmd :\"RUN 100\"'\n"
          "xdotool key ctrl+d\n");
  driven(d, root);
  const std::string j = read_file(d + "/current_session");
  for (const char* line : {
           " STAtus MENu 1 \n# text : \"RUNS\" \n",
           " STAtus MENu 2 \n# text : \"BREAKS\" \n# cmd : \"STAtus BREak\" \n",
           " STAtus MENu 3 \n# text : \"\" \n",
           " TIMing INDex 7 MAx \n",
           " RUN 100 \n",
           " QUIT \n",
       })
    EXPECT_TRUE(has(j, line)) << line << "\n" << j;
  EXPECT_TRUE(has(read_file(d + "/debug_lusp"),
                  "!!! init_menu  file  OPEN OK \"$VELUMORA/lusp/init_menu\" \n"));
}

// ---------------------------------------------------------------------------
// Typed lines, READln's nested loop and a co-process's PAUSE and Ctrl+A.

TEST_F(XLusp, ReadlnPauseAndCtrlAWhileACoProcessRuns) {
  b_ = std::make_unique<dkt::flat_builder>();
  dkt::and_design(b());
  const std::string d = design_dir("typing");
  write_file(d + "/shown.txt", "the file READln named\n");
  // The co-process: a line, PAUSE, a line, a skipped CONTINue line; then,
  // once the driver says so, a line that a pending Ctrl+A keeps from running.
  write_file(d + "/co.sh",
             "echo 'TIMing INDex 3 MIn'\n"
             "echo PAUSE\n"
             "echo 'TIMing INDex 4 MAx'\n"
             "echo 'CONTINUE with this'\n"
             "i=0; while [ ! -f next ] && [ $i -lt 600 ]; do i=$((i+1)); sleep 0.05; done\n"
             "echo 'TIMing INDex 6 MIn'\n");
  write_file(d + "/run.cmd",
             "SYSTem \"sh drive.sh &\"\n"
             "READln $VAR3 value\n"
             "SHOw FILe $VAR3\n"
             "! sh co.sh\n");
  write_file(d + "/drive.sh",
             std::string(driver_head) +
                 "wait_dbg 'cmd :\"READln $VAR3 value\"'\n"
                 "xdotool windowfocus --sync $W\n"
                 "xdotool mousemove --window $W 600 400 type 'shown.txt'; xdotool key Return\n"
                 "wait_for ' TIMing INDex 3 MIn '\n"
                 // PAUSE takes the key and goes on.
                 "xdotool key x; wait_for ' TIMing INDex 4 MAx '\n"
                 "xdotool key ctrl+a; touch next; wait_for '# End of Exec '\n"
                 "typed 'SEArch /' ' SEArch / '\n"
                 // Ctrl+/ completes an abbreviated setting with its value.
                 "xdotool mousemove --window $W 600 400 type 'SPI CHE'; xdotool key ctrl+slash;"
                 " xdotool key Return; wait_dbg 'cmd :\" SPIke CHEck O'\n"
                 "xdotool key ctrl+c\n");
  driven(d);
  const std::string j = read_file(d + "/current_session");
  for (const char* line : {
           " READln $VAR3 value shown.txt \n",
           "# \"the file READln named\" \n",
           "# sh co.sh \n",
           " TIMing INDex 3 MIn \n",
           " TIMing INDex 4 MAx \n",
           "# End of Exec \n",
           " BYE \n",
       })
    EXPECT_TRUE(has(j, line)) << line << "\n" << j;
  EXPECT_FALSE(has(j, "CONTINUE")) << j;
  EXPECT_FALSE(has(j, "TIMing INDex 6")) << j;
  // READln's nested loop, then the program's own: each writes its start
  // line with its top-level flag; the focus given to the window is an other
  // event, which the loop logs.
  const std::string g = read_file(d + "/debug_lusp");
  const size_t nested = g.find(" DK_PROCESS_EVENTS : START : top_process : 0 \n");
  EXPECT_NE(nested, std::string::npos) << g;
  EXPECT_NE(g.find(" DK_PROCESS_EVENTS : START : top_process : 1 \n", nested), std::string::npos)
      << g;
  EXPECT_TRUE(has(g, " !== DK_PROCESS_EVENTS : ==> OTHER EVENTS : \n")) << g;
}

}  // namespace
