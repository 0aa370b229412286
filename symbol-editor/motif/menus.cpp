// The symbol editor's Motif menus and dialogs: the hooks the shell reads
// (the File, Options and Help menus, the tool-bar buttons), the file
// selection dialogs of Open Symb and Get Symb, About, Help and the quick
// message.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/Xm.h>

#include "brim6.h"
#include "front_end.h"
#include "tm_motif.h"

// The directory and the name of the symbol chosen last in a file dialog;
// the text of the next quick message.
char bm_cur_dir[512] = ".";
// file_ok fills this together with bm_cur_dir as soon as the selection yields a symbol directory,
// before the rights and path checks. A selection refused by a later check has therefore already
// replaced both.
char bm_cur_symbol_name[512] = "NewSh";
// One buffer shared by the dialogs of this menu code: a caller writes the text here and then calls
// bm_set_quick_message, which takes no argument. Each new message overwrites the one before.
char bm_error_message[2048] = "";

void OpenFileSelExistingSymbol_cb(Widget w, XtPointer client, XtPointer call);
void bm_ActivateFileSelExistingSymbol_cb(Widget w, XtPointer client, XtPointer call);
void bm_SaveExistingSymbol_cb(Widget w, XtPointer client, XtPointer call);
void CheckSymbol_cb(Widget w, XtPointer client, XtPointer call);
void OnAbout_cb(Widget w, XtPointer client, XtPointer call);
void OnHelpQo(Widget w, XtPointer client, XtPointer call);
void bm_set_quick_message();

using brim_motif::display_sync;
using brim_motif::one_word;
using brim_motif::run_line;

// ---------------------------------------------------------------------------
// The menus and buttons of the shell.

namespace {

void quit_cb(Widget, XtPointer, XtPointer) {
  motif_main_quit();
}

// The separators carry no callback, and an all-null entry closes the table. The order here is the
// order of the entries: four buttons and three separators.
OpenMotif_RefMenuItem bm_menu_items01[] = {
    {"/File/Open Symb",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     OpenFileSelExistingSymbol_cb,
     {nullptr, nullptr, nullptr}},
    {"/File/_sep1",
     &xmSeparatorGadgetClass,
     0,
     nullptr,
     nullptr,
     nullptr,
     {nullptr, nullptr, nullptr}},
    {"/File/Get Symb",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     bm_ActivateFileSelExistingSymbol_cb,
     {nullptr, nullptr, nullptr}},
    {"/File/_sep1",
     &xmSeparatorGadgetClass,
     0,
     nullptr,
     nullptr,
     nullptr,
     {nullptr, nullptr, nullptr}},
    {"/File/Save",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     bm_SaveExistingSymbol_cb,
     {nullptr, nullptr, nullptr}},
    {"/File/_sep2",
     &xmSeparatorGadgetClass,
     0,
     nullptr,
     nullptr,
     nullptr,
     {nullptr, nullptr, nullptr}},
    {"/File/Quit",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     quit_cb,
     {nullptr, nullptr, nullptr}},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr}},
};
OpenMotif_RefMenuItem bm_menu_items02[] = {
    {"/Options/Check Symbol",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     CheckSymbol_cb,
     {nullptr, nullptr, nullptr}},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr}},
};
OpenMotif_RefMenuItem bm_menu_items03[] = {
    {"/Help/About",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     OnAbout_cb,
     {nullptr, nullptr, nullptr}},
    {"/Help/_sep1",
     &xmSeparatorGadgetClass,
     0,
     nullptr,
     nullptr,
     nullptr,
     {nullptr, nullptr, nullptr}},
    {"/Help/Help",
     &xmPushButtonGadgetClass,
     0,
     nullptr,
     nullptr,
     OnHelpQo,
     {nullptr, nullptr, nullptr}},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr}},
};

// The number is padded to two digits to rebuild the name of the calling function: nn = 1 prints
// "bm_menu01_path_cb".
void menu_path_trace(int nn, Widget w) {
  printf("\nDebug : bm_menu%02d_path_cb  Widget :%p   \n", nn, static_cast<void*>(w));
}

}  // namespace

void bm_menu01_path_cb(Widget w, XtPointer, XtPointer) {
  menu_path_trace(1, w);
}
void bm_menu02_path_cb(Widget w, XtPointer, XtPointer) {
  menu_path_trace(2, w);
}
void bm_menu03_path_cb(Widget w, XtPointer, XtPointer) {
  menu_path_trace(3, w);
}

// The shell's hooks.
INTEGER32 tm_nmenu_items01 = 7;
// The count given with this table is 7 and leaves out the closing null entry, so table and count
// have to be changed together. The same holds for the counts 1 and 3 of the next two menus.
OpenMotif_RefMenuItem* tm_menu_items01 = bm_menu_items01;
const char* tm_Menu01_tooltip = " Menu to Load Symbol , to Save, To Quit ...";
void menu01_path_cb(Widget w, XtPointer c, XtPointer d) {
  bm_menu01_path_cb(w, c, d);
}
INTEGER32 tm_nmenu_items02 = 1;
OpenMotif_RefMenuItem* tm_menu_items02 = bm_menu_items02;
const char* tm_Menu02_tooltip = " Menu to Check Symbol   ...";
void menu02_path_cb(Widget w, XtPointer c, XtPointer d) {
  bm_menu02_path_cb(w, c, d);
}
INTEGER32 tm_nmenu_items03 = 3;
OpenMotif_RefMenuItem* tm_menu_items03 = bm_menu_items03;
const char* tm_Menu03_tooltip = " Menu to Help    ...";
void menu03_path_cb(Widget w, XtPointer c, XtPointer d) {
  bm_menu03_path_cb(w, c, d);
}

// Menus 01 to 03 have tables of their own above and so do not appear in this list.
TM_MOTIF_EMPTY_MENU(04)
TM_MOTIF_EMPTY_MENU(05)
TM_MOTIF_EMPTY_MENU(11)
TM_MOTIF_EMPTY_MENU(12)
TM_MOTIF_EMPTY_MENU(13)
TM_MOTIF_EMPTY_MENU(14)
TM_MOTIF_EMPTY_MENU(15)
TM_MOTIF_EMPTY_MENU(16)
TM_MOTIF_EMPTY_MENU(17)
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

char tm_button02_label[] = "SAVE";
const char* tm_button02_tooltip = "Quit & Save Edit  Symbol";

void tm_open_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  OpenFileSelExistingSymbol_cb(w, c, d);
}
// Shares the callback of the File menu's Save, so button and menu both end in the BYE handler.
void tm_save_edit_window_cb(Widget w, XtPointer c, XtPointer d) {
  bm_SaveExistingSymbol_cb(w, c, d);
}
// Goes straight to motif_main_quit, as the File menu's Quit does, and runs no BYE command first.
void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {
  motif_main_quit();
}

// ---------------------------------------------------------------------------
// Menus and dialogs.

void bm_set_quick_message() {
  // The debug log keeps every message shown.
  tm_debug(" Quick_Message : \"%s\"\n", bm_error_message);
  // Flushed at once, so that the message is in the log even if the program stops while the dialog
  // is up.
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  Arg args[2];
  XmString msg = XmStringCreateLocalized(bm_error_message);
  XtSetArg(args[0], XmNmessageString, msg);
  XtSetArg(args[1], XmNdefaultButtonType, XmDIALOG_OK_BUTTON);
  Widget d =
      XmCreateInformationDialog(tm_vext.top_window, const_cast<char*>("Quick_Message"), args, 2);
  // The dialog took its own copy of the string when it was created, so this one can be released
  // here.
  XmStringFree(msg);
  // A message box comes with OK, Cancel and Help. The last two are taken out before the box is
  // managed, so that it appears with OK alone.
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  XtManageChild(d);
  // The parent is the dialog shell that Motif made around the box. With XtGrabNone the other
  // windows still take input, and the call returns without waiting for OK.
  XtPopup(XtParent(d), XtGrabNone);
}

void CheckSymbol_cb(Widget, XtPointer, XtPointer) {
  run_line(" CHECK SYMbol ");
}

void OnAbout_cb(Widget, XtPointer, XtPointer) {
  snprintf(bm_error_message, sizeof bm_error_message, " BRIM : the symbol editor of VELUMORA \n\n");
  bm_set_quick_message();
}

// tm_system takes its command as a tm_string_record_t, so the literal is copied into one first.
void OnHelpQo(Widget, XtPointer, XtPointer) {
  tm_string_record_t cmd;
  tm_copy_const("qo", &cmd);
  tm_system(&cmd);
}

void bm_SaveExistingSymbol_cb(Widget, XtPointer, XtPointer) {
  one_word("BYE", bm_bye_cmd);
}

namespace {

// Common body of the OK callbacks of both file dialogs. It turns the selection into a symbol
// directory, checks rights, the symbol.tm entry, the spelling of the path and the length of the
// line, and only then runs a command. The first check that fails shows a quick message and returns
// with nothing run. The flag activate chooses between the Activate command and the VIEw command.
void file_ok(Widget, XtPointer client, XtPointer call, bool activate) {
  (void)client;
  display_sync();
  auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
  char* path = nullptr;
  // XmStringGetLtoR allocates path. It is copied into sel and given back with XtFree below, so the
  // later returns have nothing to release.
  if (cbs == nullptr || !XmStringGetLtoR(cbs->value, XmFONTLIST_DEFAULT_TAG, &path) ||
      path == nullptr)
    return;
  char cwd[512] = "";
  // After a failed getcwd the contents of the buffer are undefined, hence the explicit empty
  // string. The value serves the trace line only.
  if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
  printf(" current dir : %s\n selected : %s\n", cwd, path);
  std::string sel(path);
  XtFree(path);
  // Copies its argument into the shared message buffer, so callers format into the local msg:
  // snprintf must not read from the buffer it is writing.
  auto fail = [&](const char* msg) {
    snprintf(bm_error_message, sizeof bm_error_message, "%s", msg);
    bm_set_quick_message();
    display_sync();
  };
  char msg[2048];
  // The symbol directory, made absolute; the working directory is not
  // changed, so that the edit file and every path given before keep their
  // meaning (a relative edit directory would otherwise be saved elsewhere).
  std::string dir, parent, name;
  if (!tm_motif_chosen_directory(sel, &dir, &parent, &name)) {
    snprintf(msg, sizeof msg, " !! Error ... '%.1000s' is Not a Symbol '' \n\n", sel.c_str());
    return fail(msg);
  }
  // Only these two globals are cut to 504 characters. The checks and the command below go on with
  // the uncut strings.
  snprintf(bm_cur_dir, sizeof bm_cur_dir, "%.504s", parent.c_str());
  snprintf(bm_cur_symbol_name, sizeof bm_cur_symbol_name, "%.504s", name.c_str());
  // On a directory X_OK means the right to search it. Opening for edit also asks for the right to
  // write, both in the parent and in the symbol directory; activating asks for reading and
  // searching the parent only.
  const int rights = activate ? (R_OK | X_OK) : (R_OK | W_OK | X_OK);
  if (access(parent.c_str(), rights) != 0 || (!activate && access(dir.c_str(), rights) != 0)) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on '%s'...you can not  edit the Symbol '%s' "
             "\n\n",
             parent.c_str(), name.c_str());
    return fail(msg);
  }
  const std::string link = dir + "/symbol.tm";
  // Existence is tested apart from the rights, so that a directory without symbol.tm is reported
  // as no symbol and not as a protected one.
  if (access(link.c_str(), F_OK) != 0) {
    snprintf(msg, sizeof msg, " !! Error ... '%s' is Not a Symbol '%s' \n\n", parent.c_str(),
             name.c_str());
    return fail(msg);
  }
  if (access(link.c_str(), R_OK | W_OK) != 0) {
    snprintf(msg, sizeof msg,
             " !! Error ... No Enough Unix Rights  on files under  '%s'... Please Unprotec all "
             "files + dir \n\n",
             name.c_str());
    return fail(msg);
  }
  // The directory goes into a command line as one word, whole: a blank,
  // comma, quote, ';' or '$' would split it into other words, a byte outside
  // ASCII would become a blank and a line too long would be cut.
  const bool word_ok =
      dir.find_first_of(" ,;'\"$") == std::string::npos &&
      std::all_of(dir.begin(), dir.end(), [](unsigned char c) { return c >= 33 && c <= 126; });
  if (!word_ok) {
    snprintf(msg, sizeof msg,
             " !! Error ... '%s' : blanks, commas, quotes, ';', '$' or characters outside ASCII "
             "in the path can not be given to a command \n\n",
             dir.c_str());
    return fail(msg);
  }
  // On page 0 the directory /lib/and2 gives " VIEw SYMbol Edit /lib/and2". Any other page number
  // gives the Context form.
  const std::string line =
      !activate
          ? std::string(tm_vext.numpage == 0 ? " VIEw SYMbol Edit " : " VIEw SYMBol Context ") + dir
          : "Activate Symb  " + dir;
  // The fixed parts of the line take 18 characters for Edit, 21 for Context and 15 for Activate,
  // which leaves 180, 177 and 183 for the directory.
  if (line.size() > 198) {
    snprintf(msg, sizeof msg,
             " !! Error ... '%s' : the command line would be longer than 198 characters : "
             "nothing is run \n\n",
             dir.c_str());
    return fail(msg);
  }
  printf(" Open an Existing    Directory +  Symbol    Schem Path=%s, basename=%s\n\n\n",
         parent.c_str(), name.c_str());
  // Opening runs on whatever page is current, while activating needs the context page, number 1.
  // On another page only the message is shown.
  if (!activate || tm_vext.numpage == 1) {
    run_line(line.c_str());
  } else {
    fail(" !! Error ... Invalid Page ...\n   please Switch to Context Page ...\n\n");
  }
  display_sync();
  xdelayms(50);
}

void OpenOKExistingSymbol_cb(Widget w, XtPointer c, XtPointer d) {
  file_ok(w, c, d, false);
}

void ActivateOKExistingSymbol_cb(Widget w, XtPointer c, XtPointer d) {
  file_ok(w, c, d, true);
}

// Builds a new dialog on each call. The two menu entries differ only in the ok callback passed in,
// which fixes the activate flag that file_ok receives.
void file_dialog(XtCallbackProc ok) {
  Arg args[2];
  XmString pattern = XmStringCreateLocalized(const_cast<char*>("*/symbol.tm"));
  XtSetArg(args[0], XmNpattern, pattern);
  XtSetArg(args[1], XmNresizePolicy, XmRESIZE_NONE);
  Widget d = XmCreateFileSelectionDialog(tm_vext.top_window, const_cast<char*>("filesb"), args, 2);
  XmStringFree(pattern);
  XtUnmanageChild(XmFileSelectionBoxGetChild(d, XmDIALOG_HELP_BUTTON));
  // The filter field is greyed so that the user cannot type over the symbol.tm pattern.
  XtSetSensitive(XmFileSelectionBoxGetChild(d, XmDIALOG_FILTER_TEXT), False);
  XtAddCallback(d, XmNokCallback, ok, nullptr);
  XtVaSetValues(d, XmNautoUnmanage, True, nullptr);
  tm_motif_fit_dialog_to_screen(d);
  XtManageChild(d);
}

}  // namespace

void OpenFileSelExistingSymbol_cb(Widget, XtPointer, XtPointer) {
  file_dialog(OpenOKExistingSymbol_cb);
}

void bm_ActivateFileSelExistingSymbol_cb(Widget, XtPointer, XtPointer) {
  file_dialog(ActivateOKExistingSymbol_cb);
}
