// The logic simulator in its Xlib flavour: main, the root function, the
// start-up with the viewport layout, the closing, BYE and QUIT (which only
// ask for the end), and the one dispatcher every command line goes through,
// with the menu words and the pop-up menu's chosen entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "dk_engine.h"
#include "tm_xl_app.h"
#include "lusp_context.h"
#include "xlusp.h"

using namespace dkc;

// Zero until dk_set_viewports fills the first four entries; initialize() does that before it hands
// the array to tm_init.
tm_viewport_init_t viewport = {};
// Argument 4 of the command line, read near the end of initialize() and run by lusp_root once the
// result has been drawn.
tm_string_record_t init_do_file = {};
// The second debug log, opened by lusp_root under a name without a directory, while the first log
// is placed in the sheet directory.
FILE* dk_dbf = nullptr;

namespace {

// Takes the status of tm_set_status calls whose result is not looked at afterwards.
STATUS_T st_ignored = {};
// The start-up ended without errors and the interactive part ran.
bool interactive_ran = false;

// Does nothing as long as no display is open, so it may be called whether or not the window came
// up.
void flush_display() {
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
}

// Installed as dk_find_key_event in initialize(). Without a display the answer is false, so the
// hook can be set even when tm_init failed. The search status is dropped and the caller gets just
// found or not found.
bool find_key(INTEGER32 evtype, INTEGER32 keysym, INTEGER32 state) {
  if (tm_vext.dpy == nullptr) return false;
  STATUS_T st = {};
  return tm_find_event(static_cast<INTEGER16>(evtype), keysym, state, &st);
}

// ---------------------------------------------------------------------------
// The words only this flavour knows.

// The second word begins with O (GRID, SMASh, SNAp, TRANScript ON or OFF).
bool second_o(INTEGER16 n, const tm_string_record_t* kw) {
  // The count is tested first, so kw[1] is not read for a one-word line. "GRID ON" passes, while
  // "GRID STEP" gives false and is left for the later GRID ST entry.
  return n >= 2 && first_upper(kw[1]) == 'O';
}

// W1 to W3 are the leading letters a word must have, and EXACT is the length required of the first
// word, 0 where the beginning is enough: "DO" with 2 leaves "DOBIN" to the DOB entry. NK is the
// number of words that make up the command's name.
#define CMD(W1, EXACT, W2, W3, H, CANON, NK) \
  { W1, EXACT, W2, W3, nullptr, H, nullptr, CANON, NK }
// For handlers that also take the variable table and return a bool, such as dk_readln_cmd. They
// sit in their own slot because their signature differs from the plain handlers.
#define CMDV(W1, H, CANON) \
  { W1, 0, nullptr, nullptr, nullptr, nullptr, H, CANON, 1 }
// Like CMD, but with a test function in the fifth slot that looks at the words themselves, for
// choices that leading letters cannot express.
#define CMDT(W1, EXACT, W2, T, H, CANON, NK) \
  { W1, EXACT, W2, nullptr, T, H, nullptr, CANON, NK }
// The dispatch table in test order: the "$" words first, then the commands
// (only the order of entries that share a first word matters).
const tm_command_t dk_commands[] = {
    CMD("$CU1", 4, nullptr, nullptr, dk_cursor_up_1st, "$CU1", 1),
    CMD("$CD1", 4, nullptr, nullptr, dk_cursor_down_1st, "$CD1", 1),
    CMD("$CL1", 4, nullptr, nullptr, dk_cursor_left_1st, "$CL1", 1),
    CMD("$CR1", 4, nullptr, nullptr, dk_cursor_right_1st, "$CR1", 1),
    CMD("$CU4", 4, nullptr, nullptr, dk_cursor_up_4st, "$CU4", 1),
    CMD("$CD4", 4, nullptr, nullptr, dk_cursor_down_4st, "$CD4", 1),
    CMD("$CL4", 4, nullptr, nullptr, dk_cursor_left_4st, "$CL4", 1),
    CMD("$CR4", 4, nullptr, nullptr, dk_cursor_right_4st, "$CR4", 1),
    CMD("$PMENU", 6, nullptr, nullptr, tm_xl_app_pmenu_cmd, "$PMENU", 1),
    CMD("$RMENU", 6, nullptr, nullptr, tm_xl_app_rmenu_cmd, "$RMENU", 1),
    CMD("$VPTU5", 6, nullptr, nullptr, dk_vptranslate_up_5st, "$VPTU5", 1),
    CMD("$VPTD5", 6, nullptr, nullptr, dk_vptranslate_down_5st, "$VPTD5", 1),
    CMD("$VPTL5", 6, nullptr, nullptr, dk_vptranslate_left_5st, "$VPTL5", 1),
    CMD("$VPTR5", 6, nullptr, nullptr, dk_vptranslate_right_5st, "$VPTR5", 1),
    // Seven characters, the seventh not examined.
    CMD("$VPTU2", 7, nullptr, nullptr, dk_vptranslate_up_20st, "$VPTU20", 1),
    CMD("$VPTD2", 7, nullptr, nullptr, dk_vptranslate_down_20st, "$VPTD20", 1),
    CMD("$VPTL2", 7, nullptr, nullptr, dk_vptranslate_left_20st, "$VPTL20", 1),
    CMD("$VPTR2", 7, nullptr, nullptr, dk_vptranslate_right_20st, "$VPTR20", 1),
    CMD("$VPTU8", 7, nullptr, nullptr, dk_vptranslate_up_80st, "$VPTU80", 1),
    CMD("$VPTD8", 7, nullptr, nullptr, dk_vptranslate_down_80st, "$VPTD80", 1),
    CMD("$VPTL8", 7, nullptr, nullptr, dk_vptranslate_left_80st, "$VPTL80", 1),
    CMD("$VPTR8", 7, nullptr, nullptr, dk_vptranslate_right_80st, "$VPTR80", 1),
    CMD("$DM1", 0, nullptr, nullptr, tm_xl_app_dm1_cmd, "$DM1", 1),
    CMD("$XIM", 0, nullptr, nullptr, tm_xl_app_xim_cmd, "$XIM", 1),
    CMDV("ASSI", tm_interp_assign_cmd, "ASSIgn"),
    CMD("BASE", 0, nullptr, nullptr, dk_base_point_cmd, "BASEpoint", 1),
    CMD("BYE", 3, nullptr, nullptr, dk_bye_cmd, "BYE", 1),
    CMD("BREAK", 5, nullptr, nullptr, dk_break_cmd, "BREAK", 1),
    CMD("DEF", 0, "BUS", nullptr, dk_define_bus_cmd, "DEFine BUS", 2),
    CMD("DEF", 0, "KEY", nullptr, tm_interp_define_key_cmd, "DEFine KEY", 2),
    CMD("DEF", 0, "MEN", nullptr, dk_define_menu_cmd, "DEFine MENu", 2),
    CMD("DO", 2, nullptr, nullptr, tm_interp_do_cmd, "DO", 1),
    CMD("DOB", 0, nullptr, nullptr, tm_interp_dobin_cmd, "DOBin", 1),
    CMD("DODIR", 0, nullptr, nullptr, tm_interp_dodirbin_cmd, "DODIRectbin", 1),
    CMD("DISP", 0, nullptr, nullptr, dk_display_cmd, "DISplay", 1),
    CMD("COM", 0, nullptr, nullptr, tm_interp_command_cmd, "COMmand", 1),
    CMD("CHA", 0, "PRO", "SWI", dk_change_prop_switches_cmd, "CHAnge PROperty SWItches", 3),
    CMD("CHE", 0, "SHE", nullptr, dk_check_sheet_cmd, "CHEck SHEet", 2),
    CMD("CLO", 0, "PER", nullptr, dk_clock_period_cmd, "CLOck PERiod", 2),
    {"GRID", 0, nullptr, nullptr, second_o, dk_grid_state_cmd, nullptr, "GRID", 1},
    CMD("GRID", 0, "ST", nullptr, dk_grid_step_cmd, "GRID STEp", 2),
    CMD("HAR", 0, nullptr, nullptr, dk_hardcopy_cmd, "HARDcopy", 1),
    CMD("HEL", 0, nullptr, nullptr, tm_interp_help_cmd, "HELp", 1),
    CMD("FORC", 0, nullptr, nullptr, dk_force_cmd, "FORCE", 1),
    CMD("FORG", 0, nullptr, nullptr, dk_forget_cmd, "FORGet", 1),
    CMD("HIST", 0, nullptr, nullptr, dk_history_cmd, "HISTory", 1),
    CMDT("LIST", 0, "OBJ", dk_list_obj_test, dk_list_obj_cmd, "LIST OBJ", 2),
    CMD("LIS", 0, nullptr, nullptr, dk_list_cmd, "LIST", 1),
    CMD("MARK", 4, "RECT", nullptr, dk_mark_rectangle_cmd, "MARK RECtangle", 2),
    CMD("MARK", 4, nullptr, nullptr, dk_mark_cmd, "MARK", 1),
    CMD("MOV", 0, "SIG", nullptr, dk_move_signal_cmd, "MOVe SIGnal", 2),
    CMD("POP", 0, nullptr, nullptr, dk_pop_cmd, "POP", 1),
    CMD("PER", 0, "LIS", nullptr, dk_period_list_cmd, "PERiod LISt", 2),
    CMD("PER", 0, "TRA", nullptr, dk_period_trace_cmd, "PERiod TRAce", 2),
    CMD("PROB", 0, nullptr, nullptr, dk_probe_cmd, "PROBe", 1),
    CMD("PLO", 0, "SHE", nullptr, dk_plot_sheet_cmd, "PLOt SHEet", 2),
    CMD("PLO", 0, "TRA", nullptr, dk_plot_trace_cmd, "PLOt TRAce", 2),
    CMD("REGEN", 0, nullptr, nullptr, dk_regenerate_cmd, "REGENerate", 1),
    CMDV("READ", dk_readln_cmd, "READln"),
    CMD("RES", 0, "SIM", "TIM", dk_reset_sim_time_cmd, "RESet SIM TIMe", 3),
    CMD("RES", 0, "STA", nullptr, dk_restore_state_cmd, "RESTore STAte", 2),
    CMD("RUN", 0, nullptr, nullptr, dk_run_cmd, "RUN", 1),
    CMD("QUIT", 4, nullptr, nullptr, dk_quit_cmd, "QUIT", 1),
    CMD("SAV", 0, "STA", nullptr, dk_save_state_cmd, "SAVe STAte", 2),
    CMD("SCA", 0, "TRA", "TIM", dk_scale_trace_time_cmd, "SCAle TRAce TIMe", 3),
    CMD("SCA", 0, "USE", "UNI", dk_scale_user_unit_cmd, "SCAle USEr UNIt", 3),
    CMD("SEA", 0, nullptr, nullptr, dk_search_cmd, "SEArch", 1),
    CMD("SEL", 0, "ARE", nullptr, dk_select_area_cmd, "SELect AREa", 2),
    CMD("SEL", 0, "OBJ", nullptr, dk_select_object_cmd, "SELect OBJect", 2),
    CMD("SEL", 0, "PIN", nullptr, dk_select_pin_cmd, "SELect PIN", 2),
    CMD("SEL", 0, "PRO", nullptr, dk_select_prop_cmd, "SELect PROperty", 2),
    CMD("SHO", 0, "FIL", nullptr, tm_interp_showfile_cmd, "SHOw FILe", 2),
    CMD("SHO", 0, "LIN", nullptr, dk_show_link_cmd, "SHOw LINk", 2),
    {"SMA", 0, nullptr, nullptr, second_o, dk_smash_cmd, nullptr, "SMASh", 1},
    {"SNA", 0, nullptr, nullptr, second_o, dk_snap_cmd, nullptr, "SNAp", 1},
    CMD("SPI", 0, "CHE", nullptr, dk_spike_check_cmd, "SPIke CHEck", 2),
    CMD("SPI", 0, "MIN", nullptr, dk_spike_min_cmd, "SPIke MIN", 2),
    CMD("SPI", 0, "MOD", nullptr, dk_spike_model_cmd, "SPIke MODel", 2),
    CMD("STA", 0, "BRE", nullptr, dk_status_break_cmd, "STAtus BREak", 2),
    CMD("STA", 0, "BUS", nullptr, dk_status_bus_cmd, "STAtus BUS", 2),
    CMD("STA", 0, "KEY", nullptr, dk_status_key_cmd, "STAtus KEY", 2),
    CMD("STA", 0, "MEN", nullptr, dk_status_menu_cmd, "STAtus MENu", 2),
    CMD("STA", 0, "NET", nullptr, dk_status_net_cmd, "STAtus NET", 2),
    CMD("STA", 0, "OBJ", nullptr, dk_status_object_cmd, "STAtus OBJect", 2),
    CMD("STA", 0, "PROB", nullptr, dk_status_probe_cmd, "STAtus PRObe", 2),
    CMD("STA", 0, "PROP", nullptr, dk_status_prop_cmd, "STAtus PROperty", 2),
    CMD("SWI", 0, "LIS", nullptr, dk_switche_list_cmd, "SWItche LISt", 2),
    CMD("SYST", 0, nullptr, nullptr, tm_interp_system_cmd, "SYSTem", 1),
    CMD("TIM", 0, "COE", nullptr, dk_timing_coeficient_cmd, "TIMing COEFicient", 2),
    CMD("TIM", 0, "IND", nullptr, dk_timing_index_xl_cmd, "TIMing INDex", 2),
    CMD("TRAC", 0, nullptr, nullptr, dk_trace_cmd, "TRACe", 1),
    CMDT("TRANS", 0, nullptr, dk_transcript_test, dk_transcript_cmd, "TRANScript", 1),
    CMD("UPD", 0, nullptr, nullptr, dk_update_cmd, "UPDAte", 1),
    CMD("UNS", 0, "AL", nullptr, dk_unselect_all_cmd, "UNSelect ALL", 2),
    CMD("UNS", 0, "AR", nullptr, dk_unselect_area_cmd, "UNSelect AREa", 2),
    CMD("VIE", 0, "AL", nullptr, dk_view_all_cmd, "VIEw ALL", 2),
    CMD("VIE", 0, "AR", nullptr, dk_view_area_cmd, "VIEw AREa", 2),
    CMD("VIE", 0, "DOW", nullptr, dk_view_down_cmd, "VIEw DOWn", 2),
    CMD("VIE", 0, "SHE", nullptr, dk_view_sheet_cmd, "VIEw SHEet", 2),
    CMD("VIE", 0, "UP", nullptr, dk_view_up_cmd, "VIEw UP", 2),
    CMD("VIE", 0, "INS", nullptr, dk_view_instance_cmd, "VIEw INStance", 2),
    CMD("VIE", 0, "PIN", nullptr, dk_view_pin_cmd, "VIEw PIN", 2),
    CMD("VIE", 0, "NET", nullptr, dk_view_net_cmd, "VIEw NET", 2),
    CMD("VIE", 0, "TIM", nullptr, dk_view_time_cmd, "VIEw TIMe", 2),
    CMD("VIE", 0, "WIN", nullptr, dk_view_window_cmd, "VIEw WINdow", 2),
    CMD("WRI", 0, "LIS", nullptr, dk_write_list_cmd, "WRIte LISt", 2),
};

// Built once during static initialization, before main, and handed to the interpreter by
// initialize(). The record starts zeroed, so a member not set below is zero or null.
const tm_interp_program_t dk_program = [] {
  tm_interp_program_t p = {};
  p.trace_name = "DK_PROCESS_COMMAND";
  p.exec_trace_name = "dk_exec_cmd";
  p.commands = dk_commands;
  // Counted from the table itself, so a new command needs an entry above and no change here.
  p.ncommands = static_cast<int>(sizeof dk_commands / sizeof dk_commands[0]);
  p.split = tm_split_both_quotes;
  p.subst_limit_grows = false;
  // These point at the tables in dk_ext and do not copy them. initialize() empties the tables and
  // loads the start file's parameters later, and the interpreter sees those changes through the
  // pointers.
  p.top_arg = dk_ext.ext_arg;
  p.top_var = dk_ext.top_var;
  p.msg_unknown = "#  !!! Unknown Command  ?? ";
  p.msg_error_on = "# Error on : ";
  p.msg_invalid_arg = "# Found invalid $ARG(n) in command line ";
  p.msg_invalid_var = "# Found invalid $VAR(n) in command line ";
  p.msg_bad_first_char = "BAD First CHAR !! ";
  p.proc_prefix = "dkp_";
  p.help_list_path = "/lusp/help/list_commands";
  p.help_cmd_path = "/lusp/help/dk_1_";
  // The hooks from here on tie the shared interpreter to this front-end: the busy sign, the Ctrl+A
  // check and the flushing of drawing output.
  p.set_busy = tm_xl_app_set_busy;
  p.interrupt_pending = tm_xl_app_ctrl_a_waiting;
  p.sync = tm_xl_app_flush;
  p.flush = tm_xl_app_flush;
  p.before_exec_line = nullptr;  // the pointer stays where it is
  // Each co-process run has its own $ARG and $VAR tables; Ctrl+A ends the
  // reading; PAUSE waits for a key or a button.
  p.exec_own_tables = true;
  p.exec_empty_line_ends = false;
  p.exec_wait = nullptr;
  p.exec_interrupt_ends = true;
  p.exec_long_line_pieces = true;  // a longer co-process line runs in pieces of 198
  p.exec_pause = tm_xl_app_exec_pause;
  // The debug log gets the lines, the journal what the commands show.
  p.journal_lines = false;
  p.xlib_inline_forms = true;
  p.assign_traced = true;
  // A shell that finds no such program: the command could not be started.
  p.exec_not_found_refused = true;
  return p;
}();

// How the logs are opened: a debug log that cannot be created ends the
// process with status 1, the second log with the fatal status 19.
const tm_interp_log_t debug_log_open = {.root_name = "lusp_root",
                                        .create_word = "debugfile",
                                        .create_exit = 1,
                                        .create_fatal = 0,
                                        .stream_message = true,
                                        .stream_exit = 0};
const tm_interp_log_t second_log_open = {.root_name = "lusp_root",
                                         .create_word = "debugfile",
                                         .create_exit = 1,
                                         .create_fatal = 19,
                                         .stream_message = true,
                                         .stream_exit = 0};

}  // namespace

// ---------------------------------------------------------------------------
// The viewports.

void dk_set_viewports() {
  // Read as left, bottom, right and top, the four rectangles tile the window without overlap. The
  // first takes the full width up to 74900; the other three lie above it, from 75400 up, with the
  // last one at the right from 73700. Gaps of 400 across and 500 upwards keep the borders apart,
  // so a changed edge needs its neighbour changed too.
  const tm_viewport_init_rec_t table[4] = {
      {{400, 500, 99600, 74900}, {1, 0, 3, 0}},
      {{400, 95500, 73300, 99500}, {1, 0, 3, 0}},
      {{400, 75400, 73300, 95000}, {1, 0, 3, 0}},
      {{73700, 75400, 99600, 99500}, {1, 0, 3, 0}},
  };
  // Only entries 0 to 3 are written, which matches the count of 4 that initialize() passes to
  // tm_init.
  for (int i = 0; i < 4; ++i) viewport[i] = table[i];
}

// ---------------------------------------------------------------------------
// BYE and QUIT ask for the end; the loops return at their next check.

void dk_bye_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  // The count includes the command word, so 1 means no arguments. "BYE NOW" arrives as 2; it is
  // echoed and refused, and the program goes on.
  if (*nk != 1) {
    tm_interp_echo("# BYE ", *nk, kw, 1);
    return tm_interp_show(nb_par_invalid);
  }
  // BYE raises this flag and QUIT clears it. It is set before the end is asked for, so the choice
  // is already in place when the loops return.
  dk_ext.save_to_do = true;
  tm_interp_show(" BYE ");
  tm_xl_app_end();
}

// Takes the same path as BYE with the flag the other way round. The event loop also calls both
// handlers directly, for Ctrl+C and Ctrl+D, with a count of 1.
void dk_quit_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  if (*nk != 1) {
    tm_interp_echo("# QUIT ", *nk, kw, 1);
    return tm_interp_show(nb_par_invalid);
  }
  dk_ext.save_to_do = false;
  tm_debug(" DK_QUIT_CMD  : QUIT OK \n");
  tm_interp_show(" QUIT ");
  tm_xl_app_end();
}

// ---------------------------------------------------------------------------
// The dispatcher.

void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father) {
  // The handlers shared with the Motif program ask for the page shown: here
  // it is the viewport under the pointer (0 the result, 1 the context).
  const char vp = tm_vext.viewport_id;
  // Any viewport other than these two gives 2. The value is worked out again for each line that
  // enters here, so the same command typed over the context and then over the command line sees 1
  // first and 2 the second time.
  tm_vext.numpage = vp == tm_vext.viewport_context ? 1 : vp == tm_vext.viewport_edit ? 0 : 2;
  tm_interp_process_command(loc_str_cmd, arg_father, var_father);
}

// ---------------------------------------------------------------------------
// main, the root function, the start-up and the closing.

int main(int argc, char** argv) {
  // Both streams are null until they are opened, and finalize() uses null to tell that there is
  // nothing to flush or close.
  tm_vext.debugfile = nullptr;
  tm_vext.cursessfile = nullptr;
  tm_interp_print_args(argc, argv, true);
  // Without a first argument an empty string is passed, so the check is not given a null pointer.
  tm_interp_check_directory(argc > 1 ? argv[1] : "", true);
  lusp_root(argc, argv);
  // A start-up that counted errors (the flat design records some) skipped
  // the interactive part: a failure for whoever started the program.
  exit(interactive_ran ? 0 : 1);
}

// The order matters: the sheet directory is found first because the debug log goes into it, and
// the logs are opened before initialize(), which writes to them. initialize() returns nothing and
// reports through num_errors, which decides whether the interactive part runs.
void lusp_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);
  tm_string_record_t pathname = {};
  STATUS_T st = {};
  tm_interp_root_directory(&pathname, &st, "\n        !!! error no SHEET dir_name  \n", 1);
  tm_interp_print_date();
  printf("%23sLOGIC SIMULATOR  from VELUMORA \n", "");
  tm_vext.debugfile =
      tm_interp_open_log(word(pathname) + "/debug_lusp", tm_vext.debugfile, debug_log_open);
  dk_dbf = tm_interp_open_log("debug_lusp2", dk_dbf, second_log_open);

  initialize();
  tm_debug(" LUSP_ROOT : viewports edit %d cmd %d list %d context %d activ %d\n",
           tm_vext.viewport_edit, tm_vext.viewport_cmd, tm_vext.viewport_list,
           tm_vext.viewport_context, tm_vext.viewport_activ);
  // The text is printed by its length, so this line does not depend on a terminating zero in the
  // record.
  tm_debug(" LUSP_ROOT : init_do_file : \"%.*s\"\n", init_do_file.len, init_do_file.char_);

  // Errors counted for the window or the design skip everything up to finalize(). Warnings do not
  // count here.
  if (tm_vext.num_errors == 0) {
    // Set before the start file runs, so a start file that ends the program at once still gives
    // exit status 0.
    interactive_ran = true;
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_context));
    tm_vext.base_point = tm_vext.obj_pos;
    dk_ext.list_or_trace = true;
    // The result is drawn before the start file runs, so its commands work on a viewport that has
    // been painted.
    dk_update_viewport_edit();
    // motion() compares the pointer's viewport with this one. The first move into another viewport
    // therefore takes the highlight off viewport 1.
    dk_ext.prev_viewport_id = 1;
    st.all = tm_operation_ok;
    tm_draw_new_viewport_border(tm_vext.viewport_edit, 3, 6, &st);
    // The start file goes through the same dispatcher as typed lines, with the parameters that
    // initialize() collected from argument 6 onwards.
    tm_interp_run_start_file(&init_do_file, dk_ext.nb_of_ext_arg, dk_ext.ext_arg, dk_ext.top_var,
                             dk_process_command);
    // Raised after the start file, so its commands run while the start-up still counts as
    // unfinished.
    tm_vext.all_init_done = true;
    // Xlib buffers drawing requests. This sends out what the start-up and the start file drew
    // before the loop waits for input.
    flush_display();
    // The start file may contain BYE or QUIT; the loop is then not entered at all.
    if (!tm_iext.end_flag) {
      // True marks the outermost loop, which Return does not end. READln passes false for its
      // nested one.
      bool top = true;
      dk_process_events(&top, dk_ext.ext_arg, dk_ext.top_var);
    }
  }
  // Reached with or without the interactive part, so the design, the toolkit and the log are given
  // up in both cases.
  finalize();
}

// Reads the arguments by position: 2 the sheet path, 3 the delay choice, 4 the start file, 5 the
// design name, and 6 onwards the start file's parameters. The layout, the parameter tables and the
// interpreter are set up before the window, and the design is loaded after it.
void initialize() {
  const char* banner = "######   LUSP   version 2.02  22 mar 2004   ###### ";
  const char* second = "Xlib logic simulator of VELUMORA";
  printf("\n%12c%50s\n", ' ', banner);
  printf("%12c%38s\n\n", ' ', second);
  tm_debug("\n%12c%50s\n", ' ', banner);
  tm_debug("%12c%38s\n\n", ' ', second);
  // Cleared before any step that can add to it, because lusp_root takes the final value as the
  // result of the whole start-up.
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  dk_ext.file_level_max = 0;
  dk_ext.file_level_cur = 0;
  tm_vext.file_id_edit = 0;
  tm_vext.file_id_context = 0;
  tm_string_record_t pathname = {};
  STATUS_T st = {};
  tm_get_arg(2, &pathname, &st);
  tm_check_string(&pathname);
  dk_ext.dir_path = pathname;

  dk_set_viewports();
  // Both tables are emptied here, ahead of the start file's parameters, which are loaded near the
  // end of this function. Emptying them later would lose those parameters.
  tm_interp_empty_params(dk_ext.ext_arg);
  tm_interp_empty_params(dk_ext.top_var);
  dk_initparam_engine();
  tm_interp_register(&dk_program);

  // The window: "lusp", three blanks and the sheet path.
  std::string name = "lusp   " + word(pathname);
  tm_point16_t size = {0, 0};
  INTEGER32 nplanes = 0;
  st.all = tm_operation_ok;
  // The 4 is the number of rows dk_set_viewports filled; the two must change together.
  tm_init(4, viewport, name.c_str(), &size, &nplanes, &st);
  // A window that cannot be opened is counted as an error and not answered with an exit here. The
  // count then keeps lusp_root from entering the event loop.
  if (st.all != tm_operation_ok) {
    ++tm_vext.num_errors;
    tm_debug("!!!  INIT TM package impossible \n");
    tm_set_status(19, &st_ignored);
  }
  dk_register_front_end();
  dk_find_key_event = find_key;
  // The shared handlers draw the pages again through these.
  dk_result_page_hook = dk_update_viewport_edit;
  dk_context_page_hook = dk_update_viewport_context;
  tm_vext.nb_list_line_max = 500;
  tm_vext.nb_line_in_listviewp = 7;

  tm_interp_open_journal(&pathname, {.mode = 'w',
                                     .mark = "!!",
                                     .flush_message = true,
                                     .debug_message = true,
                                     .fail_code = 19,
                                     .fail_status = &st_ignored});
  dk_init_menu_action();
  tm_debug(" INITIALIZE : menus and bindings done\n");

  // The delay choice.
  tm_string_record_t delay = {};
  tm_get_arg(3, &delay, &st);
  // 2 stands for the typical delays and holds when no delay argument is given. In that case
  // timing_ar is left as it was.
  dk_ext.sim_range_type = 2;
  if (delay.len > 0) {
    const char c1 = tm_upper_case(delay.char_[0]);
    // A one-letter argument gets a blank as its second letter, so "M" alone fails the test below:
    // it could mean either MIn or MAx.
    const char c2 = delay.len > 1 ? tm_upper_case(delay.char_[1]) : ' ';
    // Two letters decide, in either case, and the rest is not looked at: "max", "MA" and "Maximum"
    // are all accepted as MAx.
    if (!((c1 == 'M' && (c2 == 'A' || c2 == 'I')) || (c1 == 'T' && c2 == 'Y'))) {
      printf("\n !!! error invalid parameter : should be : \"MIn\" or \"TYp\" or \"MAx\" \n");
      fflush(stdout);
      tm_set_status(tm_code_invalid_string, &st_ignored);
    }
    // The second letter alone tells the three accepted pairs apart: MA gives 3, MI gives 1 and TY
    // gives 2.
    const INTEGER16 range = c2 == 'A' ? 3 : c2 == 'I' ? 1 : 2;
    // Every entry of the table gets the same range, so the whole design starts with one delay
    // choice.
    for (auto& t : dk_ext.timing_ar) t = range;
    dk_ext.sim_range_type = range;
  }

  // The flat design.
  tm_string_record_t design = {};
  tm_get_arg(5, &design, &st);
  // Without argument 5 the design name is "design_fu".
  if (design.len <= 0) tm_copy_const("design_fu", &design);
  // The records passed below hold pointers into these two strings, so both must stay alive and
  // unchanged during the call.
  std::string d = word(pathname), f = word(design);
  // This call is judged by a plain 0 and not by tm_operation_ok, so the status is set to 0
  // beforehand.
  st.all = 0;
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(d.size()), d.data()},
               fui_string_record_t{static_cast<int32_t>(f.size()), f.data()}, &st);
  // A design that cannot be opened ends the process here with status 1, without passing through
  // finalize(). Errors found inside a design that did open are just counted below.
  if (st.all != 0) {
    printf(" !!! ERROR...Design file open trouble.\n");
    fflush(stdout);
    exit(1);
  }
  // The loader's own counts are added to the program's. With a working window and one design error
  // the sum is 1, and lusp_root skips the interactive part.
  tm_vext.num_errors = static_cast<INTEGER16>(tm_vext.num_errors + fu_ner);
  tm_iext.num_warnings = static_cast<INTEGER16>(tm_iext.num_warnings + fu_nwa);
  tm_debug(" INITIALIZE : time steps : %g %g\n", static_cast<double>(fu_sext.time_step),
           static_cast<double>(fu_sext.time_step));
  fu_sext.tm_graphics_used = true;

  // The command line starts as blanks with length 0. The last byte is left out of the fill to keep
  // room for the terminator.
  memset(tm_iext.str_cmd.char_, ' ', sizeof tm_iext.str_cmd.char_ - 1);
  tm_iext.str_cmd.len = 0;
  tm_display_cmd(&tm_iext.str_cmd);
  tm_interp_show("# LUSP version 2.02");
  dk_init_object_ptr();

  tm_get_arg(4, &init_do_file, &st);
  // Arguments from 6 onwards are collected just when there is a start file to use them, and
  // dk_max_param limits how many are taken.
  if (init_do_file.len > 0) {
    STATUS_T sa = {};
    dk_ext.nb_of_ext_arg = tm_interp_file_args(6, dk_max_param, dk_ext.ext_arg, &sa);
  }
  st.all = tm_operation_ok;
  tm_cursor_set_pattern(1, &st);
  tm_debug(" INITIALIZE : done\n");
}

// The design goes first, then the toolkit, then the log files. The debug log stays open until the
// end so the earlier steps can still write to it.
void finalize() {
  tm_debug(" FINALIZE\n");
  fu_release_design();
  STATUS_T st = {};
  tm_terminate(&st);
  // The journal is flushed but not closed here; the exit() in main closes the streams still open.
  if (tm_vext.cursessfile != nullptr) fflush(tm_vext.cursessfile);
  if (tm_vext.debugfile != nullptr) {
    fflush(tm_vext.debugfile);
    fclose(tm_vext.debugfile);
    // Back to null, as main set it at the start, so a later test of the pointer does not find a
    // closed stream.
    tm_vext.debugfile = nullptr;
  }
  // The totals go out last, after the window is gone, and cover both the start-up and the session.
  tm_interp_print_summary("LUSP", tm_vext.num_errors, tm_iext.num_warnings);
  fflush(stdout);
}
