// Lookup of nets, pins, probes, break entries, result signals and result
// buses by the names that commands take. Names of the loaded design are
// indexed once (case-blind), so a lookup costs one hash probe, not a scan.
#include <string>
#include <unordered_map>

#include "dk_engine.h"

namespace {

// Resolves the names given in commands to nets, pins, probes, buses and recorded signals,
// returning 0 when nothing matches and otherwise a code for the kind of match. dk_find_net picks a
// route from the name's prefix. Path and relative lookups, and pin lookups, go through the shared
// index idx, which build_index fills on first use and refreshes when the net block or net count
// changes. Relative names are joined to or compared with dk_ext.cur_sim_path, so that must be set
// first. Probes, buses and recorded signals are found by walking their linked lists.
std::string lower(const char* s, INTEGER32 len) {
  std::string out(s, static_cast<size_t>(len));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Fetches a design string by its index and folds it the same way as command text, so that both
// sides of a comparison agree. Optional names are tested for an index above 0 before they come
// here.
std::string lower_fu(INTEGER32 string_index) {
  tm_string_record_t s;
  fui_copy_string_fu_tm(string_index, &s);
  return lower(s.char_, s.len);
}

std::string lower_tm(const tm_string_record_t* s) {
  return lower(s->char_, s->len);
}

// The first net, in index order, that a text names (by its path, its name,
// a child's name or path, or the path of a pin it carries); and the first pin
// of a path.
struct name_index {
  const void* built_for = nullptr;  // the first net block the index was built from
  // No real count equals -1, so the first build runs even for an empty design, where built_for
  // would already match as null.
  INTEGER32 nets = -1;
  std::unordered_map<std::string, INTEGER32> net_of;
  std::unordered_map<std::string, INTEGER32> pin_of;
};
name_index idx;

// The lowest index wins whatever the order of insertion: a key seen for 7, then 3, then 5 ends at
// 3.
void keep_first(std::unordered_map<std::string, INTEGER32>& m, std::string key, INTEGER32 n) {
  auto [it, inserted] = m.emplace(std::move(key), n);
  if (!inserted && n < it->second) it->second = n;
}

void build_index() {
  const void* first = fu_sext.max_net_cur > 0 ? fu_ptrto_net_rec(1) : nullptr;
  // The index is taken as current when net record 1 has the same address and the net count is
  // unchanged. Names edited in place, or a change in pins alone, do not show here;
  // dk_forget_name_index forces the rebuild.
  if (idx.built_for == first && idx.nets == fu_sext.max_net_cur) return;
  idx.net_of.clear();
  idx.pin_of.clear();
  // Paths, names, children and pin paths share one map, so a pin path on net 3 beats the same text
  // used as the name of net 5.
  for (INTEGER32 n = 1; n <= fu_sext.max_net_cur; ++n) {
    fu_net_record_t* net = fu_ptrto_net_rec(n);
    keep_first(idx.net_of, lower_fu(net->sim_path), n);
    if (net->name > 0) keep_first(idx.net_of, lower_fu(net->name), n);
    fu_net_child_record_t* c = net->first_child_ptr;
    for (INTEGER32 k = 0; k < net->nb_of_child && c != nullptr; ++k, c = c->next_child_ptr) {
      if (c->name > 0) keep_first(idx.net_of, lower_fu(c->name), n);
      keep_first(idx.net_of, lower_fu(c->sim_path), n);
    }
    // A bus contributes its own and its children's names but no pin paths.
    if (net->net_type == dk_net_bus) continue;
    // Pass 0 follows the input pins and pass 1 the output pins, each by its own link field.
    for (int list = 0; list < 2; ++list) {
      for (fu_pin_record_t* p = list == 0 ? net->first_pin_in_ptr : net->first_pin_out_ptr;
           p != nullptr; p = list == 0 ? p->next_pin_in_ptr : p->next_pin_out_ptr) {
        const fu_net_record_t* pn = p->net_ptr;
        // A pin reached from a single net may be attached to a bus, but only to the bus that net
        // belongs to.
        if (pn != nullptr && pn != net && pn->net_type == dk_net_bus && net->net.bus_ptr != pn)
          dk_integrity_stop(" DK_FIND_NET_PATH : pin %d on a bus other than net %d's", p->self, n);
        if (!dk_pin_counts_for(p, net)) continue;
        keep_first(idx.net_of, lower_fu(p->sim_path), n);
      }
    }
  }
  // Pins have a separate map, used by dk_find_pin_rel, which takes in every pin record.
  for (INTEGER32 p = 1; p <= fu_sext.max_pin_cur; ++p)
    keep_first(idx.pin_of, lower_fu(fu_ptrto_pin_rec(p)->sim_path), p);
  // The stamps are written last, once both maps are full.
  idx.built_for = first;
  idx.nets = fu_sext.max_net_cur;
}

// Net indices start at 1, which leaves 0 free to mean that nothing was found.
INTEGER32 net_named(const std::string& key) {
  build_index();
  auto it = idx.net_of.find(key);
  return it == idx.net_of.end() ? 0 : it->second;
}

// Parses what follows the prefix: "N_12" with skip 2 gives 12. At least one character must remain
// after the prefix.
bool number_after(const tm_string_record_t* name, INTEGER32 skip, INTEGER32* number) {
  if (name->len <= skip) return false;
  tm_string_record_t digits;
  tm_copy_string(name->char_ + skip, name->len - skip, &digits);
  bool error = false;
  tm_string_to_int32(&digits, number, &error);
  return !error;
}

bool context_sheet_max(INTEGER32* max_id) {
  if (tm_vext.file_id_context < 1) return false;
  // Starting from 0 means that if the inquiry leaves it alone, the maximum is 0 and
  // dk_find_net_rid refuses every number.
  INTEGER16 id_max = 0;
  tm_object_inq_object_id_max(static_cast<tm_file_index_t>(tm_vext.file_id_context), &id_max,
                              status);
  *max_id = id_max;
  return true;
}

bool name_ok(const tm_string_record_t* name, const char* who) {
  if (name->len <= 0 || name->len > 200) {
    dk_debug(" %s : invalid name length : %d", who, name->len);
    return false;
  }
  return true;
}

bool path_ok(const char* who) {
  if (dk_ext.cur_sim_path.len <= 0 || dk_ext.cur_sim_path.len > 200) {
    dk_debug(" %s : invalid current simulation path length : %d", who, dk_ext.cur_sim_path.len);
    return false;
  }
  return true;
}

// Passes back the net that dk_top_net gives for the match, so the record may have another index
// than the one found. The code tells the caller which route succeeded.
INTEGER16 found(INTEGER32 n, fu_net_record_t** net, INTEGER16 code) {
  if (n <= 0) return 0;
  *net = dk_top_net(fu_ptrto_net_rec(n));
  return code;
}

}  // namespace

// Resets both stamps as well as the maps, so the next indexed lookup has to rebuild.
void dk_forget_name_index() {
  idx.built_for = nullptr;
  idx.nets = -1;
  idx.net_of.clear();
  idx.pin_of.clear();
}

INTEGER16 dk_find_net(const tm_string_record_t* name, fu_net_record_t** net) {
  *net = nullptr;
  if (!name_ok(name, "DK_FIND_NET")) return 0;
  const char c0 = tm_upper_case(name->char_[0]);
  // The prefix alone fixes the route and there is no fallback: "NI_12" is a net index, "N_12" an
  // object number under the current path, and "/a/b" a full path.
  if (name->len >= 3 && c0 == 'N' && tm_upper_case(name->char_[1]) == 'I' && name->char_[2] == '_')
    return dk_find_net_abs(name, net);
  if (name->len >= 2 && c0 == 'N' && name->char_[1] == '_') return dk_find_net_rid(name, net);
  if (name->char_[0] == '/') return dk_find_net_path(name, net);
  dk_probe_signal_rec_t* probe = nullptr;
  // Probes are tried before relative names, so a probe hides a net of the same name under the
  // current path.
  if (dk_find_net_probe(name, &probe) == 5) {
    *net = probe->net;
    return 5;
  }
  return dk_find_net_rel(name, net);
}

INTEGER16 dk_find_net_abs(const tm_string_record_t* name, fu_net_record_t** net) {
  *net = nullptr;
  INTEGER32 n = 0;
  // The number is a direct net index, so it has to lie between 1 and max_net_cur before the record
  // is fetched.
  if (!number_after(name, 3, &n) || n < 1 || n > fu_sext.max_net_cur) {
    dk_debug(" DK_FIND_NET_ABS : no net : %.*s", name->len, name->char_);
    return 0;
  }
  return found(n, net, 1);
}

INTEGER16 dk_find_net_rid(const tm_string_record_t* name, fu_net_record_t** net) {
  *net = nullptr;
  if (!path_ok("DK_FIND_NET_RID")) return 0;
  if (dk_ext.cur_sim_path.len + name->len > 199) {
    dk_debug(" DK_FIND_NET_RID : joined name too long");
    return 0;
  }
  INTEGER32 number = 0, max_id = 0;
  if (!number_after(name, 2, &number)) {
    dk_debug(" DK_FIND_NET_RID : invalid number");
    return 0;
  }
  if (!context_sheet_max(&max_id)) {
    dk_debug(" DK_FIND_NET_RID : no sheet on the context page");
    return 0;
  }
  // The number only has to be plausible for the sheet; the match itself is made on the joined
  // text.
  if (number < 1 || number > max_id) {
    dk_debug(" DK_FIND_NET_RID : object number out of range : %d", number);
    return 0;
  }
  // The joined text against paths and names (pins do not count here).
  const std::string key = lower_tm(&dk_ext.cur_sim_path) + lower_tm(name);
  // The index is not used here because it also holds pin paths, and a pin on a lower net could
  // take the key. The scan goes upward, so the lowest matching net wins.
  for (INTEGER32 n = 1; n <= fu_sext.max_net_cur; ++n) {
    fu_net_record_t* nr = fu_ptrto_net_rec(n);
    bool match = lower_fu(nr->sim_path) == key || (nr->name > 0 && lower_fu(nr->name) == key);
    fu_net_child_record_t* c = nr->first_child_ptr;
    for (INTEGER32 k = 0; !match && k < nr->nb_of_child && c != nullptr; ++k, c = c->next_child_ptr)
      match = lower_fu(c->sim_path) == key || (c->name > 0 && lower_fu(c->name) == key);
    if (match) return found(n, net, 4);
  }
  return 0;
}

INTEGER16 dk_find_net_path(const tm_string_record_t* name, fu_net_record_t** net) {
  *net = nullptr;
  // The indexed lookup comes first, so a net really named like an object number is found by that
  // name.
  if (const INTEGER32 n = net_named(lower_tm(name)); n > 0) return found(n, net, 3);
  // The last component may be an object number (N_ and digits).
  INTEGER32 slash = -1;
  for (INTEGER32 i = 0; i < name->len; ++i)
    if (name->char_[i] == '/') slash = i;
  // For "/a/N_7" the last slash is at 2, start is 3 and the digits begin at 5. Without a slash
  // start would be 0.
  const INTEGER32 start = slash + 1;
  if (!(name->len - start >= 2 && tm_upper_case(name->char_[start]) == 'N' &&
        name->char_[start + 1] == '_')) {
    dk_debug(" DK_FIND_NET_PATH : not found : %.*s", name->len, name->char_);
    return 0;
  }
  INTEGER32 number = 0, max_id = 0;
  // The order counts: number and max_id are filled by the calls to the left before they are
  // compared.
  if (!path_ok("DK_FIND_NET_PATH") || !number_after(name, start + 2, &number) ||
      !context_sheet_max(&max_id) || number > max_id) {
    dk_debug(" DK_FIND_NET_PATH : object number refused : %.*s", name->len, name->char_);
    return 0;
  }
  for (INTEGER32 n = 1; n <= fu_sext.max_net_cur; ++n) {
    fu_net_record_t* nr = fu_ptrto_net_rec(n);
    if (nr->name > 0 && tmstring_equal_fuistring(&dk_ext.cur_sim_path, nr->name)) {
      if (nr->object_id == number) return found(n, net, 3);
      continue;
    }
    fu_net_child_record_t* c = nr->first_child_ptr;
    for (INTEGER32 k = 0; k < nr->nb_of_child && c != nullptr; ++k, c = c->next_child_ptr)
      if (tmstring_equal_fuistring(&dk_ext.cur_sim_path, c->sim_path) && c->object_id == number)
        return found(n, net, 3);
  }
  return 0;
}

INTEGER16 dk_find_net_rel(const tm_string_record_t* name, fu_net_record_t** net) {
  *net = nullptr;
  // Path and name together may hold at most 199 characters: 150 and 49 pass, 150 and 50 are
  // refused. The join adds no separator, so the path must already end with the one it needs.
  if (dk_ext.cur_sim_path.len <= 0 || dk_ext.cur_sim_path.len + name->len + 1 > 200) {
    dk_debug(" DK_FIND_NET_REL : refused : %.*s", name->len, name->char_);
    return 0;
  }
  return found(net_named(lower_tm(&dk_ext.cur_sim_path) + lower_tm(name)), net, 2);
}

INTEGER16 dk_find_net_probe(const tm_string_record_t* name, dk_probe_signal_rec_t** probe) {
  *probe = nullptr;
  if (!path_ok("DK_FIND_NET_PROBE")) return 0;
  for (dk_probe_signal_rec_t* p = dk_ext.start_probe_signal; p != nullptr; p = p->next) {
    // Both the name and the path must match, so the same probe name can be used under different
    // paths.
    if (tm_string_iden_string(&p->probe_name, name) &&
        tm_string_iden_string(&p->cur_sim_path, &dk_ext.cur_sim_path)) {
      *probe = p;
      return 5;
    }
  }
  return 0;
}

// Buses are matched by name alone, whatever the current path.
INTEGER16 dk_find_sim_bus(const tm_string_record_t* name, fu_bus_rec_t** bus) {
  *bus = nullptr;
  for (fu_bus_rec_t* b = dk_ext.start_sim_bus; b != nullptr; b = b->next) {
    if (tm_string_iden_string(&b->name, name)) {
      *bus = b;
      return 7;
    }
  }
  return 0;
}

namespace {

// "N_" names count as relative here, since they depend on the current path. The length tests come
// first so that no character past the end is read.
bool absolute_name(const tm_string_record_t* name) {
  if (name->len >= 1 && name->char_[0] == '/') return true;
  return name->len >= 3 && tm_upper_case(name->char_[0]) == 'N' &&
         tm_upper_case(name->char_[1]) == 'I' && name->char_[2] == '_';
}

// Walks back from the newest record, so the latest of several matches wins. An absolute name needs
// no more than the name to match and returns 1. A relative one must also have been recorded under
// the current path and returns 2: with "clk" recorded under both /a/ and /b/, the current path
// decides. name_of hides that record types keep their name in different fields.
template <class Rec, class NameOf>
INTEGER16 find_in_records(Rec* newest, const tm_string_record_t* name, Rec** out, NameOf name_of) {
  *out = nullptr;
  const bool absolute = absolute_name(name);
  for (Rec* r = newest; r != nullptr; r = r->previous) {
    if (!tm_string_iden_string(name_of(r), name)) continue;
    if (absolute) {
      *out = r;
      return 1;
    }
    if (tm_string_iden_string(&r->cur_sim_path, &dk_ext.cur_sim_path)) {
      *out = r;
      return 2;
    }
  }
  return 0;
}

}  // namespace

// The lambda hands back the address of the field inside the record, so no string is copied during
// the walk.
INTEGER16 dk_find_break_inrec(const tm_string_record_t* name, fu_break_signal_rec_t** rec) {
  return find_in_records(dk_ext.break_signal, name, rec,
                         [](fu_break_signal_rec_t* r) { return &r->break_name; });
}

INTEGER16 dk_find_listsig_inrec(const tm_string_record_t* name, fu_signal_rec_t** rec) {
  return find_in_records(dk_ext.list_signal, name, rec,
                         [](fu_signal_rec_t* r) { return &r->name; });
}

INTEGER16 dk_find_tracesig_inrec(const tm_string_record_t* name, fu_signal_rec_t** rec) {
  return find_in_records(dk_ext.trace_signal, name, rec,
                         [](fu_signal_rec_t* r) { return &r->name; });
}

INTEGER16 dk_find_pin_rel(const tm_string_record_t* inst_name, const tm_string_record_t* pin_name,
                          fu_pin_record_t** pin) {
  *pin = nullptr;
  // The extra 1 is for the slash put between instance and pin: lengths of 100, 60 and 38 make 199
  // and just fit.
  if (inst_name->len <= 0 || pin_name->len <= 0 || inst_name->len > 200 || pin_name->len > 200 ||
      dk_ext.cur_sim_path.len <= 0 ||
      dk_ext.cur_sim_path.len + inst_name->len + 1 + pin_name->len > 199) {
    dk_debug(" DK_FIND_PIN_REL : refused");
    return 0;
  }
  // pin_of is read directly below, so the index has to be brought up to date here; for nets,
  // net_named does that.
  build_index();
  const std::string key =
      lower_tm(&dk_ext.cur_sim_path) + lower_tm(inst_name) + "/" + lower_tm(pin_name);
  auto it = idx.pin_of.find(key);
  if (it == idx.pin_of.end()) return 0;
  *pin = fu_ptrto_pin_rec(it->second);
  return 1;
}
