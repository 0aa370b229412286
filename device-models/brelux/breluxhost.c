/*
 * BRELUX defines the five circuit and matrix functions as pointer variables of
 * its own, which the host fills before any entry point runs; it imports the
 * other host items by name, txfree as a pointer variable of the host.  It
 * exports no device table: the host builds one from its named tables, sizes
 * and entry points.
 */
#include "spice.h"

int (*CKTmkVolt)(CKTcircuit *, CKTnode **, IFuid, char *);
int (*CKTdltNNum)(CKTcircuit *, int);
double *(*SMPmakeElt)(SMPmatrix *, int, int);
int (*NIintegrate)(CKTcircuit *, double *, double *, double, int);
int (*CKTterr)(int, CKTcircuit *, double *);
