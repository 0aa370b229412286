// zelt4th <m>eq.cpp [<m>eq.c]: the second pass of the Verilog-A compiler.
#include "zelt4th.h"

int main(int argc, char** argv) {
  return zelt4thMain(argc, argv);
}
