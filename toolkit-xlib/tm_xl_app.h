// The front-end layer that the interactive programs of the Xlib flavour share
// (library tm_xlib_app): the program's own event loop that turns keys,
// buttons and pointer moves into command lines through the binding tables,
// the typing on the command line, READln's nested loop, the co-process
// runner's Ctrl+A and PAUSE, the pop-up menu commands ($PMENU, $RMENU, $DM1,
// $XIM), the start-up files init_menu and init_key, and the end flag.
//
// A program fills one tm_xl_app_t with its dispatcher and its hooks and
// registers it once (tm_xl_app_register) after tm_init; everything below is
// written once for every program.
#pragma once

#include "tm_interp.h"
#include "tm_xlib_defs.h"

struct tm_xl_app_t {
  // Names in the debug log: "KV_PROCESS_EVENTS", "kv_exec_cmd".
  const char* trace_name;
  const char* exec_trace_name;
  // The program's dispatcher (kv_process_command and its counterparts).
  void (*process_command)(tm_string_record_t* line, tm_string_record_t* arg_father,
                          tm_string_record_t* var_father);
  // Control+C and Control+D: the program's BYE and QUIT (each sets the end
  // flag through tm_xl_app_end or refuses).
  void (*bye)();
  void (*quit)();
  // Control+/ and Control+?: completion of the command line; none: nothing.
  void (*expand)(tm_string_record_t* line);
  // Window exposed: redraw the drawing viewports (the window is cleared,
  // the message list, the command line and their borders are redrawn by the
  // loop).
  void (*redraw)();
  // Pointer moved, before the border and the cursor follow: the ghost.
  void (*motion)();
  // Pointer moved to a new pixel inside the edit, context or active
  // viewport: the rubber band.
  void (*moved_in_drawing)();
  // Escape pressed (with or without Control), before the command line is
  // emptied: the ghost switched off.
  void (*escape)();
  // Draws the level-1 pop-up menu ($DM1); none: at (50, 50) of 1024 x 768
  // of the window in the edit viewport.
  void (*display_menu_1)();
  // Outside commands of the Prior and Next keys ("kolvMenuDB",
  // "kolvKeysDB"); none: the key does nothing.
  const char* prior_command;
  const char* next_command;
  // The program's folder under the install root for init_menu and init_key
  // ("kolv").
  const char* install_folder;
  // The viewport whose border is highlighted (the program's record member).
  char* prev_viewport_id;
  // The debug line each event loop writes as it starts: none (0), with the
  // loop's top-level flag (1), without it (2).
  int8_t start_trace = 0;
  // Names the typing in a debug line for each key it is given
  // ("FU_ASCII_ACTION"); none: no line.
  const char* typed_key_trace = nullptr;
  // An X event of no other kind writes a debug line (true) or nothing.
  bool trace_other_events = true;
};

void tm_xl_app_register(const tm_xl_app_t* app);
const tm_xl_app_t* tm_xl_app();

// ---------------------------------------------------------------------------
// The event loop and typing.

// How many lines back the command viewport's Up and Down moves have walked
// through the message list (0 or negative); typing resets it.
extern INTEGER32 line_position;
// The pointer's last pixel in a drawing viewport (rubber band).
extern tm_point16_t tm_xl_app_last_pixel_pos;

// Takes one toolkit event at a time until the end flag is set, Control+C or
// Control+D, and, when *top_process is false, a Return or Linefeed key press
// (READln's nested loop). Bindings and typed lines run with the given tables.
void tm_xl_app_process_events(bool* top_process, tm_string_record_t* arg_father,
                              tm_string_record_t* var_father);
// One printable character, Return or Linefeed typed into the command line.
// A line that could not take every key typed into it (longer than the
// command line holds) is refused at Return, naming it, never run cut.
void tm_xl_app_ascii_action(char* vpid, tm_point16_t* pix_pos, INTEGER32* keysym,
                            tm_string_record_t* arg_father, tm_string_record_t* var_father);
// A character outside ASCII typed into the command line: its UTF-8 bytes
// (`text`, NUL-terminated), inserted as one.
void tm_xl_app_text_action(char* vpid, tm_point16_t* pix_pos, const char* text);
// The UTF-8 text of the character the last key press typed when it lies
// outside ASCII (a Latin-1 or Unicode key symbol), empty otherwise.
const char* tm_xl_key_text();
// Runs a binding's text (nothing when empty) with the dispatcher.
void tm_xl_app_run_binding(const tm_string_record_t* binding, tm_string_record_t* arg_father,
                           tm_string_record_t* var_father);
// Waits until the new window is first exposed (what is drawn before is
// lost), then draws it as after an exposure.
void tm_xl_app_wait_first_expose();
// Draws the borders, list and command line after an exposure (the loop's
// redraw steps; the program's redraw hook runs first).
void tm_xl_app_expose();

// ---------------------------------------------------------------------------
// Ending, waiting, prompting.

// Sets the end flag, puts the key auto-repeat back and waits for the display
// (BYE and QUIT of the Xlib flavour).
void tm_xl_app_end();
// 100 ms, then a sync with the display.
void tm_wait_sync();
// READln: the shared checks and prompt; with 3 words the nested loop runs
// until the user ends the line.
bool tm_xl_app_readln_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword,
                          tm_string_record_t* var_father);

// ---------------------------------------------------------------------------
// Co-processes: the Xlib hooks of the shared runner.

// A queued Control+A key press is taken and answers true.
bool tm_xl_app_ctrl_a_waiting();
// PAUSE: waits for a key or button press (or the end flag); a pointer motion
// meanwhile calls the program's motion hook.
void tm_xl_app_exec_pause();
// The busy state: cmd_executing, and the busy cursor shown at once when a
// command starts; the cursor after it is shown by the next flush, sync or
// wait for an event.
void tm_xl_app_set_busy(bool busy);
// The cursor that cmd_executing calls for, unless the window shows it.
void tm_xl_app_show_due_cursor();
// The cursor due, then everything sent to the server (the interpreter's
// flush hook: the end of a line from the user, before a wait).
void tm_xl_app_flush();
// The cursor due, then XSync on the display.
void tm_xl_app_sync();

// ---------------------------------------------------------------------------
// Menus and start-up files.

// $PMENU file, $RMENU file, $DM1, $XIM (handlers for the program's table).
void tm_xl_app_pmenu_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void tm_xl_app_rmenu_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void tm_xl_app_dm1_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void tm_xl_app_xim_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
// Runs the picked menu entry (only while a menu is drawn) with fresh tables
// and puts the pointer position at the centre of the edit viewport.
void tm_xl_app_execute_item_menu();
// A menu entry from constant texts: an action (cmd_on) or a sub-menu item.
void tm_xl_app_def_menu(int level, const int* lines, const char* label, const char* cmd);
// A binding from a constant text.
void tm_xl_app_bind(tm_string_record_t* entry, const char* text);
// The viewports of the programs' window: 1 the edit page, 2 the command
// line, 3 the message list, 4 the context page, the active one at start;
// the numbering starts from the edit page.
void tm_xl_app_viewports();
// The command-line and message-list layout from the window size.
void tm_xl_app_text_layout();
// "$VELUMORA/<folder>/init_menu" replaces the menu tree when it opens;
// "$VELUMORA/<folder>/init_key" is run as a DO line with fresh tables.
void tm_xl_app_init_files();
