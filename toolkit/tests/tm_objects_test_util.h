// Helpers of the design-database tests: the design builder of tests/support,
// and death tests that capture the standard output and the debug log of the
// dying process, alone or as a table of cases.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "testsupport.h"
#include "tm_geometry.h"
#include "tm_mod0.h"
#include "tm_design_builder.h"
#include "tm_test_util.h"

namespace tmobj {

// The design builder of tests/support: a fresh toolkit, objects in one call,
// the elements of a sheet and the skeleton of a sheet.
using namespace tmdesign;

// What a death test left behind.
struct Death {
  std::string out;  // standard output
  std::string log;  // the debug log
};

// Runs `body` in a death test with the standard output and the debug log sent
// to files; the process must end by SIGABRT (the fatal status path).
template <typename F>
Death die(F body) {
  testsupport::TempDir dir("tm-objects");
  const std::string out = dir.file("stdout");
  const std::string log = dir.file("debug");
  EXPECT_EXIT(
      {
        if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(3);
        tm_vext.debugfile = fopen(log.c_str(), "w");
        body();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  return {testsupport::read_file(out), testsupport::read_file(log)};
}

inline std::string fatal(int code) {
  return tmtest::fatal_lines(code, error_array[code]);
}

// A fatal case: what it does, its body, the status code it dies with and the
// debug log it leaves.
struct FatalCase {
  const char* what;
  std::function<void()> body;
  int code;
  std::string log;
};

// Runs each case in a death test and checks its status lines and its log.
template <typename Cases>
void expect_fatal_cases(const Cases& cases) {
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    Death d = die(c.body);
    EXPECT_EQ(d.out, fatal(c.code));
    EXPECT_EQ(d.log, c.log);
  }
}

}  // namespace tmobj
