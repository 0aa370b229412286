/*
 * Test device plug-in with voltage branches, written by hand after the
 * device contract: ports a and b, an internal node c that no branch
 * touches, and
 *   V(a)   <+ 2 V(b) + 3      voltage branch a_gnd, branch node bra_gnd
 *   V(b,a) <+ V(a) + V(b) - 2 voltage branch b_a, branch node brb_a
 *   I(b,a) <+ V(a) + V(b) - 2 current branch b_a
 * so that V(a) = 1 and V(b) = -1.  Exported names prefixed MODEL; binding:
 * the five circuit and matrix functions as pointers of its own, the rest
 * imported, no device table.
 */
#include <stdio.h>

#include "spice.h"
#include "cktdefs.h"
#include "devdefs.h"
#include "sperror.h"

#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
#define X(name) CAT(MODEL, name)

int (*CKTmkVolt)(CKTcircuit *, CKTnode **, IFuid, char *);
int (*CKTdltNNum)(CKTcircuit *, int);
double *(*SMPmakeElt)(SMPmatrix *, int, int);
int (*NIintegrate)(CKTcircuit *, double *, double *, double, int);
int (*CKTterr)(int, CKTcircuit *, double *);

#define NSIG 3  /* a, b, c */
#define NBR 2   /* bra_gnd, brb_a */
#define NNODE 6 /* ground, a, b, c, bra_gnd, brb_a: index 0 is the ground */

#define ID_AREA 210
#define ID_VA 214
#define ID_IA 220
#define ID_IB 221

typedef struct sVBmodel VBmodel;
typedef struct sVBinstance {
  VBmodel *modPtr;
  struct sVBinstance *nextInstance;
  IFuid name;
  int states;
  int node[NSIG + NBR]; /* a, b (filled by the host), c, bra_gnd, brb_a */
  double *ptr[NNODE][NNODE];
  double area;
  double v[NSIG];
  double i[2], i_old[2];
  unsigned areaGiven : 1;
} VBinstance;

struct sVBmodel {
  int modType;
  VBmodel *nextModel;
  VBinstance *instances;
  IFuid modName;
  int level;
  unsigned levelGiven : 1;
};

IFparm X(pTable)[] = {
    IOP("area", ID_AREA, IF_REAL, "area"),          OP("Va", ID_VA, IF_REAL, "a Voltage Node"),
    OP("Vb", ID_VA + 1, IF_REAL, "b Voltage Node"), OP("Vc", ID_VA + 2, IF_REAL, "c Voltage Node"),
    OP("Ia", ID_IA, IF_REAL, "Ia Current"),         OP("Ib", ID_IB, IF_REAL, "Ib Current"),
};
IFparm X(mPTable)[] = {
    IOP("level", 100, IF_INTEGER, "Spice Level for VB "),
    IP("vb", 101, IF_FLAG, "Flag to indicate VBtype device"),
};
char *X(names)[] = {"anode", "bnode"};
int X(nSize) = NUMELEMS(X(names));
int X(pTSize) = NUMELEMS(X(pTable));
int X(mPTSize) = NUMELEMS(X(mPTable));
int X(iSize) = sizeof(VBinstance);
int X(mSize) = sizeof(VBmodel);

int X(param)(int param, IFvalue *value, GENinstance *inst, IFvalue *select) {
  VBinstance *here = (VBinstance *)inst;
  (void)select;
  if (value == NULL || here == NULL || param != ID_AREA) return E_BADPARM;
  here->area = value->rValue;
  here->areaGiven = TRUE;
  return OK;
}

int X(mParam)(int param, IFvalue *value, GENmodel *inMod) {
  VBmodel *mod = (VBmodel *)inMod;
  if (value == NULL || mod == NULL) return E_BADPARM;
  if (param == 101) return OK;
  if (param != 100) return E_BADPARM;
  mod->level = value->iValue;
  mod->levelGiven = TRUE;
  return OK;
}

int X(ask)(CKTcircuit *ckt, GENinstance *inst, int which, IFvalue *value, IFvalue *select) {
  VBinstance *here = (VBinstance *)inst;
  (void)ckt;
  (void)select;
  if (here == NULL || value == NULL) return E_BADPARM;
  if (which == ID_AREA)
    value->rValue = here->area;
  else if (which >= ID_VA && which < ID_VA + NSIG)
    value->rValue = here->v[which - ID_VA];
  else if (which == ID_IA || which == ID_IB)
    value->rValue = here->i[which - ID_IA];
  else
    return E_BADPARM;
  return OK;
}

/* Matrix index of a node field: 0 ground, 1.. the instance's nodes. */
static int nodeOf(VBinstance *here, int idx) {
  return idx == 0 ? 0 : here->node[idx - 1];
}

int X(setup)(SMPmatrix *matrix, GENmodel *inModel, CKTcircuit *ckt, int *states) {
  static char *suffix[] = {"cNode", "bra_gndNode", "brb_aNode"};
  VBmodel *mod;
  VBinstance *here;
  CKTnode *tmp;
  int k, r, c, error;
  for (mod = (VBmodel *)inModel; mod != NULL; mod = mod->nextModel) {
    if (!mod->levelGiven) mod->level = 1;
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      here->states = *states;
      *states += NSIG + NBR;
      if (!here->areaGiven) here->area = 1.0;
      for (k = 2; k < NSIG + NBR; ++k) {
        if (here->node[k] != 0) continue;
        error = CKTmkVolt(ckt, &tmp, here->name, suffix[k - 2]);
        if (error) return error;
        here->node[k] = tmp->number;
      }
      for (r = 0; r < NNODE; ++r)
        for (c = 0; c < NNODE; ++c)
          if ((here->ptr[r][c] = SMPmakeElt(matrix, nodeOf(here, r), nodeOf(here, c))) == NULL)
            return E_NOMEM;
    }
  }
  return OK;
}

int X(unsetup)(GENmodel *inModel, CKTcircuit *ckt) {
  VBmodel *mod;
  VBinstance *here;
  int k;
  for (mod = (VBmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance)
      for (k = 2; k < NSIG + NBR; ++k)
        if (here->node[k] != 0) {
          CKTdltNNum(ckt, here->node[k]);
          here->node[k] = 0;
        }
  return OK;
}

/* A voltage branch p_n with branch node br: value val (of -e) and its
   derivatives d over a, b, c; indexes are matrix-index slots (0 ground,
   1 a, 2 b, 3 c, 4 bra_gnd, 5 brb_a). */
static void stampVoltage(CKTcircuit *ckt, VBinstance *here, int p, int n, int br, double val,
                         const double *d, const double *v) {
  double ieq = val - ckt->CKTgmin * v[br - 1];
  int s;
  for (s = 0; s < NSIG; ++s) {
    *here->ptr[br][s + 1] += d[s];
    *here->ptr[0][s + 1] -= d[s];
    ieq -= d[s] * v[s];
  }
  *here->ptr[br][br] += ckt->CKTgmin;
  *here->ptr[0][br] -= ckt->CKTgmin;
  ckt->CKTrhs[nodeOf(here, br)] -= ieq;
  NbVoltSrc++;
  *here->ptr[p][br] += 1;
  *here->ptr[n][br] -= 1;
  *here->ptr[br][p] += 1;
  *here->ptr[br][n] -= 1;
}

int X(load)(GENmodel *inModel, CKTcircuit *ckt) {
  VBmodel *mod;
  VBinstance *here;
  double v[NSIG + NBR], x, d[NSIG], ieq;
  int s;
  for (mod = (VBmodel *)inModel; mod != NULL; mod = mod->nextModel) {
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      for (s = 0; s < NSIG + NBR; ++s) {
        if (ckt->CKTmode & MODEINITPRED)
          v[s] = ckt->CKTstate1[here->states + s];
        else if (ckt->CKTmode & 0x3d00)
          v[s] = ckt->CKTrhsOld[here->node[s]];
        else
          v[s] = 0.0;
        ckt->CKTstate0[here->states + s] = v[s];
        if (s < NSIG) here->v[s] = v[s];
      }
      here->i_old[0] = here->i[0];
      here->i_old[1] = here->i[1];
      x = v[0] + v[1] + 5;
      /* V(a) <+ 2 V(b) + 3 */
      d[0] = 0.0;
      d[1] = -2.0 * here->area;
      d[2] = 0.0;
      stampVoltage(ckt, here, 1, 0, 4, -(2 * v[1] + 3) * here->area, d, v);
      /* V(b,a) <+ x - 7 */
      d[0] = d[1] = -here->area;
      stampVoltage(ckt, here, 2, 1, 5, -(x - 7) * here->area, d, v);
      /* I(b,a) <+ x - 7 */
      ieq = (x - 7) * here->area - here->area * (v[0] + v[1]);
      for (s = 0; s < 2; ++s) {
        *here->ptr[2][s + 1] += here->area;
        *here->ptr[1][s + 1] -= here->area;
      }
      ckt->CKTrhs[here->node[1]] -= ieq;
      ckt->CKTrhs[here->node[0]] += ieq;
      /* port currents: the branch currents and the current branch */
      here->i[0] = v[3] - v[4] - (x - 7) * here->area;
      here->i[1] = v[4] + (x - 7) * here->area;
    }
  }
  return OK;
}

int X(convTest)(GENmodel *inModel, CKTcircuit *ckt) {
  VBmodel *mod;
  VBinstance *here;
  int p;
  double tol;
  for (mod = (VBmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance)
      for (p = 0; p < 2; ++p) {
        tol = ckt->CKTreltol * MAX(FABS(here->i_old[p]), FABS(here->i[p])) + ckt->CKTabstol;
        if (!(FABS(here->i_old[p] - here->i[p]) < tol)) {
          ckt->CKTnoncon++;
          ckt->CKTtroubleElt = (GENinstance *)here;
          return OK;
        }
      }
  return OK;
}

void X(destroy)(GENmodel **inModel) {
  VBmodel *mod, *nextMod;
  VBinstance *here, *next;
  for (mod = (VBmodel *)*inModel; mod != NULL; mod = nextMod) {
    nextMod = mod->nextModel;
    for (here = mod->instances; here != NULL; here = next) {
      next = here->nextInstance;
      FREE(here);
    }
    FREE(mod);
  }
  *inModel = NULL;
}
