// Wiring operations of MOVe and COPy: a vertex replaced by a vertex at the
// ends of a net's segments, the segment of any net that holds a point between
// its ends, and the reconnection after the selection has landed.
#pragma once

#include "tm_mod0.h"

// Replaces the vertex `w` by the vertex `v` at the ends of the segments of
// `net` (segments joining the two are deleted) and deletes `w`.
void kv_sel_repl_vertex_by_vertex(tm_file_index_t f, INTEGER16 net, INTEGER16 w, INTEGER16 v);
// The first live segment of any live net that holds `pt` strictly between
// its two ends; 0 when none.
INTEGER16 kv_sel_segment_between(tm_file_index_t f, tm_pointreal_t pt);

// Vertices of the box that came to coincide are merged (their nets become
// one) and segments a vertex of the box now lies in are split there; every
// vertex loses its picked mark.
void kv_merge_vertices_in_box(tm_file_index_t f, const tm_boundsreal_t& box);
// A picked net is split at its own vertices, loses duplicate segments, gets
// its box and junction dots again and loses its picked mark.
void kv_clean_picked_net(tm_file_index_t f, INTEGER16 net);
