// Properties, frames and instance names under a real kolv: ADD PROperty for
// every owner kind, TEMPlate PROperty, each CHAnge PROperty command, EDIt
// PROperty, ADD FRAme, CHAnge FRAme DIMension, NUMerotate and DENumerotate
// INSTance. Command files drive the editor on the sheet of the selection
// tests; the journal and the object dump (reviewed goldens) are the
// oracles. Every command is undone and redone against dumps taken inside
// the same run, and a sheet with several instances of one symbol, named by
// NUMerotate, is saved and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "kolv_select_sheet.h"
#include "kolv_sheet_fixture.h"
#include "testsupport.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

std::string id(INTEGER16 v) {
  return std::to_string(v);
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The live objects of an object dump in id order, without their id and
// link columns: an undone creation leaves a deleted object behind, linked
// into its family, which the saved sheet would drop.
std::string live_objects(const std::string& text) {
  const std::string sep = "*********************\n";
  // Without the closing lines after the last object.
  const size_t last = text.rfind(sep);
  const size_t end = last == std::string::npos ? std::string::npos : text.find(" !!!!", last);
  const std::string dump = text.substr(0, end);
  std::string out;
  size_t p = dump.find(sep);
  while (p != std::string::npos) {
    const size_t start = p + sep.size();
    const size_t next = dump.find(sep, start);
    std::string block =
        dump.substr(start, next == std::string::npos ? std::string::npos : next - start);
    p = next;
    if (block.find("!!! deleted") != std::string::npos) continue;
    const size_t nl = block.find('\n');
    block = nl == std::string::npos ? "" : block.substr(nl + 1);
    while (!block.empty() && (block.back() == '\n' || block.back() == ' ')) block.pop_back();
    out += sep + block + "\n";
  }
  return out;
}

// The lines where two dumps first differ, for the failure message.
std::string difference(const std::string& a, const std::string& b) {
  size_t p = 0;
  int line = 1;
  while (p < a.size() && p < b.size() && a[p] == b[p]) {
    if (a[p] == '\n') ++line;
    ++p;
  }
  const size_t from = a.rfind("*****", p) == std::string::npos ? 0 : a.rfind("*****", p);
  return "line " + std::to_string(line) + ":\n" + a.substr(from, p - from + 120) +
         "\n--- against ---\n" + b.substr(from, p - from + 120);
}

class KolvProps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    std::filesystem::create_directories(dir_.file("sel"));
    ids_ = kvsel::build_and_save(dir_.file("sel"));
    std::filesystem::create_directories(dir_.file("root"));
  }

  testsupport::RunOptions options() {
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.file("root");
    o.env["TMPDIR"] = dir_.path();
    o.env["PATH"] = testsupport::path_with(
        {std::filesystem::path(testsupport::built_program("netlisters/pevrank"))
             .parent_path()
             .string()});
    o.cwd = dir_.path();
    o.timeout_seconds = 120;
    return o;
  }

  std::string kolv(const std::string& sheet, const std::string& commands) {
    std::filesystem::create_directories(dir_.file(sheet));
    write_file(dir_.file(sheet + ".cmd"), commands);
    testsupport::run({testsupport::built_program("sheet-editor/kolv"), sheet, sheet + ".cmd"},
                     options());
    return read_file(dir_.file(sheet + "/current_session"));
  }

  // A resistor symbol drawn by brim: two pins A and B and an INST property
  // R that every instance gets as its own (not fixed).
  void brim_resistor(const std::string& dir) {
    std::filesystem::create_directories(dir_.file(dir));
    write_file(dir_.file("res.cmd"),
               "line start 3.0 3.0\nline continue 3.05 3.0\nline continue 3.07 2.98\n"
               "line continue 3.11 3.02\nline continue 3.15 2.98\nline continue 3.19 3.02\n"
               "line continue 3.21 3.0\nline continue 3.3 3.0\nadd pin 3.3 3.0\n"
               "unselect all\nselect area prop e 3.01 2.975 3.02 2.99\n"
               "change property value A\nunselect all\n"
               "select area prop e 3.31 2.975 3.32 2.99\nchange property value B\n"
               "unselect all\nsmash on\nselect property edit inst\n"
               "change property switches nofixed visible\nchange property value R\n"
               "unselect all\ncheck symbol\nbye\n");
    testsupport::run({testsupport::built_program("symbol-editor/brim"), dir, "res.cmd"}, options());
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-props"};
  kvsel::Ids ids_{};
};

const std::string v95(95, 'v');
const std::string v96(96, 'v');
const std::string n63(63, 'N');
const std::string n64(64, 'N');

// ADD PROperty with its refusals and each owner kind, TEMPlate PROperty,
// then the CHAnge PROperty commands and EDIt PROperty; the selected
// properties are listed after each change and the sheet is dumped at the
// end. The text limits are refused where they enter and never end the
// program.
TEST_F(KolvProps, PropertyCommands) {
  const std::string status = "STAtus PROperty\n";
  const std::string j = kolv(
      "sel",
      // Refusals of ADD PROperty.
      "ADD PROperty X\nADD PROperty X 1 2\nOWNer Body\nADD PROperty INST U9 1 1\n"
      "ADD PROperty NET n1\nOWNer Pin\nADD PROperty INST X\nADD PROperty PIN X\n"
      "OWNer Frame\nADD PROperty MODEL X\nOWNer Net\nADD PROperty FRAME X\n"
      "ADD PROperty NET A[0:7]X 1 1\nADD PROperty NAME V x 1\nADD PROperty NAME V 1 y\n"
      "ADD PROperty NAME V 9 1\nADD PROperty " +
          n64 + " V 1 1\nADD PROperty " + n63 + " V 1 1\nADD PROperty N " + v96 +
          " 1 1\nADD PROperty N " + v95 +
          " 1 1\n"
          // A name or value that is not ASCII (the records hold ASCII).
          "ADD PROperty N caf\xc3\xa9 1 1\nADD PROperty caf\xc3\xa9 V 1 1\n"
          // TEMPlate PROperty.
          "TEMPlate PROperty\nTEMPlate PROperty -1\nTEMPlate PROperty x\n"
          "TEMPlate PROperty 0\nTEMPlate PROperty 0.03\n"
          // Body: a new property and an update of INST.
          "OWNer Body\nSELect OBJect Edit I_" +
          id(ids_.u1) +
          "\nBASEpoint Edit 1 1\nADD PROperty VALUE 10k 1.1 0.9\nADD PROperty inst R1 0.9 1.2\n" +
          status +
          // Pin: a NET property on pin A of both instances, their nets
          // checked as buses.
          "UNSelect ALl\nSMAsh ON\nSELect PIN Edit U* A\nSMAsh OFF\nOWNer Pin\n"
          "BASEpoint Edit 0.85 1\nADD PROperty NET B[0:3] 0.85 1.05\n" +
          status +
          "STAtus NET\n"
          // Frame: the frame of the sheet through its outline.
          "UNSelect ALl\nOWNer Frame\nSELect OBJect Edit F_" +
          id(ids_.frame) + "\nBASEpoint Edit 0 0\nADD PROperty DATE today 6.6 5.2\n" + status +
          // Net: the bus wire through one of its vertices, its NET updated
          // (the bus check follows) and a label added.
          "UNSelect ALl\nOWNer Net\nSELect AREa VErtex Edit 4.9 2.9 5.1 3.1\n"
          "BASEpoint Edit 5 3\nADD PROperty NET BUS[0:7] 5.1 3.1\n"
          "ADD PROperty LABEL data 5.1 2.9\n" +
          status +
          "STAtus NET\n"
          // EDIt PROperty at a point: the TITLE of the frame.
          "EDIt PROperty\nEDIt PROperty V 1\nEDIt PROperty V x 1\nEDIt PROperty V 9 1\n"
          "EDIt PROperty " +
          v96 + " 6.65 5.3\nEDIt PROperty banner 6.65 5.3\n" + status +
          "EDIt PROperty nothing 0.3 0.3\nEDIt PROperty caf\xc3\xa9 6.65 5.3\n"
          "EDIt PROperty X[1:2]x 5.15 3.1\nSTAtus PROperty\n"
          // CHAnge PROperty over every property of the instances, nets and
          // frame.
          "UNSelect ALl\nSELect PROperty Edit *\n" +
          status +
          "CHAnge PROperty HEIght\nCHAnge PROperty HEIght x\nCHAnge PROperty HEIght 0.04\n"
          "CHAnge PROperty ORIentation 180\nCHAnge PROperty ORIentation 270\n" +
          status +
          "CHAnge PROperty ORIentation -90\nCHAnge PROperty ORIentation 90\n"
          "CHAnge PROperty ORIentation 0\nCHAnge PROperty SWItches X\n"
          "CHAnge PROperty SWItches Novisible\n" +
          status +
          "CHAnge PROperty HEIght 0.05\nCHAnge PROperty SWItches Visible\n"
          "CHAnge PROperty VALue\nCHAnge PROperty VALue NET A[0:3]X\n"
          "CHAnge PROperty VALue NOSUCH 1\nCHAnge PROperty VALue LABEL " +
          v96 + "\nCHAnge PROperty VALue LABEL " + v95 + "\nCHAnge PROperty VALue " + n64 + " 1\n" +
          "CHAnge PROperty VALue LABEL caf\xc3\xa9\n" + status +
          "UNSelect ALl\nCHAnge PROperty VALue 1\nSELect PROperty Edit INST *\n"
          "CHAnge PROperty VALue INST Q\nCHAnge PROperty VALue NET A[0:3]\n" +
          status +
          "CHAnge PROperty POSition 9 9\nCHAnge PROperty POSition 1\n"
          "BASEpoint Edit 1 1\nCHAnge PROperty POSition 1.2 1.1\n"
          "DODIRectbin kv_show_base_point\n" +
          status +
          // Symbol properties: moved never, changed only with SMAsh ON.
          "UNSelect ALl\nSMAsh ON\nSELect PROperty Edit MODEL\n" + status +
          "CHAnge PROperty POSition 2 2\n" + status +
          "SELect PROperty Edit MODEL\nCHAnge PROperty HEIght 0.06\n" + status +
          "SMAsh OFF\nCHAnge PROperty HEIght 0.07\nLIST OBJ\nDODIRectbin "
          "kv_check_net_invariants\nQUIT\n");
  testsupport::expect_golden(j, std::string(KV_GOLDEN) + "/props.journal");
  testsupport::expect_golden(read_file(dir_.file("sel/list_obj_file")),
                             std::string(KV_GOLDEN) + "/props.list_obj_file");
  EXPECT_NE(j.find("# net invariants : ok"), std::string::npos);
  EXPECT_NE(j.find(" QUIT "), std::string::npos) << "the program ended before QUIT";
}

// A value that fills its record's 96 characters can only come from a file
// (the commands take 95 at most). The sheet holding one is drawn, listed,
// changed and given back whole by UNDO, and saved whole.
TEST_F(KolvProps, FullLengthValueReadFromTheSheetFile) {
  using kvfix::Prop;
  kvfix::SheetDef d;
  d.symbols.push_back({"/lib/box", {Prop("MODEL", "box")}, {{-10000, 0}}, {{Prop("PIN", "A")}}});
  d.insts.emplace_back(0, tm_pointreal_t{200000, 200000}, 0, false,
                       std::vector<Prop>{Prop("NOTE", v96, false, {0, 15000})});
  d.frames.emplace_back(tm_pointreal_t{20000, 20000}, tm_pointreal_t{100000, 60000},
                        std::vector<Prop>{Prop("TITLE", v96, false, {25000, 25000})});
  kvfix::build(dir_.file("full"), d);
  const std::string j =
      kolv("full",
           "SELect PROperty Edit NOTE\nSTAtus PROperty\nCHAnge PROperty VALue NOTE short\n"
           "EDIt PROperty banner 0.3 0.26\nLIST OBJ\n!cp full/list_obj_file changed.dump\n"
           "UNDO\nUNDO\nLIST OBJ\n!cp full/list_obj_file undone.dump\n"
           "REDO\nREDO\nUNDO\nUNDO\nBYE\n");
  EXPECT_NE(j.find(" BYE "), std::string::npos) << "the program ended before BYE\n" << j;
  const std::string full = " value : \"" + v96 + "\"\n";
  const std::string changed = read_file(dir_.file("changed.dump"));
  EXPECT_EQ(count(changed, full), 0) << changed;
  EXPECT_EQ(count(changed, " value : \"short\"\n"), 1) << changed;
  EXPECT_EQ(count(changed, " value : \"banner\"\n"), 1) << changed;
  EXPECT_EQ(count(read_file(dir_.file("undone.dump")), full), 2) << j;
  kolv("full", "LIST OBJ\nQUIT\n");
  const std::string dump = read_file(dir_.file("full/list_obj_file"));
  EXPECT_EQ(count(dump, full), 2) << dump;
}

// A property record holds printable ASCII: a name or value with another
// byte (a UTF-8 letter) is refused where it enters and the editor goes on
// (it used to end at the next drawing of the property).
TEST_F(KolvProps, PropertyTextsOutsidePrintableAsciiAreRefused) {
  const std::string j =
      kolv("sel", "OWNer Frame\nSELect OBJect Edit F_" + id(ids_.frame) +
                      "\nADD PROperty D\xc3\xa9"
                      "cor x 6.6 5.2\n"
                      "ADD PROperty DATE w\xc3\xa9rt 6.6 5.2\n"
                      "SELect PROperty Edit *\nCHAnge PROperty VALue w\xc3\xa9rt\n"
                      "EDIt PROperty w\xc3\xa9rt 6.65 5.3\nQUIT\n");
  EXPECT_EQ(count(j, "# !! Error : property name holds a character that is not ASCII ? \n"), 1)
      << j;
  EXPECT_EQ(count(j, "# !! Error : property value holds a character that is not ASCII ? \n"), 3)
      << j;
  EXPECT_NE(j.find(" QUIT "), std::string::npos) << "the program ended before QUIT\n" << j;
}

// ADD FRAme and CHAnge FRAme DIMension with their refusals. A size word
// that does not read counts as 0 (the smallest frame on that axis), and a
// size that a selected frame cannot take ends the command there: the frames
// before it keep their new size.
TEST_F(KolvProps, FrameCommands) {
  const std::string list = "STAtus OBJect\nSTAtus PROperty\n";
  const std::string j =
      kolv("sel",
           "CHAnge FRAme DIMension 1 1\nADD FRAme 1\nADD FRAme 1 1 1.1 1.1\n" + list +
               "ADD FRAme 3 3 2 2\nADD FRAme 0.001 1 2 2\nADD FRAme 1 1 x 2\n"
               "ADD FRAme 7.8 1 7.85 2\nBASEpoint Context 1 1\nADD FRAme\nBASEpoint Edit 1 1\n"
               "UNSelect ALl\nCHAnge FRAme DIMension 1\nCHAnge FRAme DIMension 1 1\n"
               "SELect AREa FRame Edit 0.9 0.9 1.3 1.3\nSELect AREa FRame Edit 1.9 1.9 3.1 3.1\n" +
               list +
               "CHAnge FRAme DIMension x 1\nCHAnge FRAme DIMension 1 1y\n"
               "CHAnge FRAme DIMension 6.5 1\nLIST OBJ\n!cp sel/list_obj_file partial.dump\n"
               "CHAnge FRAme DIMension 0 0\n"
               // The size of the marked rectangle: the marked point to the cursor.
               "MARK Edit 1 1\nDODIRectbin kv_ghost_step_at 1.6 1.35\nCHAnge FRAme DIMension\n"
               "CHAnge FRAme DIMension -2 1.02\n"
               // A frame over the marked point and the cursor.
               "MARK Edit 5 4.5\nDODIRectbin kv_ghost_step_at 4 4\nADD FRAme\nLIST OBJ\nQUIT\n");
  testsupport::expect_golden(j, std::string(KV_GOLDEN) + "/frames.journal");
  const std::string dump = read_file(dir_.file("sel/list_obj_file"));
  testsupport::expect_golden(dump, std::string(KV_GOLDEN) + "/frames.list_obj_file");
  // Both new frames are 200000 by 100000 (1.02 snaps to 1.00): the inner
  // rectangles' far corners and the outer ones', 5000 beyond them.
  EXPECT_EQ(count(dump, "pt2 (x,y )     =     200000    100000"), 2) << dump;
  EXPECT_EQ(count(dump, "pt2 (x,y )     =     205000    105000"), 2) << dump;
  // The refused 6.5 by 1: the first frame had taken it, the second not.
  const std::string partial = read_file(dir_.file("partial.dump"));
  EXPECT_EQ(count(partial, "pt2 (x,y )     =     650000    100000"), 1) << partial;
  EXPECT_EQ(count(partial, "pt2 (x,y )     =     100000     15000"), 1) << partial;
}

// NUMerotate and DENumerotate INSTance on the two instances U1 and U2.
TEST_F(KolvProps, InstanceNumbering) {
  const std::string names = "UNSelect ALl\nSELect PROperty Edit INST *\nSTAtus PROperty\n";
  const std::string both = "UNSelect ALl\nSELect AREa INst Edit 0.5 0.5 3.5 1.5\n";
  const std::string j =
      kolv("sel", "NUMerotate INSTance X\nNUMerotate INSTance S 1\nNUMerotate INSTance\n" + both +
                      "NUMerotate INSTance\n" + names + both + "NUMerotate INSTance s\n" + names +
                      "DENumerotate INSTance 1 2\nDENumerotate INSTance\n" + names + both +
                      "NUMerotate INSTance I\nUNDO\n" + names + both + "NUMerotate INSTance i\n" +
                      names + "DENumerotate INSTance x\nDENumerotate INSTance u\n" + names +
                      // A value the number would push past 95 characters keeps its
                      // name; the other instance is numbered.
                      "UNSelect ALl\nSELect OBJect Edit I_" + id(ids_.u1) +
                      "\nCHAnge PROperty VALue INST " + std::string(94, 'U') + "\n" + both +
                      "NUMerotate INSTance\n" + names + both + "NUMerotate INSTance\n" + names +
                      "QUIT\n");
  testsupport::expect_golden(j, std::string(KV_GOLDEN) + "/numbering.journal");
}

// One command, undone and redone: dumps taken inside the run before it,
// after it, after UNDO and after REDO.
struct UndoCase {
  const char* name;
  std::string setup;
  std::string command;
};

void PrintTo(const UndoCase& c, std::ostream* os) {
  *os << c.name;
}

class PropsUndo : public KolvProps, public ::testing::WithParamInterface<UndoCase> {};

std::string dump_as(const std::string& name) {
  return "LIST OBJ\n!cp sel/list_obj_file " + name + ".dump\n";
}

TEST_P(PropsUndo, UndoGivesBackRedoRedoes) {
  const UndoCase& c = GetParam();
  std::string setup = c.setup;
  for (auto [from, to] : {std::pair<std::string, std::string>{"@U1", id(ids_.u1)},
                          {"@U2", id(ids_.u2)},
                          {"@F", id(ids_.frame)}})
    for (size_t p = setup.find(from); p != std::string::npos; p = setup.find(from))
      setup.replace(p, from.size(), to);
  const std::string j =
      kolv("sel", setup + dump_as("before") + c.command + "\n" + dump_as("after") + "UNDO\n" +
                      dump_as("undone") + "REDO\n" + dump_as("redone") + "QUIT\n");
  const std::string before = read_file(dir_.file("before.dump"));
  const std::string after = read_file(dir_.file("after.dump"));
  ASSERT_FALSE(before.empty()) << j;
  EXPECT_NE(live_objects(before), live_objects(after)) << "the command changed nothing\n" << j;
  const std::string undone = live_objects(read_file(dir_.file("undone.dump")));
  const std::string redone = live_objects(read_file(dir_.file("redone.dump")));
  EXPECT_TRUE(undone == live_objects(before)) << difference(undone, live_objects(before));
  EXPECT_TRUE(redone == live_objects(after)) << difference(redone, live_objects(after));
}

const UndoCase undo_cases[] = {
    {"AddBodyProperty", "SELect OBJect Edit I_@U1\nBASEpoint Edit 1 1\n",
     "ADD PROperty VALUE 10k 1.1 0.9"},
    {"UpdateBodyProperty", "SELect OBJect Edit I_@U1\nBASEpoint Edit 1 1\nTEMPlate PROperty 0.03\n",
     "ADD PROperty INST R1 0.9 1.2"},
    {"AddPinNet", "SMAsh ON\nSELect PIN Edit U* A\nSMAsh OFF\nOWNer Pin\nBASEpoint Edit 1 1\n",
     "ADD PROperty NET B[0:3] 0.85 1.05"},
    {"AddFrameProperty", "OWNer Frame\nSELect OBJect Edit F_@F\nBASEpoint Edit 0 0\n",
     "ADD PROperty DATE today 6.6 5.2"},
    {"AddNetProperty", "OWNer Net\nSELect AREa VErtex Edit 4.9 2.9 5.1 3.1\nBASEpoint Edit 5 3\n",
     "ADD PROperty LABEL data 5.1 2.9"},
    {"Height", "SELect PROperty Edit *\n", "CHAnge PROperty HEIght 0.04"},
    // The largest height that reads: the boxes stay within range.
    {"HeightAtItsLimit", "SELect PROperty Edit *\n", "CHAnge PROperty HEIght 21474.83"},
    {"Orientation", "SELect PROperty Edit *\n", "CHAnge PROperty ORIentation 90"},
    {"Switches", "SELect PROperty Edit *\n", "CHAnge PROperty SWItches Novisible"},
    {"Value", "SELect PROperty Edit NET *\n", "CHAnge PROperty VALue NET B[1:2]"},
    {"Position", "SELect PROperty Edit INST *\nBASEpoint Edit 1 1\n",
     "CHAnge PROperty POSition 1.3 1.2"},
    {"EditProperty", "", "EDIt PROperty banner 6.65 5.3"},
    {"AddFrame", "", "ADD FRAme 1 3 2 4"},
    {"FrameDimension", "ADD FRAme 1 3 2 4\nSELect AREa FRame Edit 0.9 2.9 1.1 3.1\n",
     "CHAnge FRAme DIMension 0.5 0.3"},
    {"Numbering", "SELect AREa INst Edit 0.5 0.5 3.5 1.5\n", "NUMerotate INSTance"},
    {"Denumbering", "", "DENumerotate INSTance"},
};

INSTANTIATE_TEST_SUITE_P(Commands, PropsUndo, ::testing::ValuesIn(undo_cases),
                         [](const ::testing::TestParamInfo<UndoCase>& i) {
                           return std::string(i.param.name);
                         });

// A command that changes nothing still opens its undo step: UNDO passes
// over the empty step and answers that nothing was undone; the next UNDO
// undoes the command before (TEMPlate PAge, which records the page).
struct EmptyStepCase {
  const char* name;
  std::string setup;
  std::string command;
};

void PrintTo(const EmptyStepCase& c, std::ostream* os) {
  *os << c.name;
}

class EmptyStep : public KolvProps, public ::testing::WithParamInterface<EmptyStepCase> {};

TEST_P(EmptyStep, UndoPassesOverTheEmptyStep) {
  const EmptyStepCase& c = GetParam();
  const std::string j = kolv("sel", "UNSelect ALl\n" + c.setup + "TEMPlate PAge 8 6\n" + c.command +
                                        "\nUNDO\nUNDO\n" + "QUIT\n");
  const std::string undos =
      "# \"UNDO\" \n# UNDO  ; Error ? : Impossible to UNDO one step \n# \"UNDO\" \n UNDO\n";
  EXPECT_NE(j.find(undos), std::string::npos) << j;
}

const EmptyStepCase empty_step_cases[] = {
    {"AddPropertyNothingSelected", "", "ADD PROperty VALUE 10k 1 1"},
    {"AddPropertyBadBusName", "OWNer Net\nSELect AREa VErtex Edit 4.9 2.9 5.1 3.1\n",
     "ADD PROperty NET A[0:7]X 5.1 2.9"},
    {"TemplateProperty", "", "TEMPlate PROperty 0.03"},
    {"Height", "", "CHAnge PROperty HEIght 0.04"},
    {"Orientation", "", "CHAnge PROperty ORIentation 90"},
    {"Switches", "", "CHAnge PROperty SWItches Visible"},
    {"Position", "", "CHAnge PROperty POSition 1 1"},
    {"Value", "", "CHAnge PROperty VALue x"},
    {"Numbering", "", "NUMerotate INSTance"},
    {"Denumbering", "", "DENumerotate INSTance zzz"},
    {"AddFrameOffThePage", "", "ADD FRAme 7.8 1 7.85 2"},
    {"FrameDimension", "", "CHAnge FRAme DIMension 1 1"},
    {"DisconnectNet", "", "DISConnect NET"},
    {"DisconnectSegment", "", "DISConnect SEGment"},
    {"NetWidth", "", "CHAnge NET WIDth 3"},
};

INSTANTIATE_TEST_SUITE_P(Commands, EmptyStep, ::testing::ValuesIn(empty_step_cases),
                         [](const ::testing::TestParamInfo<EmptyStepCase>& i) {
                           return std::string(i.param.name);
                         });

// Three instances of one symbol all take its INST value R: the sheet check
// refuses SAVe for the duplicate names. Numbered, they save, and a fresh
// kolv reads the names back from the new version.
TEST_F(KolvProps, SavedWithNumberedInstances) {
  brim_resistor("res");
  ASSERT_TRUE(std::filesystem::exists(dir_.file("res/symbol.tm_1")));
  std::filesystem::create_directories(dir_.file("top"));
  const std::string j =
      kolv("top",
           "ACTivate SYMbol res\nINStantiate SYMbol 2 2\nINStantiate SYMbol 2 3\n"
           "INStantiate SYMbol 2 4 90\nSAVe\n"
           "SELect AREa INst Edit 0.5 0.5 7 5\nNUMerotate INSTance\nSAVe\nQUIT\n");
  EXPECT_NE(j.find("# !! Error : INSTANCE with same name  : \"R\" "), std::string::npos) << j;
  EXPECT_NE(j.find("\n NUMerotate INSTance \n"), std::string::npos) << j;
  EXPECT_NE(j.find("\n SAVE \n"), std::string::npos) << j;
  // The new sheet's first version, named by its link file.
  EXPECT_TRUE(std::filesystem::exists(dir_.file("top/sheet.tm_1")));
  EXPECT_EQ(read_file(dir_.file("top/sheet.tm")).rfind("_1 ", 0), 0u);
  kolv("top", "SELect PROperty Edit INST *\nSTAtus PROperty\nLIST OBJ\nQUIT\n");
  const std::string dump = read_file(dir_.file("top/list_obj_file"));
  for (const char* name : {"R1", "R2", "R3"})
    EXPECT_EQ(count(dump, std::string(" value : \"") + name + "\"\n"), 1) << name << "\n" << dump;
}

// The example hierarchy of examples/flow/hier as a designer would draw it:
// brim draws the resistor, NAND, inverter and port symbols and the symbol of
// the gate-level block; kolv draws the block's sheet (three gates between
// ports) and the top sheet (a resistor divider driving the block), names the
// instances with NUMerotate INSTance, checks and saves both. A fresh kolv
// reads each saved version back with its names and values.
TEST_F(KolvProps, ExampleHierarchyIsDrawnCheckedAndSaved) {
  const std::string ex = KV_EXAMPLES;
  std::filesystem::create_directories(dir_.file("symbols"));
  auto brim = [&](const std::string& where, const std::string& name) {
    write_file(dir_.file(where + name + ".cmd"), read_file(ex + "/" + name + ".brim"));
    std::filesystem::create_directories(dir_.file(where + name));
    testsupport::RunOptions o = options();
    o.cwd = dir_.file(where.empty() ? "." : where);
    testsupport::run({testsupport::built_program("symbol-editor/brim"), name, name + ".cmd"}, o);
    EXPECT_NE(read_file(dir_.file(where + name + "/current_session"))
                  .find("# CHEck  SYMbol > nb_error    = 0 "),
              std::string::npos)
        << name;
  };
  for (const char* s : {"res", "nand2", "inv", "portin", "portout"}) brim("symbols/", s);
  brim("", "gates");
  for (const char* sheet : {"gates", "top"}) {
    const std::string j = kolv(sheet, read_file(ex + "/kolv-" + sheet + ".cmd"));
    EXPECT_NE(j.find("# CHEck  SHEet > nb_error    = 0 "), std::string::npos) << j;
    EXPECT_NE(j.find("\n SAVE \n"), std::string::npos) << j;
    EXPECT_EQ(j.find("# !! Error"), std::string::npos) << j;
    EXPECT_TRUE(std::filesystem::exists(dir_.file(std::string(sheet) + "/sheet.tm_1")));
  }
  struct Want {
    const char* sheet;
    int instances;
    std::vector<std::string> values;
  } wants[] = {{"gates", 6, {"XU1", "XU2", "XU3", "PI1", "PI2", "PO1", "A", "B", "Y"}},
               {"top", 3, {"R1", "R2", "X1", "IN", "MID", "0", "EN", "OUT", "10k"}}};
  for (const Want& w : wants) {
    kolv(w.sheet, "LIST OBJ\nQUIT\n");
    const std::string dump = read_file(dir_.file(std::string(w.sheet) + "/list_obj_file"));
    // Each placed instance, and the initial instance of each sheet symbol.
    const int symbols = count(dump, "object_type :          symbol\n");
    EXPECT_EQ(count(dump, "object_type :        instance\n"), w.instances + symbols) << dump;
    for (const std::string& v : w.values)
      EXPECT_GE(count(dump, " value : \"" + v + "\"\n"), 1) << w.sheet << " " << v;
  }
}

}  // namespace
