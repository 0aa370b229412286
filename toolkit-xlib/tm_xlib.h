// For programs of the Xlib flavour: the chief header, the shell's services
// and the Xlib flavour (tm_xlib_defs.h). Toolkit sources include
// tm_xlib_defs.h.
#pragma once

#include "tm_mod0.h"
#include "tm_shell.h"
#include "tm_xlib_defs.h"
// The drawing of objects, markers and pictures in viewports, where built.
#if __has_include("tm_xl_picture.h")
#include "tm_xl_picture.h"
#endif
