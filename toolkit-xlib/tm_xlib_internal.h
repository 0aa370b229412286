// What the sources of the Xlib flavour share among themselves: the viewport
// of an id, the guards of the drawers and the graphics-context settings.
#pragma once

#include <X11/Xlib.h>

#include "tm_xlib_defs.h"
#include "tm_status.h"
#include "tm_draw_common.h"

namespace tm_xl {

// The record of viewport id 1..16 (no check).
inline tm_viewport_rec_t& vp(int vpid) {
  return tm_vext.viewport[vpid - 1];
}

// The drawable extent: last usable column and row.
inline INTEGER32 ext_x() {
  return tm_vext.bitmap_size.xmax;
}
inline INTEGER32 ext_y() {
  return tm_vext.bitmap_size.ymax;
}

// A window is open to draw into.
inline bool have_window() {
  return tm_vext.dpy != nullptr && tm_vext.win != 0;
}

// The viewport whose clip window the graphics context holds (its border
// included while the border is drawn); 0 when it holds none of them (the
// menus draw over the whole window).
extern char clipped_to;

// A drawing request may go to the window: it is open, and the viewport the
// drawing lands in (clipped_to) is drawn first when a whole redraw of it is
// owed; false also when that owed redraw covers the drawing (tm_interp.h).
bool may_draw();
// The drawable of a drawing request made without asking may_draw (the
// drawers both flavours share): the window, or a pixmap of one pixel that
// no one sees when an owed redraw covers the drawing.
Drawable drawable();

// Fatal 1 before the toolkit is initialised.
void need_init(STATUS_T* st);
// Fatal 8 when neither the toolkit is initialised nor a file open.
void need_init_or_file(STATUS_T* st);
// Fatal 24 unless vpid names a created viewport (1..16, at most
// viewport_id_max).
void need_vpid(int vpid, STATUS_T* st);
// Fatal 34 for a blocked viewport.
void need_unblocked(int vpid, STATUS_T* st);

// The X pixel of a colour index 0..7.
unsigned long pixel(int color);
void set_foreground(int color);
// Width 0, solid, butt caps, mitre joins.
void thin_solid();
// Width 0, butt caps, mitre joins, on-off dashes of a table entry for
// styles 1..4, solid for 0.
void set_dashes(const tm_dash_list_t* table, int style);

// Clears a window area without exposure events (nothing for an empty area).
void clear_area(int x, int y, int w, int h);
// One connected polyline in absolute window coordinates.
void draw_lines(const XPoint* pts, int n);

// Sets the clip list of the graphics context to one rectangle.
void set_clip(int x, int y, int w, int h);

// Scrolls the command line (istart_cmd, 1..140) so that the left edge of
// character `column` lies inside the command viewport, and redraws it when
// it moved. The pointer follows the typing cursor there; left past the
// viewport's edge, the keys that follow would land outside every viewport.
// A line that got shorter scrolls back so that its end is shown.
void keep_cmd_column_shown(INTEGER32 column);

// The program exits through exit paths that restore the server's key
// auto-repeat; tm_init installs them.
void install_exit_guards();

}  // namespace tm_xl
