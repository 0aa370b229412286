// The run state of the earlier first pass, its symbol list, its built-in
// function table and the output conventions every action writes by.
#include <cstdarg>
#include <cstring>
#include <deque>

#include "earlier.h"
#include "earlier_parser.hpp"

// ---------------------------------------------------------------------------
// Tables and state.

std::vector<const char*> ZeltModuleArg;
std::vector<const char*> ZeltElectrArg;
std::vector<const char*> ZeltModRealArg;
std::vector<const char*> ZeltModIntArg;
std::vector<const char*> ZeltModGenvArg;
std::vector<ZeltSingleNameBranchRec> ZeltModSbranchArg;
std::vector<const char*> ZeltModIbranchArg;
std::vector<const char*> ZeltModVbranchArg;
std::vector<ZeltParamRec> ZeltParamList;
std::vector<ZeltAnalFuncRec> ZeltFunclist;
std::vector<ZeltAnalMacRec> ZeltMaclist;

const char* ZeltInCppFileName = nullptr;
const char* ZeltModuleName = nullptr;
const char* ZeltModuleNameLc = nullptr;
// Zero turns the line markers of zeltLineMarker off; any other value lets them through outside a
// define.
int ZeltPrintN0line = 1;
int ZeltPrintLevel = 1;
// Two tests read this differently: zeltLineMarker is silent from 1 upward, while
// zeltStatementBreak writes the backslash at exactly 1.
int ZeltDefineOn = 0;
int ZeltDefineAuxOn = 0;
int ZeltAnalogOn = 0;
int ZeltBeginBlockOn = 0;
int ZeltAnalogFuncOn = 0;
int ZeltAnalogFuncStart = 0;
int ZeltNbCaseExp = 0;
const char* ZeltCaseExp[ZeltMaxCase] = {};
int ZeltCaseOn[ZeltMaxCase] = {};
bool ZeltAbortParse = false;

// Head of a singly linked list with the newest record first; null until the first zeltputsym.
zeltsymrec* zeltsym_table = nullptr;

// The table of this pass. vt becomes _ut, the thermal-voltage function
// that the second pass defines.
const szeltinit zeltarith_fncts[] = {
    {"vt", "_ut", 1, 0},         {"ddt", "ddt", 1, 0},     {"idt", "idt", 1, 0},
    {"abs", "ABS", 1, 0},        {"sin", "sin", 1, 0},     {"cos", "cos", 1, 0},
    {"tan", "tan", 1, 0},        {"asin", "asin", 1, 0},   {"acos", "acos", 1, 0},
    {"atan", "atan", 1, 0},      {"log", "log10", 1, 0},   {"ln", "log", 1, 0},
    {"log10", "log10", 1, 0},    {"exp", "exp", 1, 0},     {"limexp", "exp", 1, 0},
    {"sqrt", "sqrt", 1, 0},      {"cbrt", "cbrt", 1, 0},   {"floor", "floor", 1, 0},
    {"sinh", "sinh", 1, 0},      {"cosh", "cosh", 1, 0},   {"tanh", "tanh", 1, 0},
    {"asinh", "asinh", 1, 0},    {"acosh", "acosh", 1, 0}, {"atanh", "atanh", 1, 0},
    {"ceil", "ceil", 1, 0},      {"pow", "pow", 2, 0},     {"atan2", "atan2", 2, 0},
    {"hypot", "hypot", 2, 0},    {"min", "MIN", 2, 0},     {"max", "MAX", 2, 0},
    {"strobe", "printf", 49, 0}, {nullptr, nullptr, 0, 0}};

// Linear, case-sensitive search that stops at the row with a null name, so that row must stay last
// in the table. The result points into the static table and is not to be freed.
const szeltinit* zeltFindFunction(const char* fname) {
  if (fname == nullptr) return nullptr;
  for (const szeltinit* row = zeltarith_fncts; row->fname != nullptr; ++row) {
    if (std::strcmp(fname, row->fname) == 0) return row;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Texts: every text of the run lives in one store up to the end.

namespace {
// A deque does not move its elements when it grows at the end, so the c_str() pointers handed out
// by zeltText stay valid. In a vector, growth would move short strings and leave those pointers
// dangling. Nothing may be erased from it while the run goes on.
std::deque<std::string>& textStore() {
  static std::deque<std::string> store;
  return store;
}
// The list links records by address, so these too must never move.
std::deque<zeltsymrec>& recordStore() {
  static std::deque<zeltsymrec> store;
  return store;
}

std::string vformat(const char* format, va_list args) {
  va_list copy;
  // Measuring uses up a va_list, so the first pass runs on a copy and args is kept for the writing
  // pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A format error (negative length) and an empty result both give an empty string.
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}
}  // namespace

// Null stays null, so an unset text can be told from an empty one. Equal texts are stored again at
// each call, so compare contents, not pointers.
const char* zeltText(const char* text) {
  if (text == nullptr) return nullptr;
  return textStore().emplace_back(text).c_str();
}

const char* zeltText(const std::string& text) {
  return textStore().emplace_back(text).c_str();
}

// Reports and counts an error but neither cuts the text nor stops the caller: 511 characters pass,
// 512 are reported, and zeltFormat still returns the whole text.
void zeltCheckWorkText(const std::string& text) {
  if (text.size() <= 511) return;
  zeltError("!! Error: Text too long (%d > 511 characters):  near '%.40s...' in line number:%d .\n",
            static_cast<int>(text.size()), text.c_str(), ZeltCurLineNumber);
}

const char* zeltFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  zeltCheckWorkText(text);
  return zeltText(text);
}

void zeltOut(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(yyout, format, args);
  va_end(args);
}

void zeltOutIndent(const char* format, ...) {
  // The field of width ZeltPrintLevel filled by one blank: a width below 1
  // still writes the blank, a negative one pads on the right.
  std::fprintf(yyout, "%*c", ZeltPrintLevel, ' ');
  va_list args;
  va_start(args, format);
  std::vfprintf(yyout, format, args);
  va_end(args);
}

// Leaves the text in the stream's buffer, which suits the many lines of a symbol search; zeltDebug
// and zeltError push it out later.
void zeltDebugNoFlush(const char* format, ...) {
  if (DebugFile == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(DebugFile, format, args);
  va_end(args);
}

void zeltDebug(const char* format, ...) {
  if (DebugFile == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(DebugFile, format, args);
  va_end(args);
  std::fflush(DebugFile);
}

void zeltLineMarker() {
  // A directive needs a line of its own, and its newline would end the macro body being written,
  // so none is written inside a define.
  if (ZeltDefineOn < 1 && ZeltPrintN0line != 0)
    zeltOut("\n#line  %d  \"%s\" ", ZeltCurLineNumber,
            zeltQuotedFileName(S(ZeltInCppFileName)).c_str());
}

void zeltStatementBreak() {
  // A macro body continues on the next line only if the newline follows a backslash.
  zeltOut(ZeltDefineOn == 1 ? "\\\n" : "\n");
}

void zeltErrorNoFlush(const char* format, ...) {
  ++ZeltCurErrNumber;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void zeltError(const char* format, ...) {
  ++ZeltCurErrNumber;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
  // Brings the log on disk up to the point of the error, including lines from zeltDebugNoFlush.
  if (DebugFile != nullptr) std::fflush(DebugFile);
}

void zeltWarning(const char* format, ...) {
  // Warnings have their own counter and leave ZeltCurErrNumber alone.
  ++ZeltCurWarnNumber;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

// Splits at commas without trimming blanks: "a,,b" gives "a", "" and "b", while "a," gives only
// "a". The bound of 512 takes in whole any text that zeltCheckWorkText accepts.
std::vector<std::string> zeltSplitList(const char* text) {
  std::vector<std::string> names;
  if (text == nullptr) return names;
  std::string name;
  for (size_t i = 0; i < 512 && text[i] != '\0'; ++i) {
    if (text[i] == ',') {
      names.push_back(name);
      // No comma follows the last name, so its last character has to close it.
      name.clear();
    } else if (text[i + 1] == '\0') {
      name += text[i];
      names.push_back(name);
      break;
    } else {
      name += text[i];
    }
  }
  return names;
}

// ---------------------------------------------------------------------------
// Symbol list.

zeltsymrec* zeltputsym(const char* name, int type) {
  if (name == nullptr || *name == '\0') return nullptr;
  zeltsymrec* rec = &recordStore().emplace_back();
  // The size after the append, so numbering starts at 1; the log shows this number instead of an
  // address.
  rec->ident = static_cast<int>(recordStore().size());
  zeltDebugNoFlush(" Debug : zeltputsym:  ptr:%d:  sym_name:'%s'  type:%d(V:%d)\n", rec->ident,
                   name, type, TK_VAR);
  rec->name = zeltText(name);
  rec->type = type;
  // Added at the head without looking for duplicates, so a later symbol hides an earlier one of
  // the same name from zeltgetsym.
  rec->next = zeltsym_table;
  zeltsym_table = rec;
  return rec;
}

zeltsymrec* zeltgetsym(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  // Each record visited is logged up to the match, so with a debug file open a failed search
  // writes the whole list.
  for (zeltsymrec* rec = zeltsym_table; rec != nullptr; rec = rec->next) {
    zeltDebugNoFlush(" Debug : zeltgetsym: ptr:%d:  name:'%-20s' val:'%s' type:%d   isptr:%d \n",
                     rec->ident, S(rec->name), S(rec->val), rec->type, rec->isptr);
    if (std::strcmp(rec->name, name) == 0) {
      zeltDebugNoFlush(" Debug : zeltgetsym: FOUND :ptr:%d:  name:'%-20s'  val:'%s'  type:%d  \n",
                       rec->ident, S(rec->name), S(rec->val), rec->type);
      return rec;
    }
  }
  return nullptr;
}

// Enters each built-in under its source name with the output name as val: "ln" carries "log", and
// "log" carries "log10". Table names must not be empty, since the record from zeltputsym is used
// without a null test.
void szeltinit_table() {
  for (const szeltinit* row = zeltarith_fncts; row->fname != nullptr; ++row) {
    zeltsymrec* rec = zeltputsym(row->fname, TK_FNCT);
    rec->val = zeltText(row->rname);
  }
  zeltsymrec* pi = zeltputsym("PI", TK_VAR);
  pi->val = zeltText("3.1415926");
}

int zeltyyerror(const char* message) {
  // The parser engine's own word for a full stack.
  if (std::strcmp(message, "memory exhausted") == 0) message = "parser stack overflow";
  return zeltReportSyntaxError(message, yytext);
}

extern "C" int yywrap() {
  // Tells the scanner that no further input follows, so the end of the file ends the scan.
  return 1;
}
