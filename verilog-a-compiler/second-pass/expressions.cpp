// Expressions: every expression carries the C text of its value, one
// derivative text per electrical signal (none is an exact zero) and its
// charge part (what stands under ddt) with the charge's derivative texts.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zelt4th.h"

int ZeltDdtFound = 0;

namespace {
int N() {
  return ZeltElectrNbArg;
}
const char* copy(const char* t) {
  return t != nullptr ? zeltText(t) : nullptr;
}
const char* text(std::string s) {
  return zeltTakeText(std::move(s));
}
const char* orZero(const char* t) {
  return t != nullptr ? t : "0";
}

std::string paren(const char* t) {
  return zeltNeedParenth(t) ? zeltFormat("(%s)", t) : std::string(t);
}
bool isUnit(const char* t) {
  return t != nullptr &&
         (std::strcmp(t, "1") == 0 || std::strcmp(t, "1.") == 0 || std::strcmp(t, "1.0") == 0);
}
bool isVar(const zeltsymrec* x) {
  return x->type == TK_VAR_CODE;
}

bool hasCharge(const zeltsymrec* x) {
  if (x->Qval != nullptr) return true;
  for (int i = 0; i < N(); ++i)
    if (x->Qderiv[i] != nullptr) return true;
  return false;
}

void clearSlots(zeltsymrec* r) {
  for (int i = 0; i < N(); ++i) r->deriv[i] = r->Qderiv[i] = nullptr;
}

// Factor text: a variable's value text as it stands, else parenthesised when
// needed; none stays none.
const char* factor(const zeltsymrec* x) {
  if (x->val == nullptr) return nullptr;
  return isVar(x) ? x->val : text(paren(x->val));
}

// A text that holds a single term after its leading sign: dropping the sign
// negates it. Anything with an operator at the outer level is not.
bool singleTerm(const char* r) {
  if (zeltIsNumberText(r)) return true;
  int depth = 0;
  for (const char* p = r; *p != '\0'; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')') --depth;
    if (depth == 0 && std::strchr("+-<>=!&|?:", *p) != nullptr) return false;
  }
  return true;
}

const char* sumText(const char* a, const char* b, bool fold) {
  if (a == nullptr && b == nullptr) return nullptr;
  if (a == nullptr) return copy(b);
  if (b == nullptr) return copy(a);
  if (fold && zeltIsNumberText(a) && zeltIsNumberText(b)) return text(zeltFold(a, b, false));
  std::string joined(a);
  if (!(fold && (b[0] == '-' || b[0] == '+'))) joined += '+';
  joined += b;
  return text(joined);
}

// Difference of two derivative or charge-derivative texts.
const char* diffDeriv(const char* a, const char* b) {
  if (a == nullptr && b == nullptr) return nullptr;
  if (b == nullptr) return copy(a);
  if (a == nullptr) return text(zeltNegateText(b));
  if (zeltIsNumberText(a) && zeltIsNumberText(b)) return text(zeltFold(a, b, true));
  if (b[0] == '-') {
    if (singleTerm(b + 1)) return text(zeltFormat("%s+%s", a, b + 1));
    return text(zeltFormat("%s-(%s)", a, b));
  }
  if (b[0] == '+') {
    const char* r = b + 1;
    return text(zeltNeedParenth(r) ? zeltFormat("%s-(%s)", a, r) : zeltFormat("%s-%s", a, r));
  }
  return text(zeltNeedParenth(b) ? zeltFormat("%s-(%s)", a, b) : zeltFormat("%s-%s", a, b));
}

bool refuse(const char* format, const char* a, const char* b) {
  zeltError(format, ZeltCurLineNumber, zeltNullText(a), zeltNullText(b));
  ZeltAbortParse = 1;
  return false;
}

// The texts of an operation's operands, taken before it: afterwards those
// the result does not hold are given back (intermediate texts of long sums
// and deep nests would otherwise pile up), and a result whose value or
// derivative text grew past the bound is refused.
class Operands {
 public:
  Operands(const zeltsymrec* a, const zeltsymrec* b = nullptr) {
    add(a, texts_);
    add(b, texts_);
  }
  zeltsymrec* settle(zeltsymrec* result) const {
    std::vector<const char*> keep;
    add(result, keep);
    std::sort(keep.begin(), keep.end());
    for (const char* t : texts_)
      if (t != nullptr && !std::binary_search(keep.begin(), keep.end(), t)) zeltReleaseText(t);
    for (const char* t : keep) {
      if (t == nullptr || std::strlen(t) <= kZeltMaxExprText) continue;
      zeltError(
          "!! Error : in line number:%d : the value or a derivative of this expression grows "
          "past %zu characters: split it with intermediate variables ??\n",
          ZeltCurLineNumber, kZeltMaxExprText);
      ZeltAbortParse = 1;
      break;
    }
    return result;
  }

 private:
  static void add(const zeltsymrec* r, std::vector<const char*>& out) {
    if (r == nullptr) return;
    out.push_back(r->val);
    out.push_back(r->Qval);
    out.push_back(r->namexp);
    for (int i = 0; i < ZeltElectrNbArg; ++i) {
      if (r->deriv != nullptr) out.push_back(r->deriv[i]);
      if (r->Qderiv != nullptr) out.push_back(r->Qderiv[i]);
    }
  }
  std::vector<const char*> texts_;
};

const ZeltAnalFuncRec* currentFunction() {
  return ZeltFunclist.empty() ? nullptr : &ZeltFunclist.back();
}

// The call text of a module function: the name, then each argument, passed
// by address where the formal argument says so.
std::string callText(const char* name, const char* head, const zeltsymrec* args,
                     const ZeltAnalFuncRec& f) {
  std::string out = zeltFormat(head, name);
  std::vector<std::string> pieces;
  std::string piece;
  int depth = 0;
  for (const char* p = args->namexp != nullptr ? args->namexp : ""; *p != '\0'; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')') --depth;
    if (*p == ',' && depth == 0) {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += *p;
    }
  }
  pieces.push_back(piece);
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (static_cast<int>(k) + 1 > f.FuncNbArg)
      zeltInternalError(
          "!! Internal Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line "
          "number:%d .\n",
          name, static_cast<int>(k) + 1, f.FuncNbArg, name, zeltNullText(args->namexp),
          ZeltCurLineNumber);
    bool ptr = f.FuncArg[k].isptr;
    bool last = k + 1 == pieces.size();
    out += zeltFormat(ptr ? (last ? " &(%s))" : " &(%s),") : (last ? " %s)" : " %s,"),
                      pieces[k].c_str());
  }
  return out;
}
}  // namespace

bool zeltIsNumberText(const char* t) {
  return t != nullptr && (zeltIsInteg(t) != 0 || zeltIsFloat(t) != 0);
}

std::string zeltFold(const char* a, const char* b, bool subtract) {
  double x = std::atof(a), y = std::atof(b);
  return zeltFormat("%g", subtract ? x - y : x + y);
}

std::string zeltNegateText(const char* t) {
  if (t[0] == '+') {
    const char* r = t + 1;
    return zeltNeedParenth(r) ? zeltFormat("-(%s)", r) : zeltFormat("-%s", r);
  }
  if (t[0] == '-') {
    // Dropping the sign negates one term only: a text of several terms is
    // negated as a whole.
    if (singleTerm(t + 1)) return std::string(t + 1);
    return zeltFormat("-(%s)", t);
  }
  return zeltNeedParenth(t) ? zeltFormat("-(%s)", t) : zeltFormat("-%s", t);
}

const ZeltAfArgrec* zeltCurrentArg(const char* name) {
  if (ZeltAnalogFuncOn == 0 || name == nullptr) return nullptr;
  const ZeltAnalFuncRec* f = currentFunction();
  if (f == nullptr) return nullptr;
  for (const auto& a : f->FuncArg)
    if (std::strcmp(a.name, name) == 0) return &a;
  return nullptr;
}

// Names whose value is a plain int of C: the module's integer variables and
// genvars, and the integer locals and integer arguments of the function.
bool zeltIsIntName(const char* name) {
  if (name == nullptr) return false;
  if (zeltInList(ZeltModIntArg, name) || zeltInList(ZeltModGenvArg, name)) return true;
  if (ZeltAnalogFuncOn == 0) return false;
  const ZeltAnalFuncRec* f = currentFunction();
  if (f == nullptr) return false;
  if (zeltInList(f->LocIntArg, name)) return true;
  const ZeltAfArgrec* a = zeltCurrentArg(name);
  return a != nullptr && a->type == 1;
}

const char* zeltStrobeName(const char* n) {
  if (zeltSignalIndex(n) >= 0 || zeltIsParam(n)) return n;
  const ZeltAfArgrec* arg = zeltCurrentArg(n);
  if (zeltIsNotrec(n)) return zeltNotrecText(n);
  if (zeltIsIntName(n)) return arg != nullptr && arg->isptr ? text(zeltFormat("(*%s)", n)) : n;
  if (arg != nullptr) return text(zeltFormat(arg->isptr ? "%s->val" : "%s.val", n));
  const ZeltAnalFuncRec* f = ZeltAnalogFuncOn != 0 ? currentFunction() : nullptr;
  if (zeltInList(ZeltTopRealArg, n) || (f != nullptr && zeltInList(f->LocRealArg, n)))
    return text(zeltFormat("%s.val", n));
  return n;
}

zeltsymrec* zeltExprLiteral(zeltsymrec* tok, int type) {
  tok->val = copy(tok->name);
  tok->Qval = nullptr;
  clearSlots(tok);
  tok->type = type;
  tok->useddx = tok->useddt = 0;
  return tok;
}

zeltsymrec* zeltExprVar(zeltsymrec* tok) {
  const char* n = tok->name;
  const ZeltAfArgrec* arg = zeltCurrentArg(n);
  bool byAddress = arg != nullptr && arg->isptr;
  int sig = zeltSignalIndex(n);
  bool param = zeltIsParam(n);
  bool plain = zeltIsIntName(n) || zeltIsNotrec(n);
  tok->Qval = nullptr;
  clearSlots(tok);
  if (byAddress) {
    if (param || sig >= 0)
      zeltInternalError("!! Internal Error : Invalid usage of  Model Parameters:%s in line %d ??\n",
                        n, ZeltCurLineNumber);
    if (plain) {
      tok->val = arg->type == 1 ? text(zeltFormat("(*%s)", n)) : copy(n);
    } else {
      tok->val = text(zeltFormat("%s->val", n));
      if (ZeltDdtFound == 1)
        zeltInternalError(
            "!! Internal Error : Invalid ZeltDdtFound != 0 , when Var is pointer , at "
            "LineNumber:%d ??\n",
            ZeltCurLineNumber);
      for (int i = 0; i < N(); ++i)
        tok->deriv[i] = text(zeltFormat("%s->D_%s", n, ZeltElectrArg[i]));
    }
  } else if (param) {
    tok->val = copy(n);
  } else if (sig >= 0) {
    tok->val = copy(n);
    tok->deriv[sig] = "1.0";
  } else if (plain) {
    tok->val = copy(zeltNotrecText(n));
  } else {
    bool eval = ZeltAnalogFuncOn == 2;
    zeltvarrec* r = eval ? zeltgetvar(n) : nullptr;
    tok->val =
        (eval && r != nullptr && r->val == nullptr) ? nullptr : text(zeltFormat("%s.val", n));
    bool charge = ZeltDdtFound == 1 && zeltInList(ZeltVarQderArg, n);
    if (charge && (!eval || (r != nullptr && r->Qval != nullptr)))
      tok->Qval = text(zeltFormat("%s.Qval", n));
    for (int i = 0; i < N(); ++i) {
      const char* s = ZeltElectrArg[i];
      if (!eval || (r != nullptr && r->deriv[i] != nullptr))
        tok->deriv[i] = text(zeltFormat("%s.D_%s", n, s));
      if (charge && (!eval || (r != nullptr && r->Qderiv[i] != nullptr)))
        tok->Qderiv[i] = text(zeltFormat("%s.QD_%s", n, s));
    }
  }
  zeltvarddrec* dd = zeltgetvardd(n);
  tok->useddx = dd != nullptr ? dd->useddx : 0;
  tok->useddt = dd != nullptr ? dd->useddt : 0;
  tok->type = TK_VAR_CODE;
  zeltDebug(" Debug : var '%s' val='%s' line %d\n", n, zeltNullText(tok->val), ZeltCurLineNumber);
  return tok;
}

zeltsymrec* zeltExprIncDec(zeltsymrec* tok, int type) {
  const ZeltAfArgrec* arg = zeltCurrentArg(tok->name);
  bool byAddress = arg != nullptr && arg->isptr;
  clearSlots(tok);
  const char* op = type == TK_DECREMENT_CODE ? "--" : "++";
  tok->val =
      text(byAddress ? zeltFormat(" *(%s%s)", tok->name, op) : zeltFormat("%s%s", tok->name, op));
  tok->type = type;
  zeltDebug(" Debug : %s '%s'\n", op, tok->val);
  return tok;
}

zeltsymrec* zeltExprDdx(zeltsymrec* tok, zeltsymrec* a, zeltsymrec* var) {
  const char* n = var->name;
  zeltvarddrec* dd = isVar(a) ? zeltgetvardd(a->name) : nullptr;
  if (dd != nullptr && dd->useddx)
    zeltError(
        "!! Error: this expression:'%s' was already depending of the operator ddx(), near "
        "'ddx(%s,%s)' in line number:%d  .\n",
        a->name, a->name, n, ZeltCurLineNumber);
  else if (a->useddx)
    zeltError(
        "!! Error: this expression:'%s' was already depending of the operator ddx(), near "
        "'ddx(%s...,%s)' in line number:%d  .\n",
        a->name, a->name, n, ZeltCurLineNumber);
  int s = -1;
  for (int i = 0; i < N(); ++i)
    if (std::strcmp(ZeltElectrArg[i], n) == 0) s = i;
  if (s < 0)
    zeltError(
        "!! Error: '%s' should be an Electrical Var(node) , near 'ddx(%s,%s)' in line number:%d "
        ".\n",
        n, a->val != nullptr ? a->val : a->name, n, ZeltCurLineNumber);
  clearSlots(tok);
  tok->val = s >= 0 ? copy(a->deriv[s]) : nullptr;
  tok->Qval = nullptr;
  tok->useddx = 1;
  tok->useddt = a->useddt;
  tok->type = TK_NEW_EXEC_CODE;
  tok->namexp = tok->val != nullptr ? copy(tok->val) : "0";
  zeltDebug(" Debug : ddx(%s,%s) = '%s'\n", zeltNullText(a->val), n, zeltNullText(tok->val));
  return tok;
}

zeltsymrec* zeltExprCond(zeltsymrec* c, zeltsymrec* a, zeltsymrec* b) {
  const char* K = c->val != nullptr ? c->val : c->name;
  zeltDebug(" Debug : cond '%s' line %d\n", K, ZeltCurLineNumber);
  auto pick = [K](const char* x, const char* y) -> const char* {
    if (x == nullptr && y == nullptr) return nullptr;
    return text(zeltFormat("(%s?%s:%s)", K, orZero(x), orZero(y)));
  };
  std::vector<const char*> d(N()), q(N());
  for (int i = 0; i < N(); ++i) {
    d[i] = pick(a->deriv[i], b->deriv[i]);
    q[i] = ZeltDdtFound == 1 ? pick(a->Qderiv[i], b->Qderiv[i]) : nullptr;
  }
  const char* val = pick(a->val, b->val);
  const char* qval = ZeltDdtFound == 1 ? pick(a->Qval, b->Qval) : nullptr;
  const char* nx =
      text(zeltFormat("(%s?%s:%s)", orZero(c->namexp), orZero(a->namexp), orZero(b->namexp)));
  for (int i = 0; i < N(); ++i) {
    c->deriv[i] = d[i];
    c->Qderiv[i] = q[i];
  }
  c->val = val;
  c->Qval = qval;
  c->namexp = nx;
  c->useddx = c->useddx | a->useddx | b->useddx;
  c->useddt = c->useddt | a->useddt | b->useddt;
  c->type = TK_NEW_EXEC_CODE;
  return c;
}

zeltsymrec* zeltExprBranch(zeltsymrec* tok, zeltsymrec* nodes, bool voltage) {
  tok->val = text(zeltFormat(voltage ? "V(%s)" : "I(%s)", nodes->val));
  tok->namexp = tok->val;
  tok->useddx = nodes->useddx;
  tok->useddt = nodes->useddt;
  tok->type = voltage ? TK_V_CODE : TK_I_CODE;
  return tok;
}

zeltsymrec* zeltExprBuiltin(zeltsymrec* f, zeltsymrec* L) {
  const Operands before(f, L);
  zeltDebug(" Debug : call %s(%s) line %d\n", f->name, zeltNullText(L->val), ZeltCurLineNumber);
  const szeltinit* row = zeltFindArithFnct(f->name);
  if (row == nullptr || L->nbarg != row->nbarg1) {
    zeltError(
        "!! Error: '%s' Invalid Function arg number:%d (not %d):  near '%s(%s)' in line "
        "number:%d .\n",
        f->name, L->nbarg, row != nullptr ? row->nbarg1 : 0, f->name, L->name, ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return f;
  }
  if (std::strcmp(f->name, "idt") == 0) {
    zeltError(
        "!! Error: 'idt()' function not yet implemented !! use 'ddt()' function instead ?? :  "
        "near '%s(%s)' in line number:%d .\n",
        f->name, zeltNullText(L->val), ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return f;
  }
  if (std::strcmp(f->name, "ddt") == 0) {
    if (ZeltAnalogFuncOn == 1) {
      zeltError(
          "!! Error: you should not use 'ddt()' in Analog Function?? :  near '%s(%s)' in line "
          "number:%d .\n",
          f->name, zeltNullText(L->val), ZeltCurLineNumber);
      ZeltAbortParse = 1;
      return f;
    }
    zeltvarddrec* dd = isVar(L) ? zeltgetvardd(L->name) : nullptr;
    if (dd != nullptr && dd->useddt)
      zeltError(
          "!! Error: this expression:'%s' was already depending of the operator ddt(), near "
          "'ddt(%s)' in line number:%d  .\n",
          L->name, L->name, ZeltCurLineNumber);
    else if (L->useddt)
      zeltError(
          "!! Error: this expression:'%s' was already depending of the operator ddt(), near "
          "'ddt(%s...)' in line number:%d  .\n",
          L->name, L->name, ZeltCurLineNumber);
    ZeltDdtFound = 1;
    for (int i = 0; i < N(); ++i) {
      f->Qderiv[i] = copy(L->deriv[i]);
      f->deriv[i] = nullptr;
    }
    f->Qval = copy(L->val);
    f->val = nullptr;
    f->namexp = text(zeltFormat("ddt(%s)", zeltNullText(L->namexp)));
    f->useddt = 1;
    f->type = TK_FNCT_CODE;
    return f;
  }
  // A charge part cannot pass through another function: its value would be
  // dropped silently.
  if (L->hascharge) {
    zeltError(
        "!! Error: function '%s()' can not be applied to an expression using 'ddt()' :  near "
        "'%s(%s)' in line number:%d .\n",
        f->name, f->name, zeltNullText(L->namexp), ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return f;
  }
  std::string F = zeltUpper(f->name) + "PRIM";
  for (int i = 0; i < N(); ++i) {
    f->deriv[i] = L->deriv[i] == nullptr
                      ? nullptr
                      : text(zeltFormat("%s(%s,%s)", F.c_str(), L->val, L->deriv[i]));
    f->Qderiv[i] = nullptr;
  }
  f->val = text(zeltFormat("%s(%s)", f->name, L->val));
  f->namexp = text(zeltFormat("%s(%s)", f->name, zeltNullText(L->namexp)));
  f->Qval = nullptr;
  f->type = TK_FNCT_CODE;
  return before.settle(f);
}

zeltsymrec* zeltExprModuleCall(zeltsymrec* g, zeltsymrec* A) {
  zeltDebug(" Debug : call %s(%s) line %d\n", g->name, zeltNullText(A->val), ZeltCurLineNumber);
  const ZeltAnalFuncRec* f = nullptr;
  for (const auto& r : ZeltFunclist)
    if (std::strcmp(r.name, g->name) == 0) {
      f = &r;
      break;
    }
  if (f == nullptr) {
    zeltError("!! Error: '%s' not existing ?? :  near '%s(%s)' in line number:%d .\n", g->name,
              g->name, zeltNullText(A->val), ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return g;
  }
  if (A->nbarg != f->FuncNbArg) {
    zeltError("!! Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line number:%d .\n",
              g->name, A->nbarg, f->FuncNbArg, g->name, zeltNullText(A->val), ZeltCurLineNumber);
    ZeltAbortParse = 1;
    return g;
  }
  std::string C = callText(g->name, "%s(", A, *f);
  for (int i = 0; i < N(); ++i) {
    // An integer function returns a plain int: no fields, no derivatives.
    g->deriv[i] =
        f->type == 1 ? nullptr : text(zeltFormat("(%s).D_%s", C.c_str(), ZeltElectrArg[i]));
    g->Qderiv[i] = nullptr;
  }
  g->val = text(f->type == 1 ? C : zeltFormat("(%s).val", C.c_str()));
  g->namexp = text(C);
  g->Qval = nullptr;
  g->useddx = g->useddt = 0;
  g->type = TK_ANALFUNC_CODE;
  return g;
}

zeltsymrec* zeltExprCompare(zeltsymrec* a, zeltsymrec* b, const char* op) {
  zeltDebug(
      "DEbug :***  exp   '%s'   LineNumber:%d     $1:%d:'%s''%s' type:%d(Var:%d)  $3:%d:'%s' "
      "'%s' type:%d(Var:%d)  \n",
      op, ZeltCurLineNumber, 1, a->name, zeltNullText(a->val), a->type, TK_VAR_CODE, 3, b->name,
      zeltNullText(b->val), b->type, TK_VAR_CODE);
  a->val = text(zeltFormat("%s %s %s", orZero(a->val), op, orZero(b->val)));
  a->namexp = text(zeltFormat("%s %s %s", orZero(a->namexp), op, orZero(b->namexp)));
  // A truth value is piecewise constant: it has no derivative and no charge.
  clearSlots(a);
  a->Qval = nullptr;
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return a;
}

zeltsymrec* zeltExprSum(zeltsymrec* a, zeltsymrec* b) {
  const Operands before(a, b);
  for (int i = 0; i < N(); ++i) {
    a->deriv[i] = sumText(a->deriv[i], b->deriv[i], true);
    if (ZeltDdtFound == 1) a->Qderiv[i] = sumText(a->Qderiv[i], b->Qderiv[i], true);
  }
  a->val = sumText(a->val, b->val, false);
  if (ZeltDdtFound == 1) a->Qval = sumText(a->Qval, b->Qval, false);
  a->namexp = sumText(a->namexp, b->namexp, false);
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return before.settle(a);
}

zeltsymrec* zeltExprDiff(zeltsymrec* a, zeltsymrec* b) {
  const Operands before(a, b);
  for (int i = 0; i < N(); ++i) {
    a->deriv[i] = diffDeriv(a->deriv[i], b->deriv[i]);
    if (ZeltDdtFound == 1) a->Qderiv[i] = diffDeriv(a->Qderiv[i], b->Qderiv[i]);
  }
  auto diffValue = [](const char* x, const char* y) -> const char* {
    if (x == nullptr && y == nullptr) return nullptr;
    if (y == nullptr) return copy(x);
    if (x == nullptr)
      return text(zeltNeedParenth(y) ? zeltFormat("-(%s)", y) : zeltFormat("-%s", y));
    return text(zeltNeedParenth(y) ? zeltFormat("%s-(%s)", x, y) : zeltFormat("%s-%s", x, y));
  };
  a->val = diffValue(a->val, b->val);
  if (ZeltDdtFound == 1) {
    if (a->Qval == nullptr && b->Qval != nullptr)
      a->Qval = text(zeltNegateText(b->Qval));
    else
      a->Qval = diffValue(a->Qval, b->Qval);
  }
  if (a->namexp != nullptr || b->namexp != nullptr) {
    if (b->namexp == nullptr)
      a->namexp = copy(a->namexp);
    else if (a->namexp == nullptr)
      a->namexp = text(zeltFormat("-%s", b->namexp));
    else
      a->namexp = text(zeltFormat("%s-%s", a->namexp, b->namexp));
  }
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return before.settle(a);
}

zeltsymrec* zeltExprProduct(zeltsymrec* a, zeltsymrec* b) {
  const Operands before(a, b);
  if (ZeltDdtFound == 1 && hasCharge(a) && hasCharge(b)) {
    refuse(
        "!! Error : in line number:%d : Mult operator on 2 expressions that both use 'ddt': "
        "(%s)*(%s).\n",
        a->val, b->val);
    return a;
  }
  const char* fa = factor(a);
  const char* fb = factor(b);
  // value * d, where d is the other operand's derivative; a unit d drops.
  auto term = [](const char* value, const char* fac, const char* d) -> const char* {
    if (value == nullptr) return nullptr;
    if (isUnit(d)) return value;
    return text(zeltFormat("%s*%s", fac, paren(d).c_str()));
  };
  for (int i = 0; i < N(); ++i) {
    const char* da = a->deriv[i];
    const char* db = b->deriv[i];
    const char* t1 = db != nullptr ? term(a->val, fa, db) : nullptr;
    const char* t2 = da != nullptr ? term(b->val, fb, da) : nullptr;
    if (t1 != nullptr && t2 != nullptr)
      a->deriv[i] = text(zeltFormat("%s+%s", t1, t2));
    else
      a->deriv[i] = t1 != nullptr ? t1 : t2;
    if (ZeltDdtFound == 1) {
      const char* qa = a->Qderiv[i];
      const char* qb = b->Qderiv[i];
      if (qa != nullptr)
        a->Qderiv[i] = fb == nullptr ? nullptr : text(zeltFormat("%s*%s", paren(qa).c_str(), fb));
      else if (qb != nullptr)
        a->Qderiv[i] = fa == nullptr ? nullptr : text(zeltFormat("%s*%s", paren(qb).c_str(), fa));
      else
        a->Qderiv[i] = nullptr;
    }
  }
  if (ZeltDdtFound == 1) {
    if (a->Qval != nullptr)
      a->Qval = fb == nullptr ? nullptr : text(zeltFormat("%s*%s", paren(a->Qval).c_str(), fb));
    else if (b->Qval != nullptr)
      a->Qval = fa == nullptr ? nullptr : text(zeltFormat("%s*%s", fa, paren(b->Qval).c_str()));
  }
  a->val = (fa == nullptr || fb == nullptr) ? nullptr : text(zeltFormat("%s*%s", fa, fb));
  if (a->namexp != nullptr && b->namexp != nullptr) {
    bool sa = isVar(a) || zeltIsNumberText(a->namexp);
    bool sb = isVar(b) || zeltIsNumberText(b->namexp);
    a->namexp = text(zeltFormat(sa ? "(%s*" : "((%s)*", a->namexp) +
                     zeltFormat(sb ? "%s)" : "(%s))", b->namexp));
  } else {
    a->namexp = nullptr;
  }
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return before.settle(a);
}

zeltsymrec* zeltExprQuotient(zeltsymrec* a, zeltsymrec* b) {
  const Operands before(a, b);
  static const char* nullDivide =
      "!! Error : in line number:%d : Invalid expression that use 'ddt': Null in divide : "
      "(%s)/(%s).\n";
  static const char* onDenominator =
      "!! Error : in line number:%d : Invalid expression that use 'ddt' on denominator : "
      "(%s)/(%s).\n";
  if (ZeltDdtFound == 1 && hasCharge(a) && hasCharge(b)) {
    refuse(
        "!! Error : in line number:%d : Divide operator on 2 exp that both use 'ddt': (%s)/(%s).\n",
        a->val, b->val);
    return a;
  }
  const char* B = b->val;
  const char* A = a->val;
  bool bv = isVar(b);
  bool av = isVar(a);
  for (int i = 0; i < N(); ++i) {
    const char* da = a->deriv[i];
    const char* db = b->deriv[i];
    if (B == nullptr && (da != nullptr || (db != nullptr && A != nullptr))) {
      // Division by an exact zero (a value of none) is refused.
      refuse(nullDivide, A, B);
      return a;
    }
    const char* r = nullptr;
    if (da != nullptr && db != nullptr && A != nullptr) {
      const char* fmt = bv   ? "(((%s*(%s))-((%s)*%s))/(%s*%s))"
                        : av ? "((((%s)*%s)-(%s*(%s)))/((%s)*(%s)))"
                             : "((((%s)*(%s))-((%s)*(%s)))/((%s)*(%s)))";
      r = text(zeltFormat(fmt, B, da, A, db, B, B));
    } else if (da != nullptr) {
      if (isUnit(B))
        r = copy(da);
      else if (zeltIsNumberText(da))
        r = text(zeltFormat(bv ? "(%s/%s)" : "(%s/(%s))", da, B));
      else
        r = text(zeltFormat(bv ? "((%s)/%s)" : "((%s)/(%s))", da, B));
    } else if (db != nullptr && A != nullptr) {
      const char* fmt = bv   ? "(-((%s)*%s)/(%s*%s))"
                        : av ? "(-(%s*(%s))/((%s)*(%s)))"
                             : "(-((%s)*(%s))/((%s)*(%s)))";
      r = text(zeltFormat(fmt, A, db, B, B));
    }
    a->deriv[i] = r;
    if (ZeltDdtFound == 1) {
      if (a->Qderiv[i] != nullptr) {
        if (B == nullptr) {
          refuse(nullDivide, A, B);
          return a;
        }
        a->Qderiv[i] = text(zeltFormat("((%s)/(%s))", a->Qderiv[i], B));
      } else if (b->Qderiv[i] != nullptr) {
        refuse(onDenominator, A, B);
        return a;
      }
    }
  }
  auto debugLines = [&](const char* tag) {
    std::printf("Debug :%s: $1->val ='%s' (%d)\n", tag, zeltNullText(A), a->type);
    std::printf("Debug :%s: $3->val ='%s' (%d)\n", tag, zeltNullText(B), b->type);
    std::printf("Debug :%s: $1->Qval ='%s' (%d)\n", tag, zeltNullText(a->Qval), a->type);
    std::printf("Debug :%s: $3->Qval ='%s' (%d)\n", tag, zeltNullText(b->Qval), b->type);
    std::fflush(stdout);
  };
  if (ZeltDdtFound == 1) {
    if (B == nullptr) {
      debugLines("C");
      refuse(nullDivide, A, B);
      return a;
    }
    if (b->Qval != nullptr) {
      debugLines("D");
      refuse(onDenominator, A, B);
      return a;
    }
    a->Qval = a->Qval != nullptr ? text(zeltFormat("((%s)/(%s))", a->Qval, B)) : nullptr;
  }
  if (B == nullptr) {
    refuse(nullDivide, A, B);
    return a;
  }
  if (A != nullptr) {
    bool sa = av || zeltIsNumberText(A);
    bool sb = bv || zeltIsNumberText(B);
    a->val = text(zeltFormat(sa ? "(%s/" : "((%s)/", A) + zeltFormat(sb ? "%s)" : "(%s))", B));
  }
  if (a->namexp != nullptr || b->namexp != nullptr) {
    const char* x = orZero(a->namexp);
    const char* y = orZero(b->namexp);
    bool sa = av || zeltIsNumberText(x);
    bool sb = bv || zeltIsNumberText(y);
    a->namexp = text(zeltFormat(sa ? "(%s/" : "((%s)/", x) + zeltFormat(sb ? "%s)" : "(%s))", y));
  }
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return before.settle(a);
}

zeltsymrec* zeltExprNeg(zeltsymrec* a) {
  auto neg = [](const char* t) -> const char* {
    return t == nullptr ? nullptr : text(zeltFormat("-(%s)", t));
  };
  for (int i = 0; i < N(); ++i) {
    a->deriv[i] = neg(a->deriv[i]);
    if (ZeltDdtFound == 1) a->Qderiv[i] = neg(a->Qderiv[i]);
  }
  if (ZeltDdtFound == 1) a->Qval = neg(a->Qval);
  a->val = neg(a->val);
  a->namexp = neg(a->namexp);
  a->type = TK_NEW_EXEC_CODE;
  return a;
}

zeltsymrec* zeltExprPtr(zeltsymrec* a, int type) {
  a->type = type;
  return a;
}

zeltsymrec* zeltExprParen(zeltsymrec* a) {
  auto par = [](const char* t) -> const char* { return t == nullptr ? nullptr : text(paren(t)); };
  for (int i = 0; i < N(); ++i) {
    a->deriv[i] = par(a->deriv[i]);
    if (ZeltDdtFound == 1) a->Qderiv[i] = par(a->Qderiv[i]);
  }
  a->val = par(a->val);
  if (ZeltDdtFound == 1) a->Qval = par(a->Qval);
  if (a->namexp != nullptr) a->namexp = text(zeltFormat("(%s)", a->namexp));
  a->type = TK_NEW_EXEC_CODE;
  return a;
}
