// zelt4th <m>eq.cpp [<m>eq.c]: the second pass of the Verilog-A compiler.
#include "zelt4th.h"

int main(int argc, char** argv) {
  // A debug log that lost lines makes the run a failure.
  return zeltEndDebugFile(zelt4thMain(argc, argv));
}
