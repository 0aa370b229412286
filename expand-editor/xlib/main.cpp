// The expand editor fuln, Xlib flavour: main, the root function with the
// start-up and the closing, the viewport layout, the interpreter's
// registration with this flavour's hooks, and BYE and QUIT, which only set
// the end flag here.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "fu_expand_util.h"
#include "front_end.h"

tm_string_record_t init_do_file = {};
fu_xl_state_t fu_xl;

namespace {

// The four viewports: edit, command line, message list, context.
tm_viewport_init_t viewport = {};

const tm_interp_program_t fu_xl_program = [] {
  tm_interp_program_t p = fu_interp_program();
  p.set_busy = tm_xl_app_set_busy;
  p.interrupt_pending = tm_xl_app_ctrl_a_waiting;
  p.sync = tm_xl_app_sync;
  p.flush = tm_xl_app_flush;
  // The handlers draw into the viewports themselves, a co-process line leaves
  // the pointer where it is, and the output is read until it ends.
  p.end_flag_stops = false;        // BYE and QUIT only end the event loops; the lines go on
  p.xlib_inline_forms = true;      // a wrong count of SYSTem is also an unknown command
  p.assign_refusal_traced = true;  // of ASSIgn's lines, a second word that is no reference
  // A co-process's lines all run as commands (PAUSE and CONTIN included); a
  // shell that finds no such program: the command could not be started.
  p.exec_pause_lines = false;
  p.exec_not_found_refused = true;
  tm_xl_interp_hooks(&p);
  return p;
}();

// ---- The event loop's hooks ----

void bye() {
  tm_string_record_t word[tm_interp_max_words] = {};
  tm_copy_const("BYE", &word[0]);
  INTEGER16 n = 1;
  fu_bye_cmd(&n, word);
}

void quit() {
  tm_string_record_t word[tm_interp_max_words] = {};
  tm_copy_const("QUIT", &word[0]);
  INTEGER16 n = 1;
  fu_quit_cmd(&n, word);
}

// The sheet viewports after an expose, once a sheet is open.
void redraw() {
  tm_debug(" FU_PROCESS_EVENTS : expose \n");
  if (tm_vext.file_id_edit <= 0) return;
  fu_expose_viewport_edit();
  fu_expose_viewport_context();
}

// The handlers' current page follows the sheet viewport under the pointer.
void motion() {
  if (tm_vext.viewport_id == tm_vext.viewport_edit) tm_vext.numpage = 0;
  if (tm_vext.viewport_id == tm_vext.viewport_context) tm_vext.numpage = 1;
}

// The rubber band of a marked rectangle corner.
void moved_in_drawing() {
  if (fu_pext.mark_rect_done) tm_rectangle_action();
}

const tm_xl_app_t fu_xl_app = {
    "FU_PROCESS_EVENTS",
    "fu_exec_cmd",
    fu_process_command,
    bye,
    quit,
    fu_expand_cmd,
    redraw,
    motion,
    moved_in_drawing,
    nullptr,  // Escape only empties the command line
    fu_display_menu_1,
    "fulnMenuDB",
    "fulnKeysDB",
    "fuln",
    &fu_xl.prev_viewport_id,
    2,                  // the loop's start line, without its top-level flag
    "FU_ASCII_ACTION",  // a debug line for each key typed
    false,              // other X events write nothing
};

// The pop-up menu commands and READln of this flavour.
const fu_loop_commands_t loop_commands = {
    fu_define_menu_cmd, fu_status_menu_cmd, tm_xl_app_pmenu_cmd,  tm_xl_app_rmenu_cmd,
    tm_xl_app_dm1_cmd,  tm_xl_app_xim_cmd,  tm_xl_app_readln_cmd,
};

void open_debug_log(const tm_string_record_t& pathname) {
  if (pathname.len > tm_string_max_len - 11) tm_set_status(tm_xl_code_invalid_string, status);
  fu_open_debug_log(pathname);
}

// The start-up up to the opened top sheet: the shared steps (session.cpp)
// around this flavour's viewports, window, event-loop hooks and the wait for
// the first exposure. It ends early when the directory holds no sheet.
void start_up(const tm_string_record_t& path) {
  const char* banner = "######    FULN  version 2.02  22 mar 2004    ######";
  const char* second = "######    expand editor, Xlib     ######";
  printf("\n%12c%50s\n", ' ', banner);
  printf("%12c%38s\n\n", ' ', second);
  tm_debug("\n%12c%50s\n", ' ', banner);
  tm_debug("%12c%38s\n\n", ' ', second);
  tm_string_record_t pathname = path;

  set_viewports();
  fu_loop_commands = &loop_commands;
  fu_start_session(&fu_xl_program);

  char name[256];
  snprintf(name, sizeof name, "fuln   %.*s", pathname.len, pathname.char_);
  tm_point16_t size{0, 0};
  INTEGER32 nplanes = 0;
  STATUS_T st{};
  tm_init(4, viewport, name, &size, &nplanes, &st);
  tm_interp_check_init(st, status);
  tm_debug(" Init of TM package : bitmap_size : %d  %d   nplane : %d\n", size.x, size.y, nplanes);
  tm_vext.nb_list_line_max = 500;
  tm_vext.nb_line_in_listviewp = 7;
  tm_xl_app_register(&fu_xl_app);

  fu_open_journal(&pathname);
  fu_init_menu_action();
  // What is drawn before the window is first exposed would be lost: the
  // sheet is drawn once the window shows.
  tm_xl_app_wait_first_expose();

  INTEGER16 primary = 0;
  INTEGER16 id_max = 0;
  const tm_file_index_t slot = fu_open_session(pathname, &init_do_file, &primary, &id_max);
  fu_pext.disp_pic_area = false;
  fu_pext.pt_pic_area1 = fu_pext.pt_pic_area2 = {0, 0};
  if (!fu_top_sheet_usable(pathname, primary, id_max)) return;
  tm_cursor_set_pattern(1, status);
  fu_ready_top_sheet(slot);
}

void first_drawing() {
  const tm_file_index_t slot = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  for (const char v : {tm_vext.viewport_edit, tm_vext.viewport_context}) {
    fu_display_picture_all(v, slot);
    tm_viewport_select(v, status);
    tm_display_cross(v, tm_vext.base_point, status);
  }
  tm_viewport_pt_real_to_pixel(tm_vext.viewport_edit, tm_vext.base_point, &tm_vext.pixel_pos,
                               status);
  // The exposure highlighted the command line: one viewport is highlighted.
  if (fu_xl.prev_viewport_id >= 1 && fu_xl.prev_viewport_id != tm_vext.viewport_edit)
    tm_draw_new_viewport_border(fu_xl.prev_viewport_id, 1, 3, status);
  fu_xl.prev_viewport_id = 1;
  tm_draw_new_viewport_border(tm_vext.viewport_edit, 3, 6, status);
  // The window shows the sheet: what the start-up logged is there to read.
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
}

void closing() {
  fu_close_session(
      {.head = "\n# FULN : closing \n", .files_closed = nullptr, .symbol_in_views_slot = true});
}

}  // namespace

// BYE and QUIT only end the event loops here (tm_xl_app_end sets the end
// flag).
void fu_bye_cmd(INTEGER16* n, tm_string_record_t* k) {
  fu_end_cmd(n, k, true, tm_xl_app_end);
}
void fu_quit_cmd(INTEGER16* n, tm_string_record_t* k) {
  fu_end_cmd(n, k, false, tm_xl_app_end);
}

// This flavour has no message box: the message goes to the message list.
void fu_set_quick_message() {
  const char* p = fu_error_message;
  while (*p != '\0') {
    const char* e = strchr(p, '\n');
    const size_t n = e != nullptr ? static_cast<size_t>(e - p) : strlen(p);
    tm_string_record_t line{};
    const size_t k = n < static_cast<size_t>(tm_string_max_len) ? n : tm_string_max_len;
    memcpy(line.char_, p, k);
    line.len = static_cast<INTEGER32>(k);
    tm_display_list(&line);
    p += n;
    if (*p == '\n') ++p;
  }
}

// A failed fork of the SPICE launch: the process ends (this flavour's
// co-processes are not killed with it).
void syserr(const char* text) {
  perror(text);
  exit(1);
}

void set_viewports() {
  static const tm_boundsreal_t bounds[4] = {{400, 500, 99600, 74900},
                                            {400, 95500, 73300, 99500},
                                            {400, 75400, 73300, 95000},
                                            {73700, 75400, 99600, 99500}};
  for (int i = 0; i < 4; ++i) viewport[i] = {bounds[i], {1, 0, 3, 0}};
}

void fuln_root(int argc, char** argv) {
  // Start-up failures before the debug log or the window exist end the
  // process with status 1.
  tm_string_record_t pathname;
  const tm_interp_date_t date =
      fu_root_start(argc, argv, &pathname, "\n        !!! error no SHEET dir_name  \n");
  open_debug_log(pathname);
  tm_debug("\n# INITIALIZE : date : %d-%d-%d**%d-%d\n\n", date.day, date.month, date.year,
           date.hour, date.minute);

  start_up(pathname);
  tm_debug("# fuln_root : viewports : edit %d cmd %d list %d context %d activ %d\n",
           tm_vext.viewport_edit, tm_vext.viewport_cmd, tm_vext.viewport_list,
           tm_vext.viewport_context, tm_vext.viewport_activ);
  tm_debug("# fuln_root : num_errors : %d\n", tm_vext.num_errors);
  if (tm_vext.num_errors == 0) {
    fu_start_undo_log();
    memset(tm_iext.str_cmd.char_, ' ', 200);
    tm_iext.str_cmd.len = 0;
    tm_iext.str_cmd.char_[0] = '\0';
    tm_string_record_t shown = tm_iext.str_cmd;
    tm_display_cmd(&shown);
    tm_interp_show("######    FULN  expand editor  ######");
    tm_interp_show("# FULN  version 2.02  Xlib");
    tm_vext.base_point = tm_vext.obj_pos;
    first_drawing();
    tm_interp_run_start_file(&init_do_file, fu_pext.nb_of_ext_arg, fu_pext.ext_arg, fu_pext.top_var,
                             fu_process_command);
    tm_vext.all_init_done = true;
    if (!tm_iext.end_flag) {
      bool top = true;
      tm_xl_app_process_events(&top, fu_pext.ext_arg, fu_pext.top_var);
    }
  }
  closing();
}

int main(int argc, char** argv) {
  tm_interp_main_begin(argc, argv, true);
  tm_interp_run_root("fuln", argc, argv, fuln_root);
  // A start-up that ended before the session began (an error counted while
  // starting) is a failure for whoever started the program.
  exit(tm_vext.all_init_done ? 0 : 1);
}
