// The description of the logic simulator's interpreter that both flavours
// register, each with its table built from the one list.
#include "command_table.h"

tm_interp_program_t dk_interp_program(const tm_command_t* commands, int ncommands) {
  tm_interp_program_t p = {};
  p.trace_name = "DK_PROCESS_COMMAND";
  p.exec_trace_name = "dk_exec_cmd";
  p.commands = commands;
  p.ncommands = ncommands;
  // Only a command that opens with a quote runs to its closing quote; a
  // ";" inside quotes later in a command ends the command.
  p.split = tm_split_opening_quote;
  p.subst_limit_grows = false;
  p.top_arg = dk_ext.ext_arg;
  p.top_var = dk_ext.top_var;
  p.msg_unknown = "#  !!! Unknown Command  ?? ";
  p.msg_error_on = "# Error on : ";
  p.msg_invalid_arg = "# Found invalid $ARG(n) in command line ";
  p.msg_invalid_var = "# Found invalid $VAR(n) in command line ";
  p.msg_bad_first_char = "BAD First CHAR !! ";
  p.proc_prefix = "dkp_";
  p.proc_not_found_blank = true;
  p.help_list_path = "/lusp/help/list_commands";
  p.help_cmd_path = "/lusp/help/dk_1_";
  p.exec_own_tables = true;
  return p;
}
