// The CONTEXT page of lusp as a user runs it: a two-level gate design whose
// sheets are written through the toolkit and flattened by the expand
// editor's RUN into design_fu; lusp under a private Xvfb, in a session of
// its own, driven by command files and xdotool. The journal is compared with
// reviewed goldens (temporary paths masked), the sheet check's report too.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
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

  testsupport::RunResult start(const std::vector<std::string>& args) {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = testsupport::fixture_install_root();
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    // No tool tips: a tip is a window of its own, like a posted menu.
    write_file(dir_.file("xres"), "*toolTipEnable: False\n?.toolTipEnable: False\n");
    o.env["XENVIRONMENT"] = dir_.file("xres");
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    std::vector<std::string> argv = {testsupport::built_program("logic-simulator/lusp")};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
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
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t p = j.find(what); p != std::string::npos; p = j.find(what, p + 1)) ++n;
    return n;
  };
  // The first descent opens the directory, which holds no sheet; the later
  // ones find no sheet version in the slot the level kept.
  EXPECT_EQ(count("# !! Error : No Sheet Available ? : \n"), 1u) << j;
  EXPECT_EQ(count("# !! Error : Sheet not found ? : \n"), 40u) << j;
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
  std::filesystem::create_directories(dir_.file("other"));
  write_file(dir_.file("other/sheet.tm"), "_1        \n");
  write_file(dir_.file("other/sheet.tm_1"), good);
  // Writes the link of directory `d` and its version `v` as the case says.
  using Damage = void (*)(const std::string& d, const std::string& data, const std::string& v);
  struct Case {
    const char* what;
    Damage damage;
    const char* why;  // in the line that names the file
    bool no_version;  // the link names none: a first reading gives an empty sheet
  } cases[] = {
      {"a link naming a version not on disk",
       [](const std::string& d, const std::string& data, const std::string& v) {
         write_file(d + "/sheet.tm", "_9        \n");
         write_file(d + "/sheet.tm_" + v, data);
       },
       "it is not on disk\n", false},
      {"a data file cut short",
       [](const std::string& d, const std::string& data, const std::string& v) {
         write_file(d + "/sheet.tm", "_" + v + "        \n");
         write_file(d + "/sheet.tm_" + v, data.substr(0, 100));
       },
       "the file ends at byte 100, in object 2 of ", false},
      {"a data file that is a directory",
       [](const std::string& d, const std::string&, const std::string& v) {
         write_file(d + "/sheet.tm", "_" + v + "        \n");
         std::filesystem::create_directories(d + "/sheet.tm_" + v);
       },
       "it is a directory\n", false},
      {"an empty link file",
       [](const std::string& d, const std::string& data, const std::string& v) {
         write_file(d + "/sheet.tm", "");
         write_file(d + "/sheet.tm_" + v, data);
       },
       "the link file is empty, so it names no version\n", true},
      {"a link file that is a dangling symbolic link",
       [](const std::string& d, const std::string& data, const std::string& v) {
         std::filesystem::create_symlink("nowhere", d + "/sheet.tm");
         write_file(d + "/sheet.tm_" + v, data);
       },
       "the link file cannot be read (it is a symbolic link to a file that is not there), so "
       "it names no version\n",
       true},
  };
  std::vector<std::string> flavours = {"logic-simulator/lusp"};
  if (testsupport::file_exists(testsupport::built_program("xlib/lusp")))
    flavours.push_back("xlib/lusp");
  const std::string kept = dir_.file("blk_sheet");
  for (const std::string& flavour : flavours) {
    for (const Case& c : cases) {
      const std::string what = flavour + ": " + c.what;
      std::filesystem::remove_all(dir_.file("bad"));
      std::filesystem::create_directories(dir_.file("bad"));
      c.damage(dir_.file("bad"), good, "1");
      // The sheet of U2 cannot be read at first, is there again, then its
      // second version cannot be read, then it is there again.
      for (const char* f : {"/sheet.tm", "/sheet.tm_1", "/sheet.tm_2"})
        std::filesystem::remove_all(blk + f);
      std::filesystem::create_directories(kept);
      write_file(kept + "/sheet.tm_1", good);
      write_file(dir_.file("repair.sh"),
                 "rm -rf lib/blk/sheet.tm lib/blk/sheet.tm_1 lib/blk/sheet.tm_2\n"
                 "printf '_1        \\n' > lib/blk/sheet.tm\ncp blk_sheet/sheet.tm_1 lib/blk/\n");
      c.damage(blk, good, "1");
      std::filesystem::remove_all(dir_.file("blk2"));
      std::filesystem::create_directories(dir_.file("blk2"));
      c.damage(dir_.file("blk2"), good, "2");
      write_file(dir_.file("damage.sh"), "rm -rf lib/blk/sheet.tm\nmv blk2/sheet.tm* lib/blk/\n");
      write_file(dir_.file("bad.cmd"),
                 "VIEw SHEet bad\nVIEw SHEet other\nVIEw SHEet bad\nVIEw SHEet\n"
                 "VIEw DOWn U2\nSYSTem 'sh repair.sh'\nVIEw DOWn U2\nVIEw UP\n"
                 "SYSTem 'sh damage.sh'\nVIEw DOWn U2\nSYSTem 'sh repair.sh'\nVIEw DOWn U2\n"
                 "BYE\n");
      testsupport::RunOptions o;
      o.env["DISPLAY"] = xvfb_.display();
      o.env["VELUMORA"] = testsupport::fixture_install_root();
      o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
      o.cwd = dir_.path();
      o.timeout_seconds = 120;
      const testsupport::RunResult r = testsupport::run(
          {testsupport::built_program(flavour), "top", "TYp", "bad.cmd", "design_fu"}, o);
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
      size_t told = 0;
      for (size_t p = r.out.find(std::string(" : ") + c.why); p != std::string::npos;
           p = r.out.find(std::string(" : ") + c.why, p + 1))
        ++told;
      EXPECT_EQ(told, 4u) << what << "\n" << r.out;
      EXPECT_NE(r.out.find("Execution complete...4 errors"), std::string::npos) << what << "\n"
                                                                                << r.out;
    }
  }
}

// A sheet the reader takes but whose header names no grid cannot be drawn:
// VIEw SHEet and VIEw DOWn refuse it, in both flavours, and the session
// goes on.
TEST_F(LuspContext, ASheetWithoutAGridIsRefusedByTheViews) {
  const std::string blk = dir_.file("lib/blk/sheet.tm_1");
  const std::string good = read_file(blk);
  std::string bad = good;
  bad[20] = 0;  // the header's grid_obj_id
  bad[21] = 0;
  for (const char* d : {"other", "nogrid"}) {
    std::filesystem::create_directories(dir_.file(d));
    write_file(dir_.file(std::string(d) + "/sheet.tm"), "_1        \n");
  }
  write_file(dir_.file("other/sheet.tm_1"), good);
  write_file(dir_.file("nogrid/sheet.tm_1"), bad);
  write_file(blk, bad);
  write_file(dir_.file("nogrid.cmd"),
             "VIEw SHEet nogrid\nVIEw SHEet other\nVIEw SHEet nogrid\nVIEw SHEet\n"
             "VIEw DOWn U2\nBYE\n");
  std::vector<std::string> flavours = {"logic-simulator/lusp"};
  if (testsupport::file_exists(testsupport::built_program("xlib/lusp")))
    flavours.push_back("xlib/lusp");
  for (const std::string& flavour : flavours) {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = testsupport::fixture_install_root();
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    const testsupport::RunResult r = testsupport::run(
        {testsupport::built_program(flavour), "top", "TYp", "nogrid.cmd", "design_fu"}, o);
    const std::string j = journal();
    EXPECT_NE(j.find("# VIEw SHEet \"nogrid\"   \n# !! Error : Sheet not found ? : \"nogrid\" \n"
                     " VIEw SHEet other \n"
                     "# VIEw SHEet \"nogrid\"   \n# !! Error : Sheet not found ? : \"nogrid\" \n"
                     " VIEw SHEet \n# VIEw DOWn \"U2\"   \n# !! Error : Sheet not found ? : \n"
                     "# !! \"@DIR@/lib/blk\" \n BYE \n"),
              std::string::npos)
        << flavour << "\n"
        << j;
    size_t told = 0;
    for (size_t p = r.out.find(" : its header names no grid\n"); p != std::string::npos;
         p = r.out.find(" : its header names no grid\n", p + 1))
      ++told;
    EXPECT_EQ(told, 3u) << flavour << "\n" << r.out;
    EXPECT_NE(r.out.find("Execution complete...3 errors"), std::string::npos) << flavour << "\n"
                                                                              << r.out;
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
    std::filesystem::create_directories(dir_.file(d));
    write_file(dir_.file(d + "/sheet.tm"), "_1        \n");
    write_file(dir_.file(d + "/sheet.tm_1"), data);
  };
  design("other", good);
  write_file(dir_.file("blk_sheet"), good);
  for (size_t k = 0; k < sheets.size(); ++k) {
    design("s" + std::to_string(k), sheets[k].damage(good));
    write_file(dir_.file("blk_sheet" + std::to_string(k)), sheets[k].damage(good));
  }
  // put.sh K puts the sheet of U2 damaged by row K in place (none: whole).
  write_file(dir_.file("put.sh"), "cp \"blk_sheet$1\" lib/blk/sheet.tm_1\n");
  std::vector<std::string> flavours = {"logic-simulator/lusp"};
  if (testsupport::file_exists(testsupport::built_program("xlib/lusp")))
    flavours.push_back("xlib/lusp");
  for (const std::string& flavour : flavours) {
    // The refusals told, by reason.
    std::map<std::string, int> told;
    auto refused = [&](const designmut::Undrawable& u) {
      const bool refuses = !u.drawn;
      if (refuses) ++told[u.why];
      return refuses;
    };
    std::string cmd = "VIEw SHEet other\n", expected = " VIEw SHEet other \n";
    for (size_t k = 0; k < sheets.size(); ++k) {
      const std::string d = "s" + std::to_string(k);
      cmd += "VIEw SHEet " + d + "\nVIEw ALL Context\n";
      expected +=
          refused(sheets[k])
              ? "# VIEw SHEet \"" + d + "\"   \n# !! Error : Sheet not found ? : \"" + d + "\" \n"
              : " VIEw SHEet " + d + " \n";
      expected += " VIEw ALL Context \n";
    }
    cmd += "VIEw SHEet\n";
    expected += " VIEw SHEet \n";
    for (size_t k = 0; k < sheets.size(); ++k) {
      cmd += "SYSTem 'sh put.sh " + std::to_string(k) + "'\nVIEw DOWn U2\n";
      expected += " SYSTem 'sh put.sh " + std::to_string(k) + "' \n";
      if (refused(sheets[k])) {
        expected +=
            "# VIEw DOWn \"U2\"   \n# !! Error : Sheet not found ? : \n"
            "# !! \"@DIR@/lib/blk\" \n";
      } else {
        cmd += "VIEw UP\n";
        expected += " VIEw DOWn  U2 \n VIEw UP   \n";
      }
    }
    cmd += "SYSTem 'sh put.sh'\nVIEw DOWn U2\nVIEw ALL Context\nBYE\n";
    expected += " SYSTem 'sh put.sh' \n VIEw DOWn  U2 \n VIEw ALL Context \n BYE \n";
    write_file(dir_.file("draw.cmd"), cmd);
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = testsupport::fixture_install_root();
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    const testsupport::RunResult r = testsupport::run(
        {testsupport::built_program(flavour), "top", "TYp", "draw.cmd", "design_fu"}, o);
    const std::string j = journal();
    EXPECT_NE(j.find(expected), std::string::npos) << flavour << "\n" << expected << "\n" << j;
    int refusals = 0;
    for (const auto& [why, n] : told) {
      int seen = 0;
      for (size_t p = r.out.find(" : " + why + "\n"); p != std::string::npos;
           p = r.out.find(" : " + why + "\n", p + 1))
        ++seen;
      EXPECT_EQ(seen, n) << flavour << ": " << why << "\n" << r.out;
      refusals += n;
    }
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
  EXPECT_EQ(read_file(dir_.file("ui.events")), "open_on_result_page 1\nclosed 0\nempty_time 1\n");
  // The list file lands in the sheet folder named (relatively) at start.
  EXPECT_TRUE(testsupport::file_exists(top_ + "/ui.lst"));
}

}  // namespace
