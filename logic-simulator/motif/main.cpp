// The Motif program of the logic simulator: main, the root function,
// start-up (delay choice, the flat design), the end of the run, BYE and
// QUIT, its command table from the one list and the dispatcher.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include <Xm/Xm.h>

#include "command_table.h"
#include "front_end.h"
#include "lusp8.h"
#include "lusp_cmd.h"
#include "lusp_context.h"
#include "tm_interp.h"
#include "tm_motif.h"
#include "tm_shell.h"

char top_window_title[512] = " Logic Simulator Lusp  ";
char tm_button02_label[] = "RUN";
const char* tm_button02_tooltip =
    "RUN time...Exec new extra 'time' Logic Simulation of 1rst Circuit Loaded ...";
tm_string_record_t init_do_file = {};
FILE* dk_dbf = nullptr;
char dk_error_message[4096] = {};

void initialize();
void finalize();
void lusp_root(int argc, char** argv);

using namespace dkc;

// BYE (the state saved) and QUIT: the end flag, then the main loop ends.
void dk_bye_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  if (*nk != 1) return tm_interp_refuse_count("BYE", 1, *nk, kw);
  tm_iext.end_flag = true;
  dk_ext.save_to_do = true;
  tm_interp_show(" BYE ");
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
  motif_main_quit();
}

void dk_quit_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  if (*nk != 1) return tm_interp_refuse_count("QUIT", 1, *nk, kw);
  tm_iext.end_flag = true;
  dk_ext.save_to_do = false;
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
  motif_main_quit();
}

namespace {

// The Motif program's table: the list of both flavours with its own entries.
const tm_command_t dk_commands[] = {
    DK_COMMANDS(DK_COMMAND_ENTRY, DK_COMMAND_ENTRY, DK_COMMAND_ENTRY, DK_COMMAND_NONE)};

const tm_interp_program_t dk_program = [] {
  tm_interp_program_t p =
      dk_interp_program(dk_commands, static_cast<int>(sizeof dk_commands / sizeof dk_commands[0]));
  tm_motif_interp_hooks(&p);
  // The wait for the server is a flush only.
  p.sync = tm_motif_flush;
  p.after_command = dk_copy_page_in_view;
  p.exec_wait = dk_exec_wait;
  // An output line of a co-process longer than 198 characters runs in
  // pieces of 198.
  p.exec_long_line_pieces = true;
  // A received line goes to the debug log only; the journal gets what the
  // commands show.
  p.journal_lines = false;
  p.assign_traced = true;
  return p;
}();

// The run loop looks for Ctrl+S and Ctrl+B among the queued events: every
// window of the program takes key events, so that the keys reach the queue
// wherever the pointer stands while a run keeps the main loop waiting.
void select_interrupt_keys(Window w, int depth) {
  if (tm_vext.dpy == nullptr || w == 0 || depth > 64) return;
  XWindowAttributes a;
  if (XGetWindowAttributes(tm_vext.dpy, w, &a) != 0)
    XSelectInput(tm_vext.dpy, w, a.your_event_mask | KeyPressMask | KeyReleaseMask);
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  if (XQueryTree(tm_vext.dpy, w, &root, &parent, &kids, &n) == 0) return;
  for (unsigned int i = 0; i < n; ++i) select_interrupt_keys(kids[i], depth + 1);
  if (kids != nullptr) XFree(kids);
}

// The bindings, then the install root's key-binding file. The bindings are
// set whether or not the journal could be opened.
void dk_init_menu_action() {
  // The pointer and view defaults.
  tm_vext.obj_pos = {512, 290};
  tm_vext.base_point = tm_vext.obj_pos;
  dk_ext.pick_aperture = {10, 10};
  dk_ext.object_cur_origin = {512, 290};
  dk_set_default_bindings();
  tm_interp_run_init_key({.path = "$VELUMORA/lusp/init_key",
                          .debug_format = "!!! init_key  file  \"%.*s\" \n",
                          .held = nullptr,
                          .close_first = true,
                          .process = dk_process_command});
}

// How the logs are opened: a debug log that cannot be created ends the
// process with status 1, the second log with the fatal status 19.
const tm_interp_log_t log_open = {
    .root_name = "lusp_root", .create_word = "debugfile", .create_fatal = 0};
const tm_interp_log_t second_log_open = {
    .root_name = "lusp_root", .create_word = "debugfile", .create_fatal = 19};

}  // namespace

void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father) {
  tm_interp_process_command(loc_str_cmd, arg_father, var_father);
}

int main(int argc, char** argv) {
  // The display starts with the program name alone.
  tm_interp_main_begin(argc, argv, false);
  tm_interp_run_root("lusp", argc, argv, lusp_root);
  // Only a start-up that ended with errors comes back here: that is a
  // failure for whoever started the program.
  exit(1);
}

void lusp_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);
  tm_string_record_t pathname;
  tm_interp_root_directory(&pathname, status, "\n        !!! error no SHEET dir_name  \n");
  printf("%23sLOGIC SIMULATOR  from VELUMORA \n", "");
  tm_vext.debugfile =
      tm_interp_open_log(word(pathname) + "/debug_lusp", tm_vext.debugfile, log_open);
  dk_dbf = tm_interp_open_log("debug_lusp2", dk_dbf, second_log_open);

  initialize();

  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_context));
    tm_vext.base_point = tm_vext.obj_pos;
    dk_ext.list_or_trace = true;
    tm_interp_run_start_file(&init_do_file, dk_ext.nb_of_ext_arg, dk_ext.ext_arg, dk_ext.top_var,
                             dk_process_command);
    tm_vext.all_init_done = true;
    if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
    if (!tm_iext.end_flag) XtAppMainLoop(tm_vext.app);
  }
  finalize();
}

void initialize() {
  const char* banner = "######   LUSP   version 2.02  22 mar 2004   ###### ";
  printf("\n%12s%s\n%12sVELUMORA logic simulator\n\n", "", banner, "");
  tm_debug("\n%12s%s\n%12sVELUMORA logic simulator\n\n", "", banner, "");
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  tm_vext.num_warnings = 0;
  dk_ext.file_level_max = 0;
  dk_ext.file_level_cur = 0;
  tm_vext.file_id_edit = 0;
  tm_vext.file_id_context = 0;
  tm_string_record_t pathname;
  tm_get_arg(2, &pathname, status);
  tm_debug("# INITIALIZE : pathname : \"%.*s\"\n", pathname.len, pathname.char_);
  tm_check_string(&pathname);
  dk_ext.dir_path = pathname;
  tm_interp_empty_params(dk_ext.ext_arg);
  tm_interp_empty_params(dk_ext.top_var);
  dk_initparam_engine();
  tm_interp_register(&dk_program);

  tm_point16_t size = {0, 0};
  INTEGER32 nplanes = 0;
  STATUS_T st = {};
  tm_init("lusp", &size, &nplanes, &st);
  tm_interp_check_init(st, &st);
  // The run loop polls the display for Ctrl+S and Ctrl+B.
  dk_find_key_event = tm_find_event;
  tm_vext.display_on = true;
  dk_set_result_layout();
  dk_result_page_hook = dk_update_darea_edit;
  dk_context_page_hook = dk_update_darea_context;
  dk_context_picture_all_hook = dk_display_picture_all;
  if (tm_vext.top_window != nullptr && XtWindow(tm_vext.top_window) != 0)
    select_interrupt_keys(XtWindow(tm_vext.top_window), 0);
  // A journal that cannot open is reported and ends the program.
  tm_interp_open_journal(&pathname, {.mode = 'w',
                                     .mark = "!!",
                                     .flush_message = true,
                                     .debug_message = true,
                                     .fail_code = tm_code_file_data_invalid,
                                     .fail_status = &st});
  dk_init_menu_action();

  // The delay choice, then the flat design.
  tm_string_record_t delay;
  tm_get_arg(3, &delay, status);
  dk_take_delay_choice(delay, &st);
  dk_open_flat_design(pathname, status);
  tm_debug("# INITIALIZE : time_step : %g\n", static_cast<double>(fu_sext.time_step));
  // From here on a stop of the flat design module closes the toolkit's logs
  // and design files as well.
  fu_sext.tm_graphics_used = true;
  tm_iext.str_cmd.len = 0;
  tm_interp_show("# LUSP version 2.02");
  dk_init_object_ptr();

  tm_get_arg(4, &init_do_file, status);
  if (init_do_file.len > 0) {
    dk_ext.nb_of_ext_arg = tm_interp_file_args(6, dk_max_param, dk_ext.ext_arg, status);
  }
  tm_cursor_set_pattern(1, status);
  tm_debug("# INITIALIZE : done\n");
}

void finalize() {
  tm_debug("# FINALIZE\n");
  fu_release_design();
  STATUS_T st = {};
  // The sheets viewed on the CONTEXT page are closed; nothing is saved.
  if (dk_ext.view_sheet_done) {
    for (INTEGER16 level = 1; level <= dk_ext.file_level_max && level <= dk_max_file_level;
         ++level) {
      const tm_file_index_t slot = dk_level_file(level);
      if (slot < 1 || slot > tm_max_file_slots) continue;
      st.all = tm_operation_ok;
      tm_file_close(slot, false, &st);
    }
  }
  if (dk_ext.view_sheetaux_done && tm_vext.file_id_views >= 1 &&
      tm_vext.file_id_views <= tm_max_file_slots) {
    st.all = tm_operation_ok;
    tm_file_close(static_cast<tm_file_index_t>(tm_vext.file_id_views), false, &st);
  }
  st.all = tm_operation_ok;
  tm_terminate(&st);
  tm_interp_close_logs();
  tm_interp_check_log(dk_dbf, "debug_lusp2");
  tm_interp_check_log(fu_debf, "debug_fudfi");
  tm_interp_print_summary("LUSP", tm_vext.num_errors, tm_vext.num_warnings + tm_iext.num_warnings);
  fflush(stdout);
}
