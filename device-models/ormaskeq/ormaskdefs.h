/*
 * Records of the hand-written HICUM level-2 bipolar transistor device ORMASK:
 * the model record (one per model card) and the instance record (one per
 * transistor), shared by the equation object ormaskeq and the device code of
 * the host that creates and fills them.  The parameter lists are given once,
 * as lists of names, and expanded into the fields.
 */
#ifndef ORMASKDEFS_H
#define ORMASKDEFS_H

#include "spice3_host.h"

/* The model card's parameters, in declared order. */
#define ORMASK_MODEL_PARAMETERS(X) \
  X(is)                            \
  X(c10)                           \
  X(qp0)                           \
  X(ich)                           \
  X(hfe)                           \
  X(hfc)                           \
  X(hjei)                          \
  X(hjci)                          \
  X(mcf)                           \
  X(ibeis)                         \
  X(mbei)                          \
  X(ireis)                         \
  X(mrei)                          \
  X(ibeps)                         \
  X(mbep)                          \
  X(ireps)                         \
  X(mrep)                          \
  X(ibcis)                         \
  X(mbci)                          \
  X(ibcxs)                         \
  X(mbcx)                          \
  X(ibets)                         \
  X(abet)                          \
  X(favl)                          \
  X(qavl)                          \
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
  X(msr)                           \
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
  X(alhc)                          \
  X(fthc)                          \
  X(rci0)                          \
  X(vlim)                          \
  X(vces)                          \
  X(vpt)                           \
  X(tr)                            \
  X(zetacx)                        \
  X(ceox)                          \
  X(ccox)                          \
  X(alqf)                          \
  X(alit)                          \
  X(kf)                            \
  X(af)                            \
  X(krbi)                          \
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
  X(alfav)                         \
  X(alqav)                         \
  X(cibgap)                        \
  X(rth)                           \
  X(cth)

/* The instance's parameter values (working and nominal block), in order:
   the model's list without cibgap, with cjcx0s after fbc. */
#define ORMASK_INSTANCE_PARAMETERS(X) \
  X(is)                               \
  X(c10)                              \
  X(qp0)                              \
  X(ich)                              \
  X(hfe)                              \
  X(hfc)                              \
  X(hjei)                             \
  X(hjci)                             \
  X(mcf)                              \
  X(ibeis)                            \
  X(mbei)                             \
  X(ireis)                            \
  X(mrei)                             \
  X(ibeps)                            \
  X(mbep)                             \
  X(ireps)                            \
  X(mrep)                             \
  X(ibcis)                            \
  X(mbci)                             \
  X(ibcxs)                            \
  X(mbcx)                             \
  X(ibets)                            \
  X(abet)                             \
  X(favl)                             \
  X(qavl)                             \
  X(rbi0)                             \
  X(rbx)                              \
  X(fgeo)                             \
  X(fdqr0)                            \
  X(fcrbi)                            \
  X(fqi)                              \
  X(re)                               \
  X(rcx)                              \
  X(itss)                             \
  X(msf)                              \
  X(msr)                              \
  X(iscs)                             \
  X(msc)                              \
  X(tsf)                              \
  X(rsu)                              \
  X(csu)                              \
  X(cjei0)                            \
  X(vdei)                             \
  X(zei)                              \
  X(aljei)                            \
  X(cjep0)                            \
  X(vdep)                             \
  X(zep)                              \
  X(aljep)                            \
  X(cjci0)                            \
  X(vdci)                             \
  X(zci)                              \
  X(vptci)                            \
  X(cjcx0)                            \
  X(vdcx)                             \
  X(zcx)                              \
  X(vptcx)                            \
  X(fbc)                              \
  X(cjcx0s)                           \
  X(cjs0)                             \
  X(vds)                              \
  X(zs)                               \
  X(vpts)                             \
  X(t0)                               \
  X(dt0h)                             \
  X(tbvl)                             \
  X(tef0)                             \
  X(gtfe)                             \
  X(thcs)                             \
  X(alhc)                             \
  X(fthc)                             \
  X(rci0)                             \
  X(vlim)                             \
  X(vces)                             \
  X(vpt)                              \
  X(tr)                               \
  X(zetacx)                           \
  X(ceox)                             \
  X(ccox)                             \
  X(alqf)                             \
  X(alit)                             \
  X(kf)                               \
  X(af)                               \
  X(krbi)                             \
  X(latb)                             \
  X(latl)                             \
  X(vgb)                              \
  X(alb)                              \
  X(alt0)                             \
  X(kt0)                              \
  X(zetaci)                           \
  X(alvs)                             \
  X(alces)                            \
  X(zetarbi)                          \
  X(zetarbx)                          \
  X(zetarcx)                          \
  X(zetare)                           \
  X(alfav)                            \
  X(alqav)                            \
  X(rth)                              \
  X(cth)

/* The matrix entries the device stamps, 50 in all. By the usual SPICE naming the lower-case part
   is the row and the upper-case part the column, so biEI is the bi row's entry in the ei column.
   Off-diagonal entries are listed in both orders, for example biEI with eiBI and pdCI with ciPD.
   Entries with gnd belong to a row or column of ground and are kept as ordinary names, so code
   that loops over the list meets them too. A new coupling between nodes needs its name here before
   it can have a pointer field. */
#define ORMASK_MATRIX_POINTERS(X) \
  X(biBI)                         \
  X(biEI)                         \
  X(eiBI)                         \
  X(eiEI)                         \
  X(pdCI)                         \
  X(gndCI)                        \
  X(pdEI)                         \
  X(gndEI)                        \
  X(pdBI)                         \
  X(gndBI)                        \
  X(biCI)                         \
  X(ciBI)                         \
  X(ciCI)                         \
  X(eiCI)                         \
  X(ciEI)                         \
  X(bpBP)                         \
  X(bpEI)                         \
  X(eiBP)                         \
  X(bpBI)                         \
  X(biBP)                         \
  X(ciBP)                         \
  X(bpCI)                         \
  X(bB)                           \
  X(ciB)                          \
  X(bCI)                          \
  X(cC)                           \
  X(ciC)                          \
  X(cCI)                          \
  X(bpB)                          \
  X(bBP)                          \
  X(eE)                           \
  X(eiE)                          \
  X(eEI)                          \
  X(sS)                           \
  X(ciSI)                         \
  X(siCI)                         \
  X(siBP)                         \
  X(bpSI)                         \
  X(eBP)                          \
  X(bpE)                          \
  X(siS)                          \
  X(sSI)                          \
  X(siSI)                         \
  X(biGND)                        \
  X(eiGND)                        \
  X(biPD)                         \
  X(eiPD)                         \
  X(ciGND)                        \
  X(ciPD)                         \
  X(pdPD)

/* These macros are handed to the lists as X and turn each name into one field. The name is pasted
   with ##, which keeps it from being macro-expanded first. For is, this one declares ORMASKis in
   the model record; the IN in the instance macros keeps the two records' names apart. */
#define ORMASK_MODEL_FIELD(p) double ORMASK##p;
#define ORMASK_WORK_FIELD(p) double ORMASKIN##p;
/* The suffix lets the same instance list be expanded twice in one record: is gives ORMASKINis for
   the working value and ORMASKINis_tnom for the nominal one. */
#define ORMASK_NOMINAL_FIELD(p) double ORMASKIN##p##_tnom;
/* Gives for biEI the field ORMASKINbiEIptr, the address of that matrix element rather than its
   value. */
#define ORMASK_POINTER_FIELD(p) double *ORMASKIN##p##ptr;
/* Works on the bare parameter name, so is gives ORMASKisGiven; no parameter may be called type,
   level, tnom or tjmax, whose flags are declared by hand. */
#define ORMASK_GIVEN_FIELD(p) unsigned int ORMASK##p##Given : 1;

/* Number of 32-bit words of the model's given flags (type, level, tnom,
   tjmax, then one per parameter: 105 bits). */
#define ORMASK_MODEL_GIVEN_WORDS 4

/* Named ahead of its definition because the two records point at each other: a model heads the
   list of its instances and an instance points back to its model. */
typedef struct sORMASKinstance ORMASKinstance;

/* Models of this device form a chain through ORMASKnextModel, and each one heads a chain of
   instances linked by ORMASKnextInstance; visiting all transistors therefore takes a loop over
   models with a loop over instances inside it. The equation object and the host must be built from
   the same record, since a field added on one side alone would shift everything after it. */
typedef struct sORMASKmodel {
  /* These first four fields follow the order of SPICE3's generic model header, through which a
     host walks models without knowing the device. Keep them first, with their order and types
     unchanged. */
  int ORMASKmodType;
  struct sORMASKmodel *ORMASKnextModel;
  ORMASKinstance *ORMASKinstances;
  IFuid ORMASKmodName;
  int ORMASKtype;
  int ORMASKlevel;
  /* tnom and tjmax stand outside the parameter list, so they get no working or nominal field in
     the instance and their flags are declared separately below. */
  double ORMASKtnom;  /* kelvin */
  double ORMASKtjmax; /* kelvin */
  /* Expands to 101 doubles in list order. The flags below come from the same list, so parameter j,
     counted from 0, has flag j + 4: is has flag 4 and cth, the last, flag 104. Inserting a name in
     the middle moves the values and flags of all later ones. */
  ORMASK_MODEL_PARAMETERS(ORMASK_MODEL_FIELD)
  /* Given flags, one bit each, packed 32 to a word: flag k (type, level,
     tnom, tjmax, then one per parameter) is bit k % 32 of word k / 32, by
     its name or through the words. */
  union {
    /* The word view allows flags to be reached by number or cleared together. For cth, flag 104,
       this is word 104 / 32 = 3 and bit 104 % 32 = 8. Both views agree only where the compiler
       fills bit-fields from the lowest bit upwards, as is usual on little-endian platforms. The
       105 flags leave 23 of the 128 bits free; beyond 23 further parameters the number of words
       must grow, or the last flags lie outside this array. */
    unsigned int ORMASKgiven[ORMASK_MODEL_GIVEN_WORDS];
    /* The struct has no name, so its flags are reached as direct members of the model, for example
       model->ORMASKisGiven. */
    struct {
      unsigned int ORMASKtypeGiven : 1;
      unsigned int ORMASKlevelGiven : 1;
      unsigned int ORMASKtnomGiven : 1;
      unsigned int ORMASKtjmaxGiven : 1;
      /* Must follow the four flags above and use the model's list, not the instance's, to keep the
         numbering of value and flag in step. */
      ORMASK_MODEL_PARAMETERS(ORMASK_GIVEN_FIELD)
    };
  };
} ORMASKmodel;

struct sORMASKinstance {
  /* Like the model's first fields, the record starts in the order of SPICE3's generic instance
     header: model, next instance, name, first state. Generic host code reaches instances through
     these, so new fields belong further down. */
  ORMASKmodel *ORMASKmodPtr;
  ORMASKinstance *ORMASKnextInstance;
  IFuid ORMASKname;
  /* Offset of this instance's first slot in the circuit's state vectors. Slot k of the instance is
     element ORMASKstates + k, with k from 0 to ORMASK_NUM_STATES - 1; a larger k would run into
     slots that belong to another device. */
  int ORMASKstates;
  /* Ten node numbers, one for each voltage field further down, but in a different order: pd comes
     fifth here and last among the voltages. The two groups cannot be walked in step by index. */
  int ORMASKINcNode;
  int ORMASKINbNode;
  int ORMASKINeNode;
  int ORMASKINsNode;
  int ORMASKINpdNode;
  int ORMASKINbpNode;
  int ORMASKINciNode;
  int ORMASKINbiNode;
  int ORMASKINeiNode;
  int ORMASKINsiNode;
  /* One pointer per listed entry, through which a load adds its contributions directly, without
     looking up row and column. A conductance g between bi and ei, for instance, adds g through the
     biBI and eiEI pointers and subtracts it through biEI and eiBI. They point into the circuit's
     matrix and hold good only as long as its elements stay in place. */
  ORMASK_MATRIX_POINTERS(ORMASK_POINTER_FIELD)
  double ORMASKINic, ORMASKINib, ORMASKINie, ORMASKINic_old, ORMASKINib_old, ORMASKINie_old;
  double ORMASKnVar[3][13];
  double ORMASKINvc, ORMASKINvb, ORMASKINve, ORMASKINvs, ORMASKINvbp, ORMASKINvci, ORMASKINvbi,
      ORMASKINvei, ORMASKINvsi, ORMASKINvpd;
  /* Each of these six, and ORMASKINoff after them, has a given flag at the end of the record,
     because the stored value alone cannot tell a 0 that was set from one that was not. */
  double ORMASKINmult, ORMASKINicvbe, ORMASKINicvce, ORMASKINicves, ORMASKINtemp, ORMASKINdta;
  int ORMASKINoff;
  double ORMASKINtj, ORMASKIN_Utemp;
  ORMASK_INSTANCE_PARAMETERS(ORMASK_WORK_FIELD)
  ORMASK_INSTANCE_PARAMETERS(ORMASK_NOMINAL_FIELD)
  double ORMASKINi_bei, ORMASKINi_rei, ORMASKINi_jei, ORMASKINi_t, ORMASKINi_tr, ORMASKINi_jci,
      ORMASKINi_bci, ORMASKINi_dei, ORMASKINi_dci, ORMASKINi_avl, ORMASKINi_rbi, ORMASKINi_bep,
      ORMASKINi_rep, ORMASKINi_tun, ORMASKINi_jep, ORMASKINi_bcx, ORMASKINi_jcx2, ORMASKINi_jcx1,
      ORMASKINi_js, ORMASKINi_tsu, ORMASKINi_dsu, ORMASKINi_eox, ORMASKINi_cox, ORMASKINi_csu,
      ORMASKINi_th, ORMASKINi_rcx, ORMASKINi_rbx, ORMASKINi_re, ORMASKINi_jsc, ORMASKINi_rsu,
      ORMASKINp_dis;
  /* Many endings match the currents above, as g_bei does i_bei, but the groups do not run in
     parallel: g_b and s_fc, for example, have no i_ field of the same ending. Address these by
     name, not by offset from a current. */
  double ORMASKINg_bei, ORMASKINg_rei, ORMASKINg_jei, ORMASKINg_b, ORMASKINs_fc, ORMASKINs_ft,
      ORMASKINs_rb, ORMASKINs_rc, ORMASKINg_jci, ORMASKINg_bci, ORMASKINg_dei, ORMASKINg_dci,
      ORMASKINs_fbav, ORMASKINs_fcav, ORMASKINs_ftav, ORMASKINg_bep, ORMASKINg_rep, ORMASKINg_tun,
      ORMASKINg_jep, ORMASKINg_bcx, ORMASKINg_jcx2, ORMASKINg_jcx1, ORMASKINg_js, ORMASKINg_su1,
      ORMASKINg_su2, ORMASKINg_dsu, ORMASKINg_eox, ORMASKINg_cox, ORMASKINg_csu, ORMASKINg_th,
      ORMASKINg_jsc, ORMASKINg_rbi, ORMASKINs_pb, ORMASKINs_pt, ORMASKINs_pc;
  /* Each of these nine has both an i_ and a g_ field with the same ending, as c_jei has i_jei and
     g_jei. The reverse does not hold: eox, cox, csu and th appear with i_ and g_ but have no c_
     field. */
  double ORMASKINc_jei, ORMASKINc_jci, ORMASKINc_dei, ORMASKINc_dci, ORMASKINc_jep, ORMASKINc_jcx2,
      ORMASKINc_jcx1, ORMASKINc_js, ORMASKINc_dsu;
  /* Given flags of the instance parameters, one bit each in one word. */
  struct {
    /* Unlike the model's flags, these share no union with an array of words, so they are set and
       tested by name only. ORMASKINtj and ORMASKIN_Utemp have no flag here. */
    unsigned int ORMASKINmultGiven : 1;
    unsigned int ORMASKINicvbeGiven : 1;
    unsigned int ORMASKINicvceGiven : 1;
    unsigned int ORMASKINicvesGiven : 1;
    unsigned int ORMASKINtempGiven : 1;
    unsigned int ORMASKINdtaGiven : 1;
    unsigned int ORMASKINoffGiven : 1;
  };
};

/* State slots per instance (0 to 36). */
#define ORMASK_NUM_STATES 37

/* The equation object's entry point: evaluates the instance at the node
   voltages in state slots 0 to 9 and loads matrix and right-hand side.
   junction_type 1 NPN, -1 PNP; t_c the instance temperature (kelvin) and
   vt_c its thermal voltage.  Returns 0, NIintegrate's code, or E_INTERN for
   an internal error (reported on cp_err). */
int ORMASKeq(ORMASKinstance *here, int junction_type, double t_c, double vt_c,
             int react_elem_to_be_eval, CKTcircuit *ckt);

#endif /* ORMASKDEFS_H */
