/*
 * BRELUX: the equations of the Mextram 504 bipolar transistor with
 * self-heating, evaluated for one instance by BRELUXevaluate.
 *
 * Every quantity is a DoubleRec: its value, its partial derivatives with
 * respect to the eleven signal voltages (e b c s tsh e1 b1 b2 c1 c2 noi) and,
 * for the nineteen branch records only, a charge part with its own
 * derivatives.  The records are file-level statics shared by every model and
 * instance of the library, so one evaluation runs to its end before the next
 * starts.  Model parameters enter as plain numbers; only the node voltages
 * carry derivatives, which follow every value by the chain rule.  Every
 * exponential is the limited exponential explin.
 *
 * The steps, in order: entry and the impact-ionisation constants; device
 * temperature with self-heating; temperature-scaled parameters; branch
 * voltages and their exponentials; epilayer current and quasi-saturation;
 * junction voltages and main current; base currents, extrinsic regions and
 * the variable base resistance; avalanche and dissipated power; charges;
 * the branch currents and charges with the noise correlation; storing the
 * results in the instance, integrating the charges and loading the circuit.
 */
#include <stdio.h>
#include <math.h>

#include "spice.h"
#include "smpdefs.h"
#include "cktdefs.h"
#include "ftedefs.h"
#include "iferrmsg.h"
#include "const.h"

#include "breluxdef.h"

extern FILE *fpDebug;
extern int SpiceDebugMode;

/* The value-with-derivatives record; its eleven derivative slots, and those
   of the charge part, are consecutive doubles in signal order. */
typedef struct sDoubleRec {
  double val;
  double D_e, D_b, D_c, D_s, D_tsh, D_e1, D_b1, D_b2, D_c1, D_c2, D_noi;
  double Qval;
  double QD_e, QD_b, QD_c, QD_s, QD_tsh, QD_e1, QD_b1, QD_b2, QD_c1, QD_c2, QD_noi;
} DoubleRec;

/* These three macros stand ahead of the include of doublerec_ops.h. Keep the count equal to the
   derivative slots of DoubleRec, eleven in the value part and eleven in the charge part, and the
   two names equal to the first slot of each. */
#define DR_NSIG 11
#define DR_FIRST D_e
#define DR_QFIRST QD_e
#include "doublerec_ops.h"

/* The same order as the derivative slots of DoubleRec, from S_E = 0 to S_NOI = 10. The numbers
   index V[] and are passed to dr_volt, so a new signal has to go into the record, this enum and
   DR_NSIG together. */
enum { S_E, S_B, S_C, S_S, S_TSH, S_E1, S_B1, S_B2, S_C1, S_C2, S_NOI };

/* ------------------------------------------------------------------ */
/* Smoothing functions and their scratch records. */

static DoubleRec dxa, eps2, x2;

/* smooth minimum of x and x0 with width a */
static DoubleRec smooth_min_logexp(DoubleRec x, DoubleRec x0, DoubleRec a) {
  /* Both returns are the same function, x − a·ln(1 + exp((x − x0)/a)). The branch keeps the
     exponent at or below zero for positive a, so the exponential cannot grow large. At x = x0
     either form gives x0 − a·ln 2. The width a must not be zero. */
  dxa = dr_div(dr_sub(x, x0), a);
  if (x.val < x0.val) return dr_sub(x, dr_mul(a, dr_ln(dr_addc(dr_explin(dxa), 1.0))));
  return dr_sub(x0, dr_mul(a, dr_ln(dr_addc(dr_explin(dr_neg(dxa)), 1.0))));
}

/* smooth maximum of x and x0 with width a */
static DoubleRec smooth_max_logexp(DoubleRec x, DoubleRec x0, DoubleRec a) {
  /* Mirror image of the smooth minimum, again with the form chosen so that the exponent stays at
     or below zero. At x = x0 the result is x0 + a·ln 2. */
  dxa = dr_div(dr_sub(x, x0), a);
  if (x.val < x0.val) return dr_add(x0, dr_mul(a, dr_ln(dr_addc(dr_explin(dxa), 1.0))));
  return dr_add(x, dr_mul(a, dr_ln(dr_addc(dr_explin(dr_neg(dxa)), 1.0))));
}

/* hyperbolic smooth maximum of x and 0 */
static DoubleRec smooth_max_hyp(DoubleRec x, DoubleRec eps) {
  eps2 = dr_mul(eps, eps);
  x2 = dr_mul(x, x);
  /* For negative x the sum √(x² + eps²) + x would subtract two nearly equal numbers. Multiplying
     by the conjugate gives eps²/(√(x² + eps²) − x), which keeps its precision and stays positive.
     At x = 0 the result is eps/2. Callers pass eps itself, not its square. */
  if (x.val < 0) return dr_mulc(dr_div(eps2, dr_sub(dr_sqrt(dr_add(x2, eps2)), x)), 0.5);
  return dr_mulc(dr_add(dr_sqrt(dr_add(x2, eps2)), x), 0.5);
}

/* ------------------------------------------------------------------ */
/* Model parameters */

#define TREF (mod->BRELUXTREF)
/* These macros read through the static pointer mod, so they are valid only once BRELUXevaluate has
   set it. Short names such as IS, PE or AB are replaced wherever they appear as whole tokens
   below, so they cannot be used for locals. */
#define EXMOD (mod->BRELUXEXMOD)
#define EXPHI (mod->BRELUXEXPHI)
#define EXAVL (mod->BRELUXEXAVL)
#define IS (mod->BRELUXIS)
#define IK (mod->BRELUXIK)
#define VER (mod->BRELUXVER)
#define VEF (mod->BRELUXVEF)
#define BF (mod->BRELUXBF)
#define IBF (mod->BRELUXIBF)
#define MLF (mod->BRELUXMLF)
#define XIBI (mod->BRELUXXIBI)
#define BRI (mod->BRELUXBRI)
#define IBR (mod->BRELUXIBR)
#define VLR (mod->BRELUXVLR)
#define XEXT (mod->BRELUXXEXT)
#define WAVL (mod->BRELUXWAVL)
#define VAVL (mod->BRELUXVAVL)
#define SFH (mod->BRELUXSFH)
#define RE (mod->BRELUXRE)
#define RBC (mod->BRELUXRBC)
#define RBV (mod->BRELUXRBV)
#define RCC (mod->BRELUXRCC)
#define RCV (mod->BRELUXRCV)
#define SCRCV (mod->BRELUXSCRCV)
#define IHC (mod->BRELUXIHC)
#define AXI (mod->BRELUXAXI)
#define CJE (mod->BRELUXCJE)
#define VDE (mod->BRELUXVDE)
#define PE (mod->BRELUXPE)
#define XCJE (mod->BRELUXXCJE)
#define CBEO (mod->BRELUXCBEO)
#define CJC (mod->BRELUXCJC)
#define VDC (mod->BRELUXVDC)
#define PC (mod->BRELUXPC)
#define XP (mod->BRELUXXP)
#define MC (mod->BRELUXMC)
#define XCJC (mod->BRELUXXCJC)
#define CBCO (mod->BRELUXCBCO)
#define MTAU (mod->BRELUXMTAU)
#define TAUE (mod->BRELUXTAUE)
#define TAUB (mod->BRELUXTAUB)
#define TEPI (mod->BRELUXTEPI)
#define TAUR (mod->BRELUXTAUR)
#define DEG (mod->BRELUXDEG)
#define XREC (mod->BRELUXXREC)
#define AQBO (mod->BRELUXAQBO)
#define AE (mod->BRELUXAE)
#define AB (mod->BRELUXAB)
#define AEPI (mod->BRELUXAEPI)
#define AEX (mod->BRELUXAEX)
#define AC (mod->BRELUXAC)
#define DVGBF (mod->BRELUXDVGBF)
#define DVGBR (mod->BRELUXDVGBR)
#define VGB (mod->BRELUXVGB)
#define VGC (mod->BRELUXVGC)
#define VGJ (mod->BRELUXVGJ)
#define DVGTE (mod->BRELUXDVGTE)
#define DAIS (mod->BRELUXDAIS)
#define ISS (mod->BRELUXISS)
#define IKS (mod->BRELUXIKS)
#define CJS (mod->BRELUXCJS)
#define VDS (mod->BRELUXVDS)
#define PS (mod->BRELUXPS)
#define VGS (mod->BRELUXVGS)
#define AS (mod->BRELUXAS)
#define RTH (mod->BRELUXRTH)
#define CTH (mod->BRELUXCTH)
#define ATH (mod->BRELUXATH)
/* Lower case, yet a macro like the others: limit_temperature reads the current model through it.
   The value is in degrees Celsius, since 273.15 is added at its use. */
#define tjmax (mod->BRELUXtjmax)

/* ------------------------------------------------------------------ */
/* The records of the evaluation */

static CKTcircuit *ckt;
static BRELUXinstance *here;
static BRELUXmodel *mod;

/* branches */
static DoubleRec I_c1_c2, I_c2_e1, I_b1_e1, I_b2_e1, I_b1_c1, I_b1_s, I_s_c1, I_b_c1, I_b_s,
    I_b1_b2, I_b2_c2, I_e_e1, I_b_b1, I_c_c1, I_tsh_gnd, I_noi_gnd, I_e1_c2, I_b_e, I_b_c;
static DoubleRec cor_exp_1, cor_exp_2;

/* entry and temperature */
static DoubleRec An, Bn;
static DoubleRec Tki, Vdt, Trk, Tamb, Tk, tN, Vt, Vtr, VtINV, VtrINV, VdtINV;
static DoubleRec UdeT, VDE_T, UdcT, VDC_T, UdsT, VDS_T, CJE_T, CJS_T, CJCscale, CJCscaleINV, CJC_T,
    XP_T, RE_T, RBV_T, RBC_T, RCC_T, RCV_T, BF_T, BRI_T, IS_T, IK_T, IBF_T, IBR_T, VEF_T, VER_T,
    ISS_T, IKS_T, TAUE_T, TAUB_T, TEPI_T, TAUR_T, Tk300, BnT, DEG_T, RTH_Tamb;

/* branch voltages and exponentials */
static DoubleRec Vb2c1, Vb2c2, Vb2e1, Vb1e1, Vb1b2, Vb1c1, Vbc1, Vsc1, Vc1c2, Vee1, Vbb1, Vcc1, Vbe,
    Vbc;
static DoubleRec eVb2c2, eVb2e1, eVb1e1, eVb1c1, eVb1b2, eVbc1, eVsc1, eVbc1VDC, eVb1c1VDC,
    eVb2c2VDC, eVb2c1VDC;

/* epilayer */
static DoubleRec K0, Kw, pW, Ec, Ic1c2, Vqs_th, eps_VDC, Vqs, Iqs, Ic1c2_Iqs, alpha1, alpha, vyi,
    yi, xi_w, gp0, gp0_help, gp02, sqr_arg, p0star, eVb2c2star, B1, B2, Vxi0, Vch, Icap, Icap_IHC,
    pav;

/* junction voltages and main current */
static DoubleRec Vfe, a_VDE, Vje, Vte, Vjunc, bjc, Vfc, Vjc, fI, Vcv, Vtc, If0, f1, n0, f2, nB, q0I,
    termE, termC, q1I, qBI, Ir, If, In;

/* base currents */
static DoubleRec Ibf0, Ib1, Ib1_s, Ib2, Ib3, g1, g2, nBex, pWex, Iex, Isub, Isf, XIex, XIsub, Xg1,
    XnBex, XIMex, XIMsub, Vex_bias, Vex, vdif, VBex, Fex, q0Q, q1Q, qBQ, Rb2, Ib1b2;

/* avalanche and power */
static DoubleRec Iavl, Gem, dEdx0, xd, Weff, Wd, Eav, E0, SHw, Efi, Ew, Em, EmEav_Em, lambda, Gmax,
    Vb2c2star, power;

/* charges */
static DoubleRec Qte, Vje_s, Qte_s, Qtc, Qb0, Qbe, Qbc, a_VDC, Vjcex, Vtexv, Qtex, XVjcex, XVtexv,
    XQtex, a_VDS, Vfs, Vjs, Qts, Qe0, Qe, Qepi0, Qepi, Qex, XQex, Xg2, XpWex, dVteVje, Vb2e1Vfe,
    dVjeVb2e1, dVteVb2e1, dQteVb2e1, dn0Vb2e1, dq1QVb2e1, dQbeVb2e1, dQeVb2e1, Qb1b2;

/* ------------------------------------------------------------------ */
/* Branch contributions */

/* a resistive contribution x·area */
static void add_current(DoubleRec *br, DoubleRec x, double area) {
  int i;
  /* Adds to what the branch already holds, so several contributions can share a branch, and the
     branch must be cleared at the start of an evaluation. The derivatives take the same factor as
     the value. */
  br->val += x.val * area;
  for (i = 0; i < NSIG; i++) DS(*br)[i] += DS(x)[i] * area;
}

/* a reactive contribution: the charge q·area */
static void add_charge(DoubleRec *br, DoubleRec q, double area) {
  int i;
  /* The charge arrives as an ordinary quantity: its value and its D_ derivatives go into the Q
     slots of the branch. Any charge part of q itself is ignored. */
  br->Qval += q.val * area;
  for (i = 0; i < NSIG; i++) QS(*br)[i] += DS(q)[i] * area;
}

/* A temperature, limited below, then above tjmax, then above 600 K. */
static DoubleRec limit_temperature(DoubleRec t) {
  /* A clipped temperature comes back as a constant, so it no longer depends on the tsh voltage and
     the self-heating derivatives vanish there. The lower limit is 173.15 K, or −100 °C. */
  if (t.val < 273.15 - 100) return dr_const(273.15 - 100);
  if (t.val > tjmax + 273.15) return dr_const(tjmax + 273.15);
  if (t.val > 600) return dr_const(600);
  return t;
}

/* The depletion voltage of a junction: VD/(1 − p)·(1 − (1 − Vj/VD)^(1 − p))
   + k·(V − Vj). */
static DoubleRec depletion(DoubleRec VD, double p, DoubleRec Vj, DoubleRec V, DoubleRec k) {
  /* Vj has to stay below VD, or the base of the power is no longer positive; callers ensure this
     by a smooth minimum against a limit below VD. Beyond that limit Vj stops following V and the k
     term continues the curve as a straight line. The exponent p must differ from 1. */
  DoubleRec t = dr_powc(dr_csub(1.0, dr_div(Vj, VD)), 1.0 - p);
  return dr_add(dr_mul(dr_divc(VD, 1.0 - p), dr_csub(1.0, t)), dr_mul(k, dr_sub(V, Vj)));
}

/* n = g/(1 + √(1 + g)) */
static DoubleRec density(DoubleRec g) {
  /* Algebraically this is √(1 + g) − 1, written as a quotient so that a small g does not cancel
     against the 1. For example g = 3 gives 3/3 = 1 and g = 8 gives 8/4 = 2. */
  return dr_div(g, dr_addc(dr_sqrt(dr_addc(g, 1.0)), 1.0));
}

/* ------------------------------------------------------------------ */
/* Storing and loading, written out per branch */

#define SAVE_CURRENT(br)                       \
  here->BRELUXINi_##br = I_##br.val;           \
  here->BRELUXINi_##br##_D_e = I_##br.D_e;     \
  here->BRELUXINi_##br##_D_b = I_##br.D_b;     \
  here->BRELUXINi_##br##_D_c = I_##br.D_c;     \
  here->BRELUXINi_##br##_D_s = I_##br.D_s;     \
  here->BRELUXINi_##br##_D_tsh = I_##br.D_tsh; \
  here->BRELUXINi_##br##_D_e1 = I_##br.D_e1;   \
  here->BRELUXINi_##br##_D_b1 = I_##br.D_b1;   \
  here->BRELUXINi_##br##_D_b2 = I_##br.D_b2;   \
  here->BRELUXINi_##br##_D_c1 = I_##br.D_c1;   \
  here->BRELUXINi_##br##_D_c2 = I_##br.D_c2;   \
  here->BRELUXINi_##br##_D_noi = I_##br.D_noi

/* Like SAVE_CURRENT, this expands to twelve separate statements with the last semicolon left to
   the caller, so it must not be the body of an if without braces. The branch name is pasted into
   both the record name and the instance field names. */
#define SAVE_CHARGE(br)                         \
  here->BRELUXINq_##br = I_##br.Qval;           \
  here->BRELUXINq_##br##_D_e = I_##br.QD_e;     \
  here->BRELUXINq_##br##_D_b = I_##br.QD_b;     \
  here->BRELUXINq_##br##_D_c = I_##br.QD_c;     \
  here->BRELUXINq_##br##_D_s = I_##br.QD_s;     \
  here->BRELUXINq_##br##_D_tsh = I_##br.QD_tsh; \
  here->BRELUXINq_##br##_D_e1 = I_##br.QD_e1;   \
  here->BRELUXINq_##br##_D_b1 = I_##br.QD_b1;   \
  here->BRELUXINq_##br##_D_b2 = I_##br.QD_b2;   \
  here->BRELUXINq_##br##_D_c1 = I_##br.QD_c1;   \
  here->BRELUXINq_##br##_D_c2 = I_##br.QD_c2;   \
  here->BRELUXINq_##br##_D_noi = I_##br.QD_noi

/* At a transient time point: store the charge, integrate it and add its
   current to the branch; otherwise the charge current is zero. */
#define INTEGRATE(br)                                                               \
  if (ckt->CKTmode & MODETRAN) {                                                    \
    _cin = 1.0e-12;                                                                 \
    *(ckt->CKTstate0 + here->BRELUXINSq_##br) = I_##br.Qval;                        \
    if (ckt->CKTmode & MODEINITTRAN) {                                              \
      *(ckt->CKTstate1 + here->BRELUXINSq_##br) = I_##br.Qval;                      \
      *(ckt->CKTstate2 + here->BRELUXINSq_##br) = I_##br.Qval;                      \
    }                                                                               \
    _error = NIintegrate(ckt, &_geq, &_ieq, _cin, here->BRELUXINSq_##br);           \
    if (_error) return _error;                                                      \
    I_##br.val += *(ckt->CKTstate0 + here->BRELUXINScq_##br);                       \
    for (_i = 0; _i < NSIG; _i++) DS(I_##br)[_i] += QS(I_##br)[_i] * ckt->CKTag[0]; \
    here->BRELUXINiq_##br = *(ckt->CKTstate0 + here->BRELUXINScq_##br);             \
  } else {                                                                          \
    *(ckt->CKTstate0 + here->BRELUXINScq_##br) = 0.0;                               \
  }

/* Valid after INTEGRATE has run for the same branch. Outside a transient analysis INTEGRATE has
   set this state entry to zero, so adding it changes nothing. */
#define CHARGE_CURRENT(br) (*(ckt->CKTstate0 + here->BRELUXINScq_##br))

/* One row of a branch: + or − its eleven derivatives. */
#define STAMP_ROW(row, op, br)                   \
  *(here->BRELUXIN##row##Eptr)op I_##br.D_e;     \
  *(here->BRELUXIN##row##Bptr)op I_##br.D_b;     \
  *(here->BRELUXIN##row##Cptr)op I_##br.D_c;     \
  *(here->BRELUXIN##row##Sptr)op I_##br.D_s;     \
  *(here->BRELUXIN##row##TSHptr)op I_##br.D_tsh; \
  *(here->BRELUXIN##row##E1ptr)op I_##br.D_e1;   \
  *(here->BRELUXIN##row##B1ptr)op I_##br.D_b1;   \
  *(here->BRELUXIN##row##B2ptr)op I_##br.D_b2;   \
  *(here->BRELUXIN##row##C1ptr)op I_##br.D_c1;   \
  *(here->BRELUXIN##row##C2ptr)op I_##br.D_c2;   \
  *(here->BRELUXIN##row##NOIptr)op I_##br.D_noi

/* the equivalent current of a branch's companion model */
#define IEQ(br)               \
  _ieq = I_##br.val;          \
  _ieq -= I_##br.D_e * e;     \
  _ieq -= I_##br.D_b * b;     \
  _ieq -= I_##br.D_c * c;     \
  _ieq -= I_##br.D_s * s;     \
  _ieq -= I_##br.D_tsh * tsh; \
  _ieq -= I_##br.D_e1 * e1;   \
  _ieq -= I_##br.D_b1 * b1;   \
  _ieq -= I_##br.D_b2 * b2;   \
  _ieq -= I_##br.D_c1 * c1;   \
  _ieq -= I_##br.D_c2 * c2;   \
  _ieq -= I_##br.D_noi * noi

/* Stamps the branch linearised about the present node voltages: the derivatives go into rows a and
   b_ with opposite signs, and the remainder I − Σ D·V goes to the right-hand side. For a plain
   resistor the remainder is zero, as its current is wholly described by its derivatives. */
#define LOAD(a, b_, br)                         \
  STAMP_ROW(a, +=, br);                         \
  STAMP_ROW(b_, -=, br);                        \
  IEQ(br);                                      \
  ckt->CKTrhs[here->BRELUXIN##a##Node] -= _ieq; \
  ckt->CKTrhs[here->BRELUXIN##b_##Node] += _ieq

/* The ground row receives the derivatives, but no right-hand side entry is written for it. */
#define LOAD_GND(a, br)   \
  STAMP_ROW(a, +=, br);   \
  STAMP_ROW(gnd, -=, br); \
  IEQ(br);                \
  ckt->CKTrhs[here->BRELUXIN##a##Node] -= _ieq

/* ------------------------------------------------------------------ */

int BRELUXevaluate(int FirstModOfDev, double e, double b, double c, double s, double tsh, double e1,
                   double b1, double b2, double c1, double c2, double noi, CKTcircuit *cktin,
                   BRELUXinstance *herein, int hboff) {
  /* INTEGRATE and IEQ use these locals by name, and IEQ also uses the parameters e to noi, so
     renaming any of them breaks the macros. The _geq and _ieq returned by NIintegrate are not
     used: the derivatives come from the charge slots and IEQ computes _ieq afresh. */
  double _ieq, _geq, _cin;
  int _error, _i;
  double type, area;
  DoubleRec V[NSIG];

  /* Entry */
  ckt = cktin;
  here = herein;
  /* Has to precede the first use of a parameter macro or of limit_temperature. */
  mod = here->BRELUXmodPtr;
  /* The terminal totals are built up below with += and −=, so they start from zero on every call. */
  here->BRELUXINic = 0.0;
  here->BRELUXINib = 0.0;
  here->BRELUXINie = 0.0;
  here->BRELUXINis = 0.0;
  here->BRELUXINitsh = 0.0;
  here->BRELUXINqc = 0.0;
  here->BRELUXINqb = 0.0;
  here->BRELUXINqe = 0.0;
  here->BRELUXINqs = 0.0;
  here->BRELUXINqtsh = 0.0;
  /* The branch records are statics and still hold the previous evaluation. Without this clearing,
     add_current and add_charge would pile this instance on top of the last one. */
  I_c1_c2 = I_c2_e1 = I_b1_e1 = I_b2_e1 = I_b1_c1 = I_b1_s = I_s_c1 = I_b_c1 = I_b_s = dr_zero();
  I_b1_b2 = I_b2_c2 = I_e_e1 = I_b_b1 = I_c_c1 = I_tsh_gnd = I_noi_gnd = I_e1_c2 = dr_zero();
  I_b_e = I_b_c = dr_zero();

  /* The impact-ionisation constants belong to the model of the instance
     evaluated now: they are set on every evaluation, so an instance never
     works with the constants of another model evaluated before it (in
     whatever order the instances come). */
  (void)FirstModOfDev;
  if (mod->BRELUXTYPE == 1) {
    An = dr_const(7.03e7);
    Bn = dr_const(1.23e8);
  } else {
    An = dr_const(1.58e8);
    Bn = dr_const(2.04e8);
  }

  type = (double)mod->BRELUXTYPE;
  area = here->BRELUXINarea;
  /* The index passed with each voltage names the derivative slot that belongs to it. A wrong index
     would put conductances into the wrong matrix columns while the values still looked right. */
  V[S_E] = dr_volt(e, S_E);
  V[S_B] = dr_volt(b, S_B);
  V[S_C] = dr_volt(c, S_C);
  V[S_S] = dr_volt(s, S_S);
  V[S_TSH] = dr_volt(tsh, S_TSH);
  V[S_E1] = dr_volt(e1, S_E1);
  V[S_B1] = dr_volt(b1, S_B1);
  V[S_B2] = dr_volt(b2, S_B2);
  V[S_C1] = dr_volt(c1, S_C1);
  V[S_C2] = dr_volt(c2, S_C2);
  V[S_NOI] = dr_volt(noi, S_NOI);

  /* Device temperature with self-heating: V(tsh) is the rise in kelvin. */
  Tki = V[S_TSH];
  /* A negative rise, which can occur during iteration, is compressed logarithmically: V(tsh) = −9
     becomes −1. The argument 1 − V exceeds 1 here, so the logarithm is defined, and the two cases
     meet at zero. */
  if (Tki.val < 0) Tki = dr_neg(dr_log10(dr_csub(1.0, V[S_TSH])));
  /* Soft ceiling of 200 K on the rise: an input of exactly 200 gives 200 − 10·ln 2 ≈ 193.1, while
     small rises pass almost unchanged. */
  Vdt = smooth_min_logexp(Tki, dr_const(200), dr_const(10));
  Trk = dr_const(TREF + 273.15);
  Tamb = limit_temperature(dr_const(here->BRELUXINtemp + 273.15 + here->BRELUXINDTA));
  Tk = limit_temperature(dr_add(Tamb, Vdt));
  tN = dr_div(Tk, Trk);
  /* The factor is Boltzmann's constant over the elementary charge in volts per kelvin, so Vt is
     about 0.02585 V at 300 K. */
  Vt = dr_mulc(Tk, 8.6171e-05);
  Vtr = dr_mulc(Trk, 8.6171e-05);
  VtINV = dr_cdiv(1.0, Vt);
  VtrINV = dr_cdiv(1.0, Vtr);
  /* Zero at the reference temperature, where the exponential factors below become 1 and tN is 1 as
     well, so the scaled currents and gains equal the model parameters. Above it the difference is
     negative, so a factor such as exp(−VGB·VdtINV) grows with heat. */
  VdtINV = dr_sub(VtINV, VtrINV);

  /* Temperature-scaled parameters */
  UdeT = dr_add(dr_add(dr_mulc(dr_mul(Vt, dr_ln(tN)), -3.0), dr_mulc(tN, VDE)),
                dr_mulc(dr_csub(1.0, tN), VGB));
  /* UdeT falls as the device heats and could reach zero or below. The soft floor of 0.05 V keeps
     VDE_T positive, as the divisions and powers that use it require; VDC_T and VDS_T are treated
     alike. */
  VDE_T = smooth_max_logexp(UdeT, dr_const(0.05), Vt);
  UdcT = dr_add(dr_add(dr_mulc(dr_mul(Vt, dr_ln(tN)), -3.0), dr_mulc(tN, VDC)),
                dr_mulc(dr_csub(1.0, tN), VGC));
  VDC_T = smooth_max_logexp(UdcT, dr_const(0.05), Vt);
  UdsT = dr_add(dr_add(dr_mulc(dr_mul(Vt, dr_ln(tN)), -3.0), dr_mulc(tN, VDS)),
                dr_mulc(dr_csub(1.0, tN), VGS));
  VDS_T = smooth_max_logexp(UdsT, dr_const(0.05), Vt);
  CJE_T = dr_mulc(dr_powc(dr_cdiv(VDE, VDE_T), PE), CJE);
  CJS_T = dr_mulc(dr_powc(dr_cdiv(VDS, VDS_T), PS), CJS);
  /* Only the share 1 − XP of the collector capacitance varies with temperature. XP_T is divided by
     the same scale that multiplies CJC_T, so the product CJC_T·XP_T stays at CJC·XP. */
  CJCscale = dr_addc(dr_mulc(dr_powc(dr_cdiv(VDC, VDC_T), PC), 1.0 - XP), XP);
  CJCscaleINV = dr_cdiv(1.0, CJCscale);
  CJC_T = dr_mulc(CJCscale, CJC);
  XP_T = dr_mulc(CJCscaleINV, XP);
  RE_T = dr_mulc(dr_powc(tN, AE), RE);
  RBV_T = dr_mulc(dr_powc(tN, AB - AQBO), RBV);
  RBC_T = dr_mulc(dr_powc(tN, AEX), RBC);
  RCC_T = dr_mulc(dr_powc(tN, AC), RCC);
  RCV_T = dr_mulc(dr_powc(tN, AEPI), RCV);
  BF_T = dr_mulc(dr_mul(dr_powc(tN, AE - AB - AQBO), dr_explin(dr_mulc(VdtINV, -DVGBF))), BF);
  BRI_T = dr_mulc(dr_explin(dr_mulc(VdtINV, -DVGBR)), BRI);
  IS_T = dr_mulc(dr_mul(dr_powc(tN, 4.0 - AB - AQBO + DAIS), dr_explin(dr_mulc(VdtINV, -VGB))), IS);
  IK_T = dr_mulc(dr_powc(tN, 1.0 - AB), IK);
  IBF_T = dr_mulc(
      dr_mul(dr_powc(tN, 6.0 - 2.0 * MLF), dr_explin(dr_divc(dr_mulc(VdtINV, -VGJ), MLF))), IBF);
  IBR_T = dr_mulc(dr_mul(dr_mul(tN, tN), dr_explin(dr_divc(dr_mulc(VdtINV, -VGC), 2.0))), IBR);
  VEF_T = dr_mulc(dr_mul(dr_powc(tN, AQBO), CJCscaleINV), VEF);
  VER_T = dr_mulc(dr_mul(dr_powc(tN, AQBO), dr_powc(dr_cdiv(VDE, VDE_T), -PE)), VER);
  ISS_T = dr_mulc(dr_mul(dr_powc(tN, 4.0 - AS), dr_explin(dr_mulc(VdtINV, -VGS))), ISS);
  /* A zero ISS makes ISS_T zero, and the ratio ISS/ISS_T would then divide by zero, so the knee
     current falls back to its plain power law. */
  if (ISS_T.val > 0)
    IKS_T = dr_mul(dr_mulc(dr_mulc(dr_powc(tN, 1.0 - AS), IKS), 1.0 / IS),
                   dr_mul(IS_T, dr_cdiv(ISS, ISS_T)));
  else
    IKS_T = dr_mulc(dr_powc(tN, 1.0 - AS), IKS);
  TAUE_T = dr_mulc(dr_mul(dr_powc(tN, AB - 2.0), dr_explin(dr_mulc(VdtINV, -DVGTE))), TAUE);
  TAUB_T = dr_mulc(dr_powc(tN, AQBO + AB - 1.0), TAUB);
  TEPI_T = dr_mulc(dr_powc(tN, AEPI - 1.0), TEPI);
  /* TAUR follows the temperature change of the sum TAUB + TEPI, and equals the model value at the
     reference temperature. The unscaled sum is a divisor here. */
  TAUR_T = dr_divc(dr_mulc(dr_add(TAUB_T, TEPI_T), TAUR), TAUB + TEPI);
  Tk300 = dr_addc(Tk, -300.0);
  /* Quadratic correction about 300 K: at 300 K BnT equals Bn, at 400 K the factor is 1 + 0.072 −
     0.016 = 1.056. */
  BnT = dr_mul(
      Bn, dr_sub(dr_addc(dr_mulc(Tk300, 0.00072), 1.0), dr_mulc(dr_mul(Tk300, Tk300), 1.6e-06)));
  DEG_T = dr_mulc(dr_powc(tN, AQBO), DEG);
  /* The exponent acts on the ambient temperature, not on Tk, so the thermal resistance carries no
     derivatives. The same threshold decides below whether the thermal network is used at all. */
  if (RTH > 1e-06)
    RTH_Tamb = dr_mulc(dr_powc(dr_div(Tamb, Trk), ATH), RTH);
  else
    RTH_Tamb = dr_const(1e-06);

  /* Branch voltages, in the polarity of an npn device */
  Vb2c1 = dr_mulc(dr_sub(V[S_B2], V[S_C1]), type);
  /* The factor type is applied here and once more when the transistor currents and charges are
     added to their branches. With type −1 the two signs cancel in the derivatives, so conductances
     keep the sign they have for an npn device. */
  Vb2c2 = dr_mulc(dr_sub(V[S_B2], V[S_C2]), type);
  Vb2e1 = dr_mulc(dr_sub(V[S_B2], V[S_E1]), type);
  Vb1e1 = dr_mulc(dr_sub(V[S_B1], V[S_E1]), type);
  Vb1b2 = dr_mulc(dr_sub(V[S_B1], V[S_B2]), type);
  Vb1c1 = dr_mulc(dr_sub(V[S_B1], V[S_C1]), type);
  Vbc1 = dr_mulc(dr_sub(V[S_B], V[S_C1]), type);
  Vsc1 = dr_mulc(dr_sub(V[S_S], V[S_C1]), type);
  Vc1c2 = dr_mulc(dr_sub(V[S_C1], V[S_C2]), type);
  Vee1 = dr_mulc(dr_sub(V[S_E], V[S_E1]), type);
  Vbb1 = dr_mulc(dr_sub(V[S_B], V[S_B1]), type);
  Vcc1 = dr_mulc(dr_sub(V[S_C], V[S_C1]), type);
  Vbe = dr_mulc(dr_sub(V[S_B], V[S_E]), type);
  Vbc = dr_mulc(dr_sub(V[S_B], V[S_C]), type);

  eVb2c2 = dr_explin(dr_mul(Vb2c2, VtINV));
  eVb2e1 = dr_explin(dr_mul(Vb2e1, VtINV));
  eVb1e1 = dr_explin(dr_mul(Vb1e1, VtINV));
  eVb1c1 = dr_explin(dr_mul(Vb1c1, VtINV));
  eVb1b2 = dr_explin(dr_mul(Vb1b2, VtINV));
  eVbc1 = dr_explin(dr_mul(Vbc1, VtINV));
  eVsc1 = dr_explin(dr_mul(Vsc1, VtINV));
  eVbc1VDC = dr_explin(dr_mul(dr_sub(Vbc1, VDC_T), VtINV));
  eVb1c1VDC = dr_explin(dr_mul(dr_sub(Vb1c1, VDC_T), VtINV));
  eVb2c2VDC = dr_explin(dr_mul(dr_sub(Vb2c2, VDC_T), VtINV));
  eVb2c1VDC = dr_explin(dr_mul(dr_sub(Vb2c1, VDC_T), VtINV));

  /* Epilayer current and quasi-saturation */
  K0 = dr_sqrt(dr_addc(dr_mulc(eVb2c2VDC, 4.0), 1.0));
  Kw = dr_sqrt(dr_addc(dr_mulc(eVb2c1VDC, 4.0), 1.0));
  /* pW is the non-negative root of p·(p + 1) = eVb2c1VDC, written without the difference Kw − 1.
     For example an exponential of 2 gives Kw = 3 and pW = 4/4 = 1. */
  pW = dr_div(dr_mulc(eVb2c1VDC, 2.0), dr_addc(Kw, 1.0));
  if (pW.val < 1.0e-40) pW = dr_zero();
  /* A voltage that vanishes when Vb2c2 equals Vb2c1, because K0 and Kw are then equal. Together
     with the ohmic drop Vc1c2 it drives the epilayer current, whose sign selects the branch below. */
  Ec = dr_mul(Vt, dr_sub(dr_sub(K0, Kw), dr_ln(dr_div(dr_addc(K0, 1.0), dr_addc(Kw, 1.0)))));
  Ic1c2 = dr_div(dr_add(Ec, Vc1c2), RCV_T);
  if (Ic1c2.val > 0) {
    Vqs_th = dr_sub(
        dr_add(VDC_T,
               dr_mulc(dr_mul(Vt, dr_ln(dr_addc(dr_mul(dr_mul(dr_mulc(Ic1c2, 0.5), RCV_T), VtINV),
                                                1.0))),
                       2.0)),
        Vb2c1);
    eps_VDC = dr_mulc(VDC_T, 0.2);
    /* Smoothing keeps Vqs positive even when the threshold voltage is negative, so Iqs below can
       be used as a divisor. At Vqs_th = 0 it is 0.1·VDC_T. */
    Vqs = smooth_max_hyp(Vqs_th, eps_VDC);
    /* Moves between two resistances: close to Vqs/RCV_T for small Vqs and towards Vqs/SCRCV for
       large Vqs. */
    Iqs = dr_div(dr_mul(Vqs, dr_addc(Vqs, IHC * SCRCV)),
                 dr_mulc(dr_add(Vqs, dr_mulc(RCV_T, IHC)), SCRCV));
    Ic1c2_Iqs = dr_div(Ic1c2, Iqs);
    alpha1 = smooth_max_logexp(Ic1c2_Iqs, dr_const(1.0), dr_const(AXI));
    /* The divisor is the value the smooth maximum takes at zero current, so alpha starts at 1
       there and grows once Ic1c2 passes Iqs. */
    alpha = dr_divc(alpha1, 1.0 + AXI * log(1.0 + explin(-1.0 / AXI)));
    vyi = dr_divc(Vqs, IHC * SCRCV);
    /* With alpha = 1 the root is 1 + 2·vyi, so yi is exactly 1 whatever vyi is. A larger alpha
       lowers yi. */
    yi = dr_div(
        dr_addc(dr_sqrt(dr_addc(dr_mul(dr_mulc(alpha, 4.0), dr_mul(vyi, dr_addc(vyi, 1.0))), 1.0)),
                1.0),
        dr_mul(dr_mulc(alpha, 2.0), dr_addc(vyi, 1.0)));
    /* At yi = 1 this is pW/(pW + 1); as yi falls towards zero, xi_w rises towards 1. */
    xi_w = dr_csub(1.0, dr_div(yi, dr_addc(dr_mul(pW, yi), 1.0)));
    gp0 = dr_mul(dr_mul(dr_mul(dr_mulc(Ic1c2, 0.5), RCV_T), xi_w), VtINV);
    gp0_help = dr_add(dr_mulc(gp0, 2.0), dr_mul(pW, dr_addc(dr_add(pW, gp0), 1.0)));
    /* p0star is gp02 + √(gp02² + gp0_help), the positive root of a quadratic. For gp0 below 1,
       gp02 is negative and the sum would cancel, so the equivalent quotient is used. Check with
       gp0 = 0 and pW = 1: gp0_help = 2, the root is 1.5, and 2/(1.5 + 0.5) = 1, which is pW. */
    gp02 = dr_mulc(dr_addc(gp0, -1.0), 0.5);
    sqr_arg = dr_add(dr_mul(gp02, gp02), gp0_help);
    if (gp0.val >= 1)
      p0star = dr_add(dr_sqrt(sqr_arg), gp02);
    else
      p0star = dr_div(gp0_help, dr_sub(dr_sqrt(sqr_arg), gp02));
    if (p0star.val < 1.0e-40) p0star = dr_zero();
    /* Inverts the relation p·(p + 1) = exp((V − VDC_T)/Vt), giving the exponential of an effective
       base-collector voltage. From here on the main current uses this instead of eVb2c2. */
    eVb2c2star = dr_mul(dr_mul(p0star, dr_addc(p0star, 1.0)), dr_explin(dr_mul(VDC_T, VtINV)));
    B1 = dr_mulc(dr_addc(Ic1c2, -IHC), 0.5 * SCRCV);
    B2 = dr_mul(dr_mulc(RCV_T, SCRCV * IHC), Ic1c2);
    /* Positive root of V² − 2·B1·V − B2 = 0. For small currents B1 is negative and the result
       tends to RCV_T·Ic1c2, the ohmic drop, so it joins the reverse branch, which uses Vc1c2
       directly. */
    Vxi0 = dr_add(B1, dr_sqrt(dr_add(dr_mul(B1, B1), B2)));
    /* Rises from 0.1·VDC_T at zero current, the constant of the reverse branch, and stays below
       2.1·VDC_T. */
    Vch = dr_mul(VDC_T, dr_addc(dr_mulc(dr_div(Ic1c2, dr_add(Ic1c2, Iqs)), 2.0), 0.1));
    /* Icap saturates below IHC, and Icap_IHC is 1 − Icap/IHC in closed form. At Ic1c2 = IHC they
       are IHC/2 and 0.5; at zero current Icap_IHC is 1, as in the reverse branch. */
    Icap = dr_div(dr_mulc(Ic1c2, IHC), dr_addc(Ic1c2, IHC));
    Icap_IHC = dr_cdiv(IHC, dr_addc(Ic1c2, IHC));
  } else {
    p0star = dr_div(dr_mulc(eVb2c2VDC, 2.0), dr_addc(K0, 1.0));
    eVb2c2star = eVb2c2;
    /* Vb2c2 − Vb2c1 is Vc1c2, so the quotient in the else case becomes 0/0 when both voltage terms
       vanish. Close to that point xi_w is taken from the mean of p0star and pW instead. */
    if (fabs(Vc1c2.val) < 1.0e-5 * Vt.val || fabs(Ec.val) < 1.0e-40 * Vt.val * (K0.val + Kw.val)) {
      pav = dr_mulc(dr_add(p0star, pW), 0.5);
      xi_w = dr_div(pav, dr_addc(pav, 1.0));
    } else {
      xi_w = dr_div(Ec, dr_sub(dr_add(Ec, Vb2c2), Vb2c1));
    }
    Vxi0 = Vc1c2;
    Vch = dr_mulc(VDC_T, 0.1);
    Icap = Ic1c2;
    Icap_IHC = dr_csub(1.0, dr_divc(Icap, IHC));
  }

  /* Junction voltages and main current */
  Vfe = dr_mulc(VDE_T, 1.0 - pow(3.0, -1.0 / PE));
  a_VDE = dr_mulc(VDE_T, 0.1);
  Vje = smooth_min_logexp(Vb2e1, Vfe, a_VDE);
  Vte = depletion(VDE_T, PE, Vje, Vb2e1, dr_const(3.0));
  Vjunc = dr_add(Vb2c1, Vxi0);
  /* Plays the part of the 3 on the collector side: Vfc is the voltage where the slope of the
     depletion curve equals bjc. With XP_T = 0 it is 2. XP_T must stay different from 1. */
  bjc = dr_div(dr_csub(2.0, XP_T), dr_csub(1.0, XP_T));
  Vfc = dr_mul(VDC_T, dr_csub(1.0, dr_powc(bjc, -1.0 / PC)));
  Vjc = smooth_min_logexp(Vjunc, Vfc, Vch);
  fI = dr_powc(Icap_IHC, MC);
  /* The form of depletion(), written out because the current factor fI multiplies the power term
     and the slope. At zero collector current fI is 1 and the two agree. */
  Vcv =
      dr_add(dr_mul(dr_divc(VDC_T, 1.0 - PC),
                    dr_csub(1.0, dr_mul(fI, dr_powc(dr_csub(1.0, dr_div(Vjc, VDC_T)), 1.0 - PC)))),
             dr_mul(dr_mul(fI, bjc), dr_sub(Vjunc, Vjc)));
  /* The variable share follows the current-dependent junction voltage through Vcv, while the
     constant share XP_T follows Vb2c1 directly. */
  Vtc = dr_add(dr_mul(dr_csub(1.0, XP_T), Vcv), dr_mul(XP_T, Vb2c1));
  If0 = dr_div(dr_mulc(IS_T, 4.0), IK_T);
  f1 = dr_mul(If0, eVb2e1);
  n0 = density(f1);
  f2 = dr_mul(If0, eVb2c2star);
  nB = density(f2);
  /* The exponential form divides by exp(DEG_T/Vt) − 1, which is zero for DEG = 0. The linear form
     is its limit as DEG goes to zero. */
  if (DEG == 0) {
    q0I = dr_add(dr_addc(dr_div(Vte, VER_T), 1.0), dr_div(Vtc, VEF_T));
  } else {
    termE = dr_mul(dr_mul(dr_addc(dr_div(Vte, VER_T), 1.0), DEG_T), VtINV);
    termC = dr_mul(dr_mul(dr_neg(dr_div(Vtc, VEF_T)), DEG_T), VtINV);
    q0I = dr_div(dr_sub(dr_explin(termE), dr_explin(termC)),
                 dr_addc(dr_explin(dr_mul(DEG_T, VtINV)), -1.0));
  }
  /* Keeps the divisor of the main current positive when strong reverse bias drives q0I to zero or
     below; q0I = 0 gives 0.05. */
  q1I = smooth_max_hyp(q0I, dr_const(0.1));
  qBI = dr_mul(q1I, dr_addc(dr_mulc(dr_add(n0, nB), 0.5), 1.0));
  Ir = dr_mul(IS_T, eVb2c2star);
  If = dr_mul(IS_T, eVb2e1);
  In = dr_div(dr_sub(If, Ir), qBI);

  /* Base currents, extrinsic regions and the variable base resistance */
  Ibf0 = dr_div(IS_T, BF_T);
  if (XREC == 0) {
    Ib1 = dr_mul(dr_mulc(Ibf0, 1.0 - XIBI), dr_addc(eVb2e1, -1.0));
  } else {
    Ib1 = dr_mul(dr_mulc(Ibf0, 1.0 - XIBI),
                 dr_add(dr_mulc(dr_addc(eVb2e1, -1.0), 1.0 - XREC),
                        dr_mul(dr_mulc(dr_addc(dr_add(eVb2e1, eVb2c2star), -2.0), XREC),
                               dr_addc(dr_div(Vtc, VEF_T), 1.0))));
  }
  Ib1_s = dr_mul(dr_mulc(Ibf0, XIBI), dr_addc(eVb1e1, -1.0));
  Ib2 = dr_mul(IBF_T, dr_addc(dr_explin(dr_divc(dr_mul(Vb2e1, VtINV), MLF)), -1.0));
  /* Zero at Vb1c1 = 0. The first exponential in the divisor takes over once Vb1c1 passes VLR and
     halves the exponential slope of the current. */
  Ib3 = dr_div(
      dr_mul(IBR_T, dr_addc(eVb1c1, -1.0)),
      dr_add(dr_explin(dr_mulc(dr_mul(Vb1c1, VtINV), 0.5)), dr_explin(dr_mulc(VtINV, 0.5 * VLR))));
  g1 = dr_mul(If0, eVb1c1);
  g2 = dr_mulc(eVb1c1VDC, 4.0);
  nBex = density(g1);
  pWex = density(g2);
  /* For low injection nBex is about g1/2, which reduces this to IS_T·(exp(Vb1c1/Vt) − 1)/BRI_T. At
     high injection the square root in density() halves the slope. */
  Iex = dr_div(dr_sub(dr_mul(dr_mulc(IK_T, 0.5), nBex), IS_T), BRI_T);
  Isub = dr_div(
      dr_mul(dr_mulc(ISS_T, 2.0), dr_addc(eVb1c1, -1.0)),
      dr_addc(dr_sqrt(dr_addc(dr_mul(dr_mulc(dr_div(IS_T, IKS_T), 4.0), eVb1c1), 1.0)), 1.0));
  Isf = dr_mul(ISS_T, dr_addc(eVsc1, -1.0));
  XIex = dr_zero();
  XIsub = dr_zero();
  /* Moves the share XEXT of the extrinsic currents from the inner node b1 to the outer node b. The
     records computed only here, among them Fex and XnBex, are read again under the same condition
     when the outer charge is formed. */
  if (EXMOD == 1) {
    Iex = dr_mulc(Iex, 1.0 - XEXT);
    Isub = dr_mulc(Isub, 1.0 - XEXT);
    Xg1 = dr_mul(If0, eVbc1);
    XnBex = density(Xg1);
    XIMex = dr_div(dr_mulc(dr_sub(dr_mul(dr_mulc(IK_T, 0.5), XnBex), IS_T), XEXT), BRI_T);
    XIMsub = dr_div(
        dr_mul(dr_mulc(ISS_T, 2.0 * XEXT), dr_addc(eVbc1, -1.0)),
        dr_addc(dr_sqrt(dr_addc(dr_mul(dr_mulc(dr_div(IS_T, IKS_T), 4.0), eVbc1), 1.0)), 1.0));
    Vex_bias = dr_mul(dr_mulc(dr_add(dr_div(IS_T, BRI_T), ISS_T), XEXT), RCC_T);
    /* With no bias across the collector resistance of the outer region (XEXT
       or RCC zero) Vex has no finite value; Fex then takes its limit 1 for a
       vanishing bias, so that the outer region's currents and charge stay
       finite: zero for XEXT zero, undebiased for RCC zero. */
    if (Vex_bias.val > 0) {
      Vex = dr_mul(Vt, dr_csub(2.0, dr_ln(dr_mul(Vex_bias, VtINV))));
      vdif = dr_sub(Vbc1, Vex);
      VBex = smooth_max_hyp(vdif, dr_const(0.11));
      /* Reduces the outer currents by the drop across the collector resistance. In deep reverse
         bias XIMex + XIMsub tends to −Vex_bias/RCC_T, the two terms cancel and Fex tends to 1.
         VBex is positive through the smoothing. */
      Fex = dr_div(VBex, dr_add(dr_add(Vex_bias, dr_mul(dr_add(XIMex, XIMsub), RCC_T)), VBex));
    } else {
      Fex = dr_const(1.0);
    }
    XIex = dr_mul(Fex, XIMex);
    XIsub = dr_mul(Fex, XIMsub);
  }
  q0Q = dr_add(dr_addc(dr_div(Vte, VER_T), 1.0), dr_div(Vtc, VEF_T));
  q1Q = smooth_max_hyp(q0Q, dr_const(0.1));
  qBQ = dr_mul(q1Q, dr_addc(dr_mulc(dr_add(n0, nB), 0.5), 1.0));
  Rb2 = dr_div(dr_mulc(RBV_T, 3.0), qBQ);
  /* For small Vb1b2 the numerator tends to 3·Vb1b2, and with the 3 in Rb2 the current becomes
     Vb1b2·qBQ/RBV_T. Larger forward drops add the exponential term. */
  Ib1b2 = dr_div(dr_add(dr_mul(dr_mulc(Vt, 2.0), dr_addc(eVb1b2, -1.0)), Vb1b2), Rb2);

  /* Avalanche current */
  Iavl = dr_zero();
  Gem = dr_zero();
  /* The condition keeps VDC_T − Vb2c1 positive for the square root below and Ic1c2 non-zero for
     the division in Gmax. Otherwise both records keep their zero, and Gem is still read by the
     noise terms. */
  if (Ic1c2.val > 0 && Vb2c1.val < VDC_T.val) {
    dEdx0 = dr_const(2.0 * VAVL / (WAVL * WAVL));
    sqr_arg = dr_div(dr_sub(VDC_T, Vb2c1), Icap_IHC);
    xd = dr_sqrt(dr_div(dr_mulc(sqr_arg, 2.0), dEdx0));
    if (EXAVL == 0) {
      Weff = dr_const(WAVL);
    } else {
      /* Narrows the layer by (1 − xi_w/2)²: xi_w = 0.5 leaves 0.5625·WAVL. */
      Weff =
          dr_mulc(dr_mul(dr_csub(1.0, dr_mulc(xi_w, 0.5)), dr_csub(1.0, dr_mulc(xi_w, 0.5))), WAVL);
    }
    /* A smooth minimum of xd and Weff, smaller than either; with both equal it gives 0.707 times
       their value. */
    Wd = dr_div(dr_mul(xd, Weff), dr_sqrt(dr_add(dr_mul(xd, xd), dr_mul(Weff, Weff))));
    Eav = dr_div(dr_sub(VDC_T, Vb2c1), Wd);
    E0 = dr_add(Eav, dr_mul(dr_mul(dr_mulc(Wd, 0.5), dEdx0), Icap_IHC));
    if (EXAVL == 0) {
      Em = E0;
    } else {
      SHw = dr_addc(dr_mulc(dr_addc(dr_mulc(xi_w, 2.0), 1.0), 2.0 * SFH), 1.0);
      Efi = dr_const((1.0 + SFH) / (1.0 + 2.0 * SFH));
      Ew = dr_sub(Eav, dr_mul(dr_mul(dr_mulc(Wd, 0.5), dEdx0),
                              dr_sub(Efi, dr_div(Ic1c2, dr_mulc(SHw, IHC)))));
      sqr_arg = dr_add(dr_mul(dr_sub(Ew, E0), dr_sub(Ew, E0)),
                       dr_divc(dr_mul(dr_mulc(dr_mul(Eav, Eav), 0.1), Icap), IHC));
      /* Smooth maximum of the fields Ew and E0. The extra term under the root scales with Icap, so
         at low current the result approaches the larger one itself. */
      Em = dr_mulc(dr_add(dr_add(Ew, E0), dr_sqrt(sqr_arg)), 0.5);
    }
    EmEav_Em = dr_div(dr_sub(Em, Eav), Em);
    /* lambda divides by (Em − Eav)/Em and grows without bound for a nearly uniform field. Within
       1e-7 of zero the difference of exponentials is replaced by its limit An·Weff·exp(−BnT/Em). */
    if ((EmEav_Em.val >= 0) ? (EmEav_Em.val > 1e-7) : (EmEav_Em.val < -1e-7)) {
      lambda = dr_div(dr_mulc(Wd, 0.5), EmEav_Em);
      Gem = dr_mul(
          dr_mul(dr_mul(dr_div(An, BnT), Em), lambda),
          dr_sub(dr_explin(dr_neg(dr_div(BnT, Em))),
                 dr_explin(dr_neg(dr_mul(dr_div(BnT, Em), dr_addc(dr_div(Weff, lambda), 1.0))))));
    } else {
      Gem = dr_mul(dr_mul(An, Weff), dr_explin(dr_neg(dr_div(BnT, Em))));
    }
    Gmax = dr_add(dr_add(dr_div(Vt, dr_mul(Ic1c2, dr_add(RBC_T, Rb2))), dr_div(qBI, BF_T)),
                  dr_div(RE_T, dr_add(RBC_T, Rb2)));
    /* For small Gem this is about Ic1c2·Gem. For large Gem it tends to Ic1c2·Gmax/(1 + Gmax), so
       the avalanche current stays below the epilayer current. */
    Iavl = dr_div(dr_mul(dr_mul(Ic1c2, Gem), Gmax), dr_add(dr_add(dr_mul(Gem, Gmax), Gem), Gmax));
  }

  /* Dissipated power */
  if (eVb2c2star.val > 0)
    Vb2c2star = dr_mul(Vt, dr_ln(eVb2c2star));
  else
    Vb2c2star = Vb2c2;
  power = dr_mul(In, dr_sub(Vb2e1, Vb2c2star));
  power = dr_add(power, dr_mul(Ic1c2, dr_sub(Vb2c2star, Vb2c1)));
  power = dr_sub(power, dr_mul(Iavl, Vb2c2star));
  power = dr_add(power, dr_mul(Ib1b2, Vb1b2));
  power = dr_add(power, dr_mul(dr_add(Ib1, Ib2), Vb2e1));
  power = dr_add(power, dr_mul(Ib1_s, Vb1e1));
  power = dr_add(power, dr_mul(dr_add(dr_add(Iex, Isub), Ib3), Vb1c1));
  power = dr_add(power, dr_mul(dr_add(XIex, XIsub), Vbc1));
  /* Isub was counted above with Vb1c1; subtracting Isub·Vsc1 leaves Isub times the drop from b1 to
     the substrate. XIsub is completed in the same way from b, while Isf enters with a plus sign. */
  power = dr_sub(power, dr_mul(dr_sub(dr_add(XIsub, Isub), Isf), Vsc1));
  if (RE_T.val > 1e-6) power = dr_add(power, dr_div(dr_mul(Vee1, Vee1), RE_T));
  if (RCC_T.val > 1e-6) power = dr_add(power, dr_div(dr_mul(Vcc1, Vcc1), RCC_T));
  if (RBC_T.val > 1e-6) power = dr_add(power, dr_div(dr_mul(Vbb1, Vbb1), RBC_T));

  /* Depletion charges and base charges */
  Qte = dr_mulc(dr_mul(CJE_T, Vte), 1.0 - XCJE);
  Vje_s = smooth_min_logexp(Vb1e1, Vfe, a_VDE);
  Qte_s = dr_mulc(dr_mul(CJE_T, depletion(VDE_T, PE, Vje_s, Vb1e1, dr_const(3.0))), XCJE);
  Qtc = dr_mulc(dr_mul(CJC_T, Vtc), XCJC);
  Qb0 = dr_mul(TAUB_T, IK_T);
  Qbe = dr_mul(dr_mul(dr_mulc(Qb0, 0.5), n0), q1Q);
  Qbc = dr_mul(dr_mul(dr_mulc(Qb0, 0.5), nB), q1Q);
  a_VDC = dr_mulc(VDC_T, 0.1);
  Vjcex = smooth_min_logexp(Vb1c1, Vfc, a_VDC);
  Vtexv = depletion(VDC_T, PC, Vjcex, Vb1c1, bjc);
  /* The collector depletion charge is split into XCJC, (1 − XCJC)·(1 − XEXT) and (1 − XCJC)·XEXT,
     which add up to 1. With XCJC = 0.3 and XEXT = 0.6 the shares are 0.3, 0.28 and 0.42. This
     split does not depend on EXMOD. */
  Qtex = dr_mulc(dr_mul(CJC_T, dr_add(dr_mul(dr_csub(1.0, XP_T), Vtexv), dr_mul(XP_T, Vb1c1))),
                 (1.0 - XCJC) * (1.0 - XEXT));
  XVjcex = smooth_min_logexp(Vbc1, Vfc, a_VDC);
  XVtexv = depletion(VDC_T, PC, XVjcex, Vbc1, bjc);
  XQtex = dr_mulc(dr_mul(CJC_T, dr_add(dr_mul(dr_csub(1.0, XP_T), XVtexv), dr_mul(XP_T, Vbc1))),
                  (1.0 - XCJC) * XEXT);
  a_VDS = dr_mulc(VDS_T, 0.1);
  /* The substrate junction uses 2 where the emitter junction uses 3; it must match the slope
     handed to depletion() for Qts. */
  Vfs = dr_mulc(VDS_T, 1.0 - pow(2.0, -1.0 / PS));
  Vjs = smooth_min_logexp(Vsc1, Vfs, a_VDS);
  Qts = dr_mul(CJS_T, depletion(VDS_T, PS, Vjs, Vsc1, dr_const(2.0)));

  /* Diffusion charges */
  Qe0 = dr_mul(dr_mul(TAUE_T, IK_T), dr_powc(dr_div(IS_T, IK_T), 1.0 / MTAU));
  Qe = dr_mul(Qe0, dr_addc(dr_explin(dr_div(Vb2e1, dr_mulc(Vt, MTAU))), -1.0));
  Qepi0 = dr_div(dr_mulc(dr_mul(TEPI_T, Vt), 4.0), RCV_T);
  Qepi = dr_mul(dr_mul(dr_mulc(Qepi0, 0.5), xi_w), dr_addc(dr_add(p0star, pW), 2.0));
  Qex = dr_div(dr_mul(dr_mulc(TAUR_T, 0.5), dr_add(dr_mul(Qb0, nBex), dr_mul(Qepi0, pWex))),
               dr_add(TAUB_T, TEPI_T));

  /* The outer extrinsic base charge */
  XQex = dr_zero();
  if (EXMOD == 1) {
    Qex = dr_mulc(Qex, 1.0 - XEXT);
    Xg2 = dr_mulc(eVbc1VDC, 4.0);
    XpWex = density(Xg2);
    XQex = dr_div(dr_mul(dr_mulc(dr_mul(Fex, TAUR_T), 0.5 * XEXT),
                         dr_add(dr_mul(Qb0, XnBex), dr_mul(Qepi0, XpWex))),
                  dr_add(TAUB_T, TEPI_T));
  }

  /* Excess phase */
  Qb1b2 = dr_zero();
  /* Qb1b2 depends on derivatives with respect to Vb2e1 and needs derivatives of its own for the
     matrix. The records hold first derivatives only, so the inner ones are written out here as
     full records. */
  if (EXPHI == 1) {
    dVteVje = dr_div(dr_powc(dr_csub(1.0, dr_div(Vje, VDE_T)), 1.0 - PE),
                     dr_csub(1.0, dr_div(Vje, VDE_T)));
    Vb2e1Vfe = dr_div(dr_sub(Vb2e1, Vfe), a_VDE);
    if (Vb2e1Vfe.val < 0)
      dVjeVb2e1 = dr_cdiv(1.0, dr_addc(dr_explin(Vb2e1Vfe), 1.0));
    else
      dVjeVb2e1 = dr_div(dr_explin(dr_neg(Vb2e1Vfe)), dr_addc(dr_explin(dr_neg(Vb2e1Vfe)), 1.0));
    dVteVb2e1 = dr_addc(dr_mul(dVteVje, dVjeVb2e1), 3.0);
    dQteVb2e1 = dr_mulc(dr_mul(CJE_T, dVteVb2e1), 1.0 - XCJE);
    dn0Vb2e1 = dr_div(dr_mulc(dr_mul(dr_mul(If0, eVb2e1), VtINV), 0.5), dr_sqrt(dr_addc(f1, 1.0)));
    /* The 0.01 is the square of the 0.1 used as smoothing width for q1Q; the two have to change
       together. */
    dq1QVb2e1 = dr_mul(
        dr_mul(dr_mulc(dr_addc(dr_div(q0Q, dr_sqrt(dr_addc(dr_mul(q0Q, q0Q), 0.01))), 1.0), 0.5),
               dr_cdiv(1.0, VER_T)),
        dVteVb2e1);
    dQbeVb2e1 = dr_mul(dr_mulc(Qb0, 0.5), dr_add(dr_mul(q1Q, dn0Vb2e1), dr_mul(n0, dq1QVb2e1)));
    dQeVb2e1 = dr_div(Qe, dr_mulc(Vt, MTAU));
    Qb1b2 = dr_mul(dr_mulc(Vb1b2, 0.2), dr_add(dr_add(dQteVb2e1, dQbeVb2e1), dQeVb2e1));
    /* The order matters: Qbc takes its third from the full Qbe before Qbe shrinks to two thirds,
       which preserves the sum. With Qbe = 3 and Qbc = 1 both end at 2. */
    Qbc = dr_add(Qbc, dr_divc(Qbe, 3.0));
    Qbe = dr_mulc(Qbe, 2.0 / 3.0);
  }

  /* Branch currents: the transistor currents */
  add_current(&I_c1_c2, dr_mulc(Ic1c2, type), area);
  add_current(&I_c2_e1, dr_mulc(In, type), area);
  add_current(&I_b1_e1, dr_mulc(Ib1_s, type), area);
  add_current(&I_b2_e1, dr_mulc(dr_add(Ib1, Ib2), type), area);
  add_current(&I_b1_c1, dr_mulc(dr_add(Ib3, Iex), type), area);
  add_current(&I_b1_s, dr_mulc(Isub, type), area);
  add_current(&I_s_c1, dr_mulc(Isf, type), area);
  add_current(&I_b_c1, dr_mulc(XIex, type), area);
  add_current(&I_b_s, dr_mulc(XIsub, type), area);
  add_current(&I_b1_b2, dr_mulc(Ib1b2, type), area);
  /* The minus sign turns the avalanche current round, since it flows from c2 to b2 while the
     branch counts from b2 to c2. */
  add_current(&I_b2_c2, dr_mulc(Iavl, -type), area);

  /* the series resistances */
  if (RE_T.val > 1e-6)
    add_current(&I_e_e1, dr_div(dr_sub(V[S_E], V[S_E1]), RE_T), area);
  else
    add_current(&I_e_e1, dr_divc(dr_sub(V[S_E], V[S_E1]), 1e-6), area);
  /* A resistance at or below 1e-6 is replaced by 1e-6, so the branch stays a finite conductance.
     These branches use the raw node voltages without type, since a linear resistor does not change
     with polarity. */
  if (RBC_T.val > 1e-6)
    add_current(&I_b_b1, dr_div(dr_sub(V[S_B], V[S_B1]), RBC_T), area);
  else
    add_current(&I_b_b1, dr_divc(dr_sub(V[S_B], V[S_B1]), 1e-6), area);
  if (RCC_T.val > 1e-6)
    add_current(&I_c_c1, dr_div(dr_sub(V[S_C], V[S_C1]), RCC_T), area);
  else
    add_current(&I_c_c1, dr_divc(dr_sub(V[S_C], V[S_C1]), 1e-6), area);

  /* the thermal network */
  if (RTH > 1e-6) {
    /* Power enters as a negative current, so in the steady state V(tsh) = power·RTH_Tamb: 0.01 W
       into 300 K/W gives a rise of 3 K. */
    add_current(&I_tsh_gnd, dr_sub(dr_div(V[S_TSH], RTH_Tamb), power), area);
    add_charge(&I_tsh_gnd, dr_mulc(V[S_TSH], CTH), area);
  } else {
    /* Without a thermal resistance the node still gets a conductance, which holds V(tsh) at zero
       and keeps its matrix row from being empty. */
    add_current(&I_tsh_gnd, V[S_TSH], area);
  }

  /* the noise-correlation node */
  add_current(&I_noi_gnd, V[S_NOI], area);
  /* The node current is proportional to V(noi) alone, so these equations settle it at zero and
     both correlation currents vanish there, while their derivatives remain in the matrix. With Gem
     = 0 the two factors are 1 and 2. */
  cor_exp_1 = dr_mul(dr_sqrt(dr_addc(dr_add(Gem, Gem), 1.0)), V[S_NOI]);
  add_current(&I_b2_e1, cor_exp_1, area);
  cor_exp_2 = dr_mul(
      dr_div(dr_addc(dr_add(Gem, Gem), 2.0), dr_sqrt(dr_addc(dr_add(Gem, Gem), 1.0))), V[S_NOI]);
  add_current(&I_e1_c2, cor_exp_2, area);

  /* Branch charges */
  add_charge(&I_b2_e1, dr_mulc(dr_add(dr_add(Qte, Qbe), Qe), type), area);
  add_charge(&I_b1_e1, dr_mulc(Qte_s, type), area);
  add_charge(&I_b2_c2, dr_mulc(dr_add(dr_add(Qtc, Qbc), Qepi), type), area);
  add_charge(&I_b1_c1, dr_mulc(dr_add(Qtex, Qex), type), area);
  add_charge(&I_b_c1, dr_mulc(dr_add(XQtex, XQex), type), area);
  add_charge(&I_s_c1, dr_mulc(Qts, type), area);
  add_charge(&I_b1_b2, dr_mulc(Qb1b2, type), area);
  add_charge(&I_b_e, dr_mulc(dr_mulc(Vbe, CBEO), type), area);
  add_charge(&I_b_c, dr_mulc(dr_mulc(Vbc, CBCO), type), area);

  /* Minimum conductances */
  add_current(&I_b1_e1, dr_mulc(dr_sub(V[S_B1], V[S_E1]), ckt->CKTgmin), area);
  add_current(&I_b2_e1, dr_mulc(dr_sub(V[S_B2], V[S_E1]), ckt->CKTgmin), area);
  add_current(&I_b1_c1, dr_mulc(dr_sub(V[S_B1], V[S_C1]), ckt->CKTgmin), area);
  add_current(&I_c2_e1, dr_mulc(dr_sub(V[S_C2], V[S_E1]), ckt->CKTgmin), area);

  /* Save the charges, then the resistive currents */
  SAVE_CHARGE(tsh_gnd);
  SAVE_CHARGE(b2_e1);
  SAVE_CHARGE(b1_e1);
  SAVE_CHARGE(b2_c2);
  SAVE_CHARGE(b1_c1);
  SAVE_CHARGE(b_c1);
  SAVE_CHARGE(s_c1);
  SAVE_CHARGE(b1_b2);
  SAVE_CHARGE(b_e);
  SAVE_CHARGE(b_c);

  SAVE_CURRENT(c1_c2);
  SAVE_CURRENT(c2_e1);
  SAVE_CURRENT(b1_e1);
  SAVE_CURRENT(b2_e1);
  SAVE_CURRENT(b1_c1);
  SAVE_CURRENT(b1_s);
  SAVE_CURRENT(s_c1);
  SAVE_CURRENT(b_c1);
  SAVE_CURRENT(b_s);
  SAVE_CURRENT(b1_b2);
  SAVE_CURRENT(b2_c2);
  SAVE_CURRENT(e_e1);
  SAVE_CURRENT(b_b1);
  SAVE_CURRENT(c_c1);
  SAVE_CURRENT(tsh_gnd);
  SAVE_CURRENT(noi_gnd);
  SAVE_CURRENT(e1_c2);
  SAVE_CURRENT(b_e);
  SAVE_CURRENT(b_c);

  /* Terminal charges */
  here->BRELUXINqtsh += here->BRELUXINq_tsh_gnd;
  here->BRELUXINqb += here->BRELUXINq_b_c1;
  here->BRELUXINqs += here->BRELUXINq_s_c1;
  here->BRELUXINqb += here->BRELUXINq_b_e;
  here->BRELUXINqe -= here->BRELUXINq_b_e;
  here->BRELUXINqb += here->BRELUXINq_b_c;
  here->BRELUXINqc -= here->BRELUXINq_b_c;

  /* Terminal currents: the resistive parts */
  here->BRELUXINis -= here->BRELUXINi_b1_s;
  here->BRELUXINis += here->BRELUXINi_s_c1;
  here->BRELUXINib += here->BRELUXINi_b_c1;
  here->BRELUXINib += here->BRELUXINi_b_s;
  here->BRELUXINis -= here->BRELUXINi_b_s;
  here->BRELUXINie += here->BRELUXINi_e_e1;
  here->BRELUXINib += here->BRELUXINi_b_b1;
  here->BRELUXINic += here->BRELUXINi_c_c1;
  here->BRELUXINitsh += here->BRELUXINi_tsh_gnd;
  here->BRELUXINib += here->BRELUXINi_b_e;
  here->BRELUXINie -= here->BRELUXINi_b_e;
  here->BRELUXINib += here->BRELUXINi_b_c;
  here->BRELUXINic -= here->BRELUXINi_b_c;

  /* With hboff zero the call ends with the saved values: the state vector, the matrix and the
     right-hand side are untouched, and the terminal currents hold their resistive parts only. */
  if (!hboff) return 0;

  /* Charges: integrate at transient time points, add the charge currents
     to the branches and to the terminal currents */
  INTEGRATE(tsh_gnd)
  here->BRELUXINitsh += CHARGE_CURRENT(tsh_gnd);
  /* The macro supplies its own braces and takes no semicolon. On an integration error it returns
     from the whole function, before anything has been loaded into the matrix. */
  INTEGRATE(b2_e1)
  INTEGRATE(b1_e1)
  INTEGRATE(b2_c2)
  INTEGRATE(b1_c1)
  INTEGRATE(b_c1)
  here->BRELUXINib += CHARGE_CURRENT(b_c1);
  INTEGRATE(s_c1)
  here->BRELUXINis += CHARGE_CURRENT(s_c1);
  INTEGRATE(b1_b2)
  INTEGRATE(b_e)
  here->BRELUXINib += CHARGE_CURRENT(b_e);
  here->BRELUXINie -= CHARGE_CURRENT(b_e);
  INTEGRATE(b_c)
  here->BRELUXINib += CHARGE_CURRENT(b_c);
  here->BRELUXINic -= CHARGE_CURRENT(b_c);

  /* Load the matrix and the right-hand side */
  LOAD(c1, c2, c1_c2);
  LOAD(c2, e1, c2_e1);
  LOAD(b1, e1, b1_e1);
  LOAD(b2, e1, b2_e1);
  LOAD(b1, c1, b1_c1);
  LOAD(b1, s, b1_s);
  LOAD(s, c1, s_c1);
  LOAD(b, c1, b_c1);
  LOAD(b, s, b_s);
  LOAD(b1, b2, b1_b2);
  LOAD(b2, c2, b2_c2);
  LOAD(e, e1, e_e1);
  LOAD(b, b1, b_b1);
  LOAD(c, c1, c_c1);
  LOAD_GND(tsh, tsh_gnd);
  LOAD_GND(noi, noi_gnd);
  LOAD(e1, c2, e1_c2);
  LOAD(b, e, b_e);
  LOAD(b, c, b_c);
  return 0;
}
