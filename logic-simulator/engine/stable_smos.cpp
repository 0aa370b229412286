// The stability check STABLE and the switch SMOS.
#include "dk_engine.h"

namespace {

// Sets up and runs two models on a flat instance: STABLE, which checks clock pulse width, setup
// and hold, and SMOS, which joins the states of its in-out pins and drives the result back to
// them. For both, an init routine walks the pins, reads their roles from the PIN text and fills a
// record attached to the instance; the handlers later fetch that record through dk_ext.cur_inst.
// An enable pin feeds the same edge rule in both, giving the check flag or the switch flag. A set
// of three times counts as positive by its 64-bit sum.
bool sum_positive(const INTEGER32* t) {
  return static_cast<int64_t>(t[0]) + t[1] + t[2] > 0;
}

// The enable rule of STABLE and SMOS: the new flag for an edge of this kind.
bool enable_flag(char letter, dk_edge_kind kind, bool current) {
  // An event of kind dk_kind_x flips the flag whatever the letter, so this test comes first. For a
  // rise letter the flag then follows the pin, on after a rise and off after a fall; a fall letter
  // works the other way round.
  if (kind == dk_kind_x) return !current;
  if (dk_edge_any(letter)) return true;
  if (dk_edge_rise(letter)) return kind == dk_kind_r;
  if (dk_edge_fall(letter)) return kind == dk_kind_f;
  return false;
}

// One- or two-letter enable names (E, EN, EP, EX).
bool enable_name(fu_pin_record_t* pin, const tm_string_record_t& name, char* edge) {
  if (name.len != 1 && name.len != 2) {
    dk_setup_error("# !!! Error : Invalid Enable Name (E,EN,EP,EX) on pin : ", pin->sim_path);
    return false;
  }
  if (name.len == 1) return dk_read_edge(pin, edge);
  const char c = tm_upper_case(name.char_[1]);
  // The test ignores case, but the letter is stored as written: "EN" gives 'N' and "en" gives 'n',
  // so the edge tests can receive either case. A one-letter name leaves the edge to dk_read_edge
  // instead.
  if (c != 'X' && c != 'P' && c != 'N') {
    dk_setup_error("# !!! Error : INVALID Pin Name(EN,EP,EX)  on pin : ", pin->sim_path);
    return false;
  }
  *edge = name.char_[1];
  return true;
}

// The PIN text of a pin, or an error (false).
bool pin_name(fu_pin_record_t* pin, tm_string_record_t* name) {
  if (pin->pin_end != 0) {
    dk_setup_error("# !!! Error : Pin Bus Not Allowed on pin : ", pin->sim_path);
    return false;
  }
  fu_prop_record_t* pp = dk_pin_prop(pin, "PIN");
  if (pp == nullptr) {
    dk_setup_error("# !!! Error : NO property \"PIN\" on pin : ", pin->sim_path);
    return false;
  }
  if (pp->prop_type != 0) {
    dk_setup_error("# !!! Error : INVALID  property \"PIN\" type on pin : ", pin->sim_path);
    return false;
  }
  dk_prop_text(pp, name);
  return true;
}

// Null tells a handler to leave: there is no current instance or pin, or dk_userdata gave no
// record. The cast relies on the dk_m_stable tag matching the type that dk_stable_init attached.
dk_stable_userdata_rec_t* stable_record() {
  if (dk_ext.cur_inst == nullptr || dk_ext.cur_pin == nullptr) return nullptr;
  return static_cast<dk_stable_userdata_rec_t*>(dk_userdata(dk_ext.cur_inst, dk_m_stable));
}

dk_smos_userdata_rec_t* smos_record() {
  if (dk_ext.cur_inst == nullptr || dk_ext.cur_pin == nullptr) return nullptr;
  return static_cast<dk_smos_userdata_rec_t*>(dk_userdata(dk_ext.cur_inst, dk_m_smos));
}

// The target bit nets of an in-out pin, in bit order.
template <class F>
void for_each_target(fu_pin_record_t* pin, F f) {
  fu_net_record_t* pn = pin->net_ptr;
  if (pin->pin_end != 0 && pn->net_type == dk_net_bus) {
    // Both ends are included. With netind_start 100, pin_net_start 2 and bits 0 to 3, f receives
    // nets 102 to 105.
    for (INTEGER32 i = pin->pin_start; i <= pin->pin_end; ++i)
      f(fu_ptrto_net_rec(pn->bus.netind_start + pin->pin_net_start + i));
  } else {
    f(dk_pin_bit_net(pin));
  }
}

// Two passes over the in-out pins are needed: the joined state is known once the first has seen
// the whole set, and the second schedules it. Folding starts from state 0, whose drive is the
// lowest. Nets at 15 and 13 disagree at drive 3 and give 12; a further net at 17 has drive 4 and
// wins.
void smos_resolve_and_drive(INTEGER32 input_part, int k) {
  fu_inst_record_t* inst = dk_ext.cur_inst;
  char mos_state = 0;
  fu_pin_record_t* pin = inst->first_pin_ptr;
  for (INTEGER32 n = 0; n < inst->nb_of_pin && pin != nullptr; ++n, pin = pin->next_pin_inst_ptr) {
    if (pin->io_type != 4) continue;
    for_each_target(pin, [&](fu_net_record_t* net) {
      fu_net_record_t* top = dk_top_net(net);
      if (top->net_type == dk_net_bus)
        dk_integrity_stop(" DK_SMOS : net stays a bus : %d", top->self);
      mos_state = dk_net_state(top->net.cur_state.state, mos_state);
    });
  }
  const INTEGER16 v = dk_state_value(mos_state);
  pin = inst->first_pin_ptr;
  for (INTEGER32 n = 0; n < inst->nb_of_pin && pin != nullptr; ++n, pin = pin->next_pin_inst_ptr) {
    if (pin->io_type != 4) continue;
    for_each_target(pin, [&](fu_net_record_t* net) {
      if (net->net_type == dk_net_bus) return;
      // A net that already has the joined state gets no new event; scheduling it again could keep
      // the switch reacting to its own output.
      if (net->net.cur_state.state == mos_state) return;
      const INTEGER32 out = dk_delay_of2(pin->rise, pin->fall, net->net.rise, net->net.fall, k, v);
      dk_output_state(pin, net, input_part + out, mos_state);
    });
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// STABLE.

void dk_stable_reset_state(dk_stable_userdata_rec_t* u) {
  u->check_data_on = true;
  u->rising_time_d = u->falling_time_d = u->rising_time_clk = u->falling_time_clk = 0;
}

void dk_stable_init() {
  fu_inst_record_t* inst = dk_ext.cur_inst;
  if (inst == nullptr) dk_integrity_stop(" DK_STABLE_INIT : PTR_INST NIL");
  const dk_trace_scope trace("DK_STABLE_INIT", inst);
  // The record is cleared first, so pins not found stay null and absent limits stay 0. Checks
  // start enabled, which lets a STABLE without an enable pin work. The walk stops at the first
  // faulty pin and leaves the later ones unread.
  auto* u = static_cast<dk_stable_userdata_rec_t*>(dk_userdata_attach(inst, dk_m_stable));
  *u = dk_stable_userdata_rec_t{};
  u->d_edge = 'X';
  u->clk_edge = 'R';
  u->enable_edge = 'R';
  u->check_data_on = true;
  fu_pin_record_t* pin = inst->first_pin_ptr;
  for (INTEGER32 n = 0; n < inst->nb_of_pin && pin != nullptr; ++n, pin = pin->next_pin_inst_ptr) {
    tm_string_record_t name;
    if (!pin_name(pin, &name)) return;
    const char role = name.len > 0 ? tm_upper_case(name.char_[0]) : 0;
    if (role == 'C') {
      if (name.len < 3 || name.len > 4 || tm_upper_case(name.char_[1]) != 'L' ||
          tm_upper_case(name.char_[2]) != 'K') {
        dk_setup_error("# !!! Error : Invalid Clock Name (CLK,CLKN,CLKP) on pin : ", pin->sim_path);
        return;
      }
      if (name.len == 3) {
        if (!dk_read_edge(pin, &u->clk_edge)) return;
      } else {
        const char c = tm_upper_case(name.char_[3]);
        if (c != 'X' && c != 'P' && c != 'N') {
          dk_setup_error("# !!! Error : INVALID Pin Name(CLKN,CLKP,CLKX)  on pin : ",
                         pin->sim_path);
          return;
        }
        u->clk_edge = name.char_[3];
      }
      u->clk_pin = pin;
    } else if (role == 'D') {
      if (name.len != 1) {
        dk_setup_error("# !!! Error : Invalid Data Name (D) on pin : ", pin->sim_path);
        return;
      }
      if (!dk_read_edge(pin, &u->d_edge)) return;
      u->d_pin = pin;
    } else if (role == 'E') {
      u->enable_found = true;
      if (!enable_name(pin, name, &u->enable_edge)) return;
      u->e_pin = pin;
    } else {
      dk_count_error();
      dk_show_path_line("# !!! Error : Invalid Pin :   \"", pin->sim_path, "\" ");
      return;
    }
    if (pin->io_type != 1 && pin->io_type != 2) {
      dk_setup_error("# !!! Error : INVALID  property \"PINTYPE\" on pin : ", pin->sim_path);
      return;
    }
    if (pin->io_type != 1) continue;
    INTEGER32 t[3];
    bool present = false;
    // The position in this list is the value of which below, so reordering it would send times to
    // the wrong limit.
    static const char* const names[] = {"MIN_TIME_HIGH", "MIN_TIME_LOW", "SETUP_TIME", "HOLD_TIME"};
    for (int which = 0; which < 4; ++which) {
      if (!dk_read_time_optional(pin, names[which], t, &present)) return;
      if (!present) continue;
      INTEGER32* dest = nullptr;
      if (role == 'C' && which == 0) dest = u->min_time_high_clk;
      if (role == 'C' && which == 1) dest = u->min_time_low_clk;
      if (role == 'D' && which == 2) dest = u->setup_d_clk;
      if (role == 'D' && which == 3) dest = u->hold_clk_d;
      // A role that checks this time takes it even when it is 0. The warnings below concern times
      // that the role does not check; a set that sums to 0 passes without one, and so do the times
      // of an enable pin.
      if (dest != nullptr) {
        for (int k = 0; k < 3; ++k) dest[k] = t[k];
        continue;
      }
      if (!sum_positive(t)) continue;
      if (role == 'D' && which == 0)
        dk_setup_warning("# !!! Warning: Minimum Time High Not Checked on pin : ", pin->sim_path,
                         true);
      else if (role == 'D' && which == 1)
        dk_setup_warning("# !!! Warning: Minimum Time Low Not Checked on pin : ", pin->sim_path,
                         false);
      else if (role == 'C' && which == 2)
        dk_setup_warning("# !!! Warning: Setup Not Allowed on Clock : ", pin->sim_path, false);
      else if (role == 'C' && which == 3)
        dk_setup_warning("# !!! Warning: Hold Not Allowed on Clock : ", pin->sim_path, false);
    }
  }
}

void dk_stable_clk_hdler() {
  const dk_trace_scope trace("DK_STABLE_CLK_HDLER", dk_ext.cur_inst);
  dk_stable_userdata_rec_t* u = stable_record();
  if (u == nullptr || dk_ext.cur_pin != u->clk_pin) return;
  // The timing index counts from 1, while the arrays of three limits count from 0.
  const int k = dk_timind_of(dk_ext.cur_inst) - 1;
  dk_pin_event_t ev;
  dk_read_pin_event(u->clk_pin, &ev);
  dk_trace_event("DK_STABLE_CLK_HDLER", u->clk_pin, ev.net);
  // The pulse is measured against earlier edges, so this comes before dk_record_edge stores the
  // present one; in the reverse order this event's own time could be taken for the start of the
  // pulse. Unlike the setup check, it runs whether or not the enable is on.
  dk_check_pulse(u->clk_pin, ev.kind, ev.time, u->rising_time_clk, u->falling_time_clk,
                 u->min_time_high_clk[k], u->min_time_low_clk[k]);
  dk_record_edge(u->clk_edge, ev.kind, ev.time, &u->rising_time_clk, &u->falling_time_clk);
  if (u->check_data_on)
    dk_check_setup(u->clk_pin, u->clk_edge, ev.kind, ev.time, u->d_pin, u->d_edge, u->rising_time_d,
                   u->falling_time_d, u->setup_d_clk[k]);
}

void dk_stable_d_hdler() {
  const dk_trace_scope trace("DK_STABLE_D_HDLER", dk_ext.cur_inst);
  dk_stable_userdata_rec_t* u = stable_record();
  if (u == nullptr || dk_ext.cur_pin != u->d_pin) return;
  const int k = dk_timind_of(dk_ext.cur_inst) - 1;
  dk_pin_event_t ev;
  dk_read_pin_event(u->d_pin, &ev);
  // Recorded even while checks are off, so that a setup check after enabling compares with the
  // latest data edge.
  dk_record_edge(u->d_edge, ev.kind, ev.time, &u->rising_time_d, &u->falling_time_d);
  if (u->check_data_on)
    dk_check_hold(u->d_pin, u->d_edge, ev.kind, ev.time, u->clk_pin, u->clk_edge,
                  u->rising_time_clk, u->falling_time_clk, u->hold_clk_d[k]);
}

void dk_stable_e_hdler() {
  const dk_trace_scope trace("DK_STABLE_E_HDLER", dk_ext.cur_inst);
  dk_stable_userdata_rec_t* u = stable_record();
  if (u == nullptr || !u->enable_found || dk_ext.cur_pin != u->e_pin) return;
  dk_pin_event_t ev;
  dk_read_pin_event(u->e_pin, &ev);
  dk_trace_event("DK_STABLE_E_HDLER", u->e_pin, ev.net);
  // Takes effect from the next clock or data event; nothing is checked again here.
  u->check_data_on = enable_flag(u->enable_edge, ev.kind, u->check_data_on);
}

// ---------------------------------------------------------------------------
// SMOS.

void dk_smos_reset_state(dk_smos_userdata_rec_t* u) {
  // Unlike STABLE, SMOS starts disabled and waits for an enable event.
  u->enable_on = false;
}

void dk_smos_init() {
  fu_inst_record_t* inst = dk_ext.cur_inst;
  if (inst == nullptr) dk_integrity_stop(" DK_SMOS_INIT : PTR_INST NIL");
  const dk_trace_scope trace("DK_SMOS_INIT", inst);
  auto* u = static_cast<dk_smos_userdata_rec_t*>(dk_userdata_attach(inst, dk_m_smos));
  u->enable_found = false;
  u->enable_edge = 'R';
  u->enable_on = false;
  u->e_pin = nullptr;
  fu_pin_record_t* pin = inst->first_pin_ptr;
  for (INTEGER32 n = 0; n < inst->nb_of_pin && pin != nullptr; ++n, pin = pin->next_pin_inst_ptr) {
    tm_string_record_t name;
    if (!pin_name(pin, &name)) return;
    if (name.len > 0 && tm_upper_case(name.char_[0]) == 'E') {
      u->enable_found = true;
      if (!enable_name(pin, name, &u->enable_edge)) return;
      u->e_pin = pin;
    } else if (pin->io_type != 4) {
      dk_setup_error("# !!! Error : Invalid Pin Type Output  on pin : ", pin->sim_path);
      return;
    }
    if (pin->io_type != 1 && pin->io_type != 4) {
      dk_setup_error("# !!! Error : INVALID  property \"PINTYPE\" on pin : ", pin->sim_path);
      return;
    }
    // The enable pin needs both times too: they become the input part of the delay, to which a
    // driven pin adds its own.
    if (!dk_read_time_required(pin, "RISE", pin->rise)) return;
    if (!dk_read_time_required(pin, "FALL", pin->fall)) return;
  }
}

void dk_smos_e_hdler() {
  const dk_trace_scope trace("DK_SMOS_E_HDLER", dk_ext.cur_inst);
  dk_smos_userdata_rec_t* u = smos_record();
  if (u == nullptr || !u->enable_found || dk_ext.cur_pin != u->e_pin) return;
  const int k = dk_timind_of(dk_ext.cur_inst) - 1;
  dk_pin_event_t ev;
  dk_read_pin_event(u->e_pin, &ev);
  dk_trace_event("DK_SMOS_E_HDLER", u->e_pin, ev.net);
  u->enable_on = enable_flag(u->enable_edge, ev.kind, u->enable_on);
  const char L = u->enable_edge;
  // The flag and the drive are decided separately. With a rise letter, a fall clears enable_on but
  // schedules nothing, so the nets keep their states; a dk_kind_x event flips the flag, again
  // without driving.
  const bool go_on = dk_edge_any(L) || (dk_edge_rise(L) && ev.kind == dk_kind_r) ||
                     (dk_edge_fall(L) && ev.kind == dk_kind_f);
  if (!go_on) return;
  smos_resolve_and_drive(dk_delay_of(u->e_pin->rise, u->e_pin->fall, k, ev.new_value), k);
}

void dk_smos_d_hdler() {
  const dk_trace_scope trace("DK_SMOS_D_HDLER", dk_ext.cur_inst);
  dk_smos_userdata_rec_t* u = smos_record();
  if (u == nullptr || !u->enable_on) return;
  fu_pin_record_t* pin = dk_ext.cur_pin;
  if (pin->pin_end != 0) return;
  const int k = dk_timind_of(dk_ext.cur_inst) - 1;
  const fu_net_record_t* net = dk_pin_state_net(pin);
  dk_trace_event("DK_SMOS_D_HDLER", pin, net);
  // The value on the pin that changed picks between its rise and fall time; the state to be driven
  // is worked out afresh from the whole set of in-out pins.
  const INTEGER16 v = dk_state_value(net->net.cur_state.state);
  smos_resolve_and_drive(dk_delay_of(pin->rise, pin->fall, k, v), k);
}
