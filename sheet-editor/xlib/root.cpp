// The Xlib sheet editor's frame: the root function, start-up (initialize,
// the viewport layout), the first drawing, the start-up command file, the
// event loop and the closing steps. The process ends through main, normally.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "xlib_front.h"

// Filled by set_viewports and handed to tm_init, so the entries must be complete before that call.
tm_viewport_init_t viewport = {};

namespace {

// Puts the edited sheet and the cursor cross into both viewports. It relies on initialize having
// opened the window and the sheet and having set obj_pos, which also becomes the base point here.
void first_drawing() {
  tm_vext.base_point = tm_vext.obj_pos;
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  kv_display_picture_all(tm_vext.viewport_edit, f);
  tm_viewport_select(tm_vext.viewport_edit, status);
  tm_display_cross(tm_vext.viewport_edit, tm_vext.obj_pos, status);
  kv_display_picture_all(tm_vext.viewport_context, f);
  tm_viewport_select(tm_vext.viewport_context, status);
  tm_display_cross(tm_vext.viewport_context, tm_vext.obj_pos, status);
  tm_viewport_pt_real_to_pixel(tm_vext.viewport_edit, tm_vext.obj_pos, &tm_vext.pixel_pos, status);
  // The context viewport was the last one selected, so the edit viewport is selected again to
  // agree with page 0 and with the pixel position just computed for it.
  tm_viewport_select(tm_vext.viewport_edit, status);
  tm_vext.numpage = 0;
  kv_pext.prev_viewport_id = 1;
  tm_draw_new_viewport_border(tm_vext.viewport_edit, 3, 6, status);
}

}  // namespace

void set_viewports() {
  // The first rectangle spans the full width up to 74900; the other three share the range from
  // 75400 to 99500. Neighbours stay apart by 400 or 500 units: 73300 to 73700 across, 74900 to
  // 75400 and 95000 to 95500 the other way.
  static const tm_boundsreal_t bounds[4] = {
      {400, 500, 99600, 74900},
      {400, 95500, 73300, 99500},
      {400, 75400, 73300, 95000},
      {73700, 75400, 99600, 99500},
  };
  // All slots are cleared first, so those after the fourth stay zero.
  for (int i = 0; i < tm_max_viewports; ++i) viewport[i] = {};
  for (int i = 0; i < 4; ++i) {
    viewport[i].bounds = bounds[i];
    viewport[i].border.pixel_width = 1;
    viewport[i].border.border_color = 3;
    viewport[i].border.background_color = 0;
  }
}

void kolv_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);

  // The sheet directory stays as given: nothing in this flavour changes the
  // working directory, and the window, the messages and the netlister name
  // it as the user did. An early failure ends the process with status 1.
  tm_string_record_t pathname;
  tm_interp_root_directory(&pathname, status, "\n        !!! error no SHEET dir_name  \n");

  const tm_interp_date_t date = tm_interp_print_date();
  printf("%23ssheet editor from VELUMORA \n", "");

  // The record carries its own length, so the text is cut at len instead of being read up to a
  // terminator.
  const std::string debug_path =
      std::string(pathname.char_, static_cast<size_t>(pathname.len)) + "/debug_kolv";
  tm_vext.debugfile = tm_interp_open_log(
      debug_path, tm_vext.debugfile,
      {.root_name = "kolv_root", .create_word = "debugfile_name", .create_fatal = 0});
  tm_debug(" kolv_root : strfile_name   : \"%s\" \n", debug_path.c_str());
  tm_check_string(&pathname);
  tm_debug("\n# INITIALIZE : date : %d-%d-%d**%d-%d\n\n", date.day, date.month, date.year,
           date.hour, date.minute);

  initialize();

  tm_debug("# MAIN : viewports : edit %d cmd %d list %d context %d activ %d errors %d\n",
           tm_vext.viewport_edit, tm_vext.viewport_cmd, tm_vext.viewport_list,
           tm_vext.viewport_context, tm_vext.viewport_activ, tm_vext.num_errors);
  // initialize clears num_errors near its start, so a count here comes from the start-up steps
  // after that. The drawing, the start-up file and the event loop are then skipped, but the
  // closing steps still run.
  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
    tm_string_record_t& cmd = tm_iext.str_cmd;
    // The whole buffer is blanked as well as len set to 0, so no old text remains behind an empty
    // command.
    memset(cmd.char_, ' ', sizeof cmd.char_);
    cmd.len = 0;
    tm_display_cmd(&cmd);
    tm_interp_show("# KOLV version 2.03 (Xlib) ");
    first_drawing();
    tm_debug("# main : before TM_PROCESS_COMMAND \n");
    // The start-up commands run while all_init_done is still false. If end_flag is set by the time
    // they finish, the event loop is skipped and closing follows at once.
    kv_run_start_file();
    tm_vext.all_init_done = true;
    if (!tm_iext.end_flag) {
      bool top = true;
      kv_process_events(&top, kv_pext.ext_arg, kv_pext.top_var);
    }
  }

  tm_debug("\n###### KOLV : closing ######\n");
  // The sheets are closed while the toolkit is still up; the logs stay open until tm_terminate has
  // returned.
  kv_close_sheets();
  STATUS_T st = {};
  fflush(stdout);
  if (tm_vext.cursessfile != nullptr) fflush(tm_vext.cursessfile);
  st.all = tm_operation_ok;
  tm_terminate(&st);
  tm_interp_close_logs();
  kv_print_closing_lines();
}

void initialize() {
  const char* banner = "######    KOLV   version 2.03   22 mar 2004    ###### ";
  printf("\n%12s%s\n", "", banner);
  tm_debug("\n%12s%s\n", "", banner);
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  tm_string_record_t pathname;
  // Argument 2 is fetched again because the record in kolv_root is local to it; the window title,
  // the journal and the sheet opening below use this copy.
  tm_get_arg(2, &pathname, status);
  tm_debug("# INITIALIZE : pathname  : \"%.*s\"\n", pathname.len, pathname.char_);

  set_viewports();
  kv_save_policy = {true, false};
  kv_draw_policy = {true, true, true};
  // Both parameter sets are emptied here, before kolv_root passes them to the event loop.
  tm_interp_empty_params(kv_pext.ext_arg);
  tm_interp_empty_params(kv_pext.top_var);
  initparam_before();
  kv_interp_register();
  kv_xl_register();

  std::string name = "kolv  " + std::string(pathname.char_, static_cast<size_t>(pathname.len));
  tm_point16_t size = {0, 0};
  INTEGER32 nplanes = 0;
  STATUS_T st = {};
  // The count 4 must match the entries set_viewports fills. The outcome lands in the local st,
  // which also decides whether to wait for the first expose.
  tm_init(4, viewport, name.c_str(), &size, &nplanes, &st);
  tm_interp_check_init(st, status);
  tm_debug(" Init of TM package : bitmap_size : %d  %d   nplane : %d\n", size.x, size.y, nplanes);
  // What is drawn before the window is first exposed would be lost: the
  // first drawing and the start-up command file wait for it.
  if (st.all == tm_operation_ok) tm_xl_app_wait_first_expose();
  tm_vext.nb_list_line_max = 500;
  tm_vext.nb_line_in_listviewp = 7;

  tm_interp_open_journal(&pathname, {.mode = 'W',
                                     .mark = "!!!",
                                     .flush_message = false,
                                     .debug_message = true,
                                     .fail_code = tm_code_file_data_invalid,
                                     .fail_status = status});

  kv_init_menu_action();

  kv_read_start_file_args();

  // The returned slot feeds the snap state, the post-open step and the vertex list below, so the
  // sheet has to be opened before them.
  const tm_file_index_t slot = kv_open_edit_sheet(pathname, true);
  tm_vext.obj_pos = {0, 0};
  tm_inq_snap_state(slot, &tm_iext.snap_state, status);
  tm_cursor_set_pattern(1, status);
  kv_post_init_file_Index_cmd(slot);
  tm_vext.vertex_list_to_do = true;
  tm_init_vertex_segment_list(slot, status);
  tm_debug("# main : END ofINITIALIZE \n");
}
