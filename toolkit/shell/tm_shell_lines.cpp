// The history and command-entry lines of the Motif flavour and of programs
// without a display: each line goes to the journal and to the flavour's hook.
// The Xlib flavour draws these lines into its own viewports instead.
#include <cstring>

#include "tm_shell_defs.h"
#include "tm_vext.h"

void tm_upd_display_list(bool) {}
void tm_regen_display_list() {}
void tm_again_action(tm_point16_t) {}
void tm_backsp_action(tm_point16_t) {}
void tm_chardel_action(tm_point16_t) {}

tm_shell_text_hook_t tm_history_pane_hook = nullptr;
tm_shell_text_hook_t tm_command_entry_hook = nullptr;

namespace {

// The history pane shows the first 98 characters of a line.
void show_in_pane(tm_string_record_t* line) {
  if (line->len > 98) line->len = 98;
  line->char_[line->len] = '\n';
  line->char_[line->len + 1] = '\0';
  line->len += 1;
  if (tm_history_pane_hook != nullptr) tm_history_pane_hook(line->char_);
}

}  // namespace

void tm_display_list(tm_string_record_t* line_new) {
  if (line_new->len <= 0) return;
  // The journal keeps the line whole: replayed as a command file, a line
  // cut here would run another command, or write under another name. Only
  // the history pane shows the first 98 characters.
  tm_journal_line(line_new->char_, line_new->len, true);
  show_in_pane(line_new);
}

void tm_display_text(const char* text, INTEGER32 len) {
  if (len <= 0) return;
  tm_journal_line(text, len, true);
  tm_string_record_t line;
  line.len = len < 98 ? len : 98;
  memcpy(line.char_, text, static_cast<size_t>(line.len));
  line.char_[line.len] = '\0';
  show_in_pane(&line);
}

void tm_display_cmd(tm_string_record_t* line_new) {
  if (line_new->len <= 0) return;
  if (line_new->len > 100) line_new->len = 100;
  line_new->char_[line_new->len] = '\0';
  if (tm_command_entry_hook != nullptr) tm_command_entry_hook(line_new->char_);
  tm_journal_line(line_new->char_, line_new->len, false);
}
