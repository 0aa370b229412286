// The history and command-entry lines of the Motif flavour and of programs
// without a display: each line goes to the journal and to the flavour's hook.
// The Xlib flavour draws these lines into its own viewports instead.
#include "tm_shell_defs.h"
#include "tm_vext.h"

void tm_upd_display_list(bool) {}
void tm_regen_display_list() {}
void tm_again_action(tm_point16_t) {}
void tm_backsp_action(tm_point16_t) {}
void tm_chardel_action(tm_point16_t) {}

tm_shell_text_hook_t tm_history_pane_hook = nullptr;
tm_shell_text_hook_t tm_command_entry_hook = nullptr;

void tm_display_list(tm_string_record_t* line_new) {
  if (line_new->len <= 0) return;
  // The journal keeps the line whole: replayed as a command file, a line
  // cut here would run another command, or write under another name. Only
  // the history pane shows the first 98 characters.
  tm_journal_line(line_new->char_, line_new->len, true);
  if (line_new->len > 98) line_new->len = 98;
  line_new->char_[line_new->len] = '\n';
  line_new->char_[line_new->len + 1] = '\0';
  line_new->len += 1;
  if (tm_history_pane_hook != nullptr) tm_history_pane_hook(line_new->char_);
}

void tm_display_cmd(tm_string_record_t* line_new) {
  if (line_new->len <= 0) return;
  if (line_new->len > 100) line_new->len = 100;
  line_new->char_[line_new->len] = '\0';
  if (tm_command_entry_hook != nullptr) tm_command_entry_hook(line_new->char_);
  tm_journal_line(line_new->char_, line_new->len, false);
}
