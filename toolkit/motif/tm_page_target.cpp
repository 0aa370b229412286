// The Motif pages as the drawers' page target: the current page's backing
// pixmap and conversions, the checks a drawer makes of the page first, and
// the Motif flavour's rules of drawing (pages drawn whole, nothing cut in
// software); and the object drawers of the Motif flavour, which draw on the
// current page through the drawers both flavours share.
#include <cstdio>

#include "tm_draw_objects.h"
#include "tm_motif_internal.h"
#include "tm_page_target.h"
#include "tm_picture.h"
#include "tm_status.h"

namespace {

// Gives the shared drawers in toolkit::drawers the Motif answers they need, as one table of
// functions, and wraps those drawers in the tm_display_* calls. The wrappers add no logic;
// page-specific behaviour sits in the table. Its functions read tm_vext when they are called, so a
// change of numpage moves scale and window to the other page without touching the table. This
// reference lets the line and arc helpers go through the same table as the drawers, although the
// table is defined further down.
const tm_page_target_t& page = tm_page_target;

// Prim gets the full test of open files and page. Pin, net and link only make file_index the
// current file, leaving st alone, and pin_nocon only sets st to success.
bool enter(tm_page_drawer_t drawer, tm_file_index_t file_index, INTEGER16, STATUS_T* st) {
  switch (drawer) {
    case tm_page_drawer_t::prim:
      return tm_darea_page_ready("tm_display_prim", file_index, st);
    case tm_page_drawer_t::pin:
    case tm_page_drawer_t::net:
    case tm_page_drawer_t::link:
      tm_vext.cur_file = file_index;
      return true;
    case tm_page_drawer_t::pin_nocon:
      st->all = tm_operation_ok;
      return true;
    default:
      return true;
  }
}

int mark_size(tm_page_mark_t mark) {
  switch (mark) {
    case tm_page_mark_t::selvertex:
      return 4;
    case tm_page_mark_t::pin_nocon:
      return tm_vext.numpage == 0 ? 6 : 3;
    default:
      return 1;
  }
}

// A thin line; a point where its ends coincide.
void line(int x1, int y1, int x2, int y2) {
  // Xlib must not be called without a display or a pixmap, so the line is dropped silently.
  if (page.display() == nullptr || page.drawable() == None) return;
  // X leaves the result of a zero-length thin line partly to the server; drawing a point makes
  // sure of one pixel.
  if (x1 == x2 && y1 == y2)
    XDrawPoint(page.display(), page.drawable(), page.gc(), x1, y1);
  else
    XDrawLine(page.display(), page.drawable(), page.gc(), x1, y1, x2, y2);
}

// XDrawArc wants the corner and size of the enclosing box, not a centre: c = (100, 80) with r = 10
// gives the corner (90, 70) and sides of 20. Both angles are in 64ths of a degree, and extent is a
// sweep, not an end angle.
void arc(tm_point16_t c, int r, INTEGER32 a1, INTEGER32 extent) {
  XDrawArc(page.display(), page.drawable(), page.gc(), c.x - r, c.y - r,
           static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r), a1, extent);
}

void text(const tm_string_record_t* s, INTEGER32 len, INTEGER16 x, INTEGER16 y, INTEGER16 h,
          INTEGER16 dir, INTEGER32 color, INTEGER32 background, STATUS_T* st) {
  tm_text(s, len, x, y, h, dir, color, background, false, st);
}

}  // namespace

// A page without a file gives false and a debug line, with cur_file and st untouched.
bool tm_darea_page_ready(const char* op, tm_file_index_t file_index, STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (tm_vext.num_file_open <= 0) {
    tm_debug("DEbug  : WARNING : %s :  num_file_open=%d\n", op, tm_vext.num_file_open);
    return false;
  }
  if (tm_vext.numpage == 0) {
    if (tm_vext.file_id_edit <= 0) {
      tm_debug("DEbug  : WARNING : %s :  file_id_edit =%d\n", op, tm_vext.file_id_edit);
      return false;
    }
  } else if (tm_vext.numpage == 1) {
    if (tm_vext.file_id_context <= 0) {
      tm_debug("DEbug  : WARNING : %s :   file_id_context=%d\n", op, tm_vext.file_id_context);
      return false;
    }
  } else {
    tm_debug("DEbug  : ERROR : %s :  INVALID numpage=%d\n", op, tm_vext.numpage);
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  }
  tm_vext.cur_file = file_index;
  // A file_index of 0 gets here too: st reports success and cur_file is already changed, yet the
  // result is false. Callers must therefore test the result and not st.
  st->all = tm_operation_ok;
  return file_index > 0;
}

// The initialisers go by position, so their order must match the members of tm_page_target_t. The
// lambdas that just return true leave their arguments alone, so coordinates passed by pointer come
// back unchanged.
const tm_page_target_t tm_page_target = {
    []() { return tm_vext.dpy; },
    []() {
      // Whoever asks for the drawable draws into it.
      const Drawable d = tm_darea_drawing_target();
      // A single line asks for the drawable twice, in its guard and in its Xlib call, so the same
      // pixmap may be noted repeatedly.
      tm_darea_note_drawn(d);
      return d;
    },
    []() { return tm_vext.our_gc; },
    tm_color_pixel,
    []() -> INTEGER32 { return tm_vext.background_color; },
    tm_darea_pt_real_to_pixel,
    tm_darea_obj2d_to_pixel,
    tm_darea_dpt_obj2d_inst,
    []() -> const tm_boundsreal_t& { return tm_vext.curdarea_pixel_bounds; },
    []() -> const tm_boundsreal_t& { return tm_vext.curdarea_pixel_bounds; },
    []() -> const tm_boundsreal_t& { return tm_vext.curdarea_bounds_part[tm_vext.numpage]; },
    []() -> INTEGER32 { return tm_vext.curdarea_object_scale[tm_vext.numpage]; },
    enter,
    []() { return false; },
    [](tm_file_index_t, INTEGER16, INTEGER16, STATUS_T*) { return true; },
    mark_size,
    [](INTEGER32*, INTEGER32*, INTEGER32*, INTEGER32*) { return true; },
    [](INTEGER32, INTEGER32, INTEGER32, INTEGER32) { return true; },
    [](INTEGER32, INTEGER32, INTEGER32) { return true; },
    [](tm_point16_t, tm_point16_t, tm_point16_t) { return true; },
    tm_set_line_dashed,
    line,
    arc,
    tm_polyline_2d16,
    text,
    /*line_shift=*/-1,
    /*circle_style_when_selected=*/true,
    /*skip_short_polylines=*/false,
    /*ends_with_success=*/false,
};

// ---------------------------------------------------------------------------
// The drawers on the current page.

void tm_display_prim(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                     bool disp_on, bool force_sel, STATUS_T* st) {
  toolkit::drawers::prim(file_index, obj_in_id, inst_id, disp_on, force_sel, st);
}

void tm_display_pin(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                    bool disp_on, bool force_sel, STATUS_T* st) {
  toolkit::drawers::pin(file_index, obj_in_id, inst_id, disp_on, force_sel, st);
}

// The subtree walk passes nets neither its inst_id nor its force_sel.
void tm_display_net(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on, STATUS_T* st) {
  toolkit::drawers::net(file_index, net_id, disp_on, st);
}

void tm_display_probe(tm_file_index_t file_index, const tm_display_probe_rec_t* probe,
                      STATUS_T* st) {
  toolkit::drawers::probe(file_index, probe, st);
}

// The point is already in pixels, unlike the design-unit points of the two drawers below, and
// there is no status to report through.
void tm_display_dot(tm_point16_t pix_pt1, INTEGER16 dot_w, INTEGER32 prim_value) {
  toolkit::drawers::dot(pix_pt1, dot_w, prim_value);
}

void tm_display_selvertex(tm_pointreal_t pt, STATUS_T* st) {
  toolkit::drawers::selvertex(pt, st);
}

void tm_display_pin_nocon(tm_pointreal_t pt, STATUS_T* st) {
  toolkit::drawers::pin_nocon(pt, st);
}

void tm_display_link(tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2,
                     INTEGER16 inst_id, STATUS_T* st) {
  toolkit::drawers::link(file_index, obj_id1, obj_id2, inst_id, st);
}
