/*
 * Host services for the model equation objects: the internal-error path
 * and the time derivative by call order (see spice3_equations.h).
 */
#include "spice3_equations.h"

#include <stdarg.h>
#include <stdio.h>

/* Head of the chain of armed traps, linked through outer. NULL means there is no place to jump
   back to. */
static SPICE3eqTrap *innermost;
int SPICE3eqLastError;

void SPICE3eqArm(SPICE3eqTrap *trap) {
  trap->code = 0;
  trap->outer = innermost;
  innermost = trap;
}

int SPICE3eqDisarm(SPICE3eqTrap *trap) {
  innermost = trap->outer;
  return trap->code;
}

/* Does not return while a trap is armed: longjmp goes to the innermost one, which stays on the
   chain until SPICE3eqDisarm. Code 0 becomes E_INTERN, so 0 in a trap still means no failure. */
void SPICE3eqFail(int code, const char *format, ...) {
  FILE *out = cp_err != NULL ? cp_err : stderr;
  va_list ap;
  va_start(ap, format);
  vfprintf(out, format, ap);
  va_end(ap);
  fflush(out);
  if (code == 0) code = E_INTERN;
  if (innermost == NULL) {
    SPICE3eqLastError = code;
    return;
  }
  innermost->code = code;
  longjmp(innermost->env, 1);
}

static CKTcircuit *ddt_circuit;
static int ddt_first, ddt_fields = 1, ddt_calls;

void SPICE3eqDdtBegin(CKTcircuit *ckt, int first_state, int fields) {
  ddt_circuit = ckt;
  ddt_first = first_state;
  ddt_fields = fields > 0 ? fields : 1;
  ddt_calls = 0;
}

int SPICE3eqDdtCalls(void) {
  return ddt_calls;
}

/* Calls are told apart by order alone, counted from SPICE3eqDdtBegin. With first state 8 and 3
   fields, the fifth call (ddt_calls 4) is field 1 at slot 10. Field 0 is the value to integrate;
   other fields are only scaled by CKTag[0]. */
double ddt(double x) {
  CKTcircuit *ckt = ddt_circuit;
  int field = ddt_calls % ddt_fields;
  int slot = ddt_first + 2 * (ddt_calls / ddt_fields);
  double geq = 0.0, ceq = 0.0;
  int rc;
  ++ddt_calls;
  if (ckt == NULL) return 0.0;
  if (!(ckt->CKTmode & MODETRAN)) {
    if (field == 0) ckt->CKTstate0[slot] = x;
    return 0.0;
  }
  if (field != 0) return ckt->CKTag[0] * x;
  ckt->CKTstate0[slot] = x;
  if (ckt->CKTmode & MODEINITTRAN) {
    ckt->CKTstate1[slot] = x;
    ckt->CKTstate1[slot + 1] = 0.0;
  }
  rc = NIintegrate(ckt, &geq, &ceq, 0.0, slot);
  if (rc != OK) SPICE3eqFail(rc, "ddt: integration of state %d failed with code %d\n", slot, rc);
  return ckt->CKTstate0[slot + 1];
}
