/*
 * The idioms of the generated device sources, compiled with -Werror against
 * the host headers: the include names, old-style definitions, the table
 * macros, the equation head that defines MAX, MIN, ABS and exp again, the
 * complex product, FREE, the device table and the host services.
 */
#include <stdio.h>
#include <math.h>
#include <errno.h>

#include "ifsim.h"
#include "cktdefs.h"
#include "spice.h"
#include "util.h"
#include "sperror.h"
#include "devdefs.h"
#include "distodef.h"
#include "suffix.h"
#include "noisedef.h"
#include "const.h"
#include "smpdefs.h"
#include "ftedefs.h"
#include "iferrmsg.h"
#include "gendefs.h"
#include "complex.h"

/* Declares a one-node device, IDM, whose functions use the host's macros, types and services in
   the forms that generated sources use. IDMinfo ties them together: the parameter functions store
   flags and the level, IDMsetup creates the node, its matrix element and two state slots, and
   IDMload integrates, stamps and updates host globals. Much of the arithmetic in IDMload is there
   to use a macro or constant rather than to model anything. IDMload writes through the pointer and
   node number that IDMsetup stored, so setup must come first. */
extern FILE *fpDebug;
extern int SpiceDebugMode;
extern FILE *cp_err;
extern double *VaryPval;
extern int NbVoltSrc;

/* clang-format off */
# define  ABS(u)                 (((u)>=0)?(u) :(-(u))) 
/* Where a host header already defines one of these macros, C accepts a second definition without
   #undef only if the tokens are the same and white space separates them in the same places.
   Changing the spelling here can therefore break the build. */
# define  MIN(u,v)               (((u)>=(v))?(v) :(u)) 
/* The chosen argument is evaluated twice. In IDMload, MAX(exp(1.0), ABS(-2.0)) compares 2.718 with
   2 and calls exp a second time for the result, so arguments must have no side effects. */
# define  MAX(u,v)               (((u)>=(v))?(u) :(v)) 
/* The empty parentheses leave the parameters unstated, which agrees with the prototype in math.h
   in C before C23, because a double argument is not changed by the default promotions. */
extern  double exp();
/* clang-format on */

typedef struct sIDMinstance {
  struct sIDMmodel *IDMmodPtr;
  struct sIDMinstance *IDMnextInstance;
  IFuid IDMname;
  int IDMstates;
  int IDMINaNode;
  double *IDMINaAptr;
  /* Records that an area was given; the instance has no field for the area itself. */
  unsigned IDMINareaGiven : 1;
} IDMinstance;

typedef struct sIDMmodel {
  int IDMmodType;
  struct sIDMmodel *IDMnextModel;
  IDMinstance *IDMinstances;
  IFuid IDMmodName;
  int IDMlevel;
  unsigned IDMlevelGiven : 1;
} IDMmodel;

IFparm IDMpTable[] = {IOP("area", 210, IF_REAL, "area"), OP("Va", 212, IF_REAL, "a Voltage Node"),
                      OPU("anode", 213, IF_INTEGER, "Number of a node")};
IFparm IDMmPTable[] = {IOP("level", 100, IF_INTEGER, "Spice Level for IDM "),
                       IP("idm", 101, IF_FLAG, "Flag to indicate IDMtype device")};
char *IDMnames[] = {"anode"};
int IDMnSize = NUMELEMS(IDMnames);
int IDMpTSize = NUMELEMS(IDMpTable);
int IDMmPTSize = NUMELEMS(IDMmPTable);
int IDMiSize = sizeof(IDMinstance);
int IDMmSize = sizeof(IDMmodel);

/* These prototypes let the compiler check calls and the entries of IDMinfo, which the old-style
   definitions below do not do by themselves. The two forms agree because int and pointer
   parameters are unchanged by the default promotions; a float or short parameter would conflict. */
int IDMsetup(SMPmatrix *, GENmodel *, CKTcircuit *, int *);
int IDMload(GENmodel *, CKTcircuit *);
int IDMparam(int, IFvalue *, GENinstance *, IFvalue *);
int IDMmParam(int, IFvalue *, GENmodel *);
int IDMdelete(GENmodel *, IFuid, GENinstance **);
int IDMconvTest(GENmodel *, CKTcircuit *);

/* clang-format off */
int
IDMsetup(matrix,inModel,ckt,states)
	SMPmatrix *matrix;
	GENmodel *inModel;
	CKTcircuit *ckt;
	int *states;
{
    IDMmodel *mod = (IDMmodel *)inModel;
    IDMinstance *here;
    CKTnode *tmp;
    int error;
    for (; mod != NULL; mod = mod->IDMnextModel) {
        if (!mod->IDMlevelGiven) mod->IDMlevel = 1;
        for (here = mod->IDMinstances; here != NULL; here = here->IDMnextInstance) {
            /* Two slots per instance: NIintegrate takes the index of the first, the charge, and
               puts the current in the one after it. */
            here->IDMstates = *states;
            *states += 2;
            /* Node number 0 means that the node has not been created yet. IDMinfo lists this
               function in two slots, and the test keeps a second call from making another node. */
            if (here->IDMINaNode == 0) {
                error = CKTmkVolt(ckt, &tmp, here->IDMname, "aNode");
                if (error) return (error);
                here->IDMINaNode = tmp->number;
            }
            if ((here->IDMINaAptr = SMPmakeElt(matrix, here->IDMINaNode, here->IDMINaNode)) ==
                (double *)NULL) { return (E_NOMEM); }
        }
    }
    return (OK);
}

int
IDMload(inModel,ckt)
  GENmodel *inModel;
  CKTcircuit *ckt;
{
    IDMmodel *mod = (IDMmodel *)inModel;
    IDMinstance *here;
    double _geq, _ieq, tol;
    int _error;
    SPcomplex I, V, AcCond;
    for (; mod != NULL; mod = mod->IDMnextModel)
        for (here = mod->IDMinstances; here != NULL; here = here->IDMnextInstance) {
            /* In these start modes the first state slot is carried over from state vector 1 before
               NIintegrate reads it. MODEINITJCT is not among them. */
            if (ckt->CKTmode & (MODEINITFLOAT | MODEINITPRED | MODEINITSMSIG | MODEINITTRAN | MODEINITFIX))
                *(ckt->CKTstate0 + here->IDMstates) = *(ckt->CKTstate1 + here->IDMstates);
            if ((ckt->CKTmode & (MODETRAN | MODETRANOP | MODEDCOP | MODEDCTRANCURVE | MODEUIC | MODEINITJCT))) {
                /* _geq and _ieq receive the companion values but are not stamped; a nonzero return
                   ends the load at this instance. */
                _error = NIintegrate(ckt, &_geq, &_ieq, 1.0e-12, here->IDMstates);
                if (_error) return (_error);
            }
            *(here->IDMINaAptr) += ckt->CKTgmin + ckt->CKTag[0] + MAX(exp(1.0), ABS(-2.0)) + MIN(1.0, 2.0);
            /* Rises by one per instance on each load, so it follows the number of loads and not
               the number of devices. */
            NbVoltSrc++;
            /* Puts the tolerance macros and the physical and mathematical constants into one
               expression. The sum serves as the real part of AcCond below. */
            tol = ckt->CKTreltol * MAX(FABS(1.0), FABS(2.0)) + ckt->CKTabstol + CONSTCtoK + CONSTboltz / CHARGE + M_LOG10E;
            V.real = ckt->CKTrhsOld[here->IDMINaNode];
            V.imag = ckt->CKTirhsOld[here->IDMINaNode];
            AcCond.real = tol;
            AcCond.imag = ckt->CKTomega;
            /* The first argument receives the product. Its real part, V.real * tol - V.imag *
               CKTomega, is what the next line takes off the right-hand side. */
            CMPLX_MULTN( I , V, AcCond);
            ckt->CKTrhs[here->IDMINaNode] -= I.real;
            if ((ckt->CKTcurrentAnalysis & DOING_AC) && (ckt->CKTmode & MODEAC)) ckt->CKTnoncon++;
            ckt->CKTtroubleElt = (GENinstance *)here;
            ckt->CKTtroubleNode = 0;
            /* fpDebug is touched only in debug mode 1, so it has to be an open stream by the time
               the mode is set. */
            if (SpiceDebugMode == 1) fprintf(fpDebug, " Debug : %p \n", (void *)here);
        }
    return (OK);
}

int
IDMparam(param,value,inst,select)
   int          param;
   IFvalue     *value;
   GENinstance *inst;
   IFvalue     *select;
{
    IDMinstance *here = (IDMinstance *)inst;
    (void)select;
    if (value == NULL || here == NULL) return (E_BADPARM);
    switch (param) {
    /* VaryPval is left pointing into the caller's IFvalue, so it can be used only while that value
       lives. */
    case 210: here->IDMINareaGiven = TRUE; VaryPval = &value->rValue; return (OK);
    }
    return (E_BADPARM);
    /* NOTREACHED */
}

int
IDMmParam(param,value,inMod)
    int param ;
    IFvalue *value ;
    GENmodel *inMod ;
{
    IDMmodel *mod = (IDMmodel *)inMod;
    if (value == NULL || mod == NULL) return (E_BADPARM);
    if (param == 100) { mod->IDMlevel = value->iValue; mod->IDMlevelGiven = TRUE; return (OK); }
    return (E_BADPARM);
}

/* Removes the first instance that matches by name or by pointer. Names are compared as handles
   with ==, not as text, and E_NODEV reports that nothing matched. */
int
IDMdelete(inModel,name,inInst)
  GENmodel *inModel;
  IFuid name;
  GENinstance **inInst;
{
    IDMmodel *model = (IDMmodel *)inModel;
    IDMinstance **prev = NULL;
    IDMinstance *here;
    for (; model; model = model->IDMnextModel) {
        /* prev points at the link that leads to the current instance, so removing the head of the
           list needs no case of its own. */
        prev = &(model->IDMinstances);
        for (here = *prev; here; here = *prev) {
            if (here->IDMname == name || (inInst && (GENinstance *)here == *inInst)) {
                *prev = here->IDMnextInstance;
                FREE(here);
                return (OK);
            }
            prev = &(here->IDMnextInstance);
        }
    }
    return (E_NODEV);
}

/* Refers to CKTterr and CKTdltNNum so that their declarations are compiled against real calls. The
   model list plays no part in the result. */
int
IDMconvTest(inModel,ckt)
   GENmodel *inModel;
   CKTcircuit *ckt;
{
    double timeStep = 1.0;
    (void)inModel;
    return CKTterr(0, ckt, &timeStep) + CKTdltNNum(ckt, 1) + D_SETUP;
}
/* clang-format on */

SPICEdev IDMinfo = {{"IDM", "IDM Verilog A Model for VELUMORA SPICE ", &IDMnSize, &IDMnSize,
                     IDMnames, &IDMpTSize, IDMpTable, &IDMmPTSize, IDMmPTable, DEV_DEFAULT},
                    IDMparam,
                    IDMmParam,
                    IDMload,
                    IDMsetup,
                    NULL,
                    IDMsetup,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    IDMdelete,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    IDMconvTest,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    &IDMiSize,
                    &IDMmSize};

/* Pointers that nothing else in the file uses; they make the compile fail if the host headers stop
   declaring one of these types. */
DISTOAN *IDMjob;
SENstruct *IDMsen;
Ndata *IDMnoise;
