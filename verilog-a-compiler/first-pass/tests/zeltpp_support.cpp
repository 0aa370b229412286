#include "zeltpp_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace zelttest {

std::string zeltppProgram() {
  return testsupport::built_program("verilog-a-compiler/first-pass/zeltpp");
}

std::string goldenDir() {
  return std::string(VELUMORA_SOURCE_DIR) + "/verilog-a-compiler/first-pass/tests/golden";
}

Workspace::Workspace() : dir_("zeltpp-test") {
  write("bin/cpp",
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/../cpp.args\"\n"
        "exec /usr/bin/cpp \"$@\"\n");
  write("bin/zelt4th",
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/../zelt4th.args\"\n"
        "exit ${ZELT4TH_STATUS:-0}\n");
}

void Workspace::write(const std::string& name, const std::string& text) const {
  const std::string path = file(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  testsupport::write_file(path, text, name.rfind("bin/", 0) == 0);
}

std::string Workspace::read(const std::string& name) const {
  return testsupport::read_file(file(name));
}

bool Workspace::exists(const std::string& name) const {
  return testsupport::file_exists(file(name));
}

testsupport::RunResult Workspace::zeltpp(const std::vector<std::string>& args,
                                         const std::map<std::string, std::string>& env) const {
  std::vector<std::string> argv = {zeltppProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::RunOptions opts;
  opts.cwd = path();
  opts.env = env;
  opts.env["PATH"] = testsupport::path_with({file("bin")});
  return testsupport::run(argv, opts);
}

std::vector<std::string> Workspace::recordedArgs(const std::string& program) const {
  std::vector<std::string> lines;
  std::istringstream in(read(program + ".args"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void expectGolden(const std::string& produced, const std::string& goldenName) {
  const std::string path = goldenDir() + "/" + goldenName;
  if (std::getenv("ZELTPP_UPDATE_GOLDEN") != nullptr) {
    testsupport::write_file(path, produced);
    return;
  }
  ASSERT_TRUE(testsupport::file_exists(path)) << "missing golden file " << path;
  EXPECT_EQ(produced, testsupport::read_file(path)) << "differs from " << path;
}

}  // namespace zelttest
