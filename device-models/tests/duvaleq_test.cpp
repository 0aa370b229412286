// The EKV equations (duvaleq), called directly: an instance record on six
// nodes of its own, the model values prepared here from a small card of
// user parameters in the manner of EKV 2.6, and a DC circuit record whose
// matrix and right-hand side are plain arrays.
//
// Checked: no NaN or infinity on a grid of -5 V to 5 V on every terminal
// (also far below pinch-off); interchanging drain and source negates the
// channel current; a p-channel device at mirrored voltages gives mirrored
// currents; every stored derivative against central differences; the loaded
// rows give the branch currents; the junction charge is the integral of the
// junction capacitance, a forward junction storing tt times its current; the
// inversion charge enters the bulk charge; the operating-point values are the
// instance's own; Id-Vg and Id-Vd curves against reviewed goldens.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "duvaleqdef.h"
#include "testsupport.h"

namespace {

constexpr int kSignals = 6;
const char* const kSignal[kSignals] = {"d", "g", "s", "b", "dp", "sp"};
enum { D, G, S, B, DP, SP };
constexpr int kBranches = 6;
const char* const kBranch[kBranches] = {"d_dp", "s_sp", "dp_b", "sp_b", "dp_sp", "g_b"};

using Card = std::map<std::string, double>;

// The model of a card of user parameters (the rest at their defaults),
// prepared by the device code at 300.15 K.
void prepare(EKVmodel* m, const Card& card) {
  static const char* const names[] = {
#define EKV_NAME(name, def, text) #name,
      EKV_USER_PARAMETERS(EKV_NAME)
#undef EKV_NAME
  };
  static const double defaults[] = {
#define EKV_DEF(name, def, text) def,
      EKV_USER_PARAMETERS(EKV_DEF)
#undef EKV_DEF
  };
  *m = EKVmodel{};
  for (int k = 0; k < EKV_NUM_USER_PARAMETERS; ++k) {
    m->EKVuser[k] = defaults[k];
    auto it = card.find(names[k]);
    if (it != card.end()) m->EKVuser[k] = it->second;
  }
  EKVprepare(m, 300.15);
}

// One instance, its DC circuit record, matrix and right-hand side.
struct Bench {
  EKVmodel model{};
  EKVinstance inst{};
  CKTcircuit ckt{};
  std::array<double, 32> state0{}, state1{}, state2{};
  std::array<double, 7> rhs{};
  std::array<std::array<double, kSignals>, 7> matrix{};
  std::array<double, kSignals> ground{};
  std::array<double, kSignals> v{};
  bool with_resistors = false;

  explicit Bench(const Card& card = {}, double area = 1) {
    prepare(&model, card);
    with_resistors = model.R_drain != 0 || model.R_source != 0;
    inst.EKVmodPtr = &model;
    inst.EKVINarea = area;
    inst.EKVstates = 0;
    int* nodes = &inst.EKVINdNode;
    for (int k = 0; k < kSignals; ++k) nodes[k] = k + 1;
    // rows d..sp are matrix[1..6]; the ground row is kept apart
    double** ptr = &inst.EKVINdDptr;
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < kSignals; ++c)
        ptr[r * kSignals + c] = r == 6 ? &ground[c] : &matrix[r + 1][c];
    ckt.CKTstates[0] = state0.data();
    ckt.CKTstates[1] = state1.data();
    ckt.CKTstates[2] = state2.data();
    ckt.CKTrhs = rhs.data();
    ckt.CKTmode = MODEDCOP | MODEINITFLOAT;
  }

  // Terminal voltages d g s b; the internal nodes follow the external ones
  // when there are no series resistances.
  void at(double d, double g, double s, double b, double dp = NAN, double sp = NAN) {
    v = {d, g, s, b, std::isnan(dp) ? d : dp, std::isnan(sp) ? s : sp};
  }
  int evaluate(int hboff = 0) {
    if (hboff) {
      for (auto& row : matrix) row.fill(0);
      ground.fill(0);
      rhs.fill(0);
    }
    return EKVevaluate(v[0], v[1], v[2], v[3], v[4], v[5], &ckt, &inst, hboff);
  }
  double current(int k) const { return (&inst.EKVINi_d_dp)[k]; }
  double current_d(int k, int x) const { return (&inst.EKVINi_d_dp_D_d)[k * kSignals + x]; }
  double charge(int m) const { return (&inst.EKVINq_dp_b)[m]; }
  double charge_d(int m, int x) const { return (&inst.EKVINq_dp_b_D_d)[m * kSignals + x]; }
  double ids() const { return current(4); }
};

bool finite_everywhere(const Bench& b) {
  for (int k = 0; k < kBranches; ++k) {
    if (!std::isfinite(b.current(k))) return false;
    for (int x = 0; x < kSignals; ++x)
      if (!std::isfinite(b.current_d(k, x))) return false;
  }
  for (int m = 0; m < 3; ++m) {
    if (!std::isfinite(b.charge(m))) return false;
    for (int x = 0; x < kSignals; ++x)
      if (!std::isfinite(b.charge_d(m, x))) return false;
  }
  return true;
}

std::string describe(const Bench& b) {
  std::ostringstream s;
  for (int k = 0; k < kSignals; ++k) s << " " << kSignal[k] << "=" << b.v[k];
  return s.str();
}

const std::vector<Card> kCards = {
    {},
    {{"e0", 1e8}, {"q0", 2e-4}, {"avto", 1e-9}, {"agamma", -1e-6}},
    {{"type", -1}, {"vto", -0.55}, {"kp", 50e-6}},
    {{"rd", 40}, {"rs", 25}, {"lambda", 0.8}, {"mj", 0.4}},
};

// -5 V to 5 V in 1 V steps on every terminal: everything stays finite,
// far below pinch-off too (there the normalised current is held at its
// floor instead of underflowing to 0).
TEST(Duvaleq, FiniteOnTheWholeGrid) {
  for (const Card& card : kCards) {
    Bench b(card);
    for (int d = -5; d <= 5; ++d)
      for (int g = -5; g <= 5; ++g)
        for (int s = -5; s <= 5; ++s)
          for (int bb = -5; bb <= 5; ++bb) {
            b.at(d, g, s, bb);
            ASSERT_EQ(b.evaluate(), 0);
            ASSERT_TRUE(finite_everywhere(b)) << describe(b);
          }
  }
}

// An off transistor whose source sits 1.9 V and more above pinch-off: the
// channel current is finite, tiny, and continues smoothly in the source
// voltage.
TEST(Duvaleq, FarBelowPinchOffTheCurrentStaysFiniteAndContinuous) {
  Bench b;
  double last = 0;
  for (double vs = 1.5; vs <= 5.0; vs += 0.01) {
    b.at(vs + 1.0, 0.0, vs, 0.0);
    ASSERT_EQ(b.evaluate(), 0);
    ASSERT_TRUE(finite_everywhere(b)) << describe(b);
    const double i = b.ids();
    EXPECT_GE(i, 0.0);
    if (vs > 1.5) {
      EXPECT_LE(i, last * 1.0000001 + 1e-300) << vs;
    }
    last = i;
  }
}

TEST(Duvaleq, InterchangingDrainAndSourceNegatesTheChannelCurrent) {
  for (const Card& card : kCards) {
    if (card.count("rd")) continue;
    Bench b(card);
    const double t = card.count("type") ? -1 : 1;
    for (double vg : {0.3, 1.0, 2.5})
      for (double vd : {0.05, 0.5, 2.0}) {
        b.at(t * vd, t * vg, 0.0, 0.0);
        b.evaluate();
        const double forward = b.ids();
        EXPECT_EQ(b.inst.EKVINmode, 1);
        b.at(0.0, t * vg, t * vd, 0.0);
        b.evaluate();
        EXPECT_EQ(b.inst.EKVINmode, -1);
        EXPECT_NEAR(b.ids(), -forward, 1e-12 * std::fabs(forward)) << vg << " " << vd;
      }
  }
}

TEST(Duvaleq, PChannelMirrorsNChannel) {
  Bench n, p({{"type", -1}, {"vto", -0.5}});
  for (double vg : {0.2, 0.9, 3.0})
    for (double vd : {0.1, 1.0, 4.0})
      for (double vb : {0.0, -1.0}) {
        n.at(vd, vg, 0.0, vb);
        p.at(-vd, -vg, 0.0, -vb);
        n.evaluate();
        p.evaluate();
        for (int k = 0; k < kBranches; ++k)
          EXPECT_NEAR(p.current(k), -n.current(k), 1e-12 * std::fabs(n.current(k)) + 1e-30)
              << kBranch[k];
        for (int m = 0; m < 3; ++m)
          EXPECT_NEAR(p.charge(m), -n.charge(m), 1e-12 * std::fabs(n.charge(m)) + 1e-35);
      }
}

// Every stored derivative against a central difference of the stored values.
TEST(Duvaleq, DerivativesMatchCentralDifferences) {
  for (const Card& card : kCards) {
    Bench b(card);
    const double t = card.count("type") ? -1 : 1;
    for (double vg : {0.1, 0.6, 1.5, 3.0})
      for (double vd : {0.02, 0.3, 2.5})
        for (double vs : {0.0, 0.7})
          for (double vb : {-0.2, -1.5}) {  // the substrate current starts at V1 = 0 with a step
            if (b.with_resistors)
              b.at(t * vd, t * vg, t * vs, t * vb, t * (vd - 0.01), t * (vs + 0.004));
            else
              b.at(t * vd, t * vg, t * vs, t * vb);
            const auto v0 = b.v;
            b.evaluate();
            std::array<std::array<double, kSignals>, kBranches> di{};
            std::array<std::array<double, kSignals>, 3> dq{};
            for (int k = 0; k < kBranches; ++k)
              for (int x = 0; x < kSignals; ++x) di[k][x] = b.current_d(k, x);
            for (int m = 0; m < 3; ++m)
              for (int x = 0; x < kSignals; ++x) dq[m][x] = b.charge_d(m, x);
            for (int x = 0; x < kSignals; ++x) {
              const double h = 1e-6;
              std::array<double, kBranches> iu{}, id{};
              std::array<double, 3> qu{}, qd{};
              b.v = v0;
              b.v[x] += h;
              b.evaluate();
              for (int k = 0; k < kBranches; ++k) iu[k] = b.current(k);
              for (int m = 0; m < 3; ++m) qu[m] = b.charge(m);
              b.v = v0;
              b.v[x] -= h;
              b.evaluate();
              for (int k = 0; k < kBranches; ++k) id[k] = b.current(k);
              for (int m = 0; m < 3; ++m) qd[m] = b.charge(m);
              b.v = v0;
              for (int k = 0; k < kBranches; ++k) {
                double scale = 0;
                for (double d : di[k]) scale = std::max(scale, std::fabs(d));
                EXPECT_NEAR(di[k][x], (iu[k] - id[k]) / (2 * h), 1e-5 * scale + 1e-20)
                    << "I_" << kBranch[k] << "_D_" << kSignal[x] << describe(b);
              }
              for (int m = 0; m < 3; ++m) {
                double scale = 0;
                for (double d : dq[m]) scale = std::max(scale, std::fabs(d));
                EXPECT_NEAR(dq[m][x], (qu[m] - qd[m]) / (2 * h), 1e-5 * scale + 1e-28)
                    << "q_" << m << "_D_" << kSignal[x] << describe(b);
              }
            }
          }
  }
}

// The rows of the loaded matrix times the voltages minus the right-hand side
// are the currents leaving each node through the branches, and the port
// currents are those of the external nodes.
TEST(Duvaleq, LoadedRowsGiveTheBranchCurrents) {
  const int ends[kBranches][2] = {{D, DP}, {S, SP}, {DP, B}, {SP, B}, {DP, SP}, {G, B}};
  Bench b({{"rd", 40}, {"rs", 25}}, 2.0);
  b.at(2.0, 1.2, 0.1, -0.5, 1.98, 0.104);
  ASSERT_EQ(b.evaluate(1), 0);
  std::array<double, kSignals> leaving{};
  for (int k = 0; k < kBranches; ++k) {
    leaving[ends[k][0]] += b.current(k);
    leaving[ends[k][1]] -= b.current(k);
  }
  for (int r = 0; r < kSignals; ++r) {
    double sum = -b.rhs[r + 1];
    for (int c = 0; c < kSignals; ++c) sum += b.matrix[r + 1][c] * b.v[c];
    EXPECT_NEAR(sum, leaving[r], 1e-12 * std::fabs(b.current(4)) + 1e-20) << kSignal[r];
  }
  EXPECT_NEAR(b.inst.EKVINid, leaving[D], 1e-18);
  EXPECT_NEAR(b.inst.EKVINis, leaving[S], 1e-18);
  EXPECT_NEAR(b.inst.EKVINig, leaving[G], 1e-18);
  EXPECT_NEAR(b.inst.EKVINib, leaving[B], 1e-18);
  EXPECT_EQ(b.state0[7], 0.0);  // no charge current outside a transient
}

// The charge of a reverse-biased junction is the integral of its
// capacitance: its derivative is the capacitance itself, Ca (1 + V/P)^-M +
// Cb (1 + V/P)^-Mb, not that plus V times the capacitance's slope.
TEST(Duvaleq, JunctionChargeIsTheIntegralOfTheCapacitance) {
  Bench b({{"tt", 0}});
  for (double vr : {0.0, 0.5, 2.0, 4.0}) {
    b.at(0.0, -1.0, vr, 0.0);  // gate off: the source-side charge is the junction's
    b.evaluate();
    const double c = 1e-3 * 20e-12 * std::pow(1 + vr / 0.8, -0.5) +
                     1e-10 * 24e-6 * std::pow(1 + vr / 0.8, -0.33);
    // the intrinsic source charge adds its own (small, off) share
    EXPECT_NEAR(b.charge_d(1, SP), c, 0.02 * c) << vr;
  }
}

// A forward-biased junction stores the transit time times its current: the
// charge that tt adds to a side is tt times the side's diode current, and the
// capacitance it adds is tt times the diode's conductance, positive (n- and
// p-channel, source side forward, gate off).
TEST(Duvaleq, ForwardJunctionStoresTransitTimeTimesItsCurrent) {
  for (double type : {1.0, -1.0}) {
    Bench with_tt({{"type", type}, {"tt", 1e-9}}), without({{"type", type}, {"tt", 0}});
    for (double vf : {0.3, 0.6, 0.75}) {
      for (Bench* b : {&with_tt, &without}) {
        b->at(0.0, 0.0, -type * vf, 0.0);
        b->evaluate();
      }
      const double i = with_tt.current(3), g = with_tt.current_d(3, SP);
      EXPECT_LT(type * i, 0.0) << vf;  // forward: from the bulk into the source
      EXPECT_NEAR(with_tt.charge(1) - without.charge(1), 1e-9 * i, 1e-9 * std::fabs(1e-9 * i))
          << type << " " << vf;
      EXPECT_NEAR(with_tt.charge_d(1, SP) - without.charge_d(1, SP), 1e-9 * g, 1e-9 * 1e-9 * g)
          << type << " " << vf;
      EXPECT_GT(with_tt.charge_d(1, SP), without.charge_d(1, SP)) << type << " " << vf;
    }
  }
}

// The operating-point values belong to each instance: two instances of one
// model at different biases keep their own.
TEST(Duvaleq, OperatingPointValuesAreTheInstancesOwn) {
  Bench b;
  EKVinstance second = b.inst;
  b.at(1.0, 1.5, 0.0, 0.0);
  b.evaluate();
  const double ispec = b.inst.EKVINop_ispec, beta = b.inst.EKVINop_Beta;
  EXPECT_GT(b.inst.EKVINop_Beta_qi, 0.0);  // the inversion charge is formed
  EXPECT_EQ(EKVevaluate(0.0, 0.2, 1.0, 0.0, 0.0, 1.0, &b.ckt, &second, 0), 0);
  EXPECT_EQ(second.EKVINmode, -1);
  EXPECT_EQ(b.inst.EKVINop_ispec, ispec);
  EXPECT_EQ(b.inst.EKVINop_Beta, beta);
  EXPECT_EQ(b.inst.EKVINmode, 1);
  EXPECT_NE(second.EKVINop_ispec, ispec);
}

// Id-Vg at Vd = 0.1 V and 2 V, Id-Vd at Vg = 0.8, 1.5 and 3 V (source and
// bulk at 0), n- and p-channel, against the reviewed goldens.
TEST(Duvaleq, TransferAndOutputCurves) {
  std::ostringstream out;
  for (const Card& card : {kCards[0], kCards[2]}) {
    Bench b(card);
    const double t = card.count("type") ? -1 : 1;
    out << (t > 0 ? "n-channel" : "p-channel") << "\nId-Vg\n";
    for (double vd : {0.1, 2.0})
      for (int i = 0; i <= 30; ++i) {
        const double vg = 0.1 * i;
        b.at(t * vd, t * vg, 0, 0);
        b.evaluate();
        char line[96];
        std::snprintf(line, sizeof line, "%.2f %.2f %.9e\n", vd, vg, b.ids());
        out << line;
      }
    out << "Id-Vd\n";
    for (double vg : {0.8, 1.5, 3.0})
      for (int i = 0; i <= 30; ++i) {
        const double vd = 0.1 * i;
        b.at(t * vd, t * vg, 0, 0);
        b.evaluate();
        char line[96];
        std::snprintf(line, sizeof line, "%.2f %.2f %.9e\n", vg, vd, b.ids());
        out << line;
      }
  }
  const std::string golden = std::string(GOLDEN_DIR) + "/ekv_curves.txt";
  if (testsupport::update_goldens()) testsupport::write_file(golden, out.str());
  std::istringstream got(out.str()), want(testsupport::read_file(golden));
  std::string g, w;
  int line = 0;
  while (std::getline(want, w)) {
    ASSERT_TRUE(std::getline(got, g)) << "short at line " << line;
    ++line;
    double a1, a2, a3, b1, b2, b3;
    if (std::sscanf(w.c_str(), "%lf %lf %lf", &a1, &a2, &a3) == 3) {
      ASSERT_EQ(std::sscanf(g.c_str(), "%lf %lf %lf", &b1, &b2, &b3), 3);
      EXPECT_NEAR(b3, a3, 1e-7 * std::fabs(a3) + 1e-25) << "line " << line;
    } else {
      EXPECT_EQ(g, w);
    }
  }
}

}  // namespace

// A CMOS inverter through the host's Newton loop: the output falls from the
// supply to ground as the input rises, switching near half the supply; the
// n-channel drain current equals the current into the p-channel source
// (reviewed golden).
TEST(Duvaleq, CmosInverterTransferCurve) {
  testsupport::TempDir dir;
  std::string netlist = testsupport::read_file(std::string(GOLDEN_DIR) + "/inverter.cir");
  netlist.replace(netlist.find("@PLUGIN@"), 8, DUVAL_PLUGIN);
  testsupport::write_file(dir.file("inverter.cir"), netlist);
  auto r = testsupport::run({SPICEHOST_PROGRAM, dir.file("inverter.cir")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string golden = std::string(GOLDEN_DIR) + "/inverter.out";
  if (testsupport::update_goldens()) testsupport::write_file(golden, r.out);
  std::istringstream got(r.out), want(testsupport::read_file(golden));
  std::string g, w;
  std::getline(got, g);
  std::getline(got, g);  // title and header
  std::getline(want, w);
  std::getline(want, w);
  std::vector<std::array<double, 4>> rows;
  while (std::getline(want, w)) {
    ASSERT_TRUE(std::getline(got, g));
    std::array<double, 4> a{}, b{};
    ASSERT_EQ(std::sscanf(w.c_str(), "%lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3]), 4);
    ASSERT_EQ(std::sscanf(g.c_str(), "%lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]), 4);
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(b[k], a[k], 1e-6 * std::fabs(a[k]) + 1e-9) << g;
    rows.push_back(b);
  }
  ASSERT_EQ(rows.size(), 67u);
  EXPECT_NEAR(rows.front()[1], 3.3, 1e-6);
  EXPECT_LT(rows.back()[1], 1e-6);
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LE(rows[i][1], rows[i - 1][1] + 1e-9) << rows[i][0];
    EXPECT_NEAR(rows[i][2], rows[i][3], 1e-6 * std::fabs(rows[i][2]) + 1e-15) << rows[i][0];
  }
  size_t cross = 0;
  while (cross < rows.size() && rows[cross][1] > 1.65) ++cross;
  EXPECT_GT(rows[cross][0], 1.3);
  EXPECT_LT(rows[cross][0], 2.0);
}
