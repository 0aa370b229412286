/*
 * Walks a design from its top sheet down and writes a netlist whose look comes from the callbacks
 * and texts of an nl_format_t. nl_main checks the arguments; root opens the log, a temporary
 * netlist and the top sheet. nl_process_inst_of_sheet then does one level: it names and joins the
 * nets, then runs the format's steps for each remaining symbol and instance. nl_expand_model opens
 * a sub-sheet in the next level's slot and re-enters that routine. The levels share nl_ext, the
 * model list and the error count. Fatal errors leave through nl_set_status, which drops the
 * unfinished netlist.
 */
#include "nl_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "tm_output.h"
#include "tm_shell.h"

// Has to point at a record before nl_main is called, because root writes through it without a
// test.
nl_defref_var_rec_t* nl_ext = nullptr;
// Shown in the closing line only; unlike the error count it has no effect on the exit status.
INTEGER32 nl_num_warnings = 0;

namespace {

// Set by nl_main before anything else and kept as a pointer, so the format has to outlive the run.
const nl_format_t* cur_fmt = nullptr;

// Counted errors after which the netlist is still the whole design: a
// sub-sheet not checked or checked with errors, a symbol version that does
// not read as a number. A run that counted only these ends with status 0.
INTEGER32 tolerated_errors = 0;
// The error limit cut the walk short: the netlist lacks the frames of the
// levels it left.
bool walk_cut = false;

// The netlist's path, once the run has it.
std::string netlist_file;

// Tells that the netlist of the last good run stays: this one did not go
// through.
void say_netlist_kept() {
  printf("!! Error : \"%s\" is left as it was \n", netlist_file.c_str());
}

// Lookups of the name lists and the model list: the first record of a name
// is the one every later lookup finds (records are added only for names not
// yet there), so an index by the name in upper case gives the same answer as
// the scan of the list from its newest record.
std::string key_of(const tm_string_record_t& name) {
  std::string k(name.char_, static_cast<size_t>(name.len));
  // Only a to z are folded, so names that differ just in ASCII case are one name: clk and CLK both
  // give the key CLK. Other bytes stay as they are.
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

// The names met at one level, each with the id of the net that first carried it. The records are
// chained from newest to oldest for check_groups, and the index serves find; add keeps the two in
// step.
struct name_list_t {
  nl_name_record_t* last = nullptr;
  std::unordered_map<std::string, nl_name_record_t*> index;

  // An empty name is never found, so callers must deal with empty values before they come here.
  nl_name_record_t* find(const tm_string_record_t& name) const {
    if (name.len == 0 || last == nullptr) return nullptr;
    auto it = index.find(key_of(name));
    return it == index.end() ? nullptr : it->second;
  }
  // Call it only after find has returned null: emplace keeps an entry that is already there, while
  // the chain would still grow by a second record of the same name.
  nl_name_record_t* add(const tm_string_record_t& name, INTEGER16 net_id) {
    auto* r = static_cast<nl_name_record_t*>(tm_alloc_forever(sizeof(nl_name_record_t)));
    tm_copy_line(&name, &r->nvalue);
    r->net_id = net_id;
    r->ptrto_prev_rec = last;
    last = r;
    index.emplace(key_of(name), r);
    return r;
  }
};

// Holds the same records as the chain that starts at nl_ext->ptrto_last_model; nl_register_model
// enters each new one in both.
std::unordered_map<std::string, nl_old_model_record_t*>& model_index() {
  static std::unordered_map<std::string, nl_old_model_record_t*> m;
  return m;
}

// The current version of a design file in a directory. The design files do
// not change during a run, and each reading of a link file costs a pause of
// the file opener, so each directory's answer is kept.
struct version_t {
  INTEGER16 version;
  tm_string_record_t data_path;
  bool found;
};

void file_version(const tm_string_record_t& dirname, const char* type, INTEGER16* version,
                  tm_string_record_t* data_path, bool* found) {
  static std::unordered_map<std::string, version_t> known;
  // The type is part of the key because one directory has separate answers for its symbol and its
  // sheet; the newline keeps the two parts apart.
  const std::string key = std::string(type) + "\n" + nl_str(dirname);
  auto it = known.find(key);
  if (it == known.end()) {
    // The answer is kept whatever it is, so a directory in which nothing was found is not asked
    // for again either.
    version_t v{};
    tm_string_record_t t = nl_rec(type), link_path, link_value;
    tm_file_get_file_version(&dirname, &t, &v.version, &v.data_path, &link_path, &link_value,
                             &v.found);
    it = known.emplace(key, v).first;
  }
  *version = it->second.version;
  tm_copy_line(&it->second.data_path, data_path);
  *found = it->second.found;
}

// Does no range check of its own, so the id must be valid already. The passes of name_nets rely on
// getting the record itself: what they set through the pointer is read back by later calls.
tm_object_net_rec_t* net_rec(tm_file_index_t fi, INTEGER16 id) {
  tm_object_net_rec_t* n;
  tm_net_info_ptr(fi, id, &n, status);
  return n;
}

// Ids start at 1. The loops over nets, instances, symbols and pins use this as their end test, so
// an id of 0 or one above highest ends them.
bool valid_id(INTEGER16 id, INTEGER16 highest) {
  return id >= 1 && id <= highest;
}

// A count equal to nl_max_errors still goes on; the next error cuts the walk. Tolerated errors
// count towards this limit too, and walk_cut then fails the run even if all of them were
// tolerated.
bool too_many_errors() {
  if (tm_vext.num_errors <= nl_max_errors) return false;
  walk_cut = true;
  return true;
}

const char* tag() {
  return cur_fmt->tag;
}

}  // namespace

// ---- Small helpers ----

tm_string_record_t nl_rec(const char* text) {
  tm_string_record_t r{};
  tm_copy_string(text, static_cast<INTEGER32>(strlen(text)), &r);
  return r;
}

tm_string_record_t nl_rec(const std::string& text) {
  tm_string_record_t r{};
  // A longer text is cut without a message: of 250 characters the first 199 stay. Paths that must
  // be whole are therefore kept as std::string.
  const size_t n = text.size() > 199 ? 199 : text.size();
  tm_copy_string(text.data(), static_cast<INTEGER32>(n), &r);
  return r;
}

std::string nl_str(const tm_string_record_t& r) {
  // A negative length is taken as empty; cast to size_t it would become a huge count.
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

void nl_strip_quotes(tm_string_record_t* v) {
  // Single quotes are tried first and each kind is removed at most once. So '"a"' becomes a, while
  // "'a'" loses only its double quotes and becomes 'a'.
  for (char q : {'\'', '"'}) {
    // The length test keeps a value that is one lone quote from matching itself at both ends.
    if (v->len >= 2 && v->char_[0] == q && v->char_[v->len - 1] == q) {
      // The two ranges overlap, which memmove allows and memcpy does not.
      memmove(v->char_, v->char_ + 1, static_cast<size_t>(v->len - 2));
      v->len -= 2;
      v->char_[v->len] = '\0';
    }
  }
}

void nl_out_path(const tm_string_record_t& path) {
  printf("!!       \"%.*s\"\n", path.len, path.char_);
}

void nl_level_trailer(const nl_level_t& lv) {
  nl_out_path(lv.sim_path);
  nl_out_path(lv.file_path);
}

// The debug log's counterpart of nl_level_trailer, with the same two paths.
static void log_trailer(const nl_level_t& lv) {
  tm_debug("!!       \"%.*s\"\n", lv.sim_path.len, lv.sim_path.char_);
  tm_debug("!!       \"%.*s\"\n", lv.file_path.len, lv.file_path.char_);
}

// Does not return, since nl_set_status ends in exit. Callers depend on that: the code after a call
// goes on to use the value that was just refused.
void nl_fatal() {
  tm_count_add(&tm_vext.num_errors);
  nl_set_status(tm_code_file_data_invalid, status);
}

// Reads from the instance lv.inst_id, which is set just before instance_step. In symbol_step that
// field does not yet belong to the current symbol.
bool nl_inst_prop(nl_level_t& lv, const char* name, tm_string_record_t* value) {
  bool found = false;
  fu_get_valueof_prop_inst(lv.fi, lv.inst_id, nl_rec(name), value, &found);
  return found;
}

// Reads from lv.symbol_id, which is set before symbol_step and stays the same through the instance
// steps of that symbol.
bool nl_symb_prop(nl_level_t& lv, const char* name, tm_string_record_t* value) {
  bool found = false;
  fu_get_valueof_prop_symb(lv.fi, lv.symbol_id, nl_rec(name), value, &found);
  return found;
}

// ---- The fatal routine ----

void nl_set_status(INTEGER16 error_code, STATUS_T* st) {
  st->all = tm_status_base + error_code;
  // A code outside error_array is reported with an empty name instead of reading past the table.
  const char* name =
      (error_code >= 0 && error_code < tm_error_count) ? error_array[error_code] : "";
  tm_debug(" ?? error in TM_PACKAGE  code : %d\n", error_code);
  tm_debug(" ?? error  : %30s\n", name);
  printf(" ?? error in TM_PACKAGE  code : %d\n", error_code);
  printf(" ?? error  : %30s\n", name);
  tm_debug(" HALT \n");
  // The stopped run's netlist is never put in place: the previous one stays
  // whole.
  if (nl_ext != nullptr && nl_ext->netlistfile != nullptr) {
    toolkit::output::discard(nl_ext->netlistfile);
    nl_ext->netlistfile = nullptr;
    say_netlist_kept();
  }
  fflush(stdout);
  const int open = tm_vext.num_file_open;
  if (open == 0) exit(1);
  if (open <= 31) {
    for (int i = 0; i < open; ++i) {
      if (tm_vext.filear[i].file_io_id != nullptr) {
        fclose(tm_vext.filear[i].file_io_id);
        // The handle is cleared so that nothing later can close the same file a second time.
        tm_vext.filear[i].file_io_id = nullptr;
      }
    }
  }
  tm_debug_close();
  exit(1);
}

// ---- Master nets ----

INTEGER16 nl_master_net(const nl_format_t& fmt, tm_file_index_t fi, INTEGER16 net_id) {
  // Follows net_index from net to net until one points at itself; that net stands for the whole
  // group. With 7 linked to 5, 5 to 2 and 2 to itself, nets 7, 5 and 2 all give 2. Valid only once
  // name_nets has set the links of the level.
  const INTEGER16 highest = tm_id_max_of(fi, status);
  if (!valid_id(net_id, highest)) {
    tm_debug(" %s_MASTER_NET :    net_id: %d\n", fmt.tag, net_id);
    printf("!! Invalid net = %d\n", net_id);
    nl_fatal();
  }
  INTEGER16 cur = net_id;
  // The fourth net read must be its own master, so a chain may have three hops at most. This bound
  // also ends a ring such as 3 to 4 to 3, which would otherwise loop for good.
  for (int k = 1; k <= 4; ++k) {
    const INTEGER32 link = net_rec(fi, cur)->net_index;
    // The link is wider than an id, so its range is tested before the cast below narrows it.
    if (link < 1 || link > highest || (k == 4 && link != cur)) {
      tm_debug(" %s_MASTER_NET :   net_index_%d: %d  master_net_id:%d\n", fmt.tag, k, link, cur);
      printf("!! Invalid net(index_%d) = %d  master_net_id:%d\n", k, link, cur);
      nl_fatal();
    }
    if (link == cur) return cur;
    cur = static_cast<INTEGER16>(link);
  }
  return cur;  // not reached
}

// ---- Models ----

void nl_ptrto_old_model_record(const tm_string_record_t& name, nl_old_model_record_t** record,
                               bool* found) {
  *record = nullptr;
  *found = false;
  // An empty name is reported as not found, and a null chain counts as an empty list without a
  // look at the index.
  if (name.len == 0 || nl_ext->ptrto_last_model == nullptr) return;
  auto it = model_index().find(key_of(name));
  if (it == model_index().end()) return;
  *record = it->second;
  *found = true;
}

// An instance that is not a primitive stands for the sheet of its symbol's
// directory; when the walk is in that sheet already, the hierarchy contains
// itself and the run ends: its netlist would hold a sub-circuit that calls
// itself.
static void refuse_sheet_on_path(const nl_level_t& lv) {
  // Collects the directories of levels 1 to lv.level, the current one included. Slots of deeper
  // levels may still hold sheets of an earlier branch and are left out, as those are not on the
  // path to this instance.
  std::vector<tm_string_record_t> on_path;
  for (INTEGER16 k = 0; k < lv.level; ++k) {
    const tm_file_index_t slot = nl_ext->arrayof_file[k].file_index;
    // Slot numbers start at 1, while filear is indexed from 0.
    if (slot >= 1 && slot <= tm_max_file_slots) on_path.push_back(tm_vext.filear[slot - 1].dirname);
  }
  std::string chain;
  if (!tm_sheet_on_walk_path(on_path, lv.dirname, &chain)) return;
  tm_debug(" PROCESS_INST_OF_SHEET  : sheet contains itself : obj_inst_id  :%d\n", lv.inst_id);
  tm_debug(" sheets   : %s\n", chain.c_str());
  printf("!! Error : Sheet contains itself : %s \n", chain.c_str());
  nl_out_path(lv.instance_sim_path);
  nl_out_path(lv.file_pathname);
  nl_fatal();
}

// Returns true only for a name that was not yet listed, so a caller can define each model once. It
// compares and stores lv.nb_pin and lv.dirname, so both must already be those of the instance's
// symbol.
bool nl_register_model(nl_level_t& lv, const tm_string_record_t& name, bool primitive) {
  // Comes before the lookup because a name already listed returns further down and would never
  // reach this test.
  if (!primitive) refuse_sheet_on_path(lv);
  nl_old_model_record_t* r = nullptr;
  bool found = false;
  nl_ptrto_old_model_record(name, &r, &found);
  if (found) {
    // Every use of a model must have as many pins as the first one; a difference ends the run.
    if (r->nb_pin != lv.nb_pin) {
      tm_debug(" PROCESS_INST_OF_SHEET  : pin number Invalid : obj_inst_id  :%d\n", lv.inst_id);
      tm_debug(" file_pathname   : \"%.*s\"\n", lv.file_pathname.len, lv.file_pathname.char_);
      tm_debug(" instance_sim_path  : \"%.*s\"\n", lv.instance_sim_path.len,
               lv.instance_sim_path.char_);
      printf("!! Error : Pin Number Invalid  : %d  %d\n", lv.nb_pin, r->nb_pin);
      nl_out_path(lv.instance_sim_path);
      nl_out_path(lv.file_pathname);
      nl_fatal();
    }
    // One name, two different sub-circuits: the second would silently take
    // the first one's definition.
    if ((!r->primitive || !primitive) && !tm_string_iden_string(&r->dirname, &lv.dirname)) {
      // Two primitives may share a name across symbol directories; the difference counts only when
      // at least one of the two stands for a sheet. The error is not a tolerated one, so the walk
      // goes on to show further errors but the run ends with status 1.
      tm_count_add(&tm_vext.num_errors);
      tm_debug(" PROCESS_INST_OF_SHEET  : model of two symbols : obj_inst_id  :%d\n", lv.inst_id);
      printf("!! Error : Model \"%.*s\" already stands for the symbol of \"%.*s\" \n", name.len,
             name.char_, r->dirname.len, r->dirname.char_);
      nl_out_path(lv.instance_sim_path);
      nl_out_path(lv.file_pathname);
    }
    return false;
  }
  auto* n = static_cast<nl_old_model_record_t*>(tm_alloc_forever(sizeof(nl_old_model_record_t)));
  tm_copy_line(&name, &n->nvalue);
  n->nb_pin = lv.nb_pin;
  n->ptrto_prev_rec = nl_ext->ptrto_last_model;
  tm_copy_line(&lv.dirname, &n->dirname);
  n->primitive = primitive;
  // Both the chain and the index are updated: nl_ptrto_old_model_record needs a non-null chain
  // before it looks at the index.
  nl_ext->ptrto_last_model = n;
  model_index().emplace(key_of(name), n);
  return true;
}

// Walks the sub-sheet to its end before it returns, so the output of a nested sheet is written at
// the moment its instance is met. From a level equal to nl_max_level the next level is refused and
// the run ends.
void nl_expand_model(nl_level_t& lv, const tm_string_record_t& model_text,
                     const std::string& header_text, bool log_found) {
  tm_file_index_t fi_new = 0;
  bool found = false;
  nl_get_sheet_for_expand(*lv.fmt, lv.file_pathname, static_cast<INTEGER16>(lv.level + 1), &fi_new,
                          &found);
  if (log_found) tm_debug("  SHEET_FOUND  : %c\n", found ? 'T' : 'F');
  // Here a sheet that could not be had is fatal. An unchecked sheet, or one checked with errors,
  // comes back as found and is walked.
  if (!found) {
    tm_debug(" PROCESS_INST_OF_SHEET : No Sheet FOUND : obj_inst_id :%d\n", lv.inst_id);
    tm_debug(" file_pathname   : \"%.*s\"\n", lv.file_pathname.len, lv.file_pathname.char_);
    tm_debug(" instance_sim_path  : \"%.*s\"\n", lv.instance_sim_path.len,
             lv.instance_sim_path.char_);
    printf("!! Error : No Sheet FOUND  : inst_id :%d\n", lv.inst_id);
    nl_out_path(lv.instance_sim_path);
    nl_out_path(lv.file_pathname);
    nl_fatal();
  }
  nl_process_inst_of_sheet(*lv.fmt, lv.inst_id, static_cast<INTEGER16>(lv.level + 1),
                           lv.instance_sim_path, model_text, header_text, status);
  // The nested walk set expand_level to its own level; this puts back the level of the caller.
  nl_ext->expand_level = lv.level;
}

// ---- Pins ----

void nl_sortpin(INTEGER32 l, INTEGER32 r, nl_arsortpin_array_t a) {
  // Sorts a[l] to a[r], both ends included, by pin name. Pointers are swapped, not records. The
  // left part is done by recursion and the right part by the next round of the loop.
  for (;;) {
    INTEGER32 i = l, j = r;
    tm_string_record_t pivot;
    tm_copy_line(a[(l + r) / 2]->ptrto_pinname, &pivot);
    do {
      while (tm_is_less_than(a[i]->ptrto_pinname, &pivot)) ++i;
      while (tm_is_less_than(&pivot, a[j]->ptrto_pinname)) --j;
      // Equal names are swapped as well. If all names are the same, the two scans above do not
      // move, and only these steps of i and j bring the loop to its end.
      if (i <= j) {
        nl_sort_pin_rec_t* t = a[i];
        a[i] = a[j];
        a[j] = t;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) nl_sortpin(l, j, a);
    if (i >= r) return;
    l = i;
  }
}

// x has to be an upper-case letter, because only the name is converted before the comparison.
static bool is_letter(const tm_string_record_t* name, char x) {
  return name->len == 1 && tm_upper_case(name->char_[0]) == x;
}

void nl_sort_pinname(nl_level_t& lv, INTEGER16 symbol_id, INTEGER32* nb_pin) {
  const tm_file_index_t fi = lv.fi;
  const INTEGER16 highest = tm_id_max_of(fi, status);
  // The unsigned comparison refuses negative ids with the same test: -1 becomes 65535, which is
  // above any highest id.
  if (static_cast<uint16_t>(symbol_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" %s_SORT_PINNAME : symbol_id  :%d\n", tag(), symbol_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  if (tm_object_at(fi, symbol_id, status)->object_type != tm_type_symbol) {
    tm_debug(" %s_SORT_PINNAME : deleted : symbol_id : %d\n", tag(), symbol_id);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  nl_arsortpin_array_t& a = lv.pinarpt;
  INTEGER32 n = 0;
  INTEGER16 pin = 0, ppf = 0;
  const tm_string_record_t pin_key = nl_rec("PIN");
  kv_inq_symbol_first_pin_id(fi, symbol_id, &pin, &ppf, status);
  while (valid_id(pin, highest)) {
    INTEGER16 prop = 0;
    bool found = false;
    tm_find_property_name(fi, pin, &pin_key, &prop, &found);
    if (!found) {
      tm_debug("\n %s_SORT_PINNAME : file_index : %d\n", tag(), fi);
      tm_debug("!! No Prop PIN :  pin_id : %d\n", pin);
      printf("!! Error : Symbol pin without property PIN  : pin_id  : %d\n", pin);
      nl_out_path(lv.file_pathname);
      tm_say_design_unusable(fi, "a pin of a symbol in it has no property PIN");
      nl_fatal();
    }
    if (n < nl_max_sort_pin) {
      ++n;
      // A place gets its records once per level walk, and later symbols of the level fill them
      // again. What tm_alloc_forever hands out is not given back here, so allocating for every
      // symbol would add up.
      if (a[n] == nullptr) {
        a[n] = static_cast<nl_sort_pin_rec_t*>(tm_alloc_forever(sizeof(nl_sort_pin_rec_t)));
        a[n]->ptrto_pinname =
            static_cast<tm_string_record_t*>(tm_alloc_forever(sizeof(tm_string_record_t)));
        a[n]->ptrto_netname =
            static_cast<tm_string_record_t*>(tm_alloc_forever(sizeof(tm_string_record_t)));
      }
      // A reused record may still hold the net name of an instance of the previous symbol.
      a[n]->ptrto_netname->len = 0;
      kv_value_text(
          &reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(fi, prop, status))->nvalue,
          a[n]->ptrto_pinname);
      a[n]->pin_id = pin;
      // pin_n0 keeps the order in which the pins were met, and sorting does not change it. pin_fin
      // gets the same number for now and is written again after the sort.
      a[n]->pin_n0 = static_cast<INTEGER16>(n);
      lv.pin_fin[static_cast<size_t>(pin)] = static_cast<INTEGER16>(n);
    } else if (n == nl_max_sort_pin) {
      // The count stops one above the limit. That is enough for the test below to see too many
      // pins, and no place beyond the limit is ever filled.
      n = nl_max_sort_pin + 1;
    }
    kv_inq_symbol_next_pin_id(fi, &pin, &ppf, status);
  }
  *nb_pin = n;
  if (n < 1 || n > nl_max_sort_pin) {
    tm_debug(" %s_SORT_PINNAME : nb_pin  :%d\n", tag(), n);
    printf(n < 1 ? "!! Error : Symbol without pins \n"
                 : "!! Error : Symbol with more than 256 pins \n");
    nl_out_path(lv.file_pathname);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  if (n == 1) {
    lv.pin_fin[static_cast<size_t>(a[1]->pin_id)] = 1;
    return;
  }
  nl_sortpin(1, n, a);
  // Sorting leaves transistor pins in alphabetical order, and two sets of names are put in another
  // one. B C E becomes C B E, with a fourth pin after E left in place; B D G S becomes D G S B.
  // Three pins named D G S already come out that way.
  if (n == 3 || n == 4) {
    if (is_letter(a[1]->ptrto_pinname, 'B') && is_letter(a[2]->ptrto_pinname, 'C') &&
        is_letter(a[3]->ptrto_pinname, 'E')) {
      nl_sort_pin_rec_t* t = a[1];
      a[1] = a[2];
      a[2] = t;
    } else if (n == 4 && is_letter(a[1]->ptrto_pinname, 'B') &&
               is_letter(a[2]->ptrto_pinname, 'D') && is_letter(a[3]->ptrto_pinname, 'G') &&
               is_letter(a[4]->ptrto_pinname, 'S')) {
      nl_sort_pin_rec_t* b = a[1];
      a[1] = a[2];
      a[2] = a[3];
      a[3] = a[4];
      a[4] = b;
    }
  }
  // The sort and the swaps moved the records, so the places noted while reading the pins no longer
  // hold.
  for (INTEGER32 k = 1; k <= n; ++k)
    lv.pin_fin[static_cast<size_t>(a[k]->pin_id)] = static_cast<INTEGER16>(k);
}

// Gives each pin of instance lv.inst_id its net name, in the sorted places of its symbol.
// name_nets must have finished the level, and nl_sort_pinname must have run for this symbol; the
// names of the previous instance are overwritten.
void nl_instance_pin_nets(nl_level_t& lv) {
  const tm_file_index_t fi = lv.fi;
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(fi, lv.inst_id, &pin, &ppf, status);
  while (valid_id(ppf, lv.highest)) {
    // The loop ends on the property family id, not on the pin id. A bad pin id beside a valid
    // family therefore gets place 0 and is stopped below rather than passed over.
    const INTEGER16 p = valid_id(pin, lv.highest) ? lv.pin_fin[static_cast<size_t>(pin)] : 0;
    // Each stop names the instance and its symbol's file on standard output.
    auto stop = [&](const std::string& what) {
      printf("!! Error : %s  : inst_id :%d\n", what.c_str(), lv.inst_id);
      nl_out_path(lv.instance_sim_path);
      nl_out_path(lv.file_pathname);
      nl_fatal();
    };
    if (p < 1 || p > lv.nb_pin) {
      tm_debug("!! Pin Sort Invalid : n0_pin : %d    : nb_pin : %d\n", p, lv.nb_pin);
      tm_debug(" file_pathname   : \"%.*s\"\n", lv.file_pathname.len, lv.file_pathname.char_);
      stop("Pin Sort Invalid");
    }
    // pin_fin is not cleared between symbols, so a pin of an earlier symbol still has a place
    // there that can lie in range. Comparing the ids finds such a pin.
    if (lv.pinarpt[p]->pin_id != pin) {
      tm_debug(
          " !! Pin Sort Invalid : n0_pin : %d  : nb_pin : %d  : pin_id : %d  : pinar_pinid : %d\n",
          p, lv.nb_pin, pin, lv.pinarpt[p]->pin_id);
      tm_debug(" file_pathname   : \"%.*s\"\n", lv.file_pathname.len, lv.file_pathname.char_);
      stop("Pin Sort Invalid");
    }
    tm_object_pinpropfam_rec_t* pf;
    tm_pinpropfam_info_ptr(fi, ppf, &pf, status);
    if (!valid_id(pf->net, lv.highest)) {
      tm_debug(" PROCESS_INST_OF_SHEET  : obj_inst_id  :%d", lv.inst_id);
      tm_debug("   : pinpropfam_id  :%d", ppf);
      tm_debug("  :  invalid netid : %d\n", pf->net);
      stop("Pin \"" + nl_str(*lv.pinarpt[p]->ptrto_pinname) +
           "\" connected to Invalid  NET  : net_id  : " + std::to_string(pf->net));
    }
    // The name is taken from the master net of the group. Nets joined by name thus give one name,
    // even where their own probe names differ.
    const INTEGER16 m = nl_master_net(*lv.fmt, fi, pf->net);
    tm_copy_line(&net_rec(fi, m)->ptrto_probe->name, lv.pinarpt[p]->ptrto_netname);
    kv_inq_inst_next_pin_id(fi, &pin, &ppf, status);
  }
}

// ---- Sub-sheets ----

void nl_get_sheet_for_expand(const nl_format_t& fmt, const tm_string_record_t& file_path,
                             INTEGER16 level, tm_file_index_t* file_index, bool* sheet_found) {
  *file_index = 0;
  *sheet_found = false;
  // Brings the sheet that belongs to a symbol file into the slot of the given level. Callers must
  // go by sheet_found and not by file_index: for a sheet without a primary object the index is set
  // while sheet_found stays false.
  const char* t = fmt.tag;
  auto log_path = [&] { tm_debug(" file_path : \"%.*s\"\n", file_path.len, file_path.char_); };
  if (level < 1 || level > nl_max_level) {
    tm_debug(" %s_GET_SHEET_FOR_EXPAND : level : %d\n", t, level);
    log_path();
    nl_set_status(tm_code_file_data_invalid, status);
  }
  const std::string path = nl_str(file_path);
  // The directory is what stands before the last slash and the version what follows the last
  // underscore: /lib/nand/symbol_3 gives /lib/nand and 3. A path without a slash gives an empty
  // directory.
  const size_t slash = path.rfind('/');
  const tm_string_record_t dirname =
      nl_rec(slash == std::string::npos ? std::string() : path.substr(0, slash));
  const size_t us = path.rfind('_');
  const tm_string_record_t vtext = nl_rec(us == std::string::npos ? path : path.substr(us + 1));

  tm_string_record_t sheet_type = nl_rec("sheet");
  tm_string_record_t data_path;
  INTEGER16 cur_version = 0;
  bool found = false;
  file_version(dirname, "symbol", &cur_version, &data_path, &found);
  if (!found) {
    tm_count_add(&tm_vext.num_errors);
    printf("!! Error : Symbol of Symbol \"%.*s\"  not found ?\n", dirname.len, dirname.char_);
    tm_debug(" %s_GET_SHEET_FOR_EXPAND : no version found : dirname : \"%.*s\"\n", t, dirname.len,
             dirname.char_);
    log_path();
    return;
  }
  INTEGER16 number = 0;
  bool bad = false;
  tm_string_to_int16(&vtext, &number, &bad);
  if (bad) {
    // Counted as tolerated, because the version number serves only for the comparison below. With
    // number set to 0 the old-version warning follows as well, unless the current version is 0.
    tm_count_add(&tm_vext.num_errors);
    ++tolerated_errors;
    number = 0;
    tm_debug(" ERROR version   : #%.*s#\n", vtext.len, vtext.char_);
    printf("!! Error : Symbol File Version of \"%.*s\"  Invalid ?\n", dirname.len, dirname.char_);
  }
  if (number != cur_version) {
    tm_debug(" %s_GET_SHEET_FOR_EXPAND : WARNING : fileversion   : %d  %d\n", t, number,
             cur_version);
    log_path();
    // Only a warning: the sheet looked up next is the current one of the directory, whatever
    // version the symbol path names.
    ++nl_num_warnings;
    printf("!! Warning : using old version of : \"%.*s\" \n", file_path.len, file_path.char_);
  }
  tm_string_record_t sheet_path;
  found = false;
  file_version(dirname, "sheet", &cur_version, &sheet_path, &found);
  auto not_found = [&](const char* what) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug(" %s_GET_SHEET_FOR_EXPAND : %s : dirname : \"%.*s\"\n", t, what, dirname.len,
             dirname.char_);
    log_path();
    printf("!! Error : Sheet of INStance  \"%.*s\"   Not found ?\n", dirname.len, dirname.char_);
  };
  if (!found) {
    not_found("sheet not found");
    return;
  }
  // Level 1 uses entry 0. An entry without a file index gets a newly opened file, one with the
  // wanted sheet is used as it stands, and one with another sheet is closed and reopened under the
  // same index.
  nl_file_record_t& rec = nl_ext->arrayof_file[level - 1];
  if (rec.file_index == 0) {
    tm_file_index_t fi = 0;
    tm_file_open(&dirname, &sheet_type, &fi, status);
    if (fi < 1) {
      not_found("open sheet not found");
      return;
    }
    rec.file_index = fi;
    tm_copy_line(&sheet_path, &rec.file_path);
  } else if (tm_string_iden_string(&rec.file_path, &sheet_path)) {
    *file_index = rec.file_index;
    *sheet_found = true;
    // The sheet has been through the tests below when it was opened, so leaving here keeps its
    // errors from being counted again for each use.
    return;
  } else {
    tm_copy_line(&sheet_path, &rec.file_path);
    STATUS_T st{};
    tm_file_close(rec.file_index, false, &st);
    bool vfound = false;
    tm_file_reopen(rec.file_index, &dirname, &sheet_type, &vfound, &st);
    if (!vfound) {
      not_found("Reopen sheet not found");
      return;
    }
  }
  *file_index = rec.file_index;
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(rec.file_index, &primary, status);
  if (primary < 1) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug(" %s_GET_SHEET_FOR_EXPAND : sheet not found : segid_prim : %d\n", t, primary);
    log_path();
    printf("!! Error : Sheet of INStance  \"%.*s\"   Invalid ?\n", dirname.len, dirname.char_);
    return;
  }
  *sheet_found = true;
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(rec.file_index, &h, status);
  // Both cases add to tolerated_errors as well as to the error count, so they alone do not fail
  // the run. sheet_found is already true and the sheet is walked.
  if (h->U1.check_data_done != 2) {
    tm_count_add(&tm_vext.num_errors);
    ++tolerated_errors;
    printf("!! Error : Sheet of INStance  \"%.*s\"    NOT CHECKED ?\n", dirname.len, dirname.char_);
  } else if (h->U1.num_errors != 0) {
    tm_count_add(&tm_vext.num_errors);
    ++tolerated_errors;
    printf("!! Error : Sheet of INStance  \"%.*s\"    WITH Error(s) ?\n", dirname.len,
           dirname.char_);
  }
}

// ---- Net naming and merging of one level ----

namespace {

// The length must be 6 or 7, so a bare PORT of four characters is not a port class.
bool is_port_class(const tm_string_record_t& c) {
  return (c.len == 6 || c.len == 7) && tm_const_equal_string("PORT", &c);
}

bool is_global_class(const tm_string_record_t& c) {
  return c.len == 1 && tm_upper_case(c.char_[0]) == 'G';
}

// Needs the probe record that the first pass of name_nets allocates for every net.
void set_probe_name(tm_file_index_t fi, INTEGER16 net, const tm_string_record_t& name) {
  tm_copy_line(&name, &net_rec(fi, net)->ptrto_probe->name);
}

// The first pin's net of a port or global instance, checked.
INTEGER16 first_pin_net(nl_level_t& lv, INTEGER16 inst, INTEGER16* pin, INTEGER16* ppf, bool port,
                        const tm_string_record_t& port_name) {
  // Only the first pin of the instance is looked at, and its ids are handed back through pin and
  // ppf. The result is the net of that pin itself, so callers still have to ask for its master.
  // The port flag changes just the wording of the messages.
  kv_inq_inst_first_pin_id(lv.fi, inst, pin, ppf, status);
  tm_object_pinpropfam_rec_t* pf;
  tm_pinpropfam_info_ptr(lv.fi, *ppf, &pf, status);
  if (!valid_id(pf->net, lv.highest)) {
    if (port && !lv.fmt->spaced_log) {
      tm_debug(" PROCESS_INST_OF_SHEET  : obj_inst_id:%d", inst);
      tm_debug("   : pinpropfam_id:%d", *ppf);
    } else {
      tm_debug(" PROCESS_INST_OF_SHEET  : obj_inst_id  :%d", inst);
      tm_debug("   : pinpropfam_id  :%d", *ppf);
    }
    tm_debug("  :  invalid netid : %d\n", pf->net);
    if (port)
      printf("!! Error : PORT connected to Invalid  NET  : net_id  : %d  \"%.*s\" \n", pf->net,
             port_name.len, port_name.char_);
    else
      printf("!! Invalid  NET Object id  = %d\n", pf->net);
    nl_level_trailer(lv);
    nl_fatal();
  }
  return pf->net;
}

// Ports and globals joined by name: a record of a name already met joins the
// group of this pin to the record's group.
void join_by_name(nl_level_t& lv, name_list_t& list, const tm_string_record_t& name,
                  const tm_string_record_t& probe_name, INTEGER16 m, bool port,
                  std::vector<bool>& generated) {
  nl_name_record_t* r = list.find(name);
  if (r == nullptr) {
    // The first instance of a name gives the group its name, in place of a local, generated or
    // earlier one.
    list.add(name, m);
    set_probe_name(lv.fi, m, probe_name);
    // The name now comes from the design, so the renaming at the end of name_nets must leave it
    // alone.
    generated[static_cast<size_t>(m)] = false;
    return;
  }
  if (!valid_id(r->net_id, lv.highest)) {
    tm_debug(port ? "!!PORT with  invalid :  .net_id : %d\n"
                  : "!! Global with  invalid :  .net_id : %d\n",
             r->net_id);
    printf(port ? "!! Invalid  PORT   Object id  = %d\n" : "!! Invalid GLOBAL   Object id  = %d\n",
           r->net_id);
    nl_level_trailer(lv);
    nl_fatal();
  }
  const INTEGER16 m2 = nl_master_net(*lv.fmt, lv.fi, r->net_id);
  // m has to be a master: linking it moves its whole group. If port A is first met on net 3 and
  // then on group 8, which also holds net 9, net 8 is linked to 3, and 9 reaches 3 through 8.
  if (m2 != m) net_rec(lv.fi, m)->net_index = m2;
}

// No two records of the list may stand on one group.
void check_groups(nl_level_t& lv, const name_list_t& list, const char* kind) {
  // Taken from newest to oldest, which decides which pair the message below names first.
  std::vector<nl_name_record_t*> recs;
  for (nl_name_record_t* r = list.last; r != nullptr && recs.size() < 30000; r = r->ptrto_prev_rec)
    recs.push_back(r);
  if (recs.empty()) return;
  if (!valid_id(recs[0]->net_id, lv.highest)) {
    tm_debug("!!  %s   invalid (verif_1): father_net_id : %d\n", kind, recs[0]->net_id);
    log_trailer(lv);
    nl_fatal();
  }
  const INTEGER16 m0 = nl_master_net(*lv.fmt, lv.fi, recs[0]->net_id);
  for (size_t k = 1; k < recs.size(); ++k) {
    if (!valid_id(recs[k]->net_id, lv.highest)) {
      tm_debug("!!  %s   invalid (verif_2): father_net_id : %d   net_id : %d\n", kind, m0,
               recs[k]->net_id);
      log_trailer(lv);
      nl_fatal();
    }
  }
  // The first record, from the newest, that shares its group with an older
  // one, and the newest of those older ones.
  std::vector<INTEGER16> master(recs.size());
  // emplace keeps the first entry of a key, and the records run from the newest, so each group
  // maps to the place of its newest record.
  std::unordered_map<INTEGER16, size_t> newest_of_group;
  for (size_t k = 0; k < recs.size(); ++k) {
    master[k] = nl_master_net(*lv.fmt, lv.fi, recs[k]->net_id);
    newest_of_group.emplace(master[k], k);
  }
  // The list holds each name once, so two records on one group are two different names. With
  // masters 5, 2, 5, 2 from the newest on, place 0 is the newest of group 5 and place 2 shares it:
  // the message names these two and the run ends.
  for (size_t k = 0; k < recs.size(); ++k) {
    if (newest_of_group[master[k]] != k) continue;
    for (size_t j = k + 1; j < recs.size(); ++j) {
      if (master[j] != master[k]) continue;
      const tm_string_record_t& a = recs[k]->nvalue;
      const tm_string_record_t& b = recs[j]->nvalue;
      char line[600];
      snprintf(line, sizeof line,
               "!! ERROR : 2 differents %ss connected on same equipot  : master_net_id: %d  "
               "\"%.*s\"  \"%.*s\" \n",
               kind, master[k], a.len, a.char_, b.len, b.char_);
      tm_debug("%s", line);
      printf("%s", line);
      log_trailer(lv);
      nl_level_trailer(lv);
      nl_fatal();
    }
  }
}

// Names every net of the level and joins the nets of one name, of one port
// name and of one global name. False when the error limit ended the level.
bool name_nets(nl_level_t& lv) {
  // The order of the passes settles which name wins: a port name replaces a NET value on the
  // group's master, and a global name replaces both. Each pass starts from the groups that the one
  // before it left.
  const tm_file_index_t fi = lv.fi;
  const INTEGER16 highest = lv.highest;
  INTEGER16 fam = 0, net = 0;
  // Indexed by net id, hence one more entry than the highest id. True marks a net whose name was
  // made up here.
  std::vector<bool> generated(static_cast<size_t>(highest) + 1, false);

  kv_inq_first_net_id(fi, &fam, &net, status);
  for (; valid_id(net, highest); kv_inq_next_net_id(fi, &net, status)) {
    tm_object_net_rec_t* n = net_rec(fi, net);
    if (n->is_bus) {
      if (lv.fmt->spaced_log)
        tm_debug(" PROCESS_INST_OF_SHEET  : net_id  :%d", net);
      else
        tm_debug(" PROCESS_INST_OF_SHEET  : net_id:%d", net);
      tm_debug("  :  Bus not ALLOWED : \n");
      printf("!! ERROR : BUS is NOT YET implemented is this netlister version .\n");
      nl_level_trailer(lv);
      nl_fatal();
    }
    // This pass finishes over all nets before any is named. It clears links left by an earlier
    // walk of the same open sheet, and nl_master_net refuses a link of 0 that was never set again.
    n->net_index = 0;
    n->ptrto_probe =
        static_cast<tm_display_probe_rec_t*>(tm_alloc_forever(sizeof(tm_display_probe_rec_t)));
  }

  name_list_t locals;
  const tm_string_record_t net_key = nl_rec("NET");
  kv_inq_first_net_id(fi, &fam, &net, status);
  for (; valid_id(net, highest); kv_inq_next_net_id(fi, &net, status)) {
    // Tested at each net, so a level is left soon after the limit is passed.
    if (too_many_errors()) return false;
    tm_string_record_t value;
    bool found = false;
    fu_get_valueof_prop_net(fi, net, net_key, &value, &found);
    tm_object_net_rec_t* n = net_rec(fi, net);
    tm_string_record_t name;
    // An empty NET value names nothing: the net is named as an unnamed one.
    if (!found || value.len == 0) {
      // A net without a name of its own starts as its own master.
      n->net_index = net;
      name = nl_rec(lv.fmt->unnamed_prefix + std::to_string(net));
      generated[static_cast<size_t>(net)] = true;
    } else if (nl_name_record_t* r = locals.find(value); r == nullptr) {
      n->net_index = net;
      locals.add(value, net);
      name = value;
    } else {
      if (!valid_id(r->net_id, highest)) {
        tm_debug("!! Local NET with Prop NET  invalid : father_net_id : %d   net_id : %d\n",
                 r->net_id, net);
        nl_fatal();
      }
      // Joins the net to the first one with the same value, whatever the case of the letters: with
      // net 4 named clk and net 9 named CLK, net 9 is linked to 4 and the group is called clk.
      n->net_index = r->net_id;
      name = value;
    }
    set_probe_name(fi, net, name);
  }

  name_list_t ports;
  const tm_string_record_t class_key = nl_rec("CLASS"), global_key = nl_rec("GLOBAL");
  INTEGER16 ifam = 0, inst = 0;
  kv_inq_first_inst_id(fi, &ifam, &inst, status);
  for (; valid_id(inst, highest); kv_inq_next_inst_id(fi, &inst, status)) {
    if (too_many_errors()) return false;
    tm_string_record_t cls;
    bool found = false;
    fu_get_valueof_prop_inst(fi, inst, class_key, &cls, &found);
    if (!found || !is_port_class(cls)) continue;
    tm_object_instance_rec_t* ir;
    tm_instance_info_ptr(fi, inst, &ir, status);
    // The marks take ports out of the later passes: the global pass skips the instance, and the
    // symbol loop of the level skips a marked symbol with all its instances. Ports thus never
    // reach instance_step.
    tm_set_object_picked(fi, inst, true, status);
    tm_set_object_picked(fi, ir->symbol, true, status);
    INTEGER16 pin = 0, ppf = 0;
    kv_inq_inst_first_pin_id(fi, inst, &pin, &ppf, status);
    // An empty NET names nothing: the symbol pin's is taken, as when the
    // pin property family has none.
    tm_string_record_t pname;
    // A NET on the pin of this one instance goes before the one on the symbol's pin, which all its
    // instances share.
    fu_get_valueof_prop_pinpropfam(fi, ppf, net_key, &pname, &found);
    if (!found || pname.len == 0) fu_get_valueof_prop_pin(fi, pin, net_key, &pname, &found);
    if (!found || pname.len == 0) {
      tm_debug("!! PORT without property NET : obj_inst_id  : %d\n", inst);
      printf("!! Error : PORT without property NET  : inst_id  : %d\n", inst);
      nl_level_trailer(lv);
      nl_fatal();
    }
    const INTEGER16 pnet = first_pin_net(lv, inst, &pin, &ppf, true, pname);
    const INTEGER16 m = nl_master_net(*lv.fmt, fi, pnet);
    join_by_name(lv, ports, pname, pname, m, true, generated);
  }
  check_groups(lv, ports, "port");

  name_list_t globals;
  kv_inq_first_inst_id(fi, &ifam, &inst, status);
  for (; valid_id(inst, highest); kv_inq_next_inst_id(fi, &inst, status)) {
    if (too_many_errors()) return false;
    bool picked = false;
    tm_inq_object_picked(fi, inst, &picked, status);
    // Ports were marked by the pass above, so an instance cannot be both a port and a global.
    if (picked) continue;
    tm_string_record_t cls, gname;
    bool found = false;
    fu_get_valueof_prop_inst(fi, inst, class_key, &cls, &found);
    if (!found || !is_global_class(cls)) continue;
    // An empty GLOBAL names nothing: the instance is no global.
    fu_get_valueof_prop_inst(fi, inst, global_key, &gname, &found);
    if (!found || gname.len == 0) continue;
    tm_object_instance_rec_t* ir;
    tm_instance_info_ptr(fi, inst, &ir, status);
    tm_set_object_picked(fi, inst, true, status);
    tm_set_object_picked(fi, ir->symbol, true, status);
    INTEGER16 pin = 0, ppf = 0;
    const INTEGER16 gnet = first_pin_net(lv, inst, &pin, &ppf, false, gname);
    const INTEGER16 m = nl_master_net(*lv.fmt, fi, gnet);
    // GROUND appears in the netlist as net 0. The list still keeps it under its own name, so the
    // next GROUND instance is found and joined.
    const tm_string_record_t probe = tm_const_iden_string("GROUND", &gname) ? nl_rec("0") : gname;
    join_by_name(lv, globals, gname, probe, m, false, generated);
  }
  check_groups(lv, globals, "global");

  // A generated name that a designer also gave to another group would join
  // the two groups in the netlist: such a generated name takes a suffix.
  std::unordered_map<std::string, INTEGER16> given;
  // Collects the names that the design gave to groups. Only master nets matter, as the names of
  // the others are not written.
  kv_inq_first_net_id(fi, &fam, &net, status);
  for (; valid_id(net, highest); kv_inq_next_net_id(fi, &net, status)) {
    tm_object_net_rec_t* n = net_rec(fi, net);
    if (n->net_index == net && !generated[static_cast<size_t>(net)])
      given.emplace(key_of(n->ptrto_probe->name), net);
  }
  kv_inq_first_net_id(fi, &fam, &net, status);
  for (; valid_id(net, highest); kv_inq_next_net_id(fi, &net, status)) {
    tm_object_net_rec_t* n = net_rec(fi, net);
    if (n->net_index != net || !generated[static_cast<size_t>(net)]) continue;
    // A copy, because set_probe_name overwrites this record before the message shows the old name.
    const tm_string_record_t old = n->ptrto_probe->name;
    if (given.count(key_of(old)) == 0) continue;
    tm_string_record_t fresh = old;
    // With a prefix of N, unnamed net 12 is called N12. If the design names another net n12, net
    // 12 becomes N12_1, or N12_2 when N12_1 is given too.
    for (int k = 1; given.count(key_of(fresh)) != 0; ++k)
      fresh = nl_rec(nl_str(old) + "_" + std::to_string(k));
    set_probe_name(fi, net, fresh);
    ++nl_num_warnings;
    printf("!! Warning : net name \"%.*s\" is also given to net %d : net %d renamed \"%.*s\" \n",
           old.len, old.char_, given[key_of(old)], net, fresh.len, fresh.char_);
    nl_level_trailer(lv);
  }
  return true;
}

}  // namespace

// ---- One level ----

void nl_process_inst_of_sheet(const nl_format_t& fmt, INTEGER16 obj_inst_id_1, INTEGER16 level,
                              const tm_string_record_t& sim_path,
                              const tm_string_record_t& model_name, const std::string& net_list,
                              STATUS_T* st) {
  (void)st;
  // The sheet of the level must already stand in arrayof_file: root puts it there for level 1 and
  // nl_get_sheet_for_expand for the others.
  const char* t = fmt.tag;
  if (level < 1 || level > nl_max_level) {
    tm_debug(" %s_PROCESS_INST_OF_SHEET : level : %d\n", t, level);
    tm_debug(" sim_path   : \"%.*s\"\n", sim_path.len, sim_path.char_);
    printf("!! Invalid level = %d\n", level);
    nl_fatal();
  }
  const nl_file_record_t& rec = nl_ext->arrayof_file[level - 1];
  if (rec.file_index < 1 || rec.file_index > tm_max_file_slots) {
    tm_debug(" %s_PROCESS_INST_OF_SHEET : file_index : %d\n", t, rec.file_index);
    tm_debug(" sim_path   : \"%.*s\"\n", sim_path.len, sim_path.char_);
    printf("!! Invalid file_index  = %d\n", rec.file_index);
    nl_fatal();
  }
  nl_ext->expand_level = level;

  // Each active level has its own record, so a nested walk leaves the caller's symbol, instance
  // and pin places as they were. It lives on the heap since up to nl_max_level of them exist at
  // once.
  auto lvp = std::make_unique<nl_level_t>();
  nl_level_t& lv = *lvp;
  lv.fmt = &fmt;
  lv.fi = rec.file_index;
  lv.level = level;
  lv.obj_inst_id_1 = obj_inst_id_1;
  tm_copy_line(&sim_path, &lv.sim_path);
  tm_copy_line(&model_name, &lv.model_name);
  lv.net_list = net_list;
  tm_copy_line(&rec.file_path, &lv.file_path);
  tm_debug(" %s_PROCESS_INST_OF_SHEET : start : level : %d : \"%.*s\"\n", t, level, sim_path.len,
           sim_path.char_);

  fmt.level_header(nl_ext->netlistfile, lv.sim_path);
  fmt.level_header(nl_ext->netlistfile, lv.file_path);
  // What is written stays in the file also when a fatal status of the
  // toolkit ends the run (it aborts without closing the netlist).
  fflush(nl_ext->netlistfile);
  // nl_sort_pinname takes a null pointer as a place whose records are still to be allocated.
  for (auto& e : lv.pinarpt) e = nullptr;
  printf("# Processing : \"%.*s\" \n", lv.sim_path.len, lv.sim_path.char_);

  const tm_file_index_t fi = lv.fi;
  lv.highest = tm_id_max_of(fi, status);
  const INTEGER16 highest = lv.highest;
  // Place 0 means that the pin has not been sorted; real places start at 1.
  lv.pin_fin.assign(static_cast<size_t>(highest) + 1, 0);
  // The counter is wider than an id: with a highest id of 32767, a 16-bit counter could never go
  // past it to end the loop.
  for (INTEGER32 k = 1; k <= highest; ++k) {
    const INTEGER16 id = static_cast<INTEGER16>(k);
    tm_object_gene_rec_t* g = tm_object_at(fi, id, status);
    if (tm_gene_deleted(g)) {
      tm_debug(" %s_PROCESS_INST_OF_SHEET : file_index : %d", t, fi);
      tm_debug(" level      : %d", level);
      tm_debug(" sim_path   : \"%.*s\"\n", sim_path.len, sim_path.char_);
      tm_debug("!! Object deleted  : %d", id);
      tm_debug("   : obj_type : %15s\n", tm_type_name(g->object_type));
      printf("!! Invalid  Object ( deleted )  = %d\n", id);
      nl_level_trailer(lv);
      nl_fatal();
    }
    // A sheet can be walked more than once while it stays open, so every object starts again from
    // a status of 0.
    g->status = 0;
  }

  // Leaves without level_end when the error limit was passed; walk_cut then keeps this netlist
  // from being put in place.
  if (!name_nets(lv)) return;

  const tm_string_record_t inst_key = nl_rec("INST");
  INTEGER16 sfam = 0, sym = 0;
  kv_inq_first_symbol_id(fi, &sfam, &sym, status);
  for (; valid_id(sym, highest); kv_inq_next_symbol_id(fi, &sym, status)) {
    if (too_many_errors()) return;
    bool picked = false;
    tm_inq_object_picked(fi, sym, &picked, status);
    // These are the symbols of ports and globals, marked by name_nets.
    if (picked) continue;
    lv.symbol_id = sym;
    tm_object_symbol_rec_t* sr;
    tm_symbol_info_ptr(fi, sym, &sr, status);
    tm_string_record_t ftype;
    INTEGER16 version = 0;
    bool bad = false, found = false;
    tm_get_path_n0version(&sr->path, &lv.dirname, &ftype, &version, &bad);
    // The version in the symbol's path is replaced by the current one, and file_pathname becomes
    // the path that messages and nl_expand_model use.
    file_version(lv.dirname, "symbol", &version, &lv.file_pathname, &found);
    if (!found) {
      tm_debug("!! current version of the symbol not existing : symbol_id : %d\n", sym);
      tm_debug(" file_pathname   : \"%.*s\"\n", lv.file_pathname.len, lv.file_pathname.char_);
      printf("!! Error : No current version of : \"%.*s\" \n", lv.file_pathname.len,
             lv.file_pathname.char_);
      nl_level_trailer(lv);
      nl_fatal();
    }
    // Done once per symbol and before both steps, as all its instances share the sorted pins. The
    // arrays hold one symbol at a time, so instances must be handled within this round.
    nl_sort_pinname(lv, sym, &lv.nb_pin);
    lv.symbol_params.clear();
    // symbol_step may be null. level_header, instance_step and level_end are called without a
    // test, so every format must supply them.
    if (fmt.symbol_step != nullptr) fmt.symbol_step(lv);

    INTEGER16 inst = 0;
    kv_inq_first_inst_ofsymb_id(fi, sym, &inst, status);
    while (valid_id(inst, highest)) {
      if (too_many_errors()) return;
      bool ipicked = false;
      tm_inq_object_picked(fi, inst, &ipicked, status);
      if (!ipicked) {
        tm_set_object_picked(fi, inst, true, status);
        lv.inst_id = inst;
        fu_get_valueof_prop_inst(fi, inst, inst_key, &lv.instance_name, &found);
        // The top level has an empty sim_path, so an instance U3 there becomes /U3, and an unnamed
        // instance with id 12 inside it /U3/I_12.
        tm_copy_line(&lv.sim_path, &lv.instance_sim_path);
        tm_concat_const("/", &lv.instance_sim_path);
        if (lv.instance_name.len > 0) {
          tm_concat_line(&lv.instance_name, &lv.instance_sim_path);
        } else {
          tm_concat_const("I_", &lv.instance_sim_path);
          tm_concat_const(std::to_string(inst).c_str(), &lv.instance_sim_path);
        }
        // This step may expand a sub-sheet and so run a whole nested walk. The loop can go on
        // afterwards because its ids are local and lv belongs to this level.
        fmt.instance_step(lv);
      }
      kv_inq_next_inst_ofsymb_id(fi, sym, &inst, status);
    }
  }

  // Written only after all symbols are through, so everything nested in this level stands before
  // it.
  fmt.level_end(lv);
  fflush(nl_ext->netlistfile);
  tm_debug(" %s_PROCESS_INST_OF_SHEET : end : level : %d\n", t, level);
}

// ---- The program ----

namespace {

void print_counts(const char* program) {
  printf("\n -- %s  Execution complete...", program);
  // The singular is used for 0 as well as 1, giving "0 error, 1 warning".
  printf(tm_vext.num_errors < 2 ? "%d error, " : "%d errors, ", tm_vext.num_errors);
  printf(nl_num_warnings < 2 ? "%d warning --\n" : "%d warnings --\n", nl_num_warnings);
}

void both(const char* format, const char* text) {
  printf(format, text);
  tm_debug(format, text);
}

// Prepares the log, the netlist and the top sheet, starts the walk at level 1 and decides at the
// end whether the new netlist replaces the old one. Returns 0 if it does and 1 if the run failed.
int root(const nl_format_t& fmt, int argc, char* argv[]) {
  STATUS_T st{};
  tm_vext.num_errors = 0;
  nl_num_warnings = 0;
  printf("%23s%s\n", "", fmt.title);

  // The debug log in the current directory.
  tm_string_record_t dname = nl_rec(fmt.debug_name);
  tm_check_string(&dname);
  // It is never written through a symbolic link: one planted there is
  // refused, and its target stays as it is.
  tm_vext.debugfile = toolkit::output::open_fixed(fmt.debug_name, "w", nullptr, 0660);
  if (tm_vext.debugfile == nullptr) {
    // errno is saved first, as the calls that follow may change it before the reason is printed.
    const int err = errno;
    tm_count_add(&tm_vext.num_errors);
    printf("!!! ( fuln_root ) impossible to open debugfile_name  : \"%.*s\" \n", dname.len,
           dname.char_);
    printf("!! Error : impossible to write \"%s\" : %s \n", fmt.debug_name,
           toolkit::output::why(err).c_str());
    tm_set_status(tm_code_file_data_invalid, &st);
  }
  tm_debug(" %s : strfile_name   : \"%s\" \n", fmt.root_name, fmt.debug_name);
  tm_debug("# %s : debugfile_name : \"%.*s\"\n", fmt.root_name, dname.len, dname.char_);

  tm_store_arg(argc, argv);

  both("%s", "\n");
  both("            %s\n", fmt.version_line);
  both("            %42s\n", "------  VELUMORA  ------");
  both("%s", "\n");

  INTEGER16 day, month, year, hour, minute;
  tm_get_date(&day, &month, &year, &hour, &minute);
  tm_debug("\n# INITIALIZE : date : %d-%d-%d**%d-%d\n\n", day, month, year, hour, minute);
  printf("%28s date : %d-%d-%d\n\n", "", day, month, year);

  // From here on the error count decides whether the walk starts and how the run ends. walk_cut
  // and tolerated_errors are not reset, so one process does one run.
  tm_vext.num_errors = 0;
  nl_num_warnings = 0;
  nl_ext->file_level_max = nl_ext->file_level_cur = 0;

  tm_string_record_t path;
  tm_get_arg(2, &path, &st);
  tm_debug(" pathname : \"%.*s\"\n", path.len, path.char_);
  tm_check_string(&path);
  tm_debug(" pathname(after chr(0)) : #%.*s#\n", path.len, path.char_);
  if (path.len == 0) {
    tm_count_add(&tm_vext.num_errors);
    printf("\n        !!! error no SHEET dir_name  \n");
    tm_set_status(tm_code_invalid_string, &st);
  }

  tm_init_nograph(&st);

  // The netlist in the sheet directory, written under a temporary name and
  // put in place only when the run goes through: a run that stops or fails
  // leaves the netlist of the last good run whole, and a signal or a fatal
  // stop takes the temporary file away. It is never written through a
  // symbolic link. The name is built whole: a record would cut a long
  // directory's name.
  netlist_file = std::string(path.char_, static_cast<size_t>(std::max<INTEGER32>(path.len, 0))) +
                 "/" + fmt.netlist_name;
  toolkit::output::ReplaceOptions how;
  how.create_mode = 0660;
  std::string why;
  nl_ext->netlistfile = toolkit::output::begin(netlist_file, &why, {}, how);
  if (nl_ext->netlistfile == nullptr) {
    printf("!! Error : impossible to write \"%s\" : %s \n", netlist_file.c_str(), why.c_str());
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! ( INITIALIZE ) impossible to open  designfile_name  : \"%s\" \n",
             netlist_file.c_str());
    tm_set_status(tm_code_file_data_invalid, &st);
  }
  tm_debug(" OPEN  NETLIST_FILE_pathname DONE \n");

  tm_get_arg(3, &nl_ext->primauxprop, &st);
  // With an empty third argument the format's own default takes its place.
  if (nl_ext->primauxprop.len == 0) nl_ext->primauxprop = nl_rec(fmt.default_model);
  const tm_string_record_t ftype = nl_rec("sheet");
  tm_debug(" primauxprop: \"%.*s\"\n", nl_ext->primauxprop.len, nl_ext->primauxprop.char_);
  tm_debug(" pathname 2  : \"%.*s\"\n", path.len, path.char_);
  tm_debug(" filetype 2  : \"%.*s\"\n", ftype.len, ftype.char_);

  nl_ext->file_level_max = nl_ext->file_level_cur = 1;
  tm_file_index_t slot = 0;
  tm_file_open(&path, &ftype, &slot, &st);
  tm_check(&st);
  nl_ext->arrayof_file[0].file_index = slot;
  // Level 1 keeps the directory as it was given, whereas deeper levels keep the path of the sheet
  // file itself.
  tm_copy_line(&path, &nl_ext->arrayof_file[0].file_path);
  nl_ext->file_id_cur = nl_ext->file_id_context = slot;
  tm_debug(" file_id_cur     : %d\n", slot);

  INTEGER16 primary = 0, highest = 0;
  tm_file_inq_primary_object(slot, &primary, &st);
  tm_object_inq_object_id_max(slot, &highest, &st);
  tm_debug(" primary segment  : %d\n", primary);
  tm_debug("# INITIALIZE : step 0 : object_id_max : %d\n", highest);
  auto log_file = [&] {
    tm_debug("   pathname  : #%.*s#\n", path.len, path.char_);
    tm_debug("   filetype  : #%.*s#\n", ftype.len, ftype.char_);
  };
  // Compared as unsigned, so a negative primary id is refused too.
  if (static_cast<uint16_t>(primary) > static_cast<uint16_t>(highest)) {
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! ( INITIALIZE ) INVALID FILE : primary \"\n");
    log_file();
    tm_set_status(tm_code_invalid_string, &st);
  }
  tm_debug("# INITIALIZE : step 1  \n");
  if (primary == 0) {
    // This case does not stop at once: the count keeps the walk from starting, the files are
    // closed as usual, and the netlist is discarded at the end.
    tm_count_add(&tm_vext.num_errors);
    tm_debug("!!! error : INITIALIZE  : no primary \"\n");
    log_file();
    printf("!! Error : no sheet in \"%.*s\" \n", path.len, path.char_);
  }

  if (tm_vext.num_errors == 0) {
    tm_debug("# MAIN : step 1 \n");
    nl_ext->ptrto_last_model = nullptr;
    const tm_string_record_t empty{};
    // The top sheet has no instance, path or model, hence the 0 and the empty texts.
    nl_process_inst_of_sheet(fmt, 0, 1, empty, empty, std::string(), &st);
  }

  // Shut-down.
  for (int k = 1; k <= nl_ext->file_level_max; ++k) {
    if (nl_ext->arrayof_file[k - 1].file_index > 0)
      tm_file_close(nl_ext->arrayof_file[k - 1].file_index, false, &st);
  }
  // A debug log that lost lines (a full disk) is told and counted.
  if (!tm_debug_close()) {
    // Counted before the decision below and not as tolerated, so a log that lost lines also keeps
    // the new netlist from being put in place.
    tm_count_add(&tm_vext.num_errors);
    printf("!! Error : writing \"%s\" failed \n", fmt.debug_name);
  }
  // The status tells whether the netlist is the whole design: a run ended by
  // the error limit, or that counted an error that leaves a wrong or empty
  // netlist, ends with status 1 (the editors then run no analysis on it).
  // Only a run that went through replaces the netlist; a netlist that could
  // not be written whole is an error, and the previous one stays.
  auto failed = [] { return walk_cut || tm_vext.num_errors > tolerated_errors; };
  // With two unchecked sheets both counts are 2 and the netlist is put in place. One further error
  // of another kind makes it 3 against 2, and the run fails.
  if (failed()) {
    toolkit::output::discard(nl_ext->netlistfile);
    nl_ext->netlistfile = nullptr;
    say_netlist_kept();
  } else {
    std::string why;
    const bool written = toolkit::output::commit(nl_ext->netlistfile, &why);
    nl_ext->netlistfile = nullptr;
    if (!written) {
      // failed() is asked again for the return value, so this added error turns the status into 1.
      tm_count_add(&tm_vext.num_errors);
      printf("!! Error : writing \"%s\" failed : %s \n", netlist_file.c_str(), why.c_str());
    }
  }
  print_counts(fmt.program);
  return failed() ? 1 : 0;
}

}  // namespace

// Sets the state that messages and logging need, refuses bad arguments with status 1 and hands the
// rest to root. A fatal error inside the run does not come back here but leaves by exit.
int nl_main(const nl_format_t& fmt, int argc, char* argv[]) {
  cur_fmt = &fmt;
  tm_vext.debugfile = nullptr;
  tm_vext.cursessfile = nullptr;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    // An argument is shown up to its first control character and for at most 128 bytes. The
    // unsigned cast lets the bytes of a UTF-8 name pass; as negative char values they would end
    // the text.
    int n = 0;
    while (a[n] != '\0' && static_cast<unsigned char>(a[n]) >= 32 &&
           static_cast<unsigned char>(a[n]) != 127)
      ++n;
    printf(" argument : %2d\n", i);
    printf("   '%.*s' \n", n > 128 ? 128 : n, a);
  }
  // Wrong usage is a failure, reported before anything is created; an
  // argument is used whole (a UTF-8 name included) or refused, never cut.
  const std::string refusal = tm_arg_refusal(argc, argv);
  if (!refusal.empty()) {
    fputs(refusal.c_str(), stdout);
    return 1;
  }
  // The sheet directory may be a UTF-8 name; the property name after it is
  // compared with names that hold ASCII only.
  if (const int bad = tm_arg_non_ascii(argc, argv, 3); bad != 0) {
    printf(" !!! invalid usage  : arg %d holds a character that is not ASCII\n", bad);
    return 1;
  }
  const int rc = root(fmt, argc, argv);
  fflush(stdout);
  return rc;
}
