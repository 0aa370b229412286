/*
 * Turns an intermediate file into equation text and then into C by running two programs in order,
 * stopping at the first failure. Each program runs in a forked child, and the way it ended is
 * folded into one integer in which 0 means success. The preprocessor writes into a replacement
 * file, which has to be committed under its final name before the second program starts, because
 * that program is given only file names.
 */
#include "zelt_chain.h"

#include "zelt_output.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int zeltRunProgram(const std::vector<std::string>& argv, int stdoutFd) {
  // Buffered text goes out before the fork, so it comes ahead of whatever the child writes to the
  // same streams.
  std::fflush(nullptr);
  // The pointers borrow the strings of argv, which must hold at least the program's name; execvp
  // needs the closing null.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "!! Error : Can not start '%s' : %s ??\n", argv[0].c_str(),
                 std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    if (stdoutFd >= 0) {
      dup2(stdoutFd, STDOUT_FILENO);
      close(stdoutFd);
    }
    execvp(args[0], args.data());
    std::fprintf(stderr, "!! Error : Can not run '%s' : %s ??\n", argv[0].c_str(),
                 std::strerror(errno));
    // _exit leaves alone the exit handlers and stdio buffers that the fork copied from the parent.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::string zeltOperand(const std::string& name) {
  return !name.empty() && name[0] == '-' ? "./" + name : name;
}

void xdelayms(int milliseconds) {
  if (milliseconds > 30000) {
    std::printf(" !! Error in xdelayms : TOO long : delayms = %d    \n", milliseconds);
    std::exit(1);
  }
  if (milliseconds <= 0) return;
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // nanosleep stores the time left back into ts, so a pause cut short by a signal goes on with the
  // remainder.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

int zeltRunChain(const std::string& intermediate, const std::string& stem,
                 void (*logLine)(const std::string& line)) {
  const std::string eqCpp = stem + "eq.cpp";
  const std::string eqC = stem + "eq.c";
  if (logLine != nullptr) logLine("cpp \"" + intermediate + "\" > \"" + eqCpp + "\"");
  // The equation text takes its place once the preprocessor has ended and
  // every write of it has succeeded.
  zelt::output::ReplacedFile eqText(eqCpp);
  if (eqText.file() == nullptr) {
    zelt::output::report_not_opened(eqCpp, eqText.error());
    return 1;
  }
  int status = zeltRunProgram({"cpp", zeltOperand(intermediate)}, fileno(eqText.file()));
  if (status != 0) {
    // The preprocessor's own line names none of our files (on a full disk,
    // only its standard output): the step and its files are named here, and
    // the equation text it left short is not put in place.
    eqText.discard();
    std::fprintf(stderr,
                 "!! Error : The preprocessor ended with status %d : cpp '%s' > '%s' : the Output "
                 "File:'%s' is not written ??\n",
                 status, intermediate.c_str(), eqCpp.c_str(), eqCpp.c_str());
  } else if (!eqText.commit()) {
    std::fprintf(stderr, "!! Error : Can not write the Output File:'%s' : %s ??\n", eqCpp.c_str(),
                 eqText.error().c_str());
    status = 1;
  }
  xdelayms(50);
  if (status != 0) return status;
  if (logLine != nullptr) logLine("zelt4th \"" + eqCpp + "\" \"" + eqC + "\"");
  status = zeltRunProgram({"zelt4th", eqCpp, eqC}, -1);
  xdelayms(50);
  return status;
}
