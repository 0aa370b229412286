// Drawing the sheet of bench_sheet.h (about 10000 objects) in the Xlib
// flavour, into the EDIT viewport of a window laid out as the sheet editor's:
//
//   BM_XlibSheetRedraw        the sheet editor's full redraw of the EDIT
//                             viewport (clear, grid, frames, instances
//                             through their transforms, nets), the whole
//                             sheet in view, synchronised with the server
//   BM_XlibSheetRedrawZoomed  the same redraw with a quarter of the sheet in
//                             view: most objects are skipped or clipped
//   BM_XlibPictureAll         the whole-file picture of the same sheet
//
// bench_drawing draws the same sheet in the Motif flavour. The drawing runs
// on $DISPLAY, or on an Xvfb server of its own when DISPLAY is not set.
#include <benchmark/benchmark.h>

#include "bench_sheet.h"
#include "tm_xlib.h"

namespace {

constexpr char EDIT = 1, CMD = 2, LIST = 3, CONTEXT = 4;

// The sheet editor's layout of the four viewports.
tm_viewport_init_rec_t layout[tm_max_viewports] = {
    {{400, 500, 99600, 74900}, {1, 0, 3, 0}},
    {{400, 95500, 73300, 99500}, {1, 0, 3, 0}},
    {{400, 75400, 73300, 95000}, {1, 0, 3, 0}},
    {{73700, 75400, 99600, 99500}, {1, 0, 3, 0}},
};

bool ready = false;
tm_boundsreal_t whole{}, quarter{};

bool setup() {
  if (ready) return true;
  if (!ensure_display()) return false;
  static char arg0[] = "bench_xlib_drawing";
  static char arg1[] = "/tmp";
  static char* argv[] = {arg0, arg1, nullptr};
  tm_store_arg(2, argv);
  tm_point16_t size{0, 0};
  INTEGER32 nplanes = 0;
  tm_init(4, layout, "bench", &size, &nplanes, &st);
  tm_vext.viewport_edit = EDIT;
  tm_vext.viewport_cmd = CMD;
  tm_vext.viewport_list = LIST;
  tm_vext.viewport_context = CONTEXT;
  tm_vext.viewport_activ = CONTEXT;
  tm_vext.display_on = true;
  build_sheet(10000);
  tm_vext.file_id_edit = 1;
  // The viewport fitted to the sheet, the drawing off.
  tm_vext.display_on = false;
  tm_display_object(EDIT, 1, sheet.main, 0, false, true, false, &st);
  tm_vext.display_on = true;
  whole = tm_vext.viewport[EDIT - 1].bounds_part;
  const INTEGER32 w = (whole.xmax - whole.xmin) / 2, h = (whole.ymax - whole.ymin) / 2;
  quarter = {whole.xmin + w / 2, whole.ymin + h / 2, whole.xmin + w / 2 + w,
             whole.ymin + h / 2 + h};
  ready = true;
  return true;
}

void redraw() {
  tm_clear_viewport(EDIT, &st);
  tm_viewport_select(EDIT, &st);
  tm_display_prim(EDIT, 1, sheet.grid, 0, true, false, &st);
  for (INTEGER16 f : sheet.frames) tm_display_object(EDIT, 1, f, 0, true, true, false, &st);
  for (INTEGER16 inst : sheet.insts) {
    tm_display_object(EDIT, 1, sheet.body, inst, true, true, false, &st);
    tm_object_gene_rec_t* g;
    tm_object_id_ptr(1, inst, &g, &st);
    const INTEGER16 bpf = g->child1;
    tm_object_gene_rec_t* b;
    tm_object_id_ptr(1, bpf, &b, &st);
    const INTEGER16 pinfam = b->following;
    tm_object_gene_rec_t* pfam;
    tm_object_id_ptr(1, pinfam, &pfam, &st);
    INTEGER16 ppf = pfam->child1;
    for (int p = 0; p < 3 && ppf > 0; ++p) {
      tm_display_object(EDIT, 1, sheet.pins[p], inst, true, true, false, &st);
      tm_display_object(EDIT, 1, ppf, inst, true, true, false, &st);
      tm_object_gene_rec_t* pg;
      tm_object_id_ptr(1, ppf, &pg, &st);
      ppf = pg->following;
    }
    tm_display_object(EDIT, 1, bpf, inst, true, true, false, &st);
  }
  tm_viewport_select(EDIT, &st);
  for (INTEGER16 n : sheet.nets) tm_display_net(EDIT, 1, n, true, &st);
  XSync(tm_vext.dpy, False);
}

// Pixels of the EDIT viewport's clip window that are not its background.
double lit_pixels() {
  const tm_viewport_rec_t& v = tm_vext.viewport[EDIT - 1];
  const tm_bounds16_t& w = v.clip_wind;
  XImage* img =
      XGetImage(tm_vext.dpy, tm_vext.win, w.xmin, w.ymin, static_cast<unsigned>(w.xmax - w.xmin),
                static_cast<unsigned>(w.ymax - w.ymin), AllPlanes, ZPixmap);
  if (img == nullptr) return -1;
  const unsigned long bg = tm_vext.colorrec[v.border.background_color & 7].pixel;
  long lit = 0;
  for (int y = 0; y < w.ymax - w.ymin; ++y)
    for (int x = 0; x < w.xmax - w.xmin; ++x)
      if (XGetPixel(img, x, y) != bg) ++lit;
  XDestroyImage(img);
  return static_cast<double>(lit);
}

void redraw_at(benchmark::State& state, const tm_boundsreal_t& view) {
  if (!setup()) {
    state.SkipWithError("no X display");
    return;
  }
  tm_vext.viewport[EDIT - 1].bounds_part = view;
  for (auto _ : state) redraw();
  state.counters["objects"] = highest();
  state.counters["lit_pixels"] = lit_pixels();
  tm_vext.viewport[EDIT - 1].bounds_part = whole;
}

void BM_XlibSheetRedraw(benchmark::State& state) {
  redraw_at(state, whole);
}

void BM_XlibSheetRedrawZoomed(benchmark::State& state) {
  redraw_at(state, quarter);
}

void BM_XlibPictureAll(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) {
    tm_display_picture_all(EDIT, 1);
    XSync(tm_vext.dpy, False);
  }
  state.counters["objects"] = highest();
}

}  // namespace

BENCHMARK(BM_XlibSheetRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlibSheetRedrawZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlibPictureAll)->Unit(benchmark::kMillisecond);
