// The event queue: scheduling of model outputs with replacement, priority and
// spike rules, pinless force events, the delay choice and the self-check.
//
// Design notes.
//
// The queue. Pending events form one doubly linked list (previous, next)
// from dk_ext.cur_event, its head, to dk_ext.last_event, its tail. During a
// run the head is the event being executed; nothing is ever placed before
// it. The list is ordered by time, earliest first. Among events of the same
// time, the events of model outputs (pin set) stand in falling pin priority
// (pin_hdl_priority, higher first), and among equal priorities in the order
// they were made. A force event (no pin, made by FORCE and the clock blocks)
// has no priority: it goes behind every event already pending at or before
// its time. An output event made later for that time is placed behind the
// last force of that time, before the pin events of lower priority that
// follow it. dk_list_all_event checks the order and the link counts (after
// every scheduling in debug builds, and before each run).
//
// Replacement. pin->last_event remembers the last event made for an output
// pin. While that event is still the pin's (its pin and net name the pin
// and its top net) and falls due at or after the new change's time, the
// new change only replaces its state: no second event is made.
//
// The work-event cursor. dk_ext.work_event is a hint for the next search:
// it is left just behind the last output event placed (on it, when that is
// the tail). An output event that belongs neither right behind the head nor
// at the tail is placed by walking from the cursor: forward past the events
// not later than its time, then back over the later events and over the
// same-time pin events of lower priority. The run loop moves the cursor off
// an executed event to the new head; a reset clears it. Force events keep
// their own hint (dk_create_force_event_near), so that a clock block lays
// out its edges in one forward sweep.
//
// The per-net chain. Each pending event is also linked (net_previous,
// net_next) into the chain of its net's pending events, in queue order,
// from dk_net_first[net] to dk_net_last[net] (indexed by the top net's
// number). Every placement, move and execution keeps the chain, so that the
// spike look-ahead of the run loop visits that net's events only.
//
// Spikes. When the run loop has found a spike at the input that made this
// change (dk_ext.spiked), the output's earlier change still pending after
// the head is treated by the spike model: Indgene makes its value unknown
// (keeping the new state's drive), Pessimistic does so and also moves it to
// the current time, right behind the head; Nosuppress leaves it, and
// Suppress never gets here (the input is not notified).
//
// Recycling. Executed events leave the head for the tail of the free list
// (dk_ext.start_old_event to last_old_event, linked by previous and next)
// with their fields cleared; a reset moves every pending event there with
// time -1. A new event takes the free list's tail (the record freed last),
// and a record is allocated only when the free list is empty; records are
// never given back while the program runs. So pin->last_event may name a
// record that now serves another pin or lies in the free list, which is
// why replacement checks its pin and net first.
#include "dk_engine.h"

namespace {

// A record from the tail of the free list, or a new one.
fu_event_rec_t* take_record() {
  fu_event_rec_t* rec = dk_ext.last_old_event;
  if (rec == nullptr) return new fu_event_rec_t{};
  fu_event_rec_t* prev = rec->previous;
  if (prev == nullptr) {
    if (dk_ext.start_old_event != rec)
      dk_integrity_stop(" DK_OUTPUT_STATE : free list tail without predecessor is not its head");
    dk_ext.start_old_event = nullptr;
  } else {
    prev->next = nullptr;
  }
  dk_ext.last_old_event = prev;
  rec->previous = rec->next = nullptr;
  return rec;
}

void insert_after(fu_event_rec_t* at, fu_event_rec_t* rec) {
  rec->previous = at;
  rec->next = at->next;
  if (at->next != nullptr)
    at->next->previous = rec;
  else
    dk_ext.last_event = rec;
  at->next = rec;
}

void insert_before(fu_event_rec_t* at, fu_event_rec_t* rec) {
  rec->next = at;
  rec->previous = at->previous;
  if (at->previous != nullptr)
    at->previous->next = rec;
  else
    dk_ext.cur_event = rec;
  at->previous = rec;
}

void unlink(fu_event_rec_t* rec) {
  if (rec->previous != nullptr)
    rec->previous->next = rec->next;
  else
    dk_ext.cur_event = rec->next;
  if (rec->next != nullptr)
    rec->next->previous = rec->previous;
  else
    dk_ext.last_event = rec->previous;
  rec->previous = rec->next = nullptr;
}

inline INTEGER16 priority_of(const fu_event_rec_t* e) {
  return e->pin->pin_hdl_priority;
}

}  // namespace

std::vector<fu_event_rec_t*> dk_net_first;
std::vector<fu_event_rec_t*> dk_net_last;

void dk_net_chain_clear(INTEGER32 net_count) {
  dk_net_first.assign(static_cast<size_t>(net_count) + 1, nullptr);
  dk_net_last.assign(static_cast<size_t>(net_count) + 1, nullptr);
}

void dk_net_chain_insert(fu_event_rec_t* rec) {
  const size_t n = static_cast<size_t>(rec->net->self);
  fu_event_rec_t* tail = dk_net_last[n];
  fu_event_rec_t* after = nullptr;  // the net's event that precedes rec in the queue
  if (tail == nullptr || tail->time < rec->time) {
    after = tail;
  } else {
    // Events of the net at rec's time may stand on either side of it: the
    // nearest one before it in the queue, else the last earlier one.
    for (fu_event_rec_t* e = rec->previous; e != nullptr && e->time == rec->time; e = e->previous)
      if (e->net == rec->net) {
        after = e;
        break;
      }
    if (after == nullptr) {
      // The last earlier one: from the net's tail back through its chain,
      // or from rec back through the queue to the first event of the net,
      // whichever gets there first (both walks stop at the same event), so
      // that a clock block's interleaved forces are placed in linear time.
      fu_event_rec_t* c = tail;
      fu_event_rec_t* q = rec->previous;
      for (;;) {
        if (c == nullptr || c->time < rec->time) {
          after = c;
          break;
        }
        if (q == nullptr || q->net == rec->net) {
          after = q;
          break;
        }
        c = c->net_previous;
        q = q->previous;
      }
    }
  }
  rec->net_previous = after;
  rec->net_next = after != nullptr ? after->net_next : dk_net_first[n];
  if (rec->net_next != nullptr)
    rec->net_next->net_previous = rec;
  else
    dk_net_last[n] = rec;
  if (after != nullptr)
    after->net_next = rec;
  else
    dk_net_first[n] = rec;
}

void dk_net_chain_remove(fu_event_rec_t* rec) {
  const size_t n = static_cast<size_t>(rec->net->self);
  if (rec->net_previous != nullptr)
    rec->net_previous->net_next = rec->net_next;
  else
    dk_net_first[n] = rec->net_next;
  if (rec->net_next != nullptr)
    rec->net_next->net_previous = rec->net_previous;
  else
    dk_net_last[n] = rec->net_previous;
  rec->net_previous = rec->net_next = nullptr;
}

void dk_output_state(fu_pin_record_t* pin, fu_net_record_t* net, INTEGER32 delay, char state) {
  if (net == nullptr || net->net_type == dk_net_bus)
    dk_integrity_stop(" DK_OUTPUT_STATE : net is a bus or missing : pin_ind : %d", pin->self);
  if (net->net_type == dk_net_std && net->net.father_net_ptr != nullptr)
    dk_integrity_stop(" DK_OUTPUT_STATE : standard net with a father : %d", net->self);
  if (net->net_type == dk_net_sub && net->net.father_net_ptr == nullptr)
    dk_integrity_stop(" DK_OUTPUT_STATE : sub-net without father : %d", net->self);
  fu_net_record_t* top = dk_top_net(net);
  // The delays of a loaded design are bounded (fu_max_time each), so their
  // sum is a time; a change due beyond the largest time waits there.
  const int64_t due = static_cast<int64_t>(dk_ext.cur_time) + delay;
  const INTEGER32 t = due > INT32_MAX ? INT32_MAX : static_cast<INTEGER32>(due);
  fu_event_rec_t* E = dk_last_event(pin);
  const bool e_ours = E != nullptr && E->pin == pin && E->net == top;
  // Replacement: a change of this output already due at or after t only
  // takes the new state.
  if (e_ours && E->time >= t) {
    E->state = state;
    return;
  }
  fu_event_rec_t* C = dk_ext.cur_event;
  if (C != nullptr && t < C->time)
    dk_integrity_stop(" DK_OUTPUT_STATE : new time %d before the current event's %d", t, C->time);
  fu_event_rec_t* rec = take_record();
  rec->time = t;
  rec->state = state;
  rec->pin = pin;
  rec->net = top;
  if (C == nullptr) {
    rec->previous = rec->next = nullptr;
    dk_ext.cur_event = dk_ext.work_event = dk_ext.last_event = rec;
  } else {
    fu_event_rec_t* L = dk_ext.last_event;
    const INTEGER16 P = pin->pin_hdl_priority;
    if (dk_ext.work_event == nullptr) dk_ext.work_event = L;
    if (C->time == t && C->pin != nullptr && P > priority_of(C)) {
      insert_after(C, rec);
    } else if (L->time < t || (L->time == t && L->pin != nullptr && P <= priority_of(L))) {
      insert_after(L, rec);
    } else {
      if (L->time == t && L->pin == nullptr) dk_ext.work_event = L;
      fu_event_rec_t* e = dk_ext.work_event;
      if (e != L)
        while (e->time <= t && e->next != nullptr) e = e->next;
      while (e->previous != nullptr &&
             (e->previous->time > t || (e->previous->time == t && e->previous->pin != nullptr &&
                                        priority_of(e->previous) < P)))
        e = e->previous;
      // Nothing goes before the current event.
      if (e == C)
        insert_after(C, rec);
      else
        insert_before(e, rec);
    }
  }
  dk_ext.work_event = rec->next != nullptr ? rec->next : rec;
  dk_net_chain_insert(rec);

  // Spikes: the output's earlier pending change becomes unknown.
  if (dk_ext.spiked && e_ours && C != nullptr && E->time > C->time) {
    if (dk_ext.spike_model == dk_spike_indgene || dk_ext.spike_model == dk_spike_pessimistic) {
      INTEGER16 v, d;
      dk_state_to_valdrive(state, &v, &d);
      dk_valdrive_to_state(dk_val_i, d, &E->state);
    }
    if (dk_ext.spike_model == dk_spike_pessimistic && E != C->next) {
      if (E->previous == nullptr || C == nullptr)
        dk_integrity_stop(" DK_OUTPUT_STATE : pessimistic move without neighbours");
      if (dk_ext.work_event == E) dk_ext.work_event = E->next != nullptr ? E->next : E->previous;
      dk_net_chain_remove(E);
      unlink(E);
      E->time = C->time;
      insert_after(C, E);
      dk_net_chain_insert(E);
    } else if (dk_ext.spike_model == dk_spike_pessimistic) {
      E->time = C->time;
    }
  }
  pin->last_event = rec;
#ifndef NDEBUG
  // The full walk after every scheduling is a debug check: it changes nothing
  // and would make each scheduling cost the length of the queue.
  dk_list_all_event();
#endif
}

fu_event_rec_t* dk_create_force_event(fu_net_record_t* net, INTEGER32 time, char state) {
  return dk_create_force_event_near(net, time, state, nullptr);
}

fu_event_rec_t* dk_create_force_event_near(fu_net_record_t* net, INTEGER32 time, char state,
                                           fu_event_rec_t* hint) {
  if (time < dk_ext.cur_time)
    dk_integrity_stop(" DK_CREATE_FORCE_EVENT : time %d before cur_time %d", time, dk_ext.cur_time);
  if (net == nullptr || net->net_type == dk_net_bus)
    dk_integrity_stop(" DK_CREATE_FORCE_EVENT : net is a bus or missing");
  if (net->net_type == dk_net_std && net->net.father_net_ptr != nullptr)
    dk_integrity_stop(" DK_CREATE_FORCE_EVENT : standard net with a father : %d", net->self);
  if (net->net_type == dk_net_sub && net->net.father_net_ptr == nullptr)
    dk_integrity_stop(" DK_CREATE_FORCE_EVENT : sub-net without father : %d", net->self);
  fu_event_rec_t* rec = take_record();
  fu_net_record_t* top = dk_top_net(net);
  rec->time = time;
  rec->state = state;
  rec->pin = nullptr;
  rec->net = top;
  if (dk_ext.cur_event == nullptr) {
    rec->previous = rec->next = nullptr;
    dk_ext.cur_event = dk_ext.last_event = rec;
  } else {
    // The place is after the last pending event not later than the time;
    // the walk starts from the hint (a pending event) when there is one.
    fu_event_rec_t* e = hint != nullptr ? hint : dk_ext.last_event;
    if (e->time <= time) {
      while (e->next != nullptr && e->next->time <= time) e = e->next;
    } else {
      while (e != nullptr && e->time > time) e = e->previous;
    }
    if (e != nullptr)
      insert_after(e, rec);
    else
      insert_before(dk_ext.cur_event, rec);
  }
  dk_net_chain_insert(rec);
  return rec;
}

INTEGER16 dk_timind(fu_inst_record_t* inst) {
  if (inst == nullptr) dk_integrity_stop(" DK_TIMIND : no instance");
  const int k = inst->timing_index;
  if (k < 0 || k > dk_max_timing_index)
    dk_integrity_stop(" DK_TIMIND : timing index %d  inst_ind : %d", k, inst->self);
  const INTEGER16 c = k == 0 ? dk_ext.sim_range_type : dk_ext.timing_ar[k - 1];
  if (c >= 1 && c <= 3) return c;
  // A run never starts with an index that has no choice (dk_check_runnable);
  // should one still be met, the typical entry is read, never entry -1.
  dk_debug(" DK_TIMIND : no delay choice for timing index %d  inst_ind : %d", k, inst->self);
  return 2;
}

void dk_list_all_event() {
  INTEGER32 n_fwd = 0, n_bwd = 0, o_fwd = 0, o_bwd = 0;
  INTEGER32 prev_time = INT32_MIN;
  INTEGER16 prev_prio = 1000;
  for (const fu_event_rec_t* e = dk_ext.cur_event; e != nullptr; e = e->next) {
    ++n_fwd;
    if (e->time < prev_time) {
      if (fu_debf != nullptr) fprintf(fu_debf, " !!!! ERROR  in time \n");
      dk_integrity_stop(" DK_LIST_ALL_EVENT : time");
    }
    if (e->time != prev_time) prev_prio = 1000;
    prev_time = e->time;
    if (e->pin != nullptr) {
      if (e->pin->pin_hdl_priority > prev_prio) {
        if (fu_debf != nullptr) fprintf(fu_debf, " !!!! ERROR  in pin_hlder_priority \n");
        dk_integrity_stop(" DK_LIST_ALL_EVENT : priority");
      }
      prev_prio = e->pin->pin_hdl_priority;
    }
  }
  for (const fu_event_rec_t* e = dk_ext.last_event; e != nullptr; e = e->previous) ++n_bwd;
  for (const fu_event_rec_t* e = dk_ext.start_old_event; e != nullptr; e = e->next) ++o_fwd;
  for (const fu_event_rec_t* e = dk_ext.last_old_event; e != nullptr; e = e->previous) ++o_bwd;
  if (n_fwd != n_bwd || o_fwd != o_bwd) {
    if (fu_debf != nullptr)
      fprintf(fu_debf, " !!! ERROR DK_LIST_ALL_EVENT  : n0_ev list \n %d %d %d %d\n", n_fwd, n_bwd,
              o_fwd, o_bwd);
    dk_integrity_stop(" DK_LIST_ALL_EVENT : counts %d %d %d %d", n_fwd, n_bwd, o_fwd, o_bwd);
  }
}
