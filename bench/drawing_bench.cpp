// Drawing (Motif flavour) and plotting the sheet of bench_sheet.h, about
// 10000 objects: frames, placed instances of a symbol (body, pins,
// properties), nets of segments between vertices with junction dots and
// properties. bench_xlib_drawing draws the same sheet in the Xlib flavour.
//
//   BM_SheetRedraw   the sheet editor's full redraw into the EDIT page's
//                    backing pixmap (clear, grid, frames, instances through
//                    their transforms, nets), synchronised with the server
//   BM_PictureAll    the whole-file picture of the same sheet
//   BM_PlotSheet     the sheet plot (frames, instances, nets) to a file
//
// The drawing runs on $DISPLAY, or on an Xvfb server of its own when
// DISPLAY is not set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_sheet.h"
#include "tm_geometry.h"
#include "tm_motif.h"
#include "tm_picture.h"
#include "tm_plot.h"

namespace {

bool ready = false;

bool setup() {
  if (ready) return true;
  if (!ensure_display()) return false;
  static char arg0[] = "bench_drawing";
  static char arg1[] = "/tmp";
  static char* argv[] = {arg0, arg1, nullptr};
  tm_store_arg(2, argv);
  tm_vext.argc_main = 2;
  tm_vext.argv_main = argv;
  tm_point16_t size{0, 0};
  INTEGER32 nplanes = 0;
  tm_init("bench", &size, &nplanes, status);
  tm_vext.numpage = 0;
  tm_vext.curdrareapixmap = &tm_vext.drareapixmap[0];
  tm_vext.display_on = true;
  build_sheet(10000);
  tm_vext.file_id_edit = 1;
  // The page fitted to the sheet, the drawing off.
  tm_vext.display_on = false;
  tm_display_object(1, sheet.main, 0, false, true, false, &st);
  tm_vext.display_on = true;
  ready = true;
  return true;
}

void redraw() {
  tm_clear_darea(&st);
  tm_display_prim(1, sheet.grid, 0, true, false, &st);
  for (INTEGER16 f : sheet.frames) tm_display_object(1, f, 0, true, true, false, &st);
  for (INTEGER16 inst : sheet.insts) {
    tm_display_object(1, sheet.body, inst, true, true, false, &st);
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
      tm_display_object(1, sheet.pins[p], inst, true, true, false, &st);
      tm_display_object(1, ppf, inst, true, true, false, &st);
      tm_object_gene_rec_t* pg;
      tm_object_id_ptr(1, ppf, &pg, &st);
      ppf = pg->following;
    }
    tm_display_object(1, bpf, inst, true, true, false, &st);
  }
  for (INTEGER16 n : sheet.nets) tm_display_net(1, n, true, &st);
  XSync(tm_vext.dpy, False);
}

// Pixels of the page that are not black: what the redraw put there.
double lit_pixels() {
  const tm_boundsreal_t& b = tm_vext.bitmap_size;
  XImage* img =
      XGetImage(tm_vext.dpy, *tm_vext.curdrareapixmap, 0, 0, static_cast<unsigned>(b.xmax),
                static_cast<unsigned>(b.ymax), AllPlanes, ZPixmap);
  if (img == nullptr) return -1;
  long lit = 0;
  for (int y = 0; y < b.ymax; ++y)
    for (int x = 0; x < b.xmax; ++x)
      if (XGetPixel(img, x, y) != tm_vext.colorrec[0].pixel) ++lit;
  XDestroyImage(img);
  return static_cast<double>(lit);
}

void BM_SheetRedraw(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) redraw();
  state.counters["objects"] = highest();
  state.counters["lit_pixels"] = lit_pixels();
}

void BM_PictureAll(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) {
    tm_display_picture_all(1);
    XSync(tm_vext.dpy, False);
  }
  state.counters["objects"] = highest();
}

void BM_PlotSheet(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no X display");
    return;
  }
  char dir[] = "/tmp/bench_drawingXXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string file = std::string(dir) + "/plot";
  tm_string_record_t path;
  tm_copy_string(file.c_str(), static_cast<INTEGER32>(file.size()), &path);
  long bytes = 0;
  for (auto _ : state) {
    bool scaling_done = false, ok = true;
    kv_plotfile_all_frame(1, path, false, &scaling_done, &ok);
    if (ok) kv_plotfile_all_inst(1, path, false, &scaling_done, &ok);
    if (ok) kv_plotfile_all_net(1, path, false, &scaling_done, &ok);
    if (ok) tm_plotfile_end();
  }
  if (FILE* f = fopen(file.c_str(), "r")) {
    fseek(f, 0, SEEK_END);
    bytes = ftell(f);
    fclose(f);
  }
  unlink(file.c_str());
  rmdir(dir);
  state.counters["objects"] = highest();
  state.counters["plot_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_SheetRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotSheet)->Unit(benchmark::kMillisecond);
