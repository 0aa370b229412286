// The headless driver of the engine's tests and benchmarks.
#include "dk_driver.h"

#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "dk_engine.h"

namespace dkt {

namespace {

// Lets tests and benchmarks drive the simulation engine without a front-end. A flat design is
// built record by record in the flat module's global memory, written to a file and read back by
// load, which also sets the engine up. Forces and clocks are then linked into the lists of dk_ext,
// run advances the time, and net states or histories are read back as text. Nets must exist before
// the pins that name them, and a net must be watched before the run whose changes are wanted.
// Engine messages gather in a temporary journal that take_messages empties.
tm_string_record_t S(const std::string& s) {
  tm_string_record_t r{};
  r.len = static_cast<INTEGER32>(s.size());
  std::memcpy(r.char_, s.data(), s.size());
  return r;
}

INTEGER32 save_string(const std::string& s) {
  INTEGER32 idx = 0;
  fu_string_record_t* rec = nullptr;
  fu_save_string(S(s), &idx, &rec);
  return idx;
}

INTEGER32 prop_str(const std::string& s) {
  INTEGER32 idx = 0;
  fu_prop_record_t* rec = nullptr;
  fu_save_prop_str(S(s), &idx, &rec);
  return idx;
}

INTEGER32 prop_time(const triple& t) {
  INTEGER32 idx = 0;
  fu_prop_record_t* rec = nullptr;
  fu_save_prop_time(t[0], t[1], t[2], &idx, &rec);
  return idx;
}

// The entry goes into the slot numbered by the current count, so the order of the calls fixes each
// property's position in the table.
void add_type(fu_arrayof_prop_type_t& table, int32_t& count, const char* name, const char* type) {
  table[count].name = S(name);
  table[count].prop_type = S(type);
  ++count;
}

// Pin chains are linked at write time, in pin order.
struct chain {
  INTEGER32 first = 0, last = 0;
  INTEGER16 count = 0;
};

FILE* journal = nullptr;

}  // namespace

flat_builder::flat_builder(float time_step) {
  // Must come before the design is released: the reset walks the nets still in memory to free
  // their histories.
  reset_engine();
  fu_release_design();
  fu_sext.nbof_property_instance = fu_sext.nbof_property_pin = fu_sext.nbof_property_net = 0;
  fu_sext.time_step = time_step;
  fu_sext.designfile = -1;
  add_type(fu_sext.property_instance, fu_sext.nbof_property_instance, "MODEL", "S");
  // Pin properties are declared in the same order in which inst saves their values. The values
  // carry no name, so changing one order without the other would attach them to the wrong
  // properties.
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "PIN", "S");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "RISE", "T");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "FALL", "T");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "DRIVE", "S");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "EDGE", "S");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "MIN_TIME_HIGH", "T");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "MIN_TIME_LOW", "T");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "SETUP_TIME", "T");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "HOLD_TIME", "T");
}

INTEGER32 flat_builder::net(const std::string& path, char init, triple rise, triple fall,
                            INTEGER16 kind) {
  // Indices are raised before use, so they begin at 1 and 0 can stand for no net. The path list
  // opens with an empty entry to keep its positions in step.
  const INTEGER32 n = ++fu_sext.max_net_cur;
  fu_net_record_t* r = fu_take_net_slot(n);
  r->self = n;
  r->net_type = fu_net_plain;
  r->net_kind = kind;
  const std::size_t slash = path.rfind('/');
  // The name is the part after the last slash: "/u1/t" gives "t", and a path without a slash is
  // its own name.
  r->name = save_string(slash == std::string::npos ? path : path.substr(slash + 1));
  r->sim_path = save_string(path);
  r->net.state_init = init;
  for (int k = 0; k < 3; ++k) {
    r->net.rise[k] = rise[k];
    r->net.fall[k] = fall[k];
  }
  net_paths_.push_back(path);
  return n;
}

INTEGER32 flat_builder::bus(const std::string& path, INTEGER16 width) {
  const INTEGER32 b = ++fu_sext.max_net_cur;
  fu_net_record_t* r = fu_take_net_slot(b);
  r->self = b;
  r->net_type = fu_net_bus;
  r->net_kind = 1;
  r->name = save_string(path.substr(path.rfind('/') + 1));
  r->sim_path = save_string(path);
  r->bus.net_bus_start = 0;
  r->bus.net_bus_end = static_cast<INTEGER16>(width - 1);
  // The bits must take the indices directly after the bus. In an empty design a bus of width 4 is
  // net 1 and its bits are nets 2 to 5, so no other net may be created before the loop ends.
  r->bus.netind_start = b + 1;
  net_paths_.push_back(path);
  for (INTEGER16 i = 0; i < width; ++i) {
    const INTEGER32 n = net(path + "[" + std::to_string(i) + "]");
    fu_net_record_t* bit = fu_ptrto_net_rec(n);
    bit->net.bus = b;
    bit->net.posinbus = i;
  }
  return b;
}

// Starts as a plain net and is then turned into a sub-net, so the father must already exist.
// Walking to the end of the chain keeps sub-nets in the order of their creation.
INTEGER32 flat_builder::subnet(const std::string& path, INTEGER32 father) {
  const INTEGER32 n = net(path);
  fu_net_record_t* r = fu_ptrto_net_rec(n);
  r->net_type = fu_net_sub;
  r->net.father_net = father;
  fu_net_record_t* f = fu_ptrto_net_rec(father);
  // Appended to the father's sub-net chain.
  if (f->net.first_sub_net == 0) {
    f->net.first_sub_net = n;
  } else {
    INTEGER32 s = f->net.first_sub_net;
    while (fu_ptrto_net_rec(s)->net.next_sub_net != 0) s = fu_ptrto_net_rec(s)->net.next_sub_net;
    fu_ptrto_net_rec(s)->net.next_sub_net = n;
  }
  return n;
}

INTEGER32 flat_builder::inst(const std::string& model, const std::string& path,
                             std::vector<pin_spec> pins, int8_t timing_index) {
  const INTEGER32 i = ++fu_sext.max_inst_cur;
  fu_inst_record_t* r = fu_take_inst_slot(i);
  r->self = i;
  r->timing_index = timing_index;
  r->sim_path = save_string(path);
  r->file_path = save_string("/t");
  r->nb_of_pin = static_cast<INTEGER16>(pins.size());
  // Read before the loop raises the pin count. An instance stores only its first pin and the
  // number of pins, so its pins must be consecutive: with 5 pins present, the next instance starts
  // at 6.
  r->first_pin_ind = fu_sext.max_pin_cur + 1;
  r->nb_of_property = 1;
  r->first_prop = prop_str(model);
  for (const pin_spec& ps : pins) {
    const INTEGER32 p = ++fu_sext.max_pin_cur;
    fu_pin_record_t* pr = fu_take_pin_slot(p);
    pr->self = p;
    pr->io_type = ps.io;
    pr->pin_hdl_priority = 1;
    pr->sim_path = save_string(path + "/" + (ps.name.empty() ? ps.pin : ps.name));
    pr->instance_ind = i;
    pr->net_ind = ps.net;
    pr->pin_start = ps.pin_start;
    pr->pin_end = ps.pin_end;
    pr->pin_net_start = ps.pin_net_start;
    pr->nb_of_property = static_cast<int8_t>(fu_sext.nbof_property_pin);
    // Only the index of the first value is kept, so the nine saves must follow each other without
    // another property in between, in the order of the constructor's table.
    pr->first_prop = prop_str(ps.pin);
    prop_time(ps.rise);
    prop_time(ps.fall);
    prop_str(ps.drive);
    prop_str(ps.edge);
    prop_time(ps.min_high);
    prop_time(ps.min_low);
    prop_time(ps.setup);
    prop_time(ps.hold);
  }
  return i;
}

void flat_builder::write(const std::string& file_path) {
  const INTEGER32 nnet = fu_sext.max_net_cur;
  // Sized one larger than the number of nets because net indices start at 1.
  std::vector<chain> in(nnet + 1), out(nnet + 1);
  // Pin indices start at 1 as well, so a first of 0 means an empty chain. The input flag chooses
  // which of the pin's two links is set, since one pin can be in an input chain and an output
  // chain at once.
  auto append = [](chain& c, INTEGER32 p, bool input) {
    if (c.first == 0)
      c.first = p;
    else if (input)
      fu_ptrto_pin_rec(c.last)->next_pin_in_ind = p;
    else
      fu_ptrto_pin_rec(c.last)->next_pin_out_ind = p;
    c.last = p;
    ++c.count;
  };
  for (INTEGER32 p = 1; p <= fu_sext.max_pin_cur; ++p) {
    fu_pin_record_t* pr = fu_ptrto_pin_rec(p);
    // The two tests are independent: a pin that is neither a pure input nor a pure output joins
    // both chains of its net.
    if (pr->io_type != fu_io_out) append(in[pr->net_ind], p, true);
    if (pr->io_type != fu_io_in) append(out[pr->net_ind], p, false);
  }
  for (INTEGER32 n = 1; n <= nnet; ++n) {
    fu_net_record_t* r = fu_ptrto_net_rec(n);
    // The bits of a bus share the bus's chains.
    const INTEGER32 owner = r->net_type != fu_net_bus && r->net.bus != 0 ? r->net.bus : n;
    // A pin on a bus was filed under the index of the bus, so without the change of owner its bits
    // would appear to have no such pins.
    r->first_pin_in_ind = in[owner].first;
    r->nb_pin_in = in[owner].count;
    r->first_pin_out_ind = out[owner].first;
    r->nb_pin_out = out[owner].count;
  }
  fu_general_info_counts(&fu_sext.general_info);
  // The memory is released only after a successful write; a failure throws with the design still
  // in place.
  if (!fu_write_design_file(file_path.c_str())) throw std::runtime_error("write " + file_path);
  fu_release_design();
}

namespace {

// Gives back what the engine's lists hold (pending and spare events, forces
// and clock blocks) and the histories hanging from the nets of the design in
// memory, before the engine starts afresh.
void release_engine_records() {
  for (INTEGER32 n = 1; n <= fu_sext.max_net_cur; ++n) {
    fu_net_record_t* net = fu_ptrto_net_rec(n);
    if (net->net_type == dk_net_bus) continue;
    for (fu_list_state_rec_t* h = dk_history(net); h != nullptr;) {
      // The link is read before the entry is deleted, and the walk goes from newer entries to
      // older ones.
      fu_list_state_rec_t* before = h->previous;
      delete h;
      h = before;
    }
    net->net.list_state = nullptr;
  }
  // Works for events and forces alike, since it needs nothing but a next pointer. The head
  // pointers are left dangling, so the caller must reset dk_ext straight afterwards.
  auto release = [](auto* p) {
    while (p != nullptr) {
      auto* next = p->next;
      delete p;
      p = next;
    }
  };
  release(dk_ext.cur_event);
  release(dk_ext.start_old_event);
  release(dk_ext.start_force);
  for (dk_forceblk_rec_t* b = dk_ext.start_clock_force_blk; b != nullptr;) {
    // The forces of a clock block are reachable only through it, so they go first.
    release(b->start_force);
    dk_forceblk_rec_t* next = b->next;
    delete b;
    b = next;
  }
}

}  // namespace

// The records are freed before dk_ext is overwritten, because it holds the only heads of their
// lists. The journal is opened once and carried over, so messages not yet taken survive a reset.
void reset_engine() {
  release_engine_records();
  dk_ext = dk_defref_var_rec_t{};
  dk_max_delay = 0;
  dk_initparam_engine();
  tm_vext.num_errors = 0;
  tm_vext.num_warnings = 0;
  if (journal == nullptr) journal = tmpfile();
  tm_vext.cursessfile = journal;
}

void load(const std::string& dir, const std::string& file) {
  reset_engine();
  fu_release_design();
  // The string records take a pointer to writable characters, so the const arguments are copied
  // into locals that last through the call.
  std::string d = dir, f = file;
  STATUS_T st{};
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(d.size()), d.data()},
               fui_string_record_t{static_cast<int32_t>(f.size()), f.data()}, &st);
  if (st.all != 0) throw std::runtime_error("load " + dir + "/" + file);
  // Drops what was logged up to and including the reading of the file, so the next take_messages
  // after load begins with the set-up messages.
  take_messages();
  dk_init_object_ptr();
}

namespace {

// An unknown name throws, so a mistyped net in a test fails at once and is not taken for a missing
// state.
fu_net_record_t* net_named(const std::string& name) {
  tm_string_record_t n = S(name);
  fu_net_record_t* net = nullptr;
  if (dk_find_net(&n, &net) == 0 || net == nullptr) throw std::runtime_error("no net " + name);
  return net;
}

}  // namespace

char state_code(const std::string& text) {
  static const char values[] = "i0x1";
  static const char drives[] = "UZRWS";
  const char* v = std::strchr(values, text.at(0));
  const char* d = std::strchr(drives, text.size() > 1 ? text[1] : 'S');
  if (v == nullptr || d == nullptr) throw std::runtime_error("state " + text);
  // The code is the value's position plus four times the drive's position. "1S" gives 3 + 4 * 4 =
  // 19, "0R" gives 1 + 4 * 2 = 9, and "x" without a drive counts as "xS", 18. Letters must match
  // in case.
  return static_cast<char>((v - values) + 4 * (d - drives));
}

// Builds the same record as the FORCE command, but the time is always absolute. The list is kept
// in the order of the calls, not sorted by time.
void force(const std::string& net, const std::string& state, INTEGER32 time) {
  auto* f = new dk_force_rec_t{};
  f->name = S(net);
  f->net = net_named(net);
  f->net_type = f->net->net_type;
  f->state = state_code(state);
  f->time = time;
  f->previous = dk_ext.last_force;
  if (dk_ext.last_force != nullptr)
    dk_ext.last_force->next = f;
  else
    dk_ext.start_force = f;
  dk_ext.last_force = f;
}

// Offsets count within the period: period 10 with "0" at offset 0 and "1" at offset 5 describes a
// clock low for the first half and high for the second. The block joins dk_ext only after its
// forces are complete, so an unknown net never leaves a partial block in the list.
void clock(const std::string& net, INTEGER32 period, INTEGER32 start,
           std::vector<std::pair<INTEGER32, std::string>> offsets, INTEGER32 stop) {
  auto* b = new dk_forceblk_rec_t{};
  b->clock_period = period;
  b->start_time = start;
  for (const auto& [offset, state] : offsets) {
    auto* f = new dk_force_rec_t{};
    f->name = S(net);
    f->net = net_named(net);
    f->net_type = f->net->net_type;
    f->state = state_code(state);
    f->time = offset;
    f->stop_time = stop;
    f->previous = b->last_force;
    if (b->last_force != nullptr)
      b->last_force->next = f;
    else
      b->start_force = f;
    b->last_force = f;
  }
  b->previous = dk_ext.last_clock_force_blk;
  if (dk_ext.last_clock_force_blk != nullptr)
    dk_ext.last_clock_force_blk->next = b;
  else
    dk_ext.start_clock_force_blk = b;
  dk_ext.last_clock_force_blk = b;
}

// Continues from wherever the last run left the current time. The result tells only whether the
// run was broken off; a run that found no stimuli is not reported as a failure.
bool run(INTEGER32 end) {
  dk_ext.time_breaked = false;
  dk_ext.start_time = dk_ext.cur_time;
  dk_ext.end_time = end;
  bool none = false;
  dk_exec_all_event(&none);
  return !dk_ext.time_breaked;
}

std::string state_of(const std::string& name) {
  char t[2];
  dk_state_to_statechar(static_cast<char>(net_named(name)->net.cur_state.state), t);
  // The two characters have no terminator, so the length must be given.
  return std::string(t, 2);
}

std::string all_states() {
  std::string out;
  for (INTEGER32 n = 1; n <= fu_sext.max_net_cur; ++n) {
    fu_net_record_t* net = fu_ptrto_net_rec(n);
    // Leaves out buses and sub-nets; the bits of a bus are plain nets and get their own lines.
    if (net->net_type != fu_net_plain) continue;
    tm_string_record_t p;
    fui_copy_string_fu_tm(net->sim_path, &p);
    char t[2];
    dk_state_to_statechar(static_cast<char>(net->net.cur_state.state), t);
    out += std::string(p.char_, p.len) + " " + std::string(t, 2) + "\n";
  }
  return out;
}

// Seeds the history with state 0 at time 0, which reads back as "0:iU". A second call keeps the
// history already there.
void watch(const std::string& name) {
  fu_net_record_t* net = net_named(name);
  if (net->net.list_state != nullptr) return;
  auto* h = new fu_list_state_rec_t{};
  h->time = 0;
  h->state = 0;
  net->net.list_state = h;
}

std::string history(const std::string& name) {
  fu_net_record_t* net = net_named(name);
  // Goes back to the oldest entry first, then reads forward, so the text is in time order, such as
  // "0:iU 16:0S 106:1S".
  const fu_list_state_rec_t* h = dk_history(net);
  while (h != nullptr && h->previous != nullptr) h = h->previous;
  std::string out;
  for (; h != nullptr; h = h->next) {
    char t[2];
    dk_state_to_statechar(h->state, t);
    out += (out.empty() ? "" : " ") + std::to_string(h->time) + ":" + std::string(t, 2);
  }
  return out;
}

std::string take_messages() {
  if (journal == nullptr) return "";
  fflush(journal);
  // After the flush the write position is the length of the text. A short read yields an empty
  // string, not a partial one.
  const long end = ftell(journal);
  std::string out(static_cast<size_t>(end), '\0');
  rewind(journal);
  if (end > 0 && fread(out.data(), 1, out.size(), journal) != out.size()) out.clear();
  // Start afresh.
  fclose(journal);
  journal = tmpfile();
  // The engine must be given the new file at once, because the one it was writing to has just been
  // closed.
  tm_vext.cursessfile = journal;
  return out;
}

}  // namespace dkt
