// The shared interpreter without a display: a small command table, the
// journal as the oracle.
#include <gtest/gtest.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "testsupport.h"
#include "tm_design_builder.h"
#include "tm_interp.h"

namespace {

std::vector<std::string> calls;
tm_array_param_t top_arg;
tm_array_param_t top_var;

void record(INTEGER16* n, tm_string_record_t* kw) {
  std::string s;
  for (int i = 0; i < *n; ++i) s += (i ? "|" : "") + std::string(kw[i].char_, kw[i].len);
  calls.push_back(s);
}

bool second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw) {
  return n >= 2 && kw[1].len > 0 && (kw[1].char_[0] == 'O' || kw[1].char_[0] == 'o');
}

void proc_hello(INTEGER16* nbarg, tm_string_record_t* args) {
  std::string s = "proc " + std::to_string(*nbarg);
  for (int i = 0; i < *nbarg; ++i) s += "|" + std::string(args[i].char_, args[i].len);
  calls.push_back(s);
}

// LOOK asks twice whether version 4 of the symbol at `look_dir` is current,
// and between the two questions moves its link on disk to the other version.
std::string look_dir;

void look_twice(INTEGER16*, tm_string_record_t*) {
  const std::string link = look_dir + "/symbol.tm";
  tm_string_record_t data = {}, dir = {};
  const std::string p = link + "_4";
  memcpy(data.char_, p.data(), p.size());
  data.len = static_cast<INTEGER32>(p.size());
  std::string s;
  for (int k = 0; k < 2; ++k) {
    bool found = false, ok = false;
    tm_check_tm_link(&data, &dir, &found, &ok);
    s += std::string(k ? " " : "") + (!found ? "none" : ok ? "4" : "other");
    if (k == 0) {
      const bool was_4 = testsupport::read_file(link).rfind("_4", 0) == 0;
      testsupport::write_file(link, was_4 ? "_5        \n" : "_4        \n");
    }
  }
  calls.push_back(s);
}

// FILL: a command that selects object 2, then fills the main object (id 1)
// with vertices until the design holds 30000 objects; GROW does the same
// with one vertex and then finds no memory. Both are refused on the way.
void fill(INTEGER16*, tm_string_record_t* kw) {
  tm_undo_define_new_step();
  STATUS_T st{};
  tm_set_object_selected(1, 2, true, &st);
  tmdesign::reopen(1);
  tmdesign::leaf(tm_type_vertex_2d);
  if (kw[0].char_[0] == 'G') throw std::bad_alloc();
  for (;;) tmdesign::leaf(tm_type_vertex_2d);
}

int steps_taken_back = 0;
int take_backs = 0;

const tm_command_t commands[] = {
    {"ASSI", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_assign_cmd, "ASSIgn", 1},
    {"DO", 2, nullptr, nullptr, nullptr, tm_interp_do_cmd, nullptr, "DO", 1},
    {"DOB", 0, nullptr, nullptr, nullptr, tm_interp_dobin_cmd, nullptr, "DOBin", 1},
    {"DODIR", 0, nullptr, nullptr, nullptr, tm_interp_dodirbin_cmd, nullptr, "DODIRectbin", 1},
    {"FILL", 0, nullptr, nullptr, nullptr, fill, nullptr, "FILL", 1},
    {"G", 1, nullptr, nullptr, nullptr, record, nullptr, "GIVe", 1},
    {"GROW", 0, nullptr, nullptr, nullptr, fill, nullptr, "GROW", 1},
    {"GRID", 0, nullptr, nullptr, second_begins_with_o, record, nullptr, "GRID", 1},
    {"GRID", 0, "STE", nullptr, nullptr, record, nullptr, "GRID STEp", 2},
    {"HEL", 0, nullptr, nullptr, nullptr, tm_interp_help_cmd, nullptr, "HELp", 1},
    {"LOOK", 0, nullptr, nullptr, nullptr, look_twice, nullptr, "LOOK", 1},
    {"MOVE", 0, nullptr, nullptr, nullptr, record, nullptr, "MOVe", 1},
    {"NET", 0, "STA", nullptr, nullptr, nullptr, nullptr, "NET STArt", 2},
    {"READ", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_readln_cmd, "READln", 1},
    {"SHO", 0, "FIL", nullptr, nullptr, tm_interp_showfile_cmd, nullptr, "SHOw FILe", 2},
    {"SYST", 0, nullptr, nullptr, nullptr, tm_interp_system_cmd, nullptr, "SYSTem", 1},
};

const tm_interp_program_t program = {
    "KV_PROCESS_COMMAND",
    "kv_exec_cmd",
    commands,
    static_cast<int>(sizeof commands / sizeof commands[0]),
    tm_split_single_quotes,
    false,
    top_arg,
    top_var,
    "#  !!! Unknown Command  ?? ",
    "# Error on : ",
    "# Found invalid $ARG(n) in command line ",
    "# Found invalid $VAR(n) in command line ",
    "BAD First CHAR !! ",
    "kvp_",
    "/kolv/help/list_commands",
    "/kolv/help/kv_1_",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

class Interp : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    tm_interp_register(&program);
    tm_interp_empty_params(top_arg);
    tm_interp_empty_params(top_var);
    journal_ = dir_.file("journal");
    tm_vext.cursessfile = fopen(journal_.c_str(), "w");
    tm_iext.do_ind = 0;
    tm_vext.num_errors = 0;
    static const char* argv[] = {"interp_test", "."};
    tm_store_arg(2, argv);
  }
  void TearDown() override {
    fclose(tm_vext.cursessfile);
    tm_vext.cursessfile = nullptr;
  }
  void run(const std::string& text) {
    tm_string_record_t line = {};
    line.len = static_cast<INTEGER32>(text.size());
    memcpy(line.char_, text.data(), text.size());
    tm_interp_process_command(&line, top_arg, top_var);
  }
  std::string journal() {
    fflush(tm_vext.cursessfile);
    return testsupport::read_file(journal_);
  }
  testsupport::TempDir dir_;
  std::string journal_;
};

TEST_F(Interp, CutsAtSemicolonsOutsideSingleQuotesAndStopsAtEmptyOrComment) {
  run("MOVE a ; MOVE 'x;y' \"p;q\"");
  run("MOVE 1; ;MOVE 2");
  run("MOVE 3; # c;MOVE 4");
  // The double quote protects nothing: q" is a command of its own.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "MOVE|a");
  EXPECT_EQ(calls[1], "MOVE|'x;y'|\"p");
  EXPECT_EQ(calls[2], "MOVE|1");
  EXPECT_EQ(calls[3], "MOVE|3");
  EXPECT_NE(journal().find("# \"q\"\" \n"), std::string::npos);
}

// The "?" completion: a rule that holds replaces the line; none says so and
// keeps the line. A comment line ("#" first) is read as that one word and
// answered as unknown, or, where the program asks for it, read as no word
// and left as it is without a line (the expand editor).
TEST_F(Interp, CompletionOfAKnownWordAnUnknownOneAndAComment) {
  static const tm_expand_rule_t rules[] = {
      {"GRI", "", [](tm_string_record_t* line) { tm_copy_const(" GRId ON ", line); }}};
  struct Case {
    const char* typed;
    bool comment_reads_no_word;
    const char* after;
    const char* shown;  // what the history gets (the line kept as typed)
  } const cases[] = {
      {"gri?", false, " GRId ON ", nullptr},
      {"XYZ?", false, "XYZ?", "#  !! Unknown  ?? \n# cmd :  \"XYZ?\"\n"},
      {"# note?", false, "# note?", "#  !! Unknown  ?? \n# cmd :  \"# note?\"\n"},
      {"# note?", true, "# note?", ""},
      {"#?", true, "#?", ""},
      {"XYZ?", true, "XYZ?", "#  !! Unknown  ?? \n# cmd :  \"XYZ?\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.comment_reads_no_word ? " (no word)" : ""));
    const std::string before = journal();
    tm_string_record_t line = {};
    tm_copy_const(c.typed, &line);
    tm_interp_expand(&line, rules, 1, "#  !! Unknown  ?? ", c.comment_reads_no_word);
    EXPECT_EQ(std::string(line.char_, static_cast<size_t>(line.len)), c.after);
    const std::string shown = journal().substr(before.size());
    if (std::string(c.after) == c.typed) {
      EXPECT_EQ(shown, c.shown);
    }
  }
}

// Where the program asks for it, only a quote that opens a command protects
// a ";" (the command then ends at its closing quote); a quote later in a
// command protects nothing. Received lines go to the debug log alone.
TEST_F(Interp, OpeningQuoteAloneProtectsASemicolonWhereAsked) {
  tm_interp_program_t opening = program;
  opening.split = tm_split_opening_quote;
  opening.journal_lines = false;
  tm_interp_register(&opening);
  const std::string log = dir_.file("debug");
  tm_vext.debugfile = fopen(log.c_str(), "w");
  struct line_case {
    const char* line;
    std::vector<std::string> calls;
  };
  const std::vector<line_case> cases = {
      {"MOVE a ; MOVE 'x;y'", {"MOVE|a", "MOVE|'x"}},
      {"MOVE \"p;q\" r", {"MOVE|\"p"}},
      {"  'MOVE b;c';MOVE d", {"MOVE|d"}},
      {"'MOVE e ; MOVE f", {}},
      {"MOVE 1 ;; MOVE 2", {"MOVE|1"}},
      {"MOVE 3; # c;MOVE 4", {"MOVE|3"}},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.line);
    calls.clear();
    run(c.line);
    EXPECT_EQ(calls, c.calls);
  }
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  tm_interp_register(&program);
  // The pieces after a quote that opened nothing, and the quoted commands,
  // are unknown commands.
  EXPECT_EQ(journal(),
            "#  !!! Unknown Command  ?? \n# \"y'\" \n"
            "#  !!! Unknown Command  ?? \n# \"q\" r\" \n"
            "#  !!! Unknown Command  ?? \n# \"'MOVE b;c'\" \n"
            "#  !!! Unknown Command  ?? \n# \"'MOVE e ; MOVE f\" \n");
  EXPECT_NE(testsupport::read_file(log).find(" KV_PROCESS_COMMAND :  cmd :\"MOVE 1 ;; MOVE 2\"\n"),
            std::string::npos);
}

// A command reads a link file once, whatever it asks; the next command, on
// the same line or nested in a DO file, reads it anew.
TEST_F(Interp, EachCommandReadsALinkFileOnce) {
  look_dir = dir_.path();
  testsupport::write_file(look_dir + "/symbol.tm", "_4        \n");
  run("LOOK");
  run("LOOK; LOOK");
  testsupport::write_file(dir_.file("looks.cmd"), "LOOK\nLOOK\n");
  run("DO " + dir_.file("looks.cmd"));
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "4 4");
  EXPECT_EQ(calls[1], "other other");
  EXPECT_EQ(calls[2], "4 4");
  EXPECT_EQ(calls[3], "other other");
  EXPECT_EQ(calls[4], "4 4");
}

TEST_F(Interp, ThirtyCommandsALineAtMost) {
  std::string line;
  for (int i = 0; i < 35; ++i) line += "G;";
  run(line);
  EXPECT_EQ(calls.size(), 30u);
}

TEST_F(Interp, AbbreviationsExactLengthsAndOrder) {
  run("movement x");
  run("G");
  run("GI");
  run("GRID");
  run("grid off");
  run("GRID STE 5");
  run("DOX");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "movement|x");
  EXPECT_EQ(calls[1], "G");
  EXPECT_EQ(calls[2], "grid|off");
  EXPECT_EQ(calls[3], "GRID|STE|5");
  const std::string j = journal();
  EXPECT_NE(j.find("#  !!! Unknown Command  ?? \n# \"GI\" \n"), std::string::npos);
  EXPECT_NE(j.find("# \"GRID\" \n#  !!! Unknown Command  ?? \n# \"GRID\" \n"), std::string::npos);
  EXPECT_NE(j.find("# \"DOX\" \n"), std::string::npos);
}

TEST_F(Interp, CommandNotAvailableAnswersWithTheRefusalLines) {
  run("net start 1,2");
  EXPECT_NE(journal().find("# NET STArt 1 2 \n# !! Error : command not available ? \n"),
            std::string::npos);
}

TEST_F(Interp, WordsCommasQuotesAndTrailingSeparator) {
  run("MOVE A , B,");
  run("MOVE 'a b, c' \"d e");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "MOVE|A||B");
  EXPECT_EQ(calls[1], "MOVE|'a b, c'|\"d e");
}

TEST_F(Interp, ArgumentAndVariableReferences) {
  tm_copy_const("one", &top_arg[0]);
  tm_copy_const("twelve", &top_arg[11]);
  tm_copy_const("v1", &top_var[0]);
  run("MOVE $ARG1 $arg12 $ARG05 $ARG2 $VAR1");
  run("MOVE $ARG31 $ARG1");
  run("ASSIgn $VAR1 $ARG1");
  run("MOVE $VAR1");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "MOVE|one|twelve|v1");
  EXPECT_EQ(calls[1], "MOVE|$ARG31|$ARG1");
  EXPECT_EQ(calls[2], "MOVE|one");
  const std::string j = journal();
  EXPECT_NE(j.find("# Error on : \"MOVE $ARG31 $ARG1\" \n# Found invalid $ARG(n) in command line "),
            std::string::npos);
  EXPECT_NE(j.find(" ASSIgn $VAR1 one \n"), std::string::npos);
}

TEST_F(Interp, AssignRefusalDropsTheRestOfTheLine) {
  run("ASSIgn $VAR31 x; MOVE 1");
  run("ASSIgn $VAR5; MOVE 2");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "MOVE|2");
  EXPECT_NE(journal().find("# ASSIgn $VAR31 x \n# !! Error :  2nd parameter incorrect ? \n"),
            std::string::npos);
}

// Where the program asks for it, ASSIgn traces its word 2 in the debug log
// and a reference of another shape does nothing, the line going on.
TEST_F(Interp, TracedAssignIgnoresReferencesOfAnotherShape) {
  tm_interp_program_t traced = program;
  traced.assign_traced = true;
  tm_interp_register(&traced);
  const std::string log = dir_.file("debug");
  tm_vext.debugfile = fopen(log.c_str(), "w");
  struct assign_case {
    const char* line;
    const char* calls;  // what MOVE received after it
    const char* debug;  // the debug lines of ASSIgn
  };
  const std::vector<assign_case> cases = {
      {"ASSIgn $VAR1 a; MOVE $VAR1", "MOVE|a",
       " PROCESS_COMMAND : ASSIGN 1 : keyword[2].len : 5\n"},
      {"ASSIgn $var12 b; MOVE $VAR12", "MOVE|b",
       " PROCESS_COMMAND : ASSIGN 1 : keyword[2].len : 6\n"
       " PROCESS_COMMAND : ASSIGN 3 : n0_arg  : 12\n"},
      {"ASSIgn $VAR1x c; MOVE $VAR1", "MOVE|a",
       " PROCESS_COMMAND : ASSIGN 1 : keyword[2].len : 6\n"},
      {"ASSIgn $VAR123 d; MOVE $VAR12", "MOVE|b",
       " PROCESS_COMMAND : ASSIGN 1 : keyword[2].len : 7\n"},
      {"ASSIgn $VARx e; MOVE $VAR1", "", " PROCESS_COMMAND : ASSIGN 4 : \n"},
      {"ASSIgn $VAR31 f; MOVE $VAR1", "",
       " PROCESS_COMMAND : ASSIGN 1 : keyword[2].len : 6\n"
       " PROCESS_COMMAND : ASSIGN 3 : n0_arg  : 31\n"},
  };
  for (const assign_case& c : cases) {
    SCOPED_TRACE(c.line);
    calls.clear();
    fflush(tm_vext.debugfile);
    const size_t before = testsupport::read_file(log).size();
    run(c.line);
    fflush(tm_vext.debugfile);
    const std::string debug = testsupport::read_file(log).substr(before);
    EXPECT_EQ(calls.empty() ? "" : calls[0], c.calls);
    EXPECT_NE(debug.find(c.debug), std::string::npos) << debug;
  }
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  tm_interp_register(&program);
  const std::string j = journal();
  EXPECT_EQ(j.find(" ASSIgn $VAR1x"), std::string::npos) << j;
  EXPECT_NE(j.find("# ASSIgn $VARx e \n# !! Error :  2nd parameter incorrect ? \n"),
            std::string::npos);
}

TEST_F(Interp, CommandFilesNestTenDeepWithTheirOwnTables) {
  const std::string self = dir_.file("self.cmd");
  testsupport::write_file(self, "MOVE $ARG1 $VAR1\nASSIgn $VAR1 inner\nDO " + self + " $ARG1\n");
  run("ASSIgn $VAR1 top; DO " + self + " a");
  EXPECT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[0], "MOVE|a");
  EXPECT_EQ(tm_iext.do_ind, 0);
  EXPECT_EQ(tm_vext.num_errors, 1);
  EXPECT_EQ(std::string(top_var[0].char_, top_var[0].len), "top");
  const std::string j = journal();
  EXPECT_NE(j.find("# !!! Error : too many level of DO FILE : \"" + self + "\" "),
            std::string::npos);
  size_t ends = 0;
  for (size_t p = j.find("# End of DO "); p != std::string::npos; p = j.find("# End of DO ", p + 1))
    ++ends;
  EXPECT_EQ(ends, 10u);
}

TEST_F(Interp, MissingCommandFilesLeaveTheDepthAlone) {
  for (int i = 0; i < 11; ++i) run("DO /nonexistent/file");
  run("DO");
  EXPECT_EQ(tm_iext.do_ind, 0);
  EXPECT_EQ(tm_vext.num_errors, 12);
  const std::string j = journal();
  EXPECT_NE(j.find("# DO \n# !!! Error : file not found : \"\" \n"), std::string::npos);
  const std::string f = dir_.file("ok.cmd");
  testsupport::write_file(f, "G\n");
  run("DO " + f);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Interp, ReadlnPromptsThenAssigns) {
  run("READln $VAR2 value?");
  EXPECT_EQ(std::string(tm_iext.str_cmd.char_, tm_iext.str_cmd.len), " READln $VAR2 value? ");
  run("READln $VAR2 value? 42");
  EXPECT_EQ(std::string(top_var[1].char_, top_var[1].len), "42");
}

TEST_F(Interp, NamedProceduresFromTheRegisteredTable) {
  tm_register_procedure("kvp_hello", proc_hello);
  run("DOBin hello x y");
  run("DODIRectbin kvp_hello z");
  run("DOBin nothere");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "proc 2| x|yy");
  EXPECT_EQ(calls[1], "proc 1| z");
  EXPECT_EQ(tm_vext.num_errors, 1);
  EXPECT_NE(
      journal().find("# DOBin nothere \n# !!! Error : Procedure Entry not found : \"nothere\" "),
      std::string::npos);
}

TEST_F(Interp, SystemRunsOnlyWhatItReports) {
  const std::string mark = dir_.file("mark");
  run("SYSTem 'touch " + mark + "'");
  EXPECT_TRUE(testsupport::file_exists(mark));
  run("SYSTem a b");
  std::string longword(199, 'x');
  run("SYSTem " + longword.substr(0, 190));  // fits the line
  const std::string j = journal();
  EXPECT_NE(j.find(" SYSTem 'touch "), std::string::npos);
  EXPECT_NE(j.find("# SYSTem a b \n# !! Error : parameter number invalid ? "), std::string::npos);
}

// A co-process line longer than a command record is neither split nor run
// cut: it is refused whole, counted, and the lines after it run.
TEST_F(Interp, CoProcessLinesRunAsCommandsAndLongLinesAreRefusedWhole) {
  const std::string script = dir_.file("co.sh");
  std::string longline = "MOVE " + std::string(250, 'a') + "!touch " + dir_.file("bad");
  testsupport::write_file(script,
                          "#!/bin/sh\necho 'G'\necho '  pause '\necho CONTINUE\necho '" + longline +
                              "'\necho 'MOVE $ARG1'\n",
                          true);
  tm_copy_const("A1", &top_arg[0]);
  run("!" + script);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "G");
  EXPECT_EQ(calls[1], "MOVE|A1");
  EXPECT_EQ(tm_vext.num_errors, 1);
  EXPECT_FALSE(testsupport::file_exists(dir_.file("bad")));
  const std::string j = journal();
  EXPECT_NE(j.find("# !! Error : co-process line longer than 198 characters, not run \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("# End of Exec "), std::string::npos);
}

// A command file line longer than a command record is not run cut (its last
// word would name another file): refused, counted, and the file goes on.
TEST_F(Interp, CommandFileLinesLongerThanARecordAreRefusedWhole) {
  const std::string cmd = dir_.file("long.cmd");
  testsupport::write_file(
      cmd, "MOVE " + std::string(194, 'x') + "\nMOVE " + std::string(193, 'y') + "\nMOVE b\n");
  run("DO " + cmd);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "MOVE|" + std::string(193, 'y'));
  EXPECT_EQ(calls[1], "MOVE|b");
  EXPECT_EQ(tm_vext.num_errors, 1);
  const std::string j = journal();
  EXPECT_NE(j.find("# !! Error : command file line longer than 198 characters, not run \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("# End of DO "), std::string::npos);
}

// A name is used whole or refused: a byte of 128 or more stays as it is (a
// UTF-8 name), a tab is a blank, and a line holding any other control
// character (the NUL included) is refused with a line naming it, never run
// with the character changed into a blank that would cut a name in two, in
// a command file as in a co-process's output.
TEST_F(Interp, NamesInLinesAreWholeOrRefused) {
  using namespace std::string_literals;
  const std::string cmd = dir_.file("names.cmd");
  testsupport::write_file(
      cmd,
      "MOVE \xc3\xa9mission.lst\nMOVE a\0 b\nG\x01x\nMOVE \xf0\x9f\x98\x80.plt\n"
      "MOVE\tt\r\nMOVE a\rb\nMOVE c\n"s);
  run("DO " + cmd);
  const std::string script = dir_.file("co.sh");
  testsupport::write_file(
      script, "#!/bin/sh\nprintf 'MOVE d\\000 e\\nMOVE \\303\\251-plan.plt\\n'\n", true);
  run("!" + script);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "MOVE|\xc3\xa9mission.lst");
  EXPECT_EQ(calls[1], "MOVE|\xf0\x9f\x98\x80.plt");
  EXPECT_EQ(calls[2], "MOVE|t");
  EXPECT_EQ(calls[3], "MOVE|c");
  EXPECT_EQ(calls[4], "MOVE|\xc3\xa9-plan.plt");
  EXPECT_EQ(tm_vext.num_errors, 4);
  const std::string j = journal();
  for (const char* refused :
       {"# !! Error : command file line holds a control character (byte 7), not run \n"
        "# !! \"MOVE a  b\" \n",
        "# !! Error : command file line holds a control character (byte 2), not run \n"
        "# !! \"G x\" \n",
        "# !! Error : command file line holds a control character (byte 7), not run \n"
        "# !! \"MOVE a b\" \n",
        "# !! Error : co-process line holds a control character (byte 7), not run \n"
        "# !! \"MOVE d  e\" \n"})
    EXPECT_NE(j.find(refused), std::string::npos) << refused << "\n" << j;
  // A command file named past what a path may hold is refused whole, saying
  // why, never opened under a cut name.
  const std::string long_name(193, 'n');
  run("DO " + long_name);
  const std::string j2 = journal();
  const size_t refused = j2.find("# !!! Error : file not found : \"" + long_name.substr(0, 60));
  EXPECT_NE(refused, std::string::npos) << j2;
  EXPECT_NE(j2.find("# !!! the name is longer than the 192 characters a path may hold ", refused),
            std::string::npos)
      << j2;
}

// A script line carries a value when every program that runs the script
// gives it back byte for byte: for each way of cutting lines at ";" (the
// sheet editor's, the Xlib sheet editor's, the symbol editor's), a table of
// values with the verdict, and a run of the line from a command file (with
// an argument, so that a reference would be replaced) that receives each
// value said to be carried whole, and no shell command run.
TEST_F(Interp, ScriptLinesCarryAValueOnlyWhereItComesBackWhole) {
  const std::string touched = dir_.file("touched");
  const std::string shell = "x;!touch " + touched + " #";
  struct value_case {
    std::string value;
    bool sheet, xlib_sheet, symbol;
  };
  const std::vector<value_case> cases = {
      {"plain", true, true, true},
      {";", false, false, false},
      {shell, false, false, false},
      {"'" + shell + "'", true, true, true},
      {"\"" + shell + "\"", false, false, true},
      {"a';'b", true, true, true},
      {"a\";\"b", false, false, true},
      {"!x", true, true, true},
      {"#", true, true, true},
      {"$VAR1", false, false, false},
      {"a$arg2", false, false, false},
      {"$VAR", true, true, true},
      {"'", false, false, false},
      {"\"", false, false, false},
      {"it's", true, true, true},
      {"a\"b", true, true, true},
      {"'a'b", false, false, false},
      {"a b", false, false, false},
      {"a,b", false, false, false},
      {"", false, false, false},
      {"'two words'", true, true, true},
      {"\"a, b\"", true, true, true},
      {std::string(190, 'v'), false, false, false},
  };
  const std::string file = dir_.file("script.cmd");
  for (const auto& [split, name] : std::vector<std::pair<tm_interp_split_t, const char*>>{
           {tm_split_sheet_editor, "sheet editor"},
           {tm_split_xlib_sheet_editor, "Xlib sheet editor"},
           {tm_split_symbol_editor, "symbol editor"}}) {
    tm_interp_program_t reader = program;
    reader.split = split;
    tm_interp_register(&reader);
    for (const value_case& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.value);
      const std::string line = " MOVE N " + c.value + "  1.00 2.00 ";
      const bool expected = split == tm_split_symbol_editor       ? c.symbol
                            : split == tm_split_xlib_sheet_editor ? c.xlib_sheet
                                                                  : c.sheet;
      const bool carried = tm_interp_script_carries(line, {split}, {{2, "N"}, {3, c.value}});
      EXPECT_EQ(carried, expected);
      calls.clear();
      testsupport::write_file(file, line + "\n");
      run("DO " + file + " ARGTEXT");
      if (carried) {
        EXPECT_EQ(calls, std::vector<std::string>{"MOVE|N|" + c.value + "|1.00|2.00"});
        EXPECT_FALSE(testsupport::file_exists(touched));
      }
      std::filesystem::remove(touched);
    }
  }
  tm_interp_register(&program);
  // The value left out is told, naming it and its holder, and counted.
  tm_vext.num_errors = 0;
  tm_interp_script_property_refused("N", shell, "instance 12");
  tm_interp_script_symbol_refused("/lib/a b", "symbol 3");
  EXPECT_EQ(tm_vext.num_errors, 2);
  const std::string j = journal();
  EXPECT_NE(j.find("\n# !! Error : the script can not carry it whole, left out : property \"N\" "
                   "value \"" +
                   shell + "\" of instance 12 \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("\n# !! Error : the script can not carry it whole, left out : symbol "
                   "\"/lib/a b\" of symbol 3 \n"),
            std::string::npos)
      << j;
}

// A directory named as a command file opens but is none: it is refused as a
// file that cannot be opened (counted, the depth unchanged), never run as an
// empty file.
TEST_F(Interp, ADirectoryIsNoCommandFile) {
  run("DO " + dir_.path());
  EXPECT_EQ(tm_iext.do_ind, 0);
  EXPECT_EQ(tm_vext.num_errors, 1);
  const std::string j = journal();
  EXPECT_NE(j.find("# !!! Error : file not found : \"" + dir_.path() + "\" "), std::string::npos)
      << j;
  EXPECT_EQ(j.find("# End of DO "), std::string::npos) << j;
}

// Where the program asks for it, a co-process line longer than 198
// characters runs in pieces of at most 198, each ending after a ";", so that
// no command (and no name in it) is cut in two; a "!" command in a piece
// runs. A command longer than a record is refused, naming it, and the line
// goes on after it.
TEST_F(Interp, CoProcessLongLinesRunInPiecesWhereAsked) {
  tm_interp_program_t pieces = program;
  pieces.exec_long_line_pieces = true;
  tm_interp_register(&pieces);
  const std::string script = dir_.file("co.sh");
  std::string longline = "MOVE " + std::string(150, 'a') + ";MOVE " + std::string(150, 'b') + ";G";
  longline += "\n" + std::string(198, 'c') + "\n" + std::string(150, 'd') + ";!touch " +
              dir_.file("made") + "\nMOVE " + std::string(200, 'h') + ";G x\n";
  testsupport::write_file(script, "#!/bin/sh\nprintf '" + longline + "'\n", true);
  run("!" + script);
  tm_interp_register(&program);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "MOVE|" + std::string(150, 'a'));
  EXPECT_EQ(calls[1], "MOVE|" + std::string(150, 'b'));
  EXPECT_EQ(calls[2], "G");
  EXPECT_EQ(calls[3], "G|x");
  EXPECT_TRUE(testsupport::file_exists(dir_.file("made")));
  const std::string j = journal();
  EXPECT_NE(j.find("# \"" + std::string(150, 'c')), std::string::npos);
  EXPECT_NE(j.find("# !! Error : co-process line longer than 198 characters, not run \n"
                   "# !! \"MOVE " +
                   std::string(20, 'h')),
            std::string::npos)
      << j;
  EXPECT_EQ(tm_vext.num_errors, 1);
}

// A first character that starts no command: one debug line.
TEST_F(Interp, BadFirstCharacterIsOneDebugLine) {
  const std::string log = dir_.file("debug");
  tm_vext.debugfile = fopen(log.c_str(), "w");
  run("1abc");
  fclose(tm_vext.debugfile);
  tm_vext.debugfile = nullptr;
  EXPECT_NE(testsupport::read_file(log).find(" KV_PROCESS_COMMAND  : BAD First CHAR !! \n"),
            std::string::npos);
  EXPECT_NE(journal().find("#  !!! Unknown Command  ?? \n# \"1abc\" \n"), std::string::npos);
}

// The Xlib flavour's Ctrl+A ends the reading: the line in hand and the rest
// do not run, and the co-process, still running, is not waited for; PAUSE
// goes to the program's hook.
int pauses = 0;
int interrupt_after = 0;
bool interrupt_now() {
  return --interrupt_after == 0;
}
void count_pause() {
  ++pauses;
}

TEST_F(Interp, CtrlAEndsTheReadingWithoutWaitingForTheCoProcess) {
  tm_interp_program_t xl = program;
  xl.interrupt_pending = interrupt_now;
  xl.exec_interrupt_ends = true;
  xl.exec_pause = count_pause;
  tm_interp_register(&xl);
  // After its lines the co-process stays a minute, then leaves a mark: a
  // mark after the reading ended means the reading waited for its end.
  const std::string script = dir_.file("long.sh");
  const std::string mark = dir_.file("ran_to_its_end");
  testsupport::write_file(script,
                          "#!/bin/sh\necho G\necho PAUSE\necho 'MOVE 1'\nsleep 60\ntouch " +
                              testsupport::sh_word(mark) + "\n",
                          true);
  pauses = 0;
  interrupt_after = 3;
  run("!" + script);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "G");
  EXPECT_EQ(pauses, 1);
  EXPECT_FALSE(testsupport::file_exists(mark));
  EXPECT_NE(journal().find("# End of Exec "), std::string::npos);
  tm_interp_register(&program);
}

// Whole redraws owed while lines run one after another. The pages of this
// program are numbers; DRAW n redraws page n whole, MARK n draws a mark of
// its own into page n, COVER n... draws a mark on top of each page n, one
// after another (each mark names the page current when COVER began), ASK n
// reads page n, WAIT runs the words after it as a line
// from the user while the program waits. Each drawing is recorded with the
// page that is current while it draws.
int current_page = 0;
tm_interp_program_t paged;

void keep_page(tm_drawing_state_t* state) {
  state->page = current_page;
  state->numpage = current_page;
}

void restore_page(const tm_drawing_state_t& state) {
  current_page = state.numpage;
}

void draw_page(long page) {
  calls.push_back("drawn " + std::to_string(page) + " on " + std::to_string(current_page));
}

int page_word(INTEGER16 n, const tm_string_record_t* kw) {
  return n > 1 ? atoi(std::string(kw[1].char_, static_cast<size_t>(kw[1].len)).c_str()) : 0;
}

void draw_cmd(INTEGER16* n, tm_string_record_t* kw) {
  current_page = page_word(*n, kw);
  if (!tm_interp_owe_redraw(draw_page, current_page)) draw_page(current_page);
}

void mark_cmd(INTEGER16* n, tm_string_record_t* kw) {
  current_page = page_word(*n, kw);
  if (tm_interp_before_drawing(current_page))
    calls.push_back("mark " + std::to_string(current_page));
}

void cover_cmd(INTEGER16* n, tm_string_record_t* kw) {
  std::vector<int> pages;
  for (int i = 1; i < *n; ++i) pages.push_back(page_word(2, kw + i - 1));
  tm_interp_draw_on_top([pages] {
    const int from = current_page;
    for (const int page : pages) {
      current_page = page;
      if (tm_interp_before_drawing(page))
        calls.push_back("cover " + std::to_string(page) + " from " + std::to_string(from));
    }
  });
}

void ask_cmd(INTEGER16* n, tm_string_record_t* kw) {
  tm_interp_draw_owed_page(page_word(*n, kw));
  calls.push_back("asked " + std::to_string(page_word(*n, kw)));
}

void wait_cmd(INTEGER16* n, tm_string_record_t* kw) {
  const tm_interp_wait_scope waiting;
  std::string text;
  for (int i = 1; i < *n; ++i) text += std::string(kw[i].char_, kw[i].len) + " ";
  tm_string_record_t line = {};
  tm_copy_const(text.c_str(), &line);
  tm_interp_process_command(&line, top_arg, top_var);
}

const tm_command_t paged_commands[] = {
    {"ASK", 0, nullptr, nullptr, nullptr, ask_cmd, nullptr, "ASK", 1},
    {"COVER", 0, nullptr, nullptr, nullptr, cover_cmd, nullptr, "COVER", 1},
    {"DO", 2, nullptr, nullptr, nullptr, tm_interp_do_cmd, nullptr, "DO", 1},
    {"DRAW", 0, nullptr, nullptr, nullptr, draw_cmd, nullptr, "DRAW", 1},
    {"MARK", 0, nullptr, nullptr, nullptr, mark_cmd, nullptr, "MARK", 1},
    {"READ", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_readln_cmd, "READln", 1},
    {"SYST", 0, nullptr, nullptr, nullptr, tm_interp_system_cmd, nullptr, "SYSTem", 1},
    {"WAIT", 0, nullptr, nullptr, nullptr, wait_cmd, nullptr, "WAIT", 1},
};

TEST_F(Interp, RedrawsOwedWhileLinesRunAreDrawnOnceWhenTheProgramWaits) {
  paged = program;
  paged.commands = paged_commands;
  paged.ncommands = static_cast<int>(sizeof paged_commands / sizeof paged_commands[0]);
  paged.keep_drawing = keep_page;
  paged.restore_drawing = restore_page;
  paged.after_command = nullptr;
  tm_interp_register(&paged);
  const auto file = [&](const std::string& name, const std::string& text) {
    testsupport::write_file(dir_.file(name), text);
    return dir_.file(name);
  };
  const struct {
    const char* what;
    std::string line;
    std::vector<std::string> drawn;
  } cases[] = {
      {"a line from the user draws at once", "DRAW 1; DRAW 2", {"drawn 1 on 1", "drawn 2 on 2"}},
      // Each page once, after the file, on its own page, the last asked
      // last; the page current at the end stays current.
      {"a command file draws each page once at its end",
       "DO " + file("a.cmd", "DRAW 1\nDRAW 2\nDRAW 1\nDRAW 3\nDRAW 1\nMARK 4\n"),
       {"mark 4", "drawn 2 on 2", "drawn 3 on 3", "drawn 1 on 1"}},
      {"a nested file draws at the end of the outermost one",
       "DO " + file("outer.cmd", "DO " + file("inner.cmd", "DRAW 1\n") + "\nMARK 2\n"),
       {"mark 2", "drawn 1 on 1"}},
      // Drawing into an owed page has the page drawn first; drawing that
      // its redraw covers is left out; a read draws the page it reads.
      {"a mark of its own draws the owed page first",
       "DO " + file("b.cmd", "DRAW 1\nMARK 1\nDRAW 1\n"),
       {"drawn 1 on 1", "mark 1", "drawn 1 on 1"}},
      // Drawing on top of an owed page is drawn after it, in its order,
      // into that page alone, in the state it began in; drawing on top
      // before the page's last whole redraw is not drawn.
      {"a mark on top waits for the owed page",
       "DO " + file("c.cmd", "DRAW 1\nCOVER 1\nCOVER 2\nCOVER 1\n"),
       {"cover 2 from 1", "drawn 1 on 1", "cover 1 from 1", "cover 1 from 2"}},
      {"a mark on top before the last whole redraw is not drawn",
       "DO " + file("c2.cmd", "DRAW 1\nCOVER 1\nDRAW 1\nCOVER 1\nDRAW 2\n"),
       {"drawn 1 on 1", "cover 1 from 1", "drawn 2 on 2"}},
      {"a mark on top of two pages goes again into each owed one alone",
       "DO " + file("c3.cmd", "DRAW 1\nDRAW 3\nCOVER 1 2 3\nMARK 4\n"),
       {"cover 2 from 3", "mark 4", "drawn 1 on 1", "cover 1 from 3", "drawn 3 on 3",
        "cover 3 from 3"}},
      {"a mark on top is drawn before the page is read or marked",
       "DO " + file("c4.cmd", "DRAW 1\nCOVER 1\nASK 1\nDRAW 2\nCOVER 2\nMARK 2\n"),
       {"drawn 1 on 1", "cover 1 from 1", "asked 1", "drawn 2 on 2", "cover 2 from 2", "mark 2"}},
      {"a read draws the page it reads",
       "DO " + file("d.cmd", "DRAW 1\nDRAW 2\nASK 1\n"),
       {"drawn 1 on 1", "asked 1", "drawn 2 on 2"}},
      // The points at which the program waits draw what is owed, and a
      // line from the user while it waits draws at once.
      {"READln waits",
       "DO " + file("e.cmd", "DRAW 1\nREADln $VAR1 prompt\nDRAW 1\n"),
       {"drawn 1 on 1", "drawn 1 on 1"}},
      {"SYSTem waits",
       "DO " + file("f.cmd", "DRAW 1\nSYSTem true\nDRAW 1\n"),
       {"drawn 1 on 1", "drawn 1 on 1"}},
      {"a line given while the program waits draws at once",
       "DO " + file("g.cmd", "DRAW 1\nWAIT DRAW 2\nDRAW 1\n"),
       {"drawn 1 on 1", "drawn 2 on 2", "drawn 1 on 1"}},
  };
  for (const auto& c : cases) {
    calls.clear();
    current_page = 0;
    run(c.line);
    EXPECT_EQ(calls, c.drawn) << c.what;
  }
  // A co-process's lines are drawn at its end, and its PAUSE line shows the
  // pages as they stand.
  const std::string script = file("co.sh", "#!/bin/sh\necho 'DRAW 1'\necho PAUSE\necho 'DRAW 2'\n");
  chmod(script.c_str(), 0755);
  paged.exec_pause = count_pause;
  calls.clear();
  pauses = 0;
  run("!" + script);
  EXPECT_EQ(calls, (std::vector<std::string>{"drawn 1 on 1", "drawn 2 on 2"}));
  EXPECT_EQ(pauses, 1);
  tm_interp_register(&program);
}

TEST_F(Interp, CoProcessesNestTenDeep) {
  const std::string script = dir_.file("rec.sh");
  testsupport::write_file(script, "#!/bin/sh\necho G\necho '!" + script + "'\n", true);
  run("!" + script);
  EXPECT_EQ(calls.size(), 10u);
  EXPECT_EQ(tm_iext.exec_ind, 0);
  EXPECT_EQ(tm_vext.num_errors, 1);
  EXPECT_NE(journal().find("# !!! Error : too many level of Exec : "), std::string::npos);
}

// "$VELUMORA" at the start of a co-process line names the install root as
// one shell word, whatever the root holds; only the exact upper-case word
// is replaced.
TEST_F(Interp, InstallRootOfACoProcessIsOneShellWord) {
  for (const std::string& root :
       std::vector<std::string>{dir_.file("plain"), dir_.file("ro ot"), dir_.file("it's $x")}) {
    std::filesystem::create_directories(root + "/bin");
    testsupport::write_file(root + "/bin/co.sh", "#!/bin/sh\necho \"MOVE $1\"\n", true);
    ASSERT_EQ(setenv("VELUMORA", root.c_str(), 1), 0);
    calls.clear();
    run("!$VELUMORA/bin/co.sh word");
    ASSERT_EQ(calls.size(), 1u) << root << "\n" << journal();
    EXPECT_EQ(calls[0], "MOVE|word");
  }
  calls.clear();
  run("!$velumora/bin/co.sh word");
  EXPECT_TRUE(calls.empty());
  unsetenv("VELUMORA");
}

// An install root longer than the 99 characters it is taken with would name
// another directory once cut: neither a co-process nor a help file is taken
// from there. A root of 99 characters is used whole.
TEST_F(Interp, AnInstallRootTooLongForItsRecordNamesNoOtherDirectory) {
  const std::string base = dir_.path() + "/";
  const std::string root = base + std::string(120 - base.size(), 'r');
  const std::string cut = root.substr(0, 99);
  for (const std::string& d : {root, cut}) {
    const std::string from = d == root ? "whole" : "cut";
    std::filesystem::create_directories(d + "/bin");
    testsupport::write_file(d + "/bin/co.sh", "#!/bin/sh\necho \"MOVE " + from + "\"\n", true);
    std::filesystem::create_directories(d + "/kolv/help");
    testsupport::write_file(d + "/kolv/help/list_commands", "help of the " + from + " root\n");
  }
  ASSERT_EQ(setenv("VELUMORA", root.c_str(), 1), 0);
  calls.clear();
  size_t before = journal().size();
  run("!$VELUMORA/bin/co.sh");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(journal().substr(before),
            "# \"!$VELUMORA/bin/co.sh\" \n"
            "# !!! Error : install root $VELUMORA longer than 99 characters, not run \n"
            "# !!!  \"$VELUMORA/bin/co.sh\" \n");
  EXPECT_EQ(tm_vext.num_errors, 1);
  before = journal().size();
  run("HELp");
  EXPECT_EQ(journal().substr(before),
            "# \"HELp\" \n# HELp \n# !! Error :  List of commands for Help not found ? \n"
            "# !! : \"$VELUMORA/kolv/help/list_commands\" \n");

  ASSERT_EQ(setenv("VELUMORA", cut.c_str(), 1), 0);
  run("!$VELUMORA/bin/co.sh");
  EXPECT_EQ(calls, std::vector<std::string>{"MOVE|cut"});
  before = journal().size();
  run("HELp");
  EXPECT_EQ(journal().substr(before), "# \"HELp\" \n# \"help of the cut root\" \n HELp \n");
  unsetenv("VELUMORA");
}

// A program started without a shell gets each argument unchanged; its
// output lines run as commands; a command line over 508 characters (as one
// shell line, words quoted) starts nothing.
TEST_F(Interp, CoProcessWithoutAShellKeepsEveryArgument) {
  const std::string script = dir_.file("args.sh");
  testsupport::write_file(script,
                          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >>" +
                              dir_.file("args") + "; done\necho G\n",
                          true);
  const std::string odd = "a; $(touch " + dir_.file("bad") + ") `x` \"q\" 'r'";
  const char* argv[] = {script.c_str(), odd.c_str(), "", "'x", nullptr};
  tm_interp_exec_argv(argv);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "G");
  EXPECT_EQ(testsupport::read_file(dir_.file("args")), odd + "\n\n'x\n");
  EXPECT_FALSE(testsupport::file_exists(dir_.file("bad")));
  EXPECT_EQ(tm_shell_word("it's"), "'it'\\''s'");

  const std::string big(520, 'b');
  const char* too_long[] = {script.c_str(), big.c_str(), nullptr};
  tm_interp_exec_argv(too_long);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(testsupport::read_file(dir_.file("args")), odd + "\n\n'x\n");
}

TEST_F(Interp, RequestPipeWithoutReaderIsNotReady) {
  INTEGER32 fd = -10;
  EXPECT_FALSE(tm_request_send(dir_.path().c_str(), "run ", &fd, "test"));
  EXPECT_EQ(fd, -1);
  // A plain file under the pipe's name is refused as well.
  testsupport::write_file(dir_.file(tm_request_fifo_name), "");
  EXPECT_FALSE(tm_request_send(dir_.path().c_str(), "run ", &fd, "test"));
  EXPECT_EQ(testsupport::read_file(dir_.file(tm_request_fifo_name)), "");
}

// The journal of the start-up: opened empty in the directory given; where it
// cannot be opened, one more error and the program's message, then the end
// of the process only when the program asks for the fatal status.
// SHOw FILe refuses the journal by whatever name reaches it (the same file),
// and shows any other file.
TEST_F(Interp, ShowFileRefusesTheJournalByAnyName) {
  tm_copy_const(journal_.c_str(), &tm_vext.cursessname);
  testsupport::write_file(dir_.file("notes"), "a note\n");
  const std::string base = dir_.path().substr(dir_.path().rfind('/') + 1);
  ASSERT_EQ(symlink(journal_.c_str(), dir_.file("link").c_str()), 0);
  ASSERT_EQ(link(journal_.c_str(), dir_.file("hard").c_str()), 0);
  struct Case {
    std::string name;
    bool shown;
  };
  const Case cases[] = {
      {journal_, false},
      {dir_.path() + "/../" + base + "/journal", false},
      {dir_.path() + "//./journal", false},
      {dir_.file("link"), false},
      {dir_.file("hard"), false},
      {dir_.file("notes"), true},
  };
  for (const Case& c : cases) {
    const size_t before = journal().size();
    const std::string line = "SHOw FILe " + c.name;
    run(line);
    const std::string said = journal().substr(before);
    const std::string typed = "# \"" + line + "\" \n";
    if (c.shown)
      EXPECT_EQ(said, typed + "# \"a note\" \n " + line + " \n");
    else
      EXPECT_EQ(said, typed + "# " + line + " \n# !! Error : File not found  or Invalid ? \n");
  }
  tm_vext.cursessname = {};
}

TEST(InterpJournal, OpensEmptyInTheDirectoryOrSaysWhyNot) {
  testsupport::TempDir dir;
  const std::string journal = dir.file("current_session");
  testsupport::write_file(journal, "the last session\n");
  auto record = [](const std::string& text) {
    tm_string_record_t r = {};
    tm_copy_const(text.c_str(), &r);
    return r;
  };
  FILE* const kept = tm_vext.cursessfile;
  tm_vext.num_errors = 0;
  const tm_string_record_t here = record(dir.path());
  ASSERT_TRUE(tm_interp_open_journal(&here, {'W', "!!!", false, true, 19, status}));
  EXPECT_EQ(std::string(tm_vext.cursessname.char_, tm_vext.cursessname.len), journal);
  fputs("# new\n", tm_vext.cursessfile);
  fclose(tm_vext.cursessfile);
  EXPECT_EQ(testsupport::read_file(journal), "# new\n");
  EXPECT_EQ(tm_vext.num_errors, 0);

  tm_vext.cursessfile = nullptr;
  const tm_string_record_t missing = record(dir.file("none"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tm_interp_open_journal(&missing, {'w', "!!", false, false, 0, nullptr}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "!! ( INITIALIZE ) impossible to open current_session_file  : \"" + dir.file("none") +
                "/current_session\" \n?? \"" + dir.file("none") +
                "/current_session\" : No such file or directory \n");
  EXPECT_EQ(tm_vext.num_errors, 1);
  EXPECT_EQ(tm_vext.cursessfile, nullptr);
  EXPECT_EXIT(tm_interp_open_journal(&missing, {'w', "!!!", true, true, 19, status}),
              testing::KilledBySignal(SIGABRT), "");
  tm_vext.cursessfile = kept;
  tm_vext.num_errors = 0;
}

// The start-up command file's line is " DO ", its name and its arguments,
// journalled as the program's lines are; it runs as those words, each one
// whole: a name holding blanks or a ";" is one name. The last lines of a
// run count errors and warnings in the singular up to one.
std::string start_line;
void keep_line(tm_string_record_t* line, tm_string_record_t* args, tm_string_record_t* vars) {
  start_line.assign(line->char_, static_cast<size_t>(line->len));
  tm_interp_process_command(line, args, vars);
}

TEST_F(Interp, StartFileLineAndSummary) {
  tm_array_param_t args;
  tm_array_param_t vars;
  tm_interp_empty_params(args);
  tm_interp_empty_params(vars);
  tm_copy_const("a1", &args[0]);
  tm_copy_const("b2", &args[1]);
  tm_string_record_t file = {};
  start_line = "none";
  tm_interp_run_start_file(&file, 2, args, vars, keep_line);
  EXPECT_EQ(start_line, "none");
  const std::string name = dir_.file("my k;G y.cmd");
  testsupport::write_file(name, "MOVE $ARG1 $ARG2\n");
  testsupport::write_file(dir_.file("my"), "G my\n");
  tm_copy_const(name.c_str(), &file);
  tm_interp_run_start_file(&file, 2, args, vars, keep_line);
  EXPECT_EQ(start_line, " DO " + name + " a1 b2 ");
  tm_interp_run_start_file(&file, 0, args, vars, keep_line);
  EXPECT_EQ(start_line, " DO " + name + " ");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "MOVE|a1|b2");
  EXPECT_EQ(calls[1], "MOVE");
  EXPECT_NE(journal().find("# \" DO " + name + " a1 b2 \" \n# DO " + name + " a1 b2 \n"),
            std::string::npos)
      << journal();
  // The next line is split into its words again.
  run("MOVE p q");
  EXPECT_EQ(calls.back(), "MOVE|p|q");

  testing::internal::CaptureStdout();
  tm_interp_print_summary("KOLV", 1, 1);
  tm_interp_print_summary("FULN", 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n -- KOLV  Execution complete...1 error, 1 warning --\n"
            "\n -- FULN  Execution complete...2 errors, 0 warning --\n");
}

// A log is opened from empty; a log that cannot be opened (a missing
// directory, a symbolic link at its name) ends the process with a failing
// status, or with the fatal status the program asks for, and leaves the
// link's target as it was; so does a missing directory argument.
TEST(InterpStart, LogsAndTheDirectoryArgument) {
  testsupport::TempDir dir;
  const std::string log = dir.file("debug_x");
  testsupport::write_file(log, "the last run\n");
  const tm_interp_log_t how = {"x_root", "debugfile_name", 0};
  FILE* f = tm_interp_open_log(log, nullptr, how);
  ASSERT_NE(f, nullptr);
  fputs("new\n", f);
  fclose(f);
  EXPECT_EQ(testsupport::read_file(log), "new\n");

  const std::string target = dir.file("target");
  testsupport::write_file(target, "kept\n");
  ASSERT_EQ(symlink(target.c_str(), dir.file("debug_link").c_str()), 0);
  for (const std::string& bad : {dir.file("none/debug_x"), dir.file("debug_link")}) {
    EXPECT_EXIT(tm_interp_open_log(bad, nullptr, how), testing::ExitedWithCode(1), "") << bad;
    tm_interp_log_t fatal = how;
    fatal.create_fatal = 19;
    EXPECT_EXIT(tm_interp_open_log(bad, nullptr, fatal), testing::KilledBySignal(SIGABRT), "")
        << bad;
  }
  EXPECT_EQ(testsupport::read_file(target), "kept\n");

  static const char* empty_dir[] = {"x", ""};
  tm_store_arg(2, empty_dir);
  tm_string_record_t got = {};
  EXPECT_EXIT(tm_interp_root_directory(&got, status, "no dir\n"), testing::ExitedWithCode(1), "");
  static const char* two_args[] = {"x", "sheet"};
  tm_store_arg(2, two_args);
  tm_interp_root_directory(&got, status, "no dir\n");
  EXPECT_EQ(std::string(got.char_, static_cast<size_t>(got.len)), "sheet");
}

// A command that would pass the 30000 objects of a design, or that finds no
// memory on the way, is refused whole: two lines and one error, every change
// it made taken back (the objects it created deleted, the selection
// undone, the object it reopened closed again, the base point back),
// nothing of it to redo, and the session goes on: the next line of a
// command file runs.
TEST_F(Interp, ACommandPastACapacityOrWithoutMemoryIsRefusedWhole) {
  tm_interp_program_t hooked = program;
  hooked.step_taken_back = [](tm_undo_objet_rec_t*) { ++steps_taken_back; };
  hooked.taken_back = [] { ++take_backs; };
  tm_interp_register(&hooked);
  FILE* const journal_file = tm_vext.cursessfile;
  tmdesign::fresh_toolkit(1);
  tm_vext.cursessfile = journal_file;
  const INTEGER16 main = tmdesign::make_open(tm_type_main, {0, 0}, tm_main);
  tmdesign::leaf(tm_type_vertex_2d);
  tmdesign::close_obj(main);
  tm_undo_init(1);
  tm_vext.num_errors = 0;
  tm_vext.base_point = {5, 6};
  const std::string refused =
      "# !! Error : FILL refused : the design has reached its 30000 objects ? \n"
      "# !! nothing of the command is kept : save the design and open it again to go on \n";
  const std::string no_memory =
      "# !! Error : GROW refused : out of memory ? \n"
      "# !! nothing of the command is kept : save the design and start again \n";
  struct Case {
    const char* what;
    std::string line;
    std::string told;
  };
  testsupport::write_file(dir_.file("fills.cmd"), "FILL\nMOVE a\nGROW\n");
  const std::vector<Case> cases = {
      {"without memory", "GROW", no_memory},
      {"past the capacity", "FILL", refused},
      {"in a command file, line by line", "DO " + dir_.file("fills.cmd"),
       "# DO " + dir_.file("fills.cmd") + " \n# \"FILL\" \n" + refused +
           "# \"MOVE a\" \n# \"GROW\" \n" +
           std::regex_replace(refused, std::regex("FILL"), "GROW") + "# End of DO \n"},
  };
  int errors = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = journal();
    steps_taken_back = take_backs = 0;
    calls.clear();
    run(c.line);
    const std::string j = journal().substr(before.size());
    EXPECT_EQ(j.substr(j.find('\n') + 1), c.told);
    const int refusals = testsupport::count(c.told, "refused");
    errors += refusals;
    EXPECT_EQ(tm_vext.num_errors, errors);
    EXPECT_EQ(take_backs, refusals);
    EXPECT_EQ(steps_taken_back, refusals);
    // Objects 3 on are the refused commands' own: all deleted, none open.
    for (INTEGER16 id = 3; id <= tmdesign::header().object_id_max; ++id)
      ASSERT_EQ(tmdesign::obj(id)->status, tm_status_deleted) << id;
    EXPECT_EQ(tmdesign::obj(1)->status, 0);
    EXPECT_EQ(tmdesign::obj(2)->status, 0);
    EXPECT_EQ(tm_vext.open_obj_id, 0);
    EXPECT_EQ(tm_vext.cur_obj_level, 0);
    EXPECT_EQ(tm_vext.base_point.x, 5);
    EXPECT_EQ(tm_iext.do_ind, 0);
    bool ok = true;
    tm_redo_restore_one_step(&ok);
    EXPECT_FALSE(ok);
  }
  EXPECT_EQ(calls, std::vector<std::string>{"MOVE|a"});
  EXPECT_EQ(tmdesign::header().object_id_max, 30000);
  tm_interp_register(&program);
}

}  // namespace
