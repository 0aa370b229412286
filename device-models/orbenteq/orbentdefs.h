/*
 * Records and entry point of orbenteq, the HICUM level-0 equations of the
 * module ORBENT in the form the Verilog-A compiler generates them: the
 * model record (83 parameters), the instance record (node numbers, matrix
 * element pointers, port and branch values) and ORBENTevaluate.
 */
#ifndef ORBENTDEFS_H
#define ORBENTDEFS_H

#include "spice3_host.h"

/* Parameters in record order (kf, af and flnqs are kept but not read by the
   equations). */
#define ORBENT_MODEL_PARAMETERS(X) \
  X(is)                            \
  X(mcf)                           \
  X(mcr)                           \
  X(vef)                           \
  X(iqf)                           \
  X(iqr)                           \
  X(iqfh)                          \
  X(tfh)                           \
  X(ibes)                          \
  X(mbe)                           \
  X(ires)                          \
  X(mre)                           \
  X(ibcs)                          \
  X(mbc)                           \
  X(cje0)                          \
  X(vde)                           \
  X(ze)                            \
  X(aje)                           \
  X(t0)                            \
  X(dt0h)                          \
  X(tbvl)                          \
  X(tef0)                          \
  X(gte)                           \
  X(thcs)                          \
  X(ahc)                           \
  X(tr)                            \
  X(rci0)                          \
  X(vlim)                          \
  X(vpt)                           \
  X(vces)                          \
  X(cjci0)                         \
  X(vdci)                          \
  X(zci)                           \
  X(vptci)                         \
  X(cjcx0)                         \
  X(vdcx)                          \
  X(zcx)                           \
  X(vptcx)                         \
  X(fbc)                           \
  X(rbi0)                          \
  X(vr0e)                          \
  X(vr0c)                          \
  X(fgeo)                          \
  X(rbx)                           \
  X(rcx)                           \
  X(re)                            \
  X(iscs)                          \
  X(msc)                           \
  X(cjs0)                          \
  X(vds)                           \
  X(zs)                            \
  X(vpts)                          \
  X(cbcpar)                        \
  X(cbepar)                        \
  X(eavl)                          \
  X(kavl)                          \
  X(kf)                            \
  X(af)                            \
  X(vgb)                           \
  X(vge)                           \
  X(vgc)                           \
  X(vgs)                           \
  X(f1vg)                          \
  X(f2vg)                          \
  X(flnqs)                         \
  X(alt0)                          \
  X(kt0)                           \
  X(zetact)                        \
  X(zetabet)                       \
  X(zetaci)                        \
  X(alvs)                          \
  X(alces)                         \
  X(zetarbi)                       \
  X(zetarbx)                       \
  X(zetarcx)                       \
  X(zetare)                        \
  X(alkav)                         \
  X(aleav)                         \
  X(tnom)                          \
  X(dt)                            \
  X(rth)                           \
  X(cth)                           \
  X(tjmax)

#define ORBENT_MODEL_FIELD(p) double ORBENT##p;
#define ORBENT_COUNT(p) +1
enum { ORBENT_NUM_PARAMETERS = 0 ORBENT_MODEL_PARAMETERS(ORBENT_COUNT) };

/* The ten branches in their order (current from the first node to the
   second), the six that carry a charge, and the fields of their stored
   records. */
#define ORBENT_BRANCHES(X) \
  X(tsh_gnd) X(s_ci) X(b_ci) X(b_e) X(ei_e) X(ci_c) X(b_bi) X(bi_ei) X(ci_ei) X(bi_ci)
#define ORBENT_CHARGE_BRANCHES(X) X(tsh_gnd) X(s_ci) X(b_ci) X(b_e) X(bi_ei) X(bi_ci)
#define ORBENT_SIGNAL_FIELDS(prefix)                                                           \
  double prefix##_D_c, prefix##_D_b, prefix##_D_e, prefix##_D_s, prefix##_D_ci, prefix##_D_bi, \
      prefix##_D_ei, prefix##_D_tsh;
#define ORBENT_BRANCH_VALUE(ab) double ORBENTINi_##ab;
#define ORBENT_BRANCH_DERIVATIVES(ab) ORBENT_SIGNAL_FIELDS(ORBENTINi_##ab)
#define ORBENT_CHARGE_CURRENT(ab) double ORBENTINiq_##ab;
#define ORBENT_CHARGE_VALUE(ab) double ORBENTINq_##ab;
#define ORBENT_CHARGE_DERIVATIVES(ab) ORBENT_SIGNAL_FIELDS(ORBENTINq_##ab)

typedef struct sORBENTinstance ORBENTinstance;

typedef struct sORBENTmodel {
  int ORBENTmodType;
  struct sORBENTmodel *ORBENTnextModel;
  ORBENTinstance *ORBENTinstances;
  IFuid ORBENTmodName;
  int ORBENTlevel;
  ORBENT_MODEL_PARAMETERS(ORBENT_MODEL_FIELD)
  unsigned char ORBENTgiven[ORBENT_NUM_PARAMETERS];
  int ORBENTtype; /* host's part: 1 NPN, -1 PNP */
} ORBENTmodel;

struct sORBENTinstance {
  ORBENTmodel *ORBENTmodPtr;
  ORBENTinstance *ORBENTnextInstance;
  IFuid ORBENTname;
  int ORBENTstates;
  int ORBENTINcNode, ORBENTINbNode, ORBENTINeNode, ORBENTINsNode, ORBENTINtshNode, ORBENTINciNode,
      ORBENTINbiNode, ORBENTINeiNode;
  double *ORBENTINcCptr, *ORBENTINcBptr, *ORBENTINcEptr, *ORBENTINcSptr, *ORBENTINcCIptr,
      *ORBENTINcBIptr;
  double *ORBENTINcEIptr, *ORBENTINcTSHptr, *ORBENTINbCptr, *ORBENTINbBptr, *ORBENTINbEptr,
      *ORBENTINbSptr;
  double *ORBENTINbCIptr, *ORBENTINbBIptr, *ORBENTINbEIptr, *ORBENTINbTSHptr, *ORBENTINeCptr,
      *ORBENTINeBptr;
  double *ORBENTINeEptr, *ORBENTINeSptr, *ORBENTINeCIptr, *ORBENTINeBIptr, *ORBENTINeEIptr,
      *ORBENTINeTSHptr;
  double *ORBENTINsCptr, *ORBENTINsBptr, *ORBENTINsEptr, *ORBENTINsSptr, *ORBENTINsCIptr,
      *ORBENTINsBIptr;
  double *ORBENTINsEIptr, *ORBENTINsTSHptr, *ORBENTINciCptr, *ORBENTINciBptr, *ORBENTINciEptr,
      *ORBENTINciSptr;
  double *ORBENTINciCIptr, *ORBENTINciBIptr, *ORBENTINciEIptr, *ORBENTINciTSHptr, *ORBENTINbiCptr,
      *ORBENTINbiBptr;
  double *ORBENTINbiEptr, *ORBENTINbiSptr, *ORBENTINbiCIptr, *ORBENTINbiBIptr, *ORBENTINbiEIptr,
      *ORBENTINbiTSHptr;
  double *ORBENTINeiCptr, *ORBENTINeiBptr, *ORBENTINeiEptr, *ORBENTINeiSptr, *ORBENTINeiCIptr,
      *ORBENTINeiBIptr;
  double *ORBENTINeiEIptr, *ORBENTINeiTSHptr, *ORBENTINtshCptr, *ORBENTINtshBptr, *ORBENTINtshEptr,
      *ORBENTINtshSptr;
  double *ORBENTINtshCIptr, *ORBENTINtshBIptr, *ORBENTINtshEIptr, *ORBENTINtshTSHptr,
      *ORBENTINgndCptr, *ORBENTINgndBptr;
  double *ORBENTINgndEptr, *ORBENTINgndSptr, *ORBENTINgndCIptr, *ORBENTINgndBIptr,
      *ORBENTINgndEIptr, *ORBENTINgndTSHptr;
  double ORBENTINarea, ORBENTINtemp;
  double ORBENTINicvc, ORBENTINicvb, ORBENTINicve, ORBENTINicvs, ORBENTINicvtsh;
  double ORBENTINvc, ORBENTINvb, ORBENTINve, ORBENTINvs, ORBENTINvtsh, ORBENTINvci, ORBENTINvbi,
      ORBENTINvei;
  double ORBENTINic, ORBENTINib, ORBENTINie, ORBENTINis, ORBENTINitsh;
  double ORBENTINic_old, ORBENTINib_old, ORBENTINie_old, ORBENTINis_old, ORBENTINitsh_old;
  double ORBENTINqc, ORBENTINqb, ORBENTINqe, ORBENTINqs, ORBENTINqtsh;
  /* Stored branch records: static value and derivatives of the ten branches,
     then integrated current, charge and charge derivatives of the six
     charge branches, each under its branch's name; the arrays are the same
     storage in branch order. */
  union {
    struct {
      ORBENT_BRANCHES(ORBENT_BRANCH_VALUE)
      ORBENT_BRANCHES(ORBENT_BRANCH_DERIVATIVES)
      ORBENT_CHARGE_BRANCHES(ORBENT_CHARGE_CURRENT)
      ORBENT_CHARGE_BRANCHES(ORBENT_CHARGE_VALUE)
      ORBENT_CHARGE_BRANCHES(ORBENT_CHARGE_DERIVATIVES)
    };
    struct {
      double ORBENTINi[10], ORBENTINi_D[10][8];
      double ORBENTINiq[6], ORBENTINq[6], ORBENTINq_D[6][8];
    };
  };
  unsigned int ORBENTINgiven;
};

/* State slots per instance: 0 to 7 unused, then charge and current of each
   charge branch. */
#define ORBENTINSq_tsh_gnd ORBENTstates + 8
#define ORBENTINScq_tsh_gnd ORBENTstates + 9
#define ORBENTINSq_s_ci ORBENTstates + 10
#define ORBENTINScq_s_ci ORBENTstates + 11
#define ORBENTINSq_b_ci ORBENTstates + 12
#define ORBENTINScq_b_ci ORBENTstates + 13
#define ORBENTINSq_b_e ORBENTstates + 14
#define ORBENTINScq_b_e ORBENTstates + 15
#define ORBENTINSq_bi_ei ORBENTstates + 16
#define ORBENTINScq_bi_ei ORBENTstates + 17
#define ORBENTINSq_bi_ci ORBENTstates + 18
#define ORBENTINScq_bi_ci ORBENTstates + 19
#define ORBENT_NUM_STATES 20

/* Evaluates one instance at the voltages of its eight signals (c, b, e, s,
   ci, bi, ei, tsh); with hboff not 0 also integrates and loads.  Returns 0
   or NIintegrate's code. */
int ORBENTevaluate(double vc, double vb, double ve, double vs, double vci, double vbi, double vei,
                   double vtsh, CKTcircuit *cktin, ORBENTinstance *herein, int hboff);

#endif /* ORBENTDEFS_H */
