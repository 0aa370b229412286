// Wiring operations of the editing commands on the selection.
#include "net_joins.h"

#include <vector>

#include "kolv5.h"
#include "nets.h"

namespace {

tm_object_gene_rec_t* at(tm_file_index_t f, INTEGER16 id) {
  return tm_object_at(f, id, status);
}

bool live(tm_file_index_t f, INTEGER16 id) {
  return !tm_object_deleted(f, id, status);
}

void fatal(INTEGER16 code) {
  tm_set_status(code, status);
}

// The live segments of a net, in list order.
std::vector<INTEGER16> live_segments(tm_file_index_t f, INTEGER16 net) {
  // The ids are gathered before the caller touches the net, so segments that
  // kv_sel_repl_vertex_by_vertex creates on the way are not visited in the same run.
  const INTEGER16 n = tm_header_id_max(f, status);
  std::vector<INTEGER16> segs;
  INTEGER16 s = 0;
  tm_inq_first_net_segment_id(f, net, &s, status);
  for (; s >= 1 && s <= n; tm_inq_next_net_segment_id(f, &s, status))
    if (live(f, s)) segs.push_back(s);
  return segs;
}

}  // namespace

void kv_sel_repl_vertex_by_vertex(tm_file_index_t f, INTEGER16 net, INTEGER16 w, INTEGER16 v) {
  const INTEGER16 n = tm_header_id_max(f, status);
  if (net < 1 || net > n || w < 1 || w > n || v < 1 || v > n || w == v || !live(f, w) ||
      !live(f, v)) {
    tm_debug(
        " KV_REPL_VERTEX_BY_VERTEX_IN_NET : net_id : %d invalid : vertex_id_aux : %d    : "
        "vertex_id : %d\n",
        net, v, w);
    fatal(tm_code_object_id_invalid);
  }
  bool relinked = false;
  for (INTEGER16 id : live_segments(f, net)) {
    auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(at(f, id));
    INTEGER16 e1 = sg->vertex1, e2 = sg->vertex2;
    if (e1 != w && e2 != w) continue;
    tm_set_object_deleted(f, id, true, status);
    // A segment joining the two would become v to v, so it is only deleted. With w = 7 and v = 9,
    // segment 7-9 vanishes while 7-12 comes back as 9-12.
    if ((e1 == w && e2 == v) || (e1 == v && e2 == w)) continue;
    if (e1 == w) e1 = v;
    if (e2 == w) e2 = v;
    const int8_t width = sg->line_width;
    INTEGER16 made = 0;
    kv_create_new_segment(f, net, e1, e2, &made, status);
    // kv_create_new_segment draws with the current net width, so the width of the replaced segment
    // is put back. A made of 0 means that both ends had become the same vertex and nothing was
    // created.
    if (made > 0) reinterpret_cast<tm_object_segment_rec_t*>(at(f, made))->line_width = width;
    relinked = true;
  }
  if (relinked) kv_set_vertex_to_net(f, v, net, status);
  tm_set_object_deleted(f, w, true, status);
}

INTEGER16 kv_sel_segment_between(tm_file_index_t f, tm_pointreal_t pt) {
  const INTEGER16 n = tm_header_id_max(f, status);
  INTEGER16 fam = 0, net = 0;
  kv_inq_first_net_id(f, &fam, &net, status);
  for (; net >= 1 && net <= n; kv_inq_next_net_id(f, &net, status)) {
    if (!live(f, net)) continue;
    for (INTEGER16 s : live_segments(f, net)) {
      INTEGER16 v = 0;
      // A nonzero v says the point falls on an end of the segment, which does not count as
      // between. The coordinate test below covers ends that are not reported through v.
      if (!kv_point_belong_to_segment(f, s, pt, &v, status) || v != 0) continue;
      // A pin end at the point is an end too.
      auto* sg = reinterpret_cast<tm_object_segment_rec_t*>(at(f, s));
      const tm_pointreal_t a = kv_end_position(f, sg->vertex1), b = kv_end_position(f, sg->vertex2);
      // Coordinates are compared exactly, so a point one unit away from an end still counts as
      // inside.
      if ((a.x == pt.x && a.y == pt.y) || (b.x == pt.x && b.y == pt.y)) continue;
      return s;
    }
  }
  return 0;
}
