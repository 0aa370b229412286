// A test program on the shared main whose one test ends the way the
// environment variable PROBE_END says: "exit" (exit(0) inside the test),
// "quick_exit", "death" (a death test whose child ends with exit(0)), or
// nothing (the test passes).
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(Probe, Ends) {
  const char* end = getenv("PROBE_END");
  const std::string how = end != nullptr ? end : "";
  if (how == "exit") exit(0);
  if (how == "quick_exit") std::quick_exit(0);
  if (how == "death") {
    EXPECT_EXIT(exit(0), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
