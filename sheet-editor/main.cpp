// The entry of the sheet editor, the same in both flavours: prints the
// arguments, requires a readable sheet directory and runs the root function.
#include <cstdlib>

#include "kolv5.h"

void kolv_root(int argc, char** argv);

int main(int argc, char** argv) {
  tm_interp_main_begin(argc, argv, true);
  tm_interp_run_root("kolv", argc, argv, kolv_root);
  // A start-up that ended before the session began (an error counted while
  // starting) is a failure for whoever started the program.
  exit(tm_vext.all_init_done ? 0 : 1);
}
