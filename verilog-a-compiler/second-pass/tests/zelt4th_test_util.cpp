/*
 * Runs the translator as a separate process on texts a test supplies and hands back its result
 * with the source it wrote. A test builds the derivative text, passes it with the equations to the
 * run, then searches the returned source, cutting off the fixed head for readable failure
 * messages.
 */
#include "zelt4th_test_util.h"

namespace zelt4th_test {

std::string fixture(const std::string& relative) {
  return std::string(ZELT4TH_FIXTURES) + "/" + relative;
}

Run translate(const testsupport::TempDir& dir, const std::string& name, const std::string& eq,
              const std::string& deriv) {
  testsupport::write_file(dir.file(name + "eq.cpp"), eq);
  testsupport::write_file(dir.file(name + ".deriv"), deriv);
  testsupport::RunOptions opts;
  opts.cwd = dir.path();
  Run r;
  r.result = testsupport::run({ZELT4TH_PROGRAM, name + "eq.cpp", name + "eq.c"}, opts);
  r.source = testsupport::read_file(dir.file(name + "eq.c"));
  return r;
}

std::string derivText(const std::vector<std::string>& ports, const std::vector<std::string>& inner,
                      const std::vector<std::string>& ibranches,
                      const std::vector<std::string>& vbranches,
                      const std::vector<std::string>& params,
                      const std::vector<std::string>& ints) {
  std::string s = std::to_string(ports.size()) + "\n";
  for (const auto& p : ports) s += p + "\n";
  // The second list repeats the ports before the inner nodes: ports a, b and no inner node give 2,
  // a, b twice.
  s += std::to_string(ports.size() + inner.size()) + "\n";
  for (const auto& p : ports) s += p + "\n";
  for (const auto& p : inner) s += p + "\n";
  // The list is flat, four texts to a parameter, so its size must be a multiple of four.
  s += std::to_string(params.size() / 4) + "\n";
  for (const auto& p : params) s += p + "\n";
  s += "0\n";
  s += std::to_string(ints.size()) + "\n";
  for (const auto& p : ints) s += p + "\n";
  s += "0\n";
  s += std::to_string(ibranches.size()) + "\n";
  for (const auto& p : ibranches) s += p + "\n";
  s += std::to_string(vbranches.size()) + "\n";
  for (const auto& p : vbranches) s += p + "\n";
  s += "0\n0\n\n/* End of test.deriv */\n\n";
  return s;
}

std::string body(const std::string& source) {
  size_t p = source.find("static DoubleRec I2Rec(i)");
  if (p == std::string::npos) return source;
  p = source.find("return(x) ;\n} \n\n\n", p);
  // 17 is the length of the text searched for, so the result starts just after it.
  return p == std::string::npos ? source : source.substr(p + 17);
}

}  // namespace zelt4th_test
