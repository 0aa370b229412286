// The symbol editor's command table, written once for both flavours, and the
// description of its interpreter that each flavour registers.
//
// BM_COMMANDS(BOTH, MODEL, MOTIF) lists the commands in the order in which
// the dispatcher tries them. Each flavour expands it into its table with one
// macro per kind of entry, each taking (first word, its exact length or 0,
// second word, third word, extra test, handler, canonical words, number of
// canonical words):
//   BOTH   both flavours; each flavour defines the handler over the shared
//          body bm_<command>_run (the Motif program in motif/hooks.cpp, the
//          Xlib flavour in xlib/brim1.cpp and xlib/brim2.cpp);
//   MODEL  both flavours; the handler is the model's, which the Xlib flavour
//          runs with its file slots handed over (bm_xl_enter, bm_xl_leave);
//   MOTIF  the Motif program only; the Xlib flavour answers them as unknown.
// What a flavour has beyond the list (its own ASSIgn and DO, the Motif
// program's READln and cursor steps, the Xlib flavour's DEFine MENu) it adds
// after the list. No word matches an entry of the list and one of those, so
// their place changes no dispatch.
#pragma once

#include "brim6.h"
#include "tm_interp.h"

#define BM_COMMANDS(BOTH, MODEL, MOTIF)                                                           \
  /* A */                                                                                         \
  BOTH("ACT", 0, "SYM", nullptr, nullptr, bm_activate_symbol_cmd, "ACTivate SYMbol", 2)           \
  BOTH("ADD", 0, "PIN", nullptr, nullptr, bm_add_pin_cmd, "ADD PIN", 2)                           \
  BOTH("ADD", 0, "PRO", nullptr, nullptr, bm_add_property_cmd, "ADD PROperty", 2)                 \
  BOTH("ADD", 0, "FRA", nullptr, nullptr, bm_add_frame_cmd, "ADD FRAme", 2)                       \
  BOTH("ARC", 0, "CON", nullptr, nullptr, bm_arc_continue_cmd, "ARC COntinue", 2)                 \
  BOTH("ARC", 0, "STO", nullptr, nullptr, bm_arc_stop_cmd, "ARC STop", 2)                         \
  /* B, D */                                                                                      \
  BOTH("BASE", 0, nullptr, nullptr, nullptr, bm_base_point_cmd, "BASEpoint", 1)                   \
  BOTH("BYE", 3, nullptr, nullptr, nullptr, bm_bye_cmd, "BYE", 1)                                 \
  MOTIF("DEF", 0, "KEY", nullptr, nullptr, tm_interp_define_key_cmd, "DEFine KEY", 2)             \
  MOTIF("DOB", 0, nullptr, nullptr, nullptr, tm_interp_dobin_cmd, "DOBin", 1)                     \
  MOTIF("DODIR", 0, nullptr, nullptr, nullptr, tm_interp_dodirbin_cmd, "DODIRectbin", 1)          \
  BOTH("DEL", 0, nullptr, nullptr, nullptr, bm_delete_cmd, "DELete", 1)                           \
  BOTH("DIS", 0, nullptr, nullptr, nullptr, bm_display_cmd, "DISplay", 1)                         \
  /* C */                                                                                         \
  MOTIF("COM", 0, nullptr, nullptr, nullptr, tm_interp_command_cmd, "COMmand", 1)                 \
  BOTH("COP", 0, nullptr, nullptr, nullptr, bm_copy_cmd, "COPy", 1)                               \
  BOTH("CHA", 0, "FRA", "DIM", nullptr, bm_change_frame_dimension_cmd, "CHAnge FRAme DIMension",  \
       3)                                                                                         \
  BOTH("CHA", 0, "PRO", "HEI", nullptr, bm_change_prop_height_cmd, "CHAnge PROperty HEIght", 3)   \
  BOTH("CHA", 0, "PRO", "ORI", nullptr, bm_change_prop_orientation_cmd,                           \
       "CHAnge PROperty ORIentation", 3)                                                          \
  BOTH("CHA", 0, "PRO", "POS", nullptr, bm_change_prop_position_cmd, "CHAnge PROperty POSition",  \
       3)                                                                                         \
  MOTIF("CHA", 0, "PRO", "SWI", nullptr, bm_change_prop_switches_cmd, "CHAnge PROperty SWItches", \
        3)                                                                                        \
  BOTH("CHA", 0, "PRO", "VAL", nullptr, bm_change_prop_value_cmd, "CHAnge PROperty VALue", 3)     \
  BOTH("CHA", 0, "SYM", "SEA", nullptr, bm_change_symb_search_path_cmd,                           \
       "CHAnge SYMbol SEArch_path", 3)                                                            \
  BOTH("CHE", 0, "SYM", nullptr, nullptr, bm_check_symbol_cmd, "CHEck SYMbol", 2)                 \
  BOTH("CRE", 0, "COM", nullptr, nullptr, bm_create_component_cmd, "CREate COMponent", 2)         \
  /* E to H */                                                                                    \
  BOTH("EDI", 0, "COM", nullptr, nullptr, bm_edit_component_cmd, "EDIt COMponent", 2)             \
  BOTH("EDI", 0, "PRO", nullptr, nullptr, bm_edit_property_cmd, "EDIt PROperty", 2)               \
  MODEL("GEN", 0, "DAT", nullptr, nullptr, bm_generate_data_cmd, "GENerate DATa", 2)              \
  MOTIF("GEN", 0, "SCR", nullptr, nullptr, bm_generate_script_cmd, "GENerate SCRipt", 2)          \
  BOTH("GRID", 0, nullptr, nullptr, bm_second_begins_with_o, bm_grid_state_cmd, "GRId", 1)        \
  BOTH("GRID", 0, "ST", nullptr, nullptr, bm_grid_step_cmd, "GRId STep", 2)                       \
  BOTH("GRO", 0, "SYM", nullptr, nullptr, bm_grow_symbol_cmd, "GROw SYMbol", 2)                   \
  MOTIF("HAR", 0, nullptr, nullptr, nullptr, bm_hardcopy_cmd, "HARdcopy", 1)                      \
  MOTIF("HEL", 0, nullptr, nullptr, nullptr, bm_help_cmd, "HELp", 1)                              \
  /* I, K, L */                                                                                   \
  BOTH("INS", 0, "SYM", nullptr, nullptr, bm_instantiate_symbol_cmd, "INStantiate SYMbol", 2)     \
  BOTH("LIN", 0, "CON", nullptr, nullptr, bm_line_continue_cmd, "LINe CONtinue", 2)               \
  BOTH("LIN", 0, "STA", nullptr, nullptr, bm_line_start_cmd, "LINe STArt", 2)                     \
  MODEL("LIST", 0, "OBJ", nullptr, nullptr, bm_list_obj_cmd, "LIST OBJ", 2)                       \
  /* M to O */                                                                                    \
  BOTH("MAR", 0, "REC", nullptr, nullptr, bm_mark_rectangle_cmd, "MARk RECtangle", 2)             \
  BOTH("MAR", 0, nullptr, nullptr, nullptr, bm_mark_cmd, "MARk", 1)                               \
  BOTH("MOV", 0, nullptr, nullptr, nullptr, bm_move_cmd, "MOVe", 1)                               \
  BOTH("ORI", 0, nullptr, nullptr, nullptr, bm_origin_cmd, "ORIgin", 1)                           \
  MODEL("OWN", 0, nullptr, nullptr, nullptr, bm_owner_cmd, "OWNer", 1)                            \
  /* P to R */                                                                                    \
  MOTIF("PLO", 0, nullptr, nullptr, nullptr, bm_plot_cmd, "PLOt", 1)                              \
  BOTH("POP", 0, nullptr, nullptr, nullptr, bm_pop_cmd, "POP", 1)                                 \
  MODEL("REDO", 0, nullptr, nullptr, nullptr, bm_redo_cmd, "REDO", 1)                             \
  MOTIF("REPL", 0, nullptr, nullptr, nullptr, bm_replace_cmd, "REPLace", 1)                       \
  MODEL("QUIT", 4, nullptr, nullptr, nullptr, bm_quit_cmd, "QUIT", 1)                             \
  /* S */                                                                                         \
  MODEL("SEA", 0, nullptr, nullptr, nullptr, bm_search_cmd, "SEArch", 1)                          \
  MODEL("SEL", 0, "ARE", nullptr, nullptr, bm_select_area_cmd, "SELect AREa", 2)                  \
  MODEL("SEL", 0, "OBJ", nullptr, nullptr, bm_select_object_cmd, "SELect OBJect", 2)              \
  MODEL("SEL", 0, "PRO", nullptr, nullptr, bm_select_prop_cmd, "SELect PROperty", 2)              \
  MOTIF("SHO", 0, "FIL", nullptr, nullptr, bm_showfile_cmd, "SHOw FILe", 2)                       \
  MOTIF("SHO", 0, "LIN", nullptr, nullptr, bm_show_link_cmd, "SHOw LINk", 2)                      \
  MODEL("SMA", 0, nullptr, nullptr, nullptr, bm_smash_cmd, "SMAsh", 1)                            \
  MOTIF("SNAP", 0, nullptr, nullptr, bm_second_begins_with_o, bm_snap_cmd, "SNAp", 1)             \
  MOTIF("STA", 0, "KEY", nullptr, nullptr, bm_status_key_cmd, "STAtus KEY", 2)                    \
  MODEL("STA", 0, "OBJ", nullptr, nullptr, bm_status_object_cmd, "STAtus OBJect", 2)              \
  MOTIF("STA", 0, "PRO", nullptr, nullptr, bm_status_prop_cmd, "STAtus PROperty", 2)              \
  MOTIF("SYST", 0, nullptr, nullptr, nullptr, tm_interp_system_cmd, "SYSTem", 1)                  \
  /* T, U */                                                                                      \
  MOTIF("TEM", 0, "LIN", nullptr, nullptr, bm_template_line_cmd, "TEMplate LINe", 2)              \
  MOTIF("TEM", 0, "PA", nullptr, nullptr, bm_template_page_cmd, "TEMplate PAge", 2)               \
  MODEL("TEM", 0, "PRO", nullptr, nullptr, bm_template_prop_cmd, "TEMplate PROperty", 2)          \
  MOTIF("TRAN", 0, nullptr, nullptr, bm_second_begins_with_o, bm_transcript_cmd, "TRANscript", 1) \
  MODEL("UNDO", 0, nullptr, nullptr, nullptr, bm_undo_cmd, "UNDO", 1)                             \
  MOTIF("UPD", 0, nullptr, nullptr, nullptr, bm_update_cmd, "UPDate", 1)                          \
  MODEL("UNS", 0, "ALL", nullptr, nullptr, bm_unselect_all_cmd, "UNSelect ALL", 2)                \
  MODEL("UNS", 0, "ARE", nullptr, nullptr, bm_unselect_area_cmd, "UNSelect AREa", 2)              \
  /* V to Z */                                                                                    \
  MOTIF("VIE", 0, "ALL", nullptr, nullptr, bm_view_all_cmd, "VIEw ALL", 2)                        \
  MOTIF("VIE", 0, "ARE", nullptr, nullptr, bm_view_area_cmd, "VIEw AREa", 2)                      \
  MOTIF("VIE", 0, "EDI", "COM", nullptr, bm_view_edit_component_cmd, "VIEw EDIt COMponent", 3)    \
  MODEL("VIE", 0, "SYM", nullptr, nullptr, bm_view_symbol_cmd, "VIEw SYMbol", 2)

// An entry of a table built from the list.
#define BM_COMMAND_ENTRY(W1, EXACT, W2, W3, TEST, HANDLER, CANONICAL, N) \
  {W1, EXACT, W2, W3, TEST, HANDLER, nullptr, CANONICAL, N},
// A command of the list that a flavour does not have.
#define BM_COMMAND_NONE(W1, EXACT, W2, W3, TEST, HANDLER, CANONICAL, N)

// GRId, SNAp and TRANscript ON or OFF: the second word begins with O.
bool bm_second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw);

// LIST OBJ: the object dump list_obj_file of the edit file.
void bm_list_obj_cmd(INTEGER16* nkeyword, bm_array_keyword_t keyword);

// The interpreter's description both flavours share: names, texts, word
// splitting and the top-level $ARG and $VAR tables of bm_pext, with the
// given table. Each flavour adds its text for an unknown command and its
// hooks.
tm_interp_program_t bm_interp_program(const tm_command_t* commands, int ncommands);
