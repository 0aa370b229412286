// The Motif sheet editor's frame: the root function, start-up and end of
// the run, the quit, the last-resort exit and the quick-message dialog.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include "motif_front.h"
#include "tm_output.h"

char top_window_title[512] = "Sheet Editor KOLV  ";
char tm_button02_label[] = "SAVE";
const char* tm_button02_tooltip = "Quit & Save Edit  Schematic";
char kv_error_message[4096] = {};
char kv_cur_dir[512] = {};
char kv_cur_sheet_name[512] = {};
char kv_cur_symbol_name[512] = {};
int first_time_display_edit = 1;
int first_time_display_context = 1;

namespace {

// Runs the key-binding command file of the install root, when there is one.
void run_init_key() {
  tm_interp_run_init_key({.path = "$VELUMORA/kolv/init_key",
                          .debug_format = "!!! init_key  file  \"%.*s\"\n",
                          .held = &kv_fmen,
                          .close_first = true,
                          .process = kv_process_command});
}

}  // namespace

void kolv_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);

  // The sheet directory stays as given: nothing in the editor changes the
  // working directory (the file dialogs name what they choose by its full
  // path), so a relative directory keeps naming the same one, and it is
  // refused only where the arguments are.
  tm_string_record_t pathname;
  tm_interp_root_directory(&pathname, status, "\n        !!! error no SHEET dir_name  \n");

  const tm_interp_date_t date = tm_interp_print_date();
  printf("%23ssheet editor from VELUMORA \n", "");

  const std::string debug_path =
      std::string(pathname.char_, static_cast<size_t>(pathname.len)) + "/debug_kolv";
  tm_vext.debugfile = tm_interp_open_log(
      debug_path, tm_vext.debugfile,
      {.root_name = "kolv_root", .create_word = "debugfile_name", .create_fatal = 0});
  tm_debug(" debug file : \"%s\"  debug_kolv  %d-%d-%d %d:%d\n", debug_path.c_str(), date.day,
           date.month, date.year, date.hour, date.minute);
  tm_check_string(&pathname);

  initialize();

  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
    // The key-binding file runs on the opened sheet, with the undo log
    // started, so that any command it holds finds what it needs.
    const INTEGER16 errors_before = tm_vext.num_errors;
    run_init_key();
    if (tm_vext.num_errors <= errors_before) {
      tm_iext.str_cmd.len = 0;
      tm_iext.str_cmd.char_[0] = '\0';
      tm_interp_show("# KOLV version OpenMotif 3.04");
      tm_vext.file_id_context = tm_vext.file_id_edit;
      tm_vext.base_point = tm_vext.obj_pos;
      kv_run_start_file();
      tm_vext.all_init_done = true;
      if (!tm_iext.end_flag) XtAppMainLoop(tm_vext.app);
    }
  }
  finalize();
}

void initialize() {
  const char* banner = "######   KOLV  version OpenMotif 3.04  20avril 2014   ###### ";
  printf("\n%12s%s\n", "", banner);
  tm_debug("\n%12s%s\n", "", banner);
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  tm_string_record_t pathname;
  tm_get_arg(2, &pathname, status);
  tm_interp_empty_params(kv_pext.ext_arg);
  tm_interp_empty_params(kv_pext.top_var);
  kv_interp_register();

  initparam_before();
  kv_init_library_menus();

  tm_point16_t size = {0, 0};
  INTEGER32 nplanes = 0;
  STATUS_T st = {};
  tm_init("kolv", &size, &nplanes, &st);
  tm_interp_check_init(st, status);

  tm_interp_open_journal(&pathname, {.mode = 'w',
                                     .mark = "!!!",
                                     .flush_message = false,
                                     .debug_message = true,
                                     .fail_code = tm_code_file_data_invalid,
                                     .fail_status = status});

  kv_init_menu_action();

  kv_read_start_file_args();

  tm_string_record_t filetype;
  tm_copy_const("sheet", &filetype);
  if (pathname.len == 0 || filetype.len == 0) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! ( INITIALIZE ) INVALID NAME impossible to open KOLV FILE \"\n");
    tm_debug("\"%.*s\" \"%.*s\"\n", pathname.len, pathname.char_, filetype.len, filetype.char_);
    tm_set_status(tm_code_invalid_string, status);
  }
  const tm_file_index_t slot = kv_open_edit_sheet(pathname, false);

  kv_post_init_file_Index_cmd(slot);
  tm_vext.obj_pos = {0, 0};
  tm_inq_snap_state(slot, &tm_iext.snap_state, status);
  tm_cursor_set_pattern(1, status);
  snprintf(kv_cur_dir, sizeof kv_cur_dir, ".");
  snprintf(kv_cur_sheet_name, sizeof kv_cur_sheet_name, "NewSh");

  if (tm_motif_title_from_slot(slot)) XSync(tm_vext.dpy, False);
  tm_vext.vertex_list_to_do = true;
  tm_init_vertex_segment_list(slot, status);
}

void finalize() {
  kv_close_sheets();
  STATUS_T st = {};
  tm_terminate(&st);
  tm_interp_close_logs();
  kv_print_closing_lines();
}

void kolv_main_quit() {
  if (KolvSpice_fifo_fd != -1 && KolvSpice_fifo_fd != -10) {
    fflush(stdout);
    fflush(stderr);
    char req[32] = " quit force ";
    kv_send_request(req);
    xdelayms(50);
  }
  motif_main_quit();
}

void kv_end_session() {
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
  kolv_main_quit();
}

void kv_set_quick_message() {
  if (tm_vext.top_window == nullptr) return;
  XmString msg = XmStringCreateLtoR(kv_error_message, const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
  Arg args[2];
  XtSetArg(args[0], XmNmessageString, msg);
  XtSetArg(args[1], XmNdefaultButtonType, XmDIALOG_OK_BUTTON);
  Widget d =
      XmCreateInformationDialog(tm_vext.top_window, const_cast<char*>("Quick_Message"), args, 2);
  XmStringFree(msg);
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  XtManageChild(d);
  XtPopup(XtParent(d), XtGrabNone);
}

void syserr(const char* text) {
  perror(text);
  // The kill runs no handler: what is being written loses its temporary
  // file first.
  toolkit::output::discard_all();
  kill(0, SIGKILL);
  exit(1);
}
