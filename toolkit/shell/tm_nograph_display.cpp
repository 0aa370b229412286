// History and journal of a program without a display: the lines go to the
// journal only.
#include <cstring>

#include "tm_shell_defs.h"

void tm_display_list(tm_string_record_t* line_new) {
  if (line_new->len <= 0) return;
  if (line_new->len > 98) line_new->len = 98;
  tm_journal_line(line_new->char_, line_new->len, true);
  line_new->char_[line_new->len] = '\n';
  line_new->char_[line_new->len + 1] = '\0';
  line_new->len += 1;
}

void tm_display_cmd(tm_string_record_t* line_new) {
  if (line_new->len <= 0) return;
  if (line_new->len > 100) line_new->len = 100;
  line_new->char_[line_new->len] = '\0';
  tm_journal_line(line_new->char_, line_new->len, false);
}
