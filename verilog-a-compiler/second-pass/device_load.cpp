// Device sources that prepare and load the device: <m>set.c (defaults,
// states, internal nodes, matrix elements; removal of the internal nodes),
// <m>ld.c (node voltages by analysis mode, init and limit functions, the
// call of the equations), and the entries that reuse what the equations
// saved: <m>acld.c, <m>pzld.c (small-signal and pole-zero matrices),
// <m>cvtest.c (port-current convergence) and <m>trunc.c (time step).
#include <cstring>

#include "device_sources.h"

using namespace zeltdev;

namespace {

// "for each model / for each instance" around a body.
void modelLoopOpen(SourceFile& f, const char* model) {
  // Opens two braces in the generated text, so each call needs a matching modelLoopClose. The
  // generated function must already have declared the pointer named by model and a pointer called
  // here. The loop advances that model pointer itself, which is therefore NULL once the loop ends.
  f.out("    for( ; %s != NULL; %s = %s->%snextModel ) {\n", model, model, model, M());
  f.out("        for (here = %s->%sinstances; here != NULL ; here=here->%snextInstance) {\n", model,
        M(), M());
}

// Closes the instance loop first and the model loop second, the two braces left open by
// modelLoopOpen.
void modelLoopClose(SourceFile& f) {
  f.out("        }\n    }\n");
}

}  // namespace

// Writes the setup and unsetup entries of the device. Setup walks the models, fills in what the
// user did not give, then for each instance reserves state slots, creates the missing nodes and
// last asks for the matrix elements. That order matters: the elements are addressed by node
// numbers, so the nodes must exist before any TSTALLOC line runs.
void szeltNameset_c_file() {
  SourceFile f("set.c");
  f.entryIncludes();
  f.externDebug();
  const char* P = M();
  const auto inner = internalSignals();
  const auto vbr = voltageBranches();
  f.out("\n/* macro to make elements with built in test for out of memory */\n");
  // TSTALLOC takes the row and column as names of instance fields and puts here-> in front of
  // them. TSTALLOCN below takes them as ready expressions, which the ground row and column need
  // because their index is the literal 0. Both return E_NOMEM from the generated function at the
  // first failed allocation.
  f.out(
      "#define TSTALLOC(ptr,first,second) "
      "if((here->ptr=SMPmakeElt(matrix,here->first,here->second))==(double*)NULL){return(E_"
      "NOMEM);}\n");
  f.out(
      "#define TSTALLOCN(ptr,first,second) "
      "if((here->ptr=SMPmakeElt(matrix,first,second))==(double*)NULL){ return(E_NOMEM);}\n\n");

  f.out("int\n%ssetup(matrix,inModel,ckt,states)\n", P);
  f.out("\tSMPmatrix *matrix;\n\tGENmodel *inModel;\n\tCKTcircuit *ckt;\n\tint *states;\n{\n");
  f.out("    %smodel *mod = (%smodel *)inModel;\n", P, P);
  f.out("    %sinstance *here;\n", P);
  // The variables error and tmp are used just by the node-creating lines, so they are declared
  // only when at least one internal node or branch variable will be emitted.
  const bool makesNodes = !inner.empty() || !vbr.empty();
  if (makesNodes) f.out("    int error;\n    CKTnode *tmp;\n");
  f.out("\n    /*  loop through all the models */\n");
  f.out("    for( ; mod != NULL; mod = mod->%snextModel ) {\n\n", P);
  f.out("        /* perform the parameter MODEL defaulting  (default parameter values) */\n");
  // The level has its own lines because it is handled outside ZeltParamList. Defaults here and
  // below leave the Given flag unset, so a later setup can apply them again and a user's value is
  // not overwritten.
  f.out("        if(!mod->%slevelGiven)\n           mod->%slevel = 1;\n", P, P);
  for (const auto& p : ZeltParamList) {
    if (p.isdevice == 1) continue;
    f.out("        if(!mod->%s%sGiven)\n", P, p.name);
    f.out("         mod->%s%s = %s ;\n", P, p.name, zeltNullText(p.val));
  }
  f.out("\n        for (here = mod->%sinstances; here != NULL ; here=here->%snextInstance) {\n\n",
        P, P);
  f.out("            /* allocate chunk of state vector */\n");
  // The instance keeps the old value of the counter as its base before the counter moves on. With
  // *states at 100 and numStates equal to 12, this instance owns slots 100 to 111 and the next one
  // starts at 112. Swapping the two lines would give it the slots of its successor.
  f.out("            here->%sstates = *states;\n", P);
  f.out("            *states += %snumStates;\n\n", P);
  f.out("            /* perform the parameter DEVICE defaulting  (default instance values) */\n");
  f.out("            if(!here->%sINareaGiven)\n               here->%sINarea = 1.0;\n", P, P);
  f.out("            if(!here->%sINtempGiven)\n", P);
  // The instance temperature is held in degrees Celsius while CKTtemp is in kelvin: a circuit at
  // 300.15 K gives a default of 27.
  f.out("               here->%sINtemp = ckt->CKTtemp - CONSTCtoK;   /* deg C  */\n", P);
  for (const auto& p : ZeltParamList) {
    if (p.isdevice != 1) continue;
    f.out("            if(!here->%sIN%sGiven)\n", P, p.name);
    f.out("               here->%sIN%s = %s ;\n", P, p.name, zeltNullText(p.val));
  }
  // Initial conditions exist for the module ports, not for the internal signals. The zero is
  // stored without setting the Given flag, which is how the getic entry still recognises the value
  // as one it may replace.
  for (const char* p : ZeltModuleArg) {
    f.out("            if(!here->%sINicv%sGiven)\n", P, p);
    f.out("               here->%sINicv%s = 0.0;\n", P, p);
  }
  f.out("\n            /* define  the internal nodes */\n");
  // Emits the creation of one node, named after the instance plus a suffix. A field equal to 0
  // means that no node has been made yet, so running setup again does not create a second one;
  // unsetup puts the 0 back. An error from CKTmkVolt leaves setup at once.
  auto makeNode = [&](const std::string& field, const std::string& suffix) {
    f.out("            if(here->%s == 0) {\n", field.c_str());
    f.out("                error = CKTmkVolt(ckt,&tmp,here->%sname,\"%s\");\n", P, suffix.c_str());
    f.out("                if(error) return(error);\n");
    f.out("                here->%s = tmp->number;\n", field.c_str());
    f.out("            }\n");
  };
  for (const char* s : inner) makeNode(zeltFormat("%sIN%sNode", P, s), zeltFormat("%sNode", s));
  for (const auto& b : vbr)
    makeNode(zeltFormat("%sINbr_%s_%sNode", P, b.a.c_str(), b.b.c_str()),
             zeltFormat("br_%s_%sNode", b.a.c_str(), b.b.c_str()));

  f.out("\n            /* define  the pointer to SPARSE MATRIX  */\n");
  // Row 0 is ground. The stamps of voltage branches and of voltage charges subtract through these
  // pointers, so hasGroundRow must hold whenever such stamps are emitted.
  if (hasGroundRow())
    for (int c = 0; c < ZeltElectrNbArg; ++c)
      f.out("            TSTALLOCN(%sINgnd%sptr , 0, (here->%sIN%sNode))\n", P, ZeltElectrArgHc[c],
            P, ZeltElectrArg[c]);
  // Full square of signal against signal. A field name joins the row in its plain spelling and the
  // column in its ZeltElectrArgHc spelling, and the load writers rebuild the same names. With 3
  // signals this makes 9 elements; one voltage branch adds 3 + 1 + 3 + 2 = 9 more, and a ground
  // row another 3, for 21 in all.
  for (int r = 0; r < ZeltElectrNbArg; ++r)
    for (int c = 0; c < ZeltElectrNbArg; ++c)
      f.out("            TSTALLOC(%sIN%s%sptr  , %sIN%sNode, %sIN%sNode)\n", P, ZeltElectrArg[r],
            ZeltElectrArgHc[c], P, ZeltElectrArg[r], P, ZeltElectrArg[c]);
  // Each voltage branch has a circuit variable of its own, hence one extra matrix row and column.
  // The lines below reserve its row against the signals, its diagonal, its column against the
  // signals, and its two crossings with ground.
  for (const auto& b : vbr) {
    const char *a = b.a.c_str(), *bb = b.b.c_str(), *A = b.A.c_str(), *B = b.B.c_str();
    for (int c = 0; c < ZeltElectrNbArg; ++c)
      f.out("            TSTALLOC(%sINbr%s%s%sptr , %sINbr_%s_%sNode , %sIN%sNode )\n", P, a, bb,
            ZeltElectrArgHc[c], P, a, bb, P, ZeltElectrArg[c]);
    f.out("            TSTALLOC(%sINbr%s%sBR%s%sptr , %sINbr_%s_%sNode , %sINbr_%s_%sNode )\n", P,
          a, bb, A, B, P, a, bb, P, a, bb);
    for (int c = 0; c < ZeltElectrNbArg; ++c)
      f.out("            TSTALLOC(%sIN%sBR%s%sptr , %sIN%sNode , %sINbr_%s_%sNode )\n", P,
            ZeltElectrArg[c], A, B, P, ZeltElectrArg[c], P, a, bb);
    f.out("            TSTALLOCN(%sINgndBR%s%sptr , (0), (here->%sINbr_%s_%sNode))\n", P, A, B, P,
          a, bb);
    f.out("            TSTALLOCN(%sINbr%s%sGNDptr , (here->%sINbr_%s_%sNode), (0))\n", P, a, bb, P,
          a, bb);
  }
  f.out("        }\n    }\n    return(OK);\n}\n\n");

  // The undo of the node creation in setup, left empty when HAS_BATCHSIM is defined. Matrix
  // elements, state slots and defaulted parameters are not touched here.
  f.out("int\n%sunsetup(inModel,ckt)\n", P);
  f.out("    GENmodel *inModel;\n    CKTcircuit *ckt;\n{\n");
  f.out("#ifndef HAS_BATCHSIM\n");
  f.out("    %smodel *model;\n    %sinstance *dev;\n\n", P, P);
  f.out("    for (model = (%smodel *)inModel; model != NULL; model = model->%snextModel) {\n", P,
        P);
  f.out("        for (dev = model->%sinstances; dev != NULL; dev = dev->%snextInstance) {\n", P, P);
  // Deletes one node by number and clears the field. Without the reset to 0, the next setup would
  // take the stale number for a live node and skip its creation. The list of fields has to stay
  // the same as the one given to makeNode.
  auto dropNode = [&](const std::string& field) {
    f.out("            if (dev->%s) {\n", field.c_str());
    f.out("                CKTdltNNum(ckt, dev->%s);\n", field.c_str());
    f.out("                dev->%s = 0;\n", field.c_str());
    f.out("            }\n");
  };
  for (const char* s : inner) dropNode(zeltFormat("%sIN%sNode", P, s));
  for (const auto& b : vbr) dropNode(zeltFormat("%sINbr_%s_%sNode", P, b.a.c_str(), b.b.c_str()));
  f.out("        }\n    }\n");
  f.out("#endif\n");
  f.out("    return OK;\n}\n");
  f.finish(1);
}

// Writes the load entry. For each instance the generated code picks a starting value for every
// signal and branch variable from the analysis mode, lets the limit or init function adjust the
// signals, stores the result in state vector 0 and calls the equations. Matrix and right-hand side
// are not written by the text emitted here; that is left to the evaluate call.
void szeltNameld_c_file() {
  SourceFile f("ld.c");
  f.entryIncludes();
  if (ZeltNbInitFunc == 1 && ZeltInitFuncName != nullptr)
    f.out("extern  int  %s() ;\n", ZeltInitFuncName);
  if (ZeltNbLimitFunc == 1 && ZeltLimitFuncName != nullptr)
    f.out("extern  int  %s() ;\n", ZeltLimitFuncName);
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  const auto vbr = voltageBranches();
  // Every value the load selects: the signal voltages, then the values of
  // the branch variables, with their state indices and node fields.
  struct Value {
    // Text fragments for the generated code: local is the name of a C variable, while state and
    // node are instance fields written without the here-> prefix.
    std::string local, state, node;
  };
  std::vector<Value> values;
  for (int i = 0; i < ZeltElectrNbArg; ++i)
    values.push_back({zeltFormat("v%s", ZeltElectrArg[i]),
                      zeltFormat("%sINSv%s", P, ZeltElectrArgHc[i]),
                      zeltFormat("%sIN%sNode", P, ZeltElectrArg[i])});
  for (const auto& b : vbr)
    values.push_back({zeltFormat("vbr_%s_%s", b.a.c_str(), b.b.c_str()),
                      zeltFormat("%sINSvbr_%s_%s", P, b.a.c_str(), b.b.c_str()),
                      zeltFormat("%sINbr_%s_%sNode", P, b.a.c_str(), b.b.c_str())});
  // Argument list shared by the limit and init functions. The signals go by address so that these
  // functions can change them in place. The branch variables are not in the list and keep the
  // value selected from the mode.
  auto addressList = [&]() {
    std::string s;
    for (int i = 0; i < ZeltElectrNbArg; ++i) s += zeltFormat("&(v%s), ", ZeltElectrArg[i]);
    return s + "ckt, here";
  };

  f.out("\nint\n%sload(inModel,ckt)\n  GENmodel *inModel;\n  CKTcircuit *ckt;\n{\n", P);
  f.out("   %smodel *model = (%smodel*)inModel;\n", P, P);
  f.out("   %sinstance *here;\n", P);
  for (int i = 0; i < ZeltElectrNbArg; ++i) f.out("   double      v%s;\n", ZeltElectrArg[i]);
  for (const auto& b : vbr) f.out("   double      vbr_%s_%s;\n", b.a.c_str(), b.b.c_str());
  f.out("   int         i, error=0, FirstModOfDev=0, icheck=0;\n\n");
  f.out("   for( ; model != NULL; model = model->%snextModel ) {\n", P);
  // The counter restarts with each model and is raised before the equations are called, so 1 marks
  // the first instance of a model. Two models with 3 and 2 instances pass 1, 2, 3, 1, 2.
  f.out("      FirstModOfDev = 0;\n");
  f.out("      for (here = model->%sinstances; here != NULL ; here=here->%snextInstance) {\n", P,
        P);
  f.out("         icheck = 0;\n");
  f.out("         FirstModOfDev++;\n");
  f.out(
      "         if (ckt->CKTmode & (MODEINITFLOAT | MODEINITPRED | MODEINITSMSIG | MODEINITTRAN "
      "| MODEINITFIX)) {\n");
  // At the first transient point the last solution is copied into both state vectors, so that the
  // present and the previous point start out equal.
  f.out("            if (ckt->CKTmode & MODEINITTRAN) {\n");
  for (const auto& v : values)
    f.out("               %s = *(ckt->CKTrhsOld + here->%s);\n", v.local.c_str(), v.node.c_str());
  for (const auto& v : values) {
    f.out("               *(ckt->CKTstate0 + here->%s) = %s;\n", v.state.c_str(), v.local.c_str());
    f.out("               *(ckt->CKTstate1 + here->%s) = %s;\n", v.state.c_str(), v.local.c_str());
  }
  // On a predictor step the start values come from state vector 1, the previous point, and not
  // from the last solution vector.
  f.out("            } else if (ckt->CKTmode & MODEINITPRED) {\n");
  for (const auto& v : values) {
    f.out("               %s = *(ckt->CKTstate1 + here->%s);\n", v.local.c_str(), v.state.c_str());
    f.out("               *(ckt->CKTstate0 + here->%s) = %s;\n", v.state.c_str(), v.local.c_str());
  }
  f.out("            } else {\n");
  f.out("               /* general iteration   */\n");
  for (const auto& v : values)
    f.out("               %s = *(ckt->CKTrhsOld + here->%s);\n", v.local.c_str(), v.node.c_str());
  f.out("            }\n");
  f.out("            /*   voltage growth limitations    */\n");
  // Without exactly one limit function this line is absent, icheck stays 0 from the top of the
  // instance loop, and no extra iteration is forced below.
  if (ZeltNbLimitFunc == 1 && ZeltLimitFuncName != nullptr)
    f.out("            icheck = %s( %s);\n", ZeltLimitFuncName, addressList().c_str());
  f.out("         } else {\n");
  f.out("            /* to check convergence */\n");
  // Reached when none of the five init modes above is set. Port currents, voltages and all state
  // slots of the instance are cleared in both vectors, so nothing from an earlier analysis leaks
  // into the first evaluation.
  for (const char* p : ZeltModuleArg) f.out("            here->%sINi%s = 0.0;\n", P, p);
  for (const auto& v : values) f.out("            %s = 0.0;\n", v.local.c_str());
  f.out("            for (i = 0; i < %snumStates; i++) {\n", P);
  f.out("               *(ckt->CKTstate0 + here->%sstates + i) = 0.0;\n", P);
  f.out("               *(ckt->CKTstate1 + here->%sstates + i) = 0.0;\n", P);
  f.out("            }\n");
  f.out("            if (ckt->CKTmode & MODEINITJCT) {\n");
  f.out("               /* setting initial conditions */\n");
  // Ports receive their initial conditions; internal signals keep the zero assigned above.
  for (const char* p : ZeltModuleArg) f.out("               v%s = here->%sINicv%s;\n", p, P, p);
  f.out("               if (");
  // Each signal adds one test that ends in &&, and the mode group that follows closes the
  // condition. The solution vector is therefore consulted only if all signals are exactly 0.0: a
  // single nonzero initial condition, say 0.7 on one port, keeps the whole set as given.
  for (int i = 0; i < ZeltElectrNbArg; ++i) f.out("(v%s == 0.0) && ", ZeltElectrArg[i]);
  f.out(
      "\n                   ((ckt->CKTmode & (MODETRAN | MODETRANOP | MODEDCOP | "
      "MODEDCTRANCURVE)) ||\n");
  f.out("                    (!(ckt->CKTmode & MODEUIC)))) {\n");
  f.out("                  /*\n");
  f.out("                   * grab initial conditions out of rhs array. User specified, so use\n");
  f.out("                   * external nodes to get values\n");
  f.out("                   */\n");
  f.out("                  if (ckt->CKTmode & (MODEDCOP | MODEDCTRANCURVE | MODETRANOP)) {\n");
  for (int i = 0; i < ZeltElectrNbArg; ++i)
    f.out("                     v%s = *(ckt->CKTrhsOld + here->%sIN%sNode);\n", ZeltElectrArg[i], P,
          ZeltElectrArg[i]);
  f.out("                  }\n");
  f.out("               }\n");
  // Runs after the initial conditions are chosen, so the init function sees them and may replace
  // them. A nonzero result ends the load.
  if (ZeltNbInitFunc == 1 && ZeltInitFuncName != nullptr) {
    f.out("               error = %s( %s);\n", ZeltInitFuncName, addressList().c_str());
    f.out("               if (error) return(error);\n");
  }
  f.out("            }\n");
  f.out("         }\n");
  f.out("         /* End of Voltages Init */\n\n");
  f.out("         /*  Used later for checking convergence  */\n");
  // The port currents must be saved before the equations run, because the convergence test
  // compares these copies with the currents found afterwards. Taken after the call, the two would
  // be equal and the test would have nothing to detect.
  for (const char* p : ZeltModuleArg)
    f.out("         here->%sINi%s_old = here->%sINi%s;\n", P, p, P, p);
  // Stored again for every mode, since the limit or init function may have changed the signals
  // after the mode branches wrote their first copy.
  for (const auto& v : values)
    f.out("         *(ckt->CKTstate0 + here->%s) = %s;\n", v.state.c_str(), v.local.c_str());
  f.out("\n         /* the node voltages answered by the instance query */\n");
  for (int i = 0; i < ZeltElectrNbArg; ++i)
    f.out("         here->%sINv%s = v%s;\n", P, ZeltElectrArg[i], ZeltElectrArg[i]);
  f.out("\n         /* Equations  */\n");
  f.out("         error = %sevaluate(FirstModOfDev, ", P);
  // The values are passed by position: signals in ZeltElectrArg order, then branch variables in
  // voltageBranches order. The parameter list of the generated evaluate function has to follow the
  // same order.
  for (const auto& v : values) f.out("%s, ", v.local.c_str());
  f.out("ckt, here, /*hboff*/ 1);\n");
  f.out("         if (error) return(error);\n\n");
  f.out("         if (icheck > 0) {\n");
  f.out("            /* at least 1 limiter ON : force a new iteration  */\n");
  f.out("            ckt->CKTnoncon++;\n");
  f.out("            ckt->CKTtroubleElt = (GENinstance *) here;\n");
  f.out("            ckt->CKTtroubleNode = 0;\n");
  f.out("         }\n");
  f.out("      }\n   }\n   return OK;\n}\n");
  f.finish(1);
}

namespace {

// The real stamps of the current and voltage branches, shared by the
// small-signal and the pole-zero load.
void writeBranchStamps(SourceFile& f) {
  // The emitted lines rely on names that the caller must provide: here, ckt through the _KGMIN
  // macro, and the macro itself. The derivatives are those kept in the instance, so no equation is
  // evaluated again.
  const char* P = M();
  for (const auto& b : currentBranches()) {
    f.out("\n            /* JACOBi matrix  I branch:%s(%s,%s) */\n", b.name.c_str(), b.a.c_str(),
          b.b.c_str());
    // A current flowing from a to b enters row a with plus and row b with minus. A derivative of
    // 2e-3 adds 2e-3 to row a and takes 2e-3 from row b in the same column, so the column sum is
    // unchanged.
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      f.out("            *(here->%sIN%s%sptr) += here->%sINi_%s_D_%s;\n", P, b.a.c_str(),
            ZeltElectrArgHc[i], P, b.name.c_str(), ZeltElectrArg[i]);
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      f.out("            *(here->%sIN%s%sptr) -= here->%sINi_%s_D_%s;\n", P, b.b.c_str(),
            ZeltElectrArgHc[i], P, b.name.c_str(), ZeltElectrArg[i]);
  }
  for (const auto& b : voltageBranches()) {
    const char *a = b.a.c_str(), *bb = b.b.c_str(), *A = b.A.c_str(), *B = b.B.c_str();
    // The test is part of the generated code, so whether the branch acts as a voltage source is
    // decided for each instance at run time.
    f.out("\n            if (here->%sINdoing_v_%s_%s) {\n", P, a, bb);
    f.out("               /*  Matrix loading  V Branch: %s(%s,%s) */\n", b.name.c_str(), a, bb);
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      f.out("               *(here->%sINbr%s%s%sptr) += here->%sINv_%s_D_%s;\n", P, a, bb,
            ZeltElectrArgHc[i], P, b.name.c_str(), ZeltElectrArg[i]);
    f.out("               *(here->%sINbr%s%sBR%s%sptr) += _KGMIN;\n", P, a, bb, A, B);
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      f.out("               *(here->%sINgnd%sptr) -= here->%sINv_%s_D_%s;\n", P, ZeltElectrArgHc[i],
            P, b.name.c_str(), ZeltElectrArg[i]);
    f.out("               *(here->%sINgndBR%s%sptr) -= _KGMIN;\n", P, A, B);
    // The branch current leaves node a and enters node b, which gives +1 and -1 in the column of
    // the branch variable. The next pair puts V(a) - V(b) into the row of the branch. The A and B
    // spellings must equal the ZeltElectrArgHc ones, or the field names would not match those made
    // by setup.
    f.out("               *(here->%sIN%sBR%s%sptr) += 1;\n", P, a, A, B);
    f.out("               *(here->%sIN%sBR%s%sptr) -= 1;\n", P, bb, A, B);
    f.out("               *(here->%sINbr%s%s%sptr) += 1;\n", P, a, bb, A);
    f.out("               *(here->%sINbr%s%s%sptr) -= 1;\n", P, a, bb, B);
    f.out("            }\n");
  }
}

// Stamps of one charge element scaled by factor into part ("" real, "+1"
// imaginary).
void writeChargeStamps(SourceFile& f, const Charge& q, const char* factor, const char* part,
                       const char* indent) {
  const char* P = M();
  const char *a = q.branch.a.c_str(), *b = q.branch.b.c_str();
  for (int i = 0; i < ZeltElectrNbArg; ++i) {
    // The variable g has to be declared by the generated function. A derivative of 2e-12 with
    // omega at 1e6 gives g = 2e-6. The suffix +1 moves the pointer to the double after the real
    // part, where the imaginary part of a complex element lies.
    f.out("%sg = here->%sIN%s_D_%s * %s;\n", indent, P, q.name.c_str(), ZeltElectrArg[i], factor);
    // A charge on a voltage branch belongs to the equation of that branch, so it goes to the
    // branch row with ground as counterpart; any other charge goes to the rows of its two nodes.
    if (q.voltage) {
      f.out("%s*(here->%sINbr%s%s%sptr%s) += g;\n", indent, P, a, b, ZeltElectrArgHc[i], part);
      f.out("%s*(here->%sINgnd%sptr%s) -= g;\n", indent, P, ZeltElectrArgHc[i], part);
    } else {
      f.out("%s*(here->%sIN%s%sptr%s) += g;\n", indent, P, a, ZeltElectrArgHc[i], part);
      f.out("%s*(here->%sIN%s%sptr%s) -= g;\n", indent, P, b, ZeltElectrArgHc[i], part);
    }
  }
}

void writeChargeLoad(SourceFile& f, bool poleZero) {
  const char* P = M();
  for (const auto& q : charges()) {
    const char *a = q.branch.a.c_str(), *b = q.branch.b.c_str();
    f.out("\n            /* JACOBi matrix    Qelem  charge:%s(%s,%s)  */\n", q.name.c_str(), a, b);
    const char* indent = "            ";
    if (q.voltage) {
      f.out("            if (here->%sINdoing_v_%s_%s) {\n", P, a, b);
      indent = "               ";
    }
    // Pole-zero analysis needs the derivative times the complex s, hence one pass for each part.
    // With a derivative of 1e-12 and s = -1e6 + 2e6j, the real part gets -1e-6 and the imaginary
    // part 2e-6. The small-signal case is s = j omega, which has no real part.
    if (poleZero) {
      writeChargeStamps(f, q, "s->real", "", indent);
      writeChargeStamps(f, q, "s->imag", "+1", indent);
    } else {
      writeChargeStamps(f, q, "omega", "+1", indent);
    }
    if (q.voltage) f.out("            }\n");
  }
}

}  // namespace

// The small-signal load reuses the derivatives kept in each instance and just adds to the matrix,
// so an operating point must have been computed first. Conductances go to the real part, charges
// times omega to the imaginary part.
void szeltNameacld_c_file() {
  SourceFile f("acld.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out(
      "\n# define  _KGMIN                  (ckt->CKTgmin)    /* Gm min   used to improve "
      "convergency  */\n\n");
  f.out("int %sacLoad(inModel,ckt)\n   GENmodel *inModel;\n   CKTcircuit *ckt;\n{\n", P);
  f.out("   %smodel *model = (%smodel*)inModel;\n", P, P);
  f.out("   %sinstance *here;\n", P);
  f.out("   double omega, g ;\n\n");
  f.out("   omega = ckt->CKTomega;\n");
  modelLoopOpen(f, "model");
  writeBranchStamps(f);
  writeChargeLoad(f, false);
  modelLoopClose(f);
  f.out("   return(OK);\n}\n");
  f.finish(1);
}

// Same structure as the small-signal load, with the complex frequency s taken from the caller in
// place of CKTomega.
void szeltNamepzld_c_file() {
  SourceFile f("pzld.c");
  f.entryIncludes();
  f.externCpErr();
  f.externDebug();
  const char* P = M();
  f.out(
      "\n# define  _KGMIN                  (ckt->CKTgmin)    /* Gm min   used to improve "
      "convergency  */\n\n");
  f.out(
      "int %spzLoad(inModel,ckt,s)\n    GENmodel *inModel;\n    CKTcircuit *ckt;\n"
      "    SPcomplex *s;\n{\n",
      P);
  f.out("   %smodel *model = (%smodel*)inModel;\n", P, P);
  f.out("   %sinstance *here;\n", P);
  f.out("   double   g ;\n\n");
  modelLoopOpen(f, "model");
  writeBranchStamps(f);
  writeChargeLoad(f, true);
  modelLoopClose(f);
  f.out("   return(OK);\n}\n");
  f.finish(1);
}

// Writes the convergence test on the port currents. The outcome is reported through CKTnoncon and
// the trouble fields; the return value is OK in both cases.
void szeltNamecvtest_c_file() {
  SourceFile f("cvtest.c");
  f.entryIncludes();
  f.externDebug();
  const char* P = M();
  f.out("\nint\n%sconvTest(inModel,ckt)\n   GENmodel *inModel;\n   CKTcircuit *ckt;\n{\n", P);
  f.out("   %smodel *model = (%smodel *)inModel;\n", P, P);
  f.out("   %sinstance *here;\n", P);
  f.out("   double tol;\n");
  f.out("   double inew,iold;\n\n");
  modelLoopOpen(f, "model");
  f.out("            /* the currents includes the charges effect in TRAN */\n");
  for (const char* p : ZeltModuleArg) {
    f.out("\n            /*  check convergence  I%s*/\n", p);
    f.out("            inew = here->%sINi%s;\n", P, p);
    f.out("            iold = here->%sINi%s_old;\n", P, p);
    // Relative plus absolute tolerance. With reltol 1e-3, abstol 1e-12, iold 1e-3 and inew
    // 1.0005e-3, tol is about 1.0005e-6 and the change of 5e-7 passes. For currents near zero
    // abstol alone decides.
    f.out("            tol=ckt->CKTreltol*MAX(FABS(iold),FABS(inew))+ckt->CKTabstol;\n");
    // A current that is not a number has not converged.
    f.out("            if (!(FABS(iold-inew) < tol )) {\n");
    f.out("               /* NO  convergence */\n");
    f.out("               ckt->CKTnoncon++;\n");
    f.out("               ckt->CKTtroubleElt = (GENinstance *) here;\n");
    f.out("               ckt->CKTtroubleNode = 0;\n");
    // One failing port is enough, so the function leaves at once: a call raises CKTnoncon by at
    // most 1, and the remaining ports and instances are not examined.
    f.out("               return(OK);\n");
    f.out("            }\n");
  }
  modelLoopClose(f);
  f.out("   return(OK);\n}\n");
  f.finish(1);
}

void szeltNametrunc_c_file() {
  SourceFile f("trunc.c");
  f.entryIncludes();
  f.externDebug();
  const char* P = M();
  f.out("\n#define  CMIN        1.0e-20\n\n");
  f.out(
      "int\n%strunc(inModel,ckt,timeStep)\n   GENmodel   *inModel;\n   CKTcircuit *ckt;\n"
      "   double     *timeStep;\n{\n",
      P);
  f.out("   %smodel *model = (%smodel *)inModel;\n", P, P);
  f.out("   %sinstance *here;\n", P);
  f.out("  double      csum ;\n\n");
  modelLoopOpen(f, "model");
  f.out(
      "            /* Compute timestep using truncation method for each Qelem (Charges for "
      "TRAN)  */\n");
  // Each charge can shorten the time step through CKTterr, which receives the state index of the
  // charge and the same timeStep pointer every time. Charges on voltage branches are included.
  for (const auto& q : charges()) {
    f.out("\n            /* %s*/\n", q.name.c_str());
    f.out("            csum = 0.0;\n");
    // Absolute values keep opposite derivatives from cancelling: 1e-15 and -1e-15 give 2e-15, well
    // above CMIN, where a plain sum would give 0. A charge that depends on no signal stays at or
    // below CMIN and has no say in the step.
    for (const char* s : ZeltElectrArg)
      f.out("            csum += FABS(here->%sIN%s_D_%s);\n", P, q.name.c_str(), s);
    f.out("            if (csum > CMIN )\n");
    f.out("               CKTterr(here->%sINS%s, ckt, timeStep);\n", P, q.name.c_str());
  }
  modelLoopClose(f);
  f.out("   return(OK);\n}\n");
  f.finish(1);
}
