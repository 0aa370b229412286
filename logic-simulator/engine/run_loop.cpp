// Event execution and the run loop.
#include <cstring>

#include "dk_engine.h"

// Queues the forces that fall within a run, then executes pending events in time order.
// dk_exec_all_event drives the loop and dk_exec_cur_event divides events by ev->pin: without a pin
// the state goes straight onto the net, with one the net's state is resolved from its driving
// pins. Both paths finish in notify_tree when the net changes. An event stays at the head of the
// queue while it executes, because pulse_width looks past it for what follows on the same net.
// Handlers take no arguments, so dk_ext carries the current instance, pin and net to them.
int64_t dk_events_executed = 0;
// Zero or less means no limit; otherwise a single call of dk_exec_all_event breaks once it has
// executed this many events.
int64_t dk_run_event_limit = 0;

namespace {

// The pulse width of an event on net N at time t with state s: the first
// pending event for N with another state within the look-ahead window.
bool pulse_width(const fu_net_record_t* N, INTEGER32 t, char s, INTEGER32* d) {
  // The net's own pending events, in queue order (the executing one first).
  const int64_t limit = static_cast<int64_t>(t) + dk_max_delay;
  // The chain is in time order, so the first event past the limit ends the search. With t = 100
  // and dk_max_delay = 20, an event of another state at 107 gives d = 7, while one at 121 gives
  // false. The limit is 64-bit so that a late t cannot overflow it.
  for (const fu_event_rec_t* e = dk_net_first[static_cast<size_t>(N->self)]; e != nullptr;
       e = e->net_next) {
    if (e->time > limit) break;
    // The executing event is still in the chain and must not be measured against itself. Events
    // that repeat state s do not end the pulse and are passed over.
    if (e != dk_ext.cur_event && e->state != s) {
      *d = e->time - t;
      return true;
    }
  }
  return false;
}

// A net whose history pointer is null records nothing. Otherwise a change at the time of the last
// record overwrites that record's state, so two changes at time 40 leave one record for 40.
void append_history(fu_net_record_t* N, INTEGER32 t, char state) {
  fu_list_state_rec_t* h = dk_history(N);
  if (h == nullptr) return;
  if (h->time == t) {
    h->state = state;
    return;
  }
  auto* rec = new fu_list_state_rec_t{};
  rec->time = t;
  rec->state = state;
  rec->previous = h;
  rec->next = nullptr;
  h->next = rec;
  // The new tail becomes the record that the next call compares its time with.
  N->net.list_state = rec;
}

// Spike test at a receiving pin q for a delivery of state r on net N.
void spike_test(fu_pin_record_t* q, fu_net_record_t* N, char r, INTEGER32 t, bool has_d,
                INTEGER32 d, const fu_event_rec_t* ev) {
  // Cleared before the early returns, so that a pin that is not tested never inherits an earlier
  // result.
  dk_ext.spiked = false;
  if (!has_d || q->instance_ptr == nullptr) return;
  const int k = dk_timind_of(q->instance_ptr) - 1;
  const INTEGER32 delay =
      dk_delay_of2(q->rise, q->fall, N->net.rise, N->net.fall, k, dk_state_value(r));
  // Only a pulse shorter than the delay is a spike. With a delay of 10 and spike_min of 3, d = 10
  // is no spike, d = 4 is flagged and reported, and d = 3 is flagged without a report.
  if (d >= delay) return;
  dk_ext.spiked = true;
  if (d <= dk_ext.spike_min) return;
  dk_count_warning();
  dk_show_path_line("# !! SPIKE on pin : \"", q->sim_path, "\" ");
  tm_string_record_t line;
  if (ev->pin == nullptr) {
    dk_show_path_line("#   From net : \"", N->sim_path, "\" ");
    tm_copy_const("#   time:", &line);
    dk_concat_time(t, &line);
    tm_concat_const(" -->", &line);
    dk_concat_time(t + d, &line);
  } else {
    dk_show_path_line("#    From pin : \"", ev->pin->sim_path, "\" ");
    tm_copy_const("#    time:", &line);
    dk_concat_time(t + d, &line);
    tm_concat_const(" -->", &line);
    dk_concat_time(t, &line);
  }
  tm_concat_const(" <-> spike:", &line);
  dk_concat_time(d, &line);
  tm_concat_const(" (<", &line);
  dk_concat_time(delay, &line);
  tm_concat_const(") ", &line);
  tm_display_list(&line);
}

// Notification of every receiving pin of every net of N's tree.
void notify_tree(fu_net_record_t* N, char r, INTEGER32 t, bool spike_check, bool has_d, INTEGER32 d,
                 const fu_event_rec_t* ev) {
  for (fu_net_record_t* M = N; M != nullptr; M = dk_next_in_tree(M)) {
    for (fu_pin_record_t* q = M->first_pin_in_ptr; q != nullptr; q = q->next_pin_in_ptr) {
      if (!dk_pin_counts_for(q, M)) continue;
      if (q->io_type != 1 && q->io_type != 3 && q->io_type != 4)
        dk_integrity_stop(" DK_EXEC_CUR_EVENT : pin of the input list is an output : %d", q->self);
      dk_ext.spiked = false;
      if (spike_check && dk_ext.spike_on) spike_test(q, N, r, t, has_d, d, ev);
      // Under the suppress model a spiked pin gets neither the state nor the handler call, while
      // the other receivers are still served.
      if (dk_ext.spiked && dk_ext.spike_model == dk_spike_suppress) continue;
      // Handler number 0 is the null entry of dk_hdler_table, so it must be skipped before
      // dk_call_hdler.
      if (q->pin_hdler == 0) continue;
      // These three fields must be set anew for each pin, as they are how a handler learns which
      // delivery it is serving.
      dk_ext.cur_inst = q->instance_ptr;
      dk_ext.cur_pin = q;
      dk_ext.cur_net = M;
      // The delivered state is recorded in a pure input only: a pin that
      // also drives (in-out) keeps the state it drove, which the resolution
      // of the net reads; were the delivered state written over it, the pin
      // would drive the net's old state against the net's real drivers.
      if (q->io_type == 1) {
        fu_signal_state_rec* ps = dk_pin_state_for(q, M);
        ps->state = r;
        ps->time = t;
      }
      dk_call_hdler(q->pin_hdler);
    }
  }
  dk_ext.spiked = false;
}

// A force sets the net without asking its drivers. The fixed and hazard checks only warn; the
// state is applied afterwards in either case. If the net already has the state, nothing is
// recorded and no pin is notified.
void exec_force(fu_event_rec_t* ev) {
  fu_net_record_t* N = ev->net;
  const char s = ev->state;
  const INTEGER32 t = ev->time;
  if (N->net.cur_state.fixed) {
    // Initial states arrive as force events at time 0 from reset_net, so time 0 gives no warning.
    if (t != 0) {
      dk_count_warning();
      tm_string_record_t line;
      tm_copy_const("# !! WARNING : You FORCE a FIXED net : time = ", &line);
      dk_concat_time(t, &line);
      tm_display_list(&line);
      dk_show_path_line("#   net : \"", N->sim_path, "\" ");
    }
  } else if (t != 0 && N->net.cur_state.time == t && N->net.cur_state.state != s) {
    dk_count_warning();
    tm_string_record_t line;
    tm_copy_const("# !! WARNING : HAZARD Condition on net : time = ", &line);
    dk_concat_time(t, &line);
    tm_display_list(&line);
    dk_show_path_line("#   net : \"", N->sim_path, "\" ");
    dk_show("#   You FORCE a state incompatible to existing events ");
  }
  if (N->net.cur_state.state == s) return;
  N->net.old_state.state = N->net.cur_state.state;
  N->net.old_state.time = N->net.cur_state.time;
  N->net.cur_state.state = s;
  N->net.cur_state.time = t;
  append_history(N, t, s);
  INTEGER32 d = 0;
  const bool spike_check = !N->net.cur_state.fixed && dk_ext.spike_on;
  // pulse_width runs only when spike checking is on and the net is not fixed; d stays 0 and unused
  // otherwise.
  const bool has_d = spike_check && pulse_width(N, t, s, &d);
  notify_tree(N, s, t, spike_check, has_d, d, ev);
}

// Records the state on the driving pin, resolves the whole net from its drivers, and lets the
// spike model decide what the net takes when the pulse is too short. The pin keeps its new state
// even when the net does not change, so later resolutions count it.
void exec_pin(fu_event_rec_t* ev) {
  fu_net_record_t* N = ev->net;
  fu_pin_record_t* p = ev->pin;
  const char s = ev->state;
  const INTEGER32 t = ev->time;
  fu_signal_state_rec* ps = dk_pin_state_for(p, N);
  // The first state a pin takes at a given time wins, and a different one at the same time is
  // reported and dropped. Reset leaves the time at -1, so a first event at time 0 does not count
  // as a conflict.
  if (ps->time == t && ps->state != s) {
    dk_count_warning();
    tm_string_record_t line;
    tm_copy_const("# !! WARNING : HAZARD Condition  on pin : time = ", &line);
    dk_concat_time(t, &line);
    tm_display_list(&line);
    tm_copy_const("#   pin : \"", &line);
    dk_concat_fu(p->sim_path, &line);
    if (p->pin_end != 0) {
      char buf[32];
      snprintf(buf, sizeof buf, "\"  [%d] ", N->net.posinbus);
      tm_concat_const(buf, &line);
    } else {
      tm_concat_const("\" ", &line);
    }
    tm_display_list(&line);
    dk_show("#   more than 1 event(not equal) at this time ");
    return;
  }
  ps->state = s;
  ps->time = t;
  if (N->net.cur_state.fixed) return;
  INTEGER32 d = 0;
  const bool has_d = dk_ext.spike_on && pulse_width(N, t, s, &d);
  // Resolution over every output pin of the tree.
  char r = 0;
  for (fu_net_record_t* M = N; M != nullptr; M = dk_next_in_tree(M)) {
    for (fu_pin_record_t* q = M->first_pin_out_ptr; q != nullptr; q = q->next_pin_out_ptr) {
      if (!dk_pin_counts_for(q, M)) continue;
      r = dk_resolve(r, dk_pin_state_for(q, M)->state);
    }
  }
  // Another driver can hold the net where it was; then there is no history record, no spike test
  // and no notification.
  if (N->net.cur_state.state == r) return;
  bool spike = false;
  INTEGER32 D = 0;
  if (has_d && p->instance_ptr != nullptr) {  // (has_d only while spike checking is on)
    const int k = dk_timind_of(p->instance_ptr) - 1;
    // The delay is chosen for r, the state the net would take, not for s, the state of this one
    // pin.
    D = dk_delay_of2(p->rise, p->fall, N->net.rise, N->net.fall, k, dk_state_value(r));
    if (has_d && d < D) {
      spike = true;
      if (d > dk_ext.spike_min) {
        dk_count_warning();
        dk_show_path_line("# !! SPIKE on pin : \"", p->sim_path, "\" ");
        dk_show_path_line("#   To net : \"", N->sim_path, "\" ");
        tm_string_record_t line;
        tm_copy_const("#   time:", &line);
        dk_concat_time(t, &line);
        tm_concat_const(" -->", &line);
        dk_concat_time(t + d, &line);
        tm_concat_const(" <-> spike:", &line);
        dk_concat_time(d, &line);
        tm_concat_const(" (<", &line);
        dk_concat_time(D, &line);
        tm_concat_const(") ", &line);
        tm_display_list(&line);
      }
    }
  }
  // The state before the change is held here and written to old_state only after the switch, so
  // the suppress case can return with the net untouched.
  const char c = N->net.cur_state.state;
  const INTEGER32 c_t = N->net.cur_state.time;
  fu_list_state_rec_t* h = dk_history(N);
  INTEGER32 tt = t;
  // The net takes the state its drivers resolve to. A second change at the
  // same time replaces the history record of that time; it is not merged
  // with the state the net had before: a net listed on a result page must
  // simulate as it does when it is not shown.
  if (!spike) {
    append_history(N, t, r);
  } else {
    switch (dk_ext.spike_model) {
      case dk_spike_nosuppress:
        append_history(N, t, r);
        break;
      case dk_spike_suppress:
        return;
      case dk_spike_indgene:
      case dk_spike_pessimistic: {
        if (dk_ext.spike_model == dk_spike_pessimistic) {
          // The pessimistic model dates the change back to the start of the delay, but not before
          // 0: t = 100 and D = 8 give 92, t = 5 and D = 8 give 0.
          tt = t - D;
          if (tt < 0) tt = 0;
        }
        INTEGER16 v, dr;
        dk_state_to_valdrive(r, &v, &dr);
        // Only the value becomes dk_val_i; the drive of the resolved state is kept.
        dk_valdrive_to_state(dk_val_i, dr, &r);
        // History times must not run backwards. With tt = 92, a last record at 90 is followed by a
        // new one, while a last record at 95 has its state overwritten instead.
        if (h != nullptr && h->time < tt)
          append_history(N, tt, r);
        else if (h != nullptr)
          h->state = r;
        break;
      }
      default:
        dk_integrity_stop(" DK_EXEC_CUR_EVENT : spike model %d", dk_ext.spike_model);
    }
  }
  N->net.old_state.state = c;
  N->net.old_state.time = c_t;
  N->net.cur_state.state = r;
  N->net.cur_state.time = tt;
  // After a spike r may have turned into the state the net already had, in which case the
  // receivers have nothing new to learn.
  if (N->net.cur_state.state == N->net.old_state.state) return;
  notify_tree(N, r, tt, true, has_d, d, ev);
}

}  // namespace

// Executes the head of the queue without unlinking it; the caller removes it afterwards. Bus nets
// are refused because only standard nets and sub-nets carry a state.
void dk_exec_cur_event() {
  fu_event_rec_t* ev = dk_ext.cur_event;
  if (ev == nullptr) dk_integrity_stop(" DK_EXEC_CUR_EVENT : no current event");
  fu_net_record_t* N = ev->net;
  if (N == nullptr || (N->net_type != dk_net_std && N->net_type != dk_net_sub))
    dk_integrity_stop(" DK_EXEC_CUR_EVENT : event net is not a standard net or sub-net");
  if (dk_ext.spike_model < dk_spike_nosuppress || dk_ext.spike_model > dk_spike_pessimistic)
    dk_integrity_stop(" DK_EXEC_CUR_EVENT : spike model %d", dk_ext.spike_model);
  dk_ext.spiked = false;
  if (ev->pin == nullptr)
    exec_force(ev);
  else
    exec_pin(ev);
  dk_ext.spiked = false;
}

void dk_exec_all_event(bool* no_event_found) {
  *no_event_found = false;
  // A refused run is reported as a break, with no_event_found left false.
  if (!dk_check_runnable()) {
    dk_ext.time_breaked = true;
    return;
  }
  dk_list_all_event();
  // Single forces, newest first.
  for (dk_force_rec_t* f = dk_ext.last_force; f != nullptr; f = f->previous)
    if (f->time >= dk_ext.start_time && f->time < dk_ext.end_time && f->net != nullptr)
      dk_create_force_event(f->net, f->time, f->state);
  // Clock blocks, oldest first.
  for (dk_forceblk_rec_t* b = dk_ext.start_clock_force_blk; b != nullptr; b = b->next) {
    // A period of zero or less would never move the candidate loop below towards end_time.
    if (b->start_time >= dk_ext.end_time || b->clock_period <= 0) continue;
    for (dk_force_rec_t* f = b->start_force; f != nullptr; f = f->next) {
      if (f->net == nullptr) continue;
      if (f->stop_time > 0 && dk_ext.cur_time >= f->stop_time) continue;
      int64_t s = b->start_time;
      // Steps to the start of the clock period that holds cur_time. With start 100, period 50 and
      // cur_time 230, s becomes 200; a force at offset 10 then gives 210, 260, 310. The sum is
      // 64-bit, so stepping past end_time cannot overflow.
      if (dk_ext.cur_time > b->start_time)
        s = b->start_time +
            static_cast<int64_t>((dk_ext.cur_time - b->start_time) / b->clock_period) *
                b->clock_period;
      fu_event_rec_t* hint = nullptr;  // the candidates of one force come in time order
      // A force with a stop time fires at no time after it, the first
      // candidate of a run included.
      for (int64_t c = s + f->time; c < dk_ext.end_time; c += b->clock_period) {
        if (f->stop_time > 0 && c > f->stop_time) break;
        // The first candidate can lie before the run, as 210 does when start_time is 230. Times
        // equal to start_time are queued and times equal to end_time are not.
        if (c >= dk_ext.start_time)
          hint = dk_create_force_event_near(f->net, static_cast<INTEGER32>(c), f->state, hint);
      }
    }
  }
  dk_list_all_event();
  if (dk_ext.cur_event == nullptr) {
    *no_event_found = true;
    dk_ext.cur_time = dk_ext.end_time;
    return;
  }
  dk_ext.spike_min = dk_ext.spike_min_t0;
  // Taken before the loop, so that the message limit counts this run alone.
  const INTEGER32 messages = tm_vext.num_errors + tm_vext.num_warnings;
  const int64_t events_before = dk_events_executed;
  while (dk_ext.cur_event != nullptr) {
    fu_event_rec_t* ev = dk_ext.cur_event;
    const INTEGER32 t = ev->time;
    // From tspike_min on, the second reporting threshold replaces the first; a tspike_min of 0
    // leaves the first in force throughout.
    if (dk_ext.tspike_min > 0 && t >= dk_ext.tspike_min) dk_ext.spike_min = dk_ext.spike_min_t;
    // An event at exactly end_time still executes, and later ones stay queued for a following run.
    if (t > dk_ext.end_time) break;
    dk_ext.cur_time = t;
    dk_exec_cur_event();
    ++dk_events_executed;
    // The executed event leaves the head for the free list.
    fu_net_record_t* N = ev->net;
    // Saved now because the fields of ev are cleared before the key check needs this answer.
    const bool pinless = ev->pin == nullptr;
    // ev->next is read only after execution, so an event queued directly behind ev in the meantime
    // is the next to run.
    dk_ext.cur_event = ev->next;
    if (ev->next != nullptr)
      ev->next->previous = nullptr;
    else
      dk_ext.last_event = nullptr;
    if (dk_ext.work_event == ev) dk_ext.work_event = dk_ext.cur_event;
    // Must come while ev->net is still set, since the chains are kept per net.
    dk_net_chain_remove(ev);
    ev->time = 0;
    ev->state = 0;
    ev->pin = nullptr;
    ev->net = nullptr;
    ev->next = nullptr;
    ev->previous = dk_ext.last_old_event;
    if (dk_ext.last_old_event != nullptr)
      dk_ext.last_old_event->next = ev;
    else
      dk_ext.start_old_event = ev;
    dk_ext.last_old_event = ev;
    // BREAK.
    if (t != dk_ext.start_time && dk_break_of(N) != nullptr &&
        dk_break_of(N)->state == N->net.cur_state.state) {
      // The test compares the net's state after the event, whether or not that event changed it.
      // Events at start_time are exempt, so a run can begin with the net already in its break
      // state. The executed event has left the queue by now, so a later run goes on with the next
      // one.
      dk_ext.time_breaked = true;
      dk_show_path_line("# !! BREAK on net : \"", N->sim_path, "\" ");
      tm_string_record_t line;
      tm_copy_const("#    Name : \"", &line);
      tm_concat_line(&dk_break_of(N)->break_name, &line);
      tm_concat_const("\" ", &line);
      tm_display_list(&line);
      tm_copy_const("#    time: ", &line);
      dk_concat_time(t, &line);
      tm_display_list(&line);
      break;
    }
    // Keys, after pinless events only.
    if (pinless && dk_find_key_event != nullptr) {
      if (dk_find_key_event(2, 's', 4)) {
        dk_ext.time_breaked = true;
        dk_show("# !! Simulation BREAKED Request ");
        tm_string_record_t line;
        tm_copy_const("#    time : ", &line);
        dk_concat_time(t, &line);
        tm_display_list(&line);
        break;
      }
      if (dk_find_key_event(2, 'b', 4)) {
        tm_string_record_t line;
        tm_copy_const("# !! Simulation STATUS : time = ", &line);
        dk_concat_time(t, &line);
        tm_display_list(&line);
      }
    }
    if (dk_run_event_limit > 0 && dk_events_executed - events_before >= dk_run_event_limit) {
      dk_ext.time_breaked = true;
      break;
    }
    // The 51st message of the run breaks it; 50 are tolerated.
    if (tm_vext.num_errors + tm_vext.num_warnings - messages > 50) {
      dk_ext.time_breaked = true;
      dk_show("# !! More than 50 errors or warnings : so simulation is BREAKED  . ");
      tm_string_record_t line;
      tm_copy_const("#    time: ", &line);
      dk_concat_time(t, &line);
      tm_display_list(&line);
      dk_show("# !! to avoid too many spike warnings use \"SPIKE MIN\" ... ? ");
      break;
    }
  }
  // After a break cur_time stays at the last executed event; otherwise it moves on to end_time,
  // even if the queue ran dry earlier.
  if (!dk_ext.time_breaked) dk_ext.cur_time = dk_ext.end_time;
}
