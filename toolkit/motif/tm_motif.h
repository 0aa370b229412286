// For programs: the Motif flavour's hooks, records and drawing
// (tm_motif_defs.h) with the shell and the chief header. Toolkit sources
// include tm_motif_defs.h.
#pragma once

#include "tm_mod0.h"
#include "tm_motif_defs.h"
#include "tm_shell.h"
