/*
 * Starts programs in child processes, gathers what they print and how they end, and builds the
 * scratch files, locales, limits and display that such runs need. Both run() and
 * signal_during_write() launch through start_child(), then own its pipe ends and must close them
 * and reap the pid themselves. The expect_ functions sit on top and report through GoogleTest,
 * while set-up that cannot go on throws or returns false. Lists and the comma locale are
 * function-local statics, built on first use and shared by the rest of the test program. run()
 * with an input also leaves SIGPIPE ignored in the whole process.
 */
#include "testsupport.h"

#include <fcntl.h>
#include <locale.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

// An empty TMPDIR counts as unset. With TMPDIR=/var/tmp and the prefix "x" the template is
// "/var/tmp/x-XXXXXX"; mkdtemp overwrites the X's in place, so it is given a writable,
// NUL-terminated copy.
TempDir::TempDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  std::string templ = base + "/" + prefix + "-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The error_code form reports a failed removal here instead of throwing, since an exception
  // leaving a destructor would end the test program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// A missing file and an empty one give the same result, so a caller that must tell them apart asks
// file_exists() first, as expect_golden() does.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& data, bool executable) {
  {
    // The inner block closes the stream, so the data is flushed and the file is no longer open for
    // writing when its mode changes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
  }
  if (executable) chmod(path.c_str(), 0755);
}

// access() follows symbolic links, so a link whose target is missing counts as no file.
bool file_exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

namespace {

// 0.5 as the locale `name` under LOCPATH `dir` formats it, empty when the
// locale cannot be loaded: in a child, so that the caller's environment and
// locale stay as they are (and glibc's copy of LOCPATH, which it keeps for
// good, is not counted as a leak of the test).
std::string half_in_locale(const std::string& dir, const std::string& name) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("LOCPATH", dir.c_str(), 1);
    locale_t l = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (l != static_cast<locale_t>(nullptr)) {
      // snprintf takes its decimal separator from the thread's current locale, so loading the
      // locale is not enough: it must also be put in use.
      uselocale(l);
      char half[16];
      const int n = snprintf(half, sizeof half, "%.1f", 0.5);
      if (write(fds[1], half, static_cast<size_t>(n)) != n) _exit(1);
    }
    // _exit skips the exit handlers and stdio buffers copied by the fork, so the parent's pending
    // output is not printed a second time.
    _exit(0);
  }
  // The read loop below sees the end of the pipe only once no write end is open, this copy
  // included. When fork failed, this was the last one, so the loop ends at once and the result is
  // empty.
  close(fds[1]);
  std::string half;
  char buf[16];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) half.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return half;
}

}  // namespace

// Built on the first call and kept until the process ends, so references to it stay valid. In the
// last script the shell kills itself, so its parent sees signal 9 and not an exit status.
const std::vector<PrintFailure>& print_failures() {
  static const std::vector<PrintFailure> failures = [] {
    const std::string head = "# !! Error :  Plot Not Printed : the print command lp_vomu ";
    return std::vector<PrintFailure>{
        {nullptr, head + "was not found on the search path \n"},
        {"#!/bin/sh\nexit 3\n", head + "ended with status 3 \n"},
        {"#!/bin/sh\nkill -KILL $$\n", head + "was ended by signal 9 (Killed) \n"},
    };
  }();
  return failures;
}

const CommaLocale& comma_locale() {
  // Static and declared before `made`, whose initialiser writes into it: the directory must
  // outlive this call, because the returned environment names it for every later run.
  static const std::unique_ptr<TempDir> dir = std::make_unique<TempDir>("comma-locale");
  static const CommaLocale made = [] {
    CommaLocale loc;
    const std::string name = "de_DE.UTF-8";
    // localedef ends with 1 on mere warnings of the source: what it built is
    // judged by loading it, as every program of a run will.
    const RunResult r = run({"localedef", "-i", "de_DE", "-f", "UTF-8", dir->file(name)});
    // An empty result is the one sign of failure. Then `skip` is filled and `env` stays empty;
    // otherwise `skip` stays empty.
    loc.half = half_in_locale(dir->path(), name);
    if (loc.half.empty()) {
      loc.skip = "localedef could not build " + name + " (status " + std::to_string(r.exit_code) +
                 "): " + r.out + r.err;
      return loc;
    }
    loc.env = {{"LOCPATH", dir->path()}, {"LANG", name}, {"LC_ALL", name}};
    return loc;
  }();
  return made;
}

// The second "sh" becomes $0 of the script, so "$@" is exactly argv and words with blanks stay
// whole. An ignored signal stays ignored across exec, which carries the trap through prlimit into
// the program.
std::vector<std::string> with_file_size_limit(long bytes, const std::vector<std::string>& argv) {
  std::vector<std::string> wrapped{
      "sh", "-c", "trap '' XFSZ && exec prlimit --fsize=" + std::to_string(bytes) + " -- \"$@\"",
      "sh"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

// The address sanitizer normally refuses to start when another library is loaded ahead of its
// runtime, as a preloaded one is; verify_asan_link_order=0 turns that check off.
std::map<std::string, std::string> memory_limit_env(long long bytes) {
  return {{"LD_PRELOAD", VELUMORA_FAILING_NEW},
          {"VELUMORA_TEST_NEW_LIMIT", std::to_string(bytes)},
          {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:verify_asan_link_order=0"}};
}

std::vector<std::string> with_descriptor_limit(int descriptors,
                                               const std::vector<std::string>& argv) {
  // The "--" ends prlimit's own options, so that words of argv beginning with a dash go to the
  // program.
  std::vector<std::string> wrapped{"prlimit", "--nofile=" + std::to_string(descriptors), "--"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

bool make_full_device(const std::string& path) {
  struct stat full;
  if (stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) return false;
  // The new node takes its device number from /dev/full itself, so no number is written down here.
  if (mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev) != 0) return false;
  // A file system mounted without devices keeps the node but refuses it.
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  // One real write decides. errno is read before close() can change it, and a node that does not
  // fail with ENOSPC is unlinked below, leaving the name free.
  const bool full_now = fd >= 0 && write(fd, "x", 1) < 0 && errno == ENOSPC;
  if (fd >= 0) close(fd);
  if (!full_now) unlink(path.c_str());
  return full_now;
}

// Both lists are static, so obstacle() may return a reference into one. The longer list holds
// every kind of the shorter, which is why obstacle() searches that one.
const std::vector<Obstacle>& obstacles(bool with_device) {
  static const std::vector<Obstacle> kinds = {{"symbolic link", "is a symbolic link"},
                                              {"named pipe", "is a named pipe"},
                                              {"directory", "is a directory"},
                                              {"protected file", "is write-protected"}};
  static const std::vector<Obstacle> with = {{"symbolic link", "is a symbolic link"},
                                             {"named pipe", "is a named pipe"},
                                             {"device", "is not a regular file"},
                                             {"directory", "is a directory"},
                                             {"protected file", "is write-protected"}};
  return with_device ? with : kinds;
}

const Obstacle& obstacle(const std::string& what) {
  for (const Obstacle& k : obstacles(true))
    if (what == k.what) return k;
  throw std::invalid_argument("no obstacle of the kind " + what);
}

bool plant_obstacle(const std::string& path, const std::string& what, const std::string& target,
                    const std::string& contents) {
  if (what == "symbolic link") return symlink(target.c_str(), path.c_str()) == 0;
  if (what == "named pipe") return mkfifo(path.c_str(), 0644) == 0;
  if (what == "device") return make_full_device(path);
  if (what == "directory") return mkdir(path.c_str(), 0755) == 0;
  if (what == "protected file") {
    // The contents go in first: once the mode is 0444, an ordinary user could no longer open the
    // file for writing.
    write_file(path, contents);
    return chmod(path.c_str(), 0444) == 0;
  }
  throw std::invalid_argument("no obstacle of the kind " + what);
}

std::string built_program(const std::string& relative_path) {
  return std::string(VELUMORA_BINARY_DIR) + "/" + relative_path;
}

std::string fixtures_dir() {
  return VELUMORA_FIXTURES_DIR;
}
std::string fixture_bin_dir() {
  return fixtures_dir() + "/bin";
}
std::string fixture_install_root() {
  return fixtures_dir() + "/velumora";
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character after the last match, not after its end, so count("aaa",
  // "aa") is 2.
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// Only the xlib program is looked for on disk. The motif one is listed regardless, so its absence
// shows up in the test's run and is not passed over.
std::vector<std::string> flavours(const std::string& motif, const std::string& xlib) {
  std::vector<std::string> programs = {motif};
  if (file_exists(built_program(xlib))) programs.push_back(xlib);
  return programs;
}

// A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote added
// and the word reopened: it's becomes 'it'\''s'. Empty text gives '', which is still one word.
std::string sh_word(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string menu_walk_script() {
  return std::string(VELUMORA_SOURCE_DIR) + "/tests/support/menu_walk.sh";
}

// The folders are searched in the order given, before the inherited PATH: {"/a", "/b"} with
// PATH=/bin gives "/a:/b:/bin".
std::string path_with(const std::vector<std::string>& front_dirs) {
  std::string p;
  for (const auto& d : front_dirs) p += d + ":";
  const char* old = std::getenv("PATH");
  p += (old != nullptr) ? old : "/usr/bin:/bin";
  return p;
}

namespace {

// Does a single read, so it is called only after poll() reported the descriptor ready. At the end
// of the pipe it adds nothing.
void drain(int fd, std::string& into) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) into.append(buf, static_cast<size_t>(n));
}

}  // namespace

namespace {

// A program started as run() starts it, its standard input, output and
// error on the pipes whose other ends are `in`, `out` and `err`.
struct Child {
  // Plain values without a destructor: the caller of start_child() closes the three descriptors
  // and waits for the pid.
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
};

// The signals whose default action ends a program.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                  SIGPIPE, SIGABRT, SIGXCPU, SIGXFSZ};

// Starts argv under `opts`; with `default_signals` the ending signals have
// their default action in the program whatever the test process inherited
// (a signal ignored there would be ignored by the program too).
Child start_child(const std::vector<std::string>& argv, const RunOptions& opts,
                  bool default_signals) {
  int outp[2], errp[2], inp[2];
  if (pipe(outp) != 0 || pipe(errp) != 0 || pipe(inp) != 0) throw std::runtime_error("pipe failed");

  // Environment of the child: ours, less unset names, plus additions.
  std::map<std::string, std::string> envmap;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string s(*e);
    // Only the first '=' separates name from value, so "A=b=c" is the name A with the value "b=c".
    auto eq = s.find('=');
    if (eq != std::string::npos) envmap[s.substr(0, eq)] = s.substr(eq + 1);
  }
  // Removal comes before addition, so a name found in both unset_env and env ends up set.
  for (const auto& u : opts.unset_env) envmap.erase(u);
  for (const auto& [k, v] : opts.env) envmap[k] = v;
  std::vector<std::string> envstr;
  for (const auto& [k, v] : envmap) envstr.push_back(k + "=" + v);
  // The pointers are taken only when envstr is complete, because a vector that grows moves its
  // strings and would leave earlier pointers dangling. The argument copy below keeps the same
  // order.
  std::vector<char*> envp;
  for (auto& s : envstr) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child becomes leader of a group whose number is its pid; that is what lets the callers
    // kill the program and its descendants with kill(-pid).
    if (opts.new_session) setsid();
    if (default_signals)
      for (int sig : kEndingSignals) signal(sig, SIG_DFL);
    dup2(inp[0], 0);
    dup2(outp[1], 1);
    dup2(errp[1], 2);
    // After dup2 the originals are surplus. A write end of its own input kept open here would stop
    // the program from ever seeing the end of that input.
    close(inp[0]);
    close(inp[1]);
    close(outp[0]);
    close(outp[1]);
    close(errp[0]);
    close(errp[1]);
    // Without an input, /dev/null takes the place of the pipe as standard input, so a read there
    // ends at once.
    if (!opts.input) {
      int dn = open("/dev/null", O_RDONLY);
      if (dn >= 0) {
        dup2(dn, 0);
        close(dn);
      }
    }
    // After the fork a failure can only be told by a status: 126 when the directory cannot be
    // entered, 127 below when the program cannot be started. The test finds it in exit_code.
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) _exit(126);
    // execvpe looks the program up in the child's own PATH.
    execvpe(cargv[0], cargv.data(), envp.data());
    _exit(127);
  }
  // The parent gives up the child's ends. Were it to keep the write ends of output and error, its
  // own reads would never reach the end.
  close(inp[0]);
  close(outp[1]);
  close(errp[1]);
  return Child{pid, inp[1], outp[0], errp[0]};
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& opts) {
  RunResult r;
  const Child child = start_child(argv, opts, false);
  const pid_t pid = child.pid;
  int outp[2] = {child.out, -1}, errp[2] = {child.err, -1}, inp[2] = {-1, child.in};
  if (opts.input) {
    // A program that stops reading early would otherwise kill the test process with SIGPIPE; now
    // the write fails with EPIPE. The setting stays for the process and passes to programs started
    // later, which is why signal_during_write() asks for default signals.
    signal(SIGPIPE, SIG_IGN);
    const std::string& in = *opts.input;
    size_t off = 0;
    // A blocking write of more than the pipe can hold would wait for the program, which may itself
    // be waiting for its output to be read. Non-blocking, the write takes what fits and `off`
    // advances by that much.
    fcntl(inp[1], F_SETFL, O_NONBLOCK);
    // Interleave writing the input with reading the output so neither side blocks.
    while (off < in.size()) {
      pollfd fds[3] = {{inp[1], POLLOUT, 0}, {outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
      if (poll(fds, 3, 1000) < 0 && errno != EINTR) break;
      // The program has closed its standard input. The rest of the input is dropped, and this is
      // not treated as a failure of the run.
      if (fds[0].revents & (POLLERR | POLLHUP)) break;
      if (fds[0].revents & POLLOUT) {
        ssize_t n = write(inp[1], in.data() + off, in.size() - off);
        if (n > 0)
          off += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN)
          break;
      }
      if (fds[1].revents & (POLLIN | POLLHUP)) drain(outp[0], r.out);
      if (fds[2].revents & (POLLIN | POLLHUP)) drain(errp[0], r.err);
    }
  }
  // This is what tells the program that its input is complete.
  close(inp[1]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(opts.timeout_seconds);
  bool out_open = true, err_open = true;
  // The loop ends when nobody holds the write ends, not when the program itself ends: a background
  // process that inherited them keeps it going up to the deadline.
  while (out_open || err_open) {
    // poll() ignores a negative descriptor and clears its revents, so a pipe already at its end no
    // longer wakes the loop.
    pollfd fds[2] = {{out_open ? outp[0] : -1, POLLIN, 0}, {err_open ? errp[0] : -1, POLLIN, 0}};
    // The wait is cut to 200 ms so that the deadline is checked even while the program prints
    // nothing.
    int rc = poll(fds, 2, 200);
    if (rc < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[65536];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0)
          (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        else
          (i == 0 ? out_open : err_open) = false;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      r.timed_out = true;
      // The negative pid addresses the whole group, which exists only when the child called
      // setsid(); otherwise just the program is killed.
      kill(opts.new_session ? -pid : pid, SIGKILL);
      break;
    }
  }
  close(outp[0]);
  close(errp[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  // Only one of the two applies, so a killed program keeps exit_code at -1 and one that exited
  // keeps signal at 0.
  if (WIFEXITED(st)) r.exit_code = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  return r;
}

// Works in one poll loop over output, error and the directory watch. The first matching file name
// triggers stop, check, signal and continue; after that the loop only collects output and waits
// for the end.
SignalledRun signal_during_write(const std::vector<std::string>& argv, const RunOptions& opts,
                                 const std::vector<std::string>& dirs, const std::string& marker,
                                 int sig) {
  SignalledRun r;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) throw std::runtime_error("inotify_init1 failed");
  std::map<int, std::string> watched;
  for (const std::string& d : dirs) {
    // The watches are in place before the program starts, so even a file it makes at once is seen.
    // A name that arrives by renaming counts as well as one newly created.
    const int wd = inotify_add_watch(watch, d.c_str(), IN_CREATE | IN_MOVED_TO);
    if (wd < 0) throw std::runtime_error("inotify_add_watch failed: " + d);
    watched[wd] = d;
  }
  RunOptions o = opts;
  o.input.reset();
  const Child child = start_child(argv, o, true);
  close(child.in);
  const pid_t pid = child.pid;
  int st = 0;
  bool reaped = false, signalled = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(opts.timeout_seconds);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    // Once the signal has been sent the watch is left out, so later files cannot trigger a second
    // one.
    pollfd fds[3] = {{out_open ? child.out : -1, POLLIN, 0},
                     {err_open ? child.err : -1, POLLIN, 0},
                     {signalled ? -1 : watch, POLLIN, 0}};
    const int rc = poll(fds, 3, 200);
    if (rc < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[65536];
        const ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0)
          (i == 0 ? r.result.out : r.result.err).append(buf, static_cast<size_t>(n));
        else
          (i == 0 ? out_open : err_open) = false;
      }
    }
    if (fds[2].revents & POLLIN) {
      // One read may return several events of different lengths. Each is a fixed header followed
      // by `len` bytes of name, hence the aligned buffer and the step of header plus `len` below.
      alignas(inotify_event) char buf[8192];
      const ssize_t n = read(watch, buf, sizeof buf);
      for (ssize_t at = 0; n > 0 && at < n && !signalled;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->len == 0 || std::string(e->name).find(marker) == std::string::npos) continue;
        signalled = true;
        r.temporary = watched[e->wd] + "/" + e->name;
        // Stopped at once: whether the file is still there decides whether
        // the signal, delivered before the program runs on, came during
        // the write.
        kill(pid, SIGSTOP);
        // If the program ended before it could be stopped, this wait has collected its final
        // status. `reaped` then prevents a second wait, no signal is sent and `landed` stays
        // false.
        if (waitpid(pid, &st, WUNTRACED) != pid || !WIFSTOPPED(st)) {
          reaped = true;
          break;
        }
        struct stat sb;
        // lstat looks at the name itself, so a temporary already renamed or removed gives false.
        r.landed = lstat(r.temporary.c_str(), &sb) == 0;
        // Sent while the program is stopped, an ordinary signal stays pending and is acted on when
        // SIGCONT lets the program resume.
        kill(pid, sig);
        kill(pid, SIGCONT);
      }
    }
    // Once the program has ended, what it left running in its group goes
    // too, so that nothing holds its output open.
    if (signalled && !reaped && waitpid(pid, &st, WNOHANG) == pid) {
      reaped = true;
      if (opts.new_session) kill(-pid, SIGKILL);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      r.result.timed_out = true;
      kill(opts.new_session ? -pid : pid, SIGKILL);
      break;
    }
  }
  close(child.out);
  close(child.err);
  close(watch);
  if (!reaped) waitpid(pid, &st, 0);
  if (WIFEXITED(st)) r.result.exit_code = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.result.signal = WTERMSIG(st);
  return r;
}

void expect_outputs_survive_signal(const SignalRow& row, const RunOptions& opts,
                                   const std::function<void()>& prepare, int tries) {
  SCOPED_TRACE(row.what);
  auto contents = [&] {
    std::vector<std::string> c;
    // The "(none)" mark keeps a missing output apart from an empty one, which read_file() alone
    // would not.
    for (const std::string& f : row.outputs) c.push_back(file_exists(f) ? read_file(f) : "(none)");
    return c;
  };
  auto expect_clean = [&](const std::string& when) {
    for (const std::string& d : row.dirs)
      for (const auto& e : fs::directory_iterator(d)) {
        const std::string name = e.path().filename().string();
        bool left = name.find(".vlmtmp-") != std::string::npos;
        // rfind with position 0 can match only at the start of the name, so this tests for a
        // prefix.
        for (const std::string& l : row.leftovers) left = left || name.rfind(l, 0) == 0;
        EXPECT_FALSE(left) << when << ": " << e.path();
      }
  };
  prepare();
  const std::vector<std::string> before = contents();
  const RunResult ref = run(row.argv, opts);
  ASSERT_FALSE(ref.timed_out) << ref.out << ref.err;
  const std::vector<std::string> reference = contents();
  // The reference must differ from the starting contents, or the checks below could not tell an
  // output left alone from one replaced.
  for (size_t k = 0; k < row.outputs.size(); ++k)
    ASSERT_NE(reference[k], before[k]) << row.outputs[k] << " not written\n" << ref.out << ref.err;
  expect_clean("the run without a signal");
  for (int t = 1; t <= tries; ++t) {
    prepare();
    // Read afresh after each prepare(), since an earlier try whose signal came too late may have
    // replaced the outputs.
    const std::vector<std::string> previous = contents();
    const SignalledRun r = signal_during_write(row.argv, opts, row.dirs, row.marker, row.signal);
    const std::string when = "try " + std::to_string(t);
    EXPECT_FALSE(r.result.timed_out) << when;
    ASSERT_FALSE(r.temporary.empty())
        << when << ": no temporary holding " << row.marker << " appeared\n"
        << r.result.out << r.result.err;
    // Only a landed signal must be what ended the program; one that came later may find it already
    // finished with an ordinary status.
    if (r.landed) {
      EXPECT_EQ(r.result.signal, row.signal) << when << "\n" << r.result.out << r.result.err;
    }
    expect_clean(when);
    const std::vector<std::string> after = contents();
    for (size_t k = 0; k < row.outputs.size(); ++k) {
      if (r.landed) {
        EXPECT_EQ(after[k], previous[k]) << when << ": " << row.outputs[k];
      } else {
        // With the temporary gone, the output may be old or new, but a mixture or a truncated file
        // matches neither and fails.
        EXPECT_TRUE(after[k] == previous[k] || after[k] == reference[k])
            << when << ": " << row.outputs[k];
      }
    }
    if (r.landed) {
      printf("%s : the signal landed during the write of %s (try %d)\n", row.what.c_str(),
             r.temporary.c_str(), t);
      fflush(stdout);
      return;
    }
    printf("%s : the write of %s had ended when the signal came (try %d)\n", row.what.c_str(),
           r.temporary.c_str(), t);
    fflush(stdout);
  }
  ADD_FAILURE() << "the signal never landed during the write in " << tries
                << " tries: make the input larger";
}

std::string xwait_prelude() {
  return std::string(". '") + VELUMORA_SOURCE_DIR + "/tests/support/xwait.sh'\n";
}

std::string wide_file_dialog_name(const std::string& dir, const std::string& link) {
  // Long enough to widen the list, yet below the 255-byte limit on a name in the usual Linux file
  // systems.
  const std::string name(200, 'w');
  const std::string at = dir + "/" + name;
  EXPECT_EQ(mkdir(at.c_str(), 0775), 0) << at;
  write_file(at + "/" + link, "");
  return name;
}

// A report such as "screen 1280 1024 dialog 10 20 600 400 closed" passes, as 10+600 is within 1280
// and 20+400 within 1024. If a word or number is missing, the stream fails and the report counts
// as no dialog seen.
void expect_file_dialog_on_screen(const std::string& report, const std::string& what) {
  std::istringstream in(report);
  std::string screen_word, dialog_word, end;
  long screen_w = 0, screen_h = 0, x = -1, y = -1, w = 0, h = 0;
  in >> screen_word >> screen_w >> screen_h >> dialog_word >> x >> y >> w >> h >> end;
  ASSERT_TRUE(in && screen_word == "screen" && dialog_word == "dialog")
      << what << ": no dialog seen: \"" << report << "\"";
  EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h)
      << what << ": the dialog " << w << "x" << h << "+" << x << "+" << y
      << " does not lie inside the " << screen_w << "x" << screen_h << " screen";
  EXPECT_EQ(end, "closed") << what << ": Cancel pressed, the dialog stayed";
}

// Failures do not throw: they leave pid_ at -1 or display_ empty, and ok() turns false. With
// -displayfd the server picks a free display number and writes it, with a newline, once it is
// ready, so reading that line also waits for the start.
Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    setsid();
    close(fds[0]);
    int dn = open("/dev/null", O_RDWR);
    if (dn >= 0) {
      dup2(dn, 0);
      dup2(dn, 1);
      dup2(dn, 2);
    }
    std::string fd = std::to_string(fds[1]);
    // A key held down by xdotool would repeat after 660 ms, so that how
    // often a held key is seen would depend on the machine's load; the
    // repeat starts after a minute here, longer than any test holds a key.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", "-noreset", "-ardelay", "60000", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy closed, a server that dies early ends the pipe, and the loop below stops at
  // once instead of waiting out its 30 seconds.
  close(fds[1]);
  pid_ = pid;
  std::string num;
  pollfd p{fds[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (poll(&p, 1, 200) > 0) {
      char c;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0) break;
      // The newline completes the number: "99\n" becomes the display ":99".
      if (c == '\n') break;
      num.push_back(c);
    }
  }
  close(fds[0]);
  if (!num.empty()) display_ = ":" + num;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    // The group signal also reaches processes the server started; the second covers a child that
    // has not yet made its own group. The wait then keeps it from staying a zombie.
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    int st;
    waitpid(pid_, &st, 0);
  }
}

// Only the exact value "1" switches updating on; "0", "yes" or an empty value leave the
// comparisons in force.
bool update_goldens() {
  const char* v = std::getenv("VELUMORA_UPDATE_GOLDENS");
  return v != nullptr && std::string(v) == "1";
}

std::string golden_actual_path(const std::string& name) {
  const std::string dir = std::string(VELUMORA_BINARY_DIR) + "/golden-actual";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

std::string without_quoted_lines(const std::string& journal) {
  std::string out;
  size_t p = 0;
  while (p < journal.size()) {
    size_t e = journal.find('\n', p);
    if (e == std::string::npos) e = journal.size() - 1;
    const std::string line = journal.substr(p, e - p);
    // Five characters are the shortest quoted line, an empty text between its quotes. Without this
    // bound the four characters of # " would match, with one quote serving as both the opening and
    // the closing one.
    const bool quoted = line.size() >= 5 && line.compare(0, 3, "# \"") == 0 &&
                        line.compare(line.size() - 2, 2, "\" ") == 0;
    // The copy is one character longer than the tested line, so a kept line keeps its newline.
    if (!quoted) out += journal.substr(p, e - p + 1);
    p = e + 1;
  }
  return out;
}

void expect_golden(const std::string& produced, const std::string& golden_path) {
  // Comes before the check that the file exists, so the update switch can also create a golden
  // file that is not there yet.
  if (update_goldens()) {
    write_file(golden_path, produced);
    return;
  }
  ASSERT_TRUE(file_exists(golden_path)) << "missing golden file " << golden_path;
  const bool same = produced == read_file(golden_path);
  EXPECT_TRUE(same) << "differs from the golden file " << golden_path;
  if (!same) {
    const std::string kept = golden_actual_path(std::filesystem::path(golden_path).filename());
    write_file(kept, produced);
    ADD_FAILURE() << "the output is kept as " << kept;
  }
}

}  // namespace testsupport
