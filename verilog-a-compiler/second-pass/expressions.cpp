// Expressions: every expression carries the C text of its value, one
// derivative text per electrical signal (none is an exact zero) and its
// charge part (what stands under ddt) with the charge's derivative texts.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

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

// The operand records of one rule, and their texts taken before it. The
// rule may grow an operand's text in place into the result's (a long sum or
// a deep nest then costs time in proportion to its texts, not to their
// square) when no field of the operands holds that text any more: the rule
// first detaches the field it replaces. Afterwards the texts that the result
// does not hold are given back, and a result whose value or derivative text
// grew past the bound is refused.
class Operands {
 public:
  Operands(zeltsymrec* a, zeltsymrec* b = nullptr) : a_(a), b_(b) {
    texts_.reserve(2 * (3 + 2 * static_cast<std::size_t>(N())));
    forEachText(a, [this](const char* t) { texts_.push_back(t); });
    forEachText(b, [this](const char* t) { texts_.push_back(t); });
  }

  // True when no field of the operands holds t, so that t may be grown.
  bool unheld(const char* t) const { return t != nullptr && !holds(a_, t) && !holds(b_, t); }

  // front + t + back, growing t in place when the operands no longer hold it.
  const char* wrap(const char* t, std::string_view front, std::string_view back) const {
    if (unheld(t)) return zeltExtendText(t, front, back);
    std::string joined;
    joined.reserve(front.size() + zeltTextLength(t) + back.size());
    joined.append(front).append(t).append(back);
    return text(std::move(joined));
  }

  // front + t + back with t parenthesised when needed.
  const char* wrapParen(const char* t, std::string_view front, std::string_view back) const {
    if (!zeltNeedParenth(t)) return wrap(t, front, back);
    std::string opened(front), closed(")");
    opened += '(';
    closed += back;
    return wrap(t, opened, closed);
  }

  // The format (whose only directives are "%s") filled with args, growing
  // args[grow] in place when the operands no longer hold it.
  const char* fill(std::string_view format, std::initializer_list<const char*> args,
                   std::size_t grow) const {
    std::string front, back;
    std::size_t pos = 0;
    std::size_t k = 0;
    for (const char* arg : args) {
      const std::size_t at = format.find("%s", pos);
      (k <= grow ? front : back).append(format.substr(pos, at - pos));
      if (k != grow) (k < grow ? front : back).append(arg);
      pos = at + 2;
      ++k;
    }
    back.append(format.substr(pos));
    return wrap(args.begin()[grow], front, back);
  }

  // Two texts joined by sep, growing the longer one that may be grown.
  const char* join(const char* x, std::string_view sep, const char* y) const {
    const bool growX = unheld(x);
    const bool growY = unheld(y);
    if (growY && (!growX || zeltTextLength(y) > zeltTextLength(x))) {
      const char* r = wrap(y, std::string(x) + std::string(sep), {});
      if (growX) zeltReleaseText(x);
      return r;
    }
    const char* r = wrap(x, {}, std::string(sep) + y);
    if (growY) zeltReleaseText(y);
    return r;
  }

  // Gives back the operands' texts that the result does not hold.
  zeltsymrec* release(zeltsymrec* result) const {
    for (const char* t : texts_)
      if (!holds(result, t)) zeltReleaseText(t);
    return result;
  }

  // release, then the bound on the result's texts.
  zeltsymrec* settle(zeltsymrec* result) const {
    release(result);
    bool past = false;
    forEachText(result,
                [&past](const char* t) { past = past || zeltTextLength(t) > kZeltMaxExprText; });
    if (past) {
      zeltError(
          "!! Error : in line number:%d : the value or a derivative of this expression grows "
          "past %zu characters: split it with intermediate variables ??\n",
          ZeltCurLineNumber, kZeltMaxExprText);
      ZeltAbortParse = 1;
    }
    return result;
  }

 private:
  // Calls use(t) for every text of r that is not none.
  template <typename Use>
  static void forEachText(const zeltsymrec* r, Use use) {
    if (r == nullptr) return;
    auto put = [&use](const char* t) {
      if (t != nullptr) use(t);
    };
    put(r->val);
    put(r->Qval);
    put(r->namexp);
    for (int i = 0; i < ZeltElectrNbArg; ++i) {
      if (r->deriv != nullptr) put(r->deriv[i]);
      if (r->Qderiv != nullptr) put(r->Qderiv[i]);
    }
  }
  static bool holds(const zeltsymrec* r, const char* t) {
    if (r == nullptr) return false;
    if (r->val == t || r->Qval == t || r->namexp == t) return true;
    for (int i = 0; i < ZeltElectrNbArg; ++i)
      if ((r->deriv != nullptr && r->deriv[i] == t) || (r->Qderiv != nullptr && r->Qderiv[i] == t))
        return true;
    return false;
  }

  zeltsymrec* a_;
  zeltsymrec* b_;
  std::vector<const char*> texts_;
};

// Takes a field's text out of its record, so that the rule may grow it.
const char* detach(const char*& field) {
  const char* t = field;
  field = nullptr;
  return t;
}

// Sum of two texts (a detached from the result's field). A text of none
// is an exact zero: the other text is the sum as it stands.
const char* sumText(const Operands& ops, const char* a, const char* b, bool fold) {
  if (a == nullptr && b == nullptr) return nullptr;
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  if (fold && zeltIsNumberText(a) && zeltIsNumberText(b)) return text(zeltFold(a, b, false));
  if (fold && (b[0] == '-' || b[0] == '+')) return ops.wrap(a, {}, b);
  return ops.wrap(a, {}, std::string("+") + b);
}

// Difference of two derivative or charge-derivative texts (a detached from
// the result's field).
const char* diffDeriv(const Operands& ops, const char* a, const char* b) {
  if (a == nullptr && b == nullptr) return nullptr;
  if (b == nullptr) return a;
  if (a == nullptr) return text(zeltNegateText(b));
  if (zeltIsNumberText(a) && zeltIsNumberText(b)) return text(zeltFold(a, b, true));
  if (b[0] == '-') {
    if (singleTerm(b + 1)) return ops.wrap(a, {}, std::string("+") + (b + 1));
    return ops.wrap(a, {}, std::string("-(") + b + ")");
  }
  if (b[0] == '+') {
    const char* r = b + 1;
    return ops.wrap(a, {}, zeltNeedParenth(r) ? zeltFormat("-(%s)", r) : zeltFormat("-%s", r));
  }
  return ops.wrap(a, {}, zeltNeedParenth(b) ? zeltFormat("-(%s)", b) : zeltFormat("-%s", b));
}

bool refuse(const char* format, const char* a, const char* b) {
  zeltError(format, ZeltCurLineNumber, zeltNullText(a), zeltNullText(b));
  ZeltAbortParse = 1;
  return false;
}

const ZeltAnalFuncRec* currentFunction() {
  return ZeltFunclist.empty() ? nullptr : &ZeltFunclist.back();
}

}  // namespace

// The call text of a module function: the name, then each argument, passed
// by address where the formal argument says so.
std::string zeltCallText(const char* name, const char* head, const zeltsymrec* args,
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

bool zeltIsNumberText(const char* t) {
  return t != nullptr && (zeltIsInteg(t) != 0 || zeltIsFloat(t) != 0);
}

// The sum or difference of two number texts, printed with the 15
// significant digits a double carries: six (%g) would round a derivative
// such as 1.23456789 + 1 to 2.23457, and the Jacobian and the small-signal
// results of the device with it, or drop a term of 1e-12 beside 1.
std::string zeltFold(const char* a, const char* b, bool subtract) {
  double x = std::atof(a), y = std::atof(b);
  return zeltFormat("%.15g", subtract ? x - y : x + y);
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
    // In the evaluate function the fields that no earlier assignment gave a
    // text are known to be zero and are left out; inside a loop body the
    // statements below run again, so every field is read there.
    bool eval = ZeltAnalogFuncOn == 2 && ZeltLoopDepth == 0;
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
  // A condition whose value is none is an exact zero, as in a comparison;
  // its name (a variable's, "ddx", "ddt") is no C value.
  const char* K = c->val != nullptr ? c->val : "0";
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
  const Operands ops(f, L);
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
    zeltRefuseDdtArgument(f->name, L->namexp);
    return f;
  }
  // The argument's texts grow into the call's: F(u,u') for each derivative
  // u', then f(u).
  const std::string head = zeltUpper(f->name) + "PRIM(" + zeltNullText(L->val) + ",";
  for (int i = 0; i < N(); ++i) {
    const char* d = detach(L->deriv[i]);
    f->deriv[i] = d == nullptr ? nullptr : ops.wrap(d, head, ")");
    f->Qderiv[i] = nullptr;
  }
  const std::string call = std::string(f->name) + "(";
  f->val = ops.wrap(zeltNullText(detach(L->val)), call, ")");
  f->namexp = ops.wrap(zeltNullText(detach(L->namexp)), call, ")");
  f->Qval = nullptr;
  f->type = TK_FNCT_CODE;
  return ops.settle(f);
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
  std::string C = zeltCallWithCopyBack(*f, A, zeltCallText(g->name, "%s(", A, *f));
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
  g->intcall = f->type == 1 ? 1 : 0;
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
  const Operands ops(a, b);
  for (int i = 0; i < N(); ++i) {
    a->deriv[i] = sumText(ops, detach(a->deriv[i]), b->deriv[i], true);
    if (ZeltDdtFound == 1) a->Qderiv[i] = sumText(ops, detach(a->Qderiv[i]), b->Qderiv[i], true);
  }
  a->val = sumText(ops, detach(a->val), b->val, false);
  if (ZeltDdtFound == 1) a->Qval = sumText(ops, detach(a->Qval), b->Qval, false);
  a->namexp = sumText(ops, detach(a->namexp), b->namexp, false);
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return ops.settle(a);
}

zeltsymrec* zeltExprDiff(zeltsymrec* a, zeltsymrec* b) {
  const Operands ops(a, b);
  for (int i = 0; i < N(); ++i) {
    a->deriv[i] = diffDeriv(ops, detach(a->deriv[i]), b->deriv[i]);
    if (ZeltDdtFound == 1) a->Qderiv[i] = diffDeriv(ops, detach(a->Qderiv[i]), b->Qderiv[i]);
  }
  auto diffValue = [&ops](const char* x, const char* y) -> const char* {
    if (x == nullptr && y == nullptr) return nullptr;
    if (y == nullptr) return x;
    if (x == nullptr)
      return text(zeltNeedParenth(y) ? zeltFormat("-(%s)", y) : zeltFormat("-%s", y));
    return ops.wrap(x, {}, zeltNeedParenth(y) ? zeltFormat("-(%s)", y) : zeltFormat("-%s", y));
  };
  a->val = diffValue(detach(a->val), b->val);
  if (ZeltDdtFound == 1) {
    const char* q = detach(a->Qval);
    if (q == nullptr && b->Qval != nullptr)
      a->Qval = text(zeltNegateText(b->Qval));
    else
      a->Qval = diffValue(q, b->Qval);
  }
  const char* x = detach(a->namexp);
  if (x != nullptr || b->namexp != nullptr) {
    if (b->namexp == nullptr)
      a->namexp = x;
    else if (x == nullptr)
      a->namexp = text(zeltFormat("-%s", b->namexp));
    else
      a->namexp = ops.wrap(x, {}, std::string("-") + b->namexp);
  }
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return ops.settle(a);
}

zeltsymrec* zeltExprProduct(zeltsymrec* a, zeltsymrec* b) {
  const Operands ops(a, b);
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
  auto term = [&ops](const char* value, const char* fac, const char* d) -> const char* {
    if (value == nullptr) return nullptr;
    if (isUnit(d)) return value;
    return ops.wrapParen(d, std::string(fac) + "*", {});
  };
  for (int i = 0; i < N(); ++i) {
    const char* da = detach(a->deriv[i]);
    const char* db = detach(b->deriv[i]);
    const char* t1 = db != nullptr ? term(a->val, fa, db) : nullptr;
    const char* t2 = da != nullptr ? term(b->val, fb, da) : nullptr;
    if (t1 != nullptr && t2 != nullptr)
      a->deriv[i] = ops.join(t1, "+", t2);
    else
      a->deriv[i] = t1 != nullptr ? t1 : t2;
    if (ZeltDdtFound == 1) {
      const char* qa = detach(a->Qderiv[i]);
      const char* qb = detach(b->Qderiv[i]);
      if (qa != nullptr)
        a->Qderiv[i] = fb == nullptr ? nullptr : ops.wrapParen(qa, {}, std::string("*") + fb);
      else if (qb != nullptr)
        a->Qderiv[i] = fa == nullptr ? nullptr : ops.wrapParen(qb, {}, std::string("*") + fa);
    }
  }
  if (ZeltDdtFound == 1) {
    const char* qa = detach(a->Qval);
    if (qa != nullptr)
      a->Qval = fb == nullptr ? nullptr : ops.wrapParen(qa, {}, std::string("*") + fb);
    else if (b->Qval != nullptr)
      a->Qval = fa == nullptr ? nullptr : ops.wrapParen(detach(b->Qval), std::string(fa) + "*", {});
  }
  if (fa == nullptr || fb == nullptr) {
    a->val = nullptr;
  } else {
    // A parenthesised factor is a text of this rule alone: it grows into
    // the product.
    a->val = ops.wrap(fa, {}, std::string("*") + fb);
    if (ops.unheld(fb)) zeltReleaseText(fb);
  }
  if (a->namexp != nullptr && b->namexp != nullptr) {
    bool sa = isVar(a) || zeltIsNumberText(a->namexp);
    bool sb = isVar(b) || zeltIsNumberText(b->namexp);
    std::string back = sa ? "*" : ")*";
    if (!sb) back += '(';
    back += b->namexp;
    back += sb ? ")" : "))";
    a->namexp = ops.wrap(detach(a->namexp), sa ? "(" : "((", back);
  } else {
    a->namexp = nullptr;
  }
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return ops.settle(a);
}

zeltsymrec* zeltExprQuotient(zeltsymrec* a, zeltsymrec* b) {
  const Operands ops(a, b);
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
    detach(a->deriv[i]);
    detach(b->deriv[i]);
    const char* r = nullptr;
    if (da != nullptr && db != nullptr && A != nullptr) {
      const char* fmt = bv   ? "(((%s*(%s))-((%s)*%s))/(%s*%s))"
                        : av ? "((((%s)*%s)-(%s*(%s)))/((%s)*(%s)))"
                             : "((((%s)*(%s))-((%s)*(%s)))/((%s)*(%s)))";
      r = ops.fill(fmt, {B, da, A, db, B, B}, zeltTextLength(da) >= zeltTextLength(db) ? 1 : 3);
    } else if (da != nullptr) {
      if (isUnit(B))
        r = da;
      else if (zeltIsNumberText(da))
        r = text(zeltFormat(bv ? "(%s/%s)" : "(%s/(%s))", da, B));
      else
        r = ops.fill(bv ? "((%s)/%s)" : "((%s)/(%s))", {da, B}, 0);
    } else if (db != nullptr && A != nullptr) {
      const char* fmt = bv   ? "(-((%s)*%s)/(%s*%s))"
                        : av ? "(-(%s*(%s))/((%s)*(%s)))"
                             : "(-((%s)*(%s))/((%s)*(%s)))";
      r = ops.fill(fmt, {A, db, B, B}, 1);
    }
    a->deriv[i] = r;
    if (ZeltDdtFound == 1) {
      if (a->Qderiv[i] != nullptr) {
        if (B == nullptr) {
          refuse(nullDivide, A, B);
          return a;
        }
        a->Qderiv[i] = ops.fill("((%s)/(%s))", {detach(a->Qderiv[i]), B}, 0);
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
    if (a->Qval != nullptr) a->Qval = ops.fill("((%s)/(%s))", {detach(a->Qval), B}, 0);
  }
  if (B == nullptr) {
    refuse(nullDivide, A, B);
    return a;
  }
  if (A != nullptr) {
    bool sa = av || zeltIsNumberText(A);
    bool sb = bv || zeltIsNumberText(B);
    std::string fmt = std::string(sa ? "(%s/" : "((%s)/") + (sb ? "%s)" : "(%s))");
    a->val = ops.fill(fmt, {detach(a->val), B}, 0);
  }
  if (a->namexp != nullptr || b->namexp != nullptr) {
    const char* x = orZero(detach(a->namexp));
    const char* y = orZero(b->namexp);
    bool sa = av || zeltIsNumberText(x);
    bool sb = bv || zeltIsNumberText(y);
    std::string fmt = std::string(sa ? "(%s/" : "((%s)/") + (sb ? "%s)" : "(%s))");
    a->namexp = ops.fill(fmt, {x, y}, 0);
  }
  a->useddx = a->useddx | b->useddx;
  a->useddt = a->useddt | b->useddt;
  a->type = TK_NEW_EXEC_CODE;
  return ops.settle(a);
}

zeltsymrec* zeltExprNeg(zeltsymrec* a) {
  const Operands ops(a);
  auto neg = [&ops](const char*& field) {
    if (field != nullptr) field = ops.wrap(detach(field), "-(", ")");
  };
  for (int i = 0; i < N(); ++i) {
    neg(a->deriv[i]);
    if (ZeltDdtFound == 1) neg(a->Qderiv[i]);
  }
  if (ZeltDdtFound == 1) neg(a->Qval);
  neg(a->val);
  neg(a->namexp);
  a->type = TK_NEW_EXEC_CODE;
  return ops.release(a);
}

// True when the record stands for its own name alone, perhaps in
// parentheses: the operand of an address form that is a variable.
static bool namesItself(const zeltsymrec* a) {
  if (a->name == nullptr || a->namexp == nullptr) return false;
  const unsigned char first = static_cast<unsigned char>(a->name[0]);
  if (!std::isalpha(first) && first != '_') return false;
  std::string t = a->namexp;
  while (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
  return t == a->name;
}

zeltsymrec* zeltExprPtr(zeltsymrec* a, int type) {
  // The first pass hands every by-address argument over as "&(...)": of a
  // variable it is that variable; of any other expression it stands for the
  // expression's value, which the call passes through a temporary.
  if (type == ZELT_ADDRESS_TYPE && !namesItself(a)) return a;
  a->type = type;
  return a;
}

zeltsymrec* zeltExprParen(zeltsymrec* a) {
  const Operands ops(a);
  auto par = [&ops](const char*& field) {
    if (field != nullptr) field = ops.wrapParen(detach(field), {}, {});
  };
  for (int i = 0; i < N(); ++i) {
    par(a->deriv[i]);
    if (ZeltDdtFound == 1) par(a->Qderiv[i]);
  }
  par(a->val);
  if (ZeltDdtFound == 1) par(a->Qval);
  if (a->namexp != nullptr) a->namexp = ops.wrap(detach(a->namexp), "(", ")");
  a->type = TK_NEW_EXEC_CODE;
  return ops.release(a);
}
