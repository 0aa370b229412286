// Top level of the equation text: comments, module-wide declarations, the
// heads and parameter declarations of the module's functions, and the fixed
// code around the evaluate function's statements (prologue and epilogue).
#include <cstring>

#include "zelt4th.h"

// Writes, through zeltOut, the C source text that surrounds the translated equations, and records
// each function's signature while doing so. A function starts in zeltStartFunction, which appends
// a record to ZeltFunclist; the header and parameter steps then fill the last record, so they must
// follow it. For the evaluate function, zeltEvaluateHead closes the argument list,
// zeltEvaluatePrologue opens the body and zeroes its accumulators, and zeltEvaluateEpilogue saves,
// integrates and stamps the results before closing it. The shared state is the last record, the
// mode in ZeltAnalogFuncOn and the output column in ZeltPrintLevel.
std::vector<ZeltAnalFuncRec> ZeltFunclist;
// Mirror of ZeltFunclist.size(), refreshed when zeltStartFunction appends a record.
int ZeltNbAnalogFunc = 0;
// 0 outside a function, 1 inside a real or integer function, 2 inside the function started by
// action 21. Mode 2 makes zeltDeclareParams declare the branch arguments as well.
int ZeltAnalogFuncOn = 0;
// Column for generated lines, used as the width of a "%*c" that prints one space: at 4 the text
// follows four blanks. One blank is the least that this can print.
int ZeltPrintLevel = 1;

namespace {
// The pointer belongs to ZeltModuleName, so it holds only until that string changes.
const char* M() {
  return ZeltModuleName.c_str();
}
// Returns a reference, so L() += 3 changes ZeltPrintLevel itself. Each step in must be matched by
// a step out, or by a reset to 1.
int& L() {
  return ZeltPrintLevel;
}

// Nodes of a charge element q_<a>_<b> or qv_<a>_<b>.
bool splitQelem(const char* q, std::string& a, std::string& b) {
  // The second character tells the two forms apart: "qv_a_b" skips three characters and "q_a_b"
  // two, and both leave "a_b" to split. The name must have at least two characters.
  bool voltage = std::strlen(q) > 1 && q[1] == 'v';
  zeltSplitBranch(q + (voltage ? 3 : 2), a, b);
  return voltage;
}

bool isPort(const std::string& n) {
  return zeltInList(ZeltModuleArg, n.c_str());
}
}  // namespace

void zeltTopComment(const char* text, bool setLevel) {
  if (setLevel) ZeltPrintLevel = 1;
  // Drops the two-character comment opener, so "// gain" is written as a block comment holding "
  // gain". Null text, or text shorter than two characters, gives an empty comment.
  const char* t = text != nullptr && std::strlen(text) >= 2 ? text + 2 : "";
  zeltOut("\n/* %s */", t);
}

// One entry for each rule 11 declaration, in source order. The text is kept whole, so a
// declaration holding "a, b" makes one entry and not two.
std::vector<const char*> ZeltTopRealArg;

// Rule 11 declares DoubleRec variables, and any other rule int ones. Both are static in the
// generated file.
void zeltTopDecl(zeltsymrec* list, int rule) {
  ZeltPrintLevel = 1;
  zeltOut("\n");
  if (rule == 11) ZeltTopRealArg.push_back(zeltText(zeltNullText(list->val)));
  if (rule == 11)
    zeltOut("%*cstatic DoubleRec  %s ;", L(), ' ', list->val);
  else
    zeltOut("%*cstatic int     %s ;", L(), ' ', list->val);
}

// Action 13 starts a real function, 17 an integer one, and any other action takes the evaluate
// form with FirstModOfDev as first argument. The text stops after the opening parenthesis, so the
// argument names must be written next.
void zeltStartFunction(zeltsymrec* name, int action) {
  ZeltPrintLevel = 1;
  zeltfreevardd();
  ZeltAnalFuncRec f;
  f.name = zeltText(name->name);
  f.type = action == 13 ? 0 : 1;
  // The record goes in before any argument is known, because zeltFunctionHeader and
  // zeltDeclareParams work on the back of the list.
  ZeltFunclist.push_back(std::move(f));
  ZeltNbAnalogFunc = static_cast<int>(ZeltFunclist.size());
  ZeltAnalogFuncOn = action == 21 ? 2 : 1;
  zeltDebug(" Debug : function '%s' (action %d)\n", name->name, action);
  if (action == 13) {
    zeltOut("\n\n/* FUNCTION :Real: %s */\n", name->name);
    zeltOut("\nstatic  DoubleRec\n%s (", name->name);
  } else if (action == 17) {
    zeltOut("\n\n/* FUNCTION :Integer: %s */\n", name->name);
    zeltOut("\nint\n%s (", name->name);
  } else {
    zeltOut("\n\n/* FUNCTION :Integer: %s */\n", name->name);
    zeltOut("\nint\n%s ( FirstModOfDev, ", name->name);
  }
}

void zeltEndAnalogFunction() {
  ZeltPrintLevel = 1;
  zeltOut("\n}\n");
  zeltOut("/* End of '%s'*/\n\n", ZeltFunclist.empty() ? "" : ZeltFunclist.back().name);
  ZeltAnalogFuncOn = 0;
}

// Completes the argument list that zeltStartFunction left open. The order is FirstModOfDev, the
// names of the list, one br_ name for each voltage branch, then cktin, herein and hboff. This is
// an old-style C head without types, so a caller must keep to this order and the types must be
// declared after it.
void zeltEvaluateHead(zeltsymrec* list) {
  zeltOut("%s,", list->val);
  for (const auto& br : ZeltModVbranchArg) {
    std::string a, b;
    zeltSplitBranch(br.name, a, b);
    zeltOut(" br_%s_%s,", a.c_str(), b.c_str());
  }
  zeltOut(" cktin, herein, hboff)");
}

namespace {
// The names of a declared name list, blanks and tabs dropped, each with
// its leading "*" when it has one.
std::vector<std::string> listNames(const char* text) {
  std::vector<std::string> names;
  std::string name;
  for (const char* p = text;; ++p) {
    // The terminating zero ends a name just as a comma does, so the last name is kept. Empty
    // pieces are dropped: "a, *b,," gives "a" and "*b". The text must not be null, which both
    // callers see to.
    if (*p == ',' || *p == '\0') {
      if (!name.empty()) names.push_back(name);
      name.clear();
      if (*p == '\0') break;
    } else if (*p != ' ' && *p != '\t') {
      name += *p;
    }
  }
  return names;
}
}  // namespace

// The head fixes the order in which a call passes the arguments. A formal
// argument that no declaration names is an int, as in C.
void zeltFunctionHeader(zeltsymrec* list) {
  if (ZeltFunclist.empty()) return;
  ZeltAnalFuncRec& f = ZeltFunclist.back();
  for (std::string& name : listNames(list->val != nullptr ? list->val : "")) {
    // Type 1 is int, the default until zeltDeclareParams finds a declaration for the name. The
    // star is stripped so that the later lookup compares bare names.
    ZeltAfArgrec arg;
    arg.name = zeltText(name[0] == '*' ? name.substr(1) : name);
    arg.type = 1;
    f.FuncArg.push_back(arg);
  }
  f.FuncNbArg = static_cast<int>(f.FuncArg.size());
}

void zeltDeclareParams(zeltsymrec* list, int rule) {
  const char* text = list->val != nullptr ? list->val : "";
  if (rule == 30)
    zeltOut("\ndouble     %s ;", text);
  else if (rule == 31)
    zeltOut("\nDoubleRec  %s ;", text);
  else
    zeltOut("\nint     %s ; ", text);
  // The br_ names that zeltEvaluateHead put in the head need a type here, since an undeclared
  // old-style argument would be taken as int. The last name gets the semicolon and the others a
  // comma.
  if (ZeltAnalogFuncOn == 2 && ZeltModVbranchNbArg > 0) {
    zeltOut("\ndouble     ");
    for (int i = 0; i < ZeltModVbranchNbArg; ++i) {
      std::string a, b;
      zeltSplitBranch(ZeltModVbranchArg[i].name, a, b);
      zeltOut(i + 1 < ZeltModVbranchNbArg ? "br_%s_%s, " : "br_%s_%s ;", a.c_str(), b.c_str());
    }
  }
  if (ZeltFunclist.empty()) return;
  ZeltAnalFuncRec& f = ZeltFunclist.back();
  // Each declared name gives its kind to the formal argument of the head
  // that bears it; a name the head does not list is one more argument.
  for (std::string& name : listNames(text)) {
    // The pointer mark is kept apart from the name: "*x" sets isptr to 1 and looks up "x".
    bool ptr = name[0] == '*';
    if (ptr) name.erase(0, 1);
    ZeltAfArgrec* arg = nullptr;
    // Arguments already declared are skipped, so a name that is declared again does not overwrite
    // the first match but becomes a further argument.
    for (auto& a : f.FuncArg)
      if (!a.declared && name == a.name) {
        arg = &a;
        break;
      }
    if (arg == nullptr) {
      f.FuncArg.emplace_back();
      // The address is taken after the append, because growing the list may move its elements.
      arg = &f.FuncArg.back();
      arg->name = zeltText(name);
    }
    arg->isptr = ptr ? 1 : 0;
    // Rule 30 gives type 0 with isdouble 1, rule 31 type 0 with isdouble 0, and rule 32 type 1.
    arg->type = rule == 32 ? 1 : 0;
    arg->isdouble = rule == 30 ? 1 : 0;
    arg->declared = 1;
  }
  f.FuncNbArg = static_cast<int>(f.FuncArg.size());
}

void zeltEvaluatePrologue() {
  // The width lines up the two argument names. For a module name of four letters, both *cktin and
  // *herein start after 14 characters. The match holds from three letters up, as the padding never
  // falls below one blank.
  zeltOut("\n%s %*c *cktin;", "CKTcircuit", static_cast<int>(ZeltModuleName.size()) - 2, ' ');
  zeltOut("\n%sinstance  *herein;", M());
  zeltOut("\nint   hboff, FirstModOfDev;");
  zeltOut("\n{");
  // The epilogue does not step back from this; it sets the level to 1 at its end.
  L() += 3;
  zeltOut("\n");
  zeltOut("%*cdouble  _ieq , _geq, _cin ;", L(), ' ');
  zeltOut("\n");
  zeltOut("%*cint     _error ;", L(), ' ');
  zeltOut("\n");
  // One flag for each voltage branch, starting at 0. The epilogue stores it in the instance and
  // stamps the branch only if it has become nonzero.
  for (const auto& br : ZeltModVbranchArg) {
    std::string a, b;
    zeltSplitBranch(br.name, a, b);
    zeltOut("%*cint     _Doing_V_%s_%s  = 0;", L(), ' ', a.c_str(), b.c_str());
    zeltOut("\n");
  }
  zeltOut("\n");
  zeltOut("%*cckt  = cktin ;\n", L(), ' ');
  zeltOut("%*chere = herein ;\n", L(), ' ');
  zeltOut("%*cmod  = here->%smodPtr;\n", L(), ' ', M());
  zeltOut("\n");
  // Port currents, and port charges below, must start from zero on every evaluation, because the
  // epilogue builds them up with += and -=.
  for (const char* p : ZeltModuleArg) zeltOut("\n%*chere->%sINi%s = 0.0  ;", L(), ' ', M(), p);
  zeltOut("\n");
  for (const char* p : ZeltModuleArg) zeltOut("\n%*chere->%sINq%s = 0.0  ;", L(), ' ', M(), p);
  zeltOut("\n");
  // Clears the value, the charge and both sets of derivatives of a branch record. The epilogue
  // reads all of these fields, also for a branch that no statement has assigned in this
  // evaluation.
  auto reset = [](const char* letter, const char* name) {
    std::string a, b;
    zeltSplitBranch(name, a, b);
    const char* x = a.c_str();
    const char* y = b.c_str();
    zeltOut("\n");
    zeltOut("%*c/* resetting  %s_%s_%s */ \n", L(), ' ', letter, x, y);
    zeltOut("%*c%s_%s_%s.val =  0.0; \n", L(), ' ', letter, x, y);
    for (const char* s : ZeltElectrArg)
      zeltOut("%*c%s_%s_%s.D_%s =  0.0; \n", L(), ' ', letter, x, y, s);
    zeltOut("\n");
    zeltOut("%*c%s_%s_%s.Qval =  0.0; \n", L(), ' ', letter, x, y);
    for (const char* s : ZeltElectrArg)
      zeltOut("%*c%s_%s_%s.QD_%s =  0.0; \n", L(), ' ', letter, x, y, s);
    zeltOut("\n");
  };
  for (const auto& br : ZeltModIbranchArg) reset("I", br.name);
  for (const auto& br : ZeltModVbranchArg) reset("V", br.name);
}

void zeltEvaluateEpilogue() {
  zeltOut("\n");
  // Save the charges.
  for (const char* q : ZeltQelemArg) {
    std::string sa, sb;
    bool volt = splitQelem(q, sa, sb);
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    zeltOut("\n");
    zeltOut("%*c/* save Qelem:%s (%s,%s) */ \n", L(), ' ', q, a, b);
    if (volt) {
      zeltOut("%*chere->%sINqv_%s_%s = V_%s_%s.Qval ; \n", L(), ' ', M(), a, b, a, b);
      for (const char* s : ZeltElectrArg)
        zeltOut("%*chere->%sINqv_%s_%s_D_%s = V_%s_%s.QD_%s ; \n", L(), ' ', M(), a, b, s, a, b, s);
    } else {
      zeltOut("%*chere->%sINq_%s_%s = I_%s_%s.Qval ; \n", L(), ' ', M(), a, b, a, b);
      for (const char* s : ZeltElectrArg)
        zeltOut("%*chere->%sINq_%s_%s_D_%s = I_%s_%s.QD_%s ; \n", L(), ' ', M(), a, b, s, a, b, s);
    }
    zeltOut("\n");
  }
  zeltOut("\n");
  // Save the current branches.
  for (const auto& br : ZeltModIbranchArg) {
    std::string sa, sb;
    zeltSplitBranch(br.name, sa, sb);
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    zeltOut("\n");
    zeltOut("%*c/* save I_%s_%s */ \n", L(), ' ', a, b);
    zeltOut("%*chere->%sINi_%s_%s = I_%s_%s.val ; \n", L(), ' ', M(), a, b, a, b);
    for (const char* s : ZeltElectrArg)
      zeltOut("%*chere->%sINi_%s_%s_D_%s = I_%s_%s.D_%s ; \n", L(), ' ', M(), a, b, s, a, b, s);
    zeltOut("\n");
  }
  zeltOut("\n");
  // Save the voltage branches.
  for (const auto& br : ZeltModVbranchArg) {
    std::string sa, sb;
    zeltSplitBranch(br.name, sa, sb);
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    zeltOut("\n");
    zeltOut("%*c/* save V_%s_%s */ \n", L(), ' ', a, b);
    zeltOut("%*chere->%sINdoing_v_%s_%s =  _Doing_V_%s_%s ; \n\n", L(), ' ', M(), a, b, a, b);
    zeltOut("%*chere->%sINv_%s_%s = V_%s_%s.val ; \n", L(), ' ', M(), a, b, a, b);
    for (const char* s : ZeltElectrArg)
      zeltOut("%*chere->%sINv_%s_%s_D_%s = V_%s_%s.D_%s ; \n", L(), ' ', M(), a, b, s, a, b, s);
    zeltOut("\n");
  }
  zeltOut("\n");
  // Port charges.
  zeltOut("%*c/************************/  \n", L(), ' ');
  zeltOut("%*c/* EXTERNAL NODE CHARGE */  \n", L(), ' ');
  zeltOut("%*c/************************/  \n", L(), ' ');
  // A current branch's charge sits on its ports. A voltage branch's charge
  // is the integral of a voltage, a term of its branch equation: no port
  // holds it.
  for (const char* q : ZeltQelemArg) {
    std::string sa, sb;
    if (splitQelem(q, sa, sb)) continue;
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    // Current counts as positive from the first node to the second, so the first port adds and the
    // second subtracts. With both nodes as ports, a charge of 3 gives +3 and -3. An internal node
    // gets no sum.
    if (isPort(sa)) {
      zeltOut("\n%*c/* External Node 1 Charge */  \n", L(), ' ');
      zeltOut("%*chere->%sINq%s += here->%sINq_%s_%s ; ", L(), ' ', M(), a, M(), a, b);
    }
    if (isPort(sb)) {
      zeltOut("\n%*c/* External Node 2 Charge */  \n", L(), ' ');
      zeltOut("%*chere->%sINq%s -= here->%sINq_%s_%s ; ", L(), ' ', M(), b, M(), a, b);
    }
    zeltOut("\n\n");
  }
  // Port currents.
  zeltOut("\n");
  zeltOut("%*c/*************************/  \n", L(), ' ');
  zeltOut("%*c/* EXTERNAL NODE CURRENT */  \n", L(), ' ');
  zeltOut("%*c/*************************/  \n", L(), ' ');
  for (const auto& br : ZeltModIbranchArg) {
    std::string sa, sb;
    zeltSplitBranch(br.name, sa, sb);
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    if (isPort(sa)) {
      zeltOut("\n%*c/* External Node 1 Current */  \n", L(), ' ');
      zeltOut("%*chere->%sINi%s += here->%sINi_%s_%s ; ", L(), ' ', M(), a, M(), a, b);
    }
    if (isPort(sb)) {
      zeltOut("\n%*c/* External Node 2 Current */  \n", L(), ' ');
      zeltOut("%*chere->%sINi%s -= here->%sINi_%s_%s ; ", L(), ' ', M(), b, M(), a, b);
    }
    zeltOut("\n");
  }
  // The term is the branch unknown from the previous solution, CKTrhsOld at the branch's own
  // equation, with the same signs as for current branches.
  for (const auto& br : ZeltModVbranchArg) {
    std::string sa, sb;
    zeltSplitBranch(br.name, sa, sb);
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    if (isPort(sa)) {
      zeltOut("\n%*c/* External Node 1 Voltage */  \n", L(), ' ');
      zeltOut("%*chere->%sINi%s +=  (ckt->CKTrhsOld[NUM_Nbr_%s_%s]); ", L(), ' ', M(), a, a, b);
    }
    if (isPort(sb)) {
      zeltOut("\n%*c/* External Node 2 Voltage */  \n", L(), ' ');
      zeltOut("%*chere->%sINi%s -=  (ckt->CKTrhsOld[NUM_Nbr_%s_%s]) ; ", L(), ' ', M(), b, a, b);
    }
    zeltOut("\n");
  }
  // Everything below runs only when the matrix is loaded.
  zeltOut("\n\n");
  // With hboff at zero the generated function still saves values and sums the ports, but skips
  // charge integration and all stamping, and returns 0.
  zeltOut("%*cif ( hboff )", L(), ' ');
  L() += 3;
  zeltOut("\n%*c{\n%*c/*OP,DC,TRAN ... Analysis*/\n", L(), ' ', L(), ' ');
  // Integrate the charges.
  for (const char* q : ZeltQelemArg) {
    std::string sa, sb;
    bool volt = splitQelem(q, sa, sb);
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    std::string nm = volt ? zeltFormat("qv_%s_%s", a, b) : zeltFormat("q_%s_%s", a, b);
    const char* n = nm.c_str();
    const char* X = volt ? "V" : "I";
    zeltOut("%*c/*  Matrix loading   Qelem:%s (%s,%s) */ \n\n", L(), ' ', q, a, b);
    zeltOut("%*cif (ckt->CKTmode & MODETRAN)", L(), ' ');
    L() += 3;
    zeltOut("\n%*c{\n", L(), ' ');
    // NIintegrate wants a capacitance and returns a conductance and a current for it. Those two
    // results are not used for stamping: the derivatives are scaled directly, and _ieq is set
    // afresh for each branch.
    zeltOut("%*c_cin=1.0e-12;\n", L(), ' ');
    // The present charge must be in state 0 before NIintegrate is called, as it reads the charge
    // from there.
    zeltOut("%*c*(ckt->CKTstate0 + here->%sINS%s)=%s_%s_%s.Qval ;\n", L(), ' ', M(), n, X, a, b);
    // The first transient point has no history, so both older states get the present charge. The
    // integration then sees no change in charge and yields no false current.
    zeltOut("%*cif (ckt->CKTmode & MODEINITTRAN)", L(), ' ');
    L() += 3;
    zeltOut("\n%*c{\n", L(), ' ');
    zeltOut("%*c*(ckt->CKTstate1 + here->%sINS%s)=%s_%s_%s.Qval ;\n", L(), ' ', M(), n, X, a, b);
    zeltOut("%*c*(ckt->CKTstate2 + here->%sINS%s)=%s_%s_%s.Qval ;\n", L(), ' ', M(), n, X, a, b);
    zeltOut("%*c}", L(), ' ');
    L() -= 3;
    zeltOut("\n");
    zeltOut("%*c_error = NIintegrate(ckt, &_geq, &_ieq, _cin, here->%sINS%s ) ;\n", L(), ' ', M(),
            n);
    // An integration error leaves the generated function at once. As all charges come before the
    // stamps, this evaluation has then loaded nothing into the matrix.
    zeltOut("%*cif(_error) return(_error) ;\n", L(), ' ');
    // NIintegrate leaves the charge's time derivative in the state slot after the charge, so the
    // INSc offset must be the INS offset plus one.
    zeltOut("%*c%s_%s_%s.val += *(ckt->CKTstate0 + here->%sINSc%s);", L(), ' ', X, a, b, M(), n);
    // CKTag[0] is the derivative of the integrated value with respect to the present charge. With
    // QD_ at 2e-12 and CKTag[0] at 1e9, the D_ field grows by 2e-3.
    for (const char* s : ZeltElectrArg)
      zeltOut("\n%*c%s_%s_%s.D_%s += %s_%s_%s.QD_%s * ckt->CKTag[0] ; ", L(), ' ', X, a, b, s, X, a,
              b, s);
    zeltOut("\n%*chere->%sINi%s = *(ckt->CKTstate0 + here->%sINSc%s) ; \n", L(), ' ', M(), n, M(),
            n);
    zeltOut("%*c}", L(), ' ');
    // Puts the else one column left of the braces; the level is restored right after.
    L() -= 1;
    zeltOut("\n%*celse", L(), ' ');
    L() += 1;
    zeltOut("\n%*c{\n", L(), ' ');
    // Outside transient analysis the charge current is zero. It must be written, because the port
    // sums that follow read this slot in every analysis.
    zeltOut("%*c*(ckt->CKTstate0 + here->%sINSc%s) = 0.0;\n", L(), ' ', M(), n);
    zeltOut("%*c}", L(), ' ');
    L() -= 3;
    zeltOut("\n\n");
    zeltOut("%*c/*************************/  \n", L(), ' ');
    zeltOut("%*c/* EXTERNAL NODE CURRENT */  \n", L(), ' ');
    zeltOut("%*c/*************************/  \n", L(), ' ');
    // A current branch's charge current flows through its ports. The time
    // derivative of a voltage branch's charge is a voltage, a term of the
    // branch equation: its port currents are the branch current alone, the
    // circuit's unknown at the branch node, which the port sums above hold.
    if (!volt && isPort(sa)) {
      zeltOut("\n%*c/* External Node 1 Current */  \n", L(), ' ');
      zeltOut("%*chere->%sINi%s += *(ckt->CKTstate0 + here->%sINScq_%s_%s) ; ", L(), ' ', M(), a,
              M(), a, b);
    }
    if (!volt && isPort(sb)) {
      zeltOut("\n%*c/* External Node 2 Current */  \n", L(), ' ');
      zeltOut("%*chere->%sINi%s -= *(ckt->CKTstate0 + here->%sINScq_%s_%s)  ; ", L(), ' ', M(), b,
              M(), a, b);
    }
    zeltOut("\n\n");
  }
  // Stamp the current branches.
  for (const auto& br : ZeltModIbranchArg) {
    std::string sa, sb;
    zeltSplitBranch(br.name, sa, sb);
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    zeltOut("\n\n%*c/*  Matrix loading   I_%s_%s */ \n", L(), ' ', a, b);
    // Adds the derivatives to the row of the first node and subtracts them from that of the
    // second. ZeltElectrArg and ZeltElectrArgHc run in parallel: one names the derivative, the
    // other the matrix column, so both need at least ZeltElectrNbArg entries.
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      zeltOut("\n%*c*(here->%sIN%s%sptr)  += I_%s_%s.D_%s ;", L(), ' ', M(), a, ZeltElectrArgHc[i],
              a, b, ZeltElectrArg[i]);
    zeltOut("\n");
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      zeltOut("\n%*c*(here->%sIN%s%sptr)  -= I_%s_%s.D_%s ;", L(), ' ', M(), b, ZeltElectrArgHc[i],
              a, b, ZeltElectrArg[i]);
    zeltOut("\n%*c/* RHS */  \n", L(), ' ');
    // The right side carries what the linearised branch leaves over: its value minus each
    // derivative times its unknown. With a value of 1, a derivative of 3 and an unknown of 0.5,
    // _ieq is 1 - 1.5 = -0.5; the first node's entry then rises by 0.5 and the second's falls by
    // 0.5.
    zeltOut("%*c_ieq  = I_%s_%s.val ;  ", L(), ' ', a, b);
    for (const char* s : ZeltElectrArg)
      zeltOut("\n%*c_ieq -= I_%s_%s.D_%s*%s ;  ", L(), ' ', a, b, s, s);
    // The node named gnd gets no right-side entry, while its matrix entries above are still
    // written through their pointers.
    if (std::strcmp(a, "gnd") != 0) zeltOut("\n%*c(ckt->CKTrhs[NUM_N%s]) -= _ieq ;  ", L(), ' ', a);
    if (std::strcmp(b, "gnd") != 0) zeltOut("\n%*c(ckt->CKTrhs[NUM_N%s]) += _ieq ;  ", L(), ' ', b);
    zeltOut("\n");
  }
  // Stamp the voltage branches.
  for (const auto& br : ZeltModVbranchArg) {
    std::string sa, sb;
    zeltSplitBranch(br.name, sa, sb);
    const char* a = sa.c_str();
    const char* b = sb.c_str();
    // Pointer names spell the row in lower case and a node or branch column in upper case. For
    // branch d_s, the branch row and column meet in INbrdsBRDSptr.
    std::string SA = zeltUpper(sa), SB = zeltUpper(sb);
    // A branch whose flag stayed 0 gets none of the entries below, neither its equation nor its
    // current in the node rows.
    zeltOut("\n%*cif (_Doing_V_%s_%s)\n", L(), ' ', a, b);
    L() += 3;
    zeltOut("%*c{\n", L(), ' ');
    zeltOut("%*c/*  Matrix loading   V_%s_%s */ \n", L(), ' ', a, b);
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      zeltOut("\n%*c*(here->%sINbr%s%s%sptr)  += V_%s_%s.D_%s ;", L(), ' ', M(), a, b,
              ZeltElectrArgHc[i], a, b, ZeltElectrArg[i]);
    zeltOut("\n%*c*(here->%sINbr%s%sBR%s%sptr)  += _KGMIN;\n", L(), ' ', M(), a, b, SA.c_str(),
            SB.c_str());
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      zeltOut("\n%*c*(here->%sINgnd%sptr)   -= V_%s_%s.D_%s ;", L(), ' ', M(), ZeltElectrArgHc[i],
              a, b, ZeltElectrArg[i]);
    zeltOut("\n%*c*(here->%sINgndBR%s%sptr)   -= _KGMIN ;\n", L(), ' ', M(), SA.c_str(),
            SB.c_str());
    zeltOut("%*c/* RHS */  \n", L(), ' ');
    zeltOut("%*c_ieq  = V_%s_%s.val ;  ", L(), ' ', a, b);
    for (const char* s : ZeltElectrArg)
      zeltOut("\n%*c_ieq -= V_%s_%s.D_%s*%s ;  ", L(), ' ', a, b, s, s);
    // Takes out the _KGMIN term at the last branch current. Once the solution settles, it cancels
    // the matrix term, so _KGMIN fills the diagonal without shifting the result.
    zeltOut("\n%*c_ieq -= _KGMIN*br_%s_%s ;  \n", L(), ' ', a, b);
    zeltOut("%*c(ckt->CKTrhs[NUM_Nbr_%s_%s]) -=_ieq ;  \n\n", L(), ' ', a, b);
    zeltOut("%*cNbVoltSrc++ ;\n\n", L(), ' ');
    // These two entries bring the branch current into the equations of its nodes, leaving the
    // first and entering the second. The next two put the difference of the node voltages into the
    // branch equation.
    zeltOut("%*c*(here->%sIN%sBR%s%sptr)   +=  1;\n", L(), ' ', M(), a, SA.c_str(), SB.c_str());
    zeltOut("%*c*(here->%sIN%sBR%s%sptr)   -=  1;\n", L(), ' ', M(), b, SA.c_str(), SB.c_str());
    zeltOut("%*c*(here->%sINbr%s%s%sptr)   +=  1;\n", L(), ' ', M(), a, b, SA.c_str());
    zeltOut("%*c*(here->%sINbr%s%s%sptr)   -=  1;\n", L(), ' ', M(), a, b, SB.c_str());
    zeltOut("\n");
    zeltOut("%*c}", L(), ' ');
    L() -= 3;
    zeltOut("\n");
  }
  zeltOut("%*c}", L(), ' ');
  L() -= 3;
  zeltOut("\n\n");
  zeltOut("%*creturn (0);\n", L(), ' ');
  zeltOut("\n");
  zeltOut("\n}\n");
  zeltOut("/* End of '%s'*/\n\n", ZeltFunclist.empty() ? "" : ZeltFunclist.back().name);
  // Undoes the step made in the prologue, which nothing above has taken back, and leaves mode 2 so
  // that later declarations are not given branch arguments.
  ZeltPrintLevel = 1;
  ZeltAnalogFuncOn = 0;
}
