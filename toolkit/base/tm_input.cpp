// Files read by the programs: opened without waiting, refused when they are
// no regular file.
#include "tm_input.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "tm_output.h"

namespace toolkit::input {

int input_refusal(const struct stat& sb, bool device_named) {
  if (S_ISREG(sb.st_mode)) return 0;
  if (S_ISDIR(sb.st_mode)) return EISDIR;
  if (S_ISFIFO(sb.st_mode)) return ESPIPE;
  if (S_ISCHR(sb.st_mode) && device_named) return 0;
  return ENODEV;
}

int open_input(const std::string& path, bool device_named) {
  // Looked at first: a socket cannot be opened at all, and a pipe refused
  // here is never opened.
  struct stat sb;
  if (stat(path.c_str(), &sb) != 0) return -1;
  if (const int err = input_refusal(sb, device_named); err != 0) {
    errno = err;
    return -1;
  }
  // Opened without waiting for a writer (a pipe put at the name meanwhile),
  // then what was opened is looked at again.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  int err = fstat(fd, &sb) != 0 ? errno : input_refusal(sb, device_named);
  if (err == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
  if (err != 0) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

FILE* open_input_stream(const std::string& path, bool device_named) {
  const int fd = open_input(path, device_named);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "r");
  if (f == nullptr) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return f;
}

int probe_input(const std::string& path, bool device_named) {
  const int fd = open_input(path, device_named);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

bool names_nothing(int err) {
  return err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG;
}

std::string why(int err) {
  return toolkit::output::why(err);
}

}  // namespace toolkit::input
