/*
 * The table through which the host-services library (imported-by-name
 * binding) reaches the running host.  The host fills it after loading a
 * plug-in and before any entry point runs.
 */
#ifndef SPICE3_HOST_HOOKS_H
#define SPICE3_HOST_HOOKS_H

#include "spice3_host.h"

#ifdef __cplusplus
extern "C" {
#endif

struct spice3_host_hooks_rec {
  int (*mkVolt)(CKTcircuit *, CKTnode **, IFuid, char *);
  int (*dltNNum)(CKTcircuit *, int);
  double *(*makeElt)(SMPmatrix *, int, int);
  int (*integrate)(CKTcircuit *, double *, double *, double, int);
  int (*terr)(int, CKTcircuit *, double *);
  void (*txfree)(void *);
};

#ifdef __cplusplus
}
#endif

#endif /* SPICE3_HOST_HOOKS_H */
