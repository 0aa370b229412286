// The request pipe to a running simulator: one line per request, written
// with one write on a fresh open that never waits for a reader.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tm_interp.h"

bool tm_request_send(const char* dir, const char* text, INTEGER32* fd_state, const char* trace) {
  char data[tm_interp_request_max + 2];
  size_t len = strnlen(text, tm_interp_request_max + 1);
  if (len > static_cast<size_t>(tm_interp_request_max)) len = tm_interp_request_max;
  if (len < 1) return false;
  memcpy(data, text, len);
  data[len++] = '\n';
  data[len] = '\0';

  char path[512];
  if (dir != nullptr && dir[0] != '\0')
    snprintf(path, sizeof path, "%s/%s", dir, tm_request_fifo_name);
  else
    snprintf(path, sizeof path, "%s", tm_request_fifo_name);

  xdelayms(100);
  if (const tm_interp_program_t* p = tm_interp_program(); p != nullptr && p->sync != nullptr)
    p->sync();
  // No reader means "not ready": the open does not wait, follows no link,
  // and anything but a FIFO is refused.
  int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
      close(fd);
      fd = -1;
    }
  }
  if (*fd_state >= 0) close(*fd_state);  // at most one kept descriptor
  *fd_state = fd >= 0 ? fd : -1;
  if (fd < 0) {
    tm_interp_show("# Send Data to SPICE : ");
    tm_interp_show("# !! Sorry Spice is not ready ... ");
    tm_interp_show("# !! Exec again the WaitFor (WF) spice command ...");
    tm_debug("  DEbug : %s :1: Can't create the FIFO (spice Off ?) .  \n", trace);
    tm_debug("  DEbug : %s :1: FifoName:'%s'  \n", trace, path);
    printf("!! Error : Can't open the Fifo to SPICE  name:'%s'\n", path);
    return false;
  }
  tm_debug(" DEbug : %s :2:  data:'%s'\n", trace, data);
  struct sigaction ign = {};
  struct sigaction old = {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ign, &old);
  const ssize_t w = write(fd, data, len);
  sigaction(SIGPIPE, &old, nullptr);
  return w == static_cast<ssize_t>(len);
}
