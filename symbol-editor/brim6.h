// Chief header of the symbol editor brim: its state record `bm_pext`, the
// interaction state it keeps beside the toolkit's record, the object model and
// selection routines, the command handlers and the helpers they share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tm_interp.h"
#include "tm_mod0.h"

// ---------------------------------------------------------------------------
// The state record.

// $ARG1..$ARG30 or $VAR1..$VAR30 of one level of the command language
// (index 0 holds number 1).
typedef tm_string_record_t bm_array_param_t[30];
// The words of one command as the interpreter hands them to a handler.
typedef tm_string_record_t bm_array_keyword_t[30];

// One record serves both flavours, so that the shared model and command
// bodies are compiled once: the Motif program keeps its file slots in
// tm_vext and uses prev_darea_id; the Xlib flavour keeps the slots of its
// files in the members marked Xlib (0 no file) and uses prev_viewport_id.
struct bm_defref_var_rec_t {
  int8_t prev_darea_id;
  int8_t prev_viewport_id;  // Xlib
  tm_pointreal_t pick_aperture;
  bool save_to_do;
  uint8_t file_id_cur;      // Xlib: the page's file that BASEpoint chose
  uint8_t file_id_edit;     // Xlib: the symbol being edited
  uint8_t file_id_context;  // Xlib: the file the context viewport shows
  uint8_t file_id_act;      // Xlib: the slot of ACTivate SYMbol
  uint8_t file_id_views;    // Xlib: the slot of VIEw SYMbol
  bool disp_pic_area;
  tm_pointreal_t pt_pic_area1;
  tm_pointreal_t pt_pic_area2;
  tm_point16_t last_pixel_pos;
  tm_pointreal_t obj_ptr1;
  tm_pointreal_t obj_ptr2;
  INTEGER16 nb_of_ext_arg;
  bm_array_param_t ext_arg;
  bool mark_rect_done;
  INTEGER16 owner_prop;  // 1 body, 2 pin, 3 frame
  tm_pointreal_t object_cur_origin;
  bool smash_done;
  int8_t cur_line_width;
  INTEGER32 cur_prop_height;
  bool view_symb_done;
  bool search_done;
  tm_string_record_t search_path;
  tm_string_record_t act_file_path;
  tm_name_record_t act_prop_name;
  tm_value_record_t act_prop_value;
  bool act_prop_exist;
  INTEGER16 act_prop_type;
  INTEGER16 act_symb_id;
  bool act_symb_done;
  INTEGER16 nb_of_pt;
  tm_pointreal_t ptar[16];  // ptar[k] is point k + 1
  bool line_start_done;
  bm_array_param_t top_var;
};

extern bm_defref_var_rec_t bm_pext;

// The interaction state the interactive programs share (end flag, warnings,
// the chosen file, the command-entry text...) is `tm_iext` of tm_interp.

// ---------------------------------------------------------------------------
// Handlers: every command is handler(nkeyword, keyword); word 1 is keyword[0].
typedef void (*bm_handler_t)(INTEGER16* nkeyword, bm_array_keyword_t keyword);

// ---------------------------------------------------------------------------
// Shared helpers (model.cpp).

// The status word the model routines pass to the toolkit.
extern STATUS_T bm_status;

// The closing summary's counts: num_errors and the warnings, with what a
// CHEck SYMbol set aside (tm_check_counts_begin), the errors with a journal
// that could not be written whole.
int bm_summary_errors();
int bm_summary_warnings();

// One line under construction for the history pane and the journal. The
// record `r` (a command line handed on as one) holds what its room takes;
// show() journals the line whole, however long.
struct bm_line {
  tm_string_record_t r;
  std::string whole;
  explicit bm_line(const char* start = "");
  bm_line& add(const char* text);
  bm_line& add(const tm_string_record_t& text);
  bm_line& word(const tm_string_record_t& w);  // the word and a blank
  bm_line& real(INTEGER32 v);                  // two decimals and a blank
  bm_line& point(tm_pointreal_t p);            // two numbers, each with a blank
  bm_line& words_from(INTEGER16 n, const bm_array_keyword_t kw,
                      int first);  // words first.. (1-based)
  void show();
};
void bm_show(const char* text);
// The refusal of a command: head followed by the words from `first` on, then
// the reason line.
void bm_refuse(const char* head, INTEGER16 n, const bm_array_keyword_t kw, int first,
               const char* reason);
// "# !! Error : parameter number invalid ? "
extern const char* const bm_nb_par_invalid;
// The word count is a or b; else the refusal: head, the words from `first`,
// and the wrong-count line.
bool bm_count_ok(INTEGER16 n, INTEGER16 a, INTEGER16 b, const char* head, bm_array_keyword_t kw,
                 int first);
// The name (none: not given) and the value of a property command fit the
// property record; else the refusal: head, the words from `first`, and the
// too-long line.
bool bm_prop_texts_fit(const char* head, INTEGER16 n, const bm_array_keyword_t kw, int first,
                       const tm_string_record_t* name, const tm_string_record_t* value);

// Page word: 0 EDIT, 1 CONTEXT, -1 any other first letter.
int bm_page_of_word(const tm_string_record_t& w);
// The file slot of a page (0 EDIT, 1 CONTEXT).
tm_file_index_t bm_page_file(int page);
// The file slot of the EDIT page, the symbol being edited.
tm_file_index_t bm_edit_file();
// Makes a page current.
void bm_set_page(int page);
// The numpage refusal of a short form: true when the current page is 0 or 1,
// else writes "head" and the numpage line.
bool bm_current_page_ok(const char* head);

// Reads a point from two words (design units); false when a word is no number.
bool bm_read_point(const tm_string_record_t& wx, const tm_string_record_t& wy, tm_pointreal_t* p);
tm_pointreal_t bm_snap(tm_pointreal_t p);
// The point of a command whose short form has `short_n` words and whose long
// form puts x and y at words short_n + 1 and short_n + 2: the cursor point
// in the short form (rounded to two decimals, as LINe and ARC take it, when
// `lines`), snapped when `snap`. False when a word cannot be read (the point
// then holds 0 for it).
bool bm_command_point(INTEGER16 n, bm_array_keyword_t kw, INTEGER16 short_n, bool snap, bool lines,
                      tm_pointreal_t* p);
bool bm_point_inpage(tm_file_index_t f, tm_pointreal_t p);
tm_pointreal_t bm_page_dim(tm_file_index_t f);

// Object access.
tm_object_gene_rec_t* bm_obj(tm_file_index_t f, INTEGER16 id);
INTEGER16 bm_id_max(tm_file_index_t f);
bool bm_in_range(tm_file_index_t f, INTEGER16 id);
bool bm_live(tm_file_index_t f, INTEGER16 id);  // in range and not deleted
bool bm_selected(tm_file_index_t f, INTEGER16 id);
tm_pointreal_t bm_abs_origin(tm_file_index_t f, INTEGER16 id);
bool bm_is_property(tm_file_index_t f, INTEGER16 id);
// The property record of a property object.
tm_object_property_rec_t* bm_prop(tm_file_index_t f, INTEGER16 id);
// Creates an object of a type under the open object; answers its id.
INTEGER16 bm_make_object(tm_file_index_t f, INTEGER16 type, tm_pointreal_t origin);
// A string record as text (199 characters at most), and back.
std::string bm_text(const tm_string_record_t& r);
tm_string_record_t bm_record(const std::string& s);
// The ids of the direct children of an object, in sibling order.
template <typename F>
void bm_for_children(tm_file_index_t f, INTEGER16 id, F fn) {
  const INTEGER16 hi = bm_id_max(f);
  if (id < 1 || id > hi) return;
  INTEGER16 c = bm_obj(f, id)->child1;
  for (int guard = 0; c >= 1 && c <= hi && guard <= hi; ++guard) {
    const INTEGER16 next = bm_obj(f, c)->following;
    fn(c);
    c = next;
  }
}
// The live components of a file, in order. A file without a component
// family (a stub symbol activated or viewed: the edited one is given a
// family when it is read) has none.
template <typename F>
void bm_for_live_comps(tm_file_index_t f, F fn) {
  INTEGER16 fam = 0, comp = 0;
  bm_inq_first_comp_id_or_none(f, &fam, &comp, &bm_status);
  const INTEGER16 hi = bm_id_max(f);
  for (int guard = 0; comp >= 1 && comp <= hi && guard <= hi; ++guard) {
    const INTEGER16 cur = comp;
    if (!tm_object_deleted(f, cur, &bm_status)) fn(cur);
    bm_inq_next_comp_id(f, &comp, &bm_status);
  }
}
// The live pins of a component or of an instantiated symbol.
template <typename F>
void bm_for_live_pins(tm_file_index_t f, INTEGER16 owner, bool of_symbol, F fn) {
  INTEGER16 body, pinfam;
  if (of_symbol) {
    bm_inq_symbol_child_id(f, owner, &body, &pinfam, &bm_status);
  } else {
    INTEGER16 sf, fr;
    bm_inq_comp_child_id(f, owner, &body, &pinfam, &sf, &fr, &bm_status);
  }
  if (!bm_in_range(f, pinfam)) return;
  bm_for_children(f, pinfam, [&](INTEGER16 p) {
    if (bm_obj(f, p)->object_type == tm_type_pin && !tm_object_deleted(f, p, &bm_status)) fn(p);
  });
}
// The live instantiated symbols of a component.
template <typename F>
void bm_for_live_symbols(tm_file_index_t f, INTEGER16 comp, F fn) {
  INTEGER16 body, pinfam, sf, fr;
  bm_inq_comp_child_id(f, comp, &body, &pinfam, &sf, &fr, &bm_status);
  if (!bm_in_range(f, sf)) return;
  bm_for_children(f, sf, [&](INTEGER16 s) {
    if (bm_obj(f, s)->object_type == tm_type_symbol && !tm_object_deleted(f, s, &bm_status)) fn(s);
  });
}

// The parts of a component.
struct bm_comp_parts {
  INTEGER16 body = 0, pinfam = 0, symfam = 0, frame = 0;
  INTEGER16 body_graphics = 0, body_propfam = 0;
  INTEGER16 frame_graphics = 0, frame_propfam = 0;
};
bm_comp_parts bm_parts_of_comp(tm_file_index_t f, INTEGER16 comp);
struct bm_symbol_parts {
  INTEGER16 body = 0, pinfam = 0, body_graphics = 0, body_propfam = 0;
};
bm_symbol_parts bm_parts_of_symbol(tm_file_index_t f, INTEGER16 symbol);

// The edit component check: true when `edit_comp_id` is in range (and live
// when need_live).
bool bm_edit_comp_valid(bool need_live);

// The undo steps (references.cpp). bm_new_undo_step opens one. The
// references of instantiated symbols, which the toolkit's log does not
// carry, are kept beside it per step (REPLace and UPDate change them):
// bm_reference_changed records a change in the current step;
// bm_references_apply undoes or redoes those of a step around UNDO and
// REDO; bm_references_forget drops them when the log starts again.
void bm_new_undo_step();
void bm_reference_changed(tm_file_index_t f, INTEGER16 symbol, const tm_string_record_t& old_path,
                          const tm_string_record_t& new_path);
tm_undo_objet_rec_t* bm_current_step_marker();
void bm_references_apply(tm_undo_objet_rec_t* marker, bool undo);
void bm_references_forget();
// A command refused on the way is taken back through the undo log, as UNDO
// takes back a step (session.cpp): the references of each of its steps are
// undone, then the components' bounds are recomputed and the page shown
// redrawn.
void bm_step_taken_back(tm_undo_objet_rec_t* marker);
void bm_after_take_back();

// The words of a stored symbol reference (references.cpp): data-file path,
// property name, value.
struct bm_reference {
  tm_string_record_t path{}, name{}, value{};
  bool has_property = false;
};
bm_reference bm_split_reference(const tm_string_record_t& stored);
// How a reference stands: 0 current, 1 out of date, 2 invalid.
int bm_link_state(const tm_string_record_t& path);
// The data-file path of a file slot.
std::string bm_slot_data_path(INTEGER32 slot);

// Redraws after an accepted change (a flavour hook): the Motif program
// repaints the current page (EDIT or CONTEXT); the Xlib flavour redraws the
// edit viewport and the context viewport when it shows the edited file.
void bm_repaint_current();

// ---------------------------------------------------------------------------
// Object model and page refresh (model.cpp).
// A component with its default body and pin under the open component family.
INTEGER16 bm_create_default_component(tm_file_index_t f, tm_pointreal_t origin, INTEGER32 height,
                                      bool pintype_visible, bool upper_names, STATUS_T* st);
INTEGER16 bm_add_pin_prim(tm_file_index_t f, INTEGER16 pinfam, tm_pointreal_t p);
// A pin created at `origin` under the open pin family and completed, still
// being created so that its properties go under it; its square widens the
// boxes of all its fathers.
INTEGER16 bm_create_pin(tm_file_index_t f, tm_pointreal_t origin, STATUS_T* st);
void bm_setup_new_apfile(STATUS_T* status);
// After loading a symbol: the properties of instantiated symbols whose fixed
// field is set get the fixed status bit, which protects them.
void bm_set_fixed_bits(tm_file_index_t slot);
// The start values of the editing state in bm_pext: pick aperture (10, 10),
// owner body, current origin (512, 290), line width 1, property height
// 2000; no search path, no activation, no marks, nothing to save.
void bm_init_edit_state();
// The largest coordinate, page size or scaled extent the editor takes: every
// sum its commands form (an absolute point, an offset, a point placed at a
// component) then stays within 32 bits.
constexpr INTEGER32 bm_coordinate_limit = 500000000;

// A symbol file just loaded into `slot` whose objects lie beyond the
// coordinate range (an absolute origin or box that does not fit 32 bits) is
// refused: a line names the file and the object, then the fatal status.
void bm_check_loaded_geometry(tm_file_index_t slot, STATUS_T* status);
// The symbol just opened into `slot` for editing: a file without a primary
// object gets the skeleton of a new symbol, an existing one the fixed status
// bits (bm_set_fixed_bits).
void bm_prepare_edit_symbol(tm_file_index_t slot, STATUS_T* status);
// The edit component becomes the first component of `slot` (none: 0, the
// current origin then (100000, 100000)); the cursor point is the current
// origin and the snapping switch the file's.
void bm_take_first_component(tm_file_index_t slot);
void bm_inq_comp_origin(tm_file_index_t file_index, INTEGER16 obj_comp_id,
                        tm_pointreal_t* comp_origin, STATUS_T* status);
void bm_compute_set_new_object_bounds(tm_file_index_t file_index, INTEGER16 obj_id,
                                      STATUS_T* status);
void bm_compute_set_new_comp_bounds(tm_file_index_t file_index, INTEGER16 obj_comp_id,
                                    STATUS_T* status);
// Recomputes the bounds of a component's father (the component family) and
// of that object's father (the main object) from their live children; the
// component's own bounds, relative to its origin, stay as they are. A command
// that moves a whole component calls it.
void bm_compute_set_comp_fathers_bounds(tm_file_index_t file_index, INTEGER16 obj_comp_id,
                                        STATUS_T* status);

// ---------------------------------------------------------------------------
// Flavour hooks (motif/hooks.cpp, xlib/brim1.cpp). The model and the
// commands above are shared by the Motif program (pages of drawing areas)
// and the Xlib flavour (viewports); each flavour defines these. "Page" 0 is
// the edit view, 1 the context view.

// Redraws the edit (context) view from the data.
void bm_update_darea_edit();
void bm_update_darea_context();
// Crosses at the origins of the live components of the file on the current page.
void bm_display_comp_crosses(tm_file_index_t f);
// Puts the pointer on a design point of the current page.
void bm_warp_pointer(tm_pointreal_t p);
// Draws the base-point half cross at a point of the current page.
void bm_draw_half_cross(tm_pointreal_t p);
// Draws one new object of the edit file on the edit view (no full redraw).
void bm_draw_new_object(tm_file_index_t f, INTEGER16 id);
// Fits the current page to the whole file, or to an area of it.
void bm_draw_picture(tm_file_index_t f, const tm_boundsreal_t* area);
// Draws the link line between a property and its owner on the current page.
void bm_draw_link(tm_file_index_t f, INTEGER16 owner, INTEGER16 prop);
// BYE and QUIT have set the end flag: the flavour's main loop ends.
void bm_end_main_loop();
// The page word of COPy: true when its first letter counts in either case
// (Xlib), false when only e and c count (Motif).
bool bm_page_word_any_case();
// ARC STop: true when the undo step is opened and the third point taken
// before the edit component is looked at (Xlib), so that a refusal there
// still uses up the arc's second point; false when the check comes first
// (Motif).
bool bm_arc_stop_takes_point_first();
// The Motif program's page repaints after an exposure (it refits).
void bm_expose_darea_edit();
void bm_expose_darea_context();
void bm_update_basept_edit_cmd();

// ---------------------------------------------------------------------------
// Selection primitives (selection.cpp).
void bm_select_symbol_prim(tm_file_index_t file_index, INTEGER16 symbol_id);
void bm_unselect_symbol_prim(tm_file_index_t file_index, INTEGER16 symbol_id);
void bm_delete_symbol_prim(tm_file_index_t file_index, INTEGER16 symbol_id);
void bm_select_component_prim(tm_file_index_t file_index, INTEGER16 obj_comp_id);
void bm_unselect_component_prim(tm_file_index_t file_index, INTEGER16 obj_comp_id);
void bm_delete_component_prim(tm_file_index_t file_index, INTEGER16 obj_comp_id);
void bm_find_pin_at_pt1(tm_file_index_t file_index, tm_pointreal_t pt1, INTEGER16* pin_id_found,
                        bool* pin_found);
void bm_select_area(char ftype, tm_file_index_t file_index, tm_pointreal_t ptaux1,
                    tm_pointreal_t ptaux2, bool* select_ok);
void bm_unselect_area(char ftype, tm_file_index_t file_index, tm_pointreal_t ptaux1,
                      tm_pointreal_t ptaux2, bool* unselect_ok);
// The area kind of a word (first two letters), 0 when none.
char bm_area_kind(const tm_string_record_t& w);

// ---------------------------------------------------------------------------
// The shared bodies of the commands that both flavours have. Each flavour
// defines the handler bm_<command>_cmd of the command table; the Motif
// program's handler is the body itself (motif/hooks.cpp), the Xlib
// flavour's handlers (xlib/brim1.cpp and xlib/brim2.cpp) call the bodies
// where the two flavours agree. Each body is in the file of its command
// below.
#define BM_RUN(NAME) void NAME(INTEGER16* nkeyword, bm_array_keyword_t keyword);
BM_RUN(bm_line_start_run)
BM_RUN(bm_line_continue_run)
BM_RUN(bm_arc_continue_run)
BM_RUN(bm_arc_stop_run)
BM_RUN(bm_add_pin_run)
BM_RUN(bm_mark_run)
BM_RUN(bm_mark_rectangle_run)
BM_RUN(bm_move_run)
BM_RUN(bm_copy_run)
BM_RUN(bm_delete_run)
BM_RUN(bm_base_point_run)
BM_RUN(bm_origin_run)
BM_RUN(bm_add_frame_run)
BM_RUN(bm_change_frame_dimension_run)
BM_RUN(bm_create_component_run)
BM_RUN(bm_edit_component_run)
BM_RUN(bm_grid_state_run)
BM_RUN(bm_grid_step_run)
BM_RUN(bm_grow_symbol_run)
BM_RUN(bm_bye_run)
BM_RUN(bm_pop_run)
BM_RUN(bm_display_run)
BM_RUN(bm_add_property_run)
BM_RUN(bm_change_prop_height_run)
BM_RUN(bm_change_prop_orientation_run)
BM_RUN(bm_change_prop_position_run)
BM_RUN(bm_change_prop_value_run)
BM_RUN(bm_edit_property_run)
BM_RUN(bm_activate_symbol_run)
BM_RUN(bm_instantiate_symbol_run)
BM_RUN(bm_change_symb_search_path_run)
BM_RUN(bm_check_symbol_run)
#undef BM_RUN
// GROw SYMbol's body; `page_always`: a file without a live component still
// takes the new page size (the Xlib flavour), where the Motif program's
// body (bm_grow_symbol_run) leaves such a page as it is.
void bm_grow_symbol_body(INTEGER16* nkeyword, bm_array_keyword_t keyword, bool page_always);

// ---------------------------------------------------------------------------
// Command handlers, by the file that holds them in this folder (or in
// motif/interpreter.cpp, the commands of the Motif interpreter alone).
#define BM_HANDLER(NAME) void NAME(INTEGER16* nkeyword, bm_array_keyword_t keyword);
// Lines, arcs, pins and marks (lines.cpp).
BM_HANDLER(bm_line_start_cmd)
BM_HANDLER(bm_line_continue_cmd)
BM_HANDLER(bm_arc_continue_cmd)
BM_HANDLER(bm_arc_stop_cmd)
BM_HANDLER(bm_add_pin_cmd)
BM_HANDLER(bm_mark_cmd)
BM_HANDLER(bm_mark_rectangle_cmd)
BM_HANDLER(bm_template_line_cmd)
// Move, copy, delete, base point, origin (move_copy_delete.cpp).
BM_HANDLER(bm_move_cmd)
BM_HANDLER(bm_copy_cmd)
BM_HANDLER(bm_delete_cmd)
BM_HANDLER(bm_base_point_cmd)
BM_HANDLER(bm_origin_cmd)
// Frames and components (components.cpp).
BM_HANDLER(bm_add_frame_cmd)
BM_HANDLER(bm_change_frame_dimension_cmd)
BM_HANDLER(bm_create_component_cmd)
BM_HANDLER(bm_edit_component_cmd)
// Grid, snap, smash, owner, page template (components.cpp); grow (grow.cpp).
BM_HANDLER(bm_grid_state_cmd)
BM_HANDLER(bm_grid_step_cmd)
BM_HANDLER(bm_snap_cmd)
BM_HANDLER(bm_smash_cmd)
BM_HANDLER(bm_owner_cmd)
BM_HANDLER(bm_template_page_cmd)
BM_HANDLER(bm_grow_symbol_cmd)
// View and selection (view_select.cpp).
BM_HANDLER(bm_select_area_cmd)
BM_HANDLER(bm_select_object_cmd)
BM_HANDLER(bm_unselect_all_cmd)
BM_HANDLER(bm_unselect_area_cmd)
BM_HANDLER(bm_view_all_cmd)
BM_HANDLER(bm_view_area_cmd)
BM_HANDLER(bm_view_edit_component_cmd)
// Undo, status and output (session.cpp); HELp, SHOw FILe and STAtus KEY
// (motif/interpreter.cpp).
BM_HANDLER(bm_undo_cmd)
BM_HANDLER(bm_redo_cmd)
BM_HANDLER(bm_quit_cmd)
BM_HANDLER(bm_pop_cmd)
BM_HANDLER(bm_help_cmd)
BM_HANDLER(bm_showfile_cmd)
BM_HANDLER(bm_status_key_cmd)
BM_HANDLER(bm_status_object_cmd)
BM_HANDLER(bm_transcript_cmd)
BM_HANDLER(bm_plot_cmd)
BM_HANDLER(bm_hardcopy_cmd)
// Properties (properties.cpp).
BM_HANDLER(bm_add_property_cmd)
BM_HANDLER(bm_template_prop_cmd)
BM_HANDLER(bm_change_prop_height_cmd)
BM_HANDLER(bm_change_prop_orientation_cmd)
BM_HANDLER(bm_change_prop_position_cmd)
BM_HANDLER(bm_change_prop_switches_cmd)
BM_HANDLER(bm_change_prop_value_cmd)
BM_HANDLER(bm_edit_property_cmd)
BM_HANDLER(bm_select_prop_cmd)
BM_HANDLER(bm_status_prop_cmd)
// Activation, instantiation and references (references.cpp); check
// (check.cpp); exports (exports.cpp).
BM_HANDLER(bm_activate_symbol_cmd)
BM_HANDLER(bm_view_symbol_cmd)
BM_HANDLER(bm_instantiate_symbol_cmd)
BM_HANDLER(bm_replace_cmd)
BM_HANDLER(bm_update_cmd)
BM_HANDLER(bm_search_cmd)
BM_HANDLER(bm_change_symb_search_path_cmd)
BM_HANDLER(bm_show_link_cmd)
BM_HANDLER(bm_check_symbol_cmd)
BM_HANDLER(bm_generate_data_cmd)
BM_HANDLER(bm_generate_script_cmd)
// Shell commands (session.cpp, and in each flavour).
BM_HANDLER(bm_bye_cmd)
BM_HANDLER(bm_define_key_cmd)
BM_HANDLER(bm_display_cmd)
BM_HANDLER(bm_command_cmd)
#undef BM_HANDLER
void bm_readln_cmd(INTEGER16* nkeyword, bm_array_keyword_t keyword, bm_array_param_t var_father);

// ---------------------------------------------------------------------------
// Interpreter (motif/interpreter.cpp, the Motif program's), start state and
// bindings (motif/key_bindings.cpp), start-up (motif/main.cpp).
void bm_process_command(tm_string_record_t* loc_str_cmd, bm_array_param_t arg_father,
                        bm_array_param_t var_father);
void bm_expand_cmd(tm_string_record_t* loc_str_cmd);
void bm_exec_cmd(const char* loc_str_cmd);
void bm_init_menu_action();
void initialize();
void finalize();
// Writes the edited symbol as its next version now (BYE, before it ends the
// session). False when the save failed: it is then told in the history
// after the line `head`, counted, and the symbol stays loaded as it was, so
// that the session goes on and the user can save again.
bool bm_write_version(const char* head);
int brim_root(int argc, char** argv);
