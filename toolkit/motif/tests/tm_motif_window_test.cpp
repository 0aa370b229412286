// The Motif shell under a private Xvfb server: the test program builds the
// main window from its test hooks and runs a script of test commands; the
// tests read what it prints, its journal, and pixels of the backing pixmap.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::RunResult;

struct Session {
  RunResult result;
  std::string journal;
  std::string debug;
};

class MotifWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "Xvfb did not start";
  }

  // Runs the test program on a script. It is started in the test's own
  // process group: the program must make itself a group leader, or its quit
  // would end this test too.
  Session run_script(const std::string& script, bool only_file_menu = false) {
    testsupport::write_file(dir_.file("script"), script);
    testsupport::RunOptions opts;
    opts.env["DISPLAY"] = xvfb_.display();
    opts.new_session = false;
    // A bound for a program that hangs, far above what any script takes.
    opts.timeout_seconds = 300;
    if (only_file_menu) opts.env["TMOT_ONLY_FILE"] = "1";
    Session s;
    s.result =
        testsupport::run({testsupport::built_program("toolkit/motif/tests/tm_motif_testprog"),
                          dir_.path(), dir_.file("script")},
                         opts);
    s.journal = testsupport::read_file(dir_.file("current_session"));
    s.debug = testsupport::read_file(dir_.file("debug_tmot"));
    return s;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"tm-motif"};
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The rows of the nth dump headed by the given line ("dump X Y W H").
std::string dump_after(const std::string& out, const std::string& marker, int nth = 0) {
  size_t p = out.find(marker);
  for (int i = 0; i < nth && p != std::string::npos; ++i) p = out.find(marker, p + 1);
  if (p == std::string::npos) return "";
  p = out.find('\n', p) + 1;
  std::string rows;
  while (p < out.size() && out.compare(p, 2, "| ") == 0) {
    size_t e = out.find('\n', p);
    rows += out.substr(p + 2, e - p - 2) + "\n";
    p = e + 1;
  }
  return rows;
}

// The program ends by the quit's SIGKILL of its own group.
void expect_quit(const Session& s) {
  EXPECT_EQ(s.result.signal, SIGKILL) << s.result.out << s.result.err;
  EXPECT_TRUE(contains(s.result.out, "finalize\n"));
}

TEST_F(MotifWindow, TitleAndWidgetTree) {
  Session s = run_script(
      "title\n"
      "children rowcolumn.ToolBar01a\n"
      "children rowcolumn.ToolBar01b\n"
      "children rowcolumn.tabStack\n"
      "widget rowcolumn.ToolBar01a.Command Entry\n"
      "widget rowcolumn.tabStack.     EDIT            \n"
      "widget rowcolumn.tabStack.     CONTEXT         \n"
      "widget rowcolumn.tabStack.     HISTORY         SW.     HISTORY         \n"
      "widget *Help*_popup.About\n"
      "widget *Help*_popup.Basic Help\n"
      "widget *Help*Wire\n"
      "widget *Help*Local Substrat Connection\n"
      "widget *Lib*_popup.Resistor\n"
      "widget *Deep*L29\n"
      "widget *Deep*L30\n"
      "widget *Deep*L31\n"
      "children *Help*_popup\n"
      "children *Help*_popup.Basic Help\n"
      "children *Help*Doing\n"
      "children *File*_popup\n"
      "quit\n");
  const std::string& out = s.result.out;
  EXPECT_TRUE(contains(out, "size 1176 818\n")) << out;
  EXPECT_TRUE(contains(out, "group leader yes\n"));
  EXPECT_TRUE(contains(out, "title \" Velumora Editor \"\n"));
  // Tool bar A: menu 01, the entry and its label, then menus 11 and 12;
  // tool bar B: the three buttons, then menu 21. Empty menus are not built.
  EXPECT_TRUE(contains(out,
                       "children \"rowcolumn.ToolBar01a\" : [File] [Command Entry:] "
                       "[Command Entry] [Help] [Deep]\n"));
  EXPECT_TRUE(contains(out, "children \"rowcolumn.ToolBar01b\" : [Open] [SAVE] [Quit] [Lib]\n"));
  EXPECT_TRUE(contains(out,
                       "[     EDIT            ] [     CONTEXT         ] "
                       "[     HISTORY         SW]\n"));
  for (const char* found :
       {"rowcolumn.ToolBar01a.Command Entry", "*Help*_popup.About", "*Help*_popup.Basic Help",
        "*Help*Wire", "*Help*Local Substrat Connection", "*Lib*_popup.Resistor", "*Deep*L29",
        "*Deep*L30"})
    EXPECT_TRUE(contains(out, "widget \"" + std::string(found) + "\" found")) << found;
  EXPECT_TRUE(contains(out, "widget \"rowcolumn.tabStack.     EDIT            \" found"));
  EXPECT_TRUE(contains(out, "widget \"rowcolumn.tabStack.     CONTEXT         \" found"));
  EXPECT_TRUE(contains(out, "     HISTORY         \" found"));
  // A path of 40 levels keeps 31: the 31st level (L30) is the item.
  EXPECT_TRUE(contains(out, "widget \"*Deep*L31\" missing"));
  // "Basic Help" and "basic help" of consecutive items share one sub-menu;
  // items sit in the menu of their last level but one.
  EXPECT_TRUE(
      contains(out, "children \"*Help*_popup\" : [About] [_sep1] [Basic Help] [Show Grid]\n"));
  EXPECT_TRUE(contains(out, "children \"*Help*_popup.Basic Help\" : [Doing]\n"));
  EXPECT_TRUE(contains(out,
                       "children \"*Help*Doing\" : [Wire] "
                       "[Local Substrat Connection]\n"));
  EXPECT_TRUE(contains(out, "children \"*File*_popup\" : [Open Sheet] [_sep1] [Quit]\n"));
  EXPECT_TRUE(contains(s.debug, " tm_init :  end \n"));
  expect_quit(s);
}

TEST_F(MotifWindow, OnlyTheFirstMenu) {
  Session s = run_script(
      "children rowcolumn.ToolBar01a\n"
      "children rowcolumn.ToolBar01b\n"
      "quit\n",
      true);
  EXPECT_TRUE(contains(s.result.out,
                       "children \"rowcolumn.ToolBar01a\" : [File] [Command Entry:] "
                       "[Command Entry]\n"))
      << s.result.out;
  EXPECT_TRUE(contains(s.result.out, "children \"rowcolumn.ToolBar01b\" : [Open] [SAVE] [Quit]\n"));
  expect_quit(s);
}

TEST_F(MotifWindow, MenuItemsRunTheirCallbacksWithTheirClientData) {
  Session s = run_script(
      "click rowcolumn.ToolBar01a.Help\n"
      "click rowcolumn.ToolBar01b.Lib|3\n"
      "click *Lib*Capacitor\n"
      "click rowcolumn.ToolBar01a.Help|3\n"
      "click *Help*Basic Help\n"
      "click *Help*Doing\n"
      "click *Help*Wire\n"
      "click rowcolumn.ToolBar01a.Help|3\n"
      "click *Help*Show Grid\n"
      "quit\n");
  const std::string& out = s.result.out;
  EXPECT_TRUE(contains(out, "menu button 11\n")) << out;
  EXPECT_TRUE(contains(out,
                       "item menu 21 item 1 \"/Lib/Capacitor\" widget \"Capacitor\" "
                       "lib_path \"$VELUMORA/lib/analog\" symb_name \"cap\" prop_val \"\"\n"));
  EXPECT_TRUE(contains(out,
                       "item menu 11 item 2 \"/Help/Basic Help/Doing/Wire\" widget \"Wire\" "
                       "lib_path \"help/doing\" symb_name \"wire\" prop_val \"\"\n"));
  // A toggle item fires on its change of value.
  EXPECT_TRUE(contains(out,
                       "item menu 11 item 4 \"/Help/Show Grid\" widget \"Show Grid\" "
                       "lib_path \"\" symb_name \"\" prop_val \"grid\"\n"));
  EXPECT_FALSE(contains(out, "unknown client data"));
  expect_quit(s);
}

TEST_F(MotifWindow, KeyBindingsRunFromKeyPresses) {
  Session s = run_script(
      "bind f1 say # key f1 ran\n"
      "bind F10S say # shift f10 ran\n"
      "bind CNTL_Q say # control q ran\n"
      "bind f13 say never\n"
      "key F1\n"
      "key shift+F10\n"
      "key ctrl+q\n"
      "key F2\n"
      "quit\n");
  const std::string& out = s.result.out;
  EXPECT_TRUE(contains(out, "bind f13 refused\n"));
  EXPECT_TRUE(contains(out, "binding function key : \"say # key f1 ran\"\n")) << out;
  EXPECT_TRUE(contains(out, "binding function key : \"say # shift f10 ran\"\n"));
  EXPECT_TRUE(contains(out, "binding control key : \"say # control q ran\"\n"));
  // Each binding's line reached the history and the journal, in order.
  const size_t a = s.journal.find("\n# key f1 ran\n");
  const size_t b = s.journal.find("\n# shift f10 ran\n");
  const size_t c = s.journal.find("\n# control q ran\n");
  ASSERT_NE(a, std::string::npos) << s.journal;
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  expect_quit(s);
}

TEST_F(MotifWindow, FindEventTakesOnlyAnExactControlA) {
  Session s = run_script(
      "findevent x ctrl+a y\n"
      "findevent x ctrl+shift+a y\n"
      "quit\n");
  EXPECT_TRUE(contains(s.result.out, "findevent x ctrl+a y true removed 1\n")) << s.result.out;
  EXPECT_TRUE(contains(s.result.out, "findevent x ctrl+shift+a y false removed 0\n"));
  expect_quit(s);
}

TEST_F(MotifWindow, JournalLines) {
  const std::string long_line = "# " + std::string(118, 'x');  // 120 characters
  testsupport::write_file(dir_.file("notes"), "first line\n\t tab\n" + std::string(96, 'n') + "\n");
  const std::string script =
      "say # hello\n"
      "say " +
      long_line +
      "\n"
      "cmd INStantiate SYMbol\n"
      "bind b1 say # button one\n"
      "bind f3us release\n"
      "keys\n"
      "show " +
      dir_.file("notes") +
      "\n"
      "show " +
      dir_.file("CURRENT_SESSION") +
      "\n"
      "show " +
      dir_.file("missing") +
      "\n"
      "history\n"
      "quit\n";
  Session s = run_script(script);
  const std::string& j = s.journal;
  EXPECT_TRUE(contains(j, "# \"say # hello\"\n# hello\n")) << j;
  // The journal keeps a long line whole (replayed, a cut line would run
  // another command); the history pane shows its first 98 characters.
  EXPECT_TRUE(contains(j, "\n" + long_line + "\n# \"cmd")) << j;
  EXPECT_TRUE(contains(j, "# \"cmd INStantiate SYMbol\"\nINStantiate SYMbol\n"));
  // The key listing: buttons, then twelve function keys of eight lines each,
  // then the control keys.
  EXPECT_TRUE(contains(j,
                       "\n# \n# button 1 : \n#   \"b1\"  (down) : 'say # button one' \n"
                       "#   \"b1u\" (up)   : '' \n# \n# button 2 : \n"));
  EXPECT_TRUE(contains(j,
                       "\n# key f3 : \n#  \"f3\"  : '' \n#  \"f3u\"  : '' \n#  \"f3s\" : '' \n"
                       "#  \"f3su\" : 'release' \n#  \"f3c\" : '' \n"));
  EXPECT_TRUE(contains(j, "\n#  \"f12au\" : '' \n# \n# \"cntl_n\" : '' \n"));
  EXPECT_TRUE(contains(j, "\n# \"cntl_z\" : '' \n"));
  // A shown file: each line quoted, whole in the journal (the history pane
  // cuts a long one before its closing quote).
  EXPECT_TRUE(
      contains(j, "\n# \"first line\" \n# \"  tab\" \n# \"" + std::string(96, 'n') + "\" \n"))
      << j;
  EXPECT_TRUE(contains(s.result.out, "show ok\nshow refused\nshow refused\n"));
  EXPECT_TRUE(contains(s.debug, "!!! display_file  file not found : \""));
  // The HISTORY text: the banner, then the lines shown, the same as the
  // journal's (the command lines there are the program's own).
  const std::string out = s.result.out;
  const size_t h0 = out.find("history begin\n");
  const size_t h1 = out.find("history end\n");
  ASSERT_NE(h0, std::string::npos);
  ASSERT_NE(h1, std::string::npos);
  const std::string history = out.substr(h0 + 14, h1 - h0 - 14);
  EXPECT_EQ(history.rfind("# VELUMORA version Open Motif 3.06 \n# hello\n" +
                              long_line.substr(0, 98) + "\n# \n# button 1 : \n",
                          0),
            0u)
      << history;
  // The journal without the program's command lines and without the text
  // put into the command entry holds the same lines.
  std::string shown;
  size_t p = 0;
  while (p < j.size()) {
    const size_t e = j.find('\n', p);
    const std::string line = j.substr(p, e - p);
    const bool command_line = line.size() > 3 && line.rfind("# \"", 0) == 0 && line.back() == '"' &&
                              contains(script, line.substr(3, line.size() - 4) + "\n");
    if (!command_line && line != "INStantiate SYMbol") shown += line.substr(0, 98) + "\n";
    p = e + 1;
  }
  EXPECT_EQ("# VELUMORA version Open Motif 3.06 \n" + shown, history + "");
  expect_quit(s);
  // The journal is complete: the quit's own command line is its last line.
  EXPECT_TRUE(j.size() >= 9 && j.compare(j.size() - 9, 9, "# \"quit\"\n") == 0) << j;
}

// The HISTORY text holds every line shown, in order, whether its page is in
// front (each line goes to the screen at once) or behind another (the lines
// wait and go in together), also a file behind much longer than the text
// takes in one insertion.
TEST_F(MotifWindow, HistoryHoldsEveryLineInOrder) {
  auto file = [](int lines, std::string* shown) {
    std::string notes;
    for (int i = 0; i < lines; ++i) {
      const std::string line = "note " + std::to_string(i) + " of a file shown in the history pane";
      notes += line + "\n";
      *shown += "# \"" + line + "\" \n";
    }
    return notes;
  };
  std::string shown_long, shown_short;
  testsupport::write_file(dir_.file("long"), file(3000, &shown_long));
  testsupport::write_file(dir_.file("short"), file(200, &shown_short));
  Session s =
      run_script("say # behind\nshow " + dir_.file("long") + "\ntab 2\nsay # in front\nshow " +
                 dir_.file("short") + "\ntab 0\nsay # behind again\nhistory\nquit\n");
  const std::string& out = s.result.out;
  const size_t h0 = out.find("history begin\n");
  const size_t h1 = out.find("history end\n");
  ASSERT_NE(h0, std::string::npos) << out;
  ASSERT_NE(h1, std::string::npos) << out;
  EXPECT_TRUE(out.substr(h0 + 14, h1 - h0 - 14) ==
              "# VELUMORA version Open Motif 3.06 \n# behind\n" + shown_long + "# in front\n" +
                  shown_short + "# behind again\n");
  expect_quit(s);
}

TEST_F(MotifWindow, PagesAndTitle) {
  Session s = run_script(
      "tab 1\n"
      "title\n"
      "file 1 /home/x/amp\n"
      "file 2 /home/x/lib/inv\n"
      "tab 0\n"
      "title\n"
      "tab 1\n"
      "title\n"
      "tab 2\n"
      "title\n"
      "quit\n");
  const std::string& out = s.result.out;
  EXPECT_TRUE(contains(out, "page 1\ntitle \" Velumora Editor \"\n")) << out;
  EXPECT_TRUE(contains(out, "page 0\ntitle \"Test Editor TMOT  /home/x/amp\"\n"));
  EXPECT_TRUE(contains(out, "page 1\ntitle \"Test Editor TMOT  /home/x/lib/inv\"\n"));
  EXPECT_TRUE(contains(out, "page 2\ntitle \"Test Editor TMOT  /home/x/lib/inv\"\n"));
  expect_quit(s);
}

// "A" at height 10 at (100, 50): strokes (100,50)-(104,40)-(108,50) and
// (102,45)-(106,45), seen from (98, 38).
TEST_F(MotifWindow, StrokeFontGlyphsPixelExact) {
  Session s = run_script(
      "draw glyph\n"
      "dump 98 38 13 14\n"
      "clear\n"
      "draw glyph_up\n"
      "dump 86 36 16 16\n"
      "clear\n"
      "draw small\n"
      "dump 8 46 16 16\n"
      "clear\n"
      "draw hortext\n"
      "dump 3 18 52 18\n"
      "quit\n");
  const std::string& out = s.result.out;
  EXPECT_EQ(dump_after(out, "dump 98 38 13 14"),
            ".............\n"
            ".............\n"
            "......#......\n"
            "......#......\n"
            ".....#.#.....\n"
            ".....#.#.....\n"
            "....#...#....\n"
            "....#####....\n"
            "....#...#....\n"
            "...#.....#...\n"
            "...#.....#...\n"
            "..#.......#..\n"
            "..#.......#..\n"
            ".............\n")
      << out;
  // Upward text: (100,50)-(90,46)-(100,42) and the bar (95,48)-(95,44).
  EXPECT_EQ(dump_after(out, "dump 86 36 16 16"),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            ".............##.\n"
            "...........##...\n"
            "........###.....\n"
            "......##.#......\n"
            "....##...#......\n"
            "......##.#......\n"
            "........###.....\n"
            "...........##...\n"
            ".............##.\n"
            "................\n");
  // Height 2: a 12 x 3 box at (10, 48); height 1: 6 x 1 at (10, 59).
  const std::string small = dump_after(out, "dump 8 46 16 16");
  EXPECT_EQ(small.substr(0, 5 * 17),
            "................\n"
            "................\n"
            "..############..\n"
            "..############..\n"
            "..############..\n");
  EXPECT_TRUE(contains(small, "\n..rrrrrr........\n"));
  // Horizontal text "A.b" at (5, 20) on a blue band (4, 19) 50 x 17.
  EXPECT_EQ(dump_after(out, "dump 3 18 52 18"),
            "....................................................\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbbbb#bbbbbbbbbbbbbbbbbbb#bbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbbbb#bbbbbbbbbbbbbbbbbbb#bbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbbb#b#bbbbbbbbbbbbbbbbbb#bbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbbb#b#bbbbbbbbbbbbbbbbbb#bbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbb#bbb#bbbbbbbbbbbbbbbbb#b#####bbbbbbbbbbbbbbbbbb.\n"
            ".bbb#####bbbbbbbbbbbbbbbbb##bbbbb#bbbbbbbbbbbbbbbbb.\n"
            ".bbb#bbb#bbbbbbbbbbbbbbbbb##bbbbb#bbbbbbbbbbbbbbbbb.\n"
            ".bb#bbbbb#bbbbbbbbbbbbbbbb#bbbbbbb#bbbbbbbbbbbbbbbb.\n"
            ".bb#bbbbb#bbbbbbbbbbbbbbbb#bbbbbb#bbbbbbbbbbbbbbbbb.\n"
            ".b#bbbbbbb#bbbbbbb#bbbbbbb#bbbbbb#bbbbbbbbbbbbbbbbb.\n"
            ".b#bbbbbbb#bbbbbbb#bbbbbbb#b#####bbbbbbbbbbbbbbbbbb.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.\n");
  expect_quit(s);
}

TEST_F(MotifWindow, MarkersAndPrimitivesPixelExact) {
  Session s = run_script(
      "file 1 /home/x/amp\n"
      "file 2 /home/x/lib/inv\n"
      "draw markers\n"
      "display 0\n"
      "clear\n"
      "display 1\n"
      "dump 10 10 50 20\n"
      "clear\n"
      "draw edge_markers\n"
      "dump 0 32 16 16\n"
      "tab 1\n"
      "clear\n"
      "draw edge_markers\n"
      "dump 0 32 16 16\n"
      "tab 0\n"
      "clear\n"
      "draw dots\n"
      "dump 0 0 104 24\n"
      "clear\n"
      "draw clamp\n"
      "dump 1170 9 7 3\n"
      "clear\n"
      "draw rubber\n"
      "dump 8 8 46 28\n"
      "quit\n");
  const std::string& out = s.result.out;
  // Half cross at (20, 20) and cross at (50, 20) on EDIT (c = 4), left as
  // they were by a clear while the display is off.
  EXPECT_EQ(dump_after(out, "dump 10 10 50 20"),
            "..................................................\n"
            "..................................................\n"
            "......#########.....................#.......#.....\n"
            "......#......#.....................#.#......##....\n"
            ".......#.....#....................#..#.....#..#...\n"
            ".......#....#....................#....#....#...#..\n"
            "........#...#...................##....#...#.....#.\n"
            "........#..#......................##...#..#...##..\n"
            ".........#.#........................##.#.#..##....\n"
            ".........##...........................######......\n"
            "..........#.............................##........\n"
            ".........##...........................######......\n"
            ".........#.#........................##.#.#..##....\n"
            "........#..#......................##...#..#...##..\n"
            "........#...#...................##....#...#.....#.\n"
            ".......#....#....................#....#....#...#..\n"
            ".......#.....#....................#..#.....#..#...\n"
            "......#......#.....................#.#......##....\n"
            "......#########.....................#.......#.....\n"
            "..................................................\n")
      << out;
  // 6 pixels from the left edge: not on EDIT, drawn on CONTEXT (c = 2).
  const std::string blank16 = [] {
    std::string r;
    for (int i = 0; i < 16; ++i) r += "................\n";
    return r;
  }();
  EXPECT_EQ(dump_after(out, "dump 0 32 16 16"), blank16);
  EXPECT_EQ(dump_after(out, "dump 0 32 16 16", 1),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "....#...#.......\n"
            "...#.#..##......\n"
            "..##.#.#..#.....\n"
            "....######......\n"
            "......##........\n"
            "....######......\n"
            "..##.#.#..#.....\n"
            "...#.#..##......\n"
            "....#...#.......\n"
            "................\n"
            "................\n"
            "................\n");
  // Dotted rectangle (0,0)-(100,20): 12 dots on the long edges, one at y = 10
  // on the short ones.
  const std::string dots = dump_after(out, "dump 0 0 104 24");
  std::string top(104, '.');
  for (int x : {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99}) top[static_cast<size_t>(x)] = '#';
  std::string mid(104, '.');
  mid[0] = mid[100] = '#';
  const std::string empty(104, '.');
  std::string want;
  for (int y = 0; y < 24; ++y) want += (y == 0 || y == 20 ? top : y == 10 ? mid : empty) + "\n";
  EXPECT_EQ(dots, want);
  // A point far right is clamped to the last column (1176).
  EXPECT_EQ(dump_after(out, "dump 1170 9 7 3"), ".......\n#######\n.......\n");
  // Rubber band from (10,10): the rectangle to (40,30) was erased by the one
  // to (50,33); the move by 2 pixels drew nothing.
  const std::string band = dump_after(out, "dump 8 8 46 28");
  const std::string dotrow = "..###.......###.......###.......###.......###.\n";
  const std::string siderow = "..###.....................................###.\n";
  const std::string none = std::string(46, '.') + "\n";
  std::string wantband = none + none + dotrow + dotrow + dotrow;
  for (int y = 13; y < 21; ++y) wantband += none;
  wantband += siderow + siderow + siderow;
  for (int y = 24; y < 33; ++y) wantband += none;
  wantband += dotrow + dotrow + dotrow;
  EXPECT_EQ(band, wantband);
  expect_quit(s);
}

TEST_F(MotifWindow, CommandEntry) {
  Session s = run_script(
      "cmd # a prompt offered for editing\n"
      "entry\n"
      "type ZOOm IN\n"
      "quit\n");
  EXPECT_TRUE(contains(s.result.out, "entry \"# a prompt offered for editing\"\n")) << s.result.out;
  EXPECT_TRUE(contains(s.result.out, "command entry : \"ZOOm IN\"\n"));
  expect_quit(s);
}

TEST_F(MotifWindow, CursorPositionIsKeptInsideThePage) {
  Session s = run_script(
      "warp 0 0\n"
      "warp 5000 5000\n"
      "warp 300 200\n"
      "quit\n");
  // The page is 1177 x 819: 18 pixels inside its edges.
  EXPECT_TRUE(contains(s.result.out, "pointer 18 18\npointer 1159 801\npointer 300 200\n"))
      << s.result.out;
  expect_quit(s);
}

TEST_F(MotifWindow, TextThatLeavesThePageIsNotDrawn) {
  Session s = run_script(
      "draw guards\n"
      "dump 0 0 1177 819\n"
      "quit\n");
  const std::string rows = dump_after(s.result.out, "dump 0 0 1177 819");
  ASSERT_EQ(rows.size(), 819u * 1178u);
  EXPECT_EQ(rows.find_first_not_of(".\n"), std::string::npos);
  expect_quit(s);
}

// Invalid arguments of the drawing primitives end the program through the
// fatal status path, which names the status.
TEST_F(MotifWindow, InvalidStyleAndGridAreFatal) {
  struct Case {
    const char* command;
    const char* code;
  };
  for (const Case& c :
       {Case{"style 5", "code : 71"}, Case{"grid 1", "code : 24"}, Case{"grid 51", "code : 24"}}) {
    Session s = run_script(std::string(c.command) + "\nsay # not reached\nquit\n");
    EXPECT_EQ(s.result.signal, SIGABRT) << c.command;
    EXPECT_TRUE(contains(s.result.out, c.code)) << s.result.out;
    EXPECT_FALSE(contains(s.journal, "not reached"));
  }
  Session ok = run_script("style 4\ngrid 2\ngrid 50\npattern 12\npattern 2\nquit\n");
  EXPECT_TRUE(
      contains(ok.result.out, "style set\ngrid drawn\ngrid drawn\npattern 12\npattern 2\n"));
  expect_quit(ok);
}

TEST_F(MotifWindow, ContextPixmapFollowsTheFileShown) {
  Session s = run_script(
      "pixmap\n"
      "file 1 /home/x/amp\n"
      "shown 5 5 0\n"
      "tab 1\n"
      "pixmap\n"
      "shown 1 5 0\n"
      "tab 0\n"
      "pixmap\n"
      "tab 1\n"
      "pixmap\n"
      "shown 7 5 7\n"
      "tab 0\n"
      "tab 1\n"
      "pixmap\n"
      "tab 2\n"
      "pixmap\n"
      "quit\n");
  // EDIT 0; CONTEXT on the active file 2, on the edited file 1 (which wins
  // over the active one), on the viewed file 3; HISTORY changes nothing.
  EXPECT_TRUE(contains(s.result.out,
                       "pixmap 0\npage 1\npixmap 2\npage 0\npixmap 0\npage 1\npixmap 1\n"
                       "page 0\npage 1\npixmap 3\npage 2\npixmap 3\n"))
      << s.result.out;
  expect_quit(s);
}

// Style 2: 3 on and 6 off for a line, 3 on and 10 off for a border.
TEST_F(MotifWindow, DashStylesOfLinesAndBorders) {
  Session s = run_script(
      "draw dashes\n"
      "dump 10 5 40 1\n"
      "dump 10 10 40 1\n"
      "quit\n");
  EXPECT_EQ(dump_after(s.result.out, "dump 10 5 40 1"),
            "###......###......###......###......###.\n")
      << s.result.out;
  EXPECT_EQ(dump_after(s.result.out, "dump 10 10 40 1"),
            "###..........###..........###..........#\n");
  expect_quit(s);
}

TEST(MotifWithoutDisplay, StartRefused) {
  testsupport::TempDir dir("tm-motif-nodisplay");
  testsupport::write_file(dir.file("script"), "quit\n");
  testsupport::RunOptions opts;
  opts.env["DISPLAY"] = ":31999";
  RunResult r =
      testsupport::run({testsupport::built_program("toolkit/motif/tests/tm_motif_testprog"),
                        dir.path(), dir.file("script")},
                       opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, " !! Xerror : Can't open X display :  From   Open Motif + X Tool Kit \n");
}

// Polls for up to a minute: the machine may be busy.
bool process_gone(int pid) {
  for (int i = 0; i < 1200; ++i) {
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    if (!st) return true;
    std::string line;
    std::getline(st, line);
    const size_t p = line.rfind(')');
    if (p != std::string::npos && p + 2 < line.size() && line[p + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(MotifWindow, QuitEndsTheProgramAndItsCoprocessButNotItsStarter) {
  Session s = run_script(
      "say # before the quit\n"
      "coproc\n"
      "quit\n");
  const std::string& out = s.result.out;
  const size_t p = out.find("coproc ");
  ASSERT_NE(p, std::string::npos) << out;
  const int pid = std::stoi(out.substr(p + 7));
  ASSERT_GT(pid, 1);
  expect_quit(s);
  EXPECT_TRUE(process_gone(pid));
  // Everything printed and journalled before the kill reached its file.
  EXPECT_TRUE(contains(s.journal, "# before the quit\n# \"coproc\"\n# \"quit\"\n")) << s.journal;
  // This test, in the group that started the program, is still running.
  SUCCEED();
}

TEST_F(MotifWindow, QuitButtonQuits) {
  Session s = run_script(
      "click rowcolumn.ToolBar01b.Quit\n"
      "say # never reached\n");
  EXPECT_TRUE(contains(s.result.out, "quit button\nfinalize\n")) << s.result.out;
  EXPECT_FALSE(contains(s.journal, "never reached"));
  expect_quit(s);
}

}  // namespace
