// The viewport being drawn as the drawers' page target, and the object
// drawers of the viewports: each takes the viewport id first, makes that
// viewport the page and draws through the drawers both flavours share
// (tm_draw_objects.h).
//
// The page is the window, seen through the viewport's window and scale. This
// flavour's rules of drawing: an object whose bounds miss the viewport's view
// is skipped, nothing is drawn in a blocked viewport, every line is cut to
// the viewport's clip window before it reaches the server, and filled
// shapes, circles, arcs, dots and marks are drawn whole or not at all. Only
// the edit and context viewports show the marks and probe labels.
#include "tm_draw_objects.h"
#include "tm_page_target.h"
#include "tm_xl_objdraw.h"
#include "tm_xl_picture.h"

namespace {

using tm_xo::vp;

// The viewport the drawers draw into.
char drawn = 0;

// The checks of the viewport a drawer makes first: it must be the current
// one (status 24, the lines of the drawer to the debug log first).
bool enter(tm_page_drawer_t drawer, tm_file_index_t file_index, INTEGER16 id, STATUS_T* st) {
  const char vpid = drawn;
  if (drawer == tm_page_drawer_t::link) tm_vext.cur_file = file_index;
  if (tm_xo::is_current(vpid)) return true;
  switch (drawer) {
    case tm_page_drawer_t::prim:
    case tm_page_drawer_t::pin: {
      const char* op = drawer == tm_page_drawer_t::prim ? "tm_display_prim" : "tm_display_pin";
      tm_debug(" %s  :  file_index : %d      vpid : %d    %s : %d\n", op, file_index, vpid,
               "obj_id", id);
      tm_debug(" %s  :  viewport_id_max  : %d viewport_current  : %d    %s  : %d\n", op,
               tm_vext.viewport_id_max, tm_vext.viewport_current, "tm_max_viewport",
               tm_max_viewports);
      break;
    }
    case tm_page_drawer_t::net:
      tm_debug(" tm_display_net  :  file_index : %d      vpid : %d   net_id : %d\n", file_index,
               vpid, id);
      tm_debug(
          " tm_display_net  :  viewport_id_max  : %d  viewport_current  : %d    tm_max_viewport  "
          ": "
          "%d\n",
          tm_vext.viewport_id_max, tm_vext.viewport_current, tm_max_viewports);
      break;
    case tm_page_drawer_t::probe:
      tm_debug(" tm_display_probe : viewport_current : %d", tm_vext.viewport_current);
      tm_debug(" vpid  : %d\n", vpid);
      break;
    case tm_page_drawer_t::pin_nocon:
      tm_debug(" tm_display_pin_nocon  : ");
      tm_debug(" viewport_current : %d\n", tm_vext.viewport_current);
      tm_debug(" vpid  : %d\n", vpid);
      break;
    case tm_page_drawer_t::link:
      tm_debug(" tm_display_link : vpid :%d\n", vpid);
      break;
    case tm_page_drawer_t::selvertex:
      break;
  }
  tm_set_status(tm_xl_code_viewport_id_invalid, st);
  return true;
}

// The marks of the edit viewport, smaller in the context viewport, none in
// any other.
int mark_size(tm_page_mark_t mark) {
  const bool edit = drawn == tm_vext.viewport_edit;
  if (!edit && drawn != tm_vext.viewport_context) return 0;
  switch (mark) {
    case tm_page_mark_t::selvertex:
      return edit ? 4 : 2;
    case tm_page_mark_t::pin_nocon:
      return edit ? 6 : 3;
    default:
      return 1;
  }
}

// The viewport's pixel box and clip window as the page's boxes (each kept
// apart: a drawer may hold both at once).
const tm_boundsreal_t& pixel_bounds() {
  static tm_boundsreal_t r;
  const tm_bounds16_t& b = vp(drawn).pixel_bounds;
  r = {b.xmin, b.ymin, b.xmax, b.ymax};
  return r;
}

const tm_boundsreal_t& clip_bounds() {
  static tm_boundsreal_t r;
  const tm_bounds16_t& b = vp(drawn).clip_wind;
  r = {b.xmin, b.ymin, b.xmax, b.ymax};
  return r;
}

void text(const tm_string_record_t* s, INTEGER32 len, INTEGER16 x, INTEGER16 y, INTEGER16 h,
          INTEGER16 dir, INTEGER32 color, INTEGER32 background, STATUS_T* st) {
  tm_string_record_t copy = *s;
  tm_text(drawn, &copy, len, x, y, h, dir, static_cast<char>(color), static_cast<char>(background),
          false, st);
}

}  // namespace

const tm_page_target_t tm_page_target = {
    []() { return tm_vext.dpy; },
    []() -> Drawable { return tm_xl::drawable(); },
    []() { return tm_vext.our_gc; },
    [](INTEGER32 color) { return tm_vext.colorrec[color & 7].pixel; },
    []() -> INTEGER32 { return vp(drawn).border.background_color; },
    [](const tm_pointreal_t* p, tm_point16_t* out, STATUS_T* st) {
      tm_viewport_pt_real_to_pixel(drawn, *p, out, st);
    },
    [](INTEGER32 d, INTEGER16* out, STATUS_T* st) {
      tm_viewport_obj2d_to_pixel(drawn, d, out, st);
    },
    tm_viewport_dpt_obj2d_inst,
    pixel_bounds,
    clip_bounds,
    []() -> const tm_boundsreal_t& { return vp(drawn).bounds_part; },
    []() -> INTEGER32 { return vp(drawn).object_scale; },
    enter,
    []() { return vp(drawn).vp_blocked; },
    [](tm_file_index_t file_index, INTEGER16 id, INTEGER16 inst_id, STATUS_T* st) {
      char vpid = drawn;
      return tm_part_object_inside_vp_bounds(&vpid, &file_index, &id, &inst_id, st);
    },
    mark_size,
    [](INTEGER32* x1, INTEGER32* y1, INTEGER32* x2, INTEGER32* y2) {
      bool ok = false;
      tm_line_clipping(drawn, x1, y1, x2, y2, &ok);
      return ok;
    },
    [](INTEGER32 x1, INTEGER32 y1, INTEGER32 x2, INTEGER32 y2) {
      bool ok = false;
      tm_filled_rectangle_clipping(drawn, &x1, &y1, &x2, &y2, &ok);
      return ok;
    },
    [](INTEGER32 x, INTEGER32 y, INTEGER32 r) {
      bool ok = false;
      tm_circle_clipping(drawn, &x, &y, &r, &ok);
      return ok;
    },
    [](tm_point16_t p1, tm_point16_t p2, tm_point16_t p3) {
      bool ok = false;
      tm_arc_clipping(drawn, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, &ok);
      return ok;
    },
    tm_set_line_dashed,
    tm_xo::line,
    [](tm_point16_t c, int r, INTEGER32 a1, INTEGER32 extent) {
      tm_xo::arc_in_box(c, r, a1, a1 + extent);
    },
    tm_polyline_2d16,
    text,
    /*line_shift=*/1,
    /*circle_style_when_selected=*/false,
    /*skip_short_polylines=*/true,
    /*ends_with_success=*/true,
};

// ---------------------------------------------------------------------------
// The drawers in a viewport.

void tm_display_prim(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                     bool disp_on, bool force_sel, STATUS_T* st) {
  drawn = vpid;
  toolkit::drawers::prim(file_index, obj_in_id, inst_id, disp_on, force_sel, st);
}

void tm_display_pin(char vpid, tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                    bool disp_on, bool force_sel, STATUS_T* st) {
  drawn = vpid;
  toolkit::drawers::pin(file_index, obj_in_id, inst_id, disp_on, force_sel, st);
}

void tm_display_net(char vpid, tm_file_index_t file_index, INTEGER16 net_id, bool disp_on,
                    STATUS_T* st) {
  drawn = vpid;
  toolkit::drawers::net(file_index, net_id, disp_on, st);
}

void tm_display_probe(char vpid, tm_file_index_t file_index, const tm_display_probe_rec_t* probe,
                      STATUS_T* st) {
  drawn = vpid;
  toolkit::drawers::probe(file_index, probe, st);
}

void tm_display_dot(char vpid, tm_point16_t pix_pt1, INTEGER16 dot_w, INTEGER32 prim_value) {
  drawn = vpid;
  toolkit::drawers::dot(pix_pt1, dot_w, prim_value);
}

void tm_display_selvertex(char vpid, tm_pointreal_t pt, STATUS_T* st) {
  drawn = vpid;
  toolkit::drawers::selvertex(pt, st);
}

void tm_display_pin_nocon(char vpid, tm_pointreal_t pt, STATUS_T* st) {
  drawn = vpid;
  toolkit::drawers::pin_nocon(pt, st);
}

void tm_display_link(char vpid, tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2,
                     INTEGER16 inst_id, STATUS_T* st) {
  drawn = vpid;
  toolkit::drawers::link(file_index, obj_id1, obj_id2, inst_id, st);
}
