// The symbol editor's Xlib-flavour handlers (objects brim1 and brim2), run
// for real under Xvfb by the test driver from command files. The same
// command files run through brim (Motif) give the oracle: the same data dump
// symbol_data, the same object dump list_obj_file and the same check report.
// Then the handlers of this flavour alone, and the mended faults.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "brim6.h"
#include "brim_test_reader.h"
#include "brim_test_util.h"
#include "design_mutations.h"
#include "testsupport.h"
#include "tm_mod0.h"
#include "tm_shell.h"

namespace {

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::Xvfb;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string velumora() {
  return std::string(BRIM_FIXTURES_DIR) + "/velumora";
}

// Runs the driver on `symbol_dir` (relative to `cwd`) with the command file.
brimtest::Run run_xbrim(const Xvfb& x, const std::string& cwd, const std::string& symbol_dir,
                        const std::string& commands) {
  testsupport::write_file(cwd + "/cmdfile", commands);
  testsupport::RunOptions o;
  o.cwd = cwd;
  o.env["DISPLAY"] = x.display();
  o.env["VELUMORA"] = velumora();
  o.env["PATH"] = testsupport::path_with({});
  o.env["TMPDIR"] = cwd;
  o.timeout_seconds = 40;
  brimtest::Run r;
  r.result = testsupport::run(
      {testsupport::built_program("symbol-editor/tests/xbrim_driver"), symbol_dir, "cmdfile"}, o);
  r.journal = read_file(cwd + "/" + symbol_dir + "/current_session");
  return r;
}

// The lines of a journal that a handler wrote (not the command lines).
std::vector<std::string> echo_lines(const std::string& journal) {
  std::vector<std::string> out;
  const std::string e = brimtest::echoes(journal);
  size_t pos = 0;
  while (pos < e.size()) {
    const size_t end = e.find('\n', pos);
    out.push_back(e.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

class XbrimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x.ok()) GTEST_SKIP() << "no Xvfb";
    mkdir(dir.file("sym").c_str(), 0775);
  }
  brimtest::Run xbrim(const std::string& commands) {
    return run_xbrim(x, dir.path(), "sym", commands);
  }
  std::string file(const std::string& name) { return read_file(dir.file("sym/" + name)); }
  Xvfb x;
  TempDir dir{"xbrim-test"};
};

// ---------------------------------------------------------------------------
// The brim command files, through both flavours.

class XbrimSameAsMotif : public ::testing::TestWithParam<const char*> {
 protected:
  Xvfb x;
};

TEST_P(XbrimSameAsMotif, DataDumpObjectDumpAndCheckReport) {
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  const std::string commands =
      read_file(std::string(BRIM_FIXTURES_DIR) + "/commands/" + GetParam()) +
      "list obj\ngenerate data\nbye\n";
  TempDir m("xbrim-motif"), xl("xbrim-xlib");
  mkdir(m.file("sym").c_str(), 0775);
  mkdir(xl.file("sym").c_str(), 0775);
  const auto rm = brimtest::run_brim(x, m.path(), "sym", commands, {}, velumora());
  const auto rx = run_xbrim(x, xl.path(), "sym", commands);
  ASSERT_EQ(rx.result.exit_code, 0) << rx.result.out;
  for (const char* out : {"symbol_data", "list_obj_file", "symbol.tm_1.ref"}) {
    const std::string a = read_file(m.file(std::string("sym/") + out));
    ASSERT_FALSE(a.empty()) << out;
    EXPECT_EQ(read_file(xl.file(std::string("sym/") + out)), a) << out;
  }
  // The saved versions hold the same objects.
  EXPECT_TRUE(file_exists(xl.file("sym/symbol.tm_1")));
  // Every echo and refusal is the same line, the check's findings and
  // counts among them (brim's banner aside, and the end of the command file,
  // which brim does not reach since BYE ends its process group).
  auto lines = [](const std::string& journal) {
    std::string out;
    for (const std::string& l : echo_lines(journal))
      if (l.rfind("# BRIM  version", 0) != 0 && l != "# End of DO ") out += l + "\n";
    return out;
  };
  EXPECT_EQ(lines(rx.journal), lines(rm.journal));
  EXPECT_TRUE(has(rx.journal, "# CHEck  SYMbol > nb_"));
}

INSTANTIATE_TEST_SUITE_P(CommandFiles, XbrimSameAsMotif,
                         ::testing::Values("drawing", "delete", "frames", "grow", "properties",
                                           "components"));

// A library symbol instantiated into another: the references, the check
// report listing them and the data dump agree with brim.
TEST(XbrimLibrary, InstantiatedSymbolsGiveTheSameReportAndData) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  const std::string and2 =
      "line start 3.0 3.0\nline continue 3.2 3.0\nadd pin 2.9 3.1\nsmash on\n"
      "select area all e 3.1 2.95 3.15 3.05\nadd property model and2 3.3 3.3\nbye\n";
  const std::string top =
      "search lib\nactivate symbol and2\ninstantiate symbol 4 3\n"
      "activate symbol and2 MODEL AND2\ninstantiate symbol 5 4\npop\npop\n"
      "check symbol\nlist obj\ngenerate data\nbye\n";
  TempDir m("xbrim-motif"), xl("xbrim-xlib");
  for (TempDir* t : {&m, &xl})
    for (const char* d : {"lib", "lib/and2", "top"}) mkdir(t->file(d).c_str(), 0775);
  brimtest::run_brim(x, m.path(), "lib/and2", and2, {}, velumora());
  brimtest::run_brim(x, m.path(), "top", top, {}, velumora());
  run_xbrim(x, xl.path(), "lib/and2", and2);
  const auto r = run_xbrim(x, xl.path(), "top", top);
  EXPECT_TRUE(has(r.journal, " INStantiate SYMbol 5.00 4.00 \n"));
  EXPECT_TRUE(has(r.journal, " POP \n"));
  for (const char* out : {"top/symbol_data", "top/list_obj_file", "top/symbol.tm_1.ref"}) {
    const std::string a = read_file(m.file(out));
    ASSERT_FALSE(a.empty()) << out;
    EXPECT_EQ(read_file(xl.file(out)), a) << out;
  }
  EXPECT_TRUE(has(read_file(xl.file("top/symbol.tm_1.ref")), "\"lib/and2/symbol.tm_1 MODEL AND2 "));
}

// ADD FRAme without corners takes the marked corner and the cursor, with
// the pointer in the edit viewport. POP takes the context viewport from the
// viewed symbol to the edited, the activated and the viewed one again; only
// the activated one may not be copied from.
TEST(XbrimLibrary, FrameFromTheMarkedCornerAndPopThroughTheThreeSymbols) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  TempDir d("xbrim-pop");
  for (const char* sub : {"lib", "lib/and2", "top"}) mkdir(d.file(sub).c_str(), 0775);
  run_xbrim(x, d.path(), "lib/and2", "bye\n");
  const auto r = run_xbrim(x, d.path(), "top", R"(add frame
mark rectangle e 2 2
mark e 4 4
add frame
search lib
activate symbol and2
view symbol c and2
pop
pop
copy c 5 5
pop
copy c 5 5
pop
quit
)");
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e,
                  "# ADD FRAme \n# !! Error : Cursor Should be in EDIT viewport ? \n"
                  " MARk RECtangle Edit 2.00 2.00 \n MARk Edit 4.00 4.00 \n"
                  " ADD FRAme 2.00 2.00 4.00 4.00 \n"))
      << e;
  EXPECT_TRUE(has(e,
                  " POP \n POP \n# COPy c 5 5 \n# !! Error : you should not copy this symbol ? \n"
                  " POP \n# COPy c 5 5 \n# !! Nothing Valid Selected for  COPy  ? \n POP \n"))
      << e;
}

// ---------------------------------------------------------------------------
// Both flavours against the same oracle.

// Runs `commands` on the symbol `symbol_dir` under `cwd` through brim
// (flavour 0) or through this flavour's handlers (flavour 1).
brimtest::Run run_flavour(const Xvfb& x, int flavour, const std::string& cwd,
                          const std::string& symbol_dir, const std::string& commands) {
  mkdir((cwd + "/" + symbol_dir).c_str(), 0775);
  return flavour == 0 ? brimtest::run_brim(x, cwd, symbol_dir, commands, {}, velumora())
                      : run_xbrim(x, cwd, symbol_dir, commands);
}

// The block of an object in list_obj_file: from its id line to the next
// block.
std::string object_block(const std::string& list, int id) {
  char head[32];
  snprintf(head, sizeof head, "%11d%11d", 1, id);
  const size_t at = list.find(std::string("\n") + head);
  if (at == std::string::npos) return "";
  return list.substr(at + 1, list.find("\n*", at + 1) - at - 1);
}

// Commands and the bounds they leave to some objects of the symbol.
struct BoxCase {
  const char* commands;
  std::vector<std::pair<int, const char*>> boxes;  // objects and their bounds
};

// The object list that `commands` leave on a new symbol "now" in the folder
// `t` (listed before `end` ends the session), into `now`; with `redo`, expects
// the same list once UNDO and REDO of their last step have run (on a new
// symbol "redone").
void list_now_and_redone(const Xvfb& x, int flavour, const TempDir& t, const std::string& commands,
                         const std::string& end, bool redo, std::string& now) {
  run_flavour(x, flavour, t.path(), "now", commands + "list obj\n" + end);
  now = read_file(t.file("now/list_obj_file"));
  ASSERT_FALSE(now.empty());
  if (redo) {
    run_flavour(x, flavour, t.path(), "redone", commands + "undo\nredo\nlist obj\nquit\n");
    EXPECT_EQ(now, read_file(t.file("redone/list_obj_file")));
  }
}

// Expects the object `id` of the object list `list` to have the bounds
// `box`.
void expect_box(const std::string& list, int id, const char* box) {
  EXPECT_TRUE(has(object_block(list, id), std::string("bounds    = ") + box + "  \n"))
      << id << "\n"
      << object_block(list, id);
}

// The boxes an adding command leaves are those that UNDO and REDO of its
// step recompute for every live component: a new object is held by its
// fathers' boxes at once. A pin's square used to widen none of them: neither
// the new symbol's pin nor one that ADD PIN added was held by the pin
// family, the component and the component family until an UNDO or REDO.
TEST(XbrimBoth, AddedObjectsAreHeldByTheirFathersBoxesAtOnce) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  const BoxCase cases[] = {
      // The new symbol: its pin at the component's origin (the component
      // family 2, the component 3, the pin family 5, the pin 6).
      {"",
       {{2, "299000  299000  319600  311000"},
        {3, "-1000  -1000  19600  11000"},
        {5, "-1000  -1000  1000  1000"},
        {6, "-1000  -1000  1000  1000"}}},
      // A pin 50000 right of the component's origin: its fathers reach the
      // right side of its square.
      {"add pin 3.5 3.0\n",
       {{2, "299000  299000  351000  311000"},
        {3, "-1000  -1000  51000  11000"},
        {5, "-1000  -1000  51000  1000"},
        {16, "-1000  -1000  1000  1000"}}},
      {"add pin 2.5 2.8\nadd pin 3.1 3.4\n", {{5, "-51000  -21000  11000  41000"}}},
      {"line start 3.1 3.1\nline continue 3.3 3.2\nadd pin 3.3 3.2\n", {}},
      {"line start 3.1 3.1\narc continue 3.2 3.3\narc stop 3.3 3.1\n", {}},
      {"add frame 2.5 2.5 3.8 3.5\n", {}},
      {"create component 5 4\nadd pin 5.4 4.2\n", {}},
      {"owner pin\nselect area pi e 2.95 2.95 3.05 3.05\nadd property NET n 3.4 2.5\n", {}},
      {"select area pi e 2.95 2.95 3.05 3.05\ncopy e 3.6 3.2\n", {}},
  };
  for (int flavour = 0; flavour < 2; ++flavour) {
    for (const BoxCase& c : cases) {
      SCOPED_TRACE(std::string(flavour == 0 ? "brim: " : "Xlib: ") + c.commands);
      TempDir t("xbrim-bounds");
      std::string now;
      ASSERT_NO_FATAL_FAILURE(
          list_now_and_redone(x, flavour, t, c.commands, "quit\n", *c.commands != '\0', now));
      for (const auto& [id, box] : c.boxes) expect_box(now, id, box);
    }
  }
}

// ORIgin moves the edit component whole: its own box, relative to its
// origin, stays, and the component family's box goes with it, at once and in
// the saved version. The family's box used to stay at the component's old
// place until an UNDO or REDO, and was saved so.
TEST(XbrimBoth, OriginTakesTheBoxesAboveTheComponentAlong) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  const BoxCase cases[] = {
      {"origin 5 4\n", {{2, "499000  399000  519600  411000"}, {3, "-1000  -1000  19600  11000"}}},
      {"line start 3.1 3.1\nline continue 3.3 3.2\norigin 2 1.5\n",
       {{2, "199000  149000  230000  170000"}, {3, "-1000  -1000  30000  20000"}}},
  };
  for (int flavour = 0; flavour < 2; ++flavour) {
    for (const BoxCase& c : cases) {
      SCOPED_TRACE(std::string(flavour == 0 ? "brim: " : "Xlib: ") + c.commands);
      TempDir t("xbrim-origin");
      std::string now;
      ASSERT_NO_FATAL_FAILURE(list_now_and_redone(x, flavour, t, c.commands, "bye\n", true, now));
      // The version BYE saved, read again.
      ASSERT_TRUE(file_exists(t.file("now/symbol.tm_1")));
      run_flavour(x, flavour, t.path(), "now", "list obj\nquit\n");
      const std::string saved = read_file(t.file("now/list_obj_file"));
      for (const auto& [id, box] : c.boxes) {
        expect_box(now, id, box);
        expect_box(saved, id, box);
      }
    }
  }
}

// Values in a saved symbol are design data, and a symbol may come from a
// colleague. The symbol script carries each property value that a DO of it
// in a fresh brim of either flavour gives back byte for byte, and leaves out
// every other with a line naming it, counted in the closing summary; the
// same for the directory of an instantiated symbol. No shell command of a
// value runs.
TEST(XbrimBoth, SymbolScriptCarriesEveryValueWholeOrLeavesItOut) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  struct value_case {
    std::string value;
    bool carried;
  };
  const std::string shell = "x;!touch FILE #";
  const std::vector<value_case> cases = {
      {"plain", true},
      {";", false},
      {"!touch", true},
      {"$VAR1", false},
      {"$arg1", false},
      {"#", true},
      {"'", false},
      {"\"", false},
      {"it's", true},
      {"a\"b", true},
      {"a b", false},
      {shell, false},
      {"'" + shell + "'", true},
      {"\"" + shell + "\"", true},
      {"a\";\"b", true},
  };
  TempDir t("xbrim-script");
  // A library symbol, instantiated in the symbol; its directory is then
  // renamed to one whose name a ";" would cut, and the saved symbol edited
  // to name it, with the values in place of placeholders of their lengths.
  mkdir(t.file("lib").c_str(), 0775);
  run_flavour(x, 0, t.path(), "lib/qqqqqqqq", "bye\n");
  auto placeholder = [](size_t k, size_t length) {
    return length == 1
               ? std::string(1, "KLMNOPWXYZ"[k % 10])
               : "Q" + std::string(1, static_cast<char>('a' + k)) + std::string(length - 2, 'z');
  };
  std::string draw =
      "line start 3.0 3.0\nline continue 3.2 3.0\nsmash on\n"
      "select area all e 3.1 2.95 3.15 3.05\nowner body\n";
  for (size_t k = 0; k < cases.size(); ++k)
    draw += "add property V" + std::to_string(k) + " " + placeholder(k, cases[k].value.size()) +
            " 3.3 3.3\n";
  draw += "unselect all\nsearch lib\nactivate symbol qqqqqqqq\ninstantiate symbol 4 3\nbye\n";
  run_flavour(x, 0, t.path(), "sym", draw);
  std::string data = read_file(t.file("sym/symbol.tm_1"));
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string len(1, static_cast<char>(cases[k].value.size()));
    const std::string from = std::string("\0\0\0", 3) + len + placeholder(k, cases[k].value.size());
    ASSERT_EQ(testsupport::count(data, from), 1) << cases[k].value;
    data.replace(data.find(from), from.size(), std::string("\0\0\0", 3) + len + cases[k].value);
  }
  ASSERT_GE(testsupport::count(data, "qqqqqqqq"), 1);
  for (size_t p = data.find("qqqqqqqq"); p != std::string::npos; p = data.find("qqqqqqqq"))
    data.replace(p, 8, "s;!>FILE");
  testsupport::write_file(t.file("sym/symbol.tm_1"), data);
  std::filesystem::rename(t.file("lib/qqqqqqqq"), t.file("lib/s;!>FILE"));

  const auto generated = run_flavour(x, 0, t.path(), "sym", "generate script\nquit\n");
  const std::string& j = generated.journal;
  int refused = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(testsupport::count(j,
                                 "# !! Error : the script can not carry it whole, left out : "
                                 "property \"V" +
                                     std::to_string(k) + "\" value \"" + cases[k].value +
                                     "\" of component "),
              cases[k].carried ? 0 : 1)
        << cases[k].value << "\n"
        << j;
    refused += cases[k].carried ? 0 : 1;
  }
  EXPECT_EQ(testsupport::count(j,
                               "# !! Error : the script can not carry it whole, left out : "
                               "symbol \"lib/s;!>FILE\" of symbol "),
            1)
      << j;
  ++refused;
  EXPECT_TRUE(has(j, "# GENerate SCRipt  Brim \n# !! error during script generation \n")) << j;
  EXPECT_TRUE(
      has(generated.result.out, "execution complete..." + std::to_string(refused) + " errors, "))
      << generated.result.out;

  // A fresh brim of each flavour runs the script: each value carried comes
  // back whole, the others are not there.
  std::filesystem::copy_file(t.file("sym/symbol_script"), t.file("hostile.symbol_script"));
  for (int flavour = 0; flavour < 2; ++flavour) {
    const std::string copy = flavour == 0 ? "copy-m" : "copy-x";
    run_flavour(x, flavour, t.path(), copy, "do hostile.symbol_script\nlist obj\nquit\n");
    const std::string objects = read_file(t.file(copy + "/list_obj_file"));
    ASSERT_TRUE(has(objects, " name  : \"V0\"\n")) << copy << "\n"
                                                   << read_file(t.file(copy + "/current_session"));
    for (size_t k = 0; k < cases.size(); ++k) {
      const std::string name = " name  : \"V" + std::to_string(k) + "\"\n";
      EXPECT_EQ(testsupport::count(objects, name + " value : \"" + cases[k].value + "\"\n"),
                cases[k].carried ? 1 : 0)
          << copy << " " << cases[k].value;
      EXPECT_EQ(testsupport::count(objects, name), cases[k].carried ? 1 : 0)
          << copy << " " << cases[k].value;
    }
    EXPECT_FALSE(file_exists(t.file("FILE"))) << copy;
  }
}

// A handle or an id naming a component or a symbol that UNDO took back or
// DELete removed is refused as one that names nothing: SELect OBJect used to
// select it and answer as if it had, STAtus OBJect listed it.
// A symbol file whose main object holds no component family (the netlist
// example's resistor), activated or viewed, has no component: both
// flavours activate it, view it and draw it without crosses, refuse to
// place it, and the edit is saved.
TEST(XbrimBoth, ASymbolFileWithoutComponentFamilyIsShownWithoutComponent) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  const std::string res = std::string(BRIM_EXAMPLES) + "/netlist/lib/res/";
  for (const bool xlib : {false, true}) {
    const std::string flavour = xlib ? "xlib" : "motif";
    TempDir d("xbrim-stub");
    for (const char* sub : {"lib", "lib/res", "sym"}) mkdir(d.file(sub).c_str(), 0775);
    for (const char* f : {"symbol.tm", "symbol.tm_1"})
      testsupport::write_file(d.file(std::string("lib/res/") + f), read_file(res + f));
    // The Xlib driver has no VIEw ALL: its context viewport is drawn by the
    // commands that show a symbol.
    const std::string view_all = xlib ? "" : "view all context\n";
    const std::string viewed = xlib ? "" : " VIEw ALL  Context \n";
    const std::string cmd = "add pin 3.5 3.5\nactivate symbol lib/res\n" + view_all +
                            "activate symbol lib/res MODEL res\ninstantiate symbol 5 5\n"
                            "view symbol c lib/res\n" +
                            view_all + "add pin 4.5 4.5\nbye\n";
    const brimtest::Run r = xlib ? run_xbrim(x, d.path(), "sym", cmd)
                                 : brimtest::run_brim(x, d.path(), "sym", cmd, {}, velumora());
    EXPECT_FALSE(has(r.result.out, "error in tm_package")) << flavour << "\n" << r.result.out;
    const std::string e = brimtest::echoes(r.journal);
    EXPECT_TRUE(has(e, " ADD PIN 3.50 3.50 \n ACTivate SYMbol lib/res \n" + viewed +
                           "# ACTivate SYMbol lib/res MODEL res \n"
                           "# !! Error : No Symbol Available ? \n"
                           "# INStantiate SYMbol 5 5 \n"
                           "# !! error : no symbol available for instantiate ? \n"
                           " VIEw SYMbol c lib/res \n" +
                           viewed + " ADD PIN 4.50 4.50 \n BYE \n"))
        << flavour << "\n"
        << e;
    EXPECT_TRUE(file_exists(d.file("sym/symbol.tm_1"))) << flavour;
  }
}

// A symbol that the reader takes but that the pages cannot draw
// (designmut::undrawable_symbols) is refused where it is read, by ACTivate
// SYMbol and VIEw SYMbol on either page, with their not-found lines, in
// both flavours; bounds at the ends of the coordinate range are drawn by
// both. The file and why are told once for each refusal and
// counted, the pages draw what the slots held, and the edit is saved with
// its instance.
TEST(XbrimBoth, ASymbolThatCannotBeDrawnIsRefusedAndTheSessionGoesOn) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  const std::vector<designmut::Undrawable> symbols = designmut::undrawable_symbols();
  for (const bool xlib : {false, true}) {
    const std::string flavour = xlib ? "xlib" : "motif";
    TempDir d("xbrim-draw");
    for (const char* sub : {"lib", "lib/and2", "sym"}) mkdir(d.file(sub).c_str(), 0775);
    const std::string and2 =
        "line start 3.0 3.0\nline continue 3.2 3.0\nadd pin 2.9 3.1\nsmash on\n"
        "select area all e 3.1 2.95 3.15 3.05\nadd property model and2 3.3 3.3\nbye\n";
    if (xlib)
      run_xbrim(x, d.path(), "lib/and2", and2);
    else
      brimtest::run_brim(x, d.path(), "lib/and2", and2, {}, velumora());
    const std::string good = read_file(d.file("lib/and2/symbol.tm_1"));
    ASSERT_FALSE(good.empty()) << flavour;
    for (size_t k = 0; k < symbols.size(); ++k)
      designmut::put_design(d.file("y" + std::to_string(k)), "symbol", symbols[k].damage(good));
    // The Xlib driver has no VIEw ALL: its context viewport is drawn by the
    // commands that show a symbol.
    const std::string view_all = xlib ? "" : "view all context\n";
    const std::string viewed = xlib ? "" : " VIEw ALL  Context \n";
    designmut::Refusals told;
    std::string cmd = "view symbol e y0\n", expected;
    told.add(symbols[0].why);
    expected += "# VIEw SYMbol \"e\"  \"y0\"  \n# !! error : component not found ? : \"y0\" \n";
    cmd += "add pin 3.5 3.5\nactivate symbol lib/and2\n";
    expected += " ADD PIN 3.50 3.50 \n ACTivate SYMbol lib/and2 \n";
    for (size_t k = 0; k < symbols.size(); ++k) {
      const std::string y = "y" + std::to_string(k);
      cmd += "activate symbol " + y + "\n" + view_all;
      expected += told.refused(symbols[k])
                      ? "# ACTivate SYMbol " + y + " \n# !! Error : Component not found ? : \"" +
                            y + "\" \n"
                      : " ACTivate SYMbol " + y + " \n";
      expected += viewed;
    }
    cmd += "view symbol c lib/and2\n";
    expected += " VIEw SYMbol c lib/and2 \n";
    for (size_t k = 0; k < symbols.size(); ++k) {
      const std::string y = "y" + std::to_string(k);
      cmd += "view symbol c " + y + "\n" + view_all;
      expected += told.refused(symbols[k])
                      ? "# VIEw SYMbol \"c\"  \"" + y +
                            "\"  \n# !! error : component not found ? : \"" + y + "\" \n"
                      : " VIEw SYMbol c " + y + " \n";
      expected += viewed;
    }
    cmd += "activate symbol lib/and2\ninstantiate symbol 5 5\nbye\n";
    expected += " ACTivate SYMbol lib/and2 \n INStantiate SYMbol 5.00 5.00 \n BYE \n";
    const brimtest::Run r = xlib ? run_xbrim(x, d.path(), "sym", cmd)
                                 : brimtest::run_brim(x, d.path(), "sym", cmd, {}, velumora());
    const std::string e = brimtest::echoes(r.journal);
    EXPECT_TRUE(has(e, expected)) << flavour << "\n" << expected << "\n" << e;
    const int refusals = told.expect_told(r.result.out, flavour);
    EXPECT_TRUE(has(r.result.out, "execution complete..." + std::to_string(refusals) +
                                      (xlib ? " error(s), 0 warning(s)" : " errors, 0 warning")))
        << flavour << "\n"
        << r.result.out;
    EXPECT_TRUE(has(read_file(d.file("sym/symbol.tm_1")), "lib/and2/symbol.tm_1")) << flavour;
  }
}

TEST(XbrimBoth, DeletedObjectsAreRefusedByHandleAndId) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  // The new component is object 16 (its pin 19); the symbol instantiated
  // into the first component, edited again, is object 27.
  const std::string commands =
      "create component 5 4\nundo\nselect object e c_16\nstatus object e 16\n"
      "status object e 19\nselect object e c_3\nedit component\nsearch lib\n"
      "activate symbol and2\ninstantiate symbol 4 3\n"
      "status object e 27\nundo\nselect object e s_27\nstatus object e 27\n"
      "select object e c_3\nbye\n";
  const std::string handle = "# !! error : 4th parameter incorrect ( handle invalid) ? \n";
  const std::string id = "# !! error :  4 th  parameter incorrect ( object handle invalid ) ? \n";
  const std::string answers[] = {
      " UNDO \n",
      "# SELect OBJect e c_16 \n" + handle,
      "# STAtus OBJect \n# STAtus OBJect  \"e\"  \"16\" \n" + id,
      "# STAtus OBJect \n# STAtus OBJect  \"e\"  \"19\" \n" + id,
      " EDIt COMponent \n",
      " INStantiate SYMbol 4.00 3.00 \n",
      "#  object : handle = 27 ;  type = symbol \n",
      " UNDO \n",
      "# SELect OBJect e s_27 \n" + handle,
      "# STAtus OBJect \n# STAtus OBJect  \"e\"  \"27\" \n" + id,
      " SELect OBJect Edit c_3 \n",
      " BYE \n",
  };
  for (int flavour = 0; flavour < 2; ++flavour) {
    SCOPED_TRACE(flavour == 0 ? "brim" : "Xlib");
    TempDir t("xbrim-deleted");
    for (const char* d : {"lib", "lib/and2"}) mkdir(t.file(d).c_str(), 0775);
    run_flavour(x, flavour, t.path(), "lib/and2", "bye\n");
    const auto r = run_flavour(x, flavour, t.path(), "top", commands);
    const std::string e = brimtest::echoes(r.journal);
    size_t at = 0;
    for (const std::string& a : answers) {
      const size_t next = e.find(a, at);
      EXPECT_NE(next, std::string::npos) << "missing after byte " << at << ":\n" << a << e;
      if (next != std::string::npos) at = next + a.size();
    }
    EXPECT_TRUE(file_exists(t.file("top/symbol.tm_1")));
  }
}

// UNDO of CREate COMponent deletes the new component and leaves it the edit
// component: the commands that add objects refuse it, and after REDO they add
// to it again. The edit component used to go back to the previous one, so
// that the next pin and line went into the first component.
TEST(XbrimBoth, UndoOfCreateComponentLeavesTheDeletedOneToEdit) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no Xvfb";
  const std::string commands =
      "create component 5 4\nundo\nadd pin 3.1 3.1\nline start 3.1 3.1\nredo\n"
      "add pin 5.5 4.5\nstatus object e 29\nbye\n";
  const std::string answers[] = {
      " CREate COMponent 5.00 4.00 \n#!! Warning: this is now the New Edit Component .\n"
      " UNDO \n",
      "# ADD PIN 3.1 3.1 \n# !! Error : Edit Component Deleted ? \n",
      "# LINe STArt 3.1 3.1 \n# !! error :  edit component invalid ? \n",
      " REDO \n ADD PIN 5.50 4.50 \n",
      "#  object : handle = 27 ;  type = pin \n#  object : handle = 16 ;  type = component \n",
  };
  for (int flavour = 0; flavour < 2; ++flavour) {
    SCOPED_TRACE(flavour == 0 ? "brim" : "Xlib");
    TempDir t("xbrim-undo-create");
    const auto r = run_flavour(x, flavour, t.path(), "sym", commands);
    const std::string e = brimtest::echoes(r.journal);
    size_t at = 0;
    for (const std::string& a : answers) {
      const size_t next = e.find(a, at);
      EXPECT_NE(next, std::string::npos) << "missing after byte " << at << ":\n" << a << e;
      if (next != std::string::npos) at = next + a.size();
    }
  }
}

// ---------------------------------------------------------------------------
// The handlers of this flavour alone.

TEST_F(XbrimTest, ByeDefineMenuDisplayMarkAndPop) {
  const auto r = xbrim(R"(bye now
define menu item Zoom 3
define menu Xtra Zoom 3
define menu action Zoom VIEw 2 13
define menu item ABCDEFGHIJKLMNOPQRS 4
define menu item ABCDEFGHIJKLMNOPQRS 4 1
define menu action Fit
display onion
display o
display of
add pin 3.5 3.5
display on
basepoint
copy
copy E 99 1
copy X 1 1
basepoint x 1 1
basepoint c 1 1
mark e 1 1
mark x 1 1
mark c 1 99
mark rectangle X 1 2
mark rectangle c 2 2
pop
arc continue 3.1 3.1
line start 3 3
line continue 3.1 3
arc continue 3.2 3.1
quit
add pin 3.1 3.1
bye
)");
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e, "# BYE now \n# !! Error : parameter number invalid ? \n")) << e;
  EXPECT_TRUE(has(e, " DEFine MENu item Zoom 3 \n"));
  EXPECT_TRUE(has(e,
                  "# DEFine MENu Xtra Zoom 3 \n"
                  "# !! Error : invalid parameter 3 (should begin by I or A) ? \n"));
  EXPECT_TRUE(has(e, "# !! Error : Invalid parameter 6 or 7 ? \n"));
  EXPECT_TRUE(has(e, "# !! Error : string size Invalid ? (>18) \n"));
  EXPECT_TRUE(has(e, " DEFine MENu item ABCDEFGHIJKLMNOPQRS 4 1 \n"));
  EXPECT_TRUE(has(e, "# DEFine MENu ActionFit \n# !! Error : parameter number invalid ? \n"));
  EXPECT_TRUE(has(e,
                  " DISplay ON \n# DISplay o \n# !! Error :  2nd parameter incorrect ? \n"
                  " DISplay OFF \n ADD PIN 3.50 3.50 \n DISplay ON \n"));
  // Without a word, BASEpoint and COPy take the viewport under the pointer,
  // here none of the drawing viewports; COPy's viewport word counts in
  // either case.
  EXPECT_TRUE(has(e,
                  "# BASEpoint \n# !! Error :  Invalid window ? \n"
                  "# COPy \n# !! Error : Viewport Invalid ? ( cursor vieport ) \n"
                  "# COPy  Edit 99.00 1.00 \n# !! Error : Invalid point (outside of page ...)  ? \n"
                  "# COPy X 1 1 \n# !! Error : Viewport Invalid : should be Edit or Context ? \n"
                  "# BASEpoint 1 1 \n"
                  "# !! Error : Invalid Viewport name ( should be Edit/Context) ? \n"
                  " BASEpoint  Context 1.00 1.00 \n"))
      << e;
  EXPECT_TRUE(has(e, " MARk Edit 1.00 1.00 \n"));
  EXPECT_TRUE(
      has(e, "# MARk x 1 1 \n# !! error : invalid viewport name (should be edit/context) ? \n"));
  EXPECT_TRUE(has(e, "# MARk c 1 99 \n# !! error : invalid point (outside of page ...)  ? \n"));
  EXPECT_TRUE(has(e, "# MARk RECtangle X 1 2 \n"));
  EXPECT_TRUE(has(e, " MARk RECtangle Context 2.00 2.00 \n"));
  EXPECT_TRUE(has(e, "# POP \n# !! error : no window to POP ? \n"));
  // An arc begins only where LINe STArt has just put the line point.
  EXPECT_TRUE(has(e,
                  "# ARC COntinue 3.1 3.1 \n# ! ARC CONtinue invalid ( line start not done ) ? \n"
                  " LINe STArt 3.00 3.00 \n LINe CONtinue 3.10 3.00 \n"
                  "# ARC COntinue 3.2 3.1 \n# ! ARC CONtinue invalid"))
      << e;
  // QUIT ends the run: nothing after it runs, no version is written.
  EXPECT_TRUE(has(e, " QUIT \n")) << e;
  EXPECT_FALSE(has(e, "ADD PIN 3.10 3.10")) << e;
  EXPECT_FALSE(file_exists(dir.file("sym/symbol.tm_1")));
}

// The redraw hooks draw the symbol into the edit viewport and into the
// context viewport that shows it; nothing while the display is off, until
// DISplay ON redraws both.
TEST_F(XbrimTest, DrawingFollowsTheDisplaySwitch) {
  // Cyan pixels (colour 4: body lines) of the two viewports after a run.
  auto cyan = [&](const std::string& commands) {
    TempDir t("xbrim-pixels");
    mkdir(t.file("sym").c_str(), 0775);
    testsupport::write_file(t.file("cmdfile"), commands);
    testsupport::RunOptions o;
    o.cwd = t.path();
    o.env["DISPLAY"] = x.display();
    o.env["VELUMORA"] = velumora();
    o.env["XBRIM_PIXELS"] = "1";
    o.timeout_seconds = 40;
    const auto r = testsupport::run(
        {testsupport::built_program("symbol-editor/tests/xbrim_driver"), "sym", "cmdfile"}, o);
    std::pair<long, long> out{-1, -1};
    long n[9];
    for (const char* vp : {"EDIT", "CONTEXT"}) {
      const size_t at = r.out.find(std::string("pixels ") + vp + " ");
      if (at == std::string::npos) continue;
      const int got = sscanf(r.out.c_str() + at + 8 + strlen(vp), "%ld %ld %ld %ld %ld", &n[0],
                             &n[1], &n[2], &n[3], &n[4]);
      if (got == 5) (std::string(vp) == "EDIT" ? out.first : out.second) = n[4];
    }
    return out;
  };
  const std::string lines = "line start 3 3\nline continue 3.3 3\n";
  const auto skeleton = cyan("quit\n");
  const auto drawn = cyan(lines + "line continue 3.3 3.3\nquit\n");
  const auto off = cyan(lines + "display off\nline continue 3.3 3.3\nquit\n");
  const auto on_again = cyan(lines + "display off\nline continue 3.3 3.3\ndisplay on\nquit\n");
  ASSERT_GT(skeleton.first, 0);
  ASSERT_GT(skeleton.second, 0);
  EXPECT_GT(off.first, skeleton.first);
  EXPECT_GT(drawn.first, off.first);
  EXPECT_GT(drawn.second, off.second);
  EXPECT_GT(on_again.first, off.first);
  EXPECT_GT(on_again.second, off.second);
}

// DEFine MENu writes the entries into the pop-up menu tree: a sub-menu
// entry, an action whose command is the text between double quotes and a
// blank, a label cut to 18 characters below level 1.
TEST_F(XbrimTest, DefineMenuFillsTheMenuTree) {
  testsupport::write_file(dir.file("cmdfile"),
                          "define menu item Views 3\n"
                          "define menu action Fit \"VIEw ALL\" 3 2\n"
                          "define menu action ABCDEFGHIJKLMNOPQRSTU pop 3 4\n"
                          "define menu action Bad pop 3 13\nquit\n");
  testsupport::RunOptions o;
  o.cwd = dir.path();
  o.env["DISPLAY"] = x.display();
  o.env["VELUMORA"] = velumora();
  o.env["XBRIM_MENU"] = dir.file("menu_out");
  o.timeout_seconds = 40;
  testsupport::run(
      {testsupport::built_program("symbol-editor/tests/xbrim_driver"), "sym", "cmdfile"}, o);
  const std::string menu = read_file(dir.file("menu_out"));
  EXPECT_TRUE(has(menu, "Views")) << menu;
  EXPECT_TRUE(has(menu, "VIEw ALL ")) << menu;
  EXPECT_TRUE(has(menu, "ABCDEFGHIJKLMNOPQR")) << menu;
  EXPECT_FALSE(has(menu, "ABCDEFGHIJKLMNOPQRS")) << menu;
  EXPECT_FALSE(has(menu, "Bad")) << menu;
}

// ---------------------------------------------------------------------------
// Mended faults.

// A selected pin may not arrive where a pin stands before the move: not on
// a pin that stays, not on the place another moving pin is about to leave,
// and not on its own place (a move by nothing).
TEST_F(XbrimTest, MoveRefusesAPinArrivingWhereAPinStands) {
  const auto r = xbrim(R"(add pin 2.9 3.1
add pin 2.9 3.2
add pin 2.9 3.4
select area pin e 2.85 3.05 2.95 3.25
basepoint e 2.9 3.1
move 2.9 3.1
move 2.9 3.2
move 2.9 3.3
move 2.9 3.5
list obj
quit
)");
  const std::string e = brimtest::echoes(r.journal);
  for (const char* refused : {"3.10", "3.20", "3.30"})
    EXPECT_TRUE(has(e, std::string("# MOVe 2.90 ") + refused +
                           " \n# !! error : already existing pin overlap ? \n"))
        << refused << "\n"
        << e;
  EXPECT_TRUE(has(e, " MOVe 2.90 3.50 \n")) << e;
}

// Once the edit component is deleted, the commands that build in it refuse,
// each with its own line; its frame went with it.
TEST_F(XbrimTest, DeletedEditComponentRefusals) {
  const auto r = xbrim(R"(add frame 1 1 2 2
line start 1 1
arc continue 2 2
select area all e 0.5 0.5 3.5 3.5
delete
add pin 2 2
add frame 1 1 2 2
change frame dimension 1 1
arc stop 3 2.5
quit
)");
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e, " ADD FRAme 1.00 1.00 2.00 2.00 \n")) << e;
  EXPECT_TRUE(has(e, " DELete \n")) << e;
  for (const char* refusal :
       {"# ADD PIN 2 2 \n# !! Error : Edit Component Deleted ? \n",
        "# ADD FRAme 1 1 2 2 \n# !! Error : Edit Component Deleted ? \n",
        "# CHAnge FRAme DIMension 1 1 \n# !! Error : NO FRAME existing in edit component ? \n",
        "# ARC STOp 3.00 2.50 \n# !! Error : No Edit Component Available ? \n"})
    EXPECT_TRUE(has(e, refusal)) << refusal << "\n" << e;
}

// ARC STop opens its undo step and takes the third point before it looks at
// the edit component: refused there, the arc's second point is used up (the
// next ARC STop asks for ARC COntinue) and the step it opened stays empty.
TEST_F(XbrimTest, ArcStopTakesItsPointBeforeTheEditComponentCheck) {
  const auto r = xbrim(R"(line start 2 2
arc continue 2.5 2
select object e c_3
delete
arc stop 2.5 2.5
arc stop 2.5 2.6
undo
generate data
quit
)");
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e,
                  "# ARC STOp 2.50 2.50 \n# !! Error : No Edit Component Available ? \n"
                  "# ARC STop 2.50 2.60 \n# ! ARC STop ( ARC COntinue not done ) ? \n"
                  "# UNDO  ; error ? : impossible to undo one step \n"))
      << e;
  // The DELete before it was not undone.
  EXPECT_FALSE(has(file("symbol_data"), "$comp_3")) << file("symbol_data");
}

// A check whose report cannot be written says so in the message list and in
// the debug log and checks nothing.
TEST_F(XbrimTest, CheckWithoutItsReportChecksNothing) {
  xbrim("bye\n");
  ASSERT_TRUE(file_exists(dir.file("sym/symbol.tm_1")));
  mkdir(dir.file("sym/symbol.tm_1.ref").c_str(), 0775);
  const auto r = xbrim("check symbol now\nquit\n");
  const std::string path = "sym/symbol.tm_1.ref";  // the slot's path, as the driver opened it
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e, "# CHEck  SYMbol  now \n !! impossible to open : \"")) << e;
  EXPECT_FALSE(has(e, "nb_error")) << e;
  EXPECT_TRUE(has(file("debug_brim"),
                  "!! error :  check_symbol : file_ref_path not open : \"" + path + "\" \n"))
      << file("debug_brim");
}

// The interpreter's debug lines are brim's in this flavour too: a verb that
// cannot begin a command gives one line naming the dispatcher once, and a
// co-process's line is traced with one blank before its D.
TEST_F(XbrimTest, TheInterpreterTracesABadFirstCharacterOnce) {
  xbrim("1mark\n!echo mark\nquit\n");
  EXPECT_TRUE(has(file("debug_brim"),
                  " bm_process_command :  cmd :\"1mark\"\n"
                  " bm_process_command  : bad first char !! \n"))
      << file("debug_brim");
  EXPECT_TRUE(has(file("debug_brim"), "#  bm_exec_cmd :  New Cmd : \"mark\" D \n"))
      << file("debug_brim");
}

// COPy of the whole component onto itself copies each object once.
TEST_F(XbrimTest, CopyOfTheWholeSymbolIntoItselfStaysBounded) {
  const auto r = xbrim("select object e c_3\ncopy e 3.0 2.5\nlist obj\nquit\n");
  EXPECT_TRUE(has(r.journal, " COPy  Edit 3.00 2.50 \n"));
  const std::string list = file("list_obj_file");
  // The skeleton has 15 objects; its pin with its 2 properties, its line
  // and its body property come once more.
  int objects = 0;
  for (size_t pos = 0; (pos = list.find("*********************\n", pos)) != std::string::npos;
       ++pos)
    ++objects;
  EXPECT_EQ(objects, 20) << list;
}

TEST_F(XbrimTest, GrowRefusesCoefficientsOfZeroAndBelowAndScalesBodyRectangles) {
  // A body rectangle, made with the toolkit's own routines.
  {
    STATUS_T st{};
    const tm_file_index_t slot = brimtest::open_saved_symbol(dir.file("sym"), &st);
    tm_vext.file_id_edit = slot;
    bm_setup_new_apfile(&st);
    const bm_comp_parts c = bm_parts_of_comp(slot, 3);
    ASSERT_GT(c.body_graphics, 0);
    INTEGER16 kind = 0, id = 0, cid = 0;
    tm_file_select(slot, &st);
    tm_object_open(slot, c.body_graphics, &kind, &st);
    tm_object_create(slot, tm_type_rectangle_2d, {0, 0}, &id, &st);
    const tm_pointreal_t p1{0, 0}, p2{20000, 10000};
    tm_boundsreal_t box;
    tm_rectangle_2dreal(0, 4, &p1, &p2, false, 0, &cid, &box, &st);
    tm_object_close(slot, id, &st);
    tm_object_close(slot, c.body_graphics, &st);
    tm_file_close(slot, true, &st);
    ASSERT_EQ(st.all, tm_operation_ok);
  }
  const auto r = xbrim("grow symbol 0\ngrow symbol -1\ngrow symbol 2\nlist obj\nbye\n");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.out;
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e,
                  "# GROw SYMbol \"0\" \n# !! coefficient invalid ? \n"
                  "# GROw SYMbol \"-1\" \n# !! coefficient invalid ? \n"
                  " GROw SYMbol 2\n"))
      << e;
  // The rectangle's far corner, 20000 by 10000 from its origin, doubles.
  EXPECT_TRUE(has(file("list_obj_file"), " pt2 (x,y )     =      40000     20000\n"))
      << file("list_obj_file");
}

// In a file without a live component GROw SYMbol still sizes the page
// anew: grown before (2) or shrunk after (0.5) the components it has none of.
TEST_F(XbrimTest, GrowSizesThePageOfAFileWithoutComponents) {
  // The page of the last saved version, read by the toolkit (set up once,
  // below).
  const auto page = [&] {
    STATUS_T st{};
    tm_string_record_t d, type;
    tm_copy_const(dir.file("sym").c_str(), &d);
    tm_copy_const("symbol", &type);
    tm_file_index_t slot = 0;
    tm_file_open(&d, &type, &slot, &st);
    tm_pointreal_t p{0, 0};
    tm_inq_page_dim(slot, &p, &st);
    tm_file_close(slot, false, &st);
    EXPECT_EQ(st.all, tm_operation_ok);
    return std::to_string(p.x) + " " + std::to_string(p.y);
  };
  {
    // The new symbol's component deleted: the saved file holds none.
    STATUS_T st{};
    const tm_file_index_t slot = brimtest::open_saved_symbol(dir.file("sym"), &st);
    tm_vext.file_id_edit = slot;
    bm_setup_new_apfile(&st);
    tm_object_at(slot, 3, &st)->status |= tm_status_deleted;
    tm_file_close(slot, true, &st);
    ASSERT_EQ(st.all, tm_operation_ok);
  }
  ASSERT_EQ(page(), "800000 600000");
  auto r = xbrim("grow symbol\ngrow symbol 2\nbye\n");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.out;
  EXPECT_TRUE(has(brimtest::echoes(r.journal), " GROw SYMbol 2\n")) << r.journal;
  EXPECT_EQ(page(), "1610000 1210000");
  r = xbrim("grow symbol 0.5\nbye\n");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.out;
  EXPECT_TRUE(has(brimtest::echoes(r.journal), " GROw SYMbol 0.5\n")) << r.journal;
  EXPECT_EQ(page(), "815000 615000");
}

// Property names over 64 and values over 95 characters are refused; the
// run goes on.
TEST_F(XbrimTest, TooLongNamesAndValuesAreRefused) {
  const std::string name65(65, 'n'), value96(96, 'v');
  const auto r = xbrim(
      "smash on\nselect area all e 2.95 2.95 3.2 3.05\n"
      "add property " +
      name65 +
      " x 3.3 3.3\n"
      "add property model " +
      value96 +
      " 3.3 3.3\n"
      "change property value " +
      value96 +
      "\n"
      "change property value " +
      name65 +
      " x\n"
      "edit property " +
      value96 +
      " 3.1 3.0\n"
      "add property model " +
      std::string(95, 'v') + " 3.3 3.3\nbye\n");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.out;
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e, "# !! Error : property name too long ( 63 characters at most ) ? \n")) << e;
  EXPECT_TRUE(has(e, "# !! Error : property value too long ( 95 characters at most ) ? \n")) << e;
  EXPECT_TRUE(has(e, " ADD PROperty model " + std::string(95, 'v') + " ")) << e;
  EXPECT_TRUE(file_exists(dir.file("sym/symbol.tm_1")));
}

// A property record holds printable ASCII: a name or value with another
// byte (a UTF-8 letter) is refused where it enters, and the editor goes on
// (it used to end at the next drawing of the property).
TEST_F(XbrimTest, PropertyTextsOutsidePrintableAsciiAreRefused) {
  const std::string name = "# !! Error : property name holds a character that is not ASCII ? ";
  const std::string value = "# !! Error : property value holds a character that is not ASCII ? ";
  struct Case {
    std::string command, echo, refusal;
  } cases[] = {
      {"add property m\xc3\xb6"
       "del x 3.5 3.6",
       "# ADD PROperty m\xc3\xb6"
       "del x 3.5 3.6 ",
       name},
      {"add property model w\xc3\xa9rt 3.5 3.6", "# ADD PROperty model w\xc3\xa9rt 3.5 3.6 ",
       value},
      {"change property value w\xc3\xa9rt", "# CHAnge PROperty VALue w\xc3\xa9rt ", value},
      {"change property value model w\xc3\xa9rt", "# CHAnge PROperty VALue model w\xc3\xa9rt ",
       value},
      {"edit property w\xc3\xa9rt 3.5 3.6", "# EDIt PROperty w\xc3\xa9rt 3.5 3.6 ", value},
  };
  std::string commands = "select area all e 3.05 2.95 3.15 3.05\nadd property model ok 3.5 3.6\n";
  for (const Case& c : cases) commands += c.command + "\n";
  const auto r = xbrim(commands + "generate data\nbye\n");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.out;
  const std::string e = brimtest::echoes(r.journal);
  for (const Case& c : cases)
    EXPECT_TRUE(has(e, c.echo + "\n" + c.refusal + "\n")) << c.command << "\n" << e;
  EXPECT_TRUE(has(e, " BYE \n")) << e;
  EXPECT_TRUE(has(file("symbol_data"), "\"model\"  \"ok\"")) << file("symbol_data");
}

// CHAnge SYMbol SEArch_path opens an undo step but records nothing in it:
// the new references stay through UNDO.
TEST_F(XbrimTest, SearchPathChangeStaysThroughUndo) {
  for (const char* d : {"lib", "lib/and2", "lib2", "lib2/and2"}) mkdir(dir.file(d).c_str(), 0775);
  run_xbrim(x, dir.path(), "lib/and2", "bye\n");
  run_xbrim(x, dir.path(), "lib2/and2", "bye\n");
  const auto r = xbrim(R"(search lib
activate symbol and2
instantiate symbol 4 3
select area all e 3.9 2.9 4.3 3.1
change symbol search_path lib2
list obj
undo
generate data
redo
check symbol
bye
)");
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e, " CHAnge SYMbol SEArch_path lib2 \n")) << e;
  EXPECT_TRUE(has(file("list_obj_file"), "lib2/and2/symbol.tm_1")) << file("list_obj_file");
  EXPECT_TRUE(has(e, "# UNDO  ; error ? : impossible to undo one step \n")) << e;
  const std::string data = file("symbol_data");
  EXPECT_TRUE(has(data, "\"lib2/and2\"")) << data;
  EXPECT_FALSE(has(data, "\"lib/and2\"")) << data;
  EXPECT_TRUE(has(file("symbol.tm_1.ref"), "\"lib2/and2/symbol.tm_1\"")) << file("symbol.tm_1.ref");
}

// SELect PROperty that matches nothing is refused, and its accepted echo
// is not written after the refusal; one that matches is accepted.
TEST_F(XbrimTest, SelectPropertyMatchingNothingIsRefusedWithoutTheAcceptedEcho) {
  const auto r = xbrim(
      "select property e NOSUCH\nselect property c nosuch *\n"
      "select property e inst\nquit\n");
  EXPECT_TRUE(has(brimtest::echoes(r.journal),
                  "# SELect PROperty e NOSUCH \n# !! nothing selected  ? \n"
                  "# SELect PROperty c nosuch * \n# !! nothing selected  ? \n"
                  " SELect PROperty e inst \n QUIT \n"))
      << r.journal;
}

// ACTivate SYMbol and VIEw SYMbol refuse a symbol that cannot be read with
// their own lines, on its first reading and on a later one; the file and why
// are told and counted in the closing summary, and the session goes on with
// the symbol activated before, to its save.
TEST_F(XbrimTest, ASymbolThatCannotBeReadIsRefusedAndTheSessionGoesOn) {
  mkdir(dir.file("lib").c_str(), 0775);
  mkdir(dir.file("lib/good").c_str(), 0775);
  run_xbrim(x, dir.path(), "lib/good",
            "line start 3.0 3.0\nline continue 3.2 3.0\nadd pin 2.9 3.1\nbye\n");
  const std::string good = read_file(dir.file("lib/good/symbol.tm_1"));
  ASSERT_FALSE(good.empty());
  const std::string bad = dir.file("lib/bad"), link = bad + "/symbol.tm",
                    data = bad + "/symbol.tm_1";
  const std::string named = "!! Error : cannot read the design file \"lib/bad/symbol.tm";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string said;  // the line on the standard output, once for each refusal
    bool no_version;   // the link names none: a first reading gives an empty symbol
  } cases[] = {
      {"a link naming a version not on disk",
       [&] { testsupport::write_file(link, "_9        \n"); },
       named + "_9\" (named by \"lib/bad/symbol.tm\") : it is not on disk\n", false},
      {"a data file cut short",
       [&] {
         testsupport::write_file(link, "_1        \n");
         testsupport::write_file(data, good.substr(0, 100));
       },
       named + "_1\" (named by \"lib/bad/symbol.tm\") : the file ends at byte 100, in object 2 of",
       false},
      {"a data file that is a directory",
       [&] {
         testsupport::write_file(link, "_1        \n");
         mkdir(data.c_str(), 0755);
       },
       named + "_1\" (named by \"lib/bad/symbol.tm\") : it is a directory\n", false},
      {"an empty link file",
       [&] {
         testsupport::write_file(link, "");
         testsupport::write_file(data, good);
       },
       named + "\" : the link file is empty, so it names no version\n", true},
      {"a link file that is a dangling symbolic link",
       [&] {
         symlink("nowhere", link.c_str());
         testsupport::write_file(data, good);
       },
       named + "\" : the link file cannot be read (it is a symbolic link to a file that is not "
               "there), so it names no version\n",
       true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(bad);
    std::filesystem::remove_all(dir.file("sym"));
    mkdir(bad.c_str(), 0775);
    mkdir(dir.file("sym").c_str(), 0775);
    c.make();
    const auto r = xbrim(R"(add pin 3.5 3.5
activate symbol lib/bad
activate symbol lib/good
activate symbol lib/bad
instantiate symbol 5 5
activate symbol lib/good
instantiate symbol 5 5
view symbol c lib/bad
view symbol c lib/good
view symbol c lib/bad
add pin 4.5 4.5
bye
)");
    EXPECT_EQ(r.result.exit_code, 0) << c.what << "\n" << r.result.out;
    const std::string expected =
        std::string(" ADD PIN 3.50 3.50 \n# ACTivate SYMbol lib/bad \n") +
        (c.no_version ? "# !! Error : No Symbol Available ? : \"lib/bad\" \n"
                      : "# !! Error : Component not found ? : \"lib/bad\" \n") +
        " ACTivate SYMbol lib/good \n"
        "# ACTivate SYMbol lib/bad \n"
        "# !! Error : Component not found ? : \"lib/bad\" \n"
        "# INStantiate SYMbol 5 5 \n"
        "# !! error : no symbol available for instantiate ? \n"
        " ACTivate SYMbol lib/good \n"
        " INStantiate SYMbol 5.00 5.00 \n"
        "# VIEw SYMbol \"c\"  \"lib/bad\"  \n" +
        (c.no_version ? "# !! error : no symbol available ? : \"lib/bad\" \n"
                      : "# !! error : component not found ? : \"lib/bad\" \n") +
        " VIEw SYMbol c lib/good \n"
        "# VIEw SYMbol \"c\"  \"lib/bad\"  \n"
        "# !! error : component not found ? : \"lib/bad\" \n"
        " ADD PIN 4.50 4.50 \n"
        " BYE \n";
    const std::string e = brimtest::echoes(r.journal);
    EXPECT_TRUE(has(e, expected)) << c.what << "\n" << e;
    const std::string& out = r.result.out;
    EXPECT_EQ(testsupport::count(out, c.said), 4) << c.what << "\n" << out;
    EXPECT_TRUE(has(out, "execution complete...4 error(s), 0 warning(s)")) << c.what << "\n" << out;
    EXPECT_TRUE(has(file("symbol.tm_1"), "lib/good/symbol.tm_1")) << c.what;
  }
}

// A symbol file whose main object holds no component family (the netlist
// example's resistor) opens as a symbol without a component and takes one.
TEST_F(XbrimTest, SymbolFileWithoutComponentFamilyTakesAComponent) {
  const std::string lib = std::string(BRIM_EXAMPLES) + "/netlist/lib/res/";
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    testsupport::write_file(dir.file(std::string("sym/") + f), read_file(lib + f));
  const auto r = xbrim("check symbol\nadd pin 3 3\ncreate component 3 3\nbye\n");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.out;
  const std::string e = brimtest::echoes(r.journal);
  EXPECT_TRUE(has(e, "# CHEck  SYMbol > nb_error    = 0 \n")) << e;
  EXPECT_TRUE(has(e, "# !! Error : No Edit Component Available ? \n CREate COMponent 3.00 3.00 \n"))
      << e;
  EXPECT_EQ(file("symbol.tm_1"), read_file(lib + "symbol.tm_1"));
  EXPECT_TRUE(file_exists(dir.file("sym/symbol.tm_2")));
}

}  // namespace
