// Small lookups over a slot's objects that the core walks share: the record
// of an id, the slot's highest id, a type's name and the deleted mark.
#pragma once

#include "tm_objects.h"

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
