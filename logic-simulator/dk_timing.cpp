// Timing checks shared by the sequential models: reading an input's event,
// edge kinds, recorded edge times, pulse width, setup and hold, the violation
// reports, and the scheduling of a sequential model's outputs.
#include "dk_engine.h"

// Takes both states from the pin's state net, so a pin on a sub-net or a bus bit sees the net at
// the top of its tree. The kind is worked out last because it needs both values; the record and
// check routines below take that kind and time.
void dk_read_pin_event(const fu_pin_record_t* pin, dk_pin_event_t* ev) {
  fu_net_record_t* net = dk_pin_state_net(pin);
  ev->net = net;
  ev->new_value = dk_state_value(net->net.cur_state.state);
  ev->old_value = dk_state_value(net->net.old_state.state);
  ev->time = net->net.cur_state.time;
  ev->kind = dk_edge_kind_of(ev->old_value, ev->new_value);
}

// An unknown counts as half an edge: 0 to x and x to 1 are both rising, 1 to x and x to 0 both
// falling. The rising test comes first, so 0 to 1 never reaches the falling one. Kind X is left
// for changes that touch neither 0 nor 1.
dk_edge_kind dk_edge_kind_of(INTEGER16 old_value, INTEGER16 new_value) {
  if (old_value == dk_val_0 || new_value == dk_val_1) return dk_kind_r;
  if (old_value == dk_val_1 || new_value == dk_val_0) return dk_kind_f;
  return dk_kind_x;
}

void dk_record_edge(char letter, dk_edge_kind kind, INTEGER32 t, INTEGER32* rising,
                    INTEGER32* falling) {
  const bool r = dk_edge_rise(letter) || dk_edge_any(letter);
  const bool f = dk_edge_fall(letter) || dk_edge_any(letter);
  // A kind X event may be either edge, so it updates each time that the letter selects, and both
  // for letter X.
  if (kind != dk_kind_f && r) *rising = t;
  if (kind != dk_kind_r && f) *falling = t;
}

namespace {

void report(const char* head, const fu_pin_record_t* pin, const fu_pin_record_t* from, INTEGER32 p,
            INTEGER32 t, INTEGER32 width, INTEGER32 limit) {
  dk_count_warning();
  dk_show_path_line(head, pin->sim_path, "\" ");
  if (from != nullptr) dk_show_path_line("#    From pin:\"", from->sim_path, "\" ");
  tm_string_record_t line;
  tm_copy_const("#  time:", &line);
  dk_concat_time(p, &line);
  tm_concat_const("-->", &line);
  dk_concat_time(t, &line);
  tm_concat_const("<->:", &line);
  dk_concat_time(width, &line);
  tm_concat_const("(<", &line);
  dk_concat_time(limit, &line);
  tm_concat_const(")", &line);
  tm_display_list(&line);
}

// The reference time of an input by its letter.
INTEGER32 reference_time(char letter, INTEGER32 rising, INTEGER32 falling) {
  // Any letter that selects neither edge falls through to the later of the two times.
  if (dk_edge_fall(letter)) return falling;
  if (dk_edge_rise(letter)) return rising;
  return tm_maxi32(rising, falling);
}

// True when an event of this kind is one the letter watches.
bool watched(char letter, dk_edge_kind kind) {
  if (dk_edge_fall(letter)) return kind == dk_kind_f;
  if (dk_edge_rise(letter)) return kind == dk_kind_r;
  return true;
}

}  // namespace

// A rising edge ends a low phase, so its width runs from the last falling edge against the low
// limit; a falling edge is the mirror case. With falling 93, t 100 and low 10 the width 7 is
// reported, while a width equal to the limit passes.
void dk_check_pulse(const fu_pin_record_t* pin, dk_edge_kind kind, INTEGER32 t, INTEGER32 rising,
                    INTEGER32 falling, INTEGER32 high, INTEGER32 low) {
  INTEGER32 p, limit;
  const char* head;
  if (kind == dk_kind_r) {
    p = falling;
    limit = low;
    head = "# !! Min Time Low Violation on pin:\"";
  } else if (kind == dk_kind_f) {
    p = rising;
    limit = high;
    head = "# !! Min Time High Violation on pin:\"";
  } else {
    // Call this before recording the same kind X event, since a time already set to t would make
    // the width 0.
    p = tm_maxi32(rising, falling);
    // A limit below 1 counts as absent, so high 0 and low 5 give 5, where the plain minimum would
    // give 0.
    if (high < 1)
      limit = low;
    else if (low < 1)
      limit = high;
    else
      limit = tm_mini32(high, low);
    head = "# !! Min Time Violation on pin:\"";
  }
  const INTEGER32 width = t - p;
  if (width < limit) report(head, pin, nullptr, p, t, width, limit);
}

// Runs on an event of the reference pin and measures back to the checked pin's last edge.
void dk_check_setup(const fu_pin_record_t* ref_pin, char ref_letter, dk_edge_kind kind, INTEGER32 t,
                    const fu_pin_record_t* chk_pin, char chk_letter, INTEGER32 chk_rising,
                    INTEGER32 chk_falling, INTEGER32 limit) {
  if (ref_pin == nullptr || chk_pin == nullptr) return;
  if (!watched(ref_letter, kind)) return;
  const INTEGER32 p = reference_time(chk_letter, chk_rising, chk_falling);
  const INTEGER32 width = t - p;
  if (width < limit)
    report("# !! Setup Time Violation on pin:\"", ref_pin, chk_pin, p, t, width, limit);
}

// The setup check with the roles swapped: the event is on the checked pin and the time is measured
// from the reference edge.
void dk_check_hold(const fu_pin_record_t* chk_pin, char chk_letter, dk_edge_kind kind, INTEGER32 t,
                   const fu_pin_record_t* ref_pin, char ref_letter, INTEGER32 ref_rising,
                   INTEGER32 ref_falling, INTEGER32 limit) {
  if (ref_pin == nullptr || chk_pin == nullptr) return;
  if (!watched(chk_letter, kind)) return;
  const INTEGER32 p = reference_time(ref_letter, ref_rising, ref_falling);
  const INTEGER32 width = t - p;
  if (width < limit)
    report("# !! Hold Time Violation on pin:\"", chk_pin, ref_pin, p, t, width, limit);
}

void dk_drive_output(fu_pin_record_t* pin, INTEGER16 value, INTEGER32 input_part, int k) {
  fu_net_record_t* net = pin->net_ptr;
  // With input part 4, pin rise 3 and net rise 2, value 1 is delayed by 9.
  const INTEGER32 delay =
      input_part + dk_delay_of2(pin->rise, pin->fall, dk_net_rise(net), dk_net_fall(net), k, value);
  char state;
  dk_valdrive_to_state(value, pin->drive_array[value & 3], &state);
  fu_net_record_t* target = net;
  // A bus pin drives the net record of its first bit, found by index from the start of the bus.
  if (net->net_type == dk_net_bus)
    target = fu_ptrto_net_rec(net->bus.netind_start + pin->pin_start + pin->pin_net_start);
  dk_output_state(pin, target, delay, state);
}
