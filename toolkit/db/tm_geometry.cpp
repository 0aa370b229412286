// Object geometry: absolute origins and bounds, instance transforms, arc
// angles, property boxes, the arc tangent and the three-point circle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tm_geometry.h"
#include "tm_lookup.h"

bool tm_fits32(int64_t v) {
  return v >= INT32_MIN && v <= INT32_MAX;
}

INTEGER32 tm_held32(int64_t v) {
  return static_cast<INTEGER32>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

namespace {

// The anchor of a property under an instance: mirrored inside its box.
template <typename Bounds, typename Point>
void mirror_property_anchor(int c, bool fliph, const Bounds& b, Point* o) {
  // c is the rotation of instance and property together, 0 to 3, and b the box already turned and
  // placed. A flip mirrors y for c 0 and x for the others; without a flip only c 2 moves the
  // anchor, on both axes. In a box from 10 to 30 an anchor at 12 goes to 28.
  if (fliph) {
    if (c == 0)
      o->y = b.ymin + b.ymax - o->y;
    else
      o->x = b.xmin + b.xmax - o->x;
  } else if (c == 2) {
    o->x = b.xmin + b.xmax - o->x;
    o->y = b.ymin + b.ymax - o->y;
  }
}

// A point and a box in 64 bits: the absolute sums of 32-bit coordinates,
// checked to fit 32 bits before they are handed back.
struct WidePoint {
  int64_t x, y;
};
struct WideBounds {
  int64_t xmin, ymin, xmax, ymax;
};

// The turn of an offset by an instance's rotation (0 to 3; any other value
// turns nothing) and flip, in the width of the point type given.
template <typename Point>
Point turned(Point p, int rotate, bool fliph) {
  // Rotation 1 takes (3, 1) to (1, -3), rotation 2 to (-3, -1) and rotation 3 to (-1, 3). The flip
  // negates y after the turn; done before it, rotations 1 and 3 would give another point.
  Point r = p;
  switch (rotate) {
    case 1:
      r = {p.y, -p.x};
      break;
    case 2:
      r = {-p.x, -p.y};
      break;
    case 3:
      r = {-p.y, p.x};
      break;
    default:
      break;
  }
  if (fliph) r.y = -r.y;
  return r;
}

// The image of the relative box `b` at the absolute origin `o`, in the width
// of the types given. Each axis of the image is one axis of `b`, kept or
// negated with its two ends exchanged, so the image of a box without extent
// (its minimum above its maximum) is again a box without extent, never one
// spanning the whole range between its reversed corners.
template <typename Bounds, typename Point>
Bounds turned_bounds(const tm_boundsreal_t& b, Point o, int rotate, bool fliph) {
  using V = decltype(o.x);
  const V x0 = b.xmin, x1 = b.xmax, y0 = b.ymin, y1 = b.ymax;
  V xlo = x0, xhi = x1, ylo = y0, yhi = y1;
  // The cases must agree with turned. For x 0 to 4 and y 0 to 2, rotation 1 gives x 0 to 2 and y
  // -4 to 0; a flip then makes y 0 to 4.
  switch (rotate) {
    case 1:
      xlo = y0, xhi = y1, ylo = -x1, yhi = -x0;
      break;
    case 2:
      xlo = -x1, xhi = -x0, ylo = -y1, yhi = -y0;
      break;
    case 3:
      xlo = -y1, xhi = -y0, ylo = x0, yhi = x1;
      break;
    default:
      break;
  }
  if (fliph) {
    const V lo = ylo;
    ylo = -yhi;
    yhi = -lo;
  }
  return {o.x + xlo, o.y + ylo, o.x + xhi, o.y + yhi};
}

// A relative box placed at an origin, its corners kept as they are.
WideBounds wide_shift(const tm_boundsreal_t& b, WidePoint o) {
  return {o.x + b.xmin, o.y + b.ymin, o.x + b.xmax, o.y + b.ymax};
}

// An absolute origin and box that fit 32-bit coordinates. The box of an
// object without extent (a family without children keeps the empty box,
// its minimum above its maximum) is no place: only its origin must fit.
bool fits(const WidePoint& o, const WideBounds& b, bool empty) {
  if (!tm_fits32(o.x) || !tm_fits32(o.y)) return false;
  return empty ||
         (tm_fits32(b.xmin) && tm_fits32(b.ymin) && tm_fits32(b.xmax) && tm_fits32(b.ymax));
}

// The absolute origin and box of tm_object_abs_origin_bounds in 64 bits;
// the checks of ids and rotations are fatal as there.
void abs_origin_bounds_wide(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                            WidePoint* abs_origin, WideBounds* abs_bounds, bool* empty,
                            STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(obj_id, highest, st, [&] {
    tm_debug(" !! error : tm_object_abs_origin_bounds : obj_id  : %d\n", obj_id);
  });
  // Read as unsigned, a negative inst_id becomes a large number, -1 for example 65535, so one
  // comparison refuses both ends. 0 passes and asks for the position without an instance.
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" !! error : tm_object_abs_origin_bounds : inst_id : %d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* obj = tm_object_at(file_index, obj_id, st);
  if (inst_id > 0 && obj->object_type == tm_type_instance) {
    tm_debug(" !! error : tm_object_abs_origin_bounds : obj_id & inst_id : %d%10d\n", obj_id,
             inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }

  WidePoint sum{0, 0};
  INTEGER16 stop_id = 0;
  // Origins are relative to the father, so the absolute one is the sum up the chain. Without an
  // instance the walk goes to the top; with one it ends at the first component, instance, net or
  // symbol, whose own origin is still added and whose id is kept for the check against the
  // instance.
  for (INTEGER16 id = obj_id; id >= 1 && id <= highest;) {
    tm_object_gene_rec_t* g = tm_object_at(file_index, id, st);
    sum.x += g->origin.x;
    sum.y += g->origin.y;
    if (inst_id > 0) {
      const INTEGER16 t = g->object_type;
      if (t == tm_type_component || t == tm_type_instance || t == tm_type_net ||
          t == tm_type_symbol) {
        stop_id = id;
        break;
      }
    }
    id = g->father;
  }

  const tm_boundsreal_t& rel = obj->bounds;
  *empty = rel.xmin > rel.xmax || rel.ymin > rel.ymax;
  if (inst_id == 0) {
    // The box of an instance is stored unturned, so its own rotation and flip are applied around
    // its origin, which stays where it is.
    if (obj->object_type == tm_type_instance) {
      auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(obj);
      if (inst->rotate < 0 || inst->rotate > 3) {
        tm_debug(" tm_object_abs_origin_bounds ( instanced ) : inst.rotate invalid ?\n");
        tm_set_status(tm_code_coordonate_conversion_overflow, st);
      }
      *abs_bounds = turned_bounds<WideBounds>(rel, sum, inst->rotate, inst->fliph);
    } else {
      *abs_bounds = wide_shift(rel, sum);
    }
    *abs_origin = sum;
    st->all = tm_operation_ok;
    return;
  }

  tm_object_gene_rec_t* via = tm_object_at(file_index, inst_id, st);
  // An inst_id that names another type of object only shifts the result by that object's origin,
  // without a turn.
  if (via->object_type != tm_type_instance) {
    *abs_origin = {sum.x + via->origin.x, sum.y + via->origin.y};
    *abs_bounds = wide_shift(rel, *abs_origin);
    st->all = tm_operation_ok;
    return;
  }

  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(via);
  // The object must lie under the instance itself or under the symbol the instance refers to.
  if (stop_id != inst_id && stop_id != inst->symbol) {
    tm_debug(" tm_object_abs_origin_bounds : symbol<>father: %12d    %12d\n", inst->symbol,
             stop_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (inst->rotate < 0 || inst->rotate > 3) {
    tm_debug(" tm_object_abs_origin_bounds ( instanced ) : inst.rotate invalid ?\n");
    tm_set_status(tm_code_coordonate_conversion_overflow, st);
  }
  WidePoint offset = sum;
  // Only the offset from the instance may be turned, so an instance origin already in the sum is
  // taken out here and added back after the turn. For an instance at (100, 50) with rotation 1 and
  // a child at (10, 0), the sum is (110, 50), the offset (10, 0), turned (0, -10), and the result
  // (100, 40).
  if (stop_id == inst_id) {
    offset.x -= via->origin.x;
    offset.y -= via->origin.y;
  }
  const WidePoint t = turned(offset, inst->rotate, inst->fliph);
  WidePoint o{via->origin.x + t.x, via->origin.y + t.y};
  const WideBounds b = turned_bounds<WideBounds>(rel, o, inst->rotate, inst->fliph);
  if (obj->object_type == tm_type_property_2d) {
    auto* prop = reinterpret_cast<tm_object_property_rec_t*>(obj);
    // The quarter turns add up modulo four, 3 and 3 giving 2. The box is placed first because the
    // anchor is mirrored inside it.
    const int c = (static_cast<int>(inst->rotate) + static_cast<int>(prop->rotate)) & 3;
    mirror_property_anchor(c, inst->fliph, b, &o);
  }
  *abs_origin = o;
  *abs_bounds = b;
  st->all = tm_operation_ok;
}

}  // namespace

tm_point64_t tm_turned64(tm_pointreal_t d, int rotate, bool fliph) {
  // Widening comes before the turn, so that even the lowest 32-bit coordinate can be negated; the
  // result may need more than 32 bits.
  const WidePoint r = turned(WidePoint{d.x, d.y}, rotate, fliph);
  return {r.x, r.y};
}

tm_pointreal_t tm_transform_point(tm_pointreal_t p, int rotate, bool fliph) {
  return turned(p, rotate, fliph);
}

tm_boundsreal_t tm_transform_bounds(const tm_boundsreal_t& b, tm_pointreal_t origin, int rotate,
                                    bool fliph) {
  return turned_bounds<tm_boundsreal_t>(b, origin, rotate, fliph);
}

void tm_object_abs_origin_bounds(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                                 tm_pointreal_t* abs_origin, tm_boundsreal_t* abs_bounds,
                                 STATUS_T* st) {
  WidePoint o;
  WideBounds b;
  bool empty = false;
  abs_origin_bounds_wide(file_index, obj_id, inst_id, &o, &b, &empty, st);
  // A damaged origin or box far out would wrap: it is refused on the fatal
  // path with its line before any caller uses it. An empty box stays empty,
  // held within the range.
  if (!fits(o, b, empty)) {
    tm_debug(" !! error : tm_object_abs_origin_bounds : coordinate overflow : obj_id : %d\n",
             obj_id);
    tm_set_status(tm_code_coordonate_conversion_overflow, st);
  }
  *abs_origin = {tm_held32(o.x), tm_held32(o.y)};
  *abs_bounds = {tm_held32(b.xmin), tm_held32(b.ymin), tm_held32(b.xmax), tm_held32(b.ymax)};
  st->all = tm_operation_ok;
}

// Tells ahead whether tm_object_abs_origin_bounds would refuse the position: an overflow gives
// false here. Bad ids and rotations stay fatal.
bool tm_object_abs_fits(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                        STATUS_T* st) {
  WidePoint o;
  WideBounds b;
  bool empty = false;
  abs_origin_bounds_wide(file_index, obj_id, inst_id, &o, &b, &empty, st);
  return fits(o, b, empty);
}

void tm_object_abs_origin(tm_file_index_t file_index, INTEGER16 obj_id, INTEGER16 inst_id,
                          tm_pointreal_t* abs_origin, STATUS_T* st) {
  // The box is computed and dropped, so a box that overflows is fatal even when only the origin is
  // wanted.
  tm_boundsreal_t b;
  tm_object_abs_origin_bounds(file_index, obj_id, inst_id, abs_origin, &b, st);
}

// Works from the two origins passed in, not from stored ones; the object gives only its relative
// box, its type and a property's rotation. obj_origin is the place before the turn, in the same
// coordinates as inst_origin: (110, 50) seen from (100, 50) with rotation 1 lands at (100, 40).
void tm_object_abs_bounds(tm_file_index_t file_index, INTEGER16 obj_id, tm_pointreal_t inst_origin,
                          tm_pointreal_t obj_origin, INTEGER16 rotate, bool fliph,
                          tm_pointreal_t* abs_origin, tm_boundsreal_t* abs_bounds, STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(obj_id, highest, st,
              [&] { tm_debug(" !! error : tm_object_abs_bounds : obj_id  : %d\n", obj_id); });
  if (rotate < 0 || rotate > 3) {
    tm_debug(" tm_object_abs_bounds  : rotate invalid ?\n");
    tm_set_status(tm_code_coordonate_conversion_overflow, st);
  }
  tm_object_gene_rec_t* obj = tm_object_at(file_index, obj_id, st);
  tm_pointreal_t t = tm_transform_point(
      {obj_origin.x - inst_origin.x, obj_origin.y - inst_origin.y}, rotate, fliph);
  tm_pointreal_t o{inst_origin.x + t.x, inst_origin.y + t.y};
  *abs_bounds = tm_transform_bounds(obj->bounds, o, rotate, fliph);
  if (obj->object_type == tm_type_property_2d) {
    auto* prop = reinterpret_cast<tm_object_property_rec_t*>(obj);
    const int c = (static_cast<int>(prop->rotate) + rotate) & 3;
    mirror_property_anchor(c, fliph, *abs_bounds, &o);
  }
  *abs_origin = o;
  st->all = tm_operation_ok;
}

void tm_arc_abs_difang(tm_file_index_t file_index, INTEGER16 inst_id, INTEGER32* angl1,
                       INTEGER32* angl2, STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" !! error : tm_arc_abs_difang  : inst_id : %d\n", inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (inst_id > 0) {
    tm_object_gene_rec_t* g = tm_object_at(file_index, inst_id, st);
    if (g->object_type == tm_type_instance) {
      auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(g);
      // Angles grow from positive x towards negative y, so rotation 1, which takes (1, 0) to (0,
      // -1), adds a quarter turn. The sums are not brought back into one full turn, and the flip
      // comes after the turn, as in turned.
      static constexpr INTEGER32 turn[4] = {0, tm_quarter_turn, tm_half_turn, -tm_quarter_turn};
      if (inst->rotate < 0 || inst->rotate > 3) {
        tm_debug(" tm_arc_abs_difang ( instanced ) : inst.rotate invalid ?\n");
        tm_set_status(tm_code_coordonate_conversion_overflow, st);
      }
      *angl1 += turn[inst->rotate];
      *angl2 += turn[inst->rotate];
      if (inst->fliph) {
        *angl1 = -*angl1;
        *angl2 = -*angl2;
      }
    }
  }
  st->all = tm_operation_ok;
}

// Climbs two levels, from the pinpropfam to its pin family and on to the instance, checking each
// id before the record behind it is read. The instance then supplies the rotation and flip for
// tm_object_abs_origin.
void tm_pin_abs_origin(tm_file_index_t file_index, INTEGER16 pinpropfam_id,
                       tm_pointreal_t* pin_origin, STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(pinpropfam_id, highest, st,
              [&] { tm_debug(" tm_pin_abs_origin : pinpropfam_id : %d\n", pinpropfam_id); });
  tm_object_gene_rec_t* ppf = tm_object_at(file_index, pinpropfam_id, st);
  if (ppf->status & tm_status_deleted) {
    tm_debug(" tm_pin_abs_origin : pinpropfam_id : %d\n", pinpropfam_id);
    tm_set_status(tm_code_file_data_invalid, st);
  }
  if (ppf->object_type != tm_type_pinpropfam) {
    tm_debug(" tm_pin_abs_origin : pinpropfam_id:%d   type:%15s\n", pinpropfam_id,
             tm_type_name(ppf->object_type));
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  const INTEGER16 pin_family = ppf->father;
  tm_check_id(pin_family, highest, st,
              [&] { tm_debug(" tm_pin_abs_origin : pin_family_id : %d\n", pin_family); });
  const INTEGER16 inst_id = tm_object_at(file_index, pin_family, st)->father;
  tm_check_id(inst_id, highest, st,
              [&] { tm_debug(" tm_pin_abs_origin : obj_inst_id : %d\n", inst_id); });
  tm_object_of_type(file_index, inst_id, tm_type_instance, st, [&](const char* found) {
    printf(" tm_pin_abs_origin : pinpropfam_id:%d    obj_inst_id:%d type:%15s\n", pinpropfam_id,
           inst_id, found);
    tm_debug(" tm_pin_abs_origin : pinpropfam_id:%d    obj_inst_id:%d type:%15s\n", pinpropfam_id,
             inst_id, found);
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  });
  tm_object_abs_origin(file_index, pinpropfam_id, inst_id, pin_origin, st);
}

void tm_property_compute_newbounds(tm_object_gene_rec_t* gene, tm_object_property_rec_t* property,
                                   STATUS_T* st) {
  if (gene->object_type != tm_type_property_2d) tm_set_status(tm_code_invalid_property_2d, st);
  // The corners are computed in 64 bits and held within the 32-bit range, so
  // that a height or a text too large for the page gives the largest box, never
  // an overflow.
  const int64_t ox = gene->origin.x;
  const int64_t oy = gene->origin.y;
  const int64_t h = property->height;
  // The text length is taken as height times characters plus a fifth: height 10 and 6 characters
  // give 60 + 12 = 72.
  int64_t len = h * property->nvalue.len;
  len = len + len / 5;
  // c and s are the cosine and sine of the text's direction. Rotation 2 keeps the values of 0 and
  // so gets the same box.
  int64_t c = 1, s = 0;
  if (property->rotate == 1) {
    c = 0;
    s = -1;
  } else if (property->rotate == 3) {
    c = 0;
    s = 1;
  }
  // p1 lies half a height to one side of the origin and p3 a whole height to the other; the far
  // corners follow len along the text. With height 10 and len 72, rotation 0 gives x 0 to 72 and y
  // -10 to 5 relative to the origin, and rotation 1 gives x -10 to 5 and y -72 to 0.
  const int64_t p1x = ox - (h * s) / 2, p1y = oy + (h * c) / 2;
  const int64_t p3x = ox + h * s, p3y = oy - h * c;
  const int64_t xs[4] = {p1x, p1x + len * c, p3x, p3x + len * c};
  const int64_t ys[4] = {p1y, p1y + len * s, p3y, p3y + len * s};
  auto held = [](int64_t v) {
    // With half the range as the limit, a held corner plus an origin within the same limit still
    // fits 32 bits.
    return static_cast<INTEGER32>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  tm_boundsreal_t b{held(xs[0]), held(ys[0]), held(xs[0]), held(ys[0])};
  for (int k = 0; k < 4; ++k) {
    b.xmin = std::min(b.xmin, held(xs[k]));
    b.ymin = std::min(b.ymin, held(ys[k]));
    b.xmax = std::max(b.xmax, held(xs[k]));
    b.ymax = std::max(b.ymax, held(ys[k]));
  }
  gene->bounds = {held(b.xmin - ox), held(b.ymin - oy), held(b.xmax - ox), held(b.ymax - oy)};
  st->all = tm_operation_ok;
}

// Gives the angle in 64ths of a degree. atan covers only the right half plane, so negative angles
// there gain a full turn and the left half gains a half turn: dy 1 and dx 1 give 2880, which is 45
// degrees, and dy 1 with dx -1 gives -2880 plus tm_half_turn. A dx of 0 is answered first to avoid
// the division; dy 0 then gives 17280.
INTEGER32 tm_atan(INTEGER32 dyin, INTEGER32 dxin) {
  const float dx = static_cast<float>(dxin);
  const float dy = static_cast<float>(dyin);
  if (dx == 0.0f) return dy > 0.0f ? 5760 : 17280;
  constexpr double k = 64.0 * 180.0 / 3.141592;
  const INTEGER32 v = static_cast<INTEGER32>(
      std::floor(std::atan(static_cast<double>(dy) / static_cast<double>(dx)) * k + 0.5));
  if (dx > 0.0f) return dy >= 0.0f ? v : v + tm_full_turn;
  return v + tm_half_turn;
}

// Points 2 and 3 come as offsets from point 1, and the centre is given as an offset from it too,
// with the radius and the end angles of the arc through point 2.
void tm_circle_param(INTEGER32 dx2x1, INTEGER32 dy2y1, INTEGER32 dx3x1, INTEGER32 dy3y1,
                     INTEGER32* dxcx1, INTEGER32* dycy1, INTEGER32* rd, INTEGER32* angl1,
                     INTEGER32* angl2) {
  *dxcx1 = *dycy1 = *rd = *angl1 = *angl2 = 0;
  // When two of the three points coincide, the remaining two are taken as the ends of a diameter:
  // (6, 8) gives centre (3, 4) and radius 5.
  auto full_circle = [&](INTEGER32 dx, INTEGER32 dy) {
    *dxcx1 = dx / 2;
    *dycy1 = dy / 2;
    const double cx = static_cast<float>(*dxcx1);
    const double cy = static_cast<float>(*dycy1);
    *rd = static_cast<INTEGER32>(std::sqrt(cx * cx + cy * cy) + 0.5);
    *angl1 = 0;
    *angl2 = tm_full_turn;
  };
  if ((dx3x1 == 0 && dy3y1 == 0) || (dx3x1 == dx2x1 && dy3y1 == dy2y1)) {
    full_circle(dx2x1, dy2y1);
    return;
  }
  if (dx2x1 == 0 && dy2y1 == 0) {
    full_circle(dx3x1, dy3y1);
    return;
  }
  const double x2 = static_cast<float>(dx2x1);
  const double y2 = static_cast<float>(dy2y1);
  const double x3 = static_cast<float>(dx3x1);
  const double y3 = static_cast<float>(dy3y1);
  const double det = static_cast<float>(y2 * x3 - y3 * x2);
  // Points on one line have no circle: centre and radius stay 0 and the angles span a full turn.
  // The test also guards the division by det.
  if (det == 0.0) {
    *angl1 = 0;
    *angl2 = tm_full_turn;
    return;
  }
  const double num = static_cast<float>((y3 - y2) * y2 * y3 + x3 * y2 * x3 - x2 * y3 * x2);
  // xx and yy are twice the centre's coordinates, solved from x*x + y*y = xx*x + yy*y at points 2
  // and 3. For (20, 20) and (40, 0), det is 800 and num 32000, so xx is 40 and yy 0: centre (20,
  // 0), radius 20.
  const double xx = std::floor(num / det + 0.5);
  double yy;
  // The division needs a point whose y is not 0. If y2 is 0, y3 cannot be, or det would have been
  // 0.
  if (dy2y1 != 0)
    yy = std::floor(static_cast<float>(y2 * y2 - (xx - x2) * x2) / y2 + 0.5);
  else
    yy = std::floor(static_cast<float>(y3 * y3 - (xx - x3) * x3) / y3 + 0.5);
  const INTEGER32 cx = static_cast<INTEGER32>(xx) / 2;
  const INTEGER32 cy = static_cast<INTEGER32>(yy) / 2;
  *dxcx1 = cx;
  *dycy1 = cy;
  const double fcx = static_cast<float>(cx);
  const double fcy = static_cast<float>(cy);
  *rd = static_cast<INTEGER32>(
      std::floor(std::sqrt(static_cast<float>(fcx * fcx + fcy * fcy)) + 0.5));
  // A radius of 9 or less returns with both angles still 0.
  if (*rd <= 9) return;
  const INTEGER32 d1 = tm_atan(cy, -cx);
  const INTEGER32 d2 = tm_atan(cy - dy2y1, dx2x1 - cx);
  const INTEGER32 d3 = tm_atan(cy - dy3y1, dx3x1 - cx);
  INTEGER32 a1 = d1 < d3 ? d1 : d3;
  INTEGER32 a2 = d1 < d3 ? d3 : d1;
  // The arc has to run through point 2. If d2 is not between the ends, the larger end goes back by
  // a full turn and the arc takes the other way round. For (20, 20) and (40, 0), d1 is a half
  // turn, d2 17280 and d3 0, so the arc runs from 0 to minus a half turn.
  if (d2 < a1 || d2 > a2) a2 -= tm_full_turn;
  *angl1 = a1;
  *angl2 = a2;
}

// Writes the box of object 1 in slot 1 to the debug output and reports through the shared status,
// as it takes none from its caller.
void tm_prim_bounds() {
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(1, 1, &g, status);
  tm_debug(" prim_bounds : %13d%13d%13d%13d\n", g->bounds.xmin, g->bounds.ymin, g->bounds.xmax,
           g->bounds.ymax);
  status->all = tm_operation_ok;
}
