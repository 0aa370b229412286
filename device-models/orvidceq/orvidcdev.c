/*
 * The host's device code of the HICUM level-2 transistor ORVIDC, around the
 * equation object orvidceq: parameter table, set-up (internal nodes, state
 * slots, one matrix element per pair of signals) and the load, which hands
 * the ten signal voltages to ORVIDCevaluate and turns its branch currents
 * (values and derivatives) into matrix and right-hand-side entries.  Built
 * with orvidceq into the plug-in liborvidc.so (device table ORVIDCinfo).
 *
 * Terminals c, b, e, s.  Internal nodes ci, ei, bp, bi, si are made for
 * rcx, re, rbx, rbi0, rsu above 0; otherwise the signal is the outer node.
 * The equations contribute no thermal branch: the signal th is the ground
 * (no self-heating).  A branch whose two nodes are one node is not loaded.
 */
#include <stddef.h>
#include <string.h>

#include "orvidcdefs.h"
#include "spice3_equations.h"

/* Nine charges, each a charge and a current slot. */
#define ORVIDC_NUM_STATES 18

/* Parameter ids are ID_PARAM0 plus the position in ORVIDC_MODEL_PARAMETERS, so the list must stay
   short enough to end below ID_IC. The four output ids must stay consecutive in the order c, b, e,
   s, because ORVIDCask turns them into an index by subtracting ID_IC. */
enum { ID_PARAM0 = 1, ID_IC = 500, ID_IB, ID_IE, ID_IS };

/* Rows are built with id 0 because the macro cannot count its position. number_rows puts in the
   real ids when the plug-in is loaded. */
#define ORVIDC_ROW(p) IOP(#p, 0, IF_REAL, "HICUM parameter " #p),
IFparm ORVIDCmPTable[] = {ORVIDC_MODEL_PARAMETERS(ORVIDC_ROW)};
IFparm ORVIDCpTable[] = {
    OP("ic", ID_IC, IF_REAL, "Collector current"), OP("ib", ID_IB, IF_REAL, "Base current"),
    OP("ie", ID_IE, IF_REAL, "Emitter current"), OP("is", ID_IS, IF_REAL, "Substrate current")};

/* Same order as the first four signals (c, b, e, s), which are also the first four entries of
   ORVIDCnode. */
static char *terminal_names[] = {"collector", "base", "emitter", "substrate"};
static int num_terminals = 4;
/* The device table at the end takes the addresses of these counts and sizes, so they have to be
   objects and not constants. */
static int num_instance_rows = (int)NUMELEMS(ORVIDCpTable);
static int num_model_rows = (int)NUMELEMS(ORVIDCmPTable);
static int instance_size = (int)sizeof(ORVIDCinstance);
static int model_size = (int)sizeof(ORVIDCmodel);

/* Offsets, names, table rows and given flags all expand from the same list, so one index k denotes
   the same parameter in each of them. */
#define ORVIDC_OFFSET(p) offsetof(ORVIDCmodel, p),
static const size_t parameter_offset[ORVIDC_NUM_PARAMETERS] = {
    ORVIDC_MODEL_PARAMETERS(ORVIDC_OFFSET)};
#define ORVIDC_NAME(p) #p,
static const char *const parameter_name[ORVIDC_NUM_PARAMETERS] = {
    ORVIDC_MODEL_PARAMETERS(ORVIDC_NAME)};

/* Defaults of the parameters that are not 0. */
static const struct {
  /* Matched by strcmp against parameter_name. An entry whose name is not in the list matches
     nothing and leaves that parameter at 0 without an error. */
  const char *name;
  double value;
} defaults[] = {{"c10", 2e-30},
                {"qp0", 2e-14},
                {"hfe", 1},
                {"hfc", 1},
                {"hjei", 1},
                {"hjci", 1},
                {"ibeis", 1e-18},
                {"mbei", 1},
                {"mrei", 2},
                {"mbep", 1},
                {"mrep", 2},
                {"mcf", 1},
                {"ibcis", 1e-16},
                {"mbci", 1},
                {"mbcx", 1},
                {"abet", 40},
                {"fgeo", 0.6557},
                {"fqi", 1},
                {"msf", 1},
                {"msc", 1},
                {"vdei", 0.9},
                {"zei", 0.5},
                {"aljei", 2.5},
                {"vdep", 0.9},
                {"zep", 0.5},
                {"aljep", 2.5},
                {"vdci", 0.7},
                {"zci", 0.4},
                {"vptci", 100},
                {"vdcx", 0.7},
                {"zcx", 0.4},
                {"vptcx", 100},
                {"vds", 0.6},
                {"zs", 0.5},
                {"vpts", 100},
                {"gtfe", 1},
                {"ahc", 0.1},
                {"rci0", 150},
                {"vlim", 0.5},
                {"vces", 0.1},
                {"vpt", 100},
                {"alqf", 0.167},
                {"alit", 0.333},
                {"af", 2},
                {"vgb", 1.17},
                {"zetacx", 1},
                {"tnom", 27},
                {"boltz", 1.38064852e-23},
                {"charge", 1.6021766208e-19},
                {"itmax", 100},
                {"reltol", 1e-3}};

/* Byte offset into the model record. This works because the list declares each parameter as a
   double; k must already be within 0 to ORVIDC_NUM_PARAMETERS - 1, as nothing is checked here. */
static double *parameter(ORVIDCmodel *mod, int k) {
  return (double *)((char *)mod + parameter_offset[k]);
}

/* Stores a value from the model card. The id is turned back into the list index (id 1 is k = 0,
   c10), and an index outside the list is refused before the record is touched. */
int ORVIDCmParam(int param, IFvalue *value, GENmodel *inModel) {
  ORVIDCmodel *mod = (ORVIDCmodel *)inModel;
  int k = param - ID_PARAM0;
  if (value == NULL || mod == NULL || k < 0 || k >= ORVIDC_NUM_PARAMETERS) return E_BADPARM;
  *parameter(mod, k) = value->rValue;
  /* Without this flag ORVIDCsetup would overwrite the value with the default. */
  mod->ORVIDCgiven[k] = 1;
  return OK;
}

/* Instances have no parameters of their own, since ORVIDCpTable holds outputs only; whatever is
   set on an instance is refused. */
int ORVIDCparam(int param, IFvalue *value, GENinstance *inst, IFvalue *select) {
  (void)param, (void)value, (void)inst, (void)select;
  return E_BADPARM;
}

/* Reads a parameter back through the same index as ORVIDCmParam. A parameter that was not given
   shows its default only after ORVIDCsetup has filled it in. */
int ORVIDCmAsk(CKTcircuit *ckt, GENmodel *inModel, int which, IFvalue *value) {
  ORVIDCmodel *mod = (ORVIDCmodel *)inModel;
  int k = which - ID_PARAM0;
  (void)ckt;
  if (value == NULL || mod == NULL || k < 0 || k >= ORVIDC_NUM_PARAMETERS) return E_BADPARM;
  value->rValue = *parameter(mod, k);
  return OK;
}

/* Returns a current stored by the last ORVIDCload and computes nothing itself. For example ID_IE
   is 502, so index 2 of ORVIDCterminal is read, the emitter. */
int ORVIDCask(CKTcircuit *ckt, GENinstance *inst, int which, IFvalue *value, IFvalue *select) {
  ORVIDCinstance *here = (ORVIDCinstance *)inst;
  (void)ckt, (void)select;
  if (value == NULL || here == NULL || which < ID_IC || which > ID_IS) return E_BADPARM;
  value->rValue = here->ORVIDCterminal[which - ID_IC];
  return OK;
}

/* For each model the defaults come first, because the choice of internal nodes reads rcx, re, rbx,
   rbi0 and rsu. Then each instance gets its state slots, its nodes and its matrix pointers. A
   second run keeps nodes already made but takes fresh state slots. */
int ORVIDCsetup(SMPmatrix *matrix, GENmodel *inModel, CKTcircuit *ckt, int *states) {
  ORVIDCmodel *mod;
  ORVIDCinstance *here;
  CKTnode *tmp;
  int k, r, c, error;
  for (mod = (ORVIDCmodel *)inModel; mod != NULL; mod = mod->ORVIDCnextModel) {
    for (k = 0; k < ORVIDC_NUM_PARAMETERS; ++k) {
      size_t d;
      if (mod->ORVIDCgiven[k]) continue;
      *parameter(mod, k) = 0.0;
      /* Parameters not given become 0 first and are then replaced if the defaults table names
         them. rcx is not in the table, for instance, so without a value ci shares the collector
         node. */
      for (d = 0; d < NUMELEMS(defaults); ++d)
        if (strcmp(defaults[d].name, parameter_name[k]) == 0)
          *parameter(mod, k) = defaults[d].value;
    }
    for (here = mod->ORVIDCinstances; here != NULL; here = here->ORVIDCnextInstance) {
      int *n = here->ORVIDCnode;
      /* Start of this instance's 18 slots. The time derivatives and the truncation-error check
         both count from here. */
      here->ORVIDCstates = *states;
      *states += ORVIDC_NUM_STATES;
/* Node number 0 stands for "not made yet", so a repeated set-up does not create a second node.
   When the resistance is not positive the signal simply takes the number of its outer node. */
#define INTERNAL(sig, cond, outer, suffix)                    \
  if (cond) {                                                 \
    if (n[sig] == 0) {                                        \
      error = CKTmkVolt(ckt, &tmp, here->ORVIDCname, suffix); \
      if (error) return error;                                \
      n[sig] = tmp->number;                                   \
    }                                                         \
  } else {                                                    \
    n[sig] = (outer);                                         \
  }
      INTERNAL(ORVIDC_CI, mod->rcx > 0.0, n[ORVIDC_C], "ci")
      INTERNAL(ORVIDC_EI, mod->re > 0.0, n[ORVIDC_E], "ei")
      INTERNAL(ORVIDC_BP, mod->rbx > 0.0, n[ORVIDC_B], "bp")
      INTERNAL(ORVIDC_BI, mod->rbi0 > 0.0, n[ORVIDC_BP], "bi")
      INTERNAL(ORVIDC_SI, mod->rsu > 0.0, n[ORVIDC_S], "si")
#undef INTERNAL
      n[ORVIDC_TH] = 0;
      /* One pointer for each of the 100 signal pairs. load_branch writes through them without
         testing, so a failed allocation ends the set-up. Signals sharing a node name the same row
         or column, and their contributions add up there. */
      for (r = 0; r < ORVIDC_SIGNALS; ++r)
        for (c = 0; c < ORVIDC_SIGNALS; ++c)
          if ((here->ORVIDCptr[r][c] = SMPmakeElt(matrix, n[r], n[c])) == NULL) return E_NOMEM;
    }
  }
  return OK;
}

/* Deletes the internal nodes made by ORVIDCsetup and sets their numbers to 0, so that the next
   set-up makes them again. */
int ORVIDCunsetup(GENmodel *inModel, CKTcircuit *ckt) {
  ORVIDCmodel *mod;
  ORVIDCinstance *here;
  /* bi must come before bp. If bi shares the node of bp and bp were cleared first, bi would no
     longer equal its outer node, and the same node would be deleted a second time. */
  static const int made[5] = {ORVIDC_SI, ORVIDC_BI, ORVIDC_BP, ORVIDC_EI, ORVIDC_CI};
  static const int outer[5] = {ORVIDC_S, ORVIDC_BP, ORVIDC_B, ORVIDC_E, ORVIDC_C};
  int k;
  for (mod = (ORVIDCmodel *)inModel; mod != NULL; mod = mod->ORVIDCnextModel)
    for (here = mod->ORVIDCinstances; here != NULL; here = here->ORVIDCnextInstance)
      for (k = 0; k < 5; ++k) {
        int *n = here->ORVIDCnode;
        /* A number equal to the outer one is a shared node, which this instance does not own and
           must not delete. */
        if (n[made[k]] != 0 && n[made[k]] != n[outer[k]]) CKTdltNNum(ckt, n[made[k]]);
        n[made[k]] = 0;
      }
  return OK;
}

/* Loads the branch current i from signal a to signal b. */
static void load_branch(ORVIDCinstance *here, CKTcircuit *ckt, const double *v, int sa, int sb,
                        const DoubleRec *i, double *out) {
  const int *n = here->ORVIDCnode;
  /* Becomes the constant part of the linearised current, i minus the sum of D[k] v[k]. With i =
     1.2 and a single derivative 0.5 at 2 V it ends as 0.2. */
  double ieq = i->val;
  int k;
  /* On a shared node the entries added to row sa and subtracted from row sb would cancel, so
     nothing is lost by leaving early. */
  if (n[sa] == n[sb]) return;
  for (k = 0; k < ORVIDC_SIGNALS; ++k) {
    *here->ORVIDCptr[sa][k] += i->D[k];
    *here->ORVIDCptr[sb][k] -= i->D[k];
    ieq -= i->D[k] * v[k];
  }
  /* The current leaves node sa and enters node sb. The constant part goes to the right-hand side,
     hence with the opposite sign to the matrix entries. */
  ckt->CKTrhs[n[sa]] -= ieq;
  ckt->CKTrhs[n[sb]] += ieq;
  /* out collects the full current per signal, not the constant part, for the terminal currents. */
  out[sa] += i->val;
  out[sb] -= i->val;
}

/* Evaluates one instance at the signal voltages v inside a trap of its own:
   OK, or the code of an internal error the evaluation met. Nothing of the
   caller lives across the jump back. */
static int evaluate_trapped(CKTcircuit *ckt, ORVIDCinstance *here, const double *v) {
  SPICE3eqTrap trap;
  /* Armed before setjmp and disarmed on both ways out, so no trap outlives this call. */
  SPICE3eqArm(&trap);
  if (setjmp(trap.env) != 0) return SPICE3eqDisarm(&trap);
  /* The group size 1 + ORVIDC_SIGNALS is the number of ddt calls ddt_rec makes for one charge: the
     value and its ten derivatives. */
  SPICE3eqDdtBegin(ckt, here->ORVIDCstates, 1 + ORVIDC_SIGNALS);
  ORVIDCevaluate(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], ckt, here);
  return SPICE3eqDisarm(&trap);
}

/* Evaluates and loads one instance at a time. The branch currents are shared objects that the next
   evaluation overwrites, so all fourteen have to be loaded before the loop moves on. */
int ORVIDCload(GENmodel *inModel, CKTcircuit *ckt) {
  ORVIDCmodel *mod;
  ORVIDCinstance *here;
  for (mod = (ORVIDCmodel *)inModel; mod != NULL; mod = mod->ORVIDCnextModel)
    for (here = mod->ORVIDCinstances; here != NULL; here = here->ORVIDCnextInstance) {
      double v[ORVIDC_SIGNALS], out[ORVIDC_SIGNALS];
      int k, rc;
      for (k = 0; k < ORVIDC_SIGNALS; ++k) {
        /* Voltages of the previous iteration. th reads node 0, the ground. */
        v[k] = ckt->CKTrhsOld[here->ORVIDCnode[k]];
        out[k] = 0.0;
      }
      rc = evaluate_trapped(ckt, here, v);
      /* Instances handled before the error have already been added to the matrix and right-hand
         side. */
      if (rc != OK) return rc;
      /* The signal order in each call follows the name of the current: I_x_y is positive from x to
         y. Swapping the two would reverse the sign of the branch. */
      load_branch(here, ckt, v, ORVIDC_B, ORVIDC_CI, &I_b_ci, out);
      load_branch(here, ckt, v, ORVIDC_B, ORVIDC_BP, &I_b_bp, out);
      load_branch(here, ckt, v, ORVIDC_BP, ORVIDC_BI, &I_bp_bi, out);
      load_branch(here, ckt, v, ORVIDC_BP, ORVIDC_EI, &I_bp_ei, out);
      load_branch(here, ckt, v, ORVIDC_BP, ORVIDC_SI, &I_bp_si, out);
      load_branch(here, ckt, v, ORVIDC_BP, ORVIDC_CI, &I_bp_ci, out);
      load_branch(here, ckt, v, ORVIDC_BP, ORVIDC_E, &I_bp_e, out);
      load_branch(here, ckt, v, ORVIDC_BI, ORVIDC_CI, &I_bi_ci, out);
      load_branch(here, ckt, v, ORVIDC_BI, ORVIDC_EI, &I_bi_ei, out);
      load_branch(here, ckt, v, ORVIDC_SI, ORVIDC_CI, &I_si_ci, out);
      load_branch(here, ckt, v, ORVIDC_CI, ORVIDC_EI, &I_ci_ei, out);
      load_branch(here, ckt, v, ORVIDC_CI, ORVIDC_C, &I_ci_c, out);
      load_branch(here, ckt, v, ORVIDC_EI, ORVIDC_E, &I_ei_e, out);
      load_branch(here, ckt, v, ORVIDC_SI, ORVIDC_S, &I_si_s, out);
      /* A terminal's current is what the branches draw from its node. */
      for (k = 0; k < 4; ++k) {
        /* With rcx = 0, ci sits on the collector node, so the sums of both signals belong to the
           collector current. A terminal on ground keeps 0, because th and possibly other signals
           share that node number. */
        int s;
        here->ORVIDCterminal[k] = 0.0;
        if (here->ORVIDCnode[k] == 0) continue;
        for (s = 0; s < ORVIDC_SIGNALS; ++s)
          if (here->ORVIDCnode[s] == here->ORVIDCnode[k]) here->ORVIDCterminal[k] += out[s];
      }
    }
  return OK;
}

/* Charges sit in the even slots, each followed by its current, so k runs over 0, 2 up to 16 and
   CKTterr sees each of the nine charges once. */
int ORVIDCtrunc(GENmodel *inModel, CKTcircuit *ckt, double *timeStep) {
  ORVIDCmodel *mod;
  ORVIDCinstance *here;
  int k;
  for (mod = (ORVIDCmodel *)inModel; mod != NULL; mod = mod->ORVIDCnextModel)
    for (here = mod->ORVIDCinstances; here != NULL; here = here->ORVIDCnextInstance)
      for (k = 0; k < ORVIDC_NUM_STATES; k += 2) CKTterr(here->ORVIDCstates + k, ckt, timeStep);
  return OK;
}

/* Entries are positional and must follow the host's SPICEdev layout; NULL marks a hook this device
   does not provide. The terminal count also serves as the number of names. */
SPICEdev ORVIDCinfo = {{"orvidc", "HICUM level-2 bipolar transistor (earlier translation)",
                        &num_terminals, &num_terminals, terminal_names, &num_instance_rows,
                        ORVIDCpTable, &num_model_rows, ORVIDCmPTable, DEV_DEFAULT},
                       ORVIDCparam,
                       ORVIDCmParam,
                       ORVIDCload,
                       ORVIDCsetup,
                       ORVIDCunsetup,
                       NULL,
                       NULL,
                       ORVIDCtrunc,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       ORVIDCask,
                       ORVIDCmAsk,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       NULL,
                       &instance_size,
                       &model_size};

/* Gives the parameter rows their ids (ID_PARAM0 + list position). */
static void number_rows(void) __attribute__((constructor));
/* Runs as a constructor when the shared object is loaded. c10 gets id 1, qp0 id 2 and so on, the
   numbering that ORVIDCmParam and ORVIDCmAsk undo. */
static void number_rows(void) {
  int k;
  for (k = 0; k < ORVIDC_NUM_PARAMETERS; ++k) ORVIDCmPTable[k].id = ID_PARAM0 + k;
}
