/*
 * The host's device code of the EKV MOSFET around the equation object
 * duvaleq: parameter tables, the preparation of the model values from the
 * user's parameters (in the manner of EKV 2.6, at the circuit temperature),
 * set-up (the internal drain and source, state slots, matrix elements), the
 * load, which calls EKVevaluate, time-step control and queries.  Built with
 * duvaleq into the plug-in libduval.so (device table EKVinfo).
 *
 * Terminals d, g, s, b.  The internal drain dp is a node of its own when rd
 * is not 0, otherwise the drain node itself; the same for sp and rs.  The
 * geometry (w, l, junction areas and perimeters) is the model's: every
 * instance of a model has it, scaled by its area.
 */
#include <math.h>
#include <stddef.h>

#include "duvaleqdef.h"
#include "spice3_host.h"

enum { ID_USER0 = 100, ID_AREA = 200, ID_TEMP, ID_ID, ID_IG, ID_IS, ID_IB, ID_ISPEC, ID_N };

#define EKV_MODEL_ROW(name, def, text) IOP(#name, 0, IF_REAL, text),
IFparm EKVmPTable[] = {EKV_USER_PARAMETERS(EKV_MODEL_ROW)};

IFparm EKVpTable[] = {IOP("area", ID_AREA, IF_REAL, "Area factor"),
                      IOP("temp", ID_TEMP, IF_REAL, "Instance temperature (C)"),
                      OP("id", ID_ID, IF_REAL, "Drain current"),
                      OP("ig", ID_IG, IF_REAL, "Gate current"),
                      OP("is", ID_IS, IF_REAL, "Source current"),
                      OP("ib", ID_IB, IF_REAL, "Bulk current"),
                      OP("ispec", ID_ISPEC, IF_REAL, "Specific current"),
                      OP("n", ID_N, IF_REAL, "Slope factor")};

#define EKV_DEFAULT(name, def, text) def,
static const double user_default[EKV_NUM_USER_PARAMETERS] = {EKV_USER_PARAMETERS(EKV_DEFAULT)};

static char *terminal_names[] = {"drain", "gate", "source", "bulk"};
static int num_terminals = 4;
static int num_instance_rows = (int)NUMELEMS(EKVpTable);
static int num_model_rows = (int)NUMELEMS(EKVmPTable);
static int instance_size = (int)sizeof(EKVinstance);
static int model_size = (int)sizeof(EKVmodel);

#define U(name) (m->EKVuser[EKV_U_##name])

void EKVprepare(EKVmodel *m, double temp) {
  const double eps_si = 1.0359e-10;
  const double UT = 8.617e-5 * temp;
  const double Lc = sqrt(eps_si / U(cox) * U(xj));
  const double sign = U(type) > 0 ? 1.0 : -1.0;
  double u;
  m->TYPE = U(type);
  m->E0 = U(e0);
  m->rsce_len_a = U(lk);
  m->rsce_len_b = 1.0;
  m->AVTO = U(avto);
  m->AGAMMA = U(agamma);
  m->AKP = U(akp);
  m->GAMMA = U(gamma);
  m->THETA = U(theta);
  m->LAMBDA = U(lambda);
  m->IBN = U(ibn);
  m->cj_grading_a = U(mj);
  m->cj_grading_b = U(mjsw);
  /* The equations subtract the storage factor times the diode's conductance
     from a side's capacitance (and its current from the charge): the factor
     is -tt IS, so that a forward-biased junction stores tt times its current
     and its diffusion capacitance is positive. */
  m->junction_transit = -U(tt) * U(js) * U(as);
  m->deltaVFB_amp = 2.0 * U(q0) / U(cox);
  m->deltaL_amp = U(lambda) * Lc * log(10.0);
  m->T0 = U(e0) != 0 ? U(cox) / (U(e0) * eps_si) : 0.0;
  m->qi_weight = sign > 0 ? 0.5 : 1.0 / 3.0;
  m->isub_factor = U(iba) / U(ibb);
  m->isub_exponent = U(ibb) * Lc;
  m->sqrt_PHI = sqrt(U(phi));
  m->VTO = sign * U(vto);
  m->mismatch_scale = 1.0 / sqrt(U(w) * U(l));
  m->KP = U(kp);
  m->Leff = U(l);
  m->Weff = U(w);
  m->PHI = U(phi);
  m->sq_4UT = 16.0 * UT * UT;
  m->smooth_eps = 0.1 * UT;
  m->short_channel_coef = eps_si / U(cox) * U(leta) / U(l);
  m->narrow_channel_coef = 3.0 * eps_si / U(cox) * U(weta) / U(w);
  m->UT = UT;
  m->Vc = U(ucrit) * U(l);
  m->VDSSprime_offset = UT * (log(m->Vc / (2.0 * UT)) - 0.6);
  m->argf_scale = Lc * U(ucrit);
  m->critical_field = U(ucrit);
  m->VP_smooth = 2.0 * UT * UT;
  m->diode_vscale = UT;
  m->IS_source = U(js) * U(as);
  m->IS_drain = U(js) * U(ad);
  m->cj_a_source = U(cj) * U(as);
  m->cj_b_source = U(cjsw) * U(ps);
  m->cj_a_drain = U(cj) * U(ad);
  m->cj_b_drain = U(cjsw) * U(pd);
  /* the linear extensions continue the capacitance's value and slope at
     the forward limit */
  u = 1.0 - U(fc);
  m->cj_pot_a = m->cj_pot_b = U(pb);
  m->cj_limit_a = m->cj_limit_b = U(fc) * U(pb);
  m->cj_ext_a1 = U(mj) / U(pb) * pow(u, -U(mj) - 1.0);
  m->cj_ext_a0 = pow(u, -U(mj)) - m->cj_limit_a * m->cj_ext_a1;
  m->cj_ext_b1 = U(mjsw) / U(pb) * pow(u, -U(mjsw) - 1.0);
  m->cj_ext_b0 = pow(u, -U(mjsw)) - m->cj_limit_b * m->cj_ext_b1;
  m->n_smooth = 4.0 * UT;
  m->COX = U(cox) * U(w) * U(l);
  m->R_drain = U(rd);
  m->R_source = U(rs);
}

int EKVmParam(int param, IFvalue *value, GENmodel *inModel) {
  EKVmodel *m = (EKVmodel *)inModel;
  const int k = param - ID_USER0;
  if (value == NULL || m == NULL || k < 0 || k >= EKV_NUM_USER_PARAMETERS) return E_BADPARM;
  m->EKVuser[k] = value->rValue;
  m->EKVuserGiven[k] = 1;
  return OK;
}

int EKVparam(int param, IFvalue *value, GENinstance *inst, IFvalue *select) {
  EKVinstance *here = (EKVinstance *)inst;
  (void)select;
  if (value == NULL || here == NULL) return E_BADPARM;
  switch (param) {
    case ID_AREA:
      here->EKVINarea = value->rValue;
      here->EKVINareaGiven = 1;
      return OK;
    case ID_TEMP:
      here->EKVINtemp = value->rValue;
      return OK;
  }
  return E_BADPARM;
}

int EKVmAsk(CKTcircuit *ckt, GENmodel *inModel, int which, IFvalue *value) {
  EKVmodel *m = (EKVmodel *)inModel;
  const int k = which - ID_USER0;
  (void)ckt;
  if (value == NULL || m == NULL || k < 0 || k >= EKV_NUM_USER_PARAMETERS) return E_BADPARM;
  value->rValue = m->EKVuser[k];
  return OK;
}

int EKVask(CKTcircuit *ckt, GENinstance *inst, int which, IFvalue *value, IFvalue *select) {
  EKVinstance *here = (EKVinstance *)inst;
  (void)ckt;
  (void)select;
  if (value == NULL || here == NULL) return E_BADPARM;
  switch (which) {
    case ID_AREA:
      value->rValue = here->EKVINarea;
      return OK;
    case ID_TEMP:
      value->rValue = here->EKVINtemp;
      return OK;
    /* a drain or source without its series resistance is the internal
       node itself: its current is that of the branches there */
    case ID_ID:
      value->rValue = here->EKVINid;
      if (here->EKVINdpNode == here->EKVINdNode)
        value->rValue += here->EKVINi_dp_b + here->EKVINi_dp_sp;
      return OK;
    case ID_IG:
      value->rValue = here->EKVINig;
      return OK;
    case ID_IS:
      value->rValue = here->EKVINis;
      if (here->EKVINspNode == here->EKVINsNode)
        value->rValue += here->EKVINi_sp_b - here->EKVINi_dp_sp;
      return OK;
    case ID_IB:
      value->rValue = here->EKVINib;
      return OK;
    case ID_ISPEC:
      value->rValue = here->EKVINop_ispec;
      return OK;
    case ID_N:
      value->rValue = here->EKVINop_n;
      return OK;
  }
  return E_BADPARM;
}

static int *node_field(EKVinstance *here, int k) {
  return &here->EKVINdNode + k;
}

int EKVsetup(SMPmatrix *matrix, GENmodel *inModel, CKTcircuit *ckt, int *states) {
  EKVmodel *m;
  EKVinstance *here;
  CKTnode *tmp;
  int k, r, c, error;
  for (m = (EKVmodel *)inModel; m != NULL; m = m->EKVnextModel) {
    for (k = 0; k < EKV_NUM_USER_PARAMETERS; ++k)
      if (!m->EKVuserGiven[k]) m->EKVuser[k] = user_default[k];
    EKVprepare(m, ckt->CKTtemp);
    for (here = m->EKVinstances; here != NULL; here = here->EKVnextInstance) {
      here->EKVstates = *states;
      *states += EKVnumStates;
      if (!here->EKVINareaGiven) here->EKVINarea = 1.0;
      if (m->R_drain != 0) {
        if (here->EKVINdpNode == 0 || here->EKVINdpNode == here->EKVINdNode) {
          error = CKTmkVolt(ckt, &tmp, here->EKVname, "dp");
          if (error) return error;
          here->EKVINdpNode = tmp->number;
        }
      } else {
        here->EKVINdpNode = here->EKVINdNode;
      }
      if (m->R_source != 0) {
        if (here->EKVINspNode == 0 || here->EKVINspNode == here->EKVINsNode) {
          error = CKTmkVolt(ckt, &tmp, here->EKVname, "sp");
          if (error) return error;
          here->EKVINspNode = tmp->number;
        }
      } else {
        here->EKVINspNode = here->EKVINsNode;
      }
      /* rows d g s b dp sp and the ground, columns d g s b dp sp */
      for (r = 0; r < 7; ++r)
        for (c = 0; c < 6; ++c) {
          double *p = SMPmakeElt(matrix, r == 6 ? 0 : *node_field(here, r), *node_field(here, c));
          if (p == NULL) return E_NOMEM;
          (&here->EKVINdDptr)[r * 6 + c] = p;
        }
    }
  }
  return OK;
}

int EKVunsetup(GENmodel *inModel, CKTcircuit *ckt) {
  EKVmodel *m;
  EKVinstance *here;
  for (m = (EKVmodel *)inModel; m != NULL; m = m->EKVnextModel)
    for (here = m->EKVinstances; here != NULL; here = here->EKVnextInstance) {
      if (here->EKVINspNode != 0 && here->EKVINspNode != here->EKVINsNode)
        CKTdltNNum(ckt, here->EKVINspNode);
      if (here->EKVINdpNode != 0 && here->EKVINdpNode != here->EKVINdNode)
        CKTdltNNum(ckt, here->EKVINdpNode);
      here->EKVINspNode = 0;
      here->EKVINdpNode = 0;
    }
  return OK;
}

int EKVtemp(GENmodel *inModel, CKTcircuit *ckt) {
  EKVmodel *m;
  for (m = (EKVmodel *)inModel; m != NULL; m = m->EKVnextModel) EKVprepare(m, ckt->CKTtemp);
  return OK;
}

int EKVload(GENmodel *inModel, CKTcircuit *ckt) {
  EKVmodel *m;
  EKVinstance *here;
  int k, rc;
  for (m = (EKVmodel *)inModel; m != NULL; m = m->EKVnextModel)
    for (here = m->EKVinstances; here != NULL; here = here->EKVnextInstance) {
      double v[6];
      for (k = 0; k < 6; ++k) v[k] = ckt->CKTrhsOld[*node_field(here, k)];
      for (k = 0; k < 6; ++k) (&here->EKVINvd)[k] = v[k];
      rc = EKVevaluate(v[0], v[1], v[2], v[3], v[4], v[5], ckt, here, 1);
      if (rc != OK) return rc;
    }
  return OK;
}

int EKVtrunc(GENmodel *inModel, CKTcircuit *ckt, double *timeStep) {
  EKVmodel *m;
  EKVinstance *here;
  for (m = (EKVmodel *)inModel; m != NULL; m = m->EKVnextModel)
    for (here = m->EKVinstances; here != NULL; here = here->EKVnextInstance) {
      CKTterr(here->EKVstates + 6, ckt, timeStep);
      CKTterr(here->EKVstates + 8, ckt, timeStep);
      CKTterr(here->EKVstates + 10, ckt, timeStep);
    }
  return OK;
}

SPICEdev EKVinfo = {{"ekv", "EKV MOSFET", &num_terminals, &num_terminals, terminal_names,
                     &num_instance_rows, EKVpTable, &num_model_rows, EKVmPTable, DEV_DEFAULT},
                    EKVparam,
                    EKVmParam,
                    EKVload,
                    EKVsetup,
                    EKVunsetup,
                    NULL,
                    EKVtemp,
                    EKVtrunc,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    NULL,
                    EKVask,
                    EKVmAsk,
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

/* Gives the model rows their ids (ID_USER0 + list position). */
static void number_rows(void) __attribute__((constructor));
static void number_rows(void) {
  int k;
  for (k = 0; k < EKV_NUM_USER_PARAMETERS; ++k) EKVmPTable[k].id = ID_USER0 + k;
}
