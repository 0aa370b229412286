// GROw SYMbol: scaling every component, its frame, its instantiated
// symbols and the page by a coefficient.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brim6.h"
#include "tm_geometry.h"

// ---------------------------------------------------------------------------
// GROw SYMbol.

namespace {

// Counts the whole 5000-unit steps in a coordinate, so 12000 gives 2 and -12000 gives -2. grow()
// scales such counts and multiplies by 5000 again, which puts the page size and the component
// origins on multiples of 5000.
INTEGER32 div_units(INTEGER32 v) {
  return v / 5000;  // truncated toward zero
}

// Passes when the number of whole 5000-unit steps in diff, scaled by d percent, is again a whole
// number. With d = 150 a distance of 10000 passes (2 * 150 = 300), while 5000 fails (150 leaves
// 50). Any part of diff below one step is dropped before the test.
bool raster_passes(int64_t diff, INTEGER32 d) {
  return (diff / 5000 * d) % 100 == 0;
}

// Components are measured against the first live one, because grow() places them relative to it;
// pins, symbols and the frame are measured against their own component. Body graphics and
// properties are not tested, so they may land off the 5000 raster. A file without live components
// passes for any d.
bool raster_test(tm_file_index_t f, INTEGER32 d) {
  bool ok = true;
  bool have_ref = false;
  tm_pointreal_t ref{0, 0};
  auto test = [&](tm_pointreal_t a, tm_pointreal_t b) {
    if (ok && (!raster_passes(int64_t{a.x} - b.x, d) || !raster_passes(int64_t{a.y} - b.y, d)))
      ok = false;
  };
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    // After the first failure the remaining components are skipped, since ok can't become true
    // again.
    if (!ok) return;
    const tm_pointreal_t a = bm_abs_origin(f, comp);
    if (!have_ref) {
      ref = a;
      have_ref = true;
    }
    test(a, ref);
    bm_for_live_pins(f, comp, false, [&](INTEGER16 p) { test(bm_abs_origin(f, p), a); });
    bm_for_live_symbols(f, comp, [&](INTEGER16 s) { test(bm_abs_origin(f, s), a); });
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    if (bm_live(f, c.frame)) test(bm_abs_origin(f, c.frame), a);
  });
  return ok;
}

// Whether scaling by d keeps the page and every live object of the file
// (its absolute origin and box) within bm_coordinate_limit.
bool scale_fits(tm_file_index_t f, INTEGER32 d) {
  const tm_pointreal_t P = bm_page_dim(f);
  // The extent is gathered in 64 bits, so neither the absolute value of the lowest INTEGER32 nor
  // the later product with d can overflow.
  int64_t extent = std::max<int64_t>(std::abs(int64_t{P.x}), std::abs(int64_t{P.y}));
  const int hi = bm_id_max(f);
  for (int id = 1; id <= hi; ++id) {
    if (!bm_live(f, static_cast<INTEGER16>(id))) continue;
    tm_pointreal_t o;
    tm_boundsreal_t b;
    tm_object_abs_origin_bounds(f, static_cast<INTEGER16>(id), 0, &o, &b, &bm_status);
    // The origin counts even when the box turns out to be empty, so it must be taken in before the
    // box test.
    for (const INTEGER32 v : {o.x, o.y}) extent = std::max(extent, std::abs(int64_t{v}));
    // The empty box of a holder without children is no place.
    if (b.xmin > b.xmax || b.ymin > b.ymax) continue;
    for (const INTEGER32 v : {b.xmin, b.ymin, b.xmax, b.ymax})
      extent = std::max(extent, std::abs(int64_t{v}));
  }
  // When shrinking, the factor is held at 100, so the present extent itself must be within the
  // limit. With d = 50 an extent of 80000 is tested as 80000, with d = 150 as 120000.
  return extent * std::max<int64_t>(d, 100) / 100 <= bm_coordinate_limit;
}

// Divides before multiplying, so results are whole multiples of d and the last two digits of v are
// lost: 1550 at d = 150 gives 15 * 150 = 2250, not 2325. The product is formed in 64 bits but cut
// back to INTEGER32 without a check, which is why bm_grow_symbol_body runs scale_fits first.
INTEGER32 scale(INTEGER32 v, INTEGER32 d) {
  return static_cast<INTEGER32>((static_cast<int64_t>(v) / 100) * d);
}

// Takes an origin relative to the object's father, not an absolute point, so callers subtract the
// father's absolute origin first.
void move_to(tm_file_index_t f, INTEGER16 id, tm_pointreal_t origin) {
  tm_object_gene_rec_t* g = bm_obj(f, id);
  // The undo record is requested before the origin changes. The current entry is filled in only if
  // it belongs to this object; otherwise the move still takes place, but its points are not noted
  // here.
  tm_undo_put_object(f, id, tm_undo_moved);
  if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur; e != nullptr && e->object_id == id) {
    e->UU.U1.old_point = g->origin;
    e->UU.U1.new_point = origin;
  }
  g->origin = origin;
}

// Heights never drop below 100: at d = 50 a height of 2000 becomes 1000, but 150 would become 50
// and is raised to 100. The bounds are recomputed last because they must follow the new height.
void scale_height(tm_file_index_t f, INTEGER16 prop, INTEGER32 d) {
  tm_object_property_rec_t* p;
  tm_property_info_ptr(f, prop, &p, &bm_status);
  INTEGER32 h = scale(p->height, d);
  if (h < 100) h = 100;
  tm_undo_put_object(f, prop, tm_undo_prop_height);
  if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur; e != nullptr && e->object_id == prop) {
    e->UU.U3.old_dim = p->height;
    e->UU.U3.new_dim = h;
  }
  p->height = h;
  tm_property_compute_newbounds(&p->gene, p, &bm_status);
}

// Each live property of `holder` moves to its offset from `base` scaled.
void scale_props(tm_file_index_t f, INTEGER16 holder, tm_pointreal_t base, INTEGER32 d) {
  // `base` has to be the holder's current absolute origin, because the scaled offset is stored
  // directly as the property's father-relative origin. Children of other types are left alone.
  bm_for_children(f, holder, [&](INTEGER16 pr) {
    if (!bm_live(f, pr) || bm_obj(f, pr)->object_type != tm_type_property_2d) return;
    const tm_pointreal_t a = bm_abs_origin(f, pr);
    move_to(f, pr, {scale(a.x - base.x, d), scale(a.y - base.y, d)});
    scale_height(f, pr, d);
  });
}

void grow_listing(tm_file_index_t f) {
  // Tries the coefficients 0.10 to 1.90 in steps of 0.10 and shows those that raster_test accepts.
  // Step 100 passes for any file, as n * 100 is divisible by 100, so the list is never empty.
  for (INTEGER32 d = 10; d <= 190; d += 10) {
    if (!raster_test(f, d)) continue;
    tm_string_record_t s;
    tm_shortreal_to_string(static_cast<float>(d) / 100.0f, &s);
    bm_line("# GROw SYMbol  ").add(s).add(" ").show();
  }
}

// `page_always`: the page takes its new size even when the file holds no
// live component (the Xlib flavour); otherwise such a file keeps its page.
void grow(tm_file_index_t f, INTEGER32 d, bool page_always) {
  // Opened once, ahead of the first undo record, so that the records of the whole scaling follow
  // it.
  bm_new_undo_step();
  bool have_ref = false;
  tm_pointreal_t R{0, 0}, Q{0, 0};
  const tm_pointreal_t P = bm_page_dim(f);
  // Two extra steps are added after scaling. A width of 100000 at d = 150 is 20 steps, which
  // become 30 + 2 = 32, hence 160000.
  const tm_pointreal_t Pn{(div_units(P.x) * d / 100 + 2) * 5000,
                          (div_units(P.y) * d / 100 + 2) * 5000};
  bool page_set = false;
  // Growing sets the page before anything moves, while shrinking waits until after the loop, so
  // components don't move on a page already cut down.
  if (page_always && d > 100) {
    tm_set_page_dim(f, Pn, &bm_status);
    page_set = true;
  }
  bm_for_live_comps(f, [&](INTEGER16 comp) {
    const tm_pointreal_t A = bm_abs_origin(f, comp);
    // The first live component is the fixed reference: R is its old origin and Q its new one, with
    // one spare step added. R.x = 20000 at d = 150 gives 4 steps, then 6 + 1 = 7, so Q.x = 35000.
    // The others keep their scaled distance from it.
    if (!have_ref) {
      have_ref = true;
      R = A;
      Q = {(div_units(R.x) * d / 100 + 1) * 5000, (div_units(R.y) * d / 100 + 1) * 5000};
      if (d > 100 && !page_set) {
        tm_set_page_dim(f, Pn, &bm_status);
        page_set = true;
      }
    }
    // The component moves; its father's origin stays.
    const tm_pointreal_t B{Q.x + (div_units(A.x - R.x) * d / 100) * 5000,
                           Q.y + (div_units(A.y - R.y) * d / 100) * 5000};
    const tm_object_gene_rec_t* cg = bm_obj(f, comp);
    const tm_pointreal_t own = cg->origin;
    // The component's own origin is relative to its father, so it is shifted by the absolute
    // difference B - A. This has to come before its parts are handled: they are carried along, and
    // their absolute origin minus B then equals their old offset from A.
    move_to(f, comp, {own.x + B.x - A.x, own.y + B.y - A.y});
    const bm_comp_parts c = bm_parts_of_comp(f, comp);
    if (bm_live(f, c.body_graphics)) {
      const tm_pointreal_t go = bm_abs_origin(f, c.body_graphics);
      bm_for_children(f, c.body_graphics, [&](INTEGER16 el) {
        if (!bm_live(f, el)) return;
        tm_object_gene_rec_t* g = bm_obj(f, el);
        const tm_pointreal_t ao = bm_abs_origin(f, el);
        const tm_pointreal_t o{ao.x - B.x, ao.y - B.y};
        // The element's origin is kept relative to its graphics object.
        const tm_pointreal_t on{scale(o.x, d), scale(o.y, d)};
        // on + B is the new absolute place; subtracting go makes it relative to the graphics
        // object, which itself is not moved.
        const tm_pointreal_t newrel{on.x + B.x - go.x, on.y + B.y - go.y};
        if (g->object_type == tm_type_line_2d) {
          tm_object_line_rec_t* l;
          tm_line_info_ptr(f, el, &l, &bm_status);
          const tm_pointreal_t E{ao.x + l->pt2.x, ao.y + l->pt2.y};
          // The far end is scaled from B, not from the line's own origin, so that lines sharing an
          // end still meet despite the rounding in scale(). With an origin offset of 150, pt2 of
          // 150 and d = 200, the end goes from 300 to 600 and pt2 becomes 600 - 200 = 400; scaling
          // pt2 alone would give 200.
          const tm_pointreal_t pt2{scale(E.x - B.x, d) - on.x, scale(E.y - B.y, d) - on.y};
          tm_undo_put_object(f, el, tm_undo_line);
          if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur; e != nullptr && e->object_id == el) {
            e->UU.U4.old_pt1 = g->origin;
            e->UU.U4.new_pt1 = newrel;
            e->UU.U4.old_pt2 = l->pt2;
            e->UU.U4.new_pt2 = pt2;
          }
          g->origin = newrel;
          l->pt2 = pt2;
          // Bounds are relative to the element's origin, so the first end is 0 and the box must
          // include it.
          g->bounds = {std::min(0, pt2.x), std::min(0, pt2.y), std::max(0, pt2.x),
                       std::max(0, pt2.y)};
        } else if (g->object_type == tm_type_arc3p_2d) {
          tm_object_arc_rec_t* a;
          tm_arc_info_ptr(f, el, &a, &bm_status);
          const tm_pointreal_t E2{ao.x + a->pt2.x, ao.y + a->pt2.y};
          const tm_pointreal_t E3{ao.x + a->pt3.x, ao.y + a->pt3.y};
          const tm_pointreal_t p2{scale(E2.x - B.x, d) - on.x, scale(E2.y - B.y, d) - on.y};
          // A zero pt3 means that the third point falls on the first. It stays exactly zero,
          // because the bounds below use it to tell a full circle from an arc.
          const tm_pointreal_t p3 =
              (a->pt3.x == 0 && a->pt3.y == 0)
                  ? tm_pointreal_t{0, 0}
                  : tm_pointreal_t{scale(E3.x - B.x, d) - on.x, scale(E3.y - B.y, d) - on.y};
          tm_undo_put_object(f, el, tm_undo_arc);
          if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur; e != nullptr && e->object_id == el) {
            e->UU.U4.old_pt1 = g->origin;
            e->UU.U4.new_pt1 = newrel;
            e->UU.U4.old_pt2 = a->pt2;
            e->UU.U4.new_pt2 = p2;
            e->UU.U4.old_pt3 = a->pt3;
            e->UU.U4.new_pt3 = p3;
          }
          g->origin = newrel;
          a->pt2 = p2;
          a->pt3 = p3;
          // Centre, radius and angles are derived again from the new points, so the undo entry
          // needs to hold only the three points.
          tm_circle_param(p2.x, p2.y, p3.x, p3.y, &a->center.x, &a->center.y, &a->rad, &a->angle1,
                          &a->angle2);
          if (p3.x != 0 || p3.y != 0) {
            g->bounds = {std::min({0, p2.x, p3.x}), std::min({0, p2.y, p3.y}),
                         std::max({0, p2.x, p3.x}), std::max({0, p2.y, p3.y})};
          } else {
            // For a circle the origin and p2 are the ends of a diameter. With p2 = (6000, 8000)
            // the centre is (3000, 4000), r is 5000 and the box runs from (-2000, -1000) to (8000,
            // 9000). The squares are taken in double because they would overflow INTEGER32.
            const INTEGER32 hx = p2.x / 2, hy = p2.y / 2;
            const INTEGER32 r = static_cast<INTEGER32>(std::floor(
                std::sqrt(static_cast<double>(hx) * hx + static_cast<double>(hy) * hy) + 0.5));
            g->bounds = {hx - r, hy - r, hx + r, hy + r};
          }
        } else if (g->object_type == tm_type_rectangle_2d) {
          // A rectangle scales like a line: its origin and its far corner.
          tm_object_rectangle_rec_t* r;
          tm_rectangle_info_ptr(f, el, &r, &bm_status);
          const tm_pointreal_t E{ao.x + r->pt2.x, ao.y + r->pt2.y};
          const tm_pointreal_t pt2{scale(E.x - B.x, d) - on.x, scale(E.y - B.y, d) - on.y};
          // Two undo records are made, since U1 holds only one pair of points: move_to notes the
          // origin and the frame-size record notes the far corner. child2 is 0 because no second
          // rectangle goes with this one.
          move_to(f, el, newrel);
          tm_undo_put_object(f, el, tm_undo_frame_size);
          if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur; e != nullptr && e->object_id == el) {
            e->UU.U1.child1 = el;
            e->UU.U1.child2 = 0;
            e->UU.U1.old_point = r->pt2;
            e->UU.U1.new_point = pt2;
          }
          r->pt2 = pt2;
          g->bounds = {std::min(0, pt2.x), std::min(0, pt2.y), std::max(0, pt2.x),
                       std::max(0, pt2.y)};
        } else {
          // Any other primitive keeps its shape and moves with its offset.
          tm_debug(" !!! error :1: bm_grow_symbol : type : %15s\n", tm_type_name(g->object_type));
          move_to(f, el, newrel);
        }
      });
    }
    if (bm_live(f, c.body_propfam)) {
      const tm_pointreal_t fo = bm_abs_origin(f, c.body_propfam);
      // Children are not checked for their type here, so this family must hold only properties:
      // scale_height treats each live child as one.
      bm_for_children(f, c.body_propfam, [&](INTEGER16 pr) {
        if (!bm_live(f, pr)) return;
        const tm_pointreal_t a = bm_abs_origin(f, pr);
        move_to(f, pr, {scale(a.x - B.x, d) + B.x - fo.x, scale(a.y - B.y, d) + B.y - fo.y});
        scale_height(f, pr, d);
      });
    }
    const tm_pointreal_t pfo = bm_abs_origin(f, c.pinfam);
    bm_for_live_pins(f, comp, false, [&](INTEGER16 pin) {
      const tm_pointreal_t a = bm_abs_origin(f, pin);
      move_to(f, pin, {scale(a.x - B.x, d) + B.x - pfo.x, scale(a.y - B.y, d) + B.y - pfo.y});
      // The pin's origin is read again after its move. With the old one, the offsets would include
      // the pin's own shift. A property 1500 away from its pin ends 2250 away at d = 150.
      scale_props(f, pin, bm_abs_origin(f, pin), d);
    });
    if (bm_in_range(f, c.symfam)) {
      const tm_pointreal_t sfo = bm_abs_origin(f, c.symfam);
      // Only the symbol's origin is moved; nothing inside the symbol is resized here.
      bm_for_live_symbols(f, comp, [&](INTEGER16 s) {
        const tm_pointreal_t a = bm_abs_origin(f, s);
        move_to(f, s, {scale(a.x - B.x, d) + B.x - sfo.x, scale(a.y - B.y, d) + B.y - sfo.y});
      });
    }
    if (bm_live(f, c.frame)) {
      const tm_pointreal_t a = bm_abs_origin(f, c.frame);
      // The frame's father is the component, now at B.
      move_to(f, c.frame, {scale(a.x - B.x, d), scale(a.y - B.y, d)});
      if (bm_live(f, c.frame_graphics)) {
        // The frame graphics hold the inner rectangle as first child and the outer one as its next
        // sibling. The outer one may be absent.
        const INTEGER16 inner = bm_obj(f, c.frame_graphics)->child1;
        const INTEGER16 outer = bm_in_range(f, inner) ? bm_obj(f, inner)->following : 0;
        if (bm_in_range(f, inner)) {
          tm_object_rectangle_rec_t* r;
          tm_rectangle_info_ptr(f, inner, &r, &bm_status);
          const tm_pointreal_t np{scale(r->pt2.x, d), scale(r->pt2.y, d)};
          // The record is filed under the frame's id and names both rectangles as children. It
          // stores only the inner corner, from which the outer one follows.
          tm_undo_put_object(f, c.frame, tm_undo_frame_size);
          if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur;
              e != nullptr && e->object_id == c.frame) {
            e->UU.U1.child1 = inner;
            e->UU.U1.child2 = bm_in_range(f, outer) ? outer : 0;
            e->UU.U1.old_point = r->pt2;
            e->UU.U1.new_point = np;
          }
          r->pt2 = np;
          r->gene.bounds.xmax = np.x;
          r->gene.bounds.ymax = np.y;
          if (bm_in_range(f, outer)) {
            tm_object_rectangle_rec_t* o;
            tm_rectangle_info_ptr(f, outer, &o, &bm_status);
            // The outer corner is always 10000 beyond the inner one on both axes, so this margin
            // is not scaled: an inner corner of (40000, 20000) at d = 150 becomes (60000, 30000),
            // and the outer one (70000, 40000).
            o->pt2 = {np.x + 10000, np.y + 10000};
            o->gene.bounds.xmax = o->pt2.x;
            o->gene.bounds.ymax = o->pt2.y;
          }
        }
      }
      // Frame properties are scaled about the frame's origin, not the component's, so it is read
      // after the frame has moved.
      const tm_pointreal_t fo = bm_abs_origin(f, c.frame);
      if (bm_live(f, c.frame_propfam)) {
        const tm_pointreal_t pfo2 = bm_abs_origin(f, c.frame_propfam);
        bm_for_children(f, c.frame_propfam, [&](INTEGER16 pr) {
          if (!bm_live(f, pr)) return;
          const tm_pointreal_t a2 = bm_abs_origin(f, pr);
          move_to(f, pr,
                  {scale(a2.x - fo.x, d) + fo.x - pfo2.x, scale(a2.y - fo.y, d) + fo.y - pfo2.y});
          scale_height(f, pr, d);
        });
      }
    }
    // Runs last for each component because the bounds depend on the parts moved and resized above.
    bm_compute_set_new_comp_bounds(f, comp, &bm_status);
  });
  if ((have_ref || page_always) && d > 0 && d < 100) {
    tm_set_page_dim(f, Pn, &bm_status);
    page_set = true;
  }
  if (page_set) {
    INTEGER16 grid = 0;
    tm_object_inq_grid_id(f, &grid, &bm_status);
    if (bm_in_range(f, grid)) {
      // The page size is undone through the grid object. The old size comes from P, read at the
      // start, as the page already has its new size by now.
      tm_undo_put_object(f, grid, tm_undo_page_size);
      if (tm_undo_objet_rec_t* e = tm_vext.ptrto_undo_cur; e != nullptr && e->object_id == grid) {
        e->UU.U1.old_point = P;
        e->UU.U1.new_point = Pn;
      }
    }
  }
}

}  // namespace

// This entry point leaves the page of a file without live components as it is.
void bm_grow_symbol_run(INTEGER16* nkeyword, bm_array_keyword_t kw) {
  bm_grow_symbol_body(nkeyword, kw, false);
}

// Two words list the usable coefficients; a third word is the coefficient itself. The checks come
// before grow(), so a refused command changes no object and opens no undo step.
void bm_grow_symbol_body(INTEGER16* nkeyword, bm_array_keyword_t kw, bool page_always) {
  const INTEGER16 n = *nkeyword;
  const tm_file_index_t f = bm_edit_file();
  INTEGER16 hi = 0;
  STATUS_T st{};
  tm_object_inq_object_id_max(f, &hi, &st);
  tm_check(&st);
  if (!bm_count_ok(n, 2, 3, "# GROw SYMbol ", kw, 3)) return;
  if (n == 2) return grow_listing(f);
  float c = 0;
  bool err = false;
  tm_string_to_shortreal(&kw[2], &c, &err);
  if (err) {
    bm_line("# GROw SYMbol \"").add(kw[2]).add("\" ").show();
    bm_show("# !! coefficient invalid ? ");
    return;
  }
  // The coefficient is rounded to whole percents: 1.5 gives 150, and 1.004 gives 100, which is
  // then refused as no action. Clamping comes before the cast because converting a double outside
  // the INTEGER32 range is undefined.
  const double dd = std::floor(static_cast<double>(c) * 100.0 + 0.5);
  const INTEGER32 d = static_cast<INTEGER32>(std::clamp(dd, -1e9, 1e9));
  if (d == 100) {
    bm_line("# GROw SYMbol \"").add(kw[2]).add("\" ").show();
    bm_show("# !! coefficient = 1 --> no action ? ");
    return;
  }
  if (d <= 0) {
    // Nothing can be scaled to nothing or turned inside out.
    bm_line("# GROw SYMbol \"").add(kw[2]).add("\" ").show();
    bm_show("# !! coefficient invalid ? ");
    return;
  }
  // The unclamped dd is tested, so a huge coefficient is refused instead of being applied as the
  // clamped value.
  if (dd > 1e9 || !scale_fits(f, d)) {
    // The scaled symbol would not fit the coordinate range: refused whole.
    bm_line("# GROw SYMbol \"").add(kw[2]).add("\" ").show();
    bm_show("# !! coefficient too large : the symbol would leave the coordinate range ? ");
    return;
  }
  if (!raster_test(f, d)) {
    bm_line("# GROw SYMbol ").add(kw[2]).show();
    bm_show("# !! impossible to GROw SYMbol ( invalid coefficient ? ) ");
    return;
  }
  grow(f, d, page_always);
  bm_repaint_current();
  bm_line(" GROw SYMbol ").add(kw[2]).show();
}
