/*
 * Arithmetic on value-with-derivative records for the hand-kept device
 * equations (the Mextram and EKV models): each record carries a value, its
 * partial derivatives with respect to the device's signal voltages and a
 * charge part with its own derivatives; every operation forms the
 * derivatives of its result by the chain rule, and leaves the charge part of
 * its result zero.  Also the limited exponential explin of the generated
 * equations, whose derivative is taken as its value times the derivative of
 * its argument in every range.
 *
 * The includer defines the record type DoubleRec (fields val, one D_<signal>
 * per signal, Qval, one QD_<signal> per signal, all double), the number of
 * signals DR_NSIG and the names of the first derivative slots, DR_FIRST and
 * DR_QFIRST, before including this header.
 */
#ifndef DOUBLEREC_OPS_H
#define DOUBLEREC_OPS_H

#include <math.h>

#define NSIG DR_NSIG
#define DS(r) (&(r).DR_FIRST)
#define QS(r) (&(r).DR_QFIRST)

/* The slots must be consecutive doubles for the loops below. */
typedef char
    doublerec_slots_are_consecutive[(sizeof(DoubleRec) == (2 * DR_NSIG + 2) * sizeof(double)) ? 1
                                                                                              : -1];

/* ------------------------------------------------------------------ */
/* The limited exponential of the generated equations. */

#define MAX_EXPLIN_ARG 300
#define EXP_MAX_EXPLIN (exp(MAX_EXPLIN_ARG))
#define LINEXPLIN 150

static inline double explin(double x) {
  if (x >= MAX_EXPLIN_ARG) return EXP_MAX_EXPLIN;
  if (fabs(x) < 1.0e-7)
    return 1.0 + x + (0.5 * x * x) + ((x * x * x) / 6.0) + ((x * x * x * x) / 24.0);
  if (x > LINEXPLIN) return exp((double)LINEXPLIN) * (1.0 + (x - LINEXPLIN));
  return exp(x);
}

/* ------------------------------------------------------------------ */
/* Arithmetic on records: values with their eleven derivative slots.  The
   charge part of a result is always zero. */

static inline DoubleRec dr_zero(void) {
  DoubleRec r;
  int i;
  r.val = 0.0;
  r.Qval = 0.0;
  for (i = 0; i < NSIG; i++) {
    DS(r)[i] = 0.0;
    QS(r)[i] = 0.0;
  }
  return r;
}

static inline DoubleRec dr_const(double v) {
  DoubleRec r = dr_zero();
  r.val = v;
  return r;
}

static inline DoubleRec dr_volt(double v, int slot) {
  DoubleRec r = dr_const(v);
  DS(r)[slot] = 1.0;
  return r;
}

static inline DoubleRec dr_add(DoubleRec a, DoubleRec b) {
  DoubleRec r = dr_zero();
  int i;
  r.val = a.val + b.val;
  for (i = 0; i < NSIG; i++) DS(r)[i] = DS(a)[i] + DS(b)[i];
  return r;
}

static inline DoubleRec dr_sub(DoubleRec a, DoubleRec b) {
  DoubleRec r = dr_zero();
  int i;
  r.val = a.val - b.val;
  for (i = 0; i < NSIG; i++) DS(r)[i] = DS(a)[i] - DS(b)[i];
  return r;
}

static inline DoubleRec dr_mul(DoubleRec a, DoubleRec b) {
  DoubleRec r = dr_zero();
  int i;
  r.val = a.val * b.val;
  for (i = 0; i < NSIG; i++) DS(r)[i] = DS(a)[i] * b.val + a.val * DS(b)[i];
  return r;
}

static inline DoubleRec dr_div(DoubleRec a, DoubleRec b) {
  DoubleRec r = dr_zero();
  int i;
  r.val = a.val / b.val;
  for (i = 0; i < NSIG; i++) DS(r)[i] = (DS(a)[i] * b.val - a.val * DS(b)[i]) / (b.val * b.val);
  return r;
}

/* a + c, a - c, c - a, a * c, a / c and c / a with a plain number c */
static inline DoubleRec dr_addc(DoubleRec a, double c) {
  a.val = a.val + c;
  return a;
}

static inline DoubleRec dr_csub(double c, DoubleRec a) {
  DoubleRec r = dr_zero();
  int i;
  r.val = c - a.val;
  for (i = 0; i < NSIG; i++) DS(r)[i] = -DS(a)[i];
  return r;
}

static inline DoubleRec dr_mulc(DoubleRec a, double c) {
  DoubleRec r = dr_zero();
  int i;
  r.val = a.val * c;
  for (i = 0; i < NSIG; i++) DS(r)[i] = DS(a)[i] * c;
  return r;
}

static inline DoubleRec dr_divc(DoubleRec a, double c) {
  DoubleRec r = dr_zero();
  int i;
  r.val = a.val / c;
  for (i = 0; i < NSIG; i++) DS(r)[i] = DS(a)[i] / c;
  return r;
}

static inline DoubleRec dr_cdiv(double c, DoubleRec a) {
  DoubleRec r = dr_zero();
  int i;
  r.val = c / a.val;
  for (i = 0; i < NSIG; i++) DS(r)[i] = -c * DS(a)[i] / (a.val * a.val);
  return r;
}

static inline DoubleRec dr_neg(DoubleRec a) {
  return dr_csub(0.0, a);
}

/* f(a) with f(a.val) = v and f'(a.val) = d */
static inline DoubleRec dr_chain(DoubleRec a, double v, double d) {
  DoubleRec r = dr_zero();
  int i;
  r.val = v;
  for (i = 0; i < NSIG; i++) DS(r)[i] = d * DS(a)[i];
  return r;
}

static inline DoubleRec dr_sqrt(DoubleRec a) {
  double v = sqrt(a.val);
  return dr_chain(a, v, 1.0 / (2.0 * v));
}

static inline DoubleRec dr_ln(DoubleRec a) {
  return dr_chain(a, log(a.val), 1.0 / a.val);
}

static inline DoubleRec dr_log10(DoubleRec a) {
  return dr_chain(a, log10(a.val), 0.4342944819032518 / a.val);
}

/* explin(u) with the derivative explin(u)·u' in every range of u */
static inline DoubleRec dr_explin(DoubleRec a) {
  double v = explin(a.val);
  return dr_chain(a, v, v);
}

/* a to a power c that does not depend on the voltages */
static inline DoubleRec dr_powc(DoubleRec a, double c) {
  return dr_chain(a, pow(a.val, c), c * pow(a.val, c - 1.0));
}

#endif
