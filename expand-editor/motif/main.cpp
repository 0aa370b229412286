// The expand editor fuln, Motif flavour: main, the root function, start-up
// and end of the run, the interpreter's registration with this flavour's
// hooks (the page made visible after each command among them), and BYE and
// QUIT, which quit the main loop at once. The window the shell builds is
// window.cpp's, the drawing pages pages.cpp's.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// The end of the run after BYE or QUIT: the main loop quits at once,
// without the simulator's quit request (only the tool bar's Quit button
// sends it).
void end_run() {
  tm_iext.end_flag = true;
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  motif_main_quit();
}
}  // namespace

void fu_bye_cmd(INTEGER16* n, tm_string_record_t* k) {
  fu_end_cmd(n, k, true, end_run);
}
void fu_quit_cmd(INTEGER16* n, tm_string_record_t* k) {
  fu_end_cmd(n, k, false, end_run);
}

namespace {

const tm_interp_program_t fu_program = [] {
  tm_interp_program_t p = fu_interp_program();
  tm_motif_interp_hooks(&p);
  // After each command the window of the page in view shows what the
  // command drew into the page's pixmap.
  p.after_command = tm_darea_copy_page_in_view;
  return p;
}();

}  // namespace

// ---------------------------------------------------------------------------
// Program entry and session.

int main(int argc, char** argv) {
  argc_ofmain = argc;
  argv_ofmain = argv;
  tm_interp_main_begin(argc, argv, true);
  tm_interp_run_root("fuln", argc, argv, fuln_root);
  // Only a start-up that ended before the session began (an error counted
  // while starting) comes back here: a failure for whoever started it.
  exit(tm_vext.all_init_done ? 0 : 1);
}

void fuln_root(int argc, char** argv) {
  tm_string_record_t pathname;
  const tm_interp_date_t date =
      fu_root_start(argc, argv, &pathname, "\n        !!! error no SHEET dir_name  \n\n");

  const std::string debug_path = fu_open_debug_log(pathname);
  tm_debug("# fuln_root : debugfile_name : \"%.*s\"\n", static_cast<int>(debug_path.size()),
           debug_path.c_str());
  tm_debug("\n# INITIALIZE : date : %d-%d-%d**%d-%d\n\n", date.day, date.month, date.year,
           date.hour, date.minute);

  initialize();
  tm_debug("# main : END ofINITIALIZE \n");
  tm_debug("# MAIN : num_errors : %d\n", tm_vext.num_errors);

  if (tm_vext.num_errors == 0) {
    fu_start_undo_log();
    tm_iext.str_cmd.len = 0;
    tm_iext.str_cmd.char_[0] = '\0';
    tm_interp_show("# FULN  version 2.02  OpenMotif");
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
    tm_vext.all_init_done = true;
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
  tm_string_record_t pathname;
  tm_get_arg(2, &pathname, status);
  tm_debug("# INITIALIZE pathname : \"%.*s\"\n", pathname.len, pathname.char_);
  fu_start_session(&fu_program);

  tm_point16_t size = {0, 0};
  INTEGER32 nplanes = 0;
  STATUS_T st = {};
  char name[256];
  snprintf(name, sizeof name, "fuln  %.*s", pathname.len, pathname.char_);
  tm_init(name, &size, &nplanes, &st);
  tm_interp_check_init(st, status);
  tm_debug(" Init of TM package : bitmap_size : %d  %d   nplane : %d\n", size.x, size.y, nplanes);

  fu_open_journal(&pathname);
  XSync(tm_vext.dpy, False);
  xdelayms(50);
  fu_init_menu_action();
  tm_debug("# INITIALIZE :  FU_INIT_MENU_ACTION    done \n");

  tm_vext.file_id_act = tm_vext.file_id_views = 0;
  INTEGER16 primary = 0;
  INTEGER16 id_max = 0;
  const tm_file_index_t slot = fu_open_session(pathname, &init_do_file, &primary, &id_max);
  tm_debug(" tm_vext.file_id_edit     : %d\n", tm_vext.file_id_edit);
  tm_debug(" primary segment  : %d\n", primary);
  tm_debug("# INITIALIZE  : object_id_max : %d\n", id_max);
  if (!fu_top_sheet_usable(pathname, primary, id_max)) return;
  tm_cursor_set_pattern(1, status);
  snprintf(fu_cur_dir, sizeof fu_cur_dir, ".");
  snprintf(fu_cur_sheet_name, sizeof fu_cur_sheet_name, "NewSh");
  if (tm_motif_title_from_slot(slot)) XSync(tm_vext.dpy, False);
  fu_ready_top_sheet(slot);
}

void fu_init_menu_action() {
  fu_init_start_values();
  fu_init_default_bindings();
  fu_run_init_key();
  tm_debug(" FU_INIT_MENU_ACTION  : END \n");
}

void finalize() {
  fu_close_session({.head = "\n# FINALIZE : start \n",
                    .files_closed = "# FINALIZE : files closed \n",
                    .symbol_in_views_slot = false});
}
