// The key table of tarvo's line editor, chunk by chunk: what each chunk does
// to the line and its two indexes, and the exact bytes it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvo_edit.h"

namespace {

// What one run of feed leaves behind. Both strings are copies, so they stay valid after the
// stream's buffer is freed and the edited line goes out of scope.
struct Outcome {
  std::string printed;
  std::string line;
  int iposin;
  int iposmax;
  int stop;
};

// Feeds the chunks one by one (each as one read) with the given error number.
Outcome feed(const std::vector<std::string>& chunks, int errnum = 0, TarvoLine start = {}) {
  char* data = nullptr;
  size_t size = 0;
  // The stream sets data and size reliably only on a flush or close, so they are read after
  // fclose. The buffer then belongs to the caller, which frees it once the text has been copied.
  FILE* out = open_memstream(&data, &size);
  TarvoLine l = start;
  for (const std::string& c : chunks) {
    // Mirrors tarvo's read loop: once q or Q has set stop to 0, no further chunk is handled.
    if (l.stop == 0) break;
    tarvo_chunk(&l, reinterpret_cast<const unsigned char*>(c.data()), static_cast<int>(c.size()),
                errnum, out);
  }
  std::fclose(out);
  // The printed bytes are taken by length, the line up to its first zero byte, so a terminator in
  // the wrong place shows up as a wrong line.
  Outcome o{std::string(data, size), l.bufres, l.iposin, l.iposmax, l.stop};
  std::free(data);
  return o;
}

const std::string kEsc = "\x1b";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kRight = "\x1b[C";
const std::string kLeft = "\x1b[D";

// One row of the key table: chunks go in from an empty line with error number 0, the other fields
// are what must come out.
struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::string printed;
  std::string line;
  int iposin;
  int iposmax;
};

TEST(TarvoEdit, KeyTable) {
  const std::string b22(22, ' ');
  const std::string b10(10, ' ');
  // An insertion prints twice: the whole line, then the line up to the cursor, which leaves the
  // terminal's cursor in the right column. In "insert inside" two lefts take iposin from 2 to 0, x
  // lands at index 1, and "\raxbc" is followed by "\rax". Backspace and delete first print the old
  // line, then "\b" and two blanks to wipe its last column, because the new line is one shorter.
  const std::vector<Case> cases = {
      {"insert", {"a", "b", "c"}, "\ra\ra\rab\rab\rabc\rabc", "abc", 2, 2},
      {"insert inside",
       {"a", "b", "c", kLeft, kLeft, "x"},
       "\ra\ra\rab\rab\rabc\rabc\rab\ra\raxbc\rax",
       "axbc",
       1,
       3},
      {"arrow right", {"a", "b", kLeft, kLeft, kRight}, "\ra\ra\rab\rab\ra\r\ra", "ab", 0, 1},
      {"backspace of the only char", {"a", "\b"}, "\ra\ra\ra\b  \r\r", "", -1, -1},
      {"backspace inside",
       {"a", "b", "c", kLeft, "\b"},
       "\ra\ra\rab\rab\rabc\rabc\rab\rabc\b  \rac\ra",
       "ac",
       0,
       1},
      {"delete at the start",
       {"a", "b", "c", kLeft, kLeft, kLeft, "\x7f"},
       "\ra\ra\rab\rab\rabc\rabc\rab\ra\r\rabc\b  \rbc\r",
       "bc",
       -1,
       1},
      {"nothing at the edges", {"\b", kLeft, "\x7f", kRight}, "", "", -1, -1},
      {"nothing at the end", {"a", "\x7f", kRight}, "\ra\ra", "a", 0, 0},
      {"escape", {kEsc}, "\r" + b10 + "\rESCAPE", "ESCAPE", 5, 5},
      {"escape then x", {kEsc, "x"}, "\r" + b10 + "\rESCAPE\rESCAPEx\rESCAPEx", "ESCAPEx", 6, 6},
      {"ctrl-d", {"\x04"}, "\r" + b10 + "\rCNTRL_D", "CNTRL_D", 6, 6},
      {"arrow up", {kUp}, "\r" + b22 + "\rARROW_UP", "ARROW_UP", 7, 7},
      {"arrow down", {kDown}, "\r" + b22 + "\rARROW_DOWN", "ARROW_DOWN", 9, 9},
      {"line feed", {"a", "\n", "z"}, "\ra\ra\r\rz\rz", "z", 0, 0},
      {"two arrows in one chunk",
       {kUp + kUp},
       "\r[\r[\r[A\r[A\r[A[\r[A[\r[A[A\r[A[A",
       "[A[A",
       3,
       3},
      {"other escape sequence", {"\x1b[1~"}, "\r[\r[\r[1\r[1\r[1~\r[1~", "[1~", 2, 2},
      {"three-byte chunk that is no arrow", {"\x1b[F"}, "\r[\r[\r[F\r[F", "[F", 1, 1},
      {"escape inside a chunk", {"a\x1b"}, "\ra\ra", "a", 0, 0},
      {"high and control bytes ignored", {"\x80\xff\x01\x1f", "\x80"}, "", "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = feed(c.chunks);
    EXPECT_EQ(o.printed, c.printed);
    EXPECT_EQ(o.line, c.line);
    EXPECT_EQ(o.iposin, c.iposin);
    EXPECT_EQ(o.iposmax, c.iposmax);
    // No row holds a q or Q, so reading must still be on.
    EXPECT_EQ(o.stop, 1);
  }
}

// The 30-character line is replaced in memory, but only 22 blanks are printed, so its last 8
// columns are not overwritten on the screen.
TEST(TarvoEdit, ArrowUpClearsOnlyTheFirst22Columns) {
  const std::string thirty(30, 'k');
  TarvoLine start;
  std::snprintf(start.bufres, sizeof start.bufres, "%s", thirty.c_str());
  start.iposin = 29;
  start.iposmax = 29;
  const Outcome o = feed({kUp}, 0, start);
  EXPECT_EQ(o.printed, "\r" + std::string(22, ' ') + "\rARROW_UP");
  EXPECT_EQ(o.line, "ARROW_UP");
  EXPECT_EQ(o.iposin, 7);
  EXPECT_EQ(o.iposmax, 7);
}

TEST(TarvoEdit, QuitEndsAndDropsTheRestOfTheChunk) {
  for (const char* q : {"q", "Q"}) {
    const Outcome first = feed({q});
    EXPECT_EQ(first.printed, "");
    EXPECT_EQ(first.stop, 0);
    EXPECT_EQ(first.iposin, -1);
  }
  // Five bytes are no single key, so they count one by one: a and b are inserted, q stops, c and d
  // are never reached.
  const Outcome o = feed({"abqcd"});
  EXPECT_EQ(o.printed, "\ra\ra\rab\rab");
  EXPECT_EQ(o.line, "ab");
  EXPECT_EQ(o.iposin, 1);
  EXPECT_EQ(o.iposmax, 1);
  EXPECT_EQ(o.stop, 0);
  // An arrow sequence that holds a Q: the escape is ignored, [ inserted, Q ends.
  const Outcome arrow = feed({"\x1b[Q"});
  EXPECT_EQ(arrow.line, "[");
  EXPECT_EQ(arrow.stop, 0);
}

TEST(TarvoEdit, AfterAFailedCallOnlyBytesCount) {
  // With an error number left (input not a terminal, an interrupted read) no
  // chunk is taken as one key: control bytes are ignored, the rest inserted.
  const Outcome o = feed({"a", kEsc, "\x04", kLeft, "\b", "\x7f", "\n", kUp}, 25);
  // Each arrow loses its escape and leaves two characters: a, then [D, then [A, five in all with
  // the last at index 4.
  EXPECT_EQ(o.line, "a[D[A");
  EXPECT_EQ(o.iposin, 4);
  EXPECT_EQ(o.iposmax, 4);
  EXPECT_EQ(o.printed, "\ra\ra\ra[\ra[\ra[D\ra[D\ra[D[\ra[D[\ra[D[A\ra[D[A");
}

TEST(TarvoEdit, AFullLineTakesNoMoreCharacters) {
  const std::string full(kTarvoMaxChars, 'm');
  TarvoLine start;
  std::snprintf(start.bufres, sizeof start.bufres, "%s", full.c_str());
  // The cursor stands well inside the line, so the refusal must come from the length (510 + 1
  // reaches 511) and not from the cursor's place.
  start.iposin = 9;
  start.iposmax = kTarvoMaxChars - 1;
  const Outcome o = feed({"x", "yz"}, 0, start);
  EXPECT_EQ(o.printed, "");
  EXPECT_EQ(o.line, full);
  EXPECT_EQ(o.iposmax, kTarvoMaxChars - 1);
  // One character less: the first byte still fits, the second does not.
  start.bufres[kTarvoMaxChars - 1] = '\0';
  start.iposmax = kTarvoMaxChars - 2;
  const Outcome fits = feed({"xy"}, 0, start);
  // Ten characters, the x at index 10 and the remaining 500 make 511, so the y finds no room.
  EXPECT_EQ(fits.line, full.substr(0, 10) + "x" + full.substr(10, kTarvoMaxChars - 11));
  EXPECT_EQ(fits.iposin, 10);
  EXPECT_EQ(fits.iposmax, kTarvoMaxChars - 1);
}

}  // namespace
