/*
 * HARVIT1 defines the host items other than NbVoltSrc as variables of its own,
 * the functions as pointers; the host fills them before any entry point
 * runs.
 */
#include "spice.h"

int (*CKTmkVolt)(CKTcircuit *, CKTnode **, IFuid, char *);
int (*CKTdltNNum)(CKTcircuit *, int);
double *(*SMPmakeElt)(SMPmatrix *, int, int);
int (*NIintegrate)(CKTcircuit *, double *, double *, double, int);
int (*CKTterr)(int, CKTcircuit *, double *);
void (*txfree)(void *);
FILE *cp_err;
FILE *fpDebug;
int SpiceDebugMode;
double *VaryPval;
