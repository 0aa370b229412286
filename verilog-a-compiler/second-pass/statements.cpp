// Statements of the function bodies: branch contributions, assignments,
// local declarations, control statements, returns and calls of module
// functions with their argument temporaries.
#include <cstring>

#include "zelt4th.h"

int ZeltIfBlockOn = 0;
int ZeltLoopDepth = 0;
int ZeltOpenBDone = 0;
int ZeltNumArgFunc = 0;
int ZeltVarQderNbArg = 0;
std::vector<const char*> ZeltVarQderArg;

namespace {
int N() {
  return ZeltElectrNbArg;
}
int& L() {
  return ZeltPrintLevel;
}
const char* copy(const char* t) {
  return t != nullptr ? zeltText(t) : nullptr;
}
const char* text(const std::string& s) {
  return zeltText(s);
}

// Argument temporaries opened in the head of an if, while or switch, or in
// a return, are closed when that construct ends.
std::vector<int> headTemporaries;

void pushHeadTemporaries() {
  headTemporaries.push_back(ZeltOpenBDone);
  ZeltOpenBDone = 0;
  ZeltNumArgFunc = 0;
}
void popHeadTemporaries() {
  int open = headTemporaries.empty() ? 0 : headTemporaries.back();
  if (!headTemporaries.empty()) headTemporaries.pop_back();
  if (open) zeltOut("\n%*c}", L(), ' ');
}

// The bodies of the initial-model block, for and while get braces of their
// own: one statement of the equation text is several lines of C.
void openBody() {
  L() += 3;
  zeltOut("\n%*c{", L(), ' ');
}
void closeBody() {
  zeltOut("\n%*c}", L(), ' ');
  L() -= 3;
}

bool hasValuePart(const zeltsymrec* r) {
  if (r->val != nullptr) return true;
  for (int i = 0; i < N(); ++i)
    if (r->deriv[i] != nullptr) return true;
  return false;
}
bool hasChargePart(const zeltsymrec* r) {
  if (r->Qval != nullptr) return true;
  for (int i = 0; i < N(); ++i)
    if (r->Qderiv[i] != nullptr) return true;
  return false;
}

void banner(const char* letter, const zeltsymrec* r) {
  zeltOut("\n\n%*c/*************/ \n", L(), ' ');
  zeltOut("%*c/*  %s_%s_%s  */ \n", L(), ' ', letter, r->node1, r->node2);
  zeltOut("%*c/*************/ \n", L(), ' ');
}

void writeCurrent(zeltsymrec* r) {
  banner("I", r);
  std::string key = zeltFormat("%s_%s", r->node1, r->node2);
  ZeltModIbranchRec* br = nullptr;
  for (auto& b : ZeltModIbranchArg)
    if (key == b.name) {
      br = &b;
      break;
    }
  if (br == nullptr)
    zeltInternalError("!! Internal Error :  Ibranch:'%s' ('%s','%s') not found in line %d ??\n",
                      key.c_str(), r->node1, r->node2, ZeltCurLineNumber);
  const char* M = ZeltModuleName.c_str();
  auto scaled = [&](const char* field, const char* t) {
    zeltOut(zeltNeedParenth(t) ? "\n%*c%s.%s += (%s)*(here->%sINarea) ; "
                               : "\n%*c%s.%s += %s*(here->%sINarea) ; ",
            L(), ' ', r->name, field, t, M);
  };
  if (hasValuePart(r)) {
    if (r->val != nullptr) scaled("val", r->val);
    for (int i = 0; i < N(); ++i)
      if (r->deriv[i] != nullptr) scaled(zeltFormat("D_%s", ZeltElectrArg[i]).c_str(), r->deriv[i]);
    zeltOut("\n");
  }
  if (ZeltDdtFound == 1 && hasChargePart(r)) {
    if (r->Qval != nullptr) scaled("Qval", r->Qval);
    for (int i = 0; i < N(); ++i)
      if (r->Qderiv[i] != nullptr)
        scaled(zeltFormat("QD_%s", ZeltElectrArg[i]).c_str(), r->Qderiv[i]);
    zeltOut("\n");
    if (br->Qval_saved == 0) {
      ZeltQelemArg.push_back(text(zeltFormat("q_%s_%s", r->node1, r->node2)));
      ZeltQelemNbArg = static_cast<int>(ZeltQelemArg.size());
    }
    br->Qval_saved++;
  }
  zeltOut("\n");
}

void writeVoltage(zeltsymrec* r) {
  banner("V", r);
  std::string key = zeltFormat("%s_%s", r->node1, r->node2);
  ZeltModVbranchRec* br = nullptr;
  for (auto& b : ZeltModVbranchArg)
    if (key == b.name) {
      br = &b;
      break;
    }
  if (br == nullptr)
    zeltInternalError("!! Internal Error :  Vbranch:'%s' ('%s','%s') not found in line %d ??\n",
                      key.c_str(), r->node1, r->node2, ZeltCurLineNumber);
  if (hasValuePart(r)) {
    br->hasvalue++;
    if (r->val != nullptr) {
      zeltOut("\n%*c_Doing_%s  = 1;", L(), ' ', r->name);
      zeltOut("\n%*c%s.val = %s ; ", L(), ' ', r->name, r->val);
    }
    for (int i = 0; i < N(); ++i)
      if (r->deriv[i] != nullptr)
        zeltOut("\n%*c%s.D_%s = %s ; ", L(), ' ', r->name, ZeltElectrArg[i], r->deriv[i]);
    zeltOut("\n");
  }
  if (ZeltDdtFound == 1 && hasChargePart(r)) {
    // A branch held by a charge alone is assigned as well: without the flag
    // neither its equation nor its charge would ever be stamped.
    if (r->val == nullptr) zeltOut("\n%*c_Doing_%s  = 1;", L(), ' ', r->name);
    if (r->Qval != nullptr) zeltOut("\n%*c%s.Qval = %s ; ", L(), ' ', r->name, r->Qval);
    for (int i = 0; i < N(); ++i)
      if (r->Qderiv[i] != nullptr)
        zeltOut("\n%*c%s.QD_%s = %s ; ", L(), ' ', r->name, ZeltElectrArg[i], r->Qderiv[i]);
    zeltOut("\n");
    // One charge element per branch: a second charged contribution must not
    // declare, number and integrate the same charge again.
    if (br->Qval_saved == 0) {
      ZeltQelemArg.push_back(text(zeltFormat("qv_%s_%s", r->node1, r->node2)));
      ZeltQelemNbArg = static_cast<int>(ZeltQelemArg.size());
    }
    br->Qval_saved++;
  }
  zeltOut("\n");
}

// Assignment target written as a plain C scalar.
bool plainTarget(const char* x) {
  if (zeltIsIntName(x) || zeltIsParam(x) || zeltIsNotrec(x)) return true;
  // "(*y)" for an integer argument passed by address.
  size_t n = std::strlen(x);
  if (n > 3 && x[0] == '(' && x[1] == '*' && x[n - 1] == ')') {
    std::string inner(x + 2, n - 3);
    const ZeltAfArgrec* a = zeltCurrentArg(inner.c_str());
    return a != nullptr && a->type == 1;
  }
  return false;
}

void writeAssignment(zeltsymrec* r) {
  const char* x = r->name;
  bool eval = ZeltAnalogFuncOn == 2;
  if (r->nbarg == 1) {
    if (r->val == nullptr)
      zeltOut("\n%*c%s=0.0 ; ", L(), ' ', x);
    else
      zeltOut("\n%*c%s=%s ; ", L(), ' ', x, r->namexp);
    if (eval) zeltputvar(r);
    return;
  }
  zeltputvardd(r);
  if (zeltSignalIndex(x) >= 0) {
    zeltError(
        "!! Error: here you should not use an Electrical Var '%s' , near '%s=%s' in line "
        "number:%d .\n",
        x, x, zeltNullText(r->val), ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return;
  }
  if (plainTarget(x)) {
    if (r->val == nullptr)
      zeltOut("\n%*c%s=0.0 ; ", L(), ' ', x);
    else
      zeltOut("\n%*c%s=%s ; ", L(), ' ', x, r->val);
    return;
  }
  zeltvarrec* s = eval ? zeltgetvar(x) : nullptr;
  for (int i = 0; i < N(); ++i) {
    const char* sig = ZeltElectrArg[i];
    if (r->deriv[i] != nullptr)
      zeltOut("\n%*c%s.D_%s=%s ; ", L(), ' ', x, sig, r->deriv[i]);
    else if (!eval || s == nullptr || s->deriv[i] != nullptr || ZeltIfBlockOn > 0 ||
             ZeltLoopDepth > 0)
      zeltOut("\n%*c%s.D_%s= 0.0 ; ", L(), ' ', x, sig);
  }
  if (r->val != nullptr)
    zeltOut("\n%*c%s.val=%s ; ", L(), ' ', x, r->val);
  else
    zeltOut("\n%*c%s.val=0.0 ; ", L(), ' ', x);
  if (ZeltDdtFound == 1 && hasChargePart(r)) {
    for (int i = 0; i < N(); ++i) {
      const char* sig = ZeltElectrArg[i];
      if (r->Qderiv[i] != nullptr)
        zeltOut("\n%*c%s.QD_%s=%s ; ", L(), ' ', x, sig, r->Qderiv[i]);
      else if (!eval || s == nullptr || s->Qderiv[i] != nullptr || ZeltLoopDepth > 0)
        zeltOut("\n%*c%s.QD_%s= 0.0 ; ", L(), ' ', x, sig);
    }
    if (r->Qval != nullptr)
      zeltOut("\n%*c%s.Qval=%s ; ", L(), ' ', x, r->Qval);
    else
      zeltOut("\n%*c%s.Qval=0.0 ; ", L(), ' ', x);
  }
  if (eval) zeltputvar(r);
}

const ZeltAnalFuncRec* findFunction(const char* name) {
  for (const auto& f : ZeltFunclist)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}
}  // namespace

zeltsymrec* zeltNodeListFirst(zeltsymrec* name) {
  if (zeltSignalIndex(name->name) < 0) {
    zeltError("!! Error: '%s' should be an Electrical Var , in line number:%d .\n", name->name,
              ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return name;
  }
  name->nbarg = 1;
  if (name->val == nullptr) name->val = copy(name->name);
  return name;
}

zeltsymrec* zeltNodeListNext(zeltsymrec* list, zeltsymrec* name) {
  if (std::strcmp(name->name, "gnd") != 0 && zeltSignalIndex(name->name) < 0) {
    zeltError("!! Error: '%s' should be an Electrical Var , in line number:%d .\n", name->name,
              ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return list;
  }
  list->nbarg++;
  list->val = text(zeltFormat("%s,%s", list->name, name->name));
  return list;
}

zeltsymrec* zeltContribution(zeltsymrec* tok, zeltsymrec* nodes, zeltsymrec* e, bool voltage) {
  auto take = [voltage](const char* t) -> const char* {
    if (t == nullptr) return nullptr;
    return voltage ? text(zeltFormat("-(%s)", t)) : copy(t);
  };
  for (int i = 0; i < N(); ++i) {
    tok->deriv[i] = take(e->deriv[i]);
    tok->Qderiv[i] = ZeltDdtFound == 1 ? take(e->Qderiv[i]) : nullptr;
  }
  const char* letter = voltage ? "V" : "I";
  if (nodes->nbarg == 1) {
    tok->name = text(zeltFormat("%s_%s_gnd", letter, nodes->val));
    tok->node1 = copy(nodes->name);
    tok->node2 = "gnd";
  } else {
    std::string list = nodes->val;
    size_t last = list.rfind(',');
    tok->node2 = text(list.substr(last + 1));
    for (char& c : list)
      if (c == ',') c = '_';
    tok->name = text(zeltFormat("%s_%s", letter, list.c_str()));
    tok->node1 = copy(nodes->name);
  }
  tok->Qval = take(e->Qval);
  tok->val = take(e->val);
  tok->type = voltage ? TK_V_CODE : TK_I_CODE;
  return tok;
}

zeltsymrec* zeltAssignRecord(zeltsymrec* var, zeltsymrec* e, bool throughPointer) {
  if (throughPointer) var->name = text(zeltFormat("(*%s)", var->name));
  // A call's result is assigned whole when it has the target's type: the
  // record of a real function to a DoubleRec, the int of an integer one to
  // a plain name. Otherwise its value goes as any expression's.
  var->nbarg = (!throughPointer && e->type == TK_ANALFUNC_CODE &&
                (e->intcall != 0) == plainTarget(var->name))
                   ? 1
                   : 0;
  if (var->nbarg == 1) var->namexp = copy(e->namexp);
  for (int i = 0; i < N(); ++i) {
    var->deriv[i] = copy(e->deriv[i]);
    if (ZeltDdtFound == 1) var->Qderiv[i] = copy(e->Qderiv[i]);
  }
  var->val = copy(e->val);
  if (ZeltDdtFound == 1) var->Qval = copy(e->Qval);
  var->useddx = e->useddx;
  var->useddt = e->useddt;
  var->type = TK_VAR_CODE;
  if (!throughPointer && ZeltDdtFound == 1) {
    for (int i = 0; i < N(); ++i)
      if (e->Qderiv[i] != nullptr && !zeltInList(ZeltVarQderArg, var->name)) {
        ZeltVarQderArg.push_back(copy(var->name));
        ZeltVarQderNbArg = static_cast<int>(ZeltVarQderArg.size());
      }
  }
  return var;
}

void zeltStatementFrame(zeltsymrec* r) {
  if (r->type == TK_VAR_CODE)
    writeAssignment(r);
  else if (r->type == TK_I_CODE)
    writeCurrent(r);
  else if (r->type == TK_V_CODE)
    writeVoltage(r);
  else if (r->type == TK_ANALFUNC_CODE)
    zeltOut("\n%*c%s; ", L(), ' ', r->val);
  if (ZeltOpenBDone == 1) zeltOut("\n%*c}", L(), ' ');
  ZeltNumArgFunc = 0;
  ZeltOpenBDone = 0;
}

void zeltLocalDecl(zeltsymrec* list, int rule) {
  zeltOut(rule == 39   ? "\n%*cdouble   "
          : rule == 40 ? "\n%*cDoubleRec   "
                       : "\n%*cint         ",
          L(), ' ');
  std::string all = list->val != nullptr ? list->val : "";
  std::vector<std::string> names(1);
  for (char c : all) {
    if (c == ',')
      names.emplace_back();
    else if (c != ' ' && c != '\t')
      names.back() += c;
  }
  for (size_t k = 0; k < names.size(); ++k) zeltOut(k == 0 ? "%s" : ", %s", names[k].c_str());
  zeltOut(";");
  if (ZeltFunclist.empty()) return;
  ZeltAnalFuncRec& f = ZeltFunclist.back();
  for (const auto& n : names) {
    std::string bare = !n.empty() && n[0] == '*' ? n.substr(1) : n;
    if (rule == 41) {
      f.LocIntArg.push_back(text(bare));
      f.LocIntNbArg++;
    } else {
      f.LocRealArg.push_back(text(bare));
      f.LocRealNbArg++;
    }
  }
}

void zeltStmtComment(const char* t) {
  zeltOut("\n/* %s */", t != nullptr && std::strlen(t) >= 2 ? t + 2 : "");
}

void zeltInitialModel() {
  zeltOut("\n%*cif ( FirstModOfDev  == 1)", L(), ' ');
  openBody();
}
void zeltInitialModelEnd() {
  closeBody();
}

void zeltBlockBegin() {
  zeltOut("\n%*c{ /*Begin*/ ", L(), ' ');
}
void zeltBlockEnd() {
  zeltOut("\n%*c} /*End of Begin*/ ", L(), ' ');
}

static const char* condText(const zeltsymrec* e) {
  return e->val != nullptr ? e->val : "0";
}

void zeltIfHead(zeltsymrec* e) {
  pushHeadTemporaries();
  zeltOut("\n%*cif (%s) ", L(), ' ', condText(e));
  L() += 3;
  zeltOut("\n%*c{", L(), ' ');
  ZeltIfBlockOn++;
}

void zeltElse() {
  zeltOut("\n%*c}", L(), ' ');
  zeltOut("\n");
  L() -= 1;
  zeltOut("%*celse ", L(), ' ');
  L() += 1;
  zeltOut("\n%*c{", L(), ' ');
}

void zeltIfEnd() {
  zeltOut("\n%*c}", L(), ' ');
  L() -= 3;
  if (ZeltIfBlockOn > 1) ZeltIfBlockOn--;
  popHeadTemporaries();
}

zeltsymrec* zeltForAssign(zeltsymrec* var, zeltsymrec* e) {
  var->val = copy(e->val != nullptr ? e->val : "0");
  var->type = TK_VAR_CODE;
  const ZeltAfArgrec* a = zeltCurrentArg(var->name);
  var->namexp = copy(var->name);
  if (a != nullptr && a->isptr) var->name = text(zeltFormat(" *%s", var->name));
  if (ZeltOpenBDone == 1) {
    // Temporaries cannot stand inside the parentheses of a for head.
    zeltError(
        "!! Error: a call of a module function with an expression argument is not supported in "
        "a 'for' head, near '%s=%s' in line number:%d .\n",
        var->namexp, var->val, ZeltCurLineNumber);
    ZeltAbortParse = 1;
  }
  return var;
}

static void writeLoopAssign(const zeltsymrec* a, const char* tail) {
  const char* bare = a->namexp;
  const ZeltAfArgrec* arg = zeltCurrentArg(bare);
  if (zeltIsIntName(bare)) {
    if (arg != nullptr && arg->isptr)
      zeltOut("(*%s)=%s%s", bare, a->val, tail);
    else
      zeltOut("%s=%s%s", bare, a->val, tail);
  } else if (arg != nullptr && arg->isptr) {
    zeltOut("(*%s).val=%s%s", bare, a->val, tail);
  } else {
    zeltOut("%s.val=%s%s", a->name, a->val, tail);
  }
}

void zeltForBegin() {
  zeltOut("\n%*cfor( ", L(), ' ');
  ZeltLoopDepth++;
}
void zeltForInit(zeltsymrec* a) {
  writeLoopAssign(a, " ; ");
}
// A loop head cannot hold a call of a module function with an expression
// argument: the temporaries written before the head would be computed once,
// and the condition would never see the loop change their arguments.
static void refuseHeadCall(const char* head, zeltsymrec* e) {
  if (ZeltOpenBDone != 1) return;
  zeltError(
      "!! Error: a call of a module function with an expression argument is not supported in "
      "a '%s' head, near '%s' in line number:%d .\n",
      head, condText(e), ZeltCurLineNumber);
  ZeltAbortParse = 1;
}

void zeltForCond(zeltsymrec* e) {
  zeltOut("%s; ", condText(e));
  refuseHeadCall("for", e);
}
void zeltForStep(zeltsymrec* a) {
  writeLoopAssign(a, " ");
  zeltOut(")");
  openBody();
}
void zeltForEnd() {
  closeBody();
  if (ZeltLoopDepth > 0) ZeltLoopDepth--;
}

void zeltWhileHead(zeltsymrec* e) {
  refuseHeadCall("while", e);
  pushHeadTemporaries();
  zeltOut("\n%*cwhile(%s) ", L(), ' ', condText(e));
  openBody();
  ZeltLoopDepth++;
}
void zeltWhileEnd() {
  closeBody();
  if (ZeltLoopDepth > 0) ZeltLoopDepth--;
  popHeadTemporaries();
}

void zeltSwitchHead(zeltsymrec* e) {
  pushHeadTemporaries();
  zeltOut("\n%*cswitch(%s) ", L(), ' ', condText(e));
  zeltOut("\n");
  L() += 3;
  zeltOut("%*c{", L(), ' ');
}
void zeltCaseValue(zeltsymrec* v) {
  zeltOut("\n%*ccase %s : ", L(), ' ', v->val != nullptr ? v->val : v->name);
}
void zeltCaseBody() {
  L() += 3;
}
void zeltCaseEnd() {
  L() -= 3;
}
void zeltDefaultHead() {
  zeltOut("\n%*cdefault : ", L(), ' ');
  L() += 3;
}
void zeltSwitchEnd() {
  zeltOut("\n%*c} /* end switch */", L(), ' ');
  L() -= 3;
  popHeadTemporaries();
}

void zeltBreak() {
  zeltOut("\n%*cbreak;", L(), ' ');
}

void zeltReturn(zeltsymrec* e) {
  const ZeltAnalFuncRec* F = ZeltFunclist.empty() ? nullptr : &ZeltFunclist.back();
  int ftype = F != nullptr ? F->type : 1;
  const char* v = e->val != nullptr ? e->val : "0.0";
  zeltOut("\n");
  // A variable is returned as it stands when its kind matches the function's
  // result: a DoubleRec from a real function, a plain name from an integer
  // one. Otherwise its value (and derivatives) go through vret.
  bool wholeRecord =
      e->type == TK_VAR_CODE && e->val != nullptr &&
      std::strcmp(e->val, ftype == 0 ? zeltFormat("%s.val", e->name).c_str() : e->name) == 0;
  if (wholeRecord) {
    zeltOut("%*creturn (%s); ", L(), ' ', e->name);
  } else if (ftype == 0) {
    L() += 3;
    zeltOut("%*c{", L(), ' ');
    zeltOut("\n%*cDoubleRec vret;", L(), ' ');
    zeltOut("\n%*cvret.val = %s;", L(), ' ', v);
    for (int i = 0; i < N(); ++i) {
      if (e->deriv[i] != nullptr)
        zeltOut("\n%*cvret.D_%s=%s ; ", L(), ' ', ZeltElectrArg[i], e->deriv[i]);
      else
        zeltOut("\n%*cvret.D_%s= 0.0 ; ", L(), ' ', ZeltElectrArg[i]);
    }
    zeltOut("\n%*creturn (vret ); ", L(), ' ');
    zeltOut("\n%*c}", L(), ' ');
    L() -= 3;
  } else {
    L() += 3;
    zeltOut("%*c{", L(), ' ');
    zeltOut("\n%*cint vret;", L(), ' ');
    zeltOut("\n%*cvret = %s;", L(), ' ', v);
    zeltOut("\n%*creturn (vret ); ", L(), ' ');
    zeltOut("\n%*c}", L(), ' ');
    L() -= 3;
  }
  // Temporaries of the returned expression's calls close with the return.
  if (ZeltOpenBDone == 1) zeltOut("\n%*c}", L(), ' ');
  ZeltOpenBDone = 0;
  ZeltNumArgFunc = 0;
}

zeltsymrec* zeltCallArgFirst(zeltsymrec* e) {
  e->nbarg = 1;
  bool charge = e->Qval != nullptr;
  for (int i = 0; i < N(); ++i) charge = charge || e->Qderiv[i] != nullptr;
  e->hascharge = charge;
  // A value of none is an exact zero.
  if (e->val == nullptr) e->val = "0";
  if (e->namexp == nullptr) e->namexp = copy(e->name);
  return e;
}

zeltsymrec* zeltCallArgNext(zeltsymrec* L, zeltsymrec* e) {
  zeltCallArgFirst(e);
  e->nbarg = 1;
  for (int i = 0; i < N(); ++i) {
    const char* a = L->deriv[i];
    const char* b = e->deriv[i];
    if (a != nullptr && b != nullptr)
      L->deriv[i] = text(zeltFormat("%s,%s", a, b));
    else if (a != nullptr)
      L->deriv[i] = text(zeltFormat("%s,0", a));
    else if (b != nullptr) {
      std::string zeros;
      for (int k = 0; k < L->nbarg; ++k) zeros += "0,";
      L->deriv[i] = text(zeros + b);
    }
  }
  L->val = text(zeltFormat("%s,%s", L->val, e->val));
  L->namexp = text(zeltFormat("%s,%s", L->namexp, e->namexp));
  L->hascharge = L->hascharge | e->hascharge;
  L->nbarg++;
  return L;
}

namespace {
// The C type of a value: a record with its derivatives, a double or an int.
enum class Ctype { kRec, kDouble, kInt };

Ctype formalType(const ZeltAfArgrec& a) {
  if (a.type == 1) return Ctype::kInt;
  return a.isdouble ? Ctype::kDouble : Ctype::kRec;
}

// An argument as the caller has it: its value as a double or an int (the
// type of an expression other than a number is not known here), and for a
// name its record text. A variable is an lvalue, which a formal argument of
// its own type (DoubleRec or int) takes by address as it stands.
struct ArgValue {
  enum Kind { kExpression, kDouble, kInt } kind = kExpression;
  bool record = false;  // a name whose record text needs no temporary
  bool lvalue = false;  // a DoubleRec variable (rec is its name) or an int one
  std::string value;
  std::string rec;
};

ArgValue argValue(const zeltsymrec* e) {
  ArgValue v;
  if (e->type != TK_VAR_CODE && e->type != ZELT_ADDRESS_TYPE) {
    // An expression (a number has its type): as a record, its value and
    // derivatives go through a temporary.
    if (e->type == TK_INTEG_CODE) v.kind = ArgValue::kInt;
    if (e->type == TK_FLOAT_CODE) v.kind = ArgValue::kDouble;
    v.value = e->val != nullptr ? e->val : "0";
    return v;
  }
  const char* n = e->name;
  const ZeltAfArgrec* a = zeltCurrentArg(n);
  bool pointer = a != nullptr && a->isptr;
  if (zeltSignalIndex(n) >= 0) {
    // A voltage carries its derivative: as a record it goes through a
    // temporary too.
    v.kind = ArgValue::kDouble;
    v.value = n;
  } else if (const ZeltParamRec* p = zeltFindParam(n)) {
    v.kind = p->type != 0 ? ArgValue::kInt : ArgValue::kDouble;
    v.record = true;
    v.value = n;
    v.rec = zeltFormat(p->type != 0 ? "I2Rec(%s)" : "D2Rec(%s)", n);
  } else if (zeltIsIntName(n)) {
    v.kind = ArgValue::kInt;
    v.record = v.lvalue = true;
    v.value = pointer ? zeltFormat("(*%s)", n) : n;
    v.rec = zeltFormat(pointer ? "I2Rec(*%s)" : "I2Rec(%s)", n);
  } else if (zeltIsNotrec(n)) {
    v.kind = ArgValue::kDouble;
    v.record = true;
    v.value = zeltNotrecText(n);
    v.rec = zeltFormat("D2Rec(%s)", v.value.c_str());
  } else {
    v.kind = ArgValue::kDouble;
    v.record = v.lvalue = true;
    v.rec = pointer ? zeltFormat("(*%s)", n) : n;
    v.value = v.rec + ".val";
  }
  return v;
}

bool isRecordVariable(const ArgValue& v) {
  return v.lvalue && v.kind == ArgValue::kDouble;
}

const char* typeName(Ctype t) {
  return t == Ctype::kInt ? "int" : t == Ctype::kDouble ? "double" : "DoubleRec";
}

// The value of v as a double or an int; as a record, the text of a name
// (the others need the temporary of recordTemporary).
std::string valueAs(const ArgValue& v, Ctype t) {
  if (t == Ctype::kRec) return v.rec;
  if ((t == Ctype::kInt && v.kind == ArgValue::kInt) ||
      (t == Ctype::kDouble && v.kind == ArgValue::kDouble))
    return v.value;
  return zeltFormat(t == Ctype::kInt ? "(int)(%s)" : "(double)(%s)", v.value.c_str());
}

// Opens the block of argument temporaries and declares the next one.
int declareTemporary(Ctype t) {
  if (ZeltOpenBDone == 0) zeltOut("\n%*c{", L(), ' ');
  int k = ZeltNumArgFunc;
  zeltOut("\n%*c%s _zeltarg%d;", L(), ' ', typeName(t), k);
  ZeltOpenBDone = 1;
  ZeltNumArgFunc++;
  return k;
}

// A DoubleRec temporary holding the value of e and its derivatives.
std::string recordTemporary(const zeltsymrec* e, const std::string& value) {
  int k = declareTemporary(Ctype::kRec);
  zeltOut("\n%*c_zeltarg%d.val = %s ; ", L(), ' ', k, value.c_str());
  for (int i = 0; i < N(); ++i) {
    if (e->deriv[i] != nullptr)
      zeltOut("\n%*c_zeltarg%d.D_%s = %s ; ", L(), ' ', k, ZeltElectrArg[i], e->deriv[i]);
    else
      zeltOut("\n%*c_zeltarg%d.D_%s = 0.0 ; ", L(), ' ', k, ZeltElectrArg[i]);
  }
  return zeltFormat("_zeltarg%d", k);
}

// Records in the evaluate function that every part of a module variable
// has been given a value (by a function through its address).
void markWhole(const char* name) {
  if (ZeltAnalogFuncOn != 2 || zeltCurrentArg(name) != nullptr) return;
  zeltsymrec r;
  std::vector<const char*> d(N());
  r.name = name;
  r.val = zeltText(zeltFormat("%s.val", name));
  for (int i = 0; i < N(); ++i) d[i] = zeltText(zeltFormat("%s.D_%s", name, ZeltElectrArg[i]));
  r.deriv = d.data();
  r.type = TK_VAR_CODE;
  zeltputvar(&r);
}

// The C text of argument k (from 0) of a call of the function named by
// fn, as its formal argument takes it. A formal argument taken by address
// is given the variable itself when their types agree, else a temporary
// of its own type; back holds the assignment that then gives the variable
// the value the function left there.
const char* argText(const zeltsymrec* fn, int k, zeltsymrec* e, std::string& back) {
  const ZeltAnalFuncRec* f = fn != nullptr ? findFunction(fn->name) : nullptr;
  const ZeltAfArgrec* formal = f != nullptr && k < f->FuncNbArg ? &f->FuncArg[k] : nullptr;
  ArgValue v = argValue(e);
  Ctype t = formal != nullptr ? formalType(*formal) : Ctype::kRec;
  if (formal == nullptr || !formal->isptr) {
    if (t != Ctype::kRec || v.record) return text(valueAs(v, t));
    return text(recordTemporary(e, v.value));
  }
  // By address: a variable of the formal argument's type as it stands (the
  // value field of a record for a double).
  if (isRecordVariable(v) && t == Ctype::kRec) {
    markWhole(e->name);
    return text(v.rec);
  }
  if (v.lvalue && v.kind == ArgValue::kInt && t == Ctype::kInt) return text(v.value);
  if (isRecordVariable(v) && t == Ctype::kDouble) return text(v.value);
  // Else a temporary of that type, given back to a variable afterwards.
  std::string tmp;
  if (t == Ctype::kRec) {
    tmp = recordTemporary(e, v.value);
  } else {
    tmp = zeltFormat("_zeltarg%d", declareTemporary(t));
    zeltOut("\n%*c%s = %s ; ", L(), ' ', tmp.c_str(), valueAs(v, t).c_str());
  }
  if (isRecordVariable(v)) {
    back += zeltFormat(", %s = %s(%s)", v.rec.c_str(), t == Ctype::kInt ? "I2Rec" : "D2Rec",
                       tmp.c_str());
    markWhole(e->name);
  } else if (v.lvalue) {
    back += zeltFormat(", %s = %s%s", v.value.c_str(), tmp.c_str(), t == Ctype::kRec ? ".val" : "");
  }
  return text(tmp);
}
}  // namespace

// No argument of a module function carries a charge part (a ddt in it):
// its temporary, or the record passed, gives the function the value and
// the derivatives only, and the charge would be lost. Such an argument
// counts one error and ends the parse.
static void refuseChargeArgument(const zeltsymrec* fn, const zeltsymrec* e) {
  if (!hasChargePart(e)) return;
  const char* arg = e->namexp != nullptr ? e->namexp : e->val != nullptr ? e->val : e->name;
  zeltRefuseDdtArgument(fn != nullptr ? fn->name : "", arg);
}

void zeltRefuseDdtArgument(const char* fn, const char* arg) {
  zeltError(
      "!! Error: function '%s()' can not be applied to an expression using 'ddt()' :  near "
      "'%s(%s)' in line number:%d .\n",
      fn, fn, zeltNullText(arg), ZeltCurLineNumber);
  ZeltAbortParse = 1;
}

zeltsymrec* zeltArgFirst(zeltsymrec* fn, zeltsymrec* e) {
  std::string back;
  refuseChargeArgument(fn, e);
  e->namexp = argText(fn, 0, e, back);
  e->nbarg = 1;
  e->copyback = back.empty() ? nullptr : text(back);
  if (e->val == nullptr) e->val = copy(e->name);
  return e;
}

zeltsymrec* zeltArgNext(zeltsymrec* fn, zeltsymrec* L, zeltsymrec* e) {
  std::string back;
  refuseChargeArgument(fn, e);
  const char* t = argText(fn, L->nbarg, e, back);
  L->nbarg++;
  L->val = text(zeltFormat("%s,%s", L->val, e->val != nullptr ? e->val : e->name));
  L->namexp = text(zeltFormat("%s,%s", L->namexp, t));
  if (!back.empty())
    L->copyback = text(L->copyback != nullptr ? std::string(L->copyback) + back : back);
  return L;
}

std::string zeltCallWithCopyBack(const ZeltAnalFuncRec& f, const zeltsymrec* args,
                                 std::string call) {
  if (args == nullptr || args->copyback == nullptr) return call;
  int k = declareTemporary(f.type == 1 ? Ctype::kInt : Ctype::kRec);
  return zeltFormat("(_zeltarg%d = %s%s, _zeltarg%d)", k, call.c_str(), args->copyback, k);
}

zeltsymrec* zeltCallStatement(zeltsymrec* f, zeltsymrec* A) {
  const ZeltAnalFuncRec* F = findFunction(f->name);
  if (F == nullptr) {
    zeltError("!! Error: '%s' not existing ?? :  near '%s(%s)' in line number:%d .\n", f->name,
              f->name, zeltNullText(A->val), ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return f;
  }
  if (F->FuncNbArg != A->nbarg) {
    zeltError("!! Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line number:%d .\n",
              f->name, A->nbarg, F->FuncNbArg, f->name, zeltNullText(A->val), ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return f;
  }
  std::string C = zeltCallWithCopyBack(*F, A, zeltCallText(f->name, "%s( ", A, *F));
  for (int i = 0; i < N(); ++i) f->deriv[i] = f->Qderiv[i] = nullptr;
  f->val = text(C);
  f->type = TK_ANALFUNC_CODE;
  return f;
}
