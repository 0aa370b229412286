// The expand editor's Motif front-end: the hooks the shell builds the main
// window from (tool-bar menus, buttons, command entry, drawing pages), the
// callbacks of the menu entries, the two file-selection dialogs and the quick
// message.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include <X11/keysym.h>
#include <Xm/FileSB.h>
#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "fu_expand_util.h"
#include "fuln.h"
#include "tm_motif.h"
#include "tm_picture.h"
#include "tm_output.h"

char top_window_title[512] = "Expand Editor FULN  ";
char tm_button02_label[] = "RUN";
const char* tm_button02_tooltip =
    "Re Update the Expand Data File \n( !! Should be Done for LOGIC Simulations when open a new "
    "Edit Sheet ...) ";
// The three buffers hold 512 characters and are filled by the dialog callbacks with "%.504s", so a
// name and its closing zero fit. They take the new choice before its files are checked, so after a
// refused choice they name the refused sheet or symbol, not the one on the page.
char fu_cur_dir[512] = ".";
char fu_cur_sheet_name[512] = "NewSh";
char fu_cur_symbol_name[512] = "NewSymbol";

// Declared ahead of its definition because message() below needs it, while the function itself
// must stay outside the unnamed namespace to be a hook.
void fu_set_quick_message();

namespace {

// One line may carry several commands parted by ";", with quotes keeping a nested command whole,
// as the DEF KEY entries below do. Text chosen by the user goes through run_words() instead, since
// a blank or ";" in it would be split here.
void run(const char* text) {
  fu_run_line(text);
}

// The text passes through "%s", so a percent sign in a path is shown as it is and not read as a
// format. What does not fit fu_error_message is cut. The buffer must be filled before
// fu_set_quick_message(), which takes no argument and shows whatever the buffer holds.
void message(const char* text) {
  snprintf(fu_error_message, sizeof fu_error_message, "%s", text);
  fu_set_quick_message();
}

// ---- Menu entries ----

#define FU_LINE_CB(NAME, LINE)              \
  void NAME(Widget, XtPointer, XtPointer) { \
    run(LINE);                              \
  }
// The area entries select nothing when they are chosen. They bind a pair of keys, such as b2 to
// MARK RECTANGLE and b2u to the area command, and the work is done later in the page. Most of them
// share b2, so the entry chosen last decides what that button does. The SMASH word in front sets
// the mode anew each time, so that the mode left by an earlier entry does not carry over.
FU_LINE_CB(CheckSheet_cb, " CHECK SHEET ")
FU_LINE_CB(ViewAll_cb, " View ALL ")
FU_LINE_CB(SetViewArea_cb, "def key b1 'MARK RECTANGLE ';def key b1u 'view area'")
FU_LINE_CB(SetSelAreaAll_cb, "SMASH OFF;DEF KEY b3 'MARK RECTANGLE ';DEF KEY b3u 'SEL AREA All '")
FU_LINE_CB(SetSelAreaInst_cb, "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Inst '")
FU_LINE_CB(SetSelAreaNet_cb, "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Net '")
FU_LINE_CB(SetSelVertexNet_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Vertex '")
FU_LINE_CB(SetSelAreaProp_cb, "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA Prop '")
FU_LINE_CB(SetSelAreaFirst_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'SEL AREA First '")
FU_LINE_CB(UnSetUnSelAll_cb, " UNSEL ALL ")
FU_LINE_CB(UnSetUnSelAreaAll_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA All '")
FU_LINE_CB(UnSetUnSelAreaInst_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Inst '")
FU_LINE_CB(UnSetUnSelVertexNet_cb,
           "SMASH OFF;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Vertex '")
FU_LINE_CB(UnSetUnSelAreaProp_cb,
           "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA Prop '")
FU_LINE_CB(UnSetUnSelAreaFirst_cb,
           "SMASH ON;DEF KEY b2 'MARK RECTANGLE ';DEF KEY b2u 'UNSEL AREA First '")
FU_LINE_CB(Set_Base_Point_cb, " def key b2 BASEPOINT ; def key b2u '' ")
FU_LINE_CB(Plot_Spice_Results_ObjSel_cb, " ! kolvPLotSpiceDB ")
FU_LINE_CB(Spice_Help_Standard_cb, " ! spicehelp ")
FU_LINE_CB(Displays_F_Keys_cb, " ! fulnKeysDB ")
FU_LINE_CB(OnHelpQo, " ! qo ")
FU_LINE_CB(DoRunCmd_cb, " RUN")
#undef FU_LINE_CB

void ViewDown_cb(Widget, XtPointer, XtPointer) {
  // Page 0 is the edit page and page 1 the context page, as the View Sheet words in
  // OpenOKExistingSheet_cb show. From any page but 0 the command is not run and the user gets the
  // message instead.
  if (tm_vext.numpage == 0)
    run(" View Down ");
  else
    message("!!  You can 'VIEW DOWN' Only in EDIT window ...\n\n");
}

void ViewUp_cb(Widget, XtPointer, XtPointer) {
  // The same page rule as in ViewDown_cb: going up is run from page 0 alone.
  if (tm_vext.numpage == 0)
    run(" View Up ");
  else
    message("!!  You can 'VIEW UP' Only in EDIT window ...\n\n");
}

void Short_Help_Spice_Analysis_cb(Widget, XtPointer, XtPointer) {
  message(
      "This alows Doing A new Spice Analysis :\n => OP     :  DC Operating Point : compute DC "
      "voltage and current of the circuit ... as it is in the schematic\n => DC     :  DC "
      "Operating Transfer Curves : compute DC voltage and current of the circuit when something "
      "vary ,\n              Sources , Temperature ...etc\n => AC     :  Small Signal AC  Analysis "
      "   : compute AC voltage and current (Complex) of the circuit when \n              frequency "
      "is varying ...\n => TRAN :  Transient Analysis  : compute voltage and current  when time "
      "is varying ... \n");
}

void Short_Help_Plot_Results_cb(Widget, XtPointer, XtPointer) {
  message(
      "This alows  to plot Spice Analysis Results ...using or not some PostProcessing Function as "
      "Mag() , Ph() ...etc");
}

void Doing_New_Spice_Analysis_cb(Widget, XtPointer, XtPointer) {
  fu_new_spice_analysis();
}

void OnAbout_cb(Widget, XtPointer, XtPointer) {
  message(" FULN  version 2.02 \n expand editor from VELUMORA \n\n");
}

void quit_cb(Widget, XtPointer, XtPointer) {
  motif_main_quit();
}

// ---- File-selection dialogs ----

// Runs a command of the dialogs with its words as they are: the chosen
// name is one word whatever it holds (blanks, ";", quotes, "$ARG"), since no
// command line is built and split.
void run_words(void (*handler)(INTEGER16*, tm_string_record_t*),
               std::initializer_list<std::string> words) {
  // The array starts zeroed and has room for 30 words. Nothing checks the count, so a caller must
  // stay within it; the dialogs pass three or four words.
  tm_string_record_t kw[30] = {};
  INTEGER16 n = 0;
  std::string line;
  for (const std::string& w : words) {
    // Each word fills one record, so a directory such as "/a/my sheet" stays a single keyword and
    // the handler counts it once.
    kw[n++] = fu_rec(w);
    // The joined line serves the debug trace alone. Blanks inside a word look like separators
    // there, so it must not be run as a command.
    line += w + " ";
  }
  tm_debug(" fu_dialog : %s\n", line.c_str());
  // The busy state is set around the handler and cleared once it returns, so a handler that left
  // by an exception would leave the window busy. The count goes by address because the command
  // handlers take a pointer to it.
  tm_motif_set_busy(true);
  handler(&n, kw);
  tm_motif_set_busy(false);
  tm_motif_flush();
}

// Gives the text of the file selection as a plain string. A missing call structure, a missing
// value or a text that cannot be converted all give an empty string, which split_choice() then has
// to judge.
std::string chosen_path(XtPointer call) {
  auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
  char* text = nullptr;
  // XmStringGetLtoR allocates the text it returns and leaves it to the caller, so it is copied
  // into the string first and then released with XtFree. When it finds no text with the wanted
  // tag, the pointer stays null.
  if (cbs != nullptr && cbs->value != nullptr)
    XmStringGetLtoR(cbs->value, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
  std::string s = text != nullptr ? text : "";
  if (text != nullptr) XtFree(text);
  return s;
}

// The chosen file's directory, its parent and its name. The working
// directory stays as it was: the sheet given at start, its flat design and
// the symbol paths of its instances, named relative to it, keep their
// meaning for RUN and every later command, so the chosen directory is named
// by its whole path. False, with the message shown, when it cannot be
// given to a command whole (a word holds 199 characters, printable ones).
bool split_choice(const std::string& path, std::string* dir, std::string* parent,
                  std::string* name) {
  if (!tm_motif_chosen_directory(path, dir, parent, name)) {
    // A directory that cannot be found, or whose path is longer than the
    // 504 characters a sheet name holds, is refused with its name.
    message(tm_motif_chosen_directory_refusal(path).c_str());
    // XSync sends the waiting requests and waits until the server has handled them, so the message
    // is not left in the output buffer. False keeps the queued events for the main loop.
    XSync(tm_vext.dpy, False);
    return false;
  }
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there and count
  // as a control character. As unsigned it is 195 and passes, while 0 to 31 and 127 are refused.
  const bool printable = std::all_of(dir->begin(), dir->end(), [](char c) {
    return static_cast<unsigned char>(c) >= 32 && c != 127;
  });
  // The limit itself is allowed: with room for 199 characters, a directory of 199 passes and one
  // of 200 is refused. The test is on the whole directory, because that is the word handed to the
  // command.
  if (dir->size() <= static_cast<size_t>(tm_string_max_len) && printable) return true;
  // The directory may be far longer than a word, so the message takes 504 characters of it at
  // most, which leaves room in the buffer for the fixed text.
  char msg[1400];
  snprintf(msg, sizeof msg,
           " !! Error ... '%.504s' : the path is longer than %d characters or holds a control "
           "character : nothing is run \n\n",
           dir->c_str(), tm_string_max_len);
  message(msg);
  XSync(tm_vext.dpy, False);
  return false;
}

// The mode bits are tested together, so R_OK | W_OK holds only when both are granted. A path that
// does not exist fails as well, which is why callers ask for F_OK first when they want to tell
// "missing" from "not permitted". access() judges by the real user and group, not the effective
// ones.
bool rights(const std::string& p, int mode) {
  return access(p.c_str(), mode) == 0;
}

// Runs when OK is pressed in the sheet dialog. It goes from the choice to the split directory,
// then the checks, then the View Sheet command; each refusal shows its message and returns before
// any command is run.
void OpenOKExistingSheet_cb(Widget, XtPointer, XtPointer call) {
  XSync(tm_vext.dpy, False);
  std::string dir, parent, name;
  if (!split_choice(chosen_path(call), &dir, &parent, &name)) return;
  snprintf(fu_cur_dir, sizeof fu_cur_dir, "%.504s", parent.c_str());
  snprintf(fu_cur_sheet_name, sizeof fu_cur_sheet_name, "%.504s", name.c_str());
  // An empty message means that no check has failed. The chain below fills it at most once, with
  // the first failure, and the test after the chain decides on it.
  char msg[2048] = "";
  // Both the sheet directory and its parent must be readable, writable and searchable. The order
  // of the tests sets the message: rights on the directories, then whether sheet.tm exists, then
  // rights on sheet.tm. Asking for the file first would report a sheet in a closed directory as
  // not being a sheet.
  if (!rights(parent, R_OK | W_OK | X_OK) || !rights(dir, R_OK | W_OK | X_OK)) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on '%s'...you can not  edit the Sheet '%s' \n\n",
             parent.c_str(), name.c_str());
  } else if (!rights(dir + "/sheet.tm", F_OK)) {
    snprintf(msg, sizeof msg, " !! Error ... '%s' is Not a Sheet '%s' \n\n", parent.c_str(),
             name.c_str());
  } else if (!rights(dir + "/sheet.tm", R_OK | W_OK)) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on files under  '%s'... Please Unprotec all "
             "files + dir \n\n",
             name.c_str());
  }
  if (msg[0] != '\0') {
    message(msg);
    XSync(tm_vext.dpy, False);
    return;
  }
  // The page current at the time of OK, not the one on which the dialog was opened, picks the
  // target: page 0 loads into Edit and page 1 into Context. On any other page no command is run.
  if (tm_vext.numpage == 0)
    run_words(fu_view_sheet_cmd, {"VIEw", "Sheet", "Edit", dir});
  else if (tm_vext.numpage == 1)
    run_words(fu_view_sheet_cmd, {"VIEw", "Sheet", "Context", dir});
  XSync(tm_vext.dpy, False);
  xdelayms(50);
}

// The symbol counterpart of OpenOKExistingSheet_cb, with the same path through split and checks,
// but ending in an Activate command that is accepted on the context page alone.
void ActivateOKExistingSymbol_cb(Widget, XtPointer, XtPointer call) {
  XSync(tm_vext.dpy, False);
  std::string dir, parent, name;
  if (!split_choice(chosen_path(call), &dir, &parent, &name)) return;
  snprintf(fu_cur_dir, sizeof fu_cur_dir, "%.504s", parent.c_str());
  snprintf(fu_cur_symbol_name, sizeof fu_cur_symbol_name, "%.504s", name.c_str());
  char msg[2048] = "";
  // Unlike for a sheet, the parent needs no write right and the symbol's own directory is not
  // tested apart; symbol.tm itself must still be readable and writable.
  if (!rights(parent, R_OK | X_OK)) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on '%s'...you can not  edit the Symbol '%s' "
             "\n\n",
             parent.c_str(), name.c_str());
  } else if (!rights(dir + "/symbol.tm", F_OK)) {
    snprintf(msg, sizeof msg, " !! Error ... '%s' is Not a Symbol '%s' \n\n", parent.c_str(),
             name.c_str());
  } else if (!rights(dir + "/symbol.tm", R_OK | W_OK)) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on files under  '%s'... Please Unprotec all "
             "files + dir \n\n",
             name.c_str());
  } else if (tm_vext.numpage != 1) {
    // The page is tested last, so a choice that is wrong in itself is reported as such even when
    // the page is wrong too.
    snprintf(msg, sizeof msg,
             " !! Error ... Invalid Page ...\n   please Switch to Context Page ...\n\n");
  }
  if (msg[0] != '\0') {
    message(msg);
    XSync(tm_vext.dpy, False);
    return;
  }
  // Reached with numpage equal to 1 only. The directory goes as the third word, whole, as
  // split_choice() has made sure that it fits.
  run_words(fu_activate_symbol_cmd, {"Activate", "Symb", dir});
  XSync(tm_vext.dpy, False);
  xdelayms(50);
}

// Builds a file-selection dialog for one kind of file. The two callers differ in the pattern and
// in the OK callback, which receives the choice in its call data.
void file_dialog(const char* pattern, XtCallbackProc ok) {
  Arg args[2];
  XmString pat = XmStringCreateLocalized(const_cast<char*>(pattern));
  XtSetArg(args[0], XmNpattern, pat);
  XtSetArg(args[1], XmNresizePolicy, XmRESIZE_NONE);
  Widget d = XmCreateFileSelectionDialog(tm_vext.top_window, const_cast<char*>("filesb"), args, 2);
  // The widget keeps its own copy of a compound string resource, so this one can be released as
  // soon as the dialog has been created, but not before.
  XmStringFree(pat);
  XtUnmanageChild(XmFileSelectionBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  // The filter stays visible but cannot be edited, so the list keeps to the file name that the OK
  // callback expects to find.
  XtSetSensitive(XmFileSelectionBoxGetChild(d, XmDIALOG_FILTER_TEXT), False);
  XtAddCallback(d, XmNokCallback, ok, nullptr);
  // With autoUnmanage the dialog goes away by itself when one of its buttons is pressed, so the OK
  // callbacks do not have to close it.
  XtVaSetValues(d, XmNautoUnmanage, True, nullptr);
  // The size is settled before the dialog is managed, so that it does not first appear larger than
  // the screen.
  tm_motif_fit_dialog_to_screen(d);
  XtManageChild(d);
}

// The pattern matches the file inside the sheet's directory, since a sheet is a directory holding
// sheet.tm. The callback goes back from the chosen file to that directory.
void OpenFileSelExistingSheet_cb(Widget, XtPointer, XtPointer) {
  file_dialog("*/sheet.tm", OpenOKExistingSheet_cb);
}

void ActivateFileSelExistingSymbol_cb(Widget, XtPointer, XtPointer) {
  file_dialog("*/symbol.tm", ActivateOKExistingSymbol_cb);
}

// ---- Menu tables ----

#define PB TM_MOTIF_MENU_PUSH
#define SEP TM_MOTIF_MENU_SEPARATOR

// Each path gives the menu first and the entry last, and the rows stand in the order of the menu.
// No closing row is needed, because FU_MENU takes the count from the size of the array; a new row
// is therefore counted without further change.
OpenMotif_RefMenuItem fu_menu_items01[] = {
    PB("/File/Open New Schematic", OpenFileSelExistingSheet_cb),
    SEP("/File/_sep1"),
    PB("/File/Get Symb", ActivateFileSelExistingSymbol_cb),
    SEP("/File/_sep1"),
    SEP("/File/_sep2"),
    PB("/File/Quit", quit_cb),
};
OpenMotif_RefMenuItem fu_menu_items02[] = {
    PB("/Options/Check Sheet", CheckSheet_cb),
};
OpenMotif_RefMenuItem fu_menu_items03[] = {
    PB("/Help/About", OnAbout_cb),
    SEP("/Help/_sep1"),
    PB("/Help/Help", OnHelpQo),
};
// The key names in brackets in these tables are part of the label. A row holds just a path and a
// callback, so changing a key here changes the text and not the binding.
OpenMotif_RefMenuItem fu_menu_items11[] = {
    PB("/Do/Check The Schematic   (<Cntl>F7) ", CheckSheet_cb),
    SEP("/Do/sep"),
    PB("/Do/Displays All F Keys Actions  (Home Key)", Displays_F_Keys_cb),
};
OpenMotif_RefMenuItem fu_menu_items12[] = {
    PB("/View/View All  the Page             (<Shift>F12)", ViewAll_cb),
    SEP("/View/sep1"),
    PB("/View/Zoom Into the Page  [B1]       (F12)", SetViewArea_cb),
    SEP("/View/sep2"),
    PB("/View/View Down (Instance Selected)  (F8)", ViewDown_cb),
    PB("/View/View Up)                       (F9)", ViewUp_cb),
};
OpenMotif_RefMenuItem fu_menu_items13[] = {
    PB("/Select/Select Area ALL    [B3]    (F1<Shift>)", SetSelAreaAll_cb),
    SEP("/Select/sep"),
    PB("/Select/Select Area INST   [B2]    (F1<Cntl)", SetSelAreaInst_cb),
    PB("/Select/Select Area NET    [B2]   ", SetSelAreaNet_cb),
    PB("/Select/Select Area VERtex [B2]    (F1<Alt>)", SetSelVertexNet_cb),
    PB("/Select/Select Area Prop   [B2]   ", SetSelAreaProp_cb),
    SEP("/Select/sep"),
    PB("/Select/Select Area First  [B2]   ", SetSelAreaFirst_cb),
};
OpenMotif_RefMenuItem fu_menu_items14[] = {
    PB("/UnSelect/UnSelect ALL         [B2]   (F2)", UnSetUnSelAll_cb),
    PB("/UnSelect/UnSelect Area ALL    [B2]   (F2<Shift>)", UnSetUnSelAreaAll_cb),
    SEP("/UnSelect/sep"),
    PB("/UnSelect/UnSelect Area INST   [B2]   (F2<Cntl>)", UnSetUnSelAreaInst_cb),
    PB("/UnSelect/UnSelect Area VERtex [B2]   (F2<Alt>)", UnSetUnSelVertexNet_cb),
    PB("/UnSelect/UnSelect Area Prop   [B2]", UnSetUnSelAreaProp_cb),
    SEP("/UnSelect/sep"),
    PB("/UnSelect/UnSelect Area First  [B2]", UnSetUnSelAreaFirst_cb),
};
OpenMotif_RefMenuItem fu_menu_items15[] = {
    PB("/EDit/Set the BasePoint (for Move    Etc)       [B2]     (<Cntl>F6)", Set_Base_Point_cb),
};
// A path with one more level, such as "/Spice/short help/...", puts the entry in a submenu.
// Entries of the same submenu must repeat that middle part exactly.
OpenMotif_RefMenuItem fu_menu_items16[] = {
    PB("/Spice/Doing A new Spice Analysis", Doing_New_Spice_Analysis_cb),
    SEP("/Spice/sep"),
    PB("/Spice/Plot Results   Nodes(V) & Pins(I) selected", Plot_Spice_Results_ObjSel_cb),
    SEP("/Spice/sep"),
    PB("/Spice/short help/On Doing A new Spice Analysis", Short_Help_Spice_Analysis_cb),
    PB("/Spice/short help/On Plot Results   Nodes(V) & Pins(I) selected ",
       Short_Help_Plot_Results_cb),
    SEP("/Spice/sep"),
    PB("/Spice/Spice help", Spice_Help_Standard_cb),
};
// These entries share their callbacks with the File menu, so a change to the dialogs or their
// checks acts on both menus.
OpenMotif_RefMenuItem fu_menu_items17[] = {
    PB("/Get Comp/Get Schematic (View Sheet IN Edit OR Context Window)",
       OpenFileSelExistingSheet_cb),
    PB("/Get Comp/Get Symbol    (Act Symb   IN Context Window)", ActivateFileSelExistingSymbol_cb),
};
#undef PB
#undef SEP

// ---- Drawing pages ----

void copy_pixmap_to(Widget w) {
  // XtVaGetValues writes through the pointers with the size of the resource, so these must be of
  // type Dimension and not int.
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  // Before a page image exists there is nothing to copy, and the widget is left as it is.
  if (tm_vext.curdrareapixmap != nullptr)
    tm_darea_copy_page(w, *tm_vext.curdrareapixmap, width, height, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks of the shell.

#define FU_MENU(NN, TIP)                                                              \
  INTEGER32 tm_nmenu_items##NN =                                                      \
      static_cast<INTEGER32>(sizeof fu_menu_items##NN / sizeof fu_menu_items##NN[0]); \
  OpenMotif_RefMenuItem* tm_menu_items##NN = fu_menu_items##NN;                       \
  const char* tm_Menu##NN##_tooltip = TIP;                                            \
  void menu##NN##_path_cb(Widget, XtPointer client, XtPointer) {                      \
    printf(" fu_menu" #NN "_path_cb : %ld\n",                                         \
           static_cast<long>(reinterpret_cast<intptr_t>(client)));                    \
  }
// Each use defines the names for one menu number: the row count, the table pointer, the tip and a
// callback that prints its client data. They stand outside the unnamed namespace because the shell
// links to them by name, while the tables stay private and are reached through the pointer. The
// number must match an existing fu_menu_items table.
FU_MENU(01, " Menu to Load Symbol , to Save, To Quit ...")
FU_MENU(02, " Menu to Check Symbol   ...")
FU_MENU(03, " Menu to Help    ...")
FU_MENU(11, "EDit Menu  with General Commands ")
FU_MENU(12, "EDit Menu  VIEW Commands ")
FU_MENU(13, "EDit Menu  SELECT Commands ")
FU_MENU(14, "EDit Menu  UNSELECT Commands ")
FU_MENU(15, "EDit Menu  EDIT Commands ")
FU_MENU(16, "SPICE Simulator Commands")
FU_MENU(17, " Menu to  Edit  WIRE in Edit schematic ...")
#undef FU_MENU

TM_MOTIF_EMPTY_MENU(04)
TM_MOTIF_EMPTY_MENU(05)
TM_MOTIF_EMPTY_MENU(18)
TM_MOTIF_EMPTY_MENU(19)
TM_MOTIF_EMPTY_MENU(21)
TM_MOTIF_EMPTY_MENU(22)
TM_MOTIF_EMPTY_MENU(23)
TM_MOTIF_EMPTY_MENU(24)
TM_MOTIF_EMPTY_MENU(25)
TM_MOTIF_EMPTY_MENU(26)
TM_MOTIF_EMPTY_MENU(27)
TM_MOTIF_EMPTY_MENU(28)
TM_MOTIF_EMPTY_MENU(29)
TM_MOTIF_EMPTY_MENU(30)
TM_MOTIF_EMPTY_MENU(31)
TM_MOTIF_EMPTY_MENU(32)
TM_MOTIF_EMPTY_MENU(33)

void tm_open_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  // The tool-bar hook goes through the menu callback, so both ways of opening a sheet meet the
  // same checks.
  OpenFileSelExistingSheet_cb(w, c, d);
}

void tm_save_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  // Saving here means running RUN, the same line as the menu callback gives.
  DoRunCmd_cb(w, c, d);
}

void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {
  fuln_main_quit();
}

void fuln_main_quit() {
  // Both -1 and -10 stand for a fifo that cannot be written to; in either case no request is sent
  // and the main loop is simply left.
  if (FulnSpice_fifo_fd != -1 && FulnSpice_fifo_fd != -10) {
    fflush(stdout);
    fflush(stderr);
    // The request lies in a writable array of full request size, not in a literal, and the rest of
    // the array is zero. The streams are flushed before it is sent, so that output already printed
    // is not held back.
    char request[tm_interp_request_max + 2] = " quit force ";
    fu_send_request(request);
    xdelayms(50);
  }
  motif_main_quit();
}

void fu_set_quick_message() {
  tm_quick_message(fu_error_message);
}

// Ends the program after a failed system call. perror() comes first because it reads errno, which
// the later calls may change.
void syserr(const char* text) {
  perror(text);
  // The kill runs no handler: what is being written loses its temporary
  // file first.
  toolkit::output::discard_all();
  // Process number 0 means the whole process group, so the processes started in the same group end
  // together with this one. The exit is reached only if the signal could not be sent.
  kill(0, SIGKILL);
  exit(1);
}

// How the expand editor draws its pages.
const tm_darea_drawers_t page_drawers = {
    &first_time_display_edit,
    &first_time_display_context,
    [](INTEGER32 file_id) { fu_display_picture_all(static_cast<uint8_t>(file_id)); },
    fu_update_darea_edit,
    fu_update_darea_context,
    true,
    true,
};

void drawing_area_callback_expose(Widget, XtPointer, XtPointer) {
  const int page = tm_darea_event_page();
  if (page < 0) return;
  // Brings the Expose events still on their way into the queue, so that the loop below can find
  // them. Passing False keeps them there rather than throwing them away.
  XSync(tm_vext.dpy, False);
  Widget w = tm_vext.drawarea[page];
  tm_vext.curdrawarea = w;
  // Grabbing any key with any modifier on the page's window needs an existing window, which an
  // Expose event implies.
  XGrabKey(tm_vext.dpy, AnyKey, AnyModifier, XtWindow(w), True, GrabModeAsync, GrabModeAsync);
  XEvent ev;
  // Several Expose events may wait for the same window. One full copy of the page image answers
  // them all, so the rest are taken off the queue; other windows and other event types are left
  // alone.
  while (XCheckTypedWindowEvent(tm_vext.dpy, XtWindow(w), Expose, &ev)) {
  }
  tm_darea_draw_exposed(page, page_drawers);
  XGrabKey(tm_vext.dpy, AnyKey, AnyModifier, XtWindow(w), True, GrabModeAsync, GrabModeAsync);
  // Copies after the drawing, at the present size of the widget, since the drawing step may have
  // renewed the page image.
  copy_pixmap_to(w);
}

void drawing_area_callback_resize(Widget, XtPointer, XtPointer) {
  const int page = tm_darea_event_page();
  if (page < 0) return;
  XSync(tm_vext.dpy, False);
  Widget w = tm_vext.drawarea[page];
  // Without resized pixmaps there is nothing further to do, and the pointer position is not worked
  // out again.
  if (!tm_darea_resize_pixmaps(page)) return;
  tm_darea_pointer_position(w, nullptr);
}

// What the expand editor's pages do with buttons and keys of their own.
const tm_motif_page_input_t page_input = {
    fu_process_command,
    fu_pext.ext_arg,
    fu_pext.top_var,
    &fu_pext.last_pixel_pos,
    &fu_pext.mark_rect_done,
    " fu_drawing_area_callback_input : button %ld \n",
    " fu_drawing_area_callback_input : button %ld \n",
    [] { cmd_activate_cb(tm_vext.entrycmd, nullptr, nullptr); },
    fu_bye_cmd,
    fu_quit_cmd,
    fu_exec_cmd,
    "fulnMenuDB",
    "kolvKeysDB",
    false,
    false,
    false,
};

// An Xt event handler, not a callback, hence the event and the Boolean. The Boolean is left
// untouched, so other handlers of the event still run. The table passed along holds the addresses
// of last_pixel_pos and mark_rect_done, so the shared code works on the editor's own state in
// fu_pext.
void drawing_area_callback_input(Widget, XtPointer, XEvent* event, Boolean*) {
  tm_motif_drawing_page_input(event, page_input, "fu_drawing_area_callback_input");
}

// None of the arguments is used, which lets the page input table call it directly with null data.
// The command text comes from fu_expand_cmd.
void cmd_activate_cb(Widget, XtPointer, XtPointer) {
  tm_motif_command_activate(fu_expand_cmd, fu_process_command, fu_pext.ext_arg, fu_pext.top_var);
}
