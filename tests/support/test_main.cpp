// The main of every test program. A run that ends before GoogleTest's
// summary (a test or the code under test calling exit() or quick_exit(),
// for one) fails with a line naming the test that was running, whatever
// status it ended with: a test program cannot pass by ending early. The
// children of death tests, which end early on purpose, are left alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

pid_t main_pid = 0;
bool run_ended = false;

void fail_when_ended_early() {
  if (run_ended || getpid() != main_pid || ::testing::internal::InDeathTestChild()) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string line = "\n!!! the test program ended before its summary";
  if (test != nullptr) line += std::string(", in ") + test->test_suite_name() + "." + test->name();
  line += ": the run fails\n";
  fflush(stdout);
  const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  (void)written;
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  main_pid = getpid();
  std::atexit(fail_when_ended_early);
  std::at_quick_exit(fail_when_ended_early);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  run_ended = true;
  return status;
}
