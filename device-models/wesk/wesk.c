/*
 * WESK: the generated parameter tables without the port-charge rows
 * (27 instance rows).
 */
#include <stdio.h>
#include "spice.h"
#include "devdefs.h"
#include "suffix.h"

#include "weskdef.h"

/* Device Parameters */
IFparm WESKpTable[] =
    {/* parameters */
     IOP("area", WESK_IN_area, IF_REAL, "area"),
     IOP("temp", WESK_IN_temp, IF_REAL, "temp"),

     OP("icvd", WESK_IN_icvd, IF_REAL, "Initial  Vd  voltage"),
     OP("icvg", WESK_IN_icvg, IF_REAL, "Initial  Vg  voltage"),
     OP("icvvbr", WESK_IN_icvvbr, IF_REAL, "Initial  Vvbr  voltage"),

     OP("Vd", WESK_IN_vd, IF_REAL, "d Voltage Node"),
     OP("Vg", WESK_IN_vg, IF_REAL, "g Voltage Node"),
     OP("Vvbr", WESK_IN_vvbr, IF_REAL, "vbr Voltage Node"),

     OP("Id", WESK_IN_id, IF_REAL, "Id Current"),
     OP("Ig", WESK_IN_ig, IF_REAL, "Ig Current"),
     OP("Ivbr", WESK_IN_ivbr, IF_REAL, "Ivbr Current"),

     OPU("I_d_g", WESK_IN_i_d_g, IF_REAL, "I_d_g Current"),
     OPU("I_d_g_D_d", WESK_IN_i_d_g_D_d, IF_REAL, "I_d_g_D_d Current derivative "),
     OPU("I_d_g_D_g", WESK_IN_i_d_g_D_g, IF_REAL, "I_d_g_D_g Current derivative "),
     OPU("I_d_g_D_vbr", WESK_IN_i_d_g_D_vbr, IF_REAL, "I_d_g_D_vbr Current derivative "),

     OPU("I_vbr_gnd", WESK_IN_i_vbr_gnd, IF_REAL, "I_vbr_gnd Current"),
     OPU("I_vbr_gnd_D_d", WESK_IN_i_vbr_gnd_D_d, IF_REAL, "I_vbr_gnd_D_d Current derivative "),
     OPU("I_vbr_gnd_D_g", WESK_IN_i_vbr_gnd_D_g, IF_REAL, "I_vbr_gnd_D_g Current derivative "),
     OPU("I_vbr_gnd_D_vbr", WESK_IN_i_vbr_gnd_D_vbr, IF_REAL,
         "I_vbr_gnd_D_vbr Current derivative "),

     OPU("Iq_vbr_gnd", WESK_IN_iq_vbr_gnd, IF_REAL, "Iq_vbr_gnd Current"),

     OPU("q_vbr_gnd", WESK_INq_vbr_gnd, IF_REAL, "q_vbr_gnd Charge"),
     OPU("q_vbr_gnd_D_d", WESK_INq_vbr_gnd_D_d, IF_REAL, "q_vbr_gnd_D_d charge derivative "),
     OPU("q_vbr_gnd_D_g", WESK_INq_vbr_gnd_D_g, IF_REAL, "q_vbr_gnd_D_g charge derivative "),
     OPU("q_vbr_gnd_D_vbr", WESK_INq_vbr_gnd_D_vbr, IF_REAL, "q_vbr_gnd_D_vbr charge derivative "),

     OPU("dnode", WESK_IN_dNODE, IF_INTEGER, "Number of d node"),
     OPU("gnode", WESK_IN_gNODE, IF_INTEGER, "Number of g node"),
     OPU("vbrnode", WESK_IN_vbrNODE, IF_INTEGER, "Number of vbr node")};

/* Model Parameters */
IFparm WESKmPTable[] = {/* model parameters */
                        IOP("level", WESK_MOD_level, IF_INTEGER, "Spice Level for WESK "),
                        IP("wesk", WESK_MOD_WESK, IF_FLAG, "Flag to indicate WESKtype device"),

                        IOP("r0", WESK_MOD_r0, IF_REAL, "r0"),
                        IOP("cap", WESK_MOD_cap, IF_REAL, "cap"),
                        IOP("sval", WESK_MOD_sval, IF_REAL, "sval")};

/* One entry per terminal, in the order d, g, vbr. The strings are spelled like the node keywords
   at the end of WESKpTable, so a renamed or added terminal has to be changed in both places. */
char *WESKnames[] = {"dnode", "gnode", "vbrnode"};

/* NUMELEMS needs the complete array type, so the counts are taken here, where the initialisers are
   in view, and exported as plain ints. The three names above give 3. */
int WESKnSize = NUMELEMS(WESKnames);
/* Follows the table by itself when a row is added or removed, but a new row also needs an id and a
   case in WESKask, which answers E_BADPARM for an id it has no case for. */
int WESKpTSize = NUMELEMS(WESKpTable);
/* Counts level, wesk, r0, cap and sval, so 5. */
int WESKmPTSize = NUMELEMS(WESKmPTable);
/* The two record sizes are fixed when this file is compiled. After a change to the structures,
   code still built against the old layout would disagree with them. */
int WESKiSize = sizeof(WESKinstance);
int WESKmSize = sizeof(WESKmodel);

/* End of wesk.c */
