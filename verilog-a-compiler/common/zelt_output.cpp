// Files the compiler writes: replaced whole through a temporary name, or
// opened without following a symbolic link.
#include "zelt_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zelt::output {

namespace {

constexpr const char* kTempMarker = ".vlmtmp-";

// The temporary names of the files being written, in fixed buffers, so that
// a signal handler may remove them.
constexpr int kLiveCapacity = 16;
constexpr size_t kNameCapacity = 4096;
char live_names[kLiveCapacity][kNameCapacity];
volatile std::sig_atomic_t live[kLiveCapacity];

void remove_live() {
  for (int k = 0; k < kLiveCapacity; ++k) {
    if (live[k] != 0) {
      unlink(live_names[k]);
      live[k] = 0;
    }
  }
}

// A run ended by a signal removes its temporary files, then ends by the
// same signal.
void remove_live_on_signal(int sig) {
  for (int k = 0; k < kLiveCapacity; ++k)
    if (live[k] != 0) unlink(live_names[k]);
  std::signal(sig, SIG_DFL);
  raise(sig);
}

// Registers the removal at exit and on the signals that end a run, once;
// a signal the caller ignores stays ignored.
void watch_once() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(remove_live);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      std::signal(sig, remove_live_on_signal);
  }
}

// The permissions a file written in place of `path` gets: those of the file
// there, else those a new file gets.
mode_t mode_for(const std::string& path) {
  struct stat sb;
  if (stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) return sb.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FILE* open_fixed(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return f;
}

std::string why(int err) {
  if (err == ELOOP) return "is a symbolic link";
  if (err == EISDIR) return "is a directory";
  return std::strerror(err);
}

void report_not_opened(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "!! Error : Can not open the Output File:'%s' ??\n", path.c_str());
  std::fprintf(stderr, "!! Error : '%s' : %s ??\n", path.c_str(), reason.c_str());
  std::fflush(stderr);
}

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path)) {
  struct stat sb;
  if (lstat(path_.c_str(), &sb) == 0) {
    if (S_ISLNK(sb.st_mode)) {
      error_ = why(ELOOP);
      return;
    }
    if (S_ISCHR(sb.st_mode) || S_ISFIFO(sb.st_mode)) {
      file_ = open_fixed(path_);
      if (file_ == nullptr) error_ = why(errno);
      return;
    }
    if (!S_ISREG(sb.st_mode)) {
      error_ = S_ISDIR(sb.st_mode) ? why(EISDIR) : "is not a regular file";
      return;
    }
  }
  std::string temp = path_ + kTempMarker + "XXXXXX";
  if (temp.size() >= kNameCapacity) {
    error_ = why(ENAMETOOLONG);
    return;
  }
  int slot = 0;
  while (slot < kLiveCapacity && live[slot] != 0) ++slot;
  if (slot == kLiveCapacity) {
    error_ = why(EMFILE);
    return;
  }
  watch_once();
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error_ = why(errno);
    return;
  }
  std::memcpy(live_names[slot], temp.c_str(), temp.size() + 1);
  live[slot] = 1;
  slot_ = slot;
  file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    error_ = why(errno);
    close(fd);
    discard();
  }
}

ReplacedFile::~ReplacedFile() {
  discard();
}

bool ReplacedFile::commit_as(const std::string& final_path) {
  if (file_ == nullptr) {
    if (error_.empty()) error_ = "not open";
    discard();
    return false;
  }
  FILE* f = file_;
  file_ = nullptr;
  int err = 0;
  if (std::fflush(f) != 0) err = errno;
  if (err == 0 && std::ferror(f) != 0) err = EIO;
  if (err == 0 && slot_ >= 0 && fchmod(fileno(f), mode_for(final_path)) != 0) err = errno;
  if (std::fclose(f) != 0 && err == 0) err = errno;
  // A symbolic link or a directory at the final name is left as it is.
  struct stat sb;
  if (err == 0 && slot_ >= 0 && lstat(final_path.c_str(), &sb) == 0) {
    if (S_ISLNK(sb.st_mode)) err = ELOOP;
    if (S_ISDIR(sb.st_mode)) err = EISDIR;
  }
  if (err == 0 && slot_ >= 0 && std::rename(live_names[slot_], final_path.c_str()) != 0)
    err = errno;
  if (err == 0 && slot_ >= 0) {
    live[slot_] = 0;
    slot_ = -1;
  }
  if (err != 0) error_ = why(err);
  discard();
  return err == 0;
}

void ReplacedFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (slot_ >= 0) {
    unlink(live_names[slot_]);
    live[slot_] = 0;
    slot_ = -1;
  }
}

}  // namespace zelt::output
