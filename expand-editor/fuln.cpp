// The expand editor fuln (Motif flavour): main, the root function, start-up
// and end of the run, the interpreter's command table and the front-end
// hooks the shell builds the window from. The expansion itself (settings,
// RUN, CHEck SHEet) lives in fu_expand.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/keysym.h>
#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_interp.h"
#include "tm_mod0.h"
#include "tm_motif.h"
#include "tm_picture.h"
#include "tm_shell.h"

tm_string_record_t init_do_file = {};
int argc_ofmain = 0;
char** argv_ofmain = nullptr;

void initialize();
void finalize();
void fuln_root(int argc, char** argv);
int first_time_display_edit = 1;
int first_time_display_context = 1;

namespace {

void end_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword, bool bye) {
  // A line with extra words is refused before any state changes, so the session goes on.
  if (*nkeyword != 1) {
    tm_interp_refuse_count(bye ? "BYE" : "QUIT", 1, *nkeyword, keyword);
    return;
  }
  tm_iext.end_flag = true;
  fu_pext.save_to_do = bye;
  tm_interp_show(bye ? " BYE " : " QUIT ");
  // Commands can also run without a display, hence the test; XSync waits until the server has
  // handled the requests sent so far.
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  // BYE and QUIT end without the simulator's quit request (only the tool
  // bar's Quit button sends it).
  motif_main_quit();
}
}  // namespace

void fu_bye_cmd(INTEGER16* n, tm_string_record_t* k) {
  end_cmd(n, k, true);
}
void fu_quit_cmd(INTEGER16* n, tm_string_record_t* k) {
  end_cmd(n, k, false);
}

namespace {

void cursor_to_base_point() {
  tm_vext.obj_pos = tm_vext.base_point;
}

// The initialiser is not a constant, so fu_interp_program runs during static initialisation and
// must not rely on objects that other source files build at that stage. The record has static
// storage because its address is handed to the interpreter.
const tm_interp_program_t fu_program = [] {
  tm_interp_program_t p = fu_interp_program();
  p.set_busy = tm_motif_set_busy;
  p.interrupt_pending = tm_motif_ctrl_a_waiting;
  p.sync = tm_motif_sync;
  p.flush = tm_motif_flush;
  p.before_exec_line = cursor_to_base_point;
  return p;
}();

}  // namespace

// ---------------------------------------------------------------------------
// Program entry and session.

int main(int argc, char** argv) {
  tm_vext.debugfile = nullptr;
  tm_vext.cursessfile = nullptr;
  argc_ofmain = argc;
  argv_ofmain = argv;
  tm_interp_print_args(argc, argv, false);
  tm_vext.argc_main = argc;
  tm_vext.argv_main = argv;
  tm_interp_check_directory(argc > 1 ? argv[1] : "", true);
  fuln_root(argc, argv);
  // Besides ending the process, exit flushes and closes streams that are still open, such as the
  // journal, which finalize flushes without closing.
  exit(0);
}

void fuln_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);
  fu_num_warnings = 0;
  tm_string_record_t pathname;
  tm_interp_root_directory(&pathname, status, "\n        !!! error no SHEET dir_name  \n\n", 0);
  const tm_interp_date_t date = tm_interp_print_date();
  printf("%23sexpand editor  from VELUMORA \n", "");

  const std::string debug_path = fu_text(pathname) + "/debug_fuln";
  tm_vext.debugfile = tm_interp_open_log(debug_path, nullptr,
                                         {.root_name = "fuln_root",
                                          .create_word = "debugfile_name",
                                          .create_exit = 0,
                                          .create_fatal = 0,
                                          .stream_message = false,
                                          .stream_exit = 0});
  tm_debug(" fuln_root : strfile_name   : \"%s\" \n", debug_path.c_str());
  tm_debug("# fuln_root : debugfile_name : \"%.*s\"\n", static_cast<int>(debug_path.size()),
           debug_path.c_str());
  tm_debug("\n# INITIALIZE : date : %d-%d-%d**%d-%d\n\n", date.day, date.month, date.year,
           date.hour, date.minute);

  initialize();
  tm_debug("# main : END ofINITIALIZE \n");
  tm_debug("# MAIN : num_errors : %d\n", tm_vext.num_errors);

  // An unusable top sheet or a failed toolkit start shows up here as a non-zero count. The session
  // is then skipped, but finalize still runs and releases what was opened.
  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
    tm_iext.str_cmd.len = 0;
    tm_iext.str_cmd.char_[0] = '\0';
    tm_interp_show("# FULN  version 2.02  OpenMotif");
    // The cursor was put at the origin by initialize, so the base point starts there too.
    tm_vext.base_point = tm_vext.obj_pos;
    tm_debug("# main : init_do_file.len :%d\n", init_do_file.len);
    tm_debug("# main : init_do_file :\"%.*s\"\n", init_do_file.len, init_do_file.char_);
    if (init_do_file.len > 0) {
      tm_debug("# main : before TM_PROCESS_COMMAND \n");
      tm_interp_run_start_file(&init_do_file, fu_pext.nb_of_ext_arg, fu_pext.ext_arg,
                               fu_pext.top_var, fu_process_command);
      tm_debug("# main : after TM_PROCESS_COMMAND \n");
    }
    tm_debug("# main : step 5 \n");
    // Set after the start file, so its commands still run as part of the start-up.
    tm_vext.all_init_done = true;
    // A BYE or QUIT in the start file has already set the flag, and the main loop is then not
    // entered.
    if (!tm_iext.end_flag) {
      XSync(tm_vext.dpy, False);
      xdelayms(100);
      XtAppMainLoop(tm_vext.app);
    }
  }
  finalize();
}

void initialize() {
  const char* banner = "######    FULN  version 2.02  22 mar 2004    ######";
  printf("\n%12s%s\n", "", banner);
  printf("%12s%s\n\n", "", "######    expand editor, OpenMotif           ######");
  tm_debug("\n%12s%s\n", "", banner);
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  fu_pext.file_level_max = fu_pext.file_level_cur = 0;
  tm_string_record_t pathname;
  // The numbering counts the program name as 1. For "fuln adder start.do 5" number 2 is the sheet
  // directory adder, 3 the start file start.do, and its arguments are read from 4 on.
  tm_get_arg(2, &pathname, status);
  tm_debug("# INITIALIZE pathname : \"%.*s\"\n", pathname.len, pathname.char_);
  tm_interp_empty_params(fu_pext.ext_arg);
  tm_interp_empty_params(fu_pext.top_var);
  // Registration comes before the key file and the start file, whose lines need the interpreter's
  // program record.
  tm_interp_register(&fu_program);
  tm_register_procedure("fu_new_spice_analysis", fu_new_spice_analysis_proc);
  initparam_before();

  tm_point16_t size = {0, 0};
  INTEGER32 nplanes = 0;
  STATUS_T st = {};
  char name[256];
  snprintf(name, sizeof name, "fuln  %.*s", pathname.len, pathname.char_);
  tm_init(name, &size, &nplanes, &st);
  if (st.all != tm_operation_ok) {
    ++tm_vext.num_errors;
    tm_debug("!!!  INIT TM package impossible \n");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  tm_debug(" Init of TM package : bitmap_size : %d  %d   nplane : %d\n", size.x, size.y, nplanes);

  tm_check_string(&pathname);
  tm_interp_open_journal(&pathname, {.mode = 'w',
                                     .mark = "!!!",
                                     .flush_message = false,
                                     .debug_message = true,
                                     .fail_code = tm_code_file_data_invalid,
                                     .fail_status = status});
  XSync(tm_vext.dpy, False);
  xdelayms(50);
  fu_init_menu_action();
  tm_debug("# INITIALIZE :  FU_INIT_MENU_ACTION    done \n");

  fu_open_session_files(pathname);

  tm_get_arg(3, &init_do_file, status);
  // Without a start file the argument table stays as emptied above.
  if (init_do_file.len > 0) {
    fu_pext.nb_of_ext_arg = tm_interp_file_args(4, 30, fu_pext.ext_arg, status);
  }
  tm_vext.file_id_act = tm_vext.file_id_views = 0;
  INTEGER16 primary = 0;
  INTEGER16 id_max = 0;
  const tm_file_index_t slot = fu_open_top_sheet(pathname, &primary, &id_max);
  tm_debug(" tm_vext.file_id_edit     : %d\n", tm_vext.file_id_edit);
  tm_debug(" primary segment  : %d\n", primary);
  tm_debug("# INITIALIZE  : object_id_max : %d\n", id_max);
  // Returns with the remaining set-up undone; the error counted by the check keeps fuln_root from
  // starting the session.
  if (!fu_top_sheet_usable(pathname, primary, id_max)) return;
  fu_post_init_file_Index_cmd(slot);
  tm_vext.obj_pos = {0, 0};
  tm_inq_snap_state(slot, &tm_iext.snap_state, status);
  tm_cursor_set_pattern(1, status);
  snprintf(fu_cur_dir, sizeof fu_cur_dir, ".");
  snprintf(fu_cur_sheet_name, sizeof fu_cur_sheet_name, "NewSh");
  const char* dir = tm_slot_dirname(slot);
  // Without a directory name the window keeps the title it has.
  if (dir != nullptr && dir[0] != '\0') {
    char title[1024];
    snprintf(title, sizeof title, "%s%s", top_window_title, dir);
    XtVaSetValues(tm_vext.top_window, XmNtitle, title, nullptr);
    XSync(tm_vext.dpy, False);
  }
  fu_sext.tm_graphics_used = true;
  tm_vext.vertex_list_to_do = true;
  tm_init_vertex_segment_list(slot, status);
  fu_sext.time_step = 0.1f;
  tm_debug("!!! ( INITIALIZE ) END \n");
}

void fu_init_menu_action() {
  fu_init_start_values();
  // The defaults come before the key file, so that a binding in the file replaces the default one.
  fu_init_default_bindings();
  fu_run_init_key();
  tm_debug(" FU_INIT_MENU_ACTION  : END \n");
}

void finalize() {
  tm_debug("\n# FINALIZE : start \n");
  // Zero is a valid descriptor, so just negative values mean that no file is open.
  if (fu_sext.designfile >= 0) close(fu_sext.designfile);
  fu_sext.designfile = -1;
  // Every slot the session opened is closed once, none saved: the levels of
  // the hierarchy, the viewed sheet and the activated symbol.
  std::set<INTEGER32> slots;
  // Runs to the highest level reached, not the current one, so sheets left by going up are
  // included. The set drops duplicates: levels in slots 3 and 5 with a viewed sheet in slot 5 give
  // two closes, not three.
  for (int level = 1; level <= fu_pext.file_level_max && level <= fu_max_levels; ++level)
    slots.insert(fu_pext.arrayof_file[level - 1].file_index);
  if (fu_pext.view_sheet_done) slots.insert(tm_vext.file_id_views);
  if (fu_pext.act_symb_done) slots.insert(tm_vext.file_id_act);
  STATUS_T st = {};
  for (const INTEGER32 slot : slots) {
    // Skips numbers that name no slot, such as the 0 that initialize gives the viewed and
    // activated ids.
    if (!fu_slot_ok(slot)) continue;
    // Reset on each pass, so a failed close does not carry its status into the next call.
    st.all = tm_operation_ok;
    tm_file_close(static_cast<tm_file_index_t>(slot), false, &st);
  }
  tm_debug("# FINALIZE : files closed \n");
  st.all = tm_operation_ok;
  tm_terminate(&st);
  if (tm_vext.debugfile != nullptr) {
    fflush(tm_vext.debugfile);
    fclose(tm_vext.debugfile);
    // Clearing the pointer marks the log as closed for code that tests it before flushing.
    tm_vext.debugfile = nullptr;
  }
  if (tm_vext.cursessfile != nullptr) fflush(tm_vext.cursessfile);
  if (fu_debf != nullptr) fflush(fu_debf);
  // Warnings are kept in two counters, the interpreter's and the expansion's, and the summary
  // shows their sum.
  tm_interp_print_summary("FULN", tm_vext.num_errors, tm_iext.num_warnings + fu_num_warnings);
  fflush(stdout);
}
