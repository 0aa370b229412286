// The arrow keys' $ commands: in the edit and context viewports the cursor
// steps on the snap grid (the pans are tm_xl_pans.cpp); in the command line
// earlier lines are recalled and the pointer moves along the text; in the
// message list the list scrolls. $DM1 pops up the level-1 menu.
#include "tm_interp.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_sheet.h"

namespace {

using tm_xo::vp;

constexpr char vp_edit = 1;
constexpr char vp_command = 2;
constexpr char vp_list = 3;
constexpr char vp_context = 4;
constexpr INTEGER16 max_column = 140;

bool design_viewport(char v) {
  return v == vp_edit || v == vp_context;
}

// The cursor moved by (dx, dy) from its point on the snap grid, taken only
// when it stays more than 5 pixels inside the clip window; the pointer is
// warped onto the cursor either way.
void cursor_step(INTEGER32 dx, INTEGER32 dy) {
  const char v = tm_vext.viewport_id;
  tm_pointreal_t p;
  tm_round_snap(tm_vext.obj_pos, &p);
  p.x += dx;
  p.y += dy;
  STATUS_T conv{};
  tm_point16_t q{0, 0};
  tm_viewport_pt_real_to_pixel(v, p, &q, &conv);
  if (conv.all == tm_operation_ok && tm_xo::inside_by(v, q, 5)) {
    tm_vext.obj_pos = p;
    tm_vext.pixel_pos = q;
  }
  STATUS_T st{};
  tm_cursor_set_position(tm_vext.pixel_pos, &st);
  tm_check(&st);
}

// The pointer one character along the text of the command line or the list.
void pointer_along_text(int sign) {
  const tm_bounds16_t& w = vp(tm_vext.viewport_id).clip_wind;
  const int x = tm_vext.pixel_pos.x + sign * tm_vext.cmd_step;
  if (x > w.xmin + 5 && x < w.xmax - 5) tm_vext.pixel_pos.x = static_cast<INTEGER16>(x);
  tm_cursor_set_position(tm_vext.pixel_pos, status);
}

// Line n + line_position of the message ring into the command line.
void recall_line() {
  const INTEGER32 k = tm_vext.nlinlist_end + line_position;
  tm_iext.str_cmd = tm_vext.line_list[k];
  tm_display_cmd(&tm_iext.str_cmd);
}

void recall_previous() {
  if (tm_vext.nlinlist_end + line_position < 2) return;
  --line_position;
  recall_line();
}

void recall_next() {
  if (line_position < 0) ++line_position;
  if (tm_vext.nlinlist_end + line_position >= 1) recall_line();
}

// The first shown column of the command line or the list moved by `delta`
// within 1..140, and the text redrawn.
void shift_columns(INTEGER16 delta) {
  const char v = tm_vext.viewport_id;
  INTEGER16& column = v == vp_command ? tm_vext.istart_cmd : tm_vext.istart_list;
  const INTEGER16 next = static_cast<INTEGER16>(column + delta);
  if (next < 1 || next > max_column) return;
  column = next;
  if (v == vp_command)
    tm_display_cmd(&tm_iext.str_cmd);
  else
    tm_regen_display_list();
}

// One arrow key: what it does in each kind of viewport.
struct Step {
  INTEGER32 dx, dy;  // cursor step in the edit and context viewports
  void (*command)();
  void (*list)();
};

void run(const Step& s) {
  const char v = tm_vext.viewport_id;
  if (design_viewport(v)) {
    cursor_step(s.dx, s.dy);
  } else if (v == vp_command) {
    if (s.command != nullptr) s.command();
  } else if (v == vp_list) {
    if (s.list != nullptr) s.list();
  }
}

void list_up() {
  tm_upd_display_list(true);
}
void list_down() {
  tm_upd_display_list(false);
}
void along_left() {
  pointer_along_text(-1);
}
void along_right() {
  pointer_along_text(1);
}
void columns_plus() {
  shift_columns(1);
}
void columns_minus() {
  shift_columns(-1);
}

}  // namespace

void kv_cursor_up_1st() {
  run({0, -5000, recall_previous, list_up});
}
void kv_cursor_down_1st() {
  run({0, 5000, recall_next, list_down});
}
void kv_cursor_left_1st() {
  run({-5000, 0, along_left, along_left});
}
void kv_cursor_right_1st() {
  run({5000, 0, along_right, along_right});
}
void kv_cursor_up_4st() {
  run({0, -20000, nullptr, list_up});
}
void kv_cursor_down_4st() {
  run({0, 20000, nullptr, list_down});
}
void kv_cursor_left_4st() {
  run({-20000, 0, columns_plus, columns_plus});
}
void kv_cursor_right_4st() {
  run({20000, 0, columns_minus, columns_minus});
}

void kv_display_menu_1() {
  const tm_point16_t at{static_cast<INTEGER16>(tm_vext.bitmap_size.xmax * 50 / 1024),
                        static_cast<INTEGER16>(tm_vext.bitmap_size.ymax * 50 / 768)};
  tm_draw_menu1(tm_vext.viewport_edit, at, status);
}
