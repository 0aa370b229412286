/*
 * QUELMOR: the generated parameter tables without the port-charge rows
 * (24 instance rows; QUELMOR has no charge).
 */
#include <stdio.h>
#include "spice.h"
#include "devdefs.h"
#include "suffix.h"

#include "quelmordef.h"

/* Device Parameters */
IFparm QUELMORpTable[] =
    {/* parameters */
     IOP("area", QUELMOR_IN_area, IF_REAL, "area"),
     IOP("temp", QUELMOR_IN_temp, IF_REAL, "temp"),

     OP("icva", QUELMOR_IN_icva, IF_REAL, "Initial  Va  voltage"),
     OP("icvb", QUELMOR_IN_icvb, IF_REAL, "Initial  Vb  voltage"),

     OP("Va", QUELMOR_IN_va, IF_REAL, "a Voltage Node"),
     OP("Vb", QUELMOR_IN_vb, IF_REAL, "b Voltage Node"),
     OP("Vc", QUELMOR_IN_vc, IF_REAL, "c Voltage Node"),

     OP("Ia", QUELMOR_IN_ia, IF_REAL, "Ia Current"),
     OP("Ib", QUELMOR_IN_ib, IF_REAL, "Ib Current"),

     OPU("I_b_a", QUELMOR_IN_i_b_a, IF_REAL, "I_b_a Current"),
     OPU("I_b_a_D_a", QUELMOR_IN_i_b_a_D_a, IF_REAL, "I_b_a_D_a Current derivative "),
     OPU("I_b_a_D_b", QUELMOR_IN_i_b_a_D_b, IF_REAL, "I_b_a_D_b Current derivative "),
     OPU("I_b_a_D_c", QUELMOR_IN_i_b_a_D_c, IF_REAL, "I_b_a_D_c Current derivative "),

     OPU("V_a_gnd", QUELMOR_IN_v_a_gnd, IF_REAL, "V_a_gnd Voltage"),
     OPU("V_a_gnd_D_a", QUELMOR_IN_v_a_gnd_D_a, IF_REAL, "V_a_gnd_D_a Current derivative "),
     OPU("V_a_gnd_D_b", QUELMOR_IN_v_a_gnd_D_b, IF_REAL, "V_a_gnd_D_b Current derivative "),
     OPU("V_a_gnd_D_c", QUELMOR_IN_v_a_gnd_D_c, IF_REAL, "V_a_gnd_D_c Current derivative "),

     OPU("V_b_a", QUELMOR_IN_v_b_a, IF_REAL, "V_b_a Voltage"),
     OPU("V_b_a_D_a", QUELMOR_IN_v_b_a_D_a, IF_REAL, "V_b_a_D_a Current derivative "),
     OPU("V_b_a_D_b", QUELMOR_IN_v_b_a_D_b, IF_REAL, "V_b_a_D_b Current derivative "),
     OPU("V_b_a_D_c", QUELMOR_IN_v_b_a_D_c, IF_REAL, "V_b_a_D_c Current derivative "),

     OPU("anode", QUELMOR_IN_aNODE, IF_INTEGER, "Number of a node"),
     OPU("bnode", QUELMOR_IN_bNODE, IF_INTEGER, "Number of b node"),
     OPU("cnode", QUELMOR_IN_cNODE, IF_INTEGER, "Number of c node")};

/* Model Parameters */
IFparm QUELMORmPTable[] = {/* model parameters */
                           IOP("level", QUELMOR_MOD_level, IF_INTEGER, "Spice Level for QUELMOR "),
                           IP("quelmor", QUELMOR_MOD_QUELMOR, IF_FLAG,
                              "Flag to indicate QUELMORtype device")};

/* The two terminals an instance is connected by, in order. The c node is left out because
   QUELMORsetup creates it when its number is still 0, although its voltage and node number can be
   queried through QUELMORpTable. */
char *QUELMORnames[] = {"anode", "bnode"};

/* The counts are taken from the arrays at compile time, here 2 names, so adding an entry updates
   them without a second edit. They have to stay in this file, after the arrays, because sizeof
   needs the complete array type. */
int QUELMORnSize = NUMELEMS(QUELMORnames);
int QUELMORpTSize = NUMELEMS(QUELMORpTable);
int QUELMORmPTSize = NUMELEMS(QUELMORmPTable);
/* The record sizes let generic simulator code allocate instances and models without knowing their
   layout. They follow the structs in quelmordef.h, so any file that uses those structs must be
   rebuilt when a field is added. */
int QUELMORiSize = sizeof(QUELMORinstance);
int QUELMORmSize = sizeof(QUELMORmodel);

/* End of quelmor.c */
