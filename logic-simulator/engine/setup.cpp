// Simulation set-up: links the loaded flat records, installs the pin
// handlers, runs the models' set-up routines, puts the initial states on the
// queue and measures the largest delay; the state reset; property lookups.
#include <unordered_set>
#include <cstring>
#include <deque>
#include <utility>

#include "dk_engine.h"

// Turns index links into pointers once per design, then brings the linked records back to time 0
// for each new run. dk_init_object_ptr does the first job, nets before instances, because pins and
// model routines rely on linked nets; dk_init_net_state and dk_init_list_state do the second.
// Inconsistent tables go to dk_integrity_stop, while faults of the design itself are reported and
// can set setup_refused. The run loop asks dk_check_runnable, which reads setup_done,
// setup_refused and the timing choices from the shared dk_ext.
dk_defref_var_rec_t dk_ext;
// Largest sum of a pin delay and its net's delay, and the distance pulse_width looks ahead. It
// must be measured again whenever those delays change, or short pulses could be missed.
INTEGER32 dk_max_delay = 0;
// Optional hook for the keyboard; while it is null the run loop does not ask for keys.
bool (*dk_find_key_event)(INTEGER32 evtype, INTEGER32 keysym, INTEGER32 state) = nullptr;

namespace {

// The first instance that reads each timing index (0: none).
INTEGER32 timing_first_inst[dk_max_timing_index + 1];

// Model records, kept for the life of the process.
}  // namespace

// Instances refer to these records by kind and number, not by address, because growth of a vector
// moves its elements. A pointer to a record must not be held across another attach of the same
// kind.
std::vector<dk_dff_userdata_rec_t> dk_dff_records;
std::vector<dk_latch_userdata_rec_t> dk_latch_records;
std::vector<dk_stable_userdata_rec_t> dk_stable_records;
std::vector<dk_smos_userdata_rec_t> dk_smos_records;

// A pin stores its handler as a position in this table, so the order here must match the dk_h_
// numbers. Position 0 is null and stands for no handler.
void (*const dk_hdler_table[dk_h_count])() = {
    nullptr,           dk_and_i1_hdler,   dk_nand_i1_hdler, dk_or_i1_hdler,   dk_nor_i1_hdler,
    dk_xor_i1_hdler,   dk_dff_clk_hdler,  dk_dff_d_hdler,   dk_dff_r_hdler,   dk_dff_s_hdler,
    dk_latch_d_hdler,  dk_latch_e_hdler,  dk_latch_r_hdler, dk_latch_s_hdler, dk_stable_clk_hdler,
    dk_stable_d_hdler, dk_stable_e_hdler, dk_smos_e_hdler,  dk_smos_d_hdler,
};

namespace {

bool iden(const tm_string_record_t* s, const char* text) {
  return tm_const_iden_string(text, s);
}

// Upper-case letter at position i of a record.
char up(const tm_string_record_t* s, INTEGER32 i) {
  return tm_upper_case(s->char_[i]);
}

// Serves as allocation size, width limit and index bound in dk_pin_bit_state_for, so the three
// cannot drift apart.
constexpr int bit_state_capacity = 128;

// A pin spanning a bit range gets its bit-state array (room for 128 bits),
// every entry state 0, time -1, not fixed. A bus wider than the array is
// refused (false) rather than overrun.
bool give_bit_states(fu_pin_record_t* pin) {
  fu_net_record_t* bus = pin->net_ptr;
  if (bus == nullptr || bus->net_type != dk_net_bus)
    dk_integrity_stop(" DK_INIT_NET_STATE : bit range pin not on a bus : pin_ind : %d", pin->self);
  // A bus may be numbered in either direction: 7 to 0 gives -7, then 7, then a width of 8. The
  // range 127 to 0 just fits with 128 bits, and 128 to 0 is refused.
  INTEGER32 width = bus->bus.net_bus_end - bus->bus.net_bus_start;
  if (width < 0) width = -width;
  width += 1;
  if (width > bit_state_capacity) return false;
  // Allocated once and reused by later resets. The pointer must therefore be null or valid on
  // entry, which dk_init_object_ptr sees to.
  if (dk_bit_states(pin) == nullptr)
    pin->pin_state.bus = new fu_signal_state_rec[bit_state_capacity];
  fu_signal_state_rec* bits = dk_bit_states(pin);
  for (int i = 0; i < bit_state_capacity; ++i) {
    bits[i].state = 0;
    // No event has time -1, so the first event of a bit cannot look like a second one at the same
    // time in exec_pin.
    bits[i].time = -1;
    bits[i].fixed = false;
  }
  return true;
}

// The single-state counterpart of give_bit_states, with the same starting values.
void reset_pin_state(fu_pin_record_t* pin) {
  pin->pin_state.sig.state = 0;
  pin->pin_state.sig.time = -1;
  pin->pin_state.sig.fixed = false;
}

// Step 2.2 of the set-up: the state of a standard net or sub-net at time 0.
void reset_net(fu_net_record_t* net) {
  net->net.cur_state.state = 0;
  net->net.old_state.state = 0;
  if (net->net_kind == 4 || net->net.state_init != 0) {
    net->net.cur_state.time = 0;
    net->net.old_state.time = 0;
    dk_create_force_event(net, 0, net->net.state_init);
  } else {
    net->net.cur_state.time = -1;
    net->net.old_state.time = -1;
  }
}

// Needs the sub-net and pin pointers in place. Pins of both directions count, since spikes are
// tested at receivers and at drivers. A pin with rise 5 on a net with rise 3 contributes 8, and
// the result is never below 0.
void compute_max_delay() {
  dk_max_delay = 0;
  for (INTEGER32 n = 1; n <= fu_sext.max_net_cur; ++n) {
    fu_net_record_t* top = fu_ptrto_net_rec(n);
    // Sub-nets are visited through their standard net, whose delays are the ones added to their
    // pins.
    if (top->net_type != dk_net_std) continue;
    for (fu_net_record_t* m = top; m != nullptr; m = dk_find_next_childnet(m)) {
      for (int list = 0; list < 2; ++list) {
        fu_pin_record_t* p = list == 0 ? m->first_pin_in_ptr : m->first_pin_out_ptr;
        for (; p != nullptr; p = list == 0 ? p->next_pin_in_ptr : p->next_pin_out_ptr) {
          for (int k = 0; k < 3; ++k) {
            dk_max_delay = tm_maxi32(dk_max_delay, p->rise[k] + top->net.rise[k]);
            dk_max_delay = tm_maxi32(dk_max_delay, p->fall[k] + top->net.fall[k]);
          }
        }
      }
    }
  }
}

// The flat string value of the instance's MODEL, or an error (false).
bool read_model(fu_inst_record_t* inst, fu_prop_record_t** model, tm_string_record_t* text) {
  tm_string_record_t name;
  tm_copy_const("MODEL", &name);
  bool declared = false;
  // First asks whether the design declares the property at all, so that this error can be told
  // apart from one instance lacking a value. At most 16 names are compared, as in lookup_prop.
  for (INTEGER32 i = 0; i < fu_sext.nbof_property_instance && i < 16; ++i)
    if (tm_string_iden_string(&fu_sext.property_instance[i].name, &name)) declared = true;
  if (!declared) {
    dk_setup_error("# !!! Error : NO property \"MODEL\" in design file on : ", inst->sim_path);
    return false;
  }
  bool found = false;
  dk_inst_getvalueof_prop_on(inst, &name, model, &found);
  // Only prop_type 0 is accepted as text; dk_prop_text does not check the type itself.
  if (!found || (*model)->prop_type != 0) {
    dk_setup_error("# !!! Error : INVALID  property \"MODEL\" type on instance : ", inst->sim_path);
    return false;
  }
  dk_prop_text(*model, text);
  if (text->len <= 0) {
    dk_setup_error("# !!! Error : NO property \"MODEL\" on instance : ", inst->sim_path);
    return false;
  }
  return true;
}

// A record stores its values in the order of the name table, so the position of the name gives the
// value. If the name is entry 2 and first_prop is 40, the value is property 42. A null record or
// an unknown name leaves prop null and found false.
template <class Rec>
void lookup_prop(Rec* rec, INTEGER32 table_count, const fu_prop_type_record_t* table,
                 const tm_string_record_t* name, fu_prop_record_t** prop, bool* found) {
  *found = false;
  *prop = nullptr;
  if (rec == nullptr) return;
  if (name->len < 1 || name->len > 200) {
    dk_debug(" DK_GETVALUEOF_PROP_ON : invalid name length : %d", name->len);
    tm_set_status(tm_code_invalid_string, status);
  }
  // A record may hold fewer values than the table has names; going further would read the
  // properties of another record.
  const INTEGER32 count = rec->nb_of_property < table_count ? rec->nb_of_property : table_count;
  for (INTEGER32 i = 0; i < count && i < 16; ++i) {
    if (tm_string_iden_string(&table[i].name, name)) {
      *prop = fu_ptrto_prop_rec(rec->first_prop + i);
      *found = true;
      return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void dk_initparam_engine() {
  dk_ext.sim_range_type = 2;
  // Zero is no valid choice, so a run is refused until every timing index the design uses has been
  // given 1, 2 or 3.
  for (auto& t : dk_ext.timing_ar) t = 0;
  dk_ext.spike_model = dk_spike_indgene;
  dk_ext.spike_on = true;
  // With tspike_min at 0 the run loop never changes threshold, and with a threshold of 0 every
  // spike of positive width is reported.
  dk_ext.spike_min_t0 = dk_ext.spike_min_t = dk_ext.tspike_min = dk_ext.spike_min = 0;
  dk_ext.scale_user_unit = 1.0f;
  dk_ext.start_time = dk_ext.cur_time = dk_ext.end_time = 0;
  dk_ext.history = 0;
  dk_ext.history_abs = false;
  dk_ext.tim_coef_delay = dk_ext.tim_coef_setup = dk_ext.tim_coef_hold = dk_ext.tim_coef_minpulse =
      1.0f;
  dk_ext.list_or_trace = true;
  dk_ext.list_state_on = true;
  dk_ext.list_change_on = true;
  dk_ext.list_cur_column = 1;
  dk_ext.trace_cur_row = 1;
  dk_ext.trace_scale = 1000;
  tm_copy_const("/", &dk_ext.cur_sim_path);
}

void dk_inst_getvalueof_prop_on(fu_inst_record_t* rec, const tm_string_record_t* name,
                                fu_prop_record_t** prop, bool* found) {
  lookup_prop(rec, fu_sext.nbof_property_instance, fu_sext.property_instance, name, prop, found);
}
void dk_pin_getvalueof_prop_on(fu_pin_record_t* rec, const tm_string_record_t* name,
                               fu_prop_record_t** prop, bool* found) {
  lookup_prop(rec, fu_sext.nbof_property_pin, fu_sext.property_pin, name, prop, found);
}
void dk_net_getvalueof_prop_on(fu_net_record_t* rec, const tm_string_record_t* name,
                               fu_prop_record_t** prop, bool* found) {
  lookup_prop(rec, fu_sext.nbof_property_net, fu_sext.property_net, name, prop, found);
}
// These records have no name table of their own and share the one for pins.
void dk_pinm_getvalueof_prop_on(fu_pinm_record_t* rec, const tm_string_record_t* name,
                                fu_prop_record_t** prop, bool* found) {
  lookup_prop(rec, fu_sext.nbof_property_pin, fu_sext.property_pin, name, prop, found);
}
// Looked up with the instance names, as macros have no separate table either.
void dk_macro_getvalueof_prop_on(fu_macro_record_t* rec, const tm_string_record_t* name,
                                 fu_prop_record_t** prop, bool* found) {
  lookup_prop(rec, fu_sext.nbof_property_instance, fu_sext.property_instance, name, prop, found);
}

// Folds the found flag into the pointer: null means the pin has no such property.
fu_prop_record_t* dk_pin_prop(fu_pin_record_t* pin, const char* name) {
  tm_string_record_t n;
  tm_copy_const(name, &n);
  fu_prop_record_t* prop = nullptr;
  bool found = false;
  dk_pin_getvalueof_prop_on(pin, &n, &prop, &found);
  return found ? prop : nullptr;
}

void dk_prop_text(const fu_prop_record_t* prop, tm_string_record_t* out) {
  fui_copy_string_fu_tm(prop->valuec, out);
}

// ---------------------------------------------------------------------------

void* dk_userdata_attach(fu_inst_record_t* inst, dk_model_kind kind) {
  // Attaching twice is harmless: an instance that already has a record of this kind gets the same
  // one back.
  if (void* p = dk_userdata(inst, kind)) return p;
  size_t count = 0;
  switch (kind) {
    case dk_m_dff:
      dk_dff_records.emplace_back();
      count = dk_dff_records.size();
      break;
    case dk_m_latch:
      dk_latch_records.emplace_back();
      count = dk_latch_records.size();
      break;
    case dk_m_stable:
      dk_stable_records.emplace_back();
      count = dk_stable_records.size();
      break;
    case dk_m_smos:
      dk_smos_records.emplace_back();
      count = dk_smos_records.size();
      break;
    // Kinds without a record of their own end here, with user_data_area unchanged.
    default:
      return nullptr;
  }
  // The number shares a 32-bit word with the kind, so a larger count would spill into the kind's
  // bits.
  if (count > dk_userdata_index_mask)
    dk_integrity_stop(" DK_USERDATA_ATTACH : too many model records");
  // The kind goes into the top byte and the one-based record number below it: kind 2 with record 5
  // gives 0x02000005. As numbers start at 1, a value of 0 can mean that nothing is attached.
  inst->user_data_area = static_cast<INTEGER32>((static_cast<uint32_t>(kind) << 24) | count);
  return dk_userdata(inst, kind);
}

// Works through the records rather than the instances, so models without a record need no case
// here.
void dk_reset_model_states() {
  for (auto& r : dk_dff_records) dk_dff_reset_state(&r);
  for (auto& r : dk_latch_records) dk_latch_reset_state(&r);
  for (auto& r : dk_stable_records) dk_stable_reset_state(&r);
  for (auto& r : dk_smos_records) dk_smos_reset_state(&r);
}

// The result is a constant 0 and says nothing about what the handler did.
INTEGER32 dk_exec_hdler(INTEGER32 hdler) {
  dk_call_hdler(hdler);
  return 0;
}

// ---------------------------------------------------------------------------

fu_net_record_t* dk_pin_bit_net(const fu_pin_record_t* pin) {
  fu_net_record_t* net = pin->net_ptr;
  // The bits of a bus are consecutive nets, so the first bit of the pin is found by adding
  // offsets. A bus starting at net 20 with pin_start 3 and pin_net_start 0 gives net 23.
  if (net->net_type == dk_net_bus)
    net = fu_ptrto_net_rec(net->bus.netind_start + pin->pin_start + pin->pin_net_start);
  return net;
}

fu_net_record_t* dk_pin_state_net(const fu_pin_record_t* pin) {
  // The state is kept on the net at the top of the tree, so the bit net is followed up to it. A
  // bus there would have no single state to return.
  fu_net_record_t* net = dk_top_net(dk_pin_bit_net(pin));
  if (net->net_type == dk_net_bus)
    dk_integrity_stop(" DK_PIN_STATE_NET : net_type = FU_TSTD_BUS : pin_ind : %d  net_ind : %d",
                      pin->self, net->self);
  return net;
}

fu_signal_state_rec* dk_pin_bit_state_for(fu_pin_record_t* pin, const fu_net_record_t* net) {
  const INTEGER32 pos = net->net.posinbus;
  // The array has a fixed size whatever the width of the bus, so the bit position is checked
  // before it is used as an index.
  if (pos < 0 || pos >= bit_state_capacity)
    dk_integrity_stop(" DK_PIN_STATE_FOR : posinbus out of range : pin_ind : %d  net_ind : %d",
                      pin->self, net->self);
  return &dk_bit_states(pin)[pos];
}

// Steps through a net tree depth first without a stack. If net 1 has sub-nets 2 and 3, and 2 has
// sub-net 4, the order is 1, 2, 4, 3, null. A walk begun at a sub-net also goes on to the siblings
// of that net and of its fathers, so to cover exactly one tree it must begin at the standard net.
fu_net_record_t* dk_find_next_childnet(fu_net_record_t* net) {
  if (net == nullptr || net->net_type == dk_net_bus)
    dk_integrity_stop(" DK_FIND_NEXT_CHILDNET : invalid net : %d", net ? net->self : 0);
  if (net->net.first_sub_net_ptr != nullptr) return net->net.first_sub_net_ptr;
  // Only sub-nets have siblings; the climb stops at the standard net on top.
  for (fu_net_record_t* n = net; n != nullptr && n->net_type == dk_net_sub;
       n = n->net.father_net_ptr)
    if (n->net.next_sub_net_ptr != nullptr) return n->net.next_sub_net_ptr;
  return nullptr;
}

// ---------------------------------------------------------------------------

void dk_install_pinhdler(fu_pin_record_t* pin, fu_prop_record_t* model, bool* installed) {
  *installed = false;
  // The gates take the same handler on every input, so the model name alone decides. The other
  // models need the PIN property to tell their inputs apart. On each failure the pin is left with
  // dk_h_none and installed stays false.
  pin->pin_hdler = dk_h_none;
  tm_string_record_t m;
  dk_prop_text(model, &m);
  INTEGER32 h = dk_h_none;
  if (iden(&m, "AND"))
    h = dk_h_and;
  else if (iden(&m, "NAND"))
    h = dk_h_nand;
  else if (iden(&m, "OR"))
    h = dk_h_or;
  else if (iden(&m, "NOR"))
    h = dk_h_nor;
  else if (iden(&m, "XOR"))
    h = dk_h_xor;
  else {
    const bool dff = iden(&m, "DFF"), latch = iden(&m, "LATCH"), stable = iden(&m, "STABLE"),
               smos = iden(&m, "SMOS");
    // An unknown model returns without a message of its own; the caller reports the pin.
    if (!dff && !latch && !stable && !smos) return;
    fu_prop_record_t* pp = dk_pin_prop(pin, "PIN");
    if (pp == nullptr) {
      dk_setup_error("# !!! Error : NO property \"PIN\" on pin : ", pin->sim_path);
      return;
    }
    if (pp->prop_type != 0) {
      dk_setup_error("# !!! Error : INVALID  property \"PIN\" type on pin : ", pin->sim_path);
      return;
    }
    tm_string_record_t p;
    dk_prop_text(pp, &p);
    const INTEGER32 n = p.len;
    // An empty name gives 0, which matches none of the letters below.
    const char c0 = n > 0 ? up(&p, 0) : 0;
    // The length is tested first, so up() never reads beyond the name. CLK or CLK plus one more
    // character fits, in either case of letters.
    const bool clk = (n == 3 || n == 4) && c0 == 'C' && up(&p, 1) == 'L' && up(&p, 2) == 'K';
    // Control pins may carry one extra character after their letter, so R and R1 are both
    // accepted, while a data pin of the first three models must be exactly D.
    const bool one_or_two = n == 1 || n == 2;
    if (dff) {
      if (clk)
        h = dk_h_dff_clk;
      else if (n == 1 && c0 == 'D')
        h = dk_h_dff_d;
      else if (one_or_two && c0 == 'R')
        h = dk_h_dff_r;
      else if (one_or_two && c0 == 'S')
        h = dk_h_dff_s;
    } else if (latch) {
      if (n == 1 && c0 == 'D')
        h = dk_h_latch_d;
      else if (one_or_two && c0 == 'E')
        h = dk_h_latch_e;
      else if (one_or_two && c0 == 'R')
        h = dk_h_latch_r;
      else if (one_or_two && c0 == 'S')
        h = dk_h_latch_s;
    } else if (stable) {
      if (clk)
        h = dk_h_stable_clk;
      else if (n == 1 && c0 == 'D')
        h = dk_h_stable_d;
      else if (one_or_two && c0 == 'E')
        h = dk_h_stable_e;
    } else {
      if (one_or_two && c0 == 'E')
        h = dk_h_smos_e;
      else if (n > 0 && c0 != 'E')
        h = dk_h_smos_d;
    }
  }
  // Stored even when nothing matched, so the pin cannot keep a handler from a previous set-up.
  pin->pin_hdler = h;
  *installed = h != dk_h_none;
}

void dk_exec_init_pinhdler(const tm_string_record_t* model, bool* found) {
  *found = false;
  if (model->len < 1 || model->len > 200) return;
  // The routines take no argument and find their instance in dk_ext.cur_inst, which the caller
  // sets first. The names must be kept in step with dk_install_pinhdler: a model known only there
  // would get handlers but no set-up.
  static const struct {
    const char* name;
    void (*init)();
  } inits[] = {{"OR", dk_or_init},     {"AND", dk_and_init},     {"NOR", dk_nor_init},
               {"XOR", dk_xor_init},   {"DFF", dk_dff_init},     {"NAND", dk_nand_init},
               {"SMOS", dk_smos_init}, {"LATCH", dk_latch_init}, {"STABLE", dk_stable_init}};
  for (const auto& e : inits) {
    if (iden(model, e.name)) {
      e.init();
      *found = true;
      return;
    }
  }
}

// Works in stages that depend on each other: nets and their lists are linked, sub-net chains are
// checked for loops, the queue is emptied and filled with initial states, instances and pins are
// linked and models set up, and last the largest delay is measured. setup_done is set only at the
// very end, so an early return leaves the design unrunnable.
void dk_init_object_ptr() {
  const INTEGER32 nnet = fu_sext.max_net_cur;
  const INTEGER32 npin = fu_sext.max_pin_cur;
  dk_ext.setup_done = false;
  dk_ext.setup_refused = false;
  for (auto& t : dk_ext.timing_used) t = false;
  for (auto& t : timing_first_inst) t = 0;
  // The per-net event chains must be empty before reset_net queues the first events.
  dk_net_chain_clear(nnet);
  dk_forget_name_index();

  for (INTEGER32 n = 1; n <= nnet; ++n) {
    fu_net_record_t* net = fu_ptrto_net_rec(n);
    dk_ext.cur_net = net;
    // Later code uses self as an index, for example into dk_net_first, so it has to match the
    // position in the table.
    if (net->self != n)
      dk_integrity_stop(" DK_INIT_OBJECT_PTR : net self : %d  index : %d", net->self, n);
    if (net->net_type == dk_net_std || net->net_type == dk_net_sub) {
      net->net.father_net_ptr = nullptr;
      if (net->net_type == dk_net_std) {
        if (net->net.father_net > 1 || net->net.father_net > nnet)
          dk_integrity_stop(" DK_INIT_OBJECT_PTR : std net father : %d  net_ind : %d",
                            net->net.father_net, n);
      } else {
        if (net->net.father_net < 1 || net->net.father_net > nnet)
          dk_integrity_stop(" DK_INIT_OBJECT_PTR : sub net father : %d  net_ind : %d",
                            net->net.father_net, n);
        net->net.father_net_ptr = fu_ptrto_net_rec(net->net.father_net);
        // Catches a net that is its own father; longer loops are found after all nets are linked.
        if (net->net.father_net_ptr->net_type == dk_net_bus || net->net.father_net == n)
          dk_integrity_stop(" DK_INIT_OBJECT_PTR : sub net father invalid : %d  net_ind : %d",
                            net->net.father_net, n);
      }
      // Unlike the father of a sub-net, an index outside the table is not an error here and simply
      // means there is none.
      net->net.first_sub_net_ptr = net->net.first_sub_net >= 1 && net->net.first_sub_net <= nnet
                                       ? fu_ptrto_net_rec(net->net.first_sub_net)
                                       : nullptr;
      net->net.next_sub_net_ptr = net->net.next_sub_net >= 1 && net->net.next_sub_net <= nnet
                                      ? fu_ptrto_net_rec(net->net.next_sub_net)
                                      : nullptr;
      net->net.bus_ptr =
          net->net.bus >= 1 && net->net.bus <= nnet ? fu_ptrto_net_rec(net->net.bus) : nullptr;
      if (net->net.bus_ptr != nullptr) {
        const fu_net_record_t* b = net->net.bus_ptr;
        INTEGER32 width = b->bus.net_bus_end - b->bus.net_bus_start;
        if (width < 0) width = -width;
        // The width here is the distance between the ends, so it is itself the last valid
        // position: a bus from 7 to 0 allows positions 0 to 7.
        if (b->net_type != dk_net_bus || net->net.posinbus < 0 || net->net.posinbus > width)
          dk_integrity_stop(" DK_INIT_OBJECT_PTR : bit net of an invalid bus : %d  net_ind : %d",
                            net->net.bus, n);
      }
      net->net.break_signal = nullptr;
      // A null history makes append_history skip the net until restart_signal gives it one.
      net->net.list_state = nullptr;
    } else if (net->net_type == dk_net_bus) {
      if (net->bus.netind_start < 1 || net->bus.netind_start > nnet)
        dk_integrity_stop(" DK_INIT_OBJECT_PTR : bus netind_start : %d  net_ind : %d",
                          net->bus.netind_start, n);
      net->bus.netind_start_ptr = fu_ptrto_net_rec(net->bus.netind_start);
    } else {
      dk_integrity_stop(" DK_INIT_OBJECT_PTR : net_type : %d  net_ind : %d", net->net_type, n);
    }
    // Children.
    net->first_child_ptr = nullptr;
    fu_net_child_record_t* prev = nullptr;
    for (INTEGER32 c = 1; c <= net->nb_of_child; ++c) {
      fu_net_child_record_t* child = fu_net_ptrto_net_child_rec(n, c);
      if (prev == nullptr)
        net->first_child_ptr = child;
      else
        prev->next_child_ptr = child;
      child->next_child_ptr = nullptr;
      prev = child;
    }
    // Pin lists: a walk longer than the pin count means a looping chain.
    for (int list = 0; list < 2; ++list) {
      const INTEGER32 first = list == 0 ? net->first_pin_in_ind : net->first_pin_out_ind;
      // Points at the field to fill next, first the head in the net and then the next field of the
      // last pin, so the first pin needs no special case.
      fu_pin_record_t** link = list == 0 ? &net->first_pin_in_ptr : &net->first_pin_out_ptr;
      *link = nullptr;
      INTEGER32 steps = 0;
      for (INTEGER32 p = first; p != 0;) {
        if (p < 0 || p > npin || ++steps > npin)
          dk_integrity_stop(" DK_INIT_OBJECT_PTR : pin list : pin_ind : %d  net_ind : %d", p, n);
        fu_pin_record_t* pin = fu_ptrto_pin_rec(p);
        // A pin connected to a whole bus also stands in the lists of the bit nets, so its own net
        // index may differ, but only if it names a bus.
        if (pin->net_ind != n) {
          if (pin->net_ind < 1 || pin->net_ind > nnet ||
              fu_ptrto_net_rec(pin->net_ind)->net_type != dk_net_bus)
            dk_integrity_stop(
                " DK_INIT_OBJECT_PTR : pin of another net : pin_ind : %d  net_ind : %d", p, n);
        }
        *link = pin;
        if (list == 0) {
          link = &pin->next_pin_in_ptr;
          p = pin->next_pin_in_ind;
        } else {
          link = &pin->next_pin_out_ptr;
          p = pin->next_pin_out_ind;
        }
        *link = nullptr;
      }
#ifndef NDEBUG
      // The chains agree with the positional lookup (quadratic: debug builds only).
      INTEGER32 pos = 1;
      for (fu_pin_record_t* pin = *(list == 0 ? &net->first_pin_in_ptr : &net->first_pin_out_ptr);
           pin != nullptr; pin = list == 0 ? pin->next_pin_in_ptr : pin->next_pin_out_ptr, ++pos) {
        fu_pin_record_t* byp =
            list == 0 ? fu_net_ptrto_pin_in_rec(n, pos) : fu_net_ptrto_pin_out_rec(n, pos);
        if (byp != pin)
          dk_integrity_stop(" DK_INIT_OBJECT_PTR : chain position : %d  net_ind : %d", pos, n);
      }
#endif
    }
  }
  // Sub-net chains must not loop: each sub-net reaches a standard net.
  for (INTEGER32 n = 1; n <= nnet; ++n) {
    fu_net_record_t* net = fu_ptrto_net_rec(n);
    INTEGER32 steps = 0;
    // The climb in dk_find_next_childnet follows the same father pointers and would never end on a
    // loop, so this must pass before any tree is walked.
    while (net->net_type == dk_net_sub) {
      if (++steps > nnet) dk_integrity_stop(" DK_INIT_OBJECT_PTR : looping sub-net : %d", n);
      net = net->net.father_net_ptr;
    }
  }

  // Queue empty, then the initial states.
  dk_ext.cur_event = dk_ext.last_event = dk_ext.work_event = nullptr;
  // A separate pass, because reset_net queues events and should do so only when every net is
  // linked and checked.
  for (INTEGER32 n = 1; n <= nnet; ++n) {
    fu_net_record_t* net = fu_ptrto_net_rec(n);
    if (net->net_type == dk_net_std || net->net_type == dk_net_sub) reset_net(net);
  }

  // Instances.
  for (INTEGER32 i = 1; i <= fu_sext.max_inst_cur; ++i) {
    fu_inst_record_t* inst = fu_ptrto_inst_rec(i);
    // Clears any reference to a model record, so that the model's set-up routine attaches a new
    // one.
    inst->user_data_area = 0;
    dk_ext.cur_inst = inst;
    fu_prop_record_t* model = nullptr;
    tm_string_record_t model_text;
    // A missing model ends the set-up at once, as neither the pins nor the instance could be given
    // their routines.
    if (!read_model(inst, &model, &model_text)) {
      dk_ext.setup_refused = true;
      return;
    }
    // Both arrays have one entry more than dk_max_timing_index, so the maximum itself is valid.
    // Index 0 is accepted too, and runnable asks for no delay choice for it.
    if (inst->timing_index < 0 || inst->timing_index > dk_max_timing_index)
      dk_integrity_stop(" DK_INIT_OBJECT_PTR : timing index : %d  inst_ind : %d",
                        inst->timing_index, i);
    if (!dk_ext.timing_used[inst->timing_index]) {
      dk_ext.timing_used[inst->timing_index] = true;
      timing_first_inst[inst->timing_index] = i;
    }
    inst->first_pin_ptr = nullptr;
    if (inst->nb_of_pin > 0) {
      fu_pin_record_t* prev = nullptr;
      // The pins of an instance are consecutive records: first_pin_ind 12 with three pins means
      // 12, 13 and 14.
      for (INTEGER32 k = 0; k < inst->nb_of_pin; ++k) {
        const INTEGER32 pi = inst->first_pin_ind + k;
        if (pi < 1 || pi > npin)
          dk_integrity_stop(" DK_INIT_OBJECT_PTR : pin index : %d  inst_ind : %d", pi, i);
        fu_pin_record_t* pin = fu_ptrto_pin_rec(pi);
        // Pin and instance must name each other, and the net index must be in range before it
        // becomes a pointer.
        if (pin->instance_ind != i || pin->net_ind <= 0 || pin->net_ind > nnet)
          dk_integrity_stop(" DK_INIT_OBJECT_PTR : pin instance : %d  net : %d  pin_ind : %d",
                            pin->instance_ind, pin->net_ind, pi);
        if (prev == nullptr)
          inst->first_pin_ptr = pin;
        else
          prev->next_pin_inst_ptr = pin;
        pin->next_pin_inst_ptr = nullptr;
        prev = pin;
        pin->instance_ptr = inst;
        pin->net_ptr = fu_ptrto_net_rec(pin->net_ind);
        pin->last_event = nullptr;
        dk_ext.cur_pin = pin;
        if (pin->pin_end != 0) {
          // give_bit_states allocates only when this is null, so a value left in the loaded record
          // would be taken for an array.
          pin->pin_state.bus = nullptr;
          if (!give_bit_states(pin)) {
            dk_setup_error("# !!! Error : Bus wider than 128 bits on pin : ", pin->sim_path);
            // The loop goes on after this, so one set-up reports every pin that is too wide; the
            // refusal takes effect when a run is asked for.
            dk_ext.setup_refused = true;
          }
        } else {
          reset_pin_state(pin);
        }
        // The same three types that notify_tree accepts in a net's input list; pins of other types
        // are never called.
        if (pin->io_type == 1 || pin->io_type == 3 || pin->io_type == 4) {
          bool installed = false;
          dk_install_pinhdler(pin, model, &installed);
          if (!installed) {
            // Counted as an error, but the design is not refused: notify_tree passes over a pin
            // without a handler.
            dk_count_error();
            dk_show("# !! ERROR : NO  handler installed for PIN : ");
            dk_show_path_line(" !! \"", pin->sim_path, "\" ");
          }
          pin->pin_hdl_priority = 1;
        } else {
          pin->pin_hdler = dk_h_none;
        }
      }
    }
    bool found = false;
    // Comes after the pin loop, so the model routine finds the instance's pins linked and their
    // states reset.
    dk_exec_init_pinhdler(&model_text, &found);
    if (!found) {
      dk_count_warning();
      dk_show("# !! WARNING : NO init handler for instance : ");
      dk_show_path_line(" !! \"", inst->sim_path, "\" ");
    }
  }
  compute_max_delay();
  dk_ext.setup_done = true;
}

// Prepares a new run on a design that is already linked. The queue is emptied first, because
// resetting the nets queues their initial states again.
void dk_init_net_state() {
  // Pending events to the free list, time -1.
  fu_event_rec_t* e = dk_ext.last_event;
  while (e != nullptr) {
    // Saved before the links are overwritten. The walk goes from the tail backwards, and each
    // record joins the end of the free list.
    fu_event_rec_t* prev = e->previous;
    e->time = -1;
    e->state = 0;
    e->pin = nullptr;
    e->net = nullptr;
    e->next = nullptr;
    e->previous = dk_ext.last_old_event;
    if (dk_ext.last_old_event != nullptr)
      dk_ext.last_old_event->next = e;
    else
      dk_ext.start_old_event = e;
    dk_ext.last_old_event = e;
    e = prev;
  }
  dk_ext.cur_event = dk_ext.work_event = dk_ext.last_event = nullptr;
  // All chains are cleared in one go, which is why the loop above does not unlink the events one
  // by one.
  dk_net_chain_clear(fu_sext.max_net_cur);
  dk_max_delay = 0;
  // If the set-up did not finish, pointers may be missing, so only the queue is dealt with.
  if (!dk_ext.setup_done) return;
  for (INTEGER32 n = 1; n <= fu_sext.max_net_cur; ++n) {
    fu_net_record_t* net = fu_ptrto_net_rec(n);
    if (net->net_type == dk_net_std || net->net_type == dk_net_sub) reset_net(net);
  }
  compute_max_delay();
  for (INTEGER32 p = 1; p <= fu_sext.max_pin_cur; ++p) {
    fu_pin_record_t* pin = fu_ptrto_pin_rec(p);
    // A pin that no instance claimed never had its net pointer set, and give_bit_states would need
    // it.
    if (pin->instance_ptr == nullptr) continue;
    pin->last_event = nullptr;
    if (pin->pin_end != 0) {
      if (!give_bit_states(pin)) dk_ext.setup_refused = true;
    } else {
      reset_pin_state(pin);
    }
  }
  // The models start the new run from their set-up state, so that a re-run
  // from time 0 gives what the first run gave.
  dk_reset_model_states();
}

namespace {

// Every signal of a net reads the same history: the first signal of a net
// met here restarts that history with one record (time 0, state 0), and
// every signal of the net points at it; the later records are freed. A net whose history was
// dropped while a signal still shows it gets a fresh one.
void restart_signal(fu_signal_rec_t* s, std::unordered_set<fu_net_record_t*>* done) {
  fu_net_record_t* net = s->net;
  // Without a net there is no shared history; the signal keeps its own list and only its cursor
  // returns to the start.
  if (net == nullptr) {
    s->list_state_cur = s->list_state;
    return;
  }
  // insert reports true only for a net not met before, so the history is cut once and later
  // signals merely pick up the new pointer.
  if (done->insert(net).second) {
    fu_list_state_rec_t* h = dk_history(net);
    if (h == nullptr) {
      h = new fu_list_state_rec_t{};
    } else {
      // The records after the first go; the first starts the new history.
      while (h->previous != nullptr) {
        // The net points at its newest record, so the walk runs backwards and reads previous
        // before the record is freed. Records at 0, 30 and 70 lose 70 and 30, and the one at 0 is
        // reused.
        fu_list_state_rec_t* before = h->previous;
        delete h;
        h = before;
      }
    }
    net->net.list_state = h;
    h->time = 0;
    h->state = 0;
    h->previous = h->next = nullptr;
  }
  // Both pointers must be replaced, since they may still refer to a record that was just freed.
  s->list_state = s->list_state_cur = dk_history(net);
}

void restart_bus(fu_bus_rec_t* bus, std::unordered_set<fu_net_record_t*>* done, int depth) {
  // The depth limit ends the recursion if a bus contains itself, directly or through others.
  if (bus == nullptr || depth > 1000) return;
  for (fu_signal_rec_t* s = bus->signal; s != nullptr; s = s->next) {
    if (s->sig_bus)
      restart_bus(s->bus, done, depth + 1);
    else
      restart_signal(s, done);
  }
}

}  // namespace

// The members of the buses that no page shows yet restart too: a bus listed
// after the reset must read the nets' new histories, not the records the
// reset gave up.
void dk_init_list_state() {
  // One set serves both signal lists and all buses, so each net is restarted once however many
  // places show it.
  std::unordered_set<fu_net_record_t*> done;
  for (int which = 0; which < 2; ++which) {
    for (fu_signal_rec_t* s = which == 0 ? dk_ext.list_signal : dk_ext.trace_signal; s != nullptr;
         s = s->previous) {
      if (s->sig_bus)
        restart_bus(s->bus, &done, 0);
      else
        restart_signal(s, &done);
    }
  }
  for (fu_bus_rec_t* b = dk_ext.start_sim_bus; b != nullptr; b = b->next) restart_bus(b, &done, 0);
}

// Restarts the histories behind a single bus, nested buses included, with a set of its own.
void dk_init_bus_list_state(fu_bus_rec_t* bus) {
  std::unordered_set<fu_net_record_t*> done;
  restart_bus(bus, &done, 0);
}

namespace {

// Why a run is refused, shown when `show`; true when it may run.
bool runnable(bool show) {
  // Checked first, because the timing choices mean nothing for a design whose set-up failed.
  if (!dk_ext.setup_done || dk_ext.setup_refused) {
    if (show) dk_show("# !! Simulation refused : the design could not be set up (see its errors) ");
    return false;
  }
  for (int k = 1; k <= dk_max_timing_index; ++k) {
    // Indices that no instance uses need no choice, so an untouched entry does not hold up the
    // run.
    if (!dk_ext.timing_used[k]) continue;
    // Timing indices count from 1 and the array from 0, so index 1 reads entry 0. The search ends
    // at the first index without a valid choice, and the user is told of one at a time.
    const INTEGER16 c = dk_ext.timing_ar[k - 1];
    if (c >= 1 && c <= 3) continue;
    if (!show) return false;
    char buf[120];
    snprintf(buf, sizeof buf, "# !! No delay choice for timing index %d : use TIMing INDex ", k);
    dk_show(buf);
    // Names the first instance that uses the index, as recorded during set-up, to show where the
    // choice is needed.
    if (timing_first_inst[k] > 0)
      dk_show_path_line("#    instance : \"", fu_ptrto_inst_rec(timing_first_inst[k])->sim_path,
                        "\" ");
    return false;
  }
  return true;
}

}  // namespace

// Gives the same answer as dk_check_runnable but prints nothing, for callers that only want to
// know.
bool dk_design_runnable() {
  return runnable(false);
}

// Called by dk_exec_all_event before it queues anything, so a refused run leaves the queue as it
// was and tells the user why.
bool dk_check_runnable() {
  return runnable(true);
}
