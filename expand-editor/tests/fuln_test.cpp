// The expand editor as a user runs it: under a private Xvfb, in a session of
// its own, driven by a command file. The flat design it writes is compared
// with what the headless driver writes for the same hierarchy; the journal
// with a reviewed golden (temporary paths masked).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "design_mutations.h"
#include "fuln_designs.h"
#include "testsupport.h"

namespace {

using namespace fufix;
using testsupport::read_file;
using testsupport::sh_word;
using testsupport::write_file;

// The shell function `entry TEXT [LINE [COUNT]]` of the driving scripts:
// types TEXT into the command entry of window $W and gives it with Return;
// with LINE, waits until the journal $J holds it (COUNT times).
std::string entry_function() {
  return "entry() { xdotool mousemove --window $W 400 16 click 1 key End;"
         " xdotool key --repeat 60 BackSpace; xdotool type \"$1\";"
         " xdotool key Return; [ -z \"$2\" ] || xwait_lines $J \"$2\" $3; }\n";
}

std::string fuln() {
  return testsupport::built_program("expand-editor/fuln");
}

// The settings, a command a line.
std::string settings_lines() {
  std::string lines;
  for (const char* line : settings) lines += std::string(line) + "\n";
  return lines;
}

// Both flavours of the editor, as built_program names them.
std::vector<std::string> flavours() {
  return testsupport::flavours("expand-editor/fuln", "xlib/fuln");
}

// The simulator's end of a request pipe (`fifo`, relative to the editor's
// folder), for a test: a holder started by the editor's command file
// ("SYSTem 'sh hold.sh'") opens the pipe for reading before the command
// returns, so that every request after it finds a reader, and keeps it open
// in a session of its own, past the quit that ends the editor's process
// group. What the editor sent stays in the pipe until take() reads it once
// the editor has ended.
class RequestPipe {
 public:
  RequestPipe(const std::string& folder, const std::string& fifo)
      : fifo_(folder + "/" + fifo), pidfile_(folder + "/holder.pid") {
    write_file(folder + "/hold.sh", "exec 3<>'" + fifo +
                                        "'\n"
                                        "setsid sleep 600 <&3 >/dev/null 2>&1 &\n"
                                        "echo $! > holder.pid\n");
  }
  ~RequestPipe() { stop(); }
  RequestPipe(const RequestPipe&) = delete;
  RequestPipe& operator=(const RequestPipe&) = delete;

  // Everything in the pipe; the holder is ended.
  std::string take() {
    std::string got;
    const int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) {
      char buf[4096];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
      close(fd);
    }
    stop();
    return got;
  }

 private:
  void stop() {
    const pid_t pid = static_cast<pid_t>(atoi(read_file(pidfile_).c_str()));
    if (pid > 1) kill(pid, SIGKILL);
    std::remove(pidfile_.c_str());
  }

  std::string fifo_;
  std::string pidfile_;
};

class Fuln : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    root_ = dir_.path() + "/root";
    std::filesystem::create_directories(root_ + "/fuln");
  }

  // The private display, the fixture root and the outside-command
  // stand-ins, for a run in `cwd` (none: the test's folder).
  testsupport::RunOptions options(const std::string& cwd = "") const {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = root_;
    o.env["PATH"] = testsupport::path_with({testsupport::fixture_bin_dir()});
    o.cwd = cwd.empty() ? dir_.path() : cwd;
    o.timeout_seconds = 120;
    return o;
  }

  testsupport::RunResult start(const std::vector<std::string>& args) {
    testsupport::RunOptions o = options();
    // Tool tips off: they would lie over the menus the scripts walk.
    write_file(dir_.file("xres"), "*toolTipEnable: False\n?.toolTipEnable: False\n");
    o.env["XENVIRONMENT"] = dir_.file("xres");
    std::vector<std::string> argv = {fuln()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
  }

  // Runs the program of `flavour` (as built_program names it) on the sheet
  // `top` with the command file `cmd_file`, in `cwd` (none: the test's
  // folder).
  testsupport::RunResult run_flavour(const std::string& flavour, const std::string& top,
                                     const std::string& cmd_file,
                                     const std::string& cwd = "") const {
    return testsupport::run({testsupport::built_program(flavour), top, cmd_file}, options(cwd));
  }

  // The flat design of a RUN of the sheet `top` (in the test's folder)
  // after the settings, the session's first: what a clean run writes.
  std::string clean_run(const std::string& top) {
    write_file(dir_.file("first.cmd"), settings_lines() + "RUN\nQUIT\n");
    start({"top", "first.cmd"});
    return read_file(top + "/design_fu");
  }

  std::string masked(const std::string& text) const {
    return replace_all(text, dir_.path(), "@DIR@");
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"fuln-test"};
  std::string root_;
};

// Expects the flat design `got` to be the design of a clean run `clean`:
// the same size and the same from its first MODEL on (the header differs
// only in its date and in the errors counted). `what` and `journal` head a
// failure.
void expect_clean_design(const std::string& got, const std::string& clean, const std::string& what,
                         const std::string& journal) {
  ASSERT_EQ(got.size(), clean.size()) << what << "\n" << journal;
  EXPECT_EQ(got.substr(got.find("MODEL")), clean.substr(clean.find("MODEL"))) << what;
}

void expect_golden(const std::string& name, const std::string& actual) {
  testsupport::expect_golden(
      actual, std::string(VELUMORA_SOURCE_DIR) + "/expand-editor/tests/golden/" + name);
}

TEST_F(Fuln, RunFromACommandFileWritesWhatTheDriverWrites) {
  const std::string top = build(dir_.path());
  std::string expected;
  {
    Session s(top);
    for (const char* line : settings) s.run(line);
    s.run("RUN");
    ASSERT_EQ(tm_vext.num_errors, 0) << s.history();
    expected = read_file(top + "/design_fu");
  }
  ASSERT_GT(expected.size(), 68u);
  // A start of the editor empties the last expansion: only RUN fills it.
  write_file(dir_.file("look.cmd"), "QUIT\n");
  auto look = start({"top", "look.cmd"});
  EXPECT_TRUE(testsupport::file_exists(top + "/design_fu")) << look.out;
  EXPECT_EQ(read_file(top + "/design_fu"), "") << look.out;
  std::remove((top + "/design_fu").c_str());

  std::string cmd = "RUN\n" + settings_lines();  // the RUN refused: nothing set yet
  // An unknown command, one this build does not run, the object list.
  cmd += "ASSIgn $VAR1 fuln\nRUN\nGR ON\nSHOw LINk\nLIST OBJ\nQUIT\n";
  write_file(dir_.file("run.cmd"), cmd);
  auto r = start({"top", "run.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;  // the quit ends its whole process group
  const std::string got = read_file(top + "/design_fu");
  // The same design; only the date at the head may differ.
  ASSERT_EQ(got.size(), expected.size()) << r.out;
  EXPECT_EQ(got.substr(6), expected.substr(6));
  const std::string journal = read_file(top + "/current_session");
  EXPECT_NE(journal.find("# RUN \n# !! Error : No property to define the PRIMITIVE ? \n"),
            std::string::npos)
      << journal;
  expect_golden("fuln_run.journal", masked(journal));
  EXPECT_TRUE(testsupport::file_exists(top + "/list_obj_file"));
  // The refused RUN is the session's one error.
  EXPECT_NE(r.out.find(" -- FULN  Execution complete...1 error, 0 warning --"), std::string::npos)
      << r.out;
}

// A design that cannot be read is refused by every command that reads one
// (VIEw DOWn, ACTivate SYMbol and VIEw SHEet, each on its first reading and
// on a later one; RUN, as a sheet not found) with its own lines, in both
// flavours; the file and why are told once for each refusal and counted in
// the closing summary, and the session goes on: a RUN at its end writes the
// design of a clean run.
TEST_F(Fuln, ADesignThatCannotBeReadIsRefusedAndTheSessionGoesOn) {
  const std::string top = build(dir_.path());
  const std::string clean = clean_run(top);
  ASSERT_GT(clean.size(), 68u);
  const std::string blk = dir_.file("lib/blk");
  const std::string sheet = read_file(blk + "/sheet.tm_1");
  // A symbol drawn by the symbol editor, to activate.
  std::filesystem::create_directories(dir_.file("lib/and2"));
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    write_file(
        dir_.file(std::string("lib/and2/") + f),
        read_file(std::string(VELUMORA_SOURCE_DIR) + "/sheet-editor/tests/fixtures/and2/" + f));
  const std::string symbol = read_file(dir_.file("lib/and2/symbol.tm_1"));
  write_file(dir_.file("blk_sheet"), sheet);
  designmut::put_design(dir_.file("other"), "sheet", sheet);
  const std::vector<designmut::Unreadable> cases =
      designmut::unreadable_designs(designmut::NotAFile::named_pipe);
  for (const std::string& flavour : flavours()) {
    for (const designmut::Unreadable& c : cases) {
      const std::string what = flavour + ": " + c.what;
      for (const char* d : {"bad", "badsheet", "blk2"}) {
        std::filesystem::remove_all(dir_.file(d));
        std::filesystem::create_directories(dir_.file(d));
      }
      c.damage(dir_.file("bad"), "symbol", symbol, "1");
      c.damage(dir_.file("badsheet"), "sheet", sheet, "1");
      // The sheet of U2 cannot be read at first, is there again, then its
      // second version cannot be read, then it is there again.
      for (const char* f : {"/sheet.tm", "/sheet.tm_1", "/sheet.tm_2"})
        std::filesystem::remove_all(blk + f);
      c.damage(blk, "sheet", sheet, "1");
      c.damage(dir_.file("blk2"), "sheet", sheet, "2");
      write_file(dir_.file("repair.sh"),
                 "rm -rf lib/blk/sheet.tm lib/blk/sheet.tm_1 lib/blk/sheet.tm_2\n"
                 "printf '_1        \\n' > lib/blk/sheet.tm\ncp blk_sheet lib/blk/sheet.tm_1\n");
      write_file(dir_.file("damage.sh"), "rm -rf lib/blk/sheet.tm\nmv blk2/sheet.tm* lib/blk/\n");
      write_file(dir_.file("bad.cmd"),
                 settings_lines() +
                     "VIEw DOWn U2\nSYSTem 'sh repair.sh'\nVIEw DOWn U2\nVIEw UP\n"
                     "SYSTem 'sh damage.sh'\nVIEw DOWn U2\nRUN\nSYSTem 'sh repair.sh'\n"
                     "ACTivate SYMbol bad\nACTivate SYMbol lib/and2\nACTivate SYMbol bad\n"
                     "VIEw SHEet badsheet\nVIEw SHEet other\nVIEw SHEet badsheet\nRUN\nQUIT\n");
      const testsupport::RunResult r = run_flavour(flavour, "top", "bad.cmd");
      const std::string j = masked(read_file(top + "/current_session"));
      const std::string refused_down =
          "# VIEw DOWn \"U2\"   \n# !! Error : Sheet not found ? : \n# !! \"@DIR@/lib/blk\" \n";
      const std::string expected =
          (c.no_version ? std::string("# VIEw DOWn  \"U2\"   \n"
                                      "# !! Error : No Sheet Available ? : \n"
                                      "# !! : \"@DIR@/lib/blk\" \n")
                        : refused_down) +
          " SYSTem 'sh repair.sh' \n VIEw DOWn  U2 \n VIEw UP   \n SYSTem 'sh damage.sh' \n" +
          refused_down + " RUN \n# Processing : \"\" \n# Processing : \"/U1\" \n" +
          (c.no_version ? "!! Error : Sheet of INStance  \"@DIR@/lib/blk\"  not found ? \n"
                        : "!! Error : Sheet of INStance @DIR@/lib/blk  not found ? \n") +
          "# !! Error no sheet found for : \n# !! : \"@DIR@/lib/blk\" \n"
          " SYSTem 'sh repair.sh' \n# ACTivate SYMbol bad \n" +
          (c.no_version ? "# !! Error : No Symbol Available ? : \"bad\" \n"
                        : "# !! Error : Component not found ? : \"bad\" \n") +
          " ACTivate SYMbol lib/and2 \n# ACTivate SYMbol bad \n"
          "# !! Error : Component not found ? : \"bad\" \n" +
          (c.no_version ? "# VIEw SHEet  \"badsheet\"   \n"
                          "# !! Error : No Sheet Available ? : \"badsheet\" \n"
                        : "# VIEw SHEet \"badsheet\"   \n"
                          "# !! Error : Sheet not found ? : \"badsheet\" \n") +
          " VIEw SHEet other \n# VIEw SHEet \"badsheet\"   \n"
          "# !! Error : Sheet not found ? : \"badsheet\" \n RUN \n";
      EXPECT_NE(j.find(expected), std::string::npos) << what << "\n" << j;
      EXPECT_EQ(testsupport::count(r.out, std::string(" : ") + c.why), 7) << what << "\n" << r.out;
      // The RUN counts the sheet it did not find, and the instance it found
      // none for (the link that names no version once more).
      const std::string errors = c.no_version ? "9" : "8";
      EXPECT_NE(r.out.find("Execution complete..." + errors + " errors, 0 warning"),
                std::string::npos)
          << what << "\n"
          << r.out;
      ASSERT_NO_FATAL_FAILURE(expect_clean_design(read_file(top + "/design_fu"), clean, what, j));
    }
  }
}

// A sheet the reader takes but whose header names no grid cannot be drawn:
// VIEw SHEet and VIEw DOWn refuse it, in both flavours; RUN, which draws
// nothing, walks it as before.
TEST_F(Fuln, ASheetWithoutAGridIsRefusedByTheViews) {
  const std::string top = build(dir_.path());
  const std::string clean = clean_run(top);
  ASSERT_GT(clean.size(), 68u);
  designmut::put_without_grid(dir_.file("lib/blk/sheet.tm_1"), dir_.file("nogrid"),
                              dir_.file("other"));
  write_file(dir_.file("nogrid.cmd"), settings_lines() +
                                          "VIEw DOWn U2\nVIEw SHEet nogrid\nVIEw SHEet other\n"
                                          "VIEw SHEet nogrid\nRUN\nQUIT\n");
  for (const std::string& flavour : flavours()) {
    const testsupport::RunResult r = run_flavour(flavour, "top", "nogrid.cmd");
    const std::string j = masked(read_file(top + "/current_session"));
    EXPECT_NE(j.find("# VIEw DOWn \"U2\"   \n# !! Error : Sheet not found ? : \n"
                     "# !! \"@DIR@/lib/blk\" \n"
                     "# VIEw SHEet \"nogrid\"   \n# !! Error : Sheet not found ? : \"nogrid\" \n"
                     " VIEw SHEet other \n"
                     "# VIEw SHEet \"nogrid\"   \n# !! Error : Sheet not found ? : \"nogrid\" \n"
                     " RUN \n"),
              std::string::npos)
        << flavour << "\n"
        << j;
    designmut::expect_told_and_counted(r.out, "its header names no grid\n", 3, 3, flavour);
    ASSERT_NO_FATAL_FAILURE(expect_clean_design(read_file(top + "/design_fu"), clean, flavour, j));
  }
}

// A sheet or a symbol that the reader takes but that the pages cannot draw
// is refused where it is read (designmut::undrawable_sheets and
// undrawable_symbols) by VIEw DOWn, VIEw SHEet and its Edit form, and
// ACTivate SYMbol, with their not-found lines, in both flavours; bounds at
// the ends of the coordinate range are drawn by both. The
// file and why are told once for each refusal and counted in the closing
// summary, the pages draw what their slots held, and a RUN at the end writes
// the design of a clean run. A symbol of a main object alone is activated
// and drawn.
TEST_F(Fuln, ADesignThatCannotBeDrawnIsRefusedAndTheSessionGoesOn) {
  const std::string top = build(dir_.path());
  const std::string clean = clean_run(top);
  ASSERT_GT(clean.size(), 68u);
  const std::string blk = dir_.file("lib/blk");
  const std::string sheet = read_file(blk + "/sheet.tm_1");
  const std::string and2 =
      read_file(std::string(VELUMORA_SOURCE_DIR) + "/sheet-editor/tests/fixtures/and2/symbol.tm_1");
  auto design = [&](const std::string& d, const char* type, const std::string& data) {
    designmut::put_design(dir_.file(d), type, data);
  };
  design("lib/and2", "symbol", and2);
  design("other", "sheet", sheet);
  write_file(dir_.file("blk_sheet"), sheet);
  const std::vector<designmut::Undrawable> sheets = designmut::undrawable_sheets();
  const std::vector<designmut::Undrawable> symbols = designmut::undrawable_symbols();
  for (size_t k = 0; k < sheets.size(); ++k) {
    design("s" + std::to_string(k), "sheet", sheets[k].damage(sheet));
    write_file(dir_.file("blk_sheet" + std::to_string(k)), sheets[k].damage(sheet));
  }
  for (size_t k = 0; k < symbols.size(); ++k)
    design("y" + std::to_string(k), "symbol", symbols[k].damage(and2));
  // put.sh K puts the sheet of U2 damaged by row K in place (none: whole).
  write_file(dir_.file("put.sh"), "cp \"blk_sheet$1\" lib/blk/sheet.tm_1\n");
  for (const std::string& flavour : flavours()) {
    std::string cmd = settings_lines(), expected;
    designmut::Refusals told;
    designmut::descend_with_each_sheet(sheets, told, "U2", "@DIR@/lib/blk", cmd, expected);
    cmd += "SYSTem 'sh put.sh'\nVIEw DOWn U2\nVIEw ALL Edit\nVIEw UP\nVIEw SHEet other\n";
    expected +=
        " SYSTem 'sh put.sh' \n VIEw DOWn  U2 \n VIEw ALL Edit \n VIEw UP   \n"
        " VIEw SHEet other \n";
    designmut::view_each_sheet(sheets, told, "VIEw ALL Context\n", cmd, expected);
    // The EDIT page's sheet, the top one, stays.
    cmd += "VIEw SHEet Edit s0\nVIEw ALL Edit\nACTivate SYMbol lib/and2\n";
    told.add(sheets[0].why);
    expected +=
        "# VIEw SHEet \"Edit\"   \"s0\"   \n# !! Error : Sheet not found ? : \"s0\" \n"
        " VIEw ALL Edit \n ACTivate SYMbol lib/and2 \n";
    for (size_t k = 0; k < symbols.size(); ++k) {
      const std::string d = "y" + std::to_string(k);
      cmd += "ACTivate SYMbol " + d + "\nVIEw ALL Context\n";
      if (told.refused(symbols[k])) {
        expected +=
            "# ACTivate SYMbol " + d + " \n# !! Error : Component not found ? : \"" + d + "\" \n";
      } else {
        expected += " ACTivate SYMbol " + d + " \n";
      }
      expected += " VIEw ALL Context \n";
    }
    cmd += "ACTivate SYMbol lib/blk\nVIEw ALL Context\nRUN\nQUIT\n";
    expected += " ACTivate SYMbol lib/blk \n VIEw ALL Context \n RUN \n";
    write_file(dir_.file("draw.cmd"), cmd);
    const testsupport::RunResult r = run_flavour(flavour, "top", "draw.cmd");
    const std::string j = masked(read_file(top + "/current_session"));
    EXPECT_NE(j.find(expected), std::string::npos) << flavour << "\n" << expected << "\n" << j;
    const int refusals = told.expect_told(r.out, flavour);
    EXPECT_NE(r.out.find("Execution complete..." + std::to_string(refusals) + " errors, 0 warning"),
              std::string::npos)
        << flavour << "\n"
        << r.out;
    ASSERT_NO_FATAL_FAILURE(expect_clean_design(read_file(top + "/design_fu"), clean, flavour, j));
  }
}

// A sub-sheet placed twice (the example's amp, X1 and X2) whose header
// names no primary object is refused by RUN for each of its instances, in
// both flavours: the second is not taken for a sheet already read.
TEST_F(Fuln, RunRefusesEachInstanceOfASheetWithoutPrimaryObject) {
  std::filesystem::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/netlist", dir_.file("nl"),
                        std::filesystem::copy_options::recursive);
  const std::string amp = dir_.file("nl/amp/sheet.tm_1");
  write_file(amp, designmut::undrawable_sheets().at(0).damage(read_file(amp)));
  write_file(dir_.file("nl/run.cmd"),
             "PRIMitive SPICEMODEL\nPROPerty INStance S SPICEMODEL INST VALUE\n"
             "PROPerty PIN S PIN\nPROPerty NET S NET\nRUN\nQUIT\n");
  for (const std::string& flavour : flavours()) {
    const testsupport::RunResult r = run_flavour(flavour, "top", "run.cmd", dir_.file("nl"));
    EXPECT_EQ(r.out.find("error in tm_package"), std::string::npos) << flavour << "\n" << r.out;
    const std::string j = read_file(dir_.file("nl/top/current_session"));
    const std::string refused =
        "!! Error : Sheet of INStance amp  Invalid ? \n# !! Error no sheet found for : \n"
        "# !! : \"amp\" \n";
    const size_t first = j.find(refused);
    ASSERT_NE(first, std::string::npos) << flavour << "\n" << j;
    EXPECT_NE(j.find(refused, first + 1), std::string::npos) << flavour << "\n" << j;
    EXPECT_NE(j.find(" QUIT \n"), std::string::npos) << flavour << "\n" << j;
  }
}

const std::string fixtures = std::string(VELUMORA_SOURCE_DIR) + "/expand-editor/tests/fixtures";

// The session, mark and grid commands, the default bindings, and a
// co-process whose lines run with tables of their own.
TEST_F(Fuln, SessionMarkAndGridCommands) {
  build(dir_.path());
  write_file(dir_.file("session.cmd"), read_file(fixtures + "/session.cmd"));
  write_file(dir_.file("coproc.sh"), read_file(fixtures + "/coproc.sh"));
  auto r = start({"top", "session.cmd", "lib"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("session.journal", masked(read_file(dir_.path() + "/top/current_session")));
}

// Views down and up the hierarchy, areas, a sheet and a symbol in the
// CONTEXT page and POP between them; a RUN after the moves writes the same
// design as one before them.
TEST_F(Fuln, ViewsAndHierarchyNavigation) {
  const std::string top = build(dir_.path());
  // A symbol drawn by the symbol editor for the CONTEXT page.
  std::filesystem::create_directories(dir_.file("lib/and2"));
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    write_file(
        dir_.file(std::string("lib/and2/") + f),
        read_file(std::string(VELUMORA_SOURCE_DIR) + "/sheet-editor/tests/fixtures/and2/" + f));
  write_file(dir_.file("view.cmd"), read_file(fixtures + "/view.cmd"));
  const std::string first = clean_run(top);
  auto r = start({"top", "view.cmd", dir_.file("lib")});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("view.journal", masked(read_file(top + "/current_session")));
  const std::string second = read_file(top + "/design_fu");
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(second.substr(6), first.substr(6));
}

// Down and up a three-level hierarchy through two blocks: the CONTEXT page
// keeps the top sheet, the simulation path follows, the level slots are
// reused (forty refused views into a primitive take no slot each), and a RUN
// after the moves, and after the INST properties were hidden, writes the
// design of the first RUN.
// VIEw DOWn names an instance by the INST of its own body property family:
// an instance that only its symbol's body names is not found by that name.
TEST_F(Fuln, ViewDownNamesAnInstanceByItsOwnInst) {
  build(dir_.path());
  fresh_toolkit();
  const std::string lib = dir_.file("lib");
  Symbol blk{lib + "/blk", {{"INST", "BX"}}, {pin("A", "IN"), pin("Y", "OUT")}};
  Sheet t;
  t.symbols = {blk};
  t.nets = {named("A"), named("Y")};
  t.instances = {Instance{0, {}, {on(0), on(1)}}, Instance{0, {{"INST", "U7"}}, {on(0), on(1)}}};
  write_sheet(dir_.file("top2"), t);
  write_file(dir_.file("down.cmd"), "VIEW DOWN BX\nVIEW DOWN U7\nQUIT\n");
  auto r = start({"top2", "down.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = read_file(dir_.file("top2/current_session"));
  EXPECT_NE(j.find("# VIEw DOWn \"BX\"   \n# !! Error : No Instance  with \"INST\" \n"),
            std::string::npos)
      << j;
  EXPECT_NE(j.find(" VIEw DOWn  U7 \n"), std::string::npos) << j;
}

TEST_F(Fuln, ThreeLevelsDownAndUp) {
  const std::string top = build_three_levels(dir_.path());
  std::string cmd = settings_lines();
  const std::string first = clean_run(top);
  ASSERT_GT(first.size(), 68u);
  EXPECT_EQ(read_instances(top), "/U1/X3/I1 I1\n/U2/I2 I2\n");

  ASSERT_EQ(mkfifo((top + "/Kolv_To_Spice_Fifo").c_str(), 0600), 0);
  RequestPipe requests(dir_.path(), "top/Kolv_To_Spice_Fifo");
  cmd +=
      "SYSTem 'sh hold.sh'\n"
      "RUN\n"
      "VIEW DOWN U1\n"
      "VIEW DOWN X3\n"
      "STATUS OBJECT EDIT 74\n"
      "STATUS OBJECT CONTEXT 74\n"
      "SELECT PIN EDIT I1 A\n"
      "SELECT PROPERTY EDIT NET A\n"
      "GIVE\n"
      "VIEW DOWN I1\n"
      "VIEW DOWN I1\n"
      "VIEW UP\n"
      "VIEW UP\n"
      "VIEW DOWN U2\n"
      "VIEW ALL CONTEXT\n"
      "VIEW DOWN\n"
      "VIEW ALL EDIT\n"
      "RUN\n"
      "SELECT PROPERTY EDIT NET Y\n"
      "SELECT PIN EDIT I2 Y\n"
      "GIVE\n";
  for (int k = 0; k < 40; ++k) cmd += "VIEW DOWN I2\n";
  cmd +=
      "VIEW UP\n"
      "VIEW DOWN U1\n"
      "VIEW DOWN X3\n"
      "VIEW UP\n"
      "VIEW UP\n"
      "VIEW UP\n"
      "SMASH ON\n"
      "SELECT PROPERTY EDIT INST U*\n"
      "CHANGE PROPERTY SWITCHES NOVISIBLE\n"
      "STATUS PROPERTY EDIT\n"
      "RUN\n"
      "QUIT\n";
  write_file(dir_.file("down.cmd"), cmd);
  auto r = start({"top", "down.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  std::string j = masked(read_file(top + "/current_session"));
  // The forty refusals, once.
  const std::string refusal =
      "# VIEw DOWn \"I2\"   \n"
      "# !! Error : Sheet not found ? : \n# !! \"@DIR@/lib/inv\" \n";
  size_t count = 0;
  for (size_t p = j.find(refusal); p != std::string::npos; p = j.find(refusal)) {
    j.erase(p, refusal.size());
    ++count;
  }
  EXPECT_EQ(count, 40u);
  expect_golden("three_levels.journal", j);
  // Names relative to the level shown, through the index fields of the
  // flat records: the ports' nets are the top-level nets A and Y.
  EXPECT_EQ(requests.take(), "plot A I(I1) \nplot Y I(I2) \n");
  const std::string second = read_file(top + "/design_fu");
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(second.substr(6), first.substr(6));
  EXPECT_EQ(read_instances(top), "/U1/X3/I1 I1\n/U2/I2 I2\n");
}

// The SPICE link: SENd and GIVe through the request pipe of the top sheet,
// read by a stand-in reader; names found in the flat design of the last RUN.
TEST_F(Fuln, SendAndGiveThroughTheRequestPipe) {
  fresh_toolkit();
  const std::string lib = dir_.path() + "/lib";
  std::filesystem::create_directories(lib);
  Symbol res{lib + "/res", {{"MODEL", "res"}}, {pin("1", "INOUT"), pin("2", "INOUT")}};
  Symbol mos{
      lib + "/mos", {{"MODEL", "mos"}}, {pin("D", "INOUT"), pin("G", "IN"), pin("S", "INOUT")}};
  Symbol sub{
      lib + "/sub", {{"MODEL", "sub"}}, {{{"PIN", "A"}, {"PINTYPE", "IN"}, {"IMAC", "'V(*)'"}}}};
  for (const Symbol* sy : {&res, &mos, &sub}) write_symbol_file(sy->dir);
  Sheet t;
  t.symbols = {res, mos, sub};
  t.nets = {named("IN"), named("OUT"), named("GROUND")};
  for (int k = 0; k < 6; ++k) t.nets.push_back(named(std::string(90, static_cast<char>('A' + k))));
  t.instances = {Instance{0, {{"INST", "R1"}}, {on(0), on(1)}},
                 Instance{1, {{"INST", "M1"}}, {on(1), on(0), on(2)}},
                 Instance{2, {{"INST", "X1"}}, {on(1)}}};
  for (int k = 0; k < 6; ++k)
    t.instances.push_back(Instance{0, {{"INST", "RL" + std::to_string(k)}}, {on(3 + k), on(2)}});
  const std::string top = dir_.path() + "/top";
  write_sheet(top, t);
  // The ids of the nets, as the commands name them.
  std::vector<int> net_ids;
  {
    Session s(top);
    INTEGER16 fam = 0, net = 0;
    const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
    for (kv_inq_first_net_id(f, &fam, &net, status); net > 0; kv_inq_next_net_id(f, &net, status))
      net_ids.push_back(net);
  }
  ASSERT_EQ(net_ids.size(), 9u);
  ASSERT_EQ(mkfifo((top + "/Kolv_To_Spice_Fifo").c_str(), 0600), 0);
  RequestPipe requests(dir_.path(), "top/Kolv_To_Spice_Fifo");
  std::string cmd =
      "GIVE\n"
      "SYSTem 'sh hold.sh'\n"
      "PRIMitive MODEL\nPROPerty INStance S MODEL INST\nPROPerty PIN S PIN IMAC\nPROPerty NET S "
      "NET\n"
      "SEND\n"
      "SEND a b c d e f g h i j k l m n o p q\n"
      "SEND PLOT V(1)\n"
      "SELECT OBJECT EDIT N_" +
      std::to_string(net_ids[0]) +
      "\n"
      "GIVE\n"
      "RUN\n"
      "SELECT PIN EDIT R1 1\n"
      "SELECT OBJECT EDIT N_" +
      std::to_string(net_ids[0]) +
      "\n"
      "SMASH ON\n"
      "SELECT PIN EDIT M1 D\n"
      "SELECT PIN EDIT X* A\n"
      "SELECT PIN EDIT Z* A\n"
      "STATUS OBJECT\n"
      "STATUS PROPERTY\n"
      "STATUS NET\n"
      "STATUS OBJECT EDIT 12a\n"
      "STATUS OBJECT EDIT 30001\n"
      "STATUS OBJECT EDIT 20\n"
      "STATUS OBJECT X\n"
      "SELECT OBJECT EDIT I_" +
      std::to_string(net_ids[0]) +
      "\n"
      "GIVE\n"
      "GIVE DB\n"
      "UNSELECT ALL\n"
      "STATUS OBJECT EDIT\n"
      "STATUS PROPERTY EDIT\n"
      "SELECT OBJECT EDIT N_" +
      std::to_string(net_ids[2]) +
      "\n"
      "G\n"
      "UNSELECT ALL\n";
  for (int k = 3; k < 9; ++k) cmd += "SELECT OBJECT EDIT N_" + std::to_string(net_ids[k]) + "\n";
  cmd += "GIVE\nQUIT\n";
  write_file(dir_.file("spice.cmd"), cmd);
  auto r = start({"top", "spice.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  EXPECT_EQ(requests.take(),
            "PLOT V(1) \n"
            "plot IN I(R1) ID(M1) V(1:1) \n"
            "plot DB(IN)  DB(I(R1))  DB(ID(M1))  DB(V(1:1))  \n"
            "plot 0 \n");
  std::string j = masked(read_file(top + "/current_session"));
  for (const std::string& id : {std::to_string(net_ids[0]), std::to_string(net_ids[2])})
    j = replace_all(j, "N_" + id, "N_<id>");
  j = replace_all(j, "I_" + std::to_string(net_ids[0]), "I_<id>");
  for (int k = 3; k < 9; ++k) j = replace_all(j, "N_" + std::to_string(net_ids[k]), "N_<long>");
  expect_golden("spice.journal", j);
}

// A new SPICE analysis: the sheet is checked, an old request pipe removed,
// the netlister run, the circuit file made by its script, the simulator
// started as /bin/sh running the script spice (of the working directory)
// with -x -w and the circuit file, and the analysis script's lines run as
// commands. Stand-ins record what they were given.
TEST_F(Fuln, NewSpiceAnalysis) {
  const std::string top = build(dir_.path());
  const std::string bin = dir_.file("bin");
  std::filesystem::create_directories(bin);
  auto script = [&](const std::string& name, const std::string& body) {
    write_file(bin + "/" + name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
  };
  script("pevrank", "echo \"$@\" >> " + dir_.file("pevrank.args") +
                        "\necho '* netlist' > \"$1/spice3file\"\n");
  script("kolvCreateFileCirDB",
         "echo \"$@\" >> " + dir_.file("cir.args") + "\necho '.include spice3file' > \"$1.cir\"\n");
  // The simulator runs in the background: it tells that it has recorded its
  // arguments by the file "launched", which the command file waits for
  // before the quit ends the editor's process group. The shell reads it as
  // a script: it needs no execute right.
  write_file(dir_.file("spice"), "for a in \"$@\"; do echo \"$a\"; done > " +
                                     dir_.file("spice.args") + "\ntouch " + dir_.file("launched") +
                                     "\n");
  script("kolvSpiceAnalysisDB", "echo 'SEARCH analysis'\n");
  write_file(top + "/Kolv_To_Spice_Fifo", "old");
  write_file(dir_.file("launched.sh"),
             "n=0; while [ ! -e launched ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n");
  write_file(dir_.file("an.cmd"),
             "DODIRectbin fu_new_spice_analysis\nSYSTem 'sh launched.sh'\nQUIT\n");
  testsupport::RunOptions o = options();
  o.env["PATH"] = testsupport::path_with({bin, testsupport::fixture_bin_dir()});
  auto r = testsupport::run({fuln(), "top", "an.cmd"}, o);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  EXPECT_FALSE(testsupport::file_exists(top + "/Kolv_To_Spice_Fifo"));
  EXPECT_EQ(read_file(dir_.file("pevrank.args")), "top\n");
  EXPECT_EQ(read_file(dir_.file("cir.args")), "top\n");
  EXPECT_EQ(read_file(dir_.file("spice.args")), "-x\n-w\ntop.cir\n");
  const std::string j = read_file(top + "/current_session");
  EXPECT_NE(j.find(" SEArch analysis \n"), std::string::npos) << j;

  // A second launch finds the circuit file; the simulator's name and
  // options are fixed (a simulator setting of the sheet editor's is not
  // this program's).
  std::remove(dir_.file("launched").c_str());
  std::remove(dir_.file("spice.args").c_str());
  o.env["VELUMORA_SPICE"] = "myspice -b";
  auto r2 = testsupport::run({fuln(), "top", "an.cmd"}, o);
  EXPECT_EQ(read_file(dir_.file("spice.args")), "-x\n-w\ntop.cir\n") << r2.out;
  EXPECT_EQ(read_file(dir_.file("cir.args")), "top\n");
}

// The SPICE link end to end on the example hierarchy (a source and two
// dividers): the new analysis runs the real netlister from the search path;
// the simulator stand-in records its arguments, runs ngspice -b once on the
// circuit file, makes the request pipe and records the bytes that arrive on
// it; the analysis script's line and a GIVe of the source's pins are the
// requests.
TEST_F(Fuln, SpiceLinkWithASimulatorStandIn) {
  if (system("command -v ngspice >/dev/null 2>&1") != 0) GTEST_SKIP() << "ngspice not installed";
  std::filesystem::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/netlist", dir_.file("nl"),
                        std::filesystem::copy_options::recursive);
  const std::string bin = dir_.file("bin");
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(testsupport::built_program("netlisters/pevrank"),
                                  bin + "/pevrank");
  auto script = [&](const std::string& name, const std::string& body) {
    write_file(bin + "/" + name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
  };
  script("kolvCreateFileCirDB",
         "printf 'dividers\\n.include %s/spice3file\\n.control\\nop\\nprint v(in) v(mid) "
         "v(out)\\n.endc\\n.end\\n' \"$1\" > \"$1.cir\"\n");
  // The stand-in's request pipe appears under its name only once it has a
  // reader: a holder in a session of its own, which keeps what arrives past
  // the editor's quit until the test reads it.
  write_file(dir_.file("nl/spice"),
             "for a in \"$@\"; do echo \"$a\"; done > spice.args\n"
             "for c; do :; done\n"
             "ngspice -b \"$c\" > ngspice.out 2>&1\n"
             "fifo=\"${c%.cir}/Kolv_To_Spice_Fifo\"\n"
             "mkfifo \"$fifo.new\"\n"
             "exec 3<>\"$fifo.new\"\n"
             "setsid sleep 600 <&3 >/dev/null 2>&1 &\n"
             "echo $! > holder.pid\n"
             "mv \"$fifo.new\" \"$fifo\"\n");
  script("kolvSpiceAnalysisDB",
         "n=0; while [ ! -p top/Kolv_To_Spice_Fifo ] && [ $n -lt 600 ]; do sleep 0.1; "
         "n=$((n+1)); done\n"
         "echo 'SEND run op'\n");
  RequestPipe requests(dir_.file("nl"), "top/Kolv_To_Spice_Fifo");
  write_file(dir_.file("nl/an.cmd"),
             "PRIMitive SPICEMODEL\nPROPerty INStance S SPICEMODEL INST VALUE\nPROPerty PIN S "
             "PIN\nPROPerty NET S NET\nRUN\n"
             "DODIRectbin fu_new_spice_analysis\n"
             "UNSELECT ALL\n"
             "SELECT PIN EDIT V1 *\n"
             "GIVE\n"
             "QUIT\n");
  testsupport::RunOptions o = options(dir_.file("nl"));
  o.env["PATH"] = testsupport::path_with({bin, testsupport::fixture_bin_dir()});
  auto r = testsupport::run({fuln(), "top", "an.cmd"}, o);
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = read_file(dir_.file("nl/top/current_session"));
  EXPECT_EQ(read_file(dir_.file("nl/spice.args")), "-x\n-w\ntop.cir\n") << j;
  EXPECT_EQ(requests.take(), "run op \nplot I(V1) \n") << j;
  EXPECT_NE(j.find(" SENd run op \n"), std::string::npos) << j;
  // The netlist the launch made simulates to the divided voltages.
  const std::string sim = read_file(dir_.file("nl/ngspice.out"));
  for (const char* want :
       {"v(in) = 8.000000e+00", "v(mid) = 3.200000e+00", "v(out) = 1.600000e+00"})
    EXPECT_NE(sim.find(want), std::string::npos) << want << "\n" << sim;
}

// Keys, buttons and the command entry under xdotool: the default bindings
// of the function and arrow keys, a rebound key, the "?" completion (a
// comment line left as typed) and Control+D.
TEST_F(Fuln, KeysFromTheKeyboard) {
  build(dir_.path());
  // Each action waits for its effect in the journal before the next one.
  // Control+Shift+N, which must do nothing, shows none, and the entry's
  // completions write their lines only with the next command: those
  // actions are taken in their order all the same. The entry is emptied by
  // keys (a triple click is a triple click only when its clicks come
  // quickly enough).
  const std::string keys = dir_.file("keys.sh");
  write_file(keys, testsupport::xwait_prelude() +
                       "J=top/current_session\n"
                       // Lines that show nothing are found in the debug log.
                       "D=top/debug_fuln\n"
                       "W=$(xwait_window 'Expand Editor FULN')\n"
                       "xwait_lines $J '# End of DO'\n"
                       "xdotool mousemove --window $W 600 500\n"
                       "xdotool key ctrl+F4; xwait_lines $J ' SNAp ON'\n"
                       "xdotool key alt+F7; xwait_lines $J ' SMAsh ON'\n"
                       "xdotool key F2; xwait_lines $J '# KEY : f2'\n"
                       "xdotool key Up; xwait_lines $D 'cmd :\"$CU1 \"' 2\n"
                       "xdotool key F1; xwait_lines $J 'Nothing Selected'\n"
                       "xdotool click 2; xwait_lines $D 'cmd :\"$XIM \"'\n"
                       "xdotool key ctrl+shift+n\n" +
                       entry_function() +
                       "entry 'basepoint?'\n"
                       "xdotool key Return; xwait_lines $J 'Invalid point (outside of page'\n"
                       "entry 'GRID ?'\n"
                       // A comment completes to nothing and shows nothing.
                       "entry '# note?'\n"
                       "entry 'BAS?'\n"
                       "xdotool mousemove --window $W 600 500 key ctrl+d\n");
  write_file(dir_.file("keys.cmd"), read_file(fixtures + "/keys.cmd"));
  auto r = start({"top", "keys.cmd", "keys.sh"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("keys.journal", masked(read_file(dir_.path() + "/top/current_session")));
}

// Control+A while a co-process runs ends the run: the script holds after
// its first line until the press has been sent (xdotool ends only once the
// server has taken it), so the press waits in the queue when the next line
// arrives, and neither that line nor any later one runs.
TEST_F(Fuln, ControlAEndsACoProcessRun) {
  build(dir_.path());
  write_file(dir_.file("slow.sh"),
             "echo 'SEARCH one'\ni=0\n"
             "while [ ! -e pressed ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
             "echo 'SEARCH never'\necho 'SEARCH never2'\n");
  write_file(dir_.file("keys.sh"), testsupport::xwait_prelude() +
                                       "J=top/current_session\n"
                                       "W=$(xwait_window 'Expand Editor FULN')\n"
                                       "xdotool mousemove --window $W 600 500\n"
                                       "xwait_lines $J ' SEArch one'\n"
                                       "xdotool key ctrl+a; touch pressed\n"
                                       "xwait_lines $J '# End of Exec' 2\n"
                                       "xdotool key ctrl+d\n");
  write_file(dir_.file("run.cmd"), "! sh keys.sh >/dev/null 2>&1 &\n! sh slow.sh\n");
  auto r = start({"top", "run.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string j = read_file(dir_.path() + "/top/current_session");
  EXPECT_NE(j.find("# sh slow.sh \n SEArch one \n# End of Exec \n"), std::string::npos) << j;
  EXPECT_EQ(j.find("never"), std::string::npos) << j;
}

// After a command typed into the entry the EDIT page's window shows what
// the command drew into the page, before anything exposes it: the window,
// captured from the screen before and after BASEpoint moved the base-point
// mark, and after the window was unmapped and mapped again (its exposure
// redraws the page whole) and a command that draws nothing ran.
TEST_F(Fuln, TheEditWindowShowsThePageAfterACommand) {
  build(dir_.path());
  // The tab stack keeps the page in view at a positive x, the other left of
  // it. Each typed line waits for its journal line: by then every event
  // before its keys was handled. A command writes its line before it draws,
  // so the window is taken after the next line, of a command that draws
  // nothing.
  write_file(dir_.file("page.sh"),
             testsupport::xwait_prelude() +
                 "J=top/current_session\n"
                 "W=$(xwait_window 'Expand Editor FULN')\n"
                 "xwait_lines $J '# End of DO'\n"
                 "cap() { w=$(xwininfo -root -tree | awk '/ 1177x819\\+[0-9]/ {print $1; exit}');"
                 " import -window \"$w\" \"ppm:$1\"; }\n" +
                 entry_function() +
                 "entry 'ASSIGN $VAR1 a' ' ASSIgn $VAR1 a'\n"
                 "cap before.ppm\n"
                 "entry 'BASEPOINT EDIT 2 2' ' BASEpoint'\n"
                 "entry 'ASSIGN $VAR1 c' ' ASSIgn $VAR1 c'\n"
                 "cap after.ppm\n"
                 "xdotool windowunmap --sync $W windowmap --sync $W\n"
                 "entry 'ASSIGN $VAR1 b' ' ASSIgn $VAR1 b'\n"
                 "cap exposed.ppm\n"
                 "xdotool mousemove --window $W 600 500 key ctrl+d\n");
  write_file(dir_.file("page.cmd"), "SYSTem 'sh page.sh >/dev/null 2>&1 &'\n");
  auto r = start({"top", "page.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string before = read_file(dir_.file("before.ppm"));
  const std::string after = read_file(dir_.file("after.ppm"));
  const std::string exposed = read_file(dir_.file("exposed.ppm"));
  ASSERT_GT(before.size(), 1177u * 819u * 3u) << read_file(dir_.file("top/current_session"));
  EXPECT_NE(after, before);
  EXPECT_EQ(after.size(), exposed.size());
  EXPECT_TRUE(after == exposed) << "the window after BASEpoint differs from its page";
}

// A window made smaller shows its page at once: the window captured after
// the shrink and a command that draws nothing is the one captured after an
// exposure (unmapped and mapped again) redrew the page whole.
TEST_F(Fuln, AShrunkWindowShowsItsPage) {
  build(dir_.path());
  write_file(dir_.file("shrink.sh"), testsupport::xwait_prelude() +
                                         "J=top/current_session\n"
                                         "W=$(xwait_window 'Expand Editor FULN')\n"
                                         "xwait_lines $J '# End of DO'\n" +
                                         entry_function() +
                                         "xdotool windowsize --sync $W 1000 800\n"
                                         "entry 'ASSIGN $VAR1 a' ' ASSIgn $VAR1 a'\n"
                                         "import -window $W ppm:shrunk.ppm\n"
                                         "xdotool windowunmap --sync $W windowmap --sync $W\n"
                                         "entry 'ASSIGN $VAR1 b' ' ASSIgn $VAR1 b'\n"
                                         "import -window $W ppm:exposed.ppm\n"
                                         "xdotool mousemove --window $W 600 500 key ctrl+d\n");
  write_file(dir_.file("shrink.cmd"), "SYSTem 'sh shrink.sh >/dev/null 2>&1 &'\n");
  auto r = start({"top", "shrink.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string shrunk = read_file(dir_.file("shrunk.ppm"));
  const std::string exposed = read_file(dir_.file("exposed.ppm"));
  ASSERT_GT(shrunk.size(), 900u * 700u * 3u) << read_file(dir_.file("top/current_session"));
  EXPECT_TRUE(shrunk == exposed) << "the shrunk window does not show its page";
}

// VIEw AREa on the EDIT page: a side of no length is widened by 5000 units,
// the corners are put in order, the page is fitted to the rectangle (the
// scale is the larger of its width and height over the drawing area's
// pixels, plus a twentieth, at least 1; the window centred on it), and the
// window is then shifted by -5000 in x and -10000 in y. The fit is read back
// through MARK, which puts the pointer on the pixel of its point: x / scale -
// xmin / scale from the area's corner, the same in y.
TEST_F(Fuln, AreaFitsWidenAndShiftTheRectangle) {
  build(dir_.path());
  struct Fit {
    const char* area;                                    // the corners as typed
    INTEGER32 x1, y1, x2, y2;                            // widened and ordered
    std::vector<std::pair<INTEGER32, INTEGER32>> marks;  // points shown, in design units
  };
  const Fit fits[] = {
      {"1 1.02 1 1.02", 100000, 102000, 105000, 107000, {{95000, 95000}, {100000, 95000}}},
      {"1 1 3 1", 100000, 100000, 300000, 105000, {{100000, 100000}, {250000, 100000}}},
      {"2 0.5 2 2.5", 200000, 50000, 205000, 250000, {{200000, 100000}, {200000, 200000}}},
      {"0.5 1.5 2.5 2.5", 50000, 150000, 250000, 250000, {{100000, 200000}, {200000, 200000}}},
      {"2.5 2.5 0.5 1.5", 50000, 150000, 250000, 250000, {{100000, 200000}, {200000, 200000}}},
      {"0.5 2.5 2.5 1.5", 50000, 150000, 250000, 250000, {{100000, 200000}, {200000, 200000}}},
  };
  // The script writes the EDIT drawing area's size, then the pointer's
  // place in it after each MARK.
  std::string script = testsupport::xwait_prelude() +
                       "J=top/current_session\n"
                       "W=$(xwait_window 'Expand Editor FULN')\n"
                       "xwait_lines $J '# End of DO'\n"
                       "A=$(xwininfo -root -tree | awk '/ 1177x819\\+[0-9]/ {print $1; exit}')\n"
                       "eval \"$(xwininfo -id $A | awk '/Absolute upper-left X/ {print \"AX=\"$4}"
                       " /Absolute upper-left Y/ {print \"AY=\"$4} /Width:/ {print \"AW=\"$2}"
                       " /Height:/ {print \"AH=\"$2}')\"\n"
                       "echo \"$AW $AH\" > fit.txt\n" +
                       entry_function() +
                       "at() { eval $(xdotool getmouselocation --shell);"
                       " echo \"$((X - AX)) $((Y - AY))\" >> fit.txt; }\n";
  int views = 0, marks = 0;
  for (const Fit& f : fits) {
    script += "entry 'VIEw AREa Edit " + std::string(f.area) + "' ' VIEw AREa  Edit ' " +
              std::to_string(++views) + "\n";
    for (const auto& [x, y] : f.marks) {
      char words[64];
      snprintf(words, sizeof words, "MARK Edit %g %g", x / 1e5, y / 1e5);
      script +=
          "entry '" + std::string(words) + "' ' MARK Edit ' " + std::to_string(++marks) + "; at\n";
    }
  }
  script += "xdotool mousemove --window $W 600 500 key ctrl+d\n";
  write_file(dir_.file("fit.sh"), script);
  write_file(dir_.file("fit.cmd"), "SYSTem 'sh fit.sh >/dev/null 2>&1 &'\n");
  auto r = start({"top", "fit.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string journal = read_file(dir_.file("top/current_session"));
  std::istringstream in(read_file(dir_.file("fit.txt")));
  int64_t wx = 0, wy = 0;
  ASSERT_TRUE(in >> wx >> wy) << journal;
  for (const Fit& f : fits) {
    SCOPED_TRACE(f.area);
    int64_t scale = std::max((int64_t{f.x2} - f.x1) / wx, (int64_t{f.y2} - f.y1) / wy);
    scale += scale / 20;
    if (scale < 1) scale = 1;
    const int64_t xmin = (int64_t{f.x1} + f.x2) / 2 - wx * scale / 2 - 5000;
    const int64_t ymin = (int64_t{f.y1} + f.y2) / 2 - wy * scale / 2 - 10000;
    for (const auto& [x, y] : f.marks) {
      int px = -1, py = -1;
      ASSERT_TRUE(in >> px >> py) << journal;
      EXPECT_EQ(px, x / scale - xmin / scale) << x << " " << y << ", scale " << scale;
      EXPECT_EQ(py, y / scale - ymin / scale) << x << " " << y << ", scale " << scale;
    }
  }
}

// The tool-bar menus and the file dialogs under xdotool, on the example
// hierarchy: an entry that rebinds button 3 and a drag that selects, the
// View, UnSelect and Options entries, the quick message of View Up on the
// CONTEXT page, the sheet and symbol dialogs given directory names that hold
// a blank, a ";" and a quote (each reaches its command as one word, nothing
// else runs), and the tool-bar Quit button, which asks a simulator that
// took a request to quit.
TEST_F(Fuln, MenusAndDialogs) {
  std::filesystem::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/netlist", dir_.path(),
                        std::filesystem::copy_options::recursive);
  const std::string odd_sheet = "a b;VIEW ALL'", odd_symbol = "sym;QUIT";
  std::filesystem::copy(dir_.file("amp"), dir_.file(odd_sheet));
  std::filesystem::copy(dir_.file("lib/res"), dir_.file(odd_symbol));
  ASSERT_EQ(mkfifo(dir_.file("top/Kolv_To_Spice_Fifo").c_str(), 0600), 0);
  RequestPipe requests(dir_.path(), "top/Kolv_To_Spice_Fifo");
  // Each step waits for what the program shows of it: a journal line, the
  // quick message's window, the dialog's window. The drawing page takes the
  // pointer's place when it handles a button, so the drag moves on only
  // once the press has marked its corner and the next menu waits for the
  // release's selection. The tab's click and the menu after it are handled
  // in their order.
  write_file(dir_.file("menus.sh"),
             testsupport::xwait_prelude() + ". " + sh_word(testsupport::menu_walk_script()) +
                 "\n"
                 "J=top/current_session\n"
                 "W=$(xwait_window 'Expand Editor FULN')\n"
                 "xwait_lines $J '# End of DO'\n"
                 // Button 3 posts a menu at the pointer: the entry is reached by
                 // its place (entries 21 pixels high, separators 2) and chosen by
                 // the release; the shared walk waits for the menu and closes it
                 // again when a try goes wrong (three tries). The window is at
                 // the screen's origin. With a fourth word, the pick waits for
                 // one more journal line holding it.
                 "pick() { n=$(grep -cF -- \"${4:-}\" $J);"
                 " for i in 1 2 3; do menu $1 15 $(($1 + 40)) $((27 + 21 * $2 + 2 * $3))"
                 " && break; done;"
                 " [ -z \"${4:-}\" ] || xwait_lines $J \"$4\" $((n + 1)); }\n"
                 // A file dialog: the text typed into its selection field, and
                 // the journal line of the command it runs.
                 "dialog() { D=$(timeout 60 xdotool search --sync --onlyvisible --name filesb |"
                 " tail -1); xdotool mousemove --window $D 40 282;"
                 " xdotool type --delay 40 \"$1\"; xdotool key Return; xwait_lines $J \"$2\"; }\n"
                 "pick 615 0 0 ' DEFine KEY b3u '\n"
                 "xdotool mousemove --window $W 30 115 mousedown 3\n"
                 "xwait_lines $J ' MARK RECtangle '\n"
                 "xdotool mousemove --window $W 1180 920 mouseup 3\n"
                 "xwait_lines $J ' SELect AREa '\n"
                 "pick 573 2 2 '# VIEw DOWn '\n"
                 "pick 669 0 0 ' UNSelect ALL '\n"
                 "pick 573 0 0 ' VIEw ALL '\n"
                 "pick 62 0 0 '# CHEck  SHEet > nb_warnings'\n"
                 "xdotool mousemove --window $W 215 80 click 1\n"
                 "pick 573 3 2\n"
                 "timeout 60 xdotool search --sync --onlyvisible --name Quick_Message >/dev/null\n"
                 // A directory whose path is longer than the 504 characters a
                 // sheet name holds: refused with a second message box.
                 "pick 807 0 0\n"
                 "D=$(timeout 60 xdotool search --sync --onlyvisible --name filesb | tail -1)\n"
                 "xdotool mousemove --window $D 40 282\n"
                 "xdotool type \"$PWD/$(printf 'd%.0s' $(seq 1 520))/sheet.tm\"\n"
                 "xdotool key Return\n"
                 "n=0; until [ $(xdotool search --onlyvisible --name Quick_Message | wc -l) -ge 2 ]"
                 " || [ $n -ge 600 ]; do sleep 0.1; n=$((n + 1)); done\n"
                 "pick 807 0 0\n"
                 "dialog \"" +
                 odd_sheet +
                 "/sheet.tm\" ' VIEw SHEet Context '\n"
                 // The message boxes, counted once a later command has run:
                 // View Up had been handled whole by then.
                 "xdotool search --name Quick_Message | wc -l > quick.txt\n"
                 "pick 807 1 0\n"
                 "dialog \"" +
                 odd_symbol +
                 "/symbol.tm\" ' ACTivate SYMbol '\n"
                 "xdotool mousemove --window $W 85 48 click 1\n");
  write_file(dir_.file("menus.cmd"),
             "SYSTem 'sh hold.sh'\n"
             "SEND hello\n"
             "SYSTem 'sh menus.sh >/dev/null 2>&1 &'\n");
  auto r = start({"top", "menus.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("menus.journal", masked(read_file(dir_.file("top/current_session"))));
  EXPECT_EQ(read_file(dir_.file("quick.txt")), "2\n");
  EXPECT_EQ(requests.take(), "hello \n quit force \n");
}

// A sheet directory of a long name makes the Open dialog's lists wider than
// the screen: the dialog comes up inside the screen all the same (its lists
// scroll), and its Cancel button, pressed by the pointer, closes it without
// viewing anything; the session goes on.
TEST_F(Fuln, WideOpenDialogStaysOnTheScreen) {
  build(dir_.path());
  testsupport::wide_file_dialog_name(dir_.path(), "sheet.tm");
  write_file(dir_.file("fsb.sh"),
             testsupport::xwait_prelude() +
                 "J=top/current_session\n"
                 "W=$(xwait_window 'Expand Editor FULN')\n"
                 "xwait_lines $J '# End of DO'\n"
                 "xdotool mousemove --window $W 215 80 click 1\n"  // the CONTEXT page
                 "xdotool mousemove --window $W 16 47 click 1\n"   // Open
                 "filesb_cancel dialog.txt\n"
                 "xdotool mousemove --window $W 600 500 key ctrl+d\n");
  write_file(dir_.file("fsb.cmd"), "SYSTem 'sh fsb.sh >/dev/null 2>&1 &'\n");
  auto r = start({"top", "fsb.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  testsupport::expect_file_dialog_on_screen(read_file(dir_.file("dialog.txt")), "fuln Open");
  const std::string j = read_file(dir_.file("top/current_session"));
  EXPECT_FALSE(r.timed_out) << j;
  EXPECT_EQ(j.find("VIEw SHEet Context"), std::string::npos) << j;
}

// The file dialogs leave the working directory alone: after the Open dialog
// has shown a sheet of another folder (named by its whole path), a RUN typed
// into the command entry still finds the sheet given at start and the
// sheets and symbols its instances name relative to it, and writes the
// design of a clean run.
TEST_F(Fuln, RunAfterTheOpenDialogFindsTheSheetsNamedAtStart) {
  std::filesystem::copy(std::string(VELUMORA_SOURCE_DIR) + "/examples/netlist", dir_.path(),
                        std::filesystem::copy_options::recursive);
  const std::string top = dir_.file("top");
  const std::string clean = clean_run(top);
  ASSERT_GT(clean.size(), 68u);
  // What the clean run told from its RUN on.
  auto told_by_run = [](const std::string& journal) {
    const size_t at = journal.find("\n RUN \n");
    return at == std::string::npos ? std::string() : journal.substr(at);
  };
  const std::string clean_told = told_by_run(read_file(top + "/current_session"));
  ASSERT_NE(clean_told, "");
  std::filesystem::create_directories(dir_.file("elsewhere"));
  std::filesystem::copy(dir_.file("amp"), dir_.file("elsewhere/other"),
                        std::filesystem::copy_options::recursive);
  write_file(dir_.file("dialog.sh"),
             testsupport::xwait_prelude() + ". " + sh_word(testsupport::menu_walk_script()) +
                 "\n"
                 "J=top/current_session\n"
                 "W=$(xwait_window 'Expand Editor FULN')\n"
                 "xwait_lines $J '# End of DO'\n"
                 "xdotool mousemove --window $W 215 80 click 1\n"  // the CONTEXT page
                 // The Get Comp menu's first entry: the sheet dialog.
                 "for i in 1 2 3; do menu 807 15 847 27 && break; done\n"
                 "D=$(timeout 60 xdotool search --sync --onlyvisible --name filesb | tail -1)\n"
                 "xdotool mousemove --window $D 40 282\n"
                 "xdotool type --delay 40 'elsewhere/other/sheet.tm'; xdotool key Return\n"
                 "xwait_lines $J ' VIEw SHEet Context '\n" +
                 entry_function() +
                 "entry RUN; xwait_lines $J ' RUN '\n"
                 "entry QUIT\n");
  write_file(dir_.file("dialog.cmd"),
             settings_lines() + "SYSTem 'sh dialog.sh >/dev/null 2>&1 &'\n");
  std::remove((top + "/design_fu").c_str());
  auto r = start({"top", "dialog.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string journal = read_file(top + "/current_session");
  EXPECT_NE(journal.find("\n VIEw SHEet Context " + dir_.file("elsewhere/other") + " \n"),
            std::string::npos)
      << journal;
  EXPECT_EQ(told_by_run(journal), clean_told) << journal;
  expect_clean_design(read_file(top + "/design_fu"), clean, "RUN after the dialog", journal);
}

// A sheet drawn by the sheet editor from a command file: two and2 gates of
// a symbol drawn by the symbol editor, one wire onto a pin. fuln expands it
// as the headless driver does.
TEST_F(Fuln, ASheetDrawnByKolv) {
  const std::string kv_fixtures = std::string(VELUMORA_SOURCE_DIR) + "/sheet-editor/tests/fixtures";
  std::filesystem::create_directories(dir_.file("lib/and2"));
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    write_file(dir_.file(std::string("lib/and2/") + f), read_file(kv_fixtures + "/and2/" + f));
  std::filesystem::create_directories(dir_.file("flat"));
  write_file(dir_.file("draw.cmd"),
             "ACTivate SYMbol lib/and2\n"
             "INStantiate SYMbol 1 1\n"
             "INStantiate SYMbol 2 1\n"
             "NET STArt 0.5 1.1\n"
             "NET CONtinue 0.9 1.1\n"
             "BYE\n");
  testsupport::RunOptions o = options();
  o.env["TMPDIR"] = dir_.path();
  o.timeout_seconds = 60;
  auto k =
      testsupport::run({testsupport::built_program("sheet-editor/kolv"), "flat", "draw.cmd"}, o);
  ASSERT_TRUE(testsupport::file_exists(dir_.file("flat/sheet.tm"))) << k.out << k.err;

  const char* const kv_settings[] = {"PRIMitive model", "PROPerty INStance S model inst",
                                     "PROPerty PIN S pin pintype", "PROPerty NET S NET"};
  // The sheet names its symbol relative to the directory the editors ran in.
  std::string expected;
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  {
    Session s(dir_.file("flat"));
    for (const char* line : kv_settings) s.run(line);
    s.run("RUN");
    // The symbol's own placeholder values stay on its instances (the sheet
    // editor cannot set properties yet): both are named "inst", and the
    // pin type "pintype" is reported on each of their four pins.
    EXPECT_EQ(tm_vext.num_errors, 4) << s.history();
    EXPECT_NE(s.history().find("# ? Error : Invalid Pintype on Pin : \n#  Pin Path : \"/inst/B\" "),
              std::string::npos)
        << s.history();
    EXPECT_EQ(fu_sext.max_inst_cur, 2);
    EXPECT_EQ(fu_sext.max_pin_cur, 4);
    expected = read_file(dir_.file("flat/design_fu"));
  }
  std::filesystem::current_path(here);
  std::string cmd;
  for (const char* line : kv_settings) cmd += std::string(line) + "\n";
  write_file(dir_.file("run.cmd"), cmd + "RUN\nQUIT\n");
  std::remove(dir_.file("flat/design_fu").c_str());
  auto r = start({"flat", "run.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  const std::string got = read_file(dir_.file("flat/design_fu"));
  ASSERT_EQ(got.size(), expected.size()) << read_file(dir_.file("flat/current_session"));
  EXPECT_EQ(got.substr(6), expected.substr(6));
  EXPECT_NE(r.out.find("4 errors, 0 warning --"), std::string::npos) << r.out;
}

// Area and name selection on a sheet drawn by the sheet editor (two and2
// gates, one wire onto a pin), with the STAtus listings, the property
// switches and the links; the journal is the golden.
TEST_F(Fuln, AreaAndNameSelection) {
  const std::string kv_fixtures = std::string(VELUMORA_SOURCE_DIR) + "/sheet-editor/tests/fixtures";
  std::filesystem::create_directories(dir_.file("lib/and2"));
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    write_file(dir_.file(std::string("lib/and2/") + f), read_file(kv_fixtures + "/and2/" + f));
  std::filesystem::create_directories(dir_.file("flat"));
  write_file(dir_.file("draw.cmd"),
             "ACTivate SYMbol lib/and2\n"
             "INStantiate SYMbol 1 1\n"
             "INStantiate SYMbol 2 1\n"
             "NET STArt 0.5 1.1\n"
             "NET CONtinue 0.9 1.1\n"
             "NET STArt 0.5 2.1\n"
             "NET CONtinue 0.9 2.1\n"
             "NET CONtinue 0.9 2.5\n"
             "BYE\n");
  testsupport::RunOptions o = options();
  o.env["TMPDIR"] = dir_.path();
  o.timeout_seconds = 60;
  auto k =
      testsupport::run({testsupport::built_program("sheet-editor/kolv"), "flat", "draw.cmd"}, o);
  ASSERT_TRUE(testsupport::file_exists(dir_.file("flat/sheet.tm"))) << k.out << k.err;
  write_file(dir_.file("select.cmd"), read_file(fixtures + "/select.cmd"));
  auto r = start({"flat", "select.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
  expect_golden("select.journal", masked(read_file(dir_.file("flat/current_session"))));
}

// RUN reads each link file once, however many instances walk the same
// block: three instances of lib/blk, whose sheet holds an inverter, cost the
// block's symbol and sheet links, its data file and the inverter's link. A
// RUN after the inverter was saved again sees its new version in each walk
// of the block.
TEST_F(Fuln, EachRunReadsEveryLinkFileOnce) {
  const std::string top = build(dir_.path());
  const std::string lib = dir_.path() + "/lib";
  Symbol portin{lib + "/portin", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}};
  Symbol portout{lib + "/portout", {{"CLASS", "PORTOUT"}}, {pin("P", "IN")}};
  Symbol blk{lib + "/blk", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  Sheet t;
  t.symbols = {portin, portout, blk};
  t.nets = {named("A"), named("N1"), named("N2"), named("Y")};
  t.instances = {Instance{0, {}, {on(0, {{"NET", "A"}})}}, Instance{1, {}, {on(3, {{"NET", "Y"}})}},
                 Instance{2, {{"INST", "U1"}}, {on(0), on(1)}},
                 Instance{2, {{"INST", "U2"}}, {on(1), on(2)}},
                 Instance{2, {{"INST", "U3"}}, {on(2), on(3)}}};
  const std::string chain = dir_.path() + "/chain";
  write_sheet(chain, t);
  write_file(dir_.file("resave.sh"), "printf '_2        \\n' > lib/inv/symbol.tm\n");
  write_file(dir_.file("chain.cmd"), settings_lines() + "RUN\nSYSTem 'sh resave.sh'\nRUN\nQUIT\n");
  auto r = start({"chain", "chain.cmd"});
  EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;

  const std::string journal = read_file(chain + "/current_session");
  const size_t resave = journal.find("SYSTem");
  ASSERT_NE(resave, std::string::npos) << journal;
  const std::string old_inverter = "# !! Error on Version (not the current) of : ";
  EXPECT_EQ(testsupport::count(journal.substr(0, resave), old_inverter), 0) << journal;
  EXPECT_EQ(testsupport::count(journal.substr(resave), old_inverter), 3) << journal;

  const std::string log = read_file(chain + "/debug_fuln");
  const std::string run = "FU_PROCESS_COMMAND :  cmd :\"RUN\"";
  const size_t first = log.find(run);
  const size_t second = log.find(run, first + 1);
  const size_t quit = log.find("FU_PROCESS_COMMAND :  cmd :\"QUIT\"");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  ASSERT_NE(quit, std::string::npos) << log;
  const std::string opened = " tm_popen_file  : end : for reading \n";
  EXPECT_EQ(testsupport::count(log.substr(first, second - first), opened), 4) << log;
  // The block's sheet stays in its level's slot: three links.
  EXPECT_EQ(testsupport::count(log.substr(second, quit - second), opened), 3) << log;
}

TEST_F(Fuln, ADirectoryWithoutASheetEndsAtOnce) {
  std::filesystem::create_directories(dir_.path() + "/empty");
  auto r = start({"empty"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("!! error : No sheet Found : \"empty\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" -- FULN  Execution complete...1 error, 0 warning --"), std::string::npos)
      << r.out;
}

// A co-process's output line runs as it was printed, its blanks included (a
// tab becomes a blank); a line of blanks is not an empty line and the reading
// goes on; an empty line ends it. Both flavours.
TEST_F(Fuln, CoProcessLinesRunAsPrinted) {
  build(dir_.path());
  write_file(dir_.file("lines.sh"),
             "printf '  SEARCH  a\\tb  \\n   \\nSEARCH c\\n\\nSEARCH d\\n'\n");
  write_file(dir_.file("lines.cmd"), "!sh lines.sh\nQUIT\n");
  for (const std::string& flavour : flavours()) {
    run_flavour(flavour, "top", "lines.cmd");
    const std::string log = read_file(dir_.file("top/debug_fuln"));
    for (const char* line :
         {" FU_PROCESS_COMMAND :  cmd :\"  SEARCH  a b  \"\n",
          " FU_PROCESS_COMMAND :  cmd :\"   \"\n", " FU_PROCESS_COMMAND :  cmd :\"SEARCH c\"\n"})
      EXPECT_NE(log.find(line), std::string::npos) << flavour << ": " << line << "\n" << log;
    EXPECT_EQ(log.find("SEARCH d"), std::string::npos) << flavour << "\n" << log;
  }
}

// The second log in the working directory and the flat design file are
// fixed names: a symbolic link planted there is not written through; the
// start-up names the file and why, and ends with a failing status. A check
// report that cannot be written is told and counted in the closing summary.
TEST_F(Fuln, FixedNamesAreNotWrittenThroughALink) {
  const std::string top = build(dir_.path());
  write_file(dir_.file("target"), "the user's file\n");
  ASSERT_EQ(symlink("target", dir_.file("debug_fuln2").c_str()), 0);
  auto r = start({"top"});
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_NE(
      r.out.find("impossible to open  DEBUG file  2   : \"debug_fuln2\" : is a symbolic link"),
      std::string::npos)
      << r.out;
  // The debug log's line names the file alone.
  const std::string log = read_file(top + "/debug_fuln");
  EXPECT_NE(log.find("!!! ( INITIALIZE ) impossible to open  DEBUG file  2   : \"debug_fuln2\" \n"),
            std::string::npos)
      << log;
  ASSERT_EQ(unlink(dir_.file("debug_fuln2").c_str()), 0);

  std::remove((top + "/design_fu").c_str());  // the emptied one of the run above
  ASSERT_EQ(symlink(dir_.file("target").c_str(), (top + "/design_fu").c_str()), 0);
  r = start({"top"});
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("impossible to open  designfile_name  : \"top/design_fu\" : is a "
                       "symbolic link"),
            std::string::npos)
      << r.out;
  ASSERT_EQ(unlink((top + "/design_fu").c_str()), 0);

  ASSERT_EQ(symlink(dir_.file("target").c_str(), (top + "/sheet.tm_1.ref").c_str()), 0);
  write_file(dir_.file("check.cmd"), "CHEck SHEet\nQUIT\n");
  r = start({"top", "check.cmd"});
  const std::string journal = read_file(top + "/current_session");
  EXPECT_NE(journal.find("# CHEck  SHEet  \n !! impossible to open : \n"), std::string::npos)
      << journal;
  EXPECT_NE(r.out.find(" -- FULN  Execution complete...1 error, "), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir_.file("target")), "the user's file\n");
}

// A port error (two port names on one net, a port pin without NET), in the
// top sheet or in a block's sheet, ends that sheet's walk with one error: the
// journal shows it once, and the flat design's header and the closing
// summary count it once. The top sheet was saved with the error its check
// found (the sheet editor's BYE saves it so): that count used to be taken
// into the session's at start-up, and the error was counted twice.
TEST_F(Fuln, APortErrorIsCountedOnce) {
  struct Case {
    const char* what;
    std::vector<Instance> ports;
    const char* line;
  } const cases[] = {
      {"two ports on one net",
       {Instance{0, {}, {on(0, {{"NET", "A"}})}}, Instance{0, {}, {on(0, {{"NET", "B"}})}}},
       "# !! Error :2 differents ports connected on same equipot: N_"},
      {"a port without NET",
       {Instance{0, {}, {on(0)}}},
       "# !! Error : PORT without property NET : I_"},
  };
  int run = 0;
  for (const Case& c : cases) {
    for (const char* where : {"top", "lib/blk"}) {
      const std::string base = dir_.file(std::to_string(++run));
      const std::string top = build(base);
      const Symbol portin{
          base + "/lib/portin", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}, {0, 0}, {}};
      const Symbol inv{base + "/lib/inv",
                       {{"MODEL", "inv"}, {"DELAY", "1"}},
                       {pin("A", "IN"), pin("Y", "OUT")},
                       {0, 0},
                       {}};
      write_file(base + "/run.cmd", settings_lines() + "GENerate DATa ON\nRUN\nQUIT\n");
      Sheet t;
      t.symbols = {portin, inv};
      t.nets = {named("A"), named("Y")};
      if (std::string(where) == "top") t.errors = 1;
      t.instances = {Instance{1, {{"INST", "I1"}}, {on(0), on(1)}}};
      t.instances.insert(t.instances.end(), c.ports.begin(), c.ports.end());
      write_sheet(base + "/" + where, t);
      for (const std::string& flavour : flavours()) {
        SCOPED_TRACE(std::string(c.what) + " in " + where + ", " + flavour);
        const testsupport::RunResult r = run_flavour(flavour, "top", "run.cmd", base);
        const std::string j = read_file(top + "/current_session");
        EXPECT_EQ(testsupport::count(j, c.line), 1) << j;
        const std::string data = read_file(top + "/fuln_data");
        EXPECT_NE(data.find(" num_errors           :1\n"), std::string::npos) << data << j;
        EXPECT_NE(r.out.find(" -- FULN  Execution complete...1 error, "), std::string::npos)
            << r.out;
      }
    }
  }
}

TEST_F(Fuln, ArgumentErrors) {
  auto r = start({"nowhere"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find(" !! Unrecoverable Error : the file :'nowhere' is not a  directory ? \n"),
            std::string::npos)
      << r.out;
}

}  // namespace
