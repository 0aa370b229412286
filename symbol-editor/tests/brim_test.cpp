// The symbol editor run for real under Xvfb, driven by command files: a new
// symbol's skeleton, saving and quitting, drawing, selecting, moving,
// copying, frames, components, modes, the page template and growing; the
// journal, the object list and the saved files are the oracles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "brim_test_reader.h"
#include "brim_test_util.h"
#include "testsupport.h"
#include "tm_mod0.h"
#include "tm_shell.h"

namespace {

using brimtest::echoes;
using brimtest::expect_golden;
using brimtest::run_brim;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::Xvfb;

// The blocks of list_obj_file by object id.
std::map<int, std::string> object_blocks(const std::string& list) {
  std::map<int, std::string> out;
  size_t pos = 0;
  const std::string sep = "*********************\n";
  while ((pos = list.find(sep, pos)) != std::string::npos) {
    pos += sep.size();
    const size_t end = list.find(sep, pos);
    const std::string block =
        list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    int file = 0, id = 0;
    if (sscanf(block.c_str(), "%d %d", &file, &id) == 2) out[id] = block;
    if (end == std::string::npos) break;
  }
  return out;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class BrimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x.ok()) GTEST_SKIP() << "no Xvfb";
    mkdir(dir.file("sym").c_str(), 0775);
  }
  brimtest::Run brim(const std::string& commands, const std::vector<std::string>& args = {}) {
    return run_brim(x, dir.path(), "sym", commands, args, velumora());
  }
  std::string velumora() const { return std::string(BRIM_FIXTURES_DIR) + "/velumora"; }
  // Runs the shell script `script` in the scratch directory on the display,
  // with brim's path in $BRIM, for at most `timeout_seconds`.
  void run_script(const std::string& script, int timeout_seconds) {
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.env["DISPLAY"] = x.display();
    o.env["VELUMORA"] = velumora();
    o.env["BRIM"] = brimtest::brim_path();
    o.timeout_seconds = timeout_seconds;
    testsupport::run({"sh", "-c", script}, o);
  }
  std::string list() { return read_file(dir.file("sym/list_obj_file")); }
  Xvfb x;
  TempDir dir{"brim-test"};
};

TEST_F(BrimTest, NewSymbolGetsTheSkeletonAndByeSavesItsFirstVersion) {
  brim("list obj; bye\n");
  EXPECT_TRUE(file_exists(dir.file("sym/symbol.tm")));
  EXPECT_TRUE(file_exists(dir.file("sym/symbol.tm_1")));
  EXPECT_FALSE(file_exists(dir.file("sym/symbol.tm_2")));
  expect_golden("new_symbol.list_obj_file", list());

  // The toolkit's reader takes the saved version back: fifteen objects of
  // the skeleton's types, in the skeleton's order.
  STATUS_T st{};
  const tm_file_index_t slot = brimtest::open_saved_symbol(dir.file("sym"), &st);
  ASSERT_EQ(st.all, tm_operation_ok);
  INTEGER16 hi = 0;
  tm_object_inq_object_id_max(slot, &hi, &st);
  ASSERT_EQ(hi, 15);
  const INTEGER16 types[15] = {1, 3, 7, 5, 16, 20, 32, 32, 15, 22, 32, 21, 28, 2, 27};
  for (INTEGER16 id = 1; id <= 15; ++id) {
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(slot, id, &g, &st);
    EXPECT_EQ(g->object_type, types[id - 1]) << "object " << id;
  }
  tm_object_gene_rec_t* comp;
  tm_object_id_ptr(slot, 3, &comp, &st);
  EXPECT_EQ(comp->origin.x, 300000);
  EXPECT_EQ(comp->origin.y, 300000);
  tm_object_grid_rec_t* grid;
  tm_grid_info_ptr(slot, 15, &grid, &st);
  EXPECT_EQ(grid->opposite_pt.x, 800000);
  EXPECT_EQ(grid->opposite_pt.y, 600000);
  EXPECT_EQ(grid->step_point, 40000);
  EXPECT_EQ(grid->step_pin, 5000);
  tm_object_property_rec_t* p;
  tm_property_info_ptr(slot, 8, &p, &st);
  EXPECT_EQ(std::string(p->name.char_, p->name.len), "pintype");
  EXPECT_EQ(p->gene.origin.x, 10000);
  EXPECT_EQ(p->gene.origin.y, -1500);
}

TEST_F(BrimTest, QuitWritesNoVersion) {
  brim("bye\n");
  const std::string link = read_file(dir.file("sym/symbol.tm"));
  const std::string v1 = read_file(dir.file("sym/symbol.tm_1"));
  const auto r = brim("add pin 3.1 3.1\nline start 3 3; line continue 3.5 3\nquit\n");
  EXPECT_TRUE(has(r.result.out, "execution complete"));
  EXPECT_TRUE(has(r.journal, " QUIT \n"));
  EXPECT_FALSE(file_exists(dir.file("sym/symbol.tm_2")));
  EXPECT_EQ(read_file(dir.file("sym/symbol.tm")), link);
  EXPECT_EQ(read_file(dir.file("sym/symbol.tm_1")), v1);
  // The totals reach the output before the process group ends.
  EXPECT_TRUE(has(r.result.out, "0 error, 0 warning --"));
}

TEST_F(BrimTest, DrawingSelectingMovingAndCopying) {
  brim(R"(line start 3.0 3.0
line continue 3.2 3.0
line continue 3.2 3.3
line continue 3.0 3.3
line continue 3.0 3.0
add pin 2.9 3.1
add pin 2.9 3.2
add pin 2.9 3.1
add pin 3.3 3.2
arc continue 3.1 3.3
arc stop 3.2 3.3
arc stop 3.25 3.3
line continue 3.3 3.3
status object e 6
status object e 99
status object e x
view all c
view all
view all e
smash on
select area all e 3.15 2.95 3.25 3.05
status object
unselect all
smash off
select area all e 3.15 2.95 3.25 3.05
status object
unselect all
select area pin e 2.85 3.05 2.95 3.15
basepoint e 2.9 3.1
move 2.9 3.2
move 2.8 3.1
undo
redo
status object
unselect all
select area first e 2 2 4 4
status object
unselect all
select area xx e 2 2 4 4
select area all e 2 2 40 4
select area all e 0.004 2 4 4
select area all e 0.005 2 4 4
unselect all
select object e c_3
select object e s_3
select object e c_12a
select object e c_99999
copy e 4.0 3.0
unselect all
select object e c_3
copy e 3.0 3.0
status object e 3
list obj
bye
)");
  expect_golden("drawing.journal", echoes(read_file(dir.file("sym/current_session"))));
  expect_golden("drawing.list_obj_file", list());
}

TEST_F(BrimTest, DeleteWithAndWithoutSmash) {
  const auto r = brim(R"(line start 3.0 3.0
line continue 3.2 3.0
smash on
select area all e 3.05 2.95 3.15 3.05
delete
list obj
undo
unselect all
smash off
select area all e 3.05 2.95 3.15 3.05
delete
delete
bye
)");
  expect_golden("delete.journal", echoes(r.journal));
}

TEST_F(BrimTest, FramesAndComponents) {
  const auto r = brim(R"(add frame 4 4 4.1 4.1
add frame 2.5 2.5 2.51 2.51
change frame dimension -0.3 -0.2
undo
change frame dimension 7.9 0.2
create component 1 1
add frame 0.05 0.05 7.9 5.9
undo
add frame 0.05 0.05 7.95 5.9
add frame 0.05 0.05 0.5 0.5
edit component
select area pin e 2.95 2.95 3.05 3.05
edit component
select area all e 2.95 2.95 3.05 3.05
select area all e 0.95 0.95 1.05 1.05
edit component
unselect all
select area all e 2.95 2.95 3.05 3.05
edit component
change frame dimension 0.3 0.2
undo
undo
change frame dimension 0.3 0.2
bye
)");
  expect_golden("frames.journal", echoes(r.journal));
}

TEST_F(BrimTest, ModesAndPageTemplate) {
  const auto r = brim(R"(grid on
grid onn
grid offline
grid step 0.07
grid step 0.04
grid step x
snap once
snap of
smash x
owner pins
owner frame
owner x
template line 0
template line 65
template line -1
template line 3
template page 8 6
template page 3 3
template page 9 7
template page 5000.01 1
undo
undo
transcript ox
transcript off
hardcopy a b
hardcopy
display off
display on
pop
help MOVe
show file nothere
status key f1
status key zz
mark e 1 1
mark c 9 1
mark rectangle e 2 2
assign $var3 hello
assign $var0 x; mark e 1 1
bye
)");
  expect_golden("modes.journal", echoes(r.journal));
  const auto h = brim("help nothere\nhelp\nquit\n");
  EXPECT_TRUE(
      has(h.journal, "# HELp nothere \n# !! error :  HELp on this command not found ? \n# !! : \"" +
                         velumora() + "/brim/help/bm_1_nothere\" \n"));
  EXPECT_TRUE(has(h.journal, "# \"MOVe     move the selection\" \n"));
  EXPECT_TRUE(has(h.journal, " HELp \n"));
  // With an install root longer than the 99 characters taken, the help of the
  // directory the cut root would name is never shown.
  const std::string root = dir.path() + "/" + std::string(120 - dir.path().size() - 1, 'r');
  std::filesystem::create_directories(root.substr(0, 99) + "/brim/help");
  testsupport::write_file(root.substr(0, 99) + "/brim/help/list_commands",
                          "help of the cut root\n");
  const auto l = run_brim(x, dir.path(), "sym", "help\nquit\n", {}, root);
  EXPECT_FALSE(has(l.journal, "help of the cut root"));
  EXPECT_TRUE(has(l.journal, "# !! : \"$VELUMORA/brim/help/list_commands\" \n")) << l.journal;
  // Procedures are called by name only from the program's own table.
  const auto d = brim("dobin nothere 1 2\ndo nothere\nquit\n");
  EXPECT_TRUE(has(
      d.journal, "# DOBin nothere 1 2 \n# !!! Error : Procedure Entry not found : \"nothere\" \n"));
  EXPECT_TRUE(has(d.journal, "# DO nothere \n# !!! Error : file not found : \"nothere\" \n"));
  EXPECT_TRUE(has(d.result.out, "2 errors, 0 warning --"));
}

TEST_F(BrimTest, GrowListingAndTheWorkedScalingExample) {
  // Tested offsets of one raster unit: only 1.00.
  auto r = brim("add pin 3.05 3.0\ngrow symbol\nquit\n");
  EXPECT_TRUE(has(echoes(r.journal), "# GROw SYMbol  1.00 \n"));
  EXPECT_FALSE(has(r.journal, "0.50"));
  // Offsets of two units: 0.50, 1.00 and 1.50.
  r = brim("add pin 3.1 3.0\ngrow symbol\nquit\n");
  EXPECT_TRUE(has(r.journal, "# GROw SYMbol  0.50 \n# GROw SYMbol  1.00 \n# GROw SYMbol  1.50 \n"));
  // Multiples of ten units: all nineteen.
  r = brim("add pin 3.5 3.0\ngrow symbol\nquit\n");
  EXPECT_TRUE(has(r.journal, "# GROw SYMbol  0.10 \n"));
  EXPECT_TRUE(has(r.journal, "# GROw SYMbol  1.90 \n"));

  // The worked example: a pin at (10000, -20000) from the component.
  brim(R"(add pin 3.1 2.8
grow symbol 1
grow symbol 1.004
grow symbol 0.996
grow symbol 0.994
grow symbol x
grow symbol 0
grow symbol -1
grow symbol 0.5
list obj
bye
)");
  expect_golden("grow.journal", echoes(read_file(dir.file("sym/current_session"))));
  const auto b = object_blocks(list());
  EXPECT_TRUE(has(b.at(3), "origin.x : 155000\n origin.y : 155000"));
  EXPECT_TRUE(has(b.at(15), "oposite (x,y )  =     410000    310000"));
  EXPECT_TRUE(has(b.at(16), "origin.x : 5000\n origin.y : -10000"));
  EXPECT_TRUE(has(b.at(7), "height         = 1000"));
  EXPECT_TRUE(has(b.at(11), "height         = 1000"));
  EXPECT_TRUE(has(b.at(13), "pt2 (x,y )     =       7500         0"));
}

TEST_F(BrimTest, GrowTwoGrowsThePageFirstAndUndoGivesEverythingBack) {
  brim(R"(grow symbol 2
list obj
bye
)");
  auto b = object_blocks(list());
  EXPECT_TRUE(has(b.at(3), "origin.x : 605000\n origin.y : 605000"));
  EXPECT_TRUE(has(b.at(15), "oposite (x,y )  =    1610000   1210000"));
  // UNDO puts every origin, size and the page back.
  TempDir other("brim-test2");
  mkdir(other.file("sym").c_str(), 0775);
  run_brim(x, other.path(), "sym", "add pin 3.1 2.8\ngrow symbol 2\nundo\nlist obj\nquit\n", {},
           velumora());
  b = object_blocks(read_file(other.file("sym/list_obj_file")));
  EXPECT_TRUE(has(b.at(3), "origin.x : 300000\n origin.y : 300000"));
  EXPECT_TRUE(has(b.at(15), "oposite (x,y )  =     800000    600000"));
  EXPECT_TRUE(has(b.at(16), "origin.x : 10000\n origin.y : -20000"));
  EXPECT_TRUE(has(b.at(7), "height         = 2000"));
  EXPECT_TRUE(has(b.at(13), "pt2 (x,y )     =      15000         0"));
}

TEST_F(BrimTest, GrowRecomputesEveryComponentAndRefusesACoefficientThatOverflows) {
  // A component whose frame was deleted gets its bounds recomputed as well;
  // a coefficient whose symbol would leave the coordinate range is refused
  // and the symbol is still saved.
  brim(R"(add frame 2.5 2.5 4 4
select area frame e 3.9 3.9 4.1 4.1
delete
grow symbol 32768
grow symbol 99999999999
grow symbol 2
list obj
bye
)");
  const std::string j = echoes(read_file(dir.file("sym/current_session")));
  for (const char* word : {"32768", "99999999999"})
    EXPECT_TRUE(has(j, std::string("# GROw SYMbol \"") + word +
                           "\" \n# !! coefficient too large : the symbol would leave the "
                           "coordinate range ? \n"))
        << word;
  EXPECT_TRUE(has(j, " GROw SYMbol 2\n BYE \n"));
  const auto b = object_blocks(list());
  EXPECT_TRUE(has(b.at(3), "bounds    = -1000  -1000  39200  22000  \n origin.x : 605000\n"))
      << b.at(3);
  EXPECT_TRUE(file_exists(dir.file("sym/symbol.tm_1")));
}

// The debug log and the check report are never written through a symbolic
// link: each is refused with a line naming it, and the link's target stays.
TEST_F(BrimTest, OutputsAreNeverWrittenThroughASymbolicLink) {
  testsupport::write_file(dir.file("target"), "keep\n");
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("sym/debug_brim").c_str()), 0);
  auto r = brim("bye\n");
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_TRUE(has(r.result.out,
                  "?? \"sym/debug_brim\" is a symbolic link : the debug log is "
                  "not written through it \n"))
      << r.result.out;
  EXPECT_FALSE(file_exists(dir.file("sym/symbol.tm")));
  unlink(dir.file("sym/debug_brim").c_str());

  brim("check symbol\nbye\n");
  ASSERT_FALSE(read_file(dir.file("sym/symbol.tm_1.ref")).empty());
  unlink(dir.file("sym/symbol.tm_1.ref").c_str());
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("sym/symbol.tm_1.ref").c_str()), 0);
  r = brim("check symbol\nquit\n");
  EXPECT_TRUE(has(echoes(r.journal),
                  "# CHEck  SYMbol  \n !! impossible to open : \"sym/symbol.tm_1.ref\" \n"
                  " !! \"sym/symbol.tm_1.ref\" is a symbolic link \n QUIT \n"))
      << r.journal;
  EXPECT_EQ(read_file(dir.file("target")), "keep\n");

  // The exports: each refusal names the file and is counted.
  for (const char* name : {"sym/symbol_data", "sym/symbol_script"})
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file(name).c_str()), 0) << name;
  r = brim("generate data\ngenerate script m\nquit\n");
  EXPECT_TRUE(has(echoes(r.journal),
                  "# !! impossible to write : \"sym/symbol_data\" \n# GENerate DATa \n"
                  "# !! error during data generation \n"
                  "# !! impossible to write : \"sym/symbol_script\" \n# GENerate SCRipt  Mentor \n"
                  "# !! error during script generation \n QUIT \n"))
      << r.journal;
  EXPECT_TRUE(has(r.result.out, "execution complete...2 errors, ")) << r.result.out;
  // A CHEck SYMbol after them keeps them in the closing summary; its report,
  // refused here too, is one more.
  r = brim("generate data\ngenerate script m\ncheck symbol\nquit\n");
  EXPECT_TRUE(has(echoes(r.journal), " !! impossible to open : \"sym/symbol.tm_1.ref\" \n"))
      << r.journal;
  EXPECT_TRUE(has(r.result.out, "execution complete...3 errors, ")) << r.result.out;
  EXPECT_EQ(read_file(dir.file("target")), "keep\n");
}

// A symbol file whose objects lie beyond the coordinate range (an origin
// near the largest 32-bit value, a pin further out) is refused when read,
// with a line naming the file; it is left as it was.
TEST_F(BrimTest, ObjectsBeyondTheCoordinateRangeAreRefusedWhenRead) {
  brim("add pin 7 5\nbye\n");
  STATUS_T st{};
  const tm_file_index_t slot = brimtest::open_saved_symbol(dir.file("sym"), &st);
  ASSERT_EQ(st.all, tm_operation_ok);
  tm_object_gene_rec_t* comp;
  tm_object_id_ptr(slot, 3, &comp, &st);
  comp->origin.x = 0x7fff0000;
  tm_file_close(slot, true, &st);
  const std::string saved = read_file(dir.file("sym/symbol.tm_2"));
  ASSERT_FALSE(saved.empty());

  const auto r = brim("view all\nbye\n");
  EXPECT_NE(r.result.exit_code, 0);
  EXPECT_TRUE(has(r.result.out, "?? brim : \"sym/symbol.tm_2\" : object ")) << r.result.out;
  EXPECT_TRUE(has(r.result.out, " lies beyond the coordinate range : the symbol is not read \n"));
  EXPECT_EQ(read_file(dir.file("sym/symbol.tm_2")), saved);
  EXPECT_FALSE(file_exists(dir.file("sym/symbol.tm_3")));
}

// UNDO after CREate COMponent keeps the new, deleted component as the edit
// component: the next pin is refused; the refusals of the point.
TEST_F(BrimTest, UndoAfterCreateComponentKeepsTheDeletedEditComponent) {
  const auto r = brim(R"(create component 1 1
undo
add pin 3.1 3.1
status object e 29
create component 9 9
create component 1.0 x
bye
)");
  expect_golden("create_component.journal", echoes(r.journal));
}

TEST_F(BrimTest, CopyOfTheWholeSymbolIntoItselfStaysBounded) {
  // Every copy of a selected component lands in the edit component itself;
  // the copies are not copied again within one command.
  brim("select object e c_3\ncopy e 3.0 2.5\nlist obj\nbye\n");
  auto b = object_blocks(list());
  // One line, one property, one pin with its two properties: five copies.
  EXPECT_EQ(b.size(), 15u + 5u);
}

TEST_F(BrimTest, PlotGoesThroughAPrivateTemporaryFile) {
  mkdir(dir.file("bin").c_str(), 0775);
  testsupport::write_file(
      dir.file("bin/lp_vomu"),
      "#!/bin/sh\ncp \"$1\" \"$BRIM_PLOT_COPY\"\necho \"$1\" > \"$BRIM_PLOT_COPY.name\"\n", true);
  testsupport::write_file(dir.file("cmdfile"), "plot\nplot norotate plotted.hpgl\nplot x\nbye\n");
  testsupport::RunOptions o;
  o.cwd = dir.path();
  o.env["DISPLAY"] = x.display();
  o.env["VELUMORA"] = velumora();
  o.env["PATH"] = testsupport::path_with({dir.file("bin")});
  o.env["TMPDIR"] = dir.path();
  o.env["BRIM_PLOT_COPY"] = dir.file("copy.plt");
  testsupport::run({brimtest::brim_path(), "sym", "cmdfile"}, o);
  const std::string journal = read_file(dir.file("sym/current_session"));
  EXPECT_TRUE(has(journal, " PLOt \n"));
  EXPECT_TRUE(has(journal, " PLOt norotate plotted.hpgl \n"));
  EXPECT_TRUE(has(journal, "# !! error : 2nd parameter invalid (rotate or norotate) ? "));
  const std::string copy = read_file(dir.file("copy.plt"));
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(copy.substr(0, 2),
            "\x1b"
            "E");
  const std::string name = read_file(dir.file("copy.plt.name"));
  EXPECT_TRUE(has(name, dir.path() + "/brimplottemp"));
  EXPECT_FALSE(file_exists(name.substr(0, name.size() - 1)));
  EXPECT_FALSE(read_file(dir.file("plotted.hpgl")).empty());

  // The print command is handed the path as one argument, whole: under a
  // temporary directory of 80 characters it prints, and the file goes.
  const std::string tmp = dir.path() + "/" + std::string(80, 't');
  const std::string longer = dir.path() + "/" + std::string(180 - dir.path().size(), 'u');
  for (const std::string& d : {tmp, longer}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
  testsupport::write_file(dir.file("cmdfile"), "plot\nquit\n");
  o.env["TMPDIR"] = tmp;
  testsupport::run({brimtest::brim_path(), "sym", "cmdfile"}, o);
  EXPECT_TRUE(has(read_file(dir.file("copy.plt.name")), tmp + "/brimplottemp"));
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  std::filesystem::remove(dir.file("copy.plt"));
  std::filesystem::remove(dir.file("copy.plt.name"));
  // A temporary directory so long that the temporary file's path would not
  // fit a path the opener takes, one that does not exist: nothing is
  // printed, no temporary file stays, and the refusal is told and counted.
  // Nothing is written beside them either, as under a path cut short.
  auto names = [&] {
    std::set<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      n.insert(e.path().filename().string());
    return n;
  };
  const std::set<std::string> names_before = names();
  for (const std::string& d : {longer, dir.file("none")}) {
    o.env["TMPDIR"] = d;
    o.env["BRIM_PLOT_COPY"] = dir.file("copy2.plt");
    // QUIT: the symbol file, which keeps the error count, stays as it was.
    testsupport::write_file(dir.file("cmdfile"), "plot\nquit\n");
    const auto r = testsupport::run({brimtest::brim_path(), "sym", "cmdfile"}, o);
    EXPECT_TRUE(has(read_file(dir.file("sym/current_session")),
                    "# PLOt \n# !! error :  PLOt not possible in \""))
        << d;
    EXPECT_FALSE(file_exists(dir.file("copy2.plt"))) << d;
    if (d != dir.file("none")) {
      EXPECT_TRUE(std::filesystem::is_empty(d)) << d;
    }
    EXPECT_TRUE(has(r.out, "execution complete...1 error, ")) << d << "\n" << r.out;
    EXPECT_EQ(names(), names_before) << d;
  }
}

// PLOt says it printed only when the print command did: one that is not on
// the search path, ends with a failing status or is killed is told after the
// echo of the command and counted in the closing summary, and the temporary
// plot file is removed all the same.
TEST_F(BrimTest, APrintCommandThatFailsIsToldAndCounted) {
  mkdir(dir.file("bin").c_str(), 0775);
  mkdir(dir.file("tmp").c_str(), 0700);
  testsupport::write_file(dir.file("cmdfile"), "plot\nquit\n");
  testsupport::RunOptions o;
  o.cwd = dir.path();
  o.env["DISPLAY"] = x.display();
  o.env["VELUMORA"] = velumora();
  o.env["PATH"] = testsupport::path_with({dir.file("bin")});
  o.env["TMPDIR"] = dir.file("tmp");
  for (const testsupport::PrintFailure& c : testsupport::print_failures()) {
    std::filesystem::remove(dir.file("bin/lp_vomu"));
    if (c.script != nullptr) testsupport::write_file(dir.file("bin/lp_vomu"), c.script, true);
    const auto r = testsupport::run({brimtest::brim_path(), "sym", "cmdfile"}, o);
    const std::string journal = read_file(dir.file("sym/current_session"));
    EXPECT_TRUE(has(journal, "\n# PLOt \n" + c.told)) << c.told << journal;
    EXPECT_FALSE(has(journal, "\n PLOt \n")) << c.told << journal;
    EXPECT_TRUE(has(r.out, "execution complete...1 error, ")) << c.told << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << c.told;
  }
}

// A refusal that names a long path holds it whole in the journal, closing
// quote included; the history shows its start only. The line used to be cut
// at a record's 199 characters.
TEST_F(BrimTest, ARefusalNamingALongPathIsJournalledWhole) {
  const std::string none = dir.file("none");
  const std::string path = none + "/" + std::string(180 - none.size() - 5, 'q') + ".plt";
  ASSERT_EQ(path.size(), 180u);
  const std::string line = "# !! error :  PLOt not possible in \"" + path + "\" \n";
  ASSERT_GT(line.size(), 200u);
  const auto r = brim("plot rot " + path + "\nquit\n");
  EXPECT_TRUE(has(r.journal, "\n# PLOt rot " + path + " \n" + line)) << r.journal;
}

TEST_F(BrimTest, InitialCommandFileArgumentsAndTheTopLevelTables) {
  testsupport::write_file(dir.file("inner"), "assign $var1 inner\nmark e $ARG1 $ARG2\n");
  const auto r =
      brim("assign $var1 outer\ndo inner 1.5 2.5\nmark e $arg1 $ARG2\nmark e $VAR1 1\nbye\n",
           {"2", "3"});
  expect_golden("arguments.journal", echoes(r.journal));
}

// The interpreter's traces: each line, a command file's too, on the
// standard output and in the debug log in lower case, an empty line in the
// debug log in upper case, a verb that cannot begin a command in one line
// that names the dispatcher once, a co-process's line before it runs. The
// lines of a command file used to miss the standard output's trace, the
// empty line was traced in lower case, the bad first character's line named
// the dispatcher twice, and a co-process's line had two blanks before its D.
TEST_F(BrimTest, TheInterpreterTracesEachLineAndAnEmptyOne) {
  const auto r = brim("mark e 3 3\n\n1mark\n!echo mark\nbye\n");
  EXPECT_TRUE(has(r.result.out, " bm_process_command :  loc_str_cmd(10)='mark e 3 3' \n"))
      << r.result.out;
  const std::string dbg = read_file(dir.file("sym/debug_brim"));
  EXPECT_TRUE(has(dbg,
                  "\n bm_process_command :  cmd :\"mark e 3 3\"\n"
                  " BM_PROCESS_COMMAND :  cmd[0]:0  len:0 \n"
                  " bm_process_command :  cmd :\"1mark\"\n"
                  " bm_process_command  : bad first char !! \n"))
      << dbg;
  EXPECT_TRUE(has(dbg,
                  "#  bm_exec_cmd :  New Cmd : \"mark\" D \n"
                  " bm_process_command :  cmd :\"mark\"\n"))
      << dbg;
}

TEST_F(BrimTest, KeysAndTheCommandEntry) {
  if (testsupport::run({"sh", "-c", "command -v xdotool"}).exit_code != 0)
    GTEST_SKIP() << "no xdotool";
  testsupport::write_file(dir.file("cmdfile"), "define key f5u 'status key f5u'\nmark e 3 3\n");
  // brim waits for events after its command file; xdotool types into the
  // command entry ("?" completes, Return runs), then presses an arrow (its
  // press and its release each step the cursor), F5 (line start at the
  // cursor), Ctrl+Y with Caps Lock engaged (nothing) and Ctrl+D on the EDIT
  // page (quit without saving). Each step waits for its journal line; the
  // release of a function key drops the key events queued behind it, so the
  // keys after F5 wait for the line of F5's release binding, which runs once
  // the release has been taken.
  const std::string script = "\"$BRIM\" sym cmdfile &\n" + testsupport::xwait_prelude() +
                             "J=sym/current_session\n"
                             "xwait_window 'Symbol Editor' >/dev/null\n"
                             "xwait_lines $J ' MARk Edit 3.00 3.00'\n"
                             "xdotool mousemove 350 15 click 1; xdotool key ctrl+slash\n"
                             "xdotool type --delay 50 'owner?'; xdotool key Return Return\n"
                             "xwait_lines $J ' OWNer  Body'\n"
                             "xdotool mousemove 600 500 key Up\n"
                             "xwait_lines $J '# \"$cu1\"' 2\n"
                             "xdotool key F5; xwait_lines $J '# key : f5u'\n"
                             // With Caps Lock engaged Ctrl+Y (BYE) runs nothing.
                             "xdotool key Caps_Lock ctrl+y Caps_Lock\n"
                             "xdotool key ctrl+d\n"
                             "wait\n";
  run_script(script, 120);
  const std::string j = read_file(dir.file("sym/current_session"));
  EXPECT_TRUE(has(j, "\n owner body  \n# \" owner body  \" \n OWNer  Body \n")) << j;
  EXPECT_TRUE(has(j, "# \"$cu1\" \n# \"$cu1\" \n# \"line start \" \n LINe STArt ")) << j;
  EXPECT_TRUE(has(j, " QUIT \n"));
  EXPECT_FALSE(has(j, "BYE")) << j;
  EXPECT_FALSE(file_exists(dir.file("sym/symbol.tm")));
}

// The Open dialog on the CONTEXT page views the chosen symbol there by its
// full path and leaves the working directory alone: the edited symbol,
// named relative to it at start, is then saved in its own directory.
TEST_F(BrimTest, OpenDialogKeepsTheWorkingDirectory) {
  if (testsupport::run({"sh", "-c", "command -v xdotool"}).exit_code != 0)
    GTEST_SKIP() << "no xdotool";
  mkdir(dir.file("lib").c_str(), 0775);
  mkdir(dir.file("lib/other").c_str(), 0775);
  run_brim(x, dir.path(), "lib/other", "bye\n", {}, velumora());
  testsupport::write_file(dir.file("cmdfile"), "line start 4 4; line continue 4.5 4\n");
  const std::string other = dir.file("lib/other");
  const std::string script =
      "\"$BRIM\" sym cmdfile &\n" + testsupport::xwait_prelude() +
      "J=sym/current_session\n"
      "xwait_window 'Symbol Editor' >/dev/null\n"
      "xwait_lines $J ' LINe CONtinue'\n"
      // The CONTEXT page, then the Open button: taken in this order.
      "xdotool mousemove 203 80 click 1\n"
      "xdotool mousemove 16 47 click 1\n"
      "F=$(xwait_window filesb)\n"
      "xdotool mousemove --window $F 107 281 click 1; xdotool key ctrl+slash\n"
      "xdotool key BackSpace; xdotool type --delay 30 '" +
      other +
      "/symbol.tm'\n"
      "xdotool key Return\n"
      "xwait_lines $J ' VIEw SYMbol Context'\n"
      "xdotool mousemove 300 15 click 1; xdotool key ctrl+slash\n"
      "xdotool type --delay 50 'bye'; xdotool key Return\n"
      "wait\n";
  run_script(script, 120);
  const std::string j = read_file(dir.file("sym/current_session"));
  EXPECT_TRUE(has(j, "\n VIEw SYMbol Context " + other + " \n")) << j;
  EXPECT_TRUE(has(j, " BYE \n")) << j;
  EXPECT_TRUE(file_exists(dir.file("sym/symbol.tm_1")));
}

// A symbol directory of a long name makes the Open dialog's lists wider than
// the screen: the dialog comes up inside the screen all the same (its lists
// scroll), and its Cancel button, pressed by the pointer, closes it without
// viewing anything; the session goes on.
TEST_F(BrimTest, WideOpenDialogStaysOnTheScreen) {
  if (testsupport::run({"sh", "-c", "command -v xdotool"}).exit_code != 0)
    GTEST_SKIP() << "no xdotool";
  testsupport::wide_file_dialog_name(dir.path(), "symbol.tm");
  testsupport::write_file(dir.file("cmdfile"), "mark e 3 3\n");
  const std::string script = "\"$BRIM\" sym cmdfile &\n" + testsupport::xwait_prelude() +
                             "J=sym/current_session\n"
                             "xwait_window 'Symbol Editor' >/dev/null\n"
                             "xwait_lines $J ' MARk Edit 3.00 3.00'\n"
                             "xdotool mousemove 16 47 click 1\n"  // the Open button
                             "filesb_cancel dialog.txt\n"
                             "xdotool mousemove 300 15 click 1; xdotool key ctrl+slash\n"
                             "xdotool type --delay 50 'quit'; xdotool key Return\n"
                             "wait\n";
  run_script(script, 120);
  const std::string j = read_file(dir.file("sym/current_session"));
  testsupport::expect_file_dialog_on_screen(read_file(dir.file("dialog.txt")), "brim Open");
  EXPECT_FALSE(has(j, "VIEw SYMbol")) << j;
  EXPECT_TRUE(has(j, " QUIT \n")) << j;
}

// A symbol chosen in the Open dialog whose path holds a blank is refused
// with a quick message (kept in the debug log) instead of being viewed under
// the first word of its path; a path the command line holds whole is
// viewed.
TEST_F(BrimTest, OpenDialogRefusesAPathACommandWouldSplit) {
  if (testsupport::run({"sh", "-c", "command -v xdotool"}).exit_code != 0)
    GTEST_SKIP() << "no xdotool";
  for (const char* d : {"lib", "lib/my lib", "lib/my lib/res", "lib/other"})
    mkdir(dir.file(d).c_str(), 0775);
  run_brim(x, dir.path(), "lib/my lib/res", "bye\n", {}, velumora());
  run_brim(x, dir.path(), "lib/other", "bye\n", {}, velumora());
  ASSERT_TRUE(file_exists(dir.file("lib/my lib/res/symbol.tm")));
  testsupport::write_file(dir.file("cmdfile"), "mark e 3 3\n");
  const std::string blank = dir.file("lib/my lib/res");
  const std::string other = dir.file("lib/other");
  auto pick = [](const std::string& path) {
    return "xdotool mousemove 16 47 click 1\n"
           "F=$(xwait_window filesb)\n"
           "xdotool mousemove --window $F 107 281 click 1; xdotool key ctrl+slash\n"
           "xdotool key BackSpace; xdotool type --delay 30 '" +
           path +
           "/symbol.tm'\n"
           "xdotool key Return\n";
  };
  const std::string script = "\"$BRIM\" sym cmdfile &\n" + testsupport::xwait_prelude() +
                             "J=sym/current_session; DBG=sym/debug_brim\n"
                             "xwait_window 'Symbol Editor' >/dev/null\n"
                             "xwait_lines $J ' MARk Edit 3.00 3.00'\n"
                             "xdotool mousemove 203 80 click 1\n" +  // the CONTEXT page
                             pick(blank) +
                             "xwait_lines $DBG 'can not be given to a command'\n" + pick(other) +
                             "xwait_lines $J ' VIEw SYMbol Context'\n"
                             // The quick message may lie over the page: quit
                             // from the command entry.
                             "xdotool mousemove 300 15 click 1; xdotool key ctrl+slash\n"
                             "xdotool type --delay 50 'quit'; xdotool key Return\n"
                             "wait\n";
  run_script(script, 120);
  const std::string j = read_file(dir.file("sym/current_session"));
  const std::string dbg = read_file(dir.file("sym/debug_brim"));
  EXPECT_TRUE(has(j, " QUIT \n")) << j;
  EXPECT_TRUE(has(dbg, " Quick_Message : \" !! Error ... '" + blank +
                           "' : blanks, commas, quotes, ';', '$' or characters outside ASCII in "
                           "the path can not be given to a command \n\n\"\n"))
      << dbg;
  EXPECT_FALSE(has(j, "my")) << j;
  EXPECT_TRUE(has(j, "\n VIEw SYMbol Context " + other + " \n")) << j;
}

// The file dialogs' checks, each refusal a quick message (kept in the debug
// log): Open needs write rights on the parent directory and a symbol there;
// Get Symb reads the parent but must be able to write the symbol's link
// file, and activates only from the CONTEXT page. The program runs as an
// unprivileged user so that the rights count. Then "?" in the command entry:
// a "?" standing alone is a word of its own, which completes nothing. A
// window made smaller and then larger again is drawn over its whole new
// size at the next exposure.
TEST_F(BrimTest, FileDialogsCompletionAndResize) {
  if (testsupport::run({"sh", "-c", "command -v xdotool"}).exit_code != 0)
    GTEST_SKIP() << "no xdotool";
  std::string runas;
  if (geteuid() == 0) {
    if (testsupport::run({"sh", "-c", "command -v setpriv"}).exit_code != 0)
      GTEST_SKIP() << "no setpriv to run as an unprivileged user";
    runas = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  for (const char* d : {"lib", "lib/other", "lib/empty", "locked", "locked/s1"})
    mkdir(dir.file(d).c_str(), 0777);
  run_brim(x, dir.path(), "lib/other", "bye\n", {}, velumora());
  run_brim(x, dir.path(), "locked/s1", "bye\n", {}, velumora());
  ASSERT_TRUE(file_exists(dir.file("locked/s1/symbol.tm")));
  // The parent of s1 cannot be written, nor s1's link file; other's files can.
  chmod(dir.file("locked/s1/symbol.tm").c_str(), 0644);
  chmod(dir.file("locked").c_str(), 0555);
  for (const char* f : {"lib/other/symbol.tm", "lib/other/symbol.tm_1"})
    chmod(dir.file(f).c_str(), 0666);
  for (const char* d : {"", "sym", "lib", "lib/other", "lib/empty"})
    chmod(dir.file(d).c_str(), 0777);
  testsupport::write_file(dir.file("cmdfile"), "mark e 3 3\n");
  chmod(dir.file("cmdfile").c_str(), 0644);
  struct Row {
    const char* typed;
    const char* answer;  // the journal line it gives
  } rows[] = {
      {"grid ?", "# cmd :  \"grid ?\""},
      {"?", "# cmd :  \"?\""},
      {"grid?", " grid on "},
      {"grid st ?", " grid step 0.40 "},
      {"smash ?", " smash off "},
      {"temp ?", "# cmd :  \"temp ?\""},
  };
  // Each line typed and completed; then an arrow on the page, whose two
  // journal lines (press and release) come once the line's callback has
  // ended and bring the completed line (kept unflushed) to the journal.
  std::string typing =
      "n=0; settle() { n=$((n+2)); xdotool mousemove 600 500 key Up;"
      " xwait_lines $J '# \"$cu1\"' $n; }\nsettle\n";
  for (const Row& r : rows)
    typing += std::string(
                  "xdotool mousemove 350 15 click 1; xdotool key ctrl+slash;"
                  " xdotool type --delay 30 '") +
              r.typed + "'; xdotool key Return; settle\n";
  const std::string script =
      runas + "\"$BRIM\" sym cmdfile &\n" + testsupport::xwait_prelude() + ". '" +
      testsupport::menu_walk_script() +
      "'\n"
      "J=sym/current_session; DBG=sym/debug_brim\n"
      "W=$(xwait_window 'Symbol Editor')\n"
      "xwait_lines $J ' MARk Edit 3.00 3.00'\n"
      // pick PATH: the newest file selection dialog takes PATH and its OK.
      "pick() { for i in $(seq 600); do F=$(xdotool search --onlyvisible --name filesb | tail -1);"
      " [ -n \"$F\" ] && break; sleep 0.1; done;"
      " xdotool mousemove --window $F 107 281 click 1; xdotool key ctrl+slash;"
      " xdotool key BackSpace; xdotool type --delay 20 \"$PWD/$1/symbol.tm\"; xdotool key Return; "
      "}\n"
      "xdotool mousemove 16 47 click 1; pick locked/s1; xwait_lines $DBG Quick_Message 1\n"
      "xdotool mousemove 16 47 click 1; pick lib/empty; xwait_lines $DBG Quick_Message 2\n"
      // File / Get Symb on the EDIT page, then on the CONTEXT page.
      "menu 18 15 38 50; pick lib/other; xwait_lines $DBG Quick_Message 3\n"
      "menu 18 15 38 50; pick locked/s1; xwait_lines $DBG Quick_Message 4\n"
      "xdotool mousemove 203 80 click 1\n"
      "menu 18 15 38 50; pick lib/other; xwait_lines $J ' ACTivate SYMbol '\n"
      // The four messages put away, so that they take no keys and hide nothing.
      "shown() { [ $(xdotool search --onlyvisible --name Quick_Message | wc -l) -ge 4 ]; }\n"
      "menu_wait_for 60 shown; for q in $(xdotool search --name Quick_Message); do"
      " xdotool windowunmap $q; done\n" +
      typing +
      "xdotool windowsize $W 900 700; settle; xdotool windowsize $W 1200 930\n"
      // The page's strip right of 900 pixels, once drawn.
      "strip() { import -window $W big.png; convert big.png -crop 250x500+920+200 +repage "
      "-fill black -opaque black -format '%k' info:; }\n"
      "for i in $(seq 300); do [ \"$(strip)\" -gt 1 ] && break; sleep 0.2; done\n"
      "strip > strip.colours\n"
      "xdotool mousemove 350 15 click 1; xdotool key ctrl+slash; xdotool type quit;"
      " xdotool key Return\n"
      "wait\n";
  run_script(script, 120);
  chmod(dir.file("locked").c_str(), 0755);  // so that the scratch directory goes
  const std::string debug = read_file(dir.file("sym/debug_brim"));
  const std::string root = dir.path();
  for (const std::string& m :
       {" !! Error ... No Enough Unix Rights  on '" + root +
            "/locked'...you can not  edit the Symbol 's1' \n",
        " !! Error ... '" + root + "/lib' is Not a Symbol 'empty' \n",
        std::string(" !! Error ... Invalid Page ...\n   please Switch to Context Page ...\n"),
        std::string(" !! Error ... No Enough Unix Rights  on files under  's1'... Please "
                    "Unprotec all files + dir \n")})
    EXPECT_TRUE(has(debug, " Quick_Message : \"" + m)) << m << debug;
  const std::string j = read_file(dir.file("sym/current_session"));
  EXPECT_TRUE(has(j, " ACTivate SYMbol " + root + "/lib/other \n")) << j;
  size_t at = 0;
  for (const Row& r : rows) {
    at = j.find(r.answer, at);
    EXPECT_NE(at, std::string::npos) << r.typed << "\n" << j;
    if (at == std::string::npos) break;
  }
  EXPECT_FALSE(has(j, " grid on \n grid on ")) << j;  // "grid ?" completed nothing
  // Grid dots and the page's lines in the strip the larger window added.
  EXPECT_GT(std::atoi(read_file(dir.file("strip.colours")).c_str()), 1);
  EXPECT_TRUE(has(j, " QUIT \n")) << j;
}

TEST_F(BrimTest, TheKeyFileRunsOnTheOpenSymbolAndItsErrorsEndTheRun) {
  TempDir root("brim-root");
  mkdir(root.file("brim").c_str(), 0775);
  // The key file already finds the symbol open: it can list it.
  testsupport::write_file(root.file("brim/init_key"), "define key f7 'view all'\nlist obj\n");
  auto r = run_brim(x, dir.path(), "sym", "status key f7\nquit\n", {}, root.path());
  EXPECT_TRUE(has(r.journal, " DEFine KEY f7 'view all' \n"));
  EXPECT_TRUE(has(r.journal, "# key : f7 view all  \n"));
  EXPECT_TRUE(file_exists(dir.file("sym/list_obj_file")));
  // An error in the key file ends the run before the first event: the
  // initial command file does not run and nothing is saved. The program
  // says so and exits by itself then, its leak check included, with a
  // failing status.
  testsupport::write_file(root.file("brim/init_key"), "do nothere\n");
  r = run_brim(x, dir.path(), "sym", "bye\n", {}, root.path());
  EXPECT_EQ(r.result.exit_code, 1) << r.result.out << r.result.err;
  EXPECT_TRUE(has(r.result.out,
                  "!!! init_key  file  \"$VELUMORA/brim/init_key\" : a command "
                  "failed : the session does not start \n"));
  EXPECT_TRUE(has(r.journal, "# !!! Error : file not found : \"nothere\" \n"));
  EXPECT_FALSE(has(r.journal, " BYE \n"));
  EXPECT_TRUE(has(r.result.out, "1 error, 0 warning --"));
  EXPECT_FALSE(file_exists(dir.file("sym/symbol.tm")));
}

// A symbol whose object ids run out refuses the command that would pass its
// 30000 (one line naming the limit, one error counted); the session goes
// on, nothing of the refused commands can be redone, and BYE saves the live
// objects, renumbered, so that a new session on the saved symbol draws again.
// The drawing: a line of 32 segments, doubled by copies into a block of 32
// rows, then copied below and deleted again until the ids run out.
TEST_F(BrimTest, ObjectIdsRunOutTheCommandIsRefusedAndTheSymbolSaved) {
  std::string c = "smash on\ntemplate page 20 20\nline start 0.5 0.5\n";
  for (int i = 1; i <= 32; ++i) c += "line continue " + std::to_string(0.5 + 0.2 * i) + " 0.5\n";
  auto copy = [](const std::string& area, const std::string& to) {
    return "unselect all\nselect area all e " + area + "\nbasepoint e 0.3 0.3\ncopy e " + to + "\n";
  };
  for (double h = 0.2; h < 6.4; h *= 2)
    c += copy("0.3 0.3 7.0 " + std::to_string(0.4 + h), "0.3 " + std::to_string(0.3 + h));
  c += "list obj\nsystem 'cp sym/list_obj_file block.lst'\n";
  for (int k = 0; k < 30; ++k)
    c += copy("0.3 0.3 7.0 7.0", "0.3 10.3") +
         "unselect all\nselect area all e 0.3 10.0 7.0 17.0\ndelete\n";
  c += "list obj\nline start 8 8\nline continue 8.5 8\nredo\nbye\n";
  const auto r = run_brim(x, dir.path(), "sym", c, {}, velumora(), 300);
  const std::string refused =
      " refused : the design has reached its 30000 objects ? \n"
      "# !! nothing of the command is kept : save the design and open it again to go on \n";
  const int copies = testsupport::count(r.journal, "# !! Error : COPy" + refused);
  EXPECT_GE(copies, 1) << r.result.out;
  EXPECT_TRUE(has(r.journal, "# \"line continue 8.5 8\" \n# !! Error : LINe CONtinue" + refused +
                                 "# \"redo\" \n# REDO  ; error ? : impossible to redo one step \n"))
      << r.journal;
  EXPECT_TRUE(has(r.journal, " BYE \n"));
  EXPECT_TRUE(has(r.result.out,
                  " -- brim  execution complete..." + std::to_string(copies + 1) + " errors, "))
      << r.result.out;
  // Every id is taken; the live objects are those of the block, whole.
  const auto blocks = object_blocks(list());
  ASSERT_EQ(blocks.size(), 30000u);
  int live = 0;
  for (const auto& [id, block] : blocks)
    if (!has(block, "!!! deleted")) ++live;
  EXPECT_EQ(live, static_cast<int>(object_blocks(read_file(dir.file("block.lst"))).size()));

  // A new session on the saved symbol: its live objects, renumbered from 1,
  // and room for more.
  const auto r2 =
      run_brim(x, dir.path(), "sym", "list obj\nline start 8 8\nline continue 8.5 8\nbye\n");
  EXPECT_EQ(object_blocks(list()).size(), static_cast<size_t>(live));
  EXPECT_TRUE(has(r2.journal, " LINe CONtinue 8.50 8.00 \n")) << r2.journal;
  EXPECT_TRUE(file_exists(dir.file("sym/symbol.tm_2")));
}

// A pin's bus range is compared with its "net" property's whatever the check
// of either name gave: a name that is no bus name has no range. The symbols
// are saved with good names and damaged on disk (no command gives a bad one).
TEST_F(BrimTest, APinAndItsNetAreComparedAlsoWhenOneNameIsNoBusName) {
  struct Row {
    const char* pin;
    const char* net;
    const char* saved;    // the text of the saved file to damage
    const char* damaged;  // the same length
    const char* lines;    // the findings, in order
  };
  const Row rows[] = {
      {"D[0:7]", "DATA[8:15]", "DATA[8:15]", "DATA[8:1x]",
       "# !! error : invalid net bus name : \"DATA[8:1x]\" \n"
       "# !!  should be :ex: \"name[12:24]\" or \"name[12]\"\n"
       "# !! error : invalid pin/net bus name : \"D[0:7]\"   \"DATA[8:1x]\" \n"
       "# CHEck  SYMbol > nb_errors   = 2 \n"},
      {"D", "DATA[8:15]", "DATA[8:15]", "DATA[8:1x]",
       "# !! error : invalid net bus name : \"DATA[8:1x]\" \n"
       "# !!  should be :ex: \"name[12:24]\" or \"name[12]\"\n"
       "# CHEck  SYMbol > nb_error    = 1 \n"},
      {"D[0:7]", "DATA[8:15]", "D[0:7]", "D[0:7x",
       "# !! error : invalid pin bus name : \"D[0:7x\" \n"
       "# !!  should be :ex: \"name[12:24]\" or \"name[12]\"\n"
       "# !! error : invalid pin/net bus name : \"D[0:7x\"   \"DATA[8:15]\" \n"
       "# CHEck  SYMbol > nb_errors   = 2 \n"},
  };
  for (const Row& row : rows) {
    const std::string trace = std::string(row.pin) + " " + row.damaged;
    testsupport::TempDir d{"brim-bus"};
    mkdir(d.file("sym").c_str(), 0775);
    run_brim(x, d.path(), "sym",
             std::string("owner pins\nselect property edit pin pin\nadd property net ") + row.net +
                 " 3.3 3.5\nunselect all\nsmash on\nselect property edit pin pin\n"
                 "change property value pin " +
                 row.pin + "\nbye\n",
             {}, velumora());
    std::string data = read_file(d.file("sym/symbol.tm_1"));
    const size_t at = data.find(row.saved);
    ASSERT_NE(at, std::string::npos) << trace;
    ASSERT_EQ(data.find(row.saved, at + 1), std::string::npos) << trace;
    data.replace(at, std::string(row.damaged).size(), row.damaged);
    testsupport::write_file(d.file("sym/symbol.tm_1"), data);
    const auto r = run_brim(x, d.path(), "sym", "check symbol\nquit\n", {}, velumora());
    EXPECT_TRUE(has(echoes(r.journal), std::string("# CHEck  SYMbol  \n") + row.lines))
        << trace << "\n"
        << r.journal;
  }
}

}  // namespace
