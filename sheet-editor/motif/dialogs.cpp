// The sheet editor's dialogs: the file-selection dialogs that open a sheet or
// activate a symbol, placing the activated symbol, save and quit, the
// property dialogs and the library-path dialog of the library menus.
//
// Every dialog owns its widgets: its OK reads its own text fields, whatever
// other dialog was opened since. The input dialogs show their OK button
// only. The working directory is never changed, so that the relative paths
// given at start keep their meaning.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <Xm/FileSB.h>
#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "menus.h"

// Builds the Motif dialogs of the editor and turns most answers into command lines for
// kv_menu_run. A text dialog comes from kv_input_dialog, whose record travels to the OK callback;
// the callback reads the fields, closes the dialog and only then checks and uses the text. A file
// dialog hands its selection to a routine that checks the directory before running a command.
// Placing a symbol or property takes two steps: the dialog binds commands to the middle button,
// and the user's click runs them. The text buffers below are shared by the dialogs and keep the
// last values.
char vomupath[512] = "/users/velumora";
// Room for 60 characters here and 92 in the value below, plus the ending null: the same limits
// add_prop_ok enforces.
char add_propname[61] = {};
char add_propvalue[93] = {};
// Shared by the height dialog and the library path dialog, which is why a path is limited to 92
// characters too.
char propheight[93] = {};

namespace {

// ---- Small helpers ----

void sync_wait(int ms) {
  if (tm_vext.dpy == nullptr) return;
  // Sends the pending requests and waits until the server has handled them; False keeps the queued
  // events.
  XSync(tm_vext.dpy, False);
  xdelayms(ms);
}

int current_page() {
  // Before the tab stack exists, the stored page number stands in for it.
  if (tm_vext.tabStack == nullptr) return tm_vext.numpage;
  return motif_tabStack_get_current_page(tm_vext.tabStack);
}

std::string cut(const char* s, size_t n) {
  // A null pointer gives an empty string. strnlen stops after n bytes, so a longer text is cut
  // there.
  return std::string(s != nullptr ? s : "", strnlen(s != nullptr ? s : "", n));
}

void copy_into(char* dst, size_t cap, const std::string& s) {
  // Cuts to cap - 1 characters and always ends the text with a null.
  snprintf(dst, cap, "%s", s.c_str());
}

bool one_word(const std::string& s) {
  return kv_one_word(s);
}

std::string refused_as(const char* what) {
  return kv_not_one_word(what);
}

// ---- The information dialogs that take text ----

void dialog_destroyed(Widget, XtPointer client, XtPointer) {
  // The record lives exactly as long as its widget: it is freed here, on destruction, and nowhere
  // else.
  delete static_cast<kv_input_dialog_t*>(client);
}

}  // namespace

// Returns the record that also goes to the OK callback, so the caller can add to it before events
// are handled again. The dialog owns it; the caller must not delete it.
kv_input_dialog_t* kv_input_dialog(const char* name, const char* head,
                                   const kv_dialog_field_t* fields, int nfields, XtCallbackProc ok,
                                   bool tight) {
  auto* rec = new kv_input_dialog_t;
  Arg args[4];
  Cardinal n = 0;
  if (tight) {
    XtSetArg(args[n], XmNresizePolicy, XmRESIZE_ANY), ++n;
  }
  rec->dialog = XmCreateInformationDialog(tm_vext.top_window, const_cast<char*>(name), args, n);
  Widget rowcol = XtVaCreateWidget("rowcol", xmRowColumnWidgetClass, rec->dialog, XmNorientation,
                                   XmVERTICAL, XmNpacking, XmPACK_TIGHT, XmNresizeWidth, True,
                                   XmNresizeHeight, True, nullptr);
  XmString hs =
      XmStringCreateLtoR(const_cast<char*>(head), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
  XtVaCreateManagedWidget(head, xmLabelGadgetClass, rowcol, XmNlabelString, hs, nullptr);
  // The label keeps its own copy of the string, so this one can be freed at once.
  XmStringFree(hs);
  // The record is filled for two fields at most; further ones are ignored.
  for (int i = 0; i < nfields && i < 2; ++i) {
    if (fields[i].label != nullptr) {
      XmString ls = XmStringCreateLocalized(const_cast<char*>(fields[i].label));
      XtVaCreateManagedWidget(fields[i].label, xmLabelGadgetClass, rowcol, XmNlabelString, ls,
                              nullptr);
      XmStringFree(ls);
    }
    Arg fa[2];
    Cardinal fn = 0;
    // Zero for the columns or the length means that the resource is not set and the toolkit's
    // default holds.
    if (fields[i].columns > 0) XtSetArg(fa[fn], XmNcolumns, fields[i].columns), ++fn;
    if (fields[i].max_length > 0) XtSetArg(fa[fn], XmNmaxLength, fields[i].max_length), ++fn;
    rec->fields[i] = XmCreateTextField(rowcol, const_cast<char*>(fields[i].name), fa, fn);
    XmTextFieldSetString(rec->fields[i], const_cast<char*>(fields[i].text));
    XtManageChild(rec->fields[i]);
  }
  // The column was created unmanaged and is managed only now, so its layout is worked out once,
  // with all children present.
  XtManageChild(rowcol);
  XtAddCallback(rec->dialog, XmNokCallback, ok, rec);
  // Without this callback the record would outlive its dialog.
  XtAddCallback(rec->dialog, XmNdestroyCallback, dialog_destroyed, rec);
  XtUnmanageChild(XmMessageBoxGetChild(rec->dialog, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(rec->dialog, XmDIALOG_HELP_BUTTON));
  XtManageChild(rec->dialog);
  XtPopup(XtParent(rec->dialog), XtGrabNone);
  sync_wait(0);
  return rec;
}

// Tells whether a text can stand unquoted in a command line as a single word. Empty text fails, as
// do separators, quotes, '$' and anything outside codes 33 to 126: "R1" passes, "R 1" does not.
bool kv_one_word(const std::string& s) {
  if (s.empty() || s.find_first_of(" ,;'\"$") != std::string::npos) return false;
  // Reading the bytes as unsigned gives those above 127 their real value, so an accented letter is
  // refused by the upper limit.
  for (const unsigned char c : s)
    if (c < 33 || c > 126) return false;
  return true;
}

// The looser rule for text between quotes: blanks, commas and empty text are allowed, while
// quotes, ';' and '$' are still refused. "10 k" passes here but fails kv_one_word.
bool kv_quotable_value(const std::string& s) {
  if (s.find_first_of(";'\"$") != std::string::npos) return false;
  for (const unsigned char c : s)
    if (c < 32 || c > 126) return false;
  return true;
}

std::string kv_not_one_word(const char* what) {
  // Starts with " : " because callers put it straight after the refused text in quotes.
  return std::string(" : blanks, commas, quotes, ';', '$' or characters outside ASCII in ") + what +
         " can not be given to a command";
}

// Returns the field's text, or an empty string after reporting and counting an error. Callers
// therefore see a refused text as an empty one. Passing npos for n switches the length limit off,
// for callers that check the length themselves.
std::string kv_field_text(Widget w, size_t n) {
  char* t = XmTextFieldGetString(w);
  const std::string s = t != nullptr ? t : "";
  // The toolkit allocated this text, so it goes back through XtFree, after the copy is made.
  XtFree(t);
  // A text is used whole or refused, naming it: one longer than its field
  // holds, or holding a control character, is never cut into another name.
  bool control = false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) control = true;
  if (s.size() <= n && !control) return s;
  tm_count_add(&tm_vext.num_errors);
  char head[112];
  if (control)
    snprintf(head, sizeof head, "# !! Error : dialog text holds a control character, refused ");
  else
    snprintf(head, sizeof head, "# !! Error : dialog text longer than %zu characters, refused ", n);
  tm_interp_show(head);
  // The report shows at most 150 characters, with control characters turned into blanks so that
  // they can not disturb the history.
  std::string shown = s.substr(0, 150);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  tm_interp_show_quoted("# !! ", shown.data(), static_cast<int>(shown.size()));
  return {};
}

void kv_dialog_finish(kv_input_dialog_t* rec) {
  // Destruction leads to dialog_destroyed, which deletes rec. Whatever is needed from the record
  // must be copied out before this call.
  XtDestroyWidget(rec->dialog);
}

namespace {

// ---- Open a sheet, activate a symbol ----

using ChosenProc = void (*)(const std::string& selected);

void file_dialog_ok(Widget w, XtPointer client, XtPointer call) {
  auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
  char* text = nullptr;
  if (cbs != nullptr && cbs->value != nullptr)
    text = static_cast<char*>(XmStringUnparse(cbs->value, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                              nullptr, 0, XmOUTPUT_ALL));
  // The selection is copied before the dialog is destroyed, so the chosen routine can still use it
  // afterwards.
  const std::string selected = text != nullptr ? text : "";
  XtFree(text);
  XtDestroyWidget(w);
  sync_wait(0);
  // The routine came in as the callback's client data and is cast back to the type file_dialog
  // gave it.
  reinterpret_cast<ChosenProc>(client)(selected);
}

void file_dialog_cancel(Widget w, XtPointer, XtPointer) {
  tm_debug(" file dialog cancelled \n");
  XtDestroyWidget(w);
}

// Makes a new dialog at each call; both OK and Cancel destroy it. The chosen routine runs only
// after OK.
void file_dialog(const char* pattern, ChosenProc chosen) {
  if (tm_vext.top_window == nullptr) return;
  XmString pat = XmStringCreateLocalized(const_cast<char*>(pattern));
  Arg args[2];
  XtSetArg(args[0], XmNpattern, pat);
  XtSetArg(args[1], XmNresizePolicy, XmRESIZE_NONE);
  Widget fsb =
      XmCreateFileSelectionDialog(tm_vext.top_window, const_cast<char*>("filesb"), args, 2);
  XmStringFree(pat);
  XtUnmanageChild(XmFileSelectionBoxGetChild(fsb, XmDIALOG_HELP_BUTTON));
  // The user can read the filter but not type another one, which keeps the list to the pattern of
  // the caller.
  XtSetSensitive(XmFileSelectionBoxGetChild(fsb, XmDIALOG_FILTER_TEXT), False);
  XtVaSetValues(fsb, XmNinitialFocus, XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT), nullptr);
  XtAddCallback(fsb, XmNokCallback, file_dialog_ok, reinterpret_cast<XtPointer>(chosen));
  XtAddCallback(fsb, XmNcancelCallback, file_dialog_cancel, nullptr);
  // The size is fitted before the dialog is managed, so it first appears at its final size.
  tm_motif_fit_dialog_to_screen(fsb);
  XtManageChild(fsb);
  sync_wait(0);
}

bool rights(const std::string& path, int mode) {
  return access(path.c_str(), mode) == 0;
}

// The checks both dialogs make on the chosen directory; false with the
// message shown when one fails.
bool directory_usable(const std::string& dir, const std::string& parent, const std::string& name,
                      const char* link, const char* kind, int parent_mode) {
  char buf[1400];
  // Both the parent and the directory itself must grant the mode the caller asks for.
  if (!rights(parent, parent_mode) || !rights(dir, parent_mode)) {
    snprintf(buf, sizeof buf,
             " !! Error ... No Enough Unix Rights  on '%s'...you can not  edit the %s '%s' \n\n",
             parent.c_str(), kind, name.c_str());
    kv_menu_message(buf);
    return false;
  }
  // This file is what makes the directory a sheet or a symbol: for a directory /a/amp and the link
  // sheet.tm, /a/amp/sheet.tm has to exist.
  const std::string lf = dir + "/" + link;
  struct stat st;
  if (stat(lf.c_str(), &st) != 0) {
    snprintf(buf, sizeof buf, " !! Error ... '%s' is Not a %s '%s' \n\n", parent.c_str(), kind,
             name.c_str());
    kv_menu_message(buf);
    return false;
  }
  // Reading and writing are required here for both kinds, although a symbol's directories need
  // only reading and searching.
  if (!rights(lf, R_OK | W_OK)) {
    snprintf(buf, sizeof buf,
             " !! Error ... No Enough Unix Rights  on files under  '%s'... Please Unprotec all "
             "files + dir \n\n",
             name.c_str());
    kv_menu_message(buf);
    return false;
  }
  // The path goes unquoted into a command line, where a blank or ';' would split it.
  if (!one_word(dir)) {
    kv_menu_message(" !! Error ... '" + dir + "'" + refused_as("the path") + " \n\n");
    return false;
  }
  return true;
}

}  // namespace

void kv_open_existing_sheet(const std::string& selected) {
  std::string dir, parent, name;
  if (!tm_motif_chosen_directory(selected, &dir, &parent, &name)) {
    kv_menu_message(" !! Error ... '" + selected + "' is Not a Sheet '' \n\n");
    return;
  }
  // Parent and name are stored before the checks, so they tell the last choice even when it is
  // refused.
  copy_into(kv_cur_dir, 505, parent);
  copy_into(kv_cur_sheet_name, 505, name);
  if (!directory_usable(dir, parent, name, "sheet.tm", "Sheet", R_OK | W_OK | X_OK)) return;
  const int page = current_page();
  // The page in front decides the target: 0 opens the sheet for editing, 1 as context. On any
  // other page nothing is done.
  if (page == 0) {
    kv_menu_run(" VIEw Sheet Edit " + dir);
  } else if (page == 1) {
    printf(" !! VIEw SHEET Context  '%s'  \n", dir.c_str());
    fflush(stdout);
    kv_menu_run(" VIEw Sheet Context " + dir);
  } else {
    return;
  }
  sync_wait(50);
}

void kv_activate_existing_symbol(const std::string& selected) {
  std::string dir, parent, name;
  if (!tm_motif_chosen_directory(selected, &dir, &parent, &name)) {
    kv_menu_message(" !! Error ... '" + selected + "' is Not a Symbol '' \n\n");
    return;
  }
  copy_into(kv_cur_dir, 505, parent);
  copy_into(kv_cur_symbol_name, 505, name);
  // Write permission on the directories is not asked for, unlike for a sheet.
  if (!directory_usable(dir, parent, name, "symbol.tm", "Symbol", R_OK | X_OK)) return;
  // A symbol is activated only from the context page; the check comes before the command, so a
  // wrong page leaves the session as it was.
  if (current_page() != 1) {
    kv_menu_message(" !! Error ... Invalid Page ...\n   please Switch to Context Page ...\n\n");
    return;
  }
  kv_menu_run("Activate Symb  " + dir);
  printf(" !! Activate Symb ('%s' , '%s') \n", parent.c_str(), name.c_str());
  fflush(stdout);
  sync_wait(50);
}

void OpenFileSelExistingSheet_cb(Widget, XtPointer, XtPointer) {
  file_dialog("*/sheet.tm", kv_open_existing_sheet);
}

void ActivateFileSelExistingSymbol_cb(Widget, XtPointer, XtPointer) {
  file_dialog("*/symbol.tm", kv_activate_existing_symbol);
}

void InstantiateSymbol_cb(Widget, XtPointer, XtPointer) {
  if (current_page() != 0) {
    kv_menu_message(" !! Error ... Invalid Page ...\n   please Switch to Edit Page ...\n\n");
    return;
  }
  // Nothing is placed yet: pressing the middle button will set the base point and releasing it
  // will place the symbol there.
  kv_menu_run(" def key b2 ' BASEPOINT ' ");
  kv_menu_run(" def key b2u ' INST SYMB ' ");
  kv_menu_message(
      " 1=> Click   Down  Middle Button to define      the INstance Position . \n 2=> Release Up "
      "   Middle Button to place       the INstance            \n");
}

// Calls the BYE command directly, with the keyword array and count the interpreter would pass for
// the single word BYE.
void kv_SaveExistingSchematic_cb(Widget, XtPointer, XtPointer) {
  tm_array_keyword_t kw;
  INTEGER16 n = 1;
  tm_copy_const("BYE", &kw[0]);
  kv_bye_cmd(&n, kw);
}

// ---- Property dialogs ----

namespace {

// A name or value of the property dialog as the ADD PROperty it binds takes
// it: whole, one word, within its record; otherwise it is refused by name.
bool property_text_usable(const std::string& text, const char* what, size_t most) {
  // Empty text is no error here; add_prop_ok deals with it afterwards.
  if (text.empty()) return true;
  if (text.size() > most) {
    kv_menu_message(" !! Error ... the Property " + std::string(what) + " '" + text +
                    "' is longer than " + std::to_string(most) +
                    " characters : nothing is done \n\n");
    return false;
  }
  if (!one_word(text)) {
    kv_menu_message(" !! Error ... '" + text + "'" + refused_as("the property") +
                    " : nothing is done \n\n");
    return false;
  }
  return true;
}

// Shared by the three property dialogs, which differ only in the owner word.
void add_prop_ok(kv_input_dialog_t* rec, const char* owner) {
  // No length limit is given, so that property_text_usable can refuse a long text with a message
  // naming the property.
  const std::string name = kv_field_text(rec->fields[0], std::string::npos);
  const std::string value = kv_field_text(rec->fields[1], std::string::npos);
  kv_dialog_finish(rec);
  // The value is checked only if the name passed, so at most one of these messages appears.
  if (!property_text_usable(name, "NAME", 60) || !property_text_usable(value, "VALUE", 92)) return;
  copy_into(add_propname, sizeof add_propname, name);
  copy_into(add_propvalue, sizeof add_propvalue, value);
  // With either text missing, no key is bound and the middle button keeps its meaning.
  if (name.empty() || value.empty()) return;
  kv_menu_run(" DEF KEY b2 BASEpoint ");
  // With BODY, MODEL and XXXX the release is bound to ' Owner BODY ; Add Prop MODEL XXXX '. A
  // quote or ';' inside a text would break this line, hence the one-word rule.
  kv_menu_run(std::string(" DEF KEY b2u ' Owner ") + owner + " ; Add Prop " + name + " " + value +
              " ' ");
  kv_menu_message(
      " 1=> Click   Down  Middle Button ( Property Position at Origin of Object ) \n 2=> Release "
      "Up    Middle Button to place       the New Property        \n");
}

void AddProp_ONSel_Instance_OKNameValue_Activate_cb(Widget, XtPointer client, XtPointer) {
  add_prop_ok(static_cast<kv_input_dialog_t*>(client), "BODY");
}

void AddProp_ONSel_Pin_OKNameValue_Activate_cb(Widget, XtPointer client, XtPointer) {
  add_prop_ok(static_cast<kv_input_dialog_t*>(client), "PIN");
}

void AddProp_ONSel_Net_OKNameValue_Activate_cb(Widget, XtPointer client, XtPointer) {
  add_prop_ok(static_cast<kv_input_dialog_t*>(client), "NET");
}

void property_dialog(const char* name, const char* value, XtCallbackProc ok) {
  if (tm_vext.top_window == nullptr) return;
  // The zeros leave width and length open; the length is judged at OK.
  const kv_dialog_field_t fields[2] = {{"Property:NAME", "propname", name, 0, 0},
                                       {"Property:VALUE", "propvalue", value, 0, 0}};
  copy_into(add_propname, sizeof add_propname, name);
  copy_into(add_propvalue, sizeof add_propvalue, value);
  kv_input_dialog("Adding Property", "Give the Property\n", fields, 2, ok);
}

void ChaHeight_ONSel_Prop_BUTOK_cb(Widget, XtPointer client, XtPointer) {
  auto* rec = static_cast<kv_input_dialog_t*>(client);
  // The limit of 92 matches propheight, so the copy below never cuts the text.
  const std::string h = kv_field_text(rec->fields[0], 92);
  kv_dialog_finish(rec);
  copy_into(propheight, sizeof propheight, h);
  if (h.empty()) {
    kv_menu_message("  !! Error : Invalid Property  Height ??\n");
    return;
  }
  kv_menu_run(" CHANGE prop  Height " + h);
}

void kv_menu_lib_path_BUTOK_cb(Widget, XtPointer client, XtPointer) {
  auto* rec = static_cast<kv_input_dialog_t*>(client);
  const std::string p = kv_field_text(rec->fields[0], std::string::npos);
  // Taken before kv_dialog_finish, because the record goes away with the dialog.
  const int n = rec->menu;
  kv_dialog_finish(rec);
  // The path is used whole in the placing lines of the menu's items, or
  // refused: a cut or split one would name another library.
  if (p.size() > 92) {
    kv_menu_message(" !! Error ... the Lib Path '" + p +
                    "' is longer than 92 characters : the path is not changed \n\n");
    return;
  }
  // An empty path skips this check and gets its own message further down.
  if (!p.empty() && !one_word(p)) {
    kv_menu_message(" !! Error ... '" + p + "'" + refused_as("the path") +
                    " : the path is not changed \n\n");
    return;
  }
  copy_into(propheight, sizeof propheight, p);
  if (p.empty()) {
    kv_menu_message("  !! Error : Invalid Generic Lib Path ??\n");
    return;
  }
  // Menus 21 to 34 map to entries 0 to 13; kv_menu_lib_path_cb let no other number through.
  copy_into(kv_menu_items_path[n - 21], 512, p);
  tm_debug(" kv_menu_lib_path_BUTOK_cb : menu %d : '%s'\n", n, kv_menu_items_path[n - 21]);
}

}  // namespace

void AddProp_ONSel_Instance_cb(Widget, XtPointer, XtPointer) {
  property_dialog("MODEL", "XXXX", AddProp_ONSel_Instance_OKNameValue_Activate_cb);
}

void AddProp_ONSel_Pin_cb(Widget, XtPointer, XtPointer) {
  property_dialog("NET", "GndLoc", AddProp_ONSel_Pin_OKNameValue_Activate_cb);
}

void AddProp_ONSel_Net_cb(Widget, XtPointer, XtPointer) {
  property_dialog("NET", "GndLoc", AddProp_ONSel_Net_OKNameValue_Activate_cb);
}

void ChaHeight_ONSel_Prop_cb(Widget, XtPointer, XtPointer) {
  if (tm_vext.top_window == nullptr) return;
  // A null label means that no label is made above the field; the heading says enough.
  const kv_dialog_field_t f[1] = {{nullptr, "proheight", "0.05", 0, 0}};
  copy_into(propheight, sizeof propheight, "0.05");
  kv_input_dialog("Change Property Height", "Give the New Property Height(0.05?)\n", f, 1,
                  ChaHeight_ONSel_Prop_BUTOK_cb);
}

// The library path of menu n: opening the dialog sets the menu's path to
// the install root's library directory, which the dialog shows; its OK sets
// the path to the text given.
void kv_menu_lib_path_cb(Widget, XtPointer client, XtPointer) {
  // The client data carries the menu number itself, not the address of one.
  const int n = static_cast<int>(reinterpret_cast<intptr_t>(client));
  if (n < 21 || n > 34) {
    printf("\nDebug : ERROR 01:  kv_menu_lib_path_cb=%d(%d,%d)\n", n, 21, 34);
    fflush(stdout);
    return;
  }
  const char* root = getenv("VELUMORA");
  // At most 504 characters of the root are kept; without the environment variable the built-in
  // directory is used.
  copy_into(vomupath, 505, root != nullptr ? cut(root, 504) : "/users/velumora");
  if (tm_vext.top_window == nullptr) return;
  // For menu 22 and no VELUMORA set this gives /users/velumora/bipsymbspi_lib. A menu whose local
  // name is empty shows the root followed by a slash.
  const std::string shown = std::string(vomupath) + "/" + kv_menu_items_locpath[n - 21];
  copy_into(kv_menu_items_path[n - 21], 512, shown);
  copy_into(propheight, sizeof propheight, cut(shown.c_str(), 92));
  // The field takes up to 100 characters while OK accepts 92, so a path slightly too long can be
  // typed and is then refused with a message instead of being cut unnoticed.
  const std::string initial = cut(shown.c_str(), 100);
  const kv_dialog_field_t f[1] = {
      {nullptr, "kv_menu_items_locpath_n0menu", initial.c_str(), 60, 100}};
  kv_input_dialog_t* rec =
      kv_input_dialog("Set Lib Path", "Give the Lib Path\n", f, 1, kv_menu_lib_path_BUTOK_cb, true);
  // Has to be set before control returns to the event loop, since the OK callback reads it to find
  // the menu.
  rec->menu = n;
}
