// The viewports of the Xlib logic simulator drawn again: the result
// viewport with its LIST or TRACE page (a page of fixed character geometry
// taken from the window's character cell), the context viewport with the
// viewed sheet, the base-point marker and the link lines of SHOw LINk.
#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "dk_engine.h"
#include "lusp_context.h"
#include "tm_interp.h"
#include "tm_xl_sheet.h"
#include "front_end.h"

using namespace dkc;

namespace {

STATUS_T st_ignored = {};

INTEGER16 clamp16(int64_t v) {
  return static_cast<INTEGER16>(v < -32000 ? -32000 : v > 32000 ? 32000 : v);
}

char result_vp() {
  return tm_vext.viewport_edit;
}

// The result viewport's width and its pixel rectangle.
const tm_bounds16_t& result_bounds() {
  return tm_vext.viewport[result_vp() - 1].pixel_bounds;
}

// False while the LIST page is walked for its layout and debug lines alone
// (the result viewport owed while lines run one after another).
bool painting = true;

// A text at a pixel offset from the result viewport's top-left corner.
void text_at(int64_t x, int64_t y, const std::string& t) {
  if (!painting) return;
  tm_string_record_t s = {};
  const size_t n = t.size() < tm_string_max_len ? t.size() : tm_string_max_len;
  t.copy(s.char_, n);
  s.len = static_cast<INTEGER32>(n);
  STATUS_T st = {};
  tm_viewport_display_text(result_vp(), &s, tm_point16_t{clamp16(x), clamp16(y)}, false, 7, &st);
}

// The TRACE rows and waveforms drawn into the result viewport.
class viewport_painter : public dk_trace_painter {
 public:
  void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, INTEGER32 color,
            INTEGER16 style) const override {
    STATUS_T st = {};
    tm_viewport_draw_segment(result_vp(), tm_point16_t{clamp16(x1), clamp16(y1)},
                             tm_point16_t{clamp16(x2), clamp16(y2)}, static_cast<char>(color),
                             style, &st);
  }
  void text(int64_t x, int64_t y, const std::string& t) const override { text_at(x, y, t); }
  void grid(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int columns, int rows) const override {
    if (columns < 2 || columns > 50 || rows < 2 || rows > 50) return;
    STATUS_T st = {};
    tm_viewport_draw_grid(result_vp(), tm_point16_t{clamp16(x1), clamp16(y1)},
                          tm_point16_t{clamp16(x2), clamp16(y2)}, static_cast<INTEGER16>(columns),
                          static_cast<INTEGER16>(rows), 7, &st);
  }
};

// ---- LIST page ----

// The name of a LIST entry in N characters: a plain signal keeps its last
// N characters, a bus and a bus member their first N.
std::string list_name(const tm_string_record_t& n, bool last_part) {
  const size_t w = dk_ext.list_state_on ? 12 : 8;
  std::string s = word(n);
  if (s.size() > w) s = last_part ? s.substr(s.size() - w) : s.substr(0, w);
  s.resize(w, ' ');
  return s;
}

// The page expects the first shown column within 1 to 1024.
void check_column(const char* where, const tm_string_record_t& name) {
  const INTEGER16 c = dk_ext.list_cur_column;
  if (c >= 1 && c <= 1024) return;
  dk_debug_text("%s : INVALID column : %d", where, c);
  dk_debug_text(" : name : \"%.*s\"", name.len, name.char_);
  tm_set_status(19, &st_ignored);
}

bool column_shown(INTEGER16 c) {
  return c >= dk_ext.list_cur_column && c < dk_ext.list_cur_column + dk_ext.list_last_column;
}

int64_t list_name_x(INTEGER16 c) {
  return dk_ext.list_sig1n_x0 +
         static_cast<int64_t>(dk_ext.list_steph) * (c - dk_ext.list_cur_column);
}

int64_t list_name_y(INTEGER16 row) {
  return dk_ext.list_sig1n_y0 + static_cast<int64_t>(dk_ext.list_stepv) * (row - 1);
}

int64_t list_state_x(INTEGER16 c) {
  return dk_ext.list_sig1r_x0 +
         static_cast<int64_t>(dk_ext.list_steph) * (c - dk_ext.list_cur_column);
}

int64_t list_row_y(int k) {
  return dk_ext.list_sig1r_y0 + static_cast<int64_t>(dk_ext.list_stepv) * (k - 1);
}

// The columns and name rows of the listed signals (up to `upto`); this
// page shows a fixed number of columns, whatever the viewport's width.
void assign_columns(fu_bus_rec_t* upto) {
  if (dk_ext.list_signal == nullptr) {
    dk_debug_text(" DK_UPDATE_COLUMN_LIST  :END (no signal): \n");
    return;
  }
  dk_update_column_list(upto);
  dk_ext.list_last_column = dk_ext.list_state_on ? 59 : 63;
}

// Hands every place of the LIST layout to `visit`, with this page's fixed
// number of columns (a signal listed alone and again inside a bus has a
// place each).
void walk_places(const std::function<void(const dk_list_place&)>& visit,
                 const std::function<void(const fu_bus_rec_t*)>& empty) {
  const std::function<void(const dk_list_place&)> v = [&](const dk_list_place& p) {
    dk_ext.list_last_column = dk_ext.list_state_on ? 59 : 63;
    visit(p);
  };
  dk_list_layout(nullptr, &v, &empty);
  dk_ext.list_last_column = dk_ext.list_state_on ? 59 : 63;
}

}  // namespace

// ---------------------------------------------------------------------------
// The page geometry from the character cell.

void dk_set_page_geometry() {
  const INTEGER16 h = tm_vext.cmd_height, w = tm_vext.cmd_step;
  auto v = [](int x) { return static_cast<INTEGER16>(x); };
  dk_ext.trace_height = v(2 * h);
  dk_ext.trace_stepv = v(4 * h);
  dk_ext.trace_steph = v(2 * w);
  dk_ext.trace_left_x = v(2 * w);
  dk_ext.trace_left_y = v(5 * h);
  dk_ext.trace_sig1t_x0 = v(2 * w);
  dk_ext.trace_sig1t_y0 = v(53 * h + w);
  dk_ext.trace_right_x = v(23 * w);
  dk_ext.trace_right_y = v(5 * h);
  dk_ext.trace_sig1n_x0 = v(21 * w);
  dk_ext.trace_sig1n_y0 = v(5 * h);
  dk_ext.trace_sig1r_x0 = v(2 * w);
  dk_ext.trace_sig1r_y0 = v(5 * h);
  dk_ext.trace_sig1g_x1 = v(2 * w);
  dk_ext.trace_sig1g_y1 = v(49 * h);
  dk_ext.trace_sig1g_y2 = v(5 * h);
  dk_ext.list_height = v(2 * h);
  dk_ext.list_stepv = v(2 * h);
  dk_ext.list_steph = w;
  dk_ext.list_sig1n_x0 = v(17 * w);
  dk_ext.list_sig1n_y0 = v(44 * h);
  dk_ext.list_sig1r_x0 = v(16 * w);
  dk_ext.list_sig1r_y0 = v(2 * h);
  dk_ext.list_sig1t_x0 = w;
  dk_ext.list_sig1t_y0 = v(2 * h);
}

// ---------------------------------------------------------------------------
// LIST page.

void dk_list_write_signame() {
  if (dk_ext.list_signal == nullptr) {
    dk_debug_text(" DK_LIST_WRITE_SIGNAME   :END (no signal): \n");
    return;
  }
  std::set<int> done;
  walk_places(
      [&](const dk_list_place& p) {
        check_column(p.bus != nullptr ? " DK_LIST_BUSWRITESIGNAME" : " DK_LIST_WRITE_SIGNAME",
                     p.sig->name);
        switch (dk_list_page_name(p, column_shown(p.column), &done)) {
          case dk_list_name_kind::entry:
            text_at(list_name_x(p.column), list_name_y(p.row), list_name(p.sig->name, true));
            break;
          case dk_list_name_kind::member:
            text_at(list_name_x(p.column), list_name_y(p.row), list_name(p.sig->name, false));
            break;
          case dk_list_name_kind::combined:
            text_at(list_name_x(p.column), list_name_y(p.row), list_name(p.bus->name, false));
            break;
          case dk_list_name_kind::none:
            break;
        }
      },
      dk_list_empty_bus_names);
}

void dk_list_write_sigresult() {
  if (dk_ext.list_signal == nullptr) {
    dk_debug_text(" DK_LIST_WRITE_SIGRESULT   :END (no signal): \n");
    return;
  }
  if (dk_ext.list_cur_time < 0) {
    dk_debug_text(" DK_LIST_WRITE_SIGRESULT  : END (negative time): \n");
    return;
  }
  INTEGER32 t = dk_ext.list_cur_time;
  for (int k = 1; k <= 20; ++k) {
    dk_list_cursors_to(t);
    std::string tt = time_text(t);
    if (tt.size() > 12) tt = tt.substr(tt.size() - 12);
    text_at(static_cast<int64_t>(dk_ext.list_steph) * (14 - static_cast<int64_t>(tt.size())),
            list_row_y(k), tt);
    walk_places(
        [&](const dk_list_place& p) {
          check_column(" DK_LIST_WRITE_SIGNAME", p.sig->name);
          const std::string l = dk_list_letters(p.sig);
          if (!l.empty() && column_shown(p.column))
            text_at(list_state_x(p.column), list_row_y(k), l);
        },
        dk_list_empty_bus_row);
    if (dk_ext.list_change_on) {
      const INTEGER32 next = dk_list_get_nextime(t);
      if (next <= t) break;
      t = next;
    } else {
      if (static_cast<int64_t>(t) + dk_ext.list_period > INT32_MAX) break;
      t += dk_ext.list_period;
    }
    if (t > dk_ext.cur_time) break;
  }
}

// ---------------------------------------------------------------------------
// TRACE page: the shared TRACE drawer with this viewport's geometry (12
// rows, the names 21 cells from the right edge).

namespace {

dk_trace_layout trace_layout() {
  const tm_bounds16_t& b = result_bounds();
  const int64_t V = static_cast<int64_t>(b.xmax) - b.xmin;
  const INTEGER16 w = tm_vext.cmd_step;
  dk_trace_layout l{};
  l.x_first = dk_ext.trace_sig1r_x0;
  l.width = V - dk_ext.trace_right_x - dk_ext.trace_left_x;
  if (l.width < 20) l.width = 20;
  l.half = dk_ext.trace_stepv / 3;
  l.up = -1;
  l.rows = 12;
  l.row_y0 = dk_ext.trace_sig1r_y0;
  l.row_pitch = dk_ext.trace_stepv;
  l.name_x = V - dk_ext.trace_sig1n_x0;
  l.name_y0 = dk_ext.trace_sig1n_y0;
  l.name_pitch = dk_ext.trace_stepv;
  l.label_y = dk_ext.trace_sig1t_y0;
  l.unsimulated_ends = true;
  l.bus_lines = true;
  (void)w;
  return l;
}

// The result viewport, whole.
void draw_result_viewport() {
  STATUS_T st = {};
  tm_viewport_select(result_vp(), &st);
  tm_clear_viewport(result_vp(), &st);
  if (dk_ext.list_or_trace) {
    assign_columns(nullptr);
    dk_list_write_signame();
    dk_list_write_sigresult();
  } else {
    dk_trace_write_page();
  }
  // The highlight of the viewport under the pointer stays.
  if (dk_ext.prev_viewport_id == result_vp()) tm_draw_new_viewport_border(result_vp(), 3, 6, &st);
  XFlush(tm_vext.dpy);
}

// The owed drawing of the result viewport: its debug lines were written
// when it was asked for.
void owed_result_viewport(long) {
  const dk_debug_quiet quiet;
  draw_result_viewport();
}

}  // namespace

void dk_trace_write_page() {
  dk_trace_draw(viewport_painter{}, trace_layout());
}

// ---------------------------------------------------------------------------
// The result and context viewports.

void dk_update_viewport_edit() {
  if (!tm_vext.display_on || tm_vext.dpy == nullptr) return;
  STATUS_T st = {};
  tm_viewport_select(result_vp(), &st);
  if (tm_interp_owe_redraw(owed_result_viewport, 0)) {
    // What the drawing leaves besides the pixels: the layout of the page's
    // signals and the page's debug lines, in their order.
    if (dk_ext.list_or_trace) {
      painting = false;
      assign_columns(nullptr);
      dk_list_write_signame();
      dk_list_write_sigresult();
      painting = true;
    } else {
      dk_trace_draw(dk_trace_unpainted{}, trace_layout());
    }
    return;
  }
  draw_result_viewport();
}

void dk_expose_viewport_edit() {
  if (!tm_vext.display_on || tm_vext.dpy == nullptr) return;
  dk_set_page_geometry();
  dk_update_viewport_edit();
}

namespace {

INTEGER16 grid_of(tm_file_index_t f) {
  INTEGER16 grid_id = 0;
  STATUS_T st = {};
  tm_object_inq_grid_id(f, &grid_id, &st);
  return grid_id;
}

bool grid_valid(tm_file_index_t f, INTEGER16 grid_id) {
  STATUS_T st = {};
  return grid_id >= 1 && grid_id <= tm_header_id_max(f, &st);
}

// The sheet drawn whole into the context viewport with the viewport's
// present scale and window: the grid object, frames, instances, nets, base
// point.
void draw_sheet(char vp, tm_file_index_t f, INTEGER16 grid_id) {
  kv_display_sheet_viewport(vp, f, grid_id, true);
  if (tm_vext.dpy != nullptr) XFlush(tm_vext.dpy);
}

// The context viewport without a sheet, owed while lines run one after
// another.
void owed_empty_context(long) {
  STATUS_T st = {};
  tm_viewport_select(tm_vext.viewport_context, &st);
  tm_clear_viewport(tm_vext.viewport_context, &st);
}

void context_redraw(bool expose) {
  if (!tm_vext.display_on || tm_vext.dpy == nullptr) return;
  const char vp = tm_vext.viewport_context;
  STATUS_T st = {};
  const tm_file_index_t shown = tm_vext.viewport[vp - 1].file_index;
  tm_viewport_select(vp, &st);
  // Without the sheet the viewport is left empty (with it, the sheet's
  // drawing clears it).
  if (shown <= 0 || shown != tm_vext.file_id_context) {
    if (!tm_interp_owe_redraw(owed_empty_context, 0)) tm_clear_viewport(vp, &st);
    return;
  }
  const INTEGER16 grid_id = grid_of(shown);
  if (!grid_valid(shown, grid_id)) {
    tm_debug(expose ? " DK_EXPOSE_VIEWPORT_CONTEXT:er06: grid_id invalid  \n"
                    : " DK_UPDATE_VIEWPORT_CONTEXT:er05: grid_id invalid  \n");
    tm_say_design_unusable(shown, "its header names no grid");
    tm_set_status(19, &st_ignored);
  }
  // An expose shows the whole page again (a zoom is lost).
  if (expose) tm_viewport_fit(vp, tm_object_at(shown, grid_id, &st)->bounds);
  draw_sheet(vp, shown, grid_id);
}

// The rectangle fitted into the context viewport (the larger ratio plus a
// twentieth, at least 1, centred), then the sheet drawn.
void fit_and_draw(tm_file_index_t f, INTEGER16 grid_id, const tm_boundsreal_t& box) {
  const char vp = tm_vext.viewport_context;
  STATUS_T st = {};
  tm_viewport_select(vp, &st);
  tm_viewport_fit(vp, box);
  tm_set_grid_visibility(f, vp, &st);
  tm_iext.pick_ap_new = true;
  draw_sheet(vp, f, grid_id);
}

INTEGER16 checked_grid(uint8_t slot, const char* er_file, const char* er_grid) {
  if (slot < 1 || slot != tm_vext.file_id_context) {
    tm_debug(er_file, slot, tm_vext.file_id_context);
    tm_set_status(19, &st_ignored);
  }
  const INTEGER16 grid_id = grid_of(slot);
  if (!grid_valid(slot, grid_id)) {
    tm_debug(er_grid, grid_id);
    tm_set_status(19, &st_ignored);
  }
  return grid_id;
}

}  // namespace

void dk_update_viewport_context() {
  context_redraw(false);
}

void dk_expose_viewport_context() {
  context_redraw(true);
}

// The handlers of the context sheet shared with the Motif program draw
// through these.
void dk_update_darea_context() {
  dk_update_viewport_context();
}

void dk_display_picture_all(uint8_t slot) {
  if (!tm_vext.display_on || tm_vext.dpy == nullptr) return;
  const INTEGER16 grid_id =
      checked_grid(slot, " DK_DISPLAY_PICTURE_ALL :er07: file index (invalid) : %d   %d\n",
                   " DK_DISPLAY_PICTURE_ALL ;er08: grid_id (invalid) : %12d\n");
  STATUS_T st = {};
  fit_and_draw(slot, grid_id, tm_object_at(slot, grid_id, &st)->bounds);
}

void dk_display_picture_area(uint8_t slot, INTEGER32 x1, INTEGER32 y1, INTEGER32 x2, INTEGER32 y2) {
  if (!tm_vext.display_on || tm_vext.dpy == nullptr) return;
  const INTEGER16 grid_id =
      checked_grid(slot, " DK_DISPLAY_PICTURE_AREA :er09: file index (invalid) : %d   %d\n",
                   " DK_DISPLAY_PICTURE_AREA :er10: grid_id (invalid) : %12d\n");
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  fit_and_draw(slot, grid_id, tm_boundsreal_t{x1, y1, x2, y2});
}

void dk_update_basept_edit_cmd() {
  if (!tm_vext.display_on || tm_vext.dpy == nullptr) return;
  // Marks on top of the viewports: each waits for an owed redraw of its
  // viewport.
  tm_interp_draw_on_top([r = result_vp(), c = tm_vext.viewport_context, p = tm_vext.base_point] {
    STATUS_T st = {};
    tm_viewport_select(r, &st);
    tm_display_half_cross(r, p, &st);
    tm_viewport_select(c, &st);
    tm_display_half_cross(c, p, &st);
  });
}

void dk_draw_context_link(tm_file_index_t f, INTEGER16 anchor, INTEGER16 prop, INTEGER16 inst) {
  STATUS_T st{};
  tm_viewport_select(tm_vext.viewport_context, &st);
  tm_display_link(tm_vext.viewport_context, f, anchor, prop, inst, &st);
}
