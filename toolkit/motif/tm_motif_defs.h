// The Motif flavour of the toolkit's shell: the hooks every Motif program
// defines, the menu records it hands over, the main window, the tab stack and
// its pages, the quit, the drawing pages with their conversions, the stroke
// fonts and the drawing primitives.
#pragma once

#include <string>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "tm_vext.h"
#include "tm_shell_defs.h"
#include "tm_draw_common.h"

// ---------------------------------------------------------------------------
// Menu records.

// Data handed to a menu item's callback.
struct OpenMotif_InstClientData {
  char* lib_path;
  char* symb_name;
  char* prop_val;
};

// One menu item as a program hands it over. `class_` is the address of the
// item's widget-class variable (for example &xmPushButtonGadgetClass).
struct OpenMotif_RefMenuItem {
  const char* path;  // "/Menu/Sub menu/Item"
  WidgetClass* class_;
  char mnemonic;  // 0: none
  const char* accelerator;
  const char* accel_text;
  XtCallbackProc callback;
  OpenMotif_InstClientData client_data;
};

// Working records of the menu builder, kept for the life of the process.
struct OpenMotif_LabelMenuDat {
  char* label;
  Widget PullDown;
  Widget cascade;
  Widget widget;
};

struct OpenMotif_InterMenuItem {
  INTEGER32 nblevel;
  OpenMotif_LabelMenuDat* label_dat;
  WidgetClass* class_;
  char mnemonic;
  const char* accelerator;
  const char* accel_text;
  XtCallbackProc callback;
  OpenMotif_InstClientData* client_data;
};

// The longest path the builder reads and the most levels it keeps.
constexpr int tm_menu_path_max = 512;
constexpr int tm_menu_levels_max = 31;

void BuildPulldownItem(Widget menubar, INTEGER32 nb_item, OpenMotif_RefMenuItem* item,
                       bool tear_off, const char* ttipstr, XtCallbackProc bcallback,
                       INTEGER32 n0menu);
char* copy(const char* str);
char sptolower(char c);
INTEGER32 eq(const char* s, const char* t);

// A push button or a separator of a menu table (the program includes
// Xm/PushBG.h and Xm/SeparatoG.h).
#define TM_MOTIF_MENU_PUSH(PATH, CB)                            \
  {                                                             \
    PATH, &xmPushButtonGadgetClass, 0, nullptr, nullptr, CB, {} \
  }
#define TM_MOTIF_MENU_SEPARATOR(PATH)                               \
  {                                                                 \
    PATH, &xmSeparatorGadgetClass, 0, nullptr, nullptr, nullptr, {} \
  }

// ---------------------------------------------------------------------------
// Program hooks: every Motif program defines these.

#define TM_MOTIF_MENU_HOOKS(NN)                    \
  extern INTEGER32 tm_nmenu_items##NN;             \
  extern OpenMotif_RefMenuItem* tm_menu_items##NN; \
  extern const char* tm_Menu##NN##_tooltip;        \
  void menu##NN##_path_cb(Widget w, XtPointer client, XtPointer call);
// The hooks of a tool-bar menu a program does not have.
#define TM_MOTIF_EMPTY_MENU(NN)                       \
  INTEGER32 tm_nmenu_items##NN = 0;                   \
  OpenMotif_RefMenuItem* tm_menu_items##NN = nullptr; \
  const char* tm_Menu##NN##_tooltip = "";             \
  void menu##NN##_path_cb(Widget, XtPointer, XtPointer) {}

// clang-format off
#define TM_MOTIF_FOR_EACH_MENU(X)                                       \
  X(01) X(02) X(03) X(04) X(05)                                         \
  X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19)                 \
  X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31)     \
  X(32) X(33)
// clang-format on

TM_MOTIF_FOR_EACH_MENU(TM_MOTIF_MENU_HOOKS)

extern char tm_button02_label[];
extern const char* tm_button02_tooltip;
void tm_open_edit_window_cb(Widget w, XtPointer client, XtPointer call);
void tm_save_edit_window_cb(Widget w, XtPointer client, XtPointer call);
void tm_quit_edit_window_cb(Widget w, XtPointer client, XtPointer call);
void cmd_activate_cb(Widget w, XtPointer client, XtPointer call);
// What every program's cmd_activate_cb does: the entry's line (its first 197
// characters, each control character a blank) ending in "?" is completed by
// `expand` and left in the entry; any other line is run by `process` with
// the top-level tables `arg` and `var`, and the entry is emptied. The focus
// then moves on to the next tab group.
void tm_motif_command_activate(void (*expand)(tm_string_record_t* line),
                               void (*process)(tm_string_record_t* line, tm_string_record_t* arg,
                                               tm_string_record_t* var),
                               tm_string_record_t* arg, tm_string_record_t* var);
// What differs between the programs in the pointer and keys of a drawing
// page (tm_motif_page_input).
struct tm_motif_page_input_t {
  // Runs a binding's line with the top-level tables `arg` and `var`.
  void (*process)(tm_string_record_t* line, tm_string_record_t* arg, tm_string_record_t* var);
  tm_string_record_t* arg;
  tm_string_record_t* var;
  // The pointer's position at the last motion, and whether a rectangle is
  // being marked (in the program's record).
  tm_point16_t* last_pixel_pos;
  bool* mark_rect_done;
  // Debug lines for a button other than 1 to 3, given its number (a long).
  const char* other_button_press;
  const char* other_button_release;
  // Return pressed on a page.
  void (*on_return)();
  // Ctrl+C and Ctrl+D: the handlers of BYE and QUIT, given that one word.
  void (*bye)(INTEGER16* nkeyword, tm_string_record_t* keyword);
  void (*quit)(INTEGER16* nkeyword, tm_string_record_t* keyword);
  // PageUp and PageDown start the co-process `menu_script` or `keys_script`
  // through `exec`.
  void (*exec)(char* text);
  const char* menu_script;
  const char* keys_script;
  // The key is the keysym of its first column (Shift and Lock not applied);
  // otherwise the keysym XLookupString gives.
  bool unshifted_keysym;
  // tm_vext.state and the Ctrl letters take the whole modifier state;
  // otherwise only Shift, Control, Mod1 and Mod5.
  bool whole_state;
  // Caps Lock's state goes into CapsLockState.
  bool keep_caps_lock;
};
// A button, key or pointer motion on page widget w, whose position is in
// tm_vext.pixel_pos already.
// - A button press or release: buttons 1 to 3 run b1, b1u, b2, b2u, b3 or
//   b3u; any other button (a wheel step) runs b3.
// - A motion to a new position: while a rectangle is marked the rubber band
//   follows the pointer, shown at once.
// - A key press or release: modifier keys alone do nothing; Return runs
//   `on_return`; the arrows, function keys (down and up) and Ctrl+N to
//   Ctrl+Z run their bindings for no modifier, Shift, Ctrl or Alt; Ctrl+C
//   and Ctrl+D end the session; PageUp and PageDown start the menu and key
//   scripts. Every other key turns auto-repeat back on. A release waits a
//   moment and drops the key events queued meanwhile: a function key's up
//   binding runs only when there were none (the key's last release).
void tm_motif_page_input(Widget w, const XEvent* event, const tm_motif_page_input_t& in);
// The input callback's work on the drawing page shown (none while another
// tab is): waits for the server, takes the pointer's position (a failure to
// get it reported as `report_as`), runs tm_motif_page_input with `in` and
// waits for the server again.
void tm_motif_drawing_page_input(const XEvent* event, const tm_motif_page_input_t& in,
                                 const char* report_as);
void drawing_area_callback_expose(Widget w, XtPointer client, XtPointer call);
void drawing_area_callback_resize(Widget w, XtPointer client, XtPointer call);
void drawing_area_callback_input(Widget w, XtPointer client, XEvent* event, Boolean* cont);
extern char top_window_title[512];
// Sets the window title to top_window_title followed by the directory of a
// file slot, when neither is empty; true when it did.
bool tm_motif_title_from_slot(INTEGER32 file_id);
void finalize();

// ---------------------------------------------------------------------------
// The main window.

struct TabStackLabel {
  const char* str;
  __XmStringRec* xstr;
};
extern TabStackLabel tabstacklab[3];
extern TabStackLabel tabstacklabsel[3];

struct SkeyName {
  const char* name;
  INTEGER32 keyval;
};
extern const SkeyName tabkeystruct[];
extern const INTEGER32 NUMKEYNAME;

extern INTEGER32 CapsLockState;
extern const char* OpenMotif_fallbacks[];

void tm_init(const char* windowname, tm_point16_t* size, INTEGER32* nplanes, STATUS_T* status);
const char* Keysym_name(INTEGER32 keyval);

// ---------------------------------------------------------------------------
// Tab stack, event matching and quit.

void cb_tabstack_page_change(Widget w, XtPointer client, XtPointer call);
INTEGER32 motif_tabStack_get_current_page(Widget tab_stack);
void tm_clear_darea(STATUS_T* status);
void tm_clear_window();
int tm_good_event(Display* display, XEvent* event, XPointer argx);
bool tm_find_event(INTEGER32 evtype, INTEGER32 keysym, INTEGER32 state);
// The search of tm_find_event without its round trip: the queue and what
// the server has already sent (XCheckIfEvent with tm_good_event); the first
// match is taken out of the queue.
bool tm_take_key_event(INTEGER32 evtype, INTEGER32 keysym, INTEGER32 state);
void tm_wait_sync();
void put_string(Widget w, XtPointer client, XtPointer call);
[[noreturn]] void motif_main_quit();

// ---------------------------------------------------------------------------
// Drawing pages and coordinate conversion.

void tm_darea_pt_real_to_pixel(const tm_pointreal_t* pobj_in, tm_point16_t* ppix, STATUS_T* status);
void tm_darea_obj2d_to_pixel(INTEGER32 dim_r, INTEGER16* dim_i, STATUS_T* status);
void tm_darea_dim_pixel_to_obj2d(INTEGER16 dim_i, INTEGER32* dim_r, STATUS_T* status);
void tm_darea_pixel_to_obj2d(const tm_point16_t* pixel_pos, tm_pointreal_t* obj_pos,
                             STATUS_T* status);
void tm_darea_inq_pixel_min(tm_point16_t* pix_bounds, STATUS_T* status);
// Drawing page `page` (0 EDIT, 1 CONTEXT) made current with the pixmap of
// the file it shows.
void tm_darea_select_pixmap(int page);
// After a drawing page (0 EDIT, 1 CONTEXT) changed size: new page pixmaps of
// the new size, cleared to black, the current pixmap chosen again for the
// page and the file it shows, the page's pixel bounds set. False while the
// page has no size yet.
bool tm_darea_resize_pixmaps(int page);
// Copies a page pixmap onto the window of a drawing page: width by height
// from the origin (0 standing for the drawing area's own width or height),
// with our_gc. The copy after a command (unless_shown) is left out when the
// window shows that pixmap already: the last copy onto it was of the same
// pixmap, and nothing has been drawn into the pixmap since; a copy it makes
// is sent to the server at once. Other copies (exposes, pointer feedback)
// are always made.
void tm_darea_copy_page(Widget area, Pixmap pixmap, unsigned width, unsigned height,
                        bool unless_shown);
// The copy after a command of a program whose drawing pages are pages 0
// and 1: when one of them is in view, the current drawing area shows the
// whole of the current pixmap (unless it shows it already).
void tm_darea_copy_page_in_view();
// What the page windows show is not known any more (another page shown,
// new pixmaps).
void tm_darea_forget_shown();
// The drawing page (0, 1) shown now, made the current page; -1 while another
// tab is shown.
int tm_darea_event_page();
// The pointer's position on page widget w, kept inside the page, into
// tm_vext.pixel_pos and, once the page has a scale, tm_vext.obj_pos. When the
// server cannot say, nothing changes and, with report_as given, a line naming
// it goes to standard output.
void tm_darea_pointer_position(Widget w, const char* report_as);
// The quick-message box: a new information dialog "Quick_Message" under the
// top window showing the text, OK its default button, without Cancel and
// Help, popped up without grab; the debug log keeps the text.
void tm_quick_message(const char* text);
// Keeps a dialog that is about to be managed within the screen: where the
// size its children ask for (a file-selection box's lists take the width of
// their longest name) would be wider or taller than the screen, less room for
// a window manager's frame, the dialog is given that largest size instead,
// and its lists scroll. A dialog that fits is left as it is, and so is its
// resize policy.
void tm_motif_fit_dialog_to_screen(Widget dialog);
// The design directory whose link file a file-selection dialog chose
// (`selected`: "<directory>/sheet.tm", "<directory>/symbol.tm"), absolute
// (a relative choice is taken from the working directory), with its parent
// directory and its last name. The working directory is never changed, so
// that the designs and paths named relative to it at start keep their
// meaning; the commands the dialogs run name the directory by this whole
// path. A choice without a "/" is in the working directory. False when the
// directory cannot be found, or its path is longer than 504 characters.
bool tm_motif_chosen_directory(const std::string& selected, std::string* dir, std::string* parent,
                               std::string* name);
// The quick message that refuses a choice tm_motif_chosen_directory gave
// back false for: the choice named by its head (150 characters), so that the
// message fits the screen.
std::string tm_motif_chosen_directory_refusal(const std::string& selected);

// ---------------------------------------------------------------------------
// Stroke fonts.

void tm_text(const tm_string_record_t* str, INTEGER32 len, INTEGER16 x_coord, INTEGER16 y_coord,
             INTEGER16 height, INTEGER16 rotate, INTEGER32 text_color, INTEGER32 background_color,
             bool clear_bounds, STATUS_T* status);
void tm_setarray_hortext();
void tm_hortext(const tm_string_record_t* str, tm_point16_t pixelpos, bool clear_all,
                INTEGER32 text_color, STATUS_T* status);
void tm_polyline_char_2d16(INTEGER16 x_in, INTEGER16 y_in, INTEGER16 height, INTEGER16 rotate,
                           INTEGER16 n_points, const tm_point16_t* points, STATUS_T* status);

// ---------------------------------------------------------------------------
// Drawing primitives, cursors and marks.

void tm_polyline_2d16(INTEGER16 n_points, const tm_point16_t* points, STATUS_T* status);
void tm_set_line_dashed(INTEGER16 border_style, INTEGER32 border_color, STATUS_T* status);
void tm_pixel_op_replace(STATUS_T* status);
void tm_pixel_op_xor(STATUS_T* status);
void tm_draw_segment(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER32 segm_color,
                     INTEGER16 segm_style, STATUS_T* status);
void tm_curdarea_draw_segment(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER32 segm_color,
                              INTEGER16 segm_style, STATUS_T* status);
void tm_curdarea_draw_grid(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER16 nstep_x,
                           INTEGER16 nstep_y, INTEGER32 grid_color, STATUS_T* status);
void tm_draw_grid(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER16 nstep_x,
                  INTEGER16 nstep_y, INTEGER32 grid_color, STATUS_T* status);
void tm_display_rectangle(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER16 border_style,
                          INTEGER32 border_color, int8_t border_width, STATUS_T* status);
void tm_display_rectangle_dot(tm_point16_t pixelpos1, tm_point16_t pixelpos2,
                              INTEGER32 border_color, int8_t border_width, STATUS_T* status);
void tm_cursor_erase(STATUS_T* status);
void tm_cursor_set_pattern(INTEGER32 pattern, STATUS_T* status);
void tm_cursor_active(STATUS_T* status);

// Display hooks for the shared interpreter: cmd_executing with the busy
// cursor (shown at once when a command starts; the cursor after it is shown
// by the next flush or sync), a Ctrl+A press waiting in the queue (taken out
// of it), the flush (the cursor due, then everything sent to the server) and
// the same followed by a wait until the server has done it.
void tm_motif_set_busy(bool on);
bool tm_motif_ctrl_a_waiting();
void tm_motif_flush();
void tm_motif_sync();
// Sets the four hooks above in a program's interpreter description (sync:
// tm_motif_sync), has co-process lines act at the base point, and gives the
// drawing state of a page (the page is the current page's backing pixmap)
// for the redraws owed while lines run one after another.
struct tm_interp_program_t;
void tm_motif_interp_hooks(tm_interp_program_t* program);
void tm_cursor_set_position(tm_point16_t pixelpos, STATUS_T* status);
void tm_display_half_cross(const tm_pointreal_t* pt, STATUS_T* status);
void tm_display_cross(const tm_pointreal_t* pt, STATUS_T* status);

// The rubber band that follows the pointer.
void tm_rectangle_action();
