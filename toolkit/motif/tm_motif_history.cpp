// The HISTORY pane and the command entry of the Motif shell, with the
// journal beside them. Without the window (a program started without a
// display) the lines go to the journal only.
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "tm_vext.h"
#include "tm_shell_defs.h"

void tm_display_list(tm_string_record_t* line_new) {
  if (line_new->len <= 0) return;
  if (line_new->len > 98) line_new->len = 98;
  tm_journal_line(line_new->char_, line_new->len, true);
  line_new->char_[line_new->len] = '\n';
  line_new->char_[line_new->len + 1] = '\0';
  line_new->len += 1;
  if (tm_vext.textsession == nullptr || tm_vext.dpy == nullptr) return;
  XmTextInsert(tm_vext.textsession, XmTextGetLastPosition(tm_vext.textsession), line_new->char_);
  XSync(tm_vext.dpy, False);
}

void tm_display_cmd(tm_string_record_t* line_new) {
  if (line_new->len <= 0) return;
  if (line_new->len > 100) line_new->len = 100;
  line_new->char_[line_new->len] = '\0';
  if (tm_vext.entrycmd != nullptr) XmTextFieldSetString(tm_vext.entrycmd, line_new->char_);
  tm_journal_line(line_new->char_, line_new->len, false);
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}
