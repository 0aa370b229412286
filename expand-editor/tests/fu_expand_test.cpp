// Hierarchy expansion: fixture hierarchies written through the toolkit,
// flattened by RUN, read back from design_fu, and checked against an
// independent oracle: iverilog simulates a hand-written hierarchical Verilog
// of the same circuit and a Verilog written from the flat records on the same
// random vectors, and the outputs must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "design_mutations.h"
#include "fu_fixture.h"
#include "testsupport.h"

namespace {

using namespace fufix;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string flat_path(int32_t index) {
  const fu_string_record_t* s = fu_ptrto_string_rec(index);
  return std::string(s->charp, static_cast<size_t>(s->len));
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Whether a net of a sheet the walk loaded still carries its walk record,
// which the next redraw of the sheet would take for a probe.
bool walk_records_left() {
  for (const fu_file_record_t& lv : fu_pext.arrayof_file) {
    if (lv.file_index < 1) continue;
    STATUS_T st{};
    INTEGER16 id_max = 0;
    tm_object_inq_object_id_max(lv.file_index, &id_max, &st);
    for (INTEGER16 id = 1; id >= 1 && id <= id_max; ++id) {
      tm_object_gene_rec_t* g = tm_object_at(lv.file_index, id, &st);
      if (g->object_type == tm_type_net &&
          reinterpret_cast<tm_object_net_rec_t*>(g)->ptrto_probe != nullptr) {
        return true;
      }
    }
  }
  return false;
}

// A net that is a bus from bit `from` to bit `to`.
Net bus(const std::string& name, int16_t from, int16_t to) {
  Net n = named(name);
  n.is_bus = true;
  n.bus_start = from;
  n.bus_end = to;
  return n;
}

// A one-bit pin on bit `k` of a bus net.
PinUse bit(int net, int16_t k) {
  PinUse u = on(net);
  u.pin_start = k;
  return u;
}

// A two-bit pin on the whole of a bus net.
PinUse whole(int net) {
  PinUse u = on(net);
  u.pin_end = 1;
  return u;
}

Props pin(const std::string& name, const std::string& type) {
  return {{"PIN", name}, {"PINTYPE", type}};
}

// The library: primitives nand2 and inv, the port and global symbols, and
// the block xorblk (a symbol with a sheet of four nand2).
struct Library {
  std::string root;
  Symbol portin, portout, nand2, inv, gvdd, xorblk, unused, inv2;

  explicit Library(const std::string& r) : root(r + "/lib") {
    fresh_toolkit();  // file slots are never given back: start from none
    mkdir(root.c_str(), 0775);
    portin = {root + "/portin", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}};
    portout = {root + "/portout", {{"CLASS", "PORTOUT"}}, {pin("P", "IN")}};
    nand2 = {root + "/nand2",
             {{"MODEL", "nand2"}, {"DELAY", "1.5"}},
             {pin("A", "IN"), pin("B", "IN"), pin("Y", "OUT")}};
    inv = {root + "/inv", {{"MODEL", "inv"}, {"DELAY", "1"}}, {pin("A", "IN"), pin("Y", "OUT")}};
    gvdd = {root + "/gvdd", {{"CLASS", "G"}}, {pin("P", "OUT")}};
    xorblk = {
        root + "/xorblk", {{"DELAY", "2 4"}}, {pin("A", "IN"), pin("B", "IN"), pin("Y", "OUT")}};
    unused = {root + "/unused", {{"MODEL", "nand2"}}, {pin("A", "IN")}};
    inv2 = {root + "/inv2", {}, {pin("A[0:1]", "IN"), pin("Y[0:1]", "OUT")}};
    for (const Symbol* s : {&portin, &portout, &nand2, &inv, &gvdd, &xorblk, &unused, &inv2}) {
      write_symbol_file(s->dir);
    }
    // xorblk: Y = nand(nand(A, n1), nand(B, n1)) with n1 = nand(A, B).
    Sheet x;
    x.symbols = {portin, portout, nand2};
    x.nets = {named("A"), named("B"), named("Y"), Net(), Net(), Net()};
    auto port = [](int sym, int net, const std::string& name) {
      return Instance{sym, {}, {on(net, {{"NET", name}})}};
    };
    auto gate = [](const std::string& name, int a, int b, int y) {
      return Instance{2, {{"INST", name}}, {on(a), on(b), on(y)}};
    };
    x.instances = {port(0, 0, "A"),     port(0, 1, "B"),     port(1, 2, "Y"),
                   gate("G1", 0, 1, 3), gate("G2", 0, 3, 4), gate("G3", 1, 3, 5),
                   gate("G4", 4, 5, 2)};
    write_sheet(xorblk.dir, x);
    // inv2: Y[k] = ~A[k], through bus ports.
    Sheet b;
    b.symbols = {portin, portout, inv};
    b.nets = {bus("A[0:1]", 0, 1), bus("Y[0:1]", 0, 1)};
    auto bus_port = [](int sym, int net, const std::string& name) {
      PinUse u = on(net, {{"NET", name}});
      u.pin_end = 1;
      return Instance{sym, {}, {u}};
    };
    b.instances = {bus_port(0, 0, "A[0:1]"), bus_port(1, 1, "Y[0:1]"),
                   Instance{2, {{"INST", "I0"}}, {bit(0, 0), bit(1, 0)}},
                   Instance{2, {{"INST", "I1"}}, {bit(0, 1), bit(1, 1)}}};
    write_sheet(inv2.dir, b);
  }
};

// The top sheet: Z0 = X0 ^ X1 ^ X2 through two xorblk, Z1 = X0 & X1,
// Z2 = nand(X2, VDD) with VDD a global held at 1 by INIT.
std::string build_top(const std::string& base, const Library& lib) {
  std::string top = base + "/top";
  Sheet t;
  t.symbols = {lib.portin, lib.portout, lib.nand2,  lib.inv,
               lib.xorblk, lib.gvdd,    lib.unused, lib.inv2};
  t.nets = {named("X0"), named("X1"),         named("X2"), named("S1"), named("Z0"),
            {},          named("Z1"),         {},          named("Z2"), bus("D[0:1]", 0, 1),
            named("Z3"), bus("E[0:1]", 0, 1), named("Z4")};
  auto port = [](int sym, int net, const std::string& name) {
    return Instance{sym, {}, {on(net, {{"NET", name}})}};
  };
  t.instances = {
      port(0, 0, "X0"),
      port(0, 1, "X1"),
      port(0, 2, "X2"),
      port(1, 4, "Z0"),
      port(1, 6, "Z1"),
      port(1, 8, "Z2"),
      Instance{4, {{"INST", "U1"}}, {on(0), on(1), on(3)}},
      Instance{4, {{"INST", "U2"}, {"DELAY", "(2*TPD+1)"}}, {on(3), on(2), on(4)}},
      Instance{2, {{"INST", "U3"}}, {on(0), on(1), on(5)}},
      Instance{3, {{"INST", "U4"}}, {on(5), on(6)}},
      Instance{2, {{"INST", "U5"}, {"TIMIND", "7"}}, {on(2), on(7), on(8)}},
      Instance{5, {{"GLOBAL", "VDD"}}, {on(7, {{"INIT", "1"}})}},
      // Z3 = nand(D[0], D[1]) with D[0] = ~X0 and D[1] = ~X1.
      port(1, 10, "Z3"),
      Instance{3, {{"INST", "U7"}}, {on(0), bit(9, 0)}},
      Instance{3, {{"INST", "U8"}}, {on(1), bit(9, 1)}},
      Instance{2, {{"INST", "U6"}}, {bit(9, 0), bit(9, 1), on(10)}},
      // Z4 = nand(E[0], E[1]) with E = ~D through the block inv2.
      port(1, 12, "Z4"),
      Instance{7, {{"INST", "U9"}}, {whole(9), whole(11)}},
      Instance{2, {{"INST", "U10"}}, {bit(11, 0), bit(11, 1), on(12)}},
  };
  write_sheet(top, t);
  return top;
}

const char* const settings[] = {
    "PARAMeter TPD 1 2 3",       "PRIMitive MODEL",    "PROPerty INStance S MODEL INST",
    "PROPerty INStance T DELAY", "PROPerty PIN S PIN", "PROPerty NET S NET",
};

void run_settings(Session& s) {
  for (const char* line : settings) s.run(line);
}

class ExpandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_toolkit();
    Library lib(dir.path());
    top = build_top(dir.path(), lib);
  }
  testsupport::TempDir dir;
  std::string top;
};

TEST_F(ExpandTest, RunFlattensTheHierarchy) {
  Session s(top);
  for (const char* line : settings) s.run(line);
  s.run("GENerate DATa ON");
  s.run("RUN");
  std::string h = s.history();
  EXPECT_TRUE(contains(h, " RUN \n")) << h;
  EXPECT_TRUE(contains(h, "# Processing : \"\" ")) << h;
  EXPECT_TRUE(contains(h, "# Processing : \"/U1\" ")) << h;
  EXPECT_TRUE(contains(h, "# Processing : \"/U3\" ")) << h;
  EXPECT_EQ(tm_vext.num_errors, 0) << h;

  EXPECT_EQ(fu_sext.max_inst_cur, 17);  // 2 x 4 nand2 and 2 inv in the blocks, 7 at the top
  EXPECT_EQ(fu_sext.max_macro_cur, 3);
  EXPECT_EQ(fu_sext.max_pinm_cur, 8);
  // Instance paths and the timing index of U5.
  std::map<std::string, const fu_inst_record_t*> by_path;
  for (int32_t i = 1; i <= fu_sext.max_inst_cur; ++i) {
    const fu_inst_record_t* r = fu_ptrto_inst_rec(i);
    const fu_string_record_t* p = fu_ptrto_string_rec(r->sim_path);
    by_path[std::string(p->charp, static_cast<size_t>(p->len))] = r;
  }
  ASSERT_TRUE(by_path.count("/U2/G4"));
  ASSERT_TRUE(by_path.count("/U5"));
  EXPECT_EQ(by_path["/U5"]->timing_index, 7);
  // DELAY (2*TPD+1) with TPD 1 2 3 gives 3, 5, 7 time units: 30, 50, 70 steps
  // on the macro U2; the nand2 default 1.5 is 15 steps.
  const fu_macro_record_t* u2 = fu_ptrto_macro_rec(2);
  const fu_prop_record_t* delay = fu_ptrto_prop_rec(u2->first_prop + 2);
  EXPECT_EQ(delay->prop_type, fu_prop_time);
  EXPECT_EQ(delay->valuet[0], 30);
  EXPECT_EQ(delay->valuet[2], 70);
  EXPECT_EQ(fu_ptrto_prop_rec(by_path["/U3"]->first_prop + 2)->valuet[1], 15);

  // design_fu: the header of the file counts what the run made.
  std::string bytes = slurp(top + "/design_fu");
  ASSERT_GE(bytes.size(), 68u);
  auto i32 = [&](size_t off) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(bytes[off + k]);
    return static_cast<int32_t>(v);
  };
  EXPECT_EQ(i32(36), 17);
  EXPECT_EQ(i32(56), 3);
  EXPECT_EQ(i32(12), 3);
  // fuln_data ends with its end line.
  std::string data = slurp(top + "/fuln_data");
  EXPECT_TRUE(contains(data, " nbof_instance        :17\n"));
  EXPECT_TRUE(contains(data, " prop_time  3 :      7.000\n"));
  EXPECT_TRUE(contains(data, "# FULN generate DATA : END : OK  \n"));

  // The whole dump against its golden copy, with the date and the test's
  // directory masked.
  std::string masked;
  std::istringstream lines(data);
  for (std::string line; std::getline(lines, line);) {
    for (size_t at; (at = line.find(dir.path())) != std::string::npos;) {
      line.replace(at, dir.path().size(), "$DIR");
    }
    // The date, and the pool size that the directory's length changes.
    for (const char* date : {" day ", " month ", " year ", " nbof_char "}) {
      if (line.rfind(date, 0) == 0) line = line.substr(0, line.find(':') + 1) + "<date>";
    }
    masked += line + "\n";
  }
  testsupport::expect_golden(
      masked, std::string(VELUMORA_SOURCE_DIR) + "/expand-editor/tests/golden/fuln_data.top");
}

TEST_F(ExpandTest, ASecondRunGivesTheSameDesign) {
  Session s(top);
  run_settings(s);
  // Counts an earlier check left in the session: RUN takes them as they
  // stand and does not start them afresh.
  tm_vext.num_errors = 1;
  fu_num_warnings = 2;
  s.run("RUN");
  std::string first = slurp(top + "/design_fu");
  int32_t nets = fu_sext.max_net_cur, strings = fu_sext.max_string_cur;
  s.run("RUN");
  std::string second = slurp(top + "/design_fu");
  EXPECT_EQ(fu_sext.max_net_cur, nets);
  EXPECT_EQ(fu_sext.max_string_cur, strings);
  // The same bytes after the date, the session's counts at the header's end.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first.substr(6), second.substr(6));
  EXPECT_EQ(second.substr(64, 4), std::string("\1\0\2\0", 4));
}

TEST_F(ExpandTest, RunRefusesIncompleteSettings) {
  Session s(top);
  s.run("PRIMitive MODEL");
  s.run("PROPerty INStance S INST");
  s.run("PROPerty NET S NET");
  s.run("RUN");
  s.run("PROPerty PIN S PIN");
  s.run("RUN now");
  std::string h = s.history();
  EXPECT_TRUE(contains(h, "# RUN \n# !! Error : No property to keep on PIN ? \n")) << h;
  EXPECT_TRUE(contains(h, "# RUN \n# !! Error : parameter number invalid ? \n")) << h;
  EXPECT_EQ(fu_sext.max_inst_cur, 0);
  // No error of the design; the closing summary counts the two refusals.
  EXPECT_EQ(tm_vext.num_errors, 0);
  EXPECT_EQ(fu_runs_refused, 2);
}

// The type word of PROPerty: its first letter, in either case, selects a
// string, integer, time or real value; any other word is refused before a
// name enters the table, so that RUN saves every entry.
TEST_F(ExpandTest, PropertyTypeWordsSelectAKind) {
  Session s(top);
  struct Case {
    const char* line;
    const char* shown;
    int32_t instance, pin, net;  // the table counts after the line
  } const cases[] = {
      {"PROPerty PIN X RISE", "# PROPerty PIN X RISE \n# !! Error : 3rd parameter invalid ? \n", 0,
       0, 0},
      {"PROPerty INStance 'S' MODEL",
       "# PROPerty INStance 'S' MODEL \n# !! Error : 3rd parameter invalid ? \n", 0, 0, 0},
      {"PROPerty NET 1 NET", "# PROPerty NET 1 NET \n# !! Error : 3rd parameter invalid ? \n", 0, 0,
       0},
      {"PROPerty INStance string MODEL INST", " PROPerty INStance string MODEL INST\n", 2, 0, 0},
      {"PROPerty INStance t DELAY", " PROPerty INStance t DELAY\n", 3, 0, 0},
      {"PROPerty PIN Integer RISE", " PROPerty PIN  Integer RISE\n", 3, 1, 0},
      {"PROPerty NET r WEIGHT", " PROPerty NET r WEIGHT\n", 3, 1, 1},
  };
  for (const Case& c : cases) {
    const size_t before = s.history().size();
    s.run(c.line);
    EXPECT_EQ(s.history().substr(before), c.shown) << c.line;
    EXPECT_EQ(fu_sext.nbof_property_instance, c.instance) << c.line;
    EXPECT_EQ(fu_sext.nbof_property_pin, c.pin) << c.line;
    EXPECT_EQ(fu_sext.nbof_property_net, c.net) << c.line;
  }
  s.run("PARAMeter TPD 1 2 3");
  s.run("PRIMitive MODEL");
  s.run("RUN");
  EXPECT_EQ(tm_vext.num_errors, 0) << s.history();
  EXPECT_GT(slurp(top + "/design_fu").size(), 68u);
}

// GENerate DATa takes ON or OFF as whole words, in any case; the flag
// stays as it was after a refusal.
TEST_F(ExpandTest, GenerateDataTakesOnOrOffAsWholeWords) {
  Session s(top);
  struct Case {
    const char* line;
    const char* shown;
    bool gen_data;
  };
  const Case cases[] = {
      {"GENerate DATa on", " GENerate DATa ON \n", true},
      {"GENerate DATa ONX", "# GENerate DATa ONX \n# !! Error : 3rd parameter invalid ? \n", true},
      {"GENerate DATa Off", " GENerate DATa OFF \n", false},
      {"GENerate DATa YES", "# GENerate DATa YES \n# !! Error : 3rd parameter invalid ? \n", false},
      {"GENerate DATa O", "# GENerate DATa O \n# !! Error : 3rd parameter invalid ? \n", false},
      {"GENerate DATa", "# GENerate DATa \n# !! Error : parameter number invalid ? \n", false},
      {"GENerate DATa ON now",
       "# GENerate DATa ON now \n# !! Error : parameter number invalid ? \n", false},
  };
  for (const Case& c : cases) {
    const size_t before = s.history().size();
    s.run(c.line);
    EXPECT_EQ(s.history().substr(before), c.shown) << c.line;
    EXPECT_EQ(fu_pext.gen_data, c.gen_data) << c.line;
  }
  // No sheet in the EDIT page.
  tm_vext.file_id_edit = 0;
  const size_t before = s.history().size();
  s.run("GENerate DATa ON");
  EXPECT_EQ(s.history().substr(before),
            "# GENerate DATa \n# !! Error :  No sheet available in window ? \n");
  EXPECT_FALSE(fu_pext.gen_data);
}

// The settings commands: their tables and their refusals.
TEST_F(ExpandTest, SettingsCommandsFillTheirTables) {
  Session s(top);
  s.run("PARAMeter A 1 3");
  s.run("PARAMeter B -0.5 .5 5.");
  s.run("PARAMeter C 1 +2");
  s.run("TIMe STEp 0");
  EXPECT_FLOAT_EQ(fu_sext.time_step, 0.0f);
  s.run("TIMe STEp -1");
  s.run("TIMe STEp 1E3");
  s.run("TIMe STEp 0.5");
  EXPECT_FLOAT_EQ(fu_sext.parameter[0].nvalue[1], 2.0f);
  EXPECT_FLOAT_EQ(fu_sext.parameter[1].nvalue[0], -0.5f);
  EXPECT_EQ(fu_sext.nbof_parameter, 3);
  EXPECT_FLOAT_EQ(fu_sext.parameter[2].nvalue[0], 0.0f);
  EXPECT_FLOAT_EQ(fu_sext.time_step, 0.5f);
  for (int k = 0; k < 15; ++k) s.run("PROPerty PIN I P" + std::to_string(k));
  s.run("PROPerty PIN I A B");
  EXPECT_EQ(fu_sext.nbof_property_pin, 16);
  std::string h = s.history();
  EXPECT_TRUE(contains(h, " PARAMeter A 1 3 \n")) << h;
  EXPECT_TRUE(contains(h, "# PARAMeter C 1 +2 \n# !! Error :  4th parameter incorrect ? \n"));
  EXPECT_TRUE(contains(h, " TIMe STEp 0.0 \n")) << h;
  EXPECT_TRUE(contains(h, "# TIME STEp -1.00 \n# ! Time step : Invalid ( < 0 ) ? \n")) << h;
  EXPECT_TRUE(contains(h, "# TIMe STEp 1E3 \n# !! Time step INVALID ? \n")) << h;
  EXPECT_TRUE(contains(h, "# PROPerty PIN I A B \n# !! Error :  Too many PROPerty PIN ? (<16)\n"));
}

// A top sheet of `n` instances of a block whose directory holds a symbol
// but no sheet.
std::string missing_block_top(const std::string& base, const Library& lib, int n) {
  fresh_toolkit();
  Symbol hole{base + "/hole", {}, {pin("A", "IN")}};
  write_symbol_file(hole.dir);
  Sheet t;
  t.symbols = {lib.nand2, hole};
  t.nets = {named("X")};
  for (int k = 0; k < n; ++k) {
    t.instances.push_back(Instance{1, {{"INST", "H" + std::to_string(k)}}, {on(0)}});
  }
  t.instances.push_back(Instance{0, {{"INST", "G"}}, {on(0), on(0), on(0)}});
  std::string top = base + "/holes";
  write_sheet(top, t);
  return top;
}

TEST_F(ExpandTest, AMissingSubSheetCountsTwoErrorsAndKeepsItsMacro) {
  Library lib(dir.path());
  std::string holes = missing_block_top(dir.path(), lib, 1);
  Session s(holes);
  run_settings(s);
  s.run("RUN");
  std::string h = s.history();
  EXPECT_EQ(tm_vext.num_errors, 2) << h;
  EXPECT_TRUE(contains(h, "not found ? ")) << h;
  EXPECT_TRUE(contains(h, "# !! Error no sheet found for : ")) << h;
  EXPECT_EQ(fu_sext.max_macro_cur, 1);
  EXPECT_EQ(fu_sext.max_inst_cur, 1);
  EXPECT_TRUE(contains(h, " RUN \n"));
}

TEST_F(ExpandTest, AWalkStoppedByErrorsLeavesNoDesign) {
  Library lib(dir.path());
  std::string holes = missing_block_top(dir.path(), lib, 20);
  Session s(holes);
  run_settings(s);
  s.run("RUN");
  std::string h = s.history();
  EXPECT_GT(tm_vext.num_errors, 30);
  // RUN is shown as the walk starts, the refusal after it.
  size_t shown = h.find("\n RUN \n# Processing : \"\" \n");
  ASSERT_NE(shown, std::string::npos) << h;
  EXPECT_GT(h.find("# !! Error : RUN stopped after "), shown) << h;
  EXPECT_EQ(slurp(holes + "/design_fu"), "");
  EXPECT_FALSE(walk_records_left());
  // The session's count goes on: the next RUN's walk stops at its first
  // element and finds nothing more.
  int16_t before = tm_vext.num_errors;
  s.run("RUN");
  EXPECT_EQ(tm_vext.num_errors, before);
  EXPECT_EQ(slurp(holes + "/design_fu"), "");
}

// Block directories under `base`, each a symbol with pin A and a sheet
// holding one instance (INST X) of each block named in its list, or, with
// an empty list, one nand2; the sheet of `top` is the top sheet, whose
// directory holds a symbol as well. Gives the top sheet's directory.
std::string blocks(const std::string& base, const Library& lib, const std::string& top,
                   const std::vector<std::pair<std::string, std::vector<std::string>>>& list) {
  mkdir(base.c_str(), 0775);
  for (const auto& [dir, inside] : list) {
    fresh_toolkit();  // a symbol and a sheet file a block: slots are never given back
    write_symbol_file(base + "/" + dir);
    Sheet s;
    s.nets = {named("N")};
    for (const std::string& b : inside) {
      s.symbols.push_back(Symbol{base + "/" + b, {}, {pin("A", "IN")}});
      s.instances.push_back(
          Instance{static_cast<int>(s.symbols.size()) - 1, {{"INST", "X"}}, {on(0)}});
    }
    if (inside.empty()) {
      s.symbols = {lib.nand2};
      s.instances = {Instance{0, {{"INST", "G"}}, {on(0), on(0), on(0)}}};
    }
    if (dir != top) {
      s.symbols.push_back(lib.portin);
      s.instances.push_back(
          Instance{static_cast<int>(s.symbols.size()) - 1, {}, {on(0, {{"NET", "A"}})}});
    }
    write_sheet(base + "/" + dir, s);
  }
  return base + "/" + top;
}

// Hierarchies RUN cannot flatten: a sheet holding its own symbol, two
// sheets holding each other, one deeper than 28 levels. RUN shows the sheets
// or the path, refuses the design, leaves design_fu empty and no records; the
// editor goes on, and a second RUN says the same. 28 levels are flattened.
TEST_F(ExpandTest, HierarchiesThatCannotBeFlattenedAreRefused) {
  Library lib(dir.path());
  std::vector<std::pair<std::string, std::vector<std::string>>> deep28, deep29;
  for (int k = 1; k <= 29; ++k) {
    const std::string name = "d" + std::to_string(k), next = "d" + std::to_string(k + 1);
    if (k < 28) deep28.push_back({name, {next}});
    deep29.push_back({name, {next}});
  }
  deep28.push_back({"d28", {}});
  deep29.push_back({"d30", {}});
  std::string x28;
  for (int k = 1; k <= 28; ++k) x28 += "/X";
  struct Case {
    const char* name;
    std::string top;
    std::vector<std::string> lines;  // after the walk, in this order
  } cases[] = {
      {"itself",
       blocks(dir.path(), lib, "self", {{"self", {"self"}}}),
       {"# !! Error : Sheet contains itself : self -> self ? ", "# !! : \"/X\" ", "# RUN ",
        "# !! Error : RUN stopped : a sheet contains itself, design_fu left empty "}},
      {"each other",
       blocks(dir.path(), lib, "ctop", {{"ctop", {"ca"}}, {"ca", {"cb"}}, {"cb", {"ca"}}}),
       {"# !! Error : Sheet contains itself : ctop -> ca -> cb -> ca ? ", "# !! : \"/X/X/X\" ",
        "# RUN ", "# !! Error : RUN stopped : a sheet contains itself, design_fu left empty "}},
      {"29 levels",
       blocks(dir.path() + "/deep29", lib, "d1", deep29),
       {"# !! Error : Hierarchy deeper than 28 levels ? ", "# !! : \"" + x28 + "\" ", "# RUN ",
        "# !! Error : RUN stopped : hierarchy deeper than 28 levels, design_fu left empty "}},
      {"28 levels",
       blocks(dir.path() + "/deep28", lib, "d1", deep28),
       {" RUN ", "# Processing : \"\" ", "# Processing : \"/X\" "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.top);
    run_settings(s);
    for (int run = 1; run <= 2; ++run) {
      s.run("RUN");
      std::string h = s.history();
      std::string want;
      for (const std::string& l : c.lines) want += l + "\n";
      if (c.lines.front() == " RUN ") {
        EXPECT_TRUE(contains(h, want)) << h;
        EXPECT_EQ(tm_vext.num_errors, 0) << h;
        EXPECT_EQ(fu_sext.max_inst_cur, 1);
        EXPECT_EQ(fu_sext.max_macro_cur, 27);
        continue;
      }
      EXPECT_EQ(h.substr(h.size() - std::min(h.size(), want.size())), want) << h;
      EXPECT_EQ(tm_vext.num_errors, run) << h;  // the session's count goes on
      EXPECT_FALSE(walk_records_left());
      EXPECT_EQ(slurp(c.top + "/design_fu"), "");
      EXPECT_EQ(fu_sext.max_macro_cur + fu_sext.max_string_cur + fu_sext.max_net_cur, 0);
    }
  }
}

// A sub-sheet found with a doubt is walked all the same: saved without its
// check or with errors (one error each), or named through an older symbol
// version (three lines, no count).
TEST_F(ExpandTest, SubSheetsFoundWithADoubtAreWalked) {
  Library lib(dir.path());
  const std::string base = dir.path() + "/doubts";
  mkdir(base.c_str(), 0775);
  struct Case {
    const char* name;
    int16_t check_done, errors;
    const char* data;  // the symbol's data file the top sheet names
    std::vector<std::string> lines;
    int16_t counted;
  };
  const std::string blk = base + "/blk";
  const Case cases[] = {
      {"not checked",
       0,
       0,
       "symbol.tm_2",
       {"#  !! Error : Sheet of INStance " + blk + "  NOT CHECKED ? "},
       1},
      {"saved with errors",
       2,
       3,
       "symbol.tm_2",
       {"#  !! Error : Sheet of INStance " + blk + "  WITH Error(s) ? "},
       1},
      {"older symbol version",
       2,
       0,
       "symbol.tm_1",
       {"# !! Error on Version (not the current) of : ", "# !! : \"" + blk + "\" ",
        "# !! using old symbol version  "},
       0},
  };
  fresh_toolkit();
  write_symbol_file(blk);
  write_symbol_file(blk);  // the current symbol is version 2
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_toolkit();
    Sheet inner;
    inner.symbols = {lib.nand2, lib.portin};
    inner.nets = {named("A")};
    inner.instances = {Instance{0, {{"INST", "G"}}, {on(0), on(0), on(0)}},
                       Instance{1, {}, {on(0, {{"NET", "A"}})}}};
    inner.check_done = c.check_done;
    inner.errors = c.errors;
    write_sheet(blk, inner);
    Symbol b{blk, {}, {pin("A", "IN")}};
    b.data = c.data;
    Sheet t;
    t.symbols = {b};
    t.nets = {named("A")};
    t.instances = {Instance{0, {{"INST", "X"}}, {on(0)}}};
    const std::string top = base + "/top" + std::to_string(++n);
    write_sheet(top, t);
    Session s(top);
    run_settings(s);
    s.run("RUN");
    const std::string h = s.history();
    std::string want;
    for (const std::string& l : c.lines) want += l + "\n";
    EXPECT_TRUE(contains(h, want)) << h;
    EXPECT_EQ(tm_vext.num_errors, c.counted) << h;
    EXPECT_EQ(fu_sext.max_inst_cur, 1) << h;
    EXPECT_GT(slurp(top + "/design_fu").size(), 68u);
  }
}

// The empty frame family of the saved sheet of `dir` (its current version,
// a child of its primary object) made a net family: it stands before the
// sheet's own net family, so the nets the pins are on are no longer those
// the walk reaches from the first net family.
void frame_family_made_net_family(const std::string& dir) {
  const std::string link = slurp(dir + "/sheet.tm");
  const std::string data = dir + "/sheet.tm" + link.substr(0, link.find_first_of(" \n"));
  std::string b = slurp(data);
  const uint32_t primary = designmut::get_be(b, 16, 2);
  for (const designmut::Object& o : designmut::objects_of(b)) {
    if (o.type != tm_type_frame_family || designmut::get_be(b, o.at + 2, 2) != primary) continue;
    designmut::put_be(b, o.at + 12, 2, tm_type_net_family);
    break;
  }
  testsupport::write_file(data, b);
}

// Sheets whose links are damaged, at the top or below it: a pin on no net,
// a bus of one bit, a pin on a bit outside its bus, a pin whose last bit is
// below 0, a bus pin on a one-bit net where a port joins it (the port's pin,
// the block's pin above it), a pin on a net outside the net family the walk
// reaches. RUN names the sheet and the
// field, refuses the design, leaves design_fu empty and no records; the
// editor goes on, and a second RUN says the same.
TEST_F(ExpandTest, DamagedSheetsAreRefusedByName) {
  Library lib(dir.path());
  const std::string base = dir.path() + "/damaged";
  mkdir(base.c_str(), 0775);
  Symbol blk{base + "/blk", {}, {pin("A", "IN")}};
  PinUse wide = on(0);  // bits 0 to 104, as a damaged last bit leaves a pin
  wide.pin_end = 104;
  PinUse below = bit(1, 0);
  below.pin_end = -2;
  // The pin damaged: the gate's pin A, the block's port's pin, the block's
  // pin A above it.
  enum PinOf { kGatePin, kPortPin, kBlockPin };
  struct Case {
    const char* name;
    bool in_block;  // the damage is in the block's sheet, else in the top sheet
    std::vector<Net> nets;
    PinUse use;  // the pin `on`
    std::string field;
    void (*damage)(const std::string& dir) = nullptr;  // on the saved sheet
    PinOf on = kGatePin;
  } const cases[] = {
      {"pin on no net",
       true,
       {named("A")},
       on(-1),
       "pin \"/X/G/A\" : net 0 is no net of the sheet"},
      {"pin on no net at the top",
       false,
       {named("A")},
       on(-1),
       "pin \"/G/A\" : net 0 is no net of the sheet"},
      {"bus of one bit",
       true,
       {named("A"), bus("D[0:0]", 0, 0)},
       bit(1, 0),
       "bus N_<net> from bit 0 to bit 0"},
      {"bit outside the bus",
       true,
       {named("A"), bus("D[0:1]", 0, 1)},
       bit(1, 5),
       "pin \"/X/G/A\" : bit 5 outside bus N_<net>"},
      {"the port's pin a bus pin on a one-bit net",
       true,
       {named("A")},
       wide,
       "pin \"/X/PA/P\" : bits 0 to 104 on the one-bit net N_<net>",
       nullptr,
       kPortPin},
      {"last bit below 0",
       false,
       {named("A"), bus("D[0:1]", 0, 1)},
       below,
       "pin \"/G/A\" : bits 0 to -2 on bus N_<net>"},
      {"the block's pin a bus pin on a one-bit net",
       false,
       {named("A")},
       wide,
       "pin \"/X/A\" : bits 0 to 104 on the one-bit net N_<net>",
       nullptr,
       kBlockPin},
      {"pin on a net outside the net family",
       true,
       {named("A")},
       on(0),
       "pin \"/X/G/A\" : net N_<net> is outside the sheet's net family",
       frame_family_made_net_family},
  };
  write_symbol_file(blk.dir);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_toolkit();
    const std::string top = base + "/top" + std::to_string(++n);
    // The block's port A joins its net A to the net of the block's pin A.
    Sheet inner;
    inner.symbols = {lib.nand2, lib.portin};
    inner.nets = c.in_block ? c.nets : std::vector<Net>{named("A")};
    const bool gate = c.on == kGatePin;
    PinUse port = on(0, {{"NET", "A"}});
    if (c.on == kPortPin) {
      port = c.use;
      port.props = {{"NET", "A"}};
    }
    inner.instances = {
        Instance{0, {{"INST", "G"}}, {gate && c.in_block ? c.use : on(0), on(0), on(0)}},
        Instance{1, {{"INST", "PA"}}, {port}}};
    write_sheet(blk.dir, inner);
    Sheet t;
    t.symbols = {blk, lib.nand2};
    t.nets = c.in_block ? std::vector<Net>{named("A")} : c.nets;
    t.instances = {
        Instance{0, {{"INST", "X"}}, {c.on == kBlockPin ? c.use : on(0)}},
        Instance{1, {{"INST", "G"}}, {gate && !c.in_block ? c.use : on(0), on(0), on(0)}}};
    write_sheet(top, t);
    const std::string sheet = c.in_block ? blk.dir : top;
    if (c.damage != nullptr) c.damage(sheet);
    Session s(top);
    run_settings(s);
    for (int run = 1; run <= 2; ++run) {
      s.run("RUN");
      std::string h = s.history();
      // A net's id is the fixture's: masked.
      for (const std::string net : {"bus N_", "net N_"})
        for (size_t p = h.find(net); p != std::string::npos; p = h.find(net, p + 1))
          h.replace(p + 6, h.find_first_not_of("0123456789", p + 6) - p - 6, "<net>");
      const std::string want = "# !! Error : Damaged sheet : " + c.field + " ? \n# !! : \"" +
                               sheet +
                               "\" \n# RUN \n# !! Error : RUN stopped : a sheet is damaged, "
                               "design_fu left empty \n";
      EXPECT_EQ(h.substr(h.size() - std::min(h.size(), want.size())), want) << h;
      EXPECT_EQ(tm_vext.num_errors, run) << h;
      EXPECT_FALSE(walk_records_left());
      EXPECT_EQ(slurp(top + "/design_fu"), "");
      EXPECT_EQ(fu_sext.max_macro_cur + fu_sext.max_string_cur + fu_sext.max_net_cur, 0);
    }
  }
}

// The io type of a pin from the first letters of its PINTYPE, in either
// case, and the chains of its net; a type that matches none is an error and
// joins no chain. A pin without PIN is named after its pin property family;
// a primitive whose symbol has no pin is saved without pins.
TEST_F(ExpandTest, PinTypesSelectTheChainsOfTheirNet) {
  Library lib(dir.path());
  fresh_toolkit();
  const std::pair<const char*, int16_t> types[] = {
      {"IN", 1},  {"in", 1}, {"Input", 1}, {"INOUT", 1}, {"OUT", 2}, {"out", 2}, {"IXO", 3},
      {"ixo", 3}, {"IO", 4}, {"Io", 4},    {"TRI", 0},   {"I", 0},   {"IN", 1}};
  Symbol multi{lib.root + "/multi", {{"MODEL", "multi"}}, {}};
  std::vector<PinUse> uses;
  for (size_t k = 0; k < std::size(types); ++k) {
    Props p = {{"PINTYPE", types[k].first}};
    if (k + 1 < std::size(types)) p.push_back({"PIN", "P" + std::to_string(k)});
    multi.pins.push_back(p);
    uses.push_back(on(0));
  }
  write_symbol_file(multi.dir);
  // A primitive whose symbol has no pin is saved without pins.
  Symbol bare{lib.root + "/bare", {{"MODEL", "bare"}}, {}};
  write_symbol_file(bare.dir);
  Sheet t;
  t.symbols = {multi, bare};
  t.nets = {named("N")};
  t.instances = {Instance{0, {{"INST", "U"}}, uses}, Instance{1, {{"INST", "T"}}, {}}};
  const std::string top = dir.path() + "/types";
  write_sheet(top, t);
  Session s(top);
  run_settings(s);
  s.run("RUN");
  const std::string h = s.history();
  EXPECT_EQ(tm_vext.num_errors, 2) << h;
  EXPECT_TRUE(contains(h, "# ? Error : Invalid Pintype on Pin : \n#  Pin Path : \"/U/P10\" \n"))
      << h;
  ASSERT_EQ(fu_sext.max_pin_cur, static_cast<int32_t>(std::size(types)));
  int in = 0, out = 0;
  for (int32_t k = 1; k <= fu_sext.max_pin_cur; ++k) {
    const int16_t want = types[k - 1].second;
    EXPECT_EQ(fu_ptrto_pin_rec(k)->io_type, want) << types[k - 1].first;
    in += want == 1 || want == 3 || want == 4;
    out += want == 2 || want == 3 || want == 4;
  }
  const std::string last = flat_path(fu_ptrto_pin_rec(fu_sext.max_pin_cur)->sim_path);
  EXPECT_EQ(last.substr(0, 5), "/U/P_") << last;
  EXPECT_NE(last, "/U/P_0");
  const fu_net_record_t* net = fu_ptrto_net_rec(fu_ptrto_pin_rec(1)->net_ind);
  EXPECT_EQ(net->nb_pin_in, in);
  EXPECT_EQ(net->nb_pin_out, out);
  ASSERT_EQ(fu_sext.max_inst_cur, 2);
  EXPECT_EQ(fu_ptrto_inst_rec(2)->nb_of_pin, 0);
}

// A bus pin on a net that is no bus reaches bits the net does not have: RUN
// tells it with the pin's path and counts it, so that no flat design that a
// reader refuses passes for a clean one. On a bus, or as one bit, it is fine.
TEST_F(ExpandTest, ABusPinOnANetThatIsNoBusIsAnError) {
  Library lib(dir.path());
  Symbol wide{lib.root + "/wide", {{"MODEL", "wide"}}, {pin("Y[0:1]", "OUT")}};
  write_symbol_file(wide.dir);
  struct Case {
    const char* name;
    Net net;
    PinUse use;
    int16_t errors;
  } const cases[] = {
      {"on a scalar net", named("S"), whole(0), 1},
      {"on a bus", bus("S[0:1]", 0, 1), whole(0), 0},
      {"one bit of a bus", bus("S[0:1]", 0, 1), bit(0, 1), 0},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_toolkit();
    Sheet t;
    t.symbols = {wide};
    t.nets = {c.net};
    t.instances = {Instance{0, {{"INST", "U"}}, {c.use}}};
    const std::string top = dir.path() + "/wide" + std::to_string(++k);
    write_sheet(top, t);
    Session s(top);
    run_settings(s);
    s.run("RUN");
    const std::string h = s.history();
    EXPECT_EQ(tm_vext.num_errors, c.errors) << h;
    EXPECT_EQ(contains(h,
                       "# ? Error : Bus Pin on a Net that is not a Bus : \n"
                       "#  Pin Path : \"/U/Y[0:1]\" \n"),
              c.errors == 1)
        << h;
    EXPECT_EQ(fu_sext.general_info.num_errors, c.errors);
  }
}

// A value on a sub-sheet may name an integer, time or real property of the
// instance that places the sub-sheet; after a deeper block was walked the
// gates of a sheet read their own placing instance again. On the top sheet
// only parameters resolve.
TEST_F(ExpandTest, SubSheetValuesReadThePlacingInstance) {
  Library lib(dir.path());
  const std::string base = dir.path() + "/props";
  mkdir(base.c_str(), 0775);
  fresh_toolkit();
  Symbol sub{base + "/sub", {}, {pin("A", "IN")}};
  Symbol blk{base + "/blk", {}, {pin("A", "IN")}};
  write_symbol_file(sub.dir);
  write_symbol_file(blk.dir);
  auto gate = [](const std::string& name, const std::string& delay) {
    return Instance{1, {{"INST", name}, {"DELAY", delay}}, {on(0), on(0), on(0)}};
  };
  Sheet inner;
  inner.symbols = {lib.portin, lib.nand2};
  inner.nets = {named("N")};
  inner.instances = {gate("H", "(WIDTH)")};
  write_sheet(sub.dir, inner);
  Sheet middle;
  middle.symbols = {sub, lib.nand2};
  middle.nets = {named("N")};
  middle.instances = {Instance{0, {{"INST", "Y"}, {"WIDTH", "10"}}, {on(0)}},
                      gate("G", "(WIDTH+1)")};
  write_sheet(blk.dir, middle);
  Sheet t;
  t.symbols = {blk, lib.nand2};
  t.nets = {named("N")};
  t.instances = {Instance{0, {{"INST", "X"}, {"WIDTH", "3"}}, {on(0)}}, gate("T", "(WIDTH)")};
  const std::string top = base + "/top";
  write_sheet(top, t);
  Session s(top);
  for (const char* line :
       {"PRIMitive MODEL", "PROPerty INStance T DELAY", "PROPerty INStance R WIDTH",
        "PROPerty INStance S INST", "PROPerty PIN S PIN", "PROPerty NET S NET"})
    s.run(line);
  s.run("RUN");
  const std::string h = s.history();
  EXPECT_TRUE(contains(h,
                       "# !! Error found on property value \n#    Instance Path : \"/T\" \n"
                       "#    Property Name :  \"DELAY\" \n#    Property Value :  \"(WIDTH)\" \n"))
      << h;
  EXPECT_EQ(tm_vext.num_errors, 1) << h;
  std::map<std::string, int32_t> delay;  // typical DELAY in time steps, by path
  for (int32_t i = 1; i <= fu_sext.max_inst_cur; ++i) {
    const fu_inst_record_t* r = fu_ptrto_inst_rec(i);
    delay[flat_path(r->sim_path)] = fu_ptrto_prop_rec(r->first_prop)->valuet[1];
  }
  EXPECT_EQ(delay, (std::map<std::string, int32_t>{{"/T", 0}, {"/X/G", 40}, {"/X/Y/H", 100}}));
}

// The user errors of the net steps: each row is a top sheet (and, for the
// port rows, a block below it); RUN shows the lines in this order (net and
// pin property family ids masked), counts the errors, and either walks on
// (the design is written) or ends the walk of that sheet.
TEST_F(ExpandTest, TheNetStepsReportTheirUserErrors) {
  Library lib(dir.path());
  const std::string base = dir.path() + "/nets";
  mkdir(base.c_str(), 0775);
  Symbol gvss{lib.root + "/gvss", {{"CLASS", "g"}}, {pin("P", "OUT")}};
  Symbol blk{base + "/blk", {}, {pin("A", "IN")}};
  fresh_toolkit();
  write_symbol_file(gvss.dir);
  write_symbol_file(blk.dir);
  auto port = [](int sym, int net, const std::string& name) {
    return Instance{sym, {}, {on(net, {{"NET", name}})}};
  };
  auto global = [](int sym, int net, const std::string& name, Props pin_props = {}) {
    return Instance{sym, {{"GLOBAL", name}}, {on(net, pin_props)}};
  };
  auto gate = [](int net) { return Instance{2, {{"INST", "G"}}, {on(net), on(net), on(net)}}; };
  PinUse bus_pin = on(0);
  bus_pin.pin_end = 1;
  Net init_net = named("N");
  init_net.props.push_back({"INIT", "1234"});
  Net bad_state = named("N");
  bad_state.props.push_back({"INIT", "Q"});
  struct Case {
    const char* name;
    std::vector<Net> nets;
    std::vector<Instance> instances;  // symbols: portin, gvdd, nand2, gvss, blk
    std::vector<Instance> block;      // the block's instances (symbols portin, nand2), if any
    std::vector<std::string> lines;
    int16_t errors;
    bool written;
    int32_t flat_nets = -1;  // the flat nets written, when checked
  } const cases[] = {
      {"two ports on one group",
       {named("A")},
       {port(0, 0, "A"), port(0, 0, "B"), gate(0)},
       {},
       {"# !! Error :2 differents ports connected on same equipot: N_<id> \"B\" \"A\" ",
        "#!!       \""},
       1,
       true},
      {"a bus pin on a global",
       {named("A")},
       {Instance{1, {{"GLOBAL", "VDD"}}, {bus_pin}}, gate(0)},
       {},
       {"# !! Error : pin bus used for global : P_<id>  \"VDD\" ", "#!!       \""},
       1,
       true},
      {"two globals on one net",
       {named("A"), named("B")},
       {global(3, 1, "VSS"), global(1, 0, "VDD"), global(1, 1, "VDD"), gate(0)},
       {},
       {"# !! Error Different Globals connected --> ", "# !! 1rst Global name:\"VDD\" ",
        "# !! 2nd  Global name:\"/VSS\" ", "#!!       \""},
       1,
       true},
      {"INIT of a global too long",
       {named("A")},
       {global(1, 0, "VDD", {{"INIT", "1234"}}), gate(0)},
       {},
       {"# !! INIT property on PIN of GLOBAL Invalid ", "# !! Global name  : \"VDD\" "},
       1,
       true},
      {"INIT of a global not a state",
       {named("A")},
       {global(1, 0, "VDD", {{"INIT", "Q"}}), gate(0)},
       {},
       {"# !! INIT property on PIN of GLOBAL Invalid ", "# !! Global name  : \"VDD\" ",
        "# !! INIT value  : \"Q\" "},
       1,
       true},
      {"INIT of a local net too long",
       {init_net},
       {gate(0)},
       {},
       {"# !! INIT property on Local NET Invalid ", "# !! NET name  : \"/N_<id>\" "},
       1,
       true},
      {"INIT of a port's net not a state",
       {bad_state},
       {port(0, 0, "N"), gate(0)},
       {},
       {"# !! INIT property on NET of PORT Invalid ", "# !! Port name  : \"/N_<id>\" ",
        "# !! INIT value  : \"Q\" "},
       2,
       true},
      {"a block port without its pin",
       {named("A")},
       {Instance{4, {{"INST", "X"}}, {on(0)}}, gate(0)},
       {port(0, 0, "Z"), gate(0)},
       {"# !! Pin of INStance : \"Z\"    : /X  not found ? "},
       1,
       true},
      {"a bus port on a one-bit pin",
       {named("A")},
       {Instance{4, {{"INST", "X"}}, {on(0)}}, gate(0)},
       {Instance{0, {}, {[] {
                   PinUse u = on(0, {{"NET", "A[0:1]"}});
                   u.pin_end = 1;
                   return u;
                 }()}},
        gate(0)},
       {"# !! Pin of INStance : \"A\"    : /X  not compatible at level -1 ? "},
       1,
       true,
       1},  // the block is not joined: its bits would have no father
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_toolkit();
    if (!c.block.empty()) {
      Sheet b;
      b.symbols = {lib.portin, lib.nand2, lib.nand2};
      b.nets = {c.name == std::string("a bus port on a one-bit pin") ? bus("A[0:1]", 0, 1)
                                                                     : named("A")};
      b.instances = c.block;
      write_sheet(blk.dir, b);
    }
    Sheet t;
    t.symbols = {lib.portin, lib.gvdd, lib.nand2, gvss, blk};
    t.nets = c.nets;
    t.instances = c.instances;
    const std::string top = base + "/top" + std::to_string(++n);
    write_sheet(top, t);
    Session s(top);
    run_settings(s);
    s.run("RUN");
    std::string h = s.history();
    for (const char* id : {"N_", "P_"})
      for (size_t p = h.find(id); p != std::string::npos; p = h.find(id, p + 1)) {
        const size_t e = h.find_first_not_of("0123456789", p + 2);
        if (e > p + 2) h.replace(p + 2, e - p - 2, "<id>");
      }
    std::string want;
    for (const std::string& l : c.lines) want += l + "\n";
    EXPECT_TRUE(contains(h, want)) << want << "----\n" << h;
    EXPECT_EQ(tm_vext.num_errors, c.errors) << h;
    EXPECT_EQ(slurp(top + "/design_fu").size() > 68, c.written) << h;
    if (c.flat_nets >= 0) {
      EXPECT_EQ(fu_sext.max_net_cur, c.flat_nets) << h;
    }
  }
}

// A one-bit pin of a block on one bit of a bus has no macro pin: RUN names
// the pin and refuses the design; the editor goes on.
TEST_F(ExpandTest, ABlockPinOnOneBitOfABusIsRefused) {
  Library lib(dir.path());
  fresh_toolkit();
  Symbol blk{dir.path() + "/bitblk", {}, {pin("A", "IN")}};
  write_symbol_file(blk.dir);
  Sheet inner;
  inner.symbols = {lib.nand2};
  inner.nets = {named("N")};
  inner.instances = {Instance{0, {{"INST", "G"}}, {on(0), on(0), on(0)}}};
  write_sheet(blk.dir, inner);
  Sheet t;
  t.symbols = {blk};
  t.nets = {bus("D[0:3]", 0, 3)};
  t.instances = {Instance{0, {{"INST", "X"}}, {bit(0, 3)}}};
  const std::string top = dir.path() + "/bittop";
  write_sheet(top, t);
  Session s(top);
  run_settings(s);
  s.run("RUN");
  const std::string h = s.history();
  EXPECT_TRUE(contains(h,
                       "# !! Error : Pin of INStance on one bit of a bus : \"/X/A\" ? \n# RUN \n"
                       "# !! Error : RUN stopped : a block pin on one bit of a bus, design_fu left "
                       "empty \n"))
      << h;
  EXPECT_EQ(tm_vext.num_errors, 1);
  EXPECT_EQ(slurp(top + "/design_fu"), "");
  EXPECT_FALSE(walk_records_left());
}

// A sheet walk that ends early on an error in the sheet (here a top sheet
// port without NET) drops its walk records all the same.
TEST_F(ExpandTest, AWalkEndedByAnErrorLeavesNoWalkRecords) {
  Library lib(dir.path());
  fresh_toolkit();
  Sheet t;
  t.symbols = {lib.portin, lib.nand2};
  t.nets = {named("X")};
  t.instances = {Instance{0, {}, {on(0)}}, Instance{1, {{"INST", "G"}}, {on(0), on(0), on(0)}}};
  const std::string top = dir.path() + "/noname";
  write_sheet(top, t);
  Session s(top);
  run_settings(s);
  s.run("RUN");
  EXPECT_TRUE(contains(s.history(), "# !! Error : PORT without property NET : I_")) << s.history();
  EXPECT_FALSE(walk_records_left());
}

// A design larger than the flat design file allows: 40 blocks of 40 gates
// with long names fill the character pool. RUN stops there, names the limit,
// leaves design_fu empty and no records, and the editor goes on.
TEST_F(ExpandTest, ADesignTooLargeForTheFlatFileIsRefused) {
  Library lib(dir.path());
  fresh_toolkit();
  Symbol big{dir.path() + "/big", {}, {pin("A", "IN")}};
  write_symbol_file(big.dir);
  Sheet b;
  b.symbols = {lib.nand2, lib.portin};
  b.nets = {named("A")};
  for (int k = 0; k < 40; ++k) {
    std::string name = "G" + std::to_string(k) + "_";
    name.resize(80, 'n');
    b.instances.push_back(Instance{0, {{"INST", name}}, {on(0), on(0), on(0)}});
  }
  b.instances.push_back(Instance{1, {}, {on(0, {{"NET", "A"}})}});
  write_sheet(big.dir, b);
  fresh_toolkit();
  Sheet t;
  t.symbols = {big};
  t.nets = {named("X")};
  for (int k = 0; k < 40; ++k) {
    t.instances.push_back(Instance{0, {{"INST", "B" + std::to_string(k)}}, {on(0)}});
  }
  const std::string top = dir.path() + "/large";
  write_sheet(top, t);

  Session s(top);
  run_settings(s);
  for (int run = 1; run <= 2; ++run) {
    s.run("RUN");
    std::string h = s.history();
    EXPECT_TRUE(contains(h,
                         "# RUN \n# !! Error : RUN stopped : more than 500000 characters in "
                         "the flat design, design_fu left empty \n"))
        << h.substr(h.size() > 2000 ? h.size() - 2000 : 0);
    EXPECT_EQ(tm_vext.num_errors, run);
    EXPECT_EQ(slurp(top + "/design_fu"), "");
    EXPECT_EQ(fu_sext.max_char_cur + fu_sext.max_inst_cur + fu_sext.max_prop_cur, 0);
  }
  EXPECT_TRUE(contains(slurp(top + "/debug_fuln"), " FU_SAVE_STRING  : error of ind_char_end "));
}

TEST_F(ExpandTest, AFailedWriteIsReportedAndLeavesTheOldFile) {
  Session s(top);
  run_settings(s);
  s.run("RUN");
  std::string first = slurp(top + "/design_fu");
  ASSERT_GT(first.size(), 68u);
  // A directory where the next file must go: the rename fails.
  std::string blocker = top + "/design_fu";
  ASSERT_EQ(rename(blocker.c_str(), (top + "/keep").c_str()), 0);
  ASSERT_EQ(mkdir(blocker.c_str(), 0775), 0);
  ASSERT_EQ(mkdir((blocker + "/x").c_str(), 0775), 0);
  s.run("RUN");
  std::string h = s.history();
  EXPECT_TRUE(contains(h, "# !! Error : Impossible to write the file : ")) << h;
  EXPECT_EQ(slurp(top + "/keep"), first);

  // A dump that cannot be opened: the three lines, and design_fu emptied,
  // so that no earlier design passes for this one.
  ASSERT_EQ(rmdir((blocker + "/x").c_str()), 0);
  ASSERT_EQ(rmdir(blocker.c_str()), 0);
  s.run("RUN");
  ASSERT_GT(slurp(blocker).size(), 68u);
  ASSERT_EQ(mkdir((top + "/fuln_data").c_str(), 0775), 0);
  ASSERT_EQ(mkdir((top + "/fuln_data/x").c_str(), 0775), 0);
  s.run("GENerate DATa ON");
  s.run("RUN");
  h = s.history();
  EXPECT_TRUE(contains(h, " RUN \n# Processing : \"\" \n")) << h;
  EXPECT_TRUE(contains(
      h, "# RUN \n# !! Error : Impossible to Open the file : \n# \"" + top + "/fuln_data\"\n"))
      << h;
  EXPECT_EQ(slurp(blocker), "");
}

TEST_F(ExpandTest, LongPathsAreKeptUpToWhatTheFileAllowsAndNeverCut) {
  // A library under a directory name long enough for data paths of 100 to
  // 127 characters, and one beyond.
  // nand2's data path is 110 characters long.
  std::string deep = dir.path() + "/" + std::string(110 - 18 - dir.path().size() - 1, 'd');
  mkdir(deep.c_str(), 0775);
  Symbol nand{
      deep + "/nand2", {{"MODEL", "nand2"}}, {pin("A", "IN"), pin("B", "IN"), pin("Y", "OUT")}};
  std::string deeper = deep + "/" + std::string(40, 'e');
  fresh_toolkit();
  mkdir(deeper.c_str(), 0775);
  Symbol far{deeper + "/inv", {{"MODEL", "inv"}}, {pin("A", "IN"), pin("Y", "OUT")}};
  write_symbol_file(nand.dir);
  write_symbol_file(far.dir);
  std::string p1 = nand.dir + "/symbol.tm_1";
  ASSERT_GT(p1.size(), 100u);
  ASSERT_GT(far.dir.size() + 12, 127u);
  struct Case {
    const char* what;
    bool with_far;
  };
  for (const Case& c :
       {Case{"paths up to 127 characters", false}, Case{"a path beyond 127 characters", true}}) {
    SCOPED_TRACE(c.what);
    Sheet t;
    t.symbols = {nand, far};
    t.nets = {named("A"), named("B")};
    t.instances = {Instance{0, {{"INST", "U1"}}, {on(0), on(0), on(1)}}};
    if (c.with_far) t.instances.push_back(Instance{1, {{"INST", "U2"}}, {on(1), on(0)}});
    std::string sheet = dir.path() + "/long" + (c.with_far ? "2" : "1");
    fresh_toolkit();
    write_sheet(sheet, t);
    Session s(sheet);
    run_settings(s);
    s.run("RUN");
    std::string h = s.history();
    EXPECT_TRUE(contains(h, " RUN \n")) << h;
    if (!c.with_far) {
      EXPECT_EQ(tm_vext.num_errors, 0) << h;
      EXPECT_EQ(flat_path(fu_ptrto_inst_rec(1)->file_path), p1);
      continue;
    }
    // The longer path is never cut into another name: RUN refuses the
    // design with its reason and a line that names the path.
    EXPECT_EQ(tm_vext.num_errors, 1) << h;
    EXPECT_TRUE(contains(h,
                         "# RUN \n# !! Error : RUN stopped : text longer than 127 characters, "
                         "design_fu left empty \n#  \"" +
                             far.dir.substr(0, 80) + "...\" \n"))
        << h;
    EXPECT_EQ(slurp(sheet + "/design_fu"), "");
    EXPECT_EQ(fu_sext.max_inst_cur, 0);
  }
}

// Long INST values on the road down: the paths of the sheet two levels
// below the top reach 126 characters, so the net paths made there (net
// children of the ports) pass 127. RUN ends with the line that names the
// first of them, not the program.
TEST_F(ExpandTest, ANetPathBeyondWhatTheFileAllowsStopsRunNotTheProgram) {
  const std::string u(62, 'U'), x(62, 'X');
  Library lib(dir.path());
  Symbol outer{dir.path() + "/outer", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  Symbol inner{dir.path() + "/inner", {}, {pin("A", "IN"), pin("Y", "OUT")}};
  write_symbol_file(outer.dir);
  write_symbol_file(inner.dir);
  // A sheet between ports A and Y around one instance of `sub`.
  auto block = [&](const Symbol& sub, const std::string& inst) {
    Sheet b;
    b.symbols = {lib.portin, lib.portout, sub};
    b.nets = {named("A"), named("Y")};
    b.instances = {Instance{0, {}, {on(0, {{"NET", "A"}})}},
                   Instance{1, {}, {on(1, {{"NET", "Y"}})}},
                   Instance{2, {{"INST", inst}}, {on(0), on(1)}}};
    return b;
  };
  write_sheet(inner.dir, block(lib.inv, "I1"));
  write_sheet(outer.dir, block(inner, x));
  std::string top = dir.path() + "/longtop";
  write_sheet(top, block(outer, u));
  Session s(top);
  run_settings(s);
  s.run("RUN");
  std::string h = s.history();
  EXPECT_EQ(tm_vext.num_errors, 1) << h;
  EXPECT_TRUE(contains(h,
                       "# !! Error : RUN stopped : text longer than 127 characters, design_fu "
                       "left empty \n#  \"/" +
                           u + "/" + x.substr(0, 80 - 2 - u.size()) + "...\" \n"))
      << h;
  EXPECT_EQ(slurp(top + "/design_fu"), "");
  EXPECT_FALSE(walk_records_left());
}

// What the walk and the savers report and go on from: a timing index above
// 120 (the index falls to 0 for the instances after it), a time and a real
// value that do not decode (the real one on an instance with its own first
// line), and a pin without PINTYPE, saved as an output.
TEST_F(ExpandTest, TheWalkReportsBadValuesAndGoesOn) {
  Library lib(dir.path());
  fresh_toolkit();
  Symbol gate{dir.path() + "/lib/nand2",
              {{"MODEL", "nand2"}, {"DELAY", "1.5"}},
              {{{"PIN", "A"}}, pin("Y", "OUT")}};
  write_symbol_file(gate.dir);
  // A symbol whose directory holds no symbol: its instances are passed over.
  Symbol lost{dir.path() + "/lib/lost", {{"MODEL", "lost"}}, {pin("A", "IN")}};
  Sheet t;
  t.symbols = {gate, lost};
  t.nets = {named("N"), named("M")};
  t.instances = {Instance{0, {{"INST", "G1"}, {"TIMIND", "300"}}, {on(0), on(1)}},
                 Instance{0, {{"INST", "G2"}, {"DELAY", "x"}}, {on(0), on(1)}},
                 Instance{0, {{"INST", "G3"}, {"WEIGHT", "(1"}}, {on(0), on(1)}},
                 Instance{0, {{"INST", "G4"}, {"TIMIND", "-2"}}, {on(0), on(1)}},
                 Instance{0, {{"INST", "G5"}, {"TIMIND", "7"}}, {on(0), on(1)}},
                 Instance{0, {{"INST", "G6"}, {"DELAY", "(-0.25)"}}, {on(0), on(1)}},
                 Instance{1, {{"INST", "L1"}}, {on(0)}}};
  const std::string top = dir.path() + "/bad";
  write_sheet(top, t);
  Session s(top);
  for (const char* line :
       {"PRIMitive MODEL", "PROPerty INStance T DELAY", "PROPerty INStance R WEIGHT",
        "PROPerty PIN S PIN", "PROPerty NET S NET"})
    s.run(line);
  s.run("RUN");
  const std::string h = s.history();
  for (const std::string& want : std::vector<std::string>{
           "# !! Error on Timing Index : \"300\" \n# !! : \"/G1\" \n"
           "# !! Max value for Timing Index : \"120\" \n",
           "# !! Error found on property value \n#    Instance Path : \"/G2\" \n"
           "#    Property Name :  \"DELAY\" \n#    Property Value :  \"x\" \n",
           "# !! Error found on property \n#    Instance Path : \"/G3\" \n"
           "#    Property Name :  \"WEIGHT\" \n#    Property Value :  \"(1\" \n",
           "# ? Warning Pintype Not Defined so \"OUTPUT\" assumed FOR pin : \n#  \" /G3/A\" \n",
           "# !! Error on Timing Index : \"-2\" \n# !! : \"/G4\" \n# Processing : \"/G4\" \n",
           "# !! Error : Symbol of : \"" + dir.path() + "/lib/lost\"  not found ? \n",
           // A negative time decodes but is no delay: refused, 0 kept, so
           // that the flat design reader takes the file.
           "# !! Error found on property value \n#    Instance Path : \"/G6\" \n"
           "#    Property Name :  \"DELAY\" \n#    Property Value :  \"(-0.25)\" \n",
       })
    EXPECT_TRUE(contains(h, want)) << want << "\n----\n" << h;
  EXPECT_EQ(tm_vext.num_errors, 6) << h;
  EXPECT_EQ(fu_num_warnings, 6) << h;  // pin A of each gate
  ASSERT_EQ(fu_sext.max_inst_cur, 6);
  // A bad TIMIND leaves the index as it was; 7 holds for the instances after it.
  const int8_t timing[] = {0, 0, 0, 0, 7, 7};
  for (int32_t i = 1; i <= 6; ++i)
    EXPECT_EQ(fu_ptrto_inst_rec(i)->timing_index, timing[i - 1]) << i;
  const fu_prop_record_t* delay = fu_ptrto_prop_rec(fu_ptrto_inst_rec(6)->first_prop);
  EXPECT_EQ(delay->prop_type, fu_prop_time);
  EXPECT_EQ(delay->valuet[0], 0);
  EXPECT_EQ(delay->valuet[1], 0);
  EXPECT_EQ(delay->valuet[2], 0);
  EXPECT_EQ(fu_ptrto_prop_rec(fu_ptrto_inst_rec(1)->first_prop)->valuet[1], 15);
  // A CHEck SHEet now holds its own counts; the RUN's findings are kept
  // aside for the closing summary.
  const int aside = tm_failures_aside(), warned = tm_warnings_aside();
  s.run("CHEck SHEet");
  EXPECT_EQ(tm_failures_aside() - aside, 6);
  EXPECT_EQ(tm_warnings_aside() - warned, 6);
  // The pin without PINTYPE is an output: on its net's output chain only.
  const fu_pin_record_t* a = fu_ptrto_pin_rec(fu_ptrto_inst_rec(1)->first_pin_ind);
  EXPECT_EQ(a->io_type, fu_io_out);
  EXPECT_EQ(fu_ptrto_net_rec(a->net_ind)->nb_pin_out, 6);
  EXPECT_EQ(fu_ptrto_net_rec(a->net_ind)->nb_pin_in, 0);
}

TEST_F(ExpandTest, CheckSheetThenRun) {
  Session s(top);
  run_settings(s);
  s.run("CHEck SHEet");
  std::string h = s.history();
  // U2 sets DELAY, which its symbol's body also carries: the one finding.
  EXPECT_TRUE(contains(h, "#    properties with same name : \"DELAY\" \n")) << h;
  EXPECT_TRUE(contains(h, "# CHEck  SHEet > nb_error    = 1 \n")) << h;
  EXPECT_TRUE(contains(h, "# CHEck  SHEet > nb_warning  = 0 \n")) << h;
  EXPECT_TRUE(contains(h, " CHEck  SHEet \n")) << h;
  std::string report = slurp(top + "/sheet.tm_1.ref");
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 20) << report;
  EXPECT_TRUE(contains(report, "/lib/xorblk/symbol.tm_1\" \n")) << report;
  // The unused symbol is gone from the sheet; RUN passes over it, finds
  // nothing and writes the session's count as it stands into the header.
  s.run("RUN");
  EXPECT_EQ(tm_vext.num_errors, 1) << s.history();
  EXPECT_EQ(fu_sext.max_inst_cur, 17);
  EXPECT_EQ(fu_sext.general_info.num_errors, 1);
}

TEST_F(ExpandTest, CheckSheetFindsBrokenRules) {
  Sheet t;
  Symbol nand = Symbol{dir.path() + "/lib/nand2",
                       {{"MODEL", "nand2"}},
                       {pin("A", "IN"), {{"PIN", "A"}}, pin("Y", "OUT")}};
  // For the check a port is a CLASS of the single letter P, in either case;
  // a PORTIN is not one (its CLASS begins with P, so no INST is asked for).
  Symbol port = Symbol{dir.path() + "/lib/portp", {{"CLASS", "p"}}, {pin("P", "OUT")}};
  Symbol portin = Symbol{dir.path() + "/lib/portin", {{"CLASS", "PORTIN"}}, {pin("P", "OUT")}};
  t.symbols = {nand, port, portin};
  t.nets = {named("N"), named("N"), Net()};
  t.instances = {Instance{0, {{"INST", "X1"}}, {on(0), on(1), on(2)}},
                 Instance{0, {{"INST", "X1"}}, {on(0), on(1), on(2)}},
                 Instance{0, {}, {on(0), on(1), on(2)}}, Instance{1, {}, {on(0)}},
                 Instance{2, {}, {on(1)}}};
  std::string sheet = dir.path() + "/bad";
  fresh_toolkit();
  write_symbol_file(port.dir);
  write_sheet(sheet, t);
  Session s(sheet);
  s.run("CHEck SHEet");
  std::string h = s.history();
  EXPECT_TRUE(contains(h, "# !! Error : INSTANCE with same name  : \"X1\" ")) << h;
  EXPECT_TRUE(contains(h, "# !! Error : pin with same name on the Instance :")) << h;
  EXPECT_TRUE(contains(h, "# !! Warning : no property \"PINTYPE\" found on the pin : ")) << h;
  EXPECT_TRUE(contains(h, "# !! Error : no property \"INST\" found on the component : ")) << h;
  // The port is selected; no id line follows its error.
  EXPECT_TRUE(contains(h, "# !! Error : PORT without name ( --> property NET ) \n# !! ")) << h;
  EXPECT_EQ(h.find("PORT without name"), h.rfind("PORT without name")) << h;
  EXPECT_TRUE(contains(h, "# !! warning : NETS connected by their name  : \"N\" ")) << h;
  // 1 same INST, 3 pins with the same name, 1 component without INST, 1 port without NET.
  EXPECT_EQ(tm_vext.num_errors, 6) << h;
  EXPECT_EQ(fu_num_warnings, 4) << h;  // 3 pins without PINTYPE, 1 net name twice
}

// The rarer rules of the check, each on its own instance, pin or net, with
// its lines and its count; a second check gives the same counts, and a
// word count other than 2 or 3 is refused.
TEST_F(ExpandTest, CheckSheetReportsEachRule) {
  const std::string lib = dir.path() + "/lib";
  fresh_toolkit();
  // "pin" in lower case is the PIN name of its pin, not fixed.
  Symbol gate{lib + "/gate",
              {{"MODEL", "gate"}},
              {{{"PIN", "A"}, {"PINTYPE", "IN"}, {"PINTYPE", "OUT"}},
               {{"pin", "B"}, {"PINTYPE", "IN"}},
               {{"PINTYPE", "IN"}},
               {{"PIN", "C"}, {"PIN", "D"}, {"PINTYPE", "IN"}, {"W", "1"}, {"W", "2"}}}};
  Symbol named_gate{lib + "/named", {{"MODEL", "n"}, {"INST", "S1"}}, {pin("A", "IN")}};
  Symbol port{lib + "/portp", {{"CLASS", "P"}}, {pin("P", "OUT")}};
  Symbol stale{lib + "/stale", {{"MODEL", "s"}}, {pin("A", "IN")}};
  Symbol nowhere{lib + "/nowhere", {{"MODEL", "x"}}, {pin("A", "IN")}};
  for (const Symbol* sy : {&gate, &named_gate, &port, &stale}) write_symbol_file(sy->dir);
  write_symbol_file(stale.dir);  // the sheet names version 1, the current is 2
  Net two_names = named("N2");
  two_names.props.push_back({"NET", "N3"});
  Net twice{{{"W", "1"}, {"W", "2"}}};
  Sheet t;
  t.symbols = {gate, named_gate, port, stale, nowhere};
  t.nets = {named("N"), two_names, twice};
  auto four = std::vector<PinUse>{on(0), on(0), on(0), on(0)};
  t.instances = {Instance{0, {{"CLASS", "R"}}, four},
                 Instance{0, {{"INST", "I2"}, {"INST", "I2B"}}, four},
                 Instance{0, {{"CLASS", "X"}, {"CLASS", "Y"}, {"INST", "I3"}}, four},
                 Instance{1, {}, {on(1)}},
                 Instance{2, {}, {on(0, {{"NET", "IN"}})}},
                 Instance{2, {}, {on(2, {{"NET", "IN"}})}},
                 Instance{3, {{"INST", "I7"}}, {on(0)}},
                 Instance{4, {{"INST", "I8"}}, {on(0)}}};
  const std::string sheet = dir.path() + "/rules";
  write_sheet(sheet, t);
  Session s(sheet);
  s.run("CHEck SHEet now");
  std::string h = s.history();
  for (const char* id : {"I_", "P_", "S_", "N_"})
    for (size_t p = h.find(id); p != std::string::npos; p = h.find(id, p + 1)) {
      const size_t e = h.find_first_not_of("0123456789", p + 2);
      if (e > p + 2) h.replace(p + 2, e - p - 2, "#");
    }
  for (const std::string& want : std::vector<std::string>{
           "# !! Error : more than 1 property \"PINTYPE\" on the pin : \n## !! : P_# \n",
           "# !! Error : property \"PIN\" NOFIXED on the pin : \n## !! : P_# \n",
           "# !! Error : no property \"PIN\" found on the pin : \n## !! : P_# \n",
           "# !! Error : more than 1 property \"PIN\" on the pin : \n## !! : P_# \n",
           "# !! Error : properties with same name on the pin :\n## !! : P_# \n"
           "#    properties with same name : \"W\" \n",
           "# !! Warning : no property \"INST\" found on the component : \n## !! : I_# \n"
           "# !! found property \"CLASS\" instead : \"R\" \n",
           "# !! Error : more than 1 property \"INST\" on the body : \n## !! : I_# \n",
           "# !! Error : properties with same name on the body :\n## !! : I_# \n"
           "#    properties with same name : \"INST\" \n",
           "# !! Error : more than 1 property \"CLASS\" on the body : \n## !! : I_# \n",
           "# !! Warning : property \"INST\" found on symbol: \n## !! : S_# of instance: I_# \n",
           "# !! Error : Out Of Date  reference for : S_# \n# !! Existing Symbol path  : \n# !! "
           "\"" +
               stale.dir + "/symbol.tm_1\" \n",
           "# !! Error : invalid Symbol reference for : S_# \n# !! Error :  Symbol path  : \n"
           "# !! \"" +
               nowhere.dir + "/symbol.tm_1\" \n",
           "# !! Error : PORT with same name  : \"IN\" \n",
           "# !! Error : more than 1 property \"NET\" on the net : N_# \n",
           "# !! Error : properties with same name on the net :N_# \n"
           "#    properties with same name : \"W\" \n",
           " CHEck  SHEet now \n",
       })
    EXPECT_TRUE(contains(h, want)) << want << "----\n" << h;
  // Per gate instance 5 (PINTYPE twice, NOFIXED, no PIN, PIN twice, W twice)
  // on three gates; 2 each for I2 and I3 (the name twice, then the same name
  // on the body); the two references, the port name, the two net rules.
  const int16_t errors = tm_vext.num_errors, warnings = fu_num_warnings;
  EXPECT_EQ(errors, 15 + 2 + 2 + 5) << h;
  EXPECT_EQ(warnings, 2) << h;
  s.run("CHEck SHEet");
  EXPECT_EQ(tm_vext.num_errors, errors);
  EXPECT_EQ(fu_num_warnings, warnings);
  const size_t before = s.history().size();
  s.run("CHEck SHEet a b");
  EXPECT_EQ(s.history().substr(before),
            "# CHEck  SHEet  a b \n# !! Error : parameter number invalid ? \n");
}

// ---- Value decoding ----

struct Triple {
  int16_t n;
  double a, b, c;
  bool error;
};

Triple dec_i(const std::string& t) {
  Triple r{};
  int32_t a, b, c;
  fu_decode_3_valuei(rec(t), &r.n, &a, &b, &c, &r.error);
  r.a = a, r.b = b, r.c = c;
  return r;
}
Triple dec_t(const std::string& t) {
  Triple r{};
  int32_t a, b, c;
  fu_decode_3_valuet(rec(t), &r.n, &a, &b, &c, &r.error);
  r.a = a, r.b = b, r.c = c;
  return r;
}
Triple dec_r(const std::string& t) {
  Triple r{};
  float a, b, c;
  fu_decode_3_valuer(rec(t), &r.n, &a, &b, &c, &r.error);
  r.a = a, r.b = b, r.c = c;
  return r;
}

TEST(FuDecode, ValueTexts) {
  fu_sext = fu_defref_exp_rec_t{};
  fu_pext = fu_defref_var_rec_t{};
  fu_sext.time_step = 0.1f;
  fu_sext.nbof_parameter = 1;
  fu_sext.parameter[0] = {rec("TPD"), {1, 2, 3}};
  struct Case {
    Triple (*f)(const std::string&);
    const char* text;
    Triple want;
  };
  const Case cases[] = {
      {dec_i, "10", {1, 10, 10, 10, false}},
      {dec_i, "1,3", {2, 1, 2, 3, false}},
      {dec_i, "\"1 2 3\"", {3, 1, 2, 3, false}},
      {dec_i, "1_2_3", {3, 1, 2, 3, false}},
      {dec_i, "1 2 3 4", {3, 1, 2, 3, false}},
      {dec_i, "2.5", {0, 0, 0, 0, true}},
      {dec_r, "2.5", {1, 2.5, 2.5, 2.5, false}},
      {dec_t, "2.5", {1, 25, 25, 25, false}},
      {dec_i, "(2.5)", {3, 3, 3, 3, false}},
      {dec_i, "(-2.5)", {3, -2, -2, -2, false}},
      {dec_i, "", {0, 0, 0, 0, false}},
      {dec_r, "(TPD)", {3, 1, 2, 3, false}},
      {dec_r, "(2*TPD+1)", {3, 3, 5, 7, false}},
      {dec_r, "((TPD+1)*2)", {3, 4, 6, 8, false}},
      {dec_r, "(TPD/0.0)", {0, 0, 0, 0, true}},
      {dec_r, "(1+2)*3", {0, 0, 0, 0, true}},
      {dec_r, "((1+2)*3)", {3, 9, 9, 9, false}},
      {dec_r, "(a+(b)", {0, 0, 0, 0, true}},
      {dec_r, "(5)", {0, 0, 0, 0, true}},
      {dec_r, "(5.0)", {3, 5, 5, 5, false}},
      {dec_r, "(-1)", {3, -1, -1, -1, false}},
      {dec_r, "(2*-1)", {0, 0, 0, 0, true}},
      {dec_r, "(2*(-1))", {3, -2, -2, -2, false}},
      {dec_r, "((1))", {3, 1, 1, 1, false}},
      {dec_r, "((12))", {3, 12, 12, 12, false}},
      {dec_r, "(1+^)", {0, 0, 0, 0, true}},  // a user's '^' has no value behind it
      {dec_r, "(2^abcd+1)", {0, 0, 0, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Triple got = c.f(c.text);
    EXPECT_EQ(got.error, c.want.error);
    if (!c.want.error) {
      EXPECT_EQ(got.n, c.want.n);
    }
    EXPECT_DOUBLE_EQ(got.a, c.want.a);
    EXPECT_DOUBLE_EQ(got.b, c.want.b);
    EXPECT_DOUBLE_EQ(got.c, c.want.c);
  }
  fu_sext.time_step = 0;
  Triple z = dec_t("2.5");
  EXPECT_FALSE(z.error);
  EXPECT_EQ(z.a, 0);
}

TEST(FuDecode, StateTexts) {
  struct Case {
    const char* text;
    int state;
    bool fixed, error;
  };
  const Case cases[] = {{"0", 17, false, false}, {"1f", 19, true, false}, {"XW", 14, false, false},
                        {"IUf", 0, true, false}, {"0x", 0, false, true},  {"10", 0, false, true},
                        {"", 0, false, true},    {"1ZFf", 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t st = 99;
    bool fixed = true, err = false;
    fu_statechar_state(rec(c.text), &st, &fixed, &err);
    EXPECT_EQ(err, c.error);
    EXPECT_EQ(st, c.state);
    EXPECT_EQ(fixed, c.fixed);
  }
}

// ---- The oracle ----

std::string run_cmd(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string flat_text(int32_t index) {
  if (index < 1) return "";
  const fu_string_record_t* s = fu_ptrto_string_rec(index);
  return std::string(s->charp, static_cast<size_t>(s->len));
}

// A Verilog module `top` written from the flat records as the reader gives
// them back: one gate per primitive instance on the topmost flat net of each
// pin, the ports of the top sheet, and globals held at their INIT level.
std::string verilog_from_flat() {
  std::ostringstream v;
  auto wire = [](int32_t net) {
    for (int guard = 0; guard < 1000 && fu_ptrto_net_rec(net)->net.father_net > 0; ++guard) {
      net = fu_ptrto_net_rec(net)->net.father_net;
    }
    return "w" + std::to_string(net);
  };
  std::vector<std::string> ins, outs;
  std::ostringstream body;
  for (int32_t n = 1; n <= fu_sext.max_net_cur; ++n) {
    const fu_net_record_t* r = fu_ptrto_net_rec(n);
    if (r->net_type == fu_net_bus) continue;
    body << "  wire w" << n << ";\n";
    std::string name = flat_text(r->name);
    if (!name.empty() && name[0] == '/') name = name.substr(1);
    if (r->net_kind == fu_kind_top_in) {
      ins.push_back(name);
      body << "  assign w" << n << " = " << name << ";\n";
    } else if (r->net_kind == fu_kind_top_out) {
      outs.push_back(name);
      body << "  assign " << name << " = w" << n << ";\n";
    } else if (r->net_kind == fu_kind_global && r->net.father_net == 0) {
      int level = r->net.state_init % 4;  // I, 0, X, 1
      body << "  assign w" << n << " = "
           << (level == 3   ? "1'b1"
               : level == 1 ? "1'b0"
                            : "1'bx")
           << ";\n";
    }
  }
  for (int32_t i = 1; i <= fu_sext.max_inst_cur; ++i) {
    const fu_inst_record_t* r = fu_ptrto_inst_rec(i);
    std::string model = flat_text(fu_ptrto_prop_rec(r->first_prop)->valuec);
    std::map<std::string, std::string> pins;
    for (int32_t p = r->first_pin_ind; p < r->first_pin_ind + r->nb_of_pin; ++p) {
      const fu_pin_record_t* pr = fu_ptrto_pin_rec(p);
      int32_t net = pr->net_ind;
      if (fu_ptrto_net_rec(net)->net_type == fu_net_bus) {
        net = fu_ptrto_net_rec(net)->bus.netind_start + pr->pin_net_start + pr->pin_start;
      }
      pins[flat_text(fu_ptrto_prop_rec(pr->first_prop)->valuec)] = wire(net);
    }
    if (model == "nand2") {
      body << "  nand g" << i << "(" << pins["Y"] << ", " << pins["A"] << ", " << pins["B"]
           << ");\n";
    } else if (model == "inv") {
      body << "  not g" << i << "(" << pins["Y"] << ", " << pins["A"] << ");\n";
    }
  }
  std::sort(ins.begin(), ins.end());
  std::sort(outs.begin(), outs.end());
  v << "module top(";
  std::string sep;
  for (const std::string& p : ins) v << sep << "input " << p, sep = ", ";
  for (const std::string& p : outs) v << sep << "output " << p, sep = ", ";
  v << ");\n" << body.str() << "endmodule\n";
  return v.str();
}

const char* const hierarchical_verilog = R"(module xorblk(input A, input B, output Y);
  wire n1, n2, n3;
  nand g1(n1, A, B);
  nand g2(n2, A, n1);
  nand g3(n3, B, n1);
  nand g4(Y, n2, n3);
endmodule
module inv2(input [0:1] A, output [0:1] Y);
  not g0(Y[0], A[0]);
  not g1(Y[1], A[1]);
endmodule
module top(input X0, input X1, input X2, output Z0, output Z1, output Z2, output Z3,
           output Z4);
  wire S1, Z1n;
  wire [0:1] D;
  not U7(D[0], X0);
  not U8(D[1], X1);
  nand U6(Z3, D[0], D[1]);
  wire [0:1] E;
  inv2 U9(.A(D), .Y(E));
  nand U10(Z4, E[0], E[1]);
  xorblk U1(.A(X0), .B(X1), .Y(S1));
  xorblk U2(.A(S1), .B(X2), .Y(Z0));
  nand U3(Z1n, X0, X1);
  not U4(Z1, Z1n);
  nand U5(Z2, X2, 1'b1);
endmodule
)";

std::string testbench(unsigned seed) {
  std::mt19937 gen(seed);
  std::ostringstream tb;
  tb << "module tb;\n  reg X0, X1, X2;\n  wire Z0, Z1, Z2, Z3, Z4;\n"
     << "  top dut(.X0(X0), .X1(X1), .X2(X2), .Z0(Z0), .Z1(Z1), .Z2(Z2), .Z3(Z3), .Z4(Z4));\n"
     << "  initial begin\n";
  for (int k = 0; k < 64; ++k) {
    unsigned v = gen() & 7u;
    tb << "    {X2, X1, X0} = 3'd" << v << "; #10 $display(\"%b%b%b -> %b%b%b%b%b\", X2, X1, X0, "
       << "Z4, Z3, Z2, Z1, Z0);\n";
  }
  tb << "    $finish;\n  end\nendmodule\n";
  return tb.str();
}

std::string simulate(const std::string& dir, const std::string& name, const std::string& design,
                     const std::string& tb) {
  std::string v = dir + "/" + name + ".v", t = dir + "/tb_" + name + ".v",
              out = dir + "/" + name + ".vvp";
  std::ofstream(v) << design;
  std::ofstream(t) << tb;
  std::string err = run_cmd("iverilog -o '" + out + "' '" + v + "' '" + t + "' 2>&1");
  EXPECT_EQ(err, "") << design;
  return run_cmd("vvp -n '" + out + "' 2>&1");
}

TEST_F(ExpandTest, FlatConnectivityMatchesTheHierarchicalVerilog) {
  if (system("command -v iverilog >/dev/null 2>&1") != 0) GTEST_SKIP() << "iverilog missing";
  Session s(top);
  for (const char* line : settings) s.run(line);
  s.run("RUN");
  ASSERT_EQ(tm_vext.num_errors, 0) << s.history();
  // Load design_fu the way the simulator does, then write the flat Verilog.
  fu_release_design();
  STATUS_T st{};
  std::string d = top, f = "design_fu";
  std::string cwd = dir.path();
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(d.size()), d.data()},
               fui_string_record_t{9, f.data()}, &st);
  ASSERT_EQ(st.all, 0);
  std::string flat = verilog_from_flat();
  std::string tb = testbench(20261216);
  std::string want = simulate(dir.path(), "hier", hierarchical_verilog, tb);
  std::string got = simulate(dir.path(), "flat", flat, tb);
  EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 64) << want;
  EXPECT_EQ(got, want) << flat;
}

}  // namespace

namespace {

// The name-list searches and the first-sheet lookup offered beside the walk.
TEST_F(ExpandTest, NameListsAndFirstSheet) {
  fu_global_net_record_t g2{fufix::rec("VDD"), 7, nullptr};
  fu_global_net_record_t g1{fufix::rec("GND"), 3, &g2};
  fu_sext.ptrto_first_global_net = &g1;
  fu_global_net_record_t* g = nullptr;
  bool found = false;
  fu_ptrto_global_net_record(fufix::rec("vdd"), &g, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(g, &g2);
  fu_ptrto_global_net_record(fufix::rec(""), &g, &found);
  EXPECT_FALSE(found);
  fu_find_global_net_record(3, &g, &found);
  EXPECT_EQ(g, &g1);
  fu_find_global_net_record(0, &g, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(g, nullptr);
  fu_sext.ptrto_first_global_net = nullptr;

  fu_port_net_record_t p1{fufix::rec("A"), 4, nullptr};
  fu_port_net_record_t p2{fufix::rec("B"), 5, &p1};
  fu_port_net_record_t* p = nullptr;
  fu_ptrto_port_net_record(fufix::rec("a"), &p2, &p, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(p, &p1);
  fu_ptrto_port_net_record(fufix::rec("A"), nullptr, &p, &found);
  EXPECT_FALSE(found);
  fu_local_net_record_t l1{fufix::rec("N1"), 9, nullptr};
  fu_local_net_record_t* l = nullptr;
  fu_ptrto_local_net_record(fufix::rec("N2"), &l1, &l, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(l, nullptr);

  Session s(top);
  const INTEGER16 errors = tm_vext.num_errors;
  uint8_t slot = 0;
  bool sheet = false;
  fu_get_first_sheet(fufix::rec(top), &slot, &sheet);
  EXPECT_TRUE(sheet);
  EXPECT_GE(slot, 1);
  EXPECT_EQ(tm_vext.num_errors, errors) << s.history();
  // Reread into the same slot.
  uint8_t again = slot;
  fu_get_first_sheet(fufix::rec(top), &again, &sheet);
  EXPECT_EQ(again, slot);
  uint8_t none = 0;
  fu_get_first_sheet(fufix::rec(dir.path() + "/nowhere"), &none, &sheet);
  EXPECT_FALSE(sheet);
  EXPECT_EQ(tm_vext.num_errors, errors + 1);
  EXPECT_TRUE(contains(s.history(),
                       "!! Error : Sheet of INStance " + dir.path() + "/nowhere  not found ? "));
}

}  // namespace
