// The sheet editor's view module of the Xlib flavour: whole redraws of the
// edit and context viewports from the design data, the fitting of a sheet or
// a rectangle of it, the base-point marker, the sheet walks into a viewport,
// the ghost of the selection that follows the pointer, and the arrow-key
// steps of the cursor and the viewports.
//
// The views share the sheet editor's state record kv_pext (its members used
// here are below; the Xlib sheet editor's front-end adds its own) and the
// ghost state.
#pragma once

#include "kolv_state.h"
#include "tm_xl_picture.h"

// The sheet editor's state record kv_pext (its members used here:
// prev_viewport_id and ghost_to_do); the file slots the viewports show are
// the toolkit's (tm_vext.file_id_edit, file_id_context, file_id_act,
// file_id_views).

// ---- Views ----
void kv_update_viewport_edit();
void kv_update_viewport_context();
void kv_expose_viewport_edit();
void kv_expose_viewport_context();
void kv_update_basept_edit_cmd();
void kv_display_picture_all(char vpid, tm_file_index_t file_index);
void kv_display_picture_area(char vpid, tm_file_index_t file_index, tm_pointreal_t ptx1,
                             tm_pointreal_t ptx2);
// A sheet file drawn whole in a viewport: the viewport cleared, the grid
// (the view fitted to it unless refresh_only), every frame, instance and
// net, the base-point marker. The activated symbol's file drawn whole: its
// primary object (fitted likewise), a cross at the origin of every live
// component, the base-point marker. Both are owed while lines run one after
// another (tm_viewport_owe).
void kv_display_sheet_viewport(char vpid, tm_file_index_t file_index, INTEGER16 grid_id,
                               bool refresh_only);
void kv_display_symbol_viewport(char vpid, tm_file_index_t file_index, INTEGER16 primary,
                                bool refresh_only);
// The sheet walks of the toolkit core, drawing into viewport vpid (current).
void kv_display_all_frame(char vpid, tm_file_index_t file_index, bool refresh_only, bool disp_on);
void kv_display_one_inst(char vpid, tm_file_index_t file_index, INTEGER16 obj_inst_id,
                         bool refresh_only, bool disp_on);
void kv_display_all_inst(char vpid, tm_file_index_t file_index, bool refresh_only, bool disp_on);
void kv_display_all_net(char vpid, tm_file_index_t file_index, bool refresh_only, bool disp_on);

// ---- Ghost drawing ----
// No ghost on the screen to erase; the pointer position of the last ghost.
extern bool kv_ghost_start;
extern tm_pointreal_t kv_pt_ptgh_prev;
extern tm_point16_t kv_pix_ptgh_prev;

void kv_display_ghost_all();
void kv_display_ghost_picture_all(INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_all_frame(char vpid, tm_file_index_t file_index, INTEGER32 color,
                                tm_pointreal_t dpt);
void kv_display_ghost_all_inst(char vpid, tm_file_index_t file_index, INTEGER32 color,
                               tm_pointreal_t dpt);
void kv_display_ghost_one_inst(char vpid, tm_file_index_t file_index, INTEGER16 obj_inst_id,
                               INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_all_net(char vpid, tm_file_index_t file_index, INTEGER32 color,
                              tm_pointreal_t dpt);
void kv_display_ghost_object(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                             INTEGER16 inst_id, INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_prim(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id,
                           INTEGER16 inst_id, INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_net(char vpid, tm_file_index_t file_index, INTEGER16 net_id, INTEGER32 color,
                          tm_pointreal_t dpt);

// ---- Cursor and viewport steps (the arrow keys' $ commands) ----
// How many lines back the command line's recall stands (0 or negative);
// typing and Return set it to 0.
extern INTEGER32 line_position;

void kv_cursor_up_1st();
void kv_cursor_down_1st();
void kv_cursor_left_1st();
void kv_cursor_right_1st();
void kv_cursor_up_4st();
void kv_cursor_down_4st();
void kv_cursor_left_4st();
void kv_cursor_right_4st();
void kv_vptranslate_up_20st();
void kv_vptranslate_down_20st();
void kv_vptranslate_left_20st();
void kv_vptranslate_right_20st();
void kv_vptranslate_up_80st();
void kv_vptranslate_down_80st();
void kv_vptranslate_left_80st();
void kv_vptranslate_right_80st();
// The pan of the viewport under the pointer by `step` design units
// (high_low 1 up, -1 down; right_left 1 left, -1 right), with the cursor
// kept in its place; the dispatcher's $VPT..5 pans call it with 25000.
void kv_vptranslate(INTEGER16 high_low, INTEGER16 right_left, INTEGER32 step);
void kv_display_menu_1();
