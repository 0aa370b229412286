// Design navigation: walks over symbol files (bm_) and sheets (kv_), the
// property-value lookups, selection and deletion of whole parts, point-on-net
// and vertex searches, the structural checks of a sheet and the bus checks.
#pragma once

#include "tm_objects.h"

// ---- Symbol files ----
void bm_inq_first_comp_id(tm_file_index_t file_index, INTEGER16* fam_comp_id,
                          INTEGER16* obj_comp_id, STATUS_T* status);
// The same for a file loaded as a symbol that may hold no component family (a
// file another tool wrote, or any design file that is not a symbol): both
// outputs 0 then, where bm_inq_first_comp_id takes the fatal path. Commands
// that load a symbol file on the user's word walk it from here.
void bm_inq_first_comp_id_or_none(tm_file_index_t file_index, INTEGER16* fam_comp_id,
                                  INTEGER16* obj_comp_id, STATUS_T* status);
void bm_inq_next_comp_id(tm_file_index_t file_index, INTEGER16* compid, STATUS_T* status);
void bm_inq_comp_child_id(tm_file_index_t file_index, INTEGER16 obj_comp_id, INTEGER16* body_id,
                          INTEGER16* pin_family_id, INTEGER16* symbol_fam_id, INTEGER16* frame_id,
                          STATUS_T* status);
void bm_inq_symbol_child_id(tm_file_index_t file_index, INTEGER16 obj_symb_id, INTEGER16* body_id,
                            INTEGER16* pin_family_id, STATUS_T* status);
void bm_inq_graphics_property_id(tm_file_index_t file_index, INTEGER16 obj_id,
                                 INTEGER16* graphics_id, INTEGER16* property_family_id,
                                 STATUS_T* status);
void bm_inq_symbol_first_pin_id(tm_file_index_t file_index, INTEGER16 obj_symb_id,
                                INTEGER16* pin_id, STATUS_T* status);
void bm_inq_symbol_next_pin_id(tm_file_index_t file_index, INTEGER16* pinid, STATUS_T* status);
void bm_inq_comp_first_pin_id(tm_file_index_t file_index, INTEGER16 obj_comp_id, INTEGER16* pin_id,
                              STATUS_T* status);
void bm_inq_comp_next_pin_id(tm_file_index_t file_index, INTEGER16* pinid, STATUS_T* status);
void bm_inq_first_symbol_id(tm_file_index_t file_index, INTEGER16 obj_comp_id,
                            INTEGER16* obj_symbol_id, STATUS_T* status);
void bm_inq_next_symbol_id(tm_file_index_t file_index, INTEGER16* symbolid, STATUS_T* status);

// ---- Sheets: family iterators ----
void kv_inq_first_symbol_id(tm_file_index_t file_index, INTEGER16* fam_symb_id,
                            INTEGER16* obj_symb_id, STATUS_T* status);
void kv_inq_next_symbol_id(tm_file_index_t file_index, INTEGER16* symbid, STATUS_T* status);
void kv_inq_first_frame_id(tm_file_index_t file_index, INTEGER16* fam_frame_id,
                           INTEGER16* obj_frame_id, STATUS_T* status);
void kv_inq_next_frame_id(tm_file_index_t file_index, INTEGER16* frameid, STATUS_T* status);
void kv_inq_first_inst_id(tm_file_index_t file_index, INTEGER16* fam_inst_id,
                          INTEGER16* obj_inst_id, STATUS_T* status);
void kv_inq_next_inst_id(tm_file_index_t file_index, INTEGER16* inst_id, STATUS_T* status);
void kv_inq_first_net_id(tm_file_index_t file_index, INTEGER16* fam_net_id, INTEGER16* obj_net_id,
                         STATUS_T* status);
void kv_inq_next_net_id(tm_file_index_t file_index, INTEGER16* netid, STATUS_T* status);
void kv_inq_first_vertex_id(tm_file_index_t file_index, INTEGER16* fam_vertex_id,
                            INTEGER16* obj_vertex_id, STATUS_T* status);
void kv_inq_next_vertex_id(tm_file_index_t file_index, INTEGER16* vertexid, STATUS_T* status);
void kv_inq_first_inst_ofsymb_id(tm_file_index_t file_index, INTEGER16 symbol_id,
                                 INTEGER16* obj_inst_id, STATUS_T* status);
void kv_inq_next_inst_ofsymb_id(tm_file_index_t file_index, INTEGER16 symbol_id, INTEGER16* inst_id,
                                STATUS_T* status);

// ---- Sheets: children and owners ----
void kv_inq_symbol_child_id(tm_file_index_t file_index, INTEGER16 obj_symb_id, INTEGER16* body_id,
                            INTEGER16* pin_family_id, INTEGER16* inst_id, STATUS_T* status);
void kv_inq_inst_child_id(tm_file_index_t file_index, INTEGER16 obj_inst_id,
                          INTEGER16* bodpropfam_id, INTEGER16* pin_family_id, STATUS_T* status);
void kv_inq_graphics_property_id(tm_file_index_t file_index, INTEGER16 obj_id,
                                 INTEGER16* graphics_id, INTEGER16* property_family_id,
                                 STATUS_T* status);
void kv_instance_of_pin_id(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                           INTEGER16* obj_inst_id, STATUS_T* status);
void kv_inq_inst_origin(tm_file_index_t file_index, INTEGER16 obj_inst_id,
                        tm_pointreal_t* inst_origin, STATUS_T* status);

// ---- Sheets: pin walks ----
void kv_inq_symbol_first_pin_id(tm_file_index_t file_index, INTEGER16 obj_symb_id,
                                INTEGER16* pin_id, INTEGER16* pinprop_init, STATUS_T* status);
void kv_inq_symbol_next_pin_id(tm_file_index_t file_index, INTEGER16* pinid,
                               INTEGER16* pinprop_init, STATUS_T* status);
void kv_inq_inst_first_pin_id(tm_file_index_t file_index, INTEGER16 obj_inst_id, INTEGER16* pin_id,
                              INTEGER16* pinpropfam_id, STATUS_T* status);
void kv_inq_inst_next_pin_id(tm_file_index_t file_index, INTEGER16* pin_id,
                             INTEGER16* pinpropfam_id, STATUS_T* status);

// ---- Property values (through the global status record) ----
void kv_get_valueof_prop_inst(tm_file_index_t file_index, INTEGER16 obj_inst_id,
                              tm_string_record_t prop_name, tm_string_record_t* prop_value,
                              bool* value_found);
void kv_get_valueof_prop_pin(tm_file_index_t file_index, INTEGER16 pin_id,
                             tm_string_record_t prop_name, tm_string_record_t* prop_value,
                             bool* value_found);
void kv_get_valueof_prop_pinpropfam(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                                    tm_string_record_t prop_name, tm_string_record_t* prop_value,
                                    bool* value_found);
void kv_get_valueof_prop_net(tm_file_index_t file_index, INTEGER16 net_id,
                             tm_string_record_t prop_name, tm_string_record_t* prop_value,
                             bool* value_found);

// Copies a stored value (up to the record's full 96 characters) into a text
// record; the read paths use it so that every value the constructors store
// can be read back.
void kv_value_text(const tm_value_record_t* value, tm_string_record_t* text);

// ---- Whole parts: drawing walks, selection, deletion ----
// The drawing itself belongs to the page drawing of the user interface; the
// walks below hand each object to these hooks (none set: nothing is drawn).
// An object is drawn through an instance's transform when inst_id is not 0.
typedef void (*tm_display_object_hook_t)(tm_file_index_t file_index, INTEGER16 obj_id,
                                         INTEGER16 inst_id, bool refresh_only, bool disp_on,
                                         bool force_sel);
typedef void (*tm_display_net_hook_t)(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on);
extern tm_display_object_hook_t tm_display_object_hook;
extern tm_display_net_hook_t tm_display_net_hook;

void kv_display_all_frame(tm_file_index_t file_index, bool refresh_only, bool disp_on,
                          STATUS_T* status);
void kv_display_one_inst(tm_file_index_t file_index, INTEGER16 obj_inst_id, bool refresh_only,
                         bool disp_on, STATUS_T* status);
void kv_display_all_inst(tm_file_index_t file_index, bool refresh_only, bool disp_on,
                         STATUS_T* status);
void kv_display_all_net(tm_file_index_t file_index, bool refresh_only, bool disp_on,
                        STATUS_T* status);
void kv_select_inst_prim(tm_file_index_t file_index, INTEGER16 inst_id);
void kv_unselect_inst_prim(tm_file_index_t file_index, INTEGER16 inst_id);
void kv_select_frame_prim(tm_file_index_t file_index, INTEGER16 frame_id);
void kv_select_net(tm_file_index_t file_index, INTEGER16 net_id);
void kv_unselect_net(tm_file_index_t file_index, INTEGER16 net_id);
void kv_delete_symbol_prim(tm_file_index_t file_index, INTEGER16 symbol_id);

// ---- Point-on-net and vertex search ----
bool kv_point_belong_to_segment(tm_file_index_t file_index, INTEGER16 segment_id,
                                tm_pointreal_t pt1, INTEGER16* vertex_id, STATUS_T* status);
bool kv_point_belong_to_net(tm_file_index_t file_index, INTEGER16 net_id, tm_pointreal_t pt1,
                            INTEGER16* segment_id, INTEGER16* vertex_id, STATUS_T* status);
void kv_find_vertex_at_pt1(tm_file_index_t file_index, tm_pointreal_t point, INTEGER16* net_id,
                           INTEGER16* vertex_id, bool* vertex_found, STATUS_T* status);
void kv_find_othervertex_at_pt1(tm_file_index_t file_index, INTEGER16 vertex_id_in,
                                INTEGER16* net_id, INTEGER16* vertex_id, bool* vertex_found,
                                STATUS_T* status);
void kv_find_vertex_under_pin(tm_file_index_t file_index, INTEGER16 net_id, INTEGER16 pinpropfam_id,
                              INTEGER16* vertex_id, bool* vertex_found, STATUS_T* status);

// ---- Structural checks of a sheet ----
void kv_check_all_object(tm_file_index_t file_index, STATUS_T* status);
void kv_check_all_frame(tm_file_index_t file_index, STATUS_T* status);
void kv_check_one_frame(tm_file_index_t file_index, INTEGER16 frame_id, STATUS_T* status);
void kv_check_all_net(tm_file_index_t file_index, STATUS_T* status);
void kv_check_one_net(tm_file_index_t file_index, INTEGER16 net_id, STATUS_T* status);
void kv_check_all_inst(tm_file_index_t file_index, STATUS_T* status);
void kv_check_one_inst(tm_file_index_t file_index, INTEGER16 obj_inst_id, STATUS_T* status);
void kv_check_one_inst_init(tm_file_index_t file_index, INTEGER16 obj_inst_id, STATUS_T* status);

// ---- Bus checks ----
// History lines ("# !! ...") go to the program's hook tm_history_hook when
// set, else to the shell's history (tm_shell_history_hook, set by both
// start-ups of the shell), else to the standard output.
typedef void (*tm_history_hook_t)(const tm_string_record_t* line);
extern tm_history_hook_t tm_history_hook;
extern tm_history_hook_t tm_shell_history_hook;
void kv_check_bus_net(tm_file_index_t file_index, INTEGER16 net_id, INTEGER16* nb_error,
                      bool* net_ok);
void kv_process_buson_pin(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                          tm_string_record_t net_in_name, INTEGER16* bus_extend_min,
                          INTEGER16* bus_extend_max, INTEGER16* nb_error, bool* pin_ok);
void kv_check_buson_pin(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                        tm_string_record_t net_in_name, INTEGER16 net_bus_start,
                        INTEGER16 net_bus_end, INTEGER16* nb_error, bool* pin_ok);
