// Hierarchy expansion: the expansion settings, the decoding of property
// values, the walk that flattens a sheet hierarchy into the flat design, the
// record savers under it, and RUN, which writes the flat design file.
#pragma once

#include <cstdint>

#include "fuln9a.h"

constexpr int fu_max_levels = 28;

// One hierarchy level: the file slot of its sheet and the data path last
// loaded into it.
struct fu_file_record_t {
  uint8_t file_index;
  tm_string_record_t file_path;
};
typedef fu_file_record_t fu_arrayof_file_rec_t[fu_max_levels];  // level k is entry k - 1

// The expand editor's session state as far as the expansion uses it.
struct fu_defref_var_rec_t {
  fu_arrayof_file_rec_t arrayof_file;
  tm_string_record_t cur_sim_path;
  bool gen_data;         // GENerate DATa: RUN also writes fuln_data
  int16_t expand_level;  // the level being walked
  int32_t macro_level;   // the macro whose sub-sheet is being walked
  // The expand editor program's own part of the session.
  bool save_to_do;                 // BYE 1, QUIT 0; nothing reads it
  int16_t file_level_cur;          // level shown in the EDIT page
  int16_t file_level_max;          // deepest level opened; closed at the end
  int16_t nb_of_ext_arg;           // arguments after the start-up command file
  tm_string_record_t ext_arg[30];  // $ARG table of top-level lines
  tm_string_record_t top_var[30];  // $VAR table of top-level lines
  tm_pointreal_t obj_ptr1;         // first corner of MARK RECtangle
  tm_pointreal_t obj_ptr2;
  bool mark_rect_done;               // a MARK RECtangle corner is pending
  bool smash_done;                   // SMAsh ON: selections act on single properties
  tm_point16_t pick_aperture;        // pixels around a pick
  bool view_sheet_done;              // the CONTEXT page shows a sheet of VIEw SHEet
  bool search_done;                  // SEArch set a directory
  tm_string_record_t search_path;    // put in front of ACTivate SYMbol and VIEw SHEet paths
  tm_string_record_t act_file_path;  // the activated symbol's path
  tm_string_record_t act_prop_name;
  tm_string_record_t act_prop_value;
  bool act_prop_exist;
  int16_t act_prop_type;
  int16_t act_symb_id;
  bool act_symb_done;  // a symbol has been activated
  tm_pointreal_t object_cur_origin;
  tm_point16_t last_pixel_pos;  // pointer position of the last motion event
  bool disp_pic_area;           // ACTivate SYMbol showed an area
  tm_pointreal_t pt_pic_area1;
  tm_pointreal_t pt_pic_area2;
};
extern fu_defref_var_rec_t fu_pext;

// The session's warning count (the error count is tm_vext.num_errors).
extern INTEGER16 fu_num_warnings;
// RUNs refused for a reason that counted no error of the design (settings
// incomplete, extra words, the dump not writable): the closing summary
// counts each as an error; the flat design header does not.
extern INTEGER16 fu_runs_refused;

extern const char fu_nb_par_invalid[];

// ---- Settings commands (word 1 is the command keyword) ----
void fu_parameter_cmd(int16_t nb_words, tm_string_record_t* words);
void fu_primitive_cmd(int16_t nb_words, tm_string_record_t* words);
void fu_property_instance_cmd(int16_t nb_words, tm_string_record_t* words);
void fu_property_pin_cmd(int16_t nb_words, tm_string_record_t* words);
void fu_property_net_cmd(int16_t nb_words, tm_string_record_t* words);
void fu_time_step_cmd(int16_t nb_words, tm_string_record_t* words);
void fu_generate_data_cmd(int16_t nb_words, tm_string_record_t* words);
void fu_run_cmd(int16_t nb_words, tm_string_record_t* words);
void fu_check_sheet_cmd(int16_t nkeyword, tm_string_record_t* keyword);
// The check of CHEck SHEet on the sheet of slot `fi` (words 3 on are only
// repeated in its lines): report, rule lines, selections, unused symbols
// dropped, the two totals. The counts are the check's own; false when the
// report file could not be opened (nothing was checked).
struct fu_check_counts_t {
  int16_t errors = 0, warnings = 0;
};
bool fu_check_sheet_file(int16_t nkeyword, tm_string_record_t* keyword, uint8_t fi,
                         fu_check_counts_t* counts);

// ---- Property value decoding ----
void fu_decode_3_valuei(tm_string_record_t nvalue, int16_t* num_values, int32_t* value1,
                        int32_t* value2, int32_t* value3, bool* error_found);
void fu_decode_3_valuet(tm_string_record_t nvalue, int16_t* num_values, int32_t* value1,
                        int32_t* value2, int32_t* value3, bool* error_found);
void fu_decode_3_valuer(tm_string_record_t nvalue, int16_t* num_values, float* value1,
                        float* value2, float* value3, bool* error_found);
void fu_conv_complex_expr(tm_string_record_t str, fu_array_3shreal_t result, bool* error_found);
void fu_conv_simple_expr(tm_string_record_t str, int16_t itim, float* result, bool* error_found);
void fu_find_parameter_value(tm_string_record_t name, fu_array_3shreal_t valuer, bool* error_found);
void fu_find_property_inst_value(tm_string_record_t name, fu_array_3shreal_t valuer,
                                 bool* error_found);
void fu_statechar_state(tm_string_record_t statechar, uint8_t* state, bool* fixed,
                        bool* error_found);

// ---- The walk ----
void fu_process_inst_of_sheet(int16_t obj_inst_id_1, int16_t level, int8_t father_timing_index,
                              tm_string_record_t sim_path, STATUS_T* status);
void fu_get_sheet_for_expand(tm_string_record_t file_path, int16_t level, uint8_t* file_index,
                             bool* sheet_found);
int16_t fu_master_net(uint8_t file_index, int16_t net_id);
bool fu_found_primitive(uint8_t file_index, int16_t obj_inst_id);
void fu_copy_string_fu_tm(int32_t str_index, tm_string_record_t* str_out);
// Opens the current sheet of a directory into `*file_index` (0: a new slot,
// else that slot is reread), with the checks of the sub-sheet lookup; the
// hierarchy levels are left as they are.
void fu_get_first_sheet(tm_string_record_t dirname_in, uint8_t* file_index, bool* sheet_found);

// The name lists of a sheet walk: globals (fu_sext, oldest first), ports and
// local NET values (newest first). Names compare ignoring case; at most
// 30000 records are looked at.
struct fu_port_net_record_t {
  tm_string_record_t nvalue;
  int16_t net_id;
  fu_port_net_record_t* ptrto_prev_rec;
};
struct fu_local_net_record_t {
  tm_string_record_t nvalue;
  int16_t net_id;
  fu_local_net_record_t* ptrto_prev_rec;
};
void fu_ptrto_global_net_record(tm_string_record_t nvalue,
                                fu_global_net_record_t** ptrto_global_net, bool* net_found);
void fu_ptrto_port_net_record(tm_string_record_t nvalue, fu_port_net_record_t* ptrto_last_port_net,
                              fu_port_net_record_t** ptrto_port_net, bool* net_found);
void fu_ptrto_local_net_record(tm_string_record_t nvalue,
                               fu_local_net_record_t* ptrto_last_local_net,
                               fu_local_net_record_t** ptrto_local_net, bool* net_found);
// The global whose flat net is `net_ind`.
void fu_find_global_net_record(int32_t net_ind, fu_global_net_record_t** ptrto_global_net,
                               bool* net_found);

// ---- Savers of instances, pins, nets, buses, macros and macro pins ----
void fu_save_inst(uint8_t file_index, int16_t obj_inst_id, tm_string_record_t sim_path,
                  tm_string_record_t file_path, int8_t timing_index, int32_t index);
void fu_save_pin(uint8_t file_index, int16_t obj_inst_id, tm_string_record_t sim_path,
                 int32_t instance_index, int32_t* first_pin_index, fu_pin_record_t** first_pin_ptr);
void fu_save_net(uint8_t file_index, int16_t net_id, tm_object_net_rec_t* ptrtosh_net_rec,
                 int32_t net_index, tm_string_record_t sim_path, tm_string_record_t name);
void fu_save_bus(uint8_t file_index, int16_t net_id, tm_object_net_rec_t* ptrtosh_net_rec,
                 int32_t net_index, tm_string_record_t sim_path, tm_string_record_t name);
void fu_save_macro(uint8_t file_index, int16_t obj_inst_id, tm_string_record_t sim_path,
                   tm_string_record_t file_path, int8_t timing_index, int32_t index);
void fu_save_pinm(uint8_t file_index, int16_t obj_inst_id, tm_string_record_t sim_path,
                  int32_t macro_index, int32_t* first_pin_index, fu_pinm_record_t** first_pin_ptr);

// ---- The text dump of the flat design ----
void fu_write_data_dump(FILE* out, const char* path);
