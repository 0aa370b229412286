// The driver of zelt4th: command line, module name, derivative-file reader,
// equation-source head, parse and device-source writers.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zelt4th.h"
#include "zelt_output.h"

const char* ZeltIn4thFileName = nullptr;
std::string ZeltOutDir;
std::string ZeltModuleName;
std::string ZeltModuleNameLc;
int ZeltModuleNbArg = 0;
std::vector<const char*> ZeltModuleArg;
int ZeltElectrNbArg = 0;
std::vector<const char*> ZeltElectrArg;
std::vector<const char*> ZeltElectrArgHc;
int ZeltNbParam = 0;
std::vector<ZeltParamRec> ZeltParamList;
int ZeltNbAliasParam = 0;
std::vector<ZeltAliasParamRec> ZeltAliasParamList;
int ZeltModIntNbArg = 0;
std::vector<const char*> ZeltModIntArg;
int ZeltModGenvNbArg = 0;
std::vector<const char*> ZeltModGenvArg;
int ZeltModIbranchNbArg = 0;
std::vector<ZeltModIbranchRec> ZeltModIbranchArg;
int ZeltModVbranchNbArg = 0;
std::vector<ZeltModVbranchRec> ZeltModVbranchArg;
int ZeltFoundGndBranch = 0;
int ZeltNbInitFunc = 0;
const char* ZeltInitFuncName = nullptr;
int ZeltNbLimitFunc = 0;
const char* ZeltLimitFuncName = nullptr;
int ZeltQelemNbArg = 0;
std::vector<const char*> ZeltQelemArg;

void zeltResetModule() {
  ZeltModuleNbArg = ZeltElectrNbArg = ZeltNbParam = ZeltNbAliasParam = 0;
  ZeltModIntNbArg = ZeltModGenvNbArg = ZeltModIbranchNbArg = ZeltModVbranchNbArg = 0;
  ZeltFoundGndBranch = ZeltNbInitFunc = ZeltNbLimitFunc = ZeltQelemNbArg = 0;
  ZeltInitFuncName = ZeltLimitFuncName = nullptr;
  ZeltModuleArg.clear();
  ZeltElectrArg.clear();
  ZeltElectrArgHc.clear();
  ZeltParamList.clear();
  ZeltAliasParamList.clear();
  ZeltModIntArg.clear();
  ZeltModGenvArg.clear();
  ZeltTopRealArg.clear();
  ZeltModIbranchArg.clear();
  ZeltModVbranchArg.clear();
  ZeltQelemArg.clear();
}

static void usage(const char* program) {
  std::printf("  usage : %s  [VaInFile]  [cOutFile]\n", program);
  AfficherAide();
}

// The module name comes from the base name of the input file: a directory
// part would otherwise end up in C identifiers and file names.
void zeltModuleNameFromFile(const char* fileName, std::string& lower, std::string& upper) {
  std::string_view full(fileName != nullptr ? fileName : "");
  if (full.size() > 4096) full = full.substr(0, 4096);
  size_t slash = full.rfind('/');
  std::string_view base = slash == std::string_view::npos ? full : full.substr(slash + 1);
  size_t cut = base.find("eq.");
  if (cut == std::string_view::npos) cut = base.size() >= 2 ? base.size() - 2 : 0;
  base = base.substr(0, cut);
  if (base.size() > 4094) base = base.substr(0, 4094);
  lower.clear();
  upper.clear();
  for (char c : base) {
    if (c >= 'a' && c <= 'z') {
      lower += c;
      upper += static_cast<char>(c - 32);
    } else if (c >= 'A' && c <= 'Z') {
      lower += static_cast<char>(c + 32);
      upper += c;
    } else {
      lower += c;
      upper += c;
    }
  }
}

namespace {
// A line of one to nine decimal digits: a count in either form of the
// derivative file.
bool allDigits(const std::string& line) {
  if (line.empty() || line.size() > 9) return false;
  for (char c : line)
    if (c < '0' || c > '9') return false;
  return true;
}

// The reader of the derivative file: one item per line, each line checked
// against the format. A count is decimal digits without sign or padding, a
// flag is 0 or 1, a name is one word of at most 510 characters (no blank,
// tab or control character), a branch name two such parts joined by an
// underscore; the file ends with an empty line, its end comment and another
// empty line. A missing or damaged item ends the run with the item's
// message, its line and the file's name.
struct DerivReader {
  static constexpr size_t kMaxItem = 510;

  FILE* file;
  const char* fileName;
  int line = 0;  // line of the last item read

  [[noreturn]] void fail(const char* format) {
    std::fprintf(stderr, format, line, fileName);
    std::fflush(stderr);
    std::exit(1);
  }
  // The next line without its newline; false at the end of the file. A
  // line longer than an item may be is cut just past that length, which is
  // enough to refuse it.
  bool next(std::string& text) {
    ++line;
    text.clear();
    int c = std::fgetc(file);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(file))
      if (text.size() <= kMaxItem) text += static_cast<char>(c);
    return true;
  }
  static bool isWord(const std::string& t) {
    if (t.empty() || t.size() > kMaxItem) return false;
    for (unsigned char c : t)
      if (c <= ' ' || c == 127) return false;
    return true;
  }
  int count(const char* message, int most = 100000000) {
    std::string t;
    if (!next(t) || !allDigits(t) || (t.size() > 1 && t[0] == '0')) fail(message);
    const int v = std::atoi(t.c_str());
    if (v > most) fail(message);
    return v;
  }
  int flag(const char* message) { return count(message, 1); }
  const char* name(const char* message) {
    std::string t;
    if (!next(t) || !isWord(t)) fail(message);
    return zeltText(t);
  }
  const char* branch(const char* message) {
    const char* n = name(message);
    const char* u = std::strchr(n, '_');
    if (u == nullptr || u == n || u[1] == '\0') fail(message);
    return n;
  }
  // The closing lines: an empty line, "/* End of <file> */", an empty line,
  // and nothing after them.
  void end() {
    const char* message = "!! Error :Invalid End of File (line:%d) in  File:'%s' ??\n";
    std::string t;
    if (!next(t) || !t.empty()) fail(message);
    if (!next(t) || t.rfind("/* End of ", 0) != 0 || t.size() < 13 ||
        t.compare(t.size() - 3, 3, " */") != 0)
      fail(message);
    if (!next(t) || !t.empty()) fail(message);
    if (next(t)) fail(message);
  }
};
}  // namespace

// The earlier first pass writes the derivative file in an earlier form:
// one item per line, without the aliases after the parameters and without
// the initialisation and limiting functions after the voltage branches, and
// closed by its end comment and an empty line. A file that has exactly that
// layout is read as such (the two forms cannot be taken for each other: in
// the later form a count follows the voltage branches); any other file is
// left to the reader of the later form.
bool zeltReadEarlierDerivFile(FILE* file) {
  std::vector<std::string> lines;
  std::string line;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  const bool unterminated = !line.empty();
  std::rewind(file);
  if (unterminated) return false;
  size_t at = 0;
  auto count = [&](int& n) {
    if (at >= lines.size() || !allDigits(lines[at])) return false;
    n = std::atoi(lines[at++].c_str());
    return true;
  };
  auto names = [&](int n, std::vector<std::string>& out) {
    for (int i = 0; i < n; ++i) {
      if (at >= lines.size() || lines[at].empty()) return false;
      out.push_back(lines[at++]);
    }
    return true;
  };
  int nPorts, nSignals, nParams, nInts, nGenvars, nIbranches, nVbranches;
  std::vector<std::string> ports, signals, params, ints, genvars, ibranches, vbranches;
  if (!count(nPorts) || !names(nPorts, ports) || !count(nSignals) || !names(nSignals, signals) ||
      !count(nParams))
    return false;
  for (int i = 0; i < nParams; ++i) {
    if (at + 4 > lines.size() || lines[at].empty() || !allDigits(lines[at + 2]) ||
        !allDigits(lines[at + 3]))
      return false;
    for (int k = 0; k < 4; ++k) params.push_back(lines[at++]);
  }
  if (!count(nInts) || !names(nInts, ints) || !count(nGenvars) || !names(nGenvars, genvars) ||
      !count(nIbranches) || !names(nIbranches, ibranches) || !count(nVbranches) ||
      !names(nVbranches, vbranches))
    return false;
  if (at + 2 != lines.size() || lines[at].rfind("/* End of ", 0) != 0 || lines[at].size() < 19 ||
      lines[at].compare(lines[at].size() - 9, 9, ".deriv */") != 0 || !lines[at + 1].empty())
    return false;
  for (const auto& n : ports) ZeltModuleArg.push_back(zeltText(n));
  ZeltModuleNbArg = nPorts;
  for (const auto& n : signals) ZeltElectrArg.push_back(zeltText(n));
  ZeltElectrNbArg = nSignals;
  for (int i = 0; i < nParams; ++i) {
    ZeltParamRec p;
    p.name = zeltText(params[4 * i]);
    p.val = zeltText(params[4 * i + 1]);
    p.isdevice = std::atoi(params[4 * i + 2].c_str());
    p.type = std::atoi(params[4 * i + 3].c_str());
    ZeltParamList.push_back(p);
  }
  ZeltNbParam = nParams;
  for (const auto& n : ints) ZeltModIntArg.push_back(zeltText(n));
  ZeltModIntNbArg = nInts;
  for (const auto& n : genvars) ZeltModGenvArg.push_back(zeltText(n));
  ZeltModGenvNbArg = nGenvars;
  for (const auto& n : ibranches) {
    ZeltModIbranchRec b;
    b.name = zeltText(n);
    ZeltModIbranchArg.push_back(b);
  }
  ZeltModIbranchNbArg = nIbranches;
  for (const auto& n : vbranches) {
    ZeltModVbranchRec b;
    b.name = zeltText(n);
    ZeltModVbranchArg.push_back(b);
  }
  ZeltModVbranchNbArg = nVbranches;
  return true;
}

int zeltReadDerivFile(FILE* file, const char* fileName) {
  DerivReader r{file, fileName};
  ZeltModuleNbArg =
      r.count("!! Error :Invalid Number of Module Signal (line:%d) in  File:'%s' ??\n");
  for (int i = 0; i < ZeltModuleNbArg; ++i)
    ZeltModuleArg.push_back(
        r.name("!! Error :Invalid   ModuleArg  (external nodes) (line:%d) in  File:'%s' ??\n"));
  ZeltElectrNbArg =
      r.count("!! Error :Invalid Number of Electrical Signal (line:%d) in  File:'%s' ??\n");
  for (int i = 0; i < ZeltElectrNbArg; ++i)
    ZeltElectrArg.push_back(
        r.name("!! Error :Invalid Electrical Signal (line:%d) in  File:'%s' ??\n"));
  ZeltNbParam = r.count(
      "!! Error :Invalid Number of Model && DEvice  Parameters (line:%d) in  File:'%s' ??\n");
  for (int i = 0; i < ZeltNbParam; ++i) {
    ZeltParamRec p;
    p.name =
        r.name("!! Error :Invalid  Model or DEvice  Parameter name  (line:%d) in  File:'%s' ??\n");
    p.val = r.name(
        "!! Error :Invalid  Model or DEvice  Parameter Default value  (line:%d) in  File:'%s' "
        "??\n");
    p.isdevice = r.flag(
        "!! Error :Invalid  Model or DEvice  Parameter kind  (0=>Model,1=>DEvice) (line:%d) in  "
        "File:'%s' ??\n");
    p.type = r.flag(
        "!! Error :Invalid  Model or DEvice  Parameter type (0=>double,1=>int) (line:%d) in  "
        "File:'%s' ??\n");
    ZeltParamList.push_back(p);
  }
  ZeltNbAliasParam = r.count(
      "!! Error :Invalid Number of Model && DEvice  AliasParameters (line:%d) in  File:'%s' ??\n");
  for (int i = 0; i < ZeltNbAliasParam; ++i) {
    ZeltAliasParamRec a;
    a.name = r.name(
        "!! Error :Invalid  Model or DEvice  AliasParameter name  (line:%d) in  File:'%s' ??\n");
    a.val = r.name(
        "!! Error :Invalid  Model or DEvice  AliasParameter Default value  (line:%d) in  "
        "File:'%s' ??\n");
    ZeltAliasParamList.push_back(a);
  }
  const char* intMsg =
      "!! Error :Invalid Number of Module Integer Variable (line:%d) in  File:'%s' ??\n";
  ZeltModIntNbArg = r.count(intMsg);
  for (int i = 0; i < ZeltModIntNbArg; ++i) ZeltModIntArg.push_back(r.name(intMsg));
  const char* genvMsg =
      "!! Error :Invalid Number of Module Generic Variable (line:%d) in  File:'%s' ??\n";
  ZeltModGenvNbArg = r.count(genvMsg);
  for (int i = 0; i < ZeltModGenvNbArg; ++i) ZeltModGenvArg.push_back(r.name(genvMsg));
  ZeltModIbranchNbArg =
      r.count("!! Error :Invalid Number of Module Current Branch  (line:%d) in  File:'%s' ??\n");
  for (int i = 0; i < ZeltModIbranchNbArg; ++i) {
    ZeltModIbranchRec b;
    b.name =
        r.branch("!! Error :Invalid Number of Module Current Branch (line:%d) in  File:'%s' ??\n");
    ZeltModIbranchArg.push_back(b);
  }
  ZeltModVbranchNbArg =
      r.count("!! Error :Invalid Number of Module Voltage Branch  (line:%d) in  File:'%s' ??\n");
  for (int i = 0; i < ZeltModVbranchNbArg; ++i) {
    ZeltModVbranchRec b;
    b.name =
        r.branch("!! Error :Invalid Name of Module Voltage Branch (line:%d) in  File:'%s' ??\n");
    ZeltModVbranchArg.push_back(b);
  }
  ZeltNbInitFunc =
      r.flag("!! Error :Invalid Number of Init Function   (line:%d) in  File:'%s' ??\n");
  if (ZeltNbInitFunc == 1)
    ZeltInitFuncName =
        r.name("!! Error :Invalid Name of Init Function (line:%d) in  File:'%s' ??\n");
  ZeltNbLimitFunc =
      r.flag("!! Error :Invalid Number of Limit Function   (line:%d) in  File:'%s' ??\n");
  if (ZeltNbLimitFunc == 1)
    ZeltLimitFuncName =
        r.name("!! Error :Invalid Name of Limit Function (line:%d) in  File:'%s' ??\n");
  r.end();
  return 0;
}

void zeltCountGndBranches() {
  ZeltFoundGndBranch = 0;
  auto isGnd = [](const char* n) {
    size_t len = std::strlen(n);
    if (len < 4) return false;
    const char* t = n + len - 4;
    return t[0] == '_' && (t[1] == 'g' || t[1] == 'G') && (t[2] == 'n' || t[2] == 'N') &&
           (t[3] == 'd' || t[3] == 'D');
  };
  for (const auto& b : ZeltModIbranchArg)
    if (isGnd(b.name)) ++ZeltFoundGndBranch;
  for (const auto& b : ZeltModVbranchArg)
    if (isGnd(b.name)) ++ZeltFoundGndBranch;
}

int zelt4thMain(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "zelt4th";
  zeltOpenDebugFile();
  if (DebugFile == nullptr) {
    const int err = errno;
    usage(program);
    std::printf(" !! Error:  Can't open the Debugfile:'%s' \n", "debug_zelt");
    std::printf(" !! Error:  '%s' : %s \n", "debug_zelt", zelt::output::why(err).c_str());
    return 1;
  }
  std::fprintf(DebugFile, " Debug : main : Start : DebugFileName:'%s'\n", "debug_zelt");
  if (argc != 2 && argc != 3) {
    usage(program);
    return 1;
  }
  // Never waited on nor read for ever: a pipe, a device or a directory is
  // refused.
  FILE* in = zelt::input::open(argv[1]);
  if (in == nullptr) {
    zelt::input::report_not_opened(argv[1], errno);
    return 1;
  }
  // The equation source is written under a temporary name and takes its
  // place once complete.
  FILE* out = stdout;
  std::unique_ptr<zelt::output::ReplacedFile> outFile;
  if (argc == 3) {
    // The user named this file: a device given there is written in place.
    outFile = std::make_unique<zelt::output::ReplacedFile>(argv[2], true);
    out = outFile->file();
    if (out == nullptr) {
      zelt::output::report_not_opened(argv[2], outFile->error());
      return 1;
    }
  }
  ZeltIn4thFileName = zeltText(argv[1]);
  // Files of the module (the derivative file, the device sources) are
  // beside the input file.
  std::string_view inName(argv[1]);
  size_t slash = inName.rfind('/');
  ZeltOutDir = slash == std::string_view::npos ? "" : std::string(inName.substr(0, slash + 1));
  zeltModuleNameFromFile(argv[1], ZeltModuleNameLc, ZeltModuleName);
  std::string derivName = ZeltOutDir + ZeltModuleNameLc + ".deriv";
  FILE* deriv = zelt::input::open(derivName);
  if (deriv == nullptr) {
    zelt::input::report_not_opened(derivName, errno);
    return 1;
  }
  if (!zeltReadEarlierDerivFile(deriv)) zeltReadDerivFile(deriv, derivName.c_str());
  zeltCountGndBranches();
  if (ZeltElectrNbArg <= 0) {
    ++ZeltCurErrNumber;
    std::fprintf(stderr, "!! Error :  No Nodes defined into the module:'%s' ??\n",
                 ZeltModuleNameLc.c_str());
    return 1;
  }
  // Generated names split a branch a_b at its first underscore: a node name
  // holding one would silently give names of other nodes.
  for (const char* s : ZeltElectrArg) {
    if (std::strchr(s, '_') != nullptr) {
      ++ZeltCurErrNumber;
      std::fprintf(stderr,
                   "!! Error : Electrical node '%s' of module '%s' contains '_' : node names must "
                   "not contain '_' (File:'%s') ??\n",
                   s, ZeltModuleNameLc.c_str(), derivName.c_str());
      return 1;
    }
  }
  for (const char* s : ZeltElectrArg) ZeltElectrArgHc.push_back(zeltText(zeltUpper(s)));
  zeltyyin = in;
  zeltyyout = out;
  zeltWriteHead(out);
  std::fprintf(DebugFile, " Debug : main :Bef yyparse() \n");
  zeltyyparse();
  std::fprintf(out, "\n\n/* End of C file from '%s' */ \n", ZeltIn4thFileName);
  // A write of the equation source that failed (a full disk, a closed
  // standard output) is an error like one of the device sources.
  const bool failed =
      outFile != nullptr ? !outFile->commit() : std::fflush(out) != 0 || std::ferror(out) != 0;
  zeltyyout = nullptr;
  if (failed) {
    ++ZeltCurErrNumber;
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' ??\n",
                 argc == 3 ? argv[2] : "<standard output>");
    std::fflush(stderr);
  }
  zeltWriteDeviceSources();
  std::fprintf(DebugFile, " Debug : main : End : ErrNumber:%d\n", ZeltCurErrNumber);
  std::fflush(DebugFile);
  return zeltExitStatus();
}
