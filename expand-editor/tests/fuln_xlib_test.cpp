// The expand editor's Xlib flavour as a user runs it: under a private Xvfb,
// in a session of its own. The command files of the Motif program's tests,
// run on both flavours over copies of one hierarchy, write the same flat
// design (read back by the flat design reader) and the same journal where
// the two flavours agree; start-up and closing; the pop-up menus, keys,
// typing and the viewport steps driven by xdotool, each action waited for
// through the journal or the debug log.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fuln_designs.h"
#include "testsupport.h"

namespace {

using namespace fufix;
using testsupport::read_file;
using testsupport::write_file;
namespace fs = std::filesystem;

const std::string src = VELUMORA_SOURCE_DIR;
const std::string fixtures = src + "/expand-editor/tests/fixtures";

std::string motif_fuln() {
  return testsupport::built_program("expand-editor/fuln");
}
std::string xlib_fuln() {
  return testsupport::built_program("xlib/fuln");
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The lines of a journal in which the flavours differ by design: the
// banner lines, and QUIT's echo (" QUIT  " in the Motif flavour, " QUIT "
// here).
std::string comparable(std::string journal) {
  std::istringstream in(journal);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("# FULN  version 2.02", 0) == 0 || line.rfind("######", 0) == 0) continue;
    if (line == " QUIT  ") line = " QUIT ";
    out += line + "\n";
  }
  return out;
}

class FulnXlib : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    root_ = dir_.path() + "/root";
    fs::create_directories(root_ + "/fuln");
  }

  testsupport::RunOptions options(const std::string& cwd) const {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = root_;
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.cwd = cwd;
    o.timeout_seconds = 120;
    return o;
  }

  testsupport::RunResult start(const std::string& program, const std::string& cwd,
                               const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, options(cwd));
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"fuln-xlib-test"};
  std::string root_;
};

// ---------------------------------------------------------------------------
// The Motif tests' command files on both flavours.

// The library of the view case: the and2 symbol drawn by the symbol editor.
void add_and2(const std::string& base) {
  fs::create_directories(base + "/lib/and2");
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    write_file(base + "/lib/and2/" + f, read_file(src + "/sheet-editor/tests/fixtures/and2/" + f));
}

std::string settings_lines() {
  std::string s;
  for (const char* line : settings) s += std::string(line) + "\n";
  return s;
}

struct Case {
  const char* name;
  // Builds the hierarchy under the directory and writes the command file
  // there; answers the program's arguments and the sheet directory.
  std::function<std::vector<std::string>(const std::string& base)> prepare;
  const char* sheet;
};

const Case cases[] = {
    {"run",
     [](const std::string& base) {
       build(base);
       write_file(base + "/run.cmd", "RUN\n" + settings_lines() +
                                         "ASSIgn $VAR1 fuln\nRUN\nGR ON\nSHOw LINk\nLIST OBJ\n"
                                         "TIMe STEp 0.2\nGENerate DATa ON\nRUN\nQUIT\n");
       return std::vector<std::string>{"top", "run.cmd"};
     },
     "top"},
    {"session",
     [](const std::string& base) {
       build(base);
       write_file(base + "/session.cmd",
                  settings_lines() + "RUN\n" + read_file(fixtures + "/session.cmd"));
       write_file(base + "/coproc.sh", read_file(fixtures + "/coproc.sh"));
       return std::vector<std::string>{"top", "session.cmd", "lib"};
     },
     "top"},
    {"view",
     [](const std::string& base) {
       build(base);
       add_and2(base);
       write_file(base + "/view.cmd", read_file(fixtures + "/view.cmd"));
       return std::vector<std::string>{"top", "view.cmd", base + "/lib"};
     },
     "top"},
    {"three levels",
     [](const std::string& base) {
       build_three_levels(base);
       std::string cmd = settings_lines() + "RUN\nVIEW DOWN U1\nVIEW DOWN X3\n" +
                         "STATUS OBJECT EDIT 74\nSELECT PIN EDIT I1 A\n" +
                         "SELECT PROPERTY EDIT NET A\nVIEW DOWN I1\nVIEW UP\nVIEW UP\n" +
                         "VIEW DOWN U2\nVIEW ALL CONTEXT\nVIEW ALL EDIT\nVIEW UP\nSMASH ON\n" +
                         "SELECT PROPERTY EDIT INST U*\nCHANGE PROPERTY SWITCHES NOVISIBLE\n" +
                         "STATUS PROPERTY EDIT\nRUN\nQUIT\n";
       write_file(base + "/down.cmd", cmd);
       return std::vector<std::string>{"top", "down.cmd"};
     },
     "top"},
};

// What a run leaves: the flat design, its primitive instances as the flat
// design reader gives them, the journal (paths masked).
struct Outcome {
  std::string design, instances, journal;
};

Outcome outcome(const std::string& base, const std::string& sheet) {
  return {read_file(base + "/" + sheet + "/design_fu"), read_instances(base + "/" + sheet),
          comparable(replace_all(read_file(base + "/" + sheet + "/current_session"), base, "@"))};
}

// The Motif journal ends at QUIT, which ends that program at once; here the
// rest of the command file still runs. Each case's QUIT is its last line.
void expect_same_journal(const std::string& xlib, const std::string& motif) {
  ASSERT_GE(xlib.size(), motif.size()) << xlib;
  EXPECT_EQ(xlib.substr(0, motif.size()), motif);
  EXPECT_EQ(xlib.substr(motif.size()), "# End of DO \n");
}

TEST_F(FulnXlib, CommandFilesOfTheMotifTestsWriteTheSameDesignAndJournal) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flavours run in the same directory (the flat design holds its
    // paths), each on a hierarchy written afresh.
    const std::string base = dir_.path() + "/case";
    fs::create_directories(base);
    const std::vector<std::string> args = c.prepare(base);
    auto m = start(motif_fuln(), base, args);
    EXPECT_EQ(m.signal, SIGKILL) << m.out << m.err;
    const Outcome om = outcome(base, c.sheet);
    fs::remove_all(base);
    fs::create_directories(base);
    c.prepare(base);
    auto x = start(xlib_fuln(), base, args);
    EXPECT_EQ(x.exit_code, 0) << x.out << x.err;
    EXPECT_EQ(x.signal, 0) << x.out << x.err;
    const Outcome ox = outcome(base, c.sheet);
    fs::remove_all(base);
    ASSERT_GT(om.design.size(), 68u) << m.out;
    ASSERT_EQ(ox.design.size(), om.design.size()) << x.out;
    EXPECT_EQ(ox.design.substr(6), om.design.substr(6));  // the date at the head may differ
    EXPECT_NE(ox.instances, "");
    EXPECT_EQ(ox.instances, om.instances);
    expect_same_journal(ox.journal, om.journal);
    EXPECT_NE(x.out.find(" -- FULN  Execution complete..."), std::string::npos) << x.out;
  }
}

// Area and name selection on a sheet the sheet editor drew.
TEST_F(FulnXlib, SelectionOnASheetDrawnByKolv) {
  std::string journal[2];
  for (int k = 0; k < 2; ++k) {
    const std::string base = dir_.path() + "/sel";
    fs::remove_all(base);
    add_and2(base);
    fs::create_directories(base + "/flat");
    write_file(base + "/draw.cmd",
               "ACTivate SYMbol lib/and2\nINStantiate SYMbol 1 1\nINStantiate SYMbol 2 1\n"
               "NET STArt 0.5 1.1\nNET CONtinue 0.9 1.1\nNET STArt 0.5 2.1\n"
               "NET CONtinue 0.9 2.1\nNET CONtinue 0.9 2.5\nBYE\n");
    testsupport::RunOptions o = options(base);
    o.env["TMPDIR"] = base;
    auto kv =
        testsupport::run({testsupport::built_program("sheet-editor/kolv"), "flat", "draw.cmd"}, o);
    ASSERT_TRUE(testsupport::file_exists(base + "/flat/sheet.tm")) << kv.out << kv.err;
    write_file(base + "/select.cmd", read_file(fixtures + "/select.cmd"));
    auto r = start(k == 0 ? motif_fuln() : xlib_fuln(), base, {"flat", "select.cmd"});
    journal[k] = comparable(replace_all(read_file(base + "/flat/current_session"), base, "@"));
  }
  EXPECT_NE(journal[1].find(" STAtus OBJect"), std::string::npos) << journal[1];
  expect_same_journal(journal[1], journal[0]);
}

// ---------------------------------------------------------------------------
// Start-up and closing.

TEST_F(FulnXlib, StartKeepsTheLastExpansionAndClosesEveryFileOnce) {
  build(dir_.path());
  add_and2(dir_.path());
  const std::string top = dir_.file("top");
  write_file(top + "/design_fu", "the last RUN");
  write_file(dir_.file("look.cmd"),
             "VIEW SHEET CONTEXT lib/blk\nACTIVATE SYMBOL lib/and2\nVIEW SHEET CONTEXT lib/blk\n"
             "QUIT\nVIEW ALL\n");
  auto r = start(xlib_fuln(), dir_.path(), {"top", "look.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(read_file(top + "/design_fu"), "the last RUN");
  const std::string j = read_file(top + "/current_session");
  // QUIT only ends the run: the rest of the command file still runs.
  EXPECT_NE(j.find(" QUIT \n# \"VIEW ALL\" \n VIEw ALL"), std::string::npos) << j;
  // The top sheet, the viewed sheet and the symbol: each slot closed once.
  const std::string d = read_file(top + "/debug_fuln");
  for (int slot = 1; slot <= 3; ++slot)
    EXPECT_EQ(count(d, " tm_file_close : start: sfile_index :" + std::to_string(slot) + "\n"), 1u)
        << "slot " << slot << "\n"
        << d.substr(d.size() > 3000 ? d.size() - 3000 : 0);
  EXPECT_NE(r.out.find(" -- FULN  Execution complete...0 error, 0 warning --"), std::string::npos)
      << r.out;
  // The initial command file's arguments: the third word, empty, stops them.
  write_file(dir_.file("args.cmd"), "SEARCH $ARG1$ARG2$ARG3\nQUIT\n");
  start(xlib_fuln(), dir_.path(), {"top", "args.cmd", "a", "b", "", "c"});
  EXPECT_NE(read_file(top + "/current_session").find(" SEArch ab "), std::string::npos)
      << read_file(top + "/current_session");
}

TEST_F(FulnXlib, FailuresAtStart) {
  // A directory without a sheet: the window opens and closes, one error.
  fs::create_directories(dir_.file("empty"));
  auto r = start(xlib_fuln(), dir_.path(), {"empty"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("!! error : No sheet Found : \"empty\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" -- FULN  Execution complete...1 error, 0 warning --"), std::string::npos)
      << r.out;
  EXPECT_TRUE(testsupport::file_exists(dir_.file("empty/design_fu")));
  // No directory, an empty one and a debug log that cannot be made: status 1.
  auto none = start(xlib_fuln(), dir_.path(), {"nowhere"});
  EXPECT_EQ(none.exit_code, 1) << none.out;
  auto blank = start(xlib_fuln(), dir_.path(), {""});
  EXPECT_EQ(blank.exit_code, 1) << blank.out;
  fs::create_directories(dir_.file("nolog/debug_fuln"));
  auto nolog = start(xlib_fuln(), dir_.path(), {"nolog"});
  EXPECT_EQ(nolog.exit_code, 1) << nolog.out;
  EXPECT_NE(nolog.out.find("!!! ( fuln_root ) impossible to open debugfile_name  : \"nolog/"
                           "debug_fuln\" \n"),
            std::string::npos)
      << nolog.out;
}

// The command language of this flavour: the pop-up menu commands, READln
// and ASSIgn of a bad variable, the keyword rule of a few commands.
TEST_F(FulnXlib, MenuCommandsAndVariables) {
  build(dir_.path());
  write_file(dir_.file("menu.cmd"),
             "STAtus MENu 4\nSTAtus MENu 4 5\nSTAtus MENu 4 5 1\nSTAtus MENu 3 1 2\n"
             "STAtus MENu 2 4 1\nSTAtus MENu 13\nSTAtus MENu 1 2 3 4\n"
             "DEFine MENu Item \"NEW\" 5\nDEFine MENu Action \"GO\" \"SEARCH go\" 5 1\n"
             "DEFine MENu Action \"PLAIN\" SEARCH 5 2\nSTAtus MENu 5\nSTAtus MENu 5 1\n"
             "STAtus MENu 5 2\nDEFine MENu Item \"NINETEEN_CHARS_LON\" 6\n"
             "DEFine MENu Item \"NINETEEN_CHARS_LON\" 6 1\nSTAtus MENu 6 1\n"
             "DEFine MENu X a 1\nDEFine MENu Action a 1\nDEFine MENu Item a 0\n"
             "DEFine MENu Item a 1x\n$PMENU menu.out\n"
             "ASSIgn $VAR3 top\nSEARCH $VAR3\nASSIgn $VAR2x y\nREADln $VAR2x y z\n"
             "READln $VAR31 y z\nREADln $VAR4 y z\nSEARCH $VAR4\n"
             "G\nGI\nPRIM CELL\nLIST\nLIST OBJ X\nBYE ; SEARCH after\nSEARCH last\n");
  auto r = start(xlib_fuln(), dir_.path(), {"top", "menu.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(dir_.file("top/current_session"));
  for (const char* want : {
           " STAtus MENu 4 \n# text : \"ADVANCE\" \n",
           " STAtus MENu 4 5 \n# text : \"PAGE \" \n",
           " STAtus MENu 4 5 1 \n# text : \"5 * 3 \" \n# cmd : \" template page 5 3 \" \n",
           " STAtus MENu 3 1 2 \n# text : \"USER_CHECK \" \n"
           "# cmd : \" DO $VELUMORA/fuln/user_check_file  \" \n",
           " STAtus MENu 2 4 1 \n# text : \"\" \n# \"",
           "# STAtus MENu 13 \n# !! Error : Invalid parameter  3 ? \n",
           "# STAtus MENu 1 2 3 4 \n# !! Error : parameter number invalid ? \n",
           " DEFine MENu Item \"NEW\" 5 \n",
           " STAtus MENu 5 \n# text : \"NEW \" \n# \"",
           " STAtus MENu 5 1 \n# text : \"GO \" \n# cmd : \"SEARCH go \" \n",
           " STAtus MENu 5 2 \n# text : \"PLAIN \" \n# cmd : \"SEARCH\" \n",
           "# DEFine MENu Item \"NINETEEN_CHARS_LON\" 6 \n"
           "# !! Error : string size Invalid ? (>18) \n",
           " STAtus MENu 6 1 \n# text : \"NINETEEN_CHARS_LON\" \n",
           "# DEFine MENu X a 1 \n# !! Error : invalid parameter 3 (should begin by I or A) ? \n",
           "# DEFine MENu Actiona 1 \n# !! Error : parameter number invalid ? \n",
           "# DEFine MENu Item a 0 \n# !! Error : Invalid parameter 5  ? \n",
           "# DEFine MENu Item a 1x \n# !! Error : Invalid parameter 5  ? \n",
           " SEArch top \n",
           "# ASSIgn $VAR2x y \n# !! Error :  2nd parameter incorrect ? \n",
           "# READln $VAR2x y z \n# !! Error :  2nd parameter incorrect ? \n",
           "# READln $VAR31 y z \n# !! Error :  2nd parameter incorrect ? \n",
           " READln $VAR4 y z \n# \"SEARCH $VAR4\" \n SEArch z \n",
           "# \"GI\" \n#  !!! Unknown Command  ?? \n",
           "# \"PRIM CELL\" \n#  !!! Unknown Command  ?? \n",
           "# \"LIST\" \n#  !!! Unknown Command  ?? \n",
           " BYE \n SEArch after \n# \"SEARCH last\" \n SEArch last \n",
       })
    EXPECT_NE(j.find(want), std::string::npos) << want << "\n----\n" << j;
  // $PMENU wrote the tree in the menu-file format, the new entries in it.
  const std::string menu = read_file(dir_.file("menu.out"));
  EXPECT_NE(menu.find("'ADVANCE'"), std::string::npos) << menu;
  EXPECT_NE(menu.find("'GO '"), std::string::npos) << menu;
  // G ran GIVe; LIST OBJ X dumped the sheet.
  EXPECT_TRUE(testsupport::file_exists(dir_.file("top/list_obj_file")));
  EXPECT_NE(read_file(dir_.file("top/debug_fuln")).find(" FU_INIT_MENU_ACTION  : END \n"),
            std::string::npos);
}

// The install root's menu file replaces the built-in tree, its key file runs
// at start-up; $RMENU reads a menu file.
TEST_F(FulnXlib, MenuAndKeyFilesOfTheInstallRoot) {
  build(dir_.path());
  write_file(root_ + "/fuln/init_menu",
             "# one menu\n1 'FIRST' 'SEARCH first'\n1 'SECOND'\n2 'INNER' 'SEARCH inner'\n");
  write_file(root_ + "/fuln/init_key", "DEFine KEY F5 'SEARCH five'\nSEARCH keyfile\n");
  write_file(dir_.file("other_menu"), "1 'OTHER' 'SEARCH other'\n");
  write_file(dir_.file("m.cmd"),
             "STAtus MENu 1\nSTAtus MENu 2 1\nSTAtus MENu 3\nSTAtus KEY F5\n"
             "$RMENU other_menu\nSTAtus MENu 1\nSTAtus MENu 2\n$RMENU missing_menu\nQUIT\n");
  auto r = start(xlib_fuln(), dir_.path(), {"top", "m.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(dir_.file("top/current_session"));
  for (const char* want : {
           " SEArch keyfile \n",
           " STAtus MENu 1 \n# text : \"FIRST\" \n# cmd : \"SEARCH first\" \n",
           " STAtus MENu 2 1 \n# text : \"INNER\" \n",
           " STAtus MENu 3 \n# text : \"\" \n",
           " STAtus MENu 1 \n# text : \"OTHER\" \n",
           " STAtus MENu 2 \n# text : \"\" \n",
           "# $rmenu \n# !!! error : file not found : \"missing_menu\" \n",
       })
    EXPECT_NE(j.find(want), std::string::npos) << want << "\n----\n" << j;
  EXPECT_NE(j.find("SEARCH five"), std::string::npos) << j;
  const std::string d = read_file(dir_.file("top/debug_fuln"));
  EXPECT_LT(d.find("!!! init_menu  file  OPEN OK \"$VELUMORA/fuln/init_menu\" \n"),
            d.find("!!! init_key  file  \"$VELUMORA/fuln/init_key\" \n"));
  EXPECT_LT(d.find("!!! init_key  file  "), d.find(" FU_INIT_MENU_ACTION  : END \n"));
}

}  // namespace
