/*
 * QUELMOR: the generated instance query without the port-charge cases, which
 * have no ids in this model.
 */
#include <stdio.h>
#include "ifsim.h"
#include "cktdefs.h"
#include "spice.h"
#include "sperror.h"
#include "devdefs.h"
#include "suffix.h"
#include "const.h"

#include "quelmordef.h"

/* Second output channel of QUELMORask: when area or temp is asked for with a null value, the
   address of the field is stored here instead of its contents being copied. */
extern double *VaryPval;
extern FILE *fpDebug;
extern int SpiceDebugMode;

/* These macros expand to fields of a local variable that must be called here. The two below also
   need a local ckt, and take a field name, not a node number. */
#define NUM_Nbr_a_gnd here->QUELMORINbr_a_gndNode
#define NUM_Nbr_b_a here->QUELMORINbr_b_aNode
/* The node number is an offset into the last solution vector, real part here and imaginary part in
   the next macro. */
#define QUELMORVREAL(n1) (*(ckt->CKTrhsOld + here->n1))
#define QUELMORVIMAG(n1) (*(ckt->CKTirhsOld + here->n1))

/*
 * Function to  compute the COMPLEX circuit Curents using the
 * small signal parameters saved during a previous DC operating
 * point analysis.
 */
int QUELMORacCurrent(ckt, here, Ia, Ib)
CKTcircuit *ckt;
QUELMORinstance *here;
SPcomplex *Ia;
SPcomplex *Ib;
{
  double omega;
  SPcomplex V, I, AcCond;
  SPcomplex i_b_a;
  SPcomplex iv_a_gnd, iv_b_a;

  omega = ckt->CKTomega;

  /* active current : i_b_a */
  i_b_a.real = 0.0;
  i_b_a.imag = 0.0;
  /* The small-signal current is linear in the node voltages: each phasor is multiplied by the
     saved derivative for that node and summed. With derivatives -0.001 for a, 0.001 for b and 0
     for c, Va = 1 and Vb = 3 + 2j give 0.002 + 0.002j. */
  V.real = QUELMORVREAL(QUELMORINaNode);
  V.imag = QUELMORVIMAG(QUELMORINaNode);
  AcCond.real = here->QUELMORINi_b_a_D_a;
  /* A derivative is a real conductance, so it scales both parts of V without turning its phase. */
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_b_a.real += I.real;
  i_b_a.imag += I.imag;
  V.real = QUELMORVREAL(QUELMORINbNode);
  V.imag = QUELMORVIMAG(QUELMORINbNode);
  AcCond.real = here->QUELMORINi_b_a_D_b;
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_b_a.real += I.real;
  i_b_a.imag += I.imag;
  V.real = QUELMORVREAL(QUELMORINcNode);
  V.imag = QUELMORVIMAG(QUELMORINcNode);
  AcCond.real = here->QUELMORINi_b_a_D_c;
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_b_a.real += I.real;
  i_b_a.imag += I.imag;

  /* V Branch active && reactive  current : i_a_gnd */
  iv_a_gnd.real = ckt->CKTrhsOld[NUM_Nbr_a_gnd];
  /* Voltage branches have their own unknowns in the solution vector, so their currents are read
     directly instead of being built from conductances. */
  iv_a_gnd.imag = ckt->CKTirhsOld[NUM_Nbr_a_gnd];

  /* V Branch active && reactive  current : i_b_a */
  iv_b_a.real = ckt->CKTrhsOld[NUM_Nbr_b_a];
  iv_b_a.imag = ckt->CKTirhsOld[NUM_Nbr_b_a];

  /*  current on external nodes  from active gm  */
  Ia->real = 0.0;
  /* The outputs are accumulated below, so whatever the caller left in them must be cleared first. */
  Ia->imag = 0.0;
  Ib->real = 0.0;
  Ib->imag = 0.0;

  /* Ia */
  Ia->real -= i_b_a.real;
  /* The b-a currents are subtracted at a and added at b, so they cancel in the sum and Ia + Ib
     equals the a-gnd branch current. With i_b_a = 2, iv_a_gnd = 5 and iv_b_a = 1, Ia is 2 and Ib
     is 3. */
  Ia->imag -= i_b_a.imag;
  Ia->real += iv_a_gnd.real;
  Ia->imag += iv_a_gnd.imag;
  Ia->real -= iv_b_a.real;
  Ia->imag -= iv_b_a.imag;

  /* Ib */
  Ib->real += i_b_a.real;
  Ib->imag += i_b_a.imag;
  Ib->real += iv_b_a.real;
  Ib->imag += iv_b_a.imag;

  /* current on external nodes  from  Qelem */

  return (OK);
} /* End of QUELMORacCurrent */

/*ARGSUSED*/
int QUELMORask(ckt, inst, which, value, select)
CKTcircuit *ckt;
GENinstance *inst;
int which;
IFvalue *value;
IFvalue *select;
{
  QUELMORinstance *here = (QUELMORinstance *)inst;
  QUELMORmodel *mod;
  SPcomplex Ia, Ib;

  /* Tested before the model pointer is fetched through here. */
  if (here == NULL) return (E_BADPARM);
  mod = here->QUELMORmodPtr;
  /* The trace comes before the model check, so a query on an instance without a model is still
     logged. */
  if (SpiceDebugMode == 1)
    fprintf(fpDebug, " Debug : QUELMORask : which :%d  value:%p inst:%p mod:%p \n", which,
            (void *)value, (void *)here, (void *)mod);
  if (mod == NULL) return (E_BADPARM);
  /* only area and temp may be asked for the address of their field */
  if ((value == NULL) && (which != QUELMOR_IN_area) && (which != QUELMOR_IN_temp))
    return (E_BADPARM);

  /* From here on value can be null only for area and temp, which is why the other cases write
     through it without a test. */
  switch (which) {
    case QUELMOR_IN_area:
      if (value != NULL)
        value->rValue = here->QUELMORINarea;
      else
        VaryPval = &(here->QUELMORINarea);
      return (OK);
    case QUELMOR_IN_temp:
      /* The field holds degrees Celsius, as QUELMORsetup's default shows, so code writing through
         VaryPval must use that unit as well. */
      if (value != NULL)
        value->rValue = here->QUELMORINtemp;
      else
        VaryPval = &(here->QUELMORINtemp);
      return (OK);
    case QUELMOR_IN_icva:
      value->rValue = here->QUELMORINicva;
      return (OK);
    case QUELMOR_IN_icvb:
      value->rValue = here->QUELMORINicvb;
      return (OK);
    case QUELMOR_IN_aNODE:
      value->iValue = here->QUELMORINaNode;
      return (OK);
    case QUELMOR_IN_bNODE:
      value->iValue = here->QUELMORINbNode;
      return (OK);
    case QUELMOR_IN_cNODE:
      value->iValue = here->QUELMORINcNode;
      return (OK);
    case QUELMOR_IN_va:
      value->rValue = here->QUELMORINva;
      return (OK);
    case QUELMOR_IN_vb:
      value->rValue = here->QUELMORINvb;
      return (OK);
    case QUELMOR_IN_vc:
      value->rValue = here->QUELMORINvc;
      return (OK);
    case QUELMOR_IN_ia:
      /* Both the analysis flag and the mode flag must be set before phasors are computed. A null
         ckt is tested first and falls back to the stored real current. */
      if ((ckt != NULL) && (ckt->CKTcurrentAnalysis & DOING_AC) && (ckt->CKTmode & MODEAC)) {
        (void)QUELMORacCurrent(ckt, here, &Ia, &Ib);
        /* In the AC case the answer is in cValue, otherwise in rValue, so the caller has to read
           the member that matches the analysis. */
        value->cValue.real = Ia.real;
        value->cValue.imag = Ia.imag;
      } else {
        value->rValue = here->QUELMORINia;
      }
      return (OK);
    case QUELMOR_IN_ib:
      /* Same choice as for Ia. QUELMORacCurrent fills both currents on every call, and here only
         Ib is used. */
      if ((ckt != NULL) && (ckt->CKTcurrentAnalysis & DOING_AC) && (ckt->CKTmode & MODEAC)) {
        (void)QUELMORacCurrent(ckt, here, &Ia, &Ib);
        value->cValue.real = Ib.real;
        value->cValue.imag = Ib.imag;
      } else {
        value->rValue = here->QUELMORINib;
      }
      return (OK);
    case QUELMOR_IN_i_b_a:
      value->rValue = here->QUELMORINi_b_a;
      return (OK);
    case QUELMOR_IN_i_b_a_D_a:
      value->rValue = here->QUELMORINi_b_a_D_a;
      return (OK);
    case QUELMOR_IN_i_b_a_D_b:
      value->rValue = here->QUELMORINi_b_a_D_b;
      return (OK);
    case QUELMOR_IN_i_b_a_D_c:
      value->rValue = here->QUELMORINi_b_a_D_c;
      return (OK);
    case QUELMOR_IN_v_a_gnd:
      value->rValue = here->QUELMORINv_a_gnd;
      return (OK);
    case QUELMOR_IN_v_a_gnd_D_a:
      value->rValue = here->QUELMORINv_a_gnd_D_a;
      return (OK);
    case QUELMOR_IN_v_a_gnd_D_b:
      value->rValue = here->QUELMORINv_a_gnd_D_b;
      return (OK);
    case QUELMOR_IN_v_a_gnd_D_c:
      value->rValue = here->QUELMORINv_a_gnd_D_c;
      return (OK);
    case QUELMOR_IN_v_b_a:
      value->rValue = here->QUELMORINv_b_a;
      return (OK);
    case QUELMOR_IN_v_b_a_D_a:
      value->rValue = here->QUELMORINv_b_a_D_a;
      return (OK);
    case QUELMOR_IN_v_b_a_D_b:
      value->rValue = here->QUELMORINv_b_a_D_b;
      return (OK);
    case QUELMOR_IN_v_b_a_D_c:
      value->rValue = here->QUELMORINv_b_a_D_c;
      return (OK);
    default:
      /* An unknown id leaves value untouched. */
      return (E_BADPARM);
  }
  /* NOTREACHED */
}

/* End of quelmorask.c */
