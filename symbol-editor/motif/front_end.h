// What the files of the symbol editor's Motif front-end share among
// themselves: the synchronisation with the display and the running of a
// command line or of a one-word command.
#pragma once

#include "brim6.h"

namespace brim_motif {

// Synchronises with the display, once it is open.
void display_sync();
// Runs a command line with the top-level $ARG and $VAR tables.
void run_line(const char* text);
// Runs a handler with one word, its verb (BYE, QUIT).
void one_word(const char* w, void (*handler)(INTEGER16*, bm_array_keyword_t));

}  // namespace brim_motif
