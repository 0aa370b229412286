// Hit tests and the pick aperture, the leaf constructors of the graphic
// primitives and properties, and the page, grid and snap settings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tm_geometry.h"
#include "tm_primitives.h"
#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_platform.h"

namespace {

// Equal edges pass, so a box of zero width or height is valid; a reversed pair, as an empty holder
// carries, is not.
bool box_valid(const tm_boundsreal_t& b) {
  return b.xmin <= b.xmax && b.ymin <= b.ymax;
}

// The overlap of box a and box p, edges included, corner by corner.
bool boxes_overlap(const tm_boundsreal_t& a, const tm_boundsreal_t& p, STATUS_T* st) {
  // A corner of a lying in p, or on its edge, settles most overlaps, including a lying wholly
  // within p.
  const tm_pointreal_t ac[4] = {
      {a.xmin, a.ymin}, {a.xmin, a.ymax}, {a.xmax, a.ymin}, {a.xmax, a.ymax}};
  for (const tm_pointreal_t& c : ac)
    if (tm_point_insideon_boundsreal(&p, c.x, c.y, st)) return true;
  // The reverse test is needed when p lies wholly within a: no corner of a is in p then, but the
  // corners of p are in a.
  const tm_pointreal_t pc[4] = {
      {p.xmin, p.ymin}, {p.xmin, p.ymax}, {p.xmax, p.ymin}, {p.xmax, p.ymax}};
  for (const tm_pointreal_t& c : pc)
    if (tm_point_insideon_boundsreal(&a, c.x, c.y, st)) return true;
  // The last two tests catch boxes that cross like a plus sign, with no corner of either in the
  // other. With a at x 0..10, y 4..6 and p at x 4..6, y 0..10, this line is the one that answers.
  // Strict comparisons are enough, because in such a cross a shared edge puts a corner on the
  // other box, which the loops above have already found.
  if (a.xmin < p.xmin && a.xmax > p.xmax && p.ymin < a.ymin && p.ymax > a.ymax) return true;
  if (a.ymin < p.ymin && a.ymax > p.ymax && p.xmin < a.xmin && p.xmax > a.xmax) return true;
  return false;
}

// True as soon as one corner of o is not strictly inside b. A corner on the edge of b counts as
// outside: with b at 0..100, an o starting at x = 0 is reported and one starting at x = 1 is not,
// as far as x goes.
bool corners_outside(const tm_boundsreal_t& o, const tm_boundsreal_t& b, STATUS_T* st) {
  const tm_pointreal_t c[4] = {
      {o.xmin, o.ymin}, {o.xmin, o.ymax}, {o.xmax, o.ymin}, {o.xmax, o.ymax}};
  for (const tm_pointreal_t& p : c)
    if (!tm_point_inside_boundsreal(&b, p.x, p.y, st)) return true;
  return false;
}

// Either condition is enough: the aperture can be used with the toolkit started and no file open,
// or with a file open.
bool aperture_usable() {
  return tm_vext.init_done || tm_vext.num_file_open != 0;
}

// Rebuilds the box from the center and size. The size is a half extent, added on both sides:
// center (100, 50) with size (10, 5) gives x 90..110 and y 45..55. Must run after each change of
// either value, since the aperture hit tests read the box alone.
void set_aperture_bounds() {
  const tm_pointreal_t c = tm_vext.pick_ap_center;
  const tm_pointreal_t s = tm_vext.pick_ap_size;
  tm_vext.pick_ap_bounds = {c.x - s.x, c.y - s.y, c.x + s.x, c.y + s.y};
}

}  // namespace

// ---- Hit tests ----

bool tm_point_inside_bounds16(const tm_bounds16_t* b, INTEGER16 x, INTEGER16 y, STATUS_T* st) {
  // Each axis is checked on its own, so the message says which pair of bounds is reversed.
  if (b->xmin > b->xmax) {
    tm_debug(" point_inside_bounds16 : bounds x invalid \n");
    tm_set_status(tm_code_viewport_bounds_invalid, st);
  }
  if (b->ymin > b->ymax) {
    tm_debug(" point_inside_bounds16 : bounds y invalid \n");
    tm_set_status(tm_code_bounds_invalid, st);
  }
  st->all = tm_operation_ok;
  // Strict on all four sides: in a box 0..10 the values 1 to 9 are inside, and a box of zero width
  // or height contains no point.
  return b->xmin < x && x < b->xmax && b->ymin < y && y < b->ymax;
}

// The 32-bit form of the strict test. corners_outside relies on an edge point being refused here;
// use tm_point_insideon_boundsreal where the edge should count.
bool tm_point_inside_boundsreal(const tm_boundsreal_t* b, INTEGER32 x, INTEGER32 y, STATUS_T* st) {
  if (b->xmin > b->xmax) {
    tm_debug(" point_inside_boundsreal : bounds x invalid \n");
    tm_debug(" point_inside_boundsreal : bounds x : %12d   %12d\n", b->xmin, b->xmax);
    tm_set_status(tm_code_viewport_bounds_invalid, st);
  }
  if (b->ymin > b->ymax) {
    tm_debug(" point_inside_boundsreal : bounds y invalid \n");
    tm_set_status(tm_code_viewport_bounds_invalid, st);
  }
  st->all = tm_operation_ok;
  return b->xmin < x && x < b->xmax && b->ymin < y && y < b->ymax;
}

// Same test with the edges included, so a box shrunk to a single point still contains that point.
// boxes_overlap depends on this to report boxes that merely touch.
bool tm_point_insideon_boundsreal(const tm_boundsreal_t* b, INTEGER32 x, INTEGER32 y,
                                  STATUS_T* st) {
  if (b->xmin > b->xmax || b->ymin > b->ymax) {
    // When both axes are reversed the message names x; the line after it prints all four bounds.
    tm_debug(b->xmin > b->xmax ? " point_insideon_boundsreal : bounds x invalid \n"
                               : " point_insideon_boundsreal : bounds y invalid \n");
    tm_debug(" point_insideon_boundsreal : bounds : %8d  %8d%8d  %8d\n", b->xmin, b->xmax, b->ymin,
             b->ymax);
    tm_set_status(tm_code_viewport_bounds_invalid, st);
  }
  st->all = tm_operation_ok;
  return b->xmin <= x && x <= b->xmax && b->ymin <= y && y <= b->ymax;
}

// The two boxes must be given in the same frame, as nothing is shifted here.
bool tm_part_object_outside_bounds(const tm_boundsreal_t* obj_bounds, const tm_boundsreal_t* bounds,
                                   STATUS_T* st) {
  return corners_outside(*obj_bounds, *bounds, st);
}

// Tells whether an object reaches the edge of its father's box or goes past it. The object's box,
// moved by its own origin, is handed back in obj_bounds.
bool tm_part_object_outside_father_bounds(tm_file_index_t file_index, INTEGER16 obj_id,
                                          INTEGER16 father, tm_boundsreal_t* obj_bounds,
                                          STATUS_T* st) {
  st->all = tm_operation_ok;
  // Without a father there is nothing to stick out of. This return leaves obj_bounds unwritten, so
  // a caller must not read it for father 0.
  if (father == 0) return false;
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_id, st);
  tm_object_gene_rec_t* f = tm_object_at(file_index, father, st);
  *obj_bounds = {g->origin.x + g->bounds.xmin, g->origin.y + g->bounds.ymin,
                 g->origin.x + g->bounds.xmax, g->origin.y + g->bounds.ymax};
  // The father's bounds are used without adding the father's origin, because a child's origin and
  // the father's bounds are both in the father's frame.
  return corners_outside(*obj_bounds, f->bounds, st);
}

// Takes the object's absolute box as seen through the instance and applies the strict test to it,
// so a point on the edge is a miss.
bool tm_point_inside_obj_absbounds(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                                   const tm_pointreal_t* point, STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_id < 1 || obj_id > highest) tm_set_status(tm_code_object_id_invalid, st);
  // The unsigned comparison checks both ends at once: -1 becomes 65535 and exceeds the highest id.
  // Instance 0 passes, whereas object 0 is refused above.
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest))
    tm_set_status(tm_code_object_id_invalid, st);
  tm_pointreal_t o;
  tm_boundsreal_t b;
  tm_object_abs_origin_bounds(file_index, obj_id, inst_id, &o, &b, st);
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_id, st);
  // Relies on the order of the type codes: those from tm_type_vertex_2d upwards are treated as
  // primitives, the lower ones as holders of children.
  const bool primitive = g->object_type >= tm_type_vertex_2d;
  // A holder without children has no extent to hit. It must leave here, before the validity check,
  // or its empty box would be reported as damaged file data.
  if (!primitive && g->child1 <= 0) return false;
  if (!box_valid(b)) {
    tm_debug("  tm_point_inside_obj_absbounds : error in bounds : obj_id : %d", obj_id);
    tm_debug("    : type : %15s\n", tm_type_name(g->object_type));
    tm_debug(" tm_point_inside_obj_absbounds  :  abs_bounds : %8d  %8d  %8d  %8d\n", b.xmin, b.xmax,
             b.ymin, b.ymax);
    tm_set_status(tm_code_file_data_invalid, st);
  }
  // The point must be in absolute coordinates, like the box.
  return tm_point_inside_boundsreal(&b, point->x, point->y, st);
}

// Compares the object's absolute box with the aperture box, edges included. Primitives are
// compared as they are, while the lower types have both boxes rounded to the snap first.
bool tm_obj_intersect_pick_aperture(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                                    STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(obj_id, highest, st,
              [&] { tm_debug(" tm_obj_intersect_pick_aperture : obj_id : %d\n", obj_id); });
  // As in the point test, the cast turns a negative instance id into a large one, so one
  // comparison refuses it, and 0 is accepted.
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" tm_obj_intersect_pick_aperture : inst_id : %d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_pointreal_t o;
  tm_boundsreal_t a;
  tm_object_abs_origin_bounds(file_index, obj_id, inst_id, &o, &a, st);
  // Works on a copy, because the rounding below must not change the shared aperture.
  tm_boundsreal_t p = tm_vext.pick_ap_bounds;
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_id, st);
  if (g->object_type < tm_type_vertex_2d) {
    // A childless holder is a miss, but a segment goes on: its extent comes from its two vertices
    // and not from children.
    if (g->child1 <= 0 && g->object_type != tm_type_segment) return false;
    // Rounds the low and the high corner separately. The object and the aperture both go through
    // it, so they are compared on the same footing.
    auto snap_box = [](tm_boundsreal_t* b) {
      tm_pointreal_t lo, hi;
      tm_round_snap({b->xmin, b->ymin}, &lo);
      tm_round_snap({b->xmax, b->ymax}, &hi);
      *b = {lo.x, lo.y, hi.x, hi.y};
    };
    snap_box(&a);
    snap_box(&p);
  }
  // Checked after the rounding, so the boxes tested here are the ones that are compared below.
  if (!box_valid(a) || !box_valid(p)) {
    tm_debug(" tm_obj_intersect_pick_aperture : error in bounds : obj_id : %d", obj_id);
    tm_debug("    : type : %15s\n", tm_type_name(g->object_type));
    tm_debug("tm_obj_intersect_pick_aperture    :  p_bounds : %8d  %8d  %8d  %8d\n", p.xmin, p.xmax,
             p.ymin, p.ymax);
    tm_debug("tm_obj_intersect_pick_aperture    :  abs_bounds : %8d  %8d  %8d  %8d\n", a.xmin,
             a.xmax, a.ymin, a.ymax);
    tm_set_status(tm_code_file_data_invalid, st);
  }
  return boxes_overlap(a, p, st);
}

// Tests a pin's property family against the aperture. The instance is not passed in but found by
// climbing two fathers: from the property family to the pin family, and from there to the
// instance.
bool tm_pin_intersect_pick_aperture(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                                    STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  // Shared report for the checks below: it logs the id that failed and sets the code. Each id is
  // checked for range before it is used to fetch an object, so the order of the checks matters.
  auto fail = [&](const char* what, INTEGER16 id, INTEGER16 code) {
    tm_debug("tm_pin_intersect_pick_aperture : %s : %12d\n", what, id);
    tm_set_status(code, st);
  };
  if (pinpropfam_id < 1 || pinpropfam_id > highest)
    fail("pinpropfam_id", pinpropfam_id, tm_code_object_id_invalid);
  tm_object_gene_rec_t* ppf = tm_object_at(file_index, pinpropfam_id, st);
  // The id of a deleted object can still be in range, so the status bit has to be tested as well.
  if (ppf->status & tm_status_deleted)
    fail("pinpropfam_id", pinpropfam_id, tm_code_file_data_invalid);
  if (ppf->object_type != tm_type_pinpropfam)
    fail("pinpropfam_id", pinpropfam_id, tm_code_object_type_invalid);
  const INTEGER16 pin_family = ppf->father;
  if (pin_family < 1 || pin_family > highest)
    fail("pin_family_id", pin_family, tm_code_object_id_invalid);
  const INTEGER16 inst = tm_object_at(file_index, pin_family, st)->father;
  if (inst < 1 || inst > highest) fail("obj_inst_id", inst, tm_code_object_id_invalid);
  // The climb is right only if it ends on an instance, since that id supplies the placement for
  // the absolute bounds.
  if (tm_object_at(file_index, inst, st)->object_type != tm_type_instance)
    fail("obj_inst_id", inst, tm_code_object_type_invalid);
  tm_pointreal_t o;
  tm_boundsreal_t a;
  tm_object_abs_origin_bounds(file_index, pinpropfam_id, inst, &o, &a, st);
  // Both boxes are used unrounded here, unlike the holder case of tm_obj_intersect_pick_aperture.
  return boxes_overlap(a, tm_vext.pick_ap_bounds, st);
}

// Merges one object's box into its father's box. The father's box can only grow: a child at origin
// x = 100 with bounds -10..10 pushes it out to cover 90..110, and a child already covered changes
// nothing. Only one level is handled; tm_widen_fathers repeats it up the tree.
void tm_compute_new_object_bounds(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 father,
                                  STATUS_T* st) {
  if (obj_id <= 0 || father <= 0) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_id, st);
  tm_object_gene_rec_t* f = tm_object_at(file_index, father, st);
  // An empty box (a holder without children yet) adds nothing: shifted and
  // merged, its reversed corners would make the father's box endless.
  if (g->bounds.xmin > g->bounds.xmax || g->bounds.ymin > g->bounds.ymax) {
    st->all = tm_operation_ok;
    return;
  }
  // The box in the father's frame, summed wide: one that 32-bit coordinates
  // cannot hold (an origin far out in a damaged file) is refused, never
  // wrapped.
  const int64_t box[4] = {
      int64_t{g->origin.x} + g->bounds.xmin, int64_t{g->origin.y} + g->bounds.ymin,
      int64_t{g->origin.x} + g->bounds.xmax, int64_t{g->origin.y} + g->bounds.ymax};
  // All four values are checked before the casts below, and before the father is touched, so a
  // refused box leaves no half-made change.
  for (const int64_t v : box)
    if (v < INT32_MIN || v > INT32_MAX) {
      tm_debug(" !! error : tm_compute_new_object_bounds : coordinate overflow : obj_id : %d\n",
               obj_id);
      tm_set_status(tm_code_coordonate_conversion_overflow, st);
    }
  const tm_boundsreal_t b{static_cast<INTEGER32>(box[0]), static_cast<INTEGER32>(box[1]),
                          static_cast<INTEGER32>(box[2]), static_cast<INTEGER32>(box[3])};
  // Each side moves independently, so a child may push out one edge and leave the other three.
  f->bounds.xmin = tm_minr(f->bounds.xmin, b.xmin);
  f->bounds.ymin = tm_minr(f->bounds.ymin, b.ymin);
  f->bounds.xmax = tm_maxr(f->bounds.xmax, b.xmax);
  f->bounds.ymax = tm_maxr(f->bounds.ymax, b.ymax);
  st->all = tm_operation_ok;
}

// Carries a new or changed box up through all the ancestors. Each step merges a box that the step
// before has just widened, so the climb must go from the bottom up, and the object's own origin
// and bounds must be set before the call.
void tm_widen_fathers(tm_file_index_t file_index, INTEGER16 obj_id, STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  INTEGER16 child = obj_id;
  INTEGER16 father = tm_object_at(file_index, child, st)->father;
  // A father id outside 1..highest, such as 0, ends the climb; that is the normal way out at the
  // top of the tree.
  while (father >= 1 && father <= highest) {
    tm_compute_new_object_bounds(file_index, child, father, st);
    child = father;
    father = tm_object_at(file_index, child, st)->father;
  }
  st->all = tm_operation_ok;
}

// Hands back the center as it was last set; the size and the box are not involved.
void tm_pick_inq_center(tm_pointreal_t* center, STATUS_T* st) {
  if (!aperture_usable()) tm_set_status(tm_code_init_or_open_file_not_done, st);
  *center = tm_vext.pick_ap_center;
  st->all = tm_operation_ok;
}

// The value is the half extent that tm_pick_set_size stored, so the aperture is twice as wide and
// twice as high.
void tm_pick_inq_size(tm_pointreal_t* size, STATUS_T* st) {
  if (!aperture_usable()) tm_set_status(tm_code_init_or_open_file_not_done, st);
  *size = tm_vext.pick_ap_size;
  st->all = tm_operation_ok;
}

// Moves the aperture and keeps its size.
void tm_pick_set_center(tm_pointreal_t center, STATUS_T* st) {
  if (!aperture_usable()) tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_vext.pick_ap_center = center;
  // Without this the hit tests would go on using the box at the old center.
  set_aperture_bounds();
  st->all = tm_operation_ok;
}

void tm_pick_set_size(tm_pointreal_t size, STATUS_T* st) {
  if (!aperture_usable()) tm_set_status(tm_code_init_or_open_file_not_done, st);
  // A negative half extent would reverse the box corners. Zero is allowed and shrinks the aperture
  // to a line or a point, which still hits because the overlap test includes edges.
  if (size.x < 0 || size.y < 0) tm_set_status(tm_code_pick_aperture_size_invalid, st);
  tm_vext.pick_ap_size = size;
  set_aperture_bounds();
  st->all = tm_operation_ok;
}

// Tells whether an object placed at ptx1 would touch or leave the page, which runs from 0 to
// page_dim. Errors go to the shared status, as there is no status argument.
bool tm_object_out_page(tm_file_index_t file_index, INTEGER16 obj_id, tm_pointreal_t ptx1,
                        tm_pointreal_t page_dim) {
  INTEGER16 highest;
  tm_object_inq_object_id_max(file_index, &highest, status);
  if (obj_id <= 0 || obj_id > highest) {
    tm_debug(" tm_object_out_page  : obj_id  : %12d\n", obj_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  const tm_boundsreal_t& b = tm_object_at(file_index, obj_id, status)->bounds;
  // Strict on every side, so touching the page edge counts as out: bounds starting at -10 placed
  // at x = 10 give 0, which is not above 0.
  const bool inside = ptx1.x + b.xmin > 0 && ptx1.x + b.xmax < page_dim.x && ptx1.y + b.ymin > 0 &&
                      ptx1.y + b.ymax < page_dim.y;
  return !inside;
}

// Accepts points that keep at least 500 units from each page edge, the limit included. On a page
// 2000 wide, x may run from 500 to 1500; a page narrower than 1000 accepts no point.
void tm_check_point_inpage(tm_file_index_t file_index, tm_pointreal_t pt, bool* pt_ok) {
  // The zero start matters: tm_inq_page_dim writes nothing when the file has no grid object, and a
  // 0 by 0 page then makes the test below false for every point.
  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(file_index, &page, status);
  *pt_ok = pt.x >= 500 && pt.x <= page.x - 500 && pt.y >= 500 && pt.y <= page.y - 500;
}

// ---- Leaf constructors ----

namespace {

// What the leaf constructors do first: the toolkit must be started or a
// file open (else fatal); the object is the open object of the current file;
// an object both being created and open, or of another type than the
// constructor's, is fatal with the constructor's own `code`; the file is
// marked updated when `mark_updated` says so.
tm_object_gene_rec_t* leaf_target(INTEGER16 type, INTEGER16 code, bool mark_updated,
                                  INTEGER16* obj_id, STATUS_T* st) {
  if (!tm_vext.init_done && tm_vext.num_file_open == 0)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  // The caller does not choose the object: the id written to obj_id is that of the object already
  // open, which the constructor then fills in.
  const tm_file_index_t f = tm_vext.cur_file;
  *obj_id = tm_vext.open_obj_id;
  tm_object_gene_rec_t* g = tm_object_at(f, *obj_id, st);
  // Both bits have to be set together for the refusal; an object with just one of them passes.
  const INTEGER16 both = tm_status_create | tm_status_open;
  if ((g->status & both) == both || g->object_type != type) tm_set_status(code, st);
  // File indexes start at 1 and the array at 0, so file 1 is filear[0].
  if (mark_updated) tm_vext.filear[f - 1].file_updated = true;
  return g;
}

// Smallest box around the points, given in any order: (5, 1) and (2, 7) give x 2..5, y 1..7. The
// list must hold at least one point, since the first one starts the box.
tm_boundsreal_t box_of(std::initializer_list<tm_pointreal_t> pts) {
  tm_boundsreal_t b{pts.begin()->x, pts.begin()->y, pts.begin()->x, pts.begin()->y};
  for (const tm_pointreal_t& p : pts) {
    b.xmin = tm_minr(b.xmin, p.x);
    b.ymin = tm_minr(b.ymin, p.y);
    b.xmax = tm_maxr(b.xmax, p.x);
    b.ymax = tm_maxr(b.ymax, p.y);
  }
  return b;
}

// Stores an absolute box relative to the object's origin and returns it. A
// box that 32-bit coordinates cannot hold relative to the origin (points far
// apart in a damaged file) is refused, never wrapped.
void store_box(tm_object_gene_rec_t* g, const tm_boundsreal_t& b, tm_boundsreal_t* box) {
  // The origin must already be set, as it is subtracted here. With origin x = 100, an absolute
  // 90..110 is stored as -10..10, while the caller gets 90..110 back. The sums are made in 64 bits
  // so that the check below sees the true values.
  const int64_t rel[4] = {int64_t{b.xmin} - g->origin.x, int64_t{b.ymin} - g->origin.y,
                          int64_t{b.xmax} - g->origin.x, int64_t{b.ymax} - g->origin.y};
  for (const int64_t v : rel)
    if (v < INT32_MIN || v > INT32_MAX) {
      tm_debug(" !! error : %s : coordinate overflow : obj_id : %d\n", tm_type_name(g->object_type),
               g->object_id);
      tm_set_status(tm_code_coordonate_conversion_overflow, status);
    }
  g->bounds = {static_cast<INTEGER32>(rel[0]), static_cast<INTEGER32>(rel[1]),
               static_cast<INTEGER32>(rel[2]), static_cast<INTEGER32>(rel[3])};
  *box = b;
}

// a - b; a difference that 32-bit coordinates cannot hold is refused.
tm_pointreal_t minus(tm_pointreal_t a, tm_pointreal_t b) {
  // Widened before subtracting: 2000000000 minus -2000000000 is 4000000000, which fits in 64 bits
  // but not in 32.
  const int64_t x = int64_t{a.x} - b.x, y = int64_t{a.y} - b.y;
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
    tm_debug(" !! error : point difference : coordinate overflow \n");
    tm_set_status(tm_code_coordonate_conversion_overflow, status);
  }
  return {static_cast<INTEGER32>(x), static_cast<INTEGER32>(y)};
}

// Copies at most `cap` characters of a text record, without its checks.
template <typename REC>
bool copy_text(const tm_string_record_t* in, REC* out, int cap, const char* negative_line) {
  INTEGER32 n = in->len;
  // A negative length is logged and treated as empty text; it must not reach memcpy, where the
  // cast would make it a huge size.
  if (n < 0) {
    tm_debug("%s", negative_line);
    n = 0;
  }
  // Text that is too long is cut and still stored. The result tells the caller, which reports it
  // once the rest of the record is filled in.
  const bool too_long = n > cap;
  if (too_long) n = cap;
  std::memcpy(out->char_, in->char_, static_cast<size_t>(n));
  // The terminator is written only if there is room. Text of exactly cap characters has none, so a
  // reader must go by len.
  if (n < cap) out->char_[n] = '\0';
  out->len = n;
  return too_long;
}

// Common body of the two polyline constructors. CAP is the number of points the record type REC
// can take, and `code` serves both for a wrong target object and for too many points.
template <int CAP, typename REC>
void polyline(INTEGER16 type, INTEGER16 code, INTEGER16 line_style, int8_t line_color,
              INTEGER16 n_points_in, const tm_pointreal_t* points, INTEGER16* obj_id,
              tm_boundsreal_t* box, STATUS_T* st) {
  tm_object_gene_rec_t* g = leaf_target(type, code, true, obj_id, st);
  auto* r = reinterpret_cast<REC*>(g);
  INTEGER16 n = n_points_in;
  // Points past the capacity are dropped and the rest are stored; the error is set at the very
  // end, after the object is complete.
  const bool too_many = n > CAP;
  if (too_many) n = CAP;
  g->origin = points[0];
  // The first two points are read whatever the count says, so the caller must supply at least two.
  tm_boundsreal_t b = box_of({points[0], points[1]});
  for (int i = 2; i < n; ++i) {
    b.xmin = tm_minr(b.xmin, points[i].x);
    b.ymin = tm_minr(b.ymin, points[i].y);
    b.xmax = tm_maxr(b.xmax, points[i].x);
    b.ymax = tm_maxr(b.ymax, points[i].y);
  }
  r->n_points = n;
  // Points are stored relative to the first one. The loop starts at 1 because point 0 is the
  // origin itself and is kept there.
  for (int i = 1; i < n; ++i) r->points[i] = minus(points[i], points[0]);
  r->line_style = line_style;
  r->line_color = line_color;
  r->fin = tm_object_fin;
  // Needs the origin set above, and must come before the fathers are widened, since that step
  // reads the bounds stored here.
  store_box(g, b, box);
  tm_widen_fathers(tm_vext.cur_file, *obj_id, st);
  if (too_many) tm_set_status(code, st);
  st->all = tm_operation_ok;
}

}  // namespace

// Fills in a vertex, which is a bare point: its whole position is in the origin. The caller's box
// is not written.
void tm_vertex_2dreal(tm_pointreal_t pt1, INTEGER16* obj_id, tm_boundsreal_t* /*box*/,
                      STATUS_T* st) {
  tm_object_gene_rec_t* g =
      leaf_target(tm_type_vertex_2d, tm_code_object_type_invalid, true, obj_id, st);
  auto* r = reinterpret_cast<tm_object_vertex_rec_t*>(g);
  g->origin = pt1;
  // A zero box is valid, not empty, so the fathers are still widened to cover the point.
  g->bounds = {0, 0, 0, 0};
  r->net = 0;
  r->dotted = false;
  r->fin = tm_object_fin;
  tm_widen_fathers(tm_vext.cur_file, *obj_id, st);
  // The record is handed to the vertex list last, when all its fields are set.
  tm_save_vertex_list(tm_vext.cur_file, r, st);
  st->all = tm_operation_ok;
}

// A segment is given by two vertex ids and not by points. It keeps the ids and also takes its
// origin and box from where the vertices are at the time of the call.
void tm_segment(INTEGER16 line_style, int8_t line_color, int8_t line_width, INTEGER16 vertex1,
                INTEGER16 vertex2, INTEGER16* obj_id, tm_boundsreal_t* box, STATUS_T* st) {
  tm_object_gene_rec_t* g =
      leaf_target(tm_type_segment, tm_code_file_data_invalid, true, obj_id, st);
  const tm_file_index_t f = tm_vext.cur_file;
  const INTEGER16 highest = tm_header_id_max(f, st);
  // Both ids must be checked before they are used to fetch the vertex objects.
  if (vertex1 < 1 || vertex1 > highest || vertex2 < 1 || vertex2 > highest)
    tm_set_status(tm_code_file_data_invalid, st);
  auto* r = reinterpret_cast<tm_object_segment_rec_t*>(g);
  const tm_pointreal_t p1 = tm_object_at(f, vertex1, st)->origin;
  const tm_pointreal_t p2 = tm_object_at(f, vertex2, st)->origin;
  g->origin = p1;
  r->line_style = line_style;
  r->line_color = line_color;
  r->line_width = line_width;
  r->vertex1 = vertex1;
  r->vertex2 = vertex2;
  r->fin = tm_object_fin;
  // The first vertex is the origin, so bounds can be negative: vertices (10, 20) and (4, 50) give
  // x -6..0 and y 0..30.
  store_box(g, box_of({p1, p2}), box);
  tm_widen_fathers(f, *obj_id, st);
  tm_save_segment_list(f, r, st);
  st->all = tm_operation_ok;
}

// Builds an arc from three points, with the first as origin. Equal first and third points stand
// for a full circle.
void tm_arc3p_2dreal(INTEGER16 border_style, int8_t border_color, const tm_pointreal_t* pt1,
                     const tm_pointreal_t* pt2, const tm_pointreal_t* pt3, INTEGER16* obj_id,
                     tm_boundsreal_t* box, STATUS_T* st) {
  tm_object_gene_rec_t* g =
      leaf_target(tm_type_arc3p_2d, tm_code_invalid_arc3p_2d, true, obj_id, st);
  auto* r = reinterpret_cast<tm_object_arc_rec_t*>(g);
  g->origin = *pt1;
  tm_boundsreal_t b;
  // For the full circle, pt1 and pt2 are taken as the ends of a diameter. With (0, 0) and (10, 0)
  // the center is (5, 0), the radius 5 and the box x 0..10, y -5..5.
  if (pt3->x == pt1->x && pt3->y == pt1->y) {
    const tm_pointreal_t c{(pt1->x + pt2->x) / 2, (pt1->y + pt2->y) / 2};
    const double dx = static_cast<double>(c.x) - pt1->x;
    const double dy = static_cast<double>(c.y) - pt1->y;
    // The squares are summed as doubles, which 32-bit integers could not hold for large distances,
    // and the root is rounded to the nearest unit.
    const INTEGER32 rad = static_cast<INTEGER32>(std::floor(std::sqrt(dx * dx + dy * dy) + 0.5));
    b = {c.x - rad, c.y - rad, c.x + rad, c.y + rad};
  } else {
    b = box_of({*pt1, *pt2, *pt3});
  }
  // Both offsets must be stored before the call below, which works from them with pt1 as the
  // implied (0, 0).
  r->pt2 = minus(*pt2, *pt1);
  r->pt3 = minus(*pt3, *pt1);
  tm_circle_param(r->pt2.x, r->pt2.y, r->pt3.x, r->pt3.y, &r->center.x, &r->center.y, &r->rad,
                  &r->angle1, &r->angle2);
  r->border_style = border_style;
  r->border_color = border_color;
  r->fin = tm_object_fin;
  store_box(g, b, box);
  tm_widen_fathers(tm_vext.cur_file, *obj_id, st);
  st->all = tm_operation_ok;
}

// Center and radius describe the circle, with the center as origin.
void tm_circle_real(INTEGER16 border_style, int8_t border_color, int8_t fill_color,
                    const tm_pointreal_t* center, INTEGER32 rad, INTEGER16* obj_id,
                    tm_boundsreal_t* box, STATUS_T* st) {
  tm_object_gene_rec_t* g =
      leaf_target(tm_type_circle_2d, tm_code_invalid_circle_2d, true, obj_id, st);
  auto* r = reinterpret_cast<tm_object_circle_rec_t*>(g);
  g->origin = *center;
  r->rad = rad;
  r->border_style = border_style;
  r->border_color = border_color;
  r->fill_color = fill_color;
  r->fin = tm_object_fin;
  // The box is the square around the circle: center (100, 100) with radius 30 gives 70..130 on
  // both axes, stored as -30..30.
  store_box(g, {center->x - rad, center->y - rad, center->x + rad, center->y + rad}, box);
  tm_widen_fathers(tm_vext.cur_file, *obj_id, st);
  st->all = tm_operation_ok;
}

// Creates the object that the page, grid and snap settings further down read and change.
void tm_grid_real(const tm_pointreal_t* origin, const tm_pointreal_t* opposite_pt,
                  INTEGER32 step_point, INTEGER32 step_pin, bool grid_on, bool snap_on,
                  INTEGER16* obj_id, tm_boundsreal_t* box, STATUS_T* st) {
  tm_object_gene_rec_t* g = leaf_target(tm_type_grid_2d, tm_code_invalid_grid_2d, true, obj_id, st);
  auto* r = reinterpret_cast<tm_object_grid_rec_t*>(g);
  g->origin = *origin;
  // Stored relative to the origin, so it is also the width and height of the page; tm_inq_page_dim
  // returns this very field.
  r->opposite_pt = minus(*opposite_pt, *origin);
  r->step_point = step_point;
  r->step_pin = step_pin;
  r->grid_on = grid_on;
  r->snap_on = snap_on;
  r->fin = tm_object_fin;
  store_box(g, box_of({*origin, *opposite_pt}), box);
  tm_widen_fathers(tm_vext.cur_file, *obj_id, st);
  st->all = tm_operation_ok;
}

// The end point is kept as an offset from pt1, so the direction of the line survives even though
// the box is sorted.
void tm_line_2dreal(INTEGER16 line_style, int8_t line_color, int8_t line_width,
                    const tm_pointreal_t* pt1, const tm_pointreal_t* pt2, INTEGER16* obj_id,
                    tm_boundsreal_t* box, STATUS_T* st) {
  tm_object_gene_rec_t* g = leaf_target(tm_type_line_2d, tm_code_invalid_line_2d, true, obj_id, st);
  auto* r = reinterpret_cast<tm_object_line_rec_t*>(g);
  g->origin = *pt1;
  r->pt2 = minus(*pt2, *pt1);
  r->line_style = line_style;
  r->line_color = line_color;
  r->line_width = line_width;
  r->fin = tm_object_fin;
  store_box(g, box_of({*pt1, *pt2}), box);
  tm_widen_fathers(tm_vext.cur_file, *obj_id, st);
  st->all = tm_operation_ok;
}

// Takes up to 5 points; a longer list is cut to 5 and reported as an invalid polyline5.
void tm_polyline5_2dreal(INTEGER16 line_style, int8_t line_color, INTEGER16 n_points_in,
                         const tm_pointreal_t points[5], INTEGER16* obj_id, tm_boundsreal_t* box,
                         STATUS_T* st) {
  polyline<5, tm_object_polyline5_rec_t>(tm_type_polyline5_2d, tm_code_invalid_polyline5_2d,
                                         line_style, line_color, n_points_in, points, obj_id, box,
                                         st);
}

// Same as above for the larger record, with a limit of 16 points.
void tm_polyline_2dreal(INTEGER16 line_style, int8_t line_color, INTEGER16 n_points_in,
                        const tm_pointreal_t points[16], INTEGER16* obj_id, tm_boundsreal_t* box,
                        STATUS_T* st) {
  polyline<16, tm_object_polyline_rec_t>(tm_type_polyline_2d, tm_code_invalid_polyline_2d,
                                         line_style, line_color, n_points_in, points, obj_id, box,
                                         st);
}

// Any two opposite corners will do. The offset to pt2 may be negative, while box_of puts the box
// corners in order.
void tm_rectangle_2dreal(INTEGER16 line_style, int8_t line_color, const tm_pointreal_t* pt1,
                         const tm_pointreal_t* pt2, bool filled, int8_t fill_color,
                         INTEGER16* obj_id, tm_boundsreal_t* box, STATUS_T* st) {
  tm_object_gene_rec_t* g =
      leaf_target(tm_type_rectangle_2d, tm_code_invalid_rectangle_2d, true, obj_id, st);
  auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(g);
  g->origin = *pt1;
  r->pt2 = minus(*pt2, *pt1);
  r->line_style = line_style;
  r->line_color = line_color;
  r->filled = filled;
  r->fill_color = fill_color;
  r->fin = tm_object_fin;
  store_box(g, box_of({*pt1, *pt2}), box);
  tm_widen_fathers(tm_vext.cur_file, *obj_id, st);
  st->all = tm_operation_ok;
}

// A tag is a name and value pair without a place in the drawing: it sets no origin, returns no box
// and widens no father. It is also the one leaf constructor here that does not mark the file as
// updated.
void tm_tag(const tm_string_record_t* name, const tm_string_record_t* nvalue, INTEGER16* obj_id,
            STATUS_T* st) {
  tm_object_gene_rec_t* g = leaf_target(tm_type_tag, tm_code_invalid_tag, false, obj_id, st);
  auto* r = reinterpret_cast<tm_object_tag_rec_t*>(g);
  g->bounds = {0, 0, 0, 0};
  const bool long_name =
      copy_text(name, &r->name, tm_name_capacity, " !!! error in tm_tag ( name.len < 0 ) \n");
  const bool long_value =
      copy_text(nvalue, &r->nvalue, tm_value_capacity, " !!! error in tm_tag ( value.len < 0 ) \n");
  r->fin = tm_object_fin;
  // Set after both texts are stored, so the cut forms are already in the record.
  if (long_name || long_value) tm_set_status(tm_code_invalid_tag, st);
  st->all = tm_operation_ok;
}

// A property is a name and value drawn as text at a point, so its box depends on the text settings
// and not on given corners.
void tm_property_2dreal(const tm_string_record_t* name, const tm_string_record_t* nvalue,
                        bool fixed, bool visible, INTEGER16 rotate, INTEGER32 height,
                        int8_t line_color, tm_pointreal_t point, INTEGER16* obj_id,
                        tm_boundsreal_t* box, STATUS_T* st) {
  tm_object_gene_rec_t* g =
      leaf_target(tm_type_property_2d, tm_code_invalid_property_2d, true, obj_id, st);
  auto* r = reinterpret_cast<tm_object_property_rec_t*>(g);
  const bool long_name =
      copy_text(name, &r->name, tm_name_capacity, " !!! error in tm_property ( name.len < 0 ) \n");
  const bool long_value = copy_text(nvalue, &r->nvalue, tm_value_capacity,
                                    " !!! error in tm_property ( value.len < 0 ) \n");
  g->origin = point;
  r->fixed = fixed;
  r->visible = visible;
  r->rotate = static_cast<int8_t>(rotate);
  r->height = height;
  r->line_color = line_color;
  r->fin = tm_object_fin;
  // Must follow the text, rotation and height, which are in the record by now. The bounds read
  // next are relative to the origin, hence the point added to each side.
  tm_property_compute_newbounds(g, r, st);
  *box = {g->bounds.xmin + point.x, g->bounds.ymin + point.y, g->bounds.xmax + point.x,
          g->bounds.ymax + point.y};
  const tm_file_index_t f = tm_vext.cur_file;
  const INTEGER16 father = g->father;
  // The range test comes first so that an object is fetched only for a valid father id.
  const bool on_pin = father >= 1 && father <= tm_header_id_max(f, st) &&
                      tm_object_at(f, father, st)->object_type == tm_type_pin;
  // A property sitting directly on a pin leaves the boxes above it alone; with any other father it
  // widens them like the other primitives.
  if (!on_pin) tm_widen_fathers(f, *obj_id, st);
  if (long_name || long_value) tm_set_status(tm_code_invalid_property_2d, st);
  st->all = tm_operation_ok;
}

// ---- Page size, grid and snap settings ----

namespace {

// The grid object of a file, or none when the file has no grid object.
tm_object_grid_rec_t* grid_of(tm_file_index_t file_index, STATUS_T* st) {
  // Set first so that a file without a grid object is an ordinary case: the caller gets a null
  // pointer and an ok status.
  st->all = tm_operation_ok;
  INTEGER16 id;
  tm_object_inq_grid_id(file_index, &id, st);
  if (id <= 0) return nullptr;
  tm_object_gene_rec_t* g = tm_object_at(file_index, id, st);
  // The type has to be confirmed before the cast, which would otherwise read another kind of
  // record as a grid.
  if (g->object_type != tm_type_grid_2d) tm_set_status(tm_code_page_obj_id_invalid, st);
  return reinterpret_cast<tm_object_grid_rec_t*>(g);
}

}  // namespace

// Reads the grid id from the file header. An id of 0 or less means the file has no grid object,
// which grid_of turns into a null pointer.
void tm_object_inq_grid_id(tm_file_index_t file_index, INTEGER16* grid_obj_id, STATUS_T* st) {
  // Stricter than the aperture functions: the toolkit must be started, and the file index must not
  // exceed the number of open files.
  if (!tm_vext.init_done || file_index > tm_vext.num_file_open)
    tm_set_status(tm_code_init_or_open_file_not_done, st);
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  *grid_obj_id = h->U1.grid_obj_id;
}

// Without a grid object page_dim keeps its old value and the status is ok, so the caller should
// give it a start value. The other inquiries below behave the same way.
void tm_inq_page_dim(tm_file_index_t file_index, tm_pointreal_t* page_dim, STATUS_T* st) {
  if (tm_object_grid_rec_t* g = grid_of(file_index, st)) *page_dim = g->opposite_pt;
}

// Resizes the page by rewriting the grid object's origin, bounds and opposite point, then brings
// the ancestors' boxes up to date. Does nothing when the file has no grid object.
void tm_set_page_dim(tm_file_index_t file_index, tm_pointreal_t page_dim, STATUS_T* st) {
  tm_object_grid_rec_t* g = grid_of(file_index, st);
  if (g == nullptr) return;
  g->gene.origin = {tm_vext.origin_page_x, tm_vext.origin_page_y};
  // The bounds are relative to the origin, so they start at 0 and end at the page size;
  // opposite_pt must get the same value, as it is what the inquiry returns.
  g->gene.bounds = {0, 0, page_dim.x, page_dim.y};
  g->opposite_pt = page_dim;
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  INTEGER16 child = g->gene.object_id;
  INTEGER16 father = g->gene.father;
  // Climbs like tm_widen_fathers but through tm_update_father_bounds. The widening helper would
  // not do for a smaller page, as it can only enlarge a father's box.
  while (child >= 1 && child <= highest && father >= 1 && father <= highest) {
    tm_update_father_bounds(file_index, child, father, st);
    child = father;
    father = tm_object_at(file_index, child, st)->father;
  }
  st->all = tm_operation_ok;
}

// Reports step_point; the separate step_pin is not read here, nor changed by the setter.
void tm_inq_grid_step(tm_file_index_t file_index, INTEGER32* grid_step, STATUS_T* st) {
  if (tm_object_grid_rec_t* g = grid_of(file_index, st)) *grid_step = g->step_point;
}

// The step is stored as its absolute value; that of the most negative step,
// which 32 bits cannot hold, is held at the largest step.
void tm_set_grid_step(tm_file_index_t file_index, INTEGER32 grid_step, STATUS_T* st) {
  if (tm_object_grid_rec_t* g = grid_of(file_index, st))
    g->step_point = grid_step >= 0 ? grid_step : grid_step == INT32_MIN ? INT32_MAX : -grid_step;
}

void tm_inq_grid_state(tm_file_index_t file_index, bool* grid_state, STATUS_T* st) {
  if (tm_object_grid_rec_t* g = grid_of(file_index, st)) *grid_state = g->grid_on;
}

// Changes the grid flag alone; the snap flag is independent, so either can be on without the
// other.
void tm_set_grid_state(tm_file_index_t file_index, bool grid_state, STATUS_T* st) {
  if (tm_object_grid_rec_t* g = grid_of(file_index, st)) g->grid_on = grid_state;
}

void tm_inq_snap_state(tm_file_index_t file_index, bool* snap_state, STATUS_T* st) {
  if (tm_object_grid_rec_t* g = grid_of(file_index, st)) *snap_state = g->snap_on;
}

// Without a grid object there is nowhere to keep the flag, so the call changes nothing and the
// status stays ok.
void tm_set_snap_state(tm_file_index_t file_index, bool snap_state, STATUS_T* st) {
  if (tm_object_grid_rec_t* g = grid_of(file_index, st)) g->snap_on = snap_state;
}
