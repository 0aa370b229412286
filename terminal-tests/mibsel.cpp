// mibsel: shows the bytes that the keys of a terminal send. The terminal is
// switched to non-canonical input; every read gives a count line and one line
// per byte, as a character or as a number, with its place in the read. No key
// ends it; the terminal's interrupt character does.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "noncanon.h"

int main(int argc, char** argv) {
  TermInput in;
  if (!term_choose_input(argc, argv, &in)) return 1;
  term_setup(&in, 0);

  unsigned char buf[512];
  int status = 0;
  for (;;) {
    const auto nbc = static_cast<int32_t>(read(in.fd, buf, 256));
    const int read_errno = errno;
    if (nbc < 0) in.errnum = read_errno;
    std::fprintf(stderr, "== nbc:%d ===erno:%d =======================\n", nbc, in.errnum);
    for (int32_t i = 0; i < nbc; ++i) {
      const auto c = static_cast<int8_t>(buf[i]);
      const auto hex = static_cast<uint32_t>(static_cast<int32_t>(c));
      if (c > 31)
        std::fprintf(stderr, " !! Found char:%c:%x  i=%d(%d) \n", c, hex, i, nbc);
      else
        std::fprintf(stderr, " !! Found char:%d %x  i=%d(%d) \n", c, hex, i, nbc);
      std::fflush(stderr);
    }
    if (nbc == 0) break;  // end of a file, or a hang-up: no byte can come any more
    if (nbc < 0) {
      if (read_errno == EINTR) continue;
      status = 1;  // the input failed for good
      break;
    }
  }
  // Only an input that has come to its end, or has failed, gets here; the
  // terminal gets its attributes back before the program ends.
  term_restore(&in);
  return status;
}
