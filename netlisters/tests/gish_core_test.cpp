// The HILO translator's steps on flat designs given record by record: the
// names and their repairs, the header, the instance lines in the order of
// the control file, the declarations, the cross-reference file, the control
// file's syntax and the limits.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "gish_core.h"
#include "testsupport.h"

namespace {

using gish::inst_view;
using gish::net_view;
using gish::pin_view;

// A flat design held in vectors, with the reader's iteration.
struct FakeDesign : gish::source {
  std::vector<net_view> nets;
  std::vector<inst_view> insts;
  std::vector<pin_view> pins;
  std::vector<int16_t> io;
  std::vector<std::pair<int32_t, int32_t>> inst_pins;  // first pin, count

  int32_t net(const std::string& name, int16_t kind = 1, const std::string& path = "",
              int16_t type = 1) {
    net_view v;
    v.self_id = static_cast<int32_t>(nets.size()) + 1;
    v.name = name;
    v.net_kind = kind;
    v.net_type = type;
    v.sim_path = path.empty() ? "/" + name : path;
    nets.push_back(v);
    return v.self_id;
  }
  struct P {
    std::string name;
    int32_t net;
    int16_t io;
  };
  int32_t inst(const std::string& path, const std::string& type, std::vector<P> ps) {
    inst_view v;
    v.self_id = static_cast<int32_t>(insts.size()) + 1;
    v.sim_path = path;
    v.file_path = "/lib/" + type + "/symbol.tm_1";
    insts.push_back(v);
    inst_pins.push_back({static_cast<int32_t>(pins.size()) + 1, static_cast<int32_t>(ps.size())});
    for (const P& p : ps) {
      pins.push_back({p.name, v.self_id, p.net});
      io.push_back(p.io);
    }
    return v.self_id;
  }

  int32_t first_net() override { return nets.empty() ? 0 : 1; }
  int32_t next_net(int32_t n) override { return n < static_cast<int32_t>(nets.size()) ? n + 1 : 0; }
  net_view net(int32_t n) override { return nets[static_cast<size_t>(n - 1)]; }
  int32_t first_instance() override { return insts.empty() ? 0 : 1; }
  int32_t next_instance(int32_t i) override {
    return i < static_cast<int32_t>(insts.size()) ? i + 1 : 0;
  }
  inst_view instance(int32_t i) override { return insts[static_cast<size_t>(i - 1)]; }
  int32_t first_pin_of_instance(int32_t i) override {
    const auto& ip = inst_pins[static_cast<size_t>(i - 1)];
    return ip.second > 0 ? ip.first : 0;
  }
  int32_t next_pin_of_instance(int32_t p) override {
    const auto& ip = inst_pins[static_cast<size_t>(pins[static_cast<size_t>(p - 1)].instance - 1)];
    return p + 1 < ip.first + ip.second ? p + 1 : 0;
  }
  pin_view pin(int32_t p) override { return pins[static_cast<size_t>(p - 1)]; }
  std::vector<int32_t> chain(int32_t n, bool in) {
    std::vector<int32_t> r;
    for (size_t k = 0; k < pins.size(); ++k) {
      const int16_t t = io[k];
      if (pins[k].net == n && (in ? t != 2 : t != 1)) r.push_back(static_cast<int32_t>(k) + 1);
    }
    return r;
  }
  std::vector<int32_t> pins_in(int32_t n) override { return chain(n, true); }
  std::vector<int32_t> pins_out(int32_t n) override { return chain(n, false); }
};

struct Result {
  std::string netlist, xref, out, log;
  int code = 0;  // 0, or the code of the stop
  int errors = 0, warnings = 0;
};

Result translate(FakeDesign& d, const std::string& control, const std::string& dir = "circuit") {
  Result r;
  char *nb = nullptr, *xb = nullptr, *lb = nullptr;
  size_t nl = 0, xl = 0, ll = 0;
  FILE* n = open_memstream(&nb, &nl);
  FILE* x = open_memstream(&xb, &xl);
  FILE* l = open_memstream(&lb, &ll);
  FILE* c = fmemopen(const_cast<char*>(control.data()), control.size(), "r");
  if (control.empty()) c = fopen("/dev/null", "r");
  gish::translator t(d, n, x, l);
  testing::internal::CaptureStdout();
  try {
    t.write(dir, c);
  } catch (const gish::stop& s) {
    r.code = s.code;
  }
  r.out = testing::internal::GetCapturedStdout();
  fclose(n);
  fclose(x);
  fclose(l);
  fclose(c);
  r.netlist = nb;
  r.xref = xb;
  r.log = lb;
  free(nb);
  free(xb);
  free(lb);
  r.errors = t.num_errors;
  r.warnings = t.num_warnings;
  return r;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The worked examples in one design: outputs Q1, Q10, Q2; the input data_in;
// a 33-character input net; the instance /I1/U3 of type NAND2 (outputs Y,
// inputs A and B in the control file) and /U4 of type INV.
TEST(Gish, WorkedExamples) {
  FakeDesign d;
  const std::string long_name = "ANetNameOfThirtyThreeCharactersXY";
  ASSERT_EQ(long_name.size(), 33u);
  const int32_t q1 = d.net("Q1", 3), q10 = d.net("Q10", 3), q2 = d.net("Q2", 3);
  const int32_t din = d.net("data_in", 2), lng = d.net(long_name, 2);
  const int32_t mid = d.net("", 1, "/I1/N_7");
  const int32_t lone = d.net("", 1, "/I1/N_9"), dangle = d.net("", 1, "/N_10");
  d.inst("/I1/U3", "nand2", {{"A", din, 1}, {"B", lng, 1}, {"Y", mid, 2}});
  d.inst("/U4", "inv", {{"A", mid, 1}, {"Y", q1, 2}});
  d.inst("/U5", "inv", {{"A", lone, 1}, {"Y", q10, 2}});
  d.inst("/U6", "nand2", {{"A", mid, 1}, {"B", q10, 1}, {"Y", q2, 2}});
  d.inst("/U7", "inv", {{"A", mid, 1}, {"Y", dangle, 2}});
  const std::string control =
      "comment words here\nUNIT NAND2 * I(A, B) O(Y) *\nunit INV O(Y) I(A)\n"
      "";
  Result r = translate(d, control, "work/circuit");
  EXPECT_EQ(r.code, 0) << r.out;
  // Q1, Q2, Q10 in that order; the pin DATAVIN, its net dataVin; the long
  // input cut to 32 as a pin, NET1X as a net; I1XU3; U5's input on a net of
  // one pin is a blank, U7's output on such a net is nothing.
  const std::string want =
      "\nCCT   \n     WORK\n          ( Q1, Q2, Q10, ANETNAMEOFTHIRTYTHREECHARACTERSX,"
      "\n          DATAVIN )\n"
      " NAND2    I1XU3 ( I1XNV7, dataVin, NET1X) ;\n"
      " INV    U4 ( Q1, I1XNV7) ;\n"
      " INV    U5 ( Q10, ) ;\n"
      " NAND2    U6 ( Q2, I1XNV7, Q10) ;\n"
      " INV    U7 ( , I1XNV7) ;\n"
      "\n INPUT   ANETNAMEOFTHIRTYTHREECHARACTERSX DATAVIN ;"
      "\n WIRE   Q1 Q2 Q10 ;"
      "\nWIRE    I1XNV7 ;"
      "\n .         \n";
  EXPECT_EQ(r.netlist, want);
  EXPECT_TRUE(has(r.xref, "dataVin => data_in\n")) << r.xref;
  EXPECT_TRUE(has(r.xref, "NET1X => " + long_name + "\n")) << r.xref;
  EXPECT_TRUE(has(r.xref, "I1XU3 => /I1/U3\n")) << r.xref;
  EXPECT_TRUE(has(r.out, "*** WARNING...External pin name \"ANETNAMEOFTHIRTYTHREECHARACTERSXY\""))
      << r.out;
  EXPECT_EQ(r.warnings, 1);
}

TEST(Gish, NameRules) {
  struct Case {
    const char* in;
    const char* check;   // after CHECK_NAME
    const char* change;  // after CHANGE_INST_TYPE_NAME
  } cases[] = {
      {"abc", "abc", "abc"},
      {"1a.b-c_d+e", "ZaWbUcVdXe", "X1aWbUcVdXe"},
      {"A234567890123456789012345678901234", "A2345678901234567890123456789012",
       "A2345678901234567890123456789012"},
      {"9234567890123456789012345678901234", "Z2345678901234567890123456789012",
       "X9234567890123456789012345678901"},
  };
  for (const Case& c : cases) {
    std::string a = c.in, b = c.in;
    gish::check_name(&a);
    gish::change_inst_type_name(&b);
    EXPECT_EQ(a, c.check) << c.in;
    EXPECT_EQ(b, c.change) << c.in;
  }
  EXPECT_TRUE(gish::is_less_than("A2", "A10"));
  EXPECT_FALSE(gish::is_less_than("A10", "A2"));
  EXPECT_FALSE(gish::is_less_than("A1", "A01"));
  EXPECT_FALSE(gish::is_less_than("A01", "A1"));
  EXPECT_TRUE(gish::is_less_than("AND2", "AND12"));
  EXPECT_EQ(gish::type_name_of("/lib/nand2/symbol.tm_3"), "NAND2");
  EXPECT_EQ(gish::type_name_of("nand2/symbol.tm_3"), "NAND2");
}
// The control file's syntax: a type in lower case is not found; an entry
// with an output list only; "UN" alone as the keyword; a name at the very
// end of the file; comment words; a list given twice, in one entry or in
// two entries of one type; AND2 and AND12 both found in the sorted table.
TEST(Gish, ControlFile) {
  FakeDesign d;
  const int32_t a = d.net("a", 2), b = d.net("b", 2), y = d.net("y", 3), z = d.net("z", 3);
  d.inst("/U1", "and2", {{"A", a, 1}, {"B", b, 1}, {"Y", y, 2}});
  d.inst("/U2", "and12", {{"A", a, 1}, {"Y", z, 2}});
  d.inst("/U3", "or2", {{"A", a, 1}, {"Y", z, 2}});
  d.inst("/U4", "or2", {{"A", b, 1}, {"Y", y, 2}});
  d.inst("/U5", "drv", {{"A", a, 1}, {"Y", y, 2}});
  d.inst("/U6", "last", {{"A", a, 1}, {"Y", y, 2}});
  d.inst("/U7", "nand2", {{"A", a, 1}, {"B", b, 1}, {"Y", y, 2}});
  d.inst("/U8", "mux", {{"A", a, 1}, {"B", b, 1}, {"C", z, 1}, {"Y", y, 2}});
  const std::string control =
      "some comment\nUN AND2 O(Y) i ( A , B )\nunit and12 O(Y)\n"
      "UNIT NAND2 O(Y) I(A, B)\n-- or2 is not here\nUNIT OR2\n"
      "unit DRV I(*A) I(A)\nUNIT NAND2 I(B)\nunit MUX I(A, B) I(C)\nun LAST";
  Result r = translate(d, control);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.netlist, " AND2    U1 ( y, a, b) ;\n")) << r.netlist;
  EXPECT_FALSE(has(r.netlist, "U2")) << r.netlist;  // and12: lower case, not found
  EXPECT_FALSE(has(r.netlist, "U3")) << r.netlist;  // OR2: no list
  // DRV's list given twice: the first list's names reversed, then the new.
  EXPECT_TRUE(has(r.netlist, " DRV    U5 ( a) ;\n")) << r.netlist;
  EXPECT_TRUE(has(r.netlist, " NAND2    U7 ( y, b, a, b) ;\n")) << r.netlist;
  EXPECT_TRUE(has(r.netlist, " MUX    U8 ( b, a, z) ;\n")) << r.netlist;
  EXPECT_FALSE(has(r.netlist, "U6")) << r.netlist;  // LAST: found, no list
  EXPECT_TRUE(has(r.log, "  type is found \"LAST\"\n")) << r.log;
  EXPECT_TRUE(has(r.log, "  type is NOT found \"and12\"\n")) << r.log;
  EXPECT_TRUE(has(r.log, "$$$$$  type pin_name \"*A\"\n")) << r.log;
  // One warning per instance of a type without lists: AND12, OR2 twice, LAST.
  for (const char* w : {"AND12", "OR2", "LAST"})
    EXPECT_TRUE(has(r.out, std::string("***  WARNING  primitive = ") + w +
                               "  is not in the CONTROL file  *** "))
        << r.out;
  EXPECT_EQ(r.warnings, 4);

  gish::translator t(d, stdout, stdout, stdout);
  testing::internal::CaptureStdout();
  t.get_types_from_design();
  testing::internal::GetCapturedStdout();
  EXPECT_NE(t.find_type("AND2"), 0);
  EXPECT_NE(t.find_type("AND12"), 0);
  EXPECT_LT(t.find_type("AND2"), t.find_type("AND12"));
  EXPECT_EQ(t.find_type("NOR2"), 0);
}

// Faults mended: a header without inputs is closed; nets named NC or
// without a name stay apart; names that meet after their repair are made
// unique and reported; no internal WIRE line without internal nets.
TEST(Gish, HeaderWithoutInputsAndNamesThatMeet) {
  FakeDesign d;
  const int32_t y = d.net("y", 3), nc1 = d.net("NC", 4, "/NC"), nc2 = d.net("", 4, "/X1/NC");
  const int32_t dot = d.net("", 1, "/a.b"), w = d.net("", 1, "/aWb");
  d.inst("/U1", "inv", {{"A", nc1, 1}, {"Y", y, 2}});
  d.inst("/U2", "inv", {{"A", nc2, 1}, {"Y", y, 2}});
  d.inst("/U3", "inv", {{"A", dot, 1}, {"Y", w, 2}});
  d.inst("/U4", "inv", {{"A", w, 1}, {"Y", dot, 2}});
  d.inst("/U5", "inv", {{"A", nc1, 1}, {"Y", nc2, 2}});
  const std::string control = "unit INV O(Y) I(A)\n";
  Result r = translate(d, control);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.netlist, "\nCCT   \n     CIRCUIT\n          ( Y )\n")) << r.netlist;
  EXPECT_FALSE(has(r.netlist, "INPUT")) << r.netlist;
  // The net named NC is known by its path (/NC: still NC, written as a
  // blank input); the one without a name by its path too.
  EXPECT_TRUE(has(r.netlist, " INV    U1 ( y, ) ;\n")) << r.netlist;
  EXPECT_TRUE(has(r.netlist, " INV    U5 ( X1XNC, ) ;\n")) << r.netlist;
  // a.b becomes aWb, which the next net already is: that one takes a suffix.
  EXPECT_TRUE(has(r.netlist, " INV    U3 ( aWbX1, aWb) ;\n")) << r.netlist;
  EXPECT_TRUE(has(r.xref, "aWb => a.b\naWbX1 => aWb\n")) << r.xref;
  EXPECT_TRUE(has(r.out, "Net name \"aWb\" of \"aWb\" is taken: it becomes \"aWbX1\"")) << r.out;

  FakeDesign e;
  const int32_t o = e.net("o", 3), i = e.net("i", 2);
  e.inst("/U1", "inv", {{"A", i, 1}, {"Y", o, 2}});
  Result s = translate(e, control);
  EXPECT_FALSE(has(s.netlist, "\nWIRE   ")) << s.netlist;
  EXPECT_TRUE(has(s.netlist, "( O, I )")) << s.netlist;
}

TEST(Gish, InstanceNamesCutTo32AreMadeUnique) {
  FakeDesign d;
  const int32_t a = d.net("a", 2), y = d.net("y", 3);
  const std::string base = "/BLOCK/a_very_long_hierarchical_instance_path";
  d.inst(base + "/U1", "inv", {{"A", a, 1}, {"Y", y, 2}});
  d.inst(base + "/U2", "inv", {{"A", a, 1}, {"Y", y, 2}});
  Result r = translate(d, "unit INV O(Y) I(A)\n");
  EXPECT_TRUE(has(r.netlist, " INV    BLOCKXAVVERYVLONGVHIERARCHICALVI ( y, a) ;\n")) << r.netlist;
  EXPECT_TRUE(has(r.netlist, " INV    BLOCKXAVVERYVLONGVHIERARCHICALX1 ( y, a) ;\n")) << r.netlist;
  EXPECT_TRUE(has(r.xref, "BLOCKXAVVERYVLONGVHIERARCHICALX1 => " + base + "/U2\n")) << r.xref;
  EXPECT_EQ(r.warnings, 1);
}

// More than 300 pins on an instance, in a list of the control file, or
// circuit inputs: refused with a message, not an overrun.
TEST(Gish, LimitsAreRefused) {
  {
    FakeDesign d;
    const int32_t a = d.net("a", 2);
    std::vector<FakeDesign::P> ps;
    for (int k = 0; k < 301; ++k) ps.push_back({"P" + std::to_string(k), a, 1});
    d.inst("/U1", "wide", ps);
    Result r = translate(d, "unit WIDE I(P0)\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, "More than 300 pins on instance \"/U1\"")) << r.out;
  }
  {
    FakeDesign d;
    const int32_t a = d.net("a", 2);
    d.inst("/U1", "wide", {{"A", a, 1}});
    std::string list = "unit WIDE I(";
    for (int k = 0; k < 301; ++k) list += "P" + std::to_string(k) + " ";
    Result r = translate(d, list + ")\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, "More than 300 pins in a list of \"WIDE\"")) << r.out;
  }
  {
    FakeDesign d;
    for (int k = 0; k < 301; ++k) d.net("i" + std::to_string(k), 2);
    Result r = translate(d, "");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, "More than 300 circuit inputs")) << r.out;
  }
}

}  // namespace
