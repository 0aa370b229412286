// zelt4th <m>eq.cpp [<m>eq.c]: the second pass of the Verilog-A compiler.
#include <new>

#include "tm_memory.h"
#include "zelt4th.h"

int main(int argc, char** argv) {
  toolkit::memory::install("zelt4th");
  int status = 1;
  try {
    const toolkit::memory::Doing doing("translating '%.200s'", argc > 1 ? argv[1] : "");
    status = zelt4thMain(argc, argv);
  } catch (const std::bad_alloc&) {
    // The temporary files go as the stack unwinds and at the end.
    toolkit::memory::tell();
  }
  // A debug log that lost lines makes the run a failure.
  return zeltEndDebugFile(status);
}
