// The process-wide state record `tm_vext`: start-up state, logs, arguments,
// the design file slots, the object-creation and undo state, and the user
// interface's display, windows, pages and bindings. Every layer reads it; the
// records it points to are defined by the layers that own them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/time.h>
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "tm_records.h"

// Records owned by the database layer, held here by pointer.
union tm_file_gene_rec_t;
struct tm_undo_objet_rec_t;
struct tm_object_vertexlist_rec_t;
struct tm_object_segmentlist_rec_t;

// Save table: new id of each source object, 0 for objects left out.
typedef INTEGER16 tm_link_object_array_t[tm_max_object_id + 1];

// Bucket heads indexed [column from x][row from y].
typedef tm_object_vertexlist_rec_t* tm_object_vertexlist_array_t[tm_buckets][tm_buckets];
typedef tm_object_segmentlist_rec_t* tm_object_segmentlist_array_t[tm_buckets][tm_buckets];

// One design-file slot. The stream comes second, right after the flag that
// the fatal path reads with it; the other fields start out empty.
struct tm_file_io_rec_t {
  bool version_found;                // a numbered data file was found when the slot was opened
  FILE* file_io_id;                  // the data file's stream
  bool already_open_ok = false;      // the data file's stream has been opened
  bool file_updated = false;         // set by each constructor, cleared when the slot is (re)loaded
  tm_string_record_t dirname = {};   // the design directory
  tm_string_record_t filetype = {};  // "sheet" or "symbol"
  INTEGER16 version = 0;             // version number of the data file
  tm_string_record_t link_value = {};
  tm_string_record_t file_pathname = {};
  tm_string_record_t link_pathname = {};
  tm_file_gene_rec_t* start_buf_ptr = nullptr;  // the slot's header; none until set up
};

constexpr int tm_max_file_slots = 32;
// What an open or a save that would take a 33rd slot is refused with.
inline constexpr const char* tm_slots_limit_text = "the session has taken all its 32 file slots";

// The user interface's records: cursors, the horizontal glyph table of the
// stroke font.
struct tm_xcursor_rec_t {
  uint32_t shape;   // cursor-font shape
  uint32_t cursid;  // the X cursor, 0 when none was created
  uint32_t color;   // colour index of its foreground
};

constexpr int tm_max_cursors = 12;
constexpr int tm_max_poly_string = 4;    // strokes of one glyph
constexpr int tm_polyline32_size = 256;  // points of one stroke in the glyph table
constexpr int tm_polyline_buffer = 33;   // points of one drawing request
constexpr int tm_font_first_char = 33;
constexpr int tm_font_glyphs = 94;

typedef INTEGER32 tm_polyline32_array_t[tm_polyline32_size];
struct tm_strcoord_rec_t {
  INTEGER32 npoint;
  tm_polyline32_array_t x;
  tm_polyline32_array_t y;
};
struct tm_strpoly_rec_t {
  INTEGER32 npoly;
  tm_strcoord_rec_t poly[tm_max_poly_string];
};
typedef tm_strpoly_rec_t tm_strcoord_array_t[tm_font_glyphs];

// The Xlib flavour's records: a viewport of the one window, an entry of the
// program's viewport layout table and an entry of the pop-up menu tree. The
// Xlib toolkit (toolkit-xlib) fills them; the Motif flavour leaves them empty.
constexpr int tm_max_viewports = 16;
constexpr int tm_menu_width = 12;       // entries under one parent, 1 to 12
constexpr int tm_menu_label_max = 18;   // characters of a menu label
constexpr int tm_max_list_lines = 500;  // capacity of the message ring
constexpr int tm_max_clip_rects = 33;

// Border of a viewport: width in pixels and colour indexes.
struct tm_border_info_rec {
  char pixel_width;
  char reserved;
  char border_color;
  char background_color;
};
typedef tm_border_info_rec tm_border_info_rec_t;

// One entry of a program's viewport layout: the rectangle in 1/100000 of the
// window's drawable extent and the border.
struct tm_viewport_init_rec_t {
  tm_boundsreal_t bounds;
  tm_border_info_rec border;
};
typedef tm_viewport_init_rec_t tm_viewport_init_t[tm_max_viewports];

// One viewport. Pixel and design y both grow downwards: the viewport's
// top-left pixel shows (bounds_part.xmin, bounds_part.ymin).
struct tm_viewport_rec {
  bool vp_blocked;              // lies under a later viewport: never drawn, never found
  tm_file_index_t file_index;   // design-file slot shown, 0 none
  tm_boundsreal_t bounds_vp;    // rectangle in 1/100000 of the drawable extent
  tm_bounds16_t pixel_bounds;   // rectangle in window pixels, border included
  INTEGER16 object_id;          // root object last displayed
  tm_boundsreal_t bounds_part;  // design space shown, design units
  tm_bounds16_t clip_wind;      // drawing is clipped to this: pixel_bounds inset by width - 1
  INTEGER32 object_scale;       // design units per pixel
  tm_border_info_rec border;
};
typedef tm_viewport_rec tm_viewport_rec_t;

// One entry of the pop-up menu tree: a command entry or a submenu heading.
struct tm_menu_rec {
  bool cmd_on;             // a command entry
  tm_string_record_t str;  // the label, at most 18 characters
  tm_string_record_t cmd;  // the command line, empty for a heading
};
typedef tm_menu_rec tm_menu_rec_t;

union __XmStringRec;  // a Motif compound string

// The process-wide state record.
struct tm_defref_var_rec_t {
  // Start-up state.
  bool init_done;      // the toolkit has been initialised (with or without a display)
  bool all_init_done;  // the program has finished its start-up

  // Logs.
  FILE* debugfile;  // the debug log, or none

  // Command-line arguments.
  INTEGER32 nb_arg_comline;          // argument count, program name included
  tm_array_argcomline_t argcomline;  // record 1 the program name, 2 the first argument...

  // Range accepted by tm_check_ptr, inclusive; the whole range unless a
  // program narrows it.
  INTEGER32 admin = INT32_MIN;
  INTEGER32 admax = INT32_MAX;

  // Design database: the file slots (taken in order, never given back). The
  // object work adds the current slot, the save tables and the bucket lists.
  uint8_t num_file_open;  // slots in use, 0 to 32
  uint8_t cur_file;       // slot in which objects are created
  tm_file_io_rec_t filear[tm_max_file_slots];

  // Object creation: the current object, the level of the open-object stack
  // (tm_curfamily), the last top-level object of each slot (entry n for slot
  // n) and half the side of a pin's square.
  INTEGER16 open_obj_id;
  INTEGER16 cur_obj_level;
  INTEGER16 previous_obj_atlevel0[tm_max_file_slots + 1];
  INTEGER32 dim_pin;

  // The undo/redo log and the program counters it keeps.
  tm_undo_objet_rec_t* ptrto_undo_start;
  tm_undo_objet_rec_t* ptrto_undo_cur;
  tm_pointreal_t base_point;  // reference point of the current command
  INTEGER16 check_data_done;  // 0 never checked, 1 edited since, 2 checked
  INTEGER16 num_errors;
  INTEGER16 num_warnings;  // warnings of the program run (simulation messages)
  INTEGER16 edit_comp_id;

  // The save's table from old object id to new id.
  tm_link_object_array_t source_to_target;

  // The pick aperture: centre, half-size and the box between them.
  INTEGER16 picked_obj_id;  // the object last picked, 0 for none
  tm_pointreal_t pick_ap_center;
  tm_pointreal_t pick_ap_size;
  tm_boundsreal_t pick_ap_bounds;

  // The page origin that the page-size setting gives the grid object.
  INTEGER32 origin_page_x;
  INTEGER32 origin_page_y;

  // The bucket lists of slot 1, kept while vertex_list_to_do is set.
  bool vertex_list_to_do;
  tm_object_vertexlist_array_t vertex_list_ar;
  tm_object_segmentlist_array_t segment_list_ar;

  // User interface: the display. The Motif and Xlib shells add their widgets,
  // graphics contexts, cursors, pages and viewports here.
  Display* dpy;

  // The Motif main window.
  XtAppContext app;
  Widget top_window;   // the application shell
  Widget rowcol;       // the paned window
  Widget toolbar01a;   // tool bar A: menus, command entry
  Widget toolbar01b;   // tool bar B: Open, middle button, Quit, library menus
  Widget label_entry;  // "Command Entry:"
  Widget entrycmd;     // the command entry
  Widget butline2[5];  // [0] Open, [1] the middle button, [2] Quit
  __XmStringRec* butttstr[5];
  Widget tabStack;
  Widget drawarea[2];       // [0] EDIT, [1] CONTEXT
  Pixmap drareapixmap[4];   // [0] EDIT; [1] to [3] CONTEXT by the file shown
  Widget curdrawarea;       // drawing area of the current page
  Pixmap* curdrareapixmap;  // backing pixmap of the current page
  Widget textsession;       // the HISTORY text, or none
  int argc_main;            // the program's arguments as main received them
  char** argv_main;

  // Screen, colours and the shared graphics context.
  int scrid;
  Window root;
  XColor colorrec[9];  // black, red, green, blue, cyan, yellow, magenta, white
  GC our_gc;
  uint32_t backgrpixel;  // black
  uint32_t foregrpixel;  // yellow
  char dash_list[256];   // line attributes last given to our_gc
  uint32_t list_length;
  uint32_t dash_offset;
  uint32_t line_width;
  uint32_t line_style;
  uint32_t cap_style;
  uint32_t join_style;
  INTEGER32 background_color;  // colour index of the page background
  INTEGER32 color_obj_selected;
  INTEGER32 color_max_cur;
  INTEGER32 lpplot_scale;

  // Cursors.
  INTEGER16 cursor_ind_cur;  // current pattern, 1 to 12
  tm_xcursor_rec_t cursor_array[tm_max_cursors];

  // Last key event seen by the program's input handler.
  KeySym keysym;
  uint32_t state;
  bool keyf_down;

  // Drawing pages: 0 EDIT, 1 CONTEXT, 2 HISTORY.
  INTEGER32 numpage;
  INTEGER32 file_id_edit;     // file slot shown on EDIT, 0 or less none
  INTEGER32 file_id_context;  // file slot shown on CONTEXT
  INTEGER32 file_id_act;      // the active (symbol) file
  INTEGER32 file_id_views;    // the viewed file
  tm_boundsreal_t curdarea_pixel_bounds;
  tm_boundsreal_t bitmap_size;
  INTEGER32 curdarea_object_scale[2];
  tm_boundsreal_t curdarea_bounds_part[2];
  bool display_on;  // designs are drawn only while set

  // Pointer state.
  tm_point16_t pixel_pos;   // pointer on the current page, pixels
  tm_pointreal_t obj_pos;   // the same in design units
  tm_point16_t pixel_ptr1;  // rubber band: fixed corner
  tm_point16_t pixel_ptr2;  // rubber band: moving corner as drawn
  bool display_rectangle_todo;
  bool cmd_executing;  // the dispatcher is running a command
  bool transcript_state;
  struct timeval lasttime;

  // Stroke font in pixels for horizontal text.
  INTEGER32 coef_charh;
  INTEGER32 coef_chars;
  tm_strcoord_array_t strpt;

  // The Xlib flavour (toolkit-xlib). bitmap_size above holds the drawable
  // extent there as (0, 0, last usable column, last usable row): xmax and
  // ymax are the extent's x and y.
  Window win;  // the one window
  uint32_t nclip_rect;
  XRectangle clip_rect[tm_max_clip_rects];       // [0] the current viewport's clip window
  uint32_t key_state;                            // modifier state of the last key event
  INTEGER16 nlinlist_end;                        // slots of line_list in use
  INTEGER16 nlinlist_disp;                       // slot shown in the message list's top row
  INTEGER16 nb_list_line_max;                    // ring capacity the program chose, 2 to 500
  INTEGER16 nb_line_in_listviewp;                // rows the message list shows
  INTEGER16 istart_list;                         // first column shown in the message list
  INTEGER16 istart_cmd;                          // first column shown in the command line
  char viewport_id_max;                          // viewports created, 0 to 16
  char viewport_current;                         // viewport the graphics context is clipped to
  tm_viewport_rec_t viewport[tm_max_viewports];  // viewport id n at [n - 1]
  char viewport_id_start;                        // viewport in which the rubber band started
  char viewport_id;                              // viewport under the pointer
  // The program's viewports (0 none), set after tm_init.
  char viewport_edit;
  char viewport_cmd;
  char viewport_list;
  char viewport_context;
  char viewport_activ;
  // Command line and message list: pixel offsets inside their viewports,
  // the same in 1/1024 of the width and 1/768 of the height (set by the
  // program), text size and colours.
  INTEGER16 cmd_x0;
  INTEGER16 cmd_y0;
  INTEGER16 cmd_xi;
  INTEGER16 cmd_yi;
  INTEGER16 cmd_height;
  INTEGER16 cmd_step;
  INTEGER16 cmd_color;
  INTEGER16 listb_x0;
  INTEGER16 listb_y0;
  INTEGER16 listb_xi;
  INTEGER16 listb_yi;
  INTEGER16 list_height;
  INTEGER16 list_step;
  INTEGER16 list_color;
  // Pop-up menus: line under the pointer and line highlighted per level, the
  // deepest level on screen, the tree, the bounds and the saved pixels.
  INTEGER32 menuline_lev1;
  INTEGER32 menuline_lev2;
  INTEGER32 menuline_lev3;
  INTEGER32 menuline_lev4;
  INTEGER32 prelinsel_lev1;
  INTEGER32 prelinsel_lev2;
  INTEGER32 prelinsel_lev3;
  INTEGER32 prelinsel_lev4;
  INTEGER32 menu_level;
  tm_menu_rec_t* menu1_arofptr[tm_menu_width];
  tm_menu_rec_t* menu2_arofptr[tm_menu_width][tm_menu_width];
  tm_menu_rec_t* menu3_arofptr[tm_menu_width][tm_menu_width][tm_menu_width];
  tm_menu_rec_t* menu4_arofptr[tm_menu_width][tm_menu_width][tm_menu_width][tm_menu_width];
  bool menu_drawn;
  tm_bounds16_t menu_extbounds;
  tm_bounds16_t menu_boxbounds;
  tm_bounds16_t menu1_extbounds;
  tm_bounds16_t menu1_boxbounds;
  tm_bounds16_t menu2_extbounds;
  tm_bounds16_t menu2_boxbounds;
  tm_bounds16_t menu3_extbounds;
  tm_bounds16_t menu3_boxbounds;
  tm_bounds16_t menu4_extbounds;
  tm_bounds16_t menu4_boxbounds;
  Pixmap menu1_pixid;
  Pixmap menu2_pixid;
  Pixmap menu3_pixid;
  Pixmap menu4_pixid;
  tm_string_record_t line_list[tm_max_list_lines + 1];  // the message ring, slots 1 to 500

  // History and journal.
  FILE* cursessfile;               // the journal, current_session
  tm_string_record_t cursessname;  // its path
  FILE* tm_fdvp;                   // text file being shown, or none

  // Key and button bindings.
  tm_string_record_t action_but[6];
  tm_string_record_t action_f[12];
  tm_string_record_t action_fs[12];
  tm_string_record_t action_fc[12];
  tm_string_record_t action_fa[12];
  tm_string_record_t action_fup[12];
  tm_string_record_t action_fsup[12];
  tm_string_record_t action_fcup[12];
  tm_string_record_t action_faup[12];
  tm_string_record_t action_a[4];
  tm_string_record_t action_as[4];
  tm_string_record_t action_ac[4];
  tm_string_record_t action_aa[4];
  tm_string_record_t action_ck[13];
};

extern tm_defref_var_rec_t tm_vext;
