// The message list and the command line of the Xlib flavour: the ring of
// message lines with its scrolling, the command line after " cmd >", the
// editing actions that take the pointer as the text cursor (copy from the
// list, backspace, delete) and the rubber-band rectangle.
#include <algorithm>
#include <cstring>

#include "tm_xlib_internal.h"
#include "tm_interp.h"
#include "tm_strings.h"

using tm_xl::vp;

namespace {

// The viewport can be drawn into (a program may list lines before it has
// named its list and command viewports).
bool drawable(int vpid) {
  return tm_xl::have_window() && vpid >= 1 && vpid <= tm_vext.viewport_id_max &&
         !vp(vpid).vp_blocked;
}

void draw_row(int row, int slot) {
  const int id = tm_vext.viewport_list;
  if (!drawable(id)) return;
  STATUS_T st{};
  const tm_point16_t at = {tm_vext.listb_x0,
                           static_cast<INTEGER16>(tm_vext.listb_y0 + row * tm_vext.list_step)};
  tm_viewport_display_text(static_cast<char>(id), &tm_vext.line_list[slot], at, true,
                           static_cast<char>(tm_vext.list_color), &st);
  tm_check(&st);
}

void draw_rows(int first, int last) {
  for (int slot = first, row = 0; slot <= last; ++slot, ++row) draw_row(row, slot);
}

INTEGER32 capacity() {
  return std::clamp<INTEGER32>(tm_vext.nb_list_line_max, 0, tm_max_list_lines);
}

// The line into the message list: its ring and its viewport.
void show_in_list(tm_string_record_t* line) {
  if (!tm_vext.transcript_state) return;
  const INTEGER32 cap = capacity();
  if (cap < 2) return;
  const INTEGER32 adv = line->len > 60 ? 2 : 1;
  INTEGER32 end = tm_vext.nlinlist_end + adv;
  if (end > cap) {
    for (INTEGER32 k = 1; k + adv <= cap; ++k) tm_vext.line_list[k] = tm_vext.line_list[k + adv];
    end = cap;
  }
  tm_vext.nlinlist_end = static_cast<INTEGER16>(end);
  tm_copy_line(line, &tm_vext.line_list[end]);
  const INTEGER32 rows = tm_vext.nb_line_in_listviewp;
  tm_vext.nlinlist_disp = static_cast<INTEGER16>(end > rows ? end - rows + 1 : 1);
  draw_rows(tm_vext.nlinlist_disp, end);
}

}  // namespace

void tm_display_list(tm_string_record_t* line) {
  if (line->len <= 0) return;
  tm_journal_line(line->char_, line->len, true);
  show_in_list(line);
}

void tm_display_text(const char* text, INTEGER32 len) {
  if (len <= 0) return;
  // The journal keeps the line whole; the list holds what a record takes.
  tm_journal_line(text, len, true);
  tm_string_record_t line;
  line.len = len < tm_string_max_len ? len : tm_string_max_len;
  memcpy(line.char_, text, static_cast<size_t>(line.len));
  line.char_[line.len] = '\0';
  show_in_list(&line);
}

void tm_upd_display_list(bool up_shift) {
  if (!tm_vext.transcript_state) return;
  const INTEGER32 rows = tm_vext.nb_line_in_listviewp;
  if (tm_vext.nlinlist_end <= rows) return;
  if (up_shift) {
    if (tm_vext.nlinlist_disp <= 1) return;
    --tm_vext.nlinlist_disp;
  } else {
    if (tm_vext.nlinlist_disp > tm_vext.nlinlist_end - rows) return;
    ++tm_vext.nlinlist_disp;
  }
  tm_regen_display_list();
}

void tm_regen_display_list() {
  if (!tm_vext.transcript_state) return;
  const INTEGER32 first = std::max<INTEGER32>(tm_vext.nlinlist_disp, 1);
  const INTEGER32 last =
      std::min<INTEGER32>(first + tm_vext.nb_line_in_listviewp - 1, tm_vext.nlinlist_end);
  draw_rows(first, last);
}

void tm_display_cmd(tm_string_record_t* line) {
  tm_string_record_t text;
  tm_copy_const(" cmd >", &text);
  const INTEGER32 room = tm_string_max_len - text.len;
  const INTEGER32 n = std::min<INTEGER32>(std::max(line->len, 0), room);
  memcpy(text.char_ + text.len, line->char_, static_cast<size_t>(n));
  text.len += n;
  text.char_[text.len] = '\0';
  const int id = tm_vext.viewport_cmd;
  if (!drawable(id)) return;
  STATUS_T st{};
  tm_viewport_display_text(static_cast<char>(id), &text, {tm_vext.cmd_x0, tm_vext.cmd_y0}, true,
                           static_cast<char>(tm_vext.cmd_color), &st);
  tm_check(&st);
}

void tm_xl::keep_cmd_column_shown(INTEGER32 column) {
  const int id = tm_vext.viewport_cmd;
  if (id < 1 || id > tm_vext.viewport_id_max || tm_vext.cmd_step <= 0) return;
  const tm_viewport_rec_t& v = vp(id);
  // Cells of the line that fit, the prompt's six included, keeping the last
  // one free so that the pointer never stands on the border.
  const INTEGER32 cells =
      (v.pixel_bounds.xmax - v.pixel_bounds.xmin - tm_vext.cmd_x0) / tm_vext.cmd_step - 1;
  INTEGER32 start = tm_vext.istart_cmd;
  // A line made shorter scrolls back as far as its end allows: no character
  // stays hidden on the left while the viewport has room on the right.
  start = std::min<INTEGER32>(start, std::max<INTEGER32>(1, tm_iext.str_cmd.len + 7 - cells));
  if (column < start) start = column;
  if (column + 6 - start > cells) start = column + 6 - cells;
  start = std::clamp<INTEGER32>(start, 1, 140);
  if (start == tm_vext.istart_cmd) return;
  tm_vext.istart_cmd = static_cast<INTEGER16>(start);
  tm_display_cmd(&tm_iext.str_cmd);
}

void tm_display_cmd_part(tm_string_record_t* piece) {
  STATUS_T* st = status;
  tm_xl::need_init(st);
  const int id = tm_vext.viewport_cmd;
  tm_xl::need_vpid(id, st);
  tm_xl::need_unblocked(id, st);
  if (tm_iext.str_cmd.len + piece->len > 54) return;
  INTEGER32 c = tm_iext.str_cmd.len + 7 - tm_vext.istart_cmd;
  if (c < 1) c = 1;
  const tm_viewport_rec_t& v = vp(id);
  tm_viewport_select(static_cast<char>(id), st);
  tm_hortext(static_cast<char>(id), piece, 1,
             static_cast<INTEGER16>(v.pixel_bounds.xmin + tm_vext.cmd_x0 + c * tm_vext.cmd_step),
             static_cast<INTEGER16>(v.pixel_bounds.ymin + tm_vext.cmd_y0), false,
             static_cast<char>(tm_vext.cmd_color), st);
}

void tm_again_action(char vpid, tm_point16_t pix_pos) {
  if (vpid == 0 || vpid != tm_vext.viewport_list) return;
  if (tm_vext.list_step <= 0 || tm_vext.cmd_step <= 0) return;
  STATUS_T st{};
  tm_point16_t pmin;
  tm_viewport_inq_pixel_min(vpid, &pmin, &st);
  INTEGER32 row = (pix_pos.y - pmin.y - tm_vext.listb_y0) / tm_vext.list_step + 1;
  row = std::clamp<INTEGER32>(row, 1, std::max<INTEGER32>(tm_vext.nb_line_in_listviewp, 1));
  const INTEGER32 slot = tm_vext.nlinlist_disp + row - 1;
  if (slot < 1 || slot > tm_vext.nlinlist_end) return;
  INTEGER32 column =
      (pix_pos.x - pmin.x - tm_vext.listb_x0 + 6) / tm_vext.cmd_step + tm_vext.istart_list;
  if (column < 1) column = 1;
  if (column - tm_vext.istart_list > 59) column = 59;
  const tm_string_record_t& line = tm_vext.line_list[slot];
  if (column > line.len) return;
  tm_string_record_t& cmd = tm_iext.str_cmd;
  for (INTEGER32 k = column; k <= line.len && cmd.len < tm_string_max_len; ++k)
    cmd.char_[cmd.len++] = line.char_[k - 1];
  cmd.char_[cmd.len] = '\0';
  tm_display_cmd(&cmd);
  const tm_point16_t to = {
      static_cast<INTEGER16>(pmin.x + tm_vext.listb_x0 +
                             (column - tm_vext.istart_list) * tm_vext.cmd_step),
      pix_pos.y};
  tm_cursor_set_position(to, &st);
}

namespace {

// Removes the character at byte p (1-based) of the command line, all of
// its bytes (a UTF-8 character is never left cut into another byte), redraws
// the line and puts the pointer on the left edge of where it began.
void remove_at(INTEGER32 p, tm_point16_t pmin, tm_point16_t pix_pos) {
  tm_string_record_t& cmd = tm_iext.str_cmd;
  p = std::min<INTEGER32>(std::max<INTEGER32>(p, 1), cmd.len);
  const auto continuation = [&](INTEGER32 at) {
    return (static_cast<unsigned char>(cmd.char_[at - 1]) & 0xC0) == 0x80;
  };
  INTEGER32 last = p;
  while (p > 1 && continuation(p)) --p;
  while (last < cmd.len && continuation(last + 1)) ++last;
  const INTEGER32 n = last - p + 1;
  if (cmd.len <= n) {
    cmd.len = 0;
  } else {
    memmove(cmd.char_ + p - 1, cmd.char_ + last, static_cast<size_t>(cmd.len - last));
    cmd.len -= n;
  }
  cmd.char_[cmd.len] = '\0';
  tm_display_cmd(&cmd);
  if (p >= 1) {
    tm_xl::keep_cmd_column_shown(p);
    STATUS_T st{};
    const tm_point16_t to = {
        static_cast<INTEGER16>(pmin.x + tm_vext.cmd_x0 +
                               (p - tm_vext.istart_cmd + 6) * tm_vext.cmd_step),
        pix_pos.y};
    tm_cursor_set_position(to, &st);
  }
}

}  // namespace

void tm_backsp_action(char vpid, tm_point16_t pix_pos) {
  if (vpid == 0 || vpid != tm_vext.viewport_cmd || tm_vext.cmd_step <= 0) return;
  STATUS_T st{};
  tm_point16_t pmin;
  tm_viewport_inq_pixel_min(vpid, &pmin, &st);
  const INTEGER32 p =
      (pix_pos.x - pmin.x - tm_vext.cmd_x0 - 5) / tm_vext.cmd_step + tm_vext.istart_cmd - 6;
  remove_at(p, pmin, pix_pos);
}

void tm_chardel_action(char vpid, tm_point16_t pix_pos) {
  if (vpid == 0 || vpid != tm_vext.viewport_cmd || tm_vext.cmd_step <= 0) return;
  STATUS_T st{};
  tm_point16_t pmin;
  tm_viewport_inq_pixel_min(vpid, &pmin, &st);
  const INTEGER32 p =
      tm_vext.istart_cmd + (pix_pos.x - pmin.x - tm_vext.cmd_x0 - 5) / tm_vext.cmd_step - 5;
  remove_at(p, pmin, pix_pos);
}

void tm_rectangle_action() {
  const int id = tm_vext.viewport_id;
  if (id == 0 || id != tm_vext.viewport_id_start) return;
  if (id != tm_vext.viewport_edit && id != tm_vext.viewport_context && id != tm_vext.viewport_activ)
    return;
  const tm_bounds16_t& w = vp(id).clip_wind;
  const tm_point16_t p = tm_vext.pixel_pos;
  if (!(p.x > w.xmin + 1 && p.x < w.xmax - 1 && p.y > w.ymin + 1 && p.y < w.ymax - 1)) return;
  const tm_point16_t a = tm_vext.pixel_ptr1, b = tm_vext.pixel_ptr2;
  if (std::abs(p.x - b.x) <= 2 && std::abs(p.y - b.y) <= 2) return;
  if (std::abs(p.x - a.x) <= 1 && std::abs(p.y - a.y) <= 1) return;
  STATUS_T st{};
  tm_viewport_select(static_cast<char>(id), &st);
  tm_set_line_dashed(0, 7, &st);
  tm_pixel_op_xor(&st);
  if (tm_vext.display_rectangle_todo) tm_display_rectangle_dot(a, b, 7, 3, &st);
  tm_vext.pixel_ptr2 = p;
  tm_display_rectangle_dot(a, p, 7, 3, &st);
  tm_vext.display_rectangle_todo = true;
  tm_pixel_op_replace(&st);
}
