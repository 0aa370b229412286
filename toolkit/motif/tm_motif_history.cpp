// The HISTORY pane and the command entry of the Motif shell: the hooks the
// shell's history and command lines reach them through (set by tm_init), and
// the line the user enters in the command entry.
//
// While the HISTORY page is shown, each line is put into the text and is on
// the screen before the caller goes on. Behind another page nothing of it
// shows: the lines wait and go into the text together (one insertion costs
// the text widget about as much as one line does), when the program flushes
// its display (the end of a line from the user, a wait), when the HISTORY
// page comes to the front, or as soon as the program is idle.
#include <cstring>
#include <string>

#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "tm_interp.h"
#include "tm_motif_internal.h"
#include "tm_platform.h"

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

void tm_motif_command_activate(void (*expand)(tm_string_record_t* line),
                               void (*process)(tm_string_record_t* line, tm_string_record_t* arg,
                                               tm_string_record_t* var),
                               tm_string_record_t* arg, tm_string_record_t* var) {
  XSync(tm_vext.dpy, False);
  char* text = XmTextFieldGetString(tm_vext.entrycmd);
  tm_string_record_t line = {};
  // Used whole (a UTF-8 name included) or refused, naming it: a line
  // longer than 197 characters or holding a control character.
  const bool taken = tm_interp_take_typed(text, 197, &line);
  if (text != nullptr) XtFree(text);
  if (!taken) {
    XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(""));
  } else if (line.len > 0 && line.char_[line.len - 1] == '?') {
    // A setting command completed with its present value, left for editing.
    expand(&line);
    line.char_[line.len < tm_string_max_len ? line.len : tm_string_max_len] = '\0';
    XmTextFieldSetString(tm_vext.entrycmd, line.char_);
  } else {
    process(&line, arg, var);
    XmTextFieldSetString(tm_vext.entrycmd, const_cast<char*>(""));
  }
  XmProcessTraversal(tm_vext.entrycmd, XmTRAVERSE_NEXT_TAB_GROUP);
  XSync(tm_vext.dpy, False);
  xdelayms(50);
}
