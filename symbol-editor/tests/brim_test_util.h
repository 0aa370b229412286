// Helpers of the symbol editor's tests: brim run for real under a private
// Xvfb in a scratch directory, driven by a command file, with its journal,
// object list and saved files as the oracles; reviewed golden texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport.h"

namespace brimtest {

inline std::string brim_path() {
  return testsupport::built_program("symbol-editor/brim");
}

struct Run {
  testsupport::RunResult result;
  std::string journal;  // current_session
};

// Runs brim on `symbol_dir` (relative to `cwd`) with the command file
// `commands` written into `cwd`, for at most `timeout_seconds`. The install
// root is the fixture root unless `velumora` names another.
inline Run run_brim(const testsupport::Xvfb& x, const std::string& cwd,
                    const std::string& symbol_dir, const std::string& commands,
                    const std::vector<std::string>& args = {}, const std::string& velumora = "",
                    int timeout_seconds = 40) {
  testsupport::write_file(cwd + "/cmdfile", commands);
  std::vector<std::string> argv = {brim_path(), symbol_dir, "cmdfile"};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::RunOptions o;
  o.cwd = cwd;
  o.env["DISPLAY"] = x.display();
  o.env["VELUMORA"] = velumora.empty() ? testsupport::fixture_install_root() : velumora;
  o.env["PATH"] = testsupport::path_with({});
  o.env["TMPDIR"] = cwd;
  o.timeout_seconds = timeout_seconds;
  Run r;
  r.result = testsupport::run(argv, o);
  r.journal = testsupport::read_file(cwd + "/" + symbol_dir + "/current_session");
  return r;
}

// The journal without the lines that only repeat the command file's lines
// (those beginning with a hash, a blank and a double quote).
inline std::string echoes(const std::string& journal) {
  std::string out;
  size_t pos = 0;
  while (pos < journal.size()) {
    size_t end = journal.find('\n', pos);
    if (end == std::string::npos) end = journal.size();
    const std::string line = journal.substr(pos, end - pos);
    if (line.rfind("# \"", 0) != 0) out += line + "\n";
    pos = end + 1;
  }
  return out;
}

// Compares a text with a reviewed golden file of this folder;
// VELUMORA_UPDATE_GOLDENS=1 writes the golden instead (tests/support).
inline void expect_golden(const std::string& name, const std::string& actual) {
  testsupport::expect_golden(actual, std::string(BRIM_GOLDEN_DIR) + "/" + name);
}

}  // namespace brimtest
