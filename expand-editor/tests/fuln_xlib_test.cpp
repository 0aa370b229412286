// The expand editor's Xlib flavour as a user runs it: under a private Xvfb,
// in a session of its own. The command files of the Motif program's tests,
// run on both flavours over copies of one hierarchy, write the same flat
// design (read back by the flat design reader) and the same journal where
// the two flavours agree; start-up and closing; the pop-up menus, keys,
// typing and the viewport steps driven by xdotool, each action waited for
// through the journal or the debug log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fuln_designs.h"
#include "fuln_xlib_pixels.h"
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
// banner lines.
std::string comparable(std::string journal) {
  std::istringstream in(journal);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("# FULN  version 2.02", 0) == 0 || line.rfind("######", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

// The library of the view case: the and2 symbol drawn by the symbol editor.
void add_and2(const std::string& base) {
  fs::create_directories(base + "/lib/and2");
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    write_file(base + "/lib/and2/" + f, read_file(src + "/sheet-editor/tests/fixtures/and2/" + f));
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
    o.env["PATH"] = testsupport::path_with({dir_.file("bin"), testsupport::fixture_bin_dir()});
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

  // The sheet "flat" under `base`, drawn by the sheet editor: two and2
  // gates of the symbol editor's symbol and three wires, one onto a pin.
  void draw_with_kolv(const std::string& base) {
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
    EXPECT_TRUE(testsupport::file_exists(base + "/flat/sheet.tm")) << kv.out << kv.err;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"fuln-xlib-test"};
  std::string root_;
};

// ---------------------------------------------------------------------------
// The Motif tests' command files on both flavours.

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

// A line is cut into commands at ";" outside a quote only where a command
// opens with the quote: such a command runs to its closing quote, while a
// quote later in a command protects nothing. Both flavours.
TEST_F(FulnXlib, OnlyAQuoteThatOpensACommandHoldsASemicolon) {
  const std::string base = dir_.path() + "/split";
  for (const std::string& program : {motif_fuln(), xlib_fuln()}) {
    SCOPED_TRACE(program);
    fs::remove_all(base);
    fs::create_directories(base);
    build(base);
    write_file(base + "/split.cmd",
               "SYSTEM 'echo a;echo b > q1.txt'\n"
               "\"MARK;X\";SEARCH after1\n"
               "'SEARCH x;y';SEARCH after2\n"
               "SEARCH 'p;q'\n"
               "QUIT\n");
    auto r = start(program, base, {"top", "split.cmd"});
    EXPECT_NE(r.out.find(" -- FULN  Execution complete..."), std::string::npos) << r.out;
    const std::string j = read_file(base + "/top/current_session");
    // The SYSTem line is cut at its ";": the shell gets an unclosed quote,
    // the rest is an unknown command, and no file is written.
    EXPECT_FALSE(testsupport::file_exists(base + "/q1.txt"));
    EXPECT_FALSE(testsupport::file_exists(base + "/top/q1.txt"));
    for (const char* line : {
             "#  !!! Unknown Command  ?? \n# \"echo b > q1.txt'\" \n",
             "#  !!! Unknown Command  ?? \n# \"\"MARK;X\"\" \n SEArch after1 \n",
             "#  !!! Unknown Command  ?? \n# \"'SEARCH x;y'\" \n SEArch after2 \n",
             " SEArch 'p \n#  !!! Unknown Command  ?? \n# \"q'\" \n",
         })
      EXPECT_NE(j.find(line), std::string::npos) << line << "\n---\n" << j;
  }
}

// Area and name selection on a sheet the sheet editor drew.
TEST_F(FulnXlib, SelectionOnASheetDrawnByKolv) {
  std::string journal[2];
  for (int k = 0; k < 2; ++k) {
    const std::string base = dir_.path() + "/sel";
    fs::remove_all(base);
    draw_with_kolv(base);
    ASSERT_TRUE(testsupport::file_exists(base + "/flat/sheet.tm"));
    write_file(base + "/select.cmd", read_file(fixtures + "/select.cmd"));
    auto r = start(k == 0 ? motif_fuln() : xlib_fuln(), base, {"flat", "select.cmd"});
    journal[k] = comparable(replace_all(read_file(base + "/flat/current_session"), base, "@"));
  }
  EXPECT_NE(journal[1].find(" STAtus OBJect"), std::string::npos) << journal[1];
  expect_same_journal(journal[1], journal[0]);
}

// A block drawn to hold its own symbol: the symbol editor draws the example's
// block symbol `gates`, the sheet editor places it in the block's own sheet
// and saves that; the save is kept, but the netlister it runs refuses the
// sheet, and SAVe says so. Both flavours refuse RUN on the sheet with the
// sheets named, leave design_fu empty and go on with the command file.
TEST_F(FulnXlib, ASheetDrawnToHoldItsOwnSymbol) {
  const std::string base = dir_.path() + "/self";
  fs::create_directories(base + "/gates");
  write_file(base + "/gates.cmd", read_file(src + "/examples/flow/hier/gates.brim"));
  testsupport::RunOptions o = options(base);
  o.env["PATH"] = testsupport::path_with(
      {fs::path(testsupport::built_program("netlisters/pevrank")).parent_path().string(),
       testsupport::fixture_bin_dir()});
  o.env["TMPDIR"] = base;
  auto b =
      testsupport::run({testsupport::built_program("symbol-editor/brim"), "gates", "gates.cmd"}, o);
  ASSERT_TRUE(testsupport::file_exists(base + "/gates/symbol.tm_1")) << b.out << b.err;
  write_file(base + "/self.cmd", "ACTivate SYMbol gates\nINStantiate SYMbol 2 3\nSAVe\nQUIT\n");
  auto k =
      testsupport::run({testsupport::built_program("sheet-editor/kolv"), "gates", "self.cmd"}, o);
  const std::string kj = read_file(base + "/gates/current_session");
  EXPECT_NE(kj.find("\n SAVE \n"), std::string::npos) << kj << k.out;
  EXPECT_NE(kj.find("# !! SAVE : the netlister pevrank failed, no request sent to SPICE ..."),
            std::string::npos)
      << kj;
  EXPECT_TRUE(testsupport::file_exists(base + "/gates/sheet.tm_1"));
  // The netlister stopped at the sheet that holds itself: its netlist has
  // no trailer.
  EXPECT_EQ(read_file(base + "/gates/spice3file").find("End of Netlist"), std::string::npos);

  write_file(base + "/run.cmd", settings_lines() + "RUN\nGRid ON\nQUIT\n");
  const std::string refused =
      "# !! Error : Sheet contains itself : gates -> gates ? \n# !! : \"/X\" \n# RUN \n"
      "# !! Error : RUN stopped : a sheet contains itself, design_fu left empty \n GRID ON \n";
  for (const std::string& fuln : {motif_fuln(), xlib_fuln()}) {
    SCOPED_TRACE(fuln);
    auto r = start(fuln, base, {"gates", "run.cmd"});
    const std::string j = read_file(base + "/gates/current_session");
    EXPECT_NE(j.find(refused), std::string::npos) << j;
    EXPECT_EQ(read_file(base + "/gates/design_fu"), "");
    EXPECT_NE(r.out.find(" -- FULN  Execution complete...1 error, 0 warning --"), std::string::npos)
        << r.out;
  }
}

// ---------------------------------------------------------------------------
// Start-up and closing.

TEST_F(FulnXlib, StartEmptiesTheLastExpansionAndClosesEveryFileOnce) {
  build(dir_.path());
  add_and2(dir_.path());
  const std::string top = dir_.file("top");
  write_file(top + "/design_fu", "the last RUN");
  write_file(dir_.file("look.cmd"),
             "VIEW SHEET CONTEXT lib/blk\nACTIVATE SYMBOL lib/and2\nVIEW SHEET CONTEXT lib/blk\n"
             "QUIT\nVIEW ALL\n");
  auto r = start(xlib_fuln(), dir_.path(), {"top", "look.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(testsupport::file_exists(top + "/design_fu"));
  EXPECT_EQ(read_file(top + "/design_fu"), "");
  const std::string j = read_file(top + "/current_session");
  // QUIT only ends the run: the rest of the command file still runs.
  EXPECT_NE(j.find(" QUIT \n VIEw ALL"), std::string::npos) << j;
  // The top sheet, the viewed sheet and the symbol: each slot closed once.
  const std::string d = read_file(top + "/debug_fuln");
  for (int slot = 1; slot <= 3; ++slot)
    EXPECT_EQ(count(d, " tm_file_close : start: sfile_index :" + std::to_string(slot) + "\n"), 1u)
        << "slot " << slot << "\n"
        << d.substr(d.size() > 3000 ? d.size() - 3000 : 0);
  EXPECT_NE(r.out.find(" -- FULN  Execution complete...0 error, 0 warning --"), std::string::npos)
      << r.out;
  // The Motif flavour's end closes the same three slots, each once.
  auto m = start(motif_fuln(), dir_.path(), {"top", "look.cmd"});
  const std::string md = read_file(top + "/debug_fuln");
  for (int slot = 1; slot <= 3; ++slot)
    EXPECT_EQ(count(md, " tm_file_close : start: sfile_index :" + std::to_string(slot) + "\n"), 1u)
        << "slot " << slot << "\n"
        << m.out << md.substr(md.size() > 3000 ? md.size() - 3000 : 0);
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
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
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
  write_file(
      dir_.file("menu.cmd"),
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
      "G\nGI\nPRIM CELL\nLIST\nLIST OBJ X\nSYSTem true x\nBYE ; SEARCH after\nSEARCH last\n");
  auto r = start(xlib_fuln(), dir_.path(), {"top", "menu.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(dir_.file("top/current_session"));
  for (const char* want : {
           " STAtus MENu 4 \n# text : \"ADVANCE\" \n",
           " STAtus MENu 4 5 \n# text : \"PAGE \" \n",
           " STAtus MENu 4 5 1 \n# text : \"5 * 3 \" \n# cmd : \" template page 5 3 \" \n",
           " STAtus MENu 3 1 2 \n# text : \"USER_CHECK \" \n"
           "# cmd : \" DO $VELUMORA/fuln/user_check_file  \" \n",
           " STAtus MENu 2 4 1 \n# text : \"\" \n# STAtus MENu 13 \n",
           "# STAtus MENu 13 \n# !! Error : Invalid parameter  3 ? \n",
           "# STAtus MENu 1 2 3 4 \n# !! Error : parameter number invalid ? \n",
           " DEFine MENu Item \"NEW\" 5 \n",
           " STAtus MENu 5 \n# text : \"NEW \" \n STAtus MENu 5 1 \n",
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
           // "$VAR2x" names no variable: ASSIgn shows nothing, READln stores nothing.
           " SEArch top \n READln $VAR2x y z \n",
           "# READln $VAR31 y z \n# !! Error :  2nd parameter incorrect ? \n",
           " READln $VAR4 y z \n SEArch z \n",
           "#  !!! Unknown Command  ?? \n# \"GI\" \n",
           "#  !!! Unknown Command  ?? \n# \"PRIM CELL\" \n",
           "#  !!! Unknown Command  ?? \n# \"LIST\" \n",
           "# SYSTem true x \n# !! Error : parameter number invalid ? \n"
           "#  !!! Unknown Command  ?? \n# \"SYSTem true x\" \n",
           " BYE \n SEArch after \n SEArch last \n",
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

// ---------------------------------------------------------------------------
// Under xdotool: the program runs in a thread of the test while the test
// drives the pointer and the keys; every step waits, bounded, for its effect
// in the journal or the debug log.

class FulnXlibDriven : public FulnXlib {
 protected:
  void TearDown() override {
    if (runner_.joinable()) {
      xdo("key ctrl+d");
      runner_.join();
    }
  }

  void launch(const std::vector<std::string>& args) {
    sheet_ = dir_.file(args[0]);
    runner_ = std::thread([this, args] { result_ = start(xlib_fuln(), dir_.path(), args); });
    ASSERT_TRUE(wait_for(debug(), " FU_PROCESS_EVENTS : expose \n", 1)) << debug_text();
    window_ = xdo_out("search --onlyvisible --name '^fuln '");
    ASSERT_FALSE(window_.empty());
    const std::string d = debug_text();
    sscanf(d.c_str() + d.find(" Init of TM package : bitmap_size :"),
           " Init of TM package : bitmap_size : %d %d", &extent_x_, &extent_y_);
    sscanf(d.c_str() + d.find(" tm_init :  cmd_height  :"), " tm_init :  cmd_height  : %d",
           &char_h_);
    sscanf(d.c_str() + d.find(" tm_init :  cmd_step    :"), " tm_init :  cmd_step    : %d",
           &char_w_);
    ASSERT_GT(extent_x_, 0);
    ASSERT_GT(char_h_, 0);
  }

  testsupport::RunResult finish() {
    runner_.join();
    return result_;
  }

  std::string journal() const { return sheet_ + "/current_session"; }
  std::string debug() const { return sheet_ + "/debug_fuln"; }
  std::string journal_text() const { return read_file(journal()); }
  std::string debug_text() const { return read_file(debug()); }

  void xdo(const std::string& args) const {
    const std::string cmd =
        "DISPLAY=" + xvfb_.display() + " timeout 60 xdotool " + args + " >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
  }

  std::string xdo_out(const std::string& args) const {
    const std::string cmd = "DISPLAY=" + xvfb_.display() + " timeout 60 xdotool " + args;
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
      pclose(p);
    }
    return out.substr(0, out.find('\n'));
  }

  // Until `file` holds `text` at least n times, for at most a minute.
  static bool wait_for(const std::string& file, const std::string& text, size_t n) {
    for (int i = 0; i < 1200; ++i) {
      if (count(read_file(file), text) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Runs the xdotool actions and waits for one more `text` in `file`;
  // false (a failure) when it did not come.
  bool act(const std::string& file, const std::string& text, const std::string& actions) {
    const size_t n = count(read_file(file), text);
    xdo(actions);
    const bool came = wait_for(file, text, n + 1);
    EXPECT_TRUE(came) << actions << " : " << text << "\n----\n" << read_file(file);
    return came;
  }

  // A point of a viewport (1 edit .. 4 context) as a fraction of its extent.
  std::string at(int vpid, double fx, double fy) const {
    static const int bounds[4][4] = {{400, 500, 99600, 74900},
                                     {400, 95500, 73300, 99500},
                                     {400, 75400, 73300, 95000},
                                     {73700, 75400, 99600, 99500}};
    const int* b = bounds[vpid - 1];
    const int x0 = b[0] * extent_x_ / 100000, x1 = b[2] * extent_x_ / 100000;
    const int y0 = b[1] * extent_y_ / 100000, y1 = b[3] * extent_y_ / 100000;
    return pos(static_cast<int>(x0 + fx * (x1 - x0)), static_cast<int>(y0 + fy * (y1 - y0)));
  }

  std::string pos(int x, int y) const {
    return "mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y);
  }

  // The pop-up menus as the toolkit lays them out: level 1 at (50, 50) of
  // the edit viewport, each line a row pitch high, each further level to
  // the right of the one before, as wide as its longest label + 2 characters.
  struct Menu {
    int x1, y1, x2;
  };
  Menu level1(int longest) const {
    const int x1 = 400 * extent_x_ / 100000 + 50, y1 = 500 * extent_y_ / 100000 + 50;
    return {x1, y1, x1 + (longest + 2) * char_w_};
  }
  Menu next(const Menu& m, int longest) const {
    return {m.x2 + 1, m.y1 - 1, m.x2 + 1 + (longest + 2) * char_w_};
  }
  int line_y(const Menu& m, int line) const {
    const int d = 2 * char_h_ + (2 * char_h_) / 4 + 1;
    return m.y1 + 2 + (line - 1) * d + (d - 4) / 2;
  }
  // Over a line (left part) and in the box area (right part) of a menu.
  std::string over(const Menu& m, int line) const {
    return pos(m.x1 + (m.x2 - m.x1) / 6, line_y(m, line));
  }
  std::string in_box(const Menu& m, int line) const { return pos(m.x2 - 3, line_y(m, line)); }

  // Button 2 down in the edit viewport, down the menu path (each element a
  // line; all but the last are headings with their longest label's length),
  // button 2 up on the last line. A step whose line did not come ends the
  // walk there (false), so that the steps after it do not wait in vain.
  bool choose(const std::vector<std::pair<int, int>>& path) {
    const std::string d = debug();
    bool walked =
        act(d, " FU_PROCESS_EVENTS : menu level 1 line ", at(1, 0.6, 0.6) + " mousedown 2");
    Menu m = level1(13);
    for (size_t k = 0; walked && k < path.size(); ++k) {
      const int level = static_cast<int>(k) + 1, line = path[k].first;
      walked = act(d,
                   " FU_PROCESS_EVENTS : menu level " + std::to_string(level) + " line " +
                       std::to_string(line) + " \n",
                   over(m, line));
      if (!walked || k + 1 == path.size()) break;
      walked = act(d, " FU_PROCESS_EVENTS : menu " + std::to_string(level + 1) + " drawn \n",
                   in_box(m, line));
      m = next(m, path[k + 1].second);
    }
    xdo("mouseup 2");
    return walked;
  }

  // ---- The window's pixels ----

  // The pixel value of the toolkit's colour i (0 black .. 7 white), as its
  // start-up wrote it to the debug log.
  uint32_t colour(int i) const {
    const std::string d = debug_text();
    const std::string key = " tm_init :  color " + std::to_string(i) + " '";
    const size_t p = d.find(key);
    if (p == std::string::npos) return 0xffffffffu;
    const size_t q = d.find(" pixel ", p);
    return static_cast<uint32_t>(std::stoul(d.substr(q + 7)) & 0xffffff);
  }

  // The pixel rectangle of a viewport (1 edit .. 4 context), from the
  // window's extent as the toolkit lays it out.
  struct Box {
    int x0, y0, x1, y1;
  };
  Box box(int vpid) const {
    static const int bounds[4][4] = {{400, 500, 99600, 74900},
                                     {400, 95500, 73300, 99500},
                                     {400, 75400, 73300, 95000},
                                     {73700, 75400, 99600, 99500}};
    const int* b = bounds[vpid - 1];
    return {b[0] * extent_x_ / 100000, b[1] * extent_y_ / 100000, b[2] * extent_x_ / 100000,
            b[3] * extent_y_ / 100000};
  }

  // The inside of a viewport, 6 pixels clear of its border.
  fupix::Image shot(int vpid) const {
    const Box b = box(vpid);
    return fupix::grab(xvfb_.display(), window_, b.x0 + 6, b.y0 + 6, b.x1 - b.x0 - 12,
                       b.y1 - b.y0 - 12);
  }

  // Whether the top edge of a viewport, in its middle column, shows the
  // highlight colour (the border of the viewport under the pointer).
  bool highlighted(int vpid) const {
    const Box b = box(vpid);
    const int top = std::max(0, b.y0 - 6);
    const fupix::Image strip =
        fupix::grab(xvfb_.display(), window_, (b.x0 + b.x1) / 2, top, 1, b.y0 + 7 - top);
    const uint32_t magenta = colour(6);
    for (const uint32_t p : strip.px)
      if (p == magenta) return true;
    return false;
  }

  // Where the pointer stands in the window.
  std::pair<int, int> pointer() const {
    int x = -1, y = -1;
    fupix::pointer(xvfb_.display(), window_, &x, &y);
    return {x, y};
  }

  std::thread runner_;
  testsupport::RunResult result_;
  std::string sheet_, window_;
  int extent_x_ = 0, extent_y_ = 0, char_h_ = 0, char_w_ = 0;
};

// The y of the last BASEpoint echo in a journal.
double last_base_y(const std::string& j) {
  const size_t p = j.rfind(" BASEpoint  ");
  if (p == std::string::npos) return -1e9;
  std::istringstream in(j.substr(p + 12));
  std::string page;
  double x = 0, y = 0;
  in >> page >> x >> y;
  return y;
}

// Function keys, control keys, arrows and typing, the pans of the edit and
// context viewports, READln waiting for the typed line, the dialog scripts
// of Next and Prior with Control+A, Control+D.
TEST_F(FulnXlibDriven, KeysTypingAndSteps) {
  build(dir_.path());
  fs::create_directories(dir_.file("bin"));
  write_file(dir_.file("bin/fulnKeysDB"),
             "#!/bin/sh\necho 'SEARCH keysdb'\necho\necho 'SEARCH never'\n", true);
  // The menu script stays silent until the test has pressed Control+A
  // behind Prior (the file "pressed"; a minute at most): the press is
  // waiting when its line comes, however loaded the machine.
  write_file(dir_.file("bin/fulnMenuDB"),
             "#!/bin/sh\ni=0\nwhile [ ! -e " + dir_.file("pressed") +
                 " ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                 "echo 'SEARCH never'\n",
             true);
  write_file(dir_.file("keys.cmd"), "DEFine KEY F2 'SEARCH f2'\nREADln $VAR3 name\nSEARCH $VAR3\n");
  launch({"top", "keys.cmd"});
  const std::string j = journal();
  // READln waits: the typed value completes the prompt, the file goes on.
  xdo(at(3, 0.5, 0.5) + " type typed");
  act(j, " SEArch typed \n", "key Return");
  EXPECT_NE(journal_text().find(" READln $VAR3 name typed \n SEArch typed"), std::string::npos)
      << journal_text();
  act(j, " SEArch f2 ", at(1, 0.5, 0.5) + " key F2");
  // F4 and F6 hand over a blank, Control+U and Control+R UNDO and REDO,
  // which this program does not know.
  xdo("key F4 F6");
  act(j, "# \"UNDO \" \n", "key ctrl+u");
  act(j, "# \"REDO \" \n", "key ctrl+r");
  // Typed with the pointer on the command line: inserted at the pointed
  // column (the cell of "a" in "SEARCH ab"), whether the key comes before the
  // pointer rests there or after; the keys typed in the message list just
  // before stay where they were typed, however late they are handled, and
  // each character typed on the line moves the cursor on by a cell. The
  // pointer comes to rest by the program's own clock (half a second without
  // a move): the pause before "yxw" lets it rest on an idle machine, and on
  // a loaded one the keys may come first, with the same line either way.
  const int x0 = 400 * extent_x_ / 100000 + 7 * extent_x_ / 1024;
  const int y = (95500 * extent_y_ / 100000 + 99500 * extent_y_ / 100000) / 2;
  const std::string column7 = pos(x0 - 5 + 13 * char_w_ + char_w_ / 2, y);
  xdo(at(3, 0.5, 0.5) + " type 'SEARCH ab'");
  xdo(column7 + " type z");
  act(j, " SEArch zab \n", "key Return");
  xdo(at(3, 0.5, 0.5) + " type 'SEARCH cd'");
  xdo(column7 + " sleep 0.8 type --delay 1 yxw");
  act(j, " SEArch yxwcd \n", "key Return");
  // Typed with the pointer in the message list: appended to the command
  // line; Escape empties it.
  xdo(at(3, 0.5, 0.5) + " type 'SEARCH never'");
  xdo("key Escape");
  xdo("type 'SEARCH typed_line'");
  act(j, " SEArch typed_line \n", "key Return");
  // Alt+Up pans the edit viewport by 100000 units: the design point under
  // the pointer moves up the page by 1.00.
  act(j, " BASEpoint  Edit ", at(1, 0.5, 0.5) + " key F11");
  const double y0 = last_base_y(journal_text());
  xdo("key alt+Up");
  act(j, " BASEpoint  Edit ", "key F11");
  EXPECT_NEAR(last_base_y(journal_text()) - y0, 1.0, 1e-6) << journal_text();
  // Alt+Down in the context viewport: 1.00 the other way.
  act(j, " BASEpoint  Context ", at(4, 0.5, 0.5) + " key F11");
  const double y1 = last_base_y(journal_text());
  xdo("key alt+Down");
  act(j, " BASEpoint  Context ", "key F11");
  EXPECT_NEAR(last_base_y(journal_text()) - y1, -1.0, 1e-6) << journal_text();
  // An expose redraws both sheet viewports from their files.
  act(debug(), " FU_PROCESS_EVENTS : expose \n",
      "windowunmap --sync " + window_ + " windowmap --sync " + window_);
  EXPECT_EQ(debug_text().find("INVALID file index"), std::string::npos);
  // Next runs the dialog script fulnKeysDB: its lines run until the first
  // empty one. Control+A during a slow script ends its reading.
  act(j, "# End of Exec \n", at(1, 0.5, 0.5) + " key Next");
  EXPECT_NE(journal_text().find(" SEArch keysdb \n# End of Exec \n"), std::string::npos)
      << journal_text();
  const size_t ends = count(journal_text(), "# End of Exec \n");
  xdo("key Prior ctrl+a");
  write_file(dir_.file("pressed"), "");
  EXPECT_TRUE(wait_for(j, "# End of Exec \n", ends + 1)) << journal_text();
  EXPECT_EQ(journal_text().find("never"), std::string::npos) << journal_text();
  const std::string before = journal_text();
  act(j, " QUIT ", "key ctrl+d");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string all = journal_text();
  // F4 and F6 ran a blank, which does nothing: the debug log has the two
  // lines, the journal nothing between F2's search and UNDO.
  EXPECT_NE(all.find(" SEArch f2 \n#  !!! Unknown Command  ?? \n# \"UNDO \" \n"), std::string::npos)
      << all;
  EXPECT_EQ(count(debug_text(), " FU_PROCESS_COMMAND :  cmd :\" \"\n"), 2u) << debug_text();
  EXPECT_EQ(all.find("never"), std::string::npos) << all;
  EXPECT_EQ(all.substr(0, before.size()), before);
}

// Control+C while READln waits: BYE, the rest of the command file runs, the
// program ends without entering its loop.
TEST_F(FulnXlibDriven, ControlCInAReadlnWait) {
  build(dir_.path());
  write_file(dir_.file("wait.cmd"), "READln $VAR1 x\nSEARCH after\n");
  launch({"top", "wait.cmd"});
  xdo(at(1, 0.5, 0.5) + " key ctrl+c");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = journal_text();
  EXPECT_NE(j.find(" BYE \n SEArch after \n# End of DO \n"), std::string::npos) << j;
  EXPECT_EQ(count(debug_text(), " FU_PROCESS_EVENTS : expose \n"), 1u);
}

// The built-in pop-up menus under button 2: USER_CHECK runs the install
// root's check file, ADVANCE > PAGE offers the page sizes (a command this
// program does not know), DRAW NET rebinds button 1.
TEST_F(FulnXlibDriven, PopUpMenus) {
  build(dir_.path());
  write_file(root_ + "/fuln/user_check_file", "SEARCH checked\n");
  write_file(dir_.file("idle.cmd"), "SEARCH idle\n");
  launch({"top", "idle.cmd"});
  const std::string j = journal();
  // BASIC (line 3; its longest label 10) > CHECK (line 1; longest 11) >
  // USER_CHECK (line 2).
  ASSERT_TRUE(choose({{3, 0}, {1, 10}, {2, 11}}));
  ASSERT_TRUE(wait_for(j, " SEArch checked \n", 1)) << journal_text();
  // ADVANCE > PAGE > "20 * 12 ".
  ASSERT_TRUE(choose({{4, 0}, {5, 13}, {3, 8}}));
  ASSERT_TRUE(wait_for(j, "#  !!! Unknown Command  ?? \n# \"template page 20 12 \" \n", 1))
      << journal_text();
  // EDIT > DRAW NET: button 1 then hands "line continue" over.
  ASSERT_TRUE(choose({{2, 0}, {4, 14}}));
  ASSERT_TRUE(wait_for(j, " DEFine KEY B1U", 1)) << journal_text();
  act(j, "#  !!! Unknown Command  ?? \n# \"line continue \" \n", at(1, 0.5, 0.5) + " click 1");
  act(j, " QUIT ", "key ctrl+d");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// ---------------------------------------------------------------------------
// What the viewports show, read back from the server.

// Pixels of an image that are not the background.
int ink(const fupix::Image& im, uint32_t bg) {
  int n = 0;
  for (const uint32_t p : im.px) n += p != bg ? 1 : 0;
  return n;
}

// The marker whose line ends lie at the offsets (in pixels) from its
// centre: the centre of the first one found in the colour, or (-1, -1).
using Offsets = std::vector<std::pair<int, int>>;
std::pair<int, int> find_marker(const fupix::Image& im, uint32_t colour, const Offsets& ends) {
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x) {
      bool all = true;
      for (const auto& [dx, dy] : ends) {
        const int u = x + dx, v = y + dy;
        if (u < 0 || v < 0 || u >= im.w || v >= im.h || im.at(u, v) != colour) {
          all = false;
          break;
        }
      }
      if (all) return {x, y};
    }
  return {-1, -1};
}

// The cross marker of half size d: eight bars' ends; the base point's half
// cross: an hourglass, whose top and bottom lines the cross has not.
Offsets cross(int d) {
  return {{-2 * d, d},  {-d, 2 * d},  {d, -2 * d}, {2 * d, -d},
          {-2 * d, -d}, {-d, -2 * d}, {d, 2 * d},  {2 * d, d}};
}
Offsets half_cross(int d) {
  return {{-d, 2 * d}, {d, 2 * d}, {-d, -2 * d}, {d, -2 * d}, {0, 2 * d}, {0, -2 * d}};
}

bool near(int x, int y, std::pair<int, int> c, int r) {
  return std::abs(x - c.first) <= r && std::abs(y - c.second) <= r;
}

// The pixels where two images differ, leaving out squares of radius r
// around the given points.
int differ(const fupix::Image& a, const fupix::Image& b,
           const std::vector<std::pair<int, int>>& skip, int r) {
  if (a.w != b.w || a.h != b.h) return -1;
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      bool skipped = false;
      for (const auto& c : skip) skipped = skipped || near(x, y, c, r);
      n += !skipped && a.at(x, y) != b.at(x, y) ? 1 : 0;
    }
  return n;
}

// The share of a's ink that b shows moved by dy rows (in the rows both
// show), leaving out a square of radius r around a's marker c.
double moved_share(const fupix::Image& a, const fupix::Image& b, int dy, uint32_t bg,
                   std::pair<int, int> c, int r) {
  int inked = 0, same = 0;
  for (int y = std::max(0, -dy); y < a.h && y + dy < b.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      if (a.at(x, y) == bg || near(x, y, c, r) || near(x, y + dy, c, r)) continue;
      ++inked;
      same += b.at(x, y + dy) == a.at(x, y) ? 1 : 0;
    }
  return inked == 0 ? 0 : static_cast<double>(same) / inked;
}

// The sheet in both viewports at start (the whole page, the cross at the
// origin, the edit viewport highlighted), after a pan of the edit viewport
// (its picture moved by the pan's step, the context viewport untouched)
// and after an exposure (both fitted to the page again, the base point's
// half cross, the command line highlighted). The cursor steps: the small
// one moves the design cursor by 5000 units (0.05) and the pointer with it,
// the large one by 20000; in the command line and the message list the
// small steps move the pointer by one character cell.
TEST_F(FulnXlibDriven, SheetViewportsAndCursorSteps) {
  draw_with_kolv(dir_.path());
  write_file(dir_.file("idle.cmd"), "DEFine KEY F5 'SEARCH mark'\nSNAp OFF\nSEARCH ready\n");
  launch({"flat", "idle.cmd"});
  const std::string j = journal();
  ASSERT_TRUE(wait_for(j, " SEArch ready \n", 1)) << journal_text();
  const uint32_t bg = colour(0), white = colour(7);
  ASSERT_NE(bg, white);

  // At start.
  const fupix::Image e0 = shot(1), c0 = shot(4);
  ASSERT_FALSE(e0.empty());
  ASSERT_FALSE(c0.empty());
  EXPECT_GT(ink(e0, bg), 300);
  EXPECT_GT(ink(c0, bg), 50);
  const auto ce = find_marker(e0, white, cross(4));
  ASSERT_GE(ce.first, 0) << "no cross in the edit viewport";
  EXPECT_TRUE(highlighted(1));
  EXPECT_FALSE(highlighted(2));

  // Shift+Up pans the edit viewport: its picture moves, the context
  // viewport's stays.
  act(j, " SEArch mark ", at(1, 0.5, 0.4) + " key shift+Up F5");
  const fupix::Image e1 = shot(1), c1 = shot(4);
  EXPECT_EQ(differ(c1, c0, {}, 0), 0);
  int moved = 0;
  double best = 0;
  for (int dy = -200; dy <= 200; ++dy) {
    const double share = moved_share(e0, e1, dy, bg, ce, 10);
    if (share > best) {
      best = share;
      moved = dy;
    }
  }
  EXPECT_GT(best, 0.9);
  EXPECT_NE(moved, 0);
  EXPECT_LT(moved_share(e0, e1, 0, bg, ce, 10), 0.5);

  // An exposure: both fitted to the page again, the base point's half
  // cross in place of the cross, the command line highlighted.
  act(debug(), " FU_PROCESS_EVENTS : expose \n",
      "windowunmap --sync " + window_ + " windowmap --sync " + window_);
  act(j, " SEArch mark ", "key F5");
  const fupix::Image e2 = shot(1), c2 = shot(4);
  EXPECT_EQ(differ(e2, e0, {ce}, 10), 0);
  // (The origin lies on the context viewport's edge, where the markers of
  // the small viewport are left out or cut: at most theirs may differ.)
  EXPECT_LE(differ(c2, c0, {}, 0), 12);
  EXPECT_EQ(find_marker(e2, white, half_cross(4)), ce);
  EXPECT_TRUE(highlighted(2));
  EXPECT_FALSE(highlighted(1));

  // The design cursor's steps in the edit viewport, measured by BASEpoint
  // (the pointer's point on the 5000-unit grid) and by the pointer. The
  // first step starts from the pointer's point put on the grid, the next
  // ones from grid points.
  act(j, " BASEpoint  Edit ", at(1, 0.5, 0.4) + " key F11");
  const double y0 = last_base_y(journal_text());
  act(j, " SEArch mark ", "key Up F5");
  const auto p1 = pointer();
  act(j, " BASEpoint  Edit ", "key F11");
  const double y1 = last_base_y(journal_text());
  EXPECT_NEAR(y1 - y0, -0.05, 1e-6) << journal_text();
  act(j, " SEArch mark ", "key Up F5");
  const auto p2 = pointer();
  act(j, " BASEpoint  Edit ", "key F11");
  const double y2 = last_base_y(journal_text());
  EXPECT_NEAR(y2 - y1, -0.05, 1e-6) << journal_text();
  act(j, " SEArch mark ", "key ctrl+Up F5");
  const auto p3 = pointer();
  act(j, " BASEpoint  Edit ", "key F11");
  EXPECT_NEAR(last_base_y(journal_text()) - y2, -0.20, 1e-6) << journal_text();
  // The pointer moved with the cursor, straight up or down the viewport,
  // four times as far for the large step, and the pan's 25000 units moved
  // the picture by five small steps.
  const int small = p2.second - p1.second, large = p3.second - p2.second;
  EXPECT_EQ(p2.first, p1.first);
  EXPECT_EQ(p3.first, p1.first);
  EXPECT_NE(small, 0);
  EXPECT_LE(std::abs(large - 4 * small), 4) << small << " " << large;
  EXPECT_LE(std::abs(4 * moved - 5 * large), 8) << moved << " " << large;

  // On the command line and in the message list the small Left and Right
  // steps move the pointer by one character cell.
  for (const int vpid : {2, 3}) {
    SCOPED_TRACE(vpid);
    act(j, " SEArch mark ", at(vpid, 0.3, 0.5) + " key F5");
    const auto q0 = pointer();
    act(j, " SEArch mark ", "key Left F5");
    const auto q1 = pointer();
    act(j, " SEArch mark ", "key Right Right F5");
    const auto q2 = pointer();
    EXPECT_EQ(q1.first - q0.first, -char_w_);
    EXPECT_EQ(q2.first - q1.first, 2 * char_w_);
  }
  act(j, " QUIT ", "key ctrl+d");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// ACTivate SYMbol typed with the pointer in the edit viewport shows the
// symbol in the context viewport at once, and the context viewport's later
// redraws (an exposure) draw it with the cross at its component's origin.
TEST_F(FulnXlibDriven, ActivatedSymbolShowsInTheContextViewport) {
  draw_with_kolv(dir_.path());
  write_file(dir_.file("idle.cmd"), "DEFine KEY F5 'SEARCH .'\nSEARCH .\n");
  launch({"flat", "idle.cmd"});
  const std::string j = journal();
  ASSERT_TRUE(wait_for(j, " SEArch . \n", 1)) << journal_text();
  const fupix::Image c0 = shot(4);
  xdo(at(1, 0.5, 0.5) + " type 'ACTivate SYMbol lib/and2'");
  act(j, " ACTivate SYMbol lib/and2 \n", "key Return");
  act(j, " SEArch . ", "key F5");
  const fupix::Image c1 = shot(4);
  EXPECT_GT(differ(c1, c0, {}, 0), 100) << "the context viewport still shows the sheet ";
  act(debug(), " FU_PROCESS_EVENTS : expose \n",
      "windowunmap --sync " + window_ + " windowmap --sync " + window_);
  act(j, " SEArch . ", "key F5");
  const fupix::Image c2 = shot(4);
  // The same picture, with the white cross at the component's origin added.
  const auto whites = [this](const fupix::Image& im) {
    return static_cast<int>(im.px.size()) - ink(im, colour(7));
  };
  EXPECT_GT(whites(c2), whites(c1)) << "no component cross";
  EXPECT_LE(differ(c2, c1, {}, 0), 200);
  EXPECT_EQ(debug_text().find("INVALID file index"), std::string::npos) << debug_text();
  act(j, " QUIT ", "key ctrl+d");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// VIEw AREa fits the edit viewport to the rectangle between its corners,
// taken in any order and never widened: the scale is the larger of its
// width and height over the viewport's pixel size, plus a twentieth, and at
// least 1; the window is centred on the rectangle. A single point is shown
// at scale 1 on the viewport's middle pixel, a line centred on itself. The
// fit is read back through MARK, which puts the pointer on the pixel of its
// point: the viewport's corner plus x / scale - xmin / scale, the same in y.
TEST_F(FulnXlibDriven, AreaFitsTheRectangleAsItIs) {
  build(dir_.path());
  write_file(dir_.file("idle.cmd"), "SEARCH ready\n");
  launch({"top", "idle.cmd"});
  const std::string j = journal();
  ASSERT_TRUE(wait_for(j, " SEArch ready \n", 1)) << journal_text();
  struct Fit {
    const char* area;                                    // the corners as typed
    INTEGER32 x1, y1, x2, y2;                            // lower-left, upper-right
    std::vector<std::pair<INTEGER32, INTEGER32>> marks;  // points shown, in design units
  };
  const Fit fits[] = {
      {"1 1 1 1", 100000, 100000, 100000, 100000, {{100000, 100000}}},
      {"1 1 3 1", 100000, 100000, 300000, 100000, {{100000, 100000}, {300000, 100000}}},
      {"2 0.5 2 2.5", 200000, 50000, 200000, 250000, {{200000, 100000}, {200000, 200000}}},
      {"0.5 1.5 2.5 2.5", 50000, 150000, 250000, 250000, {{100000, 200000}, {200000, 200000}}},
      {"2.5 2.5 0.5 1.5", 50000, 150000, 250000, 250000, {{100000, 200000}, {200000, 200000}}},
      {"0.5 2.5 2.5 1.5", 50000, 150000, 250000, 250000, {{100000, 200000}, {200000, 200000}}},
  };
  // The edit viewport's pixels as the window is laid out now: its bounds
  // (in 1/100000) of the window's last pixel.
  int w = 0, h = 0;
  ASSERT_TRUE(fupix::size(xvfb_.display(), window_, &w, &h));
  const int64_t x0 = 400 * int64_t{w - 1} / 100000, y0 = 500 * int64_t{h - 1} / 100000;
  const int64_t wx = 99600 * int64_t{w - 1} / 100000 - x0;
  const int64_t wy = 74900 * int64_t{h - 1} / 100000 - y0;
  for (const Fit& f : fits) {
    SCOPED_TRACE(f.area);
    xdo(at(3, 0.5, 0.5) + " type 'VIEw AREa Edit " + std::string(f.area) + "'");
    ASSERT_TRUE(act(j, "\n VIEw AREa  Edit ", "key Return"));
    int64_t scale = std::max((int64_t{f.x2} - f.x1) / wx, (int64_t{f.y2} - f.y1) / wy);
    scale += scale / 20;
    if (scale < 1) scale = 1;
    const int64_t xmin = (int64_t{f.x1} + f.x2) / 2 - wx * scale / 2;
    const int64_t ymin = (int64_t{f.y1} + f.y2) / 2 - wy * scale / 2;
    for (const auto& [x, y] : f.marks) {
      char words[64];
      snprintf(words, sizeof words, "MARK Edit %g %g", x / 1e5, y / 1e5);
      xdo(at(3, 0.5, 0.5) + " type '" + words + "'");
      ASSERT_TRUE(act(j, "\n MARK Edit ", "key Return"));
      const auto p = pointer();
      EXPECT_EQ(p.first, x0 + x / scale - xmin / scale) << words << ", scale " << scale;
      EXPECT_EQ(p.second, y0 + y / scale - ymin / scale) << words << ", scale " << scale;
    }
  }
  act(j, " QUIT ", "key ctrl+d");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// MARK RECtangle given by a key in the edit or the context viewport: the
// pointer's motion in that viewport then draws the dotted rubber band from
// the marked corner to the pointer, each new one in place of the last, and
// no other viewport changes.
TEST_F(FulnXlibDriven, MarkedCornerDrawsTheRubberBand) {
  draw_with_kolv(dir_.path());
  write_file(dir_.file("idle.cmd"),
             "DEFine KEY F5 'SEARCH .'\nDEFine KEY F10 'MARK RECT'\nSNAp OFF\nSEARCH .\n");
  launch({"flat", "idle.cmd"});
  const std::string j = journal();
  ASSERT_TRUE(wait_for(j, " SEArch . \n", 1)) << journal_text();
  const uint32_t bg = colour(0);
  for (const int vpid : {1, 4}) {
    SCOPED_TRACE(vpid);
    const int other = vpid == 1 ? 4 : 1;
    act(j, " SEArch . ", at(vpid, 0.3, 0.3) + " key F5");
    const fupix::Image before = shot(vpid), beside = shot(other);
    act(j, " MARK RECtangle ", "key F10");
    // The shot's pixel of a point given as a share of the viewport.
    const Box b = box(vpid);
    const auto px = [&b](double fx, double fy) {
      return std::make_pair(static_cast<int>(b.x0 + fx * (b.x1 - b.x0)) - b.x0 - 6,
                            static_cast<int>(b.y0 + fy * (b.y1 - b.y0)) - b.y0 - 6);
    };
    // The pixels that changed, and those of them outside the box of the
    // two corners (widened by two pixels).
    const auto changed = [&](const fupix::Image& now, std::pair<int, int> far, int* outside) {
      const auto c = px(0.3, 0.3);
      int n = 0;
      *outside = 0;
      for (int y = 0; y < now.h; ++y)
        for (int x = 0; x < now.w; ++x) {
          if (now.at(x, y) == before.at(x, y)) continue;
          ++n;
          if (x < c.first - 2 || x > far.first + 2 || y < c.second - 2 || y > far.second + 2)
            ++(*outside);
        }
      return n;
    };
    act(j, " SEArch . ", at(vpid, 0.5, 0.5) + " " + at(vpid, 0.7, 0.7) + " key F5");
    const fupix::Image wide = shot(vpid);
    int outside = 0;
    const int drawn = changed(wide, px(0.7, 0.7), &outside);
    // A dotted outline of the rectangle: along its four sides, nowhere else.
    const auto far = px(0.7, 0.7), near = px(0.3, 0.3);
    EXPECT_GT(drawn, (far.first - near.first + far.second - near.second) / 2) << "no rubber band";
    EXPECT_EQ(outside, 0);
    int inside = 0;
    for (int y = near.second + 3; y < far.second - 2; ++y)
      for (int x = near.first + 3; x < far.first - 2; ++x)
        inside += wide.at(x, y) != before.at(x, y) ? 1 : 0;
    EXPECT_EQ(inside, 0);
    EXPECT_NE(ink(wide, bg), ink(before, bg));
    // A smaller one in its place: the first one is gone.
    act(j, " SEArch . ", at(vpid, 0.5, 0.5) + " key F5");
    const fupix::Image small = shot(vpid);
    const int redrawn = changed(small, px(0.5, 0.5), &outside);
    EXPECT_GT(redrawn, 0) << "no rubber band";
    EXPECT_LT(redrawn, drawn);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(differ(shot(other), beside, {}, 0), 0);
  }
  act(j, " QUIT ", "key ctrl+d");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// Caps Lock just switched on: Next and Prior are refused with the warning
// and run nothing; switched off again, they run their dialog scripts.
TEST_F(FulnXlibDriven, CapsLockRefusesTheDialogScripts) {
  build(dir_.path());
  fs::create_directories(dir_.file("bin"));
  write_file(dir_.file("bin/fulnKeysDB"), "#!/bin/sh\necho run >> keys.runs\necho 'SEARCH keys'\n",
             true);
  write_file(dir_.file("bin/fulnMenuDB"), "#!/bin/sh\necho run >> menu.runs\necho 'SEARCH menu'\n",
             true);
  write_file(dir_.file("idle.cmd"), "SEARCH ready\n");
  launch({"top", "idle.cmd"});
  const std::string j = journal();
  ASSERT_TRUE(wait_for(j, " SEArch ready \n", 1)) << journal_text();
  const std::string refused =
      "!! Warning : Your Caps Lock Key in ON , So RELEASE IT FIRST Please !! \n";
  act(j, "!! Warning : Your Caps Lock Key in ON , So RELEASE IT PLEASE !! \n",
      at(1, 0.5, 0.5) + " key Caps_Lock");
  act(j, refused, "key Next");
  act(j, refused, "key Prior");
  const std::string before = journal_text();
  xdo("key Caps_Lock");
  act(j, " SEArch keys \n", "key Next");
  act(j, " SEArch menu \n", "key Prior");
  act(j, " QUIT ", "key ctrl+d");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(before.find("SEArch keys"), std::string::npos) << before;
  EXPECT_EQ(before.find("SEArch menu"), std::string::npos) << before;
  EXPECT_EQ(read_file(dir_.file("keys.runs")), "run\n");
  EXPECT_EQ(read_file(dir_.file("menu.runs")), "run\n");
}

// What the loop and the dispatcher write to the debug log: each event loop
// its start line (without its top-level flag), the typing one line for each
// key it is given, other X events (the focus) nothing; ASSIgn only the
// refusal of a second word that is no variable reference. SYSTem of a wrong
// word count is also answered as an unknown command; a co-process's PAUSE
// and CONTINue lines run as commands; a shell line whose program does not
// exist is refused and counted.
TEST_F(FulnXlibDriven, DebugLogOfTheLoopAndTheDispatcher) {
  build(dir_.path());
  write_file(dir_.file("lines.cmd"),
             "SYSTem date -u\nASSIgn $VAR12 zz\nSEARCH $VAR12\nASSIgn X y ; SEARCH never\n"
             "READln $VAR1 v\nSEARCH $VAR1\n"
             "! printf 'PAUSE\\nCONTINUE here\\nSEARCH co\\n'\n! nowhere_to_be_found\n");
  launch({"top", "lines.cmd"});
  const std::string j = journal(), d = debug();
  // READln's nested loop has started.
  ASSERT_TRUE(wait_for(d, " FU_PROCESS_EVENTS : START \n", 1)) << debug_text();
  xdo("windowfocus --sync " + window_);
  xdo(at(3, 0.5, 0.5) + " type ab");
  act(j, " SEArch ab \n", "key Return");
  // Then the program's own loop.
  EXPECT_TRUE(wait_for(d, " FU_PROCESS_EVENTS : START \n", 2)) << debug_text();
  act(j, " QUIT ", "key ctrl+d");
  auto r = finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" -- FULN  Execution complete...1 error, 0 warning --"), std::string::npos)
      << r.out;
  const std::string all = journal_text(), log = debug_text();
  for (const char* want : {
           "# SYSTem date -u \n# !! Error : parameter number invalid ? \n"
           "#  !!! Unknown Command  ?? \n# \"SYSTem date -u\" \n",
           " ASSIgn $VAR12 zz \n",
           " SEArch zz \n",
           "# ASSIgn X y \n# !! Error :  2nd parameter incorrect ? \n",
           " READln $VAR1 v ab \n",
           // A co-process's PAUSE and CONTINue lines are commands like the others.
           "#  !!! Unknown Command  ?? \n# \"PAUSE\" \n",
           "#  !!! Unknown Command  ?? \n# \"CONTINUE here\" \n",
           " SEArch co \n# End of Exec \n",
           "# !!! Error :  Command not found or not executable ?? \n"
           "# !!!  \"nowhere_to_be_found\" \n"
           "!! Warning : Invalid command to exec ....\nnowhere_to_be_found\n",
       })
    EXPECT_NE(all.find(want), std::string::npos) << want << "\n----\n" << all;
  EXPECT_EQ(all.find(" SEArch never"), std::string::npos) << all;
  EXPECT_EQ(count(log, " PROCESS_COMMAND : ASSIGN 4 : \n"), 1u) << log;
  EXPECT_EQ(log.find("ASSIGN 1"), std::string::npos) << log;
  EXPECT_EQ(log.find("ASSIGN 3"), std::string::npos) << log;
  EXPECT_EQ(count(log, " FU_ASCII_ACTION : keysym : "), 3u) << log;
  EXPECT_EQ(log.find("top_process"), std::string::npos) << log;
  EXPECT_EQ(log.find("OTHER EVENTS"), std::string::npos) << log;
}

}  // namespace
