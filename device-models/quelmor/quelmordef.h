/*
 * QUELMOR: the records and state indices are the generated ones
 * (quelmordef_gen.h, the generated quelmordef.h kept under that name); the
 * instance ids differ: QUELMOR has no charge and no port-charge ids, so its
 * ids run on from the port currents to the branch quantities.
 */
#ifndef QUELMORDEF_IDS_H
#define QUELMORDEF_IDS_H

#include "quelmordef_gen.h"

/* no port-charge ids */
#undef QUELMOR_IN_qa
#undef QUELMOR_IN_qb

/* the branch and charge ids, run on from the port currents */
#undef QUELMOR_IN_i_b_a
#define QUELMOR_IN_i_b_a 222
#undef QUELMOR_IN_i_b_a_D_a
#define QUELMOR_IN_i_b_a_D_a 223
#undef QUELMOR_IN_i_b_a_D_b
#define QUELMOR_IN_i_b_a_D_b 224
#undef QUELMOR_IN_i_b_a_D_c
#define QUELMOR_IN_i_b_a_D_c 225
#undef QUELMOR_IN_v_a_gnd
#define QUELMOR_IN_v_a_gnd 226
#undef QUELMOR_IN_v_a_gnd_D_a
#define QUELMOR_IN_v_a_gnd_D_a 227
#undef QUELMOR_IN_v_a_gnd_D_b
#define QUELMOR_IN_v_a_gnd_D_b 228
#undef QUELMOR_IN_v_a_gnd_D_c
#define QUELMOR_IN_v_a_gnd_D_c 229
#undef QUELMOR_IN_v_b_a
#define QUELMOR_IN_v_b_a 230
#undef QUELMOR_IN_v_b_a_D_a
#define QUELMOR_IN_v_b_a_D_a 231
#undef QUELMOR_IN_v_b_a_D_b
#define QUELMOR_IN_v_b_a_D_b 232
#undef QUELMOR_IN_v_b_a_D_c
#define QUELMOR_IN_v_b_a_D_c 233

#endif /* QUELMORDEF_IDS_H */
