// The line that tarvo edits in place, and the handling of one chunk of bytes
// read from the terminal.
#pragma once

#include <cstdio>

struct TarvoLine {
  char bufres[512] = {};  // the line, ended by a zero byte at iposmax + 1
  int iposin = -1;        // index of the character before the cursor, -1 at the start
  int iposmax = -1;       // index of the last character, -1 for an empty line
  int stop = 1;           // 1 while reading; q or Q sets it to 0
};

// Longest line: 511 characters and the zero byte.
constexpr int kTarvoMaxChars = 511;

// Handles the chunk buf[0 .. nbc-1] that one read returned, printing on out.
// A chunk of exactly one key (escape, Ctrl-D, backspace, delete, line feed, or
// one of the four arrow sequences) is recognised as that key only while
// errnum is 0; otherwise each byte counts by itself: q or Q ends the reading
// (the rest of the chunk is dropped), printable bytes are inserted at the
// cursor, all others are ignored.
void tarvo_chunk(TarvoLine* line, const unsigned char* buf, int nbc, int errnum, FILE* out);
