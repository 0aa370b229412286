/*
 * Test device plug-in with a nonlinear branch, written by hand after the
 * device contract: a junction diode from a to b, I(a,b) <+ is (exp(V/vt)
 * - 1) with the limited exponential and vt at the instance temperature,
 * scaled by the area.  No limiting of the junction voltage, so that a
 * large source defeats plain Newton iterations from zero.  Host items
 * imported by name; exported names prefixed DIT.
 */
#include <math.h>
#include <stdio.h>

#include "spice.h"
#include "cktdefs.h"
#include "devdefs.h"
#include "sperror.h"

/* Stamps a two-terminal device into the host's circuit matrix and keeps its parameters, queries
   and cleanup. DITparam and DITmParam store values with a given flag; DITsetup fills in defaults
   for the rest and reserves state slots and matrix elements; DITload then linearises the current
   around the present voltage. The current and conductance that a load leaves in the instance are
   what DITask, DITacLoad and DITconvTest read, so they need a load before them. */
#define ID_IS 110
#define ID_AREA 211
#define ID_TEMP 212
#define ID_IA 218

typedef struct sDITmodel DITmodel;
/* Nothing in this file writes modPtr, nextInstance, name or node; DITsetup relies on them being
   filled in before it runs. */
typedef struct sDITinstance {
  DITmodel *modPtr;
  struct sDITinstance *nextInstance;
  IFuid name;
  int states;
  int node[2];
  double *ptr[2][2];
  double area, temp;
  /* i_old keeps the current of the load before, for DITconvTest; g is the conductance last
     stamped, which DITacLoad uses again. */
  double i, i_old, g;
  unsigned areaGiven : 1, tempGiven : 1;
} DITinstance;

struct sDITmodel {
  int modType;
  DITmodel *nextModel;
  DITinstance *instances;
  IFuid modName;
  int level;
  double is;
  unsigned levelGiven : 1, isGiven : 1;
};

IFparm DITpTable[] = {
    IOP("area", ID_AREA, IF_REAL, "area"),
    IOP("temp", ID_TEMP, IF_REAL, "temp"),
    OP("Ia", ID_IA, IF_REAL, "Ia Current"),
};
IFparm DITmPTable[] = {
    IOP("level", 100, IF_INTEGER, "Spice Level for DIT "),
    IP("dit", 101, IF_FLAG, "Flag to indicate DITtype device"),
    IOP("is", ID_IS, IF_REAL, "is"),
};
char *DITnames[] = {"anode", "bnode"};
int DITnSize = NUMELEMS(DITnames);
int DITpTSize = NUMELEMS(DITpTable);
int DITmPTSize = NUMELEMS(DITmPTable);
int DITiSize = sizeof(DITinstance);
int DITmSize = sizeof(DITmodel);

/* Above 150 the curve goes on along its tangent at 150, so x = 160 gives 11 * exp(150). Very small
   arguments take the power series up to the fourth power. */
static double explin(double x) {
  if (x >= 300) return exp(300.0);
  if (fabs(x) < 1.0e-7) return 1.0 + x + 0.5 * x * x + x * x * x / 6.0 + x * x * x * x / 24.0;
  if (x > 150) return exp(150.0) * (1.0 + (x - 150));
  return exp(x);
}

int DITparam(int param, IFvalue *value, GENinstance *inst, IFvalue *select) {
  DITinstance *here = (DITinstance *)inst;
  (void)select;
  if (value == NULL || here == NULL) return E_BADPARM;
  if (param == ID_AREA) {
    here->area = value->rValue;
    here->areaGiven = TRUE;
  } else if (param == ID_TEMP) {
    here->temp = value->rValue;
    here->tempGiven = TRUE;
  } else {
    return E_BADPARM;
  }
  return OK;
}

int DITmParam(int param, IFvalue *value, GENmodel *inMod) {
  DITmodel *mod = (DITmodel *)inMod;
  if (value == NULL || mod == NULL) return E_BADPARM;
  /* The type flag carries nothing to store, but it still needs a non-null value to get past the
     check above. */
  if (param == 101) return OK;
  if (param == 100) {
    mod->level = value->iValue;
    mod->levelGiven = TRUE;
  } else if (param == ID_IS) {
    mod->is = value->rValue;
    mod->isGiven = TRUE;
  } else {
    return E_BADPARM;
  }
  return OK;
}

int DITask(CKTcircuit *ckt, GENinstance *inst, int which, IFvalue *value, IFvalue *select) {
  DITinstance *here = (DITinstance *)inst;
  (void)ckt;
  (void)select;
  if (here == NULL || value == NULL) return E_BADPARM;
  if (which == ID_AREA)
    value->rValue = here->area;
  else if (which == ID_TEMP)
    value->rValue = here->temp;
  else if (which == ID_IA)
    value->rValue = here->i;
  else
    return E_BADPARM;
  return OK;
}

int DITsetup(SMPmatrix *matrix, GENmodel *inModel, CKTcircuit *ckt, int *states) {
  DITmodel *mod;
  DITinstance *here;
  int r, c;
  for (mod = (DITmodel *)inModel; mod != NULL; mod = mod->nextModel) {
    /* Defaults depend on the given flags and not on the stored numbers, so an explicit zero is
       kept and a repeated setup leaves given values alone. */
    if (!mod->levelGiven) mod->level = 1;
    if (!mod->isGiven) mod->is = 1.0e-14;
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      here->states = *states;
      *states += 2;
      if (!here->areaGiven) here->area = 1.0;
      /* The instance temperature is held in Celsius, while CKTtemp is in kelvin; DITload adds
         CONSTCtoK back. */
      if (!here->tempGiven) here->temp = ckt->CKTtemp - CONSTCtoK;
      for (r = 0; r < 2; ++r)
        for (c = 0; c < 2; ++c)
          if ((here->ptr[r][c] = SMPmakeElt(matrix, here->node[r], here->node[c])) == NULL)
            return E_NOMEM;
    }
  }
  return OK;
}

int DITload(GENmodel *inModel, CKTcircuit *ckt) {
  DITmodel *mod;
  DITinstance *here;
  double v, vt, e, ieq;
  for (mod = (DITmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      /* The order of the tests matters: the predictor mode takes the voltage from state vector 1
         even when a bit of the second mask is set as well. With neither, the device starts from 0
         V, where e is 1, the current 0 and ieq 0. */
      if (ckt->CKTmode & MODEINITPRED)
        v = ckt->CKTstate1[here->states] - ckt->CKTstate1[here->states + 1];
      else if (ckt->CKTmode & 0x3d00)
        v = ckt->CKTrhsOld[here->node[0]] - ckt->CKTrhsOld[here->node[1]];
      else
        v = 0.0;
      ckt->CKTstate0[here->states] = ckt->CKTrhsOld[here->node[0]];
      ckt->CKTstate0[here->states + 1] = ckt->CKTrhsOld[here->node[1]];
      vt = (here->temp + CONSTCtoK) * CONSTboltz / CHARGE;
      e = explin(v / vt);
      /* The old current has to be saved before the next line overwrites it, or DITconvTest would
         compare a value with itself. */
      here->i_old = here->i;
      here->i = here->area * mod->is * (e - 1.0);
      /* CKTgmin goes into the conductance but not into the current. Since ieq takes g * v off
         again, the stamped current at a settled voltage is still here->i. */
      here->g = here->area * mod->is * e / vt + ckt->CKTgmin;
      ieq = here->i - here->g * v;
      *here->ptr[0][0] += here->g;
      *here->ptr[1][1] += here->g;
      *here->ptr[0][1] -= here->g;
      *here->ptr[1][0] -= here->g;
      ckt->CKTrhs[here->node[0]] -= ieq;
      ckt->CKTrhs[here->node[1]] += ieq;
    }
  return OK;
}

/* The small-signal stamp is the conductance of the last load, CKTgmin included. There is no
   charge, so nothing goes into the imaginary parts. */
int DITacLoad(GENmodel *inModel, CKTcircuit *ckt) {
  DITmodel *mod;
  DITinstance *here;
  (void)ckt;
  for (mod = (DITmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      *here->ptr[0][0] += here->g;
      *here->ptr[1][1] += here->g;
      *here->ptr[0][1] -= here->g;
      *here->ptr[1][0] -= here->g;
    }
  return OK;
}

int DITconvTest(GENmodel *inModel, CKTcircuit *ckt) {
  DITmodel *mod;
  DITinstance *here;
  double tol;
  for (mod = (DITmodel *)inModel; mod != NULL; mod = mod->nextModel)
    for (here = mod->instances; here != NULL; here = here->nextInstance) {
      tol = ckt->CKTreltol * MAX(FABS(here->i_old), FABS(here->i)) + ckt->CKTabstol;
      /* Written as a negated "less than" so that a NaN current counts as not converged. The first
         failing instance ends the search, so CKTnoncon rises by one at most per call. */
      if (!(FABS(here->i_old - here->i) < tol)) {
        ckt->CKTnoncon++;
        ckt->CKTtroubleElt = (GENinstance *)here;
        return OK;
      }
    }
  return OK;
}

void DITdestroy(GENmodel **inModel) {
  DITmodel *mod, *nextMod;
  DITinstance *here, *next;
  for (mod = (DITmodel *)*inModel; mod != NULL; mod = nextMod) {
    nextMod = mod->nextModel;
    for (here = mod->instances; here != NULL; here = next) {
      /* The link is read before the instance is freed, as it lies in the memory being released. */
      next = here->nextInstance;
      FREE(here);
    }
    FREE(mod);
  }
  *inModel = NULL;
}
