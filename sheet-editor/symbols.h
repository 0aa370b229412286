// Symbols and instances on a sheet: sheet symbols copied from symbol files or
// other sheets, instances made from a symbol's initial instance, pin
// connection, deletion and replacement of instances, the bounds of frames,
// symbols and instances, and the segment marks and iterators of a net.
#pragma once

#include "tm_mod0.h"

// ---- Symbol and instance creation ----
void kv_check_new_symbol(tm_file_index_t file_index, const tm_string_record_t* symbol_path,
                         bool* path_found, INTEGER16* symbol_id_out, STATUS_T* status);
void kv_create_symbol_fromcomp(tm_file_index_t file_id_act, INTEGER16 obj_comp_id_act,
                               const tm_string_record_t* comp_path, tm_file_index_t file_index,
                               INTEGER16* symbol_id, INTEGER16* inst_init, STATUS_T* status);
void kv_create_symbol_fromsymbol(tm_file_index_t file_id_act, INTEGER16 symbol_id_act,
                                 const tm_string_record_t* comp_path, tm_file_index_t file_index,
                                 INTEGER16* symbol_id, INTEGER16* inst_init_id, STATUS_T* status);
void kv_create_inst_frominst_init(tm_file_index_t file_index, INTEGER16 symbol_id,
                                  tm_pointreal_t origin, INTEGER16 rotate, bool fliph,
                                  INTEGER16* inst_init, INTEGER16* obj_inst_id, STATUS_T* status);
// Copies the live children of `src` (slot fs) under `dst` (slot ft), each at
// its own origin; a copied property that is not visible gets the invisible
// mark (graphics false). Answers the number copied.
int kv_copy_live_children(tm_file_index_t fs, INTEGER16 src, tm_file_index_t ft, INTEGER16 dst,
                          bool graphics);
// Appends an instance at the end of its symbol's instance chain.
void kv_link_inst_in_chain(tm_file_index_t file_index, INTEGER16 symbol_id, INTEGER16 inst_init,
                           INTEGER16 inst_id);

// ---- Pin connection, deletion, replacement ----
void kv_process_net_connected_to_pin(tm_file_index_t file_index, INTEGER16 obj_inst_id,
                                     INTEGER16 pinpropfam_id, bool process_all_net,
                                     STATUS_T* status);
void kv_delete_inst_prim(tm_file_index_t file_index, INTEGER16 inst_id);
void kv_repl_pinprop_by_vertex_in_net(tm_file_index_t file_index, INTEGER16 net_id,
                                      INTEGER16 pinpropfam_id, INTEGER16 vertex_id,
                                      INTEGER16* segment_id_found, bool* vertex_found,
                                      INTEGER32* nb_valid_segment, STATUS_T* status);
bool kv_segment_exist_in_net(tm_file_index_t file_index, INTEGER16 net_id, INTEGER16 end_id,
                             tm_pointreal_t pt, INTEGER16* segment_id, STATUS_T* status);
bool kv_point_belong_to_midsegnet(tm_file_index_t file_index, INTEGER16 net_id, tm_pointreal_t pt,
                                  INTEGER16* segment_id, STATUS_T* status);
void kv_replace_inst_from_extcomp(tm_file_index_t file_index_s, INTEGER16 obj_comp_id_s,
                                  const tm_string_record_t* comp_path, tm_file_index_t file_index_t,
                                  INTEGER16 inst_id_t, bool replace_clear, INTEGER16* inst_id_t_new,
                                  bool* replace_ok);
void kv_update_net_propnofixed(tm_file_index_t file_index, INTEGER16 inst_id_s, INTEGER16 inst_id_t,
                               bool replace_clear, bool* update_ok);
// The net repair passes after REPlace and UPDate; `trace` heads the debug
// lines of a broken structure.
void kv_repair_nets_after_replace(tm_file_index_t file_index, const char* trace);

// ---- Bounds ----
void kv_compute_set_new_object_bounds(tm_file_index_t file_index, INTEGER16 obj_id,
                                      STATUS_T* status);
void kv_compute_set_new_frame_bounds(tm_file_index_t file_index, INTEGER16 frame_id,
                                     STATUS_T* status);
void kv_compute_set_new_symbol_bounds(tm_file_index_t file_index, INTEGER16 symbol_id,
                                      STATUS_T* status);
void kv_compute_set_new_inst_bounds(tm_file_index_t file_index, INTEGER16 inst_id,
                                    STATUS_T* status);
void kv_compute_set_instinit_bounds(tm_file_index_t file_index, INTEGER16 inst_id,
                                    STATUS_T* status);

// ---- Segment marks and iterators ----
void kv_set_segment_nopicked_notempo(tm_file_index_t file_index, INTEGER16 net_id,
                                     STATUS_T* status);
void kv_set_seg_vert_nopicked_notempo(tm_file_index_t file_index, INTEGER16 net_id,
                                      STATUS_T* status);
void kv_set_segment_notempo(tm_file_index_t file_index, INTEGER16 net_id, STATUS_T* status);
void kv_inq_first_segment_nopicked_id(tm_file_index_t file_index, INTEGER16 net_id,
                                      INTEGER16* segment_id, STATUS_T* status);
void kv_inq_next_segment_nopicked_id(tm_file_index_t file_index, INTEGER16* segment_id,
                                     STATUS_T* status);
void kv_inq_first_segment_tempo_id(tm_file_index_t file_index, INTEGER16 segment_id_start,
                                   INTEGER16* segment_id, STATUS_T* status);
void kv_inq_first_segment_notempo_id(tm_file_index_t file_index, INTEGER16 segment_id_start,
                                     INTEGER16* segment_id, STATUS_T* status);
void kv_inq_next_segment_notempo_id(tm_file_index_t file_index, INTEGER16* segment_id,
                                    STATUS_T* status);
bool kv_segment_connected(tm_file_index_t file_index, INTEGER16 segment_id1, INTEGER16 segment_id2);
void kv_copy_segment_tempo(tm_file_index_t file_index, INTEGER16 net_id_s, INTEGER16 net_id_t,
                           STATUS_T* status);

// Deletes the instances at a point (named procedure for DODIRectbin).
void kv_delete_insts_at(INTEGER16* nbarg, tm_string_record_t* args);
