// The CONTEXT page in the Motif program: its drawing into the page's
// pixmap (the sheet fitted, the base-point cross, the expose, the link lines
// of SHOw LINk), and the commands that act on the page shown: VIEw AREa,
// VIEw ALL, MARK, MARK RECtangle, SELect AREa and UNSelect AREa. The Xlib
// flavour has its own, by the viewport under the pointer.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <Xm/Xm.h>

#include "front_end.h"
#include "lusp_cmd.h"
#include "lusp_context.h"
#include "tm_geometry.h"
#include "tm_interp.h"
#include "tm_motif.h"
#include "tm_picture.h"

using namespace dkc;

namespace {

// Draws the current sheet into the pixmap of page 1 and runs the commands that view, mark or
// select on page 0 (Result) or page 1 (Context). A command checks its words, shows an echo and an
// error line on refusal, or else updates the shared state and redraws. That state lives in tm_vext
// and dk_ext: the page number, the drawing targets, and two points held both in pixels and in
// design units. MARK stores the first point, and the area commands in their short forms take it
// and the current position as opposite corners, so the marks have to come first.
const char* const no_context = "# !! Error :  No sheet available in context window ? ";
const char* const bad_point = "# !! Error : Invalid point (outside of page ...)  ? ";

// The right margin of the TRACE page's time axis (its plot ends 276 pixels
// before the page's right edge, where the names begin).
constexpr INTEGER32 trace_right_margin = 276;

// Sheet slots run from 1 to 32; a slot of 0 therefore counts as no sheet.
bool slot_ok(INTEGER32 s) {
  return s >= 1 && s <= 32;
}

void show(const std::string& line) {
  tm_interp_show(line.c_str());
}

// `head` plus words from..n-1 each followed by a blank (from is 0-based).
std::string words(const char* head, INTEGER16 n, const tm_string_record_t* kw, int from = 2) {
  // The default start of 2 skips the two command words, as in VIEw AREa; plain MARK has one
  // command word and passes 1. With n no greater than the start, the head comes back alone.
  std::string s = head;
  for (int i = from; i < n; ++i) s += word(kw[i]) + " ";
  return s;
}

void refuse2(const std::string& echo, const std::string& line) {
  show(echo);
  show(line);
}

// The page a word names: 1 Context, 0 Result, -1 another word.
int page_word(const tm_string_record_t& w) {
  // One character decides, so C and CONTEXT both give 1. The result doubles as the page number
  // that callers put into numpage, which is why -1 has to be tested before it is stored.
  const char c = first_upper(w);
  return c == 'C' ? 1 : c == 'R' ? 0 : -1;
}

// The drawing of the CONTEXT page (the Xlib front-end draws its context
// viewport itself).
bool can_draw() {
  // Callers return early when this is false, so a command can still check its words and update its
  // state while nothing can be drawn.
  return tm_vext.display_on && tm_vext.dpy != nullptr && tm_vext.init_done &&
         tm_vext.drawarea[1] != nullptr && tm_vext.drareapixmap[1] != 0;
}

// Drawing goes to the CONTEXT page's pixmap whichever page is in view; the
// pixmap is copied to the window when the CONTEXT tab is the one shown.
class ContextPage {
 public:
  // Saves the three shared drawing fields and points them at page 1 for the lifetime of the
  // object. It has to be built before the fit and the drawing calls, which work on the current
  // page.
  ContextPage()
      : page_(tm_vext.numpage), area_(tm_vext.curdrawarea), pixmap_(tm_vext.curdrareapixmap) {
    tm_vext.numpage = 1;
    tm_vext.curdrawarea = tm_vext.drawarea[1];
    tm_vext.curdrareapixmap = dk_context_pixmap();
  }
  // The copy to the window comes before the restore because it reads the pixmap through
  // curdrareapixmap, which still means the CONTEXT one here. Being a destructor, it also runs on
  // early returns, so a page that was just cleared is copied too.
  ~ContextPage() {
    Widget w = tm_vext.drawarea[1];
    if (XtIsRealized(w) && tm_vext.tabStack != nullptr &&
        motif_tabStack_get_current_page(tm_vext.tabStack) == 1) {
      Dimension width = 0, height = 0;
      XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
      tm_darea_copy_page(w, *tm_vext.curdrareapixmap, width, height, false);
    }
    XSync(tm_vext.dpy, False);
    tm_vext.numpage = page_;
    tm_vext.curdrawarea = area_;
    tm_vext.curdrareapixmap = pixmap_;
  }
  // A second object made by copying would copy the page and restore the saved fields twice.
  ContextPage(const ContextPage&) = delete;
  ContextPage& operator=(const ContextPage&) = delete;

 private:
  INTEGER32 page_;
  Widget area_;
  Pixmap* pixmap_;
};

INTEGER16 grid_of(tm_file_index_t f) {
  INTEGER16 grid_id = 0;
  tm_object_inq_grid_id(f, &grid_id, status);
  return grid_id;
}

bool grid_valid(tm_file_index_t f, INTEGER16 grid_id) {
  return grid_id >= 1 && grid_id <= tm_header_id_max(f, status);
}

// The fitted view of the CONTEXT page, then the sheet drawn with it.
void fit_and_draw(tm_file_index_t f, INTEGER16 grid_id, const tm_boundsreal_t& box) {
  // When drawing is off, the fit is skipped as well; dk_update_darea_context makes up for it later
  // if the scale of page 1 is still 0.
  if (!can_draw()) return;
  ContextPage cp;
  tm_darea_fit_bounds(box);
  tm_set_grid_visibility(f, status);
  tm_iext.pick_ap_new = true;
  tm_display_sheet_page(f, grid_id, true, status);
}

// The slot passed in must be the one the CONTEXT page holds, since the fitted view belongs to that
// page. The grid id is handed back through the pointer for the drawing that follows.
void check_shown_slot(uint8_t slot, const char* er_file, const char* er_grid, INTEGER16* grid) {
  if (slot < 1 || slot != tm_vext.file_id_context) {
    tm_debug(er_file, slot, tm_vext.file_id_context);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  *grid = grid_of(slot);
  if (!grid_valid(slot, *grid)) {
    tm_debug(er_grid, *grid);
    tm_set_status(tm_code_file_data_invalid, status);
  }
}

// Stays true through exposes that find no valid slot, so the fitted first drawing is still made
// once a sheet is there.
bool first_expose = true;

// The CONTEXT page without a sheet, owed while lines run one after another.
void owed_empty_page(long) {
  tm_clear_darea(status);
}

// The pointer moved onto a design point of the CONTEXT page.
void pointer_to(tm_pointreal_t p) {
  // A scale of 0 means that page 1 has no fitted view yet, so a design point has no pixel to go
  // to.
  if (tm_vext.dpy == nullptr || tm_vext.curdarea_object_scale[1] == 0) return;
  const INTEGER32 page = tm_vext.numpage;
  // The conversion is made with page 1 current, whichever page is in view, and the former number
  // is put back at the end. The pixel found also becomes pixel_pos, which the MARK commands then
  // save as the first corner.
  tm_vext.numpage = 1;
  tm_point16_t pix{0, 0};
  tm_darea_pt_real_to_pixel(&p, &pix, status);
  tm_vext.pixel_pos = pix;
  STATUS_T st{};
  tm_cursor_set_position(pix, &st);
  tm_vext.numpage = page;
}

void redraw_current() {
  if (tm_vext.numpage == 0)
    update_result_page();
  else if (tm_vext.numpage == 1)
    dk_update_darea_context();
}

// The LIST column or TRACE row marked on the Result page.
void mark_result_position() {
  const auto& b = tm_vext.curdarea_pixel_bounds;
  const auto& m = tm_vext.bitmap_size;
  INTEGER32 position = 0;
  std::string line;
  if (dk_ext.list_or_trace) {
    // The fallback step keeps the division below from dividing by zero while the layout has no
    // step.
    const INTEGER32 steph = dk_ext.list_steph > 0 ? dk_ext.list_steph : 12;
    // With a step of 12, xmin 0 and list_sig1t_x0 20, a pointer at x 212 gives (212 - 20) / 12 =
    // 16, less 14 = column 2. The clamp below then keeps the column between 1 and the most that
    // the page width allows.
    INTEGER32 col =
        (tm_vext.pixel_pos.x - static_cast<INTEGER32>(b.xmin) - dk_ext.list_sig1t_x0) / steph - 14;
    const INTEGER32 most = static_cast<INTEGER32>(m.xmax - m.xmin) / 14;
    if (col <= 0)
      col = 1;
    else if (col > most)
      col = most;
    // Columns count from 1, so column 1 is list_cur_column itself; TRACE rows count from 0 and
    // need no such correction.
    position = dk_ext.list_cur_column + col - 1;
    line = "# MARK (List Result) : position_1 = " + std::to_string(position) + " ";
  } else {
    const INTEGER32 stepv = dk_ext.trace_stepv > 0 ? dk_ext.trace_stepv : 40;
    // Half a step is added so that the nearest row wins. With a step of 40, ymin 0 and
    // trace_sig1r_y0 100, y 165 gives (165 + 20 - 100) / 40 = row 2, while y 155 gives row 1.
    INTEGER32 row =
        (tm_vext.pixel_pos.y - static_cast<INTEGER32>(b.ymin) + stepv / 2 - dk_ext.trace_sig1r_y0) /
        stepv;
    const INTEGER32 most = static_cast<INTEGER32>(m.ymax - m.ymin) / 42 - 5;
    if (row < 0)
      row = 0;
    else if (row > most)
      row = most;
    position = dk_ext.trace_cur_row + row;
    line = "# MARK (Trace Result) : position_1 = " + std::to_string(position) + " ";
  }
  dk_ext.signal_position = static_cast<INTEGER16>(position);
  show(" MARK ");
  show(line);
}

// A pixel point of the Result page from two words, inside the 16-pixel margin.
bool result_point(const tm_string_record_t& wx, const tm_string_record_t& wy) {
  INTEGER32 x = 0, y = 0;
  bool ex = false, ey = false;
  tm_string_to_int32(&wx, &x, &ex);
  tm_string_to_int32(&wy, &y, &ey);
  const auto& m = tm_vext.bitmap_size;
  // The limits are strict: 16 is refused and 17 accepted, and with an xmax of 800 the last good x
  // is 783. On failure pixel_pos keeps its former value.
  if (ex || ey || !(x > 16 && x < m.xmax - 16) || !(y > 16 && y < m.ymax - 16)) return false;
  tm_vext.pixel_pos = {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
  return true;
}

}  // namespace

Pixmap* dk_context_pixmap() {
  // The test for a positive id matters when both ids are 0: without it, a page with no sheet would
  // pass for the auxiliary one and get pixmap 3.
  const bool aux = tm_vext.file_id_views > 0 && tm_vext.file_id_context == tm_vext.file_id_views;
  return &tm_vext.drareapixmap[aux ? 3 : 1];
}

void dk_update_darea_context() {
  if (!can_draw()) return;
  ContextPage cp;
  const INTEGER32 slot = tm_vext.file_id_context;
  // Without a sheet the page is left empty (with one, the sheet's drawing
  // clears it).
  if (slot <= 0) {
    // When the interpreter takes the clearing on as an owed redraw, it is not done here; otherwise
    // the page is cleared at once.
    if (!tm_interp_owe_redraw(owed_empty_page, 0)) tm_clear_darea(status);
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(slot);
  const INTEGER16 grid_id = grid_of(f);
  if (!grid_valid(f, grid_id)) {
    tm_debug(" DK_UPDATE_VIEWPORT_CONTEXT:er05: grid_id invalid  \n");
    tm_say_design_unusable(f, "its header names no grid");
    tm_set_status(tm_code_file_data_invalid, status);
  }
  // A sheet chosen while drawing was off has no view yet: its page.
  if (tm_vext.curdarea_object_scale[1] == 0)
    tm_darea_fit_bounds(tm_object_at(f, grid_id, status)->bounds);
  // A scale already set is kept, so an area chosen with VIEw AREa survives later redraws.
  tm_display_sheet_page(f, grid_id, true, status);
}

void dk_display_picture_all(uint8_t slot) {
  if (!tm_vext.display_on) return;
  INTEGER16 grid_id = 0;
  check_shown_slot(slot, " DK_DISPLAY_PICTURE_ALL :er07: file index (invalid) : %d   %d\n",
                   " DK_DISPLAY_PICTURE_ALL ;er08: grid_id (invalid) : %12d\n", &grid_id);
  fit_and_draw(slot, grid_id, tm_object_at(slot, grid_id, status)->bounds);
}

void dk_display_picture_area(uint8_t slot, INTEGER32 x1, INTEGER32 y1, INTEGER32 x2, INTEGER32 y2) {
  if (!tm_vext.display_on) return;
  INTEGER16 grid_id = 0;
  check_shown_slot(slot, " DK_DISPLAY_PICTURE_AREA :er09: file index (invalid) : %d   %d\n",
                   " DK_DISPLAY_PICTURE_AREA :er10: grid_id (invalid) : %12d\n", &grid_id);
  // Each axis is ordered by itself, so any two opposite corners will do: (50, 10) and (20, 40)
  // become the box 20, 10, 50, 40.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  fit_and_draw(slot, grid_id, tm_boundsreal_t{x1, y1, x2, y2});
}

void dk_update_basept_edit_cmd() {
  if (!can_draw() || tm_vext.numpage != 1 || tm_vext.curdarea_object_scale[1] == 0) return;
  ContextPage cp;
  // A mark on top of the page: it waits for an owed redraw of the page.
  tm_interp_draw_on_top([p = tm_vext.base_point] {
    tm_display_half_cross(&p, status);
    tm_display_half_cross(&p, status);
  });
}

void dk_expose_context(Widget area) {
  if (tm_vext.dpy == nullptr || area == nullptr || !XtIsRealized(area)) return;
  if (slot_ok(tm_vext.file_id_context) && first_expose) {
    first_expose = false;
    dk_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_context));
    // Entry 0 starts from the scale just fitted for entry 1; later exposes leave it alone.
    tm_vext.curdarea_object_scale[0] = tm_vext.curdarea_object_scale[1];
  } else {
    dk_update_darea_context();
  }
  Dimension width = 0, height = 0;
  XtVaGetValues(area, XmNwidth, &width, XmNheight, &height, nullptr);
  // This copy does not depend on the current tab, unlike the one made when ContextPage ends, so
  // the exposed widget gets its contents either way.
  tm_darea_copy_page(area, *dk_context_pixmap(), width, height, false);
}

// SHOw LINk's line from a property to its anchor, drawn into the CONTEXT
// page's pixmap whichever page is shown.
void dk_draw_context_link(tm_file_index_t f, INTEGER16 anchor, INTEGER16 prop, INTEGER16 inst) {
  // Swaps the page and the pixmap by hand instead of using ContextPage, so nothing is copied to
  // the window here; the line shows at the next copy, such as the one made after each command.
  const INTEGER32 page = tm_vext.numpage;
  Pixmap* pm = tm_vext.curdrareapixmap;
  tm_vext.numpage = 1;
  tm_vext.curdrareapixmap = dk_context_pixmap();
  tm_display_link(f, anchor, prop, inst, status);
  tm_vext.numpage = page;
  tm_vext.curdrareapixmap = pm;
}

// VIEw AREa and VIEw ALL on the page shown (the Xlib front-end has its own,
// by the viewport under the pointer).
namespace {

void redraw_page(INTEGER32 page) {
  if (page == 0) update_result_page();
  if (page == 1) dk_update_darea_context();
}

// The TRACE window from two pixel columns of the Result page.
void trace_window(INTEGER32 xa, INTEGER32 xb) {
  if (xa > xb) std::swap(xa, xb);
  const int64_t w0 = dk_ext.trace_cur_time;
  // The window spans 20 divisions of trace_scale each, so a start of 0 and a scale of 300 show the
  // times 0 to 6000.
  const int64_t w1 = w0 + 20 * int64_t{dk_ext.trace_scale};
  const int64_t left = tm_vext.curdarea_pixel_bounds.xmin + dk_ext.trace_grid_x0;
  const int64_t width =
      int64_t{tm_vext.curdarea_pixel_bounds.xmax} - tm_vext.curdarea_pixel_bounds.xmin;
  // Pixels per division: a width of 1000 with trace_grid_x0 at 124 leaves 1000 - 124 - 276 = 600,
  // or 30 each. The floor of 1 below protects the divisions that follow.
  int64_t p = std::llabs(width - dk_ext.trace_grid_x0 - trace_right_margin) / 20;
  if (p < 1) p = 1;
  int64_t s0 = 0, s1 = 0;
  if (dk_ext.trace_scale > 10000 * p) {
    // For large scales the time per pixel is worked out first, which keeps the products smaller
    // but drops the remainder: a scale of 1000000 over 30 pixels counts as 33333 per pixel.
    const int64_t s = dk_ext.trace_scale / p;
    s0 = w0 + (xa - left) * s;
    s1 = w0 + (xb - left) * s;
  } else {
    // With 30 pixels per division, a scale of 300, a start of 0 and left at 124, columns 184 and
    // 424 give the times 600 and 3000. The new start is then 600 and the new scale 2400 / 20 =
    // 120.
    s0 = w0 + int64_t{dk_ext.trace_scale} * (xa - left) / p;
    s1 = w0 + int64_t{dk_ext.trace_scale} * (xb - left) / p;
  }
  // A column outside the plot falls back to the old edge on its side, so the new window stays
  // within the old one.
  if (s0 < w0 || s0 >= w1) s0 = w0;
  if (s1 <= s0 || s1 > w1) s1 = w1;
  dk_ext.trace_cur_time = static_cast<INTEGER32>(s0);
  const int64_t sc = std::llabs(s1 - s0) / 20;
  dk_ext.trace_scale = static_cast<INTEGER32>(sc < 1 ? 1 : sc);
}

}  // namespace

void dk_view_area_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  dk_ext.mark_rect_done = false;
  const std::string echo = words("# VIEw AREa ", n, kw);
  // Two words use the page in view and the stored corners, three name the page, and seven name the
  // page and give both corners in kw[3] to kw[6].
  if (n != 2 && n != 3 && n != 7) {
    refuse2(words("# VIEw ARea ", n, kw), nb_par_invalid);
    return redraw_page(tm_vext.numpage);
  }
  tm_pointreal_t a{}, b{};
  if (n == 7) {
    const int p = page_word(kw[2]);
    if (p < 0) {
      refuse2(echo, "# !! Error : Invalid Viewport name ( should be Result/Context) ? ");
      return update_result_page();
    }
    if (p == 1 && !slot_ok(tm_vext.file_id_context)) {
      refuse2(echo, no_context);
      return dk_update_darea_context();
    }
    tm_vext.numpage = p;
    for (int k = 0; k < 2; ++k) {
      INTEGER32 x = 0, y = 0;
      bool ex = false, ey = false, inside = false;
      // Result corners are whole pixels tested against the page's pixel bounds, edges included;
      // Context corners are design coordinates tested against the sheet.
      if (p == 0) {
        tm_string_to_int32(&kw[3 + 2 * k], &x, &ex);
        tm_string_to_int32(&kw[4 + 2 * k], &y, &ey);
        const tm_boundsreal_t& px = tm_vext.curdarea_pixel_bounds;
        inside = !ex && !ey && x >= px.xmin && x <= px.xmax && y >= px.ymin && y <= px.ymax;
      } else {
        tm_string_to_real(&kw[3 + 2 * k], &x, &ex);
        tm_string_to_real(&kw[4 + 2 * k], &y, &ey);
        if (!ex && !ey)
          tm_check_point_inpage(static_cast<tm_file_index_t>(tm_vext.file_id_context), {x, y},
                                &inside);
      }
      if (!inside) {
        refuse2(echo,
                p == 0 ? (k == 0 ? "# !! Error : Invalid point 1 (outside of results window)  ? "
                                 : "# !! Error : Invalid point 2 (outside of results window)  ? ")
                       : (k == 0 ? "# !! Error : Invalid point 1 (outside of page)  ? "
                                 : "# !! Error : Invalid point 2 (outside of page)  ? "));
        return redraw_page(p);
      }
      (k == 0 ? a : b) = {x, y};
    }
    // Stored after the loop, so a bad second point does not leave half of a new pair behind.
    dk_ext.obj_ptr1 = a;
    tm_vext.obj_pos = b;
  } else {
    if (n == 3) {
      const int p = page_word(kw[2]);
      if (p < 0) {
        refuse2(echo, "# !! Error : Invalid Viewport name (should be Result/Context) ? ");
        return redraw_page(tm_vext.numpage);
      }
      tm_vext.numpage = p;
    } else if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
      return refuse2(echo, "# !! Error : Viewport Invalid ? ");
    }
    // The marks are kept in both units: the Result page takes the pixel pair, the Context page the
    // design pair.
    if (tm_vext.numpage == 0) {
      a = {tm_vext.pixel_ptr1.x, tm_vext.pixel_ptr1.y};
      b = {tm_vext.pixel_pos.x, tm_vext.pixel_pos.y};
    } else {
      if (!slot_ok(tm_vext.file_id_context)) {
        refuse2(echo, no_context);
        return dk_update_darea_context();
      }
      a = dk_ext.obj_ptr1;
      b = tm_vext.obj_pos;
    }
  }
  if (tm_vext.numpage == 1) {
    dk_display_picture_area(static_cast<uint8_t>(tm_vext.file_id_context), a.x, a.y, b.x, b.y);
    return show(" VIEw AREa  Context " + real_text(a.x) + " " + real_text(a.y) + " " +
                real_text(b.x) + " " + real_text(b.y) + " ");
  }
  if (dk_ext.list_or_trace) {
    refuse2(echo, "# !! Error : Invalid VIEw AREa ( --> List result ON )  ");
    return update_result_page();
  }
  // The time window depends on the x values alone, so two points at the same height are fine but
  // two in the same column are not.
  if (a.x == b.x) {
    refuse2(echo, "# !! Error : Invalid VIEw AREa ( --> NUL Area ) ");
    return update_result_page();
  }
  // The new start and scale have to be set before the redraw, which shows the page with them.
  trace_window(a.x, b.x);
  update_result_page();
  show(" VIEw AREa  Result " + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
       std::to_string(b.x) + " " + std::to_string(b.y) + " ");
}

void dk_view_all_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  const std::string echo = words("# VIEw ALL ", n, kw);
  if (n != 2 && n != 3) return refuse2(echo, nb_par_invalid);
  if (n == 3) {
    const int p = page_word(kw[2]);
    if (p < 0)
      return refuse2(echo, "# !! Error :  3 rd parameter incorrect (should be Result/Context)  ? ");
    tm_vext.numpage = p;
  } else if (tm_vext.numpage != 0 && tm_vext.numpage != 1) {
    return refuse2("# VIEw ALL ", "# !! Error : Viewport Invalid ? ");
  }
  if (tm_vext.numpage == 1) {
    if (!slot_ok(tm_vext.file_id_context)) {
      refuse2(echo, no_context);
      return dk_update_darea_context();
    }
    dk_display_picture_all(static_cast<uint8_t>(tm_vext.file_id_context));
  } else {
    if (dk_ext.list_or_trace)
      return refuse2(echo, "# !! Error : Invalid VIEW ALL ( --> List result ON )  ");
    dk_ext.trace_cur_time = 0;
    // As the window spans 20 divisions, an end_time of 6000 gives a scale of 300 and the whole run
    // fits from time 0.
    dk_ext.trace_scale = dk_ext.end_time / 20;
    update_result_page();
  }
  show(words(" VIEw ALL ", n, kw));
}

// MARK and MARK RECtangle by the page shown (the Xlib front-end decides by
// the viewport under the pointer).
void dk_mark_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 1 && n != 4) return refuse2(words("# MARK ", n, kw, 1), nb_par_invalid);
  if (n == 1) {
    // Pages other than Result and Context have no mark of this kind, so the click goes to the
    // general pointer action.
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return tm_pixel_pos_action();
    if (tm_vext.numpage == 1)
      show(" MARK Context " + real_text(tm_vext.obj_pos.x) + " " + real_text(tm_vext.obj_pos.y) +
           " ");
  } else {
    const int p = page_word(kw[1]);
    if (p < 0)
      return refuse2(words("# MARK ", n, kw, 1),
                     "# !! Error : Invalid Viewport name (should be Result/Context) ? ");
    tm_vext.numpage = p;
    if (p == 0) {
      if (!result_point(kw[2], kw[3]))
        return refuse2(words("# MARK ", n, kw, 1), "# !! Error : Invalid point  ? ");
      STATUS_T st{};
      if (tm_vext.dpy != nullptr) tm_cursor_set_position(tm_vext.pixel_pos, &st);
    } else {
      if (!context_ok()) return refuse2(words("# MARK ", n, kw, 1), no_context);
      tm_pointreal_t q{};
      if (!read_point(kw[2], kw[3], &q) || !in_page(q))
        return refuse2(words("# MARK ", n, kw, 1), bad_point);
      tm_vext.obj_pos = q;
      // Must run before the pixel position is saved below, so that the pixel and design forms of
      // the first corner agree whenever the page has a view.
      pointer_to(q);
      show(" MARK Context " + real_text(q.x) + " " + real_text(q.y) + " ");
    }
  }
  // Saves the current position as the first corner in both units; pixel_pos and obj_pos go on to
  // serve as the second corner for the area commands.
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  dk_ext.obj_ptr1 = tm_vext.obj_pos;
  if (tm_vext.numpage == 0) mark_result_position();
  dk_update_basept_edit_cmd();
}

void dk_mark_rectangle_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  const INTEGER16 n = *nk;
  if (n != 2 && n != 5) return refuse2(words("# MARK RECTangle ", n, kw, 2), nb_par_invalid);
  const std::string echo = words("# MARK RECtangle ", n, kw, 2);
  if (n == 2) {
    if (tm_vext.numpage != 0 && tm_vext.numpage != 1) return tm_pixel_pos_action();
    if (tm_vext.numpage == 1)
      show(" MARK RECtangle Context " + real_text(tm_vext.obj_pos.x) + " " +
           real_text(tm_vext.obj_pos.y) + " ");
    else
      show(" MARK RECtangle Edit " + std::to_string(tm_vext.pixel_pos.x) + " " +
           std::to_string(tm_vext.pixel_pos.y) + " ");
  } else {
    const int p = page_word(kw[2]);
    if (p < 0)
      return refuse2(echo, "# !! Error : Invalid Viewport name (should be Result/Context) ? ");
    if (p == 0) {
      if (!result_point(kw[3], kw[4])) return refuse2(echo, "# !! Error : Invalid point  ? ");
      tm_vext.numpage = 0;
      STATUS_T st{};
      if (tm_vext.dpy != nullptr) tm_cursor_set_position(tm_vext.pixel_pos, &st);
      show(" MARK RECtangle Edit " + std::to_string(tm_vext.pixel_pos.x) + " " +
           std::to_string(tm_vext.pixel_pos.y) + " ");
    } else {
      if (!context_ok()) return refuse2(echo, no_context);
      tm_pointreal_t q{};
      if (!read_point(kw[3], kw[4], &q) || !in_page(q)) return refuse2(echo, bad_point);
      // The page and the point change after the checks have passed, so a refused MARK RECtangle
      // leaves both as they were.
      tm_vext.numpage = 1;
      tm_vext.obj_pos = q;
      pointer_to(q);
      show(" MARK RECtangle Context " + real_text(q.x) + " " + real_text(q.y) + " ");
    }
  }
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  dk_ext.obj_ptr1 = tm_vext.obj_pos;
  // Tells the rest of the program that a rectangle has been started; VIEw AREa, SELect AREa and
  // UNSelect AREa clear it on entry, even when they then refuse.
  dk_ext.mark_rect_done = true;
  tm_vext.display_rectangle_todo = false;
}

namespace {

void area_cmd(INTEGER16 n, tm_string_record_t* kw, bool select) {
  dk_ext.mark_rect_done = false;
  const char* head = select ? "# SELect AREa " : "# UNSelect ARea ";
  // SELect has one more word than UNSelect ahead of its points, so its corners start at kw[4] and
  // those of UNSelect at kw[3].
  const INTEGER16 long_form = select ? 8 : 7;
  // SELect redraws the Context page whatever is in view, while UNSelect redraws the page shown.
  auto redraw_after = [&]() {
    if (select)
      dk_update_darea_context();
    else
      redraw_current();
  };
  if (n != 3 && n != long_form) {
    refuse2(words(head, n, kw, 2), nb_par_invalid);
    return redraw_current();
  }
  // The short form relies on corners marked in design units, so the Context page must be in view;
  // the long form brings its own corners and skips this test.
  if (n == 3 && tm_vext.numpage != 1) {
    refuse2(words(select ? head : "# UNSELect AREa ", n, kw, 2),
            "# !! Error : Viewport Invalid ? ");
    if (tm_vext.numpage == 0) update_result_page();
    return;
  }
  const char kind = dk_area_kind(kw[2]);
  // The two commands make the same two checks in opposite order, which decides the message when
  // both the kind and the sheet are wrong.
  if (select) {
    if (kind == 0) {
      refuse2(words(head, n, kw, 2), "# !! Error :  3 rd parameter incorrect ? ");
      return redraw_after();
    }
    if (!context_ok()) {
      refuse2(words(head, n, kw, 2), no_context);
      return redraw_after();
    }
  } else {
    if (!context_ok()) {
      refuse2(words(head, n, kw, 2), no_context);
      return redraw_after();
    }
    if (kind == 0) {
      refuse2(words(head, n, kw, 2), "# !! Error :  3 rd parameter incorrect ? ");
      return redraw_after();
    }
  }
  tm_pointreal_t a = dk_ext.obj_ptr1, b = tm_vext.obj_pos;
  if (n == long_form) {
    if (select) pointer_to(tm_vext.obj_pos);
    const int first = select ? 4 : 3;
    // Each point is read before its page test, and the chain stops at the first failure, so the
    // page test does not see a point that could not be read.
    if (!read_point(kw[first], kw[first + 1], &a) || !in_page(a) ||
        !read_point(kw[first + 2], kw[first + 3], &b) || !in_page(b)) {
      refuse2(words(select ? head : "# UNSELect AREa ", n, kw, 2), bad_point);
      if (!select) redraw_after();
      return;
    }
    dk_ext.obj_ptr1 = a;
    tm_vext.obj_pos = b;
  }
  // Opened after the checks and before the selection changes, so a refused command adds no undo
  // step and the whole area is undone as one.
  tm_undo_define_new_step();
  bool done = false;
  if (select)
    dk_select_area(kind, context(), a, b, &done);
  else
    dk_unselect_area(kind, context(), a, b, &done);
  // Finding nothing is reported as a warning, but the corners stored above remain in place.
  if (!done) {
    refuse2(
        words(select ? head : "# UNSelect AREa ", n, kw, 2),
        select ? "# !! Warning : Nothing Selected  ? " : "# !! Warning : Nothing UNSELected  ? ");
    return redraw_after();
  }
  show(std::string(select ? " SELect AREa " : " UNSelect AREa ") + word(kw[2]) +
       (tm_vext.numpage == 1 ? " Context " : " Edit ") + real_text(a.x) + " " + real_text(a.y) +
       " " + real_text(b.x) + " " + real_text(b.y) + " ");
  redraw_after();
}

}  // namespace

void dk_select_area_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  area_cmd(*nk, kw, true);
}

void dk_unselect_area_cmd(INTEGER16* nk, tm_string_record_t* kw) {
  area_cmd(*nk, kw, false);
}
