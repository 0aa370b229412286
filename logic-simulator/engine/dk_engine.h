// Helpers shared by the engine's files: net-tree walks, pin states, the
// handler and model-record tables, messages and the integrity stop.
#pragma once

#include <utility>
#include <vector>

#include "lusp8.h"
#include "tm_shell.h"

// ---------------------------------------------------------------------------
// Integrity stop: one line in the debug log, then the fatal status 19.
[[noreturn]] void dk_integrity_stop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A line in the debug log when it is open.
void dk_debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A text in the debug log as given (no line end added), when it is open.
void dk_debug_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// While one lives, dk_debug and dk_debug_text write nothing: the owed
// drawing of a page whose debug lines were written when it was asked for
// (tm_interp.h).
class dk_debug_quiet {
 public:
  dk_debug_quiet();
  ~dk_debug_quiet();
  dk_debug_quiet(const dk_debug_quiet&) = delete;
  dk_debug_quiet& operator=(const dk_debug_quiet&) = delete;
};

// Trace lines of the models with a record (flip-flop, latch, STABLE, SMOS):
// a routine's start and end with the instance's index, a handled input event
// (pin and net paths, the net's new state, value and drive) and a scheduled
// output (the same and the delay). Nothing is built while the log is closed.
void dk_trace_step(const char* routine, const char* step, const fu_inst_record_t* inst);
void dk_trace_event(const char* routine, const fu_pin_record_t* pin, const fu_net_record_t* net);
void dk_trace_output(const char* routine, const fu_pin_record_t* pin, const fu_net_record_t* net,
                     char state, INTEGER32 delay);
// START when made, END when left, however the routine returns.
class dk_trace_scope {
 public:
  dk_trace_scope(const char* routine, const fu_inst_record_t* inst)
      : routine_(routine), inst_(inst) {
    dk_trace_step(routine_, "START", inst_);
  }
  ~dk_trace_scope() { dk_trace_step(routine_, "END", inst_); }
  dk_trace_scope(const dk_trace_scope&) = delete;
  dk_trace_scope& operator=(const dk_trace_scope&) = delete;

 private:
  const char* routine_;
  const fu_inst_record_t* inst_;
};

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
// True when the pin on net M's lists counts for M: attached to M itself, or
// to M's bus with M in the pin's bit range.
inline bool dk_pin_counts_for(const fu_pin_record_t* pin, const fu_net_record_t* net) {
  const fu_net_record_t* pn = pin->net_ptr;
  if (pn == net) return true;
  if (pn == nullptr || pn->net_type != 3 || net->net.bus_ptr != pn) return false;
  const INTEGER32 first = pn->bus.netind_start + pin->pin_start + pin->pin_net_start;
  const INTEGER32 last =
      pin->pin_end != 0 ? pn->bus.netind_start + pin->pin_end + pin->pin_net_start : first;
  return net->self >= first && net->self <= last;
}
// The pin's recorded state for a net (its own, or the net's bit entry).
fu_signal_state_rec* dk_pin_bit_state_for(fu_pin_record_t* pin, const fu_net_record_t* net);
inline fu_signal_state_rec* dk_pin_state_for(fu_pin_record_t* pin, const fu_net_record_t* net) {
  if (pin->pin_end != 0 && pin->pin_state.bus != nullptr) return dk_pin_bit_state_for(pin, net);
  return &pin->pin_state.sig;
}

// The next net of an event net's tree (none at once for a net without sub-nets).
inline fu_net_record_t* dk_next_in_tree(fu_net_record_t* net) {
  if (net->net_type == 1 && net->net.first_sub_net_ptr == nullptr) return nullptr;
  return dk_find_next_childnet(net);
}

// The delay choice of an instance, without a call for the common cases.
inline INTEGER16 dk_timind_of(fu_inst_record_t* inst) {
  const int k = inst->timing_index;
  const INTEGER16 c = k == 0 ? dk_ext.sim_range_type
                             : (k > 0 && k <= dk_max_timing_index ? dk_ext.timing_ar[k - 1] : 0);
  return (c >= 1 && c <= 3) ? c : dk_timind(inst);
}

// The resolution of two drivers by table (codes outside 0 to 19 count as 0,
// which is what the rule gives them).
extern char dk_resolution[20][20];
inline char dk_resolve(char a, char b) {
  return dk_resolution[static_cast<unsigned char>(a) < 20 ? a : 0]
                      [static_cast<unsigned char>(b) < 20 ? b : 0];
}

// The state code of a value and a drive (code 0 for one out of range).
inline char dk_state_code(INTEGER16 value, INTEGER16 drive) {
  if (value < 0 || value > 3 || drive < 0 || drive > 4) return 0;
  return static_cast<char>(value + 4 * drive);
}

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

// Events executed by the run loop since the process started (benchmarks).
extern int64_t dk_events_executed;
// For harnesses that run designs they did not make (0: no limit): a run
// stops early, as on a break request but without its lines, once it has
// executed this many events, so that a loop of zero delays ends.
extern int64_t dk_run_event_limit;

// A force event placed as dk_create_force_event places it, the search
// starting from `hint` (a pending event, or none for the last one).
fu_event_rec_t* dk_create_force_event_near(fu_net_record_t* net, INTEGER32 time, char state,
                                           fu_event_rec_t* hint);

// Drops the name index of the lookups (a new design was set up).
void dk_forget_name_index();

// The pending events of each net (indexed by the net's own number), first
// and last in queue order, chained through net_previous and net_next.
extern std::vector<fu_event_rec_t*> dk_net_first;
extern std::vector<fu_event_rec_t*> dk_net_last;
// Links a record just placed in the queue into its net's chain; unlinks one.
void dk_net_chain_insert(fu_event_rec_t* rec);
void dk_net_chain_remove(fu_event_rec_t* rec);
// Empties every net's chain.
void dk_net_chain_clear(INTEGER32 net_count);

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

// The handler routines by number.
extern void (*const dk_hdler_table[dk_h_count])();
inline void dk_call_hdler(INTEGER32 hdler) {
  if (hdler > 0 && hdler < dk_h_count) dk_hdler_table[hdler]();
}

// Model records: an instance's `user_data_area` is the number of its record.
enum dk_model_kind : int { dk_m_none = 0, dk_m_dff, dk_m_latch, dk_m_stable, dk_m_smos };
// An instance's `user_data_area` holds the kind of its record (bits 24 and
// up) and the record's number in that kind's table (from 1); 0 is none.
extern std::vector<dk_dff_userdata_rec_t> dk_dff_records;
extern std::vector<dk_latch_userdata_rec_t> dk_latch_records;
extern std::vector<dk_stable_userdata_rec_t> dk_stable_records;
extern std::vector<dk_smos_userdata_rec_t> dk_smos_records;
constexpr uint32_t dk_userdata_index_mask = 0xFFFFFF;
template <class R>
inline R* dk_userdata_in(std::vector<R>& table, uint32_t number) {
  return number >= 1 && number <= table.size() ? &table[number - 1] : nullptr;
}
inline void* dk_userdata(const fu_inst_record_t* inst, dk_model_kind kind) {
  const auto v = static_cast<uint32_t>(inst->user_data_area);
  if ((v >> 24) != static_cast<uint32_t>(kind)) return nullptr;
  const uint32_t number = v & dk_userdata_index_mask;
  switch (kind) {
    case dk_m_dff:
      return dk_userdata_in(dk_dff_records, number);
    case dk_m_latch:
      return dk_userdata_in(dk_latch_records, number);
    case dk_m_stable:
      return dk_userdata_in(dk_stable_records, number);
    case dk_m_smos:
      return dk_userdata_in(dk_smos_records, number);
    default:
      return nullptr;
  }
}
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
inline dk_edge_kind dk_edge_kind_of(INTEGER16 old_value, INTEGER16 new_value) {
  if (old_value == dk_val_0 || new_value == dk_val_1) return dk_kind_r;
  if (old_value == dk_val_1 || new_value == dk_val_0) return dk_kind_f;
  return dk_kind_x;
}
inline void dk_read_pin_event(const fu_pin_record_t* pin, dk_pin_event_t* ev) {
  fu_net_record_t* net = pin->net_ptr;
  if (net->net_type != dk_net_std) net = dk_pin_state_net(pin);
  ev->net = net;
  ev->new_value = dk_state_value(net->net.cur_state.state);
  ev->old_value = dk_state_value(net->net.old_state.state);
  ev->time = net->net.cur_state.time;
  ev->kind = dk_edge_kind_of(ev->old_value, ev->new_value);
}
inline void dk_record_edge(char letter, dk_edge_kind kind, INTEGER32 t, INTEGER32* rising,
                           INTEGER32* falling) {
  const bool r = dk_edge_rise(letter) || dk_edge_any(letter);
  const bool f = dk_edge_fall(letter) || dk_edge_any(letter);
  if (kind != dk_kind_f && r) *rising = t;
  if (kind != dk_kind_r && f) *falling = t;
}
// The report of a violation (pulse checks have no `from` pin).
void dk_report_violation(const char* head, const fu_pin_record_t* pin, const fu_pin_record_t* from,
                         INTEGER32 p, INTEGER32 t, INTEGER32 width, INTEGER32 limit);
// The reference time of an input by its letter.
inline INTEGER32 dk_reference_time(char letter, INTEGER32 rising, INTEGER32 falling) {
  if (dk_edge_fall(letter)) return falling;
  if (dk_edge_rise(letter)) return rising;
  return rising > falling ? rising : falling;
}
// True when an event of this kind is one the letter watches.
inline bool dk_watched(char letter, dk_edge_kind kind) {
  if (dk_edge_fall(letter)) return kind == dk_kind_f;
  if (dk_edge_rise(letter)) return kind == dk_kind_r;
  return true;
}
void dk_check_pulse_width(const fu_pin_record_t* pin, dk_edge_kind kind, INTEGER32 t,
                          INTEGER32 rising, INTEGER32 falling, INTEGER32 high, INTEGER32 low);
// Without limits and with the recorded times at or before t nothing can be
// reported: that common case costs no call.
inline void dk_check_pulse(const fu_pin_record_t* pin, dk_edge_kind kind, INTEGER32 t,
                           INTEGER32 rising, INTEGER32 falling, INTEGER32 high, INTEGER32 low) {
  if (high <= 0 && low <= 0 && rising <= t && falling <= t) return;
  dk_check_pulse_width(pin, kind, t, rising, falling, high, low);
}
inline void dk_check_setup(const fu_pin_record_t* ref_pin, char ref_letter, dk_edge_kind kind,
                           INTEGER32 t, const fu_pin_record_t* chk_pin, char chk_letter,
                           INTEGER32 chk_rising, INTEGER32 chk_falling, INTEGER32 limit) {
  if (ref_pin == nullptr || chk_pin == nullptr || !dk_watched(ref_letter, kind)) return;
  const INTEGER32 p = dk_reference_time(chk_letter, chk_rising, chk_falling);
  if (t - p < limit)
    dk_report_violation("# !! Setup Time Violation on pin:\"", ref_pin, chk_pin, p, t, t - p,
                        limit);
}
inline void dk_check_hold(const fu_pin_record_t* chk_pin, char chk_letter, dk_edge_kind kind,
                          INTEGER32 t, const fu_pin_record_t* ref_pin, char ref_letter,
                          INTEGER32 ref_rising, INTEGER32 ref_falling, INTEGER32 limit) {
  if (ref_pin == nullptr || chk_pin == nullptr || !dk_watched(chk_letter, kind)) return;
  const INTEGER32 p = dk_reference_time(ref_letter, ref_rising, ref_falling);
  if (t - p < limit)
    dk_report_violation("# !! Hold Time Violation on pin:\"", chk_pin, ref_pin, p, t, t - p, limit);
}

// Schedules a value on an output pin of a sequential model: the input part of
// the delay plus the pin's and its net's part, the pin's drive for the value.
// `routine` names the handler in the trace line of the output.
void dk_drive_output(const char* routine, fu_pin_record_t* pin, INTEGER16 value,
                     INTEGER32 input_part, int k);
