// The small fixed device sources: removal of instances and models (<m>del.c,
// <m>dest.c, <m>mdel.c), initial conditions (<m>getic.c), the temperature
// entry (<m>temp.c), and the analyses a generated device does not provide
// (<m>dist.c, <m>dset.c, <m>sset.c, <m>noi.c), which say so on the host's
// error stream.
#include "device_sources.h"

using namespace zeltdev;

// Writes the removal of a single instance. The generated code searches all models and takes the
// first instance that matches either the name or the pointer in inInst; inInst may be NULL, in
// which case the name alone counts. If nothing matches, the lists are unchanged and E_NODEV is
// returned.
void szeltNamedel_c_file() {
  SourceFile f("del.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\nint\n%sdelete(inModel,name,inInst)\n", P);
  f.out("  GENmodel *inModel;\n  IFuid name;\n  GENinstance **inInst;\n{\n");
  f.out("%sinstance **fast = (%sinstance**)inInst;\n", P, P);
  f.out("%smodel *model = (%smodel*)inModel;\n", P, P);
  f.out("%sinstance **prev = NULL;\n", P);
  f.out("%sinstance *here;\n\n", P);
  f.out("    for( ; model ; model = model->%snextModel) {\n", P);
  // prev holds the address of the link that leads to the current instance, not the instance before
  // it. The head of the list and a later element are thus unlinked by the same assignment.
  f.out("        prev = &(model->%sinstances);\n", P);
  f.out("        for(here = *prev; here ; here = *prev) {\n");
  f.out("            if(here->%sname == name || (fast && here==*fast) ) {\n", P);
  // The link has to be redirected before the memory is freed, because the successor is read from
  // the instance being removed.
  f.out("                *prev= here->%snextInstance;\n", P);
  f.out("                FREE(here);\n");
  f.out("                return(OK);\n");
  f.out("            }\n");
  f.out("            prev = &(here->%snextInstance);\n", P);
  f.out("        }\n    }\n");
  f.out("    return(E_NODEV);\n}\n");
  f.finish(1);
}

// Writes the release of the whole device: every model and all its instances. Freeing runs one
// element behind the walk, since the loop step still reads the next pointer of the current
// element. For a list of models A and B, A is freed on the pass for B, and B after the loop.
void szeltNamedest_c_file() {
  SourceFile f("dest.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\nvoid\n%sdestroy(inModel)\nGENmodel **inModel;\n{\n", P);
  f.out("    %smodel **model = (%smodel**)inModel;\n", P, P);
  f.out("    %sinstance *here;\n", P);
  f.out("    %sinstance *prev = NULL;\n", P);
  f.out("    %smodel *mod = *model;\n", P);
  f.out("    %smodel *oldmod = NULL;\n\n", P);
  f.out("    for( ; mod ; mod = mod->%snextModel) {\n", P);
  f.out("        if(oldmod) FREE(oldmod);\n");
  f.out("        oldmod = mod;\n");
  // Restarting from NULL for each model keeps the last instance of the model before, freed at the
  // end of its own pass, from being freed a second time.
  f.out("        prev = (%sinstance *)NULL;\n", P);
  f.out("        for(here = mod->%sinstances ; here ; here = here->%snextInstance) {\n", P, P);
  f.out("            if(prev) FREE(prev);\n");
  f.out("            prev = here;\n");
  f.out("        }\n");
  // The element still held back when the walk ends is freed here. The test covers a model without
  // instances, where prev is still NULL.
  f.out("        if(prev) FREE(prev);\n");
  f.out("    }\n");
  f.out("    if(oldmod) FREE(oldmod);\n");
  // The caller's list head is cleared so that it does not point to freed memory. With an empty
  // list this is the only effect.
  f.out("    *model = NULL;\n");
  f.out("    return;\n}\n");
  f.finish(1);
}

// Writes the removal of one model together with its instances. The model is found by name or, if
// kill is not NULL, by pointer; the first match wins, and E_NOMOD is returned when the end of the
// list is reached.
void szeltNamemdel_c_file() {
  SourceFile f("mdel.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\nint\n%smDelete(inModel,modname,kill)\n", P);
  f.out("GENmodel **inModel;\nIFuid modname;\nGENmodel *kill;\n{\n");
  f.out("    %smodel **model = (%smodel**)inModel;\n", P, P);
  f.out("    %smodel *modfast = (%smodel*)kill;\n", P, P);
  f.out("    %smodel *mod;\n", P);
  f.out("    %sinstance *here;\n", P);
  f.out("    %sinstance *prev = NULL;\n\n", P);
  // The loop moves the address of the link rather than the model pointer, so at delgot *model can
  // be overwritten directly, even when the match is the first model and the link is the caller's
  // list head.
  f.out("    for( ; *model ; model = &((*model)->%snextModel)) {\n", P);
  f.out("        if( (*model)->%smodName == modname ||\n", P);
  f.out("                (modfast && *model == modfast) ) goto delgot;\n");
  f.out("    }\n");
  f.out("    return(E_NOMOD);\n\n");
  f.out("delgot:\n");
  f.out("    mod = *model;\n");
  f.out("    *model = mod->%snextModel; /* cut deleted device out of list */\n", P);
  // Instances go first and the model last, because the head of the instance list is a field of the
  // model. As in the destroy entry, each instance is freed one step late so that its next pointer
  // can still be read.
  f.out("    for(here = mod->%sinstances ; here ; here = here->%snextInstance) {\n", P, P);
  f.out("        if(prev) FREE(prev);\n");
  f.out("        prev = here;\n");
  f.out("    }\n");
  f.out("    if(prev) FREE(prev);\n");
  f.out("    FREE(mod);\n");
  f.out("    return(OK);\n}\n");
  f.finish(1);
}

// Writes the entry that takes initial conditions from the solution vector. Setup has already
// stored 0.0 for ports without a user value but left their Given flags unset, and those are the
// ones filled here. A port set by the user keeps its value even if that value is 0.
void szeltNamegetic_c_file() {
  SourceFile f("getic.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\nint\n%sgetic(inModel,ckt)\nGENmodel   *inModel;\nCKTcircuit *ckt;\n{\n", P);
  f.out("    %smodel *model = (%smodel*)inModel;\n", P, P);
  f.out("    %sinstance *here;\n", P);
  f.out("    /*\n");
  f.out("     * grab initial conditions out of rhs array.   User specified, so use\n");
  f.out("     * external nodes to get values\n");
  f.out("     */\n\n");
  f.out("    for( ; model ; model = model->%snextModel) {\n", P);
  f.out("        for(here = model->%sinstances; here ; here = here->%snextInstance) {\n", P, P);
  for (const char* p : ZeltModuleArg) {
    f.out("            if(!here->%sINicv%sGiven) {\n", P, p);
    // The node number of the port serves as index into CKTrhs. Given is not set, so a further call
    // reads the vector again instead of keeping the first result.
    f.out("                here->%sINicv%s = *(ckt->CKTrhs+here->%sIN%sNode);\n", P, p, P, p);
    f.out("            }\n");
  }
  f.out("        }\n    }\n");
  f.out("    return(OK);\n}\n");
  f.finish(1);
}

// The host calls a temperature entry for the device, so one is emitted that changes nothing and
// reports success.
void szeltNametemp_c_file() {
  SourceFile f("temp.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\n/* Update Parameters temperature dependancy */\n");
  f.out("int\n%stemp(inModel,ckt)\n   GENmodel *inModel;\n   CKTcircuit *ckt;\n{\n", P);
  f.out("   /* nothing to do because all should be already done in %seq.c */\n", P);
  f.out("   return(OK);\n}\n");
  f.finish(1);
}

// Writes the distortion entry. A call with D_SETUP is passed on to dSetup, which prints its
// message and returns E_UNSUPP; every other mode gets E_BADPARM.
void szeltNamedist_c_file() {
  SourceFile f("dist.c");
  // The optional arguments of entryIncludes name extra headers. The distortion header is needed
  // for DISTOAN and D_SETUP, which the text below uses.
  f.entryIncludes(nullptr, "distodef.h");
  f.out("extern int %sdSetup();\n", M());
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\nint\n%sdisto(mode,genmodel,ckt)\n", P);
  // The order differs from the parameter list without harm: in an old-style C definition the names
  // in parentheses fix the order, and the declarations after them just give the types.
  f.out(" GENmodel *genmodel;\n CKTcircuit *ckt;\n int mode;\n");
  f.out("/* assuming here that ckt->CKTomega has been initialised to\n");
  f.out(" * the correct value\n */\n{\n");
  f.out(" %smodel  *model;\n", P);
  f.out(" DISTOAN     *job  ;\n\n");
  f.out("    model = (%smodel *) genmodel;\n", P);
  f.out("    if (ckt != NULL)\n");
  f.out("        job  = (DISTOAN *) ckt->CKTcurJob;\n");
  f.out("    if (mode == D_SETUP)\n");
  f.out("        return(%sdSetup(model,ckt));\n", P);
  f.out("    return(E_BADPARM);\n}\n");
  f.finish(1);
}

// Both arguments are ignored: the emitted function prints one line with the device name and
// returns E_UNSUPP, which the distortion entry hands back to its caller.
void szeltNamedset_c_file() {
  SourceFile f("dset.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\n/* Set up for Distorsion analysis */\n");
  f.out("int\n%sdSetup(inModel,ckt)\n    GENmodel *inModel;\n    CKTcircuit *ckt;\n", P);
  f.out("        /* actually load the current value into the \n");
  f.out("         * sparse matrix previously provided\n");
  f.out("         */\n{\n");
  f.out("  /*  %smodel    *mod = (%smodel*)inModel; */\n", P, P);
  f.out("  /*  %sinstance *here; */\n\n", P);
  // The doubled backslash leaves \n as two characters in the generated source, where the C
  // compiler turns it into a line end. The device name is filled in now, so the generated fprintf
  // has no arguments to format.
  f.out(
      "  fprintf(cp_err, \"Error !!! Distorsion Analysis not yet implemented for %s model "
      ".\\n\");\n",
      P);
  f.out("  return(E_UNSUPP);\n}\n");
  f.finish(1);
}

// Same pattern as the distortion setup: a message on cp_err and E_UNSUPP, with info and the model
// list left untouched.
void szeltNamesset_c_file() {
  SourceFile f("sset.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\n/* Set up for  AC Sensitivity analysis */\n");
  f.out("int\n%ssSetup(info,inModel)\n    SENstruct *info;\n    GENmodel *inModel;\n{\n", P);
  f.out("  /*  %smodel    *mod = (%smodel*)inModel; */\n", P, P);
  f.out("  /*  %sinstance *here; */\n\n", P);
  f.out(
      "  fprintf(cp_err, \"Error !!! AC Sensitivity  Analysis not yet implemented for %s model "
      ".\\n\");\n",
      P);
  f.out("  return(E_UNSUPP);\n}\n");
  f.finish(1);
}

// Writes the noise entry. The generated function prints a message and returns E_UNSUPP for every
// mode and operation, and it leaves data and OnDens as they were.
void szeltNamenoi_c_file() {
  SourceFile f("noi.c");
  f.entryIncludes(nullptr, nullptr, "noisedef.h");
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out("\n/*\n");
  f.out(" * %snoise (mode, operation, firstModel, ckt, data, OnDens)\n", P);
  f.out(" *    This routine names and evaluates all of the noise sources\n");
  f.out(" *    associated with %s's.  It starts with the model *firstModel and\n", P);
  f.out(" *    traverses all of its insts.  It then proceeds to any other models\n");
  f.out(" *    on the linked list.  The total output noise density generated by\n");
  f.out(" *    all of the %s's is summed with the variable \"OnDens\".\n", P);
  f.out(" */\n\n");
  f.out("extern void   NevalSrc();\n");
  f.out("extern double Nintegrate();\n\n");
  f.out("int\n%snoise (mode, operation, genmodel, ckt, data, OnDens)\n", P);
  f.out("    int         mode;\n    int         operation;\n    GENmodel   *genmodel;\n");
  f.out("    CKTcircuit *ckt;\n    Ndata      *data;\n    double     *OnDens;\n{\n");
  f.out("    %smodel *firstModel = (%smodel *) genmodel;\n\n", P, P);
  f.out(
      "    fprintf(cp_err, \"Error !!! NOISE  Analysis not yet implemented for BJT %s model "
      ".\\n\");\n",
      P);
  f.out("    return(E_UNSUPP);\n}\n");
  f.finish(1);
}
