// The Xlib window and the toolkit's set-up and shut-down.
#include "tm_xlib_defs.h"
