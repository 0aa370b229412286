// Helpers shared by the engine's files: net-tree walks, pin states, the
// handler and model-record tables, messages and the integrity stop.
#pragma once

#include <vector>

#include "lusp8.h"
#include "tm_shell.h"

// ---------------------------------------------------------------------------
// Integrity stop: one line in the debug log, then the fatal status 19.
[[noreturn]] void dk_integrity_stop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A line in the debug log when it is open.
void dk_debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Message helpers: one history line from a C text (cut to what a record holds).
void dk_show(const char* text);
// "text" + "\"" + path + "\" " style lines built from pieces.
void dk_show_path_line(const char* head, INTEGER32 sim_path, const char* tail);
// The two lines of a set-up refusal: the message, then " !! \"path\" ".
void dk_setup_error(const char* message, INTEGER32 sim_path);
// The two lines of a set-up warning; `blank_path` gives the four-blank path line.
void dk_setup_warning(const char* message, INTEGER32 sim_path, bool blank_path);
// Appends the flat string's text to a record.
void dk_concat_fu(INTEGER32 string_index, tm_string_record_t* out);
// Appends a time text to a record.
void dk_concat_time(INTEGER32 time, tm_string_record_t* out);
// Raises the warning count (16-bit, saturating).
void dk_count_warning();
void dk_count_error();

// ---------------------------------------------------------------------------
// Nets and pins.

constexpr INTEGER16 dk_net_std = 1;
constexpr INTEGER16 dk_net_sub = 2;
constexpr INTEGER16 dk_net_bus = 3;

// The standard net at the top of a net's tree.
inline fu_net_record_t* dk_top_net(fu_net_record_t* net) {
  while (net->net_type == dk_net_sub && net->net.father_net_ptr != nullptr)
    net = net->net.father_net_ptr;
  return net;
}

// The bit net of a single-bit pin (its net, or the bit of the bus it is on).
fu_net_record_t* dk_pin_bit_net(const fu_pin_record_t* pin);
// The net whose state a model reads for a pin: the bit net, climbed to the top.
fu_net_record_t* dk_pin_state_net(const fu_pin_record_t* pin);
// True when the pin on net M's lists counts for M.
bool dk_pin_counts_for(const fu_pin_record_t* pin, const fu_net_record_t* net);
// The pin's recorded state for a net (its own, or the net's bit entry).
fu_signal_state_rec* dk_pin_state_for(fu_pin_record_t* pin, const fu_net_record_t* net);

// Delay rule: the element k (0..2) of rise for value 1, of fall for 0, the
// halved sum for i and x.
inline INTEGER32 dk_delay_of(const INTEGER32 rise[3], const INTEGER32 fall[3], int k,
                             INTEGER16 value) {
  if (value == dk_val_1) return rise[k];
  if (value == dk_val_0) return fall[k];
  return (rise[k] + fall[k]) / 2;
}
inline INTEGER32 dk_delay_of2(const INTEGER32 r1[3], const INTEGER32 f1[3], const INTEGER32 r2[3],
                              const INTEGER32 f2[3], int k, INTEGER16 value) {
  if (value == dk_val_1) return r1[k] + r2[k];
  if (value == dk_val_0) return f1[k] + f2[k];
  return (r1[k] + r2[k] + f1[k] + f2[k]) / 2;
}

// A net's delays; a bus record carries none (zero).
inline const INTEGER32* dk_net_rise(const fu_net_record_t* net) {
  static const INTEGER32 zero[3] = {0, 0, 0};
  return net->net_type == dk_net_bus ? zero : net->net.rise;
}
inline const INTEGER32* dk_net_fall(const fu_net_record_t* net) {
  static const INTEGER32 zero[3] = {0, 0, 0};
  return net->net_type == dk_net_bus ? zero : net->net.fall;
}

// Drops the name index of the lookups (a new design was set up).
void dk_forget_name_index();

// Pending events per net (indexed by the net's own number), kept so that the
// spike look-ahead of an event can skip nets with nothing else pending.
extern std::vector<INTEGER32> dk_net_pending;

// ---------------------------------------------------------------------------
// Handlers: a pin's `pin_hdler` is the number of its routine in this table.
enum dk_hdler_id : INTEGER32 {
  dk_h_none = 0,
  dk_h_and,
  dk_h_nand,
  dk_h_or,
  dk_h_nor,
  dk_h_xor,
  dk_h_dff_clk,
  dk_h_dff_d,
  dk_h_dff_r,
  dk_h_dff_s,
  dk_h_latch_d,
  dk_h_latch_e,
  dk_h_latch_r,
  dk_h_latch_s,
  dk_h_stable_clk,
  dk_h_stable_d,
  dk_h_stable_e,
  dk_h_smos_e,
  dk_h_smos_d,
  dk_h_count
};

// Model records: an instance's `user_data_area` is the number of its record.
enum dk_model_kind : int { dk_m_none = 0, dk_m_dff, dk_m_latch, dk_m_stable, dk_m_smos };
void* dk_userdata(const fu_inst_record_t* inst, dk_model_kind kind);
// Attaches a record of the kind to the instance (a new one when it has none).
void* dk_userdata_attach(fu_inst_record_t* inst, dk_model_kind kind);
// Gives every model record its start-of-run values again (flags, edge times).
void dk_reset_model_states();
void dk_dff_reset_state(dk_dff_userdata_rec_t* ud);
void dk_latch_reset_state(dk_latch_userdata_rec_t* ud);
void dk_stable_reset_state(dk_stable_userdata_rec_t* ud);
void dk_smos_reset_state(dk_smos_userdata_rec_t* ud);

// ---------------------------------------------------------------------------
// Shared pieces of the set-up routines of the models.

// Property lookup by a C name; found false when absent.
fu_prop_record_t* dk_pin_prop(fu_pin_record_t* pin, const char* name);
// The text of a string property.
void dk_prop_text(const fu_prop_record_t* prop, tm_string_record_t* out);
// Reads a required time triple (RISE, FALL) into `dest`; false after an error.
bool dk_read_time_required(fu_pin_record_t* pin, const char* name, INTEGER32 dest[3]);
// Reads an optional time triple; *present tells whether it was there; false after an error.
bool dk_read_time_optional(fu_pin_record_t* pin, const char* name, INTEGER32 dest[3],
                           bool* present);
// Reads DRIVE into the pin's drive array; false after an error.
bool dk_read_drive(fu_pin_record_t* pin);
// Reads the EDGE letter; false after an error.
bool dk_read_edge(fu_pin_record_t* pin, char* edge);

// Edge letters, decided once for every model: R and P select the rising
// edge (active high), F and N the falling edge (active low), X any edge.
inline bool dk_edge_rise(char c) {
  return c == 'R' || c == 'r' || c == 'P' || c == 'p';
}
inline bool dk_edge_fall(char c) {
  return c == 'F' || c == 'f' || c == 'N' || c == 'n';
}
inline bool dk_edge_any(char c) {
  return c == 'X' || c == 'x';
}

// ---------------------------------------------------------------------------
// Timing checks shared by the sequential models.

enum dk_edge_kind : char { dk_kind_r = 'R', dk_kind_f = 'F', dk_kind_x = 'X' };

struct dk_pin_event_t {
  fu_net_record_t* net;  // the state net
  INTEGER16 old_value;
  INTEGER16 new_value;
  INTEGER32 time;
  dk_edge_kind kind;
};
void dk_read_pin_event(const fu_pin_record_t* pin, dk_pin_event_t* ev);
dk_edge_kind dk_edge_kind_of(INTEGER16 old_value, INTEGER16 new_value);
void dk_record_edge(char letter, dk_edge_kind kind, INTEGER32 t, INTEGER32* rising,
                    INTEGER32* falling);
void dk_check_pulse(const fu_pin_record_t* pin, dk_edge_kind kind, INTEGER32 t, INTEGER32 rising,
                    INTEGER32 falling, INTEGER32 high, INTEGER32 low);
void dk_check_setup(const fu_pin_record_t* ref_pin, char ref_letter, dk_edge_kind kind, INTEGER32 t,
                    const fu_pin_record_t* chk_pin, char chk_letter, INTEGER32 chk_rising,
                    INTEGER32 chk_falling, INTEGER32 limit);
void dk_check_hold(const fu_pin_record_t* chk_pin, char chk_letter, dk_edge_kind kind, INTEGER32 t,
                   const fu_pin_record_t* ref_pin, char ref_letter, INTEGER32 ref_rising,
                   INTEGER32 ref_falling, INTEGER32 limit);

// Schedules a value on an output pin of a sequential model: the input part of
// the delay plus the pin's and its net's part, the pin's drive for the value.
void dk_drive_output(fu_pin_record_t* pin, INTEGER16 value, INTEGER32 input_part, int k);
