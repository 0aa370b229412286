// The Xlib flavour under a private Xvfb server, through its test program:
// primitives and text clipped at the viewport edges against a reviewed
// golden image, events from xdotool reaching the right viewport, the command
// line and message list driven by typing, and pop-up menus read from a menu
// file, opened and picked with the pointer.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "testsupport.h"
#include "tm_png_io.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

class XlibWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "Xvfb did not start";
  }

  // The server's key auto-repeat as a client finds it.
  bool auto_repeat_on() {
    Display* d = XOpenDisplay(xvfb_.display().c_str());
    if (d == nullptr) return false;
    XKeyboardState ks;
    XGetKeyboardControl(d, &ks);
    XCloseDisplay(d);
    return ks.global_auto_repeat == AutoRepeatModeOn;
  }

  // Runs a scenario, the drive script beside it. The program's standard
  // output goes to a file, so that the script can wait for the lines the
  // program prints for each event (xwait_lines "$OUT" ...) before its next
  // step; `exec` keeps the program's own exit status and signal.
  testsupport::RunResult run(const std::string& scenario, const std::string& drive = "",
                             int expected_exit = 0) {
    const std::string out = dir_.file(scenario + ".out");
    if (!drive.empty())
      write_file(dir_.file("drive.sh"),
                 "exec 2>" + dir_.file("drive.log") + "; set -x\n" + testsupport::xwait_prelude() +
                     "OUT='" + out + "'\n" +
                     "W=$(xdotool search --sync --name 'Velumora Xlib Test' | head -1)\n" + drive);
    testsupport::RunOptions opts;
    opts.env["DISPLAY"] = xvfb_.display();
    opts.env["TM_XLIB_OUT"] = out;
    opts.timeout_seconds = 90;
    testsupport::RunResult r =
        testsupport::run({"sh", "-c", "exec \"$0\" \"$@\" > \"$TM_XLIB_OUT\"",
                          testsupport::built_program("toolkit-xlib/tests/tm_xlib_testprog"),
                          dir_.path(), scenario, dir_.file(scenario + ".png")},
                         opts);
    r.out = read_file(out);
    if (expected_exit >= 0) {
      EXPECT_EQ(r.exit_code, expected_exit) << r.out << r.err << read_file(dir_.file("drive.log"));
    }
    return r;
  }

  // The PNG of a scenario against its golden, pixel for pixel.
  void compare_golden(const std::string& scenario, const std::string& name) {
    const std::string out = dir_.file(scenario + ".png");
    const std::string golden = std::string(TM_XLIB_GOLDEN_DIR) + "/" + name + ".png";
    if (testsupport::update_goldens()) {
      std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
      return;
    }
    tmpng::Image got, want;
    ASSERT_TRUE(tmpng::read_png(out, &got)) << out;
    ASSERT_TRUE(tmpng::read_png(golden, &want)) << golden;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    size_t differing = 0;
    for (size_t i = 0; i < got.rgb.size(); i += 3)
      if (got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] ||
          got.rgb[i + 2] != want.rgb[i + 2])
        ++differing;
    EXPECT_EQ(differing, 0u) << name;
    if (differing != 0)
      std::filesystem::copy_file(out, testsupport::golden_actual_path(name + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
  }

  static bool has(const std::string& out, const std::string& line) {
    return out.find(line) != std::string::npos;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"tm-xlib"};
};

// The window on a 1280 x 1024 screen, then lines, circles and text crossing
// every edge of two viewports: nothing drawn lands outside the clip boxes,
// and the whole window equals the reviewed image.
TEST_F(XlibWindow, PrimitivesClippedAtViewportEdges) {
  const testsupport::RunResult r = run("draw");
  EXPECT_TRUE(has(r.out, "size 1238 922 cmd_height 12 cmd_step 14 list_step 24\n")) << r.out;
  EXPECT_TRUE(has(r.out, "exposed extent 1239 923 cmd_x0 0 cmd_y0 14 listb_x0 9 listb_y0 7\n"))
      << r.out;
  for (const char* v : {"1", "2"}) {
    EXPECT_TRUE(has(r.out, std::string("viewport ") + v + " lines changed outside 0 inside "))
        << r.out;
    EXPECT_TRUE(has(r.out, std::string("viewport ") + v + " text changed outside 0 inside "))
        << r.out;
  }
  // The edit viewport's clip window is (1, 1, 866, 691): its inner box runs
  // from (2, 2) to (865, 690).
  EXPECT_TRUE(has(r.out, "line -39 316 61 316 -> 1 2 316 61 316\n")) << r.out;
  EXPECT_TRUE(has(r.out, "line 2 2 2 2 -> 0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "cleared leftover 0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "warp 0 0 -> 18 18\nwarp 2000 500 -> 1221 500\n")) << r.out;
  EXPECT_TRUE(has(r.out,
                  "rubber band to 600 560 corner 600 560\n"
                  "rubber band to 602 562 corner 600 560\n"
                  "rubber band to 660 610 corner 660 610\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "line 1 356 51 356 -> 1 2 356 51 356\n")) << r.out;
  EXPECT_TRUE(has(r.out, "circle -24 406 20 -> 0\n")) << r.out;
  const std::string debug = read_file(dir_.file("debug_xlib"));
  EXPECT_TRUE(has(debug, " tm_init :  start \n"));
  EXPECT_TRUE(has(debug, " tm_init :  cmd_height  : 12\n"));
  EXPECT_TRUE(has(debug, " tm_init :  menu pixmaps : 359 x 495\n"));
  EXPECT_TRUE(has(debug, " tm_init :  end \n"));
  compare_golden("draw", "xlib_draw");
}

// The pixels of the edge cases: dotted rectangles (corners on one pair of
// sides only, a dot every ninth of a side in thousandths of a pixel), a
// rectangle outline three wide, tm_text at heights 0 to 3 (a filled box up to
// 2), 61 characters (60 drawn, the box of 60 cleared), characters at the clip
// window's edge, direction 2, and tm_hortext with 20 x 15 characters.
TEST_F(XlibWindow, PixelsOfRectanglesAndText) {
  const std::string o = run("pixels").out;
  std::string ninths, sides;
  for (int k = 0; k <= 11; ++k) ninths += (k ? "," : "") + std::to_string(k == 11 ? 100 : 9 * k);
  for (int y = 9; y <= 99; y += 9) sides += " " + std::to_string(y) + ":0,100";
  const std::string lines[] = {
      "dots 10 10 50 30: 12 10:10,20,30,40,50 20:10,50 30:10,20,30,40,50\n",
      "dots 10 10 27 26: 0\n",
      "dots 0 0 100 100: 44 0:" + ninths + sides + " 100:9,18,27,36,45,54,63,72,81,90\n",
      "text height 1: 0 -1 3 -1 4\n",
      "text height 2: 0 -2 8 0 27\n",
      "text height 0: 0 -1 3 -1 4\n",
      "text height 3: 0 -3 11 0 31\n",
      "box over the edge: 0\n",
      "61 characters: drawn 0 -10 716 0 cleared 0 -10 719 4\n",
      "origin on the edge: first 0 second 29; reaching out: on the edge 21\n",
      "direction 2 as 0: 1\n",
      "hortext A through 5 5 5 5 5; band 99 49 145 80; white at 7 7 7 7\n",
      "hortext clear all: band 99 49 999 80\n",
      "hortext 70: drawn 20 100 915 120\n",
      "hortext from 3 as CD: 1; negative as 0: 1\n",
  };
  for (const std::string& l : lines) EXPECT_TRUE(has(o, l)) << l << o;
  std::string outline = "outline 3: 18:12-48 19:11-49 20:10-50";
  for (int y = 21; y <= 39; ++y) outline += " " + std::to_string(y) + ":10-12,48-50";
  EXPECT_TRUE(has(o, outline + " 40:10-50 41:11-49 42:12-48\n")) << o;
}

// Without a display name, or with one that names no server, the program
// says why and exits with status 1.
TEST(XlibNoDisplay, MissingOrInvalidDisplayEndsWithStatus1) {
  testsupport::TempDir dir("tm-xlib-nodisplay");
  testsupport::RunOptions opts;
  opts.unset_env = {"DISPLAY", "display"};
  const std::string prog = testsupport::built_program("toolkit-xlib/tests/tm_xlib_testprog");
  testsupport::RunResult r = testsupport::run({prog, dir.path(), "draw"}, opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find(" !! Xerror : Can't get the X  environment variable 'DISPLAY' or "
                       "'display' ? \n !!        : You Should set the 'DISPLAY' environment "
                       "variable to locate X server. \n"),
            std::string::npos)
      << r.out;
  opts.unset_env = {"DISPLAY"};
  opts.env["display"] = ":4321";
  r = testsupport::run({prog, dir.path(), "draw"}, opts);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find(" !! Xerror : Can't open X display : ':4321'? \n !!        : INVALID "
                       "'DISPLAY' environment variable ... Can't locate X server. \n"),
            std::string::npos)
      << r.out;
}

// Keys, buttons and a resting pointer reach the viewport under the pointer;
// a function key switches the server's auto-repeat off and the next letter
// key on again; a window made too low for text is laid out and redrawn.
TEST_F(XlibWindow, EventsReachTheRightViewport) {
  const testsupport::RunResult r =
      run("events",
          "xdotool mousemove --window $W 300 300; xwait_lines \"$OUT\" 'rest at 300 300 '\n"
          "xdotool key a; xwait_lines \"$OUT\" 'release a '\n"
          "xdotool key F3; xwait_lines \"$OUT\" 'release F3 '\n"
          "xdotool key F3; xwait_lines \"$OUT\" 'release F3 ' 2\n"
          "xdotool key b; xwait_lines \"$OUT\" 'release b '\n"
          "xdotool key shift; xwait_lines \"$OUT\" 'modifier Shift_L' 2\n"
          "xdotool key Caps_Lock; xwait_lines \"$OUT\" 'modifier Caps_Lock' 2\n"
          "xdotool key a; xwait_lines \"$OUT\" 'release A '\n"
          "xdotool key Caps_Lock; xwait_lines \"$OUT\" 'modifier Caps_Lock' 4\n"
          "xdotool key ctrl+a alt+a; xwait_lines \"$OUT\" 'press a state 8 '\n"
          "xdotool click 2; xwait_lines \"$OUT\" 'button kind 7 '\n"
          "xdotool mousemove --window $W 1000 300; xwait_lines \"$OUT\" 'rest at 1000 300 '\n"
          "xdotool click 3; xwait_lines \"$OUT\" 'button kind 9 '\n"
          "xdotool mousemove --window $W 400 715; xwait_lines \"$OUT\" 'rest at 400 715 '\n"
          "xdotool mousemove --window $W 400 850; xwait_lines \"$OUT\" 'rest at 400 850 '\n"
          "xdotool click 1; xwait_lines \"$OUT\" 'button kind 5 '\n"
          // A key pressed with the pointer left of the window (which has the
          // focus) is placed on column 1.
          "xdotool windowmove $W 100 0 windowfocus $W mousemove 20 300 key c\n"
          "xwait_lines \"$OUT\" 'release c '; xdotool windowmove $W 0 0\n"
          "xdotool mousemove --window $W 300 300\n"
          "xdotool windowsize $W 400 60; xdotool windowunmap $W; xdotool windowmap $W\n"
          "xwait_lines \"$OUT\" 'expose extent 399 59 '\n"
          "xdotool mousemove --window $W 30 30 key Escape\n");
  const std::string& o = r.out;
  EXPECT_TRUE(has(o, "rest at 300 300 vp 1 pixel_pos 300 300\n")) << o;
  EXPECT_TRUE(has(o, "press a state 0 at 300 300 vp 1 repeat on\n")) << o;
  EXPECT_TRUE(has(o, "press F3 state 0 at 300 300 vp 1 repeat off\n")) << o;
  EXPECT_TRUE(has(o, "press b state 0 at 300 300 vp 1 repeat on\n")) << o;
  // Modifiers are events of their own; Caps Lock switched on warns once in
  // the message list; Control, then Alt, give the states 4 and 8.
  EXPECT_TRUE(has(o, "modifier Shift_L\nmodifier Shift_L\nmodifier Caps_Lock\n")) << o;
  EXPECT_TRUE(has(o, "press A state 1 at 300 300 vp 1 repeat on\n")) << o;
  EXPECT_TRUE(has(o, "press a state 4 at 300 300 vp 1 repeat on\n")) << o;
  EXPECT_TRUE(has(o, "press a state 8 at 300 300 vp 1 repeat on\n")) << o;
  const std::string journal = read_file(dir_.file("current_session"));
  const std::string warning = "!! Warning : Your Caps Lock Key in ON , So RELEASE IT PLEASE !! \n";
  EXPECT_TRUE(has(journal, warning)) << journal;
  EXPECT_EQ(journal.find(warning), journal.rfind(warning)) << journal;
  EXPECT_TRUE(has(o, "button kind 6 state 0 at 300 300 vp 1\n")) << o;
  EXPECT_TRUE(has(o, "button kind 7 state 0 at 300 300 vp 1\n")) << o;
  EXPECT_TRUE(has(o, "press c state 0 at 1 ")) << o;
  EXPECT_TRUE(has(o, "rest at 1000 300 vp 2 pixel_pos 1000 300\n")) << o;
  EXPECT_TRUE(has(o, "button kind 8 state 0 at 1000 300 vp 2\n")) << o;
  EXPECT_TRUE(has(o, "button kind 9 state 0 at 1000 300 vp 2\n")) << o;
  // In the command viewport the pointer's row is the viewport's middle.
  EXPECT_TRUE(has(o, "rest at 400 715 vp 3 pixel_pos 400 715\n")) << o;
  EXPECT_TRUE(has(o, "rest at 400 850 vp 4 pixel_pos 400 850\n")) << o;
  EXPECT_TRUE(has(o, "button kind 4 state 0 at 400 850 vp 4\n")) << o;
  // A window too low for text: the text size is 0, the redraw goes on.
  EXPECT_TRUE(has(o, "expose extent 399 59 cmd_height 0 cmd_step 4\n")) << o;
  EXPECT_TRUE(has(o, "press Escape state 0 at 30 30 vp 1 repeat off\n")) << o;
  // Focus changes (the key grab gives one at each key) are events of kind 15
  // that carry no keysym, state or time.
  EXPECT_TRUE(has(o, "other at 1 1 keysym 0 state 0 time 0\n")) << o;
  EXPECT_TRUE(has(o, "other at 0 0 keysym 0 state 0 time 0\n")) << o;
  for (size_t k = o.find("other at "); k != std::string::npos; k = o.find("other at ", k + 1)) {
    const std::string line = o.substr(k, o.find('\n', k) - k);
    EXPECT_TRUE(line.ends_with(" keysym 0 state 0 time 0")) << line;
  }
  // One rest event per position where the pointer stopped.
  for (const char* at : {"rest at 1000 300 ", "rest at 400 715 ", "rest at 400 850 "}) {
    size_t n = 0;
    for (size_t k = o.find(at); k != std::string::npos; k = o.find(at, k + 1)) ++n;
    EXPECT_EQ(n, 1u) << at << o;
  }
}

// The server's auto-repeat, switched off while a function key is used, is
// on again however the program ends: normally, on the fatal path, or by a
// signal.
TEST_F(XlibWindow, AutoRepeatRestoredOnEveryExit) {
  const std::string press_f3 = "xdotool mousemove --window $W 300 300 key F3\n";
  testsupport::RunResult r =
      run("events", press_f3 + "xwait_lines \"$OUT\" 'release F3 '; xdotool key Escape\n");
  EXPECT_TRUE(has(r.out, "press Escape state 0 at 300 300 vp 1 repeat off\n")) << r.out;
  EXPECT_TRUE(auto_repeat_on());

  r = run("fatal", press_f3, -1);
  EXPECT_EQ(r.signal, SIGABRT) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "F3 repeat off\n")) << r.out;
  EXPECT_TRUE(has(r.out, "code : 23\n")) << r.out;
  EXPECT_TRUE(auto_repeat_on());

  r = run("term", press_f3 + "xwait_lines \"$OUT\" 'F3 repeat off'; kill -TERM $PPID\n", -1);
  EXPECT_EQ(r.signal, SIGTERM) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "F3 repeat off\n")) << r.out;
  EXPECT_TRUE(auto_repeat_on()) << r.out << r.err;
}

// Typing into the command line, Return, scrolling the list, BackSpace and
// Delete at the pointer, and Insert copying from a list row.
TEST_F(XlibWindow, CommandLineAndMessageList) {
  // The command text starts at x 0 of its viewport, 14 pixels a character;
  // " cmd >" takes columns 1..6, so character k of the command has its left
  // edge at 14 * (k + 5).
  const testsupport::RunResult r = run(
      "list",
      "xdotool mousemove --window $W 600 715 type --delay 30 'hello world'\n"
      "xdotool key Return; xwait_lines \"$OUT\" \"LINE 'hello world'\"\n"
      "xdotool type --delay 30 'abcdef'\n"
      // BackSpace right of the text removes the last character.
      "xdotool mousemove --window $W 600 715 key BackSpace\n"
      "xwait_lines \"$OUT\" 'backspace at 600 '\n"
      // BackSpace with the pointer on the left edge of 'c' removes 'b'.
      "xdotool mousemove --window $W 112 715 key BackSpace\n"
      "xwait_lines \"$OUT\" 'backspace at 112 '\n"
      // Delete with the pointer on 'c' (now the second character).
      "xdotool mousemove --window $W 100 715 key Delete; xwait_lines \"$OUT\" 'delete at 100 '\n"
      "xdotool key Up Up Up Up Down; xwait_lines \"$OUT\" 'disp ' 5\n"
      // Insert on the top list row at its 4th column.
      "xdotool mousemove --window $W 50 750 key Insert; xwait_lines \"$OUT\" 'insert at '\n"
      "xdotool mousemove --window $W 50 900 key Escape\n");
  const std::string& o = r.out;
  EXPECT_TRUE(has(o, "LINE 'hello world'\n")) << o;
  EXPECT_TRUE(has(o, "backspace at 600 vp 3 -> 'abcde'\n")) << o;
  EXPECT_TRUE(has(o, "backspace at 112 vp 3 -> 'acde'\n")) << o;
  EXPECT_TRUE(has(o, "delete at 100 vp 3 -> 'ade'\n")) << o;
  // Ten lines in the ring, seven shown: from slot 4 up to 1 and no further.
  EXPECT_TRUE(has(o, "disp 3\ndisp 2\ndisp 1\ndisp 1\ndisp 2\n")) << o;
  EXPECT_TRUE(has(o, "vp 4 -> 'adeessage 2'\n")) << o;
  EXPECT_TRUE(has(o, "command 'adeessage 2' disp 2 end 10\n")) << o;
  const std::string journal = read_file(dir_.file("current_session"));
  EXPECT_TRUE(has(journal, "# message 9\nhello world\n")) << journal;
  compare_golden("list", "xlib_list");
}

// A menu file read, the menus opened with button 3 and the pointer, an entry
// of the submenu picked with button 1, and the pixels under the menus put
// back exactly.
TEST_F(XlibWindow, PopUpMenusFromAMenuFile) {
  write_file(dir_.file("init_menu"),
             "# the test menus\n"
             "1 'Edit'\n"
             "2 'Undo' 'UNDO'\n"
             "2 'Redo' 'REDO'\n"
             "1 'View'\n"
             "2 'All' 'VIEW ALL'\n"
             "1 'Quit' 'QUIT'\n");
  // Level 1 at (200, 200): 12 rows of 31 pixels, labels 4 characters wide,
  // x 200..284, its right-hand box from x 256; level 2 from x 285. A button
  // is taken where the pointer is when the program handles it, so each step
  // waits for the program's line of the one before.
  const testsupport::RunResult r =
      run("menu",
          "xdotool mousemove --window $W 200 200 click 3\n"
          "xwait_lines \"$OUT\" 'menu 1 at 200 200'\n"
          "xdotool mousemove --window $W 220 245; xwait_lines \"$OUT\" 'line level 1 line 2'\n"
          "xdotool mousemove --window $W 220 214; xwait_lines \"$OUT\" 'line level 1 line 1'\n"
          "xdotool mousemove --window $W 270 214; xwait_lines \"$OUT\" 'open level 2 under'\n"
          "xdotool mousemove --window $W 300 245; xwait_lines \"$OUT\" 'line level 2 line 2'\n"
          "xdotool key p; xwait_lines \"$OUT\" 'shot level'\n"
          "xdotool click 1; xwait_lines \"$OUT\" \"PICK 'REDO'\"\n"
          "xdotool mousemove --window $W 200 200 click 3\n"
          "xwait_lines \"$OUT\" 'menu 1 at 200 200' 2\n"
          "xdotool mousemove --window $W 220 276; xwait_lines \"$OUT\" 'line level 1 line 3'\n"
          "xdotool click 1; xwait_lines \"$OUT\" \"PICK 'QUIT'\"\n"
          "xdotool key Escape\n");
  const std::string& o = r.out;
  EXPECT_TRUE(has(o, "menu 1 at 200 200\n")) << o;
  EXPECT_TRUE(has(o, "line level 1 line 2\n")) << o;
  EXPECT_TRUE(has(o, "line level 1 line 1\n")) << o;
  EXPECT_TRUE(has(o, "open level 2 under 'Edit'\n")) << o;
  EXPECT_TRUE(has(o, "line level 2 line 2\n")) << o;
  EXPECT_TRUE(has(o, "shot level 2\n")) << o;
  EXPECT_TRUE(has(o, "PICK 'REDO'\n")) << o;
  EXPECT_TRUE(has(o, "PICK 'QUIT'\n")) << o;
  EXPECT_TRUE(has(o, "restored equal 1\n")) << o;
  compare_golden("menu", "xlib_menu");
}

// The level-1 menu asked for again while its submenu is up (a key bound to
// the pop-up) is refused as already drawn; every pixel under the menus comes
// back once they are taken down, none of the menus is left on the window.
TEST_F(XlibWindow, MenuAskedForAgainLeavesNothingBehind) {
  write_file(dir_.file("init_menu"), "1 'Edit'\n2 'Undo' 'UNDO'\n1 'Quit' 'QUIT'\n");
  const testsupport::RunResult r =
      run("menu",
          "xdotool mousemove --window $W 200 200 click 3\n"
          "xwait_lines \"$OUT\" 'menu 1 at 200 200'\n"
          "xdotool mousemove --window $W 220 214; xwait_lines \"$OUT\" 'line level 1 line 1'\n"
          "xdotool mousemove --window $W 270 214; xwait_lines \"$OUT\" 'open level 2 under'\n"
          "xdotool key m; xwait_lines \"$OUT\" 'menu 1 again'\n"
          "xdotool key Escape\n");
  const std::string& o = r.out;
  EXPECT_TRUE(has(o, "open level 2 under 'Edit'\n")) << o;
  EXPECT_TRUE(has(o, "menu 1 again at level 2\n")) << o;
  EXPECT_TRUE(has(o, "restored equal 1\n")) << o;
  EXPECT_TRUE(has(read_file(dir_.file("debug_xlib")), " tm_draw_menu1 : menu already drawn \n"));
}

}  // namespace
