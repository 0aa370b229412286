/*
 * Runs the built zeltpp program in a scratch directory and checks what it produces. Scripts named
 * `cpp` and `zelt4th` are added to PATH and record the arguments they receive, so a test writes
 * its input, calls zeltpp(), then reads the outputs or recordedArgs(). The generated C can be
 * compared with golden text or syntax-checked against a header rebuilt from the .deriv file.
 */
#include "zeltpp_support.h"

#include <gtest/gtest.h>

#include <cctype>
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

// Each script writes one argument per line to the workspace root, one level above bin/, and
// overwrites the record of an earlier call. The cpp script then runs the real preprocessor by
// absolute path, since a PATH search could find the script again.
Workspace::Workspace() : dir_("zeltpp-test") {
  write("bin/cpp",
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/../cpp.args\"\n"
        "exec /usr/bin/cpp \"$@\"\n");
  // Does no work beyond recording: it exits with ZELT4TH_STATUS, or 0 if that is unset or empty,
  // so a test can simulate a failure through `env`.
  write("bin/zelt4th",
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/../zelt4th.args\"\n"
        "exit ${ZELT4TH_STATUS:-0}\n");
}

void Workspace::write(const std::string& name, const std::string& text) const {
  const std::string path = file(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // rfind() from position 0 is a prefix test: "bin/cpp" gives true, "x/bin/cpp" false.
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
  // Assigned after the caller's map is copied, so a PATH passed in `env` is overwritten.
  opts.env["PATH"] = testsupport::path_with({file("bin")});
  return testsupport::run(argv, opts);
}

// An empty argument comes back as an empty string, but one containing a newline is split into
// several entries.
std::vector<std::string> Workspace::recordedArgs(const std::string& program) const {
  std::vector<std::string> lines;
  std::istringstream in(read(program + ".args"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void expectGolden(const std::string& produced, const std::string& goldenName) {
  const std::string path = goldenDir() + "/" + goldenName;
  testsupport::expect_golden(produced, path);
}

// Builds the model and instance structs. For module `res`, a model parameter `w` becomes RESw, a
// device one RESINw, and signal `gp` becomes RESINSvGP.
std::string defHeaderFromDeriv(const std::string& moduleLc, const std::string& deriv) {
  std::istringstream in(deriv);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string m = moduleLc;
  for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t pos = 0;
  // Past the last line this yields an empty string, on which std::stoi throws, so input that stops
  // before a count is not accepted silently.
  auto next = [&]() { return pos < lines.size() ? lines[pos++] : std::string(); };
  const int ports = std::stoi(next());
  for (int i = 0; i < ports; ++i) next();
  const int nsig = std::stoi(next());
  std::vector<std::string> signals;
  for (int i = 0; i < nsig; ++i) signals.push_back(next());
  const int nparam = std::stoi(next());
  std::string model, instance;
  // Four lines per parameter: name, one skipped, device flag, integer flag. Each next() advances,
  // so their order matters.
  for (int i = 0; i < nparam; ++i) {
    const std::string name = next();
    next();
    const bool device = next() == "1";
    const char* type = next() == "1" ? "int" : "double";
    (device ? instance : model) +=
        std::string("    ") + type + " " + m + (device ? "IN" : "") + name + ";\n";
  }
  std::string text = "typedef struct s" + m + "model {\n    int " + m + "modType;\n" + model +
                     "} " + m + "model;\n";
  text += "typedef struct s" + m + "instance {\n    " + m + "model *" + m + "modPtr;\n    double " +
          m + "INtemp;\n" + instance;
  for (std::string sig : signals) {
    for (char& c : sig) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text += "    int " + m + "INSv" + sig + ";\n";
  }
  text += "} " + m + "instance;\n";
  return text;
}

// Needs the module's .deriv and func.c already in the workspace. The header is written first
// because the compile looks for it there; the caller judges the returned result.
testsupport::RunResult checkFunctionFile(const Workspace& ws, const std::string& moduleLc) {
  ws.write(moduleLc + "def.h", defHeaderFromDeriv(moduleLc, ws.read(moduleLc + ".deriv")));
  const std::string headers =
      std::string(VELUMORA_SOURCE_DIR) + "/verilog-a-compiler/first-pass/tests/fixtures/spice3";
  return testsupport::run({"gcc", "-std=gnu89", "-fsyntax-only", "-I" + headers, "-I" + ws.path(),
                           ws.file(moduleLc + "func.c")});
}

}  // namespace zelttest
