// Saving the records of a sheet: primitive instances with their pins, nets
// and buses with their bits, macros with their macro pins, each with the
// properties the settings keep.
#include <cstring>
#include <functional>
#include <string>

#include "fu_expand_util.h"
#include "fu_internal.h"

namespace {

// The text ends its own line, so log formats that finish with it add no line end.
std::string path_line(const std::string& path) {
  return " sim_path  : \"" + path + "\"\n";
}

// Saves a text the walk built, whole: one longer than the file's strings
// allow ends the walk (the saver says which).
int32_t save_text(const std::string& s) {
  // Index 0 stands for no string, and it is what the caller gets when the saver sets no index.
  int32_t idx = 0;
  fu_string_record_t* r = nullptr;
  fu_save_string(fu_rec(s), &idx, &r);
  return idx;
}

// Chooses the wording of the error lines in save_kept and nothing else: macros are reported as
// instances and macro pins as pins.
enum class Owner { instance, macro, pin, macro_pin, net };

// The kept properties of one record; returns the first property index (0
// with an empty table).
int32_t save_kept(const fu_arrayof_prop_type_t& table, int32_t count, Owner owner,
                  const std::string& path,
                  const std::function<std::optional<std::string>(const std::string&)>& lookup,
                  const std::function<void(char)>& bad_type) {
  int32_t first = 0;
  // Each table row gives one save, even when the object lacks the property, so that record first +
  // k belongs to row k. Callers store the full settings count in nb_of_property, which agrees with
  // this loop as long as that count is not above fu_max_prop_type.
  for (int32_t i = 0; i < count && i < fu_max_prop_type; ++i) {
    std::string name = fu_text(table[i].name);
    // A missing property is treated as an empty value and goes through the same decoding as one
    // that was given empty.
    std::string value = lookup(name).value_or("");
    // The first letter alone decides the type, in either case. A row without a type yields a
    // blank, which ends in the default branch.
    char letter = table[i].prop_type.len > 0 ? table[i].prop_type.char_[0] : ' ';
    tm_string_record_t v = fu_rec(value);
    int32_t idx = 0;
    fu_prop_record_t* p = nullptr;
    bool error = false;
    int16_t num = 0;
    switch (tm_upper_case(letter)) {
      case 'S':
        fu_save_prop_str(v, &idx, &p);
        break;
      case 'I': {
        int32_t a, b, c;
        fu_decode_3_valuei(v, &num, &a, &b, &c, &error);
        // The saver can refuse integers that decoded well, so its verdict is joined with the
        // decoder's and both lead to the same message.
        bool refused = false;
        fu_save_prop_int(a, b, c, &idx, &p, &refused);
        error = error || refused;
        break;
      }
      case 'T': {
        int32_t a, b, c;
        fu_decode_3_valuet(v, &num, &a, &b, &c, &error);
        // A time is a delay: the flat design holds none below 0 (a
        // bracketed negative value decodes) nor above the bound every reader
        // of the file checks. Such a value is the property's error, 0 kept.
        bool outside = false;
        // One bad member spoils the whole triple: 5, -1, 7 is stored as 0, 0, 0, so that no half
        // valid delay reaches the file.
        for (int32_t* t : {&a, &b, &c}) {
          if (*t < 0 || *t > fu_max_time) {
            fu_debug(" FU_SAVE_PROP_TIME : time %d outside 0 to %d steps\n", *t, fu_max_time);
            outside = true;
          }
        }
        if (outside) a = b = c = 0;
        error = error || outside;
        fu_save_prop_time(a, b, c, &idx, &p);
        break;
      }
      case 'R': {
        float a, b, c;
        fu_decode_3_valuer(v, &num, &a, &b, &c, &error);
        fu_save_prop_real(a, b, c, &idx, &p);
        break;
      }
      // The caller writes the log line because it alone knows the ids of the object; it must be
      // written before fu_error_stop.
      default:
        bad_type(letter);
        fu_error_stop();
    }
    // The message comes after the save: a wrong value still takes its record, which keeps the rows
    // and records in step, and the walk goes on with one more error counted.
    if (error) {
      bool real_inst =
          tm_upper_case(letter) == 'R' && (owner == Owner::instance || owner == Owner::macro);
      fu_show(real_inst ? "# !! Error found on property " : "# !! Error found on property value ");
      const char* head = (owner == Owner::pin || owner == Owner::macro_pin) ? "#    Pin Path : "
                         : owner == Owner::net                              ? "#    Net Path : "
                                               : "#    Instance Path : ";
      fu_show(std::string(head) + "\"" + path + "\" ");
      fu_show("#    Property Name :  \"" + name + "\" ");
      fu_show("#    Property Value :  \"" + value + "\" ");
      fu_count_error();
    }
    // The first index is enough, since readers count on from it.
    if (i == 0) first = idx;
  }
  return first;
}

// Calls visit(pin, pinpropfam) for each pin pair of an instance that is not
// deleted, in the sheet's order.
void each_live_pin(uint8_t fi, int16_t inst, INTEGER16 id_max,
                   const std::function<void(INTEGER16, INTEGER16)>& visit) {
  STATUS_T st{};
  INTEGER16 pin = 0, ppf = 0;
  kv_inq_inst_first_pin_id(fi, inst, &pin, &ppf, &st);
  // An id below 1 or above id_max ends the walk. A deleted pin is passed over but still leads to
  // its successor, so the live pins behind it are found.
  for (; pin >= 1 && pin <= id_max; kv_inq_inst_next_pin_id(fi, &pin, &ppf, &st)) {
    bool deleted = false;
    tm_inq_object_deleted(fi, pin, &deleted, &st);
    if (!deleted) visit(pin, ppf);
  }
}

// The pin pairs of an instance that are not deleted.
int16_t live_pins(uint8_t fi, int16_t inst) {
  INTEGER16 id_max = 0;
  STATUS_T st{};
  tm_object_inq_object_id_max(fi, &id_max, &st);
  int16_t n = 0;
  // Uses the same walk as fu_save_pin and fu_save_pinm, so the count agrees with the records they
  // make. Readers depend on that, taking nb_of_pin neighbours from first_pin_ind.
  each_live_pin(fi, inst, id_max, [&](INTEGER16, INTEGER16) { ++n; });
  return n;
}

// A property of a pin, or else of its pin property family.
std::optional<std::string> pin_prop(uint8_t fi, INTEGER16 pin, INTEGER16 ppf,
                                    const std::string& name) {
  std::optional<std::string> v = fu_prop_pin(fi, pin, name);
  // Presence decides, not content: a pin that carries the property with an empty value hides the
  // value of its family.
  return v ? v : fu_prop_pinpropfam(fi, ppf, name);
}

// A named pin gets its name behind the instance path, "/u1" and "A" giving "/u1/A". Without a name
// the id of its family stands in, as in "/u1/P_12".
std::string pin_path(uint8_t fi, const std::string& inst_path, INTEGER16 pin, INTEGER16 ppf) {
  std::optional<std::string> name = pin_prop(fi, pin, ppf, "PIN");
  if (name && !name->empty()) return inst_path + "/" + *name;
  return inst_path + "/P_" + std::to_string(ppf);
}

// Appends a pin to one chain of a flat net (and of the bits of a bus). A
// chain whose count would pass its 16-bit field takes no more pins.
void append(int32_t net_index, int32_t pin_index, bool input, const std::string& path) {
  fu_net_record_t* n = fu_ptrto_net_rec(net_index);
  // A reference to the count of the chosen chain, so that the increment below changes the net
  // record itself.
  int16_t& count = input ? n->nb_pin_in : n->nb_pin_out;
  if (count >= INT16_MAX) {
    fu_count_error();
    fu_show(std::string("# !! Error : too many pins on the ") + (input ? "input" : "output") +
            " chain of a net (32767), pin left out : ");
    fu_show("#  Pin Path : \"" + path + "\" ");
    return;
  }
  if (count == 0) {
    (input ? n->first_pin_in_ind : n->first_pin_out_ind) = pin_index;
    (input ? n->first_pin_in_ptr : n->first_pin_out_ptr) = fu_ptrto_pin_rec(pin_index);
  } else {
    // The last pin is found by its place, which equals the count before this pin is added, so the
    // count may rise only after the link is made. Pins have separate links for the input and the
    // output chain, which lets one pin stand in both.
    fu_pin_record_t* last = input ? fu_net_ptrto_pin_in_rec(net_index, count)
                                  : fu_net_ptrto_pin_out_rec(net_index, count);
    (input ? last->next_pin_in_ind : last->next_pin_out_ind) = pin_index;
    (input ? last->next_pin_in_ptr : last->next_pin_out_ptr) = fu_ptrto_pin_rec(pin_index);
  }
  ++count;
  // The bits of a bus share its chain: they get the same first pin index and the same count, while
  // the links between pins stay in the pin records. This has to follow the increment, or the bits
  // would lag one pin behind. For a bus from 0 to 7, bits is 7 and the loop reaches eight nets.
  if (n->net_type == fu_net_bus) {
    int32_t bits = n->bus.net_bus_end - n->bus.net_bus_start;
    for (int32_t k = 0; k <= bits; ++k) {
      fu_net_record_t* b = fu_ptrto_net_rec(n->bus.netind_start + k);
      if (input) {
        b->first_pin_in_ind = n->first_pin_in_ind;
        b->nb_pin_in = n->nb_pin_in;
      } else {
        b->first_pin_out_ind = n->first_pin_out_ind;
        b->nb_pin_out = n->nb_pin_out;
      }
    }
  }
}

// The flat net a pin names by its net index; an index out of range or a net
// of no known type stops the run. `who` and `sep` shape the log line.
fu_net_record_t* pin_net(const char* who, const char* sep, INTEGER16 ppf, int32_t net_index,
                         const std::string& path) {
  // The index is checked before the record is fetched, and the type after it. Nets must therefore
  // be saved before the pins that name them, since saving is what gives the flat record its type.
  if (net_index < 1 || net_index > fu_max_index) {
    tm_debug("%s : pinpropfam_id  :%d  :  invalid  net_index : %d%s%s", who, ppf, net_index, sep,
             path_line(path).c_str());
    fu_error_stop();
  }
  fu_net_record_t* net = fu_ptrto_net_rec(net_index);
  if (net->net_type < fu_net_plain || net->net_type > fu_net_bus) {
    tm_debug(
        "%s : pinpropfam_id  :%d  :  invalid TYPE(Sdt=1,SUB=2,BUS=3)  net_index : "
        "%d   type : %d%s",
        who, ppf, net_index, net->net_type, path_line(path).c_str());
    fu_error_stop();
  }
  return net;
}

}  // namespace

// The caller chooses the index. The texts are saved first, then the record is taken and filled,
// then its properties and pins follow, and last the record learns where its pins begin.
void fu_save_inst(uint8_t fi, int16_t obj_inst_id, tm_string_record_t sim_path,
                  tm_string_record_t file_path, int8_t timing_index, int32_t index) {
  std::string path = fu_text(sim_path);
  if (index < 1 || index > fu_max_index) {
    tm_debug(" FU_SAVE_INST : error on index : obj_inst_id   :%d  : inst_index : %d%s", obj_inst_id,
             index, path_line(path).c_str());
    fu_error_stop();
  }
  int32_t sp = save_text(path);
  int32_t fp = save_text(fu_text(file_path));
  fu_inst_record_t* r = fu_take_inst_slot(index);
  r->self = index;
  r->object_id = obj_inst_id;
  r->nb_of_pin = live_pins(fi, obj_inst_id);
  r->status = 0;
  r->user_data_area = 0;
  r->sim_path = sp;
  r->file_path = fp;
  // The count is narrowed to 8 bits, so the settings may keep at most 127 properties.
  r->nb_of_property = static_cast<int8_t>(fu_sext.nbof_property_instance);
  r->timing_index = timing_index;
  r->first_prop = save_kept(
      fu_sext.property_instance, fu_sext.nbof_property_instance, Owner::instance, path,
      [&](const std::string& n) { return fu_prop_inst(fi, obj_inst_id, n); },
      [&](char c) {
        tm_debug(" FU_SAVE_INST : error on prop_type : obj_inst_id   :%d  : prop_type : \"%c\"%s",
                 obj_inst_id, c, path_line(path).c_str());
      });
  int32_t first = 0;
  fu_pin_record_t* fptr = nullptr;
  fu_save_pin(fi, obj_inst_id, sim_path, index, &first, &fptr);
  // The record is looked up again by its index, so the last lines do not lean on a pointer taken
  // before the properties and pins were saved.
  r = fu_ptrto_inst_rec(index);
  r->first_pin_ind = first;
  // The link to the pins is the index; the pointer that fu_save_pin hands back is not kept in the
  // record.
  r->first_pin_ptr = nullptr;
}

// Makes one record per live pin, ties it to its flat net, puts it on the net's chains by its pin
// type and saves its properties. The two results stay 0 and null when the instance has no live
// pin.
void fu_save_pin(uint8_t fi, int16_t obj_inst_id, tm_string_record_t sim_path,
                 int32_t instance_index, int32_t* first_pin_index,
                 fu_pin_record_t** first_pin_ptr) {
  *first_pin_index = 0;
  *first_pin_ptr = nullptr;
  std::string inst_path = fu_text(sim_path);
  STATUS_T st{};
  INTEGER16 id_max = 0;
  tm_object_inq_object_id_max(fi, &id_max, &st);
  int counter = 0;
  each_live_pin(fi, obj_inst_id, id_max, [&](INTEGER16 pin, INTEGER16 ppf) {
    ++counter;
    int32_t index = fu_sext.max_pin_cur + 1;
    if (index > fu_max_index) {
      tm_debug("FU_SAVE_PIN : pinpropfam_id  :%d  : .max_pin_cur : %d%s", ppf, index,
               path_line(inst_path).c_str());
      fu_error_stop();
    }
    // The index is claimed before anything else is saved for the pin. Because nothing else takes
    // pin records in this pass, the pins of one instance get neighbouring indices.
    fu_sext.max_pin_cur = index;
    std::string path = pin_path(fi, inst_path, pin, ppf);
    int32_t sp = save_text(path);
    fu_pin_record_t* r = fu_take_pin_slot(index);
    if (counter == 1) {
      *first_pin_index = index;
      *first_pin_ptr = r;
    }
    r->self = index;
    r->object_id = pin;
    std::optional<std::string> io = pin_prop(fi, pin, ppf, "PINTYPE");
    // An empty type counts as missing. The pin then becomes an output, which costs a warning and
    // not an error, and it joins the output chain alone.
    if (!io || io->empty()) {
      fu_show("# ? Warning Pintype Not Defined so \"OUTPUT\" assumed FOR pin : ");
      fu_show("#  \" " + path + "\" ");
      fu_count_warning();
      io = "OUT";
    }
    tm_object_pinpropfam_rec_t* pf = nullptr;
    tm_pinpropfam_info_ptr(fi, ppf, &pf, &st);
    // id_max bounds the object ids of the sheet, nets as well as pins, so the same limit serves
    // here.
    if (pf->net < 1 || pf->net > id_max) {
      tm_debug("FU_SAVE_PIN : pinpropfam_id  :%d  :  invalid netid : %d%s", ppf, pf->net,
               path_line(path).c_str());
      fu_error_stop();
    }
    int16_t master = fu_master_net(fi, pf->net);
    if (master < 1) {
      tm_debug(
          "FU_SAVE_PIN :ermaster_net_id: file_index : %d  : sim_path : \"%s\"   "
          "master_net_id : %d\n",
          fi, inst_path.c_str(), master);
      tm_set_status(tm_code_file_data_invalid, &st);
    }
    tm_object_net_rec_t* mnet = nullptr;
    tm_net_info_ptr(fi, master, &mnet, &st);
    // The flat index is read from the master net of the pin's net, whereas fu_save_pinm reads it
    // from the pin's own net.
    int32_t net_index = mnet->net_index;
    fu_net_record_t* net = pin_net("FU_SAVE_PIN", "", ppf, net_index, path);
    r->net_ind = net_index;
    r->net_ptr = net;
    r->pin_start = pf->pin_start;
    r->pin_end = pf->pin_end;
    r->pin_net_start = pf->pin_net_start;
    // A pin_end other than 0 marks a bus pin. The pin is still saved and chained after the
    // message; the error is merely counted.
    if (pf->pin_end != 0 && net->net_type != fu_net_bus) {
      // The bits of a bus pin would lie on bits that its net does not have:
      // no reader of the flat design takes such a pin, so it is told here.
      fu_show("# ? Error : Bus Pin on a Net that is not a Bus : ");
      fu_show("#  Pin Path : \"" + path + "\" ");
      fu_count_error();
    }
    // Compares just the start of the value, so "INPUT" counts as IN and "OUTPUT" as OUT. A value
    // shorter than the prefix does not match: "I" leaves the type at 0.
    auto begins = [&](const char* t) {
      size_t n = strlen(t);
      return io->size() >= n && fu_same_blind(io->substr(0, n), t);
    };
    int16_t type = 0;
    if (begins("IXO"))
      type = fu_io_ixo;
    else if (begins("IN"))
      type = fu_io_in;
    else if (begins("IO"))
      type = fu_io_io;
    else if (begins("OUT"))
      type = fu_io_out;
    r->io_type = type;
    r->status = 0;
    r->pin_hdler = 0;
    r->pin_hdl_priority = 1;
    r->sim_path = sp;
    r->instance_ind = instance_index;
    r->nb_of_property = static_cast<int8_t>(fu_sext.nbof_property_pin);
    // A pin of unknown type joins no chain, but its record stays so that the instance's pins
    // remain neighbours.
    if (type == 0) {
      fu_show("# ? Error : Invalid Pintype on Pin : ");
      fu_show("#  Pin Path : \"" + path + "\" ");
      fu_count_error();
    } else {
      // IN goes on the input chain, OUT on the output chain, and IO and IXO on both, because each
      // passes both tests.
      if (type != fu_io_out) append(net_index, index, true, path);
      if (type != fu_io_in) append(net_index, index, false, path);
    }
    INTEGER16 pin_id = pin, ppf_id = ppf;
    int32_t first = save_kept(
        fu_sext.property_pin, fu_sext.nbof_property_pin, Owner::pin, path,
        [&](const std::string& n) { return pin_prop(fi, pin_id, ppf_id, n); },
        [&](char c) {
          tm_debug(
              "FU_SAVE_PIN : pinpropfam_id  :%d  :  invalid prop_type : \"%c\" pin_sim_path  : "
              "\"%s\"\n",
              ppf_id, c, path.c_str());
        });
    fu_ptrto_pin_rec(index)->first_prop = first;
  });
}

namespace {

// Wipes the whole record first, so the first property index and the bus or net part must be set
// after this call. The wipe also empties the pin chains, which append then starts at their first
// pin. Each net begins as a local one.
void fill_net(fu_net_record_t* r, int32_t index, int16_t net_id, int16_t type, int32_t name,
              int32_t path) {
  *r = fu_net_record_t{};
  r->self = index;
  r->object_id = net_id;
  r->net_type = type;
  r->net_kind = fu_kind_local;
  r->name = name;
  r->sim_path = path;
  r->nb_of_property = static_cast<int8_t>(fu_sext.nbof_property_net);
}

// The kept properties of a net or bus; returns the first property index.
int32_t save_net_props(uint8_t fi, const char* who, int16_t net_id, int32_t net_index,
                       const std::string& path) {
  return save_kept(
      fu_sext.property_net, fu_sext.nbof_property_net, Owner::net, path,
      [&](const std::string& pn) { return fu_prop_net(fi, net_id, pn); },
      [&](char c) {
        tm_debug("%s : error on prop_type : net_id   :%d  : net_index : %d  : prop_type : %c%s",
                 who, net_id, net_index, c, path_line(path).c_str());
      });
}

}  // namespace

// Does not touch max_net_cur, so the caller must have claimed net_index already.
void fu_save_net(uint8_t fi, int16_t net_id, tm_object_net_rec_t*, int32_t net_index,
                 tm_string_record_t sim_path, tm_string_record_t name) {
  std::string path = fu_text(sim_path);
  if (net_index < 1 || net_index > fu_max_index) {
    tm_debug(" FU_SAVE_NET : error on index : net_id   :%d  net_index: %d sim_path:\"%s\"\n",
             net_id, net_index, path.c_str());
    fu_error_stop();
  }
  int32_t n = save_text(fu_text(name));
  int32_t p = save_text(path);
  fu_net_record_t* r = fu_take_net_slot(net_index);
  // The properties are saved before fill_net and their first index is stored after it, because
  // fill_net clears the record.
  int32_t first = save_net_props(fi, " FU_SAVE_NET", net_id, net_index, path);
  fill_net(r, net_index, net_id, fu_net_plain, n, p);
  r->first_prop = first;
}

// Saves the bus at net_index and one plain net per bit right behind it. The caller must pass the
// net it claimed last, with net_index equal to max_net_cur, or the bits would fall on records in
// use. With net_index 20 and bits 0 to 7 the bit nets are 21 to 28 and max_net_cur becomes 28.
void fu_save_bus(uint8_t fi, int16_t net_id, tm_object_net_rec_t* sheet_net, int32_t net_index,
                 tm_string_record_t sim_path, tm_string_record_t name) {
  std::string path = fu_text(sim_path);
  int32_t extent = sheet_net->bus_end - sheet_net->bus_start;
  // The end has to lie above the start, so a bus has two bits or more, ascending. extent is one
  // less than the number of bits.
  if (extent < 1) {
    tm_debug(
        " FU_SAVE_BUS : error on bus_extend  : net_id   :%d  net_index :%d  bus_extend:%d %d "
        "%12d  sim_path :\"%s\"\n",
        net_id, net_index, extent, sheet_net->bus_start, sheet_net->bus_end, path.c_str());
    fu_error_stop();
  }
  // Added in 64 bits so that a counter near the top of its range cannot overflow before it is
  // compared with fu_max_index.
  int64_t last = static_cast<int64_t>(fu_sext.max_net_cur) + extent + 1;
  if (net_index < 1 || last > fu_max_index) {
    tm_debug(" FU_SAVE_BUS : error on index : net_id:%d net_index:%d (%d)  sim_path  : \"%s\"\n",
             net_id, net_index, fu_max_index, path.c_str());
    fu_error_stop();
  }
  fu_sext.max_net_cur = static_cast<int32_t>(last);
  std::string bus_name = fu_text(name);
  int32_t n = save_text(bus_name);
  int32_t p = save_text(path);
  fu_net_record_t* r = fu_take_net_slot(net_index);
  int32_t first = save_net_props(fi, " FU_SAVE_BUS", net_id, net_index, path);
  fill_net(r, net_index, net_id, fu_net_bus, n, p);
  r->first_prop = first;
  // Has to come after fill_net, which clears this part. The first bit sits directly behind the
  // bus, at net_index + 1.
  r->bus = fu_bus_part_rec_t{sheet_net->bus_start, sheet_net->bus_end, net_index + 1, nullptr};
  for (int32_t i = 0; i <= extent; ++i) {
    int32_t bi = net_index + 1 + i;
    fu_net_record_t* b = fu_take_net_slot(bi);
    // Bits are named by their place from 0 and not by their number in the bus: D from 4 to 7 gives
    // D_0 to D_3. The paths follow the same rule.
    int32_t bn = save_text(bus_name + "_" + std::to_string(i));
    int32_t bp = save_text(path + "_" + std::to_string(i));
    fill_net(b, bi, net_id, fu_net_plain, bn, bp);
    // The bits point at the property records of the bus and get no copies, so a change to one of
    // those records shows on all of them.
    b->first_prop = first;
    // Leads back from the bit to its bus; with posinbus a reader can find the bit's number by
    // adding the bus start.
    b->net.bus = net_index;
    b->net.posinbus = static_cast<int16_t>(i);
  }
}

// Follows the same steps as fu_save_inst, but takes its records from the macro pool. The kept
// properties are those set for instances, as macros have no table of their own.
void fu_save_macro(uint8_t fi, int16_t obj_inst_id, tm_string_record_t sim_path,
                   tm_string_record_t file_path, int8_t timing_index, int32_t index) {
  std::string path = fu_text(sim_path);
  if (index < 1 || index > fu_max_index) {
    tm_debug(" FU_SAVE_MACRO : error on macro_index  : macro_index : %d  : obj_inst_id :%d\n%s",
             index, obj_inst_id, path_line(path).c_str());
    fu_error_stop();
  }
  int32_t sp = save_text(path);
  int32_t fp = save_text(fu_text(file_path));
  fu_macro_record_t* r = fu_take_macro_slot(index);
  r->self = index;
  r->object_id = obj_inst_id;
  r->nb_of_pin = live_pins(fi, obj_inst_id);
  r->sim_path = sp;
  r->file_path = fp;
  r->nb_of_property = static_cast<int8_t>(fu_sext.nbof_property_instance);
  r->timing_index = timing_index;
  r->first_prop = save_kept(
      fu_sext.property_instance, fu_sext.nbof_property_instance, Owner::macro, path,
      [&](const std::string& n) { return fu_prop_inst(fi, obj_inst_id, n); },
      [&](char c) {
        tm_debug(
            " FU_SAVE_MACRO : error on prop_type : obj_inst_id  :%d  : macro_index : %d  : "
            "prop_type : %c\n%s",
            obj_inst_id, index, c, path_line(path).c_str());
      });
  int32_t first = 0;
  fu_pinm_record_t* fptr = nullptr;
  fu_save_pinm(fi, obj_inst_id, sim_path, index, &first, &fptr);
  // Looked up again by index after the pins are saved, as in fu_save_inst; the index is the link
  // to the pins here too.
  r = fu_ptrto_macro_rec(index);
  r->first_pin_ind = first;
  r->first_pin_ptr = nullptr;
}

// Makes one macro pin per live pin of the block, in neighbouring records. Unlike fu_save_pin it
// does not call append, so macro pins do not add to the pin counts of a net, and it reads no pin
// type.
void fu_save_pinm(uint8_t fi, int16_t obj_inst_id, tm_string_record_t sim_path, int32_t macro_index,
                  int32_t* first_pin_index, fu_pinm_record_t** first_pin_ptr) {
  *first_pin_index = 0;
  *first_pin_ptr = nullptr;
  std::string inst_path = fu_text(sim_path);
  STATUS_T st{};
  INTEGER16 id_max = 0;
  tm_object_inq_object_id_max(fi, &id_max, &st);
  int counter = 0;
  each_live_pin(fi, obj_inst_id, id_max, [&](INTEGER16 pin, INTEGER16 ppf) {
    ++counter;
    int32_t index = fu_sext.max_pinm_cur + 1;
    if (index > fu_max_index) {
      tm_debug(
          " FU_SAVE_PINM : error on max_pinm_cur  : macro_index : %d  : max_pinm_cur  : %d\n%s",
          macro_index, index, path_line(inst_path).c_str());
      fu_error_stop();
    }
    // Claimed from a counter separate from max_pin_cur, which keeps macro pins out of the instance
    // pins' numbering.
    fu_sext.max_pinm_cur = index;
    std::string path = pin_path(fi, inst_path, pin, ppf);
    int32_t sp = save_text(path);
    fu_pinm_record_t* r = fu_take_pinm_slot(index);
    if (counter == 1) {
      *first_pin_index = index;
      *first_pin_ptr = r;
    }
    r->self = index;
    // Holds the id of the pin property family here, while fu_save_pin stores the id of the pin
    // itself.
    r->object_id = ppf;
    tm_object_pinpropfam_rec_t* pf = nullptr;
    tm_pinpropfam_info_ptr(fi, ppf, &pf, &st);
    if (pf->net < 1 || pf->net > id_max) {
      tm_debug(" FU_SAVE_PINM  : obj_inst_id  :%d   : pinpropfam_id  :%d  :  invalid netid : %d\n",
               obj_inst_id, ppf, pf->net);
      fu_error_stop();
    }
    tm_object_net_rec_t* snet = nullptr;
    tm_net_info_ptr(fi, pf->net, &snet, &st);
    // A start without an end means a pin on a single bit, for example start 3 and end 0. Start and
    // end both 0 is an ordinary one-wire pin and passes.
    if (pf->pin_end == 0 && pf->pin_start != 0) {
      tm_debug("FU_SAVE_PINM : pinpropfam_id  :%d  :  invalid  bus(start,end) : %d  %d\n%s", ppf,
               pf->pin_start, pf->pin_end, path_line(path).c_str());
      // A one-bit pin of a block on one bit of a bus has no macro pin: RUN
      // refuses the design and the session goes on.
      if (!fu_walk_active) fu_error_stop();
      // With a stop reason already set, further pins leave without a word, so the error is counted
      // once and the first reason stays. The return leaves this pin alone and the remaining ones
      // are still visited.
      if (!fu_walk_stop.empty()) return;
      fu_count_error();
      fu_show("# !! Error : Pin of INStance on one bit of a bus : \"" + path + "\" ? ");
      fu_stop_walk(
          "# !! Error : RUN stopped : a block pin on one bit of a bus, design_fu left empty ");
      // The record stays half filled, which does no harm within RUN: it sees the stop reason,
      // zeroes the counters and writes no design from these records.
      return;
    }
    int32_t net_index = snet->net_index;
    fu_net_record_t* net = pin_net("FU_SAVE_PINM", "\n", ppf, net_index, path);
    r->net_ptr = net;
    r->net_ind = net_index;
    r->pin_start = pf->pin_start;
    r->pin_end = pf->pin_end;
    r->sim_path = sp;
    r->macro_ind = macro_index;
    // The macro is found through macro_ind; the pointer is left null.
    r->macro_ptr = nullptr;
    r->nb_of_property = static_cast<int8_t>(fu_sext.nbof_property_pin);
    INTEGER16 pin_id = pin, ppf_id = ppf;
    int32_t first = save_kept(
        fu_sext.property_pin, fu_sext.nbof_property_pin, Owner::macro_pin, path,
        [&](const std::string& n) { return pin_prop(fi, pin_id, ppf_id, n); },
        [&](char c) {
          tm_debug(
              " FU_SAVE_PINM : error on prop_type : pin_id   :%d  : macro_index : %d  : "
              "prop_type : %c\n%s",
              pin_id, macro_index, c, path_line(inst_path).c_str());
        });
    // The record is fetched by index once more to store where its properties begin, after
    // save_kept has run.
    fu_ptrto_pinm_rec(index)->first_prop = first;
  });
}
