// Helpers shared by the sources of the Motif flavour.
#pragma once

#include "tm_motif_defs.h"

// The page guards of the conversions (see tm_darea.cpp).
bool tm_darea_page_guard(const char* op);
bool tm_darea_page_shows_file(const char* op, bool silent_edit, bool need_cur_file,
                              STATUS_T* status);

// The checks of the current page that a drawer of a primitive and the grid
// visibility make first, `op` naming the operation in the debug log: the
// toolkit started or a file open (else fatal), a file open and shown on the
// page (else a warning and false), a page 0 or 1 (else fatal); then the file
// becomes the current file, the status success, and a file slot above 0
// gives true.
bool tm_darea_page_ready(const char* op, tm_file_index_t file_index, STATUS_T* status);

// The pixel of a colour index (0 black ... 7 white).
unsigned long tm_color_pixel(INTEGER32 color);

// The drawable of the current page.
inline Drawable tm_cur_pixmap() {
  return tm_vext.curdrareapixmap != nullptr ? *tm_vext.curdrareapixmap : None;
}

// Something may have been drawn into a page pixmap: a window showing it
// needs the next copy after a command.
void tm_darea_note_drawn(Pixmap pixmap);

// The drawable the drawing in hand goes to: the current page's pixmap, drawn
// first when a whole redraw of it is owed; a pixmap of one pixel that no
// window shows when that owed redraw covers the drawing (tm_interp.h).
Drawable tm_darea_drawing_target();

// The EDIT page's window shows the cursor that cursor_ind_cur and
// cmd_executing call for (as tm_cursor_active last defined it there).
bool tm_cursor_shown_is_current();

// The HISTORY pane's and the command entry's hooks of the shell.
void tm_motif_history_pane(const char* text);
// The HISTORY lines still waiting go into the text.
void tm_motif_history_insert();
void tm_motif_command_entry(const char* text);

// Width 0, solid, butt caps, mitre joins.
void tm_set_thin_solid_line();
