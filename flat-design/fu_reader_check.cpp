// The whole-file check of the flat design reader. A loaded design is
// checked once, before any program uses it: every index lies in its table,
// every chain (pin chains of the nets, net children, sub-nets, fathers)
// ends within its count and never loops, the records of a bus and of its
// bits agree, an instance's pins are its own, and every time is bounded. A
// design that passes can be walked, set up and simulated without meeting a
// bad link; the first fault found refuses the file with one line naming the
// record and the field.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fu_internal.h"

namespace {

std::string refused_path;

}  // namespace

void fu_set_refused_path(const std::string& path) {
  refused_path = path;
}

bool fu_refuse_file(const char* format, ...) {
  char what[200];
  va_list ap;
  va_start(ap, format);
  vsnprintf(what, sizeof what, format, ap);
  va_end(ap);
  const char* path = refused_path.c_str();
  if (fu_debf != nullptr)
    fprintf(fu_debf, "!!! ERROR : FUI_INIT_DFI : invalid file '%s' : %s\n", path, what);
  printf("!!! ERROR : FUI_INIT_DFI : invalid file '%s' : %s\n", path, what);
  return false;
}

namespace {

constexpr int32_t cycle = -1;

// For records 1 .. count linked through `next` (0 ends a chain), the number
// of records from each one to the end of its chain, or `cycle` when the
// chain from it runs into a loop. `*closing` is the first record found whose
// link closes a loop (0: none). `fold(p, q)` is called for every record p
// outside a loop once the record q after it (0 at the end) has been folded,
// so that a property of the rest of a chain can be gathered from its end.
// Linear in the count.
template <typename Next, typename Fold>
std::vector<int32_t> chain_lengths(int32_t count, Next next, int32_t* closing, Fold fold) {
  std::vector<int32_t> len(static_cast<size_t>(count) + 1, 0);
  constexpr int32_t open = -2;
  std::vector<int32_t> path;
  *closing = 0;
  for (int32_t s = 1; s <= count; ++s) {
    int32_t p = s;
    while (p != 0 && len[p] == 0) {
      len[p] = open;
      path.push_back(p);
      p = next(p);
    }
    int32_t tail = p == 0 ? 0 : len[p];
    if (tail == open) {
      if (*closing == 0) *closing = path.back();
      tail = cycle;
    }
    while (!path.empty()) {
      const int32_t q = path.back();
      path.pop_back();
      if (tail == cycle) {
        len[q] = cycle;
      } else {
        len[q] = ++tail;
        fold(q, next(q));
      }
    }
  }
  return len;
}

template <typename Next>
std::vector<int32_t> chain_lengths(int32_t count, Next next, int32_t* closing) {
  return chain_lengths(count, next, closing, [](int32_t, int32_t) {});
}

bool in(int64_t v, int64_t lo, int64_t hi) {
  return v >= lo && v <= hi;
}

bool time_ok(const int32_t t[3]) {
  return in(t[0], 0, fu_max_time) && in(t[1], 0, fu_max_time) && in(t[2], 0, fu_max_time);
}

// The first of three times outside 0 .. fu_max_time.
int32_t bad_time(const int32_t t[3]) {
  for (int k = 0; k < 3; ++k) {
    if (!in(t[k], 0, fu_max_time)) return t[k];
  }
  return 0;
}

// Number of bit nets of a bus.
int32_t bus_width(const fu_net_record_t* r) {
  return std::abs(r->bus.net_bus_end - r->bus.net_bus_start) + 1;
}

class checker {
 public:
  explicit checker(const fu_general_info_record_t& h) : h_(h) {}

  bool run() {
    return strings() && properties() && instances() && pins() && nets() && pin_chains() &&
           children() && sub_nets() && macros() && macro_pins();
  }

 private:
  // A string index of a name field: 0 (none) or a string record.
  bool string_ok(const char* kind, int32_t i, const char* field, int32_t v) {
    if (in(v, 0, h_.nbof_string)) return true;
    return fu_refuse_file("%s %d : %s %d is no string record", kind, i, field, v);
  }

  // Every record has its simulation path, which the programs show.
  bool path_ok(const char* kind, int32_t i, int32_t v) {
    if (in(v, 1, h_.nbof_string)) return true;
    return fu_refuse_file("%s %d : sim_path %d is no string record", kind, i, v);
  }

  // A run of `n` consecutive records from `first` within 1 .. count (no run
  // when n is 0).
  static bool run_ok(int32_t first, int32_t n, int32_t count) {
    if (n < 0 || !in(first, 0, count)) return false;
    return n == 0 || (first >= 1 && static_cast<int64_t>(first) + n - 1 <= count);
  }

  bool props_ok(const char* kind, int32_t i, int8_t nb, int32_t first, int32_t table_count) {
    if (nb < 0 || nb > table_count) {
      return fu_refuse_file("%s %d : nb_of_property %d with %d property types", kind, i, nb,
                            table_count);
    }
    if (!run_ok(first, nb, h_.nbof_prop)) {
      return fu_refuse_file("%s %d : first_prop %d, %d properties outside the %d records", kind, i,
                            first, nb, h_.nbof_prop);
    }
    return true;
  }

  bool strings() {
    for (int32_t i = 1; i <= h_.nbof_string; ++i) {
      fu_string_record_t* s = fu_ptrto_string_rec(i);
      if (s->len < 0 || s->len > fu_max_saved_len) {
        return fu_refuse_file("string %d : len %d outside 0 to %d", i, s->len, fu_max_saved_len);
      }
      if (s->len == 0) {
        if (!in(s->index, 0, h_.nbof_char)) {
          return fu_refuse_file("string %d : index %d outside the %d characters", i, s->index,
                                h_.nbof_char);
        }
        s->charp = fu_empty_text;
        continue;
      }
      const int64_t end = static_cast<int64_t>(s->index) + s->len - 1;
      if (s->index < 1 || end > h_.nbof_char) {
        return fu_refuse_file("string %d : index %d, len %d outside the %d characters", i, s->index,
                              s->len, h_.nbof_char);
      }
      // A text lies in one block of the pool.
      if ((s->index - 1) / fu_block_size != (end - 1) / fu_block_size) {
        return fu_refuse_file("string %d : index %d, len %d crosses a block of characters", i,
                              s->index, s->len);
      }
      s->charp = fu_ptrto_chars(i);
      // Texts are printable, as every text of the toolkit that shows them.
      for (int32_t k = 0; k < s->len; ++k) {
        const auto c = static_cast<unsigned char>(s->charp[k]);
        if (c < 32 || c > 126) {
          return fu_refuse_file("string %d : character %d of code %d is not printable", i, k + 1,
                                c);
        }
      }
    }
    return true;
  }

  bool properties() {
    for (int32_t i = 1; i <= h_.nbof_prop; ++i) {
      const fu_prop_record_t* p = fu_ptrto_prop_rec(i);
      if (p->prop_type == fu_prop_string && !in(p->valuec, 1, h_.nbof_string)) {
        return fu_refuse_file("property %d : valuec %d is no string record", i, p->valuec);
      }
      if (p->prop_type == fu_prop_time && !time_ok(p->valuet)) {
        return fu_refuse_file("property %d : valuet %d outside 0 to %d", i, bad_time(p->valuet),
                              fu_max_time);
      }
    }
    return true;
  }

  bool instances() {
    for (int32_t i = 1; i <= h_.nbof_instance; ++i) {
      const fu_inst_record_t* r = fu_ptrto_inst_rec(i);
      if (r->self != i) return fu_refuse_file("instance %d : self %d", i, r->self);
      if (!path_ok("instance", i, r->sim_path) ||
          !string_ok("instance", i, "file_path", r->file_path)) {
        return false;
      }
      if (!in(r->timing_index, 0, fu_max_timing_index)) {
        return fu_refuse_file("instance %d : timing_index %d outside 0 to %d", i, r->timing_index,
                              fu_max_timing_index);
      }
      if (!run_ok(r->first_pin_ind, r->nb_of_pin, h_.nbof_pin)) {
        return fu_refuse_file("instance %d : first_pin_ind %d, %d pins outside the %d pins", i,
                              r->first_pin_ind, r->nb_of_pin, h_.nbof_pin);
      }
      for (int32_t k = 0; k < r->nb_of_pin; ++k) {
        const int32_t p = r->first_pin_ind + k;
        const int32_t owner = fu_ptrto_pin_rec(p)->instance_ind;
        if (owner != i) {
          return fu_refuse_file("pin %d : instance_ind %d, yet among the pins of instance %d", p,
                                owner, i);
        }
      }
      if (!props_ok("instance", i, r->nb_of_property, r->first_prop, h_.nbof_prop_instance)) {
        return false;
      }
    }
    return true;
  }

  bool pins() {
    for (int32_t i = 1; i <= h_.nbof_pin; ++i) {
      const fu_pin_record_t* r = fu_ptrto_pin_rec(i);
      if (r->self != i) return fu_refuse_file("pin %d : self %d", i, r->self);
      if (!path_ok("pin", i, r->sim_path)) return false;
      if (!in(r->instance_ind, 1, h_.nbof_instance)) {
        return fu_refuse_file("pin %d : instance_ind %d outside 1 to %d", i, r->instance_ind,
                              h_.nbof_instance);
      }
      const fu_inst_record_t* inst = fu_ptrto_inst_rec(r->instance_ind);
      if (i < inst->first_pin_ind || i >= inst->first_pin_ind + inst->nb_of_pin) {
        return fu_refuse_file("pin %d : instance_ind %d, yet not among its pins", i,
                              r->instance_ind);
      }
      if (!in(r->net_ind, 1, h_.nbof_net)) {
        return fu_refuse_file("pin %d : net_ind %d outside 1 to %d", i, r->net_ind, h_.nbof_net);
      }
      if (!in(r->next_pin_in_ind, 0, h_.nbof_pin)) {
        return fu_refuse_file("pin %d : next_pin_in_ind %d outside 0 to %d", i, r->next_pin_in_ind,
                              h_.nbof_pin);
      }
      if (!in(r->next_pin_out_ind, 0, h_.nbof_pin)) {
        return fu_refuse_file("pin %d : next_pin_out_ind %d outside 0 to %d", i,
                              r->next_pin_out_ind, h_.nbof_pin);
      }
      if (r->pin_hdl_priority != 1) {
        return fu_refuse_file("pin %d : pin_hdl_priority %d (the file holds 1)", i,
                              r->pin_hdl_priority);
      }
      if (!time_ok(r->rise)) {
        return fu_refuse_file("pin %d : rise %d outside 0 to %d", i, bad_time(r->rise),
                              fu_max_time);
      }
      if (!time_ok(r->fall)) {
        return fu_refuse_file("pin %d : fall %d outside 0 to %d", i, bad_time(r->fall),
                              fu_max_time);
      }
      // The bits a pin reaches on a bus are bits of that bus.
      const fu_net_record_t* net = fu_ptrto_net_rec(r->net_ind);
      if (net->net_type == fu_net_bus) {
        const int32_t last = bus_width(net) - 1;
        const int32_t lo = r->pin_start + r->pin_net_start;
        const int32_t hi = (r->pin_end != 0 ? r->pin_end : r->pin_start) + r->pin_net_start;
        if (!in(lo, 0, last) || !in(hi, 0, last)) {
          return fu_refuse_file("pin %d : bits %d to %d (pin_net_start %d) outside bus %d", i,
                                r->pin_start, r->pin_end, r->pin_net_start, r->net_ind);
        }
      } else if (r->pin_end != 0) {
        return fu_refuse_file("pin %d : pin_end %d on net %d, which is no bus", i, r->pin_end,
                              r->net_ind);
      }
      if (!props_ok("pin", i, r->nb_of_property, r->first_prop, h_.nbof_prop_pin)) return false;
    }
    return true;
  }

  bool nets() {
    for (int32_t i = 1; i <= h_.nbof_net; ++i) {
      const fu_net_record_t* r = fu_ptrto_net_rec(i);
      if (r->self != i) return fu_refuse_file("net %d : self %d", i, r->self);
      if (r->net_type < fu_net_plain || r->net_type > fu_net_bus) {
        return fu_refuse_file("net %d : net_type %d outside 1 to 3", i, r->net_type);
      }
      if (!string_ok("net", i, "name", r->name) || !path_ok("net", i, r->sim_path)) {
        return false;
      }
      if (r->nb_of_child < 0 || !in(r->first_child, 0, h_.nbof_net_child)) {
        return fu_refuse_file("net %d : first_child %d, nb_of_child %d outside the %d children", i,
                              r->first_child, r->nb_of_child, h_.nbof_net_child);
      }
      if (r->nb_pin_in < 0 || !in(r->first_pin_in_ind, 0, h_.nbof_pin)) {
        return fu_refuse_file("net %d : first_pin_in_ind %d, nb_pin_in %d outside the %d pins", i,
                              r->first_pin_in_ind, r->nb_pin_in, h_.nbof_pin);
      }
      if (r->nb_pin_out < 0 || !in(r->first_pin_out_ind, 0, h_.nbof_pin)) {
        return fu_refuse_file("net %d : first_pin_out_ind %d, nb_pin_out %d outside the %d pins", i,
                              r->first_pin_out_ind, r->nb_pin_out, h_.nbof_pin);
      }
      if (!props_ok("net", i, r->nb_of_property, r->first_prop, h_.nbof_prop_net)) return false;
      if (r->net_type == fu_net_bus ? !bus_ok(i, r) : !net_part_ok(i, r)) return false;
    }
    return true;
  }

  // A bus: its bits are the nets from netind_start, each naming the bus and
  // its own position.
  bool bus_ok(int32_t i, const fu_net_record_t* r) {
    const int32_t width = bus_width(r);
    if (!run_ok(r->bus.netind_start, width, h_.nbof_net) || r->bus.netind_start == 0) {
      return fu_refuse_file("net %d : netind_start %d, %d bits outside the %d nets", i,
                            r->bus.netind_start, width, h_.nbof_net);
    }
    for (int32_t k = 0; k < width; ++k) {
      const int32_t b = r->bus.netind_start + k;
      const fu_net_record_t* bit = fu_ptrto_net_rec(b);
      if (bit->net_type == fu_net_bus || bit->net.bus != i || bit->net.posinbus != k) {
        return fu_refuse_file("net %d : netind_start %d makes net %d its bit %d, which it is not",
                              i, r->bus.netind_start, b, k);
      }
    }
    return true;
  }

  // A net or a sub-net: its links, its delays and its place in a bus.
  bool net_part_ok(int32_t i, const fu_net_record_t* r) {
    const fu_net_part_rec_t& n = r->net;
    struct {
      const char* field;
      int32_t value;
    } const links[] = {{"bus", n.bus},
                       {"first_sub_net", n.first_sub_net},
                       {"father_net", n.father_net},
                       {"next_sub_net", n.next_sub_net}};
    for (const auto& l : links) {
      if (l.value == i) return fu_refuse_file("net %d : %s refers to itself", i, l.field);
      if (!in(l.value, 0, h_.nbof_net)) {
        return fu_refuse_file("net %d : %s %d outside 0 to %d", i, l.field, l.value, h_.nbof_net);
      }
    }
    if (r->net_type == fu_net_plain && n.father_net > 1) {
      return fu_refuse_file("net %d : father_net %d on a net that is no sub-net", i, n.father_net);
    }
    if (r->net_type == fu_net_sub) {
      if (n.father_net == 0) return fu_refuse_file("net %d : father_net 0 on a sub-net", i);
      if (fu_ptrto_net_rec(n.father_net)->net_type == fu_net_bus) {
        return fu_refuse_file("net %d : father_net %d is a bus", i, n.father_net);
      }
    }
    if (n.bus != 0) {
      const fu_net_record_t* b = fu_ptrto_net_rec(n.bus);
      if (b->net_type != fu_net_bus || !in(n.posinbus, 0, bus_width(b) - 1) ||
          b->bus.netind_start + n.posinbus != i) {
        return fu_refuse_file("net %d : bus %d, posinbus %d is no bit of that bus", i, n.bus,
                              n.posinbus);
      }
    }
    if (!time_ok(n.rise)) {
      return fu_refuse_file("net %d : rise %d outside 0 to %d", i, bad_time(n.rise), fu_max_time);
    }
    if (!time_ok(n.fall)) {
      return fu_refuse_file("net %d : fall %d outside 0 to %d", i, bad_time(n.fall), fu_max_time);
    }
    return true;
  }

  // The input and output pin chains of every net: as long as their counts,
  // without a loop, pins of the right direction, each on the net itself or,
  // for a bit of a bus, on that bus (the bits of a bus share its chains).
  bool pin_chains() {
    for (int pass = 0; pass < 2; ++pass) {
      const bool input = pass == 0;
      const char* link = input ? "next_pin_in_ind" : "next_pin_out_ind";
      const char* chain = input ? "input" : "output";
      auto next = [input](int32_t p) {
        const fu_pin_record_t* r = fu_ptrto_pin_rec(p);
        return input ? r->next_pin_in_ind : r->next_pin_out_ind;
      };
      // Gathered from the end of each chain: the first pin of a wrong
      // direction, and the nets its pins are on (two at most are of use).
      struct nets_on {
        int32_t a = 0, b = 0;
        bool more = false;
        void add(int32_t n) {
          if (n == a || n == b || more) return;
          if (a == 0) {
            a = n;
          } else if (b == 0) {
            b = n;
          } else {
            more = true;
          }
        }
      };
      std::vector<int32_t> bad_dir(static_cast<size_t>(h_.nbof_pin) + 1, 0);
      std::vector<nets_on> on(bad_dir.size());
      auto fold = [&](int32_t p, int32_t q) {
        const fu_pin_record_t* r = fu_ptrto_pin_rec(p);
        const bool dir = input ? r->io_type != fu_io_out : r->io_type != fu_io_in;
        const bool dir_ok = dir && in(r->io_type, fu_io_in, fu_io_io);
        bad_dir[p] = !dir_ok ? p : (q == 0 ? 0 : bad_dir[q]);
        if (q != 0) on[p] = on[q];
        on[p].add(r->net_ind);
      };
      int32_t closing = 0;
      std::vector<int32_t> len = chain_lengths(h_.nbof_pin, next, &closing, fold);
      if (closing != 0) {
        return fu_refuse_file("pin %d : %s %d closes a loop", closing, link, next(closing));
      }
      for (int32_t i = 1; i <= h_.nbof_net; ++i) {
        const fu_net_record_t* r = fu_ptrto_net_rec(i);
        const int32_t first = input ? r->first_pin_in_ind : r->first_pin_out_ind;
        const int32_t count = input ? r->nb_pin_in : r->nb_pin_out;
        const int32_t found = first == 0 ? 0 : len[first];
        if (found != count) {
          return fu_refuse_file("net %d : %s %d, yet its chain from pin %d holds %d pins", i,
                                input ? "nb_pin_in" : "nb_pin_out", count, first, found);
        }
      }
      for (int32_t i = 1; i <= h_.nbof_net; ++i) {
        const fu_net_record_t* r = fu_ptrto_net_rec(i);
        const int32_t first = input ? r->first_pin_in_ind : r->first_pin_out_ind;
        if (first == 0) continue;
        if (bad_dir[first] != 0) {
          const int32_t p = bad_dir[first];
          return fu_refuse_file("pin %d : io_type %d on the %s chain of net %d", p,
                                fu_ptrto_pin_rec(p)->io_type, chain, i);
        }
        const int32_t bus = r->net_type == fu_net_bus ? 0 : r->net.bus;
        auto allowed = [&](int32_t n) { return n == 0 || n == i || (bus != 0 && n == bus); };
        const nets_on& o = on[first];
        if (o.more || !allowed(o.a) || !allowed(o.b)) {
          // The chain is as long as its count: find its first stranger.
          for (int32_t p = first; p != 0; p = next(p)) {
            const int32_t n = fu_ptrto_pin_rec(p)->net_ind;
            if (!allowed(n)) {
              return fu_refuse_file("pin %d : net_ind %d, yet on the %s chain of net %d", p, n,
                                    chain, i);
            }
          }
        }
      }
    }
    return true;
  }

  bool children() {
    for (int32_t i = 1; i <= h_.nbof_net_child; ++i) {
      const fu_net_child_record_t* r = fu_ptrto_net_child_rec(i);
      if (r->self != i) return fu_refuse_file("net child %d : self %d", i, r->self);
      if (!path_ok("net child", i, r->sim_path) || !string_ok("net child", i, "name", r->name)) {
        return false;
      }
      if (!in(r->next_child, 0, h_.nbof_net_child)) {
        return fu_refuse_file("net child %d : next_child %d outside 0 to %d", i, r->next_child,
                              h_.nbof_net_child);
      }
    }
    auto next = [](int32_t c) { return fu_ptrto_net_child_rec(c)->next_child; };
    int32_t closing = 0;
    std::vector<int32_t> len = chain_lengths(h_.nbof_net_child, next, &closing);
    if (closing != 0) {
      return fu_refuse_file("net child %d : next_child %d closes a loop", closing, next(closing));
    }
    for (int32_t i = 1; i <= h_.nbof_net; ++i) {
      const fu_net_record_t* r = fu_ptrto_net_rec(i);
      const int32_t found = r->first_child == 0 ? 0 : len[r->first_child];
      if (found != r->nb_of_child) {
        return fu_refuse_file("net %d : nb_of_child %d, yet its chain from child %d holds %d", i,
                              r->nb_of_child, r->first_child, found);
      }
    }
    return true;
  }

  // Every sub-net reaches a net that is no sub-net through its fathers, and
  // the sub-nets a net lists are sub-nets of that net, listed once.
  bool sub_nets() {
    auto father = [](int32_t n) {
      const fu_net_record_t* r = fu_ptrto_net_rec(n);
      return r->net_type == fu_net_sub ? r->net.father_net : 0;
    };
    int32_t closing = 0;
    chain_lengths(h_.nbof_net, father, &closing);
    if (closing != 0) {
      return fu_refuse_file("net %d : father_net %d closes a loop", closing, father(closing));
    }
    auto sibling = [](int32_t n) {
      const fu_net_record_t* r = fu_ptrto_net_rec(n);
      return r->net_type == fu_net_sub ? r->net.next_sub_net : 0;
    };
    chain_lengths(h_.nbof_net, sibling, &closing);
    if (closing != 0) {
      return fu_refuse_file("net %d : next_sub_net %d closes a loop", closing, sibling(closing));
    }
    for (int32_t i = 1; i <= h_.nbof_net; ++i) {
      const fu_net_record_t* r = fu_ptrto_net_rec(i);
      if (r->net_type == fu_net_bus) continue;
      const char* field = "first_sub_net";
      int32_t from = i;
      for (int32_t s = r->net.first_sub_net; s != 0; s = sibling(s)) {
        const fu_net_record_t* sr = fu_ptrto_net_rec(s);
        if (sr->net_type != fu_net_sub || sr->net.father_net != i) {
          return fu_refuse_file("net %d : %s %d is no sub-net of net %d", from, field, s, i);
        }
        field = "next_sub_net";
        from = s;
      }
    }
    return true;
  }

  bool macros() {
    for (int32_t i = 1; i <= h_.nbof_macro; ++i) {
      const fu_macro_record_t* r = fu_ptrto_macro_rec(i);
      if (r->self != i) return fu_refuse_file("macro %d : self %d", i, r->self);
      if (!path_ok("macro", i, r->sim_path) || !string_ok("macro", i, "file_path", r->file_path)) {
        return false;
      }
      if (!run_ok(r->first_pin_ind, r->nb_of_pin, h_.nbof_pinm)) {
        return fu_refuse_file("macro %d : first_pin_ind %d, %d pins outside the %d macro pins", i,
                              r->first_pin_ind, r->nb_of_pin, h_.nbof_pinm);
      }
      if (!props_ok("macro", i, r->nb_of_property, r->first_prop, h_.nbof_prop_instance)) {
        return false;
      }
    }
    return true;
  }

  bool macro_pins() {
    for (int32_t i = 1; i <= h_.nbof_pinm; ++i) {
      const fu_pinm_record_t* r = fu_ptrto_pinm_rec(i);
      if (r->self != i) return fu_refuse_file("macro pin %d : self %d", i, r->self);
      if (!path_ok("macro pin", i, r->sim_path)) return false;
      if (!in(r->macro_ind, 0, h_.nbof_macro)) {
        return fu_refuse_file("macro pin %d : macro_ind %d outside 0 to %d", i, r->macro_ind,
                              h_.nbof_macro);
      }
      if (!in(r->net_ind, 0, h_.nbof_net)) {
        return fu_refuse_file("macro pin %d : net_ind %d outside 0 to %d", i, r->net_ind,
                              h_.nbof_net);
      }
      if (!props_ok("macro pin", i, r->nb_of_property, r->first_prop, h_.nbof_prop_pin)) {
        return false;
      }
    }
    return true;
  }

  const fu_general_info_record_t& h_;
};

}  // namespace

bool fu_check_loaded_design(const fu_general_info_record_t& h) {
  return checker(h).run();
}
