// The logic simulator's command table, written once for both flavours, and
// the description of its interpreter that each flavour registers.
//
// DK_COMMANDS(BOTH, OWN, MOTIF, XLIB) lists the commands in the order in
// which the dispatcher tries them (only the order of entries whose first
// words overlap matters: MARK RECtangle before MARK, LIST OBJ before LISt).
// Each flavour expands it into its table with one macro per kind of entry,
// each taking the fields of a table entry (first word, its exact length or
// 0, second word, third word, extra test, handler, handler that may end a
// co-process, canonical words, number of canonical words):
//   BOTH   both flavours, the one shared handler;
//   OWN    both flavours, each with its own handler of that name: the Motif
//          program acts on the page shown (motif/), the Xlib flavour on the
//          viewport under the pointer (xlib/);
//   MOTIF  the Motif program only;
//   XLIB   the Xlib flavour only.
// Where the two flavours differ in an entry, the entry is given twice, once
// for each, side by side.
#pragma once

#include "lusp_cmd.h"
#include "lusp_context.h"
#include "tm_interp.h"

#define DK_COMMANDS(BOTH, OWN, MOTIF, XLIB)                                                        \
  /* $: the cursor and view steps of the arrow keys, the pop-up menus */                           \
  OWN("$CU1", 4, nullptr, nullptr, nullptr, dk_cursor_up_1st, nullptr, "$CU1", 1)                  \
  OWN("$CL1", 4, nullptr, nullptr, nullptr, dk_cursor_left_1st, nullptr, "$CL1", 1)                \
  OWN("$CD1", 4, nullptr, nullptr, nullptr, dk_cursor_down_1st, nullptr, "$CD1", 1)                \
  OWN("$CR1", 4, nullptr, nullptr, nullptr, dk_cursor_right_1st, nullptr, "$CR1", 1)               \
  OWN("$CU4", 4, nullptr, nullptr, nullptr, dk_cursor_up_4st, nullptr, "$CU4", 1)                  \
  OWN("$CL4", 4, nullptr, nullptr, nullptr, dk_cursor_left_4st, nullptr, "$CL4", 1)                \
  OWN("$CD4", 4, nullptr, nullptr, nullptr, dk_cursor_down_4st, nullptr, "$CD4", 1)                \
  OWN("$CR4", 4, nullptr, nullptr, nullptr, dk_cursor_right_4st, nullptr, "$CR4", 1)               \
  XLIB("$PMENU", 6, nullptr, nullptr, nullptr, tm_xl_app_pmenu_cmd, nullptr, "$PMENU", 1)          \
  XLIB("$RMENU", 6, nullptr, nullptr, nullptr, tm_xl_app_rmenu_cmd, nullptr, "$RMENU", 1)          \
  OWN("$VPTU5", 6, nullptr, nullptr, nullptr, dk_vptranslate_up_5st, nullptr, "$VPTU5", 1)         \
  OWN("$VPTL5", 6, nullptr, nullptr, nullptr, dk_vptranslate_left_5st, nullptr, "$VPTL5", 1)       \
  OWN("$VPTD5", 6, nullptr, nullptr, nullptr, dk_vptranslate_down_5st, nullptr, "$VPTD5", 1)       \
  OWN("$VPTR5", 6, nullptr, nullptr, nullptr, dk_vptranslate_right_5st, nullptr, "$VPTR5", 1)      \
  /* Seven characters: the Motif program takes the whole word, the Xlib */                         \
  /* flavour does not examine the seventh. */                                                      \
  MOTIF("$VPTU20", 7, nullptr, nullptr, nullptr, dk_vptranslate_up_20st, nullptr, "$VPTU20", 1)    \
  MOTIF("$VPTL20", 7, nullptr, nullptr, nullptr, dk_vptranslate_left_20st, nullptr, "$VPTL20", 1)  \
  MOTIF("$VPTD20", 7, nullptr, nullptr, nullptr, dk_vptranslate_down_20st, nullptr, "$VPTD20", 1)  \
  MOTIF("$VPTR20", 7, nullptr, nullptr, nullptr, dk_vptranslate_right_20st, nullptr, "$VPTR20", 1) \
  MOTIF("$VPTU80", 7, nullptr, nullptr, nullptr, dk_vptranslate_up_80st, nullptr, "$VPTU80", 1)    \
  MOTIF("$VPTL80", 7, nullptr, nullptr, nullptr, dk_vptranslate_left_80st, nullptr, "$VPTL80", 1)  \
  MOTIF("$VPTD80", 7, nullptr, nullptr, nullptr, dk_vptranslate_down_80st, nullptr, "$VPTD80", 1)  \
  MOTIF("$VPTR80", 7, nullptr, nullptr, nullptr, dk_vptranslate_right_80st, nullptr, "$VPTR80", 1) \
  XLIB("$VPTU2", 7, nullptr, nullptr, nullptr, dk_vptranslate_up_20st, nullptr, "$VPTU20", 1)      \
  XLIB("$VPTD2", 7, nullptr, nullptr, nullptr, dk_vptranslate_down_20st, nullptr, "$VPTD20", 1)    \
  XLIB("$VPTL2", 7, nullptr, nullptr, nullptr, dk_vptranslate_left_20st, nullptr, "$VPTL20", 1)    \
  XLIB("$VPTR2", 7, nullptr, nullptr, nullptr, dk_vptranslate_right_20st, nullptr, "$VPTR20", 1)   \
  XLIB("$VPTU8", 7, nullptr, nullptr, nullptr, dk_vptranslate_up_80st, nullptr, "$VPTU80", 1)      \
  XLIB("$VPTD8", 7, nullptr, nullptr, nullptr, dk_vptranslate_down_80st, nullptr, "$VPTD80", 1)    \
  XLIB("$VPTL8", 7, nullptr, nullptr, nullptr, dk_vptranslate_left_80st, nullptr, "$VPTL80", 1)    \
  XLIB("$VPTR8", 7, nullptr, nullptr, nullptr, dk_vptranslate_right_80st, nullptr, "$VPTR80", 1)   \
  XLIB("$DM1", 0, nullptr, nullptr, nullptr, tm_xl_app_dm1_cmd, nullptr, "$DM1", 1)                \
  XLIB("$XIM", 0, nullptr, nullptr, nullptr, tm_xl_app_xim_cmd, nullptr, "$XIM", 1)                \
  /* A, B */                                                                                       \
  BOTH("ASSI", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_assign_cmd, "ASSIgn", 1)           \
  BOTH("BASE", 0, nullptr, nullptr, nullptr, dk_base_point_cmd, nullptr, "BASEpoint", 1)           \
  OWN("BYE", 3, nullptr, nullptr, nullptr, dk_bye_cmd, nullptr, "BYE", 1)                          \
  BOTH("BREAK", 5, nullptr, nullptr, nullptr, dk_break_cmd, nullptr, "BREAK", 1)                   \
  /* D, C */                                                                                       \
  BOTH("DEF", 0, "BUS", nullptr, nullptr, dk_define_bus_cmd, nullptr, "DEFine BUS", 2)             \
  BOTH("DEF", 0, "KEY", nullptr, nullptr, tm_interp_define_key_cmd, nullptr, "DEFine KEY", 2)      \
  XLIB("DEF", 0, "MEN", nullptr, nullptr, dk_define_menu_cmd, nullptr, "DEFine MENu", 2)           \
  BOTH("DO", 2, nullptr, nullptr, nullptr, tm_interp_do_cmd, nullptr, "DO", 1)                     \
  BOTH("DOB", 0, nullptr, nullptr, nullptr, tm_interp_dobin_cmd, nullptr, "DOBin", 1)              \
  BOTH("DODIR", 0, nullptr, nullptr, nullptr, tm_interp_dodirbin_cmd, nullptr, "DODIRectbin", 1)   \
  BOTH("DISP", 0, nullptr, nullptr, nullptr, dk_display_cmd, nullptr, "DISplay", 1)                \
  BOTH("COM", 0, nullptr, nullptr, nullptr, tm_interp_command_cmd, nullptr, "COMmand", 1)          \
  BOTH("CHA", 0, "PRO", "SWI", nullptr, dk_change_prop_switches_cmd, nullptr,                      \
       "CHAnge PROperty SWItches", 3)                                                              \
  BOTH("CHE", 0, "SHE", nullptr, nullptr, dk_check_sheet_cmd, nullptr, "CHEck SHEet", 2)           \
  BOTH("CLO", 0, "PER", nullptr, nullptr, dk_clock_period_cmd, nullptr, "CLOck PERiod", 2)         \
  /* G, H, F */                                                                                    \
  BOTH("GRID", 0, "ST", nullptr, nullptr, dk_grid_step_cmd, nullptr, "GRID STEp", 2)               \
  BOTH("GRID", 0, nullptr, nullptr, dk_second_begins_with_o, dk_grid_state_cmd, nullptr, "GRID",   \
       1)                                                                                          \
  BOTH("HAR", 0, nullptr, nullptr, nullptr, dk_hardcopy_cmd, nullptr, "HARDcopy", 1)               \
  BOTH("HEL", 0, nullptr, nullptr, nullptr, tm_interp_help_cmd, nullptr, "HELp", 1)                \
  BOTH("FORC", 0, nullptr, nullptr, nullptr, dk_force_cmd, nullptr, "FORCE", 1)                    \
  BOTH("FORG", 0, nullptr, nullptr, nullptr, dk_forget_cmd, nullptr, "FORGet", 1)                  \
  BOTH("HIST", 0, nullptr, nullptr, nullptr, dk_history_cmd, nullptr, "HISTory", 1)                \
  /* L, M */                                                                                       \
  BOTH("LIST", 0, "OBJ", nullptr, dk_list_obj_test, dk_list_obj_cmd, nullptr, "LIST OBJ", 2)       \
  BOTH("LIS", 0, nullptr, nullptr, nullptr, dk_list_cmd, nullptr, "LIST", 1)                       \
  OWN("MARK", 4, "RECT", nullptr, nullptr, dk_mark_rectangle_cmd, nullptr, "MARK RECtangle", 2)    \
  OWN("MARK", 4, nullptr, nullptr, nullptr, dk_mark_cmd, nullptr, "MARK", 1)                       \
  BOTH("MOV", 0, "SIG", nullptr, nullptr, dk_move_signal_cmd, nullptr, "MOVe SIGnal", 2)           \
  /* P, R, Q */                                                                                    \
  BOTH("POP", 0, nullptr, nullptr, nullptr, dk_pop_cmd, nullptr, "POP", 1)                         \
  BOTH("PER", 0, "LIS", nullptr, nullptr, dk_period_list_cmd, nullptr, "PERiod LISt", 2)           \
  BOTH("PER", 0, "TRA", nullptr, nullptr, dk_period_trace_cmd, nullptr, "PERiod TRAce", 2)         \
  BOTH("PROB", 0, nullptr, nullptr, nullptr, dk_probe_cmd, nullptr, "PROBe", 1)                    \
  BOTH("PLO", 0, "SHE", nullptr, nullptr, dk_plot_sheet_cmd, nullptr, "PLOt SHEet", 2)             \
  BOTH("PLO", 0, "TRA", nullptr, nullptr, dk_plot_trace_cmd, nullptr, "PLOt TRAce", 2)             \
  BOTH("REGEN", 0, nullptr, nullptr, nullptr, dk_regenerate_cmd, nullptr, "REGENerate", 1)         \
  MOTIF("READ", 0, nullptr, nullptr, nullptr, nullptr, tm_interp_readln_cmd, "READln", 1)          \
  XLIB("READ", 0, nullptr, nullptr, nullptr, nullptr, dk_readln_cmd, "READln", 1)                  \
  BOTH("RES", 0, "SIM", "TIM", nullptr, dk_reset_sim_time_cmd, nullptr, "RESet SIM TIMe", 3)       \
  BOTH("RES", 0, "STA", nullptr, nullptr, dk_restore_state_cmd, nullptr, "RESTore STAte", 2)       \
  BOTH("RUN", 0, nullptr, nullptr, nullptr, dk_run_cmd, nullptr, "RUN", 1)                         \
  OWN("QUIT", 4, nullptr, nullptr, nullptr, dk_quit_cmd, nullptr, "QUIT", 1)                       \
  /* S */                                                                                          \
  BOTH("SAV", 0, "STA", nullptr, nullptr, dk_save_state_cmd, nullptr, "SAVe STAte", 2)             \
  BOTH("SCA", 0, "TRA", "TIM", nullptr, dk_scale_trace_time_cmd, nullptr, "SCAle TRAce TIMe", 3)   \
  BOTH("SCA", 0, "USE", "UNI", nullptr, dk_scale_user_unit_cmd, nullptr, "SCAle USEr UNIt", 3)     \
  BOTH("SEA", 0, nullptr, nullptr, nullptr, dk_search_cmd, nullptr, "SEArch", 1)                   \
  OWN("SEL", 0, "ARE", nullptr, nullptr, dk_select_area_cmd, nullptr, "SELect AREa", 2)            \
  BOTH("SEL", 0, "OBJ", nullptr, nullptr, dk_select_object_cmd, nullptr, "SELect OBJect", 2)       \
  BOTH("SEL", 0, "PIN", nullptr, nullptr, dk_select_pin_cmd, nullptr, "SELect PIN", 2)             \
  BOTH("SEL", 0, "PRO", nullptr, nullptr, dk_select_prop_cmd, nullptr, "SELect PROperty", 2)       \
  BOTH("SHO", 0, "FIL", nullptr, nullptr, tm_interp_showfile_cmd, nullptr, "SHOw FILe", 2)         \
  BOTH("SHO", 0, "LIN", nullptr, nullptr, dk_show_link_cmd, nullptr, "SHOw LINk", 2)               \
  BOTH("SMA", 0, nullptr, nullptr, dk_second_begins_with_o, dk_smash_cmd, nullptr, "SMAsh", 1)     \
  BOTH("SNA", 0, nullptr, nullptr, dk_second_begins_with_o, dk_snap_cmd, nullptr, "SNAp", 1)       \
  BOTH("SPI", 0, "CHE", nullptr, nullptr, dk_spike_check_cmd, nullptr, "SPIke CHEck", 2)           \
  BOTH("SPI", 0, "MIN", nullptr, nullptr, dk_spike_min_cmd, nullptr, "SPIke MIN", 2)               \
  BOTH("SPI", 0, "MOD", nullptr, nullptr, dk_spike_model_cmd, nullptr, "SPIke MODel", 2)           \
  BOTH("STA", 0, "BRE", nullptr, nullptr, dk_status_break_cmd, nullptr, "STAtus BREak", 2)         \
  BOTH("STA", 0, "BUS", nullptr, nullptr, dk_status_bus_cmd, nullptr, "STAtus BUS", 2)             \
  BOTH("STA", 0, "KEY", nullptr, nullptr, dk_status_key_cmd, nullptr, "STAtus KEY", 2)             \
  XLIB("STA", 0, "MEN", nullptr, nullptr, dk_status_menu_cmd, nullptr, "STAtus MENu", 2)           \
  BOTH("STA", 0, "NET", nullptr, nullptr, dk_status_net_cmd, nullptr, "STAtus NET", 2)             \
  BOTH("STA", 0, "OBJ", nullptr, nullptr, dk_status_object_cmd, nullptr, "STAtus OBJect", 2)       \
  BOTH("STA", 0, "PROB", nullptr, nullptr, dk_status_probe_cmd, nullptr, "STAtus PRObe", 2)        \
  BOTH("STA", 0, "PROP", nullptr, nullptr, dk_status_prop_cmd, nullptr, "STAtus PROperty", 2)      \
  BOTH("SWI", 0, "LIS", nullptr, nullptr, dk_switche_list_cmd, nullptr, "SWItche LISt", 2)         \
  BOTH("SYST", 0, nullptr, nullptr, nullptr, tm_interp_system_cmd, nullptr, "SYSTem", 1)           \
  /* T, U */                                                                                       \
  BOTH("TIM", 0, "COE", nullptr, nullptr, dk_timing_coeficient_cmd, nullptr, "TIMing COEFicient",  \
       2)                                                                                          \
  MOTIF("TIM", 0, "IND", nullptr, nullptr, dk_timing_index_cmd, nullptr, "TIMing INDex", 2)        \
  XLIB("TIM", 0, "IND", nullptr, nullptr, dk_timing_index_xl_cmd, nullptr, "TIMing INDex", 2)      \
  BOTH("TRAC", 0, nullptr, nullptr, nullptr, dk_trace_cmd, nullptr, "TRACe", 1)                    \
  BOTH("TRANS", 0, nullptr, nullptr, dk_transcript_test, dk_transcript_cmd, nullptr, "TRANScript", \
       1)                                                                                          \
  BOTH("UPD", 0, nullptr, nullptr, nullptr, dk_update_cmd, nullptr, "UPDAte", 1)                   \
  BOTH("UNS", 0, "AL", nullptr, nullptr, dk_unselect_all_cmd, nullptr, "UNSelect ALL", 2)          \
  OWN("UNS", 0, "AR", nullptr, nullptr, dk_unselect_area_cmd, nullptr, "UNSelect AREa", 2)         \
  /* V, W */                                                                                       \
  OWN("VIE", 0, "AL", nullptr, nullptr, dk_view_all_cmd, nullptr, "VIEw ALL", 2)                   \
  OWN("VIE", 0, "AR", nullptr, nullptr, dk_view_area_cmd, nullptr, "VIEw AREa", 2)                 \
  BOTH("VIE", 0, "DOW", nullptr, nullptr, dk_view_down_cmd, nullptr, "VIEw DOWn", 2)               \
  BOTH("VIE", 0, "SHE", nullptr, nullptr, dk_view_sheet_cmd, nullptr, "VIEw SHEet", 2)             \
  BOTH("VIE", 0, "UP", nullptr, nullptr, dk_view_up_cmd, nullptr, "VIEw UP", 2)                    \
  BOTH("VIE", 0, "INS", nullptr, nullptr, dk_view_instance_cmd, nullptr, "VIEw INStance", 2)       \
  BOTH("VIE", 0, "PIN", nullptr, nullptr, dk_view_pin_cmd, nullptr, "VIEw PIN", 2)                 \
  BOTH("VIE", 0, "NET", nullptr, nullptr, dk_view_net_cmd, nullptr, "VIEw NET", 2)                 \
  BOTH("VIE", 0, "TIM", nullptr, nullptr, dk_view_time_cmd, nullptr, "VIEw TIMe", 2)               \
  BOTH("VIE", 0, "WIN", nullptr, nullptr, dk_view_window_cmd, nullptr, "VIEw WINdow", 2)           \
  BOTH("WRI", 0, "LIS", nullptr, nullptr, dk_write_list_cmd, nullptr, "WRIte LISt", 2)

// An entry of a table built from the list.
#define DK_COMMAND_ENTRY(W1, EXACT, W2, W3, TEST, HANDLER, VAR_HANDLER, CANONICAL, N) \
  {W1, EXACT, W2, W3, TEST, HANDLER, VAR_HANDLER, CANONICAL, N},
// An entry of the list that a flavour does not have.
#define DK_COMMAND_NONE(W1, EXACT, W2, W3, TEST, HANDLER, VAR_HANDLER, CANONICAL, N)

// ---- The handlers each flavour defines for itself (OWN) ----
// The cursor and view steps of the arrow keys.
void dk_cursor_up_1st(INTEGER16* nk, tm_string_record_t* kw);
void dk_cursor_left_1st(INTEGER16* nk, tm_string_record_t* kw);
void dk_cursor_down_1st(INTEGER16* nk, tm_string_record_t* kw);
void dk_cursor_right_1st(INTEGER16* nk, tm_string_record_t* kw);
void dk_cursor_up_4st(INTEGER16* nk, tm_string_record_t* kw);
void dk_cursor_left_4st(INTEGER16* nk, tm_string_record_t* kw);
void dk_cursor_down_4st(INTEGER16* nk, tm_string_record_t* kw);
void dk_cursor_right_4st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_up_5st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_left_5st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_down_5st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_right_5st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_up_20st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_left_20st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_down_20st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_right_20st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_up_80st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_left_80st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_down_80st(INTEGER16* nk, tm_string_record_t* kw);
void dk_vptranslate_right_80st(INTEGER16* nk, tm_string_record_t* kw);
// BYE (the state saved) and QUIT end the run.
void dk_bye_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_quit_cmd(INTEGER16* nk, tm_string_record_t* kw);

// The dispatcher of the flavour: every command line goes through it.
void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);

// The interpreter's description both flavours share: names, texts, the
// help files, DOBin's prefix, the top-level $ARG and $VAR tables of dk_ext
// and each co-process run with tables of its own, with the given table.
// Each flavour adds its line splitting and its hooks.
tm_interp_program_t dk_interp_program(const tm_command_t* commands, int ncommands);
