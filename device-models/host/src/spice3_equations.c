/*
 * Host services for the model equation objects: the internal-error path
 * (see spice3_equations.h).
 */
#include "spice3_equations.h"

#include <stdarg.h>
#include <stdio.h>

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
