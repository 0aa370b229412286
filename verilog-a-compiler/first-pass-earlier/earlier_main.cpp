// zeltpp, earlier version: the earlier first pass of the Verilog-A compiler
// and the driver of its compile chain (first pass, C preprocessor, second
// pass).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "earlier.h"
#include "tm_memory.h"
#include "zelt_chain.h"
#include "zelt_output.h"

namespace {

const char* const DebugFileName = "debug_zelt";

void usage(const char* program) {
  std::printf("  usage : %s  VaInFile[.va] \n", program);
  AfficherAide();
}

// The exit status of a parse with errors: the count modulo 256, and 1
// where that would read as success.
int errorStatus() {
  const int status = ZeltCurErrNumber % 256;
  return status != 0 ? status : 1;
}

int run(int argc, char** argv) {
  zeltOpenDebugFile();
  if (DebugFile == nullptr) {
    const int err = errno;
    usage(argv[0]);
    std::printf(" !! Error:  Can't open the Dedugfile:'%s' \n", DebugFileName);
    std::printf(" !! Error:  '%s' : %s \n", DebugFileName, zelt::output::why(err).c_str());
    return 1;
  }
  std::fprintf(DebugFile, " Debug : main : Start : DebugFileName:'%s'\n", DebugFileName);
  szeltinit_table();
  if (argc != 2) {
    usage(argv[0]);
    return 1;
  }
  std::fprintf(DebugFile, "%s %s\n", argv[0], argv[1]);
  const toolkit::memory::Doing compiling("compiling '%.200s'", argv[1]);

  // A directory, a pipe or a device is refused here, never waited on nor
  // read by the scanner.
  yyin = zelt::input::open(argv[1]);
  if (yyin == nullptr) {
    zelt::input::report_not_opened(argv[1], errno);
    return 1;
  }
  ZeltInCppFileName = zeltText(argv[1]);
  const std::string intermediate = std::string(argv[1]) + ".zeltcpp";
  // The intermediate file is written under a temporary name and takes its
  // place once complete.
  zelt::output::ReplacedFile intermediateFile(intermediate);
  yyout = intermediateFile.file();
  if (yyout == nullptr) {
    zelt::output::report_not_opened(intermediate, intermediateFile.error());
    return 1;
  }
  std::fprintf(DebugFile, " Debug : main : End : OK\n");
  std::fflush(DebugFile);
  // No symbol token has been read yet: the "near" text of a message is none.
  zeltSetCurSymName("(null)");
  // The source's name in the two notes cannot end their comments.
  const std::string noteName = zeltCommentText(argv[1]);
  std::fprintf(yyout, "\n/* Start of C file from '%s' */ \n", noteName.c_str());

  {
    const toolkit::memory::Doing doing("parsing the Verilog-A file '%.200s'", argv[1]);
    yyparse();
  }

  std::fprintf(yyout, "\n\n/* End of C file from '%s' */ \n", noteName.c_str());
  const bool written = intermediateFile.commit();
  yyout = nullptr;
  if (!written) {
    // A short intermediate file must not reach the preprocessor.
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' ??\n",
                 intermediate.c_str());
    return 1;
  }
  if (ZeltModuleNameLc == nullptr) {
    // Nothing to name the module's files after.
    std::fflush(DebugFile);
    if (ZeltCurErrNumber > 0) return errorStatus();
    std::fprintf(stderr, "!! Error : No module found in the Input File:'%s' ??\n", argv[1]);
    return 1;
  }
  {
    const toolkit::memory::Doing doing("writing the derivative and parameter files of '%.200s'",
                                       argv[1]);
    szeltName_deriv_file();
    szeltName_param_file();
  }
  std::fflush(DebugFile);
  std::fflush(stderr);
  xdelayms(50);
  if (ZeltCurErrNumber > 0) return errorStatus();

  const toolkit::memory::Doing chain("running the preprocessor and the second pass on '%.200s'",
                                     intermediate.c_str());
  return zeltRunChain(intermediate, ZeltModuleNameLc, [](const std::string& line) {
    std::fprintf(DebugFile, "%s\n", line.c_str());
    std::fflush(DebugFile);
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
