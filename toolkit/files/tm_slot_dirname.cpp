// The directory of a file slot's design, for the window title. Kept in a file
// of its own so that a program may supply its own definition instead.
#include "tm_files.h"

const char* tm_slot_dirname(INTEGER32 file_id) {
  if (file_id < 1 || file_id > tm_vext.num_file_open || file_id > tm_max_file_slots) return nullptr;
  const tm_string_record_t& d = tm_vext.filear[file_id - 1].dirname;
  if (d.len <= 0 || d.len > tm_string_max_len) return nullptr;
  return d.char_;
}
