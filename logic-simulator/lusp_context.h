// The CONTEXT page of the logic simulator: the sheet of the simulated design
// shown there, its drawing and fitting, the viewing, mark, setting and
// selection commands on it, area selection and the sheet check (the net
// lookup at a point and the probe labels are the command handlers', in
// lusp_cmd.h).
#pragma once

#include <string>

#include "lusp8.h"
#include "tm_mod0.h"

namespace dkc {
// A sheet is shown on the CONTEXT page (its slot is one of the 32), and
// that slot.
bool context_ok();
tm_file_index_t context();
// A design coordinate as the commands show it.
std::string real_text(INTEGER32 v);
// A design point from two words; false when either does not read.
bool read_point(const tm_string_record_t& wx, const tm_string_record_t& wy, tm_pointreal_t* p);
// The point lies in the page of the sheet shown.
bool in_page(tm_pointreal_t p);
}  // namespace dkc

// ---- Drawing of the CONTEXT page (nothing while drawing is off) ----
// Each flavour defines these: the Motif program draws into the page's
// pixmap (motif/context_page.cpp), the Xlib flavour into its context
// viewport (xlib/pages.cpp).
// The page redrawn with its present view.
void dk_update_darea_context();
// The sheet's whole page (the rectangle of two corners, in any order) fitted
// into the CONTEXT page and drawn; `slot` must be the slot shown there.
void dk_display_picture_all(uint8_t slot);
void dk_display_picture_area(uint8_t slot, INTEGER32 x1, INTEGER32 y1, INTEGER32 x2, INTEGER32 y2);
// The base-point half cross drawn twice (gone again under exclusive-or).
void dk_update_basept_edit_cmd();
// SHOw LINk's line from a property to its anchor.
void dk_draw_context_link(tm_file_index_t f, INTEGER16 anchor, INTEGER16 prop, INTEGER16 inst);
// CHEck SHEet checks the context sheet whatever page is shown (set by the
// Xlib flavour, whose commands act on the viewport under the pointer);
// otherwise it is refused unless the CONTEXT page is the one shown.
extern bool dk_check_sheet_any_page;

// ---- Area selection on a sheet (kind '1' all ... '7' first) ----
// The kind of an area selection by the first two letters of its word (ALl,
// INstance, NEt, VErtex, FRee, PRoperty, FIrst); 0 for another word.
char dk_area_kind(const tm_string_record_t& w);
void dk_select_area(char kind, tm_file_index_t slot, tm_pointreal_t p1, tm_pointreal_t p2,
                    bool* selected);
void dk_unselect_area(char kind, tm_file_index_t slot, tm_pointreal_t p1, tm_pointreal_t p2,
                      bool* unselected);

// ---- Command handlers ----
void dk_view_sheet_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_down_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_up_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_instance_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_net_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_pin_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_check_sheet_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_base_point_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_grid_state_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_grid_step_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_snap_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_smash_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_show_link_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_change_prop_switches_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_select_object_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_select_pin_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_select_prop_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_unselect_all_cmd(INTEGER16* nk, tm_string_record_t* kw);
// Each flavour's own: VIEw AREa and ALL, MARK and MARK RECtangle, SELect
// and UNSelect AREa act on the page shown (Motif) or the viewport under the
// pointer (Xlib).
void dk_view_area_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_view_all_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_mark_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_mark_rectangle_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_select_area_cmd(INTEGER16* nk, tm_string_record_t* kw);
void dk_unselect_area_cmd(INTEGER16* nk, tm_string_record_t* kw);
// The second word of GRID, SNAp and SMAsh begins with O (the ON/OFF forms).
bool dk_second_begins_with_o(INTEGER16 n, const tm_string_record_t* kw);
