// The Xlib flavour of kolv as a user runs it, under a private Xvfb: the same
// command files as the Motif kolv give the same sheet (list_obj_file) and the
// same netlist; the start-up and shut-down, the menu commands, typing into
// the command line, READln, the pop-up menu, Ctrl+A on a co-process and the
// zoom are driven by command files and xdotool and checked by the journal,
// the files and a reviewed picture of the window.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "testsupport.h"

namespace {

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::write_file;

const std::string fixtures = KV_FIXTURES;
const std::string examples = KV_EXAMPLES;

std::string xkolv() {
  return testsupport::built_program("xlib/kolv");
}

std::string mkolv() {
  return testsupport::built_program("sheet-editor/kolv");
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

class XKolv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    root_ = dir_.path() + "/root";
    std::filesystem::create_directories(root_ + "/kolv");
  }

  testsupport::RunResult start(const std::string& program, const std::string& cwd,
                               const std::vector<std::string>& args, int timeout = 120) {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = root_;
    o.env["TMPDIR"] = cwd;
    o.env["PATH"] = testsupport::path_with(
        {fixtures + "/bin", testsupport::fixture_bin_dir(),
         std::filesystem::path(testsupport::built_program("netlisters/pevrank"))
             .parent_path()
             .string()});
    o.cwd = cwd;
    o.timeout_seconds = timeout;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
  }

  // The driver script of a run: waits for kolv's window to be shown, keeps
  // its id and geometry in W, WW, WH, then runs `body` (xdotool lines). The
  // program takes the driver's keys and clicks in the order they were sent;
  // a step that needs more than that waits (wait_in) for a line the program
  // writes.
  std::string driver(const std::string& name, const std::string& body) {
    const std::string path = dir_.file(name);
    write_file(path,
               "W=$(xdotool search --sync --onlyvisible --name '^kolv  ' | head -1)\n"
               "eval $(xdotool getwindowgeometry --shell $W)\n"
               "WW=$WIDTH; WH=$HEIGHT\n"
               // Waits (a minute at most) for a text in a file.
               "wait_in() { i=0; while ! grep -qF -- \"$2\" \"$1\"; do i=$((i+1));"
               " [ $i -gt 1200 ] && return 1; sleep 0.05; done; }\n" +
                   body);
    return path;
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"xkolv-test"};
  std::string root_;
};

// ---------------------------------------------------------------------------
// The same command files on both flavours.

struct SameCase {
  const char* name;
  // Prepares the run folder (both flavours get one each) and answers the
  // sheet directory (relative) and the command file's text.
  std::string sheet;
  std::string commands;
  bool copy_examples;
  bool netlist;                   // spice3file present: SAVe runs pevrank in both flavours
  const char* summary = nullptr;  // the closing summary's counts, when checked
  const char* listed = nullptr;   // a text the object listing must hold
  bool plotted = false;           // the commands write turned.plt and upright.plt
};

std::ostream& operator<<(std::ostream& o, const SameCase& c) {
  return o << c.name;
}

class XKolvSame : public XKolv, public ::testing::WithParamInterface<SameCase> {};

TEST_P(XKolvSame, SameSheetAndNetlistAsTheMotifKolv) {
  const SameCase& c = GetParam();
  std::string out[2];
  std::string lists[2];
  std::string nets[2];
  std::string plots[2][2];
  const std::string programs[2] = {mkolv(), xkolv()};
  for (int k = 0; k < 2; ++k) {
    const std::string run_dir = dir_.path() + (k == 0 ? "/motif" : "/xlib");
    std::filesystem::create_directories(run_dir);
    if (c.copy_examples)
      std::filesystem::copy(examples + "/netlist", run_dir,
                            std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(run_dir + "/" + c.sheet);
    if (c.netlist) write_file(run_dir + "/" + c.sheet + "/spice3file", "");
    std::filesystem::copy(fixtures + "/and2", run_dir + "/and2",
                          std::filesystem::copy_options::recursive);
    write_file(run_dir + "/cmds.cmd", c.commands);
    auto r = start(programs[k], run_dir, {c.sheet, "cmds.cmd"});
    if (k == 1) {
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      EXPECT_EQ(r.signal, 0);
    }
    if (c.summary != nullptr) {
      EXPECT_NE(r.out.find(std::string(" -- KOLV  Execution complete...") + c.summary),
                std::string::npos)
          << r.out;
    }
    out[k] = r.out;
    lists[k] = replace_all(read_file(run_dir + "/" + c.sheet + "/list_obj_file"), run_dir, "@");
    // Both flavours hand the netlister the sheet directory as it was given.
    nets[k] = read_file(run_dir + "/" + c.sheet + "/spice3file");
    plots[k][0] = read_file(run_dir + "/turned.plt");
    plots[k][1] = read_file(run_dir + "/upright.plt");
  }
  ASSERT_FALSE(lists[0].empty()) << out[0];
  if (c.listed != nullptr) {
    EXPECT_NE(lists[0].find(c.listed), std::string::npos) << lists[0];
  }
  EXPECT_EQ(lists[1], lists[0]) << out[1];
  if (c.netlist) {
    EXPECT_NE(nets[0].find("End of Netlist"), std::string::npos) << nets[0];
    EXPECT_EQ(nets[1], nets[0]);
  }
  // Plot files named by PLOt: byte for byte the same from both flavours.
  for (int p = 0; p < 2; ++p) EXPECT_TRUE(plots[1][p] == plots[0][p]) << c.name << " plot " << p;
  if (c.plotted) {
    EXPECT_EQ(plots[0][0].rfind("\x1b"
                                "E\n\x1b%0B\nIN;\nRO90;\n",
                                0),
              0u)
        << plots[0][0];
    EXPECT_EQ(plots[0][1].rfind("\x1b"
                                "E\n\x1b%0B\nIN;\nIP0,0,7920,10920;\n",
                                0),
              0u);
    EXPECT_NE(plots[0][1].find("\nRA"), std::string::npos) << "no junction dot";
    EXPECT_NE(plots[0][1].find("\nPW 1.2;\n"), std::string::npos) << "no wide wire";
  }
}

const std::string wires =
    "TEMPlate NET 2\nNET STArt 1 1\nNET CONtinue 2 1\nNET CONtinue 2 2\nTEMPlate NET 1\n"
    "NET STArt 1.5 1\nNET CONtinue 1.5 0.5\nNET STArt 3 2\nNET CONtinue 3.5 2\n"
    "NET CONtinue 3.5 2.7\nUNDO\nREDO\n";

INSTANTIATE_TEST_SUITE_P(
    Files, XKolvSame,
    ::testing::Values(
        // The designer's flow on the example's top sheet (check, save with the
        // netlister, data dump), listed before the end.
        SameCase{"flow", "top", "CHEck SHEet\nSAVe\nGENerate DATa\nLIST OBJ\nQUIT\n", true, true},
        // Wires, junctions and undo on a new sheet, saved by BYE.
        SameCase{"wires", "fresh", wires + "CHEck SHEet\nSAVe\nLIST OBJ\nBYE\n", false, true},
        // Symbols placed, wired, selected by area, moved, turned, copied,
        // numbered and deleted.
        SameCase{"symbols", "placed",
                 "ACTivate SYMbol and2\nINStantiate SYMbol 1 1\nINStantiate SYMbol 2 1.5\n"
                 "NET STArt 1.5 1\nNET CONtinue 2 1\nNET CONtinue 2 0.5\n"
                 "SELect AREa INst Edit 0.5 0.5 1.6 1.6\nBASEpoint Edit 1 1\nMOVe 1 2\n"
                 "ROTate 180\nUNSelect ALl\nSELect AREa ALl Edit 1.5 1.2 3 2.5\n"
                 "BASEpoint Edit 2 1.5\nCOPy Edit 3 3\nNUMerotate INSTance\nUNSelect ALl\n"
                 "SELect AREa NEt Edit 1.9 0.4 2.1 1.1\nDELete\nUNSelect ALl\n"
                 "SELect AREa INst Edit 2.5 2.5 3.5 3.5\nFLIp Vert\nUNDO\nREDO\nLIST OBJ\nBYE\n",
                 false, false},
        // The sub-sheet of the example, with frame and property commands.
        SameCase{"amp", "amp",
                 "ADD FRAme 0.2 0.2 5 4\nOWNer Frame\nUNSelect ALl\n"
                 "SELect AREa FRame Edit 0.1 0.1 5.1 4.1\nADD PROperty TITLE amp 0.5 0.5\n"
                 "UNSelect ALl\nSELect AREa PRoperty Edit 0.4 0.4 0.8 0.6\n"
                 "CHAnge PROperty HEIght 3000\nCHEck SHEet\nSAVe\nLIST OBJ\nQUIT\n",
                 true, true, nullptr, " name  : \"TITLE\"\n"},
        // A placed symbol brought up to a new version of its file.
        SameCase{"update", "upd",
                 "ACTivate SYMbol and2\nINStantiate SYMbol 1 1\nNET STArt 0.5 1\n"
                 "NET CONtinue 1 1\nNET STArt 1.5 1.5\nNET CONtinue 2.5 1.5\n"
                 "SYSTem 'cp and2/symbol.tm_1 and2/symbol.tm_2; printf \"_2        \\n\" "
                 ">and2/symbol.tm'\n"
                 "SELect AREa INst Edit 0.5 0.5 1.6 1.6\nUPDate Symbol\nUPDate Clear\n"
                 "UNSelect ALl\nUPDate Symbol\nLIST OBJ\nBYE\n",
                 false, false},
        // Plots of turned and mirrored instances, a wide wire with a
        // junction and a frame, on the paper turned and upright.
        SameCase{"plots", "plotted",
                 "ACTivate SYMbol and2\nINStantiate SYMbol 1 1\nINStantiate SYMbol 2.5 1\n"
                 "INStantiate SYMbol 4 1\nUNSelect ALl\nSELect AREa INst Edit 2 0.5 3 1.5\n"
                 "BASEpoint Edit 2.5 1\nROTate 90\nFLIp V\nUNSelect ALl\n"
                 "SELect AREa INst Edit 3.5 0.5 4.5 1.5\nBASEpoint Edit 4 1\nROTate 270\n"
                 "UNSelect ALl\nTEMPlate NET 3\nNET STArt 0.5 2\nNET CONtinue 5 2\n"
                 "NET STArt 2 2\nNET CONtinue 2 2.5\nADD FRAme 0.2 0.2 5.5 3\nUNSelect ALl\n"
                 "PLOt Rotate turned.plt\nPLOt Norotate upright.plt\nLIST OBJ\nBYE\n",
                 false, false, nullptr, nullptr, true},
        // The closing summary counts the warnings of the last check (three
        // frames of the same name: two warnings).
        SameCase{"warnings", "framed",
                 "ADD FRAme 0.2 0.2 1 1\nADD FRAme 1.2 0.2 2 1\n"
                 "ADD FRAme 2.2 0.2 3 1\nCHEck SHEet\nLIST OBJ\nBYE\n",
                 false, false, "0 error, 2 warnings --"}),
    [](const ::testing::TestParamInfo<SameCase>& i) { return std::string(i.param.name); });

// A handle or an id naming an object that UNDO took back or DELete removed
// is refused in both flavours as one that names nothing (such a handle used
// to end the session on the fatal path, its work unsaved); the session goes
// on to SAVe and QUIT.
TEST_F(XKolv, DeletedObjectsAreRefusedByHandleAndId) {
  // The commands build instances 30, 46 and 74, the wire's net 62 and the
  // frame 68; UNDO takes back 74, then 68, then 62; DELete removes 46.
  const std::string cmds =
      "ACTivate SYMbol and2\nINStantiate SYMbol 1 1\nINStantiate SYMbol 2 1\n"
      "NET STArt 1 3\nNET CONtinue 2 3\nADD FRAme 4 3 5 4\nINStantiate SYMbol 3 1\n"
      "UNDO\nSELect OBJect Edit I_74\nSTAtus OBJect Edit 74\nSTAtus OBJect Edit 75\n"
      "UNDO\nSELect OBJect Edit F_68\nUNDO\nSELect OBJect Edit N_62\n"
      "UNSelect ALl\nSELect OBJect Edit I_46\nDELete\nSELect OBJect Edit I_46\n"
      "SELect OBJect Edit I_30\nSTAtus OBJect Edit 30\nLIST OBJ\nSAVe\nQUIT\n";
  const std::string handle = "# !! Error : 4th parameter incorrect ( handle Invalid) ? \n";
  const std::string id = "# !! Error :  4 th  parameter incorrect ( object handle Invalid ) ? \n";
  // Each refused command, once taken as a command and answered with its
  // refusal, in this order.
  const std::string answers[] = {
      "# SELect OBJect Edit I_74 \n" + handle,
      "# STAtus OBJect  \"Edit\"  \"74\" \n" + id,
      "# STAtus OBJect  \"Edit\"  \"75\" \n" + id,
      " UNDO\n",
      "# SELect OBJect Edit F_68 \n" + handle,
      " UNDO\n",
      "# SELect OBJect Edit N_62 \n" + handle,
      " DELete \n",
      "# SELect OBJect Edit I_46 \n" + handle,
      " SELect OBJect  Edit I_30 \n",
      "#  OBJect : Handle = 30 ;  type = instance \n STAtus OBJect  Edit 30 \n",
      " CHEck  SHEet \n SAVE \n",
      " QUIT  \n",
  };
  // The object listing's line of an object, and the type line after it.
  auto listed = [](const std::string& list, int obj) {
    char head[32];
    snprintf(head, sizeof head, "%11d%11d ", 1, obj);
    const size_t at = list.find(std::string("\n") + head);
    if (at == std::string::npos) return std::string();
    const size_t type = list.find('\n', at + 1) + 1;
    return list.substr(type, list.find('\n', type) - type);
  };
  const std::string programs[2] = {mkolv(), xkolv()};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "Motif" : "Xlib");
    const std::string run_dir = dir_.path() + (k == 0 ? "/motif" : "/xlib");
    std::filesystem::create_directories(run_dir + "/fresh");
    std::filesystem::copy(fixtures + "/and2", run_dir + "/and2",
                          std::filesystem::copy_options::recursive);
    write_file(run_dir + "/cmds.cmd", cmds);
    auto r = start(programs[k], run_dir, {"fresh", "cmds.cmd"});
    EXPECT_EQ(r.signal, k == 0 ? SIGKILL : 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" -- KOLV  Execution complete..."), std::string::npos) << r.out;
    const std::string j = read_file(run_dir + "/fresh/current_session");
    size_t at = j.find("\n UNDO\n");
    ASSERT_NE(at, std::string::npos) << j;
    for (const std::string& a : answers) {
      const size_t next = j.find(a, at);
      EXPECT_NE(next, std::string::npos) << "missing after byte " << at << ":\n" << a << j;
      if (next != std::string::npos) at = next + a.size();
    }
    EXPECT_TRUE(file_exists(run_dir + "/fresh/sheet.tm_1"));
    const std::string list = read_file(run_dir + "/fresh/list_obj_file");
    for (int obj : {74, 46})
      EXPECT_EQ(listed(list, obj), "   : object_type :        instance   : !!! deleted  ") << obj;
    EXPECT_EQ(listed(list, 68), "   : object_type :           frame   : !!! deleted  ");
    EXPECT_EQ(listed(list, 62), "   : object_type :             net   : !!! deleted  ");
    EXPECT_EQ(listed(list, 30), "   : object_type :        instance");
  }
}

// ---------------------------------------------------------------------------
// Start-up and shut-down.

TEST_F(XKolv, NewSheetStartUpFileWithByeSavesAndExitsNormally) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  // The window is named by the sheet directory exactly as it was given.
  write_file(dir_.file("start.cmd"),
             "SYSTem 'xdotool search --name \"^kolv  $ARG1$\" >window_found'\n"
             "HARDCOPY $ARG2\nBYE\nHARDCOPY never\n");
  auto r = start(xkolv(), dir_.path(), {"sheet", "start.cmd", "sheet", "a", "b"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(read_file(dir_.file("window_found")).empty()) << "window named kolv, 2 blanks, path";
  EXPECT_TRUE(file_exists(sheet + "/sheet.tm_1"));
  const std::string j = read_file(sheet + "/current_session");
  EXPECT_NE(j.find("# KOLV version 2.03"), std::string::npos) << j;
  EXPECT_NE(j.find(" HARDcopy a \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" BYE \n"), std::string::npos) << j;
  EXPECT_EQ(j.find("never"), std::string::npos) << j;
  EXPECT_NE(r.out.find("######    KOLV   version 2.03   22 mar 2004    ###### "),
            std::string::npos);
  EXPECT_NE(r.out.find(" -- KOLV  Execution complete...0 error, 0 warning --"), std::string::npos)
      << r.out;
}

TEST_F(XKolv, QuitWritesNothingAndKeysFileRunsBeforeTheSheet) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  write_file(root_ + "/kolv/init_key", "DEFine KEY F5 'GRID OFF' ; HARDCOPY '$ARG1' \n");
  write_file(dir_.file("q.cmd"), "STAtus KEY f5\nSTAtus KEY cntl_y\nQUIT\n");
  auto r = start(xkolv(), dir_.path(), {"sheet", "q.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(file_exists(sheet + "/sheet.tm_1"));
  const std::string j = read_file(sheet + "/current_session");
  EXPECT_NE(j.find("# KEY : f5 GRID OFF"), std::string::npos) << j;
  EXPECT_NE(j.find("# KEY : cntl_y BYE"), std::string::npos) << j;
  EXPECT_NE(j.find(" QUIT  \n"), std::string::npos) << j;
}

// SAVe writes the version at once and goes on; the netlister runs only when
// the sheet directory already holds a netlist, and then the reload requests
// go to the simulator's pipe (reported when nobody listens).
TEST_F(XKolv, SaveRunsTheNetlisterOnlyOnAnExistingNetlist) {
  const std::string bare = dir_.path() + "/bare";
  const std::string netted = dir_.path() + "/netted";
  std::filesystem::create_directories(bare);
  std::filesystem::create_directories(netted);
  write_file(netted + "/spice3file", "");
  write_file(dir_.file("s.cmd"), "SAVe\nNET STArt 1 1\nNET CONtinue 2 1\nSAVe\nQUIT\n");
  auto r = start(xkolv(), dir_.path(), {"bare", "s.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // Each save writes one more version (1 and 2 for a new sheet); QUIT
  // writes nothing more.
  EXPECT_TRUE(file_exists(bare + "/sheet.tm_1"));
  EXPECT_TRUE(file_exists(bare + "/sheet.tm_2"));
  EXPECT_FALSE(file_exists(bare + "/sheet.tm_3"));
  EXPECT_FALSE(file_exists(bare + "/spice3file"));
  EXPECT_EQ(read_file(bare + "/current_session").find("Spice is not ready"), std::string::npos);

  r = start(xkolv(), dir_.path(), {"netted", "s.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(read_file(netted + "/spice3file").find("End of Netlist"), std::string::npos);
  const std::string j = read_file(netted + "/current_session");
  EXPECT_EQ(count(j, "# !! Sorry Spice is not ready ... "), 4u) << j;

  // A named pipe at the netlist's name: SAVe looks at it without waiting
  // for a writer and writes its version; the netlister refuses the pipe.
  const std::string piped = dir_.path() + "/piped";
  std::filesystem::create_directories(piped);
  ASSERT_TRUE(testsupport::plant_obstacle(piped + "/spice3file", "named pipe", "", ""));
  write_file(dir_.file("p.cmd"), "SAVe\nQUIT\n");
  r = start(xkolv(), dir_.path(), {"piped", "p.cmd"}, 60);
  EXPECT_FALSE(r.timed_out) << r.out;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(file_exists(piped + "/sheet.tm_1"));
  EXPECT_NE(read_file(piped + "/current_session")
                .find(" SAVE \n# !! SAVE : the netlister pevrank failed, no request sent to SPICE"),
            std::string::npos)
      << read_file(piped + "/current_session");
}

// A symbol file without a symbol (its primary object 0) read into the slot
// that the context shows, by a refused UPDate or ACTivate SYMbol: the context
// shows the edited sheet again, so that drawing it (the end of UPDate, VIEw
// ALl Context) goes on in both flavours and the session ends with its save.
TEST_F(XKolv, SymbolFileWithoutSymbolLeavesTheContextDrawable) {
  for (const std::string& program : {xkolv(), mkolv()}) {
    SCOPED_TRACE(program);
    const std::string run_dir = dir_.path() + (program == xkolv() ? "/xlib" : "/motif");
    std::filesystem::create_directories(run_dir + "/sheet");
    std::filesystem::create_directories(run_dir + "/lib");
    for (const char* name : {"b", "f", "empty"})
      std::filesystem::copy(fixtures + "/and2", run_dir + "/lib/" + name,
                            std::filesystem::copy_options::recursive);
    // The header's primary object id, big-endian at byte 16.
    std::string data = read_file(run_dir + "/lib/empty/symbol.tm_1");
    ASSERT_GT(data.size(), 18u);
    data[16] = data[17] = '\0';
    write_file(run_dir + "/lib/empty/symbol.tm_1", data);
    write_file(
        run_dir + "/u.cmd",
        "ACTivate SYMbol lib/b\nINStantiate SYMbol 1 1\n"
        "ACTivate SYMbol lib/f\nINStantiate SYMbol 3 1\n"
        "SYSTem 'cp lib/b/symbol.tm_1 lib/b/symbol.tm_2; "
        "cp lib/empty/symbol.tm_1 lib/f/symbol.tm_2; "
        "printf \"_2        \\n\" >lib/b/symbol.tm; printf \"_2        \\n\" >lib/f/symbol.tm'\n"
        "SELect AREa INst Edit 0.5 0.5 3.6 1.6\nUPDate Symbol\nVIEw ALl Context\n"
        "ACTivate SYMbol lib/b\nACTivate SYMbol lib/empty\nVIEw ALl Context\nBYE\n");
    auto r = start(program, run_dir, {"sheet", "u.cmd"});
    // The Motif flavour ends its process group at the end.
    if (program == xkolv()) {
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      EXPECT_EQ(r.signal, 0);
    }
    EXPECT_EQ(r.out.find("error in tm_package"), std::string::npos) << r.out;
    EXPECT_TRUE(file_exists(run_dir + "/sheet/sheet.tm_1")) << r.out;
    const std::string j = read_file(run_dir + "/sheet/current_session");
    EXPECT_NE(
        j.find("\"lib/f/symbol.tm_1\"  \n# !! Error : object not found in loaded symbol ? \n"),
        std::string::npos)
        << j;
    EXPECT_NE(j.find("# !! Error : No Symbol Available ? : \"lib/empty\" \n"), std::string::npos)
        << j;
    EXPECT_EQ(count(j, " VIEw ALL Context \n"), 2u) << j;
  }
}

// A directory that is no directory, and a debug log that cannot be opened,
// end the program with a failure status.
TEST_F(XKolv, EarlyFailuresExitNonZero) {
  write_file(dir_.file("plain"), "x");
  auto r = start(xkolv(), dir_.path(), {"plain"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("is not a  directory"), std::string::npos) << r.out;

  const std::string sheet = dir_.path() + "/blocked";
  std::filesystem::create_directories(sheet + "/debug_kolv");
  r = start(xkolv(), dir_.path(), {"blocked"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("impossible to open debugfile_name"), std::string::npos) << r.out;
  EXPECT_FALSE(file_exists(sheet + "/current_session"));
}

// The forms of the inline commands in this flavour: a refused word count of
// ASSIgn or SYSTem is also an unknown command; a "$VAR" word with its digit
// but of another form makes ASSIgn do nothing (the line goes on) and READln
// store nothing with its echo; the other bad forms are refused. A "!" line
// logs its start with the text in double quotes and a blank.
TEST_F(XKolv, AssignReadlnAndSystemForms) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  struct Row {
    const char* line;
    const char* journal;  // what follows the journalled line
  };
  const Row rows[] = {
      {"ASSI a b c d",
       "# ASSIgn a b c d \n# !! Error : parameter number invalid ? \n"
       "#  !!! Unknown Command  ?? \n# \"ASSI a b c d\" \n"},
      {"SYST a b",
       "# SYSTem a b \n# !! Error : parameter number invalid ? \n"
       "#  !!! Unknown Command  ?? \n# \"SYST a b\" \n"},
      {"ASSI $VAR2x y ; ASSI $VAR4 four", " ASSIgn $VAR4 four \n"},
      {"ASSI $VAR2xyz y", "# \""},
      {"ASSI $VARx y ; ASSI $VAR5 never",
       "# ASSIgn $VARx y \n# !! Error :  2nd parameter incorrect ? \n"},
      {"ASSI $VAR0 y", "# ASSIgn $VAR0 y \n# !! Error :  2nd parameter incorrect ? \n"},
      {"READ $VAR6x Name Blue", " READln $VAR6x Name Blue \n"},
      {"READ $VAR612 Name Blue", " READln $VAR612 Name Blue \n"},
      {"READ $VAR31 Name Blue",
       "# READln $VAR31 Name Blue \n# !! Error :  2nd parameter incorrect ? \n"},
      {"READ $VAR0 Name Blue",
       "# READln $VAR0 Name Blue \n# !! Error :  2nd parameter incorrect ? \n"},
      {"READ $VARx Name Blue",
       "# READln $VARx Name Blue \n# !! Error :  2nd parameter incorrect ? \n"},
      {"READ $var07 Name Blue", " READln $var07 Name Blue \n"},
      {"SYST 'echo [$VAR4][$VAR5][$VAR6][$VAR7] >vars'",
       " SYSTem 'echo [four][][][Blue] >vars' \n"},
  };
  std::string cmds;
  for (const Row& r : rows) cmds += std::string(r.line) + "\n";
  write_file(dir_.file("f.cmd"), cmds + "!true\nQUIT\n");
  auto r = start(xkolv(), dir_.path(), {"sheet", "f.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(sheet + "/current_session");
  for (const Row& row : rows)
    EXPECT_NE(j.find("# \"" + std::string(row.line) + "\" \n" + row.journal), std::string::npos)
        << row.line << "\n"
        << j;
  EXPECT_EQ(read_file(dir_.file("vars")), "[four][][][Blue]\n");
  EXPECT_NE(read_file(sheet + "/debug_kolv").find("#  kv_exec_cmd : START : \"true\" \n"),
            std::string::npos);
}

// A ";" inside a single-quoted word stays in it, so a name is used whole; a
// double quote inside a command protects nothing, as in the Motif flavour; a
// command that opens with a quote runs to its closing quote, ";" included,
// and ends there (an unclosed one without its trailing blanks); references
// are looked for up to the end of the command as each replacement makes it
// longer.
TEST_F(XKolv, QuotedSemicolonsStayInTheWordAndReferencesBehindALongValue) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  struct Row {
    const char* line;
    std::string journal;  // what follows the journalled line
  };
  const Row rows[] = {
      {"HARDCOPY 'c;d'", " HARDcopy 'c;d' \n"},
      {"HARDCOPY \"s;t\"", " HARDcopy \"s \n#  !!! Unknown Command  ?? \n# \"t\"\" \n"},
      {"'HARDCOPY q;r'", "#  !!! Unknown Command  ?? \n# \"'HARDCOPY q;r'\" \n"},
      {"\"HARDCOPY w;x\";HARDCOPY y",
       "#  !!! Unknown Command  ?? \n# \"\"HARDCOPY w;x\"\" \n HARDcopy y \n"},
      {"\"HARDCOPY open;   ", "#  !!! Unknown Command  ?? \n# \"\"HARDCOPY open;\" \n# \""},
      {"HARDCOPY u ; HARDCOPY v", " HARDcopy u \n HARDcopy v \n"},
      {"HARDCOPY $ARG1$ARG2", " HARDcopy " + forty + "two \n"},
      {"SEND $ARG1 $ARG2", "# Send Data to SPICE : \n"},
      {"ASSI $VAR1 x$ARG1$ARG2", " ASSIgn $VAR1 x" + forty + "two \n"},
  };
  std::string cmds;
  for (const Row& r : rows) cmds += std::string(r.line) + "\n";
  write_file(dir_.file("l.cmd"), cmds + "QUIT\n");
  auto r = start(xkolv(), dir_.path(), {"sheet", "l.cmd", forty, "two"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(sheet + "/current_session");
  for (const Row& row : rows)
    EXPECT_NE(j.find("# \"" + std::string(row.line) + "\" \n" + row.journal), std::string::npos)
        << row.line << "\n"
        << j;
  EXPECT_NE(j.find(" SENd " + forty + " two \n"), std::string::npos) << j;
}

// ---------------------------------------------------------------------------
// Menus.

TEST_F(XKolv, MenuDefinitionCommandsAndTheBuiltInTree) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  write_file(dir_.file("m.cmd"),
             "$PMENU " + dir_.file("builtin.menu") +
                 "\n"
                 "STAtus MENu 3 3 2\n"
                 "DEFine MENu Item \"Edit\" 2\n"
                 "DEFine MENu Action \"Save\" \"SAVe\" 2 1\n"
                 "STAtus MENu 2\nSTAtus MENu 2 1\n"
                 "DEFine MENu Item Plain 9\nSTAtus MENu 9\n"
                 "DEFine MENu Item \"twenty characters xx\" 10\n"
                 "DEFine MENu Item \"twenty characters xx\" 10 1\nSTAtus MENu 10 1\n"
                 // Cut before the character that does not fit whole.
                 "DEFine MENu Item \"seventeen chars xé\" 10 2\nSTAtus MENu 10 2\n"
                 "DEFine MENu Action \"X\" \"Y\" 13\n"
                 "DEFine MENu Action \"X\" \"Y\" 1 1 1 1 1\n"
                 "DEFine MENu Zoom a 1\nDEFine MENu Icon 1\n"
                 "STAtus MENu 3 1 12\nSTAtus MENu 0\n"
                 "QUIT\n");
  auto r = start(xkolv(), dir_.path(), {"sheet", "m.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(sheet + "/current_session");
  // The built-in entry that sets net width 2 runs a command TEMPlate NET accepts.
  EXPECT_NE(j.find(" STAtus MENu 3 3 2 \n# text : \"WIDTH 2 \" \n# cmd : \" template net 2 \" "),
            std::string::npos)
      << j;
  EXPECT_NE(j.find(" DEFine MENu Item \"Edit\" 2 \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" STAtus MENu 2 \n# text : \"Edit \" \n#"), std::string::npos) << j;
  EXPECT_NE(j.find(" STAtus MENu 2 1 \n# text : \"Save \" \n# cmd : \"SAVe \" "), std::string::npos)
      << j;
  EXPECT_NE(j.find(" STAtus MENu 9 \n# text : \"Plain\" \n#"), std::string::npos) << j;
  EXPECT_NE(j.find("# !! Error : string size Invalid ? (>18) "), std::string::npos) << j;
  EXPECT_NE(j.find(" STAtus MENu 10 1 \n# text : \"twenty characters \" \n"), std::string::npos)
      << j;
  EXPECT_NE(j.find(" STAtus MENu 10 2 \n# text : \"seventeen chars x\" \n"), std::string::npos)
      << j;
  EXPECT_NE(j.find("# DEFine MENu Action \"X\" \"Y\" 13 \n# !! Error : Invalid parameter  6 ? "),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("# DEFine MENu Action\"X\" \"Y\" 1 1 1 1 1 \n# !! Error : parameter number "
                   "invalid ? "),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("# !! Error : invalid parameter 3 (should begin by I or A) ? "),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("# DEFine MENu Item1 \n# !! Error : parameter number invalid ? "),
            std::string::npos)
      << j;
  EXPECT_NE(j.find(" STAtus MENu 3 1 12 \n# text : \"\" \n#"), std::string::npos) << j;
  EXPECT_NE(j.find("# STAtus MENu 0 \n# !! Error : Invalid parameter  3 ? "), std::string::npos)
      << j;
  const std::string menu = read_file(dir_.file("builtin.menu"));
  EXPECT_NE(menu.find("template page 10 6"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("template net width"), std::string::npos);
  EXPECT_NE(menu.find("Mextram"), std::string::npos);
}

// Button 2 pops up the level-1 menu, moving down its lines highlights them,
// releasing the button runs the entry under the pointer.
TEST_F(XKolv, PopUpMenuRunsTheEntryUnderThePointer) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  write_file(root_ + "/kolv/init_menu",
             "1 'First' 'HARDCOPY first'\n"
             "1 'Second' 'HARDCOPY second'\n"
             "1 'Third' 'HARDCOPY third'\n");
  const std::string drive =
      driver("menu.sh",
             // The menu opens at (50, 50) of 1024 x 768 of the window, its lines
             // about 31 pixels high; the pointer jumps straight onto the second
             // line (a motion outside the menu would take it away).
             "MX=$((WW * 50 / 1024 + 20)); MY=$((WH * 50 / 768))\n"
             "xdotool mousemove --window $W $((WW / 2)) $((WH / 3))\n"
             "xdotool mousedown 2; wait_in sheet/current_session '\"$DM1 \"'\n"
             "xdotool mousemove --window $W $MX $((MY + 50))\n"
             "wait_in sheet/debug_kolv 'menu level 1 line 2 '\n"
             "xdotool mouseup 2; wait_in sheet/current_session 'HARDCOPY second'\n"
             "xdotool key ctrl+d\n");
  write_file(dir_.file("d.cmd"), "SYSTem 'sh " + drive + " >/dev/null 2>&1 &'\n");
  auto r = start(xkolv(), dir_.path(), {"sheet", "d.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(sheet + "/current_session");
  EXPECT_NE(j.find("# \"HARDCOPY second\""), std::string::npos) << j;
  EXPECT_EQ(j.find("HARDCOPY first"), std::string::npos) << j;
  EXPECT_NE(j.find(" QUIT  \n"), std::string::npos) << j;
}

// ---------------------------------------------------------------------------
// Typing, READln, Ctrl+A.

TEST_F(XKolv, TypingReadlnAndControlKeys) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  // The command viewport runs along the bottom left of the window.
  const std::string drive = driver("type.sh",
                                   "CX=$((WW * 30 / 100)); CY=$((WH * 975 / 1000))\n"
                                   "xdotool mousemove --window $W $CX $CY\n"
                                   "xdotool type --delay 60 ' Blue'\n"
                                   "xdotool key Return\n"
                                   "xdotool type --delay 60 'GRID OFF'\n"
                                   "xdotool key Return\n"
                                   "xdotool type --delay 60 'MOVE'\n"
                                   "xdotool key Escape\n"
                                   "xdotool key Return\n"
                                   "xdotool key ctrl+c\n");
  write_file(dir_.file("t.cmd"), "SYSTem 'sh " + drive +
                                     " >/dev/null 2>&1 &'\n"
                                     "READln $VAR3 Colour\n"
                                     "SYSTem 'echo $VAR3 >answer'\n");
  auto r = start(xkolv(), dir_.path(), {"sheet", "t.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir_.file("answer")), "Blue\n");
  const std::string j = read_file(sheet + "/current_session");
  EXPECT_NE(j.find(" READln $VAR3 Colour Blue \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# \"GRID OFF\""), std::string::npos) << j;
  EXPECT_EQ(j.find("MOVE"), std::string::npos) << j;  // Escape emptied the line
  EXPECT_NE(j.find("# GHOST OFf "), std::string::npos) << j;
  EXPECT_NE(j.find(" BYE \n"), std::string::npos) << j;
  EXPECT_TRUE(file_exists(sheet + "/sheet.tm_1"));
}

// A co-process's PAUSE waits for a press; a Ctrl+A typed while the
// co-process is silent ends it without waiting for it: it would stay silent
// longer than the run may last, and the lines after it in the command file
// still run.
TEST_F(XKolv, ControlAEndsACoProcessWithoutWaitingForIt) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  write_file(dir_.file("slow.sh"),
             "#!/bin/sh\necho 'HARDCOPY one'\necho PAUSE\necho 'HARDCOPY two'\nsleep 2\n"
             "echo 'HARDCOPY three'\nsleep 600\necho 'HARDCOPY four'\n",
             true);
  const std::string drive = driver("ctrla.sh",
                                   "J=sheet/current_session\n"
                                   "xdotool mousemove --window $W $((WW / 2)) $((WH / 3))\n"
                                   "wait_in $J 'HARDCOPY one'; xdotool click 1\n"
                                   "wait_in $J 'HARDCOPY three'; xdotool key ctrl+a\n"
                                   "wait_in $J 'HARDCOPY after'; xdotool key ctrl+d\n");
  write_file(dir_.file("c.cmd"), "SYSTem 'sh " + drive + " >/dev/null 2>&1 &'\n!" +
                                     dir_.file("slow.sh") + "\nHARDCOPY after\n");
  auto r = start(xkolv(), dir_.path(), {"sheet", "c.cmd"});
  EXPECT_FALSE(r.timed_out) << "the co-process was waited for";
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(sheet + "/current_session");
  EXPECT_NE(j.find("HARDCOPY one"), std::string::npos) << j;
  EXPECT_NE(j.find("HARDCOPY two"), std::string::npos) << j;
  EXPECT_EQ(j.find("HARDCOPY four"), std::string::npos) << j;
  EXPECT_NE(j.find("# End of Exec "), std::string::npos) << j;
  EXPECT_NE(j.find("HARDCOPY after"), std::string::npos) << j;
  EXPECT_LT(j.find("# End of Exec "), j.find("HARDCOPY after"));
}

// A Ctrl+A typed while a command file runs stops the file before its next
// line; also the start-up file, which runs before the event loop takes any
// event (the press arrives behind the window's first events and the
// pointer's move). The file holds on a SYSTem line until the press has been
// sent (xdotool ends only once the server has taken it), so the press is
// waiting whatever the machine's load, with thousands of lines still to run.
TEST_F(XKolv, ControlAStopsTheRunningCommandFile) {
  const std::string sheet = dir_.path() + "/sheet";
  std::filesystem::create_directories(sheet);
  constexpr int before = 200;
  constexpr int after = 20000;
  const std::string drive = driver("ctrla.sh",
                                   "J=sheet/current_session\n"
                                   "wait_in held yes\n"
                                   "xdotool mousemove --window $W $((WW / 2)) $((WH / 3))\n"
                                   "xdotool key ctrl+a\n"
                                   "echo yes >pressed\n"
                                   "wait_in $J '# End of DO'\n"
                                   "xdotool key ctrl+d\n");
  write_file(dir_.file("hold.sh"),
             "echo yes >held\ni=0\n"
             "while ! grep -q yes pressed 2>/dev/null && [ $i -lt 1200 ]; do"
             " sleep 0.05; i=$((i+1)); done\n");
  std::string cmds = "SYSTem 'sh " + drive + " >/dev/null 2>&1 &'\n";
  for (int i = 0; i < before; ++i) cmds += "ASSIgn $VAR1 x\n";
  cmds += "SYSTem 'sh hold.sh'\n";
  for (int i = 0; i < after; ++i) cmds += "ASSIgn $VAR1 x\n";
  write_file(dir_.file("long.cmd"), cmds);
  auto r = start(xkolv(), dir_.path(), {"sheet", "long.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(sheet + "/current_session");
  const size_t ran = count(j, "\n ASSIgn $VAR1 x \n");
  EXPECT_GE(ran, static_cast<size_t>(before));
  EXPECT_LT(ran, static_cast<size_t>(before + after));
  EXPECT_NE(j.find("# End of DO"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Viewports: zoom and the context viewport, checked by the journal and a
// picture of the window reviewed once.

TEST_F(XKolv, ZoomAndContextViewportPicture) {
  const std::string run_dir = dir_.path() + "/run";
  std::filesystem::create_directories(run_dir + "/sheet");
  std::filesystem::copy(examples + "/netlist/amp", run_dir + "/amp",
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy(fixtures + "/and2", run_dir + "/and2",
                        std::filesystem::copy_options::recursive);
  const std::string png = run_dir + "/window.png";
  // The picture is taken by a co-process once everything before it is
  // drawn: the program synchronises with the server before it starts the
  // co-process and again before it lists the co-process's line; the
  // co-process waits for that line in the journal, then until kolv sleeps
  // waiting for its output (the line's drawing sent to the server).
  write_file(run_dir + "/capture.sh",
             "i=0; until grep -qF '# sh capture.sh ' sheet/current_session || [ $i -gt 1200 ];"
             " do sleep 0.05; i=$((i+1)); done\n"
             "p=$PPID; while [ $p -gt 1 ] && [ \"$(cut -d' ' -f2 /proc/$p/stat)\" != '(kolv)' ];"
             " do p=$(cut -d' ' -f4 /proc/$p/stat); done\n"
             "i=0; until [ \"$(cut -d' ' -f3 /proc/$p/stat)\" = S ] || [ $i -gt 1200 ];"
             " do sleep 0.05; i=$((i+1)); done\n"
             "W=$(xdotool search --name '^kolv  ' | head -1); import -window $W window.png\n");
  write_file(run_dir + "/z.cmd",
             "ACTivate SYMbol and2\nINStantiate SYMbol 1 1\nINStantiate SYMbol 2 1.5\n"
             "NET STArt 1.5 1\nNET CONtinue 2 1\nNET CONtinue 2 2\nVIEw SHEet amp\nPOP\n"
             "POP\nPOP\nMARK Edit 1 1\nMARK RECTangle Edit 2 2\nVIEw ARea Edit 0.5 0.5 3 2.5\n"
             "!sh capture.sh\nQUIT\n");
  auto r = start(xkolv(), run_dir, {"sheet", "z.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(run_dir + "/sheet/current_session");
  EXPECT_NE(j.find(" VIEw AREa  Edit 0.50 0.50 3.00 2.50 "), std::string::npos) << j;
  EXPECT_NE(j.find(" ACTivate SYMbol and2 "), std::string::npos) << j;
  EXPECT_NE(j.find(" VIEw SHEet amp "), std::string::npos) << j;
  // viewed sheet -> edited sheet -> activated symbol -> viewed sheet
  EXPECT_EQ(count(j, " POP \n"), 3u) << j;
  EXPECT_NE(j.find(" MARK RECtangle Edit "), std::string::npos) << j;
  ASSERT_TRUE(file_exists(png));
  // The picture's pixels against the reviewed golden (its pixel signature).
  testsupport::RunOptions o;
  auto sig = testsupport::run({"identify", "-format", "%#", png}, o);
  const std::string golden = std::string(KV_GOLDEN) + "/xlib_zoom.png";
  if (testsupport::update_goldens()) {
    std::filesystem::copy_file(png, golden, std::filesystem::copy_options::overwrite_existing);
  } else {
    auto want = testsupport::run({"identify", "-format", "%#", golden}, o);
    EXPECT_EQ(sig.out, want.out) << "window picture differs from golden/xlib_zoom.png";
    if (sig.out != want.out)
      std::filesystem::copy_file(png, testsupport::golden_actual_path("xlib_zoom.png"),
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

// A page near the limits of the range is shown whole: a sheet of such a page
// saved by the Motif flavour opens in this one, is fitted by VIEw ALl, panned
// both ways to and past the end of the range, and saved again; a page made
// larger in the session is fitted as well.
TEST_F(XKolv, APageNearTheLimitsOfTheRangeIsShownPannedAndSaved) {
  const std::string run_dir = dir_.path() + "/run";
  std::filesystem::create_directories(run_dir + "/big");
  write_file(run_dir + "/make.cmd", "TEMPlate PAGe 21474 21474\nBYE\n");
  start(mkolv(), run_dir, {"big", "make.cmd"});
  ASSERT_TRUE(file_exists(run_dir + "/big/sheet.tm_1"));
  std::string pans;
  for (int k = 0; k < 3; ++k) pans += "$VPTL80\n$VPTU80\n";
  write_file(run_dir + "/view.cmd", "VIEw ALl Edit\n" + pans +
                                        "$VPTR80\n$VPTD80\nVIEw ALl Edit\n"
                                        "TEMPlate PAGe 15000 15000\nVIEw ALl Edit\nBYE\n");
  auto r = start(xkolv(), run_dir, {"big", "view.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out.find("error in tm_package"), std::string::npos) << r.out;
  EXPECT_TRUE(file_exists(run_dir + "/big/sheet.tm_2")) << r.out;
  const std::string j = read_file(run_dir + "/big/current_session");
  EXPECT_EQ(count(j, " VIEw ALL Edit \n"), 3u) << j;
  EXPECT_NE(j.find(" TEMPlate PAGe 15000.00 15000.00 \n"), std::string::npos) << j;
  EXPECT_NE(j.find(" BYE \n"), std::string::npos) << j;
}

// NET CONtinue draws the net it extends into the edit viewport and, while the
// context viewport shows the edited sheet, into the context viewport too,
// wherever the pointer is: both viewports change between the pictures taken
// just before and just after it.
TEST_F(XKolv, NetContinueDrawsInTheEditAndContextViewports) {
  const std::string run_dir = dir_.path() + "/run";
  std::filesystem::create_directories(run_dir + "/sheet");
  std::filesystem::copy(examples + "/netlist/amp", run_dir + "/amp",
                        std::filesystem::copy_options::recursive);
  // The program synchronises with the server before it starts a co-process:
  // the pictures show everything drawn before.
  write_file(run_dir + "/capture.sh",
             "W=$(xdotool search --name '^kolv  ' | head -1); import -window $W \"$1\"\n");
  write_file(run_dir + "/n.cmd",
             "NET STArt 1 1\nNET CONtinue 2 1\nVIEw SHEet amp\nPOP\nGHOst ON\n"
             "NET STArt 1 2\n!sh capture.sh before.png\nNET CONtinue 3 2\n"
             "!sh capture.sh after.png\nQUIT\n");
  auto r = start(xkolv(), run_dir, {"sheet", "n.cmd"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string j = read_file(run_dir + "/sheet/current_session");
  EXPECT_NE(j.find(" NET CONtinue 3.00 2.00 "), std::string::npos) << j;
  EXPECT_NE(j.find(" GHOst ON "), std::string::npos) << j;
  // The debug log shows each continued point as the echo does.
  EXPECT_NE(read_file(run_dir + "/sheet/debug_kolv").find("# NET CONtinue 3.00 2.00 \n"),
            std::string::npos);
  ASSERT_TRUE(file_exists(run_dir + "/before.png"));
  ASSERT_TRUE(file_exists(run_dir + "/after.png"));
  testsupport::RunOptions o;
  auto size = testsupport::run({"identify", "-format", "%w %h", run_dir + "/before.png"}, o);
  int w = 0, h = 0;
  ASSERT_EQ(sscanf(size.out.c_str(), "%d %d", &w, &h), 2) << size.out;
  // The viewports' places in the window, in 1/100000 of its size.
  struct Box {
    const char* name;
    int x1, y1, x2, y2;
  };
  const Box boxes[2] = {{"edit", 400, 500, 99600, 74900}, {"context", 73700, 75400, 99600, 99500}};
  auto signature = [&](const std::string& png, const Box& b) {
    const int x = static_cast<int>(int64_t{w} * b.x1 / 100000) + 2;
    const int y = static_cast<int>(int64_t{h} * b.y1 / 100000) + 2;
    const int cw = static_cast<int>(int64_t{w} * (b.x2 - b.x1) / 100000) - 4;
    const int ch = static_cast<int>(int64_t{h} * (b.y2 - b.y1) / 100000) - 4;
    const std::string geo = std::to_string(cw) + "x" + std::to_string(ch) + "+" +
                            std::to_string(x) + "+" + std::to_string(y);
    return testsupport::run({"convert", png, "-crop", geo, "+repage", "-format", "%#", "info:"}, o)
        .out;
  };
  for (const Box& b : boxes) {
    const std::string before = signature(run_dir + "/before.png", b);
    ASSERT_FALSE(before.empty()) << b.name;
    EXPECT_NE(before, signature(run_dir + "/after.png", b))
        << "NET CONtinue left the " << b.name << " viewport as it was";
  }
}

}  // namespace
