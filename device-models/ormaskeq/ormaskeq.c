/*
 * ormaskeq: the equations of the hand-written HICUM level-2 bipolar
 * transistor device ORMASK.  ORMASKeq evaluates one instance at the node
 * voltages the device's load code stored in the state vector: the
 * parameters are scaled to the device temperature (self-heating included),
 * then every current, charge and derivative of the model is computed and
 * loaded into the circuit matrix and right-hand side (hiclmat).
 *
 * The working values live at module level, one set for all instances,
 * rewritten by every evaluation: evaluations must not overlap.  Nothing is
 * allocated.  Internal errors (a bad group or value number, an invalid
 * polarity, an overflow found by the debug checks) are reported on cp_err
 * and end the evaluation with E_INTERN through the host's error path
 * (spice3_equations.h).
 */
#include <math.h>
#include <stddef.h>
#include <stdio.h>

#include "ormaskdefs.h"
#include "spice3_equations.h"

/* exp(70), where the limited exponentials continue linearly. */
#define ORMASK_EXP70 2.515438670919167e30

/* ---- module-level working values ---- */

static double v_bei, v_bci, v_bep, v_bcp, v_bxci, v_bpxci, v_bpxsi, v_sci;
/* Device temperature in kelvin with self-heating included, set by ORMASKeq for the evaluation in
   progress. */
static double hic_tdev;
static double i_bei, g_bei, i_rei, g_rei, i_bci, g_bci, i_bep, g_bep, i_rep, g_rep;
static double i_bcx, g_bcx, i_tun, g_tun, i_jsc, g_jsc;
static double q_jei, c_jei, q_jci, c_jci, i_tf, i_tr, i_t, q_p, q_pt, q_f, t_f, q_ft;
static double q_dei, c_dei, q_dci, c_dci, s_fb, s_fc, s_rb, s_rc, s_ft, dt_qf, dt_it;
static double i_avl, s_fbav, s_fcav, s_ftav, r_bi, f_p;
static double i_tsu, s_sub, s_sus, q_dsu, c_dsu, p_dis, s_pb, s_pc;
static double q_jep, c_jep, q_jcx1, c_jcx1, q_jcx2, c_jcx2, q_js, c_js;

/* ---- indexed parameter access ---- */

#define ORMASK_WORK(p) offsetof(ORMASKinstance, ORMASKIN##p)
/* The nominal field keeps the value at the nominal temperature; the working field holds the value
   scaled for the present evaluation. */
#define ORMASK_NOM(p) offsetof(ORMASKinstance, ORMASKIN##p##_tnom)

/* Offsets of the working and the nominal field of each value number; value
   number 42 (the constant 1) has none. */
#define ORMASK_VALUE(p) \
  { ORMASK_WORK(p), ORMASK_NOM(p) }
/* The position in this table is the value number used by W, N and SETW, and consecutive numbers
   form the groups of group_first. One field may appear under several numbers: alb serves eight of
   them, and vdcx is both 75 and 82, so writing one of these changes the other. */
static const size_t value_field[107][2] = {ORMASK_VALUE(ibeis),
                                           ORMASK_VALUE(mbei),
                                           ORMASK_VALUE(alb),
                                           ORMASK_VALUE(kf),
                                           ORMASK_VALUE(af),
                                           ORMASK_VALUE(ireis),
                                           ORMASK_VALUE(mrei),
                                           ORMASK_VALUE(alb),
                                           ORMASK_VALUE(cjei0),
                                           ORMASK_VALUE(vdei),
                                           ORMASK_VALUE(zei),
                                           ORMASK_VALUE(aljei),
                                           ORMASK_VALUE(c10),
                                           ORMASK_VALUE(qp0),
                                           ORMASK_VALUE(ich),
                                           ORMASK_VALUE(alit),
                                           ORMASK_VALUE(alqf),
                                           ORMASK_VALUE(rci0),
                                           ORMASK_VALUE(vlim),
                                           ORMASK_VALUE(vpt),
                                           ORMASK_VALUE(vces),
                                           ORMASK_VALUE(hfc),
                                           ORMASK_VALUE(vgb),
                                           ORMASK_VALUE(zetaci),
                                           ORMASK_VALUE(alvs),
                                           ORMASK_VALUE(alces),
                                           ORMASK_VALUE(mcf),
                                           ORMASK_VALUE(cjci0),
                                           ORMASK_VALUE(vdci),
                                           ORMASK_VALUE(zci),
                                           ORMASK_VALUE(vptci),
                                           ORMASK_VALUE(ibcis),
                                           ORMASK_VALUE(mbci),
                                           ORMASK_VALUE(alb),
                                           ORMASK_VALUE(t0),
                                           ORMASK_VALUE(dt0h),
                                           ORMASK_VALUE(tbvl),
                                           ORMASK_VALUE(tef0),
                                           ORMASK_VALUE(gtfe),
                                           ORMASK_VALUE(thcs),
                                           ORMASK_VALUE(alhc),
                                           ORMASK_VALUE(fthc),
                                           {0, 0},
                                           ORMASK_VALUE(latb),
                                           ORMASK_VALUE(latl),
                                           ORMASK_VALUE(fqi),
                                           ORMASK_VALUE(alt0),
                                           ORMASK_VALUE(kt0),
                                           ORMASK_VALUE(hjci),
                                           ORMASK_VALUE(tr),
                                           ORMASK_VALUE(favl),
                                           ORMASK_VALUE(qavl),
                                           ORMASK_VALUE(alfav),
                                           ORMASK_VALUE(alqav),
                                           ORMASK_VALUE(rbi0),
                                           ORMASK_VALUE(fdqr0),
                                           ORMASK_VALUE(fgeo),
                                           ORMASK_VALUE(zetarbi),
                                           ORMASK_VALUE(fcrbi),
                                           ORMASK_VALUE(ibeps),
                                           ORMASK_VALUE(mbep),
                                           ORMASK_VALUE(alb),
                                           ORMASK_VALUE(kf),
                                           ORMASK_VALUE(af),
                                           ORMASK_VALUE(ireps),
                                           ORMASK_VALUE(mrep),
                                           ORMASK_VALUE(alb),
                                           ORMASK_VALUE(cjep0),
                                           ORMASK_VALUE(vdep),
                                           ORMASK_VALUE(zep),
                                           ORMASK_VALUE(aljep),
                                           ORMASK_VALUE(ibets),
                                           ORMASK_VALUE(abet),
                                           ORMASK_VALUE(fbc),
                                           ORMASK_VALUE(cjcx0s),
                                           ORMASK_VALUE(vdcx),
                                           ORMASK_VALUE(zcx),
                                           ORMASK_VALUE(vptcx),
                                           ORMASK_VALUE(ibcxs),
                                           ORMASK_VALUE(mbcx),
                                           ORMASK_VALUE(alb),
                                           ORMASK_VALUE(cjcx0),
                                           ORMASK_VALUE(vdcx),
                                           ORMASK_VALUE(zcx),
                                           ORMASK_VALUE(vptcx),
                                           ORMASK_VALUE(rcx),
                                           ORMASK_VALUE(zetarcx),
                                           ORMASK_VALUE(rbx),
                                           ORMASK_VALUE(zetarbx),
                                           ORMASK_VALUE(re),
                                           ORMASK_VALUE(zetare),
                                           ORMASK_VALUE(cjs0),
                                           ORMASK_VALUE(vds),
                                           ORMASK_VALUE(zs),
                                           ORMASK_VALUE(vpts),
                                           ORMASK_VALUE(itss),
                                           ORMASK_VALUE(msf),
                                           ORMASK_VALUE(alb),
                                           ORMASK_VALUE(tsf),
                                           ORMASK_VALUE(zetacx),
                                           ORMASK_VALUE(iscs),
                                           ORMASK_VALUE(msc),
                                           ORMASK_VALUE(alb),
                                           ORMASK_VALUE(ceox),
                                           ORMASK_VALUE(ccox),
                                           ORMASK_VALUE(rth),
                                           ORMASK_VALUE(cth)};

/* First value number of each group 1..29. */
static const int group_first[30] = {-1, 0,  5,  8,  12, 27,  31,  34,  48,  50,
                                    54, 58, 59, 64, 67, 71,  74,  78,  81,  85,
                                    87, 89, 91, 95, 98, 100, 103, 104, 105, 106};

/* Turns a group number into the value number of its first member; the functions reach the rest by
   adding to it. lmods(5) is 27, so cjci0 is W(27), vdci W(28) and zci W(29). */
static int lmods(int lm) {
  if (lm < 1 || lm > 29)
    SPICE3eqFail(E_INTERN,
                 "  Internal Error in : HICUM model : ORMASK_lmods : Invalid lm:%d(%d,%d) \n", lm,
                 1, 29);
  return group_first[lm];
}

static double *field_at(ORMASKinstance *here, size_t offset) {
  return (double *)((char *)here + offset);
}

/* The index view of a stored field. */
static double index_view(int mp, double v) {
  /* The minus sign marks aljei and aljep as values that follow the junction's built-in voltage:
     tmphicj scales the fourth value of a group only when it is negative. hicjcap takes the
     magnitude before use. */
  if (mp == 11 || mp == 70) return -v;
  /* ich, rci0 and vpt are used as reciprocals, so 150 ohms reads as 0.00667. A stored 0 reads as
     0, which drops the term concerned instead of dividing by zero. */
  if (mp == 14 || mp == 17 || mp == 19) return v == 0.0 ? 0.0 : 1.0 / v;
  return v;
}

/* Reads the nominal field. tmpchic starts from these values at each evaluation, so scaling does
   not pile up from one evaluation to the next. */
static double ORMASK_get_pacir0(int mp, ORMASKinstance *here) {
  if (mp < 0 || mp > 106) {
    SPICE3eqFail(E_INTERN,
                 "  Internal Error in : HICUM model : ORMASK_get_pacir0 :  Invalid mp:%d(%d,%d) \n",
                 mp, 0, 106);
    return 0.0;
  }
  if (mp == 42) return 1.0;
  /* A non-negative is overrides c10: is = 1e-16 with qp0 = 2e-14 gives 2e-30. A negative is
     selects the c10 of the card. A NaN is kept in the product so that it shows up in the result. */
  if (mp == 12) {
    double is = here->ORMASKINis_tnom;
    if (is >= 0.0 || isnan(is)) return is * here->ORMASKINqp0_tnom;
    return here->ORMASKINc10_tnom;
  }
  return index_view(mp, *field_at(here, value_field[mp][1]));
}

/* Needs no special case for value 12, because tmpchic has already written the scaled product into
   the working field of c10. */
static double ORMASK_get_pacir(int mp, ORMASKinstance *here) {
  if (mp < 0 || mp > 106) {
    SPICE3eqFail(E_INTERN,
                 "  Internal Error in : HICUM model : ORMASK_get_pacir :  Invalid mp:%d(%d,%d) \n",
                 mp, 0, 106);
    return 0.0;
  }
  if (mp == 42) return 1.0;
  return index_view(mp, *field_at(here, value_field[mp][0]));
}

/* Undoes the index view before storing, so that W returns what SETW was given while the field
   itself keeps its ordinary sign and unit. Writing the constant 42 does nothing. */
static void ORMASK_set_pacir(int mp, double val, ORMASKinstance *here) {
  if (mp < 0 || mp > 106) {
    SPICE3eqFail(E_INTERN,
                 "  Internal Error in : HICUM model : ORMASK_set_pacir :  Invalid mp:%d(%d,%d) \n",
                 mp, 0, 106);
    return;
  }
  if (mp == 42) return;
  if (mp == 11 || mp == 70)
    val = -val;
  else if (mp == 14 || mp == 17 || mp == 19)
    val = val == 0.0 ? 0.0 : 1.0 / val;
  *field_at(here, value_field[mp][0]) = val;
}

/* These three macros use the variable here of the surrounding function. */
#define W(k) ORMASK_get_pacir((k), here)
#define N(k) ORMASK_get_pacir0((k), here)
#define SETW(k, v) ORMASK_set_pacir((k), (v), here)

/* ---- numeric primitives and junction functions ---- */

static double sign(double x, double y) {
  return y >= 0.0 ? x : -x;
}

/* Returns is * exp(u / ut) in pieces. Above 70 it runs on as a straight line with the value and
   slope reached at 70, so a = 72 gives 3 * is * exp(70) instead of growing without limit. At or
   below -14 the result is 0. */
static double hicexp(double is, double ut, double u) {
  double a = u / ut, r;
  if (a > -0.001 && a < 0.001)
    r = is * (1.0 + a + 0.5 * a * a);
  else if (a > 70.0)
    r = is * ORMASK_EXP70 * (a - 70.0 + 1.0);
  else if (a > -14.0)
    r = is * exp(a);
  else
    r = 0.0;
  if (SpiceDebugMode > 0 && (isnan(r) || isinf(r))) {
    /* The overflow line goes to the standard output; the evaluation then
       fails with nothing more said on the error stream. */
    printf("Debug:ORMASKeq : hicexp :OVERFLOW: is=%.7g  ut=%.7g  u=%.7g  i=%.7g \n", is, ut, u, r);
    fflush(stdout);
    SPICE3eqFail(E_INTERN, "%s", "");
  }
  return r;
}

/* Computes a diode's current and conductance from a group whose first two values are the
   saturation current and the ideality factor. Inputs are polarity-corrected, so a positive u is
   forward bias for both device types. */
static void hicdio(int lm, double ut, double u, double *i, double *g, ORMASKinstance *here) {
  int mp = lmods(lm);
  double is = W(mp);
  double um = W(mp + 1) * ut, a, y;
  /* Written as a negated comparison so that a NaN saturation current also leaves by this way, with
     current and conductance 0. */
  if (!(is > 0.0)) {
    *i = 0.0;
    *g = 0.0;
    return;
  }
  a = u / um;
  if (a > -0.001 && a < 0.001) {
    *i = is * (a + 0.5 * a * a);
    *g = is * (1.0 + a) / um;
  } else if (a > 70.0) {
    /* Beyond 70 the current is linear and the conductance constant, matching the exponential in
       value and slope at the joint. */
    y = ORMASK_EXP70 * (a - 70.0 + 1.0);
    *i = is * (y - 1.0);
    *g = is * ORMASK_EXP70 / um;
  } else if (a > -14.0) {
    *i = is * (exp(a) - 1.0);
    *g = (*i + is) / um;
  } else {
    *i = -is;
    *g = 0.0;
  }
}

/* Finds the current i_ck at which high-current effects set in. or_ci0 and ov_pt are reciprocals,
   as delivered by the index view. */
static void hicick(double v_c, double ut, double or_ci0, double v_lim, double ov_pt, double *v_ceff,
                   double *i_ck) {
  double v = v_c / ut, x, a;
  /* Keeps the effective voltage positive for a v_c of any sign: at v_c = 0 it is 0.313 * ut. At v
     = 30 the smooth form already equals v_c, so the switch leaves no step and the exponential
     stays small. */
  if (v < 30.0)
    *v_ceff = ut * (1.0 + log(1.0 + exp(v - 1.0)));
  else
    *v_ceff = v_c;
  /* Velocity limiting. With v_ceff = 1 V, 150 ohms and v_lim = 0.5 V, x is 2 and the current 2.98
     mA. With ov_pt = 0 the factor that follows is still 1.016, from the 0.001 under the root. */
  x = *v_ceff / v_lim;
  *i_ck = *v_ceff * or_ci0 / sqrt(1.0 + x * x);
  a = (*v_ceff - v_lim) * ov_pt;
  *i_ck = *i_ck * (1.0 + (a + sqrt(a * a + 0.001)) / 2.0);
}

static double hicfci(double zb, double zl, double w) {
  double z = zb * w, x, a, a2, a3, r;
  /* The closed form divides by zb, so a zb of 0 has to take the other branch. */
  if (z > 1e-6) {
    x = 1.0 + z;
    a = x * x;
    a2 = 0.25 * (a * (2.0 * log(x) - 1.0) + 1.0);
    a3 = (a * x * (3.0 * log(x) - 1.0) + 1.0) / 9.0;
    r = zl / zb;
    return ((1.0 - r) * a2 + r * a3) / zb;
  }
  a = z * z;
  a2 = 2.0 - a;
  a3 = 1.5 * (3.0 + z - a - a * z);
  return ((zb - zl) * a2 + zl * a3) * w * w;
}

static double hicfct(double z, double w) {
  double a = z * w;
  /* The logarithmic form loses its digits in the subtraction as a goes to 0 and divides by z.
     Below the limit the leading term z * w * w / 2 replaces it, which is 0 for z = 0. */
  if (a > 1e-6) return (a - log(1.0 + a)) / z;
  return 0.5 * a * w;
}

static void qcjmodf(double v, double ut, double c_0, double v_d, double z, double a_j, double *q,
                    double *c) {
  /* v_f is the voltage at which the depletion law would reach the ceiling c_max = a_j * c_0. With
     v_d = 0.9, z = 0.5 and a_j = 2.5 it is 0.9 * (1 - 0.16) = 0.756 V. */
  double v_f = v_d * (1.0 - exp(-log(a_j) / z));
  double c_max = a_j * c_0;
  double v_e = (v_f - v) / ut, e, e_1, v_j, b;
  /* v_j follows v in reverse bias and levels off at v_f in forward bias, and e_1 is its slope.
     From 80 upwards the limit has no effect, and skipping it keeps exp from overflowing. */
  if (v_e < 80.0) {
    e = exp(v_e);
    e_1 = e / (1.0 + e);
    v_j = v_f - ut * log(1.0 + e);
  } else {
    e_1 = 1.0;
    v_j = v;
  }
  /* The logarithm needs v_j below v_d, which the limit at v_f ensures for a positive a_j. The
     charge below divides by 1 - z, so z must not be 1. */
  b = log(1.0 - v_j / v_d);
  *c = (1.0 - e_1) * c_max + c_0 * exp(-z * b) * e_1;
  *q = (v - v_j) * c_max + c_0 * v_d * (1.0 - exp((1.0 - z) * b)) / (1.0 - z);
}

/* Extends qcjmodf with punch-through: beyond v_pt the capacitance falls with the weaker exponent z
   / 4. Two smooth limits split v into a forward part, a normal depletion part and a
   punched-through part. */
static void qcjmod(double v, double ut, double c_0, double v_d, double z, double a_j, double v_pt,
                   double *q, double *c) {
  double z_r = z / 4.0;
  double v_p = v_pt - v_d;
  double v_f = v_d * (1.0 - exp(-log(a_j) / z));
  double c_max = a_j * c_0;
  /* Chosen so that the two power laws agree at punch-through. With v_d = 0.7, z = 0.4 and v_pt =
     100 the ratio v_pt / v_d is 142.9, and c_c is 142.9 to the power -0.3, or 0.226, times c_0. */
  double c_c = c_0 * exp(log(1.0 + v_p / v_d) * z_r) / exp(log(1.0 + v_p / v_d) * z);
  double v_e = (v_f - v) / ut, e, e_1, v_j1, a, v_r, e_2, v_j2, v_j4, q_j1, q_j2, q_j3;
  if (v_e < 80.0) {
    e = exp(v_e);
    e_1 = e / (1.0 + e);
    v_j1 = v_f - ut * log(1.0 + e);
  } else {
    e_1 = 1.0;
    v_j1 = v;
  }
  /* Width of the changeover between the two laws, growing with both the punch-through voltage and
     the temperature. v_j2 stays above -v_p, and e_2 is its slope against v_j1. */
  a = 0.1 * v_p + 4.0 * ut;
  v_r = (v_p + v_j1) / a;
  if (v_r < 80.0) {
    e = exp(v_r);
    e_2 = e / (1.0 + e);
    v_j2 = -v_p + a * log(1.0 + e);
  } else {
    e_2 = 1.0;
    v_j2 = v_j1;
  }
  v_j4 = v - v_j1;
  *c = c_0 * exp(-z * log(1.0 - v_j2 / v_d)) * e_1 * e_2 +
       c_c * exp(-z_r * log(1.0 - v_j1 / v_d)) * (1.0 - e_2) + (1.0 - e_1) * c_max;
  /* q_j1 is the charge of the normal law up to v_j2; the difference q_j2 - q_j3 adds the part
     between v_j2 and v_j1 under the weaker exponent. In normal bias v_j2 and v_j1 nearly coincide
     and the difference vanishes. */
  q_j1 = c_0 * (1.0 - exp((1.0 - z) * log(1.0 - v_j2 / v_d))) / (1.0 - z);
  q_j2 = c_c * (1.0 - exp((1.0 - z_r) * log(1.0 - v_j1 / v_d))) / (1.0 - z_r);
  q_j3 = c_c * (1.0 - exp((1.0 - z_r) * log(1.0 - v_j2 / v_d))) / (1.0 - z_r);
  *q = (q_j1 + q_j2 - q_j3) * v_d + c_max * v_j4;
}

/* Reads a junction's values from group lm and evaluates it in mode mo: 1 uses the group's own
   ceiling factor, 2 a factor of 2.4 with punch-through, and 3 a factor of 2.4 without it. Charge
   and capacitance stay 0 for a c_0 that is not positive. */
static void hicjcap(int lm, int mo, double u_cap, double ut, double *q, double *c,
                    ORMASKinstance *here) {
  int mp = lmods(lm);
  double c_0 = W(mp), u_d, z, a_j, v_p;
  *q = 0.0;
  *c = 0.0;
  if (!(c_0 > 0.0)) return;
  u_d = W(mp + 1);
  z = W(mp + 2);
  switch (mo) {
    case 1:
      /* The magnitude is needed because the index view delivers aljei and aljep negated, and the
         capacitance functions take the logarithm of this factor. */
      a_j = fabs(W(mp + 3));
      qcjmodf(u_cap, ut, c_0, u_d, z, a_j, q, c);
      break;
    case 2:
      a_j = 2.4;
      v_p = W(mp + 3);
      /* A punch-through voltage of 1e6 or more switches the effect off. */
      if (v_p < 1e6)
        qcjmod(u_cap, ut, c_0, u_d, z, a_j, v_p, q, c);
      else
        qcjmodf(u_cap, ut, c_0, u_d, z, a_j, q, c);
      break;
    case 3:
      qcjmodf(u_cap, ut, c_0, u_d, z, 2.4, q, c);
      break;
    default:
      break;
  }
}

/* Lowers the base resistance for emitter current crowding, changing *rb in place. It stays as it
   is for a current below 1e-20, which includes zero and negative currents. At eta = 1 the factor
   is ln 2 = 0.693; for small eta the first terms of the series take its place. */
static void rbipsi(double ut, double i_bi, double f_geo, double *rb) {
  double eta;
  if (i_bi < 1e-20) return;
  eta = *rb * i_bi * f_geo / ut;
  if (eta < 0.001) return;
  if (eta < 0.02)
    *rb = *rb * (1.0 - 0.5 * eta);
  else
    *rb = *rb * log(1.0 + eta) / eta;
}

/* ---- temperature scaling ---- */

static void tmphicj(int *lm, double T_r, double VT_d, double V_gT, ORMASKinstance *here) {
  /* The group has to be laid out as zero-bias capacitance, built-in voltage, exponent, and then
     ceiling factor or punch-through voltage. */
  int mp = lmods(*lm);
  double c0 = N(mp), vd = N(mp + 1), z = N(mp + 2), a, b, a1, vdt;
  if (c0 > 0.0) {
    a = vd * T_r - V_gT;
    b = 0.1 * vd;
    a1 = (a - b) / VT_d;
    /* Keeps the scaled built-in voltage above a tenth of its nominal value, however hot the device
       gets; from 11 upwards the floor has no noticeable effect. */
    vdt = a1 < 11.0 ? b + VT_d * log(1.0 + exp(a1)) : a;
    SETW(mp + 1, vdt);
    /* Reads back the built-in voltage just stored, so the order of the two SETW calls matters. The
       capacitance rises as that voltage falls. */
    SETW(mp, c0 * exp(z * log(vd / W(mp + 1))));
    /* Holds for aljei and aljep, which read as negative. A positive fourth value, a punch-through
       voltage, keeps the unscaled copy made by ORMASKtemp. */
    if (N(mp + 3) < 0.0) SETW(mp + 3, N(mp + 3) * W(mp + 1) / vd);
  }
  ++*lm;
}

/* Writes the working values for temperature T from the nominal ones. It has to run before the
   first W of an evaluation, and because its source is the nominal block it can be repeated at any
   new temperature. */
static void tmpchic(double T, double Tnom, double d_T, double T_r, double VT_d,
                    ORMASKinstance *here, ORMASKmodel *mod) {
  double T_rlog = log(T_r);
  double em_cf = N(26);
  /* The band-gap term is 0 at the nominal temperature, so the saturation currents keep their card
     values there. Going from 300 K to 330 K with vgb = 1.17 gives V_gT = 0.125 V and r_VgVT =
     4.40, which raises c10 by a factor of 81. */
  double V_gT = 3.0 * VT_d * T_rlog + N(22) * (T_r - 1.0);
  double r_VgVT = V_gT / VT_d;
  double al_bf = N(2);
  double a, b, z_epi, al_vs, al_ces, c_j0, v_j0, c_j, v_j, a_eg;
  int lm;

  SETW(0, N(0) * exp(em_cf * r_VgVT / N(1) - al_bf * d_T));
  SETW(5, N(5) * exp(em_cf * r_VgVT / N(6) - al_bf * d_T));
  lm = 3;
  tmphicj(&lm, T_r, VT_d, V_gT, here);
  /* group 4 */
  SETW(12, N(12) * exp(r_VgVT));
  /* Uses the built-in voltage that tmphicj has just scaled, so group 3 has to be done first.
     Without a base-emitter capacitance the ratio is 1 and qp0 is unchanged. */
  a = W(9) / N(9);
  SETW(13, N(13) * (1.0 - 0.5 * W(10) * (a - 1.0)));
  SETW(14, N(14));
  z_epi = N(23);
  al_vs = N(24);
  al_ces = N(25);
  /* Value 17 is the reciprocal of rci0, so dividing it here makes the resistance grow with
     temperature for a positive zetaci. */
  SETW(17, N(17) / exp(z_epi * T_rlog));
  a = exp(z_epi * T_rlog) * N(18) * (1.0 - al_vs * d_T);
  b = (a - VT_d) / VT_d;
  /* Holds the limiting voltage above the thermal voltage even when al_vs * d_T exceeds 1 and a
     turns negative. */
  SETW(18, b < 11.0 ? VT_d + VT_d * log(1.0 + exp(b)) : a);
  SETW(20, N(20) * (1.0 + al_ces * d_T));
  lm = 5;
  tmphicj(&lm, T_r, VT_d, V_gT, here);
  SETW(31, N(31) * exp(r_VgVT / N(32)));
  /* group 7 */
  SETW(34, N(34) * (1.0 + N(46) * d_T + N(47) * d_T * d_T));
  a = 1.0 + al_bf * d_T;
  /* Keeps the divisor positive for a strongly negative al_bf * d_T. At the nominal temperature b
     is 1.0025, not exactly 1, so tef0 comes out a quarter of a percent below its card value. */
  b = 0.5 * (a + sqrt(a * a + 0.01));
  SETW(37, N(37) * T_r / b);
  SETW(39, N(39) * exp((z_epi - 1.0) * T_rlog));
  SETW(49, N(49));
  SETW(50, N(50) * exp(N(52) * d_T));
  SETW(51, N(51) * exp(N(53) * d_T));
  SETW(54, N(54) * exp(log(T_r) * N(57)));
  SETW(59, N(59) * exp(em_cf * r_VgVT / N(60) - al_bf * d_T));
  SETW(64, N(64) * exp(em_cf * r_VgVT / N(65) - al_bf * d_T));
  /* Group 14 comes before the tunnelling values because those use its scaled capacitance and
     built-in voltage. */
  lm = 14;
  tmphicj(&lm, T_r, VT_d, V_gT, here);
  /* group 15, tunnelling */
  c_j0 = N(67);
  v_j0 = N(68);
  c_j = W(67);
  v_j = W(68);
  if (c_j0 > 0.0 && v_j0 > 0.0) {
    /* Ratio of the band gap at the nominal temperature to that at T. cibgap is read from the model
       since the instance has no copy, and 0 makes the ratio 1. */
    a_eg = (N(22) - mod->ORMASKcibgap * Tnom) / (N(22) - mod->ORMASKcibgap * T);
    SETW(71, N(71) * sqrt(a_eg) * (c_j / c_j0) * v_j * v_j / (v_j0 * v_j0));
  }
  lm = 16;
  tmphicj(&lm, T_r, VT_d, V_gT, here);
  SETW(78, N(78) * exp(r_VgVT / N(79)));
  /* Shares vdcx with group 16. Writing it twice does no harm, as both passes start from the same
     nominal value and arrive at the same result. */
  lm = 18;
  tmphicj(&lm, T_r, VT_d, V_gT, here);
  SETW(85, N(85) * exp(N(86) * T_rlog));
  SETW(87, N(87) * exp(N(88) * T_rlog));
  SETW(89, N(89) * exp(N(90) * T_rlog));
  lm = 22;
  tmphicj(&lm, T_r, VT_d, V_gT, here);
  SETW(95, N(95) * exp(r_VgVT / N(96)));
  SETW(98, N(98) * exp((N(99) - 1.0) * T_rlog));
  SETW(100, N(100) * exp(r_VgVT / N(101)));
  (void)T;
}

/* ---- transfer current, minority charge and transit time ---- */

static void hicqfc(double t_pcs, double i_ck, double i, double zb, double zl, double al_hc,
                   double *q_fc, double *q_ct) {
  double a, a_ck, z, xl, xb, w, f1, f_ct, w2, f_ci, z_1;
  *q_fc = t_pcs * i;
  /* Needs i above 0; hicqff leaves early when i is not large enough against i_ck. a_ck runs from
     nearly 1 for currents far below i_ck to 0 far above it. */
  a = 1.0 - i_ck / i;
  a_ck = 1.0 - (a + sqrt(a * a + al_hc)) / (1.0 + sqrt(1.0 + al_hc));
  if (zb > zl) {
    z = zb - zl;
    xl = 1.0 + zl;
    if (zb > 0.01) {
      xb = 1.0 + zb;
      a = exp(a_ck * log(xl / xb)) * xb / xl;
      w = fabs(a - 1.0) / (zb - a * zl);
      a = log((1.0 + w * zb) / (1.0 + w * zl));
    } else {
      f1 = z;
      w = (a_ck * xl + f1) / (f1 - a_ck * xl * zb);
      a = z * w * f1;
    }
    f_ct = 2.0 / z;
    w2 = w * w;
    f1 = zb * zl * w * w2 / 3.0 + (zb + zl) * w2 / 2.0 + w;
    /* Has to stay ahead of the next statement: f_ct still holds the factor 2 / z here and is
       replaced by the weighted charge fraction afterwards. */
    f_ci = (a * f1 - hicfci(zb, zl, w) + hicfci(zl, zb, w)) * f_ct;
    f_ct = (hicfct(zb, w) - hicfct(zl, w)) * f_ct;
  } else {
    if (zb > 0.01)
      w = (1.0 - a_ck) / (1.0 + a_ck * zb);
    else
      w = 1.0 - a_ck - a_ck * zb;
    w2 = w * w;
    z = w * zb;
    f_ci = w2 * (1.0 + z / 3.0) / (1.0 + z);
    z_1 = 1.0 + z;
    /* The logarithmic form divides by zb * zb, so zb = 0 has to go the other way. There both
       fractions reduce to w * w, the case without lateral spreading. */
    if (z > 0.001)
      f_ct = 2.0 * (z_1 * log(z_1) - z) / (zb * zb * z_1);
    else
      f_ct = (1.0 - z) * w2 / z_1;
  }
  *q_ct = *q_fc * f_ct;
  *q_fc = *q_fc * f_ci;
}

/* Computes the forward transit time and minority charge at current itf. The plain results go to
   *tf and *qf; *t_ftp and *q_ftp take the emitter part times h_fe and the collector part times
   h_fc, and these weighted results are what the charge equation in hiccr uses. */
static void hicqff(int mp, double c_jcn, double i_ck, double h_fe, double h_fc, double itf,
                   double *tf, double *qf, double *t_ftp, double *q_ftp, ORMASKinstance *here) {
  double t0 = W(mp), dt0h = W(mp + 1), tbvl = W(mp + 2), tef0 = W(mp + 3), gtfe = W(mp + 4);
  double thcs = W(mp + 5), alhc = W(mp + 6), fthc = W(mp + 7), latb = W(mp + 9), latl = W(mp + 10);
  double t_f0, t_fbs, a, x, s, w, w2, d_qfb, a_w, d_tfb, t_pcs, q_fc, q_ct, q_fc2, q_ct2, d_i;
  double t_fc, t_ct, d_tfe, d_qfe;
  /* *tf is both input and output. A value of 0 asks for the low-current transit time to be
     computed; a positive one is taken as that time and saves the work. Callers have to reset it
     before each call, since it comes back with the high-current parts added. */
  if (!(*tf > 0.0)) {
    t_f0 = t0 + (c_jcn - 1.0) * dt0h + (1.0 / c_jcn - 1.0) * tbvl;
    *tf = t_f0;
  } else {
    t_f0 = *tf;
  }
  *qf = *tf * itf;
  /* Leaves out the high-current parts when itf is below a millionth of i_ck, or i_ck is not
     positive. This also keeps a zero itf out of the division below. */
  if (1e-6 * i_ck > itf || i_ck <= 0.0) {
    *q_ftp = *qf;
    *t_ftp = *tf;
    return;
  }
  t_fbs = (1.0 - fthc) * thcs;
  a = i_ck / itf;
  x = 1.0 - a;
  s = sqrt(x * x + alhc);
  /* w is the normalised width of the injection zone, 1 far above i_ck and close to 0 far below. At
     itf = i_ck with alhc = 0.1 it is 0.316 / 2.049 = 0.154. */
  w = (x + s) / (1.0 + sqrt(1.0 + alhc));
  w2 = w * w;
  d_qfb = t_fbs * itf * w2;
  /* This is the derivative of itf * w2 with respect to itf, so that time and charge belong
     together. */
  a_w = (1.0 + 2.0 * a / s) * w2;
  d_tfb = t_fbs * a_w;
  t_pcs = fthc * thcs;
  /* The NaN tests send a bad latb or latl into hicqfc, where it reaches the result instead of
     being passed over. */
  if (latb > 0.0 || latl > 0.0 || isnan(latb) || isnan(latl)) {
    hicqfc(t_pcs, i_ck, itf, latb, latl, alhc, &q_fc, &q_ct);
    /* The lateral model has no closed derivative here, so the transit times come from a second
       evaluation at a current 0.05 percent higher. */
    d_i = 0.0005 * itf;
    hicqfc(t_pcs, i_ck, itf + d_i, latb, latl, alhc, &q_fc2, &q_ct2);
    t_fc = (q_fc2 - q_fc) / d_i;
    t_ct = (q_ct2 - q_ct) / d_i;
  } else {
    q_fc = t_pcs * itf * w2;
    t_fc = t_pcs * a_w;
    q_ct = q_fc;
    t_ct = t_fc;
  }
  d_tfe = tef0 * exp(gtfe * log(itf / i_ck));
  /* The integral of d_tfe over the current: a time growing as the power gtfe of itf gives its
     charge divided by 1 + gtfe. */
  d_qfe = d_tfe * itf / (1.0 + gtfe);
  *qf = *qf + d_qfb;
  *tf = *tf + d_tfb;
  *q_ftp = *qf + h_fe * d_qfe + h_fc * q_ct;
  *t_ftp = *tf + h_fe * d_tfe + h_fc * t_ct;
  *qf = *qf + d_qfe + q_fc;
  *tf = *tf + d_tfe + t_fc;
  (void)t_f0;
}

/* Solves the transfer current together with the hole charge that controls it, then forms the
   slopes and diffusion capacitances. It leaves its results at module level for hicavl, hicrbi,
   hicpowd and hiclmat, which therefore have to run after it. */
static void hiccr(int lm, double ut, double t_dev, double d_tdev, ORMASKinstance *here,
                  CKTcircuit *ckt) {
  int mp = lmods(lm + 3); /* group 4 */
  int mt = lmods(lm + 6); /* group 7 */
  int m8 = lmods(lm + 7); /* group 8 */
  int m5 = lmods(lm + 4); /* group 5 */
  double c_10 = W(mp), q_p0 = W(mp + 1), oi_ch = W(mp + 2), a_it = W(mp + 3), a_qf = W(mp + 4);
  double or_ci0 = W(mp + 5), u_lim = W(mp + 6), ou_pt = W(mp + 7), u_ces = W(mp + 8);
  double h_fe = 1.0, h_fc = W(mp + 9), em_cf = W(mp + 14), c_jci0 = W(m5), h_jci = W(m8);
  double x = W(m8 + 1), t_r0, h_jei, t_r, q_r, ut_f, i_0f, i_0r, q_0, q_bpt, v_c, v_ceff, i_ck;
  double c_jcit, q_tmp, c_jcn, t_f0, a, i_tf1, a_h, t_ft, d_q, d_ch, q, c, k, e, d_v, v_ceff1;
  double i_ck1, c_jcit1, c_jcn1, t_f1, q_f1, t_ft1, q_ft1, dqf_dvc;
  double reltol = ckt->CKTreltol;
  int l, converged;

  /* Value 49 carries two meanings. If it is 0 or more it is the reverse transit time; if it is
     negative, its magnitude is the weight of the base-emitter depletion charge and the reverse
     transit time is 0. */
  if (x >= 0.0) {
    t_r0 = x;
    h_jei = 1.0;
  } else {
    t_r0 = 0.0;
    h_jei = -x;
  }
  i_t = 0.0;
  /* A tiny positive current, because hicqff divides by it on the first call, which is made for the
     low-current transit time. */
  i_tf = 1e-30;
  i_tr = 1e-30;
  q_f = 0.0;
  q_r = 0.0;
  t_f = 0.0;
  t_r = t_r0;
  ut_f = em_cf * ut;
  i_0f = hicexp(c_10, ut_f, v_bei);
  i_0r = hicexp(c_10, ut, v_bci);
  hicjcap(lm + 2, 1, v_bei, ut, &q_jei, &c_jei, here);
  hicjcap(lm + 4, 2, v_bci, ut, &q_jci, &c_jci, here);
  q_0 = q_p0 + h_jei * q_jei + h_jci * q_jci;
  /* Keeps the charge positive when strong reverse bias depletes the base. At q_0 = 0 the result is
     0.066 * q_p0; at the threshold of 0.6 the smooth form equals q_0, so there is no jump. */
  if (q_0 < 0.6 * q_p0) {
    q_bpt = 0.05 * q_p0;
    q_0 = q_bpt * (1.0 + log(1.0 + exp(q_0 / q_bpt - 1.0)));
  }
  v_c = (v_bei - v_bci) - u_ces;
  hicick(v_c, ut, or_ci0, u_lim, ou_pt, &v_ceff, &i_ck);
  /* Mode 3 leaves out punch-through, so this capacitance serves to normalise the transit time and
     is not the one loaded into the circuit. */
  hicjcap(lm + 4, 3, v_bci, ut, &q_tmp, &c_jcit, here);
  c_jcn = c_jcit > 0.0 ? c_jci0 / c_jcit : 1.0;
  t_f0 = 0.0;
  hicqff(mt, c_jcn, i_ck, h_fe, h_fc, i_tf, &t_f0, &q_f, &t_ft, &q_ft, here);
  q_p = q_0;
  if (t_f0 > 0.0 || t_r > 0.0) {
    a = q_0 / 2.0;
    /* Closed solution of q_p = q_0 + (t_f0 * i_0f + t_r * i_0r) / q_p for low currents. With q_0 =
       2e-14 and a bracket of 3e-28 it gives 1e-14 + 2e-14 = 3e-14. */
    q_p = a + sqrt(a * a + t_f0 * i_0f + t_r * i_0r);
  }
  i_tf1 = i_0f / q_p;
  a_h = oi_ch * i_tf1;
  i_tf = i_tf1 * (1.0 + a_h);
  i_tr = i_0r / q_p;
  t_f = t_f0;
  hicqff(mt, c_jcn, i_ck, h_fe, h_fc, i_tf, &t_f, &q_f, &t_ft, &q_ft, here);
  q_r = i_tr * t_r;
  q_pt = q_p;
  /* The iteration is skipped when neither the minority charge nor the ich term matters at the
     circuit's relative tolerance; the closed solution then stands. */
  if (q_f > reltol * q_pt || a_h > reltol) {
    q_f = sqrt(i_tf * t_f0 * q_ft);
    q_pt = q_f + q_0 + q_r;
    converged = 0;
    for (l = 1; l <= 100; ++l) {
      i_tf1 = i_0f / q_pt;
      a_h = oi_ch * i_tf1;
      i_tf = i_tf1 * (1.0 + a_h);
      i_tr = i_0r / q_pt;
      t_f = t_f0;
      hicqff(mt, c_jcn, i_ck, h_fe, h_fc, i_tf, &t_f, &q_f, &t_ft, &q_ft, here);
      q_r = i_tr * t_r;
      /* Slope of the charge balance for the Newton step. The currents fall as 1 / q_pt, which
         makes the added terms positive; with the ich term, i_tf falls faster, hence the factor 1 +
         2 * a_h. */
      if (oi_ch == 0.0)
        a = 1.0 + (t_ft * i_tf + i_tr * t_r) / q_pt;
      else
        a = 1.0 + (t_ft * i_tf1 * (1.0 + 2.0 * a_h) + i_tr * t_r) / q_pt;
      d_q = -(q_pt - (q_ft + q_0 + q_r)) / a;
      /* Limits a step to 30 percent of the charge, so one step cannot carry it through zero: at
         q_pt = 1e-14 a step of -2e-14 is cut to -3e-15. */
      if (fabs(d_q) > fabs(0.3 * q_pt)) d_q = sign(fabs(0.3 * q_pt), d_q);
      q_pt = q_pt + d_q;
      if (fabs(d_q) < reltol * fabs(q_pt)) {
        converged = 1;
        break;
      }
    }
    if (!converged) {
      /* Failing to settle in 100 steps is not an error. It is counted as non-convergence, with
         this instance named as the cause, and the evaluation goes on with the last charge. */
      ckt->CKTnoncon++;
      ckt->CKTtroubleElt = (GENinstance *)here;
      ckt->CKTtroubleNode = 0;
    }
    /* The last step moved q_pt after the currents were formed, so they are computed once more to
       match it. */
    i_tf1 = i_0f / q_pt;
    a_h = oi_ch * i_tf1;
    i_tf = i_tf1 * (1.0 + a_h);
    i_tr = i_0r / q_pt;
  }
  i_t = i_tf - i_tr;
  t_f = t_f0;
  /* Brings charge and transit times in line with the final current. t_f was reset just before,
     because the earlier call returned it with the high-current parts included. */
  hicqff(mt, c_jcn, i_ck, h_fe, h_fc, i_tf, &t_f, &q_f, &t_ft, &q_ft, here);

  d_ch = 1.0 + 2.0 * a_h;
  q = i_tr * t_r + q_pt;
  /* The slopes are taken against the pair bi-ei and ci-ei: s_fb and s_rb belong to the
     base-emitter voltage, s_fc and s_rc to the collector-emitter voltage. hiclmat loads them with
     those same control voltages. */
  s_fb = (d_ch * i_tf1 / ut_f) * (q - h_jei * c_jei * ut_f) / (t_ft * d_ch * i_tf1 + q);
  c = h_jei * c_jei + h_jci * c_jci + t_ft * s_fb;
  s_rb = (i_tr / ut) * (q_pt - c * ut) / (i_tr * t_r + q_pt);
  x = v_ceff / ut - 1.0;
  /* Stays within the range where exp neither overflows nor vanishes; outside it the limits 0 and 1
     of e / (1 + e) are used directly. */
  if (x < -709.0)
    k = 0.0;
  else if (x > 709.0)
    k = d_ch * i_tf1 / q_pt;
  else {
    e = exp(x);
    k = (d_ch * i_tf1 / q_pt) * e / (1.0 + e);
  }
  d_v = 0.1 * ut;
  hicick(v_c + d_v, ut, or_ci0, u_lim, ou_pt, &v_ceff1, &i_ck1);
  /* Raising v_c by d_v at a fixed base-emitter voltage lowers v_bci by the same amount, hence the
     minus sign. i_tf is held, so the difference gives the effect of the collector voltage on the
     charge alone. */
  hicjcap(lm + 4, 3, v_bci - d_v, ut, &q_tmp, &c_jcit1, here);
  c_jcn1 = c_jcit1 > 0.0 ? c_jci0 / c_jcit1 : 1.0;
  t_f1 = 0.0;
  hicqff(mt, c_jcn1, i_ck1, h_fe, h_fc, i_tf, &t_f1, &q_f1, &t_ft1, &q_ft1, here);
  dqf_dvc = (q_ft1 - q_ft) / d_v;
  s_fc = (h_jci * c_jci - dqf_dvc) * k / (1.0 + t_ft * k);
  c = -h_jci * c_jci + t_ft * s_fc;
  s_rc = (-i_tr / ut) * (c * ut + q_pt) / (i_tr * t_r + q_pt);
  if (d_tdev <= 0.0)
    s_ft = 0.0;
  else
    s_ft = ((W(mp + 10) - v_bei) / ut_f + 3.0) * i_tf1 / ((1.0 + t_ft * i_tf1 / q_pt) * t_dev);

  c_dei = t_f * s_fb;
  c_dci = s_rb * t_r + t_f * s_fc;
  q_p = q_f + q_0 + q_r;
  q_dei = q_f;
  q_dci = q_r;
  /* Delay times of the two excess-phase filters in hiclmat. A factor of 0 switches the filter off. */
  dt_qf = t_f * a_qf;
  dt_it = t_f * a_it;
}

/* ---- avalanche, internal base resistance, tunnelling, substrate, power ---- */

static void hicavl(int lm, double d_tdev, ORMASKinstance *here) {
  int mp = lmods(lm + 8), m5 = lmods(lm + 4);
  double f_avl, q_avl, v_dc, z, v, v_q, x, s_avl, s, a;
  /* Cleared first, because the values are shared by all instances and the early returns below
     would otherwise leave those of a previous one. */
  i_avl = 0.0;
  s_fbav = 0.0;
  s_fcav = 0.0;
  s_ftav = 0.0;
  if (!(v_bci < 0.0)) return;
  f_avl = W(mp);
  if (f_avl <= 0.0) return;
  /* Negated so that the exponent is negative and grows in size as the field weakens. With v = 2.7
     V and v_q = -10 V the exponential is 0.0246, and f_avl = 1 gives s_avl = 0.0665. */
  q_avl = -W(mp + 1);
  if (W(m5) <= 0.0 || c_jci == 0.0) return;
  v_dc = W(m5 + 1);
  z = W(m5 + 2);
  v = v_dc - v_bci;
  v_q = q_avl / c_jci;
  if (v == 0.0)
    x = v_q >= 0.0 ? 710.0 : -710.0;
  else
    x = v_q / v;
  if (x < -709.0)
    s_avl = 0.0;
  else if (x > 709.0)
    s_avl = f_avl * (v_q + v);
  else
    s_avl = f_avl * v * exp(x);
  i_avl = i_tf * s_avl;
  s = i_avl / v;
  /* Sensitivity to the junction voltage, including the change of the depletion capacitance with
     it. A rise of the base voltage lowers the field and one of the collector voltage raises it, so
     the term enters the two slopes with opposite signs. */
  a = 1.0 - (v_q / v) * (1.0 - z);
  s_fbav = s_fb * s_avl - s * a;
  s_fcav = s_fc * s_avl + s * a;
  if (d_tdev > 0.0) s_ftav = s_ft * s_avl;
}

static void hicrbi(int lm, double ut, ORMASKinstance *here) {
  int m10 = lmods(lm + 9), m7 = lmods(lm + 6), m4 = lmods(lm + 3);
  double r_bi0 = W(m10), f_qr, f_geo, f_qi, q;
  /* Without an internal resistance hiclmat does not use r_bi either: setup has then merged bi with
     bp, and the resistor is skipped. */
  if (!(r_bi0 > 0.0)) {
    r_bi = 0.0;
    f_p = 1.0;
    return;
  }
  /* Charge scale of the conductivity modulation. When the stored charge q equals f_qr the
     resistance has dropped to half; crowding and the factor f_p come on top. hiccr and the diode
     of i_bei have to be done first. */
  f_qr = (1.0 + W(m10 + 1)) * W(m4 + 1);
  f_geo = W(m10 + 2);
  f_qi = W(m7 + 11);
  q = q_f + q_jei + q_jci;
  f_p = q_f > 0.0 ? (q_jei + q_f * f_qi) / (q_jei + q_f) : 1.0;
  r_bi = r_bi0 * f_qr / (f_qr + q);
  rbipsi(ut, i_bei, f_geo, &r_bi);
  r_bi = r_bi * f_p;
}

static void hictun(int lm, double v_j, double c_j, double *i, double *g, ORMASKinstance *here) {
  /* Takes the junction's values from the group just before its own, so lm = 15 works with group
     14, and c_j has to be that junction's capacitance from the same evaluation. */
  int mp = lmods(lm), mc = lmods(lm - 1);
  double i_st, a_bet, c_0, v_d, z, c, z1, c_z1, e, v;
  *i = 0.0;
  *g = 0.0;
  /* Tunnelling exists under reverse bias alone. v is then negative, which makes the current
     positive, flowing from ei to bp. */
  if (!(v_j < 0.0)) return;
  i_st = W(mp);
  if (i_st <= 0.0) return;
  a_bet = W(mp + 1);
  c_0 = W(mc);
  v_d = W(mc + 1);
  z = W(mc + 2);
  if (c_0 <= 0.0) return;
  c = c_j / c_0;
  /* Expresses the field through the normalised capacitance. With z = 0.5 the power is -1, so c =
     0.8 gives c_z1 = 1.25. */
  z1 = 1.0 - 1.0 / z;
  c_z1 = pow(c, z1);
  e = exp(-a_bet / c_z1);
  v = v_j / v_d;
  *i = -i_st * v * c_z1 * e;
  *g = (i_st / v_d) * e * (1.0 - pow(c, 1.0 / z) * (1.0 - z) * v * (c_z1 + a_bet));
}

/* The exponential of the substrate transistor: exp(a), continued linearly
   above 70 so that a large forward voltage cannot overflow; below, the plain
   exponential (it has no lower cut).  *slope is its derivative. */
static double limited_exp(double a, double *slope) {
  double r;
  if (a > 70.0) {
    *slope = ORMASK_EXP70;
    return ORMASK_EXP70 * (a - 70.0 + 1.0);
  }
  r = exp(a);
  *slope = r;
  return r;
}

static void hicsutr(int lm, double ut, ORMASKinstance *here) {
  int mp = lmods(lm), mt = lmods(lm + 1);
  double is = W(mp), um = W(mp + 1) * ut, a, b, da, db, t;
  /* The transistor conducts only while bp is above si in polarity-corrected voltage; otherwise its
     current and slopes are 0. */
  if (is > 0.0 && v_bpxsi > 0.0) {
    a = limited_exp(v_bpxci / um, &da);
    b = limited_exp(v_sci / um, &db);
    i_tsu = is * (a - b);
    s_sub = is * da / um;
    s_sus = -is * db / um;
  } else {
    i_tsu = 0.0;
    s_sub = 0.0;
    s_sus = 0.0;
  }
  /* The stored charge follows the current through a transit time, and a time of 0 leaves it out. */
  t = W(mt);
  if (t > 0.0) {
    q_dsu = i_tsu * t;
    c_dsu = s_sub * t;
  } else {
    q_dsu = 0.0;
    c_dsu = 0.0;
  }
  hicdio(lm + 2, ut, v_sci, &i_jsc, &g_jsc, here);
}

/* Computes the dissipated power and its slopes from the currents of hiccr and hicavl, so both have
   to be done first. */
static void hicpowd(ORMASKinstance *here) {
  double v_cei = v_bei - v_bci, p_dis_max;
  p_dis = i_t * v_cei - v_bci * i_avl;
  if (here->ORMASKINpdNode != 0 && here->ORMASKINrth > 0.0)
    p_dis_max = (here->ORMASKmodPtr->ORMASKtjmax - here->ORMASKINtemp) / here->ORMASKINrth;
  else
    p_dis_max = p_dis + 0.01;
  if (p_dis > p_dis_max || isnan(p_dis) || isnan(p_dis_max)) {
    /* At the bound the power is constant, so its slopes have to be 0 to match. A NaN power is
       replaced in the same way. */
    p_dis = p_dis_max;
    s_pb = 0.0;
    s_pc = 0.0;
  } else {
    s_pb = (s_fb - s_rb) * v_cei - v_bci * s_fbav + i_avl;
    s_pc = (s_fc - s_rc) * v_cei + i_t - v_bci * s_fcav - i_avl;
  }
}

/* ---- matrix and right-hand-side load ---- */

/* A two-terminal element from a to b: conductance g, equivalent current
   ieq. */
static void stamp2(double *aa, double *ab, double *ba, double *bb, double *rhs, int a, int b,
                   double g, double ieq) {
  *aa += g;
  *ab -= g;
  *ba -= g;
  *bb += g;
  /* ieq is the current less its linear part g * v. With 1 mA at 0.8 V and g = 0.04 it is -31 mA,
     so rhs[a] rises by 31 mA, and the solution returns 1 mA if the voltage does not move. */
  rhs[a] -= ieq;
  rhs[b] += ieq;
}

/* Integrates capacitance cap whose charge is in slot k; returns the host's
   code.  *g and *i receive the companion conductance and the capacitor
   current (both 0 below 1e-20 in magnitude, when nothing is integrated);
   *done tells whether the element is to be stamped. */
static int integrate_cap(CKTcircuit *ckt, int k, double cap, double *g, double *i, int *done) {
  double ceq = 0.0;
  int rc;
  *g = 0.0;
  *i = 0.0;
  *done = 0;
  if (cap > -1e-20 && cap < 1e-20) {
    /* Clears the charge that ORMASKeq stored as well, so a vanished capacitance leaves no history
       for later steps. */
    ckt->CKTstate0[k] = 0.0;
    ckt->CKTstate0[k + 1] = 0.0;
    return OK;
  }
  /* The charge has to be in slot k already; the host leaves the current in slot k + 1. Its
     equivalent current ceq is dropped, because load_cap forms its own from the current, the
     polarity and the node voltages. */
  rc = NIintegrate(ckt, g, &ceq, cap, k);
  if (rc != OK) return rc;
  *i = ckt->CKTstate0[k + 1];
  *done = 1;
  return OK;
}

#define P(x) here->ORMASKIN##x##ptr
#define V(slot) s0[base + (slot)]
/* Slot numbers of the node voltages, in the order in which ORMASKload writes them. */
enum { VS = 0, VC, VB, VE, VBP, VCI, VBI, VEI, VSI, VPD };

/* Loads capacitance cap from a to b with control voltage v (charge in slot
   k) by the capacitance rule; stores current and conductance through pi and
   pg in transient analysis and the capacitance through pc (when not null). */
static int load_cap(CKTcircuit *ckt, int tran, int k, double cap, double *aa, double *ab,
                    double *ba, double *bb, int na, int nb, double s, double v, double *pi,
                    double *pg, double *pc) {
  double g, i;
  int done, rc;
  if (tran) {
    rc = integrate_cap(ckt, k, cap, &g, &i, &done);
    if (rc != OK) return rc;
    /* The charges are polarity-corrected but v is a plain node difference, so the current is
       turned back with s before the linear part is taken off. */
    if (done) stamp2(aa, ab, ba, bb, ckt->CKTrhs, na, nb, g, s * i - g * v);
    if (pi != NULL) *pi = i;
    if (pg != NULL) *pg = g;
  }
  /* Done in any analysis, so the capacitance is recorded even where nothing is stamped. */
  if (pc != NULL) *pc = cap;
  return OK;
}

/* Works with the locals rc, ckt, tran, base and s of hiclmat, and returns from hiclmat when the
   host's integration fails. */
#define LOAD_CAP(slot, cap, aa, ab, ba, bb, na, nb, v, pi, pg, pc)                          \
  do {                                                                                      \
    rc = load_cap(ckt, tran, base + (slot), cap, aa, ab, ba, bb, na, nb, s, v, pi, pg, pc); \
    if (rc != OK) return rc;                                                                \
  } while (0)

/* Loads the results of the evaluation. Currents carry s to return to circuit polarity, while
   conductances do not, since voltage and current change sign together. For PNP an i_bei of 1 mA is
   stamped as -1 mA. */
static int hiclmat(double ut, double d_tim, double d_tim0, ORMASKinstance *here, CKTcircuit *ckt,
                   int junction_type) {
  double *s0 = ckt->CKTstate0, *s1 = ckt->CKTstate1, *s2 = ckt->CKTstate2;
  double *rhs = ckt->CKTrhs;
  int base = here->ORMASKstates;
  int tran = (ckt->CKTmode & MODETRAN) != 0;
  int inittran = (ckt->CKTmode & MODEINITTRAN) != 0;
  double s = junction_type == 1 ? 1.0 : -1.0;
  double gmin = ckt->CKTgmin;
  int nb = here->ORMASKINbNode, ne = here->ORMASKINeNode, ns = here->ORMASKINsNode,
      npd = here->ORMASKINpdNode, nbp = here->ORMASKINbpNode, nci = here->ORMASKINciNode,
      nbi = here->ORMASKINbiNode, nei = here->ORMASKINeiNode, nsi = here->ORMASKINsiNode;
  /* Plain node differences without the polarity factor, as needed for the equivalent currents. */
  double vbiei = V(VBI) - V(VEI), vbici = V(VBI) - V(VCI), vciei = V(VCI) - V(VEI);
  double vbpei = V(VBP) - V(VEI), vbpci = V(VBP) - V(VCI);
  double g, g_1, g_2, g_r, ieq, i, g_b, i0, a, a1, a2, a3, d_t, q, c, q0, cap;
  int rc;
  (void)ut;

  /* 1. minimum conductance */
  if (gmin != 0.0) {
    *P(bpBP) += gmin, *P(bpEI) -= gmin, *P(eiBP) -= gmin, *P(eiEI) += gmin;
    *P(bpBP) += gmin, *P(bpCI) -= gmin, *P(ciBP) -= gmin, *P(ciCI) += gmin;
    *P(biBI) += gmin, *P(biEI) -= gmin, *P(eiBI) -= gmin, *P(eiEI) += gmin;
    *P(biBI) += gmin, *P(biCI) -= gmin, *P(ciBI) -= gmin, *P(ciCI) += gmin;
    *P(siSI) += gmin, *P(siCI) -= gmin, *P(ciSI) -= gmin, *P(ciCI) += gmin;
    *P(ciCI) += gmin, *P(ciEI) -= gmin, *P(eiCI) -= gmin, *P(eiEI) += gmin;
  }

  /* internal base-emitter */
  g = fabs(g_bei);
  stamp2(P(biBI), P(biEI), P(eiBI), P(eiEI), rhs, nbi, nei, g, s * i_bei - g * vbiei);
  here->ORMASKINi_bei = s * i_bei, here->ORMASKINg_bei = g;
  g = fabs(g_rei);
  stamp2(P(biBI), P(biEI), P(eiBI), P(eiEI), rhs, nbi, nei, g, s * i_rei - g * vbiei);
  here->ORMASKINi_rei = s * i_rei, here->ORMASKINg_rei = g;
  LOAD_CAP(10, c_jei, P(biBI), P(biEI), P(eiBI), P(eiEI), nbi, nei, vbiei, &here->ORMASKINi_jei,
           &here->ORMASKINg_jei, &here->ORMASKINc_jei);

  /* 3. excess-phase filter of the transfer current */
  i = i_tf;
  g_b = s_fb;
  i0 = 0.0;
  if (tran && dt_it != 0.0) {
    d_t = (d_tim + d_tim0) * 0.5;
    /* Second-order delay filter in the ratio of time step to delay. For equal steps with d_tim =
       dt_it the result is (3 * i_tf + 5 * s1 - s2) / 7; the weights add up to 1, so a steady
       current passes unchanged. */
    a1 = d_tim / dt_it;
    a2 = 3.0 * a1;
    a1 = a1 * a2;
    a3 = d_tim / d_t;
    a = 1.0 / (a3 + a2 + a1);
    /* On the first transient step there is no history yet. Both past values are set to the present
       one, which for the second is the copy ORMASKeq has just saved in the state vector. */
    if (inittran) {
      s1[base + 36] = i_tf;
      s2[base + 36] = s0[base + 36];
    }
    i0 = (((d_tim / d_tim0 + 1.0) * a3 + a2) * s1[base + 36] -
          a3 * (d_tim / d_tim0) * s2[base + 36]) *
         a;
    a = a * a1;
    i = i_tf * a + i0;
    /* Of the filtered current just the share a depends on the present voltages, so the slope is
       reduced by the same factor. */
    g_b = s_fb * a;
    /* The filtered value replaces the raw one, because later steps filter from past outputs. */
    s0[base + 36] = i;
    if (inittran) s1[base + 36] = s2[base + 36] = i;
  }
  /* 4. forward transfer current, ci to ei */
  g_1 = g_b;
  g_2 = fabs(s_fc);
  /* Makes the three entries of a row add up to 0, so the current depends on voltage differences
     and not on the common level. */
  g_r = -(g_1 + g_2);
  *P(ciBI) += g_1, *P(ciCI) += g_2, *P(ciEI) += g_r;
  *P(eiBI) -= g_1, *P(eiCI) -= g_2, *P(eiEI) -= g_r;
  ieq = s * i - g_1 * vbiei - g_2 * vciei;
  rhs[nci] -= ieq;
  rhs[nei] += ieq;
  here->ORMASKINi_t = i, here->ORMASKINg_b = g_b, here->ORMASKINs_fc = s_fc;
  /* 5. reverse transfer current, ei to ci */
  g_1 = s_rb;
  g_2 = -fabs(s_rc);
  g_r = -(g_1 + g_2);
  *P(eiBI) += g_1, *P(eiCI) += g_2, *P(eiEI) += g_r;
  *P(ciBI) -= g_1, *P(ciCI) -= g_2, *P(ciEI) -= g_r;
  ieq = s * i_tr - g_1 * vbiei - g_2 * vciei;
  rhs[nei] -= ieq;
  rhs[nci] += ieq;
  here->ORMASKINi_tr = i_tr, here->ORMASKINs_rb = s_rb, here->ORMASKINs_rc = s_rc;

  LOAD_CAP(12, c_jci, P(biBI), P(biCI), P(ciBI), P(ciCI), nbi, nci, vbici, &here->ORMASKINi_jci,
           &here->ORMASKINg_jci, &here->ORMASKINc_jci);
  g = fabs(g_bci);
  stamp2(P(biBI), P(biCI), P(ciBI), P(ciCI), rhs, nbi, nci, g, s * i_bci - g * vbici);
  here->ORMASKINi_bci = s * i_bci, here->ORMASKINg_bci = g;

  /* 6. excess-phase filter of the minority charge */
  q = q_dei;
  c = c_dei;
  q0 = 0.0;
  if (tran && dt_qf != 0.0) {
    d_t = (d_tim + d_tim0) * 0.5;
    /* The same filter as for the transfer current, with its own delay and slot 14. */
    a1 = d_tim / dt_qf;
    a2 = 3.0 * a1;
    a1 = a1 * a2;
    a3 = d_tim / d_t;
    a = 1.0 / (a3 + a2 + a1);
    if (inittran) {
      s1[base + 14] = q_dei;
      s2[base + 14] = s0[base + 14];
    }
    q0 = (((d_tim / d_tim0 + 1.0) * a3 + a2) * s1[base + 14] -
          a3 * (d_tim / d_tim0) * s2[base + 14]) *
         a;
    a = a * a1;
    q = q * a + q0;
    c = c * a;
    /* Has to happen before the capacitor is loaded, since the host integrates the charge found in
       this slot. */
    s0[base + 14] = q;
    if (inittran) s1[base + 14] = s2[base + 14] = q;
  }
  LOAD_CAP(14, c, P(biBI), P(biEI), P(eiBI), P(eiEI), nbi, nei, vbiei, &here->ORMASKINi_dei,
           &here->ORMASKINg_dei, &here->ORMASKINc_dei);
  LOAD_CAP(16, c_dci, P(biBI), P(biCI), P(ciBI), P(ciCI), nbi, nci, vbici, &here->ORMASKINi_dci,
           &here->ORMASKINg_dci, &here->ORMASKINc_dci);

  /* 7. avalanche current, ci to bi: the base-emitter column takes
     s_fcav - |s_fcav - s_fbav|, which is s_fbav where s_fbav <= s_fcav and
     stays below s_fcav otherwise (a self-heated device then still finds its
     operating point deep in avalanche) */
  g = fabs(s_fcav - s_fbav);
  g_2 = s_fcav;
  g_1 = g_2 - g;
  g_r = -(g_1 + g_2);
  *P(ciBI) += g_1, *P(ciCI) += g_2, *P(ciEI) += g_r;
  *P(biBI) -= g_1, *P(biCI) -= g_2, *P(biEI) -= g_r;
  ieq = s * i_avl - g_1 * vbiei - g_2 * vciei;
  rhs[nci] -= ieq;
  rhs[nbi] += ieq;
  here->ORMASKINi_avl = i_avl, here->ORMASKINs_fbav = s_fbav, here->ORMASKINs_fcav = s_fcav;

  /* 8. internal base resistance */
  if (nbp != nbi) {
    /* Reached only when bp and bi are separate nodes, that is, when setup found rbi0 above 0. */
    g = 1.0 / r_bi;
    *P(bpBP) += g, *P(bpBI) -= g, *P(biBP) -= g, *P(biBI) += g;
    here->ORMASKINi_rbi = s * g * (V(VBP) - V(VBI));
    here->ORMASKINg_rbi = g;
  }

  /* peripheral base-emitter, tunnelling, external base-collector */
  g = fabs(g_bep);
  stamp2(P(bpBP), P(bpEI), P(eiBP), P(eiEI), rhs, nbp, nei, g, s * i_bep - g * vbpei);
  here->ORMASKINi_bep = s * i_bep, here->ORMASKINg_bep = g;
  g = fabs(g_rep);
  stamp2(P(bpBP), P(bpEI), P(eiBP), P(eiEI), rhs, nbp, nei, g, s * i_rep - g * vbpei);
  here->ORMASKINi_rep = s * i_rep, here->ORMASKINg_rep = g;
  LOAD_CAP(18, c_jep, P(bpBP), P(bpEI), P(eiBP), P(eiEI), nbp, nei, vbpei, &here->ORMASKINi_jep,
           &here->ORMASKINg_jep, &here->ORMASKINc_jep);
  g = fabs(g_tun);
  /* Stamped from ei to bp, the other way round from the diodes before it. The control voltage is
     therefore -vbpei, which turns the usual minus sign of the linear part into a plus. */
  stamp2(P(eiEI), P(eiBP), P(bpEI), P(bpBP), rhs, nei, nbp, g, s * i_tun + g * vbpei);
  here->ORMASKINi_tun = s * i_tun, here->ORMASKINg_tun = g;
  LOAD_CAP(22, c_jcx2, P(bpBP), P(bpCI), P(ciBP), P(ciCI), nbp, nci, vbpci, &here->ORMASKINi_jcx2,
           &here->ORMASKINg_jcx2, &here->ORMASKINc_jcx2);
  g = fabs(g_bcx);
  stamp2(P(bpBP), P(bpCI), P(ciBP), P(ciCI), rhs, nbp, nci, g, s * i_bcx - g * vbpci);
  here->ORMASKINi_bcx = s * i_bcx, here->ORMASKINg_bcx = g;
  LOAD_CAP(20, c_jcx1, P(bB), P(bCI), P(ciB), P(ciCI), nb, nci, V(VB) - V(VCI),
           &here->ORMASKINi_jcx1, &here->ORMASKINg_jcx1, &here->ORMASKINc_jcx1);

  /* 9. series resistors */
  if (here->ORMASKINrcx != 0.0) {
    g = 1.0 / here->ORMASKINrcx;
    *P(cC) += g, *P(cCI) -= g, *P(ciC) -= g, *P(ciCI) += g;
    here->ORMASKINi_rcx = s * g * (V(VC) - V(VCI));
  }
  /* Uses the resistance scaled to the present temperature. A value of 0 has no element, as setup
     made both ends one node. */
  if (here->ORMASKINrbx != 0.0) {
    g = 1.0 / here->ORMASKINrbx;
    *P(bB) += g, *P(bBP) -= g, *P(bpB) -= g, *P(bpBP) += g;
    here->ORMASKINi_rbx = s * g * (V(VB) - V(VBP));
  }
  if (here->ORMASKINre != 0.0) {
    g = 1.0 / here->ORMASKINre;
    *P(eE) += g, *P(eEI) -= g, *P(eiE) -= g, *P(eiEI) += g;
    here->ORMASKINi_re = s * g * (V(VE) - V(VEI));
  }

  LOAD_CAP(24, c_js, P(siSI), P(siCI), P(ciSI), P(ciCI), nsi, nci, V(VSI) - V(VCI),
           &here->ORMASKINi_js, &here->ORMASKINg_js, &here->ORMASKINc_js);

  /* 10. substrate transistor, bp to si */
  g_2 = -s_sus;
  g_1 = s_sus - s_sub;
  g_r = -(g_1 + g_2);
  *P(bpCI) += g_1, *P(bpSI) += g_2, *P(bpBP) += g_r;
  *P(siCI) -= g_1, *P(siSI) -= g_2, *P(siBP) -= g_r;
  ieq = s * i_tsu - g_1 * (V(VCI) - V(VBP)) - g_2 * (V(VSI) - V(VBP));
  rhs[nbp] -= ieq;
  rhs[nsi] += ieq;
  here->ORMASKINi_tsu = i_tsu, here->ORMASKINg_su1 = g_1, here->ORMASKINg_su2 = g_2;

  LOAD_CAP(26, c_dsu, P(bpBP), P(bpCI), P(ciBP), P(ciCI), nbp, nci, vbpci, &here->ORMASKINi_dsu,
           &here->ORMASKINg_dsu, &here->ORMASKINc_dsu);
  g = fabs(g_jsc);
  stamp2(P(siSI), P(siCI), P(ciSI), P(ciCI), rhs, nsi, nci, g, s * i_jsc - g * (V(VSI) - V(VCI)));
  here->ORMASKINi_jsc = s * i_jsc, here->ORMASKINg_jsc = g;
  LOAD_CAP(28, here->ORMASKINceox, P(bpBP), P(bpE), P(eBP), P(eE), nbp, ne, V(VBP) - V(VE),
           &here->ORMASKINi_eox, &here->ORMASKINg_eox, NULL);
  LOAD_CAP(30, here->ORMASKINccox, P(bB), P(bCI), P(ciB), P(ciCI), nb, nci, V(VB) - V(VCI),
           &here->ORMASKINi_cox, &here->ORMASKINg_cox, NULL);

  /* 11. substrate resistor */
  if (here->ORMASKINrsu != 0.0) {
    g = 1.0 / here->ORMASKINrsu;
    *P(sS) += g, *P(sSI) -= g, *P(siS) -= g, *P(siSI) += g;
    here->ORMASKINi_rsu = s * g * (V(VSI) - V(VS));
  }
  /* ceox, ccox and csu are constant capacitances; their charges were put into slots 28, 30 and 32
     by ORMASKeq. */
  LOAD_CAP(32, here->ORMASKINcsu, P(siSI), P(siS), P(sSI), P(sS), nsi, ns, V(VSI) - V(VS),
           &here->ORMASKINi_csu, &here->ORMASKINg_csu, NULL);

  /* 12. thermal network */
  if (npd != 0 && here->ORMASKINrth > 0.0) {
    double vpd = V(VPD), gc, ic;
    int done;
    /* The thermal node is an electrical analogue: power enters as a current, and the voltage is
       the temperature rise. 1 mW into 1000 K/W settles at 1 K. */
    g = 1.0 / here->ORMASKINrth;
    if (p_dis < 0.0) p_dis = 0.0;
    *P(pdPD) += g;
    rhs[npd] += p_dis;
    here->ORMASKINp_dis = p_dis;
    cap = here->ORMASKINcth;
    if (tran) {
      rc = integrate_cap(ckt, base + 34, cap, &gc, &ic, &done);
      if (rc != OK) return rc;
      if (done) {
        *P(pdPD) += gc;
        /* No polarity factor here, since temperature and heat have the same sign for both device
           types. */
        rhs[npd] -= ic - gc * vpd;
        here->ORMASKINi_th = ic;
        here->ORMASKINg_th = gc;
      }
    }
    g = s * s_pb;
    *P(gndBI) += g, *P(gndEI) -= g, *P(pdBI) -= g, *P(pdEI) += g;
    /* Takes off the linear part of the power at the present voltage, as p_dis has already been
       added in full above. The factor s turns the slope into one against the plain node voltage. */
    rhs[npd] += -g * vbiei;
    here->ORMASKINs_pb = s_pb;
    g = s * s_ft;
    *P(ciPD) += g, *P(ciGND) -= g, *P(eiPD) -= g, *P(eiGND) += g;
    /* The current itself was stamped with the transfer current, so only the linear part in the
       temperature is corrected here. */
    ieq = -g * vpd;
    rhs[nci] -= ieq;
    rhs[nei] += ieq;
    here->ORMASKINs_ft = s_ft;
    g = s * s_ftav;
    *P(ciPD) += g, *P(ciGND) -= g, *P(biPD) -= g, *P(biGND) += g;
    ieq = -g * vpd;
    rhs[nci] -= ieq;
    rhs[nbi] += ieq;
    here->ORMASKINs_ftav = s_ftav;
    g = s * s_pc;
    *P(gndCI) += g, *P(gndEI) -= g, *P(pdCI) -= g, *P(pdEI) += g;
    rhs[npd] += -g * vciei;
    here->ORMASKINs_pc = s_pc;
  } else {
    /* no thermal network: the diagonal is set, not added to */
    *P(pdPD) = gmin;
    rhs[npd] += gmin * V(VPD);
  }
  return OK;
}

/* ---- evaluation driver ---- */

static void nan_report(ORMASKinstance *here, const double *sv, const char *line, double v, double i,
                       double g) {
  /* Silent unless one of the three values is NaN. line is a format that has to take the instance
     name and then three doubles. */
  if (!(isnan(v) || isnan(i) || isnan(g))) return;
  if (fpDebug != NULL) {
    fprintf(fpDebug, " Debug:ORMASKld name:'%s'  Internal error:nan:   vc=%g vb=%g ve=%g vs=%g \n",
            (const char *)here->ORMASKname, sv[VC], sv[VB], sv[VE], sv[VS]);
    fprintf(fpDebug, "Debug:ORMASKld name:'%s'   vbp=%g vci=%g vbi=%g vei=%g vsi=%g vpd=%g \n",
            (const char *)here->ORMASKname, sv[VBP], sv[VCI], sv[VBI], sv[VEI], sv[VSI], sv[VPD]);
    fprintf(fpDebug, line, (const char *)here->ORMASKname, v, i, g);
  }
  printf(line, (const char *)here->ORMASKname, v, i, g);
}

/* Needs here and sv in the calling function and does nothing outside debug mode. */
#define NAN_REPORT(text, v, i, g) \
  if (SpiceDebugMode > 0) nan_report(here, sv, text, v, i, g)

int ORMASKeq(ORMASKinstance *here, int junction_type, double t_c, double vt_c,
             int react_elem_to_be_eval, CKTcircuit *ckt) {
  /* Slots of the 14 saved values, in the order of the array values; the two have to be changed
     together. */
  static const int saved[14] = {10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36};
  SPICE3eqTrap trap;
  ORMASKmodel *model = here->ORMASKmodPtr;
  double *s0 = ckt->CKTstate0;
  const double *sv;
  double pol, d_tdev, t_0, d_temp, t_ratio, ut, q_th, q_jeox, q_jcox, q_csu, values[14];
  int base = here->ORMASKstates, k, rc;
  (void)react_elem_to_be_eval;

  SPICE3eqArm(&trap);
  /* A failure reported anywhere below returns to this point with a non-zero value, so the helpers
     need not pass error codes upwards. The trap has to be armed before the first call that can
     fail. */
  if (setjmp(trap.env) != 0) return SPICE3eqDisarm(&trap);

  if (junction_type == 1)
    pol = 1.0;
  else if (junction_type == -1)
    pol = -1.0;
  else {
    SPICE3eqFail(E_INTERN, "!!Internal Error(HICUM model):Invalid Type:%d(NPN:%d,PNP:%d) \n",
                 junction_type, 1, -1);
    return SPICE3eqDisarm(&trap);
  }
  sv = s0 + base;
  /* Multiplying by the polarity lets the equations treat both types as NPN: a PNP with bi at -0.7
     V and ei at 0 V gives v_bei = 0.7 V. */
  v_bei = pol * (sv[VBI] - sv[VEI]);
  v_bci = pol * (sv[VBI] - sv[VCI]);
  v_bep = pol * (sv[VBP] - sv[VEI]);
  v_bcp = pol * (sv[VBP] - sv[VCI]);
  v_bxci = pol * (sv[VB] - sv[VCI]);
  v_bpxci = pol * (sv[VBP] - sv[VCI]);
  v_bpxsi = pol * (sv[VBP] - sv[VSI]);
  v_sci = pol * (sv[VSI] - sv[VCI]);

  d_tdev = sv[VPD];
  /* A negative rise, possible while the iteration is still settling, and a NaN both count as no
     self-heating, so the device is not evaluated below t_c. */
  if (!(d_tdev > 0.0)) d_tdev = 0.0;
  hic_tdev = t_c + d_tdev;
  t_0 = model->ORMASKtnom;
  d_temp = hic_tdev - t_0;
  t_ratio = hic_tdev / t_0;
  /* The thermal voltage grows in proportion to temperature: a rise of 10 K at 300.15 K takes it
     from 25.86 mV to 26.73 mV. */
  ut = (hic_tdev / t_c) * vt_c;
  tmpchic(hic_tdev, t_0, d_temp, t_ratio, ut, here, model);

  hicdio(1, ut, v_bei, &i_bei, &g_bei, here);
  NAN_REPORT("!! Internal error :nan: ORMASKeq name:'%s'  v_bei=%g  i_bei=%g   g_bei=%g \n", v_bei,
             i_bei, g_bei);
  hicdio(2, ut, v_bei, &i_rei, &g_rei, here);
  NAN_REPORT("!! Internal error :nan: ORMASKeq name:'%s'  v_bei=%g  i_rei=%g   g_rei=%g \n", v_bei,
             i_rei, g_rei);
  /* Supplies the currents, charges and slopes that hicavl, hicrbi and hicpowd build on, which
     fixes the order of these calls. */
  hiccr(1, ut, hic_tdev, d_tdev, here, ckt);
  hicdio(6, ut, v_bci, &i_bci, &g_bci, here);
  NAN_REPORT("!! Internal error :nan: ORMASKeq name:'%s'  v_bci=%g  i_bci=%g   g_bci=%g \n", v_bci,
             i_bci, g_bci);
  hicavl(1, d_tdev, here);
  hicrbi(1, ut, here);
  hicdio(12, ut, v_bep, &i_bep, &g_bep, here);
  NAN_REPORT("!! Internal error :nan: ORMASKeq name:'%s'  v_bep=%g  i_bep=%g   g_bep=%g \n", v_bep,
             i_bep, g_bep);
  hicdio(13, ut, v_bep, &i_rep, &g_rep, here);
  NAN_REPORT("!! Internal error :nan: ORMASKeq name:'%s'  v_bep=%g  i_rep=%g   g_rep=%g \n", v_bep,
             i_rep, g_rep);
  /* The tunnelling current on the next line needs the capacitance found here. */
  hicjcap(14, 1, v_bep, ut, &q_jep, &c_jep, here);
  hictun(15, v_bep, c_jep, &i_tun, &g_tun, here);
  hicjcap(16, 2, v_bcp, ut, &q_jcx2, &c_jcx2, here);
  hicdio(17, ut, v_bcp, &i_bcx, &g_bcx, here);
  NAN_REPORT("!! Internal error :nan: ORMASKeq name:'%s'  v_bcp=%g  i_bcx=%g   g_bcx=%g \n", v_bcp,
             i_bcx, g_bcx);
  hicjcap(18, 2, v_bxci, ut, &q_jcx1, &c_jcx1, here);
  hicjcap(22, 2, v_sci, ut, &q_js, &c_js, here);
  hicsutr(23, ut, here);
  hicpowd(here);

  q_th = here->ORMASKINcth * sv[VPD];
  /* The linear capacitors get their charges directly. They carry the polarity like the junction
     charges because load_cap multiplies the resulting current by s; the thermal charge goes
     without it. */
  q_jeox = pol * here->ORMASKINceox * (sv[VBP] - sv[VE]);
  q_jcox = pol * here->ORMASKINccox * (sv[VB] - sv[VCI]);
  q_csu = pol * here->ORMASKINcsu * (sv[VSI] - sv[VS]);
  values[0] = q_jei, values[1] = q_jci, values[2] = q_dei, values[3] = q_dci;
  values[4] = q_jep, values[5] = q_jcx1, values[6] = q_jcx2, values[7] = q_js;
  values[8] = q_dsu, values[9] = q_jeox, values[10] = q_jcox, values[11] = q_csu;
  values[12] = q_th, values[13] = i_tf;
  /* The charges have to be in the state vector before hiclmat, which integrates them from there. */
  for (k = 0; k < 14; ++k) s0[base + saved[k]] = values[k];
  /* On the first transient step the two earlier states are filled with the same charges, so the
     integration starts without a false jump from an empty history. */
  if ((ckt->CKTmode & MODETRAN) && (ckt->CKTmode & MODEINITTRAN))
    for (k = 0; k < 14; ++k)
      ckt->CKTstate1[base + saved[k]] = ckt->CKTstate2[base + saved[k]] = values[k];

  rc = hiclmat(ut, ckt->CKTdelta, ckt->CKTdeltaOld[1], here, ckt, junction_type);
  /* The trap has to be taken down on each way out, including a failed load, because it belongs to
     this call's stack frame. */
  SPICE3eqDisarm(&trap);
  return rc;
}
