// The derivative file "<m>.deriv" in its earlier form and the parameter
// file "<m>.param", written from the module tables after the parse.
#include <cstdlib>
#include <memory>
#include <string>

#include "earlier.h"
#include "zelt_output.h"

namespace {

// The files are written under temporary names; one that cannot be opened
// ends the run.
std::unique_ptr<zelt::output::ReplacedFile> openOutput(const std::string& name) {
  auto f = std::make_unique<zelt::output::ReplacedFile>(name);
  if (f->file() == nullptr) {
    ++ZeltCurErrNumber;
    zelt::output::report_not_opened(name, f->error());
    std::exit(1);
  }
  return f;
}

// A write that failed (a full disk) leaves the earlier file as it was: it is
// reported and ends the run like a file that cannot be opened.
void closeOutput(zelt::output::ReplacedFile& f) {
  if (!f.commit()) {
    ++ZeltCurErrNumber;
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' ??\n", f.path().c_str());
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
  auto file = openOutput(fileName);
  FILE* f = file->file();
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
  closeOutput(*file);
}

void szeltName_param_file() {
  const std::string fileName = std::string(S(ZeltModuleNameLc)) + ".param";
  auto file = openOutput(fileName);
  FILE* f = file->file();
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
  closeOutput(*file);
}
