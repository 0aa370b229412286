// Input choice and the switch to non-canonical input that both terminal test
// programs (tarvo and mibsel) begin with, and the restore of the attributes
// found at start.
#pragma once

#include <termios.h>

#include <cstdio>

struct TermInput {
  FILE* stream = nullptr;  // the named file, or the standard input
  int fd = 0;              // its descriptor; every read and attribute request uses it
  // The error number as the program sees it: the code of the last call of ours
  // that failed, 0 while none has. Nothing ever clears it.
  int errnum = 0;
  bool attrs_read = false;  // whether the attributes could be read at start
  struct termios sbuf {};   // attributes as read at start, applied again by the restore
  struct termios tbuf {};   // sbuf with the changes for non-canonical input
};

// Takes the file named by the first argument (further arguments are ignored),
// or the standard input without arguments. When the named file cannot be
// opened, prints "<name>: <reason>" on the standard error stream and returns
// false; the terminal is then not touched.
bool term_choose_input(int argc, char** argv, TermInput* in);

// Reads the attributes into sbuf, prints the "olp" line, applies tbuf (no
// canonical input, VMIN 1, VTIME 0, VEOF escape, VEOL the given value, VEOL2
// Ctrl-D; echo and signal characters as they were) and prints the "new" line.
// Failing requests (input not a terminal) are not reported; their code stays
// in errnum.
void term_setup(TermInput* in, unsigned char eol);

// Applies sbuf again.
void term_restore(TermInput* in);
