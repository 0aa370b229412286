// Running the earlier zeltpp in a scratch directory, with the current
// zelt4th and the system's cpp on PATH.
#pragma once

#include <string>
#include <vector>

#include "testsupport.h"

namespace earlier {

std::string program();
std::string golden_dir();
// PATH for the chain: the second pass's build folder, then the system PATH
// (or `front` first when given, for stand-ins).
std::string chain_path(const std::string& front = "");

struct Run {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// Runs the earlier zeltpp on `source` (written into dir as `name`).
Run run_source(testsupport::TempDir& dir, const std::string& name, const std::string& source,
               const std::string& path = chain_path());
Run run_args(testsupport::TempDir& dir, const std::vector<std::string>& args,
             const std::string& path = chain_path());

}  // namespace earlier
