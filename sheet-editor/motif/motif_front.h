// The Motif flavour of the sheet editor: its front-end (root.cpp,
// page_callbacks.cpp), the library menus and their callbacks.
#pragma once

#include "kolv5.h"
#include "tm_motif.h"

// ---- Front-end (root.cpp, page_callbacks.cpp) ----
[[noreturn]] void kolv_main_quit();
void kolv_root(int argc, char** argv);
void initialize();
void kv_set_quick_message();
[[noreturn]] void syserr(const char* text);
void kv_read_menu(const tm_string_record_t* path);
// The library menus 21 to 34 and the menu file of mkolv (setup.cpp).
void kv_init_library_menus();
// The named procedures of the menus and the simulator setting (menus.cpp).
void kv_menu_register_procedures();
extern char kv_error_message[4096];

// Library menus 21 to 34 (entry k for menu 21 + k).
constexpr int kv_library_menus = 14;
extern OpenMotif_RefMenuItem* kv_menu_items[kv_library_menus + 1];
extern INTEGER32 kv_nmenu_items[kv_library_menus];
extern char* kv_Menu_tooltip[kv_library_menus];
extern char kv_menu_items_locpath[17][512];
extern char kv_menu_items_path[17][512];
extern FILE* kv_fmen;

// Callbacks of the library menu items.
void InstSymb_cb(Widget w, XtPointer client, XtPointer call);
void Instantiate_Value_cb(Widget w, XtPointer client, XtPointer call);
void Setting_Value_cb(Widget w, XtPointer client, XtPointer call);
void Exec_TclTk_Script_cb(Widget w, XtPointer client, XtPointer call);
