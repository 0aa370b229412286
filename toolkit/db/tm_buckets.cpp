// The vertex and segment bucket lists of file slot 1, the net iterators and
// the property lookup by name.
#include <vector>

#include "tm_geometry.h"
#include "tm_strings.h"
#include "tm_primitives.h"
#include "tm_buckets.h"
#include "tm_lookup.h"

namespace {

// Every list element ever made, in order; `used` of them are in the lists
// since the heads were last emptied. Emptied lists give their elements back
// to the pool, so a rebuild takes the same elements again.
template <typename ELEM>
struct Pool {
  // Holds pointers, not the elements, so growth of the vector never moves an element that a bucket
  // list already links to.
  std::vector<ELEM*> all;
  // Elements at index 0 to used - 1 are handed out and the rest are free. Setting it to 0 frees
  // them all at once; a single element cannot be given back.
  size_t used = 0;
  // A recycled element still carries the fields of its last use, so the caller must set both its
  // pointer and its link. With 3 elements made and `used` back at 0, the next three calls return
  // those same 3 and the fourth allocates.
  ELEM* take() {
    if (used == all.size()) all.push_back(static_cast<ELEM*>(tm_alloc_forever(sizeof(ELEM))));
    return all[used++];
  }
};

// The pools live as long as the process and serve the one set of heads in tm_vext. A pool's `used`
// may go back to 0 only when no head of its kind leads to an element.
Pool<tm_object_vertexlist_rec_t> vertex_pool;
Pool<tm_object_segmentlist_rec_t> segment_pool;

// Takes the vertex or the segment head array alike; the scan ends at the first head that is not
// null.
template <typename HEADS>
bool all_empty(const HEADS& heads) {
  for (const auto& column : heads)
    for (const auto* head : column)
      if (head != nullptr) return false;
  return true;
}

// When the program has emptied all heads of a kind, the elements of the old
// lists are reachable no more and go back to the pool.
void reclaim_emptied_lists() {
  // One head still set is enough to keep the whole pool in use: handing out its elements again
  // would overwrite links of a list that can still be walked. Vertices and segments are judged
  // separately, so one kind can be reclaimed while the other stays.
  if (all_empty(tm_vext.vertex_list_ar)) vertex_pool.used = 0;
  if (all_empty(tm_vext.segment_list_ar)) segment_pool.used = 0;
}

// The page starts as (0, 0), so if the inquiry leaves it unset, bucket_cell files everything in
// bucket (0, 0).
tm_pointreal_t page_size(tm_file_index_t file_index, STATUS_T* st) {
  tm_pointreal_t page{0, 0};
  tm_inq_page_dim(file_index, &page, st);
  return page;
}

// The bucket (column, row) of a point; a page without a positive width and
// height (no grid object, or a size of 0) files everything in (0, 0).
void bucket_cell(tm_pointreal_t p, tm_pointreal_t page, int* c, int* r) {
  // Both sides are tested together: tm_bucket_of alone would zero only the axis with the bad size
  // and still spread points along the other.
  if (page.x <= 0 || page.y <= 0) {
    *c = 0;
    *r = 0;
    return;
  }
  *c = tm_bucket_of(p.x, page.x);
  *r = tm_bucket_of(p.y, page.y);
}

}  // namespace

// Scales coordinate c on a page side p to an index from 0 to tm_buckets - 1. For p = 1000, c = 500
// gives tm_buckets / 2; points off the page land in the nearest edge bucket instead of being
// refused.
int tm_bucket_of(INTEGER32 c, INTEGER32 p) {
  if (p <= 0) return 0;
  // The product is formed in 64 bits because tm_buckets * c can exceed 32 bits for a large
  // coordinate. The division comes last, since c / p first would give 0 for nearly every point on
  // the page.
  const int64_t b = int64_t{tm_buckets} * c / p;
  if (b < 0) return 0;
  // A point exactly on the far edge (c equal to p) gives tm_buckets, one past the last index, and
  // is brought back here.
  if (b > tm_buckets - 1) return tm_buckets - 1;
  return static_cast<int>(b);
}

// Pushes the vertex onto the front of the list of the bucket that holds its origin. There is no
// search for an earlier entry, so filing the same vertex twice lists it twice.
void tm_save_vertex_list(tm_file_index_t file_index, tm_object_vertex_rec_t* vertex, STATUS_T* st) {
  st->all = tm_operation_ok;
  // With the lists switched off the call does nothing and reports success, so callers need not
  // test the flag first.
  if (!tm_vext.vertex_list_to_do) return;
  // tm_vext has a single set of heads, which belongs to slot 1; entries of another slot would mix
  // two designs.
  if (file_index != 1) tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (vertex == nullptr) {
    tm_debug(" tm_save_vertex_list : file_index : %d\n", file_index);
    tm_debug("tm_save_vertex_list  : ptrto_vertex_rec: %d\n", 0);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  // From here on the record is read without further null tests, which relies on tm_set_status not
  // returning for an error code.
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  const INTEGER16 id = vertex->gene.object_id;
  if (id < 1 || id > highest) {
    tm_debug("tm_save_vertex_list : file_index:%d : vertex_id:%d  net_id: %d  object_id_max:%d\n",
             file_index, id, vertex->net, highest);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  if (vertex->gene.object_type != tm_type_vertex_2d) {
    tm_debug(
        "tm_save_vertex_list : file_index:%d  : vertex_id:%d  net_id: %d  object_id_max:%d  : "
        "object_type:%10s\n",
        file_index, id, vertex->net, highest, tm_type_name(vertex->gene.object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  // A deleted vertex is logged and left out, but no error status is raised for it.
  if (vertex->gene.status & tm_status_deleted) {
    tm_debug(
        " tm_save_vertex_list : file_index:%d  :  vertex_id:%d  object_id_max:%d  : warning  "
        "deleted ?? : %5s\n",
        file_index, id, highest, "TRUE");
    return;
  }
  // The bucket follows the page size at the moment of filing. Entries already in the lists do not
  // move when the page changes; they have to be emptied and built again.
  const tm_pointreal_t page = page_size(file_index, st);
  int col, row;
  bucket_cell(vertex->gene.origin, page, &col, &row);
  // A reference to the head itself, so that the assignment below updates the array in tm_vext and
  // not a local copy.
  tm_object_vertexlist_rec_t*& head = tm_vext.vertex_list_ar[col][row];
  tm_object_vertexlist_rec_t* e = vertex_pool.take();
  // The list points at the vertex record itself, so the record must stay in place for as long as
  // the entry is listed.
  e->pvertex = vertex;
  // The old head is linked before it is replaced, otherwise the rest of the list would be lost.
  // The newest entry therefore comes first.
  e->pprevvert = head;
  head = e;
  st->all = tm_operation_ok;
}

// Files the segment in every bucket of the rectangle spanned by the buckets of its two ends. Like
// the vertex version, it does not look for an earlier entry of the same segment.
void tm_save_segment_list(tm_file_index_t file_index, tm_object_segment_rec_t* segment,
                          STATUS_T* st) {
  st->all = tm_operation_ok;
  if (!tm_vext.vertex_list_to_do) return;
  if (file_index != 1) tm_set_status(tm_code_init_or_open_file_not_done, st);
  if (segment == nullptr) {
    tm_debug(" tm_save_segment_list :p: file_index : %d\n", file_index);
    tm_debug("tm_save_segment_list  : ptrto_segment_rec: %d\n", 0);
    tm_set_status(tm_code_file_id_invalid, st);
  }
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  const INTEGER16 id = segment->gene.object_id;
  const bool bad_type = segment->gene.object_type != tm_type_segment;
  if (bad_type || id < 1 || id > highest) {
    tm_debug(
        "tm_save_segment_list : file_index:%d  :  segment_id:%d  object_id_max:%d  : object_type "
        ": %10s\n",
        file_index, id, highest, tm_type_name(segment->gene.object_type));
    // When both the type and the id are wrong, the type error is the one reported.
    tm_set_status(bad_type ? tm_code_object_type_invalid : tm_code_file_id_invalid, st);
  }
  if (segment->gene.status & tm_status_deleted) {
    tm_debug(
        "tm_save_segment_list : file_index:%d  :  segment_id:%d  object_id_max:%d  : warning  "
        "deleted ?? : %5s\n",
        file_index, id, highest, "TRUE");
    return;
  }
  // Local copies, because an end may be replaced below for filing purposes without changing the
  // segment itself.
  INTEGER16 v1 = segment->vertex1;
  INTEGER16 v2 = segment->vertex2;
  auto bad_ends = [&] {
    tm_debug(
        "tm_save_segment_list : file_index:%d : vertex_id1:%d   vertex_id2: %d  "
        "object_id_max:%d\n",
        file_index, v1, v2, highest);
    tm_set_status(tm_code_file_id_invalid, st);
  };
  if (v1 < 0 || v2 < 0) bad_ends();
  // An end of 0 names no object and so gives no position; the segment is logged and left out
  // without an error status.
  if (v1 == 0 || v2 == 0) {
    tm_debug(
        "tm_save_segment_list : file_index:%d  :  segment_id:%d   vertex_id:%d %d  : warning  "
        "null  ?? : \n",
        file_index, id, v1, v2);
    return;
  }
  // Only two ends beyond the highest id are refused. If just one is, the other stands in for it:
  // with highest 50 and ends 60 and 12, both become 12 and the segment is filed in the single
  // bucket of object 12.
  if (v1 > highest && v2 > highest) bad_ends();
  if (v1 > highest) v1 = v2;
  if (v2 > highest) v2 = v1;
  // A vertex gives its stored origin directly; an end of another type is taken as a pin, whose
  // position comes from tm_pin_abs_origin.
  auto position = [&](INTEGER16 v) {
    tm_object_gene_rec_t* g = tm_object_at(file_index, v, st);
    if (g->object_type == tm_type_vertex_2d) return g->origin;
    tm_pointreal_t p;
    tm_pin_abs_origin(file_index, v, &p, st);
    return p;
  };
  const tm_pointreal_t p1 = position(v1);
  const tm_pointreal_t p2 = position(v2);
  const tm_pointreal_t page = page_size(file_index, st);
  int c1, r1, c2, r2;
  bucket_cell(p1, page, &c1, &r1);
  bucket_cell(p2, page, &c2, &r2);
  // The ends may come in either order, so each loop runs from the smaller index to the larger.
  // Ends in (3, 1) and (1, 2) cover columns 1 to 3 and rows 1 to 2, six buckets, including some
  // the line may not cross. A reader that visits several buckets can meet the same segment more
  // than once.
  for (int c = c1 < c2 ? c1 : c2; c <= (c1 < c2 ? c2 : c1); ++c) {
    for (int r = r1 < r2 ? r1 : r2; r <= (r1 < r2 ? r2 : r1); ++r) {
      tm_object_segmentlist_rec_t*& head = tm_vext.segment_list_ar[c][r];
      // Each bucket needs its own element, as an element has only one link to the next.
      tm_object_segmentlist_rec_t* e = segment_pool.take();
      e->psegment = segment;
      e->pprevsegm = head;
      head = e;
    }
  }
  st->all = tm_operation_ok;
}

// Files the live vertices and segments of slot 1 by walking all ids from 1 to the highest. It adds
// to whatever the lists hold, so they must be emptied first or objects will appear twice.
void tm_init_vertex_segment_list(tm_file_index_t file_index, STATUS_T* st) {
  st->all = tm_operation_ok;
  if (!tm_vext.vertex_list_to_do) return;
  // Unlike the two save functions, a wrong slot is only logged here and the status stays at
  // success.
  if (file_index != 1) {
    tm_debug(" tm_init_vertex_segment_list : file_index:%d ???? error !!  <> 1 \n", file_index);
    return;
  }
  // Covers a caller that has set the heads to null itself, without going through
  // tm_empty_vertex_segment_list.
  reclaim_emptied_lists();
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  // The test id >= 1 ends the loop if the highest id is the largest INTEGER16: the increment then
  // wraps to a negative value, which would still pass id <= highest.
  for (INTEGER16 id = 1; id >= 1 && id <= highest; ++id) {
    tm_object_gene_rec_t* g = tm_object_at(file_index, id, st);
    // Skipping deleted objects here spares the log a warning from the save functions for each of
    // them.
    if (g->status & tm_status_deleted) continue;
    if (g->object_type == tm_type_vertex_2d)
      tm_save_vertex_list(file_index, reinterpret_cast<tm_object_vertex_rec_t*>(g), st);
    else if (g->object_type == tm_type_segment)
      tm_save_segment_list(file_index, reinterpret_cast<tm_object_segment_rec_t*>(g), st);
  }
  st->all = tm_operation_ok;
}

// The heads must be null before the reclaim, which gives back a pool only when it finds all heads
// of its kind empty. No memory is freed; the elements wait for the next build.
void tm_empty_vertex_segment_list() {
  for (auto& column : tm_vext.vertex_list_ar)
    for (auto*& head : column) head = nullptr;
  for (auto& column : tm_vext.segment_list_ar)
    for (auto*& head : column) head = nullptr;
  reclaim_emptied_lists();
}

// Counts elements ever allocated, in use or waiting in the pools. Emptying and rebuilding lists of
// the same size leaves the figure unchanged.
INTEGER32 tm_bucket_elements_allocated() {
  return static_cast<INTEGER32>(vertex_pool.all.size() + segment_pool.all.size());
}

// ---- Net iterators ----

void tm_inq_first_net_segment_id(tm_file_index_t file_index, INTEGER16 net_id,
                                 INTEGER16* segment_id, STATUS_T* st) {
  // The slot is checked before its header is read for the highest id, against which the ids and
  // links below are tested.
  if (file_index < 1 || file_index > tm_max_file_slots)
    tm_set_status(tm_code_file_index_invalid, st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (net_id < 1 || net_id > highest) {
    *segment_id = 0;
    tm_debug(" tm_inq_first_net_segment_id : net_id : %d\n", net_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  tm_object_gene_rec_t* net = tm_object_at(file_index, net_id, st);
  if (net->object_type != tm_type_net) {
    tm_debug(" tm_inq_first_net_segment_id : net_id : %d", net_id);
    tm_debug("    : type \"net\" : %15s\n", tm_type_name(net->object_type));
    tm_set_status(tm_code_object_type_invalid, st);
  }
  // prop_fam serves only the log message further down; the search itself is for the graphics
  // child.
  INTEGER16 graphics = 0, prop_fam = 0;
  // Follows the sibling chain from the net's first child and stops at the first graphics object. A
  // link of 0 or beyond the highest id ends the chain.
  for (INTEGER16 k = net->child1; k >= 1 && k <= highest;) {
    tm_object_gene_rec_t* c = tm_object_at(file_index, k, st);
    if (c->object_type == tm_type_graphics) {
      graphics = k;
      break;
    }
    if (c->object_type == tm_type_property_family) prop_fam = k;
    k = c->following;
  }
  if (graphics == 0) {
    *segment_id = 0;
    tm_debug(" tm_inq_first_net_segment_id : graphics_id : %d\n", graphics);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const INTEGER16 first = tm_object_at(file_index, graphics, st)->child1;
  // A graphics object without children is no error: the result is 0 with a success status, which
  // tells the caller that the net has no segments.
  if (first < 1 || first > highest) {
    *segment_id = 0;
  } else {
    const INTEGER16 type = tm_object_at(file_index, first, st)->object_type;
    if (type != tm_type_segment) {
      tm_debug(" tm_inq_first_net_segment_id : type child invalid  \n");
      tm_debug(" tm_inq_first_net_seg_id  : file_index  : %d\n", file_index);
      tm_debug(" tm_inq_first_net_seg_id  : segment_id  : %d\n", first);
      tm_debug(" tm_inq_first_net_seg_id  : segment_id_type : %15s\n", tm_type_name(type));
      tm_debug(" tm_inq_first_net_seg_id  :  prop_fam_id : %d\n", prop_fam);
      tm_set_status(tm_code_object_type_invalid, st);
    }
    *segment_id = first;
  }
  st->all = tm_operation_ok;
}

// Replaces the id by that of the following sibling, or by 0 at the end of the chain. Callers loop
// while the id is not 0, as passing 0 back in raises an error. The deleted flag is not looked at,
// so callers that care must test it.
void tm_inq_next_net_segment_id(tm_file_index_t file_index, INTEGER16* segment_id, STATUS_T* st) {
  if (file_index < 1 || file_index > tm_max_file_slots)
    tm_set_status(tm_code_file_index_invalid, st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (*segment_id < 1 || *segment_id > highest) {
    tm_debug(" tm_inq_next_net_seg_id : segment_id  : %d\n", *segment_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const INTEGER16 next = tm_object_at(file_index, *segment_id, st)->following;
  if (next < 1 || next > highest) {
    *segment_id = 0;
  } else {
    const INTEGER16 type = tm_object_at(file_index, next, st)->object_type;
    if (type != tm_type_segment) {
      tm_debug(" tm_inq_next_net_seg_id  : file_index  : %d\n", file_index);
      tm_debug(" tm_inq_next_net_seg_id  : segment_id  : %d\n", next);
      tm_debug(" tm_inq_next_net_seg_id  : segment_id_type : %15s\n", tm_type_name(type));
      tm_set_status(tm_code_object_type_invalid, st);
    }
    *segment_id = next;
  }
  st->all = tm_operation_ok;
}

// Goes from the net to its property family child and then to that family's first child. A missing
// family is an error, while an empty one gives 0 with a success status.
void tm_inq_first_net_property_id(tm_file_index_t file_index, INTEGER16 net_id,
                                  INTEGER16* property_id, STATUS_T* st) {
  *property_id = 0;
  if (file_index < 1 || file_index > tm_max_file_slots)
    tm_set_status(tm_code_file_index_invalid, st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (net_id < 1 || net_id > highest) {
    tm_debug(" tm_inq_first_net_prop_id : net_id : %d\n", net_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  INTEGER16 prop_fam = 0, graphics = 0;
  // graphics is noted on the way only for the log message below; the loop ends at the first
  // property family.
  for (INTEGER16 k = tm_object_at(file_index, net_id, st)->child1; k >= 1 && k <= highest;) {
    tm_object_gene_rec_t* c = tm_object_at(file_index, k, st);
    if (c->object_type == tm_type_property_family) {
      prop_fam = k;
      break;
    }
    if (c->object_type == tm_type_graphics) graphics = k;
    k = c->following;
  }
  if (prop_fam == 0) {
    tm_debug(" tm_inq_first_net_prop_id : property_family_id : %d\n", prop_fam);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const INTEGER16 first = tm_object_at(file_index, prop_fam, st)->child1;
  if (first >= 1 && first <= highest) {
    const INTEGER16 type = tm_object_at(file_index, first, st)->object_type;
    if (type != tm_type_property_2d) {
      tm_debug(" tm_inq_first_net_prop_id : type child invalid  \n");
      tm_debug(" tm_inq_first_net_prop_id   : file_index  : %d\n", file_index);
      tm_debug(" tm_inq_first_net_prop_id   : prop_id  : %d\n", first);
      tm_debug(" tm_inq_first_net_prop_id   : prop_id_type : %15s\n", tm_type_name(type));
      tm_debug(" tm_inq_first_net_seg_id  :  graphics_id: %d\n", graphics);
      tm_set_status(tm_code_object_type_invalid, st);
    }
    *property_id = first;
  }
  st->all = tm_operation_ok;
}

// Steps like tm_inq_next_net_segment_id: the id is both input and result, 0 marks the end, and a
// sibling that is not a property raises a type error.
void tm_inq_next_net_property_id(tm_file_index_t file_index, INTEGER16* property_id, STATUS_T* st) {
  if (file_index < 1 || file_index > tm_max_file_slots)
    tm_set_status(tm_code_file_index_invalid, st);
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  if (*property_id < 1 || *property_id > highest) {
    tm_debug(" tm_inq_next_net_prop_id : property_id  : %d\n", *property_id);
    tm_set_status(tm_code_object_id_invalid, st);
  }
  const INTEGER16 next = tm_object_at(file_index, *property_id, st)->following;
  if (next < 1 || next > highest) {
    *property_id = 0;
  } else {
    const INTEGER16 type = tm_object_at(file_index, next, st)->object_type;
    if (type != tm_type_property_2d) {
      tm_debug(" tm_inq_next_net_prop_id : child  : %d\n", next);
      tm_debug(" tm_inq_next_net_prop_id   : file_index  : %d\n", file_index);
      tm_debug(" tm_inq_next_net_prop_id   : prop_id  : %d\n", *property_id);
      tm_debug(" tm_inq_next_net_prop_id   : prop_id_type : %15s\n", tm_type_name(type));
      tm_set_status(tm_code_object_type_invalid, st);
    }
    *property_id = next;
  }
  st->all = tm_operation_ok;
}

// Searches the holder's children in chain order and returns the first live property with the given
// name. Errors go through the global `status`, as there is no status parameter. A name that is not
// found is no error: prop_found is false and prop_id is 0.
void tm_find_property_name(tm_file_index_t file_index, INTEGER16 prop_fam_id,
                           const tm_string_record_t* prop_name, INTEGER16* prop_id,
                           bool* prop_found) {
  INTEGER16 highest;
  tm_object_inq_object_id_max(file_index, &highest, status);
  if (prop_fam_id < 1 || prop_fam_id > highest) {
    tm_debug(" tm_find_property_name  : prop_fam_id  : %12d\n", prop_fam_id);
    tm_set_status(tm_code_object_id_invalid, status);
  }
  tm_object_gene_rec_t* holder = tm_object_at(file_index, prop_fam_id, status);
  const INTEGER16 t = holder->object_type;
  // A pin is accepted next to the three family types because its properties are looked up directly
  // among its children.
  if (t != tm_type_bodpropfam && t != tm_type_pinpropfam && t != tm_type_pin &&
      t != tm_type_property_family) {
    tm_debug("tm_find_property_name # father type invalid  ");
    tm_debug(" : object_type : %15s\n", tm_type_name(t));
    tm_set_status(tm_code_object_type_invalid, status);
  }
  tm_check_string(prop_name);
  *prop_found = false;
  *prop_id = 0;
  for (INTEGER16 k = holder->child1; k >= 1 && k <= highest;) {
    tm_object_gene_rec_t* c = tm_object_at(file_index, k, status);
    if (c->object_type != tm_type_property_2d) {
      tm_debug("tm_find_property_name # property type invalid :  ");
      tm_debug(" : object_type : %15s\n", tm_type_name(c->object_type));
      tm_set_status(tm_code_object_type_invalid, status);
    }
    // Deleted properties stay in the chain but are passed over, so one cannot hide a live property
    // of the same name further on.
    if ((c->status & tm_status_deleted) == 0) {
      auto* p = reinterpret_cast<tm_object_property_rec_t*>(c);
      tm_check_name(&p->name);
      // The match ignores case but needs equal length: "Width" finds "WIDTH" but not "WIDTH2".
      if (tm_name_iden_string(&p->name, prop_name)) {
        *prop_found = true;
        *prop_id = k;
        return;
      }
    }
    k = c->following;
  }
}
