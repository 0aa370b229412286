// An X display for the benchmarks that draw or run X programs: $DISPLAY
// when it is set, else an Xvfb server of the benchmark's own, started on
// first use and stopped when the benchmark ends.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace bench_x {

inline pid_t& xvfb_pid() {
  static pid_t pid = -1;
  return pid;
}

inline void stop_xvfb() {
  pid_t& pid = xvfb_pid();
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

// True when DISPLAY names a display, after starting Xvfb when it names none.
// Xvfb writes its display number and then a newline to the pipe: the whole
// line is read before the pipe is closed, since a newline written to a
// closed pipe ends the server.
inline bool ensure_display() {
  const char* d = std::getenv("DISPLAY");
  if (d != nullptr && d[0] != '\0') return true;
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  xvfb_pid() = pid;
  std::string number;
  for (;;) {
    char c = 0;
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    stop_xvfb();
    return false;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  std::atexit(stop_xvfb);
  return true;
}

}  // namespace bench_x
