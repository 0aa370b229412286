/*
 * Host services for the model equation objects (ormaskeq, orbenteq, duvaleq,
 * orvidceq), beyond the circuit record and the streams of spice3_host.h.
 *
 * Internal errors.  An equation object that meets an internal error (a bad
 * parameter number, an invalid polarity, an overflow found by a debug check)
 * does not end the simulator: it writes its line to cp_err and calls
 * SPICE3eqFail with an error code.  The entry point of the object has armed a
 * trap around the evaluation:
 *
 *     SPICE3eqTrap trap;
 *     SPICE3eqArm(&trap);
 *     if (setjmp(trap.env) != 0) return SPICE3eqDisarm(&trap);
 *     ... evaluation ...
 *     SPICE3eqDisarm(&trap);
 *
 * SPICE3eqFail jumps back to the innermost armed trap, which returns the code
 * to the device's load and from there to the host's error path (the analysis
 * fails with the code; spicehost exits 1).  Nothing is allocated, so leaving
 * an evaluation half way loses nothing; what the evaluation stamped so far
 * stays in the matrix, which the failed analysis discards.  Without an armed
 * trap SPICE3eqFail records the code in SPICE3eqLastError and returns.
 *
 * One evaluation at a time: the trap chain is module-level state, like the
 * working values of the equation objects.
 */
#ifndef SPICE3_EQUATIONS_H
#define SPICE3_EQUATIONS_H

#include <setjmp.h>

#include "spice3_host.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sSPICE3eqTrap {
  jmp_buf env;
  int code;                    /* set by SPICE3eqFail before the jump */
  struct sSPICE3eqTrap *outer; /* the trap armed before this one */
} SPICE3eqTrap;

/* Makes trap the innermost one (the caller then calls setjmp on trap->env). */
void SPICE3eqArm(SPICE3eqTrap *trap);

/* Removes trap (and any trap armed inside it) and returns its code: 0 when
   no failure reached it. */
int SPICE3eqDisarm(SPICE3eqTrap *trap);

/* Writes the formatted line to cp_err (standard error when the host set no
   stream) and leaves through the innermost trap with code (E_INTERN when
   code is 0).  Returns only when no trap is armed. */
void SPICE3eqFail(int code, const char *format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* The code of the last failure that met no armed trap (0: none). */
extern int SPICE3eqLastError;

/*
 * Time derivatives by call order, for an equation object that asks the host
 * for the time derivative of a quantity by passing its value, field by
 * field (value, then each derivative).  Before each evaluation the device
 * code calls SPICE3eqDdtBegin with the circuit, the first state slot of the
 * instance's charges and the number of fields per quantity.  The k-th call
 * of ddt then belongs to quantity k / fields, field k % fields; quantity q
 * keeps its charge in state slot first + 2q and its current in the next.
 * In transient analysis (MODETRAN) ddt returns for a value field the current
 * of the charge, integrated by NIintegrate (at the first time point,
 * MODEINITTRAN, the history is the present charge), and for a derivative
 * field the field times CKTag[0]; a failed integration leaves through
 * SPICE3eqFail with its code.  Outside transient analysis it stores the
 * charge and returns 0.
 */
void SPICE3eqDdtBegin(CKTcircuit *ckt, int first_state, int fields);
/* Calls of ddt since the last SPICE3eqDdtBegin. */
int SPICE3eqDdtCalls(void);
double ddt(double x);

#ifdef __cplusplus
}
#endif

#endif /* SPICE3_EQUATIONS_H */
