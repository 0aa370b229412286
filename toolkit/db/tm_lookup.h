// Small lookups over a slot's objects that the core walks share (the record
// of an id, the slot's highest id, a type's name, the deleted mark) and the
// walk of a subtree that the drawers and the plot share.
#pragma once

#include "tm_objects.h"
#include "tm_status.h"

// The record of object `id` in the slot (with the lookup's checks).
inline tm_object_gene_rec_t* tm_object_at(tm_file_index_t file_index, INTEGER16 id, STATUS_T* st) {
  tm_object_gene_rec_t* g;
  tm_object_id_ptr(file_index, id, &g, st);
  return g;
}

// The highest object id, read straight from the slot's header.
inline INTEGER16 tm_header_id_max(tm_file_index_t file_index, STATUS_T* st) {
  tm_file_gene_rec_t* h;
  tm_ptrto_gene_file_buf(file_index, &h, st);
  return h->U1.object_id_max;
}

// The highest object id through the inquiry (which resets the status first
// and checks that the slot is open).
inline INTEGER16 tm_id_max_of(tm_file_index_t file_index, STATUS_T* st) {
  INTEGER16 n = 0;
  tm_object_inq_object_id_max(file_index, &n, st);
  return n;
}

// The name of an object type, empty outside the known types.
inline const char* tm_type_name(INTEGER16 type) {
  return (type >= 0 && type <= tm_max_object_type) ? type_array[type] : "";
}

// Whether the record carries the deleted mark.
inline bool tm_gene_deleted(const tm_object_gene_rec_t* g) {
  return (g->status & tm_status_deleted) != 0;
}

// Whether object `id` of the slot carries the deleted mark.
inline bool tm_object_deleted(tm_file_index_t file_index, INTEGER16 id, STATUS_T* st) {
  return tm_gene_deleted(tm_object_at(file_index, id, st));
}

// The walk of the subtree under `root` that the drawers and the plot share.
// A primitive root is handed to `prim` alone. Otherwise a pin root goes to
// `pin`, a net root is refused, and the descendants follow in depth-first
// order: nets go to `net` whole (their children are theirs to show),
// holders (types 1 to 22) are descended into after a pin has gone to `pin`,
// vertices are left to their nets and everything else goes to `prim`. The
// walk never leaves the root's subtree.
template <typename PRIM, typename PIN, typename NET>
void tm_walk_subtree(tm_file_index_t file_index, INTEGER16 root, PRIM prim, PIN pin, NET net,
                     STATUS_T* st) {
  const INTEGER16 highest = tm_header_id_max(file_index, st);
  tm_object_gene_rec_t* r = tm_object_at(file_index, root, st);
  const INTEGER16 rt = r->object_type;
  if (rt >= tm_type_arc3p_2d && rt <= tm_type_property_2d) {
    prim(root);
    return;
  }
  if (rt == tm_type_pin) pin(root);
  if (rt == tm_type_net) tm_set_status(tm_code_invalid_level, st);

  auto next_after = [&](INTEGER16 id) -> INTEGER16 {
    for (int guard = 0; guard <= highest; ++guard) {
      tm_object_gene_rec_t* g = tm_object_at(file_index, id, st);
      if (g->following != 0) return g->following;
      id = g->father;
      if (id == root || id < 1 || id > highest) return 0;
    }
    return 0;
  };

  INTEGER16 cur = r->child1;
  while (cur >= 1 && cur <= highest) {
    tm_object_gene_rec_t* g = tm_object_at(file_index, cur, st);
    const INTEGER16 t = g->object_type;
    if (t == tm_type_net) {
      net(cur);
      cur = next_after(cur);
    } else if (t >= 1 && t <= tm_type_property_family) {
      if (t == tm_type_pin) pin(cur);
      cur = g->child1 != 0 ? g->child1 : next_after(cur);
    } else if (t == tm_type_vertex_2d) {
      cur = next_after(cur);
    } else {
      prim(cur);
      cur = next_after(cur);
    }
  }
}
