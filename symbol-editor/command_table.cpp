// The parts of the symbol editor's interpreter that both flavours share: the
// description they register, the extra test of the table and LIST OBJ.
#include "command_table.h"

// Holds the second-word test used by the ON/OFF entries of the command table, the handler that
// dumps the objects of the edit file, and the common part of the interpreter's description, which
// a flavour completes before registering it.
bool bm_second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw) {
  return n >= 2 && kw[1].len > 0 && (kw[1].char_[0] == 'o' || kw[1].char_[0] == 'O');
}

void bm_list_obj_cmd(INTEGER16*, bm_array_keyword_t) {
  // Without an edit file the command ends silently.
  if (tm_vext.file_id_edit < 1) return;
  tm_object_list(static_cast<tm_file_index_t>(tm_vext.file_id_edit), &bm_status);
}

tm_interp_program_t bm_interp_program(const tm_command_t* commands, int ncommands) {
  // Zeroes the members not set below, so those left to the flavours are null until filled in.
  tm_interp_program_t p = {};
  p.trace_name = "bm_process_command";
  p.empty_line_trace_name = "BM_PROCESS_COMMAND";
  p.exec_trace_name = "bm_exec_cmd";
  p.exec_line_trace_end = " D ";
  p.commands = commands;
  p.ncommands = ncommands;
  p.split = tm_split_symbol_editor;
  p.subst_limit_grows = true;
  p.top_arg = bm_pext.ext_arg;
  p.top_var = bm_pext.top_var;
  p.msg_error_on = "# error on : ";
  p.msg_invalid_arg = "# found invalid $arg(n) in command line ";
  p.msg_invalid_var = "# found invalid $var(n) in command line ";
  p.msg_bad_first_char = "bad first char !! ";
  p.proc_prefix = "bmp_";
  p.help_list_path = "/brim/help/list_commands";
  p.help_cmd_path = "/brim/help/bm_1_";
  p.step_taken_back = bm_step_taken_back;
  p.taken_back = bm_after_take_back;
  return p;
}
