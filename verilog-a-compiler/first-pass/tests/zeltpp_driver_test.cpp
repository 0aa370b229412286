// The compile-chain driver: command line, exit statuses, the programs it
// starts and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "zeltpp_support.h"

namespace {

using zelttest::Workspace;

const char* const kBanner =
    " ***************************************************************** \n"
    " *                                                               * \n"
    " * Ce logiciel permet de faire Convertir un model Verilog A en C.* \n"
    " *           ( pour SPICE 3F5 )                                  * \n"
    " *                                                               * \n"
    " ***************************************************************** \n"
    "\n";

const char* const kModule =
    "module lanvo(a, b);\n"
    "electrical a, b;\n"
    "model parameter real r = 1k;\n"
    "analog begin\n"
    "  I(a,b) <+ V(a,b)/r;\n"
    "end\n"
    "endmodule\n";

TEST(ZeltppDriver, WrongArgumentCountPrintsUsageAndBanner) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"a.va", "b.va"}}) {
    Workspace ws;
    auto r = ws.zeltpp(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "  usage : " + zelttest::zeltppProgram() + "  VaInFile[.va] \n" + kBanner);
    EXPECT_TRUE(ws.exists("debug_zelt"));
    EXPECT_FALSE(ws.exists("cpp.args"));
  }
}

TEST(ZeltppDriver, MissingInputIsReportedAndNothingElseIsCreated) {
  Workspace ws;
  auto r = ws.zeltpp({"nothere.va"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "!! Error : Can not open the Input File:'nothere.va' ??\n");
  EXPECT_TRUE(ws.exists("debug_zelt"));
  EXPECT_FALSE(ws.exists("nothere.va.zeltcpp"));
}

TEST(ZeltppDriver, CorrectModuleRunsPreprocessorThenSecondPass) {
  Workspace ws;
  ws.write("lanvo.va", kModule);
  auto r = ws.zeltpp({"lanvo.va"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ws.recordedArgs("cpp"), std::vector<std::string>{"lanvo.va.zeltcpp"});
  EXPECT_EQ(ws.recordedArgs("zelt4th"), (std::vector<std::string>{"lanvoeq.cpp", "lanvoeq.c"}));
  for (const char* f : {"lanvo.va.zeltcpp", "lanvo.deriv", "lanvofunc.c", "lanvoeq.cpp"})
    EXPECT_TRUE(ws.exists(f)) << f;
  // The preprocessor's output: the node-voltage macros are applied.
  EXPECT_NE(ws.read("lanvoeq.cpp").find("_I(a,b) <== (a-b)/r ;"), std::string::npos);
  EXPECT_FALSE(ws.exists("__func.c"));
}

TEST(ZeltppDriver, SecondPassStatusIsPassedThrough) {
  Workspace ws;
  ws.write("lanvo.va", kModule);
  auto r = ws.zeltpp({"lanvo.va"}, {{"ZELT4TH_STATUS", "2"}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(ws.recordedArgs("zelt4th").size(), 2u);
}

TEST(ZeltppDriver, FailingPreprocessorStopsTheChain) {
  Workspace ws;
  ws.write("lanvo.va", std::string("`include \"missing_defs.h\"\n") + kModule);
  auto r = ws.zeltpp({"lanvo.va"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(ws.recordedArgs("cpp").empty());
  EXPECT_TRUE(ws.recordedArgs("zelt4th").empty());
  EXPECT_FALSE(ws.exists("lanvoeq.c"));
}

TEST(ZeltppDriver, ThreeSyntaxErrorsGiveStatusThreeAndNoPreprocessor) {
  Workspace ws;
  ws.write("lanvo.va",
           "module lanvo(a, b);\n"
           "electrical a, b;\n"
           "real x;\n"
           "analog begin\n"
           "  x = 1 +;\n"
           "  x = * 2;\n"
           "  I(a,b) <+ V(a,b) V(a);\n"
           "end\n"
           "endmodule\n");
  auto r = ws.zeltpp({"lanvo.va"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err,
            "!! Error: syntax error ??: Unexpected ';' in line number:5 near:'1'.\n"
            "!! Error: syntax error ??: Unexpected '*' in line number:6 near:'x'.\n"
            "!! Error: syntax error ??: Unexpected 'V(' in line number:7 near:'b'.\n");
  for (const char* f : {"lanvo.va.zeltcpp", "lanvo.deriv", "lanvofunc.c"})
    EXPECT_TRUE(ws.exists(f)) << f;
  EXPECT_FALSE(ws.exists("cpp.args"));
  EXPECT_FALSE(ws.exists("zelt4th.args"));
  EXPECT_NE(ws.read("debug_zelt").find("!! Error: syntax error in line number:5 near:'1'."),
            std::string::npos);
}

TEST(ZeltppDriver, ErrorCountAboveTwoHundredFiftyFiveExitsWith255) {
  Workspace ws;
  std::string text = kModule;
  for (int i = 0; i < 300; ++i) text += "@;\n";
  ws.write("lanvo.va", text);
  auto r = ws.zeltpp({"lanvo.va"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_FALSE(ws.exists("cpp.args"));
}

TEST(ZeltppDriver, FileNameWithBlanksAndSemicolonReachesPreprocessorAsOneArgument) {
  Workspace ws;
  ws.write("a b;c.va", kModule);
  auto r = ws.zeltpp({"a b;c.va"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ws.recordedArgs("cpp"), std::vector<std::string>{"a b;c.va.zeltcpp"});
  EXPECT_TRUE(ws.exists("a b;c.va.zeltcpp"));
  EXPECT_NE(ws.read("lanvoeq.cpp").find("\"a b;c.va\""), std::string::npos);
}

TEST(ZeltppDriver, FileNameStartingWithDashIsNotTakenForAnOption) {
  Workspace ws;
  ws.write("-E.va", kModule);
  auto r = ws.zeltpp({"-E.va"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ws.recordedArgs("cpp"), std::vector<std::string>{"./-E.va.zeltcpp"});
}

TEST(ZeltppDriver, FunctionFileIsWrittenUnderAUniqueNameAndMovedIntoPlace) {
  Workspace ws;
  ws.write("lanvo.va", kModule);
  // A function file of another run in the same directory stays untouched.
  ws.write("__func.c", "another run\n");
  auto r = ws.zeltpp({"lanvo.va"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ws.read("__func.c"), "another run\n");
  EXPECT_EQ(ws.read("lanvofunc.c"),
            "\n/* Start of C FUNC file : '__func.c'  */ \n"
            "\n\n/* End of  FUNC C file from 'lanvo.va' */ \n");
  struct stat st;
  ASSERT_EQ(stat(ws.file("lanvofunc.c").c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << "permissions like any other output file";
  // Nothing else is left behind.
  auto listing = testsupport::run({"ls", "-A", ws.path()});
  EXPECT_EQ(listing.out,
            "__func.c\nbin\ncpp.args\ndebug_zelt\nlanvo.deriv\nlanvo.va\nlanvo.va.zeltcpp\n"
            "lanvoeq.cpp\nlanvofunc.c\nzelt4th.args\n");
}

TEST(ZeltppDriver, TwoRunsInOneDirectoryKeepTheirFunctionFiles) {
  Workspace ws;
  for (const std::string m : {"one", "two"}) {
    ws.write(m + ".va", "`define TAG_" + m + " 1\nmodule " + m +
                            "(a);\nelectrical a;\nanalog I(a) <+ V(a);\nendmodule\n");
  }
  testsupport::RunOptions opts;
  opts.cwd = ws.path();
  opts.env["ZELTPP"] = zelttest::zeltppProgram();
  opts.env["PATH"] = testsupport::path_with({ws.file("bin")});
  auto r = testsupport::run({"sh", "-c",
                             "\"$ZELTPP\" one.va & \"$ZELTPP\" two.va & wait %1; s1=$?; wait %2; "
                             "s2=$?; exit $((s1 + s2))"},
                            opts);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const std::string m : {"one", "two"}) {
    const std::string text = ws.read(m + "func.c");
    EXPECT_NE(text.find("#define TAG_" + m + " 1"), std::string::npos) << text;
    EXPECT_NE(text.find("FUNC C file from '" + m + ".va'"), std::string::npos) << text;
  }
  EXPECT_FALSE(ws.exists("__func.c"));
}

// What stands at the name of an output and may not be written there (a
// symbolic link, a named pipe without a reader, a device node, a directory,
// a file no one may write) is refused before the next step: it stays as it
// was, the run says which file and why, and ends with status 1. Nothing
// waits on a pipe (the run's time limit would end it).
TEST(ZeltppDriver, WhatMayNotBeWrittenAtAnOutputNameIsRefused) {
  struct Case {
    const char* file;
    const char* head;  // the first line of the refusal (standard error)
  } const cases[] = {
      {"debug_zelt", nullptr},
      {"lanvo.va.zeltcpp", "Can not open the Output File"},
      {"lanvo.deriv", "Can not open the Output File"},
      {"lanvofunc.c", "Can not Rename the Output File"},
      {"lanvoeq.cpp", "Can not open the Output File"},
  };
  for (const testsupport::Obstacle& k : testsupport::obstacles(/*with_device=*/true)) {
    for (const Case& c : cases) {
      const std::string what = k.what;
      SCOPED_TRACE(std::string(c.file) + " : " + what);
      if (what == "directory" && std::string(c.file) == "debug_zelt") continue;  // below
      Workspace ws;
      ws.write("lanvo.va", kModule);
      ws.write("target", "the user's file\n");
      const std::string at = ws.file(c.file);
      const bool planted = testsupport::plant_obstacle(at, what, "target");
      if (!planted && what == "device") GTEST_SKIP() << "no device can be made here";
      ASSERT_TRUE(planted);
      auto r = ws.zeltpp({"lanvo.va"});
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_FALSE(r.timed_out);
      const std::string line = std::string("'") + c.file + "' : " + k.why;
      if (c.head == nullptr) {
        EXPECT_NE(r.out.find(" !! Error:  " + line + " \n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.err, std::string("!! Error : ") + c.head + ":'" + c.file + "' ??\n" +
                             "!! Error : " + line + " ??\n");
      }
      EXPECT_EQ(ws.read("target"), "the user's file\n");
      if (what == "protected file") {
        EXPECT_EQ(ws.read(c.file), "the user's file\n");
      }
      EXPECT_FALSE(ws.exists("cpp.args"));
      EXPECT_FALSE(ws.exists("zelt4th.args"));
      // No temporary file is left behind.
      auto listing = testsupport::run({"ls", "-A", ws.path()});
      EXPECT_EQ(listing.out.find(".vlmtmp-"), std::string::npos) << listing.out;
    }
  }
}

// On a full disk (a file size limit every write past it fails against)
// the run ends with a non-zero status and a line naming the file of ours
// that could not be written, whichever it was; the preprocessor's own line
// names none.
TEST(ZeltppDriver, AFullDiskNamesTheFileThatFailed) {
  for (const long limit : {64L, 400L, 2000L}) {
    SCOPED_TRACE(limit);
    Workspace ws;
    ws.write("lanvo.va", kModule);
    auto r = testsupport::run(
        testsupport::with_file_size_limit(limit, {zelttest::zeltppProgram(), "lanvo.va"}), [&] {
          testsupport::RunOptions o;
          o.cwd = ws.path();
          o.env["PATH"] = testsupport::path_with({ws.file("bin")});
          return o;
        }());
    EXPECT_NE(r.exit_code, 0) << r.err;
    bool named = false;
    for (const char* f :
         {"debug_zelt", "lanvo.va.zeltcpp", "lanvo.deriv", "lanvofunc.c", "lanvoeq.cpp"})
      named = named || r.err.find(std::string("File:'") + f + "'") != std::string::npos;
    EXPECT_TRUE(named) << r.err;
  }
}

// A preprocessor that fails while writing the equation text (its own line
// names only its standard output) leaves a line naming the step's files,
// and the short text is not put in place.
TEST(ZeltppDriver, APreprocessorThatFailsIsToldWithOurFiles) {
  Workspace ws;
  ws.write("lanvo.va", kModule);
  ws.write("bin/cpp",
           "#!/bin/sh\necho partial\necho 'cpp: fatal error: write error: No space left on device' "
           ">&2\nexit 1\n");
  chmod(ws.file("bin/cpp").c_str(), 0755);
  auto r = ws.zeltpp({"lanvo.va"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("!! Error : The preprocessor ended with status 1 : cpp 'lanvo.va.zeltcpp' > "
                       "'lanvoeq.cpp' : the Output File:'lanvoeq.cpp' is not written ??\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(ws.exists("lanvoeq.cpp"));
  EXPECT_FALSE(ws.exists("zelt4th.args"));
}

TEST(ZeltppDriver, InputWithoutModuleWritesNoDerivativeFile) {
  Workspace ws;
  ws.write("c.va", "// text\n");
  auto r = ws.zeltpp({"c.va"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "!! Error : No module found in the Input File:'c.va' ??\n");
  EXPECT_EQ(ws.read("c.va.zeltcpp"),
            "\n/* Start of C file from 'c.va' */ \n"
            "\n/*  text */"
            "\n\n/* End of C file from 'c.va' */ \n");
  auto listing = testsupport::run({"ls", "-A", ws.path()});
  EXPECT_EQ(listing.out, "bin\nc.va\nc.va.zeltcpp\ndebug_zelt\n");
}

TEST(ZeltppDriver, DebugLogThatCannotBeCreatedEndsWithStatusOne) {
  Workspace ws;
  ws.write("lanvo.va", kModule);
  ws.write("debug_zelt/.keep", "");  // a directory in the log's place
  auto r = ws.zeltpp({"lanvo.va"});
  EXPECT_EQ(r.exit_code, 1);
  // The usage line of this case names the two files.
  EXPECT_EQ(r.out, "  usage : " + zelttest::zeltppProgram() + "  [VaInFile]  [cOutFile]\n" +
                       kBanner + " !! Error:  Can't open the Dedugfile:'debug_zelt' \n" +
                       " !! Error:  'debug_zelt' : is a directory \n");
  EXPECT_FALSE(ws.exists("lanvo.va.zeltcpp"));
}

// A directory, a named pipe (whose opening would wait for a writer) or a
// device (/dev/zero would be read for ever) given as the source is an input
// that cannot be opened, not a message of the scanner's: refused at once by
// name, with why, and nothing is written.
TEST(ZeltppDriver, ASourceThatIsNoRegularFileIsRefused) {
  Workspace ws;
  ws.write("models.va/.keep", "");
  ASSERT_EQ(mkfifo((ws.path() + "/pipe.va").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {{"models.va", "is a directory"},
               {"pipe.va", "is a named pipe"},
               {"/dev/zero", "is not a regular file"}};
  for (const Case& c : cases) {
    auto r = ws.zeltpp({c.name});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, std::string("!! Error : Can not open the Input File:'") + c.name +
                         "' ??\n!! Error : '" + c.name + "' : " + c.why + " ??\n");
    EXPECT_FALSE(ws.exists(std::string(c.name) + ".zeltcpp")) << c.name;
  }
}

// A file name with a double quote, a backslash and a newline goes into the
// line markers as a C string, and the chain runs through the preprocessor.
TEST(ZeltppDriver, FileNameIsEscapedInLineMarkers) {
  Workspace ws;
  const std::string name = "q\"x\\y\nz*/.va";
  ws.write(name, kModule);
  auto r = ws.zeltpp({name});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string inter = ws.read(name + ".zeltcpp");
  EXPECT_NE(inter.find("#line  1  \"q\\\"x\\\\y\\nz*/.va\" "), std::string::npos) << inter;
  EXPECT_NE(inter.find("/* Start of C file from 'q\"x\\y\nz*\\/.va' */"), std::string::npos);
  // The preprocessor read every marker (its output names the file again).
  EXPECT_NE(ws.read("lanvoeq.cpp").find("\"q\\\"x\\\\y\\nz*/.va\""), std::string::npos);
}

// Runs zeltpp in the workspace on slow.va with a preprocessor that waits
// (for a line on the named pipe "hold") until the run's temporary equation
// text exists; ends zeltpp by `signal`, prints "status <its status>", lets
// the waiting preprocessor go, then runs `after`. The source itself is a
// regular file: a pipe given as the source is refused.
testsupport::RunResult run_stopped_in_preprocessor(const Workspace& ws, const char* signal,
                                                   const std::string& after) {
  ws.write("slow.va", kModule);
  ws.write("bin/cpp", "#!/bin/sh\nread line < \"$(dirname \"$0\")/../hold\"\nexit 0\n");
  const std::string script =
      "cd \"$1\" && mkfifo hold || exit 1\n"
      "PATH=\"$1/bin:$PATH\" \"$2\" slow.va >/dev/null 2>&1 & pid=$!\n"
      "i=0; while [ $i -lt 1200 ] && ! ls lanvoeq.cpp.* >/dev/null 2>&1; do sleep 0.05; "
      "i=$((i+1)); done\n"
      "ls lanvoeq.cpp.* >/dev/null 2>&1 && echo seen\n"
      "kill -" +
      std::string(signal) +
      " $pid; wait $pid; echo status $?\n"
      "echo go > hold\n" +
      after;
  return testsupport::run({"sh", "-c", script, "sh", ws.path(), zelttest::zeltppProgram()});
}

// A run ended by a signal while the preprocessor runs leaves no temporary
// file.
TEST(ZeltppDriver, SignalRemovesTheTemporaryFiles) {
  Workspace ws;
  auto r = run_stopped_in_preprocessor(ws, "TERM", "ls *.vlmtmp-* 2>/dev/null; true\n");
  EXPECT_EQ(r.out, "seen\nstatus 143\n") << r.err;
}

// A run killed while the preprocessor runs leaves its temporary file; the
// next run that writes the same file removes it.
TEST(ZeltppDriver, TheNextRunRemovesWhatAKilledRunLeft) {
  Workspace ws;
  auto r = run_stopped_in_preprocessor(ws, "KILL", "ls *.vlmtmp-* >/dev/null 2>&1 && echo left\n");
  ASSERT_EQ(r.out, "seen\nstatus 137\nleft\n") << r.err;
  ws.write("bin/cpp", "#!/bin/sh\nexec /usr/bin/cpp \"$@\"\n");
  auto again = ws.zeltpp({"slow.va"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  auto listing = testsupport::run({"ls", "-A", ws.path()});
  EXPECT_EQ(listing.out.find(".vlmtmp-"), std::string::npos) << listing.out;
}

TEST(ZeltppDriver, DerivativeFileThatCannotBeCreatedEndsBeforeTheRename) {
  Workspace ws;
  ws.write("lanvo.va", kModule);
  ws.write("lanvo.deriv/.keep", "");  // a directory in the file's place
  auto r = ws.zeltpp({"lanvo.va"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "!! Error : Can not open the Output File:'lanvo.deriv' ??\n"
            "!! Error : 'lanvo.deriv' : is a directory ??\n");
  EXPECT_FALSE(ws.exists("lanvofunc.c"));
  EXPECT_FALSE(ws.exists("cpp.args"));
  auto listing = testsupport::run({"ls", "-A", ws.path()});
  EXPECT_EQ(listing.out, "bin\ndebug_zelt\nlanvo.deriv\nlanvo.va\nlanvo.va.zeltcpp\n");
}

}  // namespace
