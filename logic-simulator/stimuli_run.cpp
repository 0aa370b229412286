// The logic simulator's commands that both front-ends share: the stimuli
// (FORCE, CLOck PERiod), the break point, RUN, LIST OBJ, and the drawing
// switches (DISplay, TRANScript), HARDcopy, PLOt SHEet, SEArch and STAtus
// KEY.
#include <cstdint>
#include <string>

#include "dk_engine.h"
#include "lusp_cmd.h"

using namespace dkc;

// Carries out simulator commands whose words have already been split into an array, with the
// command's own words counted in the total and placed first. The handlers check their words before
// changing anything, and a refusal echoes the command behind a # mark with the reason. The stimuli
// handlers append records to lists in dk_ext, and RUN sets the time window there and hands over to
// dk_exec_all_event. Order matters: a repeating force needs an earlier clock period, and RUN
// without a time needs an earlier run that was broken off. The remaining handlers set display,
// transcript and search state or show information.
void dk_force_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n < 5 || n > 7) return tm_interp_refuse_count("FORCE", 1, n, kw);
  const char a = kw[1].len > 0 ? kw[1].char_[0] : ' ';
  if (a != 'a' && a != 'A' && a != 'c' && a != 'C')
    return refuse("# FORCE ", n, kw, 1,
                  "# !! Error : 2nd parameter invalid ( should be : \"Abs\" or \"Current\" ) ");
  const bool current = a == 'c' || a == 'C';
  if (kw[2].len < 1 || (kw[2].char_[0] != '/' && !is_letter(kw[2].char_[0])))
    return refuse("# FORCE ", n, kw, 1,
                  "# !! Error : 3rd parameter invalid ( should begin with letter or \"/\" ) ");
  char state = 0;
  if (!state_word(kw[3], &state))
    return refuse("# FORCE ", n, kw, 1, "# !! Error : state invalid ( 3rd parameter ) ");
  INTEGER32 time = 0;
  if (!read_time(kw[4], &time)) {
    quoted_echo("# FORCE ", n, kw, 1);
    return tm_interp_show("# !! Error : Invalid time  ( 5th parameter ) ");
  }
  INTEGER32 stop = 0;
  // A stop time exists only in the seven-word form; otherwise it stays 0. Under Current it is
  // counted from now, so at time 100 a stop of 50 is stored as 150.
  if (n == 7) {
    if (!read_time(kw[6], &stop)) {
      quoted_echo("# FORCE ", n, kw, 1);
      return tm_interp_show("# !! Error : Invalid stop_time  ( 7th parameter ) ");
    }
    if (current) stop += dk_ext.cur_time;
  }
  bool repeat = false;
  if (n >= 6) {
    const char o = kw[5].len > 0 ? kw[5].char_[0] : ' ';
    if (o != 'o' && o != 'O' && o != 'r' && o != 'R') {
      quoted_echo("# FORCE ", n, kw, 1);
      return tm_interp_show(
          "# !! Error : 6th parameter Invalid ( should be : \"Once\" or \"Repeat\" ) ");
    }
    repeat = o == 'r' || o == 'R';
  }
  // A Repeat force keeps its time as an offset inside the clock period, whether the command said
  // Abs or Current. Only a Once force is moved: at time 100, Current with 20 is stored as 120.
  if (!repeat && current) time += dk_ext.cur_time;
  fu_net_record_t* net = nullptr;
  const INTEGER16 kind = dk_find_net(&kw[2], &net);
  if (kind == 0 || net == nullptr)
    return refuse("# FORCE ", n, kw, 1, "# !! Error : NET not found ");
  // A repeating force hangs from the newest clock block, so one must exist. The test comes before
  // the record is allocated, so a refusal leaves nothing behind.
  if (repeat && dk_ext.last_clock_force_blk == nullptr)
    return refuse("# FORCE ", n, kw, 1, "# !! Error : No Clock Period already defined ? ");
  auto* f = new dk_force_rec_t{};
  f->name = kw[2];
  f->net = net;
  f->net_type = kind;
  f->state = state;
  f->time = time;
  f->stop_time = stop;
  // Pointing at the head and tail pointers lets one append serve both the plain list and the clock
  // block's own list. The head is written only when the list was empty, the tail on each append.
  dk_force_rec_t** start = repeat ? &dk_ext.last_clock_force_blk->start_force : &dk_ext.start_force;
  dk_force_rec_t** last = repeat ? &dk_ext.last_clock_force_blk->last_force : &dk_ext.last_force;
  f->previous = *last;
  if (*last != nullptr)
    (*last)->next = f;
  else
    *start = f;
  *last = f;
  tm_interp_echo(" FORCE ", n, kw, 1);
}

// The command is two words, so the count is 3 and the period sits in kw[2]. The new block starts
// without forces; Repeat forces given later attach to it until another CLOck PERiod takes its
// place as the last block.
void dk_clock_period_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return tm_interp_refuse_count("CLOck PERiod", 2, n, kw);
  INTEGER32 period = 0;
  if (!read_time(kw[2], &period))
    return refuse("# CLOck PERiod ", n, kw, 2, "# !! Error : Invalid period_time ");
  auto* b = new dk_forceblk_rec_t{};
  b->clock_period = period;
  b->start_time = dk_ext.cur_time;
  b->previous = dk_ext.last_clock_force_blk;
  if (dk_ext.last_clock_force_blk != nullptr)
    dk_ext.last_clock_force_blk->next = b;
  else
    dk_ext.start_clock_force_blk = b;
  dk_ext.last_clock_force_blk = b;
  tm_string_record_t t;
  dk_time_to_string(period, &t);
  tm_interp_show((" CLOck PERiod " + word(t)).c_str());
}

void dk_break_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return tm_interp_refuse_count("BREAK", 1, n, kw);
  // The length is tested first so that an empty word is refused without its first character being
  // read. Here the refusal is followed by the offending word in quotes.
  if (kw[1].len < 1 || (kw[1].char_[0] != '/' && !is_letter(kw[1].char_[0]))) {
    refuse("# BREAK ", n, kw, 1,
           "# !! Error : 2nd parameter invalid ( should begin with letter or \"/\") ");
    return tm_interp_show_quoted("# parameter : ", kw[1].char_, kw[1].len);
  }
  if (kw[2].len < 1 || kw[2].len > 2)
    return refuse("# BREAK ", n, kw, 1, "# !! Error : state invalid : char number <> 1,2 ");
  char state = 0;
  if (!state_word(kw[2], &state))
    return refuse("# BREAK ", n, kw, 1, "# !! Error : state invalid ( 3rd parameter ) ");
  fu_net_record_t* net = nullptr;
  const INTEGER16 kind = dk_find_net(&kw[1], &net);
  if (kind == 0 || net == nullptr)
    return refuse("# BREAK ", n, kw, 1, "# !! Error : NET not found ");
  // dk_ext.break_signal points at the newest break, and older ones are reached through previous.
  // The net's own pointer is overwritten, so after two BREAK commands on one net it names the
  // second while both stay in the list.
  auto* b = keep_record<fu_break_signal_rec_t>();
  b->net = net;
  b->break_name = kw[1];
  b->state = state;
  b->cur_sim_path = dk_ext.cur_sim_path;
  b->net_type = kind;
  b->previous = dk_ext.break_signal;
  if (dk_ext.break_signal != nullptr) dk_ext.break_signal->next = b;
  dk_ext.break_signal = b;
  net->net.break_signal = b;
  tm_interp_echo(" BREAK ", n, kw, 1);
}

// One word resumes a broken run, two words give a duration from the current time, and a third word
// chooses Abs or Current. At time 100, RUN 50 ends at 150, while RUN 50 Abs asks for an end at 50
// and is turned down as not later than the start.
void dk_run_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n > 3) return tm_interp_refuse_count("RUN", 1, n, kw);
  INTEGER32 start = dk_ext.cur_time;
  INTEGER32 end = 0;
  if (n == 1) {
    // Only a run that was broken off leaves a target worth resuming: end_time still holds the end
    // that was asked for then.
    if (!dk_ext.time_breaked)
      return refuse("# RUN ", n, kw, 1, "# !! Error : You should define the RUN TIME parameter ? ");
    end = dk_ext.end_time;
  } else {
    bool absolute = false;
    if (n == 3) {
      const char a = kw[2].len > 0 ? kw[2].char_[0] : ' ';
      if (a != 'a' && a != 'A' && a != 'c' && a != 'C')
        return refuse("# RUN ", n, kw, 1,
                      "# !! Error :  time for force should be Abs or Current ? ");
      absolute = a == 'a' || a == 'A';
    }
    bool error = false;
    INTEGER32 t = 0;
    dk_string_to_time(&kw[1], &t, &error);
    if (error) {
      quoted_echo("# RUN ", n, kw, 1);
      return tm_interp_show("# !! Error :  Invalid time  ? ");
    }
    // Times are 32-bit counts: an end past the last one wraps round, as on
    // the 32-bit hosts the program was made for, and is then not later than
    // the start.
    end = absolute
              ? t
              : static_cast<INTEGER32>(static_cast<uint32_t>(start) + static_cast<uint32_t>(t));
    // Equality counts too, so a duration of 0 stops here. For a wrapped sum, a start of 2147483000
    // plus 1000 gives -2147483296. The return comes before dk_ext is touched, so a broken run can
    // still be resumed afterwards.
    if (end <= start) {
      quoted_echo("# RUN ", n, kw, 1);
      tm_interp_show("# !! Warning :  end_time <= start_time , so NO action  ? ");
      tm_string_record_t s, e;
      dk_time_to_string(start, &s);
      dk_time_to_string(end, &e);
      tm_interp_show(("# start_time : " + word(s)).c_str());
      tm_interp_show(("# end_time : " + word(e)).c_str());
      return;
    }
  }
  // Tested before the window is written, so a design that cannot run leaves the times and the
  // broken-off flag as they were.
  if (!dk_design_runnable()) {
    tm_interp_echo("# RUN ", n, kw, 1);
    dk_check_runnable();
    return;
  }
  // Cleared before the engine starts, so that the flag, if found set afterwards, belongs to this
  // run and not to the one before.
  dk_ext.time_breaked = false;
  dk_ext.start_time = start;
  dk_ext.cur_time = start;
  dk_ext.end_time = end;
  tm_string_record_t s, e;
  dk_time_to_string(start, &s);
  dk_time_to_string(end, &e);
  tm_interp_show(("#  RUN -> time_start: " + word(s) + " ->time_end: " + word(e)).c_str());
  // Filled in by the engine; it only selects between the warning and the plain echo, and the
  // result page is refreshed in both cases.
  bool none = false;
  dk_exec_all_event(&none);
  if (none) {
    tm_interp_echo("# RUN ", n, kw, 1);
    tm_interp_show("# !! Warning : No new FORCE stimuli have been applied to circuit ? ");
  } else {
    tm_interp_echo(" RUN ", n, kw, 1);
  }
  // The Result page shows what the run recorded.
  update_result_page();
}

// Matches on the first three letters in either case, so "obj" and "OBJects" both pass. The length
// test must come before the letters are read.
bool dk_list_obj_test(INTEGER16 n, const tm_string_record_t* kw) {
  return n == 2 && kw[1].len >= 3 && tm_upper_case(kw[1].char_[0]) == 'O' &&
         tm_upper_case(kw[1].char_[1]) == 'B' && tm_upper_case(kw[1].char_[2]) == 'J';
}

// Takes its target from the context file number and not from the words. A number outside 1 to 32
// means there is nothing to list, and the command ends without a message.
void dk_list_obj_cmd(INTEGER16*, tm_string_record_t*) {
  if (tm_vext.file_id_context < 1 || tm_vext.file_id_context > 32) return;
  STATUS_T st = {};
  tm_object_list(static_cast<tm_file_index_t>(tm_vext.file_id_context), &st);
}

void dk_display_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2) return refuse("# DISplay ", n, kw, 1, nb_par_invalid);
  const char a = first_upper(kw[1]);
  // The second letter separates ON from OFF, so a lone "O" becomes a blank here and ends in the
  // refusal below.
  const char b = kw[1].len > 1 ? tm_upper_case(kw[1].char_[1]) : ' ';
  if (a == 'O' && b == 'N') {
    tm_interp_show(" DISplay ON ");
    // Set before the two page updates so that they already run with the display on.
    tm_vext.display_on = true;
    update_result_page();
    return update_context_page();
  }
  if (a == 'O' && b == 'F') {
    tm_interp_show(" DISplay OFF ");
    // What was drawn up to here stays on the pages.
    tm_interp_draw_owed();
    tm_vext.display_on = false;
    return;
  }
  refuse("# DISplay ", n, kw, 1, "# !! Error :  2nd parameter incorrect ? ");
}

// Only the second letter is examined here; the leading O is checked by dk_transcript_test, which
// has to be asked first if other words are to be kept out.
void dk_transcript_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2) return refuse("# TRANScript ", n, kw, 1, nb_par_invalid);
  const char b = kw[1].len > 1 ? tm_upper_case(kw[1].char_[1]) : ' ';
  if (b == 'N') {
    tm_interp_show(" TRANScript  ON ");
    tm_vext.transcript_state = true;
    update_result_page();
    return update_context_page();
  }
  if (b == 'F') {
    tm_interp_show(" TRANScript  OFF ");
    tm_vext.transcript_state = false;
    return;
  }
  refuse("# TRANScript ", n, kw, 1, "# !! Error :  2nd parameter incorrect ? ");
}

bool dk_transcript_test(INTEGER16 n, const tm_string_record_t* kw) {
  return n >= 2 && first_upper(kw[1]) == 'O';
}

void dk_hardcopy_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n > 2) return refuse("# HARDcopy ", n, kw, 1, nb_par_invalid);
  tm_interp_echo(" HARDcopy ", n, kw, 1);
}

void dk_plot_sheet_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2) return refuse("# PLOt ", n, kw, 1, nb_par_invalid);
  tm_interp_show("# PLOt : please use \"kolv\" to plot the sheet . ");
  tm_interp_echo(" PLOt ", n, kw, 1);
}

void dk_search_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2) return refuse("# SEArch ", n, kw, 1, nb_par_invalid);
  // A lone slash clears the search path and marks the search as not done. Other words are stored
  // as given, without checking that such a path exists.
  if (kw[1].len == 1 && kw[1].char_[0] == '/') {
    dk_ext.search_done = false;
    dk_ext.search_path = {};
  } else {
    dk_ext.search_done = true;
    dk_ext.search_path = kw[1];
  }
  tm_interp_show((" SEArch " + word(kw[1]) + " ").c_str());
}

// STAtus KEY: the echo, then all button and function-key bindings (two
// words) or the binding of the key named (three words).
void dk_status_key_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 3) return refuse("# STAtus KEY ", n, kw, 2, nb_par_invalid);
  if (n == 2) {
    tm_interp_show(" STAtus KEY ");
    tm_status_key_all();
    return;
  }
  tm_string_record_t bound = {};
  bool ok = false;
  // The lookup comes before the echo, so an unknown key name shows only the refusal.
  tm_get_key_action(&kw[2], &bound, &ok);
  if (!ok) return refuse("# STAtus KEY ", n, kw, 2, "# !! Error :  Invalid  KEY name ");
  tm_interp_echo(" STAtus KEY ", n, kw, 2);
  tm_interp_show(("# KEY : " + word(kw[2]) + " " + word(bound) + " ").c_str());
}
