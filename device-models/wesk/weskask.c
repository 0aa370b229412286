/*
 * WESK: the generated instance query without the port-charge cases, which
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

#include "weskdef.h"

/* Side channel of WESKask: a query for area or temp with a null value leaves the field's address
   here instead of copying the number. There is one pointer for all instances, so the next such
   query overwrites it. */
extern double *VaryPval;
extern FILE *fpDebug;
extern int SpiceDebugMode;

/* Both macros expect locals named ckt and here. The argument is the name of an instance member
   holding a node number, which indexes the solution vector: the real parts here, the imaginary
   parts in the next macro. */
#define WESKVREAL(n1) (*(ckt->CKTrhsOld + here->n1))
#define WESKVIMAG(n1) (*(ckt->CKTirhsOld + here->n1))

/*
 * Function to  compute the COMPLEX circuit Curents using the
 * small signal parameters saved during a previous DC operating
 * point analysis.
 */
int WESKacCurrent(ckt, here, Id, Ig, Ivbr)
CKTcircuit *ckt;
WESKinstance *here;
/* All three results are written on each call, so the caller must pass three valid pointers even
   when it wants one current. */
SPcomplex *Id;
SPcomplex *Ig;
SPcomplex *Ivbr;
{
  double omega;
  /* Scratch for one product at a time: terminal voltage, resulting current and admittance. They
     are refilled for each terminal. */
  SPcomplex V, I, AcCond;
  SPcomplex i_d_g, i_vbr_gnd;
  SPcomplex i_q_vbr_gnd;

  omega = ckt->CKTomega;

  /* active current : i_d_g */
  i_d_g.real = 0.0;
  i_d_g.imag = 0.0;
  /* The branch current is linear in the terminal voltages, so it is summed as derivative times
     voltage over d, g and vbr. */
  V.real = WESKVREAL(WESKINdNode);
  V.imag = WESKVIMAG(WESKINdNode);
  /* A conductance has no imaginary part, so the current stays in phase with the voltage: V = 2+1j
     with a derivative of 0.5 adds 1+0.5j. */
  AcCond.real = here->WESKINi_d_g_D_d;
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_d_g.real += I.real;
  i_d_g.imag += I.imag;
  V.real = WESKVREAL(WESKINgNode);
  V.imag = WESKVIMAG(WESKINgNode);
  AcCond.real = here->WESKINi_d_g_D_g;
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_d_g.real += I.real;
  i_d_g.imag += I.imag;
  V.real = WESKVREAL(WESKINvbrNode);
  V.imag = WESKVIMAG(WESKINvbrNode);
  AcCond.real = here->WESKINi_d_g_D_vbr;
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_d_g.real += I.real;
  i_d_g.imag += I.imag;

  /* active current : i_vbr_gnd */
  i_vbr_gnd.real = 0.0;
  i_vbr_gnd.imag = 0.0;
  /* The same three-term sum, with the derivatives of the branch from vbr to ground. */
  V.real = WESKVREAL(WESKINdNode);
  V.imag = WESKVIMAG(WESKINdNode);
  AcCond.real = here->WESKINi_vbr_gnd_D_d;
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_vbr_gnd.real += I.real;
  i_vbr_gnd.imag += I.imag;
  V.real = WESKVREAL(WESKINgNode);
  V.imag = WESKVIMAG(WESKINgNode);
  AcCond.real = here->WESKINi_vbr_gnd_D_g;
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_vbr_gnd.real += I.real;
  i_vbr_gnd.imag += I.imag;
  V.real = WESKVREAL(WESKINvbrNode);
  V.imag = WESKVIMAG(WESKINvbrNode);
  AcCond.real = here->WESKINi_vbr_gnd_D_vbr;
  AcCond.imag = 0.0;
  CMPLX_MULTN(I, V, AcCond);
  i_vbr_gnd.real += I.real;
  i_vbr_gnd.imag += I.imag;

  /* reactive current Qelem : i_q_vbr_gnd (vbr,gnd) */
  i_q_vbr_gnd.real = 0.0;
  i_q_vbr_gnd.imag = 0.0;
  V.real = WESKVREAL(WESKINdNode);
  V.imag = WESKVIMAG(WESKINdNode);
  AcCond.real = 0.0;
  /* A charge derivative acts as a capacitance, so its admittance is purely imaginary and grows
     with frequency. With 2e-12 and omega 1e6, a voltage of 1+0j adds 2e-6 to the imaginary part,
     while 0+1j adds -2e-6 to the real part. */
  AcCond.imag = here->WESKINq_vbr_gnd_D_d * omega;
  CMPLX_MULTN(I, V, AcCond);
  i_q_vbr_gnd.real += I.real;
  i_q_vbr_gnd.imag += I.imag;
  V.real = WESKVREAL(WESKINgNode);
  V.imag = WESKVIMAG(WESKINgNode);
  AcCond.real = 0.0;
  AcCond.imag = here->WESKINq_vbr_gnd_D_g * omega;
  CMPLX_MULTN(I, V, AcCond);
  i_q_vbr_gnd.real += I.real;
  i_q_vbr_gnd.imag += I.imag;
  V.real = WESKVREAL(WESKINvbrNode);
  V.imag = WESKVIMAG(WESKINvbrNode);
  AcCond.real = 0.0;
  AcCond.imag = here->WESKINq_vbr_gnd_D_vbr * omega;
  CMPLX_MULTN(I, V, AcCond);
  i_q_vbr_gnd.real += I.real;
  i_q_vbr_gnd.imag += I.imag;

  /*  current on external nodes  from active gm  */
  Id->real = 0.0;
  /* The results are cleared first because the code below only adds and subtracts, and WESKask
     passes uninitialised locals. */
  Id->imag = 0.0;
  Ig->real = 0.0;
  Ig->imag = 0.0;
  Ivbr->real = 0.0;
  Ivbr->imag = 0.0;

  /* Id */
  Id->real += i_d_g.real;
  Id->imag += i_d_g.imag;

  /* Ig */
  Ig->real -= i_d_g.real;
  /* The branch runs from d to g, so what enters at d leaves at g: 3+1j in Id gives -3-1j in Ig. */
  Ig->imag -= i_d_g.imag;

  /* Ivbr */
  Ivbr->real += i_vbr_gnd.real;
  /* The other end of this branch is ground, which is no terminal of the device, so no opposite
     entry is made and the three currents need not sum to zero. */
  Ivbr->imag += i_vbr_gnd.imag;

  /* current on external nodes  from  Qelem */
  Ivbr->real += i_q_vbr_gnd.real;
  /* Ivbr is thus the resistive and the reactive part together; at omega 0 the reactive part
     vanishes. */
  Ivbr->imag += i_q_vbr_gnd.imag;

  return (OK);
} /* End of WESKacCurrent */

/*ARGSUSED*/
int WESKask(ckt, inst, which, value, select)
CKTcircuit *ckt;
GENinstance *inst;
int which;
IFvalue *value;
IFvalue *select;
{
  WESKinstance *here = (WESKinstance *)inst;
  WESKmodel *mod;
  SPcomplex Id, Ig, Ivbr;

  /* Must come before the model pointer is read through here. */
  if (here == NULL) return (E_BADPARM);
  mod = here->WESKmodPtr;
  if (SpiceDebugMode == 1)
    fprintf(fpDebug, " Debug : WESKask : which :%d  value:%p inst:%p mod:%p \n", which,
            (void *)value, (void *)here, (void *)mod);
  /* Tested after the trace, so that a query on an instance without a model still shows up in the
     debug output. */
  if (mod == NULL) return (E_BADPARM);
  /* only area and temp may be asked for the address of their field */
  if ((value == NULL) && (which != WESK_IN_area) && (which != WESK_IN_temp)) return (E_BADPARM);

  switch (which) {
    case WESK_IN_area:
      /* With a null value the caller gets the address of the live field through VaryPval, and a
         write there changes the instance itself. */
      if (value != NULL)
        value->rValue = here->WESKINarea;
      else
        VaryPval = &(here->WESKINarea);
      return (OK);
    case WESK_IN_temp:
      if (value != NULL)
        value->rValue = here->WESKINtemp;
      else
        VaryPval = &(here->WESKINtemp);
      return (OK);
    case WESK_IN_icvd:
      value->rValue = here->WESKINicvd;
      return (OK);
    case WESK_IN_icvg:
      value->rValue = here->WESKINicvg;
      return (OK);
    case WESK_IN_icvvbr:
      value->rValue = here->WESKINicvvbr;
      return (OK);
    case WESK_IN_dNODE:
      value->iValue = here->WESKINdNode;
      return (OK);
    case WESK_IN_gNODE:
      value->iValue = here->WESKINgNode;
      return (OK);
    case WESK_IN_vbrNODE:
      value->iValue = here->WESKINvbrNode;
      return (OK);
    /* Terminal voltages come from the record in every analysis, unlike the terminal currents
       below. */
    case WESK_IN_vd:
      value->rValue = here->WESKINvd;
      return (OK);
    case WESK_IN_vg:
      value->rValue = here->WESKINvg;
      return (OK);
    case WESK_IN_vvbr:
      value->rValue = here->WESKINvvbr;
      return (OK);
    case WESK_IN_id:
      /* The complex current is computed only when both the analysis and the mode say AC; ckt is
         tested first because it may be null. The caller must apply the same condition to know
         whether cValue or rValue was filled. */
      if ((ckt != NULL) && (ckt->CKTcurrentAnalysis & DOING_AC) && (ckt->CKTmode & MODEAC)) {
        (void)WESKacCurrent(ckt, here, &Id, &Ig, &Ivbr);
        value->cValue.real = Id.real;
        value->cValue.imag = Id.imag;
      } else {
        value->rValue = here->WESKINid;
      }
      return (OK);
    /* Same choice as for Id. WESKacCurrent works out all three currents and two are dropped. */
    case WESK_IN_ig:
      if ((ckt != NULL) && (ckt->CKTcurrentAnalysis & DOING_AC) && (ckt->CKTmode & MODEAC)) {
        (void)WESKacCurrent(ckt, here, &Id, &Ig, &Ivbr);
        value->cValue.real = Ig.real;
        value->cValue.imag = Ig.imag;
      } else {
        value->rValue = here->WESKINig;
      }
      return (OK);
    case WESK_IN_ivbr:
      if ((ckt != NULL) && (ckt->CKTcurrentAnalysis & DOING_AC) && (ckt->CKTmode & MODEAC)) {
        (void)WESKacCurrent(ckt, here, &Id, &Ig, &Ivbr);
        value->cValue.real = Ivbr.real;
        value->cValue.imag = Ivbr.imag;
      } else {
        value->rValue = here->WESKINivbr;
      }
      return (OK);
    /* From here on the stored values are returned even during AC. The derivatives are the ones
       WESKacCurrent multiplies by the node voltages. */
    case WESK_IN_i_d_g:
      value->rValue = here->WESKINi_d_g;
      return (OK);
    case WESK_IN_i_d_g_D_d:
      value->rValue = here->WESKINi_d_g_D_d;
      return (OK);
    case WESK_IN_i_d_g_D_g:
      value->rValue = here->WESKINi_d_g_D_g;
      return (OK);
    case WESK_IN_i_d_g_D_vbr:
      value->rValue = here->WESKINi_d_g_D_vbr;
      return (OK);
    case WESK_IN_i_vbr_gnd:
      value->rValue = here->WESKINi_vbr_gnd;
      return (OK);
    case WESK_IN_i_vbr_gnd_D_d:
      value->rValue = here->WESKINi_vbr_gnd_D_d;
      return (OK);
    case WESK_IN_i_vbr_gnd_D_g:
      value->rValue = here->WESKINi_vbr_gnd_D_g;
      return (OK);
    case WESK_IN_i_vbr_gnd_D_vbr:
      value->rValue = here->WESKINi_vbr_gnd_D_vbr;
      return (OK);
    /* The stored real number; the AC reactive current is reported only as part of Ivbr. */
    case WESK_IN_iq_vbr_gnd:
      value->rValue = here->WESKINiq_vbr_gnd;
      return (OK);
    case WESK_INq_vbr_gnd:
      value->rValue = here->WESKINq_vbr_gnd;
      return (OK);
    case WESK_INq_vbr_gnd_D_d:
      value->rValue = here->WESKINq_vbr_gnd_D_d;
      return (OK);
    case WESK_INq_vbr_gnd_D_g:
      value->rValue = here->WESKINq_vbr_gnd_D_g;
      return (OK);
    case WESK_INq_vbr_gnd_D_vbr:
      value->rValue = here->WESKINq_vbr_gnd_D_vbr;
      return (OK);
    /* An id without a case fails and leaves value untouched. */
    default:
      return (E_BADPARM);
  }
  /* NOTREACHED */
}

/* End of weskask.c */
