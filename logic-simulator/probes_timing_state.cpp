// The logic simulator's commands that take stimuli and watches down again
// (FORGet, PROBe, STAtus PRObe, STAtus BREak), move simulated time (UPDAte,
// REGENerate, RESet SIM TIMe, HISTory), tune timing and spikes (TIMing,
// SPIke) and save and restore the simulation state.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dk_engine.h"
#include "lusp_cmd.h"

using namespace dkc;

// Carries out simulator commands that arrive as a word count and an array of words, kw[0] being
// the first command word: the words are checked, shared state in dk_ext is read or changed, and
// the outcome is shown as message lines. Probes, breaks and watches are linked records hanging off
// dk_ext, while nets, pins and instances are flat records numbered from 1. Reruns call
// restart_from_zero and then dk_exec_all_event, in that order. Saving a state needs a finished
// run, and restoring checks the whole file before it changes a record. The STAtus commands at the
// end walk the sheet on the CONTEXT page and look up matching flat records. The stream declared
// here is shared by open_state, close_state and the two state commands.
FILE* dk_sst = nullptr;

namespace {

// ---------------------------------------------------------------------------
// FORGet

const char* const forget_kind_error =
    "# !! Error : 2rd parameter invalid (should be:\"A\",BU\",\"BR\",\"L\",\"P\",\"T\") ";

enum forget_kind { fk_none, fk_all, fk_break, fk_bus, fk_list, fk_probe, fk_trace };

// The first letter decides the kind, except for B, where BR and BU are told apart by the second.
// Later letters are not looked at, so "P" and "PROBE" give the same kind, while a lone "B" gives
// fk_none.
forget_kind kind_of(const tm_string_record_t& w) {
  switch (first_upper(w)) {
    case 'A':
      return fk_all;
    case 'L':
      return fk_list;
    case 'P':
      return fk_probe;
    case 'T':
      return fk_trace;
    case 'B': {
      // Setting bit 0x20 folds an ASCII capital to its small letter: 'R' is 0x52 and becomes 0x72,
      // 'r'. A one-letter word yields a blank, which matches neither case below.
      const char c = w.len > 1 ? static_cast<char>(w.char_[1] | 0x20) : ' ';
      if (c == 'r') return fk_break;
      if (c == 'u') return fk_bus;
      return fk_none;
    }
    default:
      return fk_none;
  }
}

// Drops the histories of a chain's nets; bus signals have no net of their
// own and are passed over (their members' histories stay with the members).
void drop_histories(fu_signal_rec_t* newest) {
  // The chain is only read here. Both callers set its head to null afterwards, so this walk has to
  // come first, while the nets can still be reached.
  for (fu_signal_rec_t* s = newest; s != nullptr; s = s->previous)
    if (!s->sig_bus && s->net != nullptr) s->net->net.list_state = nullptr;
}

// A break is known from two sides: the chain in dk_ext and the break_signal pointer of its net.
// Both are cleared, and the nets first, because the chain is the way to find them; dropping the
// chain alone would leave nets referring to breaks that no list holds.
void forget_breaks() {
  dk_ext.time_breaked = false;
  for (fu_break_signal_rec_t* b = dk_ext.break_signal; b != nullptr; b = b->previous) {
    // The next line dereferences the net, so an entry without one is treated as broken data and
    // not skipped.
    if (b->net == nullptr) dk_integrity_stop(" DK_FORGET_CMD : break entry without a net");
    b->net->net.break_signal = nullptr;
  }
  dk_ext.break_signal = nullptr;
}

// Besides the chain, the position and the settings go back to fixed values: times and period to 0,
// column to 1 and list_change_on to true. A list set up later therefore does not inherit them.
void forget_list() {
  drop_histories(dk_ext.list_signal);
  dk_ext.list_signal = nullptr;
  dk_ext.list_cur_time = 0;
  dk_ext.list_cur_column = 1;
  dk_ext.list_period = 0;
  dk_ext.list_change_on = true;
}

// The counterpart of forget_list for traces. The value of trace_scale is left as it stands;
// REGENerate computes it afresh.
void forget_trace() {
  drop_histories(dk_ext.trace_signal);
  dk_ext.trace_signal = nullptr;
  dk_ext.trace_cur_time = 0;
  dk_ext.trace_period = 0;
  dk_ext.trace_period_on = false;
}

// Unlinks a record from a list held by its newest entry.
template <class Rec>
void unlink_newest(Rec* r, Rec** newest) {
  // Here `previous` leads to older records and `next` to newer ones. With A, B, C entered in that
  // order and C as newest, removing B joins A and C directly, and removing C makes B the newest.
  if (r->previous != nullptr) r->previous->next = r->next;
  if (r->next != nullptr) r->next->previous = r->previous;
  if (*newest == r) *newest = r->previous;
  r->previous = r->next = nullptr;
}

// Unlinks a record from a list held by its head and tail.
template <class Rec>
void unlink_ends(Rec* r, Rec** head, Rec** tail) {
  if (r->previous != nullptr) r->previous->next = r->next;
  if (r->next != nullptr) r->next->previous = r->previous;
  // Both ends are tested on their own because a sole record is head and tail at once; its null
  // links then leave both ends null, an empty list. This has to happen before the record's links
  // are cleared below.
  if (*head == r) *head = r->next;
  if (*tail == r) *tail = r->previous;
  // The record is unlinked but not released. FORGet relies on that when it reads the net of a
  // probe after unlinking it.
  r->previous = r->next = nullptr;
}

}  // namespace

// Works in three stages: the kind and the form of the words are checked, whole-kind requests ("A",
// or a kind followed by "*") are served at once, and otherwise the names from kw[2] on are looked
// up and unlinked one by one.
void dk_forget_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n < 2 || n > 30) return tm_interp_refuse_count("FORGet", 1, n, kw);
  const forget_kind kind = kind_of(kw[1]);
  if (kind == fk_none) return refuse("# FORGet ", n, kw, 1, forget_kind_error);
  // The star counts only as the sole word after the kind. Among several words it goes through the
  // name check like the others.
  const bool all_of_kind = n == 3 && kw[2].len >= 1 && kw[2].char_[0] == '*';
  if (!all_of_kind) {
    // Every word is checked for its form before anything is removed, so a malformed name leaves
    // all chains as they were. Whether a name exists is found out only later, in the removal loop.
    for (int i = 2; i < n; ++i) {
      if (name_word(kw[i])) continue;
      refuse("# FORGet ", n, kw, 1,
             "# !! Error : parameter invalid ( should begin with letter or \"/\") ");
      return show_value("# parameter : ", word(kw[i]));
    }
  }
  if (kind == fk_all) {
    // Probe labels on the sheet stay; forces and clock blocks are kept.
    dk_ext.start_probe_signal = dk_ext.last_probe_signal = nullptr;
    // Only the ends of the list are reset. The records themselves are not released here.
    dk_ext.start_sim_bus = dk_ext.last_sim_bus = nullptr;
    forget_breaks();
    forget_list();
    forget_trace();
    return tm_interp_echo(" FORGet ", n, kw, 1);
  }
  if (all_of_kind) {
    switch (kind) {
      case fk_bus:
        dk_ext.start_sim_bus = dk_ext.last_sim_bus = nullptr;
        break;
      // As with "A", dropping all probes leaves their labels on the sheet. Only forgetting a probe
      // by name goes through dk_probe_unlabel.
      case fk_probe:
        dk_ext.start_probe_signal = dk_ext.last_probe_signal = nullptr;
        break;
      case fk_break:
        forget_breaks();
        break;
      case fk_list:
        forget_list();
        break;
      case fk_trace:
        forget_trace();
        break;
      default:
        break;
    }
    return tm_interp_echo(" FORGet ", n, kw, 1);
  }
  struct texts {
    const char* warning;
    const char* error;
  };
  texts t{};
  bool empty = false;
  // Picks the two messages of the kind and notes whether its chain is empty. An empty chain is
  // answered once with the warning, before any name is looked up; the error text is for a name
  // missing from a chain that has entries.
  switch (kind) {
    case fk_bus:
      t = {"# !! Warning : NO BUS signal available ? ", "# !! Error : Bus signal NOT FOUND ? "};
      empty = dk_ext.start_sim_bus == nullptr;
      break;
    case fk_probe:
      t = {"# !! Warning : NO PROBE signal available ? ", "# !! Error : PROBE signal NOT FOUND ? "};
      empty = dk_ext.start_probe_signal == nullptr;
      break;
    case fk_break:
      t = {"# !! Warning : NO BREAK signal available ? ", "# !! Error : BREAK signal NOT FOUND ? "};
      empty = dk_ext.break_signal == nullptr;
      break;
    case fk_list:
      t = {"# !! Warning : NO LIST signal available ? ", "# !! Error : LIST signal NOT FOUND ? "};
      empty = dk_ext.list_signal == nullptr;
      break;
    // Only fk_trace reaches this case: fk_none and fk_all have returned further up, and the other
    // kinds have cases of their own.
    default:
      t = {"# !! Warning : NO TRACE signal available ? ", "# !! Error : TRACE signal NOT FOUND ? "};
      empty = dk_ext.trace_signal == nullptr;
      break;
  }
  if (empty) return refuse("# FORGet ", n, kw, 1, t.warning);
  // Names are handled in order and the first unknown one ends the command, while removals already
  // made stay. For the names A, X, B with X unknown, A is gone and B is still there.
  for (int i = 2; i < n; ++i) {
    bool found = false;
    switch (kind) {
      case fk_bus: {
        fu_bus_rec_t* b = nullptr;
        // The assignment takes in the whole condition: `found` becomes true only when the search
        // succeeded and also delivered a record. The same form is used for the other kinds below.
        if ((found = dk_find_sim_bus(&kw[i], &b) != 0 && b != nullptr))
          unlink_ends(b, &dk_ext.start_sim_bus, &dk_ext.last_sim_bus);
        break;
      }
      case fk_probe: {
        // The label goes from the net of that id on the sheet of the
        // current level; a probe placed on another sheet of the hierarchy
        // leaves that sheet's net as it is.
        dk_probe_signal_rec_t* p = nullptr;
        if ((found = dk_find_net_probe(&kw[i], &p) != 0 && p != nullptr)) {
          unlink_ends(p, &dk_ext.start_probe_signal, &dk_ext.last_probe_signal);
          if (p->net != nullptr)
            dk_probe_unlabel(dk_level_file(dk_ext.file_level_cur), p->net->object_id);
        }
        break;
      }
      case fk_break: {
        fu_break_signal_rec_t* b = nullptr;
        if ((found = dk_find_break_inrec(&kw[i], &b) != 0 && b != nullptr)) {
          // A net has room for one break pointer. It is cleared only if it refers to this very
          // entry, so that a net which has come to refer to another break keeps that one.
          if (b->net != nullptr && b->net->net.break_signal == b)
            b->net->net.break_signal = nullptr;
          unlink_newest(b, &dk_ext.break_signal);
        }
        break;
      }
      case fk_list: {
        fu_signal_rec_t* s = nullptr;
        if ((found = dk_find_listsig_inrec(&kw[i], &s) != 0 && s != nullptr))
          unlink_newest(s, &dk_ext.list_signal);
        break;
      }
      default: {
        fu_signal_rec_t* s = nullptr;
        if ((found = dk_find_tracesig_inrec(&kw[i], &s) != 0 && s != nullptr))
          unlink_newest(s, &dk_ext.trace_signal);
        break;
      }
    }
    if (!found) return refuse("# FORGet ", n, kw, 1, t.error);
  }
  tm_interp_echo(" FORGet ", n, kw, 1);
}

// PROBe names the net under a point of the sheet on the CONTEXT page.
void dk_probe_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  // Two words mean the point under the cursor, four words give x and y as well. Three words would
  // leave a coordinate without its partner and are refused.
  if (n != 2 && n != 4) return tm_interp_refuse_count("PROBe", 1, n, kw);
  if (!is_letter(kw[1].len > 0 ? kw[1].char_[0] : ' ')) {
    refuse("# PROBe ", n, kw, 1,
           "# !! Error : 2nd parameter invalid ( should begin with letter ) ");
    return show_value("# parameter : ", word(kw[1]));
  }
  // Only the cursor form depends on the page being shown. With coordinates the command also works
  // while another page is in front, as long as a sheet is loaded in the context window.
  if (n == 2 && tm_vext.numpage != 1)
    return refuse("# PROBe ", n, kw, 1, "# !! Error :  Invalid window ? ");
  const tm_file_index_t fi = tm_vext.file_id_context;
  if (fi < 1 || fi > 32)
    return refuse("# PROBe ", n, kw, 1, "# !! Error :  No sheet in Context window ? ");
  tm_pointreal_t p = {0, 0};
  if (n == 2) {
    if (!cursor_point("# PROBe ", n, kw, &p)) return;
  } else {
    tm_pointreal_t given = {0, 0};
    bool ex = false, ey = false, inside = false;
    tm_string_to_real(&kw[2], &given.x, &ex);
    tm_string_to_real(&kw[3], &given.y, &ey);
    // The point is snapped before it is tested, so the page check, the error message and the later
    // pick all use the same rounded coordinates.
    tm_round_snap(given, &p);
    // If either word is no number the page check is left out and `inside` stays false, so
    // unreadable coordinates and points off the page share the message below.
    if (!ex && !ey) tm_check_point_inpage(fi, p, &inside);
    if (!inside) {
      tm_string_record_t xs, ys;
      tm_real_to_string(p.x, &xs);
      tm_real_to_string(p.y, &ys);
      tm_interp_show(("# PROBe " + word(kw[1]) + " " + word(xs) + " " + word(ys) + " ").c_str());
      return tm_interp_show("# !! Error : Invalid point (outside of page ...)  ? ");
    }
  }
  picked_net pk;
  if (!pick_net_at(p, "# PROBe ", n, kw, "PROBE", false, &pk)) return;
  // The label goes on the sheet by the ids of sheet objects, while the record built next refers to
  // the flat net. Both come from the same pick, which is why nothing is labelled or recorded when
  // the pick fails.
  dk_probe_label(fi, pk.net_id, pk.at_id, kw[1]);
  auto* probe = keep_record<dk_probe_signal_rec_t>();
  probe->net = pk.net;
  probe->probe_name = kw[1];
  // The path is stored as it is now, because the current level may have changed by the time STAtus
  // PRObe shows the probe.
  probe->cur_sim_path = dk_ext.cur_sim_path;
  probe->previous = dk_ext.last_probe_signal;
  // New probes go to the end. For an empty list there is no older record to link from, so the new
  // probe becomes the start too, and start and last are then the same record.
  if (dk_ext.last_probe_signal != nullptr)
    dk_ext.last_probe_signal->next = probe;
  else
    dk_ext.start_probe_signal = probe;
  dk_ext.last_probe_signal = probe;
  tm_interp_echo(" PROBe ", n, kw, 1);
  update_context_page();
}

namespace {

// Expects a probe that has its net, as PROBe stores it. The net is shown in two numberings: NI_
// with its index among the flat records and N_ with the id of the sheet object.
void probe_lines(const dk_probe_signal_rec_t* p) {
  show_value("# PROBE          : ", word(p->probe_name));
  show_value("# Probe sim_path : ", word(p->cur_sim_path));
  show_value("# Net index      : ", "NI_" + std::to_string(p->net->self));
  show_value("# Net sim_path   : ", fu_text(p->net->sim_path));
  show_value("# Net id         : ", "N_" + std::to_string(p->net->object_id));
}

void break_lines(const fu_break_signal_rec_t* b) {
  char st[2];
  dk_state_to_statechar(b->state, st);
  show_value("# Break          : ", word(b->break_name));
  show_value("# Break sim_path : ", word(b->cur_sim_path));
  // The two state characters have no terminating zero, so the length is given explicitly.
  show_value("# Break state    : ", std::string(st, 2));
  show_value("# Net index      : ", "NI_" + std::to_string(b->net->self));
  show_value("# Net sim_path   : ", fu_text(b->net->sim_path));
  tm_interp_show(("# Net id         : N_" + std::to_string(b->net->object_id) + " ").c_str());
}

const char* const star_rule = "#******************************* ";

}  // namespace

void dk_status_probe_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 3) return refuse("# STAtus PRObe ", n, kw, 2, nb_par_invalid);
  // This heading serves the refusals and always carries the name when one was given, so the user
  // sees which request failed.
  const std::string head = "# STAtus PRObe " + (n == 3 ? word(kw[2]) : std::string()) + " ";
  if (dk_ext.start_probe_signal == nullptr) {
    tm_interp_show(head.c_str());
    return tm_interp_show("# !! Error : NO PROBE Exists ? ");
  }
  if (n == 3) {
    if (!is_letter(kw[2].len > 0 ? kw[2].char_[0] : ' ')) {
      tm_interp_show(head.c_str());
      return tm_interp_show("# !! Error : 3rd parameter invalid ( should begin with letter ) ");
    }
    dk_probe_signal_rec_t* p = nullptr;
    if (dk_find_net_probe(&kw[2], &p) == 0 || p == nullptr) {
      tm_interp_show(head.c_str());
      return tm_interp_show("# !! Warning : PROBE does not Exists ? ");
    }
    tm_interp_show(("# STAtus PRObe " + word(kw[2])).c_str());
    return probe_lines(p);
  }
  tm_interp_show("# STAtus PRObe ");
  // The walk starts at the last record and follows `previous`, so the newest probe is listed
  // first.
  for (const dk_probe_signal_rec_t* p = dk_ext.last_probe_signal; p != nullptr; p = p->previous) {
    tm_interp_show(star_rule);
    probe_lines(p);
  }
  tm_interp_show(" STAtus PRObe ");
}

void dk_status_break_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 3) return refuse("# STAtus BREak ", n, kw, 2, nb_par_invalid);
  const std::string head = "# STAtus BREak " + (n == 3 ? word(kw[2]) : std::string()) + " ";
  if (dk_ext.break_signal == nullptr) {
    tm_interp_show(head.c_str());
    return tm_interp_show("# !! Error : NO BREAK Exists ? ");
  }
  if (n == 3) {
    if (!name_word(kw[2])) {
      tm_interp_show(head.c_str());
      return tm_interp_show(
          "# !! Error : 3rd parameter invalid ( should begin with letter or \"/\") ");
    }
    fu_break_signal_rec_t* b = nullptr;
    if (dk_find_break_inrec(&kw[2], &b) == 0 || b == nullptr) {
      tm_interp_show(head.c_str());
      return tm_interp_show("# !! Error : BREAK do not Exists ? ");
    }
    tm_interp_show(("# STAtus BREak " + word(kw[2])).c_str());
    return break_lines(b);
  }
  // The chain is held by its newest entry, which gives newest first here as well. The heading is
  // repeated for each break, unlike in the probe listing.
  for (const fu_break_signal_rec_t* b = dk_ext.break_signal; b != nullptr; b = b->previous) {
    tm_interp_show("# STAtus BREak ");
    tm_interp_show(star_rule);
    break_lines(b);
  }
  tm_interp_show(" STAtus BREak ");
}

// ---------------------------------------------------------------------------
// Run control.

namespace {

void window_line(const char* command, INTEGER32 start, INTEGER32 end) {
  tm_interp_show((std::string("#  ") + command + " -> time_start: " + time_text(start) +
                  " ->time_end: " + time_text(end))
                     .c_str());
}

// The simulation from time 0 again: current records cleared, result cursors
// and the simulation state reset.
void restart_from_zero() {
  // The end time is deliberately not among the fields reset: UPDAte and REGENerate still need it
  // as the end of their window, and RESet SIM TIMe sets it to 0 itself before calling this.
  dk_ext.start_time = 0;
  dk_ext.cur_time = 0;
  dk_ext.cur_inst = nullptr;
  dk_ext.cur_pin = nullptr;
  dk_ext.cur_net = nullptr;
  dk_init_list_state();
  dk_init_net_state();
  dk_ext.time_breaked = false;
}

}  // namespace

// Computes the whole run from 0 to the known end time again and shows the result on the List or
// Trace page. No new end time is set, so some earlier command must have provided one.
void dk_update_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2) return refuse("# UPDAte ", n, kw, 1, nb_par_invalid);
  const char c = first_upper(kw[1]);
  if (c != 'T' && c != 'L')
    return refuse("# UPDAte ", n, kw, 1,
                  "# !! Error :  2nd parameter incorrect : should be : List or Trace? ");
  // True selects the List page and false the Trace page; one flag is enough because the letters
  // other than T and L have just been refused.
  dk_ext.list_or_trace = c == 'L';
  dk_ext.start_time = 0;
  dk_ext.cur_time = 0;
  dk_ext.time_breaked = false;
  const char* page = c == 'L' ? " List " : " Trace ";
  // An end time of 0 means there is no window to compute, for instance right after RESet SIM TIMe.
  // The start time was set to 0 above, so the window line shows it as 0.
  if (dk_ext.end_time <= 0) {
    tm_interp_show((std::string("# UPDAte ") + page).c_str());
    tm_interp_show("# !! Error : invalid Start_time  and End_time ? ");
    return window_line("UPDAte", dk_ext.start_time, dk_ext.end_time);
  }
  if (!dk_design_runnable()) {
    tm_interp_echo("# UPDAte ", n, kw, 1);
    dk_check_runnable();
    return;
  }
  window_line("UPDAte", 0, dk_ext.end_time);
  restart_from_zero();
  // The flag is the run's way of reporting that there were no stimuli. In that case the command
  // ends with a warning and the result page is not redrawn.
  bool none = false;
  dk_exec_all_event(&none);
  if (none)
    return refuse("# UPDAte ", n, kw, 1,
                  "# !! Warning : No FORCE stimuli have been applied to circuit ? ");
  update_result_page();
  tm_interp_show((std::string(" UPDAte ") + page).c_str());
}

void dk_regenerate_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 1 && n != 2) return refuse("# REGENerate ", n, kw, 1, nb_par_invalid);
  // A history of 0 stands for "none defined", so this test must come before the value is used to
  // work out a window.
  if (dk_ext.history <= 0)
    return refuse("# REGENerate ", n, kw, 1, "# !! Error : No HISTORY have been defined before ? ");
  const INTEGER32 end = dk_ext.end_time;
  INTEGER32 shown = 0;
  // An absolute history is the start of the window itself; otherwise it is a length counted back
  // from the end. With end 1000 and history 300 the window starts at 300 or at 700. A length of
  // 1500 is held at 0, whereas an absolute start of 1500 lies past the end and is refused below.
  if (dk_ext.history_abs)
    shown = dk_ext.history;
  else
    shown = end > dk_ext.history ? end - dk_ext.history : 0;
  if (shown >= end) {
    refuse("# REGENerate ", n, kw, 1, "# !! Error : invalid Start_time  and End_time ? ");
    return window_line("REGENerate", shown, end);
  }
  if (!dk_design_runnable()) {
    tm_interp_echo("# REGENerate ", n, kw, 1);
    dk_check_runnable();
    return;
  }
  // The run is computed from time 0 even when the window starts later, because the states inside
  // the window depend on the events before it. Only the display is moved to `shown` afterwards.
  restart_from_zero();
  window_line("REGENerate", shown, end);
  bool none = false;
  dk_exec_all_event(&none);
  if (none)
    return refuse("# REGENerate ", n, kw, 1,
                  "# !! Warning : No FORCE stimuli have been applied to circuit ? ");
  dk_ext.trace_cur_time = shown;
  // The window is divided into twenty parts by integer division: from 700 to 1000 this gives 300 /
  // 20 = 15.
  dk_ext.trace_scale = (end - shown) / 20;
  update_result_page();
  tm_interp_echo(" REGENerate ", n, kw, 1);
}

void dk_reset_sim_time_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# RESet SIM TIMe ", n, kw, 3, nb_par_invalid);
  // With the end time at 0, UPDAte and REGENerate both refuse until a new end time exists: the
  // first tests for it directly, and for the second any start is then at or past the end.
  dk_ext.end_time = 0;
  restart_from_zero();
  update_result_page();
  tm_interp_show(" RESet SIM TIMe ");
}

void dk_history_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 3) return refuse("# HISTory ", n, kw, 1, nb_par_invalid);
  // Without a third word the history counts back from the end time, the same as "Cur".
  const char c = n == 3 ? first_upper(kw[2]) : 'C';
  if (c != 'C' && c != 'A')
    return refuse("# HISTory ", n, kw, 1,
                  "# !! Error : 2nd parameter invalid ( should be : \"Abs\" or \"Cur\" ) ");
  INTEGER32 t = 0;
  if (!read_time(kw[1], &t)) return refuse("# HISTory ", n, kw, 1, "# !! Error : Invalid time ");
  // Both fields are written only after the time has been read successfully, so a refused command
  // keeps the previous setting. Nothing is redrawn here; REGENerate is what uses the values.
  dk_ext.history = t;
  dk_ext.history_abs = c == 'A';
  tm_interp_echo(" HISTory ", n, kw, 1);
}

// ---------------------------------------------------------------------------
// Timing and spike settings.

namespace {

bool same_name(const tm_string_record_t& a, const char* b) {
  const size_t len = strlen(b);
  // The lengths must match first. This rules out mere prefixes and keeps the loop within the
  // word's own characters.
  if (a.len != static_cast<INTEGER32>(len)) return false;
  for (size_t i = 0; i < len; ++i)
    if (tm_upper_case(a.char_[i]) != tm_upper_case(b[i])) return false;
  return true;
}

// The 1-based position of a name in a property-name table, 0 when absent.
int position_in(const fu_arrayof_prop_type_t& table, INTEGER32 count, const char* name) {
  // The count is also held to the table's capacity, so a larger count cannot lead the search past
  // its end.
  for (INTEGER32 k = 0; k < count && k < fu_max_prop_type; ++k)
    if (same_name(table[k].name, name)) return k + 1;
  return 0;
}

// Stretches the distance between a value and the typical one by the factor. With typ 10 and factor
// 1.5, 6 becomes 4 and 14 becomes 16; factor 1 changes nothing and factor 0 gives typ itself. The
// difference is taken in double, so it cannot overflow, and floor(x + 0.5) rounds halves upward,
// also for negative x.
INTEGER32 scaled(INTEGER32 typ, INTEGER32 v, float c) {
  const double d = static_cast<double>(v) - typ;
  return typ + static_cast<INTEGER32>(std::floor(static_cast<double>(c) * d + 0.5));
}

// Turns a 1-based position into a record index: with first_prop 40, position 3 is record 42.
// Position 0, the answer for a name missing from the table, is dropped at once, as are owners
// without properties and indexes past the last record.
void rewrite(INTEGER32 first_prop, int position, float c) {
  if (position <= 0 || first_prop <= 0) return;
  const INTEGER32 index = first_prop + position - 1;
  if (index > fu_sext.max_prop_cur) return;
  fu_prop_record_t* p = fu_ptrto_prop_rec(index);
  if (p == nullptr || p->prop_type != 2) return;
  // The middle value is the fixed point of the scaling and is not rewritten; only the values on
  // either side of it move.
  const INTEGER32 typ = p->valuet[1];
  p->valuet[0] = scaled(typ, p->valuet[0], c);
  p->valuet[2] = scaled(typ, p->valuet[2], c);
}

std::string coef_text(float v) {
  tm_string_record_t s;
  tm_shortreal_to_string(v, &s);
  return word(s);
}

}  // namespace

void dk_timing_coeficient_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# TIMing COEFicient ";
  if (n != 4) return refuse(head, n, kw, 2, nb_par_invalid);
  const char letter = first_upper(kw[2]);
  if (letter != 'D' && letter != 'P' && letter != 'S' && letter != 'H')
    return refuse(head, n, kw, 2,
                  "# !! Error : Invalid 3rd parameter : should be \"D\",\"P\",\"S\",or \"H\" ");
  float c = 0;
  bool error = false;
  tm_string_to_shortreal(&kw[3], &c, &error);
  // A negative factor would carry the lower value above the typical one and the upper value below
  // it. Zero is accepted and makes all three values equal.
  if (error || c < 0) return refuse(head, n, kw, 2, "# !! Error : Invalid 4th parameter ");
  // The factor is stored and the design's values of the letter's
  // properties are rewritten with it, so the command does what its echo says.
  int inst_pos = 0, rise_pos = 0, fall_pos = 0;
  // Each letter stores its own factor and looks up its property names. D concerns the pins' RISE
  // and FALL, the others one property of the instances. Positions not looked up stay 0, which
  // makes the shared loop below skip them.
  switch (letter) {
    case 'D':
      dk_ext.tim_coef_delay = c;
      rise_pos = position_in(fu_sext.property_pin, fu_sext.nbof_property_pin, "RISE");
      fall_pos = position_in(fu_sext.property_pin, fu_sext.nbof_property_pin, "FALL");
      break;
    case 'S':
      dk_ext.tim_coef_setup = c;
      inst_pos =
          position_in(fu_sext.property_instance, fu_sext.nbof_property_instance, "SETUP_TIME");
      break;
    case 'H':
      dk_ext.tim_coef_hold = c;
      inst_pos =
          position_in(fu_sext.property_instance, fu_sext.nbof_property_instance, "HOLD_TIME");
      break;
    // This is 'P': all letters but the four allowed ones were refused above.
    default:
      dk_ext.tim_coef_minpulse = c;
      inst_pos =
          position_in(fu_sext.property_instance, fu_sext.nbof_property_instance, "PULSE_WIDTH");
      break;
  }
  for (INTEGER32 i = 1; i <= fu_sext.max_inst_cur; ++i) {
    fu_inst_record_t* inst = fu_ptrto_inst_rec(i);
    // The properties of a record follow the order of the name table, so a position beyond the
    // record's own count means that it does not have the property. Without this test the index
    // would run into the properties of the next owner.
    if (inst_pos > 0 && inst_pos <= inst->nb_of_property) rewrite(inst->first_prop, inst_pos, c);
    for (INTEGER32 k = 0; k < inst->nb_of_pin; ++k) {
      const INTEGER32 pi = inst->first_pin_ind + k;
      // An instance's pins have consecutive numbers, so once one falls outside the valid range the
      // loop can stop.
      if (pi < 1 || pi > fu_sext.max_pin_cur) break;
      fu_pin_record_t* pin = fu_ptrto_pin_rec(pi);
      if (rise_pos > 0 && rise_pos <= pin->nb_of_property) rewrite(pin->first_prop, rise_pos, c);
      if (fall_pos > 0 && fall_pos <= pin->nb_of_property) rewrite(pin->first_prop, fall_pos, c);
    }
  }
  // All four factors are shown, not only the one just changed, in the order delay, setup, hold,
  // minimum pulse.
  tm_interp_show((" TIMing COEFicient " + coef_text(dk_ext.tim_coef_delay) + " " +
                  coef_text(dk_ext.tim_coef_setup) + " " + coef_text(dk_ext.tim_coef_hold) + " " +
                  coef_text(dk_ext.tim_coef_minpulse) + " ")
                     .c_str());
}

void dk_timing_index_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  dk_timing_index(*nk, kw);
}

void dk_timing_index(INTEGER16 n, tm_string_record_t* kw) {
  const char* head = "# TIMing INDex ";
  if (n < 4 || n > 30) return refuse(head, n, kw, 2, nb_par_invalid);
  // Three words are the two command words and the start index; the rest are choices. "TIMing INDex
  // 3 MIN MAX" has n = 5, so m = 2, and fills index 3 with 1 and index 4 with 3, which are
  // elements 2 and 3 of timing_ar.
  const int m = n - 3;
  INTEGER32 s = 0;
  bool error = false;
  tm_string_to_int32(&kw[2], &s, &error);
  if (error || s < 1 || s > dk_max_timing_index)
    return refuse(head, n, kw, 2, "# !! Error : Invalid start index ");
  // The last index written is s + m - 1. It is checked before the loop, so a list that does not
  // fit is refused without any part of it being stored.
  if (s + m - 1 > dk_max_timing_index)
    return refuse(head, n, kw, 2, "# !! Error : Invalid final index ");
  for (int j = 1; j <= m; ++j) {
    const tm_string_record_t& w = kw[2 + j];
    const char a = w.len >= 2 ? static_cast<char>(w.char_[0] | 0x20) : ' ';
    const char b = w.len >= 2 ? static_cast<char>(w.char_[1] | 0x20) : ' ';
    // Only the first two letters count, in either case; words shorter than two letters match
    // nothing. The value 0 marks a word that was not recognised and is never stored.
    INTEGER16 choice = 0;
    if (a == 'm' && b == 'i') choice = 1;
    if (a == 't' && b == 'y') choice = 2;
    if (a == 'm' && b == 'a') choice = 3;
    // Words are stored as they are read, so the choices in front of an unknown word remain in
    // force.
    if (choice == 0) {
      tm_interp_echo(head, n, kw, 2);
      return show_value("# !! Error : Invalid Timing Type : ", word(w));
    }
    dk_ext.timing_ar[s + j - 2] = choice;
  }
  tm_interp_echo(" TIMing INDex ", n, kw, 2);
}

void dk_spike_check_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# SPIke CHEck ", n, kw, 2, nb_par_invalid);
  // Two letters are enough to tell "ON" from "OFF", so "OF" is accepted too. A shorter word gives
  // blanks, falls through both tests and leaves the setting alone.
  const char a = kw[2].len >= 2 ? static_cast<char>(kw[2].char_[0] | 0x20) : ' ';
  const char b = kw[2].len >= 2 ? static_cast<char>(kw[2].char_[1] | 0x20) : ' ';
  if (a == 'o' && b == 'n') {
    dk_ext.spike_on = true;
    return tm_interp_show(" SPIke CHEck  ON ");
  }
  if (a == 'o' && b == 'f') {
    dk_ext.spike_on = false;
    return tm_interp_show(" SPIke CHEck  OFF ");
  }
  refuse("# SPIke CHEck ", n, kw, 2, "# !! Error :  3rd parameter incorrect ? ");
}

void dk_spike_min_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# SPIke MIN ", n, kw, 2, nb_par_invalid);
  INTEGER32 t = 0;
  if (!read_time(kw[2], &t)) {
    quoted_echo("# SPIke MIN ", n, kw, 2, "  ");
    return tm_interp_show("# !! Error : Invalid time scale ");
  }
  // Before simulated time has moved, the minimum is kept as the value for time 0. Later it is
  // stored apart, together with the present time: at time 500 a minimum of 20 sets tspike_min to
  // 500 and spike_min_t to 20, and spike_min_t0 keeps its value.
  if (dk_ext.cur_time <= 0) {
    dk_ext.spike_min_t0 = t;
  } else {
    dk_ext.tspike_min = dk_ext.cur_time;
    dk_ext.spike_min_t = t;
  }
  tm_interp_show((" SPIke MIN " + time_text(t) + " ").c_str());
}

void dk_spike_model_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# SPIke MODel ", n, kw, 2, nb_par_invalid);
  switch (first_upper(kw[2])) {
    case 'N':
      dk_ext.spike_model = dk_spike_nosuppress;
      return tm_interp_show(" SPIke MODel Nosuppress ");
    case 'S':
      dk_ext.spike_model = dk_spike_suppress;
      return tm_interp_show(" SPIke MODel Suppress ");
    case 'I':
      dk_ext.spike_model = dk_spike_indgene;
      return tm_interp_show(" SPIke MODel Indgene ");
    case 'P':
      dk_ext.spike_model = dk_spike_pessimistic;
      return tm_interp_show(" SPIke MODel Pessimistic ");
    // An unknown letter leaves the model chosen before in force.
    default:
      refuse("# SPIke MODel ", n, kw, 2,
             "# !! Error :  3rd parameter incorrect (should be \"N\",\"S\",\"I\",\"P\") ? ");
  }
}

// ---------------------------------------------------------------------------
// The saved-state file: a 36-byte header (tag, magic, padding, net and pin
// counts, time; numbers little-endian), two state bytes a net, one a pin,
// 20 zero bytes and a newline.

namespace {

// The tag has 18 characters. The terminating zero of the literal is not part of the file, which is
// why the copies and comparisons give the length 18 explicitly.
constexpr char state_tag[] = "##SAVE_STATE_FILE*";
constexpr unsigned char state_magic[4] = {1, 3, 2, 4};

// The header as decoded in memory. It is not read or written as a block: the fields are taken one
// by one from bytes 0, 18, 24, 28 and 32 of the file, so the compiler's padding and the machine's
// byte order do not matter.
struct dk_save_state_rec_t {
  char title[18];
  unsigned char magic[4];
  INTEGER32 nb_net;
  INTEGER32 nb_pin;
  INTEGER32 time;
};

// Writes the lowest byte first: 258, which is 0x102, becomes the bytes 2, 1, 0, 0. The shifts are
// done on the unsigned value, so negative numbers come out as their two's complement bytes.
void put32(unsigned char* p, INTEGER32 v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}
// The inverse of put32. Each byte is widened to uint32_t before it is shifted; as a plain int, a
// top byte of 128 or more would be shifted into the sign bit.
INTEGER32 get32(const unsigned char* p) {
  return static_cast<INTEGER32>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

std::string state_path(const tm_string_record_t& name) {
  tm_string_record_t dir;
  STATUS_T st = {};
  tm_get_arg(2, &dir, &st);
  return word(dir) + "/" + word(name);
}

// Opens the state file `path`; false with `*why` (an error number) when it
// cannot be opened.
bool open_state(const std::string& path, char mode, int* why) {
  // The path is used whole or refused, never cut into another file's name.
  *why = ENAMETOOLONG;
  // The memcpy below counts on this limit, since it copies the whole path into a record of fixed
  // size. The error number is set beforehand, so this early return already carries its reason.
  if (path.size() > static_cast<size_t>(tm_string_max_len)) return false;
  tm_string_record_t p = {};
  memcpy(p.char_, path.data(), path.size());
  p.len = static_cast<INTEGER32>(path.size());
  bool ok = false;
  // The state file's name is the user's word: a device named there (a
  // terminal, /dev/null) is written in place. One read is a regular file:
  // a pipe or a device there is refused, never waited on.
  tm_popen_file(&p, mode, mode == 'r', &dk_sst, &ok, true);
  *why = tm_popen_error();
  // Success needs both the flag and a stream, because the callers go on to read or write dk_sst
  // without testing it again.
  return ok && dk_sst != nullptr;
}

// Closes the state file; for one being written, true when the whole file is
// now in place (the file it replaces stays as it was otherwise).
bool close_state() {
  // With no stream open this returns false and does nothing else, so a second call is harmless.
  // Setting the pointer to null is what prevents the same stream from being closed twice.
  const bool done = dk_sst != nullptr && tm_pclose_file(dk_sst);
  dk_sst = nullptr;
  return done;
}

}  // namespace

void dk_save_state_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# SAVe STAte ", n, kw, 2, nb_par_invalid);
  // The header holds a single time, the end time. A run stopped by a break has states belonging to
  // an earlier moment, and they would be saved under the wrong time.
  if (dk_ext.cur_time != dk_ext.end_time)
    return refuse("# SAVe STAte ", n, kw, 2,
                  "# !! Error : the run was stopped before its end : RUN to end it first ? ");
  const std::string path = state_path(kw[2]);
  int why = 0;
  if (!open_state(path, 'w', &why)) {
    tm_count_add(&tm_vext.num_errors);
    tm_interp_echo("# SAVe STAte  ", n, kw, 2);
    tm_interp_show(" !! impossible to open : ");
    return show_value(" !! ", path);
  }
  // The buffer starts as zeros, which leaves bytes 22 and 23 as padding between the magic and the
  // net count at byte 24. The restore command reads from the same offsets, so the two have to be
  // changed together.
  unsigned char header[36] = {};
  memcpy(header, state_tag, 18);
  memcpy(header + 18, state_magic, 4);
  put32(header + 24, fu_sext.max_net_cur);
  put32(header + 28, fu_sext.max_pin_cur);
  put32(header + 32, dk_ext.end_time);
  fwrite(header, 1, sizeof header, dk_sst);
  for (INTEGER32 i = 1; i <= fu_sext.max_net_cur; ++i) {
    const fu_net_record_t* net = fu_ptrto_net_rec(i);
    unsigned char b[2] = {0, 0};
    // A bus has no state of its own but still takes two zero bytes. Net i therefore stays at
    // offset 2 * (i - 1) of the body, which the restore command relies on.
    if (net->net_type != dk_net_bus) {
      b[0] = static_cast<unsigned char>(net->net.old_state.state);
      b[1] = static_cast<unsigned char>(net->net.cur_state.state);
    }
    fwrite(b, 1, 2, dk_sst);
  }
  for (INTEGER32 i = 1; i <= fu_sext.max_pin_cur; ++i) {
    const fu_pin_record_t* pin = fu_ptrto_pin_rec(i);
    // Pins with a non-zero pin_end are written as 0 to hold their place. The restore command
    // passes over the same pins.
    const unsigned char b =
        pin->pin_end != 0 ? 0 : static_cast<unsigned char>(pin->pin_state.sig.state);
    fputc(b, dk_sst);
  }
  // Closes the file with 21 bytes. A design with 10 nets and 30 pins gives 36 + 20 + 30 + 21 = 107
  // bytes in all. The restore command reads the header and the states and does not look at this
  // part.
  const unsigned char trailer[21] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, '\n'};
  fwrite(trailer, 1, sizeof trailer, dk_sst);
  // The results of the single writes are not looked at; the answer from closing decides whether
  // the save is reported as done.
  if (!close_state()) {
    tm_count_add(&tm_vext.num_errors);
    tm_interp_echo("# SAVe STAte  ", n, kw, 2);
    tm_interp_show(" !! impossible to write : ");
    return show_value(" !! ", path);
  }
  tm_interp_echo(" SAVe STAte ", n, kw, 2);
}

void dk_restore_state_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# RESTore STAte ", n, kw, 2, nb_par_invalid);
  const std::string path = state_path(kw[2]);
  int why = 0;
  if (!open_state(path, 'r', &why)) {
    tm_interp_echo("# RESTore STAte  ", n, kw, 2);
    tm_interp_show(" !! impossible to open : ");
    show_value(" !! ", path);
    return tm_interp_show_not_read(" !! ", path.c_str(), static_cast<int>(path.size()), why);
  }
  unsigned char header[36] = {};
  const size_t got = fread(header, 1, sizeof header, dk_sst);
  // Only a real read error is answered here. A file that is merely too short goes on to the check
  // below, where the missing bytes make it an invalid state file.
  if (got < sizeof header && ferror(dk_sst)) {
    close_state();
    tm_interp_echo("# RESTore STAte  ", n, kw, 2);
    tm_interp_show(" !! Impossible to read : ");
    return show_value(" !! ", path);
  }
  dk_save_state_rec_t h = {};
  memcpy(h.title, header, 18);
  memcpy(h.magic, header + 18, 4);
  h.nb_net = get32(header + 24);
  h.nb_pin = get32(header + 28);
  h.time = get32(header + 32);
  // A time that leaves no room for the next run, whose events fall up to the
  // design's longest delay after the present time, is no time of a state.
  const bool time_fits =
      h.time > 0 && int64_t{h.time} + std::max<INTEGER32>(dk_max_delay, 1) <= INT32_MAX;
  // States are matched to nets and pins by number alone, so a file fits only a design with exactly
  // the same counts. The equality also bounds the size of the buffer allocated next, since the
  // counts in the file must equal those in memory.
  if (got < sizeof header || memcmp(h.title, state_tag, 18) != 0 ||
      memcmp(h.magic, state_magic, 4) != 0 || h.nb_net != fu_sext.max_net_cur ||
      h.nb_pin != fu_sext.max_pin_cur || !time_fits) {
    close_state();
    dk_debug(
        " DK_RESTORE_STATE_CMD : title:\"%.18s\" magic:%d %d %d %d nb_net:%d (%d) "
        "nb_pin:%d (%d) time:%d",
        h.title, h.magic[0], h.magic[1], h.magic[2], h.magic[3], h.nb_net, fu_sext.max_net_cur,
        h.nb_pin, fu_sext.max_pin_cur, h.time);
    return refuse("# RESTore STAte ", n, kw, 2, " !! ERROR INVALID file state ");
  }
  // The whole file is read and checked before any of it is put back: a file
  // that ends early or holds a byte that is no state changes nothing.
  const size_t net_bytes = 2 * static_cast<size_t>(h.nb_net);
  std::vector<unsigned char> body(net_bytes + static_cast<size_t>(h.nb_pin));
  const size_t read = fread(body.data(), 1, body.size(), dk_sst);
  // Everything needed is in memory now, so the stream is closed before the checks, and the
  // refusals below have nothing left to clean up.
  close_state();
  // The order of the two tests tells which part is missing: a file ending within the first
  // net_bytes lacks net states, one ending later lacks pin states.
  if (read < net_bytes)
    return refuse("# RESTore STAte ", n, kw, 2, " !! ERROR restore state (net) NOT COMPLETED ? ");
  if (read < body.size())
    return refuse("# RESTore STAte ", n, kw, 2, " !! ERROR restore state (pin) NOT COMPLETED ? ");
  for (INTEGER32 i = 1; i <= h.nb_net; ++i) {
    const unsigned char* b = &body[2 * static_cast<size_t>(i - 1)];
    // Valid states run from 0 to 19, and the bytes are unsigned, so only the upper end needs a
    // test. Bus entries are let through because they are not put back either.
    if (fu_ptrto_net_rec(i)->net_type != dk_net_bus && (b[0] > 19 || b[1] > 19)) {
      dk_debug(" DK_RESTORE_STATE_CMD : net %d : states %d %d", i, b[0], b[1]);
      return refuse("# RESTore STAte ", n, kw, 2, " !! ERROR INVALID file state ");
    }
  }
  for (INTEGER32 i = 1; i <= h.nb_pin; ++i) {
    const unsigned char b = body[net_bytes + static_cast<size_t>(i - 1)];
    // The same condition on pin_end decides below which pins are written, so each byte that will
    // be used is checked and the place holders are ignored.
    if (fu_ptrto_pin_rec(i)->pin_end == 0 && b > 19) {
      dk_debug(" DK_RESTORE_STATE_CMD : pin %d : state %d", i, b);
      return refuse("# RESTore STAte ", n, kw, 2, " !! ERROR INVALID file state ");
    }
  }
  // The events still pending belong to the state being replaced: they go
  // before the saved states are put back.
  dk_ext.cur_inst = nullptr;
  dk_ext.cur_pin = nullptr;
  dk_ext.cur_net = nullptr;
  // This has to come before the loops below: it resets the simulation state of the nets, and run
  // afterwards it would wipe out what was just restored.
  dk_init_net_state();
  dk_ext.time_breaked = false;
  // All three times take the saved time, so the design stands as it does after a finished run.
  // Since cur_time then equals end_time, SAVe STAte is possible again straight away.
  dk_ext.start_time = dk_ext.cur_time = dk_ext.end_time = h.time;
  for (INTEGER32 i = 1; i <= h.nb_net; ++i) {
    fu_net_record_t* net = fu_ptrto_net_rec(i);
    if (net->net_type == dk_net_bus) continue;
    const unsigned char* b = &body[2 * static_cast<size_t>(i - 1)];
    // The narrowing is exact, because the check above has limited these bytes to 19 or less.
    net->net.old_state.state = static_cast<int8_t>(b[0]);
    net->net.cur_state.state = static_cast<int8_t>(b[1]);
  }
  for (INTEGER32 i = 1; i <= h.nb_pin; ++i) {
    fu_pin_record_t* pin = fu_ptrto_pin_rec(i);
    if (pin->pin_end != 0) continue;
    pin->pin_state.sig.state = static_cast<int8_t>(body[net_bytes + static_cast<size_t>(i - 1)]);
  }
  close_state();
  tm_interp_echo(" RESTore STAte ", n, kw, 2);
}

// ---------------------------------------------------------------------------
// STAtus NET, STAtus OBJect, STAtus PROperty: what is selected on the sheet
// of the CONTEXT page, and the flat records it stands for.

namespace {

// The word count and the sheet on the CONTEXT page.
bool context_status_checks(const char* head, INTEGER16 n, tm_string_record_t* kw, INTEGER16 most) {
  if (n < 2 || n > most) {
    refuse(head, n, kw, 2, nb_par_invalid);
    return false;
  }
  if (tm_vext.file_id_context < 1 || tm_vext.file_id_context > 32) {
    refuse(head, n, kw, 2, "# !! No Sheet available in Context Window ?  ");
    return false;
  }
  return true;
}

std::string handle_line(INTEGER16 id, const std::string& type) {
  return "#  OBJect : Handle = " + std::to_string(id) + type;
}

bool live_id(tm_file_index_t fi, INTEGER16 id, INTEGER16 highest) {
  // The range is tested first, so that the deleted flag is asked for only with an id the sheet can
  // have.
  return id >= 1 && id <= highest && !tm_object_deleted(fi, id, status);
}

bool selected_id(tm_file_index_t fi, INTEGER16 id) {
  bool on = false;
  tm_inq_object_selected(fi, id, &on, status);
  return on;
}

// The children of an object, first to last, while their ids are valid.
template <class F>
void each_child(tm_file_index_t fi, INTEGER16 father, INTEGER16 highest, F fn) {
  if (father < 1 || father > highest) return;
  INTEGER16 c = tm_object_at(fi, father, status)->child1;
  // A sheet has at most `highest` objects, so a longer chain must run in a circle; the guard ends
  // it. An object that follows itself is caught separately below, after one visit.
  for (int guard = 0; c >= 1 && c <= highest && guard <= highest; ++guard) {
    // The follower is read before the callback runs, so the walk does not depend on the child
    // staying unchanged.
    const INTEGER16 next = tm_object_at(fi, c, status)->following;
    if (!tm_object_deleted(fi, c, status)) fn(c);
    if (next == c) break;
    c = next;
  }
}

// The live pins of a symbol (children of its pin family).
template <class F>
void each_symbol_pin(tm_file_index_t fi, INTEGER16 sym, INTEGER16 highest, F fn) {
  INTEGER16 body = 0, pinfam = 0, first = 0;
  kv_inq_symbol_child_id(fi, sym, &body, &pinfam, &first, status);
  each_child(fi, pinfam, highest, [&](INTEGER16 c) {
    // The family may have children of other types; the callers are given pins only.
    if (tm_object_at(fi, c, status)->object_type == tm_type_pin) fn(c);
  });
}

// The flat net of a sheet net: its name and record (none when absent).
fu_net_record_t* flat_net_of(INTEGER16 net_id, std::string* name) {
  *name = word(dk_ext.cur_sim_path) + "N_" + std::to_string(net_id);
  tm_string_record_t w = {};
  // Only the word used for the search is cut to the record's length. The full text stays in
  // `name`, so the caller can show it when the net is not found.
  const size_t len = name->size() < tm_string_max_len ? name->size() : tm_string_max_len;
  memcpy(w.char_, name->data(), len);
  w.len = static_cast<INTEGER32>(len);
  fu_net_record_t* net = nullptr;
  if (dk_find_net_path(&w, &net) == 0) return nullptr;
  return net;
}

// The value of property `name` in a property family (or an object whose
// children are properties), "" when absent.
bool property_value(tm_file_index_t fi, INTEGER16 fam, INTEGER16 highest, const char* name,
                    std::string* value) {
  bool found = false;
  each_child(fi, fam, highest, [&](INTEGER16 c) {
    // each_child cannot be stopped from inside, so after the first match the remaining children
    // are simply passed over. With several properties of the same name, the first one counts.
    if (found) return;
    tm_object_gene_rec_t* g = tm_object_at(fi, c, status);
    // The type must be known before the cast below: the record is read as a property only when the
    // object is one.
    if (g->object_type != tm_type_property_2d) return;
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
    const std::string pn(p->name.char_, static_cast<size_t>(p->name.len > 0 ? p->name.len : 0));
    if (pn.size() != strlen(name)) return;
    // Only the property's own letters are turned into capitals, so the caller has to pass `name`
    // in capitals, as in "INST" or "PIN".
    for (size_t i = 0; i < pn.size(); ++i)
      if (tm_upper_case(pn[i]) != name[i]) return;
    tm_string_record_t v;
    kv_value_text(&p->nvalue, &v);
    *value = word(v);
    found = true;
  });
  return found;
}

// The property family of a net, a frame or a symbol body (0 when none).
INTEGER16 property_family(tm_file_index_t fi, INTEGER16 id) {
  INTEGER16 g = 0, pf = 0;
  kv_inq_graphics_property_id(fi, id, &g, &pf, status);
  return pf;
}

// The instance name: INST of the instance's body-property family, else of
// its symbol's body.
std::string instance_name(tm_file_index_t fi, INTEGER16 inst, INTEGER16 highest) {
  INTEGER16 bpf = 0, pinfam = 0;
  kv_inq_inst_child_id(fi, inst, &bpf, &pinfam, status);
  std::string v;
  // The instance's own property comes first, so it takes precedence over the name that the shared
  // symbol carries.
  if (property_value(fi, bpf, highest, "INST", &v)) return v;
  const INTEGER16 sym =
      reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, inst, status))->symbol;
  if (live_id(fi, sym, highest)) {
    INTEGER16 body = 0, spf = 0, first = 0;
    kv_inq_symbol_child_id(fi, sym, &body, &spf, &first, status);
    if (body >= 1 && body <= highest &&
        property_value(fi, property_family(fi, body), highest, "INST", &v))
      return v;
  }
  return "??";
}

// The delays are kept as whole numbers of time steps and are multiplied back for display: with a
// step of 0.5, the counts 2, 4 and 6 stand for 1, 2 and 3. The three values are separated by
// blanks.
std::string delay_text(const fu_array_3int_t& t) {
  std::string out;
  for (int k = 0; k < 3; ++k) {
    tm_string_record_t s;
    tm_shortreal_to_string(static_cast<float>(t[k]) * fu_sext.time_step, &s);
    out += word(s) + " ";
  }
  return out;
}

}  // namespace

// Reports nets through their segments: a net is listed when an end of one of its segments is
// selected, and its flat net is then looked up for the path.
void dk_status_net_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# STAtus NET ";
  if (!context_status_checks(head, n, kw, 3)) return;
  const INTEGER16 level = dk_ext.file_level_cur;
  if (level < 1 || level > dk_max_file_level)
    return refuse(head, n, kw, 2, "# !! Error :  No level sheet VALID for STAtus NET ? ");
  const tm_file_index_t fi = tm_vext.file_id_context;
  // Flat names are built from the current simulation path and the ids on the sheet. If the sheet
  // shown were not the one of the current level, the ids would be joined to the wrong path.
  if (dk_level_file(level) != fi)
    return refuse(head, n, kw, 2, "# !! Error :  No sheet VALID for STAtus NET ? ");
  const INTEGER16 highest = tm_header_id_max(fi, status);
  bool any = false;
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(fi, &fam, &net, status);
  for (; net >= 1 && net <= highest; kv_inq_next_net_id(fi, &net, status)) {
    if (!live_id(fi, net, highest)) continue;
    bool reported = false;
    INTEGER16 graphics = 0, pf = 0;
    kv_inq_graphics_property_id(fi, net, &graphics, &pf, status);
    each_child(fi, graphics, highest, [&](INTEGER16 seg) {
      tm_object_gene_rec_t* g = tm_object_at(fi, seg, status);
      if (g->object_type != tm_type_segment) return;
      auto* s = reinterpret_cast<tm_object_segment_rec_t*>(g);
      std::string line;
      const INTEGER16 ends[2] = {s->vertex1, s->vertex2};
      for (int e = 0; e < 2; ++e) {
        const INTEGER16 v = ends[e];
        // It is the selection of the end vertices that counts, not that of the segment or the net.
        // An end that sits on a pin is marked with "_P" in the line.
        if (v < 1 || v > highest || !selected_id(fi, v)) continue;
        const bool pin = tm_object_at(fi, v, status)->object_type == tm_type_pinpropfam;
        line += std::string(e == 0 ? " VERTEX1" : " VERTEX2") + (pin ? "_P: " : "  : ") +
                std::to_string(v) + " ; ";
      }
      if (line.empty()) return;
      // The net's own line is held back until its first segment has something to show, and is
      // printed once. The same flag then decides whether the flat net is looked up at all.
      if (!reported) tm_interp_show(handle_line(net, " ;  type = NET  ").c_str());
      reported = true;
      tm_interp_show(("# SEGMENT: " + std::to_string(seg) + " ; " + line).c_str());
    });
    if (!reported) continue;
    any = true;
    std::string name;
    const fu_net_record_t* flat = flat_net_of(net, &name);
    // A net that the flat data does not know ends the command at once; the nets behind it are not
    // examined.
    if (flat == nullptr) {
      refuse(head, n, kw, 2, "# !! Error : NET not Found in expand file ? ");
      return show_value("# !! net_name : ", name);
    }
    show_value("# Net_sim_path: ", fu_text(flat->sim_path));
  }
  if (!any) return refuse(head, 2, kw, 2, "# !! Error : No NET selected ? ");
  tm_interp_show(" STAtus NET ");
}

void dk_status_object_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# STAtus OBJect ";
  if (!context_status_checks(head, n, kw, 3)) return;
  const tm_file_index_t fi = tm_vext.file_id_context;
  const INTEGER16 highest = tm_header_id_max(fi, status);
  tm_interp_echo(head, n, kw, 2);
  show_value("# Current_sim_path: ", word(dk_ext.cur_sim_path));
  const std::string tail = n == 3 ? word(kw[2]) + " " : "";
  if (n == 3) {
    const tm_string_record_t& w = kw[2];
    for (int i = 2; i < w.len; ++i) {
      if (w.char_[i] >= '0' && w.char_[i] <= '9') continue;
      quoted_echo("# STAtus OBJect  ", n, kw, 2);
      return tm_interp_show("# !! Error :  3rd  parameter incorrect ? ");
    }
    INTEGER32 id = 0;
    bool error = false;
    tm_string_to_int32(&w, &id, &error);
    // The upper limit is itself an INTEGER16, so an id that passes this test can be narrowed below
    // without loss.
    if (error || id < 1 || id > highest) {
      quoted_echo("# STAtus OBJect  ", n, kw, 2);
      return tm_interp_show("# !! Error :  3rd  parameter incorrect ( object handle Invalid ) ? ");
    }
    tm_object_gene_rec_t* g = tm_object_at(fi, static_cast<INTEGER16>(id), status);
    tm_interp_show(handle_line(static_cast<INTEGER16>(id),
                               std::string(" ;  type = ") + tm_type_name(g->object_type) + " ")
                       .c_str());
    // Climbs from the object to its fathers and shows only those of the listed types; the others
    // are climbed through silently. The guard ends the walk should the father links ever form a
    // circle.
    for (int guard = 0; g->father >= 1 && g->father <= highest && guard <= highest; ++guard) {
      const INTEGER16 f = g->father;
      g = tm_object_at(fi, f, status);
      const INTEGER16 t = g->object_type;
      if (t == tm_type_pin || t == tm_type_symbol || t == tm_type_instance || t == tm_type_frame ||
          t == tm_type_net || t == tm_type_pinpropfam)
        tm_interp_show(handle_line(f, std::string(" ;  type = ") + tm_type_name(t) + " ").c_str());
    }
    return tm_interp_show((" STAtus OBJect " + tail).c_str());
  }
  bool any = false;
  INTEGER16 fam = 0, id = 0;
  // Symbols and their pins are examined in their own right only when smash_done is set. Otherwise
  // a symbol appears only along with a selected instance or instance pin.
  if (dk_ext.smash_done) {
    kv_inq_first_symbol_id(fi, &fam, &id, status);
    for (; id >= 1 && id <= highest; kv_inq_next_symbol_id(fi, &id, status)) {
      if (!live_id(fi, id, highest)) continue;
      if (selected_id(fi, id)) {
        any = true;
        tm_interp_show(handle_line(id, " ;  type = SYMBOL  ").c_str());
      }
      each_symbol_pin(fi, id, highest, [&](INTEGER16 pin) {
        if (!selected_id(fi, pin)) return;
        any = true;
        tm_interp_show(handle_line(pin, " ;  type = PIN (of symbol) ").c_str());
      });
    }
  }
  kv_inq_first_inst_id(fi, &fam, &id, status);
  for (; id >= 1 && id <= highest; kv_inq_next_inst_id(fi, &id, status)) {
    if (!live_id(fi, id, highest)) continue;
    const INTEGER16 sym =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, id, status))->symbol;
    if (sym < 1 || sym > highest) {
      tm_debug(" STATUS_OBJ_CMD  : symbol_id : %d\n", sym);
      tm_set_status(tm_code_object_id_invalid, status);
    }
    const auto instance_lines = [&]() {
      tm_interp_show(handle_line(id, " ;  type = INSTANCE  ").c_str());
      tm_interp_show(handle_line(sym, " ;  type = SYMBOL  ").c_str());
      const auto* s = reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(fi, sym, status));
      show_value("# path = ", word(s->path));
    };
    bool reported = false;
    const std::string iname = instance_name(fi, id, highest);
    // A selected instance prints its lines here and sets `reported`; otherwise they are printed
    // later, in front of its first selected pin. Either way they appear once per instance.
    if (selected_id(fi, id)) {
      any = reported = true;
      instance_lines();
      show_value("# Instance_sim_path : ", word(dk_ext.cur_sim_path) + iname);
    }
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(fi, id, &pin, &ppf, status);
    for (; pin >= 1 && pin <= highest && ppf >= 1 && ppf <= highest;
         kv_inq_inst_next_pin_id(fi, &pin, &ppf, status)) {
      if (!live_id(fi, ppf, highest) || !selected_id(fi, ppf)) continue;
      any = true;
      if (!reported) instance_lines();
      reported = true;
      tm_interp_show(handle_line(ppf, " ;  type = PIN (of instance) ").c_str());
      std::string pname;
      if (!property_value(fi, pin, highest, "PIN", &pname) &&
          !property_value(fi, ppf, highest, "PIN", &pname))
        pname = "??";
      tm_string_record_t in = {}, pn = {};
      in.len = static_cast<INTEGER32>(std::min<size_t>(iname.size(), tm_string_max_len));
      memcpy(in.char_, iname.data(), static_cast<size_t>(in.len));
      pn.len = static_cast<INTEGER32>(std::min<size_t>(pname.size(), tm_string_max_len));
      memcpy(pn.char_, pname.data(), static_cast<size_t>(pn.len));
      fu_pin_record_t* flat = nullptr;
      // The search takes the instance and pin names. When no flat pin answers to them, the pin is
      // still listed and just the two delay lines are left out.
      if (dk_find_pin_rel(&in, &pn, &flat) != 0 && flat != nullptr) {
        tm_interp_show(("#    \"RISE\" = " + delay_text(flat->rise)).c_str());
        tm_interp_show(("#    \"FALL\" = " + delay_text(flat->fall)).c_str());
      }
    }
  }
  kv_inq_first_net_id(fi, &fam, &id, status);
  for (; id >= 1 && id <= highest; kv_inq_next_net_id(fi, &id, status)) {
    // Here the net object itself must be selected, whereas STAtus NET goes by the vertices of its
    // segments.
    if (!live_id(fi, id, highest) || !selected_id(fi, id)) continue;
    std::string name;
    const fu_net_record_t* flat = flat_net_of(id, &name);
    if (flat == nullptr) {
      refuse("# STATUS OBJect ", n, kw, 2, "# !! Error :  No NET Found in expand file ? ");
      return show_value("# Net_name : ", name);
    }
    any = true;
    show_value("# Net_sim_path: ", fu_text(flat->sim_path));
    tm_interp_show(handle_line(id, " ;  type = NET  ").c_str());
  }
  kv_inq_first_frame_id(fi, &fam, &id, status);
  for (; id >= 1 && id <= highest; kv_inq_next_frame_id(fi, &id, status)) {
    if (!live_id(fi, id, highest) || !selected_id(fi, id)) continue;
    any = true;
    tm_interp_show(handle_line(id, " ;  type = FRAME  ").c_str());
  }
  if (!any) return refuse(head, n, kw, 2, "# !! Error : No Valid Object selected ? ");
  tm_interp_show((" STAtus OBJect " + tail).c_str());
}

void dk_status_prop_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# STAtus PROperty ";
  if (!context_status_checks(head, n, kw, 2)) return;
  const tm_file_index_t fi = tm_vext.file_id_context;
  const INTEGER16 highest = tm_header_id_max(fi, status);
  bool any = false;
  // The selected properties among the children of `fam`, each after the
  // owner's header lines (printed once, by `header`).
  const auto props = [&](INTEGER16 fam, const std::string& head_text, const char* owner,
                         const char* sep, const auto& header) {
    each_child(fi, fam, highest, [&](INTEGER16 c) {
      tm_object_gene_rec_t* g = tm_object_at(fi, c, status);
      if (g->object_type != tm_type_property_2d || !selected_id(fi, c)) return;
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
      // The owner's heading is asked for only once a selected property has turned up, so owners
      // without one leave no trace in the output. The callbacks see to it that the heading is not
      // repeated.
      header();
      any = true;
      tm_string_record_t v;
      kv_value_text(&p->nvalue, &v);
      const std::string name(p->name.char_, static_cast<size_t>(p->name.len > 0 ? p->name.len : 0));
      tm_interp_show((head_text + owner + (p->fixed ? "  Fixed " : "NOFixed ") +
                      (p->visible ? "  Visible " : "NOVisible ") + "\"" + name + sep + word(v) +
                      "\" ")
                         .c_str());
    });
  };
  INTEGER16 fam = 0, id = 0;
  kv_inq_first_inst_id(fi, &fam, &id, status);
  for (; id >= 1 && id <= highest; kv_inq_next_inst_id(fi, &id, status)) {
    if (!live_id(fi, id, highest)) continue;
    const INTEGER16 sym =
        reinterpret_cast<tm_object_instance_rec_t*>(tm_object_at(fi, id, status))->symbol;
    if (sym < 1 || sym > highest) {
      tm_debug(" STATUS_PROP_CMD  : symbol_id : %d\n", sym);
      tm_set_status(tm_code_object_id_invalid, status);
    }
    std::string path;
    if (!tm_object_deleted(fi, sym, status))
      path = word(reinterpret_cast<tm_object_symbol_rec_t*>(tm_object_at(fi, sym, status))->path);
    bool inst_head = false, sym_head = false;
    const auto inst_header = [&]() {
      if (inst_head) return;
      inst_head = true;
      tm_interp_show(("# I_" + std::to_string(id) + " INSTANCE : \"" + path + "\" ").c_str());
    };
    const auto sym_header = [&](const char* text) {
      // Returns a callback that keeps its own copy of the text pointer and shares the flags. The
      // symbol's body and all its pins use the same sym_head, so the symbol's line appears once,
      // and always after the instance's line.
      return [&, text]() {
        inst_header();
        if (sym_head) return;
        sym_head = true;
        tm_interp_show(("# S_" + std::to_string(sym) + text).c_str());
      };
    };
    const std::string s_head = "# S_" + std::to_string(sym);
    if (!tm_object_deleted(fi, sym, status)) {
      INTEGER16 body = 0, spf = 0, first = 0;
      kv_inq_symbol_child_id(fi, sym, &body, &spf, &first, status);
      if (body >= 1 && body <= highest)
        props(property_family(fi, body), s_head, " S_BODY ", "\"  \"", sym_header(" SYMBOL  : "));
      each_symbol_pin(fi, sym, highest, [&](INTEGER16 pin) {
        props(pin, "# P_" + std::to_string(pin), " PIN ", "\"    \"", sym_header(" SYMBOL : "));
      });
    }
    INTEGER16 bpf = 0, pinfam = 0;
    kv_inq_inst_child_id(fi, id, &bpf, &pinfam, status);
    props(bpf, "# I_" + std::to_string(id), " I_BODY ", "\"  \"", inst_header);
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(fi, id, &pin, &ppf, status);
    for (; pin >= 1 && pin <= highest && ppf >= 1 && ppf <= highest;
         kv_inq_inst_next_pin_id(fi, &pin, &ppf, status))
      if (live_id(fi, ppf, highest))
        props(ppf, "# P_" + std::to_string(ppf), " PIN ", "\"  \"", inst_header);
  }
  // One walk serves nets and frames: the pair of inquiry functions is passed in, along with the
  // letter and the word to print. `done` is created anew for each owner, so each one gets a
  // heading of its own.
  const auto owners = [&](auto first, auto next, const char* letter, const char* kind) {
    INTEGER16 f = 0, o = 0;
    first(fi, &f, &o, status);
    for (; o >= 1 && o <= highest; next(fi, &o, status)) {
      if (!live_id(fi, o, highest)) continue;
      const std::string h = std::string("# ") + letter + std::to_string(o);
      bool done = false;
      props(property_family(fi, o), h, (std::string(" ") + kind + " ").c_str(), "\"  \"", [&]() {
        if (!done) tm_interp_show((h + " " + kind + " : ").c_str());
        done = true;
      });
    }
  };
  owners(kv_inq_first_net_id, kv_inq_next_net_id, "N_", "NET");
  owners(kv_inq_first_frame_id, kv_inq_next_frame_id, "F_", "FRAME");
  tm_interp_show("# Status of Fixed properties ONLY if selected after SMASH ");
  if (!any) return refuse(head, n, kw, 2, "# !! Warning : Nothing Valid Selected  ? ");
  tm_interp_show(" STAtus PROperty ");
}
