// gish run as a program on flat design files: the netlist and the
// cross-reference file of a small design (reviewed goldens), and the runs
// that fail with their message and a non-zero exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "flat_mutations.h"
#include "nl_flatfile.h"
#include "nl_test_util.h"

namespace {

using nltest::FlatFile;
using nltest::Workspace;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A half adder and a register bit: inputs a, b, clk, data_in; outputs Q1,
// Q10, Q2; the instances of /I1 one level down.
void half_adder(FlatFile& f) {
  const int32_t a = f.net("a", 2, "/a"), b = f.net("b", 2, "/b"), clk = f.net("clk", 2, "/clk");
  const int32_t din = f.net("data_in", 2, "/data_in");
  const int32_t q1 = f.net("Q1", 3, "/Q1"), q10 = f.net("Q10", 3, "/Q10"),
                q2 = f.net("Q2", 3, "/Q2");
  const int32_t n1 = f.net("", 1, "/I1/N_12"), vdd = f.net("VDD", 4, "/VDD");
  const int32_t qn = f.net("", 1, "/N_20");
  f.inst("/I1/U3", "/lib/nand2/symbol.tm_2", {{"A", a, 1}, {"B", b, 1}, {"Y", n1, 2}});
  f.inst("/I1/U4", "/lib/inv/symbol.tm_1", {{"A", n1, 1}, {"Y", q1, 2}});
  f.inst("/U5", "/lib/xor2/symbol.tm_1", {{"A", a, 1}, {"B", b, 1}, {"Y", q2, 2}});
  f.inst("/U6", "/lib/dff/symbol.tm_4",
         {{"D", din, 1}, {"CK", clk, 1}, {"Q", q10, 2}, {"QN", qn, 2}, {"PR", vdd, 1}});
  f.inst("/U7", "/lib/tie1/symbol.tm_1", {{"Y", vdd, 2}});
}

const char* control =
    "-- HILO primitive types\n"
    "UNIT NAND2 O(Y) I(A,B)\n"
    "UNIT INV   O(Y) I(A)\n"
    "UNIT DFF * O(Q, QN) * I(D, CK, PR)\n"
    "UNIT TIE1 O(Y)\n";

// The half adder as design_fu at the top of `w`, with two control files:
// types.ctl (the gates' types) and wide.ctl (one list of 301 pins, one more
// than a list may hold).
void write_half_adder_and_controls(Workspace& w) {
  FlatFile f;
  half_adder(f);
  ASSERT_TRUE(f.write(w.abs("design_fu")));
  testsupport::write_file(w.abs("types.ctl"), control);
  std::string wide = "UNIT INV I(";
  for (int k = 0; k < 301; ++k) wide += "P" + std::to_string(k) + ",";
  testsupport::write_file(w.abs("wide.ctl"), wide + ")\n");
}

TEST(Gish, TranslatesAFlatDesign) {
  Workspace w;
  FlatFile f;
  half_adder(f);
  w.symbol_dir("adder");  // the design directory
  ASSERT_TRUE(f.write(w.abs("adder/design_fu")));
  testsupport::write_file(w.abs("types.ctl"), control);
  testsupport::RunResult r = w.run("gish", {"adder", "types.ctl", "adder.hilo", "adder.xref"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // XOR2 is not in the control file: its instance is left out, with a warning.
  EXPECT_TRUE(has(r.out, "***  WARNING  primitive = XOR2  is not in the CONTROL file  *** "))
      << r.out;
  EXPECT_TRUE(has(r.out, "Execution complete...0 error, 1 warning --")) << r.out;
  nltest::expect_golden("adder.hilo", w.read("adder.hilo"));
  nltest::expect_golden("adder.xref", w.read("adder.xref"));
}

TEST(Gish, FailuresExitNonZero) {
  Workspace w;
  ASSERT_NO_FATAL_FAILURE(write_half_adder_and_controls(w));
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{".", "types.ctl", "x.hilo"}, "usage: gish  <design_file> <control file> < hilo netlist>"},
      {{".", "types.ctl", "x.hilo", "x.xref", "design_fu", "more"}, "usage: gish"},
      {{".", "types.ctl", "x.hilo", "", "design_fu"}, "usage: gish"},
      {{".", "missing.ctl", "x.hilo", "x.xref"}, " !!! ERROR... 'missing.ctl' File Not Found.\n"},
      {{".", "types.ctl", "no/such/dir/x.hilo", "x.xref"}, "File Not Found."},
      {{".", "wide.ctl", "x.hilo", "x.xref"},
       "!!! ERROR...More than 300 pins in a list of \"INV\" in the control file."},
  };
  for (const Case& c : cases) {
    testsupport::RunResult r = w.run("gish", c.args);
    EXPECT_NE(r.exit_code, 0) << c.args.size() << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.out)) << r.out;
  }
  // A design file that is not there: the run names it and says why.
  testsupport::RunResult r = w.run("gish", {".", "types.ctl", "x.hilo", "x.xref", "nothing"});
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_TRUE(has(r.out, " !!! ERROR... './nothing' : No such file or directory.\n")) << r.out;
  // A debug log of the design reader that cannot be opened (a directory
  // at its name) ends the run, saying why.
  unlink(w.abs("debug_fudfi").c_str());  // the log of the runs above
  ASSERT_EQ(mkdir(w.abs("debug_fudfi").c_str(), 0755), 0);
  r = w.run("gish", {".", "types.ctl", "x.hilo", "x.xref"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(has(r.out, "?? \"debug_fudfi\" : is a directory \n")) << r.out;
}

// An input that is no regular file is refused by name, with why, and the run
// fails at once: a named pipe (whose opening would wait for a writer) or a
// device (/dev/zero would be read for ever) as the control file or the flat
// design file, a directory as either. With no descriptor left for a file,
// the run says "Too many open files", not that the file is missing.
TEST(Gish, InputsThatAreNoRegularFileAreRefusedWithoutWaiting) {
  Workspace w;
  ASSERT_NO_FATAL_FAILURE(write_half_adder_and_controls(w));
  ASSERT_EQ(mkfifo(w.abs("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(w.abs("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(w.abs("piped").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(w.abs("piped/design_fu").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{".", "pipe", "x.hilo", "x.xref"}, " !!! ERROR... 'pipe' : is a named pipe.\n"},
      {{".", "/dev/zero", "x.hilo", "x.xref"},
       " !!! ERROR... '/dev/zero' : is not a regular file.\n"},
      {{".", "folder", "x.hilo", "x.xref"}, " !!! ERROR... 'folder' : is a directory.\n"},
      {{"piped", "types.ctl", "x.hilo", "x.xref"},
       " !!! ERROR... 'piped/design_fu' : is a named pipe.\n"},
      {{".", "types.ctl", "x.hilo", "x.xref", "folder"},
       " !!! ERROR... './folder' : is a directory.\n"},
  };
  testsupport::RunOptions o;
  o.cwd = w.root();
  o.timeout_seconds = 60;
  const std::string gish = testsupport::built_program("netlisters/gish");
  for (const Case& c : cases) {
    std::vector<std::string> argv{gish};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testsupport::RunResult r = testsupport::run(argv, o);
    EXPECT_FALSE(r.timed_out) << c.line;
    EXPECT_NE(r.exit_code, 0) << c.line << r.out;
    EXPECT_TRUE(has(r.out, c.line)) << c.line << r.out;
    EXPECT_FALSE(testsupport::file_exists(w.abs("x.hilo"))) << c.line;
  }
  // The leak check at exit needs descriptors of its own: off for this run.
  o.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0";
  testsupport::RunResult r = testsupport::run(
      testsupport::with_descriptor_limit(6, {gish, ".", "types.ctl", "x.hilo", "x.xref"}), o);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(has(r.out, "' : Too many open files.\n")) << r.out << r.err;
  EXPECT_FALSE(testsupport::file_exists(w.abs("x.hilo")));
}

// The netlist and the cross-reference file take the place of the earlier
// ones only when the run went through: a run that stops leaves them as they
// were, and no temporary file. A symbolic link planted at one of them or at
// the debug log is refused: its target stays as it was, the run says which
// file and why, and ends with a failing status.
TEST(Gish, OutputsAreReplacedWholeAndNeverWrittenThroughALink) {
  Workspace w;
  ASSERT_NO_FATAL_FAILURE(write_half_adder_and_controls(w));
  testsupport::write_file(w.abs("x.hilo"), "earlier netlist\n");
  testsupport::write_file(w.abs("x.xref"), "earlier names\n");
  testsupport::RunResult r = w.run("gish", {".", "wide.ctl", "x.hilo", "x.xref"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(has(r.out, " !!! ERROR... 'x.hilo' and 'x.xref' are left as they were.\n")) << r.out;
  EXPECT_TRUE(has(r.out, "Execution complete...1 error, 0 warning --")) << r.out;
  EXPECT_EQ(w.read("x.hilo"), "earlier netlist\n");
  EXPECT_EQ(w.read("x.xref"), "earlier names\n");
  r = w.run("gish", {".", "types.ctl", "x.hilo", "x.xref"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(has(w.read("x.hilo"), "\nCCT   ")) << w.read("x.hilo");
  testsupport::RunResult listing = testsupport::run({"ls", "-A", w.root()});
  EXPECT_FALSE(has(listing.out, ".vlmtmp-")) << listing.out;

  // An output that is also the other output, an input or the debug log is
  // refused before anything is read or written: the netlist is never lost
  // under the cross-reference file, nor an input under an output.
  const std::string netlist = w.read("x.hilo"), controls = w.read("types.ctl");
  struct Same {
    std::vector<std::string> args;
    const char* line;
  } const sames[] = {
      {{".", "types.ctl", "y.out", "./y.out"},
       " !!! ERROR... './y.out' : is also the HILO netlist.\n"},
      {{".", "types.ctl", "types.ctl", "y.xref"},
       " !!! ERROR... 'types.ctl' : is also the control file.\n"},
      {{".", "types.ctl", "x.hilo", "./design_fu"},
       " !!! ERROR... './design_fu' : is also the flat design file.\n"},
      {{".", "types.ctl", "debug_gish", "y.xref"},
       " !!! ERROR... 'debug_gish' : is also the debug log.\n"},
  };
  for (const Same& c : sames) {
    r = w.run("gish", c.args);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, c.line)) << r.out;
  }
  EXPECT_EQ(w.read("x.hilo"), netlist);
  EXPECT_EQ(w.read("types.ctl"), controls);
  EXPECT_FALSE(w.read("design_fu").empty());
  EXPECT_FALSE(w.exists("y.out"));

  // What may not be written at an output's name (a symbolic link, a named
  // pipe without a reader, a directory, a file no one may write) is refused
  // the same way; nothing waits on the pipe.
  for (const testsupport::Obstacle& k : testsupport::obstacles()) {
    for (const char* file : {"debug_gish", "x.hilo", "x.xref", "debug_fudfi"}) {
      const std::string what = k.what;
      SCOPED_TRACE(std::string(file) + " : " + what);
      Workspace l;
      ASSERT_NO_FATAL_FAILURE(write_half_adder_and_controls(l));
      testsupport::write_file(l.abs("target"), "the user's file\n");
      ASSERT_TRUE(testsupport::plant_obstacle(l.abs(file), what, l.abs("target")));
      r = l.run("gish", {".", "types.ctl", "x.hilo", "x.xref"});
      EXPECT_NE(r.exit_code, 0) << r.out;
      EXPECT_FALSE(r.timed_out);
      std::string line = std::string(" !!! ERROR... '") + file + "' : " + k.why + ".\n";
      if (std::string(file) == "debug_fudfi")
        line =
            what == "symbolic link"
                ? "?? \"debug_fudfi\" is a symbolic link : the debug log is not written through it"
                : std::string("?? \"debug_fudfi\" : ") + k.why + " \n";
      EXPECT_TRUE(has(r.out, line)) << r.out;
      EXPECT_EQ(l.read("target"), "the user's file\n");
      if (what == "protected file") {
        EXPECT_EQ(l.read(file), "the user's file\n");
      }
      listing = testsupport::run({"ls", "-A", l.root()});
      EXPECT_FALSE(has(listing.out, ".vlmtmp-")) << listing.out;
    }
  }
}

// On a full disk (a file size limit) a debug log, the netlist or the
// cross-reference file that lost lines is told by name and the run ends
// with status 1.
TEST(Gish, AFullDiskIsToldByNameAndFailsTheRun) {
  for (const long limit : {16L, 120L, 600L}) {
    SCOPED_TRACE(limit);
    Workspace w;
    ASSERT_NO_FATAL_FAILURE(write_half_adder_and_controls(w));
    testsupport::RunResult r = w.run("gish", {".", "types.ctl", "x.hilo", "x.xref"}, limit);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    bool named = false;
    for (const char* f : {"debug_gish", "debug_fudfi", "x.hilo", "x.xref"})
      named = named || has(r.out, std::string(" !!! ERROR...") + " '" + f + "'") ||
              has(r.out, std::string(" !!! ERROR...Writing '") + f + "' failed");
    EXPECT_TRUE(named) << r.out;
  }
}

// The example half adder with one field of one record changed: gish refuses
// it at load with the reader's line naming the record and the field, and
// exits with status 1 (a chain that looped used to hang it).
TEST(Gish, DamagedDesignFilesAreRefusedAtLoad) {
  Workspace w;
  testsupport::write_file(w.abs("types.ctl"), control);
  const std::string good = flatmut::adder();
  for (const flatmut::Mutation& m : flatmut::adder_mutations()) {
    SCOPED_TRACE(m.what);
    testsupport::write_file(w.abs("design_fu"), flatmut::mutate(good, m));
    testsupport::RunResult r = w.run("gish", {".", "types.ctl", "x.hilo", "x.xref"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, flatmut::refusal_line(m, "./design_fu") +
                               " !!! ERROR...Design file open trouble.\n"))
        << r.out;
  }
}

}  // namespace
