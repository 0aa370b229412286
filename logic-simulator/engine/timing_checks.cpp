// Timing checks shared by the sequential models: reading an input's event,
// edge kinds, recorded edge times, pulse width, setup and hold, the violation
// reports, and the scheduling of a sequential model's outputs.
#include "dk_engine.h"

// Judges pulse widths, reports timing violations and schedules a model's outputs. A width below
// its limit goes to dk_report_violation, which counts a warning and prints the pin, an optional
// second pin and the interval: 100 to 130 under a limit of 50 reads
// "100.000-->130.000<->:30.000(<50.000)" when step and unit are both 1. Separately,
// dk_drive_output turns a value into a state and a delay for dk_output_state.
void dk_report_violation(const char* head, const fu_pin_record_t* pin, const fu_pin_record_t* from,
                         INTEGER32 p, INTEGER32 t, INTEGER32 width, INTEGER32 limit) {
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

void dk_check_pulse_width(const fu_pin_record_t* pin, dk_edge_kind kind, INTEGER32 t,
                          INTEGER32 rising, INTEGER32 falling, INTEGER32 high, INTEGER32 low) {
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
    // With no clear direction the width runs from the later of the two edges, against the smaller
    // limit that is at least 1: high 8 and low 5 give 5, and so do high 0 and low 5.
    p = tm_maxi32(rising, falling);
    if (high < 1)
      limit = low;
    else if (low < 1)
      limit = high;
    else
      limit = tm_mini32(high, low);
    head = "# !! Min Time Violation on pin:\"";
  }
  const INTEGER32 width = t - p;
  if (width < limit) dk_report_violation(head, pin, nullptr, p, t, width, limit);
}

void dk_drive_output(const char* routine, fu_pin_record_t* pin, INTEGER16 value,
                     INTEGER32 input_part, int k) {
  fu_net_record_t* net = pin->net_ptr;
  const INTEGER32 delay =
      input_part + dk_delay_of2(pin->rise, pin->fall, dk_net_rise(net), dk_net_fall(net), k, value);
  char state;
  dk_valdrive_to_state(value, pin->drive_array[value & 3], &state);
  // The delay uses the pin's own net, but the event needs a single bit net: in a bus, netind_start
  // 200, pin_start 1 and pin_net_start 4 select net 205.
  fu_net_record_t* target = net;
  if (net->net_type == dk_net_bus)
    target = fu_ptrto_net_rec(net->bus.netind_start + pin->pin_start + pin->pin_net_start);
  dk_trace_output(routine, pin, target, state, delay);
  dk_output_state(pin, target, delay, state);
}
