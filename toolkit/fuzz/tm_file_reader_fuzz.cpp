// Fuzz target of the data file reader: the input is a data file. It is loaded
// into a slot, listed with the object dump and copied the way a save copies
// (live objects renumbered, then their links), and the sheet's nets and
// structure are checked. A bad file must take the fatal
// status path (which returns here by a jump); anything else the sanitizers or
// libFuzzer see is a finding.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tm_mod0.h"

namespace {

jmp_buf fatal_return;

// The directory the slots name. The input is read from memory and nothing is
// written, so the directory is only a name and is never created: a run
// leaves nothing behind.
const std::string work_dir = "/nonexistent/tm-fuzz";

tm_string_record_t rec(const std::string& s) {
  tm_string_record_t r{};
  tm_copy_string(s.data(), static_cast<INTEGER32>(s.size()), &r);
  return r;
}

void run_one(const uint8_t* data, size_t size) {
  STATUS_T st{};
  tm_vext = tm_defref_var_rec_t{};
  for (auto& e : tm_curfamily) e = 0;
  tm_vext.init_done = true;
  tm_vext.dim_pin = 1000;
  tm_vext.num_file_open = 2;
  tm_vext.cur_file = 1;
  tm_file_io_rec_t& slot = tm_vext.filear[0];
  slot.version_found = true;
  slot.dirname = rec(work_dir);
  slot.file_pathname = rec(work_dir + "/sheet.tm_1");
  slot.file_io_id = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (slot.file_io_id == nullptr) return;
  tm_file_load_stream(1, slot.file_pathname, false);
  tm_object_list(1, &st);

  // The save's two passes into slot 2.
  tm_file_create_new(&slot.file_pathname, 2, &st);
  INTEGER16 n = 0;
  tm_file_inq_max_object_id(1, &n, &st);
  if (n > 2) tm_set_object_deleted(1, 2, true, &st);
  for (INTEGER16 k = 1; k <= n; ++k) {
    bool deleted = false;
    tm_inq_object_deleted(1, k, &deleted, &st);
    INTEGER16 t = 0;
    if (!deleted) tm_object_copy_bye(1, k, 2, &t, &st);
    tm_vext.source_to_target[k] = deleted ? 0 : t;
  }
  for (INTEGER16 k = 1; k <= n; ++k) {
    bool deleted = false;
    tm_inq_object_deleted(1, k, &deleted, &st);
    if (!deleted) tm_object_copy_bye_link(1, k, 2, &st);
  }

  // The sheet walks: the bus check of every net, then the structural check
  // (its first finding takes the fatal path).
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(1, &fam, &net, &st);
  for (; net >= 1 && net <= n; kv_inq_next_net_id(1, &net, &st)) {
    INTEGER16 errors = 0;
    bool ok = false;
    kv_check_bus_net(1, net, &errors, &ok);
  }
  kv_check_all_object(1, &st);
}

}  // namespace

extern "C" void tm_fuzz_abort() noexcept {
  longjmp(fatal_return, 1);
}

static void quiet_history(const tm_string_record_t*) {}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tm_history_hook = quiet_history;
  // The reader's messages go to the standard output; keep the fuzzer's own.
  if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (setjmp(fatal_return) == 0) run_one(data, size);
  FILE*& f = tm_vext.filear[0].file_io_id;
  if (f != nullptr) {
    fclose(f);
    f = nullptr;
  }
  return 0;
}
