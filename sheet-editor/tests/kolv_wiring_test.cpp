// Wiring under a real kolv: a table of cases driven by command files. After
// every command the engine's invariants are checked inside the editor
// (DODIRectbin kv_check_net_invariants); the saved sheet, reopened by a
// fresh kolv, gives the nets, segments and junction dots; undoing every
// step gives back the empty sheet, and redoing them the state after.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

struct WiringCase {
  const char* name;
  const char* commands;  // one command a line
  int nets;
  int segments;
  int dots;
};

const WiringCase cases[] = {
    {"OneWire", "NET STArt 1 1\nNET CONtinue 3 1\n", 1, 1, 0},
    {"Corner", "NET STArt 1 1\nNET CONtinue 3 1\nNET CONtinue 3 3\n", 1, 2, 0},
    {"CollinearJoin", "NET STArt 1 1\nNET CONtinue 2 1\nNET CONtinue 3 1\n", 1, 1, 0},
    {"TJunction", "NET STArt 1 1\nNET CONtinue 3 1\nNET STArt 2 1\nNET CONtinue 2 3\n", 1, 3, 1},
    {"FoldBack", "NET STArt 1 1\nNET CONtinue 3 1\nNET CONtinue 2 1\n", 1, 1, 0},
    {"OverVertex", "NET STArt 2 1\nNET CONtinue 2 2\nNET STArt 1 2\nNET CONtinue 3 2\n", 1, 3, 1},
    {"DiagonalOverVertex",
     "NET STArt 1.5 1.5\nNET CONtinue 1.5 3\nNET STArt 1 1\nNET CONtinue 2 2\n", 2, 2, 0},
    {"Crossing", "NET STArt 2 1\nNET CONtinue 2 3\nNET STArt 1 2\nNET CONtinue 3 2\n", 2, 2, 0},
    {"EndInsideSegment", "NET STArt 1 1\nNET CONtinue 3 1\nNET STArt 2 3\nNET CONtinue 2 1\n", 1, 3,
     1},
    {"DeleteMiddleSegment",
     "NET STArt 1 1\nNET CONtinue 3 1\nNET CONtinue 3 3\nNET CONtinue 5 3\n"
     "DODIRectbin kv_select_ends_at 3 1\nDODIRectbin kv_select_ends_at 3 3\nDISConnect SEGment\n",
     2, 2, 0},
    {"DisconnectNet",
     "NET STArt 1 1\nNET CONtinue 3 1\nNET STArt 1 3\nNET CONtinue 3 3\n"
     "DODIRectbin kv_select_ends_at 3 1\nDISConnect Nonsense\n",
     1, 1, 0},
    // Pins of a placed symbol (and2: the pin "pin" at the instance's origin,
    // pin B at (-0.1, 0.1) from it).
    {"WireOntoPin",
     "ACTivate SYMbol and2\nINStantiate SYMbol 2 2\nNET STArt 1 2\nNET CONtinue 2 2\n", 2, 3, 0},
    {"PinOnWireEnd",
     "NET STArt 1 2\nNET CONtinue 2 2\nACTivate SYMbol and2\nINStantiate SYMbol 2 2\n", 2, 3, 0},
    {"PinInsideWire",
     "NET STArt 1 2\nNET CONtinue 3 2\nACTivate SYMbol and2\nINStantiate SYMbol 2 2\n", 2, 4, 1},
    // Deleting the instance leaves the wire ending on the vertex at the
    // pin; the stub net of the unwired pin goes with it.
    {"DeleteInstanceKeepsWire",
     "ACTivate SYMbol and2\nINStantiate SYMbol 2 2\nNET STArt 1 2\nNET CONtinue 2 2\n"
     "DODIRectbin kv_delete_insts_at 2 2\n",
     1, 1, 0},
    {"DeleteInstanceOnWire",
     "NET STArt 1 2\nNET CONtinue 3 2\nACTivate SYMbol and2\nINStantiate SYMbol 2 2\n"
     "DODIRectbin kv_delete_insts_at 2 2\n",
     1, 1, 0},
    // Disconnecting the wire to a pin keeps the pin's zero-length stub.
    {"DisconnectWireAtPin",
     "NET STArt 1 2\nNET CONtinue 2 2\nACTivate SYMbol and2\nINStantiate SYMbol 2 2\n"
     "DODIRectbin kv_select_ends_at 1 2\nDODIRectbin kv_select_ends_at 2 2\nDISConnect SEGment\n",
     2, 2, 0},
    // A wire across two nets without touching a vertex stays apart from them;
    // one from inside a segment of one to inside a segment of the other
    // joins them.
    {"WireAcrossNets",
     "NET STArt 1 1\nNET CONtinue 1 3\nNET STArt 2 1\nNET CONtinue 2 3\n"
     "NET STArt 0.5 2\nNET CONtinue 2.5 2\n",
     3, 3, 0},
    {"WireBetweenNets",
     "NET STArt 1 1\nNET CONtinue 1 3\nNET STArt 2 1\nNET CONtinue 2 3\n"
     "NET STArt 1 2\nNET CONtinue 2 2\n",
     1, 5, 2},
};

// The dump without the boxes of the net and vertex families: creating a
// wire widens them and undoing it does not narrow them again.
std::string without_family_boxes(const std::string& dump) {
  std::string out;
  bool skip_next_bounds = false;
  size_t p = 0;
  while (p < dump.size()) {
    size_t e = dump.find('\n', p);
    if (e == std::string::npos) e = dump.size();
    const std::string line = dump.substr(p, e - p);
    if (line.find("net_family") != std::string::npos ||
        line.find("vertex_family") != std::string::npos)
      skip_next_bounds = true;
    else if (skip_next_bounds && line.find("bounds") != std::string::npos)
      skip_next_bounds = false;
    else
      out += line + "\n";
    if (skip_next_bounds && line.find("bounds") == std::string::npos) out += line + "\n";
    p = e + 1;
  }
  return out;
}

void PrintTo(const WiringCase& c, std::ostream* os) {
  *os << c.name;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class Wiring : public ::testing::TestWithParam<WiringCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(xvfb_.ok()); }

  // Runs kolv on a fresh sheet directory `name` with the command file text.
  testsupport::RunResult kolv(const std::string& name, const std::string& commands) {
    std::filesystem::create_directories(dir_.file(name));
    std::filesystem::create_directories(dir_.file("and2"));
    for (const char* f : {"symbol.tm", "symbol.tm_1"})
      write_file(dir_.file(std::string("and2/") + f),
                 read_file(std::string(KV_FIXTURES) + "/and2/" + f));
    write_file(dir_.file(name + ".cmd"), commands);
    testsupport::RunOptions o;
    o.env["DISPLAY"] = xvfb_.display();
    o.env["VELUMORA"] = dir_.file("root");
    o.cwd = dir_.path();
    return testsupport::run({testsupport::built_program("sheet-editor/kolv"), name, name + ".cmd"},
                            o);
  }

  // The live objects of a saved sheet, as a fresh kolv lists them.
  std::string reopened_dump(const std::string& name) {
    kolv(name, "LIST OBJ\nQUIT\n");
    return read_file(dir_.file(name + "/list_obj_file"));
  }

  testsupport::Xvfb xvfb_;
  testsupport::TempDir dir_{"kolv-wiring"};
};

TEST_P(Wiring, InvariantsSavedNetsUndoAndRedo) {
  const WiringCase& c = GetParam();
  std::string checked;
  std::string lines = c.commands;
  int steps = 0;
  for (size_t p = 0; p < lines.size();) {
    const size_t e = lines.find('\n', p);
    const std::string cmd = lines.substr(p, e - p);
    checked += cmd + "\nDODIRectbin kv_check_net_invariants\n";
    if (cmd.rfind("NET CON", 0) == 0 || cmd.rfind("DISC", 0) == 0 || cmd.rfind("ACT", 0) == 0 ||
        cmd.rfind("INS", 0) == 0 || cmd.rfind("DODIRectbin kv_delete", 0) == 0)
      ++steps;
    p = e + 1;
  }
  std::string undo_all;
  std::string redo_all;
  for (int i = 0; i < steps; ++i) {
    undo_all += "UNDO\nDODIRectbin kv_check_net_invariants\n";
    redo_all += "REDO\nDODIRectbin kv_check_net_invariants\n";
  }

  kolv("after", checked + "BYE\n");
  const std::string journal = read_file(dir_.file("after/current_session"));
  EXPECT_EQ(count(journal, "# !! net invariant"), 0) << journal;
  EXPECT_EQ(count(journal, "# net invariants : ok"),
            count(checked, "DODIRectbin kv_check_net_invariants"));
  const std::string after = reopened_dump("after");
  EXPECT_EQ(count(after, "object_type :             net\n"), c.nets) << after;
  EXPECT_EQ(count(after, "object_type :         segment\n"), c.segments) << after;
  EXPECT_EQ(count(after, "dotted     =  TRUE"), c.dots) << after;

  kolv("undone", checked + undo_all + "UNDO\nBYE\n");
  const std::string undone_journal = read_file(dir_.file("undone/current_session"));
  EXPECT_EQ(count(undone_journal, "# !! net invariant"), 0) << undone_journal;
  EXPECT_NE(undone_journal.find("# UNDO  ; Error ? : Impossible to UNDO one step "),
            std::string::npos);
  const std::string skeleton = read_file(std::string(KV_GOLDEN) + "/skeleton.list_obj_file");
  EXPECT_EQ(without_family_boxes(reopened_dump("undone")), without_family_boxes(skeleton));

  kolv("redone", checked + undo_all + redo_all + "BYE\n");
  EXPECT_EQ(count(read_file(dir_.file("redone/current_session")), "# !! net invariant"), 0);
  EXPECT_EQ(reopened_dump("redone"), after);
}

// The commands' own answers, and a refused command that leaves no empty
// undo step behind: the UNDO after it undoes the wire before it.
class WiringCommands : public Wiring {};

TEST_F(WiringCommands, AnswersAndUndoAfterARefusal) {
  kolv("cmds",
       "UNDO\n"
       "NET CONtinue 1 1\n"
       "NET STArt 0.02 1\n"
       "NET STArt 0.03 1\n"
       "NET CONtinue 0.05 1\n"
       "NET STArt 1 1 ; UNDO ; NET CONtinue 2 1\n"
       "NET STArt 1 1\n"
       "NET CONtinue 3 2.5\n"
       "NET CONtinue 3 2.5\n"
       "CHAnge NET WIDth 3\n"
       "CHAnge NET WIDth 65\n"
       "CHAnge NET WIDth -3\n"
       "TEMPlate NET 0\n"
       "TEMPlate NET 64\n"
       "CHAnge NET WIDth 0065\n"
       "TEMPlate NET 065\n"
       "TEMPlate NET 003\n"
       "TEMPlate DOT 0.25\n"
       "TEMPlate DOT -0.05\n"
       "TEMPlate DOT 0\n"
       "BASEpoint Context 0.01 0.01\n"
       "BASEpoint Edit x 1\n"
       "BASEpoint Q 1 1\n"
       "BASEpoint 1 2\n"
       "UNDO\n"
       "REDO\n"
       "UNDO\n"
       "UNDO\n"
       "UNDO\n"
       "REDO 1\n"
       "BYE\n");
  const std::string j = read_file(dir_.file("cmds/current_session"));
  const char* expected[] = {
      "# \"UNDO\" \n# UNDO  ; Error ? : Impossible to UNDO one step \n",
      "# NET CONtinue 1.00 1.00 \n# Error : NET CONtinue before NET STArt \n",
      "# NET STArt 0.0 1.00 \n# !! Error : Invalid point (outside of page ...)  ? \n",
      " NET STArt 0.05 1.00 \n",
      "# NET CONtinue 0.05 1.00 \n# Warning : new point identical to previous \n",
      " NET STArt 1.00 1.00 \n# UNDO  ; Error ? : Impossible to UNDO one step \n# NET CONtinue "
      "2.00 1.00 \n# Error : NET CONtinue before NET STArt \n",
      " NET CONtinue 3.00 2.50 \n",
      "# CHAnge NET WIDth  3 \n# !! Warning : Nothing Valid selected ? \n",
      "# CHAnge NET WIDth 65 \n# !! NET width : Invalid  ? Max allowed : 64 \n",
      "# CHAnge NET WIDth -3 \n# !! Error :  NET width INVALID ? \n",
      "# TEMPlate NET 0 \n# !! NET width : Invalid  ? Max allowed : 64 \n",
      " TEMPlate NET  64 \n",
      // Widths are shown as read, not as typed.
      "# CHAnge NET WIDth 65 \n# !! NET width : Invalid  ? Max allowed : 64 \n# \"TEMPlate NET "
      "065\" "
      "\n# TEMPlate NET 65 \n# !! NET width : Invalid  ? Max allowed : 64 \n",
      " TEMPlate NET  3 \n",
      " TEMPlate DOT  0.25 \n",
      "# TEMPlate DOT -0.05 \n# !! DOT width : Invalid  ? Max allowed : 0.25 \n",
      " TEMPlate DOT  0.0 \n",
      " BASEpoint  Context 0.0 0.0 \n",
      "# BASEpoint Edit 0.0 1.00 \n# !! Error : Invalid point (outside of page ...)  ? \n",
      "# BASEpoint Q 1 1 \n# !! Error : Invalid Viewport name ( should be Edit/Context) ? \n",
      "# BASEpoint 1 2 \n# !! Error : parameter number invalid ? \n",
      // CHAnge NET WIDth with nothing selected left an empty step: UNDO passes
      // over it and says so, REDO finds nothing after it and stays on it, so
      // the next UNDO passes over it again; then the two wires are undone
      // (the second NET CONtinue at the same point is a new wire: the first
      // one ended at the corrected, horizontal, end).
      "# \"UNDO\" \n# UNDO  ; Error ? : Impossible to UNDO one step \n"
      "# \"REDO\" \n# REDO  ; Error ? : Impossible to REDO one step \n"
      "# \"UNDO\" \n# UNDO  ; Error ? : Impossible to UNDO one step \n"
      "# \"UNDO\" \n UNDO\n# \"UNDO\" \n UNDO\n",
      "# REDO 1 \n# !! Error : parameter number invalid ? \n",
  };
  for (const char* e : expected) EXPECT_NE(j.find(e), std::string::npos) << e << "\n---\n" << j;
  // Both wires were undone: the saved sheet is the empty one again.
  const std::string skeleton = read_file(std::string(KV_GOLDEN) + "/skeleton.list_obj_file");
  EXPECT_EQ(without_family_boxes(reopened_dump("cmds")), without_family_boxes(skeleton));
}

INSTANTIATE_TEST_SUITE_P(Cases, Wiring, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<WiringCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
