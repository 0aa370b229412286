// zelt4th, the second pass of the Verilog-A compiler: the module description
// read from the derivative file, the value records that carry an expression's
// C text with one derivative text per electrical signal and its charge part,
// the variable tables, the function records and the translation routines that
// the grammar actions call.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "zelt_common.h"

// Token codes of the equation language (also the `type` of value records).
enum : int {
  TK_NEW_EXEC_CODE = 258,
  TK_INTEG_CODE = 259,
  TK_FLOAT_CODE = 260,
  TK_VAR_CODE = 261,
  TK_CHAR_CODE = 262,
  TK_FNCT_CODE = 263,
  TK_ANALFUNC_CODE = 264,
  TK_EVALFUNC_CODE = 265,
  TK_STRING_CODE = 266,
  TK_V_CODE = 267,
  TK_I_CODE = 268,
  TK_DECREMENT_CODE = 290,
  TK_INCREMENT_CODE = 291,
  ZELT_DEREF_TYPE = 300,
  ZELT_ADDRESS_TYPE = 301,
};

// ---------------------------------------------------------------------------
// Value record: one token or expression, with its value text, one derivative
// text per electrical signal (none is an exact zero), and its charge part.
struct szeltsymrec {
  const char* name = nullptr;
  const char* namexp = nullptr;
  const char* val = nullptr;
  const char* Qval = nullptr;
  const char* node1 = nullptr;
  const char* node2 = nullptr;
  int type = 0;
  int nbarg = 0;
  const char** deriv = nullptr;
  const char** Qderiv = nullptr;
  szeltsymrec* next = nullptr;
  unsigned kind : 2 = 0;
  unsigned isptr : 1 = 0;
  unsigned useddx : 1 = 0;
  unsigned useddt : 1 = 0;
  unsigned hascharge : 1 = 0;  // an argument list holding a charge part
  unsigned intcall : 1 = 0;    // a call of an integer module function
  // An argument list of a module-function call: the assignments, each
  // beginning with ", ", that give the caller's variables back the values
  // the function left in the temporaries passed for them.
  const char* copyback = nullptr;
};
using zeltsymrec = szeltsymrec;

// Module variable record: which parts of a variable were ever given a value.
struct szeltvarrec {
  const char* name = nullptr;
  const char* val = nullptr;
  const char* Qval = nullptr;
  int type = 0;
  const char** deriv = nullptr;
  const char** Qderiv = nullptr;
  szeltvarrec* next = nullptr;
};
using zeltvarrec = szeltvarrec;

// Derivative-use record: a variable that holds a ddx or ddt result.
struct szeltvarddrec {
  const char* name = nullptr;
  szeltvarddrec* next = nullptr;
  unsigned useddx : 1 = 0;
  unsigned useddt : 1 = 0;
};
using zeltvarddrec = szeltvarddrec;

struct szeltinit {
  const char* name;
  int nbarg1;
  int nbarg2;
};
extern const szeltinit zeltarith_fncts[];

// ---------------------------------------------------------------------------
// Module description, filled from the derivative file.
struct ZeltParamRec {
  const char* name = nullptr;
  const char* val = nullptr;
  int isdevice = 0;
  int type = 0;
};
struct ZeltAliasParamRec {
  const char* name = nullptr;
  const char* val = nullptr;
};
struct ZeltModIbranchRec {
  const char* name = nullptr;
  int Val_saved = 0;
  int Qval_saved = 0;
};
struct ZeltModVbranchRec {
  const char* name = nullptr;
  int hasvalue = 0;
  int Qval_saved = 0;  // charges contributed to the branch (one charge element)
};

extern const char* ZeltIn4thFileName;
extern std::string ZeltOutDir;  // directory of the input file ("" or ending in '/')
extern std::string ZeltModuleName;
extern std::string ZeltModuleNameLc;
extern int ZeltModuleNbArg;
extern std::vector<const char*> ZeltModuleArg;
extern int ZeltElectrNbArg;
extern std::vector<const char*> ZeltElectrArg;
extern std::vector<const char*> ZeltElectrArgHc;
extern int ZeltNbParam;
extern std::vector<ZeltParamRec> ZeltParamList;
extern int ZeltNbAliasParam;
extern std::vector<ZeltAliasParamRec> ZeltAliasParamList;
extern int ZeltModIntNbArg;
extern std::vector<const char*> ZeltModIntArg;
extern int ZeltModGenvNbArg;
extern std::vector<const char*> ZeltModGenvArg;
extern int ZeltModIbranchNbArg;
extern std::vector<ZeltModIbranchRec> ZeltModIbranchArg;
extern int ZeltModVbranchNbArg;
extern std::vector<ZeltModVbranchRec> ZeltModVbranchArg;
extern int ZeltFoundGndBranch;
extern int ZeltNbInitFunc;
extern const char* ZeltInitFuncName;
extern int ZeltNbLimitFunc;
extern const char* ZeltLimitFuncName;
extern int ZeltQelemNbArg;
extern std::vector<const char*> ZeltQelemArg;

// ---------------------------------------------------------------------------
// Functions of the equation text.
struct szeltAnalFuncArgrec {
  const char* name = nullptr;
  unsigned isptr : 1 = 0;
  unsigned type : 1 = 0;
  unsigned isdouble : 1 = 0;  // a real argument declared double, not DoubleRec
  unsigned declared : 1 = 0;  // its declaration has been read
};
using ZeltAfArgrec = szeltAnalFuncArgrec;

struct szeltAnalFuncRec {
  const char* name = nullptr;
  int type = 0;
  int FuncNbArg = 0;
  std::vector<ZeltAfArgrec> FuncArg;
  int LocRealNbArg = 0;
  std::vector<const char*> LocRealArg;
  int LocIntNbArg = 0;
  std::vector<const char*> LocIntArg;
};
using ZeltAnalFuncRec = szeltAnalFuncRec;

extern std::vector<ZeltAnalFuncRec> ZeltFunclist;
extern int ZeltNbAnalogFunc;
extern int ZeltAnalogFuncOn;
extern int ZeltPrintLevel;
extern int ZeltDdtFound;
extern int ZeltIfBlockOn;
// Depth of the for and while bodies being translated.
extern int ZeltLoopDepth;
extern int ZeltOpenBDone;
extern int ZeltNumArgFunc;
extern int ZeltVarQderNbArg;
extern std::vector<const char*> ZeltVarQderArg;
extern const char* const ZeltVarNotrecList[];
extern const int ZeltVarNotrecNbVar;
// C text of a name of ZeltVarNotrecList ($vt's name stands for an expression).
const char* zeltNotrecText(const char* name);
extern zeltvarrec* zeltvar_table;
extern zeltvarddrec* zeltvardd_table;

// Set by an action that ends the parse at once; the grammar then aborts.
extern int ZeltAbortParse;

// Scanner streams (flex) and the parser.
extern FILE* zeltyyin;
extern FILE* zeltyyout;
extern char* zeltyytext;
extern szeltsymrec* zeltyylval;
int zeltyyparse();
int zeltyylex();
int zeltyyerror(const char* message);
void zeltScannerReset();

// ---------------------------------------------------------------------------
// Text helpers. Every text lives until the process ends.
const char* zeltText(std::string_view text);
const char* zeltTakeText(std::string&& text);
// Gives back a text made by zeltText that nothing refers to any more (a
// text not made there is left alone).
void zeltReleaseText(const char* text);
// The text front + text + back. A text made by zeltText is taken over and
// grown where it stands (nothing may refer to it afterwards), so that a
// text built up bit by bit costs time in proportion to its length; any
// other text is copied.
const char* zeltExtendText(const char* text, std::string_view front, std::string_view back = {});
// Length of a text, without reading it through when zeltText made it.
std::size_t zeltTextLength(const char* text);
// Largest value or derivative text of one expression; past it the
// expression is refused.
constexpr std::size_t kZeltMaxExprText = 1u << 24;
std::string zeltFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void zeltOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
void zeltDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Counts an error, prints the message on the standard error stream and
// flushes it and the debug log.
void zeltError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The refusal of a function `fn` applied to an argument `arg` (its text)
// that uses ddt(), whose charge part the function could not pass on: one
// error, and the parse ends.
void zeltRefuseDdtArgument(const char* fn, const char* arg);
// Prints an internal error and ends the process with status 1.
[[noreturn]] void zeltInternalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline const char* zeltNullText(const char* t) {
  return t != nullptr ? t : "(null)";
}
bool zeltInList(const std::vector<const char*>& list, const char* name);
int zeltSignalIndex(const char* name);  // first index, -1 when no signal
bool zeltIsParam(const char* name);
const ZeltParamRec* zeltFindParam(const char* name);
bool zeltIsNotrec(const char* name);
// Splits a branch name a_b at its first underscore.
void zeltSplitBranch(const char* name, std::string& a, std::string& b);
std::string zeltUpper(std::string_view text);

// Value records and tables.
zeltsymrec* zeltputsym(const char* name, int type);
zeltvarrec* zeltputvar(const zeltsymrec* value);
zeltvarrec* zeltgetvar(const char* name);
zeltvarddrec* zeltputvardd(const zeltsymrec* value);
zeltvarddrec* zeltgetvardd(const char* name);
void zeltfreevardd();
int zeltNeedParenth(const char* text);
const szeltinit* zeltFindArithFnct(const char* name);

// Driver.
void zeltModuleNameFromFile(const char* fileName, std::string& lower, std::string& upper);
// Reads the derivative file into the module description, every line
// checked against the format; a missing or damaged item ends the process
// with one line naming the item, its line and the file, and status 1.
int zeltReadDerivFile(FILE* file, const char* fileName);
// Reads a derivative file of the earlier form; false (and nothing read)
// for a file of any other layout.
bool zeltReadEarlierDerivFile(FILE* file);
void zeltCountGndBranches();
int zelt4thMain(int argc, char** argv);
void zeltResetModule();

// Equation-source head and function frames.
void zeltWriteHead(FILE* out);
void zeltStartFunction(zeltsymrec* name, int action);
void zeltEndAnalogFunction();
void zeltEvaluateHead(zeltsymrec* list);
// Records the formal arguments of a module function in the order of its
// head; their declarations then give each its kind.
void zeltFunctionHeader(zeltsymrec* list);
void zeltDeclareParams(zeltsymrec* list, int rule);
void zeltEvaluatePrologue();
void zeltEvaluateEpilogue();
void zeltTopComment(const char* text, bool setLevel);
void zeltTopDecl(zeltsymrec* list, int rule);
// Real variables of the working storage (DoubleRec records), as declared.
extern std::vector<const char*> ZeltTopRealArg;
// The C text of a name in a $strobe argument list: a real variable's value,
// the other names as they are.
const char* zeltStrobeName(const char* name);

// Statements.
bool zeltIsIntName(const char* name);
const ZeltAfArgrec* zeltCurrentArg(const char* name);
zeltsymrec* zeltNodeListFirst(zeltsymrec* name);
zeltsymrec* zeltNodeListNext(zeltsymrec* list, zeltsymrec* name);
zeltsymrec* zeltContribution(zeltsymrec* tok, zeltsymrec* nodes, zeltsymrec* e, bool voltage);
zeltsymrec* zeltAssignRecord(zeltsymrec* var, zeltsymrec* e, bool throughPointer);
void zeltStatementFrame(zeltsymrec* r);
void zeltLocalDecl(zeltsymrec* list, int rule);
void zeltStmtComment(const char* text);
void zeltInitialModel();
void zeltInitialModelEnd();
void zeltBlockBegin();
void zeltBlockEnd();
void zeltIfHead(zeltsymrec* e);
void zeltElse();
void zeltIfEnd();
zeltsymrec* zeltForAssign(zeltsymrec* var, zeltsymrec* e);
void zeltForBegin();
void zeltForInit(zeltsymrec* a);
void zeltForCond(zeltsymrec* e);
void zeltForStep(zeltsymrec* a);
void zeltForEnd();
void zeltWhileHead(zeltsymrec* e);
void zeltWhileEnd();
void zeltSwitchHead(zeltsymrec* e);
void zeltCaseValue(zeltsymrec* v);
void zeltCaseBody();
void zeltCaseEnd();
void zeltDefaultHead();
void zeltSwitchEnd();
void zeltBreak();
void zeltReturn(zeltsymrec* e);
zeltsymrec* zeltCallArgFirst(zeltsymrec* e);
zeltsymrec* zeltCallArgNext(zeltsymrec* list, zeltsymrec* e);
// Arguments of a call of the module function named by the token fn: each
// is given as the C value its formal argument takes (by value or by
// address, DoubleRec, double or int).
zeltsymrec* zeltArgFirst(zeltsymrec* fn, zeltsymrec* e);
zeltsymrec* zeltArgNext(zeltsymrec* fn, zeltsymrec* list, zeltsymrec* e);
zeltsymrec* zeltCallStatement(zeltsymrec* f, zeltsymrec* args);
// The call text of the module function f named name: head (a format
// taking the name), then each argument of args, passed by address where the
// formal argument says so.
std::string zeltCallText(const char* name, const char* head, const zeltsymrec* args,
                         const ZeltAnalFuncRec& f);
// The call text of f with the argument list args, completed by the
// assignments that give variables passed through a temporary their values
// back: the whole keeps the value of the call.
std::string zeltCallWithCopyBack(const ZeltAnalFuncRec& f, const zeltsymrec* args,
                                 std::string call);

// Expressions.
zeltsymrec* zeltExprLiteral(zeltsymrec* tok, int type);
zeltsymrec* zeltExprVar(zeltsymrec* tok);
zeltsymrec* zeltExprIncDec(zeltsymrec* tok, int type);
zeltsymrec* zeltExprDdx(zeltsymrec* tok, zeltsymrec* a, zeltsymrec* var);
zeltsymrec* zeltExprCond(zeltsymrec* c, zeltsymrec* a, zeltsymrec* b);
zeltsymrec* zeltExprBranch(zeltsymrec* tok, zeltsymrec* nodes, bool voltage);
zeltsymrec* zeltExprBuiltin(zeltsymrec* f, zeltsymrec* args);
zeltsymrec* zeltExprModuleCall(zeltsymrec* g, zeltsymrec* args);
zeltsymrec* zeltExprCompare(zeltsymrec* a, zeltsymrec* b, const char* op);
zeltsymrec* zeltExprSum(zeltsymrec* a, zeltsymrec* b);
zeltsymrec* zeltExprDiff(zeltsymrec* a, zeltsymrec* b);
zeltsymrec* zeltExprProduct(zeltsymrec* a, zeltsymrec* b);
zeltsymrec* zeltExprQuotient(zeltsymrec* a, zeltsymrec* b);
zeltsymrec* zeltExprNeg(zeltsymrec* a);
zeltsymrec* zeltExprPtr(zeltsymrec* a, int type);
zeltsymrec* zeltExprParen(zeltsymrec* a);
// Negation of a derivative or charge text, folding of two number texts.
std::string zeltNegateText(const char* t);
bool zeltIsNumberText(const char* t);
std::string zeltFold(const char* a, const char* b, bool subtract);

// The device-source writers run after the parse.
void zeltWriteDeviceSources();
