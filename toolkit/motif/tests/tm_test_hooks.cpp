// The program hooks of the Motif flavour for test programs that draw without
// menus: empty menu tables and callbacks that do nothing.
#include "tm_motif.h"

#define EMPTY_MENU(NN)                                \
  INTEGER32 tm_nmenu_items##NN = 0;                   \
  OpenMotif_RefMenuItem* tm_menu_items##NN = nullptr; \
  const char* tm_Menu##NN##_tooltip = "";             \
  void menu##NN##_path_cb(Widget, XtPointer, XtPointer) {}
TM_MOTIF_FOR_EACH_MENU(EMPTY_MENU)
#undef EMPTY_MENU

char tm_button02_label[] = "SAVE";
const char* tm_button02_tooltip = "";
char top_window_title[512] = "Drawing Test ";
void tm_open_edit_window_cb(Widget, XtPointer, XtPointer) {}
void tm_save_edit_window_cb(Widget, XtPointer, XtPointer) {}
void tm_quit_edit_window_cb(Widget, XtPointer, XtPointer) {}
void cmd_activate_cb(Widget, XtPointer, XtPointer) {}
void drawing_area_callback_expose(Widget, XtPointer, XtPointer) {}
void drawing_area_callback_resize(Widget, XtPointer, XtPointer) {}
void drawing_area_callback_input(Widget, XtPointer, XEvent*, Boolean*) {}
void finalize() {}
