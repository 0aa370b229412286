// The net topology engine of the sheet editor.
#pragma once

#include "tm_mod0.h"

tm_pointreal_t kv_end_position(tm_file_index_t f, INTEGER16 end_id);
INTEGER16 kv_net_graphics_id(tm_file_index_t f, INTEGER16 net_id);
INTEGER16 kv_net_propfam_id(tm_file_index_t f, INTEGER16 net_id);
void kv_delete_net_tree(tm_file_index_t f, INTEGER16 net_id);

void kv_create_new_vertex(tm_file_index_t f, INTEGER16 net_id, INTEGER32 x, INTEGER32 y,
                          INTEGER16* vertex_id, STATUS_T* status);
void kv_create_new_segment(tm_file_index_t f, INTEGER16 net_id, INTEGER16 vertex1,
                           INTEGER16 vertex2, INTEGER16* segment_id, STATUS_T* status);
void kv_create_new_net(tm_file_index_t f, INTEGER16* net_id, STATUS_T* status);
void kv_set_vertex_to_net(tm_file_index_t f, INTEGER16 end_id, INTEGER16 net_id, STATUS_T* status);
void kv_copy_segmentprop_fromnettonet(tm_file_index_t f, INTEGER16 net_id_s, INTEGER16 net_id_t,
                                      STATUS_T* status);
bool kv_find_segment_in_net(tm_file_index_t f, INTEGER16 net_id, INTEGER16 end1, INTEGER16 end2,
                            INTEGER16* segment_id, STATUS_T* status);
bool kv_find_eqsegment_in_net(tm_file_index_t f, INTEGER16 net_id, INTEGER16 segment_ref,
                              INTEGER16* segment_id, STATUS_T* status);

void kv_set_vertex_dotted(tm_file_index_t f, INTEGER16 end_id, bool dotted, STATUS_T* status);
void kv_set_vertex_notempo(tm_file_index_t f, INTEGER16 net_id, STATUS_T* status);
void kv_update_net_vertex_dotted(tm_file_index_t f, INTEGER16 net_id, STATUS_T* status);

bool kv_find_segment_atpt1(tm_file_index_t f, tm_pointreal_t pt, INTEGER16* net_id,
                           INTEGER16* segment_id, INTEGER16* vertex_id);
bool kv_find_segnet_betvert_atpt1(tm_file_index_t f, tm_pointreal_t pt, INTEGER16 net_id,
                                  INTEGER16* segment_id, INTEGER16* vertex1, INTEGER16* vertex2);
bool kv_vertex_belong_to_pt12(tm_file_index_t f, INTEGER16 end_id, tm_pointreal_t pt1,
                              tm_pointreal_t pt2, INTEGER16* net_id, tm_pointreal_t* pos);

void kv_process_vertex_onpt12(tm_file_index_t f, tm_pointreal_t pt1, tm_pointreal_t pt2,
                              INTEGER16 vertex1, INTEGER16 vertex2, INTEGER16 net_id);
void kv_process_net_connected_to_pt12(tm_file_index_t f, tm_pointreal_t pt1, tm_pointreal_t pt2,
                                      STATUS_T* status);

// The box change of an object as one undo element (bounds), and the widening
// of a box by a child's box seen from its father.
void kv_record_bounds(tm_file_index_t f, INTEGER16 id, const tm_boundsreal_t& old,
                      const tm_boundsreal_t& now);
void kv_widen_box(tm_boundsreal_t* b, const tm_boundsreal_t& c, tm_pointreal_t o);

void kv_compute_set_new_net_bounds(tm_file_index_t f, INTEGER16 net_id, STATUS_T* status);

// The consistency check of the wiring (named procedure for DODIRectbin).
void kv_check_net_invariants(INTEGER16* nbarg, tm_string_record_t* args);

void kv_delete_net(tm_file_index_t f, INTEGER16 net_id);
void kv_del_seg_incl_pin_in_net(tm_file_index_t f, INTEGER16 net_id, INTEGER16 pin_id, bool* net_ok,
                                STATUS_T* status);
bool kv_disconnect_segments_in_net(tm_file_index_t f, INTEGER16 net_id);
// Selects the ends at a point (named procedure for DODIRectbin).
void kv_select_ends_at(INTEGER16* nbarg, tm_string_record_t* args);

// The engine's timing of the bus benchmark (named procedure for DODIRectbin).
void kv_time_bus_wiring(INTEGER16* nbarg, tm_string_record_t* args);
