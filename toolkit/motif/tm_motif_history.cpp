// The HISTORY pane and the command entry of the Motif shell: the hooks the
// shell's history and command lines reach them through (set by tm_init).
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "tm_motif_internal.h"

void tm_motif_history_pane(const char* text) {
  if (tm_vext.textsession == nullptr || tm_vext.dpy == nullptr) return;
  XmTextInsert(tm_vext.textsession, XmTextGetLastPosition(tm_vext.textsession),
               const_cast<char*>(text));
  XSync(tm_vext.dpy, False);
}

void tm_motif_command_entry(const char* text) {
  if (tm_vext.entrycmd != nullptr) XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(text));
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}
