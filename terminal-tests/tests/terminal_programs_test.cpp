// tarvo and mibsel as a user runs them: on a pseudo-terminal of the test's
// own, keys sent one read at a time, the exact bytes written on the standard
// error stream and the exit status compared; then on inputs that are not
// terminals and on a named input that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::built_program;
using testsupport::run;
using testsupport::RunOptions;
using testsupport::TempDir;

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(60);  // guard against a hang only

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// The two set-up lines for a terminal found with these attributes.
std::string setup_lines(const termios& t) {
  return fmt(" !! olp iflag:%x  lflag:%x \n", static_cast<unsigned>(t.c_iflag),
             static_cast<unsigned>(t.c_lflag)) +
         fmt(" !! new  iflag:%x  lflag:%x  ICANON:2 (fffffffd) \n",
             static_cast<unsigned>(t.c_iflag), static_cast<unsigned>(t.c_lflag & ~ICANON));
}

// What the set-up lines show on an input that is not a terminal.
const std::string kNoTerminalSetup =
    " !! olp iflag:0  lflag:0 \n !! new  iflag:0  lflag:0  ICANON:2 (fffffffd) \n";

bool same_attributes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo-terminal pair. The test keeps the slave open (without making it
// anyone's controlling terminal) to look at its attributes and its input
// queue; the program opens it by path.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // A canonical terminal with echo and signal characters on. Control
    // characters echo as themselves and output is not translated, so that
    // every byte typed echoes exactly one byte.
    termios t{};
    tcgetattr(slave_, &t);
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return slave_ >= 0; }
  const std::string& path() const { return path_; }
  termios attributes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  // Types the bytes as one burst and waits until the program has read all of
  // them, so that they make one read of their own. Relies on the terminal's
  // echo: once all of their echo shows, the bytes are in the input queue;
  // once the queue is empty again, the program has taken them.
  ::testing::AssertionResult send(const std::string& bytes) {
    if (!type(bytes)) return ::testing::AssertionFailure() << "write to the terminal failed";
    const auto deadline = Clock::now() + kPatience;
    while (echo_seen_ < echo_due_) {
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 100);
      drain();
      if (Clock::now() > deadline) return ::testing::AssertionFailure() << "no echo";
    }
    for (;;) {
      int queued = 0;
      ioctl(slave_, FIONREAD, &queued);
      if (queued == 0) break;
      if (Clock::now() > deadline) return ::testing::AssertionFailure() << "keys not read";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
  }

  // Types the bytes without waiting (for a signal character).
  bool type(const std::string& bytes) {
    echo_due_ += bytes.size();
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

 private:
  // Reads what the terminal shows (the echo of the keys) and counts it.
  void drain() {
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) echo_seen_ += static_cast<size_t>(n);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  size_t echo_due_ = 0;
  size_t echo_seen_ = 0;
};

// A program started in a session of its own, its standard output and error
// streams on pipes; its standard input is the terminal or /dev/null.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::string& stdin_path) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      // Opening a terminal here makes it the controlling terminal of the
      // new session, so that its interrupt character reaches the program.
      int in = open(stdin_path.c_str(), O_RDWR);
      dup2(in, 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in, out[0], out[1], err[0], err[1]})
        if (fd > 2) close(fd);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
  }
  ~Program() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Reads the standard error stream until it holds at least n bytes.
  const std::string& err_at_least(size_t n) {
    const auto deadline = Clock::now() + kPatience;
    while (err_.size() < n && Clock::now() < deadline && read_some(100)) {
    }
    return err_;
  }

  // Waits for the end; reads both streams to their end. Returns the wait status.
  int finish() {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline && read_some(100)) {
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(out_fd_, buf, sizeof buf)) > 0) out_.append(buf, static_cast<size_t>(n));
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) reaped_ = true;
    return status;
  }

  const std::string& err() const { return err_; }
  const std::string& out() const { return out_; }

 private:
  // False once the standard error stream has come to its end.
  bool read_some(int timeout_ms) {
    pollfd p{err_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(err_fd_, buf, sizeof buf);
    if (n <= 0) return false;
    err_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string err_;
  std::string out_;
};

std::string tarvo() {
  return built_program("terminal-tests/tarvo");
}
std::string mibsel() {
  return built_program("terminal-tests/mibsel");
}

int exit_code(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One tarvo session on a fresh terminal: the keys (one read each), then q.
// Checks the set-up lines, the restore and the exit status; returns what was
// printed after the set-up lines.
std::string tarvo_session(const std::vector<std::string>& keys, bool as_argument) {
  Pty pty;
  EXPECT_TRUE(pty.ok());
  const termios found = pty.attributes();
  EXPECT_TRUE(found.c_lflag & ICANON);
  EXPECT_TRUE(found.c_lflag & ECHO);  // the key sync relies on it
  const std::string setup = setup_lines(found);
  Program p = as_argument ? Program({tarvo(), pty.path(), "ignored", "args"}, "/dev/null")
                          : Program({tarvo()}, pty.path());
  EXPECT_EQ(p.err_at_least(setup.size()), setup);

  const termios applied = pty.attributes();
  EXPECT_EQ(applied.c_lflag, found.c_lflag & ~ICANON);
  EXPECT_EQ(applied.c_iflag, found.c_iflag);
  EXPECT_EQ(applied.c_oflag, found.c_oflag);
  EXPECT_EQ(applied.c_cflag, found.c_cflag);
  EXPECT_EQ(applied.c_cc[VMIN], 1);
  EXPECT_EQ(applied.c_cc[VTIME], 0);
  EXPECT_EQ(applied.c_cc[VEOF], 27);
  EXPECT_EQ(applied.c_cc[VEOL], 10);
  EXPECT_EQ(applied.c_cc[VEOL2], 4);
  EXPECT_EQ(applied.c_cc[VINTR], found.c_cc[VINTR]);

  for (const std::string& k : keys) EXPECT_TRUE(pty.send(k));
  EXPECT_TRUE(pty.type("q"));
  const int status = p.finish();
  EXPECT_EQ(exit_code(status), 0);
  EXPECT_TRUE(same_attributes(pty.attributes(), found)) << "terminal not restored";
  EXPECT_EQ(p.out(), "");
  return p.err().substr(std::min(setup.size(), p.err().size()));
}

TEST(Tarvo, QuitAtOnce) {
  for (bool as_argument : {true, false}) {
    SCOPED_TRACE(as_argument ? "terminal named" : "terminal on standard input");
    EXPECT_EQ(tarvo_session({}, as_argument), "'\n' !! END   iposin:-1   iposmax:-1\n");
  }
}

TEST(Tarvo, EditsInPlace) {
  // a b c, left twice, x: the line axbc with the cursor after the x.
  EXPECT_EQ(tarvo_session({"a", "b", "c", "\x1b[D", "\x1b[D", "x"}, false),
            "\ra\ra\rab\rab\rabc\rabc\rab\ra\raxbc\rax'\naxbc' !! END   iposin:1   iposmax:3\n");
  // Keys at the edges do nothing; delete before abc; backspace; escape; line feed.
  EXPECT_EQ(tarvo_session({"\b", "\x1b[D", "a", "b", "c", "\x7f", "\x1b[C", "\x1b[D", "\x1b[D",
                           "\x1b[D", "\x7f", "\x1b[C", "\b"},
                          true),
            "\ra\ra\rab\rab\rabc\rabc\rab\ra\r\rabc\b  \rbc\r\rb\rbc\b  \rc\r"
            "'\nc' !! END   iposin:-1   iposmax:0\n");
  const std::string b10(10, ' '), b22(22, ' ');
  EXPECT_EQ(tarvo_session({"\x1b", "x", "\n", "z", "\x04", "\x1b[A", "\x1b[B"}, false),
            "\r" + b10 + "\rESCAPE\rESCAPEx\rESCAPEx\r\rz\rz\r" + b10 + "\rCNTRL_D\r" + b22 +
                "\rARROW_UP\r" + b22 +
                "\rARROW_DOWN'\nARROW_DOWN' !! END   iposin:9   iposmax:9\n");
}

TEST(Tarvo, ChunksOfSeveralKeys) {
  // Two arrow sequences in one read are bytes, not keys; a pasted q ends the
  // program and what follows it in the same read is never looked at.
  EXPECT_EQ(tarvo_session({"\x1b[A\x1b[A", "\x7f", "\x1b[C"}, false),
            "\r[\r[\r[A\r[A\r[A[\r[A[\r[A[A\r[A[A'\n[A[A' !! END   iposin:3   iposmax:3\n");
  Pty pty;
  const termios found = pty.attributes();
  Program p({tarvo(), pty.path()}, "/dev/null");
  p.err_at_least(setup_lines(found).size());
  EXPECT_TRUE(pty.send("abqcd"));
  EXPECT_EQ(exit_code(p.finish()), 0);
  EXPECT_EQ(p.err(), setup_lines(found) + "\ra\ra\rab\rab'\nab' !! END   iposin:1   iposmax:1\n");
  EXPECT_TRUE(same_attributes(pty.attributes(), found));
}

TEST(Tarvo, InterruptCharacterEndsItAtOnce) {
  // Signal characters stay active and no handler is installed: the terminal
  // keeps the non-canonical attributes, as the shell will find them.
  Pty pty;
  const termios found = pty.attributes();
  Program p({tarvo()}, pty.path());
  p.err_at_least(setup_lines(found).size());
  EXPECT_TRUE(pty.send("a"));
  EXPECT_EQ(p.err_at_least(setup_lines(found).size() + 4), setup_lines(found) + "\ra\ra");
  EXPECT_TRUE(pty.type(std::string(1, static_cast<char>(found.c_cc[VINTR]))));
  const int status = p.finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(p.err(), setup_lines(found) + "\ra\ra");
  EXPECT_EQ(pty.attributes().c_lflag, found.c_lflag & ~ICANON);
}

TEST(Tarvo, InputThatIsNoTerminal) {
  // The attribute requests fail, so no chunk counts as one key: the escape of
  // an arrow is ignored, its other bytes are inserted.
  RunOptions o;
  o.input = std::string("ab\x1b[D\x7f\nQzz", 10);
  const auto r = run({tarvo()}, o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            kNoTerminalSetup +
                "\ra\ra\rab\rab\rab[\rab[\rab[D\rab[D'\nab[D' !! END   iposin:3   iposmax:3\n");

  // A file named on the command line, longer than a line can hold: the line
  // stops at 511 characters, and the end of the file ends the program in order.
  TempDir dir;
  testsupport::write_file(dir.file("keys"), std::string(600, 'k'));
  const auto f = run({tarvo(), dir.file("keys")});
  EXPECT_EQ(f.exit_code, 0);
  const std::string tail = "'\n" + std::string(511, 'k') + "' !! END   iposin:510   iposmax:510\n";
  ASSERT_GE(f.err.size(), tail.size());
  EXPECT_EQ(f.err.substr(f.err.size() - tail.size()), tail);
  EXPECT_EQ(f.err.substr(0, kNoTerminalSetup.size()), kNoTerminalSetup);
}

TEST(TerminalPrograms, NamedInputThatCannotBeOpened) {
  TempDir dir;
  const std::string missing = dir.file("no-such-tty");
  for (const std::string& prog : {tarvo(), mibsel()}) {
    const auto r = run({prog, missing, "more"});
    EXPECT_EQ(r.exit_code, 1) << prog;
    EXPECT_EQ(r.err, missing + ": No such file or directory\n") << prog;
    EXPECT_EQ(r.out, "");
  }
}

TEST(TerminalPrograms, InputThatCannotBeRead) {
  // A directory opens but cannot be read: both programs end with status 1.
  TempDir dir;
  const auto t = run({tarvo(), dir.path()});
  EXPECT_EQ(t.exit_code, 1);
  EXPECT_EQ(t.err, kNoTerminalSetup + "'\n' !! END   iposin:-1   iposmax:-1\n");
  const auto m = run({mibsel(), dir.path()});
  EXPECT_EQ(m.exit_code, 1);
  EXPECT_EQ(m.err, kNoTerminalSetup + "== nbc:-1 ===erno:21 =======================\n");
}

std::string count_line(int nbc, int erno) {
  return fmt("== nbc:%d ===erno:%d =======================\n", nbc, erno);
}

TEST(Mibsel, ShowsEveryByteOfEveryRead) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios found = pty.attributes();
  ASSERT_TRUE(found.c_iflag & ICRNL);
  Program p({mibsel(), pty.path(), "ignored"}, "/dev/null");
  std::string want = setup_lines(found);
  EXPECT_EQ(p.err_at_least(want.size()), want);

  const termios applied = pty.attributes();
  EXPECT_EQ(applied.c_lflag, found.c_lflag & ~ICANON);
  EXPECT_EQ(applied.c_iflag, found.c_iflag);
  EXPECT_EQ(applied.c_cc[VMIN], 1);
  EXPECT_EQ(applied.c_cc[VTIME], 0);
  EXPECT_EQ(applied.c_cc[VEOF], 27);
  EXPECT_EQ(applied.c_cc[VEOL], 0);
  EXPECT_EQ(applied.c_cc[VEOL2], 4);

  struct Key {
    std::string bytes;
    std::string lines;
  };
  const std::vector<Key> keys = {
      {"A", count_line(1, 0) + " !! Found char:A:41  i=0(1) \n"},
      {"\x1b[A", count_line(3, 0) + " !! Found char:27 1b  i=0(3) \n" +
                     " !! Found char:[:5b  i=1(3) \n !! Found char:A:41  i=2(3) \n"},
      {" \x1f", count_line(2, 0) + " !! Found char: :20  i=0(2) \n !! Found char:31 1f  i=1(2) \n"},
      {"\x7f", count_line(1, 0) + " !! Found char:\x7f:7f  i=0(1) \n"},
      {std::string(1, '\0'), count_line(1, 0) + " !! Found char:0 0  i=0(1) \n"},
      {"\xe9\x80\xff", count_line(3, 0) + " !! Found char:-23 ffffffe9  i=0(3) \n" +
                           " !! Found char:-128 ffffff80  i=1(3) \n" +
                           " !! Found char:-1 ffffffff  i=2(3) \n"},
      // Enter sends a carriage return; the terminal's input translation makes it a line feed.
      {"\r", count_line(1, 0) + " !! Found char:10 a  i=0(1) \n"},
      {"\x04", count_line(1, 0) + " !! Found char:4 4  i=0(1) \n"},
  };
  for (const Key& k : keys) {
    ASSERT_TRUE(pty.send(k.bytes));
    want += k.lines;
    EXPECT_EQ(p.err_at_least(want.size()), want);
  }

  // A paste longer than one read: 256 bytes, then the rest with indexes from 0.
  ASSERT_TRUE(pty.send(std::string(300, 'p')));
  std::string paste = count_line(256, 0);
  for (int i = 0; i < 256; ++i) paste += fmt(" !! Found char:p:70  i=%d(256) \n", i);
  paste += count_line(44, 0);
  for (int i = 0; i < 44; ++i) paste += fmt(" !! Found char:p:70  i=%d(44) \n", i);
  want += paste;
  EXPECT_EQ(p.err_at_least(want.size()), want);

  // No key ends it but the terminal's interrupt character, which is never shown.
  ASSERT_TRUE(pty.type(std::string(1, static_cast<char>(found.c_cc[VINTR]))));
  const int status = p.finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(p.err(), want);
  EXPECT_EQ(p.out(), "");
  // Ended by a signal, it leaves the terminal in non-canonical input.
  EXPECT_EQ(pty.attributes().c_lflag, found.c_lflag & ~ICANON);
}

TEST(Mibsel, OnStandardInputTerminal) {
  Pty pty;
  const termios found = pty.attributes();
  Program p({mibsel()}, pty.path());
  std::string want = setup_lines(found);
  EXPECT_EQ(p.err_at_least(want.size()), want);
  ASSERT_TRUE(pty.send("z"));
  want += count_line(1, 0) + " !! Found char:z:7a  i=0(1) \n";
  EXPECT_EQ(p.err_at_least(want.size()), want);
  ASSERT_TRUE(pty.type(std::string(1, static_cast<char>(found.c_cc[VQUIT]))));
  const int status = p.finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_EQ(p.err(), want);
}

TEST(Mibsel, FileAndPipeInput) {
  // Not a terminal: the failed set-up leaves its error number (25, not a
  // terminal) in every count line; the end of the input gives a count line
  // with 0 and ends the program with status 0.
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('a' + i % 26);
  testsupport::write_file(dir.file("bytes"), bytes);
  const auto r = run({mibsel(), dir.file("bytes")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  std::string want = kNoTerminalSetup + count_line(256, 25);
  for (int i = 0; i < 256; ++i)
    want += fmt(" !! Found char:%c:%x  i=%d(256) \n", 'a' + i % 26, 'a' + i % 26, i);
  want += count_line(44, 25);
  for (int i = 256; i < 300; ++i)
    want += fmt(" !! Found char:%c:%x  i=%d(44) \n", 'a' + i % 26, 'a' + i % 26, i - 256);
  want += count_line(0, 25);
  EXPECT_EQ(r.err, want);

  RunOptions o;
  o.input = "\xc3\xa9";  // a two-byte UTF-8 character
  const auto piped = run({mibsel()}, o);
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.err, kNoTerminalSetup + count_line(2, 25) +
                           " !! Found char:-61 ffffffc3  i=0(2) \n" +
                           " !! Found char:-87 ffffffa9  i=1(2) \n" + count_line(0, 25));
}

}  // namespace
