// The selection, status, view and mode commands of the sheet editor, and the
// page and history helpers they share.
#pragma once

#include <string>

#include "kolv5.h"
#include "tm_geometry.h"

// ---- Pages ----
// The page a word names by its first letter: 0 (E or e), 1 (C or c), else -1.
int kv_page_of_word(const tm_string_record_t& word);
// Makes a page current: `numpage` and the drawing area and pixmap that the
// page drawing and the copy after each command use.
void kv_set_page(int page);
// The file slot a page shows.
INTEGER32 kv_page_file(int page);

// ---- History lines ----
// Appends a design number and a blank.
void kv_append_real(tm_string_record_t* line, INTEGER32 v);
void kv_append(tm_string_record_t* line, const char* text);
// Shows a history line; a text longer than a line holds is cut.
void kv_show(const std::string& text);
// Appends each word from `from` (0-based) on, each followed by a blank.
void kv_append_words(tm_string_record_t* line, INTEGER16 n, const tm_string_record_t* kw, int from);

// Whether a name pattern matches a text: a pattern ending in "*" matches
// every text that begins with the rest, any other pattern an equal text;
// case is ignored.
bool kv_pattern_match(const tm_string_record_t& pattern, const char* text, INTEGER32 len);

// ---- Area selection, mark and owner ----
void kv_mark_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_mark_rectangle_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_select_area_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_unselect_area_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_unselect_all_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_owner_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- Selection by handle and name ----
void kv_select_object_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_select_pin_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_select_net_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_select_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- Status listings ----
void kv_status_net_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_status_object_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_status_prop_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- Views ----
void kv_view_all_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_view_area_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_view_sheet_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_pop_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_template_page_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- DELete ----
void kv_delete_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- MOVe ----
void kv_move_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- ROTate and FLIp ----
void kv_rotate_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_flip_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// ---- Display and mode switches ----
void kv_display_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_ghost_state_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_grid_state_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_grid_step_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_snap_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_smash_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_transcript_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);
void kv_hardcopy_cmd(INTEGER16* nkeyword, tm_string_record_t* keyword);

// One ghost step at a design point (named procedure for DODIRectbin): the
// pointer position becomes the point, as a front-end that draws ghosts on
// pointer motion would set it.
void kv_ghost_step_at(INTEGER16* nbarg, tm_string_record_t* args);

// The undo position of the last save (SAVe calls it), and whether editing
// changes lie between it and the present position.
void kv_note_saved();
bool kv_unsaved_edits();

// The current page's pixmap as the program drew it (named procedures of the
// tests): a checksum line in the history, or a PPM file of the 8 colours.
void kv_page_checksum(INTEGER16* nbarg, tm_string_record_t* args);
void kv_page_image(INTEGER16* nbarg, tm_string_record_t* args);
// The base point as a history line (named procedure of the tests).
void kv_show_base_point(INTEGER16* nbarg, tm_string_record_t* args);
// The box a selection query answers and the aperture it leaves (named
// procedure of the tests).
void kv_show_selection_bounds(INTEGER16* nbarg, tm_string_record_t* args);
