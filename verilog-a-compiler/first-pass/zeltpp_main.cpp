// zeltpp: the first pass of the Verilog-A compiler and the driver of the
// compile chain (first pass, C preprocessor, second pass).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tm_memory.h"
#include "zelt_chain.h"
#include "zelt_output.h"
#include "zeltpp.h"

namespace {

const char* const FuncFileName = "__func.c";
const char* const DebugFileName = "debug_zelt";

void debugLine(const char* format, const char* a = "", const char* b = "") {
  if (DebugFile == nullptr) return;
  std::fprintf(DebugFile, format, a, b);
  std::fflush(DebugFile);
}

int run(int argc, char** argv) {
  zeltOpenDebugFile();
  if (DebugFile == nullptr) {
    const int err = errno;
    std::printf("  usage : %s  [VaInFile]  [cOutFile]\n", argv[0]);
    AfficherAide();
    std::printf(" !! Error:  Can't open the Dedugfile:'%s' \n", DebugFileName);
    std::printf(" !! Error:  '%s' : %s \n", DebugFileName, zelt::output::why(err).c_str());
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
  const toolkit::memory::Doing compiling("compiling '%.200s'", argv[1]);

  // A directory, a pipe or a device is refused here, never waited on nor
  // read by the scanner.
  yyin = zelt::input::open(argv[1]);
  if (yyin == nullptr) {
    zelt::input::report_not_opened(argv[1], errno);
    return 1;
  }
  ZeltInCppFileName = argv[1];

  ZeltOutCppFileName = ZeltInCppFileName + ".zeltcpp";
  // The intermediate file and the function file are written under
  // temporary names and take their places once complete.
  zelt::output::ReplacedFile intermediate(ZeltOutCppFileName);
  yyout = intermediate.file();
  if (yyout == nullptr) {
    zelt::output::report_not_opened(ZeltOutCppFileName, intermediate.error());
    return 1;
  }
  const std::string noteName = zeltCommentText(argv[1]);
  std::fprintf(yyout, "\n/* Start of C file from '%s' */ \n", noteName.c_str());
  debugLine(" Debug : main : Output File  OPENED : OK\n");

  zelt::output::ReplacedFile funcFile(FuncFileName);
  yyoutfunc = funcFile.file();
  if (yyoutfunc == nullptr) {
    zelt::output::report_not_opened(FuncFileName, funcFile.error());
    return 1;
  }
  std::fprintf(yyoutfunc, "\n/* Start of C FUNC file : '%s'  */ \n", FuncFileName);
  yyoutref = yyout;
  debugLine(" Debug :  FUNC file  : OPENED : \n");

  {
    const toolkit::memory::Doing doing("parsing the Verilog-A file '%.200s'", argv[1]);
    zeltyyparse();
    ztParseEnd();
  }

  std::fprintf(yyout, "\n\n/* End of C file from '%s' */ \n", noteName.c_str());
  std::fprintf(yyoutfunc, "\n\n/* End of  FUNC C file from '%s' */ \n", noteName.c_str());

  std::fflush(DebugFile);
  std::fflush(stderr);
  const bool written = intermediate.commit();
  yyout = yyoutref = nullptr;
  if (!written) {
    // A short intermediate file must not reach the preprocessor.
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' ??\n",
                 ZeltOutCppFileName.c_str());
    return 1;
  }

  {
    const toolkit::memory::Doing doing("writing the derivative file of '%.200s'", argv[1]);
    szeltName_deriv_file();
  }
  std::fflush(DebugFile);
  xdelayms(50);

  if (ZeltModuleNameLc.empty()) {
    // Nothing to name the outputs after: the function file is dropped.
    if (ZeltCurErrNumber > 0) return zeltExitStatus();
    std::fprintf(stderr, "!! Error : No module found in the Input File:'%s' ??\n", argv[1]);
    return 1;
  }

  const std::string funcName = ZeltModuleNameLc + "func.c";
  const bool renamed = funcFile.commit_as(funcName);
  yyoutfunc = nullptr;
  if (!renamed) {
    std::fprintf(stderr, "!! Error : Can not Rename the Output File:'%sfunc.c' ??\n",
                 ZeltModuleNameLc.c_str());
    std::fprintf(stderr, "!! Error : '%s' : %s ??\n", funcName.c_str(), funcFile.error().c_str());
    return 1;
  }
  xdelayms(50);

  if (ZeltCurErrNumber > 0) return zeltExitStatus();

  const toolkit::memory::Doing chain("running the preprocessor and the second pass on '%.200s'",
                                     ZeltOutCppFileName.c_str());
  return zeltRunChain(ZeltOutCppFileName, ZeltModuleNameLc, [](const std::string& line) {
    debugLine(" Debug : main : Exec: %s\n", line.c_str());
  });
}

}  // namespace

int main(int argc, char** argv) {
  toolkit::memory::install("zeltpp");
  int status = 1;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The temporary files go as the stack unwinds and at the end.
    toolkit::memory::tell();
  }
  return zeltEndDebugFile(status);
}
