// The entry of the sheet editor, the same in both flavours: prints the
// arguments, requires a readable sheet directory and runs the root function.
#include <cstdlib>

#include "kolv5.h"

void kolv_root(int argc, char** argv);

int main(int argc, char** argv) {
  tm_vext.debugfile = nullptr;
  tm_vext.cursessfile = nullptr;
  tm_interp_print_args(argc, argv, true);
  tm_vext.argc_main = argc;
  tm_vext.argv_main = argv;
  tm_interp_check_directory(argc > 1 ? argv[1] : "", true);
  kolv_root(argc, argv);
  exit(0);
}
