// The logic simulator's Motif menus and dialogs: the twelve built-in menus
// and their callbacks, the tool-bar buttons, the time dialogs of RUN and
// VIEw TIMe, the sheet selection for the CONTEXT page and the quick-message
// box.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <Xm/FileSB.h>
#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "lusp8.h"
#include "tm_interp.h"
#include "tm_motif.h"
#include "tm_platform.h"

// Turns menu choices into command lines for the simulator's interpreter. Callbacks with a fixed
// line hand it straight to run, while the time dialogs and the sheet selection first collect a
// value, check it, and either run a line built from it or refuse it with a message. Messages go
// through one shared text buffer that the quick-message box then shows. The menu tables tie labels
// to these callbacks, and the hooks at the end give the shell outside access to the tables and to
// the tool-bar actions.
void dk_process_command(tm_string_record_t* loc_str_cmd, tm_string_record_t* arg_father,
                        tm_string_record_t* var_father);
extern char dk_error_message[4096];

// Both names keep their start values until a directory is accepted in the sheet selection, which
// then overwrites them together.
char dk_cur_dir[512] = ".";
char dk_cur_sheet_name[512] = "NewSheet";

void dk_set_quick_message() {
  // Shows whatever the buffer holds at the moment, so the text must be written into
  // dk_error_message before this is called.
  tm_quick_message(dk_error_message);
}

namespace {

void run(const std::string& text) {
  // The line goes through the same command routine for every menu entry, with the argument and
  // variable records of dk_ext as its context. No result comes back, so a callback cannot tell
  // here whether the line was accepted.
  tm_interp_run_text(text, dk_process_command, dk_ext.ext_arg, dk_ext.top_var);
}

void message(const char* text) {
  // The text is passed as an argument to "%s", so a percent sign in a file name is shown as it is.
  // Text beyond 4095 characters is cut, and the buffer stays terminated.
  snprintf(dk_error_message, sizeof dk_error_message, "%s", text);
  dk_set_quick_message();
}

void flush() {
  // XSync waits until the X server has handled the requests sent so far; False keeps the events
  // already queued. Without a display there is nothing to wait for.
  if (tm_vext.dpy != nullptr) XSync(tm_vext.dpy, False);
}

// The callbacks made here ignore all three Motif arguments, so the command text has to be fixed
// for each function, which is why each entry gets a function of its own.
#define DK_LINE_CB(NAME, LINE)              \
  void NAME(Widget, XtPointer, XtPointer) { \
    run(LINE);                              \
  }
// Lines with "def key" do not act on the sheet at once: they bind one key to MARK RECTANGLE and
// its "u" partner to the area command. Zoom uses b1, SEL AREA All uses b3 and the other area
// choices use b2, so a new b2 choice replaces the previous one but leaves b1 and b3 alone. The SEL
// AREA and UNSEL AREA lines also set SMASH themselves, so they do not depend on what an earlier
// choice left.
DK_LINE_CB(CheckSheet_cb, " CHECK SHEET ")
DK_LINE_CB(ViewAll_cb, " View ALL ")
DK_LINE_CB(SetViewArea_cb, "def key b1 'MARK RECTANGLE ';def key b1u 'view area'")
DK_LINE_CB(ViewDown_cb, " View Down ")
DK_LINE_CB(ViewUp_cb, " View Up ")
DK_LINE_CB(SetSelAreaAll_cb, "SMASH OFF;DEF KEY b3 'MARK RECTANGLE ';DEF KEY b3u 'SEL AREA All '")
DK_LINE_CB(SetSelAreaInst_cb, "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Inst '")
DK_LINE_CB(SetSelAreaNet_cb, "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Net '")
DK_LINE_CB(SetSelVertexNet_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Vertex '")
DK_LINE_CB(SetSelAreaProp_cb, "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Prop '")
DK_LINE_CB(SetSelAreaFirst_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA First '")
DK_LINE_CB(UnSetUnSelAll_cb, " UNSEL ALL ")
DK_LINE_CB(UnSetUnSelAreaAll_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA All '")
DK_LINE_CB(UnSetUnSelAreaInst_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Inst '")
DK_LINE_CB(UnSetUnSelVertexNet_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Vertex '")
DK_LINE_CB(UnSetUnSelAreaProp_cb,
           "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Prop '")
DK_LINE_CB(UnSetUnSelAreaFirst_cb,
           "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA First '")
DK_LINE_CB(Set_Base_Point_cb, " def key b2 BASEPOINT ; def key b2u '' ")
DK_LINE_CB(DoViewResultsListCmd_cb, " View  Windows LIST ")
DK_LINE_CB(DoViewResultsTRaceCmd_cb, " View  Windows TRACE ")
DK_LINE_CB(Displays_F_Keys_cb, " ! luspKeysDB ")
DK_LINE_CB(OnHelpQo, " ! qo ")
#undef DK_LINE_CB

void DoPopCmd_cb(Widget, XtPointer, XtPointer) {
  run(" POP ");
  // Shown after the POP line has been handed over, whatever came of it.
  message("  !! Pop Results  Window ?? \n");
}

void OnAbout_cb(Widget, XtPointer, XtPointer) {
  message(" VELUMORA  version 3.0 \n LUSP logic simulator \n\n");
}

void Basic_Help_Doing_Logic_Simul_cb(Widget, XtPointer, XtPointer) {
  message(
      "         the EDIT Schematic SHOULT NOT HAVE Errors ...\n \n note :  You  May ONLY Logic "
      "Simulate the Initial Already Expanded Shematic...\n         ex : hovra  i2lcounter4  typ  "
      "sim_script1_i2lcounter4 ...\n \n hovra                     simulator name \n i2lcounter4   "
      "           Schematic name \n typ                      using typical Delay \n "
      "sim_script1_i2lcounter4  file whith initial Simulation Command  \n \n You  May  exec extra "
      "simulation using 'Run time' command \n \n You  May  View External Sheet using 'View Sheet' "
      "command \n \n");
}

void Basic_Help_Simul_Viewing_Results_cb(Widget, XtPointer, XtPointer) {
  message(
      " To  View the Logic  Simulation Results ...\n See Results  Window :  1rst Page\n   -> "
      "Results as  text values \n   -> Results as  plot values \n You  May  swith the results "
      "using 'POP' command \n -> typing POP in  Top Command  Entry ...\n -> exec POP  via  Menu 4  "
      "...\n \n");
}

void quit_cb(Widget, XtPointer, XtPointer) {
  motif_main_quit();
}

// ---- Time dialogs ----

// The whole text of a dialog's time field.
std::string field_text(Widget field) {
  // Motif returns an allocated copy that the caller must release with XtFree, so the text is moved
  // into a std::string first. A null result is read as an empty field.
  char* text = XmTextFieldGetString(field);
  std::string s = text != nullptr ? text : "";
  if (text != nullptr) XtFree(text);
  return s;
}

// A time of at most 92 characters is run; a longer one is refused whole,
// since cutting it would run another time ("...0250" cut to "...025").
template <const char* Head>
void time_ok(Widget, XtPointer client, XtPointer) {
  // The client data is the text field that time_dialog registered, not the dialog. As that slot is
  // taken, the command head comes in as a template argument instead, giving one callback per
  // command.
  const std::string t = field_text(static_cast<Widget>(client));
  if (t.empty()) {
    message("  !! Error : Invalid Time Value ??\n");
  } else if (t.size() > 92) {
    // The refused text is shortened for display only: 95 characters are shown whole, while of 120
    // the first 100 are shown, followed by " ...".
    const std::string shown = t.size() > 100 ? t.substr(0, 100) + " ..." : t;
    message(("  !! Error : Invalid Time Value ( longer than 92 characters ) ??\n '" + shown + "'\n")
                .c_str());
  } else {
    // With run_head and "1000" in the field the line is " RUN 1000 ". The blanks in the head and
    // at the end keep the time a separate word.
    run(std::string(Head) + t + " ");
  }
  flush();
}

// These are named arrays because a string literal cannot be a template argument; an object with
// static storage can.
constexpr char run_head[] = " RUN ";
constexpr char list_head[] = " View Time List  ";
constexpr char trace_head[] = " View Time Trace  ";

// Builds a box with one time field and an OK button; ok must be a callback that expects the field
// widget as client data.
void time_dialog(const char* name, const char* label, XtCallbackProc ok) {
  Widget d = XmCreateInformationDialog(tm_vext.top_window, const_cast<char*>(name), nullptr, 0);
  Widget rc = XtVaCreateManagedWidget("rowcol", xmRowColumnWidgetClass, d, XmNorientation,
                                      XmVERTICAL, nullptr);
  XmString s =
      XmStringCreateLtoR(const_cast<char*>(label), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
  XtVaCreateManagedWidget("label", xmLabelGadgetClass, rc, XmNlabelString, s, nullptr);
  // The label keeps its own copy of the string, so it can be freed as soon as the gadget exists.
  XmStringFree(s);
  Widget field = XtVaCreateManagedWidget(" Time ", xmTextFieldWidgetClass, d, nullptr);
  XmTextFieldSetString(field, const_cast<char*>("1000"));
  // Registering the field itself, not its text, lets the callback read what the user has typed by
  // the time OK is pressed.
  XtAddCallback(d, XmNokCallback, ok, field);
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  XtManageChild(d);
  // The create call returns the message box; its parent is the dialog shell, which is the widget
  // that can be popped up.
  XtPopup(XtParent(d), XtGrabNone);
  flush();
}

void DoRunCmd_cb(Widget, XtPointer, XtPointer) {
  time_dialog("Run Extra Simulation Time", "Give the New Extra Simulation Time \n",
              time_ok<run_head>);
}
void DoViewTimeListCmd_cb(Widget, XtPointer, XtPointer) {
  time_dialog("View Time List Time", "Give the New Time \n", time_ok<list_head>);
}
void DoViewTimeTraceCmd_cb(Widget, XtPointer, XtPointer) {
  time_dialog("View Time Trace Time", "Give the New Time \n", time_ok<trace_head>);
}

// ---- Sheet selection ----

// A path that reaches a command line as one word: no blank, no ";", no
// quote, nothing outside the printable range.
bool plain_word(const std::string& s) {
  if (s.empty()) return false;
  // Bytes above 127 are refused whether char is signed or not: as negative values they fall under
  // the blank, as positive ones they lie above "~". So "/lib/cnt4" passes and "/lib/my cnt" fails
  // at the blank. A comma is refused too.
  for (char c : s)
    if (c <= ' ' || c > '~' || c == ';' || c == '\'' || c == '"' || c == ',') return false;
  return true;
}

// True only if every right in mode is granted; F_OK asks merely whether the path exists.
bool rights(const std::string& p, int mode) {
  return access(p.c_str(), mode) == 0;
}

// The chosen sheet.tm's directory is shown as an auxiliary sheet. The
// working directory stays as it was: the sheet directory, the flat design
// and the symbol paths of the sheets given at start keep their meaning, so
// the chosen sheet is named by its full path.
void OpenOKExistingSheet_cb(Widget, XtPointer, XtPointer call) {
  flush();
  auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
  // Stays null when the callback brings no value or the conversion yields none; the choice then
  // counts as an empty string and goes through the same directory test.
  char* text = nullptr;
  if (cbs != nullptr && cbs->value != nullptr)
    XmStringGetLtoR(cbs->value, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
  const std::string chosen = text != nullptr ? text : "";
  if (text != nullptr) XtFree(text);
  std::string path, parent, name;
  if (!tm_motif_chosen_directory(chosen, &path, &parent, &name)) {
    // Refused with its name: a directory that cannot be found, or whose
    // path is longer than the 504 characters the sheet names hold.
    message(tm_motif_chosen_directory_refusal(chosen).c_str());
    return flush();
  }
  // Set before the rights are tested, so they name the latest directory found even if the sheet is
  // refused below. The limit of 504 characters plus the terminator fits the 512-byte arrays.
  snprintf(dk_cur_dir, sizeof dk_cur_dir, "%.504s", parent.c_str());
  snprintf(dk_cur_sheet_name, sizeof dk_cur_sheet_name, "%.504s", name.c_str());
  // An empty msg means no test has failed. The first failing test fills it and ends the chain, so
  // existence is tested before the rights on the file, and a missing sheet.tm is not reported as a
  // rights problem.
  char msg[2048] = "";
  if (!rights(parent, R_OK | W_OK | X_OK) || !rights(path, R_OK | W_OK | X_OK)) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on '%s'...you can not  edit the Sheet '%s' \n\n",
             parent.c_str(), name.c_str());
  } else if (!rights(path + "/sheet.tm", F_OK)) {
    snprintf(msg, sizeof msg, " !! Error ... '%s' is Not a Sheet '%s' \n\n", parent.c_str(),
             name.c_str());
  } else if (!rights(path + "/sheet.tm", R_OK | W_OK)) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on files under  '%s'... Please Unprotec all "
             "files + dir \n\n",
             name.c_str());
  } else if (!plain_word(path)) {
    // The path is about to be joined to a command line, where a blank or ";" would stop it from
    // being one word.
    snprintf(msg, sizeof msg, " !! Error ... Invalid Sheet name '%s' \n\n", name.c_str());
  }
  if (msg[0] != '\0') {
    message(msg);
    return flush();
  }
  // The page is tested again because it may have changed while the dialog was open. On another
  // page the chosen names stay set, but no sheet is shown.
  if (tm_vext.numpage == 1) {
    // VIEw SHEet marks the other sheet viewed (for POP and the closing)
    // only when it showed it: a refused line (too long, sheet unreadable)
    // leaves no viewed sheet behind for POP to switch to.
    run(" VIEw Sheet  " + path);
    flush();
    xdelayms(50);
  }
}

void OpenFileSelExistingSheet_cb(Widget, XtPointer, XtPointer) {
  // numpage counts from 0, so 1 is what the message calls Page 2.
  if (tm_vext.numpage != 1) {
    return message(
        " !! Error : You may vie a new schemativ ONLY in Context Window  ...\n --> Please Switch "
        "to Page 2 = Context Window\n \n");
  }
  Arg args[2];
  XmString pat = XmStringCreateLocalized(const_cast<char*>("*/sheet.tm"));
  XtSetArg(args[0], XmNpattern, pat);
  XtSetArg(args[1], XmNresizePolicy, XmRESIZE_NONE);
  Widget d = XmCreateFileSelectionDialog(tm_vext.top_window, const_cast<char*>("filesb"), args, 2);
  // The dialog has its own copy of the pattern once created.
  XmStringFree(pat);
  XtUnmanageChild(XmFileSelectionBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  // Keeps the user from typing another filter, so the list stays with sheet.tm files.
  XtSetSensitive(XmFileSelectionBoxGetChild(d, XmDIALOG_FILTER_TEXT), False);
  XtAddCallback(d, XmNokCallback, OpenOKExistingSheet_cb, nullptr);
  // Motif takes the box down itself on OK or Cancel, so neither needs code for it and no cancel
  // callback is added.
  XtVaSetValues(d, XmNautoUnmanage, True, nullptr);
  // Done before the dialog is managed, so it already has its fitted size when it appears.
  tm_motif_fit_dialog_to_screen(d);
  XtManageChild(d);
}

// ---- Menu tables ----

#define PB TM_MOTIF_MENU_PUSH
// A separator has a path like any entry but no callback.
#define SEP TM_MOTIF_MENU_SEPARATOR

// The first part of a path is the menu, the rest the entry's label. Entries can be added freely,
// as the count is taken from the array size.
OpenMotif_RefMenuItem dk_menu_items01[] = {
    PB("/File/Open New Schematic", OpenFileSelExistingSheet_cb),
    SEP("/File/_sep1"),
    PB("/File/Quit", quit_cb),
};
OpenMotif_RefMenuItem dk_menu_items02[] = {
    PB("/Options/Check Sheet", CheckSheet_cb),
};
OpenMotif_RefMenuItem dk_menu_items03[] = {
    PB("/Help/About", OnAbout_cb),
    SEP("/Help/_sep1"),
    PB("/Help/Doing_Logic_Simulation ", Basic_Help_Doing_Logic_Simul_cb),
    SEP("/Help/_sep2"),
    PB("/Help/Viewing SimulationResults ", Basic_Help_Simul_Viewing_Results_cb),
    SEP("/Help/_sep2"),
    PB("/Help/All VELUMORA Help", OnHelpQo),
};
OpenMotif_RefMenuItem dk_menu_items11[] = {
    PB("/Do/Check The Schematic   (<Cntl>F7) ", CheckSheet_cb),
    SEP("/Do/sep"),
    PB("/Do/Displays All F Keys Actions  (Home Key)", Displays_F_Keys_cb),
};
OpenMotif_RefMenuItem dk_menu_items12[] = {
    PB("/View/View All  the Page             (<Shift>F12)", ViewAll_cb),
    SEP("/View/sep1"),
    PB("/View/Zoom Into the Page  [B1]       (F12)", SetViewArea_cb),
    SEP("/View/sep2"),
    PB("/View/View Down (Instance Selected)  (F8)", ViewDown_cb),
    PB("/View/View Up)                       (F9)", ViewUp_cb),
};
// The button in brackets is the one the callback binds; choosing the entry selects nothing until
// that button is used.
OpenMotif_RefMenuItem dk_menu_items13[] = {
    PB("/Select/Select Area ALL    [B3]    (F1>)", SetSelAreaAll_cb),
    SEP("/Select/sep1"),
    PB("/Select/Select Area INST   [B2]    (F1<Shift)", SetSelAreaInst_cb),
    PB("/Select/Select Area NET    [B2]   ", SetSelAreaNet_cb),
    PB("/Select/Select Area VERtex [B2]    (F1<Cntl>)", SetSelVertexNet_cb),
    PB("/Select/Select Area Prop   [B2]   ", SetSelAreaProp_cb),
    SEP("/Select/sep2"),
    PB("/Select/Select Area First  [B2]   ", SetSelAreaFirst_cb),
};
// The first entry unselects at once, while the area entries only rebind b2.
OpenMotif_RefMenuItem dk_menu_items14[] = {
    PB("/UnSelect/UnSelect ALL         [B2]   (F2)", UnSetUnSelAll_cb),
    SEP("/UnSelect/sep1"),
    PB("/UnSelect/UnSelect Area ALL    [B2]   (F2<Shift>)", UnSetUnSelAreaAll_cb),
    SEP("/UnSelect/sep2"),
    PB("/UnSelect/UnSelect Area INST   [B2]   (F2<Cntl>)", UnSetUnSelAreaInst_cb),
    PB("/UnSelect/UnSelect Area VERtex [B2]   (F2<Alt>)", UnSetUnSelVertexNet_cb),
    PB("/UnSelect/UnSelect Area Prop   [B2]", UnSetUnSelAreaProp_cb),
    SEP("/UnSelect/sep3"),
    PB("/UnSelect/UnSelect Area First  [B2]", UnSetUnSelAreaFirst_cb),
};
// This also takes over b2, so an area choice made on that button before no longer applies.
OpenMotif_RefMenuItem dk_menu_items15[] = {
    PB("/EDit/Set the BasePoint (for Move    Etc)       [B2]     (<Cntl>F6)", Set_Base_Point_cb),
};
OpenMotif_RefMenuItem dk_menu_items16[] = {
    PB("/Get Comp/Get Schematic (View Sheet IN Edit OR Context Window)",
       OpenFileSelExistingSheet_cb),
};
// The 1000 of the label is just the value preset in the time dialog; the user can change it before
// pressing OK.
OpenMotif_RefMenuItem dk_menu_items17[] = {
    PB("/Logic Simulation/Run 1000 ns ", DoRunCmd_cb),
    PB("/Logic Simulation/POP Windows (Results    OR Context)", DoPopCmd_cb),
};
OpenMotif_RefMenuItem dk_menu_items18[] = {
    PB("/View Results In LIST or TRACE/LIST  Results ", DoViewResultsListCmd_cb),
    PB("/View Results In LIST or TRACE/TRACE Results ", DoViewResultsTRaceCmd_cb),
};
// Unlike the LIST and TRACE entries of the menu before, these ask for a time first and then run
// the line with it.
OpenMotif_RefMenuItem dk_menu_items19[] = {
    PB("/Set Start Time In LIST or TRACE/LIST  Time Results", DoViewTimeListCmd_cb),
    PB("/Set Start Time In LIST or TRACE/TRACE Time Results", DoViewTimeTraceCmd_cb),
};
#undef PB
#undef SEP

}  // namespace

// The shell's hooks.
#define DK_MENU(NN, TIP)                                                                 \
  INTEGER32 tm_nmenu_items##NN = sizeof dk_menu_items##NN / sizeof dk_menu_items##NN[0]; \
  OpenMotif_RefMenuItem* tm_menu_items##NN = dk_menu_items##NN;                          \
  const char* tm_Menu##NN##_tooltip = TIP;                                               \
  void menu##NN##_path_cb(Widget w, XtPointer, XtPointer) {                              \
    printf("Debug : dk_menu" #NN "_path_cb : widget %p\n", static_cast<void*>(w));       \
  }
// Each use defines a count, a table pointer, a tooltip and a path callback with external linkage,
// since the tables themselves are local to this file. DK_MENU(01, ...) sets tm_nmenu_items01 to 3
// for the two entries and one separator of dk_menu_items01. It must come after the tables, because
// sizeof needs the complete array.
DK_MENU(01, " Menu to Load Symbol , to Save, To Quit ...")
DK_MENU(02, " Menu to Check Symbol   ...")
DK_MENU(03, " Menu to Help    ...")
DK_MENU(11, "EDit Menu  with General Commands ")
DK_MENU(12, "EDit Menu  VIEW Commands ")
DK_MENU(13, "EDit Menu  SELECT Commands ")
DK_MENU(14, "EDit Menu  UNSELECT Commands ")
DK_MENU(15, "EDit Menu  EDIT Commands ")
DK_MENU(16, " Menu to  Edit  WIRE in Edit schematic ...")
DK_MENU(17, " Menu to  Run Logic Simulation ...")
DK_MENU(18, " Menu to  Run Logic Simulation ...")
DK_MENU(19, " Menu to Set Start Time In LIST or TRACE  Results  ...")
#undef DK_MENU

void tm_open_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  // Goes through the menu's callback, so the page test applies to the tool bar as well.
  OpenFileSelExistingSheet_cb(w, c, d);
}

void tm_save_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  // This hook opens the RUN time dialog; no file is written here.
  DoRunCmd_cb(w, c, d);
}

void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {
  motif_main_quit();
}
