/*
 * WESK: the records and state indices are the generated ones (weskdef_gen.h,
 * the generated weskdef.h kept under that name); the instance ids differ:
 * WESK has no port-charge ids, so its ids run on from the port currents to
 * the branch quantities, although its record keeps the port charges.
 */
#ifndef WESKDEF_IDS_H
#define WESKDEF_IDS_H

#include "weskdef_gen.h"

/* no port-charge ids */
#undef WESK_IN_qd
#undef WESK_IN_qg
#undef WESK_IN_qvbr

/* the branch and charge ids, run on from the port currents */
#undef WESK_IN_i_d_g
#define WESK_IN_i_d_g 227
#undef WESK_IN_i_d_g_D_d
#define WESK_IN_i_d_g_D_d 228
#undef WESK_IN_i_d_g_D_g
#define WESK_IN_i_d_g_D_g 229
#undef WESK_IN_i_d_g_D_vbr
#define WESK_IN_i_d_g_D_vbr 230
#undef WESK_IN_i_vbr_gnd
#define WESK_IN_i_vbr_gnd 231
#undef WESK_IN_i_vbr_gnd_D_d
#define WESK_IN_i_vbr_gnd_D_d 232
#undef WESK_IN_i_vbr_gnd_D_g
#define WESK_IN_i_vbr_gnd_D_g 233
#undef WESK_IN_i_vbr_gnd_D_vbr
#define WESK_IN_i_vbr_gnd_D_vbr 234
#undef WESK_IN_iq_vbr_gnd
#define WESK_IN_iq_vbr_gnd 235
#undef WESK_INq_vbr_gnd
#define WESK_INq_vbr_gnd 236
#undef WESK_INq_vbr_gnd_D_d
#define WESK_INq_vbr_gnd_D_d 237
#undef WESK_INq_vbr_gnd_D_g
#define WESK_INq_vbr_gnd_D_g 238
#undef WESK_INq_vbr_gnd_D_vbr
#define WESK_INq_vbr_gnd_D_vbr 239

#endif /* WESKDEF_IDS_H */
