// Files written for the user: replaced whole through a temporary name, or
// opened without following a symbolic link.
#include "tm_output.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit::output {

namespace {

// The directory part of `path` with its slash ("" for none) and the name.
void split(const std::string& path, std::string* dir, std::string* base) {
  const size_t slash = path.rfind('/');
  *dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  *base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `name` is `base`, the marker and six letters or digits.
bool is_ours(const char* name, const std::string& base) {
  const size_t n = strlen(name);
  const size_t head = base.size() + kTempMarker.size();
  if (n != head + 6 || base.compare(0, base.size(), name, base.size()) != 0 ||
      kTempMarker.compare(0, kTempMarker.size(), name + base.size(), kTempMarker.size()) != 0)
    return false;
  for (size_t k = head; k < n; ++k)
    if (!isalnum(static_cast<unsigned char>(name[k]))) return false;
  return true;
}

// Whether a regular file could not be written in place: no write bit for
// anyone (root included, whom access() lets through), or, for another user,
// no write access as the system checks it.
bool write_protected(const std::string& path, const struct stat& sb) {
  if ((sb.st_mode & 0222) == 0) return true;
  if (geteuid() == 0 || path.empty()) return false;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The refusal of what `sb` describes at `path` ("" for an open file).
int refusal_of(const std::string& path, const struct stat& sb, bool device_named) {
  if (S_ISREG(sb.st_mode)) return write_protected(path, sb) ? EPERM : 0;
  if (S_ISLNK(sb.st_mode)) return ELOOP;
  if (S_ISDIR(sb.st_mode)) return EISDIR;
  if (S_ISFIFO(sb.st_mode)) return ESPIPE;
  if (S_ISCHR(sb.st_mode) && device_named) return 0;
  return ENODEV;
}

}  // namespace

// A temporary file that is removed when the process ends. Its name is fixed
// while it is listed, so that a signal handler may read it.
struct EndEntry {
  EndEntry* next = nullptr;
  EndEntry* prev = nullptr;
  pid_t pid = 0;  // the process that made the file
  std::string name;
  // Ends the owner's use of the file (discard_all): removes it and takes
  // the entry off the list.
  void (*end)(void* owner) = nullptr;
  void* owner = nullptr;
};

namespace {

// The signals that end a process and after which our temporary files go.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                  SIGPIPE, SIGABRT, SIGXCPU, SIGXFSZ};

// The listed files, newest first. The list is changed only while the ending
// signals are held (the programs are single-threaded), so that the handler
// always finds it whole.
EndEntry* end_first = nullptr;

// The actions a signal that ends the process runs, and the process that
// added them.
constexpr int kActionCapacity = 4;
EndingSignalAction end_actions[kActionCapacity] = {};
pid_t end_action_pid[kActionCapacity] = {};
int end_action_count = 0;

// Holds the ending signals for its lifetime: a handler never sees the list
// half changed, nor a file made and not yet listed.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kEndingSignals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &old_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Lists `name` (a file just made) for removal at the end; null when no
// memory was left for the entry. Called with the ending signals held.
EndEntry* list_at_end(const std::string& name, void (*end)(void*), void* owner) {
  EndEntry* e = new (std::nothrow) EndEntry;
  if (e == nullptr) return nullptr;
  e->pid = getpid();
  e->name = name;
  e->end = end;
  e->owner = owner;
  e->next = end_first;
  if (end_first != nullptr) end_first->prev = e;
  end_first = e;
  return e;
}

// Takes `e` off the list (its file has been renamed or removed).
void unlist(EndEntry* e) {
  if (e == nullptr) return;
  EndingSignalsHeld held;
  if (e->prev != nullptr)
    e->prev->next = e->next;
  else if (end_first == e)
    end_first = e->next;
  if (e->next != nullptr) e->next->prev = e->prev;
  delete e;
}

// Ends every listed file of this process through its owner (at exit, and
// in discard_all). The files of a parent process (this is a forked child)
// are left to it.
void end_listed() {
  const pid_t me = getpid();
  for (EndEntry* e = end_first; e != nullptr;) {
    EndEntry* next = e->next;
    if (e->pid == me) e->end(e->owner);  // takes e off the list
    e = next;
  }
}

// A process that ends by a signal removes its listed files, runs the
// actions, then ends by the same signal with its default action.
void remove_on_signal(int sig) {
  const int saved = errno;
  const pid_t me = getpid();
  for (const EndEntry* e = end_first; e != nullptr; e = e->next)
    if (e->pid == me) unlink(e->name.c_str());
  for (int k = 0; k < end_action_count; ++k)
    if (end_action_pid[k] == me && end_actions[k] != nullptr) end_actions[k](sig);
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

}  // namespace

void watch_ending_signals() {
  static bool done = false;
  if (done) return;
  done = true;
  // At exit every listed file is ended by its owner, however the objects
  // that own them are destroyed later (or never).
  std::atexit(end_listed);
  struct sigaction act {};
  act.sa_handler = remove_on_signal;
  act.sa_flags = SA_RESTART;
  sigemptyset(&act.sa_mask);
  for (int sig : kEndingSignals) sigaddset(&act.sa_mask, sig);
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
        old.sa_handler == SIG_DFL)
      sigaction(sig, &act, nullptr);
  }
}

bool add_ending_signal_action(EndingSignalAction action) {
  watch_ending_signals();
  EndingSignalsHeld held;
  if (end_action_count == kActionCapacity) return false;
  end_actions[end_action_count] = action;
  end_action_pid[end_action_count] = getpid();
  ++end_action_count;
  return true;
}

mode_t mode_to_keep(const std::string& replaced, const std::string& previous, mode_t fresh) {
  struct stat sb;
  if (stat(replaced.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) return sb.st_mode & 07777;
  if (!previous.empty() && stat(previous.c_str(), &sb) == 0 && S_ISREG(sb.st_mode))
    return sb.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return fresh & ~mask;
}

void remove_leftovers(const std::string& path) {
  std::string dir, base;
  split(path, &dir, &base);
  if (base.empty()) return;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  for (const dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
    if (!is_ours(e->d_name, base)) continue;
    const std::string leftover = dir + e->d_name;
    struct stat sb;
    if (lstat(leftover.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) continue;
    // A writer holds a lock on its temporary file until the file is renamed
    // into place or removed: a file locked now is another process's write in
    // progress, not a leftover. A file that cannot be opened to test the
    // lock (its kept mode allows only writing, or neither) is left alone.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(leftover.c_str(), O_RDONLY | flags);
    if (fd < 0) fd = open(leftover.c_str(), O_WRONLY | flags);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(leftover.c_str());
    close(fd);
  }
  closedir(d);
}

bool is_symlink(const std::string& path) {
  struct stat sb;
  return lstat(path.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode);
}

int output_refusal(const std::string& path, bool device_named) {
  struct stat sb;
  if (lstat(path.c_str(), &sb) != 0) return 0;
  return refusal_of(path, sb, device_named);
}

int output_refusal(const struct stat& sb, bool device_named) {
  return refusal_of({}, sb, device_named);
}

std::string why(int err) {
  if (err == ELOOP) return "is a symbolic link";
  if (err == EISDIR) return "is a directory";
  if (err == ESPIPE) return "is a named pipe";
  if (err == ENODEV) return "is not a regular file";
  if (err == EPERM) return "is write-protected";
  return strerror(err);
}

int open_output(const std::string& path, int flags, mode_t create_mode, bool device_named) {
  if (const int err = output_refusal(path, device_named); err != 0) {
    errno = err;
    return -1;
  }
  // Opened without waiting (a pipe put there meanwhile has no reader to
  // wait for) and without emptying: what was opened is checked first.
  const int fd = open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK, create_mode);
  if (fd < 0) return -1;
  struct stat sb;
  int err = fstat(fd, &sb) != 0 ? errno : output_refusal(sb, device_named);
  if (err == 0 && (flags & O_NONBLOCK) == 0 &&
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    err = errno;
  if (err == 0 && (flags & O_TRUNC) != 0 && S_ISREG(sb.st_mode) && ftruncate(fd, 0) != 0)
    err = errno;
  if (err != 0) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

FILE* open_fixed(const std::string& path, const char* mode, FILE* reuse, mode_t create_mode,
                 bool device_named) {
  if (reuse != nullptr) fclose(reuse);
  const bool append = mode != nullptr && mode[0] == 'a';
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int fd = open_output(path, flags, create_mode, device_named);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, append ? "a" : "w");
  if (f == nullptr) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return f;
}

namespace {

// Flushes, checks, optionally syncs and closes a stream written for the
// user: 0, or the first error met (the stream is closed either way).
int close_written(FILE* f, bool sync) {
  int err = 0;
  if (fflush(f) != 0) err = errno;
  if (err == 0 && ferror(f) != 0) err = EIO;
  if (err == 0 && sync && fsync(fileno(f)) != 0) err = errno;
  if (fclose(f) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace

ReplacedFile::ReplacedFile(std::string path, const std::string& previous,
                           const ReplaceOptions& options)
    : path_(std::move(path)), sync_(options.sync), create_mode_(options.create_mode) {
  struct stat sb;
  if (lstat(path_.c_str(), &sb) == 0 && S_ISCHR(sb.st_mode) && options.device_named) {
    // A device the user named is written in place.
    file_ = open_fixed(path_, "w", nullptr, create_mode_, true);
    if (file_ == nullptr) error_ = why(errno);
    return;
  }
  if (const int err = output_refusal(path_); err != 0) {
    error_ = why(err);
    return;
  }
  if (options.remove_leftovers) remove_leftovers(path_);
  std::string temp = path_ + std::string(kTempMarker) + "XXXXXX";
  // A file removed at the end is listed before a signal may end the process:
  // the ending signals wait from its creation to its listing.
  std::optional<EndingSignalsHeld> held;
  if (options.removed_at_end) {
    watch_ending_signals();
    held.emplace();
  }
  // The lock tells a cleanup of leftovers in another process that this file
  // is being written. It is held on a second descriptor of the same open
  // file, so that it lasts past the close of the stream until the rename.
  // A cleanup may take the new file away between its creation and the lock:
  // a file found unlinked once locked is made again under a new name.
  const std::string pattern = temp;
  int fd = -1;
  for (int tries = 0; tries < 8; ++tries) {
    temp = pattern;
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      error_ = why(errno);
      return;
    }
    lock_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock_ >= 0) flock(lock_, LOCK_EX);
    struct stat made;
    if (lock_ < 0 || fstat(fd, &made) != 0 || made.st_nlink > 0) break;
    close(lock_);
    lock_ = -1;
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    error_ = "its temporary file was removed by another session as it was made";
    return;
  }
  if (held) {
    end_ = list_at_end(
        temp, [](void* owner) { static_cast<ReplacedFile*>(owner)->discard(); }, this);
    if (end_ == nullptr) {
      error_ = why(ENOMEM);
      unlink(temp.c_str());
      close(fd);
      if (lock_ >= 0) close(lock_);
      lock_ = -1;
      return;
    }
    held.reset();
  }
  temp_ = std::move(temp);
  fchmod(fd, mode_to_keep(path_, previous, create_mode_));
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
  // A device or a pipe written in place has no temporary file to rename.
  const bool replacing = !temp_.empty();
  int err = 0;
  if (replacing && final_path != path_ &&
      fchmod(fileno(f), mode_to_keep(final_path, {}, create_mode_)) != 0)
    err = errno;
  if (const int closed = close_written(f, replacing && sync_); err == 0) err = closed;
  // What may not be replaced at the final name (put there meanwhile, or
  // found under another name) is left as it is.
  if (err == 0 && replacing) err = output_refusal(final_path);
  if (err == 0 && replacing && rename(temp_.c_str(), final_path.c_str()) != 0) err = errno;
  if (err == 0 && replacing) {
    // The temporary name is the final file now: nothing is left to remove.
    temp_.clear();
    unlist(end_);
    end_ = nullptr;
  }
  if (err != 0) error_ = why(err);
  discard();
  return err == 0;
}

namespace {

// Gives the file `from` the name `to` only when no file has that name, and
// takes `from` away: 0, EEXIST when `to` exists (nothing changed), or the
// error. The kernel's rename without replacing where the file system has
// it; else a hard link (atomic, fails on an existing name); else, on a file
// system without hard links, the name claimed by an exclusive creation and
// then replaced by the rename, which then replaces only our own claim.
int rename_no_replace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
#endif
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  if (rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    unlink(to.c_str());
    return err;
  }
  return 0;
}

}  // namespace

Placed ReplacedFile::place_new(const std::string& final_path) {
  if (!closed_) {
    // A device or a pipe written in place has no file to give a new name.
    if (file_ == nullptr || temp_.empty()) {
      if (error_.empty()) error_ = file_ == nullptr ? "not open" : "is not a regular file";
      discard();
      return Placed::kFailed;
    }
    FILE* f = file_;
    file_ = nullptr;
    if (const int err = close_written(f, sync_); err != 0) {
      error_ = why(err);
      discard();
      return Placed::kFailed;
    }
    closed_ = true;
  }
  const int err = rename_no_replace(temp_, final_path);
  if (err == EEXIST) return Placed::kTaken;
  if (err != 0) {
    error_ = why(err);
    discard();
    return Placed::kFailed;
  }
  temp_.clear();
  discard();
  return Placed::kPlaced;
}

void ReplacedFile::discard() {
  if (file_ != nullptr) {
    fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
  unlist(end_);
  end_ = nullptr;
  if (lock_ >= 0) {
    close(lock_);
    lock_ = -1;
  }
}

namespace {

std::map<FILE*, std::unique_ptr<ReplacedFile>>& pending() {
  static std::map<FILE*, std::unique_ptr<ReplacedFile>> files;
  return files;
}

// A process that ends (a fatal stop included) with files still being
// written removes their temporary files: the files they would have replaced
// stay as they were.
void discard_pending_at_exit() {
  discard_all();
}

}  // namespace

FILE* begin(const std::string& path, std::string* error, const std::string& previous,
            const ReplaceOptions& options) {
  auto file = std::make_unique<ReplacedFile>(path, previous, options);
  FILE* f = file->file();
  if (f == nullptr) {
    if (error != nullptr) *error = file->error();
    return nullptr;
  }
  // The table exists before the handler is registered, so that it is
  // destroyed after the handler has run.
  auto& files = pending();
  static const bool registered = std::atexit(discard_pending_at_exit) == 0;
  (void)registered;
  files[f] = std::move(file);
  return f;
}

bool commit(FILE* f, std::string* error) {
  if (f == nullptr) return false;
  auto it = pending().find(f);
  if (it == pending().end()) {
    fclose(f);
    if (error != nullptr) *error = "not a file being replaced";
    return false;
  }
  std::unique_ptr<ReplacedFile> file = std::move(it->second);
  pending().erase(it);
  const bool ok = file->commit();
  if (!ok && error != nullptr) *error = file->error();
  return ok;
}

void discard(FILE* f) {
  if (f == nullptr) return;
  auto it = pending().find(f);
  if (it == pending().end()) {
    fclose(f);
    return;
  }
  std::unique_ptr<ReplacedFile> file = std::move(it->second);
  pending().erase(it);
  file->discard();
}

void discard_all() {
  for (auto& [f, file] : pending()) file->discard();
  pending().clear();
  end_listed();
}

std::string temp_dir() {
  const char* dir = getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

TempFile::TempFile(const std::string& prefix) {
  std::string path = temp_dir() + "/" + prefix + "XXXXXX";
  watch_ending_signals();
  EndingSignalsHeld held;
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    error_ = why(errno);
    return;
  }
  close(fd);
  end_ = list_at_end(
      path, [](void* owner) { static_cast<TempFile*>(owner)->remove(); }, this);
  if (end_ == nullptr) {
    error_ = why(ENOMEM);
    unlink(path.c_str());
    return;
  }
  path_ = std::move(path);
}

TempFile::~TempFile() {
  remove();
}

void TempFile::remove() {
  if (end_ == nullptr) return;
  unlink(path_.c_str());
  unlist(end_);
  end_ = nullptr;
}

Placed place_new(FILE* f, const std::string& final_path, std::string* error) {
  auto it = f == nullptr ? pending().end() : pending().find(f);
  if (it == pending().end()) {
    if (error != nullptr) *error = "not a file being replaced";
    return Placed::kFailed;
  }
  const Placed placed = it->second->place_new(final_path);
  if (placed == Placed::kFailed && error != nullptr) *error = it->second->error();
  if (placed != Placed::kTaken) pending().erase(it);
  return placed;
}

bool is_pending(FILE* f) {
  return f != nullptr && pending().count(f) != 0;
}

}  // namespace toolkit::output
