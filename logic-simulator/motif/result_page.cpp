// The Result page of the logic simulator on the screen: the LIST and TRACE
// layouts from the page size, the LIST page's names and rows, the TRACE
// page through the screen painter, and the copy to the window.
#include <functional>
#include <set>
#include <string>

#include <Xm/Xm.h>

#include "dk_engine.h"
#include "tm_interp.h"
#include "lusp_cmd.h"
#include "tm_draw_common.h"
#include "tm_motif.h"

using namespace dkc;

namespace {

INTEGER16 clamp16(int64_t v) {
  return static_cast<INTEGER16>(v < -32000 ? -32000 : v > 32000 ? 32000 : v);
}

// False while the LIST page is walked for its layout and debug lines alone
// (the Result page owed while lines run one after another).
bool painting = true;

void text_at(int64_t x, int64_t y, const std::string& t) {
  if (!painting) return;
  tm_string_record_t s = {};
  const size_t n = t.size() < tm_string_max_len ? t.size() : tm_string_max_len;
  t.copy(s.char_, n);
  s.len = static_cast<INTEGER32>(n);
  STATUS_T st = {};
  tm_hortext(&s, tm_point16_t{clamp16(x), clamp16(y)}, false, 7, &st);
}

class screen_painter : public dk_trace_painter {
 public:
  void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, INTEGER32 color,
            INTEGER16 style) const override {
    STATUS_T st = {};
    tm_curdarea_draw_segment(tm_point16_t{clamp16(x1), clamp16(y1)},
                             tm_point16_t{clamp16(x2), clamp16(y2)}, color, style, &st);
  }
  void text(int64_t x, int64_t y, const std::string& t) const override { text_at(x, y, t); }
  void grid(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int columns, int rows) const override {
    // The toolkit's grid takes 2 to 50 rows and columns.
    if (columns < 2 || columns > 50 || rows < 2 || rows > 50) return;
    STATUS_T st = {};
    tm_curdarea_draw_grid(tm_point16_t{clamp16(x1), clamp16(y1)},
                          tm_point16_t{clamp16(x2), clamp16(y2)}, static_cast<INTEGER16>(columns),
                          static_cast<INTEGER16>(rows), 7, &st);
  }
};

INTEGER32 page_height() {
  return static_cast<INTEGER32>(tm_vext.bitmap_size.ymax - tm_vext.bitmap_size.ymin);
}

INTEGER32 page_width() {
  return static_cast<INTEGER32>(tm_vext.curdarea_pixel_bounds.xmax -
                                tm_vext.curdarea_pixel_bounds.xmin);
}

std::string fitted_name(const tm_string_record_t& n, bool last_part) {
  const size_t w = dk_ext.list_state_on ? 12 : 8;
  std::string s = word(n);
  if (s.size() > w) s = last_part ? s.substr(s.size() - w) : s.substr(0, w);
  s.resize(w, ' ');
  return s;
}

bool column_shown(INTEGER16 c) {
  return c >= dk_ext.list_cur_column && c < dk_ext.list_cur_column + dk_ext.list_last_column;
}

int64_t name_x(INTEGER16 c) {
  return dk_ext.list_sig1n_x0 +
         static_cast<int64_t>(dk_ext.list_steph) * (c - dk_ext.list_cur_column);
}

int64_t name_y(INTEGER16 row) {
  return dk_ext.list_sig1n_y0 + static_cast<int64_t>(dk_ext.list_stepv) * (row - 1);
}

// Draws the LIST page: every place of the layout (a signal listed alone and
// again inside a bus shows at both) under its name, then the rows.
void draw_list() {
  // An empty list, or a first row before time 0, draws nothing and says so
  // in the debug log, as the routines of the other flavour's page do.
  if (dk_ext.list_signal == nullptr) {
    tm_debug(" DK_UPDATE_COLUMN_LIST  :END (no signal): \n");
    tm_debug(" DK_LIST_WRITE_SIGNAME   :END (no signal): \n");
    tm_debug(" DK_LIST_WRITE_SIGRESULT   :END (no signal): \n");
    return;
  }
  // Entries show the end of their path, bus members their first
  // characters; a combined bus is named at its first shown plain member.
  std::set<int> done;
  const std::function<void(const dk_list_place&)> name = [&](const dk_list_place& p) {
    switch (dk_list_page_name(p, column_shown(p.column), &done)) {
      case dk_list_name_kind::entry:
        text_at(name_x(p.column), name_y(p.row), fitted_name(p.sig->name, true));
        break;
      case dk_list_name_kind::member:
        text_at(name_x(p.column), name_y(p.row), fitted_name(p.sig->name, false));
        break;
      case dk_list_name_kind::combined:
        text_at(name_x(p.column), name_y(p.row), fitted_name(p.bus->name, true));
        break;
      case dk_list_name_kind::none:
        break;
    }
  };
  dk_list_layout(nullptr, &name, &dk_list_empty_bus_names);
  if (dk_ext.list_cur_time < 0) {
    tm_debug(" DK_LIST_WRITE_SIGRESULT  : END (negative time): \n");
    return;
  }
  INTEGER32 t = dk_ext.list_cur_time;
  const INTEGER32 rows = page_height() / 22 - 12;
  for (INTEGER32 row = 1; row <= rows && t <= dk_ext.cur_time; ++row) {
    dk_list_cursors_to(t);
    const int64_t y = dk_ext.list_sig1t_y0 + static_cast<int64_t>(dk_ext.list_stepv) * (row - 1);
    std::string tt = time_text(t);
    if (tt.size() > 12) tt = tt.substr(tt.size() - 12);
    text_at(dk_ext.list_sig1t_x0 +
                static_cast<int64_t>(dk_ext.list_steph) * (13 - static_cast<int64_t>(tt.size())),
            y, tt);
    const std::function<void(const dk_list_place&)> letters = [&](const dk_list_place& p) {
      const std::string l = dk_list_letters(p.sig);
      if (!l.empty() && column_shown(p.column))
        text_at(dk_ext.list_sig1r_x0 +
                    static_cast<int64_t>(dk_ext.list_steph) * (p.column - dk_ext.list_cur_column),
                y, l);
    };
    dk_list_layout(nullptr, &letters, &dk_list_empty_bus_row);
    if (dk_ext.list_change_on) {
      const INTEGER32 next = dk_list_get_nextime(t);
      if (next <= t) break;
      t = next;
    } else {
      if (dk_ext.list_period > 0 && t > INT32_MAX - dk_ext.list_period) break;
      t += dk_ext.list_period;
    }
  }
}

dk_trace_layout trace_layout() {
  const INTEGER32 h = page_height();
  const INTEGER32 n = h / 42 - 5;
  dk_trace_layout l{};
  l.x_first = 24;
  l.width = page_width() - 276 - 24;
  l.half = dk_ext.trace_stepv / 3;
  l.up = -1;
  l.rows = static_cast<INTEGER16>(n < 0 ? 0 : n);
  l.row_y0 = dk_ext.trace_sig1r_y0;
  l.row_pitch = dk_ext.trace_stepv;
  l.name_x = page_width() - 252;
  l.name_y0 = dk_ext.trace_sig1n_y0;
  l.name_pitch = dk_ext.trace_stepv;
  l.label_y = dk_ext.trace_time_y0;
  return l;
}

void draw_trace() {
  dk_trace_draw(screen_painter{}, trace_layout());
}

// The Result page in its pixmap, whole, and copied to its window.
void draw_result_page() {
  STATUS_T st = {};
  tm_clear_darea(&st);
  if (dk_ext.list_or_trace)
    draw_list();
  else
    draw_trace();
  if (XtIsRealized(tm_vext.drawarea[0])) {
    Dimension w = 0, hh = 0;
    XtVaGetValues(tm_vext.drawarea[0], XmNwidth, &w, XmNheight, &hh, nullptr);
    tm_darea_copy_page(tm_vext.drawarea[0], tm_vext.drareapixmap[0], w, hh, false);
  }
  XSync(tm_vext.dpy, False);
}

// The owed drawing of the Result page: its debug lines were written when it
// was asked for.
void owed_result_page(long) {
  const dk_debug_quiet quiet;
  draw_result_page();
}

}  // namespace

// The LIST and TRACE geometry from the present page pixmap.
void dk_set_result_layout() {
  const INTEGER32 h = page_height();
  dk_ext.list_height = 20;
  dk_ext.list_stepv = 20;
  dk_ext.list_steph = 12;
  dk_ext.list_sig1t_x0 = 12;
  dk_ext.list_sig1t_y0 = 20;
  dk_ext.list_sig1r_x0 = 192;
  dk_ext.list_sig1n_x0 = 204;
  dk_ext.list_sig1n_y0 = static_cast<INTEGER16>((h / 22) * 20 - 200);
  dk_ext.trace_height = 20;
  dk_ext.trace_stepv = 40;
  dk_ext.trace_steph = 24;
  dk_ext.trace_sig1r_x0 = 24;
  dk_ext.trace_sig1r_y0 = 50;
  dk_ext.trace_sig1n_x0 = 252;
  dk_ext.trace_sig1n_y0 = 50;
  dk_ext.trace_time_x0 = 24;
  dk_ext.trace_time_y0 = static_cast<INTEGER16>((h / 42) * 40 - 138);
  dk_ext.trace_grid_x0 = 24;
  dk_ext.trace_grid_y0 = static_cast<INTEGER16>((h / 42) * 40 - 190);
}

void dk_update_darea_edit() {
  if (!tm_vext.display_on || tm_vext.dpy == nullptr || !tm_vext.init_done) return;
  // The Result page is drawn in its own pixmap whichever page is in view.
  const INTEGER32 page = tm_vext.numpage;
  Widget area = tm_vext.curdrawarea;
  Pixmap* pixmap = tm_vext.curdrareapixmap;
  tm_vext.numpage = 0;
  tm_vext.curdrawarea = tm_vext.drawarea[0];
  tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  if (tm_interp_owe_redraw(owed_result_page, 0)) {
    // What the drawing leaves besides the pixels: the layout of the page's
    // signals and the page's debug lines, in their order.
    if (dk_ext.list_or_trace) {
      painting = false;
      draw_list();
      painting = true;
    } else {
      dk_trace_draw(dk_trace_unpainted{}, trace_layout());
    }
  } else {
    draw_result_page();
  }
  tm_vext.numpage = page;
  tm_vext.curdrawarea = area;
  tm_vext.curdrareapixmap = pixmap;
}

// ---------------------------------------------------------------------------
// The drawing switches and the step words.

// The time step of the 1-step words on the Result page.
INTEGER32 dk_page_step() {
  INTEGER32 d = dk_ext.end_time / 100;
  if (d > 1000000) return 1000000;
  if (d > 100000) return 100000;
  if (d > 10000) return 10000;
  if (d > 1000) return 1000;
  return d;
}

// $CU1 .. $CR4: on the Result page the 1-step words page the results, on
// the CONTEXT page the cursor point moves.
void dk_step(char dir, bool four) {
  if (tm_vext.numpage == 0 && !four) {
    const INTEGER32 d = dk_page_step();
    if (dir == 'U' && dk_ext.list_or_trace && dk_ext.list_cur_time - d >= 0)
      dk_ext.list_cur_time -= d;
    else if (dir == 'D' && dk_ext.list_or_trace && dk_ext.list_cur_time + d < dk_ext.end_time)
      dk_ext.list_cur_time += d;
    else if (dir == 'L' && !dk_ext.list_or_trace && dk_ext.trace_cur_time - d >= 0)
      dk_ext.trace_cur_time -= d;
    else if (dir == 'R' && !dk_ext.list_or_trace && dk_ext.trace_cur_time + d < dk_ext.end_time)
      dk_ext.trace_cur_time += d;
    else
      return;
    return dk_update_darea_edit();
  }
  if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return;
  const INTEGER32 s = four ? 20000 : 5000;
  tm_pointreal_t p = tm_vext.obj_pos;
  if (tm_vext.numpage == 1) tm_round_snap(tm_vext.obj_pos, &p);
  if (dir == 'U') p.y -= s;
  if (dir == 'D') p.y += s;
  if (dir == 'L') p.x -= s;
  if (dir == 'R') p.x += s;
  tm_vext.obj_pos = p;
  if (tm_vext.dpy == nullptr) return;
  STATUS_T st = {};
  tm_darea_pt_real_to_pixel(&tm_vext.obj_pos, &tm_vext.pixel_pos, &st);
  tm_cursor_set_position(tm_vext.pixel_pos, &st);
}

// $VPTU5 .. $VPTR80: the page in view shows its design-unit rectangle moved
// by the step, and the cursor point moves with it.
void dk_view_step(char dir, INTEGER32 step) {
  const INTEGER32 page = tm_vext.numpage;
  if (page != 0 && page != 1) return;
  tm_boundsreal_t& b = tm_vext.curdarea_bounds_part[page];
  const INTEGER32 dy = dir == 'U' ? step : dir == 'D' ? -step : 0;
  const INTEGER32 dx = dir == 'L' ? step : dir == 'R' ? -step : 0;
  tm_pan_window(&b, &tm_vext.obj_pos, dx, dy);
  if (page == 1)
    update_context_page();
  else
    dk_update_darea_edit();
}

#define DK_STEP(NAME, DIR, FOUR)               \
  void NAME(INTEGER16*, tm_string_record_t*) { \
    dk_step(DIR, FOUR);                        \
  }
DK_STEP(dk_cursor_up_1st, 'U', false)
DK_STEP(dk_cursor_left_1st, 'L', false)
DK_STEP(dk_cursor_down_1st, 'D', false)
DK_STEP(dk_cursor_right_1st, 'R', false)
DK_STEP(dk_cursor_up_4st, 'U', true)
DK_STEP(dk_cursor_left_4st, 'L', true)
DK_STEP(dk_cursor_down_4st, 'D', true)
DK_STEP(dk_cursor_right_4st, 'R', true)
#undef DK_STEP

#define DK_VIEW_STEP(NAME, DIR, STEP)          \
  void NAME(INTEGER16*, tm_string_record_t*) { \
    dk_view_step(DIR, STEP);                   \
  }
DK_VIEW_STEP(dk_vptranslate_up_5st, 'U', 25000)
DK_VIEW_STEP(dk_vptranslate_left_5st, 'L', 25000)
DK_VIEW_STEP(dk_vptranslate_down_5st, 'D', 25000)
DK_VIEW_STEP(dk_vptranslate_right_5st, 'R', 25000)
DK_VIEW_STEP(dk_vptranslate_up_20st, 'U', 100000)
DK_VIEW_STEP(dk_vptranslate_left_20st, 'L', 100000)
DK_VIEW_STEP(dk_vptranslate_down_20st, 'D', 100000)
DK_VIEW_STEP(dk_vptranslate_right_20st, 'R', 100000)
DK_VIEW_STEP(dk_vptranslate_up_80st, 'U', 400000)
DK_VIEW_STEP(dk_vptranslate_left_80st, 'L', 400000)
DK_VIEW_STEP(dk_vptranslate_down_80st, 'D', 400000)
DK_VIEW_STEP(dk_vptranslate_right_80st, 'R', 400000)
#undef DK_VIEW_STEP
