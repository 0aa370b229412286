// The user-interface services that every program of the toolkit finds under
// the same names, whatever it links: the display-less start-up, the history
// and journal lines, the key and button bindings and the pointer queries.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "tm_records.h"

// Status codes of the shell and the drawing.
enum : INTEGER16 {
  tm_ui_code_init_not_done = 1,
  tm_ui_code_already_initialized = 3,
  tm_ui_code_draw_cursor_invalid = 23,
  tm_ui_code_viewport_id_invalid = 24,
  tm_ui_code_coordonate_conversion_overflow = 37,
  tm_ui_code_invalid_polyline_2d = 64,
  tm_ui_code_invalid_style = 71,
  tm_ui_code_input_event_type_invalid = 80,
};

// Resets the toolkit's interaction state for a program without a display.
void tm_init_nograph(STATUS_T* status);

// The start values of the object-creation stack and the pick aperture, given
// by both start-ups.
void tm_reset_object_state();
// The drawing style both start-ups give: solid lines of width 0 with butt
// caps and mitred joins, the dash list 6 on and 6 off; no function key held
// down.
void tm_reset_drawing_style();

// What a drawing finds besides the design: the page it draws into, in the
// terms of either flavour, and the settings of the graphics context. A
// whole redraw put off while lines run one after another is drawn later in
// the state it was asked for in (tm_interp.h).
struct tm_drawing_state_t {
  // The page being drawn: the Motif page's backing pixmap, the Xlib
  // viewport the drawing is clipped to; 0 for none.
  long page = 0;
  INTEGER32 numpage = 0;
  Widget area = nullptr;     // the Motif page's drawing area
  Pixmap* pixmap = nullptr;  // and the place of its backing pixmap
  char viewport = 0;         // the Xlib viewport that is current
  bool display_on = false;
  uint8_t cur_file = 0;  // the slot the drawing names last
  // The base point, whose marker a whole redraw draws where it stood then.
  tm_pointreal_t base_point = {0, 0};
  // our_gc as Xlib keeps it, with the dash list and the clip rectangle the
  // toolkit last gave it (neither can be read back).
  bool gc_kept = false;
  XGCValues gc = {};
  char dash_list[16] = {};
  uint32_t list_length = 0;
  uint32_t nclip_rect = 0;
  XRectangle clip_rect = {};
};

// The settings of our_gc into `state` (nothing without a display), and back
// onto our_gc.
void tm_keep_gc(tm_drawing_state_t* state);
void tm_restore_gc(const tm_drawing_state_t& state);

// The start values of the Xlib flavour's members of tm_vext, given by both
// start-ups of that flavour: no viewports and no special viewport ids, an
// empty message ring, no menu tree and no menu on screen, text metrics and
// extent 0 with the command line and list in colour 1, no horizontal scroll.
void tm_reset_window_members();

// Sends the sheet checks' history lines to tm_display_list (both start-ups).
void tm_connect_shell_history();

// Empties every key and button binding.
void tm_empty_key_bindings();

// One line to the history (when the program has one) and to the journal.
// The record is cut to 98 characters and given a trailing newline.
void tm_display_list(tm_string_record_t* line_new);
// A history line of any length: the journal keeps all len characters, the
// history shows what tm_display_list shows of its first characters. For
// lines that name a file, a word or a command of their own beside a fixed
// text, which may pass a record's 199 characters.
void tm_display_text(const char* text, INTEGER32 len);
// The line becomes the command entry's text and goes to the journal.
void tm_display_cmd(tm_string_record_t* line_new);

// What a user-interface flavour adds to the two above, set by its start-up;
// none for a program without a display. The history hook gets the line with
// its newline, the command hook the command before it goes to the journal.
typedef void (*tm_shell_text_hook_t)(const char* text);
extern tm_shell_text_hook_t tm_history_pane_hook;
extern tm_shell_text_hook_t tm_command_entry_hook;
// Shows every line of a text file in the history. `why`, when given, gets
// the reason a file was not shown (tm_popen_error's error number: ENOENT for
// a missing file, ESPIPE for a pipe, ...; 0 for the journal itself).
void tm_display_file_invplist(const tm_string_record_t* file_name, bool* file_ok,
                              int* why = nullptr);
void tm_upd_display_list(bool up_shift);
void tm_regen_display_list();

// Writes the first len characters and a newline to the journal when it is
// open; flushes it when asked.
void tm_journal_line(const char* text, INTEGER32 len, bool flush);

// Key and button bindings by name (b1, f10s, cntl_q...).
void tm_set_key_action(const tm_string_record_t* name, const tm_string_record_t* action,
                       bool* status_ok);
void tm_get_key_action(const tm_string_record_t* name, tm_string_record_t* action, bool* status_ok);
void tm_status_key_all();

// Pointer queries.
void tm_pixel_pos_action();
void tm_inq_base_point(tm_pointreal_t* pt);
void tm_again_action(tm_point16_t pix_pos);
void tm_backsp_action(tm_point16_t pix_pos);
void tm_chardel_action(tm_point16_t pix_pos);
