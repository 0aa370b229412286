// Symbol records, the built-in function table and the reserved names.
#include <cstring>

#include "zeltpp.h"
#include "zeltpp_parser.hpp"

zeltsymrec* zeltsym_table = nullptr;

const szeltinit zeltarith_fncts[] = {
    {"vt", "_ut", 1, 0},      {"ddt", "ddt", 1, 0},        {"ddx", "ddx", 2, 0},
    {"idt", "idt", 1, 0},     {"abs", "ABS", 1, 0},        {"sin", "sin", 1, 0},
    {"cos", "cos", 1, 0},     {"tan", "tan", 1, 0},        {"asin", "asin", 1, 0},
    {"acos", "acos", 1, 0},   {"atan", "atan", 1, 0},      {"log", "log10", 1, 0},
    {"ln", "log", 1, 0},      {"log10", "log10", 1, 0},    {"exp", "exp", 1, 0},
    {"limexp", "exp", 1, 0},  {"sqrt", "sqrt", 1, 0},      {"cbrt", "cbrt", 1, 0},
    {"floor", "floor", 1, 0}, {"sinh", "sinh", 1, 0},      {"cosh", "cosh", 1, 0},
    {"tanh", "tanh", 1, 0},   {"asinh", "asinh", 1, 0},    {"acosh", "acosh", 1, 0},
    {"atanh", "atanh", 1, 0}, {"ceil", "ceil", 1, 0},      {"pow", "pow", 2, 0},
    {"atan2", "atan2", 2, 0}, {"hypot", "hypot", 2, 0},    {"min", "MIN", 2, 0},
    {"max", "MAX", 2, 0},     {"strobe", "printf", 49, 0}, {"", "", 0, 0}};

const char* const zeltkeywords[ZeltNbKeyword] = {
    "val",       "Qval",      "KABSTOL",  "KRTOL",     "KCHGTOL",  "KVNTOL",     "KGMIN",
    "KGMAX",     "KBOLTZ",    "KQCHARGE", "KKELVIN",   "ABS",      "ABSPRIM",    "MIN",
    "MINPRIM",   "MAX",       "MAXPRIM",  "ut",        "UTPRIM",   "vt",         "ddt",
    "ddx",       "idt",       "DDTPRIM",  "SINPRIM",   "COSPRIM",  "TANPRIM",    "ASINPRIM",
    "ACOSPRIM",  "ATANPRIM",  "LOGPRIM",  "LOG10PRIM", "EXPPRIM",  "LIMEXPPRIM", "SQRTPRIM",
    "CBRTPRIM",  "FLOORPRIM", "CEILPRIM", "SINHPRIM",  "COSHPRIM", "TANHPRIM",   "ASINHPRIM",
    "ACOSHPRIM", "ATANHPRIM", "POWPRIM",  "ATAN2PRIM", "limexp",   "abs",        "sin",
    "cos",       "tan",       "asin",     "acos",      "atan",     "ln",         "log10",
    "log",       "log10",     "exp",      "exp",       "sqrt",     "cbrt",       "floor",
    "sinh",      "cosh",      "tanh",     "asinh",     "acosh",    "atanh",      "ceil",
    "pow",       "atan2",     "hypot",    "MIN",       "MAX",      "level",      "area",
    "temp",      "printf"};

const szeltinit* zeltFindFunction(const std::string& fname) {
  for (const szeltinit* row = zeltarith_fncts; row->fname[0] != '\0'; ++row) {
    if (fname == row->fname) return row;
  }
  return nullptr;
}

zeltsymrec* zeltputsym(const char* name, int type) {
  if (name == nullptr || *name == '\0') return nullptr;
  auto* rec = new zeltsymrec;
  rec->name = name;
  rec->type = type;
  rec->next = zeltsym_table;
  zeltsym_table = rec;
  if (DebugFile != nullptr) std::fprintf(DebugFile, " Debug : putsym : '%s' type:%d\n", name, type);
  return rec;
}

zeltsymrec* zeltgetsym(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  for (zeltsymrec* rec = zeltsym_table; rec != nullptr; rec = rec->next) {
    if (DebugFile != nullptr) {
      std::fprintf(DebugFile, " Debug : getsym : '%s' val:'%s' type:%d\n", rec->name.c_str(),
                   rec->val.c_str(), rec->type);
    }
    if (rec->name == name) return rec;
  }
  return nullptr;
}

void szeltinit_table() {
  for (const szeltinit* row = zeltarith_fncts; row->fname[0] != '\0'; ++row) {
    zeltsymrec* rec = zeltputsym(row->fname, TK_FNCT);
    rec->val = row->rname;
  }
  zeltsymrec* pi = zeltputsym("PI", TK_VAR);
  pi->val = "3.1415926";
}
