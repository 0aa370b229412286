// The sheet editor's menus, dialogs, Spice launch and help texts as a user
// drives them: under a private Xvfb, in a session of its own, the menus
// posted with the right button and walked with the keyboard by xdotool, the
// dialogs filled and confirmed or left open, the outside scripts and the
// simulator replaced by stand-ins that record what they were given. The
// journal current_session, the debug log (which keeps the text of every
// quick message) and the stand-ins' records are the oracles; ngspice runs the
// netlist of a launch for real.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "testsupport.h"

namespace {

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::sh_word;
using testsupport::write_file;
namespace fs = std::filesystem;

const std::string examples = KV_EXAMPLES;

std::string kolv() {
  return testsupport::built_program("sheet-editor/kolv");
}

std::string pevrank_dir() {
  return fs::path(testsupport::built_program("netlisters/pevrank")).parent_path().string();
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// The xdotool helpers every script starts with. Positions are those of the
// main window at its start-up size on the 1280x1024 screen: the menu
// buttons of tool bar A on y 15, those of tool bar B on y 47. A menu posts
// where the pointer is; its items are 21 pixels high, a separator adds 2; a
// cascade's menu opens to the right, its first item 16 pixels below the
// cascade's own. Menus are walked by the shared menu_walk.sh (`menu BX BY
// X1 Y1 ..`: the right button held from the tool-bar button through each
// point, released on the last), which waits at each step until the menu
// that holds the next point is posted. Every other wait is bounded as well
// and polls for what it waits for: a window shown, a line in the journal or
// in the debug log. The program takes the script's keys and clicks in the
// order they were sent, so a step that only needs the one before it taken
// first follows it at once.
std::string xdo_prelude(const std::string& seen, const std::string& sheet_dir) {
  return "set -ux\n"
         ". " +
         sh_word(testsupport::menu_walk_script()) +
         "\n"
         "DBG=" +
         sh_word(sheet_dir + "/debug_kolv") +
         "\n"
         "JRN=" +
         sh_word(sheet_dir + "/current_session") +
         "\n"
         "W=$(xdotool search --sync --onlyvisible --name 'Sheet Editor KOLV' | head -1)\n"
         // more FILE TEXT N: FILE holds TEXT more than N times.
         "more() { [ $(grep -c -a -F -- \"$2\" \"$1\") -gt $3 ]; }\n"
         // holds FILE TEXT [N]: waits (a minute at most) until FILE holds
         // TEXT more than N times (default 0).
         "holds() { menu_wait_for 60 more \"$1\" \"$2\" \"${3:-0}\"; }\n"
         // The start-up file has run: the program takes events.
         "holds \"$JRN\" '# End of DO'\n"
         "SEEN='" +
         seen +
         "'\n"
         ": > \"$SEEN\"\n"
         // RESTORE: what puts the program back in its state before a try
         // that did not give what it should (the menus are closed already).
         "RESTORE=:\n"
         // dialog NAME ACTIONS..: runs the actions until a window of that
         // name is shown that no earlier call gave (three tries; after
         // actions that went through, up to a minute for the window to
         // come), prints it.
         "new_dialog() { for w in $(xdotool search --onlyvisible --name \"$name\"); do"
         " grep -qx \"$w\" \"$SEEN\" || { echo $w >> \"$SEEN\"; D=$w; return 0; }; done;"
         " return 1; }\n"
         "dialog() { name=$1; shift; for i in 1 2 3; do"
         " if eval \"$@\" >&2; then t=60; else t=1; fi;"
         " menu_wait_for $t new_dialog && { echo $D; return; };"
         " menu_close >&2; eval \"$RESTORE\" >&2; done; }\n"
         // fill WIN X Y TEXT: replace the text of the field at X Y of a window.
         // Its text is selected by a triple click, the clicks 10 ms apart:
         // far inside the double-click time however busy the machine.
         "fill() { xdotool mousemove --window $1 $2 $3 click 1; xdotool key ctrl+slash;"
         " xdotool key BackSpace; xdotool type --delay 30 -- \"$4\"; }\n"
         "press() { xdotool mousemove --window $1 $2 $3 click 1; }\n"
         // ok WIN Y: press the OK button of an input dialog, alone and
         // centred in its row at height Y.
         "ok() { eval $(xdotool getwindowgeometry --shell $1); press $1 $((WIDTH / 2)) $2; }\n"
         // entry TEXT: type a command into the command entry.
         "entry() { xdotool mousemove 300 15 click 1; xdotool key ctrl+slash;"
         " xdotool type --delay 30 \"$1\"; xdotool key Return; }\n"
         "quit() { xdotool mousemove 1000 800; xdotool key ctrl+d; }\n"
         // retry FILE TEXT ACTIONS..: runs the actions until FILE holds one
         // more TEXT (three tries; after actions that went through, up to
         // a minute for the text to come; a failed try is undone by
         // RESTORE). shown: in the debug log, which keeps every quick
         // message; ran: in the journal.
         "retry() { f=$1; want=$2; shift 2; for i in 1 2 3; do"
         " n=$(grep -c -a -F -- \"$want\" \"$f\");"
         " eval \"$@\" && menu_wait_for 60 more \"$f\" \"$want\" $n && return;"
         " echo \"retry: $want\" >&2; menu_close; eval \"$RESTORE\"; done; }\n"
         "shown() { retry \"$DBG\" \"$@\"; }\n"
         "ran() { retry \"$JRN\" \"$@\"; }\n";
}

// The text of a quick message as the debug log keeps it.
std::string message(const std::string& text) {
  return " Quick_Message : \"" + text + "\"\n";
}

class KolvMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    work_ = dir_.path() + "/work";
    bin_ = dir_.path() + "/bin";
    root_ = dir_.path() + "/root";
    fs::create_directories(work_);
    fs::create_directories(bin_);
    fs::create_directories(root_ + "/kolv");
    // The example hierarchy: the top sheet, the block amp and the symbol
    // library, referred to relative to the working directory.
    for (const char* d : {"top", "amp", "lib"})
      fs::copy(examples + "/netlist/" + d, work_ + "/" + d, fs::copy_options::recursive);
    fs::create_directories(work_ + "/sheets");
    fs::copy(examples + "/sheets/empty", work_ + "/sheets/other", fs::copy_options::recursive);
    fs::copy(examples + "/sheets/empty", work_ + "/sheets/second", fs::copy_options::recursive);
    fs::copy(std::string(KV_FIXTURES) + "/and2", work_ + "/sheets/and2",
             fs::copy_options::recursive);
    // Tool tips off: they would lie over the menus the scripts walk. The
    // programs' own default is given as "?.toolTipEnable", which a "*"
    // line does not override.
    write_file(dir_.file("xres"), "*toolTipEnable: False\n?.toolTipEnable: False\n");
  }

  void script(const std::string& name, const std::string& body) {
    const std::string p = bin_ + "/" + name;
    write_file(p, "#!/bin/sh\n" + body);
    chmod(p.c_str(), 0755);
  }

  // kolv on SHEET in the working directory with the command file's
  // lines; a script given runs beside it in the background (xdotool).
  testsupport::RunResult start(const std::string& sheet, const std::string& commands,
                               const std::string& xdo = "",
                               std::map<std::string, std::string> env = {}) {
    std::string cmd = commands;
    const std::string where = cwd_.empty() ? work_ : cwd_;
    if (!xdo.empty()) {
      write_file(dir_.file("xdo.sh"), xdo_prelude(dir_.file("seen"), where + "/" + sheet) + xdo);
      cmd = "SYSTem 'sh " + dir_.file("xdo.sh") + " > " + dir_.file("xdo.out") + " 2>&1 &'\n" + cmd;
    }
    write_file(where + "/start.cmd", cmd);
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = root_;
    o.env["XENVIRONMENT"] = dir_.file("xres");
    o.env["PATH"] = testsupport::path_with({bin_, pevrank_dir(), testsupport::fixture_bin_dir()});
    for (auto& [k, v] : env) o.env[k] = v;
    o.cwd = cwd_.empty() ? work_ : cwd_;
    o.timeout_seconds = 180;
    auto r = testsupport::run({kolv(), sheet, "start.cmd"}, o);
    journal_ = read_file(where + "/" + sheet + "/current_session");
    debug_ = read_file(where + "/" + sheet + "/debug_kolv");
    return r;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-menu-test"};
  std::string work_, bin_, root_;
  std::string cwd_;  // the working directory when not work_
  std::string journal_, debug_;
};

// The journal line of a command line that a callback runs.
std::string ran(const std::string& line) {
  return "# \"" + line + "\" \n";
}

// Every entry of the built-in menus that runs command lines, reached
// through its item path as a click would reach it: its lines in the
// journal, in order, and the co-process stand-ins' output run as commands.
TEST_F(KolvMenus, EveryEntryRunsItsCommandLines) {
  for (const char* s : {"kolvKeysDB", "kolvPLotSpiceDB", "spicehelp", "DoSpNmosDB", "DoSpPmosDB"})
    script(s, std::string("echo 'HARDCOPY ") + s + "'\n");
  const std::string trav = " sear / ; act symb  /users/velumora/travsymbspi_lib/npnsymbol ";
  struct Case {
    const char* path;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"/Options/Check Sheet", {ran(" CHECK SHEET ")}},
      {"/Do/UNDO (<Alt>F8)", {ran(" UNDO ")}},
      {"/Do/REDO (<Alt>F10)", {ran(" REDO ")}},
      {"/Do/Check The Schematic (<Cntl>F7)", {ran(" CHECK SHEET ")}},
      {"/Do/Displays All F Keys Actions (Home Key)",
       {ran(" ! kolvKeysDB "), " HARDcopy kolvKeysDB "}},
      {"/View/View All the Page (<Shift>F12)", {ran(" View ALL ")}},
      {"/View/Zoom Into the Page [B1] (F12)",
       {ran("def key b1 'MARK RECTANGLE ';def key b1u 'view area'")}},
      {"/View/Define the New Page Dimension", {ran(" TEMPlate PAge 8.00 6.00 ")}},
      {"/Select/Select Area ALL [B3] (F1<Shift>)",
       {ran("SMASH OFF;DEF KEY b3 'MARK RECTANGLE ';DEF KEY b3u 'SEL AREA All '")}},
      {"/Select/Select Area INST [B2] (F1<Cntl)",
       {ran("SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Inst '")}},
      {"/Select/Select Area NET [B2]",
       {ran("SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Net '")}},
      {"/Select/Select Area VERtex [B2] (F1<Alt>)",
       {ran("SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Vertex '")}},
      {"/Select/Select Area Prop [B2]",
       {ran("SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Prop '")}},
      {"/Select/Select Area First [B2]",
       {ran("SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA First '")}},
      {"/UnSelect/UnSelect ALL [B2] (F2)", {ran(" UNSEL ALL ")}},
      {"/UnSelect/UnSelect Area ALL [B2] (F2<Shift>)",
       {ran("SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA All '")}},
      {"/UnSelect/UnSelect Area INST [B2] (F2<Cntl>)",
       {ran("SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Inst '")}},
      {"/UnSelect/UnSelect Area VERtex [B2] (F2<Alt>)",
       {ran("SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Vertex '")}},
      {"/UnSelect/UnSelect Area Prop [B2]",
       {ran("SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Prop '")}},
      {"/UnSelect/UnSelect Area First [B2]",
       {ran("SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA First '")}},
      {"/EDit/EDiting Properties on Selected INSTANCE", {ran(" EDIt INST ")}},
      {"/EDit/EDiting Properties on Selected PIN", {ran(" EDIt PIN ")}},
      {"/EDit/EDiting Properties on Selected NET", {ran(" EDIt NET ")}},
      {"/EDit/Move Selected Object (vs BasePoint) [B2] (F8)",
       {ran(" def key b2 'Move';def key b2u '' ")}},
      {"/EDit/Flip Sel Obj (vs BasePoint & Vert axe) [B2] (F9)",
       {ran(" def key b2 'Flip Vertical ';def key b2u '' ")}},
      {"/EDit/Rotate Selected Object (vs BasePoint) [B2] (F10)",
       {ran(" def key b2 'Rotate 90';def key b2u '' ")}},
      {"/EDit/Copy Sel Obj (vs BasePoint & Vert axe) [B2] (F11)",
       {ran(" def key b2 'Copy';def key b2u ''  ")}},
      {"/EDit/Set the BasePoint (for Move Etc) [B2] (<Cntl>F6)",
       {ran(" def key b2 BASEPOINT ; def key b2u '' ")}},
      {"/EDit/DElete All Selected Object (<F2)", {ran(" delete ")}},
      {"/Spice/Plot Results Nodes(V) & Pins(I) selected",
       {ran(" ! kolvPLotSpiceDB "), " HARDcopy kolvPLotSpiceDB "}},
      {"/Spice/Spice help", {ran(" ! spicehelp "), " HARDcopy spicehelp "}},
      {"/MosCalc/ N mosCalculator", {ran(" ! DoSpNmosDB "), " HARDcopy DoSpNmosDB "}},
      {"/MosCalc/ P mosCalculator", {ran(" ! DoSpPmosDB "), " HARDcopy DoSpPmosDB "}},
      {"/Generic-Library/PortIN",
       {ran(" sear / ; act symb  /users/velumora/gen_lib/portin "),
        ran(" def key b2 ' BASEPOINT ' "), ran(" def key b2u ' INST SYMB ' ")}},
      {"/Bipolar-Gen-Lib/PNP-Symbol",
       {ran(" sear / ; act symb  /users/velumora/bipsymbspi_lib/pnpsymbol ")}},
      {"/Mos-Gen-Lib/Nmos-Symbol",
       {ran(" sear / ; act symb  /users/velumora/mossymbspi_lib/nmossymbol ")}},
      {"/Spice Library/Primitives/Zener",
       {ran(" sear / ; act symb  /users/velumora/symbspi_lib/dzener ")}},
      {"/Traven Library/NPN/Load GUMMEL Poon/DCC/With 20x230 Parameters",
       {ran(trav), ran(" def key b2 ' BASEPOINT ; INST SYMB ' "),
        ran(" def key b2u ' cha prop value VALUE \"DCC20H230\" '")}},
      {"/Traven Library/NPN/Load GUMMEL Poon/CXA20x90 Set Parameters",
       {ran(" def key b2u ' cha prop value VALUE \"CHA20H90\" '")}},
      {"/Traven Library/NPN/Load Mextram/AHA/With 20x90 Parameters",
       {ran(" def key b2u ' cha prop value VALUE \"AHA20H90M\" '")}},
      {"/Traven Library/NPN/Load Mextram/GHA/With 55x230 Parameters",
       {ran(" def key b2u ' cha prop value VALUE \"GHA55H230\" '")}},
      {"/Traven Library/NPN/Load Mextram/DCC/With 55x370 Parameters",
       {ran(" def key b2u ' cha prop value VALUE \"DCC55H370\" '")}},
      {"/Traven Library/NPN/Set Model GUMMEL Poon/CHA/Set 55x160 Parameters",
       {ran(" cha prop value VALUE \"CHA55H160\" ")}},
      {"/Traven Library/NPN/Set Model GUMMEL Poon/CXA20x90 Set Parameters",
       {ran(" cha prop value VALUE \"CXA20H90\" ")}},
      {"/Traven Library/NPN/Set Model Mextram/GHA/Set 55x230 Parameters",
       {ran(" cha prop value VALUE \"GHA55H230M\" ")}},
      {"/Traven Library/NPN/Set Model Mextram/DCC/Set 20x370 Parameters",
       {ran(" cha prop value VALUE \"DCC20H370M\" ")}},
      {"/Traven Library/PNP/Load PNP Symbol",
       {ran(" sear / ; act symb  /users/velumora/travsymbspi_lib/pnpsymbol ")}},
      {"/Traven Library/PNP/Load JHA25H160 PNP",
       {ran(" def key b2u ' cha prop value VALUE \"JHA25H160\" '")}},
      {"/Traven Library/PNP/Set JHA25H160 Parameters",
       {ran(" cha prop value VALUE \"JHA25H160\" ")}},
      {"/Logic Generic Library/Generic/Global/Load Generic Log1",
       {ran(" sear / ; act symb  /users/velumora/symblogic_lib/vcc ")}},
      {"/Logic I2l Library/I2L/Macros/Load I2L SRDLA",
       {ran(" sear / ; act symb  /users/velumora/symbi2l_lib/srdla ")}},
      {"/Logic I2l Library/I2L/Macros/Load I2L COUNTER4 (sheet)",
       {ran(" sear / ; view sheet context  /users/velumora/symbi2l_lib/counter4 ")}},
      {"/Get Comp/Place Symbol (Instantiate IN Edit Window)",
       {ran(" def key b2 ' BASEPOINT ' "), ran(" def key b2u ' INST SYMB ' ")}},
      {"/Wire/Set Button 1+2 to draw Nets (F5+F6)",
       {ran(" DEF KEY b1 'NET START';DEF KEY b1u '' "),
        ran(" DEF KEY b2 'NET CONTInue';DEF KEY b2u '' ")}},
      {"/Wire/Change to Net Standard (<Shift>F5)", {ran(" CHAnge NET WIDTH 1 ")}},
      {"/Wire/change Net Bus (<Shift>F6)", {ran(" CHAnge NET WIDTH 3 ")}},
      {"/Wire/DElete all selected SEgment (F4)", {ran(" DISConnect SEGment ")}},
      {"/Wire/DElete all selected Net (<Cntl>F10)", {ran(" DISConnect NET ")}},
      {"/Spice/Check & Save & Netlist & Previous Spice Analysis", {ran(" SAVE ")}},
  };
  std::string cmd;
  for (const Case& c : cases) cmd += std::string("DODIRectbin kv_menu_item \"") + c.path + "\"\n";
  cmd += "QUIT\n";
  auto r = start("sheets/other", cmd);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  EXPECT_FALSE(has(journal_, "no menu item")) << journal_;
  size_t at = 0;
  for (const Case& c : cases) {
    const std::string head = std::string("DODIRectbin kv_menu_item \"") + c.path + "\"";
    at = journal_.find(head, at);
    ASSERT_NE(at, std::string::npos) << c.path << "\n" << journal_;
    const size_t end = journal_.find("# End of DODIRectbin", at);
    const std::string part = journal_.substr(at, end - at);
    size_t p = 0;
    for (const std::string& line : c.lines) {
      p = part.find(line, p);
      EXPECT_NE(p, std::string::npos) << c.path << " : " << line << "\n" << part;
      if (p == std::string::npos) break;
      p += line.size();
    }
    at = end;
  }
}

// Menus posted with the right button and walked with it held down; the
// help entries show their texts (twice chosen, twice shown), Help All runs
// the outside help program, and the tool-bar buttons answer a left click.
TEST_F(KolvMenus, MenusUnderTheMouse) {
  script("qo", "echo ran >> " + dir_.file("qo.ran") + "\n");
  write_file(dir_.file("qo.ran"), "");
  const std::string xdo =
      // A try that went wrong is undone on the EDIT page, where all this runs.
      "RESTORE='xdotool mousemove 62 80 click 1'\n"
      "ran 'CHECK SHEET' menu 62 15 82 27\n"           // Options / Check Sheet
      "ran ' REDO ' menu 543 15 563 48\n"              // Do / REDO
      "ran 'view area' menu 573 15 593 48\n"           // View / Zoom
      "ran 'UNSEL ALL' menu 669 15 689 27\n"           // UnSelect / UnSelect ALL
      "ran Move menu 717 15 737 92\n"                  // EDit / Move
      "ran 'NET START' menu 899 47 919 59\n"           // Wire / Set Button 1+2
      "ran gen_lib/portin menu 152 47 172 59\n"        // Generic-Library / PortIN
      "shown 'KOLV : the Sheet' menu 107 15 127 27\n"  // Help / About
      // Help / Basic Help / Place Component / Generic / Port IN or Out, twice
      "shown PortIN menu 107 15 127 50 283 66 500 124 650 140\n"
      "shown PortIN menu 107 15 127 50 283 66 500 124 650 140\n"
      // Help / Basic Help / Edit Component Parameters / Generic / Ground
      "shown GROUND menu 107 15 127 50 283 108 500 166 600 203\n"
      "retry '" +
      dir_.file("qo.ran") +
      "' ran menu 107 15 127 71\n"  // Help / Help All VELUMORA Help
      // Spice / short help / On Plot Results
      "shown 'This alows' menu 816 15 836 96 1000 155\n"
      // View / Short Help on New Page Dimension
      "shown 'New Page Dimension' menu 573 15 593 92\n"
      "xdotool mousemove 18 15 click 1\n"  // the File button
      // The message boxes, counted once as many are shown as the debug log
      // holds texts of quick messages (each box is made right after its
      // text reaches the log).
      "boxes_shown() { [ $(xdotool search --onlyvisible --name Quick_Message | wc -l) -ge"
      " $(grep -c -a -F ' Quick_Message : ' \"$DBG\") ]; }\n"
      "menu_wait_for 60 boxes_shown\n"
      "xdotool search --name Quick_Message | wc -l > " +
      dir_.file("boxes") +
      "\n"
      "quit\n";
  auto r = start("sheets/other", "", xdo);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::vector<std::string> lines = {
      ran(" CHECK SHEET "),
      ran(" REDO "),
      ran("def key b1 'MARK RECTANGLE ';def key b1u 'view area'"),
      ran(" UNSEL ALL "),
      ran(" def key b2 'Move';def key b2u '' "),
      ran(" DEF KEY b1 'NET START';DEF KEY b1u '' "),
      ran(" DEF KEY b2 'NET CONTInue';DEF KEY b2u '' "),
      ran(" sear / ; act symb  /users/velumora/gen_lib/portin "),
  };
  size_t p = 0;
  for (const std::string& line : lines) {
    p = journal_.find(line, p);
    ASSERT_NE(p, std::string::npos) << line << "\n" << journal_ << read_file(dir_.file("xdo.out"));
  }
  const std::string port =
      "Use Menu  Top Line 2 (Generic Library) \n  Generic Library  \n         -> PortIN \n \n  "
      "then  Click the Okay Button \n \n  then move the mouse where you want to place PortIN  \n "
      "\n  then  Click the mouse Button 2 (middle)\n";
  EXPECT_EQ(count(debug_, message(port)), 2) << debug_ << read_file(dir_.file("xdo.out"));
  EXPECT_TRUE(has(debug_, message(" note : You Should NOT EDIT the Generic GROUND !!!\n \n")));
  EXPECT_TRUE(has(debug_, " Quick_Message : \" KOLV : the Sheet Editor of VELUMORA"));
  EXPECT_TRUE(has(debug_, message("This alows  to plot Spice Analysis Results ...using or not some "
                                  "PostProcessing Function as Mag() , Ph() ...etc")));
  EXPECT_TRUE(has(debug_, " Quick_Message : \" New Page Dimension : "));
  EXPECT_EQ(read_file(dir_.file("qo.ran")), "ran\n");
  EXPECT_TRUE(has(debug_, " kv_menu01_path_cb : menu 1 \n"));
  // About, the Port text twice, Ground, Plot, Page Dimension and the
  // placing message of PortIN.
  EXPECT_EQ(read_file(dir_.file("boxes")), "7\n");
}

// The property, height and library-path dialogs: each filled and confirmed,
// or left open; two dialogs open at once each keep their own fields; opening
// the library-path dialog already sets the library's path. A name longer
// than its field and a path with a blank are refused whole, never bound cut
// or split into other words.
TEST_F(KolvMenus, DialogsConfirmedOrLeftOpen) {
  const std::string long_name(80, 'N');
  const std::string xdo =
      "D1=$(dialog 'Adding Property' menu 765 15 785 27)\n"  // Property / Adding ..
                                                             // INSTANCE
      "xdotool windowmove --sync $D1 40 560\n"
      "D2=$(dialog 'Adding Property' menu 765 15 785 73)\n"  // Property / Adding .. NET
      "xdotool windowmove --sync $D2 900 560\n"
      "fill $D1 82 174 NPN1\n"
      "ok $D1 235\n"  // OK of the first: its own fields; the second is never confirmed
      "D3=$(dialog 'Adding Property' menu 765 15 785 50)\n"  // Property / Adding .. PIN
      "fill $D3 82 120 " +
      long_name +
      "\n"
      "fill $D3 82 174 VCC\n"
      "ok $D3 235\n"
      "D4=$(dialog 'Adding Property' menu 765 15 785 27)\n"
      "fill $D4 82 174 ''\n"
      "ok $D4 235\n"                                               // an empty value: nothing at all
      "H=$(dialog 'Change Property Height' menu 765 15 785 96)\n"  // Property / Change the
                                                                   // Height
      "fill $H 121 100 0.10\n"
      "ok $H 161\n"
      "H=$(dialog 'Change Property Height' menu 765 15 785 96)\n"
      "fill $H 121 100 ''\n"
      "ok $H 161\n"
      "ran 'gen_lib/portin' menu 152 47 172 59\n"  // the built-in path
      // The Generic-Library button; the pointer then leaves it, so that the
      // walk after starts with a move.
      "L=$(dialog 'Set Lib Path' xdotool mousemove 152 47 click 1 mousemove 600 400)\n"
      "xdotool windowmove --sync $L 40 700\n"  // never confirmed: opening set the path
      "ran 'gen_lib/portin' menu 152 47 172 59\n"
      "L=$(dialog 'Set Lib Path' xdotool mousemove 152 47 click 1)\n"
      "fill $L 203 100 '/else where'\n"
      "ok $L 161\n"
      "L=$(dialog 'Set Lib Path' xdotool mousemove 152 47 click 1)\n"
      "fill $L 203 100 /elsewhere/lib\n"
      "ok $L 161\n"
      "ran 'portout' menu 152 47 172 80\n"  // PortOUT
      // The dialogs left open lie over the usual place of the quit key.
      "xdotool mousemove 600 400; xdotool key ctrl+d\n";
  auto r = start("sheets/other", "", xdo);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string trace = journal_ + read_file(dir_.file("xdo.out"));
  EXPECT_EQ(count(journal_, ran(" DEF KEY b2 BASEpoint ")), 1) << trace;
  EXPECT_TRUE(has(journal_, ran(" DEF KEY b2u ' Owner BODY ; Add Prop MODEL NPN1 ' "))) << trace;
  EXPECT_FALSE(has(journal_, "Owner NET")) << trace;
  EXPECT_FALSE(has(journal_, "Owner PIN")) << trace;
  EXPECT_TRUE(has(debug_, message(" !! Error ... the Property NAME '" + long_name +
                                  "' is longer than 60 characters : nothing is done \n\n")))
      << debug_;
  EXPECT_TRUE(has(debug_, message(" !! Error ... '/else where' : blanks, commas, quotes, ';', '$' "
                                  "or characters outside ASCII in the path can not be given to a "
                                  "command : the path is not changed \n\n")))
      << debug_;
  EXPECT_FALSE(has(journal_, "else where")) << trace;
  EXPECT_EQ(count(journal_, "# \" DEF KEY b2u ' Owner BODY"), 1) << trace;
  EXPECT_TRUE(has(journal_, ran(" CHANGE prop  Height 0.10"))) << trace;
  EXPECT_EQ(count(journal_, "CHANGE prop"), 1) << trace;
  EXPECT_TRUE(has(debug_, message("  !! Error : Invalid Property  Height ??\n")));
  size_t p = journal_.find(ran(" sear / ; act symb  /users/velumora/gen_lib/portin "));
  EXPECT_NE(p, std::string::npos) << trace;
  p = journal_.find(ran(" sear / ; act symb  " + root_ + "/gen_lib/portin "), p);
  EXPECT_NE(p, std::string::npos) << trace;
  p = journal_.find(ran(" sear / ; act symb  /elsewhere/lib/portout "), p);
  EXPECT_NE(p, std::string::npos) << trace;
}

// Open Schematic and Get Symbol: the chosen sheet is viewed by its full
// path, the working directory stays, so a command file named relative to
// it at start is still found; Cancel does nothing; a directory without the
// link file and Get Symbol on the EDIT page are refused with their messages.
TEST_F(KolvMenus, OpenAndGetKeepTheWorkingDirectory) {
  write_file(work_ + "/after.cmd", "SYSTem 'pwd > pwd.txt'\n");
  const std::string xdo =
      "F=$(dialog filesb xdotool mousemove 16 47 click 1)\n"  // the Open button
      "press $F 169 340\n"                                    // Cancel
      "F=$(dialog filesb menu 18 15 38 27)\n"                 // File / Open Schematic
      "fill $F 107 281 " +
      work_ +
      "/lib/res/sheet.tm\n"
      "xdotool key Return; holds \"$DBG\" 'is Not a Sheet'\n"
      "F=$(dialog filesb menu 18 15 38 50)\n"  // File / Get Symbol on the EDIT page
      "fill $F 107 281 " +
      work_ +
      "/sheets/and2/symbol.tm\n"
      "xdotool key Return; holds \"$DBG\" 'Invalid Page'\n"
      "xdotool mousemove 203 80 click 1\n"       // the CONTEXT page
      "F=$(dialog filesb menu 851 47 871 80)\n"  // Get Comp / Get Symbol
      "fill $F 107 281 " +
      work_ +
      "/sheets/and2/symbol.tm\n"
      "xdotool key Return; holds \"$JRN\" 'Activate Symb'\n"
      "xdotool mousemove 62 80 click 1\n"  // the EDIT page
      "F=$(dialog filesb menu 18 15 38 27)\n"
      "fill $F 107 281 " +
      work_ +
      "/sheets/second/sheet.tm\n"
      "xdotool key Return; holds \"$JRN\" 'VIEw Sheet Edit'\n"
      "entry 'DO after.cmd'\n"
      "quit\n";
  auto r = start("sheets/other", "", xdo);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string trace = journal_ + read_file(dir_.file("xdo.out"));
  EXPECT_EQ(count(journal_, "VIEw Sheet Edit"), 1) << trace;
  EXPECT_TRUE(has(journal_, ran(" VIEw Sheet Edit " + work_ + "/sheets/second"))) << trace;
  EXPECT_TRUE(has(debug_, message(" !! Error ... '" + work_ + "/lib' is Not a Sheet 'res' \n\n")));
  EXPECT_TRUE(has(
      debug_, message(" !! Error ... Invalid Page ...\n   please Switch to Context Page ...\n\n")));
  EXPECT_TRUE(has(journal_, ran("Activate Symb  " + work_ + "/sheets/and2"))) << trace;
  EXPECT_TRUE(has(r.out, " !! Activate Symb ('" + work_ + "/sheets' , 'and2') \n"));
  EXPECT_TRUE(has(journal_, "# DO after.cmd")) << trace;
  EXPECT_EQ(read_file(work_ + "/pwd.txt"), work_ + "\n");
}

// A sheet directory of a long name makes the Open dialog's lists wider than
// the screen: the dialog comes up inside the screen all the same (its lists
// scroll), and its Cancel button, pressed by the pointer, closes it without
// viewing anything; the session goes on.
TEST_F(KolvMenus, WideOpenDialogStaysOnTheScreen) {
  testsupport::wide_file_dialog_name(work_, "sheet.tm");
  const std::string report = dir_.file("dialog.txt");
  const std::string xdo = testsupport::xwait_prelude() +
                          "dialog filesb xdotool mousemove 16 47 click 1 >/dev/null\n"  // Open
                          "filesb_cancel " +
                          sh_word(report) +
                          "\n"
                          "quit\n";
  auto r = start("sheets/other", "", xdo);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string trace = journal_ + read_file(dir_.file("xdo.out"));
  testsupport::expect_file_dialog_on_screen(read_file(report), "kolv Open");
  EXPECT_TRUE(has(debug_, " file dialog cancelled \n")) << trace;
  EXPECT_FALSE(has(journal_, "VIEw Sheet")) << trace;
}

// Wiring typed while the HISTORY tab is shown: no drawing page is current,
// so the base-point marker and the new net are not drawn then (the page
// that shows the sheet draws them when it is shown again) and the session
// goes on.
TEST_F(KolvMenus, WiringTypedWhileTheHistoryIsShown) {
  const std::string xdo =
      "xdotool mousemove 345 80 click 1\n"  // the HISTORY page
      "entry 'NET STArt 1 2'; holds \"$JRN\" ' NET STArt 1.00 2.00 '\n"
      "entry 'NET CONtinue 3 2'; holds \"$JRN\" ' NET CONtinue 3.00 2.00 '\n"
      "xdotool mousemove 62 80 click 1\n"  // the EDIT page
      "quit\n";
  auto r = start("sheets/other", "", xdo);
  const std::string trace = journal_ + r.out + read_file(dir_.file("xdo.out"));
  EXPECT_EQ(r.signal, SIGKILL) << trace;
  EXPECT_FALSE(has(r.out, "INVALID numpage")) << trace;
  EXPECT_TRUE(has(journal_, " NET CONtinue 3.00 2.00 \n")) << trace;
}

// A new SPICE analysis from the Spice menu in a directory whose path holds
// a blank and a quote: the netlister runs, the circuit-file script gets the
// directory as one word, the simulator is started without a shell, found on
// PATH, with its options as words and the circuit file last, the requests
// of the analysis dialog reach it through the pipe; the set-up dialog
// changes the simulator (a name longer than its field is refused whole, not
// cut into another program's name); a second analysis finds the circuit file and
// removes the pipe of the first. ngspice then runs the circuit file.
TEST_F(KolvMenus, NewSpiceAnalysis) {
  cwd_ = dir_.path() + "/run a'b";
  fs::create_directories(cwd_);
  for (const char* d : {"top", "amp", "lib"})
    fs::copy(examples + "/netlist/" + d, cwd_ + "/" + d, fs::copy_options::recursive);
  const std::string top = cwd_ + "/top";
  const std::string t = dir_.path();
  write_file(top + "/Kolv_To_Spice_Fifo", "an old file\n");
  script("kolvCreateFileCirDB", "printf '%s\\n' \"$#\" \"$@\" >> '" + t +
                                    "/cir.args'\n"
                                    "{ echo 'launch test'; cat \"$1/spice3file\";"
                                    " printf '.control\\nop\\nprint v(in) v(mid) "
                                    "v(out)\\n.endc\\n.end\\n'; } > \"$1.cir\"\n");
  script("spice", "printf '%s\\n' \"$@\" > '" + t +
                      "/spice.args'\n"
                      "for a in \"$@\"; do c=$a; done\n"
                      "d=${c%.cir}\n"
                      "mkfifo \"$d/Kolv_To_Spice_Fifo\"\n"
                      "exec 3<>\"$d/Kolv_To_Spice_Fifo\"\n"
                      "touch '" +
                      t +
                      "/ready'\n"
                      "exec cat <&3 > '" +
                      t + "/requests'\n");
  script("myspice", "printf '%s\\n' \"$@\" > '" + t + "/myspice.args'\n");
  script("kolvSpiceAnalysisDB", "i=0; while [ ! -f '" + t +
                                    "/ready' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                                    "echo 'SENd op'\necho 'SENd print v(out)'\n");
  const std::string xdo =
      "ran 'CHECK SHEET' menu 816 15 836 50\n"  // Spice / Doing A new Spice Analysis
      // Its end: the circuit-file script's run and the dialog script's.
      "holds \"$JRN\" '# End of Exec' 1\n"
      "S=$(dialog 'Setup Executable' xdotool mousemove 816 15 click 1)\n"  // the Spice button:
                                                                           // set-up
      "fill $S 115 120 " +
      std::string(70, 'x') +
      "\n"
      "ok $S 235\n"  // a name of 70 characters is refused whole
      "S=$(dialog 'Setup Executable' xdotool mousemove 816 15 click 1)\n"
      "fill $S 115 120 myspice\n"
      "fill $S 115 175 '-b  -r'\n"
      "ok $S 235\n"
      "S=$(dialog 'Setup Executable' xdotool mousemove 816 15 click 1)\n"
      "fill $S 115 120 other\n"
      "fill $S 115 175 ''\n"
      "ok $S 235\n"  // empty options: the setting stays
      "ran 'CHECK SHEET' menu 816 15 836 50\n"
      "holds \"$JRN\" '# End of Exec' 2\n"  // the dialog script's run
      "quit\n";
  auto r = start("top", "", xdo);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string trace = journal_ + read_file(dir_.file("xdo.out")) + r.out;
  // The sheet directory as it was given.
  EXPECT_EQ(read_file(t + "/spice.args"), "-x\n-w\ntop.cir\n") << trace;
  EXPECT_EQ(read_file(t + "/myspice.args"), "-b\n-r\ntop.cir\n") << trace;
  EXPECT_EQ(read_file(t + "/cir.args"), "1\ntop\n") << trace;
  EXPECT_FALSE(has(debug_, " kv_menu17_spice_setup_Activate_cb : 'xxx")) << debug_;
  EXPECT_TRUE(has(debug_, message(" !! Error ... the Spice NAME '" + std::string(70, 'x') +
                                  "' is longer than 60 characters : the setting is not "
                                  "changed \n\n")))
      << debug_;
  EXPECT_EQ(read_file(t + "/requests").substr(0, 20), "op \nprint v(out) \n") << trace;
  EXPECT_EQ(count(journal_, ran(" CHECK SHEET ")), 2) << trace;
  EXPECT_EQ(count(journal_, ran(" ! kolvSpiceAnalysisDB ")), 2) << trace;
  EXPECT_FALSE(fs::exists(fs::symlink_status(top + "/Kolv_To_Spice_Fifo"))) << trace;
  ASSERT_TRUE(file_exists(top + "/spice3file"));

  if (testsupport::run({"sh", "-c", "command -v ngspice"}).exit_code != 0)
    GTEST_SKIP() << "no ngspice";
  testsupport::RunOptions o;
  o.cwd = cwd_;
  auto ng = testsupport::run({"ngspice", "-b", top + ".cir"}, o);
  EXPECT_TRUE(has(ng.out, "v(out) = 1.600000e+00")) << ng.out << ng.err;
}

// A sheet whose check finds errors: the count is shown, nothing is started
// and the pipe is not removed.
TEST_F(KolvMenus, NoAnalysisOfASheetWithErrors) {
  write_file(work_ + "/lib/gnd/symbol.tm", "_2\n");
  write_file(work_ + "/top/Kolv_To_Spice_Fifo", "kept\n");
  script("kolvSpiceAnalysisDB", "touch '" + dir_.file("dialog.ran") + "'\n");
  auto r = start("top", "DODIRectbin kv_menu_item \"/Spice/Doing A new Spice Analysis\"\nQUIT\n");
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  EXPECT_TRUE(has(debug_, " Quick_Message : \"!! CHECK SHEET : Found ")) << debug_;
  EXPECT_TRUE(has(debug_,
                  " Error(s) in Edit Schematic ?? \n!! Please , you should correct the "
                  "Schematic Errrors before doing SPICE ...\n"));
  EXPECT_EQ(read_file(work_ + "/top/Kolv_To_Spice_Fifo"), "kept\n");
  EXPECT_FALSE(file_exists(work_ + "/top/spice3file"));
  EXPECT_FALSE(file_exists(dir_.file("dialog.ran")));
}

// The menu definition file: a block without a P line takes the paths of
// the last P line, a first block without one takes the install root,
// items past 511 are left out with a warning, a tool tip for menu 34 is
// kept without harm.
TEST_F(KolvMenus, MenuFileBlocksAndLimits) {
  fs::create_directories(root_ + "/mkolv");
  std::string menu =
      "# library menus of the test\n"
      "26 T \"first block, no P line yet\"\n"
      "26 A \"/Own/First\" \"one\"\n"
      "21 t \"Generic\"\n"
      "21 p \"loc21\" \"/libs/twentyone\"\n"
      "21 a \"/Gen/Port\" \"portin\"\n"
      "21 I \"/Gen/Npn\" \"npn\" \"BC547\"\n"
      "22 T \"no P line: the paths of 21\"\n"
      "22 S \"/Bip/Set\" \"V2\"\n"
      "22 X \"/Bip/Script\" \"myscript 'a b'\"\n"
      "22 E \"/Bip/sep\"\n"
      "23 T \"many\"\n"
      "23 P \"loc23\" \"/libs/many\"\n";
  for (int i = 1; i <= 600; ++i)
    menu += "23 A \"/Many/Item" + std::to_string(i) + "\" \"s" + std::to_string(i) + "\"\n";
  // A library path that would make the placing line longer than a command
  // line: refused whole, never run cut.
  const std::string long_lib = "/libs/" + std::string(175, 'l');
  menu += "24 T \"long\"\n24 P \"loc24\" \"" + long_lib + "\"\n24 A \"/Long/Item\" \"sym\"\n";
  menu += "34 T \"" + std::string(190, 't') + "\"\n34 A \"/Hidden/Item\" \"h\"\n";
  write_file(root_ + "/mkolv/init_menu", menu);
  auto r = start("sheets/other",
                 "DODIRectbin kv_menu_item \"/Own/First\"\n"
                 "DODIRectbin kv_menu_item \"/Gen/Port\"\n"
                 "DODIRectbin kv_menu_item \"/Gen/Npn\"\n"
                 "DODIRectbin kv_menu_item \"/Bip/Set\"\n"
                 "DODIRectbin kv_menu_item \"/Bip/Script\"\n"
                 "DODIRectbin kv_menu_item \"/Many/Item511\"\n"
                 "DODIRectbin kv_menu_item \"/Many/Item512\"\n"
                 "DODIRectbin kv_menu_item \"/Long/Item\"\n"
                 "QUIT\n");
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  EXPECT_TRUE(has(journal_, ran(" sear / ; act symb  " + root_ + "/one "))) << journal_;
  EXPECT_TRUE(has(journal_, ran(" sear / ; act symb  /libs/twentyone/portin "))) << journal_;
  EXPECT_TRUE(has(journal_, ran(" def key b2u ' cha prop value VALUE \"BC547\" '"))) << journal_;
  EXPECT_TRUE(has(journal_, ran(" cha prop value VALUE \"V2\" "))) << journal_;
  EXPECT_TRUE(has(journal_, ran(" def key b2 BASEPOINT ; def key b2u ' ! myscript 'a b' ' ")))
      << journal_;
  EXPECT_TRUE(has(journal_, ran(" sear / ; act symb  /libs/many/s511 "))) << journal_;
  EXPECT_FALSE(has(journal_, "/s512")) << journal_;
  EXPECT_FALSE(has(journal_, "lll")) << journal_;
  EXPECT_EQ(count(journal_, ran(" def key b2u ' INST SYMB ' ")), 3) << journal_;
  EXPECT_TRUE(has(debug_, message(" !! Error ... ' sear / ; act symb  " + long_lib +
                                  "/sym ' : the command line would be longer than 199 "
                                  "characters : nothing is run \n\n")))
      << debug_;
  EXPECT_EQ(count(journal_, "# !! Error : no menu item ? "), 1) << journal_;
  EXPECT_TRUE(has(r.out,
                  "# !!! warning :'$VELUMORA/mkolv/init_menu' =>  menu 23 : more than 511 "
                  "items , '23 A \"/Many/Item512\" \"s512\"' and the next left out ... \n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "0 error, 1 warning")) << r.out;
}

// Items of the menu definition file whose placing or value line would split
// or change a library path, a symbol name or a value run nothing and say
// why; a value with a blank stays one quoted word and runs.
TEST_F(KolvMenus, MenuItemsRefuseWordsTheirLinesWouldSplit) {
  fs::create_directories(root_ + "/mkolv");
  write_file(root_ + "/mkolv/init_menu",
             "21 T \"blank\"\n21 P \"lib\" \"/libs/with blank\"\n21 A \"/Blank/Place\" \"res\"\n"
             "22 T \"values\"\n22 P \"lib\" \"/libs/fine\"\n22 I \"/Val/Semi\" \"res\" \"10;k\"\n"
             "22 S \"/Val/Quote\" \"1'0\"\n22 S \"/Val/Dollar\" \"$VAR1\"\n"
             "22 S \"/Val/Blank\" \"1 k\"\n");
  auto r = start("sheets/other",
                 "DODIRectbin kv_menu_item \"/Blank/Place\"\n"
                 "DODIRectbin kv_menu_item \"/Val/Semi\"\n"
                 "DODIRectbin kv_menu_item \"/Val/Quote\"\n"
                 "DODIRectbin kv_menu_item \"/Val/Dollar\"\n"
                 "DODIRectbin kv_menu_item \"/Val/Blank\"\n"
                 "QUIT\n");
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  EXPECT_FALSE(has(journal_, "act symb")) << journal_;
  EXPECT_FALSE(has(journal_, "def key")) << journal_;
  EXPECT_TRUE(has(debug_, message(" !! Error ... '/libs/with blank/res' : blanks, commas, quotes, "
                                  "';', '$' or characters outside ASCII in the symbol path can "
                                  "not be given to a command : nothing is run \n\n")))
      << debug_;
  for (const char* v : {"10;k", "1'0", "$VAR1"})
    EXPECT_TRUE(has(debug_, message(std::string(" !! Error ... the VALUE '") + v +
                                    "' : quotes, ';', '$' or characters outside ASCII in the "
                                    "value can not be given to a command : nothing is run \n\n")))
        << v << "\n"
        << debug_;
  EXPECT_EQ(count(journal_, "cha prop value VALUE"), 1) << journal_;
  EXPECT_TRUE(has(journal_, ran(" cha prop value VALUE \"1 k\" "))) << journal_;
}

}  // namespace
