// Fuzz target of a flat design file through every program that reads it:
// the flat design reader loads it; a file it accepts is translated to HILO
// (gish's translation through the reader's iterators and records), set up
// for simulation (lusp's set-up), looked up by name, run for a short while
// under forces and a clock, reset to time 0 and run again. A file the reader accepts must get
// through all of it: an abort or an exit (the fatal stops), a hang or a
// sanitizer report is a finding.
//
// FLAT_FUZZ_WRITE_SEEDS=<dir> writes a few small designs that use every
// simulation model, buses and sub-nets into <dir> as seeds, and exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "dk_driver.h"
#include "dk_engine.h"
#include "fuln9a.h"
#include "gish_core.h"
#include "gish_reader.h"

namespace {

std::string work_dir;
FILE* sink = nullptr;

// ---- Seeds ----

dkt::pin_spec pin(const char* name, INTEGER16 io, INTEGER32 net, INTEGER32 rise, INTEGER32 fall) {
  dkt::pin_spec p;
  p.pin = name;
  p.io = io;
  p.net = net;
  p.rise = dkt::T(rise);
  p.fall = dkt::T(fall);
  return p;
}

void write_seeds(const std::string& dir) {
  {
    // Gates, a global net with an initial state, a sub-net, a bus read bit
    // by bit and as a whole.
    dkt::flat_builder b;
    const INTEGER32 a = b.net("/a"), c = b.net("/c", 19, dkt::T(1), dkt::T(2), fu_kind_global);
    const INTEGER32 y = b.net("/y", 0, dkt::T(1), dkt::T(1)), z = b.net("/z");
    const INTEGER32 s = b.subnet("/blk/y", y);
    const INTEGER32 bus = b.bus("/d", 4);
    b.inst("AND", "/g1", {pin("A", 1, a, 2, 3), pin("B", 1, c, 1, 1), pin("Y", 2, y, 3, 4)});
    b.inst("NAND", "/g2", {pin("A", 1, s, 1, 2), pin("Y", 2, z, 2, 2)});
    b.inst("OR", "/g3", {pin("A", 1, z, 1, 1), pin("Y", 2, bus + 1, 1, 1)});
    dkt::pin_spec wide = pin("A", 1, bus, 1, 1);
    wide.pin_end = 3;
    b.inst("NOR", "/g4", {wide, pin("Y", 2, a, 2, 1)}, 3);
    dkt::pin_spec bit = pin("A", 1, bus, 1, 1);
    bit.pin_start = 2;
    b.inst("XOR", "/g5", {bit, pin("B", 1, a, 0, 0), pin("Y", 2, bus + 3, 1, 1)});
    b.write(dir + "/gates");
  }
  {
    // The sequential models and the switch.
    dkt::flat_builder b;
    const INTEGER32 clk = b.net("/clk"), d = b.net("/d"), q = b.net("/q"), qb = b.net("/qb");
    const INTEGER32 e = b.net("/e"), l = b.net("/l"), r = b.net("/r", 17);
    dkt::pin_spec cp = pin("CLK", 1, clk, 1, 1);
    cp.edge = "R";
    cp.min_high = cp.min_low = dkt::T(2);
    dkt::pin_spec dp = pin("D", 1, d, 1, 1);
    dp.edge = "X";
    dp.setup = dkt::T(3);
    dp.hold = dkt::T(2);
    dkt::pin_spec rp = pin("RN", 1, r, 1, 1);
    rp.edge = "F";
    b.inst("DFF", "/f", {cp, dp, pin("Q", 2, q, 2, 2), pin("QB", 2, qb, 2, 3), rp});
    dkt::pin_spec ep = pin("E", 1, e, 1, 1);
    ep.edge = "R";
    b.inst("LATCH", "/l", {ep, dp, pin("Q", 2, l, 1, 2)});
    b.inst("STABLE", "/s", {cp, dp, ep});
    dkt::pin_spec sa = pin("A", 4, q, 1, 1), sb = pin("B", 4, l, 2, 1);
    b.inst("SMOS", "/m", {ep, sa, sb});
    b.write(dir + "/sequential");
  }
  exit(0);
}

// ---- One input ----

const char control_file[] =
    "UNIT AND O(Y) I(A, B)\nUNIT NAND O(Y) I(A)\nUNIT OR O(Y) I(A)\nUNIT NOR O(Y) I(A)\n"
    "UNIT NAND2 O(Y) I(A, B)\nUNIT INV O(Y) I(A)\nUNIT DFF O(Q, QB) I(CLK, D, RN)\n";

void translate() {
  static gish::reader_source src;  // the reader's records are kept from one input to the next
  FILE* control = fmemopen(const_cast<char*>(control_file), sizeof control_file - 1, "r");
  if (control == nullptr) return;
  gish::translator t(src, sink, sink, sink);
  try {
    t.write("fuzz", control);
  } catch (const gish::stop&) {
  }
  fclose(control);
}

dk_force_rec_t* new_force(fu_net_record_t* net, char state, INTEGER32 time) {
  auto* f = new dk_force_rec_t{};
  f->net = net;
  f->net_type = net->net_type;
  f->state = state;
  f->time = time;
  return f;
}

// Single forces on the first standard nets and a clock on the first one,
// as FORCe and CLOck PERiod make them.
void stimuli() {
  int forced = 0;
  for (INTEGER32 n = 1; n <= fu_sext.max_net_cur && forced < 3; ++n) {
    fu_net_record_t* net = fu_ptrto_net_rec(n);
    if (net->net_type != fu_net_plain) continue;
    for (auto [state, time] : {std::pair<char, INTEGER32>{17, 0}, {19, 7 + 5 * forced}}) {
      dk_force_rec_t* f = new_force(net, state, time);
      f->previous = dk_ext.last_force;
      (dk_ext.last_force != nullptr ? dk_ext.last_force->next : dk_ext.start_force) = f;
      dk_ext.last_force = f;
    }
    if (forced++ == 0) {
      auto* b = new dk_forceblk_rec_t{};
      b->clock_period = 10;
      b->start_force = new_force(net, 19, 0);
      b->last_force = b->start_force->next = new_force(net, 17, 5);
      b->last_force->previous = b->start_force;
      b->last_force->stop_time = 90;
      dk_ext.start_clock_force_blk = dk_ext.last_clock_force_blk = b;
    }
  }
}

void run_to(INTEGER32 end) {
  dk_ext.time_breaked = false;
  dk_ext.start_time = dk_ext.cur_time;
  dk_ext.end_time = end;
  bool none = false;
  dk_exec_all_event(&none);
}

// What RESet SIM TIMe does before a new run.
void reset_to_zero() {
  dk_ext.start_time = dk_ext.cur_time = dk_ext.end_time = 0;
  dk_ext.cur_inst = nullptr;
  dk_ext.cur_pin = nullptr;
  dk_ext.cur_net = nullptr;
  dk_ext.time_breaked = false;
  dk_init_list_state();
  dk_init_net_state();
}

void simulate(size_t size) {
  dkt::reset_engine();
  tm_vext.cursessfile = sink;
  // A delay choice for every timing index, and the spike settings, from the
  // input's size.
  dk_ext.sim_range_type = static_cast<INTEGER16>(1 + size % 3);
  for (auto& t : dk_ext.timing_ar) t = dk_ext.sim_range_type;
  dk_ext.spike_model = static_cast<INTEGER16>(size / 3 % 4);
  dk_ext.spike_on = size / 12 % 2 == 0;
  dk_init_object_ptr();
  // A lookup by name, as FORCe and LISt make (it indexes every name).
  tm_string_record_t name;
  tm_copy_const("/a", &name);
  fu_net_record_t* found = nullptr;
  dk_find_net(&name, &found);
  stimuli();
  run_to(60);
  run_to(150);
  reset_to_zero();
  run_to(100);
}

template <typename T>
void free_list(T* first) {
  while (first != nullptr) {
    T* next = first->next;
    delete first;
    first = next;
  }
}

// Frees what the engine and the stimuli allocated for this input.
void release_simulation() {
  free_list(dk_ext.cur_event);
  free_list(dk_ext.start_old_event);
  free_list(dk_ext.start_force);
  for (dk_forceblk_rec_t* b = dk_ext.start_clock_force_blk; b != nullptr;) {
    free_list(b->start_force);
    dk_forceblk_rec_t* next = b->next;
    delete b;
    b = next;
  }
  for (INTEGER32 p = 1; p <= fu_sext.max_pin_cur; ++p) {
    fu_pin_record_t* pin = fu_ptrto_pin_rec(p);
    if (pin->pin_end != 0) delete[] dk_bit_states(pin);
  }
  dk_dff_records.clear();
  dk_latch_records.clear();
  dk_stable_records.clear();
  dk_smos_records.clear();
  dk_ext = dk_defref_var_rec_t{};
}

// The working directory goes with the process (one that ends on a finding
// keeps it, with the input as design_fu).
void remove_work_dir() {
  unlink((work_dir + "/design_fu").c_str());
  unlink((work_dir + "/debug_fudfi").c_str());
  rmdir(work_dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = getenv("FLAT_FUZZ_WRITE_SEEDS")) write_seeds(seeds);
  char tmpl[] = "/tmp/flat-run-fuzz-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (made == nullptr) {
    perror("flat_run_fuzz: working directory");
    exit(1);
  }
  work_dir = made;
  atexit(remove_work_dir);
  if (chdir(work_dir.c_str()) != 0) return 0;
  sink = fopen("/dev/null", "w");
  dk_run_event_limit = 20000;
  // The reader's and the simulator's messages; keep the fuzzer's own.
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
  fu_release_design();
  fui_init_dfi(fui_string_record_t{static_cast<int32_t>(dir.size()), dir.data()},
               fui_string_record_t{9, file}, &st);
  if (st.all == 0) {
    translate();
    simulate(size);
    release_simulation();
  }
  if (fu_sext.designfile >= 0) close(fu_sext.designfile);
  fu_sext.designfile = -1;
  fu_release_design();
  return 0;
}
