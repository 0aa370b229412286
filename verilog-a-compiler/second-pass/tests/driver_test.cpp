// The driver: command line, module name, derivative-file reader, exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "zelt4th.h"
#include "zelt4th_test_util.h"

using namespace zelt4th_test;
using testsupport::read_file;
using testsupport::RunOptions;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

TEST(Zelt4thDriver, ModuleNameFromInputFile) {
  struct Case {
    const char* file;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"lanvoeq.cpp", "lanvo", "LANVO"},
      {"Foo_1eq.cpp", "foo_1", "FOO_1"},
      {"model", "mod", "MOD"},
      {"model.cpp", "model.c", "MODEL.C"},
      {"LanvoEq.cpp", "lanvoeq.c", "LANVOEQ.C"},
      {"x", "", ""},
      {"eq.cpp", "", ""},
      // A directory part stays out of the module name.
      {"/tmp/work/lanvoeq.cpp", "lanvo", "LANVO"},
      {"seq.d/diodeeq.cpp", "diode", "DIODE"},
      {"../Models/BjtEq.cpp", "bjteq.c", "BJTEQ.C"},
  };
  for (const auto& c : cases) {
    std::string lower, upper;
    zeltModuleNameFromFile(c.file, lower, upper);
    EXPECT_EQ(lower, c.lower) << c.file;
    EXPECT_EQ(upper, c.upper) << c.file;
  }
}

TEST(Zelt4thDriver, GroundBranchesAreCounted) {
  zeltResetModule();
  for (const char* n : {"a_gnd", "b_GND", "c_Gnd", "a_gn", "gnd_a"}) {
    ZeltModIbranchRec r;
    r.name = n;
    ZeltModIbranchArg.push_back(r);
  }
  ZeltModVbranchRec v;
  v.name = "x_gNd";
  ZeltModVbranchArg.push_back(v);
  zeltCountGndBranches();
  EXPECT_EQ(ZeltFoundGndBranch, 4);
  zeltResetModule();
}

// Every line of a derivative file that holds one item of each kind, cut
// away with everything after it or left empty, names the missing item and
// its line.
TEST(Zelt4thDriver, DerivativeFileCutAtEveryLine) {
  const std::string full = read_file(fixture("full/full.deriv"));
  std::vector<std::string> lines;
  {
    std::istringstream in(full);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  const char* P = "!! Error :Invalid  Model or DEvice  Parameter ";
  const std::string pname = std::string(P) + "name  (line:%d)";
  const std::string pdef = std::string(P) + "Default value  (line:%d)";
  const std::string pkind = std::string(P) + "kind  (0=>Model,1=>DEvice) (line:%d)";
  const std::string ptype = std::string(P) + "type (0=>double,1=>int) (line:%d)";
  const std::vector<std::string> expected = {
      "!! Error :Invalid Number of Module Signal (line:1)",
      "!! Error :Invalid   ModuleArg  (external nodes) (line:%d)",
      "!! Error :Invalid   ModuleArg  (external nodes) (line:%d)",
      "!! Error :Invalid Number of Electrical Signal (line:%d)",
      "!! Error :Invalid Electrical Signal (line:%d)",
      "!! Error :Invalid Electrical Signal (line:%d)",
      "!! Error :Invalid Electrical Signal (line:%d)",
      "!! Error :Invalid Number of Model && DEvice  Parameters (line:%d)",
      pname,
      pdef,
      pkind,
      ptype,
      pname,
      pdef,
      pkind,
      ptype,
      "!! Error :Invalid Number of Model && DEvice  AliasParameters (line:%d)",
      "!! Error :Invalid  Model or DEvice  AliasParameter name  (line:%d)",
      "!! Error :Invalid  Model or DEvice  AliasParameter Default value  (line:%d)",
      "!! Error :Invalid Number of Module Integer Variable (line:%d)",
      "!! Error :Invalid Number of Module Integer Variable (line:%d)",
      "!! Error :Invalid Number of Module Generic Variable (line:%d)",
      "!! Error :Invalid Number of Module Generic Variable (line:%d)",
      "!! Error :Invalid Number of Module Current Branch  (line:%d)",
      "!! Error :Invalid Number of Module Current Branch (line:%d)",
      "!! Error :Invalid Number of Module Voltage Branch  (line:%d)",
      "!! Error :Invalid Name of Module Voltage Branch (line:%d)",
      "!! Error :Invalid Number of Init Function   (line:%d)",
      "!! Error :Invalid Name of Init Function (line:%d)",
      "!! Error :Invalid Number of Limit Function   (line:%d)",
      "!! Error :Invalid Name of Limit Function (line:%d)",
      "!! Error :Invalid End of File (line:%d)",
      "!! Error :Invalid End of File (line:%d)",
      "!! Error :Invalid End of File (line:%d)",
  };
  ASSERT_EQ(expected.size(), lines.size());
  TempDir dir;
  write_file(dir.file("fulleq.cpp"), "");
  RunOptions opts;
  opts.cwd = dir.path();
  for (size_t k = 0; k < expected.size(); ++k) {
    std::string cut, emptied;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i < k) cut += lines[i] + "\n";
      emptied += (i == k ? std::string() : lines[i]) + "\n";
    }
    char want[512];
    std::snprintf(want, sizeof want, expected[k].c_str(), static_cast<int>(k + 1));
    for (const std::string& damaged : {cut, emptied}) {
      if (damaged == full) continue;  // an empty line left empty
      write_file(dir.file("full.deriv"), damaged);
      auto r = testsupport::run({ZELT4TH_PROGRAM, "fulleq.cpp", "fulleq.c"}, opts);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, std::string(want) + " in  File:'full.deriv' ??\n")
          << "line " << k + 1 << (&damaged == &cut ? " cut" : " emptied");
      EXPECT_FALSE(testsupport::file_exists(dir.file("fulleq.c"))) << "line " << k + 1;
    }
  }
  // The whole file is read without complaint.
  write_file(dir.file("full.deriv"), full);
  auto r = testsupport::run({ZELT4TH_PROGRAM, "fulleq.cpp", "fulleq.c"}, opts);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(
      read_file(dir.file("fulleq.c")).find("# define  NUM_Nbr_m_n\t\there->FULLINbr_m_nNode\n"),
      std::string::npos);
}

// Items that are there but do not hold what the format allows: each ends
// the run with the item's message, its line and the file's name.
TEST(Zelt4thDriver, DamagedItemsOfTheDerivativeFile) {
  const std::string full = read_file(fixture("full/full.deriv"));
  struct Case {
    int line;          // 1-based line replaced
    std::string text;  // its new text (may hold more lines)
    const char* message;
  } cases[] = {
      {1, "-2", "!! Error :Invalid Number of Module Signal (line:1)"},
      {1, "02", "!! Error :Invalid Number of Module Signal (line:1)"},
      {1, "2 ", "!! Error :Invalid Number of Module Signal (line:1)"},
      {1, "2\r", "!! Error :Invalid Number of Module Signal (line:1)"},
      {4, "x3", "!! Error :Invalid Number of Electrical Signal (line:4)"},
      {5, "p n", "!! Error :Invalid Electrical Signal (line:5)"},
      {5, std::string(511, 'p'), "!! Error :Invalid Electrical Signal (line:5)"},
      {9, "k\tx", "!! Error :Invalid  Model or DEvice  Parameter name  (line:9)"},
      {11, "2",
       "!! Error :Invalid  Model or DEvice  Parameter kind  (0=>Model,1=>DEvice) (line:11)"},
      {12, "1x", "!! Error :Invalid  Model or DEvice  Parameter type (0=>double,1=>int) (line:12)"},
      {17, "", "!! Error :Invalid Number of Model && DEvice  AliasParameters (line:17)"},
      {25, "pm", "!! Error :Invalid Number of Module Current Branch (line:25)"},
      {27, "_n", "!! Error :Invalid Name of Module Voltage Branch (line:27)"},
      {27, "m_", "!! Error :Invalid Name of Module Voltage Branch (line:27)"},
      {28, "2", "!! Error :Invalid Number of Init Function   (line:28)"},
      {30, "2", "!! Error :Invalid Number of Limit Function   (line:30)"},
      {33, "End of full.deriv", "!! Error :Invalid End of File (line:33)"},
      {34, "\nmore", "!! Error :Invalid End of File (line:35)"},
  };
  std::vector<std::string> lines;
  {
    std::istringstream in(full);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  TempDir dir;
  write_file(dir.file("fulleq.cpp"), "");
  RunOptions opts;
  opts.cwd = dir.path();
  for (const Case& c : cases) {
    std::string damaged;
    for (size_t i = 0; i < lines.size(); ++i)
      damaged += (static_cast<int>(i) + 1 == c.line ? c.text : lines[i]) + "\n";
    write_file(dir.file("full.deriv"), damaged);
    auto r = testsupport::run({ZELT4TH_PROGRAM, "fulleq.cpp", "fulleq.c"}, opts);
    EXPECT_EQ(r.exit_code, 1) << c.line << " " << c.text;
    EXPECT_EQ(r.err, std::string(c.message) + " in  File:'full.deriv' ??\n") << c.text;
    EXPECT_FALSE(testsupport::file_exists(dir.file("fulleq.c")));
  }
}

TEST(Zelt4thDriver, ModuleWithoutSignalsIsRefused) {
  TempDir dir;
  auto r =
      translate(dir, "empty", "", "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n\n/* End of empty.deriv */\n\n");
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_EQ(r.result.err, "!! Error :  No Nodes defined into the module:'empty' ??\n");
}

TEST(Zelt4thDriver, NodeNameWithUnderscoreIsRefused) {
  // a_b with the node a_b would read as the branch between a and b.
  TempDir dir;
  auto r = translate(dir, "und", "", derivText({"a_1", "b"}, {}, {"a_1_b"}, {}));
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_NE(r.result.err.find("!! Error : Electrical node 'a_1' of module 'und' contains '_'"),
            std::string::npos)
      << r.result.err;
  EXPECT_EQ(r.source, "");
}

TEST(Zelt4thDriver, WrongArgumentCountPrintsUsage) {
  TempDir dir;
  RunOptions opts;
  opts.cwd = dir.path();
  for (auto argv : {std::vector<std::string>{ZELT4TH_PROGRAM},
                    std::vector<std::string>{ZELT4TH_PROGRAM, "a", "b", "c"}}) {
    auto r = testsupport::run(argv, opts);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(
        r.out.rfind("  usage : " + std::string(ZELT4TH_PROGRAM) + "  [VaInFile]  [cOutFile]\n", 0),
        0u);
    EXPECT_NE(r.out.find(" * Ce logiciel permet de faire Convertir un model Verilog A en C.* \n"),
              std::string::npos);
    EXPECT_TRUE(testsupport::file_exists(dir.file("debug_zelt")));
  }
}

TEST(Zelt4thDriver, MissingFilesEndWithStatusOne) {
  TempDir dir;
  RunOptions opts;
  opts.cwd = dir.path();
  auto r = testsupport::run({ZELT4TH_PROGRAM, "nosucheq.cpp", "nosucheq.c"}, opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "!! Error : Can not open the Input File:'nosucheq.cpp' ??\n");
  write_file(dir.file("lonelyeq.cpp"), "");
  r = testsupport::run({ZELT4TH_PROGRAM, "lonelyeq.cpp", "lonelyeq.c"}, opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "!! Error : Can not open the Input File:'lonely.deriv' ??\n");
  r = testsupport::run({ZELT4TH_PROGRAM, "lonelyeq.cpp", "no/such/dir/lonelyeq.c"}, opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "!! Error : Can not open the Output File:'no/such/dir/lonelyeq.c' ??\n"
            "!! Error : 'no/such/dir/lonelyeq.c' : No such file or directory ??\n");
}

// The preprocessed module and the derivative file are read only when they are
// regular files: a named pipe (whose opening would wait for a writer), a
// device (/dev/zero would be read for ever) or a directory at either name is
// refused at once by name, with why, and nothing is written.
TEST(Zelt4thDriver, InputsThatAreNoRegularFileAreRefused) {
  TempDir dir;
  RunOptions opts;
  opts.cwd = dir.path();
  opts.timeout_seconds = 60;
  ASSERT_EQ(mkfifo(dir.file("pipeeq.cpp").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.file("foldereq.cpp").c_str(), 0755), 0);
  write_file(dir.file("pipedeq.cpp"), "");
  ASSERT_EQ(mkfifo(dir.file("piped.deriv").c_str(), 0600), 0);
  write_file(dir.file("zeroeq.cpp"), "");
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.deriv").c_str()), 0);
  struct Case {
    const char* input;
    const char* named;  // the file refused
    const char* why;
  } cases[] = {
      {"pipeeq.cpp", "pipeeq.cpp", "is a named pipe"},
      {"/dev/zero", "/dev/zero", "is not a regular file"},
      {"foldereq.cpp", "foldereq.cpp", "is a directory"},
      {"pipedeq.cpp", "piped.deriv", "is a named pipe"},
      {"zeroeq.cpp", "zero.deriv", "is not a regular file"},
  };
  for (const Case& c : cases) {
    auto r = testsupport::run({ZELT4TH_PROGRAM, c.input, "out.c"}, opts);
    EXPECT_FALSE(r.timed_out) << c.input;
    EXPECT_EQ(r.exit_code, 1) << c.input;
    EXPECT_EQ(r.err, std::string("!! Error : Can not open the Input File:'") + c.named +
                         "' ??\n!! Error : '" + c.named + "' : " + c.why + " ??\n");
    EXPECT_FALSE(testsupport::file_exists(dir.file("out.c"))) << c.input;
  }
}

// A directory opens but cannot be read: named as the equation text or at the
// derivative file's name it is refused with the line naming it and why,
// where the scanner's read ended the run with its own line, naming no file,
// and status 2.
TEST(Zelt4thDriver, DirectoriesAsInputsAreRefused) {
  TempDir dir;
  RunOptions opts;
  opts.cwd = dir.path();
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("direq.cpp")));
  write_file(dir.file("dir.deriv"), derivText({"a", "b"}, {}, {"a_b"}, {}));
  auto r = testsupport::run({ZELT4TH_PROGRAM, "direq.cpp", "direq.c"}, opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "!! Error : Can not open the Input File:'direq.cpp' ??\n"
            "!! Error : 'direq.cpp' : is a directory ??\n");
  EXPECT_FALSE(testsupport::file_exists(dir.file("direq.c")));
  write_file(dir.file("lonelyeq.cpp"), "");
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("lonely.deriv")));
  r = testsupport::run({ZELT4TH_PROGRAM, "lonelyeq.cpp", "lonelyeq.c"}, opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "!! Error : Can not open the Input File:'lonely.deriv' ??\n"
            "!! Error : 'lonely.deriv' : is a directory ??\n");
  EXPECT_FALSE(testsupport::file_exists(dir.file("lonelyeq.c")));
}

// A symbolic link planted at the debug log, the equation source or a device
// source is refused: its target stays as it was, the run says which file
// and why, and ends with status 1. A source refused leaves those written
// before it in place and no temporary file.
TEST(Zelt4thDriver, SymbolicLinksAtOutputNamesAreRefused) {
  struct Case {
    const char* file;
    const char* out;  // standard output
    const char* err;  // standard error
    bool source;      // the equation source is in place
  } cases[] = {
      {"debug_zelt", " !! Error:  'debug_zelt' : is a symbolic link \n", "", false},
      {"lanvoeq.c", "",
       "!! Error : Can not open the Output File:'lanvoeq.c' ??\n"
       "!! Error : 'lanvoeq.c' : is a symbolic link ??\n",
       false},
      {"lanvold.c", "",
       "!! Error : Can not open the Output File:'lanvold.c' ??\n"
       "!! Error : 'lanvold.c' : is a symbolic link ??\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    write_file(dir.file("lanvoeq.cpp"), read_file(fixture("lanvo/lanvoeq.cpp")));
    write_file(dir.file("lanvo.deriv"), read_file(fixture("lanvo/lanvo.deriv")));
    write_file(dir.file("target"), "the user's file\n");
    ASSERT_EQ(symlink("target", dir.file(c.file).c_str()), 0);
    RunOptions opts;
    opts.cwd = dir.path();
    auto r = testsupport::run({ZELT4TH_PROGRAM, "lanvoeq.cpp", "lanvoeq.c"}, opts);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir.file("target")), "the user's file\n");
    EXPECT_EQ(testsupport::file_exists(dir.file("lanvoset.c")), c.source);
    EXPECT_EQ(read_file(dir.file("lanvoeq.c")).find("LANVOevaluate") != std::string::npos,
              c.source);
    auto listing = testsupport::run({"ls", "-A", dir.path()});
    EXPECT_EQ(listing.out.find(".vlmtmp-"), std::string::npos) << listing.out;
  }
}

// The module name of an input given with a directory is its base name; the
// derivative file is read beside the input.
TEST(Zelt4thDriver, InputInAnotherDirectory) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("models").c_str(), 0755), 0);
  write_file(dir.file("models/lanvoeq.cpp"), read_file(fixture("lanvo/lanvoeq.cpp")));
  write_file(dir.file("models/lanvo.deriv"), read_file(fixture("lanvo/lanvo.deriv")));
  RunOptions opts;
  opts.cwd = dir.path();
  auto r = testsupport::run({ZELT4TH_PROGRAM, "models/lanvoeq.cpp", "models/lanvoeq.c"}, opts);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string src = read_file(dir.file("models/lanvoeq.c"));
  EXPECT_NE(src.find("# include \"lanvodef.h\" \n"), std::string::npos);
  EXPECT_NE(src.find("\nLANVOevaluate ( FirstModOfDev, a, b, nc, cktin, herein, hboff)\n"),
            std::string::npos);
  // The path shows only in the closing comment that names the input.
  EXPECT_EQ(src.find("models"), src.find("models/lanvoeq.cpp' */"));
  EXPECT_EQ(src.find("MODELS"), std::string::npos);
  // With the input alone the equation source goes to the standard output.
  r = testsupport::run({ZELT4TH_PROGRAM, "models/lanvoeq.cpp"}, opts);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, src);
}

// An equation source that could not be written (a full device) is an
// error, never a success.
TEST(Zelt4thDriver, FailedWriteOfTheEquationSource) {
  TempDir dir;
  write_file(dir.file("lanvoeq.cpp"), read_file(fixture("lanvo/lanvoeq.cpp")));
  write_file(dir.file("lanvo.deriv"), read_file(fixture("lanvo/lanvo.deriv")));
  RunOptions opts;
  opts.cwd = dir.path();
  auto r = testsupport::run({ZELT4TH_PROGRAM, "lanvoeq.cpp", "/dev/full"}, opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "!! Error : Can not write the Output File:'/dev/full' ??\n");
}

// A debug log that could not be written whole (a full disk: a file size
// limit) is told by name and fails the run; a pipe or a write-protected
// file at the output's name is refused with its name, nothing waiting on
// the pipe.
TEST(Zelt4thDriver, DebugLogOnAFullDiskAndOutputsThatMayNotBeWritten) {
  TempDir dir;
  write_file(dir.file("lanvoeq.cpp"), read_file(fixture("lanvo/lanvoeq.cpp")));
  write_file(dir.file("lanvo.deriv"), read_file(fixture("lanvo/lanvo.deriv")));
  RunOptions opts;
  opts.cwd = dir.path();
  auto r = testsupport::run(
      testsupport::with_file_size_limit(64, {ZELT4TH_PROGRAM, "lanvoeq.cpp", "out.c"}), opts);
  // Every file that failed is an error of the run: the status is their count.
  EXPECT_NE(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("!! Error : Can not write the Debug File:'debug_zelt' ??\n"),
            std::string::npos)
      << r.err;
  ASSERT_EQ(mkfifo(dir.file("pipe.c").c_str(), 0644), 0);
  write_file(dir.file("kept.c"), "the user's\n");
  chmod(dir.file("kept.c").c_str(), 0444);
  for (const auto& [name, why] :
       {std::pair{"pipe.c", "is a named pipe"}, std::pair{"kept.c", "is write-protected"}}) {
    r = testsupport::run({ZELT4TH_PROGRAM, "lanvoeq.cpp", name}, opts);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, std::string("!! Error : Can not open the Output File:'") + name +
                         "' ??\n!! Error : '" + name + "' : " + why + " ??\n");
  }
  EXPECT_EQ(read_file(dir.file("kept.c")), "the user's\n");
}

std::string badStatements(int n) {
  std::string s = "int\nXevaluate ( a) \n double    a;\n{ \n";
  for (int i = 0; i < n; ++i) s += "  x = $ ;\n";
  return s + "}\n";
}

TEST(Zelt4thDriver, ExitStatusIsTheErrorCountCapped) {
  TempDir dir;
  auto r = translate(dir, "x", badStatements(3), derivText({"a"}, {}, {}, {}));
  EXPECT_EQ(r.result.exit_code, 3) << r.result.err;
  EXPECT_NE(r.source.find("/* End of 'Xevaluate'*/"), std::string::npos);
  EXPECT_NE(r.source.find("/* End of C file from 'xeq.cpp' */ \n"), std::string::npos);
  // 256 errors must not read as success.
  r = translate(dir, "x", badStatements(256), derivText({"a"}, {}, {}, {}));
  EXPECT_EQ(r.result.exit_code, 255);
  r = translate(dir, "x", badStatements(255), derivText({"a"}, {}, {}, {}));
  EXPECT_EQ(r.result.exit_code, 255);
}

}  // namespace
