// SAVe: the sheet written as its next version while editing goes on, the
// SPICE3 netlist made from it, and a running simulator asked to read it again.
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "handlers.h"
#include "kolv5.h"
#include "tm_interp.h"

kv_save_policy_t kv_save_policy = {false, true};
kv_draw_policy_t kv_draw_policy = {false, false, false};

namespace {

constexpr const char* netlister = "pevrank";
constexpr const char* simulator = "spice3.exe";
// The netlister's command line (its name, a blank and the directory) holds
// at most this many characters.
constexpr size_t netlister_line_max = 198;

// Runs the netlister on `dir`: no shell, the directory as its one argument,
// found through PATH. Answers whether it ran and ended with status 0.
bool run_netlister(const char* dir) {
  return tm_run_program_wait({netlister, dir}) == 0;
}

// Whether the sheet directory's netlist exists and can be read, looked at
// without opening it: a named pipe at that name counts as present (nothing
// waits on it, and no writer blocked on it is woken), and the netlister then
// refuses to write into it.
bool netlist_present(const std::string& path) {
  return access(path.c_str(), R_OK) == 0;
}

// The text of /proc/PID/NAME up to its first NUL or newline.
std::string proc_word(const std::string& pid_dir, const char* name) {
  std::string s;
  FILE* f = fopen((pid_dir + "/" + name).c_str(), "re");
  if (f == nullptr) return s;
  char buf[4096];
  const size_t n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  s.assign(buf, n);
  const size_t e = s.find_first_of(std::string("\0\n", 2));
  if (e != std::string::npos) s.resize(e);
  return s;
}

// After a save the edited sheet stands at the version just written, so that
// the next SAVe (or BYE) writes the one after it and no saved version is
// written over. `target` is the slot the save wrote through.
void advance_edit_version(tm_file_index_t edit, int target) {
  if (target < 0 || target >= tm_max_file_slots || edit < 1 || edit > tm_max_file_slots) return;
  const tm_file_io_rec_t& t = tm_vext.filear[target];
  tm_file_io_rec_t& e = tm_vext.filear[edit - 1];
  tm_string_record_t dir;
  tm_string_record_t type;
  INTEGER16 n = 0;
  bool error_found = false;
  tm_get_path_n0version(&t.file_pathname, &dir, &type, &n, &error_found);
  if (error_found || n < 1) return;
  tm_string_record_t digits;
  tm_int16_to_string(n, &digits);
  const std::string link = "_" + std::string(digits.char_, static_cast<size_t>(digits.len));
  tm_copy_const(link.c_str(), &e.link_value);
  tm_copy_line(&t.file_pathname, &e.file_pathname);
  e.version = n;
  e.version_found = true;
}

// The scratch slot that writing a version takes is given back, so that a
// session can save any number of times.
void release_save_slot(int slots_before) {
  if (tm_vext.num_file_open != slots_before + 1 || slots_before < 0 ||
      slots_before >= tm_max_file_slots)
    return;
  if (slots_before + 1 == tm_vext.file_id_edit) return;
  tm_file_io_rec_t& s = tm_vext.filear[slots_before];
  if (s.file_io_id != nullptr) fclose(s.file_io_id);
  s = tm_file_io_rec_t{};
  --tm_vext.num_file_open;
  if (tm_vext.cur_file > tm_vext.num_file_open) tm_vext.cur_file = tm_vext.file_id_edit;
}

}  // namespace

bool kv_write_version(const char* head) {
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  const int slots_before = tm_vext.num_file_open;
  STATUS_T st = {};
  std::string file, why;
  if (!tm_file_save(f, &file, &why, &st)) {
    tm_interp_show(head);
    tm_interp_show_quoted("# !! saving file failed : ", file.c_str(),
                          static_cast<int>(file.size()));
    tm_interp_show(("# !! " + why + " -- the previous version is kept").c_str());
    return false;
  }
  if (tm_vext.num_file_open == slots_before + 1) advance_edit_version(f, slots_before);
  release_save_slot(slots_before);
  kv_note_saved();
  return true;
}

bool kv_simulator_running(const char* name) {
  const uid_t me = getuid();
  DIR* d = opendir("/proc");
  if (d == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* e = readdir(d);
    if (e == nullptr) break;
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    if (strspn(e->d_name, "0123456789") != strlen(e->d_name)) continue;
    const std::string pd = std::string("/proc/") + e->d_name;
    struct stat st;
    if (stat(pd.c_str(), &st) != 0 || st.st_uid != me) continue;
    if (proc_word(pd, "comm") == name) {
      found = true;
      break;
    }
    std::string argv0 = proc_word(pd, "cmdline");
    const size_t slash = argv0.rfind('/');
    if (slash != std::string::npos) argv0.erase(0, slash + 1);
    if (argv0 == name) found = true;
  }
  closedir(d);
  return found;
}

void kv_save_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword) {
  if (*nkeyword != 1) {
    tm_interp_echo("# SAVE ", *nkeyword, keyword, 1);
    tm_interp_show(nb_par_invalid);
    return;
  }
  {
    tm_string_record_t line;
    tm_copy_const("CHEck SHEet", &line);
    kv_array_param_t args;
    kv_array_param_t vars;
    tm_interp_empty_params(args);
    tm_interp_empty_params(vars);
    kv_process_command(&line, args, vars);
  }
  if (tm_vext.num_errors == 1) {
    tm_interp_show("# SAVE ");
    tm_interp_show("# !! 1 Error has been found  ...  ");
    tm_interp_show("# !!   You can not executed The command SAVE when Error .");
    tm_interp_show("# !!   You have to correct the error before SAVE ...");
    tm_interp_show("# !!   or you may  use BYE  instead of SAVE ...");
    return;
  }
  if (tm_vext.num_errors >= 2) {
    tm_interp_show("# SAVE ");
    tm_interp_show("# !! Some Errors has been found  ... ");
    tm_interp_show("# !! You can not executed The command SAVE when Error .");
    tm_interp_show("# !! You have to correct the errors before SAVE ...");
    tm_interp_show("# !!   or you may  use BYE  instead of SAVE ...");
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  kv_sweep_unused_symbols("KV_SAVE_CMD");
  kv_check_all_object(f, status);
  kv_pext.save_to_do = true;
  tm_interp_show(" SAVE ");

  // A save that fails (a full disk, a refused file) is told and counted, and
  // the session goes on with its sheet, so that it can be saved again.
  if (!kv_write_version("# SAVE ")) {
    kv_pext.save_to_do = false;
    return;
  }

  bool netlist_ok = false;
  if (tm_vext.file_id_edit >= 1) {
    const char* dir = tm_slot_dirname(tm_vext.file_id_edit);
    if (dir == nullptr) dir = "";
    const std::string netlist = std::string(dir) + "/spice3file";
    if (kv_save_policy.netlist_only_when_present && !netlist_present(netlist)) {
      tm_debug(" KV_SAVE_CMD : no %s, the netlister is not run\n", netlist.c_str());
    } else if (strlen(netlister) + 1 + strlen(dir) > netlister_line_max) {
      tm_interp_show("# !! SAVE : the directory name is too long for the netlister pevrank ...");
      tm_debug(" KV_SAVE_CMD : directory too long for %s : '%s'\n", netlister, dir);
    } else if (!run_netlister(dir)) {
      // A netlister that failed is counted in the closing summary, as told.
      tm_interp_show("# !! SAVE : the netlister pevrank failed, no request sent to SPICE ...");
      tm_debug(" KV_SAVE_CMD : %s failed on '%s'\n", netlister, dir);
      tm_count_add(&tm_vext.num_errors);
    } else {
      netlist_ok = true;
    }
  }

  tm_wait_sync();
  if (netlist_ok &&
      (!kv_save_policy.requests_only_to_running_simulator || kv_simulator_running(simulator))) {
    char reinput[16] = "reinput";
    kv_send_request(reinput);
    tm_wait_sync();
    char run[16] = "run ";
    kv_send_request(run);
    tm_wait_sync();
  }
  tm_wait_sync();
  kv_pext.save_to_do = false;
}
