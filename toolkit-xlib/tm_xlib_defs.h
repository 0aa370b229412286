// The Xlib flavour of the toolkit's shell: one plain window divided into
// viewports, primitives clipped in software to a viewport, stroke text, the
// event input and cursors, the message list and command line drawn into
// viewports, and the cascading pop-up menus with their menu files.
//
// Its state lives in the Xlib members of `tm_vext` (tm_vext.h): the window,
// the viewports, the text metrics, the message ring and the menu tree. A
// program calls tm_init once with its window name and viewport layout, then
// sets its special viewport ids, the ring size, the list rows and the text
// offsets (cmd_xi .. listb_yi). Drawers take the viewport id first; a point is
// a pixel of the window, or an offset from the viewport's top-left pixel where
// the routine says so. bitmap_size.xmax and bitmap_size.ymax are the last
// usable pixel column and row of the window.
//
// Toolkit sources include this header; programs include tm_xlib.h.
#pragma once

#include <X11/Xlib.h>

#include "tm_records.h"
#include "tm_vext.h"
#include "tm_shell_defs.h"

// Status codes of the Xlib flavour (names in the toolkit's status table).
enum : INTEGER16 {
  tm_xl_code_init_not_done = 1,
  tm_xl_code_already_initialized = 3,
  tm_xl_code_init_or_open_file_not_done = 8,
  tm_xl_code_draw_cursor_invalid = 23,
  tm_xl_code_viewport_id_invalid = 24,
  tm_xl_code_draw_viewport_invalid = 27,
  tm_xl_code_creating_viewport_impossible = 29,
  tm_xl_code_too_many_viewports = 33,
  tm_xl_code_viewport_blocked = 34,
  tm_xl_code_nb_of_viewport_invalid = 35,
  tm_xl_code_coordonate_conversion_overflow = 37,
  tm_xl_code_invalid_level = 42,
  tm_xl_code_object_id_invalid = 43,
  tm_xl_code_invalid_polyline_2d = 64,
  tm_xl_code_invalid_string = 69,
  tm_xl_code_invalid_style = 71,
  tm_xl_code_input_event_type_invalid = 80,
};

// Limits of the pixel arithmetic: a converted coordinate stays within +-20000.
constexpr INTEGER32 tm_xl_pixel_limit = 20000;

// ---------------------------------------------------------------------------
// Window and toolkit set-up.

// Opens the display named by DISPLAY (else display), builds the window, its
// graphics context, the eight colours, the cursors, the menu pixmaps and the
// viewports of the layout table (viewport i of the table gets id i).
// `size` receives the drawable extent; `nplanes` is left unchanged.
void tm_init(INTEGER16 nb_of_viewport, tm_viewport_init_rec_t* viewport, const char* windowname,
             tm_point16_t* size, INTEGER32* nplanes, STATUS_T* status);

// The flavour's bounded copy: copies from `s` to `t` until the NUL has been
// copied or `nbchar` characters have been; the rest of `t` is not padded. A
// copy of more than 16384 characters is the fatal status invalid_string.
// Named apart from the C library's strncpy, which keeps its own behaviour
// for every other caller of the program and its libraries.
char* tm_strncpy(char* t, const char* s, size_t nbchar);

// Turns the server's key auto-repeat on again when the toolkit switched it
// off (the exits of the program, fatal ones included, call it).
void tm_restore_auto_repeat();

// ---------------------------------------------------------------------------
// Viewports.

void tm_viewport_create(tm_viewport_init_rec_t viewport, STATUS_T* status);
void tm_viewport_delete(char* vpid, STATUS_T* status);
void tm_viewports_update(STATUS_T* status);
void tm_viewport_select(char vpid, STATUS_T* status);
// The drawing state of this flavour for the redraws owed while lines run
// one after another (tm_interp.h): the page is the viewport the drawing is
// clipped to; set in a program's interpreter description.
struct tm_interp_program_t;
void tm_xl_interp_hooks(tm_interp_program_t* program);
void tm_draw_viewport_border(char vpid, STATUS_T* status);
void tm_draw_new_viewport_border(char vpid, INTEGER16 border_size, char color, STATUS_T* status);
void tm_clear_viewport(char vpid, STATUS_T* status);
void tm_clear_window();

// The viewport's top-left pixel.
void tm_viewport_inq_pixel_min(char vpid, tm_point16_t* pixel_min, STATUS_T* status);
// True when the viewport shows the file slot.
bool tm_inq_file_disp_vpn(tm_file_index_t* file_index, char* vpid);

// The viewport under a pixel (0 none), and the pixel in design units when
// that viewport is the edit, context or activated-symbol viewport showing a
// file ((0, 0) otherwise).
void tm_viewport_pixel_to_vpid(tm_point16_t pixel_pos, char* vpid, STATUS_T* status);
void tm_viewport_pixel_to_obj2d(tm_point16_t pixel_pos, char* vpid, tm_pointreal_t* obj_pos,
                                STATUS_T* status);
// Design point to window pixel, and design length to pixels, through the
// viewport's window and scale.
void tm_viewport_pt_real_to_pixel(char vpid, tm_pointreal_t pobj_in, tm_point16_t* pixel_out,
                                  STATUS_T* status);
void tm_viewport_obj2d_to_pixel(char vpid, INTEGER32 dim_r, INTEGER16* dim_pixel, STATUS_T* status);
// pt1 plus the offset turned by the instance (inst_id 0: not turned).
void tm_viewport_dpt_obj2d_inst(tm_file_index_t file_index, INTEGER16 inst_id, tm_pointreal_t pt1,
                                tm_pointreal_t dpobj_in, tm_pointreal_t* pt2, STATUS_T* status);

// True when the object's absolute bounds, seen through the instance
// (0 none), overlap the design space the viewport shows.
bool tm_part_object_inside_vp_bounds(char* vpid, tm_file_index_t* file_index, INTEGER16* obj_id,
                                     INTEGER16* inst_id, STATUS_T* status);
// bounds_ok is false when a corner of bounds2 lies strictly inside bounds1.
void tm_check_viewport_bounds(tm_boundsreal_t* bounds1, tm_boundsreal_t* bounds2, bool* bounds_ok);

// Drawing at pixel offsets from the viewport's top-left pixel.
void tm_viewport_display_text(char vpid, tm_string_record_t* str, tm_point16_t pixelpos,
                              bool clear_all, char text_color, STATUS_T* status);
void tm_viewport_draw_segment(char vpid, tm_point16_t pixelpos1, tm_point16_t pixelpos2,
                              char segm_color, INTEGER16 segm_style, STATUS_T* status);
void tm_viewport_draw_grid(char vpid, tm_point16_t pixelpos1, tm_point16_t pixelpos2,
                           INTEGER16 nstep_x, INTEGER16 nstep_y, char grid_color, STATUS_T* status);

// ---------------------------------------------------------------------------
// Pixel primitives and software clipping (window pixels).

// One connected polyline, each point held inside the window.
void tm_polyline_2d16(INTEGER16 n_points, const tm_point16_t* points, STATUS_T* status);
// Rectangle outline of a dash style (0..4) and width; dotted rectangle.
void tm_display_rectangle(tm_point16_t pixelpos1, tm_point16_t pixelpos2, INTEGER16 border_style,
                          char border_color, char border_width, STATUS_T* status);
void tm_display_rectangle_dot(tm_point16_t pixelpos1, tm_point16_t pixelpos2, char border_color,
                              char border_width, STATUS_T* status);
// The clip window of a viewport from its layout bounds and border width.
void tm_bounds_to_clipping_window(tm_boundsreal_t* bounds, char* pixel_width,
                                  tm_bounds16_t* window);
// Cuts a line to the viewport (one pixel inside its clip window); the first
// end becomes the one with the smaller x (smaller y when vertical).
void tm_line_clipping(char vpid, INTEGER32* xr1, INTEGER32* yr1, INTEGER32* x2, INTEGER32* y2,
                      bool* line_ok);
// Accept or refuse whole.
void tm_circle_clipping(char vpid, INTEGER32* xc, INTEGER32* yc, INTEGER32* rd, bool* circle_ok);
void tm_filled_rectangle_clipping(char vpid, INTEGER32* xr1, INTEGER32* yr1, INTEGER32* x2,
                                  INTEGER32* y2, bool* rectangle_ok);
void tm_arc_clipping(char vpid, INTEGER32 xr1, INTEGER32 yr1, INTEGER32 x2, INTEGER32 y2,
                     INTEGER32 x3, INTEGER32 y3, bool* arc_ok);

// Line attributes and drawing function of the graphics context: dash style
// 0..4 of the rectangles with a colour; exclusive-or and copy.
void tm_set_line_dashed(INTEGER16 border_style, INTEGER32 border_color, STATUS_T* status);
void tm_pixel_op_xor(STATUS_T* status);
void tm_pixel_op_replace(STATUS_T* status);

// ---------------------------------------------------------------------------
// Stroke text.

// Object text at any height in three directions (1 upward, 3 downward,
// otherwise left to right), each character kept inside the viewport.
void tm_text(char vpid, tm_string_record_t* str, int len, INTEGER16 x_coord, INTEGER16 y_coord,
             INTEGER16 height, INTEGER16 rotate, char text_color, char background_color,
             bool clear_bounds, STATUS_T* status);
// One glyph polyline of tm_text, scaled, turned and held inside the viewport.
void tm_polyline_char_2d16(char vpid, INTEGER16 x_in, INTEGER16 y_in, INTEGER16 height,
                           INTEGER16 rotate, INTEGER16 n_points, tm_point16_t* points,
                           STATUS_T* status);
// Builds the glyph table of tm_hortext from cmd_height and cmd_step.
void tm_setarray_hortext();
// Fixed-size text of the command line, message list and menus from column
// istart, (x, y) the top-left corner of the band it clears.
void tm_hortext(char vpid, tm_string_record_t* str, INTEGER16 istart, INTEGER16 x_coord,
                INTEGER16 y_coord, bool clear_all, char text_color, STATUS_T* status);

// ---------------------------------------------------------------------------
// Event input and cursors.

// Event kinds of tm_input_event_wait.
enum : INTEGER16 {
  tm_ev_key_press = 0,
  tm_ev_key_release = 1,
  tm_ev_motion = 2,
  tm_ev_rest = 3,
  tm_ev_b1_press = 4,
  tm_ev_b1_release = 5,
  tm_ev_b2_press = 6,
  tm_ev_b2_release = 7,
  tm_ev_b3_press = 8,
  tm_ev_b3_release = 9,
  tm_ev_menu_line = 10,
  tm_ev_menu_out = 11,
  tm_ev_menu_box = 12,
  tm_ev_expose = 13,
  tm_ev_modifier = 14,
  tm_ev_other = 15,
};

// The server's auto-repeat as the toolkit left it, and the last Caps Lock
// state (0: just switched on).
extern INTEGER32 tmXautoRepeatOn;
extern INTEGER32 CapsLockState;
extern INTEGER32 last_motputb;

void tm_input_event_wait(INTEGER16* evtype, INTEGER32* keysym, INTEGER32* state, INTEGER32* loc_x,
                         INTEGER32* loc_y, INTEGER32* time, STATUS_T* status);
bool tm_find_event(INTEGER16 evtype, INTEGER32 keysym, INTEGER32 state, STATUS_T* status);
// The search of tm_find_event without its round trip: the queue and what the
// server has already sent; the first match is taken out of the queue.
bool tm_take_key_event(INTEGER16 evtype, INTEGER32 keysym, INTEGER32 state);
void tm_input_enable(long evmsk, STATUS_T* status);
void tm_cursor_set_pattern(INTEGER32 pattern, STATUS_T* status);
void tm_cursor_active(STATUS_T* status);
// The window shows the cursor that cursor_ind_cur and cmd_executing call for
// (as the cursor operations last defined it).
bool tm_cursor_shown_is_current();
void tm_cursor_set_position(tm_point16_t pixelpos, STATUS_T* status);
void tm_cursor_erase(STATUS_T* status);

// ---------------------------------------------------------------------------
// Message list and command line (tm_display_list, tm_display_cmd,
// tm_upd_display_list and tm_regen_display_list are declared in
// tm_shell_defs.h; this flavour draws them into its viewports).

void tm_display_cmd_part(tm_string_record_t* piece);
void tm_again_action(char vpid, tm_point16_t pix_pos);
void tm_backsp_action(char vpid, tm_point16_t pix_pos);
void tm_chardel_action(char vpid, tm_point16_t pix_pos);
void tm_rectangle_action();
// The command line being typed is tm_iext.str_cmd (tm_interp.h); the
// command viewport shows " cmd >" and it.

// ---------------------------------------------------------------------------
// Pop-up menus and menu files.

void tm_def_menu1_rec(INTEGER32 l1, tm_string_record_t* str, bool cmd_on, tm_string_record_t* cmd,
                      STATUS_T* status);
void tm_def_menu2_rec(INTEGER32 l1, INTEGER32 l2, tm_string_record_t* str, bool cmd_on,
                      tm_string_record_t* cmd, STATUS_T* status);
void tm_def_menu3_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, tm_string_record_t* str,
                      bool cmd_on, tm_string_record_t* cmd, STATUS_T* status);
void tm_def_menu4_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, INTEGER32 l4,
                      tm_string_record_t* str, bool cmd_on, tm_string_record_t* cmd,
                      STATUS_T* status);
void tm_get_menu1_rec(INTEGER32 l1, tm_string_record_t* str, bool* cmd_on, tm_string_record_t* cmd,
                      STATUS_T* status);
void tm_get_menu2_rec(INTEGER32 l1, INTEGER32 l2, tm_string_record_t* str, bool* cmd_on,
                      tm_string_record_t* cmd, STATUS_T* status);
void tm_get_menu3_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, tm_string_record_t* str,
                      bool* cmd_on, tm_string_record_t* cmd, STATUS_T* status);
void tm_get_menu4_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, INTEGER32 l4,
                      tm_string_record_t* str, bool* cmd_on, tm_string_record_t* cmd,
                      STATUS_T* status);
void tm_ptrto_menu1_rec(INTEGER32 l1, tm_menu_rec_t** rec, STATUS_T* status);
void tm_ptrto_menu2_rec(INTEGER32 l1, INTEGER32 l2, tm_menu_rec_t** rec, STATUS_T* status);
void tm_ptrto_menu3_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, tm_menu_rec_t** rec,
                        STATUS_T* status);
void tm_ptrto_menu4_rec(INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, INTEGER32 l4, tm_menu_rec_t** rec,
                        STATUS_T* status);
void tm_read_menu(tm_string_record_t* file_name);
void tm_print_menu(tm_string_record_t* file_name);

void tm_draw_menu1(char vpid, tm_point16_t pixelpos1, STATUS_T* status);
void tm_draw_menu2(char vpid, INTEGER32 l1, STATUS_T* status);
void tm_draw_menu3(char vpid, INTEGER32 l1, INTEGER32 l2, STATUS_T* status);
void tm_draw_menu4(char vpid, INTEGER32 l1, INTEGER32 l2, INTEGER32 l3, STATUS_T* status);
void tm_select_line_menu1(char vpid, STATUS_T* status);
void tm_select_line_menu2(char vpid, STATUS_T* status);
void tm_select_line_menu3(char vpid, STATUS_T* status);
void tm_select_line_menu4(char vpid, STATUS_T* status);
void tm_restore_menu1(char vpid, STATUS_T* status);
void tm_restore_menu2(char vpid, STATUS_T* status);
void tm_restore_menu3(char vpid, STATUS_T* status);
void tm_restore_menu4(char vpid, STATUS_T* status);
