// The symbol editor brim, Motif program: the process entry, the root
// function, and the start-up and shut-down (debug log, toolkit and window,
// journal, symbol file, initial state and command file).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <Xm/Xm.h>

#include "brim6.h"
#include "front_end.h"
#include "tm_motif.h"

// The window title; the symbol directory is appended at start-up.
char top_window_title[512] = "Symbol Editor BRIM  ";
// The initial command file (argument 3).
tm_string_record_t init_do_file;

using brim_motif::display_sync;

// ---------------------------------------------------------------------------
// Start-up and shut-down.

void initialize() {
  tm_debug("######   BRIM  version OpenMotif 3.04  20avril 2014   ###### \n");
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  tm_string_record_t dir;
  tm_get_arg(2, &dir, status);
  tm_interp_empty_params(bm_pext.ext_arg);
  tm_interp_empty_params(bm_pext.top_var);
  // The start values of the arguments and file slots.
  bm_pext.obj_ptr1 = {0, 0};
  bm_pext.obj_ptr2 = {0, 0};
  bm_pext.nb_of_ext_arg = 0;
  tm_iext.do_ind = 0;
  tm_vext.file_id_edit = 0;
  tm_vext.file_id_context = 0;
  tm_vext.file_id_act = 0;
  tm_vext.file_id_views = 0;
  tm_iext.file_id_cur = 0;

  std::string window_name = "brim  " + std::string(dir.char_, static_cast<size_t>(dir.len));
  tm_point16_t size;
  INTEGER32 planes = 0;
  STATUS_T st{};
  tm_init(window_name.c_str(), &size, &planes, &st);
  tm_interp_check_init(st, &st, "!!!  init tm package impossible \n");

  tm_interp_open_journal(
      &dir, {.mode = 'w',
             .mark = "!!!",
             .flush_message = false,
             .debug_message = true,
             .fail_code = tm_code_file_data_invalid,
             .fail_status = &st,
             .message = " ( initialize ) impossible to open current_session_file  : \"%.*s\"\n"});

  // The symbol first, so that the key-binding file and the initial command
  // file find it open.
  tm_string_record_t type;
  tm_copy_const("symbol", &type);
  tm_file_index_t slot = 0;
  tm_file_open(&dir, &type, &slot, &st);
  tm_check(&st);
  tm_vext.file_id_edit = slot;
  tm_iext.file_id_cur = slot;
  tm_vext.file_id_context = slot;
  bm_pext.disp_pic_area = false;
  bm_pext.pt_pic_area1 = {0, 0};
  bm_pext.pt_pic_area2 = {0, 0};
  bm_prepare_edit_symbol(slot, &st);

  bm_init_menu_action();

  tm_get_arg(3, &init_do_file, status);
  bm_pext.nb_of_ext_arg = 0;
  if (init_do_file.len > 0)
    bm_pext.nb_of_ext_arg = tm_interp_file_args(4, 30, bm_pext.ext_arg, status);

  bm_take_first_component(slot);
  tm_cursor_set_pattern(1, &bm_status);
  if (tm_motif_title_from_slot(slot)) display_sync();
}

void finalize() {
  tm_debug(" finalize : end of run \n");
  printf("\n\n  finalize   !!!!  \n");
  STATUS_T st{};
  if (tm_vext.file_id_edit > 0)
    tm_file_close(static_cast<tm_file_index_t>(tm_vext.file_id_edit), bm_pext.save_to_do, &st);
  const int used = tm_vext.num_file_open;
  if (used >= 1 && used <= 31) {
    for (int k = 1; k <= used; ++k) {
      if (k == tm_vext.file_id_edit) continue;
      tm_file_io_rec_t& s = tm_vext.filear[k - 1];
      tm_debug(" finalize : slot %d version_found %d\n", k, s.version_found ? 1 : 0);
      if (s.version_found && s.file_io_id != nullptr) {
        fflush(s.file_io_id);
        fclose(s.file_io_id);
        s.file_io_id = nullptr;
      }
    }
  }
  tm_terminate(&st);
  tm_interp_close_logs();
  const int errors = bm_summary_errors();
  printf("\n -- brim  execution complete...");
  printf(errors <= 1 ? "%d error, " : "%d errors, ", errors);
  const int warnings = bm_summary_warnings();
  printf(warnings <= 1 ? "%d warning --\n" : "%d warnings --\n", warnings);
  printf(tm_vext.check_data_done == 2 ? "          check data done . "
                                      : "          check data not done . ");
  printf("\n\n");
  // The totals reach the output before the process group is ended.
  fflush(stdout);
}

// ---------------------------------------------------------------------------
// The process entry and the root function.

int brim_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);
  tm_string_record_t dir;
  tm_interp_root_directory(&dir, status, "\n        !!! error no symbol dir_name  \n");
  printf("%23csymbol editor  from  VELUMORA \n", ' ');
  const std::string log = std::string(dir.char_, static_cast<size_t>(dir.len)) + "/debug_brim";
  tm_vext.debugfile = tm_interp_open_log(
      log, tm_vext.debugfile,
      {.root_name = "brim_root",
       .create_word = "debugfile_name",
       .create_fatal = 0,
       .message = "?? brim_root : impossible to open debugfile_name  : \"%s\" \n"});

  initialize();

  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
    tm_iext.str_cmd.len = 0;
    for (int i = 0; i < 200; ++i) tm_iext.str_cmd.char_[i] = ' ';
    tm_display_cmd(&tm_iext.str_cmd);
    bm_show("# BRIM  version OpenMotif 3.04  20avril 2014  ");
    tm_vext.file_id_context = tm_vext.file_id_edit;
    // The file name and each argument are one word whole.
    const INTEGER16 nargs =
        bm_pext.nb_of_ext_arg >= 1 && bm_pext.nb_of_ext_arg <= 30 ? bm_pext.nb_of_ext_arg : 0;
    tm_interp_run_start_file(&init_do_file, nargs, bm_pext.ext_arg, bm_pext.top_var,
                             bm_process_command, " do ");
    tm_vext.all_init_done = true;
    if (!tm_iext.end_flag) XtAppMainLoop(tm_vext.app);
  }
  finalize();
  return 0;
}

int main(int argc, char** argv) {
  tm_interp_main_begin(argc, argv, true);
  tm_interp_run_root("brim", argc, argv, [](int c, char** v) { brim_root(c, v); });
  // Only a start-up that ended before the session began (an error counted
  // while starting) comes back here: a failure for whoever started it.
  exit(tm_vext.all_init_done ? 0 : 1);
}
