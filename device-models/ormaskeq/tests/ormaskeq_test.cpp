// The HICUM level-2 equations ormaskeq (plug-in libormask) in our host:
// against ngspice's hicum2 (level 8) on a first-tier card, the stored
// derivatives against central finite differences of the device's own
// currents, the residual identity, zero bias, the pnp mirror, the internal
// error path and the reviewed Gummel and output goldens.
//
// First-tier card.  ngspice runs its HICUM 2.4 with everything the two
// formulations do not share switched off (series and internal base
// resistances, the base-emitter depletion charges, the collector charge
// weight hjci, the high-current and emitter transit times, avalanche,
// tunnelling, the substrate transistor, self-heating) at T = tnom.  ngspice
// smooths its zero-bias hole charge Q_0 by a factor 1.0012627 that ours does
// not apply, so it is handed qp0 / 1.0012627.  Both use k = 1.38064852e-23
// and q = 1.6021766208e-19.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "model_card.h"
#include "ngspice_reference.h"
#include "ormaskdefs.h"
#include "spice3host.h"
#include "testsupport.h"

namespace {

std::string slurp(FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  return text;
}

using spice3host::Circuit;
using spice3host::Options;
using spice3host::Plugin;
using spice3host::Source;
using Rows = ngspice_reference::Rows;
using modeltest::Card;
using modeltest::with;

const std::string kPlugin = std::string(ORMASK_PLUGIN_DIR) + "/libormask.so";

// Shared by the two formulations (ngspice gets qp0 / 1.0012627).
const Card kFirstTier = {
    {"c10", 2e-30},   {"qp0", 2e-14},   {"ich", 1e-2},    {"ibeis", 1e-18}, {"mbei", 1.02},
    {"ireis", 1e-16}, {"mrei", 2.0},    {"ibeps", 2e-19}, {"mbep", 1.05},   {"ireps", 5e-17},
    {"mrep", 2.0},    {"ibcis", 1e-16}, {"mbci", 1.03},   {"ibcxs", 3e-17}, {"mbcx", 1.04},
    {"t0", 1e-12},    {"tr", 2e-11},    {"mcf", 1.0},     {"cjci0", 1e-14}, {"vdci", 0.7},
    {"zci", 0.4},     {"vptci", 10},    {"rci0", 50},     {"vlim", 0.5},    {"vces", 0.1},
    {"vpt", 10},      {"hjci", 0},      {"hfe", 1},       {"hfc", 1}};

// Everything on: resistances, charges, avalanche, tunnelling, substrate
// transistor and diode, high-current and lateral spreading, self-heating.
const Card kFullCard = {
    {"c10", 2e-30},   {"qp0", 2e-14},   {"ich", 1e-2},    {"ibeis", 1e-18}, {"mbei", 1.02},
    {"ireis", 1e-16}, {"mrei", 2.0},    {"ibeps", 2e-19}, {"mbep", 1.05},   {"ireps", 5e-17},
    {"mrep", 2.0},    {"ibcis", 1e-16}, {"mbci", 1.03},   {"ibcxs", 3e-17}, {"mbcx", 1.04},
    {"ibets", 1e-12}, {"abet", 30},     {"favl", 2.0},    {"qavl", 5e-14},  {"rbi0", 40},
    {"rbx", 10},      {"fgeo", 0.7},    {"fdqr0", 0.1},   {"fqi", 0.9},     {"re", 2},
    {"rcx", 8},       {"itss", 1e-17},  {"msf", 1.0},     {"iscs", 1e-17},  {"msc", 1.0},
    {"tsf", 1e-10},   {"rsu", 100},     {"csu", 1e-15},   {"cjei0", 8e-15}, {"vdei", 0.9},
    {"zei", 0.5},     {"aljei", 2.5},   {"cjep0", 3e-15}, {"vdep", 0.9},    {"zep", 0.4},
    {"aljep", 2.4},   {"cjci0", 5e-15}, {"vdci", 0.7},    {"zci", 0.4},     {"vptci", 5},
    {"cjcx0", 6e-15}, {"vdcx", 0.7},    {"zcx", 0.4},     {"vptcx", 5},     {"fbc", 0.3},
    {"cjs0", 4e-15},  {"vds", 0.6},     {"zs", 0.5},      {"vpts", 100},    {"t0", 1e-12},
    {"dt0h", 2e-13},  {"tbvl", 1e-13},  {"tef0", 1e-12},  {"gtfe", 2},      {"thcs", 3e-11},
    {"alhc", 0.1},    {"fthc", 0.6},    {"rci0", 50},     {"vlim", 0.5},    {"vces", 0.1},
    {"vpt", 5},       {"tr", 2e-11},    {"ceox", 1e-15},  {"ccox", 2e-15},  {"alqf", 0.2},
    {"alit", 0.4},    {"latb", 2},      {"latl", 1},      {"vgb", 1.17},    {"alb", 5e-3},
    {"zetaci", 1.2},  {"alvs", 1e-3},   {"alces", 4e-4},  {"zetarbi", 0.5}, {"zetarbx", 0.2},
    {"zetarcx", 0.2}, {"zetare", 0.5},  {"alfav", 1e-4},  {"alqav", -1e-4}, {"rth", 300},
    {"cth", 1e-11},   {"hjci", 0.5},    {"tjmax", 500}};

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::unique_ptr<Plugin> load_plugin() {
  std::string err;
  auto p = Plugin::load(kPlugin, "", &err);
  EXPECT_TRUE(p) << err;
  return p;
}

Source dc(double v) {
  Source s;
  s.dc = v;
  return s;
}

GENmodel* add_model(Circuit& ckt, Plugin& p, const Card& card, int type = 1) {
  GENmodel* m = ckt.add_model(p, "hm");
  EXPECT_EQ(ckt.set_model_param(m, "type", type), OK);
  for (const auto& [k, v] : card) EXPECT_EQ(ckt.set_model_param(m, k, v), OK) << k;
  return m;
}

Options tight() {
  Options o;
  o.reltol = 1e-9;
  o.abstol = 1e-18;
  o.vntol = 1e-12;
  o.gmin = 1e-18;
  o.temp = 300.15;
  return o;
}

struct Currents {
  double ic = 0, ib = 0;
};

// Collector and base current (into the terminals) with the emitter and the
// substrate grounded, from the currents of the two sources.
Currents host_dc(Plugin& p, const Card& card, double vb, double vc, int type = 1) {
  Circuit ckt(tight());
  const int b = ckt.node("b"), c = ckt.node("c");
  const int brb = ckt.add_vsource("VB", b, 0, dc(vb));
  const int brc = ckt.add_vsource("VC", c, 0, dc(vc));
  ckt.add_instance(add_model(ckt, p, card, type), "q1", {c, b, 0, 0});
  std::vector<double> x;
  auto s = ckt.op(&x);
  EXPECT_TRUE(s) << s.message << " at vb " << vb << " vc " << vc;
  if (!s) return {};
  return {-x[brc], -x[brb]};
}

double rel(double a, double b) {
  const double m = std::max(std::fabs(a), std::fabs(b));
  return m == 0 ? 0 : std::fabs(a - b) / m;
}

std::string ng_card(const Card& card) {
  std::string m = ".model hm npn level=8";
  for (const auto& [k, v] : card) m += " " + k + "=" + num(k == "qp0" ? v / 1.0012627 : v);
  return m +
         " rbi0=0 rbx=0 rcx=0 re=0 rsu=0 cjei0=0 cjep0=0 thcs=0 tef0=0 dt0h=0 tbvl=0 favl=0"
         " ibets=0 itss=0 iscs=0 latb=0 latl=0 flsh=0 flcomp=0 tnom=27\n";
}

// One ngspice Gummel sweep at a collector voltage: rows vb, ic, ib.
Rows ngspice_gummel(const testsupport::TempDir& tmp, const std::string& name, const Card& card,
                    double vc, double from, double to, double step) {
  const std::string cir = tmp.file(name + ".cir"), out = tmp.file(name + ".txt");
  testsupport::write_file(cir, "gummel\nVB b 0 0\nVC c 0 " + num(vc) + "\nQ1 c b 0 0 hm\n" +
                                   ng_card(card) +
                                   ".options reltol=1e-7 abstol=1e-20 gmin=1e-18 temp=27\n"
                                   ".control\ndc VB " +
                                   num(from) + " " + num(to) + " " + num(step) + "\nwrdata " + out +
                                   " i(vc) i(vb)\n.endc\n.end\n");
  auto r = testsupport::run({"ngspice", "-b", cir});
  Rows raw = ngspice_reference::read_rows(out);
  EXPECT_FALSE(raw.empty()) << r.out << r.err;
  Rows rows;
  for (const auto& row : raw)
    if (row.size() == 4) rows.push_back({row[0], -row[1], -row[3]});
  return rows;
}

TEST(OrmaskeqNgspice, FirstTierCardMatchesHicum2) {
  testsupport::TempDir tmp;
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (double vc : {0.5, 1.0, 2.0, 3.0}) {
    const Rows ref = ngspice_gummel(tmp, "g" + std::to_string(static_cast<int>(vc * 10)),
                                    kFirstTier, vc, 0.3, 1.0, 0.05);
    ASSERT_EQ(ref.size(), 15u);
    for (const auto& r : ref) {
      const Currents ours = host_dc(*p, kFirstTier, r[0], vc);
      EXPECT_LT(rel(ours.ic, r[1]), 1e-5)
          << "vb " << r[0] << " vc " << vc << ": ic " << ours.ic << " ngspice " << r[1];
      EXPECT_LT(rel(ours.ib, r[2]), 1e-5)
          << "vb " << r[0] << " vc " << vc << ": ib " << ours.ib << " ngspice " << r[2];
    }
  }
}

// The full card without self-heating against ngspice's hicum2 (same names
// but aljei, aljep, fbc, alhc, ceox, ccox, which ngspice calls ajei, ajep,
// fbcpar, ahc, cbepar, cbcpar): within 2 % over a Gummel sweep and the
// output curves (they agree to about 0.1 %).  The parasitic substrate
// transistor is left out of the saturated point (collector at 0 V): ours
// carries itss (exp(v_bpci / (msf ut)) - exp(v_sci / (msf ut))) from bp to
// si, several times what ngspice's formulation carries there.
std::string ng_full_card(const Card& card) {
  const std::vector<std::pair<std::string, std::string>> renamed = {
      {"aljei", "ajei"}, {"aljep", "ajep"},  {"fbc", "fbcpar"},
      {"alhc", "ahc"},   {"ceox", "cbepar"}, {"ccox", "cbcpar"}};
  std::string m = ".model hm npn level=8";
  for (const auto& [k, v] : card) {
    if (k == "rth" || k == "cth" || k == "tjmax") continue;
    std::string name = k;
    for (const auto& [ours, theirs] : renamed)
      if (k == ours) name = theirs;
    m += " " + name + "=" + num(k == "qp0" ? v / 1.0012627 : v);
  }
  return m + " flsh=0 flcomp=0 tnom=27\n";
}

Rows ngspice_sweep(const testsupport::TempDir& tmp, const std::string& name, const Card& card,
                   double vb, double vc, const std::string& sweep) {
  const std::string cir = tmp.file(name + ".cir"), out = tmp.file(name + ".txt");
  testsupport::write_file(cir, "sweep\nVB b 0 " + num(vb) + "\nVC c 0 " + num(vc) +
                                   "\nQ1 c b 0 0 hm\n" + ng_full_card(card) +
                                   ".options reltol=1e-7 abstol=1e-20 gmin=1e-18 temp=27\n"
                                   ".control\ndc " +
                                   sweep + "\nwrdata " + out + " i(vc) i(vb)\n.endc\n.end\n");
  auto r = testsupport::run({"ngspice", "-b", cir});
  Rows raw = ngspice_reference::read_rows(out);
  EXPECT_FALSE(raw.empty()) << r.out << r.err;
  Rows rows;
  for (const auto& row : raw)
    if (row.size() == 4) rows.push_back({row[0], -row[1], -row[3]});
  return rows;
}

TEST(OrmaskeqNgspice, FullCardWithinTwoPercent) {
  testsupport::TempDir tmp;
  auto p = load_plugin();
  ASSERT_TRUE(p);
  const Card card = with(kFullCard, {{"rth", 0}, {"cth", 0}});
  const Rows gummel = ngspice_sweep(tmp, "fg", card, 0.5, 1.5, "VB 0.5 1.0 0.05");
  ASSERT_EQ(gummel.size(), 11u);
  for (const auto& r : gummel) {
    const Currents ours = host_dc(*p, card, r[0], 1.5);
    EXPECT_LT(rel(ours.ic, r[1]), 0.02) << "vb " << r[0];
    EXPECT_LT(rel(ours.ib, r[2]), 0.02) << "vb " << r[0];
  }
  const Rows output = ngspice_sweep(tmp, "fo", card, 0.85, 1.5, "VC 0.5 4 0.5");
  ASSERT_EQ(output.size(), 8u);
  for (const auto& r : output) {
    const Currents ours = host_dc(*p, card, 0.85, r[0]);
    EXPECT_LT(rel(ours.ic, r[1]), 0.02) << "vc " << r[0];
    EXPECT_LT(rel(ours.ib, r[2]), 0.02) << "vc " << r[0];
  }
  const Card no_tsu = with(card, {{"itss", 0}});
  const Rows saturated = ngspice_sweep(tmp, "fs", no_tsu, 0.85, 0.0, "VC 0 0 1");
  ASSERT_EQ(saturated.size(), 1u);
  const Currents ours = host_dc(*p, no_tsu, 0.85, 0.0);
  EXPECT_LT(rel(ours.ic, saturated[0][1]), 0.02);
  EXPECT_LT(rel(ours.ib, saturated[0][2]), 0.02);
}

TEST(OrmaskeqHost, PnpMirrorsNpn) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (const auto& [vb, vc] :
       std::vector<std::pair<double, double>>{{0.7, 2.0}, {0.85, 0.3}, {0.95, 3.0}, {0.4, -0.5}}) {
    const Currents n = host_dc(*p, kFullCard, vb, vc, 1);
    const Currents q = host_dc(*p, kFullCard, -vb, -vc, -1);
    EXPECT_LT(rel(n.ic, -q.ic), 1e-9) << vb << " " << vc;
    EXPECT_LT(rel(n.ib, -q.ib), 1e-9) << vb << " " << vc;
  }
}

// The parasitic substrate transistor alone (no series resistances, so bp is
// b, ci is c and si is s; no collector-substrate diode): the substrate
// current is itss (e(v_bci / (msf ut)) - e(v_sci / (msf ut))), where e is
// the plain exponential up to exp(70) and its linear continuation above,
// whatever the reverse bias.
TEST(OrmaskeqHost, SubstrateTransistorCurrent) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  const double ut = 1.38064852e-23 * 300.15 / 1.6021766208e-19;
  auto e = [](double a) { return a > 70 ? std::exp(70.0) * (a - 69) : std::exp(a); };
  struct Row {
    double itss, msf, vb, vc, vs;
  };
  for (const Row& r : std::vector<Row>{{1e-15, 1.0, 0.3, 0.0, -0.2},
                                       {1e-3, 1.0, 0.0, 0.5, -1.0},  // far below exp(-14)
                                       {1e-3, 1.2, -0.1, 0.45, -2.0},
                                       {1e-30, 1.0, 2.0, 0.0, 1.0}}) {  // beyond exp(70)
    Options o = tight();
    o.gmin = 0;
    Circuit ckt(o);
    const int b = ckt.node("b"), c = ckt.node("c"), s = ckt.node("s");
    ckt.add_vsource("VB", b, 0, dc(r.vb));
    ckt.add_vsource("VC", c, 0, dc(r.vc));
    const int brs = ckt.add_vsource("VS", s, 0, dc(r.vs));
    ckt.add_instance(add_model(ckt, *p, {{"itss", r.itss}, {"msf", r.msf}}), "q1", {c, b, 0, s});
    std::vector<double> x;
    auto st = ckt.op(&x);
    ASSERT_TRUE(st) << st.message;
    const double um = r.msf * ut;
    const double i_tsu = r.itss * (e((r.vb - r.vc) / um) - e((r.vs - r.vc) / um));
    EXPECT_LT(rel(x[brs], i_tsu), 1e-9)
        << "vb " << r.vb << " vc " << r.vc << " vs " << r.vs << ": " << x[brs] << " want " << i_tsu;
  }
}

// A transient with constant sources stays at the operating point: every
// charge, the thermal one included, is constant, so no capacitance carries a
// current.  The substrate sits at -2 V and its coupling capacitance is large,
// so a charge that does not follow the capacitance's own voltage shows.
TEST(OrmaskeqHost, ConstantSourcesKeepTheOperatingPointInATransient) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (int type : {1, -1}) {
    Circuit ckt(tight());
    const int b = ckt.node("b"), c = ckt.node("c"), s = ckt.node("s");
    const int brb = ckt.add_vsource("VB", b, 0, dc(0.85 * type));
    const int brc = ckt.add_vsource("VC", c, 0, dc(1.5 * type));
    const int brs = ckt.add_vsource("VS", s, 0, dc(-2.0 * type));
    ckt.add_instance(add_model(ckt, *p, with(kFullCard, {{"csu", 1e-13}}), type), "q1",
                     {c, b, 0, s});
    std::vector<double> x;
    auto st = ckt.op(&x);
    ASSERT_TRUE(st) << st.message;
    spice3host::TranResult res;
    st = ckt.tran(1e-12, 1e-10, 0, false, &res);
    ASSERT_TRUE(st) << st.message;
    ASSERT_GT(res.time.size(), 10u);
    for (std::size_t k = 0; k < res.time.size(); ++k) {
      EXPECT_LT(rel(res.x[k][brc], x[brc]), 1e-6) << "type " << type << " t " << res.time[k];
      EXPECT_LT(rel(res.x[k][brb], x[brb]), 1e-6) << "type " << type << " t " << res.time[k];
      EXPECT_NEAR(res.x[k][brs], x[brs], 1e-9) << "type " << type << " t " << res.time[k];
    }
  }
}

// One instance alone, every node driven by hand: the currents the device's
// stamps give into each node, A x - rhs, at the voltages v (by node number).
struct Bench {
  Circuit ckt;
  GENinstance* inst = nullptr;
  int nodes = 0;
  Bench(Plugin& p, const Card& card, int type) : ckt(tight()) {
    const int c = ckt.node("c"), b = ckt.node("b"), e = ckt.node("e"), s = ckt.node("s");
    inst = ckt.add_instance(add_model(ckt, p, card, type), "q1", {c, b, e, s});
    EXPECT_TRUE(ckt.setup());
    nodes = ckt.node_count();
  }
  std::vector<double> currents(const std::vector<double>& v, long mode = MODEDCOP | MODEINITFLOAT) {
    for (int n = 1; n < nodes; ++n) ckt.set_solution(n, v[n]);
    EXPECT_TRUE(ckt.load_at(mode));
    std::vector<double> i(nodes, 0.0);
    for (int r = 1; r < nodes; ++r) {
      double sum = -ckt.rhs(r);
      for (int col = 1; col < nodes; ++col) sum += ckt.element(r, col) * v[col];
      i[r] = sum;
    }
    return i;
  }
  std::vector<double> voltages(const std::vector<std::pair<std::string, double>>& by_name) {
    std::vector<double> v(nodes, 0.0);
    for (const auto& [name, value] : by_name) {
      const int n = ckt.find_node(name);
      EXPECT_GE(n, 1) << name;
      if (n >= 1) v[n] = value;
    }
    return v;
  }
};

// The NPN bias points of the derivative check, by node; the PNP check uses
// them negated (the thermal node keeps its sign).
const std::vector<std::vector<std::pair<std::string, double>>> kBiasPoints = {
    // forward active, self-heated
    {{"c", 2.0},
     {"b", 0.85},
     {"s", -1.0},
     {"q1#ci", 1.9},
     {"q1#bp", 0.84},
     {"q1#bi", 0.83},
     {"q1#ei", 0.01},
     {"q1#si", -0.9},
     {"q1#tnode", 3.0}},
    // high current, quasi-saturation
    {{"c", 1.0},
     {"b", 1.0},
     {"q1#ci", 0.7},
     {"q1#bp", 0.98},
     {"q1#bi", 0.96},
     {"q1#ei", 0.05},
     {"q1#tnode", 10.0}},
    // reverse base-emitter (tunnelling), avalanche at the collector
    {{"c", 4.0},
     {"b", -0.5},
     {"q1#ci", 3.99},
     {"q1#bp", -0.49},
     {"q1#bi", -0.48},
     {"q1#ei", 0.001}},
    // saturation, substrate transistor on: the transfer current's
    // derivatives are the model's approximations here (the forward one is
    // taken at a constant base-collector voltage, the collector one
    // through a difference over 0.1 ut), good to 3 % of the row
    {{"c", 0.1},
     {"b", 0.85},
     {"s", 0.0},
     {"q1#ci", 0.12},
     {"q1#bp", 0.84},
     {"q1#bi", 0.83},
     {"q1#ei", 0.01},
     {"q1#si", 0.05},
     {"q1#tnode", 1.0}},
};

// The internal base resistance is loaded as a linear conductance at its
// present value (its dependence on the charges and on the base current is
// not linearised), so the check runs without it: bi is bp.  The avalanche
// current's base-emitter column is loaded as s_fcav - |s_fcav - s_fbav|,
// not as its derivative s_fbav: where s_fbav exceeds s_fcav (forward
// operation) the rows ci and bi differ from the differences by that much.
TEST(OrmaskeqHost, StoredDerivativesMatchCentralDifferences) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (int type : {1, -1}) {
    Bench bench(*p, with(kFullCard, {{"rbi0", 0}}), type);
    const int pd = bench.ckt.find_node("q1#tnode");
    ASSERT_GE(pd, 1);
    for (std::size_t k = 0; k < kBiasPoints.size(); ++k) {
      auto point = kBiasPoints[k];
      std::erase_if(point, [](const auto& nv) { return nv.first == "q1#bi"; });
      std::vector<double> v = bench.voltages(point);
      if (type == -1)
        for (int n = 1; n < bench.nodes; ++n)
          if (n != pd) v[n] = -v[n];
      bench.currents(v);
      std::vector<std::vector<double>> a(bench.nodes, std::vector<double>(bench.nodes));
      for (int r = 1; r < bench.nodes; ++r)
        for (int c = 1; c < bench.nodes; ++c) a[r][c] = bench.ckt.element(r, c);
      const auto* q = reinterpret_cast<const ORMASKinstance*>(bench.inst);
      const double fbav = q->ORMASKINs_fbav, fcav = q->ORMASKINs_fcav;
      const double avl = fcav - std::fabs(fcav - fbav) - fbav;
      const int ci = q->ORMASKINciNode, bi = q->ORMASKINbiNode, ei = q->ORMASKINeiNode;
      a[ci][bi] -= avl, a[ci][ei] += avl, a[bi][bi] += avl, a[bi][ei] -= avl;
      if (k == 0) {
        EXPECT_LT(avl, -1e-3 * std::fabs(a[bi][bi])) << "type " << type;
      }
      // The device's currents also depend on the temperature through
      // every parameter, of which the load couples only the transfer and
      // avalanche currents: the thermal node's column is not checked.
      for (int c = 1; c < bench.nodes; ++c) {
        if (c == pd) continue;
        const double h = 1e-6;
        std::vector<double> up = v, down = v;
        up[c] += h;
        down[c] -= h;
        const auto iu = bench.currents(up), id = bench.currents(down);
        for (int r = 1; r < bench.nodes; ++r) {
          double scale = 0;
          for (int cc = 1; cc < bench.nodes; ++cc)
            if (cc != pd) scale = std::max(scale, std::fabs(a[r][cc]));
          const double fd = (iu[r] - id[r]) / (2 * h);
          EXPECT_NEAR(a[r][c], fd, (k == 3 ? 3e-2 : 1e-3) * scale + 1e-12)
              << "type " << type << " point " << k << " row " << bench.ckt.node_name(r)
              << " column " << bench.ckt.node_name(c);
        }
      }
    }
  }
}

TEST(OrmaskeqHost, ZeroBiasGivesZeroCurrents) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (int type : {1, -1}) {
    Bench bench(*p, kFullCard, type);
    const auto i = bench.currents(std::vector<double>(bench.nodes, 0.0));
    // The high-current correction applies to the forward transfer current
    // only, so the two ideal currents c10 / qp0 differ at zero bias by their
    // product with ich's share: 1e-30 A here.
    for (int n = 1; n < bench.nodes; ++n)
      EXPECT_LT(std::fabs(i[n]), 1e-29) << bench.ckt.node_name(n) << " type " << type;
  }
}

// Without a thermal network (rth 0) the temperature node is the ground and
// its diagonal is set to gmin, whatever the emitter and substrate
// resistances of a grounded emitter and substrate stamped into the ground's
// diagonal before it.
TEST(OrmaskeqHost, NoThermalNetworkSetsTheTemperatureDiagonalToGmin) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  for (int type : {1, -1}) {
    Circuit ckt(tight());
    const int b = ckt.node("b"), c = ckt.node("c");
    ckt.add_instance(add_model(ckt, *p, with(kFullCard, {{"rth", 0}}), type), "q1", {c, b, 0, 0});
    ASSERT_TRUE(ckt.setup());
    EXPECT_LT(ckt.find_node("q1#tnode"), 1);
    ckt.set_solution(b, 0.85 * type);
    ckt.set_solution(c, 2.0 * type);
    ASSERT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
    EXPECT_EQ(ckt.element(0, 0), ckt.ckt()->CKTgmin) << "type " << type;
  }
}

// At the operating point the currents the device reports at its terminals
// are those of the sources that feed them, and the device's stamps give
// them as A x - rhs.
TEST(OrmaskeqHost, ResidualIdentityAtTheOperatingPoint) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  Circuit ckt(tight());
  const int b = ckt.node("b"), c = ckt.node("c"), s = ckt.node("s");
  const int brb = ckt.add_vsource("VB", b, 0, dc(0.85));
  const int brc = ckt.add_vsource("VC", c, 0, dc(2.0));
  const int brs = ckt.add_vsource("VS", s, 0, dc(-1.0));
  GENinstance* q = ckt.add_instance(add_model(ckt, *p, kFullCard), "q1", {c, b, 0, s});
  std::vector<double> x;
  auto st = ckt.op(&x);
  ASSERT_TRUE(st) << st.message;
  IFvalue ic{}, ib{}, is{};
  ASSERT_EQ(ckt.ask_instance(q, "ic", &ic), OK);
  ASSERT_EQ(ckt.ask_instance(q, "ib", &ib), OK);
  ASSERT_EQ(ckt.ask_instance(q, "is", &is), OK);
  EXPECT_LT(rel(ic.rValue, -x[brc]), 1e-7);
  EXPECT_LT(rel(ib.rValue, -x[brb]), 1e-7);
  EXPECT_NEAR(is.rValue, -x[brs], 1e-15);
  EXPECT_GT(ic.rValue, 1e-4);
  // The temperature rise is rth times the dissipated power.
  IFvalue dt{}, pdis{};
  ASSERT_EQ(ckt.ask_instance(q, "dt", &dt), OK);
  ASSERT_EQ(ckt.ask_instance(q, "p_dis", &pdis), OK);
  EXPECT_GT(pdis.rValue, 0.0);
  EXPECT_LT(rel(dt.rValue, 300 * pdis.rValue), 1e-6);
}

// The parameter code sets each given flag of the records by its name: the
// model's one bit per card value (type, level, tnom, tjmax, then the
// parameters, cth the 105th), the instance's one bit per instance value.
TEST(OrmaskeqHost, ParameterCodeSetsTheNamedGivenFlags) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  Circuit ckt(tight());
  GENmodel* m = ckt.add_model(*p, "hm");
  for (const char* k : {"type", "tnom", "is", "c10", "cibgap", "cth"})
    ASSERT_EQ(ckt.set_model_param(m, k, 1.0), OK) << k;
  GENinstance* q = ckt.add_instance(m, "q1", {0, 0, 0, 0});
  ASSERT_EQ(ckt.set_instance_param(q, "temp", 30.0), OK);
  const auto* mod = reinterpret_cast<const ORMASKmodel*>(m);
  EXPECT_EQ(mod->ORMASKtypeGiven + mod->ORMASKtnomGiven + mod->ORMASKisGiven + mod->ORMASKc10Given +
                mod->ORMASKcibgapGiven + mod->ORMASKcthGiven,
            6u);
  EXPECT_EQ(mod->ORMASKlevelGiven + mod->ORMASKtjmaxGiven + mod->ORMASKqp0Given +
                mod->ORMASKalqavGiven + mod->ORMASKrthGiven,
            0u);
  const auto* inst = reinterpret_cast<const ORMASKinstance*>(q);
  EXPECT_EQ(inst->ORMASKINtempGiven, 1u);
  EXPECT_EQ(inst->ORMASKINmultGiven + inst->ORMASKINdtaGiven + inst->ORMASKINoffGiven, 0u);
}

// An internal error ends the analysis at once with its code: its line is
// written once, neither source stepping nor a smaller time step tries the
// evaluation again.
TEST(OrmaskeqHost, InternalErrorFailsTheAnalysisWithItsCode) {
  testsupport::TempDir tmp;
  const std::string line = "!!Internal Error(HICUM model):Invalid Type:2(NPN:1,PNP:-1) \n";
  for (const std::string analysis : {".op", ".tran 1n 1u uic"}) {
    testsupport::write_file(tmp.file("bad.cir"),
                            "bad polarity\n.load " + kPlugin +
                                "\n.model hm ORMASK type=2\nVB b 0 DC 0.8\nVC c 0 DC 1\n"
                                "N1 c b 0 0 hm\n" +
                                analysis + "\n.end\n");
    auto r = testsupport::run({SPICEHOST_PROGRAM, tmp.file("bad.cir")});
    EXPECT_EQ(r.exit_code, 1) << analysis;
    const auto first = r.err.find(line);
    EXPECT_NE(first, std::string::npos) << analysis << ": " << r.err;
    EXPECT_EQ(r.err.find(line, first + 1), std::string::npos) << analysis << ": " << r.err;
    EXPECT_NE(r.err.find(": ORMASK load failed with code 1\n"), std::string::npos)
        << analysis << ": " << r.err;
    EXPECT_EQ(r.err.find("source stepping"), std::string::npos) << analysis << ": " << r.err;
    EXPECT_EQ(r.err.find("time step too small"), std::string::npos) << analysis << ": " << r.err;
  }
}

// In debug mode an exponential that overflows prints its line on the
// standard output and fails the evaluation; the error stream gets nothing
// of it. Without the debug switch the value goes on unchecked.
TEST(OrmaskeqHost, OverflowOfTheLimitedExponentialInDebugMode) {
  auto p = load_plugin();
  ASSERT_TRUE(p);
  Card card = kFirstTier;
  for (auto& [k, v] : card)
    if (k == "c10") v = 1e300;
  for (int mode : {0, 1}) {
    FILE* err = std::tmpfile();
    FILE* out = std::tmpfile();
    ASSERT_NE(err, nullptr);
    ASSERT_NE(out, nullptr);
    p->set_streams(err, stderr, mode);
    Bench bench(*p, card, 1);
    const auto v = bench.voltages({{"b", 3.0}});
    for (int n = 1; n < bench.nodes; ++n) bench.ckt.set_solution(n, v[n]);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    const bool loaded = static_cast<bool>(bench.ckt.load_at(MODEDCOP | MODEINITFLOAT));
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    const std::string printed = slurp(out), said = slurp(err);
    if (mode == 0) {
      EXPECT_TRUE(loaded);
      EXPECT_EQ(printed.find("OVERFLOW"), std::string::npos) << printed;
    } else {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(printed.find("Debug:ORMASKeq : hicexp :OVERFLOW: is=1e+300  ut="), 0u) << printed;
      EXPECT_EQ(said.find("OVERFLOW"), std::string::npos) << said;
    }
  }
  p->set_streams(stderr, stderr, 0);
}

// Gummel and output sweeps of the full card through spicehost, against the
// reviewed goldens (numbers compared to 1e-6 relative).
TEST(OrmaskeqHost, GummelAndOutputSweepsMatchTheGoldens) {
  testsupport::TempDir tmp;
  for (const std::string name : {"gummel", "output"}) {
    const std::string netlist = std::string(ORMASK_FIXTURES) + "/" + name + ".cir";
    std::string text = testsupport::read_file(netlist);
    const std::string load = ".load libormask.so";
    text.replace(text.find(load), load.size(), ".load " + kPlugin);
    testsupport::write_file(tmp.file(name + ".cir"), text);
    auto r = testsupport::run({SPICEHOST_PROGRAM, tmp.file(name + ".cir")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string golden = std::string(ORMASK_FIXTURES) + "/" + name + ".golden";
    if (testsupport::update_goldens()) testsupport::write_file(golden, r.out);
    testsupport::write_file(tmp.file(name + ".out"), r.out);
    const Rows got = ngspice_reference::read_rows(tmp.file(name + ".out"));
    const Rows want = ngspice_reference::read_rows(golden);
    ASSERT_EQ(got.size(), want.size()) << r.out;
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].size(), want[i].size());
      for (std::size_t j = 0; j < want[i].size(); ++j)
        EXPECT_LE(std::fabs(got[i][j] - want[i][j]), 1e-6 * std::fabs(want[i][j]) + 1e-18)
            << name << " row " << i << " column " << j;
    }
  }
}

}  // namespace
