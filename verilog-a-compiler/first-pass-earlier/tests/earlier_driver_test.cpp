// The driver of the earlier chain and the scanner and parser behaviour a
// user meets: arguments, files that cannot be opened or written, the exit
// status, the chain's programs, bytes and lengths the source may hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "earlier_support.h"
#include "name_copies.h"

namespace {

const char* const kRc =
    "// A resistor and a capacitor in parallel.\n"
    "module rc(p, n);\n"
    "electrical p, n;\n"
    "model parameter real r = 1k from (0:1e9];\n"
    "model parameter real c = 1p;\n"
    "real v;\n"
    "analog begin\n"
    "  v = V(p, n);\n"
    "  I(p, n) <+ v/r + c*ddt(v);\n"
    "end\n"
    "endmodule\n";

// A module whose analog block holds n misplaced genvar declarations, one
// error each.
std::string withErrors(int n) {
  std::string s = "module e(a);\nelectrical a;\nanalog begin\n";
  for (int i = 0; i < n; ++i) s += "  genvar g;\n";
  return s + "  I(a) <+ 0;\nend\nendmodule\n";
}

int countLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(EarlierDriver, WrongArgumentCountPrintsUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"a.va", "b.va"}}) {
    testsupport::TempDir dir("zeltold-usage");
    auto r = earlier::run_args(dir, args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("  usage : ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  VaInFile[.va] \n ****"), std::string::npos);
    EXPECT_NE(r.out.find("( pour SPICE 3F5 )"), std::string::npos);
    // The start line and the 32 symbols of the function table, no command.
    const std::string log = testsupport::read_file(dir.file("debug_zelt"));
    EXPECT_EQ(countLines(log), 33) << log;
    EXPECT_EQ(log.rfind(" Debug : main : Start : DebugFileName:'debug_zelt'\n", 0), 0u);
  }
}

TEST(EarlierDriver, MissingSourceAndUnwritableDirectory) {
  testsupport::TempDir dir("zeltold-missing");
  auto r = earlier::run_args(dir, {"none.va"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "!! Error : Can not open the Input File:'none.va' ??\n");
  EXPECT_FALSE(testsupport::file_exists(dir.file("none.va.zeltcpp")));
  // A directory, a named pipe (whose opening would wait for a writer) or a
  // device (/dev/zero would be read for ever) is no source: refused at once
  // by name, with why, and no intermediate file is made.
  mkdir(dir.file("dir.va").c_str(), 0755);
  ASSERT_EQ(mkfifo(dir.file("pipe.va").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {{"dir.va", "is a directory"},
               {"pipe.va", "is a named pipe"},
               {"/dev/zero", "is not a regular file"}};
  for (const Case& c : cases) {
    auto rd = earlier::run_args(dir, {c.name});
    EXPECT_EQ(rd.exit_code, 1) << c.name;
    EXPECT_EQ(rd.err, std::string("!! Error : Can not open the Input File:'") + c.name +
                          "' ??\n!! Error : '" + c.name + "' : " + c.why + " ??\n");
    EXPECT_FALSE(testsupport::file_exists(dir.file(std::string(c.name) + ".zeltcpp"))) << c.name;
  }
  if (geteuid() != 0) {
    testsupport::TempDir ro("zeltold-ro");
    chmod(ro.path().c_str(), 0555);
    auto r2 = earlier::run_args(ro, {"x.va"});
    chmod(ro.path().c_str(), 0755);
    EXPECT_EQ(r2.exit_code, 1);
    EXPECT_NE(r2.out.find(" !! Error:  Can't open the Dedugfile:'debug_zelt' \n"),
              std::string::npos);
  }
}

TEST(EarlierDriver, EmptySourceNamesNoFiles) {
  testsupport::TempDir dir("zeltold-empty");
  auto r = earlier::run_source(dir, "empty.va", "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "!! Error : No module found in the Input File:'empty.va' ??\n");
  EXPECT_FALSE(testsupport::file_exists(dir.file("(null).deriv")));
  EXPECT_FALSE(testsupport::file_exists(dir.file(".deriv")));
  EXPECT_EQ(testsupport::read_file(dir.file("empty.va.zeltcpp")),
            "\n/* Start of C file from 'empty.va' */ \n\n\n/* End of C file from 'empty.va' */ \n");
}

TEST(EarlierDriver, ExitStatusIsTheErrorCountModulo256) {
  struct Case {
    int errors;
    int status;
  };
  for (Case c : {Case{3, 3}, Case{256, 1}, Case{300, 44}}) {
    testsupport::TempDir dir("zeltold-count");
    auto r = earlier::run_source(dir, "e.va", withErrors(c.errors));
    EXPECT_EQ(r.exit_code, c.status) << c.errors;
    // The module's files are written; the chain is not run.
    EXPECT_TRUE(testsupport::file_exists(dir.file("e.deriv")));
    EXPECT_TRUE(testsupport::file_exists(dir.file("e.param")));
    EXPECT_FALSE(testsupport::file_exists(dir.file("eeq.cpp")));
  }
}

TEST(EarlierDriver, CompleteChainEndsInTheDeviceSources) {
  testsupport::TempDir dir("zeltold-chain");
  auto r = earlier::run_source(dir, "rc.va", kRc);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* suffix : {"eq.c", ".c", "def.h", "ld.c", "set.c", "temp.c", "getic.c"})
    EXPECT_TRUE(testsupport::file_exists(dir.file(std::string("rc") + suffix))) << suffix;
  // The log is the second pass's own from its start on.
  const std::string log = testsupport::read_file(dir.file("debug_zelt"));
  EXPECT_EQ(log.find("zeltputsym"), std::string::npos);
}

// The current compiler's examples that keep to the smaller language.
TEST(EarlierDriver, ExamplesOfTheCurrentCompilerThatFit) {
  const std::string root = std::string(VELUMORA_SOURCE_DIR) + "/verilog-a-compiler/";
  for (const char* example : {"first-pass/tests/golden/blanks.va"}) {
    testsupport::TempDir dir("zeltold-example");
    const std::string source = testsupport::read_file(root + example);
    auto r = earlier::run_source(dir, "m.va", source);
    EXPECT_EQ(r.exit_code, 0) << example << ": " << r.err;
    const std::string stem = source.substr(source.find("module ") + 7);
    const std::string m = stem.substr(0, stem.find_first_of("( "));
    for (const char* suffix : {"eq.c", ".c", "ld.c", "set.c"})
      EXPECT_TRUE(testsupport::file_exists(dir.file(m + suffix))) << m << suffix;
  }
}

// The earlier derivative file as the current second pass reads it: the same
// sources as from the same description in the later form, which has the
// aliases after the parameters and the two function counts at its end.
TEST(EarlierDriver, SecondPassReadsTheEarlierDerivativeForm) {
  testsupport::TempDir dir("zeltold-form");
  ASSERT_EQ(earlier::run_source(dir, "rc.va", kRc).exit_code, 0);
  const std::string earlierEq = testsupport::read_file(dir.file("rceq.c"));
  const std::string earlierLd = testsupport::read_file(dir.file("rcld.c"));
  std::vector<std::string> lines;
  std::istringstream in(testsupport::read_file(dir.file("rc.deriv")));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t at = 0;
  auto skipGroup = [&](int width) { at += 1 + width * std::stoi(lines[at]); };
  skipGroup(1);
  skipGroup(1);
  skipGroup(4);
  std::string later;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == at) later += "0\n";
    if (lines[i].rfind("/* End of", 0) == 0) later += "0\n0\n\n";
    later += lines[i] + "\n";
  }
  testsupport::write_file(dir.file("rc.deriv"), later);
  testsupport::RunOptions opts;
  opts.cwd = dir.path();
  const std::string zelt4th = testsupport::built_program("verilog-a-compiler/second-pass/zelt4th");
  auto r = testsupport::run({zelt4th, "rceq.cpp", "rceq.c"}, opts);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(testsupport::read_file(dir.file("rceq.c")), earlierEq);
  EXPECT_EQ(testsupport::read_file(dir.file("rcld.c")), earlierLd);
  // A file of neither form is refused, never read out of step in silence.
  testsupport::write_file(dir.file("rc.deriv"), "2\np\nn\n2\np\nn\n0\n0\n0\n1\np_n\n");
  r = testsupport::run({zelt4th, "rceq.cpp", "rceq.c"}, opts);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("!! Error :Invalid"), std::string::npos) << r.err;
}

TEST(EarlierDriver, SourceNamesReachThePreprocessorAsOneWord) {
  testsupport::TempDir dir("zeltold-names");
  // A name that holds a double quote, a backslash and the end of a C comment
  // is escaped in the line markers and in the notes of the intermediate file.
  mkdir(dir.file("q\"x*").c_str(), 0755);
  for (const char* name : {"-rc model.va", "it's $rc;.va", "q\"x*/y\\z.va"}) {
    auto r = earlier::run_source(dir, name, kRc);
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
    EXPECT_NE(testsupport::read_file(dir.file("rceq.cpp")).find("RCevaluate"), std::string::npos);
  }
}

TEST(EarlierDriver, StepsFailWithTheProgramsStatus) {
  // No preprocessor on PATH: the status of a program that cannot be run.
  testsupport::TempDir dir("zeltold-nocpp");
  auto r = earlier::run_source(dir, "rc.va", kRc,
                               testsupport::built_program("verilog-a-compiler/second-pass"));
  EXPECT_EQ(r.exit_code, 127);
  EXPECT_NE(r.err.find("Can not run 'cpp'"), std::string::npos) << r.err;
  EXPECT_FALSE(testsupport::file_exists(dir.file("rceq.c")));
  // A second pass that fails with 5.
  testsupport::TempDir stub("zeltold-stub");
  testsupport::write_file(stub.file("zelt4th"), "#!/bin/sh\nexit 5\n");
  chmod(stub.file("zelt4th").c_str(), 0755);
  testsupport::TempDir dir2("zeltold-zelt4th");
  auto r2 = earlier::run_source(dir2, "rc.va", kRc, earlier::chain_path(stub.path()));
  EXPECT_EQ(r2.exit_code, 5);
}

// A device node, a named pipe or a file no one may write at an output's
// name is refused with the file's name and why; nothing waits on the pipe.
TEST(EarlierDriver, WhatMayNotBeWrittenAtAnOutputNameIsRefused) {
  for (const char* kind : {"device", "named pipe", "protected file"}) {
    for (const char* file : {"rc.va.zeltcpp", "rc.deriv", "rc.param"}) {
      SCOPED_TRACE(std::string(file) + " : " + kind);
      testsupport::TempDir dir("zeltold-refused");
      const std::string at = dir.file(file);
      const std::string why = testsupport::obstacle(kind).why;
      const bool planted = testsupport::plant_obstacle(at, kind, "", "the user's\n");
      if (!planted && std::string(kind) == "device") GTEST_SKIP() << "no device can be made";
      ASSERT_TRUE(planted);
      auto r = earlier::run_source(dir, "rc.va", kRc);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_NE(r.err.find(std::string("!! Error : Can not open the Output File:'") + file +
                           "' ??\n!! Error : '" + file + "' : " + why + " ??\n"),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(testsupport::file_exists(dir.file("rceq.cpp")));
    }
  }
}

// On a full disk (a file size limit) a write that failed is told with the
// name of the file, and the run ends with a non-zero status.
TEST(EarlierDriver, WriteErrorsOnAFullDiskNameTheFile) {
  for (const long limit : {64L, 300L, 1000L}) {
    SCOPED_TRACE(limit);
    testsupport::TempDir dir("zeltold-full");
    testsupport::write_file(dir.file("rc.va"), kRc);
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.env["PATH"] = earlier::chain_path();
    auto r = testsupport::run(
        testsupport::with_file_size_limit(limit, {earlier::program(), "rc.va"}), o);
    EXPECT_NE(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("File:'"), std::string::npos) << r.err;
  }
}

// A symbolic link planted at the name of an output is refused: its target
// stays as it was, the run says which file and why, and ends with status 1.
TEST(EarlierDriver, SymbolicLinksAtOutputNamesAreRefused) {
  for (const char* file : {"debug_zelt", "rc.va.zeltcpp", "rc.deriv", "rc.param"}) {
    SCOPED_TRACE(file);
    testsupport::TempDir dir("zeltold-link");
    testsupport::write_file(dir.file("target"), "the user's file\n");
    ASSERT_EQ(symlink("target", dir.file(file).c_str()), 0);
    auto r = earlier::run_source(dir, "rc.va", kRc);
    EXPECT_EQ(r.exit_code, 1);
    const std::string why = std::string("'") + file + "' : is a symbolic link ";
    EXPECT_NE((r.out + r.err).find(why), std::string::npos) << r.out << r.err;
    EXPECT_EQ(testsupport::read_file(dir.file("target")), "the user's file\n");
    EXPECT_FALSE(testsupport::file_exists(dir.file("rceq.cpp")));
    auto listing = testsupport::run({"ls", "-A", dir.path()});
    EXPECT_EQ(listing.out.find(".vlmtmp-"), std::string::npos) << listing.out;
  }
}

// ---- the scanner and the parser as a user meets them ----

TEST(EarlierSource, BytesOutsideTheLanguageAreSyntaxErrors) {
  for (const std::string& bad : {std::string(1, '\0'), std::string("\xe9")}) {
    testsupport::TempDir dir("zeltold-bytes");
    std::string src = kRc;
    src.insert(src.find("  v = V"), "  v = 1" + bad + ";\n");
    auto r = earlier::run_source(dir, "rc.va", src);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("!! Error: syntax error ??: Unexpected"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("in line number:8 "), std::string::npos) << r.err;
    // The rest of the source is still translated.
    EXPECT_NE(testsupport::read_file(dir.file("rc.va.zeltcpp")).find("_I(p,n)"), std::string::npos);
  }
}

// A number with a scale letter is named in a message by the value that
// became its text.
TEST(EarlierSource, AScaledNumberIsNamedByItsValue) {
  testsupport::TempDir dir("zeltold-scaled");
  std::string src = kRc;
  src.insert(src.find("  v = V"), "  v = v 2.5u;\n");
  auto r = earlier::run_source(dir, "rc.va", src);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "!! Error: syntax error ??: Unexpected '2.5e-06' in line number:8 near:'2.5e-06'.\n");
}

TEST(EarlierSource, NamesLongerThan511CharactersAreRefused) {
  testsupport::TempDir dir("zeltold-long");
  std::string src = kRc;
  const std::string name(600, 'x');
  src.insert(src.find("real v;"), "real " + name + ";\n");
  auto r = earlier::run_source(dir, "rc.va", src);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("!! Error: Too long name (600 > 511 characters)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("in line number:6 ."), std::string::npos) << r.err;
  // Built texts past a working buffer are refused too.
  testsupport::TempDir dir2("zeltold-longtext");
  std::string src2 = kRc;
  std::string sum = "v";
  for (int i = 0; i < 300; ++i) sum += "+v";
  src2.insert(src2.find("  I(p, n)"), "  v = " + sum + ";\n");
  auto r2 = earlier::run_source(dir2, "rc.va", src2);
  EXPECT_NE(r2.exit_code, 0);
  EXPECT_NE(r2.err.find("> 511 characters)"), std::string::npos) << r2.err;
}

// Many copies of one name: each clash is reported once, at the declaration
// that brings it, so the output grows with the source, never with the
// square of the copies.
TEST(EarlierSource, ManyCopiesOfANameGiveOneLineEach) {
  testsupport::TempDir dir("zeltold-copies");
  const int n = 500;
  std::string src = "module m(a);\nelectrical a;\n";
  src += zelttest::name_copies(n);
  src += "analog begin\n  I(a) <+ 1;\nend\nendmodule\n";
  auto r = earlier::run_source(dir, "m.va", src);
  EXPECT_NE(r.exit_code, 0);
  int total = 0;
  zelttest::expect_one_line_per_clash(r.err, n, &total);
  EXPECT_LE(total, 7 * n) << r.err.substr(0, 2000);
}

TEST(EarlierSource, ParserStackOverflowIsReported) {
  testsupport::TempDir dir("zeltold-stack");
  std::string src = "`define DEEP x+" + std::string(10001, '(') + "1\n";
  auto r = earlier::run_source(dir, "deep.va", src);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("!! Error: parser stack overflow ??: Unexpected"), std::string::npos)
      << r.err.substr(0, 200);
}

TEST(EarlierSource, CaseNestingBeyond32IsRefused) {
  testsupport::TempDir dir("zeltold-case");
  std::string body = "x = 1;";
  for (int i = 0; i < 34; ++i) body = "case (x) 0: " + body + " endcase ";
  std::string src = "module k(a);\nelectrical a;\nreal x;\nanalog begin\n  " + body +
                    "\n  I(a) <+ x;\nend\nendmodule\n";
  auto r = earlier::run_source(dir, "k.va", src);
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_NE(r.err.find("!! Error: Too many nested case statements (more than 32) in line number:5"),
            std::string::npos)
      << r.err;
}

TEST(EarlierSource, FunctionWithoutArgumentIsRefused) {
  testsupport::TempDir dir("zeltold-noarg");
  const std::string src =
      "module f(a);\nelectrical a;\nanalog function real one;\n  real t;\n  one = 1;\n"
      "endfunction\nanalog begin\n  I(a) <+ one(0);\nend\nendmodule\n";
  auto r = earlier::run_source(dir, "f.va", src);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("!! Error: Analog Function:'one' without argument in line number:5 ."),
            std::string::npos)
      << r.err;
}

}  // namespace
