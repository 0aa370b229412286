// The earlier first pass of the Verilog-A compiler: its symbol records, the
// module tables the grammar actions fill and the file writers read, the
// run state shared by the scanner and the actions, and the output
// conventions (line marker, indentation field, messages, debug lines).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "zelt_common.h"

// ---------------------------------------------------------------------------
// Symbol records: one per valued token occurrence, newest first. Texts are
// nullable: a null text is printed as "(null)" in debug lines.

struct szeltsymrec {
  const char* name = nullptr;
  const char* val = nullptr;
  int type = 0;
  int nbarg = 0;
  unsigned kind : 2 = 0;
  unsigned isptr : 1 = 0;
  szeltsymrec* next = nullptr;
  int ident = 0;  // the record's number in debug lines
};
typedef szeltsymrec zeltsymrec;

extern zeltsymrec* zeltsym_table;
zeltsymrec* zeltputsym(const char* name, int type);
zeltsymrec* zeltgetsym(const char* name);
void szeltinit_table();

// The built-in function table, ended by a row without names.
struct szeltinit {
  const char* fname;
  const char* rname;
  int nbarg1;
  int nbarg2;
};
extern const szeltinit zeltarith_fncts[];
const szeltinit* zeltFindFunction(const char* fname);

// ---------------------------------------------------------------------------
// Module tables.

struct szeltParamRec {
  const char* name = nullptr;
  const char* val = nullptr;
  int isdevice = 0;
  int type = 0;
  const char* fromval = nullptr;
  const char* fromkind = nullptr;  // the upper bound of the range
};
typedef szeltParamRec ZeltParamRec;

struct szeltAnalFuncArgrec {
  const char* name = nullptr;
  unsigned isptr : 1 = 0;
  unsigned type : 1 = 0;
};
typedef szeltAnalFuncArgrec ZeltAfArgrec;

struct szeltAnalFuncRec {
  const char* name = nullptr;
  int type = 0;
  std::vector<ZeltAfArgrec> FuncArg;  // FuncNbArg is its size
  std::vector<const char*> LocRealArg;
  std::vector<const char*> LocIntArg;
  bool headWritten = false;
};
typedef szeltAnalFuncRec ZeltAnalFuncRec;

struct szeltAnalMacRec {
  const char* name = nullptr;
  int MacNbArg = 0;
};
typedef szeltAnalMacRec ZeltAnalMacRec;

struct szeltSingleNameBranchRec {
  const char* name = nullptr;
  const char* val = nullptr;
};
typedef szeltSingleNameBranchRec ZeltSingleNameBranchRec;

// The counts of the tables are their sizes.
extern std::vector<const char*> ZeltModuleArg;
extern std::vector<const char*> ZeltElectrArg;
extern std::vector<const char*> ZeltModRealArg;
extern std::vector<const char*> ZeltModIntArg;
extern std::vector<const char*> ZeltModGenvArg;
extern std::vector<ZeltSingleNameBranchRec> ZeltModSbranchArg;
extern std::vector<const char*> ZeltModIbranchArg;
extern std::vector<const char*> ZeltModVbranchArg;
extern std::vector<ZeltParamRec> ZeltParamList;
extern std::vector<ZeltAnalFuncRec> ZeltFunclist;
extern std::vector<ZeltAnalMacRec> ZeltMaclist;

// ---------------------------------------------------------------------------
// Run state.

extern FILE* yyin;
extern FILE* yyout;
extern char* yytext;
extern const char* ZeltInCppFileName;
extern const char* ZeltModuleName;    // upper case; null until a module header
extern const char* ZeltModuleNameLc;  // lower case
extern int ZeltPrintN0line;
extern int ZeltPrintLevel;
extern int ZeltDefineOn;
extern int ZeltDefineAuxOn;
extern int ZeltAnalogOn;
extern int ZeltBeginBlockOn;
extern int ZeltAnalogFuncOn;
extern int ZeltAnalogFuncStart;
constexpr int ZeltMaxCase = 32;
extern int ZeltNbCaseExp;
extern const char* ZeltCaseExp[ZeltMaxCase];
extern int ZeltCaseOn[ZeltMaxCase];

// Set by an action that ends the parse at once.
extern bool ZeltAbortParse;

int yylex();
// Starts scanning a new input at line 1 in the normal state (tests).
void zeltScanReset(FILE* input);
int yyparse();
int zeltyyerror(const char* message);
extern "C" int yywrap();

// ---------------------------------------------------------------------------
// Texts and output conventions.

// A private copy that lives to the end of the run (null stays null).
const char* zeltText(const char* text);
const char* zeltText(const std::string& text);
// printf into a new text; texts longer than the 511 characters of a working
// buffer are reported as an error (and kept whole).
const char* zeltFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text for a %s conversion: "(null)" for a null text.
inline const char* S(const char* text) {
  return text != nullptr ? text : "(null)";
}
inline int ID(const zeltsymrec* rec) {
  return rec != nullptr ? rec->ident : 0;
}
// A built text of more than 511 characters: counted and reported.
void zeltCheckWorkText(const std::string& text);

void zeltOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line with the indentation field in front: ZeltPrintLevel blanks.
void zeltOutIndent(const char* format, ...) __attribute__((format(printf, 1, 2)));
void zeltDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void zeltDebugNoFlush(const char* format, ...) __attribute__((format(printf, 1, 2)));
void zeltLineMarker();
// "\\\n" inside a define body, else "\n".
void zeltStatementBreak();
// An error message: counted, written to stderr, stderr and the log flushed.
void zeltError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same without the flushes.
void zeltErrorNoFlush(const char* format, ...) __attribute__((format(printf, 1, 2)));
void zeltWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Splits a comma-joined list text into names (at most the first 512
// characters are looked at, as the working buffers allow).
std::vector<std::string> zeltSplitList(const char* text);

// The pending head of the current analog function.
void zeltWritePendingHead();

// The derivative and parameter files (exit 1 when one cannot be written).
void szeltName_deriv_file();
void szeltName_param_file();
