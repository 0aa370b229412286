// The expand editor fuln, Xlib flavour: main, the root function with the
// start-up and the closing, the viewport layout, the interpreter's
// registration with this flavour's hooks, and BYE and QUIT, which only set
// the end flag here.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "fu_expand_util.h"
#include "fu_xlib.h"

tm_string_record_t init_do_file = {};
fu_xl_state_t fu_xl;

namespace {

// The four viewports: edit, command line, message list, context.
tm_viewport_init_t viewport = {};

const tm_interp_program_t fu_xl_program = {
    "FU_PROCESS_COMMAND",
    "fu_exec_cmd",
    fu_commands,
    fu_ncommands,
    tm_split_single_quotes,
    false,
    fu_pext.ext_arg,
    fu_pext.top_var,
    "#  !!! Unknown Command  ?? ",
    "# Error on : ",
    "# Found invalid $ARG(n) in command line ",
    "# Found invalid $VAR(n) in command line ",
    "BAD First CHAR !! ",
    "fup_",
    "/fuln/help/list_commands",
    "/fuln/help/fu_1_",
    tm_xl_app_set_busy,
    tm_xl_app_ctrl_a_waiting,
    tm_xl_app_sync,
    nullptr,  // the handlers draw into the viewports themselves
    nullptr,  // a co-process line leaves the pointer where it is
    true,     // each co-process run has its own empty tables
    true,     // an empty co-process line ends the run
    nullptr,  // the output is read until it ends
    true,     // Control+A ends the reading and the pipe is closed
    nullptr,  // no PAUSE lines
    false,    // BYE and QUIT only end the event loops; the lines go on
};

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
};

// The pop-up menu commands and READln of this flavour.
const fu_loop_commands_t loop_commands = {
    fu_define_menu_cmd, fu_status_menu_cmd, tm_xl_app_pmenu_cmd,  tm_xl_app_rmenu_cmd,
    tm_xl_app_dm1_cmd,  tm_xl_app_xim_cmd,  tm_xl_app_readln_cmd,
};

void end_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword, bool bye) {
  if (*nkeyword != 1) {
    tm_interp_refuse_count(bye ? "BYE" : "QUIT", 1, *nkeyword, keyword);
    return;
  }
  fu_pext.save_to_do = bye;
  tm_interp_show(bye ? " BYE " : " QUIT ");
  tm_xl_app_end();
}

// Start-up failures before the debug log or the window exist end the
// process with status 1.
[[noreturn]] void refuse_start() {
  fflush(stdout);
  exit(1);
}

void open_debug_log(const tm_string_record_t& pathname) {
  if (pathname.len > tm_string_max_len - 11) tm_set_status(tm_xl_code_invalid_string, status);
  char debug_path[512];
  snprintf(debug_path, sizeof debug_path, "%.*s/debug_fuln", pathname.len, pathname.char_);
  const int dfd = open(debug_path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (dfd < 0) {
    ++tm_vext.num_errors;
    printf("!!! ( fuln_root ) impossible to open debugfile_name  : \"%.*s\" \n",
           static_cast<int>(strlen(debug_path)), debug_path);
    refuse_start();
  }
  close(dfd);
  tm_vext.debugfile = fopen(debug_path, "w");
  if (tm_vext.debugfile == nullptr) refuse_start();
  tm_debug(" fuln_root : strfile_name   : \"%s\" \n", debug_path);
}

// Steps of the start-up up to the opened sheet; false when the directory
// holds no sheet.
void start_up(const tm_string_record_t& path) {
  const char* banner = "######    FULN  version 2.02  22 mar 2004    ######";
  const char* second = "######    expand editor, Xlib     ######";
  printf("\n%12c%50s\n", ' ', banner);
  printf("%12c%38s\n\n", ' ', second);
  tm_debug("\n%12c%50s\n", ' ', banner);
  tm_debug("%12c%38s\n\n", ' ', second);
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  fu_pext.file_level_max = fu_pext.file_level_cur = 0;
  tm_string_record_t pathname = path;

  set_viewports();
  tm_interp_empty_params(fu_pext.ext_arg);
  tm_interp_empty_params(fu_pext.top_var);
  tm_interp_register(&fu_xl_program);
  fu_loop_commands = &loop_commands;
  tm_register_procedure("fu_new_spice_analysis", fu_new_spice_analysis_proc);
  initparam_before();

  char name[256];
  snprintf(name, sizeof name, "fuln   %.*s", pathname.len, pathname.char_);
  tm_point16_t size{0, 0};
  INTEGER32 nplanes = 0;
  STATUS_T st{};
  tm_init(4, viewport, name, &size, &nplanes, &st);
  if (st.all != tm_operation_ok) {
    ++tm_vext.num_errors;
    tm_debug("!!!  INIT TM package impossible \n");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  tm_debug(" Init of TM package : bitmap_size : %d  %d   nplane : %d\n", size.x, size.y, nplanes);
  tm_vext.nb_list_line_max = 500;
  tm_vext.nb_line_in_listviewp = 7;
  tm_xl_app_register(&fu_xl_app);

  tm_check_string(&pathname);
  tm_copy_line(&pathname, &tm_vext.cursessname);
  tm_concat_const("/current_session", &tm_vext.cursessname);
  bool ok = false;
  tm_popen_file(&tm_vext.cursessname, 'w', false, &tm_vext.cursessfile, &ok);
  if (!ok) {
    ++tm_vext.num_errors;
    printf("!!! ( INITIALIZE ) impossible to open current_session_file  : \"%.*s\" \n",
           tm_vext.cursessname.len, tm_vext.cursessname.char_);
    tm_debug("!!! ( INITIALIZE ) impossible to open current_session_file  : \"%.*s\" \n",
             tm_vext.cursessname.len, tm_vext.cursessname.char_);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  fu_init_menu_action();
  // What is drawn before the window is first exposed would be lost: the
  // sheet is drawn once the window shows.
  tm_xl_app_wait_first_expose();

  // The flat design file of the last RUN stays as it is until RUN writes a
  // new one: looking at a design must not destroy its expansion.
  char design_path[512];
  snprintf(design_path, sizeof design_path, "%.*s/design_fu", pathname.len, pathname.char_);
  fu_sext.designfile = open(design_path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fu_sext.designfile < 0) {
    ++tm_vext.num_errors;
    tm_debug("!!! ( INITIALIZE ) impossible to open  designfile_name  : \"%s\" \n", design_path);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  fu_debf = fopen("debug_fuln2", "w");
  if (fu_debf == nullptr) {
    ++tm_vext.num_errors;
    tm_debug("!!! ( INITIALIZE ) impossible to open  DEBUG file  2   : \"%s\" \n", "debug_fuln2");
    tm_set_status(tm_code_file_data_invalid, status);
  }

  tm_get_arg(3, &init_do_file, status);
  if (init_do_file.len > 0) {
    fu_pext.nb_of_ext_arg = tm_interp_file_args(4, 30, fu_pext.ext_arg, status);
  }

  tm_string_record_t filetype;
  tm_copy_const("sheet", &filetype);
  fu_pext.file_level_cur = fu_pext.file_level_max = 1;
  tm_file_index_t slot = 0;
  st.all = tm_operation_ok;
  tm_file_open(&pathname, &filetype, &slot, &st);
  tm_check(&st);
  fu_pext.arrayof_file[0].file_index = slot;
  fu_pext.arrayof_file[0].file_path = pathname;
  tm_vext.file_id_edit = slot;
  tm_vext.file_id_context = slot;
  fu_pext.disp_pic_area = false;
  fu_pext.pt_pic_area1 = fu_pext.pt_pic_area2 = {0, 0};
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(slot, &primary, status);
  const INTEGER16 id_max = tm_header_id_max(slot, status);
  if (static_cast<uint16_t>(id_max) < static_cast<uint16_t>(primary)) {
    ++tm_vext.num_errors;
    tm_debug("!!! ( INITIALIZE ) INVALID FILE : primary \"\n");
    tm_debug("   pathname  : #%.*s#\n", pathname.len, pathname.char_);
    tm_debug("   filetype  : #%.*s#\n", filetype.len, filetype.char_);
    tm_set_status(tm_code_invalid_string, status);
  }
  if (primary == 0) {
    printf("!! error : No sheet Found : \"%.*s\"\n", pathname.len, pathname.char_);
    ++tm_vext.num_errors;
    tm_debug("!!! error : INITIALIZE  : no primary \"\n");
    tm_debug("   pathname  : #%.*s#\n", pathname.len, pathname.char_);
    tm_debug("   filetype  : #%.*s#\n", filetype.len, filetype.char_);
    return;
  }
  tm_vext.obj_pos = {0, 0};
  tm_inq_snap_state(slot, &tm_iext.snap_state, status);
  tm_cursor_set_pattern(1, status);
  fu_post_init_file_Index_cmd(slot);
  fu_sext.tm_graphics_used = true;
  tm_vext.vertex_list_to_do = true;
  tm_init_vertex_segment_list(slot, status);
  fu_sext.time_step = 0.1f;
  tm_debug("!!! ( INITIALIZE ) END \n");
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

void run_init_do_file() {
  if (init_do_file.len <= 0) return;
  tm_string_record_t line;
  tm_copy_const(" DO ", &line);
  tm_concat_line(&init_do_file, &line);
  tm_concat_sp(&line);
  if (fu_pext.nb_of_ext_arg >= 1 && fu_pext.nb_of_ext_arg <= 30) {
    for (int i = 0; i < fu_pext.nb_of_ext_arg; ++i) {
      tm_concat_line(&fu_pext.ext_arg[i], &line);
      tm_concat_sp(&line);
    }
  }
  fu_process_command(&line, fu_pext.ext_arg, fu_pext.top_var);
}

void closing() {
  tm_debug("\n# FULN : closing \n");
  if (fu_sext.designfile >= 0) close(fu_sext.designfile);
  fu_sext.designfile = -1;
  // Every slot the session opened is closed once, none saved: the levels of
  // the hierarchy, the viewed sheet and the activated symbol.
  std::set<INTEGER32> slots;
  for (int level = 1; level <= fu_pext.file_level_max && level <= fu_max_levels; ++level)
    slots.insert(fu_pext.arrayof_file[level - 1].file_index);
  if (fu_pext.view_sheet_done || fu_pext.act_symb_done) slots.insert(tm_vext.file_id_views);
  if (fu_pext.act_symb_done) slots.insert(tm_vext.file_id_act);
  for (const INTEGER32 slot : slots) {
    if (!fu_slot_ok(slot)) continue;
    STATUS_T st{};
    tm_file_close(static_cast<tm_file_index_t>(slot), false, &st);
  }
  STATUS_T st{};
  tm_terminate(&st);
  if (tm_vext.debugfile != nullptr) {
    fflush(tm_vext.debugfile);
    fclose(tm_vext.debugfile);
    tm_vext.debugfile = nullptr;
  }
  if (tm_vext.cursessfile != nullptr) fflush(tm_vext.cursessfile);
  if (fu_debf != nullptr) fflush(fu_debf);
  printf("\n -- FULN  Execution complete...");
  printf(tm_vext.num_errors < 2 ? "%d error, " : "%d errors, ", tm_vext.num_errors);
  const int warnings = tm_iext.num_warnings + fu_num_warnings;
  printf(warnings < 2 ? "%d warning --\n" : "%d warnings --\n", warnings);
  fflush(stdout);
}

}  // namespace

void fu_bye_cmd(INTEGER16* n, tm_string_record_t* k) {
  end_cmd(n, k, true);
}
void fu_quit_cmd(INTEGER16* n, tm_string_record_t* k) {
  end_cmd(n, k, false);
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
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  fu_num_warnings = 0;
  tm_iext.end_flag = false;
  tm_vext.all_init_done = false;
  tm_store_arg(argc, argv);
  tm_string_record_t pathname;
  tm_get_arg(2, &pathname, status);
  if (pathname.len == 0) {
    ++tm_vext.num_errors;
    printf("\n        !!! error no SHEET dir_name  \n");
    refuse_start();
  }
  INTEGER16 day = 0, month = 0, year = 0, hour = 0, minute = 0;
  tm_get_date(&day, &month, &year, &hour, &minute);
  printf("%28s date : %d-%d-%d\n\n", "", day, month, year);
  printf("%23sexpand editor  from VELUMORA \n", "");
  open_debug_log(pathname);
  tm_debug("\n# INITIALIZE : date : %d-%d-%d**%d-%d\n\n", day, month, year, hour, minute);

  start_up(pathname);
  tm_debug("# fuln_root : viewports : edit %d cmd %d list %d context %d activ %d\n",
           tm_vext.viewport_edit, tm_vext.viewport_cmd, tm_vext.viewport_list,
           tm_vext.viewport_context, tm_vext.viewport_activ);
  tm_debug("# fuln_root : num_errors : %d\n", tm_vext.num_errors);
  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
    memset(tm_iext.str_cmd.char_, ' ', 200);
    tm_iext.str_cmd.len = 0;
    tm_iext.str_cmd.char_[0] = '\0';
    tm_string_record_t shown = tm_iext.str_cmd;
    tm_display_cmd(&shown);
    tm_interp_show("######    FULN  expand editor  ######");
    tm_interp_show("# FULN  version 2.02  Xlib");
    tm_vext.base_point = tm_vext.obj_pos;
    first_drawing();
    run_init_do_file();
    tm_vext.all_init_done = true;
    if (!tm_iext.end_flag) {
      bool top = true;
      tm_xl_app_process_events(&top, fu_pext.ext_arg, fu_pext.top_var);
    }
  }
  closing();
}

int main(int argc, char** argv) {
  tm_vext.debugfile = nullptr;
  tm_vext.cursessfile = nullptr;
  tm_interp_print_args(argc, argv, true);
  tm_vext.argc_main = argc;
  tm_vext.argv_main = argv;
  tm_interp_check_directory(argc > 1 ? argv[1] : "", true);
  fuln_root(argc, argv);
  exit(0);
}
