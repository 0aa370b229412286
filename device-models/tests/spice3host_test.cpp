// The SPICE3 host layer against hand-written test plug-ins of the three
// binding styles: loading and binding, the device tables, the contract's
// entry points, and DC, transient and AC results compared with closed-form
// solutions and with ngspice running the same circuit of native elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

#include "spice3host.h"
#include "ngspice_reference.h"
#include "testsupport.h"

namespace {

using spice3host::Binding;
using spice3host::Circuit;
using spice3host::Plugin;
using spice3host::Source;

std::string plugin_path(const std::string& lc) {
  return std::string(TEST_PLUGIN_DIR) + "/lib" + lc + ".so";
}

std::unique_ptr<Plugin> load(const std::string& lc) {
  std::string err;
  auto p = Plugin::load(plugin_path(lc), "", &err);
  EXPECT_TRUE(p) << err;
  return p;
}

Source dc(double v) {
  Source s;
  s.dc = v;
  return s;
}

struct Style {
  const char* lc;
  Binding binding;
  bool table;
};

class EveryStyle : public ::testing::TestWithParam<Style> {};

TEST_P(EveryStyle, LoadsBindsAndDescribesItself) {
  const Style st = GetParam();
  auto p = load(st.lc);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->binding(), st.binding) << spice3host::binding_name(p->binding());
  EXPECT_EQ(p->exports_device_table(), st.table);
  const SPICEdev& d = p->dev();
  std::string upper = st.lc;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(std::string(d.DEVpublic.name), upper);
  EXPECT_EQ(std::string(d.DEVpublic.description), upper + " Verilog A Model for VELUMORA SPICE ");
  ASSERT_EQ(*d.DEVpublic.terms, 2);
  EXPECT_STREQ(d.DEVpublic.termNames[0], "anode");
  EXPECT_STREQ(d.DEVpublic.termNames[1], "bnode");
  EXPECT_EQ(*d.DEVpublic.numInstanceParms, 20);
  EXPECT_EQ(*d.DEVpublic.numModelParms, 3);
  EXPECT_EQ(d.DEVpublic.flags, DEV_DEFAULT);
  // The row type codes of the table macros.
  EXPECT_EQ(p->find_instance_parm("area")->dataType, 0x3004);
  EXPECT_EQ(p->find_instance_parm("Va")->dataType, 0x1004);
  EXPECT_EQ(p->find_instance_parm("I_a_nc")->dataType, 0x2001004);
  EXPECT_EQ(p->find_instance_parm("ncnode")->dataType, 0x2001002);
  EXPECT_EQ(p->find_model_parm("level")->dataType, 0x3002);
  EXPECT_EQ(p->find_model_parm(st.lc)->dataType, 0x2001);
  EXPECT_EQ(p->find_model_parm(st.lc)->id, 101);
  // The reference layout of the entry points.
  EXPECT_EQ(d.DEVsetup, d.DEVpzSetup);
  EXPECT_EQ(d.DEVfindBranch, nullptr);
  EXPECT_EQ(d.DEVaccept, nullptr);
  EXPECT_NE(d.DEVacLoad, nullptr);
  EXPECT_NE(d.DEVconvTest, nullptr);
  EXPECT_EQ(d.DEVnoise, nullptr);
}

// A voltage divider: 2 V, 1 kohm to node a, the device from a to ground
// with r = 1 kohm and a 1 mS leakage: 3 kohm in all.
TEST_P(EveryStyle, DcOperatingPoint) {
  auto p = load(GetParam().lc);
  ASSERT_TRUE(p);
  Circuit ckt;
  const int in = ckt.node("in"), a = ckt.node("a");
  ckt.add_vsource("V1", in, 0, dc(2.0));
  ckt.add_resistor("R1", in, a, 1000.0);
  GENmodel* m = ckt.add_model(*p, "mod");
  ASSERT_EQ(ckt.set_model_param(m, "g", 1e-3), OK);
  GENinstance* x = ckt.add_instance(m, "x1", {a, 0});
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(ckt.set_instance_param(x, "r", 1000.0), OK);
  ASSERT_TRUE(ckt.op());
  EXPECT_NEAR(ckt.voltage(a), 4.0 / 3.0, 1e-9);
  IFvalue v{};
  ASSERT_EQ(ckt.ask_instance(x, "Ia", &v), OK);
  EXPECT_NEAR(v.rValue, 2.0 / 3000.0, 1e-12);
  ASSERT_EQ(ckt.ask_instance(x, "Ib", &v), OK);
  EXPECT_NEAR(v.rValue, -2.0 / 3000.0, 1e-12);
  ASSERT_EQ(ckt.ask_instance(x, "ncnode", &v), OK);
  EXPECT_NEAR(ckt.voltage(v.iValue), 2.0 / 3.0, 1e-9);
  ASSERT_EQ(ckt.ask_instance(x, "Qb", &v), OK);
  EXPECT_NEAR(v.rValue, -1e-12 * 2.0 / 3.0, 1e-21);  // default c
  // Defaults applied by set-up: area 1, temp from the circuit.
  ASSERT_EQ(ckt.ask_instance(x, "area", &v), OK);
  EXPECT_EQ(v.rValue, 1.0);
  ASSERT_EQ(ckt.ask_instance(x, "temp", &v), OK);
  EXPECT_NEAR(v.rValue, 27.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Bindings, EveryStyle,
                         ::testing::Values(Style{"rcta", Binding::kByName, true},
                                           Style{"rctb", Binding::kPluginPointers, true},
                                           Style{"rctc", Binding::kMixed, false}),
                         [](const auto& info) { return std::string(info.param.lc); });

TEST(Spice3Host, VoltageBranchesAndANodeNoBranchTouches) {
  // V(a) = A (2 V(b) + 3) and V(b) - V(a) = A (V(a) + V(b) - 2); node c is
  // in the matrix but never stamped, and is held at 0.
  auto p = load("vbt");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->binding(), Binding::kMixed);
  EXPECT_FALSE(p->exports_device_table());
  EXPECT_EQ(p->dev().DEVacLoad, nullptr);
  struct Case {
    double area, va, vb;
  };
  for (const Case c : {Case{1.0, 1.0, -1.0}, Case{2.0, 22.0 / 13.0, -14.0 / 13.0}}) {
    Circuit ckt;
    const int a = ckt.node("a"), b = ckt.node("b");
    GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "q", {a, b});
    ASSERT_EQ(ckt.set_instance_param(x, "area", c.area), OK);
    const int before = p->nb_volt_src();
    ASSERT_TRUE(ckt.op());
    const int loads = (p->nb_volt_src() - before) / 2;
    EXPECT_GE(loads, 3);  // two branches stamped at every load
    EXPECT_EQ(p->nb_volt_src() - before, 2 * loads);
    EXPECT_NEAR(ckt.voltage(a), c.va, 1e-9);
    EXPECT_NEAR(ckt.voltage(b), c.vb, 1e-9);
    EXPECT_EQ(ckt.voltage(ckt.find_node("q#cNode")), 0.0);
    IFvalue v{};
    ASSERT_EQ(ckt.ask_instance(x, "Vc", &v), OK);
    EXPECT_EQ(v.rValue, 0.0);
    // Transient: the branches hold at every time point.
    spice3host::TranResult res;
    ASSERT_TRUE(ckt.tran(1e-6, 1e-5, 0, false, &res));
    EXPECT_NEAR(res.at(a, 5e-6), c.va, 1e-9);
    EXPECT_NEAR(res.at(b, 1e-5), c.vb, 1e-9);
  }
}

TEST(Spice3Host, ANodeReachedThroughCapacitorsAloneIsHeldOnlyWhereNothingStamps) {
  // Node a sits between two equal capacitors: in an operating point
  // nothing stamps its row or column and it is held at 0; the transient and
  // the small-signal analysis stamp it (a divider by two), and the
  // operating point after them holds it again.
  Circuit ckt;
  const int in = ckt.node("in"), a = ckt.node("a");
  Source s;
  s.kind = Source::Kind::kPulse;
  s.args = {0, 1, 10e-9, 1e-9, 1e-9, 1, 2};
  s.ac_mag = 1.0;
  ckt.add_vsource("V1", in, 0, s);
  ckt.add_capacitor("C1", in, a, 1e-9);
  ckt.add_capacitor("C2", a, 0, 1e-9);
  ckt.add_resistor("R1", in, 0, 1e3);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<double> x;
    ASSERT_TRUE(ckt.op(&x));
    EXPECT_EQ(x[a], 0.0);
    spice3host::TranResult res;
    ASSERT_TRUE(ckt.tran(1e-9, 50e-9, 0, false, &res));
    EXPECT_NEAR(res.at(a, 5e-9), 0.0, 1e-9);
    EXPECT_NEAR(res.at(a, 40e-9), 0.5, 1e-6);
    spice3host::AcResult ac;
    ASSERT_TRUE(ckt.ac(Circuit::Sweep::kDec, 1, 1e3, 1e6, &ac));
    ASSERT_EQ(ac.freq.size(), 4u);
    for (const auto& point : ac.x) EXPECT_NEAR(std::abs(point[a] - 0.5), 0.0, 1e-9);
  }
}

TEST(Spice3Host, LanvoLikeDcCurrentThroughLeakage) {
  // With the default leakage of 1e-12 S the DC current is V/(r + 1e12) x area.
  auto p = load("rcta");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int a = ckt.node("a");
  ckt.add_vsource("V1", a, 0, dc(5.0));
  GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, 0});
  ASSERT_EQ(ckt.set_instance_param(x, "area", 3.0), OK);
  ASSERT_TRUE(ckt.op());
  IFvalue v{};
  ASSERT_EQ(ckt.ask_instance(x, "Ia", &v), OK);
  EXPECT_NEAR(v.rValue, 3.0 * 5.0 / (1000.0 + 1e12), 1e-17);  // rounding of V(a) - V(nc)
  ASSERT_EQ(ckt.ask_instance(x, "Iq_nc_b", &v), OK);
  EXPECT_EQ(v.rValue, 0.0);  // no charge current outside transient
}

TEST(Spice3Host, SeveralPluginsInOneCircuit) {
  // Every binding style at once; rctb and rctd both define the host items
  // under the same names, each its own.  Four devices in parallel from a to
  // ground, each r to its node and 1 mS leakage: 2 kohm each, 500 ohm in all,
  // behind 500 ohm from 2 V.
  std::vector<std::unique_ptr<Plugin>> plugins;
  for (const char* lc : {"rcta", "rctb", "rctc", "rctd"}) plugins.push_back(load(lc));
  for (const auto& p : plugins) ASSERT_TRUE(p);
  Circuit ckt;
  const int in = ckt.node("in"), a = ckt.node("a");
  ckt.add_vsource("V1", in, 0, dc(2.0));
  ckt.add_resistor("R1", in, a, 500.0);
  std::vector<GENinstance*> xs;
  for (const auto& p : plugins) {
    GENmodel* m = ckt.add_model(*p, "m" + p->name());
    ASSERT_EQ(ckt.set_model_param(m, "g", 1e-3), OK);
    xs.push_back(ckt.add_instance(m, "x" + p->name(), {a, 0}));
  }
  ASSERT_TRUE(ckt.op());
  EXPECT_NEAR(ckt.voltage(a), 1.0, 1e-9);
  for (GENinstance* x : xs) {
    IFvalue v{};
    ASSERT_EQ(ckt.ask_instance(x, "Ia", &v), OK);
    EXPECT_NEAR(v.rValue, 0.5e-3, 1e-12);
  }
}

TEST(Spice3Host, SourceSteppingFindsANonlinearOperatingPoint) {
  // 10 V through 1 kohm into a junction without voltage limiting of its
  // own.  Without the host's step limit, plain Newton iterations from zero
  // crawl down the exponential one thermal voltage per step and run out of
  // iterations, and source stepping finds the point; with it, plain
  // iterations do.
  auto p = load("dit");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->exports_device_table());
  const double vt = 300.15 * CONSTboltz / CHARGE, is = 1e-14;
  double lo = 0, hi = 1;  // (10 - v)/1000 = is (exp(v/vt) - 1)
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    ((10 - mid) / 1000 > is * (std::exp(mid / vt) - 1) ? lo : hi) = mid;
  }
  struct Case {
    bool limit, stepping;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
    spice3host::Options o;
    o.source_stepping = c.stepping;
    if (!c.limit) o.vstep_max = 0;
    Circuit ckt(o);
    const int in = ckt.node("in"), a = ckt.node("a");
    ckt.add_vsource("V1", in, 0, dc(10.0));
    ckt.add_resistor("R1", in, a, 1000.0);
    GENinstance* d = ckt.add_instance(ckt.add_model(*p, "m"), "d1", {a, 0});
    const spice3host::Status st = ckt.op();
    if (!c.limit && !c.stepping) {
      EXPECT_FALSE(st);
      EXPECT_EQ(st.message, "no convergence in 100 iterations at node a (device d1)");
      continue;
    }
    ASSERT_TRUE(st) << st.message;
    EXPECT_NEAR(ckt.voltage(a), lo, 1e-6);
    IFvalue v{};
    ASSERT_EQ(ckt.ask_instance(d, "Ia", &v), OK);
    EXPECT_NEAR(v.rValue, (10 - lo) / 1000, 1e-8);
    // The sources are back at full value for what follows.
    spice3host::TranResult res;
    ASSERT_TRUE(ckt.tran(1e-6, 1e-5, 0, false, &res));
    EXPECT_NEAR(res.x.back()[a], lo, 1e-6);
  }
}

TEST(Spice3Host, StampsOfOneLoadAtChosenVoltages) {
  // The device's two branches at V(a) = 3, V(nc) = 1, b grounded: rows a
  // and nc of I(a,nc), rows nc and b of I(nc,b); the ground row is never
  // solved.  Then the AC load: omega times c on the imaginary parts.
  auto p = load("rcta");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int a = ckt.node("a");
  GENmodel* m = ckt.add_model(*p, "m");
  ckt.set_model_param(m, "g", 1e-3);
  GENinstance* x = ckt.add_instance(m, "x", {a, 0});
  ckt.set_instance_param(x, "r", 500.0);
  ckt.set_instance_param(x, "c", 2e-9);
  ASSERT_TRUE(ckt.setup());
  const int nc = ckt.find_node("x#ncNode");
  ASSERT_GT(nc, 0);
  for (int r : {0, a, nc})
    for (int c : {0, a, nc}) EXPECT_TRUE(ckt.has_element(r, c)) << r << "," << c;
  ckt.set_solution(a, 3.0);
  ckt.set_solution(nc, 1.0);
  ASSERT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
  EXPECT_DOUBLE_EQ(ckt.element(a, a), 1 / 500.0);
  EXPECT_DOUBLE_EQ(ckt.element(a, nc), -1 / 500.0);
  EXPECT_DOUBLE_EQ(ckt.element(nc, a), -1 / 500.0);
  EXPECT_DOUBLE_EQ(ckt.element(nc, nc), 1 / 500.0 + 1e-3);
  EXPECT_DOUBLE_EQ(ckt.element(0, nc), -1e-3);
  // Linear branches: the Norton currents are 0.
  EXPECT_NEAR(ckt.rhs(a), 0.0, 1e-18);
  EXPECT_NEAR(ckt.rhs(nc), 0.0, 1e-18);
  IFvalue v{};
  ASSERT_EQ(ckt.ask_instance(x, "Ia", &v), OK);
  EXPECT_DOUBLE_EQ(v.rValue, 2.0 / 500.0);
  ASSERT_EQ(ckt.ask_instance(x, "Vnc", &v), OK);
  EXPECT_EQ(v.rValue, 1.0);
  ASSERT_TRUE(ckt.ac_load_at(1e6));
  EXPECT_DOUBLE_EQ(ckt.element(nc, nc, 1), 1e6 * 2e-9);
  EXPECT_DOUBLE_EQ(ckt.element(0, nc, 1), -1e6 * 2e-9);
  EXPECT_DOUBLE_EQ(ckt.element(a, a, 1), 0.0);
  EXPECT_DOUBLE_EQ(ckt.element(nc, nc), 1 / 500.0 + 1e-3);
}

TEST(Spice3Host, ParameterEdgeCases) {
  auto p = load("rctb");
  ASSERT_TRUE(p);
  Circuit ckt;
  GENmodel* m = ckt.add_model(*p, "m");
  GENinstance* x = ckt.add_instance(m, "x", {ckt.node("a"), 0});
  const SPICEdev& d = p->dev();
  IFvalue v{};
  v.iValue = 7;
  EXPECT_EQ(d.DEVmodParam(101, &v, m), OK);  // the type flag stores nothing
  EXPECT_EQ(d.DEVmodAsk(ckt.ckt(), m, 101, &v), E_BADPARM);
  EXPECT_EQ(d.DEVmodParam(999, &v, m), E_BADPARM);
  EXPECT_EQ(d.DEVmodParam(100, nullptr, m), E_BADPARM);
  EXPECT_EQ(d.DEVparam(999, &v, x, nullptr), E_BADPARM);
  ASSERT_EQ(ckt.set_instance_param(x, "area", 2.5), OK);
  // Asking area without a value hands its address over through VaryPval.
  EXPECT_EQ(d.DEVask(ckt.ckt(), x, 213, nullptr, nullptr), OK);
  ASSERT_NE(p->vary_pval(), nullptr);
  EXPECT_EQ(*p->vary_pval(), 2.5);
  EXPECT_EQ(d.DEVask(ckt.ckt(), x, 223, nullptr, nullptr), E_BADPARM);
  EXPECT_EQ(ckt.set_instance_param(x, "Va", 1.0), E_BADPARM);  // query-only row
  EXPECT_EQ(ckt.set_model_param(m, "nosuch", 1.0), E_BADPARM);
}

TEST(Spice3Host, SetupMakesInternalNodesOnce) {
  auto p = load("rcta");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int a = ckt.node("a");
  ckt.add_vsource("V1", a, 0, dc(1.0));
  GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, 0});
  ASSERT_TRUE(ckt.setup());
  const int nodes = ckt.node_count();
  IFvalue v{};
  ASSERT_EQ(ckt.ask_instance(x, "ncnode", &v), OK);
  const int nc = v.iValue;
  EXPECT_EQ(ckt.node_name(nc), "x#ncNode");
  ckt.add_resistor("R1", a, 0, 1e3);  // forces a new set-up
  ASSERT_TRUE(ckt.setup());
  EXPECT_EQ(ckt.node_count(), nodes);
  ckt.unsetup();
  ASSERT_EQ(ckt.ask_instance(x, "ncnode", &v), OK);
  EXPECT_EQ(v.iValue, 0);
  ASSERT_TRUE(ckt.op());
  ASSERT_EQ(ckt.ask_instance(x, "ncnode", &v), OK);
  EXPECT_EQ(v.iValue, nodes);  // a new node; the deleted one is held at 0
  EXPECT_NEAR(ckt.voltage(v.iValue), 1.0, 1e-6);
}

TEST(Spice3Host, ModelAndInstanceDeletion) {
  auto p = load("rctc");
  ASSERT_TRUE(p);
  auto* mdel = reinterpret_cast<int (*)(GENmodel**, IFuid, GENmodel*)>(p->symbol("RCTCmDelete"));
  auto* del = reinterpret_cast<int (*)(GENmodel*, IFuid, GENinstance**)>(p->symbol("RCTCdelete"));
  ASSERT_TRUE(mdel && del);
  Circuit ckt;
  GENmodel* m1 = ckt.add_model(*p, "m1");
  GENmodel* m2 = ckt.add_model(*p, "m2");
  GENmodel* m3 = ckt.add_model(*p, "m3");
  const int a = ckt.node("a");
  ckt.add_instance(m1, "x1", {a, 0});
  GENinstance* x2 = ckt.add_instance(m2, "x2", {a, 0});
  GENinstance* x3 = ckt.add_instance(m2, "x3", {a, 0});
  GENmodel** head = ckt.model_list(*p);
  ASSERT_EQ(*head, m1);
  EXPECT_EQ(mdel(head, nullptr, nullptr), E_NOMOD);
  EXPECT_EQ(mdel(head, m1->GENmodName, nullptr), OK);  // the first, by name
  ASSERT_EQ(*head, m2);
  EXPECT_EQ(m2->GENnextModel, m3);
  GENinstance* target = x2;
  EXPECT_EQ(del(*head, nullptr, &target), OK);  // by address
  EXPECT_EQ(m2->GENinstances, x3);
  EXPECT_EQ(del(*head, x3->GENname, nullptr), OK);  // by name
  EXPECT_EQ(m2->GENinstances, nullptr);
  EXPECT_EQ(del(*head, nullptr, nullptr), E_NODEV);
  EXPECT_EQ(mdel(head, nullptr, m3), OK);  // the last
  EXPECT_EQ(m2->GENnextModel, nullptr);
}

TEST(Spice3Host, UnsupportedAnalysesAndDebugTrace) {
  auto p = load("rcta");
  ASSERT_TRUE(p);
  testsupport::TempDir tmp;
  FILE* err = std::fopen(tmp.file("err").c_str(), "w+");
  FILE* dbg = std::fopen(tmp.file("dbg").c_str(), "w+");
  ASSERT_TRUE(err && dbg);
  p->set_streams(err, dbg, 1);
  auto* noise = reinterpret_cast<int (*)(int, int, GENmodel*, CKTcircuit*, Ndata*, double*)>(
      p->symbol("RCTAnoise"));
  auto* disto = reinterpret_cast<int (*)(int, GENmodel*, CKTcircuit*)>(p->symbol("RCTAdisto"));
  Circuit ckt;
  GENmodel* m = ckt.add_model(*p, "m");
  GENinstance* x = ckt.add_instance(m, "x", {ckt.node("a"), 0});
  EXPECT_EQ(noise(0, 0, m, ckt.ckt(), nullptr, nullptr), E_UNSUPP);
  EXPECT_EQ(disto(D_SETUP, m, ckt.ckt()), E_UNSUPP);
  EXPECT_EQ(disto(2, m, ckt.ckt()), E_BADPARM);
  IFvalue v{};
  EXPECT_EQ(ckt.ask_instance(x, "r", &v), OK);
  std::fflush(err);
  std::fflush(dbg);
  p->set_streams(stderr, stderr, 0);
  std::fclose(err);
  std::fclose(dbg);
  EXPECT_EQ(testsupport::read_file(tmp.file("err")),
            "Error !!! NOISE  Analysis not yet implemented for BJT RCTA model .\n"
            "Error !!! Distorsion Analysis not yet implemented for RCTA model .\n");
  EXPECT_NE(testsupport::read_file(tmp.file("dbg")).find(" Debug : RCTAask : which :110 "),
            std::string::npos);
}

TEST(Spice3Host, LoadFailuresAreReported) {
  std::string err;
  EXPECT_FALSE(Plugin::load("/nonexistent/libnothing.so", "", &err));
  EXPECT_NE(err.find("cannot load"), std::string::npos);
  // A library that is no device plug-in of the asked name.
  EXPECT_FALSE(Plugin::load(plugin_path("rcta"), "WRONG", &err));
  EXPECT_NE(err.find("WRONGpTable"), std::string::npos);
}

// ---- analyses against closed forms ----

constexpr double kR = 1000.0, kC = 1e-9, kTau = kR * kC, kTd = 1e-6;

// Step response of the device's r and c behind a 1 V pulse at 1 us.
double step_response(double t) {
  // The pulse rises linearly over 1 ns; the response of a ramp of width tr.
  const double tr = 1e-9;
  if (t <= kTd) return 0.0;
  const double s = t - kTd;
  if (s <= tr) return (s - kTau * (1 - std::exp(-s / kTau))) / tr;
  return 1.0 - kTau * (std::exp(-(s - tr) / kTau) - std::exp(-s / kTau)) / tr;
}

struct RcCircuit {
  Circuit ckt;
  GENinstance* x = nullptr;
  int in = 0, nc = 0;
  RcCircuit(Plugin& p, spice3host::Method method)
      : ckt([&] {
          spice3host::Options o;
          o.method = method;
          return o;
        }()) {
    in = ckt.node("in");
    Source s;
    s.kind = Source::Kind::kPulse;
    s.args = {0, 1, kTd, 1e-9, 1e-9, 1, 2};
    s.ac_mag = 1.0;
    ckt.add_vsource("V1", in, 0, s);
    x = ckt.add_instance(ckt.add_model(p, "m"), "x", {in, 0});
    ckt.set_instance_param(x, "r", kR);
    ckt.set_instance_param(x, "c", kC);
    EXPECT_TRUE(ckt.setup());
    IFvalue v{};
    ckt.ask_instance(x, "ncnode", &v);
    nc = v.iValue;
  }
};

TEST(Spice3Host, TransientStepResponse) {
  auto p = load("rcta");
  ASSERT_TRUE(p);
  for (auto method : {spice3host::Method::kTrapezoid, spice3host::Method::kBackwardEuler}) {
    RcCircuit rc(*p, method);
    spice3host::TranResult res;
    double max_iq = 0;
    ASSERT_TRUE(rc.ckt.tran(10e-9, 6e-6, 0, false, &res, [&](double) {
      IFvalue v{};
      rc.ckt.ask_instance(rc.x, "Iq_nc_b", &v);
      max_iq = std::max(max_iq, v.rValue);
    }));
    const double tol = method == spice3host::Method::kTrapezoid ? 2e-3 : 1e-2;
    for (double t : {0.5e-6, 1.2e-6, 1.5e-6, 2e-6, 3e-6, 4e-6, 6e-6})
      EXPECT_NEAR(res.at(rc.nc, t), step_response(t), tol) << "t=" << t;
    // The charge current peaks near 1 V / r just after the step.
    EXPECT_NEAR(max_iq, 1.0 / kR, 0.05 / kR);
    EXPECT_NEAR(res.time.back(), 6e-6, 1e-15);
  }
}

TEST(Spice3Host, TransientWithInitialConditions) {
  // No operating point: node a starts at 2 V and discharges through r.
  auto p = load("rctb");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int a = ckt.node("a");
  GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, 0});
  ckt.set_instance_param(x, "r", kR);
  ckt.set_instance_param(x, "c", kC);
  ckt.add_capacitor("C1", a, 0, kC);  // a second capacitor, native
  ckt.set_initial_condition(a, 2.0);
  spice3host::TranResult res;
  ASSERT_TRUE(ckt.tran(10e-9, 5e-6, 0, true, &res));
  IFvalue v{};
  ASSERT_EQ(ckt.ask_instance(x, "icva", &v), OK);
  EXPECT_EQ(v.rValue, 2.0);  // taken from the initial conditions
  ASSERT_EQ(ckt.ask_instance(x, "ncnode", &v), OK);
  const int nc = v.iValue;
  // C1 at a, c at nc (starting at 0) through r: two poles.
  // Closed form: the state matrix [[-1/RC, 1/RC], [1/RC, -1/RC]] (c = C1).
  for (double t : {0.5e-6, 1e-6, 2e-6, 4e-6}) {
    const double sum = 2.0;  // va + vnc is conserved
    const double diff = 2.0 * std::exp(-2 * t / kTau);
    EXPECT_NEAR(res.at(a, t), (sum + diff) / 2, 2e-3) << t;
    EXPECT_NEAR(res.at(nc, t), (sum - diff) / 2, 2e-3) << t;
  }
}

TEST(Spice3Host, AcResponse) {
  auto p = load("rctc");
  ASSERT_TRUE(p);
  RcCircuit rc(*p, spice3host::Method::kTrapezoid);
  spice3host::AcResult res;
  std::vector<std::complex<double>> ia;
  ASSERT_TRUE(rc.ckt.ac(Circuit::Sweep::kDec, 5, 1e3, 1e7, &res, [&](double) {
    IFvalue v{};
    rc.ckt.ask_instance(rc.x, "Ia", &v);
    ia.emplace_back(v.cValue.real, v.cValue.imag);
  }));
  ASSERT_EQ(res.freq.size(), 21u);
  for (std::size_t i = 0; i < res.freq.size(); ++i) {
    const double w = 2 * std::numbers::pi * res.freq[i];
    const std::complex<double> jwc(0, w * kC);
    const std::complex<double> y = 1.0 / (kR + 1.0 / (jwc + 1e-12));
    const std::complex<double> h = (1.0 / (jwc + 1e-12)) * y;
    EXPECT_LT(std::abs(res.x[i][rc.nc] - h), 1e-9 * std::abs(h) + 1e-12) << res.freq[i];
    EXPECT_LT(std::abs(ia[i] - y), 1e-9 * std::abs(y)) << res.freq[i];
  }
  // Outside the AC analysis the port current is the real one again.
  IFvalue v{};
  ASSERT_EQ(rc.ckt.ask_instance(rc.x, "Qa", &v), OK);
  EXPECT_EQ(v.rValue, 0.0);
}

TEST(Spice3Host, TruncationErrorLimitsTheStep) {
  // tstep and the default largest step (tstop/50 = 2 us) are both longer
  // than the time constant: only the devices' truncation error keeps the
  // edge accurate.
  auto p = load("rcta");
  ASSERT_TRUE(p);
  for (auto method : {spice3host::Method::kTrapezoid, spice3host::Method::kBackwardEuler}) {
    spice3host::Options o;
    o.method = method;
    Circuit ckt(o);
    const int in = ckt.node("in");
    Source s;
    s.kind = Source::Kind::kPulse;
    s.args = {0, 1, 10e-6, 1e-9, 1e-9, 1, 2};
    ckt.add_vsource("V1", in, 0, s);
    GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {in, 0});
    ckt.set_instance_param(x, "r", kR);
    ckt.set_instance_param(x, "c", kC);
    spice3host::TranResult res;
    ASSERT_TRUE(ckt.tran(10e-6, 100e-6, 0, false, &res));
    IFvalue v{};
    ckt.ask_instance(x, "ncnode", &v);
    // At every computed point (ngspice, same circuit, is off by 1.1e-2 at
    // worst with the trapezoid).
    const double tol = method == spice3host::Method::kTrapezoid ? 5e-3 : 2e-2;
    for (std::size_t i = 0; i < res.time.size(); ++i) {
      const double t = res.time[i];
      const double exact =
          t <= 10e-6 + 1e-9 ? res.x[i][v.iValue] : 1 - std::exp(-(t - 10.0005e-6) / kTau);
      EXPECT_NEAR(res.x[i][v.iValue], exact, tol) << t;
    }
    // The largest step allowed is 2 us; near the edge the steps are far shorter.
    const auto near_edge = std::count_if(res.time.begin(), res.time.end(),
                                         [](double t) { return t > 10e-6 && t < 12e-6; });
    EXPECT_GT(near_edge, 10);
  }
}

TEST(Spice3Host, CommandLineRunner) {
  testsupport::TempDir tmp;
  const std::string lib = plugin_path("rctb");
  testsupport::write_file(tmp.file("rc.cir"),
                          "divider through a test plug-in\n"
                          ".load " +
                              lib +
                              "\n"
                              ".model m rctb g=1m\n"
                              "V1 in 0 DC 2 AC 1\n"
                              "R1 in a 1k\n"
                              "N1 a 0 m r=1k c=1n\n"
                              ".print V(a) V(N1#ncNode) @N1[Ia] @N1[anode] @N1[ncnode]\n"
                              ".op\n"
                              ".ac lin 1 1meg 1meg\n"
                              ".end\n");
  auto r = testsupport::run({SPICEHOST_PROGRAM, tmp.file("rc.cir")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Node voltages, a real instance parameter and integer ones: the numbers
  // of the instance's nodes (in is 1, V1's branch 2, a 3, the internal 4).
  for (const char* line :
       {"V(a)                 = 1.33333333\n", "V(N1#ncNode)         = 0.666666667\n",
        "N1[Ia]               = 0.000666666667\n", "N1[anode]            = 3\n",
        "N1[ncnode]           = 4\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  // In the AC table an integer is a real part with no imaginary part.
  const auto ac = r.out.find("AC\nfrequency");
  ASSERT_NE(ac, std::string::npos) << r.out;
  const auto first = r.out.find('\n', ac + 3) + 1;  // the row after the heads
  std::istringstream values(r.out.substr(first, r.out.find('\n', first) - first));
  std::vector<double> ac_row;
  for (double v; values >> v;) ac_row.push_back(v);
  ASSERT_EQ(ac_row.size(), 11u) << r.out;
  EXPECT_EQ(ac_row[7], 3.0);
  EXPECT_EQ(ac_row[8], 0.0);
  EXPECT_EQ(ac_row[9], 4.0);
  EXPECT_EQ(ac_row[10], 0.0);
  // Errors name the line and end with status 1.
  testsupport::write_file(tmp.file("bad.cir"),
                          "bad\n"
                          ".load " +
                              lib +
                              "\n"
                              "N1 a 0 nosuchmodel\n");
  r = testsupport::run({SPICEHOST_PROGRAM, tmp.file("bad.cir")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "spicehost: line 3: no known model on the instance line\n");
  testsupport::write_file(tmp.file("nolib.cir"), "t\n.load " + tmp.file("none.so") + "\n");
  r = testsupport::run({SPICEHOST_PROGRAM, tmp.file("nolib.cir")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("spicehost: line 2: cannot load"), std::string::npos) << r.err;
}

// A .dc sweep gives its source back its own value: the analyses after it
// run at the netlist's bias, not at the sweep's last point.
TEST(Spice3Host, AnalysesAfterADcSweepSeeTheSourcesOwnValue) {
  testsupport::TempDir tmp;
  testsupport::write_file(tmp.file("sweep.cir"),
                          "sweep then op\n"
                          "V1 in 0 DC 2 AC 1\n"
                          "R1 in out 1k\n"
                          "R2 out 0 1k\n"
                          "I1 0 out DC 1m\n"
                          ".print V(out)\n"
                          ".op\n"
                          ".dc I1 0 3m 1m\n"
                          ".dc V1 0 4 2\n"
                          ".op\n"
                          ".end\n");
  const auto r = testsupport::run({SPICEHOST_PROGRAM, tmp.file("sweep.cir")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string op = "Operating point\nV(out)               = 1.5\n";
  const auto first = r.out.find(op);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(op, first + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3.000000000e-03  2.500000000e+00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4.000000000e+00  2.500000000e+00"), std::string::npos) << r.out;
}

// Inputs that once crashed, hung or ran without end: each is a clear error
// with status 1, in bounded time.
TEST(Spice3Host, HostileNetlistsEndWithAMessage) {
  testsupport::TempDir tmp;
  struct Case {
    const char* name;
    const char* netlist;
    const char* message;  // part of the error
  };
  const Case cases[] = {
      {"commas", "t\n,\n", "spicehost: line 2: no element or control on the line\n"},
      {"pulse", "t\nV1 a 0 PULSE(0 1 -1 0 0 0 1e-20)\nR1 a 0 1k\n.tran 1u 1m\n",
       "spicehost: .tran: V1: PULSE period 1e-20 is below the smallest time step 1e-15\n"},
      {"ac-billions", "t\nV1 a 0 AC 1\nR1 a 0 1k\n.ac dec 3000000000 1 10\n",
       "spicehost: line 4: .ac points must be a whole number from 1 to 1000000: 3000000000\n"},
      {"ac-past-int", "t\nV1 a 0 AC 1\nR1 a 0 1k\n.ac lin 1e300 1 10\n",
       ".ac points must be a whole number from 1 to 1000000"},
      {"ac-many-decades", "t\nV1 a 0 AC 1\nR1 a 0 1k\n.ac dec 1000000 1 1e12\n",
       "spicehost: .ac: AC sweep of 12000000 frequencies exceeds the limit of 1000000\n"},
      {"dc-many", "t\nV1 a 0 1\nR1 a 0 1k\n.dc V1 0 1 1e-12\n",
       "spicehost: line 4: .dc sweep of 1000000000001 points exceeds the limit of 1000000\n"},
      {"dc-backwards", "t\nV1 a 0 1\nR1 a 0 1k\n.dc V1 0 1 -1\n",
       "spicehost: line 4: .dc step must lead from start to stop\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = tmp.file(std::string(c.name) + ".cir");
    testsupport::write_file(file, c.netlist);
    testsupport::RunOptions o;
    o.timeout_seconds = 30;
    const auto r = testsupport::run({SPICEHOST_PROGRAM, file}, o);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A plug-in named without a directory, or by a relative path, is the file
// beside the netlist; the system's library path is never searched, and what
// is not a device plug-in is refused before it is run.
TEST(Spice3Host, PluginFilesAreFoundBesideTheNetlist) {
  testsupport::TempDir tmp;
  const std::string dir = tmp.file("nets");
  ASSERT_EQ(testsupport::run({"mkdir", "-p", dir + "/lib"}).exit_code, 0);
  ASSERT_EQ(testsupport::run({"cp", plugin_path("rctb"), dir + "/lib/librctb.so"}).exit_code, 0);
  ASSERT_EQ(testsupport::run({"cp", plugin_path("rctb"), dir + "/librctb.so"}).exit_code, 0);
  const std::string body =
      ".model m rctb g=1m\n"
      "V1 in 0 DC 2\n"
      "R1 in a 1k\n"
      "N1 a 0 m r=1k c=1n\n"
      ".print V(a)\n"
      ".op\n";
  testsupport::RunOptions elsewhere;
  elsewhere.cwd = tmp.path();
  for (const char* name : {"librctb.so", "lib/librctb.so", "./lib/../librctb.so"}) {
    SCOPED_TRACE(name);
    testsupport::write_file(dir + "/ok.cir", std::string("t\n.load ") + name + "\n" + body);
    const auto r = testsupport::run({SPICEHOST_PROGRAM, dir + "/ok.cir"}, elsewhere);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("V(a)                 = 1.33333333\n"), std::string::npos) << r.out;
  }
  testsupport::write_file(dir + "/text.so", "not a library\n");
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  };
  testsupport::write_file(dir + "/libc.cir", "t\n.load libc.so.6\n");
  testsupport::write_file(dir + "/text.cir", "t\n.load text.so\n");
  testsupport::write_file(dir + "/dir.cir", "t\n.load lib\n");
  const Case cases[] = {
      {{SPICEHOST_PROGRAM, dir + "/libc.cir"},
       "spicehost: line 2: cannot load " + dir + "/libc.so.6: No such file or directory\n"},
      {{SPICEHOST_PROGRAM, dir + "/text.cir"},
       "spicehost: line 2: cannot load " + dir +
           "/text.so: not a device plug-in (no shared library)\n"},
      {{SPICEHOST_PROGRAM, dir + "/dir.cir"},
       "spicehost: line 2: cannot load " + dir + "/lib: not a regular file\n"},
      {{SPICEHOST_PROGRAM, "--tables", "libc.so.6"},
       "spicehost: cannot load ./libc.so.6: No such file or directory\n"},
      {{SPICEHOST_PROGRAM, "--tables", "/usr/lib/x86_64-linux-gnu/libm.so.6"},
       "spicehost: M: no MpTable exported; not a device plug-in of that name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    const auto r = testsupport::run(c.argv, elsewhere);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
}

// ---- against ngspice ----

// Sources that switch at one instant give one breakpoint: two pulses whose
// edges meet run through like ngspice's, and a pulse without rise or fall
// time runs to its end, where the step after such a breakpoint once came
// out nil.
TEST(Spice3Host, PulsesSwitchingTogetherRunLikeNgspice) {
  testsupport::TempDir tmp;
  const std::string circuit =
      "V1 in 0 PULSE(0 1 1n 1n 1n 5n 20n)\n"
      "V2 in2 0 PULSE(0 1 2n 1n 1n 5n 20n)\n"
      "R1 in out 1k\n"
      "C1 out 0 1p\n"
      "R2 in2 out2 1k\n"
      "C2 out2 0 1p\n";
  testsupport::write_file(tmp.file("ng.cir"),
                          "pulses\n" + circuit + ".control\ntran 0.01n 12n\nwrdata " +
                              tmp.file("ng.txt") + " v(out) v(out2)\n.endc\n.end\n");
  const auto ng = testsupport::run({"ngspice", "-b", tmp.file("ng.cir")});
  const auto rows = ngspice_reference::read_rows(tmp.file("ng.txt"));
  ASSERT_GT(rows.size(), 100u) << ng.out << ng.err;
  testsupport::write_file(tmp.file("ours.cir"),
                          "pulses\n" + circuit + ".print V(out) V(out2)\n.tran 0.1n 12n\n.end\n");
  const auto r = testsupport::run({SPICEHOST_PROGRAM, tmp.file("ours.cir")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // Transient
  std::getline(lines, line);  // heads
  int points = 0;
  double worst = 0;
  for (double t, out, out2; lines >> t >> out >> out2; ++points) {
    // ngspice's solution between its time points (10 ps apart) at t.
    const auto at = std::lower_bound(rows.begin(), rows.end(), t,
                                     [](const auto& row, double v) { return row[0] < v; });
    ASSERT_NE(at, rows.end());
    const auto& b = *at;
    const auto& a = at == rows.begin() ? b : *(at - 1);
    const double w = b[0] > a[0] ? (t - a[0]) / (b[0] - a[0]) : 1.0;
    worst = std::max({worst, std::fabs(a[1] + w * (b[1] - a[1]) - out),
                      std::fabs(a[3] + w * (b[3] - a[3]) - out2)});
  }
  EXPECT_GT(points, 100);
  EXPECT_LT(worst, 1e-3);
  // A pulse without rise or fall time (which ngspice gives one of tstep).
  testsupport::write_file(tmp.file("steps.cir"),
                          "steps\nV1 in 0 PULSE(0 1 1n 0 0 5n 20n)\nR1 in out 1k\nC1 out 0 1p\n"
                          ".print V(out)\n.tran 0.1n 12n\n.end\n");
  const auto steps = testsupport::run({SPICEHOST_PROGRAM, tmp.file("steps.cir")});
  EXPECT_EQ(steps.exit_code, 0) << steps.err;
  EXPECT_NE(steps.out.find("\n1.200000000e-08 "), std::string::npos) << steps.out;
}

TEST(Spice3Host, AgreesWithNgspice) {
  testsupport::TempDir tmp;
  const auto ref = ngspice_reference::rc_circuit(tmp);
  const auto& r = ref.run;
  const auto& tran = ref.tran;
  const auto& ac = ref.ac;
  ASSERT_GT(tran.size(), 100u) << r.out << r.err;
  ASSERT_EQ(ac.size(), 21u) << r.out << r.err;

  auto p = load("rcta");
  ASSERT_TRUE(p);
  RcCircuit rc(*p, spice3host::Method::kTrapezoid);
  spice3host::TranResult tres;
  ASSERT_TRUE(rc.ckt.tran(10e-9, 6e-6, 0, false, &tres));
  // Transient: within 0.1 mV of a 1 V step at every ngspice time point.
  double worst = 0;
  for (const auto& row : tran) worst = std::max(worst, std::fabs(tres.at(rc.nc, row[0]) - row[1]));
  EXPECT_LT(worst, 1e-4);
  // AC: the same frequencies, within 1e-6 of the response.
  spice3host::AcResult ares;
  ASSERT_TRUE(rc.ckt.ac(Circuit::Sweep::kDec, 5, 1e3, 1e7, &ares));
  ASSERT_EQ(ares.freq.size(), ac.size());
  for (std::size_t i = 0; i < ac.size(); ++i) {
    EXPECT_NEAR(ares.freq[i], ac[i][0], 1e-6 * ac[i][0]);
    const std::complex<double> ng(ac[i][1], ac[i][2]);
    EXPECT_LT(std::abs(ares.x[i][rc.nc] - ng), 1e-6) << ac[i][0];
  }
}

}  // namespace
