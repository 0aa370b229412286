// A symbol saved by brim read back with the toolkit's own reader, for the
// tests that link the toolkit.
#pragma once

#include <string>

#include "tm_mod0.h"
#include "tm_shell.h"

namespace brimtest {

// Starts the toolkit without a display and opens the symbol saved in
// `symbol_dir`: its file slot; `st` says whether it opened.
inline tm_file_index_t open_saved_symbol(const std::string& symbol_dir, STATUS_T* st) {
  tm_init_nograph(st);
  tm_string_record_t d, type;
  tm_copy_const(symbol_dir.c_str(), &d);
  tm_copy_const("symbol", &type);
  tm_file_index_t slot = 0;
  tm_file_open(&d, &type, &slot, st);
  return slot;
}

}  // namespace brimtest
