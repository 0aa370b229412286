// Plot files in PCL 5 with embedded HP-GL/2. One file holds one page: the PCL
// prologue, the HP-GL/2 set-up (paper area, orientation, scale), the objects
// as pen moves, arcs, circles, filled rectangles and labels, and the PCL
// epilogue. Positions, rotations and mirrors follow the screen's geometry.
//
// Design coordinates are scaled with 64-bit intermediates: a page may reach
// 100000000 design units, whose product by 100 does not fit 32 bits.
#include "tm_plot.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tm_geometry.h"
#include "tm_strings.h"
#include "tm_primitives.h"
#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_navigation.h"
#include "tm_platform.h"

// Writes one sheet or symbol as pen commands to the single open plot file held here.
// tm_plotfile_open writes the set-up and computes tm_vext.lpplot_scale, which the coordinate
// conversions then use, so it has to run before any object is written; the first object or net
// plotted calls it while *scaling_done is false. The kv_ functions go through frames, instances
// and nets, handing on the same *scaling_done and *plot_ok, and tm_plotfile_end closes the file. A
// caller starts each plot with *scaling_done false, otherwise no file is opened and the writers
// return without output.
FILE* tm_fplo = nullptr;

namespace {

constexpr INTEGER32 max_page = 100000000;
constexpr double deg_to_rad = 0.01745328888888889;  // pi as 3.141592, over 180

// The instance record named by inst_id, or none when inst_id names no
// instance (the offsets then pass unturned).
tm_object_instance_rec_t* instance_of(tm_file_index_t file_index, INTEGER16 inst_id,
                                      INTEGER16 highest, const char* who, STATUS_T* st) {
  // Compared as unsigned, so one test refuses negative ids too: -1 becomes 65535. After it, only 0
  // is left for the test below.
  if (static_cast<uint16_t>(inst_id) > static_cast<uint16_t>(highest)) {
    tm_debug(" %s : inst_id : %12d\n", who, inst_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  if (inst_id <= 0) return nullptr;
  tm_object_gene_rec_t* g = tm_object_at(file_index, inst_id, st);
  // An id of some other object is no error: the offsets are then added unturned.
  if (g->object_type != tm_type_instance) return nullptr;
  auto* inst = reinterpret_cast<tm_object_instance_rec_t*>(g);
  // Rotation counts quarter turns, 0 to 3, and is checked here before offset_point uses it.
  if (inst->rotate < 0 || inst->rotate > 3) {
    tm_debug(" %s  ( instanced ) : inst.rotate invalid ?\n", who);
    tm_set_status(tm_code_coordonate_conversion_overflow, st);
  }
  return inst;
}

// pt1 plus an offset turned by the instance's rotation and flip.
tm_pointreal_t offset_point(const tm_object_instance_rec_t* inst, tm_pointreal_t pt1,
                            tm_pointreal_t d) {
  const tm_pointreal_t t = inst != nullptr ? tm_transform_point(d, inst->rotate, inst->fliph) : d;
  return {pt1.x + t.x, pt1.y + t.y};
}

// A design point on the plot: (x * 100) div f, ((Py - y) * 100) div f.
struct PlotPoint {
  int64_t x;
  int64_t y;
};

// The y axis is turned over, as the design counts y from the opposite edge. With f = 1050 and a
// page height of 42000, the point (21000, 10500) goes to x = 2100000 / 1050 = 2000 and y = 31500 *
// 100 / 1050 = 3000. A scale of 0 or below counts as 1, so there is no division by zero.
PlotPoint to_plot(tm_pointreal_t page, tm_pointreal_t p) {
  const int64_t f = tm_vext.lpplot_scale > 0 ? tm_vext.lpplot_scale : 1;
  return {static_cast<int64_t>(p.x) * 100 / f,
          (static_cast<int64_t>(page.y) - static_cast<int64_t>(p.y)) * 100 / f};
}

// For radii, which have no place on the page and so no turning over of y.
int64_t to_plot_length(INTEGER32 d) {
  const int64_t f = tm_vext.lpplot_scale > 0 ? tm_vext.lpplot_scale : 1;
  return static_cast<int64_t>(d) * 100 / f;
}

void pen_up(int64_t x, int64_t y) {
  fprintf(tm_fplo, "PU%" PRId64 ",%" PRId64 ";\n", x, y);
}

void pen_down(int64_t x, int64_t y) {
  fprintf(tm_fplo, "PD%" PRId64 ",%" PRId64 ";\n", x, y);
}

// HP-GL/2 takes the width in millimetres by default; the format rounds it to a tenth.
void pen_width(double mm) {
  fprintf(tm_fplo, "PW%4.1f;\n", mm);
}

// The width of a line grown with its slope, as on the screen.
int64_t grown_width(int64_t w, int64_t deltx, int64_t delty) {
  // The growth is four tenths of the slope: w = 10 with deltx = 100 and delty = 50 gives 10 + 10 *
  // 50 * 4 / 1000 = 12. The larger delta is the divisor and therefore above zero; equal deltas,
  // both zero included, leave w as it is.
  if (w > 1) {
    if (deltx > delty)
      w = w + (w * delty * 4) / (deltx * 10);
    else if (delty > deltx)
      w = w + (w * deltx * 4) / (delty * 10);
  }
  return w;
}

// A band of width w from a to b: the pen width line, the shift of half the
// width across the line, the two moves, the pen width restored.
void band(PlotPoint a, PlotPoint b, int64_t w, int64_t deltx, int64_t delty) {
  int64_t shift = 0;
  // A width of 1 needs no PW command, since 0.4 is the width set at opening and put back after
  // each wider band. For w = 5 the pen becomes 2.0 and the shift 2.
  if (w > 1) {
    shift = w / 2;
    pen_width(static_cast<double>(w) * 0.4);
  }
  // A mostly horizontal line is shifted in y, any other in x, so the shift runs across the line
  // and not along it.
  if (deltx > delty) {
    a.y -= shift;
    b.y -= shift;
  } else {
    a.x -= shift;
    b.x -= shift;
  }
  pen_up(a.x, a.y);
  pen_down(b.x, b.y);
  // The pen width stays in force for whatever is written next, so it has to go back to the
  // standard one.
  if (w > 1) pen_width(0.4);
}

// One end of a segment: its point and its dot flag. A vertex gives its stored
// origin; a pin-property family the absolute origin of its pin.
struct SegmentEnd {
  tm_pointreal_t point;
  bool dotted;
};

SegmentEnd segment_end(tm_file_index_t file_index, INTEGER16 end_id, STATUS_T* st) {
  tm_object_gene_rec_t* g = tm_object_at(file_index, end_id, st);
  if (g->object_type == tm_type_vertex_2d) {
    return {g->origin, reinterpret_cast<tm_object_vertex_rec_t*>(g)->dotted};
  }
  // An end that is not a vertex is read as a pin-property family without a further test, so
  // segments may end on these two types alone. Its place depends on the instance, hence the call
  // for the absolute origin.
  SegmentEnd e{{0, 0}, reinterpret_cast<tm_object_pinpropfam_rec_t*>(g)->dotted};
  tm_pin_abs_origin(file_index, end_id, &e.point, st);
  return e;
}

// The walk of a subtree with the plot writers: nets are written whole.
void plot_walk(tm_file_index_t file_index, INTEGER16 root, INTEGER16 inst_id, STATUS_T* st) {
  // Nets are written without inst_id, so an instance's rotation does not reach them.
  tm_walk_subtree(
      file_index, root, [&](INTEGER16 id) { tm_plotfile_prim(file_index, id, inst_id, st); },
      [&](INTEGER16 id) { tm_plotfile_pin(file_index, id, inst_id, st); },
      [&](INTEGER16 id) { tm_plotfile_net(file_index, id, st); }, st);
}

}  // namespace

void tm_plotfile_open(tm_string_record_t plot_pathname, tm_file_index_t file_index,
                      bool plot_rotate, bool* scaling_done, bool* plot_ok) {
  // The plot is already open and scaled, so a second call must not start another file.
  if (*scaling_done) return;
  tm_popen_file(&plot_pathname, 'w', false, &tm_fplo, plot_ok);
  if (!*plot_ok) {
    // With no file the writers return early, and *scaling_done stays false, so a later object
    // tries to open the plot again.
    tm_fplo = nullptr;
    tm_count_add(&tm_vext.num_errors);
    // A negative precision would make printf ignore the limit and read on to a terminating zero,
    // so a negative length is printed as 0.
    tm_debug("!!! ( tm_plotfile_object ) impossible to open new plot_file  : \"%.*s\" \n",
             plot_pathname.len < 0 ? 0 : plot_pathname.len, plot_pathname.char_);
    return;
  }
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x1b escape.
  fputs(
      "\x1b"
      "E\n",
      tm_fplo);
  fputs("\x1b%0B\n", tm_fplo);
  fputs("IN;\n", tm_fplo);
  // IP gives the plot area in plotter units and SC the user units laid over it. Both orientations
  // have 4 plotter units to a user unit on both axes (10920 / 2730 and 7920 / 1980), so circles
  // stay round. If one pair changes, the other must follow, and so must the divisors 273 and 198
  // below.
  if (plot_rotate) {
    fputs("RO90;\n", tm_fplo);
    fputs("IP0,0,10920,7920;\n", tm_fplo);
    fputs("SC0,2730,0,1980;\n", tm_fplo);
  } else {
    fputs("IP0,0,7920,10920;\n", tm_fplo);
    fputs("SC0,1980,0,2730;\n", tm_fplo);
  }
  fputs("SP1;\n", tm_fplo);
  pen_width(0.4);

  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(file_index, &page, status);
  if (page.x > max_page || page.y > max_page) {
    tm_debug(" tm_plotfile_object  : file_index : %d\n", file_index);
    tm_debug(" tm_plotfile_object  :  too big page : %d  %d  %d\n", page.x, page.y, 1000);
    fflush(tm_fplo);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  const int64_t lx = plot_rotate ? 273 : 198;
  const int64_t ly = plot_rotate ? 198 : 273;
  // At f = fx the page would fill the width exactly, and the larger of the two factors makes both
  // sides fit. An upright page of 39600 by 27300 gives fx = 2000 and fy = 1000, so f = 2000 + 100
  // = 2100 and the right edge lands at 39600 * 100 / 2100 = 1885 of 1980. The added twentieth is
  // the margin.
  const int64_t fx = static_cast<int64_t>(page.x) * 10 / lx;
  const int64_t fy = static_cast<int64_t>(page.y) * 10 / ly;
  int64_t f = fx > fy ? fx : fy;
  f = f + f / 20;
  // A very small page divides down to 0, which cannot serve as a divisor.
  if (f <= 0) f = 1;
  tm_vext.lpplot_scale = static_cast<INTEGER32>(f);
  *scaling_done = true;
}

// Writes the subtree of one object and opens the plot first if that has not been done. When the
// plot is already scaled *plot_ok is not touched, so it keeps the value the caller brought.
void tm_plotfile_object(tm_string_record_t plot_pathname, tm_file_index_t file_index,
                        INTEGER16 obj_in_id, INTEGER16 inst_id, bool plot_rotate,
                        bool* scaling_done, bool* plot_ok) {
  if (file_index < 1 || file_index > tm_max_file_slots) {
    tm_debug(" tm_plotfile_object  : file_index : %d\n", file_index);
    tm_set_status(tm_code_file_data_invalid, status);
  }
  tm_check_string(&plot_pathname);
  const INTEGER16 highest = tm_header_id_max(file_index, status);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_code_object_id_invalid, status);
  if (!*scaling_done) {
    tm_plotfile_open(plot_pathname, file_index, plot_rotate, scaling_done, plot_ok);
    if (!*plot_ok) return;
  }
  plot_walk(file_index, obj_in_id, inst_id, status);
}

void tm_plotfile_prim(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                      STATUS_T* st) {
  if (file_index < 1 || file_index > tm_max_file_slots) {
    tm_debug(" tm_plotfile_prim : file_index : %d\n", file_index);
    tm_set_status(tm_code_file_data_invalid, st);
  }
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g = tm_object_at(file_index, obj_in_id, st);
  const INTEGER16 type = g->object_type;
  // Tags are left out before the type test below, which is meant for drawable types.
  if (type == tm_type_tag) return;
  if (g->status & (tm_status_deleted | tm_status_unvisible)) return;
  // The test relies on the order of the type constants: a new drawable type has to lie between
  // these two to be accepted here.
  if (type < tm_type_arc3p_2d || type > tm_type_property_2d)
    tm_set_status(tm_code_object_type_invalid, st);
  if (tm_fplo == nullptr) return;  // no plot file is open: nothing to write to

  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(file_index, &page, st);
  tm_pointreal_t o{0, 0};
  // The stored origin may be relative, so the absolute one through the instance is used; the other
  // points of the object are offsets added to it.
  tm_object_abs_origin(file_index, obj_in_id, inst_id, &o, st);
  const tm_object_instance_rec_t* inst =
      instance_of(file_index, inst_id, highest, "tm_plotfile_prim", st);
  const PlotPoint po = to_plot(page, o);

  switch (type) {
    case tm_type_arc3p_2d: {
      auto* a = reinterpret_cast<tm_object_arc_rec_t*>(g);
      const PlotPoint c = to_plot(page, offset_point(inst, o, a->center));
      const int64_t r = to_plot_length(a->rad);
      INTEGER32 a1 = a->angle1, a2 = a->angle2;
      // The instance's rotation and flip have to be applied to the angles as well as to the
      // centre. They come in 64ths of a degree and are cut to whole degrees below: 5760 becomes
      // 90.
      tm_arc_abs_difang(file_index, inst_id, &a1, &a2, st);
      a1 /= 64;
      a2 /= 64;
      const double rr = static_cast<double>(r);
      // AA draws from the current pen position around the given centre, so the pen must first
      // stand on the arc's start. Adding 0.5 before floor rounds to the nearest unit, for negative
      // values too. With r = 200 and a1 = 90 the start is (c.x, c.y + 200).
      const int64_t sx =
          static_cast<int64_t>(std::floor(std::cos(a1 * deg_to_rad) * rr + 0.5)) + c.x;
      const int64_t sy =
          static_cast<int64_t>(std::floor(std::sin(a1 * deg_to_rad) * rr + 0.5)) + c.y;
      INTEGER32 w = a2 - a1;
      // Takes surplus full turns off the sweep: 450 gives n = 1 and leaves 90, and -450 leaves
      // -90. Exactly 360 is kept, so a full circle is still drawn.
      const INTEGER32 n = w / 360;
      if ((n > 0 && w > 360) || (n < 0 && w < -360)) w -= n * 360;
      pen_up(sx, sy);
      pen_down(sx, sy);
      fprintf(tm_fplo, "AA%" PRId64 ",%" PRId64 ",%d,10;\n", c.x, c.y, w);
      break;
    }
    case tm_type_circle_2d: {
      auto* c = reinterpret_cast<tm_object_circle_rec_t*>(g);
      // CI draws around the current position, so the pen goes to the object's origin, which is the
      // centre.
      pen_up(po.x, po.y);
      pen_down(po.x, po.y);
      fprintf(tm_fplo, "CI%" PRId64 ";\n", to_plot_length(c->rad));
      break;
    }
    // The grid is a valid type but is not plotted.
    case tm_type_grid_2d:
      break;
    case tm_type_line_2d: {
      auto* l = reinterpret_cast<tm_object_line_rec_t*>(g);
      const PlotPoint p2 = to_plot(page, offset_point(inst, o, l->pt2));
      const int64_t deltx = std::llabs(p2.x - po.x);
      const int64_t delty = std::llabs(p2.y - po.y);
      int64_t w = l->line_width;
      // A line shorter than five times its width is drawn thin: w = 10 over 30 plot units gives 30
      // < 50, so w becomes 1. A width of 0 or below cannot pass this test, as the sum is never
      // negative, and so it still reaches the refusal below.
      if (deltx + delty < 5 * w) w = 1;
      if (w < 1) tm_set_status(tm_code_invalid_line_2d, st);
      band(po, p2, grown_width(w, deltx, delty), deltx, delty);
      break;
    }
    case tm_type_polyline5_2d:
    case tm_type_polyline_2d: {
      INTEGER16 n;
      const tm_pointreal_t* pts;
      if (type == tm_type_polyline5_2d) {
        auto* p = reinterpret_cast<tm_object_polyline5_rec_t*>(g);
        // The count is limited to the points this kind of record is read for, 5 here and 16 below,
        // whatever n_points says.
        n = p->n_points > 5 ? 5 : p->n_points;
        pts = p->points;
      } else {
        auto* p = reinterpret_cast<tm_object_polyline_rec_t*>(g);
        n = p->n_points > 16 ? 16 : p->n_points;
        pts = p->points;
      }
      pen_up(po.x, po.y);
      // Starts at 1 because the first point is the object's origin, where the pen already stands.
      for (int i = 1; i < n; ++i) {
        const PlotPoint q = to_plot(page, offset_point(inst, o, pts[i]));
        pen_down(q.x, q.y);
      }
      break;
    }
    case tm_type_rectangle_2d: {
      auto* r = reinterpret_cast<tm_object_rectangle_rec_t*>(g);
      const tm_pointreal_t p2 = offset_point(inst, o, r->pt2);
      // The other two corners are mixed from the origin and the turned p2. This works because
      // instances turn by quarter turns only, which keep the sides parallel to the axes. Ending on
      // po closes the outline.
      const PlotPoint corners[4] = {to_plot(page, {p2.x, o.y}), to_plot(page, p2),
                                    to_plot(page, {o.x, p2.y}), po};
      pen_up(po.x, po.y);
      for (const PlotPoint& q : corners) pen_down(q.x, q.y);
      break;
    }
    case tm_type_property_2d: {
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(g);
      int c = p->rotate;
      if (inst_id > 1 && inst != nullptr) {
        // The quarter turns add up modulo 4: 3 + 2 = 5 gives 1. A flipped instance swaps the two
        // vertical directions, 1 and 3, and leaves horizontal text alone.
        c = (inst->rotate + p->rotate) & 3;
        if (inst->fliph && (c == 1 || c == 3)) c = 4 - c;
      }
      tm_check_value(&p->nvalue);
      // Text turned by half a circle is written like unturned text, so it never stands on its
      // head.
      if (c == 0 || c == 2) {
        fputs("DI1,0;\n", tm_fplo);
      } else if (c == 1) {
        fputs("DI0, 1;\n", tm_fplo);
      } else if (c == 3) {
        fputs("DI0,-1;\n", tm_fplo);
      } else {
        tm_debug(" tm_plotfile_prim : prop_rotate  invalid ? : %d\n", c);
        tm_set_status(tm_code_coordonate_conversion_overflow, st);
      }
      // One user unit is a hundredth of a centimetre, so height * 100 / scale units equal height /
      // scale centimetres, the measure SI expects. A height of 4200 at scale 2100 gives 2 cm, with
      // a width of 2 / 1.3 = 1.538. Both ends of the range are replaced by fixed sizes.
      const float h = static_cast<float>(p->height) / static_cast<float>(tm_vext.lpplot_scale);
      const double wdt = static_cast<double>(h) / 1.3;  // in double, as the constant is
      if (h <= 0.013f)
        fputs("SI0.013,0.010;\n", tm_fplo);
      else if (h > 13.0f)
        fputs("SI13,10;\n", tm_fplo);
      else
        fprintf(tm_fplo, "SI%6.3f,%6.3f;\n", wdt, static_cast<double>(h));
      pen_up(po.x, po.y);
      // The character \x03 is the default end mark of an HP-GL/2 label; without it the commands
      // that follow would be printed as text. The length limits the output to the value's own
      // characters.
      fprintf(tm_fplo, "LB%.*s\x03;\n", static_cast<int>(p->nvalue.len), p->nvalue.char_);
      break;
    }
    default:
      break;
  }
}

void tm_plotfile_pin(tm_file_index_t file_index, INTEGER16 obj_in_id, INTEGER16 inst_id,
                     STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (obj_in_id < 1 || obj_in_id > highest) tm_set_status(tm_code_object_id_invalid, st);
  tm_object_gene_rec_t* g =
      tm_object_of_type(file_index, obj_in_id, tm_type_pin, st, [&](const char* found) {
        tm_debug(" tm_plotfile_pin  :  file_index : %d    obj_id : %d", file_index, obj_in_id);
        tm_debug("  type : %15s\n", found);
      });
  if (g->status & (tm_status_deleted | tm_status_unvisible)) return;
  if (tm_fplo == nullptr) return;
  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(file_index, &page, st);
  tm_pointreal_t o{0, 0};
  tm_object_abs_origin(file_index, obj_in_id, inst_id, &o, st);
  const tm_object_instance_rec_t* inst =
      instance_of(file_index, inst_id, highest, "tm_plotfile_pin", st);
  const INTEGER32 d = tm_vext.dim_pin;
  // A diamond around the pin's origin, with dim_pin as the distance to its tips. The first point
  // is repeated at the end to close it, and the pen is up only on the way to it.
  const tm_pointreal_t offs[5] = {{-d, 0}, {0, d}, {d, 0}, {0, -d}, {-d, 0}};
  for (int i = 0; i < 5; ++i) {
    const PlotPoint q = to_plot(page, offset_point(inst, o, offs[i]));
    if (i == 0)
      pen_up(q.x, q.y);
    else
      pen_down(q.x, q.y);
  }
}

// A filled square centred on the point, with sides of twice dot_w: RA fills from the pen position
// to the opposite corner. With f = 1000, page height 10000, the point (5000, 3000) and dot_w =
// 100, the pen goes to (490, 710) and the fill reaches (510, 690).
void tm_plotfile_dot(tm_pointreal_t page_dim, tm_pointreal_t pt1, INTEGER32 dot_w) {
  if (dot_w <= 0 || tm_fplo == nullptr) return;
  const int64_t f = tm_vext.lpplot_scale > 0 ? tm_vext.lpplot_scale : 1;
  const int64_t x = pt1.x, y = pt1.y, py = page_dim.y, w = dot_w;
  pen_up((x - w) * 100 / f, (py - y + w) * 100 / f);
  fprintf(tm_fplo, "RA%" PRId64 ",%" PRId64 ";\n", (x + w) * 100 / f, (py - y - w) * 100 / f);
}

void tm_plotfile_net(tm_file_index_t file_index, INTEGER16 net_id, STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_check_id(net_id, highest, st,
              [&] { tm_debug(" tm_plotfile_net : net_id invalid !! :%d\n", net_id); });
  tm_object_gene_rec_t* net =
      tm_object_of_type(file_index, net_id, tm_type_net, st, [&](const char* found) {
        tm_debug(" tm_plotfile_net : object_type invalid !! : %15s\n", found);
      });
  // A deleted or hidden net is left out with its properties and segments.
  if (net->status & (tm_status_deleted | tm_status_unvisible)) return;
  if (tm_fplo == nullptr) return;

  INTEGER16 prop = 0;
  tm_inq_first_net_property_id(file_index, net_id, &prop, st);
  // The chain ends at the first id outside 1 to highest. Deleted properties are passed over but
  // still give the next id.
  while (prop >= 1 && prop <= highest) {
    if (!tm_object_deleted(file_index, prop, st)) tm_plotfile_prim(file_index, prop, 0, st);
    tm_inq_next_net_property_id(file_index, &prop, st);
  }

  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  const INTEGER32 dot_width = h->U1.dot_width;
  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(file_index, &page, st);

  INTEGER16 seg = 0;
  tm_inq_first_net_segment_id(file_index, net_id, &seg, st);
  while (seg >= 1 && seg <= highest) {
    auto* s = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(file_index, seg, st));
    if ((s->gene.status & tm_status_deleted) == 0) {
      const INTEGER16 ends[2] = {s->vertex1, s->vertex2};
      const char* which[2] = {"vertex1", "vertex2"};
      // Holds the type of the record checked last, for the messages: the segment's own while
      // vertex1's id is tested, then that of vertex1 while vertex2's id is tested.
      const char* last_type = tm_type_name(s->gene.object_type);
      for (int k = 0; k < 2; ++k) {
        if (ends[k] < 1 || ends[k] > highest) {
          tm_debug(
              " tm_plotfile_net : %s_id invalid !! : %d  %15s   net_id : %d   segment_id :%d\n",
              which[k], ends[k], last_type, net_id, seg);
          tm_set_status(tm_code_object_id_invalid, st);
        }
        tm_object_gene_rec_t* e = tm_object_at(file_index, ends[k], st);
        last_type = tm_type_name(e->object_type);
        // A deleted segment is simply left out, but a live segment with a deleted end is an error
        // in the file's data.
        if (e->status & tm_status_deleted) {
          tm_debug(
              " tm_plotfile_net : %s_id deleted !! : %d  %15s   net_id : %d   segment_id :%d\n",
              which[k], ends[k], last_type, net_id, seg);
          tm_set_status(tm_code_object_id_invalid, st);
        }
      }
      const SegmentEnd e1 = segment_end(file_index, s->vertex1, st);
      const SegmentEnd e2 = segment_end(file_index, s->vertex2, st);
      // Several segments may share a dotted vertex; its dot is then written once for each of them,
      // at the same place.
      if (e1.dotted) tm_plotfile_dot(page, e1.point, dot_width);
      if (e2.dotted) tm_plotfile_dot(page, e2.point, dot_width);
      if (s->line_width < 1) {
        tm_debug(
            " tm_plotfile_net : line_width  invalid !! : %d     net_id : %d   segment_id :%d\n",
            s->line_width, net_id, seg);
        tm_set_status(tm_code_invalid_line_2d, st);
      }
      // Measured in design units, unlike the line case of tm_plotfile_prim. Only the ratio of the
      // two and which is larger count in grown_width and band, so the unit does not matter.
      const int64_t deltx = std::llabs(static_cast<int64_t>(e2.point.x) - e1.point.x);
      const int64_t delty = std::llabs(static_cast<int64_t>(e2.point.y) - e1.point.y);
      band(to_plot(page, e1.point), to_plot(page, e2.point),
           grown_width(s->line_width, deltx, delty), deltx, delty);
    }
    tm_inq_next_net_segment_id(file_index, &seg, st);
  }
}

bool tm_plotfile_end() {
  bool written = true;
  if (tm_fplo != nullptr) {
    // Leaves HP-GL/2 and returns to PCL. The sequence is passed as an argument because its percent
    // sign would be taken for a conversion inside the format.
    fprintf(tm_fplo, "%4s\n", "\x1b%0A");
    if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
    written = tm_pclose_file(tm_fplo);
    if (!written) {
      tm_count_add(&tm_vext.num_errors);
      tm_debug("!!! ( tm_plotfile_end ) plot_file not written \n");
    }
  }
  // Cleared even when closing failed, so later writers find no file, and a second call does
  // nothing and returns true.
  tm_fplo = nullptr;
  return written;
}

// *plot_ok has to be true on entry, as it is tested before the first frame is written. The first
// live frame opens the plot, and a failure to open ends the loop.
void kv_plotfile_all_frame(tm_file_index_t file_index, tm_string_record_t plot_pathname,
                           bool plot_rotate, bool* scaling_done, bool* plot_ok) {
  const INTEGER16 highest = tm_header_id_max(file_index, status);
  INTEGER16 fam, frame;
  kv_inq_first_frame_id(file_index, &fam, &frame, status);
  while (frame >= 1 && frame <= highest && *plot_ok) {
    if (!tm_object_deleted(file_index, frame, status)) {
      tm_plotfile_object(plot_pathname, file_index, frame, 0, plot_rotate, scaling_done, plot_ok);
      if (*plot_ok) *scaling_done = true;
    }
    kv_inq_next_frame_id(file_index, &frame, status);
  }
}

void kv_plotfile_one_inst(tm_file_index_t file_index, INTEGER16 obj_inst_id,
                          tm_string_record_t plot_pathname, bool plot_rotate, bool* scaling_done,
                          bool* plot_ok) {
  const INTEGER16 highest = tm_header_id_max(file_index, status);
  tm_check_id(obj_inst_id, highest, status,
              [&] { tm_debug(" KV_PLOTFILE_ONE_INST : obj_inst_id : %d\n", obj_inst_id); });
  tm_object_gene_rec_t* g =
      tm_object_of_type(file_index, obj_inst_id, tm_type_instance, status, [&](const char* found) {
        tm_debug(" KV_PLOTFILE_ONE_INST : instance : type : %15s\n", found);
      });
  // An instance holds no shape of its own: the body and pins come from its symbol, so the symbol's
  // id, type and deletion are checked before anything is written.
  const INTEGER16 symbol = reinterpret_cast<tm_object_instance_rec_t*>(g)->symbol;
  tm_check_id(symbol, highest, status,
              [&] { tm_debug(" KV_PLOTFILE_ONE_INST : symbol_id %d\n", symbol); });
  tm_object_gene_rec_t* sg =
      tm_object_of_type(file_index, symbol, tm_type_symbol, status, [&](const char* found) {
        tm_debug(" KV_PLOTFILE_ONE_INST : symbol : type : %15s\n", found);
      });
  if (sg->status & tm_status_deleted) {
    tm_debug(" KV_PLOTFILE_ONE_INST : deleted: symbol_id %d\n", symbol);
    tm_set_status(tm_code_object_id_invalid, status);
  }

  // The symbol's body, through the instance.
  INTEGER16 body, sym_pins, init;
  kv_inq_symbol_child_id(file_index, symbol, &body, &sym_pins, &init, status);
  // obj_inst_id goes along so that the symbol's shapes are placed, turned and flipped as the
  // instance asks.
  tm_plotfile_object(plot_pathname, file_index, body, obj_inst_id, plot_rotate, scaling_done,
                     plot_ok);
  if (!*plot_ok) return;

  // The symbol's pins paired with the instance's pin-property families; the
  // pin walk refuses a deleted pin or pin-property family.
  INTEGER16 pin, ppf;
  kv_inq_inst_first_pin_id(file_index, obj_inst_id, &pin, &ppf, status);
  while (pin >= 1 && pin <= highest) {
    // A pin whose pin-property family is deleted is left out together with it.
    if (!tm_object_deleted(file_index, ppf, status)) {
      tm_plotfile_object(plot_pathname, file_index, pin, obj_inst_id, plot_rotate, scaling_done,
                         plot_ok);
      if (!*plot_ok) return;
      tm_plotfile_object(plot_pathname, file_index, ppf, obj_inst_id, plot_rotate, scaling_done,
                         plot_ok);
    }
    kv_inq_inst_next_pin_id(file_index, &pin, &ppf, status);
  }

  // The instance's body properties.
  INTEGER16 bpf, inst_pins;
  kv_inq_inst_child_id(file_index, obj_inst_id, &bpf, &inst_pins, status);
  // The outcome is left in *plot_ok for the caller, whose loop over the instances stops on false.
  tm_plotfile_object(plot_pathname, file_index, bpf, obj_inst_id, plot_rotate, scaling_done,
                     plot_ok);
}

// Deleted instances are passed over but still lead on to the next one. As with the frames,
// *plot_ok must come in true.
void kv_plotfile_all_inst(tm_file_index_t file_index, tm_string_record_t plot_pathname,
                          bool plot_rotate, bool* scaling_done, bool* plot_ok) {
  const INTEGER16 highest = tm_header_id_max(file_index, status);
  INTEGER16 fam, inst;
  kv_inq_first_inst_id(file_index, &fam, &inst, status);
  while (inst >= 1 && inst <= highest && *plot_ok) {
    if (!tm_object_deleted(file_index, inst, status))
      kv_plotfile_one_inst(file_index, inst, plot_pathname, plot_rotate, scaling_done, plot_ok);
    kv_inq_next_inst_id(file_index, &inst, status);
  }
}

void kv_plotfile_all_net(tm_file_index_t file_index, tm_string_record_t plot_pathname,
                         bool plot_rotate, bool* scaling_done, bool* plot_ok) {
  const INTEGER16 highest = tm_header_id_max(file_index, status);
  INTEGER16 fam, net;
  kv_inq_first_net_id(file_index, &fam, &net, status);
  while (net >= 1 && net <= highest && *plot_ok) {
    if (!tm_object_deleted(file_index, net, status)) {
      // A sheet with neither frame nor instance: its first net opens the plot.
      if (!*scaling_done) {
        // This path does not go through tm_plotfile_object, which otherwise checks the name before
        // opening.
        tm_check_string(&plot_pathname);
        tm_plotfile_open(plot_pathname, file_index, plot_rotate, scaling_done, plot_ok);
        if (!*plot_ok) return;
      }
      // Nets are written directly from their own record, without a subtree walk or an instance.
      tm_plotfile_net(file_index, net, status);
    }
    kv_inq_next_net_id(file_index, &net, status);
  }
}
