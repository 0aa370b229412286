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
FILE* fu_fmen = nullptr;

void initialize();
void finalize();
void initparam_before();
void fuln_root(int argc, char** argv);
int first_time_display_edit = 1;
int first_time_display_context = 1;

void fu_run_line(const char* text) {
  tm_string_record_t line = {};
  const size_t n = strnlen(text, tm_string_max_len);
  memcpy(line.char_, text, n);
  line.len = static_cast<INTEGER32>(n);
  fu_process_command(&line, fu_pext.ext_arg, fu_pext.top_var);
}

namespace {

// ---- Command handlers over the expansion library ----

#define FU_SETTING(NAME)                                            \
  void NAME##_h(INTEGER16* nkeyword, tm_string_record_t* keyword) { \
    NAME(*nkeyword, keyword);                                       \
  }
FU_SETTING(fu_parameter_cmd)
FU_SETTING(fu_primitive_cmd)
FU_SETTING(fu_property_instance_cmd)
FU_SETTING(fu_property_pin_cmd)
FU_SETTING(fu_property_net_cmd)
FU_SETTING(fu_time_step_cmd)
FU_SETTING(fu_generate_data_cmd)
FU_SETTING(fu_run_cmd)
FU_SETTING(fu_check_sheet_cmd)
#undef FU_SETTING

void end_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword, bool bye) {
  if (*nkeyword != 1) {
    tm_interp_refuse_count(bye ? "BYE" : "QUIT", 1, *nkeyword, keyword);
    return;
  }
  tm_iext.end_flag = true;
  fu_pext.save_to_do = bye;
  tm_interp_show(bye ? " BYE " : " QUIT  ");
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

#define FU_STEP_HANDLER(NAME)                      \
  void NAME##_h(INTEGER16*, tm_string_record_t*) { \
    NAME();                                        \
  }
FU_STEP_HANDLER(fu_cursor_up_1st)
FU_STEP_HANDLER(fu_cursor_left_1st)
FU_STEP_HANDLER(fu_cursor_down_1st)
FU_STEP_HANDLER(fu_cursor_right_1st)
FU_STEP_HANDLER(fu_cursor_up_4st)
FU_STEP_HANDLER(fu_cursor_left_4st)
FU_STEP_HANDLER(fu_cursor_down_4st)
FU_STEP_HANDLER(fu_cursor_right_4st)
FU_STEP_HANDLER(fu_vptranslate_up_5st)
FU_STEP_HANDLER(fu_vptranslate_left_5st)
FU_STEP_HANDLER(fu_vptranslate_down_5st)
FU_STEP_HANDLER(fu_vptranslate_right_5st)
FU_STEP_HANDLER(fu_vptranslate_up_20st)
FU_STEP_HANDLER(fu_vptranslate_left_20st)
FU_STEP_HANDLER(fu_vptranslate_down_20st)
FU_STEP_HANDLER(fu_vptranslate_right_20st)
FU_STEP_HANDLER(fu_vptranslate_up_80st)
FU_STEP_HANDLER(fu_vptranslate_left_80st)
FU_STEP_HANDLER(fu_vptranslate_down_80st)
FU_STEP_HANDLER(fu_vptranslate_right_80st)
#undef FU_STEP_HANDLER

void fu_list_obj_cmd(INTEGER16*, tm_string_record_t*) {
  tm_object_list(static_cast<tm_file_index_t>(tm_vext.file_id_edit), status);
}

bool second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw) {
  return n >= 2 && kw[1].len > 0 && (kw[1].char_[0] == 'O' || kw[1].char_[0] == 'o');
}

// An entry with a plain handler, one with an extra test.
#define CMD(W1, EXACT, W2, W3, H, CANON, NK) \
  { W1, EXACT, W2, W3, nullptr, H, nullptr, CANON, NK }
#define CMDT(W1, W2, T, H, CANON, NK) \
  { W1, 0, W2, nullptr, T, H, nullptr, CANON, NK }

// The dispatch table in the order the words are tested.
const tm_command_t fu_commands[] = {
    CMD("$CU1", 4, nullptr, nullptr, fu_cursor_up_1st_h, "$CU1", 1),
    CMD("$CD1", 4, nullptr, nullptr, fu_cursor_down_1st_h, "$CD1", 1),
    CMD("$CL1", 4, nullptr, nullptr, fu_cursor_left_1st_h, "$CL1", 1),
    CMD("$CR1", 4, nullptr, nullptr, fu_cursor_right_1st_h, "$CR1", 1),
    CMD("$CU4", 4, nullptr, nullptr, fu_cursor_up_4st_h, "$CU4", 1),
    CMD("$CD4", 4, nullptr, nullptr, fu_cursor_down_4st_h, "$CD4", 1),
    CMD("$CL4", 4, nullptr, nullptr, fu_cursor_left_4st_h, "$CL4", 1),
    CMD("$CR4", 4, nullptr, nullptr, fu_cursor_right_4st_h, "$CR4", 1),
    CMD("$VPTU5", 6, nullptr, nullptr, fu_vptranslate_up_5st_h, "$VPTU5", 1),
    CMD("$VPTD5", 6, nullptr, nullptr, fu_vptranslate_down_5st_h, "$VPTD5", 1),
    CMD("$VPTL5", 6, nullptr, nullptr, fu_vptranslate_left_5st_h, "$VPTL5", 1),
    CMD("$VPTR5", 6, nullptr, nullptr, fu_vptranslate_right_5st_h, "$VPTR5", 1),
    CMD("$VPTU2", 7, nullptr, nullptr, fu_vptranslate_up_20st_h, "$VPTU20", 1),
    CMD("$VPTD2", 7, nullptr, nullptr, fu_vptranslate_down_20st_h, "$VPTD20", 1),
    CMD("$VPTL2", 7, nullptr, nullptr, fu_vptranslate_left_20st_h, "$VPTL20", 1),
    CMD("$VPTR2", 7, nullptr, nullptr, fu_vptranslate_right_20st_h, "$VPTR20", 1),
    CMD("$VPTU8", 7, nullptr, nullptr, fu_vptranslate_up_80st_h, "$VPTU80", 1),
    CMD("$VPTD8", 7, nullptr, nullptr, fu_vptranslate_down_80st_h, "$VPTD80", 1),
    CMD("$VPTL8", 7, nullptr, nullptr, fu_vptranslate_left_80st_h, "$VPTL80", 1),
    CMD("$VPTR8", 7, nullptr, nullptr, fu_vptranslate_right_80st_h, "$VPTR80", 1),
    // A
    CMD("ACT", 0, "SYM", nullptr, fu_activate_symbol_cmd, "ACTivate SYMbol", 2),
    {"ASSI", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_assign_cmd, "ASSIgn", 1},
    // B, D
    CMD("BASE", 0, nullptr, nullptr, fu_base_point_cmd, "BASEpoint", 1),
    CMD("BYE", 3, nullptr, nullptr, fu_bye_cmd, "BYE", 1),
    CMD("DEF", 0, "KEY", nullptr, tm_interp_define_key_cmd, "DEFine KEY", 2),
    CMD("DO", 2, nullptr, nullptr, tm_interp_do_cmd, "DO", 1),
    CMD("DOB", 0, nullptr, nullptr, tm_interp_dobin_cmd, "DOBin", 1),
    CMD("DODIR", 0, nullptr, nullptr, tm_interp_dodirbin_cmd, "DODIRectbin", 1),
    CMD("DISP", 0, nullptr, nullptr, fu_display_cmd, "DISplay", 1),
    // C
    CMD("COM", 0, nullptr, nullptr, tm_interp_command_cmd, "COMmand", 1),
    CMD("CHA", 0, "PRO", "SWI", fu_change_prop_switches_cmd, "CHAnge PROperty SWItches", 3),
    CMD("CHE", 0, "SHE", nullptr, fu_check_sheet_cmd_h, "CHEck SHEet", 2),
    // E to H
    CMD("GEN", 0, "DAT", nullptr, fu_generate_data_cmd_h, "GENerate DATa", 2),
    CMD("GIV", 0, nullptr, nullptr, fu_give_cmd, "GIVe", 1),
    CMD("G", 1, nullptr, nullptr, fu_give_cmd, "GIVe", 1),
    CMDT("GRID", nullptr, second_begins_with_o, fu_grid_state_cmd, "GRID", 1),
    CMD("GRID", 0, "ST", nullptr, fu_grid_step_cmd, "GRID STEp", 2),
    CMD("HAR", 0, nullptr, nullptr, fu_hardcopy_cmd, "HARDcopy", 1),
    CMD("HEL", 0, nullptr, nullptr, tm_interp_help_cmd, "HELp", 1),
    // I, K, L
    CMD("LIST", 0, "OBJ", nullptr, fu_list_obj_cmd, "LIST OBJ", 2),
    // M to O
    CMD("MARK", 4, "RECT", nullptr, fu_mark_rectangle_cmd, "MARK RECtangle", 2),
    CMD("MARK", 4, nullptr, nullptr, fu_mark_cmd, "MARK", 1),
    // P to R
    CMD("PARAM", 0, nullptr, nullptr, fu_parameter_cmd_h, "PARAMeter", 1),
    CMD("PLO", 0, nullptr, nullptr, fu_plot_cmd, "PLOt", 1),
    CMD("POP", 0, nullptr, nullptr, fu_pop_cmd, "POP", 1),
    CMD("PRIMI", 0, nullptr, nullptr, fu_primitive_cmd_h, "PRIMitive", 1),
    CMD("PRO", 0, "INS", nullptr, fu_property_instance_cmd_h, "PROperty INStance", 2),
    CMD("PRO", 0, "NET", nullptr, fu_property_net_cmd_h, "PROperty NET", 2),
    CMD("PRO", 0, "PIN", nullptr, fu_property_pin_cmd_h, "PROperty PIN", 2),
    {"READ", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_readln_cmd, "READln", 1},
    CMD("RUN", 0, nullptr, nullptr, fu_run_cmd_h, "RUN", 1),
    CMD("QUIT", 4, nullptr, nullptr, fu_quit_cmd, "QUIT", 1),
    // S
    CMD("SEA", 0, nullptr, nullptr, fu_search_cmd, "SEArch", 1),
    CMD("SEL", 0, "ARE", nullptr, fu_select_area_cmd, "SELect AREa", 2),
    CMD("SEL", 0, "OBJ", nullptr, fu_select_object_cmd, "SELect OBJect", 2),
    CMD("SEL", 0, "PIN", nullptr, fu_select_pin_cmd, "SELect PIN", 2),
    CMD("SEL", 0, "PRO", nullptr, fu_select_prop_cmd, "SELect PROperty", 2),
    CMD("SEN", 0, nullptr, nullptr, fu_send_cmd, "SENd", 1),
    CMD("SHO", 0, "FIL", nullptr, tm_interp_showfile_cmd, "SHOw FILe", 2),
    CMD("SHO", 0, "LIN", nullptr, fu_show_link_cmd, "SHOw LINk", 2),
    CMDT("SMA", nullptr, second_begins_with_o, fu_smash_cmd, "SMAsh", 1),
    CMDT("SNA", nullptr, second_begins_with_o, fu_snap_cmd, "SNAp", 1),
    CMD("STA", 0, "KEY", nullptr, tm_interp_status_key_cmd, "STAtus KEY", 2),
    CMD("STA", 0, "NET", nullptr, fu_status_net_cmd, "STAtus NET", 2),
    CMD("STA", 0, "OBJ", nullptr, fu_status_object_cmd, "STAtus OBJect", 2),
    CMD("STA", 0, "PRO", nullptr, fu_status_prop_cmd, "STAtus PROperty", 2),
    CMD("SYST", 0, nullptr, nullptr, tm_interp_system_cmd, "SYSTem", 1),
    // T, U
    CMD("TIM", 0, "STE", nullptr, fu_time_step_cmd_h, "TIMe STEp", 2),
    CMDT("TRANS", nullptr, second_begins_with_o, fu_transcript_cmd, "TRANScript", 1),
    CMD("UNS", 0, "AL", nullptr, fu_unselect_all_cmd, "UNSelect ALL", 2),
    CMD("UNS", 0, "AR", nullptr, fu_unselect_area_cmd, "UNSelect AREa", 2),
    // V to Z
    CMD("VIE", 0, "AL", nullptr, fu_view_all_cmd, "VIEw ALL", 2),
    CMD("VIE", 0, "AR", nullptr, fu_view_area_cmd, "VIEw AREa", 2),
    CMD("VIE", 0, "DOW", nullptr, fu_view_down_cmd, "VIEw DOWn", 2),
    CMD("VIE", 0, "SHE", nullptr, fu_view_sheet_cmd, "VIEw SHEet", 2),
    CMD("VIE", 0, "UP", nullptr, fu_view_up_cmd, "VIEw UP", 2),
};
#undef CMDT
#undef CMD

void cursor_to_base_point() {
  tm_vext.obj_pos = tm_vext.base_point;
}

const tm_interp_program_t fu_program = {
    "FU_PROCESS_COMMAND",
    "fu_exec_cmd",
    fu_commands,
    static_cast<int>(sizeof fu_commands / sizeof fu_commands[0]),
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
    tm_motif_set_busy,
    tm_motif_ctrl_a_waiting,
    tm_motif_sync,
    nullptr,
    cursor_to_base_point,
    true,  // each co-process run has its own empty tables
    true,  // an empty co-process line ends the run
};

}  // namespace

// ---------------------------------------------------------------------------
// The interpreter.

void fu_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father) {
  tm_interp_process_command(loc_str_cmd, arg_father, var_father);
}

void fu_exec_cmd(char* loc_str_cmd) {
  tm_interp_exec_cmd(loc_str_cmd);
}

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
  exit(0);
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
    printf("\n        !!! error no SHEET dir_name  \n\n");
    exit(0);
  }
  INTEGER16 day = 0, month = 0, year = 0, hour = 0, minute = 0;
  tm_get_date(&day, &month, &year, &hour, &minute);
  printf("%28s date : %d-%d-%d\n\n", "", day, month, year);
  printf("%23sexpand editor  from VELUMORA \n", "");

  char debug_path[512];
  snprintf(debug_path, sizeof debug_path, "%.*s/debug_fuln", pathname.len, pathname.char_);
  int dfd = open(debug_path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (dfd < 0) {
    ++tm_vext.num_errors;
    printf("!!! ( fuln_root ) impossible to open debugfile_name  : \"%.*s\" \n",
           static_cast<int>(strlen(debug_path)), debug_path);
    exit(0);
  }
  close(dfd);
  tm_vext.debugfile = fopen(debug_path, "w");
  if (tm_vext.debugfile == nullptr) exit(0);
  tm_debug(" fuln_root : strfile_name   : \"%s\" \n", debug_path);
  tm_debug("# fuln_root : debugfile_name : \"%.*s\"\n", static_cast<int>(strlen(debug_path)),
           debug_path);
  tm_debug("\n# INITIALIZE : date : %d-%d-%d**%d-%d\n\n", day, month, year, hour, minute);

  initialize();
  tm_debug("# main : END ofINITIALIZE \n");
  tm_debug("# MAIN : num_errors : %d\n", tm_vext.num_errors);

  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_edit));
    tm_iext.str_cmd.len = 0;
    tm_iext.str_cmd.char_[0] = '\0';
    tm_interp_show("# FULN  version 2.02  OpenMotif");
    tm_vext.base_point = tm_vext.obj_pos;
    tm_debug("# main : init_do_file.len :%d\n", init_do_file.len);
    tm_debug("# main : init_do_file :\"%.*s\"\n", init_do_file.len, init_do_file.char_);
    if (init_do_file.len > 0) {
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
      tm_debug("# main : before TM_PROCESS_COMMAND \n");
      fu_process_command(&line, fu_pext.ext_arg, fu_pext.top_var);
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

void initparam_before() {
  tm_iext.do_ind = 0;
  fu_pext.obj_ptr1 = {0, 0};
  fu_pext.obj_ptr2 = {0, 0};
  tm_vext.file_id_edit = tm_vext.file_id_context = 0;
  tm_vext.file_id_act = tm_vext.file_id_views = 0;
  fu_pext.gen_data = false;
  fu_pext.macro_level = 0;
  fu_pext.expand_level = 0;
  fu_sext.nbof_parameter = fu_sext.nbof_primitive = 0;
  fu_sext.nbof_property_instance = fu_sext.nbof_property_pin = fu_sext.nbof_property_net = 0;
  fu_pext.nb_of_ext_arg = 0;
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
  tm_get_arg(2, &pathname, status);
  tm_debug("# INITIALIZE pathname : \"%.*s\"\n", pathname.len, pathname.char_);
  tm_interp_empty_params(fu_pext.ext_arg);
  tm_interp_empty_params(fu_pext.top_var);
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
  XSync(tm_vext.dpy, False);
  xdelayms(50);
  fu_init_menu_action();
  tm_debug("# INITIALIZE :  FU_INIT_MENU_ACTION    done \n");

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
    fu_pext.nb_of_ext_arg = 0;
    for (int i = 1; i <= 30; ++i) {
      tm_string_record_t a;
      tm_get_arg(static_cast<INTEGER16>(i + 3), &a, status);
      if (a.len == 0) break;
      fu_pext.ext_arg[i - 1] = a;
      ++fu_pext.nb_of_ext_arg;
    }
  }
  tm_string_record_t filetype;
  tm_copy_const("sheet", &filetype);
  tm_vext.file_id_act = tm_vext.file_id_views = 0;
  fu_pext.file_level_cur = fu_pext.file_level_max = 1;
  tm_file_index_t slot = 0;
  st.all = tm_operation_ok;
  tm_file_open(&pathname, &filetype, &slot, &st);
  tm_check(&st);
  fu_pext.arrayof_file[0].file_index = slot;
  fu_pext.arrayof_file[0].file_path = pathname;
  tm_vext.file_id_edit = slot;
  tm_vext.file_id_context = slot;
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(slot, &primary, status);
  const INTEGER16 id_max = tm_header_id_max(slot, status);
  tm_debug(" tm_vext.file_id_edit     : %d\n", tm_vext.file_id_edit);
  tm_debug(" primary segment  : %d\n", primary);
  tm_debug("# INITIALIZE  : object_id_max : %d\n", id_max);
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
  fu_post_init_file_Index_cmd(slot);
  tm_vext.obj_pos = {0, 0};
  tm_inq_snap_state(slot, &tm_iext.snap_state, status);
  tm_cursor_set_pattern(1, status);
  snprintf(fu_cur_dir, sizeof fu_cur_dir, ".");
  snprintf(fu_cur_sheet_name, sizeof fu_cur_sheet_name, "NewSh");
  const char* dir = tm_slot_dirname(slot);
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

void finalize() {
  tm_debug("\n# FINALIZE : start \n");
  if (fu_sext.designfile >= 0) close(fu_sext.designfile);
  fu_sext.designfile = -1;
  STATUS_T st = {};
  for (int level = 1; level <= fu_pext.file_level_max && level <= fu_max_levels; ++level) {
    const uint8_t slot = fu_pext.arrayof_file[level - 1].file_index;
    if (slot < 1) continue;
    st.all = tm_operation_ok;
    tm_file_close(slot, false, &st);
  }
  tm_debug("# FINALIZE : files closed \n");
  st.all = tm_operation_ok;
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
