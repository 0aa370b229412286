// The expand editor's command language, shared by its Motif and Xlib
// flavours: the dispatch table over the command handlers, the interpreter
// entries, the state cleared before start-up and the marking of hidden
// properties. Each flavour registers its own interpreter record (its hooks
// to the display) around this table and supplies the routines of fuln.h's
// front-end section.
#include <cstring>

#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_interp.h"

FILE* fu_fmen = nullptr;
char fu_error_message[4096] = "";
INTEGER32 FulnSpice_fifo_fd = -10;

void fu_run_line(const char* text) {
  tm_interp_run_text(text, fu_process_command, fu_pext.ext_arg, fu_pext.top_var);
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
#undef FU_SETTING

// CHEck SHEet, then the page redrawn so that the objects it selected show.
void fu_check_sheet_cmd_h(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  fu_check_sheet_cmd(*nkeyword, keyword);
  if (*nkeyword >= 2 && *nkeyword <= 3 && fu_slot_ok(tm_vext.file_id_edit)) {
    fu_update_current_page();
  }
}

}  // namespace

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

// The pop-up menu commands exist only in a flavour with its own event loop.
bool popup_menus(INTEGER16, const tm_string_record_t*) {
  return fu_loop_commands != nullptr;
}
#define FU_MENU_HANDLER(NAME)                                              \
  void NAME##_h(INTEGER16* nkeyword, tm_string_record_t* kw) {             \
    if (fu_loop_commands != nullptr) fu_loop_commands->NAME(nkeyword, kw); \
  }
FU_MENU_HANDLER(define_menu)
FU_MENU_HANDLER(status_menu)
FU_MENU_HANDLER(print_menu)
FU_MENU_HANDLER(read_menu)
FU_MENU_HANDLER(display_menu_1)
FU_MENU_HANDLER(execute_item_menu)
#undef FU_MENU_HANDLER

bool readln_h(INTEGER16* nkeyword, tm_string_record_t* kw, tm_string_record_t* var_father) {
  if (fu_loop_commands != nullptr) return fu_loop_commands->readln(nkeyword, kw, var_father);
  return tm_interp_readln_cmd(nkeyword, kw, var_father);
}

bool second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw) {
  return n >= 2 && kw[1].len > 0 && (kw[1].char_[0] == 'O' || kw[1].char_[0] == 'o');
}

// An entry with a plain handler, one with an extra test.
#define CMD(W1, EXACT, W2, W3, H, CANON, NK) \
  { W1, EXACT, W2, W3, nullptr, H, nullptr, CANON, NK }
#define CMDT(W1, W2, T, H, CANON, NK) \
  { W1, 0, W2, nullptr, T, H, nullptr, CANON, NK }
// A pop-up menu command: exact length of word 1 (0 any), its handler.
#define CMDM(W1, EXACT, W2, H, CANON, NK) \
  { W1, EXACT, W2, nullptr, popup_menus, H, nullptr, CANON, NK }

}  // namespace

// The dispatch table in the order the words are tested.
extern const tm_command_t fu_commands[];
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
    CMDM("$PMENU", 6, nullptr, print_menu_h, "$PMENU", 1),
    CMDM("$RMENU", 6, nullptr, read_menu_h, "$RMENU", 1),
    CMDM("$DM1", 0, nullptr, display_menu_1_h, "$DM1", 1),
    CMDM("$XIM", 0, nullptr, execute_item_menu_h, "$XIM", 1),
    // A
    CMD("ACT", 0, "SYM", nullptr, fu_activate_symbol_cmd, "ACTivate SYMbol", 2),
    {"ASSI", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_assign_cmd, "ASSIgn", 1},
    // B, D
    CMD("BASE", 0, nullptr, nullptr, fu_base_point_cmd, "BASEpoint", 1),
    CMD("BYE", 3, nullptr, nullptr, fu_bye_cmd, "BYE", 1),
    CMD("DEF", 0, "KEY", nullptr, tm_interp_define_key_cmd, "DEFine KEY", 2),
    CMDM("DEF", 0, "MEN", define_menu_h, "DEFine MENu", 2),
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
    {"READ", 0, nullptr, nullptr, nullptr, nullptr, readln_h, "READln", 1},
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
    CMD("STA", 0, "KEY", nullptr, fu_status_key_cmd, "STAtus KEY", 2),
    CMDM("STA", 0, "MEN", status_menu_h, "STAtus MENu", 2),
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
#undef CMDM
#undef CMDT
#undef CMD
const int fu_ncommands = static_cast<int>(sizeof fu_commands / sizeof fu_commands[0]);

// ---------------------------------------------------------------------------
// The interpreter.

void fu_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father) {
  tm_interp_process_command(loc_str_cmd, arg_father, var_father);
}

const fu_loop_commands_t* fu_loop_commands = nullptr;

tm_interp_program_t fu_interp_program() {
  tm_interp_program_t p = {};
  p.trace_name = "FU_PROCESS_COMMAND";
  p.exec_trace_name = "fu_exec_cmd";
  p.commands = fu_commands;
  p.ncommands = fu_ncommands;
  // Only a command that opens with a quote runs to its closing quote; a
  // ";" inside quotes later in a command ends the command.
  p.split = tm_split_opening_quote;
  p.subst_limit_grows = false;
  p.top_arg = fu_pext.ext_arg;
  p.top_var = fu_pext.top_var;
  p.msg_unknown = "#  !!! Unknown Command  ?? ";
  p.msg_error_on = "# Error on : ";
  p.msg_invalid_arg = "# Found invalid $ARG(n) in command line ";
  p.msg_invalid_var = "# Found invalid $VAR(n) in command line ";
  p.msg_bad_first_char = "BAD First CHAR !! ";
  p.proc_prefix = "fup_";
  p.proc_not_found_blank = true;
  p.help_list_path = "/fuln/help/list_commands";
  p.help_cmd_path = "/fuln/help/fu_1_";
  p.exec_own_tables = true;        // each co-process run has its own empty tables
  p.exec_empty_line_ends = true;   // an empty co-process line ends the run
  p.exec_keeps_blanks = true;      // a co-process line runs as printed, blanks included
  p.exec_long_line_pieces = true;  // a longer co-process line runs in pieces of 198
  p.exec_interrupt_ends = true;    // Control+A ends the reading and the pipe is closed
  p.journal_lines = false;         // the debug log gets the lines, the journal what they show
  p.loose_var_forms = true;        // "$VAR1x" names no variable; ASSIgn's count is also unknown
  return p;
}

void fu_exec_cmd(char* loc_str_cmd) {
  tm_interp_exec_cmd(loc_str_cmd);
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
