// Draws the sheet of a design directory into the viewports of the Xlib
// flavour, laid out as the sheet editor lays them out, and reports what it
// sees:
//
//   tm_xl_sheet_testprog DIR SCENARIO [OUT.png]
//
// Scenarios:
//   sheet    the sheet fitted into the EDIT and CONTEXT viewports
//   zoompan  a rectangle of the sheet fitted into EDIT, then panned there and back
//   ghost    the ghost of a selection drawn, moved and erased
//   ghostends  the ghost of a net's segments as their ends are selected
//   steps    cursor steps, pans, recall and scrolling by the arrow-key commands
//   markers  markers near the clip window's edge, pictures of other viewports
//   marks    the drawers' marks at the edge and in each viewport, a net's
//            marks as its segments, properties and selection change,
//            property text through a turned and flipped instance, links, and
//            a display with the display switch off
//   prims    primitives built in memory (DIR holds no sheet), drawn at 100
//            design units per pixel: widths, small circles, fills and arcs
//            at the clip window's edge, dashes of selected polylines, the
//            dense-grid rule
//   symbol   a symbol (DIR/res) shown in CONTEXT as the activated symbol,
//            with a cross at each component; the display switch off
//   badsym   an instance whose symbol is deleted (a fatal status)
//   badmarker  a marker asked for in a viewport that is not the current one
//            (a fatal status)
//   list     the object dump of the sheet (DIR/list_obj_file), for reference
//   view     the sheet drawn by the sheet walks into EDIT at a fixed view:
//            tm_xl_sheet_testprog DIR view OUT.png SCALE X Y puts design
//            point (X, Y) at the viewport's top-left pixel, SCALE design
//            units a pixel; frames, instances and nets, no grid and no
//            base-point marker. OUT.png receives the 800 x 600 pixels from
//            that corner (grey outside the clip window), for the comparison
//            with the Motif flavour's page. tm_xl_sheet_testprog DIR view
//            OUT.png SCALE X Y GX GY also selects every instance and net and
//            shows the selection's ghost with the pointer GX, GY pixels from
//            the base point (the viewport's middle)
//
// Values go to standard output one per line; "checksum NAME HEX" is the
// FNV-1a hash of a region's colour indexes (every pixel mapped to the index
// 0..7 whose colour it has, 8 for none). OUT.png receives the window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tm_design_builder.h"
#include "tm_geometry.h"
#include "tm_interp.h"
#include "tm_navigation.h"
#include "tm_png_io.h"
#include "tm_xl_sheet.h"
#include "tm_xlib.h"

// The sheet editor's state record, which the sheet editor itself defines.
kv_defref_var_rec_t kv_pext = {};

namespace {

STATUS_T st{};
tm_file_index_t sheet = 0;
std::string g_dir;  // the design directory

constexpr char EDIT = 1, CMD = 2, LIST = 3, CONTEXT = 4;

// The sheet editor's layout of the four viewports.
tm_viewport_init_rec_t layout[tm_max_viewports] = {
    {{400, 500, 99600, 74900}, {1, 0, 3, 0}},
    {{400, 95500, 73300, 99500}, {1, 0, 3, 0}},
    {{400, 75400, 73300, 95000}, {1, 0, 3, 0}},
    {{73700, 75400, 99600, 99500}, {1, 0, 3, 0}},
};

// The window's pixels as colour indexes.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> idx;
  int at(int x, int y) const { return idx[static_cast<size_t>(y) * w + x]; }
};

Shot shot() {
  XSync(tm_vext.dpy, False);
  XWindowAttributes wa;
  XGetWindowAttributes(tm_vext.dpy, tm_vext.win, &wa);
  // Only the part of the window on the screen can be read.
  const int sw = DisplayWidth(tm_vext.dpy, tm_vext.scrid) - wa.x - wa.border_width;
  const int sh = DisplayHeight(tm_vext.dpy, tm_vext.scrid) - wa.y - wa.border_width;
  if (wa.width > sw) wa.width = sw;
  if (wa.height > sh) wa.height = sh;
  XImage* im = XGetImage(tm_vext.dpy, tm_vext.win, 0, 0, static_cast<unsigned>(wa.width),
                         static_cast<unsigned>(wa.height), AllPlanes, ZPixmap);
  Shot s;
  s.w = wa.width;
  s.h = wa.height;
  s.idx.resize(static_cast<size_t>(s.w) * s.h);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const unsigned long p = XGetPixel(im, x, y);
      int k = 8;
      for (int c = 0; c < 8; ++c)
        if (tm_vext.colorrec[c].pixel == p) {
          k = c;
          break;
        }
      s.idx[static_cast<size_t>(y) * s.w + x] = static_cast<uint8_t>(k);
    }
  XDestroyImage(im);
  return s;
}

// FNV-1a of the colour indexes inside a viewport's clip window.
unsigned long long checksum(const Shot& s, char vpid) {
  const tm_bounds16_t& w = tm_vext.viewport[vpid - 1].clip_wind;
  unsigned long long h = 1469598103934665603ULL;
  for (int y = w.ymin; y <= w.ymax; ++y)
    for (int x = w.xmin; x <= w.xmax; ++x) {
      h ^= s.at(x, y);
      h *= 1099511628211ULL;
    }
  return h;
}

void print_checksum(const char* name, const Shot& s, char vpid) {
  printf("checksum %s %016llx\n", name, checksum(s, vpid));
}

size_t differing(const Shot& a, const Shot& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.idx.size(); ++i) n += a.idx[i] != b.idx[i];
  return n;
}

// Pixels that differ more than `band` pixels inside the viewport's clip window.
size_t differing_inside(const Shot& a, const Shot& b, char vpid, int band) {
  const tm_bounds16_t& w = tm_vext.viewport[vpid - 1].clip_wind;
  size_t n = 0;
  for (int y = w.ymin + band + 1; y < w.ymax - band; ++y)
    for (int x = w.xmin + band + 1; x < w.xmax - band; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

size_t count_colour(const Shot& s, int colour, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, s.w - 1);
  y1 = std::min(y1, s.h - 1);
  size_t n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += s.at(x, y) == colour;
  return n;
}

void write_png(const Shot& s, const std::string& path) {
  static const uint8_t rgb[9][3] = {{0, 0, 0},     {255, 0, 0},     {0, 255, 0},
                                    {0, 0, 255},   {0, 255, 255},   {255, 255, 0},
                                    {255, 0, 255}, {255, 255, 255}, {128, 128, 128}};
  tmpng::Image img;
  img.width = s.w;
  img.height = s.h;
  img.rgb.resize(s.idx.size() * 3);
  for (size_t i = 0; i < s.idx.size(); ++i)
    for (int c = 0; c < 3; ++c) img.rgb[i * 3 + c] = rgb[s.idx[i]][c];
  tmpng::write_png(path, img);
}

void print_view(const char* name, char vpid) {
  const tm_viewport_rec_t& v = tm_vext.viewport[vpid - 1];
  printf("%s scale %d window %d %d %d %d\n", name, v.object_scale, v.bounds_part.xmin,
         v.bounds_part.ymin, v.bounds_part.xmax, v.bounds_part.ymax);
}

void print_cursor(const char* name) {
  printf("%s obj %d %d pixel %d %d\n", name, tm_vext.obj_pos.x, tm_vext.obj_pos.y,
         tm_vext.pixel_pos.x, tm_vext.pixel_pos.y);
}

// The design point under a pixel of a viewport.
tm_pointreal_t design_of(char vpid, int px, int py) {
  const tm_viewport_rec_t& v = tm_vext.viewport[vpid - 1];
  return {(px - v.pixel_bounds.xmin) * v.object_scale + v.bounds_part.xmin,
          (py - v.pixel_bounds.ymin) * v.object_scale + v.bounds_part.ymin};
}

// The pointer as the event input would leave it at pixel (px, py).
void pointer_at(char vpid, int px, int py) {
  tm_vext.viewport_id = vpid;
  tm_vext.pixel_pos = {static_cast<INTEGER16>(px), static_cast<INTEGER16>(py)};
  tm_vext.obj_pos = design_of(vpid, px, py);
}

void wait_for_expose() {
  XSync(tm_vext.dpy, False);
  XEvent ev;
  do {
    XWindowEvent(tm_vext.dpy, tm_vext.win, ExposureMask, &ev);
  } while (ev.xexpose.count != 0);
}

void both_pictures() {
  kv_display_picture_all(EDIT, sheet);
  kv_display_picture_all(CONTEXT, sheet);
}

// The instances of the example sheets lie near the origin.
constexpr tm_pointreal_t circuit_a{-10000, -15000}, circuit_b{50000, 25000};

void zoom_to_circuit() {
  both_pictures();
  kv_display_picture_area(EDIT, sheet, circuit_b, circuit_a);  // corners in either order
}

// ---------------------------------------------------------------------------

void scenario_sheet(const std::string& png) {
  both_pictures();
  print_view("edit", EDIT);
  print_view("context", CONTEXT);
  const Shot s = shot();
  print_checksum("edit", s, EDIT);
  print_checksum("context", s, CONTEXT);
  // Nothing of the drawing reaches outside the clip windows: the border
  // rows of EDIT stay in the border colour or black.
  const tm_bounds16_t& w = tm_vext.viewport[EDIT - 1].clip_wind;
  size_t stray = 0;
  for (int x = w.xmin; x <= w.xmax; ++x)
    for (int y : {w.ymin - 1, w.ymax + 1}) stray += s.at(x, y) != 0;
  printf("outside edit %zu\n", stray);
  if (!png.empty()) write_png(s, png);
}

void scenario_zoompan(const std::string& png) {
  zoom_to_circuit();
  printf("area %d %d %d %d\n", circuit_a.x, circuit_a.y, circuit_b.x, circuit_b.y);
  print_view("zoom", EDIT);
  const Shot zoomed = shot();
  print_checksum("zoom", zoomed, EDIT);
  if (!png.empty()) write_png(zoomed, png);

  pointer_at(EDIT, 300, 200);
  print_cursor("before pan");
  kv_vptranslate_right_20st();
  print_view("pan right", EDIT);
  print_cursor("after pan");
  const Shot panned = shot();
  print_checksum("panned", panned, EDIT);
  printf("pan changes %zu\n", differing(zoomed, panned));
  kv_vptranslate_left_20st();
  print_view("pan back", EDIT);
  printf("pan back differs %zu\n", differing(zoomed, shot()));
  kv_vptranslate_up_80st();
  print_view("pan up", EDIT);
  kv_vptranslate_down_80st();
  print_view("pan down", EDIT);
}

void scenario_ghost(const std::string& png) {
  // Select the first instance and the first net of the sheet.
  INTEGER16 fam = 0, inst = 0, net = 0;
  kv_inq_first_inst_id(sheet, &fam, &inst, &st);
  kv_inq_first_net_id(sheet, &fam, &net, &st);
  printf("selected instance %d net %d\n", inst, net);
  kv_select_inst_prim(sheet, inst);
  if (net > 0) kv_select_net(sheet, net);
  zoom_to_circuit();
  const tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
  const int cx = (v.clip_wind.xmin + v.clip_wind.xmax) / 2;
  const int cy = (v.clip_wind.ymin + v.clip_wind.ymax) / 2;
  tm_vext.base_point = design_of(EDIT, cx, cy);
  kv_update_viewport_edit();
  const Shot before = shot();
  kv_pext.ghost_to_do = true;
  kv_ghost_start = true;
  kv_pext.prev_viewport_id = EDIT;
  kv_pix_ptgh_prev = {static_cast<INTEGER16>(cx), static_cast<INTEGER16>(cy)};

  pointer_at(EDIT, cx + 2, cy + 2);
  kv_display_ghost_all();
  printf("move of 2 pixels changes %zu\n", differing(before, shot()));

  pointer_at(EDIT, cx + 40, cy + 25);
  kv_display_ghost_all();
  const Shot first = shot();
  printf("ghost changes %zu start %d\n", differing(before, first), kv_ghost_start);
  if (!png.empty()) write_png(first, png);

  pointer_at(EDIT, cx + 42, cy + 23);
  kv_display_ghost_all();
  printf("second move of 2 pixels changes %zu\n", differing(first, shot()));

  pointer_at(EDIT, cx - 60, cy + 10);
  kv_display_ghost_all();
  const Shot second = shot();
  printf("moved ghost differs from first %zu\n", differing(first, second));

  // The same ghost drawn again with exclusive-or takes it away.
  tm_viewport_select(EDIT, &st);
  tm_pixel_op_xor(&st);
  kv_display_ghost_picture_all(
      7, {kv_pt_ptgh_prev.x - tm_vext.base_point.x, kv_pt_ptgh_prev.y - tm_vext.base_point.y});
  tm_pixel_op_replace(&st);
  printf("erase leaves %zu\n", differing(before, shot()));

  // A pointer that just entered the viewport, or sits on the edge, draws nothing.
  kv_pext.prev_viewport_id = CONTEXT;
  pointer_at(EDIT, cx + 80, cy + 40);
  kv_display_ghost_all();
  printf("entering draws %zu\n", differing(before, shot()));
  kv_pext.prev_viewport_id = EDIT;
  pointer_at(EDIT, v.clip_wind.xmin + 1, cy);
  kv_display_ghost_all();
  printf("edge draws %zu\n", differing(before, shot()));

  // A redraw wipes the ghost and re-arms the step.
  pointer_at(EDIT, cx + 30, cy + 30);
  kv_display_ghost_all();
  kv_update_viewport_edit();
  const Shot redrawn = shot();
  printf("after redraw start %d ghost_to_do %d differs %zu inside %zu\n", kv_ghost_start,
         kv_pext.ghost_to_do, differing(before, redrawn),
         differing_inside(before, redrawn, EDIT, 3));
}

// The ghost of a net's segments: a segment shows when both its ends are
// selected, whatever the net's own bit. Net 96 joins vertex 92 to pin
// connections 68 (segment 98) and 80 (segment 99). Each ghost is drawn with
// exclusive-or at a displacement and drawn again to take it away.
void scenario_ghostends() {
  kv_display_picture_all(EDIT, sheet);
  const Shot before = shot();
  auto ghost = [&](const char* name) {
    tm_viewport_select(EDIT, &st);
    tm_pixel_op_xor(&st);
    kv_display_ghost_picture_all(7, {15000, 10000});
    tm_pixel_op_replace(&st);
    const Shot g = shot();
    tm_pixel_op_xor(&st);
    kv_display_ghost_picture_all(7, {15000, 10000});
    tm_pixel_op_replace(&st);
    printf("ghost %s: %zu erased %zu\n", name, differing(before, g), differing(before, shot()));
  };
  ghost("nothing selected");
  tmdesign::obj(92, sheet)->status |= tm_status_selected;
  ghost("one end");
  tmdesign::obj(68, sheet)->status |= tm_status_selected;
  ghost("both ends of one segment");
  tmdesign::obj(92, sheet)->status &= ~tm_status_selected;
  tmdesign::obj(68, sheet)->status &= ~tm_status_selected;
  tmdesign::obj(96, sheet)->status |= tm_status_selected;
  ghost("the net alone");
}

void scenario_steps(const std::string&) {
  zoom_to_circuit();
  const tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
  const int cy = (v.clip_wind.ymin + v.clip_wind.ymax) / 2;
  const INTEGER32 y0 = (design_of(EDIT, 0, cy).y / 5000) * 5000;
  auto step = [&](const char* name, char vpid, tm_pointreal_t from, void (*cmd)()) {
    tm_vext.viewport_id = vpid;
    tm_vext.obj_pos = from;
    tm_viewport_pt_real_to_pixel(vpid, from, &tm_vext.pixel_pos, &st);
    cmd();
    printf("%s from %d %d ", name, from.x, from.y);
    print_cursor("to");
  };
  const INTEGER32 xmid =
      (design_of(EDIT, (v.clip_wind.xmin + v.clip_wind.xmax) / 2, 0).x / 5000) * 5000;
  step("CR1", EDIT, {xmid + 2400, y0}, kv_cursor_right_1st);
  step("CR1", EDIT, {xmid + 2600, y0}, kv_cursor_right_1st);
  step("CL4", EDIT, {xmid, y0}, kv_cursor_left_4st);
  step("CD1", EDIT, {xmid, y0}, kv_cursor_down_1st);
  // Near the top edge: ytop is the first grid row more than 5 pixels inside
  // the clip window, so a step up from it would come too near the edge.
  INTEGER32 ytop = (v.bounds_part.ymin / 5000) * 5000;
  for (tm_point16_t q{0, 0}; ytop < v.bounds_part.ymax; ytop += 5000) {
    tm_viewport_pt_real_to_pixel(EDIT, {xmid, ytop}, &q, &st);
    if (q.y > v.clip_wind.ymin + 5) break;
  }
  step("CU1 near top", EDIT, {xmid, ytop}, kv_cursor_up_1st);
  step("CU1 two below top", EDIT, {xmid, ytop + 5000}, kv_cursor_up_1st);
  step("CU4 context", CONTEXT, {xmid, y0}, kv_cursor_up_4st);
  step("CU1 list", LIST, {xmid, y0}, kv_cursor_up_1st);

  // The pans of the context viewport leave the edit viewport alone.
  print_view("edit", EDIT);
  print_view("context", CONTEXT);
  pointer_at(CONTEXT, tm_vext.viewport[CONTEXT - 1].clip_wind.xmin + 20,
             tm_vext.viewport[CONTEXT - 1].clip_wind.ymin + 20);
  print_cursor("context before");
  kv_vptranslate_right_80st();
  print_cursor("context after");
  print_view("edit", EDIT);
  print_view("context", CONTEXT);
  kv_vptranslate(1, 0, 25000);
  print_view("context up 5", CONTEXT);
  tm_vext.viewport_id = CMD;
  kv_vptranslate_up_20st();
  print_view("context after command pan", CONTEXT);

  // Recall in the command line: ten lines in the message ring.
  tm_vext.nb_list_line_max = 500;
  for (int i = 1; i <= 10; ++i) {
    char text[32];
    snprintf(text, sizeof text, "line %d", i);
    tm_string_record_t r;
    tm_copy_const(text, &r);
    tm_display_list(&r);
  }
  printf("ring %d\n", tm_vext.nlinlist_end);
  line_position = 0;
  pointer_at(CMD, tm_vext.viewport[CMD - 1].clip_wind.xmin + 50,
             tm_vext.viewport[CMD - 1].clip_wind.ymin + 10);
  auto recall = [&](const char* name, void (*cmd)()) {
    cmd();
    printf("%s position %d cmd '%.*s'\n", name, line_position, tm_iext.str_cmd.len,
           tm_iext.str_cmd.char_);
  };
  recall("CU1", kv_cursor_up_1st);
  recall("CU1", kv_cursor_up_1st);
  recall("CD1", kv_cursor_down_1st);
  recall("CD1", kv_cursor_down_1st);
  recall("CU4", kv_cursor_up_4st);

  // Columns of the command line.
  tm_vext.istart_cmd = 140;
  kv_cursor_left_4st();
  printf("CL4 at 140 -> %d\n", tm_vext.istart_cmd);
  tm_vext.istart_cmd = 1;
  kv_cursor_right_4st();
  printf("CR4 at 1 -> %d\n", tm_vext.istart_cmd);
  kv_cursor_left_4st();
  printf("CL4 at 1 -> %d\n", tm_vext.istart_cmd);
  const INTEGER16 x_before = tm_vext.pixel_pos.x;
  kv_cursor_right_1st();
  printf("CR1 in command moves %d step %d\n", tm_vext.pixel_pos.x - x_before, tm_vext.cmd_step);

  // $DM1: the level-1 menu in EDIT at (w * 50 / 1024, h * 50 / 768) from its
  // corner, wherever the pointer is.
  tm_string_record_t label, cmd;
  tm_copy_const("VIEW", &label);
  tm_copy_const("VIEW ALL", &cmd);
  tm_def_menu1_rec(1, &label, true, &cmd, &st);
  pointer_at(CONTEXT, tm_vext.viewport[CONTEXT - 1].clip_wind.xmin + 20,
             tm_vext.viewport[CONTEXT - 1].clip_wind.ymin + 20);
  kv_display_menu_1();
  printf("menu drawn %d level %d at %d %d\n", tm_vext.menu_drawn, tm_vext.menu_level,
         tm_vext.menu1_extbounds.xmin - tm_vext.viewport[EDIT - 1].pixel_bounds.xmin,
         tm_vext.menu1_extbounds.ymin - tm_vext.viewport[EDIT - 1].pixel_bounds.ymin);
}

void scenario_markers(const std::string&) {
  both_pictures();
  tm_viewport_select(EDIT, &st);
  const tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
  const int y = (v.clip_wind.ymin + v.clip_wind.ymax) / 2;
  tm_clear_viewport(EDIT, &st);
  for (int dx : {9, 10}) {
    const int x = v.clip_wind.xmin + dx;
    const tm_pointreal_t p = design_of(EDIT, x, y);
    tm_point16_t q;
    tm_viewport_pt_real_to_pixel(EDIT, p, &q, &st);
    const Shot a = shot();
    tm_display_half_cross(EDIT, p, &st);
    const Shot b = shot();
    printf("half cross at xmin+%d (pixel %d) draws %zu\n", q.x - v.clip_wind.xmin, q.x - x,
           differing(a, b));
  }
  const Shot a = shot();
  tm_display_cross(EDIT, design_of(EDIT, 400, y), &st);
  const Shot b = shot();
  printf("cross white %zu\n", count_colour(b, 7, 400 - 16, y - 16, 400 + 16, y + 16) -
                                  count_colour(a, 7, 400 - 16, y - 16, 400 + 16, y + 16));
  tm_viewport_select(CMD, &st);
  tm_display_half_cross(CMD, design_of(EDIT, 400, y), &st);
  printf("half cross in command draws %zu\n", differing(b, shot()));
  tm_display_picture_all(LIST, static_cast<char>(sheet));
  printf("picture of list draws %zu\n", differing(b, shot()));
  tm_display_picture_area(EDIT, static_cast<char>(sheet), {10000, 20000}, {10000, 20000});
  print_view("area point", EDIT);
  tm_display_picture_area(EDIT, static_cast<char>(sheet), {30000, 5000}, {10000, 5000});
  print_view("area flat", EDIT);
  tm_display_picture_all(EDIT, static_cast<char>(sheet));
  print_view("picture", EDIT);
}

// Colour c in the box of half side r around pixel q.
size_t around(const Shot& s, int c, tm_point16_t q, int r) {
  return count_colour(s, c, q.x - r, q.y - r, q.x + r, q.y + r);
}

// The marks of the drawers at the clip window's edge and in each viewport,
// the marks of a net as its segments and properties change, erasing a net,
// property text through a turned and flipped instance, the link's cases and
// a display with the display switch off. The net of vertex 92 on the example
// sheet joins pin connections 68 and 80 by segments 98 and 99.
void scenario_marks() {
  zoom_to_circuit();
  kv_display_picture_all(CONTEXT, sheet);
  for (char vpid : {EDIT, CONTEXT}) {
    const tm_viewport_rec_t& v = tm_vext.viewport[vpid - 1];
    const int y = (v.clip_wind.ymin + v.clip_wind.ymax) / 2;
    auto mark_at = [&](const char* name, int dx, void (*draw)(char, tm_pointreal_t, STATUS_T*)) {
      tm_clear_viewport(vpid, &st);
      tm_viewport_select(vpid, &st);
      const int x = v.clip_wind.xmin + dx;
      draw(vpid, design_of(vpid, x, y), &st);
      const Shot s = shot();
      printf("%s in %s at xmin+%d: green %zu white %zu\n", name, vpid == EDIT ? "edit" : "context",
             dx, around(s, 2, {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)}, 12),
             around(s, 7, {static_cast<INTEGER16>(x), static_cast<INTEGER16>(y)}, 12));
    };
    const int d = vpid == EDIT ? 4 : 2, b = vpid == EDIT ? 6 : 3;
    mark_at("selected vertex", 2 * d + 1, tm_display_selvertex);
    mark_at("selected vertex", 2 * d + 2, tm_display_selvertex);
    mark_at("unconnected pin", b + 1, tm_display_pin_nocon);
    mark_at("unconnected pin", b + 2, tm_display_pin_nocon);
  }
  // No marks in the list viewport.
  both_pictures();
  zoom_to_circuit();
  {
    const tm_viewport_rec_t& v = tm_vext.viewport[LIST - 1];
    const Shot a = shot();
    tm_viewport_select(LIST, &st);
    const tm_pointreal_t p = design_of(EDIT, 300, 300);
    tm_display_selvertex(LIST, p, &st);
    tm_display_pin_nocon(LIST, p, &st);
    printf("marks in the list viewport change %zu (clip %d)\n", differing(a, shot()),
           v.clip_wind.xmin);
  }
  // A junction dot of half size 2 touching the clip window's edge is drawn;
  // one pixel further out it is not.
  {
    const tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
    const int y = (v.clip_wind.ymin + v.clip_wind.ymax) / 2;
    tm_clear_viewport(EDIT, &st);
    tm_viewport_select(EDIT, &st);
    tm_display_dot(EDIT, {static_cast<INTEGER16>(v.clip_wind.xmin + 2), static_cast<INTEGER16>(y)},
                   2, 5);
    tm_display_dot(
        EDIT, {static_cast<INTEGER16>(v.clip_wind.xmin + 1), static_cast<INTEGER16>(y + 20)}, 2, 5);
    const Shot s = shot();
    printf("dots at the edge %zu, past it %zu\n",
           count_colour(s, 5, v.clip_wind.xmin, y - 5, v.clip_wind.xmin + 10, y + 5),
           count_colour(s, 5, v.clip_wind.xmin - 2, y + 15, v.clip_wind.xmin + 10, y + 25));
  }

  // The net's marks.
  auto* s98 = tmdesign::rec_of<tm_object_segment_rec_t>(98, sheet);
  tm_object_gene_rec_t* s99 = tmdesign::obj(99, sheet);
  tm_pointreal_t pin68{0, 0};
  tm_pin_abs_origin(sheet, 68, &pin68, &st);
  tm_point16_t q68;
  tm_viewport_pt_real_to_pixel(EDIT, pin68, &q68, &st);
  auto net_marks = [&](const char* name) {
    tm_clear_viewport(EDIT, &st);
    tm_viewport_select(EDIT, &st);
    tm_display_net(EDIT, sheet, 96, true, &st);
    const Shot s = shot();
    printf("net %s: white at the pin %zu\n", name, around(s, 7, q68, 8));
  };
  net_marks("as saved");
  s98->vertex1 = 68;
  s98->vertex2 = 92;
  s99->status |= tm_status_deleted;
  net_marks("one segment from the pin");
  s99->status &= ~tm_status_deleted;
  net_marks("two segments");
  s99->status |= tm_status_deleted;
  tmdesign::reopen(100);
  tm_vext.cur_file = sheet;
  const INTEGER16 named = tmdesign::add_prop("Net", "n1", {-4000000, -4000000});
  tmdesign::close_obj(100);
  net_marks("named");
  tmdesign::obj(named, sheet)->status |= tm_status_deleted;
  s98->vertex1 = 92;
  s98->vertex2 = 68;
  net_marks("one segment to the pin");

  // A selected vertex whose other end is not selected gets the mark; with
  // both ends selected the segment is drawn selected instead. A net drawn
  // again with disp_on false leaves its marks and dots.
  kv_display_picture_all(EDIT, sheet);
  tm_pointreal_t v92{0, 0};
  tm_object_abs_origin(sheet, 92, 0, &v92, &st);
  tm_point16_t q92;
  tm_viewport_pt_real_to_pixel(EDIT, v92, &q92, &st);
  tm_viewport_pt_real_to_pixel(EDIT, pin68, &q68, &st);
  tmdesign::rec_of<tm_object_vertex_rec_t>(92, sheet)->dotted = true;
  tmdesign::obj(92, sheet)->status |= tm_status_selected;
  tm_clear_viewport(EDIT, &st);
  tm_viewport_select(EDIT, &st);
  tm_display_net(EDIT, sheet, 96, true, &st);
  const Shot one = shot();
  tm_display_net(EDIT, sheet, 96, false, &st);
  const Shot erased = shot();
  tmdesign::obj(68, sheet)->status |= tm_status_selected;
  tm_clear_viewport(EDIT, &st);
  tm_viewport_select(EDIT, &st);
  tm_display_net(EDIT, sheet, 96, true, &st);
  const Shot both = shot();
  const int mid_x = (q92.x + q68.x) / 2, mid_y = (q92.y + q68.y) / 2;
  printf("one end selected: mark %zu line red %zu erased: mark %zu dot %zu line %zu\n",
         around(one, 2, q92, 10),
         around(one, 1, {static_cast<INTEGER16>(mid_x), static_cast<INTEGER16>(mid_y)}, 2),
         around(erased, 2, q92, 10), around(erased, 2, q92, 1),
         around(erased, 1, {static_cast<INTEGER16>(mid_x), static_cast<INTEGER16>(mid_y)}, 2));
  // The bow tie's four tips, (x -+ 8, y -+ 4) in the edit viewport.
  auto tips = [&](const Shot& s) {
    int n = 0;
    for (int dx : {-8, 8})
      for (int dy : {-4, 4}) n += s.at(q92.x + dx, q92.y + dy) == 2;
    return n;
  };
  printf("tips green: one end selected %d, both %d; both ends selected: line green %zu\n",
         tips(one), tips(both),
         around(both, 2, {static_cast<INTEGER16>(mid_x), static_cast<INTEGER16>(mid_y)}, 2));

  // Property 65 of instance 63: direction 1 through a quarter turn, 3 when
  // the instance is flipped as well.
  auto* inst = tmdesign::rec_of<tm_object_instance_rec_t>(63, sheet);
  tm_pointreal_t o65{0, 0};
  for (const bool flip : {false, true}) {
    inst->rotate = 1;
    inst->fliph = flip;
    tm_object_abs_origin(sheet, 65, 63, &o65, &st);
    tm_point16_t q;
    tm_viewport_pt_real_to_pixel(EDIT, o65, &q, &st);
    tm_clear_viewport(EDIT, &st);
    tm_viewport_select(EDIT, &st);
    tmdesign::rec_of<tm_object_property_rec_t>(65, sheet)->line_color = 5;
    tm_display_prim(EDIT, sheet, 65, 63, true, false, &st);
    const Shot s = shot();
    printf("property turned%s: above %d below %d\n", flip ? " and flipped" : "",
           count_colour(s, 5, q.x - 40, q.y - 200, q.x + 40, q.y - 1) > 0,
           count_colour(s, 5, q.x - 40, q.y + 1, q.x + 40, q.y + 200) > 0);
  }

  // The link: one end in view draws the visible part; ends on one pixel
  // draw nothing.
  tm_clear_viewport(EDIT, &st);
  tm_viewport_select(EDIT, &st);
  tm_pointreal_t o70{0, 0};
  tm_object_abs_origin(sheet, 70, 0, &o70, &st);
  tm_viewport_rec_t& ev = tm_vext.viewport[EDIT - 1];
  const tm_boundsreal_t view = ev.bounds_part;
  const INTEGER32 half = (view.xmax - view.xmin) / 2;
  ev.bounds_part = {o70.x - half / 4, view.ymin, o70.x - half / 4 + 2 * half, view.ymax};
  const Shot before = shot();
  tm_display_link(EDIT, sheet, 70, 98, 0, &st);
  const Shot linked = shot();
  tm_display_link(EDIT, sheet, 70, 70, 0, &st);
  printf("link one end in view %zu same pixel %zu\n", differing(before, linked),
         differing(linked, shot()));
  ev.bounds_part = view;

  // With the display switch off a display still fits the view and records
  // the object, and draws nothing.
  tm_vext.display_on = false;
  const tm_viewport_rec_t zoomed = ev;
  const Shot lit = shot();
  INTEGER16 primary = 0;
  tm_file_inq_primary_object(sheet, &primary, &st);
  ev.object_id = 0;
  tm_display_object(EDIT, sheet, primary, 0, false, true, false, &st);
  printf("display off: changes %zu, refitted %d, recorded %d\n", differing(lit, shot()),
         ev.object_scale != zoomed.object_scale, ev.object_id == primary);
  tm_vext.display_on = true;
}

void scenario_symbol(const std::string& png) {
  both_pictures();
  tm_string_record_t d, type;
  tm_copy_const((g_dir + "/res").c_str(), &d);
  tm_copy_const("symbol", &type);
  tm_file_index_t sym = 0;
  tm_file_open(&d, &type, &sym, &st);
  tm_check(&st);
  tm_vext.file_id_act = tm_vext.file_id_context = sym;
  tm_display_picture_all(CONTEXT, static_cast<char>(sym));
  const Shot a = shot();
  kv_update_viewport_context();
  const Shot b = shot();
  print_view("symbol", CONTEXT);
  print_checksum("symbol", b, CONTEXT);
  printf("crosses white %zu\n",
         count_colour(b, 7, 0, 0, b.w - 1, b.h - 1) - count_colour(a, 7, 0, 0, a.w - 1, a.h - 1));
  if (!png.empty()) write_png(b, png);
  kv_expose_viewport_context();
  print_view("symbol exposed", CONTEXT);

  // The link between the first body property of the first instance and the
  // second instance.
  tm_vext.file_id_context = sheet;
  zoom_to_circuit();
  INTEGER16 fam = 0, inst = 0, bpf = 0, pins = 0;
  kv_inq_first_inst_id(sheet, &fam, &inst, &st);
  kv_inq_inst_child_id(sheet, inst, &bpf, &pins, &st);
  const INTEGER16 prop = tmdesign::obj(bpf, sheet)->child1;
  kv_inq_next_inst_id(sheet, &inst, &st);
  tm_viewport_select(EDIT, &st);
  const Shot c = shot();
  tm_display_link(EDIT, sheet, prop, inst, 0, &st);
  const Shot linked = shot();
  printf("link draws %zu\n", differing(c, linked));
  tm_viewport_translate(EDIT, 0, 1, 4000000, &st);
  tm_display_link(EDIT, sheet, prop, inst, 0, &st);
  printf("link outside draws %zu\n", differing(linked, shot()));

  // With the display switch off nothing is fitted or drawn.
  tm_vext.display_on = false;
  const tm_viewport_rec_t before = tm_vext.viewport[EDIT - 1];
  const Shot e = shot();
  kv_display_picture_all(EDIT, sheet);
  kv_update_viewport_edit();
  kv_update_viewport_context();
  const tm_viewport_rec_t& after = tm_vext.viewport[EDIT - 1];
  printf("display off changes %zu scale %d %d\n", differing(e, shot()), before.object_scale,
         after.object_scale);
}

void scenario_badsym() {
  INTEGER16 fam = 0, inst = 0;
  kv_inq_first_inst_id(sheet, &fam, &inst, &st);
  const INTEGER16 symbol = tmdesign::rec_of<tm_object_instance_rec_t>(inst, sheet)->symbol;
  tmdesign::obj(symbol, sheet)->status |= tm_status_deleted;
  fflush(stdout);
  both_pictures();
}

// ---------------------------------------------------------------------------
// Primitives built in memory.

using tmdesign::close_obj;
using tmdesign::leaf_ctor;
using tmdesign::make_open;
using tmdesign::rec;

INTEGER16 prim_line(tm_pointreal_t a, tm_pointreal_t b, int8_t color, int8_t width,
                    INTEGER16 style = 0) {
  return leaf_ctor(tm_type_line_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
    tm_line_2dreal(style, color, width, &a, &b, id, bx, t);
  });
}

INTEGER16 prim_circle(tm_pointreal_t c, INTEGER32 r, int8_t color) {
  return leaf_ctor(tm_type_circle_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
    tm_circle_real(0, color, 0, &c, r, id, bx, t);
  });
}

INTEGER16 prim_fill(tm_pointreal_t a, tm_pointreal_t b, int8_t color) {
  return leaf_ctor(tm_type_rectangle_2d, {0, 0},
                   [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
                     tm_rectangle_2dreal(0, color, &a, &b, true, color, id, bx, t);
                   });
}

INTEGER16 prim_polyline(tm_pointreal_t a, tm_pointreal_t b, int8_t color, bool five) {
  tm_pointreal_t pts[16] = {a, b};
  return leaf_ctor(five ? tm_type_polyline5_2d : tm_type_polyline_2d, {0, 0},
                   [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
                     if (five)
                       tm_polyline5_2dreal(0, color, 2, pts, id, bx, t);
                     else
                       tm_polyline_2dreal(0, color, 2, pts, id, bx, t);
                   });
}

INTEGER16 prim_arc(tm_pointreal_t a, tm_pointreal_t b, tm_pointreal_t c, int8_t color) {
  return leaf_ctor(tm_type_arc3p_2d, {0, 0}, [&](INTEGER16* id, tm_boundsreal_t* bx, STATUS_T* t) {
    tm_arc3p_2dreal(0, color, &a, &b, &c, id, bx, t);
  });
}

void scenario_view(const std::string& png, INTEGER32 scale, INTEGER32 x0, INTEGER32 y0,
                   const int* ghost) {
  tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
  const INTEGER32 w = v.pixel_bounds.xmax - v.pixel_bounds.xmin;
  const INTEGER32 h = v.pixel_bounds.ymax - v.pixel_bounds.ymin;
  tm_viewport_select(EDIT, &st);
  tm_clear_viewport(EDIT, &st);
  v.object_scale = scale;
  v.bounds_part = {x0, y0, x0 + w * scale, y0 + h * scale};
  kv_display_all_frame(EDIT, sheet, true, true);
  kv_display_all_inst(EDIT, sheet, true, true);
  kv_display_all_net(EDIT, sheet, true, true);
  if (ghost != nullptr) {
    INTEGER16 fam = 0, id = 0;
    const INTEGER16 n = tm_header_id_max(sheet, &st);
    for (kv_inq_first_inst_id(sheet, &fam, &id, &st); id >= 1 && id <= n;
         kv_inq_next_inst_id(sheet, &id, &st))
      kv_select_inst_prim(sheet, id);
    for (kv_inq_first_net_id(sheet, &fam, &id, &st); id >= 1 && id <= n;
         kv_inq_next_net_id(sheet, &id, &st))
      kv_select_net(sheet, id);
    const int cx = (v.clip_wind.xmin + v.clip_wind.xmax) / 2;
    const int cy = (v.clip_wind.ymin + v.clip_wind.ymax) / 2;
    tm_vext.base_point = design_of(EDIT, cx, cy);
    kv_pext.ghost_to_do = true;
    kv_ghost_start = true;
    kv_pext.prev_viewport_id = EDIT;
    kv_pix_ptgh_prev = {static_cast<INTEGER16>(cx), static_cast<INTEGER16>(cy)};
    pointer_at(EDIT, cx + ghost[0], cy + ghost[1]);
    kv_display_ghost_all();
  }
  const Shot s = shot();
  constexpr int out_w = 800, out_h = 600;
  Shot out;
  out.w = out_w;
  out.h = out_h;
  out.idx.assign(static_cast<size_t>(out_w) * out_h, 8);
  const tm_bounds16_t& cw = v.clip_wind;
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x) {
      const int sx = v.pixel_bounds.xmin + x, sy = v.pixel_bounds.ymin + y;
      if (sx >= cw.xmin && sx <= cw.xmax && sy >= cw.ymin && sy <= cw.ymax)
        out.idx[static_cast<size_t>(y) * out_w + x] = static_cast<uint8_t>(s.at(sx, sy));
    }
  print_view("view", EDIT);
  if (!png.empty()) write_png(out, png);
}

void scenario_prims(const std::string& png) {
  tm_vext.num_file_open = 1;
  tm_string_record_t path = rec("/tmp/xl-prims/sheet.tm_1");
  tm_file_create_new(&path, 1, &st);
  tm_vext.cur_file = 1;
  sheet = 1;
  const INTEGER16 main_id = make_open(tm_type_main, {0, 0}, tm_main);
  const INTEGER16 grid = tmdesign::add_grid({200000, 150000});
  tmdesign::header().grid_obj_id = grid;
  const INTEGER16 g = make_open(tm_type_graphics, {0, 0}, tm_graphics);
  prim_line({10000, -20000}, {30000, -20000}, 5, 2);
  prim_line({10000, -15000}, {30000, -15000}, 5, 3);
  prim_line({-10000, 10000}, {20000, 10000}, 5, 1);  // crosses the left edge
  prim_circle({50000, -20000}, 500, 4);              // 5 pixels: a diamond
  prim_circle({50000, -5000}, 600, 4);               // 6 pixels: a circle
  prim_fill({60000, -25000}, {70000, -15000}, 5);
  prim_fill({75000, -34400}, {85000, -30000}, 5);   // one pixel above the clip window
  prim_fill({90000, -34300}, {100000, -30000}, 5);  // on its top row
  // An arc whose three points lie outside the clip window, its curve inside.
  prim_arc({50000, -40000}, {-10000, 0}, {50000, 40000}, 4);
  prim_line({60000, 5000}, {70000, 15000}, 3, 2);  // 45 degrees, two wide
  // Arcs of 2 and 3 pixels: points lined up in pixels (a diamond), and not
  // (two chords).
  prim_arc({79700, 10000}, {79710, 10075}, {79710, 9925}, 3);
  prim_arc({90000, 10000}, {90300, 10300}, {90000, 10600}, 3);
  const INTEGER16 p5 = prim_polyline({10000, 20000}, {40000, 20000}, 6, true);
  const INTEGER16 p16 = prim_polyline({10000, 25000}, {40000, 25000}, 6, false);
  tmdesign::obj(p5)->status |= tm_status_selected;
  tmdesign::obj(p16)->status |= tm_status_selected;
  close_obj(g);
  close_obj(main_id);

  // 100 design units per pixel: the box is 96 pixels' worth of the viewport's width.
  const INTEGER32 w =
      tm_vext.viewport[EDIT - 1].pixel_bounds.xmax - tm_vext.viewport[EDIT - 1].pixel_bounds.xmin;
  tm_clear_viewport(EDIT, &st);
  tm_display_object_part(EDIT, 1, main_id, {0, 0, 96 * w, 0}, 0, true, false, &st);
  print_view("prims", EDIT);
  const Shot s = shot();
  if (!png.empty()) write_png(s, png);
  print_checksum("prims", s, EDIT);
  auto px = [&](tm_pointreal_t p) {
    tm_point16_t q;
    tm_viewport_pt_real_to_pixel(EDIT, p, &q, &st);
    return q;
  };
  auto show = [&](const char* name, tm_pointreal_t p, std::initializer_list<int> dx,
                  std::initializer_list<int> dy) {
    const tm_point16_t q = px(p);
    printf("%s", name);
    auto ix = dx.begin();
    for (int d : dy) printf(" %d", s.at(q.x + *ix++, q.y + d));
    printf("\n");
  };
  // Rows -2..2 across the middle of each thick line.
  show("width 2 rows", {20000, -20000}, {0, 0, 0, 0, 0}, {-2, -1, 0, 1, 2});
  show("width 3 rows", {20000, -15000}, {0, 0, 0, 0, 0}, {-2, -1, 0, 1, 2});
  // On the diamond (3, -2), off it (4, -3); inside the circle (3, -2), on it (6, 0).
  show("small circle", {50000, -20000}, {3, 4, 0}, {-2, -3, 0});
  show("circle", {50000, -5000}, {3, 6, 0}, {-2, 0, 0});
  const tm_bounds16_t& cw = tm_vext.viewport[EDIT - 1].clip_wind;
  const int row = px({0, 10000}).y;
  printf("edge row %d: %d %d %d\n", row, s.at(cw.xmin, row), s.at(cw.xmin + 1, row),
         s.at(cw.xmin + 2, row));
  const tm_point16_t f1 = px({60000, -25000}), f2 = px({75000, -34400}), f3 = px({90000, -34300});
  printf("fills %zu %zu %zu\n", count_colour(s, 5, f1.x, f1.y, f1.x + 99, f1.y + 99),
         count_colour(s, 5, f2.x, cw.ymin, f2.x + 99, cw.ymin + 40),
         count_colour(s, 5, f3.x, f3.y, f3.x + 99, f3.y + 40));
  printf("arc %zu\n", count_colour(s, 4, cw.xmin, cw.ymin, cw.xmax, cw.ymax) -
                          count_colour(s, 4, px({40000, -30000}).x, px({40000, -30000}).y,
                                       px({60000, 0}).x, px({60000, 0}).y));
  const tm_point16_t a5 = px({10000, 20000}), a16 = px({10000, 25000});
  printf("selected polylines %zu %zu\n", count_colour(s, 2, a5.x, a5.y, a5.x + 300, a5.y),
         count_colour(s, 2, a16.x, a16.y, a16.x + 300, a16.y));

  {
    const tm_point16_t m = px({65000, 10000});
    std::string row;
    for (int dx = -3; dx <= 3; ++dx)
      if (s.at(m.x + dx, m.y) == 3) row += " " + std::to_string(dx);
    printf("diagonal width 2 row:%s\n", row.c_str());
  }
  {
    // The circle through the first arc's points has its centre at
    // (79986, 10000) and a radius of 2 pixels.
    const tm_point16_t c = px({79986, 10000});
    printf("small arc diamond %d %d %d %d centre %d\n", s.at(c.x - 2, c.y), s.at(c.x + 2, c.y),
           s.at(c.x, c.y - 2), s.at(c.x, c.y + 2), s.at(c.x, c.y));
    const tm_point16_t p1 = px({90000, 10000}), p2 = px({90300, 10300}), cc = px({90000, 10300});
    printf("small arc chords %d %d centre %d\n", s.at(p2.x, p2.y),
           s.at((p1.x + p2.x) / 2, (p1.y + p2.y) / 2), s.at(cc.x, cc.y));
  }

  // Dots of the grid hidden beyond 40 steps across the shorter side.
  tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
  for (INTEGER32 steps : {40, 41}) {
    v.bounds_part = {0, 0, 210000, steps * 5000};
    tm_set_grid_visibility(1, EDIT, &st);
    printf("grid at %d steps unvisible %d\n", steps,
           (tmdesign::obj(grid)->status & tm_status_unvisible) != 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s DIR SCENARIO [OUT.png]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1], scenario = argv[2], png = argc > 3 ? argv[3] : "";
  g_dir = dir;
  tm_vext.debugfile = fopen((dir + "/debug_xl").c_str(), "w");
  tm_point16_t size;
  INTEGER32 nplanes = 0;
  tm_init(4, layout, "tm_xl_sheet_testprog", &size, &nplanes, &st);
  tm_vext.viewport_edit = EDIT;
  tm_vext.viewport_cmd = CMD;
  tm_vext.viewport_list = LIST;
  tm_vext.viewport_context = CONTEXT;
  tm_vext.viewport_activ = CONTEXT;
  tm_vext.nb_list_line_max = 500;
  tm_vext.nb_line_in_listviewp = 6;
  tm_vext.display_on = true;
  wait_for_expose();
  printf("size %d %d\n", size.x, size.y);

  if (scenario == "prims") {
    scenario_prims(png);
    printf("end\n");
    return 0;
  }
  tm_string_record_t d, type;
  tm_copy_const(dir.c_str(), &d);
  tm_copy_const("sheet", &type);
  tm_file_open(&d, &type, &sheet, &st);
  tm_check(&st);
  tm_vext.file_id_edit = tm_vext.file_id_context = tm_iext.file_id_cur = sheet;

  if (scenario == "sheet")
    scenario_sheet(png);
  else if (scenario == "zoompan")
    scenario_zoompan(png);
  else if (scenario == "ghost")
    scenario_ghost(png);
  else if (scenario == "steps")
    scenario_steps(png);
  else if (scenario == "markers")
    scenario_markers(png);
  else if (scenario == "marks")
    scenario_marks();
  else if (scenario == "ghostends")
    scenario_ghostends();
  else if (scenario == "symbol")
    scenario_symbol(png);
  else if (scenario == "badsym")
    scenario_badsym();
  else if (scenario == "badmarker") {
    // The base-point marker asked for in CONTEXT while EDIT is current.
    both_pictures();
    tm_viewport_select(EDIT, &st);
    fflush(stdout);
    tm_display_half_cross(CONTEXT, {0, 0}, &st);
  } else if (scenario == "view" && argc > 6) {
    const int ghost[2] = {argc > 8 ? atoi(argv[7]) : 0, argc > 8 ? atoi(argv[8]) : 0};
    scenario_view(png, atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), argc > 8 ? ghost : nullptr);
  } else if (scenario == "list")
    tm_object_list(sheet, &st);  // the object dump, DIR/list_obj_file
  else {
    fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  printf("end\n");
  fflush(stdout);
  return 0;
}
