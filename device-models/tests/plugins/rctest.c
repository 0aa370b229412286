/*
 * Test device plug-in, written by hand after the device contract: ports a
 * and b, internal node nc, a linear resistor r (instance, default 1000)
 * from a to nc, and from nc to b a capacitor c (instance, default 1e-12) in
 * parallel with a leakage conductance g (model, default 1e-12).  Every
 * contribution is scaled by the area.
 *
 * Built once per binding style, the exported names prefixed with MODEL:
 *   default                      host items imported by name;
 *   RCTEST_OWN_ITEMS             defines the ten host items other than
 *                                NbVoltSrc itself (functions as pointers);
 *   RCTEST_OWN_FUNCTIONS         defines the five circuit and matrix
 *                                functions as pointers, imports the rest;
 *   RCTEST_NO_DEVICE_TABLE       exports no device table.
 */
#include <stdio.h>
#include <string.h>

#include "spice.h"
#include "cktdefs.h"
#include "devdefs.h"
#include "sperror.h"

/* Implements a three-node R-C device for the host, with the tables and entry points named through
   X(). Parameters are stored with given flags, setup fills in defaults and creates node nc, and
   load picks the node voltages for the current mode and hands them to evaluate, which computes,
   integrates and stamps. The currents, charges and derivatives that evaluate leaves in the
   instance are then read by ask, acLoad, convTest and trunc, so those depend on an earlier load.
   unsetup undoes the node creation, and destroy frees the lists. */
#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
/* MODEL comes from the build. CAT passes its arguments on through CAT2 so that MODEL is expanded
   before ## joins it: with MODEL set to RCT, X(load) becomes RCTload, while a direct a##b would
   give MODELload. */
#define X(name) CAT(MODEL, name)
#define STR2(a) #a
#define STR(a) STR2(a)

#if defined(RCTEST_OWN_ITEMS) || defined(RCTEST_OWN_FUNCTIONS)
/* Calls look the same whether these are functions or pointers. As file-scope variables they start
   out null, so they must be filled in before setup makes the first call through them. */
int (*CKTmkVolt)(CKTcircuit *, CKTnode **, IFuid, char *);
int (*CKTdltNNum)(CKTcircuit *, int);
double *(*SMPmakeElt)(SMPmatrix *, int, int);
int (*NIintegrate)(CKTcircuit *, double *, double *, double, int);
int (*CKTterr)(int, CKTcircuit *, double *);
#endif
#ifdef RCTEST_OWN_ITEMS
void (*txfree)(void *);
/* The streams start out null here as well: cp_err has to be set before dSetup, noise or sSetup
   prints, and fpDebug before SpiceDebugMode becomes 1. */
FILE *cp_err;
FILE *fpDebug;
int SpiceDebugMode;
double *VaryPval;
#endif

/* Parameter ids: three parameters, so the instance quantities start at 213. */
#define ID_LEVEL 100
#define ID_FLAG 101
#define ID_R 110
#define ID_C 111
#define ID_G 112
#define ID_AREA 213
#define ID_TEMP 214
/* Ids of related quantities must stay consecutive and in the order of the instance arrays, because
   ask subtracts the first id of a group to get an index: ID_VNC - ID_VA is 2, the place of nc in
   v. */
#define ID_ICVA 215
#define ID_ICVB 216
#define ID_VA 217
#define ID_VB 218
#define ID_VNC 219
#define ID_ANODE 220
#define ID_BNODE 221
#define ID_NCNODE 222
#define ID_IA 223
#define ID_IB 224
#define ID_QA 225
#define ID_QB 226
#define ID_I_A_NC 227
#define ID_I_NC_B 231
#define ID_IQ_NC_B 235
#define ID_Q_NC_B 236

#define NSIG 3
#define NUM_STATES 5 /* va, vb, vnc, charge, its current */
/* NIintegrate writes the current into the slot after the charge, so the two must stay adjacent. An
   instance with states = 10 has its voltages in 10 to 12, the charge in 13 and its current in 14. */
#define ST_Q 3

typedef struct sRCTmodel RCTmodel;
typedef struct sRCTinstance {
  RCTmodel *modPtr;
  struct sRCTinstance *nextInstance;
  IFuid name;
  int states;
  int node[NSIG]; /* a, b (filled by the host), nc */
  /* Matrix elements by row and column, both in the order a, b, nc. */
  double *ptr[NSIG][NSIG];
  double area, temp, r, c;
  double icv[2];
  double v[NSIG];
  /* Terminal values for a and b, counted positive into the device. i_old holds the currents of the
     load before, for convTest. */
  double i[2], i_old[2], q[2];
  /* The _d arrays hold derivatives with respect to the voltages of a, b and nc. After a transient
     load, i_nc_b and i_nc_b_d also contain the capacitor's share. */
  double i_a_nc, i_a_nc_d[NSIG], i_nc_b, i_nc_b_d[NSIG];
  double iq_nc_b, q_nc_b, q_nc_b_d[NSIG];
  unsigned areaGiven : 1, tempGiven : 1, rGiven : 1, cGiven : 1, icvaGiven : 1, icvbGiven : 1;
} RCTinstance;

struct sRCTmodel {
  int modType;
  RCTmodel *nextModel;
  RCTinstance *instances;
  IFuid modName;
  int level;
  double g;
  unsigned levelGiven : 1, gGiven : 1;
};

IFparm X(pTable)[] = {
    IOP("area", ID_AREA, IF_REAL, "area"),
    IOP("temp", ID_TEMP, IF_REAL, "temp"),
    IOP("r", ID_R, IF_REAL, "r"),
    IOP("c", ID_C, IF_REAL, "c"),
    OP("icva", ID_ICVA, IF_REAL, "Initial  Va  voltage"),
    OP("icvb", ID_ICVB, IF_REAL, "Initial  Vb  voltage"),
    OP("Va", ID_VA, IF_REAL, "a Voltage Node"),
    OP("Vb", ID_VB, IF_REAL, "b Voltage Node"),
    OP("Vnc", ID_VNC, IF_REAL, "nc Voltage Node"),
    OP("Ia", ID_IA, IF_REAL, "Ia Current"),
    OP("Ib", ID_IB, IF_REAL, "Ib Current"),
    OP("Qa", ID_QA, IF_REAL, "Qa Charge"),
    OP("Qb", ID_QB, IF_REAL, "Qb Charge"),
    OPU("I_a_nc", ID_I_A_NC, IF_REAL, "I_a_nc Current"),
    OPU("I_nc_b", ID_I_NC_B, IF_REAL, "I_nc_b Current"),
    OPU("Iq_nc_b", ID_IQ_NC_B, IF_REAL, "Iq_nc_b Current"),
    OPU("q_nc_b", ID_Q_NC_B, IF_REAL, "q_nc_b Charge"),
    OPU("anode", ID_ANODE, IF_INTEGER, "Number of a node"),
    OPU("bnode", ID_BNODE, IF_INTEGER, "Number of b node"),
    OPU("ncnode", ID_NCNODE, IF_INTEGER, "Number of nc node"),
};

/* The flag needs the separate macro MODEL_LC because the preprocessor cannot turn MODEL into lower
   case. */
IFparm X(mPTable)[] = {
    IOP("level", ID_LEVEL, IF_INTEGER, "Spice Level for " STR(MODEL) " "),
    IP(STR(MODEL_LC), ID_FLAG, IF_FLAG, "Flag to indicate " STR(MODEL) "type device"),
    IOP("g", ID_G, IF_REAL, "g"),
};

/* Lists the external terminals only, which makes nSize 2; the third node, nc, is created by setup. */
char *X(names)[] = {"anode", "bnode"};

/* NUMELEMS needs the complete arrays, so these definitions must come after the tables. */
int X(nSize) = NUMELEMS(X(names));
int X(pTSize) = NUMELEMS(X(pTable));
int X(mPTSize) = NUMELEMS(X(mPTable));
int X(iSize) = sizeof(RCTinstance);
int X(mSize) = sizeof(RCTmodel);

/* Sets the given flag along with the value, so that setup can tell an explicit zero from a value
   never set. An id without a case here, such as a node voltage, is refused with E_BADPARM. */
int X(param)(int param, IFvalue *value, GENinstance *inst, IFvalue *select) {
  RCTinstance *here = (RCTinstance *)inst;
  (void)select;
  if (value == NULL || here == NULL) return E_BADPARM;
  switch (param) {
    case ID_AREA:
      here->area = value->rValue;
      here->areaGiven = TRUE;
      return OK;
    case ID_TEMP:
      here->temp = value->rValue;
      here->tempGiven = TRUE;
      return OK;
    case ID_R:
      here->r = value->rValue;
      here->rGiven = TRUE;
      return OK;
    case ID_C:
      here->c = value->rValue;
      here->cGiven = TRUE;
      return OK;
    case ID_ICVA:
      here->icv[0] = value->rValue;
      here->icvaGiven = TRUE;
      return OK;
    case ID_ICVB:
      here->icv[1] = value->rValue;
      here->icvbGiven = TRUE;
      return OK;
  }
  return E_BADPARM;
}

int X(mParam)(int param, IFvalue *value, GENmodel *inMod) {
  RCTmodel *mod = (RCTmodel *)inMod;
  if (value == NULL || mod == NULL) return E_BADPARM;
  switch (param) {
    case ID_FLAG:
      return OK;
    case ID_LEVEL:
      mod->level = value->iValue;
      mod->levelGiven = TRUE;
      return OK;
    case ID_G:
      mod->g = value->rValue;
      mod->gGiven = TRUE;
      return OK;
  }
  return E_BADPARM;
}

/* Sums voltage times admittance over the three nodes, using the derivatives of the last load. That
   load must have been made outside MODETRAN, since a transient one adds the capacitor to the real
   part. With r = 1000, area 1, 1 V at a and 0 V at nc, Ia is 1 mA. Ib is subtracted because the
   branch current leaves the device at b. */
int X(acCurrent)(CKTcircuit *ckt, RCTinstance *here, SPcomplex *Ia, SPcomplex *Ib) {
  int s;
  SPcomplex V, Y, I;
  Ia->real = Ia->imag = 0.0;
  Ib->real = Ib->imag = 0.0;
  for (s = 0; s < NSIG; ++s) {
    V.real = ckt->CKTrhsOld[here->node[s]];
    V.imag = ckt->CKTirhsOld[here->node[s]];
    Y.real = here->i_a_nc_d[s];
    Y.imag = 0.0;
    CMPLX_MULTN(I, V, Y);
    Ia->real += I.real;
    Ia->imag += I.imag;
    Y.real = here->i_nc_b_d[s];
    Y.imag = here->q_nc_b_d[s] * ckt->CKTomega;
    CMPLX_MULTN(I, V, Y);
    Ib->real -= I.real;
    Ib->imag -= I.imag;
  }
  return OK;
}

int X(ask)(CKTcircuit *ckt, GENinstance *inst, int which, IFvalue *value, IFvalue *select) {
  RCTinstance *here = (RCTinstance *)inst;
  SPcomplex I[2];
  int ac;
  (void)select;
  if (here == NULL || here->modPtr == NULL) return E_BADPARM;
  if (SpiceDebugMode == 1)
    fprintf(fpDebug, " Debug : %sask : which :%d  value:%p inst:%p mod:%p \n", STR(MODEL), which,
            (void *)value, (void *)here, (void *)here->modPtr);
  /* Has to come before the null check below: for these two parameters a null value is a request to
     point VaryPval at the field itself, which allows it to be changed in place. A new area takes
     effect at the next load, as evaluate reads the field each time. */
  if (which == ID_AREA || which == ID_TEMP) {
    double *field = which == ID_AREA ? &here->area : &here->temp;
    if (value == NULL)
      VaryPval = field;
    else
      value->rValue = *field;
    return OK;
  }
  if (value == NULL) return E_BADPARM;
  /* Both conditions are needed, because an AC analysis also solves an operating point, during
     which MODEAC is not set and the currents are real. */
  ac = (ckt->CKTcurrentAnalysis & DOING_AC) && (ckt->CKTmode & MODEAC);
  switch (which) {
    case ID_R:
      value->rValue = here->r;
      return OK;
    case ID_C:
      value->rValue = here->c;
      return OK;
    case ID_ICVA:
    case ID_ICVB:
      value->rValue = here->icv[which - ID_ICVA];
      return OK;
    case ID_VA:
    case ID_VB:
    case ID_VNC:
      value->rValue = here->v[which - ID_VA];
      return OK;
    case ID_ANODE:
    case ID_BNODE:
    case ID_NCNODE:
      value->iValue = here->node[which - ID_ANODE];
      return OK;
    case ID_IA:
    case ID_IB:
      if (ac) {
        /* In the AC case the answer goes into cValue instead of rValue, so the caller has to read
           the member that fits the analysis. */
        X(acCurrent)(ckt, here, &I[0], &I[1]);
        value->cValue.real = I[which - ID_IA].real;
        value->cValue.imag = I[which - ID_IA].imag;
      } else {
        value->rValue = here->i[which - ID_IA];
      }
      return OK;
    case ID_QA:
    case ID_QB:
      value->rValue = ac ? 0.0 : here->q[which - ID_QA];
      return OK;
    case ID_I_A_NC:
      value->rValue = here->i_a_nc;
      return OK;
    case ID_I_NC_B:
      value->rValue = here->i_nc_b;
      return OK;
    case ID_IQ_NC_B:
      value->rValue = here->iq_nc_b;
      return OK;
    case ID_Q_NC_B:
      value->rValue = here->q_nc_b;
      return OK;
  }
  return E_BADPARM;
}

int X(mAsk)(CKTcircuit *ckt, GENmodel *inst, int which, IFvalue *value) {
  RCTmodel *mod = (RCTmodel *)inst;
  (void)ckt;
  if (value == NULL || mod == NULL) return E_BADPARM;
  switch (which) {
    case ID_LEVEL:
      value->iValue = mod->level;
      return OK;
    case ID_G:
      value->rValue = mod->g;
      return OK;
  }
  return E_BADPARM;
}

/* Appears in two slots of the device table and can run again on the same instances. Defaults are
   applied where no given flag is set, and the state slots are assigned anew from *states. */
int X(setup)(SMPmatrix *matrix, GENmodel *inModel, CKTcircuit *ckt, int *states) {
  RCTmodel *mod;
  RCTinstance *here;
  int r, c, error;
  CKTnode *tmp;
  for (mod = (RCTmodel *)inModel; mod != NULL; mod = mod->nextModel) {
    if (!mod->levelGiven) mod->level = 1;
    if (!mod->gGiven) mod->g = 1.0e-12;
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      here->states = *states;
      *states += NUM_STATES;
      if (!here->areaGiven) here->area = 1.0;
      /* Kept in Celsius, hence the subtraction from the kelvin value CKTtemp. No equation of this
         device uses it; ask reports it. */
      if (!here->tempGiven) here->temp = ckt->CKTtemp - CONSTCtoK;
      if (!here->rGiven) here->r = 1000.0;
      if (!here->cGiven) here->c = 1.0e-12;
      if (!here->icvaGiven) here->icv[0] = 0.0;
      if (!here->icvbGiven) here->icv[1] = 0.0;
      /* Number 0 marks nc as not yet created. Without the test, a second run of setup would add
         another internal node to the circuit. */
      if (here->node[2] == 0) {
        error = CKTmkVolt(ckt, &tmp, here->name, "ncNode");
        if (error) return error;
        here->node[2] = tmp->number;
      }
      /* Reserves all nine elements, including those whose derivative is zero, so that the stamping
         loops can write through every pointer without testing it. */
      for (r = 0; r < NSIG; ++r)
        for (c = 0; c < NSIG; ++c)
          if ((here->ptr[r][c] = SMPmakeElt(matrix, here->node[r], here->node[c])) == NULL)
            return E_NOMEM;
    }
  }
  return OK;
}

int X(unsetup)(GENmodel *inModel, CKTcircuit *ckt) {
  RCTmodel *mod;
  RCTinstance *here;
  for (mod = (RCTmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance)
      if (here->node[2] != 0) {
        CKTdltNNum(ckt, here->node[2]);
        /* Resetting the number makes the next setup create a fresh node; otherwise it would go on
           using the deleted one. */
        here->node[2] = 0;
      }
  return OK;
}

int X(temp)(GENmodel *inModel, CKTcircuit *ckt) {
  (void)inModel;
  (void)ckt;
  return OK;
}

/* The equation routine: currents and charges with their derivatives, saved
   in the instance; integrated and stamped when hboff is 1. */
static int evaluate(CKTcircuit *ckt, RCTinstance *here, const double *v, int hboff) {
  RCTmodel *mod = here->modPtr;
  double A = here->area, vcb = v[2] - v[1], ieq, geq, ceq;
  /* k is the charge slot of this instance, and k + 1 the slot of its current. */
  int k = here->states + ST_Q, s, error;
  double *row;
  /* The terminal sums are built up with += and -= below, so they have to start from zero on each
     call. */
  here->i[0] = here->i[1] = here->q[0] = here->q[1] = 0.0;
  here->i_a_nc = A * (v[0] - v[2]) / here->r;
  here->i_a_nc_d[0] = A / here->r;
  here->i_a_nc_d[1] = 0.0;
  here->i_a_nc_d[2] = -A / here->r;
  here->i_nc_b = A * mod->g * vcb;
  here->i_nc_b_d[0] = 0.0;
  here->i_nc_b_d[1] = -A * mod->g;
  here->i_nc_b_d[2] = A * mod->g;
  here->q_nc_b = A * here->c * vcb;
  here->q_nc_b_d[0] = 0.0;
  here->q_nc_b_d[1] = -A * here->c;
  here->q_nc_b_d[2] = A * here->c;
  here->q[1] -= here->q_nc_b;
  here->i[0] += here->i_a_nc;
  /* Takes the leakage current alone; the capacitor's current is not known until after the
     integration and is subtracted further down. */
  here->i[1] -= here->i_nc_b;
  /* With hboff 0 the values and derivatives are updated while the matrix, the right-hand side and
     the state vectors stay untouched. load passes 1. */
  if (!hboff) return OK;
  if (ckt->CKTmode & MODETRAN) {
    ckt->CKTstate0[k] = here->q_nc_b;
    /* At the first transient point there is no charge history. Copying the present charge into
       both older vectors makes the integrator see a constant charge, so the step starts without a
       false current. */
    if (ckt->CKTmode & MODEINITTRAN) {
      ckt->CKTstate1[k] = here->q_nc_b;
      ckt->CKTstate2[k] = here->q_nc_b;
    }
    /* The integrated current arrives in state slot k + 1. geq and ceq are not used, because the
       conductance is formed from the charge derivatives below. */
    error = NIintegrate(ckt, &geq, &ceq, 1.0e-12, k);
    if (error) return error;
    here->i_nc_b += ckt->CKTstate0[k + 1];
    /* CKTag[0] is the integrator's factor for the newest charge, so this is the capacitor's
       conductance. With first-order integration and a 10 ns step it is 1e8, and 1 nF contributes
       0.1 S. */
    for (s = 0; s < NSIG; ++s) here->i_nc_b_d[s] += here->q_nc_b_d[s] * ckt->CKTag[0];
    here->iq_nc_b = ckt->CKTstate0[k + 1];
  } else {
    ckt->CKTstate0[k + 1] = 0.0;
  }
  /* Outside MODETRAN the slot was just set to zero, so b then carries the leakage current only. */
  here->i[1] -= ckt->CKTstate0[k + 1];
  /* I(a,nc): rows a and nc */
  ieq = here->i_a_nc;
  /* Leaves in ieq the part of the current that the matrix entries do not account for. For this
     linear resistor it comes to zero: 1 V across 1000 ohm gives 1e-3 - 1e-3 * 1. */
  for (s = 0; s < NSIG; ++s) {
    *here->ptr[0][s] += here->i_a_nc_d[s];
    *here->ptr[2][s] -= here->i_a_nc_d[s];
    ieq -= here->i_a_nc_d[s] * v[s];
  }
  ckt->CKTrhs[here->node[0]] -= ieq;
  ckt->CKTrhs[here->node[2]] += ieq;
  /* I(nc,b): rows nc and b */
  ieq = here->i_nc_b;
  for (s = 0; s < NSIG; ++s) {
    row = here->ptr[2][s];
    *row += here->i_nc_b_d[s];
    *here->ptr[1][s] -= here->i_nc_b_d[s];
    ieq -= here->i_nc_b_d[s] * v[s];
  }
  ckt->CKTrhs[here->node[2]] -= ieq;
  ckt->CKTrhs[here->node[1]] += ieq;
  return OK;
}

int X(load)(GENmodel *inModel, CKTcircuit *ckt) {
  RCTmodel *mod;
  RCTinstance *here;
  double v[NSIG];
  int s, error;
  for (mod = (RCTmodel *)inModel; mod != NULL; mod = mod->nextModel) {
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      /* One of the masked mode bits means that there are earlier voltages to start from; otherwise
         the else branch begins afresh. */
      if (ckt->CKTmode & 0x3d00) {
        for (s = 0; s < NSIG; ++s) {
          if (ckt->CKTmode & MODEINITTRAN) {
            v[s] = ckt->CKTrhsOld[here->node[s]];
            /* Puts the starting voltages into the history, so that a predictor step has a previous
               point to read. */
            ckt->CKTstate1[here->states + s] = v[s];
          } else if (ckt->CKTmode & MODEINITPRED) {
            /* The predictor mode starts from the previous time point instead of the last iterate. */
            v[s] = ckt->CKTstate1[here->states + s];
          } else {
            v[s] = ckt->CKTrhsOld[here->node[s]];
          }
        }
      } else {
        /* Clearing the currents here makes i_old zero as well, so convTest compares the first pass
           with zero and not with a leftover of an earlier analysis. */
        here->i[0] = here->i[1] = 0.0;
        for (s = 0; s < NUM_STATES; ++s)
          ckt->CKTstate0[here->states + s] = ckt->CKTstate1[here->states + s] = 0.0;
        for (s = 0; s < NSIG; ++s) v[s] = 0.0;
        /* Starts from the initial conditions: icv = {0.5, 0} gives a 0.5 V, with b and nc at 0. If
           both are zero in a DC or operating point mode, all three voltages come from CKTrhsOld
           instead. */
        if (ckt->CKTmode & MODEINITJCT) {
          v[0] = here->icv[0];
          v[1] = here->icv[1];
          if (v[0] == 0.0 && v[1] == 0.0 &&
              (ckt->CKTmode & (MODEDCOP | MODETRANOP | MODEDCTRANCURVE)))
            for (s = 0; s < NSIG; ++s) v[s] = ckt->CKTrhsOld[here->node[s]];
        }
      }
      /* The currents must be saved before evaluate overwrites them. */
      here->i_old[0] = here->i[0];
      here->i_old[1] = here->i[1];
      for (s = 0; s < NSIG; ++s) {
        /* Recorded in vector 0, from which the host's rotation of the state vectors brings them to
           vector 1 for the predictor mode above. */
        ckt->CKTstate0[here->states + s] = v[s];
        here->v[s] = v[s];
      }
      error = evaluate(ckt, here, v, 1);
      if (error) return error;
    }
  }
  return OK;
}

/* Stamps the derivatives saved by the last load. That load must have been made outside MODETRAN,
   or the real parts would contain the integrator's capacitor conductance as well. */
int X(acLoad)(GENmodel *inModel, CKTcircuit *ckt) {
  RCTmodel *mod;
  RCTinstance *here;
  int s;
  /* The imaginary part of an element is the double right after its real part, hence the + 1 below.
     For 1 nF at 1 kHz, w is about 6283 and the susceptance about 6.28e-6 S. */
  double w = ckt->CKTomega;
  for (mod = (RCTmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance)
      for (s = 0; s < NSIG; ++s) {
        *here->ptr[0][s] += here->i_a_nc_d[s];
        *here->ptr[2][s] -= here->i_a_nc_d[s];
        *here->ptr[2][s] += here->i_nc_b_d[s];
        *here->ptr[1][s] -= here->i_nc_b_d[s];
        *(here->ptr[2][s] + 1) += w * here->q_nc_b_d[s];
        *(here->ptr[1][s] + 1) -= w * here->q_nc_b_d[s];
      }
  return OK;
}

int X(convTest)(GENmodel *inModel, CKTcircuit *ckt) {
  RCTmodel *mod;
  RCTinstance *here;
  int p;
  double tol;
  for (mod = (RCTmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance)
      for (p = 0; p < 2; ++p) {
        /* Relative to the larger of the two currents, with CKTabstol as the floor near zero: at 1
           mA, a relative tolerance of 1e-3 allows a change of about 1e-6 A. */
        tol = ckt->CKTreltol * MAX(FABS(here->i_old[p]), FABS(here->i[p])) + ckt->CKTabstol;
        /* The negated comparison also catches NaN, which would slip through a plain >= test. One
           failing terminal settles the matter, so the count goes up once per call. */
        if (!(FABS(here->i_old[p] - here->i[p]) < tol)) {
          ckt->CKTnoncon++;
          ckt->CKTtroubleElt = (GENinstance *)here;
          ckt->CKTtroubleNode = 0;
          return OK;
        }
      }
  return OK;
}

int X(trunc)(GENmodel *inModel, CKTcircuit *ckt, double *timeStep) {
  RCTmodel *mod;
  RCTinstance *here;
  int s;
  double csum;
  for (mod = (RCTmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      csum = 0.0;
      for (s = 0; s < NSIG; ++s) csum += FABS(here->q_nc_b_d[s]);
      /* csum is 2 * area * c, so the default 1e-12 F gives 2e-12 and is checked, while a device
         with no capacitance is skipped. CKTterr can only shorten *timeStep, so the tightest limit
         among the instances remains. */
      if (csum > 1.0e-20) CKTterr(here->states + ST_Q, ckt, timeStep);
    }
  return OK;
}

/* Takes missing initial conditions from the node voltages in CKTrhs. The given flags stay clear,
   so a later setup puts these values back to zero. */
int X(getic)(GENmodel *inModel, CKTcircuit *ckt) {
  RCTmodel *mod;
  RCTinstance *here;
  for (mod = (RCTmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      if (!here->icvaGiven) here->icv[0] = ckt->CKTrhs[here->node[0]];
      if (!here->icvbGiven) here->icv[1] = ckt->CKTrhs[here->node[1]];
    }
  return OK;
}

int X(pzLoad)(GENmodel *inModel, CKTcircuit *ckt, SPcomplex *s) {
  (void)inModel;
  (void)ckt;
  (void)s;
  return OK;
}

/* Unlinks and frees the first instance whose name handle or address matches. link points at the
   pointer that leads to the instance, so the head of a list needs no special case. */
int X(delete)(GENmodel *inModel, IFuid name, GENinstance **inInst) {
  RCTmodel *mod;
  RCTinstance **link, *here;
  for (mod = (RCTmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (link = &mod->instances; *link != NULL; link = &(*link)->nextInstance) {
      here = *link;
      if (here->name == name || (inInst != NULL && (GENinstance *)here == *inInst)) {
        *link = here->nextInstance;
        FREE(here);
        /* Must return at once, as the step of the loop would otherwise move on from the changed
           link and skip an instance. */
        return OK;
      }
    }
  return E_NODEV;
}

/* inModel is the address of the list head, so deleting the first model updates the caller's
   pointer. The model's instances are freed with it, and E_NOMOD means that no model matched. */
int X(mDelete)(GENmodel **inModel, IFuid modname, GENmodel *kill) {
  RCTmodel **link, *mod;
  RCTinstance *here, *next;
  for (link = (RCTmodel **)inModel; *link != NULL; link = &(*link)->nextModel) {
    mod = *link;
    if (mod->modName == modname || (kill != NULL && (GENmodel *)mod == kill)) {
      *link = mod->nextModel;
      for (here = mod->instances; here != NULL; here = next) {
        next = here->nextInstance;
        FREE(here);
      }
      FREE(mod);
      return OK;
    }
  }
  return E_NOMOD;
}

void X(destroy)(GENmodel **inModel) {
  RCTmodel *mod, *nextMod;
  RCTinstance *here, *next;
  for (mod = (RCTmodel *)*inModel; mod != NULL; mod = nextMod) {
    /* Both links are read before the memory that holds them is released. */
    nextMod = mod->nextModel;
    for (here = mod->instances; here != NULL; here = next) {
      next = here->nextInstance;
      FREE(here);
    }
    FREE(mod);
  }
  *inModel = NULL;
}

int X(dSetup)(GENmodel *inModel, CKTcircuit *ckt) {
  (void)inModel;
  (void)ckt;
  fprintf(cp_err, "Error !!! Distorsion Analysis not yet implemented for %s model .\n", STR(MODEL));
  return E_UNSUPP;
}

/* The setup mode reports that the analysis is unsupported; other modes are refused as a bad
   parameter without a message. */
int X(disto)(int mode, GENmodel *genmodel, CKTcircuit *ckt) {
  return mode == D_SETUP ? X(dSetup)(genmodel, ckt) : E_BADPARM;
}

/* Ignores its arguments and leaves *OnDens unwritten, so a caller must check for E_UNSUPP before
   reading the density. */
int X(noise)(int mode, int operation, GENmodel *genmodel, CKTcircuit *ckt, Ndata *data,
             double *OnDens) {
  (void)mode;
  (void)operation;
  (void)genmodel;
  (void)ckt;
  (void)data;
  (void)OnDens;
  fprintf(cp_err, "Error !!! NOISE  Analysis not yet implemented for BJT %s model .\n", STR(MODEL));
  return E_UNSUPP;
}

int X(sSetup)(SENstruct *info, GENmodel *inModel) {
  (void)info;
  (void)inModel;
  fprintf(cp_err, "Error !!! AC Sensitivity  Analysis not yet implemented for %s model .\n",
          STR(MODEL));
  return E_UNSUPP;
}

#ifndef RCTEST_NO_DEVICE_TABLE
/* The entries are matched by position, so an unused slot needs its NULL; dropping one would shift
   the functions after it into the wrong slots. setup fills two slots, which its test on node nc
   allows for. pzLoad, delete, mDelete, disto, noise and sSetup are not listed and can be reached
   by their exported names. */
SPICEdev X(info) = {
    {STR(MODEL), STR(MODEL) " Verilog A Model for VELUMORA SPICE ", &X(nSize), &X(nSize), X(names),
     &X(pTSize), X(pTable), &X(mPTSize), X(mPTable), DEV_DEFAULT},
    X(param),
    X(mParam),
    X(load),
    X(setup),
    X(unsetup),
    X(setup),
    X(temp),
    X(trunc),
    NULL,
    X(acLoad),
    NULL,
    X(destroy),
    NULL,
    NULL,
    X(getic),
    X(ask),
    X(mAsk),
    NULL,
    X(convTest),
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    &X(iSize),
    &X(mSize),
};
#endif
