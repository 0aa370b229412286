// Chief header of the logic simulator: the state record `dk_ext`, the force,
// clock-block and probe records, and the engine's routines (signal states,
// set-up, event queue, run loop, lookups by name and the primitive models).
#pragma once

#include <cstdint>
#include <cstdio>

#include "tm_mod0.h"
#include "fuln9a.h"

// ---------------------------------------------------------------------------
// The records the engine hangs on the flat design records: events, history
// records, break entries, result signals and result buses.

// One scheduled change of a net: the engine's own record, kept in memory
// only (the flat design file stores none; a pin's last_event refers to
// one). The queue's design is told at the top of engine/event_queue.cpp.
struct fu_event_rec_t {
  INTEGER32 time;        // when the change takes effect
  char state;            // the state code to apply
  fu_pin_record_t* pin;  // the driving output pin; none for a force event
  fu_net_record_t* net;  // the standard net at the top of the net tree
  fu_event_rec_t* previous;
  fu_event_rec_t* next;
  // The engine's own chain of the pending events of the same net, in queue
  // order (it lets the spike look-ahead visit that net's events only).
  fu_event_rec_t* net_previous;
  fu_event_rec_t* net_next;
};

struct fu_list_state_rec_t {
  INTEGER32 time;
  char state;
  fu_list_state_rec_t* previous;
  fu_list_state_rec_t* next;
};

struct fu_break_signal_rec_t {
  fu_net_record_t* net;
  tm_string_record_t break_name;
  char state;
  tm_string_record_t cur_sim_path;
  INTEGER16 net_type;
  fu_break_signal_rec_t* previous;
  fu_break_signal_rec_t* next;
};

struct fu_signal_rec_t;

struct fu_bus_rec_t {
  tm_string_record_t name;
  tm_string_record_t cur_sim_path;
  bool combine;
  fu_signal_rec_t* signal;  // first member signal
  fu_bus_rec_t* previous;
  fu_bus_rec_t* next;
};

struct fu_signal_rec_t {
  tm_string_record_t name;
  tm_string_record_t cur_sim_path;
  bool sig_bus;
  INTEGER16 base_number;
  fu_bus_rec_t* bus;
  fu_net_record_t* net;
  INTEGER16 column;
  INTEGER16 row;
  fu_list_state_rec_t* list_state;
  fu_list_state_rec_t* list_state_cur;
  fu_signal_rec_t* previous;
  fu_signal_rec_t* next;
};

// The flat records keep these references untyped; these give them their types.
inline fu_event_rec_t* dk_last_event(const fu_pin_record_t* pin) {
  return static_cast<fu_event_rec_t*>(pin->last_event);
}
inline fu_list_state_rec_t* dk_history(const fu_net_record_t* net) {
  return static_cast<fu_list_state_rec_t*>(net->net.list_state);
}
inline fu_break_signal_rec_t* dk_break_of(const fu_net_record_t* net) {
  return static_cast<fu_break_signal_rec_t*>(net->net.break_signal);
}
inline fu_signal_state_rec* dk_bit_states(const fu_pin_record_t* pin) {
  return static_cast<fu_signal_state_rec*>(pin->pin_state.bus);
}

// ---------------------------------------------------------------------------
// Stimuli and probes.

struct dk_force_rec_t {
  tm_string_record_t name;  // the net name as given
  fu_net_record_t* net;
  INTEGER16 net_type;
  char state;
  INTEGER32 time;       // absolute time, or the offset within a clock period
  INTEGER32 stop_time;  // last time a repeated force may fire; 0 or less: none
  dk_force_rec_t* previous;
  dk_force_rec_t* next;
};

struct dk_forceblk_rec_t {
  INTEGER32 clock_period;
  dk_force_rec_t* start_force;
  dk_force_rec_t* last_force;
  INTEGER32 start_time;  // start of the block's first period
  dk_forceblk_rec_t* previous;
  dk_forceblk_rec_t* next;
};

struct dk_probe_signal_rec_t {
  fu_net_record_t* net;
  tm_string_record_t probe_name;
  tm_string_record_t cur_sim_path;
  dk_probe_signal_rec_t* previous;
  dk_probe_signal_rec_t* next;
};

struct dk_file_record_t {
  char file_index;
  tm_string_record_t file_path;
};

constexpr int dk_max_file_level = 28;
constexpr int dk_max_param = 30;
constexpr int dk_max_timing_index = 120;
constexpr int dk_wfile_len = 1024;

// What a spike found at an input does to the net (SPIke MODel): the change
// passes as it is; the input is not notified and the net keeps its state;
// the change and the output's earlier pending change take the unknown value
// (the default); the same, the unknown beginning at the spike's start and
// the earlier pending change moved to the current time.
enum dk_spike_model_t : INTEGER16 {
  dk_spike_nosuppress = 0,
  dk_spike_suppress = 1,
  dk_spike_indgene = 2,
  dk_spike_pessimistic = 3,
};

typedef dk_file_record_t dk_arrayof_file_rec_t[dk_max_file_level];
typedef tm_string_record_t dk_array_param_t[dk_max_param];
typedef INTEGER16 fu_timing_index_array_t[dk_max_timing_index];
typedef char dk_arrayof_wfile_char_t[dk_wfile_len];

// ---------------------------------------------------------------------------
// The simulator's state record.

struct dk_defref_var_rec_t {
  char prev_darea_id;
  tm_pointreal_t pick_aperture;
  bool save_to_do;
  INTEGER16 file_level_cur;
  INTEGER16 file_level_max;
  dk_arrayof_file_rec_t arrayof_file;
  bool disp_pic_area;
  tm_pointreal_t pt_pic_area1;
  tm_pointreal_t pt_pic_area2;
  tm_point16_t last_pixel_pos;
  tm_pointreal_t obj_ptr1;
  tm_pointreal_t obj_ptr2;
  INTEGER16 nb_of_ext_arg;
  dk_array_param_t ext_arg;
  bool mark_rect_done;
  tm_pointreal_t object_cur_origin;
  bool smash_done;
  bool view_sheet_done;
  bool view_sheetaux_done;
  bool search_done;
  tm_string_record_t dir_path;
  tm_string_record_t search_path;
  dk_array_param_t top_var;
  INTEGER16 sim_range_type;  // delay choice of timing index 0: 1 min, 2 typ, 3 max
  INTEGER16 spike_model;     // a dk_spike_model_t
  bool spiked;
  bool spike_on;
  INTEGER32 spike_min_t0;
  INTEGER32 spike_min_t;
  INTEGER32 tspike_min;
  INTEGER32 spike_min;
  float scale_user_unit;
  INTEGER32 start_time;
  INTEGER32 cur_time;
  INTEGER32 end_time;
  dk_force_rec_t* start_force;
  dk_force_rec_t* last_force;
  dk_forceblk_rec_t* start_clock_force_blk;
  dk_forceblk_rec_t* last_clock_force_blk;
  INTEGER32 history;
  bool history_abs;
  float tim_coef_delay;
  float tim_coef_setup;
  float tim_coef_hold;
  float tim_coef_minpulse;
  tm_string_record_t cur_sim_path;
  fu_break_signal_rec_t* break_signal;
  bool time_breaked;
  bool list_or_trace;
  INTEGER16 signal_position;
  INTEGER32 list_cur_time;
  INTEGER16 list_cur_column;
  INTEGER16 list_last_column;
  INTEGER16 list_work_column;
  INTEGER16 list_work_row;
  fu_signal_rec_t* list_signal;
  INTEGER32 list_period;
  INTEGER32 list_base_time;
  bool list_state_on;
  bool list_change_on;
  INTEGER32 trace_cur_time;
  INTEGER16 trace_cur_row;
  fu_signal_rec_t* trace_signal;
  INTEGER32 trace_scale;
  INTEGER32 trace_period;
  bool trace_period_on;
  dk_probe_signal_rec_t* start_probe_signal;
  dk_probe_signal_rec_t* last_probe_signal;
  fu_bus_rec_t* start_sim_bus;
  fu_bus_rec_t* last_sim_bus;
  fu_event_rec_t* cur_event;
  fu_event_rec_t* last_event;
  fu_event_rec_t* work_event;
  fu_event_rec_t* start_old_event;
  fu_event_rec_t* last_old_event;
  fu_inst_record_t* cur_inst;
  fu_pin_record_t* cur_pin;
  fu_net_record_t* cur_net;
  // Page geometry of the TRACE and LIST pages (pixels).
  INTEGER16 trace_height;
  INTEGER16 trace_width;
  INTEGER16 trace_stepv;
  INTEGER16 trace_steph;
  INTEGER16 trace_sig1n_x0;
  INTEGER16 trace_sig1n_y0;
  INTEGER16 trace_sig1r_x0;
  INTEGER16 trace_sig1r_y0;
  INTEGER16 trace_time_x0;
  INTEGER16 trace_time_y0;
  INTEGER16 trace_grid_x0;
  INTEGER16 trace_grid_y0;
  INTEGER16 trace_name_width;
  INTEGER16 trace_result_width;
  INTEGER16 trace_nb_row;
  INTEGER16 trace_char_width;
  INTEGER16 list_height;
  INTEGER16 list_width;
  INTEGER16 list_stepv;
  INTEGER16 list_steph;
  INTEGER16 list_sig1n_x0;
  INTEGER16 list_sig1n_y0;
  INTEGER16 list_sig1r_x0;
  INTEGER16 list_sig1t_x0;
  INTEGER16 list_sig1t_y0;
  fu_timing_index_array_t timing_ar;
  dk_arrayof_wfile_char_t wfile_ar;

  // The Xlib front-end: the highlighted viewport and the page geometry it
  // adds to the above (pixels from the result viewport's top-left corner).
  char prev_viewport_id;
  INTEGER16 trace_left_x;
  INTEGER16 trace_left_y;
  INTEGER16 trace_right_x;
  INTEGER16 trace_right_y;
  INTEGER16 trace_sig1t_x0;
  INTEGER16 trace_sig1t_y0;
  INTEGER16 trace_sig1g_x1;
  INTEGER16 trace_sig1g_y1;
  INTEGER16 trace_sig1g_y2;
  INTEGER16 list_sig1r_y0;

  // The engine's own bookkeeping (not part of what the commands show).
  bool setup_done;     // dk_init_object_ptr has linked every record
  bool setup_refused;  // the design cannot be simulated (see dk_setup_refusal)
  bool timing_used[dk_max_timing_index + 1];  // timing indexes the models read
};

extern dk_defref_var_rec_t dk_ext;
extern INTEGER32 dk_max_delay;

// The key poll of the run loop (Ctrl+S, Ctrl+B): the program with a display
// points it at the toolkit's event finder; none means no key is ever pending.
extern bool (*dk_find_key_event)(INTEGER32 evtype, INTEGER32 keysym, INTEGER32 state);

// ---------------------------------------------------------------------------
// Signal states and times.

enum : INTEGER16 { dk_val_i = 0, dk_val_0 = 1, dk_val_x = 2, dk_val_1 = 3 };
enum : INTEGER16 { dk_drv_u = 0, dk_drv_z = 1, dk_drv_r = 2, dk_drv_w = 3, dk_drv_s = 4 };

void dk_valdrive_to_state(INTEGER16 value, INTEGER16 drive, char* state);
void dk_state_to_valdrive(char state, INTEGER16* value, INTEGER16* drive);
void dk_state_to_statechar(char state, char text[2]);
char dk_net_state(char state1, char state2);
void dk_time_to_string(INTEGER32 time, tm_string_record_t* text);
void dk_string_to_time(const tm_string_record_t* text, INTEGER32* time, bool* error);

// The value part of a state code (codes 0 to 19).
inline INTEGER16 dk_state_value(char state) {
  return static_cast<INTEGER16>(state & 3);
}

// ---------------------------------------------------------------------------
// Start-up defaults of the engine's members.
void dk_initparam_engine();

// Set-up and state reset.
void dk_init_object_ptr();
void dk_init_net_state();
void dk_init_list_state();
void dk_init_bus_list_state(fu_bus_rec_t* bus);
void dk_install_pinhdler(fu_pin_record_t* pin, fu_prop_record_t* model, bool* installed);
void dk_exec_init_pinhdler(const tm_string_record_t* model, bool* found);
INTEGER32 dk_exec_hdler(INTEGER32 hdler);
fu_net_record_t* dk_find_next_childnet(fu_net_record_t* net);
void dk_inst_getvalueof_prop_on(fu_inst_record_t* rec, const tm_string_record_t* name,
                                fu_prop_record_t** prop, bool* found);
void dk_pin_getvalueof_prop_on(fu_pin_record_t* rec, const tm_string_record_t* name,
                               fu_prop_record_t** prop, bool* found);
void dk_net_getvalueof_prop_on(fu_net_record_t* rec, const tm_string_record_t* name,
                               fu_prop_record_t** prop, bool* found);
void dk_pinm_getvalueof_prop_on(fu_pinm_record_t* rec, const tm_string_record_t* name,
                                fu_prop_record_t** prop, bool* found);
void dk_macro_getvalueof_prop_on(fu_macro_record_t* rec, const tm_string_record_t* name,
                                 fu_prop_record_t** prop, bool* found);

// True when the design may be run; otherwise shows why and returns false.
bool dk_check_runnable();
// The same test without a line, for the commands that echo their refusal
// before the reason.
bool dk_design_runnable();

// Event queue.
void dk_output_state(fu_pin_record_t* pin, fu_net_record_t* net, INTEGER32 delay, char state);
fu_event_rec_t* dk_create_force_event(fu_net_record_t* net, INTEGER32 time, char state);
INTEGER16 dk_timind(fu_inst_record_t* inst);
void dk_list_all_event();

// Run loop.
void dk_exec_all_event(bool* no_event_found);
void dk_exec_cur_event();

// Lookups by name.
INTEGER16 dk_find_net(const tm_string_record_t* name, fu_net_record_t** net);
INTEGER16 dk_find_net_abs(const tm_string_record_t* name, fu_net_record_t** net);
INTEGER16 dk_find_net_rid(const tm_string_record_t* name, fu_net_record_t** net);
INTEGER16 dk_find_net_path(const tm_string_record_t* name, fu_net_record_t** net);
INTEGER16 dk_find_net_rel(const tm_string_record_t* name, fu_net_record_t** net);
INTEGER16 dk_find_net_probe(const tm_string_record_t* name, dk_probe_signal_rec_t** probe);
INTEGER16 dk_find_sim_bus(const tm_string_record_t* name, fu_bus_rec_t** bus);
INTEGER16 dk_find_break_inrec(const tm_string_record_t* name, fu_break_signal_rec_t** rec);
INTEGER16 dk_find_listsig_inrec(const tm_string_record_t* name, fu_signal_rec_t** rec);
INTEGER16 dk_find_tracesig_inrec(const tm_string_record_t* name, fu_signal_rec_t** rec);
INTEGER16 dk_find_pin_rel(const tm_string_record_t* inst_name, const tm_string_record_t* pin_name,
                          fu_pin_record_t** pin);

// ---------------------------------------------------------------------------
// Primitive models.

INTEGER16 dk_and_value(INTEGER16 svalue1, INTEGER16 svalue2);
INTEGER16 dk_or_value(INTEGER16 svalue1, INTEGER16 svalue2);
INTEGER16 dk_nand_value(INTEGER16 svalue1, INTEGER16 svalue2);
INTEGER16 dk_nor_value(INTEGER16 svalue1, INTEGER16 svalue2);
INTEGER16 dk_xor_value(INTEGER16 svalue1, INTEGER16 svalue2);

void dk_and_init();
void dk_nand_init();
void dk_or_init();
void dk_nor_init();
void dk_xor_init();
void dk_and_i1_hdler();
void dk_nand_i1_hdler();
void dk_or_i1_hdler();
void dk_nor_i1_hdler();
void dk_xor_i1_hdler();

void dk_dff_init();
void dk_dff_clk_hdler();
void dk_dff_d_hdler();
void dk_dff_s_hdler();
void dk_dff_r_hdler();

void dk_latch_init();
void dk_latch_e_hdler();
void dk_latch_d_hdler();
void dk_latch_s_hdler();
void dk_latch_r_hdler();

void dk_stable_init();
void dk_stable_clk_hdler();
void dk_stable_d_hdler();
void dk_stable_e_hdler();

void dk_smos_init();
void dk_smos_e_hdler();
void dk_smos_d_hdler();

// Model records (one per DFF, LATCH, STABLE, SMOS instance).
typedef INTEGER32 dk_triple_t[3];

struct dk_dff_userdata_rec_t {
  char d_edge;
  char clk_edge;
  dk_triple_t setup_d_clk;
  dk_triple_t hold_clk_d;
  dk_triple_t min_time_high_clk;
  dk_triple_t min_time_low_clk;
  bool reset_found;
  bool reset_on;
  char reset_edge;
  dk_triple_t setup_r_clk;
  dk_triple_t hold_clk_r;
  dk_triple_t min_time_high_r;
  dk_triple_t min_time_low_r;
  bool set_found;
  bool set_on;
  char set_edge;
  dk_triple_t setup_s_clk;
  dk_triple_t hold_clk_s;
  dk_triple_t min_time_high_s;
  dk_triple_t min_time_low_s;
  bool check_data_on;
  INTEGER32 rising_time_d, falling_time_d;
  INTEGER32 rising_time_clk, falling_time_clk;
  INTEGER32 rising_time_r, falling_time_r;
  INTEGER32 rising_time_s, falling_time_s;
  fu_pin_record_t* d_pin;
  fu_pin_record_t* clk_pin;
  fu_pin_record_t* r_pin;
  fu_pin_record_t* s_pin;
  fu_pin_record_t* q_pin[8];
  INTEGER32 nb_q;
  fu_pin_record_t* qb_pin[8];
  INTEGER32 nb_qb;
};

struct dk_latch_userdata_rec_t {
  char d_edge;
  char e_edge;
  dk_triple_t setup_d_e;
  dk_triple_t hold_e_d;
  dk_triple_t min_time_high_e;
  dk_triple_t min_time_low_e;
  bool enable_on;
  bool reset_found;
  bool reset_on;
  char reset_edge;
  dk_triple_t setup_r_e;
  dk_triple_t hold_e_r;
  dk_triple_t min_time_high_r;
  dk_triple_t min_time_low_r;
  bool set_found;
  bool set_on;
  char set_edge;
  dk_triple_t setup_s_e;
  dk_triple_t hold_e_s;
  dk_triple_t min_time_high_s;
  dk_triple_t min_time_low_s;
  bool check_data_on;
  INTEGER32 rising_time_d, falling_time_d;
  INTEGER32 rising_time_e, falling_time_e;
  INTEGER32 rising_time_r, falling_time_r;
  INTEGER32 rising_time_s, falling_time_s;
  fu_pin_record_t* d_pin;
  fu_pin_record_t* e_pin;
  fu_pin_record_t* r_pin;
  fu_pin_record_t* s_pin;
  fu_pin_record_t* q_pin[8];
  INTEGER32 nb_q;
  fu_pin_record_t* qb_pin[8];
  INTEGER32 nb_qb;
};

struct dk_stable_userdata_rec_t {
  char d_edge;
  char clk_edge;
  dk_triple_t setup_d_clk;
  dk_triple_t hold_clk_d;
  dk_triple_t min_time_high_clk;
  dk_triple_t min_time_low_clk;
  bool enable_found;
  char enable_edge;
  bool check_data_on;
  INTEGER32 rising_time_d, falling_time_d;
  INTEGER32 rising_time_clk, falling_time_clk;
  fu_pin_record_t* d_pin;
  fu_pin_record_t* clk_pin;
  fu_pin_record_t* e_pin;
};

struct dk_smos_userdata_rec_t {
  bool enable_found;
  char enable_edge;
  bool enable_on;
  fu_pin_record_t* e_pin;
};
