// Marking in the Xlib logic simulator: MARK and MARK RECtangle by the
// viewport under the pointer (the result viewport picks a LIST column or a
// TRACE row), SELect AREa and UNSelect AREa on the context sheet, VIEw ALL
// and VIEw AREa of the viewport under the pointer, and TIMing INDex.
#include <algorithm>
#include <string>

#include "lusp_context.h"
#include "front_end.h"

using namespace dkc;

namespace {

const char* const no_sheet = "# !! Error :  No sheet available in context window ? ";
const char* const bad_vp = "# !! Error : Invalid Viewport name (should be Result/Context) ? ";

// Parses a copy of the word, because the converter takes a pointer it could write through and kw
// must stay intact for the echo of a refusal. False means the word was not a number; callers drop
// the value then.
bool read_pixel(const tm_string_record_t& w, INTEGER32* v) {
  tm_string_record_t c = w;
  bool error = false;
  *v = 0;
  tm_string_to_int32(&c, v, &error);
  return !error;
}

// The point must lie more than 16 pixels inside the bitmap on each side: with xmax 1000, x may run
// from 17 to 983. The test is on the whole bitmap, not on one viewport, so position_pick still has
// to clamp what it computes.
bool pixel_ok(INTEGER32 x, INTEGER32 y) {
  return x > 16 && x < tm_vext.bitmap_size.xmax - 16 && y > 16 && y < tm_vext.bitmap_size.ymax - 16;
}

// Puts the pointer at pixel_pos, so the caller must have set pixel_pos first. The status is
// dropped: a pointer that does not move does not stop the command.
void warp() {
  STATUS_T st = {};
  tm_cursor_set_position(tm_vext.pixel_pos, &st);
}

// The design point's pixel in the context viewport, the pointer moved there.
void pointer_to_context(tm_pointreal_t p) {
  tm_point16_t pix = {};
  STATUS_T st = {};
  tm_viewport_pt_real_to_pixel(tm_vext.viewport_context, p, &pix, &st);
  // Stored before warp(), which reads it; take_marked_point later copies the same pixel as the
  // mark.
  tm_vext.pixel_pos = pix;
  warp();
}

// Sets viewport_id and numpage together. The dispatcher works out numpage before the command
// starts, so a command that switches viewport must do it again, or the shared handlers would still
// see the page of the old viewport.
void make_current(char vp) {
  tm_vext.viewport_id = vp;
  tm_vext.numpage = vp == tm_vext.viewport_context ? 1 : vp == tm_vext.viewport_edit ? 0 : 2;
}

std::string coords(tm_pointreal_t p) {
  return real_text(p.x) + " " + real_text(p.y) + " ";
}

// Keeps the current position as the first corner, in both units: the area commands on the context
// sheet read obj_ptr1, and VIEw AREa on the TRACE page and position_pick read pixel_ptr1. Callers
// bring pixel_pos and, for the context sheet, obj_pos up to date before the call.
void take_marked_point() {
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  dk_ext.obj_ptr1 = tm_vext.obj_pos;
}

// The LIST column or TRACE row under the marked point of the result
// viewport.
void position_pick() {
  // Viewport numbers count from 1, the table from 0.
  const tm_bounds16_t& b = tm_vext.viewport[tm_vext.viewport_edit - 1].pixel_bounds;
  const INTEGER32 px = tm_vext.pixel_ptr1.x, py = tm_vext.pixel_ptr1.y;
  INTEGER32 position = 0;
  if (dk_ext.list_or_trace) {
    // A step of zero, before any geometry is set, would divide by zero below; 1 stands in for it.
    const INTEGER32 step = dk_ext.list_steph > 0 ? dk_ext.list_steph : 1;
    // With a step of 8 and a point 160 pixels right of the list origin, 160 / 8 - 14 gives column
    // 6, hence list_cur_column + 5. Points left of the first column count as column 1 and points
    // far right as column 88, so the position stays between list_cur_column and list_cur_column +
    // 87.
    INTEGER32 c = (px - b.xmin - dk_ext.list_sig1t_x0) / step - 14;
    if (c <= 0) c = 1;
    if (c > 88) c = 88;
    position = dk_ext.list_cur_column + c - 1;
    tm_interp_show(" MARK ");
    tm_interp_show(
        ("# MARK (List Result) : position_1 = " + std::to_string(position) + " ").c_str());
  } else {
    const INTEGER32 pitch = dk_ext.trace_stepv > 0 ? dk_ext.trace_stepv : 1;
    // Adding half the pitch rounds to the nearest row instead of down: with a pitch of 20, an
    // offset of 29 gives row 1 and an offset of 30 gives row 2. The clamp keeps r from 0 to 12, so
    // a point above the first row picks trace_cur_row itself.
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

// Draws nothing when the current viewport is neither the result nor the context, since neither
// page was touched from there.
void redraw_current() {
  if (tm_vext.viewport_id == tm_vext.viewport_edit) dk_update_viewport_edit();
  if (tm_vext.viewport_id == tm_vext.viewport_context) dk_update_viewport_context();
}

}  // namespace

// Two forms: the bare word marks where the pointer is, and four words name the viewport and give
// the point, pixels for R and design units for C. Both leave the mark in pixel_ptr1 and obj_ptr1;
// in the result viewport they also set signal_position.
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
    // Over the command line or the message list there is nothing to mark, so the click goes to the
    // general pointer action.
    return tm_pixel_pos_action();
  }
  const char v = first_upper(kw[1]);
  if (v != 'R' && v != 'C') return refuse("# MARK ", n, kw, 1, bad_vp);
  INTEGER32 x = 0, y = 0;
  if (v == 'R') {
    make_current(tm_vext.viewport_edit);
    // The first word that fails ends the test. The result viewport is already current here, so it
    // stays current after a refusal.
    if (!read_pixel(kw[2], &x) || !read_pixel(kw[3], &y) || !pixel_ok(x, y))
      return refuse("# MARK ", n, kw, 1, "# !! Error : Invalid point  ? ");
    // The order matters: pixel_pos feeds both the pointer move and the mark, and position_pick
    // then reads the mark from pixel_ptr1.
    tm_vext.pixel_pos = {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
    warp();
    take_marked_point();
    position_pick();
    return dk_update_basept_edit_cmd();
  }
  make_current(tm_vext.viewport_context);
  if (!context_ok()) return refuse("# MARK ", n, kw, 1, no_sheet);
  tm_pointreal_t p = {};
  if (!read_point(kw[2], kw[3], &p) || !in_page(p))
    return refuse("# MARK ", n, kw, 1, "# !! Error : Invalid point (outside of page ...)  ? ");
  // obj_pos is written only once the point has passed both tests, and pointer_to_context then
  // derives pixel_pos from it, so take_marked_point copies two values for the same place.
  tm_vext.obj_pos = p;
  pointer_to_context(p);
  tm_interp_show((" MARK Context " + coords(p)).c_str());
  take_marked_point();
  dk_update_basept_edit_cmd();
}

// Fixes the first corner of a rectangle and starts the rubber band; SELect, UNSelect or VIEw AREa
// takes the second corner from the current position. Two words use the pointer, five name the
// viewport and give the point.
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
      // Leaves before mark_rect_done is set, so no rubber band starts outside the two drawing
      // viewports.
      return tm_pixel_pos_action();
    }
  } else {
    const char v = first_upper(kw[2]);
    if (v != 'R' && v != 'C') return refuse("# MARK RECtangle ", n, kw, 1, bad_vp);
    if (v == 'C') {
      if (!context_ok()) return refuse("# MARK RECtangle ", n, kw, 2, no_sheet);
      tm_pointreal_t p = {};
      if (!read_point(kw[3], kw[4], &p) || !in_page(p))
        return refuse("# MARK RECtangle ", n, kw, 2,
                      "# !! Error : Invalid point (outside of page ...)  ? ");
      tm_vext.obj_pos = p;
      // The viewport changes only after the point is accepted, so a refused point leaves the
      // current one as it was. It must precede the copy to viewport_id_start below.
      make_current(tm_vext.viewport_context);
      pointer_to_context(p);
      tm_interp_show((" MARK RECtangle Context " + coords(p)).c_str());
      dk_ext.mark_rect_done = true;
      tm_vext.display_rectangle_todo = false;
      tm_vext.viewport_id_start = tm_vext.viewport_id;
      return take_marked_point();
    }
    INTEGER32 x = 0, y = 0;
    if (!read_pixel(kw[3], &x) || !read_pixel(kw[4], &y) || !pixel_ok(x, y))
      return refuse("# MARK RECtangle ", n, kw, 2, "# !! Error : Invalid point  ? ");
    tm_vext.pixel_pos = {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
    make_current(tm_vext.viewport_edit);
    warp();
    tm_interp_show(
        (" MARK RECtangle Edit " + std::to_string(x) + " " + std::to_string(y) + " ").c_str());
  }
  // From here on moved_in_drawing calls tm_rectangle_action on pointer moves, until an area
  // command clears the flag. viewport_id_start records the viewport in which the rectangle began.
  dk_ext.mark_rect_done = true;
  tm_vext.display_rectangle_todo = false;
  tm_vext.viewport_id_start = tm_vext.viewport_id;
  take_marked_point();
}

namespace {

// The two corners of the long forms (from word `first`), each in the page.
bool corners(tm_string_record_t* kw, int first, tm_pointreal_t* a, tm_pointreal_t* b) {
  // Stops at the first bad word, when *a may already be overwritten. Callers therefore pass local
  // copies and store them in the shared corners only on success.
  return read_point(kw[first], kw[first + 1], a) && in_page(*a) &&
         read_point(kw[first + 2], kw[first + 3], b) && in_page(*b);
}

}  // namespace

// Three words select between the marked point and the current position, which needs the context
// viewport to be current. Eight words give both corners as words 4 to 7 and make the context
// viewport current themselves.
void dk_select_area_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# SELect AREa ";
  // Cleared before any check, so a refused command ends the rubber band too.
  dk_ext.mark_rect_done = false;
  if (n != 3 && n != 8) {
    refuse(head, n, kw, 2, nb_par_invalid);
    return redraw_current();
  }
  if (n == 3 && tm_vext.viewport_id != tm_vext.viewport_context) {
    refuse(head, n, kw, 2, "# !! Error : Viewport Invalid ? ");
    if (tm_vext.viewport_id == tm_vext.viewport_edit) dk_update_viewport_edit();
    return;
  }
  // Zero means that the kind word was not recognised.
  const char kind = dk_area_kind(kw[2]);
  if (kind == 0) {
    refuse(head, n, kw, 2, "# !! Error :  3 rd parameter incorrect ? ");
    return dk_update_viewport_context();
  }
  if (!context_ok()) {
    refuse(head, n, kw, 2, no_sheet);
    return dk_update_viewport_context();
  }
  tm_pointreal_t a = dk_ext.obj_ptr1, b = tm_vext.obj_pos;
  if (n == 8) {
    make_current(tm_vext.viewport_context);
    pointer_to_context(tm_vext.obj_pos);
    if (!corners(kw, 4, &a, &b))
      return refuse(head, n, kw, 2, "# !! Error : Invalid point (outside of page ...)  ? ");
    // The given corners replace the mark and the current position, so a later short form works on
    // the same rectangle.
    dk_ext.obj_ptr1 = a;
    tm_vext.obj_pos = b;
  }
  // Opened before the selection changes, so that they are recorded in a step of their own.
  tm_undo_define_new_step();
  bool selected = false;
  dk_select_area(kind, static_cast<tm_file_index_t>(tm_vext.file_id_context), a, b, &selected);
  if (!selected) {
    refuse(head, n, kw, 2, "# !! Warning : Nothing Selected  ? ");
    return dk_update_viewport_context();
  }
  const bool edit = tm_vext.viewport_id == tm_vext.viewport_edit;
  tm_interp_show(
      (" SELect AREa " + word(kw[2]) + (edit ? " Edit " : " Context ") + coords(a) + coords(b))
          .c_str());
  dk_update_viewport_context();
}

// Works like SELect AREa, except that the long form has seven words with its corners at words 3 to
// 6, and that the later checks form one chain ending in a single redraw.
void dk_unselect_area_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const char* head = "# UNSelect ARea ";
  dk_ext.mark_rect_done = false;
  if (n != 3 && n != 7) {
    refuse(head, n, kw, 2, nb_par_invalid);
    return redraw_current();
  }
  if (n == 3 && tm_vext.viewport_id != tm_vext.viewport_context) {
    refuse(head, n, kw, 2, "# !! Error : Viewport invalid ( should be CONTEXT ) ? ");
    if (tm_vext.viewport_id == tm_vext.viewport_edit) dk_update_viewport_edit();
    return;
  }
  // Done before the checks, so that the redraw at the end goes to the context sheet even when the
  // corners are refused.
  if (n == 7) make_current(tm_vext.viewport_context);
  const char kind = dk_area_kind(kw[2]);
  tm_pointreal_t a = dk_ext.obj_ptr1, b = tm_vext.obj_pos;
  if (!context_ok()) {
    refuse(head, n, kw, 2, no_sheet);
  } else if (kind == 0) {
    refuse(head, n, kw, 2, "# !! Error :  3 rd parameter incorrect ? ");
  } else if (n == 7 && !corners(kw, 3, &a, &b)) {
    refuse("# UNSELect AREa ", n, kw, 2, "# !! Error : Invalid point (outside of page ...)  ? ");
  } else {
    dk_ext.obj_ptr1 = a;
    tm_vext.obj_pos = b;
    tm_undo_define_new_step();
    bool unselected = false;
    dk_unselect_area(kind, static_cast<tm_file_index_t>(tm_vext.file_id_context), a, b,
                     &unselected);
    if (!unselected)
      refuse("# UNSelect AREa ", n, kw, 2, "# !! Warning : Nothing UNSELected  ? ");
    else
      tm_interp_show(
          (" UNSelect AREa " + word(kw[2]) + " Context " + coords(a) + coords(b)).c_str());
  }
  if (tm_vext.viewport_id == tm_vext.viewport_edit)
    dk_update_viewport_edit();
  else
    dk_update_viewport_context();
}

// TIMing INDex as the shared handler runs it.
void dk_timing_index_xl_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  dk_timing_index(*nk, kw);
}

// ---------------------------------------------------------------------------
// VIEw ALL and VIEw AREa: the whole page or a rectangle of it in the context
// viewport; on the TRACE page the whole run or the marked time span.

namespace {

// The viewport a VIEw command works on: the word R or C, else the
// viewport under the pointer (1 result, 0 context, -1 neither).
int view_target(INTEGER16 n, const tm_string_record_t* kw, int word_at, bool* bad) {
  *bad = false;
  // word_at counts from 0, so with word_at 2 a command of three words has the viewport word. The
  // flag bad tells a wrong word from a pointer outside both viewports, as both return -1.
  if (n > word_at) {
    // A viewport named makes it the current one.
    const char c = first_upper(kw[word_at]);
    if (c == 'R') {
      make_current(tm_vext.viewport_edit);
      return 1;
    }
    if (c == 'C') {
      make_current(tm_vext.viewport_context);
      return 0;
    }
    *bad = true;
    return -1;
  }
  if (tm_vext.viewport_id == tm_vext.viewport_edit) return 1;
  if (tm_vext.viewport_id == tm_vext.viewport_context) return 0;
  return -1;
}

// The TRACE window from two pixel columns of the result viewport.
void trace_window(INTEGER32 xa, INTEGER32 xb) {
  // The corners may be marked in either order; the rest needs xa on the left. The arguments are
  // copies, so the caller's echo keeps the order given.
  if (xa > xb) std::swap(xa, xb);
  const tm_bounds16_t& b = tm_vext.viewport[tm_vext.viewport_edit - 1].pixel_bounds;
  // The maths is in 64 bits because a pixel distance times a time span can exceed 32 bits.
  const int64_t left = int64_t{b.xmin} + dk_ext.trace_sig1r_x0;
  int64_t p = int64_t{b.xmax} - b.xmin - dk_ext.trace_right_x - dk_ext.trace_left_x;
  // A viewport narrower than its margins would give a zero or negative width to divide by.
  if (p < 1) p = 1;
  const int64_t w0 = dk_ext.trace_cur_time;
  // The page spans 20 scale units. With left 100, width 800, start time 1000 and scale 10, it ends
  // at 1200; columns 300 and 700 then give 1050 and 1150, and the new scale is 100 / 20 = 5.
  const int64_t w1 = w0 + 20 * int64_t{dk_ext.trace_scale};
  int64_t s0 = w0 + (xa - left) * (w1 - w0) / p;
  int64_t s1 = w0 + (xb - left) * (w1 - w0) / p;
  // A start outside the shown span falls back to the old start, and an end that is outside it or
  // not after the start falls back to the old end.
  if (s0 < w0 || s0 >= w1) s0 = w0;
  if (s1 <= s0 || s1 > w1) s1 = w1;
  dk_ext.trace_cur_time = static_cast<INTEGER32>(s0);
  const int64_t sc = (s1 - s0) / 20;
  // The division drops the remainder, so a span under 20 would give scale 0 and an empty window; 1
  // is the finest zoom.
  dk_ext.trace_scale = static_cast<INTEGER32>(sc < 1 ? 1 : sc);
}

// Joins the words from index `from` on, each followed by a blank. With no such word it returns the
// head alone.
std::string words_from(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from) {
  std::string out = head;
  for (int i = from; i < n; ++i) out += word(kw[i]) + " ";
  return out;
}

}  // namespace

void dk_view_all_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  // Built ahead of the checks, since each refusal shows it before its message.
  const std::string echo = words_from("# VIEw ALL ", n, kw, 2);
  if (n != 2 && n != 3) {
    tm_interp_show(echo.c_str());
    return tm_interp_show(nb_par_invalid);
  }
  bool bad = false;
  const int target = view_target(n, kw, 2, &bad);
  if (bad || target < 0) {
    tm_interp_show(echo.c_str());
    return tm_interp_show(
        bad ? "# !! Error :  3 rd parameter incorrect (should be Result/Context)  ? "
            : "# !! Error : Viewport Invalid ? ");
  }
  if (target == 0) {
    if (!context_ok()) {
      tm_interp_show(echo.c_str());
      tm_interp_show(no_sheet);
      return dk_update_viewport_context();
    }
    dk_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_context));
  } else {
    // The LIST page has no time window to widen, so the command is refused and the page stays as
    // it is.
    if (dk_ext.list_or_trace) {
      tm_interp_show(echo.c_str());
      return tm_interp_show("# !! Error : Invalid VIEW ALL ( --> List result ON )  ");
    }
    dk_ext.trace_cur_time = 0;
    // The window is 20 units wide: an end time of 1000 gives scale 50, and one below 20 gives 1
    // instead of 0.
    dk_ext.trace_scale = dk_ext.end_time / 20 > 0 ? dk_ext.end_time / 20 : 1;
    dk_update_viewport_edit();
  }
  tm_interp_show(words_from(" VIEw ALL ", n, kw, 2).c_str());
}

// Two or three words use the rectangle already marked; seven give its corners as words 3 to 6. The
// long form stores them where the short one finds them, so both end in the same code.
void dk_view_area_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  dk_ext.mark_rect_done = false;
  const std::string echo = words_from("# VIEw AREa ", n, kw, 2);
  if (n != 2 && n != 3 && n != 7) {
    tm_interp_show(words_from("# VIEw ARea ", n, kw, 2).c_str());
    tm_interp_show(nb_par_invalid);
    return redraw_current();
  }
  bool bad = false;
  const int target = view_target(n, kw, 2, &bad);
  if (bad && n == 7) {
    // The seven-word form words its refusal apart and redraws the results.
    tm_interp_show(echo.c_str());
    tm_interp_show("# !! Error : Invalid Viewport name ( should be Result/Context) ? ");
    return dk_update_viewport_edit();
  }
  if (bad || target < 0) {
    tm_interp_show(echo.c_str());
    return tm_interp_show(bad ? "# !! Error : Invalid Viewport name (should be Result/Context) ? "
                              : "# !! Error : Viewport Invalid ? ");
  }
  if (target == 0 && !context_ok()) {
    tm_interp_show(echo.c_str());
    tm_interp_show(no_sheet);
    return dk_update_viewport_context();
  }
  if (n == 7) {
    // Two corners given: pixels of the result viewport, or design units
    // inside the context sheet's page.
    make_current(target == 0 ? tm_vext.viewport_context : tm_vext.viewport_edit);
    const tm_bounds16_t& px = tm_vext.viewport[tm_vext.viewport_edit - 1].pixel_bounds;
    tm_pointreal_t c[2] = {};
    // k = 0 reads words 3 and 4, k = 1 reads words 5 and 6.
    for (int k = 0; k < 2; ++k) {
      bool inside = false;
      if (target == 1) {
        INTEGER32 x = 0, y = 0;
        // The edges of the result viewport count as inside, unlike in pixel_ok, which keeps a
        // margin of 16 pixels.
        inside = read_pixel(kw[3 + 2 * k], &x) && read_pixel(kw[4 + 2 * k], &y) && x >= px.xmin &&
                 x <= px.xmax && y >= px.ymin && y <= px.ymax;
        c[k] = {x, y};
      } else {
        inside = read_point(kw[3 + 2 * k], kw[4 + 2 * k], &c[k]) && in_page(c[k]);
      }
      // The corners are still in c, so a refusal of either one leaves the earlier mark untouched.
      if (!inside) {
        tm_interp_show(echo.c_str());
        tm_interp_show(
            target == 1 ? (k == 0 ? "# !! Error : Invalid point 1 (outside of results window)  ? "
                                  : "# !! Error : Invalid point 2 (outside of results window)  ? ")
                        : (k == 0 ? "# !! Error : Invalid point 1 (outside of page)  ? "
                                  : "# !! Error : Invalid point 2 (outside of page)  ? "));
        return target == 1 ? dk_update_viewport_edit() : dk_update_viewport_context();
      }
    }
    if (target == 1) {
      tm_vext.pixel_ptr1 = {static_cast<INTEGER16>(c[0].x), static_cast<INTEGER16>(c[0].y)};
      tm_vext.pixel_pos = {static_cast<INTEGER16>(c[1].x), static_cast<INTEGER16>(c[1].y)};
    } else {
      dk_ext.obj_ptr1 = c[0];
      tm_vext.obj_pos = c[1];
    }
  }
  if (target == 0) {
    const tm_pointreal_t a = dk_ext.obj_ptr1, b = tm_vext.obj_pos;
    dk_display_picture_area(static_cast<uint8_t>(tm_vext.file_id_context), a.x, a.y, b.x, b.y);
    return tm_interp_show((" VIEw AREa  Context " + coords(a) + coords(b)).c_str());
  }
  const tm_point16_t a = tm_vext.pixel_ptr1, b = tm_vext.pixel_pos;
  // Only the columns matter for a time span: two points at the same x give no width, whatever
  // their heights.
  if (dk_ext.list_or_trace || a.x == b.x) {
    tm_interp_show(echo.c_str());
    tm_interp_show(dk_ext.list_or_trace ? "# !! Error : Invalid VIEw AREa ( --> List result ON )  "
                                        : "# !! Error : Invalid VIEw AREa ( --> NUL Area ) ");
    return dk_update_viewport_edit();
  }
  // Must come before the redraw, which shows the page from the new start time and scale.
  trace_window(a.x, b.x);
  dk_update_viewport_edit();
  tm_interp_show((" VIEw AREa  Result " + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
                  std::to_string(b.x) + " " + std::to_string(b.y) + " ")
                     .c_str());
}
