// The Xlib flavour's software clipping, which runs before every X request of
// every drawer: 10000 lines of a fixed pseudo-random set around one viewport
// (inside, outside, crossing one or two edges), and the accept-or-refuse
// tests of circles, filled rectangles and arcs on the same points.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tm_xlib.h"

namespace {

struct Line {
  INTEGER32 x1, y1, x2, y2;
};

// Points from -200 to 1400 around a viewport of (100, 100) .. (1000, 800).
std::vector<Line> lines() {
  std::vector<Line> v;
  uint32_t s = 12345;
  auto next = [&s]() {
    s = s * 1103515245u + 12345u;
    return static_cast<INTEGER32>((s >> 8) % 1600) - 200;
  };
  for (int i = 0; i < 10000; ++i) v.push_back({next(), next(), next(), next()});
  return v;
}

void one_viewport() {
  tm_vext.viewport_id_max = 1;
  tm_vext.viewport[0] = {};
  tm_vext.viewport[0].clip_wind = {100, 100, 1000, 800};
}

void BM_LineClipping(benchmark::State& state) {
  one_viewport();
  const std::vector<Line> set = lines();
  int64_t kept = 0;
  for (auto _ : state) {
    for (const Line& l : set) {
      INTEGER32 a = l.x1, b = l.y1, c = l.x2, d = l.y2;
      bool ok = false;
      tm_line_clipping(1, &a, &b, &c, &d, &ok);
      kept += ok ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(kept);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.size()));
}
BENCHMARK(BM_LineClipping);

void BM_WholeObjectTests(benchmark::State& state) {
  one_viewport();
  const std::vector<Line> set = lines();
  int64_t kept = 0;
  for (auto _ : state) {
    for (const Line& l : set) {
      INTEGER32 a = l.x1, b = l.y1, c = l.x2, d = l.y2, r = 40;
      bool ok1 = false, ok2 = false, ok3 = false;
      tm_circle_clipping(1, &a, &b, &r, &ok1);
      tm_filled_rectangle_clipping(1, &a, &b, &c, &d, &ok2);
      tm_arc_clipping(1, a, b, c, d, (a + c) / 2, (b + d) / 2, &ok3);
      kept += ok1 + ok2 + ok3;
    }
  }
  benchmark::DoNotOptimize(kept);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.size()));
}
BENCHMARK(BM_WholeObjectTests);

}  // namespace
