// The expand editor program: what its sources share beside the expansion
// library (fu_expand.h): the interpreter entry, the drawing pages, the
// session commands and the front-end's state.
#pragma once

#include <string>
#include <string_view>

#include "fu_expand.h"
#include "fu_sheetprops.h"
#include "tm_interp.h"
#include "tm_mod0.h"
#include "tm_shell.h"

// ---- Interpreter (command_table.cpp; the registration is each flavour's) ----
// The dispatch table in test order, shared by both flavours.
extern const tm_command_t fu_commands[];
extern const int fu_ncommands;
// What the command interpreter needs of fuln; each flavour adds its
// user-interface hooks.
tm_interp_program_t fu_interp_program();
// What a flavour with its own event loop (Xlib) adds to the table or runs
// differently: the pop-up menu commands (DEFine MENu, STAtus MENu, $PMENU,
// $RMENU, $DM1, $XIM) and READln, which waits for the typed line there. None
// (the Motif flavour): the menu words are unknown commands and READln puts
// its prompt into the command entry.
struct fu_loop_commands_t {
  void (*define_menu)(INTEGER16* nkeyword, tm_string_record_t* keyword);
  void (*status_menu)(INTEGER16* nkeyword, tm_string_record_t* keyword);
  void (*print_menu)(INTEGER16* nkeyword, tm_string_record_t* keyword);
  void (*read_menu)(INTEGER16* nkeyword, tm_string_record_t* keyword);
  void (*display_menu_1)(INTEGER16* nkeyword, tm_string_record_t* keyword);
  void (*execute_item_menu)(INTEGER16* nkeyword, tm_string_record_t* keyword);
  bool (*readln)(INTEGER16* nkeyword, tm_string_record_t* keyword, tm_string_record_t* var_father);
};
extern const fu_loop_commands_t* fu_loop_commands;
// Clears the expansion state, the file slots and the arguments before start-up.
void initparam_before();
void fu_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);
// Runs a line with the session's top-level tables.
void fu_run_line(const char* text);
void fu_exec_cmd(char* loc_str_cmd);
void fu_expand_cmd(tm_string_record_t* loc_str_cmd);
// BYE and QUIT: each flavour's own (the Motif one quits at once, the Xlib
// one sets the end flag), both over fu_end_cmd: one word or refused, BYE
// asks for the save, the word shown, then the flavour's `end`.
void fu_bye_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_quit_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_end_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword, bool bye, void (*end)());
[[noreturn]] void fuln_main_quit();

// ---- What each flavour's front-end gives the command handlers ----
// Page 0 is EDIT (the edit viewport), 1 CONTEXT (the context viewport);
// the current page is tm_vext.numpage.
// Designs are drawn only while this holds (a display, and display on).
bool fu_front_can_draw();
// Every page is on the screen at once (the Xlib window's viewports), so a
// command that works on another page than the current one draws there; in
// the Motif tab stack the other page is hidden and is drawn when shown.
bool fu_front_every_page_shown();
// The page has been fitted to a design once (pixel conversions work).
bool fu_front_page_fitted(int page);
// The whole picture of a file slot, or a rectangle of it, on the current page.
void fu_front_picture_all(INTEGER32 slot);
void fu_front_picture_area(INTEGER32 slot, tm_pointreal_t a, tm_pointreal_t b);
// The cross marker and a property's link line on the current page.
void fu_front_cross(tm_pointreal_t pt);
void fu_front_link(tm_file_index_t f, INTEGER16 owner, INTEGER16 prop, INTEGER16 inst);
// Warps the pointer to tm_vext.obj_pos on the page once it is fitted.
void fu_front_pointer_to_cursor(int page);
// The short pause and display sync around a request to the simulator.
void fu_front_pause_sync();

// ---- Drawing pages (each flavour's: motif/pages.cpp, xlib/viewports.cpp) ----
void fu_update_darea_edit();
void fu_update_darea_context();
void fu_expose_darea_edit();
void fu_expose_darea_context();
void fu_update_basept_edit_cmd();
void fu_display_picture_all(uint8_t file_index);
void fu_display_picture_area(uint8_t file_index, INTEGER32 x1, INTEGER32 y1, INTEGER32 x2,
                             INTEGER32 y2);
// The first component of a symbol file, 0 when it has none.
INTEGER16 fu_first_comp(tm_file_index_t f);

// Cursor and pan steps of the arrow keys.
void fu_cursor_up_1st();
void fu_cursor_left_1st();
void fu_cursor_down_1st();
void fu_cursor_right_1st();
void fu_cursor_up_4st();
void fu_cursor_left_4st();
void fu_cursor_down_4st();
void fu_cursor_right_4st();
void fu_vptranslate_up_5st();
void fu_vptranslate_left_5st();
void fu_vptranslate_down_5st();
void fu_vptranslate_right_5st();
void fu_vptranslate_up_20st();
void fu_vptranslate_left_20st();
void fu_vptranslate_down_20st();
void fu_vptranslate_right_20st();
void fu_vptranslate_up_80st();
void fu_vptranslate_left_80st();
void fu_vptranslate_down_80st();
void fu_vptranslate_right_80st();

// ---- Session, marks and grid commands (session.cpp) ----
// The start-up of each flavour's menus: its own fu_init_menu_action runs the
// start values, the default bindings, what the flavour adds, and the
// install root's key file.
void fu_init_menu_action();
void fu_init_start_values();
void fu_init_default_bindings();
void fu_run_init_key();
// The root function's first steps: the states cleared and the arguments
// stored, the sheet directory (program argument 1) into `pathname` (without
// one: `no_directory` printed and the end of the process with status 1),
// the date and the program's line printed. Answers the date.
tm_interp_date_t fu_root_start(int argc, char** argv, tm_string_record_t* pathname,
                               const char* no_directory);
// Start-up, first steps: the counts emptied, the argument tables emptied,
// the flavour's interpreter record and the Spice menu's procedure
// registered, the expansion state and file slots cleared.
void fu_start_session(const tm_interp_program_t* program);
// Start-up: the debug log debug_fuln of the sheet directory; the process
// ends with status 1 when it cannot be opened. Answers its path.
std::string fu_open_debug_log(const tm_string_record_t& pathname);
// Start-up: the journal of the sheet directory, opened anew (a failure is
// fatal).
void fu_open_journal(tm_string_record_t* pathname);
// Start-up after the menus: the session files, the initial command file
// (program argument 2) into `start_file` with its arguments, then the top
// sheet (fu_open_top_sheet).
tm_file_index_t fu_open_session(const tm_string_record_t& pathname, tm_string_record_t* start_file,
                                INTEGER16* primary, INTEGER16* id_max);
// Start-up, last steps on a usable top sheet: its hidden properties marked,
// the cursor at the origin, its snap state, the vertex lists, the time step.
void fu_ready_top_sheet(tm_file_index_t slot);
// Start-up: the undo log started on the edit sheet. The session's counts
// stay as they are: the error count that the sheet editor's check saved with
// the sheet is not one of this session's findings (RUN finds the same faults
// again and would count them twice).
void fu_start_undo_log();
// The end of the run: the flat design file and every slot the session opened
// closed once (none saved), the toolkit ended, the logs flushed and closed,
// the summary printed.
struct fu_closing_t {
  const char* head;           // the debug log's first line
  const char* files_closed;   // its line once the slots are closed (nullptr: none)
  bool symbol_in_views_slot;  // an activated symbol also holds the views slot
};
void fu_close_session(const fu_closing_t& how);
// Start-up: the flat design file of the sheet directory (opened, created
// when missing, never emptied) and the second debug log.
void fu_open_session_files(const tm_string_record_t& pathname);
// Start-up: the sheet of `pathname` opened as the first level of the
// hierarchy, the edited and the context sheet (a failure is fatal); its
// primary object and highest id.
tm_file_index_t fu_open_top_sheet(const tm_string_record_t& pathname, INTEGER16* primary,
                                  INTEGER16* id_max);
// A primary object past the highest id is fatal; none counts an error and
// ends the start-up (false).
bool fu_top_sheet_usable(const tm_string_record_t& pathname, INTEGER16 primary, INTEGER16 id_max);
void fu_base_point_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_display_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_search_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_status_key_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_smash_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_snap_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_transcript_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_mark_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_mark_rectangle_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_grid_state_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_grid_step_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_hardcopy_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_plot_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_pop_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
extern const tm_expand_rule_t fu_expand_rules[];

// ---- Views and hierarchy navigation (view.cpp) ----
// The grid object of a sheet, and whether an id is one of its objects.
INTEGER16 fu_grid_of(tm_file_index_t f);
bool fu_grid_valid(tm_file_index_t f, INTEGER16 grid_id);
// Redraws the page that is current (CONTEXT when numpage is not 0).
void fu_update_current_page();
void fu_view_all_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_view_area_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_view_sheet_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_view_down_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_view_up_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_activate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// ---- Selection by name (selection.cpp) ----
void fu_select_object_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_select_pin_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_unselect_all_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_select_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// ---- Area selection (selection.cpp) ----
// Select or clear the objects of kind `ftype` ('1' all .. '7' first) that
// the rectangle of two opposite corners meets in the sheet of a file slot.
void fu_select_area(char ftype, char file_index, tm_pointreal_t ptaux1, tm_pointreal_t ptaux2,
                    bool* select_ok);
void fu_unselect_area(char ftype, char file_index, tm_pointreal_t ptaux1, tm_pointreal_t ptaux2,
                      bool* unselect_ok);
void fu_select_area_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_unselect_area_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// ---- Property switches and links (property_switches.cpp) ----
void fu_change_prop_switches_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_show_link_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- Status listings (status_listings.cpp) ----
void fu_status_net_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_status_object_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_status_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- The SPICE link (spice_link.cpp) ----
// Sends one request line (the text cut at 504 characters) through the pipe
// of the top sheet's directory; reports a simulator that is not ready.
void fu_send_request(char* text);
void fu_send_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_give_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// The Spice menu's new analysis: check, netlist, circuit file, simulator
// (/bin/sh running the script spice with -x -w on the circuit file) and the
// analysis script. DODIRectbin fu_new_spice_analysis runs it.
void fu_new_spice_analysis();
void fu_new_spice_analysis_proc(INTEGER16* nargs, tm_string_record_t* args);
void syserr(const char* text);
INTEGER16 fu_find_net_rel(tm_string_record_t net_name, fu_net_record_t** net);
bool fu_find_pin_rel(tm_string_record_t inst_name, tm_string_record_t pin_name,
                     fu_pin_record_t** pin);

extern const int fu_nexpand_rules;

// ---- Helpers of the command handlers ----
// A usable file slot (1 to 32).
inline bool fu_slot_ok(INTEGER32 slot) {
  return slot >= 1 && slot <= 32;
}
// A fixed-point coordinate as the history writes it ("1.00", "0.0").
std::string fu_real(INTEGER32 v);
// `head`, then words from..n-1, each followed by a blank.
std::string fu_words(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from);

// ---- Front-end state ----
extern FILE* fu_fmen;
extern char fu_cur_dir[512];
extern char fu_cur_sheet_name[512];
extern char fu_cur_symbol_name[512];
extern char fu_error_message[4096];
extern INTEGER32 FulnSpice_fifo_fd;  // -10 never opened, -1 the last open failed
void fu_set_quick_message();
extern int first_time_display_edit;
extern int first_time_display_context;
