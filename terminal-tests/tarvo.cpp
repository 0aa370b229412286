// tarvo: tries out editing one line in place on a terminal in non-canonical
// input. The line is drawn again over itself after every change; q or Q ends
// the program, which puts the terminal's attributes back and prints the line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "noncanon.h"
#include "tarvo_edit.h"

int main(int argc, char** argv) {
  TermInput in;
  if (!term_choose_input(argc, argv, &in)) return 1;
  term_setup(&in, 10);

  TarvoLine line;
  unsigned char buf[512];
  int status = 0;
  while (line.stop == 1) {
    const ssize_t nbc = read(in.fd, buf, 256);
    if (nbc < 0) {
      in.errnum = errno;
      if (errno == EINTR) continue;
      // The input failed for good (a hung-up terminal, say): no key can come
      // any more, so end as q would, but say that it went wrong.
      status = 1;
      break;
    }
    if (nbc == 0) break;  // end of the input: nothing more can come either
    tarvo_chunk(&line, buf, static_cast<int>(nbc), in.errnum, stderr);
  }

  term_restore(&in);
  std::fprintf(stderr, "'\n%s'", line.bufres);
  std::fprintf(stderr, " !! END   iposin:%d   iposmax:%d\n", line.iposin, line.iposmax);
  return status;
}
