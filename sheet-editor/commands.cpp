// The sheet editor's command language, shared by its Motif and Xlib
// flavours: the one command table in dispatch order over the command
// handlers, the interpreter's texts, the "?" completion, the named
// procedures both flavours offer, and the dispatcher entries. Each flavour
// registers the interpreter with its own hooks to the display and hands the
// table its own commands (kv_flavour_commands_t in kolv5.h): the commands
// whose form is its own and the pop-up menu commands only the Xlib flavour
// has.
#include <cstring>

#include "copy.h"
#include "edit_dialog.h"
#include "handlers.h"
#include "nets.h"
#include "outputs.h"
#include "properties.h"
#include "symbols.h"

namespace {

// Null until kv_register_flavour stores the flavour's table here. The wrapper handlers, readln_h,
// popup_menus and kv_process_command all go through it without testing the pointer itself, so
// registration has to come before the first command line. Only the pointer is kept, so the
// structure it points to must stay alive as long as commands can run.
const kv_flavour_commands_t* kv_flavour_commands = nullptr;

// Extra test that lets ON and OFF forms through to a handler and leaves other forms to later
// entries. GRID OFF passes here and reaches kv_grid_state_cmd. GRID STEP 5 fails on the S, so the
// next GRID entry, which asks for STE, can take it.
bool second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw) {
  // The count is checked before kw[1] is read, and its length before its first character, so a
  // command given as a single word or with an empty second word is refused without looking at
  // leftover text. Just the first letter counts: OFF, on and Other all pass.
  return n >= 2 && kw[1].len > 0 && (kw[1].char_[0] == 'O' || kw[1].char_[0] == 'o');
}

// Handlers of the "$" words: each move takes no words; each flavour
// provides the moves (kolv5.h).
#define KV_MOVE(NAME)                              \
  void NAME##_h(INTEGER16*, tm_string_record_t*) { \
    NAME();                                        \
  }
// The moves have no parameters, while the command table stores handlers taking a word count and a
// word array. Each line here defines a function with the suffix _h that has the table's signature,
// drops the words and calls the move. A new move needs a line here and its own entry in
// kv_commands; the order of these lines has no effect on dispatch.
KV_MOVE(kv_cursor_up_1st)
KV_MOVE(kv_cursor_left_1st)
KV_MOVE(kv_cursor_down_1st)
KV_MOVE(kv_cursor_right_1st)
KV_MOVE(kv_cursor_up_4st)
KV_MOVE(kv_cursor_left_4st)
KV_MOVE(kv_cursor_down_4st)
KV_MOVE(kv_cursor_right_4st)
KV_MOVE(kv_vptranslate_up_5st)
KV_MOVE(kv_vptranslate_left_5st)
KV_MOVE(kv_vptranslate_down_5st)
KV_MOVE(kv_vptranslate_right_5st)
KV_MOVE(kv_vptranslate_up_20st)
KV_MOVE(kv_vptranslate_left_20st)
KV_MOVE(kv_vptranslate_down_20st)
KV_MOVE(kv_vptranslate_right_20st)
KV_MOVE(kv_vptranslate_up_80st)
KV_MOVE(kv_vptranslate_left_80st)
KV_MOVE(kv_vptranslate_down_80st)
KV_MOVE(kv_vptranslate_right_80st)
#undef KV_MOVE

// The entries whose handler is the flavour's own.
#define KV_FLAVOUR(NAME)                                       \
  void NAME##_h(INTEGER16* nkeyword, tm_string_record_t* kw) { \
    kv_flavour_commands->NAME(nkeyword, kw);                   \
  }
KV_FLAVOUR(activate_symbol)
KV_FLAVOUR(update)
KV_FLAVOUR(mark)
KV_FLAVOUR(mark_rectangle)
KV_FLAVOUR(select_area)
KV_FLAVOUR(view_all)
KV_FLAVOUR(view_area)
KV_FLAVOUR(view_sheet)
KV_FLAVOUR(print_menu)
KV_FLAVOUR(read_menu)
KV_FLAVOUR(display_menu_1)
KV_FLAVOUR(execute_item_menu)
KV_FLAVOUR(define_menu)
KV_FLAVOUR(status_menu)
#undef KV_FLAVOUR

bool readln_h(INTEGER16* nkeyword, tm_string_record_t* kw, tm_string_record_t* var_father) {
  // Unlike the other flavour wrappers, this one also receives the caller's variables and returns a
  // result, which goes back unchanged. That is why the READ entry in kv_commands leaves the plain
  // handler column null and puts this function in the column after it, as ASSI does.
  return kv_flavour_commands->readln(nkeyword, kw, var_father);
}

// The pop-up menu commands exist only in a flavour with pop-up menus.
bool popup_menus(INTEGER16, const tm_string_record_t*) {
  // define_menu stands for the whole set of menu commands. The wrappers for the other menu
  // commands do not check their own pointers, so a flavour that sets define_menu must also set
  // print_menu, read_menu, display_menu_1, execute_item_menu and status_menu.
  return kv_flavour_commands->define_menu != nullptr;
}

// An entry with a plain handler, one with an extra test, and a pop-up menu
// command (an unknown command in a flavour without pop-up menus).
#define CMD(W1, EXACT, W2, W3, H, CANON, NK) \
  { W1, EXACT, W2, W3, nullptr, H, nullptr, CANON, NK }
// T is called with the word count and the words, and has to accept them before H applies. An entry
// made this way names no second word, because T does the looking: GHO, GRID, SMA, SNA and TRANS
// all use second_begins_with_o.
#define TEST(W1, T, H, CANON, NK) \
  { W1, 0, nullptr, nullptr, T, H, nullptr, CANON, NK }
// The flavour is asked through popup_menus when the entry is tested, not when the table is built.
// The table is constant and shared, and no flavour is registered yet when it is set up, so the
// choice cannot be made any earlier.
#define MENU(W1, EXACT, W2, H, CANON, NK) \
  { W1, EXACT, W2, nullptr, popup_menus, H, nullptr, CANON, NK }

// The dispatch table, in the order the tests run (a word can only match
// entries of its own first-letter group, so one list keeps the groups'
// orders).
const tm_command_t kv_commands[] = {
    // "$": cursor and view moves, pop-up menus.
    CMD("$CU1", 4, nullptr, nullptr, kv_cursor_up_1st_h, "$CU1", 1),
    CMD("$CD1", 4, nullptr, nullptr, kv_cursor_down_1st_h, "$CD1", 1),
    CMD("$CL1", 4, nullptr, nullptr, kv_cursor_left_1st_h, "$CL1", 1),
    CMD("$CR1", 4, nullptr, nullptr, kv_cursor_right_1st_h, "$CR1", 1),
    CMD("$CU4", 4, nullptr, nullptr, kv_cursor_up_4st_h, "$CU4", 1),
    CMD("$CD4", 4, nullptr, nullptr, kv_cursor_down_4st_h, "$CD4", 1),
    CMD("$CL4", 4, nullptr, nullptr, kv_cursor_left_4st_h, "$CL4", 1),
    CMD("$CR4", 4, nullptr, nullptr, kv_cursor_right_4st_h, "$CR4", 1),
    CMD("$VPTU5", 6, nullptr, nullptr, kv_vptranslate_up_5st_h, "$VPTU5", 1),
    CMD("$VPTD5", 6, nullptr, nullptr, kv_vptranslate_down_5st_h, "$VPTD5", 1),
    CMD("$VPTL5", 6, nullptr, nullptr, kv_vptranslate_left_5st_h, "$VPTL5", 1),
    CMD("$VPTR5", 6, nullptr, nullptr, kv_vptranslate_right_5st_h, "$VPTR5", 1),
    CMD("$VPTU2", 7, nullptr, nullptr, kv_vptranslate_up_20st_h, "$VPTU20", 1),
    CMD("$VPTD2", 7, nullptr, nullptr, kv_vptranslate_down_20st_h, "$VPTD20", 1),
    CMD("$VPTL2", 7, nullptr, nullptr, kv_vptranslate_left_20st_h, "$VPTL20", 1),
    CMD("$VPTR2", 7, nullptr, nullptr, kv_vptranslate_right_20st_h, "$VPTR20", 1),
    CMD("$VPTU8", 7, nullptr, nullptr, kv_vptranslate_up_80st_h, "$VPTU80", 1),
    CMD("$VPTD8", 7, nullptr, nullptr, kv_vptranslate_down_80st_h, "$VPTD80", 1),
    CMD("$VPTL8", 7, nullptr, nullptr, kv_vptranslate_left_80st_h, "$VPTL80", 1),
    CMD("$VPTR8", 7, nullptr, nullptr, kv_vptranslate_right_80st_h, "$VPTR80", 1),
    MENU("$PMENU", 6, nullptr, print_menu_h, "$PMENU", 1),
    MENU("$RMENU", 6, nullptr, read_menu_h, "$RMENU", 1),
    MENU("$DM1", 0, nullptr, display_menu_1_h, "$DM1", 1),
    MENU("$XIM", 0, nullptr, execute_item_menu_h, "$XIM", 1),
    // A
    CMD("ACT", 0, "SYM", nullptr, activate_symbol_h, "ACTivate SYMbol", 2),
    CMD("ADD", 0, "FRA", nullptr, kv_add_frame_cmd, "ADD FRAme", 2),
    CMD("ADD", 0, "PRO", nullptr, kv_add_property_cmd, "ADD PROperty", 2),
    {"ASSI", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_assign_cmd, "ASSIgn", 1},
    // B, D
    CMD("BASE", 0, nullptr, nullptr, kv_base_point_cmd, "BASEpoint", 1),
    CMD("BYE", 3, nullptr, nullptr, kv_bye_cmd, "BYE", 1),
    CMD("DEF", 0, "KEY", nullptr, tm_interp_define_key_cmd, "DEFine KEY", 2),
    MENU("DEF", 0, "MEN", define_menu_h, "DEFine MENu", 2),
    CMD("DEN", 0, "INS", nullptr, kv_denum_inst_cmd, "DENumerotate INSTance", 2),
    CMD("DO", 2, nullptr, nullptr, tm_interp_do_cmd, "DO", 1),
    CMD("DOB", 0, nullptr, nullptr, tm_interp_dobin_cmd, "DOBin", 1),
    CMD("DODIR", 0, nullptr, nullptr, tm_interp_dodirbin_cmd, "DODIRectbin", 1),
    CMD("DEL", 0, nullptr, nullptr, kv_delete_cmd, "DELete", 1),
    CMD("DISC", 0, nullptr, nullptr, kv_disconnect_cmd, "DISConnect", 1),
    CMD("DISP", 0, nullptr, nullptr, kv_display_cmd, "DISplay", 1),
    // C
    CMD("COM", 0, nullptr, nullptr, tm_interp_command_cmd, "COMmand", 1),
    CMD("COP", 0, nullptr, nullptr, kv_copy_cmd, "COPy", 1),
    CMD("CHA", 0, "FRA", "DIM", kv_change_frame_dimension_cmd, "CHAnge FRAme DIMension", 3),
    CMD("CHA", 0, "PRO", "HEI", kv_change_prop_height_cmd, "CHAnge PROperty HEIght", 3),
    CMD("CHA", 0, "PRO", "ORI", kv_change_prop_orientation_cmd, "CHAnge PROperty ORIentation", 3),
    CMD("CHA", 0, "PRO", "POS", kv_change_prop_position_cmd, "CHAnge PROperty POSition", 3),
    CMD("CHA", 0, "PRO", "SWI", kv_change_prop_switches_cmd, "CHAnge PROperty SWItches", 3),
    CMD("CHA", 0, "PRO", "VAL", kv_change_prop_value_cmd, "CHAnge PROperty VALue", 3),
    CMD("CHA", 0, "SYM", "SEA", kv_change_symb_search_path_cmd, "CHAnge SYMbol SEArch_path", 3),
    CMD("CHA", 0, "NET", "WID", kv_change_net_width_cmd, "CHAnge NET WIDth", 3),
    CMD("CHE", 0, "SHE", nullptr, kv_check_sheet_cmd, "CHEck SHEet", 2),
    // E to H
    CMD("EDI", 0, "INS", nullptr, kv_edit_instance_cmd, "EDIt INStance", 2),
    CMD("EDI", 0, "NET", nullptr, kv_edit_net_cmd, "EDIt NET", 2),
    CMD("EDI", 0, "PIN", nullptr, kv_edit_pin_cmd, "EDIt PIN", 2),
    CMD("EDI", 0, "PRO", nullptr, kv_edit_property_cmd, "EDIt PROperty", 2),
    CMD("FLI", 0, nullptr, nullptr, kv_flip_cmd, "FLIp", 1),
    CMD("GEN", 0, "DAT", nullptr, kv_generate_data_cmd, "GENerate DATa", 2),
    CMD("GEN", 0, "SCR", nullptr, kv_generate_script_cmd, "GENerate SCRipt", 2),
    TEST("GHO", second_begins_with_o, kv_ghost_state_cmd, "GHOst", 1),
    CMD("GIV", 0, nullptr, nullptr, kv_give_cmd, "GIVe", 1),
    CMD("G", 1, nullptr, nullptr, kv_give_cmd, "GIVe", 1),
    TEST("GRID", second_begins_with_o, kv_grid_state_cmd, "GRID", 1),
    CMD("GRID", 0, "STE", nullptr, kv_grid_step_cmd, "GRID STEp", 2),
    CMD("HAR", 0, nullptr, nullptr, kv_hardcopy_cmd, "HARDcopy", 1),
    CMD("HEL", 0, nullptr, nullptr, tm_interp_help_cmd, "HELp", 1),
    // I, K, L
    CMD("INS", 0, "SYM", nullptr, kv_instantiate_symbol_cmd, "INStantiate SYMbol", 2),
    CMD("LIST", 0, "OBJ", nullptr, kv_list_obj_cmd, "LIST OBJ", 2),
    // M to O
    CMD("MARK", 4, "RECT", nullptr, mark_rectangle_h, "MARK RECTangle", 2),
    CMD("MARK", 4, nullptr, nullptr, mark_h, "MARK", 1),
    CMD("MOVE", 0, nullptr, nullptr, kv_move_cmd, "MOVe", 1),
    CMD("NET", 0, "CON", nullptr, kv_net_continue_cmd, "NET CONtinue", 2),
    CMD("NET", 0, "STA", nullptr, kv_net_start_cmd, "NET STArt", 2),
    CMD("NUM", 0, "INS", nullptr, kv_num_inst_cmd, "NUMerotate INSTance", 2),
    CMD("OWN", 0, nullptr, nullptr, kv_owner_cmd, "OWNer", 1),
    // P to R
    CMD("PLO", 0, nullptr, nullptr, kv_plot_cmd, "PLOt", 1),
    CMD("POP", 0, nullptr, nullptr, kv_pop_cmd, "POP", 1),
    {"READ", 0, nullptr, nullptr, nullptr, nullptr, readln_h, "READln", 1},
    CMD("REDO", 0, nullptr, nullptr, kv_redo_cmd, "REDO", 1),
    CMD("REPL", 0, nullptr, nullptr, kv_replace_cmd, "REPlace", 1),
    CMD("ROTA", 0, nullptr, nullptr, kv_rotate_cmd, "ROTate", 1),
    CMD("QUIT", 4, nullptr, nullptr, kv_quit_cmd, "QUIT", 1),
    // S
    CMD("SAV", 0, nullptr, nullptr, kv_save_cmd, "SAVe", 1),
    CMD("SEA", 0, nullptr, nullptr, kv_search_cmd, "SEArch", 1),
    CMD("SEL", 0, "ARE", nullptr, select_area_h, "SELect AREa", 2),
    CMD("SEL", 0, "OBJ", nullptr, kv_select_object_cmd, "SELect OBJect", 2),
    CMD("SEL", 0, "PIN", nullptr, kv_select_pin_cmd, "SELect PIN", 2),
    CMD("SEL", 0, "NET", nullptr, kv_select_net_cmd, "SELect NET", 2),
    CMD("SEL", 0, "PRO", nullptr, kv_select_prop_cmd, "SELect PROperty", 2),
    CMD("SEN", 0, nullptr, nullptr, kv_send_cmd, "SENd", 1),
    CMD("SHO", 0, "FIL", nullptr, tm_interp_showfile_cmd, "SHOw FILe", 2),
    CMD("SHO", 0, "LIN", nullptr, kv_show_link_cmd, "SHOw LINk", 2),
    TEST("SMA", second_begins_with_o, kv_smash_cmd, "SMAsh", 1),
    TEST("SNA", second_begins_with_o, kv_snap_cmd, "SNAp", 1),
    CMD("STA", 0, "KEY", nullptr, tm_interp_status_key_cmd, "STAtus KEY", 2),
    MENU("STA", 0, "MEN", status_menu_h, "STAtus MENu", 2),
    CMD("STA", 0, "NET", nullptr, kv_status_net_cmd, "STAtus NET", 2),
    CMD("STA", 0, "OBJ", nullptr, kv_status_object_cmd, "STAtus OBJect", 2),
    CMD("STA", 0, "PRO", nullptr, kv_status_prop_cmd, "STAtus PROperty", 2),
    CMD("SYST", 0, nullptr, nullptr, tm_interp_system_cmd, "SYSTem", 1),
    // T, U
    CMD("TEMP", 0, "DOT", nullptr, kv_template_dot_cmd, "TEMPlate DOT", 2),
    CMD("TEMP", 0, "NET", nullptr, kv_template_net_cmd, "TEMPlate NET", 2),
    CMD("TEMP", 0, "PA", nullptr, kv_template_page_cmd, "TEMPlate PAge", 2),
    CMD("TEM", 0, "PRO", nullptr, kv_template_prop_cmd, "TEMPlate PROperty", 2),
    TEST("TRANS", second_begins_with_o, kv_transcript_cmd, "TRANScript", 1),
    CMD("UNDO", 0, nullptr, nullptr, kv_undo_cmd, "UNDO", 1),
    CMD("UPD", 0, nullptr, nullptr, update_h, "UPDate", 1),
    CMD("UNS", 0, "AL", nullptr, kv_unselect_all_cmd, "UNSelect ALl", 2),
    CMD("UNS", 0, "AR", nullptr, kv_unselect_area_cmd, "UNSelect ARea", 2),
    // V to Z
    CMD("VIE", 0, "AL", nullptr, view_all_h, "VIEw ALl", 2),
    CMD("VIE", 0, "AR", nullptr, view_area_h, "VIEw AREa", 2),
    CMD("VIE", 0, "SHE", nullptr, view_sheet_h, "VIEw SHEet", 2),
};
#undef CMD
#undef TEST
#undef MENU

// ---- Completion ----

void append_real(tm_string_record_t* line, INTEGER32 v) {
  // The number is converted into a scratch record first and then joined to the line. The separator
  // added after it is what keeps two values apart when a caller appends x and y one after the
  // other.
  tm_string_record_t num;
  tm_real_to_string(v, &num);
  tm_concat_line(&num, line);
  tm_concat_sp(line);
}

// Offers the base point command filled in with the point now in force, x before y.
void complete_base(tm_string_record_t* line) {
  // The copy starts the line afresh, replacing what the user typed, so it must come before the
  // values are appended. The other completions follow the same order.
  tm_copy_const(" BASEpoint Edit ", line);
  append_real(line, tm_vext.base_point.x);
  append_real(line, tm_vext.base_point.y);
}

// Offers the grid step of the sheet being edited. It is kept apart from complete_grid because step
// and state are separate commands with separate inquiries.
void complete_grid_step(tm_string_record_t* line) {
  // Starting from 0 gives the line a defined value even if the inquiry leaves the step untouched.
  INTEGER32 step = 0;
  tm_inq_grid_step(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &step, status);
  tm_copy_const(" GRId STep ", line);
  append_real(line, step);
}

// Shows the present state rather than the opposite one: a grid that is on yields the ON form. Both
// ON and OFF start with the O that second_begins_with_o looks for in the GRID entry.
void complete_grid(tm_string_record_t* line) {
  bool on = false;
  tm_inq_grid_state(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &on, status);
  tm_copy_const(on ? " GRId ON " : " GRId OFF ", line);
}

// Offers the owner form that matches kv_pext.owner_prop, which counts from 1 while the array
// counts from 0: a value of 3 picks forms[2], the Frame form. The order of the texts must
// therefore follow the numbering of owner_prop.
void complete_owner(tm_string_record_t* line) {
  static constexpr const char* forms[4] = {" OWNer Body  ", " OWNer Pin  ", " OWNer Frame  ",
                                           " OWNer Net  "};
  // A value outside 1 to 4 would index past the array. It is set back to 1 in the shared state
  // itself, not in a local copy, so asking for completion with a value of 7 offers Body and leaves
  // owner_prop at 1.
  if (kv_pext.owner_prop < 1 || kv_pext.owner_prop > 4) kv_pext.owner_prop = 1;
  tm_copy_const(forms[kv_pext.owner_prop - 1], line);
}

// Reads the flag straight from the editor's shared state; unlike the grid completions it needs no
// inquiry on the edited file.
void complete_smash(tm_string_record_t* line) {
  tm_copy_const(kv_pext.smash_done ? " SMAsh ON " : " SMAsh OFF ", line);
}

// Offers the page size of the sheet being edited, x before y. Both start at 0, so the line is well
// defined even if the inquiry sets nothing.
void complete_page(tm_string_record_t* line) {
  tm_pointreal_t dim = {0, 0};
  tm_inq_page_dim(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &dim, status);
  tm_copy_const(" TEMPlate PAge ", line);
  append_real(line, dim.x);
  append_real(line, dim.y);
}

// Each rule pairs the leading letters of a command with the function that writes its completed
// line. The two GRI rules share their first word, so the second word decides between step and
// state. A command that should answer to completion needs a rule here as well as its entry in
// kv_commands.
const tm_expand_rule_t kv_expand_rules[] = {
    {"BASE", nullptr, complete_base}, {"GRI", "ST", complete_grid_step},
    {"GRI", "", complete_grid},       {"OWN", nullptr, complete_owner},
    {"SMA", nullptr, complete_smash}, {"TEMP", "PA", complete_page},
};

}  // namespace

// Returns the description of the command language by value, holding the parts both flavours share.
// A flavour can add its own hooks to its copy before passing it to kv_register_flavour; nothing is
// registered here.
tm_interp_program_t kv_interp_program() {
  // Clearing the structure leaves the fields not set below as null or zero rather than undefined.
  tm_interp_program_t p = {};
  p.trace_name = "KV_PROCESS_COMMAND";
  p.exec_trace_name = "kv_exec_cmd";
  p.commands = kv_commands;
  // The count comes from the array itself, so adding or removing an entry needs no change here.
  p.ncommands = static_cast<int>(sizeof kv_commands / sizeof kv_commands[0]);
  p.split = tm_split_sheet_editor;
  p.subst_limit_grows = false;
  // These are the same top-level arguments and variables that kv_run_line passes on, so a line
  // started from the program and one started by the interpreter work on one set.
  p.top_arg = kv_pext.ext_arg;
  p.top_var = kv_pext.top_var;
  p.msg_unknown = "#  !!! Unknown Command  ?? ";
  p.msg_error_on = "# Error on : ";
  p.msg_invalid_arg = "# Found invalid $ARG(n) in command line ";
  p.msg_invalid_var = "# Found invalid $VAR(n) in command line ";
  p.msg_bad_first_char = "BAD First CHAR !! ";
  p.proc_prefix = "kvp_";
  p.help_list_path = "/kolv/help/list_commands";
  p.help_cmd_path = "/kolv/help/kv_1_";
  // A co-process line longer than 198 characters runs in pieces of 198.
  p.exec_long_line_pieces = true;
  p.taken_back = kv_after_take_back;
  return p;
}

// Connects a flavour to the shared interpreter and must be called before any line is processed.
// The procedures are registered here once for both flavours, under strings equal to their function
// names; the string is what a caller by name depends on, so renaming a function does not by itself
// change it.
void kv_register_flavour(const tm_interp_program_t* program,
                         const kv_flavour_commands_t* commands) {
  tm_interp_register(program);
  kv_flavour_commands = commands;
  tm_register_procedure("kv_check_net_invariants", kv_check_net_invariants);
  tm_register_procedure("kv_check_pin_wiring", kv_check_pin_wiring);
  tm_register_procedure("kv_select_ends_at", kv_select_ends_at);
  tm_register_procedure("kv_delete_insts_at", kv_delete_insts_at);
  tm_register_procedure("kv_time_bus_wiring", kv_time_bus_wiring);
  tm_register_procedure("kv_show_base_point", kv_show_base_point);
  tm_register_procedure("kv_show_selection_bounds", kv_show_selection_bounds);
}

// Runs one line with the arguments and variables of its caller, after giving the flavour a chance
// to act first.
void kv_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father) {
  // The hook is optional, and a flavour that needs no preparation leaves it null. It runs before
  // the interpreter sees the line, so whatever it changes is already in place when the handlers
  // run.
  if (kv_flavour_commands->before_line != nullptr) kv_flavour_commands->before_line();
  tm_interp_process_command(loc_str_cmd, arg_father, var_father);
}

// Lets program code run a command given as a C string, as if at top level. It goes through
// kv_process_command, so the flavour's before_line hook applies here too. The text must not be
// null, and anything beyond tm_string_max_len characters is dropped.
void kv_run_line(const char* text) {
  tm_string_record_t line = {};
  // Bounding the length here bounds the copy below as well. For UNDO, n is 4, four characters are
  // copied and len becomes 4; the terminator is not copied, since the record carries its own
  // length.
  const size_t n = strnlen(text, tm_string_max_len);
  memcpy(line.char_, text, n);
  line.len = static_cast<INTEGER32>(n);
  kv_process_command(&line, kv_pext.ext_arg, kv_pext.top_var);
}

// Hands the text directly to the interpreter's own entry, without calling before_line here. The
// long line setting from kv_interp_program belongs to this path: a line of 450 characters would
// run as pieces of 198, 198 and 54.
void kv_exec_cmd(char* loc_str_cmd) {
  tm_interp_exec_cmd(loc_str_cmd);
}

// Completes the line in place: the function of the matching rule overwrites the caller's record
// with the full command and its current values, and the command itself is not carried out. The
// message passed last is for a line that no rule covers.
void kv_expand_cmd(tm_string_record_t* loc_str_cmd) {
  tm_interp_expand(loc_str_cmd, kv_expand_rules,
                   static_cast<int>(sizeof kv_expand_rules / sizeof kv_expand_rules[0]),
                   "#  !! Unknown Command or not implemented for expand  ?? ");
}
