// Field-by-field images of the flat design records (32-bit little-endian).
#include "fu_file_layout.h"

#include <cstring>

namespace {

// The put helpers write just the bytes they are given, so padding and pointer slots keep what was
// there before. That is why each encoder clears its whole image first.
void put8(uint8_t* p, size_t off, int8_t v) {
  p[off] = static_cast<uint8_t>(v);
}
// Shifting out the bytes gives the same file order on a host of either byte order. Going through
// uint16_t keeps negative values exact: -2 becomes 0xFFFE and is stored as FE FF.
void put16(uint8_t* p, size_t off, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  p[off] = static_cast<uint8_t>(u);
  p[off + 1] = static_cast<uint8_t>(u >> 8);
}
void put32(uint8_t* p, size_t off, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) p[off + k] = static_cast<uint8_t>(u >> (8 * k));
}
// The float's bit pattern is copied into an integer so that it gets the same byte order as put32:
// 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void putf(uint8_t* p, size_t off, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  put32(p, off, static_cast<int32_t>(u));
}
// A state takes a 12-byte slot: state at 0, time at 4, fixed at 8. Bytes 1 to 3 and 9 to 11 are
// not written here and rely on the encoder's clearing.
void putstate(uint8_t* p, size_t off, const fu_signal_state_rec& s) {
  put8(p, off, s.state);
  put32(p, off + 4, s.time);
  p[off + 8] = s.fixed ? 1 : 0;
}

int8_t get8(const uint8_t* p, size_t off) {
  return static_cast<int8_t>(p[off]);
}
// The two bytes are joined unsigned and only then made signed, which brings the sign back: FE FF
// gives 0xFFFE, then -2.
int16_t get16(const uint8_t* p, size_t off) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[off] | (p[off + 1] << 8)));
}
int32_t get32(const uint8_t* p, size_t off) {
  uint32_t u = 0;
  // The byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
  // shifted by 24 would run into the sign bit.
  for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(p[off + k]) << (8 * k);
  return static_cast<int32_t>(u);
}
float getf(const uint8_t* p, size_t off) {
  auto u = static_cast<uint32_t>(get32(p, off));
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
fu_signal_state_rec getstate(const uint8_t* p, size_t off) {
  fu_signal_state_rec s{};
  s.state = get8(p, off);
  s.time = get32(p, off + 4);
  // A nonzero byte of whatever value counts as fixed, and putstate writes it back as 1.
  s.fixed = p[off + 8] != 0;
  return s;
}
// Three consecutive words: from offset 36 they land at 36, 40 and 44.
void put3i(uint8_t* p, size_t off, const int32_t* v) {
  for (int k = 0; k < 3; ++k) put32(p, off + 4 * k, v[k]);
}
void get3i(const uint8_t* p, size_t off, int32_t* v) {
  for (int k = 0; k < 3; ++k) v[k] = get32(p, off + 4 * k);
}

// A toolkit string record: length, then the 204-byte buffer holding the text
// and zeros. A length outside the buffer is written as it is, text cut.
void put_tm_string(uint8_t* p, size_t off, const tm_string_record_t& s) {
  put32(p, off, s.len);
  // The clamp limits the copy alone: a length of -5 copies nothing, and one above
  // tm_string_max_len copies tm_string_max_len bytes. The rest of the buffer stays zero from the
  // encoder's clearing.
  int32_t n = s.len < 0 ? 0 : (s.len > tm_string_max_len ? tm_string_max_len : s.len);
  std::memcpy(p + off + 4, s.char_, static_cast<size_t>(n));
}
void get_tm_string(const uint8_t* p, size_t off, tm_string_record_t* s) {
  *s = tm_string_record_t{};
  s->len = get32(p, off);
  // The full buffer is copied whatever the length says, so the zeros after the text come back as
  // well.
  std::memcpy(s->char_, p + off + 4, tm_string_capacity);
}

}  // namespace

// The caller supplies fu_file_header_size bytes. The last field starts at 66 and is two bytes
// wide, which fills the 68 exactly; a new field needs a larger size and a matching line in the
// decoder.
void fu_encode_general_info(const fu_general_info_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_header_size);
  put16(out, 0, r.day);
  put16(out, 2, r.month);
  put16(out, 4, r.year);
  put16(out, 6, r.reserved);
  putf(out, 8, r.software_revision);
  put32(out, 12, r.nbof_prop_instance);
  put32(out, 16, r.nbof_prop_pin);
  put32(out, 20, r.nbof_prop_net);
  put32(out, 24, r.nbof_char);
  put32(out, 28, r.nbof_string);
  put32(out, 32, r.nbof_prop);
  put32(out, 36, r.nbof_instance);
  put32(out, 40, r.nbof_pin);
  put32(out, 44, r.nbof_net);
  put32(out, 48, r.nbof_net_child);
  put32(out, 52, r.nbof_pinm);
  put32(out, 56, r.nbof_macro);
  putf(out, 60, r.time_step);
  put16(out, 64, r.num_errors);
  put16(out, 66, r.num_warnings);
}

// The offsets must mirror fu_encode_general_info one for one, since nothing in the image names or
// tags a field.
void fu_decode_general_info(const uint8_t* in, fu_general_info_record_t* r) {
  r->day = get16(in, 0);
  r->month = get16(in, 2);
  r->year = get16(in, 4);
  r->reserved = get16(in, 6);
  r->software_revision = getf(in, 8);
  r->nbof_prop_instance = get32(in, 12);
  r->nbof_prop_pin = get32(in, 16);
  r->nbof_prop_net = get32(in, 20);
  r->nbof_char = get32(in, 24);
  r->nbof_string = get32(in, 28);
  r->nbof_prop = get32(in, 32);
  r->nbof_instance = get32(in, 36);
  r->nbof_pin = get32(in, 40);
  r->nbof_net = get32(in, 44);
  r->nbof_net_child = get32(in, 48);
  r->nbof_pinm = get32(in, 52);
  r->nbof_macro = get32(in, 56);
  r->time_step = getf(in, 60);
  r->num_errors = get16(in, 64);
  r->num_warnings = get16(in, 66);
}

void fu_encode_prop_type(const fu_prop_type_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_prop_type_size);
  put_tm_string(out, 0, r.name);
  // The second string starts at 208 because the first takes 4 bytes of length and 204 of buffer;
  // two of them make the 416-byte entry.
  put_tm_string(out, 208, r.prop_type);
}

void fu_decode_prop_type(const uint8_t* in, fu_prop_type_record_t* r) {
  get_tm_string(in, 0, &r->name);
  get_tm_string(in, 208, &r->prop_type);
}

void fu_encode_string(const fu_string_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_string_size);
  // Bytes 4 to 7 are the slot of charp and stay zero, so the length comes at 8 rather than 4.
  put32(out, 0, r.index);
  put8(out, 8, r.len);
}

void fu_decode_string(const uint8_t* in, fu_string_record_t* r) {
  r->index = get32(in, 0);
  // No address is kept in the file, so the pointer is null after decoding until something else
  // sets it.
  r->charp = nullptr;
  r->len = get8(in, 8);
}

// The type sits in the first two bytes and the value area starts at 4, after two bytes of padding.
// How much of the three-word area is filled depends on the type.
void fu_encode_prop(const fu_prop_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_prop_size);
  put16(out, 0, r.prop_type);
  switch (r.prop_type) {
    case fu_prop_string:
      // A string uses the first word only; the words at 8 and 12 stay zero.
      put32(out, 4, r.valuec);
      break;
    case fu_prop_real:
      for (int k = 0; k < 3; ++k) putf(out, 4 + 4 * k, r.valuer[k]);
      break;
    default:  // integers and times; any other type keeps its three words
      put3i(out, 4, r.valuei);
      break;
  }
}

void fu_decode_prop(const uint8_t* in, fu_prop_record_t* r) {
  r->prop_type = get16(in, 0);
  if (r->prop_type == fu_prop_real) {
    for (int k = 0; k < 3; ++k) r->valuer[k] = getf(in, 4 + 4 * k);
  } else {
    // A string property takes this branch too: its word at offset 4 arrives in valuei[0], followed
    // by the two zero words the encoder left.
    get3i(in, 4, r->valuei);
  }
}

void fu_encode_inst(const fu_inst_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_inst_size);
  put32(out, 0, r.self);
  put16(out, 4, r.object_id);
  put16(out, 6, r.status);
  put8(out, 8, r.timing_index);
  put32(out, 12, r.user_data_area);
  put32(out, 16, r.sim_path);
  put32(out, 20, r.file_path);
  put16(out, 24, r.nb_of_pin);
  // The four bytes after this index, 32 to 35, stay zero, which is why the property count is at
  // 36.
  put32(out, 28, r.first_pin_ind);
  put8(out, 36, r.nb_of_property);
  put32(out, 40, r.first_prop);
}

// The record is reset first, so that a field the image does not carry cannot keep a value from an
// earlier use of the same record.
void fu_decode_inst(const uint8_t* in, fu_inst_record_t* r) {
  *r = fu_inst_record_t{};
  r->self = get32(in, 0);
  r->object_id = get16(in, 4);
  r->status = get16(in, 6);
  r->timing_index = get8(in, 8);
  r->user_data_area = get32(in, 12);
  r->sim_path = get32(in, 16);
  r->file_path = get32(in, 20);
  r->nb_of_pin = get16(in, 24);
  r->first_pin_ind = get32(in, 28);
  r->nb_of_property = get8(in, 36);
  r->first_prop = get32(in, 40);
}

// Same order as the instance image but without user_data_area, so from sim_path on each field sits
// 4 bytes earlier: sim_path at 12 instead of 16, first_prop at 36 instead of 40.
void fu_encode_macro(const fu_macro_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_macro_size);
  put32(out, 0, r.self);
  put16(out, 4, r.object_id);
  put16(out, 6, r.status);
  put8(out, 8, r.timing_index);
  put32(out, 12, r.sim_path);
  put32(out, 16, r.file_path);
  put16(out, 20, r.nb_of_pin);
  put32(out, 24, r.first_pin_ind);
  put8(out, 32, r.nb_of_property);
  put32(out, 36, r.first_prop);
}

void fu_decode_macro(const uint8_t* in, fu_macro_record_t* r) {
  *r = fu_macro_record_t{};
  r->self = get32(in, 0);
  r->object_id = get16(in, 4);
  r->status = get16(in, 6);
  r->timing_index = get8(in, 8);
  r->sim_path = get32(in, 12);
  r->file_path = get32(in, 16);
  r->nb_of_pin = get16(in, 20);
  r->first_pin_ind = get32(in, 24);
  r->nb_of_property = get8(in, 32);
  r->first_prop = get32(in, 36);
}

void fu_encode_pin(const fu_pin_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_pin_size);
  put32(out, 0, r.self);
  put16(out, 4, r.object_id);
  put16(out, 6, r.status);
  put16(out, 8, r.io_type);
  put32(out, 12, r.pin_hdler);
  put16(out, 16, r.pin_hdl_priority);
  // A bus pin's state lives in memory only: its pointer is written as 0.
  if (r.pin_end == 0) putstate(out, 20, r.pin_state.sig);
  put3i(out, 36, r.rise);
  put3i(out, 48, r.fall);
  for (int k = 0; k < 4; ++k) put16(out, 60 + 2 * k, r.drive_array[k]);
  put32(out, 68, r.sim_path);
  put32(out, 72, r.instance_ind);
  // Gaps of zeros surround the pin's links: 76 to 83 before net_ind, then 88 to 91, 96 to 99 and
  // 104 to 107. The offsets therefore do not follow from the field widths alone.
  put32(out, 84, r.net_ind);
  put32(out, 92, r.next_pin_in_ind);
  put32(out, 100, r.next_pin_out_ind);
  put16(out, 108, r.pin_start);
  put16(out, 110, r.pin_end);
  put16(out, 112, r.pin_net_start);
  put8(out, 114, r.nb_of_property);
  put32(out, 116, r.first_prop);
}

void fu_decode_pin(const uint8_t* in, fu_pin_record_t* r) {
  *r = fu_pin_record_t{};
  r->self = get32(in, 0);
  r->object_id = get16(in, 4);
  r->status = get16(in, 6);
  r->io_type = get16(in, 8);
  r->pin_hdler = get32(in, 12);
  r->pin_hdl_priority = get16(in, 16);
  // Read ahead of its place in the image because it decides the next step: only a pin with pin_end
  // 0 has a stored state. For other values pin_state keeps what the reset gave it.
  r->pin_end = get16(in, 110);
  if (r->pin_end == 0) r->pin_state.sig = getstate(in, 20);
  get3i(in, 36, r->rise);
  get3i(in, 48, r->fall);
  for (int k = 0; k < 4; ++k) r->drive_array[k] = get16(in, 60 + 2 * k);
  r->sim_path = get32(in, 68);
  r->instance_ind = get32(in, 72);
  r->net_ind = get32(in, 84);
  r->next_pin_in_ind = get32(in, 92);
  r->next_pin_out_ind = get32(in, 100);
  r->pin_start = get16(in, 108);
  r->pin_net_start = get16(in, 112);
  r->nb_of_property = get8(in, 114);
  r->first_prop = get32(in, 116);
}

// Unlike a pin, this record stores no signal state, so pin_end is written as plain data and
// selects nothing. Bytes 16 to 19 and 24 to 27 stay zero.
void fu_encode_pinm(const fu_pinm_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_pinm_size);
  put32(out, 0, r.self);
  put16(out, 4, r.object_id);
  put16(out, 6, r.status);
  put32(out, 8, r.sim_path);
  put32(out, 12, r.macro_ind);
  put32(out, 20, r.net_ind);
  put16(out, 28, r.pin_start);
  put16(out, 30, r.pin_end);
  put16(out, 32, r.pin_net_start);
  put8(out, 34, r.nb_of_property);
  put32(out, 36, r.first_prop);
}

void fu_decode_pinm(const uint8_t* in, fu_pinm_record_t* r) {
  *r = fu_pinm_record_t{};
  r->self = get32(in, 0);
  r->object_id = get16(in, 4);
  r->status = get16(in, 6);
  r->sim_path = get32(in, 8);
  r->macro_ind = get32(in, 12);
  r->net_ind = get32(in, 20);
  r->pin_start = get16(in, 28);
  r->pin_end = get16(in, 30);
  r->pin_net_start = get16(in, 32);
  r->nb_of_property = get8(in, 34);
  r->first_prop = get32(in, 36);
}

void fu_encode_net(const fu_net_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_net_size);
  put32(out, 0, r.self);
  put16(out, 4, r.object_id);
  put16(out, 6, r.net_type);
  put16(out, 8, r.status);
  put16(out, 10, r.net_kind);
  put32(out, 12, r.name);
  put32(out, 16, r.sim_path);
  put32(out, 20, r.nb_of_child);
  put32(out, 24, r.first_child);
  put8(out, 32, r.nb_of_property);
  put32(out, 36, r.first_prop);
  put16(out, 40, r.nb_pin_in);
  put32(out, 44, r.first_pin_in_ind);
  put16(out, 52, r.nb_pin_out);
  put32(out, 56, r.first_pin_out_ind);
  // Offsets up to 59 are common to both kinds; from 64 on the same bytes hold either the bus part
  // or the net part. The choice rests on net_type alone, which must agree with the part the caller
  // filled in.
  if (r.net_type == fu_net_bus) {
    put16(out, 64, r.bus.net_bus_start);
    put16(out, 66, r.bus.net_bus_end);
    // A bus net ends its data here at byte 71, yet still takes the full 160 bytes, the rest being
    // zero.
    put32(out, 68, r.bus.netind_start);
  } else {
    const fu_net_part_rec_t& n = r.net;
    put8(out, 64, n.state_init);
    putstate(out, 68, n.cur_state);
    putstate(out, 80, n.old_state);
    put3i(out, 92, n.rise);
    put3i(out, 104, n.fall);
    // The two states and the two delay triples run from 68 to 115 without a break between slots;
    // 116 to 123 then stay zero before the bus index.
    put32(out, 124, n.bus);
    put16(out, 132, n.posinbus);
    put32(out, 136, n.first_sub_net);
    put32(out, 144, n.father_net);
    put32(out, 152, n.next_sub_net);
  }
}

void fu_decode_net(const uint8_t* in, fu_net_record_t* r) {
  *r = fu_net_record_t{};
  r->self = get32(in, 0);
  r->object_id = get16(in, 4);
  r->net_type = get16(in, 6);
  r->status = get16(in, 8);
  r->net_kind = get16(in, 10);
  r->name = get32(in, 12);
  r->sim_path = get32(in, 16);
  r->nb_of_child = get32(in, 20);
  r->first_child = get32(in, 24);
  r->nb_of_property = get8(in, 32);
  r->first_prop = get32(in, 36);
  r->nb_pin_in = get16(in, 40);
  r->first_pin_in_ind = get32(in, 44);
  r->nb_pin_out = get16(in, 52);
  r->first_pin_out_ind = get32(in, 56);
  // Works only because net_type has been decoded above; testing it earlier would see the reset
  // value and pick the wrong part.
  if (r->net_type == fu_net_bus) {
    // Assigning the whole part first makes it the one in use in the union and clears it before its
    // fields are set.
    r->bus = fu_bus_part_rec_t{};
    r->bus.net_bus_start = get16(in, 64);
    r->bus.net_bus_end = get16(in, 66);
    r->bus.netind_start = get32(in, 68);
  } else {
    fu_net_part_rec_t& n = r->net;
    n.state_init = get8(in, 64);
    n.cur_state = getstate(in, 68);
    n.old_state = getstate(in, 80);
    get3i(in, 92, n.rise);
    get3i(in, 104, n.fall);
    n.bus = get32(in, 124);
    n.posinbus = get16(in, 132);
    n.first_sub_net = get32(in, 136);
    n.father_net = get32(in, 144);
    n.next_sub_net = get32(in, 152);
  }
}

// Here sim_path comes before object_id, unlike in the other records. The last field ends at byte
// 23, and the remaining four bytes of the 28 stay zero.
void fu_encode_net_child(const fu_net_child_record_t& r, uint8_t* out) {
  std::memset(out, 0, fu_file_net_child_size);
  put32(out, 0, r.self);
  put32(out, 4, r.sim_path);
  put16(out, 8, r.object_id);
  put32(out, 12, r.name);
  put16(out, 16, r.net_kind);
  put32(out, 20, r.next_child);
}

void fu_decode_net_child(const uint8_t* in, fu_net_child_record_t* r) {
  *r = fu_net_child_record_t{};
  r->self = get32(in, 0);
  r->sim_path = get32(in, 4);
  r->object_id = get16(in, 8);
  r->name = get32(in, 12);
  r->net_kind = get16(in, 16);
  r->next_child = get32(in, 20);
}
