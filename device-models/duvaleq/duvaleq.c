/*
 * EKV: the equations of the EKV MOSFET, evaluated for one instance by
 * EKVevaluate.
 *
 * Every quantity is a DoubleRec: its value and its partial derivatives with
 * respect to the six signal voltages (d g s b dp sp) and, for the six branch
 * records only, a charge part with its own derivatives.  The records are
 * module variables shared by every instance, so one evaluation runs to its
 * end before the next starts.  Model values enter as plain numbers; only the
 * node voltages carry derivatives.  The temperature enters only through the
 * model values the host's set-up prepares.
 *
 * The steps, in order: the frame (bulk-referred, type-signed voltages and the
 * source/drain interchange); pinch-off voltage, normalised currents,
 * saturation and channel-length modulation; intrinsic charges and the
 * mobility-reduction factors; the drain current; the junction diodes, the
 * substrate current, the junction charges and the series resistances; the
 * branch contributions, storing in the instance, charge integration and
 * load.
 */
#include <stdio.h>
#include <math.h>

#include "spice.h"
#include "cktdefs.h"

#include "duvaleqdef.h"

typedef struct sDoubleRec {
  double val;
  double D_d, D_g, D_s, D_b, D_dp, D_sp;
  double Qval;
  double QD_d, QD_g, QD_s, QD_b, QD_dp, QD_sp;
} DoubleRec;

#define DR_NSIG 6
#define DR_FIRST D_d
#define DR_QFIRST QD_d
#include "doublerec_ops.h"

enum { S_D, S_G, S_S, S_B, S_DP, S_SP };

static CKTcircuit *ckt;
static EKVinstance *here;
static EKVmodel *mod;

/* frame */
static DoubleRec VG, V1, V2, VS, VD;
static DoubleRec I_d_dp, I_s_sp, I_dp_b, I_sp_b, I_dp_sp, I_g_b;

/* pinch-off, normalised currents, saturation, channel-length modulation */
static DoubleRec VTOa, GAMMAa, KPa, GAMMA_sqrt_PHI, deltaVFB, vL, sqv, phi, VGprime, PHI_VD,
    sqrt_PHI_VD_UT, sqrt_PHI_VD, PHI_VS, sqrt_PHI_VS_UT, sqrt_PHI_VS, big_sqrt_VP0, VP0,
    sqrt_PHI_VP0, GAMMAstar, sqrt_GAMMAstar, GAMMAprime, big_sqrt_VP, VP, x, if_, sqrt_if, UT_Vc,
    VDSS_sqrt, VDSS, Vds, deltaV_2, sqrt_VDSS_deltaV, sqrt_Vds_VDSS_deltaV, Vip, VDSSprime_sqrt,
    VDSSprime, Vdsprime, sqrt_VDSSprime_deltaV, sqrt_Vds_VDSSprime_deltaV, irprime, argf, deltaL,
    Lprime, Lmin, sqrt_Lprime_Lmin, Leq, ir;

/* intrinsic charges and mobility-reduction factors */
static DoubleRec sif2, sir2, sif, sir, sif_sir_2, VP_PHI_eps, sqrt_PHI_VP_2, n_1, n_1_n, qb, qi,
    sif3, sir3, n_UT_COX, QB, QD, QS, QI, QG, E0_Q_1, sqrt_VP_UT, VPprime, THETA_VP_1;

/* drain current, junctions, substrate current, series resistances */
static DoubleRec Beta, T0_GAMMA_1, sqrt_PHI_VP, n, if_ir, ispec, IDS, xxx, ib1, gmb1, ib2, gmb2,
    vib, Isub, inv_Vib, Lc_IBB_Vib, exp_ib, isub, c1b, q1b, c2b, q2b, iddp, issp;

/* The smallest normalised current: far below pinch-off the current is held
   at this level, so that its logarithm stays finite. */
#define IF_FLOOR 1.0e-250

/* The normalised-current function F(v) = ln(1 + explin(v/2))², with the
   logarithm taken without cancellation for a tiny explin(v/2), and the
   result floored at IF_FLOOR (where it holds its value, the derivatives are
   0). */
static DoubleRec normalised_current(DoubleRec v) {
  const double e = explin(0.5 * v.val);
  const double l = log1p(e);
  DoubleRec r = dr_chain(v, l * l, 2.0 * l * e * 0.5 / (1.0 + e));
  if (r.val < IF_FLOOR) r = dr_const(IF_FLOOR);
  return r;
}

/* The magnitude by a sign test: a zero argument counts as non-negative. */
static DoubleRec dr_abs(DoubleRec a) {
  return a.val >= 0 ? a : dr_neg(a);
}

/* The junction diode of one side: the current without the saturation
   current (1 - exp(-V/Vj), continued beyond 5 and below -40) and its
   conductance. */
static void junction(DoubleRec V, DoubleRec *ib, DoubleRec *gmb) {
  const double Vj = mod->diode_vscale;
  const double E5 = 0.00673794699909;
  const double E40 = 2.3538526683701994e17;
  xxx = dr_divc(V, Vj);
  if (xxx.val > 5) {
    xxx = dr_addc(xxx, -4.0);
    *ib = dr_csub(1.0, dr_cdiv(E5, xxx));
    *gmb = dr_cdiv(E5, dr_mulc(dr_mul(xxx, xxx), Vj));
  } else if (xxx.val > -40) {
    *gmb = dr_explin(dr_neg(xxx));
    *ib = dr_csub(1.0, *gmb);
    *gmb = dr_divc(*gmb, Vj);
  } else {
    *ib = dr_csub(1.0, dr_mulc(dr_csub(-39.0, xxx), E40));
    *gmb = dr_const(E40 / Vj);
  }
}

/* One component of a junction's depletion capacitance, coefficient Cc,
   forward limit F, built-in potential P, grading M, linear extension
   A - V·S beyond the limit; with its charge, the integral of the capacitance
   from 0 to V. */
static void depletion(DoubleRec V, double Cc, double F, double P, double M, double A, double S,
                      DoubleRec *c, DoubleRec *q) {
  DoubleRec lim;
  if (-V.val < F) {
    if (M == 0.5) {
      *c = dr_cdiv(Cc, dr_sqrt(dr_addc(dr_divc(V, P), 1.0)));
      *q = dr_mulc(dr_addc(dr_sqrt(dr_addc(dr_divc(V, P), 1.0)), -1.0), 2.0 * Cc * P);
    } else {
      *c = dr_mulc(dr_explin(dr_mulc(dr_ln(dr_addc(dr_divc(V, P), 1.0)), -M)), Cc);
      *q = dr_mulc(dr_addc(dr_explin(dr_mulc(dr_ln(dr_addc(dr_divc(V, P), 1.0)), 1.0 - M)), -1.0),
                   Cc * P / (1.0 - M));
    }
  } else {
    /* the charge at the limit, then the linear capacitance beyond it */
    const double v0 = -F;
    const double q0 = M == 0.5 ? 2.0 * Cc * P * (sqrt(1.0 + v0 / P) - 1.0)
                               : Cc * P / (1.0 - M) * (explin((1.0 - M) * log(1.0 + v0 / P)) - 1.0);
    lim = dr_addc(V, -v0);
    *c = dr_mulc(dr_csub(A, dr_mulc(V, S)), Cc);
    *q = dr_addc(
        dr_mulc(dr_sub(dr_mulc(lim, A), dr_mulc(dr_addc(dr_mul(V, V), -v0 * v0), 0.5 * S)), Cc),
        q0);
  }
}

/* The capacitance and charge of one junction side: both components, and the
   charge storage of the diode (its conductance times junction_transit). */
static void junction_charge(DoubleRec V, double Ca, double Cb, DoubleRec gmb, DoubleRec ib,
                            DoubleRec *c, DoubleRec *q) {
  DoubleRec ck, qk;
  *c = dr_zero();
  *q = dr_zero();
  if (Ca > 0) {
    depletion(V, Ca, mod->cj_limit_a, mod->cj_pot_a, mod->cj_grading_a, mod->cj_ext_a0,
              mod->cj_ext_a1, &ck, &qk);
    *c = dr_add(*c, ck);
    *q = dr_add(*q, qk);
  }
  if (Cb > 0) {
    depletion(V, Cb, mod->cj_limit_b, mod->cj_pot_b, mod->cj_grading_b, mod->cj_ext_b0,
              mod->cj_ext_b1, &ck, &qk);
    *c = dr_add(*c, ck);
    *q = dr_add(*q, qk);
  }
  *c = dr_sub(*c, dr_mulc(gmb, mod->junction_transit));
  *q = dr_sub(*q, dr_mulc(ib, mod->junction_transit));
}

static void add_current(DoubleRec *br, DoubleRec v, double f) {
  int i;
  br->val += v.val * f;
  for (i = 0; i < NSIG; i++) DS(*br)[i] += DS(v)[i] * f;
}

static void add_charge(DoubleRec *br, DoubleRec v, double f) {
  int i;
  br->Qval += v.val * f;
  for (i = 0; i < NSIG; i++) QS(*br)[i] += DS(v)[i] * f;
}

#define SAVE_CURRENT(br)                  \
  here->EKVINi_##br = I_##br.val;         \
  here->EKVINi_##br##_D_d = I_##br.D_d;   \
  here->EKVINi_##br##_D_g = I_##br.D_g;   \
  here->EKVINi_##br##_D_s = I_##br.D_s;   \
  here->EKVINi_##br##_D_b = I_##br.D_b;   \
  here->EKVINi_##br##_D_dp = I_##br.D_dp; \
  here->EKVINi_##br##_D_sp = I_##br.D_sp

#define SAVE_CHARGE(br)                    \
  here->EKVINq_##br = I_##br.Qval;         \
  here->EKVINq_##br##_D_d = I_##br.QD_d;   \
  here->EKVINq_##br##_D_g = I_##br.QD_g;   \
  here->EKVINq_##br##_D_s = I_##br.QD_s;   \
  here->EKVINq_##br##_D_b = I_##br.QD_b;   \
  here->EKVINq_##br##_D_dp = I_##br.QD_dp; \
  here->EKVINq_##br##_D_sp = I_##br.QD_sp

#define INTEGRATE(br)                                                               \
  if (ckt->CKTmode & MODETRAN) {                                                    \
    *(ckt->CKTstate0 + here->EKVINSq_##br) = I_##br.Qval;                           \
    if (ckt->CKTmode & MODEINITTRAN) {                                              \
      *(ckt->CKTstate1 + here->EKVINSq_##br) = I_##br.Qval;                         \
      *(ckt->CKTstate2 + here->EKVINSq_##br) = I_##br.Qval;                         \
    }                                                                               \
    _error = NIintegrate(ckt, &_geq, &_ieq, _cin, here->EKVINSq_##br);              \
    if (_error) return _error;                                                      \
    I_##br.val += *(ckt->CKTstate0 + here->EKVINScq_##br);                          \
    for (_i = 0; _i < NSIG; _i++) DS(I_##br)[_i] += ckt->CKTag[0] * QS(I_##br)[_i]; \
    here->EKVINiq_##br = *(ckt->CKTstate0 + here->EKVINScq_##br);                   \
  } else {                                                                          \
    *(ckt->CKTstate0 + here->EKVINScq_##br) = 0.0;                                  \
  }

#define STAMP_ROW(row, op, br)              \
  *(here->EKVIN##row##Dptr)op I_##br.D_d;   \
  *(here->EKVIN##row##Gptr)op I_##br.D_g;   \
  *(here->EKVIN##row##Sptr)op I_##br.D_s;   \
  *(here->EKVIN##row##Bptr)op I_##br.D_b;   \
  *(here->EKVIN##row##DPptr)op I_##br.D_dp; \
  *(here->EKVIN##row##SPptr)op I_##br.D_sp

#define LOAD(a, b_, br)                      \
  STAMP_ROW(a, +=, br);                      \
  STAMP_ROW(b_, -=, br);                     \
  _ieq = I_##br.val;                         \
  _ieq -= I_##br.D_d * d;                    \
  _ieq -= I_##br.D_g * g;                    \
  _ieq -= I_##br.D_s * s;                    \
  _ieq -= I_##br.D_b * b;                    \
  _ieq -= I_##br.D_dp * dp;                  \
  _ieq -= I_##br.D_sp * sp;                  \
  ckt->CKTrhs[here->EKVIN##a##Node] -= _ieq; \
  ckt->CKTrhs[here->EKVIN##b_##Node] += _ieq

int EKVevaluate(double d, double g, double s, double b, double dp, double sp, CKTcircuit *cktin,
                EKVinstance *herein, int hboff) {
  double _ieq, _geq, _cin = 1.0e-12;
  int _error, _i;
  double sigma, area;
  DoubleRec V[NSIG];

  /* Frame */
  ckt = cktin;
  here = herein;
  mod = here->EKVmodPtr;
  here->EKVINid = here->EKVINig = here->EKVINis = here->EKVINib = 0.0;
  here->EKVINqd = here->EKVINqg = here->EKVINqs = here->EKVINqb = 0.0;
  I_d_dp = I_s_sp = I_dp_b = I_sp_b = I_dp_sp = I_g_b = dr_zero();
  V[S_D] = dr_const(d);
  V[S_G] = dr_const(g);
  V[S_S] = dr_const(s);
  V[S_B] = dr_const(b);
  V[S_DP] = dr_const(dp);
  V[S_SP] = dr_const(sp);
  for (_i = 0; _i < NSIG; _i++) DS(V[_i])[_i] = 1.0;
  if (mod->TYPE > 0) {
    VG = dr_sub(V[S_G], V[S_B]);
    V2 = dr_sub(V[S_DP], V[S_B]);
    V1 = dr_sub(V[S_SP], V[S_B]);
  } else {
    VG = dr_sub(V[S_B], V[S_G]);
    V2 = dr_sub(V[S_B], V[S_DP]);
    V1 = dr_sub(V[S_B], V[S_SP]);
  }
  if (V2.val >= V1.val) {
    VS = V1;
    VD = V2;
    here->EKVINmode = 1;
  } else {
    VS = V2;
    VD = V1;
    here->EKVINmode = -1;
  }

  /* Mismatch-adjusted parameters */
  VTOa = dr_const(mod->VTO + mod->AVTO * mod->mismatch_scale);
  GAMMAa = dr_const(mod->GAMMA + mod->AGAMMA * mod->mismatch_scale);
  if (GAMMAa.val < 0) GAMMAa = dr_const(0.0);
  KPa = dr_const(mod->KP * (1.0 + mod->AKP * mod->mismatch_scale));
  if (KPa.val < 0) KPa = dr_const(0.0);
  GAMMA_sqrt_PHI = dr_const(GAMMAa.val * mod->sqrt_PHI);

  /* Reverse short-channel shift */
  if (mod->deltaVFB_amp == 0) {
    deltaVFB = dr_const(0.0);
  } else {
    vL = dr_const(0.28 * (mod->Leff / (mod->rsce_len_a * mod->rsce_len_b) - 0.1));
    sqv = dr_const(1.0 / (1.0 + 0.5 * (vL.val + sqrt(vL.val * vL.val + 0.001936))));
    deltaVFB = dr_const(mod->deltaVFB_amp * sqv.val * sqv.val);
  }

  /* Effective gate voltage and pinch-off voltage */
  phi = dr_const(mod->PHI);
  VGprime = dr_addc(VG, -VTOa.val - deltaVFB.val + phi.val + GAMMA_sqrt_PHI.val);
  if (VGprime.val > 0) {
    PHI_VD = dr_addc(VD, phi.val);
    sqrt_PHI_VD_UT = dr_sqrt(dr_addc(dr_mul(PHI_VD, PHI_VD), mod->sq_4UT));
    sqrt_PHI_VD = dr_sqrt(dr_mulc(dr_add(PHI_VD, sqrt_PHI_VD_UT), 0.5));
    PHI_VS = dr_addc(VS, phi.val);
    sqrt_PHI_VS_UT = dr_sqrt(dr_addc(dr_mul(PHI_VS, PHI_VS), mod->sq_4UT));
    sqrt_PHI_VS = dr_sqrt(dr_mulc(dr_add(PHI_VS, sqrt_PHI_VS_UT), 0.5));
    big_sqrt_VP0 = dr_sqrt(dr_addc(VGprime, GAMMAa.val * GAMMAa.val / 4.0));
    VP0 = dr_sub(dr_addc(VGprime, -phi.val),
                 dr_mulc(dr_addc(big_sqrt_VP0, -GAMMAa.val / 2.0), GAMMAa.val));
    sqrt_PHI_VP0 = dr_sqrt(dr_addc(VP0, phi.val + mod->smooth_eps));
    GAMMAstar = dr_add(
        dr_csub(GAMMAa.val, dr_mulc(dr_add(sqrt_PHI_VS, sqrt_PHI_VD), mod->short_channel_coef)),
        dr_mulc(sqrt_PHI_VP0, mod->narrow_channel_coef));
    sqrt_GAMMAstar = dr_sqrt(dr_addc(dr_mul(GAMMAstar, GAMMAstar), mod->smooth_eps));
    GAMMAprime = dr_mulc(dr_add(GAMMAstar, sqrt_GAMMAstar), 0.5);
    big_sqrt_VP = dr_sqrt(dr_add(VGprime, dr_divc(dr_mul(GAMMAprime, GAMMAprime), 4.0)));
    VP = dr_sub(dr_addc(VGprime, -phi.val),
                dr_mul(GAMMAprime, dr_sub(big_sqrt_VP, dr_divc(GAMMAprime, 2.0))));
  } else {
    sqrt_PHI_VD_UT = sqrt_PHI_VD = sqrt_PHI_VS_UT = sqrt_PHI_VS = dr_zero();
    sqrt_GAMMAstar = GAMMAprime = big_sqrt_VP = big_sqrt_VP0 = VP0 = dr_zero();
    VP = dr_const(-phi.val);
  }

  /* Forward normalised current */
  x = dr_divc(dr_sub(VP, VS), mod->UT);
  if_ = normalised_current(x);
  sqrt_if = dr_sqrt(if_);

  /* Velocity saturation */
  UT_Vc = dr_const(mod->UT / mod->Vc);
  VDSS_sqrt = dr_sqrt(dr_addc(dr_mulc(sqrt_if, UT_Vc.val), 0.25));
  VDSS = dr_mulc(dr_addc(VDSS_sqrt, -0.5), mod->Vc);

  /* Channel-length-modulation voltages */
  Vds = dr_mulc(dr_sub(VD, VS), 0.5);
  deltaV_2 =
      dr_mulc(dr_addc(dr_mulc(dr_sub(sqrt_if, dr_divc(VDSS, mod->UT)), mod->LAMBDA), 0.015625),
              mod->sq_4UT);
  sqrt_VDSS_deltaV = dr_sqrt(dr_add(dr_mul(VDSS, VDSS), deltaV_2));
  sqrt_Vds_VDSS_deltaV = dr_sqrt(dr_add(dr_mul(dr_sub(Vds, VDSS), dr_sub(Vds, VDSS)), deltaV_2));
  Vip = dr_sub(sqrt_VDSS_deltaV, sqrt_Vds_VDSS_deltaV);

  /* Reverse normalised current in saturation */
  VDSSprime_sqrt =
      dr_sqrt(dr_addc(dr_mulc(dr_sub(sqrt_if, dr_mulc(dr_log10(if_), 0.75)), UT_Vc.val), 0.25));
  VDSSprime = dr_addc(dr_mulc(dr_addc(VDSSprime_sqrt, -0.5), mod->Vc), mod->VDSSprime_offset);
  Vdsprime = dr_sub(Vds, VDSSprime);
  sqrt_VDSSprime_deltaV = dr_sqrt(dr_add(dr_mul(VDSSprime, VDSSprime), deltaV_2));
  sqrt_Vds_VDSSprime_deltaV = dr_sqrt(dr_add(dr_mul(Vdsprime, Vdsprime), deltaV_2));
  x = dr_divc(
      dr_add(dr_sub(dr_sub(dr_sub(VP, Vds), VS), sqrt_VDSSprime_deltaV), sqrt_Vds_VDSSprime_deltaV),
      mod->UT);
  irprime = normalised_current(x);

  /* Channel-length modulation and equivalent length */
  argf = dr_addc(dr_divc(dr_sub(Vds, Vip), mod->argf_scale), 1.0);
  if (argf.val <= 7.1751e-66)
    deltaL = dr_const(-150.0 * mod->deltaL_amp);
  else if (argf.val >= 1.39371e+65)
    deltaL = dr_const(150.0 * mod->deltaL_amp);
  else
    deltaL = dr_mulc(dr_log10(argf), mod->deltaL_amp);
  Lprime = dr_add(dr_csub(mod->Leff, deltaL), dr_divc(dr_add(Vds, Vip), mod->critical_field));
  Lmin = dr_const(0.1 * mod->Leff);
  sqrt_Lprime_Lmin = dr_sqrt(dr_addc(dr_mul(Lprime, Lprime), Lmin.val * Lmin.val));
  Leq = dr_mulc(dr_add(Lprime, sqrt_Lprime_Lmin), 0.5);

  /* Reverse normalised current */
  x = dr_divc(dr_sub(VP, VD), mod->UT);
  ir = normalised_current(x);

  /* Normalised-current roots, slope factor, inversion and bulk charges */
  sif2 = dr_addc(if_, 0.25);
  sir2 = dr_addc(ir, 0.25);
  sif = dr_sqrt(sif2);
  sir = dr_sqrt(sir2);
  sif_sir_2 = dr_mul(dr_add(sif, sir), dr_add(sif, sir));
  /* VP + phi first: in weak inversion (VP = -phi) the sum is exactly 1e-06,
     so that sqrt_PHI_VP_2 is exactly 0.002 there */
  VP_PHI_eps = dr_addc(dr_addc(VP, phi.val), 1e-06);
  sqrt_PHI_VP_2 = dr_mulc(dr_sqrt(VP_PHI_eps), 2.0);
  n_1 = dr_cdiv(GAMMAa.val, sqrt_PHI_VP_2);
  n_1_n = dr_cdiv(GAMMAa.val, dr_addc(sqrt_PHI_VP_2, GAMMAa.val));
  /* the inversion charge per oxide capacitance, -n·UT·(4/3·(sif² + sif·sir
     + sir²)/(sif + sir) - 1): the sum of the drain and source charges below,
     formed before the bulk charge that depends on it */
  qi = dr_mulc(
      dr_mul(dr_addc(n_1, 1.0),
             dr_addc(dr_mulc(dr_div(dr_add(dr_add(sif2, dr_mul(sif, sir)), sir2), dr_add(sif, sir)),
                             4.0 / 3.0),
                     -1.0)),
      -mod->UT);
  qb = dr_sub(dr_mulc(sqrt_PHI_VP_2, -0.5 * GAMMAa.val), dr_mul(n_1_n, qi));
  sif3 = dr_mul(sif, sif2);
  sir3 = dr_mul(sir, sir2);
  n_UT_COX = dr_mulc(dr_addc(n_1, 1.0), mod->UT * mod->COX);

  /* Intrinsic charges */
  QB = dr_mulc(qb, mod->COX);
  if (VGprime.val < 0) QB = dr_sub(QB, dr_mulc(VGprime, mod->COX));
  QD = dr_neg(dr_mul(
      n_UT_COX,
      dr_addc(
          dr_mulc(dr_div(dr_add(dr_add(dr_add(dr_mulc(sir3, 3.0), dr_mulc(dr_mul(sir2, sif), 6.0)),
                                       dr_mulc(dr_mul(sir, sif2), 4.0)),
                                dr_mulc(sif3, 2.0)),
                         sif_sir_2),
                  0.266666666666666),
          -0.5)));
  QS = dr_neg(dr_mul(
      n_UT_COX,
      dr_addc(
          dr_mulc(dr_div(dr_add(dr_add(dr_add(dr_mulc(sif3, 3.0), dr_mulc(dr_mul(sif2, sir), 6.0)),
                                       dr_mulc(dr_mul(sif, sir2), 4.0)),
                                dr_mulc(sir3, 2.0)),
                         sif_sir_2),
                  0.266666666666666),
          -0.5)));
  QI = dr_add(QD, QS);
  QG = dr_sub(dr_neg(QI), QB);

  /* Mobility-reduction factors */
  if (mod->E0 == 0) {
    E0_Q_1 = dr_const(0.0);
    sqrt_VP_UT = dr_sqrt(dr_addc(dr_mul(VP, VP), mod->VP_smooth));
    VPprime = dr_mulc(dr_add(VP, sqrt_VP_UT), 0.5);
    THETA_VP_1 = dr_addc(dr_mulc(VPprime, mod->THETA), 1.0);
  } else {
    sqrt_VP_UT = VPprime = THETA_VP_1 = dr_zero();
    E0_Q_1 = dr_addc(dr_mulc(dr_abs(dr_add(qb, dr_mulc(qi, mod->qi_weight))), mod->T0), 1.0);
  }

  /* Drain current */
  if (mod->E0 == 0) {
    Beta = dr_cdiv(KPa.val * mod->Weff, dr_mul(Leq, THETA_VP_1));
  } else {
    T0_GAMMA_1 = dr_const(1.0 + mod->T0 * GAMMA_sqrt_PHI.val);
    Beta = dr_cdiv(KPa.val * mod->Weff * T0_GAMMA_1.val, dr_mul(Leq, E0_Q_1));
  }
  here->EKVINop_Beta_qi = Beta.val * (qi.val >= 0 ? qi.val : -qi.val);
  sqrt_PHI_VP = dr_sqrt(dr_addc(dr_addc(VP, phi.val), mod->n_smooth));
  n = dr_addc(dr_cdiv(GAMMAa.val, dr_mulc(sqrt_PHI_VP, 2.0)), 1.0);
  here->EKVINop_n = n.val;
  here->EKVINop_Beta = Beta.val;
  if_ir = dr_sub(if_, irprime);
  /* the specific current with the derivatives of Beta and of n */
  ispec = dr_mulc(dr_mul(n, Beta), mod->VP_smooth);
  here->EKVINop_ispec = ispec.val;
  IDS = dr_mul(ispec, if_ir);

  /* Junction diodes */
  junction(V1, &ib1, &gmb1);
  junction(V2, &ib2, &gmb2);
  {
    /* the unscaled currents, whose integrals are the diodes' stored charges */
    DoubleRec u1 = ib1, u2 = ib2;
    ib1 = dr_mulc(ib1, mod->IS_source);
    here->EKVINop_ib1 = ib1.val;
    ib2 = dr_mulc(ib2, mod->IS_drain);
    here->EKVINop_ib2 = ib2.val;

    /* Substrate current */
    vib = dr_zero();
    Isub = dr_zero();
    if (V1.val > 0 && V2.val > 0) {
      vib = dr_sub(dr_sub(VD, VS), dr_mulc(VDSS, 2.0 * mod->IBN));
      here->EKVINop_vib = vib.val;
      if (vib.val > 0 && mod->isub_factor > 0) {
        inv_Vib = dr_cdiv(1.0, vib);
        Lc_IBB_Vib = dr_mulc(inv_Vib, -mod->isub_exponent);
        if (Lc_IBB_Vib.val <= -150)
          exp_ib = dr_const(7.1751e-66);
        else
          exp_ib = dr_explin(Lc_IBB_Vib);
        isub = dr_mulc(dr_mul(vib, exp_ib), mod->isub_factor);
        Isub = dr_mul(isub, IDS);
        if (here->EKVINmode == 1)
          ib2 = dr_add(ib2, Isub);
        else
          ib1 = dr_add(ib1, Isub);
      }
    }

    /* Junction capacitances and charges */
    junction_charge(V1, mod->cj_a_source, mod->cj_b_source, gmb1, u1, &c1b, &q1b);
    junction_charge(V2, mod->cj_a_drain, mod->cj_b_drain, gmb2, u2, &c2b, &q2b);
  }

  /* Series resistances, on the node voltages */
  iddp = mod->R_drain != 0 ? dr_divc(dr_sub(V[S_D], V[S_DP]), mod->R_drain) : dr_zero();
  issp = mod->R_source != 0 ? dr_divc(dr_sub(V[S_S], V[S_SP]), mod->R_source) : dr_zero();

  /* Branch contributions */
  area = here->EKVINarea;
  sigma = mod->TYPE > 0 ? 1.0 : -1.0;
  add_current(&I_d_dp, iddp, area);
  add_current(&I_s_sp, issp, area);
  add_current(&I_dp_b, ib2, sigma * area);
  add_charge(&I_dp_b, q2b, sigma * area);
  add_current(&I_sp_b, ib1, sigma * area);
  add_charge(&I_sp_b, q1b, sigma * area);
  if (here->EKVINmode == 1) {
    add_current(&I_dp_sp, IDS, sigma * area);
    add_charge(&I_dp_b, QD, sigma * area);
    add_charge(&I_sp_b, QS, sigma * area);
  } else {
    add_current(&I_dp_sp, IDS, -sigma * area);
    add_charge(&I_sp_b, QD, sigma * area);
    add_charge(&I_dp_b, QS, sigma * area);
  }
  add_charge(&I_g_b, QG, sigma * area);

  /* Saving */
  SAVE_CHARGE(dp_b);
  SAVE_CHARGE(sp_b);
  SAVE_CHARGE(g_b);
  SAVE_CURRENT(d_dp);
  SAVE_CURRENT(s_sp);
  SAVE_CURRENT(dp_b);
  SAVE_CURRENT(sp_b);
  SAVE_CURRENT(dp_sp);
  SAVE_CURRENT(g_b);
  if (!hboff) return 0;

  /* Charge integration; the port charges */
  INTEGRATE(dp_b)
  here->EKVINqb -= here->EKVINq_dp_b;
  INTEGRATE(sp_b)
  here->EKVINqb -= here->EKVINq_sp_b;
  INTEGRATE(g_b)
  here->EKVINqg += here->EKVINq_g_b;
  here->EKVINqb -= here->EKVINq_g_b;

  /* Load; the port currents */
  LOAD(d, dp, d_dp);
  here->EKVINid += here->EKVINi_d_dp;
  LOAD(s, sp, s_sp);
  here->EKVINis += here->EKVINi_s_sp;
  LOAD(dp, b, dp_b);
  here->EKVINib -= here->EKVINi_dp_b;
  LOAD(sp, b, sp_b);
  here->EKVINib -= here->EKVINi_sp_b;
  LOAD(dp, sp, dp_sp);
  LOAD(g, b, g_b);
  here->EKVINig += here->EKVINi_g_b;
  here->EKVINib -= here->EKVINi_g_b;
  return 0;
}
