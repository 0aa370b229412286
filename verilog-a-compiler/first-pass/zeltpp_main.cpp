// zeltpp: the first pass of the Verilog-A compiler and the driver of the
// compile chain (first pass, C preprocessor, second pass).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "zelt_chain.h"
#include "zeltpp.h"

namespace {

const char* const FuncFileName = "__func.c";
const char* const DebugFileName = "debug_zelt";

// The function file is written under a unique name in the current directory
// and renamed into place; until then any exit removes it.
std::string gFuncTempName;

// The same name for a signal handler, which may only unlink a fixed buffer.
char gFuncTempPath[64];
volatile std::sig_atomic_t gFuncTempLive = 0;

void removeFuncTemp() {
  if (!gFuncTempName.empty()) unlink(gFuncTempName.c_str());
  gFuncTempLive = 0;
}

// A run ended by a signal removes its temporary function file, then ends
// by the same signal.
void removeFuncTempOnSignal(int sig) {
  if (gFuncTempLive) unlink(gFuncTempPath);
  std::signal(sig, SIG_DFL);
  raise(sig);
}

void debugLine(const char* format, const char* a = "", const char* b = "") {
  if (DebugFile == nullptr) return;
  std::fprintf(DebugFile, format, a, b);
  std::fflush(DebugFile);
}

}  // namespace

int main(int argc, char** argv) {
  zeltOpenDebugFile();
  if (DebugFile == nullptr) {
    std::printf("  usage : %s  [VaInFile]  [cOutFile]\n", argv[0]);
    AfficherAide();
    std::printf(" !! Error:  Can't open the Dedugfile:'%s' \n", DebugFileName);
    return 1;
  }
  std::fprintf(DebugFile, " Debug : main : Start : DebugFileName:'%s'\n", DebugFileName);
  szeltinit_table();
  if (argc != 2) {
    std::printf("  usage : %s  VaInFile[.va] \n", argv[0]);
    AfficherAide();
    return 1;
  }
  debugLine(" Debug : main : Exec:\"%s\" \"%s\"\n", argv[0], argv[1]);

  // A directory opens for reading but cannot be read: it is refused here,
  // not by the scanner.
  struct stat inputStat {};
  yyin = std::fopen(argv[1], "r");
  if (yyin != nullptr && (fstat(fileno(yyin), &inputStat) != 0 || S_ISDIR(inputStat.st_mode))) {
    std::fclose(yyin);
    yyin = nullptr;
  }
  if (yyin == nullptr) {
    std::fprintf(stderr, "!! Error : Can not open the Input File:'%s' ??\n", argv[1]);
    return 1;
  }
  ZeltInCppFileName = argv[1];

  ZeltOutCppFileName = ZeltInCppFileName + ".zeltcpp";
  yyout = std::fopen(ZeltOutCppFileName.c_str(), "w");
  if (yyout == nullptr) {
    std::fprintf(stderr, "!! Error : Can not open the Output File:'%s' ??\n",
                 ZeltOutCppFileName.c_str());
    return 1;
  }
  const std::string noteName = zeltCommentFileName(argv[1]);
  std::fprintf(yyout, "\n/* Start of C file from '%s' */ \n", noteName.c_str());
  debugLine(" Debug : main : Output File  OPENED : OK\n");

  std::string tempTemplate = std::string(FuncFileName) + ".XXXXXX";
  int funcFd = mkstemp(tempTemplate.data());
  if (funcFd >= 0) {
    gFuncTempName = tempTemplate;
    std::snprintf(gFuncTempPath, sizeof gFuncTempPath, "%s", tempTemplate.c_str());
    gFuncTempLive = 1;
    std::atexit(removeFuncTemp);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
      std::signal(sig, removeFuncTempOnSignal);
    yyoutfunc = fdopen(funcFd, "w");
  }
  if (yyoutfunc == nullptr) {
    std::fprintf(stderr, "!! Error : Can not open the Output File:'%s' ??\n", FuncFileName);
    return 1;
  }
  std::fprintf(yyoutfunc, "\n/* Start of C FUNC file : '%s'  */ \n", FuncFileName);
  yyoutref = yyout;
  debugLine(" Debug :  FUNC file  : OPENED : \n");

  zeltyyparse();

  std::fprintf(yyout, "\n\n/* End of C file from '%s' */ \n", noteName.c_str());
  std::fprintf(yyoutfunc, "\n\n/* End of  FUNC C file from '%s' */ \n", noteName.c_str());

  szeltName_deriv_file();

  std::fflush(DebugFile);
  std::fflush(yyout);
  std::fflush(stderr);
  if (std::fflush(yyoutref) != 0 || std::ferror(yyoutref) != 0) {
    // A short intermediate file must not reach the preprocessor.
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' ??\n",
                 ZeltOutCppFileName.c_str());
    return 1;
  }
  xdelayms(50);

  if (ZeltModuleNameLc.empty()) {
    // Nothing to name the outputs after: the function file is dropped.
    if (ZeltCurErrNumber > 0) return zeltExitStatus();
    std::fprintf(stderr, "!! Error : No module found in the Input File:'%s' ??\n", argv[1]);
    return 1;
  }

  const std::string funcName = ZeltModuleNameLc + "func.c";
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fileno(yyoutfunc), 0666 & ~mask);
  bool written = std::fflush(yyoutfunc) == 0 && std::ferror(yyoutfunc) == 0;
  if (!written || std::rename(gFuncTempName.c_str(), funcName.c_str()) != 0) {
    std::fprintf(stderr, "!! Error : Can not Rename the Output File:'%sfunc.c' ??\n",
                 ZeltModuleNameLc.c_str());
    return 1;
  }
  gFuncTempLive = 0;
  gFuncTempName.clear();
  xdelayms(50);

  if (ZeltCurErrNumber > 0) return zeltExitStatus();

  return zeltRunChain(ZeltOutCppFileName, ZeltModuleNameLc, [](const std::string& line) {
    debugLine(" Debug : main : Exec: %s\n", line.c_str());
  });
}
