// The earlier translation of the HICUM level-2 equations, orvidceq (plug-in
// liborvidc), in our host: against the hand-written equations ormaskeq on a
// reduced card (no avalanche, self-heating or substrate transistor), the
// derivatives it stores against central differences, zero bias.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "spice3host.h"

namespace {

using spice3host::Circuit;
using spice3host::Options;
using spice3host::Plugin;
using spice3host::Source;
using Card = std::vector<std::pair<std::string, double>>;

// Shared by the two objects; ormaskeq names ahc alhc, and takes the
// transfer-current tolerance from the circuit.
const Card kReduced = {
    {"c10", 2e-30},   {"qp0", 2e-14},   {"ich", 1e-2},    {"ibeis", 1e-18}, {"mbei", 1.02},
    {"ireis", 1e-16}, {"mrei", 2.0},    {"ibeps", 2e-19}, {"mbep", 1.05},   {"ireps", 5e-17},
    {"mrep", 2.0},    {"ibcis", 1e-16}, {"mbci", 1.03},   {"ibcxs", 3e-17}, {"mbcx", 1.04},
    {"rbi0", 40},     {"rbx", 10},      {"fgeo", 0.7},    {"fdqr0", 0.1},   {"fqi", 0.9},
    {"re", 2},        {"rcx", 8},       {"cjei0", 8e-15}, {"vdei", 0.9},    {"zei", 0.5},
    {"aljei", 2.5},   {"cjep0", 3e-15}, {"vdep", 0.9},    {"zep", 0.4},     {"aljep", 2.4},
    {"cjci0", 5e-15}, {"vdci", 0.7},    {"zci", 0.4},     {"vptci", 5},     {"cjcx0", 6e-15},
    {"vdcx", 0.7},    {"zcx", 0.4},     {"vptcx", 5},     {"t0", 1e-12},    {"dt0h", 2e-13},
    {"tbvl", 1e-13},  {"tef0", 1e-12},  {"gtfe", 2},      {"thcs", 3e-11},  {"fthc", 0.6},
    {"rci0", 50},     {"vlim", 0.5},    {"vces", 0.1},    {"vpt", 5},       {"tr", 2e-11},
    {"latb", 2},      {"latl", 1},      {"vgb", 1.17},    {"hjci", 0.5},    {"hjei", 1}};

std::string slurp(FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  return text;
}

// Runs fn with the standard output going to a file; returns what it printed.
template <typename Fn>
std::string captured_stdout(Fn fn) {
  FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return {};
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(out), STDOUT_FILENO);
  fn();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return slurp(out);
}

std::unique_ptr<Plugin> load(const std::string& file) {
  std::string err;
  auto p = Plugin::load(std::string(PLUGIN_DIR) + "/" + file, "", &err);
  EXPECT_TRUE(p) << err;
  return p;
}

Source dc(double v) {
  Source s;
  s.dc = v;
  return s;
}

// abstol 1e-16: a small base current through rbx is resolved no better than
// the rounding of its few-nanovolt drop (1e-16 V / 10 ohm).
Options tight() {
  Options o;
  o.reltol = 1e-9;
  o.abstol = 1e-16;
  o.vntol = 1e-12;
  o.gmin = 0;
  o.temp = 300.15;
  return o;
}

GENmodel* add_model(Circuit& ckt, Plugin& p, bool orvidc) {
  GENmodel* m = ckt.add_model(p, "hm");
  for (const auto& [k, v] : kReduced) EXPECT_EQ(ckt.set_model_param(m, k, v), OK) << k;
  if (orvidc) {
    EXPECT_EQ(ckt.set_model_param(m, "ahc", 0.1), OK);
    EXPECT_EQ(ckt.set_model_param(m, "reltol", 1e-12), OK);
  } else {
    EXPECT_EQ(ckt.set_model_param(m, "alhc", 0.1), OK);
    EXPECT_EQ(ckt.set_model_param(m, "npn", 1), OK);
  }
  return m;
}

std::pair<double, double> dc_currents(Plugin& p, bool orvidc, double vb, double vc) {
  Circuit ckt(tight());
  const int b = ckt.node("b"), c = ckt.node("c");
  const int brb = ckt.add_vsource("VB", b, 0, dc(vb));
  const int brc = ckt.add_vsource("VC", c, 0, dc(vc));
  ckt.add_instance(add_model(ckt, p, orvidc), "q1", {c, b, 0, 0});
  std::vector<double> x;
  auto s = ckt.op(&x);
  EXPECT_TRUE(s) << s.message;
  if (!s) return {0, 0};
  return {-x[brc], -x[brb]};
}

// Relative difference after 1e-16 A, what the solution's tolerances leave
// of the smallest currents.
double rel(double a, double b) {
  const double m = std::max(std::fabs(a), std::fabs(b));
  return m == 0 ? 0 : std::max(0.0, std::fabs(a - b) - 1e-16) / m;
}

TEST(Orvidceq, AgreesWithOrmaskeqOnAReducedCard) {
  auto ov = load("orvidceq/liborvidc.so");
  auto om = load("ormaskeq/libormask.so");
  ASSERT_TRUE(ov && om);
  for (double vc : {0.5, 1.5, 3.0})
    for (double vb = 0.4; vb <= 1.0001; vb += 0.1) {
      const auto [ic1, ib1] = dc_currents(*ov, true, vb, vc);
      const auto [ic2, ib2] = dc_currents(*om, false, vb, vc);
      EXPECT_LT(rel(ic1, ic2), 1e-6) << "vb " << vb << " vc " << vc << ": " << ic1 << " " << ic2;
      EXPECT_LT(rel(ib1, ib2), 1e-6) << "vb " << vb << " vc " << vc << ": " << ib1 << " " << ib2;
    }
}

Options with_temp(double temp) {
  Options o = tight();
  o.temp = temp;
  return o;
}

// The device alone with every node driven: A x - rhs per node.
struct Bench {
  Circuit ckt;
  int nodes = 0;
  Bench(Plugin& p, const Card& extra, double temp = 300.15) : ckt(with_temp(temp)) {
    const int c = ckt.node("c"), b = ckt.node("b"), e = ckt.node("e"), s = ckt.node("s");
    GENmodel* m = add_model(ckt, p, true);
    for (const auto& [k, v] : extra) EXPECT_EQ(ckt.set_model_param(m, k, v), OK) << k;
    ckt.add_instance(m, "q1", {c, b, e, s});
    EXPECT_TRUE(ckt.setup());
    nodes = ckt.node_count();
  }
  std::vector<double> currents(const std::vector<double>& v) {
    for (int n = 1; n < nodes; ++n) ckt.set_solution(n, v[n]);
    EXPECT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
    std::vector<double> i(nodes, 0.0);
    for (int r = 1; r < nodes; ++r) {
      double sum = -ckt.rhs(r);
      for (int col = 1; col < nodes; ++col) sum += ckt.element(r, col) * v[col];
      i[r] = sum;
    }
    return i;
  }
};

const Card kWithSubstrate = {{"rsu", 100}, {"itss", 1e-17}, {"iscs", 1e-17}, {"cjs0", 4e-15},
                             {"favl", 2},  {"qavl", 5e-14}, {"ibets", 1e-12}};

TEST(Orvidceq, StoredDerivativesMatchCentralDifferences) {
  auto ov = load("orvidceq/liborvidc.so");
  ASSERT_TRUE(ov);
  Bench bench(*ov, kWithSubstrate);
  const std::vector<std::vector<std::pair<std::string, double>>> points = {{{"c", 2.0},
                                                                            {"b", 0.85},
                                                                            {"s", -1.0},
                                                                            {"q1#ci", 1.9},
                                                                            {"q1#bp", 0.84},
                                                                            {"q1#bi", 0.83},
                                                                            {"q1#ei", 0.01},
                                                                            {"q1#si", -0.9}},
                                                                           {{"c", 0.1},
                                                                            {"b", 0.85},
                                                                            {"q1#ci", 0.12},
                                                                            {"q1#bp", 0.84},
                                                                            {"q1#bi", 0.83},
                                                                            {"q1#ei", 0.01},
                                                                            {"q1#si", 0.05}},
                                                                           {{"c", 4.0},
                                                                            {"b", -0.5},
                                                                            {"q1#ci", 3.99},
                                                                            {"q1#bp", -0.49},
                                                                            {"q1#bi", -0.48},
                                                                            {"q1#ei", 0.001}}};
  for (std::size_t k = 0; k < points.size(); ++k) {
    std::vector<double> v(bench.nodes, 0.0);
    for (const auto& [name, value] : points[k]) {
      const int n = bench.ckt.find_node(name);
      ASSERT_GE(n, 1) << name;
      v[n] = value;
    }
    bench.currents(v);
    std::vector<std::vector<double>> a(bench.nodes, std::vector<double>(bench.nodes));
    for (int r = 1; r < bench.nodes; ++r)
      for (int c = 1; c < bench.nodes; ++c) a[r][c] = bench.ckt.element(r, c);
    for (int c = 1; c < bench.nodes; ++c) {
      const double h = 1e-6;
      std::vector<double> up = v, down = v;
      up[c] += h;
      down[c] -= h;
      const auto iu = bench.currents(up), id = bench.currents(down);
      for (int r = 1; r < bench.nodes; ++r) {
        double scale = 0;
        for (int cc = 1; cc < bench.nodes; ++cc) scale = std::max(scale, std::fabs(a[r][cc]));
        EXPECT_NEAR(a[r][c], (iu[r] - id[r]) / (2 * h), 1e-5 * scale + 1e-12)
            << "point " << k << " row " << bench.ckt.node_name(r) << " column "
            << bench.ckt.node_name(c);
      }
    }
  }
}

TEST(Orvidceq, ZeroBiasGivesZeroCurrents) {
  auto ov = load("orvidceq/liborvidc.so");
  ASSERT_TRUE(ov);
  Bench bench(*ov, kWithSubstrate);
  const auto i = bench.currents(std::vector<double>(bench.nodes, 0.0));
  for (int n = 1; n < bench.nodes; ++n) EXPECT_LT(std::fabs(i[n]), 1e-29) << bench.ckt.node_name(n);
}

// The derivative fields of every branch current, the temperature rise's
// included, against central differences of its value: the evaluation called
// directly (the device code grounds the signal th, so no load shows that
// column).  Negative aljei and aljep make the junction factors of the
// depletion charges follow the temperature; forward and reverse bias.
TEST(Orvidceq, BranchDerivativesMatchCentralDifferencesInEverySignal) {
  auto ov = load("orvidceq/liborvidc.so");
  ASSERT_TRUE(ov);
  using Eval = void (*)(double, double, double, double, double, double, double, double, double,
                        double, CKTcircuit*, GENinstance*);
  using DdtBegin = void (*)(CKTcircuit*, int, int);
  const auto eval = reinterpret_cast<Eval>(ov->symbol("ORVIDCevaluate"));
  const auto ddt_begin = reinterpret_cast<DdtBegin>(ov->symbol("SPICE3eqDdtBegin"));
  ASSERT_TRUE(eval && ddt_begin);
  struct Rec {
    double val;
    double D[10];
  };
  const char* const branches[] = {"I_b_ci",  "I_b_bp", "I_bp_bi", "I_bp_ei", "I_bp_si",
                                  "I_bp_ci", "I_bp_e", "I_bi_ci", "I_bi_ei", "I_si_ci",
                                  "I_ci_ei", "I_ci_c", "I_ei_e",  "I_si_s"};
  std::vector<const Rec*> rec;
  for (const char* b : branches) {
    rec.push_back(static_cast<const Rec*>(ov->symbol(b)));
    ASSERT_TRUE(rec.back()) << b;
  }
  Circuit ckt(tight());
  const int c = ckt.node("c"), b = ckt.node("b"), e = ckt.node("e"), s = ckt.node("s");
  GENmodel* m = add_model(ckt, *ov, true);
  Card extra = kWithSubstrate;
  extra.insert(extra.end(), {{"aljei", -2.5}, {"aljep", -2.4}});
  for (const auto& [k, v] : extra) ASSERT_EQ(ckt.set_model_param(m, k, v), OK) << k;
  GENinstance* inst = ckt.add_instance(m, "q1", {c, b, e, s});
  ASSERT_TRUE(ckt.setup());
  // the charges' time derivatives are 0 without a circuit for ddt
  ddt_begin(nullptr, 0, 11);
  using V = std::array<double, 10>;  // c b e s ci ei bp bi si th
  const std::vector<V> points = {{2.0, 0.85, 0.0, -1.0, 1.9, 0.01, 0.84, 0.83, -0.9, 2.0},
                                 {4.0, -0.5, 0.0, 0.0, 3.99, 0.001, -0.49, -0.48, 0.0, 3.0}};
  auto at = [&](const V& v) {
    eval(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], ckt.ckt(), inst);
    std::vector<Rec> r;
    for (const Rec* p : rec) r.push_back(*p);
    return r;
  };
  // the evaluations print their debug lines: keep them apart from the test's
  struct Point {
    std::vector<Rec> r0, up[10], down[10];
  };
  std::vector<Point> got(points.size());
  const double h = 1e-6;
  const std::string text = captured_stdout([&] {
    for (std::size_t p = 0; p < points.size(); ++p) {
      got[p].r0 = at(points[p]);
      for (int k = 0; k < 10; ++k) {
        V up = points[p], down = points[p];
        up[k] += h;
        down[k] -= h;
        got[p].up[k] = at(up);
        got[p].down[k] = at(down);
      }
    }
  });
  for (std::size_t p = 0; p < points.size(); ++p)
    for (int k = 0; k < 10; ++k)
      for (std::size_t n = 0; n < rec.size(); ++n) {
        const Rec& r0 = got[p].r0[n];
        double scale = 0;
        for (double d : r0.D) scale = std::max(scale, std::fabs(d));
        const double fd = (got[p].up[k][n].val - got[p].down[k][n].val) / (2 * h);
        EXPECT_NEAR(r0.D[k], fd, 1e-6 * scale + 1e-25)
            << branches[n] << " by signal " << k << " at V(c) " << points[p][0];
      }
  EXPECT_FALSE(text.empty());
}

// Every evaluation prints its debug lines on the standard output, whatever
// the host's debug switch; the debug log gets none of them.
TEST(Orvidceq, DebugLinesOnTheStandardOutputAtEveryEvaluation) {
  auto ov = load("orvidceq/liborvidc.so");
  ASSERT_TRUE(ov);
  for (int mode : {0, 1}) {
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ov->set_streams(stderr, log, mode);
    Bench bench(*ov, kWithSubstrate);
    std::vector<double> v(bench.nodes, 0.0);
    v[bench.ckt.find_node("b")] = 0.7;
    const std::string text = captured_stdout([&] { bench.currents(v); });
    const std::string logged = slurp(log);
    EXPECT_TRUE(logged.empty()) << logged;
    // Each evaluation: six lines, each ended by its own newline.
    EXPECT_EQ(text.find("VT = "), 0u) << text;
    for (const char* line :
         {"\nqtt0 = ", "\n itss_t= ", "\nHSS_suB= ", "\nV(b,e)=     0.7 \ncrbi= "})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_TRUE(lines > 0 && lines % 6 == 0) << text;
  }
  ov->set_streams(stderr, stderr, 0);
}

// Below tnom the temperature difference is 0, so the linear laws keep their
// nominal values; the collector-substrate saturation current takes msc as a
// factor of the band-gap term (itss divides by msf).
TEST(Orvidceq, TemperatureDifferenceAndSubstrateSaturationCurrent) {
  auto ov = load("orvidceq/liborvidc.so");
  ASSERT_TRUE(ov);
  Card card = kWithSubstrate;
  card.push_back({"msc", 2.0});
  for (double temp : {250.0, 300.15, 350.0}) {
    Bench bench(*ov, card, temp);
    const std::string text =
        captured_stdout([&] { bench.currents(std::vector<double>(bench.nodes, 0.0)); });
    double vt = 0, tdev = 0, tnom = 0, tamb = 0, qtt0 = 0, dt = -1, itss = 0, msf = 0, tsf = 0,
           vt2 = 0, iscs = 0, msc = 0;
    ASSERT_EQ(
        std::sscanf(text.c_str(), "VT = %lg  Tdev= %lg Tnom= %lg Tamb= %lg  \nqtt0 = %lg dT = %lg",
                    &vt, &tdev, &tnom, &tamb, &qtt0, &dt),
        6)
        << text;
    const auto at = text.find(" itss_t= ");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + at,
                          " itss_t= %lg  msf= %lg  tsf_t= %lg  VT= %lg  iscs_t= %lg  msc= %lg",
                          &itss, &msf, &tsf, &vt2, &iscs, &msc),
              6)
        << text;
    EXPECT_NEAR(tdev, temp, 1e-9);
    EXPECT_NEAR(dt, temp > tnom ? temp - tnom : 0.0, 1e-9) << temp;
    const double r_vgvt = (3 * vt * std::log(qtt0) + 1.17 * (qtt0 - 1)) / vt;
    EXPECT_NEAR(iscs / (1e-17 * std::exp(r_vgvt * 2.0)), 1.0, 1e-4) << temp;
  }
}

// A transient of a switched stage: the charges go through the host's ddt;
// the end point is the operating point at the final input.
TEST(Orvidceq, TransientSettlesAtTheOperatingPoint) {
  auto ov = load("orvidceq/liborvidc.so");
  ASSERT_TRUE(ov);
  Options o;
  o.reltol = 1e-6;
  o.abstol = 1e-12;
  Circuit ckt(o);
  const int in = ckt.node("in"), b = ckt.node("b"), c = ckt.node("c"), vcc = ckt.node("vcc");
  Source pulse;
  pulse.kind = Source::Kind::kPulse;
  pulse.args = {0.0, 2.0, 1e-9, 1e-10, 1e-10, 1.0, 2.0};
  ckt.add_vsource("VIN", in, 0, pulse);
  ckt.add_vsource("VCC", vcc, 0, dc(3.0));
  ckt.add_resistor("RB", in, b, 2e3);
  ckt.add_resistor("RL", vcc, c, 1e3);
  ckt.add_instance(add_model(ckt, *ov, true), "q1", {c, b, 0, 0});
  spice3host::TranResult tr;
  auto s = ckt.tran(1e-10, 2e-8, 0, false, &tr);
  ASSERT_TRUE(s) << s.message;
  Circuit dcckt(o);
  const int in2 = dcckt.node("in"), b2 = dcckt.node("b"), c2 = dcckt.node("c"),
            vcc2 = dcckt.node("vcc");
  dcckt.add_vsource("VIN", in2, 0, dc(2.0));
  dcckt.add_vsource("VCC", vcc2, 0, dc(3.0));
  dcckt.add_resistor("RB", in2, b2, 2e3);
  dcckt.add_resistor("RL", vcc2, c2, 1e3);
  dcckt.add_instance(add_model(dcckt, *ov, true), "q1", {c2, b2, 0, 0});
  std::vector<double> x;
  ASSERT_TRUE(dcckt.op(&x));
  EXPECT_NEAR(tr.x.back()[c], x[c2], 1e-3);
  EXPECT_NEAR(tr.x.back()[b], x[b2], 1e-3);
  // The collector went down from the supply: the stage switched.
  EXPECT_NEAR(tr.x.front()[c], 3.0, 1e-6);
  EXPECT_LT(tr.x.back()[c], 1.0);
}

// The three analog functions through the plug-in's exported symbols: each
// form at its threshold (the series and polynomial forms take the threshold
// itself), the base resistance's cases, and every derivative field against
// central differences of the function's own value.
struct Rec {
  double val;
  double D[10];
};
using Fct = Rec (*)(Rec, Rec);
using Fci = Rec (*)(Rec, Rec, Rec);
using Rbi = Rec (*)(Rec, Rec, Rec, Rec, Rec, Rec, Rec, Rec, Rec, Rec, Rec);

TEST(Orvidceq, AnalogFunctionsAtTheirThresholds) {
  auto ov = load("orvidceq/liborvidc.so");
  ASSERT_TRUE(ov);
  const auto fct = reinterpret_cast<Fct>(ov->symbol("HICFCT"));
  const auto fci = reinterpret_cast<Fci>(ov->symbol("HICFCI"));
  const auto rbi = reinterpret_cast<Rbi>(ov->symbol("HICRBI"));
  ASSERT_TRUE(fct && fci && rbi);
  // Argument k of a call carries the derivative 1 in field k; call(a) gives
  // the result for the argument values a.
  using Call = std::function<Rec(const std::vector<double>&)>;
  auto rec = [](const std::vector<double>& a, std::size_t k) {
    Rec r{};
    r.val = a[k];
    if (k < 10) r.D[k] = 1;
    return r;
  };
  const Call call_fct = [&](const std::vector<double>& a) { return fct(rec(a, 0), rec(a, 1)); };
  const Call call_fci = [&](const std::vector<double>& a) {
    return fci(rec(a, 0), rec(a, 1), rec(a, 2));
  };
  // rbi0 fdqr0 fgeo fqi qp0 VT sel Qjei Qjci Qf ibei; sel carries no derivative.
  const Call call_rbi = [&](const std::vector<double>& a) {
    Rec sel{};
    sel.val = a[6];
    Rec ib{};
    ib.val = a[10];
    ib.D[6] = 1;
    return rbi(rec(a, 0), rec(a, 1), rec(a, 2), rec(a, 3), rec(a, 4), rec(a, 5), sel, rec(a, 7),
               rec(a, 8), rec(a, 9), ib);
  };
  // The base resistance with charge reference (1 + fdqr0) qp0 and the
  // crowding factor of eta.
  auto rbi_of = [](const std::vector<double>& a) {
    const double f = (1 + a[1]) * a[4];
    const double fp = a[9] > 0 ? (a[7] + a[9] * a[3]) / (a[7] + a[9]) : 1.0;
    double r = a[0] * f / (f + a[7] + a[8] + a[9]);
    const double eta = r * a[10] * a[2] / a[5];
    if (a[10] >= 1e-20 && eta >= 0.001) r *= eta < 0.02 ? 1 - 0.5 * eta : std::log1p(eta) / eta;
    return a[6] == 1 ? r * fp : fp;
  };
  const double z = 1e-6, z2 = z * z;
  const std::vector<double> rb = {40, 0.1, 0.7, 0.9, 2e-14, 0.0258, 1, 1e-14, 5e-15, 2e-14, 1e-4};
  auto with = [](std::vector<double> a, std::size_t k, double v) {
    a[k] = v;
    return a;
  };
  struct Case {
    const char* what;
    const Call* fn;
    std::vector<double> args;
    double want;
    bool smooth;  // no threshold within the difference step
  };
  const std::vector<Case> cases = {
      {"HICFCT series at a = 1e-6", &call_fct, {2, 0.5e-6}, 0.5 * 1e-6 * 0.5e-6, false},
      {"HICFCT log form", &call_fct, {2, 0.3}, (0.6 - std::log(1.6)) / 2, true},
      {"HICFCT negative a", &call_fct, {-2, 0.3}, 0.5 * -0.6 * 0.3, true},
      {"HICFCI polynomial at z = 1e-6",
       &call_fci,
       {2, 1, 0.5e-6},
       ((2 - 1) * (2 - z2) + 1 * 1.5 * (z + 3 - z2 - z2 * z)) * 0.25e-12,
       false},
      {"HICFCI log form",
       &call_fci,
       {2, 1, 0.3},
       ((1 - 0.5) * 0.25 * (1.6 * 1.6 * (2 * std::log(1.6) - 1) + 1) +
        0.5 * (1.6 * 1.6 * 1.6 * (3 * std::log(1.6) - 1) + 1) / 9) /
           2,
       true},
      {"HICRBI eta >= 0.02", &call_rbi, rb, rbi_of(rb), true},
      {"HICRBI 0.001 <= eta < 0.02", &call_rbi, with(rb, 10, 2.6e-5), rbi_of(with(rb, 10, 2.6e-5)),
       true},
      {"HICRBI eta < 0.001", &call_rbi, with(rb, 10, 1e-6), rbi_of(with(rb, 10, 1e-6)), true},
      {"HICRBI ibei below 1e-20", &call_rbi, with(rb, 10, 0.99e-20), rbi_of(with(rb, 10, 0.99e-20)),
       false},
      {"HICRBI Qf = 0", &call_rbi, with(rb, 9, 0.0), rbi_of(with(rb, 9, 0.0)), false},
      {"HICRBI fp (selector 2)", &call_rbi, with(rb, 6, 2), rbi_of(with(rb, 6, 2)), true},
      {"HICRBI fp (selector 3)", &call_rbi, with(rb, 6, 3), rbi_of(with(rb, 6, 3)), true},
      {"HICRBI rbi0 = 0", &call_rbi, with(rb, 0, 0.0), 0.0, false},
      {"HICRBI rbi0 = 0, fp", &call_rbi, with(with(rb, 0, 0.0), 6, 2), 1.0, false},
  };
  for (const auto& c : cases) {
    const Rec r = (*c.fn)(c.args);
    EXPECT_NEAR(r.val, c.want, 1e-12 * std::fabs(c.want)) << c.what;
    for (std::size_t k = 0; k < c.args.size(); ++k) {
      const std::size_t field = c.fn == &call_rbi && k == 10 ? 6 : k;
      if (field >= 10 || (c.fn == &call_rbi && k == 6)) continue;
      if (c.args[0] == 0 && c.fn == &call_rbi) {
        EXPECT_EQ(r.D[field], 0.0) << c.what << " field " << field;
        continue;
      }
      if (!c.smooth) continue;
      const double h = 1e-6 * std::max(std::fabs(c.args[k]), 1e-30);
      const double up = (*c.fn)(with(c.args, k, c.args[k] + h)).val;
      const double down = (*c.fn)(with(c.args, k, c.args[k] - h)).val;
      const double fd = (up - down) / (2 * h);
      EXPECT_NEAR(
          r.D[field], fd,
          1e-6 * std::fabs(fd) + 1e-9 * std::fabs(r.val) / std::max(std::fabs(c.args[k]), 1e-300))
          << c.what << " derivative by argument " << k;
    }
  }
}

}  // namespace
