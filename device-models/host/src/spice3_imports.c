/*
 * Host services for plug-ins that import them by name.  A plug-in links
 * this library; the host that loads the plug-in finds the table
 * spice3_host_hooks through the plug-in's handle and fills it, and sets the
 * streams and the debug mode, before any entry point runs.
 *
 * Built three times:
 *   spice3imports            every item, txfree a function;
 *   spice3imports_txfreeptr  (SPICE3_HOST_TXFREE_POINTER) for plug-ins that
 *                            define the five circuit and matrix functions
 *                            themselves: the data items, and txfree a
 *                            pointer variable of the host;
 *   spice3imports_nbvoltsrc  (SPICE3_HOST_NBVOLTSRC_ONLY) for plug-ins that
 *                            define every other item themselves.
 */
#include <stdlib.h>

#include "spice3_host_hooks.h"

int NbVoltSrc;

#ifndef SPICE3_HOST_NBVOLTSRC_ONLY

struct spice3_host_hooks_rec spice3_host_hooks;

FILE *cp_err;
FILE *fpDebug;
int SpiceDebugMode;
double *VaryPval;

#ifndef SPICE3_HOST_TXFREE_POINTER
int CKTmkVolt(CKTcircuit *ckt, CKTnode **node, IFuid name, char *suffix) {
  if (spice3_host_hooks.mkVolt == NULL) return E_UNSUPP;
  return spice3_host_hooks.mkVolt(ckt, node, name, suffix);
}

int CKTdltNNum(CKTcircuit *ckt, int num) {
  if (spice3_host_hooks.dltNNum == NULL) return E_UNSUPP;
  return spice3_host_hooks.dltNNum(ckt, num);
}

double *SMPmakeElt(SMPmatrix *matrix, int row, int col) {
  if (spice3_host_hooks.makeElt == NULL) return NULL;
  return spice3_host_hooks.makeElt(matrix, row, col);
}

int NIintegrate(CKTcircuit *ckt, double *geq, double *ceq, double cap, int qcap) {
  if (spice3_host_hooks.integrate == NULL) return E_UNSUPP;
  return spice3_host_hooks.integrate(ckt, geq, ceq, cap, qcap);
}

int CKTterr(int qcap, CKTcircuit *ckt, double *timeStep) {
  if (spice3_host_hooks.terr == NULL) return E_UNSUPP;
  return spice3_host_hooks.terr(qcap, ckt, timeStep);
}

#endif

static void release_record(void *ptr) {
  if (spice3_host_hooks.txfree != NULL)
    spice3_host_hooks.txfree(ptr);
  else
    free(ptr);
}

#ifdef SPICE3_HOST_TXFREE_POINTER
void (*txfree)(void *) = release_record;
#else
void txfree(void *ptr) {
  release_record(ptr);
}
#endif

#endif /* SPICE3_HOST_NBVOLTSRC_ONLY */
