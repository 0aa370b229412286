/*
 * orvidceq: the HICUM level-2 equations of the module ORVIDC in the form an
 * earlier version of the compiler gave them.  ORVIDCevaluate computes every
 * quantity of one instance with its derivatives with respect to the ten
 * signals (chain rule, step by step) and leaves the branch currents in
 * I_b_ci ... I_si_s; time derivatives come from the host's ddt, field by
 * field.  It loads nothing itself: the device code does (orvidcdev.c).
 *
 * Every quantity is an object-wide DoubleRec, shared by all instances and
 * rewritten by each evaluation: evaluations must not overlap.
 *
 * Where the earlier translation was unsound this object departs from it:
 * the depletion-charge and collector-charge blocks take their inputs from
 * the junction they stand for and hand back their results; the internal
 * voltages are arguments; the charge reference of the base resistance is
 * (1 + fdqr0) qp0, so that the resistance is not 0 with fdqr0 = 0; the
 * substrate transistor and tunnelling branches carry their currents, not
 * constant saturation currents, so no current flows at zero bias.
 *
 * Every evaluation prints its debug lines on the standard output.
 */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "orvidcdefs.h"
#include "spice3_equations.h"

/* Passed and returned by value, so the helpers below may change their arguments without touching
   the caller's records. */
typedef DoubleRec R;

/* ---- arithmetic with derivatives ---- */

static R cst(double v) {
  /* A constant has zero derivatives with respect to all ten signals. */
  R r;
  memset(&r, 0, sizeof r);
  r.val = v;
  return r;
}

static R add(R a, R b) {
  int i;
  a.val += b.val;
  for (i = 0; i < ORVIDC_SIGNALS; ++i) a.D[i] += b.D[i];
  return a;
}

static R sub(R a, R b) {
  int i;
  a.val -= b.val;
  for (i = 0; i < ORVIDC_SIGNALS; ++i) a.D[i] -= b.D[i];
  return a;
}

/* Product rule. The result needs a record of its own because a.val and b.val are still read after
   r.val is set. */
static R mul(R a, R b) {
  R r;
  int i;
  r.val = a.val * b.val;
  for (i = 0; i < ORVIDC_SIGNALS; ++i) r.D[i] = a.val * b.D[i] + b.val * a.D[i];
  return r;
}

/* Quotient rule; b.val must not be 0. With a = 6, b = 3, a' = 1 and b' = 0 the result is 2 with
   derivative 1/3. */
static R dvd(R a, R b) {
  R r;
  int i;
  r.val = a.val / b.val;
  for (i = 0; i < ORVIDC_SIGNALS; ++i) r.D[i] = (a.D[i] * b.val - a.val * b.D[i]) / (b.val * b.val);
  return r;
}

/* f(a) with f'(a.val) = slope. */
static R chain(R a, double value, double slope) {
  R r;
  int i;
  r.val = value;
  for (i = 0; i < ORVIDC_SIGNALS; ++i) r.D[i] = slope * a.D[i];
  return r;
}

static R rexp(R a) {
  double e = exp(a.val);
  return chain(a, e, e);
}

/* The argument must be positive; callers add 1 to an exponential or pass a ratio of positive
   quantities. */
static R rlog(R a) {
  return chain(a, log(a.val), 1.0 / a.val);
}

/* The slope 0.5 / s needs an argument above 0, which is why smoothing expressions add a small
   constant under the root. */
static R rsqrt(R a) {
  double s = sqrt(a.val);
  return chain(a, s, 0.5 / s);
}

/* At exactly 0 the slope is taken as +1. */
static R rabs(R a) {
  return a.val >= 0.0 ? a : chain(a, -a.val, -1.0);
}

static R neg(R a) {
  return chain(a, -a.val, -1.0);
}

static R addc(R a, double c) {
  a.val += c;
  return a;
}

static R mulc(R a, double c) {
  return chain(a, a.val * c, c);
}

static R cdiv(double c, R a) {
  return dvd(cst(c), a);
}

/* Seeds the chain rule: signal k has derivative 1 with respect to itself and 0 to the others. The
   difference V_bi - V_ei then carries +1 for bi and -1 for ei, and later steps build on that. */
static R sigrec(const double *v, int k) {
  R r = cst(v[k]);
  r.D[k] = 1.0;
  return r;
}

/* ---- module variables ---- */

DoubleRec Tnom, Tamb, Tdev, dT, VT, qtt0, ln_qtt0, V_gT, r_VgVT, a_eg, C_1, a, k, d1, d2, A, TMPa,
    TMPb, TMPa1;
/* Parameters at device temperature, filled by step 1 of ORVIDCevaluate and read by the later
   steps. */
DoubleRec ibeis_t, ireis_t, vdei_t, cjei0_t, aljei_t, c10_t, qp0_t, rci0_t, vlim_t, vces_t, vdci_t,
    cjci0_t, vptci_t, ibcis_t, t0_t, tef0_t, thcs_t, favl_t, qavl_t, rbi0_t, ibeps_t, ireps_t,
    vdep_t, cjep0_t, aljep_t, ibets_t, cjcx01, cjcx02, cjcx01_t, cjcx02_t, vdcx_t, vptcx_t, ibcxs_t,
    rbx_t, rcx_t, re_t, vds_t, cjs0_t, vpts_t, itss_t, tsf_t, iscs_t;
/* DIOUM and DIOY are scratch of dio; the remaining records are its results, a current and a
   conductance for each diode. */
DoubleRec DIOUM, DIOY, ibei, gbei, irei, grei, ibci, gbci, ibep, gbep, irep, grep, ijbcx, gjbcx,
    ijsc, gjsc;
/* Working records of form_d and form_df. Both leave their results in Qz and C, which junction
   copies out before another junction can overwrite them. */
DoubleRec JCv_p, JCa, JCa_j, C, Qz, Dexp_lim, Dz_r, Dv_p, DV_f, DC_max, DC_c, Da, Dv_e, De, De_1,
    Dv_j1, Dv_r, De_2, Dv_j2, Dv_j4, DC_j1, DC_j2, DC_j3, DQ_j1, DQ_j2, DQ_j3, DFexp_lim, DFV_f,
    DFC_max, DFa, DFv_e, DFe, DFe_1, DFv_j, DFb, DFC_j1, DFQ_j, Qjci, Cjci, Qjei, Cjei, Qjcit,
    Cjcit, Qjep, Cjep, qjcx0_t_i, cjcx0_t_i, qjcx0_t_ii, cjcx0_t_ii, Qjs, Cjs;
/* Inputs that pass through shared records instead of arguments: the first four go from junction to
   the depletion forms, I_CK from ff_block to fc_block. */
DoubleRec c_0, u_d, z, U_cap, I_CK;
DoubleRec Oich, Orci0_t, Ovpt, it, itf, itr, Qf, Qr, Tf, Tr, VT_f, i_0f, i_0r, a_bpt, Q_0, Q_bpt,
    b_q, T_f0, Q_p, I_Tf1, a_h, Q_pT, l_it, d_Q, d_Q0, Q_fT, T_fT, cc, cc1, Tf1, Qf1, Q_fT1, T_fT1;
DoubleRec vc, ICKexp_lim, ICKv, ICKa, vceff, ick, d_v, v_1, vceff1, ick1, vz;
DoubleRec FFT_f0, FFT_fbS, FFa, FFx, FFs, FFw, FFw_2, FFd_QfB, FFa_w, FFd_TfB, FFT_pcS, FFQ_fC,
    FFT_fC, FFQ_cT, FFT_cT, FFd_I, FFIz, FFQz, FFQ_T, FFd_TfE, FFd_QfE;
DoubleRec FCa, FCa_ck, FCz, FCxl, FCxb, FCw, FCw2, FCf1, FCf2, FCf3, FCf_CT, FCf_ci, FCz_1;
DoubleRec d_ch, Qi, cz, ez, S_fb, S_rb, dQf_dVc, S_fc, S_rc, S_fT, Cdei, Cdci, Qdei, Qdci, dtqf,
    dtit, crbi, qrbi;
DoubleRec iavl, sfbav, sfcav, sfTav, AVLv_bord, AVLv_q, AVLS_avl, AVLU0, AVLa, AVLs;
DoubleRec rbi, fp;
DoubleRec HSIS, HSUM, HSa, HSb, HSI_Tsu, HSS_suB, HSS_suS, Qdsu, Cdsu;
DoubleRec pterm, itsh, qtsh, P_dis, S_pb, S_pc, S_pT;
DoubleRec I_b_ci, I_b_bp, I_bp_bi, I_bp_ei, I_bp_si, I_bp_ci, I_bp_e, I_bi_ci, I_bi_ei, I_si_ci,
    I_ci_ei, I_ci_c, I_ei_e, I_si_s;
/* The tunnelling current of the emitter periphery (its branch bp to ei). */
DoubleRec ibet;

/* Set at the start of ORVIDCevaluate. fc_block and ff_block read mod directly, so they cannot be
   used before that. */
static CKTcircuit *ckt;
static ORVIDCinstance *here;
static ORVIDCmodel *mod;

/* ---- analog functions ---- */

DoubleRec HICFCT(DoubleRec zz, DoubleRec w) {
  R aa = mul(zz, w);
  /* (aa - ln(1 + aa)) / zz loses its digits when aa is small, so up to 1e-6 the leading term zz
     w^2 / 2 is used. That form also avoids dividing by zz when it is 0. */
  if (aa.val > 1e-6) return dvd(sub(aa, rlog(addc(aa, 1.0))), zz);
  return mul(mulc(aa, 0.5), w);
}

DoubleRec HICFCI(DoubleRec zb, DoubleRec zl, DoubleRec w) {
  /* The closed form divides by zb, and the threshold on zb w keeps a zero zb out of it. */
  R zz = mul(zb, w), x, x2, a2, a3, r, z2;
  if (zz.val > 1e-6) {
    x = addc(zz, 1.0);
    x2 = mul(x, x);
    /* With x = 1 + zb w, a2 is the integral of t ln t from 1 to x and a3 that of t^2 ln t. They
       are then mixed in the ratio zl / zb. */
    a2 = mulc(addc(mul(x2, addc(mulc(rlog(x), 2.0), -1.0)), 1.0), 0.25);
    a3 = mulc(addc(mul(mul(x2, x), addc(mulc(rlog(x), 3.0), -1.0)), 1.0), 1.0 / 9.0);
    r = dvd(zl, zb);
    return dvd(add(mul(sub(cst(1.0), r), a2), mul(r, a3)), zb);
  }
  z2 = mul(zz, zz);
  a2 = sub(cst(2.0), z2);
  a3 = mulc(sub(sub(addc(zz, 3.0), z2), mul(z2, zz)), 1.5);
  return mul(mul(add(mul(sub(zb, zl), a2), mul(zl, a3)), w), w);
}

DoubleRec HICRBI(DoubleRec rbi0, DoubleRec fdqr0, DoubleRec fgeo, DoubleRec fqi, DoubleRec qp0,
                 DoubleRec vt, DoubleRec sel, DoubleRec qjei, DoubleRec qjci, DoubleRec qf,
                 DoubleRec i_bei) {
  R f_QR, f_p, r, eta;
  /* sel chooses the result: 1 returns the resistance, another value the charge ratio f_p. Without
     a positive rbi0 these are 0 and 1. */
  if (rbi0.val > 0.0) {
    /* The charge reference is (1 + fdqr0) qp0: with fdqr0 * qp0 a zero
       fdqr0 would give a zero resistance. */
    f_QR = mul(addc(fdqr0, 1.0), qp0);
    /* Weights the diffusion charge with fqi; at fqi = 1 the ratio is 1 and the resistance is
       unchanged. */
    if (qf.val > 0.0)
      f_p = dvd(add(qjei, mul(qf, fqi)), add(qjei, qf));
    else
      f_p = cst(1.0);
    /* The resistance falls as stored charge grows. With no charge it is rbi0; charges adding up to
       f_QR halve it. */
    r = dvd(mul(rbi0, f_QR), add(add(add(f_QR, qjei), qjci), qf));
    /* Current crowding multiplies r by ln(1 + eta) / eta. Below 0.02 the expansion 1 - eta / 2
       replaces it (eta = 0.01 gives 0.995), below 0.001 the factor is left out, and a current
       under 1e-20 skips the step. At eta = 1 the factor is about 0.693. */
    if (i_bei.val >= 1e-20) {
      eta = dvd(mul(mul(r, i_bei), fgeo), vt);
      if (eta.val >= 0.001) {
        if (eta.val < 0.02)
          r = mul(r, sub(cst(1.0), mulc(eta, 0.5)));
        else
          r = dvd(mul(r, rlog(addc(eta, 1.0))), eta);
      }
    }
    r = mul(r, f_p);
  } else {
    r = cst(0.0);
    f_p = cst(1.0);
  }
  return sel.val == 1.0 ? r : f_p;
}

/* ---- blocks ---- */

/* Temperature law of a depletion capacitance (c0, vd, z, p).  When c0 is
   not positive the results are the parameters themselves (left as they
   were, a result would be unset at the first evaluation, and the base
   charge reads the built-in voltage of the base-emitter junction even
   then). */
static void block_t(double c0, double vd, double zz, double p, R *vd_t, R *c0_t, R *p_t) {
  if (!(c0 > 0.0)) {
    *vd_t = cst(vd);
    *c0_t = cst(c0);
    *p_t = cst(p);
    return;
  }
  /* Smooth lower limit: the scaled voltage does not fall below 0.1 vd. At 300.15 K with Tdev =
     Tnom and vd = 0.9, V_gT is 0 and TMPa1 is about 31, so the plain value is taken and vd stays
     0.9. */
  TMPa = sub(mulc(qtt0, vd), V_gT);
  TMPb = cst(0.1 * vd);
  TMPa1 = dvd(sub(TMPa, TMPb), VT);
  /* Above 11 the logarithm differs from TMPa1 by less than 2e-5, so the exponential is not needed. */
  if (TMPa1.val < 11.0)
    *vd_t = add(TMPb, mul(VT, rlog(addc(rexp(TMPa1), 1.0))));
  else
    *vd_t = TMPa;
  *c0_t = mulc(rexp(mulc(rlog(cdiv(vd, *vd_t)), zz)), c0);
  *p_t = cst(p);
  /* A negative p follows the built-in voltage: p = -2.4 with vd going from 0.9 to 0.8 becomes
     about -2.13. A positive p stays as given. */
  if (p < 0.0) *p_t = mulc(*vd_t, p / vd);
}

/* Junction current is (exp(vd / (m VT)) - 1) and its conductance. The derivatives for the matrix
   travel inside i through the chain rule; g is a separate plain result. d1 is overwritten as
   scratch. */
static void dio(R is, double m, R vd, R *i, R *g) {
  DIOUM = mulc(VT, m);
  DIOY = dvd(vd, DIOUM);
  d1 = mul(is, addc(rexp(DIOY), -1.0));
  /* Near zero bias exp(y) - 1 would cancel, so |y| < 0.05 uses y + y^2 / 2 (0.0408 at y = 0.04).
     At y = -14 the exponential is about 8e-7, so below that the current is simply -is with no
     conductance. A saturation current that is not positive turns the diode off. */
  if (is.val <= 0.0) {
    *i = cst(0.0);
    *g = cst(0.0);
  } else if ((DIOY.val >= 0.0 && DIOY.val < 0.05) || (DIOY.val > -0.05 && DIOY.val < 0.0)) {
    *i = mul(is, add(DIOY, mul(mulc(DIOY, 0.5), DIOY)));
    *g = dvd(mul(is, addc(DIOY, 1.0)), DIOUM);
  } else if (DIOY.val > -14.0) {
    *i = d1;
    *g = dvd(add(*i, is), DIOUM);
  } else {
    *i = chain(is, -is.val, -1.0);
    *g = cst(0.0);
  }
}

/* Depletion charge without punch-through, inputs c_0, u_d, z, U_cap and the
   factor a_j, whose derivatives (those of a scaled aljei or aljep, which
   follow the temperature) enter the result. */
static void form_df(R a_j) {
  DFexp_lim = cst(80.0);
  /* Voltage at which c_0 (1 - v / u_d)^-z reaches a_j c_0. With u_d = 0.9, z = 0.5 and a_j = 2.5
     it is 0.9 (1 - 1 / 6.25) = 0.756. */
  DFV_f = mul(u_d, sub(cst(1.0), rexp(dvd(neg(rlog(a_j)), z))));
  DFC_max = mul(a_j, c_0);
  DFa = VT;
  DFv_e = dvd(sub(DFV_f, U_cap), DFa);
  /* DFv_j is a smooth minimum of U_cap and DFV_f, and DFe_1 goes from 1 below that limit to 0
     above it. From 80 upward the voltage is so far below the limit that U_cap is taken directly,
     without a large exponential. */
  if (DFv_e.val < 80.0) {
    DFe = rexp(DFv_e);
    DFe_1 = dvd(DFe, addc(DFe, 1.0));
    DFv_j = sub(DFV_f, mul(DFa, rlog(addc(DFe, 1.0))));
  } else {
    DFe_1 = cst(1.0);
    DFv_j = U_cap;
  }
  /* The argument stays positive because DFv_j stays below DFV_f, which is itself below u_d. */
  DFb = rlog(sub(cst(1.0), dvd(DFv_j, u_d)));
  DFC_j1 = mul(mul(c_0, DFe_1), rexp(mul(neg(z), DFb)));
  C = add(DFC_j1, mul(DFC_max, sub(cst(1.0), DFe_1)));
  DFQ_j =
      dvd(mul(mul(c_0, u_d), sub(cst(1.0), rexp(mul(sub(cst(1.0), z), DFb)))), sub(cst(1.0), z));
  /* The power law is integrated up to DFv_j and continued with the constant capacitance DFC_max
     above it. The integral divides by 1 - z, so z must not be 1. */
  Qz = add(DFQ_j, mul(DFC_max, sub(U_cap, DFv_j)));
}

/* Depletion charge with punch-through voltage JCv_p and factor JCa. */
static void form_d(void) {
  Dexp_lim = cst(80.0);
  /* Beyond punch-through the capacitance follows a weaker power law with a quarter of the
     exponent. */
  Dz_r = mulc(z, 0.25);
  /* Reverse voltage at which the region is fully depleted: 99.3 for a punch-through voltage of 100
     and u_d = 0.7. */
  Dv_p = sub(JCv_p, u_d);
  DV_f = mul(u_d, sub(cst(1.0), rexp(dvd(neg(rlog(JCa)), z))));
  DC_max = mul(JCa, c_0);
  /* Scaled so that both power laws give the same capacitance at v = -Dv_p, where 1 - v / u_d
     equals JCv_p / u_d. */
  DC_c = dvd(mul(c_0, rexp(mul(Dz_r, rlog(add(cst(1.0), dvd(Dv_p, u_d)))))),
             rexp(mul(z, rlog(add(cst(1.0), dvd(Dv_p, u_d))))));
  Da = VT;
  /* First limit, towards forward bias: Dv_j1 is a smooth minimum of U_cap and DV_f, as in form_df. */
  Dv_e = dvd(sub(DV_f, U_cap), Da);
  if (Dv_e.val < 80.0) {
    De = rexp(Dv_e);
    De_1 = dvd(De, addc(De, 1.0));
    Dv_j1 = sub(DV_f, mul(Da, rlog(addc(De, 1.0))));
  } else {
    De_1 = cst(1.0);
    Dv_j1 = U_cap;
  }
  /* Width of the second transition. Da is reused here, so the steps using the first width must be
     finished. */
  Da = add(mulc(Dv_p, 0.1), mulc(VT, 4.0));
  /* Second limit, towards reverse bias: Dv_j2 is a smooth maximum of Dv_j1 and -Dv_p, and De_2
     goes to 0 once the region is depleted through. */
  Dv_r = dvd(add(Dv_p, Dv_j1), Da);
  if (Dv_r.val < 80.0) {
    De = rexp(Dv_r);
    De_2 = dvd(De, addc(De, 1.0));
    Dv_j2 = sub(mul(Da, rlog(addc(De, 1.0))), Dv_p);
  } else {
    De_2 = cst(1.0);
    Dv_j2 = Dv_j1;
  }
  Dv_j4 = sub(U_cap, Dv_j1);
  /* The three parts are weighted by De_1 and De_2: normal depletion, punched-through region, and
     constant capacitance in forward bias. */
  DC_j1 = mul(mul(mul(c_0, rexp(mul(neg(z), rlog(sub(cst(1.0), dvd(Dv_j2, u_d)))))), De_1), De_2);
  DC_j2 = mul(mul(DC_c, rexp(mul(neg(Dz_r), rlog(sub(cst(1.0), dvd(Dv_j1, u_d)))))),
              sub(cst(1.0), De_2));
  DC_j3 = mul(DC_max, sub(cst(1.0), De_1));
  C = add(add(DC_j1, DC_j2), DC_j3);
  DQ_j1 = dvd(
      mul(c_0, sub(cst(1.0), rexp(mul(sub(cst(1.0), z), rlog(sub(cst(1.0), dvd(Dv_j2, u_d))))))),
      sub(cst(1.0), z));
  DQ_j2 = dvd(mul(DC_c, sub(cst(1.0),
                            rexp(mul(sub(cst(1.0), Dz_r), rlog(sub(cst(1.0), dvd(Dv_j1, u_d))))))),
              sub(cst(1.0), Dz_r));
  DQ_j3 = dvd(mul(DC_c, sub(cst(1.0),
                            rexp(mul(sub(cst(1.0), Dz_r), rlog(sub(cst(1.0), dvd(Dv_j2, u_d))))))),
              sub(cst(1.0), Dz_r));
  /* DQ_j1 covers the normal law up to Dv_j2; DQ_j2 - DQ_j3 adds the weaker law between Dv_j2 and
     Dv_j1; the last product is the linear continuation above Dv_j1. */
  Qz = add(mul(u_d, sub(add(DQ_j1, DQ_j2), DQ_j3)), mul(DC_max, Dv_j4));
}

/* One junction's depletion charge: its charge and capacitance are zeroed,
   and when c0 > 0 the block runs on (c0, vd, z, v) with the punch-through
   voltage vpt (form D below 1e6, else DF with 2.4) or, for vpt < 0, form
   DF with the ratio |aj|. */
static void junction(R c0, R vd, double zz, R v, int punch, R vpt, R aj, R *q, R *c) {
  *q = cst(0.0);
  *c = cst(0.0);
  /* Leaves before any shared record is set, so an absent junction has zero charge and needs no
     valid vd or zz. */
  if (!(c0.val > 0.0)) return;
  c_0 = c0;
  u_d = vd;
  z = cst(zz);
  U_cap = v;
  if (punch) {
    JCv_p = vpt;
    JCa = cst(2.4);
    /* Calls that pass 1e6 ask on purpose for the form without punch-through. */
    if (JCv_p.val < 1e6)
      form_d();
    else
      form_df(JCa);
  } else {
    JCa_j = rabs(aj);
    form_df(JCa_j);
  }
  *q = Qz;
  *c = C;
}

/* Turns the collector voltage v into a smooth effective voltage and the critical current ick that
   belongs to it. ORVIDCevaluate calls it twice, the second time with a shifted voltage for a
   difference quotient. */
static void ick_block(R v, R *eff, R *cur) {
  ICKexp_lim = cst(30.0);
  ICKv = dvd(v, VT);
  /* Smooth lower limit at VT. At v = 0 it gives about 1.313 VT, and for large v it approaches v,
     which is used directly from 30 VT upward. */
  d1 = mul(VT, addc(rlog(addc(rexp(addc(ICKv, -1.0)), 1.0)), 1.0));
  *eff = ICKv.val < 30.0 ? d1 : v;
  /* Ohmic current through rci0_t, reduced by velocity saturation once eff becomes comparable with
     vlim_t. */
  ICKv = dvd(*eff, vlim_t);
  *cur = dvd(mul(*eff, Orci0_t), rsqrt(addc(mul(ICKv, ICKv), 1.0)));
  /* Raises the current once eff exceeds vlim_t, measured in units of vpt. The root keeps the added
     term positive and smooth; a zero vpt makes ICKa 0. */
  ICKa = mul(sub(*eff, vlim_t), Ovpt);
  *cur = mul(*cur, addc(mulc(add(ICKa, rsqrt(addc(mul(ICKa, ICKa), 0.001))), 0.5), 1.0));
}

/* Collector-charge factors for the current i (critical current I_CK). */
static void fc_block(R i) {
  double latb = mod->latb, latl = mod->latl, ahc = mod->ahc;
  /* Uses the critical current left in I_CK; i must not be 0. The results are FCf_ci for the charge
     and FCf_CT for its transfer-current weighting. */
  FCa = sub(cst(1.0), dvd(I_CK, i));
  /* Smooth measure of how far i is above I_CK: near 1 at low current, falling to 0 at high
     current. With ahc = 0.1 and i = I_CK it is about 0.846. */
  FCa_ck =
      sub(cst(1.0), mulc(add(FCa, rsqrt(addc(mul(FCa, FCa), ahc))), 1.0 / (1.0 + sqrt(1.0 + ahc))));
  /* Different spreading in the two directions needs the two-parameter formulas. Otherwise only
     latb is used, and it may be 0. */
  if (latb > latl) {
    FCz = cst(latb - latl);
    FCxl = cst(1.0 + latl);
    if (latb > 0.01) {
      FCxb = cst(1.0 + latb);
      /* FCa becomes (FCxl / FCxb)^(FCa_ck - 1), so the width FCw is 0 at FCa_ck = 1 and exactly 1
         at FCa_ck = 0. */
      FCa = mulc(rexp(mulc(FCa_ck, log(FCxl.val / FCxb.val))), FCxb.val / FCxl.val);
      FCw = dvd(rabs(addc(FCa, -1.0)), sub(cst(latb), mulc(FCa, latl)));
      FCa = rlog(dvd(addc(mulc(FCw, latb), 1.0), addc(mulc(FCw, latl), 1.0)));
    } else {
      FCf1 = FCz;
      FCw = dvd(add(mul(FCa_ck, FCxl), FCf1), sub(FCf1, mulc(mul(FCa_ck, FCxl), latb)));
      FCa = mul(mul(FCz, FCw), FCf1);
    }
    /* FCz is latb - latl, which is above 0 in this branch, so the division is defined. */
    FCf_CT = cdiv(2.0, FCz);
    FCw2 = mul(FCw, FCw);
    FCf1 = add(add(mulc(mul(FCw, FCw2), latb * latl / 3.0), mulc(FCw2, (latb + latl) / 2.0)), FCw);
    FCf2 = HICFCI(cst(latb), cst(latl), FCw);
    FCf3 = HICFCI(cst(latl), cst(latb), FCw);
    FCf_ci = mul(FCf_CT, add(sub(mul(FCa, FCf1), FCf2), FCf3));
    /* FCf2 and FCf3 are reused from here on, so FCf_ci has to be complete first. */
    FCf2 = HICFCT(cst(latb), FCw);
    FCf3 = HICFCT(cst(latl), FCw);
    FCf_CT = mul(FCf_CT, sub(FCf2, FCf3));
  } else {
    /* Here too the width runs from 0 at FCa_ck = 1 to 1 at FCa_ck = 0. */
    if (latb > 0.01)
      FCw = dvd(sub(cst(1.0), FCa_ck), addc(mulc(FCa_ck, latb), 1.0));
    else
      FCw = sub(sub(cst(1.0), FCa_ck), mulc(FCa_ck, latb));
    FCw2 = mul(FCw, FCw);
    FCz = mulc(FCw, latb);
    FCf_ci = dvd(mul(FCw2, addc(mulc(FCz, 1.0 / 3.0), 1.0)), addc(FCz, 1.0));
    FCz_1 = addc(FCz, 1.0);
    /* The exact expression divides by latb^2 and subtracts nearly equal terms, so a small or zero
       FCz takes the other form. */
    if (FCz.val > 0.001)
      FCf_CT = dvd(mulc(sub(mul(FCz_1, rlog(FCz_1)), FCz), 2.0), mulc(FCz_1, latb * latb));
    else
      FCf_CT = dvd(mul(FCw2, sub(cst(1.0), FCz)), FCz_1);
  }
}

/* Forward minority charge for the current itf: transit time (in/out),
   charge, total charge and time, with critical current ick_x and ratio
   cc_x. */
static void ff_block(R *tf, R *qf, R *qft, R *tft, R ick_x, R cc_x) {
  /* Works on the shared current itf, not on an argument, and overwrites the FF and possibly the FC
     records. A caller must set itf first and pick up the four results before the next call. */
  double hfe = mod->hfe, hfc = mod->hfc, gtfe = mod->gtfe, ahc = mod->ahc;
  /* Low-current transit time; at cc_x = 1 both bias terms vanish and only t0_t is left. */
  FFT_f0 = add(add(t0_t, mulc(addc(cc_x, -1.0), mod->dt0h)),
               mulc(addc(cdiv(1.0, cc_x), -1.0), mod->tbvl));
  /* A tf that is not positive asks for the low-current time to be computed; a positive one is used
     as that time. Since tf returns with the high-current parts added, callers reset it before each
     call, or they would pile up. */
  if (tf->val <= 0.0)
    *tf = FFT_f0;
  else
    FFT_f0 = *tf;
  *qf = mul(*tf, itf);
  /* Far below the critical current the extra charges are negligible, and leaving here keeps the
     ratio ick_x / itf below from becoming huge. */
  if (itf.val < 1e-6 * ick_x.val) {
    *qft = *qf;
    *tft = *tf;
    return;
  }
  /* The base takes the share 1 - fthc of thcs_t and the collector the share fthc. */
  FFT_fbS = mulc(thcs_t, 1.0 - mod->fthc);
  FFa = dvd(ick_x, itf);
  FFx = sub(cst(1.0), FFa);
  FFs = rsqrt(addc(mul(FFx, FFx), ahc));
  /* Normalised width of the injection zone, approaching 1 when itf is far above ick_x. */
  FFw = mulc(add(FFx, FFs), 1.0 / (1.0 + sqrt(1.0 + ahc)));
  FFw_2 = mul(FFw, FFw);
  FFd_QfB = mul(mul(FFT_fbS, itf), FFw_2);
  /* Derivative of itf FFw^2 with respect to itf, so that FFd_TfB is the exact slope of the charge
     FFd_QfB. */
  FFa_w = mul(FFw_2, addc(dvd(mulc(FFa, 2.0), FFs), 1.0));
  FFd_TfB = mul(FFT_fbS, FFa_w);
  FFT_pcS = mulc(thcs_t, mod->fthc);
  /* Without current spreading the collector charge has the same form as the base charge and the
     numerical derivative is avoided. */
  if (mod->latb <= 0.0 && mod->latl <= 0.0) {
    FFQ_fC = mul(mul(FFT_pcS, itf), FFw_2);
    FFT_fC = mul(FFT_pcS, FFa_w);
    FFQ_cT = FFQ_fC;
    FFT_cT = FFT_fC;
  } else {
    /* fc_block takes its critical current from this record, so it must be set before the first
       call. */
    I_CK = ick_x;
    FFQ_fC = mul(FFT_pcS, itf);
    fc_block(itf);
    FFQ_cT = mul(FFQ_fC, FCf_CT);
    FFQ_fC = mul(FFQ_fC, FCf_ci);
    /* The collector transit times are difference quotients of the charge at itf and at 1.0005 itf.
       The first pair of charges is saved before the second fc_block call overwrites its factors. */
    FFd_I = mulc(itf, 0.0005);
    FFIz = add(itf, FFd_I);
    FFQz = mul(FFT_pcS, FFIz);
    fc_block(FFIz);
    FFQ_T = mul(FFQz, FCf_CT);
    FFQz = mul(FFQz, FCf_ci);
    FFT_fC = dvd(sub(FFQz, FFQ_fC), FFd_I);
    FFT_cT = dvd(sub(FFQ_T, FFQ_cT), FFd_I);
  }
  /* The emitter time grows as (itf / ick_x)^gtfe. Integrated over the current its charge is time
     times current divided by gtfe + 1, thus half of the product at gtfe = 1. */
  FFd_TfE = mul(tef0_t, rexp(mulc(rlog(dvd(itf, ick_x)), gtfe)));
  FFd_QfE = mulc(mul(FFd_TfE, itf), 1.0 / (gtfe + 1.0));
  *qf = add(*qf, FFd_QfB);
  *tf = add(*tf, FFd_TfB);
  *qft = add(add(*qf, mulc(FFd_QfE, hfe)), mulc(FFQ_cT, hfc));
  *tft = add(add(*tf, mulc(FFd_TfE, hfe)), mulc(FFT_cT, hfc));
  *qf = add(*qf, add(FFd_QfE, FFQ_fC));
  *tf = add(*tf, add(FFd_TfE, FFT_fC));
}

/* The host's time derivative of x, field by field. */
static R ddt_rec(R x) {
  /* Eleven ddt calls for each charge, the count the device code gives to SPICE3eqDdtBegin; a
     change here needs one there too. */
  R r;
  int i;
  r.val = ddt(x.val);
  for (i = 0; i < ORVIDC_SIGNALS; ++i) r.D[i] = ddt(x.D[i]);
  return r;
}

static void debug_line(const char *format, ...);

/* ---- the evaluation ---- */

void ORVIDCevaluate(double v_c, double v_b, double v_e, double v_s, double v_ci, double v_ei,
                    double v_bp, double v_bi, double v_si, double v_th, CKTcircuit *circuit,
                    ORVIDCinstance *inst) {
  double volts[ORVIDC_SIGNALS];
  R V_c, V_b, V_e, V_s, V_ci, V_ei, V_bp, V_bi, V_si, V_th, Vbiei, Vbici, Vbpei, Vbpci, Vsici,
      Vciei, Vbci, dummy, mcf;
  const ORVIDCmodel *m;
  double reltol, itmax;

  /* The blocks read the model through these statics, so they are set before anything else is
     computed. */
  ckt = circuit;
  here = inst;
  mod = inst->ORVIDCmodPtr;
  m = mod;
  volts[ORVIDC_C] = v_c, volts[ORVIDC_B] = v_b, volts[ORVIDC_E] = v_e, volts[ORVIDC_S] = v_s;
  volts[ORVIDC_CI] = v_ci, volts[ORVIDC_EI] = v_ei, volts[ORVIDC_BP] = v_bp;
  volts[ORVIDC_BI] = v_bi, volts[ORVIDC_SI] = v_si, volts[ORVIDC_TH] = v_th;
  V_c = sigrec(volts, ORVIDC_C), V_b = sigrec(volts, ORVIDC_B), V_e = sigrec(volts, ORVIDC_E);
  V_s = sigrec(volts, ORVIDC_S), V_ci = sigrec(volts, ORVIDC_CI);
  V_ei = sigrec(volts, ORVIDC_EI), V_bp = sigrec(volts, ORVIDC_BP);
  V_bi = sigrec(volts, ORVIDC_BI), V_si = sigrec(volts, ORVIDC_SI);
  V_th = sigrec(volts, ORVIDC_TH);
  Vbiei = sub(V_bi, V_ei), Vbici = sub(V_bi, V_ci), Vbpei = sub(V_bp, V_ei);
  Vbpci = sub(V_bp, V_ci), Vsici = sub(V_si, V_ci), Vciei = sub(V_ci, V_ei);
  Vbci = sub(V_b, V_ci);
  reltol = m->reltol;
  itmax = m->itmax;
  mcf = cst(m->mcf);

  /* 1. temperatures and temperature-scaled parameters */
  Tnom = cst(m->tnom + 273.15);
  /* CKTtemp is already in kelvin, whereas tnom is in degrees Celsius and gets 273.15 added. */
  Tamb = cst(circuit->CKTtemp);
  Tdev = add(Tamb, V_th);
  /* Below tnom (and within 1e-10 above it) the linear temperature laws
     stay at their nominal values. */
  dT = sub(Tdev, Tnom);
  if (dT.val < 1e-10) dT = cst(0.0);
  /* Boltzmann constant times temperature over charge; at 300.15 K about 0.02586 V. */
  VT = mulc(Tdev, m->boltz / m->charge);
  debug_line("VT = %7.8g  Tdev= %7.8g Tnom= %7.8g Tamb= %7.8g  ", VT.val, Tdev.val, Tnom.val,
             Tamb.val);
  qtt0 = dvd(Tdev, Tnom);
  ln_qtt0 = rlog(qtt0);
  /* Zero at nominal temperature, where qtt0 is 1 and its logarithm 0, so the exponential factors
     built on r_VgVT below become 1. */
  V_gT = add(mul(mulc(VT, 3.0), ln_qtt0), mulc(addc(qtt0, -1.0), m->vgb));
  r_VgVT = dvd(V_gT, VT);
  debug_line("qtt0 = %7.8g dT = %7.8g", qtt0.val, dT.val);
  ibeis_t = mulc(rexp(sub(mulc(mul(mcf, r_VgVT), 1.0 / m->mbei), mulc(dT, m->alb))), m->ibeis);
  ireis_t = mulc(rexp(sub(mulc(mul(mcf, r_VgVT), 1.0 / m->mrei), mulc(dT, m->alb))), m->ireis);
  block_t(m->cjei0, m->vdei, m->zei, m->aljei, &vdei_t, &cjei0_t, &aljei_t);
  c10_t = mulc(rexp(r_VgVT), m->c10);
  /* Needs the vdei_t just left by block_t. Without a base-emitter capacitance that is vdei itself,
     so the ratio is 1 and qp0 is not changed. */
  a = mulc(vdei_t, 1.0 / m->vdei);
  qp0_t = mulc(sub(cst(1.0), mulc(addc(a, -1.0), 0.5 * m->zei)), m->qp0);
  rci0_t = cdiv(m->rci0, rexp(mulc(ln_qtt0, -m->zetaci)));
  /* Temperature law of vlim, then a smooth lower limit at VT, because ick_block divides by vlim_t.
     a and k are scratch records that later steps reuse. */
  a = mul(mulc(rexp(mulc(ln_qtt0, m->zetaci)), m->vlim), sub(cst(1.0), mulc(dT, m->alvs)));
  k = dvd(sub(a, VT), VT);
  if (k.val < 11.0)
    vlim_t = add(VT, mul(VT, rlog(addc(rexp(k), 1.0))));
  else
    vlim_t = a;
  vces_t = mulc(addc(mulc(dT, m->alces), 1.0), m->vces);
  block_t(m->cjci0, m->vdci, m->zci, m->vptci, &vdci_t, &cjci0_t, &vptci_t);
  ibcis_t = mulc(rexp(mulc(r_VgVT, 1.0 / m->mbci)), m->ibcis);
  t0_t = mulc(add(addc(mulc(dT, m->alt0), 1.0), mulc(mul(dT, dT), m->kt0)), m->t0);
  a = addc(mulc(dT, m->alb), 1.0);
  /* Smooth positive replacement for a, so that the division below stays defined even when a
     reaches 0 or less. */
  k = mulc(add(a, rsqrt(addc(mul(a, a), 0.01))), 0.5);
  tef0_t = dvd(mulc(qtt0, m->tef0), k);
  thcs_t = mulc(rexp(mulc(ln_qtt0, m->zetaci - 1.0)), m->thcs);
  favl_t = mulc(rexp(mulc(dT, m->alfav)), m->favl);
  qavl_t = mulc(rexp(mulc(dT, m->alqav)), m->qavl);
  rbi0_t = mulc(rexp(mulc(ln_qtt0, m->zetarbi)), m->rbi0);
  ibeps_t = mulc(rexp(sub(mulc(mul(mcf, r_VgVT), 1.0 / m->mbep), mulc(dT, m->alb))), m->ibeps);
  ireps_t = mulc(rexp(sub(mulc(mul(mcf, r_VgVT), 1.0 / m->mrep), mulc(dT, m->alb))), m->ireps);
  block_t(m->cjep0, m->vdep, m->zep, m->aljep, &vdep_t, &cjep0_t, &aljep_t);
  /* The scaling divides by cjep0 and vdep; without both, ibets is taken unscaled. */
  if (m->cjep0 > 0.0 && m->vdep > 0.0) {
    a_eg = dvd(cst(m->vgb - 0.000255 * Tnom.val), sub(cst(m->vgb), mulc(Tdev, 0.000255)));
    a = mul(mul(mulc(rsqrt(a_eg), 1.0 / m->cjep0), cjep0_t),
            mulc(mul(vdep_t, vdep_t), 1.0 / (m->vdep * m->vdep)));
    ibets_t = mulc(a, m->ibets);
  } else {
    ibets_t = cst(m->ibets);
  }
  /* Splits cjcx0 between the branches b to ci and bp to ci. With cjcx0 = 8, cbcpar = 2 and fbc =
     0.4, C_1 is 6 and each part gets 4; with fbc = 0.9, C_1 is 1 and the second part gets all 8.
     The parts add up to cjcx0 in both cases. */
  C_1 = cst((1.0 - m->fbc) * (m->cjcx0 + m->cbcpar));
  if (C_1.val >= m->cbcpar) {
    cjcx01 = cst(C_1.val - m->cbcpar);
    cjcx02 = cst(m->cjcx0 - cjcx01.val);
  } else {
    cjcx01 = cst(0.0);
    cjcx02 = cst(m->cjcx0);
  }
  /* Only the capacitance of this call is kept; d1 and d2 merely take the other two results. Both
     external junctions later use vdcx_t and vptcx_t from the next call. */
  block_t(cjcx01.val, m->vdcx, m->zcx, m->vptcx, &d1, &cjcx01_t, &d2);
  block_t(cjcx02.val, m->vdcx, m->zcx, m->vptcx, &vdcx_t, &cjcx02_t, &vptcx_t);
  ibcxs_t = mulc(rexp(mulc(r_VgVT, 1.0 / m->mbcx)), m->ibcxs);
  rbx_t = mulc(rexp(mulc(ln_qtt0, m->zetarbx)), m->rbx);
  rcx_t = mulc(rexp(mulc(ln_qtt0, m->zetarcx)), m->rcx);
  re_t = mulc(rexp(mulc(ln_qtt0, m->zetare)), m->re);
  block_t(m->cjs0, m->vds, m->zs, m->vpts, &vds_t, &cjs0_t, &vpts_t);
  itss_t = mulc(rexp(mulc(r_VgVT, 1.0 / m->msf)), m->itss);
  tsf_t = mulc(rexp(mulc(ln_qtt0, m->zetacx - 1.0)), m->tsf);
  /* msc multiplies the band-gap term here, where msf divides for itss_t. */
  iscs_t = mulc(rexp(mulc(r_VgVT, m->msc)), m->iscs);

  /* 2. internal base-emitter diodes */
  dio(ibeis_t, m->mbei, Vbiei, &ibei, &gbei);
  dio(ireis_t, m->mrei, Vbiei, &irei, &grei);

  /* 3. internal junction charges */
  junction(cjci0_t, vdci_t, m->zci, Vbici, 1, vptci_t, cst(0.0), &Qjci, &Cjci);
  junction(cjei0_t, vdei_t, m->zei, Vbiei, 0, cst(0.0), aljei_t, &Qjei, &Cjei);

  /* 4. inverse parameters */
  Oich = cst(m->ich != 0.0 ? 1.0 / m->ich : 0.0);
  /* A zero parameter gives a zero inverse instead of a division by 0. For ich and vpt this
     switches the corresponding term off. */
  Orci0_t = rci0_t.val != 0.0 ? cdiv(1.0, rci0_t) : cst(0.0);
  Ovpt = cst(m->vpt != 0.0 ? 1.0 / m->vpt : 0.0);

  /* 5. start of the transfer current */
  it = cst(0.0);
  /* A tiny positive start current for the first ff_block call, which divides by itf when it goes
     past its low-current exit. */
  itf = cst(1e-30);
  itr = cst(1e-30);
  Qf = cst(0.0);
  Qr = cst(0.0);
  Tf = cst(0.0);
  Tr = cst(m->tr);
  VT_f = mulc(VT, m->mcf);
  i_0f = mul(c10_t, rexp(dvd(Vbiei, VT_f)));
  i_0r = mul(c10_t, rexp(dvd(Vbici, VT)));
  a_bpt = cst(0.05);
  Q_0 = add(add(qp0_t, mulc(Qjei, m->hjei)), mulc(Qjci, m->hjci));
  /* Keeps the zero-current charge positive, since currents are divided by it. At 0.5 qp0_t the
     smoothing changes almost nothing; at 0 it gives about 0.066 qp0_t, and the lower limit is 0.05
     qp0_t. */
  if (Q_0.val < 0.6 * qp0_t.val) {
    Q_bpt = mul(a_bpt, qp0_t);
    b_q = dvd(Q_0, Q_bpt);
    Q_0 = mul(Q_bpt, addc(rlog(addc(rexp(addc(b_q, -1.0)), 1.0)), 1.0));
  }
  vc = sub(Vciei, vces_t);
  ick_block(vc, &vceff, &ick);
  dummy = cst(0.0);
  /* The voltage 1e6 selects the form without punch-through, because the transit time is to follow
     cjci0_t / Cjcit of the plain junction. d1 only receives the charge. */
  junction(cjci0_t, vdci_t, m->zci, Vbici, 1, cst(1e6), cst(0.0), &d1, &Cjcit);
  cc = Cjcit.val > 0.0 ? dvd(cjci0_t, Cjcit) : cst(1.0);

  /* 9. transfer current and hole charge */
  ff_block(&Tf, &Qf, &Q_fT, &T_fT, ick, cc);
  /* Low-current transit time, kept so that Tf can be set back to it before each further ff_block
     call. */
  T_f0 = Tf;
  Q_p = Q_0;
  if (Tf.val > 0.0 || Tr.val > 0.0) {
    A = mulc(Q_0, 0.5);
    /* Positive root of Q^2 = Q_0 Q + T_f0 i_0f + Tr i_0r, the hole charge without high-current
       effects. With Q_0 = 2 and a sum of 3 for the last two terms it is 3. */
    Q_p = add(A, rsqrt(add(add(mul(A, A), mul(T_f0, i_0f)), mul(Tr, i_0r))));
  }
  I_Tf1 = dvd(i_0f, Q_p);
  a_h = mul(Oich, I_Tf1);
  itf = mul(I_Tf1, addc(a_h, 1.0));
  itr = dvd(i_0r, Q_p);
  Tf = T_f0;
  ff_block(&Tf, &Qf, &Q_fT, &T_fT, ick, cc);
  Qr = mul(Tr, itr);
  Q_pT = Q_p;
  T_fT = Tf;
  l_it = cst(0.0);
  /* At low current the closed solution is good enough and the iteration is skipped. */
  if (Qf.val > reltol * Q_pT.val || a_h.val > reltol) {
    Qf = rsqrt(mul(mul(T_f0, itf), Q_fT));
    Q_pT = add(add(Q_0, Qf), Qr);
    /* Makes the loop condition true for the first pass. */
    d_Q = Q_pT;
    /* Newton iteration on Q_pT = Q_0 + Q_fT + Qr. Convergence is judged on values only, while the
       derivatives are carried along in the records. If the count passes itmax, the last Q_pT is
       used. */
    while (fabs(d_Q.val) >= reltol * fabs(Q_pT.val) && l_it.val <= itmax) {
      d_Q0 = d_Q;
      I_Tf1 = dvd(i_0f, Q_pT);
      a_h = mul(Oich, I_Tf1);
      itf = mul(I_Tf1, addc(a_h, 1.0));
      itr = dvd(i_0r, Q_pT);
      /* ff_block has added the high-current parts to Tf in the previous pass, so it must start
         again from T_f0. */
      Tf = T_f0;
      ff_block(&Tf, &Qf, &Q_fT, &T_fT, ick, cc);
      Qr = mul(Tr, itr);
      /* Slope of the charge equation: the currents go as 1 / Q_pT, which gives the terms divided
         by Q_pT. With a finite ich, itf also has a quadratic part, hence the factor 1 + 2 a_h. */
      if (Oich.val == 0.0)
        a = addc(dvd(add(mul(T_fT, itf), mul(Tr, itr)), Q_pT), 1.0);
      else
        a = addc(dvd(add(mul(mul(T_fT, I_Tf1), addc(mulc(a_h, 2.0), 1.0)), mul(Tr, itr)), Q_pT),
                 1.0);
      d_Q = dvd(neg(sub(Q_pT, add(add(Q_0, Q_fT), Qr))), a);
      /* Limits a step to 30 percent of the charge, which keeps Q_pT positive: at 10 a step of -8
         becomes -3. The slope in a is no longer needed by then. */
      a = rabs(mulc(Q_pT, 0.3));
      if (fabs(d_Q.val) > a.val) d_Q = d_Q.val >= 0.0 ? a : neg(a);
      Q_pT = add(Q_pT, d_Q);
      l_it = addc(l_it, 1.0);
    }
    /* The last step changed Q_pT after the currents were formed, so they are formed again from the
       final charge. */
    I_Tf1 = dvd(i_0f, Q_pT);
    a_h = mul(Oich, I_Tf1);
    itf = mul(I_Tf1, addc(a_h, 1.0));
    itr = dvd(i_0r, Q_pT);
  }
  it = sub(itf, itr);
  Tf = T_f0;
  /* Charges and transit times for the final itf; the values left by the loop belong to the current
     before the last step. */
  ff_block(&Tf, &Qf, &Q_fT, &T_fT, ick, cc);

  /* 10. small-signal quantities and charges */
  d_ch = addc(mulc(a_h, 2.0), 1.0);
  Qi = add(Q_pT, mul(Tr, itr));
  /* Slope of itf with the internal base-emitter voltage, solved in closed form so that the
     reaction of Q_pT to the rising current is included. */
  S_fb = dvd(mul(dvd(mul(d_ch, I_Tf1), VT_f), sub(Qi, mul(mulc(Cjei, m->hjei), VT_f))),
             add(Qi, mul(mul(d_ch, T_fT), I_Tf1)));
  cz = add(add(mulc(Cjei, m->hjei), mulc(Cjci, m->hjci)), mul(T_fT, S_fb));
  S_rb = dvd(mul(dvd(itr, VT), sub(Q_pT, mul(cz, VT))), add(Q_pT, mul(Tr, itr)));
  ez = rexp(addc(dvd(vceff, VT), -1.0));
  Qi = dvd(mul(dvd(mul(d_ch, I_Tf1), Q_pT), ez), addc(ez, 1.0));
  /* Step for a difference quotient with the collector voltage: vc rises by d_v and, consistently,
     Vbici falls by the same amount, while itf stays fixed. */
  d_v = mulc(VT, 0.1);
  v_1 = add(vc, d_v);
  ick_block(v_1, &vceff1, &ick1);
  vz = sub(Vbici, d_v);
  junction(cjci0_t, vdci_t, m->zci, vz, 1, cst(1e6), cst(0.0), &Qjcit, &Cjcit);
  cc1 = Cjcit.val > 0.0 ? dvd(cjci0_t, Cjcit) : cst(1.0);
  /* Zero makes ff_block compute the low-current time anew for cc1 instead of keeping the one for
     cc. */
  Tf1 = cst(0.0);
  ff_block(&Tf1, &Qf1, &Q_fT1, &T_fT1, ick1, cc1);
  dQf_dVc = dvd(sub(Q_fT1, Q_fT), d_v);
  S_fc = dvd(mul(sub(mulc(Cjci, m->hjci), dQf_dVc), Qi), addc(mul(Qi, T_fT), 1.0));
  cz = add(mulc(Cjci, -m->hjci), mul(T_fT, S_fc));
  S_rc = dvd(mul(neg(dvd(itr, VT)), add(Q_pT, mul(cz, VT))), add(Q_pT, mul(Tr, itr)));
  S_fT = cst(0.0);
  /* The device code ties th to ground, so there V_th is 0 and S_fT stays 0. */
  if (V_th.val > 0.0)
    S_fT = dvd(mul(I_Tf1, addc(dvd(sub(cst(m->vgb), Vbiei), VT_f), 3.0)),
               mul(Tdev, addc(dvd(mul(I_Tf1, T_fT), Q_pT), 1.0)));
  Cdei = mul(Tf, S_fb);
  Cdci = add(mul(Tr, S_rb), mul(Tf, S_fc));
  Q_p = add(add(Q_0, Qf), Qr);
  Qdei = Qf;
  Qdci = Qr;
  dtqf = mulc(Tf, m->alqf);
  dtit = mulc(Tf, m->alit);
  crbi = mulc(add(add(add(Cjei, Cdei), Cjci), Cdci), m->fcrbi);
  qrbi = mul(crbi, sub(Vbiei, Vbpei));
  dio(ibcis_t, m->mbci, Vbici, &ibci, &gbci);

  /* 11. avalanche */
  iavl = sfbav = sfcav = sfTav = cst(0.0);
  /* Only for a reverse-biased collector junction. The capacitance condition also protects the
     divisions by Cjci and cjci0_t. */
  if (Vbici.val < 0.0 && favl_t.val > 0.0 && cjci0_t.val > 0.0) {
    AVLv_bord = sub(vdci_t, Vbici);
    AVLv_q = dvd(qavl_t, Cjci);
    AVLS_avl = mul(mul(favl_t, AVLv_bord), rexp(dvd(AVLv_q, AVLv_bord)));
    AVLU0 = neg(dvd(qavl_t, cjci0_t));
    if (AVLv_bord.val > AVLU0.val) {
      AVLa = mul(favl_t, rexp(dvd(AVLv_q, AVLU0)));
      AVLS_avl =
          mul(AVLa, add(AVLU0, mul(sub(cst(1.0), dvd(AVLv_q, AVLU0)), sub(AVLv_bord, AVLU0))));
    }
    /* The multiplication acts on the forward transfer current, so no avalanche current flows
       without it. */
    iavl = mul(itf, AVLS_avl);
    AVLs = dvd(iavl, AVLv_bord);
    AVLa = sub(cst(1.0), mulc(dvd(AVLv_q, AVLv_bord), 1.0 - m->zci));
    sfbav = sub(mul(S_fb, AVLS_avl), mul(AVLs, AVLa));
    sfcav = add(mul(S_fc, AVLS_avl), mul(AVLs, AVLa));
    if (V_th.val > 0.0) sfTav = mul(AVLS_avl, S_fT);
  }

  /* 12. internal base resistance */
  rbi = HICRBI(rbi0_t, cst(m->fdqr0), cst(m->fgeo), cst(m->fqi), qp0_t, VT, cst(1.0), Qjei, Qjci,
               Qf, ibei);
  /* The selector 2 returns the charge ratio of the same evaluation in place of the resistance. */
  fp = HICRBI(rbi0_t, cst(m->fdqr0), cst(m->fgeo), cst(m->fqi), qp0_t, VT, cst(2.0), Qjei, Qjci, Qf,
              ibei);

  /* 13. peripheral and external junctions */
  dio(ibeps_t, m->mbep, Vbpei, &ibep, &gbep);
  dio(ireps_t, m->mrep, Vbpei, &irep, &grep);
  junction(cjep0_t, vdep_t, m->zep, Vbpei, 0, cst(0.0), aljep_t, &Qjep, &Cjep);
  junction(cjcx02_t, vdcx_t, m->zcx, Vbpci, 1, vptcx_t, cst(0.0), &qjcx0_t_ii, &cjcx0_t_ii);
  dio(ibcxs_t, m->mbcx, Vbpci, &ijbcx, &gjbcx);
  /* The first share of the external capacitance lies outside rbx, hence the voltage from b and not
     from bp. */
  junction(cjcx01_t, vdcx_t, m->zcx, Vbci, 1, vptcx_t, cst(0.0), &qjcx0_t_i, &cjcx0_t_i);
  junction(cjs0_t, vds_t, m->zs, Vsici, 1, vpts_t, cst(0.0), &Qjs, &Cjs);
  if (cjs0_t.val > 0.0)
    debug_line(
        " itss_t= %7.8g  msf= %7.8g  tsf_t= %7.8g  VT= %7.8g  iscs_t= %7.8g  msc= %7.8g  "
        "V(b,ci)= %7.8g  V(si,ci)= %7.8g  ",
        itss_t.val, m->msf, tsf_t.val, VT.val, iscs_t.val, m->msc, Vbci.val, Vsici.val);
  /* Tunnelling at a reverse-biased emitter periphery (the current the
     saturation current ibets_t stands for in the branch bp to ei). */
  ibet = cst(0.0);
  /* The conditions keep the logarithm of Cjep / cjep0_t and the division by vdep_t defined. */
  if (Vbpei.val < 0.0 && ibets_t.val > 0.0 && cjep0_t.val > 0.0 && Cjep.val > 0.0) {
    /* With zep = 0.5 the exponent is -1. If the reverse bias halves the capacitance, cz1 is 2 and
       abet = 40 gives the factor exp(-20), so the current climbs steeply with reverse bias. ibet
       itself comes out positive. */
    R cr = dvd(Cjep, cjep0_t), cz1 = rexp(mulc(rlog(cr), 1.0 - 1.0 / m->zep));
    ibet = mul(mul(mul(neg(ibets_t), dvd(Vbpei, vdep_t)), cz1), rexp(dvd(cst(-m->abet), cz1)));
  }

  /* 14. parasitic substrate transistor */
  HSIS = itss_t;
  HSUM = mulc(VT, m->msf);
  d1 = rexp(dvd(Vbci, HSUM));
  d2 = rexp(dvd(Vsici, HSUM));
  /* The transfer current is a difference of two exponentials and vanishes when the voltages from b
     and si to ci are equal. */
  if (HSIS.val > 0.0) {
    HSa = d1;
    HSb = d2;
    HSI_Tsu = mul(HSIS, sub(HSa, HSb));
    HSS_suB = dvd(mul(HSIS, HSa), HSUM);
    HSS_suS = neg(dvd(mul(HSIS, HSb), HSUM));
  } else {
    HSI_Tsu = HSS_suB = HSS_suS = cst(0.0);
  }
  debug_line("HSS_suB= %7.8g HSIS= %7.8g HSa= %7.8g HSUM= %7.8g ", HSS_suB.val, HSIS.val, HSa.val,
             HSUM.val);
  /* The charge stored by this transistor is its current times tsf_t; it is loaded with the bp to
     ci branch in step 16. */
  if (tsf_t.val > 0.0) {
    Qdsu = mul(tsf_t, HSI_Tsu);
    Cdsu = mul(tsf_t, HSS_suB);
  } else {
    Qdsu = Cdsu = cst(0.0);
  }
  dio(iscs_t, m->msc, Vsici, &ijsc, &gjsc);

  /* 15. self-heating (computed, not contributed) */
  pterm = itsh = qtsh = cst(0.0);
  /* Skipped when th is at ground, which also avoids the division by rth. */
  if (V_th.val > 0.0) {
    pterm = sub(mul(Vciei, it), mul(Vbici, iavl));
    itsh = mulc(V_th, 1.0 / m->rth);
    qtsh = mulc(V_th, m->cth);
  }
  P_dis = sub(mul(Vciei, it), mul(Vbici, iavl));
  S_pb = mul(Vciei, sub(S_fb, S_rb));
  S_pc = add(mul(Vciei, sub(S_fc, S_rc)), it);
  S_pT = mul(Vciei, S_fT);
  S_pb = sub(sub(S_pb, mul(Vbici, sfbav)), iavl);
  S_pc = add(sub(S_pc, mul(Vbici, sfcav)), iavl);
  S_pT = sub(S_pT, mul(Vbici, sfTav));

  /* 16. branch currents */
  I_b_ci = ddt_rec(qjcx0_t_i);
  /* A zero resistance gives no current here; the device code has then put both signals on one node
     and does not load the branch. */
  I_b_bp = rbx_t.val != 0.0 ? dvd(sub(V_b, V_bp), rbx_t) : cst(0.0);
  I_bp_bi = ddt_rec(qrbi);
  if (rbi.val != 0.0) I_bp_bi = add(I_bp_bi, dvd(sub(V_bp, V_bi), rbi));
  /* Nine charges go through ddt_rec in this step, unconditionally and in a fixed order, matching
     the 18 state slots of the device code. ibet is subtracted because it flows from ei to bp. */
  I_bp_ei = add(sub(add(ddt_rec(Qjep), ibep), ibet), irep);
  I_bp_si = HSI_Tsu;
  /* Both charges are summed before the derivative, so they share one pair of state slots. */
  I_bp_ci = add(ddt_rec(add(qjcx0_t_ii, Qdsu)), ijbcx);
  /* The derivative is taken of the voltage and scaled afterwards, which is valid because ceox does
     not depend on the signals. The branch to s with csu works the same way. */
  I_bp_e = mulc(ddt_rec(sub(V_bp, V_e)), m->ceox);
  /* The avalanche current flows from ci to bi, against the direction of this branch, hence the
     minus sign. */
  I_bi_ci = sub(add(ddt_rec(add(Qdci, Qjci)), ibci), iavl);
  I_bi_ei = add(add(ddt_rec(add(Qdei, Qjei)), ibei), irei);
  I_si_ci = add(ddt_rec(Qjs), ijsc);
  I_ci_ei = it;
  I_ci_c = rcx_t.val != 0.0 ? dvd(sub(V_ci, V_c), rcx_t) : cst(0.0);
  I_ei_e = re_t.val != 0.0 ? dvd(sub(V_ei, V_e), re_t) : cst(0.0);
  I_si_s = mulc(ddt_rec(sub(V_si, V_s)), m->csu);
  /* rsu has no temperature law and is used as given; at 0 the signal si lies on the node of s. */
  if (m->rsu != 0.0) I_si_s = add(I_si_s, mulc(sub(V_si, V_s), 1.0 / m->rsu));
  debug_line("V(b,e)= %7.8g ", v_b - v_e);
  debug_line(
      "crbi= %7.8g Cjep= %7.8g cjcx0_t_i= %7.8g cjcx0_t_ii= %7.8g Cdsu= %7.8g Cdci= %7.8g "
      "Cjci= %7.8g Cdei= %7.8g Cjei= %7.8g Cjs= %7.8g ",
      crbi.val, Cjep.val, cjcx0_t_i.val, cjcx0_t_ii.val, Cdsu.val, Cdci.val, Cjci.val, Cdei.val,
      Cjei.val, Cjs.val);
  (void)dummy;
  (void)here;
  (void)ckt;
}

/* A debug line on the standard output, then its newline. */
static void debug_line(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vprintf(format, ap);
  va_end(ap);
  printf("\n");
}
