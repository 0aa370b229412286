// Running zeltpp in a scratch directory with stand-ins for the outside
// programs, and comparing its outputs with golden files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testsupport.h"

namespace zelttest {

// A scratch directory with bin/cpp (records its arguments in cpp.args, then
// runs the real preprocessor) and bin/zelt4th (records its arguments in
// zelt4th.args and exits with $ZELT4TH_STATUS, default 0).
class Workspace {
 public:
  Workspace();
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Runs zeltpp with the given arguments in the directory.
  testsupport::RunResult zeltpp(const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env = {}) const;
  // Lines recorded by a stand-in; empty when it did not run.
  std::vector<std::string> recordedArgs(const std::string& program) const;

 private:
  testsupport::TempDir dir_;
};

std::string zeltppProgram();
std::string goldenDir();
// Compares a produced file with its golden copy (or rewrites the golden copy
// when VELUMORA_UPDATE_GOLDENS=1).
void expectGolden(const std::string& produced, const std::string& goldenName);

// The instance and model structures that the second pass declares in
// <m>def.h, written from a derivative file for the syntax check of function
// files: model parameters, device parameters, the temperature and the state
// offset of every signal's previous voltage.
std::string defHeaderFromDeriv(const std::string& moduleLc, const std::string& deriv);

// Runs gcc -std=gnu89 -fsyntax-only on a function file of the workspace, with
// the minimal SPICE3 headers of the tests and <m>def.h written from <m>.deriv.
testsupport::RunResult checkFunctionFile(const Workspace& ws, const std::string& moduleLc);

}  // namespace zelttest
