// Device sources that set and ask parameters and outputs: <m>mask.c (model
// query), <m>mpar.c (model setting), <m>ask.c (instance query and the
// complex port currents of a small-signal analysis) and <m>par.c (instance
// setting). Every id of the parameter tables is one case of a switch.
#include <cstring>

#include "device_sources.h"

using namespace zeltdev;

namespace {

// Selects the member of the IFvalue union for a parameter: type 1 is an integer, anything else is
// read as a real. Setting and asking both go through this function, so a parameter is written and
// read by the same member.
const char* valueField(const ZeltParamRec& p) {
  return p.type == 1 ? "iValue" : "rValue";
}

// Opens one case of a generated switch. The caller has to add a body that ends in return, or
// control would fall into the next case. Two ids with the same value would not compile.
void caseLine(SourceFile& f, const std::string& id) {
  f.out("        case %s:\n", id.c_str());
}

}  // namespace

// Writes the query of model parameters. The generated function checks its pointers, then copies
// one field into the union member that fits its type; an unknown id gives E_BADPARM. The debug
// print before the check is harmless for NULL because it prints the pointers and does not follow
// them.
void szeltNamemask_c_file() {
  SourceFile f("mask.c");
  f.entryIncludes();
  f.externDebug();
  const char* P = M();
  f.out("\n/*ARGSUSED*/\nint\n%smAsk(ckt,inst,which,value)\n", P);
  f.out("CKTcircuit *ckt;\nGENmodel *inst;\nint which;\nIFvalue *value;\n{\n");
  f.out("    %smodel *mod = (%smodel *)inst;\n\n", P, P);
  f.out("  if ( SpiceDebugMode == 1 )\n");
  // Doubled percent signs come out as single ones, so %%d becomes %d in the generated fprintf,
  // whereas the single %s is replaced here by the device name.
  f.out(
      "      fprintf(fpDebug, \" Debug : %smAsk : which :%%d  value:%%p mod:%%p \\n\", which, "
      "(void *)value, (void *)mod);\n",
      P);
  f.out("    if ((value == NULL) || (mod == NULL)) return(E_BADPARM);\n\n");
  f.out("    switch(which) {\n");
  caseLine(f, zeltFormat("%s_MOD_level", P));
  f.out("            value->iValue = mod->%slevel;\n            return(OK);\n", P);
  f.out("\n        /* General model parameters */\n");
  for (const auto& p : ZeltParamList) {
    // Instance parameters are skipped, as they live in the instance and are served by the ask
    // entry. The table must not hold a model parameter called level, since its case label is
    // already taken above.
    if (p.isdevice == 1) continue;
    caseLine(f, zeltFormat("%s_MOD_%s", P, p.name));
    f.out("            value->%s = mod->%s%s;\n            return(OK);\n", valueField(p), P,
          p.name);
  }
  f.out("        default:\n            return(E_BADPARM);\n    }\n");
  f.out("    /* NOTREACHED */\n}\n");
  f.finish(1);
}

// Writes the setting of model parameters. Each case stores the value and raises the Given flag,
// and that flag is what stops setup from putting the default in its place.
void szeltNamempar_c_file() {
  SourceFile f("mpar.c");
  f.entryIncludes("util.h");
  f.externDebug();
  const char* P = M();
  f.out("\nint\n%smParam(param,value,inMod)\n", P);
  f.out("int param ;\nIFvalue *value ;\nGENmodel *inMod ;\n{\n");
  f.out("    %smodel *mod = (%smodel*)inMod;\n\n", P, P);
  f.out("  if ( SpiceDebugMode == 1 )\n");
  f.out(
      "      fprintf(fpDebug, \" Debug : %smParam  : param:%%d  value:%%p mod:%%p \\n\", param, "
      "(void *)value, (void *)mod);\n",
      P);
  f.out("    if ((value == NULL) || (mod == NULL)) return(E_BADPARM);\n\n");
  f.out("    switch(param) {\n");
  // The id formed from the device name itself is accepted without storing anything, so that it
  // does not end in the E_BADPARM of the default case.
  caseLine(f, zeltFormat("%s_MOD_%s", P, P));
  f.out("            /* Nothing to set */\n            return(OK);\n");
  caseLine(f, zeltFormat("%s_MOD_level", P));
  f.out("            mod->%slevel = value->iValue;\n", P);
  f.out("            mod->%slevelGiven = TRUE;\n            return(OK);\n", P);
  for (const auto& p : ZeltParamList) {
    if (p.isdevice == 1) continue;
    caseLine(f, zeltFormat("%s_MOD_%s", P, p.name));
    f.out("            mod->%s%s = value->%s;\n", P, p.name, valueField(p));
    f.out("            mod->%s%sGiven = TRUE;\n            return(OK);\n", P, p.name);
  }
  f.out("        default:\n            return(E_BADPARM);\n    }\n");
  f.out("    /* NOTREACHED */\n}\n");
  f.finish(1);
}

// Writes the setting of instance parameters: area and temp, the instance entries of the parameter
// table, and the initial condition of each port. The select argument is accepted but not used by
// any case.
void szeltNamepar_c_file() {
  SourceFile f("par.c");
  f.entryIncludes();
  f.externDebug();
  f.out("extern   FILE *cp_err     ;\n");
  const char* P = M();
  f.out("\n/* ARGSUSED */\nint\n%sparam(param,value,inst,select)\n", P);
  f.out(
      "   int          param;\n   IFvalue     *value;\n   GENinstance *inst;\n"
      "   IFvalue     *select;\n{\n");
  f.out("    %sinstance *here = (%sinstance*)inst;\n\n", P, P);
  f.out("  if ( SpiceDebugMode == 1 )\n");
  f.out(
      "      fprintf(fpDebug, \" Debug : %sparam  : param:%%d  value:%%p inst:%%p  \\n\", param, "
      "(void *)value, (void *)here);\n",
      P);
  f.out("    if ((value == NULL) || (here == NULL)) return(E_BADPARM);\n\n");
  f.out("    switch(param) {\n");
  for (const char* q : {"area", "temp"}) {
    caseLine(f, zeltFormat("%s_IN_%s", P, q));
    // Stored as received. For temp this means degrees Celsius, the unit in which setup leaves its
    // default.
    f.out("            here->%sIN%s = value->rValue;\n", P, q);
    f.out("            here->%sIN%sGiven = TRUE;\n            return(OK);\n", P, q);
  }
  for (const auto& p : ZeltParamList) {
    if (p.isdevice != 1) continue;
    caseLine(f, zeltFormat("%s_IN_%s", P, p.name));
    f.out("            here->%sIN%s = value->%s;\n", P, p.name, valueField(p));
    f.out("            here->%sIN%sGiven = TRUE;\n            return(OK);\n", P, p.name);
  }
  for (const char* p : ZeltModuleArg) {
    caseLine(f, zeltFormat("%s_IN_icv%s", P, p));
    f.out("            here->%sINicv%s = value->rValue;\n", P, p);
    // With this flag set, neither the zero from setup nor the solution value from getic replaces
    // the user's initial condition.
    f.out("            here->%sINicv%sGiven = TRUE;\n            return(OK);\n", P, p);
  }
  f.out("        default:\n            return(E_BADPARM);\n    }\n");
  f.out("    /* NOTREACHED */\n}\n");
  f.finish(1);
}

namespace {

// The complex port currents of a small-signal analysis, from the saved
// derivatives and the last small-signal solution.
void writeAcCurrent(SourceFile& f) {
  // The emitted function works in two stages: first the complex current of every branch and charge
  // goes into a local variable, then those currents are summed at the ports. It changes nothing in
  // the instance, and it needs both the derivatives of the operating point and a small-signal
  // solution in CKTrhsOld and CKTirhsOld.
  const char* P = M();
  const auto ibr = currentBranches();
  const auto vbr = voltageBranches();
  std::vector<Charge> iq;
  for (const auto& q : charges())
    if (!q.voltage) iq.push_back(q);

  f.out("int\n%sacCurrent(ckt,here", P);
  for (const char* p : ZeltModuleArg) f.out(",I%s", p);
  f.out(")\n    CKTcircuit *ckt;\n    %sinstance *here;\n", P);
  for (const char* p : ZeltModuleArg) f.out("    SPcomplex *I%s;\n", p);
  f.out("{\n    double omega;\n    SPcomplex V, I, AcCond;\n");
  // An empty list must produce no line at all, since the declaration would otherwise have no names
  // in it.
  auto declare = [&](const std::vector<std::string>& names) {
    if (names.empty()) return;
    f.out("    SPcomplex ");
    for (size_t i = 0; i < names.size(); ++i) f.out("%s%s", i > 0 ? ", " : "", names[i].c_str());
    f.out(";\n");
  };
  std::vector<std::string> n;
  for (const auto& b : ibr) n.push_back("i_" + b.name);
  declare(n);
  n.clear();
  for (const auto& b : vbr) n.push_back("iv_" + b.name);
  declare(n);
  n.clear();
  // Current branches and charges share the prefix i_, so a name found in both lists would be
  // declared twice in the generated function. Voltage branches use iv_ and stay apart.
  for (const auto& q : iq) n.push_back("i_" + q.name);
  declare(n);
  f.out("\n    omega = ckt->CKTomega;\n");

  // Emits the sum over all signals of voltage times admittance. A derivative counts as a real
  // conductance, a charge derivative times omega as a susceptance. For 1e-12 at omega 1e9 the
  // admittance is 0 + 1e-3j, and a voltage of 2 V adds 0 + 2e-3j to the current.
  auto admittance = [&](const std::string& sum, bool charge, const std::string& field) {
    f.out("    %s.real = 0.0;\n    %s.imag = 0.0;\n", sum.c_str(), sum.c_str());
    for (const char* s : ZeltElectrArg) {
      f.out("    V.real = %sVREAL(%sIN%sNode);\n", P, P, s);
      f.out("    V.imag = %sVIMAG(%sIN%sNode);\n", P, P, s);
      if (charge) {
        f.out("    AcCond.real = 0.0;\n");
        f.out("    AcCond.imag = here->%s_D_%s * omega;\n", field.c_str(), s);
      } else {
        f.out("    AcCond.real = here->%s_D_%s;\n", field.c_str(), s);
        f.out("    AcCond.imag = 0.0;\n");
      }
      f.out("    CMPLX_MULTN( I , V, AcCond);\n");
      f.out("    %s.real += I.real;\n    %s.imag += I.imag;\n", sum.c_str(), sum.c_str());
    }
  };
  for (const auto& b : ibr) {
    f.out("\n    /* active current : i_%s */\n", b.name.c_str());
    admittance("i_" + b.name, false, zeltFormat("%sINi_%s", P, b.name.c_str()));
  }
  // The current of a voltage branch is the solution of its own circuit
  // variable, whatever the branch holds.
  for (const auto& b : vbr) {
    f.out("\n    /* V Branch active && reactive  current : i_%s */\n", b.name.c_str());
    f.out("    iv_%s.real = ckt->CKTrhsOld[NUM_Nbr_%s];\n", b.name.c_str(), b.name.c_str());
    f.out("    iv_%s.imag = ckt->CKTirhsOld[NUM_Nbr_%s];\n", b.name.c_str(), b.name.c_str());
  }
  for (const auto& q : iq) {
    f.out("\n    /* reactive current Qelem : i_%s (%s,%s) */\n", q.name.c_str(), q.branch.a.c_str(),
          q.branch.b.c_str());
    admittance("i_" + q.name, true, zeltFormat("%sIN%s", P, q.name.c_str()));
  }

  f.out("\n    /*  current on external nodes  from active gm  */\n");
  for (const char* p : ZeltModuleArg) f.out("    I%s->real = 0.0;\n    I%s->imag = 0.0;\n", p, p);
  // Emits one signed term for the current of a port. The results are reached through pointers,
  // hence the arrow on the left and the dot on the right.
  auto addTo = [&](const char* p, const char* op, const std::string& term) {
    f.out("    I%s->real %s= %s.real;\n    I%s->imag %s= %s.imag;\n", p, op, term.c_str(), p, op,
          term.c_str());
  };
  // A branch current counts as plus at the port on its a side and as minus at the port on its b
  // side. A branch between two ports therefore adds nothing to the total of all ports, and a
  // branch between two internal nodes appears in no port current. The names are compared by their
  // text, as one side is a std::string.
  for (const char* p : ZeltModuleArg) {
    f.out("\n    /* I%s */\n", p);
    for (const auto& b : ibr) {
      if (b.a == p) addTo(p, "+", "i_" + b.name);
      if (b.b == p) addTo(p, "-", "i_" + b.name);
    }
    for (const auto& b : vbr) {
      if (b.a == p) addTo(p, "+", "iv_" + b.name);
      if (b.b == p) addTo(p, "-", "iv_" + b.name);
    }
  }
  f.out("\n    /* current on external nodes  from  Qelem */\n");
  for (const char* p : ZeltModuleArg)
    for (const auto& q : iq) {
      if (q.branch.a == p) addTo(p, "+", "i_" + q.name);
      if (q.branch.b == p) addTo(p, "-", "i_" + q.name);
    }
  f.out("\n    return(OK);\n");
  f.out("}  /* End of %sacCurrent */\n\n\n", P);
}

}  // namespace

// Writes the instance query, preceded by the acCurrent function it calls. The generated ask
// function maps each id to one field of the instance; port currents and port charges are the
// exceptions, as their answer depends on the running analysis.
void szeltNameask_c_file() {
  SourceFile f("ask.c");
  f.entryIncludes();
  f.out("extern   double      *VaryPval ;\n");
  f.externDebug();
  const char* P = M();
  f.out("\n");
  // These macros expand to the node number of the branch variable in the instance called here, so
  // they work only where such a pointer is in scope. The two after them read the real and the
  // imaginary solution at a node in the same way and also need ckt.
  for (const auto& b : voltageBranches())
    f.out("# define  NUM_Nbr_%s_%s\t\there->%sINbr_%s_%sNode\n", b.a.c_str(), b.b.c_str(), P,
          b.a.c_str(), b.b.c_str());
  f.out("#define  %sVREAL(n1) (*(ckt->CKTrhsOld  + here->n1))\n", P);
  f.out("#define  %sVIMAG(n1) (*(ckt->CKTirhsOld + here->n1))\n\n", P);
  f.out("/*\n");
  f.out(" * Function to  compute the COMPLEX circuit Curents using the\n");
  f.out(" * small signal parameters saved during a previous DC operating\n");
  f.out(" * point analysis.\n");
  f.out(" */\n");
  writeAcCurrent(f);

  f.out("/*ARGSUSED*/\nint\n%sask(ckt,inst,which,value,select)\n", P);
  f.out("CKTcircuit *ckt;\nGENinstance *inst;\nint which;\nIFvalue *value;\nIFvalue *select;\n{\n");
  f.out("    %sinstance *here = (%sinstance*)inst;\n", P, P);
  f.out("    %smodel *mod;\n", P);
  // One complex local for each port receives the result of acCurrent. A module without ports needs
  // no declaration, and an empty one is avoided.
  if (ZeltModuleNbArg > 0) {
    f.out("    SPcomplex ");
    for (int i = 0; i < ZeltModuleNbArg; ++i) f.out("%sI%s", i > 0 ? ", " : "", ZeltModuleArg[i]);
    f.out(";\n");
  }
  // This test must come before the model pointer is read from the instance on the next line.
  f.out("\n    if (here == NULL) return(E_BADPARM);\n");
  f.out("    mod = here->%smodPtr;\n", P);
  f.out("  if ( SpiceDebugMode == 1 )\n");
  f.out(
      "      fprintf(fpDebug, \" Debug : %sask : which :%%d  value:%%p inst:%%p mod:%%p \\n\", "
      "which, (void *)value, (void *)here, (void *)mod);\n",
      P);
  f.out("    if (mod == NULL) return(E_BADPARM);\n");
  f.out("    /* only area and temp may be asked for the address of their field */\n");
  // After this check the remaining cases may write through value without testing it again.
  f.out("    if ((value == NULL) && (which != %s_IN_area) && (which != %s_IN_temp))\n", P, P);
  f.out("        return(E_BADPARM);\n\n");
  f.out("    switch(which) {\n");
  for (const char* q : {"area", "temp"}) {
    caseLine(f, zeltFormat("%s_IN_%s", P, q));
    f.out("            if (value != NULL)\n");
    f.out("                value->rValue = here->%sIN%s;\n", P, q);
    f.out("            else\n");
    // With a NULL value the answer is the address of the field, left in the global VaryPval, so
    // that the caller can change area or temp directly.
    f.out("                VaryPval = &(here->%sIN%s);\n", P, q);
    f.out("            return(OK);\n");
  }
  for (const auto& p : ZeltParamList) {
    if (p.isdevice != 1) continue;
    caseLine(f, zeltFormat("%s_IN_%s", P, p.name));
    f.out("            value->%s = here->%sIN%s;\n            return(OK);\n", valueField(p), P,
          p.name);
  }
  // Emits a case that copies one instance field and returns OK. It suits the fields whose meaning
  // does not depend on the analysis.
  auto simple = [&](const std::string& id, const char* field, const std::string& member) {
    caseLine(f, id);
    f.out("            value->%s = here->%s;\n            return(OK);\n", field, member.c_str());
  };
  for (const char* p : ZeltModuleArg)
    simple(zeltFormat("%s_IN_icv%s", P, p), "rValue", zeltFormat("%sINicv%s", P, p));
  for (const char* s : ZeltElectrArg)
    simple(zeltFormat("%s_IN_%sNODE", P, s), "iValue", zeltFormat("%sIN%sNode", P, s));
  for (const char* s : ZeltElectrArg)
    simple(zeltFormat("%s_IN_v%s", P, s), "rValue", zeltFormat("%sINv%s", P, s));
  // The NULL test on ckt comes first and guards the two reads after it. Both the analysis and the
  // mode must say AC, so the operating point computed within an AC analysis still gets real
  // answers.
  const char* acTest =
      "(ckt != NULL) && (ckt->CKTcurrentAnalysis & DOING_AC) && (ckt->CKTmode & MODEAC)";
  for (const char* p : ZeltModuleArg) {
    caseLine(f, zeltFormat("%s_IN_i%s", P, p));
    f.out("            if (%s) {\n", acTest);
    // All port currents are computed for each request, although one is returned. The caller has to
    // read cValue in this case and rValue in the other, since both lie in the same union.
    f.out("                (void) %sacCurrent(ckt, here", P);
    for (const char* q : ZeltModuleArg) f.out(", &I%s", q);
    f.out(");\n");
    f.out("                value->cValue.real = I%s.real;\n", p);
    f.out("                value->cValue.imag = I%s.imag;\n", p);
    f.out("            } else {\n");
    f.out("                value->rValue = here->%sINi%s;\n", P, p);
    f.out("            }\n            return(OK);\n");
  }
  for (const char* p : ZeltModuleArg) {
    caseLine(f, zeltFormat("%s_IN_q%s", P, p));
    f.out("            if (%s)\n", acTest);
    // During the small-signal phase the port charge is answered as 0, while the current above is
    // answered as a complex number.
    f.out("                value->rValue = 0.0;\n");
    f.out("            else\n");
    f.out("                value->rValue = here->%sINq%s;\n", P, p);
    f.out("            return(OK);\n");
  }
  // For each current branch the value itself is followed by its derivatives with respect to every
  // signal, the same fields that the small-signal and pole-zero loads stamp into the matrix.
  for (const auto& b : currentBranches()) {
    const char* n = b.name.c_str();
    simple(zeltFormat("%s_IN_i_%s", P, n), "rValue", zeltFormat("%sINi_%s", P, n));
    for (const char* s : ZeltElectrArg)
      simple(zeltFormat("%s_IN_i_%s_D_%s", P, n, s), "rValue",
             zeltFormat("%sINi_%s_D_%s", P, n, s));
  }
  for (const auto& b : voltageBranches()) {
    const char* n = b.name.c_str();
    simple(zeltFormat("%s_IN_v_%s", P, n), "rValue", zeltFormat("%sINv_%s", P, n));
    for (const char* s : ZeltElectrArg)
      simple(zeltFormat("%s_IN_v_%s_D_%s", P, n, s), "rValue",
             zeltFormat("%sINv_%s_D_%s", P, n, s));
  }
  // Two groups of cases cover the charges: here the current of each one, below the charge itself
  // and its derivatives. The ids differ by the letter i placed before the charge name.
  for (const auto& q : charges())
    simple(zeltFormat("%s_IN_i%s", P, q.name.c_str()), "rValue",
           zeltFormat("%sINi%s", P, q.name.c_str()));
  for (const auto& q : charges()) {
    const char* n = q.name.c_str();
    simple(zeltFormat("%s_IN%s", P, n), "rValue", zeltFormat("%sIN%s", P, n));
    for (const char* s : ZeltElectrArg)
      simple(zeltFormat("%s_IN%s_D_%s", P, n, s), "rValue", zeltFormat("%sIN%s_D_%s", P, n, s));
  }
  f.out("        default:\n            return(E_BADPARM);\n    }\n");
  f.out("    /* NOTREACHED */\n}\n");
  f.finish(1);
}
