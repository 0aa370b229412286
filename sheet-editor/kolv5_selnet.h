// Wiring operations of MOVe: a vertex replaced by a vertex at the ends of a
// net's segments, and the segment of any net that holds a point between its
// ends.
#pragma once

#include "tm_mod0.h"

// Replaces the vertex `w` by the vertex `v` at the ends of the segments of
// `net` (segments joining the two are deleted) and deletes `w`.
void kv_sel_repl_vertex_by_vertex(tm_file_index_t f, INTEGER16 net, INTEGER16 w, INTEGER16 v);
// The first live segment of any live net that holds `pt` strictly between
// its two ends; 0 when none.
INTEGER16 kv_sel_segment_between(tm_file_index_t f, tm_pointreal_t pt);
