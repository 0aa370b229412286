// Command handlers of frames and components: ADD FRAme, CHAnge FRAme
// DIMension, CREate COMponent and EDIt COMponent; the modes GRId, GRId STep,
// SNAp, SMAsh and OWNer; TEMplate PAge.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brim6.h"
#include "tm_geometry.h"

namespace {

// ---- Frames ----

constexpr INTEGER32 frame_min_w = 20000;
// Smaller frames are not refused but enlarged to 20000 by 15000, with the lower-left corner held
// in place.
constexpr INTEGER32 frame_min_h = 15000;

// The frame limits of the page: the lower-left corner above 4999 and the
// upper-right corner at most 10000 below the page's far corner.
bool frame_inside(tm_pointreal_t lo, tm_pointreal_t hi, tm_pointreal_t page) {
  // The margins leave room for the outer rectangle that bm_add_frame_run draws: with the
  // lower-left corner at 5000 its edge falls exactly on 0, and at the top it reaches 10000 above
  // the frame.
  return lo.x > 4999 && lo.y > 4999 && hi.x <= page.x - 10000 && hi.y <= page.y - 10000;
}

// The live frame of a component, 0 when none.
INTEGER16 live_frame(tm_file_index_t f, INTEGER16 comp) {
  // A deleted frame counts as none, so a component whose frame was deleted can be given a new one.
  const bm_comp_parts c = bm_parts_of_comp(f, comp);
  return bm_live(f, c.frame) ? c.frame : 0;
}

}  // namespace

// Takes two corners, from the marked point and the cursor (2 words) or from typed coordinates (6
// words), and builds a frame in the edit component. The tests come first; after them the objects
// are created nested, with the "FREXP" property and two rectangles inside the frame.
void bm_add_frame_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# ADD FRAme ";
  // Cleared before the tests, so a refused command ends the rectangle mark too; the refusals
  // therefore redraw the edit area.
  bm_pext.mark_rect_done = false;
  if (n != 2 && n != 6) {
    bm_refuse(head, n, kw, 3, bm_nb_par_invalid);
    bm_update_darea_edit();
    return;
  }
  const tm_file_index_t f = bm_edit_file();
  auto refuse = [&](const char* reason) {
    bm_refuse(head, n, kw, 3, reason);
    bm_update_darea_edit();
  };
  // The two-word form reads the cursor position, which has to come from the edit viewport; typed
  // coordinates do not depend on it.
  if (n == 2 && tm_vext.numpage != 0) {
    bm_show(head);
    bm_show("# !! Error : Cursor Should be in EDIT viewport ? ");
    bm_update_darea_edit();
    return;
  }
  // The two calls separate a component that was not chosen from one that has been deleted, so that
  // each gets its own message.
  if (!bm_edit_comp_valid(false)) return refuse("# !! Error : No Edit Component Available ? ");
  if (!bm_edit_comp_valid(true)) return refuse("# !! Error : Edit Component Deleted ? ");
  const INTEGER16 comp = tm_vext.edit_comp_id;
  if (live_frame(f, comp) != 0)
    return refuse("# !! Error : FRAME already existing in component ? ");
  tm_pointreal_t c1, c2;
  if (n == 2) {
    // Points are snapped before the page test, so the test applies to the corners really used.
    c1 = bm_snap(bm_pext.obj_ptr1);
    c2 = bm_snap(tm_vext.obj_pos);
    if (!bm_point_inpage(f, c1)) {
      bm_line(head).point(c1).show();
      bm_show("# !! Error :  point (1) outside of page ? ");
      bm_update_darea_edit();
      return;
    }
    if (!bm_point_inpage(f, c2)) {
      bm_line(head).point(c2).show();
      bm_show("# !! Error :  point (2) outside of page ? ");
      bm_update_darea_edit();
      return;
    }
  } else {
    // The result of reading is kept and tested after the snap, because the message shows the
    // snapped point.
    const bool r1 = bm_read_point(kw[2], kw[3], &c1);
    c1 = bm_snap(c1);
    if (!r1 || !bm_point_inpage(f, c1)) {
      bm_line(head).point(c1).show();
      bm_show("# !! Error :  point (1) invalid or outside of page ? ");
      bm_update_darea_edit();
      return;
    }
    const bool r2 = bm_read_point(kw[4], kw[5], &c2);
    c2 = bm_snap(c2);
    if (!r2 || !bm_point_inpage(f, c2)) {
      bm_line("# ADD FRAme  ").point(c1).point(c2).show();
      bm_show("# !! Error :  point (2) invalid or outside of page ? ");
      bm_update_darea_edit();
      return;
    }
  }
  bm_new_undo_step();
  // The corners may be given in either order; from here on lo is the lower left and hi the upper
  // right.
  tm_pointreal_t lo{std::min(c1.x, c2.x), std::min(c1.y, c2.y)};
  tm_pointreal_t hi{std::max(c1.x, c2.x), std::max(c1.y, c2.y)};
  // Corners at x 30000 and 40000 are 10000 apart, so hi.x moves to 50000. The page test has to
  // follow, since this growth can push the frame over the margin.
  if (hi.x - lo.x < frame_min_w) hi.x = lo.x + frame_min_w;
  if (hi.y - lo.y < frame_min_h) hi.y = lo.y + frame_min_h;
  if (!frame_inside(lo, hi, bm_page_dim(f))) {
    bm_line(head).point(lo).point(hi).show();
    bm_show("# !! Error : Frame part outside of Page");
    bm_update_darea_edit();
    return;
  }
  bm_line(" ADD FRAme ").point(lo).point(hi).show();
  const INTEGER32 w = hi.x - lo.x, h = hi.y - lo.y;
  // Objects are placed relative to their parent, so the component's absolute origin is subtracted
  // from the page position.
  const tm_pointreal_t co = bm_abs_origin(f, comp);
  INTEGER16 type = 0, cid = 0;
  // The component is opened so that the new objects go inside it. The closes below run from the
  // innermost object outwards and must match the order of creation.
  tm_object_open(f, comp, &type, &bm_status);
  const INTEGER16 frame = bm_make_object(f, tm_type_frame, {lo.x - co.x, lo.y - co.y});
  tm_frame(&cid, &bm_status);
  const INTEGER16 pf = bm_make_object(f, tm_type_property_family, {0, 0});
  tm_property_family(&cid, &bm_status);
  // Centres a width of 25000 above the top edge: a frame of 20000 by 15000 gets its property at
  // -2500, 22500.
  const tm_pointreal_t ppos{w / 2 - 12500, h + 7500};
  const INTEGER16 prop = bm_make_object(f, tm_type_property_2d, ppos);
  tm_string_record_t name, value;
  tm_copy_const("FREXP", &name);
  // A default value: CHEck SYMbol compares these values over the whole file, so two frames left
  // with it are reported as having the same name.
  tm_copy_const("frexp", &value);
  tm_boundsreal_t box;
  tm_property_2dreal(&name, &value, false, true, 0, bm_pext.cur_prop_height, 6, ppos, &cid, &box,
                     &bm_status);
  tm_object_close(f, prop, &bm_status);
  tm_object_close(f, pf, &bm_status);
  const INTEGER16 gr = bm_make_object(f, tm_type_graphics, {0, 0});
  tm_graphics(&cid, &bm_status);
  const int8_t fill = static_cast<int8_t>(tm_iext.viewport_back_color);
  // The frame's own rectangle comes first and the surrounding one second.
  // bm_change_frame_dimension_run takes the first child as the inner one and its follower as the
  // outer one, so this order must be kept.
  const tm_pointreal_t rects[2][2] = {{{0, 0}, {w, h}}, {{-5000, -5000}, {w + 5000, h + 10000}}};
  for (const auto& r : rects) {
    const INTEGER16 id = bm_make_object(f, tm_type_rectangle_2d, r[0]);
    tm_rectangle_2dreal(0, 6, &r[0], &r[1], false, fill, &cid, &box, &bm_status);
    tm_object_close(f, id, &bm_status);
  }
  tm_object_close(f, gr, &bm_status);
  tm_object_close(f, frame, &bm_status);
  tm_object_close(f, comp, &bm_status);
  tm_set_object_selected(f, prop, true, &bm_status);
  // Done after the objects are closed, so the component's bounds take in the new frame.
  bm_compute_set_new_comp_bounds(f, comp, &bm_status);
  bm_repaint_current();
}

// Resizes the live frame of the edit component with its origin unchanged. The size is the distance
// between the marked point and the cursor (3 words) or two typed numbers (5 words), and the two
// rectangles are changed in place.
void bm_change_frame_dimension_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CHAnge FRAme DIMension ";
  bm_pext.mark_rect_done = false;
  if (!bm_count_ok(n, 3, 5, head, kw, 4)) return;
  const tm_file_index_t f = bm_edit_file();
  if (!bm_edit_comp_valid(true))
    return bm_refuse(head, n, kw, 4, "# !! Error : No Edit Component Available ? ");
  const INTEGER16 comp = tm_vext.edit_comp_id;
  const INTEGER16 frame = live_frame(f, comp);
  if (frame == 0)
    return bm_refuse(head, n, kw, 4, "# !! Error : NO FRAME existing in edit component ? ");
  tm_pointreal_t size;
  bool readable = true;
  if (n == 3) {
    const tm_pointreal_t c1 = bm_snap(bm_pext.obj_ptr1), c2 = bm_snap(tm_vext.obj_pos);
    if (!bm_point_inpage(f, c1)) {
      bm_line("# CHANGE FRAme DIMension : pt1 : ").point(c1).show();
      bm_show("# !! Error :  point (1) outside of page ? ");
      bm_update_darea_edit();
      return;
    }
    if (!bm_point_inpage(f, c2)) {
      bm_line("# CHANGE FRAme DIMension : pt2 :").point(c2).show();
      bm_show("# !! Error :  point (2) outside of page ? ");
      bm_update_darea_edit();
      return;
    }
    // Only the distances count: points at x 60000 and 20000 give a width of 40000 wherever the
    // frame stands.
    size = {std::abs(c1.x - c2.x), std::abs(c1.y - c2.y)};
  } else {
    readable = bm_read_point(kw[3], kw[4], &size);
    size = bm_snap(size);
    size = {std::abs(size.x), std::abs(size.y)};
  }
  const tm_pointreal_t fo = bm_abs_origin(f, frame);
  // The size is tested from the frame's own origin, since that is where the new upper-right corner
  // will be.
  if (!readable || !bm_point_inpage(f, {fo.x + size.x, fo.y + size.y})) {
    bm_line(head).point(size).show();
    bm_show(n == 3 ? "# !! Error : point (2) outside of page ? "
                   : "# !! Error :  point invalid or outside of page ? ");
    bm_update_darea_edit();
    return;
  }
  bm_new_undo_step();
  // Raised to the minimum before frame_inside, so the margins are tested with the final size.
  if (size.x < frame_min_w) size.x = frame_min_w;
  if (size.y < frame_min_h) size.y = frame_min_h;
  if (!frame_inside(fo, {fo.x + size.x, fo.y + size.y}, bm_page_dim(f))) {
    bm_line(head).point(size).show();
    bm_show("# !! Error : Frame part outside of Page ");
    bm_update_darea_edit();
    return;
  }
  const bm_comp_parts c = bm_parts_of_comp(f, comp);
  // Finds the rectangles by position: the first child of the frame graphics is the inner one, the
  // next the outer one. An absent one is skipped below.
  const INTEGER16 inner =
      bm_in_range(f, c.frame_graphics) ? bm_obj(f, c.frame_graphics)->child1 : 0;
  const INTEGER16 outer = bm_in_range(f, inner) ? bm_obj(f, inner)->following : 0;
  // The undo record has to be filled before the inner rectangle is changed, because the old size
  // is read from it.
  tm_undo_put_object(f, frame, tm_undo_frame_size);
  tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur;
  bm_line(" CHAnge FRAme DIMension ").point(size).show();
  if (bm_in_range(f, inner)) {
    tm_object_rectangle_rec_t* r;
    tm_rectangle_info_ptr(f, inner, &r, &bm_status);
    // Fills the record only if the current one belongs to this frame; otherwise data would be
    // written to a null pointer or to the record of another object.
    if (e != nullptr && e->object_id == frame) {
      e->UU.U1.child1 = inner;
      e->UU.U1.child2 = bm_in_range(f, outer) ? outer : 0;
      e->UU.U1.old_point = r->pt2;
      e->UU.U1.new_point = size;
    }
    r->pt2 = size;
    // The bounds are stored beside the corner point and have to change with it.
    r->gene.bounds.xmax = size.x;
    r->gene.bounds.ymax = size.y;
  }
  if (bm_in_range(f, outer)) {
    tm_object_rectangle_rec_t* r;
    tm_rectangle_info_ptr(f, outer, &r, &bm_status);
    r->pt2 = {size.x + 10000, size.y + 10000};
    r->gene.bounds.xmax = r->pt2.x;
    r->gene.bounds.ymax = r->pt2.y;
  }
  bm_compute_set_new_comp_bounds(f, comp, &bm_status);
  bm_repaint_current();
}

// Places a default component at the cursor or at a typed point, under the component family of the
// file, and makes it the edit component.
void bm_create_component_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# CREate COMponent ";
  if (!bm_count_ok(n, 2, 4, head, kw, 3)) return;
  const tm_file_index_t f = bm_edit_file();
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(f, &primary, &bm_status);
  INTEGER16 fam = 0;
  if (bm_in_range(f, primary)) {
    bm_for_children(f, primary, [&](INTEGER16 c) {
      // Keeps the first component family among the children of the primary object; fam stays 0
      // when there is none, and the command is refused below.
      if (fam == 0 && bm_obj(f, c)->object_type == tm_type_component_family) fam = c;
    });
  }
  if (!bm_in_range(f, fam))
    return bm_refuse(head, n, kw, 3, "# !! invalid file : no component father available ? ");
  // The cursor position serves when no point is typed; both are snapped and tested against the
  // page in the same way.
  tm_pointreal_t p = tm_vext.obj_pos;
  if (n == 4 && !bm_read_point(kw[2], kw[3], &p))
    return bm_refuse(head, n, kw, 3, "# !! error :  parameter x or y  invalid ? ");
  p = bm_snap(p);
  if (!bm_point_inpage(f, p))
    return bm_refuse(head, n, kw, 3, "# !! error :  point outside of page ? ");
  bm_new_undo_step();
  const tm_pointreal_t fo = bm_abs_origin(f, fam);
  INTEGER16 type = 0;
  tm_object_open(f, fam, &type, &bm_status);
  // The position is relative to the family: a point at x 50000 under a family at 10000 is stored
  // as 40000.
  const INTEGER16 comp = bm_create_default_component(
      f, {p.x - fo.x, p.y - fo.y}, bm_pext.cur_prop_height, true, false, &bm_status);
  tm_object_close(f, fam, &bm_status);
  bm_compute_set_new_comp_bounds(f, comp, &bm_status);
  bm_line(" CREate COMponent ").point(p).show();
  // No undo record keeps the previous edit component: after UNDO the edit
  // component is the new, deleted one, and the commands that add objects
  // refuse it until EDIt COMponent chooses another (or REDO brings it back).
  tm_vext.edit_comp_id = comp;
  bm_show("#!! Warning: this is now the New Edit Component .");
  bm_repaint_current();
}

// Makes the one component with a selected part the edit component. Body graphics, symbols, their
// bodies and graphics, and the frame are looked at; a second match refuses the command.
void bm_edit_component_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  bm_pext.mark_rect_done = false;
  if (n != 2) {
    bm_refuse("# EDIt COMponent ", n, kw, 3, bm_nb_par_invalid);
    bm_update_darea_edit();
    return;
  }
  const tm_file_index_t f = bm_edit_file();
  // Kept because the walk changes edit_comp_id at the first match; it is needed to restore it on a
  // second match and to fill the undo record.
  const INTEGER16 previous = tm_vext.edit_comp_id;
  INTEGER16 found = 0;
  bool twice = false;
  auto any_sel = [&](INTEGER16 fam) {
    bool any = false;
    bm_for_children(f, fam, [&](INTEGER16 c) {
      if (!any && bm_live(f, c) && bm_selected(f, c)) any = true;
    });
    return any;
  };
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    // The return skips the rest of the work for this component; the walk itself goes on.
    if (twice) return;
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    bool sel = any_sel(c.body_graphics);
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
      if (sel) return;
      const bm_symbol_parts sp = bm_parts_of_symbol(f, s);
      if (bm_selected(f, s) || (bm_in_range(f, sp.body) && bm_selected(f, sp.body)) ||
          any_sel(sp.body_graphics))
        sel = true;
    });
    if (!sel && bm_live(f, c.frame) && bm_selected(f, c.frame)) sel = true;
    if (!sel) return;
    if (found != 0) {
      twice = true;
      return;
    }
    found = comp;
    tm_vext.edit_comp_id = comp;
  });
  if (twice) {
    // Puts back the choice made at the first match, so a refused command leaves the edit component
    // as it was.
    tm_vext.edit_comp_id = previous;
    bm_show("# EDIt COMponent ");
    bm_show("# !! error : more than 1 selected component ? ");
    bm_update_darea_edit();
    return;
  }
  if (found == 0) {
    bm_show("# EDIt COMponent ");
    bm_show("# !! nothing selected for EDIt COMponent ? ");
    bm_update_darea_edit();
    return;
  }
  bm_new_undo_step();
  tm_undo_put_object(f, found, tm_undo_edit_comp);
  // The record carries the previous edit component, and is filled only if it is the one just made
  // for the component found.
  if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur; e != nullptr && e->object_id == found)
    e->UU.U1.child1 = previous;
  bm_show(" EDIt COMponent ");
  bm_repaint_current();
}

// ---------------------------------------------------------------------------
// Grid, snap, smash, owner, page template.

void bm_grid_state_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 2, "# GRId ", kw, 2)) return;
  const tm_file_index_t f = bm_edit_file();
  if (tm_const_iden_string("on", &kw[1])) {
    tm_set_grid_state(f, true, &bm_status);
    bm_show(" GRId ON ");
  } else if (tm_const_equal_string("of", &kw[1])) {
    tm_set_grid_state(f, false, &bm_status);
    bm_show(" GRId OFf ");
  } else {
    bm_refuse("# GRId ", n, kw, 2, "# !! error : 2nd parameter invalid ? ");
  }
  bm_repaint_current();
}

void bm_grid_step_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 3, 3, "# GRId STep ", kw, 3)) return;
  INTEGER32 v = 0;
  bool err = false;
  tm_string_to_real(&kw[2], &v, &err);
  if (err) return bm_refuse("# GRId STep ", n, kw, 3, "# ! GRId STep invalid ? ");
  // Rounds down to a multiple of 5000: 12000 becomes 10000, while 4999 becomes 0 and is refused
  // below, as are negative steps.
  const INTEGER32 step = (v / 5000) * 5000;
  if (step < 5000) {
    bm_line("# GRId STep ").real(step).show();
    bm_show("# ! GRId STep : too small (change to minimum step) ? ");
    return;
  }
  tm_set_grid_step(bm_edit_file(), step, &bm_status);
  bm_line(" GRId STep ").real(step).show();
  bm_repaint_current();
}

void bm_snap_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 2, "# SNAp ", kw, 2)) return;
  bool on;
  if (tm_const_equal_string("on", &kw[1])) {
    on = true;
    bm_show(" SNAp ON ");
  } else if (tm_const_equal_string("of", &kw[1])) {
    on = false;
    bm_show(" SNAp OFf ");
  } else {
    return bm_refuse("# SNAp ", n, kw, 2, "# !! error :  2nd parameter incorrect ? ");
  }
  tm_set_snap_state(bm_edit_file(), on, &bm_status);
  // The state is held in the file and in the session, and the two must agree.
  tm_iext.snap_state = on;
}

void bm_smash_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 2, "# SMAsh ", kw, 2)) return;
  if (tm_const_equal_string("on", &kw[1])) {
    bm_pext.smash_done = true;
    bm_show(" SMAsh ON ");
  } else if (tm_const_equal_string("of", &kw[1])) {
    bm_pext.smash_done = false;
    bm_show(" SMAsh OFf ");
  } else {
    bm_refuse("# SMAsh ", n, kw, 2, "# !! error :  2nd parameter incorrect ? ");
  }
}

void bm_owner_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  if (!bm_count_ok(n, 2, 2, "# OWNer ", kw, 2)) return;
  // Only the first letter counts, in either case. An empty word becomes a space, which matches no
  // owner and is refused.
  const char c = kw[1].len > 0 ? tm_upper_case(kw[1].char_[0]) : ' ';
  if (c == 'B') {
    bm_pext.owner_prop = 1;
    bm_show(" OWNer  Body ");
  } else if (c == 'P') {
    bm_pext.owner_prop = 2;
    bm_show(" OWNer  Pin ");
  } else if (c == 'F') {
    bm_pext.owner_prop = 3;
    bm_show(" OWNer  Frame ");
  } else {
    bm_refuse("# OWNer ", n, kw, 2, "# !! error :  2nd parameter incorrect ? ");
  }
}

// Tries the new page size on the live components and puts the old one back if one of them would
// fall outside. The undo step is opened only after the size has been accepted.
void bm_template_page_cmd(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  const INTEGER16 n = *nkeyword;
  const char* head = "# TEMplate PAge ";
  if (!bm_count_ok(n, 4, 4, head, kw, 3)) return;
  tm_pointreal_t size;
  if (!bm_read_point(kw[2], kw[3], &size))
    return bm_refuse(head, n, kw, 3, "# !! error : invalid  page dimension  ? ");
  if (size.x > bm_coordinate_limit || size.y > bm_coordinate_limit) {
    // A page the editor's coordinates cannot carry is refused.
    bm_line(head).words_from(n, kw, 3).show();
    bm_line("# !! error : page dimension too large ( ")
        .real(bm_coordinate_limit)
        .add("at most ) ? ")
        .show();
    return;
  }
  const tm_file_index_t f = bm_edit_file();
  // Read before the change, both for the way back on refusal and for the undo record.
  const tm_pointreal_t old = bm_page_dim(f);
  tm_set_page_dim(f, size, &bm_status);
  bool out = false;
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    // Once one component is found outside, the others are no longer tested.
    if (!out && tm_object_out_page(f, comp, bm_abs_origin(f, comp), size)) out = true;
  });
  if (out) {
    bm_refuse(head, n, kw, 3, "# !! error : object would be outside of page  ? ");
    tm_set_page_dim(f, old, &bm_status);
    return;
  }
  bm_new_undo_step();
  INTEGER16 grid = 0;
  tm_object_inq_grid_id(f, &grid, &bm_status);
  if (bm_in_range(f, grid)) {
    // The page size is recorded against the grid object, with the old and new sizes in the
    // record's two points.
    tm_undo_put_object(f, grid, tm_undo_page_size);
    if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur; e != nullptr && e->object_id == grid) {
      e->UU.U1.old_point = old;
      e->UU.U1.new_point = size;
    }
  }
  bm_line(" TEMplate PAge ").point(size).show();
  bm_repaint_current();
}
