// What the Motif program's files share among themselves: the CONTEXT page's
// pixmap and expose, the Result page's layout and redraw, and the hooks the
// interpreter calls around a command and while a co-process runs.
#pragma once

#include <X11/Intrinsic.h>

#include "lusp8.h"

// The expose of the CONTEXT page: its pixmap copied to the window, the sheet
// drawn first at the first expose that finds one.
void dk_expose_context(Widget area);
// The backing pixmap of the CONTEXT page (the auxiliary sheet has its own).
Pixmap* dk_context_pixmap();
// After each command: the page in view (EDIT or CONTEXT) shows its whole
// backing pixmap.
void dk_copy_page_in_view();

// The LIST and TRACE layouts from the Result page's size, and the page
// drawn again.
void dk_set_result_layout();
void dk_update_darea_edit();

// While a co-process prints nothing: true when Ctrl+S ends it.
bool dk_exec_wait();
