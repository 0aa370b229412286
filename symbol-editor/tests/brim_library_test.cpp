// Symbols made of symbols, run for real under Xvfb: a library of two symbol
// directories made by command files, instantiation, the check and its
// reference report, UPDate, UNDO of a reference, the data dump, the scripts
// (replayed into a new directory) and the property commands.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "brim_test_util.h"
#include "testsupport.h"

namespace {

using brimtest::echoes;
using brimtest::expect_golden;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::Xvfb;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Drops the first line (it names the file by its path).
std::string body(const std::string& text) {
  const size_t nl = text.find('\n');
  return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

// A two-input gate: body lines, an input pin named B with a net, a model
// property; the skeleton's pin stays as the first input.
constexpr const char* make_and2 = R"(line start 3.0 3.0
line continue 3.2 3.0
line continue 3.2 3.2
add pin 2.9 3.1
smash on
select area all e 3.1 2.95 3.15 3.05
owner body
add property model and2 3.3 3.3
unselect all
select area pin e 2.85 3.05 2.95 3.15
owner pin
add property pin B 2.95 3.15
add property net net 2.95 3.15
check symbol
bye
)";

// A symbol whose only content is the gate, instantiated from the library.
constexpr const char* make_top = R"(smash on
select area all e 2.95 2.95 3.25 3.15
delete
smash off
search lib
activate symbol and2
instantiate symbol 4 3
check symbol
bye
)";

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x.ok()) GTEST_SKIP() << "no Xvfb";
    for (const char* d : {"lib", "lib/and2", "lib/top", "lib/copy"})
      mkdir(dir.file(d).c_str(), 0775);
  }
  brimtest::Run brim(const std::string& symbol, const std::string& commands) {
    return brimtest::run_brim(x, dir.path(), symbol, commands, {},
                              std::string(BRIM_FIXTURES_DIR) + "/velumora");
  }
  Xvfb x;
  TempDir dir{"brim-lib"};
};

TEST_F(LibraryTest, OutOfDateReferenceIsReportedUpdatedAndCheckedClean) {
  auto r = brim("lib/and2", make_and2);
  EXPECT_TRUE(has(r.journal, "# CHEck  SYMbol > nb_error    = 0 \n"));
  r = brim("lib/top", make_top);
  EXPECT_TRUE(has(r.journal, " INStantiate SYMbol 4.00 3.00 \n"));
  EXPECT_TRUE(has(r.journal, "# CHEck  SYMbol > nb_error    = 0 \n"));
  expect_golden("top_first.ref", read_file(dir.file("lib/top/symbol.tm_1.ref")));

  // The source is saved again: the reference names an old version.
  brim("lib/and2", "bye\n");
  ASSERT_TRUE(file_exists(dir.file("lib/and2/symbol.tm_2")));
  r = brim("lib/top", R"(check symbol
select object e s_11
update symbol
status object e 3
undo
status object e 3
redo
check symbol
bye
)");
  expect_golden("update.journal", echoes(r.journal));
  expect_golden("top_updated.ref", read_file(dir.file("lib/top/symbol.tm_1.ref")));
  // The saved reference is the updated one.
  r = brim("lib/top", "check symbol\nquit\n");
  EXPECT_TRUE(has(r.journal, "# CHEck  SYMbol > nb_error    = 0 \n"));
  EXPECT_TRUE(has(read_file(dir.file("lib/top/symbol.tm_2.ref")), "\"lib/and2/symbol.tm_2\" \n"));
}

TEST_F(LibraryTest, DataDumpAndScriptsReplayToTheSameSymbol) {
  brim("lib/and2", make_and2);
  brim("lib/top", make_top);
  auto r = brim("lib/top",
                "generate data\ngenerate script\ngenerate script x\ngenerate script a b\nquit\n");
  EXPECT_TRUE(has(echoes(r.journal), " GENerate DATa \n GENerate SCRipt  Brim \n"));
  EXPECT_TRUE(has(r.journal, "# !! error : 3rd parameter invalid : should be : \"b\" or \"m\" \n"));
  const std::string data = read_file(dir.file("lib/top/symbol_data"));
  expect_golden("top.symbol_data", data);
  expect_golden("top.symbol_script", read_file(dir.file("lib/top/symbol_script")));

  // The script rebuilds the symbol in a new directory.
  r = brim("lib/copy", "do lib/top/symbol_script\ncheck symbol\nbye\n");
  EXPECT_TRUE(has(r.journal, "# CHEck  SYMbol > nb_error    = 0 \n"));
  brim("lib/copy", "generate data\nquit\n");
  EXPECT_EQ(body(read_file(dir.file("lib/copy/symbol_data"))), body(data));

  // The Mentor form goes to the same file.
  brim("lib/and2", "generate script m\nquit\n");
  expect_golden("and2.mentor_script", body(read_file(dir.file("lib/and2/symbol_script"))));
}

TEST_F(LibraryTest, ActivationAndInstantiationRefusals) {
  brim("lib/and2", make_and2);
  const auto r = brim("lib/top", R"(instantiate symbol
activate symbol lib/nothere
activate symbol lib/and2 model nand2
instantiate symbol 4 3
activate symbol lib/and2 MODEL AND2
instantiate symbol 0.004 3
instantiate symbol 7.95 3
instantiate symbol 5 4
status object e 3
view symbol x lib/and2
view symbol c lib/and2
pop
add pin 3.1 3.1
view symbol e lib/and2
quit
)");
  expect_golden("activation.journal", echoes(r.journal));
  // VIEw SYMbol Edit of a directory without a version keeps the edited
  // symbol open: the later commands and the save still find it.
  const auto v = brim("lib/copy", "view symbol e lib/nothere\nlist obj\nbye\n");
  EXPECT_TRUE(has(echoes(v.journal),
                  "# VIEw SYMbol \"e\"  \"lib/nothere\"  \n"
                  "# !! error : component not found ? : \"lib/nothere\" \n"
                  " BYE \n"))
      << v.journal;
  EXPECT_TRUE(file_exists(dir.file("lib/copy/list_obj_file")));
  EXPECT_TRUE(file_exists(dir.file("lib/copy/symbol.tm_1")));
}

// A symbol that cannot be read is refused by every command that reads one
// (VIEw SYMbol Edit and Context, ACTivate SYMbol on its first use and later,
// UPDate), each with its own line; the file and why are told on the standard
// output and counted in the closing summary, and the session goes on: the
// activation slot keeps the symbol it held, the edit is saved.
TEST_F(LibraryTest, ASymbolThatCannotBeReadIsRefusedAndTheSessionGoesOn) {
  brim("lib/and2", make_and2);
  std::filesystem::copy(dir.file("lib/and2"), dir.file("lib/good"));
  brim("lib/top", make_top);
  brim("lib/and2", "bye\n");  // the reference of lib/top is out of date
  const std::string and2 = read_file(dir.file("lib/and2/symbol.tm_2"));
  const std::string top = read_file(dir.file("lib/top/symbol.tm_1"));
  ASSERT_FALSE(and2.empty());
  const std::string link = dir.file("lib/and2/symbol.tm"), data = dir.file("lib/and2/symbol.tm_2");
  const std::string named = "!! Error : cannot read the design file \"lib/and2/symbol.tm_";
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string said;  // the line on the standard output, once for each refusal
    bool no_version;   // the link names none: a first reading gives an empty symbol
  } cases[] = {
      {"a link naming a version not on disk",
       [&] { testsupport::write_file(link, "_9        \n"); },
       named + "9\" (named by \"lib/and2/symbol.tm\") : it is not on disk\n", false},
      {"a data file cut short", [&] { testsupport::write_file(data, and2.substr(0, 100)); },
       named + "2\" (named by \"lib/and2/symbol.tm\") : the file ends at byte 100, in object 2 of",
       false},
      {"a data file that is a named pipe",
       [&] {
         unlink(data.c_str());
         mkfifo(data.c_str(), 0644);
       },
       named + "2\" (named by \"lib/and2/symbol.tm\") : it is not a regular file\n", false},
      {"an empty link file", [&] { testsupport::write_file(link, ""); },
       "!! Error : cannot read the design file \"lib/and2/symbol.tm\" : the link file is empty, so "
       "it names no version\n",
       true},
      {"a link file that is a dangling symbolic link",
       [&] {
         unlink(link.c_str());
         symlink("nowhere", link.c_str());
       },
       "!! Error : cannot read the design file \"lib/and2/symbol.tm\" : the link file cannot be "
       "read (it is a symbolic link to a file that is not there), so it names no version\n",
       true},
  };
  for (const Case& c : cases) {
    unlink(link.c_str());
    unlink(data.c_str());
    testsupport::write_file(link, "_2        \n");
    testsupport::write_file(data, and2);
    unlink(dir.file("lib/top/symbol.tm_2").c_str());
    testsupport::write_file(dir.file("lib/top/symbol.tm"), "_1        \n");
    c.damage();
    const auto r = brim("lib/top", R"(view symbol e lib/and2
add pin 3.1 3.1
activate symbol lib/and2
activate symbol lib/good
activate symbol lib/and2
instantiate symbol 5 3
select object e s_11
update symbol
activate symbol lib/good
instantiate symbol 5 3
view symbol c lib/and2
view symbol c lib/good
view symbol c lib/and2
add pin 3.3 3.1
bye
)");
    const std::string e = echoes(r.journal);
    const std::string expected =
        std::string(
            "# VIEw SYMbol \"e\"  \"lib/and2\"  \n"
            "# !! error : component not found ? : \"lib/and2\" \n"
            " ADD PIN 3.10 3.10 \n"
            "# ACTivate SYMbol lib/and2 \n") +
        (c.no_version ? "# !! Error : No Symbol Available ? : \"lib/and2\" \n"
                      : "# !! Error : Component not found ? : \"lib/and2\" \n") +
        " ACTivate SYMbol lib/good \n"
        "# ACTivate SYMbol lib/and2 \n"
        "# !! Error : Component not found ? : \"lib/and2\" \n"
        "# INStantiate SYMbol 5 3 \n"
        "# !! error : no symbol available for instantiate ? \n"
        " SELect OBJect Edit s_11 \n"
        "# UPDate symbol  \"lib/and2/symbol.tm_1\"  \n" +
        (c.no_version ? "# !! error : symbol link not found ? \n"
                      : "# !! error : symbol not found ? \n") +
        " UPDate  Symbol \n"
        " ACTivate SYMbol lib/good \n"
        " INStantiate SYMbol 5.00 3.00 \n"
        "# VIEw SYMbol \"c\"  \"lib/and2\"  \n" +
        (c.no_version ? "# !! error : no symbol available ? : \"lib/and2\" \n"
                      : "# !! error : component not found ? : \"lib/and2\" \n") +
        " VIEw SYMbol c lib/good \n"
        "# VIEw SYMbol \"c\"  \"lib/and2\"  \n"
        "# !! error : component not found ? : \"lib/and2\" \n"
        " ADD PIN 3.30 3.10 \n"
        " BYE \n";
    EXPECT_TRUE(has(e, expected)) << c.what << "\n" << e;
    // Told once for each refusal, and counted in the closing summary.
    const std::string& out = r.result.out;
    int told = 0;
    for (size_t at = out.find(c.said); at != std::string::npos; at = out.find(c.said, at + 1))
      ++told;
    const int refusals = c.no_version ? 5 : 6;
    EXPECT_EQ(told, refusals) << c.what << "\n" << out;
    EXPECT_TRUE(has(out, "execution complete..." + std::to_string(refusals) + " errors, 0 warning"))
        << c.what << "\n"
        << out;
    // The edit is saved, with the symbol placed from lib/good.
    const std::string saved = read_file(dir.file("lib/top/symbol.tm_2"));
    EXPECT_TRUE(has(saved, "lib/good/symbol.tm_1")) << c.what;
    EXPECT_EQ(read_file(dir.file("lib/top/symbol.tm_1")), top) << c.what;
  }
}

// A symbol path behind the search directory, a reference with its property
// words and a reference moved to another library are used whole or
// refused, never cut into another name.
TEST_F(LibraryTest, PathsAndReferencesTooLongAreRefusedWhole) {
  const std::string longlib = "lib/" + std::string(170, 'l');
  mkdir(dir.file(longlib).c_str(), 0775);
  mkdir(dir.file(longlib + "/and2").c_str(), 0775);
  brim(longlib + "/and2", make_and2);
  brim("lib/and2", make_and2);
  const auto r = brim("lib/top", "search " + std::string(191, 'd') +
                                     "\nactivate symbol and2xxxxx\nsearch " + longlib +
                                     "\nactivate symbol and2 MODEL AND2\ninstantiate symbol 4 3\n"
                                     "search lib\nactivate symbol and2 MODEL AND2\n"
                                     "instantiate symbol 4 3\nselect area all e 3.9 2.9 4.3 3.3\n"
                                     "change symbol search_path " +
                                     std::string(172, 'n') + "\nbye\n");
  const std::string e = echoes(r.journal);
  for (const char* lines :
       {"# ACTivate SYMbol and2xxxxx \n"
        "# !! Error : symbol path too long ( 199 characters at most ) ? \n",
        "# INStantiate SYMbol 4.00 3.00 \n"
        "# !! error : symbol reference too long ( 199 characters at most ) ? \n",
        "# !! error : new symbol path too long for : s_16 \n# CHAnge SYMbol SEArch_path nnn"})
    EXPECT_TRUE(has(e, lines)) << lines << "\n" << e;
  EXPECT_TRUE(has(read_file(dir.file("lib/top/symbol.tm_1")), "lib/and2/symbol.tm_1 MODEL AND2 "));
}

// A symbol directory whose file holds no component family (the resistor of
// the netlist example's library is one): activated, it has no component to
// place; chosen by a property, it is refused; viewed, it is drawn.
TEST_F(LibraryTest, SymbolFileWithoutComponentFamilyIsRefused) {
  mkdir(dir.file("lib/res").c_str(), 0775);
  for (const char* f : {"symbol.tm", "symbol.tm_1"})
    testsupport::write_file(dir.file(std::string("lib/res/") + f),
                            read_file(std::string(BRIM_EXAMPLES) + "/netlist/lib/res/" + f));
  const auto r = brim("lib/top",
                      "activate symbol lib/res\ninstantiate symbol 4 3\n"
                      "activate symbol lib/res R x\nview symbol c lib/res\nquit\n");
  EXPECT_TRUE(has(echoes(r.journal),
                  " ACTivate SYMbol lib/res \n# INStantiate SYMbol 4 3 \n"
                  "# !! error : previous activated symbol invalid  ? \n"
                  "# ACTivate SYMbol lib/res R x \n# !! Error : No Symbol Available ? \n"
                  " VIEw SYMbol c lib/res \n QUIT \n"))
      << r.journal;
}

// The same symbol opened for editing is a symbol with no component: it is
// checked and dumped; CREate COMponent gives it its first component, which a
// save writes as a new version beside the untouched first one; QUIT writes
// nothing.
TEST_F(LibraryTest, SymbolFileWithoutComponentFamilyIsEditedAsOneWithoutComponent) {
  mkdir(dir.file("lib/res").c_str(), 0775);
  const std::string lib = std::string(BRIM_EXAMPLES) + "/netlist/lib/res/";
  const std::string first = read_file(lib + "symbol.tm_1");
  testsupport::write_file(dir.file("lib/res/symbol.tm"), read_file(lib + "symbol.tm"));
  testsupport::write_file(dir.file("lib/res/symbol.tm_1"), first);
  auto r = brim("lib/res", "check symbol\ngenerate data\nadd pin 3 3\nquit\n");
  EXPECT_EQ(r.result.signal, SIGKILL) << r.result.out;  // the quit, not a fatal status
  EXPECT_TRUE(has(echoes(r.journal),
                  "# CHEck  SYMbol > nb_error    = 0 \n# CHEck  SYMbol > nb_warning  = 0 \n"
                  " CHEck  SYMbol \n GENerate DATa \n# ADD PIN 3 3 \n"
                  "# !! Error : No Edit Component Available ? \n QUIT \n"))
      << r.journal;
  EXPECT_TRUE(has(read_file(dir.file("lib/res/symbol_data")),
                  "#  brim  data  \"\n#\n# brim : end of brim data . \n"));
  EXPECT_FALSE(file_exists(dir.file("lib/res/symbol.tm_2")));

  r = brim("lib/res", "create component 3 3\nadd pin 3.5 3\nbye\n");
  EXPECT_TRUE(has(echoes(r.journal),
                  " CREate COMponent 3.00 3.00 \n"
                  "#!! Warning: this is now the New Edit Component .\n ADD PIN 3.50 3.00 \n"
                  " BYE \n"))
      << r.journal;
  EXPECT_EQ(read_file(dir.file("lib/res/symbol.tm_1")), first);
  brim("lib/res", "generate data\nquit\n");
  const std::string data = read_file(dir.file("lib/res/symbol_data"));
  EXPECT_TRUE(has(data, "$comp_5  3.00  3.00\n")) << data;
  EXPECT_TRUE(has(data, "    $comp_pin_16 3.50 3.00\n")) << data;
}

// A property name takes 63 characters, as every command that uses it later
// can: ACTivate SYMbol by a name of 64 would end the program. The 63 are
// saved and matched whole; 64 are refused where they enter.
TEST_F(LibraryTest, PropertyNamesTakeSixtyThreeCharacters) {
  const std::string n63(63, 'N'), n64(64, 'N');
  auto r = brim("lib/and2",
                "line start 3.0 3.0\nline continue 3.2 3.0\nsmash on\n"
                "select area all e 3.1 2.95 3.15 3.05\nowner body\nadd property " +
                    n64 + " x 3.3 3.3\nadd property " + n63 + " x 3.3 3.4\nlist obj\nbye\n");
  EXPECT_TRUE(has(echoes(r.journal), "# ADD PROperty " + n64 +
                                         " x 3.3 3.3 \n"
                                         "# !! Error : property name too long ( 63 characters "
                                         "at most ) ? \n ADD PROperty " +
                                         n63 + " x 3.30 3.40 \n"))
      << r.journal;
  EXPECT_FALSE(has(read_file(dir.file("lib/and2/list_obj_file")), n64));
  r = brim("lib/top", "activate symbol lib/and2 " + n64 + " x\nactivate symbol lib/and2 " + n63 +
                          " x\ninstantiate symbol 4 3\nquit\n");
  EXPECT_TRUE(has(echoes(r.journal), "# ACTivate SYMbol lib/and2 " + n64 +
                                         " x \n# !! Error : property with value is not "
                                         "Available ? \n ACTivate SYMbol lib/and2 " +
                                         n63 + " x \n INStantiate SYMbol 4.00 3.00 \n QUIT \n"))
      << r.journal;
}

TEST_F(LibraryTest, PropertyCommands) {
  const std::string long_name(65, 'N');
  const std::string long_value(96, 'v');
  const auto r = brim("lib/top", R"(owner body
add property net 5
add property NETS 5
smash on
select area all e 3.05 2.95 3.1 3.05
add property NETS 6 3.2 3.1
add property )" + long_name + R"( 1
add property name )" + long_value + R"(
add property name café 3.2 3.1
add property café 1 3.2 3.1
add property X y 9 9
add property X y x 3
add property X y 3 x
owner pin
unselect all
select area pin e 2.95 2.95 3.05 3.05
add property NET A[1:8]
add property NET A[600]
add property PIN A[1]x
status property
template property 0.03
template property -1
template property abc
select property edit PIN*
status property e
change property height 0.03
change property height x
change property orientation +90
change property orientation -90
change property switches nofix visible
change property switches yes no
change property value PINTYPE in
change property value PIN A[1
status property
unselect all
select property e inst
change property position 3.3 3.3
change property position 7.99 5.99
status property
edit property
edit property U1 3.2 3.2
edit property U2 3.32 3.3
status property
select property x INST
select property e NOSUCH
change property value )" + long_value +
                                     R"(
change property value INST café
edit property café 3.2 3.2
unselect all
status property
quit
)");
  expect_golden("properties.journal", echoes(r.journal));
}

// A value that fills its record's 96 characters can only come from a file
// (the commands take 95 at most): an earlier version is given one more
// character. brim draws it, lists it, changes it and gets it back whole with
// UNDO, and saves it whole.
TEST_F(LibraryTest, FullLengthValueReadFromTheSymbolFile) {
  const std::string v95(95, 'v'), v96(96, 'v');
  brim("lib/and2", std::string("line start 3.0 3.0\nline continue 3.2 3.0\nsmash on\n"
                               "select area all e 3.1 2.95 3.15 3.05\nowner body\n"
                               "add property model ") +
                       v95 + " 3.3 3.3\nbye\n");
  const std::string file = dir.file("lib/and2/symbol.tm_1");
  std::string data = read_file(file);
  const std::string counted = std::string("\0\0\0\x5f", 4) + v95;
  ASSERT_EQ(data.find(counted), data.rfind(counted));
  ASSERT_NE(data.find(counted), std::string::npos);
  data.replace(data.find(counted), counted.size(), std::string("\0\0\0\x60", 4) + v96);
  testsupport::write_file(file, data);

  const auto r = brim("lib/and2",
                      "select property e model\nstatus property\nchange property value short\n"
                      "list obj\n!cp lib/and2/list_obj_file changed.dump\nundo\nstatus property\n"
                      "list obj\n!cp lib/and2/list_obj_file undone.dump\nredo\nundo\nbye\n");
  EXPECT_TRUE(has(r.journal, "\n BYE ")) << r.journal;
  const std::string full = " value : \"" + v96 + "\"\n";
  EXPECT_TRUE(has(read_file(dir.file("changed.dump")), " value : \"short\"\n"));
  EXPECT_TRUE(has(read_file(dir.file("undone.dump")), full));
  brim("lib/and2", "list obj\nquit\n");
  EXPECT_TRUE(has(read_file(dir.file("lib/and2/list_obj_file")), full));
}

TEST_F(LibraryTest, TheSheetEditorsSymbolScriptReplaysAndChecksClean) {
  // The sheet editor's symbol script of a sheet with the ports IN1, IN2, Y,
  // VDD and GND.
  testsupport::write_file(dir.file("sheet_symbol_script"),
                          read_file(std::string(BRIM_FIXTURES_DIR) + "/sheet_symbol_script"));
  const auto r = brim("lib/top", "do sheet_symbol_script\ncheck symbol\ngenerate data\nbye\n");
  const std::string e = echoes(r.journal);
  EXPECT_FALSE(has(e, "!!")) << e;
  EXPECT_TRUE(has(e, "# CHEck  SYMbol > nb_error    = 0 \n# CHEck  SYMbol > nb_warning  = 0 \n"));
  expect_golden("sheet_symbol.symbol_data", body(read_file(dir.file("lib/top/symbol_data"))));
}

TEST_F(LibraryTest, ReplaceSearchPathAndLinks) {
  mkdir(dir.file("lib/or2").c_str(), 0775);
  mkdir(dir.file("lib2").c_str(), 0775);
  mkdir(dir.file("lib2/and2").c_str(), 0775);
  brim("lib/and2", make_and2);
  brim("lib2/and2", make_and2);
  brim("lib/or2", "bye\n");
  brim("lib/top", make_top);
  const auto r = brim("lib/top", R"(replace symbol
replace x
search lib
activate symbol or2
select object e s_11
replace symbol
status object e 3
undo
status object e 3
replace clear
undo
change symbol search_path lib2
status object e 3
change symbol search_path lib3
select property e inst
show link
show link x
unselect all
show link e
search /
quit
)");
  expect_golden("replace.journal", echoes(r.journal));
}

}  // namespace
