// The derivative file "<m>.deriv" in its earlier form and the parameter
// file "<m>.param", written from the module tables after the parse.
#include <cstdlib>
#include <string>

#include "earlier.h"

namespace {

FILE* openOutput(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (f == nullptr) {
    ++ZeltCurErrNumber;
    std::fprintf(stderr, "!! Error : Can not open the Output File:'%s' ??\n", name.c_str());
    std::fflush(stderr);
    std::exit(1);
  }
  return f;
}

// A write that failed (a full disk) leaves a short file: it is reported and
// ends the run like a file that cannot be opened.
void closeOutput(FILE* f, const std::string& name) {
  bool failed = std::fflush(f) != 0 || std::ferror(f) != 0;
  failed = std::fclose(f) != 0 || failed;
  if (failed) {
    ++ZeltCurErrNumber;
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' ??\n", name.c_str());
    std::fflush(stderr);
    std::exit(1);
  }
}

void names(FILE* f, const std::vector<const char*>& table) {
  std::fprintf(f, "%d\n", static_cast<int>(table.size()));
  for (const char* name : table) std::fprintf(f, "%s\n", S(name));
}

}  // namespace

void szeltName_deriv_file() {
  const std::string fileName = std::string(S(ZeltModuleNameLc)) + ".deriv";
  FILE* f = openOutput(fileName);
  names(f, ZeltModuleArg);
  names(f, ZeltElectrArg);
  std::fprintf(f, "%d\n", static_cast<int>(ZeltParamList.size()));
  for (const auto& p : ZeltParamList) {
    std::fprintf(f, "%s\n", S(p.name));
    std::fprintf(f, "%s\n", S(p.val));
    std::fprintf(f, "%d\n", p.isdevice);
    std::fprintf(f, "%d\n", p.type);
  }
  names(f, ZeltModIntArg);
  names(f, ZeltModGenvArg);
  names(f, ZeltModIbranchArg);
  names(f, ZeltModVbranchArg);
  std::fprintf(f, "/* End of %s */\n", fileName.c_str());
  std::fprintf(f, "\n");
  closeOutput(f, fileName);
}

void szeltName_param_file() {
  const std::string fileName = std::string(S(ZeltModuleNameLc)) + ".param";
  FILE* f = openOutput(fileName);
  std::fprintf(f, "\n/* Device Parameters */\n");
  for (const char* name : {"temp", "area"})
    std::fprintf(f, "#define %-15s here->%sIN%s\n", name, S(ZeltModuleName), name);
  std::fprintf(f, "\n/* Model Parameters */\n");
  for (const auto& p : ZeltParamList)
    std::fprintf(f,
                 p.type == 1 ? "#define %-15s ZELTPARAMINT(%s,%s,%s,%s)\n"
                             : "#define %-15s ZELTPARAMREAL(%s,%s,%s,%s)\n",
                 S(p.name), S(p.name), S(p.val), S(p.fromval), S(p.fromkind));
  std::fprintf(f, "\n/* Derivatives Record */\n");
  std::fprintf(f, "typedef struct sDoubleRec \n");
  std::fprintf(f, "{ \n");
  std::fprintf(f, "  double val; \n");
  for (const char* s : ZeltElectrArg) std::fprintf(f, "  double D_%s; \n", s);
  std::fprintf(f, "} DoubleRec ; \n");
  std::fprintf(f, "\n");
  std::fprintf(f, "\n");
  std::fprintf(f, "/* End of %s */\n", fileName.c_str());
  std::fprintf(f, "\n");
  closeOutput(f, fileName);
}
