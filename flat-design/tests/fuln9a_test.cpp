// The flat design module: records and blocks, record access and its fatal
// stop, the savers, the flags, the file written field by field and read back
// by the product's reader and by an independent reader of the byte table.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "flat_mutations.h"
#include "fu_internal.h"
#include "fuln9a.h"
#include "testsupport.h"

namespace {

// The record is zeroed first, so a NUL follows the copied text. Callers keep the text short enough
// for char_.
tm_string_record_t S(const std::string& s) {
  tm_string_record_t r{};
  r.len = static_cast<INTEGER32>(s.size());
  std::memcpy(r.char_, s.data(), s.size());
  return r;
}

// Takes the length from the record and not from a NUL, since the texts of the pool lie one behind
// the other.
std::string text_of(int32_t string_index) {
  const fu_string_record_t* s = fu_ptrto_string_rec(string_index);
  return std::string(s->charp, static_cast<size_t>(s->len));
}

// Returns the number of the string record. It stays 0 when the saver gives back no record, which
// the test of the full pools relies on.
int32_t save(const std::string& s) {
  int32_t idx = 0;
  fu_string_record_t* rec = nullptr;
  fu_save_string(S(s), &idx, &rec);
  return idx;
}

// Opened as binary, so that byte offsets in the text are offsets in the file.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The position in the table matters: a record's first property belongs to entry 0, its second to
// entry 1. The order of these calls therefore has to match the order in which the properties are
// saved.
void add_type(fu_arrayof_prop_type_t& table, int32_t& count, const char* name, const char* type) {
  table[count].name = S(name);
  table[count].prop_type = S(type);
  ++count;
}

// A fresh flat design module state for each test.
class FlatTest : public ::testing::Test {
 protected:
  // The module keeps its state in globals, so a test would otherwise see the records of the one
  // before. The property type counts are zeroed explicitly, so that add_type starts again at entry
  // 0.
  void SetUp() override {
    fu_release_design();
    fu_sext.nbof_property_instance = fu_sext.nbof_property_pin = fu_sext.nbof_property_net = 0;
    fu_sext.time_step = 0.1f;
    fu_sext.designfile = -1;
    fu_sext.tm_graphics_used = false;
    // Two logs are kept apart: the fatal stop of record access writes to fu_debf, the savers'
    // refusals go to the tm log.
    log_path = dir.path() + "/debug_flat";
    fu_debf = fopen(log_path.c_str(), "w");
    tm_vext.debugfile = fopen((dir.path() + "/debug_tm").c_str(), "w");
  }
  void TearDown() override {
    // The pointer can be null here, because fui_close_dfi closes the log itself and clears it.
    if (fu_debf != nullptr) fclose(fu_debf);
    fu_debf = nullptr;
    if (tm_vext.debugfile != nullptr) fclose(tm_vext.debugfile);
    tm_vext.debugfile = nullptr;
    fu_release_design();
  }
  std::string log() {
    // The file is read through a second stream, so lines still in this stream's buffer have to be
    // flushed first.
    fflush(fu_debf);
    return slurp(log_path);
  }
  std::string tm_log() {
    fflush(tm_vext.debugfile);
    return slurp(dir.path() + "/debug_tm");
  }

  testsupport::TempDir dir;
  std::string log_path;
};

// ---- A sample design, made the way the walk makes one ----

struct Sample {
  int32_t inst[2];
  int32_t macro;
};

// Raises the count, takes the slot of that number and gives the net two properties, a string and
// three reals, in the order of the net property types of build_sample.
int32_t new_net(int16_t type, const std::string& name, const std::string& path) {
  int32_t n = ++fu_sext.max_net_cur;
  fu_net_record_t* r = fu_take_net_slot(n);
  r->self = n;
  r->object_id = static_cast<int16_t>(100 + n);
  r->net_type = type;
  r->net_kind = fu_kind_local;
  // Index 0 stands for no name, as string records are numbered from 1.
  r->name = name.empty() ? 0 : save(name);
  r->sim_path = save(path);
  int32_t idx = 0;
  fu_prop_record_t* p = nullptr;
  fu_save_prop_str(S(name), &idx, &p);
  // Has to be stored before the next save, which overwrites idx. The second property lands
  // directly behind the first, so the first index and a count of 2 describe both.
  r->first_prop = idx;
  fu_save_prop_real(1.5f, 2.5f, 3.5f, &idx, &p);
  r->nb_of_property = 2;
  return n;
}

// Adds the pin at the end of the net's input chain. Positions count from 1, so position nb_pin_in
// is the present last pin, and the count may go up only after that pin has been looked up and
// linked.
void append_in(int32_t net, int32_t pin) {
  fu_net_record_t* n = fu_ptrto_net_rec(net);
  if (n->nb_pin_in == 0) {
    n->first_pin_in_ind = pin;
  } else {
    fu_net_ptrto_pin_in_rec(net, n->nb_pin_in)->next_pin_in_ind = pin;
  }
  ++n->nb_pin_in;
}

// Same method on the separate output links. As the two chains use different fields, one pin can
// stand in both.
void append_out(int32_t net, int32_t pin) {
  fu_net_record_t* n = fu_ptrto_net_rec(net);
  if (n->nb_pin_out == 0) {
    n->first_pin_out_ind = pin;
  } else {
    fu_net_ptrto_pin_out_rec(net, n->nb_pin_out)->next_pin_out_ind = pin;
  }
  ++n->nb_pin_out;
}

// Makes a pin and hangs it on its net, which has to exist already. Calls for the same instance
// must follow one another, because an instance knows its pins by first index and count.
int32_t new_pin(int32_t inst, int32_t net, int16_t io, const std::string& name) {
  int32_t p = ++fu_sext.max_pin_cur;
  fu_pin_record_t* r = fu_take_pin_slot(p);
  r->self = p;
  r->object_id = static_cast<int16_t>(200 + p);
  r->io_type = io;
  r->pin_hdl_priority = 1;
  r->sim_path = save("/U" + std::to_string(inst) + "/" + name);
  r->instance_ind = inst;
  r->net_ind = net;
  int32_t idx = 0;
  fu_prop_record_t* pr = nullptr;
  fu_save_prop_str(S(name), &idx, &pr);
  r->first_prop = idx;
  bool refused = false;
  fu_save_prop_int(-3, 7, 32767, &idx, &pr, &refused);
  r->nb_of_property = 2;
  // IXO and IO pins join both chains. In the sample, pin 3 is IXO on net 1, so the input chain of
  // net 1 is 1 then 3 and its output chain is 3 alone.
  if (io == fu_io_in || io == fu_io_ixo || io == fu_io_io) append_in(net, p);
  if (io == fu_io_out || io == fu_io_ixo || io == fu_io_io) append_out(net, p);
  return p;
}

// Builds one small design that the tests address by fixed numbers: net 1 plain, net 2 a bus with
// nets 3 and 4 as bits, net 5 a sub-net of net 1, two instances with two pins each, and one macro
// with two pins. Changing the order of creation changes the numbers the tests expect.
Sample build_sample() {
  add_type(fu_sext.property_instance, fu_sext.nbof_property_instance, "INST", "S");
  add_type(fu_sext.property_instance, fu_sext.nbof_property_instance, "DELAY", "time");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "PIN", "S");
  add_type(fu_sext.property_pin, fu_sext.nbof_property_pin, "LOAD", "I");
  add_type(fu_sext.property_net, fu_sext.nbof_property_net, "NET", "string");
  add_type(fu_sext.property_net, fu_sext.nbof_property_net, "CAP", "R");

  int32_t a = new_net(fu_net_plain, "/A", "/N_5");
  int32_t bus = new_net(fu_net_bus, "/D", "/N_6");
  int32_t bit0 = new_net(fu_net_plain, "/D[0]", "/N_6");
  int32_t bit1 = new_net(fu_net_plain, "/D[1]", "/N_6");
  int32_t sub = new_net(fu_net_sub, "/X1/A", "/X1/N_3");
  // The bus stores its range and its first bit, so the bits have to be consecutive nets: bit 0 is
  // net 3 and bit 1 is net 4. Each bit points back to the bus, and bit 1 also carries its
  // position.
  fu_net_record_t* b = fu_ptrto_net_rec(bus);
  b->bus.net_bus_start = 0;
  b->bus.net_bus_end = 1;
  b->bus.netind_start = bit0;
  fu_ptrto_net_rec(bit0)->net.bus = bus;
  fu_ptrto_net_rec(bit1)->net.bus = bus;
  fu_ptrto_net_rec(bit1)->net.posinbus = 1;
  fu_net_record_t* na = fu_ptrto_net_rec(a);
  na->net.state_init = 17;
  na->net.cur_state = fu_signal_state_rec{17, 0, true};
  na->net.old_state = fu_signal_state_rec{17, 0, true};
  // The link is made in both directions: net 1 leads to its first sub-net 5, and net 5 names net 1
  // as its father.
  na->net.first_sub_net = sub;
  fu_ptrto_net_rec(sub)->net.father_net = a;
  fu_ptrto_net_rec(sub)->net_kind = fu_kind_sub_in;
  // The children reuse the string indices of names already saved. The first call becomes the head
  // of the list, which the file and the chain positions both show.
  fu_save_net_child(a, S("/"), 5, na->name, fu_kind_local);
  fu_save_net_child(a, S("/X1"), 3, fu_ptrto_net_rec(sub)->name, fu_kind_sub_in);

  Sample s{};
  for (int k = 0; k < 2; ++k) {
    int32_t i = ++fu_sext.max_inst_cur;
    s.inst[k] = i;
    fu_inst_record_t* r = fu_take_inst_slot(i);
    r->self = i;
    r->object_id = static_cast<int16_t>(10 + i);
    // Gives 0 and 7, so the second instance shows that a timing index other than the default is
    // carried through.
    r->timing_index = static_cast<int8_t>(7 * k);
    r->sim_path = save("/U" + std::to_string(i));
    r->file_path = save("/lib/nand2/symbol.tm_3");
    int32_t idx = 0;
    fu_prop_record_t* p = nullptr;
    fu_save_prop_str(S("U" + std::to_string(i)), &idx, &p);
    r->first_prop = idx;
    fu_save_prop_time(10, 25, 40, &idx, &p);
    r->nb_of_property = 2;
    // Instance 1 gets pin 1 (IN, net 1) and pin 2 (OUT, the bus); instance 2 gets pin 3 (IXO, net
    // 1) and pin 4 (IO, the sub-net). The first call's result is the start of the range, the
    // second pin follows it.
    r->first_pin_ind = new_pin(i, a, k == 0 ? fu_io_in : fu_io_ixo, "A");
    new_pin(i, k == 0 ? bus : sub, k == 0 ? fu_io_out : fu_io_io, "Y");
    r->nb_of_pin = 2;
  }
  int32_t m = ++fu_sext.max_macro_cur;
  s.macro = m;
  fu_macro_record_t* mr = fu_take_macro_slot(m);
  mr->self = m;
  mr->object_id = 40;
  mr->sim_path = save("/X1");
  mr->file_path = save("/lib/blk/symbol.tm_1");
  int32_t idx = 0;
  fu_prop_record_t* p = nullptr;
  fu_save_prop_str(S("X1"), &idx, &p);
  mr->first_prop = idx;
  // Macros take their properties from the instance types, so this value is a time like DELAY.
  fu_save_prop_time(0, 0, 0, &idx, &p);
  mr->nb_of_property = 2;
  for (int k = 0; k < 2; ++k) {
    int32_t pm = ++fu_sext.max_pinm_cur;
    fu_pinm_record_t* r = fu_take_pinm_slot(pm);
    r->self = pm;
    r->object_id = static_cast<int16_t>(50 + k);
    r->sim_path = save("/X1/P" + std::to_string(k));
    r->macro_ind = m;
    r->net_ind = k == 0 ? a : bus;
    // The second macro pin ends at bit 1 and sits on the bus, so it covers both bits; the first
    // ends at 0 on the plain net.
    r->pin_end = static_cast<int16_t>(k);
    fu_save_prop_str(S("P"), &idx, &p);
    r->first_prop = idx;
    bool refused = false;
    fu_save_prop_int(0, 0, 0, &idx, &p, &refused);
    r->nb_of_property = 2;
    // The macro's pins also form a range, so the first index alone is kept and the count is set
    // after the loop.
    if (k == 0) mr->first_pin_ind = pm;
  }
  mr->nb_of_pin = 2;

  fu_general_info_record_t& h = fu_sext.general_info;
  h = fu_general_info_record_t{};
  h.day = 16;
  h.month = 12;
  h.year = 2026;
  h.software_revision = 1.0f;
  h.num_errors = 2;
  h.num_warnings = 3;
  // Comes last, because it takes over the table counts as they stand and the writer's header has
  // to match the records made above.
  fu_general_info_counts(&h);
  return s;
}

// ---- An independent reader of the file's byte table ----

struct Bytes {
  // Holds a reference, so the file's text has to outlive this reader.
  const std::string& b;
  // Puts the value together from the highest byte down, which makes the lowest byte first in the
  // file whatever the host's order: 2C 00 00 00 gives 44. The cast to uint8_t keeps a byte such as
  // 80 from spreading its sign, and at() throws beyond the end.
  int32_t i32(size_t off) const {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b.at(off + k));
    return static_cast<int32_t>(v);
  }
  int16_t i16(size_t off) const {
    return static_cast<int16_t>(static_cast<uint8_t>(b.at(off)) |
                                (static_cast<uint8_t>(b.at(off + 1)) << 8));
  }
  int8_t i8(size_t off) const { return static_cast<int8_t>(b.at(off)); }
  // The four bytes are the bit pattern of the float, so they are copied and not converted as a
  // number.
  float f32(size_t off) const {
    int32_t v = i32(off);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
};

struct Layout {
  // Byte offsets at which the sections start, in file order; end is the size the whole file should
  // have.
  size_t types, pool, strings, props, insts, pins, nets, children, macros, pinms, end;
};

// Each section starts where the one before it ends, its size being a header count times a fixed
// record size. The sample has 2 + 2 + 2 property types, so its character pool starts at 68 + 6 *
// 416 = 2564.
Layout layout_of(const Bytes& f) {
  Layout l{};
  l.types = 68;
  l.pool = l.types + 416 * static_cast<size_t>(f.i32(12) + f.i32(16) + f.i32(20));
  l.strings = l.pool + static_cast<size_t>(f.i32(24));
  l.props = l.strings + 12 * static_cast<size_t>(f.i32(28));
  l.insts = l.props + 16 * static_cast<size_t>(f.i32(32));
  l.pins = l.insts + 44 * static_cast<size_t>(f.i32(36));
  l.nets = l.pins + 120 * static_cast<size_t>(f.i32(40));
  l.children = l.nets + 160 * static_cast<size_t>(f.i32(44));
  l.macros = l.children + 28 * static_cast<size_t>(f.i32(48));
  // The header counts macro pins at 52 before macros at 56, while the records stand the other way
  // round.
  l.pinms = l.macros + 40 * static_cast<size_t>(f.i32(56));  // macros come first
  l.end = l.pinms + 40 * static_cast<size_t>(f.i32(52));
  return l;
}

// String numbers and pool positions both start at 1, hence the two subtractions. A string record
// gives its position at offset 0 and its length as a single byte at offset 8.
std::string text_at(const Bytes& f, const Layout& l, int32_t string_index) {
  size_t rec = l.strings + 12 * static_cast<size_t>(string_index - 1);
  int32_t pos = f.i32(rec);
  int8_t len = f.i8(rec + 8);
  return f.b.substr(l.pool + static_cast<size_t>(pos - 1), static_cast<size_t>(len));
}

// Writes the sample and checks it with offsets spelled out here, without the module's reader, so
// an error shared by writer and reader would still show.
TEST_F(FlatTest, FileMatchesTheByteTableReadIndependently) {
  Sample s = build_sample();
  std::string path = dir.path() + "/design_fu";
  ASSERT_TRUE(fu_write_design_file(path.c_str()));
  std::string bytes = slurp(path);
  Bytes f{bytes};
  Layout l = layout_of(f);
  // Equal sizes show that no section is longer or shorter than the header counts say.
  EXPECT_EQ(bytes.size(), l.end);

  // Header.
  EXPECT_EQ(f.i16(0), 16);
  EXPECT_EQ(f.i16(2), 12);
  EXPECT_EQ(f.i16(4), 2026);
  EXPECT_EQ(f.i16(6), 0);
  EXPECT_FLOAT_EQ(f.f32(8), 1.0f);
  EXPECT_EQ(f.i32(12), 2);
  EXPECT_EQ(f.i32(36), 2);  // instances
  EXPECT_EQ(f.i32(40), 4);  // pins
  EXPECT_EQ(f.i32(44), 5);  // nets
  EXPECT_EQ(f.i32(48), 2);  // net children
  EXPECT_EQ(f.i32(52), 2);  // macro pins
  EXPECT_EQ(f.i32(56), 1);  // macros
  EXPECT_FLOAT_EQ(f.f32(60), 0.1f);
  EXPECT_EQ(f.i16(64), 2);
  EXPECT_EQ(f.i16(66), 3);

  // Property type entries: length, text, NUL, and zeros after it.
  EXPECT_EQ(f.i32(l.types), 4);
  // The explicit length of 5 makes the closing NUL part of the comparison.
  EXPECT_EQ(bytes.substr(l.types + 4, 5), std::string("INST\0", 5));
  // An entry is two texts of 208 bytes, each a 4-byte length and 204 characters: the name at 0,
  // the type at 208. The type's characters therefore start at 212.
  EXPECT_EQ(f.i32(l.types + 208), 1);
  EXPECT_EQ(bytes.substr(l.types + 416 + 4, 5), "DELAY");
  EXPECT_EQ(bytes.substr(l.types + 416 + 212, 4), "time");
  // The tables follow one another as instance, pin and net types, so entry 5 counted from 0 is the
  // second net type.
  EXPECT_EQ(bytes.substr(l.types + 5 * 416 + 4, 3), "CAP");
  // From the byte after the NUL of INST to the end of its 204 characters, so nothing left in
  // memory reaches the file.
  for (size_t k = 5; k < 204; ++k) EXPECT_EQ(bytes[l.types + 4 + k], '\0');

  // Instances: fields at their offsets, padding and stored pointers 0.
  for (int k = 0; k < 2; ++k) {
    size_t r = l.insts + 44 * static_cast<size_t>(k);
    const fu_inst_record_t* m = fu_ptrto_inst_rec(s.inst[k]);
    EXPECT_EQ(f.i32(r), s.inst[k]);
    EXPECT_EQ(f.i16(r + 4), m->object_id);
    EXPECT_EQ(f.i8(r + 8), 7 * k);
    EXPECT_EQ(bytes.substr(r + 9, 3), std::string(3, '\0'));
    EXPECT_EQ(text_at(f, l, f.i32(r + 16)), "/U" + std::to_string(s.inst[k]));
    EXPECT_EQ(text_at(f, l, f.i32(r + 20)), "/lib/nand2/symbol.tm_3");
    EXPECT_EQ(f.i16(r + 24), 2);
    EXPECT_EQ(f.i32(r + 28), m->first_pin_ind);
    EXPECT_EQ(f.i32(r + 32), 0);  // first_pin_ptr
    EXPECT_EQ(f.i8(r + 36), 2);
    // Property numbers start at 1, so record n lies at (n - 1) * 16. The second property of the
    // instance is then found 16 bytes further on.
    size_t p = l.props + 16 * static_cast<size_t>(f.i32(r + 40) - 1);
    EXPECT_EQ(f.i16(p), fu_prop_string);
    EXPECT_EQ(text_at(f, l, f.i32(p + 4)), "U" + std::to_string(s.inst[k]));
    EXPECT_EQ(f.i16(p + 16), fu_prop_time);
    EXPECT_EQ(f.i32(p + 20), 10);
    EXPECT_EQ(f.i32(p + 24), 25);
    EXPECT_EQ(f.i32(p + 28), 40);
  }

  // Pins: the chain of net 1 is pin 1 (IN) then pin 3 (IXO).
  for (int32_t k = 1; k <= 4; ++k) {
    size_t r = l.pins + 120 * static_cast<size_t>(k - 1);
    const fu_pin_record_t* m = fu_ptrto_pin_rec(k);
    EXPECT_EQ(f.i32(r), k);
    EXPECT_EQ(f.i16(r + 8), m->io_type);
    EXPECT_EQ(f.i16(r + 16), 1);
    EXPECT_EQ(f.i32(r + 72), m->instance_ind);
    EXPECT_EQ(f.i32(r + 76), 0);  // instance_ptr
    EXPECT_EQ(f.i32(r + 84), m->net_ind);
    EXPECT_EQ(f.i32(r + 88), 0);  // net_ptr
    EXPECT_EQ(f.i32(r + 92), m->next_pin_in_ind);
    EXPECT_EQ(f.i32(r + 100), m->next_pin_out_ind);
    EXPECT_EQ(f.i8(r + 114), 2);
    EXPECT_EQ(text_at(f, l, f.i32(r + 68)), text_of(m->sim_path));
    // Without the subtraction the offset is that of record first_prop + 1.
    size_t p = l.props + 16 * static_cast<size_t>(f.i32(r + 116));  // the second property
    EXPECT_EQ(f.i16(p), fu_prop_integer);
    EXPECT_EQ(f.i32(p + 4), -3);
    EXPECT_EQ(f.i32(p + 12), 32767);
  }
  // The input link of pin 1 leads to pin 3, the next input pin on net 1.
  EXPECT_EQ(f.i32(l.pins + 92), 3);

  // Nets: the union by type.
  size_t n1 = l.nets;
  EXPECT_EQ(f.i16(n1 + 6), fu_net_plain);
  EXPECT_EQ(text_at(f, l, f.i32(n1 + 12)), "/A");
  EXPECT_EQ(f.i32(n1 + 20), 2);
  EXPECT_EQ(f.i16(n1 + 40), 2);
  EXPECT_EQ(f.i32(n1 + 44), 1);
  EXPECT_EQ(f.i8(n1 + 64), 17);
  EXPECT_EQ(f.i8(n1 + 68), 17);
  EXPECT_EQ(f.i8(n1 + 76), 1);  // fixed
  EXPECT_EQ(f.i32(n1 + 136), 5);
  size_t n2 = l.nets + 160;
  EXPECT_EQ(f.i16(n2 + 6), fu_net_bus);
  EXPECT_EQ(f.i16(n2 + 64), 0);
  EXPECT_EQ(f.i16(n2 + 66), 1);
  EXPECT_EQ(f.i32(n2 + 68), 3);
  // A bus uses 8 bytes of the union, from 64 to 72. The other 88 up to the record's end at 160
  // have to be zero, stored pointer included.
  EXPECT_EQ(bytes.substr(n2 + 72, 88), std::string(88, '\0'));
  // Net 4 is bit 1: it names bus 2 and carries position 1.
  size_t n4 = l.nets + 3 * 160;
  EXPECT_EQ(f.i32(n4 + 124), 2);
  EXPECT_EQ(f.i16(n4 + 132), 1);
  size_t n5 = l.nets + 4 * 160;
  EXPECT_EQ(f.i16(n5 + 6), fu_net_sub);
  // Net 5 leads back to its father, net 1.
  EXPECT_EQ(f.i32(n5 + 144), 1);
  size_t np = l.props + 16 * static_cast<size_t>(f.i32(n1 + 36) - 1);
  EXPECT_EQ(f.i16(np), fu_prop_string);
  EXPECT_EQ(text_at(f, l, f.i32(np + 4)), "/A");
  EXPECT_EQ(f.i16(np + 16), fu_prop_real);
  EXPECT_FLOAT_EQ(f.f32(np + 20), 1.5f);
  EXPECT_FLOAT_EQ(f.f32(np + 28), 3.5f);

  // Net children in the order saved.
  EXPECT_EQ(f.i32(l.children), 1);
  EXPECT_EQ(text_at(f, l, f.i32(l.children + 4)), "/");
  EXPECT_EQ(f.i16(l.children + 8), 5);
  // Record 1 links to record 2, and the 0 in the second record, 28 bytes on, ends the list.
  EXPECT_EQ(f.i32(l.children + 20), 2);
  EXPECT_EQ(f.i32(l.children + 28 + 20), 0);
  EXPECT_EQ(f.i16(l.children + 28 + 16), fu_kind_sub_in);

  // The macro, then its pins.
  EXPECT_EQ(f.i32(l.macros), 1);
  EXPECT_EQ(f.i16(l.macros + 4), 40);
  EXPECT_EQ(text_at(f, l, f.i32(l.macros + 12)), "/X1");
  EXPECT_EQ(f.i16(l.macros + 20), 2);
  EXPECT_EQ(f.i32(l.macros + 24), 1);
  EXPECT_EQ(f.i8(l.macros + 32), 2);
  // The second macro pin, 40 bytes after the first: it belongs to macro 1, sits on net 2 and ends
  // at bit 1.
  EXPECT_EQ(f.i32(l.pinms + 40), 2);
  EXPECT_EQ(f.i32(l.pinms + 40 + 12), 1);
  EXPECT_EQ(f.i32(l.pinms + 40 + 20), 2);
  EXPECT_EQ(f.i16(l.pinms + 40 + 30), 1);
  EXPECT_EQ(text_at(f, l, f.i32(l.pinms + 40 + 8)), "/X1/P1");
}

// Loads `path` with the product's reader from the test's directory.
void load(const std::string& dir, const std::string& name, STATUS_T* st) {
  // Copies, because the reader's string record takes a pointer to writable characters. They last
  // until the call returns.
  std::string d = dir, n = name;
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(d.size()), d.data()},
               fui_string_record_t{static_cast<int32_t>(n.size()), n.data()}, st);
}

class ReaderTest : public FlatTest {
 protected:
  void SetUp() override {
    // The base has to come first, as it resets the module state, including the descriptor that is
    // closed in TearDown.
    FlatTest::SetUp();
    // With a null buffer getcwd allocates the text, which TearDown has to free.
    old_cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override {
    // Leaves the test's directory before anything else is taken down, so the next test starts from
    // the directory this one found.
    if (chdir(old_cwd) != 0) ADD_FAILURE();
    free(old_cwd);
    // A load can leave the design file open. It is closed before the base releases the design.
    if (fu_sext.designfile >= 0) close(fu_sext.designfile);
    fu_sext.designfile = -1;
    FlatTest::TearDown();
  }
  // Writes the sample, forgets it and loads it back.
  void round_trip() {
    build_sample();
    ASSERT_TRUE(fu_write_design_file((dir.path() + "/design_fu").c_str()));
    // The records and the property type counts are cleared before the load, so what the tests read
    // afterwards comes from the file.
    fu_release_design();
    fu_sext.nbof_property_instance = fu_sext.nbof_property_pin = fu_sext.nbof_property_net = 0;
    STATUS_T st{};
    load(dir.path(), "design_fu", &st);
    ASSERT_EQ(st.all, 0);
    ASSERT_TRUE(fu_sext.open_file_ok);
  }
  std::string reader_log() {
    // After a load fu_debf is the reader's own log, so this stream has to be flushed before
    // debug_fudfi is read.
    fflush(fu_debf);
    return slurp(dir.path() + "/debug_fudfi");
  }
  char* old_cwd = nullptr;
};

// Uses the stored length, so the characters need no NUL.
std::string str(const fui_string_record_t& s) {
  return std::string(s.charp, static_cast<size_t>(s.len));
}

// Follows the sample through the file and back: first the header values, then instances and pins
// by iterator, properties by name, nets by number, and at last the records behind them.
TEST_F(ReaderTest, RoundTripGivesBackEveryRecord) {
  round_trip();
  const fu_general_info_record_t& h = fu_sext.general_info;
  EXPECT_EQ(h.nbof_instance, 2);
  EXPECT_EQ(h.year, 2026);
  // The error and warning counts of the header, 2 and 3, also come back in these globals, and
  // fui_close_dfi hands them out at the end.
  EXPECT_EQ(fu_ner, 2);
  EXPECT_EQ(fu_nwa, 3);
  EXPECT_FLOAT_EQ(fu_sext.time_step, 0.1f);
  EXPECT_EQ(fu_sext.nbof_property_pin, 2);
  EXPECT_EQ(std::string(fu_sext.property_pin[1].name.char_), "LOAD");

  // Instances and their pins through the iterators.
  std::vector<std::string> seen;
  // The first fill makes the record and the later ones reuse it. After the loops inst still shows
  // instance 2 and pin still shows pin 4, which the property lookups below depend on.
  fui_instance_record_t* inst = nullptr;
  fui_pin_record_t* pin = nullptr;
  int32_t i = 0;
  for (fui_get_first_instance(&i); i != 0; fui_get_next_instance(&i)) {
    fui_get_instance_record(i, &inst);
    ASSERT_NE(inst, nullptr);
    std::string line = str(inst->name) + " " + str(inst->sim_path) + " " + str(inst->file_path) +
                       " t" + std::to_string(inst->timing_index);
    int32_t p = 0;
    for (fui_get_first_pin_of_instance(i, &p); p != 0; fui_get_next_pin_of_instance(&p)) {
      fui_get_pin_record(p, &pin);
      line += " [" + str(pin->name) + " " + str(pin->sim_path) + " io" +
              std::to_string(pin->pin_type) + " net" + std::to_string(pin->net) + "]";
    }
    seen.push_back(line);
  }
  ASSERT_EQ(seen.size(), 2u);
  // The io numbers are IN 1, OUT 2, IXO 3 and IO 4, so the four pins of the sample cover all the
  // types used.
  EXPECT_EQ(seen[0], "U1 /U1 /lib/nand2/symbol.tm_3 t0 [A /U1/A io1 net1] [Y /U1/Y io2 net2]");
  EXPECT_EQ(seen[1], "U2 /U2 /lib/nand2/symbol.tm_3 t7 [A /U2/A io3 net1] [Y /U2/Y io4 net5]");

  // Properties of each kind.
  fui_prop_record_t* prop = nullptr;
  std::string delay = "DELAY";
  ASSERT_TRUE(fui_find_instance_property(inst, fui_string_record_t{5, delay.data()}, &prop));
  EXPECT_EQ(prop->vtype, fu_prop_time);
  // DELAY was saved as 10, 25, 40, so the middle value is 25.
  EXPECT_EQ(prop->tvalue[1], 25);
  std::string lower = "delay";
  // Property names are compared with their case: DELAY is found, delay is not.
  EXPECT_FALSE(fui_find_instance_property(inst, fui_string_record_t{5, lower.data()}, &prop));
  std::string load_name = "LOAD";
  ASSERT_TRUE(fui_find_pin_property(pin, fui_string_record_t{4, load_name.data()}, &prop));
  EXPECT_EQ(prop->ivalue[0], -3);
  EXPECT_EQ(prop->ivalue[2], 32767);

  fui_net_record_t* net = nullptr;
  fui_get_net_record(2, &net);
  EXPECT_EQ(net->net_type, fu_net_bus);
  EXPECT_EQ(net->netind_start, 3);
  EXPECT_EQ(net->net_bus_end, 1);
  EXPECT_EQ(str(net->name), "/D");
  fui_get_net_record(5, &net);
  EXPECT_EQ(net->father_net, 1);
  EXPECT_EQ(net->net_kind, fu_kind_sub_in);
  std::string cap = "CAP";
  ASSERT_TRUE(fui_find_net_property(net, fui_string_record_t{3, cap.data()}, &prop));
  EXPECT_FLOAT_EQ(prop->rvalue[1], 2.5f);
  // Asking for net 6 of 5 sets the pointer to null. The record filled before is kept aside here,
  // since it could not be freed otherwise.
  fui_net_record_t* const filled = net;
  fui_get_net_record(6, &net);
  EXPECT_EQ(net, nullptr);
  net = filled;
  fui_free_net_record(&net);
  fui_free_instance_record(&inst);
  fui_free_pin_record(&pin);
  EXPECT_EQ(net, nullptr);
  EXPECT_EQ(inst, nullptr);
  EXPECT_EQ(pin, nullptr);

  // Children and macros through record access.
  EXPECT_EQ(text_of(fu_net_ptrto_net_child_rec(1, 2)->sim_path), "/X1");
  const fu_macro_record_t* m = fu_ptrto_macro_rec(1);
  EXPECT_EQ(text_of(m->sim_path), "/X1");
  EXPECT_EQ(fu_ptrto_pinm_rec(m->first_pin_ind + 1)->pin_end, 1);
  EXPECT_EQ(fu_ptrto_net_rec(1)->net.old_state.state, 17);
  EXPECT_TRUE(fu_ptrto_net_rec(1)->net.old_state.fixed);
  // Pointers are stored as 0 in the file and this one stays null after the load, so the chain has
  // to be followed by its index.
  EXPECT_EQ(fu_ptrto_net_rec(1)->first_pin_in_ptr, nullptr);

  int32_t e = 0, w = 0;
  // Also closes the reader's log and clears fu_debf, which is why TearDown tests the pointer.
  fui_close_dfi(&e, &w);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(fu_debf, nullptr);
}

TEST_F(ReaderTest, ChainIteratorsGiveTheTypeOfThePinTheyReturn) {
  round_trip();
  // Input chain of net 1: pin 1 (IN) then pin 3 (IXO).
  int32_t p = 0;
  int16_t t = 0;
  fui_get_first_pin_in_of_net(1, &p, &t);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(t, fu_io_in);
  fui_get_next_pin_in_of_net(&p, &t);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(t, fu_io_ixo);
  // Beyond the last pin both the number and the type become 0, so no type of an earlier pin is
  // left standing.
  fui_get_next_pin_in_of_net(&p, &t);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(t, 0);
  // Output chain of net 1: pin 3 only; net 3 has none.
  fui_get_first_pin_out_of_net(1, &p, &t);
  EXPECT_EQ(p, 3);
  fui_get_next_pin_out_of_net(&p, &t);
  EXPECT_EQ(p, 0);
  fui_get_first_pin_out_of_net(3, &p, &t);
  EXPECT_EQ(p, 0);
  // A net number outside the table gives 0 here, whereas record access with a bad index ends in
  // the fatal stop.
  fui_get_first_pin_in_of_net(99, &p, &t);
  EXPECT_EQ(p, 0);
  // Iteration bounds.
  int32_t n = 0;
  // The step after 0 is net 1, so an iteration may also start from 0; the step after the last net,
  // 5, gives 0 again.
  fui_get_next_net(&n);
  EXPECT_EQ(n, 1);
  n = 5;
  fui_get_next_net(&n);
  EXPECT_EQ(n, 0);
}

// ---- Damaged files take the error path ----

void put32(std::string& b, size_t off, int32_t v) {
  // Writes the lowest byte first, the counterpart of Bytes::i32: 17 becomes 11 00 00 00. The
  // unsigned cast makes the shift of a negative value well defined.
  for (int k = 0; k < 4; ++k) b[off + k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)));
}

// Each case damages its own copy of one good file at an offset taken from the layout. All must end
// alike: status 1, empty tables and a line in the log.
TEST_F(ReaderTest, DamagedFilesAreRefusedWithoutUsingWhatWasNotRead) {
  build_sample();
  std::string path = dir.path() + "/design_fu";
  ASSERT_TRUE(fu_write_design_file(path.c_str()));
  const std::string good = slurp(path);
  Bytes f{good};
  Layout l = layout_of(f);

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", ""});
  // The 68 header bytes are whole, but they promise records that do not follow.
  cases.push_back({"header only", good.substr(0, 68)});
  cases.push_back({"one byte short", good.substr(0, good.size() - 1)});
  std::string b = good;
  put32(b, 12, 17);  // 17 instance property types
  cases.push_back({"property type count", b});
  b = good;
  put32(b, 40, 500001);
  cases.push_back({"pin count", b});
  b = good;
  put32(b, 44, -1);
  cases.push_back({"negative net count", b});
  b = good;
  // The pool size is at header offset 24 and positions start at 1, so size + 1 is the first
  // position outside.
  put32(b, l.strings, f.i32(24) + 1);  // string 1 beyond the pool
  cases.push_back({"string position", b});
  b = good;
  b[l.strings + 8] = static_cast<char>(0x80);  // -128
  cases.push_back({"string length", b});
  b = good;
  // A length of 300 does not fit the 204 characters of the text field.
  put32(b, l.types, 300);
  cases.push_back({"property type text", b});
  b = good;
  // The instance has two pins, so starting at 4 it would need pin 5, and the file holds 4.
  put32(b, l.insts + 28, 4);  // pins 4 and 5 of instance 1
  cases.push_back({"instance pins", b});
  b = good;
  put32(b, l.pins + 92, 9);
  cases.push_back({"pin chain link", b});
  b = good;
  // The bus runs from 0 to 1, so a first bit of 5 asks for net 6 in a file of five nets.
  put32(b, l.nets + 160 + 68, 5);  // bus bits 5 and 6
  cases.push_back({"bus bits", b});
  b = good;
  b[l.insts + 36] = 3;  // three properties, two types
  cases.push_back({"property count", b});
  b = good;
  // Property 1 is the name of net 1, a string, and 0 is no string number.
  put32(b, l.props + 4, 0);  // string property without text
  cases.push_back({"string property", b});
  b = good;
  // NaN compares false with any number, so it would slip past a check that merely asks whether the
  // value is too small or too large.
  put32(b, 60, 0x7fc00000);  // NaN time step
  cases.push_back({"time step", b});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the tables, so the zero counts checked below are not spoiled by the case before.
    fu_release_design();
    {
      // The block closes the stream, which puts the bytes into the file before the reader opens
      // it.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    STATUS_T st{};
    load(dir.path(), "design_fu", &st);
    EXPECT_EQ(st.all, 1);
    EXPECT_FALSE(fu_sext.open_file_ok);
    EXPECT_EQ(fu_sext.max_pin_cur, 0);
    EXPECT_EQ(fu_sext.general_info.nbof_net, 0);
    // Starts at a value that is no answer, so the 0 checked next must have been written by the
    // call.
    int32_t n = 7;
    fui_get_first_net(&n);
    EXPECT_EQ(n, 0);
    fui_net_record_t* net = nullptr;
    fui_get_net_record(1, &net);
    EXPECT_EQ(net, nullptr);
    EXPECT_NE(reader_log().find("!!! ERROR : FUI_INIT_DFI : invalid file"), std::string::npos);
    // A refused load leaves the descriptor open, so it is closed here before the next case opens
    // its own.
    close(fu_sext.designfile);
    fu_sext.designfile = -1;
  }

  // A file longer than its header promises (an older, longer run behind it)
  // is read up to what the header counts.
  fu_release_design();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << good << std::string(5000, 'x');
  }
  STATUS_T st{};
  load(dir.path(), "design_fu", &st);
  EXPECT_EQ(st.all, 0);
  EXPECT_EQ(fu_sext.max_net_cur, 5);
}

// The example half adder with one field of one record changed: the load is
// refused with one line naming the record and the field, in the log and on
// the standard output, and nothing of the file is left reachable.
TEST_F(ReaderTest, TheDamagedAdderIsRefusedWithTheLineOfItsField) {
  // The good file, the changes and the expected lines come from flat_mutations.h, so a new
  // mutation there is tested without a change here.
  const std::string path = dir.path() + "/design_fu";
  const std::string good = flatmut::adder();
  for (const flatmut::Mutation& m : flatmut::adder_mutations()) {
    SCOPED_TRACE(m.what);
    fu_release_design();
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << flatmut::mutate(good, m);
    }
    STATUS_T st{};
    // The capture has to enclose the load alone and end before the checks, so that their own
    // output is not taken for the reader's.
    testing::internal::CaptureStdout();
    load(dir.path(), "design_fu", &st);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(st.all, 1);
    EXPECT_FALSE(fu_sext.open_file_ok);
    // The line names the file: a program may read more than one.
    const std::string line = flatmut::refusal_line(m, dir.path() + "/design_fu");
    // Equality on the whole output also proves that the reader prints no second line. The log may
    // hold more, so there the line is searched for.
    EXPECT_EQ(out, line);
    EXPECT_NE(reader_log().find(line), std::string::npos) << reader_log();
    int32_t n = 7;
    fui_get_first_net(&n);
    EXPECT_EQ(n, 0);
    close(fu_sext.designfile);
    fu_sext.designfile = -1;
  }
  // The example itself loads.
  fu_release_design();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << good;
  }
  STATUS_T st{};
  load(dir.path(), "design_fu", &st);
  EXPECT_EQ(st.all, 0);
  EXPECT_EQ(fu_sext.max_pin_cur, 14);
}

// The two exits run in a child process, so the test goes on after them. The long path has 100 + 1
// + 99 = 200 characters with its slash and ends with code 69, a missing file with 19; a null
// directory text comes back as status 1 instead.
TEST_F(ReaderTest, PathTooLongOrMissingFileEndsTheProcess) {
  std::string d(100, 'd'), n99(99, 'n');
  EXPECT_EXIT(load(d, n99, &fui_rstatus), ::testing::ExitedWithCode(69), "");
  EXPECT_EXIT(load(dir.path(), "no_such_file", &fui_rstatus), ::testing::ExitedWithCode(19), "");
  STATUS_T st{};
  fui_init_dfi(fui_string_record_t{0, nullptr}, fui_string_record_t{3, const_cast<char*>("abc")},
               &st);
  EXPECT_EQ(st.all, 1);
  EXPECT_NE(reader_log().find("Invalid Input string"), std::string::npos);
}

TEST_F(ReaderTest, UnnamedRecordsTakeTheirIndexNames) {
  // Two types whose names differ only in case. The lower-case one holds the string and stands
  // first, while the one in capitals holds integers and cannot serve as a name.
  add_type(fu_sext.property_net, fu_sext.nbof_property_net, "net", "S");
  add_type(fu_sext.property_net, fu_sext.nbof_property_net, "NET", "I");
  for (int k = 1; k <= 12; ++k) {
    int32_t n = ++fu_sext.max_net_cur;
    fu_net_record_t* r = fu_take_net_slot(n);
    r->self = n;
    r->net_type = fu_net_plain;
    r->sim_path = save("/N");
    int32_t idx = 0;
    fu_prop_record_t* p = nullptr;
    // Net 2 gets a text and the others an empty one, so net 12 has to fall back to its number,
    // N_12, while net 2 becomes CLK.
    fu_save_prop_str(S(k == 2 ? "CLK" : ""), &idx, &p);
    r->first_prop = idx;
    bool refused = false;
    fu_save_prop_int(k, k, k, &idx, &p, &refused);
    r->nb_of_property = 2;
  }
  fu_general_info_counts(&fu_sext.general_info);
  ASSERT_TRUE(fu_write_design_file((dir.path() + "/design_fu").c_str()));
  fu_release_design();
  STATUS_T st{};
  load(dir.path(), "design_fu", &st);
  ASSERT_EQ(st.all, 0);
  fui_net_record_t* net = nullptr;
  fui_get_net_record(12, &net);
  EXPECT_EQ(str(net->name), "N_12");
  fui_get_net_record(2, &net);  // a lower-case "net" string property names it
  EXPECT_EQ(str(net->name), "CLK");
  EXPECT_EQ(net->prop[1]->vtype, fu_prop_integer);
  EXPECT_EQ(net->prop[1]->ivalue[0], 2);
  fui_free_net_record(&net);
}

// One record filled in turn from nets whose first property is a text, then
// numbers, then a text again: each fill shows its own value, and the record
// given back at the end leaves nothing behind (leak detection is on).
TEST_F(ReaderTest, RefilledRecordFollowsEachSlotTypeAndIsGivenBack) {
  add_type(fu_sext.property_net, fu_sext.nbof_property_net, "NET", "S");
  for (int k = 1; k <= 3; ++k) {
    int32_t n = ++fu_sext.max_net_cur;
    fu_net_record_t* r = fu_take_net_slot(n);
    r->self = n;
    r->net_type = fu_net_plain;
    r->sim_path = save("/N");
    int32_t idx = 0;
    fu_prop_record_t* p = nullptr;
    bool refused = false;
    // The integers sit in the same property slot that holds a text in nets 1 and 3, though the
    // declared type is a string. The refilled record thus goes from text to numbers and back.
    if (k == 2)
      fu_save_prop_int(7, 8, 9, &idx, &p, &refused);
    else
      fu_save_prop_str(S(k == 1 ? "A" : "C"), &idx, &p);
    r->first_prop = idx;
    r->nb_of_property = 1;
  }
  fu_general_info_counts(&fu_sext.general_info);
  ASSERT_TRUE(fu_write_design_file((dir.path() + "/design_fu").c_str()));
  fu_release_design();
  STATUS_T st{};
  load(dir.path(), "design_fu", &st);
  ASSERT_EQ(st.all, 0);
  fui_net_record_t* net = nullptr;
  std::vector<std::string> seen;
  // The record is not freed between the fills. Net 2 has no text to be named by, so it shows N_2,
  // type 1 and its third number, 9.
  for (int32_t n : {1, 2, 3}) {
    fui_get_net_record(n, &net);
    ASSERT_NE(net, nullptr);
    const fui_prop_record_t* p = net->prop[0];
    seen.push_back(str(net->name) + " " + std::to_string(p->vtype) + " " +
                   (p->vtype == fu_prop_string ? str(p->svalue) : std::to_string(p->ivalue[2])));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A 0 A", "N_2 1 9", "C 0 C"}));
  fui_free_net_record(&net);
  EXPECT_EQ(net, nullptr);
}

// ---- Record access ----

TEST_F(FlatTest, BlocksHoldOneThousandRecords) {
  // 1001 is the first number that needs a second block.
  for (int32_t n = 1; n <= 1001; ++n) {
    ++fu_sext.max_inst_cur;
    fu_take_inst_slot(n)->self = n;
  }
  // Record n is slot (n - 1) % 1000 of block (n - 1) / 1000, so 1000 is the last slot of block 0
  // and 1001 the first of block 1.
  EXPECT_EQ(fu_ptrto_inst_rec(1000), &fu_sext.arrayof_binstptr[0][999]);
  EXPECT_EQ(fu_ptrto_inst_rec(1001), &fu_sext.arrayof_binstptr[1][0]);
  EXPECT_EQ(fu_ptrto_inst_rec(1001)->self, 1001);
  fu_general_info_counts(&fu_sext.general_info);
  std::string path = dir.path() + "/design_fu";
  ASSERT_TRUE(fu_write_design_file(path.c_str()));
  std::string bytes = slurp(path);
  Bytes f{bytes};
  // Without property types, strings and properties the instances start right after the 68-byte
  // header, and the block border leaves no gap in the file.
  EXPECT_EQ(bytes.size(), 68u + 1001u * 44u);
  for (int32_t n : {1, 999, 1000, 1001}) EXPECT_EQ(f.i32(68 + 44 * static_cast<size_t>(n - 1)), n);
}

// Follows the pool position by position. A string lies whole within one block of 1000, and one
// that would reach position 1000 starts at 1001 instead.
TEST_F(FlatTest, StringsNeverReachTheLastPositionOfABlock) {
  EXPECT_EQ(fu_ptrto_string_rec(save("abc"))->index, 1);
  save(std::string(99, 'x'));
  // 3 + 99 + 8 * 98 = 886 characters so far.
  for (int k = 0; k < 8; ++k) save(std::string(98, 'y'));  // pool at 886
  save(std::string(104 - 0, 'z').substr(0, 100));          // 986
  save("1234");                                            // 990
  // Nine characters take 991 to 999, the last positions that may be used in this block.
  int32_t nine = save("123456789");
  EXPECT_EQ(fu_ptrto_string_rec(nine)->index, 991);
  EXPECT_EQ(fu_sext.max_char_cur, 999);
  // An empty string takes no character and gets the present position, 999, without moving on to
  // the next block.
  int32_t empty = save("");
  EXPECT_EQ(fu_ptrto_string_rec(empty)->index, 999);
  EXPECT_EQ(fu_ptrto_string_rec(empty)->len, 0);
  // A single character would land on 1000, so it goes to 1001 and position 1000 stays unused.
  int32_t moved = save("A");
  EXPECT_EQ(fu_ptrto_string_rec(moved)->index, 1001);
  EXPECT_EQ(fu_sext.max_char_cur, 1001);
  EXPECT_EQ(text_of(nine), "123456789");
  EXPECT_EQ(fu_ptrto_chars(moved), fu_sext.arrayof_bcharptr[1]);

  // 990 used: ten characters would reach position 1000 and move.
  fu_release_design();
  // Ten times 99 is 990; the next ten characters would fill 991 to 1000, so they take 1001 to
  // 1010.
  for (int k = 0; k < 10; ++k) save(std::string(99, 'q'));  // 990
  int32_t ten = save("0123456789");
  EXPECT_EQ(fu_ptrto_string_rec(ten)->index, 1001);
  EXPECT_EQ(fu_sext.max_char_cur, 1010);
  // Equal texts are not shared: the second save gets its own record and its own characters, from
  // 1011 on.
  int32_t twice = save("0123456789");
  EXPECT_NE(twice, ten);
  EXPECT_EQ(fu_ptrto_string_rec(twice)->index, 1011);
}

TEST_F(FlatTest, IntegerPropertiesThatDoNotFitSixteenBitsAreRefused) {
  int32_t idx = 0;
  fu_prop_record_t* p = nullptr;
  bool refused = false;
  // 70000 and 40000 lie outside -32768 to 32767 and are stored as 0, while -1 is kept. The record
  // is taken all the same, so the property count of its owner stays right.
  fu_save_prop_int(70000, -1, 40000, &idx, &p, &refused);
  EXPECT_TRUE(refused);
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(p->valuei[0], 0);
  EXPECT_EQ(p->valuei[1], -1);
  EXPECT_EQ(p->valuei[2], 0);
  EXPECT_NE(tm_log().find("out of range : 70000"), std::string::npos);
  // Both limits fit. The saver also sets the flag back to false, so a caller that saves several
  // properties has to look at it after each call.
  fu_save_prop_int(-32768, 0, 32767, &idx, &p, &refused);
  EXPECT_FALSE(refused);
  EXPECT_EQ(p->valuei[0], -32768);
  EXPECT_EQ(idx, 2);
}

// A pool that is full while RUN walks: the saver logs its lines, counts one
// error, gives back no record and names the limit for RUN; later saves take
// and count nothing. Outside the walk a full pool is the fatal stop.
TEST_F(FlatTest, AFullPoolEndsTheWalkNotTheProgram) {
  struct Case {
    const char* what;
    void (*fill)();
    int32_t (*save)();  // the number of the record saved, 0 for none
    const char* log;
  } cases[] = {
      {"characters", [] { fu_sext.max_char_cur = 499995; }, [] { return save("abcdef"); },
       " FU_SAVE_STRING  : error of ind_char_end   : 500001   500000\n"},
      {"strings", [] { fu_sext.max_string_cur = fu_max_index; }, [] { return save(""); },
       " FU_SAVE_STRING  : error of max_string_cur  : 500001   500000\n"},
      {"properties", [] { fu_sext.max_prop_cur = fu_max_index; },
       [] {
         int32_t idx = 0;
         fu_prop_record_t* p = nullptr;
         fu_save_prop_str(S("v"), &idx, &p);
         return idx;
       },
       " FU_SAVE_PROP_STR : error of max_prop_cur   : 500001   500000\n"},
      {"net children",
       [] {
         // After the release there is no net, so the fill makes the one that the child is hung on.
         // Then it sets just the count to the limit, without filling any blocks.
         fu_take_net_slot(++fu_sext.max_net_cur)->self = 1;
         fu_sext.max_net_child_cur = fu_max_index;
       },
       [] {
         fu_save_net_child(1, S("/N"), 1, 0, fu_kind_local);
         // fu_save_net_child hands back no number, so the net's first child is read instead; 0
         // shows that nothing was linked.
         return fu_ptrto_net_rec(1)->first_child;
       },
       " FU_SAVE_NET_CHILD : error on max_net_child_cur : max_net_child_cur : 500001\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fu_release_design();
    c.fill();
    // The error count, the stop text and the walk flag are globals. Each case starts with them
    // clear and the walk switched on.
    tm_vext.num_errors = 0;
    fu_walk_stop.clear();
    fu_walk_active = true;
    EXPECT_EQ(c.save(), 0);
    EXPECT_EQ(fu_walk_stop, std::string("# !! Error : RUN stopped : more than 500000 ") + c.what +
                                " in the flat design, design_fu left empty ");
    EXPECT_NE(tm_log().find(c.log), std::string::npos) << tm_log();
    const int32_t strings = fu_sext.max_string_cur, chars = fu_sext.max_char_cur;
    // In the property case the string pool still has room, so a 0 here shows that the stop also
    // holds for a saver whose own pool is not full.
    EXPECT_EQ(save("later"), 0);
    EXPECT_EQ(fu_sext.max_string_cur, strings);
    EXPECT_EQ(fu_sext.max_char_cur, chars);
    EXPECT_EQ(tm_vext.num_errors, 1);
    // With the walk off and the pool still full, the same call has to abort. It does so in a child
    // process, so the loop goes on.
    fu_walk_active = false;
    fu_walk_stop.clear();
    EXPECT_EXIT(c.save(), ::testing::KilledBySignal(SIGABRT), "");
  }
}

// Saves three children and reaches them both ways, by the memory pointers and by position, which
// have to end at the same record.
TEST_F(FlatTest, NetChildrenKeepTheirOrder) {
  ++fu_sext.max_net_cur;
  fu_take_net_slot(1)->self = 1;
  for (int16_t k = 1; k <= 3; ++k) fu_save_net_child(1, S("/P" + std::to_string(k)), k, 0, 1);
  const fu_net_record_t* n = fu_ptrto_net_rec(1);
  EXPECT_EQ(n->nb_of_child, 3);
  const fu_net_child_record_t* c = fu_ptrto_net_child_rec(n->first_child);
  for (int16_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(c->object_id, k);
    EXPECT_EQ(text_of(c->sim_path), "/P" + std::to_string(k));
    // Stops the step at the third child, so c still points to it for the two checks after the
    // loop.
    if (k < 3) c = c->next_child_ptr;
  }
  EXPECT_EQ(c->next_child, 0);
  EXPECT_EQ(fu_net_ptrto_net_child_rec(1, 3), c);
}

// Traces one status value: 11 (1 + 2 + 8) becomes 15 when the range bit 4 is set and 11 again when
// it is cleared. Clearing the selection bit 1 at the end gives 10.
TEST_F(FlatTest, RangeMarksLeaveTheOtherBits) {
  ++fu_sext.max_pin_cur;
  fu_take_pin_slot(1)->status = 1 | 2 | 8;
  fu_set_object_in_range_b(1, 1, true);
  EXPECT_EQ(fu_ptrto_pin_rec(1)->status, 15);
  fu_set_object_in_range_b(1, 1, false);
  EXPECT_EQ(fu_ptrto_pin_rec(1)->status, 11);
  // Starts as true, so the false must come from the call.
  bool r = true;
  fu_inq_object_in_range_b(1, 1, &r);
  EXPECT_FALSE(r);
  fu_inq_object_selected(1, 1, &r);
  EXPECT_TRUE(r);
  fu_inq_object_selected(1, 3, &r);  // no such kind
  EXPECT_FALSE(r);
  bool on = false;
  // Kind 3 does not exist, so this call has to leave the pin alone; the next one, with kind 1,
  // does the clearing.
  fu_set_object_selected(1, 3, &on);
  fu_set_object_selected(1, 1, &on);
  EXPECT_EQ(fu_ptrto_pin_rec(1)->status, 10);
}

// A bad index writes its two lines to the flat log and aborts.
TEST_F(FlatTest, BadIndicesStopTheProcessWithTheirLines) {
  build_sample();
  struct Case {
    void (*call)();
    const char* line;
  };
  const Case cases[] = {
      {[] { fu_ptrto_inst_rec(0); },
       " FU_PTRTO_INST_REC    : error :  index  : 0   max_inst_cur : 2\n"},
      {[] { fu_ptrto_net_rec(-4); },
       " FU_PTRTO_NET_REC  : error : index  : -4   max_net_cur : 5\n"},
      {[] { fu_ptrto_pin_rec(500001); },
       " FU_PTRTO_PIN_REC   : error : index  : 500001   max_pin_cur   : 4\n"},
      {[] { fu_ptrto_macro_rec(2); },
       " FU_PTRTO_MACRO_REC   : error :  index  : 2 max_macro_cur : 1\n"},
      {[] { fu_net_ptrto_pin_in_rec(3, 1); },  // empty chain: first index 0
       " FU_PTRTO_PIN_REC   : error : index  : 0   max_pin_cur   : 4\n"},
      {[] { fu_net_ptrto_pin_in_rec(1, 3); },  // beyond the end of the chain
       " FU_NET_PTRTO_PIN_IN_REC   : error :  pin_ind : 0  net_index :1    max_pin_cur : 4\n"},
      {[] { fu_net_ptrto_pin_out_rec(1, 2); },
       " FU_NET_PTRTO_PIN_OUT_REC   : error : pin_ind : 0  net_index :1    max_pin_cur : 4\n"},
      {[] { fu_net_ptrto_net_child_rec(1, 3); },
       " FU_PTRTO_NET_REC  : error : n0_child   : 3     max_net_child_cur : 2\n"},
      {[] {
         // Pin 3 is position 2 of the chain, so it is found, but its own link to pin 7 goes beyond
         // the 4 pins. The link of the pin being returned is checked too.
         fu_ptrto_pin_rec(3)->next_pin_in_ind = 7;
         fu_net_ptrto_pin_in_rec(1, 2);
       },
       " FU_NET_PTRTO_PIN_IN_REC   : error :   next_pin_in : 7  net_index :1    max_pin_cur : "
       "4\n"},
  };
  // The other kinds and checks, with the counts of the sample.
  auto n = [](int32_t v) { return std::to_string(v); };
  // Read from the tables after the sample is built, so the expected lines follow the sample when
  // its texts change.
  const std::string strings = n(fu_sext.max_string_cur), chars = n(fu_sext.max_char_cur);
  const std::string nets = n(fu_sext.max_net_cur), pins = n(fu_sext.max_pin_cur);
  const std::string more[] = {
      " FU_PTRTO_STRING_REC  : error : index  : " + n(fu_sext.max_string_cur + 1) +
          "    max_string_cur : " + strings + "\n",
      " FU_PTRTO_PROP_REC   : error : index  : 0   max_prop_cur : " + n(fu_sext.max_prop_cur) +
          "\n",
      " FU_PTRTO_NET_CHILD_REC  : error : index  : 3     fu_sext.max_net_child_cur   : 2\n",
      " FU_PTRTO_PINM_REC  : error :  index  : 0   max_pinm_cur   : " + n(fu_sext.max_pinm_cur) +
          "\n",
      " FU_PTRTO_CHARS : error : index  : 0    max_string_cur : " + strings + "\n",
      " FU_PTRTO_CHARS : error : ind_char : " + n(fu_sext.max_char_cur + 1) +
          "     max_char_cur : " + chars + "\n",
      " FU_PTRTO_NET_REC  : error : index  : 0   max_net_cur   : " + nets + "\n",
      " FU_PTRTO_NET_REC  : error : n0_child   : 2     child_ind    : 0\n",
      " FU_NET_PTRTO_PIN_IN_REC    : error : index  : 0     max_net_cur : " + nets + "\n",
      " FU_NET_PTRTO_PIN_IN_REC   : error :  n0_pin  : 0  net_index :1    max_pin_cur : " + pins +
          "\n",
      " FU_NET_PTRTO_PIN_OUT_REC    : error : index  : " + n(fu_sext.max_net_cur + 1) +
          "     max_net_cur : " + nets + "\n",
      " FU_NET_PTRTO_PIN_OUT_REC   : error :  n0_pin  : 500001  net_index :1    max_pin_cur : " +
          pins + "\n",
  };
  // Call number i has to produce line number i of the list above, so both lists must be changed
  // together.
  void (*const more_calls[])() = {
      [] { fu_ptrto_string_rec(fu_sext.max_string_cur + 1); },
      [] { fu_ptrto_prop_rec(0); },
      [] { fu_ptrto_net_child_rec(3); },
      [] { fu_ptrto_pinm_rec(0); },
      [] { fu_ptrto_chars(0); },
      [] {
        // This damage is done inside the child process that runs the call, so the sample stays
        // whole for the cases that follow.
        fu_ptrto_string_rec(1)->index = fu_sext.max_char_cur + 1;
        fu_ptrto_chars(1);
      },
      [] { fu_net_ptrto_net_child_rec(0, 1); },
      [] {
        // The chain of net 1 cut after its first child.
        fu_ptrto_net_child_rec(fu_ptrto_net_rec(1)->first_child)->next_child = 0;
        fu_net_ptrto_net_child_rec(1, 2);
      },
      [] { fu_net_ptrto_pin_in_rec(0, 1); },
      [] { fu_net_ptrto_pin_in_rec(1, 0); },
      [] { fu_net_ptrto_pin_out_rec(fu_sext.max_net_cur + 1, 1); },
      [] { fu_net_ptrto_pin_out_rec(1, 500001); },
  };
  // Keeps bare pointers into the strings of the second list, which therefore have to live until
  // the loop ends.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (size_t i = 0; i < std::size(more); ++i) all.push_back({more_calls[i], more[i].c_str()});
  for (const Case& c : all) {
    SCOPED_TRACE(c.line);
    // Reopening empties the log, so it holds the lines of this one case when it is compared.
    FILE* fresh = freopen(log_path.c_str(), "w", fu_debf);
    ASSERT_NE(fresh, nullptr);
    fu_debf = fresh;
    // The call runs in a child process and leaves its lines in the log file, where the parent
    // reads them after the abort.
    EXPECT_EXIT(c.call(), ::testing::KilledBySignal(SIGABRT), "");
    std::string got = log();
    EXPECT_EQ(got, std::string(c.line) + " FU_ERROR_STOP  \n");
  }
}

// Positions count from 1 and follow the links, not the pin numbers: position 2 of net 1's input
// chain is pin 3, which is also position 1 of its output chain.
TEST_F(FlatTest, ChainPositionsFollowTheLinks) {
  build_sample();
  EXPECT_EQ(fu_net_ptrto_pin_in_rec(1, 1)->self, 1);
  EXPECT_EQ(fu_net_ptrto_pin_in_rec(1, 2)->self, 3);
  EXPECT_EQ(fu_net_ptrto_pin_out_rec(1, 1)->self, 3);
  EXPECT_EQ(fu_net_ptrto_net_child_rec(1, 1)->object_id, 5);
}

// ---- Text helpers of the reader ----

std::string real_text(float v, int16_t d) {
  // Starting from null, the function allocates the text, and the caller has to release it with
  // free.
  fui_string_record_t s{0, nullptr};
  fui_real_to_string(v, d, &s);
  std::string r = str(s);
  free(s.charp);
  return r;
}

// The second argument is the number of decimals. A zero before the point is left out (-.25), zeros
// at the end go but the point stays (3.), and 1.999999 with three decimals rounds up to 2.
TEST(FuiTexts, NumbersBecomeTheirTexts) {
  EXPECT_EQ(real_text(2.5f, 1), "2.5");
  EXPECT_EQ(real_text(-0.25f, 2), "-.25");
  EXPECT_EQ(real_text(1.999999f, 3), "2.");
  // A value that vanishes at three decimals is written 0.0, not as a lone point.
  EXPECT_EQ(real_text(1e-7f, 3), "0.0");
  EXPECT_EQ(real_text(1.05f, 2), "1.05");
  EXPECT_EQ(real_text(3.0f, 2), "3.");
  // Nine decimals are asked for and five come back, here with the final zero kept.
  EXPECT_EQ(real_text(12.3456f, 9), "12.34560");
  // With no decimals the fraction is cut off, as rounding would give 8.
  EXPECT_EQ(real_text(7.75f, 0), "7.");
  fui_string_record_t s{0, nullptr};
  fui_integer_to_string(0, &s);
  EXPECT_EQ(str(s), "0");
  // Written as a subtraction because 2147483648 does not fit an int. This value has no positive
  // counterpart of its type, so it tests the sign handling; the same string is reused and freed
  // once.
  fui_integer_to_string(-2147483647 - 1, &s);
  EXPECT_EQ(str(s), "-2147483648");
  free(s.charp);
}

TEST(FuiTexts, ComparisonsAndCopies) {
  char a[8] = "Net", b[8] = "NET", e1[1] = {}, e2[1] = {};
  EXPECT_FALSE(fui_equal_string({3, a}, {3, b}));
  EXPECT_TRUE(fui_equal_string({0, e1}, {0, e2}));
  // Length 0 is not enough to be equal: a null text differs from an empty one, while two empty
  // ones match.
  EXPECT_FALSE(fui_equal_string({0, nullptr}, {0, e2}));
  char buf[fui_buffer_size];
  fui_string_record_t out{0, buf};
  fui_copy_const("hello", &out);
  EXPECT_EQ(str(out), "hello");
  EXPECT_EQ(buf[5], '\0');
  std::string longer(150, 'k');
  fui_copy_const(longer.c_str(), &out);
  // 150 characters are cut to 99, and the short copy above shows that a NUL is put behind the
  // text.
  EXPECT_EQ(out.len, 99);
  // Returns an allocated, NUL-terminated copy that the caller frees. A negative length gives null
  // instead.
  char* w = fui_writestr({3, a});
  EXPECT_STREQ(w, "Net");
  free(w);
  EXPECT_EQ(fui_writestr({-1, a}), nullptr);
  char c = 'q';
  EXPECT_EQ(fui_upper_case(&c), 'Q');
}

// The position counts from 1 and moves on with each call, so repeated calls read word after word.
// A quoted word keeps its quotes and the blanks inside, and the fifth call finds nothing and gives
// an empty word.
TEST(FuiTexts, WordsAreReadFromTheirPosition) {
  std::string line = "  abc 'x y' \"q\" end";
  fui_string_record_t text{static_cast<int32_t>(line.size()), line.data()};
  tm_char_set_t blanks = tm_char_set_of(" ");
  char buf[fui_buffer_size];
  fui_string_record_t word{0, buf};
  int32_t pos = 1;
  std::vector<std::string> words;
  for (int k = 0; k < 5; ++k) {
    fui_rd_string_t(text, &blanks, &word, &pos);
    words.push_back(str(word));
  }
  EXPECT_EQ(words, (std::vector<std::string>{"abc", "'x y'", "\"q\"", "end", ""}));
  char ch = 'z';
  std::string only = "   ";
  pos = 1;
  // With three blanks and nothing else the search ends one behind the text, at position 4, and
  // gives a NUL character in place of the z.
  fui_findchar({3, only.data()}, &blanks, &ch, &pos);  // never past the text
  EXPECT_EQ(ch, '\0');
  EXPECT_EQ(pos, 4);
}

TEST(FuiTexts, ArgumentsAndDate) {
  char prog[] = "gish", arg1[] = "dir";
  char* argv[] = {prog, arg1};
  argc_ofmain = 2;
  argv_ofmain = argv;
  char buf[fui_buffer_size];
  fui_string_record_t out{0, buf};
  STATUS_T st{};
  // Arguments are counted from 1, so number 1 is the program name in argv[0]. Number 3 of 2 gives
  // status 1 and an empty text.
  fui_get_arg(1, &out, &st);
  EXPECT_EQ(st.all, 0);
  EXPECT_EQ(str(out), "gish");
  fui_get_arg(3, &out, &st);
  EXPECT_EQ(st.all, 1);
  EXPECT_EQ(out.len, 0);
  // The globals point to arrays of this test, so they are cleared before those go out of scope.
  argc_ofmain = 0;
  argv_ofmain = nullptr;
  int16_t d, m, y, h, mi;
  // The date is that of the machine, so only ranges can be checked; the year is given in full, not
  // as two digits.
  fui_get_date(&d, &m, &y, &h, &mi);
  EXPECT_GE(y, 2024);
  EXPECT_GE(m, 1);
  EXPECT_LE(m, 12);
}

}  // namespace
