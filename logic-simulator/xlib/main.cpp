// The logic simulator in its Xlib flavour: main, the root function, the
// start-up with the viewport layout, the closing, BYE and QUIT (which only
// ask for the end), its command table from the one list and the one
// dispatcher every command line goes through.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "command_table.h"
#include "dk_engine.h"
#include "tm_xl_app.h"
#include "lusp_context.h"
#include "front_end.h"

using namespace dkc;

tm_viewport_init_t viewport = {};
tm_string_record_t init_do_file = {};
FILE* dk_dbf = nullptr;

namespace {

STATUS_T st_ignored = {};
// The start-up ended without errors and the interactive part ran.
bool interactive_ran = false;

void flush_display() {
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
}

// The run asks by X event type (a key press is 2); the toolkit of this
// flavour counts its kinds from 0, so a press asked for as 2 was never found
// and Ctrl+S and Ctrl+B did nothing during a run.
bool find_key(INTEGER32 evtype, INTEGER32 keysym, INTEGER32 state) {
  if (tm_vext.dpy == nullptr) return false;
  INTEGER16 kind = 0;
  if (evtype == KeyPress)
    kind = tm_ev_key_press;
  else if (evtype == KeyRelease)
    kind = tm_ev_key_release;
  else
    return false;
  STATUS_T st = {};
  return tm_find_event(kind, keysym, state, &st);
}

// The Xlib flavour's table: the list of both flavours with its own entries.
const tm_command_t dk_commands[] = {
    DK_COMMANDS(DK_COMMAND_ENTRY, DK_COMMAND_ENTRY, DK_COMMAND_NONE, DK_COMMAND_ENTRY)};

const tm_interp_program_t dk_program = [] {
  tm_interp_program_t p =
      dk_interp_program(dk_commands, static_cast<int>(sizeof dk_commands / sizeof dk_commands[0]));
  p.set_busy = tm_xl_app_set_busy;
  p.interrupt_pending = tm_xl_app_ctrl_a_waiting;
  p.sync = tm_xl_app_flush;
  p.flush = tm_xl_app_flush;
  p.before_exec_line = nullptr;  // the pointer stays where it is
  // Ctrl+A ends the reading of a co-process; PAUSE waits for a key or a
  // button.
  p.exec_empty_line_ends = false;
  p.exec_wait = nullptr;
  p.exec_interrupt_ends = true;
  p.exec_long_line_pieces = true;  // a longer co-process line runs in pieces of 198
  p.exec_pause = tm_xl_app_exec_pause;
  // The debug log gets the lines, the journal what the commands show.
  p.journal_lines = false;
  p.xlib_inline_forms = true;
  p.assign_traced = true;
  // A shell that finds no such program: the command could not be started.
  p.exec_not_found_refused = true;
  tm_xl_interp_hooks(&p);
  return p;
}();

// How the logs are opened: a debug log that cannot be created ends the
// process with status 1, the second log with the fatal status 19.
const tm_interp_log_t debug_log_open = {
    .root_name = "lusp_root", .create_word = "debugfile", .create_fatal = 0};
const tm_interp_log_t second_log_open = {
    .root_name = "lusp_root", .create_word = "debugfile", .create_fatal = 19};

}  // namespace

// ---------------------------------------------------------------------------
// The viewports.

void dk_set_viewports() {
  const tm_viewport_init_rec_t table[4] = {
      {{400, 500, 99600, 74900}, {1, 0, 3, 0}},
      {{400, 95500, 73300, 99500}, {1, 0, 3, 0}},
      {{400, 75400, 73300, 95000}, {1, 0, 3, 0}},
      {{73700, 75400, 99600, 99500}, {1, 0, 3, 0}},
  };
  for (int i = 0; i < 4; ++i) viewport[i] = table[i];
}

// ---------------------------------------------------------------------------
// BYE and QUIT ask for the end; the loops return at their next check.

void dk_bye_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  if (*nk != 1) {
    tm_interp_echo("# BYE ", *nk, kw, 1);
    return tm_interp_show(nb_par_invalid);
  }
  dk_ext.save_to_do = true;
  tm_interp_show(" BYE ");
  tm_xl_app_end();
}

void dk_quit_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  if (*nk != 1) {
    tm_interp_echo("# QUIT ", *nk, kw, 1);
    return tm_interp_show(nb_par_invalid);
  }
  dk_ext.save_to_do = false;
  tm_debug(" DK_QUIT_CMD  : QUIT OK \n");
  tm_interp_show(" QUIT ");
  tm_xl_app_end();
}

// ---------------------------------------------------------------------------
// The dispatcher.

void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father) {
  // The handlers shared with the Motif program ask for the page shown: here
  // it is the viewport under the pointer (0 the result, 1 the context).
  const char vp = tm_vext.viewport_id;
  tm_vext.numpage = vp == tm_vext.viewport_context ? 1 : vp == tm_vext.viewport_edit ? 0 : 2;
  tm_interp_process_command(loc_str_cmd, arg_father, var_father);
}

// ---------------------------------------------------------------------------
// main, the root function, the start-up and the closing.

int main(int argc, char** argv) {
  tm_interp_main_begin(argc, argv, false);
  tm_interp_run_root("lusp", argc, argv, lusp_root);
  // A start-up that counted errors (the flat design records some) skipped
  // the interactive part: a failure for whoever started the program.
  exit(interactive_ran ? 0 : 1);
}

void lusp_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);
  tm_string_record_t pathname = {};
  STATUS_T st = {};
  tm_interp_root_directory(&pathname, &st, "\n        !!! error no SHEET dir_name  \n");
  tm_interp_print_date();
  printf("%23sLOGIC SIMULATOR  from VELUMORA \n", "");
  tm_vext.debugfile =
      tm_interp_open_log(word(pathname) + "/debug_lusp", tm_vext.debugfile, debug_log_open);
  dk_dbf = tm_interp_open_log("debug_lusp2", dk_dbf, second_log_open);

  initialize();
  tm_debug(" LUSP_ROOT : viewports edit %d cmd %d list %d context %d activ %d\n",
           tm_vext.viewport_edit, tm_vext.viewport_cmd, tm_vext.viewport_list,
           tm_vext.viewport_context, tm_vext.viewport_activ);
  tm_debug(" LUSP_ROOT : init_do_file : \"%.*s\"\n", init_do_file.len, init_do_file.char_);

  if (tm_vext.num_errors == 0) {
    interactive_ran = true;
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_context));
    tm_vext.base_point = tm_vext.obj_pos;
    dk_ext.list_or_trace = true;
    dk_update_viewport_edit();
    dk_ext.prev_viewport_id = 1;
    st.all = tm_operation_ok;
    tm_draw_new_viewport_border(tm_vext.viewport_edit, 3, 6, &st);
    tm_interp_run_start_file(&init_do_file, dk_ext.nb_of_ext_arg, dk_ext.ext_arg, dk_ext.top_var,
                             dk_process_command);
    tm_vext.all_init_done = true;
    flush_display();
    if (!tm_iext.end_flag) {
      bool top = true;
      dk_process_events(&top, dk_ext.ext_arg, dk_ext.top_var);
    }
  }
  finalize();
}

void initialize() {
  const char* banner = "######   LUSP   version 2.02  22 mar 2004   ###### ";
  const char* second = "Xlib logic simulator of VELUMORA";
  printf("\n%12c%50s\n", ' ', banner);
  printf("%12c%38s\n\n", ' ', second);
  tm_debug("\n%12c%50s\n", ' ', banner);
  tm_debug("%12c%38s\n\n", ' ', second);
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  tm_vext.num_warnings = 0;
  dk_ext.file_level_max = 0;
  dk_ext.file_level_cur = 0;
  tm_vext.file_id_edit = 0;
  tm_vext.file_id_context = 0;
  tm_string_record_t pathname = {};
  STATUS_T st = {};
  tm_get_arg(2, &pathname, &st);
  tm_check_string(&pathname);
  dk_ext.dir_path = pathname;

  dk_set_viewports();
  tm_interp_empty_params(dk_ext.ext_arg);
  tm_interp_empty_params(dk_ext.top_var);
  dk_initparam_engine();
  tm_interp_register(&dk_program);

  // The window: "lusp", three blanks and the sheet path.
  std::string name = "lusp   " + word(pathname);
  tm_point16_t size = {0, 0};
  INTEGER32 nplanes = 0;
  st.all = tm_operation_ok;
  tm_init(4, viewport, name.c_str(), &size, &nplanes, &st);
  tm_interp_check_init(st, &st_ignored);
  dk_register_front_end();
  dk_find_key_event = find_key;
  // The shared handlers draw the pages again through these.
  dk_result_page_hook = dk_update_viewport_edit;
  dk_context_page_hook = dk_update_viewport_context;
  // CHEck SHEet checks the context sheet whatever viewport the pointer is in.
  dk_check_sheet_any_page = true;
  tm_vext.nb_list_line_max = 500;
  tm_vext.nb_line_in_listviewp = 7;

  tm_interp_open_journal(&pathname, {.mode = 'w',
                                     .mark = "!!",
                                     .flush_message = true,
                                     .debug_message = true,
                                     .fail_code = 19,
                                     .fail_status = &st_ignored});
  dk_init_menu_action();
  tm_debug(" INITIALIZE : menus and bindings done\n");

  // The delay choice, then the flat design.
  tm_string_record_t delay = {};
  tm_get_arg(3, &delay, &st);
  dk_take_delay_choice(delay, &st_ignored);
  dk_open_flat_design(pathname, &st);
  tm_debug(" INITIALIZE : time steps : %g %g\n", static_cast<double>(fu_sext.time_step),
           static_cast<double>(fu_sext.time_step));
  fu_sext.tm_graphics_used = true;

  memset(tm_iext.str_cmd.char_, ' ', sizeof tm_iext.str_cmd.char_ - 1);
  tm_iext.str_cmd.len = 0;
  tm_display_cmd(&tm_iext.str_cmd);
  tm_interp_show("# LUSP version 2.02");
  dk_init_object_ptr();

  tm_get_arg(4, &init_do_file, &st);
  if (init_do_file.len > 0) {
    STATUS_T sa = {};
    dk_ext.nb_of_ext_arg = tm_interp_file_args(6, dk_max_param, dk_ext.ext_arg, &sa);
  }
  st.all = tm_operation_ok;
  tm_cursor_set_pattern(1, &st);
  tm_debug(" INITIALIZE : done\n");
}

void finalize() {
  tm_debug(" FINALIZE\n");
  fu_release_design();
  STATUS_T st = {};
  tm_terminate(&st);
  tm_interp_close_logs();
  tm_interp_check_log(dk_dbf, "debug_lusp2");
  tm_interp_check_log(fu_debf, "debug_fudfi");
  tm_interp_print_summary("LUSP", tm_vext.num_errors, tm_vext.num_warnings + tm_iext.num_warnings);
  fflush(stdout);
}
