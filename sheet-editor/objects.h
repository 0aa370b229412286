// Short accessors of a sheet's objects for the editing commands: the record
// of an id, the highest id, whether an id lies in 1..highest. A bad file or
// id ends the program through the toolkit's fatal status, as every toolkit
// call does.
#pragma once

#include "tm_mod0.h"

namespace kv_objects {

using gene = tm_object_gene_rec_t;

inline gene* at(tm_file_index_t f, INTEGER16 id) {
  return tm_object_at(f, id, status);
}

inline INTEGER16 id_max(tm_file_index_t f) {
  return tm_header_id_max(f, status);
}

inline bool in_range(tm_file_index_t f, INTEGER16 id) {
  return id >= 1 && id <= id_max(f);
}

}  // namespace kv_objects
