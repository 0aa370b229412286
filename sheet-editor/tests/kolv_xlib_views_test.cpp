// The Xlib kolv's viewports as a user drives them, under a private Xvfb:
// what the context viewport shows after ACTivate SYMbol, VIEw SHEet, POP and
// their refusals; the cursor steps and pans of the arrow keys' $ words; the
// command viewport's recall, the dialog scripts of Prior and Next and the
// Caps Lock refusal, driven by xdotool. The program's own answers are the
// oracle: the journal and the view lines of the named procedure
// kv_xl_show_view (cursor, pixel, viewport under the pointer, the windows of
// the edit and context viewports, what the context viewport shows).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::write_file;

const std::string fixtures = KV_FIXTURES;
const std::string examples = KV_EXAMPLES;

const std::string show = "DODIRectbin kv_xl_show_view\n";

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

// The view lines kv_xl_show_view printed, in order: each group of four
// lines ("# cursor", "# window 1", "# window 4", "# context").
std::vector<std::string> views(const std::string& journal) {
  std::vector<std::string> out;
  std::istringstream in(journal);
  std::string line, group;
  while (std::getline(in, line)) {
    if (line.rfind("# cursor : ", 0) == 0) group.clear();
    if (line.rfind("# cursor : ", 0) == 0 || line.rfind("# window ", 0) == 0) group += line + "\n";
    if (line.rfind("# context : ", 0) == 0) out.push_back(group + line + "\n");
  }
  return out;
}

// One line of a view group, found by its head.
std::string part(const std::string& view, const std::string& head) {
  const size_t p = view.find(head);
  if (p == std::string::npos) return "";
  return view.substr(p, view.find('\n', p) - p);
}

class XKolvViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    run_ = dir_.path() + "/run";
    root_ = dir_.path() + "/root";
    bin_ = dir_.path() + "/bin";
    std::filesystem::create_directories(run_ + "/sheet");
    std::filesystem::create_directories(root_ + "/kolv");
    std::filesystem::create_directories(bin_);
    std::filesystem::copy(fixtures + "/and2", run_ + "/and2",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(examples + "/netlist/amp", run_ + "/amp",
                          std::filesystem::copy_options::recursive);
  }

  // Runs the Xlib kolv on run/sheet with a command file; answers the journal.
  std::string kolv(const std::string& commands, int timeout = 90) {
    write_file(run_ + "/c.cmd", commands);
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = root_;
    o.env["TMPDIR"] = run_;
    o.env["PATH"] = testsupport::path_with({bin_, testsupport::fixture_bin_dir()});
    o.cwd = run_;
    o.timeout_seconds = timeout;
    auto r = testsupport::run({testsupport::built_program("xlib/kolv"), "sheet", "c.cmd"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.signal, 0) << r.out << r.err;
    return read_file(run_ + "/sheet/current_session");
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"xkolv-views"};
  std::string run_, root_, bin_;
};

// ACTivate SYMbol and VIEw SHEet draw into the context viewport wherever the
// pointer is; the area of a symbol chosen by a property is what POP shows
// again; VIEw SHEet takes no viewport word; refusals leave the context
// viewport with the file it showed, and SHOw LINk and POP then still answer.
TEST_F(XKolvViews, ContextViewportShowsWhatTheCommandsLoad) {
  const std::string j = kolv(
      // The pointer is over the edit viewport (the start-up state).
      "ACTivate SYMbol and2 model and2\n" + show + "POP\n" + show + "POP\n" + show +
      "ACTivate SYMbol and2\n" + show +
      // A refused activation keeps the symbol on show; nothing is activated.
      "ACTivate SYMbol and2 MODEL nothing\nSHOw LINk Context\nPOP\n" +
      "VIEw SHEet Context amp\nVIEw SHEet amp\n" + show + "POP\n" + show + "POP\n" +
      // The viewport word chooses where VIEw ALl draws, not the viewport of
      // the next command.
      "VIEw ALl Context\nMARK\nQUIT\n");
  const auto v = views(j);
  ASSERT_EQ(v.size(), 6u) << j;
  // The component by its property: its area, zoomed in the context viewport.
  EXPECT_NE(v[0].find("# context : act shown : act area : on "), std::string::npos) << v[0];
  const std::string zoomed = part(v[0], "# window 4 : ");
  EXPECT_NE(zoomed, part(v[1], "# window 4 : "));
  EXPECT_NE(v[1].find("# context : edit shown : edit "), std::string::npos) << v[1];
  // POP shows the symbol zoomed to that area again.
  EXPECT_EQ(part(v[2], "# window 4 : "), zoomed) << j;
  EXPECT_NE(v[2].find("# context : act shown : act area : on "), std::string::npos) << v[2];
  // The whole file: no area.
  EXPECT_NE(v[3].find("# context : act shown : act area : off 0.0 0.0 0.0 0.0 act : on"),
            std::string::npos)
      << v[3];
  EXPECT_NE(j.find("# ACTivate SYMbol and2 MODEL nothing \n"
                   "# !! Error : property with value is not Available ? \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("# SHOw LINk   Context \n# !! Nothing Valid Selected for SHOw LINk ? \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("# POP \n# !! Error : NO window to pop ? \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# VIEw SHEet \"Context\"   \"amp\"   \n"
                   "# !! Error : parameter number invalid ? \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find(" VIEw SHEet amp \n"), std::string::npos) << j;
  EXPECT_NE(v[4].find("# context : views shown : views area"), std::string::npos) << v[4];
  // Only a viewed sheet: POP toggles it with the edited sheet.
  EXPECT_NE(v[5].find("# context : edit shown : edit "), std::string::npos) << v[5];
  EXPECT_EQ(count(j, "\n POP \n"), 4u) << j;
  EXPECT_NE(j.find(" VIEw ALL Context \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" MARK Edit 0.0 0.0 \n"), std::string::npos) << j;
}

// The cursor steps on the snap grid and stays more than 5 pixels inside the
// viewport; the pans move the window of the viewport under the pointer and
// the cursor with it; the pointer is warped onto the cursor.
TEST_F(XKolvViews, CursorStepsAndPans) {
  const std::string pointer =
      "SYSTem 'xdotool getmouselocation --shell | grep -E \"^[XY]=\" | tr \"\\n\" \" \" >>ptr; "
      "echo >>ptr'\n";
  const std::string j =
      kolv("MARK Edit 0.074 1\n$CR1\n" + show + pointer + "MARK Edit 0.076 1\n$CR1\n$CD4\n" + show +
           pointer + "MARK Edit 1 0.05\n$CU1\n" + show + "$CU1\n" + show + "$CU1\n" + show +
           "MARK Context 1 1\n" + show + "$VPTR80\n" + show + "$VPTU5\n" + show +
           "MARK Edit 1 1\n$VPTL20\n" + show + "$CL4\n" + show + "QUIT\n");
  const auto v = views(j);
  ASSERT_EQ(v.size(), 10u) << j;
  auto cursor = [&](int k) {
    const std::string c = part(v[k], "# cursor : ");
    return c.substr(0, c.find(" pixel"));
  };
  auto pixel = [&](int k, int* x, int* y) {
    const std::string c = part(v[k], " pixel : ");
    return sscanf(c.c_str(), " pixel : %d %d", x, y) == 2;
  };
  // Snapped first, then moved: 7400 to 5000 and on to 10000; 7600 to 10000
  // and on to 15000; four steps down.
  EXPECT_EQ(cursor(0), "# cursor : 0.10 1.00");
  EXPECT_EQ(cursor(1), "# cursor : 0.15 1.20");
  // Towards the top edge: two steps are taken, the third would come within
  // 5 pixels of it.
  EXPECT_EQ(cursor(2), "# cursor : 1.00 0.0");
  EXPECT_EQ(cursor(3), "# cursor : 1.00 -0.05");
  EXPECT_EQ(cursor(4), "# cursor : 1.00 -0.05");
  EXPECT_EQ(part(v[4], " pixel : "), part(v[3], " pixel : "));
  // The pointer follows the cursor: it moved by as many pixels.
  const std::string ptr = read_file(run_ + "/ptr");
  int px[2], py[2], qx[2], qy[2];
  ASSERT_EQ(sscanf(ptr.c_str(), "X=%d Y=%d \nX=%d Y=%d", &px[0], &py[0], &px[1], &py[1]), 4) << ptr;
  ASSERT_TRUE(pixel(0, &qx[0], &qy[0]) && pixel(1, &qx[1], &qy[1]));
  EXPECT_EQ(px[1] - px[0], qx[1] - qx[0]) << ptr << v[0] << v[1];
  EXPECT_EQ(py[1] - py[0], qy[1] - qy[0]) << ptr << v[0] << v[1];
  // Pan right by 80 steps in the context viewport: its window and the cursor
  // move 4.00 to the left, the edit viewport's window stays.
  EXPECT_NE(v[5].find("viewport : 4"), std::string::npos) << v[5];
  double a[4], b[4];
  auto window = [&](int k, const char* head, double* w) {
    const std::string s = part(v[k], head);
    return sscanf(s.c_str() + strlen(head), "%lf %lf %lf %lf", &w[0], &w[1], &w[2], &w[3]) == 4;
  };
  ASSERT_TRUE(window(5, "# window 4 : ", a) && window(6, "# window 4 : ", b));
  EXPECT_DOUBLE_EQ(b[0] - a[0], -4.0);
  EXPECT_DOUBLE_EQ(b[2] - a[2], -4.0);
  EXPECT_DOUBLE_EQ(b[1], a[1]);
  EXPECT_EQ(part(v[6], "# window 1 : "), part(v[5], "# window 1 : "));
  EXPECT_EQ(cursor(5), "# cursor : 1.00 1.00");
  EXPECT_EQ(cursor(6), "# cursor : -3.00 1.00");
  EXPECT_EQ(part(v[6], " pixel : "), part(v[5], " pixel : "));
  // Pan up by 5 steps (the dispatcher's own pan): window and cursor 0.25 down.
  ASSERT_TRUE(window(7, "# window 4 : ", a));
  EXPECT_DOUBLE_EQ(a[1] - b[1], 0.25);
  EXPECT_EQ(cursor(7), "# cursor : -3.00 1.25");
  // Pan left by 20 steps in the edit viewport.
  ASSERT_TRUE(window(5, "# window 1 : ", a) && window(8, "# window 1 : ", b));
  EXPECT_DOUBLE_EQ(b[0] - a[0], 1.0);
  EXPECT_EQ(cursor(8), "# cursor : 2.00 1.00");
  EXPECT_EQ(part(v[8], "# window 4 : "), part(v[7], "# window 4 : "));
  // Four steps left.
  EXPECT_EQ(cursor(9), "# cursor : 1.80 1.00");
}

// With the pointer in the command viewport the arrows recall earlier lines
// of the message list; Prior and Next run the dialog scripts, and neither
// runs while Caps Lock has just been switched on.
TEST_F(XKolvViews, CommandViewportArrowsAndTheDialogScripts) {
  write_file(bin_ + "/kolvMenuDB", "#!/bin/sh\necho 'HARDCOPY menudb'\n", true);
  write_file(bin_ + "/kolvKeysDB", "#!/bin/sh\necho 'HARDCOPY keysdb'\n", true);
  const std::string drive = run_ + "/drive.sh";
  write_file(
      drive,
      "W=$(xdotool search --sync --onlyvisible --name '^kolv  ' | head -1)\n"
      "eval $(xdotool getwindowgeometry --shell $W)\n"
      "WW=$WIDTH; WH=$HEIGHT; J=sheet/current_session\n"
      // waitj TEXT N: the journal holds TEXT N times (a minute at most).
      "waitj() { i=0; while [ \"$(grep -cF -- \"$1\" $J)\" -lt \"$2\" ]; do i=$((i+1)); "
      "[ $i -gt 1200 ] && return 1; sleep 0.05; done; }\n"
      "x() { xdotool getmouselocation --shell | grep -E '^X='; }\n"
      // The start-up file has run: its lines are in the message list.
      "waitj '# End of DO' 1\n"
      // The command viewport runs along the bottom left of the window.
      // The keys are taken in the order they are sent; the pointer is
      // read once the view lines of F5 show the keys before it taken,
      // and again once Left has moved it.
      "xdotool mousemove --window $W $((WW * 30 / 100)) $((WH * 975 / 1000))\n"
      "for k in Up Up Up Down; do xdotool key $k; done\n"
      "xdotool key F5; waitj '# context : ' 1\n"
      "x0=$(x); echo \"$x0\" >ptr; xdotool key Left\n"
      "i=0; while [ \"$(x)\" = \"$x0\" ] && [ $i -lt 1200 ]; do i=$((i+1)); sleep 0.05; done\n"
      "x >>ptr\n"
      "xdotool key Prior\nxdotool key Next\n"
      "xdotool keydown Caps_Lock\nxdotool key Prior\n"
      "xdotool key Next\nxdotool keyup Caps_Lock\n"
      "xdotool key Caps_Lock\n"
      "xdotool key Next\nxdotool key ctrl+d\n");
  const std::string j =
      kolv("DEFine KEY F5 '" + show.substr(0, show.size() - 1) + "'\nSYSTem 'sh " + drive +
           " >/dev/null 2>&1 &'\n"
           "HARDCOPY one\nHARDCOPY two\nHARDCOPY three\n");
  // Three lines back and one forward: the line before the last but one.
  const auto v = views(j);
  ASSERT_EQ(v.size(), 1u) << j;
  EXPECT_NE(v[0].find("viewport : 2"), std::string::npos) << v[0];
  EXPECT_NE(v[0].find(" line : -2 "), std::string::npos) << v[0];
  EXPECT_NE(v[0].find(" cmd : \" HARDcopy two \""), std::string::npos) << v[0];
  // Left moves the pointer one character to the left.
  int step = 0, x0 = 0, x1 = 0;
  ASSERT_EQ(sscanf(part(v[0], " step : ").c_str(), " step : %d", &step), 1) << v[0];
  const std::string ptr = read_file(run_ + "/ptr");
  ASSERT_EQ(sscanf(ptr.c_str(), "X=%d\nX=%d", &x0, &x1), 2) << ptr;
  EXPECT_EQ(x1 - x0, -step) << ptr;
  // Prior and Next ran their scripts once each before Caps Lock, Next once
  // more after it was released and switched off.
  EXPECT_EQ(count(j, " HARDcopy menudb \n"), 1u) << j;
  EXPECT_EQ(count(j, " HARDcopy keysdb \n"), 2u) << j;
  EXPECT_NE(j.find("!! Warning : Your Caps Lock Key in ON , So RELEASE IT PLEASE !! "),
            std::string::npos)
      << j;
  const size_t refused =
      j.find("!! Warning : Your Caps Lock Key in ON , So RELEASE IT FIRST Please !! ");
  ASSERT_NE(refused, std::string::npos) << j;
  EXPECT_EQ(count(j, "!! Warning : Your Caps Lock Key in ON , So RELEASE IT FIRST Please !! "), 2u)
      << j;
  EXPECT_LT(j.find(" HARDcopy keysdb \n"), refused);
  EXPECT_GT(j.rfind(" HARDcopy keysdb \n"), refused);
  EXPECT_NE(j.find(" QUIT  \n"), std::string::npos) << j;
}

// MARK redraws only the base-point marker, so the lines SHOw LINk drew stay
// in the edit viewport; a refused VIEw ARea redraws the edit viewport, which
// takes them away.
TEST_F(XKolvViews, MarkKeepsTheLinksARefusedViewAreaRedraws) {
  // The program synchronises with the server before it starts a co-process:
  // the pictures show everything drawn before.
  write_file(run_ + "/capture.sh",
             "W=$(xdotool search --name '^kolv  ' | head -1); import -window $W \"$1\"\n");
  const std::string j = kolv(
      "ACTivate SYMbol and2\nINStantiate SYMbol 1 1\nSELect AREa INst Edit 0.5 0.5 1.6 1.6\n"
      "VIEw ARea Edit 0.5 0.5 2 2\nSHOw LINk Edit\n!sh capture.sh linked.png\nMARK\n"
      "!sh capture.sh marked.png\nVIEw ARea a\n!sh capture.sh refused.png\nQUIT\n");
  EXPECT_NE(j.find(" SHOw LINk  Edit \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" MARK Edit 2.00 2.00 \n"), std::string::npos) << j;
  EXPECT_NE(
      j.find("# VIEw AREa a \n# !! Error : Invalid Viewport name (should be Edit/Context) ? "),
      std::string::npos)
      << j;
  // The edit viewport's inside: the upper three quarters of the window.
  testsupport::RunOptions o;
  auto signature = [&](const std::string& png) {
    const std::string path = run_ + "/" + png;
    EXPECT_TRUE(file_exists(path)) << png;
    auto size = testsupport::run({"identify", "-format", "%w %h", path}, o);
    int w = 0, h = 0;
    if (sscanf(size.out.c_str(), "%d %d", &w, &h) != 2) return std::string();
    const std::string geo =
        std::to_string(w * 99200 / 100000 - 8) + "x" + std::to_string(h * 74400 / 100000 - 8) +
        "+" + std::to_string(w * 400 / 100000 + 4) + "+" + std::to_string(h * 500 / 100000 + 4);
    return testsupport::run({"convert", path, "-crop", geo, "+repage", "-format", "%#", "info:"}, o)
        .out;
  };
  const std::string linked = signature("linked.png");
  ASSERT_FALSE(linked.empty());
  EXPECT_EQ(signature("marked.png"), linked) << "MARK redrew the edit viewport";
  EXPECT_NE(signature("refused.png"), linked) << "the refused VIEw ARea left the links";
}

// After MARK RECTangle the rubber rectangle follows the pointer in the
// viewport where it started: the edit viewport changes as the pointer moves.
TEST_F(XKolvViews, RubberRectangleFollowsThePointer) {
  const std::string drive = run_ + "/drive.sh";
  // The script takes a picture once the start-up file has run, then after
  // each move once the viewport has changed (a minute at most).
  write_file(
      drive,
      "W=$(xdotool search --sync --onlyvisible --name '^kolv  ' | head -1)\n"
      "eval $(xdotool getwindowgeometry --shell $W)\n"
      "WW=$WIDTH; WH=$HEIGHT; J=sheet/current_session\n"
      "sig() { import -window $W \"$1.png\"; "
      "convert \"$1.png\" -crop 50%x50%+0+0 +repage -format %# info:; }\n"
      "changed() { i=0; while [ \"$(sig $2)\" = \"$1\" ]; do i=$((i+1)); "
      "[ $i -gt 300 ] && return 1; sleep 0.2; done; }\n"
      "i=0; until grep -qF '# End of DO' $J || [ $i -gt 1200 ]; do i=$((i+1)); sleep 0.05; "
      "done\n"
      "base=$(sig base)\n"
      "xdotool mousemove --window $W $((WW / 2)) $((WH / 3)); changed \"$base\" near\n"
      "near=$(sig near)\n"
      "xdotool mousemove --window $W $((WW / 2 + 120)) $((WH / 3 + 90)); changed \"$near\" far\n"
      "xdotool key ctrl+d\n");
  const std::string j =
      kolv("SYSTem 'sh " + drive + " >/dev/null 2>&1 &'\nMARK RECTangle Edit 1 1\n");
  EXPECT_NE(j.find(" MARK RECtangle Edit 1.00 1.00 \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" QUIT  \n"), std::string::npos) << j;
  testsupport::RunOptions o;
  auto signature = [&](const std::string& png) {
    const std::string path = run_ + "/" + png;
    EXPECT_TRUE(file_exists(path)) << png;
    return testsupport::run(
               {"convert", path, "-crop", "50%x50%+0+0", "+repage", "-format", "%#", "info:"}, o)
        .out;
  };
  const std::string near = signature("near.png");
  ASSERT_FALSE(near.empty());
  EXPECT_NE(signature("far.png"), near) << "no rubber rectangle followed the pointer";
}

// With GHOst ON the selection's ghost follows the pointer in the edit
// viewport (each move draws it anew), and Escape switches it off and redraws:
// the viewport is then as it was before the pointer came, and moving the
// pointer again draws nothing. The script waits on the pictures and the
// journal, never on a clock alone.
TEST_F(XKolvViews, GhostFollowsThePointerUntilEscape) {
  const std::string drive = run_ + "/drive.sh";
  write_file(
      drive,
      "W=$(xdotool search --sync --onlyvisible --name '^kolv  ' | head -1)\n"
      "eval $(xdotool getwindowgeometry --shell $W)\n"
      "WW=$WIDTH; WH=$HEIGHT; J=sheet/current_session\n"
      // The edit viewport's inside: the upper three quarters of the window.
      "GEO=\"$((WW * 99200 / 100000 - 8))x$((WH * 74400 / 100000 - 8))"
      "+$((WW * 400 / 100000 + 4))+$((WH * 500 / 100000 + 4))\"\n"
      "sig() { import -window $W \"$1.png\"; "
      "convert \"$1.png\" -crop $GEO +repage -format %# info:; }\n"
      "changed() { i=0; while [ \"$(sig now)\" = \"$1\" ]; do i=$((i+1)); "
      "[ $i -gt 300 ] && return 1; sleep 0.2; done; }\n"
      "waitj() { i=0; while [ \"$(grep -cF -- \"$1\" $J)\" -lt \"$2\" ]; do i=$((i+1)); "
      "[ $i -gt 1200 ] && return 1; sleep 0.05; done; }\n"
      "waitj ' SYSTem ' 1; base=$(sig base)\n"
      "xdotool mousemove --window $W $((WW / 3)) $((WH / 3)); changed \"$base\"; a=$(sig a)\n"
      "xdotool mousemove --window $W $((WW / 3 + 90)) $((WH / 3 + 70)); changed \"$a\"\n"
      "b=$(sig b); xdotool key Escape; waitj 'GHOST OFf' 1; c=$(sig c)\n"
      "xdotool mousemove --window $W $((WW / 3)) $((WH / 3)) key Escape\n"
      "waitj 'GHOST OFf' 2; d=$(sig d)\n"
      "echo \"$base $a $b $c $d\" >sigs; xdotool key ctrl+d\n");
  const std::string j = kolv(
      "ACTivate SYMbol and2\nINStantiate SYMbol 2 2\nBASEpoint Edit 2 2\nGHOst ON\n"
      "SYSTem 'sh " +
      drive + " >/dev/null 2>&1 &'\n");
  EXPECT_NE(j.find(" GHOst ON \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" QUIT  \n"), std::string::npos) << j;
  std::istringstream in(read_file(run_ + "/sigs"));
  std::string base, at_a, at_b, off, moved;
  ASSERT_TRUE(in >> base >> at_a >> at_b >> off >> moved) << j;
  EXPECT_NE(at_a, base) << "no ghost at the first place";
  EXPECT_NE(at_b, at_a) << "the ghost did not follow the pointer";
  EXPECT_EQ(off, base) << "Escape left a ghost";
  EXPECT_EQ(moved, base) << "a ghost was drawn after Escape";
}

}  // namespace
