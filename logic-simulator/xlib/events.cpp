// The event loop of the Xlib logic simulator is the shared loop of the Xlib
// programs (tm_xlib_app) with this program's hooks: its dispatcher, BYE and
// QUIT for Control+C and Control+D, the redraw of the result and context
// viewports, the rubber band, the first menu level and the dialog scripts
// of the Prior and Next keys.
#include "tm_xl_app.h"
#include "front_end.h"

namespace {

void bye() {
  tm_array_keyword_t kw = {};
  tm_copy_const("BYE", &kw[0]);
  INTEGER16 n = 1;
  dk_bye_cmd(&n, kw);
}

void quit() {
  tm_array_keyword_t kw = {};
  tm_copy_const("QUIT", &kw[0]);
  INTEGER16 n = 1;
  dk_quit_cmd(&n, kw);
}

// An exposure: the result page with its geometry from the new character
// cell, and the context sheet fitted to the viewport when one is shown.
void redraw() {
  dk_expose_viewport_edit();
  if (tm_vext.file_id_context >= 1 && tm_vext.file_id_context <= 32) dk_expose_viewport_context();
}

void moved_in_drawing() {
  if (dk_ext.mark_rect_done) tm_rectangle_action();
}

const tm_xl_app_t dk_app = [] {
  tm_xl_app_t a = {};
  a.trace_name = "DK_PROCESS_EVENTS";
  a.exec_trace_name = "dk_exec_cmd";
  a.process_command = dk_process_command;
  a.bye = bye;
  a.quit = quit;
  a.expand = dk_expand_cmd;
  a.redraw = redraw;
  a.motion = nullptr;
  a.moved_in_drawing = moved_in_drawing;
  a.escape = nullptr;
  a.display_menu_1 = dk_display_menu_1;
  a.prior_command = "luspMenuDB";
  a.next_command = "luspKeysDB";
  a.install_folder = "lusp";
  a.prev_viewport_id = &dk_ext.prev_viewport_id;
  a.start_trace = 1;  // the loop's start line gives its top-level flag
  a.typed_key_trace = nullptr;
  a.trace_other_events = true;
  return a;
}();

}  // namespace

void dk_register_front_end() {
  tm_xl_app_register(&dk_app);
}

void dk_process_events(bool* top_process, tm_string_record_t* arg_father,
                       tm_string_record_t* var_father) {
  tm_xl_app_process_events(top_process, arg_father, var_father);
}

bool dk_readln_cmd(INTEGER16* nk, tm_string_record_t* kw, tm_string_record_t* var_father) {
  return tm_xl_app_readln_cmd(nk, kw, var_father);
}

void dk_exec_cmd(char* command) {
  tm_interp_exec_cmd(command);
}
