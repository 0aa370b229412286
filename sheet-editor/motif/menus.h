// The callbacks of the sheet editor's built-in menus, dialogs, Spice menu and
// help texts, and the settings they keep.
#pragma once

#include <string>

#include "motif_front.h"

#define KV_CB(name) void name(Widget w, XtPointer client, XtPointer call)

// ---- Tool-bar buttons of the menus (menus.cpp) ----
KV_CB(kv_menu01_path_cb);
KV_CB(kv_menu02_path_cb);
KV_CB(kv_menu03_path_cb);
KV_CB(kv_menu11_path_cb);
KV_CB(kv_menu12_path_cb);
KV_CB(kv_menu13_path_cb);
KV_CB(kv_menu14_path_cb);
KV_CB(kv_menu15_path_cb);
KV_CB(kv_menu16_path_cb);
KV_CB(kv_menu18_path_cb);
KV_CB(kv_menu_path_cb);

// Runs one command line with the top-level tables (the callbacks' way of
// doing their work); a line longer than a command record is refused whole,
// with a quick message, and false is answered.
bool kv_menu_run(const std::string& line);
// Shows a text in a new quick-message box.
void kv_menu_message(const std::string& text);
// A text the command language carries as one word: not empty, no blank,
// comma, semicolon, quote or "$", and no byte that the command reader turns
// into a blank (controls, DEL and bytes above 126).
bool kv_one_word(const std::string& text);
// A text that can stand between double quotes in a bound command line:
// blanks and commas allowed, no semicolon, quote, "$" or byte outside 32 to
// 126.
bool kv_quotable_value(const std::string& text);
// The end of the message that refuses such a text: " : blanks, commas, ...
// in WHAT can not be given to a command".
std::string kv_not_one_word(const char* what);

// ---- Dialogs (dialogs.cpp) ----
// The directory and names chosen in the file dialogs (kolv).
extern char kv_cur_dir[512];
extern char kv_cur_sheet_name[512];
extern char kv_cur_symbol_name[512];
extern char vomupath[512];
extern char add_propname[61];
extern char add_propvalue[93];
extern char propheight[93];
// A field of an input dialog: its label (none: no label), the text field's
// name, its first text, its columns and longest text (0: the defaults).
struct kv_dialog_field_t {
  const char* label;
  const char* name;
  const char* text;
  int columns;
  int max_length;
};
// One open input dialog and its own widgets.
struct kv_input_dialog_t {
  Widget dialog = nullptr;
  Widget fields[2] = {};
  int menu = 0;  // the library menu of a library-path dialog
};
// An information dialog named `name` as a child of the top window, with a
// vertical row-column "rowcol" holding the label `head` and each field; its
// OK runs `ok` with the dialog's own record, its Cancel closes it without
// effect, its Help button is hidden; popped up without a grab.
kv_input_dialog_t* kv_input_dialog(const char* name, const char* head,
                                   const kv_dialog_field_t* fields, int nfields, XtCallbackProc ok,
                                   bool resize_any = false);
// The text of a field, whole; empty when it is longer than n characters or
// holds a control character (refused with a line naming it).
std::string kv_field_text(Widget w, size_t n);
// Ends a dialog once its OK has read its fields.
void kv_dialog_finish(kv_input_dialog_t* rec);
KV_CB(OpenFileSelExistingSheet_cb);
KV_CB(ActivateFileSelExistingSymbol_cb);
KV_CB(InstantiateSymbol_cb);
KV_CB(kv_SaveExistingSchematic_cb);
KV_CB(AddProp_ONSel_Instance_cb);
KV_CB(AddProp_ONSel_Pin_cb);
KV_CB(AddProp_ONSel_Net_cb);
KV_CB(ChaHeight_ONSel_Prop_cb);
KV_CB(kv_menu_lib_path_cb);
// The OK of the Open and Get dialogs given the chosen link-file path.
void kv_open_existing_sheet(const std::string& selected);
void kv_activate_existing_symbol(const std::string& selected);

// ---- Spice and MosCalc (spice_menu.cpp) ----
extern char spicename[512];
extern char spiceoptions[512];
KV_CB(Check_Save_Netlist_PspAn_cb);
KV_CB(Doing_New_Spice_Analysis_cb);
KV_CB(Plot_Spice_Resultn_ObjSel_cb);
KV_CB(Short_Help_Check_Save_cb);
KV_CB(Short_Help_Spice_Analysis_cb);
KV_CB(Short_Help_Plot_Resultn_cb);
KV_CB(Spice_Help_Standard_cb);
KV_CB(Doing_Spice_NmosCalc_cb);
KV_CB(Doing_Spice_PmosCalc_cb);
KV_CB(kv_menu17_spice_setup_cb);

// ---- Help (help.cpp) ----
KV_CB(OnAbout_cb);
KV_CB(OnHelpQo);
KV_CB(ShortHelpPAgeDim_cb);
KV_CB(Basic_Help_place_TRAVEN_NPN_cb);
KV_CB(Basic_Help_place_TRAVEN_PNP_cb);
KV_CB(Basic_Help_place_Pemdo4_NPN_cb);
KV_CB(Basic_Help_place_Pemdo4_PNP_cb);
KV_CB(Basic_Help_place_Pemdo4_Res_cb);
KV_CB(Basic_Help_place_Pemdo4_Cap_cb);
KV_CB(Basic_Help_place_Generic_Port_cb);
KV_CB(Basic_Help_place_Generic_Ground_cb);
KV_CB(Basic_Help_place_Spice_Source_cb);
KV_CB(Basic_Help_place_Spice_Primitives_cb);
KV_CB(Basic_Help_Doing_Wire_cb);
KV_CB(Basic_Help_Doing_Local_Sub_Connect_cb);
KV_CB(Basic_Help_Doing_Setting_0_Node_cb);
KV_CB(Basic_Help_edit_TRAVEN_NPN_cb);
KV_CB(Basic_Help_edit_TRAVEN_PNP_cb);
KV_CB(Basic_Help_edit_Pemdo4_NPN_cb);
KV_CB(Basic_Help_edit_Pemdo4_PNP_cb);
KV_CB(Basic_Help_edit_Pemdo4_Res_cb);
KV_CB(Basic_Help_edit_Pemdo4_Cap_cb);
KV_CB(Basic_Help_edit_Generic_Port_cb);
KV_CB(Basic_Help_edit_Generic_Ground_cb);
KV_CB(Basic_Help_edit_Spice_Source_cb);
KV_CB(Basic_Help_edit_Spice_Primitives_cb);
KV_CB(Basic_Help_Quit_NOT_Saving_cb);
KV_CB(Basic_Help_Quit_Saving_cb);
KV_CB(Basic_Help_Simul_Saved_Schema_cb);
KV_CB(Basic_Help_Simul_Running_Schema_cb);
KV_CB(Basic_Help_Simul_Viewing_Resultn_cb);

#undef KV_CB
