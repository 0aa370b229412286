// Display hooks the Motif programs hand to the shared interpreter: the busy
// cursor, the Ctrl+A interrupt, the flush at the end of a line, the wait
// for the server and the drawing state of a page (a page is its backing
// pixmap); and the routine that sets them all in a program's description.
//
// The output of the lines of a command file or a co-process goes to the
// server in one stream: the busy cursor is shown when a command starts and
// the cursor is shown again once the line from the user has ended or the
// program waits (what a line in between would show for a few microseconds
// never reaches the screen anyway).
#include "tm_interp.h"
#include "tm_motif_internal.h"
#include "tm_status.h"

namespace {

// Co-process lines act at the base point.
void exec_at_base_point() {
  tm_vext.obj_pos = tm_vext.base_point;
}

bool can_show() {
  return tm_vext.init_done && tm_vext.dpy != nullptr;
}

// The cursor that cmd_executing calls for, unless the page shows it already.
void show_due_cursor() {
  if (can_show() && !tm_cursor_shown_is_current()) tm_cursor_active(status);
}

// The page being drawn is the current page's backing pixmap.
void keep_drawing(tm_drawing_state_t* state) {
  state->numpage = tm_vext.numpage;
  state->area = tm_vext.curdrawarea;
  state->pixmap = tm_vext.curdrareapixmap;
  state->page =
      tm_vext.curdrareapixmap != nullptr ? static_cast<long>(*tm_vext.curdrareapixmap) : 0;
  state->display_on = tm_vext.display_on;
  state->cur_file = tm_vext.cur_file;
  state->base_point = tm_vext.base_point;
  tm_keep_gc(state);
}

void restore_drawing(const tm_drawing_state_t& state) {
  tm_vext.numpage = state.numpage;
  tm_vext.curdrawarea = state.area;
  tm_vext.curdrareapixmap = state.pixmap;
  tm_vext.display_on = state.display_on;
  tm_vext.cur_file = state.cur_file;
  tm_vext.base_point = state.base_point;
  tm_restore_gc(state);
}

void wait_drawn() {
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

}  // namespace

void tm_motif_set_busy(bool on) {
  tm_vext.cmd_executing = on;
  if (on) show_due_cursor();
}

bool tm_motif_ctrl_a_waiting() {
  // The queue and what the server has already sent are searched without a
  // round trip (the press is taken out of the queue).
  return tm_take_key_event(KeyPress, 'a', ControlMask);
}

void tm_motif_flush() {
  tm_motif_history_insert();
  show_due_cursor();
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
}

void tm_motif_sync() {
  tm_motif_history_insert();
  show_due_cursor();
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

void tm_motif_interp_hooks(tm_interp_program_t* program) {
  program->set_busy = tm_motif_set_busy;
  program->interrupt_pending = tm_motif_ctrl_a_waiting;
  program->sync = tm_motif_sync;
  program->flush = tm_motif_flush;
  program->before_exec_line = exec_at_base_point;
  program->keep_drawing = keep_drawing;
  program->restore_drawing = restore_drawing;
  program->wait_drawn = wait_drawn;
}
