/*
 * Public types, result codes, flags and host services of the SPICE3f5 device
 * interface, as far as the device plug-ins use them.  C (gnu89) compatible:
 * the generated device sources are old-style C; the host library includes it
 * from C++.
 *
 * Host services are bound in one of three ways (see spice3_host_services):
 *   default                          every item imported by name;
 *   SPICE3_HOST_FUNCTION_POINTERS    CKTmkVolt, CKTdltNNum, SMPmakeElt,
 *                                    NIintegrate and CKTterr are pointer
 *                                    variables the plug-in defines;
 *   SPICE3_HOST_TXFREE_POINTER       txfree is a pointer variable (the
 *                                    plug-in's own or the host's).
 */
#ifndef SPICE3_HOST_H
#define SPICE3_HOST_H

#include <stdio.h>
#include <math.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes */
#define OK 0
#define E_INTERN 1
#define E_NODEV 3
#define E_NOMOD 4
#define E_BADPARM 7
#define E_NOMEM 8
#define E_UNSUPP 10

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Physical constants */
#define CONSTCtoK 273.15
#define CONSTboltz 1.3806226e-23
#define CHARGE 1.6021918e-19

/* $vt (no argument) in the generated function sources: the thermal voltage
   at the device temperature, _temperature, which those sources define. */
#define _vt ((CONSTboltz / CHARGE) * (_temperature))

/* Helpers named by the device sources.  MAX and MIN have exactly the
   replacement lists that the equation sources define again, so that the
   repeated definition is a valid one; ABS is left to the equation and
   function sources, which define it themselves. */
#define NUMELEMS(ARRAY) (sizeof(ARRAY) / sizeof(*(ARRAY)))
#define FABS(a) fabs(a)
/* clang-format off */
#ifndef MAX
#define MAX(u,v)               (((u)>=(v))?(u) :(v))
#endif
#ifndef MIN
#define MIN(u,v)               (((u)>=(v))?(v) :(u))
#endif
/* clang-format on */

/* Analysis modes (CKTmode) */
#define MODETRAN 0x1
#define MODEAC 0x2
#define MODEDCOP 0x10
#define MODETRANOP 0x20
#define MODEDCTRANCURVE 0x40
#define MODEDC 0x70
#define MODEINITFLOAT 0x100
#define MODEINITJCT 0x200
#define MODEINITFIX 0x400
#define MODEINITSMSIG 0x800
#define MODEINITTRAN 0x1000
#define MODEINITPRED 0x2000
#define MODEUIC 0x10000

/* Running analysis (CKTcurrentAnalysis) */
#define DOING_DCOP 0x1
#define DOING_TRCV 0x2
#define DOING_AC 0x4
#define DOING_TRAN 0x8

/* Parameter table types */
#define IF_FLAG 0x1
#define IF_INTEGER 0x2
#define IF_REAL 0x4
#define IF_ASK 0x1000
#define IF_SET 0x2000
#define IF_UNINTERESTING 0x2000000

#define IOP(a, b, c, d) \
  { a, b, (c) | IF_SET | IF_ASK, d }
#define OP(a, b, c, d) \
  { a, b, (c) | IF_ASK, d }
#define OPU(a, b, c, d) \
  { a, b, (c) | IF_ASK | IF_UNINTERESTING, d }
#define IP(a, b, c, d) \
  { a, b, (c) | IF_SET, d }

/* Device flags */
#define DEV_DEFAULT 1

/* Distortion set-up mode */
#define D_SETUP 1

typedef void *IFuid;

typedef struct sIFcomplex {
  double real;
  double imag;
} IFcomplex;

typedef union uIFvalue {
  int iValue;
  double rValue;
  IFcomplex cValue;
  char *sValue;
} IFvalue;

typedef struct sIFparm {
  char *keyword;
  int id;
  int dataType;
  char *description;
} IFparm;

typedef struct sSPcomplex {
  double real;
  double imag;
} SPcomplex;

/* to = a * b; a and b are SPcomplex values */
#define CMPLX_MULTN(to, a, b)                                     \
  do {                                                            \
    double cmplx_re_ = (a).real * (b).real - (a).imag * (b).imag; \
    double cmplx_im_ = (a).real * (b).imag + (a).imag * (b).real; \
    (to).real = cmplx_re_;                                        \
    (to).imag = cmplx_im_;                                        \
  } while (0)

typedef struct sGENmodel GENmodel;
typedef struct sGENinstance GENinstance;

/* Leading fields of every device's model record. */
struct sGENmodel {
  int GENmodType;
  GENmodel *GENnextModel;
  GENinstance *GENinstances;
  IFuid GENmodName;
};

/* Leading fields of every device's instance record; the terminal node
   numbers follow the state index, one int per terminal. */
struct sGENinstance {
  GENmodel *GENmodPtr;
  GENinstance *GENnextInstance;
  IFuid GENname;
  int GENstate;
  int GENnode1;
};

typedef struct sCKTnode {
  IFuid name;
  int type; /* SP_VOLTAGE or SP_CURRENT */
  int number;
  struct sCKTnode *next;
} CKTnode;

#define SP_VOLTAGE 3
#define SP_CURRENT 4

/* The sparse matrix is the host's own; devices only hold element addresses
   (real part, imaginary part next). */
typedef struct SMPmatrix SMPmatrix;

/* Records of analyses the devices do not support; only named. */
typedef struct sSENstruct SENstruct;
typedef struct sNdata Ndata;
typedef struct sDISTOAN DISTOAN;

#define CKT_MAX_STATES 4

typedef struct sCKTcircuit {
  double *CKTstates[CKT_MAX_STATES];
#define CKTstate0 CKTstates[0]
#define CKTstate1 CKTstates[1]
#define CKTstate2 CKTstates[2]
#define CKTstate3 CKTstates[3]
  double CKTtime;
  double CKTdelta;
  double CKTtemp;
  double CKTag[7];
  double *CKTrhs;
  double *CKTrhsOld;
  double *CKTirhs;
  double *CKTirhsOld;
  int CKTcurrentAnalysis;
  long CKTmode;
  double CKTabstol;
  double CKTreltol;
  double CKTchgtol;
  double CKTvoltTol;
  double CKTtrtol;
  double CKTgmin;
  double CKTgmax;
  double CKTomega;
  int CKTnoncon;
  int CKTtroubleNode;
  GENinstance *CKTtroubleElt;
  void *CKTcurJob;
  void *CKThost; /* the host's own circuit object */
  /* Time steps in transient analysis: [0] the present one (CKTdelta), [1]
     the step before it, and so on; 0 where there was none. */
  double CKTdeltaOld[7];
} CKTcircuit;

typedef struct sIFdevice {
  char *name;
  char *description;
  int *terms;
  int *numNames;
  char **termNames;
  int *numInstanceParms;
  IFparm *instanceParms;
  int *numModelParms;
  IFparm *modelParms;
  int flags;
} IFdevice;

typedef struct sSPICEdev {
  IFdevice DEVpublic;
  int (*DEVparam)(int, IFvalue *, GENinstance *, IFvalue *);
  int (*DEVmodParam)(int, IFvalue *, GENmodel *);
  int (*DEVload)(GENmodel *, CKTcircuit *);
  int (*DEVsetup)(SMPmatrix *, GENmodel *, CKTcircuit *, int *);
  int (*DEVunsetup)(GENmodel *, CKTcircuit *);
  int (*DEVpzSetup)(SMPmatrix *, GENmodel *, CKTcircuit *, int *);
  int (*DEVtemperature)(GENmodel *, CKTcircuit *);
  int (*DEVtrunc)(GENmodel *, CKTcircuit *, double *);
  int (*DEVfindBranch)(CKTcircuit *, GENmodel *, IFuid);
  int (*DEVacLoad)(GENmodel *, CKTcircuit *);
  int (*DEVaccept)(CKTcircuit *, GENmodel *);
  void (*DEVdestroy)(GENmodel **);
  int (*DEVmodDelete)(GENmodel **, IFuid, GENmodel *);
  int (*DEVdelete)(GENmodel *, IFuid, GENinstance **);
  int (*DEVsetic)(GENmodel *, CKTcircuit *);
  int (*DEVask)(CKTcircuit *, GENinstance *, int, IFvalue *, IFvalue *);
  int (*DEVmodAsk)(CKTcircuit *, GENmodel *, int, IFvalue *);
  int (*DEVpzLoad)(GENmodel *, CKTcircuit *, SPcomplex *);
  int (*DEVconvTest)(GENmodel *, CKTcircuit *);
  int (*DEVsenSetup)(SENstruct *, GENmodel *);
  int (*DEVsenLoad)(GENmodel *, CKTcircuit *);
  int (*DEVsenUpdate)(GENmodel *, CKTcircuit *);
  int (*DEVsenAcLoad)(GENmodel *, CKTcircuit *);
  void (*DEVsenPrint)(GENmodel *, CKTcircuit *);
  int (*DEVsenTrunc)(GENmodel *, CKTcircuit *, double *);
  int (*DEVdisto)(int, GENmodel *, CKTcircuit *);
  int (*DEVnoise)(int, int, GENmodel *, CKTcircuit *, Ndata *, double *);
  int *DEVinstSize;
  int *DEVmodSize;
} SPICEdev;

/* Host services (spice3_host_services) */
#ifdef SPICE3_HOST_FUNCTION_POINTERS
extern int (*CKTmkVolt)(CKTcircuit *, CKTnode **, IFuid, char *);
extern int (*CKTdltNNum)(CKTcircuit *, int);
extern double *(*SMPmakeElt)(SMPmatrix *, int, int);
extern int (*NIintegrate)(CKTcircuit *, double *, double *, double, int);
extern int (*CKTterr)(int, CKTcircuit *, double *);
#else
extern int CKTmkVolt(CKTcircuit *, CKTnode **, IFuid, char *);
extern int CKTdltNNum(CKTcircuit *, int);
extern double *SMPmakeElt(SMPmatrix *, int, int);
extern int NIintegrate(CKTcircuit *, double *, double *, double, int);
extern int CKTterr(int, CKTcircuit *, double *);
#endif
#ifdef SPICE3_HOST_TXFREE_POINTER
extern void (*txfree)(void *);
#else
extern void txfree(void *);
#endif
extern FILE *cp_err;
extern FILE *fpDebug;
extern int SpiceDebugMode;
extern double *VaryPval;
extern int NbVoltSrc;

/* Releases a record through the host and clears the pointer. */
#define FREE(ptr)            \
  do {                       \
    if ((ptr) != NULL) {     \
      txfree((void *)(ptr)); \
      (ptr) = NULL;          \
    }                        \
  } while (0)

#ifdef __cplusplus
}
#endif

#endif /* SPICE3_HOST_H */
