// Files written for the user: replaced whole or not at all, never through a
// symbolic link, and only our own leftovers cleaned.
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "testsupport.h"
#include "tm_output.h"

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;
namespace out = toolkit::output;

namespace {

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  for (const dirent* e = readdir(d); e != nullptr; e = readdir(d))
    if (e->d_name[0] != '.') names.insert(e->d_name);
  closedir(d);
  return names;
}

TEST(ReplacedFile, CommitReplacesWholeAndKeepsTheMode) {
  TempDir dir("output");
  const std::string path = dir.file("report.ref");
  write_file(path, "old\n");
  chmod(path.c_str(), 0640);
  {
    out::ReplacedFile f(path);
    ASSERT_NE(f.file(), nullptr) << f.error();
    fputs("new\n", f.file());
    // Until the commit, the old file is whole.
    EXPECT_EQ(read_file(path), "old\n");
    EXPECT_TRUE(f.commit()) << f.error();
  }
  EXPECT_EQ(read_file(path), "new\n");
  struct stat sb;
  ASSERT_EQ(stat(path.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.ref"});
}

TEST(ReplacedFile, DiscardOrDestructionLeavesThePreviousFile) {
  TempDir dir("output");
  const std::string path = dir.file("state");
  write_file(path, "previous");
  {
    out::ReplacedFile f(path);
    fputs("half", f.file());
  }
  FILE* s = out::begin(path, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(out::is_pending(s));
  fputs("other half", s);
  out::discard(s);
  EXPECT_EQ(read_file(path), "previous");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"state"});
}

TEST(ReplacedFile, RefusesASymbolicLinkAndADirectory) {
  TempDir dir("output");
  const std::string target = dir.file("target");
  write_file(target, "keep");
  const std::string link = dir.file("spice3file");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  out::ReplacedFile f(link);
  EXPECT_EQ(f.file(), nullptr);
  EXPECT_EQ(f.error(), "is a symbolic link");
  EXPECT_FALSE(f.commit());
  std::string why;
  EXPECT_EQ(out::begin(link, &why), nullptr);
  EXPECT_EQ(why, "is a symbolic link");
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_TRUE(out::is_symlink(link));

  out::ReplacedFile d(dir.path());
  EXPECT_EQ(d.file(), nullptr);
  EXPECT_EQ(d.error(), "is a directory");
}

TEST(ReplacedFile, AFullDiskFailsTheCommitAndKeepsThePreviousFile) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir("output");
  // A device the user named is written in place: /dev/full takes the place
  // of a disk that fills up, and the failure reaches the commit.
  out::ReplaceOptions named;
  named.device_named = true;
  out::ReplacedFile f("/dev/full", {}, named);
  ASSERT_NE(f.file(), nullptr) << f.error();
  for (int i = 0; i < 20000; ++i) fputs("line of a list file\n", f.file());
  EXPECT_FALSE(f.commit());
  EXPECT_FALSE(f.error().empty());
}

TEST(ReplacedFile, AReadOnlyDirectoryIsRefusedWithItsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempDir dir("output");
  const std::string path = dir.file("list");
  write_file(path, "old");
  chmod(dir.path().c_str(), 0555);
  out::ReplacedFile f(path);
  EXPECT_EQ(f.file(), nullptr);
  EXPECT_EQ(f.error(), "Permission denied");
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(read_file(path), "old");
}

// Written under one name and committed as another: the final file takes the
// permissions of the file it replaces, and a symbolic link or a directory
// put at the final name while the file was written is left as it is.
TEST(ReplacedFile, CommitAsTakesTheFinalNameAndRefusesWhatWasPlantedThere) {
  TempDir dir("output");
  const std::string scratch = dir.file("__func.c");
  const std::string final_name = dir.file("lanvofunc.c");
  write_file(final_name, "old");
  chmod(final_name.c_str(), 0604);
  {
    out::ReplacedFile f(scratch);
    ASSERT_NE(f.file(), nullptr) << f.error();
    fputs("new", f.file());
    EXPECT_TRUE(f.commit_as(final_name)) << f.error();
  }
  EXPECT_EQ(read_file(final_name), "new");
  struct stat sb;
  ASSERT_EQ(stat(final_name.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0604u);

  const std::string target = dir.file("target");
  write_file(target, "keep");
  struct Case {
    const char* what;
    bool link;  // a symbolic link, else a directory
    const char* error;
  };
  for (const Case& c :
       {Case{"link", true, "is a symbolic link"}, Case{"directory", false, "is a directory"}}) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string("planted_") + c.what);
    out::ReplacedFile f(path);
    ASSERT_NE(f.file(), nullptr) << f.error();
    fputs("text", f.file());
    if (c.link)
      ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    else
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(f.error(), c.error);
    EXPECT_EQ(out::is_symlink(path), c.link);
  }
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"lanvofunc.c", "target", "planted_link", "planted_directory"}));

  // A pipe or a write-protected file at the final name: the rename would
  // put the file over them; it is refused and they stay.
  const std::string pipe_name = dir.file("pipefunc.c");
  ASSERT_EQ(mkfifo(pipe_name.c_str(), 0644), 0);
  const std::string kept = dir.file("keptfunc.c");
  write_file(kept, "the user's");
  chmod(kept.c_str(), 0444);
  for (const auto& [name, error] :
       {std::pair{pipe_name, "is a named pipe"}, std::pair{kept, "is write-protected"}}) {
    out::ReplacedFile f(scratch);
    ASSERT_NE(f.file(), nullptr) << f.error();
    fputs("text", f.file());
    EXPECT_FALSE(f.commit_as(name));
    EXPECT_EQ(f.error(), error);
  }
  struct stat pb;
  ASSERT_EQ(lstat(pipe_name.c_str(), &pb), 0);
  EXPECT_TRUE(S_ISFIFO(pb.st_mode));
  EXPECT_EQ(read_file(kept), "the user's");
  EXPECT_FALSE(file_exists(scratch));
}

// What stands at an output's name decides, before anything is opened,
// whether it is written: every opener of an output refuses a pipe (never
// waiting for a reader), a directory, a device the user did not name, and a
// file that could not be written in place (no write bit for anyone, root
// included), with the reason; the refused file stays as it was. A device
// the user named is written in place. The alarm ends the test rather than
// let an open hang.
TEST(OutputChecks, EveryOpenerRefusesWhatItMayNotWriteAndNeverBlocks) {
  alarm(60);
  TempDir dir("output");
  enum class Kind { pipe, directory, protected_file, device, named_device, absent, plain };
  struct Case {
    const char* what;
    Kind kind;
    const char* error;  // nullptr: written
  } const cases[] = {
      {"a named pipe without a reader", Kind::pipe, "is a named pipe"},
      {"a directory", Kind::directory, "is a directory"},
      {"a file mode 0444", Kind::protected_file, "is write-protected"},
      {"a device not named by the user", Kind::device, "is not a regular file"},
      {"a device the user named", Kind::named_device, nullptr},
      {"nothing", Kind::absent, nullptr},
      {"a writable file", Kind::plain, nullptr},
  };
  enum class Opener { replaced, begin, fixed, fd };
  int n = 0;
  for (const Case& c : cases) {
    for (Opener opener : {Opener::replaced, Opener::begin, Opener::fixed, Opener::fd}) {
      SCOPED_TRACE(std::string(c.what) + ", opener " + std::to_string(static_cast<int>(opener)));
      std::string path = dir.file("out" + std::to_string(++n));
      switch (c.kind) {
        case Kind::pipe:
          ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
          break;
        case Kind::directory:
          ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
          break;
        case Kind::protected_file:
          write_file(path, "the user's");
          chmod(path.c_str(), 0444);
          break;
        case Kind::device:
        case Kind::named_device:
          path = "/dev/null";
          break;
        case Kind::absent:
          break;
        case Kind::plain:
          write_file(path, "old");
          break;
      }
      const bool named = c.kind == Kind::named_device;
      out::ReplaceOptions how;
      how.device_named = named;
      std::string error;
      bool written = false;
      switch (opener) {
        case Opener::replaced: {
          out::ReplacedFile f(path, {}, how);
          if (f.file() != nullptr) {
            fputs("new", f.file());
            written = f.commit();
          }
          error = f.error();
          break;
        }
        case Opener::begin: {
          FILE* f = out::begin(path, &error, {}, how);
          if (f != nullptr) {
            fputs("new", f);
            written = out::commit(f, &error);
          }
          break;
        }
        case Opener::fixed: {
          errno = 0;
          FILE* f = out::open_fixed(path, "w", nullptr, 0666, named);
          if (f == nullptr) error = out::why(errno);
          if (f != nullptr) {
            fputs("new", f);
            written = fclose(f) == 0;
          }
          break;
        }
        case Opener::fd: {
          errno = 0;
          const int fd = out::open_output(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, named);
          if (fd < 0) error = out::why(errno);
          if (fd >= 0) written = write(fd, "new", 3) == 3 && close(fd) == 0;
          break;
        }
      }
      if (c.error == nullptr) {
        EXPECT_TRUE(written) << error;
        if (c.kind != Kind::named_device) {
          EXPECT_EQ(read_file(path), "new");
        }
      } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out::output_refusal(path, named) != 0, true);
        if (c.kind == Kind::protected_file) {
          EXPECT_EQ(read_file(path), "the user's");
          struct stat sb;
          ASSERT_EQ(stat(path.c_str(), &sb), 0);
          EXPECT_EQ(sb.st_mode & 07777, 0444u);
        }
        if (c.kind == Kind::pipe) {
          struct stat sb;
          ASSERT_EQ(lstat(path.c_str(), &sb), 0);
          EXPECT_TRUE(S_ISFIFO(sb.st_mode));
        }
      }
    }
  }
  // No temporary file is left beside any of them.
  for (const std::string& name : names_in(dir.path()))
    EXPECT_EQ(name.find(out::kTempMarker), std::string::npos) << name;
  alarm(0);
}

// A file of another owner that the process may not write, in a directory it
// may write: the rename would replace it, so it is refused, and stays.
TEST(OutputChecks, AnotherOwnersFileIsRefusedWhereTheDirectoryIsWritable) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another owner";
  TempDir dir("output");
  chmod(dir.path().c_str(), 0777);
  const std::string path = dir.file("x.hilo");
  write_file(path, "root's\n");
  chmod(path.c_str(), 0644);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    if (out::output_refusal(path) != EPERM) _exit(4);
    out::ReplacedFile f(path);
    if (f.file() != nullptr || f.error() != "is write-protected") _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file(path), "root's\n");
  // Root may write it in place: it is replaced, keeping its mode.
  out::ReplacedFile f(path);
  ASSERT_NE(f.file(), nullptr) << f.error();
  fputs("new\n", f.file());
  EXPECT_TRUE(f.commit());
  struct stat sb;
  ASSERT_EQ(stat(path.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0644u);
}

// A pipe with a reader waiting is refused all the same: an output is never
// a pipe, whoever reads it.
TEST(OutputChecks, APipeWithAReaderIsRefusedToo) {
  alarm(60);
  TempDir dir("output");
  const std::string path = dir.file("list");
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  errno = 0;
  EXPECT_LT(out::open_output(path, O_WRONLY | O_TRUNC), 0);
  EXPECT_EQ(out::why(errno), "is a named pipe");
  EXPECT_EQ(out::open_fixed(path, "a"), nullptr);
  close(reader);
  alarm(0);
}

// A file asked not to remove leftovers leaves the temporary file of another
// writer of the same name alone.
TEST(ReplacedFile, WithoutLeftoverRemovalAnotherWritersFileStays) {
  TempDir dir("output");
  const std::string path = dir.file("lanvo.va.zeltcpp");
  out::ReplacedFile other(path);
  ASSERT_NE(other.file(), nullptr) << other.error();
  {
    out::ReplacedFile f(path, {}, {.remove_leftovers = false, .sync = false});
    ASSERT_NE(f.file(), nullptr) << f.error();
    fputs("first", f.file());
    EXPECT_TRUE(f.commit()) << f.error();
  }
  fputs("second", other.file());
  EXPECT_TRUE(other.commit()) << other.error();
  EXPECT_EQ(read_file(path), "second");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"lanvo.va.zeltcpp"});
}

// Every file being written, and every TempFile, loses its temporary file
// however the process ends without destroying them: by exit, through
// discard_all (the fatal path; here an end that runs nothing after it), or
// by a signal, which still ends the process by itself. No number of files
// pending at once is refused. A forked child that ends leaves its parent's
// files alone.
TEST(ReplacedFile, RemovedAtTheEndOfTheProcess) {
  TempDir dir("output");
  struct Case {
    const char* what;
    int signal;    // 0: the process exits
    bool discard;  // discard_all, then _exit
  };
  const Case cases[] = {
      {"exit", 0, false},         {"discard_all", 0, true},     {"termination", SIGTERM, false},
      {"hang-up", SIGHUP, false}, {"interrupt", SIGINT, false}, {"broken pipe", SIGPIPE, false},
      {"abort", SIGABRT, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      setenv("TMPDIR", dir.path().c_str(), 1);
      // More files than a fixed table would hold, one pending through begin
      // as the programs keep their streams between commands, and a file for
      // the print command; kept reachable, never destroyed.
      static auto* files = new std::vector<std::unique_ptr<out::ReplacedFile>>;
      for (int k = 0; k < 40; ++k) {
        files->push_back(std::make_unique<out::ReplacedFile>(
            dir.file(std::string(c.what) + std::to_string(k)), std::string(),
            out::ReplaceOptions{.remove_leftovers = false, .sync = false}));
        if (files->back()->file() == nullptr) _exit(3);
        fputs("half", files->back()->file());
        fflush(files->back()->file());
      }
      std::string why;
      static FILE* kept = out::begin(dir.file(std::string(c.what) + "-kept"), &why);
      static auto* temp = new out::TempFile("print");
      if (kept == nullptr || temp->path().empty()) _exit(4);
      if (c.discard) {
        out::discard_all();
        _exit(0);
      }
      if (c.signal != 0) {
        raise(c.signal);
        _exit(5);  // the signal did not end the process
      }
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    }
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{});
  }

  // A forked child leaves what its parent writes alone, whether it exits or
  // is ended by a signal.
  out::ReplacedFile mine(dir.file("parent's"));
  out::TempFile print("parent-print");
  ASSERT_NE(mine.file(), nullptr) << mine.error();
  ASSERT_FALSE(print.path().empty()) << print.error();
  for (int sig : {0, SIGTERM}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (sig != 0) raise(sig);
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(names_in(dir.path()).size(), 1u) << sig;
    EXPECT_TRUE(file_exists(print.path())) << sig;
  }
  fputs("whole", mine.file());
  EXPECT_TRUE(mine.commit()) << mine.error();
  EXPECT_EQ(read_file(dir.file("parent's")), "whole");
  print.remove();
  EXPECT_FALSE(file_exists(print.path()));
}

// A signal that ends the process runs the actions added for it, with its
// number, and removes the temporary files.
TEST(ReplacedFile, AnEndingSignalRunsTheActionsAdded) {
  TempDir dir("output");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    static char where[4096];
    snprintf(where, sizeof where, "%s", dir.file("told").c_str());
    static out::ReplacedFile* f = new out::ReplacedFile(dir.file("written"));
    if (f->file() == nullptr) _exit(3);
    out::add_ending_signal_action([](int sig) {
      // Only what a signal handler may call.
      const char c = static_cast<char>('0' + sig);
      const int fd = open(where, O_WRONLY | O_CREAT, 0600);
      if (fd >= 0 && write(fd, &c, 1) == 1) close(fd);
    });
    raise(SIGTERM);
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"told"});
  EXPECT_EQ(read_file(dir.file("told")), std::string(1, static_cast<char>('0' + SIGTERM)));
}

// A temporary file that another writer still holds is no leftover: the
// cleanup passes it by, while one whose writer has gone is removed.
TEST(Leftovers, AFileStillBeingWrittenIsPassedBy) {
  TempDir dir("output");
  const std::string path = dir.file("lanvo.deriv");
  out::ReplacedFile other(path);
  ASSERT_NE(other.file(), nullptr) << other.error();
  // A writer that ended without removing its temporary file (a kill).
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    out::ReplacedFile gone(path, {}, {.remove_leftovers = false, .sync = false});
    if (gone.file() == nullptr) _exit(3);
    fputs("half", gone.file());
    fflush(gone.file());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(names_in(dir.path()).size(), 2u);
  {
    out::ReplacedFile f(path);
    ASSERT_NE(f.file(), nullptr) << f.error();
    fputs("first", f.file());
    EXPECT_TRUE(f.commit()) << f.error();
  }
  // The file of the writer gone is removed, the other writer's stays.
  EXPECT_EQ(names_in(dir.path()).size(), 2u);
  fputs("second", other.file());
  EXPECT_TRUE(other.commit()) << other.error();
  EXPECT_EQ(read_file(path), "second");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"lanvo.deriv"});
}

TEST(Leftovers, OnlyOurMarkedNamesAreRemoved) {
  TempDir dir("output");
  const std::string path = dir.file("sheet.tm");
  // Ours: the name, the marker and six letters or digits.
  write_file(path + ".vlmtmp-Ab12Cd", "");
  // The user's, however alike.
  for (const char* name : {"sheet.tm.backup", "sheet.tm.notes1", "sheet.tm_2.before",
                           "sheet.tm.vlmtmp-short", "sheet.tm.vlmtmp-Ab12Cd7", "sheet.tm.Ab12Cd"})
    write_file(dir.file(name), "user");
  mkdir(dir.file("sheet.tm.vlmtmp-dir123").c_str(), 0755);
  out::remove_leftovers(path);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"sheet.tm.backup", "sheet.tm.notes1", "sheet.tm_2.before",
                                   "sheet.tm.vlmtmp-short", "sheet.tm.vlmtmp-Ab12Cd7",
                                   "sheet.tm.Ab12Cd", "sheet.tm.vlmtmp-dir123"}));
}

TEST(FixedOutput, NeverFollowsASymbolicLink) {
  TempDir dir("output");
  const std::string target = dir.file("precious");
  write_file(target, "keep");
  const std::string log = dir.file("debug_gish");
  ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
  errno = 0;
  EXPECT_EQ(out::open_fixed(log), nullptr);
  EXPECT_EQ(out::why(errno), "is a symbolic link");
  EXPECT_EQ(read_file(target), "keep");

  const std::string plain = dir.file("debug_zelt");
  write_file(plain, "old contents");
  FILE* f = out::open_fixed(plain);
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  fclose(f);
  EXPECT_EQ(read_file(plain), "new");
}

}  // namespace

// A file put in place under a new name never replaces one that is there:
// the name found taken leaves both files as they were, and the next name
// tried gets the file whole, with no temporary file left.
TEST(Output, PlaceNewNeverReplacesAFile) {
  TempDir dir("tm-output-new");
  write_file(dir.file("v2"), "someone else's version\n");
  ASSERT_EQ(symlink("nowhere", dir.file("v3").c_str()), 0);
  out::ReplacedFile f(dir.file("v1"));
  ASSERT_NE(f.file(), nullptr);
  fputs("our version\n", f.file());
  EXPECT_EQ(f.place_new(dir.file("v2")), out::Placed::kTaken);
  EXPECT_EQ(read_file(dir.file("v2")), "someone else's version\n");
  EXPECT_EQ(f.place_new(dir.file("v3")), out::Placed::kTaken);  // a dangling link is a name taken
  EXPECT_EQ(f.place_new(dir.file("v4")), out::Placed::kPlaced);
  EXPECT_EQ(read_file(dir.file("v4")), "our version\n");
  std::set<std::string> names;
  DIR* d = opendir(dir.path().c_str());
  for (const dirent* e = readdir(d); e != nullptr; e = readdir(d))
    if (e->d_name[0] != '.') names.insert(e->d_name);
  closedir(d);
  EXPECT_EQ(names, (std::set<std::string>{"v2", "v3", "v4"}));
  // Through a stream of begin: it stays pending after a name found taken.
  std::string why;
  FILE* s = out::begin(dir.file("w"), &why);
  ASSERT_NE(s, nullptr) << why;
  fputs("w\n", s);
  EXPECT_EQ(out::place_new(s, dir.file("v4"), &why), out::Placed::kTaken);
  EXPECT_TRUE(out::is_pending(s));
  EXPECT_EQ(out::place_new(s, dir.file("v5"), &why), out::Placed::kPlaced);
  EXPECT_FALSE(out::is_pending(s));
  EXPECT_EQ(read_file(dir.file("v5")), "w\n");
  EXPECT_EQ(read_file(dir.file("v4")), "our version\n");
}
