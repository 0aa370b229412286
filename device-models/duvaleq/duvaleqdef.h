/*
 * EKV: the records of the EKV MOSFET equations (duvaleq).  The host's device
 * code creates them, binds the node numbers, prepares the model values and
 * the matrix-element pointers, and calls EKVevaluate once per instance and
 * iteration.
 */
#ifndef DUVALEQDEF_H
#define DUVALEQDEF_H

#include "spice.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sEKVinstance {
  struct sEKVmodel *EKVmodPtr;
  struct sEKVinstance *EKVnextInstance;
  IFuid EKVname;
  int EKVstates;

  /* node numbers, in signal order */
  int EKVINdNode;
  int EKVINgNode;
  int EKVINsNode;
  int EKVINbNode;
  int EKVINdpNode;
  int EKVINspNode;

  /* matrix elements: rows d g s b dp sp gnd, columns d g s b dp sp */
  double *EKVINdDptr;
  double *EKVINdGptr;
  double *EKVINdSptr;
  double *EKVINdBptr;
  double *EKVINdDPptr;
  double *EKVINdSPptr;
  double *EKVINgDptr;
  double *EKVINgGptr;
  double *EKVINgSptr;
  double *EKVINgBptr;
  double *EKVINgDPptr;
  double *EKVINgSPptr;
  double *EKVINsDptr;
  double *EKVINsGptr;
  double *EKVINsSptr;
  double *EKVINsBptr;
  double *EKVINsDPptr;
  double *EKVINsSPptr;
  double *EKVINbDptr;
  double *EKVINbGptr;
  double *EKVINbSptr;
  double *EKVINbBptr;
  double *EKVINbDPptr;
  double *EKVINbSPptr;
  double *EKVINdpDptr;
  double *EKVINdpGptr;
  double *EKVINdpSptr;
  double *EKVINdpBptr;
  double *EKVINdpDPptr;
  double *EKVINdpSPptr;
  double *EKVINspDptr;
  double *EKVINspGptr;
  double *EKVINspSptr;
  double *EKVINspBptr;
  double *EKVINspDPptr;
  double *EKVINspSPptr;
  double *EKVINgndDptr;
  double *EKVINgndGptr;
  double *EKVINgndSptr;
  double *EKVINgndBptr;
  double *EKVINgndDPptr;
  double *EKVINgndSPptr;

  double EKVINarea;
  double EKVINtemp;
  double EKVINicvd, EKVINicvg, EKVINicvs, EKVINicvb;
  double EKVINvd, EKVINvg, EKVINvs, EKVINvb, EKVINvdp, EKVINvsp;
  double EKVINid, EKVINig, EKVINis, EKVINib;
  double EKVINid_old, EKVINig_old, EKVINis_old, EKVINib_old;
  double EKVINqd, EKVINqg, EKVINqs, EKVINqb;

  /* branch currents and their derivatives (resistive part) */
  double EKVINi_d_dp;
  double EKVINi_s_sp;
  double EKVINi_dp_b;
  double EKVINi_sp_b;
  double EKVINi_dp_sp;
  double EKVINi_g_b;
  double EKVINi_d_dp_D_d, EKVINi_d_dp_D_g, EKVINi_d_dp_D_s, EKVINi_d_dp_D_b, EKVINi_d_dp_D_dp,
      EKVINi_d_dp_D_sp;
  double EKVINi_s_sp_D_d, EKVINi_s_sp_D_g, EKVINi_s_sp_D_s, EKVINi_s_sp_D_b, EKVINi_s_sp_D_dp,
      EKVINi_s_sp_D_sp;
  double EKVINi_dp_b_D_d, EKVINi_dp_b_D_g, EKVINi_dp_b_D_s, EKVINi_dp_b_D_b, EKVINi_dp_b_D_dp,
      EKVINi_dp_b_D_sp;
  double EKVINi_sp_b_D_d, EKVINi_sp_b_D_g, EKVINi_sp_b_D_s, EKVINi_sp_b_D_b, EKVINi_sp_b_D_dp,
      EKVINi_sp_b_D_sp;
  double EKVINi_dp_sp_D_d, EKVINi_dp_sp_D_g, EKVINi_dp_sp_D_s, EKVINi_dp_sp_D_b, EKVINi_dp_sp_D_dp,
      EKVINi_dp_sp_D_sp;
  double EKVINi_g_b_D_d, EKVINi_g_b_D_g, EKVINi_g_b_D_s, EKVINi_g_b_D_b, EKVINi_g_b_D_dp,
      EKVINi_g_b_D_sp;

  /* integrated charge currents, charges and their derivatives */
  double EKVINiq_dp_b;
  double EKVINiq_sp_b;
  double EKVINiq_g_b;
  double EKVINq_dp_b;
  double EKVINq_sp_b;
  double EKVINq_g_b;
  double EKVINq_dp_b_D_d, EKVINq_dp_b_D_g, EKVINq_dp_b_D_s, EKVINq_dp_b_D_b, EKVINq_dp_b_D_dp,
      EKVINq_dp_b_D_sp;
  double EKVINq_sp_b_D_d, EKVINq_sp_b_D_g, EKVINq_sp_b_D_s, EKVINq_sp_b_D_b, EKVINq_sp_b_D_dp,
      EKVINq_sp_b_D_sp;
  double EKVINq_g_b_D_d, EKVINq_g_b_D_g, EKVINq_g_b_D_s, EKVINq_g_b_D_b, EKVINq_g_b_D_dp,
      EKVINq_g_b_D_sp;

  /* operating-point values of the last evaluation (every evaluation
     rewrites them): Beta times the magnitude of qi, the slope factor, Beta,
     the specific current, the impact-ionisation voltage, the two junction
     currents before the substrate current, and the orientation (+1: dp is
     the drain side, -1: dp and sp interchanged) */
  double EKVINop_Beta_qi, EKVINop_n, EKVINop_Beta, EKVINop_ispec, EKVINop_vib, EKVINop_ib1,
      EKVINop_ib2;
  int EKVINmode;
  int EKVINareaGiven;
} EKVinstance;

/* the state slots of the three charges and their currents */
#define EKVINSq_dp_b EKVstates + 6
#define EKVINScq_dp_b EKVstates + 7
#define EKVINSq_sp_b EKVstates + 8
#define EKVINScq_sp_b EKVstates + 9
#define EKVINSq_g_b EKVstates + 10
#define EKVINScq_g_b EKVstates + 11
#define EKVnumStates 12

/* The user's model parameters: keyword, default, meaning. */
#define EKV_USER_PARAMETERS(X)                                  \
  X(type, 1.0, "1 n-channel, -1 p-channel")                     \
  X(vto, 0.5, "threshold voltage (negative for p-channel)")     \
  X(gamma, 0.7, "body-effect factor")                           \
  X(phi, 0.7, "bulk Fermi potential")                           \
  X(kp, 150e-6, "transconductance parameter")                   \
  X(e0, 0.0, "mobility-reduction field (0: theta law)")         \
  X(theta, 0.1, "mobility-reduction coefficient")               \
  X(ucrit, 2e6, "longitudinal critical field")                  \
  X(lambda, 0.5, "channel-length modulation")                   \
  X(leta, 0.1, "short-channel effect coefficient")              \
  X(weta, 0.2, "narrow-channel effect coefficient")             \
  X(q0, 0.0, "reverse short-channel charge density")            \
  X(lk, 0.29e-6, "reverse short-channel characteristic length") \
  X(iba, 2e8, "impact-ionisation coefficient")                  \
  X(ibb, 3e8, "impact-ionisation exponent")                     \
  X(ibn, 1.0, "saturation-voltage factor of impact ionisation") \
  X(w, 10e-6, "channel width")                                  \
  X(l, 1e-6, "channel length")                                  \
  X(cox, 3.45e-3, "gate-oxide capacitance per area")            \
  X(xj, 0.1e-6, "junction depth")                               \
  X(js, 1e-6, "junction saturation current density")            \
  X(as, 20e-12, "source junction area")                         \
  X(ad, 20e-12, "drain junction area")                          \
  X(ps, 24e-6, "source junction perimeter")                     \
  X(pd, 24e-6, "drain junction perimeter")                      \
  X(cj, 1e-3, "junction capacitance per area")                  \
  X(cjsw, 1e-10, "junction capacitance per perimeter")          \
  X(pb, 0.8, "junction built-in potential")                     \
  X(mj, 0.5, "area grading")                                    \
  X(mjsw, 0.33, "perimeter grading")                            \
  X(fc, 0.5, "forward-bias capacitance limit")                  \
  X(tt, 1e-9, "junction transit time")                          \
  X(rd, 0.0, "drain series resistance")                         \
  X(rs, 0.0, "source series resistance")                        \
  X(avto, 0.0, "mismatch of the threshold voltage")             \
  X(agamma, 0.0, "mismatch of the body factor")                 \
  X(akp, 0.0, "mismatch of the transconductance parameter")

#define EKV_USER_INDEX(name, def, text) EKV_U_##name,
enum { EKV_USER_PARAMETERS(EKV_USER_INDEX) EKV_NUM_USER_PARAMETERS };

typedef struct sEKVmodel {
  int EKVmodType;
  struct sEKVmodel *EKVnextModel;
  EKVinstance *EKVinstances;
  IFuid EKVmodName;
  int EKVlevel;

  /* user parameters and the values the host's model set-up prepares */
  double TYPE;
  double E0;
  double rsce_len_a;
  double AVTO;
  double AGAMMA;
  double AKP;
  double GAMMA;
  double THETA;
  double LAMBDA;
  double IBN;
  double cj_grading_a;
  double cj_grading_b;
  double junction_transit;
  double deltaVFB_amp;
  double deltaL_amp;
  double T0;
  double qi_weight;
  double isub_factor;
  double isub_exponent;
  double cj_ext_a0;
  double cj_ext_b0;
  double sqrt_PHI;
  double VTO;
  double mismatch_scale;
  double KP;
  double Leff;
  double Weff;
  double rsce_len_b;
  double PHI;
  double sq_4UT;
  double smooth_eps;
  double short_channel_coef;
  double narrow_channel_coef;
  double UT;
  double Vc;
  double VDSSprime_offset;
  double argf_scale;
  double critical_field;
  double VP_smooth;
  double diode_vscale;
  double IS_source;
  double IS_drain;
  double cj_a_source;
  double cj_limit_a;
  double cj_pot_a;
  double cj_ext_a1;
  double cj_pot_b;
  double cj_b_source;
  double cj_a_drain;
  double cj_b_drain;
  double cj_ext_b1;
  double n_smooth;
  double COX;
  double cj_limit_b;
  double R_drain;
  double R_source;

  /* the user's parameters, from which the set-up prepares the values above
     (EKVprepare) */
  double EKVuser[EKV_NUM_USER_PARAMETERS];
  unsigned char EKVuserGiven[EKV_NUM_USER_PARAMETERS]; /* 1: parameter given */
} EKVmodel;

/* Prepares the model values from the user's parameters at the temperature
   (kelvin). */
extern void EKVprepare(EKVmodel *model, double temp);

/* Evaluates one instance at the node voltages of d, g, s, b, dp and sp;
   with hboff nonzero also integrates its charges and loads the circuit.
   Result 0, or the nonzero status of the charge integration. */
extern int EKVevaluate(double d, double g, double s, double b, double dp, double sp,
                       CKTcircuit *ckt, EKVinstance *inst, int hboff);

#ifdef __cplusplus
}
#endif

#endif
