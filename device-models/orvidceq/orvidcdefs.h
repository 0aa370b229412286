/*
 * Records and entry points of orvidceq, the HICUM level-2 equations of the
 * module ORVIDC as an earlier version of the compiler translated them: the
 * value record with its ten derivatives, the model record the equations
 * read, and the instance record (its first word the model).
 */
#ifndef ORVIDCDEFS_H
#define ORVIDCDEFS_H

#include "spice3_host.h"

/* Signals, in the order of the derivative fields. */
enum {
  ORVIDC_C,
  ORVIDC_B,
  ORVIDC_E,
  ORVIDC_S,
  ORVIDC_CI,
  ORVIDC_EI,
  ORVIDC_BP,
  ORVIDC_BI,
  ORVIDC_SI,
  ORVIDC_TH,
  ORVIDC_SIGNALS
};

typedef struct sDoubleRec {
  double val;
  double D[ORVIDC_SIGNALS];
} DoubleRec;

/* The model's parameters, in the record's order (abet, kf and af are kept
   but not read by the equations; tnom in degrees Celsius; boltz and charge
   the constants of the thermal voltage; itmax and reltol those of the
   transfer-current solution). */
#define ORVIDC_MODEL_PARAMETERS(X) \
  X(c10)                           \
  X(qp0)                           \
  X(ich)                           \
  X(hfe)                           \
  X(hfc)                           \
  X(hjei)                          \
  X(hjci)                          \
  X(tr)                            \
  X(ibeis)                         \
  X(mbei)                          \
  X(ireis)                         \
  X(mrei)                          \
  X(ibeps)                         \
  X(mbep)                          \
  X(ireps)                         \
  X(mrep)                          \
  X(mcf)                           \
  X(ibcis)                         \
  X(mbci)                          \
  X(ibcxs)                         \
  X(mbcx)                          \
  X(ibets)                         \
  X(abet)                          \
  X(favl)                          \
  X(qavl)                          \
  X(alfav)                         \
  X(alqav)                         \
  X(rbi0)                          \
  X(rbx)                           \
  X(fgeo)                          \
  X(fdqr0)                         \
  X(fcrbi)                         \
  X(fqi)                           \
  X(re)                            \
  X(rcx)                           \
  X(itss)                          \
  X(msf)                           \
  X(iscs)                          \
  X(msc)                           \
  X(tsf)                           \
  X(rsu)                           \
  X(csu)                           \
  X(cjei0)                         \
  X(vdei)                          \
  X(zei)                           \
  X(aljei)                         \
  X(cjep0)                         \
  X(vdep)                          \
  X(zep)                           \
  X(aljep)                         \
  X(cjci0)                         \
  X(vdci)                          \
  X(zci)                           \
  X(vptci)                         \
  X(cjcx0)                         \
  X(vdcx)                          \
  X(zcx)                           \
  X(vptcx)                         \
  X(fbc)                           \
  X(cjs0)                          \
  X(vds)                           \
  X(zs)                            \
  X(vpts)                          \
  X(t0)                            \
  X(dt0h)                          \
  X(tbvl)                          \
  X(tef0)                          \
  X(gtfe)                          \
  X(thcs)                          \
  X(ahc)                           \
  X(fthc)                          \
  X(rci0)                          \
  X(vlim)                          \
  X(vces)                          \
  X(vpt)                           \
  X(ceox)                          \
  X(cbcpar)                        \
  X(alqf)                          \
  X(alit)                          \
  X(kf)                            \
  X(af)                            \
  X(latb)                          \
  X(latl)                          \
  X(vgb)                           \
  X(alb)                           \
  X(alt0)                          \
  X(kt0)                           \
  X(zetaci)                        \
  X(alvs)                          \
  X(alces)                         \
  X(zetarbi)                       \
  X(zetarbx)                       \
  X(zetarcx)                       \
  X(zetare)                        \
  X(zetacx)                        \
  X(rth)                           \
  X(cth)                           \
  X(tnom)                          \
  X(boltz)                         \
  X(charge)                        \
  X(itmax)                         \
  X(reltol)

#define ORVIDC_MODEL_FIELD(p) double p;
#define ORVIDC_COUNT(p) +1
enum { ORVIDC_NUM_PARAMETERS = 0 ORVIDC_MODEL_PARAMETERS(ORVIDC_COUNT) };

typedef struct sORVIDCinstance ORVIDCinstance;

typedef struct sORVIDCmodel {
  int ORVIDCmodType;
  struct sORVIDCmodel *ORVIDCnextModel;
  ORVIDCinstance *ORVIDCinstances;
  IFuid ORVIDCmodName;
  ORVIDC_MODEL_PARAMETERS(ORVIDC_MODEL_FIELD)
  /* Host's part: given flags, one per parameter. */
  unsigned char ORVIDCgiven[ORVIDC_NUM_PARAMETERS];
} ORVIDCmodel;

struct sORVIDCinstance {
  ORVIDCmodel *ORVIDCmodPtr;
  ORVIDCinstance *ORVIDCnextInstance;
  IFuid ORVIDCname;
  int ORVIDCstates;
  /* Circuit node of each signal (c b e s given; the rest made or shared). */
  int ORVIDCnode[ORVIDC_SIGNALS];
  double *ORVIDCptr[ORVIDC_SIGNALS][ORVIDC_SIGNALS];
  double ORVIDCterminal[4]; /* currents into c, b, e, s */
};

/* Evaluates one instance at the voltages of its ten signals (the six
   internal ones after the four external ones, in signal order); the branch
   currents are left in I_b_ci ... I_si_s. */
void ORVIDCevaluate(double vc, double vb, double ve, double vs, double vci, double vei, double vbp,
                    double vbi, double vsi, double vth, CKTcircuit *ckt, ORVIDCinstance *inst);

DoubleRec HICRBI(DoubleRec rbi0, DoubleRec fdqr0, DoubleRec fgeo, DoubleRec fqi, DoubleRec qp0,
                 DoubleRec VT, DoubleRec sel, DoubleRec Qjei, DoubleRec Qjci, DoubleRec Qf,
                 DoubleRec ibei);
DoubleRec HICFCI(DoubleRec zb, DoubleRec zl, DoubleRec w);
DoubleRec HICFCT(DoubleRec z, DoubleRec w);

/* The branch currents of the last evaluation. */
extern DoubleRec I_b_ci, I_b_bp, I_bp_bi, I_bp_ei, I_bp_si, I_bp_ci, I_bp_e, I_bi_ci, I_bi_ei,
    I_si_ci, I_ci_ei, I_ci_c, I_ei_e, I_si_s;

#endif /* ORVIDCDEFS_H */
