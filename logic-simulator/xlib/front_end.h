// The Xlib front-end of the logic simulator: one window of four viewports
// (1 the result page, LIST or TRACE; 2 the command line; 3 the message list;
// 4 the context sheet), its own event loop, the pop-up menus and the steps
// of the arrow keys. The command handlers, the engine and the flat design
// are the ones the Motif program uses.
#pragma once

#include "lusp8.h"
#include "lusp_cmd.h"
#include "tm_interp.h"
#include "tm_xlib.h"

// ---- Start-up and the end of the run (main.cpp) ----
extern tm_viewport_init_t viewport;
extern tm_string_record_t init_do_file;
extern FILE* dk_dbf;
void initialize();
void finalize();
void lusp_root(int argc, char** argv);
void dk_set_viewports();
void dk_bye_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_quit_cmd(INTEGER16* nk, tm_string_record_t* kw);

// ---- The dispatcher (main.cpp) ----
void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);

// ---- The event loop, READln and co-processes (events.cpp) ----
// Registers this program's hooks with the shared Xlib loop (after tm_init).
void dk_register_front_end();
void dk_process_events(bool* top_process, tm_string_record_t* arg_father,
                       tm_string_record_t* var_father);
bool dk_readln_cmd(INTEGER16* nk, tm_string_record_t* kw, tm_string_record_t* var_father);
void dk_exec_cmd(char* command);

// ---- Menus and bindings (menus.cpp) ----
void dk_init_menu_action();
void dk_define_menu_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_status_menu_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_display_menu_1();

// ---- Viewport redraws, the LIST and TRACE pages (pages.cpp) ----
// The page geometry from the window's character cell.
void dk_set_page_geometry();
void dk_update_viewport_edit();
void dk_expose_viewport_edit();
void dk_update_viewport_context();
void dk_expose_viewport_context();
void dk_update_basept_edit_cmd();
void dk_list_write_signame();
void dk_list_write_sigresult();
void dk_trace_write_page();

// ---- Cursor and viewport steps (steps.cpp) ----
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

// ---- Marking, area selection, timing index (marks.cpp) ----
void dk_mark_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_mark_rectangle_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_select_area_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_unselect_area_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_timing_index_xl_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_all_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_area_cmd(INTEGER16* nk, tm_string_record_t* kw);
