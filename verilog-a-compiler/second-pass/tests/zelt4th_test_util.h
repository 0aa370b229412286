// Helpers of the zelt4th tests: running the program on an equation text and
// a derivative file in a scratch directory.
#pragma once

#include <string>
#include <vector>

#include "testsupport.h"

namespace zelt4th_test {

std::string fixture(const std::string& relative);

struct Run {
  testsupport::RunResult result;
  std::string source;  // the equation source written
};

// Writes <name>eq.cpp and <name>.deriv into dir and runs zelt4th on them.
Run translate(const testsupport::TempDir& dir, const std::string& name, const std::string& eq,
              const std::string& deriv);

// A derivative file for a module with the given ports, internal nodes,
// current and voltage branches (no parameters unless given as
// name/default/isdevice/type quadruples).
std::string derivText(const std::vector<std::string>& ports, const std::vector<std::string>& inner,
                      const std::vector<std::string>& ibranches,
                      const std::vector<std::string>& vbranches,
                      const std::vector<std::string>& params = {},
                      const std::vector<std::string>& ints = {});

// The part of an equation source after the head (from the first function).
std::string body(const std::string& source);

}  // namespace zelt4th_test
