// The stored branches of the generated HICUM level-0 equations (plug-in
// liborbent) in the cases where they have closed forms: the thermal branch
// with and without self-heating (the switch at rth = 1e-10, the power limit),
// the resistive branches at the nominal temperature, the substrate diode at
// zero bias and the gmin term of the internal base-collector branch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "model_card.h"
#include "orbenteq_card.h"
#include "orbentdefs.h"
#include "spice3host.h"

namespace {

using modeltest::Card;
using modeltest::with;
using spice3host::Circuit;
using spice3host::Options;
using spice3host::Plugin;

enum { C, B, E, S, CI, BI, EI, TSH };
enum { TSH_GND, S_CI, B_CI, B_E, EI_E, CI_C, B_BI, BI_EI, CI_EI, BI_CI };

const Card kCard = with(kOrbenteqCard, {{"tnom", 27}, {"dt", 0}});

using Evaluate = int (*)(double, double, double, double, double, double, double, double,
                         CKTcircuit*, ORBENTinstance*, int);

// One instance at the instance temperature tnom (27 C), evaluated with the
// load switch off at the voltages v (signal order c b e s ci bi ei tsh).
struct Stored {
  double i[10], d[10][8], q[6], qd[6][8];
};

Stored evaluate(Plugin& p, const Card& card, const std::vector<double>& v, double area,
                double gmin) {
  Options o;
  o.gmin = gmin;
  o.temp = 300.15;
  Circuit ckt(o);
  GENmodel* m = ckt.add_model(p, "hm");
  for (const auto& [k, val] : card) EXPECT_EQ(ckt.set_model_param(m, k, val), OK) << k;
  const int c = ckt.node("c"), b = ckt.node("b"), e = ckt.node("e"), s = ckt.node("s"),
            t = ckt.node("t");
  GENinstance* g = ckt.add_instance(m, "q1", {c, b, e, s, t});
  EXPECT_EQ(ckt.set_instance_param(g, "area", area), OK);
  EXPECT_EQ(ckt.set_instance_param(g, "temp", 27.0), OK);
  EXPECT_TRUE(ckt.setup());
  auto* inst = reinterpret_cast<ORBENTinstance*>(g);
  const auto fn = reinterpret_cast<Evaluate>(p.symbol("ORBENTevaluate"));
  Stored r{};
  EXPECT_NE(fn, nullptr);
  if (fn == nullptr) return r;
  EXPECT_EQ(fn(v[C], v[B], v[E], v[S], v[CI], v[BI], v[EI], v[TSH], ckt.ckt(), inst, 0), 0);
  for (int k = 0; k < 10; ++k) {
    r.i[k] = inst->ORBENTINi[k];
    for (int j = 0; j < 8; ++j) r.d[k][j] = inst->ORBENTINi_D[k][j];
  }
  for (int k = 0; k < 6; ++k) {
    r.q[k] = inst->ORBENTINq[k];
    for (int j = 0; j < 8; ++j) r.qd[k][j] = inst->ORBENTINq_D[k][j];
  }
  return r;
}

std::unique_ptr<Plugin> load_plugin() {
  std::string err;
  auto p = Plugin::load(ORBENT_PLUGIN, "", &err);
  EXPECT_TRUE(p) << err;
  return p;
}

const std::vector<double> kBias = {2.0, 0.85, 0.05, -1.0, 1.9, 0.83, 0.01, 3.0};

// Without self-heating (rth not above 1e-10, NaN included) the thermal node
// sees a unit conductance and a unit capacitance, times the area; just
// above 1e-10 the conductance is 1/rth.
TEST(OrbenteqBranches, ThermalBranchSwitchesAtRth1e10) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  const double area = 2.5;
  for (double rth : {1e-10, 0.0, -5.0, std::nan(""), 2e-10}) {
    const Stored r = evaluate(*p, with(kCard, {{"rth", rth}, {"tjmax", 1e6}}), kBias, area, 0);
    const bool heating = rth > 1e-10;
    const double g = heating ? 1 / rth : 1.0;
    const double cth = heating ? 1e-11 : 1.0;
    // with self-heating the power adds its own small temperature derivative
    EXPECT_NEAR(r.d[TSH_GND][TSH], area * g, 1e-9 * area * g) << rth;
    EXPECT_DOUBLE_EQ(r.q[0], area * cth * kBias[TSH]) << rth;
    EXPECT_DOUBLE_EQ(r.qd[0][TSH], area * cth) << rth;
    for (int j = 0; j < TSH; ++j) EXPECT_EQ(r.qd[0][j], 0.0) << rth << " column " << j;
    if (!heating) {
      EXPECT_DOUBLE_EQ(r.i[TSH_GND], area * kBias[TSH]) << rth;
      for (int j = 0; j < TSH; ++j) EXPECT_EQ(r.d[TSH_GND][j], 0.0) << rth << " column " << j;
    }
  }
}

// Above the power limit (tjmax + 273.15 - Tamb)/rth the dissipated power is
// the limit, without derivatives; a limit below zero replaces every power
// above it.
TEST(OrbenteqBranches, DissipatedPowerAboveTheLimitIsTheLimit) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (double tjmax : {27.001, -100.0}) {
    const double rth = 300, area = 1.5;
    const Stored r = evaluate(*p, with(kCard, {{"tjmax", tjmax}}), kBias, area, 0);
    const double limit = (tjmax + 273.15 - 300.15) / rth;
    EXPECT_NEAR(r.i[TSH_GND], area * (kBias[TSH] / rth - limit), 1e-12 * area * kBias[TSH] / rth)
        << tjmax;
    EXPECT_DOUBLE_EQ(r.d[TSH_GND][TSH], area / rth) << tjmax;
    for (int j = 0; j < TSH; ++j) EXPECT_EQ(r.d[TSH_GND][j], 0.0) << tjmax << " column " << j;
  }
}

// At the nominal temperature with no thermal rise the series resistances are
// the parameters; with rbi0 = 0 the base resistance is rbx alone; the
// substrate diode carries nothing at V(s,ci) = 0; gmin adds
// gmin V(bi,ci) across the internal base-collector junction only.
TEST(OrbenteqBranches, ResistiveBranchesSubstrateDiodeAndGmin) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  const double area = 3.0, gmin = 1e-9;
  std::vector<double> v = kBias;
  v[TSH] = 0;
  v[S] = v[CI];
  const Card card = with(kCard, {{"rbi0", 0.0}});
  const Stored r = evaluate(*p, card, v, area, gmin);
  const Stored r0 = evaluate(*p, card, v, area, 0);
  struct Row {
    int branch, from, to;
    double ohms;
  };
  for (const Row& row : {Row{EI_E, EI, E, 2.0}, Row{CI_C, CI, C, 8.0}, Row{B_BI, B, BI, 10.0}}) {
    EXPECT_NEAR(r.i[row.branch], area * (v[row.from] - v[row.to]) / row.ohms, 1e-14)
        << "branch " << row.branch;
    EXPECT_NEAR(r.d[row.branch][row.from], area / row.ohms, 1e-12) << "branch " << row.branch;
    EXPECT_NEAR(r.d[row.branch][row.to], -area / row.ohms, 1e-12) << "branch " << row.branch;
  }
  EXPECT_EQ(r.i[S_CI], 0.0);
  const double term = area * gmin * (v[BI] - v[CI]);
  EXPECT_NEAR(r.i[BI_CI] - r0.i[BI_CI], term, 1e-9 * std::fabs(term));
  EXPECT_NEAR(r.d[BI_CI][BI] - r0.d[BI_CI][BI], area * gmin, 1e-9 * area * gmin);
  EXPECT_NEAR(r.d[BI_CI][CI] - r0.d[BI_CI][CI], -area * gmin, 1e-9 * area * gmin);
  for (int k = 0; k < 10; ++k) {
    if (k == BI_CI) continue;
    EXPECT_EQ(r.i[k], r0.i[k]) << "branch " << k;
  }
}

// The stored records are the branches' named fields (value, derivatives,
// integrated current, charge, charge derivatives, in branch order), and
// the state slots named by the charge branches hold their charges and
// integrated currents.
static_assert(offsetof(ORBENTinstance, ORBENTINi_tsh_gnd) == offsetof(ORBENTinstance, ORBENTINi));
static_assert(offsetof(ORBENTinstance, ORBENTINi_bi_ci) ==
              offsetof(ORBENTinstance, ORBENTINi) + 9 * sizeof(double));
static_assert(offsetof(ORBENTinstance, ORBENTINi_ci_c_D_ei) ==
              offsetof(ORBENTinstance, ORBENTINi_D) + (5 * 8 + 6) * sizeof(double));
static_assert(offsetof(ORBENTinstance, ORBENTINiq_bi_ei) ==
              offsetof(ORBENTinstance, ORBENTINiq) + 4 * sizeof(double));
static_assert(offsetof(ORBENTinstance, ORBENTINq_b_e) ==
              offsetof(ORBENTinstance, ORBENTINq) + 3 * sizeof(double));
static_assert(offsetof(ORBENTinstance, ORBENTINq_bi_ci_D_tsh) ==
              offsetof(ORBENTinstance, ORBENTINq_D) + (5 * 8 + 7) * sizeof(double));
static_assert(offsetof(ORBENTinstance, ORBENTINq_bi_ci_D_tsh) + sizeof(double) ==
              offsetof(ORBENTinstance, ORBENTINgiven));

TEST(OrbenteqBranches, NamedRecordFieldsAreTheStoredBranches) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  Options o;
  o.temp = 300.15;
  Circuit ckt(o);
  GENmodel* m = ckt.add_model(*p, "hm");
  for (const auto& [k, val] : kCard) EXPECT_EQ(ckt.set_model_param(m, k, val), OK) << k;
  const int c = ckt.node("c"), b = ckt.node("b"), e = ckt.node("e"), s = ckt.node("s"),
            t = ckt.node("t");
  GENinstance* g = ckt.add_instance(m, "q1", {c, b, e, s, t});
  const double area = 2.0;
  EXPECT_EQ(ckt.set_instance_param(g, "area", area), OK);
  EXPECT_EQ(ckt.set_instance_param(g, "temp", 27.0), OK);
  ASSERT_TRUE(ckt.setup());
  auto* inst = reinterpret_cast<ORBENTinstance*>(g);
  const int ci = ckt.find_node("q1#ci"), bi = ckt.find_node("q1#bi"), ei = ckt.find_node("q1#ei");
  const std::vector<std::pair<int, double>> bias = {{c, 2.0},  {b, 0.85},  {e, 0.05},  {s, -1.0},
                                                    {ci, 1.9}, {bi, 0.83}, {ei, 0.01}, {t, 0.0}};
  for (const auto& [n, v] : bias) ckt.set_solution(n, v);
  ASSERT_TRUE(ckt.load_at(MODETRAN | MODEINITTRAN));
  EXPECT_DOUBLE_EQ(inst->ORBENTINi_ci_c, area * (1.9 - 2.0) / 8.0);
  EXPECT_DOUBLE_EQ(inst->ORBENTINi_ci_c_D_ci, area / 8.0);
  EXPECT_DOUBLE_EQ(inst->ORBENTINi_ci_c_D_c, -area / 8.0);
  EXPECT_DOUBLE_EQ(inst->ORBENTINi_ei_e, area * (0.01 - 0.05) / 2.0);
  EXPECT_DOUBLE_EQ(inst->ORBENTINq_b_e, area * 1e-15 * (0.85 - 0.05));
  EXPECT_DOUBLE_EQ(inst->ORBENTINq_b_e_D_e, -area * 1e-15);
  EXPECT_EQ(inst->ORBENTINq_tsh_gnd, 0.0);
  EXPECT_DOUBLE_EQ(inst->ORBENTINq_tsh_gnd_D_tsh, area * 1e-11);
  EXPECT_EQ(inst->ORBENTINi_b_ci, 0.0);
  EXPECT_GT(inst->ORBENTINi_ci_ei, 0.0);
  const double* s0 = ckt.ckt()->CKTstate0;
  const double q[6] = {inst->ORBENTINq_tsh_gnd, inst->ORBENTINq_s_ci,  inst->ORBENTINq_b_ci,
                       inst->ORBENTINq_b_e,     inst->ORBENTINq_bi_ei, inst->ORBENTINq_bi_ci};
  const double iq[6] = {inst->ORBENTINiq_tsh_gnd, inst->ORBENTINiq_s_ci,  inst->ORBENTINiq_b_ci,
                        inst->ORBENTINiq_b_e,     inst->ORBENTINiq_bi_ei, inst->ORBENTINiq_bi_ci};
  const int qslot[6] = {inst->ORBENTINSq_tsh_gnd, inst->ORBENTINSq_s_ci,  inst->ORBENTINSq_b_ci,
                        inst->ORBENTINSq_b_e,     inst->ORBENTINSq_bi_ei, inst->ORBENTINSq_bi_ci};
  const int islot[6] = {inst->ORBENTINScq_tsh_gnd, inst->ORBENTINScq_s_ci,
                        inst->ORBENTINScq_b_ci,    inst->ORBENTINScq_b_e,
                        inst->ORBENTINScq_bi_ei,   inst->ORBENTINScq_bi_ci};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(qslot[k], inst->ORBENTstates + 8 + 2 * k) << k;
    EXPECT_EQ(islot[k], qslot[k] + 1) << k;
    EXPECT_EQ(s0[qslot[k]], q[k]) << k;
    EXPECT_EQ(s0[islot[k]], iq[k]) << k;
  }
  EXPECT_NE(inst->ORBENTINq_bi_ci, 0.0);
}

}  // namespace
