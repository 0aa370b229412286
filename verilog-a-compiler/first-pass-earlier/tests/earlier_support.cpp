/*
 * Sets up the working directory, arguments and PATH for one run of the built program and hands
 * back its exit status and both output streams. run_source writes the module first, then goes
 * through run_args with the bare file name, which resolves because the run starts in the scratch
 * directory.
 */
#include "earlier_support.h"

#include <cstdlib>

namespace earlier {

std::string program() {
  return testsupport::built_program("verilog-a-compiler/first-pass-earlier/zeltpp");
}

std::string golden_dir() {
  return std::string(VELUMORA_SOURCE_DIR) + "/verilog-a-compiler/first-pass-earlier/tests/golden";
}

// Lookup goes left to right, so a program in front hides one of the same name further on.
std::string chain_path(const std::string& front) {
  std::string path = testsupport::built_program("verilog-a-compiler/second-pass");
  if (!front.empty()) path = front + ":" + path;
  const char* system = std::getenv("PATH");
  return path + ":" + (system != nullptr ? system : "/usr/bin:/bin");
}

Run run_args(testsupport::TempDir& dir, const std::vector<std::string>& args,
             const std::string& path) {
  testsupport::RunOptions opts;
  opts.cwd = dir.path();
  opts.env["PATH"] = path;
  std::vector<std::string> argv{program()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = testsupport::run(argv, opts);
  return Run{r.exit_code, r.out, r.err};
}

Run run_source(testsupport::TempDir& dir, const std::string& name, const std::string& source,
               const std::string& path) {
  testsupport::write_file(dir.file(name), source);
  return run_args(dir, {name}, path);
}

}  // namespace earlier
