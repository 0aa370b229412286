// The logic simulator's result signals (DEFine BUS, LISt, TRACe, STAtus
// BUS), the commands that steer the result pages, the LIST columns with
// their result cursors, and the list file of WRIte LISt.
#include <cstring>
#include <functional>
#include <string>

#include "dk_engine.h"
#include "tm_geometry.h"
#include "lusp_cmd.h"

using namespace dkc;

// The list file while it is being written. dk_write_list_cmd opens it, dk_list_wfile_signame and
// dk_list_wfile_sigresult write to it without testing it, and the command sets it back to null
// after closing. Those two functions must therefore run between the open and the close.
FILE* dk_wli = nullptr;

// These hooks let the commands ask for a redraw without knowing the display. They start as null,
// and the calls here test for that first, so the commands also run when no hook is installed.
void (*dk_result_page_hook)() = nullptr;
void (*dk_context_page_hook)() = nullptr;
void (*dk_context_picture_all_hook)(uint8_t slot) = nullptr;

namespace dkc {

// A state word: a value character, then optionally a drive character.
bool state_word(const tm_string_record_t& w, char* state) {
  if (w.len < 1 || w.len > 2) return false;
  INTEGER16 value = 0;
  switch (w.char_[0]) {
    case 'i':
    case 'I':
      value = dk_val_i;
      break;
    case '0':
      value = dk_val_0;
      break;
    case 'x':
    case 'X':
      value = dk_val_x;
      break;
    case '1':
      value = dk_val_1;
      break;
    default:
      return false;
  }
  // A word with a value character alone gets this drive.
  INTEGER16 drive = dk_drv_s;
  if (w.len == 2) {
    switch (w.char_[1]) {
      case 's':
      case 'S':
        drive = dk_drv_s;
        break;
      case 'w':
      case 'W':
        drive = dk_drv_w;
        break;
      case 'r':
      case 'R':
        drive = dk_drv_r;
        break;
      case 'z':
      case 'Z':
        drive = dk_drv_z;
        break;
      case 'u':
      case 'U':
        drive = dk_drv_u;
        break;
      default:
        return false;
    }
  }
  dk_valdrive_to_state(value, drive, state);
  return true;
}

void update_result_page() {
  if (dk_result_page_hook != nullptr) dk_result_page_hook();
}

void update_context_page() {
  if (dk_context_page_hook != nullptr) dk_context_page_hook();
}

std::string fu_text(INTEGER32 string_index) {
  tm_string_record_t s;
  fui_copy_string_fu_tm(string_index, &s);
  return word(s);
}

// Writes the snapped cursor position to *p, then tests it against the page of the context sheet.
// The refusal has been shown by the time false is returned, so a caller has nothing more to
// report. *p is set even then.
bool cursor_point(const char* head, INTEGER16 n, tm_string_record_t* kw, tm_pointreal_t* p) {
  tm_round_snap(tm_vext.obj_pos, p);
  bool inside = false;
  tm_check_point_inpage(tm_vext.file_id_context, *p, &inside);
  if (!inside) refuse(head, n, kw, 1, "# !! Error :  cursor  outside of page ? ");
  return inside;
}

// Goes from a point to a simulated net: the sheet's vertex or pin gives a net id, the id gives a
// path name, and the name is looked up with dk_find_net_path. A false return has already shown its
// refusal, so callers simply return.
bool pick_net_at(tm_pointreal_t p, const char* head, INTEGER16 n, tm_string_record_t* kw,
                 const char* what, bool quote_name, picked_net* out) {
  const INTEGER16 level = dk_ext.file_level_cur;
  if (level < 1 || level > dk_max_file_level) {
    refuse(head, n, kw, 1,
           (std::string("# !! Error :  No level sheet VALID for ") + what + " ? ").c_str());
    return false;
  }
  const tm_file_index_t fi = tm_vext.file_id_context;
  // The name built below joins the current simulation path to the net id found on the sheet. The
  // two belong together only if the context window shows the sheet of the current level, so
  // another sheet, such as the auxiliary one, is refused.
  if (dk_level_file(level) != fi) {
    refuse(head, n, kw, 1,
           (std::string("# !! Error :  No sheet VALID for ") + what + " ? ").c_str());
    return false;
  }
  STATUS_T st = {};
  bool found = false;
  out->net_id = out->at_id = 0;
  dk_find_verpin_at_pt1(fi, p.x, p.y, &out->net_id, &out->at_id, &found, &st);
  if (!found || st.all != 0) {
    refuse(head, n, kw, 1, "# !! Error :  No Vertex Found at point ? ");
    return false;
  }
  const INTEGER16 highest = tm_header_id_max(fi, status);
  if (out->net_id < 1 || out->net_id > highest) {
    tm_debug(" DK_PICK_NET : net_id :%d\n", out->net_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  tm_object_gene_rec_t* g = tm_object_at(fi, out->net_id, status);
  if (g->object_type != tm_type_net) {
    tm_debug(" DK_PICK_NET  : object_type : %15s\n", tm_type_name(g->object_type));
    tm_set_status(tm_code_object_type_invalid, status);
  }
  // The flat name is the current path followed directly by N_ and the id, so net id 12 adds "N_12"
  // to the path.
  out->name = word(dk_ext.cur_sim_path) + "N_" + std::to_string(out->net_id);
  tm_string_record_t name = {};
  // The copy for the lookup is cut to the capacity of the record, so memcpy cannot run past char_.
  // out->name keeps the whole text for messages.
  const size_t len = out->name.size() < tm_string_max_len ? out->name.size() : tm_string_max_len;
  memcpy(name.char_, out->name.data(), len);
  name.len = static_cast<INTEGER32>(len);
  out->net = nullptr;
  if (dk_find_net_path(&name, &out->net) == 0 || out->net == nullptr) {
    refuse(head, n, kw, 1, "# !! Error :  No NET Found in expand file ? ");
    if (quote_name) show_value("# Net_name : ", out->name);
    return false;
  }
  return true;
}

}  // namespace dkc

// Levels count from 1 and the array from 0, so level 3 reads arrayof_file[2]. A level out of range
// gives 0, which the tests for file indexes 1 to 32 in this code reject.
tm_file_index_t dk_level_file(INTEGER16 level) {
  if (level < 1 || level > dk_max_file_level) return 0;
  return static_cast<tm_file_index_t>(dk_ext.arrayof_file[level - 1].file_index);
}

// Looks for a vertex at exactly (x, y), and if none answers, for an instance pin there. The first
// one that carries a usable net wins, so a vertex is preferred to a pin at the same point.
// *vertex_id then holds the vertex id or the pin's ppf id.
void dk_find_verpin_at_pt1(tm_file_index_t fi, INTEGER32 x, INTEGER32 y, INTEGER16* net_id,
                           INTEGER16* vertex_id, bool* found, STATUS_T* st) {
  *net_id = 0;
  *vertex_id = 0;
  *found = false;
  st->all = tm_operation_ok;
  if (fi < 1 || fi > 32) {
    tm_debug(" DK_FIND_VERPIN_AT_PT1  : file_index : %d\n", fi);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  const INTEGER16 highest = tm_header_id_max(fi, st);
  // The range test stands first so that tm_object_deleted is asked about ids within the file's
  // header range alone.
  const auto live = [&](INTEGER16 id) {
    return id >= 1 && id <= highest && !tm_object_deleted(fi, id, st);
  };
  // The answer, when the net is a valid object id.
  const auto answer = [&](INTEGER16 net, INTEGER16 at) {
    // A vertex or pin without a valid net is no answer. Returning false lets the caller's loop go
    // on to another object at the same point.
    if (net < 1 || net > highest) return false;
    if (tm_object_deleted(fi, net, st)) {
      tm_debug(" DK_FIND_VERPIN_AT_PT1 : net_id deleted: %12d\n", net);
      tm_set_status(tm_code_object_id_invalid, st);
    }
    *net_id = net;
    *vertex_id = at;
    *found = true;
    return true;
  };
  INTEGER16 fam = 0, v = 0;
  kv_inq_first_vertex_id(fi, &fam, &v, st);
  // The walk ends when the next id leaves the range 1 to highest, so an id of 0 stops it, and a
  // file without vertices skips the loop.
  for (; v >= 1 && v <= highest; kv_inq_next_vertex_id(fi, &v, st)) {
    if (!live(v)) continue;
    auto* rec = reinterpret_cast<tm_object_vertex_rec_t*>(tm_object_at(fi, v, st));
    // Coordinates are compared for equality with no tolerance, so the point must be snapped
    // beforehand, as cursor_point does.
    if (rec->gene.origin.x == x && rec->gene.origin.y == y && answer(rec->net, v)) return;
  }
  INTEGER16 inst = 0;
  kv_inq_first_inst_id(fi, &fam, &inst, st);
  for (; inst >= 1 && inst <= highest; kv_inq_next_inst_id(fi, &inst, st)) {
    if (!live(inst)) continue;
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(fi, inst, &pin, &ppf, st);
    for (; pin >= 1 && pin <= highest && ppf >= 1 && ppf <= highest;
         kv_inq_inst_next_pin_id(fi, &pin, &ppf, st)) {
      if (!live(ppf)) continue;
      tm_pointreal_t at = {0, 0};
      // The absolute position is worked out for the pin before the comparison, because x and y are
      // sheet coordinates.
      tm_pin_abs_origin(fi, ppf, &at, st);
      if (at.x != x || at.y != y) continue;
      auto* fam_rec = reinterpret_cast<tm_object_pinpropfam_rec_t*>(tm_object_at(fi, ppf, st));
      if (answer(fam_rec->net, ppf)) return;
    }
  }
  // Finding nothing is a normal result. *found is still false, and the status is reset so that
  // whatever the walks left in it is not taken for an error by pick_net_at, which tests both.
  st->all = tm_operation_ok;
}

// Hangs a new label record on the net, with the vertex or pin id where it stands and its text. The
// net has one label pointer, so a new label takes the place of an earlier one.
void dk_probe_label(tm_file_index_t fi, INTEGER16 net_id, INTEGER16 at_id,
                    const tm_string_record_t& name) {
  tm_object_net_rec_t* net = nullptr;
  tm_net_info_ptr(fi, net_id, &net, status);
  auto* label = keep_record<tm_display_probe_rec_t>();
  label->vertex = at_id;
  label->name = name;
  net->ptrto_probe = label;
}

// An id out of range or an object of another type is passed over in silence. The type test must
// come before the cast, since ptrto_probe belongs to the net record.
void dk_probe_unlabel(tm_file_index_t fi, INTEGER16 net_id) {
  if (fi < 1 || fi > 32) return;
  const INTEGER16 highest = tm_header_id_max(fi, status);
  if (net_id < 1 || net_id > highest) return;
  tm_object_gene_rec_t* g = tm_object_at(fi, net_id, status);
  if (g->object_type != tm_type_net) return;
  reinterpret_cast<tm_object_net_rec_t*>(g)->ptrto_probe = nullptr;
}

namespace {

// Clears the record and copies at most tm_string_max_len characters, dropping the rest without
// notice. Where a cut text would do harm the caller has to check the length first, as
// dk_write_list_cmd does for its path.
void set_text(tm_string_record_t* out, const std::string& text) {
  *out = {};
  const size_t n = text.size() < tm_string_max_len ? text.size() : tm_string_max_len;
  memcpy(out->char_, text.data(), n);
  out->len = static_cast<INTEGER32>(n);
}

// The net a signal records: a bus net stands for the top net of its first
// bit, a sub-net for the top net of its tree (the run loop records there).
fu_net_record_t* recorded_net(fu_net_record_t* net) {
  if (net->net_type == dk_net_bus) {
    const INTEGER32 bit = net->bus.netind_start;
    // Net indexes run from 1 to max_net_cur. A bus net whose first bit lies outside that range
    // yields null, which the callers report as a net that was not found.
    if (bit < 1 || bit > fu_sext.max_net_cur) return nullptr;
    net = fu_ptrto_net_rec(bit);
  }
  return dk_top_net(net);
}

// A net signal with its history start: the net's newest record, or a
// first record (time 0, state 0) when nothing records the net yet.
fu_signal_rec_t* net_signal(fu_net_record_t* net, const std::string& name, INTEGER16 radix,
                            bool with_path) {
  auto* s = keep_record<fu_signal_rec_t>();
  set_text(&s->name, name);
  if (with_path) s->cur_sim_path = dk_ext.cur_sim_path;
  s->sig_bus = false;
  s->base_number = radix;
  s->net = net;
  // A net nothing recorded yet gets its history here: one record at time 0
  // with state 0 (iU), whatever the present time; the run loop appends the
  // changes from now on.
  if (dk_history(net) == nullptr) net->net.list_state = new fu_list_state_rec_t{};
  // The history is asked for again because the line above may just have created it. list_state
  // keeps the start while list_state_cur is the cursor that is moved to the time of a result row.
  s->list_state = s->list_state_cur = dk_history(net);
  return s;
}

// A bus signal gets no history of its own. The cursor and time searches below descend into the
// members of the bus, whose net signals hold the records.
fu_signal_rec_t* bus_signal(fu_bus_rec_t* bus, const std::string& name, INTEGER16 radix,
                            bool with_path) {
  auto* s = keep_record<fu_signal_rec_t>();
  set_text(&s->name, name);
  if (with_path) s->cur_sim_path = dk_ext.cur_sim_path;
  s->sig_bus = true;
  s->base_number = radix;
  s->bus = bus;
  return s;
}

// *tail is the last entry of the chain and is moved to the new one. dk_ext.list_signal and
// dk_ext.trace_signal are such tails, so code that wants list order has to start from first_of.
void append_to_chain(fu_signal_rec_t* s, fu_signal_rec_t** tail) {
  s->previous = *tail;
  s->next = nullptr;
  if (*tail != nullptr) (*tail)->next = s;
  *tail = s;
}

// True when `bus` is `target` or holds it, directly or through member buses.
bool bus_holds(const fu_bus_rec_t* bus, const fu_bus_rec_t* target, int depth = 0) {
  if (bus == target) return true;
  // The depth limit ends the recursion should the member buses ever form a ring.
  if (bus == nullptr || depth > 1000) return false;
  for (const fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next)
    if (m->sig_bus && bus_holds(m->bus, target, depth + 1)) return true;
  return false;
}

// Goes back along the previous links to the first entry in list order. An empty chain gives null,
// which ends the callers' loops at once.
fu_signal_rec_t* first_of(fu_signal_rec_t* tail) {
  fu_signal_rec_t* s = tail;
  while (s != nullptr && s->previous != nullptr) s = s->previous;
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// DEFine BUS

void dk_define_bus_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# DEFine BUS ";
  if (n < 5 || n > 30) return refuse(head, n, kw, 2, nb_par_invalid);
  const char c = first_upper(kw[2]);
  if (c != 'C' && c != 'N' && c != 'A')
    return refuse(head, n, kw, 2,
                  "# !! Error : 3rd parameter invalid ( should be : \"Comb\" or \"Nocomb\" ) ");
  if (!is_letter(kw[3].len > 0 ? kw[3].char_[0] : ' '))
    return refuse(head, n, kw, 2,
                  "# !! Error : 4th parameter invalid ( should begin with letter ) ");
  fu_net_record_t* net = nullptr;
  // A bus may not take the name of a net. Name lookups such as those of LISt try buses first, so a
  // shared name would hide the net.
  if (dk_find_net(&kw[3], &net) != 0 && net != nullptr)
    return refuse(head, n, kw, 2, "# !! Error :  Name Already Exists ? ");
  fu_bus_rec_t* bus = nullptr;
  dk_find_sim_bus(&kw[3], &bus);
  if (c != 'A' && bus != nullptr)
    return refuse(head, n, kw, 2, "# !! Error : Bus Name Already Exists ? ");
  if (c == 'A' && bus == nullptr)
    return refuse(head, n, kw, 2, "# !! Error : Bus signal NOT FOUND ? ");
  if (bus == nullptr) {
    bus = keep_record<fu_bus_rec_t>();
    bus->name = kw[3];
    bus->cur_sim_path = dk_ext.cur_sim_path;
    // The combine flag is fixed when the bus is created. Adding members later with A leaves it as
    // it was.
    bus->combine = c == 'C';
    bus->previous = dk_ext.last_sim_bus;
    if (dk_ext.last_sim_bus != nullptr)
      dk_ext.last_sim_bus->next = bus;
    else
      dk_ext.start_sim_bus = bus;
    dk_ext.last_sim_bus = bus;
  }
  // New members go after the last existing one. For a new bus this stays null, and the first
  // member linked below becomes bus->signal.
  fu_signal_rec_t* last = bus->signal;
  while (last != nullptr && last->next != nullptr) last = last->next;
  for (int i = 4; i < n; ++i) {
    fu_signal_rec_t* m = nullptr;
    fu_bus_rec_t* inner = nullptr;
    if (dk_find_sim_bus(&kw[i], &inner) != 0 && inner != nullptr) {
      // A bus that holds the bus being defined would make it hold itself.
      if (bus_holds(inner, bus))
        return refuse("# DEFine BUS  ", n, kw, 2, "# !! Error : a BUS cannot contain itself ? ");
      m = bus_signal(inner, word(kw[i]), 1, false);
      dk_debug(" DK_DEFINE_BUS_CMD : previous member %p, new bus member %p",
               static_cast<void*>(last), static_cast<void*>(m));
    } else {
      fu_net_record_t* mn = nullptr;
      // The lookup must succeed before recorded_net is called, since that function reads the net
      // it is given. A bus net is thus represented by the recorded net of its first bit.
      fu_net_record_t* rec =
          dk_find_net(&kw[i], &mn) != 0 && mn != nullptr ? recorded_net(mn) : nullptr;
      if (rec == nullptr) return refuse("# DEFine BUS  ", n, kw, 2, "# !! Error : NET not found ");
      m = net_signal(rec, word(kw[i]), 1, false);
    }
    // A member chain is held by its first entry in bus->signal, unlike the LIST and TRACE chains,
    // which are held by their last. Loops over members can therefore follow next directly.
    m->previous = last;
    if (last != nullptr)
      last->next = m;
    else
      bus->signal = m;
    last = m;
  }
  tm_interp_echo(" DEFine BUS ", n, kw, 2);
}

// ---------------------------------------------------------------------------
// LISt and TRACe

namespace {

// Picking on the context sheet: the net under the cursor point becomes a
// signal named after the flat net (a bus net by its first bit).
void pick_signal(const char* head, const char* echo, INTEGER16 n, tm_string_record_t* kw,
                 const char* what, INTEGER16 radix, fu_signal_rec_t** tail) {
  // Page 1 is the context page, the value dk_pop_cmd sets for its C word. A cursor in the result
  // window points at no net.
  if (tm_vext.numpage != 1) return refuse(head, n, kw, 1, "# !! Error :  Invalid window ? ");
  if (tm_vext.file_id_context < 1 || tm_vext.file_id_context > 32)
    return refuse(head, n, kw, 1, "# !! Error :  No sheet in Context window ? ");
  tm_pointreal_t p = {0, 0};
  if (!cursor_point(head, n, kw, &p)) return;
  picked_net pk;
  if (!pick_net_at(p, head, n, kw, what, true, &pk)) return;
  // The name and the history may come from different nets. The name is that of the picked net, or
  // of its first bit for a bus net, while recorded_net may climb to the top net of the tree.
  const fu_net_record_t* named = pk.net;
  if (pk.net->net_type == dk_net_bus && pk.net->bus.netind_start >= 1 &&
      pk.net->bus.netind_start <= fu_sext.max_net_cur)
    named = fu_ptrto_net_rec(pk.net->bus.netind_start);
  // A net whose name index is 0 is shown by the text of its sim_path instead.
  const std::string name = fu_text(named->name != 0 ? named->name : named->sim_path);
  fu_net_record_t* rec = recorded_net(pk.net);
  if (rec == nullptr) {
    refuse(head, n, kw, 1, "# !! Error :  No NET Found in expand file ? ");
    return show_value("# Net_name : ", pk.name);
  }
  append_to_chain(net_signal(rec, name, radix, true), tail);
  update_result_page();
  // The echo adds the name that was found to the words typed. LIST H on a net named /A/CLK shows "
  // LIST H /A/CLK ", so the echo tells which signal was picked.
  std::string line = echo;
  for (int i = 1; i < n; ++i) line += word(kw[i]) + " ";
  tm_interp_show((line + name + " ").c_str());
}

// Appends the signals named by words from..n-1 to a chain.
void name_signals(const char* fail_head, const char* echo_head, INTEGER16 n, tm_string_record_t* kw,
                  int from, INTEGER16 radix, fu_signal_rec_t** tail) {
  // The form of all words is checked before any signal is appended, so a badly formed word at the
  // end leaves the chain as it was.
  for (int i = from; i < n; ++i) {
    if (name_word(kw[i])) continue;
    refuse(fail_head, n, kw, 1,
           "# !! Error : parameter invalid ( should begin with letter or \"/\") ");
    return show_value("# parameter : ", word(kw[i]));
  }
  for (int i = from; i < n; ++i) {
    const tm_string_record_t& w = kw[i];
    fu_bus_rec_t* bus = nullptr;
    // The order of lookups decides what a name means: a bus first, then a probe, then by spelling
    // a path from "/", a net index such as NI_12, or a name relative to the present position.
    if (dk_find_sim_bus(&w, &bus) != 0 && bus != nullptr) {
      append_to_chain(bus_signal(bus, word(w), radix, true), tail);
      continue;
    }
    fu_net_record_t* net = nullptr;
    dk_probe_signal_rec_t* probe = nullptr;
    if (dk_find_net_probe(&w, &probe) != 0 && probe != nullptr)
      net = probe->net;
    else if (w.char_[0] == '/')
      dk_find_net_path(&w, &net);
    else if (w.len >= 3 && tm_upper_case(w.char_[0]) == 'N' && tm_upper_case(w.char_[1]) == 'I' &&
             w.char_[2] == '_')
      dk_find_net(&w, &net);
    else
      dk_find_net_rel(&w, &net);
    fu_net_record_t* rec = net != nullptr ? recorded_net(net) : nullptr;
    if (rec == nullptr) {
      refuse(fail_head, n, kw, 1, "# !! Error : Signal NOT FOUND ? ");
      return show_value("# Signal : ", word(w));
    }
    // A bus net is recorded through its first bit, and the name says so: DATA is listed as DATA_0.
    // The test looks at the net found, since rec is already the recorded net behind it.
    const std::string name = net->net_type == dk_net_bus ? word(w) + "_0" : word(w);
    append_to_chain(net_signal(rec, name, radix, true), tail);
  }
  update_result_page();
  tm_interp_echo(echo_head, n, kw, 1);
}

}  // namespace

// The radix word is turned into the code kept in base_number: 0 for hexadecimal, 1 for binary, 2
// for decimal. bus_lines reads the same codes. With no names after the radix, the net under the
// cursor is picked.
void dk_list_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n < 2 || n > 30) return refuse("# LIST ", n, kw, 1, nb_par_invalid);
  INTEGER16 radix = 0;
  switch (first_upper(kw[1])) {
    case 'H':
      radix = 0;
      break;
    case 'B':
      radix = 1;
      break;
    case 'D':
      radix = 2;
      break;
    default:
      return refuse("# LIST ", n, kw, 1,
                    "# !! Error:2nd parameter invalid(should be:\"Hex\",\"Bin\",\"Dec\")");
  }
  if (n == 2) return pick_signal("# LIST ", " LIST ", n, kw, "LIST", radix, &dk_ext.list_signal);
  name_signals("# LIST ", " LIST ", n, kw, 2, radix, &dk_ext.list_signal);
}

// TRACe has no radix word, so names begin at word 1 and the radix is fixed at 1, binary. The bare
// command picks under the cursor.
void dk_trace_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n < 1 || n > 30) return refuse("# TRACe ", n, kw, 1, nb_par_invalid);
  if (n == 1) return pick_signal("# TRACe ", " TRACe ", n, kw, "TRACe", 1, &dk_ext.trace_signal);
  name_signals("# TRACe ", " TRACe ", n, kw, 1, 1, &dk_ext.trace_signal);
}

// ---------------------------------------------------------------------------
// STAtus BUS

namespace {

// Shows one bus and a block for each direct member. A member that is itself a bus is described but
// not opened. The flag `all` changes just the length of the rule below the heading.
void bus_lines(const fu_bus_rec_t* bus, bool all, const std::string& first) {
  tm_interp_show(first.c_str());
  tm_interp_show(std::string(all ? 39 : 32, '#').c_str());
  show_value("#   BUS : ", word(bus->name));
  show_value("#   sim_path : ", word(bus->cur_sim_path));
  tm_interp_show(bus->combine ? "#   combine   BUS " : "#   NOcombine BUS ");
  for (const fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next) {
    tm_interp_show("#**********************************");
    if (m->sig_bus) {
      show_value("#**   signal name : ", m->bus != nullptr ? word(m->bus->name) : std::string());
      show_value("#**   bus name    : ", word(m->name));
      show_value("#**   sim_path    : ",
                 m->bus != nullptr ? word(m->bus->cur_sim_path) : std::string());
      tm_interp_show(m->bus != nullptr && m->bus->combine ? "#**   signal is a   COMBINE BUS "
                                                          : "#**   signal is a NOCOMBINE BUS ");
      continue;
    }
    show_value("#**   signal name : ", word(m->name));
    show_value("#**   net index   : ", "NI_" + std::to_string(m->net->self));
    show_value("#**   sim_path : ", fu_text(m->net->sim_path));
    // Codes other than 0 and 2 are shown as binary.
    const char* radix = m->base_number == 0   ? " ( HEXADECIMAL ) "
                        : m->base_number == 2 ? " ( DECIMAL ) "
                                              : " ( BINARY ) ";
    tm_interp_show((std::string("#**   signal is a NET ") + radix).c_str());
    tm_interp_show(("#**   Net id      : N_" + std::to_string(m->net->object_id) + " ").c_str());
  }
}

}  // namespace

void dk_status_bus_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 3) return refuse("# STAtus BUS ", n, kw, 2, nb_par_invalid);
  if (dk_ext.start_sim_bus == nullptr)
    return refuse("# STAtus BUS ", n, kw, 2, "# !! Error : NO Bus Exists ? ");
  if (n == 3) {
    const std::string head = "# STAtus BUS " + word(kw[2]) + " ";
    if (!is_letter(kw[2].len > 0 ? kw[2].char_[0] : ' ')) {
      tm_interp_show(head.c_str());
      return tm_interp_show("# !! Error : 3rd parameter invalid ( should begin with letter ) ");
    }
    fu_bus_rec_t* bus = nullptr;
    if (dk_find_sim_bus(&kw[2], &bus) == 0 || bus == nullptr) {
      tm_interp_show(head.c_str());
      return tm_interp_show("# !! Error : Bus do not Exists ? ");
    }
    bus_lines(bus, false, "# STAtus BUS " + word(kw[2]) + " ");
    return tm_interp_show((" STAtus BUS " + word(kw[2]) + " ").c_str());
  }
  // Without a name the buses are shown from the newest definition back to the oldest, because the
  // walk starts at the tail and follows previous.
  for (const fu_bus_rec_t* b = dk_ext.last_sim_bus; b != nullptr; b = b->previous)
    bus_lines(b, true, "# STAtus BUS ");
  tm_interp_show(" STAtus BUS  ");
}

// ---------------------------------------------------------------------------
// Result page settings.

void dk_view_window_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# VIEw WINdow ", n, kw, 2, nb_par_invalid);
  const char c = first_upper(kw[2]);
  if (c != 'L' && c != 'T') {
    tm_interp_show(("# VIEw WINdow " + word(kw[2])).c_str());
    return tm_interp_show("# !! Error :  2nd parameter incorrect : should be : List or Trace? ");
  }
  // True selects the list page and false the trace page. VIEw TIMe and POP change the same flag.
  dk_ext.list_or_trace = c == 'L';
  update_result_page();
  tm_interp_show((" VIEw WINdow " + word(kw[2]) + " ").c_str());
}

// Sets the time of the list or the trace page, each of which keeps its own, and also brings that
// page to the front. Without a fifth word the time is absolute.
void dk_view_time_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# VIEw TIMe  ";
  if (n != 4 && n != 5) return refuse(head, n, kw, 2, nb_par_invalid);
  const char c = first_upper(kw[2]);
  if (c != 'L' && c != 'T')
    return refuse(head, n, kw, 2,
                  "# !! Error :  2nd parameter incorrect : should be : List or Trace? ");
  const char a = n == 5 ? first_upper(kw[4]) : 'A';
  if (a != 'A' && a != 'C')
    return refuse(head, n, kw, 2,
                  "# !! Error : 5th parameter invalid ( should be : \"Abs\" or \"Cur\" ) ");
  INTEGER32 t = 0;
  if (!read_time(kw[3], &t)) {
    quoted_echo(head, n, kw, 3, "  ");
    return tm_interp_show("# !! Error : Invalid 4th parameter ( time ) ");
  }
  // With Cur the word is an offset from the simulation time: 20 given at time 500 shows 520.
  if (a == 'C') t += dk_ext.cur_time;
  if (c == 'L') {
    dk_ext.list_or_trace = true;
    dk_ext.list_cur_time = t;
  } else {
    dk_ext.list_or_trace = false;
    dk_ext.trace_cur_time = t;
  }
  update_result_page();
  tm_interp_echo(" VIEw TIMe  ", n, kw, 2);
}

// Both times are read before either is stored, so a bad word changes nothing. Without a fourth
// word the earlier base time stays in force.
void dk_period_list_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3 && n != 4) return refuse("# PERiod LISt ", n, kw, 2, nb_par_invalid);
  INTEGER32 p = 0, b = 0;
  if (!read_time(kw[2], &p))
    return refuse("# PERiod LISt ", n, kw, 2, "# !! Error : Invalid period_time ");
  if (n == 4) {
    if (!read_time(kw[3], &b))
      return refuse("# PERiod LISt ", n, kw, 2, "# !! Error : Invalid base_time ");
    dk_ext.list_base_time = b;
  }
  dk_ext.list_period = p;
  tm_interp_show(
      (" PERiod LISt " + time_text(p) + " " + (n == 4 ? time_text(b) + " " : std::string()))
          .c_str());
}

void dk_period_trace_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# PERiod TRAce", n, kw, 2, nb_par_invalid);
  INTEGER32 p = 0;
  if (!read_time(kw[2], &p))
    return refuse("# PERiod TRAce ", n, kw, 2, "# !! Error : Invalid period_time ");
  dk_ext.trace_period = p;
  tm_interp_show((" PERiod TRAce " + time_text(p) + " ").c_str());
}

void dk_scale_trace_time_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 4) return refuse("# SCAle TRAce TIMe", n, kw, 3, nb_par_invalid);
  INTEGER32 t = 0;
  // A scale of zero or below is refused like an unreadable one, and the old scale stays.
  if (!read_time(kw[3], &t) || t <= 0) {
    quoted_echo("# SCAle TRAce TIMe ", n, kw, 3, "  ");
    return tm_interp_show("# !! Error : Invalid time scale ");
  }
  dk_ext.trace_scale = t;
  update_result_page();
  tm_interp_show((" SCAle TRAce TIMe " + time_text(t) + " ").c_str());
}

void dk_scale_user_unit_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 4) return refuse("# SCAle USEr UNIt", n, kw, 3, nb_par_invalid);
  float v = 0;
  bool error = false;
  tm_string_to_shortreal(&kw[3], &v, &error);
  // Zero is accepted here, unlike in SCAle TRAce TIMe; only negative or unreadable values are
  // refused.
  if (error || v < 0) {
    quoted_echo("# SCAle USEr UNIt ", n, kw, 3, "  ");
    return tm_interp_show("# !! Error : Invalid scale user unit time ");
  }
  dk_ext.scale_user_unit = v;
  update_result_page();
  tm_string_record_t s;
  tm_shortreal_to_string(v, &s);
  tm_interp_show((" SCAle USEr UNIt " + word(s) + " ").c_str());
}

// Two independent switches share this command. C and P choose whether rows follow changes or a
// fixed period. S and V choose two letters or one for a signal, which also changes the column
// steps and the name width of the list.
void dk_switche_list_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 3) return refuse("# SWItche LISt ", n, kw, 2, nb_par_invalid);
  const char* echo = nullptr;
  switch (first_upper(kw[2])) {
    case 'C':
      dk_ext.list_change_on = true;
      echo = " SWItche LISt Change ";
      break;
    case 'P':
      dk_ext.list_change_on = false;
      echo = " SWItche LISt Period ";
      break;
    case 'S':
      dk_ext.list_state_on = true;
      echo = " SWItche LISt State ";
      break;
    case 'V':
      dk_ext.list_state_on = false;
      echo = " SWItche LISt Value ";
      break;
    default:
      return refuse(
          "# SWItche LISt ", n, kw, 2,
          "# !! Error : 3rd parameter invalid (should be :\"Cha\",\"Per\",\"Sta\",\"Val\")");
  }
  tm_interp_show(echo);
}

// Exchanges two entries of the list or the trace. With five words both positions are given as
// numbers. With three, the start is the stored signal_position and the target is worked out from
// the cursor pixel.
void dk_move_signal_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# MOVe SIGnal ";
  if (n != 3 && n != 5) return refuse(head, n, kw, 2, nb_par_invalid);
  const char c = first_upper(kw[2]);
  if (c != 'L' && c != 'T')
    return refuse(head, n, kw, 2,
                  "# !! Error : Invalid 3rd parameter (should be \"List\",\"Trace\") ? ");
  const bool list = c == 'L';
  INTEGER32 from = 0, to = 0;
  if (n == 5) {
    bool error = false;
    tm_string_to_int32(&kw[3], &from, &error);
    if (error)
      return refuse(head, n, kw, 2, "# !! Error : Invalid 4th parameter (should be integer) ? ");
    tm_string_to_int32(&kw[4], &to, &error);
    if (error)
      return refuse(head, n, kw, 2, "# !! Error : Invalid 5th parameter (should be integer) ? ");
  } else {
    from = dk_ext.signal_position;
    const auto& b = tm_vext.curdarea_pixel_bounds;
    const auto& m = tm_vext.bitmap_size;
    if (list) {
      const INTEGER32 x = tm_vext.pixel_pos.x - static_cast<INTEGER32>(b.xmin);
      // A step not yet set would divide by zero below, so a default takes its place.
      const INTEGER32 steph = dk_ext.list_steph > 0 ? dk_ext.list_steph : 12;
      // Turns the pixel offset into a column counted from 1. With a step of 12 and an offset of
      // 240 from list_sig1t_x0, 240 / 12 - 14 gives 6, and with list_cur_column at 1 the target is
      // 1 + 6 - 1 = 6.
      INTEGER32 col = (x - dk_ext.list_sig1t_x0) / steph - 14;
      const INTEGER32 most = static_cast<INTEGER32>(m.xmax - m.xmin) / 14;
      if (col <= 0)
        col = 1;
      else if (col > most)
        col = most;
      to = dk_ext.list_cur_column + col - 1;
    } else {
      const INTEGER32 y = tm_vext.pixel_pos.y - static_cast<INTEGER32>(b.ymin);
      const INTEGER32 stepv = dk_ext.trace_stepv > 0 ? dk_ext.trace_stepv : 1;
      // Adding half a step rounds to the nearest row. With a step of 40, an offset of 59 gives 79
      // / 40 = 1 and an offset of 60 gives 80 / 40 = 2. The result is then held between 0 and the
      // last row.
      INTEGER32 r = (y - dk_ext.trace_sig1r_y0 + stepv / 2) / stepv;
      const INTEGER32 most = static_cast<INTEGER32>(m.ymax - m.ymin) / 42 - 5;
      if (r < 0)
        r = 0;
      else if (r > most)
        r = most;
      to = dk_ext.trace_cur_row + r;
    }
  }
  fu_signal_rec_t* fs = nullptr;
  fu_signal_rec_t* ts = nullptr;
  if (list) {
    // Going backwards, the first entry whose column is not beyond the position is the one that
    // covers it. With entries at columns 1, 3 and 5, position 4 finds the one at 3.
    for (fu_signal_rec_t* s = dk_ext.list_signal; s != nullptr; s = s->previous) {
      if (fs == nullptr && s->column <= from) fs = s;
      if (ts == nullptr && s->column <= to) ts = s;
    }
  } else {
    // The trace goes forwards and takes the first entry whose row has reached the position, so a
    // position past the last row finds nothing and is refused below.
    for (fu_signal_rec_t* s = first_of(dk_ext.trace_signal); s != nullptr; s = s->next) {
      if (fs == nullptr && s->row >= from) fs = s;
      if (ts == nullptr && s->row >= to) ts = s;
    }
  }
  if (fs == nullptr) return refuse(head, n, kw, 2, "# !! Error : Invalid   from_position  ? ");
  if (ts == nullptr) return refuse(head, n, kw, 2, "# !! Error : Invalid   to_position  ? ");
  if (fs != ts) {
    fu_signal_rec_t tmp = *fs;
    // Contents are exchanged and the next and previous links left alone. The chain keeps its
    // shape, and dk_ext.list_signal or dk_ext.trace_signal still points to the last entry even
    // when that entry is one of the two.
    auto swap_contents = [](fu_signal_rec_t* a, const fu_signal_rec_t& b) {
      a->sig_bus = b.sig_bus;
      a->base_number = b.base_number;
      a->bus = b.bus;
      a->net = b.net;
      a->list_state = b.list_state;
      a->list_state_cur = b.list_state_cur;
      a->column = b.column;
      a->row = b.row;
      a->name = b.name;
      a->cur_sim_path = b.cur_sim_path;
    };
    swap_contents(fs, *ts);
    swap_contents(ts, tmp);
  }
  tm_interp_show((std::string("# MOVe SIGnal ") + (list ? "List " : "Trace ") +
                  std::to_string(from) + " " + std::to_string(to) + " ")
                     .c_str());
  update_result_page();
}

// Page 0 is the result window and page 1 the context window. A word selects the page first, while
// the bare command works on the page that is already current.
void dk_pop_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 1 && n != 2) return refuse("# POP ", n, kw, 1, nb_par_invalid);
  if (n == 2) {
    const char c = first_upper(kw[1]);
    if (c == 'R')
      tm_vext.numpage = 0;
    else if (c == 'C')
      tm_vext.numpage = 1;
    else {
      tm_interp_show("# POP ");
      return tm_interp_show("# !! Error : Invalid Viewport name ( should be Result/Context) ? ");
    }
  } else if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    tm_interp_show("# POP ");
    return tm_interp_show("# !! Error :  Invalid window ? ");
  }
  if (tm_vext.numpage == 1) {
    // The CONTEXT page goes from the sheet of the current level to the
    // auxiliary sheet, or back; both must have been viewed.
    if (!dk_ext.view_sheet_done || !dk_ext.view_sheetaux_done) {
      tm_interp_show("# POP  Context ");
      return tm_interp_show("# !! Error : NO window to pop ? ");
    }
    const tm_file_index_t level = dk_level_file(dk_ext.file_level_cur);
    // If the level sheet is file 3 and the auxiliary sheet file 5, a context showing 3 goes to 5,
    // and one showing 5 goes back to 3. Any other file also gives way to the level sheet.
    tm_vext.file_id_context =
        tm_vext.file_id_context == level ? tm_vext.file_id_views : static_cast<INTEGER32>(level);
    if (dk_context_picture_all_hook != nullptr)
      dk_context_picture_all_hook(static_cast<uint8_t>(tm_vext.file_id_context));
    return tm_interp_show(" POP Context ");
  }
  if (dk_ext.list_signal == nullptr && dk_ext.trace_signal == nullptr) {
    tm_interp_show("# POP  Result ");
    return tm_interp_show("# !! Error : NO window to pop ? ");
  }
  dk_ext.list_or_trace = !dk_ext.list_or_trace;
  const bool has =
      dk_ext.list_or_trace ? dk_ext.list_signal != nullptr : dk_ext.trace_signal != nullptr;
  if (!has) {
    tm_interp_show("# POP  Results ");
    return tm_interp_show(dk_ext.list_or_trace
                              ? "# !! Error : NO List window to pop ( no signal) ? "
                              : "# !! Error : NO trace window to pop ( no signal) ? ");
  }
  update_result_page();
  tm_interp_show(" POP  Results ");
}

// ---------------------------------------------------------------------------
// LIST columns and result cursors.

namespace {

constexpr INTEGER32 max_column = 1024;

// The LIST layout walk. A signal or bus may stand at more than one place
// of the list (listed alone and again inside a listed bus, or inside two
// buses): its record keeps the column of its last place, so whatever writes
// the list takes each place's column and name line from this walk.
struct layout_walk {
  // May be null, when a caller wants just the rows and columns stored in the records.
  const std::function<void(const dk_list_place&)>* visit;
  const std::function<void(const fu_bus_rec_t*)>* empty;  // a bus without members met
  const fu_bus_rec_t* word;  // the outermost combined bus around the walk
  // Stays false until the first plain signal of the word has been placed. That place is passed on
  // as the start of the word, and it is where the list file prints the bus name.
  bool word_started;
  std::vector<int> buses;  // the bus places around the walk, outermost first
  // Numbers are given to places, not to bus records, so a bus listed twice gets two numbers and
  // its name can be shown at both places.
  int bus_places;          // bus places numbered so far
};

// Declared ahead because column_bus and column_bus_entry call each other for nested buses.
void column_bus(layout_walk* lw, fu_bus_rec_t* bus, int depth);

// A bus entry or member: its row is the line after the present one, its
// members follow.
void column_bus_entry(layout_walk* lw, fu_signal_rec_t* s, int depth) {
  s->row = static_cast<INTEGER16>(dk_ext.list_work_row % 4 + 1);
  s->column = dk_ext.list_work_column;
  const fu_bus_rec_t* outer = lw->word;
  // Only the outermost combined bus opens a word. A combined bus inside it joins that word, and
  // the outer value is put back after the members, so the state around the entry is as before.
  if (outer == nullptr && s->bus != nullptr && s->bus->combine) {
    lw->word = s->bus;
    lw->word_started = false;
  }
  lw->buses.push_back(++lw->bus_places);
  column_bus(lw, s->bus, depth + 1);
  lw->buses.pop_back();
  lw->word = outer;
}

// A combined bus followed by something other than a combined bus leaves a
// gap after its word.
void gap_after(const fu_signal_rec_t* s) {
  // Three one-letter members in columns 1 to 3 leave the work column at 4. A plain signal after
  // the bus then starts at 5, and another combined bus at 4. The last entry of a chain gets no
  // gap.
  if (s->bus == nullptr || !s->bus->combine || s->next == nullptr) return;
  const fu_signal_rec_t* nx = s->next;
  if (nx->sig_bus && nx->bus != nullptr && nx->bus->combine) return;
  ++dk_ext.list_work_column;
}

// A plain signal takes the next name line and the present column; the
// column then steps by its letters and a gap (no gap inside a combined
// bus).
void column_plain(layout_walk* lw, fu_signal_rec_t* s, const fu_bus_rec_t* bus) {
  const bool two = dk_ext.list_state_on;
  // Names cycle over four lines so that they do not overlap. A plain signal with its gap takes 2
  // columns, or 3 with states, so a line comes round again after 8 or 12 columns, which equals
  // name_width.
  dk_ext.list_work_row = static_cast<INTEGER16>(dk_ext.list_work_row % 4 + 1);
  s->row = dk_ext.list_work_row;
  s->column = dk_ext.list_work_column;
  if (lw->visit != nullptr) {
    // The start flag has to be worked out before word_started is set below, or no place would be
    // reported as the start of its word.
    dk_list_place p{
        s, s->column, s->row, bus, lw->word, lw->word != nullptr && !lw->word_started, &lw->buses};
    (*lw->visit)(p);
  }
  if (lw->word != nullptr) lw->word_started = true;
  // The step depends on the bus directly around the signal, not on the word: 1 column inside a
  // combined bus and 2 elsewhere, or 2 and 3 when states are shown.
  const int step = bus != nullptr && bus->combine ? (two ? 2 : 1) : (two ? 3 : 2);
  dk_ext.list_work_column = static_cast<INTEGER16>(dk_ext.list_work_column + step);
}

void column_bus(layout_walk* lw, fu_bus_rec_t* bus, int depth) {
  // The report comes before the early return, so that an entry which names no bus is reported too,
  // with a null pointer.
  if ((bus == nullptr || bus->signal == nullptr) && lw->empty != nullptr) (*lw->empty)(bus);
  if (bus == nullptr || depth > 1000) return;
  for (fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next) {
    if (m->sig_bus) {
      column_bus_entry(lw, m, depth);
      gap_after(m);
      continue;
    }
    column_plain(lw, m, bus);
  }
}

void cursor_to(fu_signal_rec_t* s, INTEGER32 t) {
  dk_signal_cursor_to(s, t);
}

void cursor_bus_to(fu_bus_rec_t* bus, INTEGER32 t, int depth) {
  if (bus == nullptr || depth > 1000) return;
  for (fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next) {
    if (m->sig_bus)
      cursor_bus_to(m->bus, t, depth + 1);
    else
      cursor_to(m, t);
  }
}

// The earliest recorded change after t of a signal, lowering *next.
void next_of(fu_signal_rec_t* s, INTEGER32 t, INTEGER32* next) {
  cursor_to(s, t);
  fu_list_state_rec_t* c = s->list_state_cur;
  if (c == nullptr) return;
  // The cursor can stand later than t only when t lies before the first record, and that record is
  // then itself the next change.
  if (c->time > t) {
    if (c->time < *next) *next = c->time;
    return;
  }
  if (c->next != nullptr && c->next->time > t && c->next->time < *next) *next = c->next->time;
}

void next_of_bus(fu_bus_rec_t* bus, INTEGER32 t, INTEGER32* next, int depth) {
  if (bus == nullptr || depth > 1000) return;
  for (fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next) {
    if (m->sig_bus)
      next_of_bus(m->bus, t, next, depth + 1);
    else
      next_of(m, t, next);
  }
}

// The search starts from the present time as its upper bound, so that is the answer when no signal
// changes in between. For t at or past the present time the result is not greater than t, and
// callers must test for that.
INTEGER32 list_next_time(INTEGER32 t) {
  INTEGER32 next = dk_ext.cur_time;
  for (fu_signal_rec_t* s = first_of(dk_ext.list_signal); s != nullptr; s = s->next) {
    if (s->sig_bus)
      next_of_bus(s->bus, t, &next, 0);
    else
      next_of(s, t, &next);
  }
  return next;
}

// The latest recorded change before t of a signal, raising *prev.
void prev_of(fu_signal_rec_t* s, INTEGER32 t, INTEGER32* prev) {
  cursor_to(s, t);
  const fu_list_state_rec_t* c = s->list_state_cur;
  // A record exactly at t is not before it, and one later than t is the first of the history, so
  // both step back. With records at 100 and 250, t = 250 raises *prev to 100, and t = 100 finds
  // nothing.
  if (c != nullptr && c->time >= t) c = c->previous;
  if (c != nullptr && c->time < t && c->time > *prev) *prev = c->time;
}

void prev_of_bus(fu_bus_rec_t* bus, INTEGER32 t, INTEGER32* prev, int depth) {
  if (bus == nullptr || depth > 1000) return;
  for (fu_signal_rec_t* m = bus->signal; m != nullptr; m = m->next) {
    if (m->sig_bus)
      prev_of_bus(m->bus, t, prev, depth + 1);
    else
      prev_of(m, t, prev);
  }
}

// The letters of a signal at its cursor (moved to a row's time: the state in
// force then, or the first recorded state when the row lies before it); none
// for a signal without recorded states.
std::string letters_of(const fu_signal_rec_t* s) {
  const fu_list_state_rec_t* c = s->list_state_cur;
  if (c == nullptr) return {};
  char st[2];
  dk_state_to_statechar(c->state, st);
  return dk_ext.list_state_on ? std::string(st, 2) : std::string(st, 1);
}

// dk_write_list_cmd repeats these two widths in its test of the line length, and the steps in
// column_plain match them over four name lines. A change here has to be made there too.
INTEGER32 name_width() {
  return dk_ext.list_state_on ? 12 : 8;
}

// Places a text at a 1-based position of the name buffer.
bool place(INTEGER32 pos, const std::string& text, INTEGER32* end, const char* who,
           const tm_string_record_t& name) {
  // The text must fit whole or it is left out, with a line in the debug log. One that ends exactly
  // at position dk_wfile_len is still accepted.
  if (pos < 1 || pos + static_cast<INTEGER32>(text.size()) - 1 > dk_wfile_len) {
    dk_debug("%s : INVALID column : %d : name : \"%.*s\"", who, pos, name.len, name.char_);
    return false;
  }
  memcpy(dk_ext.wfile_ar + pos - 1, text.data(), text.size());
  *end = pos + static_cast<INTEGER32>(text.size());
  return true;
}

// Writes a signal's letters at a column of a result row.
void put_letters(std::string* row, INTEGER32* pos, const fu_signal_rec_t* s, INTEGER16 column,
                 const char* who) {
  const std::string l = letters_of(s);
  if (l.empty()) return;
  // The 14 characters of the time field stand before column 1 and count towards the length of the
  // line.
  if (column < 1 || column + 14 + static_cast<INTEGER32>(l.size()) > dk_wfile_len) {
    dk_debug("%s : INVALID column : %d : name : \"%.*s\"", who, column, s->name.len, s->name.char_);
    return;
  }
  if (column > *pos) row->append(static_cast<size_t>(column - *pos), ' ');
  *row += l;
  *pos = column + static_cast<INTEGER32>(l.size());
}

}  // namespace

// The one place where rows and columns are assigned. It restarts the work row and column, stores
// them in the records and calls visit for the plain signals in list order. Writers use this walk
// so that names and letters agree on their columns.
void dk_list_layout(fu_bus_rec_t* upto, const std::function<void(const dk_list_place&)>* visit,
                    const std::function<void(const fu_bus_rec_t*)>* empty) {
  dk_ext.list_work_row = 0;
  dk_ext.list_work_column = 1;
  const INTEGER32 w = static_cast<INTEGER32>(tm_vext.bitmap_size.xmax - tm_vext.bitmap_size.xmin);
  // The window width is counted in units of 14 pixels, less a margin. A width of 1400 gives 100 -
  // 25 = 75, or 100 - 29 = 71 when states are shown.
  dk_ext.list_last_column = static_cast<INTEGER16>(w / 14 - (dk_ext.list_state_on ? 29 : 25));
  layout_walk lw{visit, empty, nullptr, false, {}, 0};
  for (fu_signal_rec_t* s = first_of(dk_ext.list_signal); s != nullptr; s = s->next) {
    if (!s->sig_bus) {
      column_plain(&lw, s, nullptr);
      continue;
    }
    column_bus_entry(&lw, s, 0);
    // Stops after the wanted bus and before its gap, which leaves list_work_column just behind the
    // bus. Top-level entries alone are compared, so a bus nested in another does not stop the
    // walk.
    if (upto != nullptr && s->bus == upto) return;
    gap_after(s);
  }
}

// The name and row writers of the LIST page name a bus that has nothing to
// show in the debug log (a bus without members; a member that names no bus).
const std::function<void(const fu_bus_rec_t*)> dk_list_empty_bus_names =
    [](const fu_bus_rec_t* bus) {
      if (bus == nullptr)
        dk_debug_text(" DK_LIST_BUS_WRITE_SIGNAME  :END (no bus): ");
      else
        dk_debug_text(" DK_LIST_BUS_WRITE_SIGNAME   :END (no bus_signal):  : name : \"%.*s\"\n",
                      bus->name.len, bus->name.char_);
    };
const std::function<void(const fu_bus_rec_t*)> dk_list_empty_bus_row = [](const fu_bus_rec_t* bus) {
  if (bus == nullptr)
    dk_debug_text(" DK_LIST_WRITEBUSRESULT   :END (no bus): ");
  else
    dk_debug_text(" DK_LIST_WRITEBUSRESULT    :END (no bus_signal):  : name : \"%.*s\"\n",
                  bus->name.len, bus->name.char_);
};

// Decides what name a place of the list page shows. A combined bus shows one name for all its
// members, and *done remembers the bus places already named. Place numbers restart with each
// layout walk, so a walk needs a fresh, empty set.
dk_list_name_kind dk_list_page_name(const dk_list_place& p, bool shown, std::set<int>* done) {
  if (p.buses != nullptr)
    for (int b : *p.buses)
      if (done->count(b) != 0) return dk_list_name_kind::none;
  // A hidden place returns before anything is marked as done, so when the first members of a
  // combined bus are out of view, the first visible one carries the name.
  if (!shown) return dk_list_name_kind::none;
  if (p.bus == nullptr) return dk_list_name_kind::entry;
  if (!p.bus->combine) return dk_list_name_kind::member;
  // The last number in the list is the innermost bus place, that of p.bus. The loop above tests
  // all the buses around a place, so once this one is marked, anything nested inside it stays
  // unnamed as well.
  if (p.buses != nullptr && !p.buses->empty()) done->insert(p.buses->back());
  return dk_list_name_kind::combined;
}

// Runs the walk without a visitor, for the rows, columns and work values it leaves behind.
void dk_update_column_list(fu_bus_rec_t* upto) {
  dk_list_layout(upto, nullptr);
}

// With no LIST signal, or before time 0, there is no change to find: the
// debug log says so, and the callers get the present time (next) or -1
// (previous), which page nowhere.
INTEGER32 dk_list_get_nextime(INTEGER32 t) {
  if (dk_ext.list_signal == nullptr) {
    tm_debug(" DK_LIST_GET_NEXTIME   :END ( NO signal in list): \n");
    return dk_ext.cur_time;
  }
  if (t < 0) {
    tm_debug(" DK_LIST_GET_NEXTIME   :END ( curtime negatif): \n");
    return dk_ext.cur_time;
  }
  return list_next_time(t);
}

INTEGER32 dk_list_get_prevtime(INTEGER32 t) {
  if (dk_ext.list_signal == nullptr) {
    tm_debug(" DK_LIST_GET_PREVTIME   :END ( NO signal in list): \n");
    return -1;
  }
  if (t < 0) {
    tm_debug(" DK_LIST_GET_PREVTIME   :END ( curtime negatif): \n");
    return -1;
  }
  // Times are not negative here, so -1 lies below any recorded change and remains as the answer
  // when there is none.
  INTEGER32 prev = -1;
  for (fu_signal_rec_t* s = first_of(dk_ext.list_signal); s != nullptr; s = s->next) {
    if (s->sig_bus)
      prev_of_bus(s->bus, t, &prev, 0);
    else
      prev_of(s, t, &prev);
  }
  return prev;
}

std::string dk_list_letters(const fu_signal_rec_t* s) {
  return letters_of(s);
}

// Moves the cursors of all listed signals, bus members included, to one time. It must run before
// the letters of a row are read.
void dk_list_cursors_to(INTEGER32 t) {
  for (fu_signal_rec_t* s = first_of(dk_ext.list_signal); s != nullptr; s = s->next) {
    if (s->sig_bus)
      cursor_bus_to(s->bus, t, 0);
    else
      cursor_to(s, t);
  }
}

void dk_list_wfile_signame() {
  if (dk_ext.list_signal == nullptr) {
    dk_debug(" DK_LIST_WFILE_SIGNAME : no LIST signal");
    return;
  }
  const size_t w = static_cast<size_t>(name_width());
  // The header has four lines because column_plain spreads the names over four rows. The walk is
  // repeated for each line and keeps the places whose row matches, which lets one buffer serve
  // them all.
  for (INTEGER16 line = 1; line <= 4; ++line) {
    memset(dk_ext.wfile_ar, ' ', sizeof dk_ext.wfile_ar);
    // With no name on a line, 15 blanks are still written. After that, pos follows the end of the
    // last name placed, so the rest of the buffer is not written out.
    INTEGER32 pos = 15;
    // A combined bus is one word under its own name, on the line of its
    // first member; any other signal stands under its own name.
    const std::function<void(const dk_list_place&)> name = [&](const dk_list_place& p) {
      if (p.row != line) return;
      if (p.word != nullptr) {
        if (p.word_start)
          place(p.column + 15, word(p.word->name).substr(0, w), &pos, " DK_LIST_BUS_WFILE_SIGNAME",
                p.word->name);
        return;
      }
      place(p.column + 15, word(p.sig->name).substr(0, w), &pos,
            p.bus != nullptr ? " DK_LIST_BUS_WFILE_SIGNAME" : " DK_LIST_WFILE_SIGNAME",
            p.sig->name);
    };
    dk_list_layout(nullptr, &name);
    fwrite(dk_ext.wfile_ar, 1, static_cast<size_t>(pos), dk_wli);
    fputc('\n', dk_wli);
  }
  fputs("\n\n", dk_wli);
}

// Writes one row a time from begin to end, both included. In change mode the rows stand at the
// recorded changes, otherwise at fixed steps of list_period.
void dk_list_wfile_sigresult(INTEGER32 begin, INTEGER32 end) {
  if (dk_ext.list_signal == nullptr || begin < 0 || end < 0) {
    dk_debug(" DK_LIST_WFILE_SIGRESULT : no LIST signal or a negative time (%d %d)", begin, end);
    return;
  }
  INTEGER32 t = begin;
  // The limit on rows bounds the size of the file and ends the loop whatever the period is.
  for (int rows = 0; rows < 10000 && t <= end; ++rows) {
    dk_list_cursors_to(t);
    std::string tt = time_text(t);
    // The time fills 12 characters, right-aligned, and a longer text keeps its last 12. With the
    // two blanks after it the field is 14 wide: a text of three characters gets nine blanks in
    // front.
    if (tt.size() > 12) tt = tt.substr(tt.size() - 12);
    std::string row(12 - tt.size(), ' ');
    row += tt + "  ";
    INTEGER32 pos = 1;
    const std::function<void(const dk_list_place&)> letters = [&](const dk_list_place& p) {
      put_letters(&row, &pos, p.sig, p.column,
                  p.bus != nullptr ? " DK_LIST_WFILEBUSRESULT " : " DK_LIST_WFILE_SIGRESULT ");
    };
    dk_list_layout(nullptr, &letters);
    row += '\n';
    fwrite(row.data(), 1, row.size(), dk_wli);
    if (dk_ext.list_change_on) {
      const INTEGER32 next = list_next_time(t);
      // No later time means the end of the list. With changes at 0, 100 and 250 and a present time
      // of 400, rows from 0 stand at 0, 100, 250 and 400, if end allows; at 400 the search returns
      // 400 and the loop stops.
      if (next <= t) break;
      t = next;
    } else {
      // Tested before the addition, because a signed sum beyond INT32_MAX is undefined and could
      // not be checked afterwards.
      if (dk_ext.list_period > 0 && t > INT32_MAX - dk_ext.list_period) break;
      t += dk_ext.list_period;
    }
  }
}

namespace {

// The greatest column that the entries of a chain take, bus members
// included (0 for none).
INTEGER32 greatest_column(const fu_signal_rec_t* s, int depth) {
  INTEGER32 most = 0;
  for (; s != nullptr && depth <= 1000; s = s->next) {
    const INTEGER32 c = s->sig_bus
                            ? (s->bus != nullptr ? greatest_column(s->bus->signal, depth + 1) : 0)
                            : s->column;
    most = std::max(most, c);
  }
  return most;
}

}  // namespace

// The third word names the file, and the fourth and fifth bound the times. Both bounds must be
// given or neither, so four words are refused; without them the range is 0 to the simulation's end
// time.
void dk_write_list_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 3 && n != 5) return refuse("# WRIte LISt ", n, kw, 2, nb_par_invalid);
  INTEGER32 begin = 0, end = dk_ext.end_time;
  if (n == 5) {
    if (!read_time(kw[3], &begin))
      return refuse("# WRIte LISt ", n, kw, 2, "# !! Error : Invalid begin_time ");
    if (!read_time(kw[4], &end))
      return refuse("# WRIte LISt ", n, kw, 2, "# !! Error : Invalid end_time ");
  }
  // Every line of the file is built in a buffer of dk_wfile_len characters:
  // a list whose last column leaves no room there for a whole name and its
  // letters is refused, rather than written with the entries that do not
  // fit left out.
  dk_update_column_list(nullptr);
  // A name starts at column + 15 and is up to 8 or 12 characters long, so it ends at column + 22
  // or column + 26. The test adds the same amounts as 14 + 8 and 14 + 12, and therefore place does
  // not have to drop a name.
  if (greatest_column(first_of(dk_ext.list_signal), 0) + 14 + (dk_ext.list_state_on ? 12 : 8) >
      dk_wfile_len) {
    tm_count_add(&tm_vext.num_errors);
    return refuse("# WRIte LISt ", n, kw, 2,
                  "# !! Error : too many LIST columns for the list file ( 1024 characters a "
                  "line ) ? ");
  }
  tm_string_record_t dir;
  STATUS_T st = {};
  tm_get_arg(2, &dir, &st);
  // Without a file word the result goes to lusp_list_result in the directory taken from argument
  // 2. A given name is joined to that directory as well.
  const std::string path =
      word(dir) + "/" + (n >= 3 ? word(kw[2]) : std::string("lusp_list_result"));
  // The path is used whole or refused, never cut into another file's name.
  bool ok = false;
  if (path.size() <= static_cast<size_t>(tm_string_max_len)) {
    tm_string_record_t p = {};
    set_text(&p, path);
    // A device is written in place only when the user named it.
    tm_popen_file(&p, 'w', false, &dk_wli, &ok, n >= 3);
  }
  // Also reached when the path was too long, since ok is still false then. Both causes are counted
  // as an error and reported with the full path.
  if (!ok || dk_wli == nullptr) {
    tm_count_add(&tm_vext.num_errors);
    dk_debug(" DK_WRITE_LIST_CMD : impossible to open \"%s\"", path.c_str());
    tm_interp_echo("# WRIte LISt  ", n, kw, 2);
    tm_interp_show(" !! impossible to open : ");
    return show_value(" !! ", path);
  }
  dk_update_column_list(nullptr);
  // The name lines come first, then the rows. Both use the same layout walk, so the list must not
  // change between the two calls.
  dk_list_wfile_signame();
  dk_list_wfile_sigresult(begin, end);
  // Success is known only after the close, because buffered output may fail as late as that. The
  // pointer is cleared before the result is tested, so both ways out leave no stale file behind in
  // dk_wli.
  const bool written = tm_pclose_file(dk_wli);
  dk_wli = nullptr;
  if (!written) {
    // A full disk or a failed write: the file it would have replaced stays.
    tm_count_add(&tm_vext.num_errors);
    dk_debug(" DK_WRITE_LIST_CMD : impossible to write \"%s\"", path.c_str());
    tm_interp_echo("# WRIte LISt  ", n, kw, 2);
    tm_interp_show(" !! impossible to write : ");
    return show_value(" !! ", path);
  }
  tm_interp_echo(" WRIte LISt ", n, kw, 2);
}
