// Grammar actions of the earlier first pass: statement sequences and local
// declarations, simple statements and blocks, conditionals, loops and case,
// calls and macro uses, assignments and contributions, and expressions.
#include <cstring>

#include "earlier_actions.h"
#include "earlier_parser.hpp"

namespace {

// The line number put into the messages and trace lines of this file. It is read at the moment of
// the call, so a message names the line the scanner has reached, which can lie past the start of
// the construct.
int L() {
  return ZeltCurLineNumber;
}

// Null-tolerant comparison: a null on either side gives false, and so do two nulls. The lookups
// below rely on this, since a record without a name then matches no table entry.
bool same(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The function being defined is the last entry of ZeltFunclist, so this is meaningful only while
// its definition is open. After that, the same call still returns the last function defined, which
// is why callers test ZeltAnalogFuncOn first.
ZeltAnalFuncRec* currentFunction() {
  return ZeltFunclist.empty() ? nullptr : &ZeltFunclist.back();
}

// The first formal argument of that name of the function being defined.
ZeltAfArgrec* formalArgument(const char* name) {
  // Outside a function definition there are no formal arguments, even though the list still holds
  // the finished functions. Without this test a module variable that shares its name with an
  // argument of the last function would be taken for that argument.
  if (ZeltAnalogFuncOn == 0) return nullptr;
  ZeltAnalFuncRec* f = currentFunction();
  if (f == nullptr) return nullptr;
  // The result points into the list itself, not at a copy: actLocalReal and actLocalInteger change
  // the argument's type through it.
  for (auto& a : f->FuncArg)
    if (same(a.name, name)) return &a;
  return nullptr;
}

// True for output and inout arguments, for which actDirection sets isptr to 1. Such a name is a
// pointer in the written C, so reads and assignments of it need a star.
bool byAddress(const char* name) {
  const ZeltAfArgrec* a = formalArgument(name);
  return a != nullptr && a->isptr == 1;
}

// Whether `name`, not a by-address formal argument, is the name of the
// analog function being defined: there it stands for the variable that
// holds the function's result.
bool isOwnFunctionName(const char* name) {
  // An argument passed by address takes precedence over the function's own name, so it keeps its
  // pointer treatment and is not replaced by the result variable.
  const ZeltAnalFuncRec* f = ZeltAnalogFuncOn == 1 ? currentFunction() : nullptr;
  return f != nullptr && same(name, f->name) && !byAddress(name);
}

// The name under which `name` is written: the result variable for the
// function's own name.
const char* writtenName(const char* name) {
  // In the body of a function f, an assignment to f is thus written to kZeltFuncResult, while any
  // other name passes through unchanged. The returned pointer is either that constant or the
  // caller's own string; nothing is allocated.
  return isOwnFunctionName(name) ? kZeltFuncResult : name;
}

// Returns the first macro of that name, or null. With two entries of one name the earlier one
// decides the argument count that the macro actions check against.
const ZeltAnalMacRec* findMacro(const char* name) {
  for (const auto& m : ZeltMaclist)
    if (same(m.name, name)) return &m;
  return nullptr;
}

// Searches all functions defined so far, the one being defined included, and returns the first
// match. currentFunction, by contrast, takes the last entry without looking at its name.
const ZeltAnalFuncRec* findFunction(const char* name) {
  for (const auto& f : ZeltFunclist)
    if (same(f.name, name)) return &f;
  return nullptr;
}

// The head of an analog function is written at the first statement of
// its body that needs it.
void pendingHead() {
  // Each action that writes the start of a statement calls this before its own text.
  // zeltWritePendingHead clears ZeltAnalogFuncStart, so only the first of these calls writes a
  // head and the later ones do nothing.
  if (ZeltAnalogFuncOn != 0 && ZeltAnalogFuncStart != 0) zeltWritePendingHead();
}

// Pairs with zeltDebugNoFlush: a caller that has written trace lines that way pushes them out
// here. A null DebugFile is accepted.
void flushDebug() {
  if (DebugFile != nullptr) std::fflush(DebugFile);
}

}  // namespace

// Writes the function as an old-style C definition: return type, name, bare argument names, then
// their declarations, the opening brace, the locals and the result variable. A real function f
// with input x and output y, both real, starts as "DoubleRec", "f( x, y )" and "DoubleRec   x,
// *y;". This has to wait for the first statement, because the declarations before it are what fill
// the argument and local lists.
void zeltWritePendingHead() {
  ZeltAnalFuncRec* f = currentFunction();
  if (f == nullptr) return;
  const int level = ZeltPrintLevel;
  zeltOut("\n%s\n%s(", f->type == 0 ? "DoubleRec" : "int", S(f->name));
  const size_t n = f->FuncArg.size();
  if (n == 0) {
    // The head lists the arguments up to the last one: a function needs one.
    zeltError("!! Error: Analog Function:'%s' without argument in line number:%d .\n", S(f->name),
              L());
    zeltOut(" )\n");
  }
  // The order of this name list is the calling order, the order in which the direction
  // declarations recorded the arguments. A comma follows each name but the last, which closes the
  // parenthesis instead.
  for (size_t i = 0; i < n; ++i) zeltOut(i + 1 < n ? " %s," : " %s )\n", f->FuncArg[i].name);
  // One pass per type, reals (0) first and integers (1) second, with at most one declaration line
  // each. Regrouping by type does no harm, since in this style of definition the name list alone
  // fixes the argument order.
  for (unsigned type = 0; type <= 1; ++type) {
    bool first = true;
    for (const auto& a : f->FuncArg) {
      if (a.type != type) continue;
      // The first argument of a type opens the line with the type name, the later ones follow
      // after a comma. The star belongs to the single name in C, so it is decided again for each
      // argument.
      if (first)
        zeltOut(type == 0 ? (a.isptr ? "DoubleRec  *%s" : "DoubleRec   %s")
                          : (a.isptr ? "int  *%s" : "int   %s"),
                a.name);
      else
        zeltOut(a.isptr ? ", *%s" : ", %s", a.name);
      first = false;
    }
    // A type without arguments has written nothing, so it must not leave a lone semicolon between
    // the head and the brace.
    if (!first) zeltOut(";\n");
  }
  zeltOutIndent("{ ");
  // The locals and the body stand three levels inside the brace. The raised level is left in force
  // on return, so the statement that triggered the head is indented with it.
  ZeltPrintLevel = level + 3;
  for (size_t i = 0; i < f->LocRealArg.size(); ++i) {
    if (i == 0) {
      zeltOut("\n");
      zeltOutIndent("DoubleRec   %s", f->LocRealArg[i]);
    } else {
      zeltOut(", %s", f->LocRealArg[i]);
    }
  }
  // The loop leaves its declaration open after the last name, so the semicolon is written here,
  // and only when there was at least one name. The integer list below works the same way.
  if (!f->LocRealArg.empty()) zeltOutIndent(";");
  for (size_t i = 0; i < f->LocIntArg.size(); ++i) {
    if (i == 0) {
      zeltOut("\n");
      zeltOutIndent("int   %s", f->LocIntArg[i]);
    } else {
      zeltOut(", %s", f->LocIntArg[i]);
    }
  }
  if (!f->LocIntArg.empty()) zeltOutIndent(";");
  // The variable that holds the result, 0 until the body assigns the
  // function's name.
  zeltOut("\n");
  zeltOutIndent("%s%s ;", f->type == 0 ? "DoubleRec   " : "int   ", kZeltFuncResult);
  zeltOut("\n");
  zeltOutIndent("%s=0 ; ", kZeltFuncResult);
  // From here on pendingHead does nothing for this function. headWritten records the same fact in
  // the function's own entry, where it outlasts the definition.
  ZeltAnalogFuncStart = 0;
  f->headWritten = true;
}

// ---------------------------------------------------------------------------
// Statement sequences and local declarations.

// Inside a define body the comment's line break is escaped like every
// other line of the body, which would otherwise end there.
void actStatementComment() {
  zeltDebug("Debug:*** COMMENT   LineNumber:%d  '%s'  \n", L(), yytext);
  zeltStatementBreak();
  // The text is taken from the third character on, past the two-character opener of the Verilog
  // comment, and is wrapped in C comment signs. zeltCommentText keeps a closing sign inside the
  // text from ending the new comment early.
  zeltOut("/* %s */", zeltCommentText(yytext + 2).c_str());
}

namespace {
// Every keyword other than the input and output tokens is reported as "inout", so callers must
// pass one of the three direction tokens.
const char* directionWord(int keyword) {
  return keyword == TK_INPUT ? "input" : keyword == TK_OUTPUT ? "output" : "inout";
}

// Reports a declaration that stands where it is not allowed. By then the caller has already
// written the declaration as a comment; it returns right after this call, so no argument or local
// is recorded.
void misplaced(const char* word) {
  zeltError(
      "!! Error found in line number:%d : '%s' declare  should be outside of Analog block ?? .\n",
      L(), word);
}
}  // namespace

void actDirectionStart(int keyword) {
  zeltDebug(keyword == TK_INPUT    ? "Debug:***  START   INPUT   declare   LineNumber:%d  \n"
            : keyword == TK_OUTPUT ? "Debug:***  START   OUTPUT  declare   LineNumber:%d  \n"
                                   : "Debug:***  START   INOUT  declare   LineNumber:%d  \n",
            L());
  ZeltPrintLevel = 1;
}

// The comment line of a declaration (direction, real, integer, genvar)
// breaks its line as a statement does: inside a define body the break is
// escaped, so the body goes on past the declaration.
void actDirection(R list, int keyword) {
  zeltDebug("Debug:***  END   %s  declare   LineNumber:%d   NbArg:%d    $3:%d '%s','%s' type:%d \n",
            keyword == TK_INPUT    ? "INPUT"
            : keyword == TK_OUTPUT ? "OUTPUT"
                                   : "INOUT",
            L(), list->nbarg, ID(list), S(list->name), S(list->val), list->type);
  if (keyword == TK_INPUT) ZeltPrintLevel = 1;
  zeltOut("/* %s %s */", directionWord(keyword), S(list->val));
  zeltStatementBreak();
  // Only functions take direction declarations here. ZeltAnalogFuncOn being 1 has to mean that
  // ZeltFunclist already holds an entry for the function, because the code below writes straight
  // into that entry.
  if (ZeltAnalogFuncOn != 1) {
    misplaced(directionWord(keyword));
    return;
  }
  ZeltAnalFuncRec* f = currentFunction();
  // Arguments are appended in declaration order, and that order becomes both the order of the
  // written head and the one by which actAnalogCall matches arguments. "input a; output b;" gives
  // a by value first and b by address second.
  for (const auto& name : zeltSplitList(list->val)) {
    ZeltAfArgrec a;
    a.name = zeltText(name);
    a.isptr = keyword == TK_INPUT ? 0 : 1;
    // An argument counts as real until a later declaration says otherwise. After "input n; integer
    // n;" actLocalInteger finds n through formalArgument and sets its type to 1.
    a.type = 0;
    f->FuncArg.push_back(a);
  }
}

void actLocalReal(R list) {
  zeltDebug(
      "Debug:***  START   REAL   declare (2)  LineNumber:%d   NbArg:%d    $2:%d '%s','%s' type:%d "
      "\n",
      L(), list->nbarg, ID(list), S(list->name), S(list->val), list->type);
  zeltStatementBreak();
  zeltOut("/* real %s */", S(list->val));
  // A real declaration is accepted in a function or inside a named begin block, which
  // actNamedBegin counts in ZeltBeginBlockOn. An unnamed block does not raise that count, so
  // outside functions a declaration there is refused.
  if (ZeltAnalogFuncOn != 1 && ZeltBeginBlockOn == 0) {
    misplaced("real");
    return;
  }
  if (ZeltAnalogFuncOn == 1) {
    ZeltPrintLevel = 1;
    ZeltAnalFuncRec* f = currentFunction();
    const auto names = zeltSplitList(list->val);
    for (size_t i = 0; i < names.size(); ++i) {
      zeltDebug(
          i + 1 < names.size()
              ? "Debug:***  START   REAL   declare : loop 1:   LineNumber:%d   $2:'%s','%s'   "
                "pbuf:'%s'  NbAnalogFunc:%d  \n"
              : "Debug:***  START   REAL   declare : loop 2:   LineNumber:%d   $2:'%s','%s'   "
                "pbuf:'%s'  NbAnalogFunc:%d  \n",
          L(), S(list->name), S(list->val), names[i].c_str(),
          static_cast<int>(ZeltFunclist.size()));
      // A name that is already a formal argument only gets its type set; listing it as a local as
      // well would declare it twice in C. The other names are only collected here, and
      // zeltWritePendingHead writes them when it opens the body.
      ZeltAfArgrec* a = formalArgument(names[i].c_str());
      if (a != nullptr)
        a->type = 0;
      else
        f->LocRealArg.push_back(zeltText(names[i]));
    }
    return;
  }
  zeltDebugNoFlush(
      "Debug:***  START   REAL   declare : LineNumber:%d   $2:'%s','%s'   pbuf:'%s'  "
      "NbAnalogFunc:%d  \n",
      L(), S(list->name), S(list->val), "", static_cast<int>(ZeltFunclist.size()));
  zeltStatementBreak();
  // Outside a function there is no delayed head, so the declaration goes out where it stands,
  // inside the brace that actNamedBegin has written. The comma-separated list is already valid C:
  // "a,b" becomes "DoubleRec a,b ;".
  zeltOutIndent("DoubleRec %s ;", S(list->val));
}

// The integer counterpart of actLocalReal. In a function it marks a formal argument as type 1 or
// adds a local to LocIntArg; in a named block it writes an "int" declaration in place.
void actLocalInteger(R list) {
  zeltDebug(
      "Debug:***  START   INTEGER   declare   LineNumber:%d   NbArg:%d    $2:%d '%s','%s' type:%d "
      "\n",
      L(), list->nbarg, ID(list), S(list->name), S(list->val), list->type);
  ZeltPrintLevel = 1;
  zeltOut("/* integer %s */", S(list->val));
  zeltStatementBreak();
  if (ZeltAnalogFuncOn != 1 && ZeltBeginBlockOn == 0) {
    misplaced("integer");
    return;
  }
  if (ZeltAnalogFuncOn == 1) {
    ZeltAnalFuncRec* f = currentFunction();
    for (const auto& name : zeltSplitList(list->val)) {
      ZeltAfArgrec* a = formalArgument(name.c_str());
      if (a != nullptr)
        a->type = 1;
      else
        f->LocIntArg.push_back(zeltText(name));
    }
    return;
  }
  zeltDebugNoFlush(
      "Debug:***  START INTEG:2     declare : LineNumber:%d   $2:'%s','%s'   pbuf:'%s'  "
      "NbAnalogFunc:%d  \n",
      L(), S(list->name), S(list->val), "", static_cast<int>(ZeltFunclist.size()));
  zeltStatementBreak();
  zeltOutIndent("int       %s ;", S(list->val));
}

void actLocalGenvar(R list) {
  zeltDebug(
      "Debug:***  START   GENERIC INTEGER   declare   LineNumber:%d   NbArg:%d    $2:%d '%s','%s' "
      "type:%d \n",
      L(), list->nbarg, ID(list), S(list->name), S(list->val), list->type);
  ZeltPrintLevel = 1;
  zeltOut("/* genvar %s */", S(list->val));
  zeltStatementBreak();
  // Stricter than real and integer: a named begin block is not enough, only a function may declare
  // a genvar here. The names become plain int locals, with no lookup among the formal arguments.
  if (ZeltAnalogFuncOn != 1) {
    misplaced("genvar");
    return;
  }
  ZeltAnalFuncRec* f = currentFunction();
  for (const auto& name : zeltSplitList(list->val)) f->LocIntArg.push_back(zeltText(name));
}

// ---------------------------------------------------------------------------
// Simple statements and blocks.

void actSimpleStatement(R r) {
  zeltDebug(
      "Debug:*** NEW_EXEC (linexp):  START   LineNumber:%d   n:%s  v:%s type:%d(V:%d,F:%d, "
      "AF:%d)  \n",
      L(), S(r->name), S(r->val), r->type, TK_VAR, TK_FNCT, TK_ANALFUNC);
  zeltLineMarker();
  pendingHead();
  zeltStatementBreak();
  switch (r->type) {
    case TK_VAR:
      // An assignment to the function's own name sets its result, which
      // the function returns at its end.
      zeltOutIndent("%s=%s ; ", S(writtenName(r->name)), S(r->val));
      break;
    case TK_FNCT:
      zeltOutIndent("%s; ", S(r->val));
      // In Verilog a strobe ends its output line by itself, which printf does not do, so a printf
      // of a line break is added as a second statement.
      if (same(r->name, "strobe")) {
        zeltStatementBreak();
        zeltOutIndent("printf(\"\\n\");");
      }
      break;
    case TK_ANALFUNC:
      // TK_ANALFUNC covers macro uses as well as function calls. A known macro is written without
      // a semicolon, so its expansion has to be complete as a statement; a function call gets one.
      zeltOutIndent(findMacro(r->name) != nullptr ? "%s " : "%s; ", S(r->val));
      break;
    default:
      zeltOutIndent("%s; ", S(r->val));
      break;
  }
}

void actNamedBegin() {
  zeltDebug("Debug:***  START  BEGIN  END  LineNumber:%d  \n", L());
  pendingHead();
  // A count rather than a flag, because named blocks nest. While it is above 0, actLocalReal and
  // actLocalInteger accept declarations outside functions. actNamedEnd takes the step back, so the
  // two must stay paired.
  ++ZeltBeginBlockOn;
  zeltStatementBreak();
  zeltOutIndent("{ /* Begin */ ");
}

void actNamedEnd(R blockName) {
  zeltDebug("Debug:***  STOP BEGIN  END :LEV 0: nlinexps  LineNumber:%d   $3:%d  '%s'='%s'  \n",
            L(), ID(blockName), blockName ? S(blockName->name) : "(null)",
            blockName ? S(blockName->val) : "(null)");
  zeltStatementBreak();
  --ZeltBeginBlockOn;
  zeltOutIndent("} /* End of Begin */");
}

// An unnamed block writes the same brace as a named one but leaves ZeltBeginBlockOn alone, so it
// does not open a place for declarations.
void actBegin() {
  zeltDebug("Debug:***  START  BEGIN  END  LineNumber:%d  \n", L());
  pendingHead();
  zeltStatementBreak();
  zeltOutIndent("{ /* Begin */");
}

void actEnd(R body) {
  zeltDebug("Debug:***  STOP BEGIN  END :LEV 0: nlinexps  LineNumber:%d   $3:%d  '%s'='%s'  \n",
            L(), ID(body), body ? S(body->name) : "(null)", body ? S(body->val) : "(null)");
  zeltStatementBreak();
  zeltOutIndent("} /* End of Begin */ ");
}

// ---------------------------------------------------------------------------
// Conditionals, loops and case.

namespace {
// Shared trace line for the control actions. The format must take an int, two strings and an int
// in that order: line number, name, value, type. Since it arrives as a variable, a mismatch is not
// tied to a literal at the printing call. A null record is printed as "(null)" with type 0.
void debugNVT(const char* format, R r) {
  zeltDebug(format, L(), r ? S(r->name) : "(null)", r ? S(r->val) : "(null)", r ? r->type : 0);
}

// Case statements nested deeper than the store are refused; the depth
// beyond it is only counted so that the closes stay paired.
int gCaseOverflow = 0;

// The text of the innermost open case expression, which sits at the top of the ZeltCaseExp stack.
// The label actions compare against it.
const char* caseExpression() {
  return ZeltNbCaseExp > 0 ? S(ZeltCaseExp[ZeltNbCaseExp - 1]) : "";
}
}  // namespace

// Writes only the opening of the statement. The output is a stream: the branch is written by its
// own actions while the parser works through it, so this has to run before the branch is parsed.
// The level raised here is taken back in actIfEnd.
void actIfCond(R cond) {
  debugNVT("Debug:***  START   IF (EXP) exp ;    LineNumber:%d  $2:'%s':'%s,type:%d  \n", cond);
  pendingHead();
  zeltLineMarker();
  zeltStatementBreak();
  zeltOutIndent("if (%s) ", S(cond->val));
  ZeltPrintLevel += 3;
}

void actElse(R thenPart) {
  debugNVT("Debug:***  ELSE   IF (exp) exp ELSE exp;   LineNumber:%d  $1:'%s':'%s,type:%d   \n",
           thenPart);
  zeltStatementBreak();
  // The else stands one level to the left of the branches and the level is then restored. With the
  // if at level 4 the branches are at 7 and the else at 6, and actIfEnd returns to 4.
  ZeltPrintLevel -= 1;
  zeltOutIndent("else ");
  ZeltPrintLevel += 1;
}

void actIfRestElse(R elsePart) {
  debugNVT("Debug:***  STOP   IF (exp) exp ELSE exp;   LineNumber:%d    $4:'%s':'%s',t:%d \n",
           elsePart);
}

void actIfRest(R thenPart) {
  debugNVT("Debug:***  STOP   IF (EXP) exp ;    LineNumber:%d  $1:'%s':'%s,type:%d  \n", thenPart);
}

void actIfEnd() {
  zeltDebug("Debug:***  PROCESSING   IF (EXP) exp ..... ;    LineNumber:%d  \n", L());
  ZeltPrintLevel -= 3;
}

// Opens the for head, which the following actions complete in order: actForInit, actForCond,
// actForStep. For i from 0 to 2 the pieces join to "for( i=0 ; i<3; i=i+1 )". No line break is
// written between them, and actForEnd takes the level back after the body.
void actForStart() {
  zeltDebug("Debug:***  START   FOR   for (exp; exp ; exp) exp ;  LineNumber:%d  \n", L());
  pendingHead();
  zeltLineMarker();
  zeltStatementBreak();
  zeltOutIndent("for( ");
  ZeltPrintLevel += 3;
}

// Prepares an assignment of a for head and writes nothing itself; actForInit or actForStep puts it
// out. It differs from actAssign in leaving the target's name without a star.
void actForAssign(R target, R value) {
  zeltDebug(
      "*** forlinexp   START  TK_VAR '=' LineNumber:%d  $$:%d  $1:%d:%s,%s type:%d(Var:%d)  "
      "$3:%d:%s,%s type:%d(Var:%d)  \n",
      L(), ID(target), ID(target), S(target->name), S(target->val), target->type, TK_VAR, ID(value),
      S(value->name), S(value->val), value->type, TK_VAR);
  // The loop variable stays a plain name even where it is a by-address
  // formal argument: the second pass takes nothing else in a for head and
  // dereferences such an argument itself.
  target->val = zeltText(value->val);
  target->type = TK_VAR;
}

void actForInit(R init) {
  debugNVT("Debug:***  PROCESSING FOR (exp 1) LineNumber:%d   $3:'%s':'%s,type:%d   \n", init);
  // The function's own name is replaced by the result variable here too, so a loop that counts in
  // the function's name works on the same variable as the statements of its body.
  zeltOut("%s=%s ; ", S(writtenName(init->name)), S(init->val));
}

void actForCond(R cond) {
  debugNVT("Debug:***  PROCESSING FOR (exp 2) LineNumber:%d   $6:'%s':'%s,type:%d   \n", cond);
  zeltOut("%s; ", S(cond->val));
}

void actForStep(R step) {
  debugNVT("Debug:***  PROCESSING FOR (exp 3) LineNumber:%d   $9:'%s':'%s,type:%d \n", step);
  zeltOut("%s=%s ", S(writtenName(step->name)), S(step->val));
  zeltOut(")");
}

void actForEnd(R body) {
  debugNVT("Debug:***  PROCESSING FOR (exp 4) LineNumber:%d   $12:'%s':'%s,type:%d \n", body);
  ZeltPrintLevel -= 3;
}

void actWhileCond(R cond) {
  debugNVT("Debug:***  PROCESSING WHILE ( exp ) LineNumber:%d   $2:'%s':'%s,type:%d \n", cond);
  pendingHead();
  zeltLineMarker();
  zeltStatementBreak();
  zeltOutIndent("while(%s) ", S(cond->val));
  ZeltPrintLevel += 3;
}

void actWhileEnd(R body) {
  debugNVT("Debug:***  PROCESSING  WHILE ( exp ) exp   LineNumber:%d   $5:'%s':'%s,type:%d \n",
           body);
  ZeltPrintLevel -= 3;
}

// C has no repeat statement, so it is written as a block with its own counter and a while loop.
// The count is evaluated once, before the loop. Each repeat opens a new block, so a nested one
// declares its own _zeltirepeat and leaves the outer counter untouched. A count of 3 runs the body
// with the counter at 2, 1 and 0.
void actRepeatCount(R count) {
  debugNVT("Debug:***  PROCESSING REPEAT ( exp ) LineNumber:%d   $2:'%s':'%s,type:%d \n", count);
  pendingHead();
  zeltLineMarker();
  zeltStatementBreak();
  zeltOutIndent("{");
  zeltStatementBreak();
  zeltOutIndent("int _zeltirepeat;");
  zeltStatementBreak();
  zeltOutIndent("_zeltirepeat = %s ;", S(count->val));
  zeltStatementBreak();
  // The counter is tested before it is counted down, and never counted
  // down below 0: a count of 0 or less runs the body no time.
  zeltOutIndent("while(_zeltirepeat > 0 && _zeltirepeat--) ");
  ZeltPrintLevel += 3;
}

void actRepeatEnd(R body) {
  debugNVT("Debug:***  PROCESSING  REPEAT ( exp ) exp   LineNumber:%d   $5:'%s':'%s,type:%d \n",
           body);
  // The level is lowered before the brace is written, so that the brace lines up with the one
  // actRepeatCount opened. It closes the block of the counter, not the loop body.
  zeltStatementBreak();
  ZeltPrintLevel -= 3;
  zeltOutIndent("}");
}

// A case becomes a chain of if and else if. "case (s) 0,1: a; 2: b; default: c" is written as "if
// ((s==0)||(s==1))" a, "else if ((s==2))" b, "else" c. Nothing is written here: the expression's
// text is pushed and repeated in every comparison, so C evaluates it again for each label tested.
void actCaseExpr(R expr) {
  debugNVT("Debug:***  PROCESSING   CASE (  exp ) LineNumber:%d   $2:'%s':'%s,type:%d \n", expr);
  pendingHead();
  zeltLineMarker();
  if (ZeltNbCaseExp < ZeltMaxCase) {
    ++ZeltNbCaseExp;
  } else {
    ++gCaseOverflow;
    zeltError("!! Error: Too many nested case statements (more than %d) in line number:%d .\n",
              ZeltMaxCase, L());
  }
  ZeltCaseExp[ZeltNbCaseExp - 1] = zeltText(expr->val);
  // State 0 means that no label of this case has been written yet, so the next one starts the
  // chain with a plain "if". actCaseLabel moves it on to 1 or 2.
  ZeltCaseOn[ZeltNbCaseExp - 1] = 0;
}

void actParcaseFirst(R label) {
  zeltDebug("DEbug :***  parcases     $1:'%s','%s', typ:%d(Var:%d)\n", S(label->name),
            S(label->val), label->type, TK_VAR);
  // A label that comes without a value text is compared by its name.
  if (label->val == nullptr) label->val = zeltText(label->name);
  label->val = zeltFormat("(%s==%s)", caseExpression(), S(label->val));
}

void actParcaseNext(R item, R label) {
  zeltDebug("DEbug :***  parcases     $3:'%s','%s', typ:%d(Var:%d)\n", S(label->name),
            S(label->val), label->type, TK_VAR);
  if (label->val == nullptr) label->val = zeltText(label->name);
  // Further labels of one item are gathered in the item's record, which actParcaseFirst must have
  // turned into a comparison already. Labels 0 and 1 of case (s) give "(s==0)||(s==1)".
  item->val = zeltFormat("%s||(%s==%s)", S(item->val), caseExpression(), S(label->val));
}

// Writes the condition of one case item. The state is 0 before the first label, 1 after an item
// with a statement, whose condition is closed, and 2 after an item without one, whose condition is
// still open so that the next item can join it.
void actCaseLabel(R item, bool withoutStatement) {
  zeltDebug(
      "Debug:***  PROCESSING   CASE ( exp ) exp : start case_line  LineNumber:%d   $1:'%s','%s' \n",
      L(), S(item->name), S(item->val));
  int& state = ZeltCaseOn[ZeltNbCaseExp > 0 ? ZeltNbCaseExp - 1 : 0];
  if (state == 0) {
    zeltStatementBreak();
    zeltOutIndent("if (");
    zeltOut("%s", S(item->val));
    ZeltPrintLevel += 3;
  } else if (state == 1) {
    zeltStatementBreak();
    zeltOutIndent("  else if (");
    zeltOut("%s", S(item->val));
    ZeltPrintLevel += 3;
  } else {
    // The previous condition is still open, so this label is added to it with "||". Item 0 without
    // a statement followed by item 1 with one gives "if ((s==0)||(s==1))", spread over two lines.
    // The level was raised when the condition was opened and must not be raised again.
    zeltOut("||");
    zeltStatementBreak();
    zeltOutIndent("        %s", S(item->val));
  }
  if (withoutStatement) {
    state = 2;
  } else {
    // Only an item with a statement closes the parenthesis, as the statement has to follow
    // directly.
    zeltOut(")");
    state = 1;
  }
}

void actCaseLabelEnd(R statement) {
  if (statement != nullptr)
    zeltDebugNoFlush(
        "Debug:***  PROCESSING   CASE ( exp ) exp : 1 case_line  LineNumber:%d   $4:'%s','%s' \n",
        L(), S(statement->name), S(statement->val));
  flushDebug();
  ZeltPrintLevel -= 3;
}

// The else continues the chain of the labels written before it, and its statement is then written
// by its own actions. actDefaultEnd takes the level back.
void actDefaultLabel() {
  zeltStatementBreak();
  zeltOutIndent("  else");
  ZeltPrintLevel += 3;
}

void actDefaultEnd(R statement) {
  zeltDebugNoFlush(
      "Debug:***  PROCESSING   CASE ( exp ) exp : DEFAULT  case_line  LineNumber:%d   $4:'%s','%s' "
      "\n",
      L(), statement ? S(statement->name) : "(null)", statement ? S(statement->val) : "(null)");
  ZeltPrintLevel -= 3;
}

void actCaseItemsDone() {
  zeltDebug("Debug:***  PROCESSING   CASE ( exp ) exp   N case_lines  LineNumber:%d  \n", L());
}

void actCaseClose() {
  zeltDebug("Debug:***  PROCESSING   CASE ( exp ) exp  End of case  LineNumber:%d   \n", L());
  // The innermost case closes first, so cases beyond the store are counted off before a stored
  // entry is popped. With two cases too many, the first two closes only lower gCaseOverflow and
  // the third removes the top entry.
  if (gCaseOverflow > 0) {
    --gCaseOverflow;
    return;
  }
  if (ZeltNbCaseExp > 0) {
    ZeltCaseExp[ZeltNbCaseExp - 1] = nullptr;
    --ZeltNbCaseExp;
  }
}

// ---------------------------------------------------------------------------
// Calls and macro uses.

void actParamsFirst(R arg) {
  arg->nbarg = 1;
  zeltDebug("DEbug :***  params  $$:%d  $1:%d  NbArg:%d  ARG[%d]:'%s' ARG_typ:%d(Var:%d)\n",
            ID(arg), ID(arg), 1, 1, S(arg->name), arg->type, TK_VAR);
}

void actParamsNext(R list, R arg) {
  ++list->nbarg;
  zeltDebugNoFlush(
      "DEbug :***  params   $$:%d  $1:%d  $3:%d  NbArg:%d  ARG[%d]:'%s'  ARG_typ:%d(Var:%d)\n",
      ID(list), ID(list), ID(arg), list->nbarg, list->nbarg, S(arg->name), arg->type, TK_VAR);
  list->val = zeltFormat("%s,%s", S(list->val), S(arg->val));
}

// A call used as a statement keeps the text already in val as the function's name and is not
// checked against the table of built-in functions. actCallExpression does both the lookup and the
// count check.
void actCallStatement(R fn, R args) {
  zeltDebug(
      "Debug :*** NO return   TK_FNCT   START   LineNumber:%d   $$:%d  $1:%d  $2:%d  "
      "$1='%s','%s't:%d(Fnct:%d)    $2='%s','%s't:%d(V:%d)  nbarg:%d \n",
      L(), ID(fn), ID(fn), ID(args), S(fn->name), S(fn->val), fn->type, TK_FNCT, S(args->name),
      S(args->val), args->type, TK_VAR, args->nbarg);
  fn->val = zeltFormat("%s(%s)", S(fn->val), S(args->val));
  fn->type = TK_FNCT;
}

namespace {
// A call of a built-in function against its row's argument counts.
void checkBuiltinCount(const szeltinit* row, const char* name, R args) {
  // An nbarg2 of 0 means that the function takes exactly nbarg1 arguments; otherwise either count
  // is accepted. With 1 and 2 in the row, three arguments are reported. The check only reports,
  // and the caller still builds the call.
  if (row->nbarg2 == 0) {
    if (args->nbarg != row->nbarg1)
      zeltError(
          "!! Error: '%s' Invalid Function arg number:%d (not %d):  near '%s(%s)' in line "
          "number:%d .\n",
          name, args->nbarg, row->nbarg1, name, S(args->val), L());
  } else if (args->nbarg != row->nbarg1 && args->nbarg != row->nbarg2) {
    zeltError(
        "!! Error: '%s' Invalid Function arg number:%d (not %d,%d):  near '%s(%s)' in line "
        "number:%d .\n",
        name, args->nbarg, row->nbarg1, row->nbarg2, name, S(args->val), L());
  }
}
}  // namespace

void actCallExpression(R fn, R args) {
  zeltDebug(
      "Debug :***  TK_FNCT (exp) START   LineNumber:%d   $1:'%s','%s' t:%d(F:%d,AF:%d) na:%d  "
      "$2:'%s','%s' t:%d \n",
      L(), S(fn->name), S(fn->val), fn->type, TK_FNCT, TK_ANALFUNC, args->nbarg, S(args->name),
      S(args->val), args->type);
  const szeltinit* row = zeltFindFunction(fn->name);
  if (row == nullptr) {
    zeltError(
        "!! Error:  Invalid Function Name:'%s' => '%s' ... or not allowed ?:   in line number:%d "
        ".\n",
        S(fn->name), S(fn->val), L());
    // An unknown function name in an expression stops the parse instead of only being reported.
    // The record keeps its old value and type, since there is no row to take the written name
    // from.
    ZeltAbortParse = true;
    return;
  }
  checkBuiltinCount(row, fn->name, args);
  // The call is written under the name from the table row, rname, which can differ from the
  // Verilog name used for the lookup.
  fn->val = zeltFormat("%s(%s)", row->rname, S(args->val));
  fn->type = TK_FNCT;
}

// Builds the call of a user-defined function, putting an address sign before each argument that
// the function takes by pointer. If the second argument of f is an output, the expression "f(a,b)"
// becomes "f( a, &(b))". Inside another function an output argument y is already written as "*y",
// and "&(*y)" passes the same pointer on.
void actAnalogCall(R fn, R args, bool statement) {
  if (statement)
    zeltDebug(
        "Debug :*** NO return   TK_ANALFUNC  START   LineNumber:%d   $$:%d  $1:%d  $2:%d   "
        "$1='%s','%s't:%d(Fnct:%d)    $2='%s','%s't:%d(V:%d)  nbarg:%d \n",
        L(), ID(fn), ID(fn), ID(args), S(fn->name), S(fn->val), fn->type, TK_ANALFUNC,
        S(args->name), S(args->val), args->type, TK_VAR, args->nbarg);
  else
    zeltDebug(
        "Debug :*** with return  (exp)  TK_ANALFUNC  START   LineNumber:%d     "
        "$1='%s','%s't:%d(Fnct:%d)    $2='%s','%s't:%d(Fnct:%d)  nbarg:%d \n",
        L(), S(fn->name), S(fn->val), fn->type, TK_ANALFUNC, S(args->name), S(args->val),
        args->type, TK_VAR, args->nbarg);
  // Inside a define body the function is not looked up: f stays null, nothing is reported, and the
  // arguments are copied as they stand, without address signs.
  const ZeltAnalFuncRec* f = ZeltDefineOn == 0 ? findFunction(fn->name) : nullptr;
  if (ZeltDefineOn == 0 && f == nullptr)
    zeltError("!! Error: '%s' not existing ?? :  near '%s(%s)' in line number:%d .\n", S(fn->name),
              S(fn->name), S(args->val), L());
  const int declared = f != nullptr ? static_cast<int>(f->FuncArg.size()) : 0;
  // A wrong count is reported for statements in any place, but for expressions only while
  // ZeltAnalogOn is set.
  if (f != nullptr && (statement || ZeltAnalogOn != 0) && args->nbarg != declared)
    zeltError("!! Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line number:%d .\n",
              S(fn->name), args->nbarg, declared, S(fn->name), S(args->val), L());
  std::string text = std::string(S(fn->name)) + (statement ? "( " : "(");
  const char* argText = S(args->val);
  if (f != nullptr) {
    int depth = 0;
    int number = 0;
    std::string current;
    auto argument = [&](const char* close) {
      ++number;
      if (number > declared)
        zeltError(
            "!! Internal Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line "
            "number:%d .\n",
            S(fn->name), number, declared, S(fn->name), argText, L());
      // Arguments beyond the declared ones are passed by value; the bound on number keeps the
      // index inside FuncArg.
      const bool ptr = number <= declared && f->FuncArg[number - 1].isptr == 1;
      text += (ptr ? " &(" + current + ")" : " " + current) + close;
      current.clear();
    };
    for (size_t i = 0; i < 512 && argText[i] != '\0'; ++i) {
      const char c = argText[i];
      // The depth of open parentheses tells the commas between arguments from those inside a
      // nested call: "g(a,b),c" splits into "g(a,b)" and "c". The last character of the text ends
      // the last argument, so no comma is needed after it.
      if (c == '(') {
        ++depth;
        current += c;
      } else if (c == ',' && depth == 0) {
        argument(",");
      } else if (argText[i + 1] == '\0') {
        current += c;
        argument(")");
        break;
      } else {
        if (c == ')') --depth;
        current += c;
      }
    }
  } else {
    text += argText;
    text += ")";
  }
  zeltCheckWorkText(text);
  fn->val = zeltText(text);
  fn->type = TK_ANALFUNC;
}

R actMacroStatement(R name) {
  zeltDebug(
      "Debug : ***MACRO Intanced  VAR  START   LineNumber:%d     $2='%s','%s't:%d(AF:%d)    \n",
      L(), S(name->name), S(name->val), name->type, TK_ANALFUNC);
  // In a define body macro names are not checked. Elsewhere the macro must exist and take no
  // arguments, since this form is a use without a list. An error is only reported, and the name is
  // written all the same.
  if (ZeltDefineOn == 0) {
    const ZeltAnalMacRec* m = findMacro(name->name);
    if (m == nullptr)
      zeltError("!! Error: '%s' not existing ?? :  near '`%s' in line number:%d .\n", S(name->name),
                S(name->name), L());
    else if (m->MacNbArg != 0)
      zeltError("!! Error: '%s' Invalid Arg number:%d (not %d):  near '`%s' in line number:%d .\n",
                S(name->name), 0, m->MacNbArg, S(name->name), L());
  }
  // The bare name is written, without the backquote of Verilog, which is how the C preprocessor
  // run after this pass recognises a macro. With TK_ANALFUNC, actSimpleStatement leaves out the
  // semicolon for it.
  name->val = zeltText(name->name);
  name->type = TK_ANALFUNC;
  return name;
}

R actMacroExpression(R name) {
  zeltDebug(
      "Debug :*** with return MACRO (exp)  TK_VAR  START   LineNumber:%d     "
      "$2='%s','%s't:%d(V:%d)   \n",
      L(), S(name->name), S(name->val), name->type, TK_VAR);
  // In an expression only the macro's existence is checked; the number of arguments it was defined
  // with is not compared.
  if (ZeltDefineOn == 0 && findMacro(name->name) == nullptr)
    zeltError("!! Error: '%s' not existing ?? :  in line number:%d .\n", S(name->name), L());
  name->val = zeltFormat(" %s", S(name->name));
  name->type = TK_NEW_EXEC;
  return name;
}

R actMacroCall(R borrowed, R name, R args, int form) {
  if (form == 4) {
    zeltDebug(
        "Debug : ***MACRO Intanced   START   LineNumber:%d    $$:%d  $2:%d    "
        "$2='%s','%s't:%d(AF:%d)  "
        "  $3='%s','%s't:%d(V:%d)  nbarg:%d \n",
        L(), ID(borrowed), ID(name), S(name->name), S(name->val), name->type, TK_ANALFUNC,
        S(args->name), S(args->val), args->type, TK_VAR, args->nbarg);
  } else {
    const char* format =
        form == 14 ? "Debug :*** with return MACRO (exp)  TK_FNCT   START   LineNumber:%d     "
                     "$2='%s','%s't:%d(Fnct:%d)    $3='%s','%s't:%d(Fnct:%d)  nbarg:%d\n"
                   : "Debug :*** with return MACRO  TK_ANALFUNC  START   LineNumber:%d     "
                     "$2='%s','%s't:%d(Fnct:%d)    $3='%s','%s't:%d(Fnct:%d)  nbarg:%d \n";
    zeltDebug(format, L(), S(name->name), S(name->val), name->type, TK_FNCT, S(args->name),
              S(args->val), args->type, TK_VAR, args->nbarg);
    if (form == 14) {
      // The trace line of this form goes to the standard output as well as to the debug trace, so
      // it is visible in a normal run.
      std::printf(format, L(), S(name->name), S(name->val), name->type, TK_FNCT, S(args->name),
                  S(args->val), args->type, TK_VAR, args->nbarg);
    }
  }
  if (ZeltDefineOn == 0) {
    const ZeltAnalMacRec* m = findMacro(name->name);
    // Macros are searched before the built-in functions, so for a macro that bears a built-in name
    // its own argument count applies. The table row is consulted only when no such macro exists,
    // and only for form 14.
    if (m != nullptr) {
      if (args->nbarg != m->MacNbArg)
        zeltError(
            "!! Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line number:%d .\n",
            S(name->name), args->nbarg, m->MacNbArg, S(name->name), S(args->val), L());
    } else if (form == 14) {
      const szeltinit* row = zeltFindFunction(name->name);
      if (row != nullptr) checkBuiltinCount(row, name->name, args);
    } else {
      zeltError("!! Error: '%s' not existing ?? :  near '%s(%s)' in line number:%d .\n",
                S(name->name), S(name->name), S(args->val), L());
    }
  }
  // The call keeps the name used in the source, even for a built-in function, whereas
  // actCallExpression takes the name from the table row.
  name->val = zeltFormat("%s(%s)", S(name->name), S(args->val));
  name->type = form == 14 ? TK_FNCT : TK_ANALFUNC;
  return name;
}

// ---------------------------------------------------------------------------
// Assignments, contributions and branch access.

void actAssign(R target, R value) {
  zeltDebug(
      "*** linexp   START  TK_VAR '=' LineNumber:%d  $$:%d  $1:%d:%s,%s type:%d(Var:%d)  "
      "$3:%d:%s,%s type:%d(Var:%d)  \n",
      L(), ID(target), ID(target), S(target->name), S(target->val), target->type, TK_VAR, ID(value),
      S(value->name), S(value->val), value->type, TK_VAR);
  // The star becomes part of the target's name, so the assignment is later written as " *y=...".
  // The changed name no longer matches any table, which keeps actSimpleStatement from translating
  // it a second time.
  if (byAddress(target->name)) target->name = zeltFormat(" *%s", S(target->name));
  target->val = zeltText(value->val);
  target->type = TK_VAR;
}

// Turns a contribution into "_V(...) <== ..." or "_I(...) <== ..." for the second pass, and notes
// its branch in the table that szeltName_deriv_file writes out. V(a) is recorded as "a_gnd" and
// V(a,b) as "a_b".
void actContribution(R access, R nodes, R value, int kind) {
  if (kind == TK_V)
    zeltDebug(
        "Debug :*** NO return   TK_V   START   LineNumber:%d   $$:%d  $2:%d  "
        "$2='%s','%s't:%d(Fnct:%d)  "
        "  $5='%s','%s't:%d(V:%d)  nbarg:%d \n",
        L(), ID(access), ID(nodes), S(nodes->name), S(nodes->val), nodes->type, TK_V,
        S(value->name), S(value->val), value->type, TK_VAR, nodes->nbarg);
  else
    zeltDebug(
        "Debug :*** NO return   TK_I   START   LineNumber:%d    $$:%d  $2:%d    "
        "$2='%s','%s't:%d(Fnct:%d)    $5='%s','%s't:%d(V:%d)  nbarg:%d \n",
        L(), ID(access), ID(nodes), S(nodes->name), S(nodes->val), nodes->type, TK_I,
        S(value->name), S(value->val), value->type, TK_VAR, nodes->nbarg);
  std::string text = S(nodes->val);
  // A single name may be that of a declared branch; it is then replaced by the nodes it was
  // declared on. Named and direct contributions to the same nodes therefore share one table entry.
  if (nodes->nbarg == 1) {
    for (const auto& b : ZeltModSbranchArg) {
      if (same(b.name, nodes->val)) {
        text = S(b.val);
        break;
      }
    }
  }
  // The branch of one node is the branch from that node to the ground,
  // whether it is named or not.
  std::string branch = text;
  if (branch.find(',') == std::string::npos) {
    branch += "_gnd";
  } else {
    for (size_t i = 0; i < branch.size() && i < 512; ++i)
      if (branch[i] == ',') branch[i] = '_';
  }
  zeltCheckWorkText(branch);
  auto& table = kind == TK_V ? ZeltModVbranchArg : ZeltModIbranchArg;
  // Several contributions to one branch are usual, so the branch is added only if it is not there
  // yet. Voltage and current contributions are kept in separate tables, and one branch may stand
  // in both.
  bool known = false;
  for (const char* b : table) known = known || branch == b;
  if (!known) table.push_back(zeltText(branch));
  access->val =
      zeltFormat(kind == TK_V ? "_V(%s) <== %s " : "_I(%s) <== %s ", text.c_str(), S(value->val));
  access->type = kind;
}

// Builds the reading of a branch voltage or current inside an expression. One node gives V(a) or
// I(a) and two give V2(a,b) or I2(a,b), because a C macro or function of one name cannot take both
// argument counts.
void actAccess(R access, R nodes, int kind) {
  if (kind == TK_V)
    zeltDebug(
        "Debug :*** NO return   TK_V   START   LineNumber:%d   $$=%d:'%s','%s't:%d(TK_V:%d)    "
        "$2=%d:'%s','%s't:%d(TK_V:%d)   nbarg:%d \n",
        L(), ID(access), S(access->name), S(access->val), access->type, TK_V, ID(nodes),
        S(nodes->name), S(nodes->val), nodes->type, TK_V, nodes->nbarg);
  else
    zeltDebug(
        "Debug :*** NO return   TK_I   START   LineNumber:%d   $$=%d:'%s','%s't:%d(TK_V:%d)   "
        "$2=%d:'%s','%s't:%d(Fnct:%d)    nbarg:%d \n",
        L(), ID(access), S(access->name), S(access->val), access->type, TK_I, ID(nodes),
        S(nodes->name), S(nodes->val), nodes->type, TK_I, nodes->nbarg);
  const bool one = nodes->nbarg == 1;
  // A named branch read through its name stands for the nodes it was
  // declared on, as it does in a contribution: its name alone would read
  // the branch's variable, which nothing sets.
  const ZeltSingleNameBranchRec* named = nullptr;
  if (one) {
    for (const auto& b : ZeltModSbranchArg) {
      if (same(b.name, nodes->val)) {
        named = &b;
        break;
      }
    }
  }
  if (named != nullptr) {
    const std::string text = zeltNamedBranchAccess(S(named->val), kind == TK_V);
    zeltCheckWorkText(text);
    access->val = zeltText(text);
  } else if (kind == TK_V) {
    access->val = zeltFormat(one ? "V(%s)" : "V2(%s)", S(nodes->val));
  } else {
    access->val = zeltFormat(one ? "I(%s)" : "I2(%s)", S(nodes->val));
  }
  access->type = kind;
}

// ---------------------------------------------------------------------------
// Expressions.

namespace {
// A minus sign followed by a text that begins with one would read as the
// decrement operator in C: the two are kept apart by a blank.
const char* minusJunction(char op, const char* right) {
  // Only a minus on both sides needs the blank: a minus and "-b" give "a- -b", while "a+-b" is
  // valid C as it stands. A null right side counts as having no sign.
  return op == '-' && right != nullptr && right[0] == '-' ? " " : "";
}
}  // namespace

void actLiteral(R literal, int type, const char* tokenName) {
  literal->val = zeltText(literal->name);
  literal->type = type;
  zeltDebug("\n=>  %s   $1(name,value,type)=('%s','%s',%d)  \n", tokenName, S(literal->name),
            S(literal->val), literal->type);
}

// Turns a name in an expression into its C form: an output argument y of the current function
// becomes "*y", the function's own name becomes the result variable, and other names stay as they
// are.
void actName(R name) {
  name->val =
      byAddress(name->name) ? zeltFormat("*%s", S(name->name)) : zeltText(writtenName(name->name));
  name->type = TK_VAR;
  zeltDebug("\n=>  TK_VAR  $1(name,value,type)=%d:('%s','%s',%d) \n", ID(name), S(name->name),
            S(name->val), name->type);
}

// Differs from actName in two ways: an argument passed by address gets no star, and the record's
// type is left as it was.
void actRepeatName(R name) {
  name->val = zeltText(writtenName(name->name));
  zeltDebug("\n=>  TK_VAR  $1(name,value,type)=('%s','%s',%d) \n", S(name->name), S(name->val),
            name->type);
}

void actConditional(R cond, R a, R b) {
  zeltDebug(
      "DEbug :***  exp   'IF'   LineNumber:%d     $1:%d:'%s''%s' type:%d(Var:%d)  $3:%d:'%s' '%s' "
      "type:%d(Var:%d)  $5:%d:'%s' '%s' type:%d(Var:%d) \n",
      L(), ID(cond), S(cond->name), S(cond->val), cond->type, TK_VAR, ID(a), S(a->name), S(a->val),
      a->type, TK_VAR, ID(b), S(b->name), S(b->val), b->type, TK_VAR);
  // The three texts are joined without added parentheses: "x>0", "a" and "b" give "x>0?a:b".
  // Grouping therefore rests on the parentheses of the source, which actParens keeps around
  // anything but a plain number.
  cond->val = zeltFormat("%s?%s:%s", S(cond->val), S(a->val), S(b->val));
  cond->type = TK_NEW_EXEC;
}

void actCompare(R left, R right, const char* op) {
  zeltDebug(
      "DEbug :***  exp   '%s'   LineNumber:%d     $1:%d:'%s''%s' type:%d(Var:%d)  $3:%d:'%s' '%s' "
      "type:%d(Var:%d)  \n",
      op, L(), ID(left), S(left->name), S(left->val), left->type, TK_VAR, ID(right), S(right->name),
      S(right->val), right->type, TK_VAR);
  left->val = zeltFormat("%s%s%s", S(left->val), op, S(right->val));
  left->type = TK_NEW_EXEC;
}

void actArith(R left, R right, char op) {
  if (op == '+' || op == '-')
    zeltDebug("\n=>  '%c'  $1=%d:'%s',%s',t:%d $3=%d:'%s',%s',t:%d \n", op, ID(left), S(left->name),
              S(left->val), left->type, ID(right), S(right->name), S(right->val), right->type);
  else
    zeltDebug("\n=>  '%c'  $1='%s',%s',t:%d $3='%s',%s',t:%d \n", op, S(left->name), S(left->val),
              left->type, S(right->name), S(right->val), right->type);
  left->val =
      zeltFormat("%s%c%s%s", S(left->val), op, minusJunction(op, right->val), S(right->val));
  left->type = TK_NEW_EXEC;
}

// Joins the operands as actArith does, with the same blank between two minus signs, but leaves the
// type of the left record unchanged.
void actRepeatArith(R left, R right, char op) {
  zeltDebug("\n=>  '%c'  $1='%s',%s't:%d $3='%s',%s' \n", op, S(left->name), S(left->val),
            left->type, S(right->name), S(right->val));
  left->val =
      zeltFormat("%s%c%s%s", S(left->val), op, minusJunction(op, right->val), S(right->val));
}

R actNegate(R borrowed, R operand, bool repeat) {
  if (repeat)
    zeltDebug("\n=> OP:'NEG'   $2:%d='%s',%s't:%d   $$:%d='%s',%s' \n", ID(operand),
              S(operand->name), S(operand->val), operand->type, ID(borrowed),
              borrowed ? S(borrowed->name) : "(null)", borrowed ? S(borrowed->val) : "(null)");
  else
    zeltDebug("\n=> OP:'NEG'   $2:%d='%s',%s',t:%d   $$:%d='%s',%s',t:%d \n", ID(operand),
              S(operand->name), S(operand->val), operand->type, ID(borrowed),
              borrowed ? S(borrowed->name) : "(null)", borrowed ? S(borrowed->val) : "(null)",
              borrowed ? borrowed->type : 0);
  // The result is built in the operand's own record, which is also what is returned; borrowed
  // serves only the trace and may be null. Negating "-x" gives "- -x".
  operand->val = zeltFormat("-%s%s", minusJunction('-', operand->val), S(operand->val));
  if (!repeat) operand->type = TK_NEW_EXEC;
  zeltDebug("=> OP:'NEG'    $$:%d:'%s','%s' $2:%d::'%s','%s')\n", ID(operand), S(operand->name),
            S(operand->val), ID(operand), S(operand->name), S(operand->val));
  return operand;
}

void actPower(R left, R right) {
  zeltDebug("\n=>  '^'  $1='%s',%s' $3='%s',%s' \n", S(left->name), S(left->val), S(right->name),
            S(right->val));
  // C has no power operator, so pow is called. The operands need no parentheses of their own, as
  // the comma and the call's parentheses already separate them.
  left->val = zeltFormat("pow(%s,%s)", S(left->val), S(right->val));
  left->type = TK_POW;
}

R actParens(R borrowed, R inner, bool repeat) {
  zeltDebug("\n=>  '(...)' $2:%d:'%s','%s',t=%d   $$:%d:'%s','%s',t=%d   \n", ID(inner),
            S(inner->name), S(inner->val), inner->type, ID(borrowed),
            borrowed ? S(borrowed->name) : "(null)", borrowed ? S(borrowed->val) : "(null)",
            borrowed ? borrowed->type : 0);
  if (repeat) {
    inner->val = zeltFormat("(%s)", S(inner->val));
    return inner;
  }
  // The parentheses are dropped only around a plain number whose type is TK_VAR: "(3)" becomes
  // "3". The type set below then marks the result as an expression, so in "((3))" the inner pair
  // goes and the outer one stays, giving "(3)".
  const bool bare = inner->type == TK_VAR && (zeltIsInteg(inner->val) || zeltIsFloat(inner->val));
  if (!bare) inner->val = zeltFormat("(%s)", S(inner->val));
  inner->type = TK_NEW_EXEC;
  return inner;
}
