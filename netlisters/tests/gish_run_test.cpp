// gish on the flat design that the expansion's RUN writes for a two-level
// hierarchy: the top sheet uses a block (an exclusive-or of four nand2) twice
// and a nand2 and an inverter of its own.
#include <gtest/gtest.h>
#include <string>

#include "fu_fixture.h"
#include "nl_test_util.h"

namespace {

using namespace fufix;

Props pin(const std::string& name, const std::string& type) {
  return {{"PIN", name}, {"PINTYPE", type}};
}

TEST(Gish, TranslatesWhatRunWrote) {
  nltest::Workspace w("gish-run");
  const std::string lib = w.abs("lib");
  fresh_toolkit();
  mkdir(lib.c_str(), 0775);
  // The pin type is seen from inside the sheet: an input port drives its net, so its pin is OUT,
  // and an output port's pin is IN.
  Symbol portin{lib + "/portin", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}};
  Symbol portout{lib + "/portout", {{"CLASS", "PORTOUT"}}, {pin("P", "IN")}};
  Symbol nand2{
      lib + "/nand2", {{"MODEL", "nand2"}}, {pin("A", "IN"), pin("B", "IN"), pin("Y", "OUT")}};
  Symbol inv{lib + "/inv", {{"MODEL", "inv"}}, {pin("A", "IN"), pin("Y", "OUT")}};
  // No MODEL here, unlike nand2 and inv: with MODEL as the primitive property, the expansion goes
  // down into this block's sheet instead of stopping at it.
  Symbol xorblk{lib + "/xorblk", {}, {pin("A", "IN"), pin("B", "IN"), pin("Y", "OUT")}};
  for (const Symbol* s : {&portin, &portout, &nand2, &inv, &xorblk}) write_symbol_file(s->dir);
  auto port = [](int sym, int net, const std::string& name) {
    return Instance{sym, {}, {on(net, {{"NET", name}})}};
  };
  Sheet x;
  // Instances pick their symbol by position in this list, so its order must match the 0, 1 and 2
  // used by port and gate.
  x.symbols = {portin, portout, nand2};
  x.nets = {named("A"), named("B"), named("Y"), Net(), Net(), Net()};
  auto gate = [](const std::string& name, int a, int b, int y) {
    return Instance{2, {{"INST", name}}, {on(a), on(b), on(y)}};
  };
  // With A=1 and B=0, G1 gives net 3 = 1, G2 gives net 4 = 0, G3 gives net 5 = 1, and G4 gives Y =
  // 1.
  x.instances = {port(0, 0, "A"),     port(0, 1, "B"),     port(1, 2, "Y"),    gate("G1", 0, 1, 3),
                 gate("G2", 0, 3, 4), gate("G3", 1, 3, 5), gate("G4", 4, 5, 2)};
  // The sheet goes into the directory of the block's own symbol.
  write_sheet(xorblk.dir, x);

  Sheet t;
  t.symbols = {portin, portout, nand2, inv, xorblk};
  t.nets = {named("X0"), named("X1"), named("X2"), named("S1"), named("Z0"), {}, named("Z1")};
  // Z0 is X0 xor X1 xor X2 through S1; Z1 is X0 and X1, a nand2 inverted over the unnamed net 5.
  t.instances = {port(0, 0, "X0"),
                 port(0, 1, "X1"),
                 port(0, 2, "X2"),
                 port(1, 4, "Z0"),
                 port(1, 6, "Z1"),
                 Instance{4, {{"INST", "U1"}}, {on(0), on(1), on(3)}},
                 Instance{4, {{"INST", "U2"}}, {on(3), on(2), on(4)}},
                 Instance{2, {{"INST", "U3"}}, {on(0), on(1), on(5)}},
                 Instance{3, {{"INST", "U4"}}, {on(5), on(6)}}};
  const std::string top = w.abs("top");
  write_sheet(top, t);
  {
    // The inner scope destroys the session before gish starts.
    Session s(top);
    // RUN comes last, since the lines before it set what it expands and writes.
    for (const char* line : {"PRIMitive MODEL", "PROPerty INStance S INST", "PROPerty PIN S PIN",
                             "PROPerty NET S NET", "RUN"})
      s.run(line);
    ASSERT_EQ(tm_vext.num_errors, 0) << s.history();
  }
  testsupport::write_file(w.abs("gates.ctl"), "UNIT NAND2 O(Y) I(A, B)\nUNIT INV O(Y) I(A)\n");
  testsupport::RunResult r = w.run("gish", {"top", "gates.ctl", "top.hilo", "top.xref"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // Zero warnings matters: a primitive type absent from the control file is dropped with only a
  // warning.
  EXPECT_TRUE(r.out.find("Execution complete...0 error, 0 warning --") != std::string::npos)
      << r.out;
  nltest::expect_golden("run.hilo", w.read("top.hilo"));
  nltest::expect_golden("run.xref", w.read("top.xref"));
}

}  // namespace
