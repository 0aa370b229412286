/*
 * The host's device code of the HICUM level-0 transistor ORBENT, around the
 * equation object orbenteq: parameter tables, set-up (internal nodes ci, bi,
 * ei, state slots, the 72 matrix elements) and the load, which calls
 * ORBENTevaluate with the node voltages.  Built with orbenteq into the
 * plug-in liborbent.so (device table ORBENTinfo).
 *
 * Terminals c, b, e, s and the thermal node tsh (tie it to the ground for
 * no self-heating).  The series resistances re, rcx and rbx + rbi0 must be
 * positive: the equations divide by them.  A PNP model (pnp=1) is the NPN
 * equations mirrored: the device is evaluated at the negated voltages (the
 * thermal node kept), and its right-hand side, its port currents and the
 * couplings between the thermal node and the electrical nodes are negated.
 */
#include <stddef.h>
#include <string.h>

#include "orbentdefs.h"

/* Model parameters take the ids from ID_PARAM0 upwards in list order, so the list may hold at most
   199 entries before an id would collide with ID_NPN. */
enum {
  ID_PARAM0 = 1,
  ID_NPN = 200,
  ID_PNP,
  ID_AREA = 300,
  ID_TEMP,
  ID_IC,
  ID_IB,
  ID_IE,
  ID_IS,
  ID_ITSH
};

/* Every row starts with id 0 because the macro cannot count its own expansions; number_rows writes
   the final ids when the library is loaded. */
#define ORBENT_ROW(p) IOP(#p, 0, IF_REAL, "HICUM level-0 parameter " #p),
IFparm ORBENTmPTable[] = {ORBENT_MODEL_PARAMETERS(ORBENT_ROW) IP("npn", ID_NPN, IF_FLAG, "NPN"),
                          IP("pnp", ID_PNP, IF_FLAG, "PNP")};
IFparm ORBENTpTable[] = {IOP("area", ID_AREA, IF_REAL, "Area factor"),
                         IOP("temp", ID_TEMP, IF_REAL, "Instance temperature (C)"),
                         OP("ic", ID_IC, IF_REAL, "Collector current"),
                         OP("ib", ID_IB, IF_REAL, "Base current"),
                         OP("ie", ID_IE, IF_REAL, "Emitter current"),
                         OP("is", ID_IS, IF_REAL, "Substrate current"),
                         OP("itsh", ID_ITSH, IF_REAL, "Thermal node current")};

static char *terminal_names[] = {"collector", "base", "emitter", "substrate", "thermal"};
static int num_terminals = 5;
/* The device table refers to these counts and sizes by address, so they need static storage. */
static int num_instance_rows = (int)NUMELEMS(ORBENTpTable);
static int num_model_rows = (int)NUMELEMS(ORBENTmPTable);
static int instance_size = (int)sizeof(ORBENTinstance);
static int model_size = (int)sizeof(ORBENTmodel);

/* Offsets, names, table rows and the ORBENTgiven flags all follow the order of
   ORBENT_MODEL_PARAMETERS, so one index k means the same parameter in each of them. */
#define ORBENT_OFFSET(p) offsetof(ORBENTmodel, ORBENT##p),
static const size_t parameter_offset[ORBENT_NUM_PARAMETERS] = {
    ORBENT_MODEL_PARAMETERS(ORBENT_OFFSET)};
#define ORBENT_NAME(p) #p,
static const char *const parameter_name[ORBENT_NUM_PARAMETERS] = {
    ORBENT_MODEL_PARAMETERS(ORBENT_NAME)};

/* Looked up by name in ORBENTsetup, so the order here is free. A parameter that is not listed gets
   0, and a name that matches no parameter is silently ignored. */
static const struct {
  const char *name;
  double value;
} defaults[] = {{"is", 1e-16},         {"mcf", 1},          {"mcr", 1},      {"vef", 1e6},
                {"iqf", 1e6},          {"iqr", 1e6},        {"iqfh", 1e6},   {"tfh", 1e6},
                {"ibes", 1e-18},       {"mbe", 1},          {"ires", 0},     {"mre", 2},
                {"ibcs", 0},           {"mbc", 1},          {"cje0", 1e-20}, {"vde", 0.9},
                {"ze", 0.5},           {"aje", 2.5},        {"gte", 1},      {"ahc", 0.1},
                {"rci0", 150},         {"vlim", 0.5},       {"vpt", 100},    {"vces", 0.1},
                {"cjci0", 1e-20},      {"vdci", 0.7},       {"zci", 0.333},  {"vptci", 100},
                {"vdcx", 0.7},         {"zcx", 0.333},      {"vptcx", 100},  {"fbc", 1},
                {"vr0e", 2.5},         {"vr0c", 1e6},       {"fgeo", 0.656}, {"rbx", 1e-3},
                {"rcx", 1e-3},         {"re", 1e-3},        {"msc", 1},      {"cjs0", 1e-20},
                {"vds", 0.3},          {"zs", 0.3},         {"vpts", 100},   {"eavl", 1},
                {"vgb", 1.2},          {"vge", 1.17},       {"vgc", 1.17},   {"vgs", 1.17},
                {"f1vg", -1.02377e-4}, {"f2vg", 4.3215e-4}, {"zetact", 3},   {"zetabet", 3.5},
                {"tnom", 27},          {"tjmax", 150}};

/* Reaches field k through its byte offset, which requires every listed parameter to be a double.
   The index is not checked here; callers check it or loop within the range. */
static double *parameter(ORBENTmodel *mod, int k) {
  return (double *)((char *)mod + parameter_offset[k]);
}

/* Stores one value from the model card. The polarity flags are handled first because their ids lie
   outside the parameter index range. */
int ORBENTmParam(int param, IFvalue *value, GENmodel *inModel) {
  ORBENTmodel *mod = (ORBENTmodel *)inModel;
  int k = param - ID_PARAM0;
  if (value == NULL || mod == NULL) return E_BADPARM;
  if (param == ID_NPN || param == ID_PNP) {
    /* A flag given as zero leaves the polarity unchanged: pnp=0 does not select NPN, it just has
       no effect. */
    if (value->iValue) mod->ORBENTtype = param == ID_NPN ? 1 : -1;
    return OK;
  }
  if (k < 0 || k >= ORBENT_NUM_PARAMETERS) return E_BADPARM;
  *parameter(mod, k) = value->rValue;
  /* Without this mark ORBENTsetup would overwrite the value with the default, even when the user
     set it to 0. */
  mod->ORBENTgiven[k] = 1;
  return OK;
}

int ORBENTparam(int param, IFvalue *value, GENinstance *inst, IFvalue *select) {
  ORBENTinstance *here = (ORBENTinstance *)inst;
  (void)select;
  if (value == NULL || here == NULL) return E_BADPARM;
  if (param == ID_AREA) {
    here->ORBENTINarea = value->rValue;
    /* Bit 1 records a given area and bit 2 a given temperature; ORBENTsetup fills in whichever is
       not marked. */
    here->ORBENTINgiven |= 1u;
    return OK;
  }
  if (param == ID_TEMP) {
    here->ORBENTINtemp = value->rValue;
    here->ORBENTINgiven |= 2u;
    return OK;
  }
  return E_BADPARM;
}

int ORBENTmAsk(CKTcircuit *ckt, GENmodel *inModel, int which, IFvalue *value) {
  ORBENTmodel *mod = (ORBENTmodel *)inModel;
  int k = which - ID_PARAM0;
  (void)ckt;
  if (value == NULL || mod == NULL || k < 0 || k >= ORBENT_NUM_PARAMETERS) return E_BADPARM;
  value->rValue = *parameter(mod, k);
  return OK;
}

/* The currents are those left by the last load, already mirrored for a PNP device. They are sums
   of the static branch currents, without the charging currents of a transient. */
int ORBENTask(CKTcircuit *ckt, GENinstance *inst, int which, IFvalue *value, IFvalue *select) {
  ORBENTinstance *here = (ORBENTinstance *)inst;
  (void)ckt, (void)select;
  if (value == NULL || here == NULL) return E_BADPARM;
  switch (which) {
    case ID_AREA:
      value->rValue = here->ORBENTINarea;
      return OK;
    case ID_TEMP:
      value->rValue = here->ORBENTINtemp;
      return OK;
    case ID_IC:
      value->rValue = here->ORBENTINic;
      return OK;
    case ID_IB:
      value->rValue = here->ORBENTINib;
      return OK;
    case ID_IE:
      value->rValue = here->ORBENTINie;
      return OK;
    case ID_IS:
      value->rValue = here->ORBENTINis;
      return OK;
    case ID_ITSH:
      value->rValue = here->ORBENTINitsh;
      return OK;
    default:
      return E_BADPARM;
  }
}

/* Node of signal s (c b e s ci bi ei tsh), 0 for the ground row (8). */
static int node_of(const ORBENTinstance *here, int s) {
  /* This order must equal the signal enumeration in orbenteq.c, because the load uses the same
     index for voltages, matrix columns and right-hand side entries. */
  const int nodes[9] = {here->ORBENTINcNode,  here->ORBENTINbNode,   here->ORBENTINeNode,
                        here->ORBENTINsNode,  here->ORBENTINciNode,  here->ORBENTINbiNode,
                        here->ORBENTINeiNode, here->ORBENTINtshNode, 0};
  return nodes[s];
}

/* Treats the 72 element pointers as one row-major array beginning at ORBENTINcCptr, so these
   fields must stay consecutive and in order in the instance. Row 2, column 3, for example, is
   pointer 2 * 8 + 3 = 19. */
static double **pointer_at(ORBENTinstance *here, int row, int col) {
  return &here->ORBENTINcCptr + row * 8 + col;
}

/* Completes each model before its instances: polarity, defaults, resistance check, then state
   slots, internal nodes and matrix elements. The nodes must exist before the elements, whose
   positions are their numbers. */
int ORBENTsetup(SMPmatrix *matrix, GENmodel *inModel, CKTcircuit *ckt, int *states) {
  ORBENTmodel *mod;
  ORBENTinstance *here;
  CKTnode *tmp;
  int k, r, c, error;
  for (mod = (ORBENTmodel *)inModel; mod != NULL; mod = mod->ORBENTnextModel) {
    if (mod->ORBENTtype == 0) mod->ORBENTtype = 1;
    for (k = 0; k < ORBENT_NUM_PARAMETERS; ++k) {
      size_t d;
      if (mod->ORBENTgiven[k]) continue;
      *parameter(mod, k) = 0.0;
      for (d = 0; d < NUMELEMS(defaults); ++d)
        if (strcmp(defaults[d].name, parameter_name[k]) == 0)
          *parameter(mod, k) = defaults[d].value;
    }
    /* Written as a negated comparison so that a NaN is rejected as well. The test runs after the
       defaults are filled in, so a card that omits these resistances passes with 1e-3 for re, rcx
       and rbx. */
    if (!(mod->ORBENTre > 0.0) || !(mod->ORBENTrcx > 0.0) ||
        !(mod->ORBENTrbx + mod->ORBENTrbi0 > 0.0)) {
      if (cp_err != NULL)
        fprintf(cp_err, "orbent: model %s: re, rcx and rbx + rbi0 must be positive\n",
                (const char *)mod->ORBENTmodName);
      return E_BADPARM;
    }
    for (here = mod->ORBENTinstances; here != NULL; here = here->ORBENTnextInstance) {
      /* Each instance takes the next ORBENT_NUM_STATES slots. The evaluator uses offsets 8 to 19
         from this base for its six charge and current pairs. */
      here->ORBENTstates = *states;
      *states += ORBENT_NUM_STATES;
      if (!(here->ORBENTINgiven & 1u)) here->ORBENTINarea = 1.0;
      /* Converted to Celsius because the evaluator adds 273.15 again. The given bit stays clear,
         so a later set-up picks up a changed circuit temperature. */
      if (!(here->ORBENTINgiven & 2u)) here->ORBENTINtemp = ckt->CKTtemp - CONSTCtoK;
/* A node is made only while its number is 0, so repeated set-up reuses the existing nodes;
   ORBENTunsetup returns the numbers to 0. */
#define INTERNAL(field, suffix)                             \
  if (here->field == 0) {                                   \
    error = CKTmkVolt(ckt, &tmp, here->ORBENTname, suffix); \
    if (error) return error;                                \
    here->field = tmp->number;                              \
  }
      INTERNAL(ORBENTINciNode, "ci")
      INTERNAL(ORBENTINbiNode, "bi")
      INTERNAL(ORBENTINeiNode, "ei")
#undef INTERNAL
      for (r = 0; r < 9; ++r)
        for (c = 0; c < 8; ++c)
          if ((*pointer_at(here, r, c) = SMPmakeElt(matrix, node_of(here, r), node_of(here, c))) ==
              NULL)
            return E_NOMEM;
    }
  }
  return OK;
}

int ORBENTunsetup(GENmodel *inModel, CKTcircuit *ckt) {
  ORBENTmodel *mod;
  ORBENTinstance *here;
  for (mod = (ORBENTmodel *)inModel; mod != NULL; mod = mod->ORBENTnextModel)
    for (here = mod->ORBENTinstances; here != NULL; here = here->ORBENTnextInstance) {
      int *made[3], k;
      /* The nodes are deleted in the reverse of the order in which ORBENTsetup made them. */
      made[0] = &here->ORBENTINeiNode, made[1] = &here->ORBENTINbiNode;
      made[2] = &here->ORBENTINciNode;
      for (k = 0; k < 3; ++k) {
        if (*made[k] != 0) CKTdltNNum(ckt, *made[k]);
        *made[k] = 0;
      }
    }
  return OK;
}

/* Evaluates and loads each instance at the last iterate. For a PNP device the evaluator first adds
   the NPN contributions at negated voltages, then the parts that must change sign are reflected
   about the values saved beforehand. */
int ORBENTload(GENmodel *inModel, CKTcircuit *ckt) {
  ORBENTmodel *mod;
  ORBENTinstance *here;
  for (mod = (ORBENTmodel *)inModel; mod != NULL; mod = mod->ORBENTnextModel)
    for (here = mod->ORBENTinstances; here != NULL; here = here->ORBENTnextInstance) {
      double v[8], before[9][8], rhs_before[8];
      double s = mod->ORBENTtype == -1 ? -1.0 : 1.0;
      int k, r, c, rc;
      /* Index 7 is the temperature rise, which keeps its sign for both polarities. */
      for (k = 0; k < 8; ++k) v[k] = ckt->CKTrhsOld[node_of(here, k)] * (k == 7 ? 1.0 : s);
      /* Matrix elements and right-hand side entries also hold what other devices have added, so
         the earlier values are needed to isolate this instance's share. */
      if (s < 0) {
        for (r = 0; r < 9; ++r)
          for (c = 0; c < 8; ++c) before[r][c] = **pointer_at(here, r, c);
        for (k = 0; k < 8; ++k) rhs_before[k] = ckt->CKTrhs[node_of(here, k)];
      }
      rc = ORBENTevaluate(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], ckt, here, 1);
      /* A failed charge integration ends the load at once, leaving the remaining instances
         unloaded. */
      if (rc != OK) return rc;
      if (s > 0) continue;
      /* Mirror: the thermal couplings, the right-hand side and the port
         currents change sign (each element and node once). */
      for (r = 0; r < 9; ++r)
        for (c = 0; c < 8; ++c) {
          double *p = *pointer_at(here, r, c);
          int seen = 0, r2, c2;
          /* Negating both current and voltage leaves a derivative between electrical nodes
             unchanged, and the thermal row's own derivative is not mirrored at all. Only elements
             with exactly one thermal index change sign; the ground row is skipped. */
          if ((r == 7) == (c == 7) || r == 8) continue;
          /* Terminals tied to one node share matrix elements. Reflecting the same element twice
             would restore the unmirrored value, so an element met earlier in the scan is left
             alone. */
          for (r2 = 0; r2 <= r && !seen; ++r2)
            for (c2 = 0; c2 < (r2 == r ? c : 8); ++c2)
              if (*pointer_at(here, r2, c2) == p) seen = 1;
          /* Reverses only the added share: with 5 before and 7 after the evaluation, the share is
             2 and the result is 5 - 2 = 3. */
          if (!seen) *p = before[r][c] - (*p - before[r][c]);
        }
      /* Stops before index 7, as the heat balance keeps its sign. Signals on a common node are
         reflected once, since the difference already contains their joint share. */
      for (k = 0; k < 7; ++k) {
        int n = node_of(here, k), seen = 0, j;
        for (j = 0; j < k; ++j)
          if (node_of(here, j) == n) seen = 1;
        if (!seen && n != 0 && n != here->ORBENTINtshNode)
          ckt->CKTrhs[n] = rhs_before[k] - (ckt->CKTrhs[n] - rhs_before[k]);
      }
      here->ORBENTINic = -here->ORBENTINic;
      here->ORBENTINib = -here->ORBENTINib;
      here->ORBENTINie = -here->ORBENTINie;
      here->ORBENTINis = -here->ORBENTINis;
    }
  return OK;
}

/* Offsets 8, 10, ... 18 are the charge slots filled by ORBENTevaluate, each followed by its
   current. Both places must change together, or the step control would read other states. */
int ORBENTtrunc(GENmodel *inModel, CKTcircuit *ckt, double *timeStep) {
  ORBENTmodel *mod;
  ORBENTinstance *here;
  int m;
  for (mod = (ORBENTmodel *)inModel; mod != NULL; mod = mod->ORBENTnextModel)
    for (here = mod->ORBENTinstances; here != NULL; here = here->ORBENTnextInstance)
      for (m = 0; m < 6; ++m) CKTterr(here->ORBENTstates + 8 + 2 * m, ckt, timeStep);
  return OK;
}

/* The entries are matched by position, so a function must stay in its slot and unused slots stay
   NULL. There is no temperature function: the evaluator rescales the parameters at each call,
   because the device temperature depends on the thermal node. */
SPICEdev ORBENTinfo = {
    {"orbent", "HICUM level-0 bipolar transistor", &num_terminals, &num_terminals, terminal_names,
     &num_instance_rows, ORBENTpTable, &num_model_rows, ORBENTmPTable, DEV_DEFAULT},
    ORBENTparam,
    ORBENTmParam,
    ORBENTload,
    ORBENTsetup,
    ORBENTunsetup,
    NULL,
    NULL,
    ORBENTtrunc,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    ORBENTask,
    ORBENTmAsk,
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

/* The constructor attribute makes this run while the library is being loaded, before the host can
   look up a parameter by its id. */
static void number_rows(void) __attribute__((constructor));
static void number_rows(void) {
  int k;
  /* Relies on the listed parameters being the first rows of the table; the npn and pnp rows after
     them keep their fixed ids. */
  for (k = 0; k < ORBENT_NUM_PARAMETERS; ++k) ORBENTmPTable[k].id = ID_PARAM0 + k;
}
