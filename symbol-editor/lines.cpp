// Command handlers of what is drawn into the edit component: LINe STArt,
// LINe CONtinue, ARC COntinue and ARC STop, ADD PIN; MARk and MARk
// RECtangle; TEMplate LINe.
#include <algorithm>
#include <cstring>
#include <vector>

#include "brim6.h"
#include "tm_geometry.h"

namespace {

// Finds the graphics object that receives new lines and arcs. The id is returned unchecked, so
// callers first make sure that the edit component is live.
INTEGER16 edit_body_graphics() {
  const bm_comp_parts c = bm_parts_of_comp(bm_edit_file(), tm_vext.edit_comp_id);
  return c.body_graphics;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines and arcs.

namespace {

// The checks LINe STArt and LINe CONtinue share, in their order: 2 or 4
// words; the EDIT page is the current one (else the edit page is redrawn
// too); the point (the cursor point to two decimals, or words 3 and 4) is
// readable and inside the page; the edit component is live (refused with
// `comp_reason`). False when refused; the point in *p.
bool line_checks(INTEGER16 n, bm_array_keyword_t kw, const char* head, const char* comp_reason,
                 tm_pointreal_t* p) {
  if (!bm_count_ok(n, 2, 4, head, kw, 3)) return false;
  // Page 0 is the edit page; drawing commands are refused on the context page.
  if (tm_vext.numpage != 0) {
    bm_refuse(head, n, kw, 3, "# !! error : viewport invalid ? ");
    bm_update_darea_edit();
    return false;
  }
  const bool readable = bm_command_point(n, kw, 2, false, true, p);
  // The page test runs only if the point could be read. Its refusal shows the point instead of the
  // words typed.
  if (!readable || !bm_point_inpage(bm_edit_file(), *p)) {
    bm_line(head).point(*p).show();
    bm_show("# !! error : invalid point (outside of page ...)  ? ");
    return false;
  }
  if (!bm_edit_comp_valid(true)) {
    bm_refuse(head, n, kw, 3, comp_reason);
    return false;
  }
  return true;
}

}  // namespace

// Only records the first point and marks it on screen; no object is made and no undo step opened.
// The point in ptar[0] serves LINe CONtinue as well as ARC COntinue.
void bm_line_start_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  tm_pointreal_t p;
  if (!line_checks(*nkeyword, kw, "# LINe STArt ", "# !! error :  edit component invalid ? ", &p))
    return;
  bm_pext.nb_of_pt = 1;
  bm_pext.line_start_done = true;
  bm_pext.ptar[0] = p;
  bm_draw_half_cross(p);
  bm_line(" LINe STArt ").point(p).show();
}

// Each call makes one line object from the last stored point to the new one, so a chain of calls
// draws a polyline of separate lines.
void bm_line_continue_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  tm_pointreal_t p;
  if (!line_checks(*nkeyword, kw, "# LINe CONtinue ",
                   "# !! error :  the Edit Component is invalid ? ", &p))
    return;
  // A count above zero means there is a point to go on from. After ARC STop the count is 3, so a
  // line can continue from the end of the arc.
  if (bm_pext.nb_of_pt <= 0) {
    bm_show("# error : LINe CONtinue before LINe STArt ");
    return;
  }
  bm_new_undo_step();
  tm_vext.base_point = p;
  ++bm_pext.nb_of_pt;
  bm_pext.line_start_done = false;
  // At most 14 points are kept. When the count would reach 15, the previous point in ptar[13]
  // moves to ptar[0] and the new one goes to ptar[1], so the next line still starts where the last
  // one ended.
  if (bm_pext.nb_of_pt > 14) {
    bm_pext.ptar[0] = bm_pext.ptar[bm_pext.nb_of_pt - 2];
    bm_pext.nb_of_pt = 2;
  }
  bm_pext.ptar[bm_pext.nb_of_pt - 1] = p;
  const tm_file_index_t f = bm_edit_file();
  const INTEGER16 gr = edit_body_graphics();
  const tm_pointreal_t go = bm_abs_origin(f, gr);
  INTEGER16 type = 0, id = 0, cid = 0;
  tm_object_open(f, gr, &type, &bm_status);
  const tm_pointreal_t a = bm_pext.ptar[bm_pext.nb_of_pt - 2];
  // The graphics object stores its children relative to its own origin, so both ends are converted
  // from page coordinates first.
  const tm_pointreal_t p1{a.x - go.x, a.y - go.y};
  const tm_pointreal_t p2{p.x - go.x, p.y - go.y};
  tm_object_create(f, tm_type_line_2d, p1, &id, &bm_status);
  tm_boundsreal_t box;
  // The line takes the width last set by TEMplate LINe. It is added while the new object is open,
  // and the objects are then closed in reverse order, the line before its graphics object.
  tm_line_2dreal(0, 4, bm_pext.cur_line_width, &p1, &p2, &cid, &box, &bm_status);
  tm_object_close(f, id, &bm_status);
  tm_object_close(f, gr, &bm_status);
  bm_line(" LINe CONtinue ").point(p).show();
  // The component's bounds are brought up to date before the new line is drawn.
  bm_compute_set_new_comp_bounds(f, tm_vext.edit_comp_id, &bm_status);
  bm_draw_new_object(f, id);
}

// Stores the second point of an arc that begins at ptar[0]; the arc object itself is made by ARC
// STop.
void bm_arc_continue_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 4, "# ARC COntinue ", kw, 3)) return;
  tm_pointreal_t p;
  if (!bm_command_point(n, kw, 2, false, true, &p)) {
    bm_refuse("# ARC COntinue ", n, kw, 3, "# ! Coordinate conversion Impossible ? ");
    return;
  }
  if (!bm_point_inpage(bm_edit_file(), p)) {
    bm_line("# ARC COntinue ").point(p).show();
    bm_show("# !! Error :  point  outside of page ? ");
    return;
  }
  if (p.x == bm_pext.ptar[0].x && p.y == bm_pext.ptar[0].y) {
    bm_line("# ARC COntinue ").point(p).show();
    bm_show("# !! Error :  point 2 identical at point 1 ? ");
    return;
  }
  // The count is set, not incremented, so repeating the command replaces the second point. ARC
  // STop accepts no other count than 2.
  bm_pext.nb_of_pt = 2;
  bm_pext.ptar[1] = p;
  bm_draw_half_cross(p);
  bm_line(" ARC COntinue ").point(p).show();
}

// Takes the third point and makes the arc from the three. A third point equal to the first is
// allowed, but one equal to the second is refused.
void bm_arc_stop_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 4, "# ARC STop ", kw, 3)) return;
  tm_pointreal_t p3;
  if (!bm_command_point(n, kw, 2, false, true, &p3)) {
    bm_refuse("# ARC STop ", n, kw, 3, "# ! Coordinate conversion Impossible ? ");
    return;
  }
  auto refuse = [&](const char* head, const char* reason) {
    bm_line(head).point(p3).show();
    bm_show(reason);
  };
  if (!bm_point_inpage(bm_edit_file(), p3))
    return refuse("# ARC STop ", "# !! Error :  point  outside of page ? ");
  // A completed arc leaves the count at 3, so a second ARC STop is refused until ARC COntinue sets
  // a new second point.
  if (bm_pext.nb_of_pt != 2)
    return refuse("# ARC STop ", "# ! ARC STop ( ARC COntinue not done ) ? ");
  const tm_pointreal_t p1 = bm_pext.ptar[0], p2 = bm_pext.ptar[1];
  if (p3.x == p2.x && p3.y == p2.y)
    return refuse("# ARC STOp ", "# !! Error :  point 3 identical at point 2 ? ");
  // Three points on one line define no arc. The cross product of the offsets from p1 is zero then:
  // with p1 at (0, 0), p2 at (10000, 5000) and p3 at (20000, 10000), both products are 10000. p3
  // equal to p1 must skip this test, as it would give zero too. Offsets are first divided by 100,
  // so finer deviations don't count.
  if (p3.x != p1.x || p3.y != p1.y) {
    const int64_t a = static_cast<int64_t>((p3.y - p1.y) / 100) * ((p2.x - p1.x) / 100);
    const int64_t b = static_cast<int64_t>((p2.y - p1.y) / 100) * ((p3.x - p1.x) / 100);
    if (a - b == 0) return refuse("# ARC STop ", "# !!! Invalid ARC STop ( 3 alined points ) ? ");
  }
  auto take_point = [&] {
    bm_new_undo_step();
    bm_pext.nb_of_pt = 3;
    bm_pext.ptar[2] = p3;
  };
  // The order decides what a missing edit component leaves behind. If the point is taken first,
  // the undo step is open and the count is already 3, so ARC STop can't simply be repeated;
  // otherwise the count stays 2 and it can.
  const bool point_first = bm_arc_stop_takes_point_first();
  if (point_first) take_point();
  if (!bm_edit_comp_valid(true))
    return refuse("# ARC STOp ", "# !! Error : No Edit Component Available ? ");
  if (!point_first) take_point();
  const tm_file_index_t f = bm_edit_file();
  const INTEGER16 gr = edit_body_graphics();
  const tm_pointreal_t go = bm_abs_origin(f, gr);
  INTEGER16 type = 0, id = 0, cid = 0;
  tm_object_open(f, gr, &type, &bm_status);
  // Unlike a line, which is created at its first point, the arc object is created at (0, 0) and
  // gets its place from the three points passed next.
  tm_object_create(f, tm_type_arc3p_2d, {0, 0}, &id, &bm_status);
  const tm_pointreal_t r1{p1.x - go.x, p1.y - go.y}, r2{p2.x - go.x, p2.y - go.y},
      r3{p3.x - go.x, p3.y - go.y};
  tm_boundsreal_t box;
  tm_arc3p_2dreal(0, 4, &r1, &r2, &r3, &cid, &box, &bm_status);
  tm_object_close(f, id, &bm_status);
  tm_object_close(f, gr, &bm_status);
  bm_compute_set_new_comp_bounds(f, tm_vext.edit_comp_id, &bm_status);
  bm_line(" ARC STop ").point(p3).show();
  bm_repaint_current();
}

// ---------------------------------------------------------------------------
// Pins, marks, line width.

INTEGER16 bm_add_pin_prim(tm_file_index_t f, INTEGER16 pinfam, tm_pointreal_t p) {
  // Expects a valid pin family and a free point, since nothing is checked here; bm_add_pin_run
  // does that beforehand.
  const tm_pointreal_t fo = bm_abs_origin(f, pinfam);
  INTEGER16 type = 0, cid = 0;
  tm_object_open(f, pinfam, &type, &bm_status);
  // The pin is closed only after the loop, so both properties are created inside it and their
  // positions are offsets from the pin.
  const INTEGER16 pin = bm_create_pin(f, {p.x - fo.x, p.y - fo.y}, &bm_status);
  tm_debug(" bm_add_pin : pin %d made \n", pin);
  tm_debug(" bm_add_pin : properties of pin %d \n", pin);
  struct {
    const char* name;
    const char* value;
    bool visible;
    tm_pointreal_t pos;
  } props[2] = {{"PIN", "pin", true, {1500, -1500}}, {"PINTYPE", "pintype", false, {10000, -1500}}};
  for (const auto& pr : props) {
    INTEGER16 id = 0;
    tm_object_create(f, tm_type_property_2d, pr.pos, &id, &bm_status);
    tm_string_record_t nm, val;
    tm_copy_const(pr.name, &nm);
    tm_copy_const(pr.value, &val);
    tm_boundsreal_t box;
    tm_property_2dreal(&nm, &val, true, pr.visible, 0, 2000, 1, pr.pos, &cid, &box, &bm_status);
    tm_object_close(f, id, &bm_status);
  }
  tm_object_close(f, pin, &bm_status);
  tm_object_close(f, pinfam, &bm_status);
  return pin;
}

// The undo step is opened only after the last check, so a refused command leaves neither a pin nor
// an empty step.
void bm_add_pin_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# ADD PIN ";
  if (!bm_count_ok(n, 2, 4, head, kw, 3)) return;
  const tm_file_index_t f = bm_edit_file();
  // The component is tested twice, loosely and then strictly, so that a missing one and a deleted
  // one get different messages.
  if (!bm_edit_comp_valid(false))
    return bm_refuse(head, n, kw, 3, "# !! Error : No Edit Component Available ? ");
  if (!bm_edit_comp_valid(true))
    return bm_refuse(head, n, kw, 3, "# !! Error : Edit Component Deleted ? ");
  const bm_comp_parts c = bm_parts_of_comp(f, tm_vext.edit_comp_id);
  if (!bm_in_range(f, c.pinfam))
    return bm_refuse(head, n, kw, 3, "# !! Error :  Component Invalid ( no pin family ) ? ");
  tm_pointreal_t p;
  if (!bm_command_point(n, kw, 2, true, false, &p))
    return bm_refuse(head, n, kw, 3, "# !! Error :  parameter X or Y  Invalid ? ");
  if (!bm_point_inpage(f, p))
    return bm_refuse(head, n, kw, 3, "# !! Error :  point outside of page ? ");
  INTEGER16 other = 0;
  bool found = false;
  // Two pins at the same point are not allowed, so an existing one found there refuses the
  // command.
  bm_find_pin_at_pt1(f, p, &other, &found);
  if (found) return bm_refuse(head, n, kw, 3, "# !! Error : already existing PIN at point ? ");
  bm_new_undo_step();
  tm_debug(" bm_add_pin : start \n");
  tm_debug(" bm_add_pin : new pin at %d %d \n", p.x, p.y);
  bm_add_pin_prim(f, c.pinfam, p);
  bm_line(" ADD PIN ").point(p).show();
  bm_repaint_current();
}

namespace {

// The cursor moves to a point of a page.
void move_cursor_to(tm_pointreal_t p) {
  // bm_mark_rectangle_run copies obj_pos after this call, so it has to be set here and not left to
  // the pointer move.
  tm_vext.obj_pos = p;
  bm_warp_pointer(p);
}

}  // namespace

// With the command word alone, the current page and cursor position are marked. Otherwise the
// words name the page and the point, and the cursor is taken there.
void bm_mark_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 1, 4, "# MARk ", kw, 2)) return;
  if (n == 1) {
    if (!bm_current_page_ok("# MARk ")) return;
    bm_line(tm_vext.numpage == 0 ? " MARk Edit " : " MARk Context ").point(tm_vext.obj_pos).show();
    bm_repaint_current();
    return;
  }
  const int page = bm_page_of_word(kw[1]);
  if (page < 0)
    return bm_refuse("# MARk ", n, kw, 2,
                     "# !! error : invalid viewport name (should be edit/context) ? ");
  tm_pointreal_t p;
  if (!bm_read_point(kw[2], kw[3], &p) || !bm_point_inpage(bm_edit_file(), p))
    return bm_refuse("# MARk ", n, kw, 2, "# !! error : invalid point (outside of page ...)  ? ");
  // Page and cursor change only after the page name and the point have both been accepted, so a
  // refusal leaves them as they were.
  bm_set_page(page);
  move_cursor_to(p);
  bm_line(page == 0 ? " MARk Edit " : " MARk Context ").point(p).show();
  bm_repaint_current();
}

// Both forms end in the same tail, which stores the cursor position as the first corner of a
// rectangle. The form with words moves the cursor first, so that the tail picks up the given
// point.
void bm_mark_rectangle_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 5, "#  MARk RECtangle ", kw, 3)) return;
  if (n == 2) {
    if (!bm_current_page_ok("# MARk RECtangle ")) return;
    bm_line(tm_vext.numpage == 0 ? " MARk RECtangle edit " : " MARk RECtangle context ")
        .point(tm_vext.obj_pos)
        .show();
  } else {
    const int page = bm_page_of_word(kw[2]);
    if (page < 0)
      return bm_refuse("# MARk RECtangle ", n, kw, 3,
                       "# !! error : invalid viewport name (should be edit/context) ? ");
    tm_pointreal_t p;
    if (!bm_read_point(kw[3], kw[4], &p) || !bm_point_inpage(bm_edit_file(), p))
      return bm_refuse("# MARk RECtangle ", n, kw, 3,
                       "# !! error : invalid point (outside of page ...)  ? ");
    bm_set_page(page);
    move_cursor_to(p);
    bm_line(page == 0 ? " MARk RECtangle Edit " : " MARk RECtangle Context ").point(p).show();
  }
  // The corner is kept twice, in pixels and in page coordinates, and both copies must come from
  // the same cursor position.
  tm_vext.pixel_ptr1 = tm_vext.pixel_pos;
  bm_pext.obj_ptr1 = tm_vext.obj_pos;
  bm_pext.mark_rect_done = true;
  tm_vext.display_rectangle_todo = false;
}

// Sets the width that bm_line_continue_run gives to new lines. A word that is not a number is
// refused and the current width stays.
void bm_template_line_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 3, 3, "# TEMplate LINe ", kw, 3)) return;
  INTEGER16 w = 0;
  bool err = false;
  tm_string_to_int16(&kw[2], &w, &err);
  if (err) return bm_refuse("# TEMplate LINe ", n, kw, 3, "# !! error :  line width invalid ? ");
  // A number out of range is not refused but replaced by 64, whichever side it is on: 100 and -3
  // both give 64. The width is therefore between 1 and 64 and fits the int8_t below.
  if (w <= 0 || w > 64) {
    bm_line("# TEMplate LINe ").word(kw[2]).show();
    bm_show("# !! line width : invalid  ? max allowed : 64 ");
    w = 64;
  }
  bm_pext.cur_line_width = static_cast<int8_t>(w);
  tm_string_record_t s;
  // The echo is built from w, so it shows the width in effect, not the word typed.
  tm_int16_to_string(w, &s);
  bm_line(" TEMplate LINe  ").word(s).show();
}
