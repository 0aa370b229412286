// Grammar actions of the first pass: the text written to the intermediate
// and function files, the module tables and the name checks.
#include "zeltpp_translate.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "zeltpp_parser.hpp"

// ---------------------------------------------------------------------------
// Run state.

std::vector<std::string> ZeltModuleArg;
std::vector<std::string> ZeltElectrArg;
std::vector<std::string> ZeltModRealArg;
std::vector<std::string> ZeltModIntArg;
std::vector<std::string> ZeltModGenvArg;
std::vector<std::string> ZeltModIbranchArg;
std::vector<std::string> ZeltModVbranchArg;
std::vector<ZeltSingleNameBranchRec> ZeltModSbranchArg;
std::vector<ZeltParamRec> ZeltParamList;
std::vector<ZeltAliasParamRec> ZeltAliasParamList;
std::vector<ZeltAnalMacRec> ZeltMaclist;
std::vector<ZeltAnalFuncRec> ZeltFunclist;
std::vector<ZeltCsourFuncRec> ZeltCsourFunclist;
std::vector<ZeltInitFuncRec> ZeltInitFunclist;
std::vector<ZeltLimitFuncRec> ZeltLimitFunclist;

std::string ZeltInCppFileName;
std::string ZeltOutCppFileName;
std::string ZeltModuleName;
std::string ZeltModuleNameLc;
int ZeltAnalogOn = 0;
int ZeltDefineOn = 0;
int ZeltDefineAuxOn = 0;
int ZeltPrintLevel = 1;
int ZeltPrintN0line = 1;
int ZeltBeginBlockOn = 0;
int ZeltAnalogFuncOn = 0, ZeltAnalogFuncStart = 0;
int ZeltCsourFuncOn = 0, ZeltCsourFuncStart = 0;
int ZeltInitFuncOn = 0, ZeltLimitFuncOn = 0;
int ZeltIncExtDefDoneOn = 0;
int ZeltNbCaseExp = 0;
std::string ZeltCaseExp[ZeltMaxCaseNesting];
int ZeltCaseOn[ZeltMaxCaseNesting];

FILE* yyoutref = nullptr;
FILE* yyoutfunc = nullptr;

namespace {
// How far the name checks have looked into each module table: every clash
// is reported once, at the declaration that brings it, so that a name
// declared again and again gives one line a declaration, not one line for
// every earlier copy. A name recorded while a macro definition is written
// is looked at with the next declaration of its kind.
size_t gCheckedElectr = 0, gCheckedReal = 0, gCheckedInt = 0, gCheckedGenv = 0;

// The record names of the init (0) and limit (1) functions whose heads the
// current module has written, empty while it has none. A head takes the
// signals declared before it, and the load entry passes every signal of the
// module: a signal declared after such a head is refused.
std::string gNodeFuncHead[2];

}  // namespace

void zeltResetRun() {
  ZeltModuleArg.clear();
  ZeltElectrArg.clear();
  ZeltModRealArg.clear();
  ZeltModIntArg.clear();
  ZeltModGenvArg.clear();
  ZeltModIbranchArg.clear();
  ZeltModVbranchArg.clear();
  ZeltModSbranchArg.clear();
  ZeltParamList.clear();
  ZeltAliasParamList.clear();
  gCheckedElectr = gCheckedReal = gCheckedInt = gCheckedGenv = 0;
  gNodeFuncHead[0].clear();
  gNodeFuncHead[1].clear();
  ZeltMaclist.clear();
  ZeltFunclist.clear();
  ZeltCsourFunclist.clear();
  ZeltInitFunclist.clear();
  ZeltLimitFunclist.clear();
  ZeltModuleName.clear();
  ZeltModuleNameLc.clear();
  ZeltAnalogOn = ZeltDefineOn = ZeltDefineAuxOn = ZeltBeginBlockOn = 0;
  ZeltAnalogFuncOn = ZeltAnalogFuncStart = ZeltCsourFuncOn = ZeltCsourFuncStart = 0;
  ZeltInitFuncOn = ZeltLimitFuncOn = ZeltIncExtDefDoneOn = ZeltNbCaseExp = 0;
  ZeltPrintLevel = 1;
  ZeltCurErrNumber = ZeltCurWarnNumber = 0;
  ZeltCurLineNumber = 1;
  zeltSetCurSymName("");
}

// ---------------------------------------------------------------------------
// Output helpers.

namespace {

const char* cstr(const std::string& s) {
  return s.c_str();
}

void trace(const char* format, ...) {
  if (DebugFile == nullptr) return;
  std::fprintf(DebugFile, " Debug : line:%d : ", ZeltCurLineNumber);
  va_list args;
  va_start(args, format);
  std::vfprintf(DebugFile, format, args);
  va_end(args);
  std::fputc('\n', DebugFile);
  std::fflush(DebugFile);
}

void flushStreams() {
  std::fflush(stderr);
  if (DebugFile != nullptr) std::fflush(DebugFile);
}

// One error: counted, printed on the standard error stream, both flushed.
void report(const char* format, ...) {
  ++ZeltCurErrNumber;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  flushStreams();
}

// Reports, with `message` (the name, `near` and the line number), each
// entry of `table` from `from` on that equals an entry of `others`: the
// entries of `others` in the outer loop, each entry of `table` at most once.
void reportClashesOnce(const std::vector<std::string>& others,
                       const std::vector<std::string>& table, size_t from, const char* message,
                       const char* near) {
  std::vector<bool> done(table.size() > from ? table.size() - from : 0, false);
  for (const auto& other : others) {
    for (size_t i = from; i < table.size(); ++i) {
      if (done[i - from] || other != table[i]) continue;
      done[i - from] = true;
      report(message, cstr(table[i]), near, ZeltCurLineNumber);
    }
  }
}

std::vector<std::string> paramNames() {
  std::vector<std::string> names;
  for (const auto& p : ZeltParamList) names.push_back(p.name);
  return names;
}

void warn(const char* format, ...) {
  ++ZeltCurWarnNumber;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  flushStreams();
}

void marker(FILE* out) {
  if (ZeltDefineOn <= 0 && ZeltPrintN0line != 0) {
    std::fprintf(out, "\n#line  %d  \"%s\" ", ZeltCurLineNumber,
                 zeltQuotedFileName(ZeltInCppFileName).c_str());
  }
}

void lineStart(FILE* out) {
  std::fputs(ZeltDefineOn == 1 ? "\\\n" : "\n", out);
}

std::vector<std::string> splitNames(const std::string& list) {
  std::vector<std::string> names;
  std::string current;
  for (char c : list) {
    if (c == ',') {
      names.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!list.empty()) names.push_back(current);
  return names;
}

// Splits an argument text at the commas outside parentheses.
std::vector<std::string> splitArgs(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  args.push_back(current);
  return args;
}

bool contains(const std::vector<std::string>& table, const std::string& name) {
  for (const auto& entry : table) {
    if (entry == name) return true;
  }
  return false;
}

std::string toUpper(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return r;
}

std::string toLower(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return r;
}

const ZeltAnalMacRec* findMacro(const std::string& name) {
  for (const auto& mac : ZeltMaclist) {
    if (mac.name == name) return &mac;
  }
  return nullptr;
}

const ZeltAfArgrec* findArg(const ZeltAnalFuncRec& func, const std::string& name) {
  for (const auto& arg : func.FuncArg) {
    if (arg.name == name) return &arg;
  }
  return nullptr;
}

// The name of a C-level function record without its module-name prefix.
std::string withoutModulePrefix(const std::string& recordName) {
  size_t k = ZeltModuleNameLc.size();
  return recordName.size() >= k ? recordName.substr(k) : std::string();
}

bool inCLevelFunction() {
  return ZeltInitFuncOn != 0 || ZeltLimitFuncOn != 0 || ZeltCsourFuncOn != 0;
}

// Whether `name` is the name of the function whose body is being read,
// which stands there for the variable that holds the function's result.
bool isOwnFunctionName(const std::string& name) {
  if (ZeltAnalogFuncOn == 1 && !ZeltFunclist.empty()) return ZeltFunclist.back().name == name;
  if (ZeltInitFuncOn == 1 && !ZeltInitFunclist.empty())
    return withoutModulePrefix(ZeltInitFunclist.back().name) == name;
  if (ZeltLimitFuncOn == 1 && !ZeltLimitFunclist.empty())
    return withoutModulePrefix(ZeltLimitFunclist.back().name) == name;
  if (ZeltCsourFuncOn == 1 && !ZeltCsourFunclist.empty())
    return withoutModulePrefix(ZeltCsourFunclist.back().name) == name;
  return false;
}

const char* textOf(const zeltsymrec* rec) {
  return rec->val.empty() ? rec->name.c_str() : rec->val.c_str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Top level.

namespace {
// 1 from the define's name to the end of its body: the scanner's
// ZeltDefineOn alone is also set by a misplaced directive.
int gDefineOpen = 0;

// The text of a define body is gathered here while the body is read, so
// that a body of statements reaches the function file as well: the
// csource, initnode and limitnode functions written there use the macros
// too, and an empty definition there would drop the statements silently.
char* gDefineText = nullptr;
size_t gDefineSize = 0;
FILE* gDefineOut = nullptr;

void defineCaptureStart() {
  if (gDefineOut != nullptr) return;
  gDefineOut = open_memstream(&gDefineText, &gDefineSize);
  if (gDefineOut != nullptr) yyout = gDefineOut;
}

// Ends the gathering: the body goes to the intermediate file and, for a
// body of statements, to the function file too.
void defineCaptureEnd(bool toFunctionFile) {
  if (gDefineOut == nullptr) return;
  std::fclose(gDefineOut);
  gDefineOut = nullptr;
  yyout = yyoutref;
  if (gDefineText != nullptr) {
    std::fwrite(gDefineText, 1, gDefineSize, yyoutref);
    if (toFunctionFile) std::fwrite(gDefineText, 1, gDefineSize, yyoutfunc);
  }
  std::free(gDefineText);
  gDefineText = nullptr;
  gDefineSize = 0;
}
}  // namespace

void ztParseEnd() {
  defineCaptureEnd(false);
}

void ztRecoverTopLevel() {
  defineCaptureEnd(false);
  ZeltPrintLevel = 1;
  ZeltDefineOn = 0;
  gDefineOpen = 0;
}

void ztRecoverInner() {
  // A define directive met where none may stand turned line ends into
  // tokens; once its statement is skipped they are layout again.
  if (gDefineOpen == 0) ZeltDefineOn = 0;
}

void ztTopComment(zeltsymrec* comment) {
  ZeltPrintLevel = 1;
  std::fprintf(yyout, "\n/* %s */", zeltCommentText(comment->name.substr(2)).c_str());
}

void ztInclude(zeltsymrec* includeName) {
  ZeltPrintLevel = 1;
  trace("include %s", cstr(includeName->name));
  std::fprintf(yyout, "\n#include %s \n", cstr(includeName->name));
  marker(yyout);
}

void ztIfdef(zeltsymrec* name) {
  ZeltPrintLevel = 1;
  std::fprintf(yyout, "\n#ifdef %s \n", cstr(name->name));
  marker(yyout);
  std::fprintf(yyoutfunc, "\n#ifdef %s \n", cstr(name->name));
}

void ztElsedef(zeltsymrec* directive) {
  ZeltPrintLevel = 1;
  std::fprintf(yyout, "\n#else /* %s */\n", cstr(directive->name));
  marker(yyout);
  std::fprintf(yyoutfunc, "\n#else /* %s */\n", cstr(directive->name));
}

void ztEndif(zeltsymrec* directive) {
  ZeltPrintLevel = 1;
  std::fprintf(yyout, "\n#endif /* %s */\n", cstr(directive->name));
  marker(yyout);
  std::fprintf(yyoutfunc, "\n#endif /* %s */\n", cstr(directive->name));
}

void ztDefineName(zeltsymrec* name) {
  ZeltPrintLevel = 1;
  trace("define %s", cstr(name->name));
  ZeltMaclist.push_back({name->name, "", 0});
  std::fprintf(yyout, "\n#define %s ", cstr(name->name));
  std::fprintf(yyoutfunc, "\n#define %s ", cstr(name->name));
  name->val = name->name;
  ZeltDefineOn = 1;
  gDefineOpen = 1;
  defineCaptureStart();
}

void ztDefineArgs(zeltsymrec* name, zeltsymrec* list) {
  ZeltPrintLevel = 1;
  trace("define %s(%s)", cstr(name->name), cstr(list->val));
  ZeltMaclist.push_back({name->name, "", list->nbarg});
  std::fprintf(yyout, "\n#define %s(%s) ", cstr(name->name), cstr(list->val));
  std::fprintf(yyoutfunc, "\n#define %s(%s) ", cstr(name->name), cstr(list->val));
  name->val = name->name + "(" + list->val + ")";
  ZeltDefineOn = 1;
  gDefineOpen = 1;
  defineCaptureStart();
}

void ztDefineBodyExpr(zeltsymrec* expr) {
  std::fprintf(yyout, "%s \n", cstr(expr->val));
  const char* funcText = expr->val.c_str();
  if (expr->type == TK_VAR && funcText[0] == '_') ++funcText;
  std::fprintf(yyoutfunc, "%s \n", funcText);
  if (!ZeltMaclist.empty()) ZeltMaclist.back().val = expr->val;
}

void ztDefineEnd(int statements) {
  defineCaptureEnd(statements != 0);
  ZeltDefineOn = 0;
  gDefineOpen = 0;
  ZeltPrintLevel = 1;
}

zeltsymrec* ztNameListFirst(zeltsymrec* name) {
  name->val = name->name;
  name->nbarg = 1;
  return name;
}

zeltsymrec* ztNameListAdd(zeltsymrec* list, zeltsymrec* name) {
  list->val += "," + name->name;
  list->nbarg += 1;
  return list;
}

void ztModuleHeader(zeltsymrec* name, zeltsymrec* ports) {
  ZeltPrintLevel = 1;
  trace("module %s ( %s )", cstr(name->name), cstr(ports->val));
  marker(yyout);
  ZeltModuleName = toUpper(name->name);
  ZeltModuleNameLc = toLower(name->name);
  ZeltElectrArg.clear();
  gCheckedElectr = 0;
  gNodeFuncHead[0].clear();
  gNodeFuncHead[1].clear();
  ZeltModuleArg = splitNames(ports->val);
  if (ZeltDefineAuxOn == 0) {
    std::fputs("\n\n", yyout);
    std::fputs("#define      V(x)       x    \n", yyout);
    std::fputs("#define      V2(x,y)   (x-y) \n", yyout);
    ZeltDefineAuxOn = 1;
  }
  std::fputs("\n\n", yyout);
  std::fprintf(yyout, "/*  Start of Module %s ( %s ) */", cstr(name->name), cstr(ports->val));
  std::fputs("\n", yyout);
  ZeltAnalogOn = 0;
}

bool ztAnalogStart() {
  ZeltPrintLevel = 4;
  marker(yyout);
  std::fprintf(yyout, "\n/* Module : '%s'     Electrical :", cstr(ZeltModuleName));
  for (const auto& sig : ZeltElectrArg) std::fprintf(yyout, " %s", cstr(sig));
  std::fputs(" */\n", yyout);
  for (const auto& port : ZeltModuleArg) {
    if (!contains(ZeltElectrArg, port)) {
      report(
          "!! Error : '%s' not found in Electrical signals of module '%s'  in line number:%d ??  "
          ".\n",
          cstr(port), cstr(ZeltModuleName), ZeltCurLineNumber);
    }
  }
  struct Round {
    const std::vector<std::string>* table;
    const char* message;
  };
  const Round rounds[] = {
      {&ZeltModRealArg,
       "!! Error : Using a Model Parameter name:'%s' also as  Module Real variable in "
       "Module:'%s'?? .\n"},
      {&ZeltModIntArg,
       "!! Error : Using a Model Parameter name:'%s' also as  Module Integer variable in "
       "Module:'%s'?? .\n"},
      {&ZeltModGenvArg,
       "!! Error : Using a Model Parameter name:'%s' also as  Module Generic variable in "
       "Module:'%s'?? .\n"}};
  for (const auto& round : rounds) {
    for (const auto& param : ZeltParamList) {
      if (contains(*round.table, param.name)) {
        report(round.message, cstr(param.name), cstr(ZeltModuleName));
        return false;
      }
    }
  }
  std::fprintf(yyout, "\nint\n%sevaluate (", cstr(ZeltModuleName));
  for (size_t i = 0; i < ZeltElectrArg.size(); ++i) {
    std::fprintf(yyout, i + 1 < ZeltElectrArg.size() ? " %s," : " %s", cstr(ZeltElectrArg[i]));
  }
  std::fputs(") ", yyout);
  if (!ZeltElectrArg.empty()) {
    std::fputs("\n double   ", yyout);
    for (size_t i = 0; i < ZeltElectrArg.size(); ++i) {
      std::fprintf(yyout, i + 1 < ZeltElectrArg.size() ? " %s," : " %s;", cstr(ZeltElectrArg[i]));
    }
  }
  std::fputs("\n{ ", yyout);
  ZeltAnalogOn = 1;
  return true;
}

void ztModuleEnd() {
  trace("endmodule %s", cstr(ZeltModuleName));
  std::fputs("\n", yyout);
  std::fprintf(yyout, "\n} /* End of Module '%s' */\n\n", cstr(ZeltModuleName));
  std::fputs("\n\n", yyout);
  ZeltPrintLevel = 1;
}

// ---------------------------------------------------------------------------
// Module items.

void ztItemComment(zeltsymrec* comment) {
  ZeltPrintLevel = 1;
  std::fprintf(yyout, "\n/* %s */", zeltCommentText(comment->name.substr(2)).c_str());
}

void ztPortDirection(int which) {
  ZeltPrintLevel = 1;
  static const char* const messages[] = {
      "!! Warning : Module Input signal are considered as equivalent to Module Inout signal .\n",
      "!! Warning : Module Output signal are considered as equivalent to Module Inout signal .\n",
      "!! Warning : all module external signal are all by default considered as Inout signal .\n"};
  warn("%s", messages[which]);
}

void ztElectrical(zeltsymrec* list) {
  ZeltPrintLevel = 1;
  trace("electrical %s", cstr(list->val));
  const size_t known = ZeltElectrArg.size();
  for (const auto& name : splitNames(list->val)) ZeltElectrArg.push_back(name);
  for (int k = 0; k < 2; ++k) {
    if (gNodeFuncHead[k].empty()) continue;
    for (size_t i = known; i < ZeltElectrArg.size(); ++i) {
      report(k == 0 ? "!! Error : Electrical signal:'%s' declared after the Init Function:'%s'  "
                      "in line number:%d ??  .\n"
                    : "!! Error : Electrical signal:'%s' declared after the Limit Function:'%s'  "
                      "in line number:%d ??  .\n",
             cstr(ZeltElectrArg[i]), cstr(gNodeFuncHead[k]), ZeltCurLineNumber);
    }
  }
  const char* near = cstr(list->val);
  const size_t from = gCheckedElectr;
  gCheckedElectr = ZeltElectrArg.size();
  reportClashesOnce(
      paramNames(), ZeltElectrArg, from,
      "!! Error: Same Name for electrical var:'%s'  and parameter :  near '%s' in line "
      "number:%d .\n",
      near);
  struct Check {
    const std::vector<std::string>* table;
    const char* message;
  };
  const Check checks[] = {
      {&ZeltModRealArg,
       "!! Error: Same Name for electrical var:'%s' and  Module Real Var:  near '%s' in line "
       "number:%d .\n"},
      {&ZeltModIntArg,
       "!! Error: Same Name for electrical var:'%s' and  Module Integer Var:  near '%s' in line "
       "number:%d .\n"},
      {&ZeltModGenvArg,
       "!! Error: Same Name for electrical var:'%s' and  Module Generic Var:  near '%s' in line "
       "number:%d .\n"}};
  for (const auto& check : checks)
    reportClashesOnce(*check.table, ZeltElectrArg, from, check.message, near);
}

void ztModuleVars(int which, zeltsymrec* list) {
  ZeltPrintLevel = 1;
  trace("module variables %d %s", which, cstr(list->val));
  std::vector<std::string>* tables[] = {&ZeltModRealArg, &ZeltModIntArg, &ZeltModGenvArg};
  std::vector<std::string>& mine = *tables[which];
  for (const auto& name : splitNames(list->val)) mine.push_back(name);
  marker(yyout);
  lineStart(yyout);
  if (which == 0) {
    std::fprintf(yyout, "%*cDoubleRec  %s ;", ZeltPrintLevel, ' ', cstr(list->val));
  } else {
    std::fprintf(yyout, "%*cint  %s ;", ZeltPrintLevel, ' ', cstr(list->val));
  }
  if (ZeltDefineOn != 0) return;
  size_t* checked[] = {&gCheckedReal, &gCheckedInt, &gCheckedGenv};
  const size_t from = *checked[which];
  *checked[which] = mine.size();
  const std::vector<std::string> params = paramNames();
  struct Check {
    const std::vector<std::string>* table;
    const char* message;
  };
  static const char* const realMessages[] = {
      "!! Error: Same Name for parameter:'%s' and Module Real Var :  near '%s' in line number:%d "
      ".\n",
      "!! Error: Same Name for Module Argument:'%s' and  Module Real Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for electrical var:'%s' and  Module Real Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for Module Integer var:'%s' and Module Real Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for Module Generic var:'%s' and  Module Real Var:  near '%s' in line "
      "number:%d .\n"};
  static const char* const intMessages[] = {
      "!! Error: Same Name for parameter:'%s' and Module Integer Var :  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for Module Argument:'%s' and  Module Integer Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for electrical var:'%s' and  Module Integer Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for Module Real var:'%s' and  Module Integer Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for Module Generic var:'%s' and  Module Integer Var:  near '%s' in "
      "line number:%d .\n"};
  static const char* const genvMessages[] = {
      "!! Error: Same Name for parameter:'%s' and Module Generic Var :  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for Module Argument:'%s' and  Module Generic Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for electrical var:'%s' and  Module Generic Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for  Module Real var:'%s' and  Module Generic Var:  near '%s' in line "
      "number:%d .\n",
      "!! Error: Same Name for Module Integer var:'%s' and  Module Generic Var:  near '%s' in "
      "line number:%d .\n"};
  std::vector<Check> checks;
  if (which == 0) {
    checks = {{&params, realMessages[0]},
              {&ZeltModuleArg, realMessages[1]},
              {&ZeltElectrArg, realMessages[2]},
              {&ZeltModIntArg, realMessages[3]},
              {&ZeltModGenvArg, realMessages[4]}};
  } else if (which == 1) {
    checks = {{&params, intMessages[0]},
              {&ZeltModuleArg, intMessages[1]},
              {&ZeltElectrArg, intMessages[2]},
              {&ZeltModRealArg, intMessages[3]},
              {&ZeltModGenvArg, intMessages[4]}};
  } else {
    checks = {{&params, genvMessages[0]},
              {&ZeltModuleArg, genvMessages[1]},
              {&ZeltElectrArg, genvMessages[2]},
              {&ZeltModRealArg, genvMessages[3]},
              {&ZeltModIntArg, genvMessages[4]}};
  }
  for (const auto& check : checks)
    reportClashesOnce(*check.table, mine, from, check.message, cstr(list->val));
}

void ztBranch(zeltsymrec* pair, zeltsymrec* name) {
  ZeltPrintLevel = 1;
  trace("branch (%s) %s", cstr(pair->val), cstr(name->name));
  marker(yyout);
  std::fputs("\n", yyout);
  std::fprintf(yyout, "%*c/* branch (%s) == %s */", ZeltPrintLevel, ' ', cstr(pair->val),
               cstr(name->name));
  for (const auto& branch : ZeltModSbranchArg) {
    if (branch.name == name->name) return;
  }
  std::string nodes = pair->nbarg < 2 ? pair->val + ",gnd" : pair->val;
  ZeltModSbranchArg.push_back({name->name, nodes});
  ZeltModRealArg.push_back(name->name);
  std::fputs("\n", yyout);
  std::fprintf(yyout, "%*cDoubleRec  %s ;", ZeltPrintLevel, ' ', cstr(name->name));
}

namespace {

// The checks of a new parameter or alias name, shown as `shown` (each
// message names it), against the reserved keywords, the parameters so far
// and the module's variables; `near` is the text the messages quote (the
// parameter and its value, or the parameter and its alias).
void reportReservedName(const std::string& name, const char* shown, const std::string& near) {
  for (const char* keyword : zeltkeywords) {
    if (name == keyword)
      report(
          "!! Error: you are Using a Zelt Reserved Keyword as Name :'%s' parameter :  near '%s' "
          "in line number:%d .\n",
          shown, near.c_str(), ZeltCurLineNumber);
  }
}

// Each check reports the name once, however many earlier entries carry it.
void reportExistingParameter(const std::string& name, const char* shown, const std::string& near) {
  for (const auto& param : ZeltParamList) {
    if (param.name != name) continue;
    report("!! Error: Same Name already existing:'%s' parameter :  near '%s' in line number:%d .\n",
           shown, near.c_str(), ZeltCurLineNumber);
    break;
  }
}

void reportModuleVariable(const std::string& name, const char* shown, const std::string& near) {
  struct Check {
    const std::vector<std::string>* table;
    const char* message;
  };
  const Check checks[] = {
      {&ZeltModuleArg,
       "!! Error: Same Name for Module Argument:'%s'  and parameter :  near '%s' in line "
       "number:%d .\n"},
      {&ZeltElectrArg,
       "!! Error: Same Name for electrical var:'%s'  and parameter :  near '%s' in line "
       "number:%d .\n"},
      {&ZeltModRealArg,
       "!! Error: Same Name for Module Real var:'%s' and  parameter :  near '%s' in line "
       "number:%d .\n"},
      {&ZeltModIntArg,
       "!! Error: Same Name for Module Integer var:'%s' and parameter :  near '%s' in line "
       "number:%d .\n"},
      {&ZeltModGenvArg,
       "!! Error: Same Name for Module Generic var:'%s' and parameter :  near '%s' in line "
       "number:%d .\n"}};
  for (const auto& check : checks) {
    if (contains(*check.table, name)) report(check.message, shown, near.c_str(), ZeltCurLineNumber);
  }
}

}  // namespace

void ztParameter(int isdevice, int type, zeltsymrec* name, zeltsymrec* expr) {
  trace("parameter %s = %s", cstr(name->name), cstr(expr->val));
  marker(yyout);
  std::string val = expr->val;
  if (expr->type == TK_NEW_EXEC) {
    std::string work = expr->val;
    if (!work.empty() && (work[0] == ' ' || work[0] == '\t')) work.erase(0, 1);
    for (const auto& mac : ZeltMaclist) {
      if (mac.name == work) {
        // A macro without an expression body keeps the use itself.
        if (!mac.val.empty()) val = mac.val;
        break;
      }
    }
  }
  const char* p = cstr(name->name);
  const std::string near = std::string(p) + "=" + cstr(val);
  reportReservedName(name->name, p, near);
  reportExistingParameter(name->name, p, near);
  ZeltParamRec rec;
  rec.name = name->name;
  rec.val = val;
  rec.isdevice = isdevice;
  rec.type = type;
  ZeltParamList.push_back(rec);
  reportModuleVariable(name->name, p, near);
}

void ztParamRange(zeltsymrec* lower, zeltsymrec* upper) {
  if (ZeltParamList.empty()) return;
  ZeltParamList.back().fromval = lower->val;
  ZeltParamList.back().fromkind = upper->val;
}

void ztParamExclude() {
  if (ZeltParamList.empty()) return;
  warn(
      "!! Warning:  Parameter Exclude Features not yet implemented : near '%s:%s' in line "
      "number:%d .\n",
      cstr(ZeltParamList.back().fromval), cstr(ZeltParamList.back().fromkind), ZeltCurLineNumber);
}

void ztParamEnd(int type) {
  if (type == 1) ZeltPrintLevel = 1;
}

void ztAlias(int isdevice, zeltsymrec* param, zeltsymrec* alias) {
  trace("alias %s %s", cstr(param->name), cstr(alias->name));
  marker(yyout);
  const char* p = cstr(param->name);
  const char* a = cstr(alias->name);
  const std::string near = std::string(p) + " " + a;
  reportReservedName(param->name, p, near);
  bool exists = false;
  for (const auto& rec : ZeltParamList) {
    if (rec.name == param->name && rec.isdevice == isdevice) exists = true;
  }
  if (!exists) {
    report(isdevice == 0 ? "!! Error: Alias : Model parameter not existing:'%s' ?:  near '%s %s' "
                           "in line number:%d .\n"
                         : "!! Error: Alias : Device parameter not existing:'%s' ?:  near '%s "
                           "%s' in line number:%d .\n",
           p, p, a, ZeltCurLineNumber);
  }
  reportReservedName(alias->name, a, near);
  reportExistingParameter(alias->name, a, near);
  reportModuleVariable(alias->name, a, near);
  for (const auto& rec : ZeltAliasParamList) {
    if (rec.val != alias->name) continue;
    report(
        "!! Error: Already used name  Alias Parameter Name :'%s'  ?:  near '%s %s' in line "
        "number:%d .\n",
        a, p, a, ZeltCurLineNumber);
    break;
  }
  ZeltAliasParamList.push_back({param->name, alias->name});
}

// ---------------------------------------------------------------------------
// Functions.

namespace {

void writePrologue(FILE* out) {
  const char* nl = "\n";
  std::fputs(nl, out);
  std::fputs("# include <stdio.h>\n", out);
  std::fputs("# include <math.h> \n", out);
  std::fputs("# include <errno.h> \n", out);
  std::fputs(nl, out);
  std::fputs("# include \"spice.h\" \n", out);
  std::fputs("# include \"smpdefs.h\" \n", out);
  std::fputs("# include \"cktdefs.h\" \n", out);
  std::fputs("# include \"ftedefs.h\" \n", out);
  std::fputs("# include \"iferrmsg.h\" \n", out);
  std::fputs("# include \"const.h\" \n", out);
  std::fputs(nl, out);
  std::fputs(" extern   FILE  *fpDebug    ;\n", out);
  std::fputs(" extern   int    SpiceDebugMode ;\n", out);
  std::fputs(nl, out);
  std::fputs(" extern   int    NbVoltSrc ;\n", out);
  std::fputs(nl, out);
  std::fputs(nl, out);
  std::fprintf(out, "# include \"%sdef.h\" \n", cstr(ZeltModuleNameLc));
  std::fputs(nl, out);
  std::fputs("\n/* Analysis Parameters */\n", out);
  std::fputs("# define   _time          (ckt->CKTtime) \n", out);
  std::fputs(nl, out);
  std::fputs("\n/* Device Parameters */\n", out);
  std::fprintf(out, "# define   _temperature   (here->%sINtemp+CONSTCtoK) \n",
               cstr(ZeltModuleName));
  std::fputs(nl, out);
  for (const auto& param : ZeltParamList) {
    if (param.isdevice == 1)
      std::fprintf(out, "# define %-15s here->%sIN%s \n", cstr(param.name), cstr(ZeltModuleName),
                   cstr(param.name));
  }
  int nbModel = 0;
  for (const auto& param : ZeltParamList) {
    if (param.isdevice != 1) ++nbModel;
  }
  std::fprintf(out, "\n/* Model Parameters : Nb=%d */\n", nbModel);
  for (const auto& param : ZeltParamList) {
    if (param.isdevice == 0)
      std::fprintf(out, "# define %-15s mod->%s%s \n", cstr(param.name), cstr(ZeltModuleName),
                   cstr(param.name));
  }
  std::fputs("\n\n", out);
  static const char* const tolerances[] = {
      "# define  KABSTOL                (ckt->CKTabstol)  /* Absolute Tolerancy  on Current        "
      "*/\n",
      "# define  KRTOL                  (ckt->CKTreltol)  /* Relative Tolerancy                    "
      "*/\n",
      "# define  KCHGTOL                (ckt->CKTchgtol)  /* Absolute Tolerancy  on charge         "
      "*/\n",
      "# define  KVNTOL                 (ckt->CKTvoltTol) /* Absolute Tolerancy  on Voltage        "
      "*/\n",
      "# define  KGMIN                  (ckt->CKTgmin)    /* Gm min   used to improve convergency  "
      "*/\n",
      "# define  KGMAX                  (ckt->CKTgmax)    /* Gm max   used to improve convergency  "
      "*/\n",
      "# define  KBOLTZ                 CONSTboltz        /* BOLTZMANN constant                    "
      "*/\n",
      "# define  KQCHARGE               CHARGE            /* Electron  Charge                      "
      "*/\n",
      "# define  KKELVIN                CONSTCtoK         /* to convert from deg C into deg Kelvin "
      "*/\n"};
  for (const char* line : tolerances) std::fputs(line, out);
  std::fputs(nl, out);
  std::fputs("# define  ABS(u)                 (((u)>=0)  ?(u) :(-(u))) \n", out);
  std::fputs("# define  MIN(u,v)               (((u)>=(v))?(v) :(u)) \n", out);
  std::fputs("# define  MAX(u,v)               (((u)>=(v))?(u) :(v)) \n", out);
  std::fputs(nl, out);
  std::fputs("# define  _ut(u )                ((CONSTboltz/CHARGE)*(u)) \n", out);
  std::fputs(nl, out);
  std::fputs("extern  double exp(); \n", out);
  std::fputs("extern  double log(); \n", out);
  std::fputs(nl, out);
  static const char* const explin[] = {
      "#ifndef  MAXEXPLINMAC \n",
      "#define  MAXEXPLINMAC  \n",
      "#define  MAX_EXPLIN_ARG   300 \n",
      "#define  EXP_MAX_EXPLIN   (exp(MAX_EXPLIN_ARG)) \n",
      "#define  EXP_LINEXLINP    (exp(LINEXLINP)) \n",
      "#define  LINEXPLIN        150 \n",
      "\n",
      "static double explin( x) \n",
      "    double x; \n",
      "{ \n",
      "    double dret, x0, y0  ; \n",
      "\n",
      "    if (x >= MAX_EXPLIN_ARG) \n",
      "       {  \n",
      "       dret = EXP_MAX_EXPLIN ; \n",
      "       } \n",
      "      else if  (ABS(x) < 1.0e-7) \n",
      "       {  \n",
      "       dret = 1.0 + x + (0.5*x*x) + ((x*x*x)/6.0) + ((x*x*x*x)/24.0);  \n",
      "       }  \n",
      "      else if(x > LINEXPLIN ) \n",
      "       { \n",
      "       /* LINEAR FORWARD BIAS CHARACTERISTIC */ \n",
      "       x0   = LINEXPLIN  ; \n",
      "       y0   = exp( x0 )  ;  \n",
      "       dret = y0*(1.0+(x-x0)) ; \n",
      "       } \n",
      "      else \n",
      "       { \n",
      "       dret = exp(x); \n",
      "       } \n",
      "    return(dret) ; \n",
      "} \n",
      "\n",
      "#define   exp(x)    explin(x) \n",
      "#endif  \n",
      "\n"};
  for (const char* line : explin) std::fputs(line, out);
  for (const auto& sig : ZeltElectrArg) {
    std::fprintf(out, "\n#define   %s     (*_p%s)", cstr(sig), cstr(sig));
  }
}

}  // namespace

void ztAnalogFuncStart(int type, zeltsymrec* name) {
  trace("analog function %s", cstr(name->name));
  marker(yyoutref);
  ZeltAnalFuncRec rec;
  rec.name = name->name;
  rec.type = type;
  ZeltFunclist.push_back(rec);
  ZeltAnalogFuncOn = 1;
  ZeltAnalogFuncStart = 1;
  ZeltPrintLevel = 1;
  std::fprintf(yyout,
               type == 1 ? "\n\n/* ANALOG FUNCTION :Integer: %s */\n"
                         : "\n\n/* ANALOG FUNCTION :Real: %s */\n",
               cstr(name->name));
}

void ztCsourFuncStart(int type, zeltsymrec* name) {
  trace("csource function %s", cstr(name->name));
  marker(yyoutref);
  ZeltCsourFuncRec rec;
  rec.name = ZeltModuleName + name->name;
  rec.type = type;
  ZeltCsourFunclist.push_back(rec);
  ZeltCsourFuncOn = 1;
  ZeltCsourFuncStart = 1;
  ZeltPrintLevel = 1;
  yyout = yyoutfunc;
  std::fprintf(yyout,
               type == 1 ? "\n\n/* CSOURCE FUNCTION :Integer: %s */\n"
                         : "\n\n/* CSOURCE FUNCTION :Real: %s */\n",
               cstr(rec.name));
  if (ZeltIncExtDefDoneOn == 0) {
    writePrologue(yyout);
    ZeltIncExtDefDoneOn = 1;
    std::fputs("\n\n", yyout);
  }
}

bool ztNodeFuncStart(int isLimit, zeltsymrec* name) {
  trace("%s function %s", isLimit ? "limitnode" : "initnode", cstr(name->name));
  marker(yyoutref);
  std::vector<ZeltInitFuncRec>& list = isLimit ? ZeltLimitFunclist : ZeltInitFunclist;
  ZeltInitFuncRec rec;
  rec.name = ZeltModuleName + name->name;
  list.push_back(rec);
  if (list.size() > 1) {
    report(isLimit ? "!! Error found in line number:%d : LIMIT function :  Only 1 Limit is allowed "
                     "?? .\n"
                   : "!! Error found in line number:%d : INIT function :  Only 1 Init is allowed "
                     "?? .\n",
           ZeltCurLineNumber);
    return false;
  }
  (isLimit ? ZeltLimitFuncOn : ZeltInitFuncOn) = 1;
  ZeltPrintLevel = 1;
  yyout = yyoutfunc;
  std::fprintf(yyout,
               isLimit ? "\n\n/* LIMIT FUNCTION :  %s */\n" : "\n\n/* INIT FUNCTION : %s */\n",
               cstr(rec.name));
  bool prologue = ZeltIncExtDefDoneOn == 0;
  if (prologue) {
    writePrologue(yyout);
    ZeltIncExtDefDoneOn = 1;
  }
  if (!isLimit || prologue) std::fputs("\n\n", yyout);
  std::fprintf(yyout, "\nint\n%s ( ", cstr(rec.name));
  for (const auto& sig : ZeltElectrArg) std::fprintf(yyout, "_p%s, ", cstr(sig));
  std::fputs(" ckt, here ) ", yyout);
  for (const auto& sig : ZeltElectrArg) std::fprintf(yyout, "\ndouble     *_p%s; ", cstr(sig));
  std::fprintf(yyout, "\n%s %*c *ckt;", "CKTcircuit", static_cast<int>(ZeltModuleName.size()) - 2,
               ' ');
  std::fprintf(yyout, "\n%sinstance  *here ;", cstr(ZeltModuleName));
  std::fputs("\n{", yyout);
  ZeltPrintLevel += 3;
  std::fputs("\n", yyout);
  std::fprintf(yyout, "%*c%smodel    *mod = here->%smodPtr;", ZeltPrintLevel, ' ',
               cstr(ZeltModuleName), cstr(ZeltModuleName));
  std::fprintf(yyout, "\n%*cint     %s = 0 ;", ZeltPrintLevel, ' ', kZeltFuncResult);
  gNodeFuncHead[isLimit] = rec.name;
  return true;
}

bool ztFuncEnd(int kind, zeltsymrec* name) {
  trace("endfunction %s", cstr(name->name));
  std::string recordName;
  const std::vector<std::string>* locReal = nullptr;
  const std::vector<std::string>* locInt = nullptr;
  const std::vector<ZeltAfArgrec>* args = nullptr;
  if (kind == 0 || kind == 1) {
    ZeltAnalFuncRec& rec = kind == 0 ? ZeltFunclist.back() : ZeltCsourFunclist.back();
    recordName = rec.name;
    locReal = &rec.LocRealArg;
    locInt = &rec.LocIntArg;
    args = &rec.FuncArg;
  } else {
    ZeltInitFuncRec& rec = kind == 2 ? ZeltInitFunclist.back() : ZeltLimitFunclist.back();
    recordName = rec.name;
    locReal = &rec.LocRealArg;
    locInt = &rec.LocIntArg;
  }
  // The function gives the last value its body assigned to its name, 0 when
  // it assigned none; a body of declarations alone gets its head here. The
  // load entry takes the init function's result as an error code and the
  // limit function's as the number of voltages it limited.
  ztPrologue();
  std::fputs("\n", yyout);
  std::fprintf(yyout, "%*creturn ( %s ) ; ", ZeltPrintLevel, ' ', kZeltFuncResult);
  ZeltPrintLevel -= 3;
  std::fputs("\n", yyout);
  std::fprintf(yyout, "%*c}\n", ZeltPrintLevel, ' ');
  std::fprintf(yyout, "/* End of '%s'*/\n\n", cstr(recordName));
  if (kind != 0) std::fputs("\n", yyout);
  static const int kinds[] = {TK_ANALFUNC, TK_CSOURFUNC, TK_INITFUNC, TK_LIMITFUNC};
  if (zeltsymrec* sym = zeltgetsym(name->name.c_str())) sym->type = kinds[kind];

  const bool csource = kind == 1;
  const char* realMsg =
      csource ? "!! Error : Using a Model Parameter name:'%s' also as local Real in Csour "
                "Function:'%s' ?? .\n"
              : "!! Error : Using a Model Parameter name:'%s' also as local Real in Analog "
                "Function:'%s' ?? .\n";
  const char* intMsg =
      csource ? "!! Error : Using the Model Parameter name:'%s' also as local Integer in Csour "
                "Function:'%s' ?? .\n"
              : "!! Error : Using the Model Parameter name:'%s' also as local Integer in Analog "
                "Function:'%s' ?? .\n";
  const char* argMsg =
      csource ? "!! Error : Using the Model Parameter name:'%s' also as Fuction Argument in Csour "
                "Function:'%s' ?? .\n"
              : "!! Error : Using the Model Parameter name:'%s' also as Fuction Argument in "
                "Analog Function:'%s' ?? .\n";
  for (const auto& param : ZeltParamList) {
    if (contains(*locReal, param.name)) {
      report(realMsg, cstr(param.name), cstr(recordName));
      return false;
    }
  }
  for (const auto& param : ZeltParamList) {
    if (contains(*locInt, param.name)) {
      report(intMsg, cstr(param.name), cstr(recordName));
      return false;
    }
  }
  if (args != nullptr) {
    for (const auto& param : ZeltParamList) {
      for (const auto& arg : *args) {
        if (arg.name == param.name) {
          report(argMsg, cstr(param.name), cstr(recordName));
          return false;
        }
      }
    }
  }
  ZeltPrintLevel = 1;
  switch (kind) {
    case 0:
      ZeltAnalogFuncOn = ZeltAnalogFuncStart = 0;
      break;
    case 1:
      ZeltCsourFuncOn = ZeltCsourFuncStart = 0;
      break;
    case 2:
      ZeltInitFuncOn = 0;
      break;
    default:
      ZeltLimitFuncOn = 0;
      break;
  }
  if (kind != 0) yyout = yyoutref;
  return true;
}

// ---------------------------------------------------------------------------
// Statements.

void ztStatementComment(zeltsymrec* comment) {
  if (gDefineOpen != 0) {
    // Inside a define body the comment's line break is escaped like every
    // other line of the body, which would otherwise end there; the body
    // reaches the function file whole.
    lineStart(yyout);
    std::fprintf(yyout, "/* %s */", zeltCommentText(comment->name.substr(2)).c_str());
    return;
  }
  std::fprintf(yyout, "\n/* %s */", zeltCommentText(comment->name.substr(2)).c_str());
  std::fprintf(yyoutfunc, "\n/* %s */", zeltCommentText(comment->name.substr(2)).c_str());
}

// The marker's line break is escaped inside a define body like every other
// line of the body, which would otherwise end there.
void ztInitialModel() {
  lineStart(yyout);
  std::fprintf(yyout, "%*c@_@_initial_model", ZeltPrintLevel, ' ');
}

namespace {

void writeFunctionHead(const ZeltAnalFuncRec& f, bool csource) {
  FILE* out = yyout;
  std::fprintf(out, "\n%s\n%s(", f.type == 1 ? "int" : (csource ? "double" : "DoubleRec"),
               cstr(f.name));
  if (f.FuncArg.empty()) std::fputs(" )\n", out);
  for (size_t i = 0; i < f.FuncArg.size(); ++i) {
    std::fprintf(out, i + 1 < f.FuncArg.size() ? " %s," : " %s )\n", cstr(f.FuncArg[i].name));
  }
  for (int type = 0; type <= 1; ++type) {
    bool first = true;
    for (const auto& arg : f.FuncArg) {
      if (arg.type != static_cast<unsigned>(type)) continue;
      const char* format;
      if (first) {
        if (type == 0) {
          if (csource) {
            format = arg.isptr ? "double     *%s" : "double      %s";
          } else {
            format = arg.isptr ? "DoubleRec  *%s" : "DoubleRec   %s";
          }
        } else {
          format = arg.isptr ? "int  *%s" : "int   %s";
        }
      } else {
        format = arg.isptr ? ", *%s" : ", %s";
      }
      std::fprintf(out, format, cstr(arg.name));
      first = false;
    }
    if (!first) std::fputs(";\n", out);
  }
  std::fprintf(out, "%*c{ ", ZeltPrintLevel, ' ');
  ZeltPrintLevel += 3;
  const struct {
    const std::vector<std::string>* names;
    const char* first;
  } groups[] = {{&f.LocRealArg, csource ? "%*cdouble    %s" : "%*cDoubleRec   %s"},
                {&f.LocIntArg, "%*cint   %s"}};
  for (const auto& group : groups) {
    for (size_t i = 0; i < group.names->size(); ++i) {
      if (i == 0) {
        std::fputs("\n", out);
        std::fprintf(out, group.first, ZeltPrintLevel, ' ', cstr((*group.names)[i]));
      } else {
        std::fprintf(out, ", %s", cstr((*group.names)[i]));
      }
    }
    if (!group.names->empty()) std::fprintf(out, "%*c;", ZeltPrintLevel, ' ');
  }
  // The variable that holds the result, 0 until the body assigns the
  // function's name. The equation text has no initialised declaration.
  const char* type = f.type == 1 ? "int   " : (csource ? "double    " : "DoubleRec   ");
  if (csource) {
    std::fprintf(out, "\n%*c%s%s = 0 ;", ZeltPrintLevel, ' ', type, kZeltFuncResult);
  } else {
    std::fprintf(out, "\n%*c%s%s ;", ZeltPrintLevel, ' ', type, kZeltFuncResult);
    std::fprintf(out, "\n%*c%s=0  ; ", ZeltPrintLevel, ' ', kZeltFuncResult);
  }
}

}  // namespace

// Writes the pending head of the analog or csource function being read. It
// is called before every statement that writes text, control statements and
// named blocks included: a head written inside such a statement would put a
// function definition inside a block.
void ztPrologue() {
  if (ZeltAnalogFuncOn != 0 && ZeltAnalogFuncStart != 0 && !ZeltFunclist.empty()) {
    writeFunctionHead(ZeltFunclist.back(), false);
    ZeltAnalogFuncStart = 0;
  }
  if (ZeltCsourFuncOn != 0 && ZeltCsourFuncStart != 0 && !ZeltCsourFunclist.empty()) {
    writeFunctionHead(ZeltCsourFunclist.back(), true);
    ZeltCsourFuncStart = 0;
  }
}

void ztSimpleStatement(zeltsymrec* stmt) {
  trace("statement %s", cstr(stmt->val));
  marker(yyout);
  ztPrologue();
  lineStart(yyout);
  const int level = ZeltPrintLevel;
  switch (stmt->type) {
    case TK_VAR: {
      // An assignment to the function's own name sets its result, which
      // the function returns at its end.
      const char* target = isOwnFunctionName(stmt->name) ? kZeltFuncResult : cstr(stmt->name);
      std::fprintf(yyout, "%*c%s=%s  ; ", level, ' ', target, cstr(stmt->val));
      break;
    }
    case TK_FNCT:
      if (stmt->name == "strobe" && (inCLevelFunction() || ZeltDefineOn == 1)) {
        // The C compiler reads this text as it stands (a C-level function,
        // or a macro body, which the function file holds too): the strobe
        // and the end of its line are one block, so that as the body of an
        // if or a loop it stays one statement.
        std::fprintf(yyout, "%*c{ %s; ", level, ' ', cstr(stmt->val));
        lineStart(yyout);
        std::fprintf(yyout, "%*cprintf(\"\\n\"); }", level, ' ');
        break;
      }
      std::fprintf(yyout, "%*c%s; ", level, ' ', cstr(stmt->val));
      if (stmt->name == "strobe") {
        lineStart(yyout);
        std::fprintf(yyout, "%*cprintf(\"\\n\");", level, ' ');
      }
      break;
    case TK_ANALFUNC:
      if (findMacro(stmt->name) != nullptr) {
        std::fprintf(yyout, "%*c%s ", level, ' ', cstr(stmt->val));
      } else {
        std::fprintf(yyout, "%*c%s; ", level, ' ', cstr(stmt->val));
      }
      break;
    default:
      std::fprintf(yyout, "%*c%s; ", level, ' ', cstr(stmt->val));
      break;
  }
}

zeltsymrec* ztAssign(zeltsymrec* var, zeltsymrec* expr) {
  trace("assign %s = %s", cstr(var->name), cstr(expr->val));
  bool output = false;
  if (ZeltAnalogFuncOn != 0 && !ZeltFunclist.empty()) {
    const ZeltAfArgrec* arg = findArg(ZeltFunclist.back(), var->name);
    if (arg != nullptr && arg->isptr) output = true;
  }
  if (ZeltCsourFuncOn != 0 && !ZeltCsourFunclist.empty()) {
    const ZeltAfArgrec* arg = findArg(ZeltCsourFunclist.back(), var->name);
    if (arg != nullptr && arg->isptr) output = true;
  }
  if (output) var->name = " *" + var->name;
  var->val = expr->val;
  var->type = TK_VAR;
  return var;
}

zeltsymrec* ztForAssign(zeltsymrec* var, zeltsymrec* expr) {
  trace("for assign %s = %s", cstr(var->name), cstr(expr->val));
  // In an analog function the loop variable stays a plain name even where
  // it is a by-address formal argument: the second pass takes nothing else
  // in a for head and dereferences such an argument itself. A csource
  // function is plain C, where the pointer is written as such.
  const ZeltAfArgrec* arg = nullptr;
  if (ZeltAnalogFuncOn != 0 && !ZeltFunclist.empty()) {
    arg = findArg(ZeltFunclist.back(), var->name);
  } else if (ZeltCsourFuncOn != 0 && !ZeltCsourFunclist.empty()) {
    arg = findArg(ZeltCsourFunclist.back(), var->name);
    if (arg != nullptr && arg->isptr) var->name = " *" + var->name;
  }
  // A loop over the function's own name counts in its result.
  if ((arg == nullptr || !arg->isptr) && isOwnFunctionName(var->name)) var->name = kZeltFuncResult;
  var->val = expr->val;
  var->type = TK_VAR;
  return var;
}

zeltsymrec* ztContribution(zeltsymrec* tok, zeltsymrec* pair, zeltsymrec* expr, int isVoltage) {
  trace("contribution %s <+ %s", cstr(pair->val), cstr(expr->val));
  std::string nodes;
  std::string branch;
  auto underscored = [](std::string s) {
    for (char& c : s) {
      if (c == ',') c = '_';
    }
    return s;
  };
  if (pair->nbarg != 1) {
    nodes = pair->val;
    branch = underscored(nodes);
  } else {
    const ZeltSingleNameBranchRec* named = nullptr;
    for (const auto& b : ZeltModSbranchArg) {
      if (b.name == pair->val) {
        named = &b;
        break;
      }
    }
    if (named != nullptr) {
      nodes = named->val;
      branch = underscored(nodes);
    } else {
      nodes = pair->val;
      branch = pair->val + "_gnd";
    }
  }
  std::vector<std::string>& list = isVoltage ? ZeltModVbranchArg : ZeltModIbranchArg;
  if (!contains(list, branch)) list.push_back(branch);
  tok->val = std::string(isVoltage ? "_V(" : "_I(") + nodes + ") <== " + expr->val + " ";
  tok->type = isVoltage ? TK_V : TK_I;
  return tok;
}

zeltsymrec* ztCallBuiltinStmt(zeltsymrec* fn, zeltsymrec* args) {
  trace("call %s", cstr(fn->name));
  fn->val = fn->val + "(" + args->val + ")";
  fn->type = TK_FNCT;
  return fn;
}

namespace {

// The module function a call names: an analog function, or from inside a
// C-level function a csource function (recorded with the module prefix).
const ZeltAnalFuncRec* findModuleFunction(const std::string& name, bool cLevel) {
  if (cLevel) {
    for (const auto& f : ZeltCsourFunclist)
      if (withoutModulePrefix(f.name) == name) return &f;
  } else {
    for (const auto& f : ZeltFunclist)
      if (f.name == name) return &f;
  }
  return nullptr;
}

// The arguments of a call of a module function, each after a blank, those the
// function takes by address as "&(...)", joined by "," and closed by ")".
std::string argumentsOfCall(const ZeltAnalFuncRec* callee, const std::string& args,
                            const char* name, const char* argText) {
  std::string text;
  const std::vector<std::string> parts = splitArgs(args);
  const int count = static_cast<int>(callee->FuncArg.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    bool byAddress = false;
    if (n > count) {
      report(
          "!! Internal Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line "
          "number:%d .\n",
          name, n, count, name, argText, ZeltCurLineNumber);
    } else {
      byAddress = callee->FuncArg[i].isptr != 0;
    }
    text += byAddress ? " &(" + parts[i] + ")" : " " + parts[i];
    text += i + 1 == parts.size() ? ")" : ",";
  }
  return text;
}

}  // namespace

zeltsymrec* ztCallStmt(zeltsymrec* fn, zeltsymrec* args) {
  trace("call %s(%s)", cstr(fn->name), cstr(args->val));
  const bool cLevel = inCLevelFunction();
  const ZeltAnalFuncRec* callee = nullptr;
  const char* name = cstr(fn->name);
  const char* argText = cstr(args->val);
  if (ZeltDefineOn == 0) {
    callee = findModuleFunction(fn->name, cLevel);
    if (callee == nullptr) {
      report("!! Error: '%s' not existing ?? :1:  near '%s(%s)' in line number:%d .\n", name, name,
             argText, ZeltCurLineNumber);
    } else if (static_cast<int>(callee->FuncArg.size()) != args->nbarg) {
      report("!! Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line number:%d .\n",
             name, args->nbarg, static_cast<int>(callee->FuncArg.size()), name, argText,
             ZeltCurLineNumber);
    }
  }
  std::string text = cLevel ? ZeltModuleName + fn->name + "(" : fn->name + "( ";
  if (callee == nullptr || args->val.empty()) {
    text += args->val + ")";
  } else {
    text += argumentsOfCall(callee, args->val, name, argText);
  }
  fn->val = text;
  fn->type = TK_ANALFUNC;
  return fn;
}

zeltsymrec* ztMacroStmt(zeltsymrec* name) {
  if (ZeltDefineOn == 0) {
    const ZeltAnalMacRec* mac = findMacro(name->name);
    if (mac == nullptr) {
      report("!! Error: '%s' not existing ?? :2:  near '`%s' in line number:%d .\n",
             cstr(name->name), cstr(name->name), ZeltCurLineNumber);
    } else if (mac->MacNbArg != 0) {
      report("!! Error: '%s' Invalid Arg number:%d (not %d):  near '`%s' in line number:%d .\n",
             cstr(name->name), 0, mac->MacNbArg, cstr(name->name), ZeltCurLineNumber);
    }
  }
  name->val = name->name;
  name->type = TK_ANALFUNC;
  return name;
}

zeltsymrec* ztMacroCallStmt(zeltsymrec* name, zeltsymrec* args) {
  if (ZeltDefineOn == 0) {
    const ZeltAnalMacRec* mac = findMacro(name->name);
    if (mac != nullptr && mac->MacNbArg != args->nbarg) {
      report("!! Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line number:%d .\n",
             cstr(name->name), args->nbarg, mac->MacNbArg, cstr(name->name), cstr(args->val),
             ZeltCurLineNumber);
    } else if (mac == nullptr) {
      report("!! Error: '%s' not existing ?? :3:  near '%s(%s)' in line number:%d .\n",
             cstr(name->name), cstr(name->name), cstr(args->val), ZeltCurLineNumber);
    }
  }
  name->val = name->name + "(" + args->val + ")";
  name->type = TK_ANALFUNC;
  return name;
}

void ztNamedBlockStart(zeltsymrec* name) {
  ztPrologue();
  trace("begin : %s", cstr(name->name));
  ++ZeltBeginBlockOn;
  lineStart(yyout);
  std::fprintf(yyout, "%*c{ /* Begin */ ", ZeltPrintLevel, ' ');
}

void ztNamedBlockEnd() {
  lineStart(yyout);
  --ZeltBeginBlockOn;
  std::fprintf(yyout, "%*c} /* End of Begin */", ZeltPrintLevel, ' ');
}

void ztPlainBlockStart() {
  ztPrologue();
  lineStart(yyout);
  std::fprintf(yyout, "%*c{ /* Begin */", ZeltPrintLevel, ' ');
}

void ztPlainBlockEnd() {
  lineStart(yyout);
  std::fprintf(yyout, "%*c} /* End of Begin */ ", ZeltPrintLevel, ' ');
}

void ztIf(zeltsymrec* cond) {
  ztPrologue();
  marker(yyout);
  lineStart(yyout);
  std::fprintf(yyout, "%*cif (%s) ", ZeltPrintLevel, ' ', cstr(cond->val));
  ZeltPrintLevel += 3;
}

void ztElse() {
  lineStart(yyout);
  ZeltPrintLevel -= 1;
  std::fprintf(yyout, "%*celse ", ZeltPrintLevel, ' ');
  ZeltPrintLevel += 1;
}

void ztForStart() {
  ztPrologue();
  marker(yyout);
  lineStart(yyout);
  std::fprintf(yyout, "%*cfor( ", ZeltPrintLevel, ' ');
  ZeltPrintLevel += 3;
}

void ztForInit(zeltsymrec* assign) {
  std::fprintf(yyout, "%s=%s ; ", cstr(assign->name), cstr(assign->val));
}

void ztForCond(zeltsymrec* cond) {
  std::fprintf(yyout, "%s; ", cstr(cond->val));
}

void ztForStep(zeltsymrec* assign) {
  std::fprintf(yyout, "%s=%s ", cstr(assign->name), cstr(assign->val));
  std::fputs(")", yyout);
}

void ztWhile(zeltsymrec* cond) {
  ztPrologue();
  marker(yyout);
  lineStart(yyout);
  std::fprintf(yyout, "%*cwhile(%s) ", ZeltPrintLevel, ' ', cstr(cond->val));
  ZeltPrintLevel += 3;
}

void ztRepeat(zeltsymrec* count) {
  ztPrologue();
  marker(yyout);
  lineStart(yyout);
  std::fprintf(yyout, "%*c{", ZeltPrintLevel, ' ');
  lineStart(yyout);
  std::fprintf(yyout, "%*cint _zeltirepeat;", ZeltPrintLevel, ' ');
  lineStart(yyout);
  std::fprintf(yyout, "%*c_zeltirepeat = %s ;", ZeltPrintLevel, ' ', cstr(count->val));
  lineStart(yyout);
  // The counter is tested before it is counted down, and never counted
  // down below 0: a count of 0 or less runs the body no time.
  std::fprintf(yyout, "%*cwhile(_zeltirepeat > 0 && _zeltirepeat--) ", ZeltPrintLevel, ' ');
  ZeltPrintLevel += 3;
}

void ztRepeatEnd() {
  lineStart(yyout);
  ZeltPrintLevel -= 3;
  std::fprintf(yyout, "%*c}", ZeltPrintLevel, ' ');
}

bool ztCaseStart(zeltsymrec* selector) {
  ztPrologue();
  marker(yyout);
  if (ZeltNbCaseExp >= ZeltMaxCaseNesting) {
    report("!! Error found in line number:%d : more than %d nested case statements ?? .\n",
           ZeltCurLineNumber, ZeltMaxCaseNesting);
    return false;
  }
  ++ZeltNbCaseExp;
  ZeltCaseExp[ZeltNbCaseExp - 1] = selector->val;
  ZeltCaseOn[ZeltNbCaseExp - 1] = 0;
  return true;
}

zeltsymrec* ztCaseLabelFirst(zeltsymrec* label) {
  const std::string text = textOf(label);
  const std::string& selector = ZeltNbCaseExp > 0 ? ZeltCaseExp[ZeltNbCaseExp - 1] : "";
  label->val = "(" + selector + "==" + text + ")";
  return label;
}

zeltsymrec* ztCaseLabelAdd(zeltsymrec* labels, zeltsymrec* label) {
  const std::string text = textOf(label);
  const std::string& selector = ZeltNbCaseExp > 0 ? ZeltCaseExp[ZeltNbCaseExp - 1] : "";
  labels->val += "||(" + selector + "==" + text + ")";
  return labels;
}

void ztCaseItem(zeltsymrec* labels, int withStatement) {
  if (ZeltNbCaseExp <= 0) return;
  int& state = ZeltCaseOn[ZeltNbCaseExp - 1];
  switch (state) {
    case 0:
      lineStart(yyout);
      std::fprintf(yyout, "%*cif (%s", ZeltPrintLevel, ' ', cstr(labels->val));
      ZeltPrintLevel += 3;
      break;
    case 1:
      lineStart(yyout);
      std::fprintf(yyout, "%*c  else if (%s", ZeltPrintLevel, ' ', cstr(labels->val));
      ZeltPrintLevel += 3;
      break;
    default:
      std::fputs("||", yyout);
      lineStart(yyout);
      std::fprintf(yyout, "%*c        %s", ZeltPrintLevel, ' ', cstr(labels->val));
      break;
  }
  if (withStatement) {
    std::fputs(")", yyout);
    state = 1;
  } else {
    state = 2;
  }
}

void ztCaseDefault() {
  lineStart(yyout);
  std::fprintf(yyout, "%*c  else", ZeltPrintLevel, ' ');
  ZeltPrintLevel += 3;
}

void ztCaseEnd() {
  if (ZeltNbCaseExp > 0) {
    ZeltCaseExp[ZeltNbCaseExp - 1].clear();
    --ZeltNbCaseExp;
  }
}

namespace {

void declarationContextError(const char* keyword) {
  const bool inFunction =
      ZeltAnalogFuncOn == 1 || ZeltCsourFuncOn == 1 || ZeltInitFuncOn == 1 || ZeltLimitFuncOn == 1;
  if (!inFunction) {
    report(
        "!! Error found in line number:%d : '%s' declare  should be outside of Analog block ?? "
        ".\n",
        ZeltCurLineNumber, keyword);
  } else if (ZeltInitFuncOn == 1) {
    report("!! Error found in line number:%d :  you can't use '%s' declare  in Init block ?? .\n",
           ZeltCurLineNumber, keyword);
  } else if (ZeltLimitFuncOn == 1) {
    report("!! Error found in line number:%d :  you can't use '%s' declare  in Limit block ?? .\n",
           ZeltCurLineNumber, keyword);
  }
}

// A declaration read after the function's head has been written cannot
// reach that head: it is refused.
void lateDeclarationError(const char* keyword) {
  const ZeltAnalFuncRec* func = nullptr;
  if (ZeltAnalogFuncOn == 1 && ZeltAnalogFuncStart == 0 && !ZeltFunclist.empty()) {
    func = &ZeltFunclist.back();
  } else if (ZeltCsourFuncOn == 1 && ZeltCsourFuncStart == 0 && !ZeltCsourFunclist.empty()) {
    func = &ZeltCsourFunclist.back();
  }
  if (func == nullptr) return;
  report(
      "!! Error found in line number:%d : '%s' declare  after the first statement of "
      "Function:'%s' ?? .\n",
      ZeltCurLineNumber, keyword, cstr(func->name));
}

void appendUnique(std::vector<std::string>& list, const std::string& name) {
  if (!contains(list, name)) list.push_back(name);
}

}  // namespace

void ztDeclPort(int which, zeltsymrec* list) {
  static const char* const keywords[] = {"input", "output", "inout"};
  trace("%s %s", keywords[which], cstr(list->val));
  std::fprintf(yyout, "\n/* %s %s */", keywords[which], cstr(list->val));
  declarationContextError(keywords[which]);
  lateDeclarationError(keywords[which]);
  ZeltAnalFuncRec* func = nullptr;
  if (ZeltAnalogFuncOn == 1 && !ZeltFunclist.empty()) {
    func = &ZeltFunclist.back();
  } else if (ZeltCsourFuncOn == 1 && !ZeltCsourFunclist.empty()) {
    func = &ZeltCsourFunclist.back();
  }
  if (func == nullptr) return;
  for (const auto& name : splitNames(list->val)) {
    ZeltAfArgrec arg;
    arg.name = name;
    arg.isptr = which == 0 ? 0 : 1;
    arg.type = 0;
    func->FuncArg.push_back(arg);
  }
}

void ztDeclVar(int which, zeltsymrec* list) {
  const char* keyword = which == 0 ? "real" : "integer";
  trace("%s %s", keyword, cstr(list->val));
  std::fprintf(yyout, "\n/* %s %s */", keyword, cstr(list->val));
  const bool inFunction =
      ZeltAnalogFuncOn == 1 || ZeltCsourFuncOn == 1 || ZeltInitFuncOn == 1 || ZeltLimitFuncOn == 1;
  if (!inFunction && ZeltBeginBlockOn == 0) {
    report(
        "!! Error found in line number:%d : '%s' declare  should be outside of Analog block ?? "
        ".\n",
        ZeltCurLineNumber, keyword);
  }
  lateDeclarationError(keyword);
  if (list->val.empty()) return;
  ZeltAnalFuncRec* func = nullptr;
  if (ZeltAnalogFuncOn == 1 && !ZeltFunclist.empty()) {
    func = &ZeltFunclist.back();
  } else if (ZeltCsourFuncOn == 1 && !ZeltCsourFunclist.empty()) {
    func = &ZeltCsourFunclist.back();
  }
  if (func != nullptr) {
    ZeltPrintLevel = 1;
    for (const auto& name : splitNames(list->val)) {
      bool isArg = false;
      for (auto& arg : func->FuncArg) {
        if (arg.name == name) {
          arg.type = which == 0 ? 0 : 1;
          isArg = true;
          break;
        }
      }
      if (!isArg) (which == 0 ? func->LocRealArg : func->LocIntArg).push_back(name);
    }
  } else if (ZeltBeginBlockOn > 0) {
    lineStart(yyout);
    std::fprintf(yyout, which == 0 ? "%*cDoubleRec %s ;" : "%*cint       %s ;", ZeltPrintLevel, ' ',
                 cstr(list->val));
  } else if (ZeltInitFuncOn == 1 || ZeltLimitFuncOn == 1) {
    std::fprintf(yyout, which == 0 ? "\n%*cdouble    %s ;" : "\n%*cint     %s ;", ZeltPrintLevel,
                 ' ', cstr(list->val));
    std::vector<ZeltInitFuncRec>& funcs =
        ZeltLimitFuncOn >= 1 ? ZeltLimitFunclist : ZeltInitFunclist;
    if (funcs.empty()) return;
    for (const auto& name : splitNames(list->val)) {
      appendUnique(which == 0 ? funcs.back().LocRealArg : funcs.back().LocIntArg, name);
    }
  }
}

void ztDeclGenvar(zeltsymrec* list) {
  ZeltPrintLevel = 1;
  trace("genvar %s", cstr(list->val));
  std::fprintf(yyout, "/* genvar %s */\n", cstr(list->val));
  if (ZeltAnalogFuncOn != 1 && ZeltBeginBlockOn == 0) {
    report(
        "!! Error found in line number:%d : '%s' declare  should be outside of Analog block ?? "
        ".\n",
        ZeltCurLineNumber, "genvar");
  }
  lateDeclarationError("genvar");
  if (ZeltAnalogFuncOn == 1 && !ZeltFunclist.empty() && !list->val.empty()) {
    for (const auto& name : splitNames(list->val)) ZeltFunclist.back().LocIntArg.push_back(name);
  }
}

// ---------------------------------------------------------------------------
// Node pairs and argument lists.

zeltsymrec* ztNodePair1(zeltsymrec* node) {
  node->nbarg = 1;
  if (node->val.empty()) node->val = node->name;
  return node;
}

zeltsymrec* ztNodePair2(zeltsymrec* first, zeltsymrec* second) {
  first->nbarg = 2;
  first->val = first->name + "," + second->name;
  return first;
}

zeltsymrec* ztArgsFirst(zeltsymrec* expr) {
  expr->nbarg = 1;
  if (expr->val.empty()) expr->val = expr->name;
  return expr;
}

zeltsymrec* ztArgsAdd(zeltsymrec* list, zeltsymrec* expr) {
  list->nbarg += 1;
  list->val += "," + expr->val;
  return list;
}

// ---------------------------------------------------------------------------
// Expressions.

zeltsymrec* ztLiteral(zeltsymrec* tok) {
  tok->val = tok->name;
  return tok;
}

bool ztExprName(zeltsymrec* name) {
  std::string text = name->name;
  const ZeltAfArgrec* arg = nullptr;
  if (ZeltAnalogFuncOn != 0 && !ZeltFunclist.empty()) {
    arg = findArg(ZeltFunclist.back(), name->name);
  } else if (ZeltCsourFuncOn != 0 && !ZeltCsourFunclist.empty()) {
    arg = findArg(ZeltCsourFunclist.back(), name->name);
  }
  if (arg != nullptr && arg->isptr) text = "*" + name->name;
  // Inside a function its own name reads the result assigned so far.
  const bool result = (arg == nullptr || !arg->isptr) && isOwnFunctionName(name->name);
  if (result) text = kZeltFuncResult;
  name->val = text;
  name->type = TK_VAR;

  if (!inCLevelFunction() || result) return true;
  if (!contains(ZeltModRealArg, name->name) && !contains(ZeltModIntArg, name->name)) return true;
  if (ZeltCsourFuncOn != 0 && !ZeltCsourFunclist.empty()) {
    const ZeltCsourFuncRec& f = ZeltCsourFunclist.back();
    if (contains(f.LocRealArg, name->name) || contains(f.LocIntArg, name->name) ||
        findArg(f, name->name) != nullptr)
      return true;
    report("!! Error :  Using a  NOT Local Variable:'%s' in C Source Function :'%s' ?? .\n",
           cstr(name->name), cstr(f.name));
    return false;
  }
  const bool limit = ZeltLimitFuncOn != 0;
  const std::vector<ZeltInitFuncRec>& funcs = limit ? ZeltLimitFunclist : ZeltInitFunclist;
  if (!funcs.empty() && (contains(funcs.back().LocRealArg, name->name) ||
                         contains(funcs.back().LocIntArg, name->name)))
    return true;
  report(limit ? "!! Error : Using a  NOT Local Variable:'%s' in Limit Function  ?? .\n"
               : "!! Error : Using a  NOT Local Variable:'%s' in  Init Function  ?? .\n",
         cstr(name->name));
  return false;
}

zeltsymrec* ztCond(zeltsymrec* c, zeltsymrec* a, zeltsymrec* b) {
  c->val = c->val + "?" + a->val + ":" + b->val;
  c->type = TK_NEW_EXEC;
  return c;
}

zeltsymrec* ztVoltage(zeltsymrec* tok, zeltsymrec* pair, int isVoltage) {
  // A named branch stands for its node pair, as in a contribution: read
  // through its name, it is the voltage (or current) between those nodes,
  // and a branch to ground is its one node.
  const ZeltSingleNameBranchRec* named = nullptr;
  if (pair->nbarg == 1) {
    for (const auto& b : ZeltModSbranchArg) {
      if (b.name == pair->val) {
        named = &b;
        break;
      }
    }
  }
  if (named != nullptr) {
    tok->val = zeltNamedBranchAccess(named->val, isVoltage != 0);
  } else {
    const char* head =
        isVoltage ? (pair->nbarg == 1 ? "V(" : "V2(") : (pair->nbarg == 1 ? "I(" : "I2(");
    tok->val = head + pair->val + ")";
  }
  tok->type = isVoltage ? TK_V : TK_I;
  return tok;
}

zeltsymrec* ztVprev(zeltsymrec* tok, zeltsymrec* pair) {
  if (pair->nbarg != 1) {
    report(
        "!! Error: Invalid Argument number:%d > 1  for %s() ?? :  near '%s(%s)' in line "
        "number:%d .\n",
        2, "Vprev", "Vprev", cstr(pair->val), ZeltCurLineNumber);
  }
  if (ZeltInitFuncOn != 1 && ZeltLimitFuncOn != 1) {
    report(
        "!! Error found in line number:%d : the function Vprev(xxx) should be used ONLY into "
        "INIT function or LIMIT function ?? .\n",
        ZeltCurLineNumber);
  }
  if (!contains(ZeltElectrArg, pair->val)) {
    report(
        "!! Error : function 'Vprev(%s)', '%s' not found in Electrical signals of module '%s'  "
        "in line number:%d ??  .\n",
        cstr(pair->val), cstr(pair->val), cstr(ZeltModuleName), ZeltCurLineNumber);
  }
  tok->val = "(*(ckt->CKTstate0+here->" + ZeltModuleName + "INSv" + toUpper(pair->val) + "))";
  tok->type = TK_VPREV;
  return tok;
}

namespace {

void checkBuiltinCount(const std::string& name, const zeltsymrec* args) {
  const szeltinit* row = zeltFindFunction(name);
  if (row != nullptr && args->nbarg != row->nbarg1) {
    report(
        "!! Error: '%s' Invalid Function arg number:%d (not %d):  near '%s(%s)' in line "
        "number:%d .\n",
        cstr(name), args->nbarg, row->nbarg1, cstr(name), cstr(args->val), ZeltCurLineNumber);
  }
}

}  // namespace

zeltsymrec* ztBuiltinCall(zeltsymrec* fn, zeltsymrec* args) {
  checkBuiltinCount(fn->name, args);
  fn->val = fn->val + "(" + args->val + ")";
  fn->type = TK_FNCT;
  return fn;
}

zeltsymrec* ztModuleCall(zeltsymrec* fn, zeltsymrec* args) {
  const bool cLevel = inCLevelFunction();
  const ZeltAnalFuncRec* callee = nullptr;
  const char* name = cstr(fn->name);
  const char* argText = cstr(args->val);
  if (ZeltDefineOn != 1) {
    callee = findModuleFunction(fn->name, cLevel);
    if (callee == nullptr) {
      report("!! Error: '%s' not existing ?? :4:  near '%s(%s)' in line number:%d .\n", name, name,
             argText, ZeltCurLineNumber);
    } else if ((cLevel || ZeltAnalogOn == 1) &&
               static_cast<int>(callee->FuncArg.size()) != args->nbarg) {
      report("!! Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line number:%d .\n",
             name, args->nbarg, static_cast<int>(callee->FuncArg.size()), name, argText,
             ZeltCurLineNumber);
    }
  }
  std::string text = cLevel ? ZeltModuleName + fn->name + "(" : fn->name + "(";
  if (callee == nullptr) {
    text += args->val + ")";
  } else {
    text += argumentsOfCall(callee, args->val, name, argText);
  }
  fn->val = text;
  fn->type = TK_ANALFUNC;
  return fn;
}

zeltsymrec* ztMacroUse(zeltsymrec* name) {
  if (ZeltDefineOn != 1 && findMacro(name->name) == nullptr) {
    report("!! Error: '%s' not existing ?? :  in line number:%d .\n", cstr(name->name),
           ZeltCurLineNumber);
  }
  name->val = " " + name->name;
  name->type = TK_NEW_EXEC;
  return name;
}

zeltsymrec* ztMacroCall(zeltsymrec* name, zeltsymrec* args, int builtinName) {
  if (ZeltDefineOn != 1) {
    const ZeltAnalMacRec* mac = findMacro(name->name);
    if (mac != nullptr) {
      if (mac->MacNbArg != args->nbarg)
        report(
            "!! Error: '%s' Invalid Arg number:%d (not %d):  near '%s(%s)' in line number:%d "
            ".\n",
            cstr(name->name), args->nbarg, mac->MacNbArg, cstr(name->name), cstr(args->val),
            ZeltCurLineNumber);
    } else if (builtinName) {
      checkBuiltinCount(name->name, args);
    } else {
      report("!! Error: '%s' not existing ?? :6:  near '%s(%s)' in line number:%d .\n",
             cstr(name->name), cstr(name->name), cstr(args->val), ZeltCurLineNumber);
    }
  }
  name->val = name->name + "(" + args->val + ")";
  name->type = builtinName ? TK_FNCT : TK_ANALFUNC;
  return name;
}

// A minus joined to an operand that begins with a minus would read as the
// decrement operator "--": such an operand is put in parentheses.
static std::string minusOperand(const char* op, const std::string& text) {
  if (op[0] == '-' && op[1] == '\0' && !text.empty() && text[0] == '-') return "(" + text + ")";
  return text;
}

zeltsymrec* ztBinary(zeltsymrec* a, const char* op, zeltsymrec* b) {
  a->val = a->val + op + minusOperand(op, b->val);
  a->type = TK_NEW_EXEC;
  return a;
}

zeltsymrec* ztNegate(zeltsymrec* e) {
  std::string text = "-";
  text += minusOperand("-", e->val);
  e->val = text;
  e->type = TK_NEW_EXEC;
  return e;
}

zeltsymrec* ztPow(zeltsymrec* a, zeltsymrec* b) {
  a->val = "pow(" + a->val + "," + b->val + ")";
  a->type = TK_POW;
  return a;
}

zeltsymrec* ztParen(zeltsymrec* e) {
  e->val = "(" + e->val + ")";
  e->type = TK_NEW_EXEC;
  return e;
}

zeltsymrec* ztCountLiteral(zeltsymrec* tok) {
  tok->val = isOwnFunctionName(tok->name) ? kZeltFuncResult : tok->name;
  return tok;
}

zeltsymrec* ztCountBinary(zeltsymrec* a, const char* op, zeltsymrec* b) {
  a->val = a->val + op + minusOperand(op, b->val);
  return a;
}

zeltsymrec* ztCountNegate(zeltsymrec* e) {
  std::string text = "-";
  text += minusOperand("-", e->val);
  e->val = text;
  return e;
}

zeltsymrec* ztCountParen(zeltsymrec* e) {
  e->val = "(" + e->val + ")";
  return e;
}
