// Display hooks the Motif programs hand to the shared interpreter: the busy
// cursor, the Ctrl+A interrupt and the wait for the server.
#include "tm_motif_defs.h"
#include "tm_status.h"

void tm_motif_set_busy(bool on) {
  // The cursor shape follows cmd_executing; it is applied again only when the
  // flag changes, which shows the same and spares a round trip to the server.
  const bool changed = tm_vext.cmd_executing != on;
  tm_vext.cmd_executing = on;
  if (changed && tm_vext.init_done && tm_vext.dpy != nullptr) tm_cursor_active(status);
}

bool tm_motif_ctrl_a_waiting() {
  // What the server has already sent is read without a round trip; only then
  // is the queue searched (and the Ctrl+A press taken out of it).
  if (tm_vext.dpy == nullptr) return false;
  if (XEventsQueued(tm_vext.dpy, QueuedAfterFlush) == 0) return false;
  return tm_find_event(KeyPress, 'a', ControlMask);
}

void tm_motif_sync() {
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}
