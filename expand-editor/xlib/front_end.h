// The expand editor's Xlib front-end: one window of four viewports (edit,
// command line, message list, context), the event loop, typing and READln
// of the Xlib programs' shared layer (tm_xl_app.h) with this program's
// hooks, its pop-up menus and viewport redraws, over the command handlers
// both flavours share (fuln.h).
#pragma once

#include "fuln.h"
#include "tm_xl_app.h"
#include "tm_xl_sheet.h"
#include "tm_xlib.h"

// The front-end's own state beside fu_pext.
struct fu_xl_state_t {
  char prev_viewport_id = 1;  // the highlighted viewport
};
extern fu_xl_state_t fu_xl;

// The initial command file (program argument 2).
extern tm_string_record_t init_do_file;

// ---- Start-up and closing (main.cpp) ----
void fuln_root(int argc, char** argv);
void set_viewports();

// ---- Pop-up menus (menus.cpp) ----
void fu_define_menu_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_status_menu_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void fu_display_menu_1();

// ---- Viewports (viewports.cpp) ----
// The viewport of a handler's page (0 edit, 1 context).
char fu_page_viewport(int page);
void fu_update_viewport_edit();
void fu_expose_viewport_edit();
void fu_update_viewport_context();
void fu_expose_viewport_context();
void fu_display_picture_all(char vpid, uint8_t file_index);
void fu_display_picture_area(char vpid, uint8_t file_index, tm_pointreal_t a, tm_pointreal_t b);
