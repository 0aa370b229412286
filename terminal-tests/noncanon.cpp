#include "noncanon.h"

#include <cerrno>
#include <cstdint>

bool term_choose_input(int argc, char** argv, TermInput* in) {
  if (argc > 1) {
    in->stream = std::fopen(argv[1], "r");
    if (in->stream == nullptr) {
      std::perror(argv[1]);
      return false;
    }
  } else {
    in->stream = stdin;
  }
  in->fd = fileno(in->stream);
  return true;
}

void term_setup(TermInput* in, unsigned char eol) {
  // Without attributes read there is nothing sound to apply: a record built
  // from zeros would hang up a terminal. On an input that is not a terminal
  // the request to apply would fail all the same, with the same code.
  in->attrs_read = tcgetattr(in->fd, &in->sbuf) == 0;
  if (!in->attrs_read) in->errnum = errno;
  std::fprintf(stderr, " !! olp iflag:%x  lflag:%x \n", static_cast<unsigned>(in->sbuf.c_iflag),
               static_cast<unsigned>(in->sbuf.c_lflag));

  in->tbuf = in->sbuf;
  in->tbuf.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  in->tbuf.c_cc[VMIN] = 1;
  in->tbuf.c_cc[VTIME] = 0;
  in->tbuf.c_cc[VEOF] = 27;
  in->tbuf.c_cc[VEOL] = eol;
  in->tbuf.c_cc[VEOL2] = 4;
  if (in->attrs_read && tcsetattr(in->fd, TCSANOW, &in->tbuf) != 0) in->errnum = errno;

  std::fprintf(stderr, " !! new  iflag:%x  lflag:%x  ICANON:%x (%x) \n",
               static_cast<unsigned>(in->tbuf.c_iflag), static_cast<unsigned>(in->tbuf.c_lflag),
               static_cast<unsigned>(ICANON),
               static_cast<uint32_t>(~static_cast<uint32_t>(ICANON)));
}

void term_restore(TermInput* in) {
  if (in->attrs_read && tcsetattr(in->fd, TCSANOW, &in->sbuf) != 0) in->errnum = errno;
}
