// The shared main of the test programs: a run that ends before its summary
// fails with a line naming the running test, whatever status it ended with;
// a death test's child may end early.
#include <gtest/gtest.h>
#include <string>

#include "testsupport.h"

namespace {

TEST(TestMain, ARunThatEndsBeforeItsSummaryFails) {
  struct Row {
    const char* end;
    int status;
  };
  const Row rows[] = {{"", 0}, {"death", 0}, {"exit", 1}, {"quick_exit", 1}};
  for (const Row& row : rows) {
    testsupport::RunOptions o;
    o.env["PROBE_END"] = row.end;
    const testsupport::RunResult r =
        testsupport::run({testsupport::built_program("tests/support/tests/test_main_probe")}, o);
    EXPECT_EQ(r.exit_code, row.status) << row.end << "\n" << r.out << r.err;
    const bool said = r.err.find(
                          "!!! the test program ended before its summary, in Probe.Ends: "
                          "the run fails\n") != std::string::npos;
    EXPECT_EQ(said, row.status != 0) << row.end << "\n" << r.err;
  }
}

}  // namespace
