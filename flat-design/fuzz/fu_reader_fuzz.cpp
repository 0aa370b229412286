// Fuzz target of the flat design reader: the input is a flat design file. A
// file the reader refuses must leave nothing reachable; a file it accepts is
// walked completely through the iterators and record fillers, which must
// never meet a bad index (the fatal stop aborts, and libFuzzer reports it).
//
// FU_FUZZ_WRITE_SEED=<path> writes a small valid design as a seed and exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuln9a.h"

namespace {

// Absolute path of the directory that holds the input file. It is filled once at start-up, passed
// to the reader as the design's directory for each input, and read again at exit to remove the
// files.
std::string work_dir;

// The record starts zeroed, so the bytes after the copied text stay NUL. The text has to fit
// char_, as nothing here cuts it.
tm_string_record_t S(const char* s) {
  tm_string_record_t r{};
  r.len = static_cast<INTEGER32>(strlen(s));
  memcpy(r.char_, s, static_cast<size_t>(r.len));
  return r;
}

// Builds the design straight in the module's tables and does not return. Each count is raised
// before the slot of that number is taken, and the indices handed back by the savers link the
// records together.
void write_seed(const char* path) {
  fu_sext.time_step = 0.1f;
  // One property type per kind of object, and below one property per record, whose value has to be
  // of the declared type: a string for the instance, integers for the pins, reals for the nets.
  fu_sext.nbof_property_instance = fu_sext.nbof_property_pin = fu_sext.nbof_property_net = 1;
  fu_sext.property_instance[0] = {S("INST"), S("S")};
  fu_sext.property_pin[0] = {S("LOAD"), S("I")};
  fu_sext.property_net[0] = {S("CAP"), S("R")};
  int32_t idx = 0;
  fu_string_record_t* s = nullptr;
  fu_prop_record_t* p = nullptr;
  bool refused = false;
  for (int32_t n = 1; n <= 3; ++n) {
    fu_net_record_t* r = fu_take_net_slot(++fu_sext.max_net_cur);
    r->self = n;
    r->net_type = n == 2 ? fu_net_bus : fu_net_plain;
    fu_save_string(S("/N"), &idx, &s);
    r->sim_path = r->name = idx;
    fu_save_prop_real(1, 2, 3, &idx, &p);
    r->first_prop = idx;
    r->nb_of_property = 1;
  }
  // Net 2 is a bus from bit 0 to bit 0 whose first bit is net 3, and net 3 points back to bus 2.
  // The two links have to agree.
  fu_ptrto_net_rec(2)->bus = fu_bus_part_rec_t{0, 0, 3, nullptr};
  fu_ptrto_net_rec(3)->net.bus = 2;
  fu_inst_record_t* i = fu_take_inst_slot(++fu_sext.max_inst_cur);
  i->self = 1;
  fu_save_string(S("/U1"), &idx, &s);
  i->sim_path = i->file_path = idx;
  fu_save_prop_str(S("U1"), &idx, &p);
  i->first_prop = idx;
  i->nb_of_property = 1;
  i->first_pin_ind = 1;
  i->nb_of_pin = 2;
  for (int32_t k = 1; k <= 2; ++k) {
    fu_pin_record_t* r = fu_take_pin_slot(++fu_sext.max_pin_cur);
    r->self = k;
    r->io_type = static_cast<int16_t>(k == 1 ? fu_io_in : fu_io_io);
    r->pin_hdl_priority = 1;
    r->instance_ind = 1;
    r->net_ind = 1;
    fu_save_string(S("/U1/A"), &idx, &s);
    r->sim_path = idx;
    fu_save_prop_int(1, 2, 3, &idx, &p, &refused);
    r->first_prop = idx;
    r->nb_of_property = 1;
  }
  // The chains are linked by hand. Pin 1 is an input and pin 2 goes both ways, so the input chain
  // is 1 then 2 with a count of 2, and the output chain holds pin 2 alone.
  fu_net_record_t* n1 = fu_ptrto_net_rec(1);
  n1->first_pin_in_ind = 1;
  n1->nb_pin_in = 2;
  n1->first_pin_out_ind = 2;
  n1->nb_pin_out = 1;
  fu_ptrto_pin_rec(1)->next_pin_in_ind = 2;
  fu_save_net_child(1, S("/"), 4, 1, fu_kind_local);
  fu_general_info_counts(&fu_sext.general_info);
  if (!fu_write_design_file(path)) exit(1);
  exit(0);
}

// The chain loops are bounded by the net's own counts as well as by the 0 at the end, so links
// that form a ring cannot keep the walk going. With two input pins, two steps after the first also
// follow the last pin's link.
void walk() {
  fui_net_record_t* net = nullptr;
  fui_instance_record_t* inst = nullptr;
  fui_pin_record_t* pin = nullptr;
  fui_prop_record_t* prop = nullptr;
  char name[] = "NET";
  int32_t n = 0;
  for (fui_get_first_net(&n); n != 0; fui_get_next_net(&n)) {
    fui_get_net_record(n, &net);
    fui_find_net_property(net, fui_string_record_t{3, name}, &prop);
    const fu_net_record_t* r = fu_ptrto_net_rec(n);
    int32_t p = 0;
    int16_t t = 0;
    fui_get_first_pin_in_of_net(n, &p, &t);
    for (int k = 0; p != 0 && k < r->nb_pin_in; ++k) fui_get_next_pin_in_of_net(&p, &t);
    fui_get_first_pin_out_of_net(n, &p, &t);
    for (int k = 0; p != 0 && k < r->nb_pin_out; ++k) fui_get_next_pin_out_of_net(&p, &t);
    int32_t c = r->first_child;
    for (int32_t k = 0; c != 0 && k < r->nb_of_child; ++k)
      c = fu_ptrto_net_child_rec(c)->next_child;
  }
  for (fui_get_first_instance(&n); n != 0; fui_get_next_instance(&n)) {
    fui_get_instance_record(n, &inst);
    int32_t p = 0;
    for (fui_get_first_pin_of_instance(n, &p); p != 0; fui_get_next_pin_of_instance(&p)) {
      fui_get_pin_record(p, &pin);
    }
  }
  // Macros, their pins and their properties are reached by index from the first one on, so a range
  // that runs past its table ends in the fatal stop.
  for (int32_t m = 1; m <= fu_sext.max_macro_cur; ++m) {
    const fu_macro_record_t* r = fu_ptrto_macro_rec(m);
    for (int32_t k = 0; k < r->nb_of_pin; ++k) fu_ptrto_pinm_rec(r->first_pin_ind + k);
    for (int32_t k = 0; k < r->nb_of_property; ++k) fu_ptrto_prop_rec(r->first_prop + k);
  }
  for (int32_t s = 1; s <= fu_sext.max_string_cur; ++s) {
    tm_string_record_t t{};
    fui_copy_string_fu_tm(s, &t);
  }
  // One record of each kind is refilled throughout the walk, so a single release at the end is
  // enough.
  fui_free_net_record(&net);
  fui_free_instance_record(&inst);
  fui_free_pin_record(&pin);
}

// The working directory goes with the process.
void remove_work_dir() {
  // Both files have to go first, because rmdir removes only an empty directory.
  unlink((work_dir + "/design_fu").c_str());
  unlink((work_dir + "/debug_fudfi").c_str());
  rmdir(work_dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seed = getenv("FU_FUZZ_WRITE_SEED")) write_seed(seed);
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a literal.
  char tmpl[] = "/tmp/fu-fuzz-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (made == nullptr) {
    perror("fu_reader_fuzz: working directory");
    exit(1);
  }
  work_dir = made;
  atexit(remove_work_dir);
  // Inputs are written under the relative name design_fu, so the process has to stand in the
  // directory that is given to the reader.
  if (chdir(work_dir.c_str()) != 0) return 0;
  if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("design_fu", "wb");
  if (f == nullptr) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  std::string dir = work_dir;
  char file[] = "design_fu";
  STATUS_T st{};
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(dir.size()), dir.data()},
               fui_string_record_t{9, file}, &st);
  if (st.all == 0) walk();
  // The descriptor can still be open after a load, accepted or not. Setting it to -1 keeps the
  // next input from closing the same number again, and the release empties the tables for that
  // input.
  if (fu_sext.designfile >= 0) close(fu_sext.designfile);
  fu_sext.designfile = -1;
  fu_release_design();
  return 0;
}
