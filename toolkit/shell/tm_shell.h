// For programs: the shell's services (tm_shell_defs.h) with the chief header.
// Toolkit sources include tm_shell_defs.h.
#pragma once

#include "tm_mod0.h"
#include "tm_shell_defs.h"
