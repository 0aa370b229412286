// Chief header of the sheet editor kolv: its state record `kv_pext`, the
// dispatcher and the routines its parts share.
#pragma once

#include "kolv_state.h"
#include "tm_interp.h"
#include "tm_mod0.h"
#include "tm_shell.h"

// ---- The interpreter (commands.cpp) ----
// The one command table is the engine's; each flavour hands it the commands
// whose form is its own, and the pop-up menu commands where it has them.
struct kv_flavour_commands_t {
  // What runs before each line the user gives (command entry, keys, menus);
  // none: nothing.
  void (*before_line)() = nullptr;
  // The handlers whose form is the flavour's own.
  tm_cmd_handler_t activate_symbol = nullptr;  // ACTivate SYMbol
  tm_cmd_handler_t update = nullptr;           // UPDate
  tm_cmd_handler_t mark = nullptr;             // MARK
  tm_cmd_handler_t mark_rectangle = nullptr;   // MARK RECTangle
  tm_cmd_handler_t select_area = nullptr;      // SELect AREa
  tm_cmd_handler_t view_all = nullptr;         // VIEw ALl
  tm_cmd_handler_t view_area = nullptr;        // VIEw AREa
  tm_cmd_handler_t view_sheet = nullptr;       // VIEw SHEet
  tm_cmd_var_handler_t readln = nullptr;       // READln
  // The pop-up menu commands; none (define_menu none): the six words are
  // unknown commands.
  tm_cmd_handler_t print_menu = nullptr;         // $PMENU
  tm_cmd_handler_t read_menu = nullptr;          // $RMENU
  tm_cmd_handler_t display_menu_1 = nullptr;     // $DM1
  tm_cmd_handler_t execute_item_menu = nullptr;  // $XIM
  tm_cmd_handler_t define_menu = nullptr;        // DEFine MENu
  tm_cmd_handler_t status_menu = nullptr;        // STAtus MENu
};
// What the command interpreter needs of kolv, the command table among it;
// each flavour adds its hooks to the display.
tm_interp_program_t kv_interp_program();
// Registers the flavour's interpreter record and commands (both kept by
// pointer for the whole run) and the named procedures both flavours offer.
void kv_register_flavour(const tm_interp_program_t* program, const kv_flavour_commands_t* commands);
// Each flavour's registration: kv_register_flavour with its records, then
// its own named procedures.
void kv_interp_register();
void kv_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);
void kv_exec_cmd(char* loc_str_cmd);
void kv_expand_cmd(tm_string_record_t* loc_str_cmd);
// Runs a constant command line with the top-level tables.
void kv_run_line(const char* text);

// ---- Start-up and end of the run (startup.cpp) ----
void initparam_before();
// The editor's initial settings (the first step of kv_init_menu_action).
void kv_init_editor_state();
void kv_init_menu_action();
void kv_setup_new_apfile(STATUS_T* status);
// At the end of the run: the streams of the slots other than the edited
// sheet's are flushed and closed.
void kv_close_other_slots();
// Start-up: the sheet of `pathname` opened as the edited, current and
// context sheet (a failure is fatal), the skeleton of a new sheet given to
// one without a primary object. A primary object past the highest id is
// fatal; the debug log names the file on one line or, `name_lines`, a line
// for the path and one for the type.
tm_file_index_t kv_open_edit_sheet(const tm_string_record_t& pathname, bool name_lines);
// The start-up command file (the third argument) and its arguments (from
// the fourth, at most 30): read at start-up, run once the sheet is shown.
extern tm_string_record_t init_do_file;
// The default commands of the function keys F1 to F12, the same in both
// flavours: at the press and at the release, without a modifier, with
// Shift, with Ctrl and with Alt.
struct kv_fkey_binding_t {
  const char* press[4];
  const char* release[4];
};
extern const kv_fkey_binding_t kv_default_fkeys[12];
void kv_read_start_file_args();
void kv_run_start_file();
// At the end of the run: the edited sheet closed (saved when asked), then
// the other slots.
void kv_close_sheets();
// The last lines on standard output: the error and warning counts and
// whether the data check ran.
void kv_print_closing_lines();

// ---- Page refresh and moves (each flavour's pages.cpp) ----
extern bool kv_ghost_start;
void kv_update_darea_edit();
void kv_update_darea_context();
void kv_expose_darea_edit();
void kv_expose_darea_context();
void kv_display_picture_all(INTEGER32 file_index);
void kv_display_picture_area(INTEGER32 file_index, tm_pointreal_t ptx1, tm_pointreal_t ptx2);
void kv_update_basept_edit_cmd();
void kv_update_current_page();
void kv_cursor_up_1st();
void kv_cursor_left_1st();
void kv_cursor_down_1st();
void kv_cursor_right_1st();
void kv_cursor_up_4st();
void kv_cursor_left_4st();
void kv_cursor_down_4st();
void kv_cursor_right_4st();
void kv_vptranslate_up_5st();
void kv_vptranslate_left_5st();
void kv_vptranslate_down_5st();
void kv_vptranslate_right_5st();
void kv_vptranslate_up_20st();
void kv_vptranslate_left_20st();
void kv_vptranslate_down_20st();
void kv_vptranslate_right_20st();
void kv_vptranslate_up_80st();
void kv_vptranslate_left_80st();
void kv_vptranslate_down_80st();
void kv_vptranslate_right_80st();

// ---- Commands (session_commands.cpp and the files named by role) ----
void kv_bye_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_quit_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_send_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_save_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// How SAVe hands a new version on, the one place where the flavours differ:
// the Motif flavour always runs the netlister and sends the reload requests
// only to a simulator that runs; the Xlib flavour runs the netlister only
// when the sheet directory already holds its netlist (spice3file) and then
// always sends the requests (a simulator that is not listening is reported).
struct kv_save_policy_t {
  bool netlist_only_when_present;
  bool requests_only_to_running_simulator;
};
extern kv_save_policy_t kv_save_policy;
// Where three editing commands draw, the other place where the flavours
// differ: the Motif flavour works on the current page; the Xlib flavour
// takes GHOst ON's base point in its edit viewport, draws the net that
// NET CONtinue extends into the edit viewport and, when that shows the
// edited sheet too, the context viewport, and ends UPDate by redrawing the
// edit viewport and then, only when it shows the edited sheet, the context
// viewport.
struct kv_draw_policy_t {
  bool ghost_base_on_edit;
  bool continued_net_on_edit_and_context;
  bool update_redraws_edit_then_context;
};
extern kv_draw_policy_t kv_draw_policy;
// Deletes every live sheet symbol that no live instance uses (SAVe, BYE);
// `trace` heads the debug line of a broken instance chain.
void kv_sweep_unused_symbols(const char* trace);
// Whether a simulator process of this user runs: a process whose own name
// or program file name is exactly `name`.
bool kv_simulator_running(const char* name);
void kv_list_obj_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_send_request(char* data);
extern INTEGER32 KolvSpice_fifo_fd;

// ---- What each user-interface flavour provides to the shared parts ----
// The Motif flavour draws on its EDIT and CONTEXT pages (page 0 and 1 of
// tm_vext.numpage), the Xlib flavour into its edit and context viewports,
// which it presents to the shared parts as the same two pages.
// Makes page 0 (EDIT) or 1 (CONTEXT) the one commands draw on.
void kv_set_page(int page);
// A design point of the current page in window pixels ((0, 0) when the page
// has no picture yet).
tm_point16_t kv_page_pixel_of(tm_pointreal_t p);
// Makes what the commands drew visible.
void kv_sync_display();
// BYE and QUIT, once their checks are done and the end flag is set: the
// Motif flavour ends the process, the Xlib flavour returns to its loop.
void kv_end_session();
// Writes the edited sheet as its next version now (SAVe, and BYE before it
// ends the session). False when the save failed: it is then told in the
// history after the line `head`, counted, and the sheet stays loaded as it
// was, so that the session can go on and save again.
bool kv_write_version(const char* head);
// 100 ms, then a sync with the display.
void tm_wait_sync();
void kv_post_init_file_Index_cmd(INTEGER32 file_index);
// The drawers the shared commands call on the current page.
void tm_display_picture_all(uint8_t fileid);
void tm_display_picture_area(uint8_t fileid, tm_pointreal_t ptx1, tm_pointreal_t ptx2);
void tm_display_net(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on, STATUS_T* status);
void tm_display_link(tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2,
                     INTEGER16 inst_id, STATUS_T* status);
void tm_display_cross(const tm_pointreal_t* pt, STATUS_T* status);
void tm_cursor_set_position(tm_point16_t pixelpos, STATUS_T* status);
void kv_display_ghost_all();
extern tm_pointreal_t kv_pt_ptgh_prev;
extern tm_point16_t kv_pix_ptgh_prev;

// Wiring, base point, undo and redo (wiring.cpp).
void kv_net_start_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_net_continue_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_net_width_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_template_net_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_template_dot_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_base_point_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_undo_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_redo_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// After a command refused on the way was taken back through the undo log:
// the net being drawn is ended, the vertex and segment lists rebuilt and the
// current page redrawn, as after UNDO.
void kv_after_take_back();
void kv_disconnect_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// Symbols on the sheet (symbol_commands.cpp).
void kv_activate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_search_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_change_symb_search_path_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_show_link_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_instantiate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_replace_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_update_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
