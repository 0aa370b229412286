// The generated HICUM level-0 equations orbenteq (plug-in liborbent) in our
// host: the stored derivatives against central differences (the thermal
// node included), the residual identity, self-heating, zero bias, the pnp
// mirror, the load switch and the reviewed Gummel and output goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ngspice_reference.h"
#include "model_card.h"
#include "orbenteq_card.h"
#include "orbentdefs.h"
#include "spice3host.h"
#include "testsupport.h"

namespace {

using modeltest::Card;
using modeltest::with;
using spice3host::Circuit;
using spice3host::Options;
using spice3host::Plugin;
using spice3host::Source;

// Exercises the device in three ways. Bench imposes a voltage on every node, does one load and
// turns the matrix and right-hand side back into node currents, which the derivative, zero-bias
// and load-switch tests use. operating_point drives only base and collector and lets the host
// solve the remaining nodes, which serves the self-heating and mirror tests. The last test runs
// whole netlists in a separate program and compares the printed rows with stored ones. In both
// in-process paths the model and its parameters come first, then the instance, and only then setup
// or solving.
const Card& kCard = kOrbenteqCard;

// A failed load is recorded here with the loader's message and yields a null pointer, so callers
// stop with ASSERT_TRUE before dereferencing it. Tests hold the result in their outermost scope,
// so the plug-in outlives the circuits built from it.
std::unique_ptr<Plugin> load_plugin() {
  std::string err;
  auto p = Plugin::load(ORBENT_PLUGIN, "", &err);
  EXPECT_TRUE(p) << err;
  return p;
}

Source dc(double v) {
  Source s;
  s.dc = v;
  return s;
}

// The solver tolerances lie well below the 1e-6 to 1e-8 relative limits of the tests, so a
// mismatch points to the equations and not to early convergence. The tiny gmin adds only about
// 1e-18 A per volt.
Options tight() {
  Options o;
  o.reltol = 1e-9;
  o.abstol = 1e-15;
  o.vntol = 1e-12;
  o.gmin = 1e-18;
  return o;
}

GENmodel* add_model(Circuit& ckt, Plugin& p, const Card& card, bool pnp) {
  GENmodel* m = ckt.add_model(p, "hm");
  for (const auto& [k, v] : card) EXPECT_EQ(ckt.set_model_param(m, k, v), OK) << k;
  // The polarity is passed only for pnp; an npn device relies on the model's default.
  if (pnp) {
    EXPECT_EQ(ckt.set_model_param(m, "pnp", 1), OK);
  }
  return m;
}

// Relative to the larger magnitude, hence symmetric in its arguments: rel(2, 1) is 0.5, and equal
// sizes of opposite sign give 2. Two zeros give 0 instead of a division by zero.
double rel(double a, double b) {
  const double m = std::max(std::fabs(a), std::fabs(b));
  return m == 0 ? 0 : std::fabs(a - b) / m;
}

// The device alone, every node driven: A x - rhs per node.
struct Bench {
  Circuit ckt;
  GENinstance* inst = nullptr;
  int nodes = 0;
  Bench(Plugin& p, const Card& card, bool pnp) : ckt(tight()) {
    const int c = ckt.node("c"), b = ckt.node("b"), e = ckt.node("e"), s = ckt.node("s"),
              t = ckt.node("t");
    inst = ckt.add_instance(add_model(ckt, p, card, pnp), "q1", {c, b, e, s, t});
    EXPECT_TRUE(ckt.setup());
    // Read after setup so that internal nodes such as q1#ci are counted. The count includes
    // ground, node 0, which is why the loops run from 1 to nodes - 1.
    nodes = ckt.node_count();
  }
  std::vector<double> currents(const std::vector<double>& v) {
    for (int n = 1; n < nodes; ++n) ckt.set_solution(n, v[n]);
    // In SPICE's mode flags, MODEINITFLOAT makes devices take their voltages from the present
    // solution, here the one just set, and not from starting guesses.
    EXPECT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
    std::vector<double> i(nodes, 0.0);
    for (int r = 1; r < nodes; ++r) {
      double sum = -ckt.rhs(r);
      for (int col = 1; col < nodes; ++col) sum += ckt.element(r, col) * v[col];
      i[r] = sum;
    }
    return i;
  }
  std::vector<double> voltages(const std::vector<std::pair<std::string, double>>& by_name,
                               bool negate) {
    // Nodes missing from the list stay at 0; the emitter is in none of the points and so is always
    // grounded.
    std::vector<double> v(nodes, 0.0);
    for (const auto& [name, value] : by_name) {
      const int n = ckt.find_node(name);
      EXPECT_GE(n, 1) << name;
      // Mirroring for pnp flips the electrical voltages but not t, which carries a temperature
      // rise and has the same sign for both polarities. The check on n keeps a failed lookup from
      // writing outside the circuit's nodes.
      if (n >= 1) v[n] = negate && name != "t" ? -value : value;
    }
    return v;
  }
};

// The internal nodes are imposed, so the points need not be solutions of the circuit. V(bi,ci) is
// -1.07, 0.26, -3.25 and 0.71 V in turn, covering both a reverse and a forward biased collector
// junction; the last point also forward biases s against ci, by 0.18 V, with no temperature rise.
const std::vector<std::vector<std::pair<std::string, double>>> kPoints = {
    {{"c", 2.0},
     {"b", 0.85},
     {"s", -1.0},
     {"q1#ci", 1.9},
     {"q1#bi", 0.83},
     {"q1#ei", 0.01},
     {"t", 3.0}},
    {{"c", 1.0}, {"b", 1.0}, {"q1#ci", 0.7}, {"q1#bi", 0.96}, {"q1#ei", 0.05}, {"t", 10.0}},
    {{"c", 4.0}, {"b", 0.75}, {"q1#ci", 3.99}, {"q1#bi", 0.74}, {"q1#ei", 0.001}, {"t", 1.0}},
    {{"c", 0.1}, {"b", 0.85}, {"s", 0.3}, {"q1#ci", 0.12}, {"q1#bi", 0.83}, {"q1#ei", 0.01}}};

TEST(OrbenteqHost, StoredDerivativesMatchCentralDifferences) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (bool pnp : {false, true}) {
    Bench bench(*p, kCard, pnp);
    for (std::size_t k = 0; k < kPoints.size(); ++k) {
      const auto v = bench.voltages(kPoints[k], pnp);
      // Called only for the matrix it leaves behind, which is copied next because every perturbed
      // load below overwrites it.
      bench.currents(v);
      std::vector<std::vector<double>> a(bench.nodes, std::vector<double>(bench.nodes));
      for (int r = 1; r < bench.nodes; ++r)
        for (int c = 1; c < bench.nodes; ++c) a[r][c] = bench.ckt.element(r, c);
      for (int c = 1; c < bench.nodes; ++c) {
        // The step balances two errors: for an exponential with a 26 mV thermal voltage the
        // truncation error is about (1e-6/0.026)^2/6, or 2.5e-10 relative, while the step is still
        // large enough to keep rounding in the difference small.
        const double h = 1e-6;
        auto up = v, down = v;
        up[c] += h;
        down[c] -= h;
        const auto iu = bench.currents(up), id = bench.currents(down);
        for (int r = 1; r < bench.nodes; ++r) {
          // The tolerance scales with the largest entry of the row, because a small entry's
          // difference quotient carries the rounding error of the whole row current.
          double scale = 0;
          for (int cc = 1; cc < bench.nodes; ++cc) scale = std::max(scale, std::fabs(a[r][cc]));
          EXPECT_NEAR(a[r][c], (iu[r] - id[r]) / (2 * h), 1e-5 * scale + 1e-13)
              << (pnp ? "pnp" : "npn") << " point " << k << " row " << bench.ckt.node_name(r)
              << " column " << bench.ckt.node_name(c);
        }
      }
    }
  }
}

TEST(OrbenteqHost, ZeroBiasGivesZeroCurrents) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (bool pnp : {false, true}) {
    Bench bench(*p, kCard, pnp);
    // With all voltages zero the matrix product vanishes, so this checks that the right-hand side
    // stamps cancel at each node.
    const auto i = bench.currents(std::vector<double>(bench.nodes, 0.0));
    for (int n = 1; n < bench.nodes; ++n)
      EXPECT_LT(std::fabs(i[n]), 1e-24) << bench.ckt.node_name(n);
  }
}

struct Op {
  // ic and ib come from the voltage sources, ask_ic and ask_ib from the device's own query; vt is
  // the voltage of node t, that is the temperature rise, not a thermal voltage.
  double ic, ib, vt, ask_ic, ask_ib;
  std::vector<double> x;
  GENinstance* inst;
};

// Emitter and substrate are grounded, and t connects to nothing but the device, so its voltage is
// solved from the device's own thermal branch. The caller owns the circuit because inst and the
// node numbers are used after the return.
Op operating_point(Plugin& p, const Card& card, double vb, double vc, bool pnp, Circuit& ckt) {
  const int b = ckt.node("b"), c = ckt.node("c"), t = ckt.node("t");
  const int brb = ckt.add_vsource("VB", b, 0, dc(vb));
  const int brc = ckt.add_vsource("VC", c, 0, dc(vc));
  GENinstance* q = ckt.add_instance(add_model(ckt, p, card, pnp), "q1", {c, b, 0, 0, t});
  Op op{};
  auto s = ckt.op(&op.x);
  EXPECT_TRUE(s) << s.message;
  if (!s) return op;
  IFvalue v{};
  EXPECT_EQ(ckt.ask_instance(q, "ic", &v), OK);
  op.ask_ic = v.rValue;
  EXPECT_EQ(ckt.ask_instance(q, "ib", &v), OK);
  op.ask_ib = v.rValue;
  // A SPICE source's branch current counts from its plus terminal through the source, so a source
  // delivering 1 mA reads -1e-3; the minus sign gives the current into the device.
  op.ic = -op.x[brc];
  op.ib = -op.x[brb];
  op.vt = op.x[t];
  op.inst = q;
  return op;
}

// At the operating point: the port currents the device sums are the
// sources' currents; the temperature rise is rth times the dissipated power
// V(c,ei) it - V(bi,ci) iavl (with ibcs = 0 and no gmin the bi-ci branch
// carries -iavl alone).
TEST(OrbenteqHost, ResidualIdentityAndSelfHeating) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (double vc : {1.0, 4.0}) {
    Options o = tight();
    o.gmin = 0;
    Circuit ckt(o);
    const Op op = operating_point(*p, with(kCard, {{"ibcs", 0}}), 0.85, vc, false, ckt);
    EXPECT_LT(rel(op.ask_ic, op.ic), 1e-7);
    EXPECT_LT(rel(op.ask_ib, op.ib), 1e-7);
    const auto* inst = reinterpret_cast<const ORBENTinstance*>(op.inst);
    const double vcei = op.x[ckt.node("c")] - op.x[ckt.find_node("q1#ei")];
    const double vbici = op.x[ckt.find_node("q1#bi")] - op.x[ckt.find_node("q1#ci")];
    const double it = inst->ORBENTINi[8], ibici = inst->ORBENTINi[9];
    // The second term adds heat under avalanche: both V(bi,ci) and the branch current are then
    // negative, so their product is positive.
    const double power = vcei * it + vbici * ibici;
    EXPECT_GT(op.vt, 0.1);
    // 300 is the card's rth, so 1 mW of power must raise t by 0.3.
    EXPECT_LT(rel(op.vt, 300 * power), 1e-6) << "vc " << vc;
    if (vc == 4.0) {
      EXPECT_LT(ibici, 0.0);  // avalanche at the collector
    }
  }
}

TEST(OrbenteqHost, PnpMirrorsNpn) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (const auto& [vb, vc] :
       std::vector<std::pair<double, double>>{{0.7, 2.0}, {0.85, 0.3}, {0.9, 3.5}}) {
    Circuit n(tight()), q(tight());
    const Op a = operating_point(*p, kCard, vb, vc, false, n);
    // Reversing both voltages and the polarity must reverse the currents but keep the temperature
    // rise, since power is a product of two reversed quantities.
    const Op b = operating_point(*p, kCard, -vb, -vc, true, q);
    EXPECT_LT(rel(a.ic, -b.ic), 1e-8) << vb << " " << vc;
    EXPECT_LT(rel(a.ib, -b.ib), 1e-8) << vb << " " << vc;
    EXPECT_LT(rel(a.vt, b.vt), 1e-8) << vb << " " << vc;
  }
}

// With the load switch off the evaluation stores its branches and touches
// nothing else.
TEST(OrbenteqHost, LoadSwitchOffStoresBranchesOnly) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  Bench bench(*p, kCard, false);
  const auto v = bench.voltages(kPoints[0], false);
  for (int n = 1; n < bench.nodes; ++n) bench.ckt.set_solution(n, v[n]);
  ASSERT_TRUE(bench.ckt.load_at(MODEDCOP | MODEINITFLOAT));
  auto* inst = reinterpret_cast<ORBENTinstance*>(bench.inst);
  const double it = inst->ORBENTINi[8];
  std::vector<double> rhs(bench.nodes);
  for (int n = 1; n < bench.nodes; ++n) rhs[n] = bench.ckt.rhs(n);
  auto node = [&](const char* name) { return v[bench.ckt.find_node(name)]; };
  using Evaluate = int (*)(double, double, double, double, double, double, double, double,
                           CKTcircuit*, ORBENTinstance*, int);
  const auto evaluate = reinterpret_cast<Evaluate>(p->symbol("ORBENTevaluate"));
  ASSERT_NE(evaluate, nullptr);
  // The emitter is passed as 0.0 because kPoints[0] leaves it at ground; the final 0 is the load
  // switch.
  ASSERT_EQ(evaluate(node("c"), node("b"), 0.0, node("s"), node("q1#ci"), node("q1#bi"),
                     node("q1#ei"), node("t"), bench.ckt.ckt(), inst, 0),
            0);
  EXPECT_EQ(inst->ORBENTINic, 0.0);
  EXPECT_EQ(inst->ORBENTINqb, 0.0);
  // Compared exactly: the same voltages must reproduce the loaded branch current to the last bit.
  EXPECT_EQ(inst->ORBENTINi[8], it);
  for (int n = 1; n < bench.nodes; ++n) EXPECT_EQ(bench.ckt.rhs(n), rhs[n]);
}

// Gummel and output sweeps through spicehost against the reviewed goldens.
TEST(OrbenteqHost, GummelAndOutputSweepsMatchTheGoldens) {
  testsupport::TempDir tmp;
  for (const std::string name : {"gummel", "output"}) {
    std::string text = testsupport::read_file(std::string(ORBENT_FIXTURES) + "/" + name + ".cir");
    const std::string load = ".load liborbent.so";
    // The netlist must contain this exact .load text: if find fails, replace throws out_of_range.
    text.replace(text.find(load), load.size(), std::string(".load ") + ORBENT_PLUGIN);
    testsupport::write_file(tmp.file(name + ".cir"), text);
    auto r = testsupport::run({SPICEHOST_PROGRAM, tmp.file(name + ".cir")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string golden = std::string(ORBENT_FIXTURES) + "/" + name + ".golden";
    // In update mode the golden is rewritten before it is read below, so the comparison then runs
    // against this run's own output.
    if (testsupport::update_goldens()) testsupport::write_file(golden, r.out);
    testsupport::write_file(tmp.file(name + ".out"), r.out);
    const auto got = ngspice_reference::read_rows(tmp.file(name + ".out"));
    const auto want = ngspice_reference::read_rows(golden);
    ASSERT_EQ(got.size(), want.size()) << r.out;
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].size(), want[i].size());
      // The small absolute term matters where the golden is zero or nearly so; a golden value of
      // 1e-3 allows a deviation of about 1e-9.
      for (std::size_t j = 0; j < want[i].size(); ++j)
        EXPECT_LE(std::fabs(got[i][j] - want[i][j]), 1e-6 * std::fabs(want[i][j]) + 1e-18)
            << name << " row " << i << " column " << j;
    }
  }
}

}  // namespace
