/*
 * orbenteq: the HICUM level-0 equations of the module ORBENT in the form the
 * Verilog-A compiler generates them.  ORBENTevaluate computes every quantity
 * with its derivatives with respect to the eight signals (chain rule, step
 * by step), forms the ten branch contributions, stores them in the
 * instance and, with the load switch set, integrates the six charges and
 * loads the matrix and right-hand side.
 *
 * All quantities are module variables, one set for the object, rewritten by
 * every evaluation: evaluations must not overlap.  Nothing is allocated.
 *
 * Departures from the generated text it follows: the dissipated power
 * counts the avalanche current with its own sign (- V(bi,ci) iavl); the
 * floor guard of the transfer current keeps the divisions it protects from
 * a zero but does not replace the current itself, so that no current flows
 * at zero bias; the ratio ajcx_t is 2.4 when cjcx0 is not positive instead
 * of a value left from an earlier evaluation; there is no avalanche current
 * at V(bi,ci) = 0 (where the generated text has one, proportional to the
 * forward transfer current, flowing at zero bias).
 */
#include <math.h>
#include <string.h>

#include "orbentdefs.h"

/* ---- the compiler's prologue: value record, D2Rec, explin ---- */

#define NSIG 8
/* The order is shared with the matrix columns, the derivative arrays and node_of in orbentdev.c,
   so a signal cannot be moved in one place alone. */
enum { S_C, S_B, S_E, S_S, S_CI, S_BI, S_EI, S_TSH };

/* A value with its derivatives to the eight signals. Qval and QD hold a separate charge and matter
   only for the branch records: the arithmetic below works on val and D and does not combine the
   charge parts of its operands. */
typedef struct {
  double val;
  double D[NSIG];
  double Qval;
  double QD[NSIG];
} DoubleRec;

/* Zero derivatives make the result a constant; ORBENTevaluate turns it into a signal by setting
   one derivative to 1. */
static DoubleRec D2Rec(double v) {
  DoubleRec r;
  memset(&r, 0, sizeof r);
  r.val = v;
  return r;
}

/* Exponential that stays finite for the extreme voltages an iteration may try: the result is
   capped at exp(300), while a plain exp overflows a double near x = 709. Very small arguments use
   the series up to the fourth power. */
static double explin(double x) {
  if (fabs(x) < 1.0e-7) return 1.0 + x + x * x / 2.0 + x * x * x / 6.0 + x * x * x * x / 24.0;
  if (x >= 300.0) return exp(300.0);
  if (x > 150.0) return exp(150.0) * (1.0 + (x - 150.0));
  return exp(x);
}

typedef DoubleRec R;

/* Operands are passed by value, so changing a here does not touch the caller's record. */
static R add(R a, R b) {
  int i;
  a.val += b.val;
  for (i = 0; i < NSIG; ++i) a.D[i] += b.D[i];
  return a;
}

static R sub(R a, R b) {
  int i;
  a.val -= b.val;
  for (i = 0; i < NSIG; ++i) a.D[i] -= b.D[i];
  return a;
}

/* Product rule for each signal: squaring a signal at 3 gives the value 9 and the derivative 1 * 3
   + 3 * 1 = 6. */
static R mul(R a, R b) {
  R r = D2Rec(a.val * b.val);
  int i;
  for (i = 0; i < NSIG; ++i) r.D[i] = a.D[i] * b.val + a.val * b.D[i];
  return r;
}

/* A zero divisor is not caught here; callers must keep it away, as transfer_current does with
   floor_guard. */
static R dvd(R a, R b) {
  R r = D2Rec(a.val / b.val);
  int i;
  for (i = 0; i < NSIG; ++i) r.D[i] = (a.D[i] * b.val - a.val * b.D[i]) / (b.val * b.val);
  return r;
}

/* Applies a function of one argument: the caller supplies the function value and its slope at a,
   and the slope multiplies every derivative of a. */
static R chain(R a, double value, double slope) {
  R r = D2Rec(value);
  int i;
  for (i = 0; i < NSIG; ++i) r.D[i] = slope * a.D[i];
  return r;
}

static R rexp(R a) {
  double e = explin(a.val);
  /* The derivative is the result times the derivative of the argument. */
  return chain(a, e, e);
}

/* The argument must be positive. Powers are formed throughout as rexp(z * rlog(a)), so this also
   applies to their bases. */
static R rlog(R a) {
  return chain(a, log(a.val), 1.0 / a.val);
}

/* The slope is infinite at zero, which is why most callers add a positive constant under the root. */
static R rsqrt(R a) {
  double s = sqrt(a.val);
  return chain(a, s, 0.5 / s);
}

static R addc(R a, double c) {
  a.val += c;
  return a;
}

static R mulc(R a, double c) {
  return chain(a, a.val * c, c);
}

static R cst(double v) {
  return D2Rec(v);
}

/* Value between -1e-12 and 1e-12 (bounds included): +1e-12 without
   derivatives. */
static R floor_guard(R a) {
  /* Dropping the derivatives makes the guarded value a constant inside the band. Outside it a
     negative value passes unchanged, for example -1e-9. */
  if (a.val >= -1e-12 && a.val <= 1e-12) return D2Rec(1e-12);
  return a;
}

/* ---- module variables ---- */

static CKTcircuit *ckt;
/* Set at the start of ORBENTevaluate; the sections and the node and pointer helpers below read
   them, so none of these may run before that. */
static ORBENTinstance *here;
static ORBENTmodel *mod;

static R I_tsh_gnd, I_s_ci, I_b_ci, I_b_e, I_ei_e, I_ci_c, I_b_bi, I_bi_ei, I_ci_ei, I_bi_ci;
static R Tnom, Tamb, Tdev, vt0, VT, dT, qtt0, ln_qtt0, k2, avs, vgb0, vgc0, vge0, vgs0, vgbe0,
    vgbc0, vgsc0, mg, zetabci, zetasct, is_t, ibes_t, ires_t, ibcs_t, iscs_t, cje0_t, cjci0_t,
    cjcx0_t, cjs0_t, aje_t, ajci_t, ajcx_t, ajs_t, rci0_t, vlim_t, vces_t, t0_t, thcs_t, zetatef,
    dvg0, tef0_t, rbx_t, rcx_t, rbi0_t, re_t, eavl_t, kavl_t;
static R cjci0_t_ii, cjcx0_t_i, cjcx0_t_ii, Qjcxi, Qjcx, Qjci, Qjcii, Cjcii, vf, xvf, xvf2, vj, x,
    y, Qjei;
static R vc, uvc, vceff, ick, cc, qjci, qj_2, tf0, ickf, ickr, itfi, itri;
static R qm, qpt, itfl, itrl, al, s3l, wl, d_qfh, facl, itf, itr, it, qf0, a, s3, w, tww, dqfh,
    dtef, dqef, Qf, Qr;
static R ibe, ire, ijbe, ijbc, ibi, v_bord, iavl, a_iavl, lncc, qje, ri, eta, fac_ri, rbi, rb;
static R ijsc, Qjs, p_dis_max, pterm, itsh, qtsh;

/* ---- analog functions ---- */

static R cjtfun(R c0, R vd, R z, R vt, R vt0_, R qtt, R vg, R mg_) {
  /* Scales a zero-bias capacitance to the device temperature as c0 * (vd / vdt)^z. At qtt = 1 the
     logarithm and the vg term vanish, the two transformations of vd cancel, vdt equals vd and c0
     comes back unchanged. A c0 of zero gives exactly zero, which junction_charges tests for. */
  R vdj0, vdjt, vdt;
  vdj0 = mul(mulc(vt0_, 2.0),
             rlog(sub(rexp(dvd(mulc(vd, 0.5), vt0_)), rexp(dvd(mulc(vd, -0.5), vt0_)))));
  vdjt = sub(add(mul(vdj0, qtt), mul(vg, sub(cst(1.0), qtt))), mul(mul(mg_, vt), rlog(qtt)));
  vdt = add(vdjt,
            mul(mulc(vt, 2.0),
                rlog(mulc(addc(rsqrt(addc(mulc(rexp(dvd(mulc(vdjt, -1.0), vt)), 4.0), 1.0)), 1.0),
                          0.5))));
  return mul(c0, rexp(mul(z, rlog(dvd(vd, vdt)))));
}

/* The shared first steps of Qjfun and Cjfun. */
struct junction_terms {
  /* v_j1 is the junction voltage limited on the forward side and v_j2 is v_j1 limited on the
     reverse side as well; e_1 and e_2 are the slopes of these two limiting steps, between 0 and 1. */
  R z_r, v_p, v_f, c_max, c_c, e_1, v_j1, e_2, v_j2;
};

static void junction_terms(R v, R vt, R cj0, R vd, R z, R vpt, R aj, struct junction_terms *t) {
  R v_e, e, a_pt, v_r;
  t->z_r = mulc(z, 0.25);
  t->v_p = sub(vpt, vd);
  /* The voltage at which (1 - v/vd)^-z reaches aj, so that the capacitance meets c_max there. With
     vd = 0.7, z = 0.333 and aj = 2.4 it is about 0.65. */
  t->v_f = mul(vd, sub(cst(1.0), rexp(dvd(mulc(rlog(aj), -1.0), z))));
  t->c_max = mul(aj, cj0);
  t->c_c = mul(cj0, rexp(mul(sub(z, t->z_r), rlog(dvd(vd, vpt)))));
  v_e = dvd(sub(t->v_f, v), vt);
  /* Smooth upper limit: v_j1 follows v well below v_f and approaches v_f above it; at v = v_f it
     lies vt * ln 2 lower. It stays below vd, which keeps the later logarithms of 1 - v_j1/vd
     defined. */
  if (v_e.val <= 80.0) {
    e = rexp(v_e);
    t->e_1 = dvd(e, addc(e, 1.0));
    t->v_j1 = sub(t->v_f, mul(vt, rlog(addc(e, 1.0))));
  } else {
    /* Beyond 80 the added 1 is lost in double precision, so the limit equals v itself and the
       large exponential need not be formed. */
    t->v_j1 = v;
    t->e_1 = cst(1.0);
  }
  a_pt = add(mulc(t->v_p, 0.1), mulc(vt, 4.0));
  v_r = dvd(add(t->v_p, t->v_j1), a_pt);
  /* Same smoothing at the reverse end: v_j2 follows v_j1 until about -v_p and then levels off
     there, with a_pt as the width of the transition. */
  if (v_r.val <= 80.0) {
    e = rexp(v_r);
    t->e_2 = dvd(e, addc(e, 1.0));
    t->v_j2 = sub(mul(a_pt, rlog(addc(e, 1.0))), t->v_p);
  } else {
    t->v_j2 = t->v_j1;
    t->e_2 = cst(1.0);
  }
}

static R Qjfun(R v, R vt, R cj0, R vd, R z, R vpt, R aj) {
  struct junction_terms t;
  /* Sums three ranges: the ordinary depletion charge up to v_j2, a weaker voltage dependence
     between v_j2 and v_j1, and a linear charge with c_max for the part of v above v_j1. A cj0 of
     zero makes every part zero; z must not be 1. */
  R v_j4, q_j1, q_j2, q_j3, one_zr = sub(cst(1.0), mulc(z, 0.25));
  junction_terms(v, vt, cj0, vd, z, vpt, aj, &t);
  v_j4 = sub(v, t.v_j1);
  q_j1 = dvd(
      mul(cj0, sub(cst(1.0), rexp(mul(sub(cst(1.0), z), rlog(sub(cst(1.0), dvd(t.v_j2, vd))))))),
      sub(cst(1.0), z));
  q_j2 = dvd(mul(t.c_c, sub(cst(1.0), rexp(mul(one_zr, rlog(sub(cst(1.0), dvd(t.v_j1, vd))))))),
             one_zr);
  q_j3 = dvd(mul(t.c_c, sub(cst(1.0), rexp(mul(one_zr, rlog(sub(cst(1.0), dvd(t.v_j2, vd))))))),
             one_zr);
  return add(mul(sub(add(q_j1, q_j2), q_j3), vd), mul(t.c_max, v_j4));
}

static R Cjfun(R v, R vt, R cj0, R vd, R z, R vpt, R aj) {
  struct junction_terms t;
  R c_j1, c_j2, c_j3;
  junction_terms(v, vt, cj0, vd, z, vpt, aj, &t);
  /* The slopes act as weights. In normal reverse bias both are near 1 and this term dominates; far
     forward e_1 falls to 0 and c_max takes over. */
  c_j1 = mul(mul(mul(cj0, rexp(mul(mulc(z, -1.0), rlog(sub(cst(1.0), dvd(t.v_j2, vd)))))), t.e_1),
             t.e_2);
  c_j2 = mul(mul(t.c_c, rexp(mul(mulc(t.z_r, -1.0), rlog(sub(cst(1.0), dvd(t.v_j1, vd)))))),
             sub(cst(1.0), t.e_2));
  c_j3 = mul(t.c_max, sub(cst(1.0), t.e_1));
  return add(add(c_j1, c_j2), c_j3);
}

/* ---- sections ---- */

#define P(name) (mod->ORBENT##name)
/* KQ is the quotient K_B / Q_E, so the three constants have to be changed together. */
#define KQ 8.617086918058125e-05
#define Q_E 1.6021918e-19
#define K_B 1.3806226e-23

/* Rescales the model parameters for the present device temperature. Since vtsh carries a
   derivative, every scaled quantity also gets its derivative to the thermal node, which couples
   the heating into the matrix. */
static void temperature(R vtsh) {
  Tnom = cst(P(tnom) + 273.15);
  Tamb = cst(here->ORBENTINtemp + 273.15);
  /* One volt on the thermal node counts as one kelvin above ambient, on top of the fixed offset
     dt. */
  Tdev = add(addc(Tamb, P(dt)), vtsh);
  vt0 = mulc(Tnom, KQ);
  VT = mulc(Tdev, KQ);
  dT = sub(Tdev, Tnom);
  qtt0 = dvd(Tdev, Tnom);
  ln_qtt0 = rlog(qtt0);
  k2 = add(mulc(rlog(Tdev), P(f1vg)), mulc(Tdev, P(f2vg)));
  avs = mulc(Tnom, P(alvs));
  vgb0 = sub(cst(P(vgb)), k2);
  vgc0 = sub(cst(P(vgc)), k2);
  vge0 = sub(cst(P(vge)), k2);
  vgs0 = sub(cst(P(vgs)), k2);
  vgbe0 = mulc(add(vgb0, vge0), 0.5);
  vgbc0 = mulc(add(vgb0, vgc0), 0.5);
  vgsc0 = mulc(add(vgs0, vgc0), 0.5);
  /* With the default f1vg of -1.02377e-4 this is 3 + 1.188 = 4.188. */
  mg = cst(3.0 - P(f1vg) * Q_E / K_B);
  zetabci = sub(addc(mg, 1.0), cst(P(zetaci)));
  zetasct = addc(mg, -1.5);
  /* Pattern of all five saturation currents: a power of qtt0 times an exponential in qtt0 - 1. At
     the nominal temperature both factors are 1 and the model value results. */
  is_t = mulc(rexp(add(mulc(ln_qtt0, P(zetact)), mul(dvd(vgb0, VT), addc(qtt0, -1.0)))), P(is));
  ibes_t =
      mulc(rexp(add(mulc(ln_qtt0, P(zetabet)), mul(dvd(vge0, VT), addc(qtt0, -1.0)))), P(ibes));
  ires_t =
      mulc(rexp(add(mulc(ln_qtt0, P(zetabet)), mul(dvd(vgbe0, VT), addc(qtt0, -1.0)))), P(ires));
  ibcs_t = mulc(rexp(add(mul(zetabci, ln_qtt0), mul(dvd(vgc0, VT), addc(qtt0, -1.0)))), P(ibcs));
  iscs_t = mulc(rexp(add(mul(zetasct, ln_qtt0), mul(dvd(vgs0, VT), addc(qtt0, -1.0)))), P(iscs));
  cje0_t = cjtfun(cst(P(cje0)), cst(P(vde)), cst(P(ze)), VT, vt0, qtt0, vgbe0, mg);
  cjci0_t = cjtfun(cst(P(cjci0)), cst(P(vdci)), cst(P(zci)), VT, vt0, qtt0, vgbc0, mg);
  cjcx0_t = cjtfun(cst(P(cjcx0)), cst(P(vdcx)), cst(P(zcx)), VT, vt0, qtt0, vgbc0, mg);
  cjs0_t = cjtfun(cst(P(cjs0)), cst(P(vds)), cst(P(zs)), VT, vt0, qtt0, vgsc0, mg);
  /* Equals aje * (cje0_t / cje0)^(1/ze). Both cje0 and ze must be nonzero; the same applies to the
     ratios for cjci0 and cjs0 below. */
  aje_t = mulc(rexp(mulc(rlog(dvd(cst(P(cje0)), cje0_t)), -1.0 / P(ze))), P(aje));
  ajci_t = mulc(rexp(mulc(rlog(dvd(cst(P(cjci0)), cjci0_t)), -1.0 / P(zci))), 2.4);
  /* Without an external capacitance the ratio is the fixed 2.4 (nothing
     reads it then; it is not left from an earlier evaluation). */
  if (P(cjcx0) > 0.0)
    ajcx_t = mulc(rexp(mulc(rlog(dvd(cst(P(cjcx0)), cjcx0_t)), -1.0 / P(zcx))), 2.4);
  else
    ajcx_t = cst(2.4);
  ajs_t = mulc(rexp(mulc(rlog(dvd(cst(P(cjs0)), cjs0_t)), -1.0 / P(zs))), 2.4);
  rci0_t = mulc(rexp(mulc(ln_qtt0, P(zetaci))), P(rci0));
  vlim_t = mulc(rexp(mul(sub(cst(P(zetaci)), avs), ln_qtt0)), P(vlim));
  vces_t = mulc(addc(mulc(dT, P(alces)), 1.0), P(vces));
  t0_t = mulc(add(addc(mulc(dT, P(alt0)), 1.0), mulc(mul(dT, dT), P(kt0))), P(t0));
  thcs_t = mulc(rexp(mulc(ln_qtt0, 1.0 - P(zetaci))), P(thcs));
  zetatef = cst(P(zetabet) - P(zetact) - 0.5);
  dvg0 = sub(vgb0, vge0);
  tef0_t = mulc(rexp(sub(mul(zetatef, ln_qtt0), mul(dvd(dvg0, VT), addc(qtt0, -1.0)))), P(tef0));
  rbx_t = mulc(rexp(mulc(ln_qtt0, P(zetarbx))), P(rbx));
  rcx_t = mulc(rexp(mulc(ln_qtt0, P(zetarcx))), P(rcx));
  rbi0_t = mulc(rexp(mulc(ln_qtt0, P(zetarbi))), P(rbi0));
  re_t = mulc(rexp(mulc(ln_qtt0, P(zetare))), P(re));
  eavl_t = mulc(rexp(mulc(dT, P(aleav))), P(eavl));
  kavl_t = mulc(rexp(mulc(dT, P(alkav))), P(kavl));
}

static void junction_charges(R Vbci, R Vbici, R Vbiei) {
  /* Without an external capacitance the internal one is split by fbc: with cjci0_t = 10 fF and fbc
     = 0.3, 3 fF go to the internal junction and 7 fF to the outer charge Qjcx. Otherwise cjcx0_t
     is split in this way and cjci0_t stays whole. */
  if (cjcx0_t.val == 0.0) {
    cjci0_t_ii = mulc(cjci0_t, P(fbc));
    Qjcxi = cst(0.0);
    cjcx0_t_i = mulc(cjci0_t, 1.0 - P(fbc));
    Qjcx = Qjfun(Vbci, VT, cjcx0_t_i, cst(P(vdci)), cst(P(zci)), cst(P(vptci)), ajci_t);
  } else {
    cjci0_t_ii = cjci0_t;
    cjcx0_t_ii = mulc(cjcx0_t, P(fbc));
    Qjcxi = Qjfun(Vbci, VT, cjcx0_t_ii, cst(P(vdcx)), cst(P(zcx)), cst(P(vptcx)), ajcx_t);
    cjcx0_t_i = mulc(cjcx0_t, 1.0 - P(fbc));
    Qjcx = Qjfun(Vbci, VT, cjcx0_t_i, cst(P(vdcx)), cst(P(zcx)), cst(P(vptcx)), ajcx_t);
  }
  Qjci = Qjfun(Vbici, VT, cjci0_t_ii, cst(P(vdci)), cst(P(zci)), cst(P(vptci)), ajci_t);
  Qjcii = add(Qjci, Qjcxi);
  Cjcii = Cjfun(Vbici, VT, cjci0_t_ii, cst(P(vdci)), cst(P(zci)), cst(100.0), ajci_t);
  vf = mulc(sub(cst(1.0), rexp(mulc(rlog(aje_t), -1.0 / P(ze)))), P(vde));
  /* vj follows Vbiei in reverse bias and saturates at vf in forward bias. At Vbiei = vf it lies
     0.693 VT below vf, since half the root of 1.921812 is 0.693. */
  xvf = dvd(sub(vf, Vbiei), VT);
  xvf2 = rsqrt(addc(mul(xvf, xvf), 1.921812));
  vj = sub(vf, mul(mulc(VT, 0.5), add(xvf, xvf2)));
  /* x serves only this charge and is overwritten in transfer_inputs. It is also a divisor below,
     so ze must not be 1. */
  x = cst(1.0 - P(ze));
  y = sub(cst(1.0), rexp(mul(rlog(sub(cst(1.0), mulc(vj, 1.0 / P(vde)))), x)));
  Qjei = add(mul(dvd(mulc(cje0_t, P(vde)), x), y), mul(mul(aje_t, cje0_t), sub(Vbiei, vj)));
}

static void transfer_inputs(R Vciei, R Vbiei, R Vbici) {
  /* Reads Qjci, Cjcii and cjci0_t_ii, so junction_charges has to run first in each evaluation. */
  vc = sub(Vciei, vces_t);
  uvc = addc(dvd(vc, VT), -1.0);
  /* Smooth lower limit: vceff approaches vc when vc is many VT and never falls below VT, which
     keeps ick positive for the divisions in transfer_current. */
  vceff = mul(addc(mulc(add(rsqrt(addc(mul(uvc, uvc), 1.921812)), uvc), 0.5), 1.0), VT);
  /* At vceff = vlim_t, x is 0. With rci0_t = 150 and vlim_t = 0.5 the resistive current 3.33 mA is
     divided by sqrt(2) and raised by 1.6 percent from the smoothing term, giving ick of about 2.39
     mA. */
  x = mulc(sub(vceff, vlim_t), 1.0 / P(vpt));
  ick = dvd(dvd(mul(addc(mulc(add(rsqrt(addc(mul(x, x), 0.001)), x), 0.5), 1.0), vceff), rci0_t),
            rsqrt(addc(dvd(dvd(mul(vceff, vceff), vlim_t), vlim_t), 1.0)));
  cc = dvd(cjci0_t_ii, Cjcii);
  qjci = dvd(Qjci, cjci0_t_ii);
  qj_2 = mulc(addc(mulc(qjci, 1.0 / P(vef)), 1.0), 0.5);
  tf0 = add(add(mulc(addc(cc, -1.0), P(dt0h)), t0_t), mulc(addc(dvd(cst(1.0), cc), -1.0), P(tbvl)));
  ickf = cst(P(iqf));
  ickr = cst(P(iqr));
  /* No 1 is subtracted here or in itri: at zero bias both equal is_t, and their difference cancels
     later in it. */
  itfi = mul(rexp(dvd(Vbiei, mulc(VT, P(mcf)))), is_t);
  itri = mul(rexp(dvd(Vbici, mulc(VT, P(mcr)))), is_t);
}

static void transfer_current(void) {
  R itfl_g, itf_g;
  double ahc = P(ahc);
  /* qpt solves q = 2 qj_2 + qm / q, which gives the normalized charge without iteration: for qj_2
     = 0.5 and qm = 2 it is 0.5 + 1.5 = 2. */
  qm = add(dvd(itfi, ickf), dvd(itri, ickr));
  qpt = floor_guard(add(qj_2, rsqrt(add(mul(qj_2, qj_2), qm))));
  itfl = dvd(itfi, qpt);
  itrl = dvd(itri, qpt);
  /* The guarded copy keeps the divisions below from a zero; the currents
     themselves stay as computed, so that forward and reverse cancel at
     zero bias. */
  itfl_g = floor_guard(itfl);
  /* wl rises smoothly from near 0, when the current is far below ick, towards 1 far above it; the
     factor 1 / (1 + sqrt(1 + ahc)) sets that upper limit. */
  al = sub(cst(1.0), dvd(ick, itfl_g));
  s3l = rsqrt(addc(mul(al, al), ahc));
  wl = mulc(add(al, s3l), 1.0 / (1.0 + sqrt(1.0 + ahc)));
  d_qfh = mulc(mul(add(mul(wl, wl), mulc(dvd(itfl_g, ick), P(tfh))), itfl_g), 1.0 / P(iqfh));
  /* One explicit correction for the high-current charge instead of an iteration. The same factor
     multiplies both currents, so their balance at zero bias is kept. */
  facl = dvd(cst(1.0), add(cst(1.0), dvd(d_qfh, qpt)));
  itf = mul(itfl, facl);
  itr = mul(itrl, facl);
  itf_g = floor_guard(itf);
  it = sub(itf, itr);
  qf0 = mul(tf0, itf);
  /* The injection width is computed again from the corrected current, because the stored charge
     must match itf and not the first estimate itfl. */
  a = sub(cst(1.0), dvd(ick, itf_g));
  s3 = rsqrt(addc(mul(a, a), ahc));
  w = mulc(add(a, s3), 1.0 / (1.0 + sqrt(1.0 + ahc)));
  tww = mul(thcs_t, mul(w, w));
  dqfh = mul(tww, itf);
  /* The logarithm needs a positive ratio, hence the guarded itf_g. Dividing by 1 + gte afterwards
     turns this current-dependent time into the charge, its integral over the current. */
  dtef = mul(tef0_t, rexp(mulc(rlog(dvd(itf_g, ick)), P(gte))));
  dqef = mulc(mul(dtef, itf), 1.0 / (1.0 + P(gte)));
  Qf = add(add(qf0, dqef), dqfh);
  Qr = mulc(itr, P(tr));
}

static void base_currents(R Vbiei, R Vbici) {
  /* Subtracting 1 makes each junction current exactly zero at zero bias. */
  ibe = mul(ibes_t, addc(rexp(dvd(Vbiei, mulc(VT, P(mbe)))), -1.0));
  ire = mul(ires_t, addc(rexp(dvd(Vbiei, mulc(VT, P(mre)))), -1.0));
  ijbe = add(ibe, ire);
  ijbc = mul(ibcs_t, addc(rexp(dvd(Vbici, mulc(VT, P(mbc)))), -1.0));
  ibi = add(ijbe, ijbc);
  /* Border between the two avalanche expressions below, compared with vdci - Vbici. With eavl_t =
     10 and vdci = 0.7 it is 7, so the first one applies below Vbici = -6.3. */
  v_bord = mulc(eavl_t, P(vdci));
  /* No avalanche without a reverse-biased junction: at V(bi,ci) = 0 the
     forward transfer current of a device at rest would otherwise carry
     one. */
  if (Vbici.val >= 0.0) {
    iavl = cst(0.0);
  } else if (P(vdci) - Vbici.val > v_bord.val) {
    a_iavl = mul(mulc(kavl_t, 1.0 / P(vdci)), rexp(dvd(cst(1.0), cc)));
    iavl = mul(mul(itf, a_iavl), add(v_bord, mul(sub(cst(1.0), dvd(cst(1.0), cc)),
                                                 sub(sub(cst(P(vdci)), Vbici), v_bord))));
  } else {
    lncc = rlog(dvd(cst(1.0), cc));
    iavl = mul(mul(kavl_t, itf), rexp(sub(mulc(lncc, -1.0 / P(zci)),
                                          mul(eavl_t, rexp(mulc(lncc, 1.0 / P(zci) - 1.0))))));
  }
  qje = mulc(Qjei, 1.0 / P(cje0));
  /* The internal base resistance falls as stored charge and transfer current grow; at zero charge
     and negligible current it is rbi0_t. */
  ri = dvd(rbi0_t,
           add(add(add(add(addc(mulc(qje, 1.0 / P(vr0e)), 1.0), dvd(itf, ickf)), dvd(itr, ickr)),
                   mulc(qjci, 1.0 / P(vr0c))),
               cst(0.0)));
  eta = dvd(mulc(mul(ri, ibi), P(fgeo)), VT);
  /* The factor ln(1 + eta) / eta is 0/0 at eta = 0, so a narrow band around it uses the first two
     series terms. Outside, eta = 1 gives 0.693. */
  if (eta.val >= -0.001 && eta.val <= 0.001)
    fac_ri = sub(cst(1.0), mulc(eta, 0.5));
  else
    fac_ri = dvd(rlog(addc(eta, 1.0)), eta);
  rbi = mul(ri, fac_ri);
  /* rb is the divisor of the branch b to bi, which is why ORBENTsetup insists on a positive rbx +
     rbi0. */
  rb = add(rbi, rbx_t);
}

static void substrate_and_heat(R Vsci, R Vcei, R Vbici, R vtsh) {
  ijsc = mul(iscs_t, addc(rexp(dvd(Vsci, mulc(VT, P(msc)))), -1.0));
  Qjs = Qjfun(Vsci, VT, cjs0_t, cst(P(vds)), cst(P(zs)), cst(P(vpts)), ajs_t);
  if (P(rth) > 1e-10) {
    /* Power that would heat the device to tjmax: with tjmax = 150, an ambient of 27 C and rth =
       1000 it is 0.123 W. A power above it is replaced by this constant, which has no derivatives,
       so the thermal feedback stops growing. */
    p_dis_max = cst((P(tjmax) + 273.15 - Tamb.val) / P(rth));
    /* The avalanche current flows from ci to bi against V(bi,ci): its
       power is -V(bi,ci) iavl. */
    pterm = sub(mul(Vcei, it), mul(Vbici, iavl));
    if (pterm.val > p_dis_max.val) pterm = p_dis_max;
    itsh = mulc(vtsh, 1.0 / P(rth));
    qtsh = mulc(vtsh, P(cth));
  } else {
    /* Without self-heating the node gets a unit conductance to ground and no power. That holds it
       at zero and keeps its matrix row from being empty. */
    pterm = cst(0.0);
    itsh = vtsh;
    qtsh = vtsh;
  }
}

/* Copies the charge q into the charge part of branch b. */
static void set_charge(R *b, R q) {
  int i;
  b->Qval = q.val;
  for (i = 0; i < NSIG; ++i) b->QD[i] = q.D[i];
}

/* Area multiplies currents, charges and their derivatives alike, while voltages are untouched. It
   must be applied before the integration so that the stored charges are scaled too. */
static void scale(R *b, double area) {
  int i;
  b->val *= area;
  b->Qval *= area;
  for (i = 0; i < NSIG; ++i) {
    b->D[i] *= area;
    b->QD[i] *= area;
  }
}

/* Row of a signal in the instance's pointers (rows c b e s ci bi ei tsh
   gnd, columns in signal order): the signal index, 8 for the ground. */
static double **row_pointers(int row) {
  /* Uses the same layout as pointer_at in orbentdev.c, where ORBENTsetup fills the pointers. */
  return &here->ORBENTINcCptr + row * NSIG;
}

static int node_of(int s) {
  switch (s) {
    case S_C:
      return here->ORBENTINcNode;
    case S_B:
      return here->ORBENTINbNode;
    case S_E:
      return here->ORBENTINeNode;
    case S_S:
      return here->ORBENTINsNode;
    case S_CI:
      return here->ORBENTINciNode;
    case S_BI:
      return here->ORBENTINbiNode;
    case S_EI:
      return here->ORBENTINeiNode;
    case S_TSH:
      return here->ORBENTINtshNode;
    default:
      return 0;
  }
}

/* Port index of a signal (c b e s tsh), -1 for an internal node or ground. */
static int port_of(int s) {
  switch (s) {
    case S_C:
      return 0;
    case S_B:
      return 1;
    case S_E:
      return 2;
    case S_S:
      return 3;
    case S_TSH:
      return 4;
    default:
      return -1;
  }
}

/* Runs the sections on the eight signals, builds the ten branches and stores them. With hboff
   nonzero it also integrates the charges and adds to the matrix and right-hand side. It returns 0
   or the error code of the integration. */
int ORBENTevaluate(double v_c, double v_b, double v_e, double v_s, double v_ci, double v_bi,
                   double v_ei, double v_tsh, CKTcircuit *cktin, ORBENTinstance *herein,
                   int hboff) {
  /* Branch k carries its current from from[k] to to[k], with -1 for ground. The order must match
     the branch array filled below. */
  static const int from[10] = {S_TSH, S_S, S_B, S_B, S_EI, S_CI, S_B, S_BI, S_CI, S_BI};
  static const int to[10] = {-1, S_CI, S_CI, S_E, S_E, S_C, S_BI, S_EI, S_EI, S_CI};
  /* The branches that carry a charge, in the order of their state slots and of ORBENTINq: entry 4
     is branch 7, from bi to ei. */
  static const int charge_branch[6] = {0, 1, 2, 3, 7, 9};
  double volts[NSIG], area, *port_i, *port_q;
  R sig[NSIG], *branch[10];
  int i, k, m;

  ckt = cktin;
  here = herein;
  mod = herein->ORBENTmodPtr;
  /* The five port currents, and likewise the five port charges, are addressed as arrays, so their
     fields must be consecutive in the order c, b, e, s, tsh used by port_of. */
  port_i = &here->ORBENTINic;
  port_q = &here->ORBENTINqc;
  for (i = 0; i < 5; ++i) port_i[i] = port_q[i] = 0.0;
  volts[S_C] = v_c, volts[S_B] = v_b, volts[S_E] = v_e, volts[S_S] = v_s;
  volts[S_CI] = v_ci, volts[S_BI] = v_bi, volts[S_EI] = v_ei, volts[S_TSH] = v_tsh;
  for (i = 0; i < NSIG; ++i) {
    sig[i] = D2Rec(volts[i]);
    /* Each signal has derivative 1 to itself and 0 to the others; all derivatives of the results
       grow from these. */
    sig[i].D[i] = 1.0;
  }

  /* The sections pass results through module variables, so this order is fixed: each one reads
     what earlier ones have written. */
  temperature(sig[S_TSH]);
  junction_charges(sub(sig[S_B], sig[S_CI]), sub(sig[S_BI], sig[S_CI]), sub(sig[S_BI], sig[S_EI]));
  transfer_inputs(sub(sig[S_CI], sig[S_EI]), sub(sig[S_BI], sig[S_EI]), sub(sig[S_BI], sig[S_CI]));
  transfer_current();
  base_currents(sub(sig[S_BI], sig[S_EI]), sub(sig[S_BI], sig[S_CI]));
  substrate_and_heat(sub(sig[S_S], sig[S_CI]), sub(sig[S_C], sig[S_EI]), sub(sig[S_BI], sig[S_CI]),
                     sig[S_TSH]);

  /* 1. contributions */
  I_tsh_gnd = sub(itsh, pterm);
  set_charge(&I_tsh_gnd, qtsh);
  I_s_ci = ijsc;
  set_charge(&I_s_ci, Qjs);
  I_b_ci = cst(0.0);
  set_charge(&I_b_ci, add(mulc(sub(sig[S_B], sig[S_CI]), P(cbcpar)), Qjcx));
  I_b_e = cst(0.0);
  set_charge(&I_b_e, mulc(sub(sig[S_B], sig[S_E]), P(cbepar)));
  I_ei_e = dvd(sub(sig[S_EI], sig[S_E]), re_t);
  I_ci_c = dvd(sub(sig[S_CI], sig[S_C]), rcx_t);
  I_b_bi = dvd(sub(sig[S_B], sig[S_BI]), rb);
  I_bi_ei = ijbe;
  set_charge(&I_bi_ei, add(Qjei, Qf));
  I_ci_ei = it;
  /* The gmin conductance lies in parallel with the internal base-collector junction and keeps a
     path there when the junction conducts almost nothing. */
  I_bi_ci = add(sub(ijbc, iavl), mulc(sub(sig[S_BI], sig[S_CI]), ckt->CKTgmin));
  set_charge(&I_bi_ci, add(Qjcii, Qr));
  branch[0] = &I_tsh_gnd, branch[1] = &I_s_ci, branch[2] = &I_b_ci, branch[3] = &I_b_e;
  branch[4] = &I_ei_e, branch[5] = &I_ci_c, branch[6] = &I_b_bi, branch[7] = &I_bi_ei;
  branch[8] = &I_ci_ei, branch[9] = &I_bi_ci;
  area = here->ORBENTINarea;
  for (k = 0; k < 10; ++k) {
    scale(branch[k], area);
    /* Recorded before the integration, so these values and the port currents summed from them
       exclude the charging currents. */
    here->ORBENTINi[k] = branch[k]->val;
    for (i = 0; i < NSIG; ++i) here->ORBENTINi_D[k][i] = branch[k]->D[i];
  }
  for (m = 0; m < 6; ++m) {
    R *b = branch[charge_branch[m]];
    here->ORBENTINq[m] = b->Qval;
    for (i = 0; i < NSIG; ++i) here->ORBENTINq_D[m][i] = b->QD[i];
  }
  /* In this mode the caller gets only the stored currents, charges and derivatives. States, matrix
     and right-hand side are untouched, and the port sums stay at the zeros set above. */
  if (hboff == 0) return 0;

  /* 3. charge integration */
  for (m = 0; m < 6; ++m) {
    /* Slot q holds the charge and q + 1 its current; the last pair, for m = 5, is at offsets 18
       and 19. */
    int kb = charge_branch[m], q = here->ORBENTstates + 8 + 2 * m, pf, pt;
    R *b = branch[kb];
    if (ckt->CKTmode & MODETRAN) {
      double geq = 0.0, ieq = 0.0;
      int rc;
      ckt->CKTstate0[q] = b->Qval;
      /* At the first time point the older states get the same charge, so the integration sees no
         jump from values left there before. */
      if (ckt->CKTmode & MODEINITTRAN) ckt->CKTstate1[q] = ckt->CKTstate2[q] = b->Qval;
      /* Only the current that this leaves in slot q + 1 is used. geq and ieq belong to a single
         capacitance, whereas this charge depends on several signals, so the derivatives are added
         separately with CKTag[0]. */
      rc = NIintegrate(ckt, &geq, &ieq, 1.0e-12, q);
      if (rc != 0) return rc;
      b->val += ckt->CKTstate0[q + 1];
      for (i = 0; i < NSIG; ++i) b->D[i] += ckt->CKTag[0] * b->QD[i];
      here->ORBENTINiq[m] = ckt->CKTstate0[q + 1];
    } else {
      ckt->CKTstate0[q + 1] = 0.0;
    }
    pf = port_of(from[kb]);
    pt = to[kb] < 0 ? -1 : port_of(to[kb]);
    /* A charge counts positive at the port where its branch starts and negative where it ends;
       internal nodes have no port entry. */
    if (pf >= 0) port_q[pf] += here->ORBENTINq[m];
    if (pt >= 0) port_q[pt] -= here->ORBENTINq[m];
  }

  /* 4. load */
  for (k = 0; k < 10; ++k) {
    R *b = branch[k];
    double **ra = row_pointers(from[k]), **rb_ = row_pointers(to[k] < 0 ? 8 : to[k]);
    double ieq = b->val;
    int pf = port_of(from[k]), pt = to[k] < 0 ? -1 : port_of(to[k]);
    /* Adds the derivatives to the row of the starting node and subtracts them from the row of the
       end node, so current leaving one enters the other. */
    for (i = 0; i < NSIG; ++i) *ra[i] += b->D[i];
    for (i = 0; i < NSIG; ++i) *rb_[i] -= b->D[i];
    /* Leaves the part of the current that the linearized matrix does not cover: 1 mA at 0.7 V with
       a slope of 0.04 S gives 0.001 - 0.028 = -0.027, so the starting node's right-hand side rises
       by 0.027. */
    for (i = 0; i < NSIG; ++i) ieq -= b->D[i] * volts[i];
    ckt->CKTrhs[node_of(from[k])] -= ieq;
    if (to[k] >= 0) ckt->CKTrhs[node_of(to[k])] += ieq;
    if (pf >= 0) port_i[pf] += here->ORBENTINi[k];
    if (pt >= 0) port_i[pt] -= here->ORBENTINi[k];
  }
  return 0;
}
