// The combinational gates AND, NAND, OR, NOR, XOR, and the pin property
// readers that every model's set-up shares.
#include <cstring>

#include "dk_engine.h"

// Computes AND, NAND, OR, NOR and XOR over four signal values, and runs the gate models built on
// them. An operand outside 0 to 3 gives dk_val_i before any other rule applies. At set-up,
// gate_init walks the pins of the current instance and loads their delays and output drives
// through the property readers. At run time, gate_hdler folds the input bits into one value, adds
// the delays of the triggering pin and each output pin, and passes the result to dk_output_state.
// Both find their instance in dk_ext, and set-up must come first because the handler relies on the
// loaded pin fields.
INTEGER16 dk_and_value(INTEGER16 a, INTEGER16 b) {
  if (a < 0 || a > 3 || b < 0 || b > 3) return dk_val_i;
  if (a == dk_val_0 || b == dk_val_0) return dk_val_0;
  if (a == dk_val_i || b == dk_val_i) return dk_val_i;
  if (a == dk_val_x || b == dk_val_x) return dk_val_x;
  return dk_val_1;
}

// A 1 decides the result even beside dk_val_i or dk_val_x, so its test has to stand ahead of
// theirs. The range test is earlier still: 1 with 5 gives dk_val_i, not 1.
INTEGER16 dk_or_value(INTEGER16 a, INTEGER16 b) {
  if (a < 0 || a > 3 || b < 0 || b > 3) return dk_val_i;
  if (a == dk_val_1 || b == dk_val_1) return dk_val_1;
  if (a == dk_val_i || b == dk_val_i) return dk_val_i;
  if (a == dk_val_x || b == dk_val_x) return dk_val_x;
  return dk_val_0;
}

// With dk_val_1 as one operand this is a plain inverter: 0 gives 1, 1 gives 0, and dk_val_i and
// dk_val_x pass through. gate_hdler uses it that way on its finished AND.
INTEGER16 dk_nand_value(INTEGER16 a, INTEGER16 b) {
  if (a < 0 || a > 3 || b < 0 || b > 3) return dk_val_i;
  if (a == dk_val_0 || b == dk_val_0) return dk_val_1;
  if (a == dk_val_i || b == dk_val_i) return dk_val_i;
  if (a == dk_val_x || b == dk_val_x) return dk_val_x;
  return dk_val_0;
}

// The inverter counterpart for OR: with dk_val_0 as one operand, 0 gives 1 and 1 gives 0.
INTEGER16 dk_nor_value(INTEGER16 a, INTEGER16 b) {
  if (a < 0 || a > 3 || b < 0 || b > 3) return dk_val_i;
  if (a == dk_val_1 || b == dk_val_1) return dk_val_0;
  if (a == dk_val_i || b == dk_val_i) return dk_val_i;
  if (a == dk_val_x || b == dk_val_x) return dk_val_x;
  return dk_val_1;
}

// No single operand can settle an XOR, so dk_val_i and dk_val_x are tested before equality;
// otherwise two dk_val_x operands would compare equal and give 0.
INTEGER16 dk_xor_value(INTEGER16 a, INTEGER16 b) {
  if (a < 0 || a > 3 || b < 0 || b > 3) return dk_val_i;
  if (a == dk_val_i || b == dk_val_i) return dk_val_i;
  if (a == dk_val_x || b == dk_val_x) return dk_val_x;
  if (a == b) return dk_val_0;
  return dk_val_1;
}

// ---------------------------------------------------------------------------
// Pin property readers shared by the models' set-up routines.

bool dk_read_time_required(fu_pin_record_t* pin, const char* name, INTEGER32 dest[3]) {
  fu_prop_record_t* prop = dk_pin_prop(pin, name);
  char msg[96];
  if (prop == nullptr) {
    snprintf(msg, sizeof msg, "# !!! Error : NO property \"%s\" on pin : ", name);
    dk_setup_error(msg, pin->sim_path);
    return false;
  }
  // Only type 2 is accepted here, since the three times are read from valuet. On either failure
  // dest keeps its old contents.
  if (prop->prop_type != 2) {
    snprintf(msg, sizeof msg, "# !!! Error : INVALID  property \"%s\" type on pin : ", name);
    dk_setup_error(msg, pin->sim_path);
    return false;
  }
  for (int k = 0; k < 3; ++k) dest[k] = prop->valuet[k];
  return true;
}

// A missing property counts as success, so a caller must look at present, not at the return value,
// before using dest. A wrong type returns false with present still false.
bool dk_read_time_optional(fu_pin_record_t* pin, const char* name, INTEGER32 dest[3],
                           bool* present) {
  *present = false;
  fu_prop_record_t* prop = dk_pin_prop(pin, name);
  if (prop == nullptr) return true;
  if (prop->prop_type != 2) {
    char msg[96];
    snprintf(msg, sizeof msg, "# !!! Error : INVALID  property \"%s\" type on pin : ", name);
    dk_setup_error(msg, pin->sim_path);
    return false;
  }
  for (int k = 0; k < 3; ++k) dest[k] = prop->valuet[k];
  *present = true;
  return true;
}

bool dk_read_drive(fu_pin_record_t* pin) {
  fu_prop_record_t* prop = dk_pin_prop(pin, "DRIVE");
  // The default goes in before the property is examined, so all four entries are set even when
  // DRIVE is missing or has the wrong type.
  for (int k = 0; k < 4; ++k) pin->drive_array[k] = dk_drv_s;
  if (prop == nullptr) return true;
  if (prop->prop_type != 0) {
    dk_setup_error("# !!! Error : INVALID  property \"DRIVE\" type on pin : ", pin->sim_path);
    return false;
  }
  tm_string_record_t text;
  dk_prop_text(prop, &text);
  // Position k holds the drive for signal value k, which is how gate_hdler indexes the array. A
  // short text leaves the rest at the default: "UZ" sets entries 0 and 1 and keeps dk_drv_s in 2
  // and 3. Characters past the fourth are ignored.
  for (int k = 0; k < 4 && k < text.len; ++k) {
    switch (tm_upper_case(text.char_[k])) {
      case 'U':
        pin->drive_array[k] = dk_drv_u;
        break;
      case 'Z':
        pin->drive_array[k] = dk_drv_z;
        break;
      case 'R':
        pin->drive_array[k] = dk_drv_r;
        break;
      case 'W':
        pin->drive_array[k] = dk_drv_w;
        break;
      default:
        pin->drive_array[k] = dk_drv_s;
        break;
    }
  }
  return true;
}

bool dk_read_edge(fu_pin_record_t* pin, char* edge) {
  fu_prop_record_t* prop = dk_pin_prop(pin, "EDGE");
  if (prop == nullptr) {
    dk_setup_error("# !!! Error : NO property \"EDGE\" on pin : ", pin->sim_path);
    return false;
  }
  if (prop->prop_type != 0) {
    dk_setup_error("# !!! Error : INVALID  property \"EDGE\" type(String:R/F/X) on pin : ",
                   pin->sim_path);
    return false;
  }
  tm_string_record_t text;
  dk_prop_text(prop, &text);
  // An empty text yields 0, which matches none of the three letters and so takes the error path
  // below. Only the first character is examined.
  const char c = text.len > 0 ? tm_upper_case(text.char_[0]) : 0;
  if (c != 'R' && c != 'F' && c != 'X') {
    dk_setup_error("# !!! Error : INVALID  property \"EDGE\" Value :\"R\"or\"F\"or\"X\") on pin : ",
                   pin->sim_path);
    return false;
  }
  *edge = text.char_[0];
  return true;
}

// ---------------------------------------------------------------------------

namespace {

// The order matters: each value is the index of its gate's row in texts.
enum gate_kind { g_and, g_nand, g_or, g_nor, g_xor };

// The lines of an inconsistent design in the debug log. Each gate has six
// codes from its base: the set-up's missing instance and short pin chain,
// then the handler's short input walk (and the bus-bit lines "a" and "b"
// after that code), the invalid input value, the short output walk and the
// invalid output value. AND, NAND and XOR write the set-up's first code as
// "er_NN" before "PTR_INST NIL"; OR and NOR write it after, and OR does the
// same with its output walk's code.
struct gate_texts {
  const char* init;
  const char* hdler;
  int base;
  bool code_after;  // OR and NOR
};
const gate_texts texts[] = {{"DK_AND_INIT", "DK_AND_I1_HDLER", 1, false},
                            {"DK_NAND_INIT", "DK_NAND_I1_HDLER", 7, false},
                            {"DK_OR_INIT", "DK_OR_I1_HDLER", 13, true},
                            {"DK_NOR_INIT", "DK_NOR_I1_HDLER", 19, true},
                            {"DK_XOR_INIT", "DK_XOR_I1_HDLER", 25, false}};

// Relies on dk_integrity_stop not returning; otherwise the first form would run on into the
// second. For OR the code reads er13, for AND er_01.
[[noreturn]] void no_instance_at_setup(gate_kind g) {
  const gate_texts& t = texts[g];
  if (t.code_after) dk_integrity_stop(" %s : PTR_INST NIL :er%02d: ", t.init, t.base);
  dk_integrity_stop(" %s :er_%02d: PTR_INST NIL : ", t.init, t.base);
}

[[noreturn]] void short_output_walk(gate_kind g, INTEGER32 inst) {
  const gate_texts& t = texts[g];
  if (g == g_or)
    dk_integrity_stop(" %s : PTR_PIN NIL :er%02d: instance_ind : %d", t.hdler, t.base + 4, inst);
  dk_integrity_stop(" %s :er%02d: PTR_PIN NIL : instance_ind : %d", t.hdler, t.base + 4, inst);
}

// Stops at the first pin that fails, leaving later pins unread. Inputs and outputs both need RISE
// and FALL, because the handler adds the delay of the triggering pin to that of the output pin;
// DRIVE is read for outputs only.
void gate_init(gate_kind g) {
  fu_inst_record_t* inst = dk_ext.cur_inst;
  if (inst == nullptr) no_instance_at_setup(g);
  fu_pin_record_t* pin = inst->first_pin_ptr;
  for (INTEGER32 n = 0; n < inst->nb_of_pin; ++n, pin = pin->next_pin_inst_ptr) {
    // The chain must hold at least nb_of_pin records. Testing at the top of the body catches a
    // short chain before the pin is used or its link followed.
    if (pin == nullptr)
      dk_integrity_stop(" %s :er%02d: PTR_PIN NIL : instance_ind : %d", texts[g].init,
                        texts[g].base + 1, inst->self);
    if (pin->io_type != 1 && pin->io_type != 2) {
      dk_setup_error("# !!! Error : INVALID  property \"PINTYPE\" on pin : ", pin->sim_path);
      return;
    }
    if (!dk_read_time_required(pin, "RISE", pin->rise)) return;
    if (!dk_read_time_required(pin, "FALL", pin->fall)) return;
    if (pin->io_type == 2 && !dk_read_drive(pin)) return;
  }
}

// Reads the scalar state, so gate_hdler rejects a bus record before it gets here.
inline INTEGER16 net_value(const fu_net_record_t* net) {
  return dk_state_value(net->net.cur_state.state);
}

// Recomputes the gate from every input pin, not only the one that changed. A pin covering several
// bus bits counts as that many separate inputs.
template <gate_kind G>
void gate_hdler() {
  fu_inst_record_t* inst = dk_ext.cur_inst;
  if (inst == nullptr)
    dk_integrity_stop(" %s :er%02d: PTR_INST NIL : ", texts[G].hdler, texts[G].base + 2);
  // Combine the inputs.
  INTEGER16 acc = (G == g_and || G == g_nand) ? dk_val_1 : dk_val_0;
  // Lets XOR take its first input unchanged instead of folding it into the starting value. Later
  // inputs then toggle the result: 1, 1, 1 goes 1, 0, 1.
  bool first = true;
  fu_pin_record_t* pin = inst->first_pin_ptr;
  const INTEGER32 nb = inst->nb_of_pin;
  for (INTEGER32 n = 0; n < nb; ++n, pin = pin->next_pin_inst_ptr) {
    if (pin == nullptr)
      dk_integrity_stop(" %s :er%02d: PTR_PIN NIL : instance_ind : %d", texts[G].hdler,
                        texts[G].base + 2, inst->self);
    if (pin->io_type != 1) continue;
    fu_net_record_t* pn = pin->net_ptr;
    INTEGER32 lo, hi;
    // A pin_end of 0 means a single connection, and -1 marks a plain net without bus arithmetic.
    // On a bus with netind_start 40, pin_net_start 2 and pin_start 1, the bit is net 43; a pin_end
    // of 3 makes the range 43 to 45.
    if (pin->pin_end == 0) {
      if (pn->net_type != dk_net_bus) {
        lo = hi = -1;
      } else {
        lo = hi = pn->bus.netind_start + pin->pin_start + pin->pin_net_start;
      }
    } else {
      lo = pn->bus.netind_start + pin->pin_net_start + pin->pin_start;
      hi = pn->bus.netind_start + pin->pin_net_start + pin->pin_end;
    }
    for (INTEGER32 b = lo; b <= hi; ++b) {
      fu_net_record_t* net = b < 0 ? pn : fu_ptrto_net_rec(b);
      if (net->net_type == dk_net_bus)
        dk_integrity_stop(
            " %s :er%02d%c: net_type = FU_TSTD_BUS : instance_ind : %d  pin_ind : %d  net_ind : %d",
            texts[G].hdler, texts[G].base + 2, pin->pin_end == 0 ? 'a' : 'b', inst->self, pin->self,
            net->self);
      const INTEGER16 v = net_value(dk_top_net(net));
      if (G == g_and || G == g_nand)
        acc = dk_and_value(acc, v);
      else if (G == g_or || G == g_nor)
        acc = dk_or_value(acc, v);
      else {
        acc = first ? v : dk_xor_value(acc, v);
        first = false;
      }
      if (b < 0) break;
    }
  }
  INTEGER16 v = acc;
  // Inversion comes once, after the fold. Chaining dk_nand_value pairwise would be wrong for three
  // inputs: 1, 1, 1 would give 0 and then 1, where the gate's answer is 0.
  if (G == g_nand)
    v = dk_nand_value(dk_val_1, acc);
  else if (G == g_nor)
    v = dk_nor_value(dk_val_0, acc);
  const int k = dk_timind_of(inst) - 1;
  // The pin whose change caused this call supplies the input half of the delay, so cur_pin must be
  // set along with cur_inst.
  fu_pin_record_t* trig = dk_ext.cur_pin;
  // This must precede the output walk, where v indexes the four entries of drive_array.
  if (v < 0 || v > 3)
    dk_integrity_stop(" %s :er%02d: invalid value : %d", texts[G].hdler, texts[G].base + 3, v);
  // The input's own direction: reversed for the inverting gates.
  INTEGER16 in_dir = v;
  // When a NAND goes to 0, the trigger's delay is looked up for dk_val_1 while the output's delay
  // is looked up for dk_val_0. dk_val_i and dk_val_x have no opposite and stay as they are.
  if (G == g_nand || G == g_nor) {
    if (v == dk_val_0)
      in_dir = dk_val_1;
    else if (v == dk_val_1)
      in_dir = dk_val_0;
  }
  const INTEGER32 in_delay = dk_delay_of(trig->rise, trig->fall, k, in_dir);
  pin = inst->first_pin_ptr;
  for (INTEGER32 n = 0; n < nb; ++n, pin = pin->next_pin_inst_ptr) {
    if (pin == nullptr) short_output_walk(G, inst->self);
    if (pin->io_type != 2) continue;
    fu_net_record_t* pn = pin->net_ptr;
    const INTEGER32 delay =
        in_delay + dk_delay_of2(pin->rise, pin->fall, dk_net_rise(pn), dk_net_fall(pn), k, v);
    // The drive depends on the value, so one output can drive 0 and 1 differently.
    const char state = dk_state_code(v, pin->drive_array[v]);
    if (pn->net_type != dk_net_bus) {
      dk_output_state(pin, pn, delay, state);
    } else if (pin->pin_end == 0) {
      dk_output_state(pin,
                      fu_ptrto_net_rec(pn->bus.netind_start + pin->pin_start + pin->pin_net_start),
                      delay, state);
    } else {
      // Each bit in the range gets its own call, with the same delay and state.
      for (INTEGER32 i = pin->pin_start; i <= pin->pin_end; ++i)
        dk_output_state(pin, fu_ptrto_net_rec(pn->bus.netind_start + pin->pin_net_start + i), delay,
                        state);
    }
  }
}

}  // namespace

// The entry points take no arguments: dk_ext.cur_inst has to be set before the call.
void dk_and_init() {
  gate_init(g_and);
}
void dk_nand_init() {
  gate_init(g_nand);
}
void dk_or_init() {
  gate_init(g_or);
}
void dk_nor_init() {
  gate_init(g_nor);
}
void dk_xor_init() {
  gate_init(g_xor);
}
// The handlers also need dk_ext.cur_pin, pointing at a pin whose delays are already loaded.
void dk_and_i1_hdler() {
  gate_hdler<g_and>();
}
void dk_nand_i1_hdler() {
  gate_hdler<g_nand>();
}
void dk_or_i1_hdler() {
  gate_hdler<g_or>();
}
void dk_nor_i1_hdler() {
  gate_hdler<g_nor>();
}
void dk_xor_i1_hdler() {
  gate_hdler<g_xor>();
}
