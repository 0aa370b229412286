/*
 * QUELMOR: the generated set-up, with the node maker's suffixes of the
 * branch nodes named bra_gnd and brb_a ("bra_gndNode", "brb_aNode").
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

extern FILE *fpDebug;
extern int SpiceDebugMode;

/* macro to make elements with built in test for out of memory */
#define TSTALLOC(ptr, first, second)                                                   \
  if ((here->ptr = SMPmakeElt(matrix, here->first, here->second)) == (double *)NULL) { \
    return (E_NOMEM);                                                                  \
  }
/* Unlike TSTALLOC, this form takes plain index expressions, which is needed for ground, whose
   index is 0 and which is no field of the instance. Both macros use the local names here and
   matrix and return from the enclosing function on failure. */
#define TSTALLOCN(ptr, first, second)                                      \
  if ((here->ptr = SMPmakeElt(matrix, first, second)) == (double *)NULL) { \
    return (E_NOMEM);                                                      \
  }

/* Prepares each instance in a fixed order: state offset, defaults, extra nodes, then matrix
   elements. The nodes must come before the elements, because the elements are addressed by node
   number. */
int QUELMORsetup(matrix, inModel, ckt, states)
SMPmatrix *matrix;
GENmodel *inModel;
CKTcircuit *ckt;
/* Running total shared with the caller: each instance takes the current value as its offset and
   advances it by QUELMORnumStates. Starting at 10, the second instance begins at 10 +
   QUELMORnumStates. */
int *states;
{
  QUELMORmodel *mod = (QUELMORmodel *)inModel;
  QUELMORinstance *here;
  int error;
  CKTnode *tmp;

  /*  loop through all the models */
  for (; mod != NULL; mod = mod->QUELMORnextModel) {
    /* perform the parameter MODEL defaulting  (default parameter values) */
    if (!mod->QUELMORlevelGiven) mod->QUELMORlevel = 1;

    for (here = mod->QUELMORinstances; here != NULL; here = here->QUELMORnextInstance) {
      /* allocate chunk of state vector */
      here->QUELMORstates = *states;
      *states += QUELMORnumStates;

      /* perform the parameter DEVICE defaulting  (default instance values) */
      if (!here->QUELMORINareaGiven) here->QUELMORINarea = 1.0;
      /* The circuit temperature is in kelvin, so 300.15 becomes 27. The Given flag is not set
         here, so a defaulted temp is worked out again from ckt at each setup. */
      if (!here->QUELMORINtempGiven) here->QUELMORINtemp = ckt->CKTtemp - CONSTCtoK; /* deg C  */
      if (!here->QUELMORINicvaGiven) here->QUELMORINicva = 0.0;
      if (!here->QUELMORINicvbGiven) here->QUELMORINicvb = 0.0;

      /* define  the internal nodes */
      if (here->QUELMORINcNode == 0) {
        /* Number 0 means the node has not been made yet, so running setup again without an unsetup
           keeps the existing node instead of adding another. */
        error = CKTmkVolt(ckt, &tmp, here->QUELMORname, "cNode");
        /* On failure the nodes made so far remain recorded in their instances, where
           QUELMORunsetup can find them. */
        if (error) return (error);
        here->QUELMORINcNode = tmp->number;
      }
      if (here->QUELMORINbr_a_gndNode == 0) {
        /* The branch current is made an unknown through the same call as a voltage node, which
           gives it its own row and column in the matrix. QUELMORacCurrent later reads the current
           at this index. */
        error = CKTmkVolt(ckt, &tmp, here->QUELMORname, "bra_gndNode");
        if (error) return (error);
        here->QUELMORINbr_a_gndNode = tmp->number;
      }
      if (here->QUELMORINbr_b_aNode == 0) {
        error = CKTmkVolt(ckt, &tmp, here->QUELMORname, "brb_aNode");
        if (error) return (error);
        /* All three extra indices are now set, so the elements below can be made. Their pointers
           are reassigned on every setup, even when the nodes were kept. */
        here->QUELMORINbr_b_aNode = tmp->number;
      }

      /* define  the pointer to SPARSE MATRIX  */
      TSTALLOCN(QUELMORINgndAptr, 0, (here->QUELMORINaNode))
      TSTALLOCN(QUELMORINgndBptr, 0, (here->QUELMORINbNode))
      TSTALLOCN(QUELMORINgndCptr, 0, (here->QUELMORINcNode))
      TSTALLOC(QUELMORINaAptr, QUELMORINaNode, QUELMORINaNode)
      TSTALLOC(QUELMORINaBptr, QUELMORINaNode, QUELMORINbNode)
      TSTALLOC(QUELMORINaCptr, QUELMORINaNode, QUELMORINcNode)
      TSTALLOC(QUELMORINbAptr, QUELMORINbNode, QUELMORINaNode)
      TSTALLOC(QUELMORINbBptr, QUELMORINbNode, QUELMORINbNode)
      TSTALLOC(QUELMORINbCptr, QUELMORINbNode, QUELMORINcNode)
      TSTALLOC(QUELMORINcAptr, QUELMORINcNode, QUELMORINaNode)
      TSTALLOC(QUELMORINcBptr, QUELMORINcNode, QUELMORINbNode)
      TSTALLOC(QUELMORINcCptr, QUELMORINcNode, QUELMORINcNode)
      TSTALLOC(QUELMORINbragndAptr, QUELMORINbr_a_gndNode, QUELMORINaNode)
      TSTALLOC(QUELMORINbragndBptr, QUELMORINbr_a_gndNode, QUELMORINbNode)
      TSTALLOC(QUELMORINbragndCptr, QUELMORINbr_a_gndNode, QUELMORINcNode)
      TSTALLOC(QUELMORINbragndBRAGNDptr, QUELMORINbr_a_gndNode, QUELMORINbr_a_gndNode)
      TSTALLOC(QUELMORINaBRAGNDptr, QUELMORINaNode, QUELMORINbr_a_gndNode)
      TSTALLOC(QUELMORINbBRAGNDptr, QUELMORINbNode, QUELMORINbr_a_gndNode)
      TSTALLOC(QUELMORINcBRAGNDptr, QUELMORINcNode, QUELMORINbr_a_gndNode)
      TSTALLOCN(QUELMORINgndBRAGNDptr, (0), (here->QUELMORINbr_a_gndNode))
      TSTALLOCN(QUELMORINbragndGNDptr, (here->QUELMORINbr_a_gndNode), (0))
      TSTALLOC(QUELMORINbrbaAptr, QUELMORINbr_b_aNode, QUELMORINaNode)
      TSTALLOC(QUELMORINbrbaBptr, QUELMORINbr_b_aNode, QUELMORINbNode)
      TSTALLOC(QUELMORINbrbaCptr, QUELMORINbr_b_aNode, QUELMORINcNode)
      TSTALLOC(QUELMORINbrbaBRBAptr, QUELMORINbr_b_aNode, QUELMORINbr_b_aNode)
      TSTALLOC(QUELMORINaBRBAptr, QUELMORINaNode, QUELMORINbr_b_aNode)
      TSTALLOC(QUELMORINbBRBAptr, QUELMORINbNode, QUELMORINbr_b_aNode)
      TSTALLOC(QUELMORINcBRBAptr, QUELMORINcNode, QUELMORINbr_b_aNode)
      TSTALLOCN(QUELMORINgndBRBAptr, (0), (here->QUELMORINbr_b_aNode))
      TSTALLOCN(QUELMORINbrbaGNDptr, (here->QUELMORINbr_b_aNode), (0))
    }
  }
  return (OK);
}

/* Removes the nodes that QUELMORsetup made and zeroes their numbers, so that the next setup
   creates new ones. When HAS_BATCHSIM is defined the body is compiled out and the nodes stay. */
int QUELMORunsetup(inModel, ckt)
GENmodel *inModel;
CKTcircuit *ckt;
{
#ifndef HAS_BATCHSIM
  QUELMORmodel *model;
  QUELMORinstance *dev;

  for (model = (QUELMORmodel *)inModel; model != NULL; model = model->QUELMORnextModel) {
    for (dev = model->QUELMORinstances; dev != NULL; dev = dev->QUELMORnextInstance) {
      /* A zero number means there is nothing to delete, so instances that setup never reached and
         repeated calls are passed over. */
      if (dev->QUELMORINcNode) {
        /* The number has to be used for the deletion before it is cleared on the next line. */
        CKTdltNNum(ckt, dev->QUELMORINcNode);
        dev->QUELMORINcNode = 0;
      }
      if (dev->QUELMORINbr_a_gndNode) {
        CKTdltNNum(ckt, dev->QUELMORINbr_a_gndNode);
        dev->QUELMORINbr_a_gndNode = 0;
      }
      if (dev->QUELMORINbr_b_aNode) {
        /* Only node numbers are reset. The state offset and matrix pointers keep their old values
           until the next setup overwrites them, so they must not be used in between. */
        CKTdltNNum(ckt, dev->QUELMORINbr_b_aNode);
        dev->QUELMORINbr_b_aNode = 0;
      }
    }
  }
#endif
  return OK;
}

/* End of quelmorset.c */
