// The Xlib flavour of the sheet editor kolv: one window of four viewports
// (EDIT, command line, message list, CONTEXT), its own event loop over the
// shared front-end layer, its hooks to the one command table, the built-in
// pop-up menu tree and default bindings, and the menu commands.
#pragma once

#include "kolv5.h"
#include "tm_xl_app.h"
#include "tm_xl_sheet.h"

// ---- Start-up and shut-down (root.cpp) ----
void kolv_root(int argc, char** argv);
void initialize();
void set_viewports();
extern tm_viewport_init_t viewport;

// ---- Event loop and typing (the shared layer with kolv's hooks) ----
void kv_process_events(bool* top_process, tm_string_record_t* arg_father,
                       tm_string_record_t* var_father);
void kv_ascii_action(char* vpid, tm_point16_t* pix_pos, INTEGER32* keysym,
                     tm_string_record_t* arg_father, tm_string_record_t* var_father);
// The front-end hooks registered with tm_xlib_app (kolv_xl_dispatch).
void kv_xl_register();

// ---- Pages of the shared commands (kolv_xl_page) ----
// The page of the viewport under the pointer (EDIT 0, CONTEXT 1); other
// viewports leave the page as it was.
void kv_page_from_pointer();

// ---- Commands of this flavour's own form (kolv_xl_cmds) ----
void kv_xl_activate_symbol_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_xl_update_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_xl_view_sheet_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_xl_view_all_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_xl_mark_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_xl_mark_rectangle_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_xl_view_area_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_xl_select_area_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// The cursor, the pointer, the viewports' windows and what the context
// viewport shows, as message lines (named procedure of the tests).
void kv_xl_show_view(INTEGER16* nbarg, tm_string_record_t* args);

// ---- Menus (kolv_xl_menu) ----
void kv_execute_item_menu();
void kv_define_menu_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_status_menu_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
