/*
 * The host's device code of the HICUM level-2 transistor ORMASK, around the
 * equation object ormaskeq: parameter tables, set-up (internal nodes, state
 * slots, matrix elements), the nominal and working parameter blocks of each
 * instance, and the load, which stores the node voltages in the state
 * vector and calls ORMASKeq.  Built with ormaskeq into the plug-in
 * libormask.so (device table ORMASKinfo).
 *
 * Terminals c, b, e, s.  Internal nodes: bp (rbx > 0), ci (rcx > 0), ei
 * (re > 0), bi (rbi0 > 0), si (rsu > 0) and the thermal node pd (rth > 0);
 * a node not made is the outer one it would hang from (bi the bp node), pd
 * the ground.  The external base-collector capacitance cjcx0 is split by
 * fbc: fbc * cjcx0 between b and ci, the rest between bp and ci.  No
 * geometry scaling.  Temperatures on the card are in degrees Celsius.
 */
#include <stddef.h>
#include <string.h>

#include "ormaskdefs.h"
#include "spice3_host.h"

/* The physical constants of the thermal voltage. */
#define ORMASK_BOLTZ 1.38064852e-23
#define ORMASK_CHARGE 1.6021766208e-19

/* Model ids and instance ids share one number space. Model parameter k takes ID_PARAM0 + k, so 101
   parameters occupy ids 100 to 200; the fixed model ids lie below that range and the instance ids
   start at 1000. A new id has to keep clear of 100 to 200. */
enum {
  ID_NPN = 1,
  ID_PNP,
  ID_TNOM,
  ID_TJMAX,
  ID_LEVEL,
  ID_TYPE,
  ID_PARAM0 = 100, /* model parameter k has id ID_PARAM0 + k */
  ID_TEMP = 1000,
  ID_DTEMP,
  ID_OFF,
  ID_IC,
  ID_IB,
  ID_IE,
  ID_IS,
  ID_DT,
  ID_PDIS
};

/* The id is left at 0 because a macro row cannot know its own place in the list; number_rows fills
   it in when the library is loaded. */
#define ORMASK_MODEL_ROW(p) IOP(#p, 0, IF_REAL, "HICUM parameter " #p),
IFparm ORMASKmPTable[] = {IP("npn", ID_NPN, IF_FLAG, "NPN transistor"),
                          IP("pnp", ID_PNP, IF_FLAG, "PNP transistor"),
                          IOP("tnom", ID_TNOM, IF_REAL, "Nominal temperature (C)"),
                          IOP("tjmax", ID_TJMAX, IF_REAL, "Maximum junction temperature (C)"),
                          IOP("level", ID_LEVEL, IF_INTEGER, "Model level"),
                          IOP("type", ID_TYPE, IF_INTEGER, "Polarity: 1 NPN, -1 PNP"),
                          ORMASK_MODEL_PARAMETERS(ORMASK_MODEL_ROW)};
/* Has to equal the length of both parameter lists. The offset and default tables take their size
   from it, and if a list were shorter, the entries past its end would silently be zero, which as
   an offset means the start of the record. */
#define NUM_MODEL_PARAMS 101
/* Counts the hand-written rows npn, pnp, tnom, tjmax, level and type that stand before the
   generated ones. number_rows starts numbering here, so a row added among those six needs this
   count raised. */
#define FIRST_PARAM_ROW 6

IFparm ORMASKpTable[] = {IOP("temp", ID_TEMP, IF_REAL, "Instance temperature (C)"),
                         IOP("dtemp", ID_DTEMP, IF_REAL, "Temperature above the circuit's"),
                         IOP("off", ID_OFF, IF_FLAG, "Device initially off"),
                         OP("ic", ID_IC, IF_REAL, "Collector current"),
                         OP("ib", ID_IB, IF_REAL, "Base current"),
                         OP("ie", ID_IE, IF_REAL, "Emitter current"),
                         OP("is", ID_IS, IF_REAL, "Substrate current"),
                         OP("dt", ID_DT, IF_REAL, "Temperature rise of the thermal node"),
                         OP("p_dis", ID_PDIS, IF_REAL, "Dissipated power")};

/* These counts and sizes are variables, not constants, because ORMASKinfo holds their addresses. */
static char *terminal_names[] = {"collector", "base", "emitter", "substrate"};
static int num_terminals = 4;
static int num_instance_rows = (int)NUMELEMS(ORMASKpTable);
static int num_model_rows = (int)NUMELEMS(ORMASKmPTable);
static int instance_size = (int)sizeof(ORMASKinstance);
static int model_size = (int)sizeof(ORMASKmodel);

/* Offsets of the model's parameter fields, in list order. */
#define ORMASK_MODEL_OFFSET(p) offsetof(ORMASKmodel, ORMASK##p),
/* Position k has to mean the same parameter here, in model_default, in the id ID_PARAM0 + k and in
   given flag 4 + k. All four follow the list order, so reordering the list means reordering the
   defaults with it. */
static const size_t model_offset[NUM_MODEL_PARAMS] = {ORMASK_MODEL_PARAMETERS(ORMASK_MODEL_OFFSET)};

/* Defaults of the model parameters, in list order. */
static const double model_default[NUM_MODEL_PARAMS] = {
    -1.0, 2e-30, 2e-14, 0.0,   1.0,   1.0, 1.0, 1.0,   1.0, 1e-18, 1.0,   0.0,   2.0,    0.0,   1.0,
    0.0,  2.0,   1e-16, 1.0,   0.0,   1.0, 0.0, 40.0,  0.0, 0.0,   0.0,   0.0,   0.6557, 0.0,   0.0,
    1.0,  0.0,   0.0,   0.0,   1.0,   1.0, 0.0, 1.0,   0.0, 0.0,   0.0,   0.0,   0.9,    0.5,   2.5,
    0.0,  0.9,   0.5,   2.5,   0.0,   0.7, 0.4, 100.0, 0.0, 0.7,   0.4,   100.0, 0.0,    0.0,   0.6,
    0.5,  100.0, 0.0,   0.0,   0.0,   0.0, 1.0, 0.0,   0.1, 0.0,   150.0, 0.5,   0.1,    100.0, 0.0,
    1.0,  0.0,   0.0,   0.167, 0.333, 0.0, 2.0, 1.0,   0.0, 0.0,   1.17,  0.0,   0.0,    0.0,   0.0,
    0.0,  0.0,   0.0,   0.0,   0.0,   0.0, 0.0, 0.0,   0.0, 0.0,   0.0,
};

/* Offsets of the instance's working and nominal fields, in list order. */
#define ORMASK_WORK_OFFSET(p) offsetof(ORMASKinstance, ORMASKIN##p),
#define ORMASK_NOM_OFFSET(p) offsetof(ORMASKinstance, ORMASKIN##p##_tnom),
/* The instance list is as long as the model list but not identical to it: position 58 holds
   cjcx0s, which the model does not have, so later positions can differ by one. ORMASKtemp does the
   mapping between the two. */
static const size_t work_offset[NUM_MODEL_PARAMS] = {
    ORMASK_INSTANCE_PARAMETERS(ORMASK_WORK_OFFSET)};
static const size_t nominal_offset[NUM_MODEL_PARAMS] = {
    ORMASK_INSTANCE_PARAMETERS(ORMASK_NOM_OFFSET)};

/* The nodes of the instance by index: c b e s pd bp ci bi ei si, then the
   ground (10). */
enum { NC, NB, NE, NS, NPD, NBP, NCI, NBI, NEI, NSI, NGND };

/* Ties one matrix pointer field of the instance to its element. row and col are indices of the
   node enum (NC to NGND), not circuit node numbers; node_of turns them into numbers once the nodes
   of the instance are known. */
typedef struct {
  size_t offset;
  int row, col;
} PointerRow;

/* The field name spells row first, then column: biEI is the element in the row of bi and the
   column of ei. */
#define PTR(name, r, c) \
  { offsetof(ORMASKinstance, ORMASKIN##name##ptr), r, c }
static const PointerRow pointer_rows[50] = {
    PTR(biBI, NBI, NBI),   PTR(biEI, NBI, NEI),   PTR(eiBI, NEI, NBI), PTR(eiEI, NEI, NEI),
    PTR(pdCI, NPD, NCI),   PTR(gndCI, NGND, NCI), PTR(pdEI, NPD, NEI), PTR(gndEI, NGND, NEI),
    PTR(pdBI, NPD, NBI),   PTR(gndBI, NGND, NBI), PTR(biCI, NBI, NCI), PTR(ciBI, NCI, NBI),
    PTR(ciCI, NCI, NCI),   PTR(eiCI, NEI, NCI),   PTR(ciEI, NCI, NEI), PTR(bpBP, NBP, NBP),
    PTR(bpEI, NBP, NEI),   PTR(eiBP, NEI, NBP),   PTR(bpBI, NBP, NBI), PTR(biBP, NBI, NBP),
    PTR(ciBP, NCI, NBP),   PTR(bpCI, NBP, NCI),   PTR(bB, NB, NB),     PTR(ciB, NCI, NB),
    PTR(bCI, NB, NCI),     PTR(cC, NC, NC),       PTR(ciC, NCI, NC),   PTR(cCI, NC, NCI),
    PTR(bpB, NBP, NB),     PTR(bBP, NB, NBP),     PTR(eE, NE, NE),     PTR(eiE, NEI, NE),
    PTR(eEI, NE, NEI),     PTR(sS, NS, NS),       PTR(ciSI, NCI, NSI), PTR(siCI, NSI, NCI),
    PTR(siBP, NSI, NBP),   PTR(bpSI, NBP, NSI),   PTR(eBP, NE, NBP),   PTR(bpE, NBP, NE),
    PTR(siS, NSI, NS),     PTR(sSI, NS, NSI),     PTR(siSI, NSI, NSI), PTR(biGND, NBI, NGND),
    PTR(eiGND, NEI, NGND), PTR(biPD, NBI, NPD),   PTR(eiPD, NEI, NPD), PTR(ciGND, NCI, NGND),
    PTR(ciPD, NCI, NPD),   PTR(pdPD, NPD, NPD)};

/* Nodes that setup merged return the same number for several indices; with rbx = 0, for example,
   NB and NBP give one number. NGND falls to the default and gives 0, the ground node. */
static int node_of(const ORMASKinstance *here, int k) {
  switch (k) {
    case NC:
      return here->ORMASKINcNode;
    case NB:
      return here->ORMASKINbNode;
    case NE:
      return here->ORMASKINeNode;
    case NS:
      return here->ORMASKINsNode;
    case NPD:
      return here->ORMASKINpdNode;
    case NBP:
      return here->ORMASKINbpNode;
    case NCI:
      return here->ORMASKINciNode;
    case NBI:
      return here->ORMASKINbiNode;
    case NEI:
      return here->ORMASKINeiNode;
    case NSI:
      return here->ORMASKINsiNode;
    default:
      return 0;
  }
}

/* Returns the address of the pointer field, not of the matrix element. Setup stores through it,
   while the load dereferences it twice to reach the element's value. */
static double **pointer_at(ORMASKinstance *here, int k) {
  return (double **)((char *)here + pointer_rows[k].offset);
}

/* The offset counts bytes, hence the char pointer, and has to belong to a field of type double. */
static double *field_at(void *record, size_t offset) {
  return (double *)((char *)record + offset);
}

/* The flags are packed 32 to a word: flag 100 is bit 4 of word 3. The highest flag in use is 4 +
   100 = 104, so ORMASKgiven needs at least four words. */
static int model_given(const ORMASKmodel *mod, int flag) {
  return (mod->ORMASKgiven[flag / 32] >> (flag % 32)) & 1u;
}

/* Flags are set but not cleared, so a value from the card survives repeated set-ups; setup writes
   defaults only where the flag is missing. */
static void set_model_given(ORMASKmodel *mod, int flag) {
  mod->ORMASKgiven[flag / 32] |= 1u << (flag % 32);
}

/* Given-flag numbers: type 0, level 1, tnom 2, tjmax 3, parameter k 4 + k. */
int ORMASKmParam(int param, IFvalue *value, GENmodel *inModel) {
  ORMASKmodel *mod = (ORMASKmodel *)inModel;
  if (value == NULL || mod == NULL) return E_BADPARM;
  switch (param) {
    case ID_NPN:
      if (value->iValue) mod->ORMASKtype = 1;
      set_model_given(mod, 0);
      return OK;
    case ID_PNP:
      if (value->iValue) mod->ORMASKtype = -1;
      set_model_given(mod, 0);
      return OK;
    case ID_TYPE:
      mod->ORMASKtype = value->iValue;
      set_model_given(mod, 0);
      return OK;
    case ID_LEVEL:
      mod->ORMASKlevel = value->iValue;
      set_model_given(mod, 1);
      return OK;
    case ID_TNOM:
      /* Temperatures are kept in kelvin inside the model, so 27 on the card becomes 300.15.
         ORMASKmAsk takes the same constant off again. */
      mod->ORMASKtnom = value->rValue + CONSTCtoK;
      set_model_given(mod, 2);
      return OK;
    case ID_TJMAX:
      mod->ORMASKtjmax = value->rValue + CONSTCtoK;
      set_model_given(mod, 3);
      return OK;
    default:
      break;
  }
  if (param >= ID_PARAM0 && param < ID_PARAM0 + NUM_MODEL_PARAMS) {
    *field_at(mod, model_offset[param - ID_PARAM0]) = value->rValue;
    set_model_given(mod, 4 + param - ID_PARAM0);
    return OK;
  }
  return E_BADPARM;
}

/* temp is converted to kelvin, but dtemp is a difference and is stored as given. When both are
   set, ORMASKtemp lets temp win and dtemp has no effect on the temperature. */
int ORMASKparam(int param, IFvalue *value, GENinstance *inst, IFvalue *select) {
  ORMASKinstance *here = (ORMASKinstance *)inst;
  (void)select;
  if (value == NULL || here == NULL) return E_BADPARM;
  switch (param) {
    case ID_TEMP:
      here->ORMASKINtemp = value->rValue + CONSTCtoK;
      here->ORMASKINtempGiven = 1;
      return OK;
    case ID_DTEMP:
      here->ORMASKINdta = value->rValue;
      here->ORMASKINdtaGiven = 1;
      return OK;
    case ID_OFF:
      here->ORMASKINoff = value->iValue;
      here->ORMASKINoffGiven = 1;
      return OK;
    default:
      return E_BADPARM;
  }
}

/* Answers with the stored model fields, so a parameter missing from the card reads as its default
   only after setup has filled it in. The flags npn and pnp can be set but not asked; type carries
   that answer. */
int ORMASKmAsk(CKTcircuit *ckt, GENmodel *inModel, int which, IFvalue *value) {
  ORMASKmodel *mod = (ORMASKmodel *)inModel;
  (void)ckt;
  if (value == NULL || mod == NULL) return E_BADPARM;
  if (which == ID_TNOM) {
    value->rValue = mod->ORMASKtnom - CONSTCtoK;
    return OK;
  }
  if (which == ID_TJMAX) {
    value->rValue = mod->ORMASKtjmax - CONSTCtoK;
    return OK;
  }
  if (which == ID_TYPE) {
    value->iValue = mod->ORMASKtype;
    return OK;
  }
  if (which == ID_LEVEL) {
    value->iValue = mod->ORMASKlevel;
    return OK;
  }
  if (which >= ID_PARAM0 && which < ID_PARAM0 + NUM_MODEL_PARAMS) {
    value->rValue = *field_at(mod, model_offset[which - ID_PARAM0]);
    return OK;
  }
  return E_BADPARM;
}

/* The terminal currents are those recorded by the latest load, not computed here, so they belong
   to the node voltages of that evaluation. */
int ORMASKask(CKTcircuit *ckt, GENinstance *inst, int which, IFvalue *value, IFvalue *select) {
  ORMASKinstance *here = (ORMASKinstance *)inst;
  (void)select;
  if (value == NULL || here == NULL) return E_BADPARM;
  switch (which) {
    case ID_TEMP:
      value->rValue = here->ORMASKINtemp - CONSTCtoK;
      return OK;
    case ID_DTEMP:
      value->rValue = here->ORMASKINdta;
      return OK;
    case ID_OFF:
      value->iValue = here->ORMASKINoff;
      return OK;
    case ID_IC:
      value->rValue = here->ORMASKINic;
      return OK;
    case ID_IB:
      value->rValue = here->ORMASKINib;
      return OK;
    case ID_IE:
      value->rValue = here->ORMASKINie;
      return OK;
    case ID_IS:
      /* The substrate current has no named field; ORMASKload keeps it in this array element. */
      value->rValue = here->ORMASKnVar[0][0];
      return OK;
    case ID_DT:
      /* Slot 9 of the instance's state block is the voltage of the thermal node, which stands for
         the temperature rise in kelvin. Before the host has allocated the state vector the answer
         is 0. */
      value->rValue = ckt->CKTstate0 != NULL ? ckt->CKTstate0[here->ORMASKstates + 9] : 0.0;
      return OK;
    case ID_PDIS:
      value->rValue = here->ORMASKINp_dis;
      return OK;
    default:
      return E_BADPARM;
  }
}

/* Fills the nominal block of every instance from its model and copies it
   into the working block; sets the instance temperature. */
int ORMASKtemp(GENmodel *inModel, CKTcircuit *ckt) {
  ORMASKmodel *mod;
  ORMASKinstance *here;
  int k;
  for (mod = (ORMASKmodel *)inModel; mod != NULL; mod = mod->ORMASKnextModel)
    for (here = mod->ORMASKinstances; here != NULL; here = here->ORMASKnextInstance) {
      const double *src;
      /* m walks the model list while k walks the instance list. They move together up to k = 58,
         which uses up no model entry, so m is one behind from there until the cibgap entry is
         skipped. */
      int m = 0;
      for (k = 0; k < NUM_MODEL_PARAMS; ++k) {
        /* The instance list has cjcx0s after fbc and no cibgap. */
        double v;
        if (k == 58) {
          /* Together with the value set at position 53 this splits the capacitance without
             changing the total: cjcx0 = 10 fF and fbc = 0.3 give 7 fF here and 3 fF between b and
             ci. */
          v = (1.0 - mod->ORMASKfbc) * mod->ORMASKcjcx0; /* cjcx0s, bp to ci */
        } else {
          while (model_offset[m] == offsetof(ORMASKmodel, ORMASKcibgap)) ++m;
          src = field_at(mod, model_offset[m]);
          v = *src;
          ++m;
          if (k == 53) v = mod->ORMASKfbc * mod->ORMASKcjcx0; /* cjcx0, b to ci */
        }
        *field_at(here, nominal_offset[k]) = v;
        *field_at(here, work_offset[k]) = v;
      }
      /* Worked out afresh from the circuit temperature on each call, so an instance without its
         own temp follows a change of the circuit's temperature. */
      if (!here->ORMASKINtempGiven) here->ORMASKINtemp = ckt->CKTtemp + here->ORMASKINdta;
      here->ORMASKINmult = 1.0;
    }
  return OK;
}

/* Has to run before ORMASKtemp, which copies the model fields to the instances and therefore needs
   the defaults in place. It also fixes the node numbers first and asks for matrix elements
   afterwards, since the elements are addressed by those numbers. */
int ORMASKsetup(SMPmatrix *matrix, GENmodel *inModel, CKTcircuit *ckt, int *states) {
  ORMASKmodel *mod;
  ORMASKinstance *here;
  CKTnode *tmp;
  int k, error;
  for (mod = (ORMASKmodel *)inModel; mod != NULL; mod = mod->ORMASKnextModel) {
    if (!model_given(mod, 0)) mod->ORMASKtype = 1;
    if (!model_given(mod, 1)) mod->ORMASKlevel = 2;
    if (!model_given(mod, 2)) mod->ORMASKtnom = ckt->CKTtemp;
    if (!model_given(mod, 3)) mod->ORMASKtjmax = 1000.0 + CONSTCtoK;
    for (k = 0; k < NUM_MODEL_PARAMS; ++k)
      if (!model_given(mod, 4 + k)) *field_at(mod, model_offset[k]) = model_default[k];
    for (here = mod->ORMASKinstances; here != NULL; here = here->ORMASKnextInstance) {
      /* Slots 0 to 9 of the block hold node voltages, the even slots from 10 to 34 hold charges
         with the matching current in the next slot, and slot 36 holds the filtered transfer
         current. ORMASK_NUM_STATES has to cover them. */
      here->ORMASKstates = *states;
      *states += ORMASK_NUM_STATES;
/* A node is made only when its field is still 0, so a repeated set-up does not create a second
   one. Otherwise the field takes the number of the outer node. bp has to be settled before bi,
   because bi falls back on bp. */
#define INTERNAL(field, cond, outer, suffix)                  \
  if (cond) {                                                 \
    if (here->field == 0) {                                   \
      error = CKTmkVolt(ckt, &tmp, here->ORMASKname, suffix); \
      if (error) return error;                                \
      here->field = tmp->number;                              \
    }                                                         \
  } else {                                                    \
    here->field = (outer);                                    \
  }
      INTERNAL(ORMASKINbpNode, mod->ORMASKrbx > 0.0, here->ORMASKINbNode, "bp")
      INTERNAL(ORMASKINciNode, mod->ORMASKrcx > 0.0, here->ORMASKINcNode, "ci")
      INTERNAL(ORMASKINeiNode, mod->ORMASKre > 0.0, here->ORMASKINeNode, "ei")
      INTERNAL(ORMASKINbiNode, mod->ORMASKrbi0 > 0.0, here->ORMASKINbpNode, "bi")
      INTERNAL(ORMASKINsiNode, mod->ORMASKrsu > 0.0, here->ORMASKINsNode, "si")
      INTERNAL(ORMASKINpdNode, mod->ORMASKrth > 0.0, 0, "tnode")
#undef INTERNAL
      for (k = 0; k < 50; ++k) {
        /* Asked for all 50 rows even when nodes are merged. Rows with equal node numbers then
           stand for the same element, which terminal_currents has to allow for. */
        double *p = SMPmakeElt(matrix, node_of(here, pointer_rows[k].row),
                               node_of(here, pointer_rows[k].col));
        if (p == NULL) return E_NOMEM;
        *pointer_at(here, k) = p;
      }
    }
  }
  return OK;
}

int ORMASKunsetup(GENmodel *inModel, CKTcircuit *ckt) {
  ORMASKmodel *mod;
  ORMASKinstance *here;
  for (mod = (ORMASKmodel *)inModel; mod != NULL; mod = mod->ORMASKnextModel)
    for (here = mod->ORMASKinstances; here != NULL; here = here->ORMASKnextInstance) {
      int *made[6];
      /* The outer numbers are copied before the loop starts. bi's outer node is bp, and the loop
         sets the fields to 0 as it goes, so reading them later could give the wrong comparison. */
      int outer[6], k;
      made[0] = &here->ORMASKINbpNode, outer[0] = here->ORMASKINbNode;
      made[1] = &here->ORMASKINciNode, outer[1] = here->ORMASKINcNode;
      made[2] = &here->ORMASKINeiNode, outer[2] = here->ORMASKINeNode;
      made[3] = &here->ORMASKINbiNode, outer[3] = here->ORMASKINbpNode;
      made[4] = &here->ORMASKINsiNode, outer[4] = here->ORMASKINsNode;
      made[5] = &here->ORMASKINpdNode, outer[5] = 0;
      for (k = 5; k >= 0; --k) {
        /* A field equal to its outer node is just an alias; deleting it would remove a node owned
           by somebody else. Clearing the field afterwards lets the next setup create the node
           again. */
        if (*made[k] != 0 && *made[k] != outer[k]) CKTdltNNum(ckt, *made[k]);
        *made[k] = 0;
      }
    }
  return OK;
}

/* The currents the instance's stamps give at its terminals: for each
   terminal row, the change the evaluation made to the row's elements times
   the node voltages, less the change of the row's right-hand side.  before
   holds the element values and right-hand sides before the evaluation. */
static void terminal_currents(ORMASKinstance *here, CKTcircuit *ckt, const double *before,
                              const double *rhs_before, double out[4]) {
  int t, k, j;
  for (t = 0; t < 4; ++t) {
    int node = node_of(here, t);
    double sum = 0.0;
    out[t] = 0.0;
    /* A grounded terminal reports 0, since its row is not an equation of the circuit. */
    if (node == 0) continue;
    for (k = 0; k < 50; ++k) {
      double *p = *pointer_at(here, k);
      int dup = 0;
      if (node_of(here, pointer_rows[k].row) != node) continue;
      /* With merged nodes several pointers reach one element: if rbx = 0, bB and bpBP are the
         same. Its change already contains the stamps made through all of them, so it is counted at
         its first row only. */
      for (j = 0; j < k; ++j)
        if (*pointer_at(here, j) == p) dup = 1;
      if (dup) continue;
      sum += (*p - before[k]) * ckt->CKTrhsOld[node_of(here, pointer_rows[k].col)];
    }
    /* The result is positive for current flowing from the node into the device. An element of 1 mS
       from a terminal at 1 V to a node at 0 V adds 1 mA to sum and leaves the right-hand side
       unchanged. */
    out[t] = sum - (ckt->CKTrhs[node] - rhs_before[t]);
  }
}

int ORMASKload(GENmodel *inModel, CKTcircuit *ckt) {
  ORMASKmodel *mod;
  ORMASKinstance *here;
  for (mod = (ORMASKmodel *)inModel; mod != NULL; mod = mod->ORMASKnextModel)
    for (here = mod->ORMASKinstances; here != NULL; here = here->ORMASKnextInstance) {
      /* The slot order has to match the enum VS to VPD in the equations, which differs from the
         order of the node enum here: slot 0 is s, while index 0 is c. */
      static const int order[10] = {NS, NC, NB, NE, NBP, NCI, NBI, NEI, NSI, NPD};
      double before[50], rhs_before[4], cur[4], t_c, vt_c;
      int k, rc;
      /* The voltages come from the previous solution of the iteration and have to be in place
         before ORMASKeq, which reads them from the state vector alone. */
      for (k = 0; k < 10; ++k)
        ckt->CKTstate0[here->ORMASKstates + k] = ckt->CKTrhsOld[node_of(here, order[k])];
      /* The matrix and right-hand side are shared with the other devices, so the instance's own
         share can be found only as the difference from this snapshot. */
      for (k = 0; k < 50; ++k) before[k] = **pointer_at(here, k);
      for (k = 0; k < 4; ++k) rhs_before[k] = ckt->CKTrhs[node_of(here, k)];
      /* This is the temperature without self-heating. ORMASKeq adds the rise of the thermal node
         and scales vt_c in proportion. At 300.15 K, vt_c is about 0.02586 V. */
      t_c = here->ORMASKINtemp;
      vt_c = ORMASK_BOLTZ * t_c / ORMASK_CHARGE;
      rc = ORMASKeq(here, mod->ORMASKtype, t_c, vt_c, 1, ckt);
      /* Stops the load of the remaining instances too, and leaves this instance's recorded
         terminal currents at their former values. */
      if (rc != OK) return rc;
      terminal_currents(here, ckt, before, rhs_before, cur);
      here->ORMASKINic = cur[0];
      here->ORMASKINib = cur[1];
      here->ORMASKINie = cur[2];
      here->ORMASKnVar[0][0] = cur[3];
    }
  return OK;
}

/* Steps through the 13 charge slots from 10 to 34, whose currents sit in the slots after them.
   Slot 36 is left out because it holds a current, not a charge that the host integrates. */
int ORMASKtrunc(GENmodel *inModel, CKTcircuit *ckt, double *timeStep) {
  ORMASKmodel *mod;
  ORMASKinstance *here;
  int k;
  for (mod = (ORMASKmodel *)inModel; mod != NULL; mod = mod->ORMASKnextModel)
    for (here = mod->ORMASKinstances; here != NULL; here = here->ORMASKnextInstance)
      for (k = 10; k <= 34; k += 2) CKTterr(here->ORMASKstates + k, ckt, timeStep);
  return OK;
}

/* The entries are matched by position, so the NULL for a function not provided has to stay in its
   place. */
SPICEdev ORMASKinfo = {
    {"ormask", "HICUM level-2 bipolar transistor", &num_terminals, &num_terminals, terminal_names,
     &num_instance_rows, ORMASKpTable, &num_model_rows, ORMASKmPTable, DEV_DEFAULT},
    ORMASKparam,
    ORMASKmParam,
    ORMASKload,
    ORMASKsetup,
    ORMASKunsetup,
    NULL,
    ORMASKtemp,
    ORMASKtrunc,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
    ORMASKask,
    ORMASKmAsk,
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

/* Gives the model rows their ids (ID_PARAM0 + list position). */
static void number_rows(void) __attribute__((constructor));
/* Runs as a constructor, when the plug-in is loaded, so the ids are in place before the host looks
   up a parameter by name in ORMASKinfo. */
static void number_rows(void) {
  int k;
  for (k = 0; k < NUM_MODEL_PARAMS; ++k) ORMASKmPTable[FIRST_PARAM_ROW + k].id = ID_PARAM0 + k;
}
