// The Xlib front-end of the logic simulator: one window of four viewports
// (1 the result page, LIST or TRACE; 2 the command line; 3 the message list;
// 4 the context sheet), its own event loop, the pop-up menus and the steps
// of the arrow keys. The command handlers, the engine and the flat design
// are the ones the Motif program uses.
#pragma once

#include "command_table.h"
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

// The cursor and viewport steps (steps.cpp), BYE and QUIT (main.cpp) and
// the dispatcher are declared with the command table (command_table.h);
// MARK, MARK RECtangle, SELect and UNSelect AREa, VIEw ALL and AREa
// (marks.cpp) with the CONTEXT page (lusp_context.h).

// ---- TIMing INDex by the viewport under the pointer (marks.cpp) ----
void dk_timing_index_xl_cmd(INTEGER16* nk, tm_string_record_t* kw);
