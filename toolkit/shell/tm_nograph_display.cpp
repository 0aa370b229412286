// The start-up of a program without a display has nothing of its own beyond
// the shell's common part: the history and the command entry go to the
// journal only, as no flavour has set the shell's pane hooks.
#include "tm_shell_defs.h"
