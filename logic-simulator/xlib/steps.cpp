// The cursor and viewport steps of the Xlib logic simulator (the arrow
// keys): on the result page they move the pointer and page through the
// results, in the context viewport they move the design cursor or pan, in
// the command line and the message list they recall, scroll and shift.
#include <cstring>

#include "tm_xl_app.h"
#include "front_end.h"

using namespace dkc;

namespace {

// Viewport ids count from 1, so id 1 is element 0 and an id of 0 would index before the array.
// small_step and large_step return early on such ids for that reason.
const tm_bounds16_t& clip(char vp) {
  return tm_vext.viewport[vp - 1].clip_wind;
}

// Keeps a margin of 5 pixels with strict comparisons: for bounds 0 to 100 the accepted values are
// 6 to 94.
bool inner(char vp, INTEGER32 x, INTEGER32 y) {
  const tm_bounds16_t& b = clip(vp);
  return b.xmin + 5 < x && x < b.xmax - 5 && b.ymin + 5 < y && y < b.ymax - 5;
}

// Sets the pointer to the stored pixel_pos. The move functions call it even after refusing a move,
// which puts the pointer back on the last accepted position.
void warp() {
  STATUS_T st = {};
  tm_cursor_set_position(tm_vext.pixel_pos, &st);
}

// Pointer move in the result viewport (both coordinates tested).
void pointer_move(INTEGER32 dx, INTEGER32 dy) {
  // Summed in 32 bits and narrowed only after the bounds test, so a position near the 16-bit limit
  // cannot wrap. If either coordinate falls outside, neither changes.
  const INTEGER32 x = tm_vext.pixel_pos.x + dx, y = tm_vext.pixel_pos.y + dy;
  if (inner(tm_vext.viewport_edit, x, y)) {
    tm_vext.pixel_pos.x = static_cast<INTEGER16>(x);
    tm_vext.pixel_pos.y = static_cast<INTEGER16>(y);
  }
  warp();
}

// Pointer move along the command line or the message list (x only).
void pointer_move_x(char vp, INTEGER32 dx) {
  const tm_bounds16_t& b = clip(vp);
  const INTEGER32 x = tm_vext.pixel_pos.x + dx;
  // Stops at the margin by ignoring the step, not by moving to the edge; y is left alone.
  if (b.xmin + 5 < x && x < b.xmax - 5) tm_vext.pixel_pos.x = static_cast<INTEGER16>(x);
  warp();
}

// The design cursor in the context viewport, from the grid point nearest
// to it.
void design_move(INTEGER32 dx, INTEGER32 dy) {
  tm_pointreal_t p = {};
  // Snapping before adding the step keeps the cursor a whole step away from a grid point, even
  // when it stood between two.
  tm_round_snap(tm_vext.obj_pos, &p);
  p.x += dx;
  p.y += dy;
  tm_point16_t pix = {};
  STATUS_T st = {};
  tm_viewport_pt_real_to_pixel(tm_vext.viewport_context, p, &pix, &st);
  // The test is made in pixels, after conversion. obj_pos and pixel_pos change together or not at
  // all, so the design cursor and the pointer stay on the same spot.
  if (inner(tm_vext.viewport_context, pix.x, pix.y)) {
    tm_vext.pixel_pos = pix;
    tm_vext.obj_pos = p;
  }
  warp();
}

// A hundredth of the simulated time, cut to a power of ten above 1000: end_time 500000 gives 5000
// and so 1000, while 45000 gives 450 unchanged. Below 100 the result is 0 and a small step leaves
// the time as it is.
INTEGER32 time_step() {
  const INTEGER32 q = dk_ext.end_time / 100;
  if (q > 1000000) return 1000000;
  if (q > 100000) return 100000;
  if (q > 10000) return 10000;
  if (q > 1000) return 1000;
  return q;
}

// Callers change the page position first. With the display off dk_update_viewport_edit returns
// without drawing, but the new position stays and shows at the next drawing.
void redraw() {
  dk_update_viewport_edit();
}

// The first shown row goes to the change time `t` when it is above 0, else
// back to time 0; false when it is at time 0 already (nothing to redraw).
bool go_to_change(INTEGER32 t) {
  if (t > 0)
    dk_ext.list_cur_time = t;
  else if (dk_ext.list_cur_time != 0)
    dk_ext.list_cur_time = 0;
  else
    return false;
  return true;
}

// With list_change_on the page goes back to the preceding recorded change, otherwise by one
// list_period.
void list_previous() {
  if (dk_ext.list_change_on) {
    if (!go_to_change(dk_list_get_prevtime(dk_ext.list_cur_time))) return;
  } else {
    const int64_t t = static_cast<int64_t>(dk_ext.list_cur_time) - dk_ext.list_period;
    // Stops at time 0: from 300 with a period of 500 the difference is -200 and the page starts at
    // 0.
    dk_ext.list_cur_time = static_cast<INTEGER32>(t < 0 ? 0 : t);
  }
  redraw();
}

// The next change: the earliest recorded change after the first shown row,
// the present time when there is none, taken whenever it is above 0 (so a
// page shown past the present time goes back to it); else time 0.
void list_next() {
  if (dk_ext.list_change_on) {
    if (!go_to_change(dk_list_get_nextime(dk_ext.list_cur_time))) return;
  } else {
    const int64_t t = static_cast<int64_t>(dk_ext.list_cur_time) + dk_ext.list_period;
    // Added in 64 bits and held between 0 and INT32_MAX, since the sum may exceed the 32-bit time.
    dk_ext.list_cur_time = static_cast<INTEGER32>(t < 0 ? 0 : t > INT32_MAX ? INT32_MAX : t);
  }
  redraw();
}

// line_position counts back from the newest line. With nlinlist_end 10 and line_position 0 the
// first call shows element 9 and the next element 8; the guard stops the walk before element 0.
void recall() {
  const INTEGER32 n = tm_vext.nlinlist_end + line_position;
  if (n < 2) return;
  --line_position;
  tm_iext.str_cmd = tm_vext.line_list[n - 1];
  tm_display_cmd(&tm_iext.str_cmd);
}

// Only the sign of d counts. The start column stays within 1 to 140, and the line is drawn again
// even at either limit.
void shift_cmd(int d) {
  const INTEGER16 s = tm_vext.istart_cmd;
  if (d > 0 && s <= 139) tm_vext.istart_cmd = static_cast<INTEGER16>(s + 1);
  if (d < 0 && s > 1) tm_vext.istart_cmd = static_cast<INTEGER16>(s - 1);
  tm_display_cmd(&tm_iext.str_cmd);
}

// Same limits as shift_cmd, but with the message list's own start column, so the two scroll
// sideways independently.
void shift_list(int d) {
  const INTEGER16 s = tm_vext.istart_list;
  if (d > 0 && s <= 139) tm_vext.istart_list = static_cast<INTEGER16>(s + 1);
  if (d < 0 && s > 1) tm_vext.istart_list = static_cast<INTEGER16>(s - 1);
  tm_regen_display_list();
}

enum dir_t { up, down, left, right };

void small_step(dir_t d) {
  const char vp = tm_vext.viewport_id;
  // No viewport is under the pointer, and clip must not be called with such an id.
  if (vp <= 0) return;
  if (vp == tm_vext.viewport_edit) {
    const INTEGER32 dx = d == left ? -30 : d == right ? 30 : 0;
    const INTEGER32 dy = d == up ? -30 : d == down ? 30 : 0;
    pointer_move(dx, dy);
    const INTEGER32 s = time_step();
    // Time runs down the LIST page, so up and down change it besides moving the pointer; left and
    // right move the pointer alone.
    if (dk_ext.list_or_trace && (d == up || d == down)) {
      const int64_t t = static_cast<int64_t>(dk_ext.list_cur_time) + (d == up ? -s : s);
      // A step past either end is dropped, not shortened: at time 300 with a step of 1000, up
      // leaves 300. Going down, the new time must stay below end_time.
      if (d == up ? t >= 0 : t < dk_ext.end_time) dk_ext.list_cur_time = static_cast<INTEGER32>(t);
      redraw();
    } else if (!dk_ext.list_or_trace && (d == left || d == right)) {
      const int64_t t = static_cast<int64_t>(dk_ext.trace_cur_time) + (d == left ? -s : s);
      if (d == left ? t >= 0 : t < dk_ext.end_time)
        dk_ext.trace_cur_time = static_cast<INTEGER32>(t);
      redraw();
    }
  } else if (vp == tm_vext.viewport_cmd) {
    // Recall only goes back through the lines, and down has no effect in this viewport.
    if (d == up) recall();
    if (d == left) pointer_move_x(vp, -tm_vext.cmd_step);
    if (d == right) pointer_move_x(vp, tm_vext.cmd_step);
  } else if (vp == tm_vext.viewport_list) {
    if (d == up) tm_upd_display_list(true);
    if (d == down) tm_upd_display_list(false);
    if (d == left) pointer_move_x(vp, -tm_vext.cmd_step);
    if (d == right) pointer_move_x(vp, tm_vext.cmd_step);
  } else if (vp == tm_vext.viewport_context) {
    design_move(d == left ? -5000 : d == right ? 5000 : 0, d == up ? -5000 : d == down ? 5000 : 0);
  }
}

// Steps by results where small_step steps by pixels: changes or periods and columns on the LIST
// page, rows and spans of trace_scale on the TRACE page.
void large_step(dir_t d) {
  const char vp = tm_vext.viewport_id;
  if (vp <= 0) return;
  if (vp == tm_vext.viewport_edit) {
    if (dk_ext.list_or_trace) {
      if (d == up) list_previous();
      if (d == down) list_next();
      if (d == left && dk_ext.list_cur_column > 1) {
        --dk_ext.list_cur_column;
        redraw();
      }
      // Keeps the first column within 1 to 1024, the range that check_column accepts when the page
      // is drawn.
      if (d == right && dk_ext.list_cur_column <= 1023) {
        ++dk_ext.list_cur_column;
        redraw();
      }
    } else {
      if (d == up && dk_ext.trace_cur_row > 1) {
        --dk_ext.trace_cur_row;
        redraw();
      }
      // A row of 0 or less is not advanced, and the highest row reached is 1023.
      if (d == down && dk_ext.trace_cur_row > 0 && dk_ext.trace_cur_row < 1023) {
        ++dk_ext.trace_cur_row;
        redraw();
      }
      if (d == left && dk_ext.trace_cur_time > 0) {
        // Going left is cut off at 0, whereas a step right that would overflow is dropped.
        // end_time does not limit the step right, unlike in small_step.
        const int64_t t = static_cast<int64_t>(dk_ext.trace_cur_time) - dk_ext.trace_scale;
        dk_ext.trace_cur_time = static_cast<INTEGER32>(t < 0 ? 0 : t);
        redraw();
      }
      if (d == right && dk_ext.trace_cur_time >= 0) {
        const int64_t t = static_cast<int64_t>(dk_ext.trace_cur_time) + dk_ext.trace_scale;
        if (t <= INT32_MAX) dk_ext.trace_cur_time = static_cast<INTEGER32>(t);
        redraw();
      }
    }
  } else if (vp == tm_vext.viewport_cmd) {
    // Left raises the start column and right lowers it, the reverse of the pointer moves that
    // small_step makes here.
    if (d == left) shift_cmd(1);
    if (d == right) shift_cmd(-1);
  } else if (vp == tm_vext.viewport_list) {
    if (d == up) tm_upd_display_list(true);
    if (d == down) tm_upd_display_list(false);
    if (d == left) shift_list(1);
    if (d == right) shift_list(-1);
  } else if (vp == tm_vext.viewport_context) {
    design_move(d == left    ? -20000
                : d == right ? 20000
                             : 0,
                d == up     ? -20000
                : d == down ? 20000
                            : 0);
  }
}

// Pans the context viewport by a step of design units; the design cursor
// moves with the window.
void pan(dir_t d, INTEGER32 step) {
  const char vp = tm_vext.viewport_context;
  // One of the two factors is 1 or -1 and the other 0, so a pan follows a single axis: up gives 1
  // and 0, right gives 0 and -1.
  const INTEGER16 high_low = d == up ? 1 : d == down ? -1 : 0;
  const INTEGER16 right_left = d == left ? 1 : d == right ? -1 : 0;
  STATUS_T st = {};
  tm_viewport_pan(vp, high_low, right_left, step, &st);
  // Must be the update and not the expose variant: an expose fits the whole sheet again and would
  // undo the pan.
  dk_update_viewport_context();
}

// The result viewport has no window to pan, so it takes a large step instead; in the command line
// and the message list nothing happens.
void page_step(dir_t d) {
  const char vp = tm_vext.viewport_id;
  if (vp == tm_vext.viewport_edit) return large_step(d);
  if (vp == tm_vext.viewport_context) pan(d, 25000);
}

// Ignored unless the pointer is in the context viewport, so these long pans never page through the
// results.
void pan_step(dir_t d, INTEGER32 step) {
  if (tm_vext.viewport_id == tm_vext.viewport_context) pan(d, step);
}

}  // namespace

// The handlers take the common command arguments but use none. In the context viewport the number
// in each name times 5000 is the distance in design units: 1st gives 5000, 4st 20000, 5st 25000,
// 20st 100000 and 80st 400000.
void dk_cursor_up_1st(INTEGER16*, tm_string_record_t*) {
  small_step(up);
}
void dk_cursor_down_1st(INTEGER16*, tm_string_record_t*) {
  small_step(down);
}
void dk_cursor_left_1st(INTEGER16*, tm_string_record_t*) {
  small_step(left);
}
void dk_cursor_right_1st(INTEGER16*, tm_string_record_t*) {
  small_step(right);
}
void dk_cursor_up_4st(INTEGER16*, tm_string_record_t*) {
  large_step(up);
}
void dk_cursor_down_4st(INTEGER16*, tm_string_record_t*) {
  large_step(down);
}
void dk_cursor_left_4st(INTEGER16*, tm_string_record_t*) {
  large_step(left);
}
void dk_cursor_right_4st(INTEGER16*, tm_string_record_t*) {
  large_step(right);
}
// Unlike the 20st and 80st handlers, the 5st ones also work in the result viewport, where they do
// the same as the 4st ones.
void dk_vptranslate_up_5st(INTEGER16*, tm_string_record_t*) {
  page_step(up);
}
void dk_vptranslate_down_5st(INTEGER16*, tm_string_record_t*) {
  page_step(down);
}
void dk_vptranslate_left_5st(INTEGER16*, tm_string_record_t*) {
  page_step(left);
}
void dk_vptranslate_right_5st(INTEGER16*, tm_string_record_t*) {
  page_step(right);
}
void dk_vptranslate_up_20st(INTEGER16*, tm_string_record_t*) {
  pan_step(up, 100000);
}
void dk_vptranslate_down_20st(INTEGER16*, tm_string_record_t*) {
  pan_step(down, 100000);
}
void dk_vptranslate_left_20st(INTEGER16*, tm_string_record_t*) {
  pan_step(left, 100000);
}
void dk_vptranslate_right_20st(INTEGER16*, tm_string_record_t*) {
  pan_step(right, 100000);
}
void dk_vptranslate_up_80st(INTEGER16*, tm_string_record_t*) {
  pan_step(up, 400000);
}
void dk_vptranslate_down_80st(INTEGER16*, tm_string_record_t*) {
  pan_step(down, 400000);
}
void dk_vptranslate_left_80st(INTEGER16*, tm_string_record_t*) {
  pan_step(left, 400000);
}
void dk_vptranslate_right_80st(INTEGER16*, tm_string_record_t*) {
  pan_step(right, 400000);
}
