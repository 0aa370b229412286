// Bus checks: whether a net is a bus and which bits it spans (stored in the
// net with an undo record), the bus names on the net and on the instance pins
// it touches, and the mapping of each pin's bits onto the net's. Problems are
// history lines beginning with "# !!", the offending object is selected and
// counted; only a broken object structure is fatal.
#include <algorithm>
#include <cstdio>
#include <string>

#include "tm_strings.h"
#include "tm_convert.h"
#include "tm_undo.h"
#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_navigation.h"

// Checks one net in two passes. The first finds the bits the net spans, from the names of live
// nets with the same root or, for a net without a name, from the pins at its segments' ends, and
// stores them in the net. The second runs when the first ended without an error: it holds each
// pin's NET and PIN values against a net range and writes the pin's mapping into its pin-property
// family. Bus carries a parsed value between the steps, and nb_error and the ok flags carry the
// outcome back to the caller.
tm_history_hook_t tm_history_hook = nullptr;
tm_history_hook_t tm_shell_history_hook = nullptr;

namespace {

// The highest bit number accepted, itself included. The limit lines in the history print the same
// constant.
constexpr INTEGER16 max_bit = 512;

// Copies by length, so the record needs no terminator. A negative length counts as 0, since the
// cast to size_t would turn it into a huge one.
std::string text(const tm_string_record_t& r) {
  return std::string(r.char_, static_cast<size_t>(r.len < 0 ? 0 : r.len));
}

std::string num(INTEGER32 v) {
  return std::to_string(v);
}

// One history line; texts are cut at 199 characters as the concatenations do.
void history(std::string line) {
  // The cut comes before the copy, because a line built from several names can be longer than a
  // string record takes.
  if (line.size() > static_cast<size_t>(tm_string_max_len)) line.resize(tm_string_max_len);
  tm_string_record_t rec{};
  tm_copy_string(line.data(), static_cast<INTEGER32>(line.size()), &rec);
  // One sink gets the line: the first hook when set, else the shell's, else standard output. A
  // hook is given the address of a local record, so it must copy what it wants to keep.
  if (tm_history_hook != nullptr)
    tm_history_hook(&rec);
  else if (tm_shell_history_hook != nullptr)
    tm_shell_history_hook(&rec);
  else
    printf("%s\n", line.c_str());
}

const char* should_be = "# !!  Should be :ex: \"NAME[12:24]\" or \"NAME[12]\"";

// A property of `holder` by name, 0 when none.
INTEGER16 property_of(tm_file_index_t fi, INTEGER16 holder, const char* name) {
  tm_string_record_t key{};
  tm_copy_const(name, &key);
  INTEGER16 id = 0;
  bool found = false;
  tm_find_property_name(fi, holder, &key, &id, &found);
  // Callers test for 0, so the id counts only when the lookup reports a match.
  return found ? id : 0;
}

// Needs a valid property id: the object is read as a property without a test of its type, so
// callers first rule out 0.
std::string value_of(tm_file_index_t fi, INTEGER16 prop) {
  tm_string_record_t v{};
  kv_value_text(
      &reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(fi, prop, status))->nvalue, &v);
  return text(v);
}

// A parsed bus value. With 12 and 24 it is a range, with 12 and 0 the single bit 12: a second of 0
// means there is no upper end. The numbers count only when ok is true.
struct Bus {
  bool ok = false;
  INTEGER16 first = 0;
  INTEGER16 second = 0;
};

Bus parse(const std::string& value) {
  tm_string_record_t r{};
  tm_copy_string(value.data(), static_cast<INTEGER32>(value.size()), &r);
  Bus b;
  tm_check_bus_property(&r, &b.first, &b.second, &b.ok);
  return b;
}

// The net's "NET" property, 0 when it has none.
INTEGER16 net_name_property(tm_file_index_t fi, INTEGER16 net_id) {
  // The name hangs on the net's property family, not on the net object, so the family's id is
  // fetched first.
  INTEGER16 graphics, propfam;
  kv_inq_graphics_property_id(fi, net_id, &graphics, &propfam, status);
  return property_of(fi, propfam, "NET");
}

bool in_range(INTEGER16 v, INTEGER16 lo, INTEGER16 hi) {
  return lo <= v && v <= hi;
}

// Case-blind: `value` begins with `root` followed by "[".
bool same_root_bracket(const std::string& value, const std::string& root) {
  // The size test comes first so that the character after the root exists. The bracket must follow
  // at once: with root "A", "a[3]" matches, while "AB[3]" and a plain "A" do not.
  if (value.size() <= root.size() || value[root.size()] != '[') return false;
  for (size_t i = 0; i < root.size(); ++i)
    if (tm_upper_case(value[i]) != tm_upper_case(root[i])) return false;
  return true;
}

// The root name: the first character and those up to the next "[".
std::string root_of(const std::string& value) {
  if (value.empty()) return value;
  // The search starts at index 1, so the first character belongs to the root even when it is a
  // bracket. "A[0:7]" gives "A"; a value without a bracket is its own root.
  const size_t open = value.find('[', 1);
  return open == std::string::npos ? value : value.substr(0, open);
}

// Hands every instance pin at a live segment's end of the net to `pin`. The
// first pass and the unnamed second pass use the ":3:" lines, the named
// second pass the others.
template <typename PIN>
void each_pin_end(tm_file_index_t fi, INTEGER16 net_id, bool third_kind, PIN pin) {
  // The callback runs once for each segment end, not once for each pin: where two segments end on
  // the same pin it gets the same id twice and must bear that.
  const INTEGER16 n = tm_id_max_of(fi, status);
  INTEGER16 graphics, propfam;
  kv_inq_graphics_property_id(fi, net_id, &graphics, &propfam, status);
  INTEGER16 seg = tm_object_at(fi, graphics, status)->child1;
  // The step count ends the walk if the links form a loop; a chain without one cannot hold more
  // than n objects.
  for (INTEGER32 steps = 0; seg >= 1 && seg <= n && steps < n; ++steps) {
    tm_object_gene_rec_t* s = tm_object_at(fi, seg, status);
    if (!tm_gene_deleted(s)) {
      auto* r = reinterpret_cast<tm_object_segment_rec_t*>(s);
      const INTEGER16 ends[2] = {r->vertex1, r->vertex2};
      for (int e = 0; e < 2; ++e) {
        const INTEGER16 v = ends[e];
        // The id is tested before tm_object_at uses it; the callback traces the bad id with the
        // line of this pass and this end.
        tm_check_id(v, n, status, [&] {
          if (third_kind)
            tm_debug(e == 0 ? " KV_CHECK_NET_BUS:3: vertex1 invalid : %d\n"
                            : "KV_CHECK_NET_BUS:3: vertex2 invalid : %d\n",
                     v);
          else
            tm_debug(e == 0 ? " KV_CHECK_NET_BUS  : vertex1 invalid : %d\n"
                            : " KV_CHECK_NET_BUS  : vertex2 invalid : %d\n",
                     v);
        });
        tm_object_gene_rec_t* g = tm_object_at(fi, v, status);
        // A deleted segment is passed over, but a live one that ends on a deleted object is a
        // broken structure and takes the fatal path.
        if (tm_gene_deleted(g)) {
          if (third_kind)
            tm_debug(e == 0 ? " KV_CHECK_NET_BUS:3: vertex1 DELETED : %d\n"
                            : " KV_CHECK_NET_BUS:3: vertex2 DELETED : %d\n",
                     v);
          else
            tm_debug(e == 0 ? " KV_CHECK_NET_BUS  : vertex1 DELETED : %d\n"
                            : " KV_CHECK_NET_BUS  : vertex2 DELETED : %d\n",
                     v);
          tm_set_status(tm_code_object_id_invalid, status);
        }
        // Plain vertices are legal ends too; they carry no pin values and are skipped without a
        // message.
        if (g->object_type == tm_type_pinpropfam) pin(v);
      }
    }
    // Deleted segments stay linked, so the walk goes on through them to the live ones behind.
    seg = s->following;
  }
}

// The object checks of the pin routines; false for a deleted pin. The symbol
// pin paired with the pin-property family comes back in `sym_pin`: the last
// live pair in the first pass, the first in the second.
bool pin_objects(tm_file_index_t fi, INTEGER16 ppf, const char* op, bool last_pair,
                 INTEGER16* sym_pin) {
  // Climbs from the pin-property family to its father and on to the instance, testing each id
  // before its use, then searches the instance's pin pairs for the one that holds this family.
  const INTEGER16 n = tm_id_max_of(fi, status);
  tm_check_id(ppf, n, status, [&] { tm_debug(" %s : pinpropfam_id : %d\n", op, ppf); });
  tm_object_gene_rec_t* g = tm_object_at(fi, ppf, status);
  // Tested before the type, so a deleted pin is a quiet false and not a fatal status.
  if (tm_gene_deleted(g)) {
    tm_debug(" %s  : deleted: pinpropfam_id  %d\n", op, ppf);
    return false;
  }
  if (g->object_type != tm_type_pinpropfam) {
    tm_debug(" %s : PINPROPFAM : type : %15s  pinpropfam_id   : %d\n", op,
             tm_type_name(g->object_type), ppf);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  const INTEGER16 fam = g->father;
  tm_check_id(fam, n, status, [&] { tm_debug(" %s : pin_family_id : %d\n", op, fam); });
  const INTEGER16 inst = tm_object_at(fi, fam, status)->father;
  tm_check_id(inst, n, status, [&] { tm_debug(" %s : obj_inst_id : %d\n", op, inst); });
  if (tm_object_at(fi, inst, status)->object_type != tm_type_instance) {
    tm_debug(" %s  : obj_inst_id : %d\n", op, inst);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  *sym_pin = 0;
  INTEGER16 pin, q;
  kv_inq_inst_first_pin_id(fi, inst, &pin, &q, status);
  while (pin >= 1 && pin <= n) {
    // A deleted symbol pin does not count as a partner. If no live one is found, sym_pin stays 0
    // and the status below is fatal.
    if (q == ppf && !tm_object_deleted(fi, pin, status)) {
      *sym_pin = pin;
      // Without the break a later live pair overwrites the earlier one, which is how the first
      // pass comes to the last pair.
      if (!last_pair) break;
    }
    kv_inq_inst_next_pin_id(fi, &pin, &q, status);
  }
  if (*sym_pin == 0) {
    tm_debug(" %s  :  pin_id NOT FOUND : %d\n", op, 0);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  return true;
}

// A property looked up on a first holder, then a second one.
INTEGER16 property_on(tm_file_index_t fi, INTEGER16 first, INTEGER16 second, const char* name) {
  // The order of the holders is the priority. NET is asked of the pin-property family first and
  // then of the symbol pin; PIN is asked the other way round.
  const INTEGER16 p = property_of(fi, first, name);
  return p != 0 ? p : property_of(fi, second, name);
}

// Stretches the extent to take in one value; a single bit counts for both ends. Starting from
// 10000 and 0, the value 12 gives 12..12, and 3:5 after it gives 3..12.
void widen(const Bus& b, INTEGER16* lo, INTEGER16* hi) {
  if (b.first < *lo) *lo = b.first;
  const INTEGER16 top = b.second == 0 ? b.first : b.second;
  if (top > *hi) *hi = top;
}

// Bits 0 to 512 pass, both ends included. The second of a single bit is 0 and so passes as well.
bool bits_out_of_limits(const Bus& b) {
  return b.first < 0 || b.first > max_bit || b.second < 0 || b.second > max_bit;
}

}  // namespace

// The first pass for one pin: widens the extent by the pin's NET value, or by its PIN value when
// there is no NET. The mapping fields of the pin are left alone, and an extent once widened stays
// so even if a later test fails.
void kv_process_buson_pin(tm_file_index_t fi, INTEGER16 pinpropfam_id,
                          tm_string_record_t net_in_name, INTEGER16* bus_extend_min,
                          INTEGER16* bus_extend_max, INTEGER16* nb_error, bool* pin_ok) {
  *pin_ok = false;
  INTEGER16 sym_pin = 0;
  if (!pin_objects(fi, pinpropfam_id, "KV_PROCESS_BUSON_PIN", true, &sym_pin)) return;
  *pin_ok = true;
  const std::string net_name = text(net_in_name);
  // The object to select differs: the property itself when its text does not parse, otherwise the
  // pin-property family.
  auto error = [&](INTEGER16 select) {
    tm_set_object_selected(fi, select, true, status);
    *pin_ok = false;
    tm_count_add(nb_error);
  };
  const std::string limits = "# !! limits for PIN_START and  PIN_END : 0<->" + num(max_bit) + " ";

  // The pin's own NET value.
  const INTEGER16 net_prop = property_on(fi, pinpropfam_id, sym_pin, "NET");
  std::string net_value;
  Bus net_bits;
  if (net_prop != 0) {
    net_value = value_of(fi, net_prop);
    net_bits = parse(net_value);
    if (!net_bits.ok) {
      history("# !! Error : Invalid Property NET : \"" + net_value + "\"  on net : \"" + net_name +
              "\" ");
      history(should_be);
      error(net_prop);
      return;
    }
    // Comes before widen, so that a number beyond the limits does not reach the net's extent.
    if (bits_out_of_limits(net_bits)) {
      history("# !! Error : Invalid prop NET on pin : \"" + net_value + "\"   PIN_START : " +
              num(net_bits.first) + " " + "  PIN_END : " + num(net_bits.second) + " ");
      history(limits);
      error(pinpropfam_id);
      return;
    }
    widen(net_bits, bus_extend_min, bus_extend_max);
  }

  // The PIN value.
  const INTEGER16 pin_prop = property_on(fi, sym_pin, pinpropfam_id, "PIN");
  if (pin_prop == 0) {
    history("# !! Error : NO prop PIN  on : \"" + num(pinpropfam_id) + " \"  ");
    error(pinpropfam_id);
    // A pin without a PIN value counts as bit 0: the lower end drops to 0 and the upper end stays
    // as it was.
    widen(Bus{true, 0, 0}, bus_extend_min, bus_extend_max);
    return;
  }
  const std::string pin_value = value_of(fi, pin_prop);
  const Bus pin_bits = parse(pin_value);
  if (!pin_bits.ok) {
    history("# !! Error : Invalid Property PIN : \"" + pin_value + "\"  on net : \"" + net_name +
            "\"  \"" + net_value + "\" ");
    history(should_be);
    error(pin_prop);
    return;
  }
  if (bits_out_of_limits(pin_bits)) {
    history("# !! Error : Invalid prop PIN : \"" + pin_value + "\"  --> prop NET on pin : \"" +
            net_value + "\" ");
    history("\"   PIN_START : " + num(pin_bits.first) + " " +
            "  PIN_END : " + num(pin_bits.second) + " ");
    history(limits);
    error(pinpropfam_id);
    return;
  }
  // A NET value has already given the net bits, and the PIN numbers then belong to the pin's own
  // side: PIN 0:7 with NET 8:15 widens the extent by 8..15 only.
  if (net_prop == 0) widen(pin_bits, bus_extend_min, bus_extend_max);

  // Two ranges must be equally wide; the numbers themselves may differ. 0:7 and 8:15 both differ
  // by 7 and agree. If either side is a single bit nothing is compared here; kv_check_buson_pin
  // looks at those.
  if (net_prop != 0 && pin_bits.second != 0 && net_bits.second != 0 &&
      pin_bits.second - pin_bits.first != net_bits.second - net_bits.first) {
    history("# !! Error : Invalid PIN : \"" + pin_value + "\"  \"" + net_value + "\" ");
    history("\"   PIN_START : " + num(pin_bits.first) + " " + "  PIN_END : " +
            num(pin_bits.second) + "\"  NET_on_pin_START : " + num(net_bits.first) + " " +
            "  NET_on_pin_END : " + num(net_bits.second) + " ");
    error(pinpropfam_id);
  }
}

// The second pass for one pin: tests its values against the given net range and, where they fit,
// writes pin_start, pin_end and pin_net_start straight into the family, with no undo entry made
// here.
void kv_check_buson_pin(tm_file_index_t fi, INTEGER16 pinpropfam_id, tm_string_record_t net_in_name,
                        INTEGER16 net_bus_start, INTEGER16 net_bus_end, INTEGER16* nb_error,
                        bool* pin_ok) {
  *pin_ok = false;
  INTEGER16 sym_pin = 0;
  if (!pin_objects(fi, pinpropfam_id, "KV_CHECK_BUSON_PIN", false, &sym_pin)) return;
  *pin_ok = true;
  const std::string net_name = text(net_in_name);
  // Unlike the first pass, the selected object is the pin-property family in every case.
  auto error = [&] {
    tm_set_object_selected(fi, pinpropfam_id, true, status);
    *pin_ok = false;
    tm_count_add(nb_error);
  };
  const std::string bus_limits = "# !! limits for BUS_START and  BUS_END : " + num(net_bus_start) +
                                 " <--> " + num(net_bus_end) + " ";
  auto* ppf =
      reinterpret_cast<tm_object_pinpropfam_rec_t*>(tm_object_at(fi, pinpropfam_id, status));

  // 1. The net's range.
  const Bus net_range{true, net_bus_start, net_bus_end};
  // Judged first, because the tests that follow compare the pin's bits with this range.
  if (bits_out_of_limits(net_range) || (net_bus_end == 0 && net_bus_start != 0)) {
    history("# !! Error : Invalid NET : \"" + net_name + "\"   NET_START : " + num(net_bus_start) +
            " " + "  NET_END : " + num(net_bus_end) + " ");
    history("# !! limits for NET_START and  NET_END : 0<->" + num(max_bit) + " ");
    error();
    return;
  }
  auto within = [&](INTEGER16 v) { return in_range(v, net_bus_start, net_bus_end); };

  // 2. The pin's own NET value; one that does not parse counts as absent.
  const INTEGER16 net_prop = property_on(fi, pinpropfam_id, sym_pin, "NET");
  std::string net_value;
  Bus net_bits;
  bool has_net = false;
  if (net_prop != 0) {
    net_value = value_of(fi, net_prop);
    net_bits = parse(net_value);
    has_net = net_bits.ok;
  }
  if (has_net) {
    // Both ends must lie inside: on a net 0..7 the value 6:9 is refused because of the 9.
    if (net_bits.second != 0) {
      if (!within(net_bits.first) || !within(net_bits.second)) {
        tm_debug(" KV_CHECK_BUSON_PIN :  ERROR 0_2_b : \n");
        history("# !! Error : Invalid prop NET on pin : \"" + net_value + "\"   PIN_START : " +
                num(net_bits.first) + " " + "  PIN_END : " + num(net_bits.second) + " ");
        history(bus_limits);
        error();
        return;
      }
    } else if (!within(net_bits.first)) {
      tm_debug(" KV_CHECK_BUSON_PIN :  ERROR 0_2_a : \n");
      history("# !! Error : Invalid prop NET on pin : \"" + net_value +
              "\"   PIN_START : " + num(net_bits.first) + " ");
      history(bus_limits);
      error();
      return;
    }
  }

  // 3. The PIN value.
  const INTEGER16 pin_prop = property_on(fi, sym_pin, pinpropfam_id, "PIN");
  if (pin_prop == 0) {
    // Clears the mapping, so that one stored by an earlier check does not outlive the PIN
    // property.
    ppf->pin_start = ppf->pin_end = ppf->pin_net_start = 0;
    history("# !! Error : No property PIN on pin : P_" + num(pinpropfam_id) + " ");
    return;
  }
  const std::string pin_value = value_of(fi, pin_prop);
  const Bus pin_bits = parse(pin_value);
  if (!pin_bits.ok) return;

  // net_start is an offset: added to a pin bit it gives that bit's place counted from
  // net_bus_start. An end of 0 marks a single bit.
  auto store = [&](INTEGER16 start, INTEGER16 end, INTEGER32 net_start) {
    ppf->pin_start = start;
    ppf->pin_end = end;
    ppf->pin_net_start = static_cast<INTEGER16>(net_start);
  };
  if (has_net) {
    if (pin_bits.second != 0) {
      // A PIN range needs a NET range of the same width; against a single NET bit it is an error.
      const bool same_width = net_bits.second != 0 &&
                              pin_bits.second - pin_bits.first == net_bits.second - net_bits.first;
      if (same_width && within(net_bits.first) && within(net_bits.second)) {
        // With a net starting at 4, PIN 0:3 and NET 8:11 the offset is 8 - 0 - 4 = 4: pin bit 0
        // falls on place 4, which is net bit 8.
        store(pin_bits.first, pin_bits.second, net_bits.first - pin_bits.first - net_bus_start);
      } else {
        history("# !! Error : Invalid prop PIN on pin : \"" + pin_value +
                "\"  --> prop NET on pin : \"" + net_value + "\" ");
        history("\"   PIN_START : " + num(pin_bits.first) + " " +
                "  PIN_END : " + num(pin_bits.second) + " ");
        history(bus_limits);
        history("# !! limits for PIN_BUS_START and  BUS_END : " + num(net_bits.first) + " <--> " +
                num(net_bits.second) + " ");
        error();
      }
    } else {
      // For a single bit a differing number is just a warning: the pin is selected, nothing is
      // counted, and the NET bit is the one mapped. PIN 0 with NET 5 on a net 4..7 stores 5, 0 and
      // -4, so place 1.
      if (pin_bits.first != net_bits.first) {
        history("# !! Warning : pin connected by prop NET on pin : \"" + pin_value +
                "\"  --> prop NET on pin : \"" + net_value + "\" ");
        tm_set_object_selected(fi, pinpropfam_id, true, status);
      }
      if (within(net_bits.first)) {
        store(net_bits.first, 0, -net_bus_start);
      } else {
        history("# !! Error : Invalid prop PIN on pin : \"" + pin_value +
                "\"  --> prop NET on pin : \"" + net_value + "\" ");
        history("\"   PIN_START : " + num(net_bits.first) + " ");
        history(bus_limits);
        error();
      }
    }
  } else if (pin_bits.second != 0) {
    if (within(pin_bits.first) && within(pin_bits.second)) {
      // Without a NET value the pin bits are net bits already, so the offset only takes off the
      // start of the range: bit 6 on a net 4..7 has place 2.
      store(pin_bits.first, pin_bits.second, -net_bus_start);
    } else {
      history("# !! Error : Invalid prop PIN on pin : \"" + pin_value + "\" ");
      history("\"   PIN_START : " + num(pin_bits.first) + " " +
              "  PIN_END : " + num(pin_bits.second) + " ");
      history(bus_limits);
      error();
    }
  } else {
    if (within(pin_bits.first)) {
      store(pin_bits.first, 0, -net_bus_start);
    } else {
      history("# !! Error : Invalid prop PIN on pin : \"" + pin_value + "\" ");
      history("\"   PIN_START : " + num(pin_bits.first) + " ");
      history(bus_limits);
      error();
    }
  }
}

// The error count starts from 0 here and the pin checks add to it. A deleted net answers false
// with no error counted; an object of another type is fatal.
void kv_check_bus_net(tm_file_index_t fi, INTEGER16 net_id, INTEGER16* nb_error, bool* net_ok) {
  *net_ok = false;
  *nb_error = 0;
  const INTEGER16 n = tm_id_max_of(fi, status);
  tm_check_id(net_id, n, status, [&] { tm_debug(" KV_CHECK_BUS_NET : net_id : %d\n", net_id); });
  auto* net = reinterpret_cast<tm_object_net_rec_t*>(tm_object_at(fi, net_id, status));
  if (tm_gene_deleted(&net->gene)) {
    tm_debug(" KV_CHECK_BUS_NET : deleted: net_id  %d\n", net_id);
    return;
  }
  if (net->gene.object_type != tm_type_net) {
    tm_debug(" KV_CHECK_BUS_NET :  NET : type : %15s  net_id   : %d\n",
             tm_type_name(net->gene.object_type), net_id);
    tm_set_status(tm_code_object_type_invalid, status);
  }
  // 10000 lies above any accepted bit, so the first value becomes the lower end. An upper end
  // still 0 after the pass means that no bit above 0 was met.
  INTEGER16 ext_min = 10000, ext_max = 0;
  *net_ok = true;
  const INTEGER16 name_prop = net_name_property(fi, net_id);
  std::string value, root;
  auto invalid_name = [&](const std::string& v, INTEGER16 prop) {
    history("# !! Error : Invalid NET Bus Name : \"" + v + "\" ");
    history(should_be);
    tm_set_object_selected(fi, prop, true, status);
    *net_ok = false;
    tm_count_add(nb_error);
  };
  // The other live nets of the file, in the order of the net family.
  auto each_net = [&](auto visit) {
    // The net being checked is visited as well: the first pass filters it out itself, and the
    // second needs it.
    INTEGER16 fam, k;
    kv_inq_first_net_id(fi, &fam, &k, status);
    while (k >= 1 && k <= n) {
      if (!tm_object_deleted(fi, k, status)) visit(k);
      kv_inq_next_net_id(fi, &k, status);
    }
  };

  if (name_prop != 0) {
    tm_check_value(
        &reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(fi, name_prop, status))->nvalue);
    value = value_of(fi, name_prop);
    const Bus own = parse(value);
    // An unreadable name on the net itself ends the check before the stored bus fields are
    // touched.
    if (!own.ok) {
      invalid_name(value, name_prop);
      return;
    }
    ext_min = own.first;
    ext_max = own.second;
    root = root_of(value);
    each_net([&](INTEGER16 k) {
      if (k == net_id) return;
      const INTEGER16 p = net_name_property(fi, k);
      if (p == 0) return;
      const std::string other = value_of(fi, p);
      if (!same_root_bracket(other, root)) return;
      const Bus b = parse(other);
      // A bad name on a net with the same root counts against this net: that net's property is
      // selected, and the second pass will not run.
      if (!b.ok) {
        invalid_name(other, p);
        return;
      }
      // Nets of one root form one bus: A[0:7] here and A[8:15] on another net give 0..15.
      ext_min = std::min(ext_min, b.first);
      ext_max = std::max(ext_max, b.second);
    });
  } else {
    // A net without a name goes by its id in the messages, as N_12 for id 12.
    tm_string_record_t name{};
    tm_copy_const(("N_" + num(net_id)).c_str(), &name);
    each_pin_end(fi, net_id, true, [&](INTEGER16 ppf) {
      bool ok = false;
      kv_process_buson_pin(fi, ppf, name, &ext_min, &ext_max, nb_error, &ok);
      // The flag is only ever lowered, so one bad pin decides for the net whatever the later ones
      // answer.
      if (!ok) *net_ok = false;
    });
  }

  // The bus fields, with an undo record when they change.
  auto record = [&](bool is_bus, INTEGER16 start, INTEGER16 end) {
    // The entry is made and the old values copied before the net changes; afterwards they would be
    // lost to undo. With no undo log e is null and the net alone is written.
    tm_undo_put_object(fi, net_id, tm_undo_bus_range);
    tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_start != nullptr ? tm_vext.ptrto_undo_cur : nullptr;
    if (e != nullptr) {
      e->UU.U5.old_is_bus = net->is_bus;
      e->UU.U5.old_bus_start = net->bus_start;
      e->UU.U5.old_bus_end = net->bus_end;
    }
    net->is_bus = is_bus;
    net->bus_start = start;
    net->bus_end = end;
    if (e != nullptr) {
      e->UU.U5.new_is_bus = is_bus;
      e->UU.U5.new_bus_start = start;
      e->UU.U5.new_bus_end = end;
    }
  };
  // A net that reaches no further than bit 0 is no bus, and its range is stored as 0 and 0.
  if (ext_max < 1) {
    if (net->is_bus) record(false, 0, 0);
  } else if (!net->is_bus || net->bus_start != ext_min || net->bus_end != ext_max) {
    record(true, ext_min, ext_max);
  }

  // The range has been stored by now even if a pin failed; only the mapping of the pins is left
  // out.
  if (!*net_ok) return;
  if (name_prop != 0) {
    // Covers the pins of the nets that share the root, not just those of net_id, so their mappings
    // are renewed together.
    each_net([&](INTEGER16 k) {
      const INTEGER16 p = net_name_property(fi, k);
      if (p == 0) return;
      const std::string other = value_of(fi, p);
      if (!same_root_bracket(other, root)) return;
      const Bus b = parse(other);
      if (!b.ok) return;
      tm_string_record_t name{};
      tm_copy_string(other.data(), static_cast<INTEGER32>(other.size()), &name);
      each_pin_end(fi, k, false, [&](INTEGER16 ppf) {
        bool ok = false;
        // Each net's pins are held against the range in its own name, not the merged one: pins on
        // A[8:15] must lie in 8..15 and are counted from 8, even if the bus spans 0..15.
        kv_check_buson_pin(fi, ppf, name, b.first, b.second, nb_error, &ok);
        if (!ok) *net_ok = false;
      });
    });
  } else {
    tm_string_record_t name{};
    tm_copy_const(("N_" + num(net_id)).c_str(), &name);
    // Read after the first pass has stored its result, so the pins are mapped onto the new range.
    const INTEGER16 start = net->bus_start, end = net->bus_end;
    each_pin_end(fi, net_id, true, [&](INTEGER16 ppf) {
      bool ok = false;
      kv_check_buson_pin(fi, ppf, name, start, end, nb_error, &ok);
      if (!ok) *net_ok = false;
    });
  }
}
