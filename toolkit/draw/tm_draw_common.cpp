// The dash lists of the line styles and the turns of an instance's offsets.
#include "tm_draw_common.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tm_geometry.h"
#include "tm_lookup.h"

// The style is the index, so it must pass tm_line_style_valid before a lookup. Only the first n
// entries count; style 0 has none and is drawn solid.
const tm_dash_list_t tm_line_dashes[5] = {
    {0, {}}, {2, {6, 6}}, {2, {3, 6}}, {4, {12, 6, 3, 6}}, {6, {12, 6, 3, 6, 3, 6}}};
const tm_dash_list_t tm_border_dashes[5] = {
    {0, {}}, {2, {6, 6}}, {2, {3, 10}}, {4, {12, 6, 2, 6}}, {6, {12, 6, 2, 6, 2, 6}}};

tm_pointreal_t tm_turn_symbol_to_sheet(INTEGER32 rotate, bool fliph, tm_pointreal_t d) {
  return tm_transform_point(d, rotate, fliph);
}

// Undoes the flip before the rotation, the reverse of the order in which the symbol's offset was
// turned. With rotate 1 and a flip, (10, 3) becomes (10, -3) and then (3, 10). A rotation outside
// 1 to 3 leaves only the flip undone.
tm_pointreal_t tm_turn_sheet_to_symbol(INTEGER32 rotate, bool fliph, tm_pointreal_t t) {
  if (fliph) t.y = -t.y;
  switch (rotate) {
    case 1:
      return {-t.y, t.x};
    case 2:
      return {-t.x, -t.y};
    case 3:
      return {t.y, -t.x};
    default:
      return t;
  }
}

INTEGER32 tm_pixel_to_design(INTEGER32 pixel, INTEGER32 pixel_min, INTEGER32 scale,
                             INTEGER32 window_min) {
  // Widened before the subtraction, so that neither the difference nor the product wraps before
  // tm_held32 sees the sum.
  return tm_held32(int64_t{window_min} + (int64_t{pixel} - pixel_min) * scale);
}

namespace {

// The unheld pixel of a design coordinate (see tm_design_to_pixel).
int64_t exact_pixel(INTEGER32 v, INTEGER32 window_min, INTEGER32 scale, INTEGER32 pixel_min) {
  const int64_t s = scale >= 1 ? scale : 1;
  // Each term is divided on its own, not their difference: at scale 10, 21 seen from 19 gives 2 -
  // 1 = 1 pixel, where (21 - 19) / 10 would give 0.
  return v / s - window_min / s + pixel_min;
}

}  // namespace

INTEGER32 tm_design_to_pixel(INTEGER32 v, INTEGER32 window_min, INTEGER32 scale,
                             INTEGER32 pixel_min) {
  const int64_t s = scale >= 1 ? scale : 1;
  const int64_t q = v / s;
  const int64_t r = exact_pixel(v, window_min, scale, pixel_min);
  // Beyond the window's minimum the pixel lies above pixel_min, so only the upper limit is tested.
  if (q > window_min / s) return r > tm_pixel_limit ? tm_pixel_limit : static_cast<INTEGER32>(r);
  // Tests the quotient itself, not its distance from the window: with v and window_min both -30000
  // at scale 1, the answer is -20000 although the exact pixel is pixel_min. tm_line_to_pixels
  // recognises such an end as held and works from the exact pixel.
  if (q < -tm_pixel_limit) return -tm_pixel_limit;
  return r < -tm_pixel_limit ? -tm_pixel_limit : static_cast<INTEGER32>(r);
}

// Clips the line parametrically (Liang-Barsky) on the unheld pixels, worked out again from a and b
// because pa and pb have lost how far outside the point was. From (0, 0) to (40000, 10000) the cut
// falls at t = 0.5, giving (20000, 5000); holding each axis alone would give (20000, 10000) and
// another slope.
bool tm_line_to_pixels(tm_pointreal_t a, tm_pointreal_t b, tm_point16_t pa, tm_point16_t pb,
                       const tm_boundsreal_t& window, INTEGER32 scale, tm_point16_t corner,
                       INTEGER32* x1, INTEGER32* y1, INTEGER32* x2, INTEGER32* y2) {
  *x1 = pa.x;
  *y1 = pa.y;
  *x2 = pb.x;
  *y2 = pb.y;
  const int64_t ax = exact_pixel(a.x, window.xmin, scale, corner.x);
  const int64_t ay = exact_pixel(a.y, window.ymin, scale, corner.y);
  const int64_t bx = exact_pixel(b.x, window.xmin, scale, corner.x);
  const int64_t by = exact_pixel(b.y, window.ymin, scale, corner.y);
  // An end is held where its pixel sits at the limit but the point does not;
  // a pixel the conversion did not work out (left at 0) is never held.
  auto held = [](INTEGER32 got, int64_t exact) {
    return (got == tm_pixel_limit || got == -tm_pixel_limit) && got != exact;
  };
  if (!held(pa.x, ax) && !held(pa.y, ay) && !held(pb.x, bx) && !held(pb.y, by)) return true;

  // The part t0..t1 of the line a + t (b - a) within the box.
  const double L = tm_pixel_limit;
  const double x0 = static_cast<double>(ax), y0 = static_cast<double>(ay);
  const double dx = static_cast<double>(bx - ax), dy = static_cast<double>(by - ay);
  double t0 = 0, t1 = 1;
  // Keeps the part where p t <= q.
  auto keep = [&](double p, double q) {
    // The line runs parallel to this side: it is wholly within it or wholly outside.
    if (p == 0) return q >= 0;
    const double r = q / p;
    // A negative p means the line enters across this side, which can only raise t0; a positive p
    // means it leaves, which can only lower t1. Once the two cross, nothing is left.
    if (p < 0) {
      if (r > t1) return false;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return false;
      if (r < t1) t1 = r;
    }
    return true;
  };
  if (!keep(-dx, x0 + L) || !keep(dx, L - x0) || !keep(-dy, y0 + L) || !keep(dy, L - y0))
    return false;
  auto at = [&](double c0, double d, double t) {
    // Rounding and floating-point error can put a cut end just past the side, hence the clamp.
    // Ends that were not cut skip this and keep their exact pixel, already known to be in the box.
    const double c = std::round(c0 + t * d);
    return static_cast<INTEGER32>(c < -L ? -L : c > L ? L : c);
  };
  *x1 = t0 > 0 ? at(x0, dx, t0) : static_cast<INTEGER32>(ax);
  *y1 = t0 > 0 ? at(y0, dy, t0) : static_cast<INTEGER32>(ay);
  *x2 = t1 < 1 ? at(x0, dx, t1) : static_cast<INTEGER32>(bx);
  *y2 = t1 < 1 ? at(y0, dy, t1) : static_cast<INTEGER32>(by);
  return true;
}

void tm_fit_view(const tm_boundsreal_t& b, int64_t w, int64_t h, INTEGER32* scale,
                 tm_boundsreal_t* window) {
  // w and h are divisors and must not be 0.
  const int64_t sx = (int64_t{b.xmax} - b.xmin) / w;
  const int64_t sy = (int64_t{b.ymax} - b.ymin) / h;
  int64_t s = sx > sy ? sx : sy;
  // Integer arithmetic: a ratio of 100 becomes 105, while one below 20 gains nothing.
  s = s + s / 20;
  if (s <= 0) s = 1;
  *scale = static_cast<INTEGER32>(s);
  const int64_t cx = (int64_t{b.xmin} + b.xmax) / 2;
  const int64_t cy = (int64_t{b.ymin} + b.ymax) / 2;
  *window = {tm_held32(cx - (w * s) / 2), tm_held32(cy - (h * s) / 2), tm_held32(cx + (w * s) / 2),
             tm_held32(cy + (h * s) / 2)};
}

namespace {

// A shift of the interval lo..hi that keeps both ends within 32 bits.
int64_t held_shift(INTEGER32 lo, INTEGER32 hi, int64_t d) {
  // A reversed interval is put in order first. The bounds then always enclose 0, as std::clamp
  // needs: with hi 47 below the maximum, a shift of 100 becomes 47.
  if (lo > hi) std::swap(lo, hi);
  return std::clamp<int64_t>(d, int64_t{INT32_MIN} - lo, int64_t{INT32_MAX} - hi);
}

}  // namespace

tm_boundsreal_t tm_shifted_window(const tm_boundsreal_t& w, int64_t dx, int64_t dy) {
  dx = held_shift(w.xmin, w.xmax, dx);
  dy = held_shift(w.ymin, w.ymax, dy);
  return {static_cast<INTEGER32>(w.xmin + dx), static_cast<INTEGER32>(w.ymin + dy),
          static_cast<INTEGER32>(w.xmax + dx), static_cast<INTEGER32>(w.ymax + dy)};
}

void tm_pan_window(tm_boundsreal_t* window, tm_pointreal_t* cursor, int64_t dx, int64_t dy) {
  const tm_boundsreal_t w = tm_shifted_window(*window, dx, dy);
  // The cursor follows the distance the window really moved, which may be less than dx, dy. The
  // old window is read here, so it is replaced last.
  cursor->x = tm_held32(int64_t{cursor->x} + (int64_t{w.xmin} - window->xmin));
  cursor->y = tm_held32(int64_t{cursor->y} + (int64_t{w.ymin} - window->ymin));
  *window = w;
}

bool tm_grid_dots_hidden(INTEGER32 step, const tm_boundsreal_t& window, bool grid_on) {
  // Widened before negating, since the lowest 32-bit value has no positive counterpart.
  const int64_t a = step < 0 ? -int64_t{step} : int64_t{step};
  if (a == 0) return true;
  const int64_t nx = (int64_t{window.xmax} - window.xmin) / a;
  const int64_t ny = (int64_t{window.ymax} - window.ymin) / a;
  // The smaller count decides: a step of 10 over 1000 by 300 gives 100 and 30, so the dots show;
  // exactly 40 still shows.
  return (nx < ny ? nx : ny) > 40 || !grid_on;
}

// Adds four tenths of the width times the shorter extent over the longer: width 10 with dx 100 and
// dy 50 gives 12. dx and dy are expected as lengths of at least 0, which keeps the divisor, the
// larger one, above 0.
INTEGER32 tm_line_grown_width(INTEGER32 w, INTEGER32 dx, INTEGER32 dy) {
  if (w > 1) {
    if (dx > dy)
      w = w + static_cast<INTEGER32>((int64_t{w} * dy * 4) / (int64_t{dx} * 10));
    else if (dy > dx)
      w = w + static_cast<INTEGER32>((int64_t{w} * dx * 4) / (int64_t{dy} * 10));
  }
  return w;
}

INTEGER32 tm_arc_angle_reduce(INTEGER32 angle) {
  const INTEGER32 n = angle / tm_full_turn;
  // One and a half turns stay as they are, two and a half become a half. The remainder keeps its
  // sign, so a negative angle stays negative.
  return (n > 1 || n < 0) ? angle % tm_full_turn : angle;
}

INTEGER16 tm_property_direction(INTEGER16 prop_rotate, const tm_object_instance_rec_t* inst) {
  if (inst == nullptr) return prop_rotate;
  INTEGER16 c = static_cast<INTEGER16>((inst->rotate + prop_rotate) & 3);
  // 4 - c exchanges 1 and 3: rotations 2 and 3 add up to 5, masked to 1, and a flip makes that 3.
  if (inst->fliph && (c == 1 || c == 3)) c = static_cast<INTEGER16>(4 - c);
  return c;
}

tm_segment_end_t tm_segment_end(tm_file_index_t file_index, INTEGER16 end_id, STATUS_T* st) {
  tm_object_gene_rec_t* g = tm_object_at(file_index, end_id, st);
  const bool sel = (g->status & tm_status_selected) != 0;
  // An end that is not a vertex is read as a pin without a further check, so the caller must pass
  // one or the other.
  if (g->object_type == tm_type_vertex_2d)
    return {g->origin, reinterpret_cast<tm_object_vertex_rec_t*>(g)->dotted, sel};
  tm_segment_end_t e{{0, 0}, reinterpret_cast<tm_object_pinpropfam_rec_t*>(g)->dotted, sel};
  tm_pin_abs_origin(file_index, end_id, &e.point, st);
  return e;
}

void tm_check_segment_ends(tm_file_index_t file_index, INTEGER16 net_id,
                           const tm_object_segment_rec_t* seg, INTEGER16 seg_id, INTEGER16 highest,
                           STATUS_T* st) {
  const INTEGER16 ends[2] = {seg->vertex1, seg->vertex2};
  const char* which[2] = {"vertex1", "vertex2"};
  // The type printed is that of the last object looked at, since an id out of range has none of
  // its own: the segment for vertex1, the first end for vertex2.
  const char* last_type = tm_type_name(seg->gene.object_type);
  for (int k = 0; k < 2; ++k) {
    if (ends[k] < 1 || ends[k] > highest) {
      tm_debug(" tm_display_net : %s_id invalid !! : %d  %15s   net_id : %d   segment_id :%d\n",
               which[k], ends[k], last_type, net_id, seg_id);
      // The lookup below relies on this call not returning, as the id is no valid index.
      tm_set_status(tm_code_object_id_invalid, st);
    }
    const tm_object_gene_rec_t* e = tm_object_at(file_index, ends[k], st);
    last_type = tm_type_name(e->object_type);
    if (e->status & tm_status_deleted) {
      tm_debug(" tm_display_net : %s_id deleted !! : %d  %15s   net_id : %d   segment_id :%d\n",
               which[k], ends[k], last_type, net_id, seg_id);
      tm_set_status(tm_code_object_id_invalid, st);
    }
  }
}
