// The D flip-flop and the latch: one set-up, the clock (enable) and data
// handlers, and the set and reset handlers they share.
#include "dk_engine.h"

namespace {

// The fields of a flip-flop or latch record, by role: `ref` is the clock of
// the flip-flop and the enable of the latch.
struct seq_view {
  bool latch;
  // The pointers below lead into the record that view_of was given, so a write through a view
  // changes the record itself, and a view is usable only as long as that record lives.
  char* d_edge;
  char* ref_edge;
  // A time limit has three entries, one for each delay choice; the handlers read entry k, the
  // choice less one.
  INTEGER32* setup_d;
  INTEGER32* hold_d;
  INTEGER32* mth_ref;
  INTEGER32* mtl_ref;
  bool* enable_on;  // latch only
  bool* reset_found;
  bool* reset_on;
  char* reset_edge;
  INTEGER32* setup_r;
  INTEGER32* hold_r;
  INTEGER32* mth_r;
  INTEGER32* mtl_r;
  bool* set_found;
  bool* set_on;
  char* set_edge;
  INTEGER32* setup_s;
  INTEGER32* hold_s;
  INTEGER32* mth_s;
  INTEGER32* mtl_s;
  // One flag serves both the set and the reset pin. While it is false, the clock and data handlers
  // leave out the pulse, data set-up and data hold checks.
  bool* check_data_on;
  // Times of the recorded rises and falls of the four inputs. dk_record_edge gets their addresses
  // at each event, and the checks compare a new event with them; they start at 0.
  INTEGER32 *rise_d, *fall_d, *rise_ref, *fall_ref, *rise_r, *fall_r, *rise_s, *fall_s;
  fu_pin_record_t** d_pin;
  fu_pin_record_t** ref_pin;
  fu_pin_record_t** r_pin;
  fu_pin_record_t** s_pin;
  // Room for eight outputs, of which the first nb_q are in use, in the order of the instance's pin
  // list; qb_pin and nb_qb work the same way.
  fu_pin_record_t** q_pin;
  INTEGER32* nb_q;
  fu_pin_record_t** qb_pin;
  INTEGER32* nb_qb;
};

// The values are matched to the fields of seq_view by position alone. Many neighbours have the
// same type, so two swapped lines would still compile and silently exchange two limits or times.
seq_view view_of(dk_dff_userdata_rec_t* u) {
  return {false,
          &u->d_edge,
          &u->clk_edge,
          u->setup_d_clk,
          u->hold_clk_d,
          u->min_time_high_clk,
          u->min_time_low_clk,
          nullptr,
          &u->reset_found,
          &u->reset_on,
          &u->reset_edge,
          u->setup_r_clk,
          u->hold_clk_r,
          u->min_time_high_r,
          u->min_time_low_r,
          &u->set_found,
          &u->set_on,
          &u->set_edge,
          u->setup_s_clk,
          u->hold_clk_s,
          u->min_time_high_s,
          u->min_time_low_s,
          &u->check_data_on,
          &u->rising_time_d,
          &u->falling_time_d,
          &u->rising_time_clk,
          &u->falling_time_clk,
          &u->rising_time_r,
          &u->falling_time_r,
          &u->rising_time_s,
          &u->falling_time_s,
          &u->d_pin,
          &u->clk_pin,
          &u->r_pin,
          &u->s_pin,
          u->q_pin,
          &u->nb_q,
          u->qb_pin,
          &u->nb_qb};
}

// Keeps the same order as the flip-flop's view, with the enable in the place of the clock. Only
// this view gives an address for enable_on, which is why users of a view test that pointer first.
seq_view view_of(dk_latch_userdata_rec_t* u) {
  return {true,
          &u->d_edge,
          &u->e_edge,
          u->setup_d_e,
          u->hold_e_d,
          u->min_time_high_e,
          u->min_time_low_e,
          &u->enable_on,
          &u->reset_found,
          &u->reset_on,
          &u->reset_edge,
          u->setup_r_e,
          u->hold_e_r,
          u->min_time_high_r,
          u->min_time_low_r,
          &u->set_found,
          &u->set_on,
          &u->set_edge,
          u->setup_s_e,
          u->hold_e_s,
          u->min_time_high_s,
          u->min_time_low_s,
          &u->check_data_on,
          &u->rising_time_d,
          &u->falling_time_d,
          &u->rising_time_e,
          &u->falling_time_e,
          &u->rising_time_r,
          &u->falling_time_r,
          &u->rising_time_s,
          &u->falling_time_s,
          &u->d_pin,
          &u->e_pin,
          &u->r_pin,
          &u->s_pin,
          u->q_pin,
          &u->nb_q,
          u->qb_pin,
          &u->nb_qb};
}

void zero3(INTEGER32* t) {
  t[0] = t[1] = t[2] = 0;
}

// Gives every field of the view a defined value. seq_init calls it before it looks at the first
// pin, so a set-up that stops at an error leaves these defaults in whatever it had not reached.
void start_values(const seq_view& v) {
  *v.d_edge = 'X';
  *v.ref_edge = 'R';
  zero3(v.setup_d);
  zero3(v.hold_d);
  zero3(v.mth_ref);
  zero3(v.mtl_ref);
  if (v.enable_on) *v.enable_on = false;
  *v.reset_found = false;
  *v.reset_on = false;
  *v.reset_edge = 'R';
  zero3(v.setup_r);
  zero3(v.hold_r);
  zero3(v.mth_r);
  zero3(v.mtl_r);
  *v.set_found = false;
  *v.set_on = false;
  *v.set_edge = 'R';
  zero3(v.setup_s);
  zero3(v.hold_s);
  zero3(v.mth_s);
  zero3(v.mtl_s);
  *v.check_data_on = true;
  *v.rise_d = *v.fall_d = *v.rise_ref = *v.fall_ref = 0;
  *v.rise_r = *v.fall_r = *v.rise_s = *v.fall_s = 0;
  *v.d_pin = *v.ref_pin = *v.r_pin = *v.s_pin = nullptr;
  // All eight slots are cleared, not just the first nb_q, because the counts may not hold a
  // meaningful number yet.
  for (int i = 0; i < 8; ++i) v.q_pin[i] = v.qb_pin[i] = nullptr;
  *v.nb_q = *v.nb_qb = 0;
}

// Takes back only what the handlers change during a run. Edge letters, limits, pins and the found
// flags come from the set-up and stay, so the record can be used again without reading the pins
// anew.
void run_state_values(const seq_view& v) {
  if (v.enable_on) *v.enable_on = false;
  *v.reset_on = false;
  *v.set_on = false;
  *v.check_data_on = true;
  *v.rise_d = *v.fall_d = *v.rise_ref = *v.fall_ref = 0;
  *v.rise_r = *v.fall_r = *v.rise_s = *v.fall_s = 0;
}

// The sum is made in 64 bits: three limits of 1000000000 give 3000000000, which is more than a
// 32-bit integer holds.
bool sum_positive(const INTEGER32* t) {
  return static_cast<int64_t>(t[0]) + t[1] + t[2] > 0;
}

// A one- or two-letter role name (R, RN, RP, RX...): its edge letter.
bool two_letter_role(fu_pin_record_t* pin, const tm_string_record_t& name, const char* invalid_name,
                     const char* invalid_letter, char* edge) {
  if (name.len != 1 && name.len != 2) {
    dk_setup_error(invalid_name, pin->sim_path);
    return false;
  }
  // A single letter says nothing about the edge, so it is read from the pin; with two letters the
  // second one is the edge, as N in RN.
  if (name.len == 1) return dk_read_edge(pin, edge);
  // Upper and lower case are both accepted; the letter is stored as it was written.
  const char c = tm_upper_case(name.char_[1]);
  if (c != 'X' && c != 'P' && c != 'N') {
    dk_setup_error(invalid_letter, pin->sim_path);
    return false;
  }
  *edge = name.char_[1];
  return true;
}

// Walks the pins of the current instance once, finds the role of each from its PIN property, and
// stores the pin, its edge letter and its limits through the view. The first error ends the walk,
// so later pins are then not read.
void seq_init(bool latch) {
  fu_inst_record_t* inst = dk_ext.cur_inst;
  if (inst == nullptr)
    dk_integrity_stop(latch ? " DK_LATCH_INIT : PTR_INST NIL" : " DK_DFF_INIT : PTR_INST NIL");
  seq_view v;
  if (latch)
    v = view_of(static_cast<dk_latch_userdata_rec_t*>(dk_userdata_attach(inst, dk_m_latch)));
  else
    v = view_of(static_cast<dk_dff_userdata_rec_t*>(dk_userdata_attach(inst, dk_m_dff)));
  start_values(v);
  const dk_trace_scope trace(latch ? "DK_LATCH_INIT" : "DK_DFF_INIT", inst);
  fu_pin_record_t* pin = inst->first_pin_ptr;
  // The walk ends at the pin count or at the end of the list, whichever comes first.
  for (INTEGER32 n = 0; n < inst->nb_of_pin && pin != nullptr; ++n, pin = pin->next_pin_inst_ptr) {
    if (pin->pin_end != 0) {
      dk_setup_error("# !!! Error : Pin Bus Not Allowed on pin : ", pin->sim_path);
      return;
    }
    fu_prop_record_t* pp = dk_pin_prop(pin, "PIN");
    if (pp == nullptr) {
      dk_setup_error("# !!! Error : NO property \"PIN\" on pin : ", pin->sim_path);
      return;
    }
    if (pp->prop_type != 0) {
      dk_setup_error("# !!! Error : INVALID  property \"PIN\" type on pin : ", pin->sim_path);
      return;
    }
    tm_string_record_t name;
    dk_prop_text(pp, &name);
    // The first letter alone picks the role, and the input roles are tested before the outputs. An
    // output can therefore not have a name that starts with D, R, S or the reference letter: SUM
    // is refused as an invalid set name.
    const char role = name.len > 0 ? tm_upper_case(name.char_[0]) : 0;
    // The other model's reference letter has no input role here: E on a flip-flop or C on a latch
    // goes to the output branch.
    char ref_role = latch ? 'E' : 'C';
    if (!latch && role == 'C') {
      if (name.len < 3 || name.len > 4 || tm_upper_case(name.char_[1]) != 'L' ||
          tm_upper_case(name.char_[2]) != 'K') {
        dk_setup_error("# !!! Error : Invalid Clock Name (CLK,CLKN,CLKP,CLKX) on pin : ",
                       pin->sim_path);
        return;
      }
      // CLK takes its edge from the pin, while CLKN, CLKP and CLKX carry it as the fourth letter.
      if (name.len == 3) {
        if (!dk_read_edge(pin, v.ref_edge)) return;
      } else {
        const char c = tm_upper_case(name.char_[3]);
        if (c != 'X' && c != 'P' && c != 'N') {
          dk_setup_error("# !!! Error : INVALID Pin Name(CLKN,CLKP,CLKX)  on pin : ",
                         pin->sim_path);
          return;
        }
        *v.ref_edge = name.char_[3];
      }
      *v.ref_pin = pin;
    } else if (latch && role == 'E') {
      if (!two_letter_role(pin, name, "# !!! Error : Invalid Enable Name (E,EN,EP,EX) on pin : ",
                           "# !!! Error : INVALID Pin Name(EN,EP,EX)  on pin : ", v.ref_edge))
        return;
      *v.ref_pin = pin;
    } else if (role == 'D') {
      if (name.len != 1) {
        dk_setup_error("# !!! Error : Invalid Data Name (D) on pin : ", pin->sim_path);
        return;
      }
      if (!dk_read_edge(pin, v.d_edge)) return;
      *v.d_pin = pin;
    } else if (role == 'R') {
      *v.reset_found = true;
      if (!two_letter_role(pin, name, "# !!! Error : Invalid Reset Name (R,RN,RP,RX)  on pin : ",
                           "# !!! Error : INVALID Pin Name(RN,RP,RX)  on pin : ", v.reset_edge))
        return;
      *v.r_pin = pin;
    } else if (role == 'S') {
      *v.set_found = true;
      if (!two_letter_role(pin, name, "# !!! Error : Invalid Set Name (S,SN,SP,SX) on pin : ",
                           "# !!! Error : INVALID Pin Name (SN,SP,SX)  on pin : ", v.set_edge))
        return;
      *v.s_pin = pin;
    } else {
      // Whatever has no input role must be an output, which is io_type 2.
      if (pin->io_type != 2) {
        dk_setup_error("# !!! Error : Invalid Pin Type Output  on pin : ", pin->sim_path);
        return;
      }
      // An empty name has no last letter: a true output.
      const bool inverted = name.len > 0 && tm_upper_case(name.char_[name.len - 1]) == 'B';
      INTEGER32* count = inverted ? v.nb_qb : v.nb_q;
      // The test comes before the store: with eight pins already counted, a ninth would be written
      // at index 8, past the end of the array.
      if (*count >= 8) {
        dk_setup_error("# !!! Error : Invalid Pin Type Output  on pin : ", pin->sim_path);
        return;
      }
      (inverted ? v.qb_pin : v.q_pin)[(*count)++] = pin;
    }
    // This matters for the input roles, since the output branch has already insisted on type 2.
    if (pin->io_type != 1 && pin->io_type != 2) {
      dk_setup_error("# !!! Error : INVALID  property \"PINTYPE\" on pin : ", pin->sim_path);
      return;
    }
    // Both times are required on inputs too: the handlers use the rise and fall of the pin that
    // caused a change as the input part of the output delay.
    if (!dk_read_time_required(pin, "RISE", pin->rise)) return;
    if (!dk_read_time_required(pin, "FALL", pin->fall)) return;
    // An output needs a drive but has no limits to check, so the rest of the loop is for inputs.
    if (pin->io_type == 2) {
      if (!dk_read_drive(pin)) return;
      continue;
    }
    // Optional timing limits of an input, routed by its role.
    INTEGER32 t[3];
    // The array t is used only when present is set.
    bool present = false;
    if (!dk_read_time_optional(pin, "MIN_TIME_HIGH", t, &present)) return;
    if (present) {
      // Pulse widths are checked on the reference, reset and set pins. The data pin has no field
      // for one, so a limit there is dropped, with a warning if its sum is positive; three zeros
      // pass silently. Neither case stops the set-up.
      INTEGER32* dest = role == ref_role ? v.mth_ref
                        : role == 'R'    ? v.mth_r
                        : role == 'S'    ? v.mth_s
                                         : nullptr;
      if (dest != nullptr)
        for (int k = 0; k < 3; ++k) dest[k] = t[k];
      else if (role == 'D' && sum_positive(t))
        dk_setup_warning("# !!! Warning: Minimum Time High Not Checked on pin : ", pin->sim_path,
                         true);
    }
    if (!dk_read_time_optional(pin, "MIN_TIME_LOW", t, &present)) return;
    if (present) {
      INTEGER32* dest = role == ref_role ? v.mtl_ref
                        : role == 'R'    ? v.mtl_r
                        : role == 'S'    ? v.mtl_s
                                         : nullptr;
      if (dest != nullptr)
        for (int k = 0; k < 3; ++k) dest[k] = t[k];
      else if (role == 'D' && sum_positive(t))
        dk_setup_warning("# !!! Warning: Minimum Time Low Not Checked on pin : ", pin->sim_path,
                         false);
    }
    if (!dk_read_time_optional(pin, "SETUP_TIME", t, &present)) return;
    if (present) {
      // Set-up and hold lie between the reference and another input, and are kept with that other
      // input. The reference pin has no field for them, so a positive limit there only brings a
      // warning.
      INTEGER32* dest = role == 'D'   ? v.setup_d
                        : role == 'R' ? v.setup_r
                        : role == 'S' ? v.setup_s
                                      : nullptr;
      if (dest != nullptr)
        for (int k = 0; k < 3; ++k) dest[k] = t[k];
      else if (role == ref_role && sum_positive(t))
        dk_setup_warning("# !!! Warning: Setup Not Allowed on Clock : ", pin->sim_path, false);
    }
    if (!dk_read_time_optional(pin, "HOLD_TIME", t, &present)) return;
    if (present) {
      INTEGER32* dest = role == 'D'   ? v.hold_d
                        : role == 'R' ? v.hold_r
                        : role == 'S' ? v.hold_s
                                      : nullptr;
      if (dest != nullptr)
        for (int k = 0; k < 3; ++k) dest[k] = t[k];
      else if (role == ref_role && sum_positive(t))
        dk_setup_warning("# !!! Warning: Hold Not Allowed on Clock : ", pin->sim_path, false);
    }
  }
}

// Only 0 and 1 have an inverse. Other values, such as the unknown one, come back unchanged, so an
// inverted output is then unknown as well.
inline INTEGER16 inverse(INTEGER16 v) {
  if (v == dk_val_0) return dk_val_1;
  if (v == dk_val_1) return dk_val_0;
  return v;
}

// The fields in which the flip-flop and the latch differ: the clock of the
// one is the enable of the other.
template <class R>
struct seq_traits;
// The member pointers are constants of the type, so one handler template serves both records with
// u.*T::name and no view has to be built at each event. Names must be the same in both
// specializations.
template <>
struct seq_traits<dk_dff_userdata_rec_t> {
  using R = dk_dff_userdata_rec_t;
  static constexpr bool latch = false;
  // Must be the kind under which seq_init attaches this record type, because current_record casts
  // what it finds under that kind to R.
  static constexpr dk_model_kind kind = dk_m_dff;
  static constexpr auto ref_edge = &R::clk_edge;
  static constexpr auto setup_d = &R::setup_d_clk;
  static constexpr auto hold_d = &R::hold_clk_d;
  static constexpr auto mth_ref = &R::min_time_high_clk;
  static constexpr auto mtl_ref = &R::min_time_low_clk;
  static constexpr auto setup_r = &R::setup_r_clk;
  static constexpr auto hold_r = &R::hold_clk_r;
  static constexpr auto setup_s = &R::setup_s_clk;
  static constexpr auto hold_s = &R::hold_clk_s;
  static constexpr auto rise_ref = &R::rising_time_clk;
  static constexpr auto fall_ref = &R::falling_time_clk;
  static constexpr auto ref_pin = &R::clk_pin;
  static constexpr const char* ref_hdler = "DK_DFF_CLK_HDLER";
  static constexpr const char* d_hdler = "DK_DFF_D_HDLER";
  static constexpr const char* s_hdler = "DK_DFF_S_HDLER";
  static constexpr const char* r_hdler = "DK_DFF_R_HDLER";
};
template <>
struct seq_traits<dk_latch_userdata_rec_t> {
  using R = dk_latch_userdata_rec_t;
  static constexpr bool latch = true;
  static constexpr dk_model_kind kind = dk_m_latch;
  static constexpr auto ref_edge = &R::e_edge;
  static constexpr auto setup_d = &R::setup_d_e;
  static constexpr auto hold_d = &R::hold_e_d;
  static constexpr auto mth_ref = &R::min_time_high_e;
  static constexpr auto mtl_ref = &R::min_time_low_e;
  static constexpr auto setup_r = &R::setup_r_e;
  static constexpr auto hold_r = &R::hold_e_r;
  static constexpr auto setup_s = &R::setup_s_e;
  static constexpr auto hold_s = &R::hold_e_s;
  static constexpr auto rise_ref = &R::rising_time_e;
  static constexpr auto fall_ref = &R::falling_time_e;
  static constexpr auto ref_pin = &R::e_pin;
  static constexpr const char* ref_hdler = "DK_LATCH_E_HDLER";
  static constexpr const char* d_hdler = "DK_LATCH_D_HDLER";
  static constexpr const char* s_hdler = "DK_LATCH_S_HDLER";
  static constexpr const char* r_hdler = "DK_LATCH_R_HDLER";
};

// The model record of the current instance, or none (then the event is
// ignored: an instance whose set-up stopped keeps a partial record).
template <class R>
R* current_record() {
  const fu_inst_record_t* inst = dk_ext.cur_inst;
  if (inst == nullptr) return nullptr;
  return static_cast<R*>(dk_userdata(inst, seq_traits<R>::kind));
}

// True outputs get `value`, inverted outputs its inverse; the input part of
// the delay comes from `input` by `value`.
template <class R>
void drive_all(const char* routine, R& u, INTEGER16 value, const fu_pin_record_t* input, int k) {
  // Both groups share one input delay, chosen by the true value. With value 1 the true outputs get
  // 1 and the inverted ones 0, yet both use the input delay for 1.
  const INTEGER32 in_true = dk_delay_of(input->rise, input->fall, k, value);
  for (INTEGER32 i = 0; i < u.nb_q; ++i) dk_drive_output(routine, u.q_pin[i], value, in_true, k);
  const INTEGER16 inv = inverse(value);
  for (INTEGER32 i = 0; i < u.nb_qb; ++i) dk_drive_output(routine, u.qb_pin[i], inv, in_true, k);
}

// The clock of the flip-flop, the enable of the latch.
template <class R>
void ref_hdler() {
  using T = seq_traits<R>;
  const dk_trace_scope trace(T::ref_hdler, dk_ext.cur_inst);
  R* up = current_record<R>();
  if (up == nullptr) return;
  R& u = *up;
  fu_pin_record_t* pin = dk_ext.cur_pin;
  // Goes on only for an event at the reference pin that the set-up stored.
  if (pin == nullptr || pin != u.*T::ref_pin) return;
  // The choice counts from 1 and the arrays from 0: choice 2, the typical one, reads entry 1.
  const int k = dk_timind_of(dk_ext.cur_inst) - 1;
  dk_pin_event_t ev;
  dk_read_pin_event(pin, &ev);
  const char L = u.*T::ref_edge;
  INTEGER32& rise_ref = u.*T::rise_ref;
  INTEGER32& fall_ref = u.*T::fall_ref;
  // Copies of the times before this event. dk_record_edge below may overwrite the fields, and the
  // latch checks its pulse width only after that, so the check needs the old values.
  const INTEGER32 r0 = rise_ref, f0 = fall_ref;
  if constexpr (!T::latch) {
    if (u.check_data_on)
      dk_check_pulse(pin, ev.kind, ev.time, r0, f0, (u.*T::mth_ref)[k], (u.*T::mtl_ref)[k]);
    dk_record_edge(L, ev.kind, ev.time, &rise_ref, &fall_ref);
    if (u.check_data_on)
      dk_check_setup(pin, L, ev.kind, ev.time, u.d_pin, u.d_edge, u.rising_time_d, u.falling_time_d,
                     (u.*T::setup_d)[k]);
  } else {
    dk_record_edge(L, ev.kind, ev.time, &rise_ref, &fall_ref);
  }
  // The set-up checks of set and reset depend only on whether the pin exists, not on
  // check_data_on.
  if (u.set_found)
    dk_check_setup(pin, L, ev.kind, ev.time, u.s_pin, u.set_edge, u.rising_time_s, u.falling_time_s,
                   (u.*T::setup_s)[k]);
  if (u.reset_found)
    dk_check_setup(pin, L, ev.kind, ev.time, u.r_pin, u.reset_edge, u.rising_time_r,
                   u.falling_time_r, (u.*T::setup_r)[k]);
  if constexpr (T::latch) {
    if (u.check_data_on)
      dk_check_pulse(pin, ev.kind, ev.time, r0, f0, (u.*T::mth_ref)[k], (u.*T::mtl_ref)[k]);
    // With an any-edge letter there is no direction to tell the two phases apart, so each event
    // flips the flag. It starts false: the first event makes it true, the second false again.
    if (dk_edge_any(L)) {
      u.enable_on = !u.enable_on;
      return;
    }
    // A letter that is neither any-edge nor falling counts as rising.
    const bool closing = dk_edge_fall(L) ? ev.kind == dk_kind_f : ev.kind == dk_kind_r;
    // A true enable_on means that the latch holds: d_hdler then drives nothing. It is set here
    // before the set and reset test below, so the phase stays right even while one of them is
    // active.
    u.enable_on = closing;
    if (!closing) return;
    if (u.check_data_on)
      dk_check_setup(pin, L, ev.kind, ev.time, u.d_pin, u.d_edge, u.rising_time_d, u.falling_time_d,
                     (u.*T::setup_d)[k]);
  } else {
    // The inactive edge has been recorded and checked above, which the next pulse check relies on,
    // but it does not move data.
    const bool active =
        dk_edge_any(L) || (dk_edge_fall(L) ? ev.kind == dk_kind_f : ev.kind == dk_kind_r);
    if (!active) return;
  }
  // An active set or reset keeps the outputs; the edge times and the latch phase are already up to
  // date at this point.
  if (u.set_on || u.reset_on) return;
  // The set-up does not insist on a data pin, so there may be nothing to capture.
  if (u.d_pin == nullptr) return;
  // The data value is the one on the net at the moment of the edge; no earlier sample is kept.
  const INTEGER16 d = dk_state_value(dk_pin_state_net(u.d_pin)->net.cur_state.state);
  // The reference pin is passed as the input, so its rise and fall count in the delay, not those
  // of the data pin.
  drive_all(T::ref_hdler, u, d, pin, k);
}

template <class R>
void d_hdler() {
  using T = seq_traits<R>;
  const dk_trace_scope trace(T::d_hdler, dk_ext.cur_inst);
  R* up = current_record<R>();
  if (up == nullptr) return;
  R& u = *up;
  fu_pin_record_t* pin = dk_ext.cur_pin;
  if (pin == nullptr || pin != u.d_pin) return;
  const int k = dk_timind_of(dk_ext.cur_inst) - 1;
  dk_pin_event_t ev;
  dk_read_pin_event(pin, &ev);
  // Recorded before any return below, because the set-up check at the next reference edge needs
  // the time of this change even when the outputs ignore it.
  dk_record_edge(u.d_edge, ev.kind, ev.time, &u.rising_time_d, &u.falling_time_d);
  // For the latch, an active set or reset ends the work here, before the hold check. The flip-flop
  // goes on, and check_data_on alone decides about its check.
  if (T::latch && (u.set_on || u.reset_on)) return;
  if (u.check_data_on)
    dk_check_hold(pin, u.d_edge, ev.kind, ev.time, u.*T::ref_pin, u.*T::ref_edge, u.*T::rise_ref,
                  u.*T::fall_ref, (u.*T::hold_d)[k]);
  // Only the latch can pass data on directly. The flip-flop is done after the hold check, as its
  // outputs wait for the clock.
  if constexpr (T::latch) {
    if (u.enable_on) return;
    drive_all(T::d_hdler, u, ev.new_value, pin, k);
  }
}

// The set (is_set) or the reset handler.
template <class R>
void sr_hdler(bool is_set) {
  using T = seq_traits<R>;
  const char* const routine = is_set ? T::s_hdler : T::r_hdler;
  const dk_trace_scope trace(routine, dk_ext.cur_inst);
  R* up = current_record<R>();
  if (up == nullptr) return;
  R& u = *up;
  fu_pin_record_t* pin = dk_ext.cur_pin;
  fu_pin_record_t* own = is_set ? u.s_pin : u.r_pin;
  if (pin == nullptr || pin != own) return;
  const int k = dk_timind_of(dk_ext.cur_inst) - 1;
  const char L = is_set ? u.set_edge : u.reset_edge;
  INTEGER32* rise = is_set ? &u.rising_time_s : &u.rising_time_r;
  INTEGER32* fall = is_set ? &u.falling_time_s : &u.falling_time_r;
  bool* on = is_set ? &u.set_on : &u.reset_on;
  dk_pin_event_t ev;
  dk_read_pin_event(pin, &ev);
  // Must come before dk_record_edge, which gets the addresses of these same times and may replace
  // the old edge that the pulse width is measured from.
  dk_check_pulse(pin, ev.kind, ev.time, *rise, *fall,
                 (is_set ? u.min_time_high_s : u.min_time_high_r)[k],
                 (is_set ? u.min_time_low_s : u.min_time_low_r)[k]);
  dk_record_edge(L, ev.kind, ev.time, rise, fall);
  dk_check_hold(pin, L, ev.kind, ev.time, u.*T::ref_pin, u.*T::ref_edge, u.*T::rise_ref,
                u.*T::fall_ref, (is_set ? u.*T::hold_s : u.*T::hold_r)[k]);
  bool go_on;
  if (dk_edge_any(L)) {
    *on = !*on;
    // The old value decides, so it is read before the flip. From the start values, the first event
    // sets the pin's flag, turns the checks off and drives the outputs; the second undoes both
    // flags and drives nothing.
    go_on = u.check_data_on;
    u.check_data_on = !u.check_data_on;
  } else {
    const bool active = dk_edge_fall(L) ? ev.kind == dk_kind_f : ev.kind == dk_kind_r;
    *on = active;
    u.check_data_on = !active;
    go_on = active;
  }
  // A release drives nothing: the outputs keep their value until another event changes them.
  if (!go_on) return;
  // Reset wins over set. A set that arrives during a reset is reported and not driven, though
  // set_on is already true and goes on blocking the clock. A reset that arrives during a set has
  // no such test and drives its 0.
  if (is_set && u.reset_on) {
    dk_count_warning();
    if (u.r_pin != nullptr)
      dk_show_path_line("# !! Reset Already  ON pin:\"", u.r_pin->sim_path, "\" ");
    dk_show_path_line("#   That Overide Set pin:\"", pin->sim_path, "\" ");
    tm_string_record_t line;
    tm_copy_const("#  time:", &line);
    dk_concat_time(ev.time, &line);
    tm_display_list(&line);
    return;
  }
  // The input delay goes by the pin's own new value, not by the value driven. A set active on the
  // falling edge has new value 0, so it takes the delay for 0 although the true outputs go to 1.
  const INTEGER32 in = dk_delay_of(pin->rise, pin->fall, k, ev.new_value);
  const INTEGER16 tv = is_set ? dk_val_1 : dk_val_0;
  for (INTEGER32 i = 0; i < u.nb_q; ++i) dk_drive_output(routine, u.q_pin[i], tv, in, k);
  for (INTEGER32 i = 0; i < u.nb_qb; ++i) dk_drive_output(routine, u.qb_pin[i], inverse(tv), in, k);
}

}  // namespace

// The view is a temporary, but its pointers lead into ud, so the record itself is reset.
void dk_dff_reset_state(dk_dff_userdata_rec_t* ud) {
  run_state_values(view_of(ud));
}
void dk_latch_reset_state(dk_latch_userdata_rec_t* ud) {
  run_state_values(view_of(ud));
}

// Needs dk_ext.cur_inst to be set; without an instance the set-up stops the program's work through
// dk_integrity_stop.
void dk_dff_init() {
  seq_init(false);
}
// Like the other handlers below, it takes the instance and pin from dk_ext.cur_inst and
// dk_ext.cur_pin, which must be set before the call; with either missing it returns without
// effect.
void dk_dff_clk_hdler() {
  ref_hdler<dk_dff_userdata_rec_t>();
}
void dk_dff_d_hdler() {
  d_hdler<dk_dff_userdata_rec_t>();
}
void dk_dff_s_hdler() {
  sr_hdler<dk_dff_userdata_rec_t>(true);
}
void dk_dff_r_hdler() {
  sr_hdler<dk_dff_userdata_rec_t>(false);
}

void dk_latch_init() {
  seq_init(true);
}
// The enable takes the clock's path through ref_hdler, where the constant latch flag selects the
// holding phase instead of the plain active edge.
void dk_latch_e_hdler() {
  ref_hdler<dk_latch_userdata_rec_t>();
}
void dk_latch_d_hdler() {
  d_hdler<dk_latch_userdata_rec_t>();
}
// Set and reset share one routine for both models; the flag picks the pin, its edge letter, times
// and limits, and the value driven.
void dk_latch_s_hdler() {
  sr_hdler<dk_latch_userdata_rec_t>(true);
}
void dk_latch_r_hdler() {
  sr_hdler<dk_latch_userdata_rec_t>(false);
}
