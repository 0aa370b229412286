// The symbol editor's command handlers in the Xlib flavour (the objects
// brim1 and brim2): what they share with the program around them.
//
// brim1.cpp: the frame (the state record's file slots, the redraw hooks,
//            the flavour hooks of the shared command bodies, BYE, DEFine
//            MENu), ACTivate SYMbol and DISplay, the pin, frame, arc and
//            base-point commands, COPy and DELete, and the property commands.
// brim2.cpp: the component and symbol-reference commands; marking, grid,
//            line, move and POP; the property value commands; CHEck SYMbol
//            and GROw SYMbol.
//
// The symbol model, the exports and every command body that the Motif
// program has alike are brim_model's (brim6.h); the handlers here call them.
// The program around the handlers defines `bm_pext` (brim_model does),
// opens the symbol into bm_pext.file_id_edit, sets tm_vext.edit_comp_id and
// the viewports (edit, context = activated, command line, message list)
// before the first command, and ends its loop on tm_iext.end_flag, writing a
// new version when bm_pext.save_to_do is set.
#pragma once

#include "brim6.h"
#include "tm_interp.h"
#include "tm_xlib.h"

// The wrong-count line that every handler shows after a refused word count
// is the interpreter's nb_par_invalid (tm_interp.h).

// The redraw hooks: the edit viewport with the edited symbol, the context
// viewport with the file it shows, each in its present view.
void bm_update_viewport_edit();
void bm_update_viewport_context();

// The shared command bodies keep the file slots in tm_vext and tm_iext and
// speak of pages: bm_xl_enter hands them this flavour's slots and makes the
// viewport under the pointer their page (0 edit, 1 context, 2 another);
// bm_xl_leave takes the slots back.
void bm_xl_enter();
void bm_xl_leave();

// The handler of DEFine MENu (this flavour only).
void bm_define_menu_cmd(INTEGER16* nkeyword, bm_array_keyword_t keyword);
