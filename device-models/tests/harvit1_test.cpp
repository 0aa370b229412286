// The Gummel-Poon plug-in harvit1 (built from its Verilog-A source by the
// compiler) in our host, against ngspice's built-in Gummel-Poon transistor
// (level 1) on the same card: Gummel plots, output curves, a temperature
// sweep, the transient of a switching inverter and the small-signal response
// of an amplifier; the stored derivatives; the pnp mirror; and the model's
// own edge cases through single loads.
//
// Tolerances.  Both sides solve to reltol 1e-9, so the DC currents agree to
// what the two implementations' rounding leaves (4e-9 relative at worst on
// these cards); they are checked at 1e-6 relative, after an allowance of
// 1e-11 A for the placement of the junction conductance (below).  The
// thermal voltage differs: harvit1 uses k/q = 1.3806226e-23/1.6021918e-19,
// ngspice 1.38064852e-23/1.6021766208e-19, 2.8e-5 apart, which moves an
// exponential at 0.8 V by 9e-4.  ngspice therefore runs at the temperature
// (and nominal temperature) in kelvin scaled by the ratio of the two
// constants, which gives it our thermal voltage and our T/Tnom; currents do
// not depend on anything else of the temperature.  The junction potentials
// do (their shift has a term in T itself), by up to 1e-5 V away from tnom,
// so the small-signal response there is checked at 1e-5.  The transient is
// checked at 1e-4 of the 5 V swing at every ngspice time point (it reaches
// about 1e-5): the two simulators take their own time steps (0.02 ns at
// most), and what differs is their truncation error and the linear
// interpolation between our points, not the model.
//
// The model's departures are kept out of the comparison: the junction
// conductance of harvit1 is a fixed 1e-12 siemens inside the transport
// currents (so 1e-12 (vbe - vbc)/qb flows in the collector); ngspice 39 puts
// its gmin (left at 1e-12) beside the leakage currents instead, into the
// base.  The two differ by 1e-12 S times a junction voltage, a few pA at most
// here, which the allowance kFloor covers.  The substrate terminal is tied to
// the collector in both, so that ngspice's substrate diode carries no
// current; area is 1; rbm, xcjc and the series resistances are given, so
// their differing defaults do not matter.  Junction limiting (ngspice has it,
// harvit1 not) does not change a converged solution.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ngspice_reference.h"
#include "model_card.h"
#include "spice3host.h"
#include "testsupport.h"

namespace {

using spice3host::Circuit;
using spice3host::Options;
using spice3host::Plugin;
using spice3host::Source;
using Rows = ngspice_reference::Rows;

using modeltest::Card;
using modeltest::with;

// The full card of the comparison.
const Card kFullCard = {
    {"is", 1e-16},  {"bf", 120},   {"br", 2},     {"nf", 1.01},   {"nr", 1.02},  {"vaf", 60},
    {"var", 8},     {"ikf", 0.05}, {"ikr", 0.01}, {"ise", 5e-15}, {"ne", 1.6},   {"isc", 2e-14},
    {"nc", 1.8},    {"rb", 150},   {"irb", 1e-4}, {"rbm", 20},    {"re", 1.5},   {"rc", 12},
    {"cje", 1e-12}, {"vje", 0.8},  {"mje", 0.35}, {"cjc", 6e-13}, {"vjc", 0.7},  {"mjc", 0.4},
    {"xcjc", 0.6},  {"tf", 3e-10}, {"xtf", 2},    {"vtf", 3},     {"itf", 0.04}, {"tr", 8e-9},
    {"xtb", 1.5},   {"eg", 1.12},  {"xti", 3.5}};

constexpr double kKqOurs = 1.3806226e-23 / 1.6021918e-19;
constexpr double kKqNgspice = 1.38064852e-23 / 1.6021766208e-19;

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The Celsius temperature at which ngspice's thermal voltage is ours at c.
std::string ng_celsius(double c) {
  return num((c + 273.15) * kKqOurs / kKqNgspice - 273.15);
}

std::string ng_model(const Card& card, bool pnp = false) {
  std::string m = std::string(".model qm ") + (pnp ? "PNP" : "NPN");
  for (const auto& [k, v] : card) m += " " + k + "=" + num(v);
  return m + "\n";
}

std::string ng_options(double celsius) {
  return ".temp " + ng_celsius(celsius) + "\n.options tnom=" + ng_celsius(27) +
         " reltol=1e-9 abstol=1e-18 vntol=1e-12\n";
}

Rows run_ngspice(const testsupport::TempDir& tmp, const std::string& name,
                 const std::string& netlist) {
  testsupport::write_file(tmp.file(name + ".cir"), netlist);
  auto r = testsupport::run({"ngspice", "-b", tmp.file(name + ".cir")});
  Rows rows = ngspice_reference::read_rows(tmp.file(name + ".txt"));
  EXPECT_FALSE(rows.empty()) << r.out << r.err;
  return rows;
}

std::unique_ptr<Plugin> load_harvit1() {
  std::string err;
  auto p = Plugin::load(std::string(DEVICE_MODELS_BUILD_DIR) + "/harvit1/libharvit1.so", "", &err);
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

GENmodel* add_model(Circuit& ckt, Plugin& p, const Card& card) {
  GENmodel* m = ckt.add_model(p, "qm");
  for (const auto& [k, v] : card) EXPECT_EQ(ckt.set_model_param(m, k, v), OK) << k;
  return m;
}

Options tight(double celsius) {
  Options o;
  o.reltol = 1e-9;
  // The device's convergence test compares its port currents within
  // reltol and abstol: a current through rc = 12 ohm at 5 V cannot be
  // resolved below 5 V x 1e-16 / 12 ohm = 4e-17 A, so abstol stays above it.
  o.abstol = 1e-15;
  o.vntol = 1e-12;
  o.temp = celsius + 273.15;
  return o;
}

struct Currents {
  double ic = 0, ib = 0;
};

// Collector and base current of one transistor (substrate on the collector,
// emitter grounded) at the base and collector voltages given.
Currents host_dc(Plugin& p, const Card& card, double vb, double vc, double celsius = 27,
                 int type = 1, double dtemp = 0) {
  Circuit ckt(tight(celsius));
  const int b = ckt.node("b"), c = ckt.node("c");
  ckt.add_vsource("VB", b, 0, dc(vb));
  ckt.add_vsource("VC", c, 0, dc(vc));
  GENinstance* q = ckt.add_instance(add_model(ckt, p, card), "q1", {c, b, 0, c});
  EXPECT_EQ(ckt.set_instance_param(q, "type", type), OK);
  if (dtemp != 0) {
    EXPECT_EQ(ckt.set_instance_param(q, "dt", dtemp), OK);
  }
  auto s = ckt.op();
  EXPECT_TRUE(s) << s.message << " at vb " << vb << " vc " << vc;
  return {ask(ckt, q, "Ic"), ask(ckt, q, "Ib")};
}

// |a - b| relative to the larger of the two, after the difference that the
// placement of the 1e-12 siemens junction conductance may make (kFloor).
constexpr double kFloor = 1e-11;
double rel(double a, double b) {
  const double m = std::max(std::fabs(a), std::fabs(b));
  const double d = std::max(0.0, std::fabs(a - b) - kFloor);
  return m == 0 ? 0 : d / m;
}

// A Gummel sweep (collector at 2 V) of ngspice on a card at a temperature:
// rows of vb, ib, ic (ngspice's source currents negated).
Rows ngspice_gummel(const testsupport::TempDir& tmp, const std::string& name, const Card& card,
                    double celsius, double from, double to, double step) {
  const Rows raw = run_ngspice(tmp, name,
                               "gummel\nVB b 0 0\nVC c 0 2\nQ1 c b 0 c qm\n" + ng_model(card) +
                                   ng_options(celsius) + ".control\ndc VB " + num(from) + " " +
                                   num(to) + " " + num(step) + "\nwrdata " +
                                   tmp.file(name + ".txt") + " i(vb) i(vc)\n.endc\n.end\n");
  Rows out;
  for (const auto& r : raw)
    if (r.size() == 4) out.push_back({r[0], -r[1], -r[3]});
  return out;
}

struct GummelCase {
  const char* name;
  Card card;
};

class Gummel : public ::testing::TestWithParam<GummelCase> {};

// Ic and Ib over vbe from deep reverse bias (below -5 nf vt, where the
// junction current is the fixed conductance's minus the saturation current)
// to high injection, on the full card and on cards that take out the knee
// currents and the Early voltages.
TEST_P(Gummel, AgreesWithNgspice) {
  const GummelCase& gc = GetParam();
  testsupport::TempDir tmp;
  const Rows ref = ngspice_gummel(tmp, gc.name, gc.card, 27, -0.5, 1.0, 0.02);
  ASSERT_EQ(ref.size(), 76u);
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  double worst = 0;
  for (const auto& r : ref) {
    const Currents h = host_dc(*p, gc.card, r[0], 2.0);
    worst = std::max({worst, rel(h.ib, r[1]), rel(h.ic, r[2])});
    EXPECT_LT(rel(h.ib, r[1]), 1e-6) << "vb " << r[0] << " ib " << h.ib << " ngspice " << r[1];
    EXPECT_LT(rel(h.ic, r[2]), 1e-6) << "vb " << r[0] << " ic " << h.ic << " ngspice " << r[2];
  }
  RecordProperty("worst_relative_difference", num(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Gummel,
    ::testing::Values(GummelCase{"full", kFullCard},
                      GummelCase{"reverse_knee_only", with(kFullCard, {{"ikf", 0}})},
                      GummelCase{"no_knees_no_early",
                                 with(kFullCard, {{"ikf", 0}, {"ikr", 0}, {"vaf", 0}, {"var", 0}})},
                      GummelCase{"no_irb", with(kFullCard, {{"irb", 0}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Output curves: Ic over vce from 0 (saturation) to 5 V at three base
// voltages.
TEST(Harvit1, OutputCurvesAgreeWithNgspice) {
  testsupport::TempDir tmp;
  const Rows raw =
      run_ngspice(tmp, "out",
                  "output\nVB b 0 0.7\nVC c 0 0\nQ1 c b 0 c qm\n" + ng_model(kFullCard) +
                      ng_options(27) + ".control\ndc VC 0 5 0.25 VB 0.7 0.8 0.05\nwrdata " +
                      tmp.file("out.txt") + " i(vc) v(b)\n.endc\n.end\n");
  ASSERT_EQ(raw.size(), 63u);
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  for (const auto& r : raw) {
    const Currents h = host_dc(*p, kFullCard, r[3], r[0]);
    EXPECT_LT(rel(h.ic, -r[1]), 1e-6) << "vb " << r[3] << " vc " << r[0];
  }
}

// The Gummel plot at five temperatures with tnom 27: saturation currents,
// gains and leakage currents scaled with xti, eg, xtb, ne and nc.
TEST(Harvit1, TemperatureSweepAgreesWithNgspice) {
  testsupport::TempDir tmp;
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  for (double celsius : {-40.0, 0.0, 27.0, 85.0, 125.0}) {
    const Rows ref = ngspice_gummel(tmp, "t" + std::to_string(static_cast<int>(celsius) + 100),
                                    kFullCard, celsius, 0.3, 0.95, 0.05);
    ASSERT_EQ(ref.size(), 14u);
    for (const auto& r : ref) {
      const Currents h = host_dc(*p, kFullCard, r[0], 2.0, celsius);
      EXPECT_LT(rel(h.ib, r[1]), 1e-6) << celsius << " C, vb " << r[0];
      EXPECT_LT(rel(h.ic, r[2]), 1e-6) << celsius << " C, vb " << r[0];
    }
  }
}

// A resistor-loaded inverter switched by a pulse through a base resistor:
// depletion charges of both junctions (part of the base-collector one at the
// outer base), the bias-dependent transit time and the reverse transit time
// in saturation.
TEST(Harvit1, InverterTransientAgreesWithNgspice) {
  constexpr double kStep = 0.02e-9, kStop = 100e-9;
  testsupport::TempDir tmp;
  const Rows ref = run_ngspice(
      tmp, "inv",
      "inverter\nVCC vcc 0 5\nVIN in 0 PULSE(0 3 2n 1n 1n 40n 200n)\nRBX in b 4.7k\n"
      "RL vcc c 1k\nQ1 c b 0 c qm\n" +
          ng_model(kFullCard) + ng_options(27) + ".options method=trap\n.control\ntran " +
          num(kStep) + " " + num(kStop) + " 0 " + num(kStep) + "\nwrdata " + tmp.file("inv.txt") +
          " v(c) v(b)\n.endc\n.end\n");
  ASSERT_GT(ref.size(), 1000u);

  auto p = load_harvit1();
  ASSERT_TRUE(p);
  Options o = tight(27);
  o.reltol = 1e-6;
  // The device's convergence test compares its port currents within
  // reltol and abstol: a current through rc = 12 ohm at 5 V cannot be
  // resolved below 5 V x 1e-16 / 12 ohm = 4e-17 A, so abstol stays above it.
  o.abstol = 1e-15;
  o.vntol = 1e-9;
  Circuit ckt(o);
  const int vcc = ckt.node("vcc"), in = ckt.node("in"), b = ckt.node("b"), c = ckt.node("c");
  ckt.add_vsource("VCC", vcc, 0, dc(5));
  Source pulse;
  pulse.kind = Source::Kind::kPulse;
  pulse.args = {0, 3, 2e-9, 1e-9, 1e-9, 40e-9, 200e-9};
  ckt.add_vsource("VIN", in, 0, pulse);
  ckt.add_resistor("RBX", in, b, 4.7e3);
  ckt.add_resistor("RL", vcc, c, 1e3);
  ckt.add_instance(add_model(ckt, *p, kFullCard), "q1", {c, b, 0, c});
  spice3host::TranResult res;
  auto s = ckt.tran(kStep, kStop, kStep, false, &res);
  ASSERT_TRUE(s) << s.message;
  double worst_c = 0, worst_b = 0, low = 5;
  for (const auto& r : ref) {
    worst_c = std::max(worst_c, std::fabs(res.at(c, r[0]) - r[1]));
    worst_b = std::max(worst_b, std::fabs(res.at(b, r[0]) - r[3]));
    low = std::min(low, r[1]);
  }
  EXPECT_LT(low, 0.3);  // the transistor saturates
  EXPECT_LT(worst_c, 1e-4 * 5) << "collector";
  EXPECT_LT(worst_b, 1e-4 * 5) << "base";
  RecordProperty("worst_collector_difference", num(worst_c));
  RecordProperty("worst_base_difference", num(worst_b));
}

}  // namespace

// The small-signal response of the inverter biased into its active region,
// from 1 kHz to 10 GHz: the stored conductances and charge derivatives (the
// transit time's dependence on both junctions included) against ngspice's
// small-signal model.  ngspice linearises the base resistance as a fixed
// conductance at the operating point; harvit1 carries its derivatives with
// respect to the junction voltages (through qb, or the base current with
// irb), the exact linearisation.  With rbm = rb the base resistance is
// constant and the two small-signal models are the same.
TEST(Harvit1, SmallSignalAgreesWithNgspice) {
  const Card card = with(kFullCard, {{"rbm", 150}});
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  // At 27 C and, for the scaled junction potentials and capacitances, at -40
  // and 125 C.  Away from tnom the temperature that gives ngspice our
  // thermal voltage also moves its junction potentials by up to 1e-5 V (the
  // potential shift's 1.1150877 T/300.15 term scales with it), which moves
  // the capacitances by a few 1e-6: 1e-5 there.
  for (double celsius : {27.0, -40.0, 125.0}) {
    const double tol = celsius == 27.0 ? 1e-6 : 1e-5;
    testsupport::TempDir tmp;
    const Rows ref = run_ngspice(
        tmp, "ac",
        "amplifier\nVCC vcc 0 5\nVIN in 0 DC 1.2 AC 1\nRBX in b 47k\nRL vcc c 1k\n"
        "Q1 c b 0 c qm\n" +
            ng_model(card) + ng_options(celsius) + ".control\nac dec 5 1k 10g\nwrdata " +
            tmp.file("ac.txt") + " v(c) v(b)\n.endc\n.end\n");
    ASSERT_EQ(ref.size(), 36u);
    Circuit ckt(tight(celsius));
    const int vcc = ckt.node("vcc"), in = ckt.node("in"), b = ckt.node("b"), c = ckt.node("c");
    ckt.add_vsource("VCC", vcc, 0, dc(5));
    Source vin = dc(1.2);
    vin.ac_mag = 1;
    ckt.add_vsource("VIN", in, 0, vin);
    ckt.add_resistor("RBX", in, b, 47e3);
    ckt.add_resistor("RL", vcc, c, 1e3);
    ckt.add_instance(add_model(ckt, *p, card), "q1", {c, b, 0, c});
    spice3host::AcResult res;
    auto s = ckt.ac(Circuit::Sweep::kDec, 5, 1e3, 1e10, &res);
    ASSERT_TRUE(s) << s.message;
    ASSERT_EQ(res.freq.size(), ref.size());
    EXPECT_GT(std::abs(res.x[0][c]), 1.0);  // an amplifier at low frequencies
    for (std::size_t i = 0; i < ref.size(); ++i) {
      const std::complex<double> vc(ref[i][1], ref[i][2]), vb(ref[i][4], ref[i][5]);
      EXPECT_LT(std::abs(res.x[i][c] - vc), tol * std::abs(vc)) << celsius << " C " << ref[i][0];
      EXPECT_LT(std::abs(res.x[i][b] - vb), tol * std::abs(vb)) << celsius << " C " << ref[i][0];
    }
  }
}

// ---- single loads at chosen node voltages ----

const char* const kSignals[] = {"c", "b", "e", "s", "ep", "bp", "cp"};
const char* const kBranches[] = {"I_e_ep", "I_c_cp",  "I_b_bp", "I_cp_ep", "I_bp_ep", "I_s_cp",
                                 "I_b_cp", "I_bp_cp", "q_s_cp", "q_b_cp",  "q_bp_cp", "q_bp_ep"};

// One transistor whose seven node voltages are set by hand and loaded once.
class Bench {
 public:
  Bench(Plugin& p, const Card& card, int type = 1, double celsius = 27) : ckt_(tight(celsius)) {
    for (int i = 0; i < 4; ++i) nodes_[i] = ckt_.node(kSignals[i]);
    q_ = ckt_.add_instance(add_model(ckt_, p, card), "q1",
                           {nodes_[0], nodes_[1], nodes_[2], nodes_[3]});
    EXPECT_EQ(ckt_.set_instance_param(q_, "type", type), OK);
    EXPECT_TRUE(ckt_.setup());
    for (int i = 4; i < 7; ++i) {
      IFvalue v{};
      EXPECT_EQ(ckt_.ask_instance(q_, std::string(kSignals[i]) + "node", &v), OK);
      nodes_[i] = v.iValue;
    }
  }
  // Loads at the voltages of c, b, e, s, ep, bp, cp.
  void load(const std::array<double, 7>& v) {
    for (int i = 0; i < 7; ++i) ckt_.set_solution(nodes_[i], v[i]);
    EXPECT_TRUE(ckt_.load_at(MODEDCOP | MODEINITFLOAT));
  }
  double ask(const std::string& key) { return ::ask(ckt_, q_, key); }
  Circuit& circuit() { return ckt_; }
  int node(int signal) const { return nodes_[signal]; }
  int set(const std::string& key, double value) { return ckt_.set_instance_param(q_, key, value); }

 private:
  Circuit ckt_;
  std::array<int, 7> nodes_{};
  GENinstance* q_ = nullptr;
};

struct Bias {
  const char* region;
  std::array<double, 7> v;  // c, b, e, s, ep, bp, cp
};

const Bias kBiases[] = {
    {"forward_active", {2.0, 0.8, 0.0, 0.0, 0.01, 0.78, 1.98}},
    {"saturated", {0.2, 0.85, 0.0, 0.0, 0.02, 0.83, 0.18}},
    {"reverse_active", {0.0, 0.75, 1.5, 0.0, 1.49, 0.74, 0.01}},
    {"off_deep_reverse", {3.0, -0.6, 0.5, -1.0, 0.5, -0.6, 3.0}},
    {"forward_beyond_fc", {0.5, 0.9, 0.0, 1.0, 0.0, 0.9, 0.5}},
};

// Every stored derivative of every branch current and charge against the
// central difference of the stored values, in each operating region.
TEST(Harvit1, StoredDerivativesMatchFiniteDifferences) {
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  const Card card = with(kFullCard, {{"cjs", 2e-13}});
  for (int type : {1, -1}) {
    Bench bench(*p, card, type);
    for (const Bias& bias : kBiases) {
      std::array<double, 7> v = bias.v;
      for (double& x : v) x *= type;
      bench.load(v);
      std::vector<std::vector<double>> stored;
      for (const char* br : kBranches) {
        std::vector<double> d;
        for (const char* s : kSignals) d.push_back(bench.ask(std::string(br) + "_D_" + s));
        stored.push_back(d);
      }
      for (int k = 0; k < 7; ++k) {
        constexpr double h = 1e-6;
        std::array<double, 7> up = v, down = v;
        up[k] += h;
        down[k] -= h;
        std::vector<double> fu, fd;
        bench.load(up);
        for (const char* br : kBranches) fu.push_back(bench.ask(br));
        bench.load(down);
        for (const char* br : kBranches) fd.push_back(bench.ask(br));
        for (std::size_t j = 0; j < std::size(kBranches); ++j) {
          const double fdiff = (fu[j] - fd[j]) / (2 * h);
          const double scale = std::max(std::fabs(fdiff), std::fabs(stored[j][k]));
          // The difference quotient's own rounding: a few ulps of the value
          // over 2h.
          const double rounding = 1e-15 * std::max(std::fabs(fu[j]), std::fabs(fd[j])) / h;
          EXPECT_LE(std::fabs(fdiff - stored[j][k]), 1e-5 * scale + rounding + 1e-20)
              << bias.region << " type " << type << " " << kBranches[j] << "_D_" << kSignals[k];
        }
      }
    }
  }
}

// type = -1 with every node voltage negated gives every port current, port
// charge, branch current and charge of type = 1 negated, and the same
// derivatives, exactly.
TEST(Harvit1, PnpMirrorsNpnExactly) {
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  const Card card = with(kFullCard, {{"cjs", 2e-13}});
  Bench npn(*p, card, 1), pnp(*p, card, -1);
  for (const Bias& bias : kBiases) {
    std::array<double, 7> neg = bias.v;
    for (double& x : neg) x = -x;
    npn.load(bias.v);
    pnp.load(neg);
    for (const char* key : {"Ic", "Ib", "Ie", "Is", "Qc", "Qb", "Qe", "Qs"})
      EXPECT_EQ(pnp.ask(key), -npn.ask(key)) << bias.region << " " << key;
    for (const char* br : kBranches) {
      EXPECT_EQ(pnp.ask(br), -npn.ask(br)) << bias.region << " " << br;
      for (const char* s : kSignals) {
        const std::string key = std::string(br) + "_D_" + s;
        EXPECT_EQ(pnp.ask(key), npn.ask(key)) << bias.region << " " << key;
      }
    }
  }
  // And a whole operating point of a pnp in its circuit.
  for (const auto& [vb, vc] : {std::pair{0.75, 2.0}, std::pair{0.9, 0.1}, std::pair{-0.3, 1.0}}) {
    const Currents n = host_dc(*p, kFullCard, vb, vc, 27, 1);
    const Currents m = host_dc(*p, kFullCard, -vb, -vc, 27, -1);
    EXPECT_EQ(m.ic, -n.ic) << vb << " " << vc;
    EXPECT_EQ(m.ib, -n.ib) << vb << " " << vc;
  }
}

// Set-up makes the ground-row element of every signal besides the 49 signal
// pairs, and no branch of the model ever stamps the ground row.
TEST(Harvit1, GroundRowAndSignalSquare) {
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  Bench bench(*p, kFullCard);
  bench.load(kBiases[0].v);
  Circuit& ckt = bench.circuit();
  for (int r = 0; r < 7; ++r) {
    EXPECT_TRUE(ckt.has_element(0, bench.node(r))) << kSignals[r];
    EXPECT_EQ(ckt.element(0, bench.node(r)), 0.0) << kSignals[r];
    for (int c = 0; c < 7; ++c)
      EXPECT_TRUE(ckt.has_element(bench.node(r), bench.node(c))) << kSignals[r] << kSignals[c];
  }
  EXPECT_NE(ckt.element(bench.node(5), bench.node(4)), 0.0);  // bp, ep: the base-emitter junction
}

// The model's own edge cases.
TEST(Harvit1, EdgeCases) {
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  const double vt = 300.15 * kKqOurs;
  const std::array<double, 7> zero{};

  // At zero bias qb is 1 and the base resistance is rb, with and without irb.
  for (double irb : {0.0, 1e-4}) {
    Bench bench(*p, with(kFullCard, {{"irb", irb}}));
    bench.load(zero);
    EXPECT_NEAR(bench.ask("I_b_bp_D_b"), 1 / 150.0, 1e-6 / 150.0) << irb;
    EXPECT_EQ(bench.ask("I_cp_ep"), 0.0);
  }

  // A plain card: no knees, no Early voltages, no leakage; qb = 1.
  const Card plain = {{"is", 1e-16}, {"bf", 100}, {"br", 2}, {"rb", 100}, {"tr", 0}};
  {
    Bench bench(*p, plain);
    // vbe at or below -5 nf vt: cbe = 1e-12 vbe - is.  With vbc = -1 V the
    // base current is cbe/bf + cbc/br, the collector current cbe - cbc - cbc/br.
    for (double vbe : {-5 * vt, -0.2, -2.0}) {
      bench.load({1 + vbe, 0, 0, 0, -vbe, 0, 1.0});
      const double cbe = 1e-12 * vbe - 1e-16, cbc = 1e-12 * -1.0 - 1e-16;
      EXPECT_NEAR(bench.ask("I_bp_ep"), cbe / 100 + cbc / 2, 1e-28) << vbe;
      EXPECT_NEAR(bench.ask("I_cp_ep"), cbe - cbc - cbc / 2, 1e-27) << vbe;
      EXPECT_DOUBLE_EQ(bench.ask("I_bp_ep_D_bp"), 1e-12 / 100 + 1e-12 / 2) << vbe;
    }
    // Beyond 150 nf vt the junction current grows linearly: equal steps of
    // vbe (vbc = 0) give equal steps of the current, exp(150) is each unit.
    std::vector<double> ic;
    for (double x : {151.0, 160.0, 169.0}) {
      bench.load({x * vt, x * vt, 0, 0, 0, x * vt, x * vt});
      ic.push_back(bench.ask("I_cp_ep"));
    }
    const double step = 1e-16 * std::exp(150.0) * 9;
    EXPECT_NEAR(ic[2] - ic[1], step, 1e-9 * step);
    EXPECT_NEAR(ic[1] - ic[0], step, 1e-9 * step);
  }

  // With the default xcjc = 0 the whole base-collector depletion charge lies
  // between b and cp, none between bp and cp (tr = 0).
  {
    const Card c = {{"cjc", 1e-12}, {"vjc", 0.7}, {"mjc", 0.4}, {"rb", 100}};
    Bench bench(*p, c);
    bench.load({1.0, 0, 0, 0, 0, 0, 1.0});
    const double expect = 0.7 * 1e-12 * (1 - std::pow(1 + 1 / 0.7, 1 - 0.4)) / (1 - 0.4);
    EXPECT_NEAR(bench.ask("q_b_cp"), expect, 1e-9 * std::fabs(expect));
    EXPECT_EQ(bench.ask("q_bp_cp"), 0.0);
    EXPECT_NEAR(bench.ask("Qb"), expect, 1e-9 * std::fabs(expect));
  }

  // The area scales every branch current and charge, not the parameters:
  // at the same node voltages an instance of area 2.5 carries 2.5 times
  // the currents and charges of one of area 1.
  {
    Bench one(*p, kFullCard), scaled(*p, kFullCard);
    ASSERT_EQ(scaled.set("area", 2.5), OK);
    for (const Bias& bias : kBiases) {
      one.load(bias.v);
      scaled.load(bias.v);
      for (const char* br : kBranches)
        EXPECT_NEAR(scaled.ask(br), 2.5 * one.ask(br), 1e-14 * std::fabs(one.ask(br)))
            << bias.region << " " << br;
    }
  }

  // dt = 10 gives the currents of an instance whose temp is 10 degrees higher.
  for (const auto& [vb, vc] : {std::pair{0.75, 2.0}, std::pair{0.9, 0.1}}) {
    const Currents warm = host_dc(*p, kFullCard, vb, vc, 37);
    const Currents offset = host_dc(*p, kFullCard, vb, vc, 27, 1, 10);
    EXPECT_NEAR(offset.ic, warm.ic, 1e-12 * std::fabs(warm.ic));
    EXPECT_NEAR(offset.ib, warm.ib, 1e-12 * std::fabs(warm.ib));
  }
}

// The default card keeps rb, rc and re at 1e-6 ohm: a branch of 1e6 S at a
// fraction of a volt, whose row cannot balance below the rounding of its
// terms.  Its operating points are still found, at the default tolerances
// and at tight ones, from cut-off to strong forward bias, and the transport
// current is the closed form (qb = 1: no knees, no Early voltages; vbc far
// below -5 nr vt, so cbc = 1e-12 vbc - is).
TEST(Harvit1, DefaultCardConvergesAtAnyTolerance) {
  auto p = load_harvit1();
  ASSERT_TRUE(p);
  const double vt = 300.15 * kKqOurs;
  for (const Options& opts : {Options{}, tight(27)}) {
    for (double vb : {0.0, 0.1, 0.3, 0.5, 0.6, 0.7, 0.8}) {
      Circuit ckt(opts);
      const int b = ckt.node("b"), c = ckt.node("c");
      ckt.add_vsource("VB", b, 0, dc(vb));
      ckt.add_vsource("VC", c, 0, dc(2.0));
      GENinstance* q = ckt.add_instance(ckt.add_model(*p, "qm"), "q1", {c, b, 0, 0});
      auto s = ckt.op();
      ASSERT_TRUE(s) << s.message << " at vb " << vb << " reltol " << opts.reltol;
      const double cbe = 1e-16 * (std::exp(vb / vt) - 1) + 1e-12 * vb;
      const double cbc = 1e-12 * (vb - 2.0) - 1e-16;
      const double cc = cbe - cbc - cbc;
      EXPECT_NEAR(ask(ckt, q, "I_cp_ep"), cc, 1e-4 * std::fabs(cc) + 1e-15)
          << "vb " << vb << " reltol " << opts.reltol;
    }
  }
}
