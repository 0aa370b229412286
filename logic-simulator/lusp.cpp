// The program frame of the logic simulator: main, the root function,
// start-up (delay choice, the flat design), the end of the run, and the
// dispatcher with the stimulus, run-control and ending commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include <Xm/Xm.h>

#include "lusp8.h"
#include "lusp_cmd.h"
#include "lusp_context.h"
#include "tm_interp.h"
#include "tm_motif.h"
#include "tm_shell.h"

// Runs the simulator from the command line to the end of the session. main hands over to
// lusp_root, which opens the logs, lets initialize build the state and enters the Xt main loop if
// no error was counted; finalize follows in either case. Commands pass through dk_process_command
// to the shared interpreter, which matches them against dk_commands. That works once initialize
// has registered dk_program, so the registration has to come before the first command. State is
// shared through tm_vext, tm_iext and dk_ext; end_flag, for one, lets a command in the start file
// prevent the main loop.
char top_window_title[512] = " Logic Simulator Lusp  ";
char tm_button02_label[] = "RUN";
const char* tm_button02_tooltip =
    "RUN time...Exec new extra 'time' Logic Simulation of 1rst Circuit Loaded ...";
tm_string_record_t init_do_file = {};
FILE* dk_dbf = nullptr;
char dk_error_message[4096] = {};

void initialize();
void finalize();
void lusp_root(int argc, char** argv);
void dk_set_result_layout();
void dk_update_darea_edit();
void dk_display_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_transcript_cmd(INTEGER16* nk, tm_string_record_t* kw);
bool dk_transcript_test(INTEGER16 n, const tm_string_record_t* kw);
bool dk_exec_wait();
void dk_exec_at_base_point();
void dk_hardcopy_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_plot_sheet_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_search_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_cursor_up_1st(INTEGER16*, tm_string_record_t*);
void dk_cursor_left_1st(INTEGER16*, tm_string_record_t*);
void dk_cursor_down_1st(INTEGER16*, tm_string_record_t*);
void dk_cursor_right_1st(INTEGER16*, tm_string_record_t*);
void dk_cursor_up_4st(INTEGER16*, tm_string_record_t*);
void dk_cursor_left_4st(INTEGER16*, tm_string_record_t*);
void dk_cursor_down_4st(INTEGER16*, tm_string_record_t*);
void dk_cursor_right_4st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_up_5st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_left_5st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_down_5st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_right_5st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_up_20st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_left_20st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_down_20st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_right_20st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_up_80st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_left_80st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_down_80st(INTEGER16*, tm_string_record_t*);
void dk_vptranslate_right_80st(INTEGER16*, tm_string_record_t*);
void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);

using namespace dkc;

namespace {

// Sets end_flag as well as quitting the loop: a start file runs before the main loop is entered,
// and lusp_root skips the loop on seeing the flag. save_to_do is true here and false in
// dk_quit_cmd.
void dk_bye_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  // Extra words are refused before any state changes, so "BYE x" leaves the session running.
  if (*nk != 1) return tm_interp_refuse_count("BYE", 1, *nk, kw);
  tm_iext.end_flag = true;
  dk_ext.save_to_do = true;
  tm_interp_show(" BYE ");
  // Requests still held in the Xlib buffer are sent before the loop ends; without a display there
  // is nothing to flush.
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
  motif_main_quit();
}

void dk_quit_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  if (*nk != 1) return tm_interp_refuse_count("QUIT", 1, *nk, kw);
  tm_iext.end_flag = true;
  dk_ext.save_to_do = false;
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
  motif_main_quit();
}

// The two null fields are the word test and the second kind of handler. In the table a non-zero
// EXACT equals the length of W1, as 3 for BYE, and NK is the number of words in the command, as 3
// for CHA PRO SWI.
#define CMD(W1, EXACT, W2, W3, H, CANON, NK) \
  { W1, EXACT, W2, W3, nullptr, H, nullptr, CANON, NK }
#define CMDV(W1, H, CANON) \
  { W1, 0, nullptr, nullptr, nullptr, nullptr, H, CANON, 1 }
#define TODO(W1, EXACT, W2, W3, CANON, NK) \
  { W1, EXACT, W2, W3, nullptr, nullptr, nullptr, CANON, NK }

// Adds a test function to the words. LIST OBJ uses it and stands before the plain LIS entry:
// entries are tried in order, so the shorter one placed first could take the command. The same
// holds for MARK RECT before MARK.
#define CMDT(W1, W2, T, H, CANON, NK) \
  { W1, 0, W2, nullptr, T, H, nullptr, CANON, NK }

// The dispatch table in test order; entries without a handler answer that
// the command is not available in this build.
const tm_command_t dk_commands[] = {
    CMD("$CU1", 4, nullptr, nullptr, dk_cursor_up_1st, "$CU1", 1),
    CMD("$CL1", 4, nullptr, nullptr, dk_cursor_left_1st, "$CL1", 1),
    CMD("$CD1", 4, nullptr, nullptr, dk_cursor_down_1st, "$CD1", 1),
    CMD("$CR1", 4, nullptr, nullptr, dk_cursor_right_1st, "$CR1", 1),
    CMD("$CU4", 4, nullptr, nullptr, dk_cursor_up_4st, "$CU4", 1),
    CMD("$CL4", 4, nullptr, nullptr, dk_cursor_left_4st, "$CL4", 1),
    CMD("$CD4", 4, nullptr, nullptr, dk_cursor_down_4st, "$CD4", 1),
    CMD("$CR4", 4, nullptr, nullptr, dk_cursor_right_4st, "$CR4", 1),
    CMD("$VPTU5", 6, nullptr, nullptr, dk_vptranslate_up_5st, "$VPTU5", 1),
    CMD("$VPTL5", 6, nullptr, nullptr, dk_vptranslate_left_5st, "$VPTL5", 1),
    CMD("$VPTD5", 6, nullptr, nullptr, dk_vptranslate_down_5st, "$VPTD5", 1),
    CMD("$VPTR5", 6, nullptr, nullptr, dk_vptranslate_right_5st, "$VPTR5", 1),
    CMD("$VPTU20", 7, nullptr, nullptr, dk_vptranslate_up_20st, "$VPTU20", 1),
    CMD("$VPTL20", 7, nullptr, nullptr, dk_vptranslate_left_20st, "$VPTL20", 1),
    CMD("$VPTD20", 7, nullptr, nullptr, dk_vptranslate_down_20st, "$VPTD20", 1),
    CMD("$VPTR20", 7, nullptr, nullptr, dk_vptranslate_right_20st, "$VPTR20", 1),
    CMD("$VPTU80", 7, nullptr, nullptr, dk_vptranslate_up_80st, "$VPTU80", 1),
    CMD("$VPTL80", 7, nullptr, nullptr, dk_vptranslate_left_80st, "$VPTL80", 1),
    CMD("$VPTD80", 7, nullptr, nullptr, dk_vptranslate_down_80st, "$VPTD80", 1),
    CMD("$VPTR80", 7, nullptr, nullptr, dk_vptranslate_right_80st, "$VPTR80", 1),
    CMDV("ASSI", tm_interp_assign_cmd, "ASSIgn"),
    CMD("BASE", 0, nullptr, nullptr, dk_base_point_cmd, "BASEpoint", 1),
    CMD("BYE", 3, nullptr, nullptr, dk_bye_cmd, "BYE", 1),
    CMD("BREAK", 5, nullptr, nullptr, dk_break_cmd, "BREAK", 1),
    CMD("DEF", 0, "BUS", nullptr, dk_define_bus_cmd, "DEFine BUS", 2),
    CMD("DEF", 0, "KEY", nullptr, tm_interp_define_key_cmd, "DEFine KEY", 2),
    CMD("DO", 2, nullptr, nullptr, tm_interp_do_cmd, "DO", 1),
    CMD("DOB", 0, nullptr, nullptr, tm_interp_dobin_cmd, "DOBin", 1),
    CMD("DODIR", 0, nullptr, nullptr, tm_interp_dodirbin_cmd, "DODIRectbin", 1),
    CMD("DISP", 0, nullptr, nullptr, dk_display_cmd, "DISplay", 1),
    CMD("COM", 0, nullptr, nullptr, tm_interp_command_cmd, "COMmand", 1),
    CMD("CHA", 0, "PRO", "SWI", dk_change_prop_switches_cmd, "CHAnge PROperty SWItches", 3),
    CMD("CHE", 0, "SHE", nullptr, dk_check_sheet_cmd, "CHEck SHEet", 2),
    CMD("CLO", 0, "PER", nullptr, dk_clock_period_cmd, "CLOck PERiod", 2),
    CMD("GRID", 0, "ST", nullptr, dk_grid_step_cmd, "GRID STEp", 2),
    {"GRID", 0, nullptr, nullptr, dk_second_begins_with_o, dk_grid_state_cmd, nullptr, "GRID", 1},
    CMD("HAR", 0, nullptr, nullptr, dk_hardcopy_cmd, "HARDcopy", 1),
    CMD("HEL", 0, nullptr, nullptr, tm_interp_help_cmd, "HELp", 1),
    CMD("FORC", 0, nullptr, nullptr, dk_force_cmd, "FORCE", 1),
    CMD("FORG", 0, nullptr, nullptr, dk_forget_cmd, "FORGet", 1),
    CMD("HIST", 0, nullptr, nullptr, dk_history_cmd, "HISTory", 1),
    CMDT("LIST", "OBJ", dk_list_obj_test, dk_list_obj_cmd, "LIST OBJ", 2),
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
    CMDV("READ", tm_interp_readln_cmd, "READln"),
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
    {"SMA", 0, nullptr, nullptr, dk_second_begins_with_o, dk_smash_cmd, nullptr, "SMAsh", 1},
    {"SNA", 0, nullptr, nullptr, dk_second_begins_with_o, dk_snap_cmd, nullptr, "SNAp", 1},
    CMD("SPI", 0, "CHE", nullptr, dk_spike_check_cmd, "SPIke CHEck", 2),
    CMD("SPI", 0, "MIN", nullptr, dk_spike_min_cmd, "SPIke MIN", 2),
    CMD("SPI", 0, "MOD", nullptr, dk_spike_model_cmd, "SPIke MODel", 2),
    CMD("STA", 0, "BRE", nullptr, dk_status_break_cmd, "STAtus BREak", 2),
    CMD("STA", 0, "BUS", nullptr, dk_status_bus_cmd, "STAtus BUS", 2),
    CMD("STA", 0, "KEY", nullptr, dk_status_key_cmd, "STAtus KEY", 2),
    CMD("STA", 0, "NET", nullptr, dk_status_net_cmd, "STAtus NET", 2),
    CMD("STA", 0, "OBJ", nullptr, dk_status_object_cmd, "STAtus OBJect", 2),
    CMD("STA", 0, "PROB", nullptr, dk_status_probe_cmd, "STAtus PRObe", 2),
    CMD("STA", 0, "PROP", nullptr, dk_status_prop_cmd, "STAtus PROperty", 2),
    CMD("SWI", 0, "LIS", nullptr, dk_switche_list_cmd, "SWItche LISt", 2),
    CMD("TIM", 0, "COE", nullptr, dk_timing_coeficient_cmd, "TIMing COEFicient", 2),
    CMD("TIM", 0, "IND", nullptr, dk_timing_index_cmd, "TIMing INDex", 2),
    CMD("TRAC", 0, nullptr, nullptr, dk_trace_cmd, "TRACe", 1),
    {"TRANS", 0, nullptr, nullptr, dk_transcript_test, dk_transcript_cmd, nullptr, "TRANScript", 1},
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

// Built by a lambda because the first fields are given by position and the rest by name. Swapping
// two positional values of the same type, such as ext_arg and top_var, would still compile and
// would mix up $ARG and $VAR. The entry count comes from sizeof, so a new command needs no other
// change here.
const tm_interp_program_t dk_program = [] {
  tm_interp_program_t p = {
      "DK_PROCESS_COMMAND",
      "dk_exec_cmd",
      dk_commands,
      static_cast<int>(sizeof dk_commands / sizeof dk_commands[0]),
      tm_split_opening_quote,
      false,
      dk_ext.ext_arg,
      dk_ext.top_var,
      "#  !!! Unknown Command  ?? ",
      "# Error on : ",
      "# Found invalid $ARG(n) in command line ",
      "# Found invalid $VAR(n) in command line ",
      "BAD First CHAR !! ",
      "dkp_",
      "/lusp/help/list_commands",
      "/lusp/help/dk_1_",
      tm_motif_set_busy,
      tm_motif_ctrl_a_waiting,
      tm_motif_flush,
      dk_copy_page_in_view,
      dk_exec_at_base_point,
      false,
      false,
      dk_exec_wait,
  };
  p.flush = tm_motif_flush;
  // The lines a co-process prints run with empty $ARG and $VAR tables, an
  // output line longer than 198 characters in pieces of 198.
  p.exec_own_tables = true;
  // A line of 400 characters is thus run as pieces of 198, 198 and 4.
  p.exec_long_line_pieces = true;
  // A received line goes to the debug log only; the journal gets what the
  // commands show.
  p.journal_lines = false;
  p.assign_traced = true;
  return p;
}();

// The run loop looks for Ctrl+S and Ctrl+B among the queued events: every
// window of the program takes key events, so that the keys reach the queue
// wherever the pointer stands while a run keeps the main loop waiting.
void select_interrupt_keys(Window w, int depth) {
  // The depth limit bounds the recursion in a very deep window tree; a null display or window ends
  // it at once.
  if (tm_vext.dpy == nullptr || w == 0 || depth > 64) return;
  XWindowAttributes a;
  // XSelectInput replaces this client's mask for the window, so the present mask is read first and
  // the key bits are added. Passing the two key bits alone would cut off the events the toolkit
  // has selected.
  if (XGetWindowAttributes(tm_vext.dpy, w, &a) != 0)
    XSelectInput(tm_vext.dpy, w, a.your_event_mask | KeyPressMask | KeyReleaseMask);
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  if (XQueryTree(tm_vext.dpy, w, &root, &parent, &kids, &n) == 0) return;
  // Covers the windows that exist at the time of the call; initialize makes that call once, after
  // the top window is created.
  for (unsigned int i = 0; i < n; ++i) select_interrupt_keys(kids[i], depth + 1);
  // The child list is allocated by Xlib, so it goes back through XFree; it is null for a window
  // without children.
  if (kids != nullptr) XFree(kids);
}

// The bindings, then the install root's key-binding file. The bindings are
// set whether or not the journal could be opened.
void dk_init_menu_action() {
  // The pointer and view defaults.
  tm_vext.obj_pos = {512, 290};
  // lusp_root sets base_point from obj_pos once more before the session, so a base point changed
  // by the key file does not last.
  tm_vext.base_point = tm_vext.obj_pos;
  dk_ext.pick_aperture = {10, 10};
  dk_ext.object_cur_origin = {512, 290};
  dk_set_default_bindings();
  tm_string_record_t path = {};
  tm_copy_const("$VELUMORA/lusp/init_key", &path);
  tm_debug("!!! init_key  file  \"%.*s\" \n", path.len, path.char_);
  FILE* f = nullptr;
  bool ok = false;
  // Opened just to learn whether the file can be read, and closed again at once; the DO command
  // below gets it by name. If it cannot be opened, the default bindings set above stay in place.
  tm_popen_file(&path, 'r', true, &f, &ok);
  if (!ok || f == nullptr) return;
  fclose(f);
  tm_string_record_t line = {};
  tm_copy_const(" DO ", &line);
  tm_concat_line(&path, &line);
  tm_concat_sp(&line);
  // Fresh, empty tables, so that $ARG and $VAR in the key file do not see the values of the
  // session.
  dk_array_param_t args, vars;
  tm_interp_empty_params(args);
  tm_interp_empty_params(vars);
  // Runs before the design is loaded, so the key file must not hold commands that need a circuit.
  dk_process_command(&line, args, vars);
}

// How both logs are opened.
const tm_interp_log_t log_open = {.root_name = "lusp_root",
                                  .create_word = "debugfile",
                                  .create_exit = 1,
                                  .create_fatal = 0,
                                  .stream_message = true,
                                  .stream_exit = 0};

}  // namespace

// Takes no program argument: the interpreter works with the one passed to tm_interp_register,
// which must have run first.
void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father) {
  tm_interp_process_command(loc_str_cmd, arg_father, var_father);
}

int main(int argc, char** argv) {
  // Null marks a log that is not open. The debug helpers and finalize test for it, so both
  // pointers are set before the other start-up calls.
  tm_vext.debugfile = nullptr;
  tm_vext.cursessfile = nullptr;
  tm_interp_print_args(argc, argv, false);
  tm_interp_check_directory(argc > 1 ? argv[1] : "", true);
  lusp_root(argc, argv);
  // Only a start-up that ended with errors comes back here: that is a
  // failure for whoever started the program.
  exit(1);
}

// Opens the logs before initialize so that its debug output has somewhere to go. A session starts
// when num_errors is 0; otherwise control drops through to finalize, which releases what start-up
// has taken.
void lusp_root(int argc, char** argv) {
  tm_interp_root_begin(argc, argv);
  tm_string_record_t pathname;
  tm_interp_root_directory(&pathname, status, "\n        !!! error no SHEET dir_name  \n", 1);
  printf("%23sLOGIC SIMULATOR  from VELUMORA \n", "");
  tm_vext.debugfile =
      tm_interp_open_log(word(pathname) + "/debug_lusp", tm_vext.debugfile, log_open);
  dk_dbf = tm_interp_open_log("debug_lusp2", dk_dbf, log_open);

  initialize();

  if (tm_vext.num_errors == 0) {
    tm_undo_init(static_cast<tm_file_index_t>(tm_vext.file_id_context));
    tm_vext.base_point = tm_vext.obj_pos;
    dk_ext.list_or_trace = true;
    tm_interp_run_start_file(&init_do_file, dk_ext.nb_of_ext_arg, dk_ext.ext_arg, dk_ext.top_var,
                             dk_process_command);
    tm_vext.all_init_done = true;
    if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
    // BYE or QUIT in the start file may already have set end_flag. Entering the loop then would
    // wait for events although the quit request has passed.
    if (!tm_iext.end_flag) XtAppMainLoop(tm_vext.app);
  }
  finalize();
}

// The order matters: parameters and the command program first, then the display, the journal and
// the key bindings, and the design after them. Argument 2 is the directory, 3 the delay choice, 4
// the start file, 5 the design and 6 onward the $ARG values. A failed tm_init is counted in
// num_errors for lusp_root to judge, whereas a design that cannot be opened exits at once, without
// finalize.
void initialize() {
  const char* banner = "######   LUSP   version 2.02  22 mar 2004   ###### ";
  printf("\n%12s%s\n%12sVELUMORA logic simulator\n\n", "", banner, "");
  tm_debug("\n%12s%s\n%12sVELUMORA logic simulator\n\n", "", banner, "");
  tm_vext.num_errors = 0;
  tm_iext.num_warnings = 0;
  dk_ext.file_level_max = 0;
  dk_ext.file_level_cur = 0;
  tm_vext.file_id_edit = 0;
  tm_vext.file_id_context = 0;
  tm_string_record_t pathname;
  tm_get_arg(2, &pathname, status);
  tm_debug("# INITIALIZE : pathname : \"%.*s\"\n", pathname.len, pathname.char_);
  tm_check_string(&pathname);
  dk_ext.dir_path = pathname;
  tm_interp_empty_params(dk_ext.ext_arg);
  tm_interp_empty_params(dk_ext.top_var);
  dk_initparam_engine();
  tm_interp_register(&dk_program);

  tm_point16_t size = {0, 0};
  INTEGER32 nplanes = 0;
  STATUS_T st = {};
  tm_init("lusp", &size, &nplanes, &st);
  if (st.all != tm_operation_ok) {
    ++tm_vext.num_errors;
    tm_debug("!!!  INIT TM package impossible \n");
    tm_set_status(tm_code_file_data_invalid, &st);
  }
  // The run loop polls the display for Ctrl+S and Ctrl+B.
  dk_find_key_event = tm_find_event;
  tm_vext.display_on = true;
  dk_set_result_layout();
  dk_result_page_hook = dk_update_darea_edit;
  dk_context_page_hook = dk_update_darea_context;
  dk_context_picture_all_hook = dk_display_picture_all;
  // XtWindow gives 0 until a widget is realized, and there would be no window to select on.
  if (tm_vext.top_window != nullptr && XtWindow(tm_vext.top_window) != 0)
    select_interrupt_keys(XtWindow(tm_vext.top_window), 0);
  // A journal that cannot open is reported and ends the program.
  tm_interp_open_journal(&pathname, {.mode = 'w',
                                     .mark = "!!",
                                     .flush_message = true,
                                     .debug_message = true,
                                     .fail_code = tm_code_file_data_invalid,
                                     .fail_status = &st});
  dk_init_menu_action();

  // Delay choice.
  tm_string_record_t delay;
  tm_get_arg(3, &delay, status);
  // Stays 2, the same as TYp, when the argument is empty; timing_ar then keeps the values it had.
  dk_ext.sim_range_type = 2;
  if (delay.len > 0) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, 'M' (0x4D) into 'm' (0x6D),
    // so case does not matter. A one-letter argument gets a blank as its second character and is
    // refused.
    const char c1 = static_cast<char>(delay.char_[0] | 0x20);
    const char c2 = delay.len > 1 ? static_cast<char>(delay.char_[1] | 0x20) : ' ';
    if (!((c1 == 'm' && (c2 == 'a' || c2 == 'i')) || (c1 == 't' && c2 == 'y'))) {
      printf("\n !!! error invalid parameter : should be : \"MIn\" or \"TYp\" or \"MAx\" \n");
      fflush(stdout);
      tm_set_status(tm_code_invalid_string, &st);
    }
    // The second letter alone decides: "MAx" gives 3, "MIn" 1 and "TYp" 2. Letters after it are
    // not looked at, so "MAXIMUM" gives 3 as well.
    dk_ext.sim_range_type = c2 == 'a' ? 3 : c2 == 'i' ? 1 : 2;
    for (auto& t : dk_ext.timing_ar) t = dk_ext.sim_range_type;
  }

  // The flat design.
  tm_string_record_t design;
  tm_get_arg(5, &design, status);
  if (design.len == 0) tm_copy_const("design_fu", &design);
  // Named strings, because the records passed below hold pointers into them and they must outlive
  // the call.
  std::string d = word(pathname), f = word(design);
  // st has been used by tm_init and the journal before; the test below must see the result of the
  // design alone.
  st.all = 0;
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(d.size()), d.data()},
               fui_string_record_t{static_cast<int32_t>(f.size()), f.data()}, &st);
  if (st.all != 0) {
    printf(" !!! ERROR...Design file open trouble.\n");
    fflush(stdout);
    exit(1);
  }
  // The design reader's own count joins the start-up count, so a design that opened but left
  // fu_ner above 0 still keeps the session from starting.
  tm_vext.num_errors = static_cast<INTEGER16>(tm_vext.num_errors + fu_ner);
  tm_iext.num_warnings = static_cast<INTEGER16>(tm_iext.num_warnings + fu_nwa);
  tm_iext.str_cmd.len = 0;
  tm_interp_show("# LUSP version 2.02");
  dk_init_object_ptr();

  tm_get_arg(4, &init_do_file, status);
  // Without a start file the arguments from 6 onward are not read and nb_of_ext_arg is not set
  // here. With one, dk_max_param is passed as the limit on how many are taken.
  if (init_do_file.len > 0) {
    dk_ext.nb_of_ext_arg = tm_interp_file_args(6, dk_max_param, dk_ext.ext_arg, status);
  }
  tm_cursor_set_pattern(1, status);
  tm_debug("# INITIALIZE : done\n");
}

// The design is released first, then the viewed sheets are closed and the display package ends;
// the debug log closes after them so that these steps can still write to it. lusp_root calls this
// with and without errors, so it tests what was really opened.
void finalize() {
  tm_debug("# FINALIZE\n");
  fu_release_design();
  STATUS_T st = {};
  // The sheets viewed on the CONTEXT page are closed; nothing is saved.
  if (dk_ext.view_sheet_done) {
    // Two limits apply: file_level_max is the highest level in use, and dk_max_file_level keeps
    // the lookup within its range.
    for (INTEGER16 level = 1; level <= dk_ext.file_level_max && level <= dk_max_file_level;
         ++level) {
      const tm_file_index_t slot = dk_level_file(level);
      if (slot < 1 || slot > tm_max_file_slots) continue;
      // Reset for each file, so a failure to close one does not carry over to the next.
      st.all = tm_operation_ok;
      tm_file_close(slot, false, &st);
    }
  }
  if (dk_ext.view_sheetaux_done && tm_vext.file_id_views >= 1 &&
      tm_vext.file_id_views <= tm_max_file_slots) {
    st.all = tm_operation_ok;
    tm_file_close(static_cast<tm_file_index_t>(tm_vext.file_id_views), false, &st);
  }
  st.all = tm_operation_ok;
  tm_terminate(&st);
  if (tm_vext.debugfile != nullptr) {
    fflush(tm_vext.debugfile);
    fclose(tm_vext.debugfile);
    // Set to null because the debug helpers take a non-null pointer for an open file and would
    // write to a closed one.
    tm_vext.debugfile = nullptr;
  }
  if (tm_vext.cursessfile != nullptr) fflush(tm_vext.cursessfile);
  tm_interp_print_summary("LUSP", tm_vext.num_errors, tm_iext.num_warnings);
  fflush(stdout);
}
