// The Mextram plug-in brelux in our host.
//
// No simulator at hand has Mextram 504, so the checks are our own:
// - the model's equations written out again below in long double, straight
//   from the model's formulas (values only), as an oracle for every branch
//   current and charge that the plug-in stores, at a grid of bias points,
//   temperatures and model options; they agree to 1e-12 of the largest
//   current (charge) of the instance;
// - every stored derivative against central finite differences of the
//   plug-in's own stored values (at biases where every explin argument stays
//   below 150, where the exponential is smooth);
// - zero bias gives zero currents; the matrix times the voltages minus the
//   right-hand side gives the terminal currents in the terminal rows;
// - operating points, a Gummel plot and output curves through the host's
//   Newton loop (reviewed goldens), Kirchhoff's current law at the terminals,
//   the dissipated power against the temperature rise, self-heating off;
// - the impact-ionisation constants of two models evaluated in turn, and the
//   initial voltages set through the instance parameter entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "spice3host.h"
#include "testsupport.h"

namespace {

using spice3host::Circuit;
using spice3host::Plugin;
using spice3host::Source;
using L = long double;

constexpr int kSignals = 11;
const char* const kSignal[kSignals] = {"e",  "b",  "c",  "s",  "tsh", "e1",
                                       "b1", "b2", "c1", "c2", "noi"};
enum { E, B, C, S, TSH, E1, B1, B2, C1, C2, NOI };
constexpr int kBranches = 19;
const char* const kBranch[kBranches] = {
    "c1_c2", "c2_e1", "b1_e1", "b2_e1", "b1_c1",   "b1_s",    "s_c1",  "b_c1", "b_s", "b1_b2",
    "b2_c2", "e_e1",  "b_b1",  "c_c1",  "tsh_gnd", "noi_gnd", "e1_c2", "b_e",  "b_c"};
constexpr int kCharges = 10;
const char* const kCharge[kCharges] = {"tsh_gnd", "b2_e1", "b1_e1", "b2_c2", "b1_c1",
                                       "b_c1",    "s_c1",  "b1_b2", "b_e",   "b_c"};

using Card = std::vector<std::pair<std::string, double>>;

// The defaults of the model parameters.
std::map<std::string, L> defaults() {
  return {
      {"TREF", 25.0},    {"EXMOD", 1},      {"EXPHI", 1},      {"EXAVL", 0},      {"IS", 2.2e-17},
      {"IK", 0.1},       {"VER", 2.5},      {"VEF", 44.0},     {"BF", 215.0},     {"IBF", 2.7e-15},
      {"MLF", 2.0},      {"XIBI", 0.0},     {"BRI", 7.0},      {"IBR", 1e-15},    {"VLR", 0.2},
      {"XEXT", 0.63},    {"WAVL", 1.1e-06}, {"VAVL", 3.0},     {"SFH", 0.3},      {"RE", 5.0},
      {"RBC", 23.0},     {"RBV", 18.0},     {"RCC", 12.0},     {"RCV", 150.0},    {"SCRCV", 1250.0},
      {"IHC", 0.004},    {"AXI", 0.3},      {"CJE", 7.3e-14},  {"VDE", 0.95},     {"PE", 0.4},
      {"XCJE", 0.4},     {"CBEO", 0.0},     {"CJC", 7.8e-14},  {"VDC", 0.68},     {"PC", 0.5},
      {"XP", 0.35},      {"MC", 0.5},       {"XCJC", 0.032},   {"CBCO", 0.0},     {"MTAU", 1.0},
      {"TAUE", 2e-12},   {"TAUB", 4.2e-12}, {"TEPI", 4.1e-11}, {"TAUR", 5.2e-10}, {"DEG", 0.0},
      {"XREC", 0.0},     {"AQBO", 0.3},     {"AE", 0.0},       {"AB", 1.0},       {"AEPI", 2.5},
      {"AEX", 0.62},     {"AC", 2.0},       {"DVGBF", 0.05},   {"DVGBR", 0.045},  {"VGB", 1.17},
      {"VGC", 1.18},     {"VGJ", 1.15},     {"DVGTE", 0.05},   {"DAIS", 0.0},     {"AF", 2.0},
      {"KF", 2e-11},     {"KFN", 2e-11},    {"KAVL", 0},       {"ISS", 4.8e-17},  {"IKS", 0.00025},
      {"CJS", 3.15e-13}, {"VDS", 0.62},     {"PS", 0.34},      {"VGS", 1.2},      {"AS", 1.58},
      {"RTH", 300.0},    {"CTH", 3e-09},    {"ATH", 0.0},      {"TYPE", 1},       {"tjmax", 200.0}};
}

bool is_integer_parameter(const std::string& k) {
  return k == "EXMOD" || k == "EXPHI" || k == "EXAVL" || k == "KAVL" || k == "TYPE";
}

// ---- the oracle: the model's equations in long double ----

L explin(L x) {
  if (x >= 300) return std::exp(L(300));
  if (std::fabs(x) < 1.0e-7L) return 1 + x + x * x / 2 + x * x * x / 6 + x * x * x * x / 24;
  if (x > 150) return std::exp(L(150)) * (1 + (x - 150));
  return std::exp(x);
}
L smooth_min(L x, L x0, L a) {
  const L d = (x - x0) / a;
  return x < x0 ? x - a * std::log(1 + explin(d)) : x0 - a * std::log(1 + explin(-d));
}
L smooth_max(L x, L x0, L a) {
  const L d = (x - x0) / a;
  return x < x0 ? x0 + a * std::log(1 + explin(d)) : x + a * std::log(1 + explin(-d));
}
L smooth_hyp(L x, L eps) {
  const L r = std::sqrt(x * x + eps * eps);
  return x < 0 ? eps * eps / (2 * (r - x)) : (r + x) / 2;
}
L limit_t(L t, L tjmax) {
  if (t < L(273.15) - 100) return L(273.15) - 100;
  if (t > tjmax + L(273.15)) return tjmax + L(273.15);
  if (t > 600) return 600;
  return t;
}

struct Bias {
  std::array<double, kSignals> v{};
};

struct Expected {
  std::array<L, kBranches> i{};
  std::array<L, kCharges> q{};
};

Expected oracle(const std::map<std::string, L>& P, L temp, L DTA, L area, L gmin,
                const Bias& bias) {
  auto p = [&](const char* k) { return P.at(k); };
  std::array<L, kSignals> V;
  for (int k = 0; k < kSignals; ++k) V[k] = bias.v[k];
  const L TYPE = p("TYPE");
  const L An = TYPE == 1 ? 7.03e7L : 1.58e8L, Bn = TYPE == 1 ? 1.23e8L : 2.04e8L;

  // temperature
  L Tki = V[TSH];
  if (Tki < 0) Tki = -std::log10(1 - V[TSH]);
  const L Vdt = smooth_min(Tki, 200, 10);
  const L Trk = p("TREF") + L(273.15);
  const L Tamb = limit_t(temp + L(273.15) + DTA, p("tjmax"));
  const L Tk = limit_t(Tamb + Vdt, p("tjmax"));
  const L tN = Tk / Trk, Vt = Tk * 8.6171e-05L, Vtr = Trk * 8.6171e-05L;
  const L VtINV = 1 / Vt, VdtINV = VtINV - 1 / Vtr;
  auto diffusion = [&](L VD, L VG) {
    return smooth_max(-3 * Vt * std::log(tN) + VD * tN + (1 - tN) * VG, 0.05L, Vt);
  };
  const L VDE_T = diffusion(p("VDE"), p("VGB")), VDC_T = diffusion(p("VDC"), p("VGC")),
          VDS_T = diffusion(p("VDS"), p("VGS"));
  const L CJE_T = p("CJE") * std::pow(p("VDE") / VDE_T, p("PE"));
  const L CJS_T = p("CJS") * std::pow(p("VDS") / VDS_T, p("PS"));
  const L CJCscale = (1 - p("XP")) * std::pow(p("VDC") / VDC_T, p("PC")) + p("XP");
  const L CJC_T = p("CJC") * CJCscale, XP_T = p("XP") / CJCscale;
  const L RE_T = p("RE") * std::pow(tN, p("AE"));
  const L RBV_T = p("RBV") * std::pow(tN, p("AB") - p("AQBO"));
  const L RBC_T = p("RBC") * std::pow(tN, p("AEX"));
  const L RCC_T = p("RCC") * std::pow(tN, p("AC"));
  const L RCV_T = p("RCV") * std::pow(tN, p("AEPI"));
  const L BF_T =
      p("BF") * std::pow(tN, p("AE") - p("AB") - p("AQBO")) * explin(-p("DVGBF") * VdtINV);
  const L BRI_T = p("BRI") * explin(-p("DVGBR") * VdtINV);
  const L IS_T =
      p("IS") * std::pow(tN, 4 - p("AB") - p("AQBO") + p("DAIS")) * explin(-p("VGB") * VdtINV);
  const L IK_T = p("IK") * std::pow(tN, 1 - p("AB"));
  const L IBF_T = p("IBF") * std::pow(tN, 6 - 2 * p("MLF")) * explin(-p("VGJ") * VdtINV / p("MLF"));
  const L IBR_T = p("IBR") * tN * tN * explin(-p("VGC") * VdtINV / 2);
  const L VEF_T = p("VEF") * std::pow(tN, p("AQBO")) / CJCscale;
  const L VER_T = p("VER") * std::pow(tN, p("AQBO")) * std::pow(p("VDE") / VDE_T, -p("PE"));
  const L ISS_T = p("ISS") * std::pow(tN, 4 - p("AS")) * explin(-p("VGS") * VdtINV);
  L IKS_T = p("IKS") * std::pow(tN, 1 - p("AS"));
  if (ISS_T > 0) IKS_T = IKS_T * (IS_T / p("IS")) * (p("ISS") / ISS_T);
  const L TAUE_T = p("TAUE") * std::pow(tN, p("AB") - 2) * explin(-p("DVGTE") * VdtINV);
  const L TAUB_T = p("TAUB") * std::pow(tN, p("AQBO") + p("AB") - 1);
  const L TEPI_T = p("TEPI") * std::pow(tN, p("AEPI") - 1);
  const L TAUR_T = p("TAUR") * (TAUB_T + TEPI_T) / (p("TAUB") + p("TEPI"));
  const L Tk300 = Tk - 300;
  const L BnT = Bn * (1 + 0.00072L * Tk300 - 1.6e-06L * Tk300 * Tk300);
  const L DEG_T = p("DEG") * std::pow(tN, p("AQBO"));
  const L RTH_Tamb = p("RTH") > 1e-6L ? p("RTH") * std::pow(Tamb / Trk, p("ATH")) : 1e-6L;

  // branch voltages
  auto vv = [&](int a, int b) { return TYPE * (V[a] - V[b]); };
  const L Vb2c1 = vv(B2, C1), Vb2c2 = vv(B2, C2), Vb2e1 = vv(B2, E1), Vb1e1 = vv(B1, E1),
          Vb1b2 = vv(B1, B2), Vb1c1 = vv(B1, C1), Vbc1 = vv(B, C1), Vsc1 = vv(S, C1),
          Vc1c2 = vv(C1, C2), Vee1 = vv(E, E1), Vbb1 = vv(B, B1), Vcc1 = vv(C, C1), Vbe = vv(B, E),
          Vbc = vv(B, C);
  const L eVb2c2 = explin(Vb2c2 * VtINV), eVb2e1 = explin(Vb2e1 * VtINV),
          eVb1e1 = explin(Vb1e1 * VtINV), eVb1c1 = explin(Vb1c1 * VtINV),
          eVb1b2 = explin(Vb1b2 * VtINV), eVbc1 = explin(Vbc1 * VtINV),
          eVsc1 = explin(Vsc1 * VtINV), eVbc1VDC = explin((Vbc1 - VDC_T) * VtINV),
          eVb1c1VDC = explin((Vb1c1 - VDC_T) * VtINV), eVb2c2VDC = explin((Vb2c2 - VDC_T) * VtINV),
          eVb2c1VDC = explin((Vb2c1 - VDC_T) * VtINV);

  // epilayer
  const L IHC = p("IHC"), SCRCV = p("SCRCV"), AXI = p("AXI");
  const L K0 = std::sqrt(1 + 4 * eVb2c2VDC), Kw = std::sqrt(1 + 4 * eVb2c1VDC);
  L pW = 2 * eVb2c1VDC / (1 + Kw);
  if (pW < 1.0e-40L) pW = 0;
  const L Ec = Vt * (K0 - Kw - std::log((K0 + 1) / (Kw + 1)));
  const L Ic1c2 = (Ec + Vc1c2) / RCV_T;
  L p0star, eVb2c2star, xi_w, Vxi0, Vch, Icap, Icap_IHC;
  if (Ic1c2 > 0) {
    const L Vqs_th = VDC_T + 2 * Vt * std::log(Ic1c2 * RCV_T * VtINV / 2 + 1) - Vb2c1;
    const L Vqs = smooth_hyp(Vqs_th, L(0.2) * VDC_T);
    const L Iqs = Vqs * (Vqs + IHC * SCRCV) / (SCRCV * (Vqs + IHC * RCV_T));
    const L alpha = smooth_max(Ic1c2 / Iqs, 1, AXI) / (1 + AXI * std::log(1 + explin(-1 / AXI)));
    const L vyi = Vqs / (IHC * SCRCV);
    const L yi = (1 + std::sqrt(1 + 4 * alpha * vyi * (1 + vyi))) / (2 * alpha * (1 + vyi));
    xi_w = 1 - yi / (1 + pW * yi);
    const L gp0 = Ic1c2 * RCV_T * xi_w * VtINV / 2;
    const L gp0_help = 2 * gp0 + pW * (pW + gp0 + 1);
    const L gp02 = (gp0 - 1) / 2;
    const L root = std::sqrt(gp02 * gp02 + gp0_help);
    p0star = gp0 >= 1 ? root + gp02 : gp0_help / (root - gp02);
    if (p0star < 1.0e-40L) p0star = 0;
    eVb2c2star = p0star * (p0star + 1) * explin(VDC_T * VtINV);
    const L B1 = SCRCV * (Ic1c2 - IHC) / 2, B2 = SCRCV * RCV_T * IHC * Ic1c2;
    Vxi0 = B1 + std::sqrt(B1 * B1 + B2);
    Vch = VDC_T * (L(0.1) + 2 * Ic1c2 / (Ic1c2 + Iqs));
    Icap = IHC * Ic1c2 / (IHC + Ic1c2);
    Icap_IHC = IHC / (IHC + Ic1c2);
  } else {
    p0star = 2 * eVb2c2VDC / (1 + K0);
    eVb2c2star = eVb2c2;
    if (std::fabs(Vc1c2) < 1.0e-5L * Vt || std::fabs(Ec) < 1.0e-40L * Vt * (K0 + Kw)) {
      const L pav = (p0star + pW) / 2;
      xi_w = pav / (1 + pav);
    } else {
      xi_w = Ec / (Ec + Vb2c2 - Vb2c1);
    }
    Vxi0 = Vc1c2;
    Vch = L(0.1) * VDC_T;
    Icap = Ic1c2;
    Icap_IHC = 1 - Icap / IHC;
  }

  // junctions and main current
  const L PE = p("PE"), PC = p("PC");
  auto depl = [](L VD, L pp, L Vj, L Vx, L k) {
    return VD / (1 - pp) * (1 - std::pow(1 - Vj / VD, 1 - pp)) + k * (Vx - Vj);
  };
  const L Vfe = VDE_T * (1 - std::pow(L(3), -1 / PE)), a_VDE = VDE_T / 10;
  const L Vje = smooth_min(Vb2e1, Vfe, a_VDE);
  const L Vte = depl(VDE_T, PE, Vje, Vb2e1, 3);
  const L Vjunc = Vb2c1 + Vxi0;
  const L bjc = (2 - XP_T) / (1 - XP_T);
  const L Vfc = VDC_T * (1 - std::pow(bjc, -1 / PC));
  const L Vjc = smooth_min(Vjunc, Vfc, Vch);
  const L fI = std::pow(Icap_IHC, p("MC"));
  const L Vcv =
      VDC_T / (1 - PC) * (1 - fI * std::pow(1 - Vjc / VDC_T, 1 - PC)) + fI * bjc * (Vjunc - Vjc);
  const L Vtc = (1 - XP_T) * Vcv + XP_T * Vb2c1;
  const L If0 = 4 * IS_T / IK_T;
  auto dens = [](L g) { return g / (1 + std::sqrt(1 + g)); };
  const L f1 = If0 * eVb2e1, n0 = dens(f1), nB = dens(If0 * eVb2c2star);
  L q0I;
  if (p("DEG") == 0)
    q0I = 1 + Vte / VER_T + Vtc / VEF_T;
  else
    q0I = (explin((Vte / VER_T + 1) * DEG_T * VtINV) - explin(-(Vtc / VEF_T) * DEG_T * VtINV)) /
          (explin(DEG_T * VtINV) - 1);
  const L qBI = smooth_hyp(q0I, L(0.1)) * (1 + (n0 + nB) / 2);
  const L In = (IS_T * eVb2e1 - IS_T * eVb2c2star) / qBI;

  // base currents
  const L XIBI = p("XIBI"), XREC = p("XREC"), XEXT = p("XEXT");
  const L Ibf0 = IS_T / BF_T;
  const L Ib1 =
      XREC == 0
          ? (1 - XIBI) * Ibf0 * (eVb2e1 - 1)
          : (1 - XIBI) * Ibf0 *
                ((1 - XREC) * (eVb2e1 - 1) + XREC * (eVb2e1 + eVb2c2star - 2) * (1 + Vtc / VEF_T));
  const L Ib1_s = XIBI * Ibf0 * (eVb1e1 - 1);
  const L Ib2 = IBF_T * (explin(Vb2e1 * VtINV / p("MLF")) - 1);
  const L Ib3 = IBR_T * (eVb1c1 - 1) / (explin(Vb1c1 * VtINV / 2) + explin(p("VLR") * VtINV / 2));
  const L nBex = dens(If0 * eVb1c1), pWex = dens(4 * eVb1c1VDC);
  L Iex = (IK_T * nBex / 2 - IS_T) / BRI_T;
  L Isub = 2 * ISS_T * (eVb1c1 - 1) / (1 + std::sqrt(1 + 4 * (IS_T / IKS_T) * eVb1c1));
  const L Isf = ISS_T * (eVsc1 - 1);
  L XIex = 0, XIsub = 0, XnBex = 0, Fex = 0;
  if (p("EXMOD") == 1) {
    Iex *= 1 - XEXT;
    Isub *= 1 - XEXT;
    XnBex = dens(If0 * eVbc1);
    const L XIMex = XEXT * (IK_T * XnBex / 2 - IS_T) / BRI_T;
    const L XIMsub =
        2 * XEXT * ISS_T * (eVbc1 - 1) / (1 + std::sqrt(1 + 4 * (IS_T / IKS_T) * eVbc1));
    const L Vex_bias = XEXT * (IS_T / BRI_T + ISS_T) * RCC_T;
    const L Vex = Vt * (2 - std::log(Vex_bias * VtINV));
    const L VBex = smooth_hyp(Vbc1 - Vex, L(0.11));
    // no bias across the outer region's resistance (XEXT or RCC zero): the limit 1
    Fex = Vex_bias > 0 ? VBex / (Vex_bias + (XIMex + XIMsub) * RCC_T + VBex) : 1;
    XIex = Fex * XIMex;
    XIsub = Fex * XIMsub;
  }
  const L q0Q = 1 + Vte / VER_T + Vtc / VEF_T;
  const L q1Q = smooth_hyp(q0Q, L(0.1));
  const L Rb2 = 3 * RBV_T / (q1Q * (1 + (n0 + nB) / 2));
  const L Ib1b2 = (2 * Vt * (eVb1b2 - 1) + Vb1b2) / Rb2;

  // avalanche
  L Iavl = 0, Gem = 0;
  if (Ic1c2 > 0 && Vb2c1 < VDC_T) {
    const L WAVL = p("WAVL"), SFH = p("SFH");
    const L dEdx0 = 2 * p("VAVL") / (WAVL * WAVL);
    const L xd = std::sqrt(2 * ((VDC_T - Vb2c1) / Icap_IHC) / dEdx0);
    const L Weff = p("EXAVL") == 0 ? WAVL : WAVL * (1 - xi_w / 2) * (1 - xi_w / 2);
    const L Wd = xd * Weff / std::sqrt(xd * xd + Weff * Weff);
    const L Eav = (VDC_T - Vb2c1) / Wd;
    const L E0 = Eav + Wd * dEdx0 * Icap_IHC / 2;
    L Em = E0;
    if (p("EXAVL") != 0) {
      const L SHw = 1 + 2 * SFH * (1 + 2 * xi_w);
      const L Efi = (1 + SFH) / (1 + 2 * SFH);
      const L Ew = Eav - Wd * dEdx0 * (Efi - Ic1c2 / (IHC * SHw)) / 2;
      Em = (Ew + E0 + std::sqrt((Ew - E0) * (Ew - E0) + L(0.1) * Eav * Eav * Icap / IHC)) / 2;
    }
    const L EmEav_Em = (Em - Eav) / Em;
    if (std::fabs(EmEav_Em) > 1e-7L) {
      const L lambda = Wd / 2 / EmEav_Em;
      Gem = An / BnT * Em * lambda * (explin(-BnT / Em) - explin(-BnT / Em * (1 + Weff / lambda)));
    } else {
      Gem = An * Weff * explin(-BnT / Em);
    }
    const L Gmax = Vt / (Ic1c2 * (RBC_T + Rb2)) + qBI / BF_T + RE_T / (RBC_T + Rb2);
    Iavl = Ic1c2 * Gem * Gmax / (Gem * Gmax + Gem + Gmax);
  }

  // power
  const L Vb2c2star = eVb2c2star > 0 ? Vt * std::log(eVb2c2star) : Vb2c2;
  L power = In * (Vb2e1 - Vb2c2star) + Ic1c2 * (Vb2c2star - Vb2c1) - Iavl * Vb2c2star +
            Ib1b2 * Vb1b2 + (Ib1 + Ib2) * Vb2e1 + Ib1_s * Vb1e1 + (Iex + Isub + Ib3) * Vb1c1 +
            (XIex + XIsub) * Vbc1 - (XIsub + Isub - Isf) * Vsc1;
  if (RE_T > 1e-6L) power += Vee1 * Vee1 / RE_T;
  if (RCC_T > 1e-6L) power += Vcc1 * Vcc1 / RCC_T;
  if (RBC_T > 1e-6L) power += Vbb1 * Vbb1 / RBC_T;

  // charges
  const L XCJE = p("XCJE"), XCJC = p("XCJC"), PS = p("PS"), MTAU = p("MTAU");
  const L Qte = (1 - XCJE) * CJE_T * Vte;
  const L Qte_s = XCJE * CJE_T * depl(VDE_T, PE, smooth_min(Vb1e1, Vfe, a_VDE), Vb1e1, 3);
  const L Qtc = XCJC * CJC_T * Vtc;
  const L Qb0 = TAUB_T * IK_T;
  L Qbe = Qb0 * n0 * q1Q / 2, Qbc = Qb0 * nB * q1Q / 2;
  const L a_VDC = VDC_T / 10;
  const L Qtex =
      CJC_T *
      ((1 - XP_T) * depl(VDC_T, PC, smooth_min(Vb1c1, Vfc, a_VDC), Vb1c1, bjc) + XP_T * Vb1c1) *
      (1 - XCJC) * (1 - XEXT);
  const L XQtex =
      CJC_T *
      ((1 - XP_T) * depl(VDC_T, PC, smooth_min(Vbc1, Vfc, a_VDC), Vbc1, bjc) + XP_T * Vbc1) *
      (1 - XCJC) * XEXT;
  const L Vfs = VDS_T * (1 - std::pow(L(2), -1 / PS));
  const L Qts = CJS_T * depl(VDS_T, PS, smooth_min(Vsc1, Vfs, VDS_T / 10), Vsc1, 2);
  const L Qe0 = TAUE_T * IK_T * std::pow(IS_T / IK_T, 1 / MTAU);
  const L Qe = Qe0 * (explin(Vb2e1 / (MTAU * Vt)) - 1);
  const L Qepi0 = 4 * TEPI_T * Vt / RCV_T;
  const L Qepi = Qepi0 * xi_w * (p0star + pW + 2) / 2;
  L Qex = TAUR_T * (Qb0 * nBex + Qepi0 * pWex) / 2 / (TAUB_T + TEPI_T);
  L XQex = 0;
  if (p("EXMOD") == 1) {
    Qex *= 1 - XEXT;
    XQex = Fex * XEXT * TAUR_T * (Qb0 * XnBex + Qepi0 * dens(4 * eVbc1VDC)) / 2 / (TAUB_T + TEPI_T);
  }
  L Qb1b2 = 0;
  if (p("EXPHI") == 1) {
    const L u = 1 - Vje / VDE_T;
    const L d = (Vb2e1 - Vfe) / a_VDE;
    const L dVje = d < 0 ? 1 / (1 + explin(d)) : explin(-d) / (1 + explin(-d));
    const L dVte = std::pow(u, 1 - PE) / u * dVje + 3;
    const L dQte = (1 - XCJE) * CJE_T * dVte;
    const L dn0 = If0 * eVb2e1 * VtINV / 2 / std::sqrt(1 + f1);
    const L dq1Q = (1 + q0Q / std::sqrt(q0Q * q0Q + L(0.01))) / 2 / VER_T * dVte;
    const L dQbe = Qb0 * (q1Q * dn0 + n0 * dq1Q) / 2;
    const L dQe = Qe / (MTAU * Vt);
    Qb1b2 = Vb1b2 * (dQte + dQbe + dQe) / 5;
    Qbc += Qbe / 3;
    Qbe = Qbe * 2 / 3;
  }

  // branches
  Expected x;
  const L G = Gem, r = std::sqrt(2 * G + 1);
  auto R = [](L rr) { return rr > 1e-6L ? rr : 1e-6L; };
  x.i = {TYPE * Ic1c2,
         TYPE * In + gmin * (V[C2] - V[E1]),
         TYPE * Ib1_s + gmin * (V[B1] - V[E1]),
         TYPE * (Ib1 + Ib2) + r * V[NOI] + gmin * (V[B2] - V[E1]),
         TYPE * (Ib3 + Iex) + gmin * (V[B1] - V[C1]),
         TYPE * Isub,
         TYPE * Isf,
         TYPE * XIex,
         TYPE * XIsub,
         TYPE * Ib1b2,
         -TYPE * Iavl,
         (V[E] - V[E1]) / R(RE_T),
         (V[B] - V[B1]) / R(RBC_T),
         (V[C] - V[C1]) / R(RCC_T),
         p("RTH") > 1e-6L ? V[TSH] / RTH_Tamb - power : V[TSH],
         V[NOI],
         (2 * G + 2) / r * V[NOI],
         0,
         0};
  x.q = {p("RTH") > 1e-6L ? p("CTH") * V[TSH] : 0,
         TYPE * (Qte + Qbe + Qe),
         TYPE * Qte_s,
         TYPE * (Qtc + Qbc + Qepi),
         TYPE * (Qtex + Qex),
         TYPE * (XQtex + XQex),
         TYPE * Qts,
         TYPE * Qb1b2,
         TYPE * p("CBEO") * Vbe,
         TYPE * p("CBCO") * Vbc};
  for (auto& v : x.i) v *= area;
  for (auto& v : x.q) v *= area;
  return x;
}

// ---- the plug-in in the host ----

std::string plugin_path() {
  return std::string(DEVICE_MODELS_BUILD_DIR) + "/brelux/libbrelux.so";
}

Plugin& plugin() {
  static std::unique_ptr<Plugin> p = [] {
    std::string err;
    auto q = Plugin::load(plugin_path(), "", &err);
    EXPECT_TRUE(q) << err;
    return q;
  }();
  return *p;
}

// One brelux instance on five free terminal nodes, driven by hand.
struct Bench {
  Circuit ckt;
  GENmodel* model = nullptr;
  GENinstance* inst = nullptr;
  std::array<int, kSignals> node{};
  std::map<std::string, L> params = defaults();
  L temp = 27, dta = 0, area = 1;

  explicit Bench(const Card& card = {}, const Card& instance = {}) {
    model = ckt.add_model(plugin(), "mx");
    for (const auto& [k, v] : card) {
      IFvalue val{};
      if (is_integer_parameter(k))
        val.iValue = static_cast<int>(v);
      else
        val.rValue = v;
      EXPECT_EQ(ckt.set_model_param(model, k, val), OK) << k;
      params[k] = v;
    }
    inst = ckt.add_instance(
        model, "q1", {ckt.node("c"), ckt.node("b"), ckt.node("e"), ckt.node("s"), ckt.node("t")});
    for (const auto& [k, v] : instance) {
      EXPECT_EQ(ckt.set_instance_param(inst, k, v), OK) << k;
      if (k == "temp") temp = v;
      if (k == "DTA") dta = v;
      if (k == "area") area = v;
    }
    EXPECT_TRUE(ckt.setup());
    for (int k = 0; k < kSignals; ++k) node[k] = ask_node(std::string(kSignal[k]) + "node");
  }
  int ask_node(const std::string& key) {
    IFvalue v{};
    EXPECT_EQ(ckt.ask_instance(inst, key, &v), OK) << key;
    return v.iValue;
  }
  double ask(const std::string& key) {
    IFvalue v{};
    EXPECT_EQ(ckt.ask_instance(inst, key, &v), OK) << key;
    return v.rValue;
  }
  // One load of the DC operating point at the given signal voltages.
  void load(const Bias& b) {
    for (int k = 0; k < kSignals; ++k) ckt.set_solution(node[k], b.v[k]);
    ASSERT_TRUE(ckt.load_at(MODEDCOP | MODEINITFLOAT));
  }
  double current(int br) { return ask(std::string("I_") + kBranch[br]); }
  double charge(int q) { return ask(std::string("q_") + kCharge[q]); }
  double current_d(int br, int sig) {
    return ask(std::string("I_") + kBranch[br] + "_D_" + kSignal[sig]);
  }
  double charge_d(int q, int sig) {
    return ask(std::string("q_") + kCharge[q] + "_D_" + kSignal[sig]);
  }
  Expected expected(const Bias& b) {
    return oracle(params, temp, dta, area, ckt.options().gmin, b);
  }
};

// Bias points by their terminal voltages and the drops to the internal
// nodes: forward active, saturation (quasi-saturation in the epilayer),
// reverse, cut-off, high injection, avalanche; with rises of the thermal
// node on either side of zero and a voltage on the noise node.
// A pnp device (type -1) takes the grid with its electrical voltages
// mirrored.
std::vector<Bias> bias_grid(double type = 1) {
  std::vector<Bias> out;
  auto add = [&](double vbe, double vce, double vsub, double tsh, double drops, double noi) {
    Bias b;
    b.v[E] = 0.1;
    b.v[B] = 0.1 + vbe;
    b.v[C] = 0.1 + vce;
    b.v[S] = vsub;
    b.v[TSH] = tsh;
    b.v[E1] = b.v[E] + 0.01 * drops;
    b.v[B1] = b.v[B] - 0.02 * drops;
    b.v[B2] = b.v[B1] - 0.015 * drops;
    b.v[C1] = b.v[C] - 0.05 * drops;
    b.v[C2] = b.v[C1] - 0.2 * drops * (vce > 0 ? 1 : -1);
    b.v[NOI] = noi;
    for (int k : {E, B, C, S, E1, B1, B2, C1, C2}) b.v[k] *= type;
    out.push_back(b);
  };
  for (double vbe : {-0.5, 0.3, 0.65, 0.8, 0.95})
    for (double vce : {-1.0, 0.2, 1.0, 5.0})
      for (double tsh : {-0.7, 3.0})
        add(vbe, vce, -1.0, tsh, vbe > 0.7 ? 1.0 : 0.2, vbe > 0.7 ? 1e-3 : 0.0);
  add(0.8, 12.0, -2.0, 40.0, 0.5, 0.0);  // avalanche, hot
  add(0.9, 0.05, 0.3, 0.5, 1.0, 0.0);    // deep saturation, substrate forward
  return out;
}

// Agreement of the plug-in with the oracle: each current to 1e-12 of the
// largest current of the instance, each charge to 1e-12 of the largest
// charge.
void expect_oracle(Bench& bench, const Bias& b, const std::string& what) {
  bench.load(b);
  const Expected x = bench.expected(b);
  L imax = 0, qmax = 0;
  for (L v : x.i) imax = std::max(imax, std::fabs(v));
  for (L v : x.q) qmax = std::max(qmax, std::fabs(v));
  for (int k = 0; k < kBranches; ++k)
    EXPECT_NEAR(bench.current(k), static_cast<double>(x.i[k]), static_cast<double>(1e-12L * imax))
        << what << " I_" << kBranch[k];
  for (int k = 0; k < kCharges; ++k)
    EXPECT_NEAR(bench.charge(k), static_cast<double>(x.q[k]), static_cast<double>(1e-12L * qmax))
        << what << " q_" << kCharge[k];
}

std::string describe(const Bias& b) {
  std::ostringstream s;
  s << "at";
  for (int k = 0; k < kSignals; ++k) s << " " << kSignal[k] << "=" << b.v[k];
  return s.str();
}

struct OracleCase {
  const char* name;
  Card card;
  Card instance;
};

class Oracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(Oracle, AgreesOnEveryBranchAtEveryBias) {
  Bench bench(GetParam().card, GetParam().instance);
  for (const Bias& b : bias_grid(static_cast<double>(bench.params.at("TYPE"))))
    expect_oracle(bench, b, describe(b));
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Oracle,
    ::testing::Values(
        OracleCase{"defaults", {}, {}},
        OracleCase{"extended", {{"EXAVL", 1}, {"XREC", 0.4}, {"DEG", 0.02}, {"XIBI", 0.1}}, {}},
        OracleCase{"plain",
                   {{"EXMOD", 0}, {"EXPHI", 0}, {"CBEO", 2e-15}, {"CBCO", 3e-15}},
                   {{"area", 2.5}}},
        OracleCase{"hot", {{"TREF", 10}, {"ATH", 1.2}, {"MTAU", 1.3}}, {{"temp", 85}, {"DTA", 5}}},
        OracleCase{"pnp", {{"TYPE", -1}}, {}}, OracleCase{"no_outer_region", {{"XEXT", 0}}, {}},
        OracleCase{"no_collector_resistance", {{"RCC", 0}, {"EXAVL", 1}}, {}},
        OracleCase{"no_self_heating", {{"RTH", 0}, {"RE", 0}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every stored derivative against a central difference of the stored values.
TEST(BreluxDerivatives, MatchCentralDifferences) {
  for (const Card& card :
       {Card{}, Card{{"EXAVL", 1}, {"XREC", 0.4}, {"DEG", 0.02}}, Card{{"TYPE", -1}}}) {
    Bench bench(card);
    for (const Bias& b : bias_grid(static_cast<double>(bench.params.at("TYPE")))) {
      bench.load(b);
      std::array<std::array<double, kSignals>, kBranches> di{};
      std::array<std::array<double, kSignals>, kCharges> dq{};
      for (int k = 0; k < kBranches; ++k)
        for (int x = 0; x < kSignals; ++x) di[k][x] = bench.current_d(k, x);
      for (int k = 0; k < kCharges; ++k)
        for (int x = 0; x < kSignals; ++x) dq[k][x] = bench.charge_d(k, x);
      for (int x = 0; x < kSignals; ++x) {
        const double h = 1e-6;
        Bias up = b, down = b;
        up.v[x] += h;
        down.v[x] -= h;
        std::array<double, kBranches> iu{}, id{};
        std::array<double, kCharges> qu{}, qd{};
        bench.load(up);
        for (int k = 0; k < kBranches; ++k) iu[k] = bench.current(k);
        for (int k = 0; k < kCharges; ++k) qu[k] = bench.charge(k);
        bench.load(down);
        for (int k = 0; k < kBranches; ++k) id[k] = bench.current(k);
        for (int k = 0; k < kCharges; ++k) qd[k] = bench.charge(k);
        for (int k = 0; k < kBranches; ++k) {
          double scale = 0;
          for (double d : di[k]) scale = std::max(scale, std::fabs(d));
          const double fd = (iu[k] - id[k]) / (2 * h);
          EXPECT_NEAR(di[k][x], fd, 1e-6 * std::fabs(di[k][x]) + 1e-6 * scale + 1e-20)
              << "I_" << kBranch[k] << "_D_" << kSignal[x] << " " << describe(b);
        }
        for (int k = 0; k < kCharges; ++k) {
          double scale = 0;
          for (double d : dq[k]) scale = std::max(scale, std::fabs(d));
          const double fd = (qu[k] - qd[k]) / (2 * h);
          EXPECT_NEAR(dq[k][x], fd, 1e-6 * std::fabs(dq[k][x]) + 1e-6 * scale + 1e-30)
              << "q_" << kCharge[k] << "_D_" << kSignal[x] << " " << describe(b);
        }
      }
    }
  }
}

}  // namespace

// ---- the parameter tables ----

struct Row {
  int id;
  std::string keyword;
  int type;
  std::string description;
};

bool same(const IFparm& p, const Row& r) {
  return p.id == r.id && r.keyword == p.keyword && p.dataType == r.type &&
         r.description == p.description;
}

// Both tables row by row, built from their rules: the model table's level,
// flag and 75 parameters; the instance table's settable rows, the voltages,
// terminal currents and charges, every branch current and charge with its
// eleven derivatives, the charge currents and the node numbers.
TEST(BreluxTables, EveryRowOfBothTables) {
  constexpr int iop_real = 0x3004, iop_int = 0x3002, ip_flag = 0x2001, op_real = 0x1004,
                opu_real = 0x2001004, opu_int = 0x2001002;
  const char* const terminal[5] = {"c", "b", "e", "s", "tsh"};
  std::vector<Row> inst = {{286, "area", iop_real, "area"},
                           {287, "temp", iop_real, "temp"},
                           {185, "DTA", iop_real, "DTA"}};
  for (int k = 0; k < 5; ++k)
    inst.push_back({288 + k, std::string("icv") + terminal[k], op_real,
                    std::string("Initial  V") + terminal[k] + "  voltage"});
  for (int k = 0; k < kSignals; ++k)
    inst.push_back({293 + k, std::string("V") + kSignal[k], op_real,
                    std::string(kSignal[k]) + " Voltage Node"});
  for (int k = 0; k < 5; ++k)
    inst.push_back({315 + k, std::string("I") + terminal[k], op_real,
                    std::string("I") + terminal[k] + " Current"});
  for (int k = 0; k < 5; ++k)
    inst.push_back({320 + k, std::string("Q") + terminal[k], op_real,
                    std::string("Q") + terminal[k] + " Charge"});
  int id = 325;
  for (const char* b : kBranch) {
    const std::string name = std::string("I_") + b;
    inst.push_back({id++, name, opu_real, name + " Current"});
    for (const char* x : kSignal)
      inst.push_back({id++, name + "_D_" + x, opu_real, name + "_D_" + x + " Current derivative "});
  }
  for (int k = 0; k < kCharges; ++k)
    inst.push_back({553 + k, std::string("Iq_") + kCharge[k], opu_real,
                    std::string("Iq_") + kCharge[k] + " Current"});
  id = 563;
  for (const char* q : kCharge) {
    const std::string name = std::string("q_") + q;
    inst.push_back({id++, name, opu_real, name + " Charge"});
    for (const char* x : kSignal)
      inst.push_back({id++, name + "_D_" + x, opu_real, name + "_D_" + x + " charge derivative "});
  }
  for (int k = 0; k < kSignals; ++k)
    inst.push_back({304 + k, std::string(kSignal[k]) + "node", opu_int,
                    std::string("Number of ") + kSignal[k] + " node"});
  ASSERT_EQ(inst.size(), 398u);

  const char* const order[75] = {
      "TREF", "EXMOD", "EXPHI", "EXAVL", "IS",   "IK",   "VER",  "VEF",  "BF",    "IBF",   "MLF",
      "XIBI", "BRI",   "IBR",   "VLR",   "XEXT", "WAVL", "VAVL", "SFH",  "RE",    "RBC",   "RBV",
      "RCC",  "RCV",   "SCRCV", "IHC",   "AXI",  "CJE",  "VDE",  "PE",   "XCJE",  "CBEO",  "CJC",
      "VDC",  "PC",    "XP",    "MC",    "XCJC", "CBCO", "MTAU", "TAUE", "TAUB",  "TEPI",  "TAUR",
      "DEG",  "XREC",  "AQBO",  "AE",    "AB",   "AEPI", "AEX",  "AC",   "DVGBF", "DVGBR", "VGB",
      "VGC",  "VGJ",   "DVGTE", "DAIS",  "AF",   "KF",   "KFN",  "KAVL", "ISS",   "IKS",   "CJS",
      "VDS",  "PS",    "VGS",   "AS",    "RTH",  "CTH",  "ATH",  "TYPE", "tjmax"};
  std::vector<Row> model = {{100, "level", iop_int, "Spice Level for BRELUX "},
                            {101, "brelux", ip_flag, "Flag to indicate BRELUXtype device"}};
  for (int k = 0; k < 75; ++k)
    model.push_back(
        {110 + k, order[k], is_integer_parameter(order[k]) ? iop_int : iop_real, order[k]});

  const IFdevice& pub = plugin().dev().DEVpublic;
  ASSERT_EQ(*pub.numInstanceParms, 398);
  ASSERT_EQ(*pub.numModelParms, 77);
  for (int k = 0; k < 398; ++k)
    EXPECT_TRUE(same(pub.instanceParms[k], inst[k]))
        << "row " << k + 1 << ": " << pub.instanceParms[k].id << " " << pub.instanceParms[k].keyword
        << " " << pub.instanceParms[k].dataType << " \"" << pub.instanceParms[k].description
        << "\"";
  for (int k = 0; k < 77; ++k)
    EXPECT_TRUE(same(pub.modelParms[k], model[k]))
        << "row " << k + 1 << ": " << pub.modelParms[k].id << " " << pub.modelParms[k].keyword;
  EXPECT_EQ(plugin().terminals(), 5);
  EXPECT_STREQ(pub.termNames[0], "cnode");
  EXPECT_STREQ(pub.termNames[4], "tshnode");
}

// ---- set-up ----

// Set-up as the plug-in does it on its own: the defaults of every parameter
// not given (one given at its default's value, or another, is kept), 31
// state slots an instance, the circuit temperature for temp, six internal
// nodes an instance, the full 11 x 11 block and the ground row of matrix
// elements; a second set-up keeps the nodes and takes new slots; unset-up
// removes the internal nodes and the next set-up makes new ones.
TEST(BreluxSetup, DefaultsSlotsNodesAndElements) {
  Circuit ckt;  // 300.15 K
  GENmodel* bare = ckt.add_model(plugin(), "bare");
  GENmodel* m = ckt.add_model(plugin(), "mx");
  ASSERT_EQ(ckt.set_model_param(m, "BF", 215.0), OK);
  ASSERT_EQ(ckt.set_model_param(m, "IK", 0.25), OK);
  const std::vector<int> t = {ckt.node("c"), ckt.node("b"), ckt.node("e"), ckt.node("s"),
                              ckt.node("t")};
  GENinstance* qa = ckt.add_instance(m, "qa", t);
  GENinstance* qb = ckt.add_instance(m, "qb", t);
  ASSERT_EQ(ckt.set_instance_param(qb, "temp", 50.0), OK);
  const SPICEdev& dev = plugin().dev();
  GENmodel* head = *ckt.model_list(plugin());
  SMPmatrix mat;
  int states = 5;
  ASSERT_EQ(dev.DEVsetup(&mat, head, ckt.ckt(), &states), OK);
  EXPECT_EQ(states, 5 + 2 * 31);
  EXPECT_EQ(std::min(qa->GENstate, qb->GENstate), 5);
  EXPECT_EQ(std::max(qa->GENstate, qb->GENstate), 36);

  for (const auto& [key, value] : defaults()) {
    for (GENmodel* model : {bare, m}) {
      IFvalue v{};
      ASSERT_EQ(ckt.ask_model(model, key, &v), OK) << key;
      const double got = is_integer_parameter(key) ? v.iValue : v.rValue;
      const double want = model == m && key == "IK" ? 0.25 : static_cast<double>(value);
      EXPECT_EQ(got, want) << key;
    }
  }
  IFvalue level{};
  ASSERT_EQ(ckt.ask_model(bare, "level", &level), OK);
  EXPECT_EQ(level.iValue, 1);

  auto ask = [&](GENinstance* in, const std::string& key) {
    IFvalue v{};
    EXPECT_EQ(ckt.ask_instance(in, key, &v), OK) << key;
    return v;
  };
  EXPECT_NEAR(ask(qa, "temp").rValue, 27.0, 1e-12);
  EXPECT_EQ(ask(qb, "temp").rValue, 50.0);
  EXPECT_EQ(ask(qa, "area").rValue, 1.0);
  EXPECT_EQ(ask(qa, "DTA").rValue, 0.0);
  // Each instance: its five terminals and six nodes of its own, all 132
  // elements.
  auto nodes = [&](GENinstance* in) {
    std::vector<int> n;
    for (const char* sig : kSignal) n.push_back(ask(in, std::string(sig) + "node").iValue);
    return n;
  };
  const std::vector<int> na = nodes(qa), nb = nodes(qb);
  std::set<int> internal;
  for (const auto* n : {&na, &nb})
    for (int k = E1; k <= NOI; ++k) {
      EXPECT_GT((*n)[k], 0);
      EXPECT_TRUE(std::find(t.begin(), t.end(), (*n)[k]) == t.end());
      internal.insert((*n)[k]);
    }
  EXPECT_EQ(internal.size(), 12u);
  for (const auto* n : {&na, &nb}) {
    for (int c = 0; c < kSignals; ++c) {
      EXPECT_EQ(mat.index.count({0, (*n)[c]}), 1u) << "gnd " << kSignal[c];
      for (int r = 0; r < kSignals; ++r)
        EXPECT_EQ(mat.index.count({(*n)[r], (*n)[c]}), 1u) << kSignal[r] << " " << kSignal[c];
    }
  }

  // Again without unset-up: the same nodes, new slots.
  ASSERT_EQ(dev.DEVsetup(&mat, head, ckt.ckt(), &states), OK);
  EXPECT_EQ(states, 5 + 4 * 31);
  EXPECT_EQ(nodes(qa), na);
  EXPECT_EQ(nodes(qb), nb);

  // Unset-up removes the internal nodes; the next set-up makes new ones.
  ASSERT_EQ(dev.DEVunsetup(head, ckt.ckt()), OK);
  for (GENinstance* in : {qa, qb}) {
    const std::vector<int> n = nodes(in), before = in == qa ? na : nb;
    for (int k = 0; k < kSignals; ++k) EXPECT_EQ(n[k], k < E1 ? before[k] : 0) << kSignal[k];
  }
  ASSERT_EQ(dev.DEVsetup(&mat, head, ckt.ckt(), &states), OK);
  for (int k = E1; k <= NOI; ++k) {
    EXPECT_GT(nodes(qa)[k], 0);
    EXPECT_EQ(internal.count(nodes(qa)[k]), 0u) << kSignal[k];
  }
}

// ---- single loads ----

// All voltages zero: no current in any branch, none at any terminal.
TEST(BreluxLoad, ZeroBiasGivesZeroCurrents) {
  for (const Card& card : {Card{}, Card{{"TYPE", -1}, {"EXAVL", 1}, {"XREC", 0.5}}}) {
    Bench bench(card);
    bench.load(Bias{});
    for (int k = 0; k < kBranches; ++k) EXPECT_NEAR(bench.current(k), 0.0, 1e-30) << kBranch[k];
    for (const char* t : {"Ic", "Ib", "Ie", "Is", "Itsh"})
      EXPECT_NEAR(bench.ask(t), 0.0, 1e-30) << t;
  }
}

// The matrix times the voltages minus the right-hand side is, in each row,
// the current that leaves the node through the device's branches: in the
// terminal rows the terminal currents.
TEST(BreluxLoad, MatrixTimesVoltagesMinusRhsIsTheBranchCurrents) {
  const int ends[kBranches][2] = {{C1, C2},  {C2, E1}, {B1, E1}, {B2, E1}, {B1, C1},
                                  {B1, S},   {S, C1},  {B, C1},  {B, S},   {B1, B2},
                                  {B2, C2},  {E, E1},  {B, B1},  {C, C1},  {TSH, -1},
                                  {NOI, -1}, {E1, C2}, {B, E},   {B, C}};
  Bench bench({{"CBEO", 2e-15}, {"CBCO", 1e-15}}, {{"area", 1.5}});
  for (const Bias& b : bias_grid()) {
    bench.load(b);
    std::array<double, kSignals> leaving{};
    double scale = 0;
    for (int k = 0; k < kBranches; ++k) {
      const double i = bench.current(k);
      leaving[ends[k][0]] += i;
      if (ends[k][1] >= 0) leaving[ends[k][1]] -= i;
      scale = std::max(scale, std::fabs(i));
    }
    std::array<double, kSignals> row{};
    for (int r = 0; r < kSignals; ++r) {
      double sum = -bench.ckt.rhs(bench.node[r]);
      for (int c = 0; c < kSignals; ++c)
        sum += bench.ckt.element(bench.node[r], bench.node[c]) * b.v[c];
      row[r] = sum;
      EXPECT_NEAR(sum, leaving[r], 1e-12 * scale + 1e-24) << kSignal[r] << " " << describe(b);
    }
    EXPECT_NEAR(row[C], bench.ask("Ic"), 1e-12 * scale + 1e-24);
    EXPECT_NEAR(row[B], bench.ask("Ib"), 1e-12 * scale + 1e-24);
    EXPECT_NEAR(row[E], bench.ask("Ie"), 1e-12 * scale + 1e-24);
    EXPECT_NEAR(row[S], bench.ask("Is"), 1e-12 * scale + 1e-24);
    EXPECT_NEAR(row[TSH], bench.ask("Itsh"), 1e-12 * scale + 1e-24);
  }
}

// An evaluation without loading (hboff 0) writes the instance's branch
// values and terminal sums and returns 0; the matrix and the right-hand
// side keep what the last load put there.
TEST(BreluxLoad, WithoutLoadingOnlyTheInstanceIsWritten) {
  using Evaluate = int (*)(int, double, double, double, double, double, double, double, double,
                           double, double, double, CKTcircuit*, GENinstance*, int);
  auto evaluate = reinterpret_cast<Evaluate>(plugin().symbol("BRELUXevaluate"));
  ASSERT_NE(evaluate, nullptr);
  Bench bench;
  const std::vector<Bias> grid = bias_grid();
  bench.load(grid[3]);
  std::vector<double> before;
  for (int r = 0; r < kSignals; ++r) {
    before.push_back(bench.ckt.rhs(bench.node[r]));
    for (int c = 0; c < kSignals; ++c)
      before.push_back(bench.ckt.element(bench.node[r], bench.node[c]));
  }
  const double ic_before = bench.ask("Ic");
  const Bias& b = grid[15];
  const auto& v = b.v;
  ASSERT_EQ(evaluate(1, v[E], v[B], v[C], v[S], v[TSH], v[E1], v[B1], v[B2], v[C1], v[C2], v[NOI],
                     bench.ckt.ckt(), bench.inst, 0),
            0);
  std::vector<double> after;
  for (int r = 0; r < kSignals; ++r) {
    after.push_back(bench.ckt.rhs(bench.node[r]));
    for (int c = 0; c < kSignals; ++c)
      after.push_back(bench.ckt.element(bench.node[r], bench.node[c]));
  }
  EXPECT_EQ(after, before);
  const Expected x = bench.expected(b);
  EXPECT_NEAR(bench.current(0), static_cast<double>(x.i[0]), 1e-12 * std::fabs(bench.current(0)));
  EXPECT_NE(bench.ask("Ic"), ic_before);
  EXPECT_EQ(bench.ask("Ic"), bench.current(13) - bench.current(18));
}

// The first time point of a transient analysis: every charge is stored in
// its slot of the present and of both earlier state vectors, its current
// (from the host's integration) in the slot after it and in the instance.
TEST(BreluxLoad, FirstTransientPointStoresEachChargeInThreeStateVectors) {
  Bench bench({{"CBEO", 2e-15}, {"CBCO", 1e-15}});
  bench.load(bias_grid()[15]);
  ASSERT_TRUE(bench.ckt.load_at(MODETRAN | MODEINITTRAN));
  const CKTcircuit* ckt = bench.ckt.ckt();
  const int first = bench.inst->GENstate;
  for (int k = 0; k < kCharges; ++k) {
    const double q = bench.charge(k);
    EXPECT_NE(q, 0.0) << kCharge[k];
    for (int v = 0; v < 3; ++v)
      EXPECT_EQ(ckt->CKTstates[v][first + 11 + 2 * k], q) << kCharge[k] << " state " << v;
    EXPECT_EQ(ckt->CKTstates[0][first + 12 + 2 * k], bench.ask(std::string("Iq_") + kCharge[k]))
        << kCharge[k];
  }
}

// The host's integration failing for the third charge (b1-e1) at a
// transient time point: the evaluation returns that code at once; the two
// charges before it hold their new charge currents, the third is stored
// but keeps its last current; nothing reaches the matrix or the right-hand
// side.
using Integrate = int (*)(CKTcircuit*, double*, double*, double, int);
static Integrate host_integrate = nullptr;
static int integrate_calls = 0;
static int integrate_failing_third(CKTcircuit* ckt, double* geq, double* ceq, double cap,
                                   int qcap) {
  return ++integrate_calls == 3 ? E_BADPARM : host_integrate(ckt, geq, ceq, cap, qcap);
}

TEST(BreluxLoad, AFailedIntegrationIsReturnedAtOnceAndNothingIsLoaded) {
  using Evaluate = int (*)(int, double, double, double, double, double, double, double, double,
                           double, double, double, CKTcircuit*, GENinstance*, int);
  auto evaluate = reinterpret_cast<Evaluate>(plugin().symbol("BRELUXevaluate"));
  auto* hook = reinterpret_cast<Integrate*>(plugin().symbol("NIintegrate"));
  ASSERT_NE(evaluate, nullptr);
  ASSERT_NE(hook, nullptr);
  Bench bench;
  const std::vector<Bias> grid = bias_grid();
  bench.load(grid[15]);
  ASSERT_TRUE(bench.ckt.load_at(MODETRAN | MODEINITTRAN));
  CKTcircuit* ckt = bench.ckt.ckt();
  const int first = bench.inst->GENstate;
  std::array<double, kCharges> iq{};
  for (int k = 0; k < kCharges; ++k) iq[k] = bench.ask(std::string("Iq_") + kCharge[k]);
  std::vector<double> before;
  for (int r = 0; r < kSignals; ++r) {
    before.push_back(bench.ckt.rhs(bench.node[r]));
    for (int c = 0; c < kSignals; ++c)
      before.push_back(bench.ckt.element(bench.node[r], bench.node[c]));
  }

  ckt->CKTmode = MODETRAN | MODEINITFLOAT;
  ckt->CKTag[0] = 1e12;  // a backward-Euler step of 1 ps
  ckt->CKTag[1] = -1e12;
  host_integrate = *hook;
  integrate_calls = 0;
  *hook = integrate_failing_third;
  const auto& v = grid[16].v;
  const int rc = evaluate(1, v[E], v[B], v[C], v[S], v[TSH], v[E1], v[B1], v[B2], v[C1], v[C2],
                          v[NOI], ckt, bench.inst, 1);
  *hook = host_integrate;
  EXPECT_EQ(rc, E_BADPARM);
  EXPECT_EQ(integrate_calls, 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(ckt->CKTstates[0][first + 11 + 2 * k], bench.charge(k)) << kCharge[k];
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(bench.ask(std::string("Iq_") + kCharge[k]), ckt->CKTstates[0][first + 12 + 2 * k])
        << kCharge[k];
    EXPECT_NE(bench.ask(std::string("Iq_") + kCharge[k]), iq[k]) << kCharge[k];
  }
  for (int k = 2; k < kCharges; ++k)
    EXPECT_EQ(bench.ask(std::string("Iq_") + kCharge[k]), iq[k]) << kCharge[k];
  std::vector<double> after;
  for (int r = 0; r < kSignals; ++r) {
    after.push_back(bench.ckt.rhs(bench.node[r]));
    for (int c = 0; c < kSignals; ++c)
      after.push_back(bench.ckt.element(bench.node[r], bench.node[c]));
  }
  EXPECT_EQ(after, before);
}

// No NaN or infinity in any stored value or derivative over a coarse grid
// far beyond the usual biases, hot and cold.
TEST(BreluxLoad, StaysFiniteOnAWideGrid) {
  for (const Card& card : {Card{}, Card{{"EXAVL", 1}, {"DEG", 0.05}, {"XREC", 1}}}) {
    Bench bench(card);
    const double v[] = {-12, -1.5, 0, 0.7, 1.2, 3, 12};
    for (double vbe : v)
      for (double vbc : v)
        for (double tsh : {-0.95, 0.0, 60.0, 400.0}) {
          Bias b;
          b.v[B] = b.v[B1] = b.v[B2] = vbe;
          b.v[C] = b.v[C1] = b.v[C2] = vbe - vbc;
          b.v[S] = -1;
          b.v[TSH] = tsh;
          bench.load(b);
          for (int k = 0; k < kBranches; ++k) {
            ASSERT_TRUE(std::isfinite(bench.current(k))) << kBranch[k] << " " << describe(b);
            for (int x = 0; x < kSignals; ++x)
              ASSERT_TRUE(std::isfinite(bench.current_d(k, x)))
                  << kBranch[k] << "_D_" << kSignal[x] << " " << describe(b);
          }
          for (int k = 0; k < kCharges; ++k) {
            ASSERT_TRUE(std::isfinite(bench.charge(k))) << kCharge[k] << " " << describe(b);
            for (int x = 0; x < kSignals; ++x)
              ASSERT_TRUE(std::isfinite(bench.charge_d(k, x)))
                  << kCharge[k] << "_D_" << kSignal[x] << " " << describe(b);
          }
        }
  }
}

// Self-heating off (RTH not above 1e-6): the thermal row holds the unit
// conductance alone (times area) and nothing of the dissipated power.
TEST(BreluxLoad, WithoutSelfHeatingTheThermalRowIsAUnitConductance) {
  Bench bench({{"RTH", 1e-6}}, {{"area", 2}});
  Bias b = bias_grid()[15];
  b.v[TSH] = 0.25;
  bench.load(b);
  for (int c = 0; c < kSignals; ++c)
    EXPECT_EQ(bench.ckt.element(bench.node[TSH], bench.node[c]), c == TSH ? 2.0 : 0.0)
        << kSignal[c];
  EXPECT_EQ(bench.ckt.rhs(bench.node[TSH]), 0.0);
  EXPECT_EQ(bench.ask("Itsh"), 0.5);
  EXPECT_EQ(bench.charge(0), 0.0);
}

// The impact-ionisation constants belong to the model of the instance
// evaluated: an instance of an npn model evaluated straight after a pnp
// model's first instance (and not as its model's first) works with the npn
// constants all the same.
TEST(BreluxLoad, AvalancheConstantsDoNotCarryOverFromAnotherModel) {
  using Evaluate = int (*)(int, double, double, double, double, double, double, double, double,
                           double, double, double, CKTcircuit*, GENinstance*, int);
  auto evaluate = reinterpret_cast<Evaluate>(plugin().symbol("BRELUXevaluate"));
  ASSERT_NE(evaluate, nullptr);
  Bench bench({{"EXAVL", 1}});
  GENmodel* pnp = bench.ckt.add_model(plugin(), "mp");
  IFvalue type{};
  type.iValue = -1;
  ASSERT_EQ(bench.ckt.set_model_param(pnp, "TYPE", type), OK);
  GENinstance* other =
      bench.ckt.add_instance(pnp, "q2",
                             {bench.ckt.node("c"), bench.ckt.node("b"), bench.ckt.node("e"),
                              bench.ckt.node("s"), bench.ckt.node("t")});
  ASSERT_TRUE(bench.ckt.setup());
  const std::vector<Bias> grid = bias_grid();
  const Bias b = grid[grid.size() - 2];
  ASSERT_GT(b.v[C] - b.v[B], 5.0);  // the avalanche point
  bench.load(b);                    // a load: the npn model's constants
  const double iavl = bench.current(10);
  ASSERT_LT(iavl, -1e-9);
  auto run = [&](int first, GENinstance* inst, double sign) {
    const auto& v = b.v;
    return evaluate(first, sign * v[E], sign * v[B], sign * v[C], sign * v[S], v[TSH], sign * v[E1],
                    sign * v[B1], sign * v[B2], sign * v[C1], sign * v[C2], v[NOI], bench.ckt.ckt(),
                    inst, 0);
  };
  ASSERT_EQ(run(1, other, -1), 0);
  ASSERT_EQ(run(2, bench.inst, 1), 0);
  EXPECT_EQ(bench.current(10), iavl);
}

// The initial voltages are ask-only rows, which our host does not set by
// keyword; the plug-in's parameter entry takes them by id all the same (the
// contract's list of settable ids), and the initial-junction step of a
// transient operating point starts from them.
TEST(BreluxLoad, InitialVoltagesAreTakenByIdAndUsedAtTheInitialJunctionStep) {
  Bench bench;
  EXPECT_EQ(bench.ckt.set_instance_param(bench.inst, "icvb", 0.7), E_BADPARM);
  const double icv[] = {2.0, 0.7, 0.05, -1.0, 0.0};  // c b e s tsh
  for (int k = 0; k < 5; ++k) {
    IFvalue v{};
    v.rValue = icv[k];
    EXPECT_EQ(plugin().dev().DEVparam(288 + k, &v, bench.inst, nullptr), OK);
  }
  IFvalue v{};
  v.rValue = 1.0;
  EXPECT_EQ(plugin().dev().DEVparam(293, &v, bench.inst, nullptr), E_BADPARM);  // Ve
  EXPECT_EQ(bench.ask("icvb"), 0.7);
  ASSERT_TRUE(bench.ckt.load_at(MODETRANOP | MODEINITJCT));
  EXPECT_EQ(bench.ask("Vc"), 2.0);
  EXPECT_EQ(bench.ask("Vb"), 0.7);
  EXPECT_EQ(bench.ask("Ve"), 0.05);
  EXPECT_EQ(bench.ask("Vs"), -1.0);
  EXPECT_EQ(bench.ask("Vb2"), 0.0);
  // b-b1 at 0.7 V: the base resistance at 27 C carries 0.7/RBC_T
  EXPECT_NEAR(bench.current(12), 0.7 / (23.0 * std::pow(300.15 / 298.15, 0.62)), 1e-9);
}

// ---- circuits through the host's Newton loop ----

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

// The numbers of a spicehost result: a sweep's table or an operating
// point's "name = value" lines (one row).
Table parse(const std::string& out) {
  Table t;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  const bool op = line == "Operating point";
  std::vector<double> op_row;
  while (std::getline(lines, line)) {
    std::istringstream w(line);
    if (op) {
      std::string name, eq;
      double v;
      w >> name >> eq >> v;
      t.header.push_back(name);
      op_row.push_back(v);
      continue;
    }
    if (t.header.empty()) {
      for (std::string h; w >> h;) t.header.push_back(h);
      continue;
    }
    std::vector<double> row;
    for (double v; w >> v;) row.push_back(v);
    t.rows.push_back(row);
  }
  if (op) t.rows.push_back(op_row);
  return t;
}

// Runs a netlist of fixtures/brelux (the plug-in's path put in) and
// compares its numbers with the reviewed golden result beside it: each to
// 1e-6 of itself plus 1e-9 of the largest of its column.
Table run_netlist(const std::string& name) {
  testsupport::TempDir dir;
  std::string netlist = testsupport::read_file(std::string(GOLDEN_DIR) + "/" + name + ".cir");
  netlist.replace(netlist.find("@PLUGIN@"), 8, plugin_path());
  testsupport::write_file(dir.file(name + ".cir"), netlist);
  auto r = testsupport::run({SPICEHOST_PROGRAM, dir.file(name + ".cir")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string golden_path = std::string(GOLDEN_DIR) + "/" + name + ".out";
  if (testsupport::update_goldens()) testsupport::write_file(golden_path, r.out);
  const Table got = parse(r.out), want = parse(testsupport::read_file(golden_path));
  EXPECT_EQ(got.header, want.header);
  EXPECT_EQ(got.rows.size(), want.rows.size());
  if (got.rows.size() != want.rows.size()) return got;
  for (size_t c = 0; c < want.header.size(); ++c) {
    double colmax = 0;
    for (const auto& row : want.rows) colmax = std::max(colmax, std::fabs(row.at(c)));
    for (size_t i = 0; i < want.rows.size(); ++i)
      EXPECT_NEAR(got.rows[i].at(c), want.rows[i][c],
                  1e-6 * std::fabs(want.rows[i][c]) + 1e-9 * colmax)
          << name << " row " << i << " " << want.header[c];
  }
  return got;
}

int column(const Table& t, const std::string& name) {
  for (size_t c = 0; c < t.header.size(); ++c)
    if (t.header[c] == name) return static_cast<int>(c);
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// At every converged point the terminal currents sum to zero, and the
// temperature rise is the thermal resistance times the electrical power
// the terminals take in.
void expect_kcl_and_heat(const Table& t, const std::string& vb, const std::string& vc) {
  const int ic = column(t, "N1[Ic]"), ib = column(t, "N1[Ib]"), ie = column(t, "N1[Ie]"),
            is = column(t, "N1[Is]"), vt = column(t, "V(t)");
  for (const auto& r : t.rows) {
    const double sum = r[ic] + r[ib] + r[ie] + r[is];
    const double big = std::max({std::fabs(r[ic]), std::fabs(r[ib]), std::fabs(r[ie])});
    EXPECT_NEAR(sum, 0.0, 1e-6 * big + 1e-15) << r[0];
    const double b = vb.empty() ? r[0] : std::stod(vb);
    const double c = vc.empty() ? r[0] : std::stod(vc);
    EXPECT_NEAR(r[vt], 300.0 * (r[ib] * b + r[ic] * c), 1e-5 * r[vt] + 1e-9) << r[0];
  }
}

TEST(BreluxCircuit, GummelPlot) {
  const Table t = run_netlist("gummel");
  ASSERT_EQ(t.rows.size(), 25u);
  expect_kcl_and_heat(t, "", "");
  const int ic = column(t, "N1[Ic]"), ib = column(t, "N1[Ib]");
  for (size_t i = 1; i < t.rows.size(); ++i) EXPECT_GT(t.rows[i][ic], t.rows[i - 1][ic]);
  // 60 mV per decade of Ic and a gain near BF at low currents
  EXPECT_NEAR(std::log10(t.rows[4][ic] / t.rows[0][ic]), 0.1 / 0.0595, 0.05);
  EXPECT_NEAR(t.rows[8][ic] / t.rows[8][ib], 150.0, 20.0);
}

TEST(BreluxCircuit, OutputCurveIntoAvalanche) {
  const Table t = run_netlist("output");
  ASSERT_EQ(t.rows.size(), 25u);
  expect_kcl_and_heat(t, "0.8", "");
  const int ib = column(t, "N1[Ib]"), iavl = column(t, "N1[I_b2_c2]");
  EXPECT_LT(t.rows.back()[iavl], -1e-6);         // avalanche current flows
  EXPECT_LT(t.rows.back()[ib], t.rows[10][ib]);  // and takes base current
}

TEST(BreluxCircuit, PnpMirrorsNpn) {
  const Table t = run_netlist("mirror");
  ASSERT_EQ(t.rows.size(), 1u);
  const auto& r = t.rows[0];
  EXPECT_NEAR(r[column(t, "V(t2)")], r[column(t, "V(t1)")], 1e-6 * r[column(t, "V(t1)")]);
  for (const char* k : {"Ic", "Ib", "Ie"}) {
    const double n = r[column(t, std::string("N1[") + k + "]")];
    EXPECT_NEAR(r[column(t, std::string("N2[") + k + "]")], -n, 1e-6 * std::fabs(n)) << k;
  }
}

// Runs a netlist written here (a title line, the plug-in loaded, the
// model mx, then the cards given).
testsupport::RunResult run_cards(const std::string& name, const std::string& cards) {
  testsupport::TempDir dir;
  const std::string file = dir.file(name + ".cir");
  testsupport::write_file(
      file, "brelux: " + name + "\n.load " + plugin_path() + "\n.model mx BRELUX\n" + cards);
  return testsupport::run({SPICEHOST_PROGRAM, file});
}

// The same transistor with every terminal raised by the same offset
// carries the same currents.  Some hundred volts up, the terms of the
// linearisation in a row (conductance times node voltage) dwarf every
// current in it, and a row that merely looks small beside them is no
// balance: the point is taken only once the currents themselves balance.
TEST(BreluxCircuit, CurrentsDoNotDependOnWhereGroundIs) {
  std::vector<double> at_ground;
  for (double offset : {0.0, 300.0}) {
    SCOPED_TRACE(offset);
    auto v = [&](double volts) { return std::to_string(offset + volts); };
    const auto r =
        run_cards("offset", "VC c 0 DC " + v(2) + "\nVB b 0 DC " + v(0.8) + "\nVE e 0 DC " + v(0) +
                                "\nN1 c b e e t mx\n.print @N1[Ic] @N1[Ib] @N1[Ie]\n"
                                ".op\n.end\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Table t = parse(r.out);
    ASSERT_EQ(t.rows.size(), 1u) << r.out;
    if (at_ground.empty()) {
      at_ground = t.rows[0];
      EXPECT_NEAR(at_ground[0], 5.27e-4, 1e-5);
    }
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(t.rows[0][k], at_ground[k], 1e-6 * std::fabs(at_ground[k])) << t.header[k];
  }
}

// A cold transistor (-20 C) heated through its thermal node, driven to
// 150..170 V: every point printed is one where the terminal currents
// balance; a point the iterations cannot balance ends the run with a
// message and status 1, never with currents printed as if it had
// converged.
TEST(BreluxCircuit, HotThermalNodeSweepPrintsOnlyBalancedPoints) {
  const auto r = run_cards("hot",
                           "VC c 0 DC 2\nVB b 0 DC 0.8\nVT t 0 DC 150\n"
                           "N1 c b 0 0 t mx temp=-20\n"
                           ".print @N1[Ic] @N1[Ib] @N1[Ie] @N1[Is]\n"
                           ".dc VT 150 170 10\n.end\n");
  const Table t = parse(r.out);
  if (r.exit_code != 0) {
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("no convergence"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(t.rows.size(), 3u);
  }
  for (const auto& row : t.rows) {
    ASSERT_EQ(row.size(), 5u);
    const double big = std::max({std::fabs(row[1]), std::fabs(row[2]), std::fabs(row[3])});
    EXPECT_LT(big, 0.1) << row[0];
    EXPECT_NEAR(row[1] + row[2] + row[3] + row[4], 0.0, 1e-6 * big + 1e-15) << row[0];
  }
}

// Without bias across the outer collector-base region's resistance (XEXT
// or RCC zero) the transistor still solves: with XEXT 0 the outer region
// carries no current and no charge, and each card gives the currents of
// the same card with a vanishing but positive XEXT or RCC.
TEST(BreluxCircuit, OuterRegionWithoutBiasAcrossItsResistance) {
  for (const auto& [zero, tiny] : {std::pair{"XEXT=0", "XEXT=1e-30"}, {"RCC=0", "RCC=1e-30"}}) {
    SCOPED_TRACE(zero);
    std::vector<double> limit;
    for (const char* card : {zero, tiny}) {
      const auto r = run_cards(card, std::string(".model my BRELUX ") + card +
                                         "\nVC c 0 DC 0.3\nVB b 0 DC 0.85\nN1 c b 0 0 t my\n"
                                         ".print @N1[Ic] @N1[Ib] @N1[Is] @N1[I_b_c1] @N1[I_b_s] "
                                         "@N1[q_b_c1]\n.op\n.end\n");
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const Table t = parse(r.out);
      ASSERT_EQ(t.rows.size(), 1u) << r.out;
      for (double v : t.rows[0]) EXPECT_TRUE(std::isfinite(v)) << r.out;
      if (limit.empty()) {
        limit = t.rows[0];
        if (std::string(zero) == "XEXT=0") {
          for (int k : {3, 4, 5}) EXPECT_EQ(limit[k], 0.0) << t.header[k];
        }
        continue;
      }
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(t.rows[0][k], limit[k], 1e-9 * std::fabs(limit[k])) << t.header[k];
    }
  }
}

TEST(BreluxCircuit, SwitchingTransient) {
  const Table t = run_netlist("switch");
  ASSERT_GT(t.rows.size(), 50u);
  const int vc = column(t, "V(c)");
  double low = 5;
  for (const auto& r : t.rows) low = std::min(low, r[vc]);
  EXPECT_LT(low, 0.4);                 // saturates
  EXPECT_GT(t.rows.back()[vc], 4.99);  // and recovers
}
