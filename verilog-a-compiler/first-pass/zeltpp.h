// The first pass of the Verilog-A compiler: symbol records, the built-in
// tables, the module tables that the grammar fills and the derivative file is
// written from, the output streams and the translation helpers that the
// grammar actions call.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "zelt_common.h"

// ---------------------------------------------------------------------------
// Symbol records: one per name, number, string and call token, newest first.

struct szeltsymrec {
  std::string name;  // the token's text (scaled numbers: the reprinted value)
  std::string val;   // the C text the record stands for; empty: none
  int type = 0;      // a token code: the token, later the kind of value
  int nbarg = 0;     // names of a list, arguments of a call, nodes of a pair
  unsigned kind : 2 = 0;
  unsigned isptr : 1 = 0;
  szeltsymrec* next = nullptr;  // the record made before this one
};
typedef szeltsymrec zeltsymrec;

extern zeltsymrec* zeltsym_table;

zeltsymrec* zeltputsym(const char* name, int type);
zeltsymrec* zeltgetsym(const char* name);
void szeltinit_table();

// The built-in function table: Verilog-A name, C name, argument counts.
struct szeltinit {
  const char* fname;
  const char* rname;
  int nbarg1;
  int nbarg2;
};
extern const szeltinit zeltarith_fncts[];
// The row of a Verilog-A function name, or nullptr.
const szeltinit* zeltFindFunction(const std::string& fname);

// The names a module parameter may not take.
constexpr int ZeltNbKeyword = 79;
extern const char* const zeltkeywords[ZeltNbKeyword];

// ---------------------------------------------------------------------------
// Module tables.

struct szeltParamRec {
  std::string name;
  std::string val;  // default value as C text
  int isdevice = 0;
  int type = 0;
  std::string fromval;   // lower bound of the range; empty: none
  std::string fromkind;  // upper bound of the range; empty: none
};
typedef szeltParamRec ZeltParamRec;

struct szeltAliasAliasParamRec {
  std::string name;  // the parameter
  std::string val;   // the alias
};
typedef szeltAliasAliasParamRec ZeltAliasParamRec;

struct szeltSingleNameBranchRec {
  std::string name;
  std::string val;  // node pair "a,b" (or "a,gnd")
};
typedef szeltSingleNameBranchRec ZeltSingleNameBranchRec;

struct szeltAnalMacRec {
  std::string name;
  std::string val;  // body text when the body is an expression
  int MacNbArg = 0;
};
typedef szeltAnalMacRec ZeltAnalMacRec;

struct szeltAnalFuncArgrec {
  std::string name;
  unsigned isptr : 1 = 0;
  unsigned type : 1 = 0;
};
typedef szeltAnalFuncArgrec ZeltAfArgrec;

struct szeltAnalFuncRec {
  std::string name;
  int type = 0;  // 0 real, 1 integer
  std::vector<ZeltAfArgrec> FuncArg;
  std::vector<std::string> LocRealArg;
  std::vector<std::string> LocIntArg;
};
typedef szeltAnalFuncRec ZeltAnalFuncRec;
typedef szeltAnalFuncRec szeltCsourFuncRec;
typedef szeltAnalFuncRec ZeltCsourFuncRec;

struct szeltInitFuncRec {
  std::string name;
  std::vector<std::string> LocRealArg;
  std::vector<std::string> LocIntArg;
};
typedef szeltInitFuncRec ZeltInitFuncRec;
typedef szeltInitFuncRec szeltLimitFuncRec;
typedef szeltInitFuncRec ZeltLimitFuncRec;

// The counts of the tables are their sizes.
extern std::vector<std::string> ZeltModuleArg;
extern std::vector<std::string> ZeltElectrArg;
extern std::vector<std::string> ZeltModRealArg;
extern std::vector<std::string> ZeltModIntArg;
extern std::vector<std::string> ZeltModGenvArg;
extern std::vector<std::string> ZeltModIbranchArg;
extern std::vector<std::string> ZeltModVbranchArg;
extern std::vector<ZeltSingleNameBranchRec> ZeltModSbranchArg;
extern std::vector<ZeltParamRec> ZeltParamList;
extern std::vector<ZeltAliasParamRec> ZeltAliasParamList;
extern std::vector<ZeltAnalMacRec> ZeltMaclist;
extern std::vector<ZeltAnalFuncRec> ZeltFunclist;
extern std::vector<ZeltCsourFuncRec> ZeltCsourFunclist;
extern std::vector<ZeltInitFuncRec> ZeltInitFunclist;
extern std::vector<ZeltLimitFuncRec> ZeltLimitFunclist;

// ---------------------------------------------------------------------------
// Run state.

extern std::string ZeltInCppFileName;
extern std::string ZeltOutCppFileName;
extern std::string ZeltModuleName;    // upper case; empty until a module header
extern std::string ZeltModuleNameLc;  // lower case
extern int ZeltAnalogOn;
extern int ZeltDefineOn;
extern int ZeltDefineAuxOn;
extern int ZeltPrintLevel;
extern int ZeltPrintN0line;
extern int ZeltBeginBlockOn;
extern int ZeltAnalogFuncOn, ZeltAnalogFuncStart;
extern int ZeltCsourFuncOn, ZeltCsourFuncStart;
extern int ZeltInitFuncOn, ZeltLimitFuncOn;
extern int ZeltIncExtDefDoneOn;
constexpr int ZeltMaxCaseNesting = 32;
extern int ZeltNbCaseExp;
extern std::string ZeltCaseExp[ZeltMaxCaseNesting];
extern int ZeltCaseOn[ZeltMaxCaseNesting];

// Output streams: the current one (the scanner's yyout), the intermediate
// file and the function file.
extern FILE* yyin;
extern FILE* yyout;
extern char* yytext;
extern FILE* yyoutref;
extern FILE* yyoutfunc;

// Scanner and parser.
int zeltyylex();
int zeltyyparse();
// After the parse, however it ended: a define body it was reading is
// written out.
void ztParseEnd();
int zeltyyerror(const char* message);
extern "C" int yywrap();
// Starts scanning a new input stream at line 1 in the normal condition.
void zeltScanReset(FILE* input);

// Empties every table and resets the run state (tests run several inputs).
void zeltResetRun();

// Derivative file: written after the parse (exits with status 1 when it
// cannot be created). The default-value form is produced by
// zeltDerivDefaultText.
void szeltName_deriv_file();
std::string zeltDerivDefaultText(const std::string& text);
