// Drawers of single design objects on the current page, for both
// user-interface flavours: the seven drawn primitive types, the pin mark, the
// net with its segments, junction dots, probe label and marks, and the link
// line.
//
// disp_on true draws an object in its own colours, false in the page's
// background colour (erasing it); force_sel draws it as selected whatever its
// bit says. Everything goes to the page through the flavour's page target,
// which also says what the page shows and how it cuts what it draws: the
// Motif flavour draws its pages whole, the Xlib flavour skips the objects its
// viewport's view misses and cuts each line to the viewport's clip window.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tm_draw_objects.h"
#include "tm_draw_common.h"
#include "tm_geometry.h"
#include "tm_page_target.h"
#include "tm_shell_defs.h"
#include "tm_strings.h"
#include "tm_primitives.h"
#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_navigation.h"

namespace {

// Colour numbers of the page, not X pixel values: page.pixel translates them before they reach the
// graphics context.
constexpr INTEGER32 colour_red = 1;
constexpr INTEGER32 colour_green = 2;
constexpr INTEGER32 colour_magenta = 6;
constexpr INTEGER32 colour_white = 7;

const tm_page_target_t& page = tm_page_target;

// Guards the direct Xlib calls, which need both a connection and a drawable to draw on.
bool can_draw() {
  return page.display() != nullptr && page.drawable() != None;
}

// Needs the display alone, since it changes the graphics context and draws nothing. The colour
// stays in force for later calls that use the same context.
void set_fg(INTEGER32 color) {
  if (page.display() != nullptr) XSetForeground(page.display(), page.gc(), page.pixel(color));
}

// A line cut by the page; nothing when none of it is drawn.
void clipped_line(INTEGER32 x1, INTEGER32 y1, INTEGER32 x2, INTEGER32 y2) {
  if (page.clip_line(&x1, &y1, &x2, &y2)) page.line(x1, y1, x2, y2);
}

// CoordModeOrigin makes the points absolute, not steps from the previous one. The cast is needed
// because Xlib takes a non-const pointer, though it only reads the points.
void xlines(const XPoint* pts, int n) {
  if (!can_draw()) return;
  XDrawLines(page.display(), page.drawable(), page.gc(), const_cast<XPoint*>(pts), n,
             CoordModeOrigin);
}

void xfill(int x, int y, int w, int h) {
  // Sizes of zero or less must stop here: converted to unsigned, a width of -1 would become
  // 4294967295.
  if (!can_draw() || w <= 0 || h <= 0) return;
  XFillRectangle(page.display(), page.drawable(), page.gc(), x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h));
}

tm_point16_t pix(tm_pointreal_t p, STATUS_T* st) {
  // Preset so that the result is defined, as pixel 0,0, if the conversion writes nothing.
  tm_point16_t r{0, 0};
  page.to_pixel(&p, &r, st);
  return r;
}

// For distances such as radii, text heights and dot widths, which have no origin to be shifted by.
// A short distance can become 0 pixels, and the callers must cope with that.
INTEGER16 pix_len(INTEGER32 d, STATUS_T* st) {
  INTEGER16 r = 0;
  page.length_to_pixel(d, &r, st);
  return r;
}

// Narrows without a check, so callers must pass values that fit 16 bits, such as line ends already
// cut by the page.
tm_point16_t P(int x, int y) {
  return {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)};
}

// The pixel ends of the line between design points a and b, which pix turned
// into pa and pb: cut along the line's own path where the conversion held an
// end at its limit. False: none of the line is drawn.
bool line_ends(tm_pointreal_t a, tm_pointreal_t b, tm_point16_t pa, tm_point16_t pb, INTEGER32* x1,
               INTEGER32* y1, INTEGER32* x2, INTEGER32* y2) {
  // The design points are needed beside the pixels because a held end has lost the slope. With x
  // held at its limit and y left as it was, joining the two pixels would draw the line at a wrong
  // angle.
  const tm_boundsreal_t& area = page.pixel_bounds();
  return tm_line_to_pixels(a, b, pa, pb, page.view(), page.view_scale(), P(area.xmin, area.ymin),
                           x1, y1, x2, y2);
}

// The line between design points a and b (converted to pa and pb), cut by
// the page.
void design_line(tm_pointreal_t a, tm_pointreal_t b, tm_point16_t pa, tm_point16_t pb) {
  INTEGER32 x1, y1, x2, y2;
  // line_ends must come first: it supplies the true path in whole numbers, and clipped_line then
  // cuts that path to what the page draws.
  if (line_ends(a, b, pa, pb, &x1, &y1, &x2, &y2)) clipped_line(x1, y1, x2, y2);
}

// The colour rule: erasing takes the background; a selected object the
// selection colour and dash style 3; any other its own colour and style.
struct Look {
  INTEGER32 color;
  INTEGER16 style;
};

// Erasing is tested first, so it wins over selection. For an object of colour 5 and style 2,
// erasing gives the background with style 2, selection gives the selection colour with style 3,
// and otherwise it stays 5 and 2.
Look look_of(bool disp_on, bool selected, INTEGER32 color, INTEGER16 style) {
  if (!disp_on) return {page.background(), style};
  if (selected) return {tm_vext.color_obj_selected, 3};
  return {color, style};
}

// The instance record named by inst_id, or none.
const tm_object_instance_rec_t* instance_of(tm_file_index_t file_index, INTEGER16 inst_id,
                                            STATUS_T* st) {
  // Null also covers an id that names another kind of object, so callers need not check the type.
  // The upper end of the id range is not tested here and is left to them.
  if (inst_id <= 0) return nullptr;
  tm_object_gene_rec_t* g = tm_object_at(file_index, inst_id, st);
  if (g->object_type != tm_type_instance) return nullptr;
  return reinterpret_cast<const tm_object_instance_rec_t*>(g);
}

// w parallel thin lines from a to b, the i-th shifted by i - d across the
// line (in y when the line is flatter than steep, else in x).
void draw_band(tm_point16_t a, tm_point16_t b, INTEGER32 w, INTEGER32 d, bool flat) {
  // The shifts run from 1 - d to w - d. With w 1 and d 1 the single line is not shifted; with w 4
  // and d 3 the shifts are -2, -1, 0 and 1, so the band lies about the true line.
  for (INTEGER32 i = 1; i <= w; ++i) {
    const int s = i - d;
    if (flat)
      page.line(a.x, a.y + s, b.x, b.y + s);
    else
      page.line(a.x + s, a.y, b.x + s, b.y);
  }
}

// The small diamond drawn in place of a tiny circle or arc.
void small_diamond(tm_point16_t c, INTEGER16 r) {
  // Four corners at distance r from the centre, with the first repeated as the fifth point because
  // XDrawLines does not close a figure.
  const XPoint pts[5] = {{static_cast<short>(c.x - r), c.y},
                         {c.x, static_cast<short>(c.y + r)},
                         {static_cast<short>(c.x + r), c.y},
                         {c.x, static_cast<short>(c.y - r)},
                         {static_cast<short>(c.x - r), c.y}};
  xlines(pts, 5);
}

// The four sides of the rectangle with opposite corners a and b, each cut by
// the page.
void outline(tm_point16_t a, tm_point16_t b) {
  // Cutting the sides one by one keeps the visible sides of a rectangle that lies partly outside,
  // where a test of the corners would lose them.
  clipped_line(a.x, a.y, b.x, a.y);
  clipped_line(b.x, a.y, b.x, b.y);
  clipped_line(b.x, b.y, a.x, b.y);
  clipped_line(a.x, b.y, a.x, a.y);
}

// The dots of a grid over the page's view.
void grid_dots(const tm_object_grid_rec_t* grid, tm_point16_t o, tm_point16_t g2, INTEGER32 color) {
  const tm_boundsreal_t& area = page.pixel_bounds();
  set_fg(color);
  if (!can_draw()) return;
  // Dots are gathered and sent in batches, which saves an X request per dot. A grid of 1000 dots
  // goes out as 512 and then 488.
  XPoint buf[512];
  int nbuf = 0;
  auto flush = [&]() {
    if (nbuf > 0)
      XDrawPoints(page.display(), page.drawable(), page.gc(), buf, nbuf, CoordModeOrigin);
    nbuf = 0;
  };
  tm_grid_dot_walk(grid->step_point, page.view(), page.view_scale(), P(area.xmin, area.ymin),
                   page.clip_bounds(), o, g2, [&](int x, int y) {
                     buf[nbuf++] = {static_cast<short>(x), static_cast<short>(y)};
                     // The buffer is emptied as soon as the last slot is filled; a later test
                     // would let the next dot be written past its end.
                     if (nbuf == 512) flush();
                   });
  // Sends the remainder, which the test for a full buffer never does. With no dots left, flush
  // makes no X call.
  flush();
}

// p lies more than `margin` pixels inside the page's clip bounds.
bool strictly_inside(tm_point16_t p, int margin) {
  // The comparisons are strict on both sides. With bounds 0 to 100 and margin 3, the coordinates 4
  // to 96 pass, while 3 and 97 fail.
  const tm_boundsreal_t& a = page.clip_bounds();
  return a.xmin + margin < p.x && p.x < a.xmax - margin && a.ymin + margin < p.y &&
         p.y < a.ymax - margin;
}

void end_drawing(STATUS_T* st) {
  // On a page without this flag, st keeps what the last call left in it, so callers cannot rely on
  // success being set after a drawing.
  if (page.ends_with_success) st->all = tm_operation_ok;
}

}  // namespace

namespace toolkit::drawers {

// ---------------------------------------------------------------------------
// Primitives.

void prim(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id, bool disp_on,
          bool force_sel, STATUS_T* st) {
  // The page may refuse the drawing here, before the id has been looked at.
  if (!page.enter(tm_page_drawer_t::prim, file_index, obj_in_id, st)) return;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_in_id, st);
  const INTEGER16 type = g->object_type;
  // Tags draw nothing. They leave before the type range is tested, so a tag cannot be reported
  // there as an invalid type.
  if (type == tm_type_tag) return;
  if (g->status & tm_status_deleted) return;
  // An invisible grid goes on, because its outline is still drawn; the grid case below leaves out
  // just its dots.
  if ((g->status & tm_status_unvisible) && type != tm_type_grid_2d) return;
  const bool selected = force_sel || (g->status & tm_status_selected) != 0;
  // The test relies on the drawn types being numbered without a break from the arc to the
  // property. A new drawn type needs a number in this range and a case in the switch.
  if (type < tm_type_arc3p_2d || type > tm_type_property_2d) {
    tm_debug(
        "DEbug  :  tm_display_prim  :  STEP1 :  file_index=%d   "
        "obj_id=%d(%d)type=%d(%s)(a:%d,p:%d) "
        "\n",
        file_index, obj_in_id, inst_id, type, tm_type_name(type), tm_type_arc3p_2d,
        tm_type_property_2d);
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (page.blocked()) return;
  // A grid skips this test and is cut later, its sides by outline and its dots by the walk in
  // grid_dots.
  if (type != tm_type_grid_2d && !page.in_view(file_index, obj_in_id, inst_id, st)) return;

  tm_pointreal_t O{0, 0};
  // O is the absolute origin, already placed through the instance. The other points of an object
  // are stored as offsets from it, so the two helpers below need O before they can place them.
  tm_object_abs_origin(file_index, obj_in_id, inst_id, &O, st);
  const tm_point16_t o = pix(O, st);
  // Keeps the design point, which line_ends needs to follow the true path; through goes straight
  // to pixels, for points that are not the end of a cut line.
  auto through_pt = [&](tm_pointreal_t d) {
    tm_pointreal_t p;
    page.through_instance(file_index, inst_id, O, d, &p, st);
    return p;
  };
  auto through = [&](tm_pointreal_t d) { return pix(through_pt(d), st); };

  switch (type) {
    case tm_type_arc3p_2d: {
      auto* a = reinterpret_cast<tm_object_arc_rec_t*>(g);
      const tm_pointreal_t P2 = through_pt(a->pt2), P3 = through_pt(a->pt3);
      const tm_point16_t p2 = pix(P2, st), p3 = pix(P3, st);
      if (!page.shows_arc(o, p2, p3)) break;
      const tm_point16_t c = through(a->center);
      const INTEGER16 r = pix_len(a->rad, st);
      // Only the colour of the look is used: an arc keeps style 0 even when it is selected.
      page.set_line(0, look_of(disp_on, selected, a->border_color, 0).color, st);
      if (r > 5) {
        // The angles are stored for the unplaced arc, so they are adjusted to the instance before
        // drawing. The page takes a start and an extent, hence a2 - a1 and not the end angle.
        INTEGER32 a1 = tm_arc_angle_reduce(a->angle1), a2 = tm_arc_angle_reduce(a->angle2);
        tm_arc_abs_difang(file_index, inst_id, &a1, &a2, st);
        if (can_draw()) page.arc(c, r, a1, a2 - a1);
      } else if ((o.x != p2.x && o.y != p2.y) || (p2.x != p3.x && p2.y != p3.y)) {
        // At 5 pixels or less the arc becomes its two chords, provided one of them is slanted in
        // pixels. With o 10,10, p2 10,12 and p3 12,12 both chords follow an axis, so the diamond
        // is drawn instead.
        INTEGER32 x1, y1, x2, y2;
        if (line_ends(O, P2, o, p2, &x1, &y1, &x2, &y2)) page.line(x1, y1, x2, y2);
        if (line_ends(P2, P3, p2, p3, &x1, &y1, &x2, &y2)) page.line(x1, y1, x2, y2);
      } else {
        small_diamond(c, r);
      }
      break;
    }
    case tm_type_circle_2d: {
      auto* c = reinterpret_cast<tm_object_circle_rec_t*>(g);
      const INTEGER16 r = pix_len(c->rad, st);
      if (!page.shows_circle(o.x, o.y, r)) break;
      // The stored style is checked although the circle is drawn with style 0. The check is left
      // out in one case: the circle is shown as selected on a page that does not ask for it then.
      if ((page.circle_style_when_selected || !(disp_on && selected)) &&
          !tm_line_style_valid(c->border_style))
        tm_set_status(tm_ui_code_invalid_style, st);
      page.set_line(0, look_of(disp_on, selected, c->border_color, 0).color, st);
      if (r > 5) {
        // XDrawArc takes the upper left corner and the size of the enclosing square, not a centre.
        // A circle at 100,100 with radius 10 gives the corner 90,90 and the sides 20.
        if (can_draw())
          XDrawArc(page.display(), page.drawable(), page.gc(), o.x - r, o.y - r,
                   static_cast<unsigned>(2 * r), static_cast<unsigned>(2 * r), 0, tm_full_turn);
      } else {
        small_diamond(o, r);
      }
      break;
    }
    case tm_type_grid_2d: {
      auto* gr = reinterpret_cast<tm_object_grid_rec_t*>(g);
      // The opposite corner is added to O directly and not taken through the instance, so a grid
      // is not turned with one.
      const tm_point16_t g2 = pix({O.x + gr->opposite_pt.x, O.y + gr->opposite_pt.y}, st);
      page.set_line(0, colour_magenta, st);
      outline(o, g2);
      // Both conditions govern the dots alone. Selection plays no part in a grid: the dots are
      // white or, when erasing, in the background colour.
      if ((g->status & tm_status_unvisible) == 0 && gr->grid_on)
        grid_dots(gr, o, g2, disp_on ? colour_white : page.background());
      break;
    }
    case tm_type_line_2d: {
      auto* l = reinterpret_cast<tm_object_line_rec_t*>(g);
      const tm_pointreal_t P2 = through_pt(l->pt2);
      INTEGER32 x1, y1, x2, y2;
      if (!line_ends(O, P2, o, pix(P2, st), &x1, &y1, &x2, &y2)) break;
      // The spans are whole: ends up to 40000 pixels apart, a span cut to
      // 16 bits would turn negative and its width growth divide by zero.
      const INTEGER32 deltx = std::abs(x2 - x1), delty = std::abs(y2 - y1);
      // Both ends on one pixel: nothing is drawn, and the width growth below is not asked to work
      // from two zero spans.
      if (deltx == 0 && delty == 0) break;
      // The spans above were measured before this cut on purpose: width and direction then follow
      // the whole line, and a line does not change its thickness as the view moves along it.
      if (!page.clip_line(&x1, &y1, &x2, &y2)) break;
      const Look lk = look_of(disp_on, selected, l->line_color, l->line_style);
      if (!tm_line_style_valid(lk.style)) tm_set_status(tm_ui_code_invalid_style, st);
      page.set_line(lk.style, lk.color, st);
      INTEGER32 w = l->line_width;
      if (w < 1) tm_set_status(tm_code_invalid_line_2d, st);
      // draw_band shifts its lines along an axis, so a slanted band is thinner across than its
      // count of lines: at 45 degrees about 0.7 of w. The width is therefore grown by the slope
      // before the band is drawn.
      w = tm_line_grown_width(w, deltx, delty);
      // Centres the band, with one pixel of choice left to the page. For w 4, a line_shift of 1
      // gives d 3 and shifts -2 to 1, while 0 gives d 2 and shifts -1 to 2.
      const INTEGER32 d = w < 2 ? 1 : w / 2 + page.line_shift;
      draw_band(P(x1, y1), P(x2, y2), w, d, deltx > delty);
      break;
    }
    case tm_type_polyline5_2d:
    case tm_type_polyline_2d: {
      // The two polyline records differ, so each branch reads its own and hands the count, points,
      // colour and style to one common loop.
      INTEGER16 n;
      const tm_pointreal_t* pts;
      INTEGER32 color;
      INTEGER16 style = 0;
      if (type == tm_type_polyline5_2d) {
        auto* p = reinterpret_cast<tm_object_polyline5_rec_t*>(g);
        // A larger stored count is cut to 5, and below to 16, so that the loop cannot run beyond
        // that many points.
        n = p->n_points > 5 ? 5 : p->n_points;
        pts = p->points;
        color = p->line_color;
      } else {
        auto* p = reinterpret_cast<tm_object_polyline_rec_t*>(g);
        n = p->n_points > 16 ? 16 : p->n_points;
        pts = p->points;
        color = p->line_color;
        style = p->line_style;
      }
      // With fewer than two points the loop draws nothing anyway. Leaving here also spares the
      // style check and the change of the line settings.
      if (page.skip_short_polylines && n < 2) break;
      Look lk = look_of(disp_on, selected, color, style);
      if (type == tm_type_polyline5_2d) {
        // Overrides the dash style 3 that look_of gives a selected object: this type shows its
        // selection by colour alone.
        lk.style = 0;
      } else if (!tm_line_style_valid(lk.style)) {
        tm_set_status(tm_ui_code_invalid_style, st);
      }
      page.set_line(lk.style, lk.color, st);
      // The first corner is O, so pts[0] is not read. With n 3 the loop draws O to pts[1] and then
      // pts[1] to pts[2]. The design point and its pixel must advance together, since design_line
      // takes them as a pair.
      tm_pointreal_t prev_pt = O;
      tm_point16_t prev = o;
      for (int i = 2; i <= n; ++i) {
        const tm_pointreal_t Q = through_pt(pts[i - 1]);
        const tm_point16_t q = pix(Q, st);
        design_line(prev_pt, Q, prev, q);
        prev_pt = Q;
        prev = q;
      }
      break;
    }
    case tm_type_rectangle_2d: {
      auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(g);
      const Look lk = look_of(disp_on, selected, r->line_color, r->line_style);
      const tm_point16_t p2 = through(r->pt2);
      if (r->filled) {
        if (!page.shows_box(o.x, o.y, p2.x, p2.y)) break;
        set_fg(lk.color);
        // X wants the upper left corner and positive sizes, but p2 may lie on either side of o.
        // For o 50,80 and p2 20,100 this fills from 20,80 with width 30 and height 20.
        xfill(o.x < p2.x ? o.x : p2.x, o.y < p2.y ? o.y : p2.y, std::abs(o.x - p2.x),
              std::abs(o.y - p2.y));
      } else {
        if (!tm_line_style_valid(lk.style)) tm_set_status(tm_ui_code_invalid_style, st);
        page.set_line(lk.style, lk.color, st);
        outline(o, p2);
      }
      break;
    }
    case tm_type_property_2d: {
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
      const INTEGER32 color = look_of(disp_on, selected, p->line_color, 0).color;
      const INTEGER16 h = pix_len(p->height, st);
      // The direction follows the property's own rotation and that of its instance. For an inst_id
      // of 1 or less, or one that names no instance, a null is passed and the property's rotation
      // is all there is.
      const INTEGER16 c = tm_property_direction(
          p->rotate, inst_id > 1 ? instance_of(file_index, inst_id, st) : nullptr);
      tm_string_record_t text;
      kv_value_text(&p->nvalue, &text);
      page.text(&text, p->nvalue.len, o.x, o.y, h, c, color, page.background(), st);
      break;
    }
    default:
      break;
  }
  // An object that a case left with break because it is out of view still ends here; the early
  // returns above do not pass through this step.
  end_drawing(st);
}

void pin(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id, bool disp_on,
         bool force_sel, STATUS_T* st) {
  if (!page.enter(tm_page_drawer_t::pin, file_index, obj_in_id, st)) return;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g =
      tm_object_of_type(file_index, obj_in_id, tm_type_pin, st, [&](const char* found) {
        tm_debug(" tm_display_pin  :  file_index : %d    obj_id : %d", file_index, obj_in_id);
        tm_debug("  type : %15s\n", found);
      });
  if (g->status & (tm_status_deleted | tm_status_unvisible)) return;
  const bool selected = force_sel || (g->status & tm_status_selected) != 0;
  if (page.blocked()) return;
  if (!page.in_view(file_index, obj_in_id, inst_id, st)) return;
  const INTEGER32 color = !disp_on   ? page.background()
                          : selected ? tm_vext.color_obj_selected
                                     : colour_red;
  page.set_line(0, color, st);
  tm_pointreal_t O{0, 0};
  tm_object_abs_origin(file_index, obj_in_id, inst_id, &O, st);
  const INTEGER32 d = tm_vext.dim_pin;
  // The corners of a diamond reaching d design units from the origin, with the first repeated to
  // close it. Working in design units makes the mark grow and shrink with the view.
  const tm_pointreal_t offs[5] = {{-d, 0}, {0, d}, {d, 0}, {0, -d}, {-d, 0}};
  tm_pointreal_t c[5];
  tm_point16_t q[5];
  for (int i = 0; i < 5; ++i) {
    page.through_instance(file_index, inst_id, O, offs[i], &c[i], st);
    q[i] = pix(c[i], st);
  }
  // Four lines join the five points. Each is cut along its own path, so a pin at the edge of the
  // page keeps the part that shows.
  for (int i = 0; i < 4; ++i) design_line(c[i], c[i + 1], q[i], q[i + 1]);
  end_drawing(st);
}

// ---------------------------------------------------------------------------
// Nets.

void net(tm_file_index_t file_index, INTEGER16 net_id, bool disp_on, STATUS_T* st) {
  if (!page.enter(tm_page_drawer_t::net, file_index, net_id, st)) return;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(net_id, highest, st,
              [&] { tm_debug(" tm_display_net : net_id invalid !! :%d\n", net_id); });
  auto* rec = reinterpret_cast<tm_object_net_rec_t*>(tm_object_at(file_index, net_id, st));
  if (rec->gene.object_type != tm_type_net) {
    tm_debug(" tm_display_net : object_type invalid !! : %15s\n",
             tm_type_name(rec->gene.object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (rec->gene.status & (tm_status_deleted | tm_status_unvisible)) return;
  if (!tm_vext.display_on || page.blocked()) return;
  if (!page.in_view(file_index, net_id, 0, st)) return;
  const bool net_selected = (rec->gene.status & tm_status_selected) != 0;
  if (rec->ptrto_probe != nullptr) probe(file_index, rec->ptrto_probe, st);

  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  // The width comes from the file and is the same for the whole net, so it is converted once,
  // before the walk over the segments.
  const INTEGER16 dot_w = pix_len(h->U1.dot_width, st);

  // Decides whether a lone pin end is marked. A live property named NET or two live segments count
  // as a connection; a net with one segment and no such property does not.
  bool connected = false;
  INTEGER16 prop = 0;
  tm_inq_first_net_property_id(file_index, net_id, &prop, st);
  while (prop >= 1 && prop <= highest) {
    auto* p = reinterpret_cast<tm_object_property_rec_t*>(tm_object_at(file_index, prop, st));
    if ((p->gene.status & tm_status_deleted) == 0) {
      // force_sel is false, so a property shows its own selection bit even when the net is
      // selected.
      prim(file_index, prop, 0, disp_on, false, st);
      if (tm_const_iden_name("NET", &p->name)) connected = true;
    }
    tm_inq_next_net_property_id(file_index, &prop, st);
  }

  INTEGER16 seg = 0;
  if (!connected) {
    int live = 0;
    tm_inq_first_net_segment_id(file_index, net_id, &seg, st);
    // Counting stops at the second live segment, because more would not change the answer.
    while (seg >= 1 && seg <= highest && live < 2) {
      if (!tm_object_deleted(file_index, seg, st)) ++live;
      tm_inq_next_net_segment_id(file_index, &seg, st);
    }
    connected = live >= 2;
  }

  tm_inq_first_net_segment_id(file_index, net_id, &seg, st);
  // The step to the next segment stands in the loop head so that the continue statements below
  // still advance; in the body they would skip it and repeat the same segment forever.
  for (; seg >= 1 && seg <= highest; tm_inq_next_net_segment_id(file_index, &seg, st)) {
    auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(file_index, seg, st));
    if (s->gene.status & tm_status_deleted) continue;
    // Comes before the ends are read, because the calls below use the two vertex ids to look up
    // records.
    tm_check_segment_ends(file_index, net_id, s, seg, highest, st);
    const tm_segment_end_t e[2] = {tm_segment_end(file_index, s->vertex1, st),
                                   tm_segment_end(file_index, s->vertex2, st)};
    // Selecting both ends is enough to show the segment as selected, even if the net is not. With
    // one end selected the line keeps its own colour and just that end is marked.
    const bool seg_selected = net_selected || (e[0].selected && e[1].selected);
    const Look lk = look_of(disp_on, seg_selected, s->line_color, s->line_style);
    const INTEGER16 ends[2] = {s->vertex1, s->vertex2};
    // Marks and dots are handled before the line is cut, so an end in view keeps its dot even
    // where the line is skipped. The line is drawn afterwards, over them.
    for (int k = 0; k < 2; ++k) {
      // The unconnected-pin mark belongs to a pin: a first end that is a
      // vertex gets none.
      const bool at_pin = tm_object_at(file_index, ends[k], st)->object_type == tm_type_pinpropfam;
      if (k == 0 && at_pin && !connected) pin_nocon(e[k].point, st);
      if (e[k].selected && !seg_selected) selvertex(e[k].point, st);
      if (e[k].dotted)
        dot(pix(e[k].point, st), dot_w, e[k].selected ? tm_vext.color_obj_selected : s->line_color);
    }
    if (s->line_width < 1) {
      tm_debug(" tm_display_net : line_width  invalid !! : %d     net_id : %d   segment_id :%d\n",
               s->line_width, net_id, seg);
      tm_set_status(tm_code_invalid_line_2d, st);
    }
    const tm_point16_t p1 = pix(e[0].point, st), p2 = pix(e[1].point, st);
    INTEGER32 x1, y1, x2, y2;
    if (!line_ends(e[0].point, e[1].point, p1, p2, &x1, &y1, &x2, &y2)) continue;
    const INTEGER32 deltx = std::abs(x2 - x1), delty = std::abs(y2 - y1);
    if (!page.clip_line(&x1, &y1, &x2, &y2)) continue;
    // A style is checked only once some of the line remains to be drawn, so an invalid one goes
    // unreported while its segment is out of view.
    if (!tm_line_style_valid(lk.style)) {
      tm_debug(" tm_display_net : line style invalid !! :    net_id : %d   segment_id :%d\n",
               net_id, seg);
      tm_set_status(tm_ui_code_invalid_style, st);
    }
    page.set_line(lk.style, lk.color, st);
    const INTEGER32 w = tm_line_grown_width(s->line_width, deltx, delty);
    // Centres the band as for a single line, but with a fixed 1 in place of the page's line_shift:
    // w 3 gives d 2 and the shifts -1, 0 and 1.
    const INTEGER32 d = w < 2 ? 1 : w / 2 + 1;
    draw_band(P(x1, y1), P(x2, y2), w, d, deltx > delty);
  }
  end_drawing(st);
}

void probe(tm_file_index_t file_index, const tm_display_probe_rec_t* label, STATUS_T* st) {
  if (!page.enter(tm_page_drawer_t::probe, file_index, label->vertex, st)) return;
  if (page.mark_size(tm_page_mark_t::probe) <= 0) return;
  // Keeps the low 16 bits of the length. A length of 40000 becomes -25536 here, so the next test
  // compares it as unsigned; a signed test against 200 would let it through.
  const INTEGER16 n = static_cast<INTEGER16>(label->name.len & 0xffff);
  if (static_cast<uint16_t>(n) > 200) {
    tm_debug(" tm_display_probe : name len : %d", n);
    tm_debug(" name(5) : \"%.5s\"\n", label->name.char_);
    tm_set_status(tm_code_invalid_string, st);
  }
  if (n <= 0 || !tm_vext.display_on) return;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(label->vertex, highest, st,
              [&] { tm_debug(" tm_display_probe : vertex_id :%d\n", label->vertex); });
  tm_object_gene_rec_t* g = tm_object_at(file_index, label->vertex, st);
  if (g->object_type != tm_type_vertex_2d && g->object_type != tm_type_pinpropfam) {
    tm_debug(" tm_display_probe : object_type : %15s\n", tm_type_name(g->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  if (g->status & tm_status_deleted) return;
  tm_pointreal_t V = g->origin;
  // The origin stored with a pinpropfam is not its place on the page and must be resolved first; a
  // vertex's own origin is used as it stands.
  if (g->object_type == tm_type_pinpropfam) tm_pin_abs_origin(file_index, label->vertex, &V, st);

  // The leader from V to P1, the box from P1 to P2 (wide enough for the
  // name), each corner strictly inside the page by 3 pixels.
  const tm_point16_t v = pix(V, st);
  // The label is drawn whole or not at all. Testing V, P1 and P2 is enough, since the other two
  // corners of the upright box share their coordinates with P1 and P2.
  if (!strictly_inside(v, 3)) return;
  const tm_pointreal_t P1{V.x + 5000, V.y + 5000};
  const tm_point16_t p1 = pix(P1, st);
  if (!strictly_inside(p1, 3)) return;
  // The width grows by 6250 for each character. With V at 0,0 and a name of 4, P1 is 5000,5000 and
  // P2 is 35000,15000, a box of 30000 by 10000.
  const tm_pointreal_t P2{P1.x + 5000 + n * 6250, P1.y + 10000};
  const tm_point16_t p2 = pix(P2, st);
  if (!strictly_inside(p2, 3)) {
    tm_debug("  tm_display_probe : point_pt2_outside  : \n");
    return;
  }
  page.set_line(0, colour_white, st);
  const tm_point16_t stem[2] = {v, p1};
  page.polyline(2, stem, st);
  const tm_point16_t box[5] = {p1, P(p1.x, p2.y), p2, P(p2.x, p1.y), p1};
  page.polyline(5, box, st);
  // The text starts 2500 in from P1 on both axes, which leaves a margin inside the box for letters
  // 5000 high.
  const tm_point16_t t = pix({V.x + 7500, V.y + 7500}, st);
  page.text(&label->name, n, t.x, t.y, pix_len(5000, st), 0, colour_white, page.background(), st);
  end_drawing(st);
}

void dot(tm_point16_t pix_pt1, INTEGER16 dot_w, INTEGER32 prim_value) {
  // A dot too small for one pixel at the current scale converts to 0 and is left out.
  if (dot_w <= 0) return;
  if (!page.shows_box(pix_pt1.x - dot_w, pix_pt1.y - dot_w, pix_pt1.x + dot_w, pix_pt1.y + dot_w))
    return;
  set_fg(prim_value);
  // dot_w is half the side: at 100,100 with dot_w 3 the square starts at 97,97 and measures 6 by
  // 6.
  xfill(pix_pt1.x - dot_w, pix_pt1.y - dot_w, 2 * dot_w, 2 * dot_w);
}

void selvertex(tm_pointreal_t pt, STATUS_T* st) {
  if (!page.enter(tm_page_drawer_t::selvertex, 0, 0, st)) return;
  const int d = page.mark_size(tm_page_mark_t::selvertex);
  if (d <= 0) return;
  const tm_point16_t p = pix(pt, st);
  // The mark reaches 2 * d sideways and d up and down, so this margin keeps it wholly inside, with
  // a pixel to spare on the wide side.
  if (!strictly_inside(p, 2 * d + 1)) return;
  page.set_line(0, colour_green, st);
  const int x = p.x, y = p.y;
  // One stroke draws two triangles that meet at the vertex, since the third line crosses from one
  // side to the other through the centre. For d 2 at 50,50 the corners lie at x 46 and 54, y 48
  // and 52.
  const tm_point16_t pts[6] = {
      P(x, y), P(x - 2 * d, y - d), P(x - 2 * d, y + d), P(x + 2 * d, y - d), P(x + 2 * d, y + d),
      P(x, y)};
  page.polyline(6, pts, st);
}

void pin_nocon(tm_pointreal_t pt, STATUS_T* st) {
  if (!page.enter(tm_page_drawer_t::pin_nocon, 0, 0, st)) return;
  const int d = page.mark_size(tm_page_mark_t::pin_nocon);
  if (d <= 0) return;
  const tm_point16_t p = pix(pt, st);
  // The margin is the reach of the larger of the two diamonds below, which is k = d + 1.
  if (!strictly_inside(p, d + 1)) return;
  page.set_line(0, colour_white, st);
  const int x = p.x, y = p.y;
  // Two nested diamonds, one pixel apart, make the outline look thicker than that of a pin.
  for (int k = d; k <= d + 1; ++k) {
    const tm_point16_t pts[5] = {P(x - k, y), P(x, y + k), P(x + k, y), P(x, y - k), P(x - k, y)};
    page.polyline(5, pts, st);
  }
}

// ---------------------------------------------------------------------------
// The link line.

void link(tm_file_index_t file_index, INTEGER16 obj_id1, INTEGER16 obj_id2, INTEGER16 inst_id,
          STATUS_T* st) {
  page.enter(tm_page_drawer_t::link, file_index, 0, st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(obj_id1, highest, st, [&] { tm_debug(" tm_display_link : obj_id1 :%d\n", obj_id1); });
  tm_check_id(obj_id2, highest, st, [&] { tm_debug(" tm_display_link : obj_id2 :%d\n", obj_id2); });
  // Compared as unsigned so that one test does both ends: 0, meaning no instance, passes, while -1
  // becomes 65535 and is rejected.
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_display_link : inst_id :%d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  // A deleted end is not an error: the message is written and the line is left out without setting
  // an error code. The same goes for the second object and for a blocked view port.
  if (tm_object_deleted(file_index, obj_id1, st)) {
    tm_debug(" tm_display_link : deleted : obj_id1 : %d\n", obj_id1);
    return;
  }
  if (tm_object_deleted(file_index, obj_id2, st)) {
    tm_debug(" tm_display_link : deleted : obj_id2 : %d\n", obj_id2);
    return;
  }
  if (page.blocked()) {
    tm_debug(" tm_display_link : view port blocked : %d\n", tm_vext.viewport_current);
    return;
  }
  // One end in view is enough to go on, since the line may then show in part.
  if (!page.in_view(file_index, obj_id1, inst_id, st) &&
      !page.in_view(file_index, obj_id2, inst_id, st)) {
    tm_debug(" ==== tm_display_link  :  not to display \n");
    return;
  }
  tm_pointreal_t a{0, 0}, b{0, 0};
  tm_object_abs_origin(file_index, obj_id1, inst_id, &a, st);
  tm_object_abs_origin(file_index, obj_id2, inst_id, &b, st);
  const tm_point16_t pa = pix(a, st), pb = pix(b, st);
  page.set_line(0, colour_white, st);
  INTEGER32 x1, y1, x2, y2;
  // The order matters: line_ends fills in the ends, clip_line cuts them in place, and the X call
  // follows only if both left something to draw.
  if (line_ends(a, b, pa, pb, &x1, &y1, &x2, &y2) && page.clip_line(&x1, &y1, &x2, &y2) &&
      can_draw())
    XDrawLine(page.display(), page.drawable(), page.gc(), x1, y1, x2, y2);
  // Sets success whatever the page says, unlike end_drawing, which leaves that to the page's flag.
  st->all = tm_operation_ok;
}

}  // namespace toolkit::drawers
