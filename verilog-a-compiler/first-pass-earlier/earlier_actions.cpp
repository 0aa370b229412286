// Grammar actions of the earlier first pass: directives and macros, the
// module frame, declarations, branches, parameters and analog functions.
// Statements, calls and expressions are in earlier_statements.cpp.
#include <cstring>
#include <map>
#include <vector>

#include "earlier_actions.h"
#include "earlier_parser.hpp"

namespace {

// Read anew at each call, so a message carries the line number current when the action runs, not
// the one where a name was first recorded.
int L() {
  return ZeltCurLineNumber;
}

// A null text equals nothing, not even another null, so records without a name do not clash with
// each other.
bool same(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Appends the names of a list text to a table.
void appendNames(std::vector<const char*>& table, const char* list) {
  // zeltSplitList returns temporary strings, so each name is copied with zeltText; the copy lives
  // to the end of the run and the table can hold a bare pointer. A list longer than 512 characters
  // is cut there, and the table then gets fewer names than the list's nbarg says.
  for (const auto& name : zeltSplitList(list)) table.push_back(zeltText(name));
}

// How far the name checks have looked into the electrical signals and the
// module variables: every clash is reported once, at the declaration that
// brings it, so that a name declared again and again gives one line a
// declaration, not one line for every earlier copy. A name recorded while a
// macro definition is written is looked at with the next declaration of its
// kind.
size_t gCheckedElectr = 0;
// Keyed by the address of the variable table; a table not seen yet starts at 0. These counts are
// not reset at a module head, because actModuleHead does not clear the variable tables either.
// Code that clears such a table must also reset its count, or the names added afterwards are
// skipped.
std::map<const std::vector<const char*>*, size_t> gCheckedVars;

// The entries of the declared table from `from` on that equal an entry of
// the other family (outer loop) each give one error.
void clashCheck(const std::vector<const char*>& other, const std::vector<const char*>& declared,
                size_t from, const char* message, const char* near) {
  // One flag for each entry from `from` on, so index i of the table is flag i - from. The size
  // test keeps the unsigned subtraction from wrapping when `from` lies beyond the end; the loops
  // below then find nothing to do.
  std::vector<bool> done(declared.size() > from ? declared.size() - from : 0, false);
  for (const char* o : other) {
    for (size_t i = from; i < declared.size(); ++i) {
      if (done[i - from] || !same(o, declared[i])) continue;
      // Set before reporting, so a new entry that equals several entries of the other family still
      // gives one error.
      done[i - from] = true;
      // Each message passed in must take exactly a name, the nearby text and a line number, in
      // that order; the compiler cannot check a format that arrives as a variable.
      zeltError(message, o, S(near), L());
    }
  }
}

// clashCheck works on plain name tables, while parameters are records. The pointers are borrowed
// from ZeltParamList and may be null.
std::vector<const char*> paramNames() {
  std::vector<const char*> names;
  for (const auto& p : ZeltParamList) names.push_back(p.name);
  return names;
}

// With `upper` false the copy is made lower case instead. "Res_1a" gives "RES_1A" or "res_1a".
const char* upperCopy(const char* name, bool upper) {
  std::string out = S(name);
  // Letters beyond the first 512 characters keep their case, but the text itself is not cut.
  for (size_t i = 0; i < out.size() && i < 512; ++i) {
    char& c = out[i];
    // The 32 is the distance between the two cases in ASCII; digits, underscores and other
    // characters fall outside the ranges and stay as they are.
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return zeltText(out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists of names.

void actVarlistFirst(R name) {
  // The record of the first name becomes the record of the whole list: nbarg counts the names and
  // val holds them joined by commas. For a, b, c the val grows from "a" to "a,b" to "a,b,c" while
  // nbarg goes from 1 to 3.
  name->nbarg = 1;
  zeltDebug("DEbug :***  varlists  $$:%d  $1:%d  NbArg:%d  $1:'%s','%s' t:%d(Var:%d)\n", ID(name),
            ID(name), 1, S(name->name), S(name->val), name->type, TK_VAR);
  // Done after the debug line, which shows the val the record had before it became a list.
  name->val = zeltText(name->name);
}

void actVarlistNext(R list, R name) {
  zeltDebug(
      "DEbug :***  varlists   $$:%d  $1:%d  $3:%d  NbArg:%d  $1:'%s','%s' t:%d(Var:%d)   "
      "$3:'%s','%s' t:%d(Var:%d) \n",
      ID(list), ID(list), ID(name), list->nbarg, S(list->name), S(list->val), list->type, TK_VAR,
      S(name->name), S(name->val), name->type, TK_VAR);
  // The joined text has no blanks, the form appendNames later splits again. A joined text of more
  // than 511 characters is reported by zeltFormat but kept whole.
  list->val = zeltFormat("%s,%s", S(list->val), S(name->name));
  ++list->nbarg;
}

// ---------------------------------------------------------------------------
// Directives, comments and macro definitions.

void actComment(bool setLevel) {
  // The indentation goes back to 1 when the caller asks for it; otherwise a comment leaves the
  // level of the surrounding text alone.
  if (setLevel) ZeltPrintLevel = 1;
  zeltDebug("Debug:*** COMMENT   LineNumber:%d  '%s'  \n", L(), yytext);
  // Skips the two characters that open the comment in the source, since the output puts its own
  // opening and closing marks around the text.
  zeltOut("\n/* %s */", zeltCommentText(yytext + 2).c_str());
}

void actInclude() {
  zeltDebug("Debug:*** TK_INCLUDE: START   LineNumber:%d   $2_name:'%s'  yytext:'%s' \n", L(),
            yytext, yytext);
  // The operand is the scanner's last token, so this action has to run before another token is
  // read.
  zeltOut("\n#include %s \n", yytext);
  ZeltPrintLevel = 1;
  zeltLineMarker();
}

// The name record serves the debug line alone and may be null; the text written comes from yytext,
// which must still hold the name.
void actIfdef(R name) {
  zeltDebug("Debug:*** TK_IFDEF: START   LineNumber:%d   $2_name:'%s'  yytext:'%s' \n", L(),
            name != nullptr ? S(name->name) : "(null)", yytext);
  zeltOut("\n#ifdef %s \n", yytext);
  ZeltPrintLevel = 1;
  zeltLineMarker();
}

void actElsedef() {
  zeltDebug("Debug:*** TK_ELSEDEF: START   LineNumber:%d   yytext:'%s' \n", L(), yytext);
  zeltOut("\n#else \n");
  ZeltPrintLevel = 1;
  zeltLineMarker();
}

void actEndif() {
  zeltDebug("Debug:*** TK_ENDIF: START   LineNumber:%d  yytext:'%s' \n", L(), yytext);
  zeltOut("\n#endif \n");
  ZeltPrintLevel = 1;
  zeltLineMarker();
}

void actDefineName(R name) {
  zeltDebug("Debug:*** define STR START   LineNumber:%d  $2:%d:'%s' type:%d(Var:%d) \n", L(),
            ID(name), S(name->name), name->type, TK_VAR);
  // A macro without formals is recorded with 0 arguments, while actDefineHead records the number
  // of its formals.
  ZeltMaclist.push_back({zeltText(name->name), 0});
  zeltOut("\n#define %s ", S(name->name));
  // Stays 1 until one of the body actions clears it. Meanwhile statement breaks are written as
  // continued lines, and actModuleVariable puts off its clash checks.
  ZeltDefineOn = 1;
  ZeltPrintLevel = 1;
}

// `builtinName` chooses the debug line and nothing else. For a name f with formals "a,b" the macro
// table gets f with 2 arguments and the output gets "#define f(a,b) ", left open for the body to
// follow on the same line.
void actDefineHead(R name, R formals, bool builtinName) {
  zeltDebug(builtinName ? "Debug:*** define  TK_FNCT  START   LineNumber:%d   %s(%s) "
                          "type:%d(V:%d,F:%d,A:%d)  nbarg:%d \n"
                        : "Debug:*** define ANALFUNC  START   LineNumber:%d   %s(%s) "
                          "type:%d(V:%d,F:%d,A:%d)  nbarg:%d \n",
            L(), S(name->name), S(formals->val), name->type, TK_VAR, TK_FNCT, TK_ANALFUNC,
            formals->nbarg);
  ZeltMaclist.push_back({zeltText(name->name), formals->nbarg});
  zeltOut("\n#define %s(%s) ", S(name->name), S(formals->val));
  ZeltDefineOn = 1;
  ZeltPrintLevel = 1;
}

void actDefineExpBody(R body) {
  zeltDebug("Debug:*** define  restof_def_var_lines exp  LineNumber:%d    $1:%d:'%s','%s' \n", L(),
            ID(body), body ? S(body->name) : "(null)", body ? S(body->val) : "(null)");
  // An expression body is held in the record and written here in one piece; a null body leaves the
  // macro empty but still ends the line.
  zeltOut("%s \n", body ? S(body->val) : "");
  ZeltDefineOn = 0;
  ZeltPrintLevel = 1;
}

void actDefineStatementBody(R body) {
  zeltDebug(
      "Debug:*** define restof_def_var_lines  NDEFlev_3_lines  LineNumber:%d $1:%d:'%s','%s' \n",
      L(), ID(body), body ? S(body->name) : "(null)", body ? S(body->val) : "(null)");
  // No text is written here, unlike for an expression body; this action closes the define state
  // and resets the indentation.
  ZeltDefineOn = 0;
  ZeltPrintLevel = 1;
}

R actDefineParens(R inner) {
  zeltDebug("\n=>  '(...)'  $2='%s'  \n", inner ? S(inner->val) : "(null)");
  // Changes the record in place and hands the same one back, so "a+b" becomes "(a+b)". A null
  // record passes through as null.
  if (inner != nullptr) inner->val = zeltFormat("(%s)", S(inner->val));
  return inner;
}

void actDefineEnd(int form) {
  // Indexed directly by `form`, so the caller must pass 0, 1 or 2, in the order variable,
  // function, analog function.
  static const char* const lines[] = {
      "Debug:*** define  restof_def_var_lines     LineNumber:%d  \n",
      "Debug:*** define   restof_def_fnct_lines     LineNumber:%d  \n",
      "Debug:*** define  restof_def_analfunc_lines      LineNumber:%d  \n"};
  zeltDebugNoFlush(lines[form], L());
  ZeltPrintLevel = 1;
}

// ---------------------------------------------------------------------------
// The module frame.

void actModuleHead(R name, R ports) {
  zeltDebug(
      "Debug:*** MODULE  FNCT START   LineNumber:%d  $2:'%s','%s't:%d(V:%d,F:%d,A:%d) "
      "$3:'%s','%s't:%d     nbarg:%d \n",
      L(), S(name->name), S(name->val), name->type, TK_VAR, TK_FNCT, TK_ANALFUNC, S(ports->name),
      S(ports->val), ports->type, ports->nbarg);
  zeltLineMarker();
  // Ports and electrical signals start afresh with each module. The parameter and variable tables
  // are not cleared here, so their entries carry on.
  ZeltModuleArg.clear();
  ZeltModuleName = upperCopy(name->name, true);
  ZeltModuleNameLc = upperCopy(name->name, false);
  ZeltElectrArg.clear();
  // Must go back to 0 together with the table. If 5 stayed here and the new module declared 3
  // signals, the check would start at index 5 and look at none of them.
  gCheckedElectr = 0;
  appendNames(ZeltModuleArg, ports->val);
  const int found = static_cast<int>(ZeltModuleArg.size());
  // The grammar's count and the split list should agree. They differ, for instance, when the port
  // list is longer than the 512 characters zeltSplitList looks at; the error is reported and the
  // module goes on with the names found.
  if (found != ports->nbarg)
    zeltError(
        "!! Internal Error: '%s' Module arg number:%d (not %d):  near '%s(%s)' in line number:%d "
        ".\n",
        S(name->name), ports->nbarg, found, S(name->name), S(ports->val), L());
  zeltDebugNoFlush(
      "Debug:*** MODULE  START   LineNumber:%d   %s(%s) t:%d(%d,%d,%d) nbarg:%d(%d) \n", L(),
      S(name->name), S(ports->val), name->type, TK_VAR, TK_FNCT, TK_ANALFUNC, ports->nbarg, found);
  for (int i = 0; i < found; ++i)
    zeltDebugNoFlush("Debug:*** MODULE  START arg[%d]:'%s' \n", i, ZeltModuleArg[i]);
  zeltDebug("%s", "");
  // The counter keeps these two macros to the first module head, so that a second module in the
  // same run does not define them again. V2(a,b) expands to (a-b).
  if (ZeltDefineAuxOn == 0) {
    zeltOut("\n\n");
    zeltOut("#define      V(x)       x    \n");
    zeltOut("#define      V2(x,y)   (x-y) \n");
    ++ZeltDefineAuxOn;
  }
  zeltOut("\n\n");
  zeltOut("/*  Start of Module %s ( %s ) */", S(name->name), S(ports->val));
  zeltOut("\n");
  // Set to 0 here and raised in actAnalogStart once the evaluate head is written.
  ZeltAnalogOn = 0;
  ZeltPrintLevel = 1;
}

void actModuleItemsDone(R items) {
  if (items == nullptr) return;
  zeltDebug("Debug:*** MODULE    END   LineNumber:%d    $7:%d  %s=%s \n", L() - 1, ID(items),
            S(items->name), S(items->val));
}

void actAnalogStart() {
  zeltDebug("Debug:***  START    analog (begin)  LineNumber:%d  \n", L());
  ZeltPrintLevel = 4;
  zeltLineMarker();
  zeltOut("\n/* Module : '%s'     Electrical :", S(ZeltModuleName));
  for (const char* s : ZeltElectrArg) zeltOut(" %s", s);
  zeltOut(" */\n");
  // A port that was not declared electrical gives one error each, but the parse goes on and the
  // function head is still written.
  for (const char* port : ZeltModuleArg) {
    bool found = false;
    for (const char* s : ZeltElectrArg) found = found || same(port, s);
    if (!found)
      zeltError(
          "!! Error : '%s' not found in Electrical signals of module '%s'  in line number:%d ??  "
          ".\n",
          port, S(ZeltModuleName), L());
  }
  struct Family {
    const std::vector<const char*>* table;
    const char* message;
  };
  const Family families[] = {
      {&ZeltModRealArg,
       "!! Error : Using a Model Parameter name:'%s' also as  Module Real variable in "
       "Module:'%s'?? .\n"},
      {&ZeltModIntArg,
       "!! Error : Using a Model Parameter name:'%s' also as  Module Integer variable in "
       "Module:'%s'?? .\n"},
      {&ZeltModGenvArg,
       "!! Error : Using a Model Parameter name:'%s' also as  Module Generic variable in "
       "Module:'%s'?? .\n"}};
  // A parameter that shares its name with a module variable ends the parse at the first clash.
  // This must come before the evaluate head is written. It also covers variables recorded inside a
  // macro definition, whose check at the declaration was put off.
  for (const Family& f : families) {
    for (const auto& p : ZeltParamList) {
      for (const char* v : *f.table) {
        if (same(p.name, v)) {
          zeltError(f.message, p.name, S(ZeltModuleName));
          ZeltAbortParse = true;
          return;
        }
      }
    }
  }
  // For module res with signals a and b this writes "RESevaluate ( a, b) ", then the line " double
  // a, b;" and the opening brace: a function head in the old C style, with the argument types
  // declared after the list.
  zeltOut("\nint\n%sevaluate (", S(ZeltModuleName));
  const size_t n = ZeltElectrArg.size();
  for (size_t i = 0; i < n; ++i) zeltOut(i + 1 < n ? " %s," : " %s", ZeltElectrArg[i]);
  zeltOut(") ");
  // Without signals the declaration line is left out, since "double" with no names after it would
  // not be valid C.
  if (n > 0) {
    zeltOut("\n double   ");
    for (size_t i = 0; i < n; ++i) zeltOut(i + 1 < n ? " %s," : " %s;", ZeltElectrArg[i]);
  }
  zeltOut("\n{ ");
  ++ZeltAnalogOn;
}

void actAnalogDone(R statement) {
  if (statement != nullptr)
    zeltDebug("Debug:***   STEP 2   analog (begin)  LineNumber:%d     $11:'%s','%s't:%d  \n", L(),
              S(statement->name), S(statement->val), statement->type);
  else
    zeltDebug("Debug:***  STEP 2    analog (begin)  LineNumber:%d \n", L());
}

// Writes the brace that closes the body opened by actAnalogStart, so the two have to run as a pair
// for a module.
void actModuleEnd() {
  zeltDebug("Debug:***   TK_ENDMODULE   analog (begin)  LineNumber:%d \n", L());
  zeltOut("\n");
  zeltOut("\n} /* End of Module '%s' */\n\n", S(ZeltModuleName));
  zeltOut("\n");
  zeltOut("\n");
  ZeltPrintLevel = 1;
}

// ---------------------------------------------------------------------------
// Module declarations.

void actModuleDirection(R list, int keyword) {
  // Any keyword other than input and output counts as inout. The direction is not stored in a
  // table; it affects the debug line and the warning and nothing more.
  const char* what = keyword == TK_INPUT ? "INPUT" : keyword == TK_OUTPUT ? "OUTPUT" : "INOUT";
  zeltDebug(
      "Debug:***  START   %s  declare   LineNumber:%d   NbArg:%d    $2:%d '%s','%s' type:%d \n",
      what, L(), list->nbarg, ID(list), S(list->name), S(list->val), list->type);
  ZeltPrintLevel = 1;
  if (keyword == TK_INPUT)
    zeltWarning(
        "!! Warning : Module Input signal are considered as equivalent to Module Inout signal .\n");
  else if (keyword == TK_OUTPUT)
    zeltWarning(
        "!! Warning : Module Output signal are considered as equivalent to Module Inout signal "
        ".\n");
  else
    zeltWarning(
        "!! Warning : all module external signal are all by default considered as Inout signal "
        ".\n");
}

void actElectrical(R list) {
  zeltDebug(
      "Debug:***  START   ELECTRICAL   declare   LineNumber:%d   NbArg:%d    $2:%d '%s','%s' "
      "type:%d \n",
      L(), list->nbarg, ID(list), S(list->name), S(list->val), list->type);
  ZeltPrintLevel = 1;
  appendNames(ZeltElectrArg, list->val);
  // Taken after the new names are appended but before the count moves on. With 2 signals already
  // checked and "c,d" declared now, `from` is 2 and the count becomes 4, so c and d alone are
  // compared.
  const size_t from = gCheckedElectr;
  gCheckedElectr = ZeltElectrArg.size();
  // Here the electrical name comes first in every message.
  auto check = [&](const std::vector<const char*>& other, const char* message) {
    clashCheck(other, ZeltElectrArg, from, message, list->val);
  };
  check(paramNames(),
        "!! Error: Same Name for electrical var:'%s'  and parameter :  near '%s' in line "
        "number:%d .\n");
  check(ZeltModRealArg,
        "!! Error: Same Name for electrical var:'%s' and  Module Real Var:  near '%s' in line "
        "number:%d .\n");
  check(ZeltModIntArg,
        "!! Error: Same Name for electrical var:'%s' and  Module Integer Var:  near '%s' in line "
        "number:%d .\n");
  check(ZeltModGenvArg,
        "!! Error: Same Name for electrical var:'%s' and  Module Generic Var:  near '%s' in line "
        "number:%d .\n");
}

void actModuleVariable(R list, int keyword) {
  struct Kind {
    std::vector<const char*>* table;
    const char* debug;
    const char* text;
    // In the order of the clashCheck calls at the end of the function: parameters, module
    // arguments, electrical signals, then the tables `fourth` and `fifth`. A change to one order
    // needs the same change to the other.
    const char* messages[5];
    // The two variable tables other than the kind's own, in the order its last two messages name
    // them.
    const std::vector<const char*>* fourth;
    const std::vector<const char*>* fifth;
  };
  static const Kind real{
      &ZeltModRealArg,
      "Debug:***  START   REAL   declare (1)  LineNumber:%d   NbArg:%d    $2:%d '%s','%s' "
      "type:%d \n",
      "DoubleRec  %s ;",
      {"!! Error: Same Name for parameter:'%s' and Module Real Var :  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for Module Argument:'%s' and  Module Real Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for electrical var:'%s' and  Module Real Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for Module Integer var:'%s' and Module Real Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for Module Generic var:'%s' and  Module Real Var:  near '%s' in line "
       "number:%d .\n"},
      &ZeltModIntArg,
      &ZeltModGenvArg};
  static const Kind integer{
      &ZeltModIntArg,
      "Debug:***  START   INTEGER   declare   LineNumber:%d   NbArg:%d    $2:%d '%s','%s' "
      "type:%d \n",
      "int  %s ;",
      {"!! Error: Same Name for parameter:'%s' and Module Integer Var :  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for Module Argument:'%s' and  Module Integer Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for electrical var:'%s' and  Module Integer Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for Module Real var:'%s' and  Module Integer Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for Module Generic var:'%s' and  Module Integer Var:  near '%s' in "
       "line number:%d .\n"},
      &ZeltModRealArg,
      &ZeltModGenvArg};
  static const Kind genvar{
      &ZeltModGenvArg,
      "Debug:***  START   GENERIC INTEGER   declare   LineNumber:%d   NbArg:%d    "
      "$2:%d:'%s','%s't:%d \n",
      "int  %s ;",
      {"!! Error: Same Name for parameter:'%s' and Module Generic Var :  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for Module Argument:'%s' and  Module Generic Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for electrical var:'%s' and  Module Generic Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for  Module Real var:'%s' and  Module Generic Var:  near '%s' in line "
       "number:%d .\n",
       "!! Error: Same Name for Module Integer var:'%s' and  Module Generic Var:  near '%s' in "
       "line number:%d .\n"},
      &ZeltModRealArg,
      &ZeltModIntArg};
  // Any keyword that is neither real nor integer is taken as a genvar.
  const Kind& k = keyword == TK_REAL ? real : keyword == TK_NAMEINT ? integer : genvar;
  zeltDebug(k.debug, L(), list->nbarg, ID(list), S(list->name), S(list->val), list->type);
  ZeltPrintLevel = 1;
  // The names are recorded before the define test below, so variables declared in a macro body are
  // in the table as well.
  appendNames(*k.table, list->val);
  zeltLineMarker();
  // Inside a macro definition the line break needs a backslash before it, or the #define would end
  // here.
  zeltStatementBreak();
  // The text is a format with one place for the whole list: "x,y" as real gives "DoubleRec  x,y
  // ;".
  zeltOutIndent(k.text, S(list->val));
  // Returns before the count moves on, which is what lets the next declaration of this kind
  // outside a macro check these names too.
  if (ZeltDefineOn == 1) return;
  // A reference into the map, so the assignment below updates the stored count; the old value is
  // kept in `from` first.
  size_t& checked = gCheckedVars[k.table];
  const size_t from = checked;
  checked = k.table->size();
  clashCheck(paramNames(), *k.table, from, k.messages[0], list->val);
  clashCheck(ZeltModuleArg, *k.table, from, k.messages[1], list->val);
  clashCheck(ZeltElectrArg, *k.table, from, k.messages[2], list->val);
  clashCheck(*k.fourth, *k.table, from, k.messages[3], list->val);
  clashCheck(*k.fifth, *k.table, from, k.messages[4], list->val);
}

// ---------------------------------------------------------------------------
// Branches.

void actBranchSingle(R node) {
  node->nbarg = 1;
  zeltDebug("DEbug :***  branchs  $$:%d  $1:%d   NbArg:%d  ARG[%d]:'%s' ARG_typ:%d(Var:%d)\n",
            ID(node), ID(node), node->nbarg, node->nbarg, S(node->name), node->type, TK_VAR);
  // A val the node already carries is kept; the name fills in when there is none.
  if (node->val == nullptr) node->val = zeltText(node->name);
}

void actBranchPair(R first, R second) {
  zeltDebug(
      "DEbug :***  branchs  $$:%d  $1:%d  $3:%d    NbArg:%d  ARG[%d]:'%s'  ARG_typ:%d(Var:%d)\n",
      ID(first), ID(first), ID(second), first->nbarg, first->nbarg, S(second->name), second->type,
      TK_VAR);
  first->nbarg = 2;
  // Built from the two names, replacing whatever val the first node had: nodes a and b give "a,b"
  // with nbarg 2.
  first->val = zeltFormat("%s,%s", S(first->name), S(second->name));
}

void actBranchDeclaration(R nodes, R name) {
  zeltDebug(
      "Debug:***  START   TK_BRANCH    declare   LineNumber:%d   NbArg:%d  $2:%d:'%s','%s't:%d  "
      "$4:%d:'%s','%s't:%d \n",
      L(), nodes->nbarg, ID(nodes), S(nodes->name), S(nodes->val), nodes->type, ID(name),
      S(name->name), S(name->val), name->type);
  ZeltPrintLevel = 1;
  zeltLineMarker();
  zeltOut("\n");
  zeltOutIndent("/* branch (%s) == %s */", S(nodes->val), S(name->name));
  // A branch name seen before keeps its first nodes. The comment line above is still written, but
  // a second variable of the same name would not compile, so nothing more is declared or recorded.
  for (const auto& b : ZeltModSbranchArg)
    if (same(b.name, name->name)) return;
  ZeltModSbranchArg.push_back({zeltText(name->name), zeltText(nodes->val)});
  // The branch becomes a real variable of the module and so takes part in the name checks. The
  // checked count is not moved here, so a clash with an existing name is reported at the next real
  // declaration outside a macro, or at once for a parameter declared later.
  ZeltModRealArg.push_back(zeltText(name->name));
  zeltOut("\n");
  zeltOutIndent("DoubleRec  %s ;", S(name->name));
}

// ---------------------------------------------------------------------------
// Parameters.

namespace {
void parameterDebug(R name, R value, int type) {
  zeltDebug(type == 0 ? "Debug:***  START PARAMETER  REAL    declare   LineNumber:%d     "
                        "$4:'%s't:%d  $6:'%s't:%d  \n"
                      : "Debug:***  START  PARAMETER INTEGER   declare   LineNumber:%d     "
                        "$4:'%s't:%d  $6:'%s't:%d  \n",
            L(), S(name->name), name->type, S(value->name), value->type);
}
}  // namespace

void actParameter(R name, R value, int isdevice, int type) {
  parameterDebug(name, value, type);
  zeltLineMarker();
  // Each check reports the new name once, however many earlier entries
  // carry it.
  for (const auto& p : ZeltParamList) {
    // This search has to come before the new record is appended, or every parameter would match
    // itself.
    if (!same(p.name, name->name)) continue;
    zeltError(
        "!! Error: Same Name already existing:'%s' parameter :  near '%s=%s' in line number:%d "
        ".\n",
        S(name->name), S(name->name), S(value->val), L());
    break;
  }
  // The parameter is recorded even when its name is taken, so later actions find it as the last
  // entry. Its range texts stay null until actRange sets them.
  ZeltParamRec p;
  p.name = zeltText(name->name);
  p.val = zeltText(value->val);
  p.isdevice = isdevice;
  p.type = type;
  ZeltParamList.push_back(p);
  struct Family {
    const std::vector<const char*>* table;
    const char* message;
  };
  const Family families[] = {
      {&ZeltModuleArg,
       "!! Error: Same Name for Module Argument:'%s'  and parameter :  near '%s=%s' in line "
       "number:%d .\n"},
      {&ZeltElectrArg,
       "!! Error: Same Name for electrical var:'%s'  and parameter :  near '%s=%s' in line "
       "number:%d .\n"},
      {&ZeltModRealArg,
       "!! Error: Same Name for Module Real var:'%s' and  parameter :  near '%s=%s' in line "
       "number:%d .\n"},
      {&ZeltModIntArg,
       "!! Error: Same Name for Module Integer var:'%s' and parameter :  near '%s=%s' in line "
       "number:%d .\n"},
      {&ZeltModGenvArg,
       "!! Error: Same Name for Module Generic var:'%s' and parameter :  near '%s=%s' in line "
       "number:%d .\n"}};
  for (const Family& f : families) {
    for (const char* n : *f.table) {
      // At most one error for each family; a name that is both a port and an electrical signal
      // gives two.
      if (!same(n, p.name)) continue;
      zeltError(f.message, p.name, S(name->name), S(value->val), L());
      break;
    }
  }
}

void actParameterEnd(R name, R value, int type) {
  parameterDebug(name, value, type);
}

void actRange(R low, R high, bool exclude) {
  // The range belongs to the parameter declared last, so actParameter must have run for it
  // already. Without any parameter the range is ignored.
  if (ZeltParamList.empty()) return;
  ZeltParamRec& p = ZeltParamList.back();
  p.fromval = zeltText(low->val);
  p.fromkind = zeltText(high->val);
  if (exclude)
    zeltWarning(
        "!! Warning:  Parameter Exclude Features not yet implemented : near '%s:%s' in line "
        "number:%d .\n",
        S(low->val), S(high->val), L());
}

// ---------------------------------------------------------------------------
// Analog functions.

void actFunctionHead(R name, int type) {
  zeltDebug(type == 0 ? "Debug:***  START  ANALOG FUNCTION :Real:  LineNumber:%d  $3:%d '%s' "
                        "type:%d(Var:%d)\n"
                      : "Debug:***  START  ANALOG FUNCTION :Integer:  LineNumber:%d   $3:%d '%s' "
                        "type:%d(Var:%d)\n",
            L(), ID(name), S(name->name), name->type, TK_VAR);
  zeltLineMarker();
  // The record starts with headWritten false: only a comment is written here, and the head itself
  // stays pending until zeltWritePendingHead. From now until the next function head, the last
  // entry of ZeltFunclist is the current function.
  ZeltAnalFuncRec f;
  f.name = zeltText(name->name);
  f.type = type;
  ZeltFunclist.push_back(f);
  ZeltAnalogFuncOn = 1;
  ZeltPrintLevel = 1;
  ZeltAnalogFuncStart = 1;
  zeltOut(type == 0 ? "\n\n/* ANALOG FUNCTION :Real: %s */\n"
                    : "\n\n/* ANALOG FUNCTION :Integer: %s */\n",
          S(name->name));
}

void actFunctionEnd() {
  zeltDebugNoFlush("Debug:***  END  ANALOG FUNCTION :  LineNumber:%d   \n", L());
  // Needs an earlier actFunctionHead, since back() on an empty vector is undefined.
  ZeltAnalFuncRec& f = ZeltFunclist.back();
  // The function gives the last value its body assigned to its name, 0
  // when it assigned none.
  if (f.headWritten) {
    zeltStatementBreak();
    zeltOutIndent("return ( %s ) ; ", kZeltFuncResult);
  }
  // Steps the indentation back by 3 so the closing brace stands left of the body.
  ZeltPrintLevel -= 3;
  zeltOut("\n");
  zeltOutIndent("}\n");
  zeltOut("/* End of '%s'*/\n\n", S(f.name));
  if (f.name == nullptr) {
    zeltErrorNoFlush(
        "!! Error found in line number:%d : endfunction :  Function Name Undefined ?? .\n", L());
    ZeltAbortParse = true;
    return;
  }
  if (*f.name == '\0') {
    zeltErrorNoFlush(
        "!! Error found in line number:%d : endfunction :  Function Name 'NULL' ?? .\n", L());
    ZeltAbortParse = true;
    return;
  }
  // A body of declarations alone never wrote the function's head: the
  // text would be no function at all.
  if (!f.headWritten)
    zeltErrorNoFlush(
        "!! Error found in line number:%d : endfunction :  Function '%s' without statement ?? .\n",
        L(), f.name);
  zeltsymrec* rec = zeltgetsym(f.name);
  // From here on the symbol is marked as an analog function instead of the token type it was read
  // with.
  if (rec != nullptr)
    rec->type = TK_ANALFUNC;
  else
    zeltErrorNoFlush(
        "!! Error found in line number:%d : endfunction :  Function Name:'%s' not found ?? .\n",
        L(), f.name);
  // The last checks compare the parameters with the local reals, then the local integers, then the
  // arguments. The first clash ends the parse, so a function with several clashes gives one
  // message.
  for (const auto& p : ZeltParamList) {
    for (const char* v : f.LocRealArg) {
      if (same(p.name, v)) {
        zeltErrorNoFlush(
            "!! Error : Using a Model Parameter name:'%s' also as local Real in Analog "
            "Function:'%s' ?? .\n",
            p.name, f.name);
        ZeltAbortParse = true;
        return;
      }
    }
  }
  for (const auto& p : ZeltParamList) {
    for (const char* v : f.LocIntArg) {
      if (same(p.name, v)) {
        zeltErrorNoFlush(
            "!! Error : Using the Model Parameter name:'%s' also as local Integer in Analog "
            "Function:'%s' ?? .\n",
            p.name, f.name);
        ZeltAbortParse = true;
        return;
      }
    }
  }
  for (const auto& p : ZeltParamList) {
    for (const auto& a : f.FuncArg) {
      if (same(p.name, a.name)) {
        zeltErrorNoFlush(
            "!! Error : Using the Model Parameter name:'%s' also as Fuction Argument in Analog "
            "Function:'%s' ?? .\n",
            p.name, f.name);
        ZeltAbortParse = true;
        return;
      }
    }
  }
  ZeltPrintLevel = 1;
  // Reached when no check above ended the parse; the early returns leave the function state set,
  // since ZeltAbortParse stops the run of actions there.
  ZeltAnalogFuncOn = 0;
  ZeltAnalogFuncStart = 0;
}
