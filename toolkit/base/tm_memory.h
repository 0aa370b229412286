// Memory that cannot be had. Every program catches an allocation failure
// (std::bad_alloc) at its top, and the interactive programs in their command
// dispatcher too: the program says in one line what it was doing when memory
// ran out, its temporary files go (the pending outputs of tm_output.h, and
// the temporary files removed at the end), and it ends with status 1. The
// C++ runtime's own "terminate called after throwing" is never what the user
// sees: an allocation failure that nothing catches (one thrown where no
// handler can take it) takes the same way out.
//
// A library of its own on tm_output, so that the programs that do not link
// the rest of the toolkit (the Verilog-A compiler, the SPICE3 host, the
// terminal tests) end the same way.
#pragma once

namespace toolkit::memory {

// The longest text of what a program is doing that the line keeps.
inline constexpr int kDoingMax = 240;

// What the program is doing while one of these lives ("parsing 'x.va'"),
// printf-style; the one made last is told. The text is kept in a buffer of
// its own, so that telling it needs no memory. One that ends because an
// exception passes through leaves its text for the handler that catches it.
class Doing {
 public:
  explicit Doing(const char* format, ...) __attribute__((format(printf, 2, 3)));
  ~Doing();
  Doing(const Doing&) = delete;
  Doing& operator=(const Doing&) = delete;

 private:
  char outer_[kDoingMax + 1];
  int unwinding_;
};

// What the program is doing (the innermost Doing), "running" when nothing
// was said.
const char* doing();

// Names the program in the line (its name as the user knows it: "zeltpp")
// and makes an allocation failure that nothing catches end the program
// through stop(). Called first in main.
void install(const char* program);

// The line, on the standard error stream (and in nothing that needs memory):
// "!! Error : <program> : out of memory while <doing> ??".
void tell();

// tell(), then the pending outputs discarded and the process ended with
// status 1 (the temporary files removed at the end go with it).
[[noreturn]] void stop();

}  // namespace toolkit::memory
