// Point-on-net and vertex search: whether a point lies on a segment or on a
// net (exactly on the ends, on the 5000-unit raster inside slanted segments),
// and the searches of the vertex bucket lists for a vertex at a point.
#include "tm_geometry.h"
#include "tm_primitives.h"
#include "tm_buckets.h"
#include "tm_lookup.h"
#include "tm_navigation.h"

namespace {

// Exact match on both coordinates, with no tolerance: a point one unit away is a different point.
bool same(tm_pointreal_t a, tm_pointreal_t b) {
  return a.x == b.x && a.y == b.y;
}

// The position of a segment end: a vertex's origin, or the absolute position
// of the instance pin a pin-property family stands for.
tm_pointreal_t end_position(tm_file_index_t fi, INTEGER16 id, const char* label, bool* is_vertex,
                            STATUS_T* st) {
  tm_object_gene_rec_t* g = tm_object_at(fi, id, st);
  if (g->object_type == tm_type_vertex_2d) {
    *is_vertex = true;
    return g->origin;
  }
  // A pin end has its position computed by tm_pin_abs_origin instead of read from the object's own
  // origin. With is_vertex false, the caller can still report a hit there but has no vertex id to
  // give.
  if (g->object_type == tm_type_pinpropfam) {
    *is_vertex = false;
    tm_pointreal_t p{};
    tm_pin_abs_origin(fi, id, &p, st);
    return p;
  }
  tm_debug(" kv_point_belong_to_segment :  %s:%d   type:%15s\n", label, id,
           tm_type_name(g->object_type));
  // Flushed before the status is set, so the trace line naming the bad end is already written out
  // by then.
  if (tm_vext.debugfile != nullptr) fflush(tm_vext.debugfile);
  tm_set_status(tm_code_object_type_invalid, st);
}

// The first live vertex of the point's bucket at exactly the point, other
// than `skip`; 0 when none.
tm_object_vertex_rec_t* vertex_in_bucket(tm_file_index_t fi, tm_pointreal_t p, INTEGER16 skip,
                                         STATUS_T* st) {
  // The page size scales the point to a column and row, and only that one bucket is searched. This
  // relies on each vertex being filed under the bucket of its current origin. The array has no
  // file index, so the lists must be those of sheet fi when this is called.
  tm_pointreal_t page{};
  tm_inq_page_dim(fi, &page, st);
  const int col = tm_bucket_of(p.x, page.x);
  const int row = tm_bucket_of(p.y, page.y);
  for (tm_object_vertexlist_rec_t* e = tm_vext.vertex_list_ar[col][row]; e != nullptr;
       e = e->pprevvert) {
    tm_object_vertex_rec_t* v = e->pvertex;
    // Deleted vertices can still hang in the list, so they are passed over here. Ids start at 1,
    // so a skip of 0 excludes no vertex.
    if (v == nullptr || v->gene.object_id == skip || tm_gene_deleted(&v->gene)) continue;
    if (same(v->gene.origin, p)) return v;
  }
  return nullptr;
}

void check_slot(tm_file_index_t fi, const char* name, STATUS_T* st) {
  if (fi >= 1 && fi <= tm_max_file_slots) return;
  tm_debug(" %s  : file_index : %d\n", name, fi);
  tm_set_status(tm_code_file_id_invalid, st);
}

// Strictly between a and b, in either order.
bool between(INTEGER32 v, INTEGER32 a, INTEGER32 b) {
  // Both bounds are excluded: 5 is between 9 and 1, but not between 5 and 9. When a equals b
  // nothing is between them, which the slanted case below depends on.
  return (a < v && v < b) || (b < v && v < a);
}

}  // namespace

// Tries the two ends first, then the inside of the segment. vertex_id is set only when the point
// is on a vertex end; a hit on a pin end or along the line returns true with vertex_id 0.
bool kv_point_belong_to_segment(tm_file_index_t fi, INTEGER16 segment_id, tm_pointreal_t pt1,
                                INTEGER16* vertex_id, STATUS_T* st) {
  *vertex_id = 0;
  st->all = tm_operation_ok;
  auto* seg = reinterpret_cast<tm_object_segment_rec_t*>(tm_object_at(fi, segment_id, st));
  if (tm_gene_deleted(&seg->gene)) return false;
  const INTEGER16 n = tm_id_max_of(fi, st);
  const INTEGER16 v1 = seg->vertex1, v2 = seg->vertex2;

  // An unusable first end does not stop the search, because the point may still sit on the second
  // end. p1 means something only when first_ok is true.
  const bool first_ok = v1 >= 1 && v1 <= n && !tm_object_deleted(fi, v1, st);
  tm_pointreal_t p1{};
  if (first_ok) {
    bool vertex = false;
    p1 = end_position(fi, v1, "vertex_id1", &vertex, st);
    if (vertex && same(pt1, p1)) {
      *vertex_id = v1;
      return true;
    }
  }
  if (v2 < 1 || v2 > n || tm_object_deleted(fi, v2, st)) return false;
  bool vertex = false;
  const tm_pointreal_t p2 = end_position(fi, v2, "vertex_id2", &vertex, st);
  if (vertex && same(pt1, p2)) {
    *vertex_id = v2;
    return true;
  }
  // From here on the whole line is needed, so both ends must have been resolved.
  if (!first_ok) return false;
  // Vertex ends have already returned above, so a match here is an end held by a pin.
  if (same(pt1, p1) || same(pt1, p2)) return true;
  if (p1.x == p2.x && pt1.x == p1.x) return between(pt1.y, p1.y, p2.y);
  if (p1.y == p2.y && pt1.y == p1.y) return between(pt1.x, p1.x, p2.x);
  // Slanted segments need the point strictly inside the box of the two ends. A point beside a
  // vertical or horizontal segment is also rejected here, since one pair of bounds is equal.
  if (!between(pt1.x, p1.x, p2.x) || !between(pt1.y, p1.y, p2.y)) return false;
  // On the 5000-unit raster, truncating toward zero.
  const int64_t d1x = (static_cast<int64_t>(p2.x) - p1.x) / 5000;
  // Widened to 64 bits before subtracting, so ends far apart cannot overflow.
  const int64_t d1y = (static_cast<int64_t>(p2.y) - p1.y) / 5000;
  const int64_t d2x = (static_cast<int64_t>(pt1.x) - p1.x) / 5000;
  const int64_t d2y = (static_cast<int64_t>(pt1.y) - p1.y) / 5000;
  // Cross product of the two raster vectors, zero when they are parallel. From (0,0) to
  // (20000,10000) the segment gives (4,2). Point (10000,5000) gives (2,1), and 1*4 - 2*2 = 0 is a
  // hit; (15000,5000) gives (3,1), and 1*4 - 2*3 = -2 is a miss. Because of the truncation
  // (12000,7000) also becomes (2,1) and counts as a hit.
  return d2y * d1x - d1y * d2x == 0;
}

// Walks the segments of the net and stops at the first that holds the point. Where several
// segments meet at a vertex, segment_id is therefore the first in chain order.
bool kv_point_belong_to_net(tm_file_index_t fi, INTEGER16 net_id, tm_pointreal_t pt1,
                            INTEGER16* segment_id, INTEGER16* vertex_id, STATUS_T* st) {
  *segment_id = 0;
  *vertex_id = 0;
  const INTEGER16 n = tm_id_max_of(fi, st);
  tm_check_id(net_id, n, st, [&] { tm_debug(" KV_POINT_BELONG_TO_NET : net_id :%d\n", net_id); });
  tm_object_gene_rec_t* net =
      tm_object_of_type(fi, net_id, tm_type_net, st, [&](const char* found) {
        tm_debug(" KV_POINT_BELONG_TO_NET : object_type : %12s\n", found);
      });
  st->all = tm_operation_ok;
  // A deleted net is an ordinary miss here: false with an ok status, whereas
  // kv_find_vertex_under_pin sets an error status for it.
  if (tm_gene_deleted(net)) {
    tm_debug(" KV_POINT_BELONG_TO_NET : deleted : %d\n", net_id);
    return false;
  }
  INTEGER16 seg = 0;
  tm_inq_first_net_segment_id(fi, net_id, &seg, st);
  // The walk advances seg in place and ends once the id falls outside 1 to n.
  while (seg >= 1 && seg <= n) {
    INTEGER16 v = 0;
    if (!tm_object_deleted(fi, seg, st) && kv_point_belong_to_segment(fi, seg, pt1, &v, st)) {
      *segment_id = seg;
      *vertex_id = v;
      st->all = tm_operation_ok;
      return true;
    }
    tm_inq_next_net_segment_id(fi, &seg, st);
  }
  st->all = tm_operation_ok;
  return false;
}

void kv_find_vertex_at_pt1(tm_file_index_t fi, tm_pointreal_t point, INTEGER16* net_id,
                           INTEGER16* vertex_id, bool* vertex_found, STATUS_T* st) {
  *net_id = 0;
  *vertex_id = 0;
  *vertex_found = false;
  check_slot(fi, "KV_FIND_VERTEX_AT_PT1", st);
  // The net comes from the vertex's own record; the nets' segment chains are not walked.
  if (tm_object_vertex_rec_t* v = vertex_in_bucket(fi, point, 0, st)) {
    *net_id = v->net;
    *vertex_id = v->gene.object_id;
    *vertex_found = true;
  }
  st->all = tm_operation_ok;
}

void kv_find_othervertex_at_pt1(tm_file_index_t fi, INTEGER16 vertex_id_in, INTEGER16* net_id,
                                INTEGER16* vertex_id, bool* vertex_found, STATUS_T* st) {
  *net_id = 0;
  *vertex_id = 0;
  *vertex_found = false;
  check_slot(fi, "KV_FIND_OTHERVERTEX_AT_PT1", st);
  const INTEGER16 n = tm_id_max_of(fi, st);
  tm_check_id(vertex_id_in, n, st, [&] {
    tm_debug("!!! ERROR : KV_FIND_OTHERVERTEX_AT_PT1   : obj_id INVALID \n");
    tm_debug(" KV_FIND_OTHERVERTEX_AT_PT1  :vertex_id_in   : %d\n", vertex_id_in);
  });
  tm_object_gene_rec_t* g =
      tm_object_of_type(fi, vertex_id_in, tm_type_vertex_2d, st, [&](const char* found) {
        tm_debug("!!! ERROR : KV_FIND_OTHERVERTEX_AT_PT1   : obj_id INVALID \n");
        tm_debug(" KV_FIND_OTHERVERTEX_AT_PT1  :vertex_id_in   : %d    :: object_type : %18s\n",
                 vertex_id_in, found);
      });
  // The given vertex lies at its own origin and would find itself, hence the skip. The vertex
  // found may belong to the same net or to another one.
  if (tm_object_vertex_rec_t* v = vertex_in_bucket(fi, g->origin, vertex_id_in, st)) {
    *net_id = v->net;
    *vertex_id = v->gene.object_id;
    *vertex_found = true;
  }
  st->all = tm_operation_ok;
}

void kv_find_vertex_under_pin(tm_file_index_t fi, INTEGER16 net_id, INTEGER16 pinpropfam_id,
                              INTEGER16* vertex_id, bool* vertex_found, STATUS_T* st) {
  *vertex_id = 0;
  *vertex_found = false;
  check_slot(fi, "KV_FIND_VERTEX_UNDER_PIN", st);
  const INTEGER16 n = tm_id_max_of(fi, st);
  tm_check_id(net_id, n, st,
              [&] { tm_debug(" KV_FIND_VERTEX_UNDER_PIN  : net_id :%d\n", net_id); });
  tm_object_gene_rec_t* net =
      tm_object_of_type(fi, net_id, tm_type_net, st, [&](const char* found) {
        tm_debug(" KV_FIND_VERTEX_UNDER_PIN  : object_type : %12s\n", found);
      });
  if (tm_gene_deleted(net)) {
    tm_debug(" KV_FIND_VERTEX_UNDER_PIN  : deleted : %d\n", net_id);
    tm_set_status(tm_code_object_type_invalid, st);
  }
  tm_check_id(pinpropfam_id, n, st,
              [&] { tm_debug(" KV_FIND_VERTEX_UNDER_PIN : pinpropfam_id :%d\n", pinpropfam_id); });
  tm_object_gene_rec_t* ppf =
      tm_object_of_type(fi, pinpropfam_id, tm_type_pinpropfam, st, [&](const char* found) {
        tm_debug(" KV_FIND_VERTEX_UNDER_PIN : pinpropfam_id :%d", pinpropfam_id);
        tm_debug("  : object_type : %12s\n", found);
      });
  if (tm_gene_deleted(ppf)) {
    tm_debug(" KV_FIND_VERTEX_UNDER_PIN : pinpropfam_id :%d", pinpropfam_id);
    tm_debug("   : deleted : \n");
    tm_set_status(tm_code_object_type_invalid, st);
  }
  tm_pointreal_t p{};
  // The bucket lists hold vertices by sheet position, so the pin's absolute position is needed
  // before the search.
  tm_pin_abs_origin(fi, pinpropfam_id, &p, st);
  if (tm_object_vertex_rec_t* v = vertex_in_bucket(fi, p, 0, st)) {
    // Only the first live vertex at the pin is compared with the net. One of another net is raised
    // as an invalid id, not passed over for a later vertex in the bucket.
    if (v->net != net_id) {
      tm_debug(" KV_FIND_VERTEX_UNDER_PIN : pinpropfam_id :%d net_id:%d %d  vertex_id:%d\n",
               pinpropfam_id, net_id, v->net, v->gene.object_id);
      tm_set_status(tm_code_object_id_invalid, st);
    }
    *vertex_id = v->gene.object_id;
    *vertex_found = true;
  }
  st->all = tm_operation_ok;
}
