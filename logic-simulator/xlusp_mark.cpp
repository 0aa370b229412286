// Marking in the Xlib logic simulator: MARK and MARK RECtangle by the
// viewport under the pointer (the result viewport picks a LIST column or a
// TRACE row), and SELect AREa and UNSelect AREa on the context sheet.
#include <string>

#include "xlusp.h"

using namespace dkc;

namespace {

const char* const no_sheet = "# !! Error :  No sheet available in context window ? ";
const char* const bad_vp = "# !! Error : Invalid Viewport name (should be Result/Context) ? ";

// Sheet ids run from 1 to 32; zero, negative or larger values count as no sheet.
bool have_sheet() {
  return tm_vext.file_id_context >= 1 && tm_vext.file_id_context <= 32;
}

std::string real_text(INTEGER32 v) {
  tm_string_record_t s = {};
  tm_real_to_string(v, &s);
  return word(s);
}

// The conversion takes a non-const record, so it works on a copy and the keyword stays intact for
// the refusal message. The value is zeroed first and must be used only when this returns true.
bool read_pixel(const tm_string_record_t& w, INTEGER32* v) {
  tm_string_record_t c = w;
  bool error = false;
  *v = 0;
  tm_string_to_int32(&c, v, &error);
  return !error;
}

// Both bounds are strict and keep the point more than 16 pixels from each edge: with xmax at 1000,
// x may be 17 to 983.
bool pixel_ok(INTEGER32 x, INTEGER32 y) {
  return x > 16 && x < tm_vext.bitmap_size.xmax - 16 && y > 16 && y < tm_vext.bitmap_size.ymax - 16;
}

// Moves the pointer to pixel_pos, so that must be set first. The status is dropped: a failed move
// does not stop the command.
void warp() {
  STATUS_T st = {};
  tm_cursor_set_position(tm_vext.pixel_pos, &st);
}

// Copies the pixel and object positions together so that both describe one mark. position_pick
// reads pixel_ptr1, so this has to run before it.
void take_marked_point() {
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  dk_ext.obj_ptr1 = tm_vext.obj_pos;
}

// The LIST column or TRACE row under the marked point of the result
// viewport.
void position_pick() {
  // Viewport numbers start at 1 and the array at 0, hence the minus one.
  const tm_bounds16_t& b = tm_vext.viewport[tm_vext.viewport_edit - 1].pixel_bounds;
  const INTEGER32 px = tm_vext.pixel_ptr1.x, py = tm_vext.pixel_ptr1.y;
  INTEGER32 position = 0;
  if (dk_ext.list_or_trace) {
    // A step of zero or less is replaced by 1, which keeps the division below defined.
    const INTEGER32 step = dk_ext.list_steph > 0 ? dk_ext.list_steph : 1;
    // The first 14 character cells are not signal columns. With a step of 8, a point 160 pixels
    // past the origin is in cell 20 and gives column 6; points outside the columns are pulled to 1
    // or 88.
    INTEGER32 c = (px - b.xmin - dk_ext.list_sig1t_x0) / step - 14;
    if (c <= 0) c = 1;
    if (c > 88) c = 88;
    // Column c counts from 1, so column 1 is list_cur_column itself and column 6 is five further
    // on.
    position = dk_ext.list_cur_column + c - 1;
    tm_interp_show(" MARK ");
    tm_interp_show(
        ("# MARK (List Result) : position_1 = " + std::to_string(position) + " ").c_str());
  } else {
    const INTEGER32 pitch = dk_ext.trace_stepv > 0 ? dk_ext.trace_stepv : 1;
    // Adding half the pitch rounds to the nearest row: with a pitch of 20, an offset of 49 gives
    // row 2 and 50 gives row 3. Rows count from 0 and are held to 0 to 12, so no one is subtracted
    // below.
    INTEGER32 r = (py - b.ymin - dk_ext.trace_sig1r_y0 + pitch / 2) / pitch;
    if (r > 12) r = 12;
    if (r < 0) r = 0;
    position = dk_ext.trace_cur_row + r;
    tm_interp_show(" MARK ");
    tm_interp_show(
        ("# MARK (Trace Result) : position_1 = " + std::to_string(position) + " ").c_str());
  }
  dk_ext.signal_position = static_cast<INTEGER16>(position);
}

// Redraws the result or context viewport if it is the current one; with another viewport current,
// nothing is redrawn.
void redraw_current() {
  if (tm_vext.viewport_id == tm_vext.viewport_edit) dk_update_viewport_edit();
  if (tm_vext.viewport_id == tm_vext.viewport_context) dk_update_viewport_context();
}

}  // namespace

// The one-word form marks where the pointer already is; the four-word form names the viewport and
// gives x and y in pixels.
void dk_mark_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 1 && n != 4) return refuse("# MARK ", n, kw, 1, nb_par_invalid);
  if (n == 1) {
    const char vp = tm_vext.viewport_id;
    if (vp == tm_vext.viewport_context) {
      tm_interp_show((" MARK Context " + real_text(tm_vext.obj_pos.x) + " " +
                      real_text(tm_vext.obj_pos.y) + " ")
                         .c_str());
      take_marked_point();
      return dk_update_basept_edit_cmd();
    }
    if (vp == tm_vext.viewport_edit) {
      take_marked_point();
      position_pick();
      return dk_update_basept_edit_cmd();
    }
    // Outside both viewports nothing is marked, and the pointer position goes to the general pixel
    // action.
    return tm_pixel_pos_action();
  }
  const char v = first_upper(kw[1]);
  if (v != 'R' && v != 'C') return refuse("# MARK ", n, kw, 1, bad_vp);
  INTEGER32 x = 0, y = 0;
  if (v == 'R') {
    tm_vext.viewport_id = tm_vext.viewport_edit;
    // The range test runs on the 32-bit values, before they are narrowed to 16 bits for pixel_pos.
    if (!read_pixel(kw[2], &x) || !read_pixel(kw[3], &y) || !pixel_ok(x, y))
      return refuse("# MARK ", n, kw, 1, "# !! Error : Invalid point  ? ");
    tm_vext.pixel_pos = {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
    warp();
    take_marked_point();
    position_pick();
    return dk_update_basept_edit_cmd();
  }
  tm_vext.viewport_id = tm_vext.viewport_context;
  if (!have_sheet()) return refuse("# MARK ", n, kw, 1, no_sheet);
  // A context sheet is not viewed by this front-end yet; the refusal above
  // always answers.
}

// Takes the first corner of a rectangle, from the pointer with two words or from a viewport name
// and pixels with five. Unlike MARK, it picks no column or row.
void dk_mark_rectangle_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 5) return refuse("# MARK RECTangle ", n, kw, 2, nb_par_invalid);
  if (n == 2) {
    const char vp = tm_vext.viewport_id;
    if (vp == tm_vext.viewport_context) {
      tm_interp_show((" MARK RECtangle Context " + real_text(tm_vext.obj_pos.x) + " " +
                      real_text(tm_vext.obj_pos.y) + " ")
                         .c_str());
    } else if (vp == tm_vext.viewport_edit) {
      tm_interp_show((" MARK RECtangle Edit " + std::to_string(tm_vext.pixel_pos.x) + " " +
                      std::to_string(tm_vext.pixel_pos.y) + " ")
                         .c_str());
    } else {
      return tm_pixel_pos_action();
    }
  } else {
    const char v = first_upper(kw[2]);
    if (v != 'R' && v != 'C') return refuse("# MARK RECtangle ", n, kw, 1, bad_vp);
    if (v == 'C') return refuse("# MARK RECTangle ", n, kw, 2, no_sheet);
    INTEGER32 x = 0, y = 0;
    if (!read_pixel(kw[3], &x) || !read_pixel(kw[4], &y) || !pixel_ok(x, y))
      return refuse("# MARK RECTangle ", n, kw, 2, "# !! Error : Invalid point  ? ");
    // Position and viewport change only once the point has been accepted, so a refusal leaves both
    // as they were.
    tm_vext.pixel_pos = {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
    tm_vext.viewport_id = tm_vext.viewport_edit;
    warp();
    tm_interp_show(
        (" MARK RECtangle Edit " + std::to_string(x) + " " + std::to_string(y) + " ").c_str());
  }
  // Reached only when no refusal or early return was taken, so the flag means that a corner is
  // stored. SELect AREa and UNSelect AREa clear it.
  dk_ext.mark_rect_done = true;
  tm_vext.display_rectangle_todo = false;
  // Keeps the viewport in which the rectangle starts, as viewport_id itself changes later.
  tm_vext.viewport_id_start = tm_vext.viewport_id;
  take_marked_point();
}

void dk_select_area_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  // Cleared before any check, so even a refused command drops the marked rectangle.
  dk_ext.mark_rect_done = false;
  if (n != 3 && n != 8) {
    refuse("# SELect AREa ", n, kw, 2, nb_par_invalid);
    return redraw_current();
  }
  // Only the three-word form depends on the current viewport; the eight-word form passes this test
  // from anywhere.
  if (n == 3 && tm_vext.viewport_id != tm_vext.viewport_context) {
    refuse("# SELect AREa ", n, kw, 2, "# !! Error : Viewport Invalid ? ");
    if (tm_vext.viewport_id == tm_vext.viewport_edit) dk_update_viewport_edit();
    return;
  }
  // Two letters in either case decide the kind, so "all" matches AL. The length test keeps
  // one-letter words from being read past their end.
  static const char* const kinds[] = {"AL", "IN", "NE", "VE", "FR", "PR", "FI"};
  bool known = false;
  for (const char* k : kinds)
    known = known || (kw[2].len >= 2 && tm_upper_case(kw[2].char_[0]) == k[0] &&
                      tm_upper_case(kw[2].char_[1]) == k[1]);
  if (!known) {
    refuse("# SELect AREa ", n, kw, 2, "# !! Error :  3 rd parameter incorrect ? ");
    return dk_update_viewport_context();
  }
  // No context sheet is viewed by this front-end yet.
  refuse("# SELect AREa ", n, kw, 2, no_sheet);
  dk_update_viewport_context();
}

void dk_unselect_area_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  dk_ext.mark_rect_done = false;
  if (n != 3 && n != 7) {
    refuse("# UNSelect ARea ", n, kw, 2, nb_par_invalid);
    return redraw_current();
  }
  if (n == 3 && tm_vext.viewport_id != tm_vext.viewport_context) {
    refuse("# UNSelect ARea ", n, kw, 2, "# !! Error : Viewport invalid ( should be CONTEXT ) ? ");
    if (tm_vext.viewport_id == tm_vext.viewport_edit) dk_update_viewport_edit();
    return;
  }
  // The long form makes the context viewport current, so redraw_current below redraws that one.
  if (n == 7) tm_vext.viewport_id = tm_vext.viewport_context;
  // No context sheet is viewed by this front-end yet.
  refuse("# UNSelect ARea ", n, kw, 2, no_sheet);
  redraw_current();
}
