// The example plug-ins lanvo, wesk, pelmor and quelmor (built from their
// Verilog-A sources by the compiler) and the compiler's own example models
// in the host: their tables against the contract's tables, the models'
// equations at DC, LANVO in transient and AC against ngspice running the
// same R-C circuit of native elements, and the generated entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
  const std::string dir = lc == "diode" || lc == "bjt" || lc == "vtstrobe" ? "tests" : lc;
  return std::string(DEVICE_MODELS_BUILD_DIR) + "/" + dir + "/lib" + lc + ".so";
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

double ask(Circuit& ckt, GENinstance* inst, const std::string& key) {
  IFvalue v{};
  EXPECT_EQ(ckt.ask_instance(inst, key, &v), OK) << key;
  return v.rValue;
}

int ask_node(Circuit& ckt, GENinstance* inst, const std::string& key) {
  IFvalue v{};
  EXPECT_EQ(ckt.ask_instance(inst, key, &v), OK) << key;
  return v.iValue;
}

// ---- device and parameter tables ----

struct TableCase {
  const char* lc;
  Binding binding;
  bool exports_table;
};

class Tables : public ::testing::TestWithParam<TableCase> {};

// The host's dump of each plug-in (spicehost --tables) against the tables
// written from the contract: ids, keywords, types, descriptions and row
// counts, the device's public part and the entry points it fills.
TEST_P(Tables, MatchTheContract) {
  const TableCase c = GetParam();
  auto r = testsupport::run({SPICEHOST_PROGRAM, "--tables", plugin_path(c.lc)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string dump;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("sizes ", 0) != 0) dump += line + "\n";
  EXPECT_EQ(dump, testsupport::read_file(std::string(TABLES_DIR) + "/" + c.lc + ".txt"));
  auto p = load(c.lc);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->binding(), c.binding) << spice3host::binding_name(p->binding());
  EXPECT_EQ(p->exports_device_table(), c.exports_table);
}

INSTANTIATE_TEST_SUITE_P(Examples, Tables,
                         ::testing::Values(TableCase{"lanvo", Binding::kByName, true},
                                           TableCase{"wesk", Binding::kPluginPointers, true},
                                           TableCase{"pelmor", Binding::kMixed, false},
                                           TableCase{"quelmor", Binding::kMixed, false},
                                           TableCase{"harvit1", Binding::kPluginPointers, true},
                                           TableCase{"brelux", Binding::kMixed, false}),
                         [](const auto& info) { return std::string(info.param.lc); });

// ---- LANVO ----

struct LanvoDc {
  double v, r, area, vc1;
};

// A DC operating point gives I(a) = A V / (rx + 1e12), rx = r (1 + vc1 V);
// the charge current is 0 outside transient analysis, the port charge Qb is
// -q_nc_b and Qa stays 0; the asked voltages are those of the solution.
TEST(Lanvo, DcCurrentChargesAndVoltages) {
  auto p = load("lanvo");
  ASSERT_TRUE(p);
  for (const LanvoDc c :
       {LanvoDc{1, 1000, 1, 0}, LanvoDc{-3, 1e12, 2, 0.5}, LanvoDc{2, 5e11, 3, 0}}) {
    Circuit ckt;
    const int a = ckt.node("a"), b = ckt.node("b");
    ckt.add_vsource("V1", a, 0, dc(c.v));
    ckt.add_vsource("V2", b, 0, dc(0.0));
    GENmodel* m = ckt.add_model(*p, "m");
    ASSERT_EQ(ckt.set_model_param(m, "vc1", c.vc1), OK);
    GENinstance* x = ckt.add_instance(m, "x", {a, b});
    ASSERT_EQ(ckt.set_instance_param(x, "r", c.r), OK);
    ASSERT_EQ(ckt.set_instance_param(x, "area", c.area), OK);
    std::vector<double> sol;
    ASSERT_TRUE(ckt.op(&sol));
    const double rx = c.r * (1 + c.vc1 * c.v);
    const double expect = c.area * c.v / (rx + 1e12);
    EXPECT_NEAR(ask(ckt, x, "Ia"), expect, 1e-6 * std::fabs(expect)) << c.r;
    EXPECT_NEAR(ask(ckt, x, "Ib"), -expect, 1e-6 * std::fabs(expect)) << c.r;
    const int nc = ask_node(ckt, x, "ncnode");
    EXPECT_EQ(ckt.node_name(nc), "x#ncNode");
    EXPECT_EQ(ask(ckt, x, "Iq_nc_b"), 0.0);
    EXPECT_EQ(ckt.ckt()->CKTstate0[x->GENstate + 4], 0.0);
    EXPECT_EQ(ask(ckt, x, "Qa"), 0.0);
    const double q = ask(ckt, x, "q_nc_b");
    EXPECT_NEAR(q, c.area * 1e-12 * ckt.voltage(nc), 1e-24);
    EXPECT_EQ(ask(ckt, x, "Qb"), -q);
    EXPECT_EQ(ask(ckt, x, "Va"), ckt.voltage(a));
    EXPECT_EQ(ask(ckt, x, "Vb"), ckt.voltage(b));
    EXPECT_EQ(ask(ckt, x, "Vnc"), ckt.voltage(nc));
  }
}

// LANVO with vc1 = vc2 = 0 between "in" and ground is R1 from in to nc and
// C1 with a 1e12 ohm leak from nc to ground.  Tolerances: the transient
// within 0.1 mV of a 1 V step at every ngspice time point, the AC node
// voltage and port current within 1e-6 of the response.
TEST(Lanvo, TransientAndAcAgreeWithNgspice) {
  constexpr double kR = 1e3, kC = 1e-9;
  testsupport::TempDir tmp;
  const auto ref = ngspice_reference::rc_circuit(tmp);
  const auto& r = ref.run;
  const auto& tran = ref.tran;
  const auto& ac = ref.ac;
  ASSERT_GT(tran.size(), 100u) << r.out << r.err;
  ASSERT_EQ(ac.size(), 21u) << r.out << r.err;

  auto p = load("lanvo");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int in = ckt.node("in");
  Source s;
  s.kind = Source::Kind::kPulse;
  s.args = {0, 1, 1e-6, 1e-9, 1e-9, 1, 2};
  s.ac_mag = 1.0;
  ckt.add_vsource("V1", in, 0, s);
  GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {in, 0});
  ASSERT_EQ(ckt.set_instance_param(x, "r", kR), OK);
  ASSERT_EQ(ckt.set_instance_param(x, "c", kC), OK);
  ASSERT_TRUE(ckt.setup());
  const int nc = ask_node(ckt, x, "ncnode");

  spice3host::TranResult tres;
  double charge_current = 0;
  ASSERT_TRUE(ckt.tran(10e-9, 6e-6, 0, false, &tres, [&](double) {
    charge_current = std::max(charge_current, std::fabs(ask(ckt, x, "Iq_nc_b")));
  }));
  double worst = 0;
  for (const auto& row : tran) worst = std::max(worst, std::fabs(tres.at(nc, row[0]) - row[1]));
  EXPECT_LT(worst, 1e-4);
  EXPECT_GT(charge_current, 1e-4);  // the capacitor charges through 1k from a 1 V step

  std::vector<std::complex<double>> ia, qb;
  spice3host::AcResult ares;
  ASSERT_TRUE(ckt.ac(Circuit::Sweep::kDec, 5, 1e3, 1e7, &ares, [&](double) {
    IFvalue v{};
    EXPECT_EQ(ckt.ask_instance(x, "Ia", &v), OK);
    ia.emplace_back(v.cValue.real, v.cValue.imag);
    qb.emplace_back(ask(ckt, x, "Qb"), 0.0);
  }));
  ASSERT_EQ(ares.freq.size(), ac.size());
  ASSERT_EQ(ia.size(), ac.size());
  for (std::size_t i = 0; i < ac.size(); ++i) {
    EXPECT_NEAR(ares.freq[i], ac[i][0], 1e-6 * ac[i][0]);
    const std::complex<double> vnc(ac[i][1], ac[i][2]);
    EXPECT_LT(std::abs(ares.x[i][nc] - vnc), 1e-6) << ac[i][0];
    // ngspice's source current flows into its + node: the device's current
    // into port a is its negative.
    const std::complex<double> isrc(ac[i][4], ac[i][5]);
    EXPECT_LT(std::abs(ia[i] + isrc), 1e-6 * std::abs(isrc)) << ac[i][0];
    EXPECT_EQ(qb[i], 0.0);  // no port charge in an AC analysis
  }
}

// ---- WESK ----

// With d and g carrying no current, vbr is driven to sval through A siemens
// to ground: with a load R the node settles at A sval / (A + 1/R).
TEST(Wesk, DrivesVbrToSval) {
  auto p = load("wesk");
  ASSERT_TRUE(p);
  struct Case {
    double area, sval, load;  // load 0: none
  };
  for (const Case c : {Case{1, 1.0, 0}, Case{2, 2.5, 1.0}, Case{0.5, -4, 10}}) {
    Circuit ckt;
    const int d = ckt.node("d"), g = ckt.node("g"), vbr = ckt.node("vbr");
    ckt.add_vsource("V1", d, 0, dc(1.0));
    if (c.load > 0) ckt.add_resistor("RL", vbr, 0, c.load);
    GENmodel* m = ckt.add_model(*p, "m");
    ASSERT_EQ(ckt.set_model_param(m, "sval", c.sval), OK);
    GENinstance* x = ckt.add_instance(m, "x", {d, g, vbr});
    ASSERT_EQ(ckt.set_instance_param(x, "area", c.area), OK);
    ASSERT_TRUE(ckt.op());
    const double expect = c.load > 0 ? c.area * c.sval / (c.area + 1 / c.load) : c.sval;
    EXPECT_NEAR(ckt.voltage(vbr), expect, 1e-9) << c.area;
    EXPECT_EQ(ask(ckt, x, "Id"), 0.0);
    EXPECT_EQ(ask(ckt, x, "Ig"), 0.0);
    EXPECT_NEAR(ckt.voltage(g), 1.0, 1e-9);
    EXPECT_NEAR(ask(ckt, x, "I_vbr_gnd_D_vbr"), c.area, 1e-12);
  }
}

// ---- PELMOR ----

// In DC the voltage branch holds a and b together and passes whatever
// current the circuit asks; in transient V(a,b) = A dq/dt with
// q = 1e-9 (1 + V(c) - V(b)).
TEST(Pelmor, HoldsAAndBTogetherInDcAndFollowsTheCharge) {
  auto p = load("pelmor");
  ASSERT_TRUE(p);
  {
    Circuit ckt;
    const int a = ckt.node("a"), b = ckt.node("b"), c = ckt.node("c");
    ckt.add_vsource("V1", a, 0, dc(3.0));
    ckt.add_resistor("R1", b, 0, 1e3);
    ckt.add_vsource("V2", c, 0, dc(1.0));
    GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, b, c});
    ASSERT_TRUE(ckt.op());
    EXPECT_NEAR(ckt.voltage(b), 3.0, 1e-9);
    EXPECT_NEAR(ask(ckt, x, "Ia"), 3e-3, 1e-12);
    EXPECT_NEAR(ask(ckt, x, "Ib"), -3e-3, 1e-12);
    EXPECT_EQ(ask(ckt, x, "Iqv_a_b"), 0.0);
    const int br = ckt.find_node("x#br_a_bNode");
    ASSERT_GT(br, 0);
    EXPECT_NEAR(ckt.voltage(br), 3e-3, 1e-12);  // the branch current, into a
  }
  {
    // c ramps at 1 V/us from 0 to 1 us: V(a) = 1e-9 x 1e6 = 1 mV there.
    // The port currents are the branch's own current, the 1 uA that R1
    // draws from a: the charge's time derivative is a voltage, part of the
    // branch equation only.
    Circuit ckt;
    const int a = ckt.node("a"), c = ckt.node("c");
    ckt.add_resistor("R1", a, 0, 1e3);
    Source ramp;
    ramp.kind = Source::Kind::kPulse;
    ramp.args = {0, 1, 0, 1e-6, 1e-6, 1e-6, 10e-6};
    ckt.add_vsource("V2", c, 0, ramp);
    GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, 0, c});
    spice3host::TranResult tres;
    double worst_ia = 0, worst_ib = 0, ramp_ia = 0;
    int points = 0;
    ASSERT_TRUE(ckt.tran(10e-9, 2.5e-6, 0, false, &tres, [&](double t) {
      const double ia = ask(ckt, x, "Ia"), ib = ask(ckt, x, "Ib");
      const double flows = -ckt.voltage(a) / 1e3;  // into port a
      worst_ia = std::max(worst_ia, std::fabs(ia - flows));
      worst_ib = std::max(worst_ib, std::fabs(ib + flows));
      if (t > 0.1e-6 && t < 0.9e-6) {
        ramp_ia = ia;
        ++points;
      }
    }));
    EXPECT_NEAR(tres.at(a, 0.5e-6), 1e-3, 1e-5);
    EXPECT_NEAR(tres.at(a, 1.5e-6), 0.0, 1e-5);  // flat top
    EXPECT_GT(points, 0);
    EXPECT_NEAR(ramp_ia, -1e-6, 1e-9);
    EXPECT_LT(worst_ia, 1e-12);
    EXPECT_LT(worst_ib, 1e-12);
  }
  {
    // Small signal: V(a) = j w 1e-9 V(c); the port current is the branch's
    // own unknown, -V(a)/R into a.
    Circuit ckt;
    const int a = ckt.node("a"), c = ckt.node("c");
    ckt.add_resistor("R1", a, 0, 1e3);
    Source s;
    s.ac_mag = 1.0;
    ckt.add_vsource("V2", c, 0, s);
    GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, 0, c});
    std::complex<double> ia;
    spice3host::AcResult ares;
    ASSERT_TRUE(ckt.ac(Circuit::Sweep::kLin, 1, 1e6, 1e6, &ares, [&](double) {
      IFvalue v{};
      EXPECT_EQ(ckt.ask_instance(x, "Ia", &v), OK);
      ia = {v.cValue.real, v.cValue.imag};
    }));
    const std::complex<double> va(0.0, 2 * M_PI * 1e6 * 1e-9);
    EXPECT_LT(std::abs(ares.x[0][a] - va), 1e-9);
    EXPECT_LT(std::abs(ia + va / 1e3), 1e-12);
  }
}

// ---- QUELMOR ----

// V(a) = 2 V(b) + 3 and V(b) - V(a) = V(a) + V(b) - 2 give V(a) = 1 and
// V(b) = -1 whatever loads the ports; the internal node c takes part in no
// contribution, so its matrix row and column stay empty and it stays at 0.
TEST(Quelmor, AnalyticSolutionAndUnstampedNodeC) {
  auto p = load("quelmor");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int a = ckt.node("a"), b = ckt.node("b");
  ckt.add_resistor("R1", a, 0, 1e3);
  ckt.add_resistor("R2", b, 0, 2e3);
  GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, b});
  ASSERT_TRUE(ckt.op());
  EXPECT_NEAR(ckt.voltage(a), 1.0, 1e-9);
  EXPECT_NEAR(ckt.voltage(b), -1.0, 1e-9);
  EXPECT_NEAR(ask(ckt, x, "Ia"), -1.0 / 1e3, 1e-12);
  EXPECT_NEAR(ask(ckt, x, "Ib"), 1.0 / 2e3, 1e-12);
  const int c = ask_node(ckt, x, "cnode");
  EXPECT_EQ(ckt.node_name(c), "x#cNode");
  EXPECT_EQ(ckt.voltage(c), 0.0);
  // The branch nodes carry QUELMOR's own names.
  const int bra = ckt.find_node("x#bra_gndNode"), brb = ckt.find_node("x#brb_aNode");
  ASSERT_GT(bra, 0);
  ASSERT_GT(brb, 0);

  ckt.set_solution(a, 0.3);
  ckt.set_solution(b, -0.7);
  ckt.set_solution(c, 0.9);
  ASSERT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
  for (int n : {0, a, b, c, bra, brb}) {
    EXPECT_EQ(ckt.element(c, n), 0.0) << n;
    EXPECT_EQ(ckt.element(n, c), 0.0) << n;
  }
  EXPECT_EQ(ckt.rhs(c), 0.0);
  EXPECT_NE(ckt.element(bra, a), 0.0);  // the branches themselves are stamped
  EXPECT_NE(ckt.element(brb, a), 0.0);
}

// ---- generated entry points, on LANVO ----

template <typename F>
F entry(Plugin& p, const char* name) {
  void* s = p.symbol(name);
  EXPECT_NE(s, nullptr) << name;
  return reinterpret_cast<F>(s);
}

TEST(LanvoEntries, ParametersQueriesAndTraces) {
  auto p = load("lanvo");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int a = ckt.node("a");
  GENmodel* m = ckt.add_model(*p, "m");
  GENinstance* x = ckt.add_instance(m, "x", {a, 0});
  const SPICEdev& d = p->dev();
  IFvalue v{};
  v.iValue = 7;
  EXPECT_EQ(d.DEVmodParam(101, &v, m), OK);  // the type flag: accepted, nothing stored
  EXPECT_EQ(d.DEVmodAsk(ckt.ckt(), m, 101, &v), E_BADPARM);
  EXPECT_EQ(d.DEVmodParam(100, &v, m), OK);
  EXPECT_EQ(d.DEVmodAsk(ckt.ckt(), m, 100, &v), OK);
  EXPECT_EQ(v.iValue, 7);
  EXPECT_EQ(d.DEVmodParam(999, &v, m), E_BADPARM);
  EXPECT_EQ(d.DEVparam(999, &v, x, nullptr), E_BADPARM);
  EXPECT_EQ(d.DEVparam(214, nullptr, x, nullptr), E_BADPARM);
  // area and temp asked without a value give the field's address.
  v.rValue = 3.0;
  EXPECT_EQ(d.DEVparam(214, &v, x, nullptr), OK);
  EXPECT_EQ(d.DEVask(ckt.ckt(), x, 214, nullptr, nullptr), OK);
  ASSERT_NE(p->vary_pval(), nullptr);
  EXPECT_EQ(*p->vary_pval(), 3.0);
  EXPECT_EQ(d.DEVask(ckt.ckt(), x, 110, nullptr, nullptr), E_BADPARM);
  EXPECT_EQ(d.DEVask(ckt.ckt(), nullptr, 214, &v, nullptr), E_BADPARM);

  // Traces print the addresses with %p.
  testsupport::TempDir tmp;
  FILE* log = std::fopen(tmp.file("debug").c_str(), "w+");
  ASSERT_NE(log, nullptr);
  p->set_streams(stderr, log, 1);
  EXPECT_EQ(d.DEVask(ckt.ckt(), x, 214, &v, nullptr), OK);
  p->set_streams(stderr, stderr, 0);
  std::fclose(log);
  char addr[64];
  std::snprintf(addr, sizeof addr, "inst:%p", static_cast<void*>(x));
  const std::string trace = testsupport::read_file(tmp.file("debug"));
  EXPECT_EQ(trace.rfind(" Debug : LANVOask : which :214  value:", 0), 0u) << trace;
  EXPECT_NE(trace.find(addr), std::string::npos) << trace;
}

TEST(LanvoEntries, SetupConvergenceAndInitialConditions) {
  auto p = load("lanvo");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int a = ckt.node("a"), b = ckt.node("b");
  GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, b});
  IFvalue v{};
  v.rValue = 0.25;
  ASSERT_EQ(ckt.set_instance_param(x, "icvb", 0.25), E_BADPARM);  // a query-only row
  ASSERT_EQ(p->dev().DEVparam(217, &v, x, nullptr), OK);          // but settable by id
  GENinstance* y = ckt.add_instance(*ckt.model_list(*p), "y", {a, b});
  ASSERT_TRUE(ckt.setup());
  // Five states per instance; one internal node each, named after it.
  EXPECT_EQ(x->GENstate, 0);
  EXPECT_EQ(y->GENstate, 5);
  EXPECT_EQ(ckt.node_name(ask_node(ckt, y, "ncnode")), "y#ncNode");

  // The convergence test: equal currents converge, a NaN does not.
  auto* conv = p->dev().DEVconvTest;
  ASSERT_NE(conv, nullptr);
  ckt.set_solution(a, 1.0);
  ASSERT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
  ckt.ckt()->CKTnoncon = 0;
  ASSERT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
  EXPECT_EQ(conv(*ckt.model_list(*p), ckt.ckt()), OK);
  EXPECT_EQ(ckt.ckt()->CKTnoncon, 0);
  ckt.set_solution(a, NAN);
  ASSERT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
  EXPECT_EQ(conv(*ckt.model_list(*p), ckt.ckt()), OK);
  EXPECT_EQ(ckt.ckt()->CKTnoncon, 1);  // the first instance ends the test
  EXPECT_EQ(ckt.ckt()->CKTtroubleElt, x);

  // getic fills the initial voltages that were not given.
  std::vector<double> rhs(ckt.node_count(), 0.0);
  rhs[a] = 1.5;
  rhs[b] = 2.5;
  double* host_rhs = ckt.ckt()->CKTrhs;
  ckt.ckt()->CKTrhs = rhs.data();
  EXPECT_EQ(p->dev().DEVsetic(*ckt.model_list(*p), ckt.ckt()), OK);
  ckt.ckt()->CKTrhs = host_rhs;
  EXPECT_EQ(ask(ckt, x, "icva"), 1.5);
  EXPECT_EQ(ask(ckt, x, "icvb"), 0.25);
}

// Deleting the first, a middle or the last model of three keeps the other
// two in order; a name that no model bears gives E_NOMOD.
TEST(LanvoEntries, ModelAndInstanceRemoval) {
  auto p = load("lanvo");
  ASSERT_TRUE(p);
  auto mdelete = entry<int (*)(GENmodel**, IFuid, GENmodel*)>(*p, "LANVOmDelete");
  auto idelete = entry<int (*)(GENmodel*, IFuid, GENinstance**)>(*p, "LANVOdelete");
  for (int victim = 0; victim < 3; ++victim) {
    Circuit ckt;
    const int a = ckt.node("a");
    std::vector<GENmodel*> models;
    for (const char* n : {"m0", "m1", "m2"}) {
      models.push_back(ckt.add_model(*p, n));
      ckt.add_instance(models.back(), std::string("x") + n, {a, 0});
      ckt.add_instance(models.back(), std::string("y") + n, {a, 0});
    }
    GENmodel** head = ckt.model_list(*p);
    ASSERT_EQ(mdelete(head, nullptr, models[victim]), OK);
    std::vector<GENmodel*> left;
    for (GENmodel* m = *head; m != nullptr; m = m->GENnextModel) left.push_back(m);
    std::vector<GENmodel*> expect = models;
    expect.erase(expect.begin() + victim);
    EXPECT_EQ(left, expect) << victim;
    EXPECT_EQ(mdelete(head, reinterpret_cast<IFuid>(&victim), nullptr), E_NOMOD);
    // An instance found by its address, then one of no model: E_NODEV.
    GENinstance* inst = left[0]->GENinstances;
    GENinstance* next = inst->GENnextInstance;
    EXPECT_EQ(idelete(*head, nullptr, &inst), OK);
    EXPECT_EQ(left[0]->GENinstances, next);
    GENinstance other{};
    GENinstance* stranger = &other;
    EXPECT_EQ(idelete(*head, reinterpret_cast<IFuid>(&victim), &stranger), E_NODEV);
  }
}

TEST(LanvoEntries, UnsupportedAnalysesSaySo) {
  auto p = load("lanvo");
  ASSERT_TRUE(p);
  testsupport::TempDir tmp;
  FILE* err = std::fopen(tmp.file("err").c_str(), "w+");
  ASSERT_NE(err, nullptr);
  p->set_streams(err, stderr, 0);
  Circuit ckt;
  GENmodel* m = ckt.add_model(*p, "m");
  auto disto = entry<int (*)(int, GENmodel*, CKTcircuit*)>(*p, "LANVOdisto");
  auto noise = entry<int (*)(int, int, GENmodel*, CKTcircuit*, Ndata*, double*)>(*p, "LANVOnoise");
  auto ssetup = entry<int (*)(SENstruct*, GENmodel*)>(*p, "LANVOsSetup");
  EXPECT_EQ(disto(D_SETUP, m, ckt.ckt()), E_UNSUPP);
  EXPECT_EQ(disto(D_SETUP + 1, m, ckt.ckt()), E_BADPARM);
  EXPECT_EQ(noise(0, 0, m, ckt.ckt(), nullptr, nullptr), E_UNSUPP);
  EXPECT_EQ(ssetup(nullptr, m), E_UNSUPP);
  p->set_streams(stderr, stderr, 0);
  std::fclose(err);
  EXPECT_EQ(testsupport::read_file(tmp.file("err")),
            "Error !!! Distorsion Analysis not yet implemented for LANVO model .\n"
            "Error !!! NOISE  Analysis not yet implemented for BJT LANVO model .\n"
            "Error !!! AC Sensitivity  Analysis not yet implemented for LANVO model .\n");
}

// ---- the compiler's example models ----

// A diode with a series resistor: the operating point satisfies the
// junction equation and the drops of both resistances.
TEST(CompilerExamples, DiodeWithSeriesResistor) {
  auto p = load("diode");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int in = ckt.node("in"), a = ckt.node("a");
  ckt.add_vsource("V1", in, 0, dc(5.0));
  ckt.add_resistor("R1", in, a, 1e3);
  GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {a, 0});
  ASSERT_TRUE(ckt.op());
  const int ai = ask_node(ckt, x, "ainode");
  const double i = (5.0 - ckt.voltage(a)) / 1e3;
  const double vt = 300.15 * 8.617086918058125e-5;
  EXPECT_NEAR(ckt.voltage(a), 0.735, 0.01);
  // Within the convergence tolerances (the current is that of the last load).
  EXPECT_NEAR(ask(ckt, x, "Ia"), i, 1e-4 * i);
  EXPECT_NEAR(i, 1e-14 * (std::exp(ckt.voltage(ai) / vt) - 1), 1e-3 * i);
  EXPECT_NEAR(ckt.voltage(a) - ckt.voltage(ai), 10 * i, 1e-6);
}

// A bipolar transistor biased through its base: Kirchhoff's current law at
// the device and the base current set by the bias resistor.
TEST(CompilerExamples, BipolarTransistorBias) {
  auto p = load("bjt");
  ASSERT_TRUE(p);
  Circuit ckt;
  const int vcc = ckt.node("vcc"), in = ckt.node("in"), b = ckt.node("b"), c = ckt.node("c");
  ckt.add_vsource("VCC", vcc, 0, dc(5.0));
  ckt.add_vsource("VB", in, 0, dc(5.0));
  ckt.add_resistor("RB", in, b, 430e3);
  ckt.add_resistor("RC", vcc, c, 1e3);
  GENinstance* x = ckt.add_instance(ckt.add_model(*p, "m"), "x", {c, b, 0});
  ASSERT_TRUE(ckt.op());
  const double ib = ask(ckt, x, "Ib"), ic = ask(ckt, x, "Ic"), ie = ask(ckt, x, "Ie");
  EXPECT_NEAR(ib, (5.0 - ckt.voltage(b)) / 430e3, 1e-4 * ib);
  EXPECT_NEAR(ic, (5.0 - ckt.voltage(c)) / 1e3, 1e-4 * ic);
  EXPECT_NEAR(ic + ib + ie, 0.0, 1e-12);
  EXPECT_GT(ic / ib, 50.0);
}

// $vt is the thermal voltage at the device temperature and $strobe prints
// a real variable's value: 1 kohm to ground in parallel with the device
// (1 mS, and $vt times 1 mS against it) settles at $vt / 2.
TEST(CompilerExamples, ThermalVoltageAndStrobe) {
  testsupport::TempDir tmp;
  testsupport::write_file(tmp.file("vt.cir"), "vt\n.load " + plugin_path("vtstrobe") +
                                                  "\n.model m vtstrobe\n"
                                                  ".options temp=76.85\n"
                                                  "R1 a 0 1k\n"
                                                  "N1 a 0 m\n"
                                                  ".print V(a)\n"
                                                  ".op\n");
  const auto r = testsupport::run({SPICEHOST_PROGRAM, tmp.file("vt.cir")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const double vt = 350.0 * 8.617086918058125e-5;
  const auto at = r.out.find("V(a)                 = ");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_NEAR(std::stod(r.out.substr(at + 23)), vt / 2, 1e-9);
  // Every evaluation printed the voltage it saw; the last ones the answer.
  char last[64];
  std::snprintf(last, sizeof last, "v=%g\n", vt / 2);
  EXPECT_NE(r.out.find(last), std::string::npos) << r.out;
  int printed = 0;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("v=", 0) != 0) continue;
    ++printed;
    const double v = std::stod(line.substr(2));
    EXPECT_TRUE(v >= 0 && v <= vt / 2 * (1 + 1e-5)) << line;
  }
  EXPECT_GE(printed, 2);
}

// ---- the bipolar example against ngspice ----

// VCC 5 V through 1 kohm to the collector, the input swept from 0 to 2 V
// through 10 kohm into the base: the transistor goes from off through the
// active region into saturation.  Every point agrees with ngspice's
// Gummel-Poon transistor of the same parameters (ngspice at tight
// tolerances as the reference, and at the temperature where its thermal
// voltage is the plug-in's), or spicehost fails.
TEST(CompilerExamples, SaturatingTransistorAgreesWithNgspice) {
  testsupport::TempDir tmp;
  const std::string circuit =
      "VCC vcc 0 5\n"
      "VIN in 0 0\n"
      "RC vcc c 1k\n"
      "RB in b 10k\n";
  testsupport::write_file(tmp.file("ng.cir"),
                          "reference\n" + circuit +
                              "Q1 c b 0 qm\n"
                              ".model qm npn(is=1e-16 bf=100 br=1 nf=1 nr=1 vaf=50 rb=100 "
                              "cje=1p cjc=0.5p tf=0.3n tr=10n)\n"
                              ".options reltol=1e-6 temp=26.99152147385081 "
                              "tnom=26.99152147385081\n"
                              ".control\n"
                              "dc VIN 0 2 0.05\n"
                              "wrdata " +
                              tmp.file("ng.txt") +
                              " v(b) v(c)\n"
                              ".endc\n"
                              ".end\n");
  const auto ng = testsupport::run({"ngspice", "-b", tmp.file("ng.cir")});
  const auto ref = ngspice_reference::read_rows(tmp.file("ng.txt"));
  ASSERT_EQ(ref.size(), 41u) << ng.out << ng.err;
  testsupport::write_file(tmp.file("sweep.cir"), "sweep\n.load " + plugin_path("bjt") +
                                                     "\n.model m bjt\n" + circuit +
                                                     "Nq c b 0 m\n"
                                                     ".print V(b) V(c)\n"
                                                     ".dc VIN 0 2 0.05\n"
                                                     ".end\n");
  const auto r = testsupport::run({SPICEHOST_PROGRAM, tmp.file("sweep.cir")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::istringstream out(r.out);
  std::string line;
  std::getline(out, line);
  EXPECT_EQ(line, "DC transfer");
  std::getline(out, line);
  std::size_t row = 0;
  double vin, vb, vc;
  while (out >> vin >> vb >> vc) {
    ASSERT_LT(row, ref.size());
    EXPECT_NEAR(vin, ref[row][0], 1e-9);
    EXPECT_NEAR(vb, ref[row][1], 1e-3) << "V(b) at VIN = " << vin;
    EXPECT_NEAR(vc, ref[row][3], 1e-3) << "V(c) at VIN = " << vin;
    ++row;
  }
  EXPECT_EQ(row, ref.size());
  // Saturated at 1.5 V: what the circuit's laws give, not a huge number
  // that merely stopped moving.
  EXPECT_NEAR(ref[30][1], 0.822, 0.001);
  EXPECT_NEAR(ref[30][3], 0.145, 0.001);

  // A point that does not converge (here: one iteration allowed) is an
  // error naming a node and a device, with no numbers printed as if solved.
  testsupport::write_file(tmp.file("short.cir"), "too few iterations\n.load " + plugin_path("bjt") +
                                                     "\n.model m bjt\n"
                                                     ".options itl1=1\n" +
                                                     circuit +
                                                     "Nq c b 0 m\n"
                                                     ".dc VIN 1.5 1.5 1\n"
                                                     ".end\n");
  const auto bad = testsupport::run({SPICEHOST_PROGRAM, tmp.file("short.cir")});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out,
            "DC transfer\nVIN              V(vcc)           V(in)            V(c)             "
            "V(b)             V(Nq#biNode)    \n");
  EXPECT_NE(bad.err.find("spicehost: .dc: VIN = 1.500000: no convergence in 1 iterations at node "),
            std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find(" (device "), std::string::npos) << bad.err;
}

}  // namespace
