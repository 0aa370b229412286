// The sheet editor as a user runs it: under a private Xvfb, in a session of
// its own, driven by command files, co-process stand-ins and xdotool. The
// journal current_session and the exit summary are compared with reviewed
// goldens (temporary paths masked); the saved sheet is read back with the
// toolkit's reader and by a fresh kolv.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "testsupport.h"
#include "tm_mod0.h"
#include "tm_shell.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

const std::string fixtures = KV_FIXTURES;

std::string kolv() {
  return testsupport::built_program("sheet-editor/kolv");
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// Compares with golden/NAME; a differing text is kept in golden-actual/ of
// the build tree for review; VELUMORA_UPDATE_GOLDENS=1 writes the golden
// instead (tests/support).
void expect_golden(const std::string& name, const std::string& actual) {
  testsupport::expect_golden(actual, std::string(KV_GOLDEN) + "/" + name);
}

class Kolv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    sheet_ = dir_.path() + "/sheet";
    root_ = dir_.path() + "/root";
    std::filesystem::create_directories(sheet_);
    std::filesystem::create_directories(root_ + "/kolv/help");
    write_file(root_ + "/kolv/help/list_commands",
               "MOVe  move the selection\nBYE   save and end\n");
    write_file(root_ + "/kolv/help/kv_1_MOVe", "MOVe [x y]\n");
  }

  testsupport::RunResult start(const std::vector<std::string>& args) {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = root_;
    o.env["PATH"] = testsupport::path_with({fixtures + "/bin", testsupport::fixture_bin_dir()});
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    std::vector<std::string> argv = {kolv()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
  }

  std::string masked(const std::string& text) const {
    std::string s = replace_all(text, fixtures, "@FIX@");
    s = replace_all(s, root_, "@ROOT@");
    s = replace_all(s, dir_.path(), "@DIR@");
    s = replace_all(s, kolv(), "@KOLV@");
    return s;
  }

  // The standard output without its date line.
  std::string summary(const std::string& out) const {
    std::string s;
    size_t p = 0;
    while (p < out.size()) {
      size_t e = out.find('\n', p);
      if (e == std::string::npos) e = out.size();
      const std::string line = out.substr(p, e - p);
      if (line.find(" date : ") == std::string::npos) s += line + "\n";
      p = e + 1;
    }
    return masked(s);
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-test"};
  std::string sheet_;
  std::string root_;
};

TEST_F(Kolv, StartUpFileJournalAndSummary) {
  write_file(root_ + "/kolv/init_key", "DEFine KEY F1 'CHECK SHEET'\n");
  // The command files run from the test's own folder under relative names,
  // so that the journal reads the same wherever the tree lies.
  for (const char* f : {"start.cmd", "nest.cmd"})
    write_file(dir_.file(f), read_file(fixtures + "/" + f));
  auto r = start({"sheet", "start.cmd", "a", "b", "."});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;  // the quit ends its whole process group
  expect_golden("start.journal", masked(read_file(sheet_ + "/current_session")));
  expect_golden("start.stdout", summary(r.out));
  // The command file's over-long line is cut: its tail never runs. The
  // co-process's over-long line runs command by command: its first command,
  // longer than 198 characters, is refused; the "!" command after it runs.
  EXPECT_FALSE(testsupport::file_exists(dir_.path() + "/never-made"));
  EXPECT_TRUE(testsupport::file_exists(dir_.path() + "/piece-ran"));
  EXPECT_TRUE(testsupport::file_exists(sheet_ + "/list_obj_file"));
  EXPECT_TRUE(testsupport::file_exists(sheet_ + "/sheet.tm_1"));

  // The saved sheet through the toolkit's reader: the skeleton of a new sheet.
  tm_init_nograph(status);
  tm_string_record_t d;
  tm_string_record_t t;
  tm_copy_const(sheet_.c_str(), &d);
  tm_copy_const("sheet", &t);
  tm_file_index_t slot = 0;
  STATUS_T st = {};
  tm_file_open(&d, &t, &slot, &st);
  ASSERT_EQ(st.all, 0);
  tm_file_gene_rec_t* h = nullptr;
  tm_ptrto_gene_file_buf(slot, &h, &st);
  EXPECT_EQ(h->U1.object_id_max, 8);
  EXPECT_EQ(h->U1.primary_object, 1);
  EXPECT_EQ(h->U1.dot_width, 1250);
  const INTEGER16 types[9] = {0, 1, 2, 27, 5, 18, 4, 6, 13};
  for (INTEGER16 id = 1; id <= 8; ++id) {
    tm_object_gene_rec_t* g = nullptr;
    tm_object_id_ptr(slot, id, &g, &st);
    EXPECT_EQ(g->object_type, types[id]) << "object " << id;
  }
  tm_object_grid_rec_t* grid = nullptr;
  tm_grid_info_ptr(slot, 3, &grid, &st);
  EXPECT_EQ(grid->opposite_pt.x, 800000);
  EXPECT_EQ(grid->opposite_pt.y, 600000);
  EXPECT_EQ(grid->step_point, 40000);
  EXPECT_EQ(grid->step_pin, 5000);
  EXPECT_TRUE(grid->grid_on);
  EXPECT_FALSE(grid->snap_on);

  // A fresh kolv reopens it and writes the next version.
  const std::string first_dump = read_file(sheet_ + "/list_obj_file");
  std::filesystem::remove(sheet_ + "/list_obj_file");
  auto r2 = start({"sheet", fixtures + "/reopen.cmd"});
  EXPECT_EQ(r2.signal, SIGKILL) << r2.out;
  EXPECT_EQ(read_file(sheet_ + "/list_obj_file"), first_dump);
  EXPECT_TRUE(testsupport::file_exists(sheet_ + "/sheet.tm_2"));
  expect_golden("skeleton.list_obj_file", masked(first_dump));
}

TEST_F(Kolv, KeysFromTheKeyboard) {
  const std::string keys = dir_.file("keys.sh");
  // Each step waits for its journal line. The release of a function key
  // drops the key events queued behind it (the editor's auto-repeat filter),
  // so the key after F2 waits for the line of F2's release binding, which
  // runs once the release has been taken.
  write_file(keys, testsupport::xwait_prelude() +
                       "J=sheet/current_session\n"
                       "W=$(xwait_window 'Sheet Editor KOLV')\n"
                       "xwait_lines $J '# End of DO'\n"
                       "xdotool mousemove --window $W 600 500\n"
                       "xdotool key F2; xwait_lines $J '# KEY : f2u'\n"
                       "xdotool key Up; xwait_lines $J '# \"$CU1 \"' 2\n"
                       "xdotool mousemove --window $W 300 16 click 1; xdotool key ctrl+slash\n"
                       "xdotool type 'GRI?'; xdotool key Return Return\n"
                       "xwait_lines $J ' GRID ON'\n"
                       "xdotool mousemove --window $W 600 500 key ctrl+y\n");
  write_file(dir_.file("keys.cmd"), read_file(fixtures + "/keys.cmd"));
  auto r = start({"sheet", "keys.cmd", "keys.sh"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("keys.journal", masked(read_file(sheet_ + "/current_session")));
  EXPECT_TRUE(testsupport::file_exists(sheet_ + "/sheet.tm_1"));
}

// A Ctrl+A typed while a command file runs stops the file before its next
// line; also the start-up file, which runs before the editor takes any event
// (the press arrives behind the events of the window's start and of the
// pointer's move). The file holds on a SYSTem line until the press has been
// sent (xdotool ends only once the server has taken it), so the press is
// waiting whatever the machine's load, with thousands of lines still to run.
TEST_F(Kolv, ControlAStopsTheRunningCommandFile) {
  constexpr int before = 600;
  constexpr int after = 20000;
  write_file(dir_.file("ctrla.sh"), testsupport::xwait_prelude() +
                                        "J=sheet/current_session\n"
                                        "W=$(xwait_window 'Sheet Editor KOLV')\n"
                                        "xwait_lines held yes\n"
                                        "xdotool mousemove --window $W 600 500\n"
                                        "xdotool key ctrl+a\n"
                                        "echo yes >pressed\n"
                                        "xwait_lines $J '# End of DO'\n"
                                        "xdotool key ctrl+z\n");
  write_file(dir_.file("hold.sh"),
             "echo yes >held\ni=0\n"
             "while ! grep -q yes pressed 2>/dev/null && [ $i -lt 1200 ]; do"
             " sleep 0.05; i=$((i+1)); done\n");
  std::string cmds = "DEFine KEY cntl_z 'QUIT'\nSYSTem 'sh ctrla.sh >/dev/null 2>&1 &'\n";
  for (int i = 0; i < before; ++i) cmds += "ASSIgn $VAR1 x\n";
  cmds += "SYSTem 'sh hold.sh'\n";
  for (int i = 0; i < after; ++i) cmds += "ASSIgn $VAR1 x\n";
  write_file(dir_.file("long.cmd"), cmds);
  auto r = start({"sheet", "long.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = read_file(sheet_ + "/current_session");
  const std::string echo = "\n ASSIgn $VAR1 x \n";
  size_t ran = 0;
  for (size_t p = j.find(echo); p != std::string::npos; p = j.find(echo, p + 1)) ++ran;
  EXPECT_GE(ran, static_cast<size_t>(before));
  EXPECT_LT(ran, static_cast<size_t>(before + after));
  const size_t end = j.find("# End of DO");
  ASSERT_NE(end, std::string::npos);
  EXPECT_NE(j.find("# \"QUIT", end), std::string::npos) << j.substr(end);
}

TEST_F(Kolv, ThirtyArgumentsTheFileSeesTwentyEight) {
  write_file(dir_.file("args.cmd"),
             "HARDCOPY $ARG1 $ARG28 $ARG29\n!echo 'HARDCOPY $ARG29 $ARG30'\nQUIT\n");
  std::vector<std::string> args = {"sheet", "args.cmd"};
  for (int i = 1; i <= 31; ++i) args.push_back("a" + std::to_string(i));
  auto r = start(args);
  const std::string j = read_file(sheet_ + "/current_session");
  EXPECT_NE(j.find("# HARDcopy a1 a28 \n"), std::string::npos) << j;
  EXPECT_NE(j.find("# HARDcopy a29 a30 \n"), std::string::npos) << j;
}

TEST_F(Kolv, QuitWritesNothing) {
  write_file(dir_.file("quit.cmd"), "QUIT x\nQUIT Force\n");
  auto r = start({"sheet", dir_.file("quit.cmd")});
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_FALSE(testsupport::file_exists(sheet_ + "/sheet.tm"));
  const std::string j = read_file(sheet_ + "/current_session");
  EXPECT_NE(j.find("# QUIT x \n# 2nd parameter should be \"F\" or\"f\" if exists !! \n"),
            std::string::npos);
  EXPECT_NE(j.find(" QUIT  Force \n"), std::string::npos);
}

TEST_F(Kolv, ErrorsInTheKeyFileOrMenuFileCloseTheEditorAfterStartUp) {
  write_file(root_ + "/kolv/init_key", "DO /nonexistent/keys\n");
  auto r = start({"sheet", fixtures + "/reopen.cmd"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("!!! init_key  file  \"$VELUMORA/kolv/init_key\" : a command failed : the "
                       "session does not start \n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" -- KOLV  Execution complete...1 error, 0 warning --"), std::string::npos);
  EXPECT_FALSE(testsupport::file_exists(sheet_ + "/list_obj_file"));

  std::filesystem::remove(root_ + "/kolv/init_key");
  std::filesystem::create_directories(root_ + "/mkolv");
  write_file(root_ + "/mkolv/init_menu",
             "# library menus\n21 T \"Gates\"\n21 P \"lib/gates\" \"/lib/gates\"\n"
             "21 A \"/Gates/AND\" \"and2\"\n35 T \"too far\"\n");
  auto r2 = start({"sheet", fixtures + "/reopen.cmd"});
  EXPECT_EQ(r2.exit_code, 1) << r2.out;
  EXPECT_NE(r2.out.find("=>  invalid N0 menu=35(21,34)  '35 T \"too far\"' ... "),
            std::string::npos)
      << r2.out;
  EXPECT_NE(r2.out.find("1 error, 0 warning --"), std::string::npos);
}

TEST_F(Kolv, DirectoryProblemsStopBeforeAnyWindow) {
  auto r = start({"nosuchdir"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find(" !! Unrecoverable Error : the file :'nosuchdir' is not a  directory ? "),
            std::string::npos);
  write_file(dir_.file("plain"), "x");
  auto r2 = start({"plain"});
  EXPECT_EQ(r2.exit_code, 1);
  EXPECT_NE(r2.out.find("is not a  directory"), std::string::npos);
}

}  // namespace
