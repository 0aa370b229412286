// Selection engine of the sheet editor: area selection, the boxes of the
// selection under a move, a mirror or a quarter turn, and the ghost of the
// selection that follows the pointer.
#pragma once

#include "tm_area_walk.h"
#include "tm_geometry.h"
#include "tm_mod0.h"

// ---- Area selection ----
// `ftype` is a kind "1" (ALl) to "7" (FIrst); the corners may come in any
// order. The results are false when nothing met the conditions of a step.
void kv_select_area(char ftype, tm_file_index_t file_index, tm_pointreal_t ptaux1,
                    tm_pointreal_t ptaux2, bool* select_ok);
void kv_unselect_area(char ftype, tm_file_index_t file_index, tm_pointreal_t ptaux1,
                      tm_pointreal_t ptaux2, bool* unselect_ok);

// ---- Boxes of the selection ----
void kv_find_bounds_selobject_trans(tm_file_index_t file_index, tm_pointreal_t dif_origin,
                                    bool* bounds_ok, tm_boundsreal_t* bounds);
void kv_find_bounds_selinst(tm_file_index_t file_index, tm_pointreal_t dif_origin, bool* bounds_ok,
                            tm_boundsreal_t* bounds);
void kv_find_bounds_selobject_flip(tm_file_index_t file_index, tm_pointreal_t base_point,
                                   bool flip_vert, bool* bounds_ok, tm_boundsreal_t* bounds);
void kv_find_bounds_selobject_rot(tm_file_index_t file_index, tm_pointreal_t base_point,
                                  INTEGER16 rotate, bool* bounds_ok, tm_boundsreal_t* bounds);
void kv_find_bounds_pickedvert(tm_file_index_t file_index, bool* bounds_ok,
                               tm_boundsreal_t* bounds);

// ---- Ghost of the selection ----
extern tm_point16_t kv_pix_ptgh_prev;
extern tm_pointreal_t kv_pt_ptgh_prev;
void kv_display_ghost_all();
void kv_display_ghost_picture_all(INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_all_frame(tm_file_index_t file_index, INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_all_inst(tm_file_index_t file_index, INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_one_inst(tm_file_index_t file_index, INTEGER16 obj_inst_id, INTEGER32 color,
                               tm_pointreal_t dpt);
void kv_display_ghost_all_net(tm_file_index_t file_index, INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_net(tm_file_index_t file_index, INTEGER16 net_id, INTEGER32 color,
                          tm_pointreal_t dpt);
void kv_display_ghost_object(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                             INTEGER32 color, tm_pointreal_t dpt);
void kv_display_ghost_prim(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                           INTEGER32 color, tm_pointreal_t dpt);
