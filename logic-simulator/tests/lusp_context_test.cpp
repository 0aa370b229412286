// The CONTEXT page of lusp as a user runs it: a two-level gate design whose
// sheets are written through the toolkit and flattened by the expand
// editor's RUN into design_fu; lusp under a private Xvfb, in a session of
// its own, driven by command files and xdotool. The journal is compared with
// reviewed goldens (temporary paths masked), the sheet check's report too.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "design_mutations.h"
#include "fu_fixture.h"
#include "lusp_context_design.h"
#include "testsupport.h"

namespace {

using namespace fufix;
using testsupport::read_file;
using testsupport::write_file;

const std::string fixtures = std::string(VELUMORA_SOURCE_DIR) + "/logic-simulator/tests/fixtures";

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// Both flavours of the simulator, as built_program names them.
std::vector<std::string> flavours() {
  return testsupport::flavours("logic-simulator/lusp", "xlib/lusp");
}

void expect_golden(const std::string& name, const std::string& actual) {
  testsupport::expect_golden(actual, std::string(DK_GOLDEN) + "/" + name);
}

class LuspContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    top_ = build(dir_.path());
    ASSERT_GT(std::filesystem::file_size(top_ + "/design_fu"), 0u);
  }

  // The private display, the fixture install root and the outside-command
  // stand-ins, for a run in the test's folder.
  testsupport::RunOptions options() const {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = testsupport::fixture_install_root();
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    return o;
  }

  testsupport::RunResult start(const std::vector<std::string>& args) {
    testsupport::RunOptions o = options();
    // No tool tips: a tip is a window of its own, like a posted menu.
    write_file(dir_.file("xres"), "*toolTipEnable: False\n?.toolTipEnable: False\n");
    o.env["XENVIRONMENT"] = dir_.file("xres");
    std::vector<std::string> argv = {testsupport::built_program("logic-simulator/lusp")};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
  }

  // Runs the program of `flavour` (as built_program names it) on the top
  // sheet, typical times, with the command file `cmd_file`.
  testsupport::RunResult run_flavour(const std::string& flavour,
                                     const std::string& cmd_file) const {
    return testsupport::run(
        {testsupport::built_program(flavour), "top", "TYp", cmd_file, "design_fu"}, options());
  }

  std::string journal() const {
    return replace_all(read_file(top_ + "/current_session"), dir_.path(), "@DIR@");
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"lusp-context"};
  std::string top_;
};

// The top sheet shown, the walk down into U2 and back, names relative to
// the level shown, zooms, and the refusals before a sheet is shown.
TEST_F(LuspContext, ViewingTheHierarchy) {
  write_file(dir_.file("context.cmd"), read_file(fixtures + "/context.cmd"));
  auto r = start({"top", "TYp", "context.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("context.journal", journal());
  // The shut-down closes, unsaved, the sheets of the two levels walked
  // (slots 1 and 2) and the other folder's (slot 4), before the toolkit ends.
  const std::string log = read_file(top_ + "/debug_lusp");
  const size_t fin = log.find("# FINALIZE\n");
  ASSERT_NE(fin, std::string::npos) << log;
  std::string closed;
  const std::string start = " tm_file_close : start: sfile_index :";
  for (size_t p = log.find(start, fin); p != std::string::npos; p = log.find(start, p + 1))
    closed += log.substr(p + start.size(), log.find('\n', p) - p - start.size()) + " ";
  EXPECT_EQ(closed, "1 2 4 ") << log.substr(fin);
  EXPECT_EQ(log.find(" save = true", fin), std::string::npos);
  EXPECT_LT(log.rfind(start), log.find(" tm_terminate    : start", fin));
}

// Selections by area, handle, pin and property, the marks and settings.
TEST_F(LuspContext, MarksAndSelection) {
  write_file(dir_.file("select.cmd"), read_file(fixtures + "/select.cmd"));
  auto r = start({"top", "TYp", "select.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("select.journal", journal());
}

// A sheet directory of a long name makes the Open dialog's lists wider than
// the screen: the dialog, opened on the CONTEXT page, comes up inside the
// screen all the same (its lists scroll), and its Cancel button, pressed by
// the pointer, closes it without viewing anything; the session goes on.
TEST_F(LuspContext, WideOpenDialogStaysOnTheScreen) {
  testsupport::wide_file_dialog_name(dir_.path(), "sheet.tm");
  write_file(dir_.file("fsb.sh"), testsupport::xwait_prelude() +
                                      "J=top/current_session\n"
                                      "W=$(xwait_window 'Velumora Editor')\n"
                                      "xwait_lines $J '# End of DO'\n"
                                      "xdotool mousemove 203 80 click 1\n"  // the CONTEXT page
                                      "xdotool mousemove 17 48 click 1\n"   // Open
                                      "filesb_cancel dialog.txt\n"
                                      "xdotool mousemove --window $W 600 500 key ctrl+d\n");
  write_file(dir_.file("fsb.cmd"), "VIEw SHEet\n! sh fsb.sh >/dev/null 2>&1 &\n");
  auto r = start({"top", "TYp", "fsb.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  testsupport::expect_file_dialog_on_screen(read_file(dir_.file("dialog.txt")), "lusp Open");
  const std::string j = journal();
  EXPECT_FALSE(r.timed_out) << j;
  EXPECT_EQ(testsupport::count(j, " VIEw SHEet "), 1) << j;
}

// The sheet check on the CONTEXT page: refused on the Result page, run on
// the top sheet and on the sheet of U2, each report next to its own sheet;
// the program's own counts stay as they were.
TEST_F(LuspContext, SheetCheck) {
  write_file(dir_.file("check.cmd"),
             "VIEw SHEet\nCHEck SHEet\nVIEw ALL Context\nCHEck SHEet first\n"
             "VIEw DOWn U2\nCHEck SHEet\nBYE\n");
  auto r = start({"top", "TYp", "check.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("check.journal", journal());
  expect_golden("check_top.ref",
                replace_all(read_file(top_ + "/sheet.tm_1.ref"), dir_.path(), "@DIR@"));
  EXPECT_TRUE(testsupport::file_exists(dir_.file("lib/blk/sheet.tm_1.ref")));
  EXPECT_NE(r.out.find("0 error, 0 warning"), std::string::npos) << r.out;
}

// The dispatcher's words as the command table has them: LIST OBJ dumps the
// sheet shown on the CONTEXT page (LIST OBJ with a third word is LIST), and
// RUN is matched by its first three letters whatever follows.
TEST_F(LuspContext, ListObjAndRunWords) {
  write_file(dir_.file("words.cmd"),
             "LIST OBJ x\nVIEw SHEet\nLIST OBJ\nRUNS 10 X\nRun 1a\n"
             "SMAsh\nSNAp X\nGRI ON\nMARKS\nSTA PRO\nBYEX\nQUITS\nby\nSMAsh OFF\nBYE\n");
  auto r = start({"top", "TYp", "words.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = journal();
  // LIST OBJ shows nothing in the history.
  EXPECT_NE(j.find("# DO words.cmd \n# LIST OBJ x \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" VIEw SHEet \n"
                   "# RUN 10 X \n# !! Error :  time for force should be Abs or Current ? \n"
                   "# RUN \"1a\" \n# !! Error :  Invalid time  ? \n"),
            std::string::npos)
      << j;
  EXPECT_FALSE(read_file(top_ + "/list_obj_file").empty());
  // Words that match no row of the table.
  for (const char* unknown :
       {"SMAsh", "SNAp X", "GRI ON", "MARKS", "STA PRO", "BYEX", "QUITS", "by"})
    EXPECT_NE(j.find(std::string("#  !!! Unknown Command  ?? \n# \"") + unknown + "\" \n"),
              std::string::npos)
        << unknown << "\n"
        << j;
  EXPECT_NE(j.find(" SMASh OFF \n"), std::string::npos) << j;
}

// A refused descent keeps the slot it took: forty refusals take one slot
// of the 32, and a descent afterwards still works.
TEST_F(LuspContext, RefusedViewDownTakesNoNewSlot) {
  std::string cmd = "VIEw SHEet\n";
  for (int k = 0; k < 40; ++k) cmd += "VIEw DOWn U3\n";
  cmd += "VIEw DOWn U2\nVIEw UP\nVIEw DOWn U3\nBYE\n";
  write_file(dir_.file("slots.cmd"), cmd);
  auto r = start({"top", "TYp", "slots.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = journal();
  // The first descent opens the directory, which holds no sheet; the later
  // ones find no sheet version in the slot the level kept.
  EXPECT_EQ(testsupport::count(j, "# !! Error : No Sheet Available ? : \n"), 1) << j;
  EXPECT_EQ(testsupport::count(j, "# !! Error : Sheet not found ? : \n"), 40) << j;
  EXPECT_NE(j.find(" VIEw DOWn  U2 \n VIEw UP   \n"), std::string::npos) << j;
}

// A sheet that cannot be read is refused by VIEw SHEet and VIEw DOWn, on
// its first reading and on a later one, with their own lines, in both
// flavours; the file and why are told once for each refusal and counted in
// the closing summary, and the session goes on with the sheets the slots
// held (a descent into the sheet once it is there again).
TEST_F(LuspContext, ASheetThatCannotBeReadIsRefusedAndTheSessionGoesOn) {
  const std::string blk = dir_.file("lib/blk");
  const std::string good = read_file(blk + "/sheet.tm_1");
  ASSERT_FALSE(good.empty());
  designmut::put_design(dir_.file("other"), "sheet", good);
  const std::vector<designmut::Unreadable> cases =
      designmut::unreadable_designs(designmut::NotAFile::directory);
  const std::string kept = dir_.file("blk_sheet");
  for (const std::string& flavour : flavours()) {
    for (const designmut::Unreadable& c : cases) {
      const std::string what = flavour + ": " + c.what;
      std::filesystem::remove_all(dir_.file("bad"));
      std::filesystem::create_directories(dir_.file("bad"));
      c.damage(dir_.file("bad"), "sheet", good, "1");
      // The sheet of U2 cannot be read at first, is there again, then its
      // second version cannot be read, then it is there again.
      for (const char* f : {"/sheet.tm", "/sheet.tm_1", "/sheet.tm_2"})
        std::filesystem::remove_all(blk + f);
      std::filesystem::create_directories(kept);
      write_file(kept + "/sheet.tm_1", good);
      write_file(dir_.file("repair.sh"),
                 "rm -rf lib/blk/sheet.tm lib/blk/sheet.tm_1 lib/blk/sheet.tm_2\n"
                 "printf '_1        \\n' > lib/blk/sheet.tm\ncp blk_sheet/sheet.tm_1 lib/blk/\n");
      c.damage(blk, "sheet", good, "1");
      std::filesystem::remove_all(dir_.file("blk2"));
      std::filesystem::create_directories(dir_.file("blk2"));
      c.damage(dir_.file("blk2"), "sheet", good, "2");
      write_file(dir_.file("damage.sh"), "rm -rf lib/blk/sheet.tm\nmv blk2/sheet.tm* lib/blk/\n");
      write_file(dir_.file("bad.cmd"),
                 "VIEw SHEet bad\nVIEw SHEet other\nVIEw SHEet bad\nVIEw SHEet\n"
                 "VIEw DOWn U2\nSYSTem 'sh repair.sh'\nVIEw DOWn U2\nVIEw UP\n"
                 "SYSTem 'sh damage.sh'\nVIEw DOWn U2\nSYSTem 'sh repair.sh'\nVIEw DOWn U2\n"
                 "BYE\n");
      const testsupport::RunResult r = run_flavour(flavour, "bad.cmd");
      const std::string j = journal();
      const std::string refused_down =
          "# VIEw DOWn \"U2\"   \n# !! Error : Sheet not found ? : \n# !! \"@DIR@/lib/blk\" \n";
      const std::string expected =
          std::string(c.no_version ? "# VIEw SHEet  \"bad\"   \n"
                                     "# !! Error : No Sheet Available ? : \"bad\" \n"
                                   : "# VIEw SHEet \"bad\"   \n"
                                     "# !! Error : Sheet not found ? : \"bad\" \n") +
          " VIEw SHEet other \n# VIEw SHEet \"bad\"   \n"
          "# !! Error : Sheet not found ? : \"bad\" \n VIEw SHEet \n" +
          (c.no_version ? "# VIEw DOWn  \"U2\"   \n# !! Error : No Sheet Available ? : \n"
                          "# !! : \"@DIR@/lib/blk\" \n"
                        : refused_down) +
          " SYSTem 'sh repair.sh' \n VIEw DOWn  U2 \n VIEw UP   \n SYSTem 'sh damage.sh' \n" +
          refused_down + " SYSTem 'sh repair.sh' \n VIEw DOWn  U2 \n BYE \n";
      EXPECT_NE(j.find(expected), std::string::npos) << what << "\n" << j;
      designmut::expect_told_and_counted(r.out, c.why, 4, 4, what);
    }
  }
}

// A sheet the reader takes but whose header names no grid cannot be drawn:
// VIEw SHEet and VIEw DOWn refuse it, in both flavours, and the session
// goes on.
TEST_F(LuspContext, ASheetWithoutAGridIsRefusedByTheViews) {
  designmut::put_without_grid(dir_.file("lib/blk/sheet.tm_1"), dir_.file("nogrid"),
                              dir_.file("other"));
  write_file(dir_.file("nogrid.cmd"),
             "VIEw SHEet nogrid\nVIEw SHEet other\nVIEw SHEet nogrid\nVIEw SHEet\n"
             "VIEw DOWn U2\nBYE\n");
  for (const std::string& flavour : flavours()) {
    const testsupport::RunResult r = run_flavour(flavour, "nogrid.cmd");
    const std::string j = journal();
    EXPECT_NE(j.find("# VIEw SHEet \"nogrid\"   \n# !! Error : Sheet not found ? : \"nogrid\" \n"
                     " VIEw SHEet other \n"
                     "# VIEw SHEet \"nogrid\"   \n# !! Error : Sheet not found ? : \"nogrid\" \n"
                     " VIEw SHEet \n# VIEw DOWn \"U2\"   \n# !! Error : Sheet not found ? : \n"
                     "# !! \"@DIR@/lib/blk\" \n BYE \n"),
              std::string::npos)
        << flavour << "\n"
        << j;
    designmut::expect_told_and_counted(r.out, "its header names no grid\n", 3, 3, flavour);
  }
}

// A sheet that the reader takes but that the pages cannot draw
// (designmut::undrawable_sheets) is refused by VIEw SHEet and VIEw DOWn
// with their not-found lines, in both flavours; bounds at the ends of the
// coordinate range are drawn by both. The file and why are
// told once for each refusal and counted, and the CONTEXT page draws what
// its slots held.
TEST_F(LuspContext, ASheetThatCannotBeDrawnIsRefusedByTheViews) {
  const std::string blk = dir_.file("lib/blk/sheet.tm_1");
  const std::string good = read_file(blk);
  ASSERT_FALSE(good.empty());
  const std::vector<designmut::Undrawable> sheets = designmut::undrawable_sheets();
  auto design = [&](const std::string& d, const std::string& data) {
    designmut::put_design(dir_.file(d), "sheet", data);
  };
  design("other", good);
  write_file(dir_.file("blk_sheet"), good);
  for (size_t k = 0; k < sheets.size(); ++k) {
    design("s" + std::to_string(k), sheets[k].damage(good));
    write_file(dir_.file("blk_sheet" + std::to_string(k)), sheets[k].damage(good));
  }
  // put.sh K puts the sheet of U2 damaged by row K in place (none: whole).
  write_file(dir_.file("put.sh"), "cp \"blk_sheet$1\" lib/blk/sheet.tm_1\n");
  for (const std::string& flavour : flavours()) {
    designmut::Refusals told;
    std::string cmd = "VIEw SHEet other\n", expected = " VIEw SHEet other \n";
    designmut::view_each_sheet(sheets, told, "VIEw ALL Context\n", cmd, expected);
    cmd += "VIEw SHEet\n";
    expected += " VIEw SHEet \n";
    designmut::descend_with_each_sheet(sheets, told, "U2", "@DIR@/lib/blk", cmd, expected);
    cmd += "SYSTem 'sh put.sh'\nVIEw DOWn U2\nVIEw ALL Context\nBYE\n";
    expected += " SYSTem 'sh put.sh' \n VIEw DOWn  U2 \n VIEw ALL Context \n BYE \n";
    write_file(dir_.file("draw.cmd"), cmd);
    const testsupport::RunResult r = run_flavour(flavour, "draw.cmd");
    const std::string j = journal();
    EXPECT_NE(j.find(expected), std::string::npos) << flavour << "\n" << expected << "\n" << j;
    const int refusals = told.expect_told(r.out, flavour);
    EXPECT_NE(r.out.find("Execution complete..." + std::to_string(refusals) + " errors"),
              std::string::npos)
        << flavour << "\n"
        << r.out;
  }
}

// PROBe by position on the shown top sheet: the pins of U1 (placed at its
// origin in this fixture, pin A first) name the top net of sheet net A,
// whose label the CONTEXT page then draws; STAtus PRObe reports it, a point
// on no vertex or pin is refused, the page is drawn again when drawing is
// switched back on, FORGet P takes probe and label away.
TEST_F(LuspContext, ProbeByPositionOnTheShownSheet) {
  write_file(dir_.file("probe.cmd"),
             "VIEw SHEet\nPROBe p1 1.0 0.8\nSTAtus PRObe p1\nPROBe p2 0.7 0.7\n"
             "DISplay OFF\nDISplay ON\nFORGet P p1\nSTAtus PRObe p1\nBYE\n");
  auto r = start({"top", "TYp", "probe.cmd", "design_fu"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = journal();
  EXPECT_NE(j.find(" PROBe p1 1.0 0.8 \n"), std::string::npos) << j;
  EXPECT_EQ(j.find("# PROBe p1"), std::string::npos) << j;
  EXPECT_NE(j.find("# PROBE          : \"p1\" \n# Probe sim_path : \"/\" \n"), std::string::npos)
      << j;
  EXPECT_NE(j.find("# STAtus PRObe p1 \n# !! Error : NO PROBE Exists ? \n"), std::string::npos)
      << j;
  EXPECT_NE(j.find("# PROBe p2 0.7 0.7 \n# !! Error :  No Vertex Found at point ? \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find(" DISplay ON \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" FORGet P p1 \n"), std::string::npos) << j;
}

// The menus, the tool-bar buttons, the dialogs and the mouse on the pages,
// driven by xdotool: their journal lines show what they ran.
TEST_F(LuspContext, MenusDialogsAndMouse) {
  const char* shots = getenv("LUSP_SHOTS");
  write_file(dir_.file("ui.sh"), std::string("exec 2>ui.log; set -x\nSHOTS=") +
                                     (shots != nullptr ? shots : "") + "\n. '" +
                                     testsupport::menu_walk_script() + "'\n" +
                                     read_file(fixtures + "/ui.sh"));
  write_file(dir_.file("ui.cmd"), read_file(fixtures + "/ui.cmd"));
  auto r = start({"top", "TYp", "ui.cmd", "design_fu"});
  const std::string log = read_file(dir_.file("ui.log"));
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err << log;
  EXPECT_EQ(log.find("!! gave up waiting"), std::string::npos) << log;
  expect_golden("ui.journal", journal());
  EXPECT_EQ(read_file(dir_.file("ui.events")),
            "open_on_result_page 1\nclosed 0\nempty_time 1\nlong_time 1\nlong_path 1\n");
  // The list file lands in the sheet folder named (relatively) at start.
  EXPECT_TRUE(testsupport::file_exists(top_ + "/ui.lst"));
}

// A sheet chosen in the file selection whose command line the interpreter
// refuses (its path too long for a command) shows no other sheet: POP on the
// CONTEXT page then has none to switch to and says so, and the session goes
// on.
TEST_F(LuspContext, ARefusedSheetChoiceLeavesNothingForPop) {
  write_file(dir_.file("pop.sh"),
             "exec 2>pop.log; set -x\n. '" + testsupport::menu_walk_script() +
                 "'\n"
                 "late() { echo \"!! gave up waiting: $*\" >&2; }\n"
                 "waitj() { n=0; until grep -Eq -- \"$1\" top/current_session; do"
                 " n=$((n + 1)); [ $n -ge 600 ] && { late \"$1\"; return; }; sleep 0.1; done; }\n"
                 "emptied() { xdotool mousemove \"$1\" \"$2\" click 1 key --delay 1 End"
                 " $(yes BackSpace | head -256); }\n"
                 "W=$(xdotool search --sync --onlyvisible --name 'Velumora Editor' | head -1)\n"
                 "waitj '^# End of DO'\n"
                 "D=$PWD/$(printf 'd%.0s' $(seq 1 90))/$(printf 'e%.0s' $(seq 1 90))/blk\n"
                 "mkdir -p \"$D\"; cp lib/blk/* \"$D/\"\n"
                 "xdotool mousemove 203 80 click 1\n"
                 "xdotool mousemove 17 48 click 1\n"
                 "timeout 60 xdotool search --sync --onlyvisible --name filesb >/dev/null\n"
                 "emptied 644 564; xdotool type \"$D/sheet.tm\"; xdotool key Return\n"
                 "waitj 'command line longer than'\n"
                 "for i in 1 2 3; do menu 849 16 879 51 && break; done; waitj '^# POP  Context'\n"
                 "emptied 370 16; xdotool type 'SEArch after'; xdotool key Return\n"
                 "waitj '^ SEArch after'\n"
                 "emptied 370 16; xdotool type QUIT; xdotool key Return\n");
  write_file(dir_.file("pop.cmd"), "VIEw SHEet\n! sh pop.sh >/dev/null 2>&1 &\n");
  auto r = start({"top", "TYp", "pop.cmd", "design_fu"});
  const std::string log = read_file(dir_.file("pop.log"));
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err << log;
  EXPECT_EQ(log.find("!! gave up waiting"), std::string::npos) << log;
  const std::string j = journal();
  EXPECT_NE(j.find("# POP  Context \n# !! Error : NO window to pop ? \n SEArch after \n"),
            std::string::npos)
      << j;
}

}  // namespace
