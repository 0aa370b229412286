// The HISTORY pane and the command entry of the Motif shell: the hooks the
// shell's history and command lines reach them through (set by tm_init).
//
// While the HISTORY page is shown, each line is put into the text and is on
// the screen before the caller goes on. Behind another page nothing of it
// shows: the lines wait and go into the text together (one insertion costs
// the text widget about as much as one line does), when the program flushes
// its display (the end of a line from the user, a wait), when the HISTORY
// page comes to the front, or as soon as the program is idle.
#include <string>

#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "tm_motif_internal.h"

namespace {

// Lines for the HISTORY text not inserted yet.
std::string pending;
bool idle_insert_due = false;
// A command file that writes a great deal is shown in pieces of this size.
constexpr size_t pending_max = 64 * 1024;

bool history_page_shown() {
  return tm_vext.tabStack != nullptr && motif_tabStack_get_current_page(tm_vext.tabStack) == 2;
}

Boolean insert_when_idle(XtPointer) {
  idle_insert_due = false;
  tm_motif_history_insert();
  return True;
}

}  // namespace

void tm_motif_history_insert() {
  if (pending.empty() || tm_vext.textsession == nullptr) return;
  XmTextInsert(tm_vext.textsession, XmTextGetLastPosition(tm_vext.textsession), pending.data());
  pending.clear();
}

void tm_motif_history_pane(const char* text) {
  if (tm_vext.textsession == nullptr || tm_vext.dpy == nullptr) return;
  pending += text;
  if (history_page_shown() || pending.size() >= pending_max || tm_vext.app == nullptr) {
    tm_motif_history_insert();
    if (history_page_shown()) XSync(tm_vext.dpy, False);
    return;
  }
  if (!idle_insert_due) {
    XtAppAddWorkProc(tm_vext.app, insert_when_idle, nullptr);
    idle_insert_due = true;
  }
}

void tm_motif_command_entry(const char* text) {
  if (tm_vext.entrycmd != nullptr) XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(text));
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}
