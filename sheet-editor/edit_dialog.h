// The outside edit dialog kolvEDitDB and the commands that start it.
#pragma once

#include <string>
#include <vector>

#include "kolv5.h"

// The program name of the dialog, looked up on PATH.
inline constexpr const char* kv_edit_dialog_program = "kolvEDitDB";

// Runs kolvEDitDB with `args` (a handle, then name and value pairs) as a
// co-process: started without a shell, each argument reaches it as one
// argument, unchanged; every line it prints runs as a command. Returns when
// its output has ended.
void kv_run_edit_dialog(const std::vector<std::string>& args);

void kv_edit_instance_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_edit_net_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_edit_pin_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
