// The flat design file: a design of 200,000 primitive instances with two
// pins each on 200,000 nets (one kept property per instance and net; the property records are
// limited to 500,000) is written field
// by field and read back by the reader. Both should be linear and I/O-bound.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuln9a.h"

namespace {

constexpr int32_t instances = 200000;
std::string dir;

// The text must fit char_, as its length is not checked here.
tm_string_record_t S(const std::string& s) {
  tm_string_record_t r{};
  r.len = static_cast<INTEGER32>(s.size());
  std::memcpy(r.char_, s.data(), s.size());
  return r;
}

// The pool holds at most 500,000 characters: the records share 40,000 texts.
void build() {
  // Both benchmarks call build(), and the loops below number records by incrementing the max_
  // counters, so these have to start from zero for self to match the slot.
  fu_release_design();
  fu_sext.time_step = 0.1f;
  fu_sext.nbof_property_instance = fu_sext.nbof_property_net = 1;
  // One property for each instance and net makes 400,000 records; one for each of the 400,000 pins
  // would pass the limit.
  fu_sext.nbof_property_pin = 0;  // at most 500,000 property records
  fu_sext.property_instance[0] = {S("DELAY"), S("T")};
  fu_sext.property_net[0] = {S("CAP"), S("R")};
  int32_t idx = 0;
  fu_string_record_t* s = nullptr;
  fu_prop_record_t* p = nullptr;
  // The texts /B0 to /B39999 come to 268,890 characters.
  for (int k = 0; k < 40000; ++k) fu_save_string(S("/B" + std::to_string(k)), &idx, &s);
  for (int32_t n = 1; n <= instances; ++n) {
    fu_net_record_t* r = fu_take_net_slot(++fu_sext.max_net_cur);
    r->self = n;
    r->net_type = fu_net_plain;
    // Stays within 1 to 40000: n = 39999 gives 40000, and n = 40000 wraps to 1.
    r->name = r->sim_path = 1 + n % 40000;
    fu_save_prop_real(1, 2, 3, &idx, &p);
    r->first_prop = idx;
    r->nb_of_property = 1;
  }
  for (int32_t i = 1; i <= instances; ++i) {
    fu_inst_record_t* r = fu_take_inst_slot(++fu_sext.max_inst_cur);
    r->self = i;
    r->sim_path = r->file_path = 1 + i % 40000;
    fu_save_prop_time(1, 2, 3, &idx, &p);
    r->first_prop = idx;
    r->nb_of_property = 1;
    r->nb_of_pin = 2;
    for (int k = 0; k < 2; ++k) {
      // Pins are numbered in sequence, so instance i owns 2i - 1 and 2i, and first_pin_ind with
      // nb_of_pin describes them fully.
      int32_t pin = ++fu_sext.max_pin_cur;
      fu_pin_record_t* pr = fu_take_pin_slot(pin);
      pr->self = pin;
      pr->io_type = k == 0 ? fu_io_in : fu_io_out;
      pr->pin_hdl_priority = 1;
      pr->instance_ind = i;
      // Chains the instances into a ring: the input is on net i, the output on net i + 1, and the
      // last output returns to net 1. Each net thus gets two pins.
      pr->net_ind = k == 0 ? i : 1 + i % instances;
      pr->sim_path = r->sim_path;
      if (k == 0) r->first_pin_ind = pin;
    }
  }
  fu_general_info_counts(&fu_sext.general_info);
}

void BM_FlatWrite(benchmark::State& state) {
  build();
  std::string path = dir + "/design_fu";
  for (auto _ : state) {
    if (!fu_write_design_file(path.c_str())) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_FlatWrite)->Unit(benchmark::kMillisecond);

// Writes its own input file, so it does not depend on BM_FlatWrite having run.
void BM_FlatRead(benchmark::State& state) {
  build();
  std::string path = dir + "/design_fu";
  if (!fu_write_design_file(path.c_str())) state.SkipWithError("write failed");
  std::string file = "design_fu";
  for (auto _ : state) {
    // Drops the design left by build() or by the previous read; this is part of the measured time.
    fu_release_design();
    STATUS_T st{};
    fui_init_dfi(fui_string_record_t{static_cast<int32_t>(dir.size()), dir.data()},
                 fui_string_record_t{9, file.data()}, &st);
    if (st.all != 0) state.SkipWithError("read failed");
    // The reader leaves its descriptor open, and without this each iteration would use up another.
    close(fu_sext.designfile);
  }
}
BENCHMARK(BM_FlatRead)->Unit(benchmark::kMillisecond);

// The static holder makes the scratch directory before main runs. It is declared after dir, so dir
// is still alive when the destructor uses it.
struct Dir {
  Dir() {
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t != nullptr && *t != '\0' ? t : "/tmp") + "/flat-bench-XXXXXX";
    dir = mkdtemp(tmpl.data());
    if (chdir(dir.c_str()) != 0) abort();
  }
  ~Dir() {
    // The files go first because rmdir removes only an empty directory.
    unlink((dir + "/design_fu").c_str());
    unlink((dir + "/debug_fudfi").c_str());
    rmdir(dir.c_str());
  }
} dir_holder;

}  // namespace
