// procedure "kv_time_bus_wiring" (DODIRectbin kv_time_bus_wiring n): the
// engine's own timing of the bus benchmark. Wires n T-shaped nets (3 n
// segments, one junction dot each) as n pairs of wire entries, each in its
// own undo step as NET CONtinue makes them, then undoes every step as UNDO
// does (the page's buckets rebuilt after each); nothing is drawn. Shows the
// time per added segment of both halves, so that the command interpreter's
// own cost per line stays out of the figure.
#include <chrono>
#include <cstdio>

#include "kolv5.h"
#include "nets.h"

void kv_time_bus_wiring(INTEGER16* nbarg, tm_string_record_t* args) {
  if (*nbarg != 1) {
    tm_interp_show("# !! kv_time_bus_wiring : n ? ");
    return;
  }
  tm_string_record_t w = {};
  for (int i = 1; i < args[0].len; ++i) w.char_[w.len++] = args[0].char_[i];
  INTEGER32 n = 0;
  bool err = false;
  tm_string_to_int32(&w, &n, &err);
  if (err || n < 1 || n > 2262) {
    tm_interp_show("# !! kv_time_bus_wiring : n ? ");
    return;
  }
  const tm_file_index_t f = static_cast<tm_file_index_t>(tm_vext.file_id_edit);
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  int made = 0;
  for (int row = 0; row < 58 && made < n; ++row) {
    const INTEGER32 y = 10000 + 10000 * row;
    for (int col = 0; col < 39 && made < n; ++col, ++made) {
      const INTEGER32 x = 10000 + 20000 * col;
      tm_undo_define_new_step();
      kv_process_net_connected_to_pt12(f, {x, y}, {x + 10000, y}, status);
      tm_undo_define_new_step();
      kv_process_net_connected_to_pt12(f, {x + 5000, y}, {x + 5000, y + 5000}, status);
    }
  }
  const auto t1 = clock::now();
  for (int k = 0; k < 2 * made; ++k) {
    bool ok = false;
    tm_undo_restore_one_step(&ok);
    tm_empty_vertex_segment_list();
    tm_init_vertex_segment_list(f, status);
  }
  const auto t2 = clock::now();
  const double segments = 3.0 * made;
  const double wire_us = std::chrono::duration<double, std::micro>(t1 - t0).count() / segments;
  const double undo_us = std::chrono::duration<double, std::micro>(t2 - t1).count() / segments;
  char line[160];
  snprintf(line, sizeof line, "# bus wiring : %d segments : %.2f us per segment : undo %.2f us ",
           3 * made, wire_us, undo_us);
  tm_interp_show(line);
}
