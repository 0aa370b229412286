// The entry of the sheet editor, the same in both flavours: prints the
// arguments, requires a readable sheet directory and runs the root function.
#include <cstdlib>

#include "kolv5.h"

int kolv_root(int argc, char** argv);

int main(int argc, char** argv) {
  tm_interp_main_begin(argc, argv, true, true);
  exit(kolv_root(argc, argv));
}
