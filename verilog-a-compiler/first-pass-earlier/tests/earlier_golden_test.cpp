// One small module per construct through the earlier chain: the
// intermediate file, the derivative and parameter files and the messages
// with the exit status, each against its reviewed golden. A module without
// errors goes on through cpp and the current zelt4th to the equation source.
#include <gtest/gtest.h>

#include "earlier_support.h"

namespace {

struct GoldenCase {
  const char* name;
  const char* module;              // lower-case module name: the derivative file's stem
  std::vector<const char*> extra;  // further files of the golden folder
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesTheReviewedOutputs) {
  const GoldenCase& c = GetParam();
  testsupport::TempDir dir("zeltold-golden");
  const std::string g = earlier::golden_dir() + "/";
  for (const char* extra : c.extra)
    testsupport::write_file(dir.file(extra), testsupport::read_file(g + extra));
  const std::string va = std::string(c.name) + ".va";
  auto r = earlier::run_source(dir, va, testsupport::read_file(g + va));
  testsupport::expect_golden("exit " + std::to_string(r.exit_code) + "\n" + r.err,
                             g + c.name + ".out");
  testsupport::expect_golden(testsupport::read_file(dir.file(va + ".zeltcpp")),
                             g + va + ".zeltcpp");
  const std::string m = c.module;
  testsupport::expect_golden(testsupport::read_file(dir.file(m + ".deriv")), g + m + ".deriv");
  testsupport::expect_golden(testsupport::read_file(dir.file(m + ".param")), g + m + ".param");
  if (r.exit_code == 0) {
    // cpp took the module and the second pass wrote the equation source.
    EXPECT_NE(testsupport::read_file(dir.file(m + "eq.cpp")).find(m), std::string::npos);
    EXPECT_NE(testsupport::read_file(dir.file(m + "eq.c")).find("evaluate"), std::string::npos);
  } else {
    EXPECT_FALSE(testsupport::file_exists(dir.file(m + "eq.cpp")));
  }
}

INSTANTIATE_TEST_SUITE_P(Constructs, Golden,
                         ::testing::Values(GoldenCase{"frame", "frame", {}},
                                           GoldenCase{"params", "params", {}},
                                           GoldenCase{"branches", "branches", {}},
                                           GoldenCase{"functions", "functions", {}},
                                           GoldenCase{"statements", "statements", {}},
                                           GoldenCase{"directives", "directives", {"directives.h"}},
                                           GoldenCase{"expressions", "expressions", {}},
                                           GoldenCase{"errors", "errors", {}},
                                           GoldenCase{"twomods", "second", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The debug log of the earlier pass for one module, up to the preprocessor
// step (no preprocessor on PATH, so that the second pass does not replace
// the log); the program's path is masked.
TEST(GoldenLog, TracesEveryTokenAndAction) {
  testsupport::TempDir dir("zeltold-log");
  const std::string g = earlier::golden_dir() + "/";
  auto r =
      earlier::run_source(dir, "frame.va", testsupport::read_file(g + "frame.va"), "/nonexistent");
  EXPECT_EQ(r.exit_code, 127);
  std::string log = testsupport::read_file(dir.file("debug_zelt"));
  const std::string program = earlier::program() + " ";
  const auto at = log.find(program);
  ASSERT_NE(at, std::string::npos);
  log.replace(at, program.size(), "zeltpp ");
  testsupport::expect_golden(log, g + "frame.debug_zelt");
}

}  // namespace
